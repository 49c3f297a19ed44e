// The protocol form offscreen: the lists of a loaded trip, the protocol forms,
// a protocol written through the recording office with its charts drawn
// off-screen, and a cancel while it is built.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "testing/office_recorder.h"
#include "reports/protocol_form_model.h"
#include "testing/temp_dir.h"
#include "viewer/app/protocol_pictures.h"
#include "viewer/app/protocol_form.h"
#include "viewer/app/tests/form_test_support.h"
#include "viewer/core/protocol_run.h"
#include "viewer/core/tests/synthetic_trip.h"
#include "widgets/tests/message_boxes.h"
#include "widgets/chart_widget.h"
#include "widgets/tests/chart_ticks.h"
#include "widgets/tests/typing.h"

namespace orb {
namespace {

struct Form {
  testing::TempDir dir{"protocol-form"};
  analysis::TInfoDB trip;
  TViewerSettings settings;
  TProtocolOptions options{TProtocolScope{}, dir.Path() / "ProtocolForms", ""};
  std::unique_ptr<TProtocolFormModel> model;
  std::unique_ptr<TFormReportRoad> form;
  Form() {
    testing::SyntheticTripShape shape;
    shape.RailCircuits = 6;
    shape.PointsPerCircuit = 5;
    trip = testing::MakeSyntheticTrip(shape);
    trip.PathFile = dir.Str("2024.05.06 07-08");
    for (auto& a : trip.ArrObj) a.MeasureLength = 1.0f;
    for (auto& n : trip.NumObj) {
      n.RoadName = "Южная";
      n.Division = "5";
      n.Even = "чет";
      n.TypeTraction = "пер";
    }
    trip.Data[4].ALSNFail.Include(analysis::alsnerrCurrentBelow);
    trip.Districts = {{"А - Б", 0, 2, true}, {"Б - В", 3, 5, true}};
    analysis::BuildBUList(trip);
    model = std::make_unique<TProtocolFormModel>(trip, options);
    form = std::make_unique<TFormReportRoad>(*model);
    form->resize(1000, 600);
    form->FillFromTrip();
  }
};

TEST(ProtocolForm, ListsOfTheTripAndTheirButtons) {
  Form f;
  ASSERT_EQ(f.form->Districts()->count(), 2);
  EXPECT_EQ(f.form->Districts()->item(1)->text().toStdString(), "Б - В (Южная ж. д. ШЧ-5, чет, пер)");
  EXPECT_EQ(f.form->Circuits()->count(), 6);
  EXPECT_EQ(f.form->Circuits()->item(4)->data(Qt::UserRole + 1).toBool(), true);  // drawn red
  f.form->Districts()->item(0)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(f.form->Circuits()->count(), 3);
  EXPECT_FALSE(f.trip.NumObj[0].AddToReport);
  f.form->Districts()->item(0)->setCheckState(Qt::Checked);
  ASSERT_EQ(f.form->Circuits()->count(), 6);
  EXPECT_EQ(f.form->Circuits()->item(0)->checkState(), Qt::Checked);
  for (const char* press : {"Снять все", "Станции"}) {
    QToolButton* b = testing::ToolButton(*f.form, press);
    ASSERT_NE(b, nullptr) << press;
    b->click();
  }
  std::vector<bool> ticked;
  for (int i = 0; i < 6; ++i) ticked.push_back(f.form->Circuits()->item(i)->checkState() == Qt::Checked);
  EXPECT_EQ(ticked, (std::vector<bool>{true, false, false, true, false, false}));
  EXPECT_TRUE(testing::HasContent(testing::RenderToFile(*f.form, "protocol_form")));
}

TEST(ProtocolForm, EditedFormsAreSavedAndDeleted) {
  Form f;
  EXPECT_FALSE(f.form->SaveFormButton()->isEnabled());
  EXPECT_FALSE(f.form->DeleteFormButton()->isEnabled());  // a standard form
  // A click on a check box's state changes the working tree.
  QTreeWidgetItem* item = nullptr;
  for (auto* it : f.form->Tree()->findItems(QStringLiteral("Вывести график тока АЛС"), Qt::MatchRecursive, 1)) item = it;
  ASSERT_NE(item, nullptr);
  emit f.form->Tree()->itemClicked(item, 0);
  EXPECT_TRUE(f.options.FindNode("pfALSGraphCurrent")->ValueAsBool());
  EXPECT_TRUE(f.form->SaveFormButton()->isEnabled());
  EXPECT_EQ(f.form->Forms()->currentText(), QStringLiteral("Пользовательская (не сохранено)"));
  // Editing a text value through the value editor.
  for (auto* it : f.form->Tree()->findItems(QStringLiteral("Заголовок документа"), Qt::MatchStartsWith | Qt::MatchRecursive, 1))
    item = it;
  emit f.form->Tree()->itemClicked(item, 1);
  ASSERT_TRUE(f.form->EditValueButton()->isEnabled());
  f.form->EditValueButton()->click();
  f.form->ValueEdit()->setPlainText(QStringLiteral("Протокол поездки"));
  f.form->ApplyValueButton()->click();
  EXPECT_EQ(f.options.FindNode("pfDesignDocumentCaption")->Value(), "Протокол поездки");
  // Saved as a user form: chosen, deletable; deleted: back to the first form.
  const std::string file = (f.dir.Path() / "ProtocolForms" / "Моя.pforb").string();
  f.form->AskFormFile = [&](const std::string&) { return file; };
  f.form->SaveFormButton()->click();
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(f.form->Forms()->currentText(), QStringLiteral("Моя"));
  EXPECT_TRUE(f.form->DeleteFormButton()->isEnabled());
  f.form->AskDelete = [](const std::string& q) {
    EXPECT_EQ(q, "Вы действительно хотите удалить форму протокола \"Моя\"?");
    return true;
  };
  f.form->DeleteFormButton()->click();
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(f.form->Forms()->currentIndex(), 0);
}

// One key pressed in the widget, as the keyboard sends it.
void PressKey(QWidget* target, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
}

// Clicks an option's check box in the tree (the tree becomes an unsaved form).
void ClickOption(Form& f, const char* caption) {
  QTreeWidgetItem* item = nullptr;
  for (auto* it : f.form->Tree()->findItems(QString::fromUtf8(caption), Qt::MatchRecursive, 1)) item = it;
  ASSERT_NE(item, nullptr);
  emit f.form->Tree()->itemClicked(item, 0);
}

// The list of forms is chosen from, never typed into: typed text and Enter on
// an edited tree change nothing.
// The options tree narrow, as on a 1280x800 screen: every option is shown
// whole (a long one wraps onto more lines of its row) and carries its whole
// text as its tooltip.
TEST(ProtocolForm, EveryOptionIsShownWhole) {
  Form f;
  f.form->resize(900, 600);
  f.form->show();
  QApplication::processEvents();
  QTreeWidget* tree = f.form->Tree();
  const int width = tree->header()->sectionSize(1);
  ASSERT_GT(width, 50);
  const QFontMetrics fm(tree->font());
  int longer = 0;
  for (QTreeWidgetItemIterator it(tree); *it; ++it) {
    QTreeWidgetItem* item = *it;
    const QString text = item->text(1);
    EXPECT_EQ(item->toolTip(1), text);
    if (fm.horizontalAdvance(text) > width) ++longer;
    const int needed = fm.boundingRect(QRect(0, 0, width - 8, 10000), Qt::TextWordWrap, text).height();
    EXPECT_GE(tree->visualItemRect(item).height(), needed) << text.toStdString();
  }
  EXPECT_GT(longer, 0) << "no option is longer than its column at this width";
}

TEST(ProtocolForm, TheListOfFormsTakesNoTypedText) {
  Form f;
  testing::TBoxCloser closer;
  ClickOption(f, "Вывести график тока АЛС");
  const int forms = f.model->Options().Presets().Count();
  EXPECT_FALSE(f.form->Forms()->isEditable());
  ASSERT_EQ(f.form->Forms()->count(), forms + 1);
  EXPECT_EQ(f.form->Forms()->currentText(), QStringLiteral("Пользовательская (не сохранено)"));
  f.form->show();
  testing::TypeKeys(f.form->Forms(), QStringLiteral("Моя форма"));
  PressKey(f.form->Forms(), Qt::Key_Return);
  PressKey(f.form->Forms(), Qt::Key_Down);  // onto the line of the edited tree itself
  EXPECT_TRUE(closer.Boxes.empty()) << closer.Boxes.front().Text.toStdString();
  EXPECT_EQ(f.form->Forms()->count(), forms + 1);
  EXPECT_EQ(f.form->Forms()->currentText(), QStringLiteral("Пользовательская (не сохранено)"));
  EXPECT_TRUE(f.model->UntitledPreset());
  EXPECT_TRUE(f.options.FindNode("pfALSGraphCurrent")->ValueAsBool());
  // The arrows still choose a form.
  f.form->Forms()->setCurrentIndex(1);
  PressKey(f.form->Forms(), Qt::Key_Up);
  EXPECT_EQ(f.model->PresetIndex(), 0);
  EXPECT_FALSE(f.model->UntitledPreset());
}

// A damaged form file, a save that cannot be written and a delete that
// fails each come up as a box; the form stays usable and consistent.
TEST(ProtocolForm, FailuresOfTheFormFilesAreShownAndTheFormGoesOn) {
  Form f;
  testing::TBoxCloser closer;
  f.form->show();
  const std::filesystem::path forms = f.dir.Path() / "ProtocolForms";
  std::filesystem::create_directories(forms);
  f.dir.Write("ProtocolForms/Битая.pforb", "это не форма");
  f.options.Refresh();
  f.form->Refresh();
  const int damaged = f.form->Forms()->findText(QStringLiteral("Битая"));
  ASSERT_GT(damaged, 0);
  f.form->Forms()->setCurrentIndex(damaged - 1);
  PressKey(f.form->Forms(), Qt::Key_Down);
  ASSERT_EQ(closer.Boxes.size(), 1u);
  EXPECT_EQ(closer.Boxes[0].Title, QStringLiteral("Загрузка формы протокола"));
  EXPECT_EQ(f.model->PresetIndex(), 0);
  EXPECT_EQ(f.form->Forms()->currentIndex(), 0);
  EXPECT_EQ(f.options.CurrentPresetName(), f.form->Forms()->itemText(0).toStdString());

  // A form file that cannot be written: the edited tree stays unsaved.
  ClickOption(f, "Вывести график тока АЛС");
  f.dir.Write("not-a-folder", "x");
  f.form->AskFormFile = [&](const std::string&) { return f.dir.Str("not-a-folder/Моя.pforb"); };
  f.form->SaveFormButton()->click();
  ASSERT_EQ(closer.Boxes.size(), 2u);
  EXPECT_EQ(closer.Boxes[1].Title, QStringLiteral("Сохранение формы протокола"));
  EXPECT_TRUE(f.model->UntitledPreset());
  EXPECT_TRUE(f.form->SaveFormButton()->isEnabled());

  // A form whose file cannot be removed stays chosen.
  f.form->AskFormFile = [&](const std::string&) { return (forms / "Моя.pforb").string(); };
  f.form->SaveFormButton()->click();
  ASSERT_EQ(f.form->Forms()->currentText(), QStringLiteral("Моя"));
  std::filesystem::remove(forms / "Моя.pforb");
  f.dir.Write("ProtocolForms/Моя.pforb/inside", "x");  // a folder in its place
  f.form->AskDelete = [](const std::string&) { return true; };
  f.form->DeleteFormButton()->click();
  ASSERT_EQ(closer.Boxes.size(), 3u);
  EXPECT_EQ(closer.Boxes[2].Title, QStringLiteral("Удаление формы протокола"));
  EXPECT_EQ(closer.Boxes[2].Text, QStringLiteral("Не удалось удалить форму протокола!"));
  EXPECT_EQ(f.form->Forms()->currentText(), QStringLiteral("Моя"));
}

// A build the suite fails: the status line says in the user's words what
// failed (the district's ALSN table), never the suite's own text, which the
// log keeps beside it; the form can start again.
TEST(ProtocolForm, AFailedBuildSaysWhatFailedAndLogsTheSuitesText) {
  Form f;
  TRecordingOffice office;
  const std::string suiteText = "at ./sw/source/core/unocore/unotbl.cxx:3007 (RuntimeException)";
  office.FailingCalls["setName(\"TableALSN00\")"] = suiteText;
  std::vector<std::string> statuses, log;
  f.model->ShowStatus = [&](const std::string& s) { statuses.push_back(s); };
  f.model->Log = [&](const std::string& s) { log.push_back(s); };
  f.model->RunBuild = [&](const TProgressOperationProc& step) {
    TProtocolRun run{{&office, {}}, {}, step, {}};
    return TProtocolFormModel::TBuilt{WriteTripProtocol(f.trip, f.options, f.settings, run), true};
  };
  {
    // The status line may be cut at the window's edge: a box tells it whole,
    // once the form is itself again.
    testing::TBoxCloser closer;
    closer.WhileOpen = [&] { EXPECT_TRUE(f.form->CreateButton()->isEnabled()); };
    f.form->CreateButton()->click();
    ASSERT_EQ(closer.Boxes.size(), 1u);
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(closer.Boxes[0].Text.toStdString(), statuses.back());
  }
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.back(), "Протокол не создан. Не удалось записать в документ «Участок 1 - таблица АЛСН» (TableALSN00)");
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), statuses.back() + ": " + suiteText);
  EXPECT_TRUE(f.form->CreateButton()->isEnabled());
  EXPECT_FALSE(f.model->Creating());

  // A store the suite refuses: the box names the document's real path and
  // says why in Russian; the suite's own text (a percent-encoded URL) goes
  // only to the log.
  office.FailingCalls.clear();
  const std::string storeText = "SfxBaseModel::impl_store <file:///tmp/%D0%9F> failed: 0x507";
  office.FailingCalls["storeAsURL"] = storeText;
  {
    testing::TBoxCloser closer;
    f.form->CreateButton()->click();
    ASSERT_EQ(closer.Boxes.size(), 1u);
    const std::string box = closer.Boxes[0].Text.toStdString();
    EXPECT_EQ(box.rfind("Протокол не создан. Не удалось сохранить документ /", 0), 0u) << box;
    EXPECT_NE(box.find("Протокол/"), std::string::npos) << box;
    EXPECT_NE(box.find(": офисный пакет не смог записать файл"), std::string::npos) << box;
    EXPECT_EQ(box.find("%D0"), std::string::npos) << box;
    EXPECT_EQ(statuses.back(), box);
  }
  EXPECT_EQ(log.back(), statuses.back() + ": " + storeText);
}

