#include "editor/core/param_editor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "branches/branch_lines_catalogue.h"
#include "database/firebird.h"
#include "database/udtmdlorb.h"
#include "editor/core/catalogue_view.h"
#include "editor/core/editor_settings.h"
#include "editor/core/editor_texts.h"
#include "editor/core/small_dialogs.h"
#include "model/geo_operations.h"
#include "model/rail_objects.h"
#include "platform/cp1251.h"
#include "platform/format.h"
#include "platform/string_list.h"
#include "platform/user_messages.h"

namespace orb {

namespace {

constexpr char kEditError[] = "Ошибка при редактировании БД";

// A typed value that cannot be stored; the message names the parameter.
class EParamValue : public Exception {
 public:
  using Exception::Exception;
};

std::vector<std::string> CommaItems(const std::string& text) {
  TStringList l;
  l.SetCommaText(text);
  return l.StringsVector();
}

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> r;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
    std::size_t j = i;
    while (j < text.size() && static_cast<unsigned char>(text[j]) > ' ') ++j;
    if (j > i) r.emplace_back(text.substr(i, j - i));
    i = j;
  }
  return r;
}

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

}  // namespace

std::vector<std::string> TParamRow::PickItems() const { return CommaItems(PickList); }

TParamKeyFilter KeyFilterOf(TRailObjParmType kind) {
  switch (kind) {
    case roptNumber: return TParamKeyFilter::Digits;
    case roptFloat: return TParamKeyFilter::Float;
    case roptSignedFloat: return TParamKeyFilter::SignedFloat;
    case roptGeoLatitude: return TParamKeyFilter::Latitude;
    case roptGeoLongitude: return TParamKeyFilter::Longitude;
    case roptPOrdinKMPM: return TParamKeyFilter::OrdinKMPM;
    case roptPOrdinKMM: return TParamKeyFilter::OrdinKMM;
    case roptOrdinList:
    case roptTranslOrdinList:
    case roptJTCOrdins: return TParamKeyFilter::FloatList;
    case roptJTCFreqs:
    case roptJTCMods: return TParamKeyFilter::DigitsAndBlank;
    default: return TParamKeyFilter::None;
  }
}

std::string InputMaskOf(std::string_view mask) {
  if (mask.empty()) return {};
  std::size_t start = mask[0] == '!' ? 1 : 0;
  std::size_t end = mask.find(';', start);
  std::string_view body = mask.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  std::string r;
  for (char c : body) {
    switch (c) {
      case '9': r += '0'; break;
      case '0': r += '9'; break;
      case 'L': r += 'A'; break;
      case 'l': r += 'a'; break;
      default: r += c;
    }
  }
  return r + "; ";
}

float TonalRightOrdinate(const TBlockParams& b) {
  if (b.Signal == 0) return b.SignalOrdinate;
  return b.SignalOrdinate >= b.BeginOrdinate ? b.SignalOrdinate + 0.1f : b.SignalOrdinate - 0.1f;
}

float SautPointOrdinate(const TBlockParams& b, int signalOffset, bool atEnd) {
  float d = b.EndOrdinate > b.BeginOrdinate ? 1.0f : -1.0f;
  return static_cast<float>(signalOffset) * d / 1000.0f + (atEnd ? b.EndOrdinate : b.BeginOrdinate);
}

TParamEditor::TParamEditor(TORBBranches& branches, TdtmdlORB* dm, TCatalogueController& catalogue,
                           IUserPrompts& prompts, const TEditorTexts& texts)
    : branches_(branches), dm_(dm), catalogue_(catalogue), prompts_(prompts), texts_(texts) {}

// ---- rows ----

int TParamEditor::RowOf(std::string_view caption, int n) const {
  for (int i = 0; i < Count(); ++i)
    if (rows_[i].Caption == caption && --n == 0) return i;
  return -1;
}

std::string TParamEditor::Value(std::string_view caption, int n) const {
  int i = RowOf(caption, n);
  return i < 0 ? std::string() : rows_[i].Value;
}

bool TParamEditor::Selectable(int row) const {
  if (row < 0 || row >= Count()) return false;
  if (!Editing) return true;
  return rows_[row].Kind != roptReadOnly && rows_[row].Kind != roptCaption;
}

bool TParamEditor::SetValue(int row, const std::string& value) {
  if (!Editing || !Selectable(row)) return false;
  TParamRow& r = rows_[row];
  if (r.ReadOnly && r.Style != esPickList) return false;
  if (r.Style == esPickList) {
    auto items = r.PickItems();
    if (std::find(items.begin(), items.end(), value) == items.end()) return false;
  }
  r.Value = value;
  Changed();
  return true;
}

void TParamEditor::SetRowValue(int row, const std::string& value) {
  if (row >= 0 && row < Count()) rows_[row].Value = value;
}

bool TParamEditor::AllParamsEmpty() const {
  for (int i = 1; i < Count(); ++i)
    if (!rows_[i].Value.empty()) return false;
  return true;
}

bool TParamEditor::AllFieldsFilled() const {
  // Rows the user cannot fill (shown values of the object) do not count.
  for (const auto& r : rows_)
    if (r.Kind != roptReadOnly && r.Kind != roptCaption && Trim(r.Value).empty()) return false;
  return true;
}

void TParamEditor::Changed() {
  if (RowsChanged) RowsChanged();
}

void TParamEditor::ShowObject(const TRailObject* obj) {
  rows_.clear();
  if (obj) {
    TStringList l;
    l.SetCommaText(obj->ParamStrings());
    for (int i = 0; i < l.Count(); ++i) {
      TParamRow r;
      r.Caption = l.Names(i).empty() && l.Strings(i).find('=') == std::string::npos ? l.Strings(i) : l.Names(i);
      r.Value = l.ValueFromIndex(i);
      r.ReadOnly = true;
      rows_.push_back(std::move(r));
    }
  }
  Changed();
}

void TParamEditor::SetKind(TParamRow& row, TRailObjParmType kind) {
  row.Kind = kind;
  bool ro = kind == roptCaption;
  TEditStyle style = esSimple;
  std::string mask, pick;
  ORBPrmPatterns().GetParamProps(kind, ro, style, mask, pick);
  row.ReadOnly = ro;
  row.Style = style;
  row.Mask = mask;
  row.PickList = pick;
}

void TParamEditor::AppendRow(const std::string& caption, const std::string& value, TRailObjParmType kind) {
  TParamRow r;
  r.Caption = caption;
  r.Value = value;
  SetKind(r, kind);
  rows_.push_back(std::move(r));
}

std::string TParamEditor::DefaultValue(const TParamPatterns& patterns, const TParamPattern& pattern) const {
  std::vector<TDefaultValueRow> table;
  try {
    table = DefaultValueRows(DefaultPrmsValues);
  } catch (const std::exception&) {
    return {};
  }
  std::string object = ORBPrmPatterns().GetObjTypeCaption(patterns.ObjType());
  for (const auto& r : table)
    if (r.Object == object && r.Parameter == pattern.NewCaption()) return r.Value;
  return {};
}

void TParamEditor::AddPatternRows(const TParamPatterns& patterns) {
  for (int i = 0; i < patterns.Count(); ++i) {
    const TParamPattern* p = patterns.GetPattern(i);
    if (p->NewType == roptHidden) continue;
    AppendRow(p->NewCaption(), DefaultValue(patterns, *p), p->NewType);
  }
}

void TParamEditor::MarkPatternRows(const TParamPatterns& patterns) {
  for (int i = 0; i < patterns.Count(); ++i) {
    const TParamPattern* p = patterns.GetPattern(i);
    if (p->EditType == roptHidden) continue;
    int row = RowOf(p->Caption);
    if (row >= 0) SetKind(rows_[row], p->EditType);
  }
}

// ---- modes ----

void TParamEditor::EnterEditMode() {
  Editing = true;
  PasteEnabled = true;
  if (ModeChanged) ModeChanged();
}

void TParamEditor::PrepareNewObject(bool allowReversePaste) {
  Edit = false;
  InsertBefore = AddToBegin = BlocksGroup = false;
  newOtherObject_ = false;
  rows_.clear();
  PickedStation1 = TStationParams{};
  PickedStation2 = TStationParams{};
  HintTitle.clear();
  HintBody.clear();
  ReversePasteEnabled = allowReversePaste;
  EnterEditMode();
}

void TParamEditor::EndEditing() {
  Editing = false;
  Edit = false;
  EditAllWayBlocks = false;
  BlocksGroup = false;
  RouteCreating = false;
  PasteEnabled = ReversePasteEnabled = false;
  EditingObject = CLIPBOARD_NIL;
  HintTitle.clear();
  HintBody.clear();
  ORBPrmPatterns().RestoreDefaultPatternTypes();
  ShowObject(branches_.CurrentObject());
  if (ModeChanged) ModeChanged();
}

void TParamEditor::StartRoute(const std::string& hintTitle, const std::string& hintBody) {
  PrepareNewObject(false);
  PasteEnabled = false;
  RouteCreating = true;
  EditingObject = CLIPBOARD_NIL;
  HintTitle = hintTitle;
  HintBody = hintBody;
  Changed();
  if (ModeChanged) ModeChanged();
}

