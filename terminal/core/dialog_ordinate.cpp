/*
 * Backs the ordinate dialog: one kilometre value is held as text in three notations, offered as
 * five quick buttons and checked against the sector limits. Edits and sector changes pass through
 * DrawPandFastKm, which parses one text, rewrites the other fields and button captions, then
 * refreshes the limits. Acceptance reads only field 0, so the other notations count through the
 * text they put there. Limits and direction are set before the fields are filled, because captions
 * and button states are computed from them.
 */
#include "terminal/core/dialog_ordinate.h"

#include <cmath>

#include "platform/exception.h"
#include "platform/format.h"
#include "terminal/core/terminal_helpers.h"

namespace orb {

namespace {

constexpr double kDefaultKMLength = 1000;

}  // namespace

float OrdinateFromText(const std::string& Text, TOrdinType Type) {
  switch (Type) {
    case ordntpKMPM: return StrToOrdinate(Text, kDefaultKMLength);
    case ordntpKMM: return KMMStrToOrdinate(Text, kDefaultKMLength);
    default: return static_cast<float>(StrToFloat(Trim(Text), CommaFormat()));
  }
}

std::string OrdinateText(float Value, TOrdinType Type) {
  switch (Type) {
    case ordntpKMPM: return OrdinateToKMPKMStr(kDefaultKMLength, Value);
    case ordntpKMM: return OrdinateToKMMStr(kDefaultKMLength, Value);
    default: return Format(CommaFormat(), "%.3f", {Value});
  }
}

std::string SectorRangeText(const TRouteSector& Sector) {
  return Format(CommaFormat(), "от %.3f до %.3f км", {Sector.LeftOrdinLimit, Sector.RightOrdinLimit});
}

TOrdinateModel::TOrdinateModel(TSets& Sets, const TModes& Modes, IUserPrompts& Prompts)
    : fSets(Sets), fModes(Modes), fPrompts(Prompts), fCopy(Sets) {}

float TOrdinateModel::Parse(const std::string& Text, TOrdinType Type) const {
  return OrdinateFromString ? OrdinateFromString(Text, Type) : OrdinateFromText(Text, Type);
}

std::string TOrdinateModel::Show(float Value, TOrdinType Type) const {
  return StringFromOrdinate ? StringFromOrdinate(Value, Type) : OrdinateText(Value, Type);
}

// The copy is taken first, because loading the sector list may already write the sector's
// direction into fSets and Cancel must undo that. Loading also fills the fields with the sector's
// left limit, so the car's own ordinate has to be filled in afterwards.
void TOrdinateModel::Activate() {
  fCopy = fSets;
  const bool ready = IsRouteReady();
  const bool capturing = Capturing && Capturing();
  fDirectionEnabled = !ready && !capturing;
  if (!ready && (fSets.DirectOfMotion == 1 || fSets.DirectOfMotion == -1)) {
    fDirection = fSets.DirectOfMotion;
    fDirectionChecked = fDirection;
  }
  LoadSectorList();
  fSectorListEnabled = ready && fSectors.SectorCount > 1;
  fSectorLabelEnabled = ready;
  const double km = RouteOrdinate ? RouteOrdinate() : 0.0;
  FillCurrentOrdinate(km);
  fOrdinate = static_cast<float>(km);
  Changed();
}

// With a route ready, an empty list still goes on to ChangeSector, whose index check then warns
// the operator. Limits and direction keep their previous values in that case.
void TOrdinateModel::LoadSectorList() {
  fSectors = EnabledSectors ? EnabledSectors() : TSectorList{};
  fLoadedSector = fSectors.SectorIndex;
  // Without a route there are no sectors to choose from.
  if (!IsRouteReady() && fSectors.Sectors.empty()) return;
  ChangeSector();
}

void TOrdinateModel::ChangeSector() {
  const int item = fSectors.ItemIndex;
  if (item < 0 || item >= static_cast<int>(fSectors.Sectors.size())) {
    fPrompts.ShowWarning(DeviceName(fModes),
                         " Данный маршрут не содержит ни одного участка!\r Маршрут некорректен!\r\r Обратитесь к "
                         "разработчикам.");
    return;
  }
  const TRouteSector& s = fSectors.Sectors[static_cast<std::size_t>(item)];
  // The ordinate is put into the chosen sector.
  fSectors.SectorIndex = s.SectorIndex;
  fSets.DirectOfMotion = static_cast<std::int8_t>(s.Direct);
  // Direction and limits must be in place before FillCurrentOrdinate, which orders the captions by
  // fDirection and enables the buttons by fLeft and fRight.
  fDirection = s.Direct;
  fLeft = static_cast<float>(s.LeftOrdinLimit);
  fRight = static_cast<float>(s.RightOrdinLimit);
  FillCurrentOrdinate(s.LeftOrdinLimit);
  if (s.Direct == -1 || s.Direct == 1) fDirectionChecked = s.Direct;
}

void TOrdinateModel::SelectSector(int Item) {
  fSectors.ItemIndex = Item;
  ChangeSector();
  DrawSectorLimits();
  Changed();
}

void TOrdinateModel::DrawSectorLimits() {
  fLimitsText = Format(CommaFormat(), "Допустимый для ввода диапазон ординат от %.3F км. до %.3F км.", {fLeft, fRight});
}

void TOrdinateModel::FillCurrentOrdinate(double Km) {
  // The value goes through text with three decimals, so all three fields show it rounded to the
  // metre: 12.34567 becomes "12,346" and is parsed back from that.
  DrawPandFastKm(-1, Format(CommaFormat(), "%5.3F", {Km}), ordntpSCB);
  const int shown = fModes.TypeOrdin >= 0 && fModes.TypeOrdin <= 2 ? fModes.TypeOrdin : 0;
  if (OnFocus) OnFocus(shown);
}

void TOrdinateModel::DrawPandFastKm(int Sender, const std::string& Text, TOrdinType Type) {
  if (Sender >= 0) {
    fText[static_cast<std::size_t>(Sender)] = Text;
    fRed[static_cast<std::size_t>(Sender)] = false;
  }
  try {
    const float V = Parse(Text, Type);
    if (!std::isfinite(V)) throw Exception("некорректное значение ординаты");
    // All texts are built before any field is changed, so an exception while formatting leaves the
    // other fields as they were.
    std::array<std::string, kOrdinateFieldCount> shown;
    for (int f = 0; f < kOrdinateFieldCount; ++f)
      if (f != Sender) shown[static_cast<std::size_t>(f)] = Show(V, static_cast<TOrdinType>(f));
    // A field rewritten from a valid ordinate is no longer in error.
    for (int f = 0; f < kOrdinateFieldCount; ++f) {
      if (f == Sender) continue;
      fText[static_cast<std::size_t>(f)] = shown[static_cast<std::size_t>(f)];
      fRed[static_cast<std::size_t>(f)] = false;
    }
    // For 12.4, K is 12 and the values run from 10 to 14. With direction 1 button 0 shows 10;
    // otherwise the order is mirrored and button 0 shows 14.
    const long long K = RoundHalfEven(V);
    for (int i = 0; i < 5; ++i) {
      const int button = fDirection == 1 ? i : 4 - i;
      fButtonCaption[static_cast<std::size_t>(button)] = IntToStr(K - 2 + i);
    }
  } catch (const std::exception&) {
    if (Sender >= 0) fRed[static_cast<std::size_t>(Sender)] = true;
  }
  // Runs after a failed parse too: field 0 may be the one just mistyped, and then the buttons must
  // be disabled while a route is ready.
  RefreshLimitsOrdinate();
}

void TOrdinateModel::RefreshLimitsOrdinate() {
  if (!IsRouteReady()) {
    fLimitsText.clear();
    fButtonEnabled.fill(true);
    return;
  }
  DrawSectorLimits();
  long long K = 0;
  try {
    const float V = Parse(fText[0], ordntpSCB);
    if (!std::isfinite(V)) throw Exception("некорректное значение ординаты");
    K = RoundHalfEven(V);
  } catch (const std::exception&) {
    fButtonEnabled.fill(false);
    return;
  }
  const float L = fLeft, R = fRight;
  for (int i = 0; i < 5; ++i) {
    const double value = static_cast<double>(K - 2 + i);
    // A decreasing sector's buttons run from right to left.
    const int button = L >= R ? 4 - i : i;
    const bool in = L >= R ? (value >= R && value <= L) : (value >= L && value <= R);
    fButtonEnabled[static_cast<std::size_t>(button)] = in;
  }
}

void TOrdinateModel::KeyReleased(int Field, const std::string& Text) {
  if (Field < 0 || Field >= kOrdinateFieldCount) return;
  DrawPandFastKm(Field, Text, static_cast<TOrdinType>(Field));
  Changed();
}

void TOrdinateModel::SetDirection(int Direction) {
  if (Direction != 1 && Direction != -1) return;
  fDirection = Direction;
  fDirectionChecked = Direction;
  // Passing field 0 as the sender keeps its typed text and reorders the captions for the new
  // direction. The settings receive the direction only in Enter.
  DrawPandFastKm(0, fText[0], ordntpSCB);
  Changed();
}

// Leaves the typed texts and the direction alone, so a refresh during typing does not disturb the
// operator's input.
void TOrdinateModel::SetLimits(float Left, float Right) {
  fLeft = Left;
  fRight = Right;
  RefreshLimitsOrdinate();
  Changed();
}

bool TOrdinateModel::QuickButton(int Button) {
  if (Button < 0 || Button > 4) return false;
  fText[0] = fButtonCaption[static_cast<std::size_t>(Button)];
  return Enter();
}

bool TOrdinateModel::Enter() {
  if (fDirection == 1 || fDirection == -1) {
    fSets.DirectOfMotion = static_cast<std::int8_t>(fDirection);
    if (SaveSetsGeneral) SaveSetsGeneral();
  }
  const bool ok = CheckEnteredOrdinate();
  Changed();
  return ok;
}

bool TOrdinateModel::CheckEnteredOrdinate() {
  auto fail = [&](const std::string& msg) {
    fPrompts.ShowWarning(kOrdinateCaption, msg);
    if (OnFocus) OnFocus(0);
    return false;
  };
  double number = 0;
  if (!TryStrToFloat(Trim(fText[0]), number, CommaFormat()) || !std::isfinite(number))
    return fail("В поле введено недопустимое значение!");
  // Narrowed to float like the limits, so that a typed limit is accepted. For a limit of 2.1 the
  // stored float is slightly below 2.1, and a double comparison would refuse "2,1" as too large.
  const float V = static_cast<float>(number);
  if (std::fabs(V) > 999999)
    return fail("Максимальное значение километража не должно \rпревышать по абсолютному значению 999999 км!");
  if (IsRouteReady()) {
    const float L = fLeft, R = fRight;
    const bool in = L > R ? (V >= R && V <= L) : (V >= L && V <= R);
    if (!in)
      return fail("Введённая ордината, в километрах,\r     должна входить в диапазон\r" +
                  Format(CommaFormat(), "( от %.3F км. до %.3F км.)", {L, R}));
  }
  // Reached only after every check has passed; a refused entry leaves the previous fOrdinate.
  fOrdinate = V;
  return true;
}

}  // namespace orb
