// Docking of tab views, key filters of edit fields and the name=value editor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <string>
#include <vector>

#include "widgets/dock_tabs.h"
#include "widgets/key_filters.h"
#include "widgets/value_list_editor.h"

namespace orb {
namespace {

TEST(TabDocker, ClosingUndocksAndClosingTheWindowDocksBack) {
  QTabWidget tabs;
  tabs.resize(600, 400);
  TTabDocker docker(&tabs);
  auto* als = new QWidget;
  auto* trc = new QWidget;
  docker.AddForm(als, " АЛС ");
  docker.AddForm(trc, " ТРЦ ");
  tabs.show();
  std::vector<std::pair<QWidget*, bool>> changes;
  docker.OnDockChanged = [&](QWidget* f, bool docked) { changes.push_back({f, docked}); };

  ASSERT_TRUE(docker.IsDocked(als));
  docker.ToggleDock(als);  // the tab form's close command
  EXPECT_FALSE(docker.IsDocked(als));
  EXPECT_TRUE(als->isWindow());
  EXPECT_TRUE(als->isVisible());
  EXPECT_FALSE(tabs.isTabVisible(0));
  EXPECT_EQ(als->windowTitle(), "АЛС");

  als->setGeometry(50, 60, 320, 240);
  // Closing the window never closes the form: it goes back into its tab.
  EXPECT_FALSE(als->close());
  EXPECT_TRUE(docker.IsDocked(als));
  EXPECT_FALSE(als->isWindow());
  EXPECT_TRUE(tabs.isTabVisible(0));
  EXPECT_EQ(tabs.currentIndex(), 0);
  EXPECT_EQ(als->parentWidget(), tabs.widget(0));

  // Undocked again, it comes back where it was.
  docker.Undock(als);
  EXPECT_EQ(als->geometry(), QRect(50, 60, 320, 240));
  EXPECT_TRUE(docker.IsDocked(trc));
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[1], std::make_pair(als, true));
  docker.Dock(als);
}

// A tab torn off by dragging it from the tab bar onto the window's surface:
// its window opens where it was let go, whole on the screen; a drag let go
// on the tab bar, a click, and a page without a form tear nothing off.
TEST(TabDocker, DraggingATabOntoTheWindowTearsItOff) {
  QWidget window;
  auto* tabs = new QTabWidget(&window);
  window.resize(800, 600);
  tabs->setGeometry(0, 0, 800, 600);
  TTabDocker docker(tabs);
  tabs->addTab(new QWidget, " Главная ");  // a page of no tab form
  auto* als = new QWidget;
  docker.AddForm(als, " АЛС ");
  window.show();
  QApplication::processEvents();
  QTabBar* bar = tabs->tabBar();
  auto drag = [&](int tab, QPoint to) {
    const QPoint from = bar->tabRect(tab).center();
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
      QMouseEvent e(type, QPointF(at), QPointF(bar->mapToGlobal(at)), Qt::LeftButton, buttons, Qt::NoModifier);
      QApplication::sendEvent(bar, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, from + QPoint(0, 3), Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
  };
  // A click, a drag along the tab bar, the main sheet's tab: nothing.
  drag(1, bar->tabRect(1).center());
  drag(1, bar->tabRect(1).center() + QPoint(bar->tabRect(1).width() / 3, 0));
  drag(0, QPoint(200, 300));
  EXPECT_TRUE(docker.IsDocked(als));
  // Let go on the window's surface: torn off, on the screen.
  drag(1, QPoint(300, 300));
  ASSERT_FALSE(docker.IsDocked(als));
  EXPECT_TRUE(als->isWindow());
  EXPECT_TRUE(als->isVisible());
  const QRect screen = als->screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(als->frameGeometry())) << als->frameGeometry().x() << "," << als->frameGeometry().y();
  docker.Dock(als);
}

// The tab drops the moment it reaches the window's surface, still pressed; a
// drag that reaches a drag end (a strip above the tabs) ends there, and
// moving on to the surface afterwards tears nothing off.
TEST(TabDocker, ATabDropsOnReachingTheSurfaceAndADragEndStopsTheDrag) {
  QWidget window;
  window.resize(800, 600);
  auto* strip = new QWidget(&window);
  strip->setGeometry(0, 0, 800, 60);
  auto* tabs = new QTabWidget(&window);
  tabs->setGeometry(0, 60, 800, 540);
  TTabDocker docker(tabs);
  docker.EndDragsOn(strip);
  auto* als = new QWidget;
  docker.AddForm(als, " АЛС ");
  window.show();
  QApplication::processEvents();
  QTabBar* bar = tabs->tabBar();
  auto send = [&](QEvent::Type type, QPoint onWindow, Qt::MouseButtons buttons) {
    const QPoint at = bar->mapFrom(&window, onWindow);
    QMouseEvent e(type, QPointF(at), QPointF(bar->mapToGlobal(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(bar, &e);
  };
  const QPoint tab = bar->mapTo(&window, bar->tabRect(0).center());
  send(QEvent::MouseButtonPress, tab, Qt::LeftButton);
  send(QEvent::MouseMove, QPoint(400, 30), Qt::LeftButton);  // the strip
  send(QEvent::MouseMove, QPoint(400, 300), Qt::LeftButton);
  send(QEvent::MouseButtonRelease, QPoint(400, 300), Qt::NoButton);
  EXPECT_TRUE(docker.IsDocked(als));
  send(QEvent::MouseButtonPress, tab, Qt::LeftButton);
  send(QEvent::MouseMove, QPoint(400, 300), Qt::LeftButton);
  EXPECT_FALSE(docker.IsDocked(als));  // before it is let go
  send(QEvent::MouseButtonRelease, QPoint(400, 300), Qt::NoButton);
  EXPECT_FALSE(docker.IsDocked(als));
  docker.Dock(als);
}

TEST(KeyFilter, AppliesTheFilterToTypedKeys) {
  QLineEdit edit;
  // ',' only once and never first; '.' types as ','; letters are swallowed.
  InstallKeyFilter(&edit, [](char32_t key, std::string_view text, int caret) -> char32_t {
    if (key == U'.') key = U',';
    if (key == U',') return (text.find(',') == std::string_view::npos && caret > 0) ? key : 0;
    return (key >= U'0' && key <= U'9') || key == 8 ? key : 0;
  });
  QTest::keyClicks(&edit, ".12x.5,3");
  EXPECT_EQ(edit.text(), "12,53");
  QTest::keyClick(&edit, Qt::Key_Backspace);
  QTest::keyClick(&edit, Qt::Key_Left);  // keys without text pass
  QTest::keyClick(&edit, Qt::Key_Home);
  QTest::keyClicks(&edit, "9");
  EXPECT_EQ(edit.text(), "912,5");
}

TEST(ValueListEditor, ShowsEditsAndReturnsNameValueLines) {
  TValueListEditor editor;
  editor.SetCommaText("Имя=Стрелка,\"Длина=12,5\",Пусто");
  ASSERT_EQ(editor.Count(), 3);
  EXPECT_EQ(editor.Name(1), "Длина");
  EXPECT_EQ(editor.Value(1), "12,5");
  EXPECT_EQ(editor.Value(2), "");

  std::vector<std::string> changed;
  editor.OnValueChanged = [&](int row, const std::string& name, const std::string& value) {
    changed.push_back(std::to_string(row) + ":" + name + "=" + value);
  };
  editor.item(1, 1)->setText("13");  // as the user's edit ends
  editor.SetValue(0, "Светофор");    // a program's change is not reported
  EXPECT_EQ(changed, std::vector<std::string>{"1:Длина=13"});
  EXPECT_EQ(editor.Strings(), (std::vector<std::string>{"Имя=Светофор", "Длина=13", "Пусто="}));
  EXPECT_EQ(editor.CommaText(), "Имя=Светофор,Длина=13,Пусто=");

  EXPECT_FALSE(editor.item(0, 0)->flags() & Qt::ItemIsEditable);  // names never
  EXPECT_TRUE(editor.item(0, 1)->flags() & Qt::ItemIsEditable);
  editor.SetRowReadOnly(0, true);
  EXPECT_FALSE(editor.item(0, 1)->flags() & Qt::ItemIsEditable);
  EXPECT_TRUE(editor.item(1, 1)->flags() & Qt::ItemIsEditable);
}

}  // namespace
}  // namespace orb
