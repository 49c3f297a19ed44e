// The main window's model over the engine: the terminal kinds, the close
// policy with the block's power-off question, the end of the desktop
// session, and what the window shows of frames, captures and the link.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/about_box.h"
#include "platform/dispatcher.h"
#include "platform/ini_file.h"
#include "platform/prompts.h"
#include "terminal/core/term_block.h"
#include "terminal/core/term_engine.h"
#include "terminal/core/term_main_form.h"
#include "testing/scripted_prompts.h"
#include "testing/signals/frame_synth.h"
#include "testing/signals/scenario.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

// The block's remote control: every command answers; the calls are counted.
struct FakeBlock : IBlockControl {
  int pings = 0, starts = 0, stops = 0, shutdowns = 0, reboots = 0;
  int Ping() override { return ++pings, 1; }
  int StartProgram() override { return ++starts, 1; }
  int StopProgram() override { return ++stops, 1; }
  int GetState(std::int32_t& s) override { return s = 2, 1; }
  int Reboot() override { return ++reboots, 1; }
  int Shutdown() override { return ++shutdowns, 1; }
  int GetVersions(std::string& t) override { return t = "1.0", 1; }
  int GetRunTime(std::int32_t& m) override { return m = 5, 1; }
  int GetSerialNumber(std::string& t) override { return t = "000007", 1; }
  int GetDeviceType(std::int32_t& v) override { return v = 1, 1; }
  int GetKSKPType(std::int32_t& v) override { return v = 1, 1; }
  int GetDMPType(std::int32_t& v) override { return v = 1, 1; }
  int GetUORMode() override { return 1; }
};

