#include "links/host_conn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "links/tests/host_peer.h"
#include "platform/binary.h"
#include "testing/net_peer.h"
#include "testing/time_scale.h"

namespace orb {
namespace {

using namespace std::chrono_literals;
using links_test::ClosedPort;
using links_test::FrameNumber;
using links_test::LoopbackHost;
using links_test::MakeFrameBytes;
using links_test::MakeFramesBytes;

// What the main form does with the link: keeps the newest frame by swapping
// buffers and writes down every state.
struct MainSide {
  ManualDispatcher dispatcher;
  p_host2term own = NewHostFrame();
  std::vector<int> frames;                    // number of each frame received
  std::vector<const t_host2term*> given;      // buffer handed to the link at each swap
  std::vector<const t_host2term*> received;   // buffer the link filled, per frame
  std::vector<TConnState> states;
  std::vector<std::pair<TConnState, NetClock::time_point>> stamped;

  void Attach(THostThread& link, int frameCount = 16) {
    link.OnDataComplete = [this, frameCount](p_host2term& in) {
      EXPECT_TRUE(dispatcher.IsMainThread());
      received.push_back(in.get());
      std::swap(in, own);
      given.push_back(in.get());
      frames.push_back(FrameNumber(*own, frameCount));
    };
    link.OnStatus = [this](TConnState s) {
      EXPECT_TRUE(dispatcher.IsMainThread());
      states.push_back(s);
      stamped.emplace_back(s, NetClock::now());
    };
  }
  // Attaches and starts the link, and has the host take its connection.
  bool Connect(THostThread& link, LoopbackHost& host) {
    Attach(link);
    link.Start();
    return host.Accept();
  }
  bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds t = 10s) {
    return dispatcher.PumpUntil(pred, t);
  }
  bool SawState(TConnState s, std::size_t from = 0) const {
    return std::find(states.begin() + static_cast<long>(from), states.end(), s) != states.end();
  }
};

// A link attached to the main side, to a peer on loopback; not started.
class HostLink : public ::testing::Test {
 protected:
  HostLink() {
    main.Attach(link);
    link.OnExceptMessage = [this](TProtocolExceptSource, TProtocolExceptType, const std::string& where,
                                  const std::string& what) { journal.push_back(where + ": " + what); };
  }
  // The link started and frames 0 to 2 of the measuring computer handed
  // over (a connection's first frame comes once two more confirm its start).
  void StartWithFrameZero() {
    link.Start();
    ASSERT_TRUE(host.Accept());
    ASSERT_TRUE(host.Send(MakeFramesBytes(0, 3)));
    ASSERT_TRUE(main.PumpUntil([&] { return main.frames.size() == 3; }));
  }
  // Frames 4 to 6 sent on the connection made again arrive whole, after 0 to 2.
  void ExpectFrameTwoAfterZero() {
    ASSERT_TRUE(host.Send(MakeFramesBytes(4, 3)));
    ASSERT_TRUE(main.PumpUntil([&] { return main.frames.size() == 6; }));
    EXPECT_EQ(main.frames, (std::vector<int>{0, 1, 2, 4, 5, 6}));
  }
  MainSide main;
  LoopbackHost host;
  THostThread link{main.dispatcher, "127.0.0.1", host.Port()};
  // What the link told its journal.
  std::vector<std::string> journal;
};

TEST_F(HostLink, FramesArrivingInSmallPiecesAreAssembledInPlaceAndHandedOverBySwapping) {
  link.Start();
  ASSERT_TRUE(host.Accept());
  ASSERT_TRUE(main.PumpUntil([&] { return link.Connected() && main.SawState(stWork); }));
  ASSERT_EQ(main.states.size(), 3u);
  EXPECT_EQ(main.states[0], stConnect);
  EXPECT_TRUE(main.states[1] == stWaitConn || main.states[1] == stWaitOpen);
  EXPECT_EQ(main.states[2], stWork);

  // Three and a half frames in pieces of 1 to 7000 bytes, then the rest
  // (the first frame comes once two more confirm the connection's start).
  const std::vector<std::uint8_t> stream = MakeFramesBytes(0, 4);
  const std::size_t firstPart = 3 * kHostFrameSize + kHostFrameSize / 2;
  std::mt19937 rng(1234);
  orb::testing::SetNoDelay(host.Client(), true);
  std::thread sender([&] {
    std::size_t pos = 0;
    while (pos < firstPart) {
      std::size_t n = std::min<std::size_t>(firstPart - pos, std::uniform_int_distribution<std::size_t>(1, 7000)(rng));
      if (pos < 3000) n = 1;  // a run of one-byte pieces
      ASSERT_TRUE(host.Send(std::span(stream).subspan(pos, n)));
      pos += n;
    }
  });
  ASSERT_TRUE(main.PumpUntil([&] { return main.frames.size() >= 3; }));
  sender.join();
  main.dispatcher.PumpFor(50ms);
  EXPECT_EQ(main.frames.size(), 3u) << "a frame was handed over before its last byte";
  ASSERT_TRUE(host.Send(std::span(stream).subspan(firstPart)));
  ASSERT_TRUE(main.PumpUntil([&] { return main.frames.size() >= 4; }));

  EXPECT_EQ(main.frames, (std::vector<int>{0, 1, 2, 3}));
  // The buffer given at a swap is the one the next frame is received into.
  ASSERT_EQ(main.received.size(), 4u);
  for (std::size_t k = 1; k < 4; ++k) EXPECT_EQ(main.received[k], main.given[k - 1]) << k;
  EXPECT_NE(main.received[0], main.received[1]);
}

TEST_F(HostLink, MessagesQueuedBeforeTheLinkIsUpGoOutInOrderThroughAFullSocket) {

  std::vector<std::uint8_t> big(5'000'000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 31 + 5);
  const std::uint8_t small[] = {1, 2, 3, 4, 5, 6, 7};

  link.BeginStream(kSigSAUT);  // unfinished: the next BeginStream discards it
  link.WriteStream(small, 7);
  link.BeginStream(kSigCTRL);
  link.WriteStream(small, 7);
  link.EndStream();
  link.EndStream();  // nothing open: queues nothing
  link.BeginStream(MakeSignature('E', 'M', 'P', 'T'));
  link.EndStream();
  link.BeginStream(kSigSAUT);
  link.WriteStream(big.data(), 1'000'000);
  link.WriteStream(big.data() + 1'000'000, static_cast<int>(big.size() - 1'000'000));
  link.EndStream();
  EXPECT_EQ(link.PendingStreams(), 3u);
  EXPECT_THROW(link.WriteStream(small, -1), ERangeError);

  link.Start();
  ASSERT_TRUE(host.Accept());
  // Read slowly at first so the link meets a full socket.
  std::vector<std::uint8_t> got(8 + 7 + 8 + 8 + big.size());
  std::thread reader([&] {
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(host.Receive(got, 20s));
  });
  ASSERT_TRUE(main.PumpUntil([&] { return link.PendingStreams() == 0; }, 20s));
  reader.join();

  auto u32 = [&](std::size_t off) { return GetLE<std::uint32_t>(got, off); };
  EXPECT_EQ(u32(0), 0x4C525443u);
  EXPECT_EQ(got[0], 'C');
  EXPECT_EQ(u32(4), 7u);
  EXPECT_EQ(std::vector<std::uint8_t>(got.begin() + 8, got.begin() + 15), std::vector<std::uint8_t>(small, small + 7));
  EXPECT_EQ(u32(15), MakeSignature('E', 'M', 'P', 'T'));
  EXPECT_EQ(u32(19), 0u);
  EXPECT_EQ(u32(23), kSigSAUT);
  EXPECT_EQ(u32(27), big.size());
  EXPECT_TRUE(std::equal(big.begin(), big.end(), got.begin() + 31));
}

TEST(HostThread, ARefusedLinkRetriesWithABackOffWithoutBlockingAndComesUpWhenThePeerAppears) {
  MainSide main;
  const std::uint16_t port = ClosedPort();
  THostThread link(main.dispatcher, "127.0.0.1", port);
  main.Attach(link);
  link.Start();

  // The main thread is busy: the link does not wait for it to take the states
  // (waited for, within a bound, so that a loaded machine does not fail it).
  const auto until = NetClock::now() + 10s;
  while (main.dispatcher.Pending() < 6u && NetClock::now() < until) std::this_thread::sleep_for(10ms);
  EXPECT_GE(main.dispatcher.Pending(), 6u);
  main.dispatcher.Pump();
  ASSERT_GE(main.states.size(), 6u);
  const std::vector<TConnState> cycle = {stWaitConn, stConnBreak, stConnect};
  EXPECT_EQ(main.states[0], stConnect);
  for (std::size_t i = 1; i + 3 <= main.states.size(); i += 3) {
    EXPECT_EQ(std::vector<TConnState>(main.states.begin() + i, main.states.begin() + i + 3), cycle) << i;
  }
  EXPECT_NE(link.LastError().find("4: "), std::string::npos) << link.LastError();

  // Attempts are at least 100 ms apart: four of them span 300 ms (less what
  // the delivery of the first may have been late); and they back off: the
  // pause after a failure doubles from 100 ms, so after the two failures
  // before the mark and two more the next one waits 1,6 s at least.
  std::size_t mark = main.stamped.size();
  auto attempts = [&] {
    std::vector<NetClock::time_point> t;
    for (std::size_t i = mark; i < main.stamped.size(); ++i) {
      if (main.stamped[i].first == stWaitConn) t.push_back(main.stamped[i].second);
    }
    return t;
  };
  ASSERT_TRUE(main.PumpUntil([&] { return attempts().size() >= 4; }));
  auto t = attempts();
  EXPECT_GE(t[3] - t[0], 270ms);
  EXPECT_GE(t[3] - t[2], 1500ms);

  LoopbackHost host(port);
  ASSERT_TRUE(host.Accept());
  EXPECT_TRUE(main.PumpUntil([&] { return link.Connected() && main.SawState(stWork); }));
}

TEST(HostThread, AFrameCutShortByABreakIsDroppedAndTheLinkComesBackOnANewConnection) {
  struct Case {
    const char* name;
    bool reset;
  };
  for (const Case c : {Case{"close", false}, Case{"reset", true}}) {
    SCOPED_TRACE(c.name);
    MainSide main;
    LoopbackHost host;
    THostThread link(main.dispatcher, "127.0.0.1", host.Port());
    ASSERT_TRUE(main.Connect(link, host));
    auto f3 = MakeFrameBytes(3);
    ASSERT_TRUE(host.Send(MakeFramesBytes(0, 3)));
    ASSERT_TRUE(host.Send(std::span(f3).first(100'000)));
    ASSERT_TRUE(main.PumpUntil([&] { return main.frames.size() == 3; }));
    main.dispatcher.PumpFor(20ms);
    std::size_t before = main.states.size();
    if (c.reset) {
      host.Reset();
    } else {
      host.Close();
    }
    ASSERT_TRUE(main.PumpUntil([&] { return main.SawState(stConnect, before); }));

    ASSERT_TRUE(host.Accept());
    ASSERT_TRUE(host.Send(MakeFramesBytes(4, 3)));
    ASSERT_TRUE(main.PumpUntil([&] { return main.frames.size() == 6; }));
    EXPECT_EQ(main.frames, (std::vector<int>{0, 1, 2, 4, 5, 6}));
    EXPECT_TRUE(link.Connected());
  }
}

// A peer that closes an idle link has broken it: the break is reported
// first, then the link connects again.
TEST_F(HostLink, APeerClosingAnIdleLinkBreaksItAndItReconnects) {
  link.Start();
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(host.Accept()) << round;
    ASSERT_TRUE(host.Send(MakeFramesBytes(static_cast<std::uint32_t>(3 * round), 3)));
    ASSERT_TRUE(main.PumpUntil([&] { return main.frames.size() == static_cast<std::size_t>(3 * round + 3); }));
    main.dispatcher.PumpFor(50ms);  // the link waits for data
    std::size_t before = main.states.size();
    host.Close();
    ASSERT_TRUE(main.PumpUntil([&] { return main.SawState(stConnect, before); }));
    ASSERT_GT(main.states.size(), before + 1);
    EXPECT_EQ(main.states[before], stConnBreak);
    EXPECT_EQ(main.states[before + 1], stConnect);
  }
  EXPECT_EQ(main.frames, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

// A peer that sends a frame or two a connection and closes it: every frame
// is handed over, the first connection's two confirmed by its own ends, the
// later ones' by the layout confirmed on the link. On a new link a lone
// frame cannot be confirmed: the journal says what was not recorded.
TEST_F(HostLink, ShortConnectionsHandOverTheirFramesAndTheJournalTellsTheRest) {
  link.Start();
  const std::vector<std::uint32_t> perConnection = {2, 2, 1, 2, 1};
  std::uint32_t k = 0;
  for (std::uint32_t n : perConnection) {
    ASSERT_TRUE(host.Accept(10000)) << k;
    ASSERT_TRUE(host.Send(MakeFramesBytes(k, n)));
    k += n;
    host.Close();
    ASSERT_TRUE(main.PumpUntil([&] { return main.frames.size() == k; })) << k;
  }
  std::vector<int> all(k);
  for (std::uint32_t i = 0; i < k; ++i) all[i] = static_cast<int>(i);
  EXPECT_EQ(main.frames, all);
  EXPECT_TRUE(journal.empty()) << journal.front();

  MainSide other;
  LoopbackHost otherHost;
  THostThread lone{other.dispatcher, "127.0.0.1", otherHost.Port()};
  other.Attach(lone);
  std::vector<std::string> told;
  lone.OnExceptMessage = [&](TProtocolExceptSource, TProtocolExceptType, const std::string&, const std::string& what) {
    told.push_back(what);
  };
  lone.Start();
  ASSERT_TRUE(otherHost.Accept());
  ASSERT_TRUE(otherHost.Send(MakeFramesBytes(0, 1)));
  otherHost.Close();
  ASSERT_TRUE(other.PumpUntil([&] { return !told.empty(); }));
  EXPECT_TRUE(other.frames.empty());
  EXPECT_NE(told[0].find("не записано 367808 байт: начало блока данных не подтверждено"), std::string::npos) << told[0];
  lone.Terminate();
  lone.WaitFor();
}

// A peer that takes each connection and closes it at once is not asked again
// and again: the attempts back off as after a refusal; only a frame received
// brings the pause back to its shortest.
TEST_F(HostLink, APeerThatAcceptsAndClosesIsAskedWithABackOffUntilAFrameComes) {
  link.Start();
  std::vector<NetClock::time_point> accepted;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(host.Accept(10000)) << i;
    accepted.push_back(NetClock::now());
    host.Close();
    main.dispatcher.PumpFor(1ms);
  }
  // Pauses of 100, 200, 400 and 800 ms at least (the connect's own 100 ms aside).
  EXPECT_GE(accepted[4] - accepted[3], 750ms);
  EXPECT_GE(accepted[4] - accepted[0], 1400ms);

  // A frame on the next connection: the following close is answered at once.
  ASSERT_TRUE(host.Accept(10000));
  ASSERT_TRUE(host.Send(MakeFramesBytes(0, 3)));
  ASSERT_TRUE(main.PumpUntil([&] { return main.frames.size() == 3; }));
  const auto closed = NetClock::now();
  host.Close();
  ASSERT_TRUE(host.Accept(10000));
  EXPECT_LT(NetClock::now() - closed, std::min<NetClock::duration>(testing::Scaled(700ms), 1500ms));
}

// Seven stray bytes after frame 20: frame 21 is found again after them and
// every later frame comes whole; the journal hears once of the 7 bytes; no
// frame made of stray bytes reaches the main thread.
TEST_F(HostLink, StrayBytesBetweenFramesAreSkippedAndTheFramesAfterThemComeWhole) {
  constexpr int kFrames = 26;
  main.Attach(link, kFrames);
  link.Start();
  ASSERT_TRUE(host.Accept());
  const std::uint8_t stray[7] = {0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02, 0x03};
  std::thread sender([&] {
    for (int k = 0; k < kFrames; ++k) {
      ASSERT_TRUE(host.Send(MakeFrameBytes(static_cast<std::uint32_t>(k))));
      if (k == 20) {
        ASSERT_TRUE(host.Send(stray));
      }
    }
  });
  ASSERT_TRUE(main.PumpUntil([&] { return main.frames.size() >= static_cast<std::size_t>(kFrames); }, 30s));
  sender.join();
  std::vector<int> expected;
  for (int k = 0; k < kFrames; ++k) expected.push_back(k);
  EXPECT_EQ(main.frames, expected);
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_NE(journal[0].find("пропущено 7 байт"), std::string::npos) << journal[0];
  EXPECT_TRUE(link.Connected());
  EXPECT_FALSE(main.SawState(stConnBreak));
}

// Junk at a connection's start (here 1000 bytes, and one byte of a frame
// start among them), and a frame cut short by the next one: the frame start
// is found at the start as it is inside the stream, the cut frame is
// refused, every whole frame comes, the journal hears once of each, and the
// link stays up.
TEST_F(HostLink, JunkAtTheStartAndACutFrameAreRefusedAndEveryWholeFrameComes) {
  constexpr int kFrames = 8;
  main.Attach(link, kFrames);
  link.Start();
  ASSERT_TRUE(host.Accept());
  std::vector<std::uint8_t> junk(1000);
  std::mt19937 random(5);
  for (auto& b : junk) b = static_cast<std::uint8_t>(random());
  junk[500] = 0x03;  // the first byte of the version word
  std::thread sender([&] {
    ASSERT_TRUE(host.Send(junk));
    for (int k = 0; k < kFrames; ++k) {
      const std::vector<std::uint8_t> frame = MakeFrameBytes(static_cast<std::uint32_t>(k));
      ASSERT_TRUE(host.Send(k == 4 ? std::span(frame).first(100000) : std::span(frame)));
    }
  });
  ASSERT_TRUE(main.PumpUntil([&] { return main.frames.size() >= static_cast<std::size_t>(kFrames - 1); }, 30s));
  sender.join();
  EXPECT_EQ(main.frames, (std::vector<int>{0, 1, 2, 3, 5, 6, 7}));
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_NE(journal[0].find("пропущено 1000 байт"), std::string::npos) << journal[0];
  EXPECT_NE(journal[1].find("пропущено 100000 байт"), std::string::npos) << journal[1];
  EXPECT_TRUE(link.Connected());
  EXPECT_FALSE(main.SawState(stConnBreak));
}

// A stream that has lost its frames for good (no frame start within two
// frames) is broken and made again; the new connection starts clean.
TEST_F(HostLink, AStreamWithoutFrameStartsIsBrokenAndMadeAgain) {
  ASSERT_NO_FATAL_FAILURE(StartWithFrameZero());
  std::vector<std::uint8_t> noise(4 * kHostFrameSize, 0x55);
  std::thread sender([&] { host.Send(noise); });
  ASSERT_TRUE(main.PumpUntil([&] { return main.SawState(stConnBreak); }, 20s));
  sender.join();
  EXPECT_NE(link.LastError().find("No frame start"), std::string::npos) << link.LastError();
  ASSERT_TRUE(host.Accept(10000));
  ExpectFrameTwoAfterZero();
}

TEST_F(HostLink, APeerSilentInTheMiddleOfAFrameBreaksTheLinkAfterTheDataTimeOut) {
  link.SetDataTimeOut(testing::Scaled(300ms));
  ASSERT_NO_FATAL_FAILURE(StartWithFrameZero());
  // Between frames silence is no fault.
  std::size_t before = main.states.size();
  main.dispatcher.PumpFor(testing::Scaled(600ms));
  EXPECT_FALSE(main.SawState(stConnBreak, before));

  auto f3 = MakeFrameBytes(3);
  ASSERT_TRUE(host.Send(std::span(f3).first(100'000)));
  const auto stalled = NetClock::now();
  ASSERT_TRUE(main.PumpUntil([&] { return main.SawState(stConnBreak, before); }, testing::Scaled(5s)));
  EXPECT_GE(NetClock::now() - stalled, 250ms);
  // Either bound says so: the silence after the last byte, or the frame not
  // whole since its first (on a busy machine the 100 000 bytes may arrive
  // over a while, and the second bound is then reached first).
  const std::string& error = link.LastError();
  EXPECT_TRUE(error.find("middle of a frame") != std::string::npos ||
              error.find("No whole frame") != std::string::npos)
      << error;

  // The link is made again and the next connection starts with a whole frame.
  ASSERT_TRUE(host.Accept());
  ExpectFrameTwoAfterZero();
}

// A peer that drips a byte every 10 ms never completes a frame: the link
// breaks within the data time-out of the frame's first byte (the bytes keep
// coming, so no pause is long enough to tell).
TEST_F(HostLink, APeerDrippingBytesBreaksTheLinkWithinTheDataTimeOut) {
  link.SetDataTimeOut(testing::Scaled(300ms));
  link.Start();
  ASSERT_TRUE(host.Accept());
  ASSERT_TRUE(main.PumpUntil([&] { return link.Connected(); }));
  std::atomic<bool> stop{false};
  std::thread drip([&] {
    const std::uint8_t b = 0x42;
    while (!stop && host.Send(std::span(&b, 1))) std::this_thread::sleep_for(10ms);
  });
  const auto started = NetClock::now();
  const bool broke = main.PumpUntil([&] { return main.SawState(stConnBreak); }, testing::Scaled(5s));
  stop = true;
  drip.join();
  ASSERT_TRUE(broke);
  EXPECT_LT(NetClock::now() - started, testing::Scaled(2s));
  EXPECT_NE(link.LastError().find("No whole frame"), std::string::npos) << link.LastError();
  EXPECT_TRUE(main.frames.empty());
}

TEST_F(HostLink, APeerThatTakesNothingBreaksTheLinkAndThePartlySentMessageGoesAgainWhole) {
  link.SetDataTimeOut(testing::Scaled(300ms));
  link.Start();
  ASSERT_TRUE(host.Accept());
  ASSERT_TRUE(main.PumpUntil([&] { return link.Connected(); }));
  // More than the sockets of both ends hold, in messages of 4 MB.
  std::vector<std::uint8_t> chunk(4u << 20, 0x5A);
  for (int i = 0; i < 3; ++i) {
    link.BeginStream(kSigSAUT);
    link.WriteStream(chunk.data(), static_cast<int>(chunk.size()));
    link.EndStream();
  }
  std::size_t before = main.states.size();
  ASSERT_TRUE(main.PumpUntil([&] { return main.SawState(stConnBreak, before); }, 10s));
  EXPECT_NE(link.LastError().find("took no data"), std::string::npos) << link.LastError();
  ASSERT_GE(link.PendingStreams(), 1u);

  ASSERT_TRUE(host.Accept());
  std::uint8_t header[8];
  std::thread reader([&] { EXPECT_TRUE(host.Receive(header, 5s)); });
  main.dispatcher.PumpUntil([&] { return false; }, 300ms);
  reader.join();
  EXPECT_EQ(GetLE<std::uint32_t>(header, 0), kSigSAUT);
  EXPECT_EQ(GetLE<std::uint32_t>(header, 4), chunk.size());
}

TEST_F(HostLink, AFullOutQueueDropsNewMessagesAndTellsTheJournalOnce) {
  link.SetOutQueueLimit(1000);
  const std::uint8_t payload[392] = {};
  auto queue = [&](char last) {
    link.BeginStream(MakeSignature('M', 'S', 'G', last));
    link.WriteStream(payload, sizeof payload);
    link.EndStream();
  };
  queue('1');
  queue('2');
  queue('3');  // 1200 bytes would not fit
  queue('4');
  EXPECT_EQ(link.PendingStreams(), 2u);
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_NE(journal[0].find("MSG3"), std::string::npos) << journal[0];

  // Once the queue has room, messages are taken again, and the next overflow
  // is told again.
  link.Start();
  ASSERT_TRUE(host.Accept());
  std::vector<std::uint8_t> got(800);
  std::thread reader([&] { EXPECT_TRUE(host.Receive(got, 5s)); });
  ASSERT_TRUE(main.PumpUntil([&] { return link.PendingStreams() == 0; }));
  reader.join();
  EXPECT_EQ(GetLE<std::uint32_t>(got, 0), MakeSignature('M', 'S', 'G', '1'));
  EXPECT_EQ(GetLE<std::uint32_t>(got, 400), MakeSignature('M', 'S', 'G', '2'));
  queue('5');
  queue('6');
  queue('7');
  EXPECT_EQ(journal.size(), 2u);
}

TEST(HostThread, EndingTheLinkWhileItWaitsToHandOverAFrameCompletesWithTheBrokenState) {
  MainSide main;
  LoopbackHost host;
  {
    THostThread link(main.dispatcher, "127.0.0.1", host.Port());
    ASSERT_TRUE(main.Connect(link, host));
    ASSERT_TRUE(host.Send(MakeFramesBytes(0, 3)));
    // Do not pump: the link thread now waits in the hand-over.
    for (int i = 0; i < 500 && main.dispatcher.Pending() < 4; ++i) std::this_thread::sleep_for(2ms);
  }  // the destructor serves the hand-over while it waits for the thread
  EXPECT_EQ(main.frames, std::vector<int>{0});
  ASSERT_FALSE(main.states.empty());
  EXPECT_EQ(main.states.back(), stConnBreak);
  std::size_t seen = main.states.size();
  main.dispatcher.Pump();  // deliveries still queued find nothing left to deliver
  EXPECT_EQ(main.states.size(), seen);
}

TEST(HostThread, ALinkEndsWithTheBrokenStateAndABadAddressIsRefused) {
  MainSide main;
  {
    THostThread link(main.dispatcher, "127.0.0.1", ClosedPort());
    main.Attach(link);
    link.Start();
    main.dispatcher.PumpFor(150ms);
  }
  EXPECT_EQ(main.states.back(), stConnBreak);
  EXPECT_THROW(THostThread(main.dispatcher, "10.0.0", 705), EHostThreadError);
}

}  // namespace
}  // namespace orb
