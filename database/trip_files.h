// The session and result files of a recorded trip. A trip directory T holds
// the trip's session file (T/<name>.orbsn: the route travelled, as a session
// branch line with its block results), its backups (.orbsnbak kept when a
// capture continues the trip, .orbsnbak2 kept by the trip-open form) and the
// folder T/ORBResults, where the terminal keeps a copy of the session as it
// was when the capture started and one result file per route object passed:
// "YYYY.MM.DD HH-MM-SS-ZZZ (C).orbrslt", local time of saving and a counter
// that is unique within the program run. From these a missing or wrong
// session file can be rebuilt without any database.
//
// All files are text component streams of the railway objects. They come from
// cars and are read as outside input: a damaged or foreign stream raises
// EFilerError and nothing is written.
//
// No operation here needs a database connection; the viewer uses them alone.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace orb {

class TBlockResults;
class TBranchLine;
class TRailObject;

// The objects of a tree that block results hang under, by the results'
// parent type and key: a station (0) by its key, a way (1), a block section
// (2), the block section's own track circuit (3) by the block section's key,
// a numbered track circuit (4) by its own key, a tonal track circuit (5).
// Objects of one kind and key (the stations of a route file all have key 0)
// are told apart by their place in the route: the one whose stretch of the
// route holds the middle of the result's stretch, else the nearest; without
// a stretch the first of them counts.
class TResultParents {
 public:
  explicit TResultParents(const TBranchLine& Line);
  TRailObject* Find(std::int32_t ParentType, std::int32_t ParentKey, double BeginDistance, double EndDistance) const;

 private:
  std::multimap<std::pair<std::int32_t, std::int32_t>, TRailObject*> fObjects;
};

class TTripFiles {
 public:
  static constexpr char kResultsDirName[] = "ORBResults";
  static constexpr char kSessionExt[] = ".orbsn";
  static constexpr char kSessionBackupExt[] = ".orbsnbak";
  static constexpr char kSessionBackup2Ext[] = ".orbsnbak2";
  static constexpr char kResultExt[] = ".orbrslt";

  // The name (without folder) of the first session file, backup or second
  // backup of aFolder; the extension must match exactly, so "*.orbsn" never
  // finds x.orbsnbak. Empty when there is none.
  static std::string FindORBSN(const std::string& aFolder);
  static std::string FindORBSNBackup(const std::string& aFolder);
  static std::string FindORBSNBackup2(const std::string& aFolder);

  // Marks the trip's session file hidden or not (a file attribute; the name
  // stays, so FindORBSN still finds it). True when there is no session file
  // or the mark was set.
  static bool HideORBSN(const std::string& TripDir, bool aHide);
  // x.orbsn -> x.orbsnbak, replacing an older backup. True when there was no
  // session file or it was moved; false when the move failed (the session
  // file then stays where it was).
  static bool BackupORBSN(const std::string& TripDir);
  // x.orbsnbak -> x.orbsn, replacing an existing session file. True when
  // there was no backup or it was moved.
  static bool RestoreORBSN(const std::string& TripDir);

  // TripDir/ORBResults, created (one level) when missing; Exception
  // "не удалось создать каталог %S" when it cannot be.
  static std::string CheckResultsDir(const std::string& TripDir);

  // Writes one block result with its measurements as a result file into
  // TripDir/ORBResults; the saved component is named "BlockResults<C>" with
  // the file's counter C. The full file name is returned; Exception
  // "не удалось создать файл %S" when the file is not there afterwards.
  static std::string BlockResultsBackUp(TBlockResults& BlockRes, const std::string& TripDir);

  // The result files of TripDir/ORBResults in the order they were saved: by
  // their time stamp, and within one millisecond by the counter as a number.
  // Only names of the saved form count ("YYYY.MM.DD HH-MM-SS-ZZZ (C).orbrslt"):
  // a copy a file manager made beside a result ("Копия …", "… (copy)") is
  // not one of the trip's results.
  static std::vector<std::string> ResultFiles(const std::string& TripDir);
  // The "*.orbrslt" files of TripDir/ORBResults whose names are not of that
  // form, in name order.
  static std::vector<std::string> StrayResultFiles(const std::string& TripDir);
  // Whether a file name (without folder) is that of a saved result.
  static bool IsResultFileName(const std::string& Name);
  // The block results of a session file that were completed (block number
  // above 0; the one the car was still on when the session was written has
  // none). Stream and file errors pass on.
  static int CompletedResultsCount(const std::string& SessionFile);

  // Rebuilds the session file from ORBResults: the copy of the session taken
  // at the start of the capture with every result file attached to its
  // object (station, way, block section, track circuit, tonal track circuit;
  // on an empty route the route itself). Written as TripDir/NewName, or under
  // the copy's own name when NewName is empty. False, and nothing written,
  // when the copy or every result file is missing. Results whose object is
  // not in the session are left out. Stream and file errors pass on.
  static bool RestoreSession(const std::string& TripDir, const std::string& NewName);

  // A trip folder brought back to a session file: when it has none, the
  // session is rebuilt from its results, else its backup is moved back.
  // Writes into the folder, so it is run only when the user opens the trip.
  // The session file's name, empty when the folder stays without one.
  static std::string RepairSessionFile(const std::string& TripDir);

  // The counter of the next result file: a monotonic clock in nanoseconds,
  // always above the last one given out in this program run.
  static std::int64_t NextResultCounter();
};

}  // namespace orb
