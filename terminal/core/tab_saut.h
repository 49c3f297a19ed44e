// The SAUT tab (" САУТ "): each SAUT track point the processing delivers is
// saved, listed for paging, shown (loop table, labels, decoded data, the
// five-carrier oscillogram), journalled and stored as a result. The point
// arrives as a copy of its record and arrays, never as a view into the
// processing's live buffers.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "processing/saut_process_files.h"
#include "terminal/core/tab_common.h"
#include "terminal/core/term_settings.h"

namespace orb {

// A delivered or loaded point: the record and its arrays in carrier order
// (13, 19, 23, 27, 31 kHz, then the length axis).
struct TSautPoint {
  TSAUTOutInf Inf;
  TSAUTArrays Arrays;
};

// Where the points are saved and paged (the SAUT processing's point files and
// navigation list in the program).
class ISautPointStore {
 public:
  virtual ~ISautPointStore() = default;
  // Saves the point as a point file at Ordinate and appends it to the list;
  // the index follows when it was on the newest entry (or -1).
  virtual void Save(const TSautPoint& Point, float Ordinate) = 0;
  virtual int Count() const = 0;
  virtual int Index() const = 0;
  virtual void SetIndex(int Index) = 0;
  // The point at the index.
  virtual TSautPoint Load() = 0;
  // No points, the index -1.
  virtual void Clear() = 0;
};

// The store of the SAUT processing: the point files of the trip and their
// list. The capture saves each point's file as it is delivered (whoever
// shows it), so Save has nothing more to do.
class TSautProcessingStore : public ISautPointStore {
 public:
  explicit TSautProcessingStore(TSAUT& Saut) : fSaut(Saut) {}
  void Save(const TSautPoint&, float) override {}
  int Count() const override { return static_cast<int>(fSaut.Navigate().Arr.size()); }
  int Index() const override { return fSaut.Navigate().Point; }
  void SetIndex(int Index) override { fSaut.SetNavigatePoint(Index); }
  TSautPoint Load() override;
  void Clear() override { fSaut.ClearSAUTNavigation(); }

 private:
  TSAUT& fSaut;
};

enum class TSautNavigation { Begin, Prev, Next, End };
// The index after a navigation button, or -1 when the button does nothing.
int SautNavigationTarget(TSautNavigation Button, int Index, int Count);
struct TSautButtons {
  bool Begin = false, Prev = false, Next = false, End = false;
};
TSautButtons SautButtonStates(int Index, int Count);
// "Шлейф %2D   из %2D".
std::string SautNavigationLabel(int Index, int Count);

class TSautTabModel {
 public:
  // The length limit controls write SAUTGraphBottomAxisManual/Max of Modes.
  TSautTabModel(const TSets& Sets, TModes& Modes, ISautPointStore& Store);

  TTabPorts Ports;
  // The route drawer's ordinate of a route distance.
  std::function<double(double Distance)> DistanceToOrdin;
  // The main form's active page is the SAUT page.
  std::function<bool()> SautPageActive;
  // The result of the point (the result collection).
  std::function<void(const TSAUTOutInf&, float Ordinate)> Result;

  // Capture start: the display and the store's points.
  void Clear();
  // A new point from the processing. Any failure is one journal line under
  // "САУТ" ending in "приём САУТ из saut.dll"; the display stays.
  void NewPoint(const TSautPoint& Point);
  // The same with the ordinate of the point's start already known.
  void NewPoint(const TSautPoint& Point, float Ordinate);
  // Navigation buttons: move, load and show.
  void Navigate(TSautNavigation Button);

  // Current scale by the track bar (0..10).
  void SetCurrentScalePosition(int Position);
  // Manual length limit on/off and its value (stored in the modes).
  void SetManualLength(bool Manual, int Max);

  // --- What the tab shows.
  using TGrid = std::array<std::array<std::string, 5>, 5>;
  const TGrid& Grid() const { return fGrid; }
  // Label7, Label8, Label9, Label12, Label20, Label21, Label22.
  const std::array<std::string, 7>& Labels() const { return fLabels; }
  const std::vector<std::string>& Memo() const { return fMemo; }
  const std::string& NavigationLabel() const { return fNavLabel; }
  TSautButtons Buttons() const { return SautButtonStates(fStore.Index(), fStore.Count()); }
  std::array<TTabSeries, kSAUTCarriers> Series;
  const TAxisRange& Bottom() const { return fBottom; }
  const TAxisRange& Left() const { return fLeft; }
  int ScalePosition() const { return fScalePos; }
  std::string ManualLengthCaption() const;
  // The longest hand-set length: the longest detection interval of a loop
  // (TSets::TrackingLength_SAUT, m), at least 2.
  int ManualLengthMax() const { return fSets.TrackingLength_SAUT < 2 ? 2 : fSets.TrackingLength_SAUT; }
  // "   %.2f" of the loop currents per carrier (the calibration dialog).
  const std::array<std::string, kSAUTCarriers>& CalibrationTexts() const { return fCalibration; }

  // One point's display (exposed for the table tests).
  static TGrid FormatRows(const TSAUTOutInf& Inf, const double (&Factor)[kSAUTCarriers]);
  double CurrentFactor(int Carrier) const;

 private:
  void Show(const TSautPoint& Point, float Ordinate);
  void DrawArrays(const TSAUTArrays& Arrays);
  void ApplyLengthScale();

  const TSets& fSets;
  TModes& fModes;
  ISautPointStore& fStore;
  TGrid fGrid{};
  std::array<std::string, 7> fLabels{};
  std::vector<std::string> fMemo;
  std::string fNavLabel;
  TAxisRange fBottom{0, 70};
  TAxisRange fLeft{-0.01, 1.01};
  int fScalePos = 0;
  std::array<std::string, kSAUTCarriers> fCalibration{};
};

}  // namespace orb
