// Writing railway objects: branch lines with their stations, nodes and hauls,
// ways and everything on them, kilometre lengths, routes, and the import of a
// whole branch line from a branch file.
#include <ibase.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "branches/branch_lines_catalogue.h"
#include "database/operation_value.h"
#include "database/record_columns.h"
#include "database/sql_batch.h"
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
// Both sort columns are turned round, not just the ordinate, so a line with two or more nodes gets
// two different ends even where ordinates tie. With nodes 7 and 9 both at ordinate 0, the
// ascending statement answers 7 and this one 9.
constexpr char sqlImportDirNodesDesc[] =
    "select first 1 NODE_KEY from BRANCH_NODES where BRANCH_KEY = %D order by AXIS_ORDINATE desc, NODE_KEY desc";
// The values go in as direction key, odd node, even node and, last, the key of the line whose row
// supplies the name. Being an insert from a select, it adds no direction when that line has no
// row.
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
  // Items "5", an empty one and a"b come out as 5 "" "a""b". The empty item has to be quoted:
  // written bare it would leave only a second blank, and the items after it would move up one
  // place.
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
  // Runs of blanks count as one separator, and blanks at either end are ignored, so " 12  15 "
  // gives 12 and 15. An empty text gives an empty list, not an error.
  std::vector<int> keys;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    std::size_t j = i;
    while (j < text.size() && text[j] != ' ') ++j;
    if (j > i) {
      int k;
      // A piece that is not an integer fails the whole list. Callers pair keys with the file's
      // objects by position, so leaving one out would shift every later key onto the wrong object.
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
  // A cast of a null pointer is null too, so "nothing selected" and "something of another kind
  // selected" end in the same error, and callers may use the result without a check.
  auto* t = dynamic_cast<T*>(o);
  if (!t) throw ERailObjError(std::string("Не выбран объект: ") + what);
  return t;
}

// The named insert or update text for the record, in one operation.
template <class P>
void StoreRecord(TdtmdlORB& dm, const char* text, const records::TRecordTable<P>& table, const P& record) {
  // The statement text is built inside the step, from the record as it is at that moment; keys
  // therefore have to be in the record before this is called.
  dm.RunStatement([&] { dm.SendFastSQL(records::RecordStatement(text, table, record)); });
}

// A new object: its record under a new key of the object kind.
template <class P>
void InsertNew(TdtmdlORB& dm, const char* kind, std::int32_t P::*key, const char* text,
               const records::TRecordTable<P>& table, P& record) {
  dm.RunOperation([&] {
    // The key is written into the caller's own record, and before the statement is built from it.
    // Callers rely on finding it there afterwards: the import reads HaulWayKey back to attach
    // block sections and other objects to the new way.
    record.*key = dm.NewObjectKey(kind);
    StoreRecord(dm, text, table, record);
  });
}

// The record stored over the object of the given key.
template <class P>
void UpdateKeyed(TdtmdlORB& dm, const char* text, const records::TRecordTable<P>& table, std::int32_t P::*key,
                 int keyValue, const P& record) {
  // The key given as an argument wins over whatever the record holds, and the change is made in a
  // copy, so the caller's record keeps its own key.
  P row = record;
  row.*key = keyValue;
  StoreRecord(dm, text, table, row);
}

// A new haul between two nodes.
void InsertHaul(TdtmdlORB& dm, const THaulParams& p, int evenNode, int oddNode) {
  // Mind the argument order, even node first and odd node second: both are plain integers, and
  // swapping them would turn the haul round without any error from the compiler.
  THaulParams h = p;
  h.EvenNodeKey = evenNode;
  h.OddNodeKey = oddNode;
  StoreRecord(dm, sqlInsertHaul, records::Hauls(), h);
}

// A branch line's or route's record stored under its name, in one operation
// after the check that no other line (route) carries the name.
template <class P>
void StoreNamedLine(TdtmdlORB& dm, bool route, int key, const std::string& name, const char* text,
                    const records::TRecordTable<P>& table, const P& record) {
  try {
    // Check and store share one operation, so a name found taken stops the store. The check can
    // still pass and the store hit a unique index, for instance when another connection has added
    // the name in between; the handler below covers that case.
    dm.RunOperation([&] {
      dm.CheckLineNameFree(route, key, name);
      StoreRecord(dm, text, table, record);
    });
  } catch (const std::exception& e) {
    // This throws ENameTaken only for a uniqueness error and otherwise returns, after which the
    // bare throw passes the first exception on unchanged.
    TdtmdlORB::RethrowNameTaken(e, route, name);
    throw;
  }
}

TBranchLine& CurrentLine(TORBBranches& Branches) {
  if (!Branches.CurrentBranch()) throw ERailObjError("Не выбрана ветка");
  return *Branches.CurrentBranch();
}

// The group procedures' statements.
SqlCommand BlocksGroupCommand(const TBlockParams& p, const std::vector<std::string>& SignOrdins) {
  // The values besides the ordinates are single ones for the whole group, which is why the import
  // afterwards writes each block section's own values over its row.
  return SqlFormat(sqlNewBlocksGroup, {p.WayKey, p.Signal, GroupListText(SignOrdins), p.SupplyFreq, p.KPT, p.Tonal,
                                       p.DielectricJoint, p.AutoCorrection, p.RoadKey, p.Division, p.SignalOffset});
}

SqlCommand TranslGroupCommand(const TTranslationParams& p, const std::vector<std::string>& SignOrdins) {
  return SqlFormat(sqlNewTranslGroup, {p.BlockKey, p.TranslNumber, GroupListText(SignOrdins)});
}

// The four lists run in parallel: the entries at one position describe one circuit. They have to
// be of equal length and in the same order, as BlockJTCLists builds them.
SqlCommand JTCGroupCommand(const TJTCParams& p, const std::vector<std::string>& JTCsNames,
                           const std::vector<std::string>& Ordins, const std::vector<std::string>& Freqs,
                           const std::vector<std::string>& Modulations) {
  return SqlFormat(sqlNewJTCGroup, {p.BlockKey, p.JTCNumber, p.JTCGenerator, GroupListText(JTCsNames),
                                    GroupListText(Ordins), GroupListText(Freqs), GroupListText(Modulations)});
}

// The name of a track circuit: a translation's, or the block section's own one.
SqlCommand TCNameCommand(const TTCParams& p) {
  // Zero alone means the block section's own circuit; any other number, a negative one included,
  // is stored through TranslKey. BlockCircuits therefore turns negative numbers into 0 before its
  // circuits come here.
  return p.TCNumber != 0 ? SqlFormat(sqlSetTranslTCName, {p.Name, p.TranslKey})
                         : SqlFormat(sqlSetBlockTCName, {p.Name, p.BlockKey});
}

// ---- a haul of a branch file: what each of its objects stores

// The signal ordinates a way's block sections are made at (the last one
// ends at the way's end).
std::vector<std::string> WayBlockOrdinates(const THaulWay& way) {
  // Stops one short of the end: four block sections give three ordinates, and a way with a single
  // one gives an empty list.
  std::vector<std::string> ordins;
  for (int j = 0; j + 1 < way.BlocksCount(); ++j) ordins.push_back(Ordin3(way.GetBlock(j)->Params().SignalOrdinate));
  return ordins;
}

// Unlike the block sections of a way, the last translation is included, so three translations give
// three ordinates.
std::vector<std::string> BlockTranslOrdinates(const TBlock& block) {
  std::vector<std::string> ordins;
  for (int t = 0; t < block.TranslationsCount(); ++t)
    ordins.push_back(Ordin3(block.GetTranslation(t)->Params().TranslOrdinate));
  return ordins;
}

