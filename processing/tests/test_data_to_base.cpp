/*
 * Checks how measured findings are kept and turned into the block results of route objects.
 * Findings enter a list ordered by distance, either with a place given by a detector or placed at
 * the car through the wagon model. The fillers read the first N records of that list and append
 * results to a block, while the collector keeps the numbering from block to block. Beginning an
 * object shows a provisional block and leaves the records alone; completing it takes the records
 * up to the bound, removes them and uses up their numbers.
 */
#include "processing/data_to_base.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "branches/branch_lines.h"
#include "branches/tests/routes.h"
#include "model/rail_objects.h"
#include "platform/exception.h"
#include "processing/branch_drawer_route.h"
#include "processing/rail_wagon.h"
#include "processing/tests/detector_support.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

// The ordinate is the distance plus 100, so a mix-up of the two shows at once: a record at 1.1 has
// ordinate 101.1. Samples also serves as a tag that tells records at equal distances apart.
TDataToBaseParams At(float distance, TSignalsType kind = sgntpJoint, std::int64_t samples = 0) {
  TDataToBaseParams r;
  r.Distance = distance;
  r.Ordinate = 100 + distance;
  r.DataType = kind;
  r.Samples = samples;
  return r;
}

std::vector<std::int64_t> SamplesOf(const TDataBlockToBase& list) {
  std::vector<std::int64_t> s;
  for (int i = 0; i < list.DataBlocksCount(); ++i) s.push_back(list.DataBlock(i).Samples);
  return s;
}

// --- the record list ---

TEST(DataBlockToBase, RecordsGoInDistanceOrderEqualOnesInArrival) {
  TDataBlockToBase list;
  EXPECT_EQ(list.FindInsertPlace(1.0f), 0);
  list.AddDataBlock(At(1.0f, sgntpJoint, 1));
  list.AddDataBlock(At(2.0f, sgntpJoint, 2));
  list.AddDataBlock(At(2.0f, sgntpJoint, 3));
  struct Case {
    float x;
    int place;
  };
  // The list holds 1.0, 2.0, 2.0. A new record goes behind those at its own distance, so 2.0 gives
  // 3 and 1.0 gives 1. The comparison has a small tolerance: 1.9999995 counts as 2.0 and gives 3,
  // while 1.999 is really smaller and gives 1.
  for (const Case c : {Case{2.0f, 3}, Case{1.9999995f, 3}, Case{1.999f, 1}, Case{1.0f, 1}, Case{0.5f, 0},
                       Case{-0.1f, 0}, Case{3.0f, 3}}) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(list.FindInsertPlace(c.x), c.place);
  }
  // Tags 1, 2, 3 are in place. Tag 4 goes to the end, 5 behind it as an equal, 6 to the front, and
  // 7 between 1.0 and the first 2.0, which is index 2 because 6 has shifted the rest.
  EXPECT_EQ(list.AddDataBlock(At(2.0f, sgntpJoint, 4)), 3);
  EXPECT_EQ(list.AddDataBlock(At(1.9999995f, sgntpJoint, 5)), 4);
  EXPECT_EQ(list.AddDataBlock(At(0.5f, sgntpJoint, 6)), 0);
  EXPECT_EQ(list.AddDataBlock(At(1.5f, sgntpJoint, 7)), 2);
  EXPECT_EQ(SamplesOf(list), (std::vector<std::int64_t>{6, 1, 7, 2, 3, 4, 5}));
  // The last record, at 1.9999995, stands behind records at 2.0, so the order check has to allow
  // the same tolerance as the insertion.
  EXPECT_TRUE(list.Ordered());
}

// FindActualBlocksCount tells how many leading records lie up to a bound, and DeletePerfectBlocks
// removes a number of records from the front. The bound is inclusive: 3.0 counts the record at
// 3.0.
TEST(DataBlockToBase, ActualCountsAndDeletions) {
  TDataBlockToBase list;
  EXPECT_EQ(list.FindActualBlocksCount(1.5f), 0);
  EXPECT_EQ(list.DeletePerfectBlocks(3), 0);
  for (float d : {1.0f, 2.0f, 3.0f}) list.AddDataBlock(At(d));
  EXPECT_EQ(list.FindActualBlocksCount(1.5f), 1);
  EXPECT_EQ(list.FindActualBlocksCount(2.0000005f), 2);
  EXPECT_EQ(list.FindActualBlocksCount(3.0f), 3);
  EXPECT_EQ(list.DeletePerfectBlocks(0), 0);
  EXPECT_EQ(list.DeletePerfectBlocks(-2), 0);
  EXPECT_EQ(list.DeletePerfectBlocks(1), 1);
  EXPECT_FLOAT_EQ(list.DataBlock(0).Distance, 2.0f);
  // Asking for more than is left is allowed, and the return value is the number really removed: 5
  // asked, 2 removed.
  EXPECT_EQ(list.DeletePerfectBlocks(5), 2);
  EXPECT_EQ(list.DataBlocksCount(), 0);

  for (float d : {1.0f, 2.0f, 3.0f}) list.AddDataBlock(At(d));
  list.Clear();
  EXPECT_EQ(list.DataBlocksCount(), 0);
}

