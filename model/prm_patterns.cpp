/*
 * Builds and serves the catalogue of object parameters from static tables, one table for each
 * pattern set. The constructor stores the two notations, turns each table row into a pattern, then
 * fills the value lists and derives the new-object caption lists from the finished sets. Later
 * changes of notation run through the same filling routine, which then updates the existing
 * patterns by position and leaves the caption lists alone. Captions for numeric codes come from
 * comma texts, where the position of an item is its code. The free functions at the end hold the
 * single catalogue instance, created on first use or replaced on request.
 */
#include "model/prm_patterns.h"

#include "platform/cp1251.h"
#include "platform/string_list.h"

namespace orb {
namespace {

// Type placeholders of the catalogue: the type that the current notation gives.
constexpr int kOrdin = 100;  // OrdinROPT
// The three placeholders lie above the highest real type, roptJTCMods = 32, and still fit the
// 8-bit enum. A new parameter type must not take one of these values, or FillSets would replace it
// with a notation type.
constexpr int kLat = 101;    // GeoROPTLatitude
constexpr int kLon = 102;    // GeoROPTLongitude
// Negative, so it cannot equal a TRailObjParmType, whose underlying type is unsigned.
constexpr int kSame = -1;    // on restore: the same edit type as at creation

// One table line, from which FillSets makes one pattern. The types are plain int so that a row can
// hold a placeholder as well as a TRailObjParmType. Rows are matched to patterns by position on
// restore, so the order in a table is also the index order of its set.
struct Row {
  const char* key;
  const char* caption;
  int editType;
  int newType;
  // Left empty, the new-object grid falls back to caption. It must not be a null pointer, because
  // AddPattern receives it as a std::string.
  const char* newCaption = "";
  // Needed only where a reset must give another type than creation did. A notation change is a
  // reset too, so it also brings this type into force.
  int restoredEditType = kSame;  // edit type given by RestoreDefaultPatternTypes
  bool keptOnRestore = false;    // RestoreDefaultPatternTypes leaves the row alone
};

// Both rows are kept on restore, so types that callers have set on them survive a change of
// notation.
const Row kCommonRows[] = {
    {"ObjType", "Тип объекта", roptCaption, roptCaption, "", kSame, true},
    {"Name", "Название", roptHidden, roptHidden, "", kSame, true},
};

// For new branches only Division and Even reach the caption list: RoadName has type roptRailRoads
// (25), just past the upper limit roptPOrdinKMM (24).
const Row kBranchRows[] = {
    {"Name", "Название", roptText, roptHidden},
    {"RoadName", "Ж. д.", roptRailRoads, roptRailRoads},
    {"Division", "ШЧ", roptNumber, roptNumber},
    {"Even", "Основное направление", roptOddEven, roptOddEven},
    {"EvenBranchName", "Четная ветка", roptReadOnly, roptHidden},
    {"OddBranchName", "Нечетная ветка", roptReadOnly, roptHidden},
};

// Every new-object type here is roptHidden, so the session caption list comes out empty.
const Row kSessionRows[] = {
    {"Name", "Название", roptText, roptHidden},
    {"StartTime", "Время начала сеанса", roptReadOnly, roptHidden},
    {"FinishTime", "Время окончания сеанса", roptReadOnly, roptHidden},
    {"SnFilesPath", "Путь к каталогу с файлами", roptReadOnly, roptHidden},
    {"Closed", "Завершен", roptFalseTrue, roptHidden},
    {"BDVersion", "Версия БД", roptReadOnly, roptHidden},
    {"StructVersion", "Версия структуры", roptReadOnly, roptHidden},
};

// Name is edited as text but chosen through roptStations for a new station, which keeps it out of
// the caption list. OutAxisOrdinate keeps whatever types it has when the others are reset.
const Row kStationRows[] = {
    {"Name", "Название", roptText, roptStations},
    {"Nodal", "Узловая", roptReadOnly, roptHidden},
    {"Traction", "Род тяги", roptReadOnly, roptHidden},
    {"AxisOrdinate", "Ордината оси, км", kOrdin, kOrdin},
    {"AxisLatitude", "Широта оси", kLat, kLat},
    {"AxisLongitude", "Долгота оси", kLon, kLon},
    {"OutAxisOrdinate", "Ордината оси вых., км", roptReadOnly, roptHidden, "", kSame, true},
    {"AutoCorrection", "Автокоррекция ординаты", roptFalseTrue, roptFalseTrue},
};

// Three of the six rows are hidden for editing, so EditingCount gives 3 right after creation. The
// hidden rows stay in the set and can still be found by key.
const Row kHaulRows[] = {
    {"Name", "Название", roptReadOnly, roptHidden},
    {"Even", "Напр. движ. от Ст.1 к Ст.2", roptHidden, roptHidden},
    {"Traction", "Род тяги", roptHaulTraction, roptHaulTraction},
    {"EvenSidewayInc", "Набег по бок. пути (Ч), м", roptHidden, roptHidden},
    {"OddSidewayInc", "Набег по бок. пути (Н), м", roptHidden, roptHidden},
    {"SingleWay", "Однопутный", roptFalseTrue, roptFalseTrue},
};

const Row kHaulWayRows[] = {
    {"Name", "Название", roptText, roptHidden},
    {"WayNumber", "Номер пути", roptNumber, roptNumber},
    {"Even", "Четный", roptFalseTrue, roptFalseTrue},
    {"EvenOrdinate", "Ордината Ч, км", kOrdin, kOrdin},
    {"EvenLatitude", "Широта Ч", kLat, kLat},
    {"EvenLongitude", "Долгота Ч", kLon, kLon},
    {"OddOrdinate", "Ордината Н, км", kOrdin, kOrdin},
    {"OddLatitude", "Широта Н", kLat, kLat},
    {"OddLongitude", "Долгота Н", kLon, kLon},
    {"WrongWay", "Возм. движ. по неправ. пути", roptFalseTrue, roptFalseTrue},
};

const Row kNodesDirRows[] = {
    {"Name", "Название", roptReadOnly, roptHidden},
};

const Row kKilometerRows[] = {
    {"Name", "Название", roptReadOnly, roptHidden},
    {"KMValue", "Величина", roptReadOnly, roptHidden},
    {"KMLength", "Длина, м", roptFloat, roptHidden},
};

// Editing deals with one signal, while new-object entry takes a list of signal ordinates. That is
// why Signal and SignalOrdinate have a second caption and another type in the new-object column,
// and why the single coordinates are hidden there.
const Row kBlockRows[] = {
    {"Name", "Название", roptText, roptHidden},
    {"Signal", "Номер сигнала", roptReadOnly, roptNumber, "Номер старшего сигнала"},
    {"BeginOrdinate", "Входная ордината, км", roptReadOnly, roptHidden},
    {"EndOrdinate", "Выходная ордината, км", roptReadOnly, roptHidden},
    {"SignalOrdinate", "Ордината сигнала, км", kOrdin, roptOrdinList, "Ординаты сигн. точек, км"},
    {"SignalLatitude", "Широта сигнала", kLat, roptHidden},
    {"SignalLongitude", "Долгота сигнала", kLon, roptHidden},
    {"BlockLength", "Длина, м", roptReadOnly, roptHidden},
    {"LengthDeviation", "Отклонение длины, км", roptReadOnly, roptHidden},
    {"SupplyFreq", "Питающая частота, Гц", roptSupplyFreq, roptSupplyFreq},
    {"KPT", "Тип КПТ", roptKPT, roptKPT},
    {"Tonal", "Тональный", roptFalseTrue, roptFalseTrue},
    {"DielectricJoint", "Заканчивается изостыком", roptFalseTrue, roptFalseTrue},
    {"AutoCorrection", "Автокоррекция ординаты", roptFalseTrue, roptFalseTrue},
    {"RoadName", "Ж. д.", roptRailRoads, roptRailRoads},
    {"Division", "ШЧ", roptNumber, roptNumber},
    {"SignalOffset", "Смещ. конца БУ от светоф., м", roptNumber, roptNumber},
    {"JumpOrdinValue", "Скачок начальной ординаты, км", roptReadOnly, roptHidden},
};

// As with blocks, new translations are entered as a list: the number row asks for the highest
// number and the ordinate row opens a dialog of its own.
const Row kTranslRows[] = {
    // Once the types are reset, translation names are shown read-only.
    {"Name", "Название", roptText, roptHidden, "", roptReadOnly},
    {"TranslNumber", "Номер", roptReadOnly, roptNumber, "Номер старшей трансляции"},
    {"TranslOrdinate", "Ордината, км", kOrdin, roptTranslOrdinList, "Ординаты трансляций, км"},
    {"TranslLatitude", "Широта", kLat, roptHidden},
    {"TranslLongitude", "Долгота", kLon, roptHidden},
    {"Enabled", "Включена", roptFalseTrue, roptFalseTrue},
};

// The Names, Ordinate, Frequency and Modulation rows use list dialogs for new objects, with types
// 29 to 32. Those lie outside the caption range, so the caption list holds just the JTCNumber and
// JTCGenerator texts.
const Row kJTCRows[] = {
    {"Name", "Название", roptText, roptHidden},
    {"JTCNumber", "Номер ТРЦ", roptReadOnly, roptNumber, "Количество ТРЦ"},
    {"JTCGenerator", "Заканчивается генератором", roptFalseTrue, roptFalseTrue, "Нач. РЦ заканч. генер."},
    {"Names", "Названия", roptHidden, roptJTCNames},
    {"BeginOrdinate", "Ордината начала ТРЦ, км", roptReadOnly, roptHidden},
    {"Ordinate", "Ордината конца ТРЦ, км", kOrdin, roptJTCOrdins, "Конечные ординаты ТРЦ, км"},
    {"Length", "Длина ТРЦ, м", roptReadOnly, roptHidden},
    {"Frequency", "Несущая частота, Гц", roptTonalFreq, roptJTCFreqs, "Несущие частоты ТРЦ, Гц"},
    {"Modulation", "Частота модуляции, Гц", roptTonalMod, roptJTCMods, "Частоты модуляции ТРЦ, Гц"},
    {"Latitude", "Широта конца ТРЦ", kLat, roptHidden},
    {"Longitude", "Долгота конца ТРЦ", kLon, roptHidden},
    // Once the types are reset, the auto-correction flag is shown read-only.
    {"AutoCorrection", "Автокоррекция ординаты", roptFalseTrue, roptHidden, "", roptReadOnly},
    {"Joint", "Заканчивается изостыком", roptFalseTrue, roptHidden},
};

// Nothing here is entered for new objects, and apart from the name an existing object shows its
// values read-only.
const Row kTCRows[] = {
    {"Name", "Название", roptText, roptHidden},
    {"BeginOrdinate", "Ордината начала РЦ, км", roptReadOnly, roptHidden},
    {"EndOrdinate", "Ордината конца РЦ, км", roptReadOnly, roptHidden},
    {"Length", "Длина РЦ, м", roptReadOnly, roptHidden},
    {"Latitude", "Широта конца РЦ", roptReadOnly, roptHidden},
    {"Longitude", "Долгота конца РЦ", roptReadOnly, roptHidden},
    {"AutoCorrection", "Автокоррекция ординаты", roptReadOnly, roptHidden},
};

// StationsPoint can be chosen only while the object is being created; afterwards it is read-only.
// The second loop uses roptSautFreq2, whose pick list has an extra first item "-".
const Row kSautRows[] = {
    {"Name", "Название", roptText, roptText},
    {"PointOrdinate", "Ордината, км", roptReadOnly, roptHidden},
    {"PointLatitude", "Широта", kLat, kLat},
    {"PointLongitude", "Долгота", kLon, kLon},
    {"SignalOffset", "Смещение, м", roptNumber, roptNumber},
    {"PointType", "Тип точки", roptReadOnly, roptHidden},
    {"HaulCode", "Код перегона", roptNumber, roptNumber},
    {"F_SL1", "Частота шлейфа 1, кГц", roptSautFreq, roptSautFreq},
    {"L_SL1", "Длина шлейфа 1, м", roptFloat, roptFloat},
    {"F_SL2", "Частота шлейфа 2, кГц", roptSautFreq2, roptSautFreq2},
    {"L_SL2", "Длина шлейфа 2, м", roptFloat, roptFloat},
    {"L_I", "Расст. между шлейфами, м", roptFloat, roptFloat},
    {"Even", "Четная", roptReadOnly, roptHidden},
    {"StationsPoint", "Станционная", roptReadOnly, roptFalseTrue},
};

// All six new-object types lie in the caption range in every notation, so here caption positions
// and row positions agree.
const Row kOtherObjRows[] = {
    {"ObjVariant", "Вид объекта", roptOtherObjVar, roptOtherObjVar},
    {"Name", "Название", roptText, roptText},
    {"ObjOrdinate", "Ордината, км", kOrdin, kOrdin},
    {"ObjLatitude", "Широта", kLat, kLat},
    {"ObjLongitude", "Долгота", kLon, kLon},
    {"ObjLength", "Длина, м", roptNumber, roptNumber},
};

// The range test depends on the numeric order of TRailObjParmType. It leaves out roptHidden and
// roptReadOnly below, and roptRailRoads and the dialog types above. Inserting or moving enum
// values changes which rows are captioned. The types that stand for ordinates and coordinates (4,
// 5 and 21 to 24) all pass, so a change of notation does not alter the selection.
bool IsNewObjectType(TRailObjParmType t) { return t >= roptCaption && t <= roptPOrdinKMM; }

// Comma text of the new captions of the patterns entered for new objects.
std::string NewObjectCaptions(const TParamPatterns& set) {
  TStringList list;
  for (int i = 0; i < set.Count(); ++i) {
    const TParamPattern* p = set.GetPattern(i);
    // The same filter as in GetEditablePattern, so item n of this text belongs to
    // GetEditablePattern(n) as long as nobody changes the NewType values. For blocks item 0 is
    // Signal and item 1 is SupplyFreq, since the rows between them are hidden or use a dialog.
    if (IsNewObjectType(p->NewType)) list.Add(p->NewCaption());
  }
  return list.CommaText();
}

// Returns the holder by reference so that callers can fill or replace it. Being a local static, it
// is set up on first call and does not depend on the initialisation order of other globals.
std::unique_ptr<TORBPrmPatterns>& Instance() {
  static std::unique_ptr<TORBPrmPatterns> instance;
  return instance;
}

}  // namespace

// --- TParamPatterns ---

void TParamPatterns::AddPattern(const std::string& Name, const std::string& aCaption, const std::string& aNewCaption,
                                TRailObjParmType aEditType, TRailObjParmType aNewType) {
  // No check for duplicate keys: a second pattern with the same key can be reached by index but
  // not by FindPattern, which stops at the first.
  auto p = std::make_unique<TParamPattern>();
  p->EditType = aEditType;
  p->NewType = aNewType;
  p->Caption = aCaption;
  p->fNewCaption = aNewCaption;
  // Each pattern has its own heap object, so pointers handed out earlier stay valid when the
  // vector grows. They end with Clear or with the set.
  patterns_.emplace_back(Name, std::move(p));
}

// A linear search that ignores case through SameText. The set keeps ownership of the pattern it
// returns.
TParamPattern* TParamPatterns::FindPatternOrNull(std::string_view Key) const {
  for (const auto& [key, pattern] : patterns_)
    if (SameText(key, Key)) return pattern.get();
  return nullptr;
}

TParamPattern* TParamPatterns::FindPattern(std::string_view Key) const {
  TParamPattern* p = FindPatternOrNull(Key);
  // Reports index -1, as if a failed lookup had been used as an index. Callers that can do without
  // the key should use FindPatternOrNull.
  if (!p) throw EListIndexError("List index out of bounds (-1)");
  return p;
}

TParamPattern* TParamPatterns::GetPattern(int Index) const {
  // The check must come before the cast, which would turn a negative index into a huge unsigned
  // one.
  if (Index < 0 || Index >= Count()) throw EListIndexError("List index out of bounds (" + std::to_string(Index) + ")");
  return patterns_[static_cast<std::size_t>(Index)].second.get();
}

const std::string& TParamPatterns::Key(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListIndexError("List index out of bounds (" + std::to_string(Index) + ")");
  return patterns_[static_cast<std::size_t>(Index)].first;
}

// Index counts only the patterns that pass the new-object filter, so it is not an index for
// GetPattern. For a new station, index 0 is AxisOrdinate at position 3, because the rows before it
// are left out. A negative index never matches and gives nullptr.
TParamPattern* TParamPatterns::GetEditablePattern(int Index) const {
  int n = 0;
  for (const auto& entry : patterns_) {
    if (!IsNewObjectType(entry.second->NewType)) continue;
    if (n == Index) return entry.second.get();
    ++n;
  }
  return nullptr;
}

// Read-only rows count too; this is the number of rows shown, not of rows the user can change.
int TParamPatterns::EditingCount() const {
  int n = 0;
  for (const auto& entry : patterns_)
    if (entry.second->EditType != roptHidden) ++n;
  return n;
}

// --- TORBPrmPatterns ---

TORBPrmPatterns::TORBPrmPatterns(TOrdinType aOrdinType, TGeoType aGeoType)
    : geoType_(aGeoType), ordinType_(aOrdinType) {
  // Has no object kind assigned and keeps the default rocNil, since its rows are not tied to one
  // kind.
  common_ = std::make_unique<TParamPatterns>();
  auto make = [](TRailObjConst objType, TBranchType branchType) {
    auto set = std::make_unique<TParamPatterns>();
    set->SetObjType(objType);
    set->SetBranchType(branchType);
    return set;
  };
  branch_ = make(rocBranch, brtpBranch);
  // Sessions share the kind rocBranch with branches and differ only by branch type, so lookups for
  // that kind need both values.
  session_ = make(rocBranch, brtpSession);
  station_ = make(rocStation, brtpBranch);
  haul_ = make(rocHaul, brtpBranch);
  haulWay_ = make(rocHaulWay, brtpBranch);
  nodesDir_ = make(rocNodesDirection, brtpBranch);
  kilometer_ = make(rocKilometer, brtpBranch);
  block_ = make(rocBlock, brtpBranch);
  transl_ = make(rocTranslation, brtpBranch);
  jtc_ = make(rocJTC, brtpBranch);
  tc_ = make(rocTC, brtpBranch);
  saut_ = make(rocSAUT, brtpBranch);
  otherObj_ = make(rocOtherObject, brtpBranch);
  // Must follow the creation of all sets, which it dereferences, and needs both notations, which
  // the initialiser list has already stored.
  FillSets(true);

  falseTrueList_ = "\"нет\", \"да\"";
  // The first three items equal the haul list below, so codes 0 to 2 read the same in both. Item
  // order is the code in all these lists: reordering or inserting items changes the meaning of
  // stored codes.
  stnTractionList_ = "\"автономная\", \"переменная\", \"постоянная\", \"смена тяги\"";
  haulTractionList_ = "\"автономная\", \"переменная\", \"постоянная\"";
  supplyFreqList_ = "\"0\", \"25\", \"50\", \"75\"";
  kptList_ = "\"некод.\", \"КПТ5\", \"КПТ7\"";
  // "отсутствует" stands at both 0 and 6, so a caption from this list cannot be turned back into a
  // unique code.
  bndTypeList_ =
      "\"отсутствует\", \"изостык\", \"задается польз.\", \"тональный генератор\", \"КПТ\", \"САУТ\", "
      "\"отсутствует\", \"ток АЛСН\"";
  tonalFreqList_ = "\"420\", \"480\", \"580\", \"720\", \"780\", \"4545\", \"5000\", \"5555\"";
  tonalModList_ = "\"8\", \"12\"";
  oddEvenList_ = "\"нечетное\", \"четное\"";
  sautFreqList_ = "\"19\", \"23\", \"27\", \"31\"";
  // The leading "-" shifts the codes by one against the list above: "19" is 0 there and 1 here.
  sautFreqList2_ = "\"-\", \"19\", \"23\", \"27\", \"31\"";
  sautTypeList_ = "\"предвходная\", \"входная\", \"выходная\", \"маршрутная\"";
  // GetOtherObjVarCaption relies on "прочие" being item 5; a new item before it requires a change
  // there.
  otherObjVarList_ = "\"мост\", \"переезд\", \"ЛЭП\", \"КТСМ (ДИСК, ПОНАБ)\", \"УКСПС\", \"прочие\"";
  alsnSignalList_ = "\"Б\", \"КЖ\", \"Ж\", \"З\"";
  blockBndTypeList_ =
      "\"ордината\", \"изостык\", \"задается польз.\", \"тональный генератор\", \"КПТ\", \"САУТ\"";
  wayBndTypeList_ = "\"ордината\", \"изостык\", \"задается польз.\"";
  jointTypeList_ = "\"изолирующий\", \"проводящий\", \"задан оператором\"";
  objTypeCaptList_ =
      "\"\", \"Ветка\", \"Станция\", \"Узел ветки\", \"Перегон\", \"Путь перегона\", \"Блок-участок\", \"РЦ\", "
      "\"ТРЦ\", \"Трансляция\", \"САУТ\", \"Другой объект\", \"Направление\", \"Километр\"";
  // Positions here are not object kinds. "Узел ветки" and "РЦ" are left out, so "Перегон" is item
  // 2 here but item 4 in the list above.
  fltrObjTypeCaptList_ =
      "\"Ветка\", \"Станция\", \"Перегон\", \"Путь перегона\", \"Блок-участок\", \"ТРЦ\", \"Трансляция\", "
      "\"САУТ\", \"Другой объект\", \"Направление\", \"Километр\"";
  resultObjCaptList_ =
      "\"Результаты измерений РЦ\",\"Результаты измерений АЛСН\",\"Результаты измерений АЛСЕН\", "
      "\"Результаты измерений ТРЦ\",\"Результаты измерений САУТ\", \"Рельсовый стык\", \"Смена КПТ\", "
      "\"Скачок ординаты\", \"Перепад тока АЛСН\"";
  railDivisions_.clear();

  // The caption lists are taken once from the filled sets and are not rebuilt on restore. That
  // holds because notations change only types within the caption range and never a caption.
  translPtrnList_ = NewObjectCaptions(*transl_);
  jtcPtrnList_ = NewObjectCaptions(*jtc_);
  tcPtrnList_ = NewObjectCaptions(*tc_);
  stationPtrnList_ = NewObjectCaptions(*station_);
  haulWayPtrnList_ = NewObjectCaptions(*haulWay_);
  haulPtrnList_ = NewObjectCaptions(*haul_);
  otherObjPtrnList_ = NewObjectCaptions(*otherObj_);
  branchPtrnList_ = NewObjectCaptions(*branch_);
  sessionPtrnList_ = NewObjectCaptions(*session_);
  blockPtrnList_ = NewObjectCaptions(*block_);
  sautPtrnList_ = NewObjectCaptions(*saut_);
  nodesDirPtrnList_ = NewObjectCaptions(*nodesDir_);
  kilometresPtrnList_ = NewObjectCaptions(*kilometer_);
}

TORBPrmPatterns::~TORBPrmPatterns() = default;

// With create set it appends a pattern for every row; otherwise it resets the types of the
// existing patterns in place, so pointers to them stay valid and captions are untouched. Calling
// it with true on filled sets would add every row twice.
void TORBPrmPatterns::FillSets(bool create) {
  // Replaces placeholders with the types of the current notation and passes real types through.
  // With ordntpKMPM, 100 becomes roptPOrdinKMPM; with ordntpSCB it becomes roptFloat.
  auto resolve = [this](int t) {
    switch (t) {
      case kOrdin: return OrdinROPT();
      case kLat: return GeoROPTLatitude();
      case kLon: return GeoROPTLongitude();
      default: return static_cast<TRailObjParmType>(t);
    }
  };
  auto fill = [&](TParamPatterns& set, const auto& rows) {
    int i = 0;
    for (const Row& r : rows) {
      if (create) {
        // newType is resolved as well, so the edit grid and the new-object grid follow the same
        // notation.
        set.AddPattern(r.key, r.caption, r.newCaption, resolve(r.editType), resolve(r.newType));
      } else if (!r.keptOnRestore && i < set.Count()) {
        // Found by position, not by key. The Count check in the condition above keeps a set that
        // was cleared or shortened from raising an index error.
        TParamPattern* p = set.GetPattern(i);
        // For the translation name the row holds roptText with roptReadOnly as restored type, so
        // it starts editable and is read-only after the first reset. Rows with kSame get their
        // creation type again.
        p->EditType = resolve(r.restoredEditType == kSame ? r.editType : r.restoredEditType);
        p->NewType = resolve(r.newType);
      }
      // Counts kept rows as well; skipping them would shift the types of all following rows by
      // one.
      ++i;
    }
  };
  fill(*common_, kCommonRows);
  fill(*branch_, kBranchRows);
  fill(*session_, kSessionRows);
  fill(*station_, kStationRows);
  fill(*haul_, kHaulRows);
  fill(*haulWay_, kHaulWayRows);
  fill(*nodesDir_, kNodesDirRows);
  fill(*kilometer_, kKilometerRows);
  fill(*block_, kBlockRows);
  fill(*transl_, kTranslRows);
  fill(*jtc_, kJTCRows);
  fill(*tc_, kTCRows);
  fill(*saut_, kSautRows);
  fill(*otherObj_, kOtherObjRows);
}

void TORBPrmPatterns::RestoreDefaultPatternTypes() { FillSets(false); }

// Parses the whole text at each call and returns a copy, because the list is local. Index 2 of the
// supply frequency text gives "50", index 4 an empty text.
std::string TORBPrmPatterns::GetStrFromCommaText(std::string_view InputString, int Index) {
  if (InputString.empty() || Index < 0) return {};
  TStringList list;
  list.SetCommaText(InputString);
  return Index < list.Count() ? list.Strings(Index) : std::string();
}

std::string TORBPrmPatterns::GetOtherObjVarCaption(int Index) const {
  // Only -1 is mapped to item 5; other negative values still give an empty text.
  return GetStrFromCommaText(otherObjVarList_, Index == -1 ? 5 : Index);
}

std::string TORBPrmPatterns::GetObjTypeCaption(int ObjType) const {
  // The mask drops everything above the low byte, so 0x0104 is read as 4 and gives "Перегон". A
  // negative value becomes 0 to 255 and may therefore hit an item.
  return GetStrFromCommaText(objTypeCaptList_, ObjType & 0xFF);
}

std::string TORBPrmPatterns::GetResultObjCaption(int ObjType) const {
  if (ObjType < rocBlockResults) return {};
  // Result kinds are numbered on from rocBlockResults, so that kind is item 0 and the ninth one,
  // "Перепад тока АЛСН", is item 8. The enum and the list must keep the same order.
  return GetStrFromCommaText(resultObjCaptList_, ObjType - rocBlockResults);
}

std::string TORBPrmPatterns::GetObjPrmList(TRailObjConst ObjType, TBranchType BranchType) const {
  switch (ObjType) {
    // BranchType matters for rocBranch alone and is ignored for the other kinds.
    case rocBranch: return BranchType == brtpSession ? sessionPtrnList_ : branchPtrnList_;
    case rocStation: return stationPtrnList_;
    case rocHaul: return haulPtrnList_;
    case rocHaulWay: return haulWayPtrnList_;
    case rocBlock: return blockPtrnList_;
    case rocJTC: return jtcPtrnList_;
    case rocTranslation: return translPtrnList_;
    case rocSAUT: return sautPtrnList_;
    case rocOtherObject: return otherObjPtrnList_;
    default: return {};
  }
}

// The catalogue owns the set, so callers must not delete it. Kinds without a case give nullptr,
// which has to be checked before use.
TParamPatterns* TORBPrmPatterns::GetObjPrmPtrns(TRailObjConst ObjType, TBranchType BranchType) const {
  switch (ObjType) {
    case rocBranch: return BranchType == brtpSession ? session_.get() : branch_.get();
    case rocStation: return station_.get();
    case rocHaul: return haul_.get();
    case rocHaulWay: return haulWay_.get();
    case rocBlock: return block_.get();
    case rocJTC: return jtc_.get();
    case rocTC: return tc_.get();
    case rocTranslation: return transl_.get();
    case rocSAUT: return saut_.get();
    case rocOtherObject: return otherObj_.get();
    default: return nullptr;
  }
}

// A caller that reuses the same variables for several parameters must reset them first, or a
// caption or signed-float row would keep the properties of the row before it.
void TORBPrmPatterns::GetParamProps(TRailObjParmType ParamType, bool& ReadOnly, TEditStyle& EditStyle,
                                    std::string& EditMask, std::string& PickListText) const {
  auto set = [&](bool readOnly, TEditStyle style, std::string mask, std::string pick) {
    ReadOnly = readOnly;
    EditStyle = style;
    EditMask = std::move(mask);
    PickListText = std::move(pick);
  };
  switch (ParamType) {
    case roptHidden:
    case roptReadOnly: set(true, esSimple, {}, {}); break;
    case roptCaption:
    case roptSignedFloat: break;
    case roptNumber:
    case roptFloat:
    case roptText: set(false, esSimple, {}, {}); break;
    // Pick-list types are reported as read-only together with esPickList, so ReadOnly alone does
    // not tell that a value cannot be changed.
    case roptFalseTrue: set(true, esPickList, {}, falseTrueList_); break;
    case roptStnTraction: set(true, esPickList, {}, stnTractionList_); break;
    case roptHaulTraction: set(true, esPickList, {}, haulTractionList_); break;
    case roptOddEven: set(true, esPickList, {}, oddEvenList_); break;
    case roptSupplyFreq: set(true, esPickList, {}, supplyFreqList_); break;
    case roptKPT: set(true, esPickList, {}, kptList_); break;
    case roptTonalFreq: set(true, esPickList, {}, tonalFreqList_); break;
    case roptTonalMod: set(true, esPickList, {}, tonalModList_); break;
    case roptSautFreq: set(true, esPickList, {}, sautFreqList_); break;
    case roptSautFreq2: set(true, esPickList, {}, sautFreqList2_); break;
    case roptSautType: set(true, esPickList, {}, sautTypeList_); break;
    case roptOtherObjVar: set(true, esPickList, {}, otherObjVarList_); break;
    case roptBlockBndType: set(true, esPickList, {}, blockBndTypeList_); break;
    case roptWayBndType: set(true, esPickList, {}, wayBndTypeList_); break;
    case roptGeoLatitude:
    case roptGeoLongitude: set(false, esSimple, "!L99°99’99.99”;1; ", {}); break;
    case roptPOrdinKMPM: set(false, esSimple, "!9999км,99пк+99м;1; ", {}); break;
    case roptPOrdinKMM: set(false, esSimple, "!9999км+9999м;1; ", {}); break;
    // Built at each call, unlike the fixed lists, so railways added since the last call are
    // included.
    case roptRailRoads: set(true, esPickList, {}, RailList()); break;
    case roptOrdinList:
    case roptStations:
    case roptTranslOrdinList:
    case roptJTCNames:
    case roptJTCOrdins:
    case roptJTCFreqs:
    case roptJTCMods: set(false, esEllipsis, {}, {}); break;
  }
}

// Unpacks the stored text, appends the item and packs it again, which leaves the quoting to the
// list class. The value has commas of its own, hence the separate delimiter and quote. Both must
// be set before parsing and must match those in RailList.
void TORBPrmPatterns::AddRailDivisions(const std::string& Value) {
  TStringList list;
  list.Delimiter = '$';
  list.QuoteChar = '*';
  list.SetDelimitedText(railDivisions_);
  list.Add(Value);
  railDivisions_ = list.DelimitedText();
}

std::string TORBPrmPatterns::RailList() const {
  TStringList divisions;
  divisions.Delimiter = '$';
  divisions.QuoteChar = '*';
  divisions.SetDelimitedText(railDivisions_);
  TStringList names;
  for (int i = 0; i < divisions.Count(); ++i) {
    const std::string& item = divisions.Strings(i);
    // Takes the part before the first '='. Without one, find gives npos and the whole item counts
    // as the name. After adding "A=1,2" and "B=3" the names are A and B; a railway added twice is
    // listed twice.
    names.Add(item.substr(0, item.find('=')));
  }
  return names.CommaText();
}

// roptFloat serves for ordntpSCB and for any value outside the enum.
TRailObjParmType TORBPrmPatterns::OrdinROPT() const {
  switch (ordinType_) {
    case ordntpKMPM: return roptPOrdinKMPM;
    case ordntpKMM: return roptPOrdinKMM;
    default: return roptFloat;
  }
}

TRailObjParmType TORBPrmPatterns::GeoROPTLatitude() const {
  // Decimal degrees need the signed type, since south and west are negative.
  return geoType_ == geotpGradMinSec ? roptGeoLatitude : roptSignedFloat;
}

TRailObjParmType TORBPrmPatterns::GeoROPTLongitude() const {
  return geoType_ == geotpGradMinSec ? roptGeoLongitude : roptSignedFloat;
}

void TORBPrmPatterns::SetOrdinType(TOrdinType v) {
  // The notation must be stored before the reset, which reads it through OrdinROPT. The reset runs
  // even when the value is unchanged and discards types that callers have set on rows not marked
  // as kept, so they must be set again afterwards.
  ordinType_ = v;
  RestoreDefaultPatternTypes();
}

void TORBPrmPatterns::SetGeoType(TGeoType v) {
  geoType_ = v;
  RestoreDefaultPatternTypes();
}

// Turns 1 into 5 and 2 into 7; everything else becomes 0, uncoded, without an error.
std::int16_t TORBPrmPatterns::_012To057(std::int16_t KPT) {
  switch (KPT) {
    case 1: return 5;
    case 2: return 7;
    default: return 0;
  }
}

// The inverse for 0, 5 and 7: stored code 7 gives index 2, whose caption is "КПТ7". Other codes
// also end at index 0 and are lost on the way back.
std::int16_t TORBPrmPatterns::_057To012(std::int16_t KPT) {
  switch (KPT) {
    case 5: return 1;
    case 7: return 2;
    default: return 0;
  }
}

TORBPrmPatterns& ORBPrmPatterns() {
  auto& p = Instance();
  // Nothing locks this check, so two threads on first use could both create a catalogue.
  if (!p) p = std::make_unique<TORBPrmPatterns>(ordntpSCB, geotpGrad);
  return *p;
}

void InitORBPrmPatterns(TOrdinType aOrdinType, TGeoType aGeoType) {
  // The new catalogue is complete before the old one is destroyed, so an exception in its
  // constructor leaves the old one in place. Afterwards references from ORBPrmPatterns, and
  // pointers to its sets and patterns, are dangling, and rail divisions added before are gone.
  // Call it before anything keeps such a reference.
  Instance() = std::make_unique<TORBPrmPatterns>(aOrdinType, aGeoType);
}

}  // namespace orb