// The lists of a block section's tonal track circuits.
struct TJTCLists {
  std::vector<std::string> Names, Ordins, Freqs, Mods;
};

TJTCLists BlockJTCLists(const TBlock& block) {
  // Each circuit adds one entry to all four lists, which keeps them in step. Only trailing blanks
  // are cut from a name; a blank inside it stays and makes GroupListText quote the item.
  TJTCLists l;
  for (int k = 0; k < block.JTCsCount(); ++k) {
    const TJTCParams& fj = block.GetJTC(k)->Params();
    l.Names.push_back(TrimRight(fj.Name));
    l.Ordins.push_back(Ordin3(fj.Ordinate));
    l.Freqs.push_back(IntToStr(fj.Frequency));
    l.Mods.push_back(IntToStr(fj.Modulation));
  }
  return l;
}

// A block section's own values over the row its group made (the group gave
// every block the first one's).
void TakeFileBlock(TBlockParams& row, const TBlockParams& fb) {
  // Fields not assigned here keep what the stored row has, above all BlockKey, WayKey and
  // SignalOrdinate. The first two must not come from the file, whose keys belong to the objects as
  // they were saved there.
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
}

void TakeFileTransl(TTranslationParams& row, const TTranslationParams& ft) {
  // The keys and the ordinate of the row stay as the group procedure stored them; the ordinate was
  // already handed to it in the list.
  row.TranslNumber = ft.TranslNumber;  // the file's numbering, whatever the group gave
  row.TranslLatitude = ft.TranslLatitude;
  row.TranslLongitude = ft.TranslLongitude;
  row.Enabled = ft.Enabled;
}

void TakeFileJTC(TJTCParams& row, const TJTCParams& fj) {
  // Name, ordinate, frequency and modulation are left alone because they went to the group
  // procedure circuit by circuit; only the first circuit's generator did, so it is among the
  // values set here.
  row.JTCGenerator = fj.JTCGenerator;
  row.Latitude = fj.Latitude;
  row.Longitude = fj.Longitude;
  row.Joint = fj.Joint;
}

// The named track circuits of a block section of a file, in order, under
// the keys they are stored at: a translation's circuit under the key of its
// translation; a circuit numbered after a translation the block has not got
// is the block section's own one when the block has no other.
std::vector<TTCParams> BlockCircuits(const TBlock& fileBlock, int blockKey, const std::vector<int>& translKeys) {
  std::vector<TTCParams> circuits;
  bool ownCircuit = false;
  // The search stops at the first circuit numbered 0 or below. It does not look at the name, so
  // even an unnamed own circuit keeps a stray numbered one from taking its place.
  for (int c = 0; c < fileBlock.TCsCount() && !ownCircuit; ++c) ownCircuit = fileBlock.GetTC(c)->Params().TCNumber <= 0;
  // Translates a key of the file into a position among the file's translations. The new keys are
  // in the same order, so that position also finds the new key.
  auto translIndex = [&](std::int32_t TranslKey) {
    for (int t = 0; t < fileBlock.TranslationsCount(); ++t)
      if (fileBlock.GetTranslation(t)->Params().TranslKey == TranslKey) return t;
    return -1;
  };
  for (int c = 0; c < fileBlock.TCsCount(); ++c) {
    TTCParams tc = fileBlock.GetTC(c)->Params();
    if (tc.Name.empty()) continue;
    // Take a block section with translations 31 and 32 and no own circuit, and a named circuit 3
    // that points to translation 40. It becomes the own circuit, number 0. A second such circuit
    // finds ownCircuit set, stays numbered and is dropped further down for want of a translation.
    if (tc.TCNumber > 0 && !ownCircuit && translIndex(tc.TranslKey) < 0) {
      tc.TCNumber = 0;
      ownCircuit = true;
    }
    if (tc.TCNumber <= 0) {
      tc.TCNumber = 0;
      // Only the own circuit needs the new block key, since TCNameCommand looks at BlockKey for
      // number 0 and at TranslKey otherwise.
      tc.BlockKey = blockKey;
    } else {
      const int found = translIndex(tc.TranslKey);
      // The second test matters when fewer translations were stored than the file has, or none
      // because the user skipped them: a circuit without a stored translation has no row to name.
      if (found < 0 || found >= static_cast<int>(translKeys.size())) continue;
      tc.TranslKey = translKeys[static_cast<std::size_t>(found)];
    }
    circuits.push_back(tc);
  }
  return circuits;
}

// The fast statement's current row (kept out of line: inlined into the loop
// over rows it makes the compiler see texts in records that have none).
template <class P>
[[gnu::noinline]] void ReadRow(TdtmdlORB& dm, const records::TRecordTable<P>& description, P& row) {
  records::ReadColumns(description, [&](const char* name) { return dm.FastFieldByName(name); }, row);
}

// The whole rows of a table for the keys, by key.
template <class P>
std::map<int, P> ReadRows(TdtmdlORB& dm, const char* table, const char* keyColumn, std::int32_t P::*key,
                          const std::vector<int>& keys, const records::TRecordTable<P>& description) {
  // The keys may be spread over several statements, whose rows all land in one map. A key without
  // a row is simply absent here and is noticed only when RowOf asks for it.
  std::map<int, P> rows;
  for (const SqlCommand& cmd : RowsByKeys(table, keyColumn, keys))
    dm.ForEachFastRecord(cmd, [&] {
      P row;
      ReadRow(dm, description, row);
      rows[row.*key] = row;
    });
  return rows;
}

template <class P>
const P& RowOf(const std::map<int, P>& rows, int key) {
  // A missing row is an error rather than a default record, which would otherwise be written back
  // as if it were the object's values. In the batch import the error undoes the haul's batches and
  // sends it to the object-by-object way.
  auto it = rows.find(key);
  if (it == rows.end()) throw ERailObjError("Объект не найден в базе данных");
  return it->second;
}

}  // namespace

// ------------------------------------------------- branch lines, stations