// The start itself belongs to the route: -0.2 and -0.1 go, 0.0 stays. A second call finds nothing
// more to drop.
TEST(DataBlockToBase, RecordsBeforeTheRouteStartAreDropped) {
  TDataBlockToBase list;
  for (float d : {-0.2f, -0.1f, 0.0f, 0.5f}) list.AddDataBlock(At(d));
  EXPECT_EQ(list.DeleteBlocksWithNegativeDistance(), 2);
  ASSERT_EQ(list.DataBlocksCount(), 2);
  EXPECT_FLOAT_EQ(list.DataBlock(0).Distance, 0.0f);
  EXPECT_FLOAT_EQ(list.DataBlock(1).Distance, 0.5f);
  EXPECT_EQ(list.DeleteBlocksWithNegativeDistance(), 0);

  // Every record before the route start: none of them belongs to a route
  // object, so none is kept for the first one.
  list.Clear();
  for (float d : {-0.2f, -0.1f}) list.AddDataBlock(At(d));
  EXPECT_EQ(list.DeleteBlocksWithNegativeDistance(), 2);
  EXPECT_EQ(list.DataBlocksCount(), 0);
}

TEST(DataBlockToBase, SearchesAndIndexedAccess) {
  TDataBlockToBase list;
  // Samples on the one hand and file with block on the other are two separate keys. The records
  // below repeat both, so a search has to choose among several matches.
  auto rec = [](float d, TSignalsType k, std::int64_t s, std::int32_t file, std::int64_t block) {
    TDataToBaseParams r = At(d, k, s);
    r.FileNum = file;
    r.BlockNum = block;
    return r;
  };
  list.AddDataBlock(rec(1.0f, sgntpJoint, 10, 0, 5));
  list.AddDataBlock(rec(1.1f, sgntpALSNFall, 10, 0, 5));
  list.AddDataBlock(rec(1.2f, sgntpJoint, 10, 1, 7));
  list.AddDataBlock(rec(1.3f, sgntpJoint, 20, 1, 7));
  // Records 0 and 2 are both joints with 10 samples and the later one is returned, so this search
  // prefers the last match. The same samples with the fall's kind give 1, and -1 means not found.
  EXPECT_EQ(list.FindDataBlockPlace(10, sgntpJoint), 2);
  EXPECT_EQ(list.FindDataBlockPlace(10, sgntpALSNFall), 1);
  EXPECT_EQ(list.FindDataBlockPlace(30, sgntpJoint), -1);
  // File 1 with block 7 fits records 2 and 3, and again the last wins. The pair must fit as a
  // whole: file 0 with block 7 gives -1 although both values occur in the list.
  EXPECT_EQ(list.FindDataBlockPlace(1, 7, sgntpJoint), 3);
  EXPECT_EQ(list.FindDataBlockPlace(0, 5, sgntpALSNFall), 1);
  EXPECT_EQ(list.FindDataBlockPlace(0, 7, sgntpJoint), -1);
  // These two searches ignore the kind: records 0 to 2 have 10 samples, so the first is 0 and the
  // last is 2.
  EXPECT_EQ(list.FindFirstDataBlockPlace(10), 0);
  EXPECT_EQ(list.FindLastDataBlockPlace(10), 2);
  EXPECT_EQ(list.FindFirstDataBlockPlace(99), -1);
  EXPECT_EQ(list.FindLastDataBlockPlace(99), -1);

  TDataToBaseParams r;
  // The caller gets a copy, so the new distance reaches the list through SetDataBlock and not
  // before. As the last record it may move from 1.3 to 1.8 without breaking the order.
  list.GetDataBlock(3, r);
  EXPECT_EQ(r.Samples, 20);
  r.Distance += 0.5f;
  list.SetDataBlock(3, r);
  EXPECT_FLOAT_EQ(list.DataBlock(3).Distance, 1.8f);
  EXPECT_THROW(list.GetDataBlock(4, r), EListIndexError);
  EXPECT_THROW(list.SetDataBlock(-1, r), EListIndexError);
  EXPECT_THROW(list.DataBlock(4), EListIndexError);

  // A correction that breaks the order is put right by the sort.
  r = list.DataBlock(0);
  r.Distance = 1.25f;
  // SetDataBlock writes in place and does not move the record: 1.25 at index 0 now stands before
  // 1.1. Code that changes distances this way has to sort afterwards.
  list.SetDataBlock(0, r);
  EXPECT_FALSE(list.Ordered());
  list.SortByDistance();
  EXPECT_TRUE(list.Ordered());
  EXPECT_EQ(list.FindFirstDataBlockPlace(10), 0);  // the fall at 1.1 comes first now
  EXPECT_EQ(list.DataBlock(0).DataType, sgntpALSNFall);
}

// --- the collectors ---

class Collectors : public ::testing::Test {
 protected:
  // The order of these members matters: C++ initialises them as declared, and sets and modes are
  // passed to alsn, and list to collect.
  TSetsView sets;
  TModesView modes;
  test::Car car{1.0};
  TALSNProcessing alsn{sets, modes};
  TDataBlockToBase list;
  TDataToBase collect{list};

  // The car stands at 1.0 and the coils are offset by 0.002, so a code is placed at 1.002.
  // FilesCount gives 3, which makes the file number 2, the last file counted from zero, and the
  // frame counter 42 becomes the block number.
  void SetUp() override {
    car.wagon.SetOffsetKPI(0.002f);
    collect.SetRailWagon(&car.wagon);
    collect.SetALSN(&alsn);
    collect.SetFrameCounter(42);
    collect.FilesCount = [] { return 3; };
  }
  // Writes the decoded code directly, with no frames involved. The six durations add up to 1600
  // and the first four to 810, so the cycle in a record shows how many were summed: six for code
  // 3, four for code 2.
  void SetCode(std::int32_t code, float curr) {
    TALSNDecodedCode& c = alsn.MutableLatestCode();
    c.Code = code;
    c.Curr = curr;
    const std::int32_t tp[6] = {350, 120, 220, 120, 220, 570};
    std::copy(std::begin(tp), std::end(tp), c.TP);
  }
};

