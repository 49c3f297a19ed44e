// Two editors on one database server: a private Firebird server on
// 127.0.0.1, two install roots, two data modules with their own connections,
// catalogues and parameter editors. One user's apply never undoes the
// other's stored change unseen.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>
#include <utility>

#include "branches/branch_lines_catalogue.h"
#include "database/tests/db_objects_support.h"
#include "editor/core/tests/editor_db_fixture.h"
#include "platform/cp1251.h"
#include "editor/core/branch_commands.h"
#include "editor/core/catalogue_view.h"
#include "editor/core/db_connection.h"
#include "editor/core/delete_objects.h"
#include "editor/core/editor_texts.h"
#include "editor/core/param_editor.h"
#include "editor/core/tools_dialog.h"
#include "model/prm_patterns.h"
#include "testing/firebird.h"
#include "testing/scripted_prompts.h"
#include "testing/time_scale.h"

namespace orb {
namespace {

namespace fs = std::filesystem;

// One user's editor: its data module, catalogue and parameter editor.
struct EditorSide {
  std::unique_ptr<TdtmdlORB> own;  // the second user's module (the first uses the test's)
  TdtmdlORB* dm = nullptr;
  ScriptedPrompts prompts;
  TORBBranches branches;
  std::unique_ptr<TCatalogueController> c;
  TEditorTexts texts;
  std::unique_ptr<TParamEditor> ed;

