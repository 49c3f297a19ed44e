// The SAUT tab: navigation, the loop table, scales, failures, and the points
// of a synthesised run through the SAUT processing.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "platform/format.h"
#include "processing/tests/detector_support.h"
#include "terminal/core/tab_saut.h"
#include "terminal/core/tests/tabs_saut_point.h"
#include "testing/saut_on_car.h"
#include "testing/signals/frame_synth.h"
#include "testing/signals/saut_telegram.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

// Points kept in memory, paged like the processing's list.
class MemoryStore : public ISautPointStore {
 public:
  // A store without points has index -1. Otherwise index is the zero-based place of the point
  // shown.
  std::vector<TSautPoint> points;
  int index = -1;
  bool failSave = false;
  void Save(const TSautPoint& p, float) override {
    // Throws before anything is changed, so a failed save leaves both the list and the index as
    // they were.
    if (failSave) throw std::runtime_error("диск полон");
    // Decided before push_back, while index can still be compared with the old last point. An
    // empty store follows too: the size is cast to int first, so 0 - 1 gives -1, which equals the
    // initial index.
    const bool follow = index == static_cast<int>(points.size()) - 1;
    points.push_back(p);
    if (follow) index = static_cast<int>(points.size()) - 1;
  }
  int Count() const override { return static_cast<int>(points.size()); }
  int Index() const override { return index; }
  void SetIndex(int i) override { index = i; }
  // With index -1 the cast yields a huge position, and at() throws instead of reading outside the
  // vector.
  TSautPoint Load() override { return points.at(static_cast<std::size_t>(index)); }
  void Clear() override {
    points.clear();
    // Back to -1, so that the next Save into the empty list follows again.
    index = -1;
  }
};

TSautPoint OneLoop(float km, float len19 = 40) { return test::OneLoopSautPoint(km, len19); }

class SautTab : public ::testing::Test {
 protected:
  // UserFormatSettings() is shared by the whole process. The comma has to be set here because the
  // expected texts contain it, and TearDown puts the saved settings back so that later tests don't
  // inherit it.
  void SetUp() override {
    saved_ = UserFormatSettings();
    UserFormatSettings().DecimalSeparator = ',';
    model = std::make_unique<TSautTabModel>(sets, modes, store);
    // The hook joins both parts with ": ", which is why the failure test expects one string
    // beginning with "САУТ: ".
    model->Ports.Journal = [this](const std::string& p, const std::string& t) { journal.push_back(p + ": " + t); };
    model->Ports.Notice = [this](const TNotice&) { ++notices; };
    // The page counts as active throughout the fixture, so a notice can only come from the user
    // having paged back.
    model->SautPageActive = [] { return true; };
  }
  void TearDown() override { UserFormatSettings() = saved_; }

  TFormatSettings saved_;
  TSets sets;
  TModes modes;
  MemoryStore store;
  std::unique_ptr<TSautTabModel> model;
  std::vector<std::string> journal;
  int notices = 0;
};

TEST_F(SautTab, NavigationRules) {
  struct Case {
    TSautNavigation b;
    int index, count, target;
  };
  using N = TSautNavigation;
  // A target of -1 means that there is nowhere to go. Prev at 0, Next at the last index 4 of 5,
  // and each move from index -1 give it, while Begin at 3 gives 0 and End at 1 of 5 gives 4.
  for (const Case& c : {Case{N::Begin, 3, 5, 0}, Case{N::Begin, -1, 0, -1}, Case{N::Prev, 0, 5, -1},
                        Case{N::Prev, 4, 5, 3}, Case{N::Next, 4, 5, -1}, Case{N::Next, -1, 5, -1},
                        Case{N::Next, 0, 5, 1}, Case{N::End, 1, 5, 4}, Case{N::End, -1, 0, -1}}) {
    EXPECT_EQ(SautNavigationTarget(c.b, c.index, c.count), c.target) << c.index << "/" << c.count;
  }
  const TSautButtons one = SautButtonStates(0, 1);
  EXPECT_FALSE(one.Begin || one.Prev || one.Next || one.End);
  const TSautButtons mid = SautButtonStates(2, 5);
  EXPECT_TRUE(mid.Begin && mid.Prev && mid.Next && mid.End);
  const TSautButtons last = SautButtonStates(4, 5);
  EXPECT_TRUE(last.Begin && last.Prev);
  EXPECT_FALSE(last.Next || last.End);
  EXPECT_EQ(SautNavigationLabel(0, 1), "Шлейф  1   из  1");
}