bool TParamEditor::StartEdit() {
  TRailObject* obj = branches_.CurrentObject();
  TBranchLine* line = branches_.CurrentBranch();
  if (!obj || !line) return false;
  TORBPrmPatterns& pp = ORBPrmPatterns();
  TRailObjConst kind = obj->ObjType();
  bool group = (kind == rocHaulWay || kind == rocBlock) && EditAllWayBlocks;
  if (group && !branches_.CurrentWay()) throw ERailObjError("Не выбран текущий путь перегона!");
  ShowObject(obj);
  Edit = !group;
  ReversePasteEnabled = false;
  HintBody.clear();
  auto mark = [&](TParamPatterns* set) {
    MarkPatternRows(*pp.CommonPatterns());
    if (set) MarkPatternRows(*set);
  };
  auto setKindOf = [&](std::string_view caption, TRailObjParmType k) {
    int row = RowOf(caption);
    if (row >= 0) SetKind(rows_[row], k);
  };
  if (group) {
    rows_.clear();
    TParamPatterns& b = *pp.BlockPrmPatterns();
    for (const char* key : {"Name", "Signal", "BeginOrdinate", "SignalOrdinate", "SignalLatitude", "SignalLongitude",
                            "BlockLength", "LengthDeviation", "RoadName", "Division"})
      b.FindPattern(key)->NewType = roptHidden;
    b.FindPattern("SupplyFreq")->NewType = roptSupplyFreq;
    b.FindPattern("DielectricJoint")->NewType = roptFalseTrue;
    b.FindPattern("AutoCorrection")->NewType = roptFalseTrue;
    AddPatternRows(*pp.CommonPatterns());
    AddPatternRows(b);
    SetRowValue(0, "Блок-участки");
    HintTitle = " Редактирование всех БУ пути перегона";
    EditingObject = CLIPBOARD_EDIT_BLOCK_GROUP_PARAMS;
  } else if (kind == rocBranch) {
    switch (line->BranchType()) {
      case brtpRoute:
        mark(nullptr);
        setKindOf("Название", roptText);
        HintTitle = " Редактирование маршрута";
        EditingObject = CLIPBOARD_EDIT_ROUTE_PARAMS;
        break;
      case brtpSession:
        mark(pp.SessionPrmPatterns());
        setKindOf("Название", roptText);
        HintTitle = " Редактирование сеанса";
        EditingObject = CLIPBOARD_EDIT_SESSION_PARAMS;
        break;
      default:
        mark(pp.BranchPrmPatterns());
        HintTitle = " Редактирование ветки";
        EditingObject = CLIPBOARD_EDIT_BRANCH_PARAMS;
    }
  } else {
    switch (kind) {
      case rocStation:
        mark(pp.StationPrmPatterns());
        // The data module stores no auto-correction of a station's node: the
        // row is shown, not offered for a change that would be lost.
        setKindOf("Автокоррекция ординаты", roptReadOnly);
        HintTitle = " Редактирование станции";
        EditingObject = CLIPBOARD_EDIT_STATION_PARAMS;
        break;
      case rocHaul:
        mark(pp.HaulPrmPatterns());
        setKindOf("Название", roptReadOnly);
        HintTitle = " Редактирование перегона";
        EditingObject = CLIPBOARD_EDIT_HAUL_PARAMS;
        break;
      case rocHaulWay: {
        mark(pp.HaulWayPrmPatterns());
        auto* way = dynamic_cast<TWay*>(obj);
        if (way && way->BlocksCount() > 0) setKindOf("Четный", roptReadOnly);
        HintTitle = " Редактирование пути перегона";
        EditingObject = CLIPBOARD_EDIT_HAUL_WAY_PARAMS;
        break;
      }
      case rocBlock:
        BlocksGroup = false;
        mark(pp.BlockPrmPatterns());
        HintTitle = " Редактирование блок-участка";
        EditingObject = CLIPBOARD_EDIT_BLOCK_PARAMS;
        break;
      case rocTC:
        mark(pp.TCPrmPatterns());
        HintTitle = " Редактирование РЦ";
        EditingObject = CLIPBOARD_EDIT_TC_PARAMS;
        break;
      case rocJTC:
        mark(pp.JTCPrmPatterns());
        HintTitle = " Редактирование ТРЦ";
        EditingObject = CLIPBOARD_EDIT_JTC_PARAMS;
        break;
      case rocTranslation:
        mark(pp.TranslPrmPatterns());
        setKindOf("Название", roptReadOnly);
        HintTitle = " Редактирование трансляции";
        EditingObject = CLIPBOARD_EDIT_TRANSLATION_PARAMS;
        break;
      case rocSAUT:
        mark(pp.SautPrmPatterns());
        HintTitle = " Редактирование точки САУТ";
        EditingObject = CLIPBOARD_EDIT_SAUT_PARAMS;
        break;
      case rocOtherObject:
        mark(pp.OtherObjPrmPatterns());
        HintTitle = " Редактирование другого объекта";
        EditingObject = CLIPBOARD_OTHER_PARAMS;
        break;
      case rocKilometer:
        mark(pp.KilometerPrmPatterns());
        HintTitle = " Редактирование километра";
        EditingObject = CLIPBOARD_EDIT_KILOMETER_PARAMS;
        break;
      default: return false;
    }
  }
  FocusRow = kind == rocHaul ? 2 : 1;
  while (FocusRow < Count() && !Selectable(FocusRow)) ++FocusRow;
  EnterEditMode();
  Changed();
  return true;
}

bool TParamEditor::NewBranch() {
  TORBPrmPatterns& pp = ORBPrmPatterns();
  if (catalogue_.SelBranchType() != sbtBranches) catalogue_.CatalogueComboChange(sbtBranches, true);
  PrepareNewObject(false);
  HintTitle = " Добавление новой ветки.";
  HintBody =
      " Для добавления введите параметры первых двух станций ветки и перегона между ними. Значение параметра "
      "\"Напр. движ. от Ст1. к Ст. 2\" указывает в каком направлении (четном или нечетном) будет происходить ввод "
      "станций ветки (направление движения от первой станции ветки ко второй, от второй к третьей и т. д.). ";
  NewObjType = rocBranch;
  pp.BranchPrmPatterns()->FindPattern("Even")->NewType = roptHidden;
  pp.HaulPrmPatterns()->FindPattern("Even")->NewType = roptOddEven;
  AddPatternRows(*pp.CommonPatterns());
  AddPatternRows(*pp.BranchPrmPatterns());
  AddPatternRows(*pp.CommonPatterns());
  AddPatternRows(*pp.StationPrmPatterns());
  AddPatternRows(*pp.CommonPatterns());
  AddPatternRows(*pp.HaulPrmPatterns());
  AddPatternRows(*pp.CommonPatterns());
  AddPatternRows(*pp.StationPrmPatterns());
  SetRowValue(0, "Ветка");
  SetRowValue(3, "Станция 1");
  SetRowValue(9, "Перегон");
  SetRowValue(13, pp.GetObjTypeCaption(rocStation) + " 2");
  if (dm_) {
    int road = dm_->FindRailNumberByKey(dm_->FltrRoad());
    if (dm_->FltrRoad() > 0 && road >= 0) {
      SetRowValue(RowOf("Ж. д."), dm_->RailDivisionsList()[road]->Name());
      if (dm_->FltrDivis() > 0) SetRowValue(RowOf("ШЧ"), std::to_string(dm_->FltrDivis()));
    }
  }
  EditingObject = CLIPBOARD_NEW_BRANCH_PARAMS;
  FocusRow = 1;
  Changed();
  return true;
}

bool TParamEditor::NewStationAtEnd() {
  TBranchLine* line = branches_.CurrentBranch();
  if (!line || line->BranchType() != brtpBranch || line->BranchItemsCount() == 0) return false;
  TORBPrmPatterns& pp = ORBPrmPatterns();
  PrepareNewObject(false);
  HintTitle = " Добавление перегона и станции в конец ветки";
  NewObjType = rocStation;
  TRailObject* last = line->GetBranchItem(line->BranchItemsCount() - 1);
  AddPatternRows(*pp.CommonPatterns());
  AppendRow("Название", TrimRight(last->ObjName()), roptReadOnly);
  AddPatternRows(*pp.CommonPatterns());
  AddPatternRows(*pp.HaulPrmPatterns());
  AddPatternRows(*pp.CommonPatterns());
  AddPatternRows(*pp.StationPrmPatterns());
  SetRowValue(0, "Станция");
  SetRowValue(2, "Перегон");
  SetRowValue(5, "Станция");
  InsertBefore = AddToBegin = false;
  EditingObject = CLIPBOARD_ADD_STATION_AFTER_PARAMS;
  FocusRow = 3;
  Changed();
  return true;
}

bool TParamEditor::NewStationBefore() {
  TBranchLine* line = branches_.CurrentBranch();
  TStation* station = branches_.CurrentStation();
  if (!line || line->BranchType() != brtpBranch || !station) return false;
  TORBPrmPatterns& pp = ORBPrmPatterns();
  int n = station->Number();
  if (n == 0) {
    PrepareNewObject(false);
    HintTitle = " Добавление станции и перегона в начало ветки";
    NewObjType = rocStation;
    AddPatternRows(*pp.CommonPatterns());
    AddPatternRows(*pp.StationPrmPatterns());
    AddPatternRows(*pp.CommonPatterns());
    AddPatternRows(*pp.HaulPrmPatterns());
    AddPatternRows(*pp.CommonPatterns());
    AppendRow("Название", TrimRight(station->ObjName()), roptReadOnly);
    SetRowValue(0, "Станция");
    SetRowValue(6, "Перегон");
    SetRowValue(9, "Станция");
    InsertBefore = AddToBegin = true;
    EditingObject = CLIPBOARD_ADD_STATION_BEFORE_PARAMS;
    FocusRow = 1;
  } else {
    TRailObject* prev = line->GetBranchItem(n - 2);
    if (!AskOkCancel(prompts_, "Вставка станции в середину ветки",
                     "При вставке станции в середину ветки будет удален перегон " + TrimRight(prev->ObjName()) +
                         " - " + TrimRight(station->ObjName()) +
                         ".\r\nВы действительно хотите вставить новую станцию?"))
      return false;
    PrepareNewObject(false);
    HintTitle = " Добавление станции и соседних перегонов";
    NewObjType = rocStation;
    AddPatternRows(*pp.CommonPatterns());
    AppendRow("Название", TrimRight(prev->ObjName()), roptReadOnly);
    AddPatternRows(*pp.CommonPatterns());
    AddPatternRows(*pp.HaulPrmPatterns());
    pp.StationPrmPatterns()->FindPattern("Name")->NewType = roptText;
    AddPatternRows(*pp.CommonPatterns());
    AddPatternRows(*pp.StationPrmPatterns());
    AddPatternRows(*pp.CommonPatterns());
    AddPatternRows(*pp.HaulPrmPatterns());
    AddPatternRows(*pp.CommonPatterns());
    AppendRow("Название", TrimRight(station->ObjName()), roptReadOnly);
    SetRowValue(0, "Станция");
    SetRowValue(2, "Перегон");
    SetRowValue(5, "Станция");
    SetRowValue(11, "Перегон");
    SetRowValue(14, "Станция");
    InsertBefore = true;
    AddToBegin = false;
    EditingObject = CLIPBOARD_ADD_STATION_AFTER_PARAMS;
    FocusRow = 3;
  }
  Changed();
  return true;
}

