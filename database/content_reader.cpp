/*
 * Turns the rows of a branch line, a route or a recorded session into a binary component stream.
 * Control runs in one direction: a Reader loads whole branch lines and caches them, the Build
 * functions arrange their stations and hauls in travel order into a CLine, Reader::Finish adds the
 * directions, and StreamWriter turns the CLine into a tree of named objects and writes it. Finish
 * has to come after the stations and hauls are made, because making them is what notes the
 * directions in use. A session goes the same way but in rounds, so that a caller can report
 * progress: its route first, then its block results, their measurements table by table, and the
 * writing last.
 */
#include "database/content_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "database/record_columns.h"
#include "database/udtmdlorb.h"
#include "model/rail_objects.h"
#include "platform/component_stream.h"
#include "platform/datetime.h"
#include "platform/format.h"

namespace orb::content {

namespace {

// ------------------------------------------------------------ statements

constexpr char sqlContentBranch[] =
    "select B.BRANCH_KEY, B.ROAD_KEY, B.DIVISION, B.NAME, B.EVEN, B.DIR_KEY, coalesce(R.NAME, '') as ROAD_NAME "
    "from BRANCH_LINES B left join RAIL_ROADS R on R.ROAD_KEY = B.ROAD_KEY where B.BRANCH_KEY = %D";
// The inner join leaves out a node whose station row does not exist, so every node loaded has its
// station's name and columns beside it.
constexpr char sqlContentNodes[] =
    "select N.NODE_KEY, N.BRANCH_KEY, N.STN_KEY, N.AXIS_ORDINATE, N.EVEN_HAUL_KEY, N.ODD_HAUL_KEY, "
    "N.AUTO_CORRECTION, N.DIR_KEY, S.NAME, S.NODAL, S.AXIS_LATITUDE, S.AXIS_LONGITUDE, S.STN_COD "
    "from BRANCH_NODES N join STATIONS S on S.STN_KEY = N.STN_KEY where N.BRANCH_KEY = %D order by N.NODE_KEY";
constexpr char sqlContentHauls[] =
    "select HAUL_KEY, BRANCH_KEY, EVEN_NODE_KEY, ODD_NODE_KEY, TRACTION, SINGLEWAY, DIR_KEY from HAULS "
    "where BRANCH_KEY = %D order by HAUL_KEY";
// The objects under the line's hauls, ways and block sections are reached
// from the line's hauls down through the parents' indexes (the plans are
// given: left to itself, the engine walks a whole table in key order, every
// line's objects). They come unsorted: each parent's rows are put in key
// order once read (KeyOrder), so that the engine sorts no result set of the
// line's size.
constexpr char sqlContentWays[] =
    "select W.* from HAUL_WAYS W join HAULS H on H.HAUL_KEY = W.HAUL_KEY where H.BRANCH_KEY = %D "
    "plan join (H index (FK_HAULS_BRANCH), W index (FK_HAUL_WAYS_HAUL))";
constexpr char sqlContentBlocks[] =
    "select K.* from BLOCKS K join HAUL_WAYS W on W.HAUL_WAY_KEY = K.WAY_KEY "
    "join HAULS H on H.HAUL_KEY = W.HAUL_KEY where H.BRANCH_KEY = %D "
    "plan join (H index (FK_HAULS_BRANCH), W index (FK_HAUL_WAYS_HAUL), K index (FK_BLOCKS_WAY))";
constexpr char sqlContentTransls[] =
    "select T.* from BLOCK_TRANSLATIONS T join BLOCKS K on K.BLOCK_KEY = T.BLOCK_KEY "
    "join HAUL_WAYS W on W.HAUL_WAY_KEY = K.WAY_KEY join HAULS H on H.HAUL_KEY = W.HAUL_KEY "
    "where H.BRANCH_KEY = %D "
    "plan join (H index (FK_HAULS_BRANCH), W index (FK_HAUL_WAYS_HAUL), K index (FK_BLOCKS_WAY), "
    "T index (FK_BLOCK_TRANSLATIONS_BLOCK))";
constexpr char sqlContentJTCs[] =
    "select J.* from JTCS J join BLOCKS K on K.BLOCK_KEY = J.BLOCK_KEY "
    "join HAUL_WAYS W on W.HAUL_WAY_KEY = K.WAY_KEY join HAULS H on H.HAUL_KEY = W.HAUL_KEY "
    "where H.BRANCH_KEY = %D "
    "plan join (H index (FK_HAULS_BRANCH), W index (FK_HAUL_WAYS_HAUL), K index (FK_BLOCKS_WAY), "
    "J index (FK_JTCS_BLOCK))";
// PARENT_KEY holds a block key or a station key, and STATIONS_POINT tells which. Without the test
// on it, a station's point would come under a block section that happens to have the same key
// number.
constexpr char sqlContentBlockSauts[] =
    "select P.* from SAUT_POINTS P join BLOCKS K on K.BLOCK_KEY = P.PARENT_KEY "
    "join HAUL_WAYS W on W.HAUL_WAY_KEY = K.WAY_KEY join HAULS H on H.HAUL_KEY = W.HAUL_KEY "
    "where P.STATIONS_POINT = 0 and H.BRANCH_KEY = %D "
    "plan join (H index (FK_HAULS_BRANCH), W index (FK_HAUL_WAYS_HAUL), K index (FK_BLOCKS_WAY), "
    "P index (IX_SAUT_POINTS_PARENT))";
// Each station of the line once, then its points.
constexpr char sqlContentStationSauts[] =
    "select P.* from (select distinct STN_KEY from BRANCH_NODES where BRANCH_KEY = %D) N "
    "join SAUT_POINTS P on P.PARENT_KEY = N.STN_KEY and P.STATIONS_POINT = 1";
constexpr char sqlContentOthers[] =
    "select O.* from OTHER_OBJECTS O join HAUL_WAYS W on W.HAUL_WAY_KEY = O.PARENT_KEY "
    "join HAULS H on H.HAUL_KEY = W.HAUL_KEY where H.BRANCH_KEY = %D "
    "plan join (H index (FK_HAULS_BRANCH), W index (FK_HAUL_WAYS_HAUL), O index (IX_OTHER_OBJECTS_PARENT))";
constexpr char sqlContentRoads[] = "select ROAD_KEY, NAME from RAIL_ROADS";
constexpr char sqlContentDirection[] = "select * from NODES_DIRECTIONS where DIR_KEY = %D";
// The stream takes the kilometres in this order; the key settles the order of rows with equal
// KM_VALUE.
constexpr char sqlContentKilometres[] = "select * from KILOMETRES where DIR_KEY = %D order by KM_VALUE, KM_KEY";
constexpr char sqlContentRoute[] = "select ROUTE_KEY, NAME from ROUTES where ROUTE_KEY = %D";
// A route may run over several branch lines, so each haul brings the key of its own line, which
// BuildRouteItems uses to load that line. HAUL_INDEX gives the order of travel.
constexpr char sqlContentRouteHauls[] =
    "select R.HAUL_INDEX, R.HAUL_KEY, R.BEGIN_STN_KEY, R.END_STN_KEY, H.BRANCH_KEY from ROUTE_HAULS R "
    "join HAULS H on H.HAUL_KEY = R.HAUL_KEY where R.ROUTE_KEY = %D order by R.HAUL_INDEX";
constexpr char sqlContentSession[] =
    "select SN_KEY, NAME, START_TIME, FINISH_TIME, SN_GUID, SN_FILES_PATH, CLOSED, BD_VERSION, ROUTE_KEY, "
    "STRUCT_VERSION, START_ORDINATE, END_ORDINATE from SESSIONS where SN_KEY = %D";
// AttachResults appends in the order of reading, so this order is also the order of the results
// under each object.
constexpr char sqlContentResults[] = "select * from BLOCKS_RESULTS where SN_KEY = %D order by BLOCK_NUMBER, BLOCK_RES_KEY";
// The measurements of a session's results from one of the eight tables (the
// table and its number column are this file's own names).
std::string DetailsText(const char* table, const char* number) {
  // The names go into the text as they are, while %D stays for SqlFormat to fill. For "KPT" and
  // "KPT_NUMBER" the text begins "select D.* from KPT D join" and ends "order by D.BLOCK_RES_KEY,
  // D.KPT_NUMBER", so the rows of one result come together, in number order.
  return std::string("select D.* from ") + table +
         " D join BLOCKS_RESULTS R on R.BLOCK_RES_KEY = D.BLOCK_RES_KEY where R.SN_KEY = %D order by D.BLOCK_RES_KEY, D." +
         number;
}

// ------------------------------------------------------------ rows

// The rows kept under a key, none when there are none.
template <class Row>
const std::vector<Row>& RowsUnder(const std::map<int, std::vector<Row>>& rows, int key) {
  // One empty list for each row type, living as long as the program, so that a reference can be
  // returned in both cases. Looking up with find leaves the map unchanged when the key is absent.
  static const std::vector<Row> none;
  auto it = rows.find(key);
  return it == rows.end() ? none : it->second;
}

// Each parent's rows in the order of their keys, the order they were stored
// in (the rows of a line come in the order of the parents' indexes).
template <class Row, class FKey>
void KeyOrder(std::map<int, std::vector<Row>>& rows, FKey key) {
  // The key function takes a row and gives the number to sort by. A list already in order is only
  // checked, not sorted.
  auto less = [&](const Row& a, const Row& b) { return key(a) < key(b); };
  for (auto& [parent, list] : rows)
    if (!std::is_sorted(list.begin(), list.end(), less)) std::sort(list.begin(), list.end(), less);
}

// The rows in the order of travel from an ordinate: by the distance of each
// row's ordinate from it, rows at the same distance in their stored order.
template <class Row, class FOrdinate>
std::vector<const Row*> InTravelOrder(const std::vector<Row>& rows, float from, FOrdinate ordinate) {
  // The result points into the given rows, so they must outlive it and must not move. Since the
  // distance is absolute, one routine serves both directions of travel. From 1200, the ordinates
  // 1500, 1250 and 900 lie 300, 50 and 300 away and come out as 1250, 1500, 900: the stable sort
  // keeps 1500 before 900.
  std::vector<const Row*> order;
  for (const Row& r : rows) order.push_back(&r);
  std::stable_sort(order.begin(), order.end(), [&](const Row* a, const Row* b) {
    return std::fabs(ordinate(*a) - from) < std::fabs(ordinate(*b) - from);
  });
  return order;
}

// A node of the line together with its station. One station may stand at several nodes, and its
// columns are then repeated in each row.
struct StationRow {
  TBranchNodeParams Node;
  TStationParams Station;  // the station's own columns
};

// DirKey is the haul's own direction or, where it has none, the line's. It is kept here to be
// handed down to the haul's ways.
struct HaulRow {
  THaulParams Params;
  std::int32_t DirKey = -1;
};

// TCName names the last track circuit of the block section, the one that no translation ends.
struct BlockRow {
  TBlockParams Params;
  std::string TCName;
};

// TCName names the track circuit that this translation ends.
struct TranslRow {
  TTranslationParams Params;
  std::string TCName;
};

// All the rows of one branch line, grouped by parent key. Once loaded they are shared through the
// Reader's cache and not altered: MakeStation and MakeHaul copy what they adapt, because a route
// may use the same line for many hauls.
struct BranchData {
  TBranchParams Params;
  std::map<int, StationRow> Nodes;
  std::map<int, HaulRow> Hauls;
  std::map<int, std::vector<THaulWayParams>> Ways;            // by haul
  std::map<int, std::vector<BlockRow>> Blocks;                // by way
  std::map<int, std::vector<TranslRow>> Transls;              // by block
  std::map<int, std::vector<TJTCParams>> JTCs;                // by block
  std::map<int, std::vector<TSautParams>> BlockSauts;         // by block
  std::map<int, std::vector<TOtherObjectParams>> Others;      // by way
  std::map<int, std::vector<TSautParams>> StationSauts;       // by station
};

// ------------------------------------------------------------ content

// A block result with its measurements, as stored.
struct CResult {
  TBlockResultsParams Params;
  std::vector<TALSNResultsParams> ALSN;
  std::vector<TALSENResultsParams> ALSEN;
  std::vector<TJTCResultsParams> JTC;
  std::vector<TSautResultsParams> Saut;
  std::vector<TJointsParams> Joints;
  std::vector<TKPTChangeParams> KPT;
  std::vector<TOrdinJumpParams> Jumps;
  std::vector<TALSNFallParams> Falls;
};

using CResults = std::vector<CResult>;

// The block results of a session while they are read.
struct CResultsRead {
  // Results are found by index and not by address, because the vector moves its elements as it
  // grows.
  CResults Results;
  std::map<int, std::size_t> ByKey;  // index of a result by its key
};
// The eight tables of the measurements of a block result.
constexpr int kDetailTables = 8;

// A circuit ended by a translation has a number above 0 and that translation's key. The last
// circuit of a block section has number 0 and is known by its block key, and AttachResults relies
// on this difference.
struct CTC {
  TTCParams Params;
  CResults Results;
};
struct CJTC {
  TJTCParams Params;
  CResults Results;
};
struct CBlock {
  TBlockParams Params;
  std::vector<TTranslationParams> Transls;
  std::vector<CJTC> JTCs;
  std::vector<CTC> TCs;
  std::vector<TSautParams> Sauts;
  CResults Results;
};
struct CWay {
  THaulWayParams Params;
  std::vector<CBlock> Blocks;
  std::vector<TOtherObjectParams> Others;
  CResults Results;
};
struct CHaul {
  THaulParams Params;
  std::vector<CWay> Ways;
};
// Nodes holds one node, or two where a route arrives at one node and leaves from another; Finish
// empties it when the directions are incomplete.
struct CStation {
  TStationParams Params;
  std::vector<TSautParams> Sauts;
  std::vector<TBranchNodeParams> Nodes;
  CResults Results;
};
struct CDirection {
  TNodesDirectionParams Params;
  std::vector<TKilometerParams> Kilometres;
};

// The content of one line: stations and hauls in line order (station, haul,
// station ...), directions, and an empty route's own results.
struct CLine {
  TBranchType Type = brtpBranch;
  TBranchParams Branch;
  TRouteParams Route;
  TSessionParams Session;
  // Finish lowers this to 10 when a direction is missing, and the number goes into the stream's
  // main parameters.
  std::int32_t Version = kRailStructVersion;
  // Set for a session without a route. Such a line has no stations or hauls, and its results hang
  // directly under the root.
  bool EmptyRoute = false;
  std::vector<CStation> Stations;
  std::vector<CHaul> Hauls;
  std::vector<CDirection> Directions;
  CResults Results;
};

// Loads branch lines through ContentRows and builds stations and hauls from them. It also gathers
// the directions used along the way, so one Reader has to serve a line from its first station
// until Finish. The result methods use just the row source and can run on a fresh Reader.
class Reader {
 public:
  explicit Reader(ContentRows& dm) : dm_(dm) {}

