/*
 * Checks the in-memory trip model: axis lookups and storage, grouping of route elements into block
 * sections and districts, and binding of measured points to entries. Small helpers build a TInfoDB
 * with just the fields a test needs; the functions under test then write lists, index ranges or
 * flags into it, or answer questions from them. Index ranges have inclusive ends, and an end below
 * its beginning means empty. Route elements and entries are numbered separately and are linked
 * through RCIndex, so several tests make the two orders differ on purpose. Block-section failure
 * and report queries run after BuildBUList has filled the section list.
 */
#include "analysis/resources_bd.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "processing/orb_time.h"

#include <string>
#include <vector>

namespace orb::analysis {
namespace {

// Points go in as given, so callers must list them with rising time and distance for the
// bracketing lookup to make sense.
TInfoDB TripWithAxis(std::initializer_list<std::pair<double, double>> timeDist) {
  TInfoDB t;
  for (auto [time, dist] : timeDist) t.XAxis.push_back({time, dist});
  return t;
}

TEST(TripAxis, DistanceAndTimeLookUpTheLowerBracketingPoint) {
  const TInfoDB empty;
  EXPECT_EQ(DistanceToTime(empty, 1.0), 0);
  EXPECT_EQ(TimeToDistance(empty, 1.0), 0);

  const TInfoDB t = TripWithAxis({{10, 1.0}, {20, 2.0}, {30, 3.0}, {40, 4.0}});
  struct Case {
    double x;
    double time;
  };
  // No interpolation takes place: 2.7 lies between 2.0 and 3.0 and gives the time of 2.0, which is
  // 20. Values outside the axis clamp, so 0.5 gives 10 and 9.0 gives 40.
  for (const Case& c : {Case{0.5, 10}, Case{1.0, 10}, Case{2.0, 20}, Case{2.7, 20}, Case{3.99, 30}, Case{4.0, 40},
                        Case{9.0, 40}}) {
    EXPECT_EQ(DistanceToTime(t, c.x), c.time) << c.x;
    EXPECT_EQ(TimeToDistance(t, c.time + 5), std::min(4.0, c.time / 10)) << c.time;
  }
  // Time 5 lies before the first point at 10, so the first distance is returned rather than the 0
  // of an empty axis.
  EXPECT_EQ(TimeToDistance(t, 5), 1.0);
}

// Comparing bit patterns is stricter than comparing doubles, which would accept 0.0 for -0.0.
std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }

TEST(TripAxis, ValuesReadBackBitForBit) {
  // The sub-samples of blocks as the block clock and the position model
  // give them (kept compact), then values off the clock (a time of its own,
  // the start's clamped times) and a distance finer than a float: each
  // column turns whole from there, and every value reads back as appended,
  // at every length along the way.
  struct Case {
    const char* what;
    int offClockBlock;      // block whose sub-sample 3 is off the clock (-1: none)
    int fineDistanceBlock;  // block whose sub-sample 7 has a double distance (-1: none)
  };
  for (const Case& c : {Case{"on the clock", -1, -1}, Case{"a time off the clock", 5, -1},
                        Case{"a fine distance", -1, 9}, Case{"both", 12, 4}}) {
    TXAxis axis;
    axis.reserve(40 * kSubSamples);
    std::vector<TXAxisValue> want;
    for (int b = 0; b < 40; ++b) {
      const double blockTime = (b + 1) * kBlockSeconds / kSecondsPerDay;
      for (int s = 0; s < kSubSamples; ++s) {
        // The round trip through float keeps the distance exactly representable in a float, as the
        // compact form needs.
        TXAxisValue v{SubSampleTimeOf(blockTime, s), static_cast<double>(static_cast<float>(0.0123f * (b * 25 + s)))};
        // Times are in days, so this shift is about 86 nanoseconds: too small to matter as time,
        // yet enough to change the bits of the double.
        if (b == c.offClockBlock && s == 3) v.Time += 1e-12;
        // 0.1 has no exact float form, so storing it as a float would change its bits.
        if (b == c.fineDistanceBlock && s == 7) v.Distance = 0.1;
        axis.push_back(v);
        want.push_back(v);
        ASSERT_EQ(axis.size(), want.size());
        // Checking the first, middle and last values after each append exposes a column change
        // that damages values stored earlier, at the length where it happens.
        for (std::size_t k : {std::size_t{0}, want.size() / 2, want.size() - 1}) {
          ASSERT_EQ(Bits(axis[k].Time), Bits(want[k].Time)) << c.what << " " << k;
          ASSERT_EQ(Bits(axis[k].Distance), Bits(want[k].Distance)) << c.what << " " << k;
        }
      }
    }
    const TXAxis copy = axis;
    for (std::size_t k = 0; k < want.size(); ++k) {
      EXPECT_EQ(Bits(copy[k].Time), Bits(want[k].Time)) << c.what << " " << k;
      EXPECT_EQ(Bits(copy[k].Distance), Bits(want[k].Distance)) << c.what << " " << k;
    }
    EXPECT_EQ(Bits(axis.back().Time), Bits(want.back().Time));
    // On the clock with float distances a sub-sample takes about 4 bytes.
    if (c.offClockBlock < 0 && c.fineDistanceBlock < 0) {
      // Two plain doubles would take 16 bytes per value; the bound of 5 plus a fixed 256 fails if
      // either column loses its compact form.
      EXPECT_LE(axis.HeldBytes(), want.size() * 5 + 256) << c.what;
    }
  }
}

// The defaults describe an element on the haul between two different stations, so most tests need
// to give just the entry index and the block-section name.
TNumObj Element(int rc, const std::string& bu, const std::string& obj = "Альфа - Бета",
                const std::string& prev = "Альфа", const std::string& next = "Бета") {
  return {.RCIndex = rc, .NameObj = obj, .NameBU = bu, .PrevStation = prev, .NextStation = next};
}

TEST(TripCaptions, StationAndBlockSection) {
  EXPECT_EQ(ObjectCaption(Element(0, "", "Альфа", "Альфа", "Альфа")), "станции Альфа");
  EXPECT_EQ(ObjectCaption(Element(0, "1А")), "БУ 1А перегона Альфа - Бета");
}

// Neighbouring elements with the same name form one section with inclusive ends: A, A, B gives
// 0..1 and 2..2. An empty route gives no sections.
TEST(BlockSections, EveryElementBelongsToOneSection) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::pair<int, int>> sections;
  };
  const std::vector<Case> cases = {
      {{}, {}},
      {{"A"}, {{0, 0}}},
      {{"A", "A", "B"}, {{0, 1}, {2, 2}}},
      {{"A", "B", "B", "C", "C"}, {{0, 0}, {1, 2}, {3, 4}}},
  };
  for (const Case& c : cases) {
    TInfoDB t;
    for (std::size_t k = 0; k < c.names.size(); ++k) t.NumObj.push_back(Element(static_cast<int>(k), c.names[k]));
    BuildBUList(t);
    ASSERT_EQ(t.BUList.size(), c.sections.size());
    for (std::size_t s = 0; s < c.sections.size(); ++s) {
      EXPECT_EQ(t.BUList[s].BegObj, c.sections[s].first);
      EXPECT_EQ(t.BUList[s].EndObj, c.sections[s].second);
      EXPECT_EQ(t.BUList[s].Name, c.names[static_cast<std::size_t>(c.sections[s].first)]);
    }
  }
  TInfoDB t;
  t.NumObj = {Element(0, "1А")};
  BuildBUList(t);
  EXPECT_EQ(t.BUList[0].FullName, "БУ 1А перегона Альфа - Бета");
}

