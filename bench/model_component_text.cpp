// Reading a session line from its component text, as the viewer opens a trip:
// the text to the binary form, the binary form to the objects (each object
// reading its parameter list when loaded), and the copy of a line made by
// writing it to the binary form and reading that back.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/big_branch_fixture.h"
#include "model/rail_objects.h"
#include "model/rail_objects_streams.h"
#include "model/tests/results_data.h"
#include "platform/component_stream.h"

namespace orb {
namespace {

// The big branch line (8 block sections a way) as a session with a block
// result on every block section, each with two ALSN codes, an ALS-EN code and
// a joint: about 4 000 objects, a text of about 1.5 MB.
const std::string& SessionText() {
  static const std::string text = [] {
    RegisterRailObjectClasses();
    std::unique_ptr<TBranchLine> b = bench::BigBranch(8);
    b->SetBranchType(brtpSession);
    b->SetSessionParams(TSessionParams{.SnKey = 17, .Name = "Поездка", .StartTime = "06.05.2024 10:11:12",
                                       .FinishTime = "", .SnGUID = "", .SnFilesPath = "", .StructVersion = 11});
    b->ParamsToParamsList();
    std::vector<TBlock*> blocks;
    for (int i = 0; i < b->ComponentCount(); ++i)
      if (auto* block = dynamic_cast<TBlock*>(b->Components(i))) blocks.push_back(block);
    std::int32_t n = 0;
    for (TBlock* block : blocks) {
      ++n;
      TBlockResults* r = block->AddBlockResults(test::SampleBlockResults(n, n * 0.5f, n * 0.5f + 0.5f, 2));
      r->AddALSNResults(test::SampleALSN(2 * n));
      r->AddALSNResults(test::SampleALSN(2 * n + 1));
      r->AddALSENResults(test::SampleALSEN(n));
      r->AddJoint(test::SampleJoint(n));
    }
    return WriteComponentToText(b.get());
  }();
  return text;
}

void BM_SessionTextToBinary(benchmark::State& state) {
  const std::string& text = SessionText();
  for (auto _ : state) benchmark::DoNotOptimize(ObjectTextToBinary(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SessionTextToBinary)->Unit(benchmark::kMillisecond);

void BM_SessionBinaryToObjects(benchmark::State& state) {
  const std::vector<std::uint8_t> binary = ObjectTextToBinary(SessionText());
  for (auto _ : state) {
    auto line = std::make_unique<TBranchLine>(nullptr);
    ReadComponentFromBinary(binary, line.get());
    benchmark::DoNotOptimize(line->ComponentCount());
    state.PauseTiming();
    line.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SessionBinaryToObjects)->Unit(benchmark::kMillisecond);

void BM_SessionLineCopy(benchmark::State& state) {
  const std::vector<std::uint8_t> binary = ObjectTextToBinary(SessionText());
  TBranchLine source(nullptr);
  ReadComponentFromBinary(binary, &source);
  for (auto _ : state) {
    auto copy = std::make_unique<TBranchLine>(nullptr);
    ReadComponentFromBinary(WriteComponentToBinary(&source), copy.get());
    benchmark::DoNotOptimize(copy->ComponentCount());
    state.PauseTiming();
    copy.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SessionLineCopy)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orb

BENCHMARK_MAIN();
