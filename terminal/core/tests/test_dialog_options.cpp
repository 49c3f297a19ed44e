// The options dialog's model: loading by terminal kind, the live controls,
// the check chain of "  Ввод" with its messages, the per-field and the
// dialog's Cancel.
#include <gtest/gtest.h>

#include "processing/joints.h"
#include "terminal/core/dialog_options.h"
#include "testing/scripted_prompts.h"

namespace orb {
namespace {

using FF = TOptionsField;

// Runs the options model on plain records, with its outgoing callbacks replaced by counters and
// copies. A test changes the records or the controls, calls the model, then reads back the
// records, the controls, the prompts and the counters.
class Options : public ::testing::Test {
 protected:
  void SetUp() override {
    model.SaveSetsGeneral = [this] { ++saved; };
    model.WriteDBSettings = [this] { ++dbWritten; };
    model.WriteSettingsBlock = [this] { ++blocks; };
    model.WriteSetsGeneral = [this] { ++generalWritten; };
    model.SoundChanged = [this](const TSoundDevices& d) { marker = d; };
    // The journal line: where (what was being done) and the message.
    model.OnExcept = [this](TProtocolExceptSource, TProtocolExceptType, const std::string& where,
                            const std::string& message) { journal.push_back(where + " | " + message); };
  }
  // The text of the only box shown since the last Clear ("" when none).
  std::string Message() {
    // More than one box fails the test here, so a test that goes through several cases has to
    // clear the prompts before each one.
    const auto r = prompts.Records();
    EXPECT_LE(r.size(), 1u);
    return r.empty() ? "" : r.back().text;
  }