// The cases below fill this by position, so the order of the fields is part of the test data.
struct DistrictElement {
  std::string road, division, traction, even, prev, next;
};

std::vector<TDistrict> Districts(const std::vector<DistrictElement>& elements) {
  TInfoDB t;
  for (const auto& e : elements) {
    // Designated initialisers have to follow the declaration order of TNumObj, which is why the
    // order here differs from DistrictElement.
    t.NumObj.push_back({.PrevStation = e.prev,
                        .NextStation = e.next,
                        .RoadName = e.road,
                        .Division = e.division,
                        .Even = e.even,
                        .TypeTraction = e.traction});
  }
  BuildDistricts(t);
  return t.Districts;
}

// A district is named after the previous station of its first element and the next station of its
// last. In the traction case, elements 0 and 1 run from А to Б and Б to В, giving "А - В" over
// 0..1, and the change at element 2 opens "В - Д".
TEST(Districts, SplitByRoadDivisionTractionAndParity) {
  struct Span {
    std::string name;
    int beg, end;
    // Lets EXPECT_EQ compare whole vectors, so a missing or extra district fails as well as a
    // wrong bound.
    bool operator==(const Span&) const = default;
  };
  struct Case {
    const char* what;
    std::vector<DistrictElement> elements;
    std::vector<Span> districts;
  };
  const Case cases[] = {
      {"one element: no district", {{"Дорога", "1", "Пер", "Чет", "А", "Б"}}, {}},
      {"no railway name: one district over everything",
       {{"", "1", "Пер", "Чет", "А", "Б"}, {"", "2", "Пост", "Нечет", "Б", "В"}, {"", "3", "Пер", "Чет", "В", "Г"}},
       {{"А - Г", 0, 2}}},
      {"division \"0\" counts as unknown",
       {{"Дорога", "0", "Пер", "Чет", "А", "Б"}, {"Дорога", "1", "Пост", "Чет", "Б", "В"}},
       {{"А - В", 0, 1}}},
      {"a change of traction starts a new district",
       {{"Дорога", "1", "Пер", "Чет", "А", "Б"}, {"Дорога", "1", "Пер", "Чет", "Б", "В"},
        {"Дорога", "1", "Пост", "Чет", "В", "Г"}, {"Дорога", "1", "Пост", "Чет", "Г", "Д"}},
       {{"А - В", 0, 1}, {"В - Д", 2, 3}}},
      {"a change at the last element still gives that element its district",
       {{"Дорога", "1", "Пер", "Чет", "А", "Б"}, {"Дорога", "1", "Пер", "Чет", "Б", "В"},
        {"Дорога", "1", "Пер", "Нечет", "В", "Г"}},
       {{"А - В", 0, 1}, {"В - Г", 2, 2}}},
      {"a run that begins and ends at the same station joins the next one",
       {{"Дорога", "1", "Пер", "Чет", "А", "А"}, {"Дорога", "2", "Пер", "Чет", "А", "Б"},
        {"Дорога", "2", "Пер", "Чет", "Б", "В"}},
       {{"А - В", 0, 2}}},
  };
  for (const Case& c : cases) {
    std::vector<Span> got;
    for (const TDistrict& d : Districts(c.elements)) got.push_back({d.Name, d.BegObj, d.EndObj});
    EXPECT_EQ(got, c.districts) << c.what;
  }
}

