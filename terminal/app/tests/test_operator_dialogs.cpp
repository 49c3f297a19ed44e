// The terminal's dialogs driven while they are open during a capture, over
// the measuring-computer simulator: the options, the calibration and its
// wheel run; what they change reaches the block, the running processing,
// the settings and the journal.
#include "terminal/app/tests/operator_window.h"

namespace orb {
namespace {

using namespace std::chrono_literals;
using test::PumpUntil;
using test::WhenOpen;

// Ctrl+L with "  Ввод" during a capture: the block gets the control record
// with the joint detector's word again, the SAUT tracking length is
// written, the trip's markers take the sound level, and the journal notes
// the settings.
TEST_F(OperatorWindow, OptionsSendTheWordsAndKeepTheTrackingLength) {
  Open();
  WaitReady();
  StartCapture();
  const std::size_t sent = ControlRecords().size();
  const int length = engine->Sets().TrackingLength_SAUT == 90 ? 80 : 90;
  const int level = engine->Modes().SoundDevices.InputLevel == 70 ? 60 : 70;
  WhenOpen<TDlgOptions>([length, level](TDlgOptions& d) {
    d.Bar(TOptionsBar::TrackingSAUT)->setValue(length);
    d.Bar(TOptionsBar::InputLevel)->setValue(level);
    d.EnterButton()->click();
  });
  Window().Action("options")->trigger();
  EXPECT_EQ(engine->Sets().TrackingLength_SAUT, length);
  // The SAUT tab's hand-set length reaches the new longest interval.
  app->Tabs().Saut()->Refresh();
  EXPECT_EQ(app->Tabs().Saut()->LengthBar()->maximum(), length);
  // The trip's markers record at the new level.
  const TORBMarkers* markers = app->Tabs().Tabs().Markers().Markers();
  ASSERT_NE(markers, nullptr);
  EXPECT_EQ(markers->InputLevel(), level);
  ASSERT_TRUE(PumpUntil([&] { return ControlRecords().size() > sent; }));
  const TSets& sets = engine->Sets();
  EXPECT_EQ(ControlRecords().back().JLS_Part,
            UORModeWord(sets.StateUOR.ORB_JST_Type, sets.ModeUOR.BoostUOR, sets.ModeUOR.FrqIndexUOR));
  EXPECT_EQ(SavedSettings()->Sets.TrackingLength_SAUT, length);
  EXPECT_TRUE(JournalHas(Format(" Наибольший интервал обнаружения шлейфа САУТ: %2D м.", {length})));
}

// F9 during a capture: the measured ALSN current reaches the dialog, a true
// value corrects the coefficient of the working carrier, and the accepted
// calibration is written and journalled.
TEST_F(OperatorWindow, CalibrationTakesTheMeasuredCurrent) {
  Open();
  WaitReady();
  StartCapture();
  const int ch = engine->Sets().Work_Ch;
  const double before = engine->Sets().KoefALSN[ch][1];
  bool measured = false;
  WhenOpen<TDlgCalibration>([&](TDlgCalibration& d) {
    // The SAUT-from-ALSN group opens with its check box only.
    EXPECT_FALSE(d.SAUTFromALSNGroup()->isChecked());
    EXPECT_FALSE(d.SAUTByALSN(0)->isEnabled());
    // The channel radio makes its channel the working one, written at once.
    test::Named<QRadioButton>(d, ch == 0 ? "rbtRightChannel" : "rbtLeftChannel")->click();
    EXPECT_EQ(engine->Sets().Work_Ch, 1 - ch);
    EXPECT_EQ(SavedSettings()->Sets.Work_Ch, 1 - ch);
    test::Named<QRadioButton>(d, ch == 0 ? "rbtLeftChannel" : "rbtRightChannel")->click();
    EXPECT_EQ(engine->Sets().Work_Ch, ch);
    // A carrier button makes its carrier the working one, written at once.
    test::Named<QPushButton>(d, "btSet_75Hz")->click();
    EXPECT_EQ(engine->Sets().SelectHz, 75);
    EXPECT_EQ(SavedSettings()->Sets.SelectHz, 75);
    test::Named<QPushButton>(d, "btSet_50Hz")->click();
    // The 50 Hz row's measured current, as the ALS tab feeds it.
    QLineEdit* measuredField = test::Named<QLineEdit>(d, "Edit3");
    auto shown = [&] { return measuredField->text().trimmed().replace(',', '.').toDouble(); };
    measured = PumpUntil([&] { return shown() > 0; }, 30s);
    const double current = shown();
    // A true value of 0 is refused: the field empties, nothing changes.
    test::Named<QLineEdit>(d, "Edit4")->setText("0");
    d.SetALSN(1)->click();
    EXPECT_TRUE(test::Named<QLineEdit>(d, "Edit4")->text().isEmpty());
    EXPECT_DOUBLE_EQ(engine->Sets().KoefALSN[ch][1], before);
    test::Named<QLineEdit>(d, "Edit4")->setText(QString::number(2 * current, 'f', 3).replace('.', ','));
    d.SetALSN(1)->click();
    // The correction is kept in the temporary calibration file, now the
    // current one of the files' page.
    EXPECT_EQ(d.FileList()->currentText().toStdString(), kCalibrTempName);
    // The group's "Отмена" takes the activation's coefficients back; the
    // correction is made again.
    const double corrected = engine->Sets().KoefALSN[ch][1];
    d.GroupCancel(0)->click();
    EXPECT_DOUBLE_EQ(engine->Sets().KoefALSN[ch][1], before);
    EXPECT_NEAR(SavedSettings()->Sets.KoefALSN[ch][1], before, 1e-12);
    test::Named<QLineEdit>(d, "Edit4")->setText(QString::number(2 * current, 'f', 3).replace('.', ','));
    d.SetALSN(1)->click();
    EXPECT_DOUBLE_EQ(engine->Sets().KoefALSN[ch][1], corrected);
    d.EnterButton()->click();
  });
  Window().Action("calibration")->trigger();
  ASSERT_TRUE(measured);
  EXPECT_NEAR(engine->Sets().KoefALSN[ch][1] / before, 2.0, 0.01);
  EXPECT_TRUE(JournalHas(" Текущие калибровочные коэффициенты Терминала."));
  EXPECT_NEAR(SavedSettings()->Sets.KoefALSN[ch][1], engine->Sets().KoefALSN[ch][1], 1e-9);
}

// The wheel diameter corrected during a capture, by a wheel run of the
// calibration dialog ("Вычислить", "Да", "Ввод") and on the options dialog's
// wheel page: each change is journalled (the trip's .log and the "Протокол"
// tab take the same lines), and the car measures with the new wheel.
TEST_F(OperatorWindow, AWheelDiameterCorrectedOnEitherDialogIsJournalled) {
  Open();
  WaitReady();
  StartCapture();
  const double before = engine->Sets().DiametrWheel;
  WhenOpen<TDlgCalibration>([&](TDlgCalibration& d) {
    d.Pages()->setCurrentIndex(3);
    d.StartRun()->click();
    const std::int64_t from = engine->Wagon().RealSampleWay();
    const bool moved = PumpUntil([&] { return engine->Wagon().RealSampleWay() > from + 2000; }, 60s);
    const std::int64_t to = engine->Wagon().RealSampleWay();
    d.StopRun()->click();
    EXPECT_TRUE(moved);
    const double measured = engine->Wagon().SamplesToDistance(to - from);
    d.TrueDistance()->setText(QString::number(measured * 1.03, 'f', 6).replace('.', ','));
    d.CalculateRun()->click();  // the question is answered Yes
    d.EnterButton()->click();
  });
  Window().Action("calibration")->trigger();
  const double corrected = engine->Sets().DiametrWheel;
  ASSERT_GT(std::abs(corrected / before - 1), 0.02);
  EXPECT_EQ(JournalCount(Format(CommaFormatSettings(), " м. на %2.4F м.", {corrected})), 1)
      << "no journal line of the wheel " << corrected;
  EXPECT_TRUE(JournalHas(Format(CommaFormatSettings(), "Оператором изменён диаметр колеса ССПС с %2.4F м.", {before})));
  EXPECT_FLOAT_EQ(engine->Wagon().DiametrWheel(), static_cast<float>(corrected));

  TypeWheelInOptions("1,2");
  EXPECT_EQ(JournalCount(Format(CommaFormatSettings(), "с %2.4F м. на 1,2000 м.", {corrected})), 1);
  // The trip's journal file holds the lines the tab shows.
  const std::string trip = engine->TripDir();
  engine->StopCapture(kStopOperator);
  std::string text;
  for (const auto& f : std::filesystem::directory_iterator(trip))
    if (f.path().extension() == ".log") {
      std::ifstream in(f.path(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (bytes.size() > 2)
        text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data() + 2), (bytes.size() - 2) / 2)
                   .toStdString();
    }
  EXPECT_NE(text.find(Format(CommaFormatSettings(), "с %2.4F м. на 1,2000 м.", {corrected})), std::string::npos);
  EXPECT_NE(text.find(Format(CommaFormatSettings(), "с %2.4F м. на %2.4F м.", {before, corrected})), std::string::npos);
}

// F9 during a capture with ТРЦ: a true current typed for the 420 Hz carrier
// corrects its coefficient, and after "Ввод" the running tonal detector
// measures with it (not only the next capture's).
TEST_F(OperatorWindow, CalibrationReachesTheRunningTonalDetector) {
  Open("TRC=1\r\n", "", "tonal from=-50 to=601000 hz=420 mod=8 current=1.0\n");
  WaitReady();
  StartCapture();
  TonalFactor seen(*engine);
  ASSERT_TRUE(PumpUntil([&] { return seen.Factor > 0; }));
  const double before = seen.Factor;
  const int ch = engine->Sets().Work_Ch;
  const double k0 = engine->Sets().Koef_TRC[ch][0];
  bool measured = false;
  WhenOpen<TDlgCalibration>([&](TDlgCalibration& d) {
    measured = PumpUntil([&] { return !d.MeasuredTRC(0)->text().trimmed().isEmpty(); }, 60s);
    test::Named<QLineEdit>(d, "Edit10")->setText("2,5");
    test::Named<QPushButton>(d, "btSelTRC420")->click();
    d.EnterButton()->click();
  });
  Window().Action("calibration")->trigger();
  ASSERT_TRUE(measured);
  const double k1 = engine->Sets().Koef_TRC[ch][0];
  ASSERT_NE(k1, k0);
  EXPECT_TRUE(PumpUntil([&] { return std::abs(seen.Factor / before - k1 / k0) < 1e-9; }, 30s))
      << seen.Factor / before << " against " << k1 / k0;
  EXPECT_NEAR(SavedSettings()->Sets.Koef_TRC[ch][0] / k1, 1.0, 1e-6);
}

// SAUT measured during a capture on a laboratory car with antenna heights:
// the running SAUT processing takes the settings again when a height, the
// working channel (F7), a manual SAUT correction of the calibration dialog or
// the options (a new wheel diameter: metres per path count) change. The car
// counts both path-sensor channels as its settings say.
TEST_F(OperatorWindow, RunningSAUTTakesChangedSettings) {
  Open("SAUT=1\r\nTypeWagon=3\r\n",
       "AltitudeEnabled=1\r\nNumChannelsSyn=3\r\nKoefSAUT_Calibr_13_1=2\r\nKoefSAUT_Calibr_13_2=3\r\n");
  WaitReady();
  StartCapture();
  ASSERT_TRUE(engine->Saut().Processing().Initialized());
  const TSets& sets = engine->Sets();
  auto factor = [&] { return static_cast<double>(engine->Saut().Koef().K(0)); };
  EXPECT_EQ(engine->Wagon().SelectChannelsDPS(), scAll);

  Enter(Window().findChild<TTripParamsPanel*>()->Height(true), "250");
  EXPECT_EQ(sets.Altitude.ValueRight, 250u);
  EXPECT_EQ(engine->Saut().Koef().Altitude, 250u);

  const int ch = sets.Work_Ch;
  Window().Action("channel")->trigger();
  ASSERT_EQ(sets.Work_Ch, 1 - ch);
  EXPECT_FLOAT_EQ(factor(), sets.Koef_SAUT[1 - ch][0]);
  EXPECT_NE(sets.Koef_SAUT[0][0], sets.Koef_SAUT[1][0]);

  const double before = sets.Koef_SAUT[1 - ch][0];
  WhenOpen<TDlgCalibration>([](TDlgCalibration& d) {
    d.MeasuredSAUT(0)->setText("3");
    test::Named<QLineEdit>(d, "Edit39")->setText("1,5");
    test::Named<QPushButton>(d, "bbtSelSAUT13")->click();  // the question is answered Yes
    d.EnterButton()->click();
  });
  Window().Action("calibration")->trigger();
  EXPECT_DOUBLE_EQ(sets.Koef_SAUT[1 - ch][0], 2 * before);
  EXPECT_FLOAT_EQ(factor(), 2 * before);

  TypeWheelInOptions("1,2");
  EXPECT_FLOAT_EQ(engine->Wagon().DiametrWheel(), 1.2f);
  EXPECT_FLOAT_EQ(engine->Saut().Koef().KWay, static_cast<float>(engine->Wagon().Ks() * 1000.0));
  Window().Action("start")->trigger();
}

// F9, a correction of the 50 Hz coefficient, then "  Отмена": the
// cancelled correction never becomes a calibration file of its own, nor the
// current calibration of the next start.
TEST(CalibrationWindow, ACancelledCorrectionIsNoCalibrationAfterARestart) {
  test::TerminalRig rig("orb-term-calibr-cancel");
  rig.WriteSettings("", "[ORB_ShCh]\r\nSelectHz=50\r\n");
  rig.MakeEngine();
  rig.MakeApp().show();
  TTerminalEngine& e = *rig.engine;
  const int ch = e.Sets().Work_Ch;
  const double before = e.Sets().KoefALSN[ch][1];
  const std::string current = e.Modes().CalibrFileName;
  ASSERT_FALSE(current.empty());
  const std::filesystem::path dir = rig.root.Path() / "CALIBRATE";
  auto files = [&] {
    std::set<std::string> names;
    for (const auto& f : std::filesystem::directory_iterator(dir)) names.insert(f.path().filename().string());
    return names;
  };
  const std::set<std::string> filesBefore = files();
  // The correction comes a second later than the calibration file of the
  // start (its own dated name would be free).
  std::this_thread::sleep_for(1100ms);
  bool corrected = false;
  WhenOpen<TDlgCalibration>([&](TDlgCalibration& d) {
    d.SetMeasuredALSN(3.0);  // as the ALS tab of a capture feeds it
    test::Named<QLineEdit>(d, "Edit4")->setText("3,3");
    d.SetALSN(1)->click();
    corrected = std::abs(e.Sets().KoefALSN[ch][1] / before - 1.1) < 1e-6;
    for (QPushButton* b : d.findChildren<QPushButton*>())
      if (b->text() == "  Отмена") {
        b->click();
        break;
      }
  });
  rig.Window().Action("calibration")->trigger();
  ASSERT_TRUE(corrected);
  EXPECT_DOUBLE_EQ(e.Sets().KoefALSN[ch][1], before);
  EXPECT_EQ(e.Modes().CalibrFileName, current);
  EXPECT_EQ(files(), filesBefore);
  rig.Close();
  EXPECT_EQ(files(), filesBefore);

  rig.MakeEngine();
  EXPECT_EQ(rig.engine->Modes().CalibrFileName, current);
  EXPECT_NEAR(rig.engine->Sets().KoefALSN[ch][1], before, 1e-12);
}

}  // namespace
}  // namespace orb
