// The parameter editor of the main window without widgets: the rows of the
// current object's parameters, the edit and creation modes that turn them into
// input rows, the checks of every typed value, the writing of an edited or new
// object through the data module, and the parameter clipboard.
//
// Rows are caption=value lines; each row carries its parameter kind and the
// editing properties the pattern catalogue gives that kind. Row indices here
// count data rows from 0 (the grid shows the titles above row 0).
//
// The rows and modes are in param_editor.cpp, reading and writing the object
// in param_editor_store.cpp, the ellipsis dialogs in param_editor_dialogs.cpp,
// the clipboard in param_editor_clipboard.cpp.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/core/editor_start.h"
#include "model/prm_patterns.h"
#include "model/rail_objects_block.h"
#include "model/rail_objects_haul.h"
#include "model/rail_objects_station.h"
#include "platform/prompts.h"

namespace orb {

class TORBBranches;
class TdtmdlORB;
class TCatalogueController;
class TEditorTexts;
class TRailObject;
class TFindModel;
class EEditConflict;

// How the editor names an object in its messages: its kind and name.
std::string ObjectTitleOf(const TRailObject& o);

// Before the catalogue's current object (or route) is deleted: its rows as
// stored now compared with what the editor shows, in the running operation,
// under row locks. EObjectDeleted when its row is gone; else the lines
// "object, caption: value" of what another user changed since (the objects
// then show the stored values) and of the objects another user added to a
// group being deleted (their keys go into `seenAdded`, so that they are told
// once); empty when nothing changed.
std::string StoredChangesBeforeDelete(TdtmdlORB& dm, TORBBranches& branches, std::vector<std::int32_t>& seenAdded);
// The title of the question after another user's change.
inline constexpr char kConflictTitle[] = "Объект изменён другим пользователем";


// One row of the editor.
struct TParamRow {
  std::string Caption;
  std::string Value;
  TRailObjParmType Kind = roptHidden;
  bool ReadOnly = false;
  TEditStyle Style = esSimple;
  std::string Mask;      // the catalogue's edit mask
  std::string PickList;  // comma text
  // The value as loaded: reading the stored one failed (drawn so).
  bool NotRead = false;
  std::vector<std::string> PickItems() const;
};

// The key filter that a row kind's in-place editor uses.
enum class TParamKeyFilter { None, Digits, Float, SignedFloat, Latitude, Longitude, OrdinKMPM, OrdinKMM, FloatList,
                             DigitsAndBlank };
TParamKeyFilter KeyFilterOf(TRailObjParmType kind);
// Kinds whose values are decimal numbers (one, or a blank-separated list).
bool IsDecimalKind(TRailObjParmType kind);
// A value as the user reads it: a text made only of blank-separated numbers
// has a comma for each decimal point; any other text stays as it is.
std::string UserDecimalText(std::string_view value);
// A message or list text as the user reads it: each decimal point between
// two digits (a number within words: "Бета (1.450 А - В)") as a comma.
std::string UserDecimalsInText(std::string_view text);
// The user's decimal commas as points, the form the editor keeps and reads.
std::string StoredDecimalText(std::string_view value);
// The catalogue's edit mask ("!L99°99’99.99”;1; ") as a Qt input mask
// ("A00°00’00.00”; "): optional digits, required letters, blank as the blank
// character; empty for no mask.
std::string InputMaskOf(std::string_view mask);

// What the signal-point dialog is opened with, and what it gives back.
enum class TGroupEditorMode { Ordins, TonalParams };
struct TGroupEditorSetup {
  TGroupEditorMode Mode = TGroupEditorMode::Ordins;
  std::string Caption;
  TOrdinType OrdinType = ordntpSCB;
  int FloatItemCount = 0;
  std::string FloatListText;
  std::string FixedListText;
  std::string FixedCaption;
  std::string OrdinsColumnCaption;
  std::string LeftOrdinate, RightOrdinate;
  // Tonal circuits.
  bool FirstGen = false;
  std::string TonalFreqColumnCaption, TonalModColumnCaption, TonalNameColumnCaption;
  std::string TonalFreqList, TonalModList;  // comma texts of the choices
  std::string TonalNameListText, TonalFreqListText, TonalModListText;
  TBlock* Block = nullptr;
  std::string LastJTCName;
  int LastJTCFrequency = 0, LastJTCModulation = 0, LastJTCGenerator = -1;  // -1: no previous circuit
};

class TParamEditor {
 public:
  TParamEditor(TORBBranches& branches, TdtmdlORB* dm, TCatalogueController& catalogue, IUserPrompts& prompts,
               const TEditorTexts& texts);

