// Turning the editor's rows into records: every typed value read and checked
// (a bad one names its parameter), then the edited or new object written
// through the data module.
#include <algorithm>
#include <cmath>
#include <limits>

#include "branches/branch_lines_catalogue.h"
#include "database/edit_check.h"
#include "database/record_columns.h"
#include "database/sqlstrings.h"
#include "database/udtmdlorb.h"
#include "editor/core/catalogue_view.h"
#include "editor/core/editor_texts.h"
#include "editor/core/param_editor.h"
#include "editor/core/param_editor_detail.h"
#include "model/rail_objects.h"
#include "platform/cp1251.h"
#include "platform/format.h"

namespace orb {

using param_editor_detail::EParamValue;
using param_editor_detail::Quoted;

namespace {

// The object as its kind (never null); anything else raises `error`.
template <class T>
T* AsKind(TRailObject* object, const char* error) {
  // The cast gives null both for a missing object and for one of another class, so one test covers
  // the two cases.
  auto* t = dynamic_cast<T*>(object);
  if (!t) throw ERailObjError(error);
  return t;
}

// The edited record written over the object's row: only what the user
// changed, each value checked against what another user may have stored
// meanwhile (database/edit_check.h). On a conflict the object takes the
// stored values, so that the editor shows them and a further apply writes
// on top of them.
template <class T, class P>
void StoreEdited(TdtmdlORB& dm, T& object, const char* updateText, const records::TRecordTable<P>& table,
                 const P& edited, const std::function<void(const P&)>& write = {}) {
  // A copy of what the editor showed, against which the stored row is compared. On a conflict it
  // holds the stored values, which the handler puts into the object before passing the error on.
  P read = object.Params();
  try {
    StoreEditedRecord(dm, updateText, table, read, edited, ObjectTitleOf(object), write);
  } catch (const EEditConflict&) {
    object.SetParams(read);
    object.ParamsToParamsList();
    throw;
  }
}

// The same for a line's own record (its branch, route or session record, as
// Params gives it).
template <class P>
void StoreEditedLine(TdtmdlORB& dm, TBranchLine& line, P& (TBranchLine::*Params)(), const char* updateText,
                     const records::TRecordTable<P>& table, const P& edited,
                     const std::function<void(const P&)>& write = {}) {
  // The accessor is passed as a member pointer, so one body serves the branch, route and session
  // records. It returns a reference, which is why the handler can assign through it.
  P read = (line.*Params)();
  try {
    StoreEditedRecord(dm, updateText, table, read, edited, ObjectTitleOf(line), write);
  } catch (const EEditConflict&) {
    (line.*Params)() = read;
    line.UpdateParamsList();
    throw;
  }
}

// The object's editable values as stored now, put into the object;
// EObjectDeleted when another user deleted its row.
template <class T, class P>
void ReloadStored(TdtmdlORB& dm, T& object, const char* updateText, const records::TRecordTable<P>& table) {
  // Starting from the object's own record keeps the fields that the table does not cover. The
  // object itself is changed only after the row was found.
  P record = object.Params();
  if (!ReadStoredValues(dm, updateText, table, record)) throw EObjectDeleted(ObjectTitleOf(object));
  object.SetParams(record);
  object.ParamsToParamsList();
}

// The station's own columns the editor changes.
constexpr char sqlCheckStation[] =
    "update STATIONS set NAME = '%S', AXIS_LATITUDE = %.7F, AXIS_LONGITUDE = %.7F where STN_KEY = %D";

// The station's axis ordinate on the current branch line (its node's).
constexpr char sqlCheckStationNode[] =
    "update BRANCH_NODES set AXIS_ORDINATE = %.3F where (BRANCH_KEY = %D) and (STN_KEY = %D)";
// A station's record spans two tables. This one covers the part that depends on the line, so both
// the branch key and the station key must be set before it is used.
const records::TRecordTable<TStationParams>& StationNodes() {
  static const records::TRecordTable<TStationParams> t{"BRANCH_NODES",
                                                       {{"AXIS_ORDINATE", &TStationParams::AxisOrdinate},
                                                        {"BRANCH_KEY", &TStationParams::BranchKey},
                                                        {"STN_KEY", &TStationParams::StnKey}}};
  return t;
}

// A track circuit's name: the block section's own circuit keeps it in its
// block section's row, a circuit ended by a translation in the translation's.
constexpr char sqlCheckBlockTCName[] = "update BLOCKS set TC_NAME = '%S' where BLOCK_KEY = %D";
constexpr char sqlCheckTranslTCName[] = "update BLOCK_TRANSLATIONS set TC_NAME = '%S' where TRANSL_KEY = %D";
// Both circuit tables fill the same record and differ in the table and the key column. A number
// other than 0 marks a circuit ended by a translation.
const records::TRecordTable<TTCParams>& BlockCircuits() {
  static const records::TRecordTable<TTCParams> t{
      "BLOCKS", {{"TC_NAME", &TTCParams::Name, kCircuitNameCapacity}, {"BLOCK_KEY", &TTCParams::BlockKey}}};
  return t;
}
const records::TRecordTable<TTCParams>& TranslCircuits() {
  static const records::TRecordTable<TTCParams> t{
      "BLOCK_TRANSLATIONS", {{"TC_NAME", &TTCParams::Name, kCircuitNameCapacity}, {"TRANSL_KEY", &TTCParams::TranslKey}}};
  return t;
}
// The statement and the table description must belong to the same row, so this function and
// CircuitTable test the same field and have to be changed together.
const char* CircuitNameText(const TTCParams& p) { return p.TCNumber != 0 ? sqlCheckTranslTCName : sqlCheckBlockTCName; }
const records::TRecordTable<TTCParams>& CircuitTable(const TTCParams& p) {
  return p.TCNumber != 0 ? TranslCircuits() : BlockCircuits();
}

// The columns of a session's row the editor changes.
const records::TRecordTable<TSessionParams>& Sessions() {
  // Lists just the columns of the edit form and the key; the write itself goes through the data
  // module's EditSession.
  static const records::TRecordTable<TSessionParams> t{"SESSIONS",
                                                       {{"NAME", &TSessionParams::Name, kSessionNameCapacity},
                                                        {"CLOSED", &TSessionParams::Closed},
                                                        {"SN_KEY", &TSessionParams::SnKey}}};
  return t;
}

// The values of a block section that the update of all sections of a way
// writes, as its stored procedure names them.
struct TGroupColumn {
  // Name is also used to fetch the column from the query result, so it must appear in the select
  // that locks a way's sections.
  const char* Name;
  std::int16_t TBlockParams::*Field;
};
// The order matters: groupSeen_ keeps values by position in this array. A new entry also needs its
// column in the locking select and its value read by UpdateBlocksGroup.
constexpr TGroupColumn kGroupColumns[] = {
    {"SUPPLY_FREQ", &TBlockParams::SupplyFreq}, {"KPT", &TBlockParams::KPT},
    {"TONAL", &TBlockParams::Tonal},           {"DIELECTRIC_JOINT", &TBlockParams::DielectricJoint},
    {"AUTO_CORRECTION", &TBlockParams::AutoCorrection}, {"SIGNAL_OFFSET", &TBlockParams::SignalOffset}};
constexpr char sqlSelectGroupWay[] = "select HAUL_WAY_KEY from HAUL_WAYS where HAUL_WAY_KEY = %D";
// The lock keeps the compared values unchanged until the transaction ends, so nobody can alter a
// section between the check and the group update.
constexpr char sqlSelectWayBlocksLocked[] =
    "select BLOCK_KEY, NAME, SUPPLY_FREQ, KPT, TONAL, DIELECTRIC_JOINT, AUTO_CORRECTION, SIGNAL_OFFSET "
    "from BLOCKS where WAY_KEY = %D for update with lock";

// The lines "caption: value" of the parameters the object shows otherwise
// than `shown` (its parameter strings as they were), each after `prefix`.
std::string ChangedParamLines(const std::string& shown, const TRailObject& obj, const std::string& prefix = {}) {
  TStringList before, after;
  before.SetCommaText(shown);
  after.SetCommaText(obj.ParamStrings());
  std::string lines;
  // Walks the new rows and looks up each old value by caption. A name that went from "А" to "Б"
  // gives one line ending in "Название: Б"; equal rows and rows without a caption give nothing.
  for (int i = 0; i < after.Count(); ++i) {
    std::string caption = after.Names(i);
    if (caption.empty() || before.Values(caption) == after.ValueFromIndex(i)) continue;
    lines += "\r\n    " + prefix + caption + ": " + after.ValueFromIndex(i);
  }
  return lines;
}

}  // namespace

// Refreshes an object from the database so that editing starts from current values. It returns
// quietly where there is no row to read: no connection, a line that is not a branch, lines of
// another source, or an object without a key.
void TParamEditor::ReloadStoredValues(TRailObject& obj) {
  if (!dm_ || !dm_->Connected()) return;
  TBranchLine* line = branches_.CurrentBranch();
  if (!line || line->BranchType() != brtpBranch) return;
  // A branch of a file or an outside district holds keys of its own source.
  if (!catalogue_.DatabaseLinesShown()) return;
  // A block section's own track circuit has no key of its own: its row is its section's.
  if (obj.ObjKey() <= 0 && obj.ObjType() != rocTC) return;
  switch (obj.ObjType()) {
    case rocHaul: ReloadStored(*dm_, static_cast<THaul&>(obj), sqlUpdateHaul, records::Hauls()); break;
    case rocHaulWay:
      // A way of another class has no record of this table, so it is left as it stands.
      if (auto* way = dynamic_cast<THaulWay*>(&obj)) ReloadStored(*dm_, *way, sqlUpdateHaulWay, records::HaulWays());
      break;
    case rocBlock: ReloadStored(*dm_, static_cast<TBlock&>(obj), sqlUpdateBlock, records::Blocks()); break;
    case rocTranslation:
      ReloadStored(*dm_, static_cast<TTranslation&>(obj), sqlUpdateTransl, records::Translations());
      break;
    case rocJTC: ReloadStored(*dm_, static_cast<TJTC&>(obj), sqlUpdateJTC, records::JTCs()); break;
    case rocSAUT: ReloadStored(*dm_, static_cast<TSaut&>(obj), sqlUpdateSaut, records::SautPoints()); break;
    case rocOtherObject:
      ReloadStored(*dm_, static_cast<TOtherObject&>(obj), sqlUpdateOtherObj, records::OtherObjects());
      break;
    case rocStation: {
      auto& st = static_cast<TStation&>(obj);
      ReloadStored(*dm_, st, sqlCheckStation, records::Stations());
      // The first reload covered the station's own row. The ordinate lies in the node's row, which
      // is found by branch and station, so the line's key is put in before the second read. If
      // that row is missing, the ordinate shown stays.
      TStationParams p = st.Params();
      p.BranchKey = line->BranchParams().BranchKey;
      if (ReadStoredValues(*dm_, sqlCheckStationNode, StationNodes(), p)) {
        // Just the ordinate is carried over; the rest of the record read for the node merely
        // served to find the row.
        TStationParams shown = st.Params();
        shown.AxisOrdinate = p.AxisOrdinate;
        st.SetParams(shown);
        st.ParamsToParamsList();
      }
      break;
    }
    case rocTC:
      if (auto* tc = dynamic_cast<TTC*>(&obj); tc && tc->ObjType() == rocTC)
        ReloadStored(*dm_, *tc, CircuitNameText(tc->Params()), CircuitTable(tc->Params()));
      break;
    default: break;
  }
}

namespace {

// The object's stored values compared with those it shows: a change another
// user made is put into the object and told.
template <class T, class P>
void CheckObjectStored(TdtmdlORB& dm, T& object, const char* updateText, const records::TRecordTable<P>& table,
                       std::string& told) {
  P stored;
  const std::string title = ObjectTitleOf(object);
  if (!StoredValuesDiffer(dm, updateText, table, object.Params(), stored, title)) return;
  // The shown rows must be taken before the record is replaced, since they are the old side of the
  // comparison.
  const std::string shown = object.ParamStrings();
  object.SetParams(stored);
  object.ParamsToParamsList();
  const std::string lines = ChangedParamLines(shown, object, title + ", ");
  // A stored value can differ without any visible row changing. The object is then still reported,
  // as "изменён", so that the caller does not get an empty text for a real change.
  told += lines.empty() ? "\r\n    " + title + ": изменён" : lines;
}

// The counterpart of CheckObjectStored for a line's own record. `params` must be the record inside
// `line`, as the callers pass it: the assignment is what updates the line before its rows are
// rebuilt.
template <class P>
void CheckLineStored(TdtmdlORB& dm, TBranchLine& line, P& params, const char* updateText,
                     const records::TRecordTable<P>& table, std::string& told) {
  P stored;
  const std::string title = ObjectTitleOf(line);
  if (!StoredValuesDiffer(dm, updateText, table, params, stored, title)) return;
  const std::string shown = line.ParamStrings();
  params = stored;
  line.UpdateParamsList();
  const std::string lines = ChangedParamLines(shown, line, title + ", ");
  told += lines.empty() ? "\r\n    " + title + ": изменён" : lines;
}

// The rows of a group another user added: keys the editor does not show.
constexpr char sqlWayBlockKeys[] = "select BLOCK_KEY as OBJ_KEY, NAME as OBJ_NAME from BLOCKS where WAY_KEY = %D";
constexpr char sqlBlockJTCKeys[] = "select JTC_KEY as OBJ_KEY, NAME as OBJ_NAME from JTCS where BLOCK_KEY = %D";
constexpr char sqlBlockTranslKeys[] =
    "select TRANSL_KEY as OBJ_KEY, cast(TRANSL_NUMBER as varchar(10)) as OBJ_NAME from BLOCK_TRANSLATIONS "
    "where BLOCK_KEY = %D";

// Tells of rows whose key is neither among the group's objects nor told before. With known keys 1
// and 2 and stored rows 1, 2 and 5, key 5 is reported and remembered; the next call with the same
// seenAdded says nothing of it.
void CheckNoneAdded(TdtmdlORB& dm, const char* sql, int parentKey, const std::vector<std::int32_t>& known,
                    TRailObjConst kind, std::vector<std::int32_t>& seenAdded, std::string& told) {
  dm.ForEachFastRecord(SqlFormat(sql, {parentKey}), [&] {
    const std::int32_t key = dm.FastFieldByName("OBJ_KEY").AsInteger();
    if (std::find(known.begin(), known.end(), key) != known.end()) return;
    if (std::find(seenAdded.begin(), seenAdded.end(), key) != seenAdded.end()) return;
    seenAdded.push_back(key);
    told += "\r\n    " + ORBPrmPatterns().GetObjTypeCaption(kind) + " " +
            Quoted(TrimRight(dm.FastFieldByName("OBJ_NAME").AsString())) + ": добавлен другим пользователем";
  });
}

// A group of Count objects of one kind (Get gives each, Key its database
// key): each checked as CheckObjectStored does, then the rows keysSql finds
// under parentKey that are none of them told as added by another user.
template <class Get, class P>
void CheckGroupStored(TdtmdlORB& dm, int count, Get get, std::int32_t P::*key, const char* updateText,
                      const records::TRecordTable<P>& table, const char* keysSql, int parentKey, TRailObjConst kind,
                      std::vector<std::int32_t>& seenAdded, std::string& told) {
  // The keys of all objects are gathered first, because a row can be called new only when the
  // whole group has been compared.
  std::vector<std::int32_t> known;
  for (int i = 0; i < count; ++i) {
    auto& object = *get(i);
    known.push_back(object.Params().*key);
    CheckObjectStored(dm, object, updateText, table, told);
  }
  CheckNoneAdded(dm, keysSql, parentKey, known, kind, seenAdded, told);
}

}  // namespace

// Returns the text of what others changed, empty when there is nothing to tell. The compared
// objects take the stored values on the way and added keys go into seenAdded, so a second call
// reports just what has changed since the first. The caller must therefore keep seenAdded between
// the calls.
std::string StoredChangesBeforeDelete(TdtmdlORB& dm, TORBBranches& branches, std::vector<std::int32_t>& seenAdded) {
  TBranchLine* line = branches.CurrentBranch();
  TRailObject* obj = branches.CurrentObject();
  std::string told;
  if (!line || !obj) return told;
  // On a route the line's own record is compared whatever object is current.
  if (line->BranchType() == brtpRoute) {
    CheckLineStored(dm, *line, line->RouteParams(), sqlUpdateRoute, records::Routes(), told);
    return told;
  }
  switch (obj->ObjType()) {
    case rocBranch:
      CheckLineStored(dm, *line, line->BranchParams(), sqlUpdateBranch, records::BranchLines(), told);
      break;
    case rocStation:
      if (auto* st = dynamic_cast<TStation*>(obj)) {
        CheckObjectStored(dm, *st, sqlCheckStation, records::Stations(), told);
        TStationParams read = st->Params(), stored;
        // The node's row is looked up by this branch key, so it is set on a copy and the station's
        // own record is left untouched.
        read.BranchKey = LineKey(*line);
        if (StoredValuesDiffer(dm, sqlCheckStationNode, StationNodes(), read, stored, ObjectTitleOf(*st))) {
          const std::string shown = st->ParamStrings();
          TStationParams p = st->Params();
          // Of the node's row only the ordinate is shown by the station, so the other fields stay
          // as the check above left them.
          p.AxisOrdinate = stored.AxisOrdinate;
          st->SetParams(p);
          st->ParamsToParamsList();
          told += ChangedParamLines(shown, *st, ObjectTitleOf(*st) + ", ");
        }
      }
      break;
    case rocHaulWay:
      if (auto* way = dynamic_cast<THaulWay*>(obj)) CheckObjectStored(dm, *way, sqlUpdateHaulWay, records::HaulWays(), told);
      break;
    case rocBlock:
      // For a block section all sections of its way are compared, not just the current one, and
      // sections added by others are looked for as well. Circuits and translations are handled the
      // same way within their block section.
      if (auto* way = dynamic_cast<TWay*>(obj->RailParent()))
        CheckGroupStored(
            dm, way->BlocksCount(), [way](int i) { return way->GetBlock(i); }, &TBlockParams::BlockKey, sqlUpdateBlock,
            records::Blocks(), sqlWayBlockKeys, way->ObjKey(), rocBlock, seenAdded, told);
      break;
    case rocJTC:
      if (auto* block = dynamic_cast<TBlock*>(obj->RailParent()))
        CheckGroupStored(
            dm, block->JTCsCount(), [block](int i) { return block->GetJTC(i); }, &TJTCParams::JTCKey, sqlUpdateJTC,
            records::JTCs(), sqlBlockJTCKeys, block->Params().BlockKey, rocJTC, seenAdded, told);
      break;
    case rocTranslation:
      if (auto* block = dynamic_cast<TBlock*>(obj->RailParent()))
        CheckGroupStored(
            dm, block->TranslationsCount(), [block](int i) { return block->GetTranslation(i); },
            &TTranslationParams::TranslKey, sqlUpdateTransl, records::Translations(), sqlBlockTranslKeys,
            block->Params().BlockKey, rocTranslation, seenAdded, told);
      break;
    case rocSAUT:
      if (auto* s = dynamic_cast<TSaut*>(obj)) CheckObjectStored(dm, *s, sqlUpdateSaut, records::SautPoints(), told);
      break;
    case rocOtherObject:
      if (auto* o = dynamic_cast<TOtherObject*>(obj))
        CheckObjectStored(dm, *o, sqlUpdateOtherObj, records::OtherObjects(), told);
      break;
    default: break;
  }
  return told;
}

std::string ObjectTitleOf(const TRailObject& o) {
  // Trimmed because a name of blanks counts as none; the title is then the kind alone, without
  // empty quotes.
  std::string name = Trim(o.ObjName());
  auto* line = dynamic_cast<const TBranchLine*>(&o);
  // A line not loaded yet has the name its list shows.
  if (name.empty() && line)
    name = Trim(line->BranchType() == brtpRoute ? line->RouteParams().Name : line->BranchParams().Name);
  // A route is held by the same class as a branch, so its kind is chosen by the line's type and
  // not by the object's.
  std::string kind = line && line->BranchType() == brtpRoute ? std::string("Маршрут")
                                                              : ORBPrmPatterns().GetObjTypeCaption(o.ObjType());
  return name.empty() ? kind : kind + " " + Quoted(name);
}

bool TParamEditor::AskApplyOverConflict(const EEditConflict& e, const TRailObject* obj, const std::string& shown) {
  // The conflict's own text comes first, since a group update lists several sections there. When
  // it is empty, the object is compared with `shown`, the rows as they were before it took the
  // stored values. The answer is true when the user wants to write over them.
  std::string stored = e.StoredText();
  if (stored.empty() && obj) stored = ChangedParamLines(shown, *obj);
  std::string text = std::string(e.what());
  if (!stored.empty()) text += "\r\nСейчас в БД:" + stored;
  text += "\r\n\r\nЗаписать ваши значения поверх сохранённых?\r\n"
          "(\"Отмена\" - оставить сохранённые значения, ваши изменения не записываются.)";
  return prompts_.AskOkCancel(kConflictTitle, text, TPromptIcon::Warning);
}

// ---- reading rows ----

const TParamRow& TParamEditor::Row(std::string_view caption, int n) const {
  // The readers below fetch rows through this method or through one that does, so a caption the
  // form lacks raises an error naming it. The reference points into rows_ and is good only while
  // the rows stay as they are.
  int i = RowOf(caption, n);
  if (i < 0) throw EParamValue("Нет параметра " + Quoted(caption) + "!");
  return rows_[i];
}

std::string TParamEditor::ReadText(std::string_view caption, std::size_t length, int n) const {
  // The cut counts characters, not bytes, and happens without a message. The encoding is checked
  // on what remains.
  std::string v = Utf8Left(Row(caption, n).Value, length);
  // Characters outside the database's code page do not survive the trip there and back, so a
  // difference means that the text could not be stored as typed. A Greek Ω is refused this way.
  if (Cp1251ToUtf8(Utf8ToCp1251(v)) != v)
    throw EParamValue("Значение параметра " + Quoted(caption) + " содержит знаки, которых нет в кодировке БД!");
  return v;
}

std::int32_t TParamEditor::ReadInt32(std::string_view caption, int n) const {
  // Blanks around the number are accepted; empty text is refused like any other text that is not a
  // number.
  std::string v = Trim(Row(caption, n).Value);
  int r = 0;
  if (!TryStrToInt(v, r))
    throw EParamValue("Значение параметра " + Quoted(caption) + " не является целым числом: " + Quoted(v));
  return r;
}

std::int16_t TParamEditor::ReadInt16(std::string_view caption, int n) const {
  std::int32_t r = ReadInt32(caption, n);
  // Checked before the cast, which would otherwise turn 40000 into a different number without
  // notice. Both limits themselves are accepted.
  if (r < -32768 || r > 32767)
    throw EParamValue("Значение параметра " + Quoted(caption) + " (" + std::to_string(r) +
                      ") выходит за допустимые границы (-32768 - 32767)");
  return static_cast<std::int16_t>(r);
}

std::int16_t TParamEditor::ReadInt16OrZero(std::string_view caption) const {
  int r = 0;
  // Text that is not a number counts as 0, which lets an optional row stay empty. A number goes on
  // to ReadInt16, so 70000 is still refused and not taken as 0.
  if (!TryStrToInt(Trim(Row(caption).Value), r)) return 0;
  return ReadInt16(caption);
}

float TParamEditor::ReadFloat(std::string_view caption) const {
  std::string v = Trim(Row(caption).Value);
  double r = 0;
  // The finite test also stops values that parse but are infinite or not a number, before they can
  // reach the database.
  if (!TryStrToFloatPoint(v, r) || !std::isfinite(r))
    throw EParamValue("Значение параметра " + Quoted(caption) + " не является числом: " + Quoted(v));
  return static_cast<float>(r);
}

float TParamEditor::ReadMeasure(std::string_view caption, int n, float (TEditorTexts::*parse)(std::string_view) const,
                                float lo, float hi, const char* noun) const {
  // The parser is a member of the texts object, so the value is read in the notation in use. Its
  // exception is turned into the same message as a value out of bounds, and both bounds are
  // allowed. The noun must be feminine to agree with "Неверная".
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
  // Ordinates start at 0 and have no upper limit here; whether one fits its section or way is
  // checked by the callers that know the span.
  return ReadMeasure(caption, n, &TEditorTexts::OrdinateFromString, 0, std::numeric_limits<float>::max(), "ордината");
}

void TParamEditor::ReadCoordinates(float& latitude, float& longitude, std::string_view of, int n) const {
  // The captions are put together from the word and `of`, so `of` has to begin with a blank: "
  // оси" gives "Широта оси", an empty one plain "Широта".
  latitude = ReadMeasure("Широта" + std::string(of), n, &TEditorTexts::LatitudeFromString, -90, 90, "широта");
  longitude = ReadMeasure("Долгота" + std::string(of), n, &TEditorTexts::LongitudeFromString, -180, 180, "долгота");
}

// Returns the index of the value in the row's choices, and callers store that index. The order of
// a list is thus part of the stored data: putting a new choice in the middle would change the
// meaning of records already written.
std::int16_t TParamEditor::ReadPosition(std::string_view caption, int n) const {
  const TParamRow& r = Row(caption, n);
  auto items = r.PickItems();
  std::string v = TrimRight(r.Value);
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i] == v) return static_cast<std::int16_t>(i);
  throw EParamValue("Значения " + Quoted(v) + " нет в списке параметра " + Quoted(caption) + "!");
}

