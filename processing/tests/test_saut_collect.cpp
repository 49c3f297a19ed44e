// Collecting SAUT points from the frames and handing them to the processing
// thread: configuration, the life of a capture, the tracking length, points
// that follow each other closely, and stopping.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/dispatcher.h"
#include "testing/temp_dir.h"
#include "processing/saut_process.h"

namespace orb {
namespace {

constexpr double kWay = 0.01;  // m per path count
constexpr int k19 = 1, k23 = 2;

// One sub-sample of a hand-made frame.
struct Sub {
  std::uint32_t inf = 0;
  std::array<std::int32_t, kSAUTCarriers> env{};
  std::array<std::int32_t, kSAUTCarriers> freq{};
};

Sub Start(int k, Sub s = {}) {
  s.inf |= 1u << kSAUTStartBit[k];
  return s;
}
Sub End(int k, Sub s = {}) {
  s.inf |= 1u << kSAUTEndBit[k];
  return s;
}
Sub Level(int k, std::int32_t v, Sub s = {}) {
  s.env[static_cast<std::size_t>(k)] = v;
  return s;
}

// A snapshot of the output when a message arrives.
struct Received {
  TSAUTMsg msg;
  TSAUTOutInf inf;
  std::int32_t count;
  std::vector<float> env19, env23, axis;
  std::string err;
};

class SAUTCollect : public ::testing::Test {
 protected:
  void SetUp() override {
    out.PSAUT13 = &arrays[0];
    out.PSAUT19 = &arrays[1];
    out.PSAUT23 = &arrays[2];
    out.PSAUT27 = &arrays[3];
    out.PSAUT31 = &arrays[4];
    out.PSAUTOrd = &arrays[5];
    cfg.Dispatcher = &disp;
    cfg.OnMessage = [this](TSAUTMsg m) {
      received.push_back({m, out.SAUTInf, out.Count, *out.PSAUT19, *out.PSAUT23, *out.PSAUTOrd, out.Err_Message});
    };
    cfg.Out = &out;
    cfg.Koef.KWay = static_cast<float>(kWay);  // carrier factors 1: envelopes read raw
    cfg.Clock = [] { return 45000.25; };
    cfg.ProgramDir = dir.Path();
    ASSERT_EQ(proc.SAUTInit(&cfg), 0u);
  }

  // The next sub-sample: the path count grows by `step`; the distance is the
  // count's way in km. Goes through the sub-sample feed directly (no frame
  // skipping), at a changing frame index.
  void Put(const Sub& s, std::uint32_t step = 2) {
    count += step;
    const int i = static_cast<int>(n % kSubSamples);
    auto& save = frame->dsp_data.dsp_save;
    auto& disp_ = frame->dsp_data.dsp_disp;
    save.Imp_DP[i] = count;
    save.Inf[i] = s.inf;
    std::int32_t* osc[kSAUTCarriers] = {disp_.Osc_SAUT_13, disp_.Osc_SAUT_19, disp_.Osc_SAUT_23, disp_.Osc_SAUT_27,
                                        disp_.Osc_SAUT_31};
    std::int32_t* freq[kSAUTCarriers] = {disp_.freq13, disp_.freq19, disp_.freq23, disp_.freq27, disp_.freq31};
    for (int k = 0; k < kSAUTCarriers; ++k) {
      for (int j = 0; j < kSAUTOscPerSubSample; ++j) osc[k][i * kSAUTOscPerSubSample + j] = s.env[static_cast<std::size_t>(k)];
      freq[k][i] = s.freq[static_cast<std::size_t>(k)];
      if (s.freq[static_cast<std::size_t>(k)] != 0) save.Inf[i] |= 1u << kSAUTFreqValidBit[k];
    }
    for (int j = 0; j < kSAUTCodeRows; ++j) disp_.SAUT_Code[j][i] = static_cast<std::int32_t>(n * 10000 + j);
    proc.SAUTPutSubBlock(*frame, i, 5.5f, Distance());
    ++n;
  }
  void PutIdle(int count_) {
    for (int k = 0; k < count_; ++k) Put({});
  }
  double Distance() const { return (count - 1000) * kWay / 1000.0; }
  // Lets the thread finish and runs the messages it posted.
  void Settle() {
    proc.WaitProcessed();
    disp.Pump();
  }

