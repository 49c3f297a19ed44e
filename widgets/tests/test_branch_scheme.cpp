// The branch scheme: its geometry, and the drawn scheme over a small route
// with clicks and the moving car.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <string>
#include <vector>

#include "branches/branch_lines.h"
#include "branches/tests/routes.h"
#include "model/rail_objects.h"
#include "widgets/branch_scheme.h"
#include "branches/branch_scheme_geometry.h"

namespace orb {
namespace {

TEST(SchemeGeometry, ScaleBoundsAndConversions) {
  TSchemeGeometry g;
  EXPECT_EQ(g.PercentScale(), 20);  // 20 of 100
  g.SetSize(12.3, 600);             // MaxScale ceil(20.5) = 21
  EXPECT_EQ(g.MaxScale(), 21);
  EXPECT_EQ(g.RtScale(), 20);
  g.SetRtScale(30);
  EXPECT_EQ(g.RtScale(), 21);
  EXPECT_EQ(g.DistanceToPixels(1.05), 50);
  EXPECT_DOUBLE_EQ(g.PixelsToDistance(100), 2.1);
  g.SetMaxScale(50);  // bounds follow the length while they are automatic
  EXPECT_EQ(g.MaxScale(), 21);
  g.SetAutoScaleBounds(false);
  g.SetMinScale(0.2);
  EXPECT_EQ(g.MinScale(), 1);

  TSchemeGeometry trip;
  trip.SetSize(10, 1000);
  EXPECT_DOUBLE_EQ(trip.ScaleToSpan(0, 10), 0);  // widened by 0.15 km, clamped to the route
  EXPECT_DOUBLE_EQ(trip.RtScale(), 10);
  EXPECT_DOUBLE_EQ(trip.ScaleToSpan(2, 3), 1.85);
  EXPECT_DOUBLE_EQ(trip.RtScale(), 1.3);
}

TEST(SchemeGeometry, ScaleIsZeroSafe) {
  TSchemeGeometry g;
  g.SetAutoScaleBounds(false);
  g.SetMinScale(1);
  g.SetRtScale(0);  // clamped into the bounds
  EXPECT_EQ(g.RtScale(), 1);
  TSchemeGeometry empty;
  EXPECT_FALSE(empty.ScrollNeeded());
}

TEST(SchemeGeometry, WheelZoomGathersNotchesUntilAStep) {
  TSchemeGeometry g;
  g.SetAutoScaleBounds(false);  // Min 1, Max 100
  g.SetRtScale(1);
  EXPECT_FALSE(g.ScroolScale(120));  // step 250 at the finest scale
  EXPECT_FALSE(g.ScroolScale(120));
  EXPECT_TRUE(g.ScroolScale(120));
  EXPECT_EQ(g.RtScale(), 2);
  EXPECT_FALSE(g.ScroolScale(-120));  // gathered afresh after a change
}

TEST(SchemeGeometry, TheViewFollowsThePosition) {
  TSchemeGeometry g;
  g.SetSize(20, 500);                                     // MaxScale 40: the route is 500 px at the coarsest scale
  g.SetRtScale(10);                                       // 2000 px, 5 km in view
  EXPECT_DOUBLE_EQ(g.FollowPosition(1, true, -1), 0);     // near the start
  EXPECT_DOUBLE_EQ(g.FollowPosition(4, true, 0), 1.5);    // centred
  EXPECT_DOUBLE_EQ(g.FollowPosition(19.5, true, 0), 15);  // the right end
  EXPECT_DOUBLE_EQ(g.FollowPosition(6, false, 2), 2);     // travelling: still in view
  EXPECT_DOUBLE_EQ(g.FollowPosition(7.5, false, 2), 5);   // left the view: centred again
}

// Entering the strip takes the focus from the window's other control and the
// wheel shows the resize cursor; leaving gives both back. With a fixed cursor
// neither the cursor nor the focus changes. The enter and leave callbacks
// fire either way.
TEST(SchemeWidget, FixedCursorKeepsTheCursorAndTheFocus) {
  for (bool fixed : {false, true}) {
    SCOPED_TRACE(fixed ? "fixed" : "free");
    QWidget window;
    auto* edit = new QLineEdit(&window);
    auto* scheme = new TBranchSchemeWidget(&window);
    scheme->setGeometry(0, 40, 400, 120);
    window.resize(400, 200);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    ASSERT_TRUE(edit->hasFocus());
    int entered = 0, left = 0;
    scheme->OnDrawerMouseEnter = [&] { ++entered; };
    scheme->OnDrawerMouseLeave = [&] { ++left; };
    scheme->SetFixedCursor(fixed);

    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), scheme->mapToGlobal(QPointF(10, 10)));
    QCoreApplication::sendEvent(scheme, &enter);
    EXPECT_EQ(scheme->hasFocus(), !fixed);
    QWheelEvent wheel(QPointF(10, 10), scheme->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(scheme, &wheel);
    EXPECT_EQ(scheme->testAttribute(Qt::WA_SetCursor), !fixed);
    if (!fixed) {
      EXPECT_EQ(scheme->cursor().shape(), Qt::SizeHorCursor);
    }
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(scheme, &leave);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_FALSE(scheme->testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(left, 1);
  }
}

// A catalogue with the straight route of the branch tests (circuits 1П
// 0.1-1.0, 2П 1.0-1.03, 3П 1.03-1.5, then 9П on the next haul), the drawer
// over it and the scheme showing it.
class Scheme : public ::testing::Test {
 protected:
  void SetUp() override {
    branches.OnLoadBranchData = [](TBranchLine& b) { test::FillStraightRoute(b, {1.0f, 1.03f, 1.5f}); };
    branches.AddRoute(TRouteParams{1, "route"});
    drawer.SetBranches(&branches);
    ASSERT_TRUE(branches.SelectRoute(0));
    scheme.resize(800, 120);
    scheme.SetDrawer(&drawer);
    scheme.SetRtScale(3);  // 3 m per pixel: the route fits
  }
  TRailObject* Named(const std::string& name) {
    for (int i = 0; i < branches.RouteObjectsCount(); ++i)
      if (branches.GetRouteObject(i)->ObjName() == name) return branches.GetRouteObject(i);
    return nullptr;
  }
  // x of the position marker as painted: the scene's marker, and the strip
  // changed there (the marker is drawn by XOR over what lies below).
  int MarkerX(const QImage& image) {
    const TSchemeShape* marker = scheme.Scene().Find(smkPositionMarker);
    if (!marker) return -1;
    const int x = (marker->X + marker->X2) / 2;
    return image.pixelColor(x, 60) != qColorFromBgr(scheme_colors::kBackground) ? x : -1;
  }
  void Click(Qt::MouseButton button, QPoint pos) { QTest::mouseClick(&scheme, button, Qt::NoModifier, pos); }

