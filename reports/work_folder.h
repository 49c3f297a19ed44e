// The temporary folder of one document build, and the folders the build makes
// for its document.
//
// A build works in a folder "orb-tables-XXXXXX" of the temporary folder
// ($TMPDIR, else the system's), private to the user, which holds a lock file
// locked while the build runs and the list of the folders the build made (the
// protocol folder of a trip). A build that ends by itself removes its folder,
// and on a failure the folders it made when they are empty. A build that was
// killed cannot: the next build clears what it left, its temporary folder and
// the folders it made that are still empty. A folder whose lock a running
// build holds is never touched, and nothing but empty folders is removed
// outside the temporary folder: never a file of the user's, never a folder the
// user made.
#pragma once

#include <string>
#include <vector>

#include "platform/not_copyable.h"
#include "reports/report_data.h"

namespace orb {

class TWorkFolder : TNotCopyable {
 public:
  // Clears what killed builds left (ClearLeftWork), then makes the folder and
  // locks it. Raises Exception when it cannot be made.
  TWorkFolder();
  // Removes the folder and everything in it.
  ~TWorkFolder();

  const std::string& Path() const { return path_; }
  // Makes Folder and its missing parents; those this call made are recorded
  // (in this folder, so that the next build finds them when this one is
  // killed). When Folder is not a folder afterwards (a file of that name is in
  // the way, no right to write), raises "не удалось создать каталог <Folder>";
  // nothing in the way is touched.
  void MakeFolder(const std::string& Folder);
  // Removes the folders MakeFolder made, the deepest first, each only when it
  // is empty.
  void RemoveMadeFolders();

 private:
  std::string path_;
  int lock_ = -1;
  std::vector<std::string> made_;
};

// Clears the work folders of builds that ended without removing them: each
// folder "orb-tables-*" of the temporary folder (TempDir, or the one builds
// use when empty) that belongs to this user and whose lock no running build
// holds (a folder without a lock file only when it is older than a minute),
// after removing the folders it records as made where they are empty. The
// number of work folders cleared.
int ClearLeftWork(const std::string& TempDir = "");

// Writes Report (InsertToOODoc) as File in a work folder of its own: File's
// folder is made when missing (MakeFolder). When the write fails, the
// document (unless a file of its name was there before) and the folders made
// for it are removed, and the error passes on. The stored file's name.
std::string WriteReportDocument(TReportData& Report, const TReportOutput& Output, const std::string& File,
                                TOpenPO PaperOrientation);

// The temporary folder builds use: $TMPDIR, else the system's.
std::string WorkTempDir();

}  // namespace orb
