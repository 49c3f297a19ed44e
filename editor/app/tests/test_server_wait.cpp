// The editor's window while its database server does not answer: the test's
// private Firebird server on 127.0.0.1 is stopped (SIGSTOP) under an apply.
// The window's database calls run on a worker: the window goes on handling
// its events, a box with "Отмена" comes after about a second, and "Отмена"
// gives the window back at once with the typed values kept; the server
// resumed, the same apply stores them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <filesystem>

#include "editor/app/param_panel.h"
#include "editor/app/tests/main_window_fixture.h"
#include "editor/core/param_editor.h"
#include "platform/registry.h"
#include "testing/firebird.h"
#include "widgets/worker_wait.h"

namespace orb::apptest {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class ServerWaitTest : public dbtest::ObjectsTest {
 protected:
  void SetUp() override {
    if (!fs::exists("/usr/sbin/firebird")) GTEST_SKIP() << "the Firebird server /usr/sbin/firebird is not installed";
    ObjectsTest::SetUp();
    server_ = testing::PrivateFirebirdServer::Get();
    ASSERT_NE(server_, nullptr) << testing::PrivateFirebirdServer::StartError();
    // The test's database on the server.
    dm_.reset();
    const fs::path file = server_->DataDir() / (Root().filename().string() + ".fdb");
    fs::copy_file(dbtest::TemplateDatabase(), file, fs::copy_options::overwrite_existing);
    dbtest::WriteDbSettings(Root(), server_->RemoteName(file));
    {
      TRegistryStore reg(Root() / "registry.ini");
      reg.OpenKey(TdtmdlORB::kRegKey, true);
      reg.WriteString("Password", server_->Password());
    }
    dm_ = std::make_unique<TdtmdlORB>(TORBPro::orbproBDEditor);
    dm_->Connect("BDEDITOR");
    AddRoad(1, "Северная", {7});
    StoreBranch({{"Альфа", 10}, {"Бета", 12}, {"Гамма", 15}}, 1, 1, 7);
    dm_.reset();  // the window has the editor's data module
    options_ = dbtest::WindowOptions(Root(), Dir("log"), prompts_, dialogs_);
  }
  void TearDown() override {
    if (server_) server_->Resume();
    ObjectsTest::TearDown();
  }
  testing::PrivateFirebirdServer* server_ = nullptr;
  TEditorOptions options_;
  NoDialogs dialogs_;
};

TEST_F(ServerWaitTest, AStoppedServerUnderAnApplyShowsTheBoxAndOtmenaKeepsTheEdit) {
  TEditorMainWindow w(options_);
  w.resize(1200, 800);
  w.show();
  ASSERT_TRUE(w.Start()) << (prompts_.Count() ? prompts_.Last().text : "");
  w.CatalogueList()->setCurrentRow(0);
  QListWidget* items = w.ContentList("Станции - Перегоны");
  items->setCurrentRow(2);
  emit items->itemClicked(items->currentItem());
  ASSERT_TRUE(w.Branches().CurrentStation() && w.Branches().CurrentStation()->ObjName() == "Бета");
  w.Action("Редактировать")->trigger();
  TParamEditor& ed = *w.ParamEditor();
  ASSERT_TRUE(ed.Editing);
  ASSERT_TRUE(ed.SetValue(ed.RowOf("Название"), "Бета-Новая"));

  // Once the box is shown, the window's own timer ticks on; after half a
  // second the box is answered with "Отмена".
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(50);
  const auto start = Clock::now();
  double boxAfter = -1;
  int ticksAtBox = 0, ticksWithBox = 0;
  std::string boxText;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QDialog* box = w.DatabaseWait()->Box();
    if (!box || !box->isVisible()) return;
    const double now = std::chrono::duration<double>(Clock::now() - start).count();
    if (boxAfter < 0) {
      boxAfter = now;
      ticksAtBox = ticks;
      EXPECT_EQ(QApplication::activeModalWidget(), box);
      if (auto* label = box->findChild<QLabel*>()) boxText = label->text().toStdString();
    } else if (now - boxAfter >= 0.5 && ticksWithBox == 0) {
      ticksWithBox = ticks - ticksAtBox;
      for (QPushButton* b : box->findChildren<QPushButton*>())
        if (b->text() == "Отмена") b->click();
    }
  });
  watch.start(20);
  const std::size_t said = prompts_.Count();
  server_->Pause();
  w.ParamPanel()->ApplyButton()->click();
  const double took = std::chrono::duration<double>(Clock::now() - start).count();
  watch.stop();

  // The box after about a second, the window's events handled with it;
  // "Отмена" ended the wait well before the server's own bounds would.
  EXPECT_GE(boxAfter, 0.9);
  EXPECT_LT(boxAfter, 3.0);
  EXPECT_GE(ticksWithBox, 5);
  EXPECT_EQ(boxText, "Ожидание ответа сервера БД…");
  EXPECT_LT(took, boxAfter + 3.0);
  // Said in Russian, the edit in progress kept with the typed value.
  ASSERT_GT(prompts_.Count(), said);
  EXPECT_NE(prompts_.Last().text.find("Ожидание ответа сервера БД прервано пользователем"), std::string::npos)
      << prompts_.Last().text;
  EXPECT_TRUE(ed.Editing);
  EXPECT_EQ(ed.Value("Название"), "Бета-Новая");
  EXPECT_FALSE(w.DatabaseWait()->Box()->isVisible());

  // The server goes on: the same apply connects again and stores the name.
  server_->Resume();
  const std::size_t before = prompts_.Count();
  w.ParamPanel()->ApplyButton()->click();
  EXPECT_EQ(prompts_.Count(), before) << prompts_.Last().text;
  EXPECT_FALSE(ed.Editing);
  EXPECT_NE(w.Branches().FindStationByName("Бета-Новая"), nullptr);  // read back from the database
}

}  // namespace
}  // namespace orb::apptest