bool TParamEditor::NewWay() {
  if (!branches_.CurrentHaul()) return false;
  PrepareNewObject(false);
  HintTitle = " Добавление пути по перегону";
  HintBody =
      " Ордината Н (Ч) - ордината входного светофора следующей станции в нечетном (четном) направлении. Ордината Н "
      "(Ч) будет конечной ординатой для нечетного (четного) пути и начальной ординатой для четного (нечетного) пути "
      "при движении в правильном направлении. Возм. движ. по неправ. пути - устанавливается в значение \"да\" для "
      "пути перегона, на котором сигнальные точки присутствуют только в одном направлении (в обратном направлении "
      "при движении по \"неправильному пути\" движение осуществляется только по локомотивной сигнализации). Для "
      "пути, у которого есть сигналы в обоих направлениях этот параметр должен быть установлен в значение \"нет\", а "
      "сам путь в БД заносится как два пути - один в четном, и один в нечетном направлениях.";
  NewObjType = rocHaulWay;
  AddPatternRows(*ORBPrmPatterns().CommonPatterns());
  AddPatternRows(*ORBPrmPatterns().HaulWayPrmPatterns());
  SetRowValue(0, ORBPrmPatterns().GetObjTypeCaption(rocHaulWay));
  EditingObject = CLIPBOARD_NEW_HAUL_WAY_PARAMS;
  FocusRow = 1;
  Changed();
  return true;
}

bool TParamEditor::NewBlocks() {
  TWay* way = branches_.CurrentWay();
  if (!way) return false;
  PrepareNewObject(true);
  HintTitle = " Добавление блок-участков";
  NewObjType = rocBlock;
  BlocksGroup = true;
  AddPatternRows(*ORBPrmPatterns().CommonPatterns());
  AddPatternRows(*ORBPrmPatterns().BlockPrmPatterns());
  SetRowValue(0, "Блок-участки");
  TBranchLine* line = branches_.CurrentBranch();
  if (dm_ && line && line->BranchType() == brtpBranch) {
    int road = dm_->FindRailNumberByKey(line->BranchParams().RoadKey);
    if (road >= 0) {
      SetRowValue(RowOf("Ж. д."), dm_->RailDivisionsList()[road]->Name());
      SetRowValue(RowOf("ШЧ"), std::to_string(line->BranchParams().Division));
    }
  }
  EditingObject = CLIPBOARD_NEW_BLOCK_PARAMS;
  FocusRow = 1;
  Changed();
  return true;
}

bool TParamEditor::NewTranslations() {
  if (!branches_.CurrentBlock()) return false;
  TORBPrmPatterns& pp = ORBPrmPatterns();
  PrepareNewObject(true);
  HintTitle = " Добавление новых трансляций";
  HintBody =
      " При добавлении трансляций старшей трансляцией (трансляцией с большим номером) считается первая трансляция  "
      "по ходу движения от светофора предыдущего БУ к светофору текущего БУ.";
  NewObjType = rocTranslation;
  AddPatternRows(*pp.CommonPatterns());
  AddPatternRows(*pp.TranslPrmPatterns());
  SetRowValue(0, "Трансляции");
  EditingObject = CLIPBOARD_NEW_TRANSLATION_PARAMS;
  FocusRow = 1;
  Changed();
  return true;
}

namespace {
// The last tonal circuit of the block section before this one on its way.
const TJTC* PreviousLastJTC(const TBlock* block) {
  auto* way = block ? dynamic_cast<const TWay*>(block->RailParent()) : nullptr;
  if (!way) return nullptr;
  int index = way->BlocksList().IndexOfObject(const_cast<TBlock*>(block));
  if (index <= 0) return nullptr;
  const TBlock* prev = way->GetBlock(index - 1);
  if (!prev || prev->JTCsCount() == 0) return nullptr;
  return prev->GetJTC(prev->JTCsCount() - 1);
}
}  // namespace

bool TParamEditor::NewJTCs() {
  TBlock* block = branches_.CurrentBlock();
  if (!block) return false;
  TORBPrmPatterns& pp = ORBPrmPatterns();
  PrepareNewObject(true);
  HintTitle = " Добавление новых ТРЦ.";
  HintBody =
      "При вводе параметров ТРЦ можно использовать режим \"автозаполнение\", нажав в окне \"Параметры ТРЦ\" кнопку "
      "\"Автозаполнение\", или нажав правую кнопку мыши и выбрав в контекстном меню пункт \"Автозаполнение\", или "
      "применив сочетание клавиш \"Ctrl + A\". Режим действует на все поля, кроме полей ординат. Заполнение "
      "происходит по данным первой ТРЦ БУ, если они уже введены. Если данные первой ТРЦ БУ не введены, то "
      "используются данные последней ТРЦ предыдущего БУ.";
  NewObjType = rocJTC;
  AddPatternRows(*pp.CommonPatterns());
  AddPatternRows(*pp.JTCPrmPatterns());
  SetRowValue(0, "ТРЦ");
  if (const TJTC* last = PreviousLastJTC(block)) SetRowValue(2, pp.GetFalseTrueCaption(1 - last->Params().JTCGenerator));
  EditingObject = CLIPBOARD_NEW_JTC_PARAMS;
  FocusRow = 1;
  Changed();
  return true;
}

bool TParamEditor::NewSaut() {
  TBlock* block = branches_.CurrentBlock();
  if (!block) {
    prompts_.ShowWarning("Добавление точки САУТ", "Нулевой ключ объекта!");
    return false;
  }
  TORBPrmPatterns& pp = ORBPrmPatterns();
  PrepareNewObject(false);
  HintTitle = " Добавление новой точки САУТ";
  NewObjType = rocSAUT;
  bool signal = block->Params().Signal != 0;
  if (signal) pp.SautPrmPatterns()->FindPattern("StationsPoint")->NewType = roptReadOnly;
  AddPatternRows(*pp.CommonPatterns());
  AddPatternRows(*pp.SautPrmPatterns());
  SetRowValue(0, pp.GetObjTypeCaption(rocSAUT));
  if (signal) SetRowValue(RowOf("Станционная"), "нет");
  EditingObject = CLIPBOARD_NEW_SAUT_PARAMS;
  FocusRow = 1;
  Changed();
  return true;
}

bool TParamEditor::NewOther() {
  if (!branches_.CurrentBlock() || !branches_.CurrentWay()) return false;
  PrepareNewObject(false);
  HintTitle = " Добавление нового ж.-д. объекта";
  NewObjType = rocOtherObject;
  AddPatternRows(*ORBPrmPatterns().CommonPatterns());
  AddPatternRows(*ORBPrmPatterns().OtherObjPrmPatterns());
  SetRowValue(0, ORBPrmPatterns().GetObjTypeCaption(rocOtherObject));
  EditingObject = CLIPBOARD_OTHER_PARAMS;
  FocusRow = 1;
  Changed();
  return true;
}

// ---- applying ----

bool TParamEditor::Apply() {
  if (!Editing) return false;
  if (!dm_) return false;
  bool active = false;
  try {
    active = dm_->CheckDatabaseTriggers();
    if (!active) {
      dm_->DisConnect();
      bool repaired = dm_->SetTriggersToActive("set_triggers_to_active.sql", SQLDir, LogDir);
      dm_->Connect("BDEDITOR");
      active = repaired && dm_->CheckDatabaseTriggers();
    }
  } catch (const std::exception& e) {
    ShowErrorBox(prompts_, kEditError, e);
    return false;
  }
  if (!active) {
    prompts_.ShowWarning("Ошибка редактирования БД", "Триггеры БД неактивны!");
    Cancel();
    return false;
  }
  if (RouteCreating) {
    bool stored = ApplyRoute && ApplyRoute();
    if (stored) EndEditing();
    return stored;
  }
  return EditObject();
}

void TParamEditor::Cancel() {
  if (RouteCreating && CancelRoute) CancelRoute();
  EndEditing();
}

std::int32_t TParamEditor::CurrentLineKey() const {
  TBranchLine* line = branches_.CurrentBranch();
  return line ? LineKey(*line) : 0;
}

bool TParamEditor::EditObject() {
  if (!AllFieldsFilled()) {
    prompts_.ShowWarning("Ошибка при добавлении объекта", "Не все поля заполнены!");
    return false;
  }
  TRailObject* obj = branches_.CurrentObject();
  TRailObjConst kind = (Edit || EditAllWayBlocks) ? (obj ? obj->ObjType() : rocNil) : NewObjType;
  newOtherObject_ = false;
  try {
    Dispatch(kind);
  } catch (const EDatabaseError& e) {
    dm_->Rollback();
    HandleDatabaseError(e, CutExceptionTextPrevLine(e.what()));
    return false;
  } catch (const std::exception& e) {
    dm_->Rollback();
    prompts_.ShowWarning(kEditError, e.what());
    return false;
  }
  if ((Edit || EditAllWayBlocks) && obj) catalogue_.SaveObject(obj->ObjType(), obj->ObjKey(), CurrentLineKey());
  dm_->SetRailStructFiltr(true);
  try {
    catalogue_.RefreshDisplay(true, false);
  } catch (const EIncorrectObjOrdin& e) {
    TRailObject* cur = branches_.CurrentObject();
    // Only an object this very apply created is taken back; an existing
    // object keeps its row (its old ordinate was stored before).
    if (cur && cur->ObjType() == rocOtherObject && newOtherObject_) {
      try {
        dm_->DeleteOtherObj(branches_);
      } catch (const std::exception&) {
        dm_->Rollback();
      }
    }
    if (cur && cur->RailParent())
      catalogue_.SaveObject(cur->RailParent()->ObjType(), cur->RailParent()->ObjKey(), CurrentLineKey());
    try {
      catalogue_.RefreshDisplay(true, false);
    } catch (const std::exception&) {
    }
    prompts_.ShowWarning(kEditError, e.what());
  } catch (const std::exception& e) {
    prompts_.ShowWarning(kEditError, e.what());
  }
  EndEditing();
  return true;
}

