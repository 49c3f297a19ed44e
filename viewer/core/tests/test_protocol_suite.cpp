// A trip recorded by the terminal engine from the simulator's run along the
// demo line, loaded as the viewer loads it, and its measurement protocol
// written as DOC and as PDF by a private headless office suite; the PDF's
// text read back with pdftotext holds a table row for every circuit passed.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/format.h"
#include "platform/ini_file.h"
#include "platform/office/uno/uno_office.h"
#include "platform/process.h"
#include "testing/temp_dir.h"
#include "testing/trips/engine_trip.h"
#include "tools/demo/demo_route.h"
#include "viewer/core/protocol_run.h"
#include "viewer/core/tests/opened_trip.h"

namespace orb {
namespace {

std::string PdfText(const std::string& pdf) {
  const std::string txt = pdf + ".txt";
  TExecResult r = ExecAndWait({"pdftotext", "-layout", pdf, txt}, "", 30000);
  EXPECT_TRUE(r.Success()) << r.Error;
  std::ifstream in(txt);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A line of Text holding Cells in this order.
bool HasRow(const std::string& Text, const std::vector<std::string>& Cells) {
  std::istringstream in(Text);
  for (std::string line; std::getline(in, line);) {
    std::size_t at = 0;
    bool all = true;
    for (const std::string& c : Cells) {
      at = line.find(c, at);
      if (at == std::string::npos) {
        all = false;
        break;
      }
      at += c.size();
    }
    if (all) return true;
  }
  return false;
}

TEST(ProtocolSuite, ARecordedTripsProtocolAsDocAndPdf) {
  testing::TempDir dir("protocol-suite");
  testing::ScopedEnv root("ORB_ROOT", dir.Str("root"));
  {
    // Every measurement on, and the train the terminal names in its
    // recording files.
    TIniFile ini(dir.Path() / "root" / "orbrecorder.ini");
    for (const char* mode : {"ALSN", "ALS_EN", "TRC", "SAUT", "IzS", "DMP"}) ini.WriteInteger("Modes", mode, 1);
    ini.WriteString("ORB_ShCh", "TypeLocomotive", "2ТЭ116-1234");
    ini.WriteInteger("ORB_ShCh", "NumTrain", 2402);
    std::filesystem::create_directories(dir.Path() / "root");
    ini.UpdateFile();
  }
  testing::EngineTripOptions o;
  o.RouteFile = DemoFilesDir() + "/demo-line.orbrt";
  const testing::EngineTrip rec =
      testing::RecordEngineTrip(signals::LoadScenarioFile(DemoFilesDir() + "/demo-line.scn"), dir.Str("root"), o);
  ASSERT_EQ(rec.ExitCode, 0) << rec.Output;
  ASSERT_FALSE(rec.TripDir.empty()) << rec.Output;

  testing::OpenedTrip opened;
  ASSERT_TRUE(opened.Open(std::filesystem::path(rec.TripDir).parent_path().string()));
  analysis::TInfoDB& trip = opened.trip;
  ASSERT_EQ(trip.NumObj.size(), DemoRouteObjectNames().size());
  for (auto& d : trip.Districts) d.AddToReport = true;
  for (auto& n : trip.NumObj) n.AddToReport = true;

  TUnoOfficeBridge suite;
  TProtocolOptions options(ProtocolScopeOf(opened.settings), dir.Path() / "forms", "");
  TProtocolRun run;
  run.Output.Bridge = &suite;
  run.Train = TrainDataOf(opened.model.Loader());
  EXPECT_EQ(run.Train.Number, "2402");
  EXPECT_EQ(run.Train.Locomotive, "2ТЭ116-1234");
  const std::string doc = WriteTripProtocol(trip, options, opened.settings, run, 0);
  const std::string pdf = WriteTripProtocol(trip, options, opened.settings, run, 1);
  suite.Shutdown();

  const std::string folder = std::filesystem::path(rec.TripDir).filename().string();  // "yyyy.mm.dd hh-nn (A - C)"
  EXPECT_EQ(doc, rec.TripDir + "/Протокол/" + folder.substr(0, 16) + "-00 A - C (Стандартная АЛС (ОРБ-АЛС)).doc");
  ASSERT_TRUE(std::filesystem::exists(doc));
  EXPECT_EQ(testing::ReadFileBytes(doc).substr(0, 4), "\xD0\xCF\x11\xE0");  // a Word 97 compound file
  ASSERT_TRUE(std::filesystem::exists(pdf));
  const std::string text = PdfText(pdf);
  SCOPED_TRACE(text);
  EXPECT_NE(text.find("ОРБ-АЛС"), std::string::npos);
  EXPECT_NE(text.find("стр 1 из 1"), std::string::npos);
  EXPECT_NE(text.find("Протокол измерения параметров АЛС"), std::string::npos);
  EXPECT_TRUE(HasRow(text, {"A - C", "участок"}));  // the route
  EXPECT_TRUE(HasRow(text, {"№ поезда", "2402"}));
  EXPECT_TRUE(HasRow(text, {"тип и № локомотива", "2ТЭ116-1234"}));
  EXPECT_NE(text.find("действующее значение"), std::string::npos);

  // A row for every circuit the run passed: its name, entry ordinate and
  // length, the measured ALSN and ALS-EN currents at both ends and the mean
  // first interval; the run's currents are 3 A and 0.5 A.
  const char* names[] = {"Ц1", "1 / 1П", "2 / 2Т", "Ц1", "9 / 9П", "Ц1"};
  const TFormatSettings& fs = CommaFormatSettings();
  for (std::size_t i = 0; i < trip.NumObj.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const auto& n = trip.NumObj[i];
    const auto& d = trip.Data[static_cast<std::size_t>(n.RCIndex)];
    const auto& b = trip.ArrObj[static_cast<std::size_t>(n.RCIndex)];
    ASSERT_GE(d.DataPointBegin, 0);
    EXPECT_NEAR(d.CurrParam.CurrSt, 3.0, 0.05);
    EXPECT_NEAR(d.CurrParam.CurrENSt, 0.5, 0.05);
    EXPECT_TRUE(HasRow(text, {names[i], Format(fs, "%.3f", {b.BeginOrdinate}),
                              IntToStr(static_cast<int>(std::lround(b.MeasureLength * 1000))),
                              Format(fs, "%.1f", {d.CurrParam.CurrSt}), Format(fs, "%.1f", {d.CurrParam.CurrFn}),
                              Format(fs, "%.1f", {d.CurrParam.CurrENSt}), Format(fs, "%.1f", {d.CurrParam.CurrENFn}),
                              analysis::AverInt1Text(d.TimeParam, fs)}));
  }

  // The headless protocol told to end (SIGTERM) while its suite runs: it ends
  // at once, and leaves no suite, no suite profile and no half-written
  // document behind.
  const std::filesystem::path protocols = std::filesystem::path(rec.TripDir) / "Протокол";
  auto listing = [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(protocols)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const auto before = listing();
  const std::filesystem::path tmp = dir.Path() / "tmp";
  std::filesystem::create_directories(tmp);
  TExecOptions env;
  env.Environment = {{"TMPDIR", tmp.string()}};
  TChildProcess summary;
  ASSERT_TRUE(summary.Start({ORBVIEW_SUMMARY_PATH, "--settings", (dir.Path() / "root" / "orbview.ini").string(),
                             "--protocol", rec.TripDir},
                            (dir.Path() / "summary.out").string(), env));
  auto profiles = [&] {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(tmp))
      if (e.path().filename().string().rfind("orb-office-", 0) == 0) ++n;
    return n;
  };
  // Suites whose profile lies in the private temporary folder.
  auto suites = [&] {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
      std::ifstream in(e.path() / "cmdline", std::ios::binary);
      std::string cmd((std::istreambuf_iterator<char>(in)), {});
      if (cmd.find(tmp.string()) != std::string::npos && cmd.find("--headless") != std::string::npos) ++n;
    }
    return n;
  };
  for (int i = 0; i < 6000 && suites() == 0 && summary.Running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GT(suites(), 0) << testing::ReadFileBytes(dir.Path() / "summary.out");
  ::kill(summary.Pid(), SIGTERM);
  ASSERT_TRUE(summary.Wait(60000));
  EXPECT_TRUE(summary.Result().Exited);
  EXPECT_EQ(summary.Result().ExitCode, 128 + SIGTERM);
  for (int i = 0; i < 1000 && suites() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(suites(), 0);
  EXPECT_EQ(profiles(), 0);
  EXPECT_EQ(listing(), before);
}

}  // namespace
}  // namespace orb
