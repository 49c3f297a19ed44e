// The main window of orbatlas on a database made by the test: two railways,
// the branches "Альфа - Бета - Гамма" and "Дельта - Эпсилон" (and what a test
// adds), the test's prompts and file dialogs.
#pragma once
#include <QApplication>
#include <QDialog>
#include <QTableView>
#include <QListWidget>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "database/tests/db_objects_support.h"
#include "editor/app/editor_main_window.h"
#include "editor/app/param_panel.h"
#include "editor/app/route_panel.h"
#include "editor/app/tools_window.h"
#include "editor/app/tests/window_options.h"
#include "model/rail_objects.h"
#include "testing/firebird.h"
#include "tools/demo/demo_route.h"
#include "widgets/value_list_editor.h"

namespace orb::apptest {

// File dialogs that are cancelled, but for a save or open dialog given an answer.
class NoDialogs : public IFileDialogs {
 public:
  std::optional<std::string> SaveFile(const std::string&, const std::string&, const std::string&,
                                      const std::string& folder, const std::string& name) override {
    folders.push_back(folder);
    names.push_back(name);
    return std::exchange(saveAnswer, std::nullopt);
  }
  std::optional<std::string> saveAnswer;
  std::optional<std::string> OpenFile(const std::string&, const std::string&, const std::string&,
                                      const std::string& folder) override {
    folders.push_back(folder);
    return std::exchange(openAnswer, std::nullopt);
  }
  std::optional<std::string> openAnswer;
  // The folders the dialogs opened in, and the names the save dialogs proposed.
  std::vector<std::string> folders, names;
};

// The window on a database that lies on the private Firebird server on
// loopback (skipped where no server is installed); a test that stops the
// server leaves it going on again. A test's own set-up goes on only when
// IsSkipped() and HasFatalFailure() are false after this one's.
class ServerWindowTest : public dbtest::ObjectsTest {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists("/usr/sbin/firebird"))
      GTEST_SKIP() << "the Firebird server /usr/sbin/firebird is not installed";
    ObjectsTest::SetUp();
    server_ = testing::PrivateFirebirdServer::Get();
    ASSERT_NE(server_, nullptr) << testing::PrivateFirebirdServer::StartError();
    // The test's database on the server.
    dm_.reset();
    dbtest::WriteServerDbSettings(Root(), *server_, server_->RemoteName(dbtest::TemplateOnServer(*server_, Root())));
  }
  void TearDown() override {
    if (server_) server_->Resume();
    ObjectsTest::TearDown();
  }
  testing::PrivateFirebirdServer* server_ = nullptr;
  TEditorOptions options_;
  NoDialogs dialogs_;
};

class MainWindowTest : public dbtest::ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    AddRoad(1, "Северная", {7});
    AddRoad(2, "Южная");
    b1_ = StoreBranch({{"Альфа", 10}, {"Бета", 12}, {"Гамма", 15}}, 1, 1, 7);
    StoreBranch({{"Дельта", 20}, {"Эпсилон", 25}}, 1, 1, 7);
    MoreBranches();
    dm_.reset();  // the window has the editor's data module
    options_ = dbtest::WindowOptions(Root(), Dir("log"), prompts_, dialogs_);
  }
  // Chooses the first branch of the catalogue and clicks row Row of its
  // stations and hauls.
  static QListWidget* ClickFirstBranchRow(TEditorMainWindow& w, int Row) {
    w.CatalogueList()->setCurrentRow(0);
    QListWidget* items = w.ContentList("Станции - Перегоны");
    items->setCurrentRow(Row);
    emit items->itemClicked(items->currentItem());
    return items;
  }
  virtual void MoreBranches() {}
  // The window started and shown, station "Бета" of the first branch current.
  std::unique_ptr<TEditorMainWindow> StartAtBeta() {
    auto w = std::make_unique<TEditorMainWindow>(options_);
    w->resize(1200, 800);
    w->show();
    EXPECT_TRUE(w->Start());
    ClickFirstBranchRow(*w, 2);
    TStation* beta = w->Branches().CurrentStation();
    EXPECT_TRUE(beta && beta->ObjName() == "Бета");
    return w;
  }
  TEditorOptions options_;
  NoDialogs dialogs_;
  int b1_ = 0;
};

// The window's parts, found by their class or name as a user sees them.
inline TParamPanel* ParamPanelOf(const QWidget& w) { return w.findChild<TParamPanel*>(); }
inline TRoutePanel* RoutePanelOf(const QWidget& w) { return w.findChild<TRoutePanel*>(); }
// The box "Ожидание ответа сервера БД…" (nullptr until the first long call).
inline QDialog* DatabaseWaitBox(const QWidget& w) { return w.findChild<QDialog*>("WorkerWaitBox"); }
// The preferences dialog's pages "Редактор" and "БД", and its grid's model.
inline TValueListEditor* EditorPrefPage(const QWidget& d) { return d.findChild<TValueListEditor*>("vlstdtrEditorPref"); }
inline TValueListEditor* DatabasePrefPage(const QWidget& d) { return d.findChild<TValueListEditor*>("vlstdtrBDPref"); }
inline TGridEditorQtModel* GridModelOf(const TToolsDialog& d) {
  return qobject_cast<TGridEditorQtModel*>(d.Grid()->model());
}

// Runs f on the next modal dialog of the given class once it is shown.
template <class D, class F>
void WhenShown(F f) {
  QTimer::singleShot(0, [f] {
    for (int i = 0; i < 100; ++i) {
      if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget())) {
        f(d);
        return;
      }
      QApplication::processEvents();
    }
  });
}

// The demo line and its route "A - C" in the database besides the branches.
class DemoLineTest : public MainWindowTest {
 protected:
  void MoreBranches() override { StoreDemoRoute(*dm_); }
};

}  // namespace orb::apptest
