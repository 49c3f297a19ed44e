// The editor's window when its database server is killed (SIGKILL, as a
// crash or a power loss ends it) under each of the window's paths that read
// or write: the user reads the cause once, in Russian, naming the server; the
// engine's own words go to orbatlas.log; the server started again, the
// database is whole (the engine's own check) and nothing stored before is
// lost. A database of this computer made meanwhile (a new one, one restored
// from a copy) does not need the server and is made.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/app/tests/main_window_fixture.h"
#include "editor/core/editor_start.h"
#include "editor/core/param_editor.h"
#include "testing/firebird.h"
#include "testing/scripted_prompts.h"

namespace orb::apptest {
namespace {

namespace fs = std::filesystem;

// The prompts of the test, and a look at each box as it is shown.
class WatchedPrompts : public ScriptedPrompts {
 public:
  std::function<void(const Record&)> OnBox;

 protected:
  TPromptResult Answer(const Record& box) override {
    if (OnBox) OnBox(box);
    return ScriptedPrompts::Answer(box);
  }
};

// The file dialogs of the test, and a look at each one as it is answered.
class WatchedDialogs : public NoDialogs {
 public:
  std::function<void()> OnDialog;
  std::optional<std::string> SaveFile(const std::string& title, const std::string& ext, const std::string& filter,
                                      const std::string& folder, const std::string& name) override {
    if (OnDialog) OnDialog();
    return NoDialogs::SaveFile(title, ext, filter, folder, name);
  }
  std::optional<std::string> OpenFile(const std::string& title, const std::string& ext, const std::string& filter,
                                      const std::string& folder) override {
    if (OnDialog) OnDialog();
    return NoDialogs::OpenFile(title, ext, filter, folder);
  }
};

// Where the server is killed: right before the window's action, when the
// action's last file dialog is answered (before its engine call), or when the
// action shows a box beginning with a text (in its middle).
enum class KillAt { Before, Dialog, Box };

class KilledServerWindowTest : public OtherUserWindowTest {
 public:
  // For the cases' steps.
  fs::path Folder() const { return Root(); }
  WatchedDialogs& Files() { return files_; }