TEST_F(Collectors, ALSNCodeAtTheReceiverCoils) {
  SetCode(3, 2.5f);
  ASSERT_TRUE(collect.CollectALSNResult());
  ASSERT_EQ(list.DataBlocksCount(), 1);
  const TDataToBaseParams& r = list.DataBlock(0);
  EXPECT_EQ(r.DataType, sgntpALSN);
  EXPECT_FLOAT_EQ(r.Distance, 1.002f);
  EXPECT_FLOAT_EQ(r.Ordinate, 101.002f);
  // The sample position gets the same coil offset as the distance, so both point at the same
  // place.
  EXPECT_EQ(r.Samples, car.wagon.RealSampleWay() + car.wagon.OffsetKPIInSamples());
  EXPECT_EQ(r.FileNum, 2);
  EXPECT_EQ(r.BlockNum, 42);
  EXPECT_EQ(r.ALSN.Code, 3);
  EXPECT_EQ(r.ALSN.Imp1, 350);
  EXPECT_EQ(r.ALSN.Int3, 570);
  EXPECT_EQ(r.ALSN.Cycl, 1600);
  EXPECT_FLOAT_EQ(r.ALSN.Curr, 2.5f);

  // Ж and КЖ: a cycle of four durations; no code or no current: nothing.
  SetCode(2, 2.5f);
  ASSERT_TRUE(collect.CollectALSNResult());
  EXPECT_EQ(collect.CurrentRecord().ALSN.Cycl, 810);
  SetCode(0, 2.5f);
  EXPECT_FALSE(collect.CollectALSNResult());
  SetCode(3, 0.0f);
  EXPECT_FALSE(collect.CollectALSNResult());
  // The two accepted codes left one record each; the two refused calls added nothing.
  EXPECT_EQ(list.DataBlocksCount(), 2);
}

// Usable codes and currents are prepared first, so the pause is what stops them. Some collectors
// answer false, but those called with a detector's finding return nothing; for them the empty list
// and the missing frame events are the evidence.
TEST_F(Collectors, NothingIsCollectedWhileTheRecordingIsPaused) {
  SetCode(3, 2.5f);
  alsn.MutableALSENCode().Current = 0.8f;
  alsn.MutableALSENCode().Code = 0x2A;
  TLinkTRC trc{};
  trc.Params.Freq = 420;
  TJointPoint joint;
  TSAUTOutInf point;
  TKPTHistory history{};
  collect.SetRecordPaused(true);
  EXPECT_FALSE(collect.CollectALSNResult());
  EXPECT_FALSE(collect.CollectALSENResult());
  collect.TonalCircuit(trc);
  collect.Joint(joint);
  collect.KPTChange(0, history);
  collect.ALSNFall(TGrafCurrent{}, -1.5f);
  collect.SAUTPoint(point, 101.0f);
  EXPECT_FALSE(collect.CollectJointResult(2));
  EXPECT_FALSE(collect.CollectOrdinJump(101.0f, 1.0f, 0.1f));
  EXPECT_FALSE(collect.CollectRCChange(1.0f));
  EXPECT_FALSE(collect.CollectCustomMark());
  EXPECT_EQ(list.DataBlocksCount(), 0);
  EXPECT_TRUE(collect.FrameEvents().Empty());

  collect.SetRecordPaused(false);
  EXPECT_TRUE(collect.CollectALSNResult());
  EXPECT_TRUE(collect.CollectALSENResult());
  collect.TonalCircuit(trc);
  EXPECT_EQ(list.DataBlocksCount(), 3);
  // Events gather by kind, so the ALSN one is still set after two later findings. They stay until
  // ClearFrameEvents, so a caller working frame by frame has to clear them in between.
  EXPECT_TRUE(collect.FrameEvent(sgntpALSN));
  EXPECT_TRUE(collect.FrameEvent(sgntpALSEN));
  EXPECT_TRUE(collect.FrameEvent(sgntpTRC));
  EXPECT_FALSE(collect.FrameEvent(sgntpJoint));
  collect.ClearFrameEvents();
  EXPECT_TRUE(collect.FrameEvents().Empty());
}