void TdtmdlORB::StnAndHaulToBase(const TBranchParams& BranchPrms, TStationParams& StnPrms1, TStationParams& StnPrms2,
                                 THaulParams& HaulPrms) {
  // StnKey of each station picks its case. Above 0 the station is stored already and gets a new
  // node on this line; 0 is a new station, which gets a key, a row and a node; below 0 the node
  // exists as well, NodeKey names it, and only its haul is set.
  RunOperation([&] {
    const bool even = BranchPrms.Even == 1;
    // Taken before the new keys overwrite NodeKey. Both are handed to the new-node statement as
    // the nodes known beforehand; for a brand new line both are -1.
    const int oldNode1 = StnPrms1.NodeKey, oldNode2 = StnPrms2.NodeKey;
    // The keys of the new nodes, the haul and the new stations, in one statement.
    const int nodes = (StnPrms1.StnKey >= 0 ? 1 : 0) + (StnPrms2.StnKey >= 0 ? 1 : 0);
    // A new line between two new stations asks for 2 nodes, 1 haul and 2 stations. Adding a new
    // station after an existing node (StnKey -1 and 0) asks for 1 of each.
    const int stations = (StnPrms1.StnKey == 0 ? 1 : 0) + (StnPrms2.StnKey == 0 ? 1 : 0);
    const std::vector<std::vector<int>> keys =
        NewObjectKeys({{"BRANCH_NODE", nodes}, {"HAUL", 1}, {"STATION", stations}});
    // The answers come in the order of the request: nodes, haul, stations. The iterators are moved
    // on only under the same conditions that were counted above, so neither runs past its list.
    auto nodeKey = keys[0].begin();
    auto stationKey = keys[2].begin();
    if (StnPrms1.StnKey >= 0) StnPrms1.NodeKey = *nodeKey++;
    if (StnPrms2.StnKey >= 0) StnPrms2.NodeKey = *nodeKey++;
    HaulPrms.HaulKey = keys[1].front();
    auto storeStation = [&](TStationParams& s, bool first) {
      // The haul lies on opposite sides of its two stations. With Even equal to 1 it is the first
      // station's even haul and the second one's odd haul; otherwise the sides are swapped. The
      // side without a haul is stored as -1.
      bool evenHaulSide = first ? even : !even;
      s.EvenHaulKey = evenHaulSide ? HaulPrms.HaulKey : -1;
      s.OddHaulKey = evenHaulSide ? -1 : HaulPrms.HaulKey;
      if (s.StnKey >= 0) {
        bool isNew = s.StnKey == 0;
        if (isNew) {
          // Has to precede the node statement, which needs the real station key. The caller sees
          // the key too, since the parameters are passed by reference.
          s.StnKey = *stationKey++;
          SendFastSQL(SqlFormat(sqlEditStation, {1, s.StnKey, s.Name, s.AxisLatitude, s.AxisLongitude}));
        }
        SendFastSQL(SqlFormat(sqlNewBranchNode, {s.NodeKey, s.BranchKey, s.StnKey, s.EvenHaulKey, s.OddHaulKey,
                                                 s.AxisOrdinate, oldNode1, oldNode2, s.AutoCorrection}));
        // Only for a station that was stored before this call, which by now has one more node.
        if (!isNew) SendFastSQL(SqlFormat(sqlSetStationNodal, {1, s.StnKey}));
      } else {
        bool setEven = first ? BranchPrms.Even != 0 : BranchPrms.Even == 0;
        // The node stays as it is, apart from the side that faces the new haul.
        SendFastSQL(SqlFormat(setEven ? sqlSetNodeEvenHaul : sqlSetNodeOddHaul, {HaulPrms.HaulKey, s.NodeKey}));
      }
    };
    // The order is first station, haul, second station. The first node thus names a haul, and the
    // haul a second node, whose rows follow a moment later; this works only because the keys were
    // all handed out beforehand.
    storeStation(StnPrms1, true);
    // Matches the sides set above: when the haul leaves the first station on its even side, its
    // even end is the second station's node.
    int evenNode = even ? StnPrms2.NodeKey : StnPrms1.NodeKey;
    int oddNode = even ? StnPrms1.NodeKey : StnPrms2.NodeKey;
    InsertHaul(*this, HaulPrms, evenNode, oddNode);
    storeStation(StnPrms2, false);
  });
}

void TdtmdlORB::BranchToBase(TBranchParams& aBranchParams, TStationParams& StnPrms1, TStationParams& StnPrms2,
                             THaulParams& HaulPrms) {
  // The line's row and everything hung on it succeed or fail together, as StnAndHaulToBase runs
  // its own operation inside this one.
  RunOperation([&] {
    aBranchParams.BranchKey = NewObjectKey("BRANCH");
    StoreRecord(*this, sqlInsertBranch, records::BranchLines(), aBranchParams);
    StnPrms1.BranchKey = StnPrms2.BranchKey = HaulPrms.BranchKey = aBranchParams.BranchKey;
    // Neither end has a node yet. The value also clears whatever node keys the parameters came
    // with, for example those of a branch file.
    StnPrms1.NodeKey = StnPrms2.NodeKey = -1;
    StnAndHaulToBase(aBranchParams, StnPrms1, StnPrms2, HaulPrms);
  });
  // Comes after the operation, once the line and its stations are stored.
  MakeBranchName(aBranchParams.BranchKey);
}

void TdtmdlORB::AddStation(const TBranchParams& BranchParams, TStationParams& StnPrms1, TStationParams& StnPrms2,
                           THaulParams& HaulPrms) {
  // The line's key is not filled in here: both station records and the haul must already carry
  // BranchKey, and the name is remade for the one in the haul.
  StnAndHaulToBase(BranchParams, StnPrms1, StnPrms2, HaulPrms);
  MakeBranchName(HaulPrms.BranchKey);
}

void TdtmdlORB::InsertStationToBase(THaulParams& BfrHaulPrms, THaulParams& AftHaulPrms, TStationParams& StnPrms,
                                    int PrevNodeKey) {
  const bool even = BfrHaulPrms.Even == 1;
  // On entry the station's parameters describe the place it goes to: NodeKey is the node that will
  // follow it, and one of the haul keys is the haul to be split. Both are saved here, as the same
  // fields receive the new station's own keys below.
  const int nextNode = StnPrms.NodeKey;
  const int oldHaul = even ? StnPrms.OddHaulKey : StnPrms.EvenHaulKey;
  RunOperation([&] {
    // Stays -1 when there is no haul to split, that is when the station goes in front of the
    // following node with nothing before it; the new node then has no haul on that side.
    BfrHaulPrms.HaulKey = -1;
    StnPrms.StnKey = NewObjectKey("STATION");
    StnPrms.NodeKey = NewObjectKey("BRANCH_NODE");
    AftHaulPrms.HaulKey = NewObjectKey("HAUL");
    if (oldHaul > 0) BfrHaulPrms.HaulKey = NewObjectKey("HAUL");
    // With Even equal to 1, previous node 10, next node 11 and old haul 5, let the new node be 12
    // and the hauls 20 (after) and 21 (before). Node 12 gets odd haul 21 and even haul 20, node 10
    // gets even haul 21, and node 11 gets odd haul 20.
    StnPrms.OddHaulKey = even ? BfrHaulPrms.HaulKey : AftHaulPrms.HaulKey;
    StnPrms.EvenHaulKey = even ? AftHaulPrms.HaulKey : BfrHaulPrms.HaulKey;
    SendFastSQL(SqlFormat(sqlEditStation, {1, StnPrms.StnKey, StnPrms.Name, StnPrms.AxisLatitude, StnPrms.AxisLongitude}));
    SendFastSQL(SqlFormat(sqlNewBranchNode, {StnPrms.NodeKey, StnPrms.BranchKey, StnPrms.StnKey, StnPrms.EvenHaulKey,
                                             StnPrms.OddHaulKey, StnPrms.AxisOrdinate, PrevNodeKey, nextNode,
                                             StnPrms.AutoCorrection}));
    // The half before the station exists only if an old haul was there; the half after it is made
    // in either case.
    if (oldHaul > 0) {
      // The two ends swap with the direction: for an even line the new node is the even end of
      // this half and the previous node its odd end.
      InsertHaul(*this, BfrHaulPrms, even ? StnPrms.NodeKey : PrevNodeKey, even ? PrevNodeKey : StnPrms.NodeKey);
      SendFastSQL(SqlFormat(even ? sqlSetNodeEvenHaul : sqlSetNodeOddHaul, {BfrHaulPrms.HaulKey, PrevNodeKey}));
    }
    InsertHaul(*this, AftHaulPrms, even ? nextNode : StnPrms.NodeKey, even ? StnPrms.NodeKey : nextNode);
    SendFastSQL(SqlFormat(even ? sqlSetNodeOddHaul : sqlSetNodeEvenHaul, {AftHaulPrms.HaulKey, nextNode}));
    // Both halves have to be stored before the routes are moved onto them, and the neighbouring
    // nodes have by now been turned to the new hauls.
    if (oldHaul > 0) {
      // The routes over the haul run over its two halves, then it goes.
      SendFastSQL(SqlCommand("execute procedure SPLIT_ROUTE_HAUL(?, ?, ?, ?)",
                             {static_cast<long long>(oldHaul), static_cast<long long>(BfrHaulPrms.HaulKey),
                              static_cast<long long>(AftHaulPrms.HaulKey), static_cast<long long>(StnPrms.StnKey)}));
      // Last of all, since the statement before it still takes the old haul's key to find the
      // routes that run over it.
      SendFastSQL(SqlFormat(sqlDeleteHaul, {oldHaul}));
    }
  });
  MakeBranchName(StnPrms.BranchKey);
}

