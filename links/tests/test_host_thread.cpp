/*
 * Checks how operator settings become control words, and how the link's owner sends them and
 * receives frames over a real loopback connection. The word builders are tested alone, from a
 * table of settings and expected values. The other tests share a fixture that joins a TMainHOSTThd
 * to a listening peer; frames and state changes reach its callbacks while the test thread pumps
 * the dispatcher. A test must therefore connect first, and pump before it looks at what has
 * arrived.
 */
#include "links/host_thread.h"

#include <gtest/gtest.h>

#include <functional>

#include "links/tests/host_peer.h"
#include "platform/binary.h"

namespace orb {
namespace {

using namespace std::chrono_literals;
using links_test::FrameNumber;
using links_test::LoopbackHost;
using links_test::MakeFrameBytes;
using links_test::MakeFramesBytes;

struct WordsCase {
  const char* name;
  bool noSAUT;  // every SAUT channel off before the change
  std::function<void(THostControlSettings&)> change;
  // Expected results in the order the loop compares them; in inf1 the upper and lower halves are
  // equal in these cases.
  std::uint32_t inf0, inf1, inf2, uzpo, syn;
};

TEST(HostControlWords, AreBuiltFromTheSettings) {
  using S = THostControlSettings;
  // In Inf0 the carriers 25, 50 and 75 Hz give 1, 2 and 4, ALS-EN adds 0x10, and channel 2 moves
  // the sum up 16 bits: 50 Hz with ALS-EN is 0x12, so 0x00120000 on channel 2. The SAUT channels
  // that are on by default add 0x7E0, hence 0x7E2 in the first case.
  const WordsCase cases[] = {
      {"defaults", false, [](S&) {}, 0x000007E2, 0x00110011, 0x00000001, 0, 0x00020020},
      {"50 Hz on channel 2 with ALS-EN, no SAUT", true, [](S& s) { s.Work_Ch = 1; s.ALS_EN = true; },
       0x00120000, 0x00310031, 0x00010000, 0x1, 0x00020020},
      {"ALSN filter 0, ALS-EN filter 1", true, [](S& s) { s.ALS_EN = true; s.FilterOnALS_EN = 1; },
       0x00000012, 0x00510051, 0x00000002, 0, 0x00020020},
      {"ALSN off, detection by hardware for ALS-EN, raw SAUT", true,
       [](S& s) { s.ALSN = false; s.DetectALS_EN = 1; s.RecSAUTRaw = true; },
       0x00000800, 0x00000000, 0x00000008, 0, 0x00020020},
      {"ALSN detector 1, 25 Hz with gain, amplifier of the tonal channel", true,
       [](S& s) { s.DetectALSN = 1; s.SelectHz = 25; s.BoostUZPO_25 = 1; s.BoostUZPO_TRC = 1; s.SelSAUT.SAUT_13 = true; },
       0x00000401, 0x00180018, 0x00000001, 0x0000000A, 0x00020020},
      {"75 Hz on channel 2, gains by carrier; filters 2 leave the words alone", true,
       [](S& s) {
         // The UZPO word 0x15 is the channel bit 0x1, the tonal gain 0x4 and the carrier gain
         // 0x10. On channel 1 the same two gains are 0x2 and 0x8, which makes the 0xA of the 25 Hz
         // case.
         s.Work_Ch = 1; s.SelectHz = 75; s.BoostUZPO_75 = 1; s.BoostUZPO_TRC = 1;
         s.FilterOnALSN = 2; s.DetectALS_EN = 2;
       },
       0x00040000, 0x00100010, 0x00000000, 0x00000015, 0x00020020},
      {"an unknown carrier selects 50 Hz and no gain", true, [](S& s) { s.SelectHz = 60; s.BoostUZPO_50 = 1; },
       0x00000002, 0x00110011, 0x00000001, 0, 0x00020020},
      {"ALS-EN on a КСКП of type 5 takes the 175 Hz gain; kind 2 fixes the channel bit", true,
       [](S& s) { s.ALS_EN = true; s.TypeKSKP = 5; s.BoostUZPO_175 = 1; s.TypeWagon = 2; },
       0x00000012, 0x00310031, 0x00000001, 0x00000009, 0x00020020},
      {"synchroniser: correction, drawing by time, low resolution, one channel", false,
       [](S& s) { s.CorrectionDPM = 1; s.DrawingByTimeDMP = true; s.ResolutionDMP = rdmpLow; s.NumChannelsSyn = 1; },
       0x000007E2, 0x00110011, 0x00000001, 0, 0x00010018},
      {"synchroniser: no channel count behaves as three", false, [](S& s) { s.NumChannelsSyn = 0; s.CorrectionDPM = 2; },
       0x000007E2, 0x00110011, 0x00000001, 0, 0x00030020},
      {"synchroniser: three channels", false, [](S& s) { s.NumChannelsSyn = 3; },
       0x000007E2, 0x00110011, 0x00000001, 0, 0x00030020},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    THostControlSettings s;
    // Cleared before the change runs, so that a case can switch a single channel back on, as the
    // one with SAUT_13 does.
    if (c.noSAUT) s.SelSAUT = TEnabledSAUT{false, false, false, false, false, false};
    c.change(s);
    EXPECT_EQ(BuildInf0Word(s), c.inf0);
    EXPECT_EQ(BuildInf1Word(s), c.inf1);
    EXPECT_EQ(BuildInf2Word(s), c.inf2);
    EXPECT_EQ(BuildUZPOWord(s), c.uzpo);
    EXPECT_EQ(BuildSynWord(s), c.syn);
  }
}

// The owner with a measuring computer on 127.0.0.1 that reads what it gets.
class HostOwner : public ::testing::Test {
 protected:
  void Connect() {
    owner_ = std::make_unique<TMainHOSTThd>(
        dispatcher_, "127.0.0.1", host_.Port(),
        [this](p_host2term& in) {
          // Keeps the new frame and gives the link the previously held buffer in exchange, so no
          // frame is copied.
          std::swap(in, frame_);
          ++frames_;
        },
        [this](TConnState s) { states_.push_back(s); });
    ASSERT_TRUE(host_.Accept());
    ASSERT_TRUE(dispatcher_.PumpUntil([&] { return owner_->Link()->Connected(); }, 5s));
  }
  // The next CTRL message the measuring computer receives.
  std::vector<std::uint8_t> NextMessage() {
    std::vector<std::uint8_t> m(kCtrlMessageSize);
    // Receiving blocks, so it has a thread of its own while this one pumps the queue out. With two
    // messages queued both may leave now; the second then waits in the socket for the next call.
    std::thread reader([&] { EXPECT_TRUE(host_.Receive(m)); });
    dispatcher_.PumpUntil([&] { return owner_->Link()->PendingStreams() == 0; }, 5s);
    // The buffer belongs to the reader until it has joined.
    reader.join();
    EXPECT_EQ(GetLE<std::uint32_t>(m, 0), kSigCTRL);
    EXPECT_EQ(GetLE<std::uint32_t>(m, 4), sizeof(TFromTermData));
    // The 8 header bytes are dropped, so offsets in the tests count from the start of the record.
    return std::vector<std::uint8_t>(m.begin() + 8, m.end());
  }

