// Finding the frames of the measuring computer in a connection's bytes, with
// the frames a run of the simulated car gives: connections that start on the
// wrong byte, garbage frames that begin like a frame, a stream of no frames.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "links/host_conn.h"
#include "testing/signals/frame_synth.h"
#include "testing/signals/scenario.h"

namespace orb {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Frames of a car running a built-in scenario: along the line at a steady
// speed, or the demonstration run that starts standing and speeds up (from
// its start, or some frames on); "waiting": the demonstration car standing
// at its start until a recording, its receiver holding one time.
const std::vector<Bytes>& RunFrames(const std::string& scenario = "line", int from = 0) {
  static std::map<std::pair<std::string, int>, std::vector<Bytes>> runs;
  auto& v = runs[{scenario, from}];
  if (v.empty()) {
    const bool waiting = scenario == "waiting";
    signals::SynthOptions options;
    options.HoldUntilRecording = waiting;
    signals::FrameSynthesizer synth(signals::BuiltinScenario(waiting ? "demo" : scenario), options);
    t_host2term f{};
    for (int k = 0; k < from; ++k) synth.Next(f);
    for (int k = 0; k < 12; ++k) {
      synth.Next(f);
      if (waiting) f.geo_data.DateTime = 45672.5;
      const auto* p = reinterpret_cast<const std::uint8_t*>(&f);
      v.emplace_back(p, p + sizeof f);
    }
  }
  return v;
}

void Append(Bytes& to, const Bytes& b) { to.insert(to.end(), b.begin(), b.end()); }

struct Result {
  std::vector<int> frames;  // number of each run frame handed over, -1 for any other
  std::vector<std::string> notes;
  std::string error;
};

using Piece = std::span<const std::uint8_t>;

// The connections of one link through its reader, each connection's bytes
// given as runs (parts of frames, junk) and received in pieces of at most
// Piece bytes, as a socket gives them. With Ends, each connection's end is
// told to the reader, which then takes what the bytes held still give. One
// reader serves every call (its room is kept, as a link's is).
Result ReadConnections(const std::vector<std::vector<Piece>>& connections, std::size_t piece,
                       const std::vector<Bytes>& run, bool ends) {
  static p_host2term buf = NewHostFrame();
  static THostFrameReader reader(buf);
  Result r;
  reader.Reset();
  auto take = [&] {
    while (reader.Step() == THostFrameReader::TStep::Frame) {
      const std::string note = reader.TakeNote();
      if (!note.empty()) r.notes.push_back(note);
      int k = -1;
      for (std::size_t i = 0; i < run.size() && k < 0; ++i)
        if (std::memcmp(buf.get(), run[i].data(), kHostFrameSize) == 0) k = static_cast<int>(i);
      r.frames.push_back(k);
      reader.FrameTaken();
    }
  };
  try {
    for (const auto& connection : connections) {
      for (Piece bytes : connection) {
        for (std::size_t at = 0; at < bytes.size();) {
          take();
          auto room = reader.Room();
          const std::size_t n = std::min({room.size(), piece, bytes.size() - at});
          std::memcpy(room.data(), bytes.data() + at, n);
          reader.Received(n);
          at += n;
        }
      }
      take();
      if (ends) {
        reader.EndConnection();
        take();
        if (std::string note = reader.TakeNote(); !note.empty()) r.notes.push_back(note);
        reader.NewConnection();
      }
    }
  } catch (const EHostThreadError& e) {
    r.error = e.what();
  }
  return r;
}

// One connection's stream through a reader, its end not told.
Result Read(const Bytes& stream, std::size_t piece = 100000, const std::vector<Bytes>& run = RunFrames()) {
  return ReadConnections({{Piece(stream)}}, piece, run, false);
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

// Every byte of a frame as a connection's first byte: stepped through the
// whole frame and byte by byte around the start of each of its fields (the
// places where a shifted frame's version word, counters and cycle time
// fall on another field's values). The true frame start is found each time,
// and the frames after it come whole and unshifted.
// A car standing at its start whose receiver holds one time: its frames
// differ in little but the life of a frame start, and a connection that
// begins with a whole frame gives each frame, nothing skipped.
TEST(HostFrameReader, AStandingCarWhoseReceiverHoldsItsTimeGivesEachFrame) {
  const auto& run = RunFrames("waiting");
  std::vector<Piece> stream;
  for (int k = 0; k < 5; ++k) stream.emplace_back(run[k]);
  const Result r = ReadConnections({stream}, 100000, run, false);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.frames, Numbers(0, 5));
  EXPECT_TRUE(r.notes.empty()) << r.notes[0];
}

TEST(HostFrameReader, EveryByteOfAFrameAsTheStartFindsTheTrueFrameStart) {
  const std::size_t dsp = offsetof(t_host2term, dsp_data) + offsetof(t_dsp2term, dsp_save);
  const std::size_t syn = offsetof(t_host2term, syn_data);
  const std::size_t fields[] = {
      0, dsp, dsp + offsetof(t_dsp2term_save, TonalRes), dsp + offsetof(t_dsp2term_save, Stk),
      dsp + offsetof(t_dsp2term_save, Stk) + offsetof(TJointFrame, ADCR),
      dsp + offsetof(t_dsp2term_save, Stk) + offsetof(TJointFrame, Term), dsp + offsetof(t_dsp2term_save, Inf),
      dsp + offsetof(t_dsp2term_save, ReInf), dsp + offsetof(t_dsp2term_save, freq_25),
      dsp + offsetof(t_dsp2term_save, TP_ALSN), dsp + offsetof(t_dsp2term_save, Code_ALSN),
      dsp + offsetof(t_dsp2term_save, ADC_Samples), offsetof(t_host2term, dsp_data) + offsetof(t_dsp2term, dsp_disp),
      syn, syn + offsetof(t_syn2host, DMPCount), syn + offsetof(t_syn2host, DMPDistance),
      syn + offsetof(t_syn2host, DMPErrInfo), syn + offsetof(t_syn2host, ADC1), syn + offsetof(t_syn2host, Term),
      offsetof(t_host2term, geo_data), offsetof(t_host2term, reserved), offsetof(t_host2term, cycle_time)};
  std::vector<std::size_t> starts;
  for (std::size_t at = 1; at < kHostFrameSize; at += 997) starts.push_back(at);
  for (std::size_t at = 1; at <= 1000; at = at < 16 ? at + 1 : at * 2) starts.push_back(at);
  for (std::size_t at = 6400; at <= 6700; ++at) starts.push_back(at);
  for (std::size_t field : fields)
    for (std::size_t at = field > 12 ? field - 12 : 1; at <= field + 12 && at < kHostFrameSize; ++at)
      starts.push_back(at);
  for (std::size_t at = kHostFrameSize - 16; at < kHostFrameSize; ++at) starts.push_back(at);
  for (const auto& [scenario, from] : {std::pair<std::string, int>{"demo", 0}, {"demo", 400}, {"line", 0}}) {
    const auto& run = RunFrames(scenario, from);
    for (std::size_t start : starts) {
      SCOPED_TRACE(scenario + " from frame " + std::to_string(from) + ": start " + std::to_string(start) + " bytes into a frame");
      std::vector<Piece> stream = {Piece(run[0]).subspan(start)};
      for (int k = 1; k < 5; ++k) stream.emplace_back(run[k]);
      const Result r = ReadConnections({stream}, 100000, run, false);
      ASSERT_EQ(r.error, "");
      ASSERT_EQ(r.frames, Numbers(1, 5));
      ASSERT_EQ(r.notes.size(), 1u);
      EXPECT_NE(r.notes[0].find("пропущено " + std::to_string(kHostFrameSize - start) + " байт"), std::string::npos);
    }
    // Junk of any length before a frame start.
    std::mt19937 random(5);
    for (std::size_t junk : {std::size_t{1}, std::size_t{3}, std::size_t{6611}, std::size_t{100000}, kHostFrameSize - 1}) {
      SCOPED_TRACE(scenario + ": " + std::to_string(junk) + " bytes of junk");
      Bytes noise(junk);
      for (auto& b : noise) b = static_cast<std::uint8_t>(random());
      std::vector<Piece> stream = {Piece(noise)};
      for (int k = 1; k < 5; ++k) stream.emplace_back(run[k]);
      const Result r = ReadConnections({stream}, 100000, run, false);
      ASSERT_EQ(r.error, "");
      ASSERT_EQ(r.frames, Numbers(1, 5));
    }
  }
}

// Connections of a frame or two: what holds at the layout confirmed on the
// link (or is confirmed by the connection's own ends: whole frames from its
// first byte to its last) is taken; bytes that end without a frame are told.
TEST(HostFrameReader, ShortConnectionsGiveTheFramesTheyHoldAndTellTheRest) {
  const auto& run = RunFrames();
  const Bytes junk(1000, 0x5A);
  auto frames = [&](int from, int to) {
    std::vector<Piece> v;
    for (int k = from; k < to; ++k) v.emplace_back(run[static_cast<std::size_t>(k)]);
    return v;
  };
  auto with = [](std::vector<Piece> v, std::initializer_list<Piece> more) {
    v.insert(v.end(), more);
    return v;
  };
  struct Case {
    const char* what;
    std::vector<std::vector<Piece>> connections;
    std::vector<int> frames;
    std::vector<std::string> notes;  // a part of each note, in order
  };
  const Case cases[] = {
      {"two frames a connection", {frames(0, 2), frames(2, 4), frames(4, 6), frames(6, 8)}, Numbers(0, 8), {}},
      {"three frames, then one a connection", {frames(0, 3), frames(3, 4), frames(4, 5), frames(5, 6)}, Numbers(0, 6), {}},
      {"junk before the frame of a one-frame connection",
       {frames(0, 3), with({Piece(junk)}, {Piece(run[3])})},
       Numbers(0, 4),
       {"пропущено 1000 байт"}},
      {"a connection that ends in the middle of a frame",
       {frames(0, 3), with(frames(3, 5), {Piece(run[5]).first(100000)}), frames(6, 8)},
       {0, 1, 2, 3, 4, 6, 7},
       {"не записано 100000 байт: блок данных принят не полностью"}},
      {"a link's first connection of one frame", {frames(0, 1)}, {}, {"не записано 367808 байт: начало блока данных не подтверждено"}},
      {"a link's first connection of two frames after junk",
       {with({Piece(junk)}, {Piece(run[0]), Piece(run[1])})},
       {},
       {"не записано 736616 байт: начало блока данных не подтверждено"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (std::size_t piece : {std::size_t{4093}, kHostFrameSize}) {
      const Result r = ReadConnections(c.connections, piece, run, true);
      EXPECT_EQ(r.error, "");
      EXPECT_EQ(r.frames, c.frames);
      ASSERT_EQ(r.notes.size(), c.notes.size()) << (r.notes.empty() ? "" : r.notes[0]);
      for (std::size_t i = 0; i < c.notes.size(); ++i)
        EXPECT_NE(r.notes[i].find(c.notes[i]), std::string::npos) << r.notes[i];
    }
  }
}

// Within a connection a frame continues the one before it. Frames whose own
// fields all hold but that do not (an earlier frame sent again, a frame
// whose path counters or GPS time are those of another place or day) are
// refused with a note each, and every true frame around them comes.
TEST(HostFrameReader, AFrameThatDoesNotContinueThePreviousOneIsRefused) {
  const auto& run = RunFrames();
  const std::size_t imp = offsetof(t_host2term, dsp_data) + offsetof(t_dsp2term, dsp_save);
  const std::size_t time = offsetof(t_host2term, geo_data) + offsetof(t_geoparams, DateTime);
  auto altered = [&](int k, auto change) {
    Bytes f = run[static_cast<std::size_t>(k)];
    change(f);
    return f;
  };
  struct Case {
    const char* what;
    Bytes garbage;
    const char* fault;
  };
  const Case cases[] = {
      {"an earlier frame again", run[1], "счётчик пути не продолжает предыдущий блок"},
      {"path counters a kilometre on", altered(5, [&](Bytes& f) {
         for (int i = 0; i < kSubSamples; ++i) {
           std::uint32_t v;
           std::memcpy(&v, f.data() + imp + 4 * i, 4);
           v += 40000;
           std::memcpy(f.data() + imp + 4 * i, &v, 4);
         }
       }),
       "счётчик пути не продолжает предыдущий блок"},
      {"a GPS time of the day before", altered(5, [&](Bytes& f) {
         double t;
         std::memcpy(&t, f.data() + time, 8);
         t -= 1;
         std::memcpy(f.data() + time, &t, 8);
       }),
       "время не продолжает предыдущий блок"},
      {"a GPS time a day on", altered(5, [&](Bytes& f) {
         double t;
         std::memcpy(&t, f.data() + time, 8);
         t += 1;
         std::memcpy(f.data() + time, &t, 8);
       }),
       "время не продолжает предыдущий блок"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(HostFrameFault(c.garbage.data()), nullptr) << "the garbage's own fields hold";
    std::vector<Piece> stream;
    for (int k = 0; k < 5; ++k) stream.emplace_back(run[static_cast<std::size_t>(k)]);
    stream.emplace_back(c.garbage);
    for (int k = 5; k < 10; ++k) stream.emplace_back(run[static_cast<std::size_t>(k)]);
    const Result r = ReadConnections({stream}, 100000, run, false);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.frames, Numbers(0, 10));
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_NE(r.notes[0].find(std::string("блок данных отвергнут (") + c.fault + "), пропущено 367808 байт"),
              std::string::npos)
        << r.notes[0];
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
