// The models of the editor's small dialogs: the server and file choice (or
// the catalogue folder), the division list of a railway, and the station or
// haul search.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/prompts.h"

namespace orb {

class TdtmdlORB;
class TORBBranches;
class TRailDivisions;

// "Выбор сервера и файла БД" / the catalogue folder.
class TPathDialogModel {
 public:
  // Server mode: the fields shown for a database name. A server "localhost"
  // counts as none when the local server is used for local paths.
  void InitServer(const std::string& dataBaseName, bool useLocalHost);
  // Folder mode.
  void InitFolder(const std::string& folder);

  bool IsServerPath = true;
  bool Local = true;
  std::string Server;
  std::string Path;
  std::string PathValue;  // folder mode: the folder chosen with the button

  std::string Caption() const;
  std::string PathCaption() const;
  // Server mode: the forms a server is written in (the field's hint), and
  // where the password of the connection comes from (the dialog asks for
  // none; said beside the server field).
  static const char* ServerHint();
  static const char* PasswordNote();
  // The database name of the fields: the path, or server, ":" and path.
  std::string DataBaseName() const;
  // Folder mode: only a folder chosen with the button counts.
  void FolderChosen(const std::string& folder);
};

// "Список ШЧ": the division numbers formatted "%2.d" and sorted.
std::vector<std::string> DivisionListItems(const std::vector<int>& divisions);

class TDivisionsModel {
 public:
  TDivisionsModel(TRailDivisions& road, IUserPrompts& prompts) : road_(road), prompts_(prompts) {}
  std::vector<std::string> Items() const;
  // Adds the typed number; an error shows "Добавление ШЧ". True when added.
  bool Add(const std::string& text);
  // Deletes the division of a list item; an error shows "Удаление ШЧ".
  bool Delete(const std::string& item);

 private:
  TRailDivisions& road_;
  IUserPrompts& prompts_;
};

// "Найти станцию (перегон)".
class TFindModel {
 public:
  TFindModel(TdtmdlORB& dm, TORBBranches& branches) : dm_(dm), branches_(branches) {}

  bool FindStn = true;
  std::string FindName;
  bool WithoutCurrentBranch = false;
  bool SelectButton = false;
  bool OnlyStn = false;
  bool FindWithSelect = false;
  bool UseBranchKey = false;
  int WithoutStation = -1;
  int SelectedNodeKey() const { return selectedNodeKey_; }

  // The dialog's state after showing: "Станция" chosen, and the first search.
  void Show();
  // The search (every keystroke and every change of the kind).
  void Search(const std::string& text, bool stations);
  const std::vector<std::pair<std::string, int>>& Results() const { return results_; }
  // Result i as the list shows it (an ordinate with a decimal comma).
  std::string ResultText(int i) const;
  bool StationsChosen() const { return stations_; }
  // A click on result i.
  void Click(int index);
  int Selected() const { return selected_; }
  bool SelectEnabled() const { return !SelectButton || (!results_.empty() && selected_ >= 0); }
  // The text below the list.
  std::string CurrentText() const;
  // On closing: the kind the main window keeps for the next search.
  void Close();

 private:
  TdtmdlORB& dm_;
  TORBBranches& branches_;
  std::vector<std::pair<std::string, int>> results_;
  bool stations_ = true;
  int selected_ = -1;
  int selectedNodeKey_ = -1;
};

}  // namespace orb
