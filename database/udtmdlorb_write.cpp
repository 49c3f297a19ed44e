// Writing railway objects: branch lines with their stations, nodes and hauls,
// ways and everything on them, kilometre lengths, routes, and the import of a
// whole branch line from a branch file.
#include <cmath>

#include "branches/branch_lines_catalogue.h"
#include "database/operation_value.h"
#include "database/record_columns.h"
#include "database/sqlstrings.h"
#include "database/udtmdlorb.h"
#include "model/rail_objects.h"
#include "platform/component_stream.h"
#include "platform/exception.h"
#include "platform/format.h"
#include "platform/user_messages.h"

namespace orb {

namespace {

// A direction for a branch line that has none: between its lowest and its
// highest node, named after the line, with its kilometres.
constexpr char sqlImportDirNodes[] =
    "select first 1 NODE_KEY from BRANCH_NODES where BRANCH_KEY = %D order by AXIS_ORDINATE, NODE_KEY";
constexpr char sqlImportDirNodesDesc[] =
    "select first 1 NODE_KEY from BRANCH_NODES where BRANCH_KEY = %D order by AXIS_ORDINATE desc, NODE_KEY desc";
constexpr char sqlImportInsertDirection[] =
    "insert into NODES_DIRECTIONS (DIR_KEY, ODD_NODE, EVEN_NODE, DIR_NAME) "
    "select %D, %D, %D, trim(NAME) from BRANCH_LINES where BRANCH_KEY = %D";
constexpr char sqlImportBranchDir[] = "update BRANCH_LINES set DIR_KEY = %D where BRANCH_KEY = %D";
constexpr char sqlImportNodesDir[] = "update BRANCH_NODES set DIR_KEY = %D where BRANCH_KEY = %D";
constexpr char sqlImportHaulsDir[] = "update HAULS set DIR_KEY = %D where BRANCH_KEY = %D";
constexpr char sqlImportFillKilometres[] = "execute procedure FILL_DIRECTION_KILOMETRES(%D)";

// A list of the group procedures: items joined by one blank; an item with a
// blank or a double quote in double quotes, its double quotes doubled.
std::string GroupListText(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) {
    if (!text.empty()) text += ' ';
    bool quote = item.empty() || item.find_first_of(" \"") != std::string::npos;
    if (quote)
      text += "\"" + StringReplaceAll(item, "\"", "\"\"") + "\"";
    else
      text += item;
  }
  return text;
}

// The keys a group procedure answers.
std::vector<int> GroupKeys(const std::string& text) {
  std::vector<int> keys;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    std::size_t j = i;
    while (j < text.size() && text[j] != ' ') ++j;
    if (j > i) {
      int k;
      if (!TryStrToInt(text.substr(i, j - i), k))
        throw ERailObjError("Неверный список ключей: " + text);
      keys.push_back(k);
    }
    i = j;
  }
  return keys;
}

// A group procedure in one operation; the keys it answers in keysField.
std::vector<int> GroupToBase(TdtmdlORB& dm, const SqlCommand& cmd, const char* keysField) {
  return GroupKeys(OperationValue(dm, cmd, keysField, &FbField::AsString));
}

std::string Ordin3(double v) { return FloatToStrPoint(v, 3); }

template <class T>
T* CurrentAs(TRailObject* o, const char* what) {
  auto* t = dynamic_cast<T*>(o);
  if (!t) throw ERailObjError(std::string("Не выбран объект: ") + what);
  return t;
}

// The named insert or update text for the record, in one operation.
template <class P>
void StoreRecord(TdtmdlORB& dm, const char* text, const records::TRecordTable<P>& table, const P& record) {
  dm.RunOperation([&] { dm.SendFastSQL(records::RecordStatement(text, table, record)); });
}

// A new object: its record under a new key of the object kind.
template <class P>
void InsertNew(TdtmdlORB& dm, const char* kind, std::int32_t P::*key, const char* text,
               const records::TRecordTable<P>& table, P& record) {
  dm.RunOperation([&] {
    record.*key = dm.NewObjectKey(kind);
    StoreRecord(dm, text, table, record);
  });
}

// The record stored over the object of the given key.
template <class P>
void UpdateKeyed(TdtmdlORB& dm, const char* text, const records::TRecordTable<P>& table, std::int32_t P::*key,
                 int keyValue, const P& record) {
  P row = record;
  row.*key = keyValue;
  StoreRecord(dm, text, table, row);
}

