#include "database/content_reader.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "database/trip_files.h"
#include "database/udtmdlorb.h"
#include "model/rail_objects.h"
#include "platform/datetime.h"
#include "platform/format.h"

namespace orb::content {

namespace {

// ------------------------------------------------------------ statements

constexpr char sqlContentBranch[] =
    "select B.BRANCH_KEY, B.ROAD_KEY, B.DIVISION, B.NAME, B.EVEN, B.DIR_KEY, coalesce(R.NAME, '') as ROAD_NAME "
    "from BRANCH_LINES B left join RAIL_ROADS R on R.ROAD_KEY = B.ROAD_KEY where B.BRANCH_KEY = %D";
constexpr char sqlContentNodes[] =
    "select N.NODE_KEY, N.BRANCH_KEY, N.STN_KEY, N.AXIS_ORDINATE, N.EVEN_HAUL_KEY, N.ODD_HAUL_KEY, "
    "N.AUTO_CORRECTION, N.DIR_KEY, S.NAME, S.NODAL, S.AXIS_LATITUDE, S.AXIS_LONGITUDE, S.STN_COD "
    "from BRANCH_NODES N join STATIONS S on S.STN_KEY = N.STN_KEY where N.BRANCH_KEY = %D order by N.NODE_KEY";
constexpr char sqlContentHauls[] =
    "select HAUL_KEY, BRANCH_KEY, EVEN_NODE_KEY, ODD_NODE_KEY, TRACTION, SINGLEWAY, DIR_KEY from HAULS "
    "where BRANCH_KEY = %D order by HAUL_KEY";
constexpr char sqlContentWays[] =
    "select W.* from HAUL_WAYS W join HAULS H on H.HAUL_KEY = W.HAUL_KEY where H.BRANCH_KEY = %D "
    "order by W.HAUL_WAY_KEY";
constexpr char sqlContentBlocks[] =
    "select K.* from BLOCKS K join HAUL_WAYS W on W.HAUL_WAY_KEY = K.WAY_KEY "
    "join HAULS H on H.HAUL_KEY = W.HAUL_KEY where H.BRANCH_KEY = %D order by K.BLOCK_KEY";
constexpr char sqlContentTransls[] =
    "select T.* from BLOCK_TRANSLATIONS T join BLOCKS K on K.BLOCK_KEY = T.BLOCK_KEY "
    "join HAUL_WAYS W on W.HAUL_WAY_KEY = K.WAY_KEY join HAULS H on H.HAUL_KEY = W.HAUL_KEY "
    "where H.BRANCH_KEY = %D order by T.TRANSL_KEY";
constexpr char sqlContentJTCs[] =
    "select J.* from JTCS J join BLOCKS K on K.BLOCK_KEY = J.BLOCK_KEY "
    "join HAUL_WAYS W on W.HAUL_WAY_KEY = K.WAY_KEY join HAULS H on H.HAUL_KEY = W.HAUL_KEY "
    "where H.BRANCH_KEY = %D order by J.JTC_KEY";
constexpr char sqlContentBlockSauts[] =
    "select P.* from SAUT_POINTS P join BLOCKS K on K.BLOCK_KEY = P.PARENT_KEY "
    "join HAUL_WAYS W on W.HAUL_WAY_KEY = K.WAY_KEY join HAULS H on H.HAUL_KEY = W.HAUL_KEY "
    "where P.STATIONS_POINT = 0 and H.BRANCH_KEY = %D order by P.SAUT_KEY";
constexpr char sqlContentStationSauts[] =
    "select P.* from SAUT_POINTS P where P.STATIONS_POINT = 1 and P.PARENT_KEY in "
    "(select N.STN_KEY from BRANCH_NODES N where N.BRANCH_KEY = %D) order by P.SAUT_KEY";
constexpr char sqlContentOthers[] =
    "select O.* from OTHER_OBJECTS O join HAUL_WAYS W on W.HAUL_WAY_KEY = O.PARENT_KEY "
    "join HAULS H on H.HAUL_KEY = W.HAUL_KEY where H.BRANCH_KEY = %D order by O.OBJ_KEY";
constexpr char sqlContentRoads[] = "select ROAD_KEY, NAME from RAIL_ROADS";
constexpr char sqlContentDirection[] = "select * from NODES_DIRECTIONS where DIR_KEY = %D";
constexpr char sqlContentKilometres[] = "select * from KILOMETRES where DIR_KEY = %D order by KM_VALUE, KM_KEY";
constexpr char sqlContentRoute[] = "select ROUTE_KEY, NAME from ROUTES where ROUTE_KEY = %D";
constexpr char sqlContentRouteHauls[] =
    "select R.HAUL_INDEX, R.HAUL_KEY, R.BEGIN_STN_KEY, R.END_STN_KEY, H.BRANCH_KEY from ROUTE_HAULS R "
    "join HAULS H on H.HAUL_KEY = R.HAUL_KEY where R.ROUTE_KEY = %D order by R.HAUL_INDEX";
constexpr char sqlContentSession[] =
    "select SN_KEY, NAME, START_TIME, FINISH_TIME, SN_GUID, SN_FILES_PATH, CLOSED, BD_VERSION, ROUTE_KEY, "
    "STRUCT_VERSION, START_ORDINATE, END_ORDINATE from SESSIONS where SN_KEY = %D";
constexpr char sqlContentResults[] = "select * from BLOCKS_RESULTS where SN_KEY = %D order by BLOCK_NUMBER, BLOCK_RES_KEY";
// The measurements of a session's results from one of the eight tables (the
// table and its number column are this file's own names).
std::string DetailsText(const char* table, const char* number) {
  return std::string("select D.* from ") + table +
         " D join BLOCKS_RESULTS R on R.BLOCK_RES_KEY = D.BLOCK_RES_KEY where R.SN_KEY = %D order by D.BLOCK_RES_KEY, D." +
         number;
}

// ------------------------------------------------------------ rows

struct StationRow {
  TBranchNodeParams Node;
  std::string Name;
  std::int16_t Nodal = 0;
  float Latitude = 0, Longitude = 0;
  std::int32_t Cod = 0;
};

struct HaulRow {
  THaulParams Params;
  std::int32_t DirKey = -1;
};

struct BlockRow {
  TBlockParams Params;
  std::string TCName;
};

struct TranslRow {
  TTranslationParams Params;
  std::string TCName;
};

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

class Reader {
 public:
  explicit Reader(TdtmdlORB& dm) : dm_(dm) {}