TEST_F(Collectors, FindingsOfTheDetectors) {
  // ALS-EN: the code and current of the latest slot.
  alsn.MutableALSENCode().Current = 0.8f;
  alsn.MutableALSENCode().Code = 0x2A;
  ASSERT_TRUE(collect.CollectALSENResult());
  EXPECT_EQ(collect.CurrentRecord().ALS_EN.Code, 0x2A);
  EXPECT_FLOAT_EQ(collect.CurrentRecord().ALS_EN.FreqMeasure, 174.38f);
  // Zero current is enough to refuse the slot, even though code 0x2A is still set.
  alsn.MutableALSENCode().Current = 0;
  EXPECT_FALSE(collect.CollectALSENResult());

  // КПТ: the place of entry Index + 2, its КПТ as the old one.
  TKPTHistory h{};
  h[0].KPT = 5;
  h[1].KPT = 5;
  h[3].KPT = 7;
  h[3].Distance = 1.3f;
  h[3].Samples = 333;
  h[3].BlockNum = 30;
  h[3].FileNum = 1;
  // With index 1 the place is that of h[3]: distance 1.3, samples 333 and block 30, not the frame
  // counter 42. Higher entries are older, so 7 is the old value and 5 the new one.
  collect.KPTChange(1, h);
  const TDataToBaseParams& k = collect.CurrentRecord();
  EXPECT_EQ(k.DataType, sgntpKPT);
  EXPECT_FLOAT_EQ(k.Distance, 1.3f);
  EXPECT_EQ(k.Samples, 333);
  EXPECT_EQ(k.BlockNum, 30);
  EXPECT_EQ(k.KPT.Old_KPT, 7);
  EXPECT_EQ(k.KPT.New_KPT, 5);
  EXPECT_THROW(collect.CollectKPTChange(11, h), ERangeError);
  // The index itself must be valid: -1 is refused although -1 + 2 would name entry 1, which
  // exists.
  EXPECT_THROW(collect.CollectKPTChange(-1, h), ERangeError);

  // Tonal: a КТСМ circuit is not collected.
  TLinkTRC t{};
  t.FileIndex = 2;
  t.Index = 17;
  t.Sample = 555;
  t.Distance = 1.4f;
  // The modulation comes first here, then the carrier, then the measured carrier and the measured
  // modulation. The TRC part of a record has another order, so the values have to be carried over
  // by name.
  t.Params = {8, 480, 480.5f, 8.1f, 1.2f};
  collect.TonalCircuit(t);
  EXPECT_EQ(collect.CurrentRecord().TRC.F0, 480);
  EXPECT_EQ(collect.CurrentRecord().TRC.Fmod, 8);
  EXPECT_FLOAT_EQ(collect.CurrentRecord().TRC.FmodMeasure, 8.1f);
  EXPECT_EQ(collect.CurrentRecord().BlockNum, 17);
  t.KTSM = true;
  const int before = list.DataBlocksCount();
  collect.TonalCircuit(t);
  EXPECT_EQ(list.DataBlocksCount(), before);

  // Joints: the detector's (right, left levels) and one placed at the car.
  TJointPoint j;
  j.Distance = 1.45f;
  j.Samples = 600;
  j.JointCurr[0] = 35;
  j.JointCurr[1] = -20;
  collect.Joint(j);
  EXPECT_FLOAT_EQ(collect.CurrentRecord().JOINT.JointResistance_Right, 35);
  EXPECT_FLOAT_EQ(collect.CurrentRecord().JOINT.JointResistance_Left, -20);
  EXPECT_EQ(collect.CurrentRecord().JOINT.JointType, 0);
  // This joint is placed at the car, at 1.0 without the coil offset, and has no measured level,
  // which -1 marks. It goes into the list ahead of the findings at 1.3 to 1.45, so CurrentRecord
  // means the record collected last, not the last in the list.
  ASSERT_TRUE(collect.CollectJointResult(2));
  EXPECT_FLOAT_EQ(collect.CurrentRecord().Distance, 1.0f);
  EXPECT_FLOAT_EQ(collect.CurrentRecord().JOINT.JointResistance_Left, -1);
  EXPECT_EQ(collect.CurrentRecord().FileNum, 2);

  // Falls, jumps and circuit changes.
  TGrafCurrent g;
  g.Distance = 1.5f;
  g.Samples = 700;
  collect.ALSNFall(g, -1.6f);
  EXPECT_FLOAT_EQ(collect.CurrentRecord().Fall, -1.6f);
  EXPECT_EQ(collect.CurrentRecord().Samples, 700);
  ASSERT_TRUE(collect.CollectOrdinJump(102.0f, 2.0f, 0.25f));
  EXPECT_FLOAT_EQ(collect.CurrentRecord().Jump, 0.25f);
  // A circuit change takes its file and block from the wagon's indexes, whereas the joint placed
  // at the car got its file number from FilesCount.
  car.wagon.SetIndexes(4, 9);
  ASSERT_TRUE(collect.CollectRCChange(1.7f));
  EXPECT_EQ(collect.CurrentRecord().FileNum, 4);
  EXPECT_EQ(collect.CurrentRecord().BlockNum, 9);
  EXPECT_TRUE(list.Ordered());
}