  // ---- the window's side ----
  std::function<void()> RowsChanged;  // rows, values or properties changed
  std::function<void()> ModeChanged;  // editing began or ended
  // The division lists of the window refilled (after a division was added).
  std::function<void()> DivisionsChanged;
  // The signal-point dialog; true for OK (the setup then holds the lists).
  std::function<bool(TGroupEditorSetup&)> OpenGroupEditor;
  // The station search with a select button; true for a chosen node.
  std::function<bool(TFindModel&)> OpenStationPicker;
  // A route being assembled: Apply and Cancel go here.
  std::function<bool()> ApplyRoute;
  std::function<void()> CancelRoute;

  // ---- state ----
  bool Edit = false;
  bool Editing = false;
  TRailObjConst NewObjType = rocNil;
  bool InsertBefore = false, AddToBegin = false, BlocksGroup = false, EditAllWayBlocks = false;
  bool RouteCreating = false;
  TClipBoardParamsType EditingObject = CLIPBOARD_NIL;
  TStationParams PickedStation1, PickedStation2;
  // The default-value table (the grid editor's text form).
  std::string DefaultPrmsValues;
  std::string SQLDir, LogDir;
  std::string HintTitle, HintBody;
  int FocusRow = -1;  // the row whose value cell is selected when editing begins
  bool PasteEnabled = false, ReversePasteEnabled = false;
  bool CopyForEditEnabled() const { return !AllParamsEmpty(); }

  // ---- rows ----
  const std::vector<TParamRow>& Rows() const { return rows_; }
  int Count() const { return static_cast<int>(rows_.size()); }
  // The n-th row (from 1) with that caption; -1 when there is none.
  int RowOf(std::string_view caption, int n = 1) const;
  std::string Value(std::string_view caption, int n = 1) const;
  // The user's input: refused (false) outside editing, for read-only and
  // caption rows, and for a pick-list value that is not in the list.
  bool SetValue(int row, const std::string& value);
  // Whether the row can take the focus while editing.
  bool Selectable(int row) const;
  bool AllParamsEmpty() const;
  bool AllFieldsFilled() const { return FirstEmptyRow() < 0; }
  // The first row the user must fill that is empty; -1 when there is none.
  int FirstEmptyRow() const;

  // The current object's display rows (no object: none). Outside editing,
  // a database object's editable values are read anew from its row first:
  // an object selected again shows what another user stored meanwhile.
  void ShowObject(const TRailObject* obj);
  void ReloadStoredValues(TRailObject& obj);

  // ---- modes ----
  // "Редактировать": false when there is nothing to edit.
  bool StartEdit();
  // The creation commands of "Добавить"; false when the command does not
  // apply to the selection (or the user declined).
  bool NewBranch();
  bool NewStationAtEnd();
  bool NewStationBefore();
  bool NewWay();
  bool NewBlocks();
  bool NewTranslations();
  bool NewJTCs();
  bool NewSaut();
  bool NewOther();

  // "Маршрут": the route panel takes the grid's place until Apply or Cancel.
  void StartRoute(const std::string& hintTitle, const std::string& hintBody);

  // "Применить": true when the object was written and the editor is back in
  // its display state; false keeps the rows for correction.
  bool Apply();
  // "Отмена ".
  void Cancel();

  // The ellipsis button of a row.
  void EllipsisClick(int row);
  // A text typed into a row that takes a choice from its list only, which no
  // choice begins: the user is told, and the row keeps its value.
  void RefuseTyped() const;