// The desktop's opener that fails after the build has ended (its answer
// comes late on a busy machine): the status line, the log and a box say so
// at once, as for one that failed during the build.
TEST(ProtocolForm, AnOpenerThatFailsLaterIsToldAtOnce) {
  Form f;
  TRecordingOffice office;
  std::vector<std::string> statuses, log;
  f.model->ShowStatus = [&](const std::string& s) { statuses.push_back(s); };
  f.model->Log = [&](const std::string& s) { log.push_back(s); };
  std::string written;
  f.model->RunBuild = [&](const TProgressOperationProc& step) {
    TProtocolRun run{{&office, {}}, {}, step, {}};
    written = WriteTripProtocol(f.trip, f.options, f.settings, run);
    return TProtocolFormModel::TBuilt{written, true};
  };
  {
    testing::TBoxCloser closer;
    f.form->CreateButton()->click();
    EXPECT_TRUE(closer.Boxes.empty());
  }
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(statuses.back(), "Создание документа завершено: " + written);
  testing::TBoxCloser closer;
  f.model->DocumentNotShown(written);
  ASSERT_EQ(closer.Boxes.size(), 1u);
  EXPECT_EQ(closer.Boxes[0].Text.toStdString(),
            "Создание документа завершено: " + written + ".\nПрограмма просмотра документа не найдена, откройте файл вручную.");
  EXPECT_EQ(statuses.back(),
            "Создание документа завершено: " + written + ". Программа просмотра документа не найдена, откройте файл вручную.");
  EXPECT_EQ(log.back(), statuses.back());
}