// A new haul between two nodes.
void InsertHaul(TdtmdlORB& dm, const THaulParams& p, int evenNode, int oddNode) {
  THaulParams h = p;
  h.EvenNodeKey = evenNode;
  h.OddNodeKey = oddNode;
  StoreRecord(dm, sqlInsertHaul, records::Hauls(), h);
}

TBranchLine& CurrentLine(TORBBranches& Branches) {
  if (!Branches.CurrentBranch()) throw ERailObjError("Не выбрана ветка");
  return *Branches.CurrentBranch();
}

}  // namespace

// ------------------------------------------------- branch lines, stations

void TdtmdlORB::StnAndHaulToBase(const TBranchParams& BranchPrms, TStationParams& StnPrms1, TStationParams& StnPrms2,
                                 THaulParams& HaulPrms) {
  RunOperation([&] {
    const bool even = BranchPrms.Even == 1;
    const int oldNode1 = StnPrms1.NodeKey, oldNode2 = StnPrms2.NodeKey;
    if (StnPrms1.StnKey >= 0) StnPrms1.NodeKey = NewObjectKey("BRANCH_NODE");
    if (StnPrms2.StnKey >= 0) StnPrms2.NodeKey = NewObjectKey("BRANCH_NODE");
    HaulPrms.HaulKey = NewObjectKey("HAUL");
    auto storeStation = [&](TStationParams& s, bool first) {
      bool evenHaulSide = first ? even : !even;
      s.EvenHaulKey = evenHaulSide ? HaulPrms.HaulKey : -1;
      s.OddHaulKey = evenHaulSide ? -1 : HaulPrms.HaulKey;
      if (s.StnKey >= 0) {
        bool isNew = s.StnKey == 0;
        if (isNew) {
          s.StnKey = NewObjectKey("STATION");
          SendFastSQL(SqlFormat(sqlEditStation, {1, s.StnKey, s.Name, s.AxisLatitude, s.AxisLongitude}));
        }
        SendFastSQL(SqlFormat(sqlNewBranchNode, {s.NodeKey, s.BranchKey, s.StnKey, s.EvenHaulKey, s.OddHaulKey,
                                                 s.AxisOrdinate, oldNode1, oldNode2, s.AutoCorrection}));
        if (!isNew) SendFastSQL(SqlFormat(sqlSetStationNodal, {1, s.StnKey}));
      } else {
        bool setEven = first ? BranchPrms.Even != 0 : BranchPrms.Even == 0;
        SendFastSQL(SqlFormat(setEven ? sqlSetNodeEvenHaul : sqlSetNodeOddHaul, {HaulPrms.HaulKey, s.NodeKey}));
      }
    };
    storeStation(StnPrms1, true);
    int evenNode = even ? StnPrms2.NodeKey : StnPrms1.NodeKey;
    int oddNode = even ? StnPrms1.NodeKey : StnPrms2.NodeKey;
    InsertHaul(*this, HaulPrms, evenNode, oddNode);
    storeStation(StnPrms2, false);
  });
}

void TdtmdlORB::BranchToBase(TBranchParams& aBranchParams, TStationParams& StnPrms1, TStationParams& StnPrms2,
                             THaulParams& HaulPrms) {
  RunOperation([&] {
    aBranchParams.BranchKey = NewObjectKey("BRANCH");
    StoreRecord(*this, sqlInsertBranch, records::BranchLines(), aBranchParams);
    StnPrms1.BranchKey = StnPrms2.BranchKey = HaulPrms.BranchKey = aBranchParams.BranchKey;
    StnPrms1.NodeKey = StnPrms2.NodeKey = -1;
    StnAndHaulToBase(aBranchParams, StnPrms1, StnPrms2, HaulPrms);
  });
  MakeBranchName(aBranchParams.BranchKey);
}

void TdtmdlORB::AddStation(const TBranchParams& BranchParams, TStationParams& StnPrms1, TStationParams& StnPrms2,
                           THaulParams& HaulPrms) {
  StnAndHaulToBase(BranchParams, StnPrms1, StnPrms2, HaulPrms);
  MakeBranchName(HaulPrms.BranchKey);
}