  TSets sets;
  TModes modes;
  ScriptedPrompts prompts;
  // Built from the three members above, which therefore have to be declared before it.
  TOptionsModel model{sets, modes, prompts};
  int saved = 0, dbWritten = 0, blocks = 0, generalWritten = 0;
  // The last sound devices passed to SoundChanged. It is a separate copy, so it shows what had
  // already been handed out when the dialog is cancelled.
  TSoundDevices marker;
  std::vector<std::string> journal;
};

TEST_F(Options, PagesAndGroupsFollowTheTerminalKind) {
  struct Case {
    int kind;
    std::vector<TOptionsPage> pages;
    bool step, antenna, altitude, holdSAUT, wheelBase;
  };
  using P = TOptionsPage;
  const std::vector<P> common = {P::Main, P::ALSN, P::ALSEN, P::SAUT, P::Joints, P::Magnet, P::Base, P::Sound};
  // The flags follow the order of the struct: step, antenna, altitude, holdSAUT, wheelBase. Kind
  // 100 has its own short page list.
  for (const Case& c : {Case{1, common, false, false, false, true, true}, Case{2, common, true, true, true, false, true},
                        Case{3, common, false, true, true, false, true},
                        Case{100, {P::Main, P::Magnet, P::Base}, true, false, false, false, false}}) {
    modes.TypeWagon = static_cast<std::uint8_t>(c.kind);
    // Set again for each kind, so that the SAUT channel expected below always starts from 1: kind
    // 1 keeps it, the others must come to 0.
    sets.Work_Ch = 1;
    model.Activate();
    const TOptionsControls& k = model.Controls();
    for (int p = 0; p < kOptionsPageCount; ++p) {
      // Every page is compared, not just the listed ones, so a page that is wrongly visible fails
      // as well as one that is missing.
      const bool expected = std::find(c.pages.begin(), c.pages.end(), static_cast<P>(p)) != c.pages.end();
      EXPECT_EQ(k.PageVisible[p], expected) << "kind " << c.kind << " page " << OptionsPageCaption(static_cast<P>(p));
    }
    EXPECT_EQ(k.ActivePage, static_cast<int>(P::Main));
    EXPECT_EQ(k.StepSubPage, c.step) << c.kind;
    EXPECT_EQ(k.AntennaVisible, c.antenna) << c.kind;
    EXPECT_EQ(k.AltitudeVisible, c.altitude) << c.kind;
    EXPECT_EQ(k.HoldSAUTEnabled, c.holdSAUT) << c.kind;
    EXPECT_EQ(k.WheelBaseVisible, c.wheelBase) << c.kind;
    // Kinds of 2 and above keep the SAUT thresholds of ПК1.
    EXPECT_EQ(model.SAUTChannel(), c.kind < 2 ? 1 : 0) << c.kind;
  }
}

TEST_F(Options, CurrentLimitsOpenOnTheTractionsSubPage) {
  struct Case {
    int traction, hz, subPage;
  };
  // With traction 0 the frequency decides: 50 Hz opens sub-page 1, while 25 and 75 Hz open
  // sub-page 0. Tractions 1 and 2 open sub-pages 2 and 3.
  for (const Case& c : {Case{0, 50, 1}, Case{0, 25, 0}, Case{0, 75, 0}, Case{1, 50, 2}, Case{2, 25, 3}}) {
    sets.TractionLocomotive = static_cast<std::uint8_t>(c.traction);
    sets.SelectHz = static_cast<std::uint8_t>(c.hz);
    model.Activate();
    EXPECT_EQ(model.Controls().CurrentSubPage, c.subPage) << c.traction << "/" << c.hz;
  }
}

TEST_F(Options, JointDetectorGainsAndModes) {
  // Every mode goes to a grid cell and back to itself.
  for (int m = 3; m <= 22; ++m) {
    sets.ModeUOR.BoostUOR = static_cast<std::uint8_t>(m);
    model.Activate();
    EXPECT_EQ(sets.ModeUOR.BoostUOR, m);
    EXPECT_EQ(model.Controls().Bar[static_cast<int>(TOptionsBar::BoostPrd)], sets.ModeUOR.BoostUOR_Prd);
  }
  // Valid modes leave no journal line. The single line expected at the end of the test therefore
  // comes from the invalid mode alone.
  EXPECT_TRUE(journal.empty());
  model.SetBar(TOptionsBar::BoostPrd, 4);
  model.SetBar(TOptionsBar::BoostPrm, 3);
  // Gains 4 and 3 meet in the cell of mode 9, the same pair that the fallback for an invalid mode
  // uses below. Gains 1 and 1 give mode 20.
  EXPECT_EQ(sets.ModeUOR.BoostUOR, 9);
  EXPECT_EQ(model.Controls().Label[static_cast<int>(TOptionsLabel::BoostSum)], " 9 (№15)");
  model.SetBar(TOptionsBar::BoostPrd, 1);
  model.SetBar(TOptionsBar::BoostPrm, 1);
  EXPECT_EQ(sets.ModeUOR.BoostUOR, 20);
  EXPECT_EQ(model.Controls().Label[static_cast<int>(TOptionsLabel::BoostSum)], "20 (№ 1)");

  // A mode outside the table: 9 with its gains, and one journal line.
  sets.ModeUOR.BoostUOR = 2;
  model.Activate();
  EXPECT_EQ(sets.ModeUOR.BoostUOR, 9);
  EXPECT_EQ(sets.ModeUOR.BoostUOR_Prd, 4);
  EXPECT_EQ(sets.ModeUOR.BoostUOR_Prm, 3);
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0], "СОИС |  При чтении ini-файла BoostUOR_Prd или BoostUOR_Prm оказались вне допуска");
}

