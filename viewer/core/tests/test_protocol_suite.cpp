// A trip recorded by the terminal engine from the simulator's run along the
// demo line, its folder renamed, and its measurement protocol written by
// orbview-summary as the demo writes it: DOC and PDF by a private headless
// office suite, named by the recording's start and the form. The PDF's text
// read back with pdftotext holds a table row for every circuit passed; with a
// user form that asks for charts the PDF holds the viewer's pictures.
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

#include "platform/cp1251.h"
#include "platform/datetime.h"
#include "platform/format.h"
#include "platform/ini_file.h"
#include "platform/office/uno/uno_office.h"
#include "platform/process.h"
#include "testing/temp_dir.h"
#include "testing/time_scale.h"
#include "testing/trips/engine_trip.h"
#include "tools/demo/demo_route.h"
#include "tools/demo/testing/demo_files.h"
#include "reports/protocol_options.h"
#include "viewer/core/protocol_run.h"
#include "viewer/core/tests/opened_trip.h"

namespace orb {
namespace {

std::string ReadText(const std::string& file) {
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string PdfText(const std::string& pdf) {
  const std::string txt = pdf + ".txt";
  TExecResult r = ExecAndWait({"pdftotext", "-layout", pdf, txt}, "", 30000);
  EXPECT_TRUE(r.Success()) << r.Error;
  return ReadText(txt);
}

// The pictures of a PDF (pdfimages' list without its head).
int PdfPictures(const std::string& pdf) {
  const std::string list = pdf + ".images";
  EXPECT_TRUE(ExecAndWait({"pdfimages", "-list", pdf}, list, 30000).Success());
  std::istringstream in(ReadText(list));
  int n = -2;
  for (std::string line; std::getline(in, line);) n += !line.empty();
  return n;
}

// orbview-summary run in Folder: what it printed, and the files it names as
// "Протокол: <file>".
struct TSummary {
  std::string Output;
  std::vector<std::string> Files;
};
// Its temporary folder is Temp.
TSummary RunSummary(const std::filesystem::path& Folder, std::vector<std::string> Args,
                    const std::filesystem::path& Temp) {
  Args.insert(Args.begin(), ORB_VIEW_SUMMARY);
  const std::string out = (Folder / "summary.out").string();
  TExecOptions o;
  o.WorkingDirectory = Folder;
  o.Environment = {{"TMPDIR", Temp.string()}};
  const TExecResult r = ExecAndWait(Args, out, 200000, o);
  TSummary s;
  s.Output = ReadText(out);
  EXPECT_TRUE(r.Success()) << r.Error << r.ExitCode << s.Output;
  std::istringstream in(s.Output);
  const std::string mark = "Протокол: ";
  for (std::string line; std::getline(in, line);)
    if (line.rfind(mark, 0) == 0) s.Files.push_back(line.substr(mark.size()));
  return s;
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

TEST(ProtocolSuite, TheSummaryToolWritesARecordedTripsProtocolAsDocAndPdf) {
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
  // The user renamed the trip's folder: its name tells no date any more.
  const std::filesystem::path recorded(rec.TripDir);
  const std::string folder = recorded.filename().string();  // "yyyy.mm.dd hh-nn (A - C)"
  const std::filesystem::path data = recorded.parent_path(), trip = data / "поездка";
  std::filesystem::rename(recorded, trip);

  testing::OpenedTrip opened;
  ASSERT_TRUE(opened.Open(data.string()));
  ASSERT_EQ(opened.trip.NumObj.size(), DemoRouteObjectNames().size());
  const TTrainData train = TrainDataOf(opened.model.Loader());
  EXPECT_EQ(train.Number, "2402");
  EXPECT_EQ(train.Locomotive, "2ТЭ116-1234");
  // The recording began in the minute its folder was named after.
  const std::string start = FormatDateTime("yyyy.mm.dd hh-nn-ss", train.Start);
  EXPECT_EQ(start.substr(0, 16), folder.substr(0, 16));

  // Named relative to the folder the tool runs in, as a user types it; the
  // first standard form, whose name the files carry.
  const std::string settings = dir.Str("orbview.ini");
  // The program's temporary folder: the suite's temporary folders (lu*.tmp)
  // stay in a folder of its own, removed with it.
  const std::filesystem::path tmp = dir.Path() / "tmp";
  std::filesystem::create_directories(tmp);
  auto temporaries = [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(tmp)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("lu", 0) == 0 && name.size() > 6 && name.substr(name.size() - 4) == ".tmp") names.push_back(name);
    }
    return names;
  };
  // The trip named through a symbolic link elsewhere reads as the trip itself.
  const std::filesystem::path link = dir.Path() / "ссылка";
  std::filesystem::create_directory_symlink(trip, link);
  EXPECT_EQ(RunSummary(dir.Path(), {"ссылка", "--settings", settings}, tmp).Output,
            RunSummary(data, {"поездка", "--settings", settings}, tmp).Output);
  std::filesystem::remove(link);
  const TSummary standard = RunSummary(data, {"поездка", "--settings", settings, "--protocol"}, tmp);
  EXPECT_EQ(temporaries(), std::vector<std::string>{});
  ASSERT_EQ(standard.Files.size(), 2u) << standard.Output;
  const std::string doc = standard.Files[0], pdf = standard.Files[1];
  EXPECT_EQ(doc, (trip / "Протокол").string() + "/" + start + " A - C (Стандартная АЛС (ОРБ-АЛС)).doc");
  EXPECT_EQ(pdf.substr(0, pdf.size() - 4), doc.substr(0, doc.size() - 4));
  ASSERT_TRUE(std::filesystem::exists(doc));
  EXPECT_EQ(testing::ReadFileBytes(doc).substr(0, 4), "\xD0\xCF\x11\xE0");  // a Word 97 compound file
  ASSERT_TRUE(std::filesystem::exists(pdf));
  EXPECT_EQ(PdfPictures(pdf), 0);  // the standard form asks for no chart
  const std::string text = PdfText(pdf);
  SCOPED_TRACE(text);
  EXPECT_NE(text.find("ОРБ-АЛС"), std::string::npos);
  EXPECT_NE(text.find("стр 1 из 1"), std::string::npos);
  EXPECT_NE(text.find("Протокол измерения параметров АЛС"), std::string::npos);
  EXPECT_TRUE(HasRow(text, {"A - C", "участок"}));  // the route
  EXPECT_TRUE(HasRow(text, {FormatDateTime("dd.mm.yyyy", train.Start), "дата"}));
  EXPECT_TRUE(HasRow(text, {"№ поезда", "2402"}));
  EXPECT_TRUE(HasRow(text, {"тип и № локомотива", "2ТЭ116-1234"}));
  EXPECT_NE(text.find("действующее значение"), std::string::npos);

  // A row for every circuit the run passed: its name, entry ordinate and
  // length, the measured ALSN and ALS-EN currents at both ends and the mean
  // first interval; the run's currents are 3 A and 0.5 A.
  const analysis::TInfoDB& t = opened.trip;
  const char* names[] = {"Ц1", "1 / 1П", "2 / 2Т", "Ц1", "9 / 9П", "Ц1"};
  const TFormatSettings& fs = CommaFormatSettings();
  for (std::size_t i = 0; i < t.NumObj.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const auto& n = t.NumObj[i];
    const auto& d = t.Data[static_cast<std::size_t>(n.RCIndex)];
    const auto& b = t.ArrObj[static_cast<std::size_t>(n.RCIndex)];
    ASSERT_GE(d.DataPointBegin, 0);
    EXPECT_NEAR(d.CurrParam.CurrSt, 3.0, 0.05);
    EXPECT_NEAR(d.CurrParam.CurrENSt, 0.5, 0.05);
    EXPECT_TRUE(HasRow(text, {names[i], Format(fs, "%.3f", {b.BeginOrdinate}),
                              IntToStr(static_cast<int>(std::lround(b.MeasureLength * 1000))),
                              Format(fs, "%.1f", {d.CurrParam.CurrSt}), Format(fs, "%.1f", {d.CurrParam.CurrFn}),
                              Format(fs, "%.1f", {d.CurrParam.CurrENSt}), Format(fs, "%.1f", {d.CurrParam.CurrENFn}),
                              analysis::AverInt1Text(d.TimeParam, fs)}));
  }

  // A user form with the current and SAUT charts: the viewer's pictures, one
  // per block section with results and one per SAUT point, in a protocol
  // named after the form.
  {
    TProtocolOptions forms(ProtocolScopeOf(opened.settings), DefaultProtocolFormsDir(), "");
    forms.FindNode("pfALSGraphCurrent")->SetValueAsBool(true);
    forms.FindNode("pfSAUTGraph")->SetValueAsBool(true);
    std::filesystem::create_directories(DefaultProtocolFormsDir());
    forms.OptionsTree().SaveToFile(forms.FormFile("Графики").string());
  }
  const TSummary charts = RunSummary(data, {"поездка", "--settings", settings, "--protocol", "--form", "Графики"}, tmp);
  ASSERT_EQ(charts.Files.size(), 2u) << charts.Output;
  EXPECT_EQ(charts.Files[1], (trip / "Протокол").string() + "/" + start + " A - C (Графики).pdf");
  int sections = 0;
  for (int n = 0; n < static_cast<int>(t.BUList.size()); ++n) sections += SectionPictureEntry(t, n) >= 0;
  ASSERT_GT(sections, 0);
  ASSERT_FALSE(t.AllSAUT.empty());
  EXPECT_EQ(PdfPictures(charts.Files[1]), sections + static_cast<int>(t.AllSAUT.size()));
  // A store the suite fails (the protocols' folder leads where no file can
  // be made): the tool says why in the system's words only; the suite's own
  // text goes to the program's log with it.
  {
    const std::filesystem::path folder = trip / "Протокол", kept = trip / "Протокол.kept";
    std::filesystem::rename(folder, kept);
    std::filesystem::create_directory_symlink("/proc/1", folder);
    TExecOptions o;
    o.WorkingDirectory = data;
    o.Environment = {{"TMPDIR", tmp.string()}};
    const TExecResult r = ExecAndWait({ORB_VIEW_SUMMARY, "поездка", "--settings", settings, "--protocol"},
                                      dir.Str("failed.out"), 200000, o);
    std::filesystem::remove(folder);
    std::filesystem::rename(kept, folder);
    const std::string told = testing::ReadFileBytes(dir.Path() / "failed.out");
    EXPECT_EQ(r.ExitCode, 1) << told;
    EXPECT_NE(told.find("протокол не создан: Не удалось сохранить документ "), std::string::npos) << told;
    EXPECT_EQ(told.find("SfxBaseModel"), std::string::npos) << told;
    EXPECT_EQ(told.find(".:"), std::string::npos) << told;
    const std::string log = Cp1251ToUtf8(testing::ReadFileBytes(dir.Path() / "root" / "orbview.log"));
    EXPECT_NE(log.find("Протокол не создан. Не удалось сохранить документ "), std::string::npos) << log;
    EXPECT_NE(log.find("SfxBaseModel"), std::string::npos) << log;
  }
  // A form that does not exist writes nothing.
  TExecOptions in;
  in.WorkingDirectory = data;
  EXPECT_EQ(ExecAndWait({ORB_VIEW_SUMMARY, "поездка", "--settings", settings, "--protocol", "--form", "Нет такой"},
                        dir.Str("none.out"), 60000, in)
                .ExitCode,
            1);

  // The headless protocol told to end (SIGTERM) while its suite runs: it ends
  // at once, and leaves no suite, no suite profile and no half-written
  // document behind.
  const std::filesystem::path protocols = trip / "Протокол";
  auto listing = [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(protocols)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const auto before = listing();
  TExecOptions env;
  env.Environment = {{"TMPDIR", tmp.string()}};
  TChildProcess summary;
  ASSERT_TRUE(summary.Start({ORB_VIEW_SUMMARY, "--settings", settings,
                             "--protocol", trip.string()},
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
  // However long a busy machine takes to load the trip and start the suite.
  const auto within = [](std::chrono::seconds idle) {
    return std::chrono::steady_clock::now() + testing::Scaled(idle);
  };
  for (const auto until = within(std::chrono::seconds(60));
       suites() == 0 && summary.Running() && std::chrono::steady_clock::now() < until;)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GT(suites(), 0) << testing::ReadFileBytes(dir.Path() / "summary.out");
  ::kill(summary.Pid(), SIGTERM);
  ASSERT_TRUE(summary.Wait(60000));
  EXPECT_TRUE(summary.Result().Exited);
  EXPECT_EQ(summary.Result().ExitCode, 128 + SIGTERM);
  for (const auto until = within(std::chrono::seconds(10)); suites() > 0 && std::chrono::steady_clock::now() < until;)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(suites(), 0);
  EXPECT_EQ(profiles(), 0);
  EXPECT_EQ(temporaries(), std::vector<std::string>{});
  EXPECT_EQ(listing(), before);
  // It says that the protocol was stopped, not that the suite is missing.
  const std::string said = testing::ReadFileBytes(dir.Path() / "summary.out");
  EXPECT_NE(said.find("создание протокола прервано сигналом 15"), std::string::npos) << said;
  EXPECT_EQ(said.find("не установлен"), std::string::npos) << said;
}

}  // namespace
}  // namespace orb