  // ---- the parameter clipboard ----
  std::string CopyText(bool forAdding);
  // False (and nothing changed) for a text of another mode or row count.
  bool Paste(const std::string& text, bool reverse);

 private:
  // Empty rows for a new object under the hint's title and text.
  void PrepareNewObject(bool allowReversePaste, std::string hintTitle, std::string hintBody = {});
  void EnterEditMode();
  // The catalogue shows the database's branches: objects are added to them only.
  bool BranchesShown() const;
  void EndEditing();
  void AddPatternRows(const TParamPatterns& patterns);
  // The common rows and then the rows of `patterns`.
  void AddObjectRows(const TParamPatterns& patterns);
  // The creation form of one object: its rows, row 0 naming it, the focus on row 1.
  void NewObjectRows(TRailObjConst kind, const TParamPatterns& patterns, const std::string& caption,
                     TClipBoardParamsType mode);
  // An existing station in a station's insertion form: the common rows with
  // its name, read-only.
  void AppendStationRows(const TRailObject& station);
  // The object-type rows of a station's insertion form, stations and hauls
  // in turn: "Станция", "Перегон", "Станция", …
  void CaptionObjectRows(std::initializer_list<int> rows);
  // The road of that key in "Ж. д." and the division, if given, in "ШЧ" (an unknown road: neither).
  void ShowRoadOf(int roadKey, std::optional<int> division);
  void MarkPatternRows(const TParamPatterns& patterns);
  void AppendRow(const std::string& caption, const std::string& value, TRailObjParmType kind);
  void SetKind(TParamRow& row, TRailObjParmType kind);
  std::string DefaultValue(const TParamPatterns& patterns, const TParamPattern& pattern) const;
  void SetRowValue(int row, const std::string& value);
  void Changed();
  bool EditObject();
  void Dispatch(TRailObjConst kind);
  void HandleDatabaseError(const std::exception& e, const std::string& name);
  // Another user changed the object: the values now stored (the object shows
  // them already) and the question whether to write the user's values over
  // them; true for OK.
  bool AskApplyOverConflict(const EEditConflict& e, const TRailObject* obj, const std::string& shown);
  // The edit of all block sections of the current way: the sections' stored
  // values checked against those the editor read before the group update
  // writes them (see UpdateBlocksGroup).
  void CheckWayBlocksGroup(const THaulWay& way, const TBlockParams& group);

  // Reading rows: each raises EParamValue with the parameter named.
  const TParamRow& Row(std::string_view caption, int n = 1) const;
  std::string ReadText(std::string_view caption, std::size_t length, int n = 1) const;
  std::int16_t ReadInt16(std::string_view caption, int n = 1) const;
  std::int32_t ReadInt32(std::string_view caption, int n = 1) const;
  std::int16_t ReadInt16OrZero(std::string_view caption) const;
  float ReadFloat(std::string_view caption) const;
  // A measure read from its text by `parse`, within [lo, hi]; anything else
  // is "Неверная <noun> в параметре ...".
  float ReadMeasure(std::string_view caption, int n, float (TEditorTexts::*parse)(std::string_view) const, float lo,
                    float hi, const char* noun) const;
  float ReadOrdinate(std::string_view caption, int n = 1) const;
  // "Широта<of>" and "Долгота<of>" of the n-th place of that name.
  void ReadCoordinates(float& latitude, float& longitude, std::string_view of = {}, int n = 1) const;
  std::int16_t ReadPosition(std::string_view caption, int n = 1) const;
  // The railway ("Ж. д.", by its name in the database) and its division ("ШЧ").
  void ReadDivision(std::int16_t& roadKey, std::int16_t& division) const;
  std::vector<std::string> ReadList(std::string_view caption) const;
  std::vector<std::string> ReadOrdinateList(std::string_view caption) const;
  // The station of a form: a picked one with its typed axis ordinate, else a
  // new one; nameN and n: which occurrence of the name and of the other rows.
  TStationParams ReadStation(const TStationParams& picked, int nameN, int n) const;
  // A new station's name and axis (a station of the form, as ReadStation).
  void ReadStationPlace(TStationParams& station, int nameN, int n) const;
  // Traction and single track of the n-th haul of the form.
  void ReadHaulKind(THaulParams& haul, int n = 1) const;
  // What a block section is (supply, code transmitter, tonal, joint, auto-correction).
  void ReadBlockKind(TBlockParams& block) const;
  // A SAUT point's name, place and offset; its loops and haul code.
  void ReadSautPlace(TSautParams& point) const;
  void ReadSautLoops(TSautParams& point) const;