// ArrObj, Data and Count are kept at the same length, one slot per entry. End distances should
// rise, since an entry covers the stretch from the previous end to its own.
TInfoDB TripWithEntries(std::initializer_list<float> endDistances) {
  TInfoDB t;
  for (float e : endDistances) {
    TBlockResultsParams p;
    p.EndDistance = e;
    t.ArrObj.push_back(p);
    t.Data.emplace_back();
  }
  t.Count = static_cast<int>(t.ArrObj.size());
  return t;
}

std::vector<std::pair<int, int>> AlsnRanges(const TInfoDB& t) {
  std::vector<std::pair<int, int>> r;
  for (const TData& d : t.Data) r.emplace_back(d.DataPointBegin, d.DataPointEnd);
  return r;
}

TEST(BindDataToPoints, EachEntryTakesThePointsUpToItsEnd) {
  TInfoDB t = TripWithEntries({1, 2, 3});
  for (float d : {0.5f, 1.5f, 1.6f, 2.5f, 3.5f}) {
    TDataPoint p;
    p.KPIDist = d;
    t.DataPoint.push_back(p);
    TALSEN e;
    e.KPIDist = d;
    t.ALSEN.push_back(e);
    TPointDMP m;
    m.Distance = d;
    t.DMPPointsR.push_back(m);
    t.DMPPointsL.push_back(m);
  }
  BindDataToPoints(t);
  const std::vector<std::pair<int, int>> expected = {{0, 0}, {1, 2}, {3, 4}};
  EXPECT_EQ(AlsnRanges(t), expected);
  for (std::size_t i = 0; i < 3; ++i) {
    const TData& d = t.Data[i];
    EXPECT_EQ(std::make_pair(d.DataPointBeginEN, d.DataPointEndEN), expected[i]);
    EXPECT_EQ(std::make_pair(d.DMPBeginIndR, d.DMPEndIndR), expected[i]);
    EXPECT_EQ(std::make_pair(d.DMPBeginIndL, d.DMPEndIndL), expected[i]);
  }
  EXPECT_TRUE(TrackCircuitHasData(t, 0) == false);  // no block result number yet
}

