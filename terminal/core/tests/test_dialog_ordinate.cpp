// The current-ordinate dialog's model: quick buttons, the three notations,
// the check of "Ввод" and the enables of an activation.
#include <gtest/gtest.h>

#include "terminal/core/dialog_ordinate.h"
#include "testing/scripted_prompts.h"

namespace orb {
namespace {

// Drives the dialog model with no engine behind it: the fixture's lambdas supply the route, the
// capture state and the saving of settings from plain fields. A test sets those fields, calls
// Activate so that the model takes them in, then types through KeyReleased or SetText and may
// finish with Enter, QuickButton or Cancel. Messages land in the scripted prompts, where the tests
// count and compare them.
class Ordinate : public ::testing::Test {
 protected:
  void SetUp() override {
    model.RouteReady = [this] { return routeReady; };
    model.Capturing = [this] { return capturing; };
    model.RouteOrdinate = [this] { return ordinate; };
    model.SaveSetsGeneral = [this] { ++saved; };
    // Without a route the list comes back default-constructed. With a route but no sectors it
    // still carries ItemIndex 0 beside a SectorCount of 0.
    model.EnabledSectors = [this] {
      TOrdinateModel::TSectorList l;
      if (!routeReady) return l;
      l.Sectors = sectors;
      for (std::size_t i = 0; i < sectors.size(); ++i) l.Texts.push_back("участок " + std::to_string(i));
      l.ItemIndex = 0;
      l.SectorCount = static_cast<int>(sectors.size());
      return l;
    };
  }
  // The limits are given in the order of travel, so direction −1 takes the greater ordinate as
  // left. The count sectors are equal copies.
  void Route(double left, double right, int direct, int count = 1) {
    routeReady = true;
    TRouteSector s;
    s.Direct = direct;
    s.LeftOrdinLimit = left;
    s.RightOrdinLimit = right;
    s.Enabled = true;
    sectors.assign(static_cast<std::size_t>(count), s);
  }
  std::vector<std::string> Captions() const {
    std::vector<std::string> c;
    for (int i = 0; i < 5; ++i) c.push_back(model.ButtonCaption(i));
    return c;
  }
  std::vector<bool> Enabled() const {
    std::vector<bool> e;
    for (int i = 0; i < 5; ++i) e.push_back(model.ButtonEnabled(i));
    return e;
  }

