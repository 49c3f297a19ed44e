// The scheme of the demo line's route "A - C" as a program shows it: stored
// in an embedded database by the editor's data module, read back into a
// catalogue as a database route, drawn by the scheme widget. Objects, the
// kilometre axis, the block results with their marks and the travel marks are
// checked where they are drawn through the scheme's own hit-testing; the
// mouse (hints, correction, navigation pause) through the widget.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <filesystem>
#include <memory>
#include <string>

#include "branches/branch_lines.h"
#include "database/tests/db_test_support.h"
#include "model/rail_objects.h"
#include "tools/demo/demo_route.h"
#include "widgets/branch_scheme.h"
#include "widgets/tests/block_results.h"

namespace orb {
namespace {

namespace fs = std::filesystem;

class DemoRouteScheme : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::FirebirdTestRoot();
    RegisterRailObjectClasses();
    env = std::make_unique<testing::ScopedEnv>("ORB_ROOT", root.Str());
    const std::string db = (root.Path() / "orb.fdb").string();
    dbtest::WriteDbSettings(root.Path(), db);
    fs::copy_file(dbtest::TemplateDatabase(), db, fs::copy_options::overwrite_existing);
    dm = std::make_unique<TdtmdlORB>(TORBPro::orbproBDEditor);
    dm->Connect("SYSDBA");
    StoreDemoRoute(*dm);
    dm->FillRoutes(branches, true);
    branches.OnLoadBranchData = [this](TBranchLine&) { dm->FillRouteContent(branches); };
    drawer.SetBranches(&branches);
    ASSERT_EQ(branches.RouteCount(), 1);
    branches.ActivateLine(blkRoutes, 0);
    ASSERT_NE(drawer.Branch(), nullptr);
    scheme.resize(1000, 120);
    scheme.SetDrawer(&drawer);
    scheme.SetRtScale(2.5);  // 2.1 km in 840 px
    scheme.RenderStrip();
  }
  void TearDown() override {
    scheme.SetDrawer(nullptr);
    drawer.SetBranches(nullptr);
    if (dm) dm->DisConnect();
  }
  TRailObject* Named(const std::string& name) {
    for (int i = 0; i < branches.RouteObjectsCount(); ++i)
      if (branches.GetRouteObject(i)->ObjName() == name) return branches.GetRouteObject(i);
    return nullptr;
  }
  const TSchemeShape& Shape(TSchemeMark mark, const TRailObject* obj = nullptr) {
    const TSchemeShape* s = scheme.Scene().Find(mark, obj);
    if (!s) throw std::runtime_error("shape " + std::to_string(mark) + " not drawn");
    return *s;
  }
  // The shapes drawn at (x, y) of a kind.
  bool DrawnAt(TSchemeMark mark, int x, int y, const TRailObject* obj = nullptr) {
    for (const TSchemeShape& s : scheme.Scene().Shapes())
      if (s.Contains(x, y) && s.Mark == mark && (!obj || s.Object == obj)) return true;
    return false;
  }
  int X(double distance) { return scheme.XOfDistance(distance); }
  void Click(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint pos) {
    QTest::mouseClick(&scheme, button, mods, pos);
  }

  testing::TempDir root{"orb-scheme"};
  std::unique_ptr<testing::ScopedEnv> env;
  std::unique_ptr<TdtmdlORB> dm;
  TORBBranches branches;
  TORBBranchDrawer drawer;
  TBranchSchemeWidget scheme;
};