void TParamEditor::ReadDivision(std::int16_t& roadKey, std::int16_t& division) const {
  std::string v = TrimRight(Row("Ж. д.").Value);
  // The road is found by its name, and the first match supplies the key. Without a data module
  // there is no list to search, so the same error is raised.
  auto road = [&] {
    if (dm_)
      for (const auto& r : dm_->RailDivisionsList())
        if (TrimRight(r->Name()) == v) return r->RoadKey();
    throw EParamValue("Ж. д. " + Quoted(v) + " нет в БД!");
  };
  roadKey = road();
  division = ReadInt16("ШЧ");
}

std::vector<std::string> TParamEditor::ReadList(std::string_view caption) const {
  // Values are separated by blanks, so a single value cannot contain one.
  return BlankSeparatedWords(Row(caption).Value);
}

std::vector<std::string> TParamEditor::ReadOrdinateList(std::string_view caption) const {
  const std::string& text = Row(caption).Value;
  // Each word is tried alone first so that the message can name the bad one. A failed parse is
  // given the value -1, which the test for negative ordinates then refuses.
  for (const auto& w : BlankSeparatedWords(text)) {
    float v = -1;
    try {
      v = texts_.OrdinateFromString(w);
    } catch (const std::exception&) {
      v = -1;
    }
    if (!std::isfinite(v) || v < 0)
      throw EParamValue("Неверная ордината в параметре " + Quoted(caption) + ": " + Quoted(w));
  }
  // The text is converted as a whole after the check, so callers get plain decimal numbers
  // whatever notation the form uses.
  return BlankSeparatedWords(texts_.OrdinateGroupFromString(text));
}

