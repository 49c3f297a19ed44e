/*
 * Moves the viewer's settings into editable texts and back, and checks them on the way. Activate
 * fills the fields, choices and stepper positions from the shared settings and takes a snapshot;
 * the user then edits texts that stay apart from the settings until Apply. Apply first requires
 * numbers, then ranges, then correctly ordered pairs, so later steps can parse without checking
 * again. The steppers and the magnetisation field bypass this path and write to the settings at
 * once. Cancel copies a fixed list of limits back from the snapshot, so it relies on an earlier
 * Activate.
 */
#include "viewer/core/options_dialog.h"

#include <cmath>
#include <tuple>

#include "analysis/als_en.h"
#include "analysis/load_from_orbbd.h"
#include "media/orb_sound.h"
#include "platform/format.h"
#include "platform/string_list.h"

namespace orb {

namespace {

// Formats one value. Widths such as "%3d" pad with leading spaces (60 becomes " 60"), which is why
// every reader of a field trims it first.
std::string Fmt(const char* f, FormatArg v) { return Format(CommaFormatSettings(), f, {v}); }

// The platform's shortest text of a real.
std::string Shortest(double v) { return FloatToStr(v, CommaFormatSettings()); }

// The limits "Отмена" gives back as they were on activation.
constexpr auto kRestoredLimits =
    std::tuple{&TViewerSettings::MinInterval_1,         &TViewerSettings::MaxInterval_1,
               &TViewerSettings::MinLimitCurrentALSN,   &TViewerSettings::MaxLimitCurrentALSN,
               &TViewerSettings::MinCurr_0,             &TViewerSettings::MinLimitCurrentALS_EN,
               &TViewerSettings::MaxLimitCurrentALS_EN, &TViewerSettings::MinCurr_0_EN,
               &TViewerSettings::Level_SNR_ALSN,        &TViewerSettings::Deep_PAM_EN,
               &TViewerSettings::Level_NoiseALS_EN};

// The page (and the traction's sub-page) that holds a field.
std::pair<std::string, std::string> PageOf(TOptionsField field) {
  // The eight traction currents stand in the enum as neighbouring min/max pairs in the order of
  // these names, so half the offset picks the name: ofCurrMinVar has offset 4 and gives index 2.
  // Reordering the enum breaks this, as well as the range tests below.
  const char* subPages[4] = {"Авт. АЛСН 25 Гц", "Авт. АЛСН 50 Гц", "Переменая", "Постоянная"};
  if (field >= ofCurrMinAuto25 && field <= ofCurrMaxConst) return {"АЛСН", subPages[(field - ofCurrMinAuto25) / 2]};
  if (field >= ofMinCurrEN && field <= ofDeepPAM) return {"АЛС-ЕН", ""};
  if (field == ofMinCurrSaut || field == ofMaxCurrSaut) return {"САУТ", ""};
  if (field == ofMPField) return {"Магн. поле", ""};
  // What remains is the two intervals, the input-end current and the signal/noise level, which
  // belong to the page itself and no traction sub-page.
  return {"АЛСН", ""};
}

}  // namespace

std::optional<TFieldRange> FieldRange(TOptionsField f) {
  // Names the false given for LeastIncluded and GreatestIncluded: the bound itself is refused.
  // With 0 as an open bound a current of exactly 0 does not pass.
  constexpr bool open = false;
  switch (f) {
    case ofCurrMinAuto25: case ofCurrMaxAuto25: case ofCurrMinAuto50: case ofCurrMaxAuto50:
    case ofCurrMinVar: case ofCurrMaxVar: case ofCurrMinConst: case ofCurrMaxConst:
      return TFieldRange{0.0, 100.0, open, open, "А"};
    case ofMinCurr0: case ofMinCurr0EN:
      return TFieldRange{0.0, std::nullopt, open, open, "А"};
    case ofSNR:
      return TFieldRange{1.0, 100.0, true, true, "дБ"};
    case ofMinCurrEN: case ofMaxCurrEN:
      return TFieldRange{0.0, 10.0, open, open, "А"};
    case ofMinCurrSaut: case ofMaxCurrSaut:
      return TFieldRange{0.0, 1.0, open, true, "А"};
    case ofMPField:
      return TFieldRange{0.0, std::nullopt, open, open, "мТл"};
    default:
      // The intervals and the PAM tolerance have their own checks and texts.
      return std::nullopt;
  }
}

// The "от … до" form is used only when both bounds exist and are included. Otherwise each bound
// gets its own words: the SAUT range, open at 0 and closed at 1, reads "больше 0 и не больше 1 А".
std::string RangeText(const TFieldRange& r) {
  auto num = [](double v) { return FloatToStr(v, CommaFormatSettings()); };
  std::string t;
  if (r.Least && r.Greatest && r.LeastIncluded && r.GreatestIncluded) {
    t = "от " + num(*r.Least) + " до " + num(*r.Greatest);
  } else {
    if (r.Least) t = (r.LeastIncluded ? "не меньше " : "больше ") + num(*r.Least);
    if (r.Greatest) t += (t.empty() ? "" : " и ") + std::string(r.GreatestIncluded ? "не больше " : "меньше ") + num(*r.Greatest);
  }
  // An empty unit adds no trailing space. Unit must not be null, since its first character is read
  // here.
  return r.Unit[0] ? t + " " + r.Unit : t;
}

bool IsIntegerField(TOptionsField f) { return f == ofMinInt || f == ofMaxInt || f == ofSNR || f == ofDeepPAM; }

// No minus sign gets through, so a negative number cannot be typed into a whole-number field.
std::optional<char32_t> FilterIntegerKey(char32_t key) {
  if (key == U'\b' || (key >= U'0' && key <= U'9')) return key;
  return std::nullopt;
}

// On the Russian keyboard layout б and ю sit on the keys of the comma and the full stop, so a
// separator typed without switching layout still works. The replaced key goes through the test
// below, so decimalSeparator has to be ',' or '.' to be let through.
std::optional<char32_t> FilterRealKey(char32_t key, char32_t decimalSeparator) {
  if (key == U',' || key == U'.' || key == U'б' || key == U'Б' || key == U'ю' || key == U'Ю') key = decimalSeparator;
  if (key == U'\b' || key == U',' || key == U'.' || (key >= U'0' && key <= U'9')) return key;
  return std::nullopt;
}

void TOptionsDialogModel::Activate() {
  const auto& mn = s_.MinLimitCurrentALSN;
  const auto& mx = s_.MaxLimitCurrentALSN;
  fields_[ofMinInt] = Fmt("%3d", s_.MinInterval_1);
  fields_[ofMaxInt] = Fmt("%3d", s_.MaxInterval_1);
  const TOptionsField mins[4] = {ofCurrMinAuto25, ofCurrMinAuto50, ofCurrMinVar, ofCurrMinConst};
  const TOptionsField maxs[4] = {ofCurrMaxAuto25, ofCurrMaxAuto50, ofCurrMaxVar, ofCurrMaxConst};
  for (int i = 0; i < 4; ++i) {
    // Apply parses these texts back, so a limit with more decimals than the format shows comes
    // back rounded to three places.
    fields_[mins[i]] = Fmt("%3.3f", mn[static_cast<std::size_t>(i)]);
    fields_[maxs[i]] = Fmt("%3.3f", mx[static_cast<std::size_t>(i)]);
  }
  fields_[ofMinCurr0] = Fmt("%3.2f", s_.MinCurr_0);
  fields_[ofSNR] = Fmt("%3d", s_.Level_SNR_ALSN);
  snrPos_ = s_.Level_SNR_ALSN;
  fields_[ofMinCurrEN] = Fmt("%3.3f", s_.MinLimitCurrentALS_EN);
  fields_[ofMaxCurrEN] = Fmt("%3.2f", s_.MaxLimitCurrentALS_EN);
  fields_[ofMinCurr0EN] = Fmt("%3.2f", s_.MinCurr_0_EN);
  // The setting is a fraction and the field whole percent: 0.3 is shown as 30, and Apply divides
  // by 100 again.
  fields_[ofDeepPAM] = Fmt("%2d", static_cast<int>(RoundHalfEven(s_.Deep_PAM_EN * 100)));
  fields_[ofMinCurrSaut] = Fmt("%3.2f", s_.MinCurrSaut);
  fields_[ofMaxCurrSaut] = Fmt("%3.2f", s_.MaxCurrSaut);
  // Shortest text instead of a fixed number of decimals, so a threshold finer than the stepper's
  // tenths is shown as it is.
  fields_[ofMPField] = Shortest(s_.DMP_Threshold);
  // The stepper counts tenths: a threshold of 2.5 gives position 25.
  dmpPos_ = static_cast<int>(RoundHalfEven(s_.DMP_Threshold * 10));
  Signals = s_.SelectedSignals;
  ShowGEO = s_.ShowGEO;
  SelectOrdinateP = s_.SelectOrdinateP;
  WhiteBack = s_.WhiteBack;
  UseFileMapping = s_.UseFileMapping;
  UseBlocksCache = s_.UseBlocksCache;
  TypeOrdin = s_.TypeOrdin;
  TypeALS_EN = s_.TypeALS_EN;
  // Kept in thousandths of the dialog's unit: 0.071 becomes 71. Rounding matters because a product
  // a hair below 71 would be cut to 70 by the cast alone.
  SautTrackingLength = static_cast<int>(RoundHalfEven(s_.TrackingLengthSAUT * 1000));
  auto devices = [](const std::string& names) { return ParseDelimitedText(names, ',', '"', false); };
  InputDevices = InputDevicesList ? InputDevicesList(s_.UseDirectSound)
                                  : devices(TORBSound::GetInputDevices(s_.UseDirectSound));
  OutputDevices = OutputDevicesList ? OutputDevicesList(s_.UseDirectSound)
                                    : devices(TORBSound::GetOutputDevices(s_.UseDirectSound));
  snapshot_ = s_;
}

// Changes texts only; the settings keep their values until Apply. The SAUT currents, the
// magnetisation field and the check boxes are left as they are.
void TOptionsDialogModel::Defaults() {
  fields_[ofMinInt] = Fmt("%3d", 120);
  fields_[ofMaxInt] = Fmt("%3d", 180);
  const double mins[4] = {1.4, 1.2, 1.4, 2.0};
  const TOptionsField minFields[4] = {ofCurrMinAuto25, ofCurrMinAuto50, ofCurrMinVar, ofCurrMinConst};
  const TOptionsField maxFields[4] = {ofCurrMaxAuto25, ofCurrMaxAuto50, ofCurrMaxVar, ofCurrMaxConst};
  for (int i = 0; i < 4; ++i) {
    fields_[minFields[i]] = Fmt("%3.3f", mins[i]);
    fields_[maxFields[i]] = Fmt("%3.3f", 25.0);
  }
  // The dialog's default of the input-end current (the settings file's own
  // default, for a value it does not hold, is 6,0).
  fields_[ofMinCurr0] = Fmt("%3.2f", 4.0);
  fields_[ofMinCurrEN] = Fmt("%3.2f", 0.28);
  fields_[ofMaxCurrEN] = Fmt("%3.2f", 4.0);
  fields_[ofMinCurr0EN] = Fmt("%3.2f", 0.8);
  fields_[ofSNR] = Fmt("%3d", 60);
  // Keeps the stepper in line with the new text, so the next click up gives 61 and not a step from
  // the old level.
  snrPos_ = 60;
  fields_[ofDeepPAM] = Fmt("%2d", 30);
}

// Real and Whole have no answer of their own for a text that is no number; Apply calls them only
// after CheckNumbers has passed.
double TOptionsDialogModel::Real(TOptionsField f) const { return StrToFloat(Trim(fields_[f]), CommaFormatSettings()); }
int TOptionsDialogModel::Whole(TOptionsField f) const { return StrToInt(Trim(fields_[f])); }

// Goes through the fields in enum order and stops at the first bad one, so one message is shown at
// a time. An empty field is no number either.
TOptionsApplyResult TOptionsDialogModel::CheckNumbers() const {
  for (int f = 0; f < ofFieldCount; ++f) {
    const auto field = static_cast<TOptionsField>(f);
    if (field == ofMPField) continue;  // taken as it is typed, a number or not
    const std::string text = Trim(fields_[field]);
    double real = 0;
    int whole = 0;
    const bool ok = IsIntegerField(field) ? TryStrToInt(text, whole) : TryStrToFloat(text, real, CommaFormatSettings());
    if (ok) continue;
    const auto [page, subPage] = PageOf(field);
    return {false, Format(CommaFormatSettings(), kNotANumberText, {text}), page, subPage};
  }
  return {};
}

TOptionsApplyResult TOptionsDialogModel::CheckRanges() const {
  // The intervals come first and separately because FieldRange returns nothing for them. Whole
  // needs a number here, so CheckNumbers must have run before.
  for (const TOptionsField f : {ofMinInt, ofMaxInt}) {
    const int v = Whole(f);
    if (v < kIntervalLeast || v > kIntervalGreatest)
      return {false, Format(kIntervalRangeText, {kIntervalLeast, kIntervalGreatest}), "АЛСН", ""};
  }
  for (int i = 0; i < ofFieldCount; ++i) {
    const auto field = static_cast<TOptionsField>(i);
    const std::optional<TFieldRange> r = FieldRange(field);
    if (!r) continue;
    const std::string text = Trim(fields_[field]);
    double v = 0;
    // The magnetisation's field takes what it is typed; a text that is no
    // number was never taken over.
    if (!TryStrToFloat(text, v, CommaFormatSettings())) continue;
    // A missing bound can never fail. An included bound refuses only values beyond it, an open one
    // also the bound itself: for the SAUT currents 0 is refused and 1 is taken.
    const bool below = r->Least && (r->LeastIncluded ? v < *r->Least : v <= *r->Least);
    const bool above = r->Greatest && (r->GreatestIncluded ? v > *r->Greatest : v >= *r->Greatest);
    if (!below && !above) continue;
    const auto [page, subPage] = PageOf(field);
    return {false, Format(CommaFormatSettings(), kOutOfRangeText, {text, RangeText(*r)}), page, subPage};
  }
  return {};
}

TOptionsApplyResult TOptionsDialogModel::Apply() {
  if (TOLM()) {
    // For this wagon type the numeric fields are neither checked nor read, and the signal choice
    // is fixed to the fourth flag alone. The choices after this branch are still taken over.
    s_.SelectedSignals = TSelectedSignals{false, false, false, true, false};
  } else {
    // A field that holds no number stops here, before anything is taken over.
    if (const TOptionsApplyResult numbers = CheckNumbers(); !numbers.Ok) return numbers;
    // A value the settings would not keep is refused before anything is taken over.
    if (const TOptionsApplyResult ranges = CheckRanges(); !ranges.Ok) return ranges;
    const int lo = Whole(ofMinInt), hi = Whole(ofMaxInt);
    // Stored before their order is checked, so a refusal below leaves both in the settings; Cancel
    // can put them back.
    s_.MinInterval_1 = lo;
    s_.MaxInterval_1 = hi;
    if (hi < lo) return {false, kIntervalsText, "АЛСН", ""};
    const char* subPages[4] = {"Авт. АЛСН 25 Гц", "Авт. АЛСН 50 Гц", "Переменая", "Постоянная"};
    const TOptionsField mins[4] = {ofCurrMinAuto25, ofCurrMinAuto50, ofCurrMinVar, ofCurrMinConst};
    const TOptionsField maxs[4] = {ofCurrMaxAuto25, ofCurrMaxAuto50, ofCurrMaxVar, ofCurrMaxConst};
    for (int i = 0; i < 4; ++i) {
      const double a = Real(mins[i]), b = Real(maxs[i]);
      // Equal limits pass. A pair is stored only when in order, but earlier pairs stay: if the
      // second traction has 2.0 and 1.5, the first is already taken over and the second keeps its
      // old limits.
      if (b < a) return {false, kCurrentsText, "АЛСН", subPages[i]};
      s_.MinLimitCurrentALSN[static_cast<std::size_t>(i)] = static_cast<float>(a);
      s_.MaxLimitCurrentALSN[static_cast<std::size_t>(i)] = static_cast<float>(b);
    }
    s_.MinCurr_0 = Real(ofMinCurr0);
    const double sautLo = Real(ofMinCurrSaut), sautHi = Real(ofMaxCurrSaut);
    if (sautHi < sautLo) return {false, kCurrentsText, "САУТ", ""};
    s_.MinCurrSaut = sautLo;
    s_.MaxCurrSaut = sautHi;
    const double enLo = Real(ofMinCurrEN), enHi = Real(ofMaxCurrEN);
    s_.MinCurr_0_EN = Real(ofMinCurr0EN);
    if (enHi < enLo) return {false, kCurrentsText, "АЛС-ЕН", ""};
    s_.MinLimitCurrentALS_EN = enLo;
    s_.MaxLimitCurrentALS_EN = enHi;
    s_.Level_SNR_ALSN = Whole(ofSNR);
    const int pam = Whole(ofDeepPAM);
    // Checked here because FieldRange has no range for this field. By now the currents and the
    // signal/noise level have been stored.
    if (pam < 0 || pam > 100) return {false, kPAMText, "АЛС-ЕН", ""};
    s_.Deep_PAM_EN = pam / 100.0;
    s_.SelectedSignals = Signals;
  }
  s_.UseFileMapping = UseFileMapping;
  s_.UseBlocksCache = UseBlocksCache;
  s_.WhiteBack = WhiteBack;
  s_.SelectOrdinateP = SelectOrdinateP;
  s_.ShowGEO = ShowGEO;
  s_.TypeOrdin = TypeOrdin;
  s_.TrackingLengthSAUT = SautTrackingLength / 1000.0;
  s_.TypeALS_EN = TypeALS_EN;
  // A failed write does not fail Apply: the settings already hold in memory, OnApplied still runs
  // and the result is ok. If the first write throws, the second is not tried.
  if (file_) {
    try {
      file_->WriteViewerSettings(s_);
      file_->WriteWordActsSettings(s_);
    } catch (const std::exception&) {
    }
  }
  if (OnApplied) OnApplied();
  return {};
}

void TOptionsDialogModel::Cancel() {
  // Unpacks the list of member pointers and copies each one from the snapshot. A limit is restored
  // only if it stands in kRestoredLimits; DMP_Threshold is not there and keeps its current value.
  // The field texts are not refilled.
  std::apply([this](auto... limit) { ((s_.*limit = snapshot_.*limit), ...); }, kRestoredLimits);
}

// Steps around a ring, 100 up to 1 and 1 down to 100, and writes the setting at once without
// waiting for Apply. Cancel still restores it, as the level is in kRestoredLimits.
void TOptionsDialogModel::StepSNR(bool up) {
  snrPos_ += up ? 1 : -1;
  // 1..100 dB: a level of 0 would not be kept by the settings.
  if (snrPos_ > 100) snrPos_ = 1;
  if (snrPos_ < 1) snrPos_ = 100;
  s_.Level_SNR_ALSN = snrPos_;
  fields_[ofSNR] = Fmt("%3d", snrPos_);
}

// Position 1..200 stands for 0.1..20.0 and wraps at both ends. Position 0 is skipped, which agrees
// with the field's range of values above 0.
void TOptionsDialogModel::StepDMP(bool up) {
  dmpPos_ += up ? 1 : -1;
  if (dmpPos_ > 200) dmpPos_ = 1;
  if (dmpPos_ <= 0) dmpPos_ = 200;
  s_.DMP_Threshold = dmpPos_ / 10.0;
  fields_[ofMPField] = Fmt("%2.1f", s_.DMP_Threshold);
}

void TOptionsDialogModel::SetMPFieldText(const std::string& text) {
  fields_[ofMPField] = text;
  double v = 0;
  // The text is kept whatever it is, but the threshold follows only a positive number. While "0,5"
  // is being typed, the lone "0" leaves the old threshold in force.
  if (TryStrToFloat(Trim(text), v, CommaFormatSettings()) && v > 0) s_.DMP_Threshold = v;
}

bool ApplyALSENTable(ITripLoader& Loader, const TViewerSettings& Settings) {
  analysis::TStreamORBBD* stream = Loader.Stream();
  analysis::TALSENDetector* detector = stream ? stream->ALSENDetector() : nullptr;
  if (!detector) return false;
  // The test guards the cast to the table enum. A value outside 0..2 keeps the detector's present
  // table, and the result is still true because a detector was found.
  if (Settings.TypeALS_EN >= 0 && Settings.TypeALS_EN <= 2)
    detector->SetTableIndex(static_cast<TALSENTable>(Settings.TypeALS_EN));
  return true;
}

}  // namespace orb