TEST_F(DemoRouteScheme, ObjectsAndTheKilometreAxisAreDrawnWhereTheRouteHasThem) {
  EXPECT_EQ(drawer.BranchName(), "A - C");
  EXPECT_NEAR(drawer.MainLen(), 2.1, 1e-6);
  EXPECT_EQ(scheme.PercentScale(), 83);  // 2.5 of at most ceil(2.1 km / 1000 px) = 3 m per pixel

  // Stations: the name in upper case right of the begin, the axis signal; only
  // the route's end station is red, and nothing else has a second triangle.
  struct StationCase {
    const char* name;
    double begin, axis;
    unsigned fill;
  };
  for (const StationCase& c : {StationCase{"A", 0.0, 0.0, scheme_colors::kStationSignal},
                               StationCase{"B", 1.3, 1.4, scheme_colors::kStationSignal},
                               StationCase{"C", 2.0, 2.1, scheme_colors::kRed}}) {
    TRailObject* station = Named(c.name);
    ASSERT_NE(station, nullptr) << c.name;
    const TSchemeShape& name = Shape(smkStationName, station);
    EXPECT_EQ(name.Text, c.name);
    EXPECT_EQ(name.X, X(c.begin) + 5) << c.name;
    EXPECT_EQ(name.Y, 0);
    const TSchemeShape& axis = Shape(smkStationAxis, station);
    EXPECT_TRUE(DrawnAt(smkStationAxis, X(c.axis), 40, station)) << c.name;
    EXPECT_EQ(axis.Fill, c.fill) << c.name;
    EXPECT_EQ(axis.Variant2, 0);
    EXPECT_EQ(scheme.ObjectAt(name.X, 10), station) << c.name;
  }

  // Circuits by band: the circuit's name between its borders at y 55, the
  // block section above it, the haul on the track line; the tonal circuit's
  // generator and receiver at its borders.
  struct CircuitCase {
    const char* circuit;
    const char* block;
    double begin, end;
  };
  for (const CircuitCase& c :
       {CircuitCase{"1П", "1", 0.1, 0.7}, CircuitCase{"2Т", "2", 0.7, 1.3}, CircuitCase{"9П", "9", 1.5, 2.0}}) {
    TRailObject* circuit = Named(c.circuit);
    ASSERT_NE(circuit, nullptr) << c.circuit;
    const int mid = X((c.begin + c.end) / 2);
    const TSchemeShape& name = Shape(smkCircuitName, circuit);
    EXPECT_EQ(name.Y, 55);
    EXPECT_NEAR((name.X + name.X2) / 2, mid, 2) << c.circuit;
    EXPECT_TRUE(DrawnAt(smkCircuitBorder, X(c.begin), 60, circuit)) << c.circuit;
    EXPECT_TRUE(DrawnAt(smkCircuitBorder, X(c.end), 60, circuit)) << c.circuit;
    EXPECT_EQ(scheme.ObjectAt(mid, 60), circuit) << c.circuit;
    ASSERT_NE(scheme.ObjectAt(mid, 40), nullptr);
    EXPECT_EQ(scheme.ObjectAt(mid, 40)->ObjName(), c.block);
    EXPECT_EQ(scheme.ObjectAt(mid, 10)->ObjType(), rocHaul);
    EXPECT_EQ(Shape(smkBlockName, scheme.ObjectAt(mid, 40)).Y, 26);
    EXPECT_EQ(scheme.ObjectAt(mid, 95), nullptr);  // the drag band
  }
  TRailObject* jtc = Named("2Т");
  EXPECT_TRUE(DrawnAt(smkGenerator, X(0.7), 60, jtc));
  EXPECT_TRUE(DrawnAt(smkReceiver, X(1.3), 60, jtc));
  // The signal of block section 1 stands at its end, the arm on its parity's side.
  const TSchemeShape& signal = Shape(smkBlockSignal, Named("1П")->RailParent());
  EXPECT_EQ(signal.Variant > 0 ? signal.X : signal.X2, X(0.7)) << signal.X << " " << signal.X2;
  EXPECT_TRUE(DrawnAt(smkBlockSignal, X(0.7) + 10 * signal.Variant, 43, Named("1П")->RailParent()));

  // The kilometre axis: pickets every 100 m, posts at whole kilometres (the
  // demo line's ordinate is its distance), the numbers beside them.
  int pickets = 0, posts = 0;
  for (const TSchemeShape* t : scheme.Scene().FindAll(smkKmTick)) {
    EXPECT_EQ(t->Y, 97);
    if (t->Variant == stkKilometre) {
      ++posts;
      EXPECT_EQ(t->Color, scheme_colors::kWhite);
    } else {
      ++pickets;
    }
  }
  EXPECT_GE(posts, 3);   // 0, 1 and 2 km
  EXPECT_GE(pickets, 18);
  EXPECT_TRUE(DrawnAt(smkKmTick, X(1.0), 98));
  EXPECT_TRUE(DrawnAt(smkKmTick, X(1.5), 98));
  std::vector<std::string> numbers;
  for (const TSchemeShape* n : scheme.Scene().FindAll(smkKmNumber)) numbers.push_back(n->Text);
  EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2", "3"}));
  scheme.SetShowPOrdin(true);
  scheme.RenderStrip();
  EXPECT_EQ(scheme.Scene().FindAll(smkKmNumber).front()->Text, "1|2");
}

