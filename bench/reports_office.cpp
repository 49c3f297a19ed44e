// The office-suite writer wrapper against the installed suite: a protocol
// table of 300 rows and 12 columns with the protocol's cell formatting, stored
// as DOC and PDF (target: 20 s); and the whole measurement protocol of a trip
// with 300 rail circuits, with a chart picture per block section, built,
// written and stored as DOC and as PDF (target: 60 s each, the suite's first
// start not counted). Run by hand: build/bench/bench_reports_office
//
// Cell by cell, every property is one call to the suite (about 19 calls a
// cell). Cells do not take several properties in one call, but a cell range
// does: the batched build formats the head row and the data rows as two
// ranges and writes all texts of a range with one call, which gives the same
// table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <map>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "bench/protocol_trip.h"
#include "bench/reference.h"
#include "platform/office/uno/uno_office.h"
#include "reports/open_office.h"

namespace orb {
namespace {

constexpr int kRows = 300, kCols = 12;

TUnoOfficeBridge& Bridge() {
  static auto* bridge = new TUnoOfficeBridge();
  // The suite is ended when the program ends (the bridge itself is never
  // destroyed: references into the suite must not outlive the runtime).
  static struct TEnd {
    ~TEnd() { bridge->Shutdown(); }
  } end;
  return *bridge;
}

std::string CellText(int col, int row) {
  return row == 0 ? "Столбец " + std::to_string(col + 1) : std::to_string(row) + "," + std::to_string(col);
}

template <class TCell>
void Format(TCell& cell, bool bold) {
  TOOCharProperties& font = cell.Font();
  font.SetFontName("Arial");
  font.SetHeight(9);
  font.SetColor(0);
  font.SetRotation(0);
  font.SetWeight(bold ? 150 : 100);
  font.SetPosture(ofpNone);
  font.SetUnderline(ofuNone);
  font.SetStrikeout(ofsNone);
  cell.Para().SetHoriAlignment(ophCenter);
  cell.SetVertAlignment(ofvoCenter);
  TOOBorder& border = cell.Border();
  const TOpenBorderLine line = MakeBorderLine(0, 0, 2, 0);
  border.SetLeft(line);
  border.SetRight(line);
  border.SetTop(line);
  border.SetBottom(line);
}

// A failure of the suite ends the case with its message, not the program.
template <class F>
void Reported(benchmark::State& state, F&& Case) {
  try {
    Case(state);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

// Builds the document with fill(table), stores it as DOC and PDF.
template <class F>
void BuildDocuments(benchmark::State& state, const char* name, F fill) {
  TUnoOfficeBridge& bridge = Bridge();
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "orb-bench-reports-office";
  for (auto _ : state) {
    state.PauseTiming();
    TOOWriter warmup(bridge);  // the suite's start is not measured
    warmup.SetConnect(true);
    state.ResumeTiming();
    long long callsBefore = bridge.Calls();
    TOOWriter writer(bridge);
    writer.SetConnect(true);
    if (!writer.Connect()) {
      state.SkipWithError(writer.ConnectError().c_str());
      break;
    }
    writer.OpenDocument("", {oomHidden}, ommAlways);
    writer.Printer().SetPaperOrientation(opoLandscape);
    writer.Tables().Insert(kCols, kRows + 1, name, writer.ViewCursor());
    TOOTable& table = writer.Tables().Table(name);
    table.SetHoriOrient(ofhoCenter);
    table.SetWidth(25700);
    std::vector<int> separators;
    for (int c = 0; c < kCols - 1; ++c) separators.push_back((c + 1) * 10000 / kCols);
    table.SetColumnSeparators(separators);
    fill(table);
    writer.SaveDocument((dir / name).string(), "Word97");
    writer.ExportToPDF((dir / name).string());
    writer.CloseDocument();
    state.counters["calls"] = static_cast<double>(bridge.Calls() - callsBefore);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
template <class F>
void Build(benchmark::State& state, const char* name, F fill) {
  Reported(state, [&](benchmark::State& state) { BuildDocuments(state, name, fill); });
}

void BM_ProtocolTableCellByCell(benchmark::State& state) {
  Build(state, "TableCells", [](TOOTable& table) {
    for (int r = 0; r <= kRows; ++r)
      for (int c = 0; c < kCols; ++c) {
        TOOWriterCell& cell = table.Cell(c, r);
        Format(cell, r == 0);
        cell.SetAsText(CellText(c, r));
      }
  });
}

void BM_ProtocolTableBatched(benchmark::State& state) {
  Build(state, "TableRanges", [](TOOTable& table) {
    for (auto [top, bottom] : {std::pair{0, 0}, std::pair{1, kRows}}) {
      Format(table.CellRange(0, top, kCols - 1, bottom), top == 0);
      std::vector<std::vector<std::string>> rows;
      for (int r = top; r <= bottom; ++r) {
        std::vector<std::string>& row = rows.emplace_back();
        for (int c = 0; c < kCols; ++c) row.push_back(CellText(c, r));
      }
      table.SetTexts(0, top, rows);
    }
  });
}

// The suite's own conversion of a stored DOC: opened, then stored again as
// DOC or exported as PDF, and closed (the reference of the protocol's time).
void SuiteConversion(TUnoOfficeBridge& bridge, const std::string& Doc, const std::string& Out, bool Pdf) {
  TOOWriter writer(bridge);
  writer.SetConnect(true);
  if (!writer.Connect()) throw EOfficeError(writer.ConnectError());
  writer.OpenDocument(Doc, {oomHidden}, ommAlways);
  if (Pdf)
    writer.ExportToPDF(Out);
  else
    writer.SaveDocument(Out, "Word97");
  writer.CloseDocument();
}

// The 1-minute load average of the machine.
double Load1() {
  double load[1] = {0};
  return getloadavg(load, 1) == 1 ? load[0] : -1;
}

using TProfile = std::map<std::string, TUnoOfficeBridge::TCallStat>;

// The fields of /proc/Pid/stat after the command's name (which may hold
// blanks, in parentheses): the state first; empty when the process is gone.
std::string StatFields(int Pid) {
  if (Pid <= 0) return {};
  std::FILE* f = std::fopen(("/proc/" + std::to_string(Pid) + "/stat").c_str(), "r");
  if (!f) return {};
  char buffer[1024] = {0};
  const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
  std::fclose(f);
  buffer[n] = 0;
  const char* p = std::strrchr(buffer, ')');
  return p && p[1] == ' ' ? std::string(p + 2) : std::string();
}

// The processor time process Pid has used so far (user and system), in
// seconds, or -1 when it cannot be read.
double ProcessCpuSeconds(int Pid) {
  const std::string fields = StatFields(Pid);
  unsigned long long utime = 0, stime = 0;
  if (fields.empty() ||
      std::sscanf(fields.c_str(), "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2)
    return -1;
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The processor time of this process's ended children (the suites it
// started and waited for), in seconds.
double EndedChildrenCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// This process's processor time so far, in seconds (all its threads).
double OwnCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Waits until the suite is quiet: its processor time has not grown for
// kQuietMs (read every kPollMs), at most kLongestSettleMs.
constexpr int kPollMs = 10, kQuietMs = 300, kLongestSettleMs = 5000;
void SettleSuite(int Pid) {
  const bench::TLoopClock clock;
  double cpu = ProcessCpuSeconds(Pid), quietSince = 0;
  if (cpu < 0) return;
  while (clock.Seconds() * 1e3 < kLongestSettleMs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    const double now = clock.Seconds(), c = ProcessCpuSeconds(Pid);
    if (c != cpu) {
      cpu = c;
      quietSince = now;
    } else if ((now - quietSince) * 1e3 >= kQuietMs) {
      break;
    }
  }
}

// Waits until process Pid has ended (or is a zombie), at most
// kLongestSettleMs; returns the time waited, in seconds.
double WaitForEnd(int Pid) {
  const bench::TLoopClock clock;
  while (Pid > 0 && clock.Seconds() * 1e3 < kLongestSettleMs) {
    const std::string fields = StatFields(Pid);
    if (fields.empty() || fields[0] == 'Z' || fields[0] == 'X') break;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
  return clock.Seconds();
}

// What a side's rounds spent beside its wall time: the processor time of
// this process and of the suite within the side, the time the suite took to
// be ready before the clock, to become quiet after that, and to end after
// the side (its last document closed ends it).
struct TSideCost {
  double OwnCpu = 0, SuiteCpu = 0, Ready = 0, Quiet = 0, End = 0;
};

// One timed side of a round, the same for the protocol and its reference:
// a suite is started before the clock (its start counted on neither side)
// and is quiet when the clock starts; the side's work is timed; the suite
// ends when the side closes its last document, and the side waits for it
// to be gone, so that the next side's suite does not share the machine with
// an ending one (the user does not wait for it, so neither side counts it).
// A suite started within the work is a failure of the measurement. The
// side's suite calls are added to Profile, its processor times to Cost.
template <class F>
double TimedSide(TUnoOfficeBridge& bridge, F&& Work, bool& StartedWithin, TProfile* Profile, TSideCost& Cost) {
  {
    const bench::TLoopClock ready;
    TOOWriter connect(bridge);
    connect.SetConnect(true);
    if (!connect.Connect()) throw EOfficeError(connect.ConnectError());
    Cost.Ready += ready.Seconds();
  }
  const int pid = bridge.SuitePid();
  {
    const bench::TLoopClock quiet;
    SettleSuite(pid);
    Cost.Quiet += quiet.Seconds();
  }
  const int starts = bridge.Starts();
  bridge.ResetCallProfile();
  const double ownCpu = OwnCpuSeconds(), suiteCpu = ProcessCpuSeconds(pid), ended = EndedChildrenCpuSeconds();
  const bench::TLoopClock clock;
  Work();
  const double s = clock.Seconds();
  Cost.OwnCpu += OwnCpuSeconds() - ownCpu;
  Cost.End += WaitForEnd(pid);
  // The side's suite has ended (its time is then among the ended children's)
  // or still runs.
  if (const double c = ProcessCpuSeconds(pid); c >= 0 && suiteCpu >= 0)
    Cost.SuiteCpu += c - suiteCpu;
  else if (suiteCpu >= 0)
    Cost.SuiteCpu += EndedChildrenCpuSeconds() - ended - suiteCpu;
  StartedWithin = StartedWithin || bridge.Starts() != starts;
  if (Profile)
    for (const auto& [what, stat] : bridge.CallProfile()) {
      (*Profile)[what].Count += stat.Count;
      (*Profile)[what].Seconds += stat.Seconds;
    }
  return s;
}

// Prints a side's profile over Rounds rounds (what took longest first) to
// the standard error.
void PrintProfile(const char* Title, const TProfile& Profile, const std::vector<double>& Times, const TSideCost& Cost) {
  std::vector<std::pair<std::string, TUnoOfficeBridge::TCallStat>> byTime(Profile.begin(), Profile.end());
  std::sort(byTime.begin(), byTime.end(), [](const auto& a, const auto& b) { return a.second.Seconds > b.second.Seconds; });
  const double n = static_cast<double>(std::max<std::size_t>(1, Times.size()));
  std::fprintf(stderr, "%s, per round: count, ms\n", Title);
  double inCalls = 0;
  for (const auto& [what, stat] : byTime) {
    inCalls += stat.Seconds;
    if (stat.Seconds * 1e3 / n >= 1.0)
      std::fprintf(stderr, "  %8.1f %10.1f  %s\n", static_cast<double>(stat.Count) / n, stat.Seconds * 1e3 / n,
                   what.c_str());
  }
  double total = 0;
  for (double v : Times) total += v;
  std::fprintf(stderr,
               "  in the calls %.1f ms of %.1f ms; processor: this process %.1f ms, the suite %.1f ms; before the "
               "clock, the suite ready %.1f ms and quiet %.1f ms more; after it, the suite ended in %.1f ms\n",
               inCalls * 1e3 / n, total * 1e3 / n, Cost.OwnCpu * 1e3 / n, Cost.SuiteCpu * 1e3 / n,
               Cost.Ready * 1e3 / n, Cost.Quiet * 1e3 / n, Cost.End * 1e3 / n);
}

std::string Figure(double v, int Decimals) {
  char b[32];
  std::snprintf(b, sizeof b, "%.*f", Decimals, v);
  std::string r = b;
  for (char& c : r)
    if (c == '.') c = ',';
  return r;
}

// The protocol as the viewer writes it with charts: per block section its
// ALSN table, chart picture and magnetisation table, stored as DOC (Arg 0)
// or PDF (Arg 1). The reference: the suite's own conversion of the same
// protocol stored as DOC, to DOC or to PDF. Both sides alike (TimedSide):
// each starts the suite before its clock (the start counted on neither
// side) and waits for it to be quiet, a side ends when its document is
// stored and closed (which ends the suite), and the ending suite is gone
// before the next side begins; a first round of both (the suite's and this
// process's first use of the filters, fonts and pictures) is dropped. The machine's load changes while the benchmark runs,
// so the protocol and its reference take turns, which of them goes first
// alternating from round to round: $ORB_BENCH_ROUNDS rounds (12 when
// unset). The time is the protocol's median, x_ref the median of the
// rounds' ratios, x_min and x_max their range, load1 the median of the
// 1-minute load at the rounds' starts; the label lists each round's ratio
// and load. build_ms: the protocol's parts made from the trip (the part of
// its time spent before the suite is asked for anything). With
// $ORB_BENCH_PROFILE set, the suite calls of the protocol's rounds, by what
// they did, each round's times, and each side's processor time (this
// process's and the suite's) go to the standard error.
void Protocol300CircuitsSuite(benchmark::State& state) {
  const bool pdf = state.range(0) == 1;
  int rounds = 12;
  if (const char* r = std::getenv("ORB_BENCH_ROUNDS"); r && std::atoi(r) > 0) rounds = std::atoi(r);
  bench::TProtocol300 p;
  TUnoOfficeBridge& bridge = Bridge();
  const std::string out = p.Dir.Str(pdf ? "p.pdf" : "p.doc"), doc = p.Dir.Str("p.doc");
  // The same protocol as DOC for the reference of the PDF (not timed).
  if (pdf) p.Build(800, 500)->InsertToOODoc({.Bridge = &bridge, .ShowDocument = {}}, doc, opoLandscape);
  int parts = 0;
  long long calls = 0;
  bool startedWithin = false;
  std::vector<double> own, reference, ratios, loads, builds;
  TProfile ownProfile, refProfile;
  TSideCost ownCost, refCost, warmUpCost;
  std::string label, perRound;
  for (auto _ : state) {
    for (int round = 0; round <= rounds; ++round) {
      const double load = Load1();
      const bool warmUp = round == 0;
      double ownSeconds = 0, buildSeconds = 0, refSeconds = 0;
      auto protocol = [&] {
        ownSeconds = TimedSide(
            bridge,
            [&] {
              const bench::TLoopClock build;
              // Pictures of the size the viewer's charts have.
              auto report = p.Build(800, 500);
              buildSeconds = build.Seconds();
              parts = report->PartsCount();
              const long long callsBefore = bridge.Calls();
              report->InsertToOODoc({.Bridge = &bridge, .ShowDocument = {}}, out, opoLandscape);
              calls = bridge.Calls() - callsBefore;
            },
            startedWithin, warmUp ? nullptr : &ownProfile, warmUp ? warmUpCost : ownCost);
      };
      auto conversion = [&] {
        refSeconds = TimedSide(
            bridge, [&] { SuiteConversion(bridge, doc, p.Dir.Str(pdf ? "again.pdf" : "again.doc"), pdf); },
            startedWithin, warmUp ? nullptr : &refProfile, warmUp ? warmUpCost : refCost);
      };
      // The reference of the DOC converts the protocol stored last.
      if (round % 2 == 0) {
        protocol();
        conversion();
      } else {
        conversion();
        protocol();
      }
      if (warmUp) continue;
      own.push_back(ownSeconds);
      builds.push_back(buildSeconds);
      reference.push_back(refSeconds);
      ratios.push_back(ownSeconds / refSeconds);
      loads.push_back(load);
      label += " " + Figure(ratios.back(), 2) + "@" + Figure(load, 1);
      char line[160];
      std::snprintf(line, sizeof line, "  %2d %-10s %8.1f %8.1f %8.1f %5.2f %5.1f\n", round,
                    round % 2 == 0 ? "protocol" : "reference", ownSeconds * 1e3, buildSeconds * 1e3, refSeconds * 1e3,
                    ratios.back(), load);
      perRound += line;
    }
    state.SetIterationTime(bench::Median(own));
  }
  if (startedWithin) state.SkipWithError("the suite was started within a timed side");
  // The protocol is kept where $ORB_BENCH_KEEP says, to compare documents of
  // two builds.
  if (const char* keep = std::getenv("ORB_BENCH_KEEP"); keep && *keep) {
    std::error_code ec;
    std::filesystem::create_directories(keep, ec);
    std::filesystem::copy_file(out, std::filesystem::path(keep) / (pdf ? "p.pdf" : "p.doc"),
                               std::filesystem::copy_options::overwrite_existing, ec);
  }
  if (std::getenv("ORB_BENCH_PROFILE")) {
    std::fprintf(stderr, "Parts made from the trip: %.1f ms (median)\n", bench::Median(builds) * 1e3);
    std::fprintf(stderr, "Rounds: first side, protocol ms (its parts made ms), reference ms, ratio, load\n%s",
                 perRound.c_str());
    PrintProfile(pdf ? "Suite calls of the protocol (PDF)" : "Suite calls of the protocol (DOC)", ownProfile, own,
                 ownCost);
    PrintProfile(pdf ? "Suite calls of the conversion to PDF" : "Suite calls of the conversion to DOC", refProfile,
                 reference, refCost);
  }
  state.counters["calls"] = static_cast<double>(calls);
  state.counters["parts"] = parts;
  state.counters["build_ms"] = bench::Median(builds) * 1e3;
  bench::PutReference(state, "", bench::Median(reference), bench::Median(own));
  state.counters["x_ref"] = bench::Median(ratios);
  if (!ratios.empty()) {
    state.counters["x_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["x_max"] = *std::max_element(ratios.begin(), ratios.end());
  }
  state.counters["load1"] = bench::Median(loads);
  state.SetLabel(std::string("reference: the suite's own conversion of the DOC to ") + (pdf ? "PDF" : "DOC") +
                 "; rounds (ratio@load)" + label);
}

void BM_Protocol300CircuitsSuite(benchmark::State& state) { Reported(state, Protocol300CircuitsSuite); }

BENCHMARK(BM_Protocol300CircuitsSuite)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();
BENCHMARK(BM_ProtocolTableBatched)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ProtocolTableCellByCell)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace orb