  const BranchData& Branch(int key);
  CStation MakeStation(const BranchData& data, const StationRow* in, const StationRow* out);
  CHaul MakeHaul(const BranchData& data, const HaulRow& haul, std::int16_t even, const std::string& name);
  // The directions named so far; false when one of them is not in the
  // database (the line then goes without nodes and directions, structure
  // version 10, and the trace makes its own).
  void Finish(CLine& line);
  // A session's block results in three steps: the results, then their
  // measurements one of kDetailTables tables at a time, then each result
  // under the object that holds it.
  void ReadResults(CResultsRead& read, int snKey);
  void ReadDetails(CResultsRead& read, int snKey, int table);
  static void AttachResults(CLine& line, CResultsRead& read);
  // Lets BuildBranchItems, which stands outside the class, note the line's own direction.
  void UseDirOf(int key) { UseDir(key); }

 private:
  FbField Fld(const char* name) const { return dm_.Field(name); }
  int I(const char* name) const { return Fld(name).AsInteger(); }
  std::string T(const char* name, std::size_t cap) const { return FixedText(Fld(name).AsString(), cap); }
  // The record's columns from the current row.
  template <class P>
  void Read(const records::TRecordTable<P>& table, P& record) const {
    records::ReadColumns(table, [this](const char* name) { return Fld(name); }, record);
  }
  template <class P>
  P Read(const records::TRecordTable<P>& table) const {
    P record;
    Read(table, record);
    return record;
  }
  // Notes a direction on its first use, so dirOrder_ has no duplicates and keeps the order of use.
  // A key of 0 or less means that an object has no direction, and one such object is enough to
  // make Finish give up the directions of the whole line.
  void UseDir(int key) {
    if (key > 0 && usedDirs_.insert(key).second) dirOrder_.push_back(key);
    if (key <= 0) missingDir_ = true;
  }
  const std::string& RoadName(int roadKey);