TEST(TermKindLook, KindsAreTestedAsBelowTwoTwoAboveOneAndHundred) {
  struct Case {
    std::uint8_t typeWagon;
    bool fixed, heights, multicast, magnetisation;
    const char* restart;
  };
  const Case cases[] = {
      {0, false, false, false, false, "Перезапуск БИВ"},  // 0 acts as 1
      {1, false, false, false, false, "Перезапуск БИВ"},
      {2, true, true, true, false, "Перезапуск БИВ"},
      {3, true, true, false, false, "Перезапуск БИВ"},
      {7, true, true, false, false, "Перезапуск БИВ"},  // any other value acts as 3
      {100, true, true, false, true, "Перезапуск БПЦ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.typeWagon));
    const TKindLook k = KindLook(c.typeWagon, "1.2.3.4");
    EXPECT_EQ(k.WorkChannelFixed, c.fixed);
    EXPECT_EQ(k.AntennaHeights, c.heights);
    EXPECT_EQ(k.Multicast, c.multicast);
    EXPECT_EQ(k.Magnetisation, c.magnetisation);
    EXPECT_EQ(k.RestartCaption, c.restart);
    EXPECT_EQ(k.OffsetCaption, c.typeWagon < 2 ? "   Вынос приёмных катушек, в метрах:" : "   Вынос антенны АЛА, в метрах:");
    // The product's one name, as the About box gives it; " (ОРБ)" and the
    // version for every kind but 100.
    EXPECT_EQ(k.Caption, c.typeWagon == 100 ? ProductLine(100) : ProductLine(c.typeWagon) + " (ОРБ) 1.2.3.4");
  }
  EXPECT_EQ(KindLook(100, "1").AddressCaption, "БПЦ:");
  TTermSheet sheet{};
  EXPECT_TRUE(TermSheetOfTitle(" Метки оператора", sheet));
  EXPECT_EQ(sheet, TTermSheet::Markers);
  EXPECT_TRUE(TermSheetOfTitle("Изо. стыки", sheet));
  EXPECT_EQ(sheet, TTermSheet::Joints);
  EXPECT_FALSE(TermSheetOfTitle("Метками", sheet));
  EXPECT_EQ(KindLook(1, "1").StateCaption, "Состояние  БИВ");
}

TEST(TermClosePolicy, AsksOnlyForAForeignBlockOutsideShadowModeWithStartEnabled) {
  using R = TPromptResult;
  using A = TCloseAction;
  struct Case {
    bool shadow, own, enabled;
    R answer;
    bool asked;
    A action;
  };
  const Case cases[] = {
      {false, false, true, R::Yes, true, A::PowerOff},    {false, false, true, R::No, true, A::StopProgram},
      {false, false, true, R::Cancel, true, A::Cancel},   {false, true, true, R::Yes, false, A::Nothing},
      {true, false, true, R::Yes, false, A::Nothing},     {false, false, false, R::Yes, false, A::Nothing},
  };
  for (const Case& c : cases) {
    bool asked = !c.asked;
    EXPECT_EQ(ClosePolicy(c.shadow, c.own, c.enabled, c.answer, asked), c.action);
    EXPECT_EQ(asked, c.asked);
  }
}

struct MainForm : ::testing::Test {
  testing::TempDir root{"orb-main-form"};
  ManualDispatcher dispatcher;
  ScriptedPrompts prompts;
  FakeBlock block;
  std::unique_ptr<TTerminalEngine> engine;
  std::unique_ptr<TTermMainForm> form;
  std::int64_t now = 0;
  bool ownBlock = false;

  // The installation keys are only read (every start reads them again).
  // ip: the block's address; the address check is the terminal's own when
  // realOwnCheck, else ownBlock.
  void Make(std::uint8_t typeWagon = 1, bool shadow = false, const std::string& ip = "192.0.2.1",
            bool realOwnCheck = false) {
    // A form of an earlier Make lets go of its engine before that engine goes.
    form.reset();
    engine.reset();
    std::filesystem::remove(root / "orbrecorder.ini");
    root.Write("orbrecorder.ini", "[Modes]\r\nTypeWagon=" + std::to_string(typeWagon) + "\r\nIP=" + ip +
                                      "\r\nShadowMode=" + (shadow ? "1" : "0") + "\r\n");
    TEngineConfig c{root / "orbrecorder.ini", root.Path(), (root / "orbrecorder").string(), root.Str()};
    engine = std::make_unique<TTerminalEngine>(c, dispatcher, prompts);
    engine->Sets().Work_Ch = 1;
    form = std::make_unique<TTermMainForm>(*engine, prompts);
    form->BlockStandIn = &block;
    form->Wait = [](int) {};
    if (!realOwnCheck) form->IsOwnAddress = [this](const std::string&) { return ownBlock; };
  }
  // Activation: the block is pinged, set up and its program started
  // (the countdown runs in virtual time); its frames' link is up.
  void ActivateUntilReady() {
    engine->OnHostConnectionState(stWork);
    form->Activate(now);
    for (int i = 0; i < 200 && !form->StartEnabled(); ++i) form->Tick(now += 200);
    ASSERT_TRUE(form->StartEnabled());
  }
};

TEST_F(MainForm, TheKindFixesTheWorkChannelAndTheStartWaitsForTheBlock) {
  Make(3);
  EXPECT_EQ(engine->Sets().Work_Ch, 0);
  EXPECT_EQ(form->WorkChannelCaption(), "ПК 1");
  EXPECT_FALSE(form->StartEnabled());
  form->Start();  // disabled: nothing happens
  EXPECT_FALSE(engine->Capturing());
  ActivateUntilReady();
  EXPECT_EQ(block.starts, 1);
  EXPECT_EQ(form->InfoLines().back(), " БИВм стартовал. Выберите режимы измерения.");
  // F7 switches the channel on every kind; the settings keep it and a
  // capture's journal notes it.
  form->SwitchWorkChannel();
  EXPECT_EQ(form->WorkChannelCaption(), "ПК 2");
  EXPECT_EQ(TIniFile(root / "orbrecorder.ini").ReadInteger(kSecShCh, "Work_Channel", -1), 1);
  engine->SelectNoRoute(0.0f);
  ASSERT_TRUE(engine->StartCapture());
  form->SwitchWorkChannel();
  EXPECT_EQ(engine->Sets().Work_Ch, 0);
  EXPECT_NE(engine->Journal().Lines().back().Text.find("переключён рабочий канал: ПК1."), std::string::npos);
  engine->StopCapture(kStopOperator);
}

TEST_F(MainForm, ClosingAsksThePowerOffQuestionAndFollowsTheAnswer) {
  struct Case {
    TPromptResult answer;
    bool stays;
    int stops, shutdowns;
  };
  const Case cases[] = {{TPromptResult::Cancel, true, 0, 0},
                        {TPromptResult::No, false, 1, 0},
                        {TPromptResult::Yes, false, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    block = FakeBlock{};
    prompts.Clear();
    Make();
    ActivateUntilReady();
    ASSERT_TRUE(engine->StartCapture());
    prompts.QueueAnswer(c.answer);
    EXPECT_EQ(form->CloseQuery(), !c.stays);
    ASSERT_EQ(prompts.Count(), 1u);
    EXPECT_EQ(prompts.Last().caption, "ОРБ-АЛС");
    EXPECT_EQ(prompts.Last().text, "Выключить БИВм?");
    EXPECT_EQ(prompts.Last().buttons, TPromptButtons::YesNoCancel);
    // Cancel keeps the capture running; the other answers stop it.
    EXPECT_EQ(engine->Capturing(), c.stays);
    EXPECT_EQ(block.stops, c.stops);
    EXPECT_EQ(block.shutdowns, c.shutdowns);
    if (c.stays) engine->StopCapture(kStopOperator);
    form.reset();
    engine.reset();
  }
}

// A block on loopback is not the terminal's own address (the terminal shows
// its own beside it): the close asks the power-off question, and the
// reboot does not say that the addresses coincide. One of the terminal's own
// addresses does.
TEST_F(MainForm, ABlockOnLoopbackIsAskedAboutAndOnlyTheTerminalsOwnAddressCoincides) {
  EXPECT_FALSE(IsOwnAddress("127.0.0.1"));
  EXPECT_FALSE(IsOwnAddress("127.1.2.3"));
  EXPECT_TRUE(IsLoopbackAddress("127.1.2.3"));
  EXPECT_FALSE(IsLoopbackAddress("10.127.0.1"));
  Make(1, false, "127.0.0.1", true);
  ActivateUntilReady();
  prompts.QueueAnswer(TPromptResult::Cancel);
  EXPECT_FALSE(form->CloseQuery());
  ASSERT_EQ(prompts.Count(), 1u);
  EXPECT_EQ(prompts.Last().text, "Выключить БИВм?");
  prompts.Clear();
  form->RebootBlock();
  EXPECT_EQ(prompts.Count(), 0u);
  EXPECT_EQ(block.reboots, 1);
  form.reset();
  engine.reset();

  const std::vector<std::string> own = OwnIPv4Addresses();
  if (own.empty()) return;  // a computer with no address but loopback
  EXPECT_TRUE(IsOwnAddress(own.front()));
  block = FakeBlock{};
  Make(1, false, own.front(), true);
  ActivateUntilReady();
  prompts.QueueAnswer(TPromptResult::No);
  form->RebootBlock();
  ASSERT_EQ(prompts.Count(), 1u);
  EXPECT_EQ(prompts.Last().text.rfind("Сетевые адреса Терминала и блока БИВ совпадают!", 0), 0u);
  EXPECT_EQ(block.reboots, 0);
}

TEST_F(MainForm, NoQuestionForTheBlockOnThisComputerInShadowModeOrBeforeItAnswered) {
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant);
    block = FakeBlock{};
    prompts.Clear();
    ownBlock = variant == 0;
    Make(1, variant == 1);
    if (variant != 2) {
      form->Activate(now);
      for (int i = 0; i < 200; ++i) form->Tick(now += 200);
    }
    EXPECT_TRUE(form->CloseQuery());
    EXPECT_EQ(prompts.Count(), 0u);
    EXPECT_EQ(block.stops + block.shutdowns, 0);
    form.reset();
    engine.reset();
  }
}