void TdtmdlORB::InsertStationToBase(THaulParams& BfrHaulPrms, THaulParams& AftHaulPrms, TStationParams& StnPrms,
                                    int PrevNodeKey) {
  const bool even = BfrHaulPrms.Even == 1;
  const int nextNode = StnPrms.NodeKey;
  const int oldHaul = even ? StnPrms.OddHaulKey : StnPrms.EvenHaulKey;
  RunOperation([&] {
    BfrHaulPrms.HaulKey = -1;
    StnPrms.StnKey = NewObjectKey("STATION");
    StnPrms.NodeKey = NewObjectKey("BRANCH_NODE");
    AftHaulPrms.HaulKey = NewObjectKey("HAUL");
    if (oldHaul > 0) BfrHaulPrms.HaulKey = NewObjectKey("HAUL");
    StnPrms.OddHaulKey = even ? BfrHaulPrms.HaulKey : AftHaulPrms.HaulKey;
    StnPrms.EvenHaulKey = even ? AftHaulPrms.HaulKey : BfrHaulPrms.HaulKey;
    SendFastSQL(SqlFormat(sqlEditStation, {1, StnPrms.StnKey, StnPrms.Name, StnPrms.AxisLatitude, StnPrms.AxisLongitude}));
    SendFastSQL(SqlFormat(sqlNewBranchNode, {StnPrms.NodeKey, StnPrms.BranchKey, StnPrms.StnKey, StnPrms.EvenHaulKey,
                                             StnPrms.OddHaulKey, StnPrms.AxisOrdinate, PrevNodeKey, nextNode,
                                             StnPrms.AutoCorrection}));
    if (oldHaul > 0) {
      SendFastSQL(SqlFormat(sqlDeleteHaul, {oldHaul}));
      InsertHaul(*this, BfrHaulPrms, even ? StnPrms.NodeKey : PrevNodeKey, even ? PrevNodeKey : StnPrms.NodeKey);
      SendFastSQL(SqlFormat(even ? sqlSetNodeEvenHaul : sqlSetNodeOddHaul, {BfrHaulPrms.HaulKey, PrevNodeKey}));
    }
    InsertHaul(*this, AftHaulPrms, even ? nextNode : StnPrms.NodeKey, even ? StnPrms.NodeKey : nextNode);
    SendFastSQL(SqlFormat(even ? sqlSetNodeOddHaul : sqlSetNodeEvenHaul, {AftHaulPrms.HaulKey, nextNode}));
  });
  MakeBranchName(StnPrms.BranchKey);
}

void TdtmdlORB::UpdateStation(const TStationParams& p) {
  RunOperation([&] {
    SendFastSQL(SqlFormat(sqlEditStation, {0, p.StnKey, p.Name, p.AxisLatitude, p.AxisLongitude}));
    SendFastSQL(SqlFormat(sqlUpdateNodeOrdinate, {p.AxisOrdinate, p.BranchKey, p.StnKey}));
  });
}

void TdtmdlORB::UpdateHaul(const THaulParams& p) { StoreRecord(*this, sqlUpdateHaul, records::Hauls(), p); }

void TdtmdlORB::UpdateBranch(const TBranchParams& p) { StoreRecord(*this, sqlUpdateBranch, records::BranchLines(), p); }

void TdtmdlORB::DeleteBranch(TORBBranches& Branches) {
  ExecKeyStatement(sqlDeleteBranch, CurrentLine(Branches).BranchParams().BranchKey);
}

void TdtmdlORB::DeleteStation(int BranchKey, int StnKey) {
  RunOperation([&] { SendFastSQL(SqlFormat(sqlDeleteStation, {BranchKey, StnKey})); });
  MakeBranchName(BranchKey);
}

void TdtmdlORB::DeleteStation(TORBBranches& Branches) {
  TStation* station = CurrentAs<TStation>(Branches.CurrentStation(), "станция");
  DeleteStation(CurrentLine(Branches).BranchParams().BranchKey, station->Params().StnKey);
}

void TdtmdlORB::SplitBranch(int BranchKey, int NodeKey) {
  RunOperation([&] { SendFastSQL(SqlFormat(sqlSplitBranch, {BranchKey, NodeKey})); });
}

void TdtmdlORB::JoinStations(int StnKey1, int StnKey2, int MainNmb) {
  RunOperation([&] { SendFastSQL(SqlFormat(sqlJoinStations, {StnKey1, StnKey2, MainNmb})); });
}

int TdtmdlORB::CheckStationUniq(const std::string& StnName) {
  return OperationInt(*this, SqlFormat(sqlCheckUniqStation, {StnName}), "STN_KEY");
}

