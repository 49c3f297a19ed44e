// The wheel-diameter page of the calibration dialog: a run of known length
// between "    Начать" and "Закончить" corrects the wheel diameter (kinds 0, 1,
// 3) or the path-code step (kinds 2 and 100). The new value is the old one
// times true / measured distance: path counts turn into distance in
// proportion to the diameter (or step), so a repeated run over the same
// stretch then measures its true length.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/prompts.h"
#include "terminal/core/term_settings.h"

namespace orb {

// "диаметра колеса", "шага кодовых посылок пути" or "неизвестного подвижного состава".
std::string GetStrTypeWagon(std::uint8_t TypeWagon);

struct TWheelRun {
  bool Started = false;
  bool Stopped = false;
  std::int64_t StartCount = 0;
  std::int64_t CorrectionSum = 0;
  std::int64_t CountDiff = 0;
  float RunStartOrdinate = 0;
  float RunStopOrdinate = 0;
  float MeasuredDistance = 0;
  float TrueStart = 0, TrueStop = 0, TrueDistance = 0;
  float OldValue = 0, NewValue = 0;
};

class TWheelRunModel {
 public:
  TWheelRunModel(TSets& Sets, const TModes& Modes, IUserPrompts& Prompts);

  // The position model: route ordinate (km), path count, distance of counts (km).
  std::function<double()> RouteOrdinate;
  std::function<std::int64_t()> RealSampleWay;
  std::function<double(std::int64_t)> SamplesToDistance;

  void Reset();
  void Start();
  void Stop();
  // The frame loop: a path jump of the position model during the run.
  void PathJump(std::int64_t OldCount, std::int64_t NewCount);
  // The frame loop, on the first frames of a capture: a started run counts
  // from the position model's path count of now.
  void CaptureBegan(std::int64_t Count);
  // "Вычислить" with the "Расстояние" tab (FromOrdinates false) or the
  // "Ординаты" tab; true when a new value was accepted.
  bool Calculate(bool FromOrdinates);

  // Button states and the page caption.
  bool StartEnabled() const { return !fRun.Started; }
  bool StopEnabled() const { return !fRun.Stopped; }
  bool CalculateEnabled() const { return fRun.Stopped; }
  std::string PageCaption() const;

  const TWheelRun& Run() const { return fRun; }
  // The fields: measured start, stop, distance; typed distance, start, stop.
  std::string MeasuredStart, MeasuredStop, MeasuredDistanceText;
  std::string TrueDistanceText, TrueStartText, TrueStopText;
  // The field that should get the focus after a failed calculation.
  std::string FocusField;

 private:
  bool Apply(double TrueDistance);

  TSets& fSets;
  const TModes& fModes;
  IUserPrompts& fPrompts;
  TWheelRun fRun;
};

}  // namespace orb