 protected:
  void SetUpOnServer() override {
    OtherUserWindowTest::SetUpOnServer();
    options_.Prompts = &boxes_;
    options_.Dialogs = &files_;
    options_.Paths.SQLDir = dbtest::OwnSqlDir(Root());
    options_.Switches = ParseEditorSwitches({"orbatlas", "debug"});  // backup and restore in the menu
  }
  // What the other user reads of everything stored: each table's rows.
  std::string Stored() {
    std::string all;
    for (const char* table : {"RAIL_ROADS", "BRANCH_LINES", "STATIONS", "BRANCH_NODES", "HAULS", "HAUL_WAYS", "BLOCKS",
                              "ROUTES", "ROUTE_HAULS"})
      all += std::string(table) + " " + std::to_string(Value(std::string("select count(*) from ") + table)) + "\n";
    const std::string stations = "select list(trim(NAME), ',') from (select NAME from STATIONS order by NAME)";
    return all + "stations " + Text(stations);
  }
  std::string Log() const {
    const fs::path log = fs::path(Dir("log")) / "orbatlas.log";
    return fs::exists(log) ? testing::ReadFileBytes(log) : std::string();
  }
  void Kill() {
    if (server_->Running()) {
      ASSERT_TRUE(server_->Kill());
    }
  }
  // The engine checks the database whole (it wants the file to itself).
  void ExpectWhole() {
    dm_.reset();
    EXPECT_EQ(server_->CheckWhole(dm_name_, Root() / "gfix.txt"), "");
    OtherUser();
  }
  WatchedPrompts boxes_;
  WatchedDialogs files_;
  std::string dm_name_;
};

struct KillCase {
  const char* Name;
  // Brings the window to the action (the server still running).
  std::function<void(KilledServerWindowTest&, TEditorMainWindow&)> Prepare;
  // The action.
  std::function<void(TEditorMainWindow&)> Act;
  KillAt At;
  const char* BoxText;  // KillAt::Box: the box's beginning
  // The action's box that tells the outcome: empty for the failure (the
  // server named), else its text (the action needs no server).
  const char* Told;
  // The boxes the action shows in all (a question or a note before the
  // failure, and the one that tells it).
  std::size_t Boxes = 1;
  // The failure box's title: a lost connection has one on every path.
  const char* Title = "Соединение с БД";
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.Name; }

class KilledServerPathTest : public KilledServerWindowTest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KilledServerPathTest, TheCauseIsToldOnceNamingTheServerAndTheDatabaseStaysWhole) {
  const KillCase& c = GetParam();
  dm_name_ = dm_->DataBaseName();
  const std::string stored = Stored();
  {
    auto w = Started();
    if (c.Prepare) {
      ASSERT_NO_FATAL_FAILURE(c.Prepare(*this, *w));
    }
    const std::string logBefore = Log();
    const std::size_t before = boxes_.Count();
    bool killed = false;
    auto kill = [&] {
      if (killed) return;
      killed = true;
      Kill();
    };
    // The user reads the box; meanwhile the server is started again.
    boxes_.OnBox = [&](const TUnattendedPrompts::Record& box) {
      if (c.At == KillAt::Box && std::string_view(box.text).rfind(c.BoxText, 0) == 0) kill();
      if (killed && !server_->Running() && box.text.find(server_->Host()) != std::string::npos) {
        EXPECT_TRUE(server_->Restart());
      }
    };
    if (c.At == KillAt::Dialog) files_.OnDialog = kill;
    if (c.At == KillAt::Before) kill();
    c.Act(*w);
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    boxes_.OnBox = nullptr;
    files_.OnDialog = nullptr;
    ASSERT_TRUE(killed) << "the server was not killed";
    if (!server_->Running()) {
      ASSERT_TRUE(server_->Restart());
    }

    std::vector<TUnattendedPrompts::Record> shown;
    for (std::size_t i = before; i < boxes_.Count(); ++i) shown.push_back(boxes_.Records()[i]);
    std::string all;
    for (const auto& r : shown) all += r.caption + ": " + r.text + "\n";
    EXPECT_EQ(shown.size(), c.Boxes) << all;
    int naming = 0;
    for (const auto& r : shown) {
      if (r.text.find(server_->Host()) != std::string::npos) ++naming;
      // The engine's words never reach the user.
      for (const char* words : {"connection", "network", "rror", "shutdown", "Unable", "refused", "lost", "deadlock",
                                "isc", "gds", "I/O", "statement", "Statement"})
        EXPECT_EQ(r.text.find(words), std::string::npos) << words << " in " << r.caption << ": " << r.text;
    }
    const std::string logged = Log().substr(logBefore.size());
    if (std::string(c.Told).empty()) {
      // Told once, naming the server; the engine's words in the log.
      EXPECT_EQ(naming, 1) << all;
      EXPECT_EQ(shown.back().caption, c.Title) << all;
      EXPECT_NE(logged.find("Ответ ядра БД"), std::string::npos) << logged;
    } else {
      EXPECT_EQ(naming, 0) << all;
      ASSERT_FALSE(shown.empty());
      EXPECT_EQ(shown.back().text, c.Told) << all;
    }
  }
  // Whole, and all that was stored before is there (the window may have
  // gone to a database of its own: the other user stays on the server's).
  dbtest::WriteServerDbSettings(Root(), *server_, dm_name_);
  ASSERT_NO_FATAL_FAILURE(OtherUser());
  ASSERT_NO_FATAL_FAILURE(ExpectWhole());
  EXPECT_EQ(Stored(), stored);
}

// The haul "Альфа - Бета" chosen.
void ChooseTheHaul(KilledServerWindowTest&, TEditorMainWindow& w) {
  ClickRow(w.ContentList("Станции - Перегоны"), 1);
  ASSERT_EQ(w.Branches().CurrentObject()->ObjType(), rocHaul);
}

// A file made by a command of the window while the server runs (its save
// dialog answered with `file`), and given to the next open dialog.
void MadeThenOpened(KilledServerWindowTest& t, TEditorMainWindow& w, const char* command, const fs::path& file) {
  t.Files().saveAnswer = file.string();
  w.Action(command)->trigger();
  ASSERT_TRUE(fs::exists(file)) << command;
  t.Files().openAnswer = file.string();
}

const KillCase kCases[] = {
    {"Read", [](KilledServerWindowTest&, TEditorMainWindow& w) { ClickRow(w.ContentList("Станции - Перегоны"), 0); },
     [](TEditorMainWindow& w) { MouseClick(w.ContentList("Станции - Перегоны"), 2); }, KillAt::Before, "", ""},
    {"Apply",
     [](KilledServerWindowTest& t, TEditorMainWindow& w) {
       ASSERT_NO_FATAL_FAILURE(ChooseTheHaul(t, w));
       w.Action("Редактировать")->trigger();
       TParamEditor& ed = *w.ParamEditor();
       ASSERT_TRUE(ed.Editing);
       const int row = ed.RowOf("Род тяги");
       ASSERT_GE(row, 0);
       const auto items = ed.Rows()[static_cast<std::size_t>(row)].PickItems();
       ASSERT_GE(items.size(), 2u);
       ASSERT_TRUE(ed.SetValue(row, ed.Value("Род тяги") == items[0] ? items[1] : items[0]));
     },
     [](TEditorMainWindow& w) { ParamPanelOf(w)->ApplyButton()->click(); }, KillAt::Before, "", ""},
    {"CreateRoute",
     [](KilledServerWindowTest&, TEditorMainWindow& w) {
       w.Action("Маршрут")->trigger();
       ASSERT_TRUE(w.ParamEditor()->RouteCreating);
       QListWidget* offered = RoutePanelOf(w)->Offered();
       auto found = offered->findItems("Альфа - Бета", Qt::MatchExactly);
       ASSERT_EQ(found.size(), 1);
       offered->setCurrentItem(found[0]);
       RoutePanelOf(w)->AddButton()->click();
     },
     [](TEditorMainWindow& w) { ParamPanelOf(w)->ApplyButton()->click(); }, KillAt::Before, "", ""},
    {"Delete",
     [](KilledServerWindowTest& t, TEditorMainWindow& w) {
       ASSERT_NO_FATAL_FAILURE(ChooseTheHaul(t, w));
       ClickRow(w.ContentList("Пути"), 0);
     },
     [](TEditorMainWindow& w) { w.Action("Удалить")->trigger(); }, KillAt::Box, "Вы действительно хотите удалить", "",
     2},
    {"Merge",
     [](KilledServerWindowTest& t, TEditorMainWindow&) {
       const fs::path local = t.Folder() / "другая.fdb";
       fs::copy_file(dbtest::TemplateDatabase(), local);
       t.Files().openAnswer = local.string();
     },
     [](TEditorMainWindow& w) { w.Action("Загрузить из БД")->trigger(); }, KillAt::Box, "Cоздана копия БД", "", 2,
     "Загрузка данных из БД"},
    {"BranchFile",
     [](KilledServerWindowTest& t, TEditorMainWindow& w) {
       MadeThenOpened(t, w, "Сохранить ветку (маршрут, сеанс) как ...", t.Folder() / "Альфа - Гамма.orbbr");
     },
     [](TEditorMainWindow& w) { w.Action("Загрузить ветку из файла")->trigger(); }, KillAt::Dialog, "", ""},
    {"Backup",
     [](KilledServerWindowTest& t, TEditorMainWindow&) { t.Files().saveAnswer = (t.Folder() / "orb.fbk").string(); },
     [](TEditorMainWindow& w) { w.Action("Создать резервную копию БД")->trigger(); }, KillAt::Dialog, "", "", 1,
     "Ошибка при создании резервной копии БД"},
    {"CreateDatabase",
     [](KilledServerWindowTest& t, TEditorMainWindow&) { t.Files().saveAnswer = (t.Folder() / "новая.fdb").string(); },
     [](TEditorMainWindow& w) { w.Action("Создать БД")->trigger(); }, KillAt::Dialog, "", "Файл БД создан."},
    {"Restore",
     [](KilledServerWindowTest& t, TEditorMainWindow& w) {
       MadeThenOpened(t, w, "Создать резервную копию БД", t.Folder() / "orb.fbk");
       t.Files().saveAnswer = (t.Folder() / "из копии.fdb").string();
     },
     [](TEditorMainWindow& w) { w.Action("Восстановить БД из резервной копии")->trigger(); }, KillAt::Dialog, "",
     "Файл БД создан из копии."},
};

INSTANTIATE_TEST_SUITE_P(EachPath, KilledServerPathTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace orb::apptest