void TdtmdlORB::CheckDivision(int RoadKey, int Division) {
  // A record without a road or a division names nothing to check.
  if (RoadKey <= 0 || Division <= 0) return;
  int index = RoadIndexByKey(RoadKey);
  if (index < 0) {
    GetRoads();
    index = RoadIndexByKey(RoadKey);
  }
  if (index < 0) throw ERailObjError(FormatPoint("Дорога с ключом %d не найдена в базе данных", {RoadKey}));
  TRailDivisions& road = *fRailDivisionsList_[static_cast<std::size_t>(index)];
  if (!road.ExistsDivision(Division)) road.AddDivison(Division);
}

void TdtmdlORB::UpdateKilometer(const TKilometerParams& p, bool ByValue) {
  StoreRecord(*this, ByValue ? sqlUpdateKilometerByValue : sqlUpdateKilometer, records::Kilometres(), p);
}

// ------------------------------------------------- ways and their objects

void TdtmdlORB::HaulWayToBase(THaulWayParams& p) {
  InsertNew(*this, "HAUL_WAY", &THaulWayParams::HaulWayKey, sqlInsertHaulWay, records::HaulWays(), p);
}

void TdtmdlORB::UpdateHaulWay(int HaulWayKey, const THaulWayParams& p) {
  UpdateKeyed(*this, sqlUpdateHaulWay, records::HaulWays(), &THaulWayParams::HaulWayKey, HaulWayKey, p);
}

void TdtmdlORB::UpdateHaulWay(TORBBranches& Branches, const THaulWayParams& p) {
  UpdateHaulWay(CurrentAs<THaulWay>(Branches.CurrentWay(), "путь")->Params().HaulWayKey, p);
}

void TdtmdlORB::DeleteHaulWay(TORBBranches& Branches) {
  ExecKeyStatement(sqlDeleteHaulWay, CurrentAs<THaulWay>(Branches.CurrentWay(), "путь")->Params().HaulWayKey);
}

std::vector<int> TdtmdlORB::BlocksGroupToBase(const TBlockParams& p, const std::vector<std::string>& SignOrdins) {
  return GroupToBase(
      *this,
      SqlFormat(sqlNewBlocksGroup, {p.WayKey, p.Signal, GroupListText(SignOrdins), p.SupplyFreq, p.KPT, p.Tonal,
                                    p.DielectricJoint, p.AutoCorrection, p.RoadKey, p.Division, p.SignalOffset}),
      "BLOCKS_KEYS");
}

void TdtmdlORB::UpdateBlock(const TBlockParams& p) { StoreRecord(*this, sqlUpdateBlock, records::Blocks(), p); }

void TdtmdlORB::UpdateBlocksGroup(int WayKey, const TBlockParams& p) {
  RunOperation([&] {
    SendFastSQL(SqlFormat(sqlUpdateBlocksGroup,
                          {WayKey, p.SupplyFreq, p.KPT, p.Tonal, p.DielectricJoint, p.AutoCorrection, p.SignalOffset}));
  });
}

void TdtmdlORB::UpdateBlocksGroup(TORBBranches& Branches, const TBlockParams& p) {
  UpdateBlocksGroup(CurrentAs<THaulWay>(Branches.CurrentWay(), "путь")->Params().HaulWayKey, p);
}

void TdtmdlORB::DeleteBlocks(TORBBranches& Branches) {
  TBlock* block = CurrentAs<TBlock>(Branches.CurrentBlock(), "блок-участок");
  auto* way = dynamic_cast<THaulWay*>(block->Way());
  ExecKeyStatement(sqlDeleteWayBlocks, way ? way->Params().HaulWayKey : block->Params().WayKey);
}

std::vector<int> TdtmdlORB::TranslGroupToBase(const TTranslationParams& p, const std::vector<std::string>& SignOrdins) {
  return GroupToBase(*this, SqlFormat(sqlNewTranslGroup, {p.BlockKey, p.TranslNumber, GroupListText(SignOrdins)}),
                     "TRANSLS_KEYS");
}

void TdtmdlORB::UpdateTransl(const TTranslationParams& p) {
  StoreRecord(*this, sqlUpdateTransl, records::Translations(), p);
}

void TdtmdlORB::DeleteTransls(TORBBranches& Branches) {
  ExecKeyStatement(sqlDeleteBlockTransls, CurrentAs<TBlock>(Branches.CurrentBlock(), "блок-участок")->Params().BlockKey);
}

