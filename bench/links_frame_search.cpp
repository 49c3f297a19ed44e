// The frame search of the host link on a connection that starts on the wrong
// byte: the bytes before the first frame start are searched, then three
// frames confirm it. One iteration = the whole stream through a new reader,
// in pieces of the first argument's size, the search passing over the
// second argument's bytes. The cost per byte (bytes_per_second) must not
// grow with the length searched, and small pieces may add only the cost of
// a call per piece: a network gives a few bytes at a time, and a search that
// looked at the bytes held anew with each piece would cost in proportion to
// what it holds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "links/host_conn.h"
#include "testing/signals/frame_synth.h"
#include "testing/signals/scenario.h"

namespace orb {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The last `skip` bytes of a frame, then four whole frames of a run.
Bytes Stream(std::size_t skip) {
  signals::FrameSynthesizer synth(signals::BuiltinScenario("line"));
  auto f = std::make_unique<t_host2term>();
  Bytes out;
  for (int k = 0; k < 5; ++k) {
    synth.Next(*f);
    const auto* p = reinterpret_cast<const std::uint8_t*>(f.get());
    out.insert(out.end(), k == 0 ? p + sizeof *f - skip : p, p + sizeof *f);
  }
  return out;
}

void BM_FrameSearchPerByte(benchmark::State& state) {
  const auto piece = static_cast<std::size_t>(state.range(0));
  const Bytes stream = Stream(static_cast<std::size_t>(state.range(1)));
  p_host2term buf = NewHostFrame();
  std::int64_t frames = 0;
  for (auto _ : state) {
    THostFrameReader reader(buf);
    reader.Reset();
    std::size_t at = 0;
    for (;;) {
      if (reader.Step() == THostFrameReader::TStep::Frame) {
        reader.FrameTaken();
        ++frames;
        continue;
      }
      if (at == stream.size()) break;
      const auto room = reader.Room();
      const std::size_t n = std::min({room.size(), piece, stream.size() - at});
      std::memcpy(room.data(), stream.data() + at, n);
      reader.Received(n);
      at += n;
    }
  }
  if (frames != 4 * state.iterations()) state.SkipWithError("the frames were not all found");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
}
BENCHMARK(BM_FrameSearchPerByte)
    ->ArgsProduct({{1, 16, 512, 65536}, {4096, 267808}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orb