  void Open(TdtmdlORB& module, int branchKey) {
    dm = &module;
    dm->GetRoads();
    dm->SetFltrRoad(-1);
    dm->SetFltrDivis(-1);
    c = std::make_unique<TCatalogueController>(branches, dm, prompts);
    c->BDLoaded = [] { return true; };
    branches.OnLoadBranchData = [this](TBranchLine& line) { c->LoadBranchData(line); };
    c->FillRoads();
    c->RefreshDisplay(false, true);
    texts.SetBranches(&branches);
    ed = std::make_unique<TParamEditor>(branches, dm, *c, prompts, texts);
    branches.SelectBranch(branches.Lines(blkBranches).IndexOfObject(branches.FindBranchByKey(branchKey)));
    ASSERT_NE(branches.CurrentBranch(), nullptr);
  }
  ~EditorSide() {
    ed.reset();
    c.reset();
    branches.ClearLines();
  }
  THaul* Haul() { return dynamic_cast<THaul*>(branches.CurrentBranch()->GetBranchItem(1)); }
  TBlock* Block(int i) { return Haul()->GetWay(0)->GetBlock(i); }
  void Select(TRailObject* obj) {
    ASSERT_NE(obj, nullptr);
    branches.SelectObject(obj, false);
    ed->ShowObject(obj);
  }
  // "Редактировать", the values typed, "Применить".
  bool Edit(TRailObject* obj, std::initializer_list<std::pair<const char*, std::string>> values) {
    Begin(obj);
    return Finish(values);
  }
  void Begin(TRailObject* obj) {
    Select(obj);
    EXPECT_TRUE(ed->StartEdit());
  }
  // A double click on a way: all its block sections edited together.
  void BeginWayGroup() {
    Select(Haul()->GetWay(0));
    ed->EditAllWayBlocks = true;
    EXPECT_TRUE(ed->StartEdit());
    // The form starts empty: the user types the values the first section has.
    TStringList shown;
    shown.SetCommaText(Block(0)->ParamStrings());
    for (int i = 1; i < ed->Count(); ++i) {
      const std::string caption = ed->Rows()[static_cast<std::size_t>(i)].Caption;
      EXPECT_TRUE(ed->SetValue(i, shown.Values(caption))) << caption << " = " << shown.Values(caption);
    }
  }
  TRailObject* Station(int i) { return branches.CurrentBranch()->GetBranchItem(2 * i); }
  // The catalogue read again with the branch line (route when route) of the
  // key current.
  void ShowLine(int key, bool route = false) {
    c->CatalogueComboChange(route ? sbtRoutes : sbtBranches, true);
    c->SaveObject(rocBranch, key, key);
    c->RefreshDisplay(true, false);
    ASSERT_NE(branches.CurrentBranch(), nullptr);
    ASSERT_EQ(LineKey(*branches.CurrentBranch()), key);
    Select(branches.CurrentBranch());
  }
  TRailObject* Circuit(int block) { return Block(block)->GetTC(0); }
  bool Finish(std::initializer_list<std::pair<const char*, std::string>> values) {
    for (const auto& [caption, value] : values) {
      int row = ed->RowOf(caption);
      EXPECT_GE(row, 0) << caption;
      EXPECT_TRUE(ed->SetValue(row, value)) << caption << " = " << value;
    }
    return ed->Apply();
  }
  // The other item of a two-item pick list than the row shows.
  std::string OtherChoice(TRailObject* obj, const char* caption) {
    Select(obj);
    EXPECT_TRUE(ed->StartEdit());
    const TParamRow& r = ed->Rows()[static_cast<std::size_t>(ed->RowOf(caption))];
    std::string other;
    for (const auto& item : r.PickItems())
      if (item != r.Value && other.empty()) other = item;
    ed->Cancel();
    return other;
  }
};

// A case's name as a test's name: letters and digits kept, the rest '_'.
template <class TCase>
std::string CaseName(const ::testing::TestParamInfo<TCase>& i) {
  std::string n;
  for (char ch : std::string(i.param.name)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return n;
}

class SharedServerTest : public dbtest::ObjectsTest {
 protected:
  void SetUp() override {
    if (!fs::exists("/usr/sbin/firebird")) GTEST_SKIP() << "the Firebird server /usr/sbin/firebird is not installed";
    ObjectsTest::SetUp();
    server_ = testing::PrivateFirebirdServer::Get();
    ASSERT_NE(server_, nullptr) << testing::PrivateFirebirdServer::StartError();
    // The test's database moves onto the server.
    dm_.reset();
    remote_ = server_->RemoteName(dbtest::TemplateOnServer(*server_, Root()));
    UseServer(Root());
    dm_ = std::make_unique<TdtmdlORB>(TORBPro::orbproBDEditor);
    dm_->Connect("BDEDITOR");
    dm_->Prompts = &prompts_;

    ORBPrmPatterns().RestoreDefaultPatternTypes();
    AddRoad(1, "Северная", {7});
    branch_ = StoreBranch({{"Альфа", 10}, {"Бета", 12}}, 1, 1, 7);
    StoreBlocks(StoreEvenWay(FirstHaul(branch_), "1П", 10.1f, 11.9f).HaulWayKey, {"11.000"});
    Exec("update BLOCKS set NAME = 'БУ' || BLOCK_KEY, ROAD_KEY = 1, DIVISION = 7");

    // The second user: an install root of its own on the same server.
    root2_ = std::make_unique<testing::TempDir>("orb-second-user");
    UseServer(root2_->Path());
    {
      testing::ScopedEnv env("ORB_ROOT", root2_->Str());
      two_.own = std::make_unique<TdtmdlORB>(TORBPro::orbproBDEditor);
    }
    ASSERT_TRUE(two_.own->ModuleErrors().Empty()) << int(two_.own->ModuleErrors().Bits());
    two_.own->Connect("BDEDITOR");
    one_.Open(*dm_, branch_);
    two_.Open(*two_.own, branch_);
  }
  void TearDown() override {
    ORBPrmPatterns().RestoreDefaultPatternTypes();
    ObjectsTest::TearDown();
  }
  void UseServer(const fs::path& root) { dbtest::WriteServerDbSettings(root, *server_, remote_); }
  long long Column(const char* column, const char* table, const char* key, int value) {
    return Value(SqlCommand::Raw(std::string("select ") + column + " from " + table + " where " + key + " = " +
                                 std::to_string(value)));
  }

  testing::PrivateFirebirdServer* server_ = nullptr;
  std::string remote_;
  int branch_ = 0;
  std::unique_ptr<testing::TempDir> root2_;
  EditorSide one_, two_;
};

TEST_F(SharedServerTest, TwoUsersChangingDifferentValuesOfOneObjectKeepBoth) {
  const int haul = one_.Haul()->ObjKey();
  const long long traction = Column("TRACTION", "HAULS", "HAUL_KEY", haul);
  const long long single = Column("SINGLEWAY", "HAULS", "HAUL_KEY", haul);
  std::string newTraction = one_.OtherChoice(one_.Haul(), "Род тяги");
  std::string newSingle = two_.OtherChoice(two_.Haul(), "Однопутный");

  two_.Begin(two_.Haul());  // the second user shows the haul as read before the first apply
  ASSERT_TRUE(one_.Edit(one_.Haul(), {{"Род тяги", newTraction}})) << one_.prompts.Last().text;
  ASSERT_TRUE(two_.Finish({{"Однопутный", newSingle}})) << two_.prompts.Last().text;
  EXPECT_TRUE(two_.prompts.Records().empty()) << two_.prompts.Last().text;

  EXPECT_NE(Column("TRACTION", "HAULS", "HAUL_KEY", haul), traction);  // the first user's change is kept
  EXPECT_NE(Column("SINGLEWAY", "HAULS", "HAUL_KEY", haul), single);
  EXPECT_EQ(two_.ed->Value("Род тяги"), newTraction);  // and the second user now sees it
  EXPECT_EQ(two_.ed->Value("Однопутный"), newSingle);
}

TEST_F(SharedServerTest, BothChangingOneValueAskTheSecondBeforeItOverwrites) {
  const int block = one_.Block(0)->ObjKey();
  const char* offset = "Смещ. конца БУ от светоф., м";
  two_.Begin(two_.Block(0));  // editing began before the first user's apply
  ASSERT_TRUE(one_.Edit(one_.Block(0), {{offset, "10"}})) << one_.prompts.Last().text;
  ASSERT_EQ(Column("SIGNAL_OFFSET", "BLOCKS", "BLOCK_KEY", block), 10);

  // "Отмена": nothing written, the second user sees the stored value.
  two_.prompts.QueueAnswer(TPromptResult::Cancel);
  EXPECT_FALSE(two_.Finish({{offset, "20"}}));
  ASSERT_EQ(two_.prompts.Records().size(), 1u);
  const auto box = two_.prompts.Last();
  EXPECT_EQ(box.caption, kConflictTitle);
  EXPECT_EQ(box.buttons, TPromptButtons::OkCancel);
  EXPECT_NE(box.text.find("изменён другим пользователем"), std::string::npos) << box.text;
  EXPECT_NE(box.text.find(ObjectTitleOf(*two_.Block(0))), std::string::npos) << box.text;
  EXPECT_NE(box.text.find(std::string(offset) + ": 10"), std::string::npos) << box.text;
  EXPECT_EQ(Column("SIGNAL_OFFSET", "BLOCKS", "BLOCK_KEY", block), 10);
  EXPECT_FALSE(two_.ed->Editing);
  EXPECT_EQ(two_.ed->Value(offset), "10");

  // Seen and confirmed: the second user's value goes over it.
  one_.prompts.QueueAnswer(TPromptResult::Ok);
  two_.Begin(two_.Block(0));
  ASSERT_TRUE(one_.Edit(one_.Block(0), {{offset, "15"}}));
  two_.prompts.QueueAnswer(TPromptResult::Ok);
  EXPECT_TRUE(two_.Finish({{offset, "20"}})) << two_.prompts.Last().text;
  EXPECT_EQ(two_.prompts.Last().caption, kConflictTitle);
  EXPECT_NE(two_.prompts.Last().text.find(std::string(offset) + ": 15"), std::string::npos);
  EXPECT_EQ(Column("SIGNAL_OFFSET", "BLOCKS", "BLOCK_KEY", block), 20);
}

TEST_F(SharedServerTest, ARowAnotherUserHoldsOrDeletedIsReportedNotWaitedFor) {
  const int block = one_.Block(1)->ObjKey();
  // The first user's transaction holds the row.
  dm_->StartTransaction();
  dm_->SendFastSQL(SqlFormat("update BLOCKS set SIGNAL_OFFSET = 5 where BLOCK_KEY = %D", {block}));
  auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(two_.Edit(two_.Block(1), {{"Смещ. конца БУ от светоф., м", "7"}}));
  auto waited = std::chrono::steady_clock::now() - started;
  dm_->Rollback();
  EXPECT_LT(waited, testing::Scaled(std::chrono::seconds(20)));  // a bounded lock wait, not the server's endless one
  EXPECT_NE(two_.prompts.Last().text.find("сейчас изменяет другой пользователь"), std::string::npos)
      << two_.prompts.Last().text;
  EXPECT_TRUE(two_.ed->Editing);  // the typed value stays; applying again writes it
  EXPECT_EQ(two_.ed->Value("Смещ. конца БУ от светоф., м"), "7");
  EXPECT_TRUE(two_.ed->Apply()) << two_.prompts.Last().text;
  EXPECT_EQ(Column("SIGNAL_OFFSET", "BLOCKS", "BLOCK_KEY", block), 7);

  // Deleted by the first user: the second is told, nothing is made up.
  const int way = one_.Haul()->GetWay(0)->ObjKey();
  two_.Begin(two_.Block(0));
  Exec(SqlFormat(sqlDeleteWayBlocks, {way}));
  EXPECT_FALSE(two_.Finish({{"Смещ. конца БУ от светоф., м", "9"}}));
  EXPECT_NE(two_.prompts.Last().text.find("удалён из БД другим пользователем"), std::string::npos)
      << two_.prompts.Last().text;
  EXPECT_FALSE(two_.ed->Editing);
  EXPECT_EQ(Count("BLOCKS", "WAY_KEY = " + std::to_string(way)), 0);
}

}  // namespace
}  // namespace orb

namespace orb {
namespace {

TEST_F(SharedServerTest, AnObjectSelectedAgainShowsWhatAnotherUserStored) {
  struct TCase {
    std::function<TRailObject*(EditorSide&)> object;
    const char* caption;
    std::string value;
  };
  const TCase cases[] = {
      {[](EditorSide& u) { return static_cast<TRailObject*>(u.Block(0)); }, "Смещ. конца БУ от светоф., м", "12"},
      {[](EditorSide& u) { return u.Circuit(0); }, "Название", "1П-В"},
      {[](EditorSide& u) { return u.Station(0); }, "Ордината оси, км", one_.texts.StringFromOrdinate(9.5f)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.caption);
    two_.Select(c.object(two_));
    EXPECT_NE(two_.ed->Value(c.caption), c.value);
    ASSERT_TRUE(one_.Edit(c.object(one_), {{c.caption, c.value}})) << one_.prompts.Last().text;
    two_.Select(two_.Block(1));
    two_.Select(c.object(two_));
    EXPECT_EQ(two_.ed->Value(c.caption), c.value);
  }
}

TEST_F(SharedServerTest, AfterAServerRestartTheLossIsToldAndTheEditInProgressIsKept) {
  const char* offset = "Смещ. конца БУ от светоф., м";
  const int block = one_.Block(0)->ObjKey();
  two_.Begin(two_.Block(0));
  ASSERT_TRUE(server_->Restart());

  // The catalogue of the first user: read again at once over a connection
  // made anew, never an empty database.
  EXPECT_NO_THROW(one_.c->RefreshDisplay(false, false));
  EXPECT_NE(one_.c->EmptyNotice(), "В текущей БД нет веток!");
  EXPECT_GT(one_.branches.BranchCount(), 0);

  // The second user's apply (a write is never repeated unseen): told, the
  // typed value kept; applying again writes it.
  EXPECT_FALSE(two_.Finish({{offset, "33"}}));
  EXPECT_NE(two_.prompts.Last().text.find("Потеряно соединение с сервером!"), std::string::npos)
      << two_.prompts.Last().text;
  EXPECT_TRUE(two_.ed->Editing);
  EXPECT_EQ(two_.ed->Value(offset), "33");
  EXPECT_TRUE(two_.ed->Apply()) << two_.prompts.Last().text;
  EXPECT_EQ(Column("SIGNAL_OFFSET", "BLOCKS", "BLOCK_KEY", block), 33);
}

}  // namespace
}  // namespace orb

namespace orb {
namespace {

// One object both users edit: the second began editing before the first
// applied. What the first stored is kept, or the second is told before
// anything is written over it.
struct TConcurrentEdit {
  const char* name;
  std::function<TRailObject*(EditorSide&)> object;
  bool wayGroup;  // the second user edits all block sections of the way
  const char* firstCaption;
  std::function<std::string(EditorSide&)> firstValue;
  const char* secondCaption;
  std::function<std::string(EditorSide&)> secondValue;
  // Filled with the object's key: 1 when the first user's value is stored.
  const char* firstStored;
  const char* secondStored;  // 1 when the second user's value is stored
  bool told;                 // the second is asked first
  TPromptResult answer;      // and answers so
};

std::string Text(const char* s) { return s; }

void PrintTo(const TConcurrentEdit& c, std::ostream* os) { *os << c.name; }

const TConcurrentEdit kConcurrentEdits[] = {
    {"whole way over a section's offset, cancelled", [](EditorSide& u) { return u.Block(1); }, true,
     "Смещ. конца БУ от светоф., м", [](EditorSide&) { return Text("10"); }, "Смещ. конца БУ от светоф., м",
     [](EditorSide&) { return Text("20"); }, "select count(*) from BLOCKS where BLOCK_KEY = %D and SIGNAL_OFFSET = 10",
     "select count(*) from BLOCKS where BLOCK_KEY = %D and SIGNAL_OFFSET = 20", true, TPromptResult::Cancel},
    {"whole way over a section's offset, confirmed", [](EditorSide& u) { return u.Block(1); }, true,
     "Смещ. конца БУ от светоф., м", [](EditorSide&) { return Text("10"); }, "Смещ. конца БУ от светоф., м",
     [](EditorSide&) { return Text("20"); }, "select count(*) from BLOCKS where BLOCK_KEY = %D and SIGNAL_OFFSET = 10",
     "select count(*) from BLOCKS where BLOCK_KEY = %D and SIGNAL_OFFSET = 20", true, TPromptResult::Ok},
    {"track circuit name over a name, cancelled", [](EditorSide& u) { return u.Circuit(0); }, false, "Название",
     [](EditorSide&) { return Text("1П-А"); }, "Название", [](EditorSide&) { return Text("1П-Б"); },
     "select count(*) from BLOCKS where BLOCK_KEY = %D and TC_NAME = '1П-А'",
     "select count(*) from BLOCKS where BLOCK_KEY = %D and TC_NAME = '1П-Б'", true, TPromptResult::Cancel},
    {"track circuit name over a name, confirmed", [](EditorSide& u) { return u.Circuit(0); }, false, "Название",
     [](EditorSide&) { return Text("1П-А"); }, "Название", [](EditorSide&) { return Text("1П-Б"); },
     "select count(*) from BLOCKS where BLOCK_KEY = %D and TC_NAME = '1П-А'",
     "select count(*) from BLOCKS where BLOCK_KEY = %D and TC_NAME = '1П-Б'", true, TPromptResult::Ok},
    {"way name beside wrong-way travel", [](EditorSide& u) { return static_cast<TRailObject*>(u.Haul()->GetWay(0)); },
     false, "Название", [](EditorSide&) { return Text("1П-Н"); }, "Возм. движ. по неправ. пути",
     [](EditorSide&) { return Text("да"); }, "select count(*) from HAUL_WAYS where HAUL_WAY_KEY = %D and NAME = '1П-Н'",
     "select count(*) from HAUL_WAYS where HAUL_WAY_KEY = %D and WRONG_WAY = 1", false, TPromptResult::Ok},
    {"station name beside an axis ordinate", [](EditorSide& u) { return u.Station(0); }, false, "Ордината оси, км",
     [](EditorSide& u) { return u.texts.StringFromOrdinate(9.5f); }, "Название",
     [](EditorSide&) { return Text("Альфа-2"); },
     "select count(*) from BRANCH_NODES where STN_KEY = %D and AXIS_ORDINATE between 9.4995 and 9.5005",
     "select count(*) from STATIONS where STN_KEY = %D and NAME = 'Альфа-2'", false, TPromptResult::Ok},
    {"station axis ordinate over an ordinate, cancelled", [](EditorSide& u) { return u.Station(0); }, false,
     "Ордината оси, км", [](EditorSide& u) { return u.texts.StringFromOrdinate(9.5f); }, "Ордината оси, км",
     [](EditorSide& u) { return u.texts.StringFromOrdinate(9.25f); },
     "select count(*) from BRANCH_NODES where STN_KEY = %D and AXIS_ORDINATE between 9.4995 and 9.5005",
     "select count(*) from BRANCH_NODES where STN_KEY = %D and AXIS_ORDINATE between 9.2495 and 9.2505", true,
     TPromptResult::Cancel},
};

class ConcurrentEditTest : public SharedServerTest, public ::testing::WithParamInterface<TConcurrentEdit> {};

TEST_P(ConcurrentEditTest, TheSecondUserNeverUndoesTheFirstUnseen) {
  const TConcurrentEdit& c = GetParam();
  TRailObject* mine = c.object(two_);
  // The row the checks name: a circuit's is its block section's.
  int key = mine->ObjKey();
  if (mine->ObjType() == rocTC) key = mine->RailParent()->ObjKey();
  if (auto* st = dynamic_cast<TStation*>(mine)) key = st->Params().StnKey;
  // The object the second user is told of, as that user knows it.
  const std::string title = ObjectTitleOf(c.wayGroup ? *two_.Haul()->GetWay(0) : *mine);
  if (c.wayGroup) two_.BeginWayGroup();
  else two_.Begin(mine);
  ASSERT_TRUE(two_.ed->Editing);

  ASSERT_TRUE(one_.Edit(c.object(one_), {{c.firstCaption, c.firstValue(one_)}})) << one_.prompts.Last().text;
  ASSERT_EQ(Value(SqlFormat(c.firstStored, {key})), 1);
  ASSERT_TRUE(one_.prompts.Records().empty()) << one_.prompts.Last().text;

  two_.prompts.QueueAnswer(c.answer);
  const bool applied = two_.Finish({{c.secondCaption, c.secondValue(two_)}});
  if (!c.told) {
    EXPECT_TRUE(applied);
    EXPECT_TRUE(two_.prompts.Records().empty()) << two_.prompts.Last().text;
    EXPECT_EQ(Value(SqlFormat(c.firstStored, {key})), 1);  // both changes kept
    EXPECT_EQ(Value(SqlFormat(c.secondStored, {key})), 1);
    return;
  }
  ASSERT_EQ(two_.prompts.Records().size(), 1u) << "the second user was not told";
  const auto box = two_.prompts.Last();
  EXPECT_EQ(box.caption, kConflictTitle);
  EXPECT_NE(box.text.find("изменён другим пользователем"), std::string::npos) << box.text;
  EXPECT_NE(box.text.find(title), std::string::npos) << box.text;
  EXPECT_NE(box.text.find(std::string(c.firstCaption) + ": " + c.firstValue(one_)), std::string::npos) << box.text;
  if (c.answer == TPromptResult::Cancel) {
    EXPECT_FALSE(applied);
    EXPECT_EQ(Value(SqlFormat(c.firstStored, {key})), 1);
    EXPECT_EQ(Value(SqlFormat(c.secondStored, {key})), 0);
    EXPECT_FALSE(two_.ed->Editing);
  } else {
    EXPECT_TRUE(applied) << two_.prompts.Last().text;
    EXPECT_EQ(Value(SqlFormat(c.secondStored, {key})), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, ConcurrentEditTest, ::testing::ValuesIn(kConcurrentEdits),
                         CaseName<TConcurrentEdit>);

}  // namespace
}  // namespace orb

namespace orb {
namespace {

// "Настройки": both users opened the dialog, the first applied; the second's
// "Применить" writes only what that user changed, and asks before it writes
// over the value the first stored.
TEST_F(SharedServerTest, DatabasePreferencesOfTwoUsers) {
  const std::string ways = "Число путей нового перегона", length = "Длина нового блок-участка, м";
  struct TCase {
    std::string second;  // the row the second user changes
    std::string value;
    bool told;
    std::string waysStored, lengthStored;
  };
  for (const TCase& c : {TCase{length, "1500", false, "3", "1500"}, TCase{ways, "4", true, "3", "1000"}}) {
    SCOPED_TRACE(c.second);
    Exec("update PREFERENCES set PREF_VALUE = DEF_VALUE");
    TToolsModel first(one_.dm->BDPref(), TStringList(), ""), second(two_.dm->BDPref(), TStringList(), "");
    auto apply = [](EditorSide& user, TToolsModel& model, const std::string& caption, const std::string& value) {
      for (TPrefRow& r : model.BDRows())
        if (r.Caption == caption) r.Value = value;
      TStringList bd, ed;
      std::string defaults;
      EXPECT_TRUE(model.Apply(user.prompts, bd, ed, defaults, 0, user.texts));
      return StoreBDPreferences(*user.dm, model.ReadBDPref(), bd, user.prompts);
    };
    ASSERT_TRUE(apply(one_, first, ways, "3"));
    two_.prompts.QueueAnswer(TPromptResult::Cancel);
    const std::size_t boxes = two_.prompts.Records().size();
    EXPECT_EQ(apply(two_, second, c.second, c.value), !c.told);
    EXPECT_EQ(Text("select PREF_VALUE from PREFERENCES where PREF_KEY = 1"), c.waysStored);
    EXPECT_EQ(Text("select PREF_VALUE from PREFERENCES where PREF_KEY = 2"), c.lengthStored);
    if (c.told) {
      ASSERT_EQ(two_.prompts.Records().size(), boxes + 1);
      EXPECT_EQ(two_.prompts.Last().caption, kConflictTitle);
      EXPECT_NE(two_.prompts.Last().text.find("изменён другим пользователем"), std::string::npos);
      EXPECT_NE(two_.prompts.Last().text.find(ways + ": 3"), std::string::npos) << two_.prompts.Last().text;
    } else {
      EXPECT_EQ(two_.prompts.Records().size(), boxes);
    }
  }
}

}  // namespace
}  // namespace orb

namespace orb {
namespace {

// "Удалить" on what the second user saw, after the first user changed it:
// the second is shown the stored values and asked again.
struct TConcurrentDelete {
  const char* name;
  std::function<TRailObject*(EditorSide&)> deleted;  // selected by the second user
  std::function<TRailObject*(EditorSide&)> edited;   // changed by the first
  const char* caption;
  const char* value;
  std::function<int(EditorSide&)> key;
  const char* remaining;  // the rows left, of that key
  TPromptResult answer;
  long long left;
};

void PrintTo(const TConcurrentDelete& c, std::ostream* os) { *os << c.name; }

TRailObject* WayOf(EditorSide& u) { return u.Haul()->GetWay(0); }
int WayKey(EditorSide& u) { return WayOf(u)->ObjKey(); }

const TConcurrentDelete kConcurrentDeletes[] = {
    {"sections of a way kept", [](EditorSide& u) { return static_cast<TRailObject*>(u.Block(0)); },
     [](EditorSide& u) { return static_cast<TRailObject*>(u.Block(1)); }, "Смещ. конца БУ от светоф., м", "10", WayKey,
     "select count(*) from BLOCKS where WAY_KEY = %D", TPromptResult::Cancel, 2},
    {"sections of a way deleted when seen", [](EditorSide& u) { return static_cast<TRailObject*>(u.Block(0)); },
     [](EditorSide& u) { return static_cast<TRailObject*>(u.Block(1)); }, "Смещ. конца БУ от светоф., м", "10", WayKey,
     "select count(*) from BLOCKS where WAY_KEY = %D", TPromptResult::Ok, 0},
    {"way kept", WayOf, WayOf, "Название", "1П-Н", WayKey, "select count(*) from HAUL_WAYS where HAUL_WAY_KEY = %D",
     TPromptResult::Cancel, 1},
    {"branch kept", [](EditorSide& u) { return static_cast<TRailObject*>(u.branches.CurrentBranch()); },
     [](EditorSide& u) { return static_cast<TRailObject*>(u.branches.CurrentBranch()); }, "Название", "Альфа - Бета 2",
     [](EditorSide& u) { return u.branches.CurrentBranch()->BranchParams().BranchKey; },
     "select count(*) from BRANCH_LINES where BRANCH_KEY = %D", TPromptResult::Cancel, 1},
};

class ConcurrentDeleteTest : public SharedServerTest, public ::testing::WithParamInterface<TConcurrentDelete> {};

TEST_P(ConcurrentDeleteTest, TheSecondUserDeletesOnlyWhatWasSeen) {
  const TConcurrentDelete& c = GetParam();
  const int key = c.key(two_);
  two_.Select(c.deleted(two_));
  const std::string title = ObjectTitleOf(*c.deleted(two_));
  ASSERT_TRUE(one_.Edit(c.edited(one_), {{c.caption, c.value}})) << one_.prompts.Last().text;

  TObjectDeleter deleter(*two_.dm, two_.branches, *two_.c, two_.prompts);
  two_.prompts.QueueAnswer(TPromptResult::Ok);  // "Вы действительно хотите удалить ..."
  two_.prompts.QueueAnswer(c.answer);
  EXPECT_EQ(deleter.Execute(false), c.answer == TPromptResult::Ok);
  ASSERT_EQ(two_.prompts.Records().size(), 2u) << "the second user was not told";
  const auto box = two_.prompts.Records()[1];
  EXPECT_EQ(box.caption, kConflictTitle);
  EXPECT_NE(box.text.find(title + ": объект изменён другим пользователем"), std::string::npos) << box.text;
  EXPECT_NE(box.text.find(std::string(c.caption) + ": " + c.value), std::string::npos) << box.text;
  EXPECT_EQ(Value(SqlFormat(c.remaining, {key})), c.left);
}

TEST_F(SharedServerTest, ADeleteOfRowsAnotherUserHoldsOrDeletedIsReported) {
  const int way = two_.Haul()->GetWay(0)->ObjKey();
  TObjectDeleter deleter(*two_.dm, two_.branches, *two_.c, two_.prompts);
  two_.Select(two_.Block(0));
  dm_->StartTransaction();  // the first user's transaction holds a section
  dm_->SendFastSQL(SqlFormat("update BLOCKS set SIGNAL_OFFSET = 5 where BLOCK_KEY = %D", {two_.Block(1)->ObjKey()}));
  two_.prompts.QueueAnswer(TPromptResult::Ok);
  auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(deleter.Execute(false));
  auto waited = std::chrono::steady_clock::now() - started;
  dm_->Rollback();
  EXPECT_LT(waited, testing::Scaled(std::chrono::seconds(20)));
  EXPECT_NE(two_.prompts.Last().text.find("Повторите удаление"), std::string::npos) << two_.prompts.Last().text;
  EXPECT_EQ(Count("BLOCKS", "WAY_KEY = " + std::to_string(way)), 2);

  // Gone meanwhile: said so, nothing else.
  two_.Select(two_.Haul()->GetWay(0));
  Exec(SqlFormat(sqlDeleteWayBlocks, {way}));
  Exec(SqlFormat(sqlDeleteHaulWay, {way}));
  two_.prompts.QueueAnswer(TPromptResult::Ok);
  EXPECT_FALSE(deleter.Execute(false));
  EXPECT_NE(two_.prompts.Last().text.find("удалён из БД другим пользователем"), std::string::npos)
      << two_.prompts.Last().text;
}

INSTANTIATE_TEST_SUITE_P(Paths, ConcurrentDeleteTest, ::testing::ValuesIn(kConcurrentDeletes),
                         CaseName<TConcurrentDelete>);

}  // namespace
}  // namespace orb

namespace orb {
namespace {

// Kilometre lengths from a file: a length another user stored since the
// line was read is kept and told; the file loaded again writes over it.
TEST_F(SharedServerTest, KilometresFromAFileKeepAnotherUsersLength) {
  Exec("execute procedure REFRESH_NODES_DIRECTIONS");
  for (EditorSide* u : {&one_, &two_}) {
    u->c->SaveObject(rocBranch, branch_, branch_);
    u->c->RefreshDisplay(true, false);
    ASSERT_GT(u->branches.CurrentBranch()->NodesDirectionsCount(), 0);
  }
  auto km = [](EditorSide& u, int i) { return u.branches.CurrentBranch()->GetNodesDirection(0)->GetKilometer(i); };
  ASSERT_GE(two_.branches.CurrentBranch()->GetNodesDirection(0)->KilometresCount(), 2);
  const int k0 = km(two_, 0)->Params().KMValue, k1 = km(two_, 1)->Params().KMValue;
  ASSERT_TRUE(one_.Edit(km(one_, 0), {{"Длина, м", "1005"}})) << one_.prompts.Last().text;

  fs::path csv = Root() / "км.csv";
  std::ofstream(csv, std::ios::binary) << Utf8ToCp1251("1;П;" + std::to_string(k0) + ";990\r\n1;П;" +
                                                       std::to_string(k1) + ";995\r\n");
  dbtest::AnswerDialogs dialogs;
  TBranchCommands commands(*two_.dm, two_.branches, *two_.c, two_.prompts, dialogs);
  auto length = [&](int k) {
    return Value(SqlFormat("select cast(KM_LENGTH as integer) from KILOMETRES where KM_VALUE = %D", {k}));
  };
  dialogs.answers.push_back(csv.string());
  EXPECT_EQ(commands.LoadKilometres(), 1);
  EXPECT_EQ(length(k0), 1005);  // the first user's length
  EXPECT_EQ(length(k1), 995);
  EXPECT_EQ(two_.prompts.Last().caption, kConflictTitle);
  EXPECT_NE(two_.prompts.Last().text.find("изменён другим пользователем"), std::string::npos);
  EXPECT_NE(two_.prompts.Last().text.find(": 1005"), std::string::npos) << two_.prompts.Last().text;

  dialogs.answers.push_back(csv.string());  // seen: loaded again, written over it
  EXPECT_EQ(commands.LoadKilometres(), 2);
  EXPECT_EQ(length(k0), 990);
}

}  // namespace
}  // namespace orb

namespace orb {
namespace {

// ---- a name for one branch line or route only, and no route left over
// ---- objects a deletion took

class LineNamesTest : public SharedServerTest {
 protected:
  void SetUp() override {
    SharedServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The branch line "Дельта - Жета" of the hauls Дельта - Эпсилон and
    // Эпсилон - Жета, and the routes "Дельта - Эпсилон" (its first haul) and
    // "Дельта - Жета" (both), named by the database.
    line_ = StoreBranch({{"Дельта", 20}, {"Эпсилон", 22}, {"Жета", 24}});
    h1_ = FirstHaul(line_);
    h2_ = static_cast<int>(Value(SqlFormat("select max(HAUL_KEY) from HAULS where BRANCH_KEY = %D", {line_})));
    r1_ = dm_->RouteToBase(std::to_string(h1_), "");
    r2_ = dm_->RouteToBase(std::to_string(h1_) + " " + std::to_string(h2_), "");
    ASSERT_EQ(RouteName(r1_), "Дельта - Эпсилон");
    ASSERT_EQ(RouteName(r2_), "Дельта - Жета");
    ASSERT_EQ(LineName(line_), "Дельта - Жета");
  }
  // The database's structure checked whole by the engine's own tool after
  // each case of the server (what the two users wrote left it sound).
  void TearDown() override {
    if (server_ && !IsSkipped()) {
      // The tool wants the database to itself.
      if (dm_) dm_->DisConnect();
      if (two_.own) two_.own->DisConnect();
      EXPECT_EQ(server_->CheckWhole(remote_, Root() / "gfix.txt"), "");
    }
    SharedServerTest::TearDown();
  }
  std::string RouteName(int key) { return Trim(Text("select NAME from ROUTES where ROUTE_KEY = " + std::to_string(key))); }
  std::string LineName(int key) {
    return Trim(Text("select NAME from BRANCH_LINES where BRANCH_KEY = " + std::to_string(key)));
  }
  int Station(const std::string& name) {
    return static_cast<int>(Value(SqlFormat("select min(STN_KEY) from STATIONS where NAME = '%S'", {name})));
  }
  int Node(int line, const std::string& station) {
    return static_cast<int>(Value(SqlFormat(
        "select NODE_KEY from BRANCH_NODES where BRANCH_KEY = %D and STN_KEY = %D", {line, Station(station)})));
  }
  // Names two branch lines or two routes share (none is ever stored).
  std::string SharedNames() {
    std::string shared;
    for (const char* table : {"BRANCH_LINES", "ROUTES"})
      dm_->RunOperation([&] {
        dm_->ForEachFastRecord(SqlCommand::Raw(std::string("select upper(trim(NAME)) from ") + table +
                                               " group by 1 having count(*) > 1"),
                               [&] { shared += std::string(table) + ": " + dm_->FastStatement()->Field(0).AsString() + "\n"; });
      });
    return shared;
  }
  // Route hauls over hauls that are gone, and routes whose hauls do not run
  // on from one another (the database's own check of a whole route).
  std::string BrokenRoutes() {
    std::string broken;
    dm_->RunOperation([&] {
      dm_->ForEachFastRecord(
          SqlCommand::Raw("select R.NAME from ROUTES R where exists (select 1 from ROUTE_HAULS H where "
                          "H.ROUTE_KEY = R.ROUTE_KEY and not exists (select 1 from HAULS A where A.HAUL_KEY = "
                          "H.HAUL_KEY)) or not exists (select 1 from ROUTE_HAULS H where H.ROUTE_KEY = R.ROUTE_KEY) "
                          "or (select CORRECT from ROUTE_STATE(R.ROUTE_KEY, 0, 0)) <> 1"),
          [&] { broken += Trim(dm_->FastStatement()->Field(0).AsString()) + "\n"; });
    });
    return broken;
  }
  // `write` of the first user's module, on a thread, while the test's own
  // transaction (already holding what it wrote) is committed after a moment:
  // what the first user's write meets when both write at once.
  void AtOnce(const std::function<void()>& hold, const std::function<void()>& write) {
    dm_->StartTransaction();
    hold();
    std::thread commit([this] {
      std::this_thread::sleep_for(testing::Scaled(std::chrono::milliseconds(400)));
      dm_->Commit();
    });
    try {
      write();
    } catch (...) {
      commit.join();
      throw;
    }
    commit.join();
  }
  int line_ = 0, h1_ = 0, h2_ = 0, r1_ = 0, r2_ = 0;
};

// Every path that writes a name of a branch line or route, by the second
// user on the server: a name the user types that another line or route
// carries is refused with the reason; a name the program gives itself is
// made unique with the first free number; two users at once never both take
// one name.
TEST_F(LineNamesTest, EveryPathThatWritesANameKeepsItUnique) {
  TdtmdlORB& other = *two_.own;
  const std::string taken = "уже есть в БД: названия не повторяются, введите другое название.";
  struct Case {
    const char* path;
    std::function<void()> write;
  };
  const std::vector<Case> cases = {
      {"a route renamed in the editor to another route's name",
       [&] {
         ASSERT_NO_FATAL_FAILURE(two_.ShowLine(r2_, true));
         ASSERT_TRUE(two_.ed->StartEdit());
         EXPECT_FALSE(two_.Finish({{"Название", "дельта - ЭПСИЛОН"}}));
         two_.ed->Cancel();
         EXPECT_EQ(two_.prompts.Last().text, "Маршрут \"дельта - ЭПСИЛОН\" " + taken);
         EXPECT_EQ(RouteName(r2_), "Дельта - Жета");
       }},
      {"a branch line renamed in the editor to another line's name",
       [&] {
         ASSERT_NO_FATAL_FAILURE(two_.ShowLine(branch_));
         ASSERT_TRUE(two_.ed->StartEdit());
         EXPECT_FALSE(two_.Finish({{"Название", "Дельта - Жета"}}));
         two_.ed->Cancel();
         EXPECT_EQ(two_.prompts.Last().text, "Ветка \"Дельта - Жета\" " + taken);
         EXPECT_EQ(LineName(branch_), "Альфа - Бета");
       }},
      {"a route renamed through the data module",
       [&] {
         TRouteParams p;
         p.RouteKey = r1_;
         p.Name = "Дельта - Жета";
         EXPECT_THROW(other.UpdateRoute(p), ENameTaken);
         EXPECT_EQ(RouteName(r1_), "Дельта - Эпсилон");
       }},
      {"a route built haul by haul (\"-->\") over the hauls of a stored one",
       [&] { EXPECT_EQ(RouteName(other.RouteToBase(std::to_string(h1_), "")), "Дельта - Эпсилон (2)"); }},
      {"a route stored under a name another route carries",
       [&] { EXPECT_EQ(RouteName(other.RouteToBase(std::to_string(h2_), "Дельта - Жета")), "Дельта - Жета (2)"); }},
      {"the reverse of a route whose reverse name is taken",
       [&] {
         EXPECT_EQ(RouteName(other.RouteToBase(std::to_string(h1_), "Эпсилон - Дельта")), "Эпсилон - Дельта");
         EXPECT_EQ(RouteName(other.InvertRouteToBase(r1_)), "Эпсилон - Дельта (2)");
       }},
      {"a branch file of a stored line's stations",
       [&] {
         TORBBranches cat;
         cat.OnLoadBranchData = [&](TBranchLine&) { other.GetBranchContent(cat); };
         other.GetBranches(cat);
         cat.ActivateLine(blkBranches, cat.Lines(blkBranches).IndexOfObject(cat.FindBranchByKey(line_)));
         ASSERT_NE(cat.CurrentBranch(), nullptr);
         EXPECT_EQ(LineName(other.BranchLineToBD(*cat.CurrentBranch())), "Дельта - Жета (2)");
       }},
      {"a station deleted: the line named anew by its end stations",
       [&] {
         const int shorter = StoreBranch({{"Дельта", 40}, {"Эпсилон", 42}, {"Каппа", 44}});
         ASSERT_EQ(LineName(shorter), "Дельта - Каппа");
         StoreBranch({{"Дельта", 50}, {"Эпсилон", 52}});
         other.DeleteStation(shorter, Station("Каппа"));
         EXPECT_EQ(LineName(shorter), "Дельта - Эпсилон (2)");
       }},
      {"a line split in two: both named anew",
       [&] {
         const int split = StoreBranch({{"Альфа", 60}, {"Бета", 62}, {"Лямбда", 64}});
         other.SplitBranch(split, Node(split, "Бета"));
         EXPECT_EQ(LineName(split), "Альфа - Бета (2)");
       }},
      {"two users rename two routes to one name at once",
       [&] {
         TRouteParams p;
         p.RouteKey = r2_;
         p.Name = "Омега";
         AtOnce([&] { dm_->SendFastSQL(SqlFormat("update ROUTES set NAME = 'Омега' where ROUTE_KEY = %D", {r1_})); },
                [&] { EXPECT_THROW(other.UpdateRoute(p), ENameTaken); });
         EXPECT_EQ(RouteName(r1_), "Омега");
         EXPECT_EQ(RouteName(r2_), "Дельта - Жета");
       }},
      {"two users build a route of one name at once",
       [&] {
         int built = 0;
         AtOnce([&] {
                  dm_->SendFastSQL(SqlFormat("execute procedure CREATE_ROUTE(%D, '%S', '')",
                                             {900001, std::to_string(h2_)}));
                },
                [&] { built = other.RouteToBase(std::to_string(h2_), ""); });
         EXPECT_EQ(RouteName(900001), "Эпсилон - Жета");
         EXPECT_EQ(RouteName(built), "Эпсилон - Жета (2)");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    c.write();
    EXPECT_EQ(SharedNames(), "");
  }
}

// Each kind of object whose deletion takes hauls a route runs over: the
// question names those routes, and they go with the hauls (a route with a
// gap or over a station that is gone is never left); the other routes stay
// whole. A station put into a haul keeps the routes over it whole over both
// halves; stations joined keep them on the kept station.
TEST_F(LineNamesTest, NoRouteIsLeftOverObjectsADeletionTook) {
  const int kept = dm_->RouteToBase(std::to_string(FirstHaul(branch_)), "");
  ASSERT_EQ(RouteName(kept), "Альфа - Бета");
  auto routes = [&] {
    std::string names;
    dm_->RunOperation([&] {
      dm_->ForEachFastRecord(SqlCommand::Raw("select NAME from ROUTES order by NAME"),
                             [&] { names += Trim(dm_->FastStatement()->Field(0).AsString()) + "; "; });
    });
    return names;
  };
  auto remove = [&](int line, TRailObject* (EditorSide::*what)(int), int index) {
    ASSERT_NO_FATAL_FAILURE(two_.ShowLine(line));
    if (what) two_.Select((two_.*what)(index));
    TObjectDeleter(*two_.dm, two_.branches, *two_.c, two_.prompts).Execute(false);
  };
  const std::string question = "\r\nБудут удалены и маршруты, проходящие по удаляемым перегонам: ";
  struct Case {
    const char* kind;
    std::function<void()> act;
    std::string told;  // the end of the question; empty: no question
    std::string left;
  };
  const std::vector<Case> cases = {
      {"the last station of a line: its haul", [&] { remove(line_, &EditorSide::Station, 2); },
       question + "\"Дельта - Жета\".", "Альфа - Бета; Дельта - Эпсилон; "},
      {"a station in the middle: both its hauls (one of them now reaches on)",
       [&] { remove(line_, &EditorSide::Station, 1); },
       question + "\"Дельта - Жета\", \"Дельта - Эпсилон\".", "Альфа - Бета; "},
      {"a whole branch line", [&] { remove(line_, nullptr, 0); },
       question + "\"Дельта - Жета\", \"Дельта - Эпсилон\".", "Альфа - Бета; "},
      {"a station put into a haul: the routes run over both halves",
       [&] {
         THaulParams before, after;
         before.Even = 1;
         before.BranchKey = after.BranchKey = line_;
         TStationParams s;
         s.Name = "Новая";
         s.BranchKey = line_;
         s.AxisOrdinate = 21;
         s.NodeKey = Node(line_, "Эпсилон");
         s.OddHaulKey = h1_;
         two_.own->InsertStationToBase(before, after, s, Node(line_, "Дельта"));
         EXPECT_EQ(Value(SqlFormat("select count(*) from ROUTE_HAULS where ROUTE_KEY = %D", {r2_})), 3);
       },
       "", "Альфа - Бета; Дельта - Жета; Дельта - Эпсилон; "},
      {"a station joined into another: the routes follow the kept one",
       [&] {
         const int other = StoreBranch({{"Сигма", 70}, {"Тау", 72}});
         two_.own->JoinStations(Station("Сигма"), Station("Жета"), 0);
         EXPECT_EQ(Value(SqlFormat("select count(*) from ROUTE_HAULS where END_STN_KEY = %D", {Station("Сигма")})),
                   1);
         EXPECT_GT(other, 0);
       },
       "", "Альфа - Бета; Дельта - Жета; Дельта - Эпсилон; "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // The line and its routes as at the start.
    Exec(SqlFormat("delete from BRANCH_LINES where BRANCH_KEY = %D", {line_}));
    Exec("delete from ROUTES where NAME <> 'Альфа - Бета'");
    line_ = StoreBranch({{"Дельта", 20}, {"Эпсилон", 22}, {"Жета", 24}});
    h1_ = FirstHaul(line_);
    h2_ = static_cast<int>(Value(SqlFormat("select max(HAUL_KEY) from HAULS where BRANCH_KEY = %D", {line_})));
    r1_ = dm_->RouteToBase(std::to_string(h1_), "");
    r2_ = dm_->RouteToBase(std::to_string(h1_) + " " + std::to_string(h2_), "");
    const std::size_t said = two_.prompts.Count();
    c.act();
    if (!c.told.empty()) {
      ASSERT_GT(two_.prompts.Count(), said);
      const std::string asked = two_.prompts.Records()[said].text;
      EXPECT_EQ(asked.substr(asked.size() - std::min(asked.size(), c.told.size())), c.told) << asked;
    }
    EXPECT_EQ(routes(), c.left);
    EXPECT_EQ(BrokenRoutes(), "");
  }
}

// "Применить" on a haul another user deleted (with its station): the
// failure is told once, and the user is back in the display state.
TEST_F(LineNamesTest, AnApplyOnAHaulAnotherUserDeletedIsToldOnce) {
  ASSERT_NO_FATAL_FAILURE(two_.ShowLine(line_));
  THaul* haul = dynamic_cast<THaul*>(two_.branches.CurrentBranch()->GetBranchItem(3));
  ASSERT_NE(haul, nullptr);
  const std::string traction = two_.OtherChoice(haul, "Род тяги");
  two_.Begin(haul);
  dm_->DeleteStation(line_, Station("Жета"));
  const std::size_t said = two_.prompts.Count();
  EXPECT_FALSE(two_.Finish({{"Род тяги", traction}}));
  std::string boxes;
  for (std::size_t i = said; i < two_.prompts.Count(); ++i)
    boxes += two_.prompts.Records()[i].caption + ": " + two_.prompts.Records()[i].text + "\n";
  EXPECT_EQ(two_.prompts.Count(), said + 1) << boxes;
  EXPECT_NE(boxes.find("объект удалён из БД другим пользователем"), std::string::npos) << boxes;
  EXPECT_FALSE(two_.ed->Editing);
}

// A click on a station while the server does not answer: the station's
// read and the list of its nodes fail on the same lost connection; it is told
// once, under the title every lost connection has.
TEST_F(LineNamesTest, AClickOnAStationOfAStoppedServerIsToldOnce) {
  ASSERT_NO_FATAL_FAILURE(two_.ShowLine(line_));
  const std::size_t said = two_.prompts.Count();
  server_->Pause();
  two_.Select(two_.Station(1));
  EXPECT_NO_THROW(two_.c->FillStationNodes());
  server_->Resume();
  std::string boxes;
  for (std::size_t i = said; i < two_.prompts.Count(); ++i)
    boxes += two_.prompts.Records()[i].caption + ": " + two_.prompts.Records()[i].text + "\n";
  ASSERT_EQ(two_.prompts.Count(), said + 1) << boxes;
  EXPECT_EQ(two_.prompts.Last().caption, kConnectionTitle);
  EXPECT_EQ(FailureTitle(ELostConnection("Потеряно соединение с сервером!"), "Ошибка"), kConnectionTitle);
  EXPECT_EQ(FailureTitle(ERailObjError("Не выбрана ветка"), "Ошибка"), "Ошибка");
}

// Another user's route over the hauls since the question was asked: the
// deletion is not made unseen; the route is named and the user asked again.
TEST_F(LineNamesTest, ARouteMadeAfterTheQuestionIsNamedBeforeItGoes) {
  // The user's answers; while the question is open the first user builds a
  // route over the haul the deletion takes.
  struct WhileAsked : ScriptedPrompts {
    std::function<void()> whileAsked;
    TPromptResult Answer(const Record& box) override {
      if (auto f = std::exchange(whileAsked, nullptr)) f();
      return ScriptedPrompts::Answer(box);
    }
  } prompts;
  prompts.whileAsked = [&] { dm_->RouteToBase(std::to_string(h2_), ""); };  // "Эпсилон - Жета"
  ASSERT_NO_FATAL_FAILURE(two_.ShowLine(line_));
  two_.Select(two_.Station(2));
  prompts.QueueAnswer(TPromptResult::Ok);      // the question
  prompts.QueueAnswer(TPromptResult::Cancel);  // the route told since: kept
  EXPECT_FALSE(TObjectDeleter(*two_.dm, two_.branches, *two_.c, prompts).Execute(false));
  EXPECT_NE(prompts.Last().text.find("\"Дельта - Жета\", \"Эпсилон - Жета\""), std::string::npos)
      << prompts.Last().text;
  EXPECT_EQ(Value("select count(*) from ROUTES"), 3);
}

}  // namespace
}  // namespace orb