TEST_F(MainForm, SessionEndPowersAForeignBlockOffUnaskedAndWritesTheSettingsOnce) {
  struct Case {
    bool shadow, own;
    int shutdowns;
  };
  // In shadow mode the block belongs to the leading terminal; a block that is
  // this computer would go down under the session: both are left running.
  const Case cases[] = {{false, false, 1}, {true, false, 0}, {false, true, 0}};
  for (const Case& c : cases) {
    block = FakeBlock{};
    prompts.Clear();
    ownBlock = c.own;
    Make(1, c.shadow);
    ActivateUntilReady();
    ASSERT_TRUE(engine->StartCapture());
    engine->Sets().NumTrain = 4711;
    form->SessionEnd();
    EXPECT_EQ(prompts.Count(), 0u);
    EXPECT_FALSE(engine->Capturing());
    EXPECT_EQ(block.shutdowns, c.shutdowns);
    TIniFile ini(root / "orbrecorder.ini");
    EXPECT_EQ(ini.ReadInteger(kSecShCh, "NumTrain", 0), 4711);
    // The window's own close afterwards writes nothing more.
    engine->Sets().NumTrain = 1;
    EXPECT_TRUE(form->CloseQuery());
    form->Close();
    EXPECT_EQ(TIniFile(root / "orbrecorder.ini").ReadInteger(kSecShCh, "NumTrain", 0), 4711);
    form.reset();
    engine.reset();
  }
}