// The document's kind is an option of the form: choosing PDF makes the
// standard form the user's own, unsaved; its protocol's file is named after
// the user's own form, never as "not saved". A form chosen again names its
// file after itself.
TEST(ProtocolForm, AProtocolsFileNamesItsFormNeverAsNotSaved) {
  Form f;
  TRecordingOffice office;
  std::string written;
  f.model->RunBuild = [&](const TProgressOperationProc& step) {
    TProtocolRun run{{&office, {}}, {}, step, {}};
    written = WriteTripProtocol(f.trip, f.options, f.settings, run);
    return TProtocolFormModel::TBuilt{written, true};
  };
  auto create = [&] {
    written.clear();
    testing::TBoxCloser closer;
    f.form->CreateButton()->click();
    EXPECT_TRUE(closer.Boxes.empty());
    return written;
  };
  ClickOption(f, "PDF");
  EXPECT_EQ(f.form->Forms()->currentText(), QStringLiteral("Пользовательская (не сохранено)"));
  std::string file = create();
  EXPECT_EQ(file.substr(file.size() - std::string(" (Пользовательская).pdf").size()), " (Пользовательская).pdf") << file;
  EXPECT_EQ(file.find("не сохранено"), std::string::npos) << file;
  emit f.form->Forms()->activated(0);
  const std::string standard = f.form->Forms()->itemText(0).toStdString();
  file = create();
  EXPECT_EQ(file.substr(file.size() - standard.size() - 7), " (" + standard + ").doc") << file;
}

