// Districts of the outside district database (Dorvik): its tables are files
// of the Paradox table format in one folder, read with pxlib. The districts
// are listed as catalogue entries, split into segments at the stations where
// the axis changes or the direction turns, and a chosen segment is built into
// a branch line in memory (stations, hauls with one way each, block sections
// with their translations, track circuits, tonal circuits and other objects).
// Nothing is ever written to the outside database nor to the editor's own.
//
// Only the chosen folder is read: a table is one of the folder's own files
// named <TABLE>.DB (letter case ignored). A missing table, a table whose
// password is not the one given, a damaged file or a missing column raise
// EDorvikError naming the table; a district's content is built only from
// tables read whole, and a failure while building leaves the line empty.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exception.h"

namespace orb {

class TORBBranches;
class TBranchLine;

class EDorvikError : public Exception {
 public:
  using Exception::Exception;
};

// One value of a table: empty (Null), a number, or a text (UTF-8).
struct TDorvikValue {
  bool Null = true;
  bool IsText = false;
  double Number = 0;
  std::string Text;
};

// A table read whole, in file order.
class TDorvikTable {
 public:
  std::string Name;
  std::vector<std::string> Columns;  // upper-cased
  std::vector<std::vector<TDorvikValue>> Rows;
  // Raises EDorvikError for a column the table lacks.
  int Column(std::string_view name) const;
};

// Checks a Paradox table's header and its chain of data blocks (sizes,
// block numbers within the file, no block twice) before any reader follows
// them; EDorvikError "Таблица X повреждена: …" names what is wrong.
void CheckParadoxFile(const std::filesystem::path& file, const std::string& tableName);

// Reads one table file (checked first); the password must match an encrypted table's.
TDorvikTable ReadDorvikTable(const std::filesystem::path& file, const std::string& tableName,
                             const std::string& password);

class TDorvikDatabase {
 public:
  // The password of the tables as the district database was always installed with.
  static constexpr char kDefaultTablePassword[] = "qad_pln";

  TDorvikDatabase(std::filesystem::path folder, std::string password);
  ~TDorvikDatabase();

  // Raises EDorvikError when the folder is not a directory.
  void Connect();
  void DisConnect();
  bool Connected() const { return connected_; }
  const std::filesystem::path& DatabaseName() const { return folder_; }

  // A table of the folder, read once and kept until DisConnect. It is read
  // on a worker within ReadLimit; OnWait is called while the caller waits.
  const TDorvikTable& Table(const std::string& name);
  std::chrono::milliseconds ReadLimit{30000};
  std::function<void()> OnWait;

  // The districts' segments as catalogue entries (fltrRoad <= 0: all railways;
  // fltrName: a name prefix, letter case ignored).
  void GetDistricts(TORBBranches& branches, int fltrRoad, const std::string& fltrName);
  // The content of the catalogue's district entry.
  void FillDistrictContent(TBranchLine& line);

 private:
  std::filesystem::path folder_;
  std::string password_;
  bool connected_ = false;
  std::map<std::string, std::unique_ptr<TDorvikTable>> tables_;
};

}  // namespace orb