std::vector<int> TdtmdlORB::JTCSToBase(const TJTCParams& p, const std::vector<std::string>& JTCsNames,
                                       const std::vector<std::string>& Ordins, const std::vector<std::string>& Freqs,
                                       const std::vector<std::string>& Modulations) {
  return GroupToBase(
      *this,
      SqlFormat(sqlNewJTCGroup, {p.BlockKey, p.JTCNumber, p.JTCGenerator, GroupListText(JTCsNames),
                                 GroupListText(Ordins), GroupListText(Freqs), GroupListText(Modulations)}),
      "JTCS_KEYS");
}

void TdtmdlORB::UpdateJTC(const TJTCParams& p) { StoreRecord(*this, sqlUpdateJTC, records::JTCs(), p); }

void TdtmdlORB::DeleteJTCs(TORBBranches& Branches) {
  ExecKeyStatement(sqlDeleteBlockJTCs, CurrentAs<TBlock>(Branches.CurrentBlock(), "блок-участок")->Params().BlockKey);
}

void TdtmdlORB::UpdateTC(const TTCParams& p) {
  RunOperation([&] {
    if (p.TCNumber != 0)
      SendFastSQL(SqlFormat(sqlSetTranslTCName, {p.Name, p.TranslKey}));
    else
      SendFastSQL(SqlFormat(sqlSetBlockTCName, {p.Name, p.BlockKey}));
  });
}

void TdtmdlORB::SautToBase(TSautParams& p) {
  InsertNew(*this, "SAUT", &TSautParams::SautKey, sqlInsertSaut, records::SautPoints(), p);
}

void TdtmdlORB::UpdateSaut(int SautKey, const TSautParams& p) {
  UpdateKeyed(*this, sqlUpdateSaut, records::SautPoints(), &TSautParams::SautKey, SautKey, p);
}

void TdtmdlORB::UpdateSaut(TORBBranches& Branches, const TSautParams& p) {
  UpdateSaut(CurrentAs<TSaut>(Branches.CurrentObject(), "точка САУТ")->Params().SautKey, p);
}

void TdtmdlORB::DeleteSaut(TORBBranches& Branches) {
  ExecKeyStatement(sqlDeleteSaut, CurrentAs<TSaut>(Branches.CurrentObject(), "точка САУТ")->Params().SautKey);
}

void TdtmdlORB::OtherObjToBase(TOtherObjectParams& p) {
  InsertNew(*this, "OTHER_OBJECT", &TOtherObjectParams::OthObjKey, sqlInsertOtherObj, records::OtherObjects(), p);
}

void TdtmdlORB::UpdateOtherObj(int ObjKey, const TOtherObjectParams& p) {
  UpdateKeyed(*this, sqlUpdateOtherObj, records::OtherObjects(), &TOtherObjectParams::OthObjKey, ObjKey, p);
}

void TdtmdlORB::UpdateOtherObj(TORBBranches& Branches, const TOtherObjectParams& p) {
  UpdateOtherObj(CurrentAs<TOtherObject>(Branches.CurrentObject(), "прочий объект")->Params().OthObjKey, p);
}

void TdtmdlORB::DeleteOtherObj(TORBBranches& Branches) {
  ExecKeyStatement(sqlDeleteOtherObj,
                   CurrentAs<TOtherObject>(Branches.CurrentObject(), "прочий объект")->Params().OthObjKey);
}

// ------------------------------------------------- routes

int TdtmdlORB::RouteToBase(const std::string& RouteString, const std::string& RouteName) {
  int key = 0;
  RunOperation([&] {
    key = NewObjectKey("ROUTE");
    SendFastSQL(SqlFormat(sqlCreateRoute, {key, RouteString, RouteName}));
  });
  return key;
}

int TdtmdlORB::InvertRouteToBase(int RouteKey) {
  int key = 0;
  RunOperation([&] {
    key = NewObjectKey("ROUTE");
    SendFastSQL(SqlFormat(sqlCreateInvertRoute, {RouteKey, key}));
  });
  return key;
}

int TdtmdlORB::InvertRouteToBase(TORBBranches& Branches) {
  return InvertRouteToBase(CurrentLine(Branches).RouteParams().RouteKey);
}

void TdtmdlORB::UpdateRoute(const TRouteParams& p) { StoreRecord(*this, sqlUpdateRoute, records::Routes(), p); }

void TdtmdlORB::DeleteRoute(TORBBranches& Branches) {
  ExecKeyStatement(sqlDeleteRoute, CurrentLine(Branches).RouteParams().RouteKey);
}