TStationParams TParamEditor::ReadStation(const TStationParams& picked, int nameN, int n) const {
  TStationParams s;
  // A key above 0 means that an existing station was picked: its record is used as it is, and just
  // the ordinate is read, because that belongs to the new line.
  if (picked.StnKey > 0) {
    s = picked;
    s.AxisOrdinate = ReadOrdinate("Ордината оси, км", n);
    return s;
  }
  // The two numbers differ because "Название" can occur more often than the other captions. In
  // InsertStation the new station has the second name but the first ordinate.
  ReadStationPlace(s, nameN, n);
  s.AutoCorrection = ReadPosition("Автокоррекция ординаты", n);
  return s;
}

void TParamEditor::ReadStationPlace(TStationParams& s, int nameN, int n) const {
  s.Name = ReadText("Название", kStationNameCapacity, nameN);
  // A name of blanks is refused too. The text is tested after ReadText has cut it to the column's
  // length.
  if (Trim(s.Name).empty()) throw EParamValue("Не задано название станции!");
  s.AxisOrdinate = ReadOrdinate("Ордината оси, км", n);
  ReadCoordinates(s.AxisLatitude, s.AxisLongitude, " оси", n);
}

void TParamEditor::ReadHaulKind(THaulParams& h, int n) const {
  // `n` picks the haul when the form shows two: InsertStation reads 1 for the haul before the new
  // station and 2 for the one after it.
  h.Traction = ReadPosition("Род тяги", n);
  h.SingleWay = ReadPosition("Однопутный", n);
}

