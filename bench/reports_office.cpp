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

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

// Builds the document with fill(table), stores it as DOC and PDF.
template <class F>
void Build(benchmark::State& state, const char* name, F fill) {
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
double SuiteConversionSeconds(TUnoOfficeBridge& bridge, const std::string& Doc, const std::string& Out, bool Pdf) {
  const bench::TLoopClock clock;
  TOOWriter writer(bridge);
  writer.SetConnect(true);
  writer.OpenDocument(Doc, {oomHidden}, ommAlways);
  if (Pdf)
    writer.ExportToPDF(Out);
  else
    writer.SaveDocument(Out, "Word97");
  writer.CloseDocument();
  return clock.Seconds();
}

// The protocol as the viewer writes it with charts: per block section its
// ALSN table, chart picture and magnetisation table. The reference: the
// suite's own conversion of the same protocol stored as DOC. The machine's
// load changes while the benchmark runs, so the protocol and its reference
// take turns, three rounds: the time is the protocol's median, x_ref the
// median of the rounds' ratios.
void BM_Protocol300CircuitsSuite(benchmark::State& state) {
  const bool pdf = state.range(0) == 1;
  constexpr int kRounds = 3;
  bench::TProtocol300 p;
  TUnoOfficeBridge& bridge = Bridge();
  const std::string out = p.Dir.Str(pdf ? "p.pdf" : "p.doc"), doc = p.Dir.Str("p.doc");
  // The same protocol as DOC for the reference of the PDF (not timed).
  if (pdf) p.Build(800, 500)->InsertToOODoc({.Bridge = &bridge}, doc, opoLandscape);
  int parts = 0;
  long long calls = 0;
  std::vector<double> own, reference, ratios;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      TOOWriter warmup(bridge);  // the suite's start is not measured
      warmup.SetConnect(true);
      const bench::TLoopClock clock;
      const long long callsBefore = bridge.Calls();
      // Pictures of the size the viewer's charts have.
      auto report = p.Build(800, 500);
      parts = report->PartsCount();
      report->InsertToOODoc({.Bridge = &bridge}, out, opoLandscape);
      own.push_back(clock.Seconds());
      calls = bridge.Calls() - callsBefore;
      reference.push_back(SuiteConversionSeconds(bridge, doc, p.Dir.Str(pdf ? "again.pdf" : "again.doc"), pdf));
      ratios.push_back(own.back() / reference.back());
    }
    state.SetIterationTime(bench::Median(own));
  }
  // The protocol is kept where $ORB_BENCH_KEEP says, to compare documents of
  // two builds.
  if (const char* keep = std::getenv("ORB_BENCH_KEEP"); keep && *keep) {
    std::error_code ec;
    std::filesystem::create_directories(keep, ec);
    std::filesystem::copy_file(out, std::filesystem::path(keep) / (pdf ? "p.pdf" : "p.doc"),
                               std::filesystem::copy_options::overwrite_existing, ec);
  }
  state.counters["calls"] = static_cast<double>(calls);
  state.counters["parts"] = parts;
  bench::PutReference(state, "", bench::Median(reference), bench::Median(own));
  state.counters["x_ref"] = bench::Median(ratios);
  std::string rounds;
  for (double r : ratios) rounds += " " + std::to_string(r).substr(0, 4);
  state.SetLabel(std::string("reference: the suite's own conversion of the DOC to ") + (pdf ? "PDF" : "DOC") +
                 "; rounds" + rounds);
}

BENCHMARK(BM_Protocol300CircuitsSuite)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();
BENCHMARK(BM_ProtocolTableBatched)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ProtocolTableCellByCell)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace orb