TEST(ProtocolForm, ProtocolWithChartsAndACancelledOne) {
  Form f;
  TRecordingOffice office;
  f.options.FindNode("pfALSGraphCurrent")->SetValueAsBool(true);
  std::vector<std::string> statuses;
  f.model->ShowStatus = [&](const std::string& s) { statuses.push_back(s); };
  TProtocolPictureSource source(f.trip, f.settings);
  // The desktop has no program for the document.
  std::string written;
  f.model->RunBuild = [&](const TProgressOperationProc& step) {
    TProtocolRun run{{&office, {}}, source.Pictures(), step, {}};
    written = WriteTripProtocol(f.trip, f.options, f.settings, run);
    return TProtocolFormModel::TBuilt{written, false};
  };
  {
    testing::TBoxCloser closer;
    closer.WhileOpen = [&] { EXPECT_TRUE(f.form->CreateButton()->isEnabled()); };
    f.form->CreateButton()->click();
    // The status line says where the document is, and that nothing showed
    // it; so does a box, once the form is done, with the file's full path.
    ASSERT_EQ(closer.Boxes.size(), 1u);
    EXPECT_EQ(closer.Boxes[0].Title, QString());
    EXPECT_EQ(closer.Boxes[0].Text.toStdString(),
              "Создание документа завершено: " + written +
                  ".\nПрограмма просмотра документа не найдена, откройте файл вручную.");
  }
  ASSERT_EQ(office.Stored().size(), 1u);
  EXPECT_NE(office.Stored()[0].find(".doc|MS Word 97"), std::string::npos);
  ASSERT_GE(statuses.size(), 2u);
  EXPECT_EQ(statuses[statuses.size() - 2], kReportDoneText);
  EXPECT_NE(written.find(".doc"), std::string::npos) << written;
  EXPECT_EQ(written.front(), '/');
  EXPECT_EQ(statuses.back(), std::string(kReportDoneText) + ": " + written +
                                 ". Программа просмотра документа не найдена, откройте файл вручную.");
  EXPECT_TRUE(office.Calls().size() > 100);
  // Both districts' sections got a chart picture, loaded from a JPEG.
  int pictures = 0;
  for (const auto& call : office.Calls()) pictures += call.find("queryGraphic(") != std::string::npos;
  EXPECT_GE(pictures, 2);

  // "Закрыть" pressed while building is a cancel: nothing stored. The
  // window is told the form is busy meanwhile.
  office.ClearCalls();
  std::vector<bool> busy;
  f.form->OnBusy = [&](bool b) { busy.push_back(b); };
  bool pressed = false;
  f.model->ProcessEvents = [&] {
    EXPECT_EQ(busy, std::vector<bool>{true});
    EXPECT_EQ(f.form->CloseButton()->text(), QStringLiteral("Отмена"));
    EXPECT_FALSE(f.form->CreateButton()->isEnabled());
    if (!pressed) f.form->CloseButton()->click();
    pressed = true;
  };
  bool closed = false;
  f.model->OnClose = [&] { closed = true; };
  f.form->CreateButton()->click();
  EXPECT_EQ(office.Stored().size(), 1u);
  EXPECT_EQ(statuses.back(), kReportCancelledText);
  EXPECT_EQ(busy, (std::vector<bool>{true, false}));
  EXPECT_FALSE(closed);
  EXPECT_TRUE(f.form->CreateButton()->isEnabled());
  EXPECT_EQ(f.form->CloseButton()->text(), QStringLiteral("Закрыть"));
  f.form->CloseButton()->click();
  EXPECT_TRUE(closed);
}

