// The main window of orbatlas on a database made by the test: two railways,
// the branches "Альфа - Бета - Гамма" and "Дельта - Эпсилон" (and what a test
// adds), the test's prompts and file dialogs.
#pragma once
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QDialog>
#include <QTableView>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "database/tests/db_objects_support.h"
#include "editor/app/editor_dialogs.h"
#include "editor/app/editor_main_window.h"
#include "editor/app/param_panel.h"
#include "editor/app/route_panel.h"
#include "editor/app/tools_window.h"
#include "editor/app/tests/window_options.h"
#include "editor/core/param_editor.h"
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
// server leaves it going on again. A test's own set-up, SetUpOnServer(), runs
// once the database is on the server.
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
    SetUpOnServer();
  }
  virtual void SetUpOnServer() {}
  void TearDown() override {
    if (server_) server_->Resume();
    ObjectsTest::TearDown();
  }
  testing::PrivateFirebirdServer* server_ = nullptr;
  TEditorOptions options_;
  NoDialogs dialogs_;
};

// The window beside another user on the server: the test's own data module
// is the other user's, of another program kind (the window's own takes the
// editor's). The server holds the branch "Альфа - Бета - Гамма" with the way
// "1П" on its first haul and a block section on it; MoreOnServer() stores
// what a test adds.
class OtherUserWindowTest : public ServerWindowTest {
 protected:
  void SetUpOnServer() override {
    dbtest::WriteShortServerBounds(Root());
    OtherUser();
    AddRoad(1, "Северная", {7});
    branch_ = StoreBranch({{"Альфа", 10}, {"Бета", 12}, {"Гамма", 15}}, 1, 1, 7);
    haul_ = FirstHaul(branch_);
    way_ = StoreEvenWay(haul_, "1П", 10.1f, 11.9f).HaulWayKey;
    blocks_ = StoreBlocks(way_, {"11.000"});
    MoreOnServer();
    options_ = dbtest::WindowOptions(Root(), Dir("log"), prompts_, dialogs_);
  }
  virtual void MoreOnServer() {}
  // The other user's data module, connected anew (also after a restart).
  TdtmdlORB& OtherUser() {
    dm_.reset();
    dm_ = std::make_unique<TdtmdlORB>(TORBPro::orbproTerminal);
    dm_->Connect("BDEDITOR");
    return *dm_;
  }
  // The window started on the server's database, its first catalogue line current.
  std::unique_ptr<TEditorMainWindow> Started() {
    auto w = std::make_unique<TEditorMainWindow>(options_);
    w->resize(1200, 800);
    w->show();
    EXPECT_TRUE(w->Start()) << Said();
    w->CatalogueList()->setCurrentRow(0);
    return w;
  }
  // A database of this computer, "другая база.fdb" in the root, made from the
  // empty one: the test's data module works in it while Fill runs, and is the
  // other user on the server's database again afterwards. Returns its path.
  std::filesystem::path OnLocalDatabase(const std::function<void()>& Fill) {
    const std::string remote = dm_->DataBaseName();
    const std::filesystem::path local = Root() / "другая база.fdb";
    dm_.reset();
    std::filesystem::copy_file(dbtest::TemplateDatabase(), local);
    dbtest::WriteDbSettings(Root(), local.string());
    dm_ = std::make_unique<TdtmdlORB>(TORBPro::orbproBDEditor);
    dm_->Connect("BDEDITOR");
    Fill();
    dm_.reset();
    dbtest::WriteServerDbSettings(Root(), *server_, remote);
    OtherUser();
    return local;
  }
  // The window started on the server's database, and "Загрузить из БД" of the file Local.
  std::unique_ptr<TEditorMainWindow> LoadedFrom(const std::filesystem::path& Local) {
    options_.Paths.SQLDir = dbtest::OwnSqlDir(Root());
    auto w = Started();
    dialogs_.openAnswer = Local.string();
    w->Action("Загрузить из БД")->trigger();
    return w;
  }
  // What the window said last, with its caption.
  std::string Said() const { return prompts_.Count() ? prompts_.Last().caption + ": " + prompts_.Last().text : ""; }
  int branch_ = 0, haul_ = 0, way_ = 0;
  std::vector<int> blocks_;
};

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