void TParamEditor::HandleDatabaseError(const std::exception& e, const std::string& name) {
  if (name == "AXIS_ORDIN_NOT_VALID") {
    std::string text = CutExceptionText(e.what()) + "\r\n" + "Возможно вы ввели неправильную ";
    if (InsertBefore)
      text += "ординату или выбрали не ту станцию.\r\nЕсли Вы хотите добавить станцию в конец ветки выберите пункт "
              " Добавить->Станцию";
    else
      text += "ординату.\r\nЕсли Вы хотите добавить станцию в середину ветки выберите пункт "
              " Добавить->Станцию перед...";
    prompts_.ShowWarning(kEditError, text);
  } else if (name == "DIVISION_IS_ABSENT") {
    if (!AskOkCancel(prompts_, kEditError,
                     "В БД для данной Ж. д. нет ШЧ с таким номером!\r\nДобавить номер ШЧ в БД?"))
      return;
    try {
      std::string road = TrimRight(Value("Ж. д."));
      TRailDivisions* entry = nullptr;
      for (auto& r : dm_->RailDivisionsList())
        if (TrimRight(r->Name()) == road) entry = r.get();
      if (!entry) throw EParamValue("Ж. д. " + Quoted(road) + " нет в БД!");
      entry->AddDivison(ReadInt16("ШЧ"));
      if (DivisionsChanged) DivisionsChanged();
      prompts_.ShowInfo("Добавление ШЧ",
                        "Номер ШЧ добавлен в БД.\r\nДля продолжения редактирования нажмите \"Применить\".");
    } catch (const std::exception& add) {
      dm_->Rollback();
      ShowErrorBox(prompts_, "Добавление ШЧ", add);
    }
  } else {
    ShowErrorBox(prompts_, kEditError, e);
  }
}

void TParamEditor::Dispatch(TRailObjConst kind) {
  TBranchLine* line = branches_.CurrentBranch();
  switch (kind) {
    case rocBranch:
      if (Edit) {
        if (!line) throw ERailObjError("Не выбрана ветка!");
        if (line->BranchType() == brtpRoute) EditRoute();
        else if (line->BranchType() == brtpSession) EditSession();
        else EditBranch();
      } else {
        CreateBranch();
      }
      break;
    case rocStation:
      if (Edit) EditStation();
      else if (InsertBefore && AddToBegin) AddStationToBegin();
      else if (InsertBefore) InsertStation();
      else AddStationToEnd();
      break;
    case rocHaul:
      if (Edit) EditHaul();
      break;
    case rocHaulWay:
      if (EditAllWayBlocks) UpdateBlocksGroup();
      else EditHaulWay();
      break;
    case rocBlock:
      if (EditAllWayBlocks) UpdateBlocksGroup();
      else if (BlocksGroup) NewBlocksGroup();
      else EditBlock();
      break;
    case rocTC: EditTC(); break;
    case rocJTC:
      if (Edit) EditJTC();
      else NewJTCGroup();
      break;
    case rocTranslation:
      if (Edit) EditTransl();
      else NewTranslGroup();
      break;
    case rocSAUT:
      if (Edit) EditSaut();
      else CreateSaut();
      break;
    case rocOtherObject: EditOtherObj(); break;
    case rocKilometer: EditKilometer(); break;
    default: break;
  }
}

// ---- reading rows ----

const TParamRow& TParamEditor::Row(std::string_view caption, int n) const {
  int i = RowOf(caption, n);
  if (i < 0) throw EParamValue("Нет параметра " + Quoted(caption) + "!");
  return rows_[i];
}

std::string TParamEditor::ReadText(std::string_view caption, std::size_t length, int n) const {
  std::string v = Utf8Left(Row(caption, n).Value, length);
  if (Cp1251ToUtf8(Utf8ToCp1251(v)) != v)
    throw EParamValue("Значение параметра " + Quoted(caption) + " содержит знаки, которых нет в кодировке БД!");
  return v;
}

std::int32_t TParamEditor::ReadInt32(std::string_view caption, int n) const {
  std::string v = Trim(Row(caption, n).Value);
  int r = 0;
  if (!TryStrToInt(v, r))
    throw EParamValue("Значение параметра " + Quoted(caption) + " не является целым числом: " + Quoted(v));
  return r;
}

std::int16_t TParamEditor::ReadInt16(std::string_view caption, int n) const {
  std::int32_t r = ReadInt32(caption, n);
  if (r < -32768 || r > 32767)
    throw EParamValue("Значение параметра " + Quoted(caption) + " (" + std::to_string(r) +
                      ") выходит за допустимые границы (-32768 - 32767)");
  return static_cast<std::int16_t>(r);
}

std::int16_t TParamEditor::ReadInt16OrZero(std::string_view caption) const {
  int r = 0;
  if (!TryStrToInt(Trim(Row(caption).Value), r)) return 0;
  return ReadInt16(caption);
}

float TParamEditor::ReadFloat(std::string_view caption) const {
  std::string v = Trim(Row(caption).Value);
  double r = 0;
  if (!TryStrToFloatPoint(v, r) || !std::isfinite(r))
    throw EParamValue("Значение параметра " + Quoted(caption) + " не является числом: " + Quoted(v));
  return static_cast<float>(r);
}

float TParamEditor::ReadMeasure(std::string_view caption, int n, float (TEditorTexts::*parse)(std::string_view) const,
                                float lo, float hi, const char* noun) const {
  std::string v = Row(caption, n).Value;
  float r = 0;
  bool ok = true;
  try {
    r = (texts_.*parse)(v);
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok || !std::isfinite(r) || r < lo || r > hi)
    throw EParamValue(std::string("Неверная ") + noun + " в параметре " + Quoted(caption) + ": " + Quoted(Trim(v)));
  return r;
}

float TParamEditor::ReadOrdinate(std::string_view caption, int n) const {
  return ReadMeasure(caption, n, &TEditorTexts::OrdinateFromString, 0, std::numeric_limits<float>::max(), "ордината");
}

float TParamEditor::ReadLatitude(std::string_view caption, int n) const {
  return ReadMeasure(caption, n, &TEditorTexts::LatitudeFromString, -90, 90, "широта");
}

float TParamEditor::ReadLongitude(std::string_view caption, int n) const {
  return ReadMeasure(caption, n, &TEditorTexts::LongitudeFromString, -180, 180, "долгота");
}

std::int16_t TParamEditor::ReadPosition(std::string_view caption, int n) const {
  const TParamRow& r = Row(caption, n);
  auto items = r.PickItems();
  std::string v = TrimRight(r.Value);
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i] == v) return static_cast<std::int16_t>(i);
  throw EParamValue("Значения " + Quoted(v) + " нет в списке параметра " + Quoted(caption) + "!");
}

std::int16_t TParamEditor::ReadRoadKey(std::string_view caption) const {
  std::string v = TrimRight(Row(caption).Value);
  if (dm_)
    for (const auto& r : dm_->RailDivisionsList())
      if (TrimRight(r->Name()) == v) return r->RoadKey();
  throw EParamValue("Ж. д. " + Quoted(v) + " нет в БД!");
}

std::vector<std::string> TParamEditor::ReadList(std::string_view caption) const { return Words(Row(caption).Value); }

std::vector<std::string> TParamEditor::ReadOrdinateList(std::string_view caption) const {
  std::vector<std::string> r;
  for (const auto& w : Words(Row(caption).Value)) {
    float v = -1;
    try {
      v = texts_.OrdinateFromString(w);
    } catch (const std::exception&) {
      v = -1;
    }
    if (!std::isfinite(v) || v < 0)
      throw EParamValue("Неверная ордината в параметре " + Quoted(caption) + ": " + Quoted(w));
    r.push_back(FloatToStrPoint(v, 3));
  }
  return r;
}

TStationParams TParamEditor::ReadStation(const TStationParams& picked, int nameN, int n) const {
  TStationParams s;
  if (picked.StnKey > 0) {
    s = picked;
    s.AxisOrdinate = ReadOrdinate("Ордината оси, км", n);
    return s;
  }
  s.StnKey = 0;
  s.Name = ReadText("Название", kStationNameCapacity, nameN);
  if (Trim(s.Name).empty()) throw EParamValue("Не задано название станции!");
  s.Nodal = 0;
  s.AxisOrdinate = ReadOrdinate("Ордината оси, км", n);
  s.AxisLatitude = ReadLatitude("Широта оси", n);
  s.AxisLongitude = ReadLongitude("Долгота оси", n);
  s.AutoCorrection = ReadPosition("Автокоррекция ординаты", n);
  return s;
}

// ---- edit routines ----

void TParamEditor::EditBranch() {
  TBranchLine* line = branches_.CurrentBranch();
  TBranchParams p;
  p.RoadKey = ReadRoadKey("Ж. д.");
  p.Division = ReadInt16("ШЧ");
  p.Name = ReadText("Название", kBranchNameCapacity);
  p.Even = ReadPosition("Основное направление");
  p.BranchKey = line->BranchParams().BranchKey;
  dm_->UpdateBranch(p);
}

void TParamEditor::EditRoute() {
  TRouteParams p;
  p.Name = ReadText("Название", kBranchNameCapacity);
  p.RouteKey = branches_.CurrentBranch()->RouteParams().RouteKey;
  dm_->UpdateRoute(p);
}

void TParamEditor::EditSession() {
  TSessionParams p = branches_.CurrentBranch()->SessionParams();
  p.Name = ReadText("Название", kSessionNameCapacity);
  p.Closed = ReadPosition("Завершен");
  dm_->EditSession(p);
}

void TParamEditor::EditStation() {
  auto* st = dynamic_cast<TStation*>(branches_.CurrentObject());
  if (!st) throw ERailObjError("Текущий объект не является станцией!");
  TStationParams p;
  p.Name = ReadText("Название", kStationNameCapacity);
  if (Trim(p.Name).empty()) throw EParamValue("Не задано название станции!");
  p.AxisOrdinate = ReadOrdinate("Ордината оси, км");
  p.AxisLatitude = ReadLatitude("Широта оси");
  p.AxisLongitude = ReadLongitude("Долгота оси");
  p.AutoCorrection = st->Params().AutoCorrection;
  p.StnKey = st->Params().StnKey;
  p.NodeKey = st->Params().NodeKey;
  p.BranchKey = CurrentLineKey();
  dm_->UpdateStation(p);
}