TEST_F(Collectors, ASAUTPointKeepsOnlyItsOwnCodes) {
  // A single carrier: F1 takes it with its measured value and F2 stays 0. NumCodes is 2, so both
  // words are kept.
  TSAUTOutInf coded;
  coded.Km = 1.2f;
  coded.ImpDP = 5000;
  coded.F19 = true;
  coded.DF19 = 19.63f;
  coded.OneShl = true;
  coded.Len1 = 0.5f;
  coded.I1 = 1.0f;
  coded.Code.NumCodes = 2;
  coded.Code.Block[0] = 0x415720;
  coded.Code.Block[1] = 0x61543D;
  collect.SAUTPoint(coded, 101.2f);
  const TDataToBaseParams a = collect.CurrentRecord();
  EXPECT_EQ(a.SAUT.F1, 19);
  EXPECT_EQ(a.SAUT.F2, 0);
  EXPECT_FLOAT_EQ(a.SAUT.F1_Meas, 19.63f);
  EXPECT_EQ(a.SAUT.SAUT_Code1, 0x415720);
  EXPECT_EQ(a.SAUT.SAUT_Code2, 0x61543D);
  EXPECT_EQ(a.Samples, 5000 + car.wagon.OffsetKPIInSamples());
  EXPECT_FLOAT_EQ(a.Ordinate, 101.2f);

  // A pair without a telegram right after it: no codes, even with words
  // left over in the point's record.
  TSAUTOutInf pair;
  pair.Km = 1.3f;
  pair.F19 = pair.F23 = true;
  pair.DF19 = 19.62f;
  pair.DF23 = 23.26f;
  pair.OneShl = false;
  // Vnesh goes to F1 and Vnutr to F2. The measured values follow the carrier and not the order of
  // the fields, so F1 gets 23.26 from DF23 and F2 gets 19.62 from DF19.
  pair.Vnesh = 23;
  pair.Vnutr = 19;
  pair.Len1 = 3;
  pair.Len2 = 1;
  pair.Delta = 1;
  pair.Code.NumCodes = 0;
  // The count decides which words are valid, not their contents. With NumCodes 0 this word must
  // not reach the record.
  pair.Code.Block[0] = 0x415720;
  collect.SAUTPoint(pair, 101.3f);
  const TDataToBaseParams b = collect.CurrentRecord();
  EXPECT_EQ(b.SAUT.F1, 23);
  EXPECT_EQ(b.SAUT.F2, 19);
  EXPECT_FLOAT_EQ(b.SAUT.F1_Meas, 23.26f);
  EXPECT_FLOAT_EQ(b.SAUT.F2_Meas, 19.62f);
  EXPECT_FLOAT_EQ(b.SAUT.LI, 1.0f);
  EXPECT_EQ(b.SAUT.SAUT_Code1, 0);
  EXPECT_EQ(b.SAUT.SAUT_Code2, 0);

  // One word; an unknown outer carrier measures 0.
  pair.Code.NumCodes = 1;
  // Word 1 lies outside the count of 1, so SAUT_Code2 stays 0 although the word is set.
  pair.Code.Block[1] = 0x61543D;
  pair.Vnesh = 17;
  collect.SAUTPoint(pair, 101.3f);
  EXPECT_EQ(collect.CurrentRecord().SAUT.SAUT_Code1, 0x415720);
  EXPECT_EQ(collect.CurrentRecord().SAUT.SAUT_Code2, 0);
  EXPECT_FLOAT_EQ(collect.CurrentRecord().SAUT.F1_Meas, 0);
  // The last two points have the same distance, and both are kept as records of their own.
  EXPECT_EQ(list.DataBlocksCount(), 3);
}

// These two collectors need the wagon for the place or the file and block, so a missing one is an
// error in the set-up and throws. No half-made record is left behind, as the empty list shows.
TEST(DataToBase, CollectorsAtTheCarNeedAPositionModel) {
  TDataBlockToBase list;
  TDataToBase collect(list);
  EXPECT_THROW(collect.CollectJointResult(1), Exception);
  EXPECT_THROW(collect.CollectRCChange(1.0f), Exception);
  EXPECT_FALSE(collect.CollectALSNResult());  // no ALSN processing: nothing to collect
  EXPECT_EQ(list.DataBlocksCount(), 0);
}

TEST(DataToBase, TheTimeStampOfResults) {
  TDataBlockToBase list;
  TDataToBase collect(list);
  // Clock is a replaceable source of time. StampResultsTime reads it and forms the text, day first
  // and with leading zeros, that ResultsTime then returns.
  collect.Clock = [] { return EncodeDateTime(2025, 1, 15, 10, 0, 7, 0); };
  collect.StampResultsTime();
  EXPECT_EQ(collect.ResultsTime(), "15.01.2025 10:00:07");
}

// --- the fillers ---

class Fillers : public ::testing::Test {
 protected:
  TORBBranches branches;
  TORBBranchDrawer drawer;
  TDataBlockToBase list;
  TDataToBase collect{list};
  // Made by station A in SetUp and not deleted here; tests that call a filler directly write into
  // it.
  TBlockResults* block = nullptr;

  // The load callback has to be set before the route is added and selected, because the stations
  // and circuits come from it. The first circuit ends at 1.0 and the second at 1.03.
  void SetUp() override {
    branches.OnLoadBranchData = [](TBranchLine& l) { test::FillStraightRoute(l, {1.0f, 1.03f, 1.5f}); };
    branches.AddRoute(TRouteParams{1, "A - C"});
    drawer.SetBranches(&branches);
    // A fatal failure here also keeps the test body from running, where block would still be null.
    ASSERT_TRUE(branches.SelectRoute(0));
    TBlockResultsParams p;
    p.BlockNumber = 1;
    block = Station("A")->AddBlockResults(p);
  }
  TBranchLine& Line() const { return *drawer.Branch(); }
  // Gives null for a name that is not on the line, and SetUp uses the result unchecked, so the
  // name must exist.
  TStation* Station(const std::string& name) const {
    for (int i = 0; i < Line().StationsCount(); ++i)
      if (Line().GetStation(i)->ObjName() == name) return Line().GetStation(i);
    return nullptr;
  }
  TTC* Circuit(int block, int index = 0) const {
    return Line().GetHaul(0)->GetWay(0)->GetBlock(block)->GetTC(index);
  }
  // A cycl of 0 stands for a code without a whole cycle. The sample is the distance times 1000, so
  // sample 1100 in a result leads back to the record at 1.1.
  void AddALSN(float d, std::int32_t code, std::int16_t kpt, std::int32_t imp1, float curr, std::int32_t cycl = 1600) {
    TDataToBaseParams r = At(d, sgntpALSN, static_cast<std::int64_t>(d * 1000));
    r.ALSN.Code = code;
    r.ALSN.KPT = kpt;
    r.ALSN.Imp1 = imp1;
    r.ALSN.Cycl = cycl;
    r.ALSN.Curr = curr;
    list.AddDataBlock(r);
  }
  void AddALSEN(float d, std::int16_t code, float curr, float freq = 174.38f) {
    TDataToBaseParams r = At(d, sgntpALSEN, static_cast<std::int64_t>(d * 1000));
    r.ALS_EN.Code = code;
    r.ALS_EN.Curr = curr;
    r.ALS_EN.FreqMeasure = freq;
    list.AddDataBlock(r);
  }
};