TEST(BindDataToPoints, EntriesWithoutPointsStayEmptyAndKeepTheirOrder) {
  // A single point at 0.5 km belongs to the first entry, not to the last.
  TInfoDB t = TripWithEntries({1, 2, 3, 4});
  TDataPoint p;
  p.KPIDist = 0.5f;
  t.DataPoint.push_back(p);
  BindDataToPoints(t);
  const auto r = AlsnRanges(t);
  EXPECT_EQ(r[0], std::make_pair(0, 0));
  // An empty range is recognised by its end being below its beginning; the exact indices are left
  // open.
  for (std::size_t i = 1; i < 4; ++i) EXPECT_LT(r[i].second, r[i].first) << i;

  // A gap in the middle: the entries around it keep their own points.
  t = TripWithEntries({1, 2, 3});
  // Nothing lies between 1 and 2, so entry 1 stays empty, while entry 2 must begin at index 1 and
  // not skip or repeat a point.
  for (float d : {0.2f, 2.5f, 2.6f}) {
    p.KPIDist = d;
    t.DataPoint.push_back(p);
  }
  BindDataToPoints(t);
  EXPECT_EQ(AlsnRanges(t)[0], std::make_pair(0, 0));
  EXPECT_LT(AlsnRanges(t)[1].second, AlsnRanges(t)[1].first);
  EXPECT_EQ(AlsnRanges(t)[2], std::make_pair(1, 2));
}

TEST(TripPredicates, RangesAndEdges) {
  TInfoDB t = TripWithEntries({1, 2});
  t.DataPoint.resize(20);
  t.Data[0].BlockResNumber = 0;
  t.Data[0].DataPointBegin = 0;
  t.Data[0].DataPointEnd = 9;
  t.Data[1].BlockResNumber = -1;
  t.Data[1].DataPointBegin = 10;
  t.Data[1].DataPointEnd = 19;

  // For the range 0..9 the edge is the first three and last three points, 0..2 and 7..9. Indices
  // outside the range, here -1 and 10, count as edge too.
  for (int j : {-1, 0, 2, 7, 9, 10}) EXPECT_TRUE(DataPointAtRCEdge(t, 0, j)) << j;
  for (int j : {3, 5, 6}) EXPECT_FALSE(DataPointAtRCEdge(t, 0, j)) << j;
  t.Data[0].DataPointEnd = 5;  // six points: every one is at an edge
  for (int j = 0; j <= 5; ++j) EXPECT_TRUE(DataPointAtRCEdge(t, 0, j)) << j;

  // Data needs a non-negative block result number, an end not below the beginning, and an end
  // inside DataPoint. The steps below break these one at a time.
  EXPECT_TRUE(TrackCircuitHasData(t, 0));
  EXPECT_FALSE(TrackCircuitHasData(t, 1));  // no block result
  t.Data[1].BlockResNumber = 1;
  EXPECT_TRUE(TrackCircuitHasData(t, 1));
  t.Data[1].DataPointEnd = 20;  // beyond the array
  EXPECT_FALSE(TrackCircuitHasData(t, 1));
  t.Data[1].DataPointEnd = 9;  // end before begin
  EXPECT_FALSE(TrackCircuitHasData(t, 1));
  // An entry index outside the two entries raises instead of answering false.
  EXPECT_THROW(TrackCircuitHasData(t, 2), ERangeError);
  EXPECT_THROW(DataPointInRC(t, -1, 0), ERangeError);

  EXPECT_TRUE(DataPointInRC(t, 0, 5));
  // The range of entry 0 was shortened to 0..5 above, so 6 is the first index outside it.
  EXPECT_FALSE(DataPointInRC(t, 0, 6));

  // The bounds are inclusive: 2..2 holds one record, while 3..2 holds none.
  t.DataPoint[3].ALSENBGN = 2;
  t.DataPoint[3].ALSENEND = 2;
  t.DataPoint[4].ALSENBGN = 3;
  t.DataPoint[4].ALSENEND = 2;
  EXPECT_TRUE(DataPointHasALSEN(t, 3));
  EXPECT_FALSE(DataPointHasALSEN(t, 4));
  EXPECT_FALSE(DataPointHasALSEN(t, 5));
}

