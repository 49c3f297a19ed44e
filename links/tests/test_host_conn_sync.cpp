// Finding the frames of the measuring computer in a connection's bytes, with
// the frames a run of the simulated car gives: connections that start on the
// wrong byte, garbage frames that begin like a frame, a stream of no frames.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "links/host_conn.h"
#include "testing/signals/frame_synth.h"
#include "testing/signals/scenario.h"

namespace orb {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Frames of a car moving along the built-in line.
const std::vector<Bytes>& RunFrames() {
  static const std::vector<Bytes> frames = [] {
    signals::FrameSynthesizer synth(signals::BuiltinScenario("line"));
    std::vector<Bytes> v;
    t_host2term f{};
    for (int k = 0; k < 12; ++k) {
      synth.Next(f);
      const auto* p = reinterpret_cast<const std::uint8_t*>(&f);
      v.emplace_back(p, p + sizeof f);
    }
    return v;
  }();
  return frames;
}

void Append(Bytes& to, const Bytes& b) { to.insert(to.end(), b.begin(), b.end()); }

struct Result {
  std::vector<int> frames;  // number of each run frame handed over, -1 for any other
  std::vector<std::string> notes;
  std::string error;
};

// The stream through a reader, in pieces as a socket gives them.
Result Read(const Bytes& stream, std::size_t piece = 100000) {
  Result r;
  p_host2term buf = NewHostFrame();
  THostFrameReader reader(buf);
  reader.Reset();
  std::size_t at = 0;
  try {
    for (;;) {
      if (reader.Step() == THostFrameReader::TStep::Frame) {
        const std::string note = reader.TakeNote();
        if (!note.empty()) r.notes.push_back(note);
        int k = -1;
        for (std::size_t i = 0; i < RunFrames().size() && k < 0; ++i)
          if (std::memcmp(buf.get(), RunFrames()[i].data(), kHostFrameSize) == 0) k = static_cast<int>(i);
        r.frames.push_back(k);
        reader.FrameTaken();
        continue;
      }
      if (at == stream.size()) break;
      auto room = reader.Room();
      const std::size_t n = std::min({room.size(), piece, stream.size() - at});
      std::memcpy(room.data(), stream.data() + at, n);
      reader.Received(n);
      at += n;
    }
  } catch (const EHostThreadError& e) {
    r.error = e.what();
  }
  return r;
}

std::vector<int> Numbers(int from, int to) {
  std::vector<int> v;
  for (int k = from; k < to; ++k) v.push_back(k);
  return v;
}

// A connection that begins anywhere but on a frame start: the bytes before
// the first frame start are passed over (one note), and every frame after
// them comes whole and unshifted. Among the starts: zero bytes, the last 4
// or 8 bytes of a frame (its constant fields), and places all over a frame.
TEST(HostFrameReader, AConnectionStartingOnAnyByteFindsTheTrueFrameStart) {
  const auto& run = RunFrames();
  std::vector<std::pair<std::string, Bytes>> starts = {
      {"8 zero bytes", Bytes(8, 0)},
      {"4 bytes before a frame's end", Bytes(run[0].end() - 4, run[0].end())},
      {"8 bytes before a frame's end", Bytes(run[0].end() - 8, run[0].end())},
      {"267808 bytes before a frame's end", Bytes(run[0].end() - 267808, run[0].end())},
  };
  for (std::size_t tail = 12; tail < kHostFrameSize; tail += 9973)
    starts.emplace_back(std::to_string(tail) + " bytes before a frame's end", Bytes(run[0].end() - tail, run[0].end()));
  for (const auto& [what, prefix] : starts) {
    SCOPED_TRACE(what);
    Bytes stream = prefix;
    for (int k = 1; k < 6; ++k) Append(stream, run[k]);
    const Result r = Read(stream);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.frames, Numbers(1, 6));
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_NE(r.notes[0].find("пропущено " + std::to_string(prefix.size()) + " байт"), std::string::npos) << r.notes[0];
  }
}

// A connection that starts on a frame start takes every frame, the first
// once two more confirm it, in pieces of any size.
TEST(HostFrameReader, AConnectionStartingOnAFrameTakesEveryFrameWithoutANote) {
  Bytes stream;
  for (int k = 0; k < 3; ++k) Append(stream, RunFrames()[k]);
  for (std::size_t piece : {std::size_t{1000}, kHostFrameSize}) {
    const Result r = Read(stream, piece);
    EXPECT_EQ(r.frames, Numbers(0, 3));
    EXPECT_TRUE(r.notes.empty());
  }
}