TEST_F(MainForm, FramesCapturesAndTheLinkReachTheWindowState) {
  Make();
  engine->Modes().ALSN = true;
  engine->Modes().TRC = false;
  engine->Modes().SAUT = false;
  engine->Modes().IzS = true;
  engine->Modes().DMP = false;
  engine->Settings().SaveModes();  // the start reads the settings file again
  engine->SelectNoRoute(10.0f);
  int changes = 0;
  form->OnChanged = [&] { ++changes; };
  ActivateUntilReady();

  // Before the first start only the main sheet.
  EXPECT_TRUE(form->SheetVisible(TTermSheet::Main));
  EXPECT_FALSE(form->SheetVisible(TTermSheet::Protocol));
  EXPECT_EQ(form->LightPicture(), kLightDark);
  EXPECT_EQ(form->StartHint(), " СТАРТ (F12)");

  std::vector<TTermSheet> activated;
  form->OnActivateSheet = [&](TTermSheet s) { activated.push_back(s); };
  form->Start();  // a start: the modes are locked as by the button
  ASSERT_TRUE(engine->Capturing());
  // The capture brings its ALS page forward.
  EXPECT_EQ(activated, std::vector<TTermSheet>{TTermSheet::ALS});
  EXPECT_EQ(form->StartHint(), " СТОП (F11)");
  EXPECT_TRUE(engine->Modes().ModesSelected);
  EXPECT_FALSE(form->ModeControlsEnabled());
  const std::pair<TTermSheet, bool> sheets[] = {
      {TTermSheet::ALS, true},     {TTermSheet::TRC, false},    {TTermSheet::SAUT, false},
      {TTermSheet::Magnet, false}, {TTermSheet::Joints, true},  {TTermSheet::Spectrum, false},
      {TTermSheet::Markers, true}, {TTermSheet::Protocol, true}};
  for (const auto& [sheet, visible] : sheets) EXPECT_EQ(form->SheetVisible(sheet), visible) << TermSheetTitle(sheet);

  // Frames of a car at 60 km/h over a yellow code.
  signals::FrameSynthesizer synth(signals::ParseScenario(
      "scenario name=t duration=60\ncar kind=wheel\nspeed t=0 v=60\nspeed t=60 v=60\n"
      "alsn from=-50 to=5000 hz=50 code=Ж kpt=5 current=3.0\n"));
  for (int i = 0; i < 30; ++i) {
    p_host2term buf = NewHostFrame();
    synth.Next(*buf);
    engine->OnHostDataReady(buf);
    dispatcher.Pump();
  }
  EXPECT_EQ(form->LightPicture(), 2);
  EXPECT_EQ(form->SpeedText().substr(0, 3), "60,");
  EXPECT_EQ(form->DirectionText(), "↑");
  EXPECT_FALSE(form->OrdinateText().empty());
  EXPECT_EQ(form->Panels()[kPanelData].Text, "Данные приняты");

  // The link breaks: the link panel turns red; the speed is no longer the
  // last one measured.
  engine->OnHostConnectionState(stConnBreak);
  EXPECT_EQ(form->Panels()[kPanelLink].Text, "Соединение разорвано.");
  EXPECT_TRUE(form->Panels()[kPanelLink].Red);
  EXPECT_EQ(form->SpeedText(), "0,00");
  dispatcher.Pump();  // the warning box of the broken link

  // The data time-out.
  form->Tick(now += kDataTimeoutMs + 1);
  EXPECT_EQ(form->Panels()[kPanelData].Text, "Данные не приняты!");
  EXPECT_TRUE(form->Panels()[kPanelData].Red);

  // A start while capturing changes nothing; the button stops. The modes
  // are released after every stop.
  form->Start();
  EXPECT_TRUE(engine->Capturing());
  form->StartStop();
  EXPECT_FALSE(engine->Capturing());
  EXPECT_FALSE(engine->Modes().ModesSelected);
  EXPECT_TRUE(form->ModeControlsEnabled());
  EXPECT_EQ(form->LightPicture(), kLightDark);
  EXPECT_TRUE(form->SheetVisible(TTermSheet::Protocol));
  EXPECT_GT(changes, 30);
}

