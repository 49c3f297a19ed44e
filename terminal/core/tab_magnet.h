// The magnetic-field tab ("Магн. поле"): the magnitude and the X, Y, Z
// components of the rail magnetisation of the right and the left rail along
// the line (or over consecutive numbers with "Без учёта движ."), the
// threshold line, the kilometre and picket marks, the shown length.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "processing/dmp_points.h"
#include "terminal/core/tab_common.h"
#include "terminal/core/term_settings.h"

namespace orb {

class TRailWagon;

// The ДМП scale (mT per ADC step) of a sensor type: 0.0053259297 for type 1,
// else 0.0024420025.
double DMPScaleOfType(std::int32_t TypeDMP);
// " 100 м." for the shown length in km.
std::string DMPScreenText(float ScreenKm);

// One rail's chart.
struct TMagnetChart {
  // Magnitude, X, Y, Z.
  std::array<TTabSeries, 4> Values;
  TTabSeries Threshold, Km, Pickets;
  TAxisRange Left{0, 1};    // mT
  TAxisRange Right{0, 10};  // Gs
  bool Zoomed = false;
};

class TMagnetTabModel {
 public:
  // The track bar writes DMPScreenKm of Sets; the time mode DrawingByTimeDMP of Modes.
  TMagnetTabModel(TSets& Sets, TModes& Modes);

  // Capture start: graphs, points, marks, axes.
  void Clear();
  // "Очистить" (and an ordinate jump): the value series, thresholds, zoom.
  void ClearGraph();
  // One frame's points (FrameHadPoints: the frame carried ДМП samples);
  // Wagon gives the marks and the resolution (may be null).
  void Draw(const std::vector<TPointDMP>& Points, bool FrameHadPoints, std::int32_t DecimationStep,
            TRailWagon* Wagon);
  // The sensor type the measuring block reported (-1 when the query failed):
  // TypeDMP and the ДМП scale KoefDMP of the settings.
  void ApplyTypeDMP(std::int32_t TypeDMP);
  // "Без учёта движ.": the graphs start again and the synchroniser's control
  // word (which carries the choice) is sent again through OnSendSynWord.
  // The marks of the ordinate go too: over numbers nothing else stands on
  // the bottom axis.
  void SetDrawingByTime(bool On);
  bool DrawingByTime() const { return fModes.DrawingByTimeDMP; }
  // The recording pause changed (Paused: the pause button is down). The box
  // may be switched only while recording pauses; once recording goes on a
  // ticked box is unticked (the graphs go back to the ordinate), so that it
  // never stays ticked where it cannot be changed.
  void RecordingPaused(bool Paused);
  std::function<void()> OnSendSynWord;
  // The bottom axis' title: "Отcчёты, ед." over consecutive numbers (the c is
  // the Latin letter, as the page always had it), else "Ордината, км.".
  std::string BottomTitle() const;
  // Track bar 10..500.
  void SetScreenPosition(int Position);
  // Threshold lines at MaxLevelDMP x 10 Gs across any range.
  void DrawLimits();

  std::array<TMagnetChart, 2> Charts;  // 0 right, 1 left
  // The ordinates along both charts over ordinate: the numbers of their bottom axes.
  TOrdinateTrace Trace;
  bool ErrorIndicator() const { return fError; }
  const std::string& ScreenText() const { return fScreenText; }
  int ScreenPosition() const { return fScreenPos; }

  // The common scale of both charts from the active series.
  void Scale();

 private:
  TSets& fSets;
  TModes& fModes;
  bool fError = false;
  std::string fScreenText;
  int fScreenPos = 150;
};

}  // namespace orb