// ------------------------------------------------- branch files

namespace {

// Thrown out of an import step when the user chose to stop.
struct ImportStopped {};

}  // namespace

bool TdtmdlORB::AskContinue(const std::exception& e) {
  std::string text = FormatPoint("Ошибка при загрузке ветки: %s.\r\nПродолжить загрузку?", {CutExceptionText(e.what())});
  return Prompts->AskOkCancel("Загрузка ветки из файла", text);
}

// The contents of one haul of a branch file under the new haul. False when the
// user stopped the import.
bool TdtmdlORB::StoreHaulContent(THaul& Haul, int NewHaulKey) {
  // One step the user is asked about when it fails: its own statements are
  // taken back and the user skips it (true) or stops the import.
  auto asked = [&](const std::function<void()>& step) -> bool {
    try {
      RunOperation(step);
      return true;
    } catch (const ImportStopped&) {
      throw;
    } catch (const std::exception& e) {
      if (!Prompts) throw;
      if (!AskContinue(e)) throw ImportStopped{};
      return false;
    }
  };
  try {
    for (int w = 0; w < Haul.WaysCount(); ++w) {
      THaulWay& way = *Haul.GetWay(w);
      THaulWayParams wp = way.Params();
      wp.HaulKey = NewHaulKey;
      if (!asked([&] { HaulWayToBase(wp); })) continue;
      std::vector<int> blockKeys;
      if (way.BlocksCount() > 0) {
        std::vector<std::string> ordins;
        for (int j = 0; j + 1 < way.BlocksCount(); ++j) ordins.push_back(Ordin3(way.GetBlock(j)->Params().SignalOrdinate));
        TBlockParams first = way.GetBlock(0)->Params();
        first.WayKey = wp.HaulWayKey;
        if (!asked([&] {
              CheckDivision(first.RoadKey, first.Division);
              blockKeys = BlocksGroupToBase(first, ordins);
            }))
          continue;
      }
      for (int j = 0; j < way.BlocksCount() && j < static_cast<int>(blockKeys.size()); ++j) {
        const TBlock& fileBlock = *way.GetBlock(j);
        const TBlockParams& fb = fileBlock.Params();
        const int blockKey = blockKeys[static_cast<std::size_t>(j)];
        // The block section's own values (the group gave every block the first one's).
        if (!asked([&] {
              TBlockParams row;
              GetBlockParams(blockKey, row);
              row.Name = fb.Name;
              row.Signal = fb.Signal;
              row.SignalLatitude = fb.SignalLatitude;
              row.SignalLongitude = fb.SignalLongitude;
              row.SupplyFreq = fb.SupplyFreq;
              row.KPT = fb.KPT;
              row.Tonal = fb.Tonal;
              row.DielectricJoint = fb.DielectricJoint;
              row.RoadKey = fb.RoadKey;
              row.Division = fb.Division;
              row.SignalOffset = fb.SignalOffset;
              row.AutoCorrection = fb.AutoCorrection;
              CheckDivision(row.RoadKey, row.Division);
              UpdateBlock(row);
            }))
          continue;
        // Translations and the names of the track circuits they end.
        std::vector<int> translKeys;
        if (fileBlock.TranslationsCount() > 0) {
          std::vector<std::string> ordins;
          for (int t = 0; t < fileBlock.TranslationsCount(); ++t)
            ordins.push_back(Ordin3(fileBlock.GetTranslation(t)->Params().TranslOrdinate));
          TTranslationParams first = fileBlock.GetTranslation(0)->Params();
          first.BlockKey = blockKey;
          if (asked([&] { translKeys = TranslGroupToBase(first, ordins); })) {
            for (int t = 0; t < fileBlock.TranslationsCount() && t < static_cast<int>(translKeys.size()); ++t) {
              const TTranslationParams& ft = fileBlock.GetTranslation(t)->Params();
              asked([&] {
                TTranslationParams row;
                GetTranslParams(translKeys[static_cast<std::size_t>(t)], row);
                row.TranslNumber = ft.TranslNumber;  // the file's numbering, whatever the group gave
                row.TranslLatitude = ft.TranslLatitude;
                row.TranslLongitude = ft.TranslLongitude;
                row.Enabled = ft.Enabled;
                UpdateTransl(row);
              });
            }
          }
        }
        // A circuit numbered after a translation the block has not got is
        // the block section's own one when the block has no other.
        bool ownCircuit = false;
        for (int c = 0; c < fileBlock.TCsCount() && !ownCircuit; ++c) ownCircuit = fileBlock.GetTC(c)->Params().TCNumber <= 0;
        auto translIndex = [&](std::int32_t TranslKey) {
          for (int t = 0; t < fileBlock.TranslationsCount(); ++t)
            if (fileBlock.GetTranslation(t)->Params().TranslKey == TranslKey) return t;
          return -1;
        };
        for (int c = 0; c < fileBlock.TCsCount(); ++c) {
          TTCParams tc = fileBlock.GetTC(c)->Params();
          if (tc.Name.empty()) continue;
          if (tc.TCNumber > 0 && !ownCircuit && translIndex(tc.TranslKey) < 0) {
            tc.TCNumber = 0;
            ownCircuit = true;
          }
          if (tc.TCNumber <= 0) {
            tc.TCNumber = 0;
            tc.BlockKey = blockKey;
          } else {
            const int found = translIndex(tc.TranslKey);
            if (found < 0 || found >= static_cast<int>(translKeys.size())) continue;
            tc.TranslKey = translKeys[static_cast<std::size_t>(found)];
          }
          asked([&] { UpdateTC(tc); });
        }
        // Tonal track circuits.
        if (fileBlock.JTCsCount() > 0) {
          std::vector<std::string> names, ordins, freqs, mods;
          for (int k = 0; k < fileBlock.JTCsCount(); ++k) {
            const TJTCParams& fj = fileBlock.GetJTC(k)->Params();
            names.push_back(TrimRight(fj.Name));
            ordins.push_back(Ordin3(fj.Ordinate));
            freqs.push_back(IntToStr(fj.Frequency));
            mods.push_back(IntToStr(fj.Modulation));
          }
          TJTCParams first = fileBlock.GetJTC(0)->Params();
          first.BlockKey = blockKey;
          std::vector<int> jtcKeys;
          if (asked([&] { jtcKeys = JTCSToBase(first, names, ordins, freqs, mods); })) {
            for (int k = 0; k < fileBlock.JTCsCount() && k < static_cast<int>(jtcKeys.size()); ++k) {
              const TJTCParams& fj = fileBlock.GetJTC(k)->Params();
              asked([&] {
                TJTCParams row;
                GetJTCParams(jtcKeys[static_cast<std::size_t>(k)], row);
                row.JTCGenerator = fj.JTCGenerator;
                row.Latitude = fj.Latitude;
                row.Longitude = fj.Longitude;
                row.Joint = fj.Joint;
                UpdateJTC(row);
              });
            }
          }
        }
        for (int s = 0; s < fileBlock.SautPaintsCount(); ++s) {
          TSautParams sp = fileBlock.GetSautPoint(s)->Params();
          sp.ParentKey = blockKey;
          asked([&] { SautToBase(sp); });
        }
      }
      for (int o = 0; o < way.OtherObjectsCount(); ++o) {
        TOtherObjectParams op = way.GetOtherObject(o)->Params();
        op.ParentKey = wp.HaulWayKey;
        asked([&] { OtherObjToBase(op); });
      }
    }
  } catch (const ImportStopped&) {
    return false;
  }
  return true;
}