TEST_F(DemoRouteScheme, BlockResultsAndTheirMarksAreDrawnAtTheirPlaces) {
  auto* tc1 = dynamic_cast<TCircuit*>(Named("1П"));
  auto* tc9 = dynamic_cast<TCircuit*>(Named("9П"));
  ASSERT_TRUE(tc1 && tc9);
  TBlockResults* r1 = testing::AddResultsSpan(*tc1, 0.1f, 0.7f, 1);
  TBlockResults* r2 = testing::AddResultsSpan(*tc9, 1.5f, 2.0f, -2);
  testing::AddJointAt(*r1, 0.7f);
  TKPTChangeParams kpt;
  kpt.KPTDistance = 0.4f;
  kpt.OldValue = 5;
  kpt.NewValue = 7;
  r1->AddKPTChange(kpt);
  testing::AddALSNFallAt(*r1, 0.5f);
  TOrdinJumpParams back, ahead;
  back.JumpDistance = 1.6f;
  back.JumpValue = -0.02f;
  ahead.JumpDistance = 1.8f;
  ahead.JumpValue = 0.015f;
  r2->AddOrdinJump(back);
  r2->AddOrdinJump(ahead);
  TSautResultsParams saut;
  saut.SautDistance = 1.7f;
  r2->AddSautResults(saut);
  scheme.RenderStrip();

  // Bands in alternating colours, numbered by their own numbers.
  struct BandCase {
    TBlockResults* result;
    double begin, end;
    const char* number;
    unsigned fill;
  };
  for (const BandCase& c : {BandCase{r1, 0.1, 0.7, "+1", scheme_colors::kResultBandA},
                            BandCase{r2, 1.5, 2.0, "-2", scheme_colors::kResultBandB}}) {
    const TSchemeShape& band = Shape(smkResultBand, c.result);
    EXPECT_EQ(band.X, X(c.begin));
    EXPECT_EQ(band.X2, X(c.end));
    EXPECT_EQ(band.Y, 87);
    EXPECT_EQ(band.Fill, c.fill);
    const TSchemeShape& number = Shape(smkResultNumber, c.result);
    EXPECT_EQ(number.Text, c.number);
    EXPECT_EQ(number.Y, 76);
    EXPECT_EQ(number.Color, scheme_colors::kMaroon);
  }
  // Marks at the measured places.
  EXPECT_TRUE(DrawnAt(smkJoint, X(0.7), 20, r1->GetJoint(0)));
  EXPECT_TRUE(DrawnAt(smkKPTChange, X(0.4), 8, r1->GetKPTChange(0)));
  EXPECT_EQ(Shape(smkKPTChange).Text, "5 7");
  EXPECT_TRUE(DrawnAt(smkAlsnFall, X(0.5), 18, r1->GetALSNFall(0)));
  EXPECT_EQ(Shape(smkAlsnFall).Fill, scheme_colors::kAlsnFall);
  EXPECT_TRUE(DrawnAt(smkSautResult, X(1.7), 75, r2->GetSautResult(0)));
  const TSchemeShape& backward = Shape(smkOrdinJump, r2->GetOrdinJump(0));
  EXPECT_EQ(backward.Text, "<-20");
  EXPECT_EQ(backward.X2, X(1.6));  // the text ends at the jump
  const TSchemeShape& forward = Shape(smkOrdinJump, r2->GetOrdinJump(1));
  EXPECT_EQ(forward.Text, "15->");
  EXPECT_EQ(forward.X, X(1.8));

  // Shift and right click: the result's parameters; a plain right click in
  // the circuit band: the circuit's.
  Click(Qt::RightButton, Qt::ShiftModifier, QPoint(X(1.75), 60));
  EXPECT_TRUE(QToolTip::text().contains("-2")) << QToolTip::text().toStdString();
  Click(Qt::RightButton, Qt::NoModifier, QPoint(X(0.3), 60));
  EXPECT_TRUE(QToolTip::text().contains("1П")) << QToolTip::text().toStdString();
  // Shift and left click: the ordinate there.
  Click(Qt::LeftButton, Qt::ShiftModifier, QPoint(X(1.25), 30));
  EXPECT_TRUE(QRegularExpression("^1[.,]250 км$").match(QToolTip::text()).hasMatch())
      << QToolTip::text().toStdString();
}

