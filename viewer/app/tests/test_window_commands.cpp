// The marker panel, the favourites and the two documents of the main window,
// driven through its buttons: markers with voice clips recorded and played
// through ALSA (a private configuration makes the default device a file
// device), a capture of the trip chart by its keyword, and the screenshot and
// magnetisation documents written through the recording office.
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QMenu>
#include <QListWidget>
#include <QProgressBar>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>

#include "links/orb_file_records.h"
#include "testing/sound/sound_null.h"
#include "platform/ini_file.h"
#include "testing/office_recorder.h"
#include "testing/alsa_file_device.h"
#include "testing/temp_dir.h"
#include "viewer/app/captures.h"
#include "viewer/app/marker_sound.h"
#include "viewer/app/tests/form_test_support.h"
#include "viewer/app/protocol_form.h"
#include "viewer/app/trip_open_form.h"
#include "viewer/app/view_main_window.h"
#include "viewer/core/tests/synthetic_trip_loader.h"
#include "viewer/core/tests/viewer_home.h"
#include "widgets/about_form.h"
#include "widgets/branch_scheme.h"
#include "widgets/help_window.h"
#include "widgets/tests/typing.h"

namespace orb {

// The office URL of a file (reports/open_office.h, whose colour type clashes
// with the trip chart's).
std::string FileNameToURL(const std::string& fileName);

namespace {

// The tail of a stored document's URL: the name below the trip, encoded as
// the office URL encodes it.
std::string StoredTail(const std::string& NameBelowTrip) {
  return FileNameToURL("/" + NameBelowTrip).substr(std::string("file://").size());
}

namespace fs = std::filesystem;

using testing::AlsaHome;

// What the marker sound records: a tone on the capture device.
std::vector<char> CapturedTone() {
  std::vector<char> tone(64000);
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<char>((i * 37) % 251);
  return tone;
}
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new testing::AlsaFileDevice(CapturedTone()));

// The synthetic trip in a real trip folder, with its marker table; While
// runs inside the load, and NoRoute makes a trip recorded without a route.
struct FolderLoader : testing::SyntheticTripLoader {
  static inline std::function<void()> While;
  static inline bool NoRoute = false;
  explicit FolderLoader(analysis::TInfoDB& t) : SyntheticTripLoader(t, {.RailCircuits = 6, .PointsPerCircuit = 10}) {
    onExecute = While;
    noRoute = NoRoute;
    markersInFolder = true;
  }
};

template <class T>
T* Named(QWidget& w, const char* name) {
  T* c = w.findChild<T*>(name);
  EXPECT_NE(c, nullptr) << name;
  return c;
}

// Runs the event loop until the condition holds (at most 20 s).
bool WaitFor(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done() && std::chrono::steady_clock::now() < until) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

class ViewerWindowCommands : public testing::ViewerHomeTest {
 protected:
  ViewerWindowCommands() : ViewerHomeTest("viewer-window-markers") {}
  TRecordingOffice office;
  std::unique_ptr<TViewDataFrm> w;
  std::string trip = dir.Str("data/2024.05.06 07-08");