void TParamEditor::EditHaul() {
  auto* haul = dynamic_cast<THaul*>(branches_.CurrentObject());
  if (!haul) throw ERailObjError("Текущий объект не является перегоном!");
  THaulParams p;
  p.Traction = ReadPosition("Род тяги");
  p.SingleWay = ReadPosition("Однопутный");
  p.HaulKey = haul->Params().HaulKey;
  dm_->UpdateHaul(p);
}

void TParamEditor::EditHaulWay() {
  THaul* haul = branches_.CurrentHaul();
  THaulWayParams p;
  p.WayNumber = ReadInt16("Номер пути");
  if (Edit) {
    p.Name = ReadText("Название", kWayNameCapacity);
  } else {
    if (p.WayNumber < 0) throw EParamValue("Номер пути не может быть отрицательным!");
    p.Name = p.WayNumber == 0 ? std::string() : IntToRoman(p.WayNumber);
  }
  p.Even = ReadPosition("Четный");
  if (!Edit && haul && haul->Params().SingleWay == 1) p.Name = Utf8Left(p.Name + (p.Even == 1 ? "Ч" : "Н"), 10);
  p.EvenOrdinate = ReadOrdinate("Ордината Ч, км");
  p.OddOrdinate = ReadOrdinate("Ордината Н, км");
  CheckWayOrdinates(p);
  p.EvenLatitude = ReadLatitude("Широта Ч");
  p.EvenLongitude = ReadLongitude("Долгота Ч");
  p.OddLatitude = ReadLatitude("Широта Н");
  p.OddLongitude = ReadLongitude("Долгота Н");
  p.WrongWay = ReadPosition("Возм. движ. по неправ. пути");
  if (Edit) {
    auto* way = dynamic_cast<THaulWay*>(branches_.CurrentObject());
    if (!way) throw ERailObjError("Не выбран текущий путь перегона!");
    p.HaulWayKey = way->Params().HaulWayKey;
    p.HaulKey = way->Params().HaulKey;
    dm_->UpdateHaulWay(p.HaulWayKey, p);
  } else {
    if (!haul) throw ERailObjError("Не выбран перегон для добавления пути!");
    p.HaulKey = haul->Params().HaulKey;
    dm_->HaulWayToBase(p);
  }
  catalogue_.SaveObject(rocHaulWay, p.HaulWayKey, CurrentLineKey());
}

void TParamEditor::CheckWayOrdinates(const THaulWayParams& way) const {
  TBranchLine* line = branches_.CurrentBranch();
  if (!line) throw ERailObjError("Не выбрана ветка!");
  THaul* haul = branches_.CurrentHaul();
  if (!haul) throw ERailObjError("Не выбран перегон для добавления пути!");
  int n = line->BranchItemsList().IndexOfObject(haul);
  if (n <= 0 || n % 2 == 0) throw ERailObjError(Format("Некорректный номер перегона %D!", {n}));
  double a, b;
  if (n == 1) {
    a = line->StartOrdin();
  } else {
    auto* prev = dynamic_cast<THaul*>(line->GetBranchItem(n - 2));
    a = prev && prev->SelectedWay() ? prev->EndOrdinate() : line->GetBranchItem(n - 2)->BeginOrdinate();
  }
  if (n == line->BranchItemsCount() - 2) {
    b = line->EndOrdin();
  } else {
    auto* next = dynamic_cast<THaul*>(line->GetBranchItem(n + 2));
    b = next && next->SelectedWay() ? next->BeginOrdinate() : line->GetBranchItem(n + 2)->EndOrdinate();
  }
  double lo = std::min(a, b), hi = std::max(a, b);
  auto check = [&](const char* caption, double v) {
    if (v < lo - 0.000001 || v > hi + 0.000001)
      throw ERailObjError(Quoted(caption) + Format(" %.3f выходит за допустимые границы (%.3f - %.3f)", {v, lo, hi}));
  };
  check("Ордината Ч", way.EvenOrdinate);
  check("Ордината Н", way.OddOrdinate);
}

void TParamEditor::EditBlock() {
  auto* block = dynamic_cast<TBlock*>(branches_.CurrentObject());
  if (!block) throw ERailObjError("Текущий объект не является блок-участком!");
  TBlockParams p;
  p.Name = ReadText("Название", kBlockNameCapacity);
  p.SupplyFreq = ReadInt16("Питающая частота, Гц");
  p.KPT = TORBPrmPatterns::_012To057(ReadPosition("Тип КПТ"));
  p.Tonal = ReadPosition("Тональный");
  p.DielectricJoint = ReadPosition("Заканчивается изостыком");
  p.AutoCorrection = ReadPosition("Автокоррекция ординаты");
  p.Signal = ReadInt16("Номер сигнала");
  p.SignalOrdinate = ReadOrdinate("Ордината сигнала, км");
  p.SignalLatitude = ReadLatitude("Широта сигнала");
  p.SignalLongitude = ReadLongitude("Долгота сигнала");
  p.RoadKey = ReadRoadKey("Ж. д.");
  p.Division = ReadInt16("ШЧ");
  p.SignalOffset = ReadInt16("Смещ. конца БУ от светоф., м");
  p.BlockKey = block->Params().BlockKey;
  p.WayKey = block->Params().WayKey;
  p.BlockType = 1;
  auto* way = dynamic_cast<THaulWay*>(branches_.CurrentWay());
  p.Even = way ? way->Params().Even : block->Params().Even;
  dm_->UpdateBlock(p);
}

void TParamEditor::UpdateBlocksGroup() {
  auto* way = dynamic_cast<THaulWay*>(branches_.CurrentWay());
  if (!way) throw ERailObjError("Не выбран текущий путь перегона!");
  TBlockParams p;
  p.SupplyFreq = ReadInt16("Питающая частота, Гц");
  p.KPT = TORBPrmPatterns::_012To057(ReadPosition("Тип КПТ"));
  p.Tonal = ReadPosition("Тональный");
  p.DielectricJoint = ReadPosition("Заканчивается изостыком");
  p.AutoCorrection = ReadPosition("Автокоррекция ординаты");
  p.SignalOffset = ReadInt16("Смещ. конца БУ от светоф., м");
  dm_->UpdateBlocksGroup(way->Params().HaulWayKey, p);
}

void TParamEditor::EditTC() {
  TRailObject* tc = branches_.CurrentTC();
  if (!tc) throw ERailObjError("Не установлена текущая РЦ!");
  auto* t = dynamic_cast<TTC*>(tc);
  if (!t || tc->ObjType() != rocTC) throw ERailObjError("Неверный тип РЦ!");
  TTCParams p = t->Params();
  p.Name = ReadText("Название", kCircuitNameCapacity);
  dm_->UpdateTC(p);
}

void TParamEditor::EditTransl() {
  auto* t = dynamic_cast<TTranslation*>(branches_.CurrentObject());
  if (!t) throw ERailObjError("Текущий объект не является трансляцией!");
  TTranslationParams p;
  p.TranslOrdinate = ReadOrdinate("Ордината, км");
  p.TranslNumber = ReadInt16("Номер");
  p.TranslLatitude = ReadLatitude("Широта");
  p.TranslLongitude = ReadLongitude("Долгота");
  p.Enabled = ReadPosition("Включена");
  p.TranslKey = t->Params().TranslKey;
  p.BlockKey = t->Params().BlockKey;
  dm_->UpdateTransl(p);
}

void TParamEditor::EditJTC() {
  auto* j = dynamic_cast<TJTC*>(branches_.CurrentObject());
  if (!j) throw ERailObjError("Текущий объект не является ТРЦ!");
  TJTCParams p;
  p.Name = ReadText("Название", kCircuitNameCapacity);
  p.Ordinate = ReadOrdinate("Ордината конца ТРЦ, км");
  p.Frequency = ReadInt16("Несущая частота, Гц");
  p.JTCGenerator = ReadPosition("Заканчивается генератором");
  p.Modulation = ReadInt16("Частота модуляции, Гц");
  p.Latitude = ReadLatitude("Широта конца ТРЦ");
  p.Longitude = ReadLongitude("Долгота конца ТРЦ");
  p.Joint = ReadPosition("Заканчивается изостыком");
  p.StationsJTC = 0;
  p.JTCKey = j->Params().JTCKey;
  p.BlockKey = j->Params().BlockKey;
  p.JTCNumber = j->Params().JTCNumber;
  dm_->UpdateJTC(p);
}

void TParamEditor::EditSaut() {
  auto* s = dynamic_cast<TSaut*>(branches_.CurrentObject());
  if (!s) throw ERailObjError("Текущий объект не является точкой САУТ!");
  TBlock* block = branches_.CurrentBlock();
  TSautParams p = s->Params();
  p.Name = ReadText("Название", kSautNameCapacity);
  p.PointLatitude = ReadLatitude("Широта");
  p.PointLongitude = ReadLongitude("Долгота");
  p.SignalOffset = ReadInt16OrZero("Смещение, м");
  if (block) p.PointOrdinate = SautPointOrdinate(block->Params(), p.SignalOffset, p.StationsPoint == 1);
  p.HaulCode = ReadInt32("Код перегона");
  p.F_SL1 = ReadInt16("Частота шлейфа 1, кГц");
  p.L_SL1 = ReadFloat("Длина шлейфа 1, м");
  p.F_SL2 = ReadInt16OrZero("Частота шлейфа 2, кГц");
  p.L_SL2 = ReadFloat("Длина шлейфа 2, м");
  p.L_I = ReadFloat("Расст. между шлейфами, м");
  dm_->UpdateSaut(p.SautKey, p);
}

