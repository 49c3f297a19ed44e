// The editor's settings file "orbbd.ini": filters, view and search choices,
// the catalogue folder, five editor preferences and the table of default
// parameter values of new objects. Read when the main window is made, written
// back when it closes (never by a second instance).
//
//   [Modes]              TypeWagon (read only)
//   [Fltr]               FltrRoad, FltrDivis, FltrNameText, FltrNameOn
//   [View]               BranchInTree, SelBranchType
//   [Find]               FindFltrName, FindStn
//   [Path]               ORBDataPath
//   [EditorPreferences]  Pref0..Pref4, each "caption=value"
//   [DefaultParamsValues] one key per table row: $object$;$parameter$;$value$=
//   [DefaultParams]      DefaultPrmsValues: the older form of the table (read,
//                        then erased on saving)
//
// Numbers in the file use "." as decimal separator; a number in the user's
// own format is accepted as well on reading.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/geo_operations.h"
#include "platform/ini_file.h"
#include "platform/prompts.h"
#include "platform/string_list.h"

namespace orb {

class TEditorTexts;

// One row of the default-value table.
struct TDefaultValueRow {
  std::string Object;     // object-kind caption
  std::string Parameter;  // new-object parameter caption
  std::string Value;      // as the parameter editor shows it
  bool operator==(const TDefaultValueRow&) const = default;
};

// The table in memory: "Объект=…|Параметр=…|Значение=…" (outer delimiter "|"
// with quote "*", the lists joined by ";" with quote "$").
std::string DefaultValuesText(const std::vector<TDefaultValueRow>& rows);
// The rows of a table text; raises Exception with the save texts when the
// table does not have three items or its lists differ in length.
std::vector<TDefaultValueRow> DefaultValueRows(const std::string& text);
inline constexpr char kEmptyDefaultValues[] = "Объект=|Параметр=|Значение=";

// The editor preferences: index, caption, default, value kind.
struct TEditorPrefInfo {
  const char* Caption;
  const char* Default;
  int Kind;  // 0 text, 1 integer, 2 number, 3 and 6 boolean, 5 integer 0..2
};
inline constexpr int kEditorPrefCount = 5;
const TEditorPrefInfo& EditorPrefInfo(int index);
// The value check of a preference kind.
bool PrefValueFits(int kind, const std::string& value);
// The value check of a parameter kind (TRailObjParmType) for the table.
bool ParamValueFits(int paramKind, const std::string& value, const std::string& pickList);

// Opens the settings file: UTF-8, or code page 1251 when an existing file is
// not valid UTF-8 (files of older installations).
std::unique_ptr<TIniFile> OpenEditorIni(const std::filesystem::path& file);

class TEditorSettings {
 public:
  TEditorSettings();

  // ---- values ----
  int TypeWagon = 1;
  int FltrRoad = -1;
  int FltrDivis = -1;
  std::string FltrNameText;
  bool FltrNameOn = false;
  bool BranchInTree = false;
  int SelBranchType = 0;
  std::string FindFltrName;
  bool FindStn = true;
  std::string ORBDataPath;
  std::string DefaultPrmsValues = kEmptyDefaultValues;

  // The five "caption=value" lines.
  const TStringList& EditorPref() const { return editorPref_; }
  void SetEditorPref(const TStringList& lines);
  std::string PrefValue(int index) const { return editorPref_.ValueFromIndex(index); }

  int BranchPlanZoom() const;
  void SetBranchPlanZoom(int metresPerPixel);
  bool ShowPOrdin() const;
  TGeoType GeoType() const;
  TOrdinType OrdinType() const;
  // The database preferences' line 3 read as an integer equals 1.
  static bool QuickDelete(const TStringList& bdPref);

  // All values back to their defaults (TypeWagon too).
  void SetDefaults();

  // Reads the file; bad preferences and rows are repaired with one warning
  // box. texts converts the stored ordinates for display (its notations are
  // set from the preferences read).
  void Load(const TIniFile& ini, IUserPrompts& prompts, TEditorTexts& texts);
  // Writes everything but [Modes] and flushes the file; an error shows
  // "Ошибка сохранения: …" and leaves the stored table as it was.
  void Save(TIniFile& ini, IUserPrompts& prompts, const TEditorTexts& texts);

 private:
  void DefaultPrefs();
  std::string LoadPrefs(const TIniFile& ini, bool& reset);
  std::string LoadTable(const TIniFile& ini, const TEditorTexts& texts);
  TStringList editorPref_;
};

}  // namespace orb
