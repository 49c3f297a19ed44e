// The protocol of a trip recorded along the demo line, made as the user makes
// it: the viewer's main window opens the trip, "Протокол" shows the protocol
// page, the current charts, the SAUT charts and PDF are ticked in the option
// tree and "Создать" writes the document through a private headless office
// suite. The PDF read back (pdfimages, pdftotext) holds each block section's
// rail-circuit picture on the page of its section's rows, and each picture
// shows more than an empty frame.
#include <gtest/gtest.h>

// Before Qt, whose "signals" keyword would hide the synthesis' namespace.
#include "testing/trips/engine_trip.h"
#include "tools/demo/demo_route.h"
using TScenario = orb::signals::Scenario;
inline TScenario DemoRun() { return orb::signals::LoadScenarioFile(orb::DemoFilesDir() + "/demo-line.scn"); }

#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <unistd.h>

#include "platform/ini_file.h"
#include "platform/process.h"
#include "testing/temp_dir.h"
#include "viewer/app/tests/form_test_support.h"
#include "viewer/app/protocol_form.h"
#include "viewer/app/trip_open_form.h"
#include "viewer/app/view_main_window.h"
#include "viewer/core/trip_loader.h"

namespace orb {
namespace {

namespace fs = std::filesystem;

// Runs a tool and returns what it printed.
std::string RunTool(const std::vector<std::string>& argv) {
  const std::string out = (fs::temp_directory_path() / ("orb-tool-" + std::to_string(::getpid()) + ".txt")).string();
  TExecResult r = ExecAndWait(argv, out, 60000);
  EXPECT_TRUE(r.Success()) << argv[0] << ": " << r.Error;
  std::ifstream in(out);
  std::stringstream ss;
  ss << in.rdbuf();
  fs::remove(out);
  return ss.str();
}

std::string PageText(const std::string& pdf, int page) {
  const std::string txt = pdf + "." + std::to_string(page) + ".txt";
  RunTool({"pdftotext", "-layout", "-f", std::to_string(page), "-l", std::to_string(page), pdf, txt});
  std::ifstream in(txt);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The page of every picture in the document, in document order.
std::vector<int> PicturePages(const std::string& pdf) {
  std::istringstream in(RunTool({"pdfimages", "-list", pdf}));
  std::vector<int> pages;
  std::string line;
  std::getline(in, line);  // the head
  std::getline(in, line);  // its rule
  while (std::getline(in, line)) {
    std::istringstream row(line);
    int page = 0;
    if (row >> page) pages.push_back(page);
  }
  return pages;
}

// Whether a block section has a rail circuit with results (its picture is
// drawn for the first such circuit).
bool SectionHasResults(const analysis::TInfoDB& Trip, const analysis::TBU& Bu) {
  for (int k = Bu.BegObj; k <= Bu.EndObj; ++k) {
    const int e = Trip.NumObj[static_cast<std::size_t>(k)].RCIndex;
    if (e >= 0 && Trip.Data[static_cast<std::size_t>(e)].BlockResNumber >= 0) return true;
  }
  return false;
}

void ClickOption(TFormReportRoad& page, const char* text) {
  const auto items = page.Tree()->findItems(QString::fromUtf8(text), Qt::MatchExactly | Qt::MatchRecursive, 1);
  ASSERT_EQ(items.size(), 1) << text;
  emit page.Tree()->itemClicked(items.front(), 0);
}

TEST(ProtocolSuiteWindow, EachSectionsPictureStandsOnItsOwnPage) {
  testing::TempDir dir("protocol-suite-window");
  testing::ScopedEnv root("ORB_ROOT", dir.Str("root"));
  {
    TIniFile ini(dir.Path() / "root" / "orbrecorder.ini");
    for (const char* mode : {"ALSN", "ALS_EN", "SAUT"}) ini.WriteInteger("Modes", mode, 1);
    fs::create_directories(dir.Path() / "root");
    ini.UpdateFile();
  }
  testing::EngineTripOptions o;
  o.RouteFile = DemoFilesDir() + "/demo-line.orbrt";
  const testing::EngineTrip rec = testing::RecordEngineTrip(DemoRun(), dir.Str("root"), o);
  ASSERT_EQ(rec.ExitCode, 0) << rec.Output;
  ASSERT_FALSE(rec.TripDir.empty()) << rec.Output;

  ScriptedPrompts prompts;
  TViewerSettings settings;
  TViewerSettingsFile file(dir / "orbview.ini", prompts, dir.Str("view.log"));
  file.LoadProgramSettings(settings);
  settings.SelectDirSession = fs::path(rec.TripDir).parent_path().string();
  settings.SelectedSignals.ALSEN = true;
  settings.SelectedSignals.SAUT = true;
  TViewDataFrm w(settings, file, prompts, false, MakeTripLoaderFactory(settings));
  w.resize(1600, 1000);
  w.show();
  testing::OpenFirstTrip(w, settings.SelectDirSession);
  ASSERT_TRUE(w.MainPanelVisible());
  const analysis::TInfoDB& trip = w.LoadedTrip();

  QToolButton* protocol = testing::ToolButton(w, "Протокол проезда");
  ASSERT_NE(protocol, nullptr);
  protocol->click();
  TFormReportRoad* page = w.ProtocolForm();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->isVisible());
  // The ticks stay as the user left them when the page is shown again.
  ASSERT_GT(page->Circuits()->count(), 0);
  page->Circuits()->item(0)->setCheckState(Qt::Unchecked);
  page->CloseButton()->click();
  ASSERT_TRUE(w.MainPanelVisible());
  protocol->click();
  EXPECT_EQ(page->Circuits()->item(0)->checkState(), Qt::Unchecked);
  page->Circuits()->item(0)->setCheckState(Qt::Checked);
  ClickOption(*page, "Вывести график тока АЛС");
  ClickOption(*page, "График САУТ");
  ClickOption(*page, "PDF");
  page->CreateButton()->click();

  std::string pdf;
  for (const auto& e : fs::directory_iterator(fs::path(rec.TripDir) / "Протокол"))
    if (e.path().extension() == ".pdf") pdf = e.path().string();
  ASSERT_FALSE(pdf.empty());

  // One picture per block section with results and one per SAUT point, each
  // on a page of its own.
  std::vector<int> sections;
  for (int n = 0; n < static_cast<int>(trip.BUList.size()); ++n)
    if (SectionHasResults(trip, trip.BUList[static_cast<std::size_t>(n)])) sections.push_back(n);
  ASSERT_FALSE(sections.empty());
  ASSERT_FALSE(trip.AllSAUT.empty());
  const std::vector<int> pages = PicturePages(pdf);
  ASSERT_EQ(pages.size(), sections.size() + trip.AllSAUT.size()) << RunTool({"pdfimages", "-list", pdf});
  EXPECT_EQ(std::set<int>(pages.begin(), pages.end()).size(), pages.size()) << ::testing::PrintToString(pages);
  // A section's picture stands under its rows: its page names the section's
  // circuits.
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const analysis::TBU& bu = trip.BUList[static_cast<std::size_t>(sections[i])];
    const std::string text = PageText(pdf, pages[i]);
    SCOPED_TRACE(text);
    for (int k = bu.BegObj; k <= bu.EndObj; ++k) {
      // The circuit's name as its row shows it: without the repeat count in brackets.
      std::string name = trip.NumObj[static_cast<std::size_t>(k)].NameRC;
      name = name.substr(0, name.find(" ("));
      EXPECT_NE(text.find(name), std::string::npos) << name << " on page " << pages[i];
    }
  }
  // The pictures show the measured currents: far more than a frame and its
  // labels in a few colours.
  const std::string prefix = (dir.Path() / "picture").string();
  RunTool({"pdfimages", "-png", pdf, prefix});
  int pictures = 0;
  for (const auto& e : fs::directory_iterator(dir.Path())) {
    if (e.path().filename().string().rfind("picture", 0) != 0) continue;
    const QImage img(QString::fromStdString(e.path().string()));
    ASSERT_FALSE(img.isNull());
    EXPECT_GE(img.width(), 600);
    std::set<QRgb> colours;
    for (int y = 0; y < img.height(); y += 2)
      for (int x = 0; x < img.width(); x += 2) colours.insert(img.pixel(x, y));
    EXPECT_GT(colours.size(), 8u) << e.path();
    ++pictures;
  }
  EXPECT_EQ(pictures, static_cast<int>(pages.size()));
}

}  // namespace
}  // namespace orb
