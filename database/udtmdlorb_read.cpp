// Reading railway objects: roads and divisions, the branch, route and file
// lists of the catalogue, the content of a line, single records, the route
// view and the editor's searches.
#include <regex>

#include "branches/branch_lines_catalogue.h"
#include "database/content_reader.h"
#include "database/engine_errors.h"
#include "database/operation_value.h"
#include "database/record_columns.h"
#include "database/sqlstrings.h"
#include "database/udtmdlorb.h"
#include "model/rail_objects.h"
#include "platform/component_stream.h"
#include "platform/cp1251.h"
#include "platform/file_operations.h"
#include "platform/format.h"

namespace orb {

namespace {

// Turns query rows into model objects, catalogue lines and keyed lists, mostly through one shared
// "fast" query whose current record is read field by field. Catalogue listings go through
// ListRecords, which drops ordinary failures, while single records, line content and the node,
// station and haul searches let failures reach the caller. The road, division and name filters
// kept in the module shape many of the statements. Several results are lists owned by the module
// and cleared at the start of the next call, so a caller must use or copy them before asking
// again.
constexpr char kNotFound[] = "Объект не найден в базе данных";

// The record of one key: every column of its table, from a statement that
// selects the whole row. ERailObjError when no record has the key.
template <class P>
void ReadOneRecord(TdtmdlORB& dm, const char* sql, int key, const records::TRecordTable<P>& table, P& record) {
  // The columns are copied while the query still stands on its record, and ResetFastFields comes
  // last. A missing key throws before the caller's record is touched.
  dm.RunStatement([&] {
    dm.SendFastSQL(SqlFormat(sql, {key}));
    if (dm.EofFast()) throw EObjectNotFound(kNotFound);
    records::ReadColumns(table, [&](const char* name) { return dm.FastFieldByName(name); }, record);
    dm.ResetFastFields();
  });
}

// A swallowed failure: what was read so far stays, nothing is reported. A
// lost connection and the engine's own failures (a damaged file, a lock
// conflict, a server that does not answer) are always reported: an empty
// list would tell the user something false about the database.
template <class F>
void Swallow(F&& f) {
  // The lost connection is handled first, so it is passed on without being classified. The plain
  // rethrow keeps the original exception type for the caller.
  try {
    f();
  } catch (const ELostConnection&) {
    throw;
  } catch (const EDatabaseError& e) {
    // Other is the one class of database error that ends here; a new value of TEngineFailure would
    // therefore be reported by default.
    if (EngineFailureOf(e) != TEngineFailure::Other) throw;
  } catch (...) {
  }
}

// Each record of a listing, read in one operation; a failure is swallowed
// (the records read so far stay).
template <class F>
void ListRecords(TdtmdlORB& dm, const SqlCommand& cmd, F row) {
  // Swallow stands outside RunOperation, so the exception leaves the operation as a failure before
  // it is dropped. The other way round, the operation would take a broken listing for a successful
  // one.
  Swallow([&] { dm.RunOperation([&] { dm.ForEachFastRecord(cmd, row); }); });
}

// " where " + text, or " and " + text after a clause; a text that begins
// with " and " itself loses it when it opens the clause.
void JoinCondition(SqlCommand& where, const SqlCommand& condition) {
  // Works on a copy, since the leading " and " may have to be cut off while the caller's condition
  // stays as it is.
  SqlCommand c = condition;
  std::string text = c.Text();
  // The prefix is five characters long, hence substr(5): " and X = 1" opens a clause as " where X
  // = 1", but is appended unchanged to one that exists. The parameters travel with the text in
  // both cases.
  if (text.rfind(" and ", 0) == 0) {
    if (where.Empty()) {
      where = SqlCommand::Raw(" where ") + SqlCommand(text.substr(5), c.Params());
    } else {
      where += c;
    }
    return;
  }
  where = where.Empty() ? SqlCommand::Raw(" where ") + c : where + SqlCommand::Raw(" and ") + c;
}

}  // namespace

// ----------------------------------------------------------- roads

int TdtmdlORB::FindRailNumberByKey(int RailKey) const {
  // The result is a position in the list, not a key, and is good only until GetRoads fills the
  // list again.
  for (std::size_t i = 0; i < fRailDivisionsList_.size(); ++i)
    if (fRailDivisionsList_[i]->RoadKey() == RailKey) return static_cast<int>(i);
  return -1;
}

void TdtmdlORB::GetRoads() {
  ReadTogether([&] {
    // The list owns the roads, so clearing it destroys them; pointers to roads taken earlier end
    // here.
    fRailDivisionsList_.clear();
    // Counts in step with push_back, so the number given to a road equals its place in the list,
    // starting from 0.
    std::int16_t index = 0;
    ListRecords(*this, SqlFormat(sqlSelectRoads, {}), [&] {
      fRailDivisionsList_.push_back(std::make_unique<TRailDivisions>(
          TrimRight(FastFieldByName("NAME").AsString()), FastFieldByName("ROAD_KEY").AsShort(), index++, this));
    });
    // Divisions are read in a second pass, after the road listing has ended, for as many roads as
    // arrived.
    for (std::size_t i = 0; i < fRailDivisionsList_.size(); ++i) GetRoadDivisions(static_cast<int>(i));
  });
}

void TdtmdlORB::GetRoadDivisions(int aRoadIndex) {
  // An index outside the list is ignored without an error.
  if (aRoadIndex < 0 || aRoadIndex >= static_cast<int>(fRailDivisionsList_.size())) return;
  // An ordinary failure costs this road its divisions, and GetRoads goes on with the next one.
  Swallow([&] { fRailDivisionsList_[static_cast<std::size_t>(aRoadIndex)]->Reload(); });
}

int TdtmdlORB::GetRoadBranchesCount(int aRoadKey) {
  int count = 0;
  // A result of 0 can mean no branches or a swallowed failure; the caller can't tell them apart.
  Swallow([&] { count = OperationInt(*this, SqlFormat(sqlRoadBranchesCount, {aRoadKey}), "BRANCHES_COUNT"); });
  return count;
}

// ----------------------------------------------------------- lists

void TdtmdlORB::GetBranches(TORBBranches& BranchLines) {
  SqlCommand where;
  BuildFilterClause(sqlFltrRoad, sqlFltrDivision, where, false, sqlFltrName);
  SqlCommand cmd = SqlFormat(sqlGetBranches, {}) + where + SqlFormat(sqlOrderBy, {"NAME"});
  ListRecords(*this, cmd, [&] {
    TBranchParams p;
    p.BranchKey = FastFieldByName("BRANCH_KEY").AsInteger();
    p.RoadKey = FastFieldByName("ROAD_KEY").AsShort();
    p.Division = FastFieldByName("DIVISION").AsShort();
    p.Name = FixedText(FastFieldByName("NAME").AsString(), kBranchNameCapacity);
    p.Even = FastFieldByName("EVEN").AsInteger();
    p.RoadName = FixedText(FastFieldByName("ROAD_NAME").AsString(), kRoadNameCapacity);
    TBranchLine* line = BranchLines.AddBranch(p);
    line->SetCorrect(FastFieldByName("CORRECT").AsInteger() == 1);
  });
}

void TdtmdlORB::FillRoutes(TORBBranches& Branches, bool FilterIncorrect) {
  SqlCommand where;
  // Only the name goes into a where clause here; the road and division are parameters of
  // sqlGetRoutes itself.
  if (!fFltrName_.empty()) where = SqlCommand::Raw(" where ") + SqlFormat(sqlFltrName, {fFltrName_});
  // Parameters are joined in the order of the text: the correctness flag, road and division first,
  // then the name. Moving a piece of the statement moves its values too.
  SqlCommand cmd = SqlFormat(sqlGetRoutes, {FilterIncorrect ? 1 : 0, fFltrRoad_, fFltrDivis_}) + where +
                   SqlFormat(sqlOrderBy, {"NAME"});
  ListRecords(*this, cmd, [&] {
    TRouteParams p;
    p.RouteKey = FastFieldByName("ROUTE_KEY").AsInteger();
    p.Name = FixedText(FastFieldByName("NAME").AsString(), kBranchNameCapacity);
    TBranchLine* line = Branches.AddRoute(p);
    line->SetCorrect(FastFieldByName("CORRECT").AsInteger() == 1);
  });
}

// ----------------------------------------------------------- content

void TdtmdlORB::GetContent(TORBBranches& Branches, std::string_view sqlText, int Key) {
  // With no line selected there is nothing to load into, so the call does nothing.
  if (!Branches.CurrentBranch()) return;
  // The session statement takes a second parameter, 1 here and 0 in FillSessionItem, so it has to
  // be told apart by its text before the command is built.
  bool session = sqlText == sqlGetSessionContent;
  SqlCommand cmd = session ? SqlFormat(sqlText, {Key, 1}) : SqlFormat(sqlText, {Key});
  // The server's content is read as it came (megabytes for a long line: no
  // copy of it).
  std::string blob;
  // Filled only when the server's content came back empty; exactly one of blob and stream is
  // loaded below.
  std::vector<std::uint8_t> stream;
  RunOperation([&] {
    SendSQL(cmd);
    // No record is an error, while a record with an empty blob is a normal case handled further
    // down.
    if (Eof()) throw EObjectNotFound(kNotFound);
    blob = QueryFieldByName("BRANCH_LINE_BLOB").AsBytes();
    // The bytes are already copied out, so the first query can be let go before the tables are
    // read.
    ResetFields();
    // Leaves the lambda only; the loading after RunOperation still takes place.
    if (!blob.empty()) return;
    // The server leaves the content to the programs: from the tables.
    if (sqlText == sqlGetBranchContent)
      stream = content::BranchStream(*this, Key);
    else if (sqlText == sqlGetRouteContent)
      stream = content::RouteStream(*this, Key);
    else if (session)
      stream = content::SessionStream(*this, Key);
    else
      throw ERailObjError("Неизвестный запрос содержимого ветки");
  });
  // Done before either load, and after the database operation has ended, so building the objects
  // does not hold it open.
  RegisterRailObjectClasses();
  if (!blob.empty())
    Branches.LoadBranchFromBlob({reinterpret_cast<const std::uint8_t*>(blob.data()), blob.size()});
  else
    Branches.LoadBranchFromBlob(stream);
}

void TdtmdlORB::GetBranchContent(TORBBranches& Branches) {
  // The key is taken from the selected line, so the check for a null line must come before it.
  if (TBranchLine* line = Branches.CurrentBranch())
    GetContent(Branches, sqlGetBranchContent, line->BranchParams().BranchKey);
}

void TdtmdlORB::FillRouteContent(TORBBranches& Branches) {
  if (TBranchLine* line = Branches.CurrentBranch())
    GetContent(Branches, sqlGetRouteContent, line->RouteParams().RouteKey);
}

void TdtmdlORB::FillSessionContent(TORBBranches& Branches) {
  if (TBranchLine* line = Branches.CurrentBranch())
    GetContent(Branches, sqlGetSessionContent, line->SessionParams().SnKey);
}

// ----------------------------------------------------------- single records

const TKeyedList& TdtmdlORB::GetBranchWays(int BranchKey) {
  strnglstWays_.clear();
  ListRecords(*this, SqlFormat(sqlGetBranchWays, {BranchKey}), [&] {
    int even = FastFieldByName("WAY_EVEN").AsInteger();
    int number = FastFieldByName("WAY_NUMBER").AsInteger();
    // The sign carries the parity: even 1 with number 2 gives 2, even 0 with number 1 gives -1. A
    // caller recovers the number from the absolute value.
    strnglstWays_.emplace_back(FastFieldByName("WAY_NAME").AsString(), (2 * even - 1) * number);
  });
  // Refers to the module's own list, which the next call clears; after a swallowed failure it may
  // be shorter than the real one.
  return strnglstWays_;
}

int TdtmdlORB::GetDirKey(int BranchKey) {
  int key = -1;
  // Unlike the listings above, failures are not swallowed here; the -1 is just a starting value
  // and does not mean "not found".
  RunOperation([&] {
    SendFastSQL(SqlFormat(sqlSelectDirKey, {BranchKey}));
    if (EofFast()) throw ERailObjError(kNotFound);
    key = FastFieldByName("DIR_KEY").AsInteger();
    ResetFastFields();
  });
  return key;
}

void TdtmdlORB::GetBranchBoundOrdins(int BranchKey, float& MinOrdin, float& MaxOrdin) {
  RunOperation([&] {
    SendFastSQL(SqlFormat(sqlGetBranchBoundOrdins, {BranchKey}));
    // Thrown before the outputs are assigned, so the caller's bounds keep their old values when
    // there is no record.
    if (EofFast()) throw ERailObjError(kNotFound);
    // The database value is narrowed from double to float, which keeps about seven significant
    // digits.
    MinOrdin = static_cast<float>(FastFieldByName("MIN_ORDIN").AsDouble());
    MaxOrdin = static_cast<float>(FastFieldByName("MAX_ORDIN").AsDouble());
    ResetFastFields();
  });
}

void TdtmdlORB::GetStnParams(int aNodeKey, TStationParams& StnPrms) {
  RunOperation([&] {
    SendFastSQL(SqlFormat(sqlSelectStnParams, {aNodeKey}));
    if (EofFast()) throw ERailObjError(kNotFound);
    // Only the six fields below are set; whatever else the structure holds stays as the caller
    // left it.
    StnPrms.BranchKey = FastFieldByName("BRANCH_KEY").AsInteger();
    StnPrms.StnKey = FastFieldByName("STN_KEY").AsInteger();
    StnPrms.Name = FixedText(FastFieldByName("NAME").AsString(), kStationNameCapacity);
    StnPrms.AxisLatitude = static_cast<float>(FastFieldByName("AXIS_LATITUDE").AsDouble());
    StnPrms.AxisLongitude = static_cast<float>(FastFieldByName("AXIS_LONGITUDE").AsDouble());
    StnPrms.AutoCorrection = FastFieldByName("AUTO_CORRECTION").AsShort();
    ResetFastFields();
  });
}

// The statement and the column table go together: each column listed in records::Blocks() is
// looked up by name in the row, so a column added to one must be present in the other.
void TdtmdlORB::GetBlockParams(int aBlockKey, TBlockParams& p) { ReadOneRecord(*this, sqlSelectBlock, aBlockKey, records::Blocks(), p); }

void TdtmdlORB::GetTranslParams(int aTranslKey, TTranslationParams& p) {
  ReadOneRecord(*this, sqlSelectTransl, aTranslKey, records::Translations(), p);
}

void TdtmdlORB::GetJTCParams(int aJTCKey, TJTCParams& p) { ReadOneRecord(*this, sqlSelectJTC, aJTCKey, records::JTCs(), p); }

// ----------------------------------------------------------- route view

void TdtmdlORB::GetRouteView(const std::string& FltrNameStr, int PrevBegStnKey, int PrevEndStnKey) {
  fRouteSelHauls_.Clear();
  SqlCommand cmd = SqlFormat(sqlSelectRouteView, {});
  // With a previous haul given, the choice depends on that haul alone, and the road, division and
  // name filters are left out. The statement takes the end station before the begin station, the
  // reverse of this method's arguments.
  if (PrevEndStnKey >= 0) {
    cmd += SqlFormat(sqlFltrPrevHaul, {PrevEndStnKey, PrevBegStnKey});
  } else {
    SqlCommand where;
    if (fFltrRoad_ > 0) JoinCondition(where, SqlFormat(sqlFltrRoad, {fFltrRoad_}));
    // The division filter applies only together with a road filter; a division set without a road
    // is ignored.
    if (fFltrRoad_ > 0 && fFltrDivis_ > 0) JoinCondition(where, SqlFormat(sqlFltrDivision, {fFltrDivis_}));
    if (!FltrNameStr.empty()) JoinCondition(where, SqlFormat(sqlFltrBeginStnName, {FltrNameStr}));
    cmd += where;
  }
  ListRecords(*this, cmd, [&] {
    TRouteHaulParams p;
    p.HaulKey = FastFieldByName("HAUL_KEY").AsInteger();
    p.RoadKey = FastFieldByName("ROAD_KEY").AsInteger();
    p.Division = FastFieldByName("DIVISION").AsInteger();
    p.BeginStnKey = FastFieldByName("BEGIN_STN_KEY").AsInteger();
    p.BeginStnCod = FastFieldByName("BEGIN_STN_COD").AsInteger();
    p.BeginStnName = TrimRight(FastFieldByName("BEGIN_STN_NAME").AsString());
    p.EndStnKey = FastFieldByName("END_STN_KEY").AsInteger();
    p.EndStnCod = FastFieldByName("END_STN_COD").AsInteger();
    p.EndStnName = TrimRight(FastFieldByName("END_STN_NAME").AsString());
    // Built before p is moved into the haul, since its names can't be relied on afterwards.
    std::string text = p.BeginStnName + " - " + p.EndStnName;
    auto haul = std::make_unique<TRouteHaul>(std::move(p));
    fRouteSelHauls_.AddObject(text, haul);  // a text already there: the haul goes
  });
}

// ----------------------------------------------------------- searches

const TKeyedList& TdtmdlORB::FindNodes(int StnKey) {
  fFindNodes_.clear();
  SqlCommand where;
  BuildFilterClause(sqlFltrARoad, sqlFltrADivision, where, false, "");
  // JoinCondition opens the clause when no filter is set, or extends the one that
  // BuildFilterClause made.
  JoinCondition(where, SqlFormat(sqlFltrNodeStation, {StnKey}));
  SqlCommand cmd = SqlFormat(sqlFindNodes, {}) + where;
  // A failure reaches the caller, but the earlier result is already gone and the list may hold
  // part of the new one.
  RunOperation([&] {
    ForEachFastRecord(cmd, [&] {
      fFindNodes_.emplace_back(FastFieldByName("AXIS_ORDINATE").AsString(), FastFieldByName("BRANCH_KEY").AsInteger());
    });
  });
  return fFindNodes_;
}

const TKeyedList& TdtmdlORB::FindStnOrHaul(bool FindStation, bool UseBranchKey, const std::string& FindString,
                                           bool WithoutCurrBranch, int BranchKey, int StnKey) {
  fFindResults_.clear();
  // BuildFilterClause is not handed the search text, so it is stored in the module before the
  // clause is built.
  fFindFltrName_ = FindString;
  SqlCommand where;
  BuildFilterClause(sqlFltrARoad, sqlFltrADivision, where, true, sqlFltrBName);
  // Both the flag and a positive key are needed; with a key of 0 or less no branch is left out.
  if (WithoutCurrBranch && BranchKey > 0) JoinCondition(where, SqlFormat(sqlFltrNotBranch, {BranchKey}));
  if (StnKey > 0) JoinCondition(where, SqlFormat(sqlFltrNotStation, {StnKey}));
  SqlCommand cmd = SqlFormat(FindStation ? sqlFindStations : sqlFindHauls, {}) + where;
  RunOperation([&] {
    ForEachFastRecord(cmd, [&] {
      // The number stored with a station is its branch key or node key, as UseBranchKey says. For
      // hauls it is the branch key in either case.
      if (FindStation)
        fFindResults_.emplace_back(FastFieldByName("FULL_STN_NAME").AsString(),
                                   FastFieldByName(UseBranchKey ? "BRANCH_KEY" : "NODE_KEY").AsInteger());
      else
        fFindResults_.emplace_back(FastFieldByName("HAUL_NAME").AsString(), FastFieldByName("BRANCH_KEY").AsInteger());
    });
  });
  return fFindResults_;
}

void TdtmdlORB::MakeBranchName(int aBranchKey) {
  RunStatement([&] { SendFastSQL(SqlFormat(sqlMakeBranchName, {aBranchKey})); });
}

// ----------------------------------------------------------- catalogue folder

void TdtmdlORB::FillFileLines(TORBBranches& Branches, TBranchTypes ShowTypes, bool /*ShowRootDirFiles*/) {
  const std::string dir = Branches.FileBranchesDirName();
  if (dir.empty()) return;
  // A trip folder is named by its start: year.month.day hours-minutes.
  static const std::regex tripName(R"(\b([0-9]{4})\.([0-9]{2})\.([0-9]{2}) ([0-9]{2})-([0-9]{2})\b)");
  auto entry = [&](const std::string& P) {
    std::string ext = ExtractFileExt(P);
    // Text is what the list shows, shortPath is the path relative to the catalogue folder; they
    // part ways for sessions and trip folders below.
    std::string text = P, shortPath = P;
    bool correct = true;
    if (ext == ".orbsn") {
      // Only the shown text loses its bracketed part; the path keeps the full file name so the
      // file can still be opened.
      text = RemoveBracketed(P);
    } else if (ext == ".orbbr" || ext == ".orbrt") {
    } else {
      // The pattern is exactly 16 characters long, as in "2024.03.05 14-07", so the name has to
      // begin with the date. Cutting the tail off first lets any text follow it.
      std::string head = Utf8Left(P, 16);
      correct = std::regex_search(head, tripName);
      if (correct) {
        // Listing reads only: the folder's session file when it has one.
        std::string name = TTripFiles::FindORBSN(IncludePathDelimiter(IncludePathDelimiter(dir) + P));
        // Without a session file the path stays that of the folder. A folder whose name doesn't
        // fit the pattern is still listed, but marked as not correct.
        if (!name.empty()) shortPath = IncludePathDelimiter(P) + name;
      }
    }
    Branches.AddBranchLine(text, shortPath, correct);
  };
  // Chosen types list files, branches first, then routes, then sessions; an empty set lists the
  // subfolders instead.
  if (!ShowTypes.Empty()) {
    if (ShowTypes.Contains(brtpBranch)) ForEachFile(dir, "*.orbbr", wfTopFolder, entry);
    if (ShowTypes.Contains(brtpRoute)) ForEachFile(dir, "*.orbrt", wfTopFolder, entry);
    if (ShowTypes.Contains(brtpSession)) ForEachFile(dir, "*.orbsn", wfTopFolder, entry);
  } else {
    ForEachFile(dir, "", wfSubfolderNames, entry);
  }
}

}  // namespace orb