void TParamEditor::EditOtherObj() {
  TOtherObjectParams p;
  p.Name = ReadText("Название", kOtherObjNameCapacity);
  p.ObjOrdinate = ReadOrdinate("Ордината, км");
  p.ObjLatitude = ReadLatitude("Широта");
  p.ObjLongitude = ReadLongitude("Долгота");
  p.ObjLength = ReadInt16("Длина, м");
  p.ObjVariant = ReadPosition("Вид объекта");
  if (p.ObjVariant > 4) p.ObjVariant = -1;
  if (Edit) {
    auto* o = dynamic_cast<TOtherObject*>(branches_.CurrentObject());
    if (!o) throw ERailObjError("Текущий объект не является ж.-д. объектом!");
    p.OthObjKey = o->Params().OthObjKey;
    p.ParentKey = o->Params().ParentKey;
    dm_->UpdateOtherObj(p.OthObjKey, p);
  } else {
    TWay* way = branches_.CurrentWay();
    if (!way) throw ERailObjError("Не выбран текущий путь перегона!");
    p.ParentKey = way->ObjKey();
    dm_->OtherObjToBase(p);
    newOtherObject_ = true;
  }
  catalogue_.SaveObject(rocOtherObject, p.OthObjKey, CurrentLineKey());
}

void TParamEditor::EditKilometer() {
  auto* k = dynamic_cast<TKilometer*>(branches_.CurrentObject());
  if (!k) throw ERailObjError("Текущий объект не является километром!");
  TKilometerParams p = k->Params();
  p.KMLength = ReadFloat("Длина, м");
  if (p.KMLength <= 0) throw EParamValue("Длина километра должна быть больше 0!");
  dm_->UpdateKilometer(p, false);
}

// ---- creation routines ----

void TParamEditor::CreateBranch() {
  TBranchParams b;
  b.RoadKey = ReadRoadKey("Ж. д.");
  b.Division = ReadInt16("ШЧ");
  b.Even = ReadPosition("Напр. движ. от Ст.1 к Ст.2");
  TStationParams s1 = ReadStation(PickedStation1, 1, 1);
  TStationParams s2 = ReadStation(PickedStation2, 2, 2);
  THaulParams h;
  h.Traction = ReadPosition("Род тяги");
  h.SingleWay = ReadPosition("Однопутный");
  dm_->BranchToBase(b, s1, s2, h);
  catalogue_.SaveObject(rocBranch, b.BranchKey, b.BranchKey);
}

void TParamEditor::AddStationToEnd() {
  TBranchLine* line = branches_.CurrentBranch();
  auto* last = dynamic_cast<TStation*>(line->GetBranchItem(line->BranchItemsCount() - 1));
  if (!last) throw ERailObjError("Последний объект ветки не является станцией!");
  THaulParams h;
  h.BranchKey = line->BranchParams().BranchKey;
  h.Traction = ReadPosition("Род тяги");
  h.SingleWay = ReadPosition("Однопутный");
  TStationParams s2 = ReadStation(PickedStation2, 2, 1);
  s2.BranchKey = h.BranchKey;
  s2.NodeKey = -1;
  TStationParams s1 = last->Params();
  s1.StnKey = -1;
  dm_->AddStation(line->BranchParams(), s1, s2, h);
  catalogue_.SaveObject(rocStation, s2.StnKey, h.BranchKey);
}

void TParamEditor::AddStationToBegin() {
  TBranchLine* line = branches_.CurrentBranch();
  TStation* first = branches_.CurrentStation();
  if (!first) throw ERailObjError("Не выбрана станция!");
  TStationParams s1 = ReadStation(PickedStation2, 1, 1);
  s1.BranchKey = line->BranchParams().BranchKey;
  s1.NodeKey = -1;
  THaulParams h;
  h.BranchKey = s1.BranchKey;
  h.Traction = ReadPosition("Род тяги");
  h.SingleWay = ReadPosition("Однопутный");
  TStationParams s2 = first->Params();
  s2.StnKey = -1;
  dm_->AddStation(line->BranchParams(), s1, s2, h);
  catalogue_.SaveObject(rocStation, s1.StnKey, h.BranchKey);
}

void TParamEditor::InsertStation() {
  TBranchLine* line = branches_.CurrentBranch();
  TStation* cur = branches_.CurrentStation();
  if (!cur) throw ERailObjError("Не выбрана станция!");
  std::int16_t even = static_cast<std::int16_t>(line->BranchParams().Even);
  THaulParams before;
  before.BranchKey = line->BranchParams().BranchKey;
  before.Traction = ReadPosition("Род тяги", 1);
  before.SingleWay = ReadPosition("Однопутный", 1);
  before.Even = even;
  TStationParams s;
  s.NodeKey = cur->Params().NodeKey;
  s.EvenHaulKey = cur->Params().EvenHaulKey;
  s.OddHaulKey = cur->Params().OddHaulKey;
  s.BranchKey = before.BranchKey;
  s.Name = ReadText("Название", kStationNameCapacity, 2);
  if (Trim(s.Name).empty()) throw EParamValue("Не задано название станции!");
  s.AxisOrdinate = ReadOrdinate("Ордината оси, км");
  s.AxisLatitude = ReadLatitude("Широта оси");
  s.AxisLongitude = ReadLongitude("Долгота оси");
  s.AutoCorrection = ReadPosition("Автокоррекция ординаты");
  THaulParams after;
  after.BranchKey = before.BranchKey;
  after.Traction = ReadPosition("Род тяги", 2);
  after.SingleWay = ReadPosition("Однопутный", 2);
  after.Even = even;
  int n = cur->Number();
  auto* prev = n >= 2 ? dynamic_cast<TStation*>(line->GetBranchItem(n - 2)) : nullptr;
  int prevNode = prev ? prev->Params().NodeKey : -1;
  dm_->InsertStationToBase(before, after, s, prevNode);
  catalogue_.SaveObject(rocStation, s.StnKey, before.BranchKey);
}

void TParamEditor::NewBlocksGroup() {
  auto* way = dynamic_cast<THaulWay*>(branches_.CurrentWay());
  if (!way) throw ERailObjError("Не выбран текущий путь перегона!");
  TBlockParams p;
  p.WayKey = way->Params().HaulWayKey;
  p.BlockType = 1;
  p.SupplyFreq = ReadInt16("Питающая частота, Гц");
  p.KPT = TORBPrmPatterns::_012To057(ReadPosition("Тип КПТ"));
  p.Tonal = ReadPosition("Тональный");
  p.DielectricJoint = ReadPosition("Заканчивается изостыком");
  p.AutoCorrection = ReadPosition("Автокоррекция ординаты");
  p.Signal = ReadInt16("Номер старшего сигнала");
  if (p.Signal < 0) throw EParamValue("Номер старшего сигнала не может быть отрицательным!");
  std::vector<std::string> ordins;
  if (p.Signal != 0) {
    ordins = ReadOrdinateList("Ординаты сигн. точек, км");
    if (static_cast<int>(ordins.size()) != (p.Signal + 1) / 2)
      throw EParamValue("Число ординат сигнальных точек не соответствует номеру старшего сигнала!");
  }
  p.Even = way->Params().Even;
  p.RoadKey = ReadRoadKey("Ж. д.");
  p.Division = ReadInt16("ШЧ");
  p.SignalOffset = ReadInt16("Смещ. конца БУ от светоф., м");
  dm_->BlocksGroupToBase(p, ordins);
  catalogue_.SaveObject(rocHaulWay, way->Params().HaulWayKey, CurrentLineKey());
}

void TParamEditor::NewTranslGroup() {
  TBlock* block = branches_.CurrentBlock();
  if (!block) throw ERailObjError("Нулевой ключ объекта!");
  TTranslationParams p;
  p.TranslNumber = ReadInt16("Номер старшей трансляции");
  if (p.TranslNumber < 1) throw EParamValue("Номер старшей трансляции должен быть больше 0!");
  std::vector<std::string> ordins = ReadOrdinateList("Ординаты трансляций, км");
  if (static_cast<int>(ordins.size()) != p.TranslNumber)
    throw EParamValue("Число ординат трансляций не соответствует номеру старшей трансляции!");
  p.BlockKey = block->Params().BlockKey;
  dm_->TranslGroupToBase(p, ordins);
  catalogue_.SaveObject(rocBlock, p.BlockKey, CurrentLineKey());
}

void TParamEditor::NewJTCGroup() {
  TBlock* block = branches_.CurrentBlock();
  if (!block) throw ERailObjError("Нулевой ключ объекта!");
  int count = ReadInt16("Количество ТРЦ");
  if (count < 1) throw EParamValue("Количество ТРЦ должно быть больше 0!");
  TJTCParams p;
  p.JTCNumber = static_cast<std::int16_t>(count - 1);
  p.JTCGenerator = ReadPosition("Нач. РЦ заканч. генер.");
  p.StationsJTC = 0;
  p.BlockKey = block->Params().BlockKey;
  std::vector<std::string> names = ReadList("Названия");
  std::vector<std::string> ordins = ReadOrdinateList("Конечные ординаты ТРЦ, км");
  std::vector<std::string> freqs = ReadList("Несущие частоты ТРЦ, Гц");
  std::vector<std::string> mods = ReadList("Частоты модуляции ТРЦ, Гц");
  auto sized = [&](const std::vector<std::string>& l, const char* caption) {
    if (static_cast<int>(l.size()) != count)
      throw EParamValue("Число значений параметра " + Quoted(caption) + " не равно количеству ТРЦ!");
  };
  sized(names, "Названия");
  sized(ordins, "Конечные ординаты ТРЦ, км");
  sized(freqs, "Несущие частоты ТРЦ, Гц");
  sized(mods, "Частоты модуляции ТРЦ, Гц");
  for (const auto& n : names)
    if (Utf8Length(n) > kCircuitNameCapacity || Cp1251ToUtf8(Utf8ToCp1251(n)) != n)
      throw EParamValue("Неверное название ТРЦ: " + Quoted(n));
  for (const auto* list : {&freqs, &mods})
    for (const auto& v : *list) {
      int x = 0;
      if (!TryStrToInt(v, x) || x < 0 || x > 32767) throw EParamValue("Неверная частота ТРЦ: " + Quoted(v));
    }
  dm_->JTCSToBase(p, names, ordins, freqs, mods);
  catalogue_.SaveObject(rocBlock, p.BlockKey, CurrentLineKey());
}