TEST_F(Options, TrackBarsQuantiseAndKeepTheirOrder) {
  // The bar counts down from 1: (1 - 0.875) * 100 = 12.5, which rounds to the even 12 and is
  // stored as 1 - 0.12 = 0.88. Rounding halves up would give 0.87.
  sets.ModeUOR.AutoHoldKoeff = 0.875f;  // Round(12.5) = 12
  sets.ModeUOR.CorrelationIntervalSOIS = 2.5f;
  sets.RelScale = 0;  // no position: the bar's end
  model.Activate();
  EXPECT_FLOAT_EQ(sets.ModeUOR.AutoHoldKoeff, 0.88f);
  EXPECT_FLOAT_EQ(sets.ModeUOR.AutoHoldMin, 0.4f);  // stored limits in order are kept
  EXPECT_FLOAT_EQ(sets.ModeUOR.AutoHoldMax, 0.85f);
  EXPECT_FLOAT_EQ(sets.ModeUOR.CorrelationIntervalSOIS, 2.5f);
  EXPECT_EQ(model.Controls().Label[static_cast<int>(TOptionsLabel::HoldInterval)], "Инерционность порога: 2,5");
  EXPECT_FLOAT_EQ(sets.RelScale, 1.0f);

  // The limits may not meet: the minimum is asked for 85 while the maximum stands at 85, so it
  // stops at 84. The next call depends on this, since asking for a maximum of 30 then gives 84 + 1
  // = 85.
  model.SetBar(TOptionsBar::HoldMin, 85);  // onto the maximum: one step below
  EXPECT_EQ(model.Controls().Bar[static_cast<int>(TOptionsBar::HoldMin)], 84);
  EXPECT_FLOAT_EQ(sets.ModeUOR.AutoHoldMin, 0.84f);
  model.SetBar(TOptionsBar::HoldMax, 30);  // below the minimum: one step above it
  EXPECT_EQ(model.Controls().Bar[static_cast<int>(TOptionsBar::HoldMax)], 85);
  model.SetBar(TOptionsBar::RelScale, 45);
  EXPECT_FLOAT_EQ(sets.RelScale, 0.2f);
  // The label shows the reciprocal of the stored scale, 1 / 0.2 = 5.
  EXPECT_EQ(model.Controls().Label[static_cast<int>(TOptionsLabel::RelScale)], "5,00");
}

TEST_F(Options, AntennaHeightsAreLimited) {
  // The test needs a kind that shows the altitude group, and kind 2 is one of them.
  modes.TypeWagon = 2;
  model.Activate();
  struct Case {
    const char* typed;
    unsigned stored;
  };
  // Heights are held within 100 to 500: "50" rises to 100, "999" falls to 500, and an empty text
  // counts as too low and gives 100.
  for (const Case& c : {Case{"50", 100}, Case{"999", 500}, Case{"", 100}, Case{"250", 250}}) {
    model.SetText(FF::AltitudeRight, c.typed);
    model.ApplyAltitude(true);
    EXPECT_EQ(sets.Altitude.ValueRight, c.stored) << c.typed;
    // The limited value is written back to the text and the bar too, so the three cannot disagree
    // after an out-of-range entry.
    EXPECT_EQ(model.Text(FF::AltitudeRight), std::to_string(c.stored));
    EXPECT_EQ(model.Controls().Bar[static_cast<int>(TOptionsBar::AltitudeRight)], static_cast<int>(c.stored));
    // The left height is not touched here. The mean is a whole-number division, so an odd sum
    // loses its half.
    EXPECT_EQ(sets.Altitude.ValueMean, (c.stored + sets.Altitude.ValueLeft) / 2);
  }
}

TEST_F(Options, CancelRestoresTheRecordsButNotWhatWasPassedOn) {
  model.Activate();
  // InputLevel starts at 50 and Traction at 1. Both changes reach the records at once, before any
  // Enter, which is why Cancel has something to undo.
  model.SetBar(TOptionsBar::InputLevel, 77);
  model.SetCheck(TOptionsCheck::Balloons, false);
  model.SetChoice(TOptionsChoice::Traction, 2);
  EXPECT_EQ(modes.SoundDevices.InputLevel, 77);
  EXPECT_EQ(sets.TractionLocomotive, 2);
  model.Cancel();
  EXPECT_EQ(modes.SoundDevices.InputLevel, 50);
  EXPECT_TRUE(modes.ShowBalloons);
  EXPECT_EQ(sets.TractionLocomotive, 1);
  EXPECT_EQ(marker.InputLevel, 77);  // the marker object keeps it
  // The counters only grow, so a zero sum means that none of the three writers ran.
  EXPECT_EQ(saved + dbWritten + blocks, 0);
}