void TdtmdlORB::UpdateStation(const TStationParams& p) {
  // Name and axis belong to the station, the ordinate to its node on one line, hence the line's
  // key in the second statement. The leading 0 marks an existing station; new ones are stored with
  // 1.
  RunOperation([&] {
    SendFastSQL(SqlFormat(sqlEditStation, {0, p.StnKey, p.Name, p.AxisLatitude, p.AxisLongitude}));
    SendFastSQL(SqlFormat(sqlUpdateNodeOrdinate, {p.AxisOrdinate, p.BranchKey, p.StnKey}));
  });
}

void TdtmdlORB::UpdateHaul(const THaulParams& p) { StoreRecord(*this, sqlUpdateHaul, records::Hauls(), p); }

void TdtmdlORB::UpdateBranch(const TBranchParams& p) {
  StoreNamedLine(*this, false, p.BranchKey, p.Name, sqlUpdateBranch, records::BranchLines(), p);
}

void TdtmdlORB::DeleteBranch(TORBBranches& Branches) {
  ExecKeyStatement(sqlDeleteBranch, CurrentLine(Branches).BranchParams().BranchKey);
}

void TdtmdlORB::DeleteStation(int BranchKey, int StnKey) {
  // The station is named together with its line, and the line's name is remade once the operation
  // is over.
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
  // Callers read 0 as "no such station" and go on to make a new one; any key above 0 is used as
  // the station already stored.
  return OperationInt(*this, SqlFormat(sqlCheckUniqStation, {StnName}), "STN_KEY");
}

void TdtmdlORB::CheckDivision(int RoadKey, int Division) {
  // A record without a road or a division names nothing to check.
  if (RoadKey <= 0 || Division <= 0) return;
  // The loaded road list is tried first and reloaded at most once, when the road is not in it. The
  // index has to be looked up again after that, because it refers to the list as it was before.
  int index = RoadIndexByKey(RoadKey);
  if (index < 0) {
    GetRoads();
    index = RoadIndexByKey(RoadKey);
  }
  if (index < 0) throw ERailObjError(FormatPoint("Дорога с ключом %d не найдена в базе данных", {RoadKey}));
  TRailDivisions& road = *fRailDivisionsList_[static_cast<std::size_t>(index)];
  // A missing division is added rather than refused, so this call can write to the database; a
  // missing road, in contrast, is an error.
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
  // The key comes from the way selected in the tree of branch lines; HaulWayKey in the parameters
  // is ignored.
  UpdateHaulWay(CurrentAs<THaulWay>(Branches.CurrentWay(), "путь")->Params().HaulWayKey, p);
}

void TdtmdlORB::DeleteHaulWay(TORBBranches& Branches) {
  ExecKeyStatement(sqlDeleteHaulWay, CurrentAs<THaulWay>(Branches.CurrentWay(), "путь")->Params().HaulWayKey);
}

std::vector<int> TdtmdlORB::BlocksGroupToBase(const TBlockParams& p, const std::vector<std::string>& SignOrdins) {
  // Import code matches the keys to the block sections by position, so their order counts. It also
  // allows for more or fewer keys than expected.
  return GroupToBase(*this, BlocksGroupCommand(p, SignOrdins), "BLOCKS_KEYS");
}

void TdtmdlORB::UpdateBlock(const TBlockParams& p) { StoreRecord(*this, sqlUpdateBlock, records::Blocks(), p); }

void TdtmdlORB::UpdateBlocksGroup(int WayKey, const TBlockParams& p) {
  // Only the values listed are sent for the way's block sections. Names, signals, coordinates,
  // road and division in the parameters have no effect here; they go through UpdateBlock.
  RunOperation([&] {
    SendFastSQL(SqlFormat(sqlUpdateBlocksGroup,
                          {WayKey, p.SupplyFreq, p.KPT, p.Tonal, p.DielectricJoint, p.AutoCorrection, p.SignalOffset}));
  });
}

void TdtmdlORB::UpdateBlocksGroup(TORBBranches& Branches, const TBlockParams& p) {
  UpdateBlocksGroup(CurrentAs<THaulWay>(Branches.CurrentWay(), "путь")->Params().HaulWayKey, p);
}

void TdtmdlORB::DeleteBlocks(TORBBranches& Branches) {
  // The selected block section only serves to find the way: the statement is run for the way's
  // key, not for that of the block section.
  TBlock* block = CurrentAs<TBlock>(Branches.CurrentBlock(), "блок-участок");
  // When the parent object is not a haul way, the way's key stored in the block section's own
  // record is used instead.
  auto* way = dynamic_cast<THaulWay*>(block->Way());
  ExecKeyStatement(sqlDeleteWayBlocks, way ? way->Params().HaulWayKey : block->Params().WayKey);
}

std::vector<int> TdtmdlORB::TranslGroupToBase(const TTranslationParams& p, const std::vector<std::string>& SignOrdins) {
  return GroupToBase(*this, TranslGroupCommand(p, SignOrdins), "TRANSLS_KEYS");
}

void TdtmdlORB::UpdateTransl(const TTranslationParams& p) {
  StoreRecord(*this, sqlUpdateTransl, records::Translations(), p);
}

void TdtmdlORB::DeleteTransls(TORBBranches& Branches) {
  // The key is that of the block section, so no particular translation has to be selected.
  ExecKeyStatement(sqlDeleteBlockTransls, CurrentAs<TBlock>(Branches.CurrentBlock(), "блок-участок")->Params().BlockKey);
}

std::vector<int> TdtmdlORB::JTCSToBase(const TJTCParams& p, const std::vector<std::string>& JTCsNames,
                                       const std::vector<std::string>& Ordins, const std::vector<std::string>& Freqs,
                                       const std::vector<std::string>& Modulations) {
  return GroupToBase(*this, JTCGroupCommand(p, JTCsNames, Ordins, Freqs, Modulations), "JTCS_KEYS");
}

void TdtmdlORB::UpdateJTC(const TJTCParams& p) { StoreRecord(*this, sqlUpdateJTC, records::JTCs(), p); }

void TdtmdlORB::DeleteJTCs(TORBBranches& Branches) {
  ExecKeyStatement(sqlDeleteBlockJTCs, CurrentAs<TBlock>(Branches.CurrentBlock(), "блок-участок")->Params().BlockKey);
}

void TdtmdlORB::UpdateTC(const TTCParams& p) {
  RunStatement([&] { SendFastSQL(TCNameCommand(p)); });
}

void TdtmdlORB::SautToBase(TSautParams& p) {
  // ParentKey must be set by the caller, to a block section or, with StationsPoint 1, to a
  // station; the new SautKey is left in the record.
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
    // The key is drawn here rather than by the statement, so it can be returned without reading
    // anything back. If the operation fails the exception leaves the method and no key is
    // returned.
    key = NewObjectKey("ROUTE");
    SendFastSQL(SqlFormat(sqlCreateRoute, {key, RouteString, RouteName}));
  });
  return key;
}

int TdtmdlORB::InvertRouteToBase(int RouteKey) {
  int key = 0;
  RunOperation([&] {
    key = NewObjectKey("ROUTE");
    // The existing route comes first and the key for the new one second; swapped, the statement
    // would look for a route that does not exist yet.
    SendFastSQL(SqlFormat(sqlCreateInvertRoute, {RouteKey, key}));
  });
  return key;
}

