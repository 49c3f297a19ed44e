/*
 * Tests that a tree of railway objects survives being written and read as component streams, in
 * binary, as text and in blob segments. Most cases build a TBranchLine, or write its text by hand,
 * pass it through the writer and reader, then compare bytes, text and the rebuilt tree. The binary
 * form is the reference: text, files and blob pieces are each checked against what
 * WriteComponentToBinary gives. The other cases cover defaults for absent settings, damaged or
 * refused input and the class registry. The classes have to be registered before anything is read,
 * which the shared fixture sees to.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/rail_objects.h"
#include "model/tests/results_data.h"
#include "platform/component_stream.h"
#include "platform/cp1251.h"
#include "testing/routes.h"
#include "testing/temp_dir.h"

using namespace orb;
using namespace orb::test;

namespace {

// Build makes the sample tree and CheckRoundTrip sends a branch through both formats. Both are
// static and keep no state in the fixture, so a test may hold several independent branches at
// once.
class Streams : public ::testing::Test {
 protected:
  // The reader creates nested objects from the class names in the stream, so registration comes
  // before any read. It runs again for each test in the same process, so it has to bear
  // repetition; ClassRegistry checks that.
  void SetUp() override { RegisterRailObjectClasses(); }

  // Three stations with nodes, two hauls with ways, block sections, track
  // circuits, a tonal track circuit, a translation, SAUT points and other
  // objects, and a direction of kilometres; a session also has block results
  // with measurements on a station, a way, a block section, both kinds of
  // track circuit and a tonal track circuit.
  struct Tree {
    // Plain pointers into the branch given to Build, which owns the objects. They are valid only
    // while that branch lives, and serve to hang block results on the right parents after the rest
    // of the tree is complete.
    TStation *A = nullptr, *C = nullptr;
    THaulWay* Way = nullptr;
    TBlock* Block = nullptr;
    TTC *TC0 = nullptr, *TC2 = nullptr;
    TJTC* JTC = nullptr;
  };
  // Fills the caller's empty branch with the same tree for every type; only the branch's own
  // parameters and, for a session, the block results differ. Tests count on the exact numbers made
  // here, such as 3 stations and 2 hauls giving 5 branch items, so adding an object means
  // adjusting their expectations.
  static Tree Build(TBranchLine& b, TBranchType type) {
    Tree t;
    b.SetBranchType(type);
    switch (type) {
      case brtpBranch: b.SetBranchParams(TBranchParams{5, 1, 12, "Луга - Псков", 1, 7, "Октябрьская"}); break;
      case brtpRoute: b.SetRouteParams(TRouteParams{21, "Маршрут 'A'"}); break;
      case brtpSession:
        b.SetSessionParams(TSessionParams{.SnKey = 17, .Name = "Поездка 6 мая", .StartTime = "06.05.2024 10:11:12",
                                          .FinishTime = "", .SnGUID = "", .SnFilesPath = "", .StructVersion = 11});
        break;
    }
    // The stream carries the parameter list, not the typed struct, so the struct is set first and
    // then turned into the list. Without this step the values set in the switch would not reach
    // the written form.
    b.ParamsToParamsList();
    b.SetObjNameAndKey();
    t.A = b.AddStation(StationAt("Луга", 100, 40));
    t.A->AddNode(NodeOf(1, 7, 100));
    // Assembled by hand instead of through an Add method. The parameters must be set before the
    // point enters the list, because the list key is the name taken from Params(). The branch is
    // its owner, so nothing here deletes it.
    auto* point = new TSaut(&b);  // a station's SAUT point
    point->SetParent(t.A);
    point->SetParams(TSautParams{.StationsPoint = 1, .Name = "Вх. Луга", .PointOrdinate = 100.2f});
    point->ParamsToParamsList();
    t.A->SautPaintsList().AddObject(point->Params().Name, point);
    point->SetObjNameAndKey();

    THaul* h1 = b.AddHaul(THaulParams{51, 5, 1, 2, 1, 0, "Луга - Серебрянка", 1});
    // A way of a haul and a block section on a way, by their own values.
    auto way = [](THaul* h, std::int32_t key, const char* name, std::int16_t even, std::int16_t number, float odd,
                  float evenEnd) {
      // The last two arguments land in OddOrdinate and EvenOrdinate in that order: way(h1, 61,
      // "1", 1, 1, 100.1f, 109.9f) gives odd 100.1 and even 109.9. Every way made here belongs to
      // direction 7, the first direction added below.
      return h->AddWay(THaulWayParams{.HaulWayKey = key, .Name = name, .Even = even, .EvenOrdinate = evenEnd,
                                      .OddOrdinate = odd, .WayNumber = number, .RoadName = "", .DirKey = 7});
    };
    auto block = [](THaulWay* w, std::int32_t key, const char* name, float begin, float end) {
      // The end value is used twice, as the end of the section and as the place of its signal, so
      // block 71 has both at 105. The next section on that way begins at the same 105, leaving no
      // gap between them.
      return w->AddBlock(TBlockParams{.BlockKey = key, .Name = name, .SignalOrdinate = end, .BeginOrdinate = begin,
                                      .Division = 12, .RoadName = "Октябрьская", .EndOrdinate = end});
    };
    t.Way = way(h1, 61, "1", 1, 1, 100.1f, 109.9f);
    way(h1, 62, "2", 0, 2, 100.1f, 109.9f);
    t.Block = block(t.Way, 71, "1", 100.1f, 105);
    // The first circuit leaves TCNumber at its default while the second sets 2. The pair gives
    // both kinds of track circuit, whose block results carry parent types 3 and 4 further down.
    t.TC0 = t.Block->AddTC(TTCParams{.TranslKey = 81, .Name = "1П", .BeginOrdinate = 100.1f, .EndOrdinate = 102});
    t.TC2 = t.Block->AddTC(
        TTCParams{.TranslKey = 82, .TCNumber = 2, .Name = "2П", .BeginOrdinate = 102, .EndOrdinate = 105});
    t.JTC = t.Block->AddJTC(TJTCParams{.JTCKey = 91, .Name = "1-2ТРЦ", .Frequency = 480, .Modulation = 8,
                                       .Ordinate = 105, .BeginOrdinate = 100.1f});
    t.Block->AddTransl(TTranslationParams{.TranslKey = 95, .TranslNumber = 1, .TranslOrdinate = 104.5f});
    t.Block->AddSaut(TSautParams{.StationsPoint = 0, .Name = "Маршрутная", .PointOrdinate = 103});
    t.Way->AddOtherObj(TOtherObjectParams{.OthObjKey = 120, .Name = "Мост", .ObjOrdinate = 103.5f, .ObjLength = 40});
    block(t.Way, 72, "3", 105, 109.9f);

    TStation* s2 = b.AddStation(StationAt("Серебрянка", 110, 41));
    s2->AddNode(NodeOf(2, 7, 110));
    THaul* h2 = b.AddHaul(THaulParams{52, 5, 2, 3, 1, 1, "Серебрянка - Псков", 1});
    block(way(h2, 63, "1", 1, 1, 110.1f, 120.4f), 73, "5", 110.1f, 120.4f);
    t.C = b.AddStation(StationAt("Псков", 120.5f, 42));
    t.C->AddNode(NodeOf(3, 7, 120.5f));
    // This node has direction key 8 and its own ordinate 0.5, while the station's other node lies
    // at 120.5 on direction 7. The last station thus belongs to two directions, and its two nodes
    // must both come back.
    t.C->AddNode(NodeOf(4, 8, 0.5f));
    TNodesDirection* d = b.AddDirection(TNodesDirectionParams{7, 1, 3, "Луга - Псков"});
    // Both ends are included, so 101 to 121 makes 21 kilometres, the count the round trip expects.
    for (std::int16_t v = 101; v <= 121; ++v) d->AddKilometer(TKilometerParams{0, v, 1000, 7});
    b.AddDirection(TNodesDirectionParams{8, 4, 4, "Псков - Печоры"})->AddKilometer(TKilometerParams{0, 1, 1000, 8});
    if (type == brtpSession) {
      // The fourth argument of SampleBlockResults is the parent type and has to fit the object the
      // result is added to: 0 (the default) for a station, 1 way, 2 block section, 3 and 4 track
      // circuits, 5 tonal track circuit. The seven results get numbers 1 to 7 and adjoining
      // distances, 0 to 1, 1 to 2 and so on.
      TBlockResults* r = t.A->AddBlockResults(SampleBlockResults(1, 0, 1));
      AddOneOfEach(*r, 1);
      // Added after a full set of measurements, yet it is written ahead of the ALS-EN one, because
      // the writer goes list by list and not by time of creation. The result file test depends on
      // this.
      r->AddALSNResults(SampleALSN(2));
      // (Made in the order the stream holds them, so that their automatic
      // component names come back the same when the stream is read.)
      t.JTC->AddBlockResults(SampleBlockResults(2, 1, 2, 5))->AddJTCResults(SampleJTC(2));
      t.TC0->AddBlockResults(SampleBlockResults(3, 2, 3, 3))->AddALSNFall(SampleFall(2));
      t.TC2->AddBlockResults(SampleBlockResults(4, 3, 4, 4))->AddALSENResults(SampleALSEN(2));
      t.Block->AddBlockResults(SampleBlockResults(5, 4, 5, 2))->AddOrdinJump(SampleJump(2));
      t.Way->AddBlockResults(SampleBlockResults(6, 5, 6, 1))->AddKPTChange(SampleKPT(2));
      t.C->AddBlockResults(SampleBlockResults(7, 6, 7))->AddJoint(SampleJoint(2));
    }
    return t;
  }

  // Binary -> text -> binary gives the same bytes; the text read back into a
  // fresh branch and written again gives them too.
  static std::unique_ptr<TBranchLine> CheckRoundTrip(TBranchLine& source) {
    std::vector<std::uint8_t> binary = WriteComponentToBinary(&source);
    std::string text = ObjectBinaryToText(binary);
    EXPECT_EQ(ObjectTextToBinary(text), binary);
    EXPECT_EQ(ObjectBinaryToText(ObjectTextToBinary(text)), text);
    auto read = std::make_unique<TBranchLine>(nullptr);
    ReadComponentFromText(text, read.get());
    EXPECT_TRUE(read->LoadedFull());
    // The component count catches objects lost or made twice during reading; the byte comparison
    // after it also catches changed values, names and order.
    EXPECT_EQ(read->ComponentCount(), source.ComponentCount());
    EXPECT_EQ(WriteComponentToBinary(read.get()), binary);
    return read;
  }
};

}  // namespace

TEST_F(Streams, BranchRouteAndSessionRoundTrip) {
  for (TBranchType type : {brtpBranch, brtpRoute, brtpSession}) {
    // Names the branch type in any failure message, since all three types run through the same
    // checks.
    SCOPED_TRACE(static_cast<int>(type));
    TBranchLine source(nullptr);
    Build(source, type);
    std::unique_ptr<TBranchLine> read = CheckRoundTrip(source);
    EXPECT_EQ(read->BranchType(), type);
    EXPECT_EQ(read->ObjName(), source.ObjName());
    // Counts that guard a later index are ASSERT, so a short list ends the test here instead of
    // letting the Get calls below run past its end.
    ASSERT_EQ(read->BranchItemsCount(), 5);
    ASSERT_EQ(read->StationsCount(), 3);
    TStation* a = read->GetStation(0);
    EXPECT_EQ(a->SautPaintsCount(), 1);
    EXPECT_EQ(read->GetStation(2)->BranchNodesCount(), 2);
    ASSERT_EQ(read->HaulsCount(), 2);
    ASSERT_EQ(read->GetHaul(0)->WaysCount(), 2);
    THaulWay* way = read->GetHaul(0)->GetWay(0);
    ASSERT_EQ(way->BlocksCount(), 2);
    EXPECT_EQ(way->OtherObjectsCount(), 1);
    TBlock* block = way->GetBlock(0);
    EXPECT_EQ(block->TCsCount(), 2);
    EXPECT_EQ(block->JTCsCount(), 1);
    EXPECT_EQ(block->TranslationsCount(), 1);
    EXPECT_EQ(block->SautPaintsCount(), 1);
    EXPECT_EQ(block->GetTC(1)->Params().TCNumber, 2);
    EXPECT_EQ(read->NodesDirectionsCount(), 2);
    EXPECT_EQ(read->GetNodesDirection(0)->KilometresCount(), 21);
    EXPECT_TRUE(read->TraceCalculated());
    // Only a session was given block results. For the other two types the test confirms there are
    // none and goes on to the next type, so everything below deals with sessions alone.
    if (type != brtpSession) {
      EXPECT_EQ(read->BlockResultsCount(), 0);
      continue;
    }
    // Results come back on their parents, numbered, with their measurements.
    ASSERT_EQ(read->BlockResultsCount(), 7);
    ASSERT_EQ(a->BlockResultsCount(), 1);
    auto* r = static_cast<TBlockResults*>(a->BlockResultsList().Objects(0));
    EXPECT_EQ(r->Parent(), a);
    EXPECT_EQ(r->Params(), SampleBlockResults(1, 0, 1));
    EXPECT_EQ(r->ObjName(), "Ц1 (1)");
    EXPECT_EQ(r->ALSNResultsCount(), 2);
    EXPECT_EQ(r->GetALSNResult(1)->Params(), SampleALSN(2));
    EXPECT_EQ(r->GetALSNResult(1)->ObjName(), "Код АЛСН 2");
    EXPECT_EQ(r->ALSNResultsList().Strings(1), "Код АЛСН 2");
    EXPECT_EQ(r->GetOrdinJump(0)->Params(), SampleJump(1));
    EXPECT_EQ(r->GetALSNFall(0)->Parent(), r);
    // Eight kinds of measurement, one of each, plus the second ALSN code.
    EXPECT_EQ(r->RailObjectsCount(), 9);
    // The six parents other than the first station, each with the parent type Build gave its
    // result. Reading has to put every result back on the very object it was nested under, so the
    // loop compares the Parent() pointer as well as the stored type.
    struct {
      TRailObject* parent;
      std::int32_t parentType;
    } parents[] = {{way, 1}, {block, 2}, {block->GetTC(0), 3}, {block->GetTC(1), 4}, {block->GetJTC(0), 5},
                   {read->GetStation(2), 0}};
    for (const auto& p : parents) {
      ASSERT_EQ(p.parent->BlockResultsList().Count(), 1) << p.parentType;
      auto* pr = static_cast<TBlockResults*>(p.parent->BlockResultsList().Objects(0));
      EXPECT_EQ(pr->Params().ParentType, p.parentType);
      EXPECT_EQ(pr->Parent(), p.parent);
      EXPECT_EQ(pr->RailObjectsCount(), 1);
    }
    EXPECT_EQ(block->GetJTC(0)->BlockResultsList().Objects(0)->GetRailObject(0)->ObjName(), "ТРЦ 2");
    // The branch continues the numbering after the highest numbers read.
    EXPECT_EQ(read->LastALSNNumber, 2);
    EXPECT_EQ(read->LastJointNumber, 2);
    EXPECT_EQ(read->LastALSNFallNumber, 2);
    // Branch totals run over all block results: both ALSN codes sit on the first station, while
    // the two joints are split between the first and the last station.
    EXPECT_EQ(read->ALSNResultsCount(), 2);
    EXPECT_EQ(read->JointsCount(), 2);
    EXPECT_EQ(read->LastBlockResNumber(), read->GetBlockResult(6)->Params().BlockNumber);
  }
}

TEST_F(Streams, EmptyRouteSessionSpansAllItsResults) {
  TBranchLine source(nullptr);
  source.SetBranchType(brtpSession);
  // Such a session has no stations or hauls, so its block results hang directly on the branch,
  // with parent type 6, and Parent() is the branch itself.
  source.SetEmptyRoute(true);
  source.ChangeEmptyRouteOrdins(100, 103);
  for (int i = 0; i < 3; ++i) {
    // The distances run 0 to 1, 1 to 2 and 2 to 3. Counted from ordinate 100 they end at 103, in
    // agreement with the ordinates set above and with the name expected at the end.
    TBlockResults* r = source.AddBlockResults(SampleBlockResults(i + 1, static_cast<float>(i), i + 1.0f, 6));
    r->AddKPTChange(SampleKPT(i + 1));
  }
  std::unique_ptr<TBranchLine> read = CheckRoundTrip(source);
  EXPECT_TRUE(read->EmptyRoute());
  ASSERT_EQ(read->BlockResultsCount(), 3);
  EXPECT_EQ(read->GetBlockResult(2)->Parent(), read.get());
  EXPECT_EQ(read->GetBlockResult(2)->KPTChangesCount(), 1);
  EXPECT_EQ(read->LastKPTChangeNumber, 3);
  // From the begin of the first result to the end of the last one.
  EXPECT_FLOAT_EQ(read->StartOrdin(), 100);
  EXPECT_FLOAT_EQ(read->EndOrdin(), 103);
  EXPECT_EQ(read->ObjName(), "100,000 - 103,000");
}

// Saves one block result as a file of its own, checks that the file is the text form of the same
// binary, then loads it into a result of a different branch that already has a measurement with a
// clashing name.
TEST_F(Streams, ResultFileRoundTripAndReadIntoAnotherBranch) {
  orb::testing::TempDir dir;
  TBranchLine session(nullptr);
  Build(session, brtpSession);
  TBlockResults* r = session.GetBlockResult(0);
  std::string path = dir.Str("2024.05.06 10-11-12-013 (1234).orbrslt");
  r->SaveToFile(path);
  std::string file = orb::testing::ReadFileBytes(path);
  std::vector<std::uint8_t> binary = ObjectTextToBinary(file);
  EXPECT_EQ(ObjectBinaryToText(binary), file);
  EXPECT_EQ(WriteComponentToBinary(r), binary);
  // Searching backwards with rfind from position 0 can match only at the start, so this tests how
  // the file begins.
  EXPECT_EQ(file.rfind("object BlockResults1: TBlockResults\r\n  Params = (\r\n", 0), 0u) << file;
  EXPECT_NE(file.find("\r\n  object ALSNResults1: TALSNResults\r\n"), std::string::npos);
  EXPECT_NE(file.find("\r\n  object ALSNFall1: TALSNFall\r\n"), std::string::npos);
  // Measurements in list order: both ALSN codes before the ALS-EN code.
  EXPECT_LT(file.find("object ALSNResults2"), file.find("object ALSENResults1"));

  // Read into a block result of another branch: the measurements join that
  // branch and this block result.
  TBranchLine other(nullptr);
  other.SetBranchType(brtpSession);
  TStation* st = other.AddStation(StationAt("Луга", 100, 40));
  // Holds ALSN code 1, whose component name is ALSNResults1, the same as the first code in the
  // file. This sets up the name clash checked below.
  TBlockResults* earlier = st->AddBlockResults(SampleBlockResults(1, -1, 0));
  earlier->AddALSNResults(SampleALSN(1));
  // Owned by the branch but not yet on any station. Reading must work in this state, since the
  // result is attached to its station only later.
  auto* target = new TBlockResults(&other);
  ReadComponentFromText(file, target);
  EXPECT_EQ(target->Params(), SampleBlockResults(1, 0, 1));
  // The measurements belong to the branch as owner and to the block result only as parent, so the
  // result owns no components even though its lists hold nine.
  EXPECT_EQ(target->ComponentCount(), 0);
  ASSERT_EQ(target->ALSNResultsCount(), 2);
  TALSNResults* code = target->GetALSNResult(1);
  EXPECT_EQ(code->Owner(), &other);
  EXPECT_EQ(code->Parent(), target);
  EXPECT_EQ(code->Params(), SampleALSN(2));
  EXPECT_EQ(code->ObjName(), "Код АЛСН 2");
  EXPECT_EQ(target->ALSNResultsList().Strings(1), "Код АЛСН 2");
  // Number() counts from zero within the result's own list, unlike the code's number 2 in its
  // parameters and name.
  EXPECT_EQ(code->Number(), 1);
  EXPECT_EQ(target->RailObjectsCount(), 9);
  // One code from the earlier result plus two from the file. The last number below is the highest
  // seen, 2, and not the count.
  EXPECT_EQ(other.ALSNResultsCount(), 3);
  EXPECT_EQ(other.LastALSNNumber, 2);
  EXPECT_EQ(other.LastSautResNumber, 1);
  // The names of the branch's own measurements are kept; the newcomers
  // take free ones.
  EXPECT_EQ(earlier->GetALSNResult(0)->Name(), "ALSNResults1");
  EXPECT_NE(target->GetALSNResult(0)->Name(), "ALSNResults1");
  // Attached by the session rebuild, it is written with its station.
  st->AddBlockResults(target);
  EXPECT_EQ(st->BlockResultsCount(), 2);
  // (A newcomer renamed on a clash, ALSNResults1001, takes its automatic
  // name again when the session is read, so only the content is compared.)
  TBranchLine read(nullptr);
  ReadComponentFromBinary(WriteComponentToBinary(&other), &read);
  ASSERT_EQ(read.BlockResultsCount(), 2);
  EXPECT_EQ(read.GetBlockResult(1)->RailObjectsCount(), 9);
  EXPECT_EQ(read.GetBlockResult(1)->GetALSNResult(1)->ParamsList(), code->ParamsList());
}

// Feeds the reader text not produced by the writer, so that an error shared by both cannot hide.
// The split of the first result's parameters shows the length limit: the piece ending in
// "block_nu" is exactly 64 bytes, and "mber=1" continues the same word in the next piece.
TEST_F(Streams, HandWrittenSessionFileReadsIntoTheExpectedTree) {
  // Code page 1251, CR LF, two blanks per level, texts in quoted pieces of at
  // most 64 bytes joined by " +", control characters and quotes as #codes.
  std::string text = Utf8ToCp1251(
      "object FileBranch: TBranchLine\r\n"
      "  MainParams = (\r\n"
      "    'DisplayGPS=1;BranchType=2;RailStructVersion=11;EmptyRoute=0')\r\n"
      "  Params = (\r\n"
      "    'sn_key=17;\"name=Рейс '#39'Луга'#39'\";closed=1;struct_version=11')\r\n"
      "  object Station1: TStation\r\n"
      "    Params = (\r\n"
      "      'stn_key=40;name=Луга;axis_ordinate=100.000')\r\n"
      "    object BranchNode1: TBranchNode\r\n"
      "      Params = (\r\n"
      "        'node_key=5;stn_key=40;axis_ordinate=100.000;dir_key=7')\r\n"
      "    end\r\n"
      "    object BlockResults1: TBlockResults\r\n"
      "      Params = (\r\n"
      "        \r\n"
      "          'block_res_key=301;sn_key=17;parent_key=40;parent_type=0;block_nu' +\r\n"
      "          'mber=1;begin_distance=0.000;end_distance=1.000;\"road_name=A'#13#10'B\"')\r\n"
      "      object ALSNResults1: TALSNResults\r\n"
      "        Params = (\r\n"
      "          'alsn_number=3;alsn_signal=КЖ;alsn_count=0')\r\n"
      "      end\r\n"
      "      object Joint1: TJoint\r\n"
      "        Params = (\r\n"
      "          '')\r\n"
      "      end\r\n"
      "    end\r\n"
      "  end\r\n"
      "  object Haul1: THaul\r\n"
      "    Params = (\r\n"
      "      '\"name=Луга - Псков\";haul_key=51;even=1')\r\n"
      "    object HaulWay1: THaulWay\r\n"
      "      Params = (\r\n"
      "        'haul_way_key=61;name=1;even=1;even_ordinate=105.000;way_number=1')\r\n"
      "      object Block1: TBlock\r\n"
      "        Params = (\r\n"
      "          'block_key=71;name=1;begin_ordinate=100.100;signal_ordinate=105')\r\n"
      "        object TC1: TTC\r\n"
      "          Params = (\r\n"
      "            'transl_key=81;tc_number=2;name=2П;begin_ordinate=100.100')\r\n"
      "          object BlockResults2: TBlockResults\r\n"
      "            Params = (\r\n"
      "              'block_res_key=302;parent_type=4;block_number=2;begin_distance=1')\r\n"
      "          end\r\n"
      "        end\r\n"
      "      end\r\n"
      "    end\r\n"
      "  end\r\n"
      "  object Station2: TStation\r\n"
      "    Params = (\r\n"
      "      'stn_key=41;name=Псков;axis_ordinate=105.000')\r\n"
      "  end\r\n"
      "  object NodesDirection1: TNodesDirection\r\n"
      "    Params = (\r\n"
      "      'dir_key=7;dir_name=Луга')\r\n"
      "  end\r\n"
      "end\r\n");
  std::vector<std::uint8_t> binary = ObjectTextToBinary(text);
  EXPECT_EQ(ObjectBinaryToText(binary), text);  // our writer keeps to the same rules

  TBranchLine b(nullptr);
  ReadComponentFromBinary(binary, &b);
  // The root line of the text says FileBranch, yet the branch is called FileBranch0 after reading,
  // so the root's name does not carry over unchanged.
  EXPECT_EQ(b.Name(), "FileBranch0");
  EXPECT_EQ(b.BranchType(), brtpSession);
  EXPECT_EQ(b.RailStructVersion(), 11);
  EXPECT_FALSE(b.EmptyRoute());
  EXPECT_EQ(b.SessionParams().Name, "Рейс 'Луга'");
  EXPECT_EQ(b.ObjKey(), 17);
  EXPECT_EQ(b.SessionParams().Closed, 1);
  EXPECT_TRUE(b.LoadedFull());
  // Two stations and one haul; directions are not branch items and are counted separately.
  ASSERT_EQ(b.BranchItemsCount(), 3);
  TStation* st = b.GetStation(0);
  EXPECT_EQ(b.GetStation(1)->ObjName(), "Псков");
  EXPECT_EQ(st->ObjName(), "Луга");
  EXPECT_FLOAT_EQ(st->Params().AxisOrdinate, 100);
  ASSERT_EQ(st->BranchNodesCount(), 1);
  EXPECT_EQ(st->GetBranchNode(0)->Params().DirKey, 7);
  // Results are listed for the whole branch in stream order, so index 0 is the station's and index
  // 1 the one nested deep under the track circuit.
  ASSERT_EQ(b.BlockResultsCount(), 2);
  ASSERT_EQ(b.HaulsCount(), 1);
  THaul* haul = b.GetHaul(0);
  EXPECT_EQ(haul->ObjName(), "Луга - Псков");
  ASSERT_EQ(haul->WaysCount(), 1);
  THaulWay* way = haul->GetWay(0);
  EXPECT_EQ(way->Params().WayNumber, 1);
  ASSERT_EQ(way->BlocksCount(), 1);
  ASSERT_EQ(way->GetBlock(0)->TCsCount(), 1);
  TTC* tc = way->GetBlock(0)->GetTC(0);
  EXPECT_EQ(tc->Params().TCNumber, 2);
  ASSERT_EQ(tc->BlockResultsList().Count(), 1);
  EXPECT_EQ(tc->BlockResultsList().Objects(0), b.GetBlockResult(1));
  EXPECT_EQ(b.GetBlockResult(1)->Params().ParentType, 4);
  EXPECT_EQ(b.GetBlockResult(1)->Parent(), tc);
  EXPECT_EQ(b.GetBlockResult(1)->ObjName(), "Ц1 (2)");  // a run of its own after the station's
  TBlockResults* r = b.GetBlockResult(0);
  EXPECT_EQ(r->Parent(), st);
  EXPECT_EQ(r->Params().BlockResKey, 301);
  EXPECT_EQ(r->Params().ParentKey, 40);
  EXPECT_FLOAT_EQ(r->Params().EndDistance, 1);
  EXPECT_EQ(r->Params().RoadName, "A\r\nB");
  // The text has no such parameter, so this is its default; an absent value reads as -1 here, not
  // 0.
  EXPECT_EQ(r->Params().RawFileBlockBeginSample, -1);
  EXPECT_EQ(r->ObjName(), "Ц1 (1)");
  ASSERT_EQ(r->ALSNResultsCount(), 1);
  EXPECT_EQ(r->GetALSNResult(0)->Params().ALSNSignal, "КЖ");
  EXPECT_EQ(r->GetALSNResult(0)->ObjName(), "Код АЛСН 3");
  ASSERT_EQ(r->JointsCount(), 1);
  // The joint's list holds one empty text. That is valid input and leaves every parameter at its
  // default.
  EXPECT_EQ(r->GetJoint(0)->Params(), TJointsParams{});
  EXPECT_EQ(b.LastALSNNumber, 3);
  ASSERT_EQ(b.NodesDirectionsCount(), 1);
  EXPECT_EQ(b.GetNodesDirection(0)->ObjName(), "Луга");
}

// Checks how the branch settings are read: a missing or unreadable value gives its default and
// raises no error. For instance "BranchType=x;EmptyRoute=yes" yields a plain branch, version 0 and
// no empty route.
TEST_F(Streams, MainParamsDefaults) {
  struct {
    const char* mainParams;
    TBranchType type;
    std::int32_t version;
    bool empty;
  } cases[] = {
      {"DisplayGPS=1;BranchType=1;RailStructVersion=7;EmptyRoute=1", brtpRoute, 7, true},
      {"BranchType=x;EmptyRoute=yes", brtpBranch, 0, false},
      {"", brtpBranch, 0, false},
      {"BranchType=2;RailStructVersion=2", brtpSession, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mainParams);
    std::string text = std::string("object B: TBranchLine\r\n  MainParams = (\r\n    '") + c.mainParams +
                       "')\r\nend\r\n";
    TBranchLine b(nullptr);
    // Starts from a type other than the default, so a result of brtpBranch proves that reading
    // reset it rather than left it alone.
    b.SetBranchType(brtpSession);
    ReadComponentFromText(text, &b);
    EXPECT_EQ(b.BranchType(), c.type);
    EXPECT_EQ(b.RailStructVersion(), c.version);
    EXPECT_EQ(b.EmptyRoute(), c.empty);
  }
}

TEST_F(Streams, BadStreamsFailCleanly) {
  // A session with a station, a node and a block result with a measurement
  // of every kind.
  TBranchLine source(nullptr);
  source.SetBranchType(brtpSession);
  TStation* st = source.AddStation(StationAt("Луга", 100, 40));
  st->AddNode(NodeOf(1, 7, 100));
  AddOneOfEach(*st->AddBlockResults(SampleBlockResults(1, 0, 1)), 1);
  std::vector<std::uint8_t> binary = WriteComponentToBinary(&source);

  // Every truncation fails with a stream error and leaves nothing behind.
  for (std::size_t n = 0; n < binary.size(); ++n) {
    std::vector<std::uint8_t> cut(binary.begin(), binary.begin() + static_cast<std::ptrdiff_t>(n));
    TBranchLine b(nullptr);
    EXPECT_THROW(ReadComponentFromBinary(cut, &b), EFilerError) << n;
    EXPECT_EQ(b.ComponentCount(), 0) << n;
  }

  // A length beyond the stream is refused before anything is allocated.
  std::vector<std::uint8_t> huge = binary;
  std::string marker = "MainParams";
  auto at = std::search(huge.begin(), huge.end(), marker.begin(), marker.end());
  ASSERT_NE(at, huge.end());
  std::size_t length = static_cast<std::size_t>(at - huge.begin()) + marker.size() + 2;  // after 01 0C
  // Makes sure the computed offset really follows a long string's type byte. If the layout
  // changed, the test would stop here instead of overwriting some unrelated bytes.
  ASSERT_EQ(huge[length - 1], vaLString);
  // The length is four bytes, lowest first, so FF FF FF 7F reads as 2147483647, the largest
  // positive 32-bit value.
  huge[length] = huge[length + 1] = huge[length + 2] = 0xFF;
  huge[length + 3] = 0x7F;
  TBranchLine b(nullptr);
  EXPECT_THROW(ReadComponentFromBinary(huge, &b), EFilerError);

  // Only the classes of railway objects are created; property values must
  // be a list of one text.
  const char* bad[] = {
      "object B: TBranchLine\r\n  object X: TFoo\r\n  end\r\nend\r\n",
      "object B: TBranchLine\r\n  Params = 'x'\r\nend\r\n",
      "object B: TBranchLine\r\n  Params = (\r\n    'a'\r\n    'b')\r\nend\r\n",
      "object B: TBranchLine\r\n  Params = (\r\n    12)\r\nend\r\n",
      "object B: TBranchLine\r\n  Tag = 3\r\n  Colour = 1\r\nend\r\n",
  };
  for (const char* text : bad) {
    TBranchLine target(nullptr);
    EXPECT_THROW(ReadComponentFromText(text, &target), EFilerError) << text;
    EXPECT_EQ(target.ComponentCount(), 0);
  }

  // Damaged bytes of a whole session give an error or a tree, never a crash.
  TBranchLine full(nullptr);
  Build(full, brtpSession);
  binary = WriteComponentToBinary(&full);
  std::uint32_t seed = 12345;
  auto next = [&] {
    // A linear congruential generator that wraps at 32 bits. The fixed seed repeats the same
    // damage on each run, so a failure can be reproduced. The shift drops the lowest bits, which
    // repeat soonest in such a generator.
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  int failures = 0;
  for (int round = 0; round < 500; ++round) {
    std::vector<std::uint8_t> damaged = binary;
    // The right side of an assignment is evaluated first, so the new byte is drawn before its
    // position. Each round damages a fresh copy, so changes do not pile up, and a position may be
    // hit twice.
    for (int k = 0; k < 3; ++k) damaged[next() % damaged.size()] = static_cast<std::uint8_t>(next());
    TBranchLine target(nullptr);
    try {
      ReadComponentFromBinary(damaged, &target);
    } catch (const Exception&) {
      ++failures;
    }
  }
  // Some damage goes unnoticed, for example a changed letter within a value, so no exact count is
  // expected. At least one failure shows that the damage reaches the reader's checks.
  EXPECT_GT(failures, 0);
}

TEST_F(Streams, ExactBinaryOfOneObject) {
  TBranchLine b(nullptr);
  auto* r = new TBlockResults(&b);
  TKPTChange* kpt = r->AddKPTChange("kpt_number=1 ");
  kpt->SetParamsList("kpt_number=1 ");  // written right-trimmed
  // The signature TPF0, then class name, object name and property name, each after a one-byte
  // length: 10, 10 and 6. Next, 1 opens a list and the first 12 marks a long string; the second 12
  // with three zeros is its four-byte length, the 12 characters of "kpt_number=1" without the
  // trailing blank.
  std::vector<std::uint8_t> expected{'T', 'P', 'F', '0', 10, 'T', 'K', 'P', 'T', 'C', 'h', 'a', 'n', 'g', 'e',
                                     10,  'K', 'P', 'T', 'C', 'h', 'a', 'n', 'g', 'e', '1', 6,   'P', 'a', 'r',
                                     'a', 'm', 's', 1,   12,  12,  0,   0,   0};
  for (char c : std::string("kpt_number=1")) expected.push_back(static_cast<std::uint8_t>(c));
  expected.insert(expected.end(), {0, 0, 0});  // end of list, of properties, of children
  EXPECT_EQ(WriteComponentToBinary(kpt), expected);
  EXPECT_EQ(ObjectBinaryToText(expected), "object KPTChange1: TKPTChange\r\n  Params = (\r\n    'kpt_number=1')\r\nend\r\n");
}

TEST_F(Streams, TextPiecesOfObjectParameters) {
  TBranchLine b(nullptr);
  b.SetBranchType(brtpRoute);
  TStation* st = b.AddStation(StationAt("O'Hara", 1, 1));
  // Replaces only the text list; the typed parameters still hold the name, which is why
  // ParamsToParamsList can bring it back later. An empty list is still written, as ''.
  st->SetParamsList("");
  std::string text = WriteComponentToText(&b);
  EXPECT_NE(text.find("\r\n  object Station1: TStation\r\n    Params = (\r\n      '')\r\n"), std::string::npos)
      << text;
  st->SetParamsList(std::string(150, 'x'));
  text = WriteComponentToText(&b);
  // 150 characters split as 64 + 64 + 22. A value in several pieces starts on a new line, two
  // blanks deeper than a value that fits in one.
  std::string pieces = "\r\n        '" + std::string(64, 'x') + "' +\r\n        '" + std::string(64, 'x') +
                       "' +\r\n        '" + std::string(22, 'x') + "')\r\n";
  EXPECT_NE(text.find(pieces), std::string::npos) << text;
  st->ParamsToParamsList();
  text = WriteComponentToText(&b);
  // A quote inside a text closes the quoted part, appears as #39 and opens the next part, so
  // O'Hara becomes 'O'#39'Hara'.
  EXPECT_NE(text.find("name=O'#39'Hara"), std::string::npos) << text;
}

// A branch larger than two segments: full segments, then the rest; the
// pieces joined are the binary form, and the blob counts what it got.
TEST_F(Streams, BlobSegments) {
  TBranchLine b(nullptr);
  Build(b, brtpSession);
  // Padding to make the stream long enough, with code numbers 10 to 309. The assertion on the size
  // below ensures at least two full segments plus a rest, without which the checks on segments
  // would prove little.
  for (int i = 0; i < 300; ++i) b.GetBlockResult(1)->AddALSNResults(SampleALSN(10 + i));
  std::vector<std::uint8_t> expected = WriteComponentToBinary(&b);
  ASSERT_GT(expected.size(), 2 * kBlobSegmentSize);

  TBlob blob;
  std::vector<std::uint8_t> written;
  std::vector<std::size_t> sizes;
  // Stands in for the database side: it copies each piece during the call and notes its length, so
  // that order, content and sizes can be compared afterwards.
  blob.PutSegment = [&](TBlob&, const std::uint8_t* data, std::uint16_t length) {
    written.insert(written.end(), data, data + length);
    sizes.push_back(length);
  };
  b.SaveToBlob(blob);
  EXPECT_EQ(written, expected);
  // The full segments plus one for the rest; the last size is the remainder of the division.
  ASSERT_EQ(sizes.size(), expected.size() / kBlobSegmentSize + 1);
  EXPECT_EQ(sizes[0], kBlobSegmentSize);
  EXPECT_EQ(sizes.back(), expected.size() % kBlobSegmentSize);
  EXPECT_EQ(blob.SegCount, static_cast<std::int32_t>(sizes.size()));
  EXPECT_EQ(blob.MaxSegLength, static_cast<std::int32_t>(kBlobSegmentSize));
  EXPECT_EQ(blob.TotalLength, static_cast<std::int64_t>(expected.size()));

  // A blob without a PutSegment function has nowhere to send data, and saving to it is refused
  // with an exception.
  TBlob none;
  EXPECT_THROW(b.SaveToBlob(none), std::invalid_argument);
}

TEST_F(Streams, ClassRegistry) {
  RegisterRailObjectClasses();  // again: nothing changes
  const char* names[] = {"TBranchLine",   "TStation",     "THaul",       "THaulWay",    "TBlock",
                         "TTranslation",  "TJTC",         "TTC",         "TSaut",       "TOtherObject",
                         "TBlockResults", "TALSNResults", "TALSENResults", "TJTCResults", "TSAUTResults",
                         "TJoint",        "TKPTChange",   "TOrdinJump",  "TALSNFall",   "TNodesDirection",
                         "TKilometer",    "TBranchNode"};
  TBranchLine owner(nullptr);
  for (const char* name : names) {
    TComponentFactory factory = GetClass(name);
    ASSERT_TRUE(factory) << name;
    // The factory gives the new object to the owner passed in, which frees it at the end of the
    // test.
    TComponent* c = factory(&owner);
    EXPECT_EQ(c->ClassName(), name);
    EXPECT_EQ(c->Owner(), &owner);
  }
  // An unknown name gives an empty factory, not an exception, so callers have to test it before
  // calling it.
  EXPECT_FALSE(GetClass("TRailObject"));
  EXPECT_FALSE(GetClass("TWay"));  // never created by itself
}