// After a stop no measuring channel is chosen on the kinds below 2: the next
// start asks, and the answer becomes the work channel; kind 2 never asks.
TEST_F(MainForm, AStartAfterAStopAsksForTheMeasuringChannelOnTheKindsBelowTwo) {
  for (std::uint8_t kind : {1, 2}) {
    SCOPED_TRACE(static_cast<int>(kind));
    Make(kind);
    engine->SelectNoRoute(0.0f);
    ActivateUntilReady();
    int asked = 0;
    form->AskWorkChannel = [&] { return ++asked, 0; };
    form->Start();  // the channel shown at the program's start counts as chosen
    EXPECT_EQ(asked, 0);
    form->StartStop();
    ASSERT_FALSE(engine->Capturing());
    EXPECT_EQ(form->WorkChannelChosen(), kind >= 2);
    const std::uint8_t before = engine->Sets().Work_Ch;
    form->Start();
    ASSERT_TRUE(engine->Capturing());
    EXPECT_EQ(asked, kind < 2 ? 1 : 0);
    EXPECT_EQ(engine->Sets().Work_Ch, kind < 2 ? 0 : before);
    EXPECT_TRUE(form->WorkChannelChosen());
    form->StartStop();
  }
}

TEST_F(MainForm, TheMagnetisationDeviceShowsOnlyItsSheetsAndBringsTheFieldToTheFront) {
  Make(100);
  for (bool* m : {&engine->Modes().ALSN, &engine->Modes().ALS_EN, &engine->Modes().TRC, &engine->Modes().SAUT,
                  &engine->Modes().IzS, &engine->Modes().Spectrum})
    *m = true;
  engine->Modes().DMP = false;
  engine->Settings().SaveModes();
  engine->SelectNoRoute(0.0f);
  ActivateUntilReady();
  std::vector<TTermSheet> activated;
  form->OnActivateSheet = [&](TTermSheet s) { activated.push_back(s); };
  form->Start();
  ASSERT_TRUE(engine->Capturing());
  EXPECT_EQ(activated, std::vector<TTermSheet>{TTermSheet::Magnet});
  std::vector<std::string> shown;
  for (int i = 0; i < kTermSheetCount; ++i)
    if (form->SheetVisible(static_cast<TTermSheet>(i))) shown.push_back(TermSheetTitle(static_cast<TTermSheet>(i)));
  EXPECT_EQ(shown, (std::vector<std::string>{" Главная ", "Магн. поле", " Метки ", "Протокол"}));
  EXPECT_EQ(form->Kind().Caption, "Устройство определения остаточной намагниченности рельсов ТОЛМ");
  engine->StopCapture(kStopOperator);
}

TEST(TermScreenshot, NamedAfterTheRecordingAndTheOrdinateInTheTripOrTheProgramsDataFolder) {
  testing::TempDir dir("orb-screenshot");
  struct Case {
    const char* record;
    const char* ordinate;
    std::string trip;
    std::string expected;
  };
  const std::string trip = dir.Str("trip");
  const Case cases[] = {
      // Before any capture the name ends in two dots before "png".
      {"", "12,345", "", dir.Str("bin") + "/DataFiles/ORB_ScreenShot - 12,345 км..png"},
      {"", "", "", dir.Str("bin") + "/DataFiles/ORB_ScreenShot.png"},
      {"2024.05.06 07-08 (1,000 км).orb", "0+100", trip, trip + "/2024.05.06 07-08 (1,000 км) - 0+100 км..png"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScreenshotFileName(c.record, ".orb", c.ordinate, c.trip, dir.Str("bin")), c.expected);
  // A taken name gets "(1)".
  dir.Write("trip/2024.png", "x");
  EXPECT_EQ(ScreenshotFileName("2024.orb", ".orb", "", trip, ""), trip + "/2024(1).png");
}

TEST_F(MainForm, BlockButtonsAskFirstWhenTheBlockIsThisComputer) {
  ownBlock = true;
  Make();
  ActivateUntilReady();
  prompts.QueueAnswer(TPromptResult::No);
  form->PowerOffBlock();
  EXPECT_EQ(prompts.Count(), 1u);
  EXPECT_EQ(prompts.Last().caption, " Выключение БИВ");
  EXPECT_EQ(block.shutdowns, 0);
  prompts.QueueAnswer(TPromptResult::Yes);
  form->RebootBlock();
  EXPECT_EQ(block.reboots, 1);
  EXPECT_EQ(block.stops, 1);
  // Once the block has answered, the next tick initialises it again.
  form->Tick(now += 200);
  EXPECT_TRUE(engine->BlockController()->Pinging());
  EXPECT_FALSE(form->StartEnabled());
  ActivateUntilReady();
  ASSERT_TRUE(engine->StartCapture());
  EXPECT_FALSE(form->BlockButtonsEnabled());
  form->PowerOffBlock();  // not during a capture
  EXPECT_EQ(block.shutdowns, 0);
  engine->StopCapture(kStopOperator);
}

}  // namespace
}  // namespace orb