// A block section none of whose circuits is ticked in the form's list is left
// out of the protocol; the other sections keep their parts.
TEST(ProtocolForm, ASectionWithoutATickedCircuitIsLeftOut) {
  Form f;
  TRecordingOffice office;
  f.options.FindNode("pfALSGraphCurrent")->SetValueAsBool(true);
  TProtocolPictureSource source(f.trip, f.settings);
  f.model->RunBuild = [&](const TProgressOperationProc& step) {
    TProtocolRun run{{&office, {}}, source.Pictures(), step, {}};
    return TProtocolFormModel::TBuilt{WriteTripProtocol(f.trip, f.options, f.settings, run), false};
  };
  auto pictures = [&] {
    office.ClearCalls();
    testing::TBoxCloser closer;  // no program shows the document
    f.form->CreateButton()->click();
    EXPECT_EQ(closer.Boxes.size(), 1u);
    int n = 0;
    for (const auto& call : office.Calls()) n += call.find("queryGraphic(") != std::string::npos;
    return n;
  };
  const int all = pictures();
  ASSERT_GE(f.trip.BUList.size(), 2u);
  ASSERT_GE(all, 2);
  const analysis::TBU& first = f.trip.BUList[0];
  for (int k = first.BegObj; k <= first.EndObj; ++k) f.form->Circuits()->item(k)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(pictures(), all - 1);
  f.form->Circuits()->item(first.EndObj)->setCheckState(Qt::Checked);  // one circuit brings it back
  EXPECT_EQ(pictures(), all);
}

