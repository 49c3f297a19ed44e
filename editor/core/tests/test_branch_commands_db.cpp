// The branch structure commands on an embedded database made by the test:
// joining two stations, splitting a branch, shifting its ordinates and
// loading the lengths of its kilometres; the catalogue is read again and
// compared with what it held before.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "branches/branch_lines_catalogue.h"
#include "database/tests/tree_compare.h"
#include "editor/core/branch_commands.h"
#include "editor/core/catalogue_view.h"
#include "editor/core/small_dialogs.h"
#include "editor/core/tests/editor_db_fixture.h"
#include "model/rail_objects.h"
#include "platform/cp1251.h"
#include "platform/format.h"

namespace orb {
namespace {

namespace fs = std::filesystem;
using dbtest::AnswerDialogs;
using dbtest::EditorDbTest;

// What a line holds below itself, one text per object: kind, name and
// parameters without the keys the database gives out, the station's
// nodal flag (a split or a join changes it) and the ordinates, which are
// listed apart by Ordinates.
std::vector<std::string> Objects(const TBranchLine& line) {
  std::set<std::string> ignored = dbtest::DatabaseKeys();
  ignored.insert({"nodal", "axis_ordinate", "even_ordinate", "odd_ordinate", "begin_ordinate", "end_ordinate",
                  "signal_ordinate", "name"});
  std::vector<std::string> out;
  std::function<void(const TRailObject&)> walk = [&](const TRailObject& obj) {
    for (int i = 0; i < obj.RailObjectsCount(); ++i) {
      const TRailObject& child = *obj.GetRailObject(i);
      if (child.ObjType() == rocNodesDirection || child.ObjType() == rocKilometer) continue;
      // A node is named after its ordinate.
      out.push_back(child.ClassName() + " " + (child.ObjType() == rocBranchNode ? "" : child.ObjName()) + " " +
                    dbtest::WithoutItems(child.ParamsList(), ignored));
      walk(child);
    }
  };
  walk(line);
  std::sort(out.begin(), out.end());
  return out;
}

const char* const kOrdinateKeys[] = {"axis_ordinate", "even_ordinate", "odd_ordinate", "begin_ordinate",
                                     "end_ordinate", "signal_ordinate"};

// Every ordinate of the objects below a line, in the order of the objects.
std::vector<double> Ordinates(const TBranchLine& line) {
  std::vector<double> out;
  std::function<void(const TRailObject&)> walk = [&](const TRailObject& obj) {
    for (int i = 0; i < obj.RailObjectsCount(); ++i) {
      const TRailObject& child = *obj.GetRailObject(i);
      if (child.ObjType() == rocNodesDirection || child.ObjType() == rocKilometer) continue;
      for (const std::string& item : ParseDelimitedText(child.ParamsList(), ';', '"', false))
        for (const char* key : kOrdinateKeys)
          if (item.rfind(std::string(key) + "=", 0) == 0) out.push_back(StrToFloatPoint(item.substr(item.find('=') + 1)));
      walk(child);
    }
  };
  walk(line);
  return out;
}

// The stations of a line with their axis ordinates, in line order.
std::vector<std::string> Stations(const TBranchLine& line) {
  std::vector<std::string> out;
  for (int i = 0; i < line.BranchItemsCount(); i += 2) {
    auto* st = static_cast<const TStation*>(line.GetBranchItem(i));
    out.push_back(st->ObjName() + " " + FloatToStrPoint(st->Params().AxisOrdinate, 3));
  }
  return out;
}

// Северная: Альфа 10 - Бета 12 - Гамма 15 - Дельта 20 with the way "1П" on
// every haul, cut into block sections, and Эпсилон 30 - Жета 35 - Эта 40.
class BranchCommandsTest : public EditorDbTest {
 protected:
  void SetUp() override {
    EditorDbTest::SetUp();
    AddRoad(1, "Северная", {7});
    b1_ = StoreBranch({{"Альфа", 10}, {"Бета", 12}, {"Гамма", 15}, {"Дельта", 20}}, 1, 1, 7);
    b2_ = StoreBranch({{"Эпсилон", 30}, {"Жета", 35}, {"Эта", 40}}, 1, 1, 7);
    OpenCatalogue();
    Open(b1_);
    TBranchLine* line = branches_.CurrentBranch();
    for (int i = 1; i < line->BranchItemsCount(); i += 2) {
      auto* before = static_cast<TStation*>(line->GetBranchItem(i - 1));
      auto* after = static_cast<TStation*>(line->GetBranchItem(i + 1));
      float from = before->Params().AxisOrdinate + 0.1f, to = after->Params().AxisOrdinate - 0.1f;
      THaulWayParams way = StoreEvenWay(line->GetBranchItem(i)->ObjKey(), "1П", from, to);
      TBlockParams bp;
      bp.WayKey = way.HaulWayKey;
      bp.Signal = static_cast<std::int16_t>(i);
      dm_->BlocksGroupToBase(bp, {FloatToStrPoint((from + to) / 2, 3)});
    }
    c_->RefreshDisplay(false, true);
    commands_ = std::make_unique<TBranchCommands>(*dm_, branches_, *c_, prompts_, dialogs_);
    commands_->ProgramDir = Root().string() + "/";
    commands_->SQLDir = dbtest::SqlDir();
    commands_->LogDir = Dir("log");
  }
  void TearDown() override {
    commands_.reset();
    EditorDbTest::TearDown();
  }
  // The branch of that key made current, reloaded from the database.
  TBranchLine& Open(int key) {
    c_->SaveObject(rocBranch, key, key);
    c_->RefreshDisplay(true, false);
    TBranchLine* line = branches_.CurrentBranch();
    EXPECT_TRUE(line && LineKey(*line) == key) << key;
    return *line;
  }
  void SelectStation(const std::string& name) {
    TStation* st = branches_.FindStationByName(name);
    ASSERT_NE(st, nullptr) << name;
    branches_.SelectObject(st, false);
  }
  std::vector<std::string> AllObjects() {
    std::vector<std::string> all;
    for (int i = 0; i < branches_.BranchCount(); ++i) {
      auto objects = Objects(Open(LineKey(*branches_.GetBranch(i))));
      all.insert(all.end(), objects.begin(), objects.end());
    }
    std::sort(all.begin(), all.end());
    return all;
  }