  testing::TempDir dir;
  ManualDispatcher disp;
  std::array<std::vector<float>, 6> arrays;
  TSAUTOut out;
  TSAUTConfig cfg;
  TSAUTProcessing proc;
  std::vector<Received> received;
  std::unique_ptr<t_host2term> frame = std::make_unique<t_host2term>();
  std::uint32_t count = 1000;
  std::int64_t n = 0;
};

TEST(SAUTInit, ErrorBitsAndCalibration) {
  TSAUTProcessing p;
  EXPECT_EQ(p.SAUTInit(nullptr), kSAUTInitNoConfig);

  TSAUTConfig bad;
  bad.Koef.K19 = 0;
  bad.Koef.K23 = 0.5f;
  bad.Koef.KWay = 0;
  EXPECT_EQ(p.SAUTInit(&bad), 0x1C00u);
  EXPECT_FLOAT_EQ(bad.Koef.K19, 1.0f);
  EXPECT_FLOAT_EQ(bad.Koef.K23, 1.0f) << "factors below 1 are raised to 1";
  EXPECT_FALSE(p.Initialized());
  EXPECT_EQ(p.SAUTSetCalibration(bad.Koef, bad.AltKoef), 0);

  ManualDispatcher d;
  TSAUTConfig good;
  good.Dispatcher = &d;
  good.OnMessage = [](TSAUTMsg) {};
  good.Koef.K19 = 7248;
  good.Koef.K23 = 6471;
  good.AltKoef[sf19622] = 2.0;
  good.AltKoef[sf23256] = 0;  // not above 0: the factor stays
  testing::TempDir dir;
  good.ProgramDir = dir.Path();
  EXPECT_EQ(p.SAUTInit(&good), 0u);
  EXPECT_TRUE(p.Initialized());
  EXPECT_FLOAT_EQ(good.Koef.K19, 3624.0f);
  EXPECT_FLOAT_EQ(good.Koef.K23, 6471.0f);
  TSAUTCalibrKoef k;
  k.K13 = 100;
  TAltitudeSignal alt{};
  alt.fill(1.0);
  alt[sf13060] = 4.0;
  EXPECT_EQ(p.SAUTSetCalibration(k, alt), 1);
  EXPECT_FLOAT_EQ(good.Koef.K13, 25.0f);
  EXPECT_EQ(good.AltKoef[sf13060], 4.0);
  p.SAUTDone();
  EXPECT_FALSE(p.Initialized());
}

TEST_F(SAUTCollect, APointFromItsFirstStartToTwoSubSamplesAfterItsTail) {
  // Idle: the arrays keep the last two sub-samples.
  Put(Level(k19, 7));
  Put(Level(k19, 8));
  Put(Level(k19, 9));
  ASSERT_EQ(proc.CollectedValues(), 40u);
  EXPECT_EQ(proc.CollectedEnvelope(k19)[0], 8.0f);
  EXPECT_EQ(proc.CollectedEnvelope(k19)[39], 9.0f);
  EXPECT_FALSE(proc.Capturing());

  // The first start begins the point; the sub-sample itself is appended.
  Sub s = Start(k19, Level(k19, 1000));
  s.freq[k19] = 19630000;
  Put(s);
  EXPECT_TRUE(proc.Capturing());
  EXPECT_EQ(proc.CollectedValues(), 60u);
  EXPECT_EQ(proc.CollectedEnvelope(k19)[0], 8.0f) << "two sub-samples of history";
  EXPECT_EQ(proc.CollectedEnvelope(k19)[40], 1000.0f);
  EXPECT_FLOAT_EQ(proc.PointInfo().DF19, 19.63f);
  EXPECT_FLOAT_EQ(proc.PointInfo().Speed, 5.5f);
  // The axis interpolates the path counts within the sub-sample.
  EXPECT_DOUBLE_EQ(proc.CollectedAxis()[40], count - 2.0);
  EXPECT_DOUBLE_EQ(proc.CollectedAxis()[50], count - 1.0);
  // The code buffer holds the newest samples: this sub-sample's 1201 at the end.
  EXPECT_EQ(proc.CodeBuffer()[kSAUTCodeBufferSize - 1], (n - 1) * 10000 + 1200);
  EXPECT_EQ(proc.CodeBuffer()[kSAUTCodeBufferSize - kSAUTCodeRows], (n - 1) * 10000);
  const double startKm = Distance();

  for (int k = 0; k < 30; ++k) Put(Level(k19, 1000));  // 30 sub-samples of 2 cm over the loop
  Put(End(k19));
  EXPECT_TRUE(proc.PointInfo().F19);
  // Ten more sub-samples, then two: the point holds 40 + 20 x (1 + 30 + 1 + 10 + 2).
  PutIdle(10);
  EXPECT_TRUE(proc.Closing());
  EXPECT_FALSE(proc.Capturing());
  PutIdle(2);
  EXPECT_EQ(proc.PointsHandedOver(), 0);
  EXPECT_EQ(proc.CollectedValues(), 40u + 20u * 44u);
  PutIdle(1);  // the next one starts the processing
  EXPECT_EQ(proc.PointsHandedOver(), 1);
  EXPECT_EQ(proc.CollectedValues(), 40u) << "the next point is collected into fresh arrays";
  EXPECT_EQ(proc.SkipCount(), kSAUTSkipSubSamples);

  Settle();
  ASSERT_EQ(received.size(), 1u);
  const Received& r = received[0];
  EXPECT_EQ(r.msg, WMSAUT_MSG);
  EXPECT_EQ(r.count, static_cast<std::int32_t>(40 + 20 * 44));
  EXPECT_EQ(r.env19.size(), static_cast<std::size_t>(r.count));
  EXPECT_TRUE(r.inf.F19);
  EXPECT_TRUE(r.inf.OneShl);
  EXPECT_NEAR(r.inf.Km, startKm, 1e-9);
  EXPECT_EQ(r.inf.ImpDP, 1000u + 2u * 4u);
  EXPECT_DOUBLE_EQ(r.inf.Time, 45000.25);
  // The loop lies from the start sub-sample to the end one: 31 sub-samples of 2 cm.
  EXPECT_NEAR(r.inf.Len1, 0.62, 0.02);
  EXPECT_NEAR(r.inf.I1, 1000.0, 1e-3);
  // Metres from the first history value (count 1002) to the last value
  // appended (count 1092 + 19/20 of 2 counts).
  EXPECT_NEAR(r.axis.back(), (1093.9 - 1002) * kWay, 1e-4);
}

TEST_F(SAUTCollect, ACaptureIsClosedWhenTheCarHasGoneTheTrackingLength) {
  proc.SetTrackingLength(0.005);  // 5 m
  Put(Start(k19, Level(k19, 500)));
  const double start = Distance();
  while (Distance() - start <= 0.005) Put(Level(k19, 500), 20);  // 20 cm per sub-sample
  // The sub-sample beyond the length closed the point without being appended.
  EXPECT_TRUE(proc.Closing());
  const std::size_t values = proc.CollectedValues();
  Put({});
  EXPECT_EQ(proc.PointsHandedOver(), 1);
  Settle();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].count, static_cast<std::int32_t>(values));
  EXPECT_FALSE(received[0].inf.F19) << "the loop did not end within the point";
  EXPECT_EQ(received[0].msg, WMSAUT_MSG_ERR5);
  EXPECT_FALSE(received[0].err.empty());
  EXPECT_THROW(proc.SetTrackingLength(0), ERangeError);
}