  ManualDispatcher dispatcher_;
  LoopbackHost host_;
  p_host2term frame_ = NewHostFrame();
  int frames_ = 0;
  std::vector<TConnState> states_;
  std::unique_ptr<TMainHOSTThd> owner_;  // goes first: its callbacks use the members above
};

TEST_F(HostOwner, SendsTheWholeControlRecordWithTheWordsThresholdsAndCaptureFlag) {
  Connect();
  THostControlSettings s;
  for (int c = 0; c < 2; ++c) {
    // Thresholds that tell their place: row 1, column 3 is 1000 * 2 + 10 * 3 = 2030, expected in
    // word 12 of the first message.
    for (int f = 0; f < 5; ++f) s.Hold_SAUT[c][f] = 1000u * (c + 1) + 10u * f;
  }
  s.BoostSAUT = 7;
  s.Work_Ch = 1;
  s.BoostUZPO_50 = 1;
  owner_->SetJLS_Part(0xABCD0012);  // stored, not sent
  owner_->SetSynCtrlWord(0x55);
  EXPECT_EQ(owner_->SynCtrlWord(), 0x55u);
  EXPECT_EQ(owner_->FromTermData().SYN_Part.SynParams.CtrlWord, 0x55u);
  EXPECT_EQ(owner_->Link()->PendingStreams(), 0u);
  std::uint8_t grace = 0;
  owner_->SendWordsOfManage(s, true, grace);
  EXPECT_EQ(grace, kEchoGraceFrames);
  s.TypeWagon = 2;  // the fixed channel takes the thresholds of row 0
  owner_->SendWordsOfManage(s, false, grace);
  EXPECT_EQ(owner_->Link()->PendingStreams(), 2u);

  for (int send = 0; send < 2; ++send) {
    SCOPED_TRACE(send);
    auto p = NextMessage();
    auto inf = [&](int i) { return GetLE<std::uint32_t>(p, 4 * i); };
    const std::uint32_t row = send == 0 ? 2000 : 1000;
    // Compared with the owner's latest word for both messages, which works because the change of
    // TypeWagon between the sends leaves Inf_0 as it was.
    EXPECT_EQ(inf(0), owner_->WordOfManage().Inf_0);
    EXPECT_EQ(inf(1), 0x00110011u);
    EXPECT_EQ(inf(2), 0x00010000u);
    // Column 0 goes to word 14, after columns 1 to 4 in words 10 to 13.
    EXPECT_EQ(inf(14), row + 0);
    EXPECT_EQ(inf(10), row + 10);
    EXPECT_EQ(inf(11), row + 20);
    EXPECT_EQ(inf(12), row + 30);
    EXPECT_EQ(inf(13), row + 40);
    EXPECT_EQ(inf(15), 7u);
    EXPECT_EQ(inf(127), send == 0 ? 1u : 0u);
    for (int i : {3, 9, 16, 126}) EXPECT_EQ(inf(i), 0u) << i;
    // The 0x55 stored earlier is gone: sending replaces it with the word built from the settings.
    EXPECT_EQ(GetLE<std::uint32_t>(p, 512), 0x00020020u);                         // CtrlWord
    EXPECT_EQ(GetLE<std::uint32_t>(p, 524), 0x11u);  // UZPOCmd: channel bit and 50 Hz gain of channel 2
    EXPECT_EQ(std::count(p.begin() + 528, p.begin() + 592, 0), 64);                // UU_Part
    EXPECT_EQ(GetLE<std::uint32_t>(p, 592), 0xABCD0012u);                          // JLS_Part
  }

  // The synchroniser word alone.
  s.CorrectionDPM = 1;
  owner_->WordToSyn(s);
  auto p = NextMessage();
  // The correction adds 0x8 to the default 0x00020020.
  EXPECT_EQ(GetLE<std::uint32_t>(p, 512), 0x00020028u);
  EXPECT_EQ(owner_->WordOfManage().CmdSyn, 0x00020028u);
  EXPECT_EQ(owner_->FromTermData().SYN_Part.SynParams.CtrlWord, 0x00020028u);
}

TEST_F(HostOwner, AnInvalidWorkingChannelChangesAndSendsNothing) {
  Connect();
  THostControlSettings s;
  std::uint8_t grace = 0;
  owner_->SendWordsOfManage(s, false, grace);
  // Copies, not references, so that the comparison after the throw is with the state before it.
  TWordOfManage before = owner_->WordOfManage();
  TFromTermData record = owner_->FromTermData();
  grace = 1;
  s.Work_Ch = 2;
  // Would add 0x10 to Inf_0, so a word stored before the channel is checked would show.
  s.ALS_EN = true;
  EXPECT_THROW(owner_->SendWordsOfManage(s, true, grace), ERangeError);
  EXPECT_EQ(grace, 1);
  EXPECT_EQ(owner_->WordOfManage().Inf_0, before.Inf_0);
  EXPECT_EQ(std::memcmp(&record, &owner_->FromTermData(), sizeof(record)), 0);
  NextMessage();  // only the first one
  EXPECT_EQ(owner_->Link()->PendingStreams(), 0u);

  s.TypeWagon = 2;  // a fixed channel does not look at Work_Ch
  owner_->SendWordsOfManage(s, true, grace);
  EXPECT_EQ(grace, kEchoGraceFrames);
}

TEST_F(HostOwner, HandsFramesToTheMainThreadPausesAndEndsAPausedLinkWithTheBrokenState) {
  Connect();
  // A connection's first frame comes once two more confirm its start.
  ASSERT_TRUE(host_.Send(MakeFramesBytes(1, 3)));
  ASSERT_TRUE(dispatcher_.PumpUntil([&] { return frames_ == 3; }, 5s));
  EXPECT_EQ(FrameNumber(*frame_, 4), 3);

  // A paused link takes nothing from the measuring computer; resumed, it
  // hands over the frame that came meanwhile.
  owner_->PauseThread();
  EXPECT_TRUE(owner_->Link()->Suspended());
  // Suspended is true as soon as the pause is asked for, but the link stops a little later.
  // Sending frame 4 before it has parked could let that frame through.
  ASSERT_TRUE(dispatcher_.PumpUntil([&] { return owner_->Link()->Parked(); }, 5s));
  ASSERT_TRUE(host_.Send(MakeFrameBytes(4)));
  dispatcher_.Pump();
  EXPECT_EQ(frames_, 3);
  EXPECT_TRUE(owner_->Link()->Parked());
  // The same call toggles: on a suspended link it resumes.
  owner_->PauseThread();
  EXPECT_FALSE(owner_->Link()->Suspended());
  ASSERT_TRUE(dispatcher_.PumpUntil([&] { return frames_ == 4; }, 5s));
  EXPECT_EQ(FrameNumber(*frame_, 5), 4);
  EXPECT_TRUE(owner_->Link()->Connected());

  // Ending a paused link resumes it to end.
  owner_->PauseThread();
  ASSERT_TRUE(dispatcher_.PumpUntil([&] { return owner_->Link()->Parked(); }, 5s));
  // Nothing pumps the dispatcher after this, so the broken state must reach states_ before the
  // destructor returns.
  owner_.reset();
  ASSERT_FALSE(states_.empty());
  EXPECT_EQ(states_.back(), stConnBreak);
}

}  // namespace
}  // namespace orb