QString TitleOf(const TChartWidget& chart) {
  auto* title = qobject_cast<QCPTextElement*>(chart.plotLayout()->element(0, 0));
  return title ? title->text() : QString();
}

// The protocol's pictures of a 100 m block section and of a SAUT point whose
// loop current stays at 1 A: each titled with what it shows, at least three
// ticks on each axis with decimal commas, the current off the frame, the
// legend without check boxes and without the hidden carriers.
TEST(ProtocolForm, PicturesAreMadeForPrint) {
  testing::SyntheticTripShape shape;
  shape.RailCircuits = 3;
  shape.CircuitKm = 0.1;
  shape.PointsPerCircuit = 5;
  analysis::TInfoDB trip = testing::MakeSyntheticTrip(shape);
  trip.NumObj[0].PrevStation = trip.NumObj[0].NameObj;
  analysis::BuildBUList(trip);
  analysis::TSAUT p;
  p.RCIndex = 1;
  p.Ord_SAUT = 100.15;
  p.Station = "Южная";
  for (int i = 0; i <= 100; ++i) {
    p.DF.push_back(i * 0.001f);
    p.S19.push_back(i >= 20 && i <= 80 ? 1.0f : 0.0f);
  }
  p.S13 = p.S23 = p.S27 = p.S31 = std::vector<float>(p.DF.size(), 0.0f);
  trip.AllSAUT.push_back(p);
  TViewerSettings settings;
  TProtocolPictureSource source(trip, settings);
  TProtocolPictures pictures = source.Pictures();

  ASSERT_FALSE(pictures.RailCircuit(0, true, false).Empty());
  const TChartWidget& als = source.RailCircuitRenderer().ALSChart();
  EXPECT_EQ(TitleOf(als), QString::fromStdString(trip.BUList[0].FullName));
  EXPECT_EQ(TitleOf(als), QStringLiteral("станции Станция 0"));
  for (int axis : {axBottom, axLeft}) {
    const QStringList ticks = testing::TicksInRange(als, axis);
    EXPECT_GE(ticks.size(), 3) << axis << ": " << ticks.join(' ').toStdString();
    for (const QString& t : ticks) EXPECT_FALSE(t.contains('.')) << t.toStdString();
  }
  // The magnetic chart alone names the section itself; under the current
  // chart it names nothing (the upper chart does).
  const TChartWidget& magnet = source.RailCircuitRenderer().MagnetChart();
  const TReportBitmap magnetOnly = pictures.RailCircuit(0, false, true);
  ASSERT_FALSE(magnetOnly.Empty());
  EXPECT_EQ(TitleOf(magnet), QStringLiteral("станции Станция 0"));
  // Alone, the magnetic chart is laid out as the others: its path axis
  // below with its ticks, none on top, and room for its plot.
  EXPECT_EQ(magnetOnly.Width, 800);
  EXPECT_GE(magnet.axisRect()->height(), 120);
  EXPECT_FALSE(magnet.axisRect()->axis(QCPAxis::atTop)->visible());
  EXPECT_GE(testing::TicksInRange(magnet, axBottom).size(), 3);
  ASSERT_FALSE(pictures.RailCircuit(0, true, true).Empty());
  EXPECT_EQ(TitleOf(als), QStringLiteral("станции Станция 0"));
  EXPECT_EQ(TitleOf(magnet), QString());

  ASSERT_FALSE(pictures.SAUT(0).Empty());
  const TChartWidget& saut = source.SAUTRenderer().Chart();
  EXPECT_EQ(TitleOf(saut), QStringLiteral("Южная, 100,150, ") + QString::fromStdString(analysis::SAUTPointTypeName(p)));
  for (int axis : {axBottom, axLeft}) EXPECT_GE(testing::TicksInRange(saut, axis).size(), 3) << axis;
  EXPECT_TRUE(testing::TicksInRange(saut, axLeft).contains(QStringLiteral("0,2")));
  QCPAxis* current = saut.PlotAxis(axLeft);
  EXPECT_GE(current->coordToPixel(1.0) - saut.axisRect()->rect().top(), 5);
  // Only the 19 kHz carrier is shown, and the legend names it alone.
  ASSERT_EQ(saut.legend->itemCount(), 1);
  EXPECT_EQ(static_cast<QCPPlottableLegendItem*>(saut.legend->item(0))->plottable()->name(), QStringLiteral("19 кГц"));
}

TEST(ProtocolForm, ThePageOfTheMainWindowOwnsItsOptions) {
  testing::TempDir dir{"protocol-page"};
  testing::ScopedEnv root("ORB_ROOT", dir.Str("root"));
  Form f;
  std::vector<std::string> statuses;
  bool closed = false;
  TProtocolPageHooks hooks;
  hooks.Status = [&](const std::string& s) { statuses.push_back(s); };
  hooks.OnClose = [&] { closed = true; };
  std::unique_ptr<TFormReportRoad> page(MakeProtocolPage(f.trip, f.settings, hooks, nullptr));
  page->resize(900, 500);
  page->FillFromTrip();
  EXPECT_EQ(page->Circuits()->count(), 6);
  EXPECT_GE(page->Forms()->count(), 2);  // the standard forms
  EXPECT_TRUE(testing::HasContent(testing::RenderToFile(*page, "protocol_page")));
  page->CloseButton()->click();
  EXPECT_TRUE(closed);
}

}  // namespace
}  // namespace orb