TEST_F(SAUTCollect, ACarStandingOverALoopDoesNotCaptureForever) {
  Put(Start(k19, Level(k19, 500)));
  for (int k = 0; k < kSAUTMaxPointSubSamples + 2 && proc.PointsHandedOver() == 0; ++k) Put(Level(k19, 500), 0);
  EXPECT_EQ(proc.PointsHandedOver(), 1);
  Settle();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_LE(received[0].count, static_cast<std::int32_t>(kSAUTHistoryValues + kSAUTMaxPointSubSamples * 20));
}

TEST_F(SAUTCollect, APointStartingWhileTheLastIsProcessedIsKept) {
  // The processing thread of the first point waits until released.
  std::atomic<bool> release{false};
  const auto main = std::this_thread::get_id();
  cfg.Clock = [&] {
    if (std::this_thread::get_id() != main) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!release && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 45000.0;
  };

  // First point: a 19 kHz loop.
  Put(Start(k19, Level(k19, 800)));
  for (int k = 0; k < 20; ++k) Put(Level(k19, 800));
  Put(End(k19));
  PutIdle(13);
  ASSERT_EQ(proc.PointsHandedOver(), 1);
  EXPECT_TRUE(proc.Processing());

  // Second point, a 23 kHz loop, begins while the first is processed.
  PutIdle(2);
  const double secondStart = Distance() + 2 * kWay / 1000.0;
  Put(Start(k23, Level(k23, 600)));
  for (int k = 0; k < 20; ++k) Put(Level(k23, 600));
  EXPECT_TRUE(proc.Processing());
  EXPECT_TRUE(proc.Capturing());
  release = true;
  Put(End(k23));
  PutIdle(13);
  ASSERT_EQ(proc.PointsHandedOver(), 2);
  Settle();

  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].msg, WMSAUT_MSG);
  EXPECT_TRUE(received[0].inf.F19);
  EXPECT_FALSE(received[0].inf.F23);
  EXPECT_EQ(received[0].count, static_cast<std::int32_t>(40 + 20 * (1 + 20 + 1 + 12)));
  EXPECT_EQ(received[1].msg, WMSAUT_MSG);
  EXPECT_TRUE(received[1].inf.F23);
  EXPECT_FALSE(received[1].inf.F19);
  EXPECT_NEAR(received[1].inf.Km, secondStart, 1e-9);
  EXPECT_EQ(received[1].count, static_cast<std::int32_t>(40 + 20 * (1 + 20 + 1 + 12)));
  EXPECT_NEAR(received[1].inf.I1, 600.0, 1e-3);
  // The second point's history is the idle sub-samples before it.
  EXPECT_EQ(received[1].env23[0], 0.0f);
  EXPECT_EQ(received[1].env23[40], 600.0f);
}

