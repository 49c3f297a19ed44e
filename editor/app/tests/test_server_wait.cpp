// The editor's window while its database server does not answer: the test's
// private Firebird server on 127.0.0.1 is stopped (SIGSTOP) under an apply.
// The window's database calls run on a worker: the window goes on handling
// its events, a box with "Отмена" comes after about a second, and "Отмена"
// gives the window back at once with the typed values kept; the server
// resumed, the same apply stores them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include "editor/app/param_panel.h"
#include "editor/app/tests/main_window_fixture.h"
#include "editor/core/param_editor.h"
#include "platform/registry.h"
#include "testing/firebird.h"
#include "testing/time_scale.h"
#include "widgets/worker_wait.h"
#include "widgets/tests/wait_box_answer.h"

namespace orb::apptest {
namespace {

class ServerWaitTest : public ServerWindowTest {
 protected:
  void SetUpOnServer() override {
    // The programs' own bounds (5 s) scaled to the machine: a server that
    // answers is never given up while the machine is busy.
    {
      TRegistryStore reg(Root() / "registry.ini");
      reg.OpenKey(TdtmdlORB::kRegKey, true);
      reg.WriteString("ConnectTimeout", std::to_string(testing::ScaledWholeSeconds(5)));
      reg.WriteString("CallTimeout", std::to_string(testing::ScaledWholeSeconds(5)));
    }
    dm_ = std::make_unique<TdtmdlORB>(TORBPro::orbproBDEditor);
    dm_->Connect("BDEDITOR");
    AddRoad(1, "Северная", {7});
    StoreBranch({{"Альфа", 10}, {"Бета", 12}, {"Гамма", 15}}, 1, 1, 7);
    dm_.reset();  // the window has the editor's data module
    options_ = dbtest::WindowOptions(Root(), Dir("log"), prompts_, dialogs_);
  }
};

using BoxAnswer = test::WaitBoxAnswer;

// The box after about a second, modal, the window's events handled while it
// is up; "Отмена" ends the wait well before the server's own bounds would.
void ExpectAnsweredBox(const BoxAnswer& a) { test::ExpectAnsweredBox(a, 5); }

constexpr char kCancelled[] = "Ожидание ответа сервера БД прервано пользователем";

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

  const std::size_t said = prompts_.Count();
  server_->Pause();
  BoxAnswer answer([&] { return DatabaseWaitBox(w); });
  ParamPanelOf(w)->ApplyButton()->click();
  answer.Finish();
  ExpectAnsweredBox(answer);
  // Said in Russian, the edit in progress kept with the typed value.
  ASSERT_GT(prompts_.Count(), said);
  EXPECT_NE(prompts_.Last().text.find(kCancelled), std::string::npos) << prompts_.Last().text;
  EXPECT_TRUE(ed.Editing);
  EXPECT_EQ(ed.Value("Название"), "Бета-Новая");
  EXPECT_FALSE(DatabaseWaitBox(w)->isVisible());

  // The server goes on: the same apply connects again and stores the name.
  server_->Resume();
  const std::size_t before = prompts_.Count();
  ParamPanelOf(w)->ApplyButton()->click();
  EXPECT_EQ(prompts_.Count(), before) << prompts_.Last().text;
  EXPECT_FALSE(ed.Editing);
  EXPECT_NE(w.Branches().FindStationByName("Бета-Новая"), nullptr);  // read back from the database
}

TEST_F(ServerWaitTest, AStoppedServerUnderTheCatalogueShowsTheBoxAndOtmenaGivesTheWindowBack) {
  TEditorMainWindow w(options_);
  w.resize(1200, 800);
  w.show();
  ASSERT_TRUE(w.Start()) << (prompts_.Count() ? prompts_.Last().text : "");
  ASSERT_EQ(w.CatalogueList()->count(), 1);  // "Альфа - Гамма"

  // "Маршруты" while the server does not answer: the box, "Отмена", the
  // reason told; the window's commands are there again.
  const std::size_t said = prompts_.Count();
  server_->Pause();
  BoxAnswer answer([&] { return DatabaseWaitBox(w); });
  w.CatalogueCombo()->setCurrentIndex(1);
  answer.Finish();
  ExpectAnsweredBox(answer);
  ASSERT_GT(prompts_.Count(), said);
  EXPECT_NE(prompts_.Last().text.find(kCancelled), std::string::npos) << prompts_.Last().text;
  EXPECT_TRUE(w.centralWidget()->updatesEnabled());
  EXPECT_TRUE(w.menuBar()->isEnabled());

  // The server goes on: the branches are listed again from it.
  server_->Resume();
  const std::size_t before = prompts_.Count();
  w.CatalogueCombo()->setCurrentIndex(0);
  EXPECT_EQ(prompts_.Count(), before) << prompts_.Last().text;
  ASSERT_EQ(w.CatalogueList()->count(), 1);
  EXPECT_EQ(w.CatalogueList()->item(0)->text().toStdString().find("Альфа"), 0u)
      << w.CatalogueList()->item(0)->text().toStdString();
}

}  // namespace
}  // namespace orb::apptest