void TParamEditor::CreateSaut() {
  TBlock* block = branches_.CurrentBlock();
  if (!block) throw ERailObjError("Нулевой ключ объекта!");
  const TBlockParams& b = block->Params();
  TSautParams p;
  p.Name = ReadText("Название", kSautNameCapacity);
  p.PointLatitude = ReadLatitude("Широта");
  p.PointLongitude = ReadLongitude("Долгота");
  p.SignalOffset = ReadInt16OrZero("Смещение, м");
  p.ParentKey = b.BlockKey;
  auto* way = dynamic_cast<TWay*>(block->RailParent());
  int index = way ? way->BlocksList().IndexOfObject(block) : 0;
  if (b.Signal != 0) {
    p.StationsPoint = 0;
    p.PointType = index != 0 ? 3 : 2;
  } else {
    p.StationsPoint = ReadPosition("Станционная");
    p.PointType = p.StationsPoint == 1 ? 1 : (way && way->BlocksCount() == 1 ? 2 : 0);
  }
  p.Even = b.Even;
  p.PointOrdinate = SautPointOrdinate(b, p.SignalOffset, p.PointType == 1);
  p.HaulCode = ReadInt32("Код перегона");
  p.F_SL1 = ReadInt16("Частота шлейфа 1, кГц");
  p.L_SL1 = ReadFloat("Длина шлейфа 1, м");
  p.F_SL2 = ReadInt16OrZero("Частота шлейфа 2, кГц");
  p.L_SL2 = ReadFloat("Длина шлейфа 2, м");
  p.L_I = ReadFloat("Расст. между шлейфами, м");
  dm_->SautToBase(p);
  catalogue_.SaveObject(rocSAUT, p.SautKey, CurrentLineKey());
}

// ---- ellipsis dialogs ----

void TParamEditor::EllipsisClick(int row) {
  if (!Editing || row < 0 || row >= Count()) return;
  switch (rows_[row].Kind) {
    case roptOrdinList: SignalOrdinatesDialog(row); break;
    case roptTranslOrdinList: TranslOrdinatesDialog(row); break;
    case roptJTCNames:
    case roptJTCOrdins:
    case roptJTCFreqs:
    case roptJTCMods: TonalDialog(row); break;
    case roptStations: PickStation(row); break;
    default: break;
  }
}

void TParamEditor::SignalOrdinatesDialog(int) {
  const std::string senior = Value("Номер старшего сигнала");
  int listRow = RowOf("Ординаты сигн. точек, км");
  if (Trim(senior).empty()) {
    prompts_.ShowWarning("Ввод ординат", "Сначала введите номер старшего сигнала!");
    return;
  }
  int n = -1;
  if (!TryStrToInt(Trim(senior), n) || n < 0) {
    // Not a number (or a negative one): no parity can match.
    prompts_.ShowWarning("Ввод ординат", "Номер старшего сигнала не соответствует четности / нечетности пути!");
    return;
  }
  if (n == 0) {
    int seniorRow = RowOf("Номер старшего сигнала");
    SetRowValue(listRow, "--");
    for (int r : {seniorRow, listRow}) {
      if (r < 0) continue;
      rows_[r].ReadOnly = true;
      rows_[r].Style = esSimple;
    }
    Changed();
    return;
  }
  auto* way = dynamic_cast<THaulWay*>(branches_.CurrentWay());
  int even = way ? way->Params().Even : 0;
  if ((n % 2 == 0) != (even == 1)) {
    prompts_.ShowWarning("Ввод ординат", "Номер старшего сигнала не соответствует четности / нечетности пути!");
    return;
  }
  TGroupEditorSetup s;
  s.Mode = TGroupEditorMode::Ordins;
  s.Caption = "Ординаты сигнальных точек";
  s.OrdinType = texts_.OrdinNotation();
  s.FloatItemCount = (n + 1) / 2;
  s.FloatListText = Value("Ординаты сигн. точек, км");
  std::string fixed;
  for (int k = n; k >= 1; k -= 2) fixed += (fixed.empty() ? "" : " ") + std::to_string(k);
  s.FixedListText = fixed;
  s.FixedCaption = "Номер сигнала";
  s.OrdinsColumnCaption = "Ордината сигнала, км";
  if (way) {
    std::string odd = texts_.StringFromOrdinate(way->Params().OddOrdinate);
    std::string ev = texts_.StringFromOrdinate(way->Params().EvenOrdinate);
    s.LeftOrdinate = even == 1 ? odd : ev;
    s.RightOrdinate = even == 1 ? ev : odd;
  }
  if (texts_.OrdinNotation() == ordntpSCB) s.RightOrdinate += " км";
  if (OpenGroupEditor && OpenGroupEditor(s)) {
    SetRowValue(listRow, s.FloatListText);
    Changed();
  }
}

void TParamEditor::TranslOrdinatesDialog(int) {
  const std::string senior = Value("Номер старшей трансляции");
  if (Trim(senior).empty()) {
    prompts_.ShowWarning("Ввод ординат", "Сначала введите номер старшей трансляции!");
    return;
  }
  int n = StrToIntDef(Trim(senior), 0);
  if (n < 1) {
    prompts_.ShowWarning("Ввод ординат", "Номер старшей трансляции должен быть больше 0!");
    return;
  }
  TGroupEditorSetup s;
  s.Mode = TGroupEditorMode::Ordins;
  s.Caption = "Ординаты трансляций";
  s.OrdinType = texts_.OrdinNotation();
  s.FloatItemCount = n;
  s.FloatListText = Value("Ординаты трансляций, км");
  std::string fixed;
  for (int k = n; k >= 1; --k) fixed += (fixed.empty() ? "" : " ") + std::to_string(k);
  s.FixedListText = fixed;
  s.FixedCaption = "Номер трансл.";
  s.OrdinsColumnCaption = "Ордината , км";
  if (TBlock* b = branches_.CurrentBlock()) {
    s.LeftOrdinate = texts_.StringFromOrdinate(b->Params().BeginOrdinate);
    s.RightOrdinate = texts_.StringFromOrdinate(b->Params().EndOrdinate);
  }
  if (texts_.OrdinNotation() == ordntpSCB) s.RightOrdinate += " км";
  if (OpenGroupEditor && OpenGroupEditor(s)) {
    SetRowValue(RowOf("Ординаты трансляций, км"), s.FloatListText);
    Changed();
  }
}

void TParamEditor::TonalDialog(int) {
  const std::string count = Value("Количество ТРЦ");
  const std::string first = Value("Нач. РЦ заканч. генер.");
  if (Trim(count).empty() || Trim(first).empty()) {
    prompts_.ShowWarning("Ввод параметров ТРЦ",
                         "Сначала заполните поля \"Нач. РЦ заканч. генер.\" и  \"Количество ТРЦ\"!");
    return;
  }
  int n = StrToIntDef(Trim(count), 0);
  if (n < 1) {
    prompts_.ShowWarning("Ввод параметров ТРЦ", "Количество ТРЦ должно быть больше 0!");
    return;
  }
  TORBPrmPatterns& pp = ORBPrmPatterns();
  TGroupEditorSetup s;
  s.Mode = TGroupEditorMode::TonalParams;
  s.Caption = "Параметры ТРЦ";
  s.OrdinType = texts_.OrdinNotation();
  s.FloatItemCount = n;
  s.TonalFreqColumnCaption = "Fнес., Гц";
  s.TonalFreqList = pp.TonalFreqList();
  s.TonalModList = pp.TonalModList();
  s.TonalModColumnCaption = "Fм., Гц";
  s.TonalNameColumnCaption = "Название";
  s.TonalNameListText = Value("Названия");
  s.FloatListText = Value("Конечные ординаты ТРЦ, км");
  s.TonalFreqListText = Value("Несущие частоты ТРЦ, Гц");
  s.TonalModListText = Value("Частоты модуляции ТРЦ, Гц");
  TBlock* block = branches_.CurrentBlock();
  if (block && branches_.CurrentWay()) {
    s.Block = block;
    if (const TJTC* last = PreviousLastJTC(block)) {
      s.LastJTCName = last->Params().Name;
      s.LastJTCFrequency = last->Params().Frequency;
      s.LastJTCModulation = last->Params().Modulation;
      s.LastJTCGenerator = last->Params().JTCGenerator;
    }
  }
  s.FirstGen = first == pp.GetFalseTrueCaption(1);
  std::string fixed;
  for (int k = 0; k < n; ++k) {
    bool gen = (k % 2 == 0) == s.FirstGen;
    fixed += (k ? " " : "") + std::string(gen ? "ГЕНЕРАТОР" : "ПРИЕМНИК");
  }
  s.FixedListText = fixed;
  s.FixedCaption = "Вид ТРЦ";
  s.OrdinsColumnCaption = "Ордината, км";
  if (block) {
    s.LeftOrdinate = texts_.StringFromOrdinate(block->Params().BeginOrdinate);
    s.RightOrdinate = texts_.StringFromOrdinate(TonalRightOrdinate(block->Params()));
  }
  if (texts_.OrdinNotation() == ordntpSCB) s.RightOrdinate += " км";
  if (OpenGroupEditor && OpenGroupEditor(s)) {
    SetRowValue(RowOf("Названия"), s.TonalNameListText);
    SetRowValue(RowOf("Конечные ординаты ТРЦ, км"), s.FloatListText);
    SetRowValue(RowOf("Несущие частоты ТРЦ, Гц"), s.TonalFreqListText);
    SetRowValue(RowOf("Частоты модуляции ТРЦ, Гц"), s.TonalModListText);
    Changed();
  }
}

