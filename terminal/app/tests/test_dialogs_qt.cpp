// The terminal's dialogs and journal tab, offscreen: each opens, takes a bad
// and then a good value through its widgets, ends with OK and leaves the
// record changed; each is rendered to a PNG in the test's run folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QComboBox>
#include <QFileDialog>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "model/geo_operations.h"
#include "platform/build_info.h"
#include "platform/registry.h"
#include "testing/scripted_prompts.h"
#include "testing/temp_dir.h"
#include "terminal/app/dlg_calibration.h"
#include "terminal/app/dlg_frequency.h"
#include "terminal/app/dlg_options.h"
#include "terminal/app/dlg_ordinate.h"
#include "terminal/app/dlg_terminal.h"
#include "terminal/app/tab_journal_view.h"
#include "terminal/app/tests/window_test_support.h"
#include "platform/dispatcher.h"
#include "terminal/core/term_engine.h"
#include "terminal/core/term_calibr.h"
#include "terminal/core/term_journal.h"
#include "testing/temp_dir.h"
#include "widgets/about_form.h"
#include "widgets/tests/layout_check.h"

namespace orb {
namespace {

// Renders the widget to <name>.png; true when the image shows more than one colour.
bool Render(QWidget& w, const char* name) {
  if (!w.isVisible()) w.show();
  const QImage img = w.grab().toImage();
  img.save(QString(name) + ".png");
  const QRgb first = img.pixel(0, 0);
  for (int y = 0; y < img.height(); y += 3)
    for (int x = 0; x < img.width(); x += 3)
      if (img.pixel(x, y) != first) return true;
  return false;
}

// Replaces a field's text as the operator does: select all, type.
void Retype(QLineEdit* e, const QString& text) {
  e->setFocus();
  e->selectAll();
  QTest::keyClick(e, Qt::Key_Backspace);
  QTest::keyClicks(e, text);
}

TEST(TerminalDialogs, OptionsRefuseABadValueThenTakeAGoodOne) {
  TSets sets;
  TModes modes;
  ScriptedPrompts prompts;
  TOptionsModel model(sets, modes, prompts);
  int saved = 0, blocks = 0;
  model.SaveSetsGeneral = [&] { ++saved; };
  model.WriteSettingsBlock = [&] { ++blocks; };
  TDlgOptions dlg(model);
  dlg.open();
  QLineEdit* wheel = dlg.Field(TOptionsField::Wheel);
  EXPECT_EQ(wheel->text(), "0,9160");
  dlg.Pages()->setCurrentIndex(static_cast<int>(TOptionsPage::Magnet));
  Retype(wheel, "0.6");  // '.' types as ','
  EXPECT_EQ(wheel->text(), "0,6");
  dlg.EnterButton()->click();
  ASSERT_EQ(prompts.Count(), 1u);
  EXPECT_EQ(prompts.Last().text, "Диаметр колеса, в метрах,\rдолжен входить в диапазон от 0,600 до 1,500!");
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(dlg.Pages()->currentIndex(), static_cast<int>(TOptionsPage::Main));
  EXPECT_FLOAT_EQ(sets.DiametrWheel, 0.916f);
  EXPECT_EQ(saved, 0);

  Retype(wheel, "1,2");
  // A live control writes its field at once.
  dlg.Check(TOptionsCheck::Balloons)->click();
  EXPECT_FALSE(modes.ShowBalloons);
  dlg.EnterButton()->click();
  EXPECT_EQ(prompts.Count(), 1u);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_FLOAT_EQ(sets.DiametrWheel, 1.2f);
  EXPECT_EQ(saved, 1);
  EXPECT_EQ(blocks, 1);

  // Esc restores the records of the activation.
  dlg.open();
  dlg.Bar(TOptionsBar::TrackingSAUT)->setValue(300);
  EXPECT_EQ(sets.TrackingLength_SAUT, 300);
  QTest::keyClick(&dlg, Qt::Key_Escape);
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  EXPECT_EQ(sets.TrackingLength_SAUT, 71);
  EXPECT_FLOAT_EQ(sets.DiametrWheel, 1.2f);

  dlg.open();
  EXPECT_TRUE(Render(dlg, "dialog_options"));
  // Every page of the dialog shows its texts whole.
  const QStringList clipped = testing::ClippedOnPages(dlg, *dlg.Pages(), "dialog_options");
  EXPECT_TRUE(clipped.isEmpty()) << clipped.join('\n').toStdString();
  dlg.reject();
}

TEST(TerminalDialogs, OptionsShowOnlyTheKindsPages) {
  TSets sets;
  TModes modes;
  modes.TypeWagon = kKindTOLM;
  ScriptedPrompts prompts;
  TOptionsModel model(sets, modes, prompts);
  TDlgOptions dlg(model);
  dlg.open();
  int visible = 0;
  for (int p = 0; p < kOptionsPageCount; ++p) visible += dlg.Pages()->isTabVisible(p) ? 1 : 0;
  EXPECT_EQ(visible, 3);
  EXPECT_TRUE(dlg.Pages()->isTabVisible(static_cast<int>(TOptionsPage::Magnet)));
  dlg.reject();
}

TEST(TerminalDialogs, CalibrationRowsAndTheWheelRun) {
  TSets sets;
  TModes modes;
  sets.SelectHz = 50;
  ScriptedPrompts prompts;
  TCalibrationModel model(sets, prompts);
  TWheelRunModel run(sets, modes, prompts);
  double ordinate = 100;
  std::int64_t count = 0;
  run.RouteOrdinate = [&] { return ordinate; };
  run.RealSampleWay = [&] { return count; };
  run.SamplesToDistance = [](std::int64_t n) { return n * 0.0005; };
  TDlgCalibration dlg(model, run, sets, modes);
  int entered = 0;
  dlg.OnEnter = [&] { ++entered; };
  dlg.open();
  // Only the working carrier's row takes a true value (the measured current
  // comes from a capture: see the operator window's test).
  EXPECT_FALSE(test::Named<QLineEdit>(dlg, "Edit2")->isEnabled());
  EXPECT_TRUE(test::Named<QLineEdit>(dlg, "Edit4")->isEnabled());
  // The dialog's texts; the groups name the working channel.
  const std::set<std::string> shown = test::WindowTexts(dlg);
  for (const char* t : {" Корректировка коэффициентов", "   Канал     ПК 1", "   Канал    ПК 2", " АЛС", " ТРЦ",
                        " САУТ ", "Диаметр колеса", "Сводка", "   Ввод", "  Отмена", "Установить", "Отмена",
                        "Применить", " Измеренные ОРБ-АЛС параметры:",
                        " Корректировка коэффициентов тока АЛСН на выбранных частотах по каналу ПК 1 ",
                        " Корректировка коэффициентов тока АЛС-ЕН по каналу ПК 1 ",
                        " Корректировка коэффициентов тока ТРЦ по каналу ПК 1 ",
                        " Корректировка коэффициентов тока САУТ по каналу ПК 1 ",
                        " Корректировать коэффициенты тока САУТ по данным коэффициентов тока АЛСН",
                        "Вычислить", "Вычислить на всех частотах САУТ"})
    EXPECT_TRUE(shown.count(t)) << t;
  test::Named<QRadioButton>(dlg, "rbtRightChannel")->click();
  EXPECT_TRUE(test::WindowTexts(dlg).count(" Корректировка коэффициентов тока ТРЦ по каналу ПК 2 "));
  test::Named<QRadioButton>(dlg, "rbtLeftChannel")->click();

  // A measured run of 2 km that truly was 2,2 km.
  dlg.Pages()->setCurrentIndex(3);
  EXPECT_FALSE(dlg.CalculateRun()->isEnabled());
  dlg.StartRun()->click();
  count = 4000;
  ordinate = 102;
  dlg.StopRun()->click();
  EXPECT_TRUE(dlg.CalculateRun()->isEnabled());
  Retype(dlg.TrueDistance(), "2,2");
  dlg.CalculateRun()->click();
  EXPECT_NEAR(sets.DiametrWheel, 0.916 * 1.1, 1e-5);
  // The calibration files: the current one cannot be applied again.
  dlg.reject();
  testing::TempDir dir("orb-calibr-qt");
  // The list holds the folder's own calibration files: none of a subfolder,
  // no other file.
  std::filesystem::create_directories(dir.Path() / "CALIBRATE" / "old");
  testing::WriteFileBytes(dir.Path() / "CALIBRATE" / "old" / "2020.01.01 00-00-00.orbclbr", "x");
  testing::WriteFileBytes(dir.Path() / "CALIBRATE" / "notes.txt", "x");
  TORBCalibr calibr(dir.Str("CALIBRATE"));
  calibr.SelectFile("missing");
  TModes filesModes;
  dlg.SetCalibrationFiles(&calibr, &filesModes);
  dlg.open();
  EXPECT_EQ(filesModes.CalibrFileName, calibr.CurrentFilename());
  EXPECT_EQ(dlg.FileList()->count(), 1);
  EXPECT_FALSE(dlg.ApplyButton()->isEnabled());
  ASSERT_EQ(dlg.SummaryGrid()->rowCount(), 35);
  EXPECT_EQ(dlg.SummaryGrid()->item(18, 0)->text(), "ПК2");
  // Every page shows its texts whole, the files' summary the dates and
  // sources too (one coefficient taken from the measuring computer).
  dlg.reject();
  calibr.SetCalibrateSource(clbrsrcSOORB);
  calibr.SetCoeff(0, 1, 1.5);
  dlg.open();
  ASSERT_FALSE(dlg.SummaryGrid()->item(2, 5)->text().isEmpty());
  const QStringList clipped = testing::ClippedOnPages(dlg, *dlg.Pages(), "dialog_calibration");
  EXPECT_TRUE(clipped.isEmpty()) << clipped.join('\n').toStdString();
  dlg.Pages()->setCurrentWidget(dlg.SummaryGrid()->parentWidget());
  EXPECT_TRUE(Render(dlg, "dialog_calibration"));
  dlg.EnterButton()->click();
  EXPECT_EQ(entered, 1);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST(TerminalDialogs, FrequencyAndChannel) {
  TSets sets;
  sets.SelectHz = 50;
  TDlgFrequency freq(sets);
  freq.open();
  test::Named<QPushButton>(freq, "btHz50")->click();  // the working carrier: Cancel
  EXPECT_EQ(freq.result(), QDialog::Rejected);
  EXPECT_EQ(sets.SelectHz, 50);
  freq.open();
  test::Named<QPushButton>(freq, "btHz75")->click();
  EXPECT_EQ(freq.result(), QDialog::Accepted);
  EXPECT_EQ(sets.SelectHz, 75);
  freq.open();
  EXPECT_TRUE(Render(freq, "dialog_frequency"));
  freq.reject();

  TDlgChannel channel;
  channel.open();
  QTest::keyClick(&channel, Qt::Key_Escape);  // must be answered
  channel.close();
  EXPECT_TRUE(channel.isVisible());
  EXPECT_TRUE(Render(channel, "dialog_channel"));
  channel.Item(1)->click();
  EXPECT_FALSE(channel.isVisible());
  EXPECT_EQ(channel.Channel(), TMeasuringChannel::PK2);
  channel.open();
  EXPECT_FALSE(channel.Item(0)->isChecked());
  EXPECT_FALSE(channel.Item(1)->isChecked());
  EXPECT_EQ(channel.Channel(), TMeasuringChannel::None);
  channel.Item(0)->click();
  EXPECT_EQ(channel.Channel(), TMeasuringChannel::PK1);
  EXPECT_EQ(channel.result(), QDialog::Accepted);
}

TEST(TerminalDialogs, OrdinateRefusesThenTakesAnOrdinate) {
  TSets sets;
  TModes modes;
  ScriptedPrompts prompts;
  TOrdinateModel model(sets, modes, prompts);
  int saved = 0;
  model.SaveSetsGeneral = [&] { ++saved; };
  TDlgOrdinate dlg(model);
  dlg.open();
  EXPECT_TRUE(dlg.UpButton()->isEnabled());
  Retype(dlg.Field(0), "1000000");
  dlg.OkButton()->click();
  ASSERT_EQ(prompts.Count(), 1u);
  EXPECT_EQ(prompts.Last().text,
            "Максимальное значение километража не должно \rпревышать по абсолютному значению 999999 км!");
  EXPECT_TRUE(dlg.isVisible());
  dlg.DownButton()->click();
  Retype(dlg.Field(0), "12,5");
  // Each key released rewrites the other notations.
  EXPECT_EQ(dlg.Field(2)->text().toStdString(), OrdinateToKMMStr(1000, 12.5f));
  EXPECT_EQ(dlg.QuickButton(0)->text(), "14");  // decreasing: from right to left
  EXPECT_TRUE(Render(dlg, "dialog_ordinate"));
  dlg.OkButton()->click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_FLOAT_EQ(model.Ordinate(), 12.5f);
  EXPECT_EQ(sets.DirectOfMotion, -1);
  EXPECT_EQ(saved, 2);  // the direction is stored at each "Ввод"
}

TEST(TerminalDialogs, AboutShowsTheVersionAndClosesOnAKey) {
  // The terminal by its role and its device's one name.
  EXPECT_EQ(TFrmAbout(TAboutModel(TProgramKind::Terminal, kKindSSPS, "2.1.3.17")).CaptionLabel()->text(),
            "Терминал ОРБ-АЛС, версия 2.1.3.17");
  TFrmAbout about(TAboutModel(TProgramKind::Terminal, kKindTOLM, "2.1.3.17"));
  EXPECT_EQ(about.CaptionLabel()->text(), "Терминал ТОЛМ, версия 2.1.3.17");
  EXPECT_EQ(about.windowTitle(), "О программе Терминал ОРБ-АЛС");
  QStringList texts;
  for (auto* label : about.findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains(QString::fromStdString(BuildDateLine())));
  EXPECT_TRUE(texts.contains(kLicenceLine));
  EXPECT_FALSE(texts.join(" ").contains("000-00")) << "no invented telephone";
  // Without installation data the maker is the system itself, and no link
  // is shown that would lead nowhere.
  EXPECT_TRUE(texts.contains(kMakerDefaultName));
  for (const char* link : {"linkSite", "linkDownload", "linkMail"}) {
    const QLabel* shown = about.Link(link);
    EXPECT_TRUE(shown == nullptr || !shown->isVisibleTo(&about)) << link;
  }
  EXPECT_FALSE(texts.join(" ").contains("example")) << texts.join(" ").toStdString();
  about.open();
  EXPECT_TRUE(Render(about, "dialog_about"));
  QTest::keyClick(&about, Qt::Key_A);
  EXPECT_FALSE(about.isVisible());
  EXPECT_EQ(about.result(), QDialog::Accepted);
}

// The maker's block as the installation names it: the name, telephone and
// fax, the web site, the download page and the mail box; a click on a link
// opens its address and leaves the box open.
TEST(TerminalDialogs, AboutShowsTheMakersContactsAndLinks) {
  testing::TempDir root("orb-about-maker");
  testing::ScopedEnv env("ORB_ROOT", root.Str());
  {
    TRegistryStore store;
    ASSERT_TRUE(store.OpenKey(kMakerKey, true));
    store.WriteString("Name", "Лаборатория путевых измерений");
    store.WriteString("Phone", "100-200");
    store.WriteString("Fax", "100-201");
    store.WriteString("Site", "orb.example.org");
    store.WriteString("Download", "orb.example.org/download");
    store.WriteString("Mail", "orb@example.org");
  }
  TFrmAbout about(TAboutModel(TProgramKind::Terminal, kKindSSPS, "2.1.3.17"));
  std::vector<QUrl> opened;
  about.OpenUrl = [&](const QUrl& u) { opened.push_back(u); };
  QStringList texts;
  for (auto* label : about.findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains("Лаборатория путевых измерений"));
  EXPECT_TRUE(texts.contains("Тел.: 100-200,  факс: 100-201"));
  about.show();
  struct Case {
    const char* link;
    const char* text;
    QString url;
  };
  const Case cases[] = {
      {"linkSite", "orb.example.org", "http://orb.example.org"},
      {"linkDownload", "orb.example.org/download", "http://orb.example.org/download"},
      {"linkMail", "orb@example.org",
       "mailto:orb@example.org?subject=Предложения и замечания к Терминалу ОРБ-АЛС&body=Терминал ОРБ-АЛС версия 2.1.3.17"},
  };
  for (const Case& c : cases) {
    QLabel* link = about.Link(c.link);
    ASSERT_NE(link, nullptr) << c.link;
    EXPECT_EQ(link->text(), c.text);
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    opened.clear();
    QTest::mouseClick(link, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1u) << c.link;
    EXPECT_EQ(opened[0], QUrl(c.url)) << opened[0].toString().toStdString();
    EXPECT_TRUE(about.isVisible()) << c.link;
  }
}

TEST(TerminalDialogs, JournalTabShowsAndSavesTheJournal) {
  TSets sets;
  TModes modes;
  TProtocol journal(sets, modes);
  journal.Paste("Первая строка");
  std::vector<std::string> seen;
  journal.OnLine = [&](const TJournalLine& l) { seen.push_back(l.Text); };
  testing::TempDir dir("journal-tab");
  {
    TTabJournalView tab(journal);
    journal.SetRichEditColor(kJournalMaroon);
    journal.Paste("Вторая строка");
    EXPECT_EQ(tab.View()->toPlainText(), "Первая строка\nВторая строка");
    EXPECT_EQ(seen.size(), 1u);  // the earlier listener still hears the journal
    // "Сохранить": the file dialog opens in the trip's folder; the file
    // chosen there is written.
    tab.TripDir = [&] { return dir.Str(); };
    tab.resize(500, 200);
    QString opened;
    test::WhenOpen<QFileDialog>([&](QFileDialog& d) {
      opened = d.directory().absolutePath();
      d.selectFile(QString::fromStdString(dir.Str("copy.rtf")));
      QMetaObject::invokeMethod(&d, "accept");
    });
    tab.SaveButton()->click();
    EXPECT_EQ(opened.toStdString(), std::filesystem::path(dir.Str()).lexically_normal().string());
    std::ifstream in(dir / "copy.rtf", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().rfind("{\\rtf1", 0), 0u);
    EXPECT_NE(text.str().find("\\u1042"), std::string::npos);  // "В"
    EXPECT_TRUE(Render(tab, "journal_tab"));
  }
  journal.Paste("Третья строка");  // the view is gone; the journal goes on
  EXPECT_EQ(seen.size(), 2u);
}

TEST(TerminalDialogs, EngineCommandsRunTheirDialogs) {
  testing::TempDir root("orb-term-dialogs");
  ManualDispatcher dispatcher;
  ScriptedPrompts prompts;
  TEngineConfig config{root / "orbrecorder.ini", root.Path(), (root / "bin" / "orbrecorder").string(),
                       (root / "bin").string()};
  std::filesystem::create_directories(root / "bin");
  TTerminalEngine engine(config, dispatcher, prompts);
  TTermDialogs dialogs(engine, prompts, nullptr);

  test::WhenOpen<TDlgOptions>([](TDlgOptions& d) {
    Retype(d.Field(TOptionsField::Wheel), "1,3");
    d.EnterButton()->click();
  });
  EXPECT_TRUE(dialogs.Options());
  {
    TSettingsFile file(root / "orbrecorder.ini", root.Path());
    file.LoadSettings();
    EXPECT_FLOAT_EQ(file.Sets.DiametrWheel, 1.3f);
  }

  int hz = 0;
  dialogs.OnFrequencyChanged = [&](int h) { hz = h; };
  test::WhenOpen<TDlgFrequency>([](TDlgFrequency& d) { test::Named<QPushButton>(d, "btHz75")->click(); });
  EXPECT_TRUE(dialogs.Frequency());
  EXPECT_EQ(hz, 75);

  // Before a trip without route the empty route starts at the ordinate.
  test::WhenOpen<TDlgOrdinate>([](TDlgOrdinate& d) {
    Retype(d.Field(0), "15");
    d.OkButton()->click();
  });
  EXPECT_TRUE(dialogs.Ordinate());
  EXPECT_FLOAT_EQ(engine.Wagon().StartOrdinate(), 15);

  test::WhenOpen<TDlgChannel>([](TDlgChannel& d) { d.Item(1)->click(); });
  EXPECT_EQ(dialogs.Channel(), TMeasuringChannel::PK2);

  engine.Journal().Paste("Строка журнала");
  std::unique_ptr<TTabJournalView> tab(dialogs.MakeJournalTab(nullptr));
  EXPECT_TRUE(tab->View()->toPlainText().contains("Строка журнала"));
}

}  // namespace
}  // namespace orb