// A run ends when the code or the КПТ changes. The first 7 records give runs of 2, 2 and 1: code 3
// with КПТ 5, code 2 with КПТ 5 and code 2 with КПТ 7. The joint and the skipped code are in no
// run but still count towards N.
TEST_F(Fillers, ALSNRunsOfEqualCodeAndKPT) {
  AddALSN(1.0f, 3, 5, 350, 2.0f);
  list.AddDataBlock(At(1.05f, sgntpJoint));  // another kind does not break the run
  AddALSN(1.1f, 3, 5, 351, 3.0f);
  AddALSN(1.15f, 3, 5, 999, 9.0f, 0);  // no whole cycle: skipped
  AddALSN(1.2f, 2, 5, 351, 1.0f);
  AddALSN(1.3f, 2, 5, 352, 1.0f);
  AddALSN(1.4f, 2, 7, 380, 1.5f);
  AddALSN(1.5f, 1, 7, 230, 1.5f);  // beyond N
  collect.FillALSNResults(*block, 7);
  ASSERT_EQ(block->ALSNResultsCount(), 3);
  const TALSNResultsParams& a = block->GetALSNResult(0)->Params();
  EXPECT_EQ(a.ALSNnumber, 1);
  EXPECT_EQ(a.ALSNSignal, "З");
  EXPECT_EQ(a.ALSNCount, 2);
  EXPECT_EQ(a.Imp1, 350);  // 350.5 to even
  EXPECT_EQ(a.Cikl, 1600);
  EXPECT_FLOAT_EQ(a.ALSNDistance, 1.1f);  // the run's last record
  EXPECT_EQ(a.ALSNSample, 1100);
  EXPECT_FLOAT_EQ(a.ALSNOrdinate, 101.1f);
  // The average is (2.0 + 3.0) / 2 = 2.5, while ALSNI is the current of the run's last record. The
  // skipped record's 9.0 enters neither.
  EXPECT_FLOAT_EQ(a.ALSNIavg, 2.5f);
  EXPECT_FLOAT_EQ(a.ALSNI, 3.0f);
  const TALSNResultsParams& b = block->GetALSNResult(1)->Params();
  EXPECT_EQ(b.ALSNSignal, "Ж");
  EXPECT_EQ(b.Imp1, 352);  // 351.5 to even
  EXPECT_EQ(b.ALSNCount, 2);
  const TALSNResultsParams& c = block->GetALSNResult(2)->Params();
  EXPECT_EQ(c.ALSNnumber, 3);
  EXPECT_EQ(c.ALSNCount, 1);
  EXPECT_FLOAT_EQ(c.ALSNDistance, 1.4f);
  // The numbering goes on in the next block result.
  collect.FillALSNResults(*block, 8);
  // Fillers leave the records in the list and append to the block. The first call used numbers 1
  // to 3, and N = 8 takes in code 1 as a fourth run, so the second call ends at 7.
  EXPECT_EQ(block->GetALSNResult(block->ALSNResultsCount() - 1)->Params().ALSNnumber, 7);
}

// Count and averages come from the run's own records, (1.0 + 2.0) / 2 = 1.5 and (174 + 175) / 2 =
// 174.5, but place and current are those of the first record with the next code. The last run
// within N has no such record and falls back on its own last one, at 1.3.
TEST_F(Fillers, ALSENRunsTakeThePlaceWhereTheCodeChanged) {
  AddALSEN(1.0f, 4, 1.0f, 174.0f);
  AddALSEN(1.1f, 4, 2.0f, 175.0f);
  AddALSEN(1.2f, 6, 3.0f);
  AddALSEN(1.3f, 6, 4.0f);
  AddALSEN(1.4f, 8, 5.0f);  // beyond N
  collect.FillALSENResults(*block, 4);
  ASSERT_EQ(block->ALSENResultsCount(), 2);
  const TALSENResultsParams& a = block->GetALSENResult(0)->Params();
  EXPECT_EQ(a.ALSENCode, 4);
  EXPECT_EQ(a.ALSENCount, 2);
  EXPECT_FLOAT_EQ(a.ALSENIavg, 1.5f);
  EXPECT_FLOAT_EQ(a.MeasureFreq, 174.5f);
  EXPECT_FLOAT_EQ(a.ALSENDistance, 1.2f);  // the record with code 6
  EXPECT_FLOAT_EQ(a.ALSENI, 3.0f);
  // The last run of the block: no record after it is read.
  const TALSENResultsParams& b = block->GetALSENResult(1)->Params();
  EXPECT_EQ(b.ALSENCode, 6);
  EXPECT_EQ(b.ALSENCount, 2);
  EXPECT_FLOAT_EQ(b.ALSENDistance, 1.3f);
  EXPECT_FLOAT_EQ(b.ALSENI, 4.0f);
  EXPECT_EQ(b.ALSENnumber, 2);
}