TEST_F(SautTab, NewPointsFollowTheNewestUnlessPagedBack) {
  model->NewPoint(OneLoop(1.0f));
  EXPECT_EQ(model->NavigationLabel(), "Шлейф  1   из  1");
  EXPECT_EQ(model->Grid()[1][2], "   19,630");
  EXPECT_EQ(notices, 0);  // on the SAUT page and on the newest point
  // Five points are now stored and the last is shown. Begin goes to index 0 and Next to index 1,
  // hence the label 2 of 5.
  for (int i = 2; i <= 5; ++i) model->NewPoint(OneLoop(static_cast<float>(i)));
  model->Navigate(TSautNavigation::Begin);
  model->Navigate(TSautNavigation::Next);
  EXPECT_EQ(model->NavigationLabel(), "Шлейф  2   из  5");
  // Grid and labels are copied before the sixth point arrives, so the comparison shows that only
  // the count in the navigation label changed, from 5 to 6.
  const auto shown = model->Grid();
  const auto labels = model->Labels();
  model->NewPoint(OneLoop(6.0f));
  EXPECT_EQ(model->NavigationLabel(), "Шлейф  2   из  6");
  EXPECT_EQ(model->Labels(), labels);
  EXPECT_EQ(model->Grid(), shown);
  EXPECT_EQ(notices, 1);  // paged back: noticed even on the SAUT page
  model->Navigate(TSautNavigation::End);
  EXPECT_EQ(model->NavigationLabel(), "Шлейф  6   из  6");
}

TEST_F(SautTab, LoopRows) {
  // One factor for each carrier row. Only the 19 kHz row has 0.5, which makes a factor taken from
  // the wrong row visible in the current column.
  double f[kSAUTCarriers] = {1, 0.5, 1, 1, 1};
  TSAUTOutInf one;
  one.OneShl = true;
  one.F19 = one.F27 = true;
  one.DF19 = 19.6f;
  one.DF27 = 27.0f;
  one.Samples1 = 3;
  one.Len1 = 0.5f;
  // A single loop uses Samples1 and Len1 for both of its carriers: 3 × 0.5 gives 1,50 at 19 kHz
  // and 3 × 1 gives 3,00 at 27 kHz. The second column stays empty, as there is no outer or inner
  // loop to tell apart.
  auto g = TSautTabModel::FormatRows(one, f);
  EXPECT_EQ(g[1], (std::array<std::string, 5>{"    19 кГц", "", "   19,600", "   1,50", "     0,50"}));
  EXPECT_EQ(g[3][3], "   3,00");
  EXPECT_EQ(g[0][2], "");

  TSAUTOutInf two;
  two.OneShl = false;
  two.Vnesh = 13;
  two.Vnutr = 23;
  two.DF13 = 13.06f;
  two.DF23 = 23.25f;
  two.Samples1 = 2;
  two.Samples2 = 4;
  two.Len1 = 3;
  two.Len2 = 1;
  // With two loops the outer one takes the first set of values and the inner one the second: 2 × 1
  // = 2,00 A over 3 m at 13 kHz, and 4 × 1 = 4,00 A over 1 m at 23 kHz.
  g = TSautTabModel::FormatRows(two, f);
  EXPECT_EQ(g[0], (std::array<std::string, 5>{"    13 кГц", "  Внешний", "  13,060", "  2,00", "    3,00"}));
  EXPECT_EQ(g[2], (std::array<std::string, 5>{"    23 кГц", "  Внутренний", "   23,250", "   4,00", "     1,00"}));
  two.Vnesh = 23;
  two.Vnutr = 17;  // not a carrier: no row
  g = TSautTabModel::FormatRows(two, f);
  EXPECT_EQ(g[2][1], "  Внешний");
  EXPECT_EQ(g[2][2], "   23,250");
  for (int k : {0, 1, 3, 4}) EXPECT_EQ(g[static_cast<std::size_t>(k)][1], "") << k;

  // Raw amplitudes with ShowADC; amperes by the calibration otherwise.
  EXPECT_DOUBLE_EQ(model->CurrentFactor(0), 1.0 / 5550);
  // Changed after the model was built: CurrentFactor consults the mode on each call, so no rebuild
  // is needed.
  modes.ShowADC = true;
  EXPECT_DOUBLE_EQ(model->CurrentFactor(0), 1.0);
}