  const BranchData& Branch(int key);
  void AddStation(TBranchLine& line, const BranchData& data, const StationRow* in, const StationRow* out);
  void AddHaul(TBranchLine& line, const BranchData& data, const HaulRow& haul, std::int16_t even,
               const std::string& name);
  // Adds the directions named so far; false (nothing added) when one of them
  // is not in the database.
  bool AddDirections(TBranchLine& line);
  // The tree without nodes and directions (the trace makes its own).
  static void DropNodes(TBranchLine& line);
  void AddResults(TBranchLine& line, int snKey);
  // A direction the tree needs (0 or less: one that is missing).
  void UseDirOf(int key) { UseDir(key); }

 private:
  template <class F>
  void Rows(const SqlCommand& cmd, F f) {
    dm_.SendFastSQL(cmd);
    while (!dm_.EofFast()) {
      f();
      dm_.NextRecordFast();
    }
    dm_.ResetFastFields();
  }
  FbField Fld(const char* name) const { return dm_.FastFieldByName(name); }
  int I(const char* name) const { return Fld(name).AsInteger(); }
  std::int16_t S(const char* name) const { return Fld(name).AsShort(); }
  long long L(const char* name) const { return Fld(name).AsInt64(); }
  float F(const char* name) const { return static_cast<float>(Fld(name).AsDouble()); }
  std::string T(const char* name, std::size_t cap) const { return FixedText(Fld(name).AsString(), cap); }
  void UseDir(int key) {
    if (key > 0 && usedDirs_.insert(key).second) dirOrder_.push_back(key);
    if (key <= 0) missingDir_ = true;
  }
  const std::string& RoadName(int roadKey);

