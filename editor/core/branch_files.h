// Branch, route and session files of the editor: the current line saved as a
// file, a branch file stored in the database, and a session deleted together
// with its folder of trip files.
#pragma once
#include <filesystem>
#include <string>

#include "editor/core/db_connection.h"
#include "platform/prompts.h"

namespace orb {

class TdtmdlORB;
class TORBBranches;
class TBranchLine;
class TCatalogueController;

// The file name proposed for a line: the folder, the line's name (trailing
// blanks cut, characters a file name cannot hold as "_") and the extension of
// its kind (.orbbr, .orbrt, .orbsn).
std::string ProposedLineFileName(const TBranchLine& line, const std::filesystem::path& folder);

class TBranchFiles {
 public:
  TBranchFiles(TdtmdlORB* dm, TORBBranches& branches, TCatalogueController& catalogue, IUserPrompts& prompts,
               IFileDialogs& dialogs, std::filesystem::path programDir)
      : dm_(dm), branches_(branches), catalogue_(catalogue), prompts_(prompts), dialogs_(dialogs),
        folder_(std::move(programDir) / "ORBBD") {}

  // "Сохранить ветку (маршрут, сеанс) как ...": the file written, or empty.
  std::string SaveLineAs();
  // "Загрузить ветку из файла": the new branch's key, -1 when nothing was stored.
  int LoadBranchFile();
  // The current session and its trip folder: true when the session was deleted.
  bool DeleteSessionWithFolder();

 private:
  // The current session's row, deleted only when it is that session (the same
  // GUID): the key a session file carries may name another trip's row here.
  void DeleteSessionRow();
  TdtmdlORB* dm_;
  TORBBranches& branches_;
  TCatalogueController& catalogue_;
  IUserPrompts& prompts_;
  IFileDialogs& dialogs_;
  std::filesystem::path folder_;
};

}  // namespace orb
