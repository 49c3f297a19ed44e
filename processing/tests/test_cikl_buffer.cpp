#include "processing/cikl_buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/exception.h"

namespace orb {
namespace {

TEST(CiklBuffer, RingOverwritesOldestAndAveragesNewest) {
  TCiklBufferExtended r(4);
  for (int v = 1; v <= 5; ++v) r.FillOne(v);
  EXPECT_EQ(r.CurrIndex(), 1u);
  EXPECT_EQ(r.Slot(0), 5);
  EXPECT_EQ(r.Slot(1), 2);
  for (std::uint32_t a = 0; a < 4; ++a) EXPECT_EQ(r.Chrono(a), a + 2);
  EXPECT_EQ(r.AvgLastN(2), 4.5);
  EXPECT_EQ(r.AvgLastN(10), 3.5);  // cut to the size
  EXPECT_EQ(r.AvgLastN(1), 5);
  EXPECT_EQ(r.Max(), 5);
  EXPECT_EQ(r.Min(), 2);
  EXPECT_EQ(r.AVG(), 3.5);
  EXPECT_NEAR(static_cast<double>(r.StdDev()), std::sqrt(1.25), 1e-15);

  // The newest values wrap around the end of the slots: slots 9 6 7 8,
  // CurrIndex 1, the newest two in slots 3 and 0.
  for (int v = 6; v <= 9; ++v) r.FillOne(v);
  EXPECT_EQ(r.CurrIndex(), 1u);
  EXPECT_EQ(r.Chrono(3), 9);
  EXPECT_EQ(r.AvgLastN(2), 8.5);
  EXPECT_EQ(r.AvgLastN(3), 8);
  TExtended avg = 0, sd = 0;
  r.AVGandStdDevLastN(2, avg, sd, false);
  EXPECT_EQ(avg, 8.5);
}

TEST(CiklBuffer, MeanAndDeviationOfNewest) {
  TCiklBufferExtended r(5);
  r.Fill(std::vector<double>{10, 1, 2, 6});
  TExtended avg = 0, sd = 0;
  r.AVGandStdDevLastN(3, avg, sd, false);
  EXPECT_EQ(avg, 3);
  EXPECT_NEAR(static_cast<double>(sd), std::sqrt(7.0), 1e-15);
  r.AVGandStdDevLastN(3, avg, sd, true);  // only 6 lies above the mean; divisor stays 2
  EXPECT_NEAR(static_cast<double>(sd), std::sqrt(4.5), 1e-15);
  r.AVGandStdDevLastN(1, avg, sd, false);
  EXPECT_EQ(avg, 6);
  EXPECT_EQ(sd, 0);

  // Slots never filled since the reset count as the reset value.
  TCiklBufferExtended z(3);
  z.FillOne(6);
  EXPECT_EQ(z.AVG(), 2);
  z.Reset(2);
  EXPECT_EQ(z.CurrIndex(), 0u);
  EXPECT_EQ(z.StdDev(), 0);
  EXPECT_EQ(z.AVG(), 2);

  // Typed fills go through FillOne in order.
  TCiklBufferExtended t(3);
  t.Fill(std::vector<std::int16_t>{-1, 2});
  t.Fill(std::vector<float>{0.5f});
  t.Fill(std::vector<std::int32_t>{100000});
  EXPECT_EQ(t.Chrono(0), 2);
  EXPECT_EQ(t.Chrono(1), 0.5);
  EXPECT_EQ(t.Chrono(2), 100000);

  // Resizing restarts with zeros.
  t.SetSize(2);
  EXPECT_EQ(t.Size(), 2u);
  EXPECT_EQ(t.Max(), 0);
}

TEST(CiklBuffer, SingleSumOfNewestIsSinglePrecision) {
  // 2^24 + 1 is not a float: a single-precision running sum loses the 1.
  TCiklBufferExtended r(2);
  r.FillOne(16777216.0L);
  r.FillOne(1.0L);
  EXPECT_EQ(r.AvgLastN(2), 16777216.0L / 2);
  TExtended avg = 0, sd = 0;
  r.AVGandStdDevLastN(2, avg, sd, false);
  EXPECT_EQ(avg, 16777217.0L / 2);  // the extended mean keeps it
}

TEST(CiklBuffer, EmptyRingFailsClearly) {
  TCiklBufferExtended r(0);
  EXPECT_THROW(r.AVG(), ERangeError);
  EXPECT_THROW(r.StdDev(), ERangeError);
  EXPECT_THROW(r.AvgLastN(1), ERangeError);
  EXPECT_THROW(r.FillOne(1), ERangeError);
  TExtended a, s;
  EXPECT_THROW(r.AVGandStdDevLastN(1, a, s, false), ERangeError);
  TCiklBufferExtended one(1);
  EXPECT_THROW(one.AvgLastN(0), ERangeError);
}

TEST(DoubleFifo, WindowKeepsNewestValues) {
  TDoubleFifo f(5);
  EXPECT_EQ(f.Fill(std::vector<double>{1, 2, 3, 4, 5}), 4);
  EXPECT_EQ(f.Fill(std::vector<double>{10, 20}), 4);
  EXPECT_EQ(f.Buffer(), (std::vector<double>{3, 4, 5, 10, 20}));
  // More values than the window holds: the newest of them are kept.
  EXPECT_EQ(f.Fill(std::vector<std::int32_t>{10, 20, 30, 40, 50, 60, 70}), 4);
  EXPECT_EQ(f.Buffer(), (std::vector<double>{30, 40, 50, 60, 70}));
  EXPECT_EQ(f.Fill(std::vector<std::int16_t>{-1, -2, -3, -4, -5}), 4);
  EXPECT_EQ(f.Buffer(), (std::vector<double>{-1, -2, -3, -4, -5}));
  EXPECT_EQ(f.Fill(std::vector<double>{}), -1);
  TDoubleFifo empty(0);
  EXPECT_EQ(empty.Fill(std::vector<double>{1}), -1);

  f.FillOne(9);
  EXPECT_EQ(f.Buffer(), (std::vector<double>{-2, -3, -4, -5, 9}));
  f.SetSize(7);
  EXPECT_EQ(f.Buffer(), (std::vector<double>{-2, -3, -4, -5, 9, 0, 0}));
  EXPECT_EQ(f.Size(), 7u);
  f.SetSize(2);
  EXPECT_EQ(f.Buffer(), (std::vector<double>{-2, -3}));
  f.Reset();
  EXPECT_EQ(f.Buffer(), (std::vector<double>{0, 0}));
}

TEST(DoubleFifo, Statistics) {
  TDoubleFifo f(3);
  f.Fill(std::vector<double>{-2, 0, 2});
  EXPECT_NEAR(f.RMS(), 4 / (2 * std::sqrt(2.0)), 1e-15);
  EXPECT_EQ(f.Max(), 2);
  EXPECT_EQ(f.Min(), -2);
  EXPECT_EQ(f.AVG(), 0);
  f.Fill(std::vector<double>{1, 2, 3});
  EXPECT_DOUBLE_EQ(f.SKO(), 1);
  TDoubleFifo one(1);
  EXPECT_EQ(one.SKO(), 0);
  TDoubleFifo none(0);
  EXPECT_THROW(none.Max(), ERangeError);
}

}  // namespace
}  // namespace orb