void TParamEditor::PickStation(int row) {
  if (!dm_) return;
  std::string keptFilter = dm_->FindFltrName();
  TBranchLine* line = branches_.CurrentBranch();
  bool without = NewObjType != rocBranch;
  int branchKey = line ? LineKey(*line) : -1;
  try {
    if (dm_->FindStnOrHaul(true, false, "", without, branchKey, -1).empty()) {
      prompts_.ShowInfo("Поиск", "Нет ни одной станции!");
      dm_->SetFindFltrName(keptFilter);
      return;
    }
    TFindModel find(*dm_, branches_);
    find.UseBranchKey = false;
    find.OnlyStn = true;
    find.FindName.clear();
    find.WithoutCurrentBranch = without;
    find.SelectButton = true;
    find.FindWithSelect = false;
    find.WithoutStation = -1;
    dm_->SetRailStructFiltr(false);
    bool ok = OpenStationPicker && OpenStationPicker(find);
    dm_->SetFindFltrName(keptFilter);
    if (!ok || find.SelectedNodeKey() <= 0) return;
    TStationParams chosen;
    dm_->GetStnParams(find.SelectedNodeKey(), chosen);
    bool first = row > 0 && rows_[row - 1].Value == "Станция 1";
    TStationParams& mine = first ? PickedStation1 : PickedStation2;
    const TStationParams& other = first ? PickedStation2 : PickedStation1;
    if (other.StnKey > 0 && other.StnKey == chosen.StnKey) {
      prompts_.ShowWarning("Выбор станции",
                           "В качестве начальной и конечной станций перегона выбрана одна и та же станция!");
      return;
    }
    mine = chosen;
    SetRowValue(row, TrimRight(chosen.Name));
    rows_[row].ReadOnly = true;
    rows_[row].Style = esSimple;
    auto lock = [&](int r, const std::string& v) {
      if (r >= Count()) return;
      rows_[r].Value = v;
      rows_[r].ReadOnly = true;
      rows_[r].Style = esSimple;
    };
    lock(row + 2, texts_.StringFromLatitude(chosen.AxisLatitude));
    lock(row + 3, texts_.StringFromLongitude(chosen.AxisLongitude));
    if (row + 4 < Count()) {
      auto items = rows_[row + 4].PickItems();
      bool known = chosen.AutoCorrection >= 0 && chosen.AutoCorrection < static_cast<int>(items.size());
      lock(row + 4, known ? items[chosen.AutoCorrection] : rows_[row + 4].Value);
      rows_[row + 4].PickList.clear();
    }
    Changed();
  } catch (const std::exception& e) {
    dm_->SetFindFltrName(keptFilter);
    ShowErrorBox(prompts_, "Выбор станции", e);
  }
}

// ---- clipboard ----

namespace {

TClipBoardParamsType EditModeOf(const TRailObject& obj, const TBranchLine* line) {
  switch (obj.ObjType()) {
    case rocBranch:
      if (line && line->BranchType() == brtpRoute) return CLIPBOARD_EDIT_ROUTE_PARAMS;
      if (line && line->BranchType() == brtpSession) return CLIPBOARD_EDIT_SESSION_PARAMS;
      return CLIPBOARD_EDIT_BRANCH_PARAMS;
    case rocStation: return CLIPBOARD_EDIT_STATION_PARAMS;
    case rocHaul: return CLIPBOARD_EDIT_HAUL_PARAMS;
    case rocHaulWay: return CLIPBOARD_EDIT_HAUL_WAY_PARAMS;
    case rocBlock: return CLIPBOARD_EDIT_BLOCK_PARAMS;
    case rocTC: return CLIPBOARD_EDIT_TC_PARAMS;
    case rocJTC: return CLIPBOARD_EDIT_JTC_PARAMS;
    case rocTranslation: return CLIPBOARD_EDIT_TRANSLATION_PARAMS;
    case rocSAUT: return CLIPBOARD_EDIT_SAUT_PARAMS;
    case rocOtherObject: return CLIPBOARD_OTHER_PARAMS;
    case rocKilometer: return CLIPBOARD_EDIT_KILOMETER_PARAMS;
    default: return CLIPBOARD_NIL;
  }
}

TClipBoardParamsType NewModeOf(const TRailObject& obj) {
  switch (obj.ObjType()) {
    case rocStation: return CLIPBOARD_ADD_STATION_AFTER_PARAMS;
    case rocHaulWay: return CLIPBOARD_NEW_HAUL_WAY_PARAMS;
    case rocBlock: return CLIPBOARD_NEW_BLOCK_PARAMS;
    case rocJTC: return CLIPBOARD_NEW_JTC_PARAMS;
    case rocTranslation: return CLIPBOARD_NEW_TRANSLATION_PARAMS;
    case rocSAUT: return CLIPBOARD_NEW_SAUT_PARAMS;
    default: return CLIPBOARD_NIL;
  }
}

void SetNamed(TStringList& l, std::string_view caption, const std::string& value, int n = 1) {
  for (int i = 0; i < l.Count(); ++i)
    if (l.Names(i) == caption && --n == 0) {
      l.SetStrings(i, std::string(caption) + "=" + value);
      return;
    }
}

}  // namespace

std::string TParamEditor::CopyText(bool forAdding) {
  TRailObject* obj = branches_.CurrentObject();
  TStringList source;
  for (const auto& r : rows_) source.Add(r.Caption + "=" + r.Value);
  TStringList items;
  if (!forAdding || (obj && obj->ObjType() == rocOtherObject)) {
    if (!Editing) EditingObject = obj ? EditModeOf(*obj, branches_.CurrentBranch()) : CLIPBOARD_NIL;
    items.Add("RailObjectParamsType=" + std::to_string(static_cast<int>(EditingObject)));
    for (int i = 0; i < source.Count(); ++i) items.Add(source.Strings(i));
    return items.CommaText();
  }
  if (!Editing) EditingObject = obj ? NewModeOf(*obj) : CLIPBOARD_NIL;
  // The rows of the current object as the new-object editor of its kind shows them.
  TORBPrmPatterns& pp = ORBPrmPatterns();
  TStringList dest;
  auto common = [&] { TEditorTexts::ConvertEditPrmsToNew(*pp.CommonPatterns(), source, dest); };
  if (obj) switch (obj->ObjType()) {
      case rocStation: {
        auto* st = static_cast<TStation*>(obj);
        common();
        SetNamed(dest, "Тип объекта", pp.GetObjTypeCaption(rocStation), 1);
        dest.Add("Название=");
        common();
        SetNamed(dest, "Тип объекта", pp.GetObjTypeCaption(rocHaul), 2);
        TEditorTexts::ConvertEditPrmsToNew(*pp.HaulPrmPatterns(), source, dest);
        TBranchLine* line = branches_.CurrentBranch();
        THaul* before = line && st->Number() > 0 ? dynamic_cast<THaul*>(line->GetBranchItem(st->Number() - 1)) : nullptr;
        if (before) {
          SetNamed(dest, "Род тяги", pp.GetHaulTractionCaption(before->Params().Traction));
          SetNamed(dest, "Однопутный", pp.GetFalseTrueCaption(before->Params().SingleWay));
        } else {
          SetNamed(dest, "Род тяги", "");
        }
        common();
        SetNamed(dest, "Тип объекта", pp.GetObjTypeCaption(rocStation), 3);
        TEditorTexts::ConvertEditPrmsToNew(*pp.StationPrmPatterns(), source, dest);
        break;
      }
      case rocHaulWay:
        common();
        TEditorTexts::ConvertEditPrmsToNew(*pp.HaulWayPrmPatterns(), source, dest);
        break;
      case rocBlock:
        common();
        SetNamed(dest, "Тип объекта", "Блок-участки");
        TEditorTexts::ConvertEditPrmsToNew(*pp.BlockPrmPatterns(), source, dest);
        SetNamed(dest, "Ординаты сигн. точек, км", TEditorTexts::GetBlocksOrdins(*static_cast<TBlock*>(obj)));
        break;
      case rocTranslation:
        common();
        SetNamed(dest, "Тип объекта", "Трансляции");
        TEditorTexts::ConvertEditPrmsToNew(*pp.TranslPrmPatterns(), source, dest);
        SetNamed(dest, "Ординаты трансляций, км", TEditorTexts::GetTranslOrdins(*static_cast<TTranslation*>(obj)));
        break;
      case rocJTC: {
        auto* j = static_cast<TJTC*>(obj);
        common();
        TEditorTexts::ConvertEditPrmsToNew(*pp.JTCPrmPatterns(), source, dest);
        SetNamed(dest, "Количество ТРЦ", std::to_string(j->Params().JTCNumber + 1));
        SetNamed(dest, "Названия", TEditorTexts::GetJTCNames(*j));
        SetNamed(dest, "Конечные ординаты ТРЦ, км", TEditorTexts::GetJTCOrdins(*j));
        SetNamed(dest, "Частоты модуляции ТРЦ, Гц", TEditorTexts::GetJTCModulations(*j));
        SetNamed(dest, "Несущие частоты ТРЦ, Гц", TEditorTexts::GetJTCFrequencies(*j));
        break;
      }
      case rocSAUT:
        common();
        TEditorTexts::ConvertEditPrmsToNew(*pp.SautPrmPatterns(), source, dest);
        break;
      default: break;
    }
  items.Add("RailObjectParamsType=" + std::to_string(static_cast<int>(EditingObject)));
  for (int i = 0; i < dest.Count(); ++i) items.Add(dest.Strings(i));
  return items.CommaText();
}

bool TParamEditor::Paste(const std::string& text, bool reverse) {
  TStringList items;
  items.SetCommaText(text);
  if (items.Count() < 1 || items.Names(0) != "RailObjectParamsType") return false;
  int mode = StrToInt(items.ValueFromIndex(0));  // a non-number raises (the error box shows it)
  if (mode != EditingObject || mode == CLIPBOARD_NIL || items.Count() != Count() + 1) return false;
  for (int i = 0; i < Count(); ++i) {
    TParamRow& r = rows_[i];
    std::string caption = items.Names(i + 1);
    std::string v = items.ValueFromIndex(i + 1);
    if (!reverse) {
      if (r.Kind < roptNumber) continue;
    } else {
      if (r.Kind == roptGeoLatitude || r.Kind == roptGeoLongitude || r.Kind == roptPOrdinKMPM ||
          r.Kind == roptPOrdinKMM)
        continue;
      if (r.Kind >= roptOrdinList && r.Kind <= roptJTCMods && r.Kind != roptStations) {
        TStringList words;
        words.Delimiter = ' ';
        words.SetDelimitedText(v);
        TStringList back;
        back.Delimiter = ' ';
        for (int k = words.Count() - 1; k >= 0; --k) back.Add(words.Strings(k));
        v = back.DelimitedText();
      }
    }
    if (!caption.empty()) r.Caption = caption;
    r.Value = v;
  }
  Changed();
  return true;
}

}  // namespace orb
