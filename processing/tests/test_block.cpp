/*
 * Checks the small pieces that block-wise processing rests on: the PutData entry points that count
 * a block and hand its parts to Process, the clock that turns block counts into fractions of a
 * day, access to single bits of a 32-bit word, and the thinning of x/y arrays by accumulated
 * advance. A recording subclass stands in for a real processor; the other tests compare results
 * with literal values. Each test builds its own objects, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "processing/average_by_step.h"
#include "processing/bit_operations.h"
#include "processing/orb_process.h"
#include "processing/orb_time.h"

namespace orb {
namespace {

// Keeps the addresses it receives rather than copies, so a test can prove by pointer comparison
// that PutData passes on the caller's own sub-records. The pointers are usable only while those
// records live.
class RecordingProcessor : public TProcessBlock {
 public:
  struct Call {
    const t_dsp2term_save* dsp;
    const t_syn2host* syn;
    bool live;
    const t_geoparams* geo;
    const t_dsp2term_disp* disp;
    // Read inside Process, which shows whether the counter is raised before or after the call.
    std::int32_t numberDuringCall;
  };
  std::vector<Call> calls;
  bool fail = false;

 protected:
  void Process(const t_dsp2term_save& DSP, const t_syn2host& SYN, bool Live, const t_geoparams& GEO,
               const t_dsp2term_disp* Disp) override {
    calls.push_back({&DSP, &SYN, Live, &GEO, Disp, ProcessedBlockNumber()});
    // Thrown after the call is recorded, so a failing block still appears in calls.
    if (fail) throw std::runtime_error("processing failed");
  }
};

TEST(ProcessBlock, PutDataPassesSubRecordsAndCountsFirst) {
  auto frame = std::make_unique<t_host2term>();
  RecordingProcessor p;
  EXPECT_EQ(p.ProcessedBlockNumber(), 0);

  p.PutData(*frame);
  ASSERT_EQ(p.calls.size(), 1u);
  EXPECT_TRUE(p.calls[0].live);
  EXPECT_EQ(p.calls[0].dsp, &frame->dsp_data.dsp_save);
  EXPECT_EQ(p.calls[0].syn, &frame->syn_data);
  EXPECT_EQ(p.calls[0].geo, &frame->geo_data);
  EXPECT_EQ(p.calls[0].disp, &frame->dsp_data.dsp_disp);
  EXPECT_EQ(p.calls[0].numberDuringCall, 1);

  // A recorded block: no display part.
  auto dsp = std::make_unique<t_dsp2term_save>();
  t_syn2host syn{};
  t_geoparams geo{};
  p.PutData(*dsp, syn, geo);
  ASSERT_EQ(p.calls.size(), 2u);
  EXPECT_FALSE(p.calls[1].live);
  EXPECT_EQ(p.calls[1].dsp, dsp.get());
  EXPECT_EQ(p.calls[1].syn, &syn);
  EXPECT_EQ(p.calls[1].geo, &geo);
  EXPECT_EQ(p.calls[1].disp, nullptr);
  EXPECT_EQ(p.calls[1].numberDuringCall, 2);

  // A failing Process still counts its block.
  p.fail = true;
  EXPECT_THROW(p.PutData(*frame), std::runtime_error);
  EXPECT_THROW(p.PutData(*dsp, syn, geo), std::runtime_error);
  // Two successful and two throwing calls make 4, so an exception does not roll the count back.
  EXPECT_EQ(p.ProcessedBlockNumber(), 4);
}

// Times are fractions of a day; multiplying by this gives seconds.
constexpr double kDay = 86400.0;

TEST(TimeMeasurer, BlockClock) {
  EXPECT_DOUBLE_EQ(TORBTimeMeasurer::BlockToTime(1), 0.448 / kDay);
  // A count this large is about 640 days; the round trip below must still return the exact block.
  EXPECT_DOUBLE_EQ(TORBTimeMeasurer::BlockToTime(123456789), 123456789 * 0.448 / kDay);
  for (std::int64_t n : {0LL, 1LL, 2LL, 1000LL, 32143LL, 123456789LL}) {
    EXPECT_EQ(TORBTimeMeasurer::TimeToBlock(TORBTimeMeasurer::BlockToTime(n)), n) << n;
  }
  // The nearest block.
  const std::pair<double, std::int64_t> nearest[] = {{2.4, 2}, {2.6, 3}, {0.3, 0}, {999.7, 1000}};
  for (auto [blocks, n] : nearest) EXPECT_EQ(TORBTimeMeasurer::TimeToBlock(blocks * 0.448 / kDay), n) << blocks;

  TORBTimeMeasurer t;
  for (int i : {0, 12, 24}) EXPECT_EQ(t.SubSampleTime(i), 0.0) << "before the first block";
  EXPECT_EQ(t.GetDMPTime(0, 560), 0.0);
  t.Next();
  EXPECT_EQ(t.BlockCount(), 1);
  EXPECT_DOUBLE_EQ(t.Time(), 0.448 / kDay);
  EXPECT_DOUBLE_EQ(t.SubSampleTime(24), 0.448 / kDay);
  // Sub-sample 24 lies at the end of the block and 25 sub-samples share its 0.448 s, so sub-sample
  // 0 of the first block is at 0.448 / 25 = 0.01792 s, not at zero.
  EXPECT_NEAR(t.SubSampleTime(0) * kDay, 0.01792, 1e-12);
  t.Next();
  EXPECT_DOUBLE_EQ(t.Time(), 0.896 / kDay);
  // The ДМП points of a block spread evenly over it, the last at its end.
  EXPECT_DOUBLE_EQ(t.GetDMPTime(559, 560), t.Time());
  EXPECT_NEAR(t.GetDMPTime(0, 560) * kDay, 0.896 - 559 * 0.448 / 560, 1e-12);
  // Point 1 of 4 has two points after it, each 0.448 / 4 = 0.112 s apart, which gives 0.896 -
  // 0.224 = 0.672 s.
  EXPECT_NEAR(t.GetDMPTime(1, 4) * kDay, 0.896 - 2 * 0.112, 1e-12);
  EXPECT_DOUBLE_EQ(t.GetDMPTime(0, 1), t.Time());
  EXPECT_THROW(t.GetDMPTime(0, 0), ERangeError);
  // Being below the count is not enough for an index: 560 of 600 is refused.
  EXPECT_THROW(t.GetDMPTime(560, 600), ERangeError);
  EXPECT_THROW(t.SubSampleTime(25), ERangeError);
  t.Reset();
  EXPECT_EQ(t.Time(), 0.0);
  EXPECT_EQ(t.BlockCount(), 0);
}

TEST(BitOperations, ReadAndSetBits) {
  EXPECT_TRUE(BitIsSet(0x80000001u, 0));
  EXPECT_TRUE(BitIsSet(0x80000001u, 31));
  EXPECT_FALSE(BitIsSet(0x80000001u, 1));
  // Bit numbers run from 0 to 31. Others must throw before any shift, because shifting a 32-bit
  // value by such an amount is undefined in C++.
  EXPECT_THROW(BitIsSet(1, 32), ERangeError);
  EXPECT_THROW(BitIsSet(1, -1), ERangeError);
  std::uint32_t w = 0;
  SetBit(4, 1, w);
  SetBit(31, 1, w);
  EXPECT_EQ(w, 0x80000010u);
  SetBit(4, 2, w);  // any value other than 1 clears
  EXPECT_EQ(w, 0x80000000u);
  SetBit(31, 0, w);
  EXPECT_EQ(w, 0u);
  EXPECT_THROW(SetBit(-1, 1, w), ERangeError);
  EXPECT_THROW(SetBit(32, 1, w), ERangeError);
}

TEST(AverageByStep, GroupsByAccumulatedAdvance) {
  struct Case {
    std::vector<float> x, y;
    double step;
    std::vector<float> outX, outY;
  };
  // Each group yields its first x and the mean of its y values. In the fourth case every advance
  // exceeds the step, yet the last point still joins the group begun at 0.02, giving (3 + 4) / 2 =
  // 3.5. In the last case the surplus y value 7 is dropped.
  const std::vector<Case> cases = {
      // Advance reaches 0.0015 at point 3, which starts the next group; the
      // last point always joins the current group.
      {{0, 0.0004f, 0.0008f, 0.0015f, 0.0016f}, {1, 2, 3, 4, 5}, 0.001, {0, 0.0015f}, {2, 4.5f}},
      {{0, 0.0001f, 0.0002f}, {1, 2, 6}, 0.001, {0}, {3}},           // all within the step
      {{5}, {7}, 0.001, {5}, {7}},                                   // one point
      {{0, 0.01f, 0.02f, 0.03f}, {1, 2, 3, 4}, 0.001, {0, 0.01f, 0.02f}, {1, 2, 3.5f}},
      {{0, 1, 2}, {4, 5, 6, 7}, 0, {0, 1, 2}, {4, 5, 6}},            // no thinning, common length
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    std::vector<float> ox, oy;
    // The step stands between the two output arrays in the argument list.
    AverageByStep(cases[c].x, cases[c].y, ox, cases[c].step, oy);
    ASSERT_EQ(oy.size(), cases[c].outY.size()) << c;
    ASSERT_EQ(ox.size(), cases[c].outX.size()) << c;
    for (std::size_t i = 0; i < oy.size(); ++i) {
      EXPECT_FLOAT_EQ(oy[i], cases[c].outY[i]) << c << ":" << i;
      EXPECT_FLOAT_EQ(ox[i], cases[c].outX[i]) << c << ":" << i;
    }
  }
  // Empty input empties OutY and leaves OutX alone.
  std::vector<float> ox = {9}, oy = {9};
  AverageByStep({}, std::vector<float>{1}, ox, 0.001, oy);
  EXPECT_TRUE(oy.empty());
  EXPECT_EQ(ox, std::vector<float>{9});
}

}  // namespace
}  // namespace orb
