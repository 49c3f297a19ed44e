// A trip recorded from the simulator's run, loaded as the viewer loads it,
// and its measurement protocol written as DOC and as PDF by a private
// headless office suite; the PDF's text read back with pdftotext.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/format.h"
#include "platform/office/uno/uno_office.h"
#include "platform/process.h"
#include "testing/temp_dir.h"
#include "testing/trips/trip_recording.h"
#include "viewer/core/protocol_run.h"
#include "viewer/core/trip_loader.h"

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

TEST(ProtocolSuite, ARecordedTripsProtocolAsDocAndPdf) {
  testing::TempDir dir("protocol-suite");
  testing::ScopedEnv root("ORB_ROOT", dir.Str("root"));
  signals::Scenario sc;
  sc.Name = "protocol";
  sc.Duration = 30;
  sc.Speed = {{0, 60}};
  signals::ALSNSection a;
  a.From = -50;
  a.To = 600;
  a.Current = 3.0;
  sc.ALSN.push_back(a);
  testing::TripRecordingOptions o;
  o.Frames = 40;
  testing::RecordSyntheticTrip(sc, dir.Str("data/2025.01.15 10-00 (A - C)"), o);

  ScriptedPrompts prompts;
  TViewerSettings settings;
  analysis::TInfoDB trip;
  TTripOpenModel model(settings, prompts, trip);
  model.LoaderFactory = MakeTripLoaderFactory(settings);
  model.OpenDataDirectory(dir.Str("data"));
  ASSERT_EQ(model.Lines().size(), 1u);
  model.SelectLine(0);
  ASSERT_EQ(model.Open(), TOpenResult::Loaded);
  ASSERT_FALSE(trip.NumObj.empty());
  for (auto& n : trip.NumObj) n.AddToReport = true;

  TUnoOfficeBridge suite;
  TProtocolOptions options(ProtocolScopeOf(settings), dir.Path() / "forms", "");
  TProtocolRun run;
  run.Output.Bridge = &suite;
  const std::string doc = WriteTripProtocol(trip, options, settings, run, 0);
  const std::string pdf = WriteTripProtocol(trip, options, settings, run, 1);
  suite.Shutdown();

  EXPECT_EQ(doc, dir.Str("data/2025.01.15 10-00 (A - C)") +
                     "/Протокол/2025.01.15 10-00-00 2025.01.15 10-00 (A - C) (Стандартная АЛС (ZEZA-ZA)).doc");
  ASSERT_TRUE(std::filesystem::exists(doc));
  EXPECT_EQ(testing::ReadFileBytes(doc).substr(0, 4), "\xD0\xCF\x11\xE0");  // a Word 97 compound file
  ASSERT_TRUE(std::filesystem::exists(pdf));
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("ОРБ-АЛС"), std::string::npos) << text;
  EXPECT_NE(text.find("стр 1 из 1"), std::string::npos);
  EXPECT_NE(text.find("Протокол измерения параметров АЛС"), std::string::npos);
  EXPECT_NE(text.find("A - C"), std::string::npos);  // the route
  EXPECT_NE(text.find("действующее значение"), std::string::npos);
  // The measured values of the trip's circuits.
  TFormatSettings fs;
  fs.DecimalSeparator = ',';
  for (const auto& n : trip.NumObj) {
    const auto& d = trip.Data[static_cast<std::size_t>(n.RCIndex)];
    if (d.DataPointBegin < 0) continue;
    EXPECT_NE(text.find(Format(fs, "%.1f", {d.CurrParam.CurrSt})), std::string::npos);
    EXPECT_NE(text.find(Format(fs, "%.1f", {d.CurrParam.CurrENFn})), std::string::npos);
    EXPECT_NE(text.find(analysis::AverInt1Text(d.TimeParam, fs)), std::string::npos);
  }
}

}  // namespace
}  // namespace orb
