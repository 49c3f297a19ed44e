/*
 * Keeps the table of caption and value rows behind the parameter panel and turns it into database
 * changes. Outside editing, ShowObject fills the rows from the current object; StartEdit or one of
 * the New methods rebuilds or marks them by the shared parameter patterns, sets the mode flags and
 * switches editing on. Apply then checks the database triggers, and EditObject passes through
 * Dispatch to the storing method that the flags and NewObjType select. EndEditing closes a stored
 * or cancelled edit, restoring the patterns and showing the object again. Rows are found by
 * caption or by position, so their order matters.
 */
#include "editor/core/param_editor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <utility>

#include "branches/branch_lines_catalogue.h"
#include "database/edit_check.h"
#include "database/firebird.h"
#include "database/udtmdlorb.h"
#include "editor/core/catalogue_view.h"
#include "editor/core/db_connection.h"
#include "editor/core/editor_settings.h"
#include "editor/core/editor_texts.h"
#include "editor/core/param_editor_detail.h"
#include "editor/core/small_dialogs.h"
#include "model/geo_operations.h"
#include "model/rail_objects.h"
#include "platform/cp1251.h"
#include "platform/format.h"
#include "platform/string_list.h"
#include "platform/user_messages.h"

namespace orb {

using param_editor_detail::EParamValue;
using param_editor_detail::PreviousLastJTC;
using param_editor_detail::Quoted;

namespace {

constexpr char kEditError[] = "Ошибка при редактировании БД";

std::vector<std::string> CommaItems(const std::string& text) {
  TStringList l;
  l.SetCommaText(text);
  return l.StringsVector();
}

// A coordinate in degrees is stored as a single-precision number: its
// seven decimals are those of the number the user stored ("55.4000000"),
// not of its nearest binary value ("55.4000020").
std::string CoordinateWithoutNoise(const std::string& caption, const std::string& value) {
  // Coordinates are recognised by their caption alone, because the rows of a shown object carry no
  // kind yet.
  if (caption.find("Широта") == std::string::npos && caption.find("Долгота") == std::string::npos) return value;
  double d = 0;
  if (!TryStrToFloatPoint(Trim(value), d)) return value;  // degrees, minutes and seconds
  char text[32];
  // For a float, to_chars writes the shortest digits that read back to the same float: 55.4000015
  // becomes "55.4", shown as 55.4000000. Without the cast to float the noise digits would be kept.
  const auto written = std::to_chars(text, text + sizeof text, static_cast<float>(d));
  if (written.ec != std::errc()) return value;
  double shortest = 0;
  if (std::from_chars(text, written.ptr, shortest).ec != std::errc()) return value;
  return FloatToStrPoint(shortest, 7);
}

}  // namespace

std::vector<std::string> TParamRow::PickItems() const { return CommaItems(PickList); }

// The filter limits typing only. SetValue does not consult it, so pasted text still needs its own
// checks.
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

// Tells SetValue where a comma may be turned into a point. The kilometre notations and coordinates
// are left out, so their text is stored as it was typed.
bool IsDecimalKind(TRailObjParmType kind) {
  switch (kind) {
    case roptFloat:
    case roptSignedFloat:
    case roptOrdinList:
    case roptTranslOrdinList:
    case roptJTCOrdins: return true;
    default: return false;
  }
}

// All or nothing: "12.5 -3" becomes "12,5 -3", while "1.2.3", a lone "-" or a text with one
// foreign word comes back unchanged, so names holding points are not altered.
std::string UserDecimalText(std::string_view value) {
  // Each word: an optional sign, digits and at most one point with digits.
  for (const std::string& word : BlankSeparatedWords(value)) {
    std::size_t i = word[0] == '-' ? 1 : 0;
    int digits = 0, points = 0;
    for (; i < word.size(); ++i) {
      if (word[i] >= '0' && word[i] <= '9') ++digits;
      else if (word[i] == '.') ++points;
      else return std::string(value);
    }
    if (digits == 0 || points > 1) return std::string(value);
  }
  std::string r(value);
  std::replace(r.begin(), r.end(), '.', ',');
  return r;
}

std::string UserDecimalsInText(std::string_view text) {
  std::string r(text);
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (std::size_t i = 1; i + 1 < r.size(); ++i)
    if (r[i] == '.' && digit(r[i - 1]) && digit(r[i + 1])) r[i] = ',';
  return r;
}

// Replaces commas without looking at the text around them, so the caller must first know that the
// value is numeric, as SetValue does through IsDecimalKind.
std::string StoredDecimalText(std::string_view value) {
  std::string r(value);
  std::replace(r.begin(), r.end(), ',', '.');
  return r;
}

// Converts an edit mask to the input widget's notation. A leading "!" and the part from the first
// ";" on are dropped, and the two digit codes trade places: "!99.00;1;_" becomes "00.99; ". The
// ending "; " makes a blank the filler of empty places. An empty mask stays empty, with no ending,
// so that no mask is set.
std::string InputMaskOf(std::string_view mask) {
  if (mask.empty()) return {};
  std::size_t start = mask[0] == '!' ? 1 : 0;
  std::size_t end = mask.find(';', start);
  std::string_view body = mask.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  std::string r;
  for (char c : body) {
    switch (c) {
      // The swap has to be done in one pass over the characters; two replacements in a row would
      // turn both codes into the same one.
      case '9': r += '0'; break;
      case '0': r += '9'; break;
      case 'L': r += 'A'; break;
      case 'l': r += 'a'; break;
      default: r += c;
    }
  }
  return r + "; ";
}

// A block with a signal gets its right ordinate 0.1 beyond the signal in the direction of the
// block: begin 10 and signal 12 give 12.1, begin 12 and signal 10 give 9.9. Equal ordinates count
// as rising.
float TonalRightOrdinate(const TBlockParams& b) {
  if (b.Signal == 0) return b.SignalOrdinate;
  return b.SignalOrdinate >= b.BeginOrdinate ? b.SignalOrdinate + 0.1f : b.SignalOrdinate - 0.1f;
}

// The offset is in thousandths of the ordinate's unit and is counted along the block. With 500
// from the end, a block from 10 to 12 gives 12.5 and one from 12 to 10 gives 9.5; a negative
// offset goes back against the direction. Equal ends count as falling.
float SautPointOrdinate(const TBlockParams& b, int signalOffset, bool atEnd) {
  float d = b.EndOrdinate > b.BeginOrdinate ? 1.0f : -1.0f;
  return static_cast<float>(signalOffset) * d / 1000.0f + (atEnd ? b.EndOrdinate : b.BeginOrdinate);
}

namespace param_editor_detail {
namespace {
using P = TORBPrmPatterns;
// The data module stores no auto-correction of a station's node: the row is
// shown, not offered for a change that would be lost.
constexpr TEditForm kEditForms[] = {
    {rocBranch, brtpRoute, nullptr, " Редактирование маршрута", CLIPBOARD_EDIT_ROUTE_PARAMS, "Название", roptText},
    {rocBranch, brtpSession, &P::SessionPrmPatterns, " Редактирование сеанса", CLIPBOARD_EDIT_SESSION_PARAMS, "Название",
     roptText},
    {rocBranch, brtpBranch, &P::BranchPrmPatterns, " Редактирование ветки", CLIPBOARD_EDIT_BRANCH_PARAMS, nullptr,
     roptHidden},
    {rocStation, brtpBranch, &P::StationPrmPatterns, " Редактирование станции", CLIPBOARD_EDIT_STATION_PARAMS,
     "Автокоррекция ординаты", roptReadOnly},
    {rocHaul, brtpBranch, &P::HaulPrmPatterns, " Редактирование перегона", CLIPBOARD_EDIT_HAUL_PARAMS, "Название",
     roptReadOnly},
    {rocHaulWay, brtpBranch, &P::HaulWayPrmPatterns, " Редактирование пути перегона", CLIPBOARD_EDIT_HAUL_WAY_PARAMS,
     nullptr, roptHidden},
    {rocBlock, brtpBranch, &P::BlockPrmPatterns, " Редактирование блок-участка", CLIPBOARD_EDIT_BLOCK_PARAMS, nullptr,
     roptHidden},
    {rocTC, brtpBranch, &P::TCPrmPatterns, " Редактирование РЦ", CLIPBOARD_EDIT_TC_PARAMS, nullptr, roptHidden},
    {rocJTC, brtpBranch, &P::JTCPrmPatterns, " Редактирование ТРЦ", CLIPBOARD_EDIT_JTC_PARAMS, nullptr, roptHidden},
    {rocTranslation, brtpBranch, &P::TranslPrmPatterns, " Редактирование трансляции",
     CLIPBOARD_EDIT_TRANSLATION_PARAMS, "Название", roptReadOnly},
    {rocSAUT, brtpBranch, &P::SautPrmPatterns, " Редактирование точки САУТ", CLIPBOARD_EDIT_SAUT_PARAMS, nullptr,
     roptHidden},
    {rocOtherObject, brtpBranch, &P::OtherObjPrmPatterns, " Редактирование другого объекта", CLIPBOARD_OTHER_PARAMS,
     nullptr, roptHidden},
    {rocKilometer, brtpBranch, &P::KilometerPrmPatterns, " Редактирование километра",
     CLIPBOARD_EDIT_KILOMETER_PARAMS, nullptr, roptHidden},
};
}  // namespace

// Null means that the kind has no edit form, as with a branch node; StartEdit then refuses. A new
// form needs just a table entry, with brtpBranch as the role for kinds other than rocBranch.
const TEditForm* EditFormOf(const TRailObject& obj, const TBranchLine* line) {
  TRailObjConst kind = obj.ObjType();
  // A branch line is edited as its role; every other object as its kind.
  TBranchType role = kind == rocBranch && line ? line->BranchType() : brtpBranch;
  for (const TEditForm& f : kEditForms)
    if (f.Kind == kind && f.Line == role) return &f;
  return nullptr;
}

// Gives the circuit that comes directly before the block's first one. Null covers a null block,
// one outside a way, the first block of a way, and a previous block without circuits, so callers
// must test the result.
const TJTC* PreviousLastJTC(const TBlock* block) {
  auto* way = block ? dynamic_cast<const TWay*>(block->RailParent()) : nullptr;
  if (!way) return nullptr;
  int index = way->BlocksList().IndexOfObject(const_cast<TBlock*>(block));
  if (index <= 0) return nullptr;
  const TBlock* prev = way->GetBlock(index - 1);
  if (!prev || prev->JTCsCount() == 0) return nullptr;
  return prev->GetJTC(prev->JTCsCount() - 1);
}

}  // namespace param_editor_detail

TParamEditor::TParamEditor(TORBBranches& branches, TdtmdlORB* dm, TCatalogueController& catalogue,
                           IUserPrompts& prompts, const TEditorTexts& texts)
    : branches_(branches), dm_(dm), catalogue_(catalogue), prompts_(prompts), texts_(texts) {}

// ---- rows ----

int TParamEditor::RowOf(std::string_view caption, int n) const {
  // Captions repeat when a form describes several objects, so n, counted from 1, says which match
  // is wanted: 2 finds the second station's row in the new-branch form. The count goes down on a
  // matching caption only.
  for (int i = 0; i < Count(); ++i)
    if (rows_[i].Caption == caption && --n == 0) return i;
  return -1;
}

// A missing row and an empty value give the same empty string; use RowOf where the difference
// matters.
std::string TParamEditor::Value(std::string_view caption, int n) const {
  int i = RowOf(caption, n);
  return i < 0 ? std::string() : rows_[i].Value;
}

// While an object is merely shown, each existing row can be selected; in editing, captions and
// read-only kinds are passed over.
bool TParamEditor::Selectable(int row) const {
  if (row < 0 || row >= Count()) return false;
  if (!Editing) return true;
  return rows_[row].Kind != roptReadOnly && rows_[row].Kind != roptCaption;
}

// The user's way into a row. False leaves the row as it was and sends no notice.
bool TParamEditor::SetValue(int row, const std::string& value) {
  if (!Editing || !Selectable(row)) return false;
  TParamRow& r = rows_[row];
  // A pick-list row may be marked read-only against free typing and still take a value, provided
  // that the value is one of its items.
  if (r.ReadOnly && r.Style != esPickList) return false;
  if (r.Style == esPickList) {
    auto items = r.PickItems();
    if (std::find(items.begin(), items.end(), value) == items.end()) return false;
  }
  // A decimal number may come with the user's comma.
  r.Value = IsDecimalKind(r.Kind) ? StoredDecimalText(value) : value;
  Changed();
  return true;
}

// The program's way into a row: no check of mode or kind, no change of the decimal comma and no
// notice, so the caller ends with Changed. A row out of range is ignored, which lets callers pass
// the -1 of RowOf straight in.
void TParamEditor::SetRowValue(int row, const std::string& value) {
  if (row >= 0 && row < Count()) rows_[row].Value = value;
}

// Row 0 holds the object's title, not a parameter, so the test starts at 1.
bool TParamEditor::AllParamsEmpty() const {
  for (int i = 1; i < Count(); ++i)
    if (!rows_[i].Value.empty()) return false;
  return true;
}

// A value of blanks counts as empty. EditObject uses the result as an index at once, so a row must
// be found here whenever AllFieldsFilled reports false.
int TParamEditor::FirstEmptyRow() const {
  // Rows the user cannot fill (shown values of the object) do not count.
  for (int i = 0; i < Count(); ++i) {
    const TParamRow& r = rows_[static_cast<std::size_t>(i)];
    if (r.Kind != roptReadOnly && r.Kind != roptCaption && Trim(r.Value).empty()) return i;
  }
  return -1;
}

void TParamEditor::Changed() {
  if (RowsChanged) RowsChanged();
}

// Rebuilds the rows from the object's comma text of name=value items. Out of editing the stored
// values are read again first; in editing the object is shown as loaded. A null object leaves an
// empty table. The rows are filled and announced before the warning appears, so the panel is
// already up to date behind the message.
void TParamEditor::ShowObject(const TRailObject* obj) {
  rows_.clear();
  // A read of the stored values that fails is told, and the values it would
  // have replaced are shown as not read (they are what was loaded before).
  std::string failure, failureTitle;
  if (obj && !Editing) {
    try {
      if (dm_)
        dm_->ReadAgainAfterRestart([&] { ReloadStoredValues(const_cast<TRailObject&>(*obj)); });
      else
        ReloadStoredValues(const_cast<TRailObject&>(*obj));
    } catch (const EObjectDeleted& e) {
      failure = e.what();
      failureTitle = kConflictTitle;
      // An empty title silences the warning below, while the failure text stays set and still
      // marks the values as not read.
      if (failure == toldDeleted_) failureTitle.clear();  // told by "Применить" a moment ago
    } catch (const std::exception& e) {
      failure = e.what();
      failureTitle = kConnectionTitle;
    }
  }
  if (obj) {
    TStringList l;
    l.SetCommaText(obj->ParamStrings());
    for (int i = 0; i < l.Count(); ++i) {
      TParamRow r;
      // An item without "=" is a title, and its whole text becomes the caption.
      r.Caption = l.Names(i).empty() && l.Strings(i).find('=') == std::string::npos ? l.Strings(i) : l.Names(i);
      r.Value = CoordinateWithoutNoise(r.Caption, l.ValueFromIndex(i));
      r.ReadOnly = true;
      // Row 0 is the title and not a value from the database, so it is not marked.
      r.NotRead = !failure.empty() && i > 0;
      rows_.push_back(std::move(r));
    }
  }
  Changed();
  // The silence holds for one showing; a later failure with the same text is told again.
  toldDeleted_.clear();
  if (!failure.empty() && !failureTitle.empty()) prompts_.ShowWarning(failureTitle, failure);
}

// A row's read-only flag, style, mask and pick list all follow from its kind. Change the kind
// through this method, or the row would keep the editing properties of its former one.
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

// The defaults table is searched by the object's caption and the parameter's caption, and the
// first match counts. If it cannot be read, the value is empty and the form still opens, for the
// user to fill in.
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

// Hidden patterns make no row at all, so hiding or showing one moves the rows after it. Callers
// that address rows by number depend on this, and must set NewType before they call.
void TParamEditor::AddPatternRows(const TParamPatterns& patterns) {
  for (int i = 0; i < patterns.Count(); ++i) {
    const TParamPattern* p = patterns.GetPattern(i);
    if (p->NewType == roptHidden) continue;
    AppendRow(p->NewCaption(), DefaultValue(patterns, *p), p->NewType);
  }
}

// The counterpart for an existing object: rows already filled by ShowObject get their kind from
// EditType and keep their values. A pattern whose caption is not shown is skipped, and a repeated
// caption is marked at its first row only.
void TParamEditor::MarkPatternRows(const TParamPatterns& patterns) {
  for (int i = 0; i < patterns.Count(); ++i) {
    const TParamPattern* p = patterns.GetPattern(i);
    if (p->EditType == roptHidden) continue;
    int row = RowOf(p->Caption);
    if (row >= 0) SetKind(rows_[row], p->EditType);
  }
}

// ---- modes ----

bool TParamEditor::BranchesShown() const { return catalogue_.SelBranchType() == sbtBranches; }

void TParamEditor::EnterEditMode() {
  Editing = true;
  PasteEnabled = true;
  if (ModeChanged) ModeChanged();
}

// Comes first in the New methods: it wipes the rows, the picked stations and the insert and group
// flags, so whatever a caller sets before this call is lost. ModeChanged fires while the table is
// still empty, which is why callers finish with Changed.
void TParamEditor::PrepareNewObject(bool allowReversePaste, std::string hintTitle, std::string hintBody) {
  Edit = false;
  InsertBefore = AddToBegin = BlocksGroup = false;
  newOtherObject_ = false;
  rows_.clear();
  PickedStation1 = TStationParams{};
  PickedStation2 = TStationParams{};
  HintTitle = std::move(hintTitle);
  HintBody = std::move(hintBody);
  ReversePasteEnabled = allowReversePaste;
  EnterEditMode();
}

// Common end of a stored, cancelled or abandoned edit.
void TParamEditor::EndEditing() {
  // Must be cleared before ShowObject below, which reads the stored values again only out of
  // editing.
  Editing = false;
  Edit = false;
  EditAllWayBlocks = false;
  BlocksGroup = false;
  RouteCreating = false;
  PasteEnabled = ReversePasteEnabled = false;
  EditingObject = CLIPBOARD_NIL;
  HintTitle.clear();
  HintBody.clear();
  // The forms change NewType in the shared patterns; without this step a row hidden for one form
  // would be missing from the next.
  ORBPrmPatterns().RestoreDefaultPatternTypes();
  ShowObject(branches_.CurrentObject());
  if (ModeChanged) ModeChanged();
}

// A route has no rows here and is stored by the ApplyRoute callback. PrepareNewObject switches
// pasting on and reports the mode, so pasting is switched off after it and the mode is reported a
// second time.
void TParamEditor::StartRoute(const std::string& hintTitle, const std::string& hintBody) {
  PrepareNewObject(false, hintTitle, hintBody);
  PasteEnabled = false;
  RouteCreating = true;
  EditingObject = CLIPBOARD_NIL;
  Changed();
  if (ModeChanged) ModeChanged();
}

// Opens the selected object for editing, or all blocks of the way when EditAllWayBlocks was set
// beforehand. That flag counts only on a way or a block. False means that editing was not switched
// on.
bool TParamEditor::StartEdit() {
  TRailObject* obj = branches_.CurrentObject();
  TBranchLine* line = branches_.CurrentBranch();
  // A line of the catalogue folder or an outside district is not the
  // database's: its keys would name other objects there.
  if (!obj || !line || !catalogue_.DatabaseLinesShown()) return false;
  TORBPrmPatterns& pp = ORBPrmPatterns();
  TRailObjConst kind = obj->ObjType();
  bool group = (kind == rocHaulWay || kind == rocBlock) && EditAllWayBlocks;
  if (group && !branches_.CurrentWay()) throw ERailObjError("Не выбран текущий путь перегона!");
  ShowObject(obj);
  // Edit stays false for a group; EditObject and Dispatch recognise that case by EditAllWayBlocks
  // instead.
  Edit = !group;
  ReversePasteEnabled = false;
  HintBody.clear();
  groupSeen_.clear();
  if (group) {
    // The values of the selected object do not apply to a group, so its rows are thrown away and
    // built from the patterns, with default values.
    rows_.clear();
    TParamPatterns& b = *pp.BlockPrmPatterns();
    // The types are changed before AddObjectRows because that call reads them: parameters hidden
    // here get no row in the group form.
    for (const char* key : {"Name", "Signal", "BeginOrdinate", "SignalOrdinate", "SignalLatitude", "SignalLongitude",
                            "BlockLength", "LengthDeviation", "RoadName", "Division"})
      b.FindPattern(key)->NewType = roptHidden;
    b.FindPattern("SupplyFreq")->NewType = roptSupplyFreq;
    b.FindPattern("DielectricJoint")->NewType = roptFalseTrue;
    b.FindPattern("AutoCorrection")->NewType = roptFalseTrue;
    AddObjectRows(b);
    SetRowValue(0, "Блок-участки");
    HintTitle = " Редактирование всех БУ пути перегона";
    EditingObject = CLIPBOARD_EDIT_BLOCK_GROUP_PARAMS;
  } else {
    const param_editor_detail::TEditForm* form = param_editor_detail::EditFormOf(*obj, line);
    if (!form) return false;
    // The order gives the later step the last word: common patterns, then those of the object,
    // then the form's own caption, then the rule for the way's direction.
    MarkPatternRows(*pp.CommonPatterns());
    if (form->Patterns) MarkPatternRows(*(pp.*form->Patterns)());
    auto setKindOf = [&](std::string_view caption, TRailObjParmType k) {
      int row = RowOf(caption);
      if (row >= 0) SetKind(rows_[row], k);
    };
    if (form->OwnCaption) setKindOf(form->OwnCaption, form->OwnKind);
    // A way with block sections keeps its direction: the sections were laid out along it.
    auto* way = dynamic_cast<TWay*>(obj);
    if (kind == rocHaulWay && way && way->BlocksCount() > 0) setKindOf("Четный", roptReadOnly);
    if (kind == rocBlock) BlocksGroup = false;
    HintTitle = form->Hint;
    EditingObject = form->Mode;
  }
  FocusRow = kind == rocHaul ? 2 : 1;
  while (FocusRow < Count() && !Selectable(FocusRow)) ++FocusRow;
  EnterEditMode();
  Changed();
  return true;
}

// The common patterns give one row, the title, so an object's block of rows starts with its title
// and its own parameters follow.
void TParamEditor::AddObjectRows(const TParamPatterns& patterns) {
  AddPatternRows(*ORBPrmPatterns().CommonPatterns());
  AddPatternRows(patterns);
}

// NewObjType is what EditObject hands to Dispatch for a new object, so a form that does not come
// through here has to set it itself. Focus goes to the first row below the title.
void TParamEditor::NewObjectRows(TRailObjConst kind, const TParamPatterns& patterns, const std::string& caption,
                                 TClipBoardParamsType mode) {
  NewObjType = kind;
  AddObjectRows(patterns);
  SetRowValue(0, caption);
  EditingObject = mode;
  FocusRow = 1;
}

// Takes two rows, a title and the name. The station already exists and serves as a fixed end for
// the new haul, so its name is read-only.
void TParamEditor::AppendStationRows(const TRailObject& station) {
  AddPatternRows(*ORBPrmPatterns().CommonPatterns());
  AppendRow("Название", TrimRight(station.ObjName()), roptReadOnly);
}

// Titles alternate, starting with a station, so the row numbers must be given in the order of the
// line: station, haul, station.
void TParamEditor::CaptionObjectRows(std::initializer_list<int> rows) {
  bool station = true;
  for (int row : rows) {
    SetRowValue(row, station ? "Станция" : "Перегон");
    station = !station;
  }
}

// Needs the data module. If the railway is not found, both rows keep their defaults; the division
// is not shown without its railway.
void TParamEditor::ShowRoadOf(int roadKey, std::optional<int> division) {
  int road = dm_->FindRailNumberByKey(roadKey);
  if (road < 0) return;
  SetRowValue(RowOf("Ж. д."), dm_->RailDivisionsList()[road]->Name());
  if (division) SetRowValue(RowOf("ШЧ"), std::to_string(*division));
}

// Describes two stations and the haul between them in one table. Unlike the other New methods it
// switches the catalogue to branches itself, where they refuse.
bool TParamEditor::NewBranch() {
  TORBPrmPatterns& pp = ORBPrmPatterns();
  if (catalogue_.SelBranchType() != sbtBranches) catalogue_.CatalogueComboChange(sbtBranches, true);
  PrepareNewObject(
      false, " Добавление новой ветки.",
      " Для добавления введите параметры первых двух станций ветки и перегона между ними. Значение параметра "
      "\"Напр. движ. от Ст1. к Ст. 2\" указывает в каком направлении (четном или нечетном) будет происходить ввод "
      "станций ветки (направление движения от первой станции ветки ко второй, от второй к третьей и т. д.). ");
  // The direction is asked once, in the haul's rows; the types must be set before the rows are
  // added below.
  pp.BranchPrmPatterns()->FindPattern("Even")->NewType = roptHidden;
  pp.HaulPrmPatterns()->FindPattern("Even")->NewType = roptOddEven;
  NewObjectRows(rocBranch, *pp.BranchPrmPatterns(), "Ветка", CLIPBOARD_NEW_BRANCH_PARAMS);
  AddObjectRows(*pp.StationPrmPatterns());
  AddObjectRows(*pp.HaulPrmPatterns());
  AddObjectRows(*pp.StationPrmPatterns());
  // Title positions follow from the row counts: the branch takes rows 0 to 2, the first station 3
  // to 8, the haul with its direction 9 to 12, and the second station starts at 13. A pattern
  // added or hidden means new numbers here.
  SetRowValue(3, "Станция 1");
  SetRowValue(9, "Перегон");
  SetRowValue(13, pp.GetObjTypeCaption(rocStation) + " 2");
  if (dm_ && dm_->FltrRoad() > 0)
    ShowRoadOf(dm_->FltrRoad(), dm_->FltrDivis() > 0 ? std::optional<int>(dm_->FltrDivis()) : std::nullopt);
  Changed();
  return true;
}

// The checks come before PrepareNewObject, so a refusal leaves the shown rows and the mode alone.
bool TParamEditor::NewStationAtEnd() {
  if (!BranchesShown()) return false;
  TBranchLine* line = branches_.CurrentBranch();
  if (!line || line->BranchType() != brtpBranch || line->BranchItemsCount() == 0) return false;
  TORBPrmPatterns& pp = ORBPrmPatterns();
  PrepareNewObject(false, " Добавление перегона и станции в конец ветки");
  NewObjType = rocStation;
  AppendStationRows(*line->GetBranchItem(line->BranchItemsCount() - 1));
  AddObjectRows(*pp.HaulPrmPatterns());
  AddObjectRows(*pp.StationPrmPatterns());
  // The existing station takes rows 0 and 1, the haul 2 to 4, and the new station starts at 5. The
  // haul has one row fewer than in NewBranch because its direction is not asked, and focus goes to
  // 3, its first parameter.
  CaptionObjectRows({0, 2, 5});
  InsertBefore = AddToBegin = false;
  EditingObject = CLIPBOARD_ADD_STATION_AFTER_PARAMS;
  FocusRow = 3;
  Changed();
  return true;
}

// Has two forms. Before station 0 a station and one haul are put in front; elsewhere the haul on
// the left is replaced by a new station with a haul on either side. InsertBefore is set in both,
// and AddToBegin tells them apart in Dispatch.
bool TParamEditor::NewStationBefore() {
  if (!BranchesShown()) return false;
  TBranchLine* line = branches_.CurrentBranch();
  TStation* station = branches_.CurrentStation();
  if (!line || line->BranchType() != brtpBranch || !station) return false;
  TORBPrmPatterns& pp = ORBPrmPatterns();
  int n = station->Number();
  if (n == 0) {
    PrepareNewObject(false, " Добавление станции и перегона в начало ветки");
    NewObjType = rocStation;
    AddObjectRows(*pp.StationPrmPatterns());
    AddObjectRows(*pp.HaulPrmPatterns());
    AppendStationRows(*station);
    // Here the new station comes first with rows 0 to 5, then the haul with 6 to 8, then the
    // existing station from 9.
    CaptionObjectRows({0, 6, 9});
    InsertBefore = AddToBegin = true;
    EditingObject = CLIPBOARD_ADD_STATION_BEFORE_PARAMS;
    FocusRow = 1;
  } else {
    // Stations and hauls alternate, so the previous station is two items back: for station 2 it is
    // item 0, and item 1 is the haul to be removed.
    TRailObject* prev = line->GetBranchItem(n - 2);
    // Asked before PrepareNewObject, so "Отмена" leaves the window as it was.
    if (!AskOkCancel(prompts_, "Вставка станции в середину ветки",
                     "При вставке станции в середину ветки будет удален перегон " + TrimRight(prev->ObjName()) +
                         " - " + TrimRight(station->ObjName()) +
                         ".\r\nВы действительно хотите вставить новую станцию?"))
      return false;
    PrepareNewObject(false, " Добавление станции и соседних перегонов");
    NewObjType = rocStation;
    AppendStationRows(*prev);
    AddObjectRows(*pp.HaulPrmPatterns());
    pp.StationPrmPatterns()->FindPattern("Name")->NewType = roptText;
    AddObjectRows(*pp.StationPrmPatterns());
    AddObjectRows(*pp.HaulPrmPatterns());
    AppendStationRows(*station);
    // Rows in order: old station 0 and 1, haul 2 to 4, new station 5 to 10, haul 11 to 13, old
    // station from 14.
    CaptionObjectRows({0, 2, 5, 11, 14});
    InsertBefore = true;
    AddToBegin = false;
    // Same mode as for a station added at the end, so the mode alone does not identify this form;
    // the storing step is chosen by InsertBefore.
    EditingObject = CLIPBOARD_ADD_STATION_AFTER_PARAMS;
    FocusRow = 3;
  }
  Changed();
  return true;
}

bool TParamEditor::NewWay() {
  if (!BranchesShown()) return false;
  if (!branches_.CurrentHaul()) return false;
  PrepareNewObject(
      false, " Добавление пути по перегону",
      " Ордината Н (Ч) - ордината входного светофора следующей станции в нечетном (четном) направлении. Ордината Н "
      "(Ч) будет конечной ординатой для нечетного (четного) пути и начальной ординатой для четного (нечетного) пути "
      "при движении в правильном направлении. Возм. движ. по неправ. пути - устанавливается в значение \"да\" для "
      "пути перегона, на котором сигнальные точки присутствуют только в одном направлении (в обратном направлении "
      "при движении по \"неправильному пути\" движение осуществляется только по локомотивной сигнализации). Для "
      "пути, у которого есть сигналы в обоих направлениях этот параметр должен быть установлен в значение \"нет\", а "
      "сам путь в БД заносится как два пути - один в четном, и один в нечетном направлениях.");
  NewObjectRows(rocHaulWay, *ORBPrmPatterns().HaulWayPrmPatterns(), ORBPrmPatterns().GetObjTypeCaption(rocHaulWay),
                CLIPBOARD_NEW_HAUL_WAY_PARAMS);
  Changed();
  return true;
}

bool TParamEditor::NewBlocks() {
  if (!BranchesShown()) return false;
  TWay* way = branches_.CurrentWay();
  if (!way) return false;
  PrepareNewObject(true, " Добавление блок-участков");
  // Set after PrepareNewObject, which clears it. It sends Dispatch to NewBlocksGroup instead of
  // EditBlock.
  BlocksGroup = true;
  NewObjectRows(rocBlock, *ORBPrmPatterns().BlockPrmPatterns(), "Блок-участки", CLIPBOARD_NEW_BLOCK_PARAMS);
  TBranchLine* line = branches_.CurrentBranch();
  // Railway and division are taken over from the branch, in place of the pattern defaults.
  if (dm_ && line && line->BranchType() == brtpBranch)
    ShowRoadOf(line->BranchParams().RoadKey, line->BranchParams().Division);
  Changed();
  return true;
}

bool TParamEditor::NewTranslations() {
  if (!BranchesShown()) return false;
  if (!branches_.CurrentBlock()) return false;
  PrepareNewObject(
      true, " Добавление новых трансляций",
      " При добавлении трансляций старшей трансляцией (трансляцией с большим номером) считается первая трансляция  "
      "по ходу движения от светофора предыдущего БУ к светофору текущего БУ.");
  NewObjectRows(rocTranslation, *ORBPrmPatterns().TranslPrmPatterns(), "Трансляции", CLIPBOARD_NEW_TRANSLATION_PARAMS);
  Changed();
  return true;
}

bool TParamEditor::NewJTCs() {
  if (!BranchesShown()) return false;
  TBlock* block = branches_.CurrentBlock();
  if (!block) return false;
  TORBPrmPatterns& pp = ORBPrmPatterns();
  PrepareNewObject(
      true, " Добавление новых ТРЦ.",
      "При вводе параметров ТРЦ можно использовать режим \"автозаполнение\", нажав в окне \"Параметры ТРЦ\" кнопку "
      "\"Автозаполнение\", или нажав правую кнопку мыши и выбрав в контекстном меню пункт \"Автозаполнение\", или "
      "применив сочетание клавиш \"Ctrl + A\". Режим действует на все поля, кроме полей ординат. Заполнение "
      "происходит по данным первой ТРЦ БУ, если они уже введены. Если данные первой ТРЦ БУ не введены, то "
      "используются данные последней ТРЦ предыдущего БУ.");
  NewObjectRows(rocJTC, *pp.JTCPrmPatterns(), "ТРЦ", CLIPBOARD_NEW_JTC_PARAMS);
  // Generators alternate along the way, so the value of the last circuit of the previous block is
  // turned over: 1 gives the caption of 0, and 0 that of 1. Without such a circuit the default
  // stays.
  if (const TJTC* last = PreviousLastJTC(block)) SetRowValue(2, pp.GetFalseTrueCaption(1 - last->Params().JTCGenerator));
  Changed();
  return true;
}

bool TParamEditor::NewSaut() {
  if (!BranchesShown()) return false;
  TBlock* block = branches_.CurrentBlock();
  if (!block) {
    prompts_.ShowWarning("Добавление точки САУТ", "Нулевой ключ объекта!");
    return false;
  }
  TORBPrmPatterns& pp = ORBPrmPatterns();
  PrepareNewObject(false, " Добавление новой точки САУТ");
  bool signal = block->Params().Signal != 0;
  // On a block with a signal the station flag is fixed: the row is made read-only before it is
  // built and gets its value "нет" after, over any default.
  if (signal) pp.SautPrmPatterns()->FindPattern("StationsPoint")->NewType = roptReadOnly;
  NewObjectRows(rocSAUT, *pp.SautPrmPatterns(), pp.GetObjTypeCaption(rocSAUT), CLIPBOARD_NEW_SAUT_PARAMS);
  if (signal) SetRowValue(RowOf("Станционная"), "нет");
  Changed();
  return true;
}

bool TParamEditor::NewOther() {
  if (!BranchesShown()) return false;
  if (!branches_.CurrentBlock() || !branches_.CurrentWay()) return false;
  PrepareNewObject(false, " Добавление нового ж.-д. объекта");
  NewObjectRows(rocOtherObject, *ORBPrmPatterns().OtherObjPrmPatterns(),
                ORBPrmPatterns().GetObjTypeCaption(rocOtherObject), CLIPBOARD_OTHER_PARAMS);
  Changed();
  return true;
}

// ---- applying ----

bool TParamEditor::Apply() {
  // False keeps the user's input in the form, except where the triggers stay inactive or
  // EditObject itself ends the edit.
  if (!Editing) return false;
  if (!dm_) return false;
  bool active = false;
  try {
    // Nothing is stored while the triggers are inactive. They are repaired with the connection
    // closed, and the check is repeated after reconnecting, so the script's own report of success
    // is not enough.
    active = dm_->CheckDatabaseTriggers();
    if (!active) {
      dm_->DisConnect();
      bool repaired = dm_->SetTriggersToActive("set_triggers_to_active.sql", SQLDir, LogDir);
      dm_->Connect("BDEDITOR");
      active = repaired && dm_->CheckDatabaseTriggers();
    }
  } catch (const std::exception& e) {
    ShowErrorBox(prompts_, FailureTitle(e, kEditError), e);
    return false;
  }
  if (!active) {
    prompts_.ShowWarning("Ошибка редактирования БД", "Триггеры БД неактивны!");
    Cancel();
    return false;
  }
  if (RouteCreating) {
    // Without an ApplyRoute callback the route counts as not stored, and the form stays open.
    bool stored = ApplyRoute && ApplyRoute();
    if (stored) EndEditing();
    return stored;
  }
  return EditObject();
}

void TParamEditor::Cancel() {
  // The callback has to run before EndEditing, which clears RouteCreating.
  if (RouteCreating && CancelRoute) CancelRoute();
  EndEditing();
}

std::int32_t TParamEditor::CurrentLineKey() const {
  TBranchLine* line = branches_.CurrentBranch();
  return line ? LineKey(*line) : 0;
}

// Stores the form and refreshes the catalogue. A failed store is rolled back first, before any
// message waits for the user, so no transaction stays open meanwhile. Lock conflicts and other
// database errors keep the form open for another try; a deleted object or a declined conflict ends
// the edit.
bool TParamEditor::EditObject() {
  if (!AllFieldsFilled()) {
    // The message names the first empty field; the panel puts the cursor there.
    const TParamRow& empty = rows_[static_cast<std::size_t>(FirstEmptyRow())];
    prompts_.ShowWarning("Ошибка при добавлении объекта", "Не все поля заполнены!\n" + Quoted(empty.Caption));
    return false;
  }
  TRailObject* obj = branches_.CurrentObject();
  // An edit takes its kind from the current object, a new object from the form that was opened.
  TRailObjConst kind = (Edit || EditAllWayBlocks) ? (obj ? obj->ObjType() : rocNil) : NewObjType;
  newOtherObject_ = false;
  for (bool again = true; again;) {
    again = false;
    // The object as the user saw it, to tell what another user changed.
    const std::string shown = obj ? obj->ParamStrings() : std::string();
    try {
      Dispatch(kind);
    } catch (const EEditConflict& e) {
      dm_->Rollback();
      // If the user agrees, the same rows are dispatched again. The text in "shown" is taken anew
      // on that turn, so a further conflict is judged against the object as it is by then.
      if (AskApplyOverConflict(e, obj, shown)) {
        again = true;
        continue;
      }
      // "Отмена": the user's input is dropped; the object shows what is stored.
      EndEditing();
      return false;
    } catch (const EObjectDeleted& e) {
      dm_->Rollback();
      prompts_.ShowWarning(FailureTitle(e, kEditError), e.what());
      // Must be set before EndEditing: its ShowObject meets the same deletion and would otherwise
      // warn a second time.
      toldDeleted_ = e.what();
      EndEditing();
      try {
        catalogue_.RefreshDisplay(true, false);
      } catch (const std::exception& refresh) {
        prompts_.ShowWarning(FailureTitle(refresh, kEditError), refresh.what());
      }
      return false;
    } catch (const EDatabaseError& e) {
      dm_->Rollback();
      if (IsLockConflict(e)) {
        // Another user's transaction held the rows past the lock wait.
        std::string title = obj ? ObjectTitleOf(*obj) : ORBPrmPatterns().GetObjTypeCaption(kind);
        prompts_.ShowWarning(kEditError, EObjectLocked(title).what());
      } else {
        // The second argument is the name cut from the error text, by which the handler recognises
        // the errors it can explain.
        HandleDatabaseError(e, CutExceptionTextPrevLine(e.what()));
      }
      return false;
    } catch (const std::exception& e) {
      dm_->Rollback();
      prompts_.ShowWarning(FailureTitle(e, kEditError), e.what());
      return false;
    }
  }
  // Done before the refresh, while obj still points to the object edited.
  if ((Edit || EditAllWayBlocks) && obj) catalogue_.SaveObject(obj->ObjType(), obj->ObjKey(), CurrentLineKey());
  dm_->SetRailStructFiltr(true);
  try {
    // Dispatch has succeeded by now, so a failing refresh brings a warning, but the result remains
    // true.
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
    prompts_.ShowWarning(FailureTitle(e, kEditError), e.what());
  } catch (const std::exception& e) {
    prompts_.ShowWarning(FailureTitle(e, kEditError), e.what());
  }
  EndEditing();
  return true;
}

// Explains two named errors and shows the rest as they are. EditObject has already rolled back,
// and the form stays open in each case.
void TParamEditor::HandleDatabaseError(const std::exception& e, const std::string& name) {
  if (name == "AXIS_ORDIN_NOT_VALID") {
    std::string text = UserDecimalsInText(CutExceptionText(e.what())) + "\r\n" + "Возможно вы ввели неправильную ";
    // The flag tells which of the two station forms was used, so the hint can point to the other
    // one.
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
      // The railway is looked up by its shown name with trailing blanks cut on both sides. A name
      // not found is thrown to the handler below, which rolls back and shows it.
      TRailDivisions* entry = nullptr;
      for (auto& r : dm_->RailDivisionsList())
        if (TrimRight(r->Name()) == road) entry = r.get();
      if (!entry) throw EParamValue("Ж. д. " + Quoted(road) + " нет в БД!");
      // Adds the number only; the object is not stored again from here, and the user has to press
      // "Применить" once more.
      entry->AddDivison(ReadInt16("ШЧ"));
      if (DivisionsChanged) DivisionsChanged();
      prompts_.ShowInfo("Добавление ШЧ",
                        "Номер ШЧ добавлен в БД.\r\nДля продолжения редактирования нажмите \"Применить\".");
    } catch (const std::exception& add) {
      dm_->Rollback();
      ShowErrorBox(prompts_, FailureTitle(add, "Добавление ШЧ"), add);
    }
  } else {
    ShowErrorBox(prompts_, FailureTitle(e, kEditError), e);
  }
}

// Chooses the storing method from the kind and the mode flags. Failures come back as exceptions,
// which EditObject sorts out.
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
      // The order of the tests matters: InsertBefore is set for both forms of NewStationBefore, so
      // AddToBegin has to be asked along with it first.
      if (Edit) EditStation();
      else if (InsertBefore && AddToBegin) AddStationToBegin();
      else if (InsertBefore) InsertStation();
      else AddStationToEnd();
      break;
    // A haul has no form of its own for adding, since it is created together with a station; only
    // an edit does something here.
    case rocHaul:
      if (Edit) EditHaul();
      break;
    case rocHaulWay:
      // Tested first because Edit is false for a group. The selected object may be the way or one
      // of its blocks, so both kinds lead to the same method.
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
    // One method serves both a new object and an edited one, so it has to look at Edit itself.
    case rocOtherObject: EditOtherObj(); break;
    case rocKilometer: EditKilometer(); break;
    default: break;
  }
}

}  // namespace orb
