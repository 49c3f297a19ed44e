// The content of a branch line, route or session assembled from the tables of
// the database: the tree of railway objects that a content stream of the
// server would have carried, each object with the parameter list its kind
// writes for its record.
//
// Branch line: its stations and hauls in line order (from the station with no
// haul behind it, haul by haul in the line's direction), each station with
// its node, each haul with its ways, block sections (in the order of travel
// along the way), translations, tonal track circuits, SAUT points and other
// objects; the track circuits of a block section follow from its
// translations (one circuit ends at each translation, the block section's own
// circuit, number 0, ends at the block section's end); the line's directions
// with their kilometres.
// Route: its hauls in route order, each from its own branch line, the
// stations between them with the nodes of both lines at a junction.
// Session: the route of the session (or an empty route, whose extent its
// results give) with the block results stored for it, under their objects;
// results whose object is not on the route stay out. The road and division
// of a result are those of its way, block section or circuit.
//
// Where a direction that the nodes or ways name is not in the database, the
// tree gets structure version 10 and no nodes: the route trace then makes its
// own directions with kilometres of 1000 m.
//
// The content is written as the binary component stream a branch line reads
// (what a content procedure of the server would answer), without building
// the objects first: they come into being once, when a line reads it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/rail_objects_branch.h"

namespace orb {

class TdtmdlORB;
class FbDatabase;
class FbField;
class FbTransaction;
class SqlCommand;

namespace content {

// Where the rows of the content come from: the data module's fast statement
// (the programs), or a connection and transaction the caller holds (the
// content procedures running inside the server).
class ContentRows {
 public:
  virtual ~ContentRows() = default;
  // Runs the query and calls Row for each record; Field reads the record's
  // fields while Row runs.
  virtual void ForEach(const SqlCommand& cmd, const std::function<void()>& Row) = 0;
  virtual FbField Field(std::string_view name) const = 0;
};

// Rows read by statements of their own in a transaction that is running.
class StatementRows : public ContentRows {
 public:
  StatementRows(FbDatabase& db, FbTransaction& tra) : db_(db), tra_(tra) {}
  void ForEach(const SqlCommand& cmd, const std::function<void()>& Row) override;
  FbField Field(std::string_view name) const override;

 private:
  FbDatabase& db_;
  FbTransaction& tra_;
  const void* current_ = nullptr;  // the statement whose record Row reads
};

// Each runs in one operation of the module; ERailObjError when the object is
// not in the database.
std::vector<std::uint8_t> BranchStream(TdtmdlORB& dm, int BranchKey);
std::vector<std::uint8_t> RouteStream(TdtmdlORB& dm, int RouteKey);
std::vector<std::uint8_t> SessionStream(TdtmdlORB& dm, int SnKey);
// The same from rows the caller's transaction reads.
std::vector<std::uint8_t> BranchStream(ContentRows& rows, int BranchKey);
// The statements a branch's content runs (of a branch that does not exist):
// a program prepares them ahead, so that the engine holds their tables'
// metadata before the first content is read.
std::vector<SqlCommand> BranchContentStatements();
std::vector<std::uint8_t> RouteStream(ContentRows& rows, int RouteKey);
std::vector<std::uint8_t> SessionStream(ContentRows& rows, int SnKey);
// A session's content built in rounds, as GET_SESSION_CONTENT answers a
// loading program round by round: the session with its route, its block
// results, their measurements one table at a time, then the stream. Each
// round reads through the rows it is given, so that a round can run in a
// transaction of its own.
//
//   TSessionContentRounds rounds(snKey);
//   while ((finish = rounds.NextRound(rows)) != 100 && finish != -1) progress(finish);
//   stream = rounds.TakeStream();
class TSessionContentRounds {
 public:
  explicit TSessionContentRounds(int SnKey);
  ~TSessionContentRounds();
  int SnKey() const { return snKey_; }
  // Runs the next round: how far the content got, in percent below 100;
  // 100 when the stream is written; -1 when the session is not in the
  // database. After 100 or -1 it answers the same again.
  int NextRound(ContentRows& rows);
  int Finish() const { return finish_; }
  // The stream, once NextRound answered 100.
  std::vector<std::uint8_t> TakeStream() { return std::move(stream_); }

 private:
  struct State;
  int snKey_;
  int round_ = 0;
  int finish_ = 0;
  std::unique_ptr<State> state_;
  std::vector<std::uint8_t> stream_;
};

// A session time as the session record keeps it ("dd.mm.yyyy hh:nn:ss"),
// empty for none.
std::string SessionTimeText(const FbField& Field);
// The fields of a session record that every session query selects (NAME,
// START_TIME, FINISH_TIME, SN_GUID, SN_FILES_PATH, CLOSED), from the record
// of the module's fast statement.
void ReadSessionRecord(const TdtmdlORB& dm, TSessionParams& Params);

}  // namespace content
}  // namespace orb
