/*
 * Turns stored preference lines and a delimited default-value table into text for the user, lets
 * it be edited in memory, and turns it back into stored text in one step. Shown and Stored are the
 * two directions for preferences, both steered by the row's type number. In the grid an object
 * caption leads to a kind, kind and parameter caption lead to a pattern, and the pattern decides
 * what the value cell accepts. Apply produces the stored forms without touching the database;
 * StoreBDPreferences then compares edited lines with those first read and writes the differences.
 */
#include "editor/core/tools_dialog.h"

#include "database/edit_check.h"
#include "database/sqlstrings.h"
#include "database/udtmdlorb.h"
#include "editor/core/editor_settings.h"
#include "editor/core/editor_texts.h"
#include "editor/core/key_events.h"
#include "editor/core/param_editor.h"
#include "model/geo_operations.h"
#include "model/prm_patterns.h"
#include "platform/cp1251.h"
#include "platform/format.h"

namespace orb {

namespace {

constexpr char kTableTitle[] = "Значения параметров по умолчанию";
constexpr char kObject[] = "Объект";
constexpr char kParameter[] = "Параметр";
constexpr char kValue[] = "Значение";

std::vector<std::string> Items(const std::string& commaText) {
  TStringList l;
  l.SetCommaText(commaText);
  return l.StringsVector();
}

// A choice is stored as its position in this list, so reordering captions changes the meaning of
// stored values. Apply also casts the index of type 5 to TOrdinType and takes index 1 of type 6 as
// degrees, minutes and seconds.
std::vector<std::string> ChoicesOf(int type) {
  switch (type) {
    case 3: return Items(ORBPrmPatterns().FalseTrueList());
    case 5: return {"СЦБ (десятичное значение)", "П (км, пк + м)", "П (км + м)"};
    case 6: return {"Градусы", "Град., мин., сек."};
    default: return {};
  }
}

// Database preferences of this type are signed decimals.
constexpr int kDecimalPref = 2;

// A stored value as shown: a choice type by its caption (item 0 for anything
// outside the list), a decimal with the user's comma.
std::string Shown(int type, const std::string& stored) {
  if (type == kDecimalPref) return UserDecimalText(stored);
  auto choices = ChoicesOf(type);
  if (choices.empty()) return stored;
  // For type 6, "1" gives the second caption, while "7" or text that is no number gives the first.
  int i = StrToIntDef(Trim(stored), 0);
  return i >= 0 && i < static_cast<int>(choices.size()) ? choices[i] : choices[0];
}

// The inverse of Shown, except that a value outside the list does not survive the round trip: a
// type 6 "7" is shown as the first caption and comes back as "0".
std::string Stored(int type, const std::string& shown) {
  if (type == kDecimalPref) return StoredDecimalText(shown);
  auto choices = ChoicesOf(type);
  if (choices.empty()) return shown;
  for (std::size_t i = 0; i < choices.size(); ++i)
    if (choices[i] == shown) return std::to_string(i);
  return "0";
}

// The position in the caption list is the object kind. The search starts at 1 because 0 is the
// answer for an empty or unknown caption.
int KindOfObject(const std::string& caption) {
  auto caps = Items(ORBPrmPatterns().ObjTypeCaptList());
  for (std::size_t i = 1; i < caps.size(); ++i)
    if (caps[i] == caption) return static_cast<int>(i);
  return 0;
}

// Looks only among the editable patterns for a branch; the first one with the caption wins. The
// pointer belongs to the catalogue and must not be deleted.
const TParamPattern* ParameterOf(int kind, const std::string& caption) {
  TParamPatterns* ps = ORBPrmPatterns().GetObjPrmPtrns(static_cast<TRailObjConst>(kind), brtpBranch);
  if (!ps) return nullptr;
  for (int i = 0; TParamPattern* p = ps->GetEditablePattern(i); ++i)
    if (p->NewCaption() == caption) return p;
  return nullptr;
}

}  // namespace

TToolsModel::TToolsModel(const TStringList& bdPref, const TStringList& editorPref, const std::string& defaults)
    : readBD_(bdPref) {
  for (int i = 0; i < bdPref.Count(); ++i) {
    int type = TdtmdlORB::PreferenceType(bdPref, i);
    bd_.push_back({bdPref.Names(i), Shown(type, bdPref.ValueFromIndex(i)), type, ChoicesOf(type)});
  }
  // Editor preferences are known by position, not by name: line i takes its type from
  // EditorPrefInfo(i), and lines past kEditorPrefCount are dropped.
  for (int i = 0; i < editorPref.Count() && i < kEditorPrefCount; ++i) {
    int type = EditorPrefInfo(i).Kind;
    editor_.push_back({editorPref.Names(i), Shown(type, editorPref.ValueFromIndex(i)), type, ChoicesOf(type)});
  }
  grid_.SetColumnKeys({kObject, kParameter, kValue});
  if (!defaults.empty()) grid_.SetGridDelimitedText(defaults);
  // Every column takes a choice only: the objects from their fixed list, a
  // parameter and its value from what the row's object and parameter allow.
  for (int c = 0; c < grid_.GridColCount(); ++c) grid_.GetColumnProp(c).ReadOnly = true;
  // Captions offered here must also occur in ObjTypeCaptList, where KindOfObject looks them up;
  // otherwise the row's kind would be 0.
  if (grid_.GridColCount() > 0) grid_.GetColumnProp(0).SetPickList(Items(ORBPrmPatterns().FltrObjTypeCaptList()));
}

TToolsModel::~TToolsModel() = default;

std::vector<std::string> TToolsModel::Choices(int col, int row) const {
  if (row < 1 || row > DataRows()) return {};
  if (col == 0) {
    const TColumnProp* objects = grid_.FindColumnProp(0);
    return objects ? objects->PickList : std::vector<std::string>{};
  }
  int kind = KindOfObject(grid_.GetColumnValue(kObject, row));
  // The parameters a new object of the row's kind is given on a branch.
  if (col == 1) return Items(ORBPrmPatterns().GetObjPrmList(static_cast<TRailObjConst>(kind), brtpBranch));
  const TParamPattern* p = ParameterOf(kind, grid_.GetColumnValue(kParameter, row));
  // Without a known parameter there is nothing to offer, so the value cell stays without choices
  // until column 1 is filled.
  if (!p) return {};
  bool ro = false;
  TEditStyle style = esSimple;
  std::string mask, pick;
  ORBPrmPatterns().GetParamProps(p->NewType, ro, style, mask, pick);
  return style == esPickList ? Items(pick) : std::vector<std::string>{};
}

void TToolsModel::Choose(int col, int row, const std::string& value) {
  if (row < 1 || row > DataRows() || col < 0 || col > 2) return;
  grid_.SetCellText(col, row, value);
  // The old parameter may not exist for the new object, nor the old value suit the new parameter.
  // The emptied cells also make RowsFilled fail, so Apply refuses the row until it is completed.
  if (col == 0) grid_.SetCellText(1, row, "");
  if (col <= 1) grid_.SetCellText(2, row, "");
}

int TToolsModel::ValueKind(int row) const {
  if (row < 1 || row > DataRows()) return roptHidden;
  const TParamPattern* p =
      ParameterOf(KindOfObject(grid_.GetColumnValue(kObject, row)), grid_.GetColumnValue(kParameter, row));
  return p ? p->NewType : roptHidden;
}

std::string TToolsModel::ValueMask(int row) const {
  int kind = ValueKind(row);
  if (kind == roptHidden) return {};
  bool ro = false;
  TEditStyle style = esSimple;
  std::string mask, pick;
  ORBPrmPatterns().GetParamProps(static_cast<TRailObjParmType>(kind), ro, style, mask, pick);
  return mask;
}

bool TToolsModel::CanType(int row) const {
  int kind = ValueKind(row);
  if (kind == roptHidden) return false;
  bool readOnly = false;
  TEditStyle style = esSimple;
  std::string mask, pick;
  ORBPrmPatterns().GetParamProps(static_cast<TRailObjParmType>(kind), readOnly, style, mask, pick);
  return !readOnly && style != esPickList;
}

void TToolsModel::RefuseTyped(IUserPrompts& prompts) const {
  prompts.ShowWarning(kTableTitle, "В поле введено недопустимое значение!");
}

void TToolsModel::Type(int row, const std::string& value) {
  if (!CanType(row)) return;
  // Decimals are kept with a point because Apply parses them with TryStrToFloatPoint; CellText
  // puts the comma back for display.
  bool decimal = IsDecimalKind(static_cast<TRailObjParmType>(ValueKind(row)));
  grid_.SetColumnValue(kValue, row, decimal ? StoredDecimalText(value) : value);
}

std::string TToolsModel::CellText(int col, int row) const {
  std::string text = grid_.GetCellText(col, row);
  bool decimal = col == 2 && IsDecimalKind(static_cast<TRailObjParmType>(ValueKind(row)));
  return decimal ? UserDecimalText(text) : text;
}

// A cell holding only spaces counts as empty. A table without data rows counts as filled, so a
// first row can be added and an empty table applied.
bool TToolsModel::RowsFilled() const {
  for (int r = 1; r <= DataRows(); ++r)
    for (int c = 0; c < 3; ++c)
      if (Trim(grid_.GetCellText(c, r)).empty()) return false;
  return true;
}

bool TToolsModel::AddRow(IUserPrompts& prompts) {
  if (!RowsFilled()) {
    prompts.ShowWarning(kTableTitle, "Есть незаполненные строки!");
    return false;
  }
  grid_.InsertRowAfter(DataRows());
  return true;
}

void TToolsModel::DeleteRow(int row) {
  if (row >= 1 && row <= DataRows()) grid_.DeleteRow(row);
}

bool TToolsModel::MoveUp(int row) {
  if (row < 2 || row > DataRows()) return false;
  // ExchangeRows counts data rows from 0 while row counts from 1 below the header: moving row 3 up
  // exchanges indexes 2 and 1.
  grid_.ExchangeRows(row - 1, row - 2);
  return true;
}

bool TToolsModel::MoveDown(int row) {
  if (row < 1 || row >= DataRows()) return false;
  grid_.ExchangeRows(row - 1, row);
  return true;
}

// Replaces only the shown rows. readBD_ keeps the lines first read, so restored defaults are still
// recognised as changes when they are stored.
void TToolsModel::Defaults(const TStringList& defBDPref) {
  bd_.clear();
  for (int i = 0; i < defBDPref.Count(); ++i) {
    int type = TdtmdlORB::PreferenceType(defBDPref, i);
    bd_.push_back({defBDPref.Names(i), Shown(type, defBDPref.ValueFromIndex(i)), type, ChoicesOf(type)});
  }
  for (std::size_t i = 0; i < editor_.size(); ++i)
    editor_[i].Value = Shown(editor_[i].Type, EditorPrefInfo(static_cast<int>(i)).Default);
}

// Use the output arguments only when this returns true: both preference lists are already refilled
// when a table value fails to convert, while defaults is assigned last.
bool TToolsModel::Apply(IUserPrompts& prompts, TStringList& bdPref, TStringList& editorPref, std::string& defaults,
                        int oldOrdinType, const TEditorTexts& texts) {
  if (!RowsFilled()) {
    prompts.ShowWarning(kTableTitle, "Есть незаполненные строки!");
    return false;
  }
  bdPref.Clear();
  // The type travels in the object slot as an integer cast to a pointer; nothing is allocated, so
  // nothing may be freed through it.
  for (const auto& r : bd_) bdPref.AddObject(r.Caption + "=" + Stored(r.Type, r.Value), reinterpret_cast<void*>(static_cast<std::intptr_t>(r.Type)));
  editorPref.Clear();
  for (const auto& r : editor_) editorPref.Add(r.Caption + "=" + Stored(r.Type, r.Value));
  // The table's coordinates and ordinates in the formats now chosen.
  TGeoType geo = Stored(6, editor_.size() > 3 ? editor_[3].Value : "") == "1" ? geotpGradMinSec : geotpGrad;
  int ordin = StrToIntDef(Stored(5, editor_.size() > 4 ? editor_[4].Value : ""), 0);
  // Conversion works on a copy, so a failure halfway leaves the grid on screen as the user typed
  // it.
  TGridEditorModel converted = grid_;
  for (int r = 1; r <= DataRows(); ++r) {
    std::string p = AnsiUpperCase(grid_.GetColumnValue(kParameter, r));
    std::string v = Trim(grid_.GetColumnValue(kValue, r));
    double x = 0;
    // Whether the text parses as a plain number tells which format it is in now. With degrees
    // chosen, "55.5" stays as it is; with degrees, minutes and seconds chosen it is reformatted,
    // and text already in that form is left alone.
    bool number = TryStrToFloatPoint(v, x);
    bool lat = p.find("ШИРОТА") != std::string::npos, lon = p.find("ДОЛГОТА") != std::string::npos;
    try {
      if (lat || lon) {
        if (number && geo == geotpGradMinSec) v = lat ? LatitudeToString(x, '.') : LongitudeToString(x, '.');
        else if (!number && geo == geotpGrad)
          v = FloatToStrPoint(lat ? StringToLatitude(v, '.') : StringToLongitude(v, '.'), 7);
      } else if (ordin != oldOrdinType && p.find("ОРДИНАТА") != std::string::npos) {
        if (number && ordin != ordntpSCB) {
          // The notation is set on a copy because the caller's texts must keep theirs. The fixed
          // 1000 is used only when StringFromOrdinate returns nothing.
          TEditorTexts t = texts;
          t.SetOrdinNotation(static_cast<TOrdinType>(ordin));
          std::string s = t.StringFromOrdinate(static_cast<float>(x));
          v = !s.empty() ? s
              : ordin == ordntpKMPM ? OrdinateToKMPKMStr(1000, static_cast<float>(x))
                                    : OrdinateToKMMStr(1000, static_cast<float>(x));
        } else if (!number && ordin == ordntpKMPM) {
          v = KMMStrToKMPKMStr(v);
        } else if (!number && ordin == ordntpKMM) {
          v = KMPKMStrToKMMStr(v);
        }
      }
    } catch (const std::exception& e) {
      // One value that cannot be converted stops the whole Apply; no partly converted table is
      // handed out.
      prompts.ShowError(kTableTitle, e.what());
      return false;
    }
    converted.SetColumnValue(kValue, r, v);
  }
  defaults = converted.GridDelimitedText();
  return true;
}

}  // namespace orb