TEST_F(Options, EnterWritesOnceOnlyWhenEveryCheckPasses) {
  model.Activate();
  // 6 itself is refused: the signal-to-noise limit has to be above 6, though 100 is still
  // accepted.
  model.SetText(FF::SNR, "6");
  EXPECT_FALSE(model.Enter());
  EXPECT_EQ(saved + dbWritten + blocks, 0);
  model.SetText(FF::SNR, "20");
  // Starts as true, true so that the false, false expected below proves that ReDrawGraph was
  // really called.
  std::pair<bool, bool> redraw{true, true};
  model.ReDrawGraph = [&](bool a, bool e) { redraw = {a, e}; };
  int changed = -1;
  // The route reports traction 2 while the record still holds 1, so Enter has to pass the new
  // value to ChangeTraction and store it.
  model.RouteTraction = [] { return std::optional<int>(2); };
  model.ChangeTraction = [&](int, int t) { changed = t; };
  EXPECT_TRUE(model.Enter());
  EXPECT_EQ(saved, 1);
  EXPECT_EQ(dbWritten, 1);
  EXPECT_EQ(blocks, 1);
  EXPECT_FLOAT_EQ(sets.MinSNR_ALSN, 20);
  EXPECT_EQ(redraw, (std::pair<bool, bool>{false, false}));  // no limit changed
  EXPECT_EQ(changed, 2);  // the traction follows the route
  EXPECT_EQ(sets.TractionLocomotive, 2);
}

