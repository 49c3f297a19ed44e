// The options dialog (" Настройка параметров", Ctrl+L) without widgets: the
// state of its controls loaded from TSets/TModes, the live controls that write
// their field at once (and pass some changes on through ports), the typed
// fields taken over by "  Ввод" through a fixed chain of checks, the per-field
// "Отмена" buttons, and Cancel back to the records of the activation.
//
// The Qt form shows Controls() and Text(field), and calls the setters on the
// operator's changes; every setter updates Controls() and calls OnChanged.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/prompts.h"
#include "terminal/core/term_settings.h"

namespace orb {

inline constexpr const char* kOptionsCaption = " Настройка параметров";

// The pages, in tab order.
enum class TOptionsPage { Main, ALSN, ALSEN, TRC, SAUT, Joints, Sleeper, VSK, Magnet, Base, Sound };
inline constexpr int kOptionsPageCount = 11;
const char* OptionsPageCaption(TOptionsPage Page);
// The current-limit sub-pages of "АЛСН" (the traction index of MinCurr/MaxCurr).
inline constexpr const char* kCurrentSubPageCaptions[4] = {"Авт. (АЛСН 25 Гц)", "Авт. (АЛСН 50 Гц)", "Перем.",
                                                           "Пост."};

// The typed fields.
enum class TOptionsField {
  Wheel,          // diameter, m
  FileSize,       // MB
  Step,           // path-code step, mm
  Offset,         // m
  VagonBase,      // m
  CurrMax0, CurrMax1, CurrMax2, CurrMax3,
  CurrMin0, CurrMin1, CurrMin2, CurrMin3,
  SNR,            // dB
  CurrMinEN, CurrMaxEN,
  NumDecodeEN,
  IntMin, IntMax, // ms
  HoldEN,
  NumExeptKPT,
  LevelDMP,       // mT
  SAUT13, SAUT19, SAUT23, SAUT27, SAUT31,
  FallHold,       // A
  AltitudeRight, AltitudeLeft,  // mm (applied at once, not by "  Ввод")
};
inline constexpr int kOptionsFieldCount = 31;
// Integer fields take digits only; the others decimals with ','.
bool OptionsFieldIsInteger(TOptionsField Field);
TOptionsPage OptionsFieldPage(TOptionsField Field);

// Check boxes.
enum class TOptionsCheck {
  TractionFromRoute, Colorized, Altitude, EnabledCorrBD, CorrSAUT, CorrJoint, CorrTonal, CorrKPT, CorrALSNFall,
  AutoSetFalsn, ShowPOrdin, LabelInCenter, ShowLabelText, HighLightLimits, Balloons, BalloonsError,
  RoundingLimit, UseUpJump, AutoPartition, DirectSound,
};
inline constexpr int kOptionsCheckCount = 20;

// Radio groups and combo boxes (item index, −1: none).
enum class TOptionsChoice {
  Traction, Category, FallInterval, Units, TypeALSEN, Antenna, TypeOrdinate, SelectRouteDef, PartitionSignal,
  HoldSAUT, InputDevice, OutputDevice,
};
inline constexpr int kOptionsChoiceCount = 12;
// The fixed item texts of a choice (the device lists come from the sound layer).
const std::vector<std::string>& OptionsChoiceItems(TOptionsChoice Choice);

// Track bars.
enum class TOptionsBar {
  RelScale, TrackingSAUT, HoldMin, HoldMax, HoldKoeff, HoldInterval, BoostPrd, BoostPrm, FrqIndex,
  AltitudeRight, AltitudeLeft, InputLevel, OutputLevel,
};
inline constexpr int kOptionsBarCount = 13;
struct TOptionsBarRange {
  int Min, Max;
};
TOptionsBarRange OptionsBarRange(TOptionsBar Bar);

// Labels that follow the controls.
enum class TOptionsLabel {
  RelScale, TrackingSAUT, HoldMin, HoldMax, HoldKoeff, HoldInterval, BoostPrd, BoostPrm, BoostSum, FrqIndex,
  OffsetGroup, OffsetText, DataDirectory,
};
inline constexpr int kOptionsLabelCount = 13;

// What the form shows.
struct TOptionsControls {
  std::array<bool, kOptionsPageCount> PageVisible{};
  int ActivePage = 0;
  int CurrentSubPage = 0;    // "АЛСН": the traction's limits
  bool StepSubPage = false;  // "Основные": path-code step instead of the wheel diameter
  std::array<bool, kOptionsCheckCount> Check{};
  std::array<int, kOptionsChoiceCount> Choice{};
  std::array<int, kOptionsBarCount> Bar{};
  std::array<std::string, kOptionsLabelCount> Label{};
  std::vector<std::string> InputDevices, OutputDevices;
  // Shown and enabled parts.
  bool BalloonsVisible = true, WheelBaseVisible = true, OffsetVisible = true, DBCorrectionVisible = true,
       FalsnByBDVisible = true;
  bool AltitudeVisible = false, AltitudeEnabled = false, AntennaVisible = false;
  bool TractionEnabled = true, CategoryEnabled = true, CorrectionBoxesEnabled = false,
       PartitionSignalEnabled = false, HoldSAUTEnabled = true, GainEnabled = false, FrqEnabled = false;
};

// The per-field "Отмена" buttons.
enum class TOptionsFieldCancel {
  Wheel, FileSize, Step, Offset, VagonBase, Interval, MinAuto25, MinAuto50, MinVar, MinConst, MaxAuto25,
  MaxAuto50, MaxVar, MaxConst, SNR, CurrentEN, HoldEN, NumDecodeEN, NumExeptKPT, LevelDMP,
  SAUT13, SAUT19, SAUT23, SAUT27, SAUT31,
};

// The SAUT threshold of a coefficient: LevelForHoldSAUT × Coeff rounded,
// limited to 300 .. 65535.
std::uint32_t SAUTThresholdFromCoeff(const TSets& Sets, double Coeff);
// Hold_SAUT[Channel] from Koef_SAUT[Channel] (also the service-system server's).
void SetCalculateHoldSAUT(TSets& Sets, std::uint8_t Channel);

class TOptionsModel {
 public:
  TOptionsModel(TSets& Sets, TModes& Modes, IUserPrompts& Prompts);