  ContentRows& dm_;
  // References and pointers into this map are held while further lines are loaded. std::map keeps
  // its elements in place on insertion; a container that moves them would leave BuildRouteItems
  // with dangling pointers.
  std::map<int, BranchData> branches_;
  std::map<int, std::string> roads_;
  // A flag of its own, so that an empty table of roads is not read again on each call.
  bool roadsRead_ = false;
  std::set<int> usedDirs_;
  std::vector<int> dirOrder_;
  bool missingDir_ = false;
};

// Reads the whole table of roads on the first call and answers from memory afterwards. An unknown
// key gives an empty name.
const std::string& Reader::RoadName(int roadKey) {
  if (!roadsRead_) {
    dm_.ForEach(SqlFormat(sqlContentRoads, {}),
                          [&] { roads_[I("ROAD_KEY")] = T("NAME", kRoadNameCapacity); });
    roadsRead_ = true;
  }
  static const std::string none;
  auto it = roads_.find(roadKey);
  return it == roads_.end() ? none : it->second;
}

// Returns the line from the cache or loads it with one statement for each kind of object. The
// order matters: the line's row comes first because nodes, hauls and ways take defaults from it,
// and hauls come before ways because a way takes its haul's direction. Throws ERailObjError when
// the line does not exist.
const BranchData& Reader::Branch(int key) {
  auto found = branches_.find(key);
  if (found != branches_.end()) return found->second;
  BranchData d;
  bool exists = false;
  dm_.ForEach(SqlFormat(sqlContentBranch, {key}), [&] {
    exists = true;
    Read(records::BranchLines(), d.Params);
    d.Params.RoadName = TrimRight(T("ROAD_NAME", kRoadNameCapacity));
  });
  if (!exists) throw ERailObjError(FormatPoint("Ветка не найдена в базе данных: %d", {key}));
  dm_.ForEach(SqlFormat(sqlContentNodes, {key}), [&] {
    StationRow r;
    Read(records::BranchNodes(), r.Node);
    // A node without a direction of its own takes the line's. If the line has none either, the key
    // stays at 0 or below and UseDir later marks the direction as missing.
    if (r.Node.DirKey <= 0) r.Node.DirKey = d.Params.DirKey;
    Read(records::Stations(), r.Station);
    d.Nodes[r.Node.NodeKey] = r;
  });
  dm_.ForEach(SqlFormat(sqlContentHauls, {key}), [&] {
    HaulRow h;
    Read(records::Hauls(), h.Params);
    int dir = I("DIR_KEY");
    h.DirKey = dir > 0 ? dir : d.Params.DirKey;
    d.Hauls[h.Params.HaulKey] = h;
  });
  dm_.ForEach(SqlFormat(sqlContentWays, {key}), [&] {
    THaulWayParams w = Read(records::HaulWays());
    // Road, division and direction are not taken from the way's own row: the first two are the
    // line's, the last is the haul's.
    w.RoadName = d.Params.RoadName;
    w.Division = d.Params.Division;
    auto h = d.Hauls.find(w.HaulKey);
    w.DirKey = h != d.Hauls.end() ? h->second.DirKey : d.Params.DirKey;
    d.Ways[w.HaulKey].push_back(w);
  });
  dm_.ForEach(SqlFormat(sqlContentBlocks, {key}), [&] {
    BlockRow b;
    TBlockParams& p = b.Params;
    Read(records::Blocks(), p);
    // Computed from the record's other columns, so it has to follow the reading of the record.
    p.EndOrdinate = TBlock::DeriveEndOrdinate(p);
    b.TCName = T("TC_NAME", kCircuitNameCapacity);
    d.Blocks[p.WayKey].push_back(b);
  });
  dm_.ForEach(SqlFormat(sqlContentTransls, {key}), [&] {
    TranslRow t;
    Read(records::Translations(), t.Params);
    t.TCName = T("TC_NAME", kCircuitNameCapacity);
    d.Transls[t.Params.BlockKey].push_back(t);
  });
  dm_.ForEach(SqlFormat(sqlContentJTCs, {key}), [&] {
    TJTCParams j = Read(records::JTCs());
    d.JTCs[j.BlockKey].push_back(j);
  });
  auto readSaut = [&] { return Read(records::SautPoints()); };
  dm_.ForEach(SqlFormat(sqlContentBlockSauts, {key}), [&] {
    TSautParams s = readSaut();
    d.BlockSauts[s.ParentKey].push_back(s);
  });
  dm_.ForEach(SqlFormat(sqlContentStationSauts, {key}), [&] {
    TSautParams s = readSaut();
    d.StationSauts[s.ParentKey].push_back(s);
  });
  dm_.ForEach(SqlFormat(sqlContentOthers, {key}), [&] {
    TOtherObjectParams o = Read(records::OtherObjects());
    d.Others[o.ParentKey].push_back(o);
  });
  // The keys used here are those of the rows themselves, not of their parents. This stored order
  // is also what decides between rows at equal distance in InTravelOrder.
  KeyOrder(d.Ways, [](const THaulWayParams& w) { return w.HaulWayKey; });
  KeyOrder(d.Blocks, [](const BlockRow& b) { return b.Params.BlockKey; });
  KeyOrder(d.Transls, [](const TranslRow& t) { return t.Params.TranslKey; });
  KeyOrder(d.JTCs, [](const TJTCParams& j) { return j.JTCKey; });
  KeyOrder(d.BlockSauts, [](const TSautParams& s) { return s.SautKey; });
  KeyOrder(d.StationSauts, [](const TSautParams& s) { return s.SautKey; });
  KeyOrder(d.Others, [](const TOtherObjectParams& o) { return o.OthObjKey; });
  // RoadName may run a statement of its own. Calling it here, after the rows of the blocks are
  // finished, keeps that statement from starting in the middle of another one.
  for (auto& [wayKey, blocks] : d.Blocks)
    for (auto& b : blocks) b.Params.RoadName = RoadName(b.Params.RoadKey);
  // The line enters the cache only when it is complete, so an exception while reading leaves no
  // half-filled entry behind.
  return branches_.emplace(key, std::move(d)).first->second;
}

// Makes a station from the node a route arrives at (in), the node it leaves from (out), or both;
// at least one must be given. The arriving node wins for the station's own columns, and data must
// be the line that this node belongs to, since road, division and points are taken from it.
CStation Reader::MakeStation(const BranchData& data, const StationRow* in, const StationRow* out) {
  const StationRow& own = in ? *in : *out;
  CStation c;
  TStationParams& p = c.Params;
  p = own.Station;
  p.NodeKey = own.Node.NodeKey;
  p.BranchKey = own.Node.BranchKey;
  p.AxisOrdinate = own.Node.AxisOrdinate;
  p.EvenHaulKey = own.Node.EvenHaulKey;
  p.OddHaulKey = own.Node.OddHaulKey;
  p.AutoCorrection = own.Node.AutoCorrection;
  p.RoadName = data.Params.RoadName;
  p.Division = data.Params.Division;
  // Where a route goes on in another ordinate system, the station says so.
  if (in && out && std::fabs(out->Node.AxisOrdinate - in->Node.AxisOrdinate) > 0.0005f)
    p.OutAxisOrdinate = out->Node.AxisOrdinate;
  c.Sauts = RowsUnder(data.StationSauts, p.StnKey);
  // Both nodes go into the stream and both directions are noted, because the two may belong to
  // different lines with different directions.
  for (const StationRow* r : {in, out}) {
    if (!r) continue;
    c.Nodes.push_back(r->Node);
    UseDir(r->Node.DirKey);
  }
  return c;
}

// Builds a haul with its ways, block sections, circuits and points, all arranged in the order of
// travel. The rows are copied, so the cached line stays as it was read. The direction of travel
// (even is 1 or 0) and the name come from the caller, since a route may run a haul against its
// line's direction.
CHaul Reader::MakeHaul(const BranchData& data, const HaulRow& haul, std::int16_t even, const std::string& name) {
  CHaul h;
  h.Params = haul.Params;
  h.Params.Name = FixedText(name, kHaulNameCapacity);
  h.Params.Even = even;
  for (const THaulWayParams& wp : RowsUnder(data.Ways, h.Params.HaulKey)) {
    // The references way and block stay good because each vector grows again only when the next
    // element is begun.
    CWay& way = h.Ways.emplace_back();
    way.Params = wp;
    UseDir(wp.DirKey);
    // In the order of travel along the way, from its begin.
    float wayBegin = wp.Even == 1 ? wp.OddOrdinate : wp.EvenOrdinate;
    for (const BlockRow* row : InTravelOrder(RowsUnder(data.Blocks, wp.HaulWayKey), wayBegin,
                                             [](const BlockRow& b) { return b.Params.BeginOrdinate; })) {
      CBlock& block = way.Blocks.emplace_back();
      TBlockParams& bp = block.Params;
      bp = row->Params;
      // A block section takes the parity of its way, whatever its own row says.
      bp.Even = wp.Even;
      block.Sauts = RowsUnder(data.BlockSauts, bp.BlockKey);
      for (const TSautParams& s : block.Sauts) (s.StationsPoint == 1 ? bp.EndSaut : bp.BeginSaut) = 1;
      const float begin = bp.BeginOrdinate;
      // Translations, and the track circuits they end.
      std::vector<const TranslRow*> transls = InTravelOrder(RowsUnder(data.Transls, bp.BlockKey), begin,
                                                            [](const TranslRow& t) { return t.Params.TranslOrdinate; });
      for (const TranslRow* t : transls) {
        // Copied because the signal number of the block section is added, and the cached row must
        // stay untouched.
        TTranslationParams tp = t->Params;
        tp.SignalNumber = bp.Signal;
        block.Transls.push_back(tp);
      }
      // A tonal circuit's row stores one ordinate, and its begin is derived: the block section's
      // begin for the first, the previous circuit's ordinate for the others. With a begin of 1000
      // and ordinates 1200 and 1350, the first begins at 1000 and the second at 1200.
      float prev = begin;
      for (const TJTCParams* j :
           InTravelOrder(RowsUnder(data.JTCs, bp.BlockKey), begin, [](const TJTCParams& j) { return j.Ordinate; })) {
        CJTC& c = block.JTCs.emplace_back();
        c.Params = *j;
        c.Params.BeginOrdinate = prev;
        c.Params.AutoCorrection = bp.AutoCorrection;
        prev = j->Ordinate;
      }
      // Each circuit runs from the end of the one before; the last ends at
      // the block section's end, at its signal.
      prev = begin;
      // Appends a circuit from prev to end and moves prev on, so the calls must come in travel
      // order. A block section from 1000 to 2500 with translations at 1400 and 1900 gets the
      // circuits 1000-1400, 1400-1900 and, from the closing call with number 0, 1900-2500.
      auto addTC = [&](std::int32_t translKey, std::int16_t number, const std::string& name, float end, float latitude,
                       float longitude) {
        TTCParams& tc = block.TCs.emplace_back().Params;
        tc.TranslKey = translKey;
        tc.BlockKey = bp.BlockKey;
        tc.TCNumber = number;
        tc.Name = name;
        tc.BeginOrdinate = prev;
        tc.EndOrdinate = end;
        tc.Latitude = latitude;
        tc.Longitude = longitude;
        tc.AutoCorrection = bp.AutoCorrection;
        prev = end;
      };
      int index = 0;
      for (const TranslRow* t : transls) {
        const TTranslationParams& tp = t->Params;
        ++index;
        // A translation without a number takes its position in travel order, counted over all
        // translations: stored numbers 0, 5, 0 become 1, 5, 3. The number given is thus above 0,
        // which keeps these circuits apart from the last one.
        addTC(tp.TranslKey, tp.TranslNumber > 0 ? tp.TranslNumber : static_cast<std::int16_t>(index), t->TCName,
              tp.TranslOrdinate, tp.TranslLatitude, tp.TranslLongitude);
      }
      // A block section of tonal circuits alone has a track circuit of its
      // own only where one was named.
      if (block.JTCs.empty() || !transls.empty() || !row->TCName.empty())
        addTC(0, 0, row->TCName, bp.EndOrdinate, bp.SignalLatitude, bp.SignalLongitude);
    }
    way.Others = RowsUnder(data.Others, wp.HaulWayKey);
  }
  return h;
}

// Collects the directions aside and hands them to the line only if all were found; the first one
// missing ends the search. A line that used no direction at all counts as complete, with an empty
// list.
void Reader::Finish(CLine& line) {
  bool complete = !missingDir_;
  std::vector<CDirection> dirs;
  for (std::size_t i = 0; complete && i < dirOrder_.size(); ++i) {
    int key = dirOrder_[i];
    CDirection d;
    bool exists = false;
    dm_.ForEach(SqlFormat(sqlContentDirection, {key}), [&] {
      exists = true;
      Read(records::Directions(), d.Params);
    });
    if (!exists) {
      complete = false;
      break;
    }
    dm_.ForEach(SqlFormat(sqlContentKilometres, {key}), [&] {
      d.Kilometres.push_back(Read(records::Kilometres()));
    });
    dirs.push_back(std::move(d));
  }
  if (complete) {
    line.Directions = std::move(dirs);
    line.Version = kRailStructVersion;
  } else {
    // The nodes were already stored by MakeStation, before it was known whether their directions
    // exist, so they are taken out again here.
    for (CStation& s : line.Stations) s.Nodes.clear();
    line.Directions.clear();
    line.Version = 10;
  }
}

// The stations and hauls of a branch line in line order: from the station
// with no haul behind it, haul by haul in the line's direction.
void BuildBranchItems(Reader& r, CLine& line, const BranchData& d) {
  bool even = d.Params.Even == 1;
  // Parity decides which of a node's two hauls lies ahead. On an even line (Even is 1) travel goes
  // from a haul's odd node to its even node, on any other line the opposite way.
  auto behind = [&](const StationRow& s) { return even ? s.Node.OddHaulKey : s.Node.EvenHaulKey; };
  auto ahead = [&](const StationRow& s) { return even ? s.Node.EvenHaulKey : s.Node.OddHaulKey; };
  // Follows the hauls from a node until none leads on. On an even line with haul 10 from node 1 to
  // 2 and haul 11 from node 2 to 3, walking from 1 gives (1, 10), (2, 11), (3, 0).
  auto walk = [&](int startNode) {
    std::vector<std::pair<int, int>> steps;  // node, haul leading on (0 at the end)
    // Nodes already visited. In a closed ring the walk would otherwise never end.
    std::set<int> seen;
    int node = startNode;
    while (node > 0 && seen.insert(node).second) {
      // The node is sure to exist: the start is taken from Nodes, and a next node is accepted only
      // after it was found there.
      const StationRow& s = d.Nodes.at(node);
      int next = 0, haulKey = 0;
      auto h = d.Hauls.find(ahead(s));
      if (h != d.Hauls.end()) {
        const THaulParams& hp = h->second.Params;
        int from = even ? hp.OddNodeKey : hp.EvenNodeKey;
        int to = even ? hp.EvenNodeKey : hp.OddNodeKey;
        // A haul is followed only if it really begins at this node, leads to a node of this line
        // and does not return to one already passed. When any of these fails, the chain ends here
        // with haul 0.
        if (from == node && d.Nodes.count(to) && !seen.count(to)) {
          next = to;
          haulKey = hp.HaulKey;
        }
      }
      steps.emplace_back(node, haulKey);
      node = next;
    }
    return steps;
  };
  // Of the chains found, the longest becomes the line, and nodes off that chain are left out.
  // Between chains of equal length the one starting at the lowest node key stays, because only a
  // longer one replaces it.
  std::vector<std::pair<int, int>> best;
  for (const auto& [key, s] : d.Nodes) {
    // A node with one of the line's hauls behind it cannot be a start.
    if (d.Hauls.count(behind(s))) continue;
    auto steps = walk(key);
    if (steps.size() > best.size()) best = steps;
  }
  if (best.empty() && !d.Nodes.empty()) {
    // No line start (a closed ring): from the lowest ordinate.
    auto low = std::min_element(d.Nodes.begin(), d.Nodes.end(), [](const auto& a, const auto& b) {
      return a.second.Node.AxisOrdinate < b.second.Node.AxisOrdinate;
    });
    // The haul that closes the ring is not included, because it leads back to a visited node: a
    // ring of three nodes gives three stations and two hauls.
    best = walk(low->first);
  }
  for (std::size_t i = 0; i < best.size(); ++i) {
    const StationRow& s = d.Nodes.at(best[i].first);
    line.Stations.push_back(r.MakeStation(d, &s, nullptr));
    // The last step has haul 0, so there is one haul fewer than there are stations, which is the
    // arrangement StreamWriter::Write expects.
    if (best[i].second > 0 && i + 1 < best.size()) {
      const StationRow& next = d.Nodes.at(best[i + 1].first);
      line.Hauls.push_back(r.MakeHaul(d, d.Hauls.at(best[i].second), static_cast<std::int16_t>(even ? 1 : 0),
                                      TrimRight(s.Station.Name) + " - " + TrimRight(next.Station.Name)));
    }
  }
  // Noted even if no node or way uses it. A line without a direction of its own therefore counts
  // as incomplete in Finish.
  r.UseDirOf(d.Params.DirKey);
}

}  // namespace

// Reads the results without their measurements and indexes them by key. This has to run before
// ReadDetails, which has nowhere to put a row until its result is known.
void Reader::ReadResults(CResultsRead& read, int snKey) {
  CResults& results = read.Results;
  std::map<int, std::size_t>& byKey = read.ByKey;
  dm_.ForEach(SqlFormat(sqlContentResults, {snKey}), [&] {
    CResult r;
    TBlockResultsParams& p = r.Params;
    Read(records::BlockResults(), p);
    // The size before the push is the index the new result will have.
    byKey[p.BlockResKey] = results.size();
    results.push_back(std::move(r));
  });
}

// Reads one table, chosen by a number from 0 to kDetailTables - 1; other numbers read nothing. A
// new table needs a list in CResult, a case here, a higher kDetailTables and a line in
// StreamWriter::AddResult.
void Reader::ReadDetails(CResultsRead& read, int snKey, int table) {
  if (read.Results.empty()) return;
  CResults& results = read.Results;
  std::map<int, std::size_t>& byKey = read.ByKey;
  // The table's rows, each into the list of its result.
  auto details = [&](const char* name, const char* number, const auto& columns, auto list) {
    // The list is given as a pointer to a member of CResult, so one routine fills all eight kinds.
    // Rows of a result that was not read are passed over.
    dm_.ForEach(SqlFormat(DetailsText(name, number), {snKey}), [&] {
      auto it = byKey.find(I("BLOCK_RES_KEY"));
      if (it != byKey.end()) (results[it->second].*list).push_back(Read(columns));
    });
  };
  switch (table) {
    case 0: details("ALSN_RESULTS", "ALSN_NUMBER", records::ALSNResults(), &CResult::ALSN); break;
    case 1: details("ALSEN_RESULTS", "ALSEN_NUMBER", records::ALSENResults(), &CResult::ALSEN); break;
    case 2: details("JTC_RESULTS", "JTC_RES_NUMBER", records::JTCResults(), &CResult::JTC); break;
    case 3: details("SAUT_RESULTS", "SAUT_RES_NUMBER", records::SautResults(), &CResult::Saut); break;
    case 4: details("JOINTS", "JOINT_NUMBER", records::Joints(), &CResult::Joints); break;
    case 5: details("KPT", "KPT_NUMBER", records::KPTChanges(), &CResult::KPT); break;
    case 6: details("ORDIN_JUMPS", "JUMP_NUMBER", records::OrdinJumps(), &CResult::Jumps); break;
    case 7: details("ALSN_FALLS", "ALSN_FALL_NUMBER", records::ALSNFalls(), &CResult::Falls); break;
  }
}

// Indexes the lists of the line's objects by parent type and key, then moves each result into its
// list. Both maps hold addresses inside the line, so no station, haul or block section may be
// added while they are in use. The results are moved out, so this runs once for a reading.
void Reader::AttachResults(CLine& line, CResultsRead& read) {
  CResults& results = read.Results;
  // Under their objects, as the terminal attached them; a result whose object
  // is not on the session's route stays out.
  std::map<std::pair<int, int>, CResults*> parents;
  // emplace keeps the first entry for a key. If a route passes the same station or haul twice, the
  // results go to its first occurrence and are not doubled.
  auto put = [&](int type, int key, CResults& list) { parents.emplace(std::make_pair(type, key), &list); };
  // Stations are known by station key, not by node key, so a result is found whichever node the
  // route uses.
  for (CStation& s : line.Stations) put(kResultParentStation, s.Params.StnKey, s.Results);
  for (CHaul& h : line.Hauls)
    for (CWay& w : h.Ways) {
      put(kResultParentWay, w.Params.HaulWayKey, w.Results);
      for (CBlock& b : w.Blocks) {
        put(kResultParentBlock, b.Params.BlockKey, b.Results);
        for (CTC& tc : b.TCs)
          if (tc.Params.TCNumber > 0)
            put(kResultParentNumberedTC, tc.Params.TranslKey, tc.Results);
          else
            put(kResultParentTC, tc.Params.BlockKey, tc.Results);
        for (CJTC& j : b.JTCs) put(kResultParentJTC, j.Params.JTCKey, j.Results);
      }
    }
  // The road and division of a result are those of the object that holds it.
  std::map<const CResults*, std::pair<std::string, std::int16_t>> roads;
  for (CHaul& h : line.Hauls)
    for (CWay& w : h.Ways) {
      roads[&w.Results] = {w.Params.RoadName, w.Params.Division};
      for (CBlock& b : w.Blocks) {
        std::pair<std::string, std::int16_t> road{b.Params.RoadName, b.Params.Division};
        roads[&b.Results] = road;
        for (CTC& tc : b.TCs) roads[&tc.Results] = road;
        for (CJTC& j : b.JTCs) roads[&j.Results] = road;
      }
    }
  // A result of the branch itself has a place only in an empty route. Results under a station, or
  // in an empty route's own list, have no entry in roads and keep the road and division they were
  // read with.
  for (CResult& r : results) {
    CResults* list = nullptr;
    if (r.Params.ParentType == kResultParentBranch) {
      if (line.EmptyRoute) list = &line.Results;
    } else if (auto it = parents.find({r.Params.ParentType, r.Params.ParentKey}); it != parents.end()) {
      list = it->second;
    }
    if (!list) continue;
    if (auto road = roads.find(list); road != roads.end()) {
      r.Params.RoadName = FixedText(road->second.first, kResultRoadNameCapacity);
      r.Params.Division = road->second.second;
    }
    list->push_back(std::move(r));
  }
}

namespace {

// Stations and hauls of a route in route order.
void BuildRouteItems(Reader& r, ContentRows& dm, CLine& line, int routeKey) {
  // One leg of the route: the haul, the stations it runs between and the line that holds it.
  struct RouteHaul {
    int HaulKey, BeginStn, EndStn, BranchKey;
  };
  // Collected in full before the loop below, because Branch runs statements of its own for each
  // line not yet loaded.
  std::vector<RouteHaul> hauls;
  dm.ForEach(SqlFormat(sqlContentRouteHauls, {routeKey}), [&] {
    hauls.push_back({dm.Field("HAUL_KEY").AsInteger(), dm.Field("BEGIN_STN_KEY").AsInteger(),
                     dm.Field("END_STN_KEY").AsInteger(), dm.Field("BRANCH_KEY").AsInteger()});
  });
  // The node the previous haul ended at, and its line. A station is written only when the next
  // haul is known, since that haul may leave from another node.
  const StationRow* incoming = nullptr;
  const BranchData* incomingData = nullptr;
  for (const RouteHaul& rh : hauls) {
    const BranchData& d = r.Branch(rh.BranchKey);
    const HaulRow& haul = d.Hauls.at(rh.HaulKey);
    auto evenIt = d.Nodes.find(haul.Params.EvenNodeKey);
    auto oddIt = d.Nodes.find(haul.Params.OddNodeKey);
    // Both ends are needed for the direction and the name, so a haul without one of its nodes
    // stops the whole route with an error.
    if (evenIt == d.Nodes.end() || oddIt == d.Nodes.end())
      throw ERailObjError(FormatPoint("Перегон %d маршрута не связан со станциями", {rh.HaulKey}));
    const StationRow* evenNode = &evenIt->second;
    const StationRow* oddNode = &oddIt->second;
    // One matching end is enough. For a haul with station 5 at its odd node and 6 at its even
    // node, a leg from 5 to 6 runs towards even and begins at the odd node; a leg from 6 to 5
    // matches neither test and begins at the even node.
    bool towardsEven = evenNode->Node.StnKey == rh.EndStn || oddNode->Node.StnKey == rh.BeginStn;
    const StationRow* begin = towardsEven ? oddNode : evenNode;
    const StationRow* end = towardsEven ? evenNode : oddNode;
    // The first station has no arriving node. At the later ones the leaving node is passed only if
    // it differs from the arriving one, so a station in the middle of a line gets a single node
    // and a change of line gives two.
    if (!incoming)
      line.Stations.push_back(r.MakeStation(d, nullptr, begin));
    else
      line.Stations.push_back(
          r.MakeStation(*incomingData, incoming, begin->Node.NodeKey == incoming->Node.NodeKey ? nullptr : begin));
    line.Hauls.push_back(r.MakeHaul(d, haul, static_cast<std::int16_t>(towardsEven ? 1 : 0),
                                    TrimRight(begin->Station.Name) + " - " + TrimRight(end->Station.Name)));
    // Both pointers lead into the Reader's cache and stay good while the next line is loaded.
    incoming = end;
    incomingData = &d;
  }
  // The station after the last haul closes the route, so n hauls give n + 1 stations. A route
  // without hauls gets none.
  if (incoming) line.Stations.push_back(r.MakeStation(*incomingData, incoming, nullptr));
}

// ------------------------------------------------------------ the stream

// One object of a content stream: what the component writer needs of it.
class StreamNode : public TComponent {
 public:
  StreamNode(std::string className, const std::string& name, std::string params)
      : TComponent(nullptr), className_(std::move(className)), params_(std::move(params)) {
    SetName(name);
  }
  // Gives the name of the kind that the node stands for, so the stream names that class and not
  // StreamNode.
  std::string ClassName() const override { return className_; }
  // The properties are only ever written, hence the null readers. MainParams appears just where it
  // was set, which Write does for the root; each text is wrapped in a list of one string.
  void DefineProperties(TFiler& filer) override {
    if (!mainParams_.empty())
      filer.DefineProperty(
          "MainParams", nullptr,
          [this](TWriter& w) {
            w.WriteListBegin();
            w.WriteString(mainParams_);
            w.WriteListEnd();
          },
          true);
    filer.DefineProperty(
        "Params", nullptr,
        [this](TWriter& w) {
          w.WriteListBegin();
          w.WriteString(TrimRight(params_));
          w.WriteListEnd();
        },
        true);
  }
  void GetChildren(const std::function<void(TComponent*)>& proc, TComponent*) override {
    for (auto& c : children_) proc(c.get());
  }
  // Takes ownership of the child and returns a reference to it. The reference stays good as more
  // children are added, because the vector moves the pointers and not the nodes.
  StreamNode& Add(std::unique_ptr<StreamNode> child) {
    children_.push_back(std::move(child));
    return *children_.back();
  }
  void SetMainParams(std::string text) { mainParams_ = std::move(text); }
  // At most the bytes the object takes in the stream, its children aside:
  // its class and name, its properties (a text in code page 1251 is no
  // longer than in UTF-8) and the markers around them.
  std::size_t Size() const { return className_.size() + Name().size() + params_.size() + mainParams_.size() + 64; }