// Shared by editing one section, updating all sections of a way and creating a group, so a row
// added here must exist in all three forms.
void TParamEditor::ReadBlockKind(TBlockParams& b) const {
  b.SupplyFreq = ReadInt16("Питающая частота, Гц");
  // The list position is not what gets stored for this value; it is converted first, unlike the
  // positions below.
  b.KPT = TORBPrmPatterns::_012To057(ReadPosition("Тип КПТ"));
  b.Tonal = ReadPosition("Тональный");
  b.DielectricJoint = ReadPosition("Заканчивается изостыком");
  b.AutoCorrection = ReadPosition("Автокоррекция ординаты");
}

void TParamEditor::ReadSautPlace(TSautParams& p) const {
  p.Name = ReadText("Название", kSautNameCapacity);
  ReadCoordinates(p.PointLatitude, p.PointLongitude);
  // An empty offset counts as 0. Callers that compute the point's ordinate need this value, so
  // they do so after this method.
  p.SignalOffset = ReadInt16OrZero("Смещение, м");
}

void TParamEditor::ReadSautLoops(TSautParams& p) const {
  p.HaulCode = ReadInt32("Код перегона");
  p.F_SL1 = ReadInt16("Частота шлейфа 1, кГц");
  p.L_SL1 = ReadFloat("Длина шлейфа 1, м");
  // The second loop's frequency may be left empty and is then 0. The other rows here must hold
  // numbers.
  p.F_SL2 = ReadInt16OrZero("Частота шлейфа 2, кГц");
  p.L_SL2 = ReadFloat("Длина шлейфа 2, м");
  p.L_I = ReadFloat("Расст. между шлейфами, м");
}

// ---- spans ----

namespace {

// The block section a circuit or a translation lies on.
const TBlock* BlockOf(const TRailObject* object) {
  // Null for a missing object or one whose parent is not a block section; the callers then leave
  // out the span check.
  return object ? dynamic_cast<const TBlock*>(object->RailParent()) : nullptr;
}

}  // namespace

std::string TParamEditor::OrdinateText(float ordinate) const {
  std::string text = texts_.StringFromOrdinate(ordinate);
  // When the current notation has no text for the ordinate, plain kilometres with three decimals
  // are shown, so a message does not lose its number.
  if (text.empty()) text = FloatToStrPoint(ordinate, 3);
  return UserDecimalText(text);
}

void TParamEditor::CheckInSpan(const std::string& object, float from, float to, const std::string& parent,
                               float parentFrom, float parentTo) const {
  // Ways run in either direction, so the parent's ends may come in falling order; the smaller one
  // is made the lower bound.
  const float lo = std::min(parentFrom, parentTo), hi = std::max(parentFrom, parentTo);
  constexpr float kHalfMetre = 0.0005f;  // ordinates are kept to the metre
  // The margin absorbs float rounding. In a span of 10 to 12 km, 12.0004 still counts as inside
  // and 12.001 does not.
  auto inside = [&](float x) { return x >= lo - kHalfMetre && x <= hi + kHalfMetre; };
  if (inside(from) && inside(to)) return;
  // Objects that are a single point pass the same ordinate twice, and the message then shows it
  // once.
  const std::string span = from == to ? OrdinateText(from) : OrdinateText(from) + " - " + OrdinateText(to);
  throw EParamValue(object + " (" + span + " км) выходит за пределы " + parent + " (" + OrdinateText(parentFrom) +
                    " - " + OrdinateText(parentTo) + " км)!");
}

void TParamEditor::CheckInBlock(const std::string& object, float from, float to, const TBlock& block) const {
  const TBlockParams& b = block.Params();
  CheckInSpan(object, from, to, "блок-участка " + Quoted(TrimRight(block.ObjName())), b.BeginOrdinate, b.EndOrdinate);
}

void TParamEditor::CheckCircuitsInBlock(const std::vector<std::string>& names, const std::vector<std::string>& ends,
                                        const TBlock& block) const {
  // Each circuit begins where the one before it ended, the first at the section's begin. In a
  // section from 10 to 12 with ends 10.8, 11.4 and 12 the spans are 10 - 10.8, 10.8 - 11.4 and
  // 11.4 - 12.
  float begin = block.Params().BeginOrdinate;
  for (std::size_t i = 0; i < ends.size(); ++i) {
    double end = 0;
    if (!TryStrToFloatPoint(ends[i], end)) continue;  // read and refused before
    // The position, counted from 1, stands in when the list of names is shorter.
    const std::string name = i < names.size() ? names[i] : std::to_string(i + 1);
    CheckInBlock("ТРЦ " + Quoted(name), begin, static_cast<float>(end), block);
    begin = static_cast<float>(end);
  }
}