// Each field's check: a bad value gives the field's message and leaves its
// record as it was; a good one is stored.
TEST_F(Options, FieldChecks) {
  const std::string range = "Минимальное значение тока больше максимального!";
  struct Case {
    FF field;
    const char* text;
    const char* message;  // "" when accepted
    TOptionsPage page;
  };
  using P = TOptionsPage;
  // The cases sit on the edges of each range, and the edges differ: the wheel refuses 0,6 but
  // takes 1,5, while the step takes both 4,5 and 5,5. Some checks compare two fields: CurrMin2
  // "30" fails against the loaded maximum of 25, and HoldEN "0,26" against the ALS-EN minimum of
  // 0,25. The messages are compared in full, with their line breaks and padding, so a change of
  // wording in the dialog has to be made here too.
  const Case cases[] = {
      {FF::Wheel, "0,6", "Диаметр колеса, в метрах,\rдолжен входить в диапазон от 0,600 до 1,500!", P::Main},
      {FF::Wheel, "1,51", "Диаметр колеса, в метрах,\rдолжен входить в диапазон от 0,600 до 1,500!", P::Main},
      {FF::Wheel, "1,5", "", P::Main},
      {FF::Wheel, "1,5,2", "В одно из полей введено недопустимое значение!", P::Main},
      {FF::Step, "4,49", "Шаг кодовых посылок пути должен \rвходить в диапазон от 4,50  до 5,50 мм!", P::Main},
      {FF::Step, "4,5", "", P::Main},
      {FF::Step, "5,5", "", P::Main},
      {FF::Offset, "1000,5", "Вынос КПИ относительно датчика пути,\r не должен превышать 1000 метров!", P::Main},
      {FF::Offset, "-1000", "", P::Main},
      {FF::VagonBase, "0",
       "Колёсная база ССПС должна быть неотрицательной,\rи не должна превышать 1000 метров!", P::Main},
      {FF::CurrMin2, "30", range.c_str(), P::ALSN},
      {FF::SNR, "6", "Минимально допустимое отношение cигнал-шум АЛСН \rдолжно входить в диапазон от 6 до 100 дБ!",
       P::ALSN},
      {FF::SNR, "100", "", P::ALSN},
      {FF::CurrMaxEN, "0,2", range.c_str(), P::ALSEN},
      {FF::NumDecodeEN, "256",
       "Количество допустимо нераспознанных комбинаций сигнала \rАЛС-ЕН должно входить в диапазон от 1 до 255!",
       P::ALSEN},
      {FF::NumDecodeEN, "255", "", P::ALSEN},
      {FF::NumDecodeEN, "", "В одно из полей введено недопустимое значение!", P::ALSEN},
      {FF::IntMin, "181", "Минимальное значение интервала больше максимального!", P::ALSN},
      {FF::HoldEN, "0,26",
       "Значение шумового порога АЛС-ЕН    0,26 А больше\rминимального значения тока АЛС-ЕН    0,25 А !", P::ALSEN},
      {FF::HoldEN, "0,25", "", P::ALSEN},
      {FF::NumExeptKPT, "2",
       "Количество пропуcкаемых кодовых комбинаций АЛСН\rпри определении смены КПТ должно входить в\rдиапазон от 3 "
       "до 9!",
       P::ALSN},
      {FF::NumExeptKPT, "9", "", P::ALSN},
      {FF::LevelDMP, "0",
       "Пороговое значение намагниченности не должно быть\rменьше нуля, и должно быть не более 1000 мТл!", P::Magnet},
      {FF::SAUT27, "299", "Значение порога САУТ должно входить \r     в диапазон от 300 до 65535!", P::SAUT},
      {FF::SAUT27, "65535", "", P::SAUT},
      {FF::FallHold, "0,49", "Величина перепада тока должна быть не менее 0,5", P::Base},
  };
  for (const Case& c : cases) {
    // Records, prompts and model are new for each case, so a value accepted in one case cannot
    // affect the checks of the next.
    TSets s;
    TModes m;
    ScriptedPrompts p;
    TOptionsModel opt(s, m, p);
    std::vector<TOptionsField> focused;
    opt.OnFocus = [&](TOptionsField f) { focused.push_back(f); };
    opt.Activate();
    // Copied after Activate and not before, because loading may itself adjust records, as it does
    // with the hold coefficient.
    const TSets before = s;
    opt.SetText(c.field, c.text);
    const bool ok = opt.CheckFields();
    const std::string label = std::string(OptionsPageCaption(c.page)) + " '" + c.text + "'";
    // An empty message marks a case that must be accepted.
    EXPECT_EQ(ok, *c.message == 0) << label;
    const auto r = p.Records();
    if (*c.message == 0) {
      EXPECT_TRUE(r.empty()) << label;
      continue;
    }
    ASSERT_EQ(r.size(), 1u) << label;
    EXPECT_EQ(r[0].text, c.message) << label;
    EXPECT_EQ(r[0].caption, kOptionsCaption);
    EXPECT_EQ(r[0].icon, TPromptIcon::Warning);
    // A refused field brings its own page to the front, even though the dialog opened on the main
    // page.
    EXPECT_EQ(opt.Controls().ActivePage, static_cast<int>(c.page)) << label;
    // The path-code step is not shown to a kind 1 terminal: nothing to focus.
    EXPECT_EQ(focused.empty(), c.field == FF::Step) << label;
    // The failing field's record is untouched (the fields checked before it
    // hold the values they were loaded from).
    EXPECT_FLOAT_EQ(s.DiametrWheel, before.DiametrWheel) << label;
    EXPECT_FLOAT_EQ(s.MinSNR_ALSN, before.MinSNR_ALSN) << label;
    EXPECT_FLOAT_EQ(s.MinCurr[2], before.MinCurr[2]) << label;
    EXPECT_EQ(s.NumDecode_EN, before.NumDecode_EN) << label;
    EXPECT_EQ(s.MinInt1, before.MinInt1) << label;
    EXPECT_FLOAT_EQ(s.Hold_ALS_EN, before.Hold_ALS_EN) << label;
    EXPECT_EQ(s.NumExeptCyclKPT, before.NumExeptCyclKPT) << label;
    EXPECT_FLOAT_EQ(s.MaxLevelDMP, before.MaxLevelDMP) << label;
    // The second index follows the SAUT frequencies in rising order, 13, 19, 23, 27 and 31, so
    // SAUT27 is element 3.
    EXPECT_EQ(s.Hold_SAUT[0][3], before.Hold_SAUT[0][3]) << label;
    EXPECT_FLOAT_EQ(s.ALSNFallHoldBD, before.ALSNFallHoldBD) << label;
    EXPECT_FLOAT_EQ(s.VagonBase, before.VagonBase) << label;
    EXPECT_FLOAT_EQ(s.ResolutionRoadStenvar, before.ResolutionRoadStenvar) << label;
  }
}

