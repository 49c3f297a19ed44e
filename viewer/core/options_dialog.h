// The viewer's options dialog without widgets: the texts of its fields and
// the states of its check boxes filled from the settings, the snapshot that
// "Отмена" puts back, the default texts, the controls that act at once (the
// signal/noise and magnetisation steppers), the key filters of its fields,
// and "Ввод": the checks in their order, the settings taken over and written.
#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "viewer/core/viewer_settings.h"
#include "viewer/core/trip_open.h"

namespace orb {

// The edit fields of the dialog.
enum TOptionsField {
  ofMinInt, ofMaxInt,
  ofCurrMinAuto25, ofCurrMaxAuto25, ofCurrMinAuto50, ofCurrMaxAuto50,
  ofCurrMinVar, ofCurrMaxVar, ofCurrMinConst, ofCurrMaxConst,
  ofMinCurr0, ofSNR, ofMinCurrEN, ofMaxCurrEN, ofMinCurr0EN, ofDeepPAM,
  ofMinCurrSaut, ofMaxCurrSaut, ofMPField,
  ofFieldCount
};
// Whole-number fields (the others are positive reals).
bool IsIntegerField(TOptionsField f);

// The key filters: the character a key becomes, or nothing when it is
// swallowed. Backspace is U+0008. Reals: ',', '.', б/Б, ю/Ю become the
// decimal separator.
std::optional<char32_t> FilterIntegerKey(char32_t key);
std::optional<char32_t> FilterRealKey(char32_t key, char32_t decimalSeparator = U',');

// The result of "Ввод": ok, or a message with the page (and sub-page) to show.
struct TOptionsApplyResult {
  bool Ok = true;
  std::string Message;
  std::string Page;
  std::string SubPage;
};

inline constexpr const char* kIntervalsText = "Минимальное значение длительности первого интервала больше максимального!";
inline constexpr const char* kCurrentsText = "Минимальное значение тока больше максимального!";
inline constexpr const char* kPAMText = "Уровень ПАМ выходит за допустимые пределы!";
// The first interval's durations the settings keep (a value outside is
// repaired when the settings are read).
inline constexpr int kIntervalLeast = 1, kIntervalGreatest = 999;
inline constexpr const char* kIntervalRangeText =
    "Длительность первого интервала выходит за допустимые пределы (от %D до %D мс)!";
inline constexpr const char* kNotANumberText = "Значение \"%S\" не является числом!";
inline constexpr const char* kOutOfRangeText = "Значение \"%S\" выходит за допустимые пределы (%S)!";

// The values a field takes: those the settings keep when they are read
// again (a value outside would be replaced then). A bound without a value
// is open; Inclusive says whether the bound itself is taken.
struct TFieldRange {
  std::optional<double> Least, Greatest;
  bool LeastIncluded = true, GreatestIncluded = true;
  const char* Unit = "";
};
// The range of a field; nullopt for a field whose every number is kept.
std::optional<TFieldRange> FieldRange(TOptionsField f);
// The range in words: "от 1 до 100 дБ", "больше 0 и меньше 100 А", "больше 0 мТл".
std::string RangeText(const TFieldRange& r);

class TOptionsDialogModel {
 public:
  // File: where [Viewer] and [Word_Acts] are written (null: nowhere).
  TOptionsDialogModel(TViewerSettings& Settings, TViewerSettingsFile* File)
      : s_(Settings), file_(File), snapshot_(Settings) {}

  // Activation: the controls from the settings, then the snapshot.
  void Activate();
  // "По умолчанию": default texts in some fields only.
  void Defaults();
  // "Ввод". A field without a number takes nothing over; steps before a
  // failing range check stay taken over.
  TOptionsApplyResult Apply();
  // The first field "Ввод" reads that holds no number (its message and page).
  TOptionsApplyResult CheckNumbers() const;
  // The first field whose number lies outside its range (its message and page).
  TOptionsApplyResult CheckRanges() const;
  // "Отмена": the snapshot back.
  void Cancel();

  // The immediate steppers: one click up or down.
  void StepSNR(bool up);
  void StepDMP(bool up);
  // eMPField edited: DMP_Threshold follows (a text that is not a number, or
  // a number outside the field's range, is left alone until it is one).
  void SetMPFieldText(const std::string& text);

  const std::string& Field(TOptionsField f) const { return fields_[f]; }
  void SetField(TOptionsField f, const std::string& text) { fields_[f] = text; }

  // Check boxes and choices, taken over by "Ввод".
  TSelectedSignals Signals;
  bool ShowGEO = false, SelectOrdinateP = false, WhiteBack = false, UseFileMapping = false, UseBlocksCache = false;
  int TypeOrdin = 0;
  int TypeALS_EN = 0;
  int SautTrackingLength = 71;  // m, 70..500
  // Immediate: IntTimeALSNSec.
  void SetSecondsForTime(bool seconds) { s_.IntTimeALSNSec = seconds; }
  bool SecondsForTime() const { return s_.IntTimeALSNSec; }

  // The sound page ([Sound]): the device lists of the current
  // UseDirectSound, filled on activation; its controls act at once ("Отмена"
  // keeps what they set) and tell OnSoundChanged (the loaded trip's markers
  // follow). A new UseDirectSound does not refill the lists.
  std::vector<std::string> InputDevices, OutputDevices;
  bool UseDirectSound() const { return s_.UseDirectSound; }
  int InputDevice() const { return s_.InputDevice; }
  int OutputDevice() const { return s_.OutputDevice; }
  int InputLevel() const { return s_.InputLevel; }
  int OutputLevel() const { return s_.OutputLevel; }
  void SetUseDirectSound(bool v) { Sound(&TViewerSettings::UseDirectSound, v); }
  void SetInputDevice(int i) { Sound(&TViewerSettings::InputDevice, i); }
  void SetOutputDevice(int i) { Sound(&TViewerSettings::OutputDevice, i); }
  void SetInputLevel(int v) { Sound(&TViewerSettings::InputLevel, std::clamp(v, 0, 100)); }
  void SetOutputLevel(int v) { Sound(&TViewerSettings::OutputLevel, std::clamp(v, 0, 100)); }
  std::function<void()> OnSoundChanged;
  // The device names of the sound layer (replaceable in tests).
  std::function<std::vector<std::string>(bool DirectSound)> InputDevicesList, OutputDevicesList;

  // After a successful "Ввод": the trip, the main window and the protocol
  // options follow (the program sets it).
  std::function<void()> OnApplied;

  bool TOLM() const { return s_.TypeWagon == TypeWagonTOLM; }

 private:
  // A sound setting takes its value at once; the loaded trip's markers follow.
  template <class T>
  void Sound(T TViewerSettings::*field, T value) {
    s_.*field = value;
    if (OnSoundChanged) OnSoundChanged();
  }
  double Real(TOptionsField f) const;
  int Whole(TOptionsField f) const;

  TViewerSettings& s_;
  TViewerSettingsFile* file_;
  std::array<std::string, ofFieldCount> fields_;
  int snrPos_ = 60;
  int dmpPos_ = 0;
  // The settings as they were on activation ("Отмена" gives the limits back).
  TViewerSettings snapshot_;
};

// After the options are applied: the loaded trip's ALS-EN decoding takes the
// table of TypeALS_EN (0..2; another value leaves it). False without a
// loaded trip.
bool ApplyALSENTable(ITripLoader& Loader, const TViewerSettings& Settings);

}  // namespace orb