TEST_F(DemoRouteScheme, TravelMarksCorrectionAndTheNavigationPause) {
  scheme.SetShowLabelText(true);
  scheme.SetHighLightLimits(true);
  scheme.SetNavigationTime(50);
  drawer.SetDistance(0);
  drawer.StartTravel();
  ASSERT_TRUE(drawer.Travel());
  for (int frame = 1; frame <= 5; ++frame) {
    drawer.SetTravelDistanceAndSamples(frame * 0.03, frame * 100, frame, 0);
    drawer.TravelProc();
  }
  scheme.RenderStrip();
  // The start flag, the car, the metres left and passed beside it, and the
  // search window round the awaited bound.
  EXPECT_TRUE(DrawnAt(smkTravelStart, X(drawer.TravelStartDistance()), 5));
  const int car = X(drawer.Distance());
  EXPECT_TRUE(DrawnAt(smkPositionMarker, car, 50));
  EXPECT_EQ(Shape(smkMetresLeft).Text, std::to_string(drawer.BlockSnLenOst()));
  EXPECT_GT(Shape(smkMetresLeft).X, car);
  EXPECT_LT(Shape(smkMetresPassed).X2, car);
  ASSERT_GE(drawer.BlockBoundDist(), 0);
  const TSchemeShape& window = Shape(smkSearchWindow);
  EXPECT_EQ(window.X, X(drawer.BlockBoundDist() - drawer.ResBigNearLimit() / 1000.0));
  EXPECT_EQ(window.X2, X(drawer.BlockBoundDist() + drawer.ResBigAwayLimit() / 1000.0));
  // The operator's mark inside the window is drawn at its place.
  TBoundEvent mark;
  mark.EvntType = bndtpCustom;
  mark.Distance = static_cast<float>(drawer.BlockBoundDist());
  drawer.AddBoundEvent(mark);
  scheme.RenderStrip();
  ASSERT_NE(drawer.WaitObject(), nullptr);
  EXPECT_EQ(drawer.WaitObject()->ObjName(), "A");  // the car leaves the first station
  EXPECT_TRUE(DrawnAt(smkOperatorMark, X(drawer.BlockBoundDist()) + 10, 43));

  // Ctrl+Alt+click corrects the position to the clicked ordinate.
  const double target = drawer.Distance() + 0.02;
  Click(Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier, QPoint(X(target), 30));
  EXPECT_NEAR(drawer.Distance(), target, 0.004);

  // A drag in the lowest band pauses following the car; the pause ends by
  // itself once the view stays still.
  QTest::mousePress(&scheme, Qt::RightButton, Qt::NoModifier, QPoint(100, 92));
  EXPECT_TRUE(scheme.NavigationPaused());
  QTest::mouseRelease(&scheme, Qt::RightButton, Qt::NoModifier, QPoint(100, 92));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !scheme.NavigationPaused(); }, 5000));
  // Stopping the travel ends a pause at once.
  QTest::mousePress(&scheme, Qt::RightButton, Qt::NoModifier, QPoint(100, 92));
  QTest::mouseRelease(&scheme, Qt::RightButton, Qt::NoModifier, QPoint(100, 92));
  drawer.StopTravel();
  EXPECT_FALSE(scheme.NavigationPaused());
}

TEST_F(DemoRouteScheme, WheelZoomReportsThePercentScale) {
  std::vector<int> reported;
  scheme.OnChangeRtScale = [&] { reported.push_back(scheme.PercentScale()); };
  scheme.SetPercentScale(100);
  EXPECT_DOUBLE_EQ(scheme.RtScale(), 3);
  for (int notch = 0; notch < 4 && scheme.RtScale() == 3; ++notch) {
    QWheelEvent wheel(QPointF(50, 50), scheme.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&scheme, &wheel);
  }
  EXPECT_LT(scheme.RtScale(), 3);
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_EQ(reported.back(), scheme.PercentScale());
}

}  // namespace
}  // namespace orb
