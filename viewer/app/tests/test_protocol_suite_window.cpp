// The protocol of a trip recorded along the demo line, made as the user makes
// it: the viewer's main window opens the trip, "Протокол" shows the protocol
// page, the current charts, the SAUT charts and tables and PDF are ticked in
// the option tree, the sections' headers typed in, and "Создать" writes the
// document through a private headless office suite. The PDF read back
// (pdfimages, pdftotext) holds each block section's rail-circuit picture on
// the page of its section's rows under the section's header, each SAUT
// point's picture under its header and table, the telegram's lines one under
// another, and each picture shows more than an empty frame.
#include <gtest/gtest.h>

// First: the synthesis comes before Qt.
#include "viewer/app/tests/demo_trip_window.h"
using TScenario = orb::testing::Scenario;
using TMagnetSpot = orb::testing::MagnetSpot;

#include <QImage>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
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
#include "widgets/tests/message_boxes.h"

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

// A page's text: as laid out, or in reading order (a table cell's lines
// together).
std::string PageText(const std::string& pdf, int page, bool layout = true) {
  const std::string txt = pdf + "." + std::to_string(page) + (layout ? "" : ".raw") + ".txt";
  std::vector<std::string> argv = {"pdftotext", "-f", std::to_string(page), "-l", std::to_string(page), pdf, txt};
  if (layout) argv.insert(argv.begin() + 1, "-layout");
  RunTool(argv);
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

// The pages of the document that hold nothing but the page header: no
// picture and no line of text besides the header's.
std::vector<int> EmptyPages(const std::string& pdf) {
  std::istringstream info(RunTool({"pdfinfo", pdf}));
  int pages = 0;
  for (std::string line; std::getline(info, line);)
    if (line.rfind("Pages:", 0) == 0) pages = std::stoi(line.substr(6));
  EXPECT_GT(pages, 0);
  const std::vector<int> pictures = PicturePages(pdf);
  std::vector<int> empty;
  for (int page = 1; page <= pages; ++page) {
    if (std::find(pictures.begin(), pictures.end(), page) != pictures.end()) continue;
    std::istringstream text(PageText(pdf, page));
    int lines = 0;
    for (std::string line; std::getline(text, line);)
      if (line.find_first_not_of(" \f\r") != std::string::npos) ++lines;
    if (lines <= 1) empty.push_back(page);
  }
  return empty;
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

// Types the header of a section ("АЛС", "САУТ") through the value editor.
void TypeHeader(TFormReportRoad& page, const char* section, const char* text) {
  QTreeWidgetItem* item = nullptr;
  for (auto* it : page.Tree()->findItems(QStringLiteral("Заголовок раздела"), Qt::MatchStartsWith | Qt::MatchRecursive, 1))
    if (it->parent() && it->parent()->text(1) == QString::fromUtf8(section)) item = it;
  ASSERT_NE(item, nullptr) << section;
  emit page.Tree()->itemClicked(item, 1);
  ASSERT_TRUE(page.EditValueButton()->isEnabled());
  page.EditValueButton()->click();
  page.ValueEdit()->setPlainText(QString::fromUtf8(text));
  page.ApplyValueButton()->click();
}

// The major ticks of a picture's first plot, as drawn: the left axis is the
// longest dark column line, the bottom axis the line at its foot; ticks run
// five pixels into the plot, so they cross the line three pixels inside it
// as short dark runs (where no line of the plot runs on).
struct TPictureTicks {
  int Left = 0, Bottom = 0;
  int PlotHeight = 0;  // the left axis' length
};
TPictureTicks TicksOfPicture(const QImage& img) {
  auto dark = [&](int x, int y) { return img.valid(x, y) && qGray(img.pixel(x, y)) < 128; };
  int axisX = -1, top = 0, foot = 0, longest = 0;
  for (int x = 0; x < img.width() / 3; ++x)
    for (int y = 0; y < img.height();) {
      int end = y;
      while (dark(x, end)) ++end;
      if (end - y > longest) longest = end - y, axisX = x, top = y, foot = end - 1;
      y = end + 1;
    }
  TPictureTicks t;
  if (axisX < 0 || longest < 60) return t;
  t.PlotHeight = longest;
  // Short runs across a line parallel to the axis, not a line running on.
  auto count = [&](int from, int to, auto at, auto beyond) {
    int n = 0;
    for (int k = from; k <= to;) {
      int end = k;
      while (end <= to && at(end)) ++end;
      if (end > k && end - k <= 3 && !beyond(k)) ++n;
      k = end + 1;
    }
    return n;
  };
  t.Left = count(top + 1, foot - 1, [&](int y) { return dark(axisX + 3, y); },
                 [&](int y) { return dark(axisX + 8, y); });
  int right = axisX;
  while (dark(right + 1, foot)) ++right;
  // (Below the value 0 a picture has a margin, so nothing else reaches
  // that low.)
  t.Bottom = count(axisX + 1, right - 1, [&](int x) { return dark(x, foot - 3); }, [](int) { return false; });
  return t;
}

// The text without its blanks and line ends.
std::string Squeezed(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ' && c != '\n' && c != '\r' && c != '\f') out += c;
  return out;
}

// The values of the status line's bar while the trip loads and while the
// protocol is made: it shows the fraction done of each step, and a step ends
// full before the bar starts again.
struct BarSteps {
  std::vector<int> loading, building, *seen = &loading;
  void Listen(TViewDataFrm& w) {
    auto* bar = w.findChild<QProgressBar*>("prgrsbrOperations");
    ASSERT_NE(bar, nullptr);
    QObject::connect(bar, &QProgressBar::valueChanged, [this](int v) { seen->push_back(v); });
  }
};

// The main window at 1600×1000 on the rig's trip, ALS-EN and SAUT shown,
// its bar's values going to Bar: the loading's, then from the main panel on
// the protocol's.
void OpenWithALSENAndSAUT(testing::ViewerRig& viewer, BarSteps& Bar, std::unique_ptr<TViewDataFrm>& Window) {
  viewer.settings.SelectedSignals.ALSEN = true;
  viewer.settings.SelectedSignals.SAUT = true;
  Window = viewer.Open({1600, 1000}, [&](TViewDataFrm& w) { Bar.Listen(w); });
  ASSERT_TRUE(Window->MainPanelVisible());
  Bar.seen = &Bar.building;
}

TEST(ProtocolSuiteWindow, EachSectionsPictureStandsOnItsOwnPage) {
  testing::TempDir dir("protocol-suite-window");
  testing::ScopedEnv root("ORB_ROOT", dir.Str("root"));
  testing::SetRecorderModes(dir / "root", {"ALSN", "ALS_EN", "SAUT"});
  const testing::EngineTrip rec = testing::RecordDemoLine(testing::DemoRun(), dir.Str("root"));
  ASSERT_EQ(rec.ExitCode, 0) << rec.Output;
  ASSERT_FALSE(rec.TripDir.empty()) << rec.Output;

  testing::ViewerRig viewer(dir, fs::path(rec.TripDir).parent_path().string());
  BarSteps bar;
  std::unique_ptr<TViewDataFrm> window;
  ASSERT_NO_FATAL_FAILURE(OpenWithALSENAndSAUT(viewer, bar, window));
  TViewDataFrm& w = *window;
  const analysis::TInfoDB& trip = w.LoadedTrip();

  QToolButton* protocol = testing::ToolButton(w, "Протокол проезда");
  ASSERT_NE(protocol, nullptr);
  protocol->click();
  TFormReportRoad* page = testing::ProtocolPage(w);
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
  ClickOption(*page, "Таблица параметров шлейфов САУТ");
  ClickOption(*page, "PDF");
  TypeHeader(*page, "АЛС", "Раздел АЛС");
  TypeHeader(*page, "САУТ", "Точка САУТ");
  {
    // Nothing here shows the document: a box says so.
    testing::TBoxCloser closer;
    page->CreateButton()->click();
    EXPECT_EQ(closer.Boxes.size(), 1u);
  }
  for (const std::vector<int>* values : {&bar.loading, &bar.building}) {
    SCOPED_TRACE(::testing::PrintToString(*values));
    EXPECT_GT(std::count_if(values->begin(), values->end(), [](int v) { return v > 0 && v < 100; }), 3);
    EXPECT_NE(std::find(values->begin(), values->end(), 100), values->end());
    for (std::size_t i = 1; i < values->size(); ++i)
      if ((*values)[i] < (*values)[i - 1]) { EXPECT_EQ((*values)[i - 1], 100) << "before " << (*values)[i] << " at " << i; }
  }

  std::string pdf;
  for (const auto& e : fs::directory_iterator(fs::path(rec.TripDir) / "Протокол"))
    if (e.path().extension() == ".pdf") pdf = e.path().string();
  ASSERT_FALSE(pdf.empty());

  // No page holds only the page header (a section's last table or picture
  // filling its page is not followed by an empty one).
  EXPECT_EQ(EmptyPages(pdf), std::vector<int>{});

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
  // A section's picture stands under its header and rows: its page names the
  // section and its circuits.
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const analysis::TBU& bu = trip.BUList[static_cast<std::size_t>(sections[i])];
    const std::string text = PageText(pdf, pages[i]);
    SCOPED_TRACE(text);
    // (A station's section has no name of its own; its picture names it.)
    EXPECT_NE(text.find(bu.Name.empty() ? std::string("Раздел АЛС") : "Раздел АЛС " + bu.Name), std::string::npos)
        << bu.Name;
    for (int k = bu.BegObj; k <= bu.EndObj; ++k) {
      // The circuit's name as its row shows it: without the repeat count in brackets.
      std::string name = trip.NumObj[static_cast<std::size_t>(k)].NameRC;
      name = name.substr(0, name.find(" ("));
      EXPECT_NE(text.find(name), std::string::npos) << name << " on page " << pages[i];
    }
  }
  // Each SAUT point's picture stands on its page under the header and the
  // point's table, whose information cell keeps the telegram's lines apart:
  // no line's end runs into the next line's start.
  int telegramLines = 0;
  for (std::size_t i = 0; i < trip.AllSAUT.size(); ++i) {
    const std::string text = PageText(pdf, pages[sections.size() + i], false);
    SCOPED_TRACE(text);
    EXPECT_NE(text.find("Точка САУТ"), std::string::npos);
    EXPECT_NE(text.find("дополнительная"), std::string::npos);
    // The telegram's lines but its first two (its kind and its words).
    std::vector<std::string> lines;
    std::string line;
    for (char c : trip.AllSAUT[i].Decod + "\r") {
      if (c != '\r' && c != '\n') {
        line += c;
      } else if (!line.empty()) {
        lines.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
        line.clear();
      }
    }
    ASSERT_GT(lines.size(), 2u);
    lines.erase(lines.begin(), lines.begin() + 2);
    telegramLines += static_cast<int>(lines.size());
    const std::string squeezed = Squeezed(text);
    for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
      // The line's last word and the next line's first, as one run of text.
      const std::string end = lines[k].substr(lines[k].find_last_of(" -") == std::string::npos
                                                  ? 0
                                                  : lines[k].find_last_of(" -") + 1);
      const std::string start = lines[k + 1].substr(0, lines[k + 1].find(' '));
      if (end.empty() || start.empty()) continue;
      std::istringstream words(text);
      bool glued = false;
      for (std::string w; words >> w;) glued = glued || w.find(end + start) != std::string::npos;
      EXPECT_FALSE(glued) << end << start;
    }
    // Every line's text is there (the cell wraps long ones).
    for (const std::string& line : lines) EXPECT_NE(squeezed.find(Squeezed(line)), std::string::npos) << line;
  }
  EXPECT_GT(telegramLines, static_cast<int>(trip.AllSAUT.size()));  // the demo's telegrams have several lines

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
    // At least three ticks on each axis, also for a 100 m station.
    const TPictureTicks ticks = TicksOfPicture(img);
    EXPECT_GE(ticks.Left, 3) << e.path();
    EXPECT_GE(ticks.Bottom, 3) << e.path();
    ++pictures;
  }
  EXPECT_EQ(pictures, static_cast<int>(pages.size()));
}

}  // namespace
}  // namespace orb