 private:
  std::string className_;
  std::string params_;
  std::string mainParams_;
  std::vector<std::unique_ptr<StreamNode>> children_;
};

// Writes a content line as the binary component stream a branch line reads.
// The parameter lists come from the kinds themselves (one object of each
// kind, filled record by record), so they are exactly what the kinds write.
class StreamWriter {
 public:
  // The scratch line gets its type and version before any object of a kind is made under it.
  explicit StreamWriter(const CLine& line) : line_(line), scratch_(nullptr) {
    scratch_.SetBranchType(line.Type);
    scratch_.SetRailStructVersion(line.Version);
  }

  // Builds the whole tree first and writes it in one go. It is meant for one call on a writer,
  // because the counters of names and bytes are not set back.
  std::vector<std::uint8_t> Write() {
    // A separate object, used just to turn the branch, route and session records into the root's
    // parameter list.
    TBranchLine b(nullptr);
    b.SetBranchType(line_.Type);
    b.SetBranchParams(line_.Branch);
    b.SetRouteParams(line_.Route);
    b.SetSessionParams(line_.Session);
    b.ParamsToParamsList();
    StreamNode root("TBranchLine", "Branch1", b.ParamsList());
    TParamsWriter main;
    main.AddStr("DisplayGPS", "1")
        .AddInt("BranchType", line_.Type)
        .AddInt("RailStructVersion", line_.Version)
        .AddInt("EmptyRoute", line_.EmptyRoute ? 1 : 0);
    root.SetMainParams(TrimRight(main.Text()));
    if (line_.EmptyRoute) {
      for (const CResult& r : line_.Results) AddResult(root, r);
    } else {
      // Stations and hauls alternate, beginning and ending with a station; the test on the index
      // covers the last one, which has no haul after it.
      for (std::size_t i = 0; i < line_.Stations.size(); ++i) {
        AddStation(root, line_.Stations[i]);
        if (i < line_.Hauls.size()) AddHaul(root, line_.Hauls[i]);
      }
      for (const CDirection& d : line_.Directions) {
        StreamNode& dir = root.Add(Node<TNodesDirection>(d.Params));
        for (const TKilometerParams& k : d.Kilometres) dir.Add(Node<TKilometer>(k));
      }
    }
    // Written into room for all of it (a long line's stream is megabytes:
    // grown as it is written, it would be copied over and over).
    std::vector<std::uint8_t> out;
    // bytes_ covers the nodes made by Node. The root is made directly, so its size is added here.
    out.reserve(bytes_ + root.Size());
    TWriter w(out);
    w.WriteRootComponent(&root);
    return out;
  }