int TdtmdlORB::InvertRouteToBase(TORBBranches& Branches) {
  return InvertRouteToBase(CurrentLine(Branches).RouteParams().RouteKey);
}

void TdtmdlORB::UpdateRoute(const TRouteParams& p) {
  StoreNamedLine(*this, true, p.RouteKey, p.Name, sqlUpdateRoute, records::Routes(), p);
}

ENameTaken::ENameTaken(bool route, const std::string& name)
    : ERailObjError((route ? "Маршрут \"" : "Ветка \"") + Trim(name) +
                    "\" уже есть в БД: названия не повторяются, введите другое название.") {}

void TdtmdlORB::CheckLineNameFree(bool route, int key, const std::string& name) {
  const std::string trimmed = Trim(name);
  // A blank name is let through, so several unnamed lines can exist side by side as far as this
  // check goes.
  if (trimmed.empty()) return;
  // The line's own key is excluded so that it can be saved again under its present name. Case and
  // outer blanks do not count: "Main " and "MAIN" clash. The cast gives the parameter a type,
  // which Firebird cannot work out for a bare parameter inside UPPER.
  const char* text = route ? "select first 1 ROUTE_KEY from ROUTES where ROUTE_KEY <> ? and "
                             "UPPER(TRIM(NAME)) = UPPER(CAST(? AS VARCHAR(63)))"
                           : "select first 1 BRANCH_KEY from BRANCH_LINES where BRANCH_KEY <> ? and "
                             "UPPER(TRIM(NAME)) = UPPER(CAST(? AS VARCHAR(63)))";
  bool taken = false;
  ForEachFastRecord(SqlCommand(text, {static_cast<long long>(key), trimmed}), [&] { taken = true; });
  if (taken) throw ENameTaken(route, trimmed);
}

void TdtmdlORB::RethrowNameTaken(const std::exception& e, bool route, const std::string& name) {
  // Returning without a throw means "not a name clash", and the caller then has to pass the
  // exception on itself.
  auto* db = dynamic_cast<const EDatabaseError*>(&e);
  if (!db) return;
  const auto& codes = db->Codes();
  // The code may be the error's main one or sit further down its list, so both are searched.
  auto has = [&](long c) { return db->GdsCode() == c || std::find(codes.begin(), codes.end(), c) != codes.end(); };
  // Firebird reports a duplicate under one code for a unique index and under another for a unique
  // or primary key constraint.
  if (has(isc_no_dup) || has(isc_unique_key_violation)) throw ENameTaken(route, name);
}

std::vector<std::string> TdtmdlORB::RoutesThrough(int BranchKey, int StnKey) {
  std::vector<std::string> names;
  // With StnKey 0 or below, the routes over any haul of the line are listed; otherwise only those
  // with a haul of the line that begins or ends at the station's node. "distinct" is needed
  // because a route over five hauls of the line would otherwise appear five times.
  const std::string text =
      "select distinct TRIM(R.NAME) from ROUTES R join ROUTE_HAULS RH on RH.ROUTE_KEY = R.ROUTE_KEY "
      "join HAULS H on H.HAUL_KEY = RH.HAUL_KEY where H.BRANCH_KEY = ?" +
      std::string(StnKey > 0 ? " and exists (select 1 from BRANCH_NODES N where N.BRANCH_KEY = H.BRANCH_KEY and "
                               "N.STN_KEY = ? and N.NODE_KEY in (H.EVEN_NODE_KEY, H.ODD_NODE_KEY))"
                             : "") +
      " order by 1";
  // The number of values has to follow the text: the station's key is bound only when its
  // condition was added.
  const SqlCommand cmd = StnKey > 0 ? SqlCommand(text, {static_cast<long long>(BranchKey), static_cast<long long>(StnKey)})
                                    : SqlCommand(text, {static_cast<long long>(BranchKey)});
  // The column is an expression without a name of its own, so it is read by position.
  RunOperation([&] { ForEachFastRecord(cmd, [&] { names.push_back(FastStatement()->Field(0).AsString()); }); });
  return names;
}

void TdtmdlORB::DeleteRoute(TORBBranches& Branches) {
  ExecKeyStatement(sqlDeleteRoute, CurrentLine(Branches).RouteParams().RouteKey);
}

// ------------------------------------------------- branch files

namespace {

// Thrown out of an import step when the user chose to stop.
struct ImportStopped {};

}  // namespace

bool TdtmdlORB::AskContinue(const std::exception& e) {
  // OK means go on and Cancel means stop. Prompts is used without a test here, so callers make
  // sure it is set before they ask.
  std::string text = FormatPoint("Ошибка при загрузке ветки: %s.\r\nПродолжить загрузку?", {CutExceptionText(e.what())});
  return Prompts->AskOkCancel("Загрузка ветки из файла", text);
}

// The contents of one haul of a branch file under the new haul. False when the
// user stopped the import.
bool TdtmdlORB::StoreHaulContent(THaul& Haul, int NewHaulKey) {
  // A refused batch leaves nothing behind, so the object-by-object way can start from the empty
  // haul without storing anything twice. Failures within a batch are not shown to the user; they
  // come up again there, this time with a question.
  if (BatchImport && StoreHaulContentAtOnce(Haul, NewHaulKey)) return true;
  return StoreHaulObjects(Haul, NewHaulKey);
}

// Whether the road and division of a block section need nothing of
// CheckDivision (no division to add, no road to look for), known for the
// import under way.
bool TdtmdlORB::DivisionPresent(int RoadKey, int Division) {
  if (RoadKey <= 0 || Division <= 0) return true;
  // Only positive answers are remembered. A missing division is looked up anew each time, because
  // CheckDivision may have added it for an earlier haul.
  if (importDivisions_.count({RoadKey, Division})) return true;
  const int index = RoadIndexByKey(RoadKey);
  // Looks only at the roads already loaded: it neither reloads the list nor adds anything, both of
  // which are left to CheckDivision. The answer false is thus merely "not known to be there".
  if (index < 0 || !fRailDivisionsList_[static_cast<std::size_t>(index)]->ExistsDivision(Division)) return false;
  importDivisions_.insert({RoadKey, Division});
  return true;
}

