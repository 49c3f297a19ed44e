/*
 * Turns what the operator types into settings values and converts correction coefficients between
 * the settings and the calibration table. An edit is normalised or checked first, then compared
 * with the stored value; only a real change is stored and announced through the callbacks, so the
 * record is already up to date when they run. The settings hold ALSN, ALS-EN and ТРЦ coefficients
 * as factors up to 1, while the table holds their reciprocals; SAUT values pass unchanged. At
 * start-up the conversion runs from table to settings when calibration files exist, and from
 * settings to table when there are none.
 */
#include "terminal/core/term_trip_params.h"

#include <algorithm>
#include <cmath>

#include "platform/cp1251.h"
#include "platform/format.h"
#include "platform/prompts.h"
#include "terminal/core/term_calibr.h"
#include "terminal/core/term_settings.h"

namespace orb {

namespace {

constexpr std::size_t kLocomotiveTypeLength = 32;
// Nine digits give at most 999999999, which fits a signed 32-bit integer, so a number that passes
// the check cannot overflow in StrToInt.
constexpr std::size_t kTrainNumberDigits = 9;
// Keeps the divisor in Inverse above zero and so caps a table value at about 100000.
constexpr double kMinCoefficient = 0.00001;
constexpr const char* kCalibrCaption = "Корректировка коэффициентов";

// Index of the calibration table: 0-2 ALSN, 3 ALS-EN, 4-11 ТРЦ, 12-16 SAUT.
constexpr std::uint8_t kFirstTRC = 4;
constexpr std::uint8_t kFirstSAUT = 12;
constexpr std::uint8_t kLastIndex = 16;

// A coefficient of 0,25 gives 4; 0 is raised to the minimum and gives about 100000; 2 is lowered
// to 1 and gives 1.
double Inverse(double k) { return 1.0 / std::clamp(k, kMinCoefficient, 1.0); }

}  // namespace

bool TTripParameters::SetLocomotiveType(const std::string& Text) {
  // The field holds 32 characters of the ANSI code page.
  std::string ansi = Utf8ToCp1251(Text);
  // In the single-byte code page one byte is one character, so this cut cannot split a letter as a
  // cut of the UTF-8 text could.
  if (ansi.size() > kLocomotiveTypeLength) ansi.resize(kLocomotiveTypeLength);
  const std::string value = Cp1251ToUtf8(ansi);
  // The comparison uses the cut and converted text, so retyping an overlong name that was already
  // stored is no change.
  if (value == sets_.TypeLocomotive) return false;
  sets_.TypeLocomotive = value;
  // Written at once: the start of a capture reads the settings file again.
  if (OnSaveGeneral) OnSaveGeneral();
  // A callback may be left unset; calling an empty std::function would throw, hence the test
  // before each call.
  if (OnHeadersChanged) OnHeadersChanged();
  return true;
}

TEditCheck TTripParameters::SetTrainNumber(const std::string& Text) {
  std::uint32_t value = 0;
  if (!Text.empty()) {
    // Only bare digits pass: a sign, a space or a tenth digit is refused and the stored number
    // stays.
    const bool digits =
        Text.size() <= kTrainNumberDigits && std::all_of(Text.begin(), Text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits)
      return {false, "", std::string("Введён некорректный номер поезда! ") + "\r'" + Text + "' is not a valid integer value"};
    value = static_cast<std::uint32_t>(StrToInt(Text));
  }
  if (value != sets_.NumTrain) {
    sets_.NumTrain = value;
    if (OnSaveGeneral) OnSaveGeneral();
    if (OnHeadersChanged) OnHeadersChanged();
  }
  return {};
}

std::string TTripParameters::TrainNumberText() const {
  return sets_.NumTrain == 0 ? std::string() : std::to_string(sets_.NumTrain);
}

TEditCheck TTripParameters::SetOffset(const std::string& Metres) {
  double value = 0;
  if (!Metres.empty()) {
    try {
      value = StrToFloat(Metres, TerminalFormat());
    } catch (const std::exception& e) {
      return {false, "", std::string("Введён некорректный вынос приёмных относительно оператора! ") + "\r" + e.what()};
    }
  }
  // Both limits are themselves accepted, and a refusal leaves the stored offset alone.
  if (value < -kMaxCoilOffset || value > kMaxCoilOffset)
    return {false, " ОРБ-АЛС",
            "Вынос приёмных катушек относительно оператора,\r не должен превышать 1000 метров!"};
  // Narrowed to float before the comparison because the field is single precision; comparing the
  // double would report a change for an unchanged text. For example, 250,5 m is kept as 0,2505 km.
  const float km = static_cast<float>(value / 1000.0);
  if (km != sets_.Offset_KPI) {
    sets_.Offset_KPI = km;
    if (OnSaveGeneral) OnSaveGeneral();
    if (OnSettingsBlock) OnSettingsBlock();
    if (OnHeadersChanged) OnHeadersChanged();
  }
  return {};
}

std::string TTripParameters::OffsetText() const {
  // No offset shows as an empty field.
  if (sets_.Offset_KPI == 0) return {};
  return Format(TerminalFormat(), "%1.2F", {static_cast<double>(sets_.Offset_KPI) * 1000.0});
}

std::uint32_t TTripParameters::ApplyHeight(bool Right, const std::string& Text) {
  int value = static_cast<int>(kMinAntennaHeight);
  // The minimum is set again on failure, so the result does not depend on what a failed conversion
  // leaves in value. Unlike the other edits, a bad text raises no message here.
  if (!Text.empty() && !TryStrToInt(Text, value)) value = static_cast<int>(kMinAntennaHeight);
  // Clamped while still signed: a negative entry becomes 100 instead of wrapping to a huge
  // unsigned height. 620 becomes 500.
  const auto height = static_cast<std::uint32_t>(
      std::clamp(value, static_cast<int>(kMinAntennaHeight), static_cast<int>(kMaxAntennaHeight)));
  std::uint32_t& side = Right ? sets_.Altitude.ValueRight : sets_.Altitude.ValueLeft;
  if (height != side) {
    side = height;
    // Recomputed before the callbacks, so they see a mean that matches both sides. The division
    // drops the half: 150 and 201 give 175.
    sets_.Altitude.ValueMean = (sets_.Altitude.ValueRight + sets_.Altitude.ValueLeft) / 2;
    if (OnAltitudesChanged) OnAltitudesChanged();
    if (OnSaveGeneral) OnSaveGeneral();
    if (OnHeadersChanged) OnHeadersChanged();
  }
  // Returned even when nothing changed, so the caller can show the held value in place of the
  // typed one.
  return height;
}

void TTripParameters::SwitchWorkChannel() {
  sets_.Work_Ch = sets_.Work_Ch == 0 ? 1 : 0;
  if (OnSaveGeneral) OnSaveGeneral();
  if (OnWorkChannelChanged) OnWorkChannelChanged();
}

std::string TTripParameters::WorkChannelCaption() const { return sets_.Work_Ch == 0 ? "ПК 1" : "ПК 2"; }

void CalibrItemFromSettings(const TSets& Sets, TORBCalibr& Calibr, std::uint8_t Channel, std::uint8_t Index) {
  // The later branches subscript fixed arrays with no further test, so this line is what bounds
  // them. Index 11 reaches Koef_TRC[7] and index 14 reaches Koef_SAUT[2].
  if (Index > kLastIndex || Channel > 1) return;
  double value;
  if (Index < 3)
    value = Inverse(Sets.KoefALSN[Channel][Index]);
  else if (Index == 3)
    value = Inverse(Sets.KoefALS_EN[Channel]);
  else if (Index < kFirstSAUT)
    value = Inverse(Sets.Koef_TRC[Channel][Index - kFirstTRC]);
  else
    value = Sets.Koef_SAUT[Channel][Index - kFirstSAUT];
  Calibr.SetCoeff(Channel, Index, value);
}

void CalibrFromSettings(const TSets& Sets, TORBCalibr& Calibr) {
  for (std::uint8_t c = 0; c < 2; ++c)
    for (std::uint8_t i = 0; i <= kLastIndex; ++i) CalibrItemFromSettings(Sets, Calibr, c, i);
}

bool SettingsFromCalibr(TSets& Sets, const TORBCalibr& Calibr) {
  // The loop below overwrites coefficients one by one, so a read that throws midway would leave a
  // mix of old and new; the copy allows a full return to the former state.
  const TSets kept = Sets;
  try {
    // The floor of 1 excludes division by zero and keeps the result at 1 or below: 4 gives 0,25,
    // and 0,5 gives 1.
    auto back = [&](std::uint8_t c, std::uint8_t i) { return 1.0 / std::max(Calibr.GetCoeff(c, i), 1.0); };
    for (std::uint8_t c = 0; c < 2; ++c) {
      for (std::uint8_t i = 0; i < 3; ++i) Sets.KoefALSN[c][i] = back(c, i);
      Sets.KoefALS_EN[c] = back(c, 3);
      for (std::uint8_t i = kFirstTRC; i < kFirstSAUT; ++i) Sets.Koef_TRC[c][i - kFirstTRC] = back(c, i);
      for (std::uint8_t i = kFirstSAUT; i <= kLastIndex; ++i) Sets.Koef_SAUT[c][i - kFirstSAUT] = Calibr.GetCoeff(c, i);
    }
    return true;
  } catch (const std::exception&) {
    Sets = kept;
    return false;
  }
}

void CheckCalibrateFile(TSets& Sets, TModes& Modes, TORBCalibr& Calibr, IUserPrompts& Prompts) {
  Calibr.RefreshList();
  const std::string remembered = Modes.CalibrFileName;
  if (!Calibr.CalibrList().empty()) {
    auto onDefault = Calibr.OnSetDefault;
    auto onLast = Calibr.OnSetLast;
    // The handlers are replaced only around SelectFile. They capture locals of this function by
    // reference, so they must not stay in Calibr after it returns.
    Calibr.OnSetDefault = [&] {
      Prompts.ShowWarning(kCalibrCaption, "ВНИМАНИЕ! Корректировочные коэффициенты не найдены!\r\n"
                                          "Установлены корректировочные коэффициенты по умолчанию.");
    };
    Calibr.OnSetLast = [&] {
      // Nothing remembered is nothing missing.
      if (remembered.empty()) return;
      Prompts.ShowWarning(kCalibrCaption, "ВНИМАНИЕ! Файл " + remembered +
                                              "\r\nс корректировочными коэффициентами не найден!\r\n"
                                              "Корректировочные коэффициенты восстановлены \r\nиз файла " +
                                              Calibr.CurrentFilename() + ".");
    };
    Calibr.SelectFile(remembered);
    Calibr.OnSetDefault = onDefault;
    Calibr.OnSetLast = onLast;
    SettingsFromCalibr(Sets, Calibr);
  } else {
    CalibrFromSettings(Sets, Calibr);
    // The table has to be filled from the settings before this save, and the warning below comes
    // after it because it names the resulting current file.
    Calibr.ReSave();
    if (!remembered.empty() && remembered != Calibr.CurrentFilename())
      Prompts.ShowWarning(kCalibrCaption, "ВНИМАНИЕ! Файл " + remembered +
                                              "\r\nс корректировочными коэффициентами не найден!\r\n"
                                              "Корректировочные коэффициенты восстановлены \r\n"
                                              "из файла настроек и сохранены в файле\r\n" +
                                              Calibr.CurrentFilename() + ".");
  }
  // Set after both branches, so the next start looks for the file actually in use and not the one
  // that was missing.
  Modes.CalibrFileName = Calibr.CurrentFilename();
}

}  // namespace orb