TEST_F(Options, FileSizeInMegabytes) {
  const std::string small = "Заданый размер сохраняемого на диск файла меньше\r\nминимально допустимого (50 МБайт)";
  const std::string large = "Заданый размер сохраняемого на диск файла больше\r\nмаксимально допустимого (2000 МБайт)";
  struct Case {
    const char* text;
    std::string message;
    const char* shown;
  };
  // Both limits are accepted themselves. The text shown after a refusal varies: 49 and 2001 stay
  // as typed, while 3000 and an empty field are replaced by 2000.
  for (const Case& c : {Case{"50", "", "50"}, Case{"2000", "", "2000"}, Case{"49", small, "49"},
                        Case{"2001", large, "2001"}, Case{"3000", large, "2000"}, Case{"", large, "2000"}}) {
    // Message allows one box at most, so the box of the previous case has to go first.
    prompts.Clear();
    model.Activate();
    model.SetText(FF::FileSize, c.text);
    EXPECT_EQ(model.CheckFields(), c.message.empty()) << c.text;
    EXPECT_EQ(Message(), c.message) << c.text;
    EXPECT_EQ(model.Text(FF::FileSize), c.shown);
    // The field is in megabytes and the record in bytes: 50 is stored as 50 * 1048576 = 52428800.
    if (c.message.empty()) { EXPECT_EQ(sets.SavedFileSize, std::stoll(c.text) * 1048576); }
  }
}

TEST_F(Options, ChecksThatPassedKeepTheirValues) {
  model.Activate();
  model.SetText(FF::Wheel, "1,2");
  model.SetText(FF::SAUT13, "400");
  model.SetText(FF::SAUT19, "500");
  // 299 is one below the lowest threshold. The chain stores each field as it passes, so the wheel
  // and the first two thresholds are already in the records when this one stops it, and element 2
  // keeps its 1500.
  model.SetText(FF::SAUT23, "299");
  EXPECT_FALSE(model.Enter());
  EXPECT_FLOAT_EQ(sets.DiametrWheel, 1.2f);
  EXPECT_EQ(sets.Hold_SAUT[0][0], 400u);
  EXPECT_EQ(sets.Hold_SAUT[0][1], 500u);
  EXPECT_EQ(sets.Hold_SAUT[0][2], 1500u);
  // Enter failed but left part of the new values behind; Cancel takes them back to what Activate
  // loaded.
  model.Cancel();
  EXPECT_FLOAT_EQ(sets.DiametrWheel, 0.916f);
  EXPECT_EQ(model.Text(FF::SAUT13), "1000");

  // An empty decimal field stops the chain without a message.
  prompts.Clear();
  // This differs from the empty whole-number field NumDecodeEN, which does bring up a box.
  model.SetText(FF::Step, "");
  EXPECT_FALSE(model.CheckFields());
  EXPECT_EQ(prompts.Count(), 0u);
}