  // KeepIni: the settings file as the window before left it.
  void Open(bool debug, const std::string& ini = "", bool KeepIni = false, QSize Size = {1400, 950}) {
    if (!KeepIni) dir.Write("orbview.ini", "[Viewer]\nSelectTime=1\nVisibleMarkers=1\n" + ini);
    dir.Write("data/2024.05.06 07-08/x.txt", "x");
    LoadSettings();
    settings.SelectDirSession = dir.Str("data");
    w = std::make_unique<TViewDataFrm>(settings, *file, prompts, debug,
                                       [](analysis::TInfoDB& t, const TProgressOperationProc&) {
                                         return std::make_unique<FolderLoader>(t);
                                       });
    w->DocumentOffice = &office;
    w->resize(Size);
    w->show();
    testing::OpenFirstTrip(*w, dir.Str("data"));
    ASSERT_TRUE(w->MainPanelVisible());
  }
  void Click(const char* name) { Named<QToolButton>(*w, name)->click(); }
  std::string Cell(int c, int r) {
    auto* item = Named<QTableWidget>(*w, "sgEditorMarker")->item(r, c);
    return item ? item->text().toStdString() : std::string();
  }
};

TEST_F(ViewerWindowCommands, NewMarkerTextFollowsTheOrdinateNotation) {
  // The first point lies at 100.05 km.
  const struct {
    int typeOrdin;
    const char* text;
  } cases[] = {{0, "100,050"}, {1, "101км,1пк+50м"}, {2, "101км+50м"}};
  Open(false);
  for (const auto& c : cases) {
    settings.TypeOrdin = c.typeOrdin;
    Click("spdbtnAddMarker");
    EXPECT_EQ(Cell(2, w->Markers().Grid().Row), c.text) << c.typeOrdin;
  }
  EXPECT_EQ(w->LoadedTrip().Markers->MarkersCount(), 3);
}

TEST_F(ViewerWindowCommands, AClipIsRecordedPlayedToItsEndAndDeleted) {
  Open(false);
  Click("spdbtnAddMarker");
  auto* bar = w->findChild<TMarkerSoundBar*>();
  ASSERT_NE(bar, nullptr);
  QToolButton* sound = bar->SoundButton();
  ASSERT_TRUE(sound->isEnabled());
  EXPECT_FALSE(bar->DelSoundButton()->isEnabled());  // no clip yet: the button records

  sound->click();  // down: recording
  ASSERT_TRUE(sound->isChecked()) << w->Status().Text();
  EXPECT_TRUE(bar->TimePanel()->isVisibleTo(w.get()));
  EXPECT_FALSE(Named<QTableWidget>(*w, "sgEditorMarker")->isEnabled());  // locked while down
  ASSERT_TRUE(WaitFor([&] { return w->LoadedTrip().Markers->CurrTime() * 86400.0 >= 0.5; }));
  ASSERT_TRUE(WaitFor([&] { return bar->TimeLabel()->text() != "00:00"; }));  // the position timer
  sound->click();  // up: the clip is stored and its length listed
  EXPECT_FALSE(bar->TimePanel()->isVisibleTo(w.get()));
  EXPECT_TRUE(Named<QTableWidget>(*w, "sgEditorMarker")->isEnabled());
  const TORBMarker m = w->LoadedTrip().Markers->GetMarker(0);
  ASSERT_FALSE(m.Sound.empty());
  EXPECT_TRUE(fs::exists(w->LoadedTrip().Markers->SoundPath(m.Sound)));
  EXPECT_NE(Cell(1, 1), "");
  EXPECT_TRUE(bar->DelSoundButton()->isEnabled());

  // Down again plays the clip; its end releases the button by itself.
  fs::remove(AlsaHome() / "played.wav");
  sound->click();
  ASSERT_TRUE(sound->isChecked()) << w->Status().Text();
  EXPECT_TRUE(WaitFor([&] { return !sound->isChecked(); }));
  EXPECT_TRUE(fs::exists(AlsaHome() / "played.wav"));

  // Deleting the clip asks first.
  prompts.QueueAnswer(TPromptResult::Cancel);
  bar->DelSoundButton()->click();
  EXPECT_FALSE(w->LoadedTrip().Markers->GetMarker(0).Sound.empty());
  prompts.QueueAnswer(TPromptResult::Ok);
  bar->DelSoundButton()->click();
  EXPECT_TRUE(w->LoadedTrip().Markers->GetMarker(0).Sound.empty());
  EXPECT_EQ(Cell(1, 1), "");
  EXPECT_EQ(prompts.Last().caption, "Удаление звука у метки");
}

// The recording and playback devices chosen on the options' sound page are
// the ones the markers' clips use (the second of two of each here).
TEST_F(ViewerWindowCommands, ClipsUseTheSoundDevicesChosenInTheOptions) {
  auto backend = std::make_shared<TNullSoundBackend>();
  for (const TSoundDirection d : {TSoundDirection::sdCapture, TSoundDirection::sdPlayback})
    backend->SetDevices(d, {{"Первое", "first"}, {"Второе", "second"}});
  backend->SetMode(TNullSoundBackend::TMode::nmGated);
  SetSoundBackend(backend);
  struct Restore {
    ~Restore() { SetSoundBackend(nullptr); }
  } restore;
  Open(false);
  QTimer::singleShot(0, [] {
    auto* dialog = static_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    for (const char* name : {"cmbInputDevices", "cmbOutputDevices"}) {
      auto* devices = Named<QComboBox>(*dialog, name);
      ASSERT_EQ(devices->count(), 2) << name;
      QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
      QApplication::sendEvent(devices, &down);
      EXPECT_EQ(devices->currentIndex(), 1) << name;
    }
    dialog->accept();
  });
  Click("sbOption");
  EXPECT_EQ(settings.InputDevice, 1);
  EXPECT_EQ(settings.OutputDevice, 1);

  Click("spdbtnAddMarker");
  auto* bar = w->findChild<TMarkerSoundBar*>();
  ASSERT_NE(bar, nullptr);
  QToolButton* sound = bar->SoundButton();
  backend->Release(3);
  sound->click();  // recording
  ASSERT_TRUE(sound->isChecked()) << w->Status().Text();
  ASSERT_TRUE(backend->WaitBlocks(3, 5000));
  sound->click();  // stored
  ASSERT_FALSE(w->LoadedTrip().Markers->GetMarker(0).Sound.empty());
  backend->Release(1000);
  sound->click();  // played to its end
  EXPECT_TRUE(WaitFor([&] { return !sound->isChecked(); }));
  std::vector<std::pair<TSoundDirection, std::string>> opened;
  for (const auto& s : backend->Streams()) opened.emplace_back(s.Direction, s.DeviceId);
  EXPECT_EQ(opened, (std::vector<std::pair<TSoundDirection, std::string>>{{TSoundDirection::sdCapture, "second"},
                                                                          {TSoundDirection::sdPlayback, "second"}}));
}

TEST_F(ViewerWindowCommands, TripChartCapturedByKeywordGoesIntoTheScreenshotDocument) {
  Open(false);
  EXPECT_FALSE(Named<QToolButton>(*w, "spdbtnCreateDocSD")->isEnabled());
  QMenu menu;
  w->Favourites()->FillMenu(menu);
  QAction* chart = nullptr;
  QStringList items;
  for (QAction* a : menu.actions()) {
    items << a->text();
    if (a->text() == "Добавить в избранное графики сигналов") chart = a;
  }
  EXPECT_EQ(items.back(), "Добавить в избранное окно программы");
  EXPECT_TRUE(items.contains("Добавить в избранное схему маршрута"));
  ASSERT_NE(chart, nullptr) << items.join("|").toStdString();
  chart->trigger();
  ASSERT_EQ(w->Captures().BitmapsCount(), 1);
  EXPECT_EQ(w->Captures().LastBitmap()->Description()[1], "Графики сигналов");
  ASSERT_TRUE(Named<QToolButton>(*w, "spdbtnCreateDocSD")->isEnabled());
  EXPECT_EQ(Named<QToolButton>(*w, "spdbtnCreateDocSD")->text(), "Документ (1)");  // the count of captures

  Click("spdbtnCreateDocSD");
  ASSERT_EQ(office.Stored().size(), 1u);
  EXPECT_NE(office.Stored()[0].find(StoredTail("Протокол/2024.05.06 07-08 снимки экрана.doc") + "|MS Word 97"), std::string::npos)
      << office.Stored()[0];
  // The progress full, the status naming the document's file.
  EXPECT_EQ(w->findChild<QProgressBar*>()->value(), 100);
  const std::string done = w->Status().Text();
  EXPECT_NE(done.find("Создание документа завершено: "), std::string::npos) << done;
  EXPECT_NE(done.find("Протокол/2024.05.06 07-08 снимки экрана.doc"), std::string::npos) << done;
  // Nothing here shows the document (no desktop): the status line and a
  // box say so, the box with the file's full path.
  const std::string file = dir.Str("data/2024.05.06 07-08/Протокол/2024.05.06 07-08 снимки экрана.doc");
  EXPECT_EQ(done.substr(done.find_first_not_of(' ')),
            "Создание документа завершено: " + file + ". Программа просмотра документа не найдена, откройте файл вручную.");
  ASSERT_FALSE(prompts.Records().empty());
  EXPECT_EQ(prompts.Last().caption, "");
  EXPECT_EQ(prompts.Last().text, "Создание документа завершено: " + file +
                                     ".\nПрограмма просмотра документа не найдена, откройте файл вручную.");
  EXPECT_NE(office.BodyText().find("[TextGraphicObject]"), std::string::npos);
  EXPECT_EQ(w->Captures().BitmapsCount(), 0);
  EXPECT_FALSE(Named<QToolButton>(*w, "spdbtnCreateDocSD")->isEnabled());
  EXPECT_FALSE(Named<QToolButton>(*w, "spdbtnSaveSelected")->isEnabled());
}

TEST_F(ViewerWindowCommands, MagnetisationReportOfTheMarkersOnlyInTheDebugMode) {
  Open(false);
  EXPECT_EQ(w->findChild<QToolButton*>("spdbtnMagnReport"), nullptr);
  w.reset();
  Open(true);
  EXPECT_FALSE(Named<QToolButton>(*w, "spdbtnMagnReport")->isEnabled());  // no markers yet
  // Two markers; only the second one's block has magnetisation points.
  Click("spdbtnAddMarker");
  w->NavLine()->MoveLast();
  Click("spdbtnAddMarker");
  TORBMarkers& markers = *w->LoadedTrip().Markers;
  ASSERT_EQ(markers.MarkersCount(), 2);
  markers.EditMarker(1, "у моста");
  auto& t = const_cast<analysis::TInfoDB&>(w->LoadedTrip());
  analysis::TPointDMP p;
  p.BlockIndex = TimeToDataBlockNumber(markers.GetMarker(1).TripTime);
  p.Magn = 2;
  t.DMPPointsR = {p, p};
  p.Magn = 4;
  t.DMPPointsL = {p, p};
  ASSERT_TRUE(Named<QToolButton>(*w, "spdbtnMagnReport")->isEnabled());

  Click("spdbtnMagnReport");
  ASSERT_EQ(office.Stored().size(), 1u);
  EXPECT_NE(office.Stored()[0].find(StoredTail("Протокол/2024.05.06 07-08 магнитное поле.doc")), std::string::npos);
  auto table = office.Table("TableAVGMagn0");
  ASSERT_NE(table, nullptr);
  // The one row names the marker it was averaged at.
  EXPECT_EQ(table->CellText("A2"), "2");
  EXPECT_EQ(table->CellText("B2"), "у моста");
  EXPECT_EQ(table->CellText("C2"), "2,000000");
  EXPECT_EQ(table->CellText("G2"), "4,000000");

  // A store the suite refuses: the box names the file and says why in the
  // system's words (the suite's own text goes to the log), and nothing is
  // stored.
  const std::string reason = "SfxBaseModel::impl_store failed: 0x507(Error Area:Io Class:Access Code:7)";
  office.FailingCalls["storeAsURL"] = reason;
  Click("spdbtnMagnReport");
  EXPECT_EQ(office.Stored().size(), 1u);
  EXPECT_EQ(prompts.Last().text, "Не удалось сохранить документ " +
                                     dir.Str("data/2024.05.06 07-08/Протокол/2024.05.06 07-08 магнитное поле.doc") +
                                     ": офисный пакет не смог записать файл (подробности в журнале программы).");
}

TEST_F(ViewerWindowCommands, CommandsLockedWhileATripLoadsAndProtocolOnlyWithARoute) {
  std::map<std::string, bool> during;
  const char* names[] = {"sbOpenRoad", "sbProtocol", "sbOption", "spdbtnAddSelected"};
  // Ctrl+Alt while loading: no capture, but the route schemes' cursor is
  // fixed all the same until the key is released.
  std::string refused;
  std::vector<bool> fixed;
  FolderLoader::While = [&] {
    for (const char* n : names) during[n] = Named<QToolButton>(*w, n)->isEnabled();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
    QApplication::sendEvent(testing::OpenForm(*w), &press);
    refused = w->Status().Text();
    fixed = {w->Favourites()->CaptureActive(), testing::RouteStrip(*w)->FixedCursor(),
             testing::OpenForm(*w)->RouteScheme()->FixedCursor()};
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
    QApplication::sendEvent(testing::OpenForm(*w), &release);
    fixed.push_back(testing::RouteStrip(*w)->FixedCursor() || testing::OpenForm(*w)->RouteScheme()->FixedCursor());
  };
  const struct {
    bool noRoute, protocol;
  } cases[] = {{false, true}, {true, false}};
  for (const auto& c : cases) {
    FolderLoader::NoRoute = c.noRoute;
    w.reset();
    during.clear();
    Open(false);
    for (const char* n : names) EXPECT_FALSE(during[n]) << n;  // locked while loading
    EXPECT_EQ(refused, "  Недостаточно ресурсов для добавления в избранное!");  // the status line's indent
    EXPECT_EQ(fixed, (std::vector<bool>{false, true, true, false}));
    EXPECT_TRUE(Named<QToolButton>(*w, "sbOpenRoad")->isEnabled());
    EXPECT_TRUE(Named<QToolButton>(*w, "sbOption")->isEnabled());
    EXPECT_TRUE(Named<QToolButton>(*w, "spdbtnAddSelected")->isEnabled());
    EXPECT_EQ(Named<QToolButton>(*w, "sbProtocol")->isEnabled(), c.protocol) << c.noRoute;
  }
  FolderLoader::While = nullptr;
  FolderLoader::NoRoute = false;
  // The trip-open form again: open and protocol wait for it.
  w->OpenRoad();
  EXPECT_FALSE(Named<QToolButton>(*w, "sbOpenRoad")->isEnabled());
  EXPECT_FALSE(Named<QToolButton>(*w, "sbProtocol")->isEnabled());
  // Its data-directory box changes only by choosing an item.
  QComboBox* dirs = testing::OpenForm(*w)->DirsBox();
  const QString before = dirs->currentText();
  testing::TypeKeys(dirs, "/tmp");
  if (dirs->lineEdit()) testing::TypeKeys(dirs->lineEdit(), "/tmp");
  EXPECT_EQ(dirs->currentText(), before);
}

// "Выход" ends the program with the help window open: no window of the
// program stays (the application ends with its last window).
TEST_F(ViewerWindowCommands, ExitClosesTheHelpWindowToo) {
  Open(false);
  THelpWindow& help = THelpWindow::Instance();
  help.show();
  ASSERT_TRUE(help.isVisible());
  Click("sbExit");
  QApplication::processEvents();
  EXPECT_FALSE(help.isVisible());
  for (QWidget* top : QApplication::topLevelWidgets())
    EXPECT_FALSE(top->isVisible()) << top->metaObject()->className() << " " << top->objectName().toStdString();
}

// Back in the window with the trip-open form shown, a trip recorded meanwhile
// is listed; the trip selected before stays selected.
TEST_F(ViewerWindowCommands, TripListRefreshesWhenTheWindowComesBack) {
  Open(false);
  w->OpenRoad();
  testing::OpenForm(*w)->SelectLine(0);
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(WaitFor([&] { return !w->isActiveWindow(); }));
  dir.Write("data/2024.05.07 09-10/x.txt", "x");
  w->activateWindow();
  ASSERT_TRUE(WaitFor([&] { return w->OpenModel().Lines().size() == 2; }));
  EXPECT_EQ(Named<QListWidget>(*w, "ListBoxSn")->count(), 2);
  ASSERT_GE(w->OpenModel().SelectedLine(), 0);
  EXPECT_EQ(w->OpenModel().Lines()[static_cast<std::size_t>(w->OpenModel().SelectedLine())].Name, "2024.05.06 07-08");
}

// The split between the pages and the trip chart is kept with the settings.
TEST_F(ViewerWindowCommands, TheMainSplitterKeepsTheUsersSizes) {
  Open(false);
  auto* split = Named<QSplitter>(*w, "splMain");
  const QList<int> sizes = split->sizes();
  ASSERT_EQ(sizes.size(), 2);
  const int total = sizes[0] + sizes[1];
  split->setSizes({total / 2 - 10, total - (total / 2 - 10)});
  const QList<int> set = split->sizes();
  w->close();
  w.reset();
  settings = TViewerSettings{};  // read back from the file only
  Open(false, "", true);
  EXPECT_EQ(Named<QSplitter>(*w, "splMain")->sizes(), set);
  // Another screen: the window's own sizes there, not those of the first.
  w->close();
  w.reset();
  settings = TViewerSettings{};
  Open(false, "", true, {1280, 800});
  const QList<int> other = Named<QSplitter>(*w, "splMain")->sizes();
  EXPECT_NE(other, set);
  EXPECT_LE(other[0] + other[1], total);
  EXPECT_NE(other[0], total / 2 - 10);
}

void PressF1(QWidget* w) {
  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  QApplication::sendEvent(w, &f1);
}

TEST_F(ViewerWindowCommands, F1InEachWindowAsksForItsPage) {
  Open(false);
  std::vector<int> pages;
  int opened = 0;
  w->Help().Open = [&] {
    ++opened;
    return true;
  };
  w->Help().ShowPage = [&](int p) { pages.push_back(p); };

  PressF1(Named<QWidget>(*w, "ctGraf"));  // the main window
  Named<QToolButton>(*w, "sbHelp")->click();
  w->ShowProtocolForm();
  PressF1(testing::ProtocolPage(*w));
  w->OpenRoad();
  PressF1(testing::OpenForm(*w));
  // The options dialog is modal: F1 in it, then it is closed.
  QTimer::singleShot(0, [] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    PressF1(dialog);
    static_cast<QDialog*>(dialog)->reject();
  });
  w->ShowOptions();
  EXPECT_EQ(pages, (std::vector<int>{40, 154, 50, 33, 60}));
  EXPECT_EQ(opened, 5);