namespace orb {
namespace {

// How often Needle stands in Text.
int Occurrences(const std::string& Text, const std::string& Needle) {
  int n = 0;
  for (std::size_t at = Text.find(Needle); at != std::string::npos; at = Text.find(Needle, at + Needle.size())) ++n;
  return n;
}

// Sets the check box of the option tree whose caption is Text as wanted,
// with a click on its image when it differs.
void SetOption(TFormReportRoad& page, const char* text, bool on) {
  const auto items = page.Tree()->findItems(QString::fromUtf8(text), Qt::MatchExactly | Qt::MatchRecursive, 1);
  ASSERT_EQ(items.size(), 1) << text;
  if ((items.front()->text(0) == QStringLiteral("☑")) != on) emit page.Tree()->itemClicked(items.front(), 0);
  const auto again = page.Tree()->findItems(QString::fromUtf8(text), Qt::MatchExactly | Qt::MatchRecursive, 1);
  ASSERT_EQ(again.front()->text(0) == QStringLiteral("☑"), on) << text;
}

// The form's table and chart options, two at a time and all of them (also
// with the magnetisation in the ALS section), on a trip with ALSN, ALS-EN,
// SAUT and magnetised spots: "Создать" writes each protocol through the one
// suite of the window, named as the form's repeat rule says, and its PDF
// read back holds the tables asked for (the magnetisation's once for each
// block section or once for the district) and the pictures asked for.
TEST(ProtocolSuiteWindow, EveryPairOfTablesAndChartsAndAllOfThemAreWritten) {
  testing::TempDir dir("protocol-combinations");
  testing::ScopedEnv root("ORB_ROOT", dir.Str("root"));
  testing::SetRecorderModes(dir / "root", {"ALSN", "ALS_EN", "SAUT", "DMP"});
  TScenario run = testing::DemoRun();
  for (double at : {120.0, 550.0, 900.0, 1450.0, 1900.0}) {
    TMagnetSpot spot;
    spot.At = at;
    spot.X = 400, spot.Y = -300, spot.Z = 200;
    run.Magnets.push_back(spot);
  }
  const testing::EngineTrip rec = testing::RecordDemoLine(run, dir.Str("root"));
  ASSERT_EQ(rec.ExitCode, 0) << rec.Output;
  ASSERT_FALSE(rec.TripDir.empty()) << rec.Output;

  testing::ViewerRig viewer(dir, fs::path(rec.TripDir).parent_path().string());
  viewer.settings.SelectedSignals.Magnet = true;
  BarSteps bar;
  std::unique_ptr<TViewDataFrm> window;
  ASSERT_NO_FATAL_FAILURE(OpenWithALSENAndSAUT(viewer, bar, window));
  TViewDataFrm& w = *window;
  const analysis::TInfoDB& trip = w.LoadedTrip();
  ASSERT_EQ(trip.Districts.size(), 1u);
  // The trip has what each option shows: a block section's picture, SAUT
  // points, and magnetisation measured on the circuits.
  int sections = 0, withPicture = 0;
  for (const analysis::TBU& bu : trip.BUList) {
    ++sections;
    withPicture += SectionHasResults(trip, bu);
  }
  ASSERT_GT(withPicture, 1);
  const int points = static_cast<int>(trip.AllSAUT.size());
  ASSERT_GT(points, 0);
  float magnet = 0;
  for (const auto& d : trip.Data) magnet = std::max(magnet, d.MagnetParams.MaxMagnR);
  ASSERT_GT(magnet, 0.0f);

  testing::ToolButton(w, "Протокол проезда")->click();
  TFormReportRoad* page = testing::ProtocolPage(w);
  ASSERT_NE(page, nullptr);
  ClickOption(*page, "PDF");

  enum { A = 1, G = 2, M = 4, N = 8, T = 16, U = 32, InALS = 64 };
  const std::pair<int, const char*> options[] = {
      {A, "Вывести таблицу измерений параметров АЛС"},
      {G, "Вывести график тока АЛС"},
      {M, "Вывести таблицу остаточной магнитной индукции"},
      {N, "Вывести график остаточной магнитной индукции"},
      {T, "Таблица параметров шлейфов САУТ"},
      {U, "График САУТ"},
      {InALS, "Вывести в разделе АЛС"}};
  // The options; the magnetisation tables' heads (1: the district's, -1:
  // one per block section); the pictures: per block section (ALS or
  // magnetisation, each counted) and per SAUT point.
  struct TCase {
    int Options;
    int MagnetHeads;
    int SectionPictures;
    bool SAUTPictures;
  };
  const TCase cases[] = {
      {A | G, 0, 1, false},        {A | M, 1, 0, false},          {A | N, 0, 1, false},  {A | T, 0, 0, false},
      {A | U, 0, 0, true},         {G | M, 1, 1, false},          {G | N, 0, 2, false},  {G | T, 0, 1, false},
      {G | U, 0, 1, true},         {M | N, -1, 1, false},         {M | T, 1, 0, false},  {M | U, 1, 0, true},
      {N | T, 0, 1, false},        {N | U, 0, 1, true},           {T | U, 0, 0, true},
      {A | G | M | N | T | U, -1, 2, true}, {A | G | M | N | T | U | InALS, -1, 1, true}};
  const std::string protocols = (fs::path(rec.TripDir) / "Протокол").string();
  std::string firstName;
  int written = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Options);
    for (const auto& [bit, text] : options) SetOption(*page, text, (c.Options & bit) != 0);
    testing::TBoxCloser closer;
    page->CreateButton()->click();
    // The status line says where the document was written, and that
    // nothing here could show it; so does a box, with the file's full path.
    const std::string shown = w.Status().Text();
    const std::string status = shown.substr(std::min(shown.find_first_not_of(' '), shown.size()));
    const std::string done = "Создание документа завершено: ";
    ASSERT_EQ(status.rfind(done, 0), 0u) << status;
    const std::string pdf = status.substr(done.size(), status.find(".pdf") + 4 - done.size());
    EXPECT_EQ(status.substr(done.size() + pdf.size()), ". Программа просмотра документа не найдена, откройте файл вручную.");
    ASSERT_EQ(closer.Boxes.size(), 1u);
    EXPECT_EQ(closer.Boxes[0].Text.toStdString(),
              done + pdf + ".\nПрограмма просмотра документа не найдена, откройте файл вручную.");
    ASSERT_TRUE(fs::exists(pdf)) << pdf;
    ++written;
    // The same form's protocol again: "(2)", "(3)" … before the extension.
    if (written == 1) {
      firstName = pdf.substr(0, pdf.size() - 4);
      EXPECT_EQ(fs::path(pdf).parent_path().string(), protocols);
    } else {
      EXPECT_EQ(pdf, firstName + "(" + std::to_string(written) + ").pdf");
    }