// Garbage that begins like a frame (the version word, then random bytes) is
// refused, exactly a frame long or longer, each with one note; the frames
// around it all come, and sync is found again on the next frame.
TEST(HostFrameReader, GarbageFramesWithAGoodStartAreRefusedWithOneNoteEach) {
  const auto& run = RunFrames();
  std::mt19937 random(7);
  auto garbage = [&](std::size_t n) {
    Bytes g(n);
    for (auto& b : g) b = static_cast<std::uint8_t>(random());
    std::memcpy(g.data(), run[0].data(), 4);
    return g;
  };
  Bytes stream;
  std::vector<std::size_t> sizes = {kHostFrameSize, kHostFrameSize + 5000, kHostFrameSize - 300000};
  int k = 0;
  Append(stream, run[k++]);
  for (std::size_t n : sizes) {
    Append(stream, run[k++]);
    Append(stream, run[k++]);
    Append(stream, garbage(n));
  }
  for (; k < 12; ++k) Append(stream, run[k]);
  const Result r = Read(stream);
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.frames, Numbers(0, 12));
  ASSERT_EQ(r.notes.size(), sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    EXPECT_NE(r.notes[i].find("блок данных отвергнут ("), std::string::npos) << r.notes[i];
    EXPECT_NE(r.notes[i].find("пропущено " + std::to_string(sizes[i]) + " байт"), std::string::npos) << r.notes[i];
  }
}

// The frames and notes of a stream do not depend on the pieces it comes in:
// a byte at a time (a slow network), in odd pieces or whole, the same frames
// are found (the cost per byte is bench/links_frame_search's).
TEST(HostFrameReader, TheSameFramesWhateverPiecesTheStreamComesIn) {
  const auto& run = RunFrames();
  std::mt19937 random(11);
  Bytes garbage(kHostFrameSize + 777);
  for (auto& b : garbage) b = static_cast<std::uint8_t>(random());
  std::memcpy(garbage.data(), run[0].data(), 4);
  Bytes stream(run[0].end() - 267808, run[0].end());
  for (int k = 1; k < 4; ++k) Append(stream, run[k]);
  Append(stream, garbage);
  for (int k = 4; k < 7; ++k) Append(stream, run[k]);
  const Result whole = Read(stream, stream.size());
  EXPECT_EQ(whole.error, "");
  EXPECT_EQ(whole.frames, Numbers(1, 7));
  ASSERT_EQ(whole.notes.size(), 2u);
  for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4093}, kHostFrameSize - 1}) {
    SCOPED_TRACE(piece);
    const Result r = Read(stream, piece);
    EXPECT_EQ(r.error, whole.error);
    EXPECT_EQ(r.frames, whole.frames);
    EXPECT_EQ(r.notes, whole.notes);
  }
}

// A stream that never gives a frame (noise; zeros; frames whose every field
// but the version word is zero) hands over nothing and gives up after two
// frames' worth of bytes.
TEST(HostFrameReader, AStreamWithoutFramesGivesNoneAndGivesUp) {
  std::mt19937 random(3);
  Bytes noise(6 * kHostFrameSize);
  for (auto& b : noise) b = static_cast<std::uint8_t>(random());
  Bytes blank(6 * kHostFrameSize, 0);
  Bytes versionOnly = blank;
  for (std::size_t at = 0; at < versionOnly.size(); at += kHostFrameSize) versionOnly[at] = 1;
  for (const Bytes* s : {&noise, &blank, &versionOnly}) {
    const Result r = Read(*s);
    EXPECT_TRUE(r.frames.empty());
    EXPECT_NE(r.error.find("No frame start"), std::string::npos) << r.error;
  }
}

TEST(HostFrameReader, TheFieldsOfARealFrameArePlausibleAndDamagedOnesAreNot) {
  const Bytes& good = RunFrames()[3];
  EXPECT_EQ(HostFrameFault(good.data()), nullptr);
  struct Case {
    const char* what;
    std::size_t at;
    std::uint32_t value;
  };
  const Case cases[] = {
      {"version 0", 0, 0},
      {"cycle time 0", offsetof(t_host2term, cycle_time), 0},
      {"negative ДМП count", offsetof(t_host2term, syn_data) + offsetof(t_syn2host, DMPCount), 0xFFFFFFFFu},
      {"path counter that does not run", 8 + 4 * 5, 0x80000000u},
      {"latitude not a number", offsetof(t_host2term, geo_data), 0x7FC00000u},
      {"denormal longitude", offsetof(t_host2term, geo_data) + 4, 1u},
  };
  for (const auto& c : cases) {
    Bytes bad = good;
    std::memcpy(bad.data() + c.at, &c.value, 4);
    if (c.at == 8 + 4 * 5) {  // three counters off make more than a jump
      std::memcpy(bad.data() + c.at + 8, &c.value, 4);
      std::memcpy(bad.data() + c.at + 16, &c.value, 4);
    }
    EXPECT_NE(HostFrameFault(bad.data()), nullptr) << c.what;
  }
}

}  // namespace
}  // namespace orb
