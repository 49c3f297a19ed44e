// The main sheet's trip parameters by the terminal's kind, at the car's two
// screens.
#include "terminal/app/tests/operator_window.h"

namespace orb {
namespace {

using namespace std::chrono_literals;
using test::PumpUntil;
using test::WhenOpen;

// The trip parameters by the terminal's kind, at the car's two screens: the
// ССПС car has no antenna heights; a Стенвар complex has the two heights,
// each with its caption and a track bar of its own height, 500 mm on top and
// 100 mm below; the magnetisation device keeps only the locomotive and the
// train, on top of the main sheet.
class KindWindow : public ::testing::TestWithParam<QSize> {};

TEST_P(KindWindow, TripParametersOfEachKind) {
  struct Case {
    int kind;
    bool preOptions, heights;
  };
  for (const Case& c : {Case{1, true, false}, Case{2, true, true}, Case{100, false, false}}) {
    SCOPED_TRACE(c.kind);
    test::TerminalRig rig("orb-term-kinds");
    rig.WriteSettings("TypeWagon=" + std::to_string(c.kind) + "\r\n", "[ORB_ShCh]\r\nSelectRouteDef=0\r\n");
    rig.MakeEngine();
    rig.form->Wait = [](int) {};
    TTermMainWindow& w = rig.MakeApp();
    w.resize(GetParam());
    w.show();
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    TTripParamsPanel& trip = *rig.app->Window().findChild<TTripParamsPanel*>();
    EXPECT_TRUE(trip.isVisible());
    EXPECT_EQ(trip.PreOptions()->isVisible(), c.preOptions);
    EXPECT_TRUE(trip.Locomotive()->isVisible());
    EXPECT_TRUE(trip.TrainNumber()->isVisible());
    // The trip parameters stand in the sheet's left column, under the
    // measurement choice; the magnetisation device's locomotive and train
    // at the top of the sheet.
    const QPoint at = trip.mapTo(&w, QPoint(0, 0));
    EXPECT_LT(at.x() + trip.width(), test::RouteSource(w, 0)->mapTo(&w, QPoint(0, 0)).x());
    QGroupBox* measures = nullptr;
    for (QGroupBox* g : w.findChildren<QGroupBox*>())
      if (g->title() == "Измерения") measures = g;
    ASSERT_NE(measures, nullptr);
    if (c.kind == 100) {
      EXPECT_FALSE(measures->isVisible());
      EXPECT_LT(trip.Locomotive()->mapTo(&w, QPoint(0, 0)).y(), test::RouteSource(w, 0)->mapTo(&w, QPoint(0, 0)).y());
    } else {
      EXPECT_GE(at.y(), measures->mapTo(&w, QPoint(0, measures->height())).y());
    }
    for (bool right : {true, false}) {
      auto* track = test::Named<QSlider>(trip, right ? "tbAltitudeRight" : "tbAltitudeLeft");
      EXPECT_EQ(track->isVisible(), c.heights);
      if (!c.heights) continue;
      EXPECT_GE(track->height(), TTripParamsPanel::kAntennaTrackHeight);
      EXPECT_GE(track->width(), 16);
    }
    if (c.heights) {
      QStringList texts;
      for (QLabel* l : trip.findChildren<QLabel*>())
        if (l->isVisible()) texts << l->text();
      for (const char* t : {"Над правым рельсом:", "Над левым рельсом:", "500", "100"})
        EXPECT_TRUE(texts.contains(t)) << t;
    }
    rig.Close();
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, KindWindow, ::testing::Values(QSize(1600, 1000), QSize(1280, 800)),
                         [](const ::testing::TestParamInfo<QSize>& i) {
                           return std::to_string(i.param.width()) + "x" + std::to_string(i.param.height());
                         });

}  // namespace
}  // namespace orb