TEST_F(SautTab, Scales) {
  // Upper bound of the automatic length axis: a loop of 40 fits and sets the axis itself, one of
  // 600 is cut to 71. The manual length of 25 then takes precedence over both.
  sets.TrackingLength_SAUT = 71;
  model->NewPoint(OneLoop(1.0f, 40));
  EXPECT_NEAR(model->Bottom().Max, 40, 0.5);  // the last two samples are averaged into one
  model->NewPoint(OneLoop(2.0f, 600));
  EXPECT_EQ(model->Bottom(), (TAxisRange{0, 71}));
  model->SetManualLength(true, 25);
  EXPECT_EQ(model->Bottom(), (TAxisRange{0, 25}));
  EXPECT_EQ(model->ManualLengthCaption(), "Показать до 25 м");
  // The current axis only grew to the largest current (0.9 < 1.01).
  EXPECT_DOUBLE_EQ(model->Left().Max, 1.01);
  model->SetCurrentScalePosition(0);  // A = 1 → the first series above 1.01, none: 1.01
  EXPECT_DOUBLE_EQ(model->Left().Max, 1.01);
  // Writing into the series directly does not rescale the axis. Position 0 has to be set again,
  // and it recalculates even though the position is unchanged.
  model->Series[3].Y.assign(model->Series[3].Count(), 2.5);
  model->SetCurrentScalePosition(0);
  EXPECT_DOUBLE_EQ(model->Left().Max, 2.5);
  // Away from position 0 the limit comes from the position and not from the data, so the 2.5 in
  // the series no longer counts. Position 5 gives 0.5, and the end position 10 stops at 0.1
  // instead of collapsing to zero.
  model->SetCurrentScalePosition(10);
  EXPECT_DOUBLE_EQ(model->Left().Max, 0.1);
  model->SetCurrentScalePosition(5);
  EXPECT_DOUBLE_EQ(model->Left().Max, 0.5);
}

TEST_F(SautTab, AFailureIsOneJournalLineAndKeepsTheDisplay) {
  model->NewPoint(OneLoop(1.0f));
  const auto grid = model->Grid();
  // The store now throws inside NewPoint. The exception must not reach the caller, and the first
  // point must remain on display with a count of one.
  store.failSave = true;
  model->NewPoint(OneLoop(2.0f));
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0], "САУТ: диск полон приём САУТ из saut.dll");
  EXPECT_EQ(model->Grid(), grid);
  EXPECT_EQ(model->NavigationLabel(), "Шлейф  1   из  1");
}

