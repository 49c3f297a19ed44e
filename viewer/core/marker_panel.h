// The marker panel of the main window: the list of the loaded trip's operator
// markers, the selected marker's text, adding, editing and deleting markers,
// and recording, playing and deleting their voice clips. The markers and
// clips themselves are TORBMarkers'; this class keeps the panel's state and
// rules. A clip whose sound device fails is stopped and the status says so.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "analysis/resources_bd.h"
#include "media/orb_markers.h"
#include "platform/prompts.h"
#include "reports/magnet_averages.h"
#include "viewer/core/grid_model.h"
#include "viewer/core/viewer_settings.h"

namespace orb {

struct TReportOutput;
using TProgressOperationProc = std::function<void(const std::string& Operation, int Progress, bool& Cancel)>;

struct TMarkerControls {
  bool DeleteEnabled = false;
  bool MemoEnabled = false;
  bool SoundEnabled = false;
  bool DelSoundEnabled = false;
  int SoundTag = -1;  // 0 play, 1 record, -1 none
  std::string MemoText;
  bool operator==(const TMarkerControls&) const = default;
};

// For each marker trip time: the means over the magnetisation points of the
// recording block of that time (the first run of points of that block in
// each rail's list). Each rail is averaged over its own run, so lists of
// different lengths or alignment are read correctly. A marker whose block has
// no right-rail point, or whose record is all zeros, gives no record; each
// record names the index of its marker.
std::vector<TAVGDMP> ComputeMarkerMagnetAverages(const std::vector<TDateTime>& MarkerTimes,
                                                 const std::vector<analysis::TPointDMP>& Right,
                                                 const std::vector<analysis::TPointDMP>& Left);

// A new marker's text: the ordinate (km) in the notation of [Viewer]
// TypeOrdin (0 decimal with ',', 1 km-picket-metres, 2 km-metres; kilometres
// of 1000 m, the viewer knowing no other lengths).
std::string MarkerOrdinateText(double Ordinate, int TypeOrdin);

// The [Sound] settings the clips are played and recorded with.
struct TMarkerSoundSettings {
  bool UseDirectSound = true;
  int InputDevice = 0, OutputDevice = 0;
  int InputLevel = 100, OutputLevel = 100;
};

TMarkerSoundSettings MarkerSoundSettingsOf(const TViewerSettings& S);

class TMarkerPanel {
 public:
  static constexpr const char* NoPlaybackDevice = "Нет устройства воспроизведения звука";
  static constexpr const char* NoCaptureDevice = "Нет устройства записи звука";

  // Backend: where the sound devices are looked for (null: the process's).
  explicit TMarkerPanel(IUserPrompts& Prompts, std::shared_ptr<ISoundBackend> Backend = nullptr);

  // The markers of the loaded trip (null: none). Refills the list. The sound
  // settings are handed to them, and Window gets the end of a played clip.
  // The panel shares them: they live until the panel is given others, also
  // when the trip that held them is replaced or freed first.
  void SetMarkers(std::shared_ptr<TORBMarkers> Markers);
  void SetSoundSettings(const TMarkerSoundSettings& Settings);
  TSoundWindow Window;
  TORBMarkers* Markers() const { return fMarkers.get(); }

  // The list: 3 columns "№", " Звук", "          Метка", at least 2 rows; one
  // row per marker after the header. Each marker writes "Маркеры: hh:nn:ss"
  // of its trip time to Log; a marker that fails is left out (its number
  // goes to the next). Then the saved selection is restored.
  void FillMarkersGrid();
  // The grid and its current row (Grid().Row).
  const TGridModel& Grid() const { return fGrid; }

  // Row r > 0 chosen by the user: the marker to show (its trip time for the
  // route scheme), and the selection kept for the next refresh.
  std::optional<TDateTime> SelectRow(int Row);
  TMarkerControls CheckMarkersControls() const;
  // After a refresh: the last row when SavedMarkerIndex >= rows - 2, else
  // SavedMarkerIndex + 1.
  static int RestoreMarkerIndex(int SavedMarkerIndex, int RowCount);
  int SavedMarkerIndex() const { return fSavedMarkerIndex; }

  // Adds a marker at the data point's trip time with the ordinate text;
  // nothing without a data point. The new marker's row is selected.
  bool AddMarker(std::optional<TDateTime> PointTime, const std::string& OrdinateText);
  // Ask first; true when something was deleted.
  bool DeleteMarker();
  bool DeleteSound();
  void EditText(const std::string& Text);

  // The sound button: down records (tag 1) or plays (tag 0) the selected
  // marker's clip; up stops it. While it is down the list is locked.
  bool SoundDown() const { return fSoundDown; }
  bool ListEnabled() const { return !fSoundDown; }
  // False when there is no clip command for the selected row.
  bool PressSound();
  // While the button is down: false (the button released and the status
  // text set) when the clip's device does not sound.
  bool CheckSoundDevice();
  void ReleaseSound();
  // "mm:ss" of the clip position.
  std::string SoundTimeText() const;
  // While the button is down: recording (the bar hidden) or playing.
  bool Recording() const { return fSoundDown && fSoundTag == 1; }
  // The clip position, 0..100, and a seek to a position.
  int SoundPosition() const;
  void SeekSound(int Percent);

  // The magnetisation report of the markers: the averages at each marker of
  // the trip (markers without data give none) written as the document "…
  // магнитное поле"; the stored file's name.
  std::string WriteMagnetReport(const analysis::TInfoDB& Trip, const TReportOutput& Output,
                                const TProgressOperationProc& Step) const;
  // The report button: enabled when markers exist.
  bool MagnetReportEnabled() const { return fMarkers && fMarkers->MarkersCount() > 0; }

  std::function<void(const std::string&)> Log;
  // Status-line texts (the sound device missing).
  std::function<void(const std::string&)> OnStatus;

 private:
  // Asks Question under Title about the selected marker and, when the user
  // agrees, deletes it or its sound; false when nothing was deleted.
  bool DeleteFromSelected(const char* Title, const char* Question, void (TORBMarkers::*Delete)(int));
  int SelectedIndex() const;  // marker index of the current row, -1 when none

  IUserPrompts& fPrompts;
  std::shared_ptr<ISoundBackend> fBackend;
  std::shared_ptr<TORBMarkers> fMarkers;
  TGridModel fGrid{3, 2};
  int fSavedMarkerIndex = 0;
  bool fSoundDown = false;
  int fSoundTag = -1;
  int fSoundIndex = -1;       // the marker whose clip plays or records
  bool fSoundFailed = false;  // its device failed
  TMarkerSoundSettings fSound;
};

}  // namespace orb