  // --- Ports (all optional).
  // The form: controls or field texts changed; the page and sub-page of a
  // failed check; the field to focus.
  std::function<void()> OnChanged;
  std::function<void(TOptionsField)> OnFocus;
  // Settings file and recording.
  std::function<void()> SaveSetsGeneral, WriteDBSettings, WriteSettingsBlock;
  // The general section written by the SAUT channel change.
  std::function<void()> WriteSetsGeneral;
  // The ALS tab: traction drawn, grid headers rebuilt, graph redrawn (with
  // the limits that changed), traction changed after "  Ввод".
  std::function<void(int Traction)> DrawTractionLocomotive;
  std::function<void()> HeadersChanged;
  std::function<void(bool LimitALSN, bool LimitALSEN)> ReDrawGraph;
  std::function<void(int OldTraction, int NewTraction)> ChangeTraction;
  // The route's traction (none without a route).
  std::function<std::optional<int>()> RouteTraction;
  // The main window's ordinate notation.
  std::function<void()> ChangeTypeOrdin;
  // The SAUT processing's tracking length, km.
  std::function<void(double Km)> TrackingLengthSAUT;
  // The sound devices (nullopt: the query failed) and the marker object.
  std::function<std::optional<std::vector<std::string>>(bool DirectSound)> InputDevicesList, OutputDevicesList;
  std::function<void(const TSoundDevices&)> SoundChanged;
  // Journal.
  TExceptMessage OnExcept;
  // The program's directory (data directory fallback).
  std::string ExeDir;

  // --- Activation, end.
  // Loads every control from the records and takes the copies.
  void Activate();
  // "  Ввод": the check chain; on success the traction follows the route when
  // set, the settings are written and true is returned (the dialog closes).
  bool Enter();
  // "Отмена" or the window's close command: the records of the activation.
  void Cancel();

  // --- The form's state.
  const TOptionsControls& Controls() const { return fC; }
  const std::string& Text(TOptionsField Field) const { return fText[Index(Field)]; }
  // A field visible (its page and group shown).
  bool FieldVisible(TOptionsField Field) const;
  // The setters of the operator's changes.
  void SetText(TOptionsField Field, std::string Text) { fText[Index(Field)] = std::move(Text); }
  void SetActivePage(int Page);
  void SetCurrentSubPage(int Page) { fC.CurrentSubPage = Page; }
  void SetCheck(TOptionsCheck Check, bool Value);
  void SetChoice(TOptionsChoice Choice, int Index);
  void SetBar(TOptionsBar Bar, int Position);
  // Enter or leaving an antenna-height field.
  void ApplyAltitude(bool Right);
  // "..." of the data directory: the folder dialog.
  void BrowseDataDirectory();
  void CancelField(TOptionsFieldCancel Button);
  // "Рассчитать автоматически".
  void CalculateHoldSAUT();

  // --- Checks (also the chain's steps).
  bool CheckFields();
  bool CheckSAUTThresholds(int Channel);
  // The channel of the SAUT thresholds: the group's item for kinds below 2, else 0.
  int SAUTChannel() const;
  void ShowSAUTThresholds();


 private:
  static int Index(TOptionsField f) { return static_cast<int>(f); }
  void Changed() {
    if (OnChanged) OnChanged();
  }
  // Sets a control like the operator; the handler runs when the state changes
  // (true then).
  bool LoadCheck(TOptionsCheck c, bool v);
  void LoadChoice(TOptionsChoice c, int v);
  bool LoadBar(TOptionsBar b, int v);
  void CheckHandler(TOptionsCheck c);
  void ChoiceHandler(TOptionsChoice c);
  void BarHandler(TOptionsBar b);
  void ShowUOISTotalBoost();
  void LoadGains();
  void LoadSound();
  // A sound setting into the modes, and the devices on to the sound.
  template <class T>
  void SetSound(T TSoundDevices::*Field, T Value) {
    fModes.SoundDevices.*Field = Value;
    if (SoundChanged) SoundChanged(fModes.SoundDevices);
  }
  // Failure steps: page, focus, warning.
  void Fail(TOptionsField f, const std::string& Message, bool FocusAlways = false);
  void ShowField(TOptionsField f, bool FocusAlways);
  // Reads a float field: nullopt on failure (page, focus and the message shown).
  std::optional<double> ReadFloat(TOptionsField f, bool FocusAlways);
  std::optional<int> ReadInt(TOptionsField f, bool FocusAlways);
  bool CheckFileSize();
  bool CheckCurrents();

  TSets& fSets;
  TModes& fModes;
  IUserPrompts& fPrompts;
  TSets fSetsCopy;
  TModes fModesCopy;
  TOptionsControls fC;
  std::array<std::string, kOptionsFieldCount> fText{};
  bool fLoading = false;
  bool fHoldSAUTGuard = false;
};

}  // namespace orb