// ---- edit routines ----

void TParamEditor::EditBranch() {
  TBranchLine* line = branches_.CurrentBranch();
  TBranchParams p;
  ReadDivision(p.RoadKey, p.Division);
  p.Name = ReadText("Название", kBranchNameCapacity);
  p.Even = ReadPosition("Основное направление");
  // The form does not show the key; it is taken from the line so that the update reaches the right
  // row.
  p.BranchKey = line->BranchParams().BranchKey;
  StoreLineUnderFreeName(false, p.BranchKey, p.Name, [&] {
    StoreEditedLine(*dm_, *line, &TBranchLine::BranchParams, sqlUpdateBranch, records::BranchLines(), p);
  });
}

void TParamEditor::StoreLineUnderFreeName(bool route, int key, const std::string& name,
                                          const std::function<void()>& store) {
  // The name is checked in the writing transaction; a name another user's
  // transaction took meanwhile is refused by the database's index of names.
  try {
    // The check and the write share one transaction, so a failure in either leaves nothing stored.
    dm_->RunOperation([&] {
      dm_->CheckLineNameFree(route, key, name);
      store();
    });
  } catch (const std::exception& e) {
    // Throws its own error when the failure was a taken name. For any other failure it returns,
    // and the original exception goes on.
    TdtmdlORB::RethrowNameTaken(e, route, name);
    throw;
  }
}

void TParamEditor::EditRoute() {
  TRouteParams p;
  p.Name = ReadText("Название", kBranchNameCapacity);
  TBranchLine* line = branches_.CurrentBranch();
  // The route's key, not the branch's: the flag passed below has to match the kind of key.
  p.RouteKey = line->RouteParams().RouteKey;
  StoreLineUnderFreeName(true, p.RouteKey, p.Name, [&] {
    StoreEditedLine(*dm_, *line, &TBranchLine::RouteParams, sqlUpdateRoute, records::Routes(), p);
  });
}

void TParamEditor::EditSession() {
  TBranchLine* line = branches_.CurrentBranch();
  // Starts from the line's record, since the form edits just two of its fields and EditSession is
  // given a whole record.
  TSessionParams p = line->SessionParams();
  p.Name = ReadText("Название", kSessionNameCapacity);
  p.Closed = ReadPosition("Завершен");
  // The statement serves the comparison with the stored row. The write is handed to the data
  // module, with the values merged from the user's changes and the stored ones.
  StoreEditedLine<TSessionParams>(*dm_, *line, &TBranchLine::SessionParams, sqlEditSession, Sessions(), p,
                                  [&](const TSessionParams& merged) { dm_->EditSession(merged); });
}

void TParamEditor::EditStation() {
  auto* st = AsKind<TStation>(branches_.CurrentObject(), "Текущий объект не является станцией!");
  TStationParams p;
  ReadStationPlace(p, 1, 1);
  // The edit form has no row read for the auto correction, so the station's present value is
  // carried over with the keys.
  p.AutoCorrection = st->Params().AutoCorrection;
  p.StnKey = st->Params().StnKey;
  p.NodeKey = st->Params().NodeKey;
  p.BranchKey = CurrentLineKey();
  // Both rows in one transaction: the station's own (name, place) and its
  // node's on this line (the axis ordinate), each value checked.
  dm_->RunOperation([&] {
    // The object's record need not hold this line's branch key, and the node's row is searched by
    // it, so it is set on a copy.
    TStationParams readNode = st->Params();
    readNode.BranchKey = p.BranchKey;
    float ordinate = p.AxisOrdinate;
    try {
      // This step checks the ordinate but does not write it: the callback merely keeps the merged
      // value, and UpdateStation further down writes both rows at once.
      StoreEditedRecord<TStationParams>(*dm_, sqlCheckStationNode, StationNodes(), readNode, p, ObjectTitleOf(*st),
                                        [&](const TStationParams& merged) { ordinate = merged.AxisOrdinate; });
    } catch (const EEditConflict&) {
      // Just the ordinate was compared, so that alone is replaced; the name and coordinates the
      // user was shown stay for the next attempt.
      TStationParams shown = st->Params();
      shown.AxisOrdinate = readNode.AxisOrdinate;
      st->SetParams(shown);
      st->ParamsToParamsList();
      throw;
    }
    StoreEdited<TStation, TStationParams>(*dm_, *st, sqlCheckStation, records::Stations(), p,
                                          [&](const TStationParams& merged) {
                                            // The merged record comes from the station's own
                                            // table. The ordinate and the branch key belong to the
                                            // node, so they are filled in before the joint write.
                                            TStationParams w = merged;
                                            w.AxisOrdinate = ordinate;
                                            w.BranchKey = p.BranchKey;
                                            dm_->UpdateStation(w);
                                          });
  });
}

void TParamEditor::EditHaul() {
  auto* haul = AsKind<THaul>(branches_.CurrentObject(), "Текущий объект не является перегоном!");
  THaulParams p;
  ReadHaulKind(p);
  // The key is copied after the rows were read, so a bad value ends the edit before anything is
  // compared or stored.
  p.HaulKey = haul->Params().HaulKey;
  StoreEdited(*dm_, *haul, sqlUpdateHaul, records::Hauls(), p);
}

void TParamEditor::EditHaulWay() {
  THaul* haul = branches_.CurrentHaul();
  // Serves both editing and creating, chosen by the Edit flag: an edited way keeps its keys, a new
  // one gets the current haul as its parent.
  THaulWayParams p;
  p.WayNumber = ReadInt16("Номер пути");
  if (Edit) {
    p.Name = ReadText("Название", kWayNameCapacity);
  } else {
    if (p.WayNumber < 0) throw EParamValue("Номер пути не может быть отрицательным!");
    // A new way has no name row and is named after its number in Roman digits: 2 gives "II", and 0
    // gives an empty name.
    p.Name = p.WayNumber == 0 ? std::string() : IntToRoman(p.WayNumber);
  }
  // A way with block sections keeps its direction: its row is shown read-only
  // (without its list of choices) and the way's own value stays.
  auto* edited = Edit ? dynamic_cast<THaulWay*>(branches_.CurrentObject()) : nullptr;
  // ReadPosition looks the value up in the row's choices and would raise an error here, as a
  // locked row has none.
  if (edited && Row("Четный").ReadOnly) p.Even = edited->Params().Even;
  else p.Even = ReadPosition("Четный");
  // On a single-way haul the direction is added to the name, so way 1 becomes "IЧ" or "IН". This
  // has to follow the reading of the direction, and the result is cut to 10 characters.
  if (!Edit && haul && haul->Params().SingleWay == 1) p.Name = Utf8Left(p.Name + (p.Even == 1 ? "Ч" : "Н"), 10);
  p.EvenOrdinate = ReadOrdinate("Ордината Ч, км");
  p.OddOrdinate = ReadOrdinate("Ордината Н, км");
  CheckWayOrdinates(p);
  ReadCoordinates(p.EvenLatitude, p.EvenLongitude, " Ч");
  ReadCoordinates(p.OddLatitude, p.OddLongitude, " Н");
  p.WrongWay = ReadPosition("Возм. движ. по неправ. пути");
  if (Edit) {
    auto* way = AsKind<THaulWay>(branches_.CurrentObject(), "Не выбран текущий путь перегона!");
    p.HaulWayKey = way->Params().HaulWayKey;
    p.HaulKey = way->Params().HaulKey;
    StoreEdited(*dm_, *way, sqlUpdateHaulWay, records::HaulWays(), p);
  } else {
    if (!haul) throw ERailObjError("Не выбран перегон для добавления пути!");
    p.HaulKey = haul->Params().HaulKey;
    dm_->HaulWayToBase(p);
  }
  // Reached once the way has been stored. For a new way the key is read from the record after
  // HaulWayToBase has run.
  catalogue_.SaveObject(rocHaulWay, p.HaulWayKey, CurrentLineKey());
}