  // A manual that cannot be shown: the help button says so.
  w->Help().Open = [] { return false; };
  Named<QToolButton>(*w, "sbHelp")->click();
  EXPECT_EQ(prompts.Last().text, "Ошибка при открытии файла помощи.");
}

// With the trip-open form or the protocol form in place of the window's own
// content, F1 pressed where no control of the form has the focus (the
// window itself, its tool bar) asks for the form's page.
TEST_F(ViewerWindowCommands, F1BesideAFormShownInTheWindowAsksForTheFormsPage) {
  Open(false);
  std::vector<int> pages;
  w->Help().Open = [] { return true; };
  w->Help().ShowPage = [&](int p) { pages.push_back(p); };
  QWidget* toolBar = Named<QWidget>(*w, "pnlToolBar");
  w->OpenRoad();
  PressF1(w.get());
  PressF1(toolBar);
  w->ShowProtocolForm();
  PressF1(w.get());
  PressF1(toolBar);
  testing::ProtocolPage(*w)->CloseButton()->click();
  PressF1(w.get());
  EXPECT_EQ(pages, (std::vector<int>{33, 33, 50, 50, 40}));
}

// The About box names the program as the terminal's does: its role and
// the device, here the measuring complex, and the product line under it;
// any key closes it.
TEST_F(ViewerWindowCommands, AboutNamesTheProgramByItsRoleAndTheDevice) {
  Open(false);
  EXPECT_TRUE(w->windowTitle().startsWith("Анализатор РЦ ОРБ-АЛС ("));
  QStringList texts;
  bool closed = false;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<TFrmAbout*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    for (QLabel* l : box->findChildren<QLabel*>()) texts << l->text();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(box, &key);
    closed = !box->isVisible();
  });
  Named<QToolButton>(*w, "sbAbout")->click();
  EXPECT_TRUE(closed);
  EXPECT_TRUE(texts.contains(QString::fromStdString("Анализатор РЦ ОРБ-АЛС, версия " + BuildVersion())))
      << texts.join(" | ").toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("Из состава программного обеспечения изделия")));
  EXPECT_TRUE(texts.contains(QString::fromStdString(ProductLine(1))));
}

}  // namespace
}  // namespace orb