  TdtmdlORB& dm_;
  std::map<int, BranchData> branches_;
  std::map<int, std::string> roads_;
  bool roadsRead_ = false;
  std::set<int> usedDirs_;
  std::vector<int> dirOrder_;
  bool missingDir_ = false;
};

const std::string& Reader::RoadName(int roadKey) {
  if (!roadsRead_) {
    Rows(SqlFormat(sqlContentRoads, {}), [&] { roads_[I("ROAD_KEY")] = T("NAME", kRoadNameCapacity); });
    roadsRead_ = true;
  }
  static const std::string none;
  auto it = roads_.find(roadKey);
  return it == roads_.end() ? none : it->second;
}

const BranchData& Reader::Branch(int key) {
  auto found = branches_.find(key);
  if (found != branches_.end()) return found->second;
  BranchData d;
  bool exists = false;
  Rows(SqlFormat(sqlContentBranch, {key}), [&] {
    exists = true;
    d.Params.BranchKey = I("BRANCH_KEY");
    d.Params.RoadKey = S("ROAD_KEY");
    d.Params.Division = S("DIVISION");
    d.Params.Name = T("NAME", kBranchNameCapacity);
    d.Params.Even = I("EVEN");
    d.Params.DirKey = I("DIR_KEY");
    d.Params.RoadName = TrimRight(T("ROAD_NAME", kRoadNameCapacity));
  });
  if (!exists) throw ERailObjError(FormatPoint("Ветка не найдена в базе данных: %d", {key}));
  Rows(SqlFormat(sqlContentNodes, {key}), [&] {
    StationRow r;
    r.Node.NodeKey = I("NODE_KEY");
    r.Node.BranchKey = I("BRANCH_KEY");
    r.Node.StnKey = I("STN_KEY");
    r.Node.AxisOrdinate = F("AXIS_ORDINATE");
    r.Node.EvenHaulKey = I("EVEN_HAUL_KEY");
    r.Node.OddHaulKey = I("ODD_HAUL_KEY");
    r.Node.AutoCorrection = S("AUTO_CORRECTION");
    int dir = I("DIR_KEY");
    r.Node.DirKey = dir > 0 ? dir : d.Params.DirKey;
    r.Name = T("NAME", kStationNameCapacity);
    r.Nodal = S("NODAL");
    r.Latitude = F("AXIS_LATITUDE");
    r.Longitude = F("AXIS_LONGITUDE");
    r.Cod = I("STN_COD");
    d.Nodes[r.Node.NodeKey] = r;
  });
  Rows(SqlFormat(sqlContentHauls, {key}), [&] {
    HaulRow h;
    h.Params.HaulKey = I("HAUL_KEY");
    h.Params.BranchKey = I("BRANCH_KEY");
    h.Params.EvenNodeKey = I("EVEN_NODE_KEY");
    h.Params.OddNodeKey = I("ODD_NODE_KEY");
    h.Params.Traction = S("TRACTION");
    h.Params.SingleWay = S("SINGLEWAY");
    int dir = I("DIR_KEY");
    h.DirKey = dir > 0 ? dir : d.Params.DirKey;
    d.Hauls[h.Params.HaulKey] = h;
  });
  Rows(SqlFormat(sqlContentWays, {key}), [&] {
    THaulWayParams w;
    w.HaulWayKey = I("HAUL_WAY_KEY");
    w.HaulKey = I("HAUL_KEY");
    w.Name = T("NAME", kWayNameCapacity);
    w.Even = S("EVEN");
    w.EvenOrdinate = F("EVEN_ORDINATE");
    w.EvenLatitude = F("EVEN_LATITUDE");
    w.EvenLongitude = F("EVEN_LONGITUDE");
    w.OddOrdinate = F("ODD_ORDINATE");
    w.OddLatitude = F("ODD_LATITUDE");
    w.OddLongitude = F("ODD_LONGITUDE");
    w.WrongWay = S("WRONG_WAY");
    w.WayNumber = S("WAY_NUMBER");
    w.RoadName = d.Params.RoadName;
    w.Division = d.Params.Division;
    auto h = d.Hauls.find(w.HaulKey);
    w.DirKey = h != d.Hauls.end() ? h->second.DirKey : d.Params.DirKey;
    d.Ways[w.HaulKey].push_back(w);
  });
  Rows(SqlFormat(sqlContentBlocks, {key}), [&] {
    BlockRow b;
    TBlockParams& p = b.Params;
    p.BlockKey = I("BLOCK_KEY");
    p.BlockType = S("BLOCK_TYPE");
    p.WayKey = I("WAY_KEY");
    p.EvenBlockKey = I("EVEN_BLOCK_KEY");
    p.OddBlockKey = I("ODD_BLOCK_KEY");
    p.Name = T("NAME", kBlockNameCapacity);
    p.Signal = S("SIGNAL");
    p.SignalOrdinate = F("SIGNAL_ORDINATE");
    p.SignalLatitude = F("SIGNAL_LATITUDE");
    p.SignalLongitude = F("SIGNAL_LONGITUDE");
    p.BeginOrdinate = F("BEGIN_ORDINATE");
    p.BlockLength = I("BLOCK_LENGTH");
    p.SupplyFreq = S("SUPPLY_FREQ");
    p.KPT = S("KPT");
    p.Tonal = S("TONAL");
    p.DielectricJoint = S("DIELECTRIC_JOINT");
    p.RoadKey = S("ROAD_KEY");
    p.Division = S("DIVISION");
    p.SignalOffset = S("SIGNAL_OFFSET");
    p.AutoCorrection = S("AUTO_CORRECTION");
    p.EndOrdinate = TBlock::DeriveEndOrdinate(p);
    b.TCName = T("TC_NAME", kCircuitNameCapacity);
    d.Blocks[p.WayKey].push_back(b);
  });
  Rows(SqlFormat(sqlContentTransls, {key}), [&] {
    TranslRow t;
    t.Params.TranslKey = I("TRANSL_KEY");
    t.Params.BlockKey = I("BLOCK_KEY");
    t.Params.TranslNumber = S("TRANSL_NUMBER");
    t.Params.TranslOrdinate = F("TRANSL_ORDINATE");
    t.Params.TranslLatitude = F("TRANSL_LATITUDE");
    t.Params.TranslLongitude = F("TRANSL_LONGITUDE");
    t.Params.Enabled = S("ENABLED");
    t.TCName = T("TC_NAME", kCircuitNameCapacity);
    d.Transls[t.Params.BlockKey].push_back(t);
  });
  Rows(SqlFormat(sqlContentJTCs, {key}), [&] {
    TJTCParams j;
    j.JTCKey = I("JTC_KEY");
    j.BlockKey = I("BLOCK_KEY");
    j.StationsJTC = S("STATIONS_JTC");
    j.JTCNumber = S("JTC_NUMBER");
    j.Name = T("NAME", kCircuitNameCapacity);
    j.JTCGenerator = S("JTC_GENERATOR");
    j.Frequency = S("FREQUENCY");
    j.Modulation = S("MODULATION");
    j.Ordinate = F("ORDINATE");
    j.Latitude = F("LATITUDE");
    j.Longitude = F("LONGITUDE");
    j.Joint = S("JOINT");
    d.JTCs[j.BlockKey].push_back(j);
  });
  auto readSaut = [&] {
    TSautParams s;
    s.SautKey = I("SAUT_KEY");
    s.ParentKey = I("PARENT_KEY");
    s.StationsPoint = S("STATIONS_POINT");
    s.Name = T("NAME", kSautNameCapacity);
    s.PointOrdinate = F("POINT_ORDINATE");
    s.SignalOffset = S("SIGNAL_OFFSET");
    s.PointLatitude = F("POINT_LATITUDE");
    s.PointLongitude = F("POINT_LONGITUDE");
    s.PointType = S("POINT_TYPE");
    s.HaulCode = I("HAUL_CODE");
    s.F_SL1 = S("F_SL1");
    s.L_SL1 = F("L_SL1");
    s.F_SL2 = S("F_SL2");
    s.L_SL2 = F("L_SL2");
    s.L_I = F("L_I");
    s.Even = S("EVEN");
    return s;
  };
  Rows(SqlFormat(sqlContentBlockSauts, {key}), [&] {
    TSautParams s = readSaut();
    d.BlockSauts[s.ParentKey].push_back(s);
  });
  Rows(SqlFormat(sqlContentStationSauts, {key}), [&] {
    TSautParams s = readSaut();
    d.StationSauts[s.ParentKey].push_back(s);
  });
  Rows(SqlFormat(sqlContentOthers, {key}), [&] {
    TOtherObjectParams o;
    o.OthObjKey = I("OBJ_KEY");
    o.ParentKey = I("PARENT_KEY");
    o.Name = T("NAME", kOtherObjNameCapacity);
    o.ObjOrdinate = F("OBJ_ORDINATE");
    o.ObjLatitude = F("OBJ_LATITUDE");
    o.ObjLongitude = F("OBJ_LONGITUDE");
    o.ObjLength = S("OBJ_LENGTH");
    o.ObjVariant = S("OBJ_VARIANT");
    d.Others[o.ParentKey].push_back(o);
  });
  for (auto& [wayKey, blocks] : d.Blocks)
    for (auto& b : blocks) b.Params.RoadName = RoadName(b.Params.RoadKey);
  return branches_.emplace(key, std::move(d)).first->second;
}

// A station's SAUT point (the station lists it; there is no adding operation).
void AddStationSaut(TBranchLine& line, TStation& station, const TSautParams& p) {
  auto* point = new TSaut(&line);
  point->SetParent(&station);
  point->SetParams(p);
  point->ParamsToParamsList();
  line.IncCount(rocSAUT);
  point->SetNumber(station.SautPaintsList().AddObject(p.Name, point));
  point->SetObjNameAndKey();
}

void Reader::AddStation(TBranchLine& line, const BranchData& data, const StationRow* in, const StationRow* out) {
  const StationRow& own = in ? *in : *out;
  const BranchData& ownData = data;
  TStationParams p;
  p.StnKey = own.Node.StnKey;
  p.Name = own.Name;
  p.Nodal = own.Nodal;
  p.AxisLatitude = own.Latitude;
  p.AxisLongitude = own.Longitude;
  p.Cod = own.Cod;
  p.NodeKey = own.Node.NodeKey;
  p.BranchKey = own.Node.BranchKey;
  p.AxisOrdinate = own.Node.AxisOrdinate;
  p.EvenHaulKey = own.Node.EvenHaulKey;
  p.OddHaulKey = own.Node.OddHaulKey;
  p.AutoCorrection = own.Node.AutoCorrection;
  p.RoadName = ownData.Params.RoadName;
  p.Division = ownData.Params.Division;
  // Where a route goes on in another ordinate system, the station says so.
  if (in && out && std::fabs(out->Node.AxisOrdinate - in->Node.AxisOrdinate) > 0.0005f)
    p.OutAxisOrdinate = out->Node.AxisOrdinate;
  TStation* station = line.AddStation(p);
  auto sauts = ownData.StationSauts.find(p.StnKey);
  if (sauts != ownData.StationSauts.end())
    for (const TSautParams& s : sauts->second) AddStationSaut(line, *station, s);
  for (const StationRow* r : {in, out}) {
    if (!r) continue;
    station->AddNode(r->Node);
    UseDir(r->Node.DirKey);
  }
}

void Reader::AddHaul(TBranchLine& line, const BranchData& data, const HaulRow& haul, std::int16_t even,
                     const std::string& name) {
  THaulParams hp = haul.Params;
  hp.Name = FixedText(name, kHaulNameCapacity);
  hp.Even = even;
  THaul* h = line.AddHaul(hp);
  auto ways = data.Ways.find(hp.HaulKey);
  if (ways == data.Ways.end()) return;
  for (const THaulWayParams& wp : ways->second) {
    THaulWay* way = h->AddWay(wp);
    UseDir(wp.DirKey);
    auto blocks = data.Blocks.find(wp.HaulWayKey);
    if (blocks != data.Blocks.end()) {
      // In the order of travel along the way, from its begin.
      float wayBegin = wp.Even == 1 ? wp.OddOrdinate : wp.EvenOrdinate;
      std::vector<const BlockRow*> order;
      for (const BlockRow& b : blocks->second) order.push_back(&b);
      std::stable_sort(order.begin(), order.end(), [&](const BlockRow* a, const BlockRow* b) {
        return std::fabs(a->Params.BeginOrdinate - wayBegin) < std::fabs(b->Params.BeginOrdinate - wayBegin);
      });
      for (const BlockRow* row : order) {
        TBlockParams bp = row->Params;
        bp.Even = wp.Even;
        const std::vector<TSautParams>* sauts = nullptr;
        if (auto s = data.BlockSauts.find(bp.BlockKey); s != data.BlockSauts.end()) sauts = &s->second;
        if (sauts)
          for (const TSautParams& s : *sauts) (s.StationsPoint == 1 ? bp.EndSaut : bp.BeginSaut) = 1;
        TBlock* block = way->AddBlock(bp);
        float begin = bp.BeginOrdinate;
        auto along = [begin](float ordinate) { return std::fabs(ordinate - begin); };
        // Translations, and the track circuits they end.
        std::vector<const TranslRow*> transls;
        if (auto t = data.Transls.find(bp.BlockKey); t != data.Transls.end())
          for (const TranslRow& r : t->second) transls.push_back(&r);
        std::stable_sort(transls.begin(), transls.end(), [&](const TranslRow* a, const TranslRow* b) {
          return along(a->Params.TranslOrdinate) < along(b->Params.TranslOrdinate);
        });
        for (const TranslRow* t : transls) {
          TTranslationParams tp = t->Params;
          tp.SignalNumber = bp.Signal;
          block->AddTransl(tp);
        }
        std::vector<const TJTCParams*> jtcs;
        if (auto j = data.JTCs.find(bp.BlockKey); j != data.JTCs.end())
          for (const TJTCParams& r : j->second) jtcs.push_back(&r);
        std::stable_sort(jtcs.begin(), jtcs.end(), [&](const TJTCParams* a, const TJTCParams* b) {
          return along(a->Ordinate) < along(b->Ordinate);
        });
        float prev = begin;
        for (const TJTCParams* j : jtcs) {
          TJTCParams jp = *j;
          jp.BeginOrdinate = prev;
          jp.AutoCorrection = bp.AutoCorrection;
          block->AddJTC(jp);
          prev = jp.Ordinate;
        }
        prev = begin;
        int index = 0;
        for (const TranslRow* t : transls) {
          ++index;
          TTCParams tc;
          tc.TranslKey = t->Params.TranslKey;
          tc.BlockKey = bp.BlockKey;
          tc.TCNumber = t->Params.TranslNumber > 0 ? t->Params.TranslNumber : static_cast<std::int16_t>(index);
          tc.Name = t->TCName;
          tc.BeginOrdinate = prev;
          tc.EndOrdinate = t->Params.TranslOrdinate;
          tc.Latitude = t->Params.TranslLatitude;
          tc.Longitude = t->Params.TranslLongitude;
          tc.AutoCorrection = bp.AutoCorrection;
          block->AddTC(tc);
          prev = tc.EndOrdinate;
        }
        TTCParams own;
        own.TranslKey = 0;
        own.BlockKey = bp.BlockKey;
        own.TCNumber = 0;
        own.Name = row->TCName;
        own.BeginOrdinate = prev;
        own.EndOrdinate = bp.EndOrdinate;
        own.Latitude = bp.SignalLatitude;
        own.Longitude = bp.SignalLongitude;
        own.AutoCorrection = bp.AutoCorrection;
        block->AddTC(own);
        if (sauts)
          for (const TSautParams& s : *sauts) block->AddSaut(s);
      }
    }
    if (auto others = data.Others.find(wp.HaulWayKey); others != data.Others.end())
      for (const TOtherObjectParams& o : others->second) way->AddOtherObj(o);
  }
}

bool Reader::AddDirections(TBranchLine& line) {
  if (missingDir_) return false;
  std::vector<std::pair<TNodesDirectionParams, std::vector<TKilometerParams>>> dirs;
  for (int key : dirOrder_) {
    TNodesDirectionParams dp;
    bool exists = false;
    Rows(SqlFormat(sqlContentDirection, {key}), [&] {
      exists = true;
      dp.DirKey = I("DIR_KEY");
      dp.OddNode = I("ODD_NODE");
      dp.EvenNode = I("EVEN_NODE");
      dp.DirName = FixedText(Fld("DIR_NAME").AsString(), kDirNameCapacity);
    });
    if (!exists) return false;
    std::vector<TKilometerParams> kms;
    Rows(SqlFormat(sqlContentKilometres, {key}), [&] {
      TKilometerParams k;
      k.KMKey = I("KM_KEY");
      k.KMValue = S("KM_VALUE");
      k.KMLength = F("KM_LENGTH");
      k.DirKey = key;
      kms.push_back(k);
    });
    dirs.emplace_back(dp, std::move(kms));
  }
  for (auto& [dp, kms] : dirs) {
    TNodesDirection* d = line.AddDirection(dp);
    for (const TKilometerParams& k : kms) d->AddKilometer(k);
  }
  return true;
}

void Reader::DropNodes(TBranchLine& line) {
  for (int i = line.ComponentCount() - 1; i >= 0; --i) {
    auto* node = dynamic_cast<TBranchNode*>(line.Components(i));
    if (!node) continue;
    if (auto* station = dynamic_cast<TStation*>(node->Parent())) {
      TRailObjList& nodes = station->BranchNodesList();
      int k = nodes.IndexOfObject(node);
      if (k >= 0) nodes.Delete(k);
    }
    delete node;
  }
}

// Finishes a content tree: its directions, or structure version 10 when the
// database lacks one of them.
void Finish(Reader& r, TBranchLine& line) {
  if (r.AddDirections(line)) {
    line.SetRailStructVersion(kRailStructVersion);
  } else {
    Reader::DropNodes(line);
    line.SetRailStructVersion(10);
  }
}

// The stations and hauls of a branch line in line order: from the station
// with no haul behind it, haul by haul in the line's direction.
void BuildBranchItems(Reader& r, TBranchLine& line, const BranchData& d) {
  bool even = d.Params.Even == 1;
  auto behind = [&](const StationRow& s) { return even ? s.Node.OddHaulKey : s.Node.EvenHaulKey; };
  auto ahead = [&](const StationRow& s) { return even ? s.Node.EvenHaulKey : s.Node.OddHaulKey; };
  auto walk = [&](int startNode) {
    std::vector<std::pair<int, int>> steps;  // node, haul leading on (0 at the end)
    std::set<int> seen;
    int node = startNode;
    while (node > 0 && seen.insert(node).second) {
      const StationRow& s = d.Nodes.at(node);
      int next = 0, haulKey = 0;
      auto h = d.Hauls.find(ahead(s));
      if (h != d.Hauls.end()) {
        const THaulParams& hp = h->second.Params;
        int from = even ? hp.OddNodeKey : hp.EvenNodeKey;
        int to = even ? hp.EvenNodeKey : hp.OddNodeKey;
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
  std::vector<std::pair<int, int>> best;
  for (const auto& [key, s] : d.Nodes) {
    if (d.Hauls.count(behind(s))) continue;
    auto steps = walk(key);
    if (steps.size() > best.size()) best = steps;
  }
  if (best.empty() && !d.Nodes.empty()) {
    // No line start (a closed ring): from the lowest ordinate.
    auto low = std::min_element(d.Nodes.begin(), d.Nodes.end(), [](const auto& a, const auto& b) {
      return a.second.Node.AxisOrdinate < b.second.Node.AxisOrdinate;
    });
    best = walk(low->first);
  }
  for (std::size_t i = 0; i < best.size(); ++i) {
    const StationRow& s = d.Nodes.at(best[i].first);
    r.AddStation(line, d, &s, nullptr);
    if (best[i].second > 0 && i + 1 < best.size()) {
      const StationRow& next = d.Nodes.at(best[i + 1].first);
      r.AddHaul(line, d, d.Hauls.at(best[i].second), static_cast<std::int16_t>(even ? 1 : 0),
                TrimRight(s.Name) + " - " + TrimRight(next.Name));
    }
  }
  r.UseDirOf(d.Params.DirKey);
}

}  // namespace

void Reader::AddResults(TBranchLine& line, int snKey) {
  struct Result {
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
  std::vector<Result> results;
  std::map<int, std::size_t> byKey;
  Rows(SqlFormat(sqlContentResults, {snKey}), [&] {
    Result r;
    TBlockResultsParams& p = r.Params;
    p.BlockResKey = I("BLOCK_RES_KEY");
    p.SnKey = I("SN_KEY");
    p.ParentKey = I("PARENT_KEY");
    p.ParentType = I("PARENT_TYPE");
    p.BlockNumber = I("BLOCK_NUMBER");
    p.RawFileName = T("RAWFILE_NAME", kResultFileNameCapacity);
    p.RawFileBlockBeginSample = L("RAWFILE_BLOCK_BEGINSAMPLE");
    p.RawFileBlockEndSample = L("RAWFILE_BLOCK_ENDSAMPLE");
    p.DecodeFileName = T("DECODEFILE_NAME", kResultFileNameCapacity);
    p.DecodeFileBlockBeginSample = L("DECODEFILE_BLOCK_BEGINSAMPLE");
    p.DecodeFileBlockEndSample = L("DECODEFILE_BLOCK_ENDSAMPLE");
    p.MagnFileName = T("MAGNFILE_NAME", kResultFileNameCapacity);
    p.MagnFileBlockBeginSample = L("MAGNFILE_BLOCK_BEGINSAMPLE");
    p.MagnFileBlockEndSample = L("MAGNFILE_BLOCK_ENDSAMPLE");
    p.BeginDistance = F("BEGIN_DISTANCE");
    p.BeginOrdinate = F("BEGIN_ORDINATE");
    p.EndDistance = F("END_DISTANCE");
    p.EndOrdinate = F("END_ORDINATE");
    p.DistanceCorrection = F("DISTANCE_CORRECTION");
    p.MeasureLength = F("MEASURE_LENGTH");
    p.IinALSN = F("I_IN_ALSN");
    p.IoutALSN = F("I_OUT_ALSN");
    p.IinALSEN = F("I_IN_ALSEN");
    p.IoutALSEN = F("I_OUT_ALSEN");
    p.KPT = S("KPT");
    p.BoundType = S("BOUND_TYPE");
    p.StartTime = T("START_TIME", kResultStartTimeCapacity);
    p.FullMeasure = S("FULL_MEASURE");
    byKey[p.BlockResKey] = results.size();
    results.push_back(std::move(r));
  });
  if (results.empty()) return;
  auto details = [&](const char* table, const char* number, auto read) {
    Rows(SqlFormat(DetailsText(table, number), {snKey}), [&] {
      auto it = byKey.find(I("BLOCK_RES_KEY"));
      if (it != byKey.end()) read(results[it->second]);
    });
  };
  details("ALSN_RESULTS", "ALSN_NUMBER", [&](Result& r) {
    TALSNResultsParams p;
    p.BlockResKey = I("BLOCK_RES_KEY");
    p.ALSNnumber = I("ALSN_NUMBER");
    p.ALSNSignal = T("ALSN_SIGNAL", kALSNSignalCapacity);
    p.Imp1 = S("IMP1");
    p.Int1 = S("INT1");
    p.Imp2 = S("IMP2");
    p.Int2 = S("INT2");
    p.Imp3 = S("IMP3");
    p.Int3 = S("INT3");
    p.Cikl = S("CIKL");
    p.ALSNSample = L("ALSN_SAMPLE");
    p.ALSNDistance = F("ALSN_DISTANCE");
    p.ALSNOrdinate = F("ALSN_ORDINATE");
    p.ALSNCount = S("ALSN_COUNT");
    p.ALSNI = F("ALSN_I");
    p.ALSNIavg = F("ALSN_I_AVG");
    r.ALSN.push_back(p);
  });
  details("ALSEN_RESULTS", "ALSEN_NUMBER", [&](Result& r) {
    TALSENResultsParams p;
    p.BlockResKey = I("BLOCK_RES_KEY");
    p.ALSENnumber = I("ALSEN_NUMBER");
    p.ALSENCode = S("ALSEN_CODE");
    p.MeasureFreq = F("MEASURE_FREQ");
    p.ALSENSample = L("ALSEN_SAMPLE");
    p.ALSENDistance = F("ALSEN_DISTANCE");
    p.ALSENOrdinate = F("ALSEN_ORDINATE");
    p.ALSENCount = S("ALSEN_COUNT");
    p.ALSENI = F("ALSEN_I");
    p.ALSENIavg = F("ALSEN_I_AVG");
    r.ALSEN.push_back(p);
  });
  details("JTC_RESULTS", "JTC_RES_NUMBER", [&](Result& r) {
    TJTCResultsParams p;
    p.BlockResKey = I("BLOCK_RES_KEY");
    p.JTCResNumber = I("JTC_RES_NUMBER");
    p.GenSample = L("GEN_SAMPLE");
    p.GenDistance = F("GEN_DISTANCE");
    p.GenOrdinate = F("GEN_ORDINATE");
    p.Curr = F("I");
    p.F0 = S("F0");
    p.F0meas = F("F0_MEAS");
    p.Fmod = S("FMOD");
    p.Fmodmeas = F("FMOD_MEAS");
    r.JTC.push_back(p);
  });
  details("SAUT_RESULTS", "SAUT_RES_NUMBER", [&](Result& r) {
    TSautResultsParams p;
    p.BlockResKey = I("BLOCK_RES_KEY");
    p.SautResNumber = I("SAUT_RES_NUMBER");
    p.SautSample = L("SAUT_SAMPLE");
    p.SautDistance = F("SAUT_DISTANCE");
    p.SautOrdinate = F("SAUT_ORDINATE");
    p.Fsl1 = S("F_SL1");
    p.Fsl2 = S("F_SL2");
    p.Fsl1meas = F("F_SL1_MEAS");
    p.Fsl2meas = F("F_SL2_MEAS");
    p.L1 = F("L1");
    p.L2 = F("L2");
    p.LI = F("LI");
    p.I1 = F("I1");
    p.I2 = F("I2");
    p.SautCode1 = I("SAUT_CODE1");
    p.SautCode2 = I("SAUT_CODE2");
    r.Saut.push_back(p);
  });
  details("JOINTS", "JOINT_NUMBER", [&](Result& r) {
    TJointsParams p;
    p.BlockResKey = I("BLOCK_RES_KEY");
    p.JointNumber = I("JOINT_NUMBER");
    p.JointSample = L("JOINT_SAMPLE");
    p.JointDistance = F("JOINT_DISTANCE");
    p.JointOrdinate = F("JOINT_ORDINATE");
    p.JointResistanceR = F("JOINT_RESISTANCE_R");
    p.JointResistanceL = F("JOINT_RESISTANCE_L");
    p.JointType = S("JOINT_TYPE");
    r.Joints.push_back(p);
  });
  details("KPT", "KPT_NUMBER", [&](Result& r) {
    TKPTChangeParams p;
    p.BlockResKey = I("BLOCK_RES_KEY");
    p.KPTNumber = I("KPT_NUMBER");
    p.KPTSample = L("KPT_SAMPLE");
    p.KPTDistance = F("KPT_DISTANCE");
    p.KPTOrdinate = F("KPT_ORDINATE");
    p.OldValue = S("OLD_VALUE");
    p.NewValue = S("NEW_VALUE");
    r.KPT.push_back(p);
  });
  details("ORDIN_JUMPS", "JUMP_NUMBER", [&](Result& r) {
    TOrdinJumpParams p;
    p.BlockResKey = I("BLOCK_RES_KEY");
    p.JumpNumber = I("JUMP_NUMBER");
    p.JumpSample = L("JUMP_SAMPLE");
    p.JumpDistance = F("JUMP_DISTANCE");
    p.JumpOrdinate = F("JUMP_ORDINATE");
    p.JumpValue = F("JUMP_VALUE");
    r.Jumps.push_back(p);
  });
  details("ALSN_FALLS", "ALSN_FALL_NUMBER", [&](Result& r) {
    TALSNFallParams p;
    p.BlockResKey = I("BLOCK_RES_KEY");
    p.ALSNFallNumber = I("ALSN_FALL_NUMBER");
    p.ALSNFallSample = L("ALSN_FALL_SAMPLE");
    p.ALSNFallDistance = F("ALSN_FALL_DISTANCE");
    p.ALSNFallOrdinate = F("ALSN_FALL_ORDINATE");
    p.ALSNFallValue = F("ALSN_FALL_VALUE");
    r.Falls.push_back(p);
  });

  const TResultParents parents(line);
  for (const Result& r : results) {
    const TBlockResultsParams& p = r.Params;
    TBlockResults* br = nullptr;
    TRailObject* parent = parents.Find(p.ParentType, p.ParentKey);
    if (auto* s = dynamic_cast<TStation*>(parent))
      br = s->AddBlockResults(p);
    else if (auto* w = dynamic_cast<TWay*>(parent))
      br = w->AddBlockResults(p);
    else if (auto* b = dynamic_cast<TBlock*>(parent))
      br = b->AddBlockResults(p);
    else if (auto* c = dynamic_cast<TCircuit*>(parent))
      br = c->AddBlockResults(p);
    else if (p.ParentType == kResultParentBranch && line.EmptyRoute())
      br = line.AddBlockResults(p);
    if (!br) continue;  // its object is not on the session's route
    for (const auto& m : r.ALSN) br->AddALSNResults(m);
    for (const auto& m : r.ALSEN) br->AddALSENResults(m);
    for (const auto& m : r.JTC) br->AddJTCResults(m);
    for (const auto& m : r.Saut) br->AddSautResults(m);
    for (const auto& m : r.Joints) br->AddJoint(m);
    for (const auto& m : r.KPT) br->AddKPTChange(m);
    for (const auto& m : r.Jumps) br->AddOrdinJump(m);
    for (const auto& m : r.Falls) br->AddALSNFall(m);
  }
}

namespace {

// Stations and hauls of a route in route order.
void BuildRouteItems(Reader& r, TdtmdlORB& dm, TBranchLine& line, int routeKey) {
  struct RouteHaul {
    int HaulKey, BeginStn, EndStn, BranchKey;
  };
  std::vector<RouteHaul> hauls;
  dm.SendFastSQL(SqlFormat(sqlContentRouteHauls, {routeKey}));
  while (!dm.EofFast()) {
    hauls.push_back({dm.FastFieldByName("HAUL_KEY").AsInteger(), dm.FastFieldByName("BEGIN_STN_KEY").AsInteger(),
                     dm.FastFieldByName("END_STN_KEY").AsInteger(), dm.FastFieldByName("BRANCH_KEY").AsInteger()});
    dm.NextRecordFast();
  }
  dm.ResetFastFields();
  const StationRow* incoming = nullptr;
  const BranchData* incomingData = nullptr;
  for (const RouteHaul& rh : hauls) {
    const BranchData& d = r.Branch(rh.BranchKey);
    const HaulRow& haul = d.Hauls.at(rh.HaulKey);
    const StationRow* evenNode = d.Nodes.count(haul.Params.EvenNodeKey) ? &d.Nodes.at(haul.Params.EvenNodeKey) : nullptr;
    const StationRow* oddNode = d.Nodes.count(haul.Params.OddNodeKey) ? &d.Nodes.at(haul.Params.OddNodeKey) : nullptr;
    if (!evenNode || !oddNode) throw ERailObjError(FormatPoint("Перегон %d маршрута не связан со станциями", {rh.HaulKey}));
    bool towardsEven = evenNode->Node.StnKey == rh.EndStn || oddNode->Node.StnKey == rh.BeginStn;
    const StationRow* begin = towardsEven ? oddNode : evenNode;
    const StationRow* end = towardsEven ? evenNode : oddNode;
    if (!incoming)
      r.AddStation(line, d, nullptr, begin);
    else
      r.AddStation(line, *incomingData, incoming, begin->Node.NodeKey == incoming->Node.NodeKey ? nullptr : begin);
    r.AddHaul(line, d, haul, static_cast<std::int16_t>(towardsEven ? 1 : 0),
              TrimRight(begin->Name) + " - " + TrimRight(end->Name));
    incoming = end;
    incomingData = &d;
  }
  if (incoming) r.AddStation(line, *incomingData, incoming, nullptr);
}

}  // namespace

std::string SessionTimeText(const FbField& f) {
  if (f.IsNull()) return {};
  return FormatDateTime("dd.mm.yyyy hh:nn:ss", f.AsDateTime());
}

std::unique_ptr<TBranchLine> ReadBranch(TdtmdlORB& dm, int BranchKey) {
  auto line = std::make_unique<TBranchLine>(nullptr);
  dm.RunOperation([&] {
    Reader r(dm);
    const BranchData& d = r.Branch(BranchKey);
    line->SetBranchType(brtpBranch);
    line->SetBranchParams(d.Params);
    line->ParamsToParamsList();
    line->SetObjNameAndKey();
    BuildBranchItems(r, *line, d);
    Finish(r, *line);
  });
  return line;
}

std::unique_ptr<TBranchLine> ReadRoute(TdtmdlORB& dm, int RouteKey) {
  auto line = std::make_unique<TBranchLine>(nullptr);
  dm.RunOperation([&] {
    TRouteParams rp;
    bool exists = false;
    dm.SendFastSQL(SqlFormat(sqlContentRoute, {RouteKey}));
    if (!dm.EofFast()) {
      exists = true;
      rp.RouteKey = dm.FastFieldByName("ROUTE_KEY").AsInteger();
      rp.Name = FixedText(dm.FastFieldByName("NAME").AsString(), kBranchNameCapacity);
    }
    dm.ResetFastFields();
    if (!exists) throw ERailObjError(FormatPoint("Маршрут не найден в базе данных: %d", {RouteKey}));
    line->SetBranchType(brtpRoute);
    line->SetRouteParams(rp);
    line->ParamsToParamsList();
    line->SetObjNameAndKey();
    Reader r(dm);
    BuildRouteItems(r, dm, *line, RouteKey);
    Finish(r, *line);
  });
  return line;
}

std::unique_ptr<TBranchLine> ReadSession(TdtmdlORB& dm, int SnKey) {
  auto line = std::make_unique<TBranchLine>(nullptr);
  dm.RunOperation([&] {
    TSessionParams sp;
    int routeKey = -1;
    float startOrdin = 0, endOrdin = 0;
    bool exists = false;
    dm.SendFastSQL(SqlFormat(sqlContentSession, {SnKey}));
    if (!dm.EofFast()) {
      exists = true;
      sp.SnKey = dm.FastFieldByName("SN_KEY").AsInteger();
      sp.Name = FixedText(dm.FastFieldByName("NAME").AsString(), kSessionNameCapacity);
      sp.StartTime = SessionTimeText(dm.FastFieldByName("START_TIME"));
      sp.FinishTime = SessionTimeText(dm.FastFieldByName("FINISH_TIME"));
      sp.SnGUID = FixedText(dm.FastFieldByName("SN_GUID").AsString(), kSessionGUIDCapacity);
      sp.SnFilesPath = FixedText(dm.FastFieldByName("SN_FILES_PATH").AsString(), kSessionPathCapacity);
      sp.Closed = dm.FastFieldByName("CLOSED").AsShort();
      sp.BDVersion = dm.FastFieldByName("BD_VERSION").AsInteger();
      sp.StructVersion = dm.FastFieldByName("STRUCT_VERSION").AsInteger();
      routeKey = dm.FastFieldByName("ROUTE_KEY").AsInteger();
      startOrdin = static_cast<float>(dm.FastFieldByName("START_ORDINATE").AsDouble());
      endOrdin = static_cast<float>(dm.FastFieldByName("END_ORDINATE").AsDouble());
    }
    dm.ResetFastFields();
    if (!exists) throw ERailObjError(FormatPoint("Сеанс не найден в базе данных: %d", {SnKey}));
    line->SetBranchType(brtpSession);
    line->SetSessionParams(sp);
    line->ParamsToParamsList();
    line->SetObjNameAndKey();
    Reader r(dm);
    if (routeKey >= 0) {
      BuildRouteItems(r, dm, *line, routeKey);
      Finish(r, *line);
    } else {
      line->SetEmptyRoute(true);
      line->ChangeEmptyRouteOrdins(startOrdin, endOrdin);
    }
    r.AddResults(*line, SnKey);
  });
  return line;
}

}  // namespace orb::content