    EXPECT_EQ(EmptyPages(pdf), std::vector<int>{});
    const std::string text = Squeezed(RunTool({"pdftotext", pdf, "-"}));
    EXPECT_EQ(text.find("действующеезначение") != std::string::npos, (c.Options & A) != 0);
    EXPECT_EQ(text.find("параметрышлейфа") != std::string::npos, (c.Options & T) != 0);
    const int heads = Occurrences(text, "магнитнаяиндукцияправогорельса");
    EXPECT_EQ(heads, c.MagnetHeads < 0 ? sections : c.MagnetHeads) << text;
    const int pictures = static_cast<int>(PicturePages(pdf).size());
    EXPECT_EQ(pictures, c.SectionPictures * withPicture + (c.SAUTPictures ? points : 0));
    // The magnetisation chart alone is laid out as the other pictures: its
    // path axis below with its ticks, and a plot of some height.
    if ((c.Options & N) && !(c.Options & (G | U))) {
      const std::string prefix = (dir.Path() / ("magnet" + std::to_string(c.Options))).string();
      RunTool({"pdfimages", "-png", pdf, prefix});
      int seen = 0;
      for (const auto& e : fs::directory_iterator(dir.Path())) {
        if (e.path().filename().string().rfind(fs::path(prefix).filename().string() + "-", 0) != 0) continue;
        const QImage img(QString::fromStdString(e.path().string()));
        ASSERT_FALSE(img.isNull());
        const TPictureTicks ticks = TicksOfPicture(img);
        EXPECT_GE(ticks.Left, 3) << e.path();
        EXPECT_GE(ticks.Bottom, 3) << e.path();
        EXPECT_GE(ticks.PlotHeight, 120) << e.path();
        ++seen;
      }
      EXPECT_EQ(seen, pictures);
    }
  }
}

}  // namespace
}  // namespace orb