  TORBBranches branches;
  TORBBranchDrawer drawer;
  TBranchSchemeWidget scheme;
};

TEST_F(Scheme, ObjectsAreFoundWhereTheyAreDrawnAndAClickSelectsThem) {
  ASSERT_NE(drawer.Branch(), nullptr);
  TRailObject* tc3 = Named("3П");
  ASSERT_NE(tc3, nullptr);
  const int x3 = scheme.XOfDistance(tc3->MiddleDistance());
  // The circuit's name is drawn where the circuit is.
  const QImage strip = scheme.RenderStrip();
  bool ink = false;
  for (int x = x3 - 10; x <= x3 + 10; ++x)
    for (int y = 55; y < 66; ++y) ink = ink || strip.pixelColor(x, y) == QColor(Qt::black);
  EXPECT_TRUE(ink);

  // Bands: station or haul, block section, track circuit.
  EXPECT_EQ(scheme.ObjectAt(x3, 60), tc3);
  EXPECT_EQ(scheme.ObjectAt(x3, 40)->ObjName(), "3");
  EXPECT_EQ(scheme.ObjectAt(x3, 10)->ObjType(), rocHaul);
  EXPECT_EQ(scheme.ObjectAt(scheme.XOfDistance(0.05), 10)->ObjName(), "A");
  EXPECT_EQ(scheme.ObjectAt(x3, 95), nullptr);  // the drag band

  // A right click shows the circuit's parameters.
  QToolTip::hideText();
  Click(Qt::RightButton, QPoint(x3, 60));
  EXPECT_FALSE(QToolTip::text().isEmpty());

  // In edit mode a left click moves the position there: the catalogue makes
  // the circuit under it current.
  drawer.SetEditMode(true);
  Click(Qt::LeftButton, QPoint(x3, 60));
  EXPECT_NEAR(drawer.Distance(), tc3->MiddleDistance(), 0.004);
  EXPECT_EQ(branches.CurrentTC(), tc3);
  EXPECT_EQ(branches.CurrentBlock()->ObjName(), "3");
}

TEST_F(Scheme, TheCarMarkFollowsTheTravel) {
  // The drawer starts travel and the car moves along the route frame by
  // frame; the mark is drawn at the car's distance each time.
  drawer.SetDistance(0.0);
  drawer.StartTravel();
  ASSERT_TRUE(drawer.Travel());
  std::vector<int> marks;
  for (int frame = 1; frame <= 30; ++frame) {
    drawer.SetTravelDistanceAndSamples(frame * 0.04, frame * 100, frame, 0);
    drawer.TravelProc();
    const QImage strip = scheme.RenderStrip();
    const int x = MarkerX(strip);
    EXPECT_NEAR(x, scheme.XOfDistance(drawer.Distance()), 1) << frame;
    marks.push_back(x);
  }
  drawer.StopTravel();
  EXPECT_GT(drawer.Distance(), 1.0);
  EXPECT_TRUE(std::is_sorted(marks.begin(), marks.end()));
  EXPECT_GT(marks.back(), marks.front() + 200);
}

}  // namespace
}  // namespace orb