// The contents of a haul in a few statements, each of many objects, stored
// all or nothing (a savepoint of their own): the ways with their block
// sections, the block sections' own values with their translations and
// tonal circuits, then the values of those and the track circuits, SAUT
// points and other objects. Every object is stored by the same statement,
// with the same values and under a key of the same generator in the same
// order as object by object, so the rows are the same. False, with nothing
// stored, when a statement fails or a block section's division is not in
// the database yet: the objects are then stored one by one, whose failures
// are asked about.
bool TdtmdlORB::StoreHaulContentAtOnce(THaul& Haul, int NewHaulKey) {
  try {
    for (int w = 0; w < Haul.WaysCount(); ++w) {
      const THaulWay& way = *Haul.GetWay(w);
      for (int j = 0; j < way.BlocksCount(); ++j) {
        const TBlockParams& fb = way.GetBlock(j)->Params();
        // One unknown division sends the whole haul to the object-by-object way, where
        // CheckDivision adds it. Later hauls with the same division can then go in batches again.
        if (!DivisionPresent(fb.RoadKey, fb.Division)) return false;
      }
    }
    RunOperation([&] { StoreHaulBatches(Haul, NewHaulKey); });
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TdtmdlORB::StoreHaulBatches(THaul& Haul, int NewHaulKey) {
  const int ways = Haul.WaysCount();
  // The points and objects are counted first so that their keys come in one request. The loops
  // below that use the keys up run over the same ways and block sections in the same order.
  int sauts = 0, others = 0;
  for (int w = 0; w < ways; ++w) {
    const THaulWay& way = *Haul.GetWay(w);
    for (int j = 0; j < way.BlocksCount(); ++j) sauts += way.GetBlock(j)->SautPaintsCount();
    others += way.OtherObjectsCount();
  }
  const std::vector<std::vector<int>> keys = NewObjectKeys({{"HAUL_WAY", ways}, {"SAUT", sauts}, {"OTHER_OBJECT", others}});
  const std::vector<int>& wayKeys = keys[0];
  auto sautKey = keys[1].begin();
  auto otherKey = keys[2].begin();
  // Marks a way or block section for which no group procedure was put in the batch; it cannot be
  // taken for a position among the batch's values.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // Characters of a list of n keys at the most.
  auto keysChars = [](int n) { return static_cast<std::size_t>(n) * 12 + 16; };

  // The ways and their block sections.
  SqlBatch ways1;
  // Kept to the end, since the other objects stored in the last batch need the new keys of their
  // ways.
  std::vector<THaulWayParams> wayRows(static_cast<std::size_t>(ways));
  std::vector<std::size_t> blocksResult(static_cast<std::size_t>(ways), kNone);
  for (int w = 0; w < ways; ++w) {
    const THaulWay& way = *Haul.GetWay(w);
    THaulWayParams& wp = wayRows[static_cast<std::size_t>(w)];
    wp = way.Params();
    wp.HaulKey = NewHaulKey;
    wp.HaulWayKey = wayKeys[static_cast<std::size_t>(w)];
    ways1.Add(records::RecordStatement(sqlInsertHaulWay, records::HaulWays(), wp));
    if (way.BlocksCount() > 0) {
      // The first block section stands for the whole group, with its way changed to the new one.
      TBlockParams first = way.GetBlock(0)->Params();
      first.WayKey = wp.HaulWayKey;
      // AddValue gives the position of this answer among the values RunBatch returns. The size
      // given is an upper bound: an int takes at most 11 characters with its sign, plus a blank,
      // so ten block sections get 10 * 12 + 16 = 136.
      blocksResult[static_cast<std::size_t>(w)] =
          ways1.AddValue(BlocksGroupCommand(first, WayBlockOrdinates(way)), keysChars(way.BlocksCount()));
    }
  }
  std::vector<std::string> values = RunBatch(ways1);
  std::vector<std::vector<int>> blockKeys(static_cast<std::size_t>(ways));
  std::vector<int> allBlocks;
  for (int w = 0; w < ways; ++w) {
    const std::size_t r = blocksResult[static_cast<std::size_t>(w)];
    if (r == kNone) continue;
    std::vector<int>& bk = blockKeys[static_cast<std::size_t>(w)];
    bk = GroupKeys(values[r]);
    // Surplus keys are cut off: five keys for four block sections leave four. With fewer keys than
    // block sections the list stays short, and the loops below, which run over the keys, pass over
    // the rest of the file's block sections.
    bk.resize(std::min(bk.size(), static_cast<std::size_t>(Haul.GetWay(w)->BlocksCount())));
    allBlocks.insert(allBlocks.end(), bk.begin(), bk.end());
  }

  // The block sections' own values, their translations and tonal circuits.
  const std::map<int, TBlockParams> blockRows =
      ReadRows(*this, "BLOCKS", "BLOCK_KEY", &TBlockParams::BlockKey, allBlocks, records::Blocks());
  SqlBatch blocks;
  std::vector<std::vector<std::size_t>> translResult(static_cast<std::size_t>(ways)), jtcResult(static_cast<std::size_t>(ways));
  for (int w = 0; w < ways; ++w) {
    const THaulWay& way = *Haul.GetWay(w);
    const std::vector<int>& bk = blockKeys[static_cast<std::size_t>(w)];
    translResult[static_cast<std::size_t>(w)].assign(bk.size(), kNone);
    jtcResult[static_cast<std::size_t>(w)].assign(bk.size(), kNone);
    for (std::size_t j = 0; j < bk.size(); ++j) {
      const TBlock& fileBlock = *way.GetBlock(static_cast<int>(j));
      // Starting from the stored row keeps the columns TakeFileBlock does not set; the update
      // writes a whole record, so they must carry their present values.
      TBlockParams row = RowOf(blockRows, bk[j]);
      TakeFileBlock(row, fileBlock.Params());
      blocks.Add(records::RecordStatement(sqlUpdateBlock, records::Blocks(), row));
      if (fileBlock.TranslationsCount() > 0) {
        TTranslationParams first = fileBlock.GetTranslation(0)->Params();
        first.BlockKey = bk[j];
        // The translations and circuits can share this batch with the block section's update
        // because they need only its key, which the first batch has already answered.
        translResult[static_cast<std::size_t>(w)][j] = blocks.AddValue(
            TranslGroupCommand(first, BlockTranslOrdinates(fileBlock)), keysChars(fileBlock.TranslationsCount()));
      }
      if (fileBlock.JTCsCount() > 0) {
        const TJTCLists l = BlockJTCLists(fileBlock);
        TJTCParams first = fileBlock.GetJTC(0)->Params();
        first.BlockKey = bk[j];
        jtcResult[static_cast<std::size_t>(w)][j] = blocks.AddValue(
            JTCGroupCommand(first, l.Names, l.Ordins, l.Freqs, l.Mods), keysChars(fileBlock.JTCsCount()));
      }
    }
  }
  // The old answers are replaced here. From now on positions come from translResult and jtcResult;
  // those in blocksResult no longer fit.
  values = RunBatch(blocks);
  std::vector<std::vector<std::vector<int>>> translKeys(static_cast<std::size_t>(ways)), jtcKeys(static_cast<std::size_t>(ways));
  std::vector<int> allTransls, allJTCs;
  for (int w = 0; w < ways; ++w) {
    const THaulWay& way = *Haul.GetWay(w);
    const std::size_t n = blockKeys[static_cast<std::size_t>(w)].size();
    translKeys[static_cast<std::size_t>(w)].resize(n);
    jtcKeys[static_cast<std::size_t>(w)].resize(n);
    for (std::size_t j = 0; j < n; ++j) {
      const TBlock& fileBlock = *way.GetBlock(static_cast<int>(j));
      if (const std::size_t r = translResult[static_cast<std::size_t>(w)][j]; r != kNone) {
        std::vector<int>& tk = translKeys[static_cast<std::size_t>(w)][j];
        // The same handling as for the block sections: keys beyond the file's count are dropped,
        // and missing ones shorten the list.
        tk = GroupKeys(values[r]);
        tk.resize(std::min(tk.size(), static_cast<std::size_t>(fileBlock.TranslationsCount())));
        allTransls.insert(allTransls.end(), tk.begin(), tk.end());
      }
      if (const std::size_t r = jtcResult[static_cast<std::size_t>(w)][j]; r != kNone) {
        std::vector<int>& jk = jtcKeys[static_cast<std::size_t>(w)][j];
        jk = GroupKeys(values[r]);
        jk.resize(std::min(jk.size(), static_cast<std::size_t>(fileBlock.JTCsCount())));
        allJTCs.insert(allJTCs.end(), jk.begin(), jk.end());
      }
    }
  }

  // The values of the translations and tonal circuits, the track circuits'
  // names, the SAUT points and the other objects.
  const std::map<int, TTranslationParams> translRows = ReadRows(*this, "BLOCK_TRANSLATIONS", "TRANSL_KEY",
                                                                &TTranslationParams::TranslKey, allTransls,
                                                                records::Translations());
  const std::map<int, TJTCParams> jtcRows =
      ReadRows(*this, "JTCS", "JTC_KEY", &TJTCParams::JTCKey, allJTCs, records::JTCs());
  // These statements need the keys answered by the second batch, so they could not have gone into
  // it.
  SqlBatch rest;
  for (int w = 0; w < ways; ++w) {
    const THaulWay& way = *Haul.GetWay(w);
    const std::vector<int>& bk = blockKeys[static_cast<std::size_t>(w)];
    for (std::size_t j = 0; j < bk.size(); ++j) {
      const TBlock& fileBlock = *way.GetBlock(static_cast<int>(j));
      const std::vector<int>& tk = translKeys[static_cast<std::size_t>(w)][j];
      for (std::size_t t = 0; t < tk.size(); ++t) {
        TTranslationParams row = RowOf(translRows, tk[t]);
        TakeFileTransl(row, fileBlock.GetTranslation(static_cast<int>(t))->Params());
        rest.Add(records::RecordStatement(sqlUpdateTransl, records::Translations(), row));
      }
      // Uses the shortened list of translation keys, so a circuit whose translation was not stored
      // is left out.
      for (const TTCParams& tc : BlockCircuits(fileBlock, bk[j], tk)) rest.Add(TCNameCommand(tc));
      const std::vector<int>& jk = jtcKeys[static_cast<std::size_t>(w)][j];
      for (std::size_t k = 0; k < jk.size(); ++k) {
        TJTCParams row = RowOf(jtcRows, jk[k]);
        TakeFileJTC(row, fileBlock.GetJTC(static_cast<int>(k))->Params());
        rest.Add(records::RecordStatement(sqlUpdateJTC, records::JTCs(), row));
      }
      for (int s = 0; s < fileBlock.SautPaintsCount(); ++s) {
        TSautParams sp = fileBlock.GetSautPoint(s)->Params();
        sp.ParentKey = bk[j];
        // Cannot run past the end: the count covered every block section of the file, while this
        // loop may visit fewer. Keys left over are simply not used.
        sp.SautKey = *sautKey++;
        rest.Add(records::RecordStatement(sqlInsertSaut, records::SautPoints(), sp));
      }
    }
    for (int o = 0; o < way.OtherObjectsCount(); ++o) {
      TOtherObjectParams op = way.GetOtherObject(o)->Params();
      op.ParentKey = wayRows[static_cast<std::size_t>(w)].HaulWayKey;
      op.OthObjKey = *otherKey++;
      rest.Add(records::RecordStatement(sqlInsertOtherObj, records::OtherObjects(), op));
    }
  }
  RunBatch(rest);
}

// The contents of a haul object by object, each step asked about when it
// fails: its own statements are taken back and the user skips it or stops
// the import (false).
bool TdtmdlORB::StoreHaulObjects(THaul& Haul, int NewHaulKey) {
  // One step the user is asked about when it fails: its own statements are
  // taken back and the user skips it (true) or stops the import.
  auto asked = [&](const std::function<void()>& step) -> bool {
    // By its result the step either went through (true) or failed and was skipped (false).
    // Stopping does not come back as a value: it leaves as ImportStopped, which is not a
    // std::exception and so cannot be mistaken for a failure by a handler of those.
    try {
      RunOperation(step);
      return true;
    } catch (const ImportStopped&) {
      throw;
    } catch (const std::exception& e) {
      // With nobody to ask, the error goes on to the caller and ends the whole import.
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
      // Skipping a way skips everything on it, as its contents would have no parent. On success
      // InsertNew has left the new key in wp.
      if (!asked([&] { HaulWayToBase(wp); })) continue;
      std::vector<int> blockKeys;
      if (way.BlocksCount() > 0) {
        TBlockParams first = way.GetBlock(0)->Params();
        first.WayKey = wp.HaulWayKey;
        // If this step is skipped, the rest of the way goes with it, the other objects too,
        // because the loop moves on to the next way. The division is checked first, as the group
        // is stored with it.
        if (!asked([&] {
              CheckDivision(first.RoadKey, first.Division);
              blockKeys = BlocksGroupToBase(first, WayBlockOrdinates(way));
            }))
          continue;
      }
      // Bounded by both counts, as the procedure may answer more or fewer keys than the file has
      // block sections.
      for (int j = 0; j < way.BlocksCount() && j < static_cast<int>(blockKeys.size()); ++j) {
        const TBlock& fileBlock = *way.GetBlock(j);
        const int blockKey = blockKeys[static_cast<std::size_t>(j)];
        // Read, change and write form one step, so a failure leaves the row as the group made it.
        // Skipping it also skips the translations, circuits and SAUT points of this block section,
        // but not the next one.
        if (!asked([&] {
              TBlockParams row;
              GetBlockParams(blockKey, row);
              TakeFileBlock(row, fileBlock.Params());
              // Repeated for each block section, since the check before the group covered only the
              // first one's road and division.
              CheckDivision(row.RoadKey, row.Division);
              UpdateBlock(row);
            }))
          continue;
        // Translations and the names of the track circuits they end.
        std::vector<int> translKeys;
        if (fileBlock.TranslationsCount() > 0) {
          TTranslationParams first = fileBlock.GetTranslation(0)->Params();
          first.BlockKey = blockKey;
          // When this is skipped translKeys normally stays empty, and BlockCircuits then leaves
          // out the names that belong to translations.
          if (asked([&] { translKeys = TranslGroupToBase(first, BlockTranslOrdinates(fileBlock)); })) {
            for (int t = 0; t < fileBlock.TranslationsCount() && t < static_cast<int>(translKeys.size()); ++t) {
              // The result is ignored on purpose of the loop: a skipped translation keeps the
              // values of its group, and the next one does not depend on it.
              asked([&] {
                TTranslationParams row;
                GetTranslParams(translKeys[static_cast<std::size_t>(t)], row);
                TakeFileTransl(row, fileBlock.GetTranslation(t)->Params());
                UpdateTransl(row);
              });
            }
          }
        }
        for (const TTCParams& tc : BlockCircuits(fileBlock, blockKey, translKeys)) asked([&] { UpdateTC(tc); });
        // Tonal track circuits.
        if (fileBlock.JTCsCount() > 0) {
          const TJTCLists l = BlockJTCLists(fileBlock);
          TJTCParams first = fileBlock.GetJTC(0)->Params();
          first.BlockKey = blockKey;
          std::vector<int> jtcKeys;
          if (asked([&] { jtcKeys = JTCSToBase(first, l.Names, l.Ordins, l.Freqs, l.Mods); })) {
            // A circuit whose own update is skipped still has the name, ordinate, frequency and
            // modulation it got from the lists.
            for (int k = 0; k < fileBlock.JTCsCount() && k < static_cast<int>(jtcKeys.size()); ++k) {
              asked([&] {
                TJTCParams row;
                GetJTCParams(jtcKeys[static_cast<std::size_t>(k)], row);
                TakeFileJTC(row, fileBlock.GetJTC(k)->Params());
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
        // These hang on the way itself and not on a block section, hence the key that
        // HaulWayToBase put into wp.
        op.ParentKey = wp.HaulWayKey;
        asked([&] { OtherObjToBase(op); });
      }
    }
  } catch (const ImportStopped&) {
    // Nothing is undone here: the steps that went through before the stop stay stored, and the
    // caller decides what follows.
    return false;
  }
  return true;
}

std::vector<std::string> TdtmdlORB::RunBatch(const SqlBatch& batch) {
  return batch.Run([&](const SqlBatch::Block& b) {
    std::vector<std::string> values;
    SendFastSQL(b.Cmd);
    // A block that promised values but brought no row is an error; reading fields that are not
    // there, or returning too few values, would put later answers in the wrong places.
    if (!b.Results.empty() && EofFast()) throw ERailObjError("Пакет операторов не вернул значений");
    // Result columns are numbered from R0 anew in each block: a block with three values is read as
    // R0, R1 and R2.
    for (std::size_t r = 0; r < b.Results.size(); ++r) values.push_back(FastFieldByName("R" + std::to_string(r)).AsString());
    // The row has to be finished with before the next block is sent through the same fast
    // statement.
    ResetFastFields();
    return values;
  });
}

int TdtmdlORB::BranchLineToBD(TBranchLine& BranchLine) {
  const int stations = BranchLine.StationsCount();
  // The first step makes a line out of two stations and the haul between them, so a single station
  // has nothing to start from.
  if (stations < 2) throw Exception("ветка содержит менее чем 2 станции");
  progress_.SetProc(&OnScriptProgressProc);
  progress_.Start("загрузка ветки из файла");
  // Stops the progress display on every way out, exceptions and early returns included.
  struct StopProgress {
    TScriptProgress& p;
    ~StopProgress() { p.Stop(); }
  } stop{progress_};

  int branchKey = -1;
  // Emptied before and after the import. What is remembered may include divisions added within
  // this very operation, and if that is undone they must not count as present next time.
  importDivisions_.clear();
  struct ForgetDivisions {
    std::set<std::pair<int, int>>& d;
    ~ForgetDivisions() { d.clear(); }
  } forget{importDivisions_};
  RunOperation([&] {
    TBranchParams bp = BranchLine.BranchParams();
    // A route or session line has no branch record of its own: the line runs
    // the way its hauls do.
    if (BranchLine.BranchType() != brtpBranch && BranchLine.HaulsCount() > 0)
      bp.Even = BranchLine.GetHaul(0)->Params().Even == 1 ? 1 : 0;
    // A new station's own SAUT points go with it; a station that is in the
    // database already keeps its own.
    auto stationSauts = [&](const TStation& fileStation, const TStationParams& stored, bool isNew) {
      // The answer is false only when the user chose to stop; a skipped point counts as going on.
      if (!isNew) return true;
      for (int s = 0; s < fileStation.SautPaintsCount(); ++s) {
        auto* point = dynamic_cast<TSaut*>(fileStation.SautPaintsList().Objects(s));
        if (!point) continue;
        TSautParams sp = point->Params();
        // The same kind of record serves block sections and stations; StationsPoint 1 tells that
        // the parent key is a station's.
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
    // Stations are matched by name alone. The key from the file is overwritten, because it says
    // nothing about this database.
    s1.StnKey = CheckStationUniq(s1.Name);
    s2.StnKey = CheckStationUniq(s2.Name);
    // To be noted now: BranchToBase puts the new key in place of the 0, after which a new station
    // could not be told from an old one.
    bool new1 = s1.StnKey == 0, new2 = s2.StnKey == 0;
    CheckDivision(bp.RoadKey, bp.Division);
    BranchToBase(bp, s1, s2, h);
    // Copied out before the first early return, so an import the user stops still returns the key
    // of the line that was begun.
    branchKey = bp.BranchKey;
    // This return ends the operation without an exception, so what has been stored so far is kept.
    // The direction and kilometre steps at the end are then not reached.
    if (!stationSauts(*BranchLine.GetStation(0), s1, new1)) return;
    if (!stationSauts(*BranchLine.GetStation(1), s2, new2)) return;
    if (BranchLine.HaulsCount() > 0 && !StoreHaulContent(*BranchLine.GetHaul(0), h.HaulKey)) return;
    // Whole-number steps: with five stations the first two count as 20, and the stations after
    // them bring it to 40, 60 and 80.
    progress_.Percent(100 / stations);
    int lastNode = s2.NodeKey;
    for (int i = 2; i < stations; ++i) {
      TStationParams prev = BranchLine.GetStation(i - 1)->Params();
      prev.BranchKey = branchKey;
      // Tells StnAndHaulToBase that this station and its node are already stored, so only the node
      // named by lastNode is given its next haul.
      prev.StnKey = -1;
      prev.NodeKey = lastNode;
      TStationParams cur = BranchLine.GetStation(i)->Params();
      cur.BranchKey = branchKey;
      cur.StnKey = CheckStationUniq(cur.Name);
      cur.NodeKey = -1;
      bool isNew = cur.StnKey == 0;
      // Haul i - 1 joins stations i - 1 and i; haul 0 was stored with the first two stations.
      THaulParams haul = BranchLine.GetHaul(i - 1)->Params();
      haul.BranchKey = branchKey;
      AddStation(bp, prev, cur, haul);
      // AddStation has put the new node's key here; the next round hangs its haul on it.
      lastNode = cur.NodeKey;
      if (!stationSauts(*BranchLine.GetStation(i), cur, isNew)) return;
      if (!StoreHaulContent(*BranchLine.GetHaul(i - 1), haul.HaulKey)) return;
      progress_.Percent(i * 100 / stations);
    }
    // The line's direction of movement with its kilometres, then the
    // kilometre lengths of the file.
    int dirKey = GetDirKey(branchKey);
    // A direction the line has already is kept, and only the kilometre lengths below are applied
    // to it.
    if (dirKey <= 0) {
      dirKey = NewObjectKey("DIRECTION");
      int oddNode = -1, evenNode = -1;
      SendFastSQL(SqlFormat(sqlImportDirNodes, {branchKey}));
      // The lowest node becomes the odd end and the highest the even end, whichever way the line
      // runs.
      if (!EofFast()) oddNode = FastFieldByName("NODE_KEY").AsInteger();
      ResetFastFields();
      SendFastSQL(SqlFormat(sqlImportDirNodesDesc, {branchKey}));
      if (!EofFast()) evenNode = FastFieldByName("NODE_KEY").AsInteger();
      ResetFastFields();
      SendFastSQL(SqlFormat(sqlImportInsertDirection, {dirKey, oddNode, evenNode, branchKey}));
      SendFastSQL(SqlFormat(sqlImportBranchDir, {dirKey, branchKey}));
      SendFastSQL(SqlFormat(sqlImportNodesDir, {dirKey, branchKey}));
      SendFastSQL(SqlFormat(sqlImportHaulsDir, {dirKey, branchKey}));
      // Comes last, when the direction is stored and the line, its nodes and its hauls all refer
      // to it.
      SendFastSQL(SqlFormat(sqlImportFillKilometres, {dirKey}));
    }
    if (BranchLine.NodesDirectionsCount() > 0) {
      TNodesDirection* dir = BranchLine.GetNodesDirection(0);
      for (int k = 0; k < dir->KilometresCount(); ++k) {
        TKilometerParams km = dir->GetKilometer(k)->Params();
        // Lengths within half a millimetre of 1000 m are not sent: 1000.0004 is passed over,
        // 1000.001 is stored. Such a kilometre keeps the length the direction already has for it.
        if (std::fabs(km.KMLength - 1000.0) <= 0.0005) continue;
        // The file's direction key is replaced by that of the direction in this database before
        // the update.
        km.DirKey = dirKey;
        UpdateKilometer(km, true);
      }
    }
  });
  return branchKey;
}

int TdtmdlORB::BranchLineToBDFromFile(const std::string& BranchFileName) {
  // The reader creates the objects in the file by their class names, so the classes must be
  // registered before it runs.
  RegisterRailObjectClasses();
  TBranchLine line(nullptr);
  ReadComponentFromTextFile(BranchFileName, &line);
  return BranchLineToBD(line);
}

}  // namespace orb