// N counts records of whatever kind, not results of one kind: six records of six kinds are read,
// and the second joint is the seventh.
TEST_F(Fillers, SingleResultsOfTheFirstNRecordsByKind) {
  TDataToBaseParams k = At(1.0f, sgntpKPT, 11);
  k.KPT = {7, 5};
  list.AddDataBlock(k);
  TDataToBaseParams t = At(1.1f, sgntpTRC, 12);
  // In this order the carrier and its measured value come before the modulation, unlike in the
  // parameters of a TLinkTRC.
  t.TRC = {1.2f, 420, 420.5f, 8, 8.02f};
  list.AddDataBlock(t);
  TDataToBaseParams s = At(1.2f, sgntpSAUT, 13);
  s.SAUT.F1 = 19;
  s.SAUT.SAUT_Code1 = 0x415720;
  list.AddDataBlock(s);
  TDataToBaseParams j = At(1.3f, sgntpJoint, 14);
  j.JOINT = {35, -20, 0};
  list.AddDataBlock(j);
  TDataToBaseParams u = At(1.4f, sgntpJump, 15);
  u.Jump = 0.25f;
  list.AddDataBlock(u);
  TDataToBaseParams f = At(1.5f, sgntpALSNFall, 16);
  f.Fall = -1.6f;
  list.AddDataBlock(f);
  list.AddDataBlock(At(1.6f, sgntpJoint, 17));  // beyond N

  TModesView modes;
  modes.SAUT = false;  // SAUT points are not measured
  // The SAUT record is passed over but not removed. FillSAUTResults does not ask the modes, so the
  // direct call below still finds it.
  collect.FillResultsByModes(*block, 6, modes);
  ASSERT_EQ(block->KPTChangesCount(), 1);
  EXPECT_EQ(block->GetKPTChange(0)->Params().OldValue, 7);
  EXPECT_EQ(block->GetKPTChange(0)->Params().NewValue, 5);
  EXPECT_EQ(block->GetKPTChange(0)->Params().KPTSample, 11);
  ASSERT_EQ(block->JTCResultsCount(), 1);
  EXPECT_EQ(block->GetJTCResult(0)->Params().F0, 420);
  EXPECT_FLOAT_EQ(block->GetJTCResult(0)->Params().Fmodmeas, 8.02f);
  EXPECT_FLOAT_EQ(block->GetJTCResult(0)->Params().GenOrdinate, 101.1f);
  EXPECT_EQ(block->SautResultsCount(), 0);
  ASSERT_EQ(block->JointsCount(), 1);
  EXPECT_FLOAT_EQ(block->GetJoint(0)->Params().JointResistanceL, -20);
  EXPECT_EQ(block->GetJoint(0)->Params().JointNumber, 1);
  ASSERT_EQ(block->OrdinJumpsCount(), 1);
  EXPECT_FLOAT_EQ(block->GetOrdinJump(0)->Params().JumpValue, 0.25f);
  ASSERT_EQ(block->ALSNFallsCount(), 1);
  EXPECT_FLOAT_EQ(block->GetALSNFall(0)->Params().ALSNFallValue, -1.6f);

  collect.FillSAUTResults(*block, 6);
  ASSERT_EQ(block->SautResultsCount(), 1);
  EXPECT_EQ(block->GetSautResult(0)->Params().Fsl1, 19);
  EXPECT_EQ(block->GetSautResult(0)->Params().SautCode1, 0x415720);

  // After a reset the numbering starts again at 1.
  collect.FillJoints(*block, 7);
  EXPECT_EQ(block->GetJoint(2)->Params().JointNumber, 3);
  collect.ResetResultCollectors();
  collect.FillJoints(*block, 4);
  EXPECT_EQ(block->GetJoint(3)->Params().JointNumber, 1);
  EXPECT_EQ(block->GetJoint(3)->Params().BlockResKey, -1);
}

