// The host link at full speed on 127.0.0.1: a stand-in measuring computer
// sends 367808-byte frames back to back; the link receives each straight into
// its buffer and hands it to the main thread by swapping buffers (no copy).
// One iteration = one frame on the main thread. The terminal needs 2.2
// frames/s (one every 0.448 s); the link should manage well over 200.
#include <benchmark/benchmark.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "links/host_thread.h"
#include "platform/dispatcher.h"
#include "platform/net.h"

namespace orb {
namespace {

using namespace std::chrono_literals;

void BM_HostLinkFramesToMainThread(benchmark::State& state) {
  UniqueFd listener = TcpListen(IPv4Endpoint{IPv4Endpoint::kLoopback, 0}, 1);
  const std::uint16_t port = LocalEndpoint(listener.Get()).Port;
  std::atomic<bool> stop{false};
  std::thread peer([&] {
    auto client = TcpAccept(listener.Get(), 5000);
    if (!client) return;
    std::vector<std::uint8_t> frame(kHostFrameSize);
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i * 7);
    while (!stop) {
      try {
        if (!SendAll(client->Fd.Get(), frame, NetClock::now() + 200ms)) continue;
      } catch (const ENetError&) {
        return;  // the link went away
      }
    }
  });

  ManualDispatcher dispatcher;
  p_host2term own = NewHostFrame();
  std::int64_t frames = 0;
  std::set<const t_host2term*> buffers;  // every buffer a frame arrived in: two when frames are only swapped
  bool firstByteOk = true;
  {
    TMainHOSTThd link(
        dispatcher, "127.0.0.1", port,
        [&](p_host2term& in) {
          buffers.insert(in.get());
          std::swap(in, own);
          ++frames;
          firstByteOk = firstByteOk && AsBytes(*own)[1] == 7;
        },
        nullptr);
    if (!dispatcher.PumpUntil([&] { return link.Link()->Connected(); }, 5s)) {
      state.SkipWithError("the link did not connect");
    }
    for (auto _ : state) {
      const std::int64_t want = frames + 1;
      if (!dispatcher.PumpUntil([&] { return frames >= want; }, 5s)) {
        state.SkipWithError("no frame within 5 s");
        break;
      }
    }
    stop = true;
  }
  peer.join();
  if (!firstByteOk) state.SkipWithError("a frame arrived misaligned");
  state.SetItemsProcessed(frames);
  state.SetBytesProcessed(frames * static_cast<std::int64_t>(kHostFrameSize));
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["frame_buffers"] = static_cast<double>(buffers.size());
}
BENCHMARK(BM_HostLinkFramesToMainThread)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);

}  // namespace
}  // namespace orb