namespace orb {

namespace {

constexpr char kPreferencesObject[] = "Настройки БД";
// The lock keeps the row from being changed by others between this comparison and the update that
// follows in the same operation.
constexpr char sqlSelectPreferenceLocked[] = "select PREF_VALUE from PREFERENCES where CAPTION = '%S' with lock";

}  // namespace

// Each pass checks all changed lines in one operation; a conflict ends the pass, and the user's OK
// starts another. Errors other than an edit conflict go to the caller.
bool StoreBDPreferences(TdtmdlORB& dm, TStringList& read, const TStringList& edited, IUserPrompts& prompts) {
  for (;;) {
    try {
      dm.RunOperation([&] {
        std::vector<std::string> conflicts;
        std::string told;
        for (int i = 0; i < edited.Count(); ++i) {
          const std::string caption = edited.Names(i), value = edited.ValueFromIndex(i);
          const int r = read.IndexOfName(caption);
          if (r >= 0 && read.ValueFromIndex(r) == value) continue;  // not changed here: the stored value stays
          try {
            dm.SendFastSQL(SqlFormat(sqlSelectPreferenceLocked, {caption}));
          } catch (const std::exception& e) {
            if (IsLockConflict(e)) throw EObjectLocked(kPreferencesObject);
            throw;
          }
          const bool found = !dm.EofFast();
          const std::string stored = found ? dm.FastFieldByName("PREF_VALUE").AsString() : std::string();
          dm.ResetFastFields();
          // A caption absent from the table is skipped, not inserted, and a value already equal to
          // the user's needs no write.
          if (!found || stored == value) continue;
          // With "5" read and "7" entered, a stored "6" is a conflict, while a stored "5" is
          // simply updated.
          if (r >= 0 && stored != read.ValueFromIndex(r)) {
            conflicts.push_back(caption);
            told += "\r\n    " + caption + ": " + Shown(TdtmdlORB::PreferenceType(edited, i), stored);
            // This is what lets the next pass succeed after OK: the stored value now equals the
            // one in read. If it changes yet again in between, the user is asked again.
            read.SetStrings(r, caption + "=" + stored);
            continue;
          }
          dm.SendFastSQL(SqlFormat(sqlUpdatePreference, {value, caption}));
          dm.ResetFastFields();
        }
        // Thrown after the loop so that one question covers all conflicts, and by exception so the
        // operation does not complete with only the other lines updated.
        if (!conflicts.empty()) throw EEditConflict(kPreferencesObject, conflicts, told);
      });
    } catch (const EEditConflict& e) {
      std::string text = std::string(e.what()) + "\r\nСейчас в БД:" + e.StoredText() +
                         "\r\n\r\nЗаписать ваши значения поверх сохранённых?\r\n"
                         "(\"Отмена\" - оставить сохранённые значения, ваши изменения не записываются.)";
      if (!prompts.AskOkCancel(kConflictTitle, text, TPromptIcon::Warning)) return false;
      continue;
    }
    // Only after success does read take the edited values, making them the basis for comparison in
    // a later store.
    for (int i = 0; i < edited.Count(); ++i) {
      const int r = read.IndexOfName(edited.Names(i));
      if (r >= 0) read.SetStrings(r, edited.Strings(i));
    }
    return true;
  }
}

}  // namespace orb