void TParamEditor::CheckWayOrdinates(const THaulWayParams& way) const {
  TBranchLine* line = branches_.CurrentBranch();
  if (!line) throw ERailObjError("Не выбрана ветка!");
  THaul* haul = branches_.CurrentHaul();
  if (!haul) throw ERailObjError("Не выбран перегон для добавления пути!");
  // Stations stand at even positions of the line and hauls at odd ones. Anything else, including a
  // haul that is not on the line (a negative index), is refused before its neighbours are looked
  // up.
  int n = line->BranchItemsList().IndexOfObject(haul);
  if (n <= 0 || n % 2 == 0) throw ERailObjError(Format("Некорректный номер перегона %D!", {n}));
  double a, b;
  // The first haul is bounded by the start of the line, the last by its end. With 5 items the
  // hauls are at 1 and 3, and 3 equals 5 - 2, so that one uses the line's end.
  if (n == 1) {
    a = line->StartOrdin();
  } else {
    auto* prev = dynamic_cast<THaul*>(line->GetBranchItem(n - 2));
    // A neighbouring haul with a selected way limits this one at its near end. Without such a way
    // its near end is not used and the bound moves out to its far end.
    a = prev && prev->SelectedWay() ? prev->EndOrdinate() : line->GetBranchItem(n - 2)->BeginOrdinate();
  }
  if (n == line->BranchItemsCount() - 2) {
    b = line->EndOrdin();
  } else {
    auto* next = dynamic_cast<THaul*>(line->GetBranchItem(n + 2));
    b = next && next->SelectedWay() ? next->BeginOrdinate() : line->GetBranchItem(n + 2)->EndOrdinate();
  }
  // Line ordinates may fall as well as rise, so the bounds are sorted before the comparison.
  double lo = std::min(a, b), hi = std::max(a, b);
  auto check = [&](const char* caption, double v) {
    // The small margin allows for way ordinates being floats while the bounds are doubles.
    if (v < lo - 0.000001 || v > hi + 0.000001)
      throw ERailObjError(Quoted(caption) + Format(" %.3f выходит за допустимые границы (%.3f - %.3f)", {v, lo, hi}));
  };
  check("Ордината Ч", way.EvenOrdinate);
  check("Ордината Н", way.OddOrdinate);
}

void TParamEditor::EditBlock() {
  auto* block = AsKind<TBlock>(branches_.CurrentObject(), "Текущий объект не является блок-участком!");
  TBlockParams p;
  p.Name = ReadText("Название", kBlockNameCapacity);
  ReadBlockKind(p);
  p.Signal = ReadInt16("Номер сигнала");
  p.SignalOrdinate = ReadOrdinate("Ордината сигнала, км");
  ReadCoordinates(p.SignalLatitude, p.SignalLongitude, " сигнала");
  ReadDivision(p.RoadKey, p.Division);
  p.SignalOffset = ReadInt16("Смещ. конца БУ от светоф., м");
  // The record is a new one, so the keys and the other fields the form does not show have to be
  // filled in by hand.
  p.BlockKey = block->Params().BlockKey;
  p.WayKey = block->Params().WayKey;
  p.BlockType = 1;
  auto* way = dynamic_cast<THaulWay*>(branches_.CurrentWay());
  // A section follows the direction of its way; its own value is used when the current way is not
  // a way of a haul.
  p.Even = way ? way->Params().Even : block->Params().Even;
  // The signal closes the section on its way: from the section's begin to the signal, inside the way.
  if (way) {
    const THaulWayParams& w = way->Params();
    // The way's start depends on its direction: an even way begins at its odd ordinate.
    // CheckInSpan accepts the ends in either order, but the message prints them as given, in the
    // direction of travel.
    const float begin = w.Even == 1 ? w.OddOrdinate : w.EvenOrdinate;
    const float end = w.Even == 1 ? w.EvenOrdinate : w.OddOrdinate;
    // The section's begin is the one already stored in the object, since the form moves just the
    // signal at its end.
    CheckInSpan("Блок-участок " + Quoted(TrimRight(p.Name)), block->Params().BeginOrdinate, p.SignalOrdinate,
                "пути " + Quoted(TrimRight(way->ObjName())), begin, end);
  }
  StoreEdited(*dm_, *block, sqlUpdateBlock, records::Blocks(), p);
}

void TParamEditor::UpdateBlocksGroup() {
  auto* way = AsKind<THaulWay>(branches_.CurrentWay(), "Не выбран текущий путь перегона!");
  // The five values of ReadBlockKind and the offset are exactly the six columns of kGroupColumns.
  // The check compares all of them, so each must be set before the transaction starts.
  TBlockParams p;
  ReadBlockKind(p);
  p.SignalOffset = ReadInt16("Смещ. конца БУ от светоф., м");
  // The update writes these values into every section of the way: first the
  // sections' stored values are checked, in the same transaction.
  dm_->RunOperation([&] {
    // A conflict leaves this method by exception, so the group update below is not run and the
    // transaction stores nothing.
    CheckWayBlocksGroup(*way, p);
    dm_->UpdateBlocksGroup(way->Params().HaulWayKey, p);
  });
}

void TParamEditor::CheckWayBlocksGroup(const THaulWay& way, const TBlockParams& group) {
  const std::string title = ObjectTitleOf(way);
  const int wayKey = way.Params().HaulWayKey;
  // The way is looked up first because a deleted way would otherwise look like one without
  // sections and pass the check.
  dm_->SendFastSQL(SqlFormat(sqlSelectGroupWay, {wayKey}));
  const bool exists = !dm_->EofFast();
  dm_->ResetFastFields();
  if (!exists) throw EObjectDeleted(title);
  struct TStoredBlock {
    TBlockParams Row;
    std::string Name;
  };
  std::vector<TStoredBlock> stored;
  try {
    dm_->ForEachFastRecord(SqlFormat(sqlSelectWayBlocksLocked, {wayKey}), [&] {
      TStoredBlock b;
      b.Row.BlockKey = dm_->FastFieldByName("BLOCK_KEY").AsInteger();
      b.Name = TrimRight(dm_->FastFieldByName("NAME").AsString());
      for (const TGroupColumn& c : kGroupColumns) b.Row.*c.Field = dm_->FastFieldByName(c.Name).AsShort();
      stored.push_back(std::move(b));
    });
  } catch (const std::exception& e) {
    // Another user's lock on one of the sections is told as a locked way; other database errors go
    // on unchanged.
    if (IsLockConflict(e)) throw EObjectLocked(title);
    throw;
  }
  // A section's value another user stored since this editor read it, and
  // that the group would now overwrite with another one, is a conflict; the
  // editor then shows the stored values, so that applying again (after the
  // user has seen them) writes over them.
  std::vector<std::string> columns;
  std::string told;
  for (const TStoredBlock& s : stored) {
    TBlock* known = nullptr;
    // Looks for the section among those the editor has loaded. A section that is not there was
    // added by someone else after the way was read.
    for (int i = 0; i < way.BlocksCount() && !known; ++i)
      if (way.GetBlock(i)->Params().BlockKey == s.Row.BlockKey) known = way.GetBlock(i);
    // Remembers what the user has already been told about such added sections, so that the same
    // values do not stop the update twice.
    auto seen = groupSeen_.find(s.Row.BlockKey);
    bool conflict = false;
    for (std::size_t i = 0; i < std::size(kGroupColumns); ++i) {
      const TGroupColumn& c = kGroupColumns[i];
      const std::int16_t value = s.Row.*c.Field;
      // Suppose the editor read 25 and the group sets 50. A stored 25 is unchanged and a stored 50
      // is already right, so both pass; a stored 75 is a conflict.
      if (value == group.*c.Field) continue;
      if (known && value == known->Params().*c.Field) continue;
      if (!known && seen != groupSeen_.end() && value == seen->second[i]) continue;
      conflict = true;
      // Several sections can differ in the same column, but each column is named once in the
      // error.
      if (std::find(columns.begin(), columns.end(), c.Name) == columns.end()) columns.push_back(c.Name);
    }
    if (!conflict) continue;
    if (known) {
      const std::string shown = known->ParamStrings();
      TBlockParams b = known->Params();
      // All six columns are taken over, not just those in conflict. On the next attempt they equal
      // the stored ones, so the update passes unless someone changes them again.
      for (const TGroupColumn& c : kGroupColumns) b.*c.Field = s.Row.*c.Field;
      known->SetParams(b);
      known->ParamsToParamsList();
      told += ChangedParamLines(shown, *known, ObjectTitleOf(*known) + ", ");
    } else {
      std::vector<std::int16_t>& values = groupSeen_[s.Row.BlockKey];
      // Replaces what an earlier attempt may have left. The values are added in the order of
      // kGroupColumns, because the comparison above reads them by that index.
      values.clear();
      for (const TGroupColumn& c : kGroupColumns) values.push_back(s.Row.*c.Field);
      told += "\r\n    " + ORBPrmPatterns().GetObjTypeCaption(rocBlock) + " " + Quoted(s.Name) +
              ": добавлен другим пользователем";
    }
  }
  // Thrown after the loop, so that a single message covers all sections and each of them already
  // shows its stored values when the user is asked.
  if (!columns.empty()) throw EEditConflict(title, columns, told);
}