// Runs without the fixture, so the comma separator is not set and the numbers in the grid are read
// back with PointFormatSettings.
TEST(SautTabRun, PointsOfASynthesisedRun) {
  signals::Scenario sc;
  sc.Speed = {{0, 40}};
  // Two places on the line: a coded single 19 kHz loop at 30 m, and a pair at 120 m whose 23 kHz
  // loop starts 1 m into the 3 m long 19 kHz loop and so lies inside it.
  sc.Saut = {{30.0, {{19, 0.0, 0.5, 1.0, 19630}}, signals::SautCWords(42)},
             {120.0, {{19, 0.0, 3.0, 1.2, 0}, {23, 1.0, 1.0, 0.9, 0}}, {}}};
  signals::FrameSynthesizer synth(sc);
  testing::TempDir dir;
  const std::string trip = dir.Path().string();

  TSets sets;
  TModes modes;
  testing::SautOnCar run(sets, modes, trip);
  TSAUT& saut = run.saut;
  saut.RecordingInfo = [&] { return TSAUTRecordingInfo{0x00010001, trip + "/trip.orb", ".orb"}; };
  TSautProcessingStore store(saut);
  TSautTabModel model(sets, modes, store);
  model.DistanceToOrdin = [&](double d) { return run.car.drawer.DistanceToOrdin(d); };
  int results = 0;
  model.Result = [&](const TSAUTOutInf&, float) { ++results; };
  std::vector<std::string> journal;
  model.Ports.Journal = [&](const std::string& p, const std::string& t) { journal.push_back(p + t); };

  run.Start([&](TSAUTMsg m) {
    if (m != WMSAUT_MSG) return;
    TSautPoint p;
    p.Inf = saut.Out().SAUTInf;
    // The bound is inclusive: there is one array more than there are carriers. Each is copied into
    // the point.
    for (int k = 0; k <= kSAUTCarriers; ++k) p.Arrays[static_cast<std::size_t>(k)] = *saut.Out().Array(k);
    // The capture saves the point's file, then the tab shows it.
    const auto ordinate = static_cast<float>(run.car.drawer.DistanceToOrdin(p.Inf.Km));
    saut.SaveSAUTPoint(ordinate);
    model.NewPoint(p, ordinate);
  });
  auto frame = std::make_unique<t_host2term>();
  // 160 m at 40 km/h (11.1 m/s) take 14.4 s, which is 32 whole frames of 0.448 s. The two extra
  // frames make 34, about 169 m, well past the pair at 120 m.
  const int frames = static_cast<int>(160.0 / (40 / 3.6) / 0.448) + 2;
  for (int n = 0; n < frames; ++n) {
    synth.Next(*frame);
    run.Frame(*frame);
  }
  run.Finish();

  EXPECT_TRUE(journal.empty());
  // One result for each point, counted before any paging.
  EXPECT_EQ(results, 2);
  EXPECT_EQ(model.NavigationLabel(), "Шлейф  2   из  2");
  // The pair: outer 19 kHz loop of 3 m, inner 23 kHz loop of 1 m, 1.2 and 0.9 A.
  EXPECT_EQ(model.Grid()[1][1], "  Внешний");
  EXPECT_EQ(model.Grid()[2][1], "  Внутренний");
  EXPECT_NEAR(StrToFloat(Trim(model.Grid()[1][3]), PointFormatSettings()), 1.2, 0.05);
  EXPECT_NEAR(StrToFloat(Trim(model.Grid()[2][3]), PointFormatSettings()), 0.9, 0.05);
  EXPECT_NEAR(StrToFloat(Trim(model.Grid()[1][4]), PointFormatSettings()), 3.0, 0.05);
  EXPECT_FALSE(model.Series[1].Empty());
  EXPECT_FALSE(model.Series[2].Empty());
  // Paging back loads the first point's file: the coded single loop.
  model.Navigate(TSautNavigation::Begin);
  EXPECT_EQ(model.NavigationLabel(), "Шлейф  1   из  2");
  EXPECT_EQ(model.Grid()[1][1], "");
  EXPECT_NEAR(StrToFloat(Trim(model.Grid()[1][4]), PointFormatSettings()), 0.5, 0.02);
  ASSERT_FALSE(model.Memo().empty());
  EXPECT_EQ(model.Memo()[0], "Кодируемая точка САУТ-Ц");
}

}  // namespace
}  // namespace orb
