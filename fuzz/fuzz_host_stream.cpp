// The stream of the measuring computer as the terminal's link reads it. The
// input is a small program that builds the stream (so that a few bytes stand
// for megabytes of frames) and the reader of the link finds the frames in
// it, in pieces of any size, as the socket hands them over:
//   byte 0        the order of the pieces' sizes (see Pieces)
//   then ops, each a byte (kind = b % 8) and its arguments:
//   0             the next frame of the run
//   1 t3          its last t bytes only (t = 3 bytes, modulo a frame)
//   2 n2          n zero bytes
//   3 n1 bytes    n bytes of the input as they are
//   4 d2          garbage with a good start: the version word and d - 32768
//                 bytes more or less than a frame of noise
//   5 o3 v4       the next frame with the 32-bit word o (modulo the frame's
//                 words) set to v
//   6 c3          the first c bytes of the next frame, then the connection
//                 breaks: the next bytes come on a new connection of the
//                 same link (its end told to the reader)
//   7             the next frame with another version word
// The stream holds at most 10 frames' worth of bytes (a connection's start
// is confirmed by 3 frames; the seeds need 10).
#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "links/host_conn.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kL = orb::kHostFrameSize;

// Plausible frames of a moving car: running path counters, no ДМП points,
// no GPS, a cycle of 0.448 s, and a pattern elsewhere that differs from one
// frame to the next, as the signals of real frames do (four patterns, taken
// in turn).
constexpr std::size_t kPatterns = 4;
const Bytes& BaseFrame(std::size_t j) {
  static const std::vector<Bytes> bases = [] {
    std::vector<Bytes> v;
    for (std::size_t n = 0; n < kPatterns; ++n) {
      Bytes b(kL);
      for (std::size_t i = 0; i < kL; ++i) b[i] = static_cast<std::uint8_t>(i * 7u + (i >> 9) + 61 * n);
      orb::t_host2term f;
      std::memcpy(&f, b.data(), kL);
      f.dsp_data.version = 0x00010001;
      f.syn_data.DMPCount = 0;
      std::memset(&f.geo_data, 0, sizeof f.geo_data);
      f.cycle_time = 448000;
      std::memcpy(b.data(), &f, kL);
      v.push_back(std::move(b));
    }
    return v;
  }();
  return bases[j % kPatterns];
}

// Bytes put at the end of the stream by a plain copy (a vector's insert
// moves them, which the address sanitizer does a byte at a time).
void Append(Bytes& out, const std::uint8_t* p, std::size_t n) {
  const std::size_t at = out.size();
  out.resize(at + n);
  if (n) std::memcpy(out.data() + at, p, n);
}

// Noise, made once: garbage is taken from it at a place its length picks.
const Bytes& Noise() {
  static const Bytes noise = [] {
    Bytes b(kL + 32768 + 4096);
    std::uint32_t x = 0x9E3779B9u;
    for (auto& v : b) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      v = static_cast<std::uint8_t>(x);
    }
    return b;
  }();
  return noise;
}

// Frame k of the run (in a buffer of its own, the same for every frame).
const Bytes& Frame(std::uint32_t k, std::uint32_t version = 0x00010001) {
  static Bytes f(kL);
  std::memcpy(f.data(), BaseFrame(k).data(), kL);
  std::memcpy(f.data(), &version, 4);
  for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(orb::kSubSamples); ++i) {
    const std::uint32_t count = 100000 + 25 * k + i;
    std::memcpy(f.data() + 8 + 4 * i, &count, 4);
  }
  return f;
}

void PutFrame(Bytes& out, std::uint32_t k, std::uint32_t version = 0x00010001) {
  Append(out, Frame(k, version).data(), kL);
}

struct Input {
  const std::uint8_t* p;
  std::size_t n;
  std::size_t at = 0;
  std::uint32_t Take(int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | (at < n ? p[at++] : 0u);
    return v;
  }
  bool More() const { return at < n; }
};

// The sizes of the pieces a connection's bytes come in: from 1 byte to
// 128 KiB, each size class (a power of two) as likely, in an order the
// input's first byte picks.
struct Pieces {
  std::uint32_t x;
  std::size_t Next() {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    const std::size_t bits = x % 18;
    return (std::size_t{1} << bits) + (x >> 8) % (std::size_t{1} << bits);
  }
};

// The bytes through the reader of one connection.
void Feed(orb::THostFrameReader& reader, const Bytes& stream, Pieces& pieces, int& frames) {
  std::size_t at = 0;
  for (;;) {
    if (reader.Step() == orb::THostFrameReader::TStep::Frame) {
      (void)reader.TakeNote();
      reader.FrameTaken();
      ++frames;
      continue;
    }
    if (at == stream.size()) return;
    const auto room = reader.Room();
    const std::size_t n = std::min({room.size(), pieces.Next(), stream.size() - at});
    std::memcpy(room.data(), stream.data() + at, n);
    reader.Received(n);
    at += n;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  Input in{data, size};
  Pieces pieces{0x9E3779B9u ^ in.Take(1)};
  // One reader, its buffer and the stream's room for every input: each
  // input costs its bytes only, not the allocation of megabytes.
  static orb::p_host2term buffer = orb::NewHostFrame();
  static orb::THostFrameReader reader(buffer);
  static Bytes stream = [] {
    Bytes b;
    b.reserve(17 * kL + 65536);
    return b;
  }();
  reader.Reset();
  stream.clear();
  std::uint32_t k = 0;
  int frames = 0;
  // A connection's bytes, then its end: what they still hold is taken and
  // the rest told; the next connection keeps the layout found.
  auto connection = [&] {
    orb::fuzz::Run([&] {
      Feed(reader, stream, pieces, frames);
      reader.EndConnection();
      while (reader.Step() == orb::THostFrameReader::TStep::Frame) {
        reader.FrameTaken();
        ++frames;
      }
      (void)reader.TakeNote();
    });
    stream.clear();
    reader.NewConnection();
  };
  std::size_t total = 0;
  while (in.More() && total + stream.size() < 10 * kL) {
    const std::uint32_t op = in.Take(1) % 8;
    switch (op) {
      case 0:
        PutFrame(stream, k++);
        break;
      case 1: {
        const std::size_t t = in.Take(3) % kL;
        Append(stream, Frame(k++).data() + kL - t, t);
        break;
      }
      case 2:
        stream.insert(stream.end(), in.Take(2), 0);
        break;
      case 3: {
        const std::size_t n = std::min<std::size_t>(in.Take(1), size - in.at);
        Append(stream, data + in.at, n);
        in.at += n;
        break;
      }
      case 4: {
        const std::int64_t d = static_cast<std::int64_t>(in.Take(2)) - 32768;
        const std::size_t n = static_cast<std::size_t>(std::max<std::int64_t>(4, static_cast<std::int64_t>(kL) + d));
        const std::size_t at = stream.size();
        Append(stream, Noise().data() + n % 4093, n);
        const std::uint32_t version = 0x00010001;
        std::memcpy(stream.data() + at, &version, 4);
        break;
      }
      case 5: {
        const std::size_t word = in.Take(3) % (kL / 4);
        const std::uint32_t v = in.Take(4);
        const std::size_t at = stream.size();
        PutFrame(stream, k++);
        std::memcpy(stream.data() + at + 4 * word, &v, 4);
        break;
      }
      case 6: {
        const std::size_t c = in.Take(3) % kL;
        Append(stream, Frame(k++).data(), c);
        total += stream.size();
        connection();
        break;
      }
      case 7:
        PutFrame(stream, k++, 0x00020001);
        break;
    }
  }
  connection();
  (void)frames;
  return 0;
}