void TParamEditor::EditTC() {
  TRailObject* tc = branches_.CurrentTC();
  if (!tc) throw ERailObjError("Не установлена текущая РЦ!");
  auto* t = dynamic_cast<TTC*>(tc);
  // Tonal circuits have a kind of their own and are edited by EditJTC, so the class alone is not
  // enough and the kind is tested too.
  if (!t || tc->ObjType() != rocTC) throw ERailObjError("Неверный тип РЦ!");
  // The whole record is copied because its circuit number decides which table holds the name.
  TTCParams p = t->Params();
  p.Name = ReadText("Название", kCircuitNameCapacity);
  // Only the name is written, checked against the name stored now.
  StoreEdited<TTC, TTCParams>(*dm_, *t, CircuitNameText(p), CircuitTable(p), p,
                              [&](const TTCParams& merged) { dm_->UpdateTC(merged); });
}

void TParamEditor::EditTransl() {
  auto* t = AsKind<TTranslation>(branches_.CurrentObject(), "Текущий объект не является трансляцией!");
  TTranslationParams p;
  p.TranslOrdinate = ReadOrdinate("Ордината, км");
  p.TranslNumber = ReadInt16("Номер");
  ReadCoordinates(p.TranslLatitude, p.TranslLongitude);
  p.Enabled = ReadPosition("Включена");
  p.TranslKey = t->Params().TranslKey;
  p.BlockKey = t->Params().BlockKey;
  // A translation is a point, so the same ordinate serves as both ends of the span. Without a
  // block section as parent there is nothing to check against.
  if (const TBlock* block = BlockOf(t))
    CheckInBlock("Трансляция " + std::to_string(p.TranslNumber), p.TranslOrdinate, p.TranslOrdinate, *block);
  StoreEdited(*dm_, *t, sqlUpdateTransl, records::Translations(), p);
}

void TParamEditor::EditJTC() {
  auto* j = AsKind<TJTC>(branches_.CurrentObject(), "Текущий объект не является ТРЦ!");
  TJTCParams p;
  p.Name = ReadText("Название", kCircuitNameCapacity);
  p.Ordinate = ReadOrdinate("Ордината конца ТРЦ, км");
  p.Frequency = ReadInt16("Несущая частота, Гц");
  p.JTCGenerator = ReadPosition("Заканчивается генератором");
  p.Modulation = ReadInt16("Частота модуляции, Гц");
  ReadCoordinates(p.Latitude, p.Longitude, " конца ТРЦ");
  p.Joint = ReadPosition("Заканчивается изостыком");
  // Not shown in the form; set here together with the keys and the circuit's number, since the
  // record starts out new.
  p.StationsJTC = 0;
  p.JTCKey = j->Params().JTCKey;
  p.BlockKey = j->Params().BlockKey;
  p.JTCNumber = j->Params().JTCNumber;
  // The circuit runs from where the one before it ends to its new end: both inside its block section.
  if (const TBlock* block = BlockOf(j))
    CheckInBlock("ТРЦ " + Quoted(TrimRight(p.Name)), j->Params().BeginOrdinate, p.Ordinate, *block);
  StoreEdited(*dm_, *j, sqlUpdateJTC, records::JTCs(), p);
}

void TParamEditor::EditSaut() {
  auto* s = AsKind<TSaut>(branches_.CurrentObject(), "Текущий объект не является точкой САУТ!");
  TBlock* block = branches_.CurrentBlock();
  // Begins with the present record because the point's type, direction and parent are not in the
  // form and must outlive the edit.
  TSautParams p = s->Params();
  ReadSautPlace(p);
  // The ordinate is worked out from the section and the offset just read, not typed. This is why
  // ReadSautPlace runs first; without a current section the old ordinate stays.
  if (block) p.PointOrdinate = SautPointOrdinate(block->Params(), p.SignalOffset, p.StationsPoint == 1);
  ReadSautLoops(p);
  StoreEdited(*dm_, *s, sqlUpdateSaut, records::SautPoints(), p);
}

void TParamEditor::EditOtherObj() {
  TOtherObjectParams p;
  p.Name = ReadText("Название", kOtherObjNameCapacity);
  p.ObjOrdinate = ReadOrdinate("Ордината, км");
  ReadCoordinates(p.ObjLatitude, p.ObjLongitude);
  p.ObjLength = ReadInt16("Длина, м");
  p.ObjVariant = ReadPosition("Вид объекта");
  // The first five choices are stored by position, 0 to 4; any later one is stored as -1.
  if (p.ObjVariant > 4) p.ObjVariant = -1;
  if (Edit) {
    auto* o = AsKind<TOtherObject>(branches_.CurrentObject(), "Текущий объект не является ж.-д. объектом!");
    p.OthObjKey = o->Params().OthObjKey;
    p.ParentKey = o->Params().ParentKey;
    StoreEdited(*dm_, *o, sqlUpdateOtherObj, records::OtherObjects(), p);
  } else {
    TWay* way = branches_.CurrentWay();
    if (!way) throw ERailObjError("Не выбран текущий путь перегона!");
    // A new object hangs on the current way. An edited one keeps the parent it has, even if
    // another way is current.
    p.ParentKey = way->ObjKey();
    dm_->OtherObjToBase(p);
    // Set after the insert has succeeded, so a failed insert does not mark the object as new.
    newOtherObject_ = true;
  }
  catalogue_.SaveObject(rocOtherObject, p.OthObjKey, CurrentLineKey());
}

void TParamEditor::EditKilometer() {
  auto* k = AsKind<TKilometer>(branches_.CurrentObject(), "Текущий объект не является километром!");
  TKilometerParams p = k->Params();
  p.KMLength = ReadFloat("Длина, м");
  // Zero is refused as well as negative lengths. The check comes before the store, so the
  // kilometre keeps its old length.
  if (p.KMLength <= 0) throw EParamValue("Длина километра должна быть больше 0!");
  StoreEdited(*dm_, *k, sqlUpdateKilometer, records::Kilometres(), p);
}

// ---- creation routines ----

void TParamEditor::CreateBranch() {
  TBranchParams b;
  ReadDivision(b.RoadKey, b.Division);
  b.Even = ReadPosition("Напр. движ. от Ст.1 к Ст.2");
  // Each station is read with its own numbers because the form repeats the captions: the first
  // station has the first of each, the second the second.
  TStationParams s1 = ReadStation(PickedStation1, 1, 1);
  TStationParams s2 = ReadStation(PickedStation2, 2, 2);
  THaulParams h;
  ReadHaulKind(h);
  dm_->BranchToBase(b, s1, s2, h);
  // A branch is its own line, so its key is passed both as the object and as the line. It is read
  // after BranchToBase has run.
  catalogue_.SaveObject(rocBranch, b.BranchKey, b.BranchKey);
}

void TParamEditor::AddStationToEnd() {
  TBranchLine* line = branches_.CurrentBranch();
  // A line that ends in anything but a station is refused, because the new haul has to start from
  // a station.
  auto* last = AsKind<TStation>(line->GetBranchItem(line->BranchItemsCount() - 1),
                                "Последний объект ветки не является станцией!");
  AddEndStation(*last, false);
}

void TParamEditor::AddStationToBegin() {
  // Here the station comes from the user's selection, whereas AddStationToEnd takes the line's
  // last item.
  TStation* first = branches_.CurrentStation();
  if (!first) throw ERailObjError("Не выбрана станция!");
  AddEndStation(*first, true);
}