int TdtmdlORB::BranchLineToBD(TBranchLine& BranchLine) {
  const int stations = BranchLine.StationsCount();
  if (stations < 2) throw Exception("ветка содержит менее чем 2 станции");
  progress_.SetProc(&OnScriptProgressProc);
  progress_.Start("загрузка ветки из файла");
  struct StopProgress {
    TScriptProgress& p;
    ~StopProgress() { p.Stop(); }
  } stop{progress_};

  int branchKey = -1;
  RunOperation([&] {
    TBranchParams bp = BranchLine.BranchParams();
    // A route or session line has no branch record of its own: the line runs
    // the way its hauls do.
    if (BranchLine.BranchType() != brtpBranch && BranchLine.HaulsCount() > 0)
      bp.Even = BranchLine.GetHaul(0)->Params().Even == 1 ? 1 : 0;
    // A new station's own SAUT points go with it; a station that is in the
    // database already keeps its own.
    auto stationSauts = [&](const TStation& fileStation, const TStationParams& stored, bool isNew) {
      if (!isNew) return true;
      for (int s = 0; s < fileStation.SautPaintsCount(); ++s) {
        auto* point = dynamic_cast<TSaut*>(fileStation.SautPaintsList().Objects(s));
        if (!point) continue;
        TSautParams sp = point->Params();
        sp.ParentKey = stored.StnKey;
        sp.StationsPoint = 1;
        try {
          RunOperation([&] { SautToBase(sp); });
        } catch (const std::exception& e) {
          if (!Prompts) throw;
          if (!AskContinue(e)) return false;
        }
      }
      return true;
    };
    TStationParams s1 = BranchLine.GetStation(0)->Params();
    TStationParams s2 = BranchLine.GetStation(1)->Params();
    THaulParams h = BranchLine.HaulsCount() > 0 ? BranchLine.GetHaul(0)->Params() : THaulParams{};
    s1.StnKey = CheckStationUniq(s1.Name);
    s2.StnKey = CheckStationUniq(s2.Name);
    bool new1 = s1.StnKey == 0, new2 = s2.StnKey == 0;
    CheckDivision(bp.RoadKey, bp.Division);
    BranchToBase(bp, s1, s2, h);
    branchKey = bp.BranchKey;
    if (!stationSauts(*BranchLine.GetStation(0), s1, new1)) return;
    if (!stationSauts(*BranchLine.GetStation(1), s2, new2)) return;
    if (BranchLine.HaulsCount() > 0 && !StoreHaulContent(*BranchLine.GetHaul(0), h.HaulKey)) return;
    progress_.Percent(100 / stations);
    int lastNode = s2.NodeKey;
    for (int i = 2; i < stations; ++i) {
      TStationParams prev = BranchLine.GetStation(i - 1)->Params();
      prev.BranchKey = branchKey;
      prev.StnKey = -1;
      prev.NodeKey = lastNode;
      TStationParams cur = BranchLine.GetStation(i)->Params();
      cur.BranchKey = branchKey;
      cur.StnKey = CheckStationUniq(cur.Name);
      cur.NodeKey = -1;
      bool isNew = cur.StnKey == 0;
      THaulParams haul = BranchLine.GetHaul(i - 1)->Params();
      haul.BranchKey = branchKey;
      AddStation(bp, prev, cur, haul);
      lastNode = cur.NodeKey;
      if (!stationSauts(*BranchLine.GetStation(i), cur, isNew)) return;
      if (!StoreHaulContent(*BranchLine.GetHaul(i - 1), haul.HaulKey)) return;
      progress_.Percent(i * 100 / stations);
    }
    // The line's direction of movement with its kilometres, then the
    // kilometre lengths of the file.
    int dirKey = GetDirKey(branchKey);
    if (dirKey <= 0) {
      dirKey = NewObjectKey("DIRECTION");
      int oddNode = -1, evenNode = -1;
      SendFastSQL(SqlFormat(sqlImportDirNodes, {branchKey}));
      if (!EofFast()) oddNode = FastFieldByName("NODE_KEY").AsInteger();
      ResetFastFields();
      SendFastSQL(SqlFormat(sqlImportDirNodesDesc, {branchKey}));
      if (!EofFast()) evenNode = FastFieldByName("NODE_KEY").AsInteger();
      ResetFastFields();
      SendFastSQL(SqlFormat(sqlImportInsertDirection, {dirKey, oddNode, evenNode, branchKey}));
      SendFastSQL(SqlFormat(sqlImportBranchDir, {dirKey, branchKey}));
      SendFastSQL(SqlFormat(sqlImportNodesDir, {dirKey, branchKey}));
      SendFastSQL(SqlFormat(sqlImportHaulsDir, {dirKey, branchKey}));
      SendFastSQL(SqlFormat(sqlImportFillKilometres, {dirKey}));
    }
    if (BranchLine.NodesDirectionsCount() > 0) {
      TNodesDirection* dir = BranchLine.GetNodesDirection(0);
      for (int k = 0; k < dir->KilometresCount(); ++k) {
        TKilometerParams km = dir->GetKilometer(k)->Params();
        if (std::fabs(km.KMLength - 1000.0) <= 0.0005) continue;
        km.DirKey = dirKey;
        UpdateKilometer(km, true);
      }
    }
  });
  return branchKey;
}

int TdtmdlORB::BranchLineToBDFromFile(const std::string& BranchFileName) {
  RegisterRailObjectClasses();
  TBranchLine line(nullptr);
  ReadComponentFromTextFile(BranchFileName, &line);
  return BranchLineToBD(line);
}

}  // namespace orb