  int b1_ = 0, b2_ = 0;
  AnswerDialogs dialogs_;
  std::unique_ptr<TBranchCommands> commands_;
};

TEST_F(BranchCommandsTest, SplitKeepsEveryObjectOnTheTwoParts) {
  std::vector<std::string> before = Objects(Open(b1_));
  SelectStation("Бета");
  prompts_.QueueAnswer(TPromptResult::Ok);
  ASSERT_TRUE(commands_->SplitBranch());
  EXPECT_EQ(prompts_.Records()[0].caption, "Разбиение ветки");
  EXPECT_EQ(prompts_.Records()[0].text,
            "Вы действительно хотите разбить ветку Альфа - Дельта на две:\r\nАльфа - Бета и Бета - Дельта");
  // The split station stays current on the part that kept the key.
  ASSERT_NE(branches_.CurrentStation(), nullptr);
  EXPECT_EQ(branches_.CurrentStation()->ObjName(), "Бета");
  EXPECT_EQ(LineKey(*branches_.CurrentBranch()), b1_);

  ASSERT_EQ(branches_.BranchCount(), 3);
  EXPECT_EQ(Stations(Open(b1_)), (std::vector<std::string>{"Альфа 10.000", "Бета 12.000"}));
  int restKey = 0;
  for (int i = 0; i < branches_.BranchCount(); ++i)
    if (int key = LineKey(*branches_.GetBranch(i)); key != b1_ && key != b2_) restKey = key;
  ASSERT_GT(restKey, 0);
  TBranchLine& rest = Open(restKey);
  EXPECT_EQ(rest.ObjName(), "Бета - Дельта");
  EXPECT_EQ(Stations(rest), (std::vector<std::string>{"Бета 12.000", "Гамма 15.000", "Дельта 20.000"}));

  // Every haul, way, block section and circuit is on one of the parts; the
  // split station is on both, with a node on each.
  std::vector<std::string> after = Objects(rest);
  auto first = Objects(Open(b1_));
  after.insert(after.end(), first.begin(), first.end());
  std::sort(after.begin(), after.end());
  std::vector<std::string> extra;
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(extra));
  ASSERT_EQ(extra.size(), 2u);
  EXPECT_EQ(extra[0].rfind("TBranchNode ", 0), 0u) << extra[0];
  EXPECT_EQ(extra[1].rfind("TStation Бета ", 0), 0u) << extra[1];
  EXPECT_TRUE(std::includes(after.begin(), after.end(), before.begin(), before.end()));
}

TEST_F(BranchCommandsTest, SplitAsksAndNeedsAMiddleStationOfALongEnoughLine) {
  SelectStation("Бета");
  prompts_.QueueAnswer(TPromptResult::Cancel);
  EXPECT_FALSE(commands_->SplitBranch());
  EXPECT_EQ(branches_.BranchCount(), 2);
  // Эпсилон - Жета - Эта has three stations: five items, enough.
  Open(b2_);
  SelectStation("Жета");
  prompts_.QueueAnswer(TPromptResult::Ok);
  EXPECT_TRUE(commands_->SplitBranch());
  EXPECT_EQ(Count("BRANCH_LINES"), 3);
  // A line of two stations is not cut.
  Open(b2_);
  SelectStation("Жета");
  std::size_t asked = prompts_.Count();
  EXPECT_FALSE(commands_->SplitBranch());
  EXPECT_EQ(prompts_.Count(), asked);
}

TEST_F(BranchCommandsTest, JoinReplacesTheChosenStationAndKeepsBothLines) {
  std::vector<std::string> before = AllObjects();
  Open(b1_);
  SelectStation("Гамма");
  int gamma = branches_.CurrentStation()->ObjKey();
  int zeta = static_cast<int>(Value("select STN_KEY from STATIONS where NAME = 'Жета'"));
  commands_->FindStation = [&](TFindModel& find) {
    EXPECT_TRUE(find.OnlyStn && find.WithoutCurrentBranch && find.SelectButton && find.FindWithSelect);
    EXPECT_EQ(find.WithoutStation, gamma);
    find.Show();
    for (std::size_t i = 0; i < find.Results().size(); ++i) {
      EXPECT_EQ(find.Results()[i].first.find("Гамма"), std::string::npos);
      if (find.Results()[i].first.rfind("Жета", 0) == 0) find.Click(static_cast<int>(i));
    }
    return true;
  };
  prompts_.QueueAnswer(TPromptResult::Ok);
  ASSERT_TRUE(commands_->JoinStations());
  EXPECT_EQ(prompts_.Last().caption, "Объединение станций");
  EXPECT_EQ(prompts_.Last().text,
            "При объединении станция Жета будет заменена станцией Гамма. \r\nВы действительно хотите объединить "
            "станции?");
  // Back at the first station, which now lies on both lines.
  ASSERT_NE(branches_.CurrentStation(), nullptr);
  EXPECT_EQ(branches_.CurrentStation()->ObjKey(), gamma);
  EXPECT_EQ(Count("STATIONS", "STN_KEY = " + std::to_string(zeta)), 0);
  EXPECT_EQ(Stations(Open(b2_)), (std::vector<std::string>{"Эпсилон 30.000", "Гамма 35.000", "Эта 40.000"}));
  EXPECT_EQ(Value("select NODAL from STATIONS where STN_KEY = " + std::to_string(gamma)), 1);

  // The same objects, with the joined station in place of Жета.
  for (std::string& text : before)
    for (std::size_t p; (p = text.find("Жета")) != std::string::npos;) text.replace(p, 8, "Гамма");
  std::sort(before.begin(), before.end());
  EXPECT_EQ(AllObjects(), before);
}

TEST_F(BranchCommandsTest, JoinStopsWithoutAChoiceAndNeedsAStation) {
  SelectStation("Гамма");
  commands_->FindStation = [](TFindModel&) { return false; };
  EXPECT_FALSE(commands_->JoinStations());
  EXPECT_EQ(prompts_.Count(), 0u);
  branches_.SelectObject(branches_.CurrentBranch()->GetBranchItem(1), false);  // a haul
  ASSERT_EQ(branches_.CurrentStation(), nullptr);
  EXPECT_THROW(commands_->JoinStations(), Exception);
}

TEST_F(BranchCommandsTest, ShiftMovesEveryObjectAndConnectsAgain) {
  std::vector<std::string> before = Objects(Open(b1_));
  std::vector<double> ordinates = Ordinates(Open(b1_));
  int reconnects = 0;
  commands_->Reconnect = [&] {
    dm_->Connect("BDEDITOR");
    ++reconnects;
    return true;
  };
  TDataModuleDatabase db(*dm_);
  TConnectionFlow flow(db, prompts_, dialogs_);
  commands_->MakeBackup = [&] { return flow.MakeBackupBeforeUpdate(""); };
  commands_->ShowOffsetDialog = [&](TBranchOffsetModel& m) {
    m.Show();
    EXPECT_FLOAT_EQ(m.MinBranchOrdin, 10);
    EXPECT_FLOAT_EQ(m.MaxBranchOrdin, 20);
    EXPECT_EQ(TBranchOffsetModel::BoxText(m.IncreaseLimit), "9980,000");
    m.Decrease = false;
    m.Apply("2.5", prompts_);
    return true;
  };
  ASSERT_TRUE(commands_->ShiftOrdinates());
  EXPECT_EQ(prompts_.Last().text, "Сдвиг ординат ветки завершен.");
  EXPECT_EQ(reconnects, 1);
  ASSERT_TRUE(dm_->Connected());
  ASSERT_NE(branches_.CurrentBranch(), nullptr);
  EXPECT_EQ(LineKey(*branches_.CurrentBranch()), b1_);
  TBranchLine& line = Open(b1_);
  EXPECT_EQ(Stations(line), (std::vector<std::string>{"Альфа 12.500", "Бета 14.500", "Гамма 17.500", "Дельта 22.500"}));
  EXPECT_EQ(Objects(line), before);
  std::vector<double> shifted = Ordinates(line);
  ASSERT_EQ(shifted.size(), ordinates.size());
  for (std::size_t i = 0; i < shifted.size(); ++i) EXPECT_NEAR(shifted[i], ordinates[i] + 2.5, 1e-3) << i;
  EXPECT_EQ(Stations(Open(b2_)), (std::vector<std::string>{"Эпсилон 30.000", "Жета 35.000", "Эта 40.000"}));
}

TEST_F(BranchCommandsTest, ShiftWithoutACopyChangesNothingAndConnectsAgain) {
  commands_->Reconnect = [&] {
    dm_->Connect("BDEDITOR");
    return true;
  };
  commands_->MakeBackup = [] { return false; };
  commands_->ShowOffsetDialog = [&](TBranchOffsetModel& m) {
    m.Show();
    m.Apply("1", prompts_);
    return true;
  };
  EXPECT_FALSE(commands_->ShiftOrdinates());
  EXPECT_EQ(prompts_.Last().text, "Ошибка при сдвиге ординат ветки!");
  ASSERT_TRUE(dm_->Connected());
  EXPECT_EQ(Stations(Open(b1_)).front(), "Альфа 10.000");

  // An empty or a refused input: the database is not touched.
  bool backup = false;
  commands_->MakeBackup = [&] { return backup = true; };
  for (const char* input : {"", "10.001"}) {
    commands_->ShowOffsetDialog = [&](TBranchOffsetModel& m) {
      m.Show();
      m.Apply(input, prompts_);
      return true;
    };
    EXPECT_FALSE(commands_->ShiftOrdinates()) << input;
  }
  EXPECT_FALSE(backup);
  EXPECT_TRUE(dm_->Connected());
}

TEST_F(BranchCommandsTest, KilometresFromAFileByTheirNumber) {
  Exec("execute procedure REFRESH_NODES_DIRECTIONS");
  Open(b1_);
  ASSERT_GT(branches_.CurrentBranch()->NodesDirectionsCount(), 0);
  // Kilometres 11 to 21 of the direction; the fields as the file's lines give them.
  fs::path csv = Root() / "км.csv";
  std::ofstream(csv, std::ios::binary) << Utf8ToCp1251(
      "12;Перегон;11;987\r\n"
      "12;x y;12;500\r\n"        // five fields: the third is "y"
      "a;b;13;1001;\r\n"         // an empty fifth field
      "\"a b\";x;14;1002\r\n"    // a quoted field with a blank
      "1;2;15\r\n"               // three fields
      "1;2;99;5\r\n"             // beyond the direction
      "1;2;16;x\r\n");
  dialogs_.answers.push_back(csv.string());
  std::vector<int> percents;
  commands_->LoadedPercent = [&](int p) { percents.push_back(p); };
  EXPECT_EQ(commands_->LoadKilometres(), 3);
  EXPECT_EQ(prompts_.Last().caption, "Загрузка километров");
  EXPECT_EQ(prompts_.Last().text, "Загружено 3 километров");
  EXPECT_EQ(percents, (std::vector<int>{0, 29, 43, 71}));
  auto length = [&](int km) {
    return Value(FormatPoint("select cast(KM_LENGTH as integer) from KILOMETRES where KM_VALUE = %d", {km}));
  };
  EXPECT_EQ(length(11), 987);
  EXPECT_EQ(length(12), 1000);
  EXPECT_EQ(length(13), 1001);
  EXPECT_EQ(length(14), 1002);
  EXPECT_EQ(length(15), 1000);

  // No file chosen: nothing is reported.
  std::size_t shown = prompts_.Count();
  EXPECT_EQ(commands_->LoadKilometres(), -1);
  EXPECT_EQ(prompts_.Count(), shown);
}

}  // namespace
}  // namespace orb
