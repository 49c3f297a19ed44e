/*
 * Corrects the wheel diameter or the path-code step from a run over a stretch whose true length
 * the operator knows. Start stores the path count and Stop turns the counts passed into a measured
 * distance. Calculate then reads the true distance from the typed texts and hands it to Apply,
 * which scales the old setting, checks its range, asks the operator and writes it to the settings.
 * PathJump and CaptureBegan adjust the same run record in between, so Calculate makes sense only
 * after Start and Stop, in that order.
 */
#include "terminal/core/dialog_wheel_run.h"

#include <cmath>
#include <cstdlib>

#include "platform/format.h"
#include "terminal/core/terminal_helpers.h"

namespace orb {
namespace {

constexpr const char* kCaption = " Корректировка коэффициентов";

bool IsStepKind(std::uint8_t Kind) { return Kind == 2 || Kind == 100; }
bool IsWheelKind(std::uint8_t Kind) { return Kind == 0 || Kind == 1 || Kind == 3; }

// Rounds kilometres to whole metres, ties going to the even one: 12.3456 km gives 12345.6, then
// 12346 and so 12.346 km. The cast to double keeps the fraction in the division by 1000.
float RoundToMetres(double km) { return static_cast<float>(static_cast<double>(RoundHalfEven(km * 1000)) / 1000); }

}  // namespace

std::string GetStrTypeWagon(std::uint8_t TypeWagon) {
  if (IsWheelKind(TypeWagon)) return "диаметра колеса";
  if (IsStepKind(TypeWagon)) return "шага кодовых посылок пути";
  return "неизвестного подвижного состава";
}

TWheelRunModel::TWheelRunModel(TSets& Sets, const TModes& Modes, IUserPrompts& Prompts)
    : fSets(Sets), fModes(Modes), fPrompts(Prompts) {}

std::string TWheelRunModel::PageCaption() const {
  if (IsStepKind(fModes.TypeWagon)) return "Шаг кодовых посылок пути";
  return "Диаметр колеса";
}

void TWheelRunModel::Reset() {
  fRun = TWheelRun{};
  MeasuredStart.clear();
  MeasuredStop.clear();
  MeasuredDistanceText.clear();
  TrueDistanceText.clear();
  TrueStartText.clear();
  TrueStopText.clear();
}

void TWheelRunModel::Start() {
  const double o = RouteOrdinate ? RouteOrdinate() : 0;
  fRun.Started = true;
  fRun.RunStartOrdinate = RoundToMetres(o);
  fRun.StartCount = RealSampleWay ? RealSampleWay() : 0;
  // Until Stop adds the final count, the sum holds jump corrections alone, so it has to be zero
  // before the first PathJump of the run.
  fRun.CorrectionSum = 0;
  MeasuredStart = Format(CommaFormat(), "%.3F", {o});
  // A start ordinate typed beforehand stays; the measured one is only a default the operator can
  // edit.
  if (TrueStartText.empty()) TrueStartText = MeasuredStart;
}

void TWheelRunModel::Stop() {
  const double o = RouteOrdinate ? RouteOrdinate() : 0;
  fRun.Stopped = true;
  fRun.RunStopOrdinate = RoundToMetres(o);
  // The final count joins the corrections here, so Stop may run only once per Start; a second call
  // would add the count again.
  fRun.CorrectionSum += RealSampleWay ? RealSampleWay() : 0;
  fRun.CountDiff = std::llabs(fRun.CorrectionSum - fRun.StartCount);
  // A run shorter than half a metre rounds to 0, which Apply refuses later.
  fRun.MeasuredDistance = RoundToMetres(SamplesToDistance ? SamplesToDistance(fRun.CountDiff) : 0);
  MeasuredStop = Format(CommaFormat(), "%.3F", {static_cast<double>(fRun.RunStopOrdinate)});
  MeasuredDistanceText = Format(CommaFormat(), "%.3F", {static_cast<double>(fRun.MeasuredDistance)});
  if (TrueStopText.empty()) TrueStopText = MeasuredStop;
  if (TrueDistanceText.empty()) TrueDistanceText = MeasuredDistanceText;
}

// Adding the old count minus the new one cancels the jump. Started at 1000, jumped from 1500 to
// 1200 and stopped at 1900, the sum is 300 + 1900 = 2200 and the difference 1200, which is the 500
// counts before the jump plus the 700 after it.
void TWheelRunModel::PathJump(std::int64_t OldCount, std::int64_t NewCount) {
  if (fRun.Started) fRun.CorrectionSum += OldCount - NewCount;
}

void TWheelRunModel::CaptureBegan(std::int64_t Count) {
  // Only the starting count is replaced; corrections already summed stay in.
  if (fRun.Started) fRun.StartCount = Count;
}

bool TWheelRunModel::Calculate(bool FromOrdinates) {
  FocusField.clear();
  const std::string W = GetStrTypeWagon(fModes.TypeWagon);
  // With no counts passed there is no ratio to form. A model that was just reset has 0 in both and
  // ends here too.
  if (fRun.CorrectionSum == fRun.StartCount) {
    fPrompts.ShowWarning(kCaption, "Начальная и конечная ординаты, измеренные " + DeviceName(fModes) +
                                       ", совпадают!\r\rКорректировка " + W + " невозможна!");
    return false;
  }
  double trueDistance = 0;
  if (!FromOrdinates) {
    // An empty distance ends quietly, with no warning and no focus field. An empty start ordinate
    // does the same below, while an empty stop ordinate is reported like a malformed number.
    if (TrueDistanceText.empty()) return false;
    double v = 0;
    if (!TryStrToFloat(TrueDistanceText, v, CommaFormat())) {
      FocusField = "edDistanceCDW_Real";
      fPrompts.ShowWarning(kCaption, "В поле \"Истинное пройденное расстояние\"  \rбыло введено некорректное значение!");
      return false;
    }
    fRun.TrueDistance = static_cast<float>(v);
    // The test follows the narrowing to float, so a number too small for a float counts as zero as
    // well.
    if (fRun.TrueDistance == 0) {
      FocusField = "edDistanceCDW_Real";
      fPrompts.ShowWarning(kCaption, "Пройденное расстояние, указанное как истинное, равно нулю! \r\rКорректировка " +
                                         W + " невозможна!");
      return false;
    }
    trueDistance = fRun.TrueDistance;
  } else {
    if (TrueStartText.empty()) return false;
    double a = 0, b = 0;
    if (!TryStrToFloat(TrueStartText, a, CommaFormat())) {
      FocusField = "edStartCDW_Real";
      fPrompts.ShowWarning(kCaption, "В поле \"Истинная начальная ордината\"  \rбыло введено некорректное значение!");
      return false;
    }
    if (TrueStopText.empty() || !TryStrToFloat(TrueStopText, b, CommaFormat())) {
      FocusField = "edStopCDW_Real";
      fPrompts.ShowWarning(kCaption, "В поле \"Истинная конечная ордината\"  \rбыло введено некорректное значение!");
      return false;
    }
    fRun.TrueStart = static_cast<float>(a);
    fRun.TrueStop = static_cast<float>(b);
    if (fRun.TrueStart == fRun.TrueStop) {
      FocusField = "edStartCDW_Real";
      fPrompts.ShowWarning(kCaption, "Начальная и конечная ординаты, указанные как истинные, совпадают!  \r\rКорректировка " +
                                         W + " невозможна!");
      return false;
    }
    // Rounding to whole metres drops the float error of the difference, and the absolute value
    // makes the direction of travel irrelevant: 11.2 to 12.5 and 12.5 to 11.2 both give 1.3 km.
    trueDistance = std::fabs(static_cast<double>(RoundHalfEven((fRun.TrueStart - fRun.TrueStop) * 1000.0)) / 1000);
  }
  return Apply(trueDistance);
}

bool TWheelRunModel::Apply(double TrueDistance) {
  const std::uint8_t kind = fModes.TypeWagon;
  const bool step = IsStepKind(kind);
  if (!step && !IsWheelKind(kind)) return false;
  fRun.OldValue = step ? fSets.ResolutionRoadStenvar : fSets.DiametrWheel;
  const double R = TrueDistance / fRun.MeasuredDistance;
  // The division comes first because a floating-point division by 0 yields infinity or NaN; this
  // test stops such a result before it can reach a setting.
  if (!std::isfinite(R) || fRun.MeasuredDistance == 0) {
    fPrompts.ShowWarning(kCaption, "При вычислении поправки произошла ошибка!\rБыло введено некорректное значение!");
    return false;
  }
  // A true 1.02 km against a measured 1.00 km gives R = 1.02, so a diameter of 1.05 m becomes
  // 1.071 m and a step of 5 mm becomes 5.1 mm. A negative typed distance gives a negative value,
  // which the range checks below refuse.
  fRun.NewValue = static_cast<float>(R * fRun.OldValue);
  const double v = fRun.NewValue;
  if (!step && !(v > 0.6 && v <= 1.5)) {
    fPrompts.ShowWarning(kCaption, Format("Полученный в результате корректировки \rдиаметр колеса составил %3.3F м.\r"
                                          "Это значение не входит в допустимый диапазон\rот %3.3F до %3.3F м!\r\r"
                                          "Проверьте данные! ",
                                          {v, 0.6, 1.5}));
    return false;
  }
  if (step && !(v >= 4.5 && v <= 5.5)) {
    fPrompts.ShowWarning(kCaption,
                         Format("Полученный в результате корректировки \rшаг кодовых посылок пути составил %3.3F мм.\r"
                                "Это значение не входит в допустимый диапазон \rот %3.2F до %3.2F мм!\r\r"
                                "Проверьте данные! ",
                                {v, 4.5, 5.5}));
    return false;
  }
  const std::string question = "При корректировке значение " + std::string(step ? "\r" : "") +
                               GetStrTypeWagon(kind) + "\r" +
                               Format("меняется с %.4f на %.4f", {static_cast<double>(fRun.OldValue), v}) +
                               (step ? "мм." : "м.") + "\r\r\rПринять новое значение?";
  // Declining keeps the run and the typed texts, so the operator can correct them and calculate
  // again without a new run.
  if (!fPrompts.AskYesNo(kCaption, question)) return false;
  if (step) {
    fSets.ResolutionRoadStenvar = fRun.NewValue;
  } else {
    fSets.DiametrWheel = fRun.NewValue;
  }
  // The reset has to follow the assignment, since NewValue is part of the run it clears. It also
  // enables Start again.
  Reset();
  return true;
}

}  // namespace orb