TEST_F(Fillers, AProvisionalBlockShowsTheRecordsWithoutUsingUpNumbers) {
  TTC* c1 = Circuit(0);  // 1П, 0.1 .. 1.0
  TTC* c2 = Circuit(1);  // 2П, 1.0 .. 1.03
  AddALSN(0.3f, 3, 5, 350, 2.0f);
  list.AddDataBlock(At(0.4f, sgntpJoint, 1));
  list.AddDataBlock(At(0.5f, sgntpRCChange, 2));
  list.AddDataBlock(At(0.6f, sgntpALSNFall, 3));

  // A begin of -1 means the object's own begin, here 0.1. The provisional block has number 0, so
  // it takes no place in the numbering of blocks.
  TBlockResults* first = collect.BeginObjectResults(c1, -1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Params().ParentType, kResultParentTC);
  EXPECT_EQ(first->Params().BlockNumber, 0);
  EXPECT_FLOAT_EQ(first->Params().BeginDistance, 0.1f);
  EXPECT_FLOAT_EQ(first->Params().EndDistance, 1.0f);
  EXPECT_EQ(Line().CurrentResults(), first);
  EXPECT_EQ(first->JointsCount(), 1);
  EXPECT_EQ(first->ALSNFallsCount(), 1);
  EXPECT_EQ(first->ALSNResultsCount(), 0);  // codes wait for the object's end
  EXPECT_EQ(first->GetJoint(0)->Params().JointNumber, 1);
  EXPECT_EQ(list.DataBlocksCount(), 4);  // the records stay

  // A finding made meanwhile is shown at once, numbered as it will be.
  collect.BindDrawer(drawer);
  TJointPoint j;
  j.Distance = 0.7f;
  collect.Joint(j);
  ASSERT_EQ(first->JointsCount(), 2);
  EXPECT_EQ(first->GetJoint(1)->Params().JointNumber, 2);

  // Begun again after a jump: the earlier provisional block goes, nothing
  // is shown twice and no number is used up.
  const int results = Line().BlockResultsCount();
  // The block behind first has been replaced after this call, so first must not be read again. The
  // new begin does not filter the records: the joint at 0.4 is shown although it lies before 0.5.
  TBlockResults* again = collect.BeginObjectResults(c1, 0.5f);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Line().BlockResultsCount(), results);
  EXPECT_FLOAT_EQ(again->Params().BeginDistance, 0.5f);
  EXPECT_EQ(again->JointsCount(), 2);
  EXPECT_EQ(again->GetJoint(1)->Params().JointNumber, 2);
  EXPECT_EQ(collect.ResultsNumber(sgntpJoint), 0);

  // The object completed: the final block replaces the provisional one and
  // the numbers are those shown.
  TRouteItemParams item;
  item.RouteParent = c1;
  // Begin and bound are those of the circuit itself, which is what makes FullMeasure 1.
  item.BeginDistance = 0.1f;
  item.BoundDistance = 1.0f;
  item.BndType = bndtpNone;
  TModesView modes;
  TBlockResults* done =
      collect.CompleteObjectResults(c1, collect.ItemResultsParams(item), item.BoundDistance, modes);
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(c1->BlockResultsCount(), 1);
  EXPECT_EQ(done->Params().BlockNumber, 1);
  EXPECT_EQ(done->Params().FullMeasure, 1);
  EXPECT_EQ(done->Params().ParentType, kResultParentTC);
  ASSERT_EQ(done->JointsCount(), 2);
  EXPECT_EQ(done->GetJoint(0)->Params().JointNumber, 1);
  EXPECT_EQ(done->GetJoint(1)->Params().JointNumber, 2);
  EXPECT_EQ(done->ALSNResultsCount(), 1);
  // The five records, 0.3 to 0.7, lie within the bound of 1.0, so completing the object empties
  // the list. Now the joint counter moves from 0 to 2.
  EXPECT_EQ(list.DataBlocksCount(), 0);
  EXPECT_EQ(collect.ResultsNumber(sgntpJoint), 2);

  // An object that takes no block result: nothing is shown anywhere.
  list.AddDataBlock(At(1.01f, sgntpJoint, 4));
  TBlock* section = c2->Block();
  // A block section takes no results of its own; its circuit does. The answer is null and not an
  // exception, so a caller has to check it before use.
  EXPECT_EQ(collect.BeginObjectResults(section, -1), nullptr);
  EXPECT_EQ(collect.BeginObjectResults(nullptr, -1), nullptr);
  EXPECT_EQ(done->JointsCount(), 2);
  TBlockResults* next = collect.BeginObjectResults(c2, -1);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->GetJoint(0)->Params().JointNumber, 3);
}

TEST_F(Fillers, CompletedObjectsAreSavedAsResultFiles) {
  orb::testing::TempDir trip;
  collect.SetTripDir(trip.Str());
  collect.Clock = [] { return EncodeDateTime(2025, 1, 15, 10, 0, 0, 0); };
  // The stamp has to come before ItemResultsParams, which puts its text into StartTime.
  collect.StampResultsTime();
  TTC* c1 = Circuit(0);
  list.AddDataBlock(At(-0.05f, sgntpJoint, 1));  // before the route start
  list.AddDataBlock(At(0.5f, sgntpJoint, 2));
  list.AddDataBlock(At(0.9999995f, sgntpJoint, 3));
  list.AddDataBlock(At(1.01f, sgntpJoint, 4));  // the next object's
  TRouteItemParams item;
  item.RouteParent = c1;
  // A begin before the route start is raised to 0.0, so the measured length is 1.0 and not 1.01.
  item.BeginDistance = -0.01f;
  item.BoundDistance = 1.0f;
  item.BoundSamples = 777;
  item.BndType = bndtpJoint;
  // The function turns a distance into an ordinate, so the end at 1.0 gets 101. It may be left
  // out, as in the calls at the end of this test.
  const TBlockResultsParams p = collect.ItemResultsParams(item, [](double d) { return 100 + d; });
  EXPECT_FLOAT_EQ(p.BeginDistance, 0.0f);
  EXPECT_FLOAT_EQ(p.EndOrdinate, 101.0f);
  EXPECT_FLOAT_EQ(p.MeasureLength, 1.0f);
  EXPECT_EQ(p.FullMeasure, 0);  // entered before the circuit's begin
  EXPECT_EQ(p.RawFileBlockEndSample, 777);
  EXPECT_EQ(p.BoundType, bndtpJoint);
  EXPECT_EQ(p.StartTime, "15.01.2025 10:00:00");
  EXPECT_FLOAT_EQ(p.IinALSN, -1.0f);  // no ALSN graph

  TModesView modes;
  // Of the four records the one at -0.05 is dropped, those at 0.5 and 0.9999995 become joints of
  // this circuit, and the one at 1.01 stays in the list.
  TBlockResults* done = collect.CompleteObjectResults(c1, p, item.BoundDistance, modes);
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->JointsCount(), 2);
  ASSERT_EQ(list.DataBlocksCount(), 1);
  EXPECT_EQ(list.DataBlock(0).Samples, 4);
  ASSERT_FALSE(collect.LastResultsFile().empty());
  EXPECT_TRUE(std::filesystem::exists(collect.LastResultsFile()));
  EXPECT_EQ(std::filesystem::path(collect.LastResultsFile()).parent_path().filename(), "ORBResults");

  // The begin of 1.2 now lies past the bound of 1.0. Such an item is refused with an exception and
  // gets no parameters.
  item.BeginDistance = 1.2f;
  EXPECT_THROW(collect.ItemResultsParams(item), ERailObjError);
  item.RouteParent = nullptr;
  EXPECT_THROW(collect.ItemResultsParams(item), ERailObjError);
}

}  // namespace
}  // namespace orb
