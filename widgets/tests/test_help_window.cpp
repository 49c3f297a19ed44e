// The help window over the user manual the build compiled: each help context
// turns it to its own page, and F1 in a bound window asks for its context.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "testing/temp_dir.h"
#include "widgets/help_window.h"

namespace orb {
namespace {

TEST(HelpWindow, EachHelpContextShowsItsPageOfTheManual) {
  testing::TempDir dir("help-window");
  testing::ScopedEnv root("ORB_ROOT", dir.Str("root"));  // no installed manual: the build's
  THelpWindow help;
  ASSERT_TRUE(help.OpenManual()) << THelpWindow::CollectionFile();
  EXPECT_TRUE(help.isVisible());
  // The title of the page the window's browser shows.
  auto shown = [&] { return help.findChild<QTextBrowser*>("helpBrowser")->documentTitle().toStdString(); };
  EXPECT_EQ(shown(), "Руководство пользователя ОРБ-АЛС");
  const struct {
    int context;
    const char* title;
  } cases[] = {{40, "Анализ поездок: главное окно"},
               {33, "Анализ поездок: открытие поездки"},
               {50, "Анализ поездок: протокол проезда"},
               {60, "Анализ поездок: параметры"},
               {154, "Руководство пользователя ОРБ-АЛС"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(help.ShowPage(c.context)) << c.context;
    EXPECT_EQ(shown(), c.title) << c.context;
  }
  EXPECT_FALSE(help.ShowPage(999));
  EXPECT_EQ(shown(), "Руководство пользователя ОРБ-АЛС");  // stays
}

// Asked for from a dialog anywhere on either screen (also low in a corner),
// the window opens over the dialog, whole on the dialog's screen: its place
// is the program's own, so that the window system does not centre it over
// the dialog past the screen's edge.
TEST(HelpWindow, OpensWholeOnTheScreenOfTheDialogThatAskedForIt) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  ASSERT_EQ(screens.size(), 2) << "the test runs on the screens of help_window_screens.json";
  ASSERT_EQ(screens[0]->geometry().size(), QSize(1600, 1000));
  ASSERT_EQ(screens[1]->geometry().size(), QSize(1280, 800));
  testing::TempDir dir("help-window-place");
  testing::ScopedEnv root("ORB_ROOT", dir.Str("root"));
  for (QScreen* screen : screens) {
    const QRect area = screen->availableGeometry();
    const QSize size(560, 420);
    const QPoint places[] = {area.bottomRight() - QPoint(size.width() + 10, size.height() + 40),
                             QPoint(area.center().x() - size.width() / 2, area.bottom() - size.height() - 40),
                             area.center() - QPoint(size.width() / 2, size.height() / 2), area.topLeft() + QPoint(8, 30)};
    for (const QPoint& place : places) {
      SCOPED_TRACE(::testing::Message() << "screen " << screen->geometry().width() << "x"
                                        << screen->geometry().height() << ", dialog at " << place.x() << ","
                                        << place.y());
      QDialog dialog;
      dialog.setWindowModality(Qt::ApplicationModal);
      dialog.setGeometry(QRect(place, size));
      dialog.show();
      QApplication::processEvents();
      ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
      THelpWindow help;
      ASSERT_TRUE(help.OpenManual());
      QApplication::processEvents();
      EXPECT_TRUE(help.testAttribute(Qt::WA_Moved));
      EXPECT_EQ(help.screen(), screen);
      const QRect frame = help.frameGeometry();
      EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                        << frame.height();
      EXPECT_TRUE(frame.intersects(dialog.frameGeometry()));
      dialog.close();
    }
  }
}

TEST(HelpWindow, MissingManualIsReported) {
  testing::TempDir dir("help-window-none");
  dir.Write("root/Help/orb-manual.qhc", "not a collection");
  testing::ScopedEnv root("ORB_ROOT", dir.Str("root"));
  THelpWindow help;
  EXPECT_FALSE(help.OpenManual());
  EXPECT_FALSE(help.isVisible());
}

TEST(HelpWindow, F1AsksForTheContextOfTheNearestBoundWindow) {
  QWidget form;
  auto* box = new QVBoxLayout(&form);
  auto* inner = new QWidget(&form);
  auto* edit = new QLineEdit(inner);
  auto* plain = new QLineEdit(&form);
  box->addWidget(inner);
  box->addWidget(plain);
  FillHelpContext(&form, 40);
  FillHelpContext(inner, 33);
  THelpKeyFilter filter;
  std::vector<int> asked;
  filter.OnHelp = [&](int c) { asked.push_back(c); };
  for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(plain)}) {
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(w, &f1);
  }
  QKeyEvent other(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
  QApplication::sendEvent(plain, &other);
  EXPECT_EQ(asked, (std::vector<int>{33, 40}));
  EXPECT_EQ(HelpContextOf(&form), 40);
  EXPECT_EQ(HelpContextOf(nullptr), -1);
}

}  // namespace
}  // namespace orb