// The row of a catalogue or content list that shows `text`; -1 when none.
inline int RowOfText(QListWidget* list, const QString& text) {
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->text() == text) return i;
  return -1;
}

// The mouse pressed and let go on a line of a list, and the events that follow.
inline void MouseClick(QListWidget* list, int row) {
  ASSERT_GE(row, 0);
  ASSERT_LT(row, list->count());
  const QPoint at = list->visualItemRect(list->item(row)).center();
  const QPoint global = list->viewport()->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &release);
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Clicks a line of a list as the user does, and the events that follow run.
inline void ClickRow(QListWidget* list, int row) {
  ASSERT_GE(row, 0);
  ASSERT_LT(row, list->count());
  list->setCurrentRow(row);
  emit list->itemClicked(list->item(row));
  QApplication::processEvents();
}

// The window at its size, shown and started on its database.
inline void ShowStarted(TEditorMainWindow& w, int width = 1200, int height = 800) {
  w.resize(width, height);
  w.show();
  ASSERT_TRUE(w.Start());
}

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
  // The first branch's first haul and its only way chosen in the lists.
  static void ClickTheWay(TEditorMainWindow& w) {
    ClickFirstBranchRow(w, 1);
    QListWidget* ways = w.ContentList("Пути");
    ASSERT_EQ(ways->count(), 1);
    ClickRow(ways, 0);
  }
  // The window started and the first haul of the first branch in editing.
  static void EditTheFirstHaul(TEditorMainWindow& w) {
    ASSERT_NO_FATAL_FAILURE(ShowStarted(w));
    ClickFirstBranchRow(w, 1);
    ASSERT_EQ(w.Branches().CurrentObject()->ObjType(), rocHaul);
    w.Action("Редактировать")->trigger();
    ASSERT_TRUE(w.ParamEditor()->Editing);
  }
  // "Выбрать каталог с файлами веток": the path dialog's "..." is answered
  // with `folder`, and "Применить".
  void ChooseBranchFilesFolder(TEditorMainWindow& w, const std::string& folder) {
    prompts_.QueueFolder(folder);
    WhenShown<TPathDialog>([](TPathDialog* d) {
      for (auto* b : d->findChildren<QPushButton*>())
        if (b->text() == "...") b->click();
      for (auto* b : d->findChildren<QPushButton*>())
        if (b->text() == "Применить") b->click();
    });
    w.Action("Выбрать каталог с файлами  веток (маршрутов, сеансов)")->trigger();
  }
  // The signal-point dialog's setup for two signals, 3 and 1.
  static TGroupEditorSetup SignalPoints() {
    TGroupEditorSetup setup;
    setup.FloatItemCount = 2;
    setup.FixedListText = "3 1";
    setup.FixedCaption = "Номер сигнала";
    setup.OrdinsColumnCaption = "Ордината сигнала, км";
    return setup;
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

// The mouse events of a double click, each given to send(type, buttons).
template <class Send>
void DoubleClick(Send send) {
  send(QEvent::MouseButtonPress, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, Qt::NoButton);
  send(QEvent::MouseButtonDblClick, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, Qt::NoButton);
}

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

// A way on the haul Альфа - Бета (even, from 10.1 to 11.9 km).
class WayTest : public MainWindowTest {
 protected:
  void MoreBranches() override { way_ = StoreEvenWay(FirstHaul(b1_), "1", 10.1f, 11.9f); }
  // The window started, the way chosen and "Блок-участки" begun with the
  // senior signal 4.
  static void BeginBlockSections(TEditorMainWindow& w) {
    ASSERT_NO_FATAL_FAILURE(ShowStarted(w));
    ASSERT_NO_FATAL_FAILURE(ClickTheWay(w));
    w.Action("Блок-участки")->trigger();
    TParamEditor& ed = *w.ParamEditor();
    ASSERT_TRUE(ed.Editing);
    ASSERT_TRUE(ed.SetValue(ed.RowOf("Номер старшего сигнала"), "4"));
  }
  THaulWayParams way_;
};

// The demo line and its route "A - C" in the database besides the branches.
class DemoLineTest : public MainWindowTest {
 protected:
  void MoreBranches() override { StoreDemoRoute(*dm_); }
};

}  // namespace orb::apptest