void TParamEditor::AddEndStation(const TStation& end, bool atBegin) {
  TBranchLine* line = branches_.CurrentBranch();
  THaulParams h;
  h.BranchKey = line->BranchParams().BranchKey;
  // The rows are read in the form's order: at the branch's start the new
  // station's rows stand above the haul's, at its end below them.
  TStationParams added;
  // The name is the form's first "Название" at the start of the branch and its second at the end,
  // where the existing station's name stands above it. The other rows occur once in both cases.
  if (atBegin) added = ReadStation(PickedStation2, 1, 1);
  ReadHaulKind(h);
  if (!atBegin) added = ReadStation(PickedStation2, 2, 1);
  added.BranchKey = h.BranchKey;
  // The two records are marked in opposite ways: the new station has no node key, while the
  // existing one keeps its node key and gives up its station key.
  added.NodeKey = -1;
  TStationParams kept = end.Params();
  kept.StnKey = -1;
  // AddStation takes the stations in the order of the line, so the new one is passed first at the
  // start and second at the end.
  if (atBegin) dm_->AddStation(line->BranchParams(), added, kept, h);
  else dm_->AddStation(line->BranchParams(), kept, added, h);
  catalogue_.SaveObject(rocStation, added.StnKey, h.BranchKey);
}

void TParamEditor::InsertStation() {
  TBranchLine* line = branches_.CurrentBranch();
  TStation* cur = branches_.CurrentStation();
  if (!cur) throw ERailObjError("Не выбрана станция!");
  std::int16_t even = static_cast<std::int16_t>(line->BranchParams().Even);
  // The new station splits a haul in two. The rows of the first part stand above the station's
  // rows and those of the second below, and they are read in that order.
  THaulParams before;
  before.BranchKey = line->BranchParams().BranchKey;
  ReadHaulKind(before, 1);
  before.Even = even;
  // The new station's name is the second "Название" (the first is the haul's
  // start, shown); its other rows are the only ones of their caption.
  TStationParams s = ReadStation(TStationParams{}, 2, 1);
  // The node key and haul keys are those of the current station; they tell the data module where
  // on the line the new station goes.
  s.NodeKey = cur->Params().NodeKey;
  s.EvenHaulKey = cur->Params().EvenHaulKey;
  s.OddHaulKey = cur->Params().OddHaulKey;
  s.BranchKey = before.BranchKey;
  THaulParams after;
  after.BranchKey = before.BranchKey;
  ReadHaulKind(after, 2);
  after.Even = even;
  int n = cur->Number();
  // Two items back is the previous station, as a haul lies between. The first station of the line
  // has none, and its node is passed as -1.
  auto* prev = n >= 2 ? dynamic_cast<TStation*>(line->GetBranchItem(n - 2)) : nullptr;
  int prevNode = prev ? prev->Params().NodeKey : -1;
  dm_->InsertStationToBase(before, after, s, prevNode);
  catalogue_.SaveObject(rocStation, s.StnKey, before.BranchKey);
}

void TParamEditor::NewBlocksGroup() {
  auto* way = AsKind<THaulWay>(branches_.CurrentWay(), "Не выбран текущий путь перегона!");
  TBlockParams p;
  p.WayKey = way->Params().HaulWayKey;
  p.BlockType = 1;
  ReadBlockKind(p);
  p.Signal = ReadInt16("Номер старшего сигнала");
  if (p.Signal < 0) throw EParamValue("Номер старшего сигнала не может быть отрицательным!");
  std::vector<std::string> ordins;
  // With signal 0 the list row holds "--" and is not read; the data module then gets an empty
  // list.
  if (p.Signal != 0) {
    ordins = ReadOrdinateList("Ординаты сигн. точек, км");
    // Signals are numbered in twos, so number 7 or 8 needs 4 ordinates. A list left over from an
    // earlier senior number is caught here.
    if (static_cast<int>(ordins.size()) != (p.Signal + 1) / 2)
      throw EParamValue("Число ординат сигнальных точек не соответствует номеру старшего сигнала!");
  }
  p.Even = way->Params().Even;
  ReadDivision(p.RoadKey, p.Division);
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
  // Translations are numbered from 1 without gaps, so the senior number is also the expected
  // length of the list.
  if (static_cast<int>(ordins.size()) != p.TranslNumber)
    throw EParamValue("Число ординат трансляций не соответствует номеру старшей трансляции!");
  for (std::size_t i = 0; i < ordins.size(); ++i) {
    double x = 0;
    if (TryStrToFloatPoint(ordins[i], x))
      CheckInBlock("Трансляция " + std::to_string(p.TranslNumber - static_cast<int>(i)), static_cast<float>(x),
                   static_cast<float>(x), *block);
  }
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
  // The number of the last circuit is stored, counted from 0: a count of 4 gives 3.
  p.JTCNumber = static_cast<std::int16_t>(count - 1);
  p.JTCGenerator = ReadPosition("Нач. РЦ заканч. генер.");
  p.StationsJTC = 0;
  p.BlockKey = block->Params().BlockKey;
  std::vector<std::string> names = ReadList("Названия");
  std::vector<std::string> ordins = ReadOrdinateList("Конечные ординаты ТРЦ, км");
  std::vector<std::string> freqs = ReadList("Несущие частоты ТРЦ, Гц");
  std::vector<std::string> mods = ReadList("Частоты модуляции ТРЦ, Гц");
  // The four lists are matched by position, so one missing word would shift values to the wrong
  // circuit. Each must have exactly as many words as there are circuits.
  auto sized = [&](const std::vector<std::string>& l, const char* caption) {
    if (static_cast<int>(l.size()) != count)
      throw EParamValue("Число значений параметра " + Quoted(caption) + " не равно количеству ТРЦ!");
  };
  sized(names, "Названия");
  sized(ordins, "Конечные ординаты ТРЦ, км");
  sized(freqs, "Несущие частоты ТРЦ, Гц");
  sized(mods, "Частоты модуляции ТРЦ, Гц");
  // Names are tested one by one so that the message shows the bad one. Unlike ReadText, this
  // refuses a name that is too long instead of cutting it.
  for (const auto& n : names)
    if (Utf8Length(n) > kCircuitNameCapacity || Cp1251ToUtf8(Utf8ToCp1251(n)) != n)
      throw EParamValue("Неверное название ТРЦ: " + Quoted(n));
  for (const auto* list : {&freqs, &mods})
    for (const auto& v : *list) {
      int x = 0;
      // Frequencies are kept as 16-bit numbers elsewhere, so values above 32767 are refused along
      // with negative ones.
      if (!TryStrToInt(v, x) || x < 0 || x > 32767) throw EParamValue("Неверная частота ТРЦ: " + Quoted(v));
    }
  // Runs after the lengths were compared, so each ordinate has its name for the message.
  CheckCircuitsInBlock(names, ordins, *block);
  dm_->JTCSToBase(p, names, ordins, freqs, mods);
  catalogue_.SaveObject(rocBlock, p.BlockKey, CurrentLineKey());
}

void TParamEditor::CreateSaut() {
  TBlock* block = branches_.CurrentBlock();
  if (!block) throw ERailObjError("Нулевой ключ объекта!");
  const TBlockParams& b = block->Params();
  TSautParams p;
  ReadSautPlace(p);
  p.ParentKey = b.BlockKey;
  auto* way = dynamic_cast<TWay*>(block->RailParent());
  // The section's place on its way, where 0 is the first section. Without a way as parent it is
  // treated as the first.
  int index = way ? way->BlocksList().IndexOfObject(block) : 0;
  // With a signal the type is 2 on the first section and 3 on a later one. Without a signal the
  // form's answer counts: 1 for a station point, otherwise 2 when the way has a single section and
  // 0 when it has more.
  if (b.Signal != 0) {
    p.StationsPoint = 0;
    p.PointType = index != 0 ? 3 : 2;
  } else {
    p.StationsPoint = ReadPosition("Станционная");
    p.PointType = p.StationsPoint == 1 ? 1 : (way && way->BlocksCount() == 1 ? 2 : 0);
  }
  p.Even = b.Even;
  // Computed last, as it needs both the offset from ReadSautPlace and the type chosen above. Type
  // 1 arises only for station points, so this agrees with the test in EditSaut.
  p.PointOrdinate = SautPointOrdinate(b, p.SignalOffset, p.PointType == 1);
  ReadSautLoops(p);
  dm_->SautToBase(p);
  catalogue_.SaveObject(rocSAUT, p.SautKey, CurrentLineKey());
}

}  // namespace orb