  TSets sets;
  TModes modes;
  ScriptedPrompts prompts;
  TOrdinateModel model{sets, modes, prompts};
  bool routeReady = false, capturing = false;
  double ordinate = 0;
  int saved = 0;
  std::vector<TRouteSector> sectors;
};

TEST_F(Ordinate, QuickButtonsAroundTheOrdinateWithinTheSector) {
  Route(120.0, 130.5, 1);
  model.Activate();
  // The middle button is the whole kilometre of 125,3, with two on either side: 123 to 127, all
  // inside 120 to 130,5.
  model.KeyReleased(0, "125,3");
  EXPECT_EQ(Captions(), (std::vector<std::string>{"123", "124", "125", "126", "127"}));
  EXPECT_EQ(Enabled(), (std::vector<bool>{true, true, true, true, true}));
  EXPECT_EQ(model.LimitsText(), "Допустимый для ввода диапазон ординат от 120,000 км. до 130,500 км.");
  model.KeyReleased(0, "121,2");
  EXPECT_EQ(Captions(), (std::vector<std::string>{"119", "120", "121", "122", "123"}));
  EXPECT_EQ(Enabled(), (std::vector<bool>{false, true, true, true, true}));

  Route(130.5, 120.0, -1);
  model.Activate();
  EXPECT_EQ(model.Direction(), -1);
  EXPECT_EQ(model.DirectionChecked(), -1);
  model.KeyReleased(0, "125,3");
  EXPECT_EQ(Captions(), (std::vector<std::string>{"127", "126", "125", "124", "123"}));
  model.KeyReleased(0, "129,4");  // 131 lies beyond the sector
  EXPECT_EQ(Enabled(), (std::vector<bool>{false, true, true, true, true}));
  model.KeyReleased(0, "x");
  EXPECT_EQ(Enabled(), (std::vector<bool>(5, false)));
}

TEST_F(Ordinate, EachNotationRewritesTheOthers) {
  model.Activate();
  model.KeyReleased(2, "125км+300м");  // the 125th kilometre starts at 124
  EXPECT_EQ(model.Text(0), "124,300");
  EXPECT_EQ(model.Text(1), OrdinateToKMPKMStr(1000, 124.3f));
  EXPECT_FALSE(model.Red(2));
  const std::string decimal = model.Text(0), picket = model.Text(1);
  // Unreadable text marks only its own field and stays there as typed; the other two keep the last
  // good value, hence the copies above.
  model.KeyReleased(2, "абв");
  EXPECT_TRUE(model.Red(2));
  EXPECT_FALSE(model.Red(0));
  EXPECT_FALSE(model.Red(1));
  EXPECT_EQ(model.Text(0), decimal);
  EXPECT_EQ(model.Text(1), picket);
  EXPECT_EQ(model.Text(2), "абв");
  model.KeyReleased(0, "7,5");
  EXPECT_FALSE(model.Red(2));  // it was rewritten from the decimal field
  EXPECT_EQ(model.Text(2), OrdinateToKMMStr(1000, 7.5f));
}

TEST_F(Ordinate, EnterChecksTheDecimalField) {
  struct Case {
    bool route;
    const char* text;
    const char* message;  // "" when accepted
    float value = 0;
  };
  // Without a route only the format and the bound of 999999 are checked, so 5000 and a negative
  // value pass and 1000000 fails. With the route, 131 lies outside 130,5 to 120, and the message
  // names the limits in the order of travel; 120, exactly on the end, is accepted.
  const Case cases[] = {
      {false, "abc", "В поле введено недопустимое значение!"},
      {false, "1000000", "Максимальное значение километража не должно \rпревышать по абсолютному значению 999999 км!"},
      {false, "5000", "", 5000},
      {false, "-12,5", "", -12.5f},
      {true, "131", "Введённая ордината, в километрах,\r     должна входить в диапазон\r( от 130,500 км. до 120,000 км.)"},
      {true, "120", "", 120},
  };
  for (const Case& c : cases) {
    // Reset for each case: Route leaves routeReady set, which would bring the sector check into a
    // later case without a route.
    routeReady = false;
    if (c.route) Route(130.5, 120.0, -1);
    prompts.Clear();
    model.Activate();
    model.SetText(0, c.text);
    const bool ok = model.Enter();
    EXPECT_EQ(ok, *c.message == 0) << c.text;
    if (*c.message) {
      ASSERT_EQ(prompts.Count(), 1u) << c.text;
      EXPECT_EQ(prompts.Last().text, c.message);
      EXPECT_EQ(prompts.Last().caption, kOrdinateCaption);
    } else {
      EXPECT_EQ(prompts.Count(), 0u) << c.text;
      EXPECT_FLOAT_EQ(model.Ordinate(), c.value);
    }
  }
}

TEST_F(Ordinate, TheDirectionIsStoredBeforeTheCheck) {
  sets.DirectOfMotion = 1;
  model.Activate();
  EXPECT_TRUE(model.DirectionEnabled());
  model.SetDirection(-1);
  model.SetText(0, "bad");
  // The text is refused, yet by then the direction is in the settings and saved once; Cancel puts
  // back the 1 from before the activation.
  EXPECT_FALSE(model.Enter());
  EXPECT_EQ(sets.DirectOfMotion, -1);
  EXPECT_EQ(saved, 1);
  model.Cancel();
  EXPECT_EQ(sets.DirectOfMotion, 1);
  // A quick button enters its value; the chosen direction −1 runs the
  // buttons from right to left.
  model.KeyReleased(0, "42,4");
  // 42,4 centres the row on 42, so it reads 44, 43, 42, 41, 40 and index 4 is 40.
  EXPECT_TRUE(model.QuickButton(4));
  EXPECT_FLOAT_EQ(model.Ordinate(), 40);
}

TEST_F(Ordinate, ActivationEnables) {
  struct Case {
    bool route, capturing;
    int sectorCount;
    bool direction, list;
  };
  // The direction is free only with neither a route nor a capture. The list needs something to
  // choose from: one sector leaves it disabled, three enable it.
  for (const Case& c : {Case{false, false, 0, true, false}, Case{false, true, 0, false, false},
                        Case{true, false, 1, false, false}, Case{true, false, 3, false, true}}) {
    routeReady = false;
    if (c.route) Route(0, 50, 1, c.sectorCount);
    capturing = c.capturing;
    prompts.Clear();
    model.Activate();
    EXPECT_EQ(model.DirectionEnabled(), c.direction) << c.route << c.capturing << c.sectorCount;
    EXPECT_EQ(model.SectorListEnabled(), c.list) << c.route << c.capturing << c.sectorCount;
    EXPECT_EQ(prompts.Count(), 0u);
  }
  // A route without an enabled sector: the warning, and the limits stay.
  Route(0, 50, 1);
  model.Activate();
  // routeReady stays true, so the reload sees a route with zero sectors; the Activate above has
  // already set the limits 0 to 50.
  sectors.clear();
  model.LoadSectorList();
  ASSERT_EQ(prompts.Count(), 1u);
  EXPECT_EQ(prompts.Last().caption, "ОРБ-АЛС");
  EXPECT_EQ(model.LimitsText(), "Допустимый для ввода диапазон ординат от 0,000 км. до 50,000 км.");
}

}  // namespace
}  // namespace orb