TEST(TripPredicates, FailuresOfCircuitsAndBlockSections) {
  TInfoDB t = TripWithEntries({1, 2, 3});
  // Elements 1 and 2 point to entries 2 and 1, so code that mixes up element and entry indices
  // fails here. Section "1" covers entries 0 and 2, section "2" entry 1.
  t.NumObj = {Element(0, "1"), Element(2, "1"), Element(1, "2")};
  BuildBUList(t);
  t.Data[0].MagnetFail.Include(magnerrRightAbove);
  EXPECT_FALSE(RCHasFailures(t, 0));  // magnetisation does not count
  EXPECT_FALSE(BUHasFailures(t, 0));
  t.Data[2].SautFail.Include(sauterrPereezd);
  // The argument is an element index: element 1 leads to entry 2, where the failure was set.
  EXPECT_TRUE(RCHasFailures(t, 1));
  EXPECT_TRUE(BUHasFailures(t, 0));
  EXPECT_FALSE(BUHasFailures(t, 1));
  t.Data[1].ALSENFail.Include(alsenerrRatio);
  EXPECT_TRUE(BUHasFailures(t, 1));
  // Two sections exist, so 2 and -1 are out of range; they answer false, unlike the entry checks
  // that raise.
  EXPECT_FALSE(BUHasFailures(t, 2));
  EXPECT_FALSE(BUHasFailures(t, -1));
  // A block section goes into the report when any of its circuits does.
  EXPECT_FALSE(BUAddToReport(t, 0));
  t.NumObj[1].AddToReport = true;
  EXPECT_TRUE(BUAddToReport(t, 0));
  EXPECT_FALSE(BUAddToReport(t, 1));
  EXPECT_FALSE(BUAddToReport(t, 2));
}

TEST(TripReportFlags, AShortFlagListChangesNothing) {
  TInfoDB t;
  t.NumObj = {Element(0, "1"), Element(1, "1")};
  t.Districts.resize(2);
  // One flag for two elements must be refused before the first is applied, otherwise element 0
  // would already be marked when the exception arrives.
  EXPECT_THROW(SetRCsAddToReport(t, {true}), ERangeError);
  EXPECT_FALSE(t.NumObj[0].AddToReport);
  EXPECT_THROW(SetDistrictsAddToReport(t, {true}), ERangeError);
  EXPECT_FALSE(t.Districts[0].AddToReport);
  SetDistrictsAddToReport(t, {false, true});
  EXPECT_TRUE(t.Districts[1].AddToReport);
}

