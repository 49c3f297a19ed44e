// The start of the database editor: the switches of the first command-line
// argument, the single-instance decision, the editor's folders, the kinds of
// parameter sets the parameter editor holds, and the small helpers the
// editor's windows share.
//
// The first argument is a list of switches separated by "/" (double quotes
// keep blanks and slashes inside an item; an item is quoted only when it
// starts with the quote): debug, second and dorvikpath=DIR, in any case of
// letters and any order. A folder with slashes is therefore written quoted:
//   orbatlas '"dorvikpath=/srv/dorvik"/debug'
// Later arguments "--dorvikpath DIR", "--debug" and "--second" are accepted as
// well, so that a POSIX path needs no quoting.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/string_list.h"

namespace orb {

// What the parameter editor holds (its number is written to the clipboard).
enum TClipBoardParamsType : std::uint8_t {
  CLIPBOARD_NIL,
  CLIPBOARD_NEW_BRANCH_PARAMS,
  CLIPBOARD_ADD_STATION_BEFORE_PARAMS,
  CLIPBOARD_ADD_STATION_AFTER_PARAMS,
  CLIPBOARD_INSERT_STATION_PARAMS,
  CLIPBOARD_NEW_HAUL_WAY_PARAMS,
  CLIPBOARD_NEW_BLOCK_PARAMS,
  CLIPBOARD_NEW_TRANSLATION_PARAMS,
  CLIPBOARD_NEW_JTC_PARAMS,
  CLIPBOARD_NEW_SAUT_PARAMS,
  CLIPBOARD_OTHER_PARAMS,
  CLIPBOARD_EDIT_BRANCH_PARAMS,
  CLIPBOARD_EDIT_ROUTE_PARAMS,
  CLIPBOARD_EDIT_SESSION_PARAMS,
  CLIPBOARD_EDIT_STATION_PARAMS,
  CLIPBOARD_EDIT_HAUL_PARAMS,
  CLIPBOARD_EDIT_HAUL_WAY_PARAMS,
  CLIPBOARD_EDIT_BLOCK_PARAMS,
  CLIPBOARD_EDIT_BLOCK_GROUP_PARAMS,
  CLIPBOARD_EDIT_TRANSLATION_PARAMS,
  CLIPBOARD_EDIT_JTC_PARAMS,
  CLIPBOARD_EDIT_TC_PARAMS,
  CLIPBOARD_EDIT_SAUT_PARAMS,
  CLIPBOARD_EDIT_KILOMETER_PARAMS,
};
inline constexpr int kClipBoardParamsTypeCount = 24;

// The title of the editor's application window; a second start looks for it.
inline constexpr char kEditorTitle[] = "Редактор БД";
// The name of the editor's single-instance lock and of its raise channel.
inline constexpr char kEditorInstanceName[] = "orbatlas";

// The switches of a start.
struct TEditorSwitches {
  TStringList ParamList;  // the items of the first argument
  bool DebugMode = false;
  bool SecondAsked = false;  // "second" was given
  std::string DorvikPath;
  bool DorvikPathValid = false;  // not empty and an existing folder

  // True when word is an item of ParamList (case-insensitive).
  bool ParamExists(std::string_view word) const;
  // The text after the first "=" of the first item whose name is `name`
  // (case-insensitive); empty when none.
  std::string ParamValue(std::string_view name) const;
};

// Reads the switches of argv (argv[0] is the program).
TEditorSwitches ParseEditorSwitches(const std::vector<std::string>& args);

// How a start goes on.
enum class TStartDecision { First, Second, Activate };
// lockTaken: this start took the single-instance lock. A start that took it
// is the first even when "second" was given.
TStartDecision DecideStart(bool lockTaken, bool secondAsked);

// The editor's folders: the program's folder, the SQL scripts the data
// module runs and writes, and the tools' logs.
struct TEditorPaths {
  std::filesystem::path ProgramDir;
  // The user's SQL folder: the data module reads its scripts there and
  // writes the scripts it assembles beside them.
  std::filesystem::path SQLDir;
  // The installation's SQL scripts, of which SQLDir holds copies; empty
  // when none was found (SQLDir is then used as it is).
  std::filesystem::path SQLSourceDir;
  std::filesystem::path LogDir;
  // The settings file "orbbd.ini".
  std::filesystem::path SettingsFile;
};
// The installation's scripts are the "ORBBD/SQL" holding
// create_empty_orbbd.sql in the installation's shared files of a program in
// programDir (InstallationDataDir), else, for a program run from a build
// tree, beside the program or one or two folders up. SQLDir, LogDir and the
// settings file are in the install root (the program's folder is read-only
// and shared by every user).
TEditorPaths MakeEditorPaths(const std::filesystem::path& programDir);
// Brings the user's SQL folder up to the installation's scripts (a script
// missing or changed there is copied); false when one could not be copied.
bool RefreshSQLDir(const TEditorPaths& paths);

// The text cut before its first "(" when that stands after the first
// character of a text longer than one character; else the text unchanged.
std::string CutAtParenthesis(std::string_view text);

// Index of the n-th (from 1) item of a name=value list whose name equals
// `name` exactly; -1 when n < 1 or there are fewer such items.
int IndexOfNthName(const TStringList& list, std::string_view name, int n);

// Bytes the memory manager has handed out.
std::size_t AllocatedMemory();

// Runs Release (the end of the data module: the database's detach, which
// holds the database's machine-wide lock while it runs) on a worker and waits
// up to Limit: true when it ended. False: it still runs on the worker, and the
// program ends at once rather than keep every other program waiting.
bool ReleaseWithin(std::function<void()> Release, std::chrono::milliseconds Limit);
// The same for an object the caller hands over whole: the worker holds its
// only reference, so the object ends there (its destructor is the release).
bool ReleaseWithin(std::shared_ptr<void> Object, std::chrono::milliseconds Limit);

}  // namespace orb