 private:
  // A stream object of a kind with its record's parameter list.
  template <class K, class P>
  std::unique_ptr<StreamNode> Node(const P& params) {
    // The one object of the kind is refilled for each record, and its list must be rebuilt after
    // SetParams, or the node would carry the previous record's text.
    K& k = Scratch<K>();
    k.SetParams(params);
    k.ParamsToParamsList();
    const TRailObjConst kind = k.ObjType();
    // Names are numbered from 1 within each kind, so they do not repeat among objects of the same
    // kind.
    auto node = std::make_unique<StreamNode>(k.ClassName(),
                                             TRailObject::KindWord(kind) + std::to_string(++counts_.at(kind)),
                                             k.ParamsList());
    bytes_ += node->Size();
    return node;
  }
  // The one object of kind K, made on first use.
  template <class K>
  K& Scratch() {
    TRailObject*& o = scratchObjects_[std::type_index(typeid(K))];
    // The map entry is created empty by the lookup above and filled through the reference o, so
    // later calls find the same object.
    if (!o) o = new K(&scratch_);
    return static_cast<K&>(*o);
  }
  void AddResults(StreamNode& parent, const CResults& results) {
    // Only routes and sessions can carry results in the stream; a branch line is written without
    // them.
    if (line_.Type == brtpBranch) return;
    for (const CResult& r : results) AddResult(parent, r);
  }
  void AddResult(StreamNode& parent, const CResult& r) {
    // The measurements become children of their result, kind by kind and in the order they were
    // read.
    StreamNode& n = parent.Add(Node<TBlockResults>(r.Params));
    for (const auto& m : r.ALSN) n.Add(Node<TALSNResults>(m));
    for (const auto& m : r.ALSEN) n.Add(Node<TALSENResults>(m));
    for (const auto& m : r.JTC) n.Add(Node<TJTCResults>(m));
    for (const auto& m : r.Saut) n.Add(Node<TSAUTResults>(m));
    for (const auto& m : r.Joints) n.Add(Node<TJoint>(m));
    for (const auto& m : r.KPT) n.Add(Node<TKPTChange>(m));
    for (const auto& m : r.Jumps) n.Add(Node<TOrdinJump>(m));
    for (const auto& m : r.Falls) n.Add(Node<TALSNFall>(m));
  }
  void AddStation(StreamNode& root, const CStation& s) {
    StreamNode& n = root.Add(Node<TStation>(s.Params));
    for (const TSautParams& p : s.Sauts) n.Add(Node<TSaut>(p));
    for (const TBranchNodeParams& p : s.Nodes) n.Add(Node<TBranchNode>(p));
    AddResults(n, s.Results);
  }
  void AddHaul(StreamNode& root, const CHaul& h) {
    StreamNode& n = root.Add(Node<THaul>(h.Params));
    for (const CWay& w : h.Ways) {
      StreamNode& way = n.Add(Node<THaulWay>(w.Params));
      for (const CBlock& b : w.Blocks) {
        StreamNode& block = way.Add(Node<TBlock>(b.Params));
        for (const TTranslationParams& t : b.Transls) block.Add(Node<TTranslation>(t));
        for (const CJTC& j : b.JTCs) AddResults(block.Add(Node<TJTC>(j.Params)), j.Results);
        for (const CTC& tc : b.TCs) AddResults(block.Add(Node<TTC>(tc.Params)), tc.Results);
        for (const TSautParams& p : b.Sauts) block.Add(Node<TSaut>(p));
        AddResults(block, b.Results);
      }
      for (const TOtherObjectParams& o : w.Others) way.Add(Node<TOtherObject>(o));
      AddResults(way, w.Results);
    }
  }