TEST(BlockSectionRange, FindsTheElementOfTheEntryAlsoAfterInsertedObjects) {
  // Entries: 0 circuit of section "1", 1 a passed station (inserted), 2 and
  // 3 circuits of section "2", 4 a break.
  TInfoDB t = TripWithEntries({1, 2, 3, 4, 5});
  t.NumObj = {Element(0, "1"), Element(1, "", "Бета", "Бета", "Бета"), Element(2, "2"), Element(3, "2")};
  // Ends become 100, 200 up to 500, so an end sample tells which entry it came from.
  for (int i = 0; i < 5; ++i) t.ArrObj[static_cast<std::size_t>(i)].RawFileBlockEndSample = 100 * (i + 1);
  t.Data[2].BlockResNumber = 1;  // the second route item; its element is NumObj[2]
  int first = -1;
  int last = -1;
  // Entry 2 belongs to section "2", whose elements carry entries 2 and 3. The range comes back as
  // entry indices, and BuildBUList has not been called here.
  GetBURCRange(t, 2, first, last);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 3);
  GetBURCRange(t, 0, first, last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 0);
  // No element carries RCIndex 4, so the range shrinks to the entry itself and NumObjOfEntry gives
  // -1.
  GetBURCRange(t, 4, first, last);  // a break has no section
  EXPECT_EQ(first, 4);
  EXPECT_EQ(last, 4);
  // The end sample is that of the last entry in the section: entry 3 for entry 2, hence 400.
  EXPECT_EQ(BUEndSample(t, 2), 400);
  EXPECT_EQ(BUEndSample(t, 0), 100);
  EXPECT_EQ(NumObjOfEntry(t, 4), -1);
}

TEST(TripSAUT, NearestPointAndDistrict) {
  TInfoDB t;
  EXPECT_EQ(NearestSAUTPoint(t, 1.0), -1);
  for (double d : {1.0, 2.0, 3.0}) {
    TSAUT s;
    s.Dist_SAUT = d;
    s.RCIndex = static_cast<int>(d);
    t.AllSAUT.push_back(s);
  }
  EXPECT_EQ(NearestSAUTPoint(t, 1.4), 0);
  // 1.5 is 0.5 away from both 1.0 and 2.0, and the lower index wins.
  EXPECT_EQ(NearestSAUTPoint(t, 1.5), 0);  // the first of equal distances
  EXPECT_EQ(NearestSAUTPoint(t, 9.0), 2);
  t.NumObj = {Element(0, "1"), Element(1, "1"), Element(2, "2")};
  // The district covers elements 0..1. The points carry RCIndex 1, 2 and 3, so the first falls
  // inside it, and the third matches no element at all.
  t.Districts = {TDistrict{"А - Б", 0, 1, false}};
  EXPECT_TRUE(SAUTPointInDistrict(t, 0, 0));
  EXPECT_FALSE(SAUTPointInDistrict(t, 1, 0) && SAUTPointInDistrict(t, 2, 0));
  EXPECT_FALSE(SAUTPointInDistrict(t, 2, 0));
}

TEST(TimeParams, CombinedValuesAndTexts) {
  // Zero stands for no measurement: the minimum pulse of 0 and 120 is 120, not 0. The average
  // intervals are not set and so stay zero.
  const TTimeParamALSN p{.Int1MinGr = 130, .Int1MinYl = 125, .Int1MaxGr = 1234, .Int1MaxYl = 0,
                         .Pulse1AverGr = 251, .Pulse1AverYl = 250, .Pulse1MinGr = 0, .Pulse1MinYl = 120,
                         .Pulse1MaxGr = 300, .Pulse1MaxYl = 310};
  EXPECT_EQ(MinPulse1(p), 120);
  EXPECT_EQ(AverPulse1(p), 250);
  EXPECT_EQ(MaxPulse1(p), 310);
  EXPECT_EQ(MinInt1(p), 125);
  EXPECT_EQ(MaxInt1(p), 1234);
  EXPECT_EQ(AverInt1(p), 0);

  TFormatSettings comma;
  comma.DecimalSeparator = ',';
  // Values are divided by a thousand and shown with two decimals, so 1234 gives 1,23 and 125
  // rounds up to 0,13. A missing bound prints as a dash.
  EXPECT_EQ(MaxInt1Text(p, comma), "1,23");
  EXPECT_EQ(AverInt1Text(p, comma), "-");
  EXPECT_EQ(Int1YlRangeText(p, comma), "(0,13..-)");
  EXPECT_EQ(Int1GrRangeText(p, comma), "(0,13..1,23)");
  // The combined range takes the lower minimum, 125, and the higher maximum, 1234, from the two
  // signals.
  EXPECT_EQ(Int1RangeText(p, PointFormatSettings()), "(0.13..1.23)");
  EXPECT_EQ(TimeParamText(-5), "-");
}

}  // namespace
}  // namespace orb::analysis
