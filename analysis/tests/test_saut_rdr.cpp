// The SAUT point files of a trip: which files are listed and in what order,
// and a point loaded with its trip.
#include <gtest/gtest.h>

#include "analysis/load_from_orbbd.h"
#include "analysis/saut_rdr.h"
#include "testing/temp_dir.h"
#include "testing/trips/loaded_trip.h"

namespace orb::analysis {
namespace {

std::vector<std::uint8_t> PointFile(float km, std::uint32_t impDP, const std::string& recording, std::uint32_t infSize = 144) {
  auto bytes = testing::SautPointFile(km, impDP, recording, {1, 2, 3, 4}, [](TSAUTOutInf& inf, TSAUTCalibrKoef& koef) {
    inf.Samples1 = 3.0f;
    koef.K19 = 2.0f;
  });
  if (infSize != 144) bytes[52] = static_cast<std::uint8_t>(infSize);  // InfSize of the header
  return bytes;
}

TEST(SautFinder, ValidFilesByKilometre) {
  testing::TempDir dir{"orb-saut"};
  testing::WriteFileBytes(dir / "a.saut", PointFile(2.0f, 10, "r"));
  testing::WriteFileBytes(dir / "b.saut", PointFile(1.0f, 20, "r"));
  testing::WriteFileBytes(dir / "b (2).saut", PointFile(1.0f, 30, "r"));  // a second point of the same minute
  testing::WriteFileBytes(dir / "bad.saut", PointFile(1.5f, 40, "r", 100));
  auto cut = PointFile(1.7f, 50, "r");
  cut.resize(cut.size() - 20);
  testing::WriteFileBytes(dir / "cut.saut", cut);
  testing::WriteFileBytes(dir / "x.orb", "");
  c_SautFinder finder(dir.Str("x.orb"));
  ASSERT_EQ(finder.FileCount(), 3);
  // Equal kilometres: the file met later in the listing goes first.
  EXPECT_EQ(finder.GetReader(0)->Point.Inf.ImpDP, 20u);
  EXPECT_EQ(finder.GetReader(1)->Point.Inf.ImpDP, 30u);
  EXPECT_EQ(finder.GetReader(2)->Point.Inf.ImpDP, 10u);
  EXPECT_EQ(finder.GetReader(3), nullptr);
  EXPECT_EQ(finder.Rejected().size(), 2u);

  const TSAUT s = SAUTPointOfFile(finder.GetReader(0)->Point, TAltitudeSignal{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  EXPECT_EQ(s.Vnesh, 19u);  // one loop: the carrier of its flag
  EXPECT_EQ(s.Vnutr, 0u);
  EXPECT_FLOAT_EQ(s.I1, 1.5f);  // recalibrated: 3 / 2
  EXPECT_EQ(s.S19, (std::vector<float>{0.5f, 1.0f, 1.5f, 2.0f}));
  EXPECT_EQ(s.DF.size(), 4u);

  testing::TempDir empty{"orb-saut"};
  EXPECT_EQ(c_SautFinder(empty.Str("x.orb")).FileCount(), 0);
}

TEST(SautReader, ShortLastArrayOpensAndReadsAsZeros) {
  testing::TempDir dir{"orb-saut"};
  TSAUTFileHeader h;
  h.FileName = "r";
  h.ArrCount = 4;
  TSAUTArrays arrays;
  for (std::size_t k = 0; k < arrays.size(); ++k) {
    const float base = static_cast<float>(10 * k);
    arrays[k] = {base + 1, base + 2, base + 3, base + 4};
  }
  TSAUTOutInf inf;
  inf.Km = 3.5f;
  auto bytes = SAUTPointBytes(h, inf, TSAUTCalibrKoef{}, arrays);
  bytes.resize(bytes.size() - 8);  // the 13 kHz array, last in the file, keeps two values
  testing::WriteFileBytes(dir / "short.saut", bytes);
  auto five = bytes;
  five.resize(five.size() - 12);  // into the fifth array
  testing::WriteFileBytes(dir / "cut.saut", five);
  testing::WriteFileBytes(dir / "x.orb", "");

  c_SautReader r(dir.Str("short.saut"));
  EXPECT_EQ(r.ErrCode(), 0);
  EXPECT_EQ(r.SAUT13(), nullptr);  // not open yet
  EXPECT_EQ(r.FileName(), "r");
  ASSERT_TRUE(r.TryOpen(0));
  EXPECT_FLOAT_EQ(r.SautInf().OutInf.Km, 3.5f);
  const float* s13 = r.SAUT13();
  ASSERT_NE(s13, nullptr);
  EXPECT_EQ(std::vector<float>(s13, s13 + r.Count()), (std::vector<float>{1, 2, 0, 0}));
  const float* s19 = r.SAUT19();
  EXPECT_EQ(r.SAUT23(), s19);  // one buffer: the second array replaces the first
  EXPECT_FLOAT_EQ(s19[0], 21);

  c_SautReader cut(dir.Str("cut.saut"));
  EXPECT_EQ(cut.ErrCode(), 2);
  EXPECT_FALSE(cut.TryOpen(0));
  EXPECT_EQ(cut.SAUT19(), nullptr);

  // The finder lists the short file with its zero tail, not the cut one.
  c_SautFinder finder(dir.Str("x.orb"));
  ASSERT_EQ(finder.FileCount(), 1);
  EXPECT_EQ(finder.GetReader(0)->Point.Arrays[0], (std::vector<float>{1, 2, 0, 0}));
  EXPECT_EQ(finder.GetReader(0)->Point.Arrays[kSAUTAxisArray], arrays[kSAUTAxisArray]);
}

TEST(SautFinder, PointsOfATripAreBoundToTheirEntry) {
  testing::TempDir dir{"orb-trip"};
  signals::Scenario sc = signals::SteadyRun("saut", 20);
  testing::TripRecordingOptions o;
  const testing::RecordedTrip rec = testing::RecordSyntheticTrip(sc, dir.Str("trip"), o);
  const std::uint32_t count = rec.EndCounts[20];
  testing::WriteFileBytes(dir / "trip" / "p.saut", PointFile(0.15f, count, StoredFileStem(rec.Files[0])));
  TInfoDB trip;
  OpenTripFolder(trip, dir.Str("trip"));
  TStreamORBBD loader(trip, TLoaderSettings{}, nullptr);
  loader.Execute(false);
  ASSERT_EQ(trip.AllSAUT.size(), 1u);
  EXPECT_EQ(trip.AllSAUT[0].RCIndex, 0);
  EXPECT_EQ(trip.Data[0].SAUTBeginInd, 0);
  EXPECT_EQ(trip.Data[0].SAUTEndInd, 0);
  // The point lies where the car was at the end of frame 20.
  EXPECT_NEAR(trip.AllSAUT[0].Dist_SAUT, 21 * 0.448 * 60 / 3600.0, 0.003);
  EXPECT_EQ(NearestSAUTPoint(trip, 0.1), 0);
}

}  // namespace
}  // namespace orb::analysis