  // Held by reference, so the line must outlive the writer and stay unchanged while it is written.
  const CLine& line_;
  TBranchLine scratch_;
  std::unordered_map<std::type_index, TRailObject*> scratchObjects_;  // owned by scratch_
  std::array<int, kRailObjConstCount> counts_{};  // the objects of each kind so far
  std::size_t bytes_ = 0;  // what the objects made so far take in the stream, at most
};

// The rows of the data module's fast statement.
class ModuleRows : public ContentRows {
 public:
  explicit ModuleRows(TdtmdlORB& dm) : dm_(dm) {}
  void ForEach(const SqlCommand& cmd, const std::function<void()>& Row) override { dm_.ForEachFastRecord(cmd, Row); }
  FbField Field(std::string_view name) const override { return dm_.FastFieldByName(name); }

 private:
  TdtmdlORB& dm_;
};

// The session columns shared by ReadSessionRecord and the first session round. The field function
// hides where the row comes from; the key, the versions and the route are left to the caller.
template <class F>
void ReadSessionFields(F field, TSessionParams& Params) {
  Params.Name = FixedText(field("NAME").AsString(), kSessionNameCapacity);
  Params.StartTime = SessionTimeText(field("START_TIME"));
  Params.FinishTime = SessionTimeText(field("FINISH_TIME"));
  Params.SnGUID = FixedText(field("SN_GUID").AsString(), kSessionGUIDCapacity);
  Params.SnFilesPath = FixedText(field("SN_FILES_PATH").AsString(), kSessionPathCapacity);
  Params.Closed = field("CLOSED").AsShort();
}

// Fills the line and writes it as the content stream.
template <class F>
std::vector<std::uint8_t> WriteContent(F body) {
  // The body may throw, for instance for an unknown key; then nothing is registered or written.
  // The classes are registered before the writer makes its first object.
  CLine line;
  body(line);
  RegisterRailObjectClasses();
  return StreamWriter(line).Write();
}

// Runs a content writer in one operation of the module.
template <class F>
std::vector<std::uint8_t> InOperation(TdtmdlORB& dm, F write) {
  // Declared outside the operation so that the finished bytes outlast the rows and the lambda.
  std::vector<std::uint8_t> stream;
  dm.RunOperation([&] {
    ModuleRows rows(dm);
    stream = write(rows);
  });
  return stream;
}

}  // namespace

// Runs the statement and calls Row for each record. A callback may call ForEach again: the
// statement of the outer loop is remembered and made current again afterwards, so its fields can
// still be read.
void StatementRows::ForEach(const SqlCommand& cmd, const std::function<void()>& Row) {
  FbStatement st(db_, tra_);
  st.ExecQuery(cmd);
  const void* outer = current_;
  current_ = &st;
  try {
    for (; !st.Eof(); st.Next()) Row();
  } catch (...) {
    // Restored on an exception too, since st is destroyed on the way out and current_ would
    // otherwise point to a dead statement.
    current_ = outer;
    throw;
  }
  current_ = outer;
}

FbField StatementRows::Field(std::string_view name) const {
  // Outside a ForEach there is no row to read from, and this is reported as an error.
  if (!current_) throw ERailObjError("Нет текущей записи запроса");
  return static_cast<const FbStatement*>(current_)->FieldByName(name);
}

std::string SessionTimeText(const FbField& f) {
  // A time that was not stored, such as the finish of a session still open, gives an empty text.
  // In the format below nn stands for the minutes, as mm is the month.
  if (f.IsNull()) return {};
  return FormatDateTime("dd.mm.yyyy hh:nn:ss", f.AsDateTime());
}

// Works on the module's current fast record, so the caller must have a session row open with all
// the columns that ReadSessionFields asks for.
void ReadSessionRecord(const TdtmdlORB& dm, TSessionParams& Params) {
  ReadSessionFields([&](const char* name) { return dm.FastFieldByName(name); }, Params);
}

// The statements a branch line's content runs, with key 0 in place of a real one. A statement
// added to Reader::Branch or Reader::Finish has to be added here as well; the one for the roads
// stands apart because it takes no key.
std::vector<SqlCommand> BranchContentStatements() {
  std::vector<SqlCommand> commands;
  for (const char* text : {sqlContentBranch, sqlContentNodes, sqlContentHauls, sqlContentWays, sqlContentBlocks,
                           sqlContentTransls, sqlContentJTCs, sqlContentBlockSauts, sqlContentStationSauts,
                           sqlContentOthers, sqlContentDirection, sqlContentKilometres})
    commands.push_back(SqlFormat(text, {0}));
  commands.push_back(SqlFormat(sqlContentRoads, {}));
  return commands;
}

std::vector<std::uint8_t> BranchStream(ContentRows& dm, int BranchKey) {
  return WriteContent([&](CLine& line) {
    Reader r(dm);
    // The reference leads into r's cache, so r has to live until the line is built.
    const BranchData& d = r.Branch(BranchKey);
    line.Type = brtpBranch;
    line.Branch = d.Params;
    BuildBranchItems(r, line, d);
    r.Finish(line);
  });
}

std::vector<std::uint8_t> RouteStream(ContentRows& dm, int RouteKey) {
  return WriteContent([&](CLine& line) {
    bool exists = false;
    dm.ForEach(SqlFormat(sqlContentRoute, {RouteKey}), [&] {
      exists = true;
      records::ReadColumns(records::Routes(), [&](const char* name) { return dm.Field(name); }, line.Route);
    });
    // Checked before any haul is read, so an unknown route is an error, while a known route
    // without hauls gives a stream without stations.
    if (!exists) throw ERailObjError(FormatPoint("Маршрут не найден в базе данных: %d", {RouteKey}));
    line.Type = brtpRoute;
    Reader r(dm);
    BuildRouteItems(r, dm, line, RouteKey);
    r.Finish(line);
  });
}

// Round 0 reads the session and its route, round 1 its block results, the
// rounds 2 .. kDetailTables + 1 one table of their measurements each; the
// last round puts the results under their objects and writes the stream.
struct TSessionContentRounds::State {
  // What has to live between rounds. It is released once the stream is written.
  CLine Line;
  CResultsRead Read;
};

namespace {
// The eight tables, plus the rounds for the session, for its results and for the writing: 11 in
// all, numbered 0 to 10.
constexpr int kSessionRounds = kDetailTables + 3;
}  // namespace

TSessionContentRounds::TSessionContentRounds(int SnKey) : snKey_(SnKey), state_(std::make_unique<State>()) {}

TSessionContentRounds::~TSessionContentRounds() = default;

// Does one round and returns the progress in percent: 100 when the stream is ready, -1 when the
// session does not exist. Both of these are final, and a further call returns the same value
// without touching the database or the state, which no longer exists after 100.
int TSessionContentRounds::NextRound(ContentRows& dm) {
  if (finish_ == 100 || finish_ == -1) return finish_;
  CLine& line = state_->Line;
  // A fresh Reader each time, so nothing it caches lasts between rounds. Round 0 therefore builds
  // the route and finishes it with the same Reader, or the directions noted on the way would be
  // lost.
  Reader r(dm);
  if (round_ == 0) {
    TSessionParams& sp = line.Session;
    int routeKey = -1;
    bool exists = false;
    dm.ForEach(SqlFormat(sqlContentSession, {snKey_}), [&] {
      exists = true;
      sp.SnKey = dm.Field("SN_KEY").AsInteger();
      ReadSessionFields([&](const char* name) { return dm.Field(name); }, sp);
      sp.BDVersion = dm.Field("BD_VERSION").AsInteger();
      sp.StructVersion = dm.Field("STRUCT_VERSION").AsInteger();
      routeKey = dm.Field("ROUTE_KEY").AsInteger();
    });
    if (!exists) return finish_ = -1;
    line.Type = brtpSession;
    if (routeKey >= 0) {
      BuildRouteItems(r, dm, line, routeKey);
      r.Finish(line);
    } else {
      // An empty route: its extent comes from its results once they are read.
      line.EmptyRoute = true;
      line.Version = kRailStructVersion;
    }
  } else if (round_ == 1) {
    // When there are no results, round_ is set to 9 below and the common step makes it 10, so the
    // next call goes straight to the writing.
    r.ReadResults(state_->Read, snKey_);
    // Without results no table of measurements has anything for them.
    if (state_->Read.Results.empty()) round_ = kSessionRounds - 2;
  } else if (round_ < kSessionRounds - 1) {
    // Rounds 2 to 9 stand for the tables 0 to 7.
    r.ReadDetails(state_->Read, snKey_, round_ - 2);
  } else {
    Reader::AttachResults(line, state_->Read);
    RegisterRailObjectClasses();
    stream_ = StreamWriter(line).Write();
    // The line and its results are no longer needed, as the stream holds everything. The value 100
    // set next keeps later calls away from the empty pointer.
    state_.reset();
    return finish_ = 100;
  }
  ++round_;
  // Rounded down, so the ten rounds before the last give 9, 18 and so on up to 90, and 100 is
  // returned by the last round alone.
  return finish_ = static_cast<int>(round_ * 100 / kSessionRounds);
}

// Runs the rounds one after another for a caller that needs no progress, and turns the -1 of an
// unknown session into an exception.
std::vector<std::uint8_t> SessionStream(ContentRows& dm, int SnKey) {
  TSessionContentRounds rounds(SnKey);
  int finish = 0;
  while (finish != 100) {
    finish = rounds.NextRound(dm);
    if (finish == -1) throw ERailObjError(FormatPoint("Сеанс не найден в базе данных: %d", {SnKey}));
  }
  return rounds.TakeStream();
}

// The overloads taking the module wrap those taking ContentRows. The lambda's parameter is a
// ContentRows, which selects the other overload, so the call does not come back here.
std::vector<std::uint8_t> BranchStream(TdtmdlORB& dm, int BranchKey) {
  return InOperation(dm, [&](ContentRows& rows) { return BranchStream(rows, BranchKey); });
}
std::vector<std::uint8_t> RouteStream(TdtmdlORB& dm, int RouteKey) {
  return InOperation(dm, [&](ContentRows& rows) { return RouteStream(rows, RouteKey); });
}
std::vector<std::uint8_t> SessionStream(TdtmdlORB& dm, int SnKey) {
  // All the rounds of the session run inside one operation of the module.
  return InOperation(dm, [&](ContentRows& rows) { return SessionStream(rows, SnKey); });
}

}  // namespace orb::content
