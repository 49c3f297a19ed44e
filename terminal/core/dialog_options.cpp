/*
 * Runs the options dialog without widgets: it fills the control state fC from the settings
 * records, takes edits and checks typed text before saving. Activate() loads the controls and then
 * copies both records. Check boxes, choices and bars write to the live records at once through
 * their handlers, while typed fields other than the antenna heights stay text until Enter() runs
 * CheckFields(). Cancel() and CancelField() restore from the copies, so Activate() must come
 * before the user's edits.
 */
#include "terminal/core/dialog_options.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>
#include <type_traits>

#include "platform/format.h"
#include "processing/altitude.h"
#include "processing/joints.h"
#include "terminal/core/tab_joints.h"
#include "terminal/core/terminal_helpers.h"

namespace orb {

namespace {

// Binds CommaFormat() in one place, so that the fields, labels and messages built here share the
// same number format.
std::string F(std::string_view fmt, std::initializer_list<FormatArg> args) { return Format(CommaFormat(), fmt, args); }

// The file size is kept in bytes but typed in units of 1048576 bytes. Both limits below are whole
// multiples of it (50 and 2000) and fit a signed 32-bit integer.
constexpr std::int64_t kMB = 1048576;
constexpr std::int32_t kMinFileSize = 52428800;    // 50 MB
constexpr std::int32_t kMaxFileSize = 2097152000;  // 2000 MB

// One overload per enum lets the arrays in fC be indexed in the same way everywhere. An
// enumerator's value is its array index, so reordering an enum also means reordering the tables
// below.
int I(TOptionsCheck c) { return static_cast<int>(c); }
int I(TOptionsChoice c) { return static_cast<int>(c); }
int I(TOptionsBar b) { return static_cast<int>(b); }
int I(TOptionsLabel l) { return static_cast<int>(l); }
int I(TOptionsPage p) { return static_cast<int>(p); }

// Works only while the five SAUT enumerators stay consecutive in TOptionsField: i runs from 0
// (SAUT13) to 4 (SAUT31), the same order as the columns of Hold_SAUT.
TOptionsField SAUTField(int i) { return static_cast<TOptionsField>(static_cast<int>(TOptionsField::SAUT13) + i); }
// The four rows of CurrMax and CurrMin are, by the buttons in CancelField(): 0 autonomous at 25
// Hz, 1 autonomous at 50 Hz, 2 alternating traction, 3 direct traction. Both enum runs must stay
// consecutive.
TOptionsField CurrMaxField(int i) {
  return static_cast<TOptionsField>(static_cast<int>(TOptionsField::CurrMax0) + i);
}
TOptionsField CurrMinField(int i) {
  return static_cast<TOptionsField>(static_cast<int>(TOptionsField::CurrMin0) + i);
}

// The position of a gain pair in the grid, and the mode of a position (the
// inverse of the detector's mode table).
int GridPosition(int Prd, int Prm) {
  // Searches the 20 cells by asking UORModeCell() for each one, so the grid layout stays defined
  // in one place. The result is -1 when no cell holds the pair.
  for (std::uint8_t n = 1; n <= 20; ++n) {
    std::uint8_t r = 0, c = 0;
    if (UORModeCell(n, r, c) && r == Prd && c == Prm) return n;
  }
  return -1;
}
// Inverts UORModeNumber() by trying modes 3 to 22. The result is -1 when none of them sits at the
// position, and ShowUOISTotalBoost() then leaves the mode alone.
int ModeOfPosition(int Position) {
  for (int m = 3; m <= 22; ++m)
    if (UORModeNumber(static_cast<std::uint8_t>(m)) == Position) return m;
  return -1;
}

}  // namespace

// The page's value is the index, so the captions must keep the order of TOptionsPage. The page has
// to be a real one, as there is no range check.
const char* OptionsPageCaption(TOptionsPage Page) {
  static const char* const kCaptions[kOptionsPageCount] = {"Основные", "АЛСН",       "АЛС-ЕН", "ТРЦ",
                                                           "САУТ",     "Изо. Стыки", "Шпала",  "ВСК",
                                                           "Магн. поле", "База",     "Звук"};
  return kCaptions[I(Page)];
}

// The fields listed are those read back as whole numbers by the check chain or ApplyAltitude();
// the others go through ReadFloat(). A new field has to be placed to match the way it is read.
bool OptionsFieldIsInteger(TOptionsField Field) {
  switch (Field) {
    case TOptionsField::FileSize:
    case TOptionsField::NumDecodeEN:
    case TOptionsField::IntMin:
    case TOptionsField::IntMax:
    case TOptionsField::NumExeptKPT:
    case TOptionsField::SAUT13:
    case TOptionsField::SAUT19:
    case TOptionsField::SAUT23:
    case TOptionsField::SAUT27:
    case TOptionsField::SAUT31:
    case TOptionsField::AltitudeRight:
    case TOptionsField::AltitudeLeft:
      return true;
    default:
      return false;
  }
}

// FieldVisible() and ShowField() depend on this mapping to find the tab of a field that failed its
// check. Fields not listed fall to the ALSN page, so a new field of another page needs its own
// case.
TOptionsPage OptionsFieldPage(TOptionsField Field) {
  using FF = TOptionsField;
  switch (Field) {
    case FF::Wheel:
    case FF::FileSize:
    case FF::Step:
    case FF::Offset:
    case FF::VagonBase:
    case FF::AltitudeRight:
    case FF::AltitudeLeft:
      return TOptionsPage::Main;
    case FF::CurrMinEN:
    case FF::CurrMaxEN:
    case FF::NumDecodeEN:
    case FF::HoldEN:
      return TOptionsPage::ALSEN;
    case FF::LevelDMP:
      return TOptionsPage::Magnet;
    case FF::SAUT13:
    case FF::SAUT19:
    case FF::SAUT23:
    case FF::SAUT27:
    case FF::SAUT31:
      return TOptionsPage::SAUT;
    case FF::FallHold:
      return TOptionsPage::Base;
    default:
      return TOptionsPage::ALSN;
  }
}

// The item order is part of the stored settings, because ChoiceHandler() saves the index (or the
// index plus 1 for the antenna and the fall interval). Inserting or moving an item would change
// the meaning of saved values. The lists are static, so the returned reference stays valid.
const std::vector<std::string>& OptionsChoiceItems(TOptionsChoice Choice) {
  // Stands for the choices without a fixed list here, such as the sound devices, whose names are
  // filled in by LoadSound().
  static const std::vector<std::string> kNone;
  static const std::vector<std::string> kTraction = {"Автономная", "Переменная", "Постоянная"};
  static const std::vector<std::string> kCategory = {
      "Все",
      "0 - Высокоскоростные пассажирские, со скоростями до 250 км/ч",
      "1 - Скоростные пассажирские, со скоростями до 200 км/ч",
      "2 - Скоростные пассажирские, со скоростями до 160 км/ч",
      "3 - Пассажирские, со скоростями до 140 км/ч",
      "4 - Пассажирские и пригородные, со скоростями до 120 км/ч",
      "5 - Грузовые, со скоростями до 90 км/ч"};
  static const std::vector<std::string> kFall = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
  static const std::vector<std::string> kUnits = {"миллисекунды (точность 0,001 сек)",
                                                  "секунды (точность 0,01 сек)"};
  static const std::vector<std::string> kTypeALSEN = {"Москва - СПб", "Адлер - Альпика", "Адлер - Сочи"};
  static const std::vector<std::string> kAntenna = {"АЛА-1", "АЛА-2"};
  static const std::vector<std::string> kOrdinate = {"хозяйства СЦБ (десятичное значение)",
                                                     "хозяйства П (км + пикет + метры)",
                                                     "хозяйства П (км + метры)"};
  static const std::vector<std::string> kRoute = {"Без маршрута", "Выбрать маршрут…", "Продолжить поездку"};
  static const std::vector<std::string> kPartition = {"по изостыкам", "по перепадам тока АЛСН"};
  static const std::vector<std::string> kChannel = {"ПК1", "ПК2"};
  switch (Choice) {
    case TOptionsChoice::Traction: return kTraction;
    case TOptionsChoice::Category: return kCategory;
    case TOptionsChoice::FallInterval: return kFall;
    case TOptionsChoice::Units: return kUnits;
    case TOptionsChoice::TypeALSEN: return kTypeALSEN;
    case TOptionsChoice::Antenna: return kAntenna;
    case TOptionsChoice::TypeOrdinate: return kOrdinate;
    case TOptionsChoice::SelectRouteDef: return kRoute;
    case TOptionsChoice::PartitionSignal: return kPartition;
    case TOptionsChoice::HoldSAUT: return kChannel;
    default: return kNone;
  }
}

// Rows are picked by the enum's value and must follow the order of TOptionsBar. LoadBar() clamps a
// position to its row before BarHandler() works with it.
TOptionsBarRange OptionsBarRange(TOptionsBar Bar) {
  static const TOptionsBarRange kRanges[kOptionsBarCount] = {
      {1, 100}, {70, 500}, {0, 100}, {0, 100},  {0, 100},   {1, 100}, {1, 4},
      {1, 5},   {0, 121},  {100, 500}, {100, 500}, {0, 100}, {0, 100}};
  return kRanges[I(Bar)];
}

std::uint32_t SAUTThresholdFromCoeff(const TSets& Sets, double Coeff) {
  const double v = static_cast<double>(Sets.LevelForHoldSAUT) * Coeff;
  if (!(v >= 300)) return 300;  // also a NaN coefficient
  if (v > 65535) return 65535;
  return static_cast<std::uint32_t>(RoundHalfEven(v));
}

// Recalculates the five thresholds of one channel from its own coefficients. Channel is unsigned,
// so a single comparison covers every bad index, and a bad one changes nothing.
void SetCalculateHoldSAUT(TSets& Sets, std::uint8_t Channel) {
  if (Channel >= kCoils) return;
  for (int i = 0; i < 5; ++i) Sets.Hold_SAUT[Channel][i] = SAUTThresholdFromCoeff(Sets, Sets.Koef_SAUT[Channel][i]);
}

TOptionsModel::TOptionsModel(TSets& Sets, TModes& Modes, IUserPrompts& Prompts)
    : fSets(Sets), fModes(Modes), fPrompts(Prompts), fSetsCopy(Sets), fModesCopy(Modes) {
  // The controls as the form is made: nothing chosen, bars at their minimum.
  fC.Choice.fill(-1);
  // Each bar starts on a position inside its range. A later LoadBar() with that same position
  // counts as no change and runs no handler.
  for (int b = 0; b < kOptionsBarCount; ++b) fC.Bar[b] = OptionsBarRange(static_cast<TOptionsBar>(b)).Min;
  fC.PageVisible.fill(true);
  for (TOptionsPage p : {TOptionsPage::TRC, TOptionsPage::Sleeper, TOptionsPage::VSK}) fC.PageVisible[I(p)] = false;
  // Item 0 ("Все") is chosen from the start, unlike the other lists, which begin at -1. A stored
  // category of 0 therefore loads without a call to ChoiceHandler().
  fC.Choice[I(TOptionsChoice::Category)] = 0;
}

// A field on a hidden page is hidden whatever its own flags say. Wheel and Step exclude each other
// through StepSubPage, and the antenna heights need both their group shown and their check box on.
// ShowField() uses the answer to avoid focusing a field that can't be seen.
bool TOptionsModel::FieldVisible(TOptionsField Field) const {
  if (!fC.PageVisible[I(OptionsFieldPage(Field))]) return false;
  switch (Field) {
    case TOptionsField::Wheel: return !fC.StepSubPage;
    case TOptionsField::Step: return fC.StepSubPage;
    case TOptionsField::Offset: return fC.OffsetVisible;
    case TOptionsField::VagonBase: return fC.WheelBaseVisible;
    case TOptionsField::AltitudeRight:
    case TOptionsField::AltitudeLeft: return fC.AltitudeVisible && fC.AltitudeEnabled;
    default: return true;
  }
}

// --- Loading.

bool TOptionsModel::LoadCheck(TOptionsCheck c, bool v) {
  // An equal value runs no handler and returns false, which is how SetCheck() avoids a needless
  // Changed(). Because of this, Activate() sets the flags that depend on a box itself.
  if (fC.Check[I(c)] == v) return false;
  fC.Check[I(c)] = v;
  CheckHandler(c);
  return true;
}

void TOptionsModel::LoadChoice(TOptionsChoice c, int v) {
  if (fC.Choice[I(c)] == v) return;
  if (c == TOptionsChoice::HoldSAUT) {
    fC.Choice[I(c)] = v;  // the thresholds are shown after loading
    return;
  }
  // The index is stored before the handler runs, because ChoiceHandler() takes no value and reads
  // it from fC.
  fC.Choice[I(c)] = v;
  ChoiceHandler(c);
}

bool TOptionsModel::LoadBar(TOptionsBar b, int v) {
  const TOptionsBarRange r = OptionsBarRange(b);
  // Values from the settings may lie outside the bar, so they are clamped first and compared
  // afterwards. A value that clamps to the present position runs no handler and leaves the record
  // as it is.
  v = std::clamp(v, r.Min, r.Max);
  if (fC.Bar[I(b)] == v) return false;
  // The position must be in fC before the call: BarHandler() reads it there and may correct it, as
  // it does for the two hold limits.
  fC.Bar[I(b)] = v;
  BarHandler(b);
  return true;
}

// Loads every page from the records. Handlers run here for each control whose value differs from
// what it last showed, so the callbacks they invoke can fire during loading too. fLoading holds
// back the Changed() of ApplyAltitude(), and one Changed() at the end covers the whole load.
void TOptionsModel::Activate() {
  fLoading = true;
  const int kind = fModes.TypeWagon;
  // Pages and the groups of the kind.
  fC.PageVisible.fill(kind != kKindTOLM);
  // These three pages stay hidden for each kind, so they must be switched off after the fill
  // above, which would otherwise show them.
  for (TOptionsPage p : {TOptionsPage::TRC, TOptionsPage::Sleeper, TOptionsPage::VSK}) fC.PageVisible[I(p)] = false;
  if (kind == kKindTOLM)
    for (TOptionsPage p : {TOptionsPage::Main, TOptionsPage::Magnet, TOptionsPage::Base}) fC.PageVisible[I(p)] = true;
  const bool notTOLM = kind != kKindTOLM;
  fC.BalloonsVisible = fC.WheelBaseVisible = fC.OffsetVisible = fC.DBCorrectionVisible = fC.FalsnByBDVisible =
      notTOLM;
  fC.ActivePage = I(TOptionsPage::Main);

  // Typed fields.
  using FF = TOptionsField;
  // Filling a field here is the reverse of its step in CheckFields(). A change of unit or scale
  // has to be made in both places, and in CancelField() as well.
  SetText(FF::Wheel, F("%2.4F", {fSets.DiametrWheel}));
  SetText(FF::IntMin, F("%4D", {fSets.MinInt1}));
  SetText(FF::IntMax, F("%4D", {fSets.MaxInt1}));
  for (int i = 0; i < 4; ++i) {
    SetText(CurrMinField(i), F("%3.2F", {fSets.MinCurr[i]}));
    SetText(CurrMaxField(i), F("%3.2F", {fSets.MaxCurr[i]}));
  }
  SetText(FF::SNR, F("%3.0F", {fSets.MinSNR_ALSN}));
  // A scale of 0 (or less) in the settings file has no position: the bar's
  // end (a scale of 1) stands for it.
  LoadBar(TOptionsBar::RelScale,
          fSets.RelScale > 0 ? static_cast<int>(std::clamp<double>(
                                   RoundHalfEven(11.0 / static_cast<double>(fSets.RelScale) - 10), -1e6, 1e6))
                             : 1);
  // A bar already at 1 makes LoadBar() return without its handler, and a scale of 0 would stay in
  // the record. The direct call writes 11 / (1 + 10) = 1 in that case.
  if (!(fSets.RelScale > 0)) BarHandler(TOptionsBar::RelScale);
  SetText(FF::CurrMinEN, F("%3.2F", {fSets.MinCurr_EN}));
  SetText(FF::CurrMaxEN, F("%3.2F", {fSets.MaxCurr_EN}));
  SetText(FF::HoldEN, F("%3.2F", {fSets.Hold_ALS_EN}));
  SetText(FF::NumDecodeEN, F("%3D", {fSets.NumDecode_EN}));
  SetText(FF::LevelDMP, F("%3.3F", {fSets.MaxLevelDMP}));
  // The division drops a part of a unit: 60000000 bytes shows as 57, and Enter() then stores 57 *
  // 1048576 = 59768832.
  SetText(FF::FileSize, F("%5D", {static_cast<long long>(fSets.SavedFileSize / kMB)}));

  // Antenna heights.
  SetText(FF::AltitudeRight, F("%3D", {fSets.Altitude.ValueRight}));
  // When the position changes, the handler goes through ApplyAltitude(), which rewrites the field
  // and recalculates the mean height.
  LoadBar(TOptionsBar::AltitudeRight, static_cast<int>(fSets.Altitude.ValueRight));
  SetText(FF::AltitudeLeft, F("%3D", {fSets.Altitude.ValueLeft}));
  LoadBar(TOptionsBar::AltitudeLeft, static_cast<int>(fSets.Altitude.ValueLeft));
  fC.AltitudeVisible = kind >= 2 && kind <= 99;
  LoadCheck(TOptionsCheck::Altitude, fSets.Altitude.Enabled);
  // Set directly because LoadCheck() skips the handler when the box already has this value. The
  // same reason holds for the other dependent flags and labels that follow a load below.
  fC.AltitudeEnabled = fSets.Altitude.Enabled;

  // SAUT channel.
  LoadChoice(TOptionsChoice::HoldSAUT, kind < 2 ? fSets.Work_Ch : 0);
  // Only kinds below 2 can switch the channel. For the others the list was just put on item 0,
  // which agrees with SAUTChannel().
  fC.HoldSAUTEnabled = kind < 2;

  // Traction.
  LoadCheck(TOptionsCheck::TractionFromRoute, fModes.TractionFromRoute);
  fC.TractionEnabled = !fModes.TractionFromRoute;
  LoadChoice(TOptionsChoice::Traction, fSets.TractionLocomotive);
  // Opens the row of current limits that belongs to the present traction: 1 gives row 2 and 2
  // gives row 3, with 3 as the ceiling. Traction 0 has two rows, so the carrier decides: 50 Hz
  // gives row 1, anything else row 0.
  fC.CurrentSubPage = fSets.TractionLocomotive != 0 ? std::min(fSets.TractionLocomotive + 1, 3)
                                                     : (fSets.SelectHz == 50 ? 1 : 0);

  LoadCheck(TOptionsCheck::Colorized, fModes.ColorizedGraphALS);
  SetText(FF::NumExeptKPT, F("%3D", {fSets.NumExeptCyclKPT}));
  LoadChoice(TOptionsChoice::TypeALSEN, fModes.TypeALS_EN);
  // The speed category applies to item 0 of the ALS-EN type alone; ChoiceHandler() keeps the same
  // rule when the user changes the type.
  fC.CategoryEnabled = fModes.TypeALS_EN == 0;
  SetText(FF::Step, F("%1.4F", {fSets.ResolutionRoadStenvar}));
  // The record holds kilometres and the field metres, so 0.0155 shows as 15.50. CheckFields()
  // divides by 1000 on the way back.
  SetText(FF::Offset, F("%1.2F", {static_cast<double>(fSets.Offset_KPI) * 1000}));
  SetText(FF::VagonBase, F("%1.2F", {static_cast<double>(fSets.VagonBase) * 1000}));
  fC.Label[I(TOptionsLabel::DataDirectory)] = fModes.PathDataFiles;
  LoadChoice(TOptionsChoice::Category, fModes.ControlSpeedALS_EN);
  LoadChoice(TOptionsChoice::Units, fSets.UnitsOfMeasureTP_ALSN ? 1 : 0);
  LoadChoice(TOptionsChoice::TypeOrdinate, fModes.TypeOrdin);
  LoadChoice(TOptionsChoice::SelectRouteDef, fSets.SelectRouteDef);

  // Joint detector.
  const std::uint32_t jst = fSets.StateUOR.ORB_JST_Type;
  // Type 2 has adjustable gains but no frequency choice, and from type 3 on both are available.
  fC.GainEnabled = jst > 1;
  fC.FrqEnabled = jst >= 3;
  LoadGains();
  // The maximum first, so that stored limits that are in order stay as they
  // are (the minimum's bar is kept below the maximum's).
  LoadBar(TOptionsBar::HoldMax, static_cast<int>(RoundHalfEven(100.0 * fSets.ModeUOR.AutoHoldMax)));
  LoadBar(TOptionsBar::HoldMin, static_cast<int>(RoundHalfEven(100.0 * fSets.ModeUOR.AutoHoldMin)));
  // The bar runs opposite to the stored coefficient: 0.25 in the record puts it at 75.
  // BarHandler() turns it round again with 1 - 75 / 100.
  LoadBar(TOptionsBar::HoldKoeff, static_cast<int>(RoundHalfEven((1 - static_cast<double>(fSets.ModeUOR.AutoHoldKoeff)) * 100)));
  // The stored interval starts at 1.5 and one bar step is worth 0.02, so 2.5 gives (2.5 - 1.5) *
  // 100 / 2 = 50.
  LoadBar(TOptionsBar::HoldInterval,
          static_cast<int>(RoundHalfEven((static_cast<double>(fSets.ModeUOR.CorrelationIntervalSOIS) - 1.5) * 100 / 2)));
  // Labels are written from the record here because a bar that did not move has not run the
  // handler that normally writes them.
  fC.Label[I(TOptionsLabel::HoldMin)] = F("%1.2F", {fSets.ModeUOR.AutoHoldMin});
  fC.Label[I(TOptionsLabel::HoldMax)] = F("%1.2F", {fSets.ModeUOR.AutoHoldMax});
  fC.Label[I(TOptionsLabel::HoldKoeff)] = F("%1.2F", {1 - static_cast<double>(fSets.ModeUOR.AutoHoldKoeff)});
  fC.Label[I(TOptionsLabel::HoldInterval)] =
      F("Инерционность порога: %1.1F", {fSets.ModeUOR.CorrelationIntervalSOIS});

  // These two kinds show the path-code step in place of the wheel diameter, and FieldVisible()
  // follows the flag.
  fC.StepSubPage = kind == kKindStenvar || kind == kKindTOLM;
  if (kind < 2) {
    fC.Label[I(TOptionsLabel::OffsetGroup)] = " Вынос приёмных катушек относительно оператора ";
    fC.Label[I(TOptionsLabel::OffsetText)] = "Расстояние между приёмными катушками и оператором,  в метрах:";
  } else {
    fC.Label[I(TOptionsLabel::OffsetGroup)] = "Вынос антенны АЛА относительно оператора ";
    fC.Label[I(TOptionsLabel::OffsetText)] = "Расстояние между антенной АЛА и оператором,  в метрах:";
  }
  // Antenna types count from 1 and list items from 0, so type 1 is item 0. The handler adds the 1
  // back.
  LoadChoice(TOptionsChoice::Antenna, static_cast<int>(fSets.TypeAntenna) - 1);
  fC.AntennaVisible = kind == kKindStenvar || kind == kKindLab;
  LoadBar(TOptionsBar::TrackingSAUT, fSets.TrackingLength_SAUT);
  // Taken from the bar and not from the record, so the label agrees with the clamped position.
  fC.Label[I(TOptionsLabel::TrackingSAUT)] = IntToStr(fC.Bar[I(TOptionsBar::TrackingSAUT)]);
  fC.Label[I(TOptionsLabel::RelScale)] = F("%1.2F", {(fC.Bar[I(TOptionsBar::RelScale)] + 10) / 11.0});

  // Database page.
  LoadCheck(TOptionsCheck::EnabledCorrBD, fSets.EnabledCorrBD);
  LoadCheck(TOptionsCheck::CorrSAUT, fSets.AutoCorrectionBD.Contains(actSAUT));
  LoadCheck(TOptionsCheck::CorrJoint, fSets.AutoCorrectionBD.Contains(actJoint));
  LoadCheck(TOptionsCheck::CorrTonal, fSets.AutoCorrectionBD.Contains(actTonal));
  LoadCheck(TOptionsCheck::CorrKPT, fSets.AutoCorrectionBD.Contains(actKPT));
  LoadCheck(TOptionsCheck::CorrALSNFall, fSets.AutoCorrectionBD.Contains(actALSNFall));
  fC.CorrectionBoxesEnabled = fSets.EnabledCorrBD;
  LoadCheck(TOptionsCheck::AutoSetFalsn, fSets.AutoSetFalsnByBD);
  LoadCheck(TOptionsCheck::ShowPOrdin, fSets.ShowPOrdinBD);
  LoadCheck(TOptionsCheck::LabelInCenter, fModes.LabelInCenterBD);
  LoadCheck(TOptionsCheck::ShowLabelText, fSets.ShowLabelTextBD);
  LoadCheck(TOptionsCheck::HighLightLimits, fSets.HighLightLimitsBD);
  LoadCheck(TOptionsCheck::Balloons, fModes.ShowBalloons);
  LoadCheck(TOptionsCheck::BalloonsError, fModes.ShowBalloonsError);
  LoadCheck(TOptionsCheck::RoundingLimit, fModes.RoundingLimitALSN);
  SetText(FF::FallHold, F("%1.2F", {fSets.ALSNFallHoldBD}));
  // The stored interval 1 to 9 maps to items 0 to 8. Zero has no item, so the list then keeps what
  // it shows.
  if (fSets.ALSNFallIntBD != 0) LoadChoice(TOptionsChoice::FallInterval, fSets.ALSNFallIntBD - 1);
  LoadCheck(TOptionsCheck::UseUpJump, fSets.ALSNFallUseUpJampBD);
  LoadCheck(TOptionsCheck::AutoPartition, fSets.AutoPartitionStationBD);
  LoadChoice(TOptionsChoice::PartitionSignal, fSets.AutoPartitionTypeSignalBD == sgntpJoint ? 0 : 1);
  fC.PartitionSignalEnabled = fC.Check[I(TOptionsCheck::AutoPartition)];

  LoadSound();
  // Comes after the channel list is loaded, because SAUTChannel() picks the row of thresholds from
  // that list.
  ShowSAUTThresholds();
  fLoading = false;
  // The copies are taken last, so they include corrections made while loading, such as a replaced
  // gain mode. Cancel() returns to this state, and Enter() compares the current limits with it.
  fSetsCopy = fSets;
  fModesCopy = fModes;
  Changed();
}

// The mode number BoostUOR is the source here and the transmit and receive gains are derived from
// it. A mode with no cell in the grid is replaced by mode 9 with gains 4 and 3, and reported
// through OnExcept if that is set.
void TOptionsModel::LoadGains() {
  std::uint8_t prd = 0, prm = 0;
  const std::int32_t pos = UORModeNumber(fSets.ModeUOR.BoostUOR);
  // The sign test must come first: a negative position cast to an unsigned byte would turn into a
  // large positive one, -1 into 255.
  if (pos < 0 || !UORModeCell(static_cast<std::uint8_t>(pos), prd, prm)) {
    fSets.ModeUOR.BoostUOR = 9;
    prd = 4;
    prm = 3;
    if (OnExcept)
      OnExcept(pesOption, petException, "СОИС",
               " При чтении ini-файла BoostUOR_Prd или BoostUOR_Prm оказались вне допуска");
  }
  // Both gains are written before either bar is loaded. The handler of the first bar looks up the
  // pair through ShowUOISTotalBoost(), and with one old gain it could switch to a different mode.
  fSets.ModeUOR.BoostUOR_Prd = prd;
  fSets.ModeUOR.BoostUOR_Prm = prm;
  fC.Label[I(TOptionsLabel::BoostSum)] =
      F("%2D (№%2D)", {fSets.ModeUOR.BoostUOR, GridPosition(prd, prm)});
  LoadBar(TOptionsBar::BoostPrd, prd);
  LoadBar(TOptionsBar::BoostPrm, prm);
  LoadBar(TOptionsBar::FrqIndex, fSets.ModeUOR.FrqIndexUOR);
  fC.Label[I(TOptionsLabel::BoostPrd)] = IntToStr(fC.Bar[I(TOptionsBar::BoostPrd)]);
  fC.Label[I(TOptionsLabel::BoostPrm)] = IntToStr(fC.Bar[I(TOptionsBar::BoostPrm)]);
  fC.Label[I(TOptionsLabel::FrqIndex)] = IntToStr(UORFrequencyHz(fC.Bar[I(TOptionsBar::FrqIndex)])) + " Гц";
}

// Fills both device lists and then the chosen devices and levels. The lists must be in fC first,
// because the device choices are loaded only when there is something to choose from.
void TOptionsModel::LoadSound() {
  TSoundDevices& sd = fModes.SoundDevices;
  std::optional<std::vector<std::string>> in, out;
  if (InputDevicesList) in = InputDevicesList(sd.DirectSound);
  if (OutputDevicesList) out = OutputDevicesList(sd.DirectSound);
  // One missing list empties both, so the page never offers only inputs or only outputs from a
  // failed query. An absent callback counts as a failed query.
  if (in && out) {
    fC.InputDevices = *in;
    fC.OutputDevices = *out;
  } else {
    fC.InputDevices.clear();
    fC.OutputDevices.clear();
  }
  LoadCheck(TOptionsCheck::DirectSound, sd.DirectSound);
  // With no devices listed the stored index is left alone, so a device setting survives a start
  // without sound hardware.
  if (!fC.InputDevices.empty()) LoadChoice(TOptionsChoice::InputDevice, sd.InputDevice);
  if (!fC.OutputDevices.empty()) LoadChoice(TOptionsChoice::OutputDevice, sd.OutputDevice);
  LoadBar(TOptionsBar::InputLevel, sd.InputLevel);
  LoadBar(TOptionsBar::OutputLevel, sd.OutputLevel);
}

// --- Live controls.

void TOptionsModel::SetActivePage(int Page) {
  // An index outside the page list is ignored and the present page stays open.
  if (Page >= 0 && Page < kOptionsPageCount) fC.ActivePage = Page;
}

void TOptionsModel::SetCheck(TOptionsCheck Check, bool Value) {
  if (LoadCheck(Check, Value)) Changed();
}

void TOptionsModel::SetChoice(TOptionsChoice Choice, int Index) {
  // Choosing the same item again does nothing, so neither the threshold check nor a callback is
  // repeated.
  if (fC.Choice[I(Choice)] == Index) return;
  if (Choice == TOptionsChoice::HoldSAUT) {
    // Channel change of the SAUT thresholds: the fields shown until now
    // must pass their check before they are left (on the SAUT page).
    if (fHoldSAUTGuard) return;
    if (fC.ActivePage == I(TOptionsPage::SAUT)) {
      // Read before the new index is stored, so this is still the channel whose values are in the
      // fields. CheckSAUTThresholds() has to save the typed numbers into that row.
      const int shown = SAUTChannel();
      if (!CheckSAUTThresholds(shown)) {
        Changed();  // the previous item stays chosen
        return;
      }
      // The thresholds of the channel being left are passed on right away and do not wait for
      // Enter().
      if (WriteSetsGeneral) WriteSetsGeneral();
    }
    // The new channel must be in place before the refresh, since ShowSAUTThresholds() asks
    // SAUTChannel() which row to show.
    fC.Choice[I(Choice)] = Index;
    ShowSAUTThresholds();
    Changed();
    return;
  }
  fC.Choice[I(Choice)] = Index;
  ChoiceHandler(Choice);
  Changed();
}

void TOptionsModel::SetBar(TOptionsBar Bar, int Position) {
  if (LoadBar(Bar, Position)) Changed();
}

// Writes the box to its record as soon as it changes, so the rest of the program can see the new
// value while the dialog is still open. Flags of controls that depend on the box are updated in
// the same case.
void TOptionsModel::CheckHandler(TOptionsCheck c) {
  const bool v = fC.Check[I(c)];
  // The five correction boxes are members of one set, so each box adds or removes its own member
  // and leaves the others as they are.
  auto corr = [&](TAutoCorrectionTypeBD t) {
    if (v) fSets.AutoCorrectionBD.Include(t);
    else fSets.AutoCorrectionBD.Exclude(t);
  };
  switch (c) {
    case TOptionsCheck::TractionFromRoute:
      fModes.TractionFromRoute = v;
      fC.TractionEnabled = !v;
      break;
    case TOptionsCheck::Colorized: fModes.ColorizedGraphALS = v; break;
    case TOptionsCheck::Altitude:
      fSets.Altitude.Enabled = v;
      fC.AltitudeEnabled = v;
      break;
    case TOptionsCheck::EnabledCorrBD:
      fSets.EnabledCorrBD = v;
      fC.CorrectionBoxesEnabled = v;
      break;
    case TOptionsCheck::CorrSAUT: corr(actSAUT); break;
    case TOptionsCheck::CorrJoint: corr(actJoint); break;
    case TOptionsCheck::CorrTonal: corr(actTonal); break;
    case TOptionsCheck::CorrKPT: corr(actKPT); break;
    case TOptionsCheck::CorrALSNFall: corr(actALSNFall); break;
    case TOptionsCheck::AutoSetFalsn: fSets.AutoSetFalsnByBD = v; break;
    case TOptionsCheck::ShowPOrdin: fSets.ShowPOrdinBD = v; break;
    case TOptionsCheck::LabelInCenter: fModes.LabelInCenterBD = v; break;
    case TOptionsCheck::ShowLabelText: fSets.ShowLabelTextBD = v; break;
    case TOptionsCheck::HighLightLimits: fSets.HighLightLimitsBD = v; break;
    case TOptionsCheck::Balloons: fModes.ShowBalloons = v; break;
    case TOptionsCheck::BalloonsError: fModes.ShowBalloonsError = v; break;
    case TOptionsCheck::RoundingLimit: fModes.RoundingLimitALSN = v; break;
    case TOptionsCheck::UseUpJump: fSets.ALSNFallUseUpJampBD = v; break;
    case TOptionsCheck::AutoPartition:
      fSets.AutoPartitionStationBD = v;
      fC.PartitionSignalEnabled = v;
      break;
    case TOptionsCheck::DirectSound: SetSound(&TSoundDevices::DirectSound, v); break;
  }
}

// Applies a newly chosen item to its record and then informs the part of the program that depends
// on it. An index of -1 means nothing is chosen.
void TOptionsModel::ChoiceHandler(TOptionsChoice c) {
  const int v = fC.Choice[I(c)];
  switch (c) {
    case TOptionsChoice::Traction:
      // Without this test -1 would become 255 in the unsigned byte. The similar tests below also
      // keep an empty choice out of the record.
      if (v < 0) break;
      fSets.TractionLocomotive = static_cast<std::uint8_t>(v);
      if (DrawTractionLocomotive) DrawTractionLocomotive(v);
      break;
    case TOptionsChoice::Category: fModes.ControlSpeedALS_EN = v; break;
    case TOptionsChoice::FallInterval:
      if (v >= 0) fSets.ALSNFallIntBD = static_cast<std::uint8_t>(v + 1);
      break;
    case TOptionsChoice::Units:
      fSets.UnitsOfMeasureTP_ALSN = v == 1;
      if (HeadersChanged) HeadersChanged();
      break;
    case TOptionsChoice::TypeALSEN:
      fModes.TypeALS_EN = v;
      fC.CategoryEnabled = v == 0;
      break;
    case TOptionsChoice::Antenna:
      if (v < 0) break;
      fSets.TypeAntenna = static_cast<TTypeAntenna>(v + 1);
      // The altitude coefficients depend on the antenna type, so they are recalculated after the
      // new type is stored.
      CalcAltitudeCoeffs(fModes.SourceSignalSO, fSets.TypeAntenna, fSets.Altitude);
      break;
    case TOptionsChoice::TypeOrdinate:
      if (v < 0) break;
      fModes.TypeOrdin = v;
      // The callback takes no argument, so the new type must already be in fModes when it is
      // called.
      if (ChangeTypeOrdin) ChangeTypeOrdin();
      break;
    case TOptionsChoice::SelectRouteDef:
      if (v >= 0) fSets.SelectRouteDef = static_cast<std::uint8_t>(v);
      break;
    // Every index other than 1, including -1, selects the joints.
    case TOptionsChoice::PartitionSignal: fSets.AutoPartitionTypeSignalBD = v == 1 ? sgntpALSNFall : sgntpJoint; break;
    // Nothing is left to do here: the thresholds are refreshed by SetChoice() for the user and by
    // Activate() when loading.
    case TOptionsChoice::HoldSAUT: break;
    case TOptionsChoice::InputDevice: SetSound(&TSoundDevices::InputDevice, v); break;
    case TOptionsChoice::OutputDevice: SetSound(&TSoundDevices::OutputDevice, v); break;
  }
}

void TOptionsModel::BarHandler(TOptionsBar b) {
  // A reference on purpose: the cases for the hold limits move the bar itself, and the corrected
  // position must be what fC keeps.
  int& pos = fC.Bar[I(b)];
  TModeUOR& uor = fSets.ModeUOR;
  switch (b) {
    case TOptionsBar::RelScale:
      // The inverse of the formula in Activate(): position 12 gives 11 / 22 = 0.5, and a scale of
      // 0.5 gives 11 / 0.5 - 10 = 12. Change both together.
      fSets.RelScale = static_cast<float>(11.0 / (pos + 10));
      fC.Label[I(TOptionsLabel::RelScale)] = F("%1.2F", {(pos + 10) / 11.0});
      break;
    case TOptionsBar::TrackingSAUT:
      fSets.TrackingLength_SAUT = pos;
      fC.Label[I(TOptionsLabel::TrackingSAUT)] = IntToStr(pos);
      // The callback receives a thousandth of the bar's value, so position 250 is passed as 0.25.
      if (TrackingLengthSAUT) TrackingLengthSAUT(pos / 1000.0);
      break;
    case TOptionsBar::HoldMin: {
      const int max = fC.Bar[I(TOptionsBar::HoldMax)];
      // Keeps the minimum at least one step below the maximum: with the maximum at 60, a move to
      // 60 or more ends at 59. With the maximum at 0 both stay at 0, as the position can't go
      // negative.
      if (pos >= max) pos = std::max(max - 1, 0);
      uor.AutoHoldMin = static_cast<float>(pos / 100.0);
      fC.Label[I(TOptionsLabel::HoldMin)] = F("%1.2F", {uor.AutoHoldMin});
      break;
    }
    case TOptionsBar::HoldMax: {
      int& min = fC.Bar[I(TOptionsBar::HoldMin)];
      // The bar being moved gives way and the minimum stays put: with the minimum at 40, a move to
      // 30 ends at 41. A minimum of 100 leaves the maximum at 100 as well.
      if (min >= pos) pos = std::min(min + 1, 100);
      uor.AutoHoldMax = static_cast<float>(pos / 100.0);
      fC.Label[I(TOptionsLabel::HoldMax)] = F("%1.2F", {uor.AutoHoldMax});
      break;
    }
    case TOptionsBar::HoldKoeff:
      uor.AutoHoldKoeff = static_cast<float>(1 - pos / 100.0);
      fC.Label[I(TOptionsLabel::HoldKoeff)] = F("%1.2F", {1 - static_cast<double>(uor.AutoHoldKoeff)});
      break;
    case TOptionsBar::HoldInterval:
      // Position 50 gives 50 * 2 / 100 + 1.5 = 2.5, the reverse of the conversion in Activate().
      uor.CorrelationIntervalSOIS = static_cast<float>(pos * 2 / 100.0 + 1.5);
      fC.Label[I(TOptionsLabel::HoldInterval)] = F("Инерционность порога: %1.1F", {uor.CorrelationIntervalSOIS});
      break;
    case TOptionsBar::BoostPrd:
      uor.BoostUOR_Prd = static_cast<std::uint8_t>(pos);
      fC.Label[I(TOptionsLabel::BoostPrd)] = IntToStr(pos);
      // Runs after the new gain is stored, because the lookup reads both gains from the record.
      ShowUOISTotalBoost();
      break;
    case TOptionsBar::BoostPrm:
      uor.BoostUOR_Prm = static_cast<std::uint8_t>(pos);
      fC.Label[I(TOptionsLabel::BoostPrm)] = IntToStr(pos);
      ShowUOISTotalBoost();
      break;
    case TOptionsBar::FrqIndex:
      uor.FrqIndexUOR = static_cast<std::uint8_t>(pos);
      fC.Label[I(TOptionsLabel::FrqIndex)] = IntToStr(UORFrequencyHz(pos)) + " Гц";
      break;
    case TOptionsBar::AltitudeRight:
    case TOptionsBar::AltitudeLeft: {
      const bool right = b == TOptionsBar::AltitudeRight;
      // The position is first written as text because ApplyAltitude() takes its value from the
      // field. Typing and dragging thus share one path.
      SetText(right ? TOptionsField::AltitudeRight : TOptionsField::AltitudeLeft, IntToStr(pos));
      ApplyAltitude(right);
      break;
    }
    case TOptionsBar::InputLevel: SetSound(&TSoundDevices::InputLevel, pos); break;
    case TOptionsBar::OutputLevel: SetSound(&TSoundDevices::OutputLevel, pos); break;
  }
}

void TOptionsModel::ShowUOISTotalBoost() {
  // Turns the pair of gains into a grid position and then into a mode. When no mode fits,
  // SetUORMode() is not called. The label is built last, from the record as that call left it.
  const int position = GridPosition(fSets.ModeUOR.BoostUOR_Prd, fSets.ModeUOR.BoostUOR_Prm);
  const int mode = ModeOfPosition(position);
  if (mode > 0) SetUORMode(fSets, static_cast<std::uint8_t>(mode));
  fC.Label[I(TOptionsLabel::BoostSum)] = F("%2D (№%2D)", {fSets.ModeUOR.BoostUOR, position});
}

void TOptionsModel::ApplyAltitude(bool Right) {
  const TOptionsField f = Right ? TOptionsField::AltitudeRight : TOptionsField::AltitudeLeft;
  std::string t = Trim(Text(f));
  // An empty field counts as 1, which the clamp below raises to 100, the smallest height.
  if (t.empty()) t = "1";
  long long v = 0;
  // Digits only can be typed; a number too long for the field counts as large.
  if (!TryStrToInt64(t, v)) v = 500;
  // Typing 99 gives 100, 250 stays 250 and 900 gives 500. The corrected number goes to the bar,
  // the field and the record, so the three agree.
  v = std::clamp<long long>(v, 100, 500);
  const TOptionsBar b = Right ? TOptionsBar::AltitudeRight : TOptionsBar::AltitudeLeft;
  fC.Bar[I(b)] = static_cast<int>(v);  // the bar's own guard: no handler
  SetText(f, IntToStr(v));
  (Right ? fSets.Altitude.ValueRight : fSets.Altitude.ValueLeft) = static_cast<std::uint32_t>(v);
  // Whole-number division drops the half: 301 and 250 give 275.
  fSets.Altitude.ValueMean = (fSets.Altitude.ValueRight + fSets.Altitude.ValueLeft) / 2;
  // Activate() raises its own Changed() once everything is loaded, so none is sent from here
  // during that time.
  if (!fLoading) Changed();
}

void TOptionsModel::BrowseDataDirectory() {
  // With an error code passed in, is_directory() returns false on a failure and does not throw,
  // and the dialog then starts from the default folder.
  std::error_code ec;
  std::string start = fModes.PathDataFiles + "/";
  if (fModes.PathDataFiles.empty() || !std::filesystem::is_directory(fModes.PathDataFiles, ec))
    start = ExeDir + "/DataFiles/";
  std::string folder;
  // When no folder is selected, the path, its label and the view stay as they were.
  if (!fPrompts.SelectFolder("Выберите каталог, в который будут сохранятся поездки:", start, folder)) return;
  fModes.PathDataFiles = folder;
  fC.Label[I(TOptionsLabel::DataDirectory)] = folder;
  Changed();
}

// --- SAUT thresholds.

int TOptionsModel::SAUTChannel() const {
  // Kinds from 2 up use channel 0. For the rest the list decides, or Work_Ch while nothing is
  // chosen, and an index outside the coils falls back to 0. The result can therefore index
  // Hold_SAUT directly.
  if (fModes.TypeWagon >= 2) return 0;
  const int item = fC.Choice[I(TOptionsChoice::HoldSAUT)];
  const int ch = item >= 0 ? item : fSets.Work_Ch;
  return ch >= 0 && ch < kCoils ? ch : 0;
}

void TOptionsModel::ShowSAUTThresholds() {
  const int ch = SAUTChannel();
  for (int i = 0; i < 5; ++i) SetText(SAUTField(i), F("%3D", {fSets.Hold_SAUT[ch][i]}));
}

void TOptionsModel::CalculateHoldSAUT() {
  // Overwrites the channel's thresholds with calculated ones and then refreshes the fields, so
  // numbers typed there but not yet checked are replaced.
  SetCalculateHoldSAUT(fSets, static_cast<std::uint8_t>(SAUTChannel()));
  ShowSAUTThresholds();
  Changed();
}

bool TOptionsModel::CheckSAUTThresholds(int Channel) {
  if (Channel < 0 || Channel >= kCoils) return false;
  for (int i = 0; i < 5; ++i) {
    // ReadInt() has already shown the field and the message when it returns no value, so the
    // caller just stops.
    const std::optional<int> v = ReadInt(SAUTField(i), false);
    if (!v) return false;
    if (*v < 300 || *v > 65535) {
      Fail(SAUTField(i),
           "Значение порога САУТ должно входить \r     в диапазон от " + std::string("300") + " до " + "65535" + "!");
      return false;
    }
    // Each value is stored as soon as it passes. If the third field fails, the first two are
    // already in the record, and Cancel() can bring the old ones back from the copy.
    fSets.Hold_SAUT[Channel][i] = static_cast<std::uint32_t>(*v);
  }
  return true;
}

// --- Check chain.

void TOptionsModel::ShowField(TOptionsField f, bool FocusAlways) {
  // Leads the user to a field: its page first, then for a current limit the traction row it
  // belongs to, and focus last. With FocusAlways the focus is requested even if FieldVisible()
  // says no.
  const TOptionsPage page = OptionsFieldPage(f);
  if (fC.PageVisible[I(page)]) fC.ActivePage = I(page);
  for (int i = 0; i < 4; ++i)
    if (f == CurrMaxField(i) || f == CurrMinField(i)) fC.CurrentSubPage = i;
  // The view is told of the new page before OnFocus is called, so the field can be on screen by
  // the time it gets the focus.
  Changed();
  if ((FocusAlways || FieldVisible(f)) && OnFocus) OnFocus(f);
}

void TOptionsModel::Fail(TOptionsField f, const std::string& Message, bool FocusAlways) {
  // The field is brought up before the message box, so the user sees the place the message is
  // about.
  ShowField(f, FocusAlways);
  fPrompts.MessageBox(kOptionsCaption, Message, TPromptIcon::Warning, TPromptButtons::Ok);
}

std::optional<double> TOptionsModel::ReadFloat(TOptionsField f, bool FocusAlways) {
  const std::string t = Trim(Text(f));
  // An empty field gets the focus without a message. Other bad text is reported by
  // EditTextToFloat(), which is handed ShowField() to call. An empty result thus means the user
  // has been dealt with, and callers only have to stop.
  if (t.empty()) {
    ShowField(f, FocusAlways);
    return std::nullopt;
  }
  bool error = false;
  const double v = EditTextToFloat(t, error, kOptionsCaption, fPrompts, [&] { ShowField(f, FocusAlways); });
  if (error) return std::nullopt;
  return v;
}

std::optional<int> TOptionsModel::ReadInt(TOptionsField f, bool FocusAlways) {
  int v = 0;
  if (!TryStrToInt(Trim(Text(f)), v)) {
    // Only digits can be typed: this is an empty field (or one too long).
    Fail(f, kInvalidFieldValueText, FocusAlways);
    return std::nullopt;
  }
  return v;
}

bool TOptionsModel::CheckFileSize() {
  using FF = TOptionsField;
  // Wider than the stored 32-bit size, so that the limit plus one and the product below can be
  // held without trouble.
  long long bytes = 0;
  long long mb = 0;
  // Bounds the number before it is multiplied: 2147483647 / 1048576 is 2047, so 2047 goes on to
  // the normal limit test, while 2048 takes the branch for unusable input together with empty
  // text.
  if (TryStrToInt64(Trim(Text(FF::FileSize)), mb) && mb >= std::numeric_limits<std::int32_t>::min() / kMB &&
      mb <= std::numeric_limits<std::int32_t>::max() / kMB) {
    bytes = mb * kMB;
  } else {
    // Puts the largest allowed size in the field for the next try. The value one byte over the
    // limit then makes this attempt fail with the "too large" message.
    SetText(FF::FileSize, "2000");
    bytes = static_cast<long long>(kMaxFileSize) + 1;
  }
  if (bytes < kMinFileSize) {
    Fail(FF::FileSize, "Заданый размер сохраняемого на диск файла меньше\r\nминимально допустимого (" +
                           IntToStr(kMinFileSize / kMB) + " МБайт)");
    return false;
  }
  if (bytes > kMaxFileSize) {
    Fail(FF::FileSize, "Заданый размер сохраняемого на диск файла больше\r\nмаксимально допустимого (" +
                           IntToStr(kMaxFileSize / kMB) + " МБайт)");
    return false;
  }
  fSets.SavedFileSize = static_cast<std::int32_t>(bytes);
  return true;
}

bool TOptionsModel::CheckCurrents() {
  // Collects all four pairs before storing any, so a mistake in the last row leaves the limits of
  // the other rows unchanged in the record.
  float mx[4], mn[4];
  for (int i = 0; i < 4; ++i) {
    const std::optional<double> hi = ReadFloat(CurrMaxField(i), true);
    if (!hi) return false;
    const std::optional<double> lo = ReadFloat(CurrMinField(i), true);
    if (!lo) return false;
    mx[i] = static_cast<float>(*hi);
    mn[i] = static_cast<float>(*lo);
    // Compared in single precision, the form in which they are stored. Equal limits pass.
    if (mn[i] > mx[i]) {
      Fail(CurrMinField(i), "Минимальное значение тока больше максимального!", true);
      return false;
    }
  }
  for (int i = 0; i < 4; ++i) {
    fSets.MaxCurr[i] = mx[i];
    fSets.MinCurr[i] = mn[i];
  }
  return true;
}

// Checks the fields in a fixed order and stops at the first failure, after the user has been shown
// the field. Steps that passed have already written their settings by then, so a false result does
// not mean the record is unchanged. Cancel() restores it.
bool TOptionsModel::CheckFields() {
  using FF = TOptionsField;
  // A float field in a range (as single precision): the value or nullopt.
  auto ranged = [&](FF f, bool ok(float), const std::string& msg) -> std::optional<float> {
    const std::optional<double> v = ReadFloat(f, false);
    if (!v) return std::nullopt;
    // Narrowed before the range test, so the number tested is exactly the number that will be
    // stored.
    const float s = static_cast<float>(*v);
    if (!ok(s)) {
      Fail(f, msg);
      return std::nullopt;
    }
    return s;
  };
  auto rangedInt = [&](FF f, int lo, int hi, const std::string& msg) -> std::optional<int> {
    const std::optional<int> v = ReadInt(f, false);
    if (!v) return std::nullopt;
    // Both ends belong to the range: for the undecoded combinations 1 and 255 are accepted, 0 and
    // 256 are not.
    if (*v < lo || *v > hi) {
      Fail(f, msg);
      return std::nullopt;
    }
    return v;
  };

  // A minimum and a maximum field, both read with the focus on a failure and
  // compared as stored: false (the message on the minimum's field) when the
  // minimum is above the maximum.
  auto limits = [&]<class T>(FF lo, FF hi, const std::string& msg, T& min, T& max) -> bool {
    auto read = [&](FF f) {
      // The type of the target member selects the reader, so the same code serves the whole-number
      // interval limits and the floating-point current limits.
      if constexpr (std::is_integral_v<T>) return ReadInt(f, true);
      else return ReadFloat(f, true);
    };
    const auto l = read(lo);
    if (!l) return false;
    const auto h = read(hi);
    if (!h) return false;
    if (static_cast<T>(*l) > static_cast<T>(*h)) {
      Fail(lo, msg, true);
      return false;
    }
    // Written only once both values are read and in order, so the record never receives just one
    // new limit of the pair.
    min = static_cast<T>(*l);
    max = static_cast<T>(*h);
    return true;
  };

  // 1. Wheel diameter.
  const auto wheel = ranged(FF::Wheel, WheelDiameterInRange,
                            "Диаметр колеса, в метрах,\rдолжен входить в диапазон от " + F("%3.3F", {0.6}) + " до " +
                                F("%3.3F", {1.5}) + "!");
  if (!wheel) return false;
  fSets.DiametrWheel = *wheel;
  // 2. File size.
  if (!CheckFileSize()) return false;
  // 3. Path-code step.
  const auto step = ranged(FF::Step, RoadStepInRange,
                           "Шаг кодовых посылок пути должен \r" +
                               F("входить в диапазон от %3.2F  до %3.2F мм!", {4.5, 5.5}));
  if (!step) return false;
  fSets.ResolutionRoadStenvar = *step;
  // 4. Offset (m in the field, km in the record).
  const auto offset = ranged(FF::Offset, [](float s) { return s >= -1000 && s <= 1000; },
                             "Вынос КПИ относительно датчика пути,\r не должен превышать 1000 метров!");
  if (!offset) return false;
  // The division is done in double precision and narrowed once at the end: 25 metres become 0.025.
  fSets.Offset_KPI = static_cast<float>(static_cast<double>(*offset) / 1000);
  // 5. Wheel base.
  const auto base = ranged(FF::VagonBase, [](float s) { return s > 0 && s <= 1000; },
                           "Колёсная база ССПС должна быть неотрицательной,\rи не должна превышать 1000 метров!");
  if (!base) return false;
  fSets.VagonBase = static_cast<float>(static_cast<double>(*base) / 1000);
  // 6. ALSN current limits per traction.
  if (!CheckCurrents()) return false;
  // 7. Signal-to-noise ratio.
  const auto snr = ranged(FF::SNR, [](float s) { return s > 6 && s <= 100; },
                          "Минимально допустимое отношение cигнал-шум АЛСН \rдолжно входить в диапазон от 6 до 100 дБ!");
  if (!snr) return false;
  fSets.MinSNR_ALSN = *snr;
  // 8. ALS-EN current limits.
  if (!limits(FF::CurrMinEN, FF::CurrMaxEN, "Минимальное значение тока больше максимального!", fSets.MinCurr_EN,
              fSets.MaxCurr_EN))
    return false;
  // 9. Undecoded ALS-EN combinations.
  const auto decode = rangedInt(FF::NumDecodeEN, 1, 255,
                                "Количество допустимо нераспознанных комбинаций сигнала \rАЛС-ЕН должно входить в "
                                "диапазон от 1 до 255!");
  if (!decode) return false;
  fSets.NumDecode_EN = *decode;
  // 10. First-interval limits.
  if (!limits(FF::IntMin, FF::IntMax, "Минимальное значение интервала больше максимального!", fSets.MinInt1,
              fSets.MaxInt1))
    return false;
  // 11. ALS-EN noise threshold against the minimum current.
  {
    // Reads the same field as step 8 again, so the threshold is compared with the minimum that was
    // just accepted. A threshold equal to the minimum passes.
    const std::optional<double> m = ReadFloat(FF::CurrMinEN, true);
    if (!m) return false;
    const std::optional<double> t = ReadFloat(FF::HoldEN, true);
    if (!t) return false;
    const float M = static_cast<float>(*m), T = static_cast<float>(*t);
    if (T > M) {
      Fail(FF::HoldEN,
           "Значение шумового порога АЛС-ЕН  " + F(" %5.2F ", {T}) + "А больше" + "\r" +
               "минимального значения тока АЛС-ЕН  " + F(" %5.2F ", {M}) + "А !",
           true);
      return false;
    }
    fSets.Hold_ALS_EN = T;
  }
  // 12. Skipped KPT combinations.
  const auto kpt = rangedInt(FF::NumExeptKPT, 3, 9,
                             "Количество пропуcкаемых кодовых комбинаций АЛСН\rпри определении смены КПТ должно "
                             "входить в\rдиапазон от 3 до 9!");
  if (!kpt) return false;
  fSets.NumExeptCyclKPT = *kpt;
  // 13. Magnetisation limit.
  const auto dmp = ranged(FF::LevelDMP, [](float s) { return s > 0 && s <= 1000; },
                          "Пороговое значение намагниченности не должно быть\rменьше нуля, и должно быть не более "
                          "1000 мТл!");
  if (!dmp) return false;
  fSets.MaxLevelDMP = *dmp;
  // 14. SAUT thresholds of the channel.
  if (!CheckSAUTThresholds(SAUTChannel())) return false;
  // 15. ALSN current fall.
  const auto fall = ranged(FF::FallHold, [](float s) { return s >= 0.5f; },
                           "Величина перепада тока должна быть не менее " + FloatToStr(0.5, CommaFormat()));
  if (!fall) return false;
  fSets.ALSNFallHoldBD = *fall;
  return true;
}

// --- End of the dialog.

bool TOptionsModel::Enter() {
  // Nothing is saved until the whole chain has passed. On false the caller should keep the dialog
  // open, with the failed field already shown.
  if (!CheckFields()) return false;
  if (fModes.TractionFromRoute && RouteTraction) {
    // Without a route the traction stays as chosen.
    if (const std::optional<int> t = RouteTraction(); t && *t >= 0 && *t <= 2) {
      // The old traction is kept for ChangeTraction, which is called before the record takes the
      // new one.
      const int old = fSets.TractionLocomotive;
      if (ChangeTraction) ChangeTraction(old, *t);
      fSets.TractionLocomotive = static_cast<std::uint8_t>(*t);
      // Only the shown item is updated; ChoiceHandler() is not run for it.
      fC.Choice[I(TOptionsChoice::Traction)] = *t;
    }
  }
  // The saving callbacks come after the checks and after the traction from the route, so they work
  // with the final values. Each one is optional.
  if (SaveSetsGeneral) SaveSetsGeneral();
  if (WriteDBSettings) WriteDBSettings();
  if (WriteSettingsBlock) WriteSettingsBlock();
  if (ReDrawGraph) {
    int ti = 0;
    try {
      // TractionIndex() may throw; the comparison below then uses row 0, and the dialog still ends
      // normally.
      ti = TractionIndex(fSets);
    } catch (const std::exception&) {
      ti = 0;
    }
    // A redraw is asked for when the limits of the present traction differ from those at
    // Activate() and the graph is switched on. Edits to the other three rows don't count.
    const bool alsn = (fSets.MinCurr[ti] != fSetsCopy.MinCurr[ti] || fSets.MaxCurr[ti] != fSetsCopy.MaxCurr[ti]) &&
                      fModes.ALSN;
    const bool en =
        (fSets.MinCurr_EN != fSetsCopy.MinCurr_EN || fSets.MaxCurr_EN != fSetsCopy.MaxCurr_EN) && fModes.ALS_EN;
    ReDrawGraph(alsn, en);
  }
  return true;
}

// Puts both records back to the state after loading. Of the controls only the SAUT fields are
// refilled; the rest are loaded by the next Activate(). Callbacks that ran for live edits are not
// called again.
void TOptionsModel::Cancel() {
  fSets = fSetsCopy;
  fModes = fModesCopy;
  ShowSAUTThresholds();
  Changed();
}

void TOptionsModel::CancelField(TOptionsFieldCancel Button) {
  using B = TOptionsFieldCancel;
  using FF = TOptionsField;
  // Undoes one field, or one pair of limits, from the copy made by Activate() and leaves other
  // edits in place. The record and the text are restored together, so text typed but never checked
  // is replaced too.
  const TSets& c = fSetsCopy;
  // The member back from the copy, shown in its field.
  auto back = [&](auto Member, TOptionsField Field, const char* Fmt) {
    // The member pointer lets one lambda serve fields of different types, as long as the format
    // given suits the type.
    fSets.*Member = c.*Member;
    SetText(Field, F(Fmt, {fSets.*Member}));
  };
  auto curMin = [&](int i) {
    fSets.MinCurr[i] = c.MinCurr[i];
    SetText(CurrMinField(i), F("%3.3F", {fSets.MinCurr[i]}));
  };
  auto curMax = [&](int i) {
    fSets.MaxCurr[i] = c.MaxCurr[i];
    SetText(CurrMaxField(i), F("%3.3F", {fSets.MaxCurr[i]}));
  };
  switch (Button) {
    case B::Wheel: back(&TSets::DiametrWheel, FF::Wheel, "%2.4F"); break;
    case B::FileSize:
      fSets.SavedFileSize = c.SavedFileSize;
      SetText(FF::FileSize, F("%5D", {static_cast<long long>(fSets.SavedFileSize / kMB)}));
      break;
    case B::Step: back(&TSets::ResolutionRoadStenvar, FF::Step, "%1.4F"); break;
    case B::Offset:
      fSets.Offset_KPI = c.Offset_KPI;
      SetText(FF::Offset, F("%1.2F", {static_cast<double>(fSets.Offset_KPI) * 1000}));
      break;
    case B::VagonBase:
      fSets.VagonBase = c.VagonBase;
      SetText(FF::VagonBase, F("%1.1F", {static_cast<double>(fSets.VagonBase) * 1000}));
      break;
    case B::Interval:
      back(&TSets::MinInt1, FF::IntMin, "%4D");
      back(&TSets::MaxInt1, FF::IntMax, "%4D");
      break;
    case B::MinAuto25: curMin(0); break;
    case B::MinAuto50: curMin(1); break;
    case B::MinVar: curMin(2); break;
    case B::MinConst: curMin(3); break;
    case B::MaxAuto25: curMax(0); break;
    case B::MaxAuto50: curMax(1); break;
    case B::MaxVar: curMax(2); break;
    case B::MaxConst: curMax(3); break;
    case B::SNR: back(&TSets::MinSNR_ALSN, FF::SNR, "%2.0F"); break;
    case B::CurrentEN:
      back(&TSets::MinCurr_EN, FF::CurrMinEN, "%3.3F");
      back(&TSets::MaxCurr_EN, FF::CurrMaxEN, "%3.3F");
      break;
    case B::HoldEN: back(&TSets::Hold_ALS_EN, FF::HoldEN, "%3.3F"); break;
    case B::NumDecodeEN: back(&TSets::NumDecode_EN, FF::NumDecodeEN, "%4D"); break;
    case B::NumExeptKPT: back(&TSets::NumExeptCyclKPT, FF::NumExeptKPT, "%3D"); break;
    case B::LevelDMP: back(&TSets::MaxLevelDMP, FF::LevelDMP, "%3.3F"); break;
    case B::SAUT13:
    case B::SAUT19:
    case B::SAUT23:
    case B::SAUT27:
    case B::SAUT31: {
      // The SAUT buttons must be consecutive and in the order of the fields: SAUT27 gives 3, the
      // fourth threshold.
      const int i = static_cast<int>(Button) - static_cast<int>(B::SAUT13);
      // Restores the row of the channel now shown; the other channel's thresholds are not touched.
      const int ch = SAUTChannel();
      fSets.Hold_SAUT[ch][i] = c.Hold_SAUT[ch][i];
      SetText(SAUTField(i), F("%3D", {fSets.Hold_SAUT[ch][i]}));
      break;
    }
  }
  Changed();
}

}  // namespace orb
