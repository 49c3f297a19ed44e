/*
 * Holds the state and rules of three dialogs apart from their windows. The path model splits a
 * database name into server and path and joins them again, the divisions model edits a railway and
 * reports failures in a box, and the search model queries the data module and acts on the clicked
 * result. In the search, Show or Search must have filled the results before Click can use an
 * index.
 */
#include "editor/core/small_dialogs.h"

#include <algorithm>

#include "branches/branch_lines_catalogue.h"
#include "database/udtmdlorb.h"
#include "editor/core/catalogue_view.h"
#include "editor/core/editor_start.h"
#include "editor/core/param_editor.h"
#include "model/rail_objects.h"
#include "platform/exception.h"
#include "platform/format.h"
#include "platform/user_messages.h"
#include "editor/core/db_connection.h"

namespace orb {

void TPathDialogModel::InitServer(const std::string& dataBaseName, bool useLocalHost) {
  IsServerPath = true;
  Server = TdtmdlORB::ExtractServer(dataBaseName);
  // Clearing the name here makes Local true below, so DataBaseName returns the bare path. Without
  // useLocalHost, "localhost" stays an ordinary server.
  if (useLocalHost && Server == "localhost") Server.clear();
  Local = Server.empty();
  Path = TdtmdlORB::ExtractBDPath(dataBaseName);
}

void TPathDialogModel::InitFolder(const std::string& folder) {
  IsServerPath = false;
  PathValue = folder;
  Path = folder;
}

std::string TPathDialogModel::Caption() const {
  return IsServerPath ? "Выбор сервера и файла БД" : "Выбор каталога с файлами *.orbbr, *.orbrt, *.orbsn";
}

const char* TPathDialogModel::ServerHint() { return "имя или адрес сервера, с портом через \"/\": dbserver, dbserver/3050, 192.168.0.5/3051"; }

const char* TPathDialogModel::PasswordNote() {
  return "Пароль: переменная окружения ORB_DB_PASSWORD или значение Password в registry.ini";
}

std::string TPathDialogModel::PathCaption() const { return IsServerPath ? "Файл БД" : "Текущий каталог"; }

std::string TPathDialogModel::DataBaseName() const {
  // Local wins over any text left in Server. Otherwise " dbserver " and "C:\orb.fdb" give
  // "dbserver:C:\orb.fdb".
  std::string server = Local ? std::string() : Trim(Server) + ":";
  return server + Path;
}

void TPathDialogModel::FolderChosen(const std::string& folder) {
  PathValue = folder;
  Path = folder;
}

std::vector<std::string> DivisionListItems(const std::vector<int>& divisions) {
  std::vector<std::string> items;
  // The width of 2 pads one-digit numbers with a blank, so that sorting as text puts " 7" before
  // "12".
  for (int d : divisions) items.push_back(Format("%2.d", {d}));
  std::sort(items.begin(), items.end());
  return items;
}

std::vector<std::string> TDivisionsModel::Items() const { return DivisionListItems(road_.Divisions()); }

namespace {

// A division number, typed or chosen, changed on the railway; an error (also
// a text that is not a number) comes up in a box with the command's title.
template <class F>
bool ChangeDivision(IUserPrompts& prompts, const char* title, const std::string& text, F change) {
  try {
    // Thrown rather than returned, so that an empty field reaches the same box as a failed
    // conversion or a refused change.
    if (Trim(text).empty()) throw Exception("Не все поля заполнены!");
    // Trim also removes the padding blank of a list item such as " 7", which Delete passes in as
    // displayed.
    change(StrToInt(Trim(text)));
    return true;
  } catch (const std::exception& e) {
    ShowErrorBox(prompts, FailureTitle(e, title), e);
    return false;
  }
}

}  // namespace

bool TDivisionsModel::Add(const std::string& text) {
  return ChangeDivision(prompts_, "Добавление ШЧ", text, [this](int d) { road_.AddDivison(d); });
}

bool TDivisionsModel::Delete(const std::string& item) {
  return ChangeDivision(prompts_, "Удаление ШЧ", item, [this](int d) { road_.DelDivison(d); });
}

void TFindModel::Show() {
  // Leaving out the current branch, or allowing stations only, forces the station kind whatever
  // FindStn says.
  stations_ = FindStn || WithoutCurrentBranch || OnlyStn;
  Search(FindName, stations_);
}

void TFindModel::Search(const std::string& text, bool stations) {
  FindName = text;
  stations_ = stations || OnlyStn;
  TBranchLine* line = branches_.CurrentBranch();
  int branchKey = line ? LineKey(*line) : -1;
  results_ = dm_.FindStnOrHaul(stations_, UseBranchKey, text, WithoutCurrentBranch, branchKey, WithoutStation);
  // The old index would point into a different result list.
  selected_ = -1;
}

void TFindModel::Click(int index) {
  if (index < 0 || index >= static_cast<int>(results_.size())) return;
  selected_ = index;
  // The key is a branch key when FindWithSelect is set, and a node key when a station is being
  // picked.
  const auto& [text, key] = results_[index];
  if (FindWithSelect) {
    // A result on a branch the catalogue does not list selects nothing.
    TBranchLine* line = branches_.FindBranchByKey(key);
    if (!line) return;
    // The lookups below go by name without the key, so the branch has to be selected before them.
    branches_.SelectBranch(branches_.Lines(blkBranches).IndexOfObject(line));
    // A station's text can carry an addition in parentheses that is not part of its name; a haul's
    // text is used whole.
    TRailObject* obj = stations_ ? static_cast<TRailObject*>(branches_.FindStationByName(CutAtParenthesis(text)))
                                 : static_cast<TRailObject*>(branches_.FindHaulByName(text));
    if (obj) branches_.SelectObject(obj, false);
  } else if (OnlyStn && SelectButton) {
    selectedNodeKey_ = key;
  }
}

std::string TFindModel::ResultText(int i) const {
  // An index out of range, including the -1 of no selection, gives an empty text, so CurrentText
  // needs no check of its own.
  return i >= 0 && i < static_cast<int>(results_.size()) ? UserDecimalsInText(results_[i].first) : std::string();
}

std::string TFindModel::CurrentText() const { return ResultText(selected_); }

void TFindModel::Close() {
  // Show forces stations when the current branch is left out, so that kind is not kept and the
  // earlier FindStn survives.
  if (!WithoutCurrentBranch) FindStn = stations_;
}

}  // namespace orb