TEST_F(Options, SAUTChannelChangeIsGuardedOnItsPage) {
  // A value unlike the defaults, to show below that the fields were reloaded from the other
  // channel.
  sets.Hold_SAUT[1][0] = 777;
  model.Activate();
  ASSERT_EQ(model.Controls().Choice[static_cast<int>(TOptionsChoice::HoldSAUT)], 0);
  model.SetActivePage(static_cast<int>(TOptionsPage::SAUT));
  // Above the limit of 65535, so the change of channel is refused: the choice returns to 0, one
  // box appears and nothing is written.
  model.SetText(FF::SAUT31, "70000");
  model.SetChoice(TOptionsChoice::HoldSAUT, 1);
  EXPECT_EQ(model.Controls().Choice[static_cast<int>(TOptionsChoice::HoldSAUT)], 0);
  EXPECT_EQ(generalWritten, 0);
  EXPECT_EQ(prompts.Count(), 1u);

  model.SetText(FF::SAUT31, "1200");
  model.SetChoice(TOptionsChoice::HoldSAUT, 1);
  EXPECT_EQ(model.Controls().Choice[static_cast<int>(TOptionsChoice::HoldSAUT)], 1);
  EXPECT_EQ(generalWritten, 1);
  // The edited 1200 must go to channel 0, the one being left, before the fields are filled from
  // channel 1. In the opposite order the edit would be lost or land in the wrong channel.
  EXPECT_EQ(sets.Hold_SAUT[0][4], 1200u);
  EXPECT_EQ(model.Text(FF::SAUT13), "777");

  // On another page the fields are not checked.
  model.SetActivePage(static_cast<int>(TOptionsPage::Main));
  // 1 is far below 300 and would be refused on the SAUT page. Here the channel still changes, and
  // the write counter stays at 1.
  model.SetText(FF::SAUT13, "1");
  model.SetChoice(TOptionsChoice::HoldSAUT, 0);
  EXPECT_EQ(model.Controls().Choice[static_cast<int>(TOptionsChoice::HoldSAUT)], 0);
  EXPECT_EQ(generalWritten, 1);
}

TEST_F(Options, SAUTThresholdsFromCoefficients) {
  sets.LevelForHoldSAUT = 0.1f;
  struct Case {
    double coeff;
    unsigned threshold;
  };
  // The threshold is the coefficient times the level, held within 300 to 65535: 5550 * 0.1 = 555,
  // 2000 * 0.1 = 200 is raised to 300, and 700000 * 0.1 = 70000 is cut to 65535.
  for (const Case& c : {Case{5550, 555}, Case{2000, 300}, Case{700000, 65535}}) {
    sets.Koef_SAUT[1][2] = c.coeff;
    SetCalculateHoldSAUT(sets, 1);
    EXPECT_EQ(sets.Hold_SAUT[1][2], c.threshold) << c.coeff;
  }
  model.Activate();
  model.CalculateHoldSAUT();
  // The loop changed only the coefficient [1][2], so this 555 comes from the starting coefficient
  // behind SAUT13.
  EXPECT_EQ(model.Text(FF::SAUT13), "555");
}

TEST_F(Options, EachFieldCancelRestoresItsOwnField) {
  model.Activate();
  // The records are changed directly, past the fields, so a cancel has to restore both the record
  // and the text from the values kept at Activate.
  sets.MaxCurr[2] = 40;
  sets.MaxCurr[1] = 41;
  sets.VagonBase = 0.5f;
  model.CancelField(TOptionsFieldCancel::MaxVar);
  EXPECT_FLOAT_EQ(sets.MaxCurr[2], 25);
  // The neighbouring limit keeps its 41: cancelling one field must not restore the whole array.
  EXPECT_FLOAT_EQ(sets.MaxCurr[1], 41);
  EXPECT_EQ(model.Text(FF::CurrMax2), "25,000");
  model.CancelField(TOptionsFieldCancel::VagonBase);
  EXPECT_EQ(model.Text(FF::VagonBase), "7,0");
  model.CancelField(TOptionsFieldCancel::FileSize);
  // Loaded sizes are padded on the left, hence the leading space.
  EXPECT_EQ(model.Text(FF::FileSize), " 1024");
}

}  // namespace
}  // namespace orb