TEST_F(SAUTCollect, FramesSkipTheFirstFrameAndTenSubSamplesAfterAPoint) {
  auto f = std::make_unique<t_host2term>();
  auto fill = [&](std::uint32_t first) {
    for (int i = 0; i < kSubSamples; ++i) {
      f->dsp_data.dsp_save.Imp_DP[i] = first + 2u * static_cast<std::uint32_t>(i);
      f->dsp_data.dsp_save.Inf[i] = 0;
    }
  };
  TSAUTProcessing p;
  ASSERT_EQ(p.SAUTInit(&cfg), 0u);
  fill(2000);
  f->dsp_data.dsp_save.Inf[12] = 1u << kSAUTStartBit[k19];
  p.SAUTPutHostFrame(f.get(), 1, 1.0);
  EXPECT_FALSE(p.Capturing()) << "the first frame is not looked at";
  EXPECT_EQ(p.SkipCount(), kSAUTSkipSubSamples);

  // The second frame: sub-samples 0..9 are skipped, the start at 12 is seen.
  fill(2050);
  f->dsp_data.dsp_save.Inf[5] = 1u << kSAUTStartBit[k19];
  f->dsp_data.dsp_save.Inf[12] = 1u << kSAUTStartBit[k23];
  p.SAUTPutHostFrame(f.get(), 1, 1.0);
  EXPECT_EQ(p.SkipCount(), 0);
  EXPECT_TRUE(p.Capturing());
  EXPECT_EQ(p.CollectedValues(), 40u + 20u * 13u);
  p.SAUTPutHostFrame(nullptr, 1, 1.0);  // nothing without a frame
  p.SAUTDone();
  p.SAUTPutHostFrame(f.get(), 1, 1.0);  // nothing when not initialised
  EXPECT_EQ(p.CollectedValues(), 0u);
}

TEST_F(SAUTCollect, DoneDropsUndeliveredPointsAndEmptiesTheArrays) {
  Put(Start(k19, Level(k19, 800)));
  for (int k = 0; k < 20; ++k) Put(Level(k19, 800));
  Put(End(k19));
  PutIdle(13);
  proc.WaitProcessed();
  ASSERT_EQ(disp.Pending(), 1u);
  arrays[1] = {1, 2, 3};
  out.Count = 3;
  proc.SAUTDone();
  EXPECT_TRUE(arrays[1].empty());
  EXPECT_EQ(out.Count, 0);
  disp.Pump();
  EXPECT_TRUE(received.empty()) << "a point of a stopped processing is not delivered";
  EXPECT_FALSE(proc.Initialized());
}

}  // namespace
}  // namespace orb