  void EditBranch();
  void EditRoute();
  void EditSession();
  void EditStation();
  void EditHaul();
  void EditHaulWay();
  void EditBlock();
  void UpdateBlocksGroup();
  void EditTC();
  void EditTransl();
  void EditJTC();
  void EditSaut();
  void EditOtherObj();
  void EditKilometer();
  void CreateBranch();
  void AddStationToEnd();
  void AddStationToBegin();
  // A new station and the haul to it at one end of the branch, beyond the
  // branch's end station `end`.
  void AddEndStation(const TStation& end, bool atBegin);
  void InsertStation();
  void NewBlocksGroup();
  void NewTranslGroup();
  void NewJTCGroup();
  void CreateSaut();
  void CheckWayOrdinates(const THaulWayParams& way) const;
  // An ordinate in the user's notation and with the user's comma.
  std::string OrdinateText(float ordinate) const;
  // The span from-to of `object` (a point when from = to) lies within the
  // parent's span; else raises naming both spans ("... выходит за пределы <parent> (...)").
  void CheckInSpan(const std::string& object, float from, float to, const std::string& parent, float parentFrom,
                   float parentTo) const;
  // The span from-to of `object` (a circuit, or a point when from = to) lies
  // on the block section; else raises naming both spans.
  void CheckInBlock(const std::string& object, float from, float to, const TBlock& block) const;
  // New tonal circuits of a block section, each from the end of the one before.
  void CheckCircuitsInBlock(const std::vector<std::string>& names, const std::vector<std::string>& ends,
                            const TBlock& block) const;
  std::int32_t CurrentLineKey() const;

  // The ordinates the group editor shows as the ends of the list.
  struct TOrdinateBounds {
    float Left, Right;
  };
  // The group editor over the ordinate list of row `listCaption`: `count`
  // ordinates beside the fixed column; OK writes the list back.
  void OrdinatesDialog(const char* caption, const char* listCaption, int count, const std::string& fixed,
                       const char* fixedCaption, const char* columnCaption,
                       const std::optional<TOrdinateBounds>& bounds);
  // The group editor in this notation between the bounds; true for OK.
  bool RunGroupEditor(TGroupEditorSetup& setup, const std::optional<TOrdinateBounds>& bounds);
  // "from from-step ... " down to 1.
  static std::string NumbersDown(int from, int step);
  void SignalOrdinatesDialog(int row);
  void TranslOrdinatesDialog(int row);
  void TonalDialog(int row);
  void PickStation(int row);

  TORBBranches& branches_;
  TdtmdlORB* dm_;
  TCatalogueController& catalogue_;
  IUserPrompts& prompts_;
  const TEditorTexts& texts_;
  std::vector<TParamRow> rows_;
  // The object whose parameters were shown (edit mode writes it).
  bool newOtherObject_ = false;
  // Block sections another user added to the way being edited as a group,
  // with the values the user has been shown (key, then the group's columns).
  std::map<std::int32_t, std::vector<std::int16_t>> groupSeen_;
};

// Right bound of the tonal circuits of a block section: its signal ordinate
// 0.1 km beyond the signal in the direction of the section, the plain signal
// ordinate without a signal.
float TonalRightOrdinate(const TBlockParams& block);
// The SAUT point's ordinate: the offset (metres) from the section's end when
// the point is at the end, else from its begin, in the section's direction.
float SautPointOrdinate(const TBlockParams& block, int signalOffset, bool atEnd);

}  // namespace orb
