// The route check's walk over a scheme that maps metres to objects: the
// listed lines, errors of the positioning, pausing, the verdicts.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "editor/core/route_check.h"
#include "model/rail_objects.h"
#include "platform/format.h"
#include "testing/scripted_prompts.h"

namespace orb {
namespace {

// Stands in for a drawn route. SetDistance records the metre asked for and moves there, and
// CurrentTraceObject then picks an object by that metre: 1 is the circuit, 2 the block section, 3
// the way, anything else the station. Metre 4 throws, to play a failed positioning.
class FakeScheme : public IRouteScheme {
 public:
  FakeScheme() {
    station_.SetObjName("А");
    tc_.SetObjName("1/0");
    block_.SetObjName("1");
    way_.SetObjName("1П");
  }
  bool ReadyToTravel() const override { return true; }
  double MainLen() const override { return mainLen; }
  void SetDistance(double km) override {
    // Kilometres times 1000 may land a hair below a whole number, so the product is rounded; a
    // plain cast would turn 2.9999 into 2.
    int metre = static_cast<int>(RoundHalfEven(km * 1000));
    // Recorded before the throw, so metre 4 counts as visited although distance_ keeps its former
    // value.
    visited.push_back(metre);
    if (metre == 4) throw Exception("Ошибка позиционирования");
    distance_ = km;
  }
  double Distance() const override { return distance_; }
  // The offset of 100 keeps the ordinate apart from the distance in the listed lines: metre 2
  // gives 0,002 and 100,002.
  double Ordin() const override { return 100 + distance_; }
  const TRailObject* CurrentTraceObject() const override {
    switch (static_cast<int>(RoundHalfEven(distance_ * 1000))) {
      case 2: return &block_;
      case 3: return &way_;
      case 1: return &tc_;
      default: return &station_;
    }
  }
  double mainLen = 0.005;
  std::vector<int> visited;

 private:
  double distance_ = 0;
  TStation station_{nullptr};
  TTC tc_{nullptr};
  TBlock block_{nullptr};
  THaulWay way_{nullptr};
};

// The decimal separator is a process-wide setting, so the old one is kept and put back for the
// tests that follow.
class RouteCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    separator_ = UserFormatSettings().DecimalSeparator;
    UserFormatSettings().DecimalSeparator = ',';  // the list uses the user's separator
  }
  void TearDown() override { UserFormatSettings().DecimalSeparator = separator_; }
  char separator_ = '.';
};

TEST_F(RouteCheckTest, ListsWhatIsNoStationNorCircuitAndEveryError) {
  FakeScheme scheme;
  TRouteCheck check(scheme);
  check.Start();
  // A length of 0.005 km is 5 metres, and the walk covers 0 to 5 inclusive, six positions.
  EXPECT_EQ(check.MaxIndex(), 5);
  EXPECT_FALSE(check.FinishEnabled());
  // Step returns true while metres remain, so the empty loop runs the check to its end, two metres
  // a call.
  while (check.Step(2)) {
  }
  EXPECT_TRUE(check.CheckFull());
  EXPECT_FALSE(check.ToggleEnabled());
  EXPECT_TRUE(check.FinishEnabled());
  EXPECT_EQ(scheme.visited, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  // Metre 1 is a circuit and metres 0 and 5 are the station, so they leave no line. The error at 4
  // is listed with its message and the walk goes on to 5.
  EXPECT_EQ(check.Lines(), (std::vector<std::string>{
                               "Расст. 0,002, орд. 100,002 км, текущий объект - Блок-участок \"1\"",
                               "Расст. 0,003, орд. 100,003 км, текущий объект - Путь перегона \"1П\"",
                               "0,004 - Ошибка позиционирования",
                           }));
  check.Finish();
  EXPECT_FALSE(check.CheckGood());
  ScriptedPrompts prompts;
  check.ShowVerdict(prompts);
  EXPECT_EQ(prompts.Last().caption, "Проверка маршрута");
  EXPECT_EQ(prompts.Last().text, "Некорректный маршрут!");
}

TEST_F(RouteCheckTest, PauseKeepsTheMetreAndContinuesWithoutRepeating) {
  FakeScheme scheme;
  TRouteCheck check(scheme);
  check.Start();
  EXPECT_TRUE(check.Step(3));  // metres 0, 1, 2
  check.Pause();
  EXPECT_EQ(check.ToggleCaption(), "Продолжить");
  // A paused check ignores Step: it returns false and the index stays at 3, the next metre to
  // visit.
  EXPECT_FALSE(check.Step(10));
  EXPECT_EQ(check.CurrentIndex(), 3);
  EXPECT_TRUE(check.FinishEnabled());

  // Finished while paused: not finished, whatever the list holds.
  TRouteCheck stopped(scheme);
  // This second check walks the same scheme and adds its own metres to visited, which is why the
  // list is cleared before the first one continues.
  stopped.Start();
  stopped.Step(2);
  stopped.Pause();
  stopped.Finish();
  ScriptedPrompts prompts;
  stopped.ShowVerdict(prompts);
  EXPECT_EQ(prompts.Last().text, "Проверка не закончена!");

  scheme.visited.clear();
  check.Continue();
  EXPECT_EQ(check.ToggleCaption(), "Остановить");
  while (check.Step(100)) {
  }
  EXPECT_EQ(scheme.visited, (std::vector<int>{3, 4, 5}));
  // One line dates from before the pause (metre 2) and two from after it (3 and 4).
  EXPECT_EQ(check.Lines().size(), 3u);
}

TEST_F(RouteCheckTest, LengthsRoundToTheLastMetre) {
  // Halves go to the even metre: 12.5 becomes 12 and 13.5 becomes 14. Lengths of 0 and 0.4 metres
  // both give a last index of 0.
  const struct {
    double mainLen;
    int maxIndex;
  } cases[] = {{0.0125, 12}, {0.0135, 14}, {0, 0}, {0.0004, 0}};
  for (const auto& c : cases) {
    FakeScheme scheme;
    scheme.mainLen = c.mainLen;
    TRouteCheck check(scheme);
    check.Start();
    while (check.Step(7)) {
    }
    EXPECT_EQ(check.MaxIndex(), c.maxIndex) << c.mainLen;
    // Metre 0 is visited too, hence one more position than the last index; even a route of length
    // 0 is looked at once.
    EXPECT_EQ(scheme.visited.size(), static_cast<std::size_t>(c.maxIndex + 1)) << c.mainLen;
    EXPECT_TRUE(check.CheckFull());
  }
  // A route of length 0 with a station at metre 0: nothing listed, correct.
  FakeScheme scheme;
  scheme.mainLen = 0;
  TRouteCheck check(scheme);
  check.Start();
  check.Step(1);
  check.Finish();
  ScriptedPrompts prompts;
  check.ShowVerdict(prompts);
  EXPECT_EQ(prompts.Last().text, "Проверка завершена успешно.");
}

}  // namespace
}  // namespace orb
