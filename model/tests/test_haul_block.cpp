/*
 * Exercises hauls, ways, block sections and the objects hanging on them, from their text lists to
 * whole branches written and read back. Most tests build a small branch, then move data from a
 * parameter list into an object's record and out again as a list or a display text. Others follow
 * the state that objects share through the branch: current objects, counts per kind and selected
 * ways. That state depends on the order in which objects are added and selected, so reordering
 * steps inside a test can change what it expects.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/rail_objects.h"
#include "model/tests/kinds_routes.h"
#include "model/tests/test_kinds.h"
#include "testing/messages.h"

using namespace orb;
using namespace orb::test;

namespace {

// A branch of one station, one haul with one way and one block section, for
// objects of every kind to hang on.
struct TSmallBranch {
  TBranchLine Branch{nullptr};
  // These pointers only refer to objects inside Branch; the fixture never deletes them, and they
  // are valid only as long as Branch is.
  TStation* Station = nullptr;
  THaul* Haul = nullptr;
  THaulWay* Way = nullptr;
  TBlock* Block = nullptr;

  // The order of adding matters to the tests: the haul becomes item 1 between the two stations,
  // and station B, added last, leaves no haul current.
  explicit TSmallBranch(TBranchType type = brtpBranch) {
    Branch.SetBranchType(type);
    Station = Branch.AddStation(StationAt("A", 10));
    Haul = Branch.AddHaul(HaulOf("A - B", 1));
    Way = Haul->AddWay(WayOf("1", 1, 1, 12, 10));
    // The block's signal stands at 10.5 with an offset of 200 m, so its end is expected at 10.5 +
    // 200 / 1000 = 10.7 in later tests.
    Block = Way->AddBlock(BlockOf("1", 10, 10.5f, 200));
    Branch.AddStation(StationAt("B", 12));
  }
};

// A new object of a kind owned by the small branch.
template <class TKind>
TRailObject* MakeIn(TSmallBranch& s) {
  // Returning the base type lets one loop treat every kind alike; the new object gets the branch
  // as owner but no parent.
  return new TKind(&s.Branch);
}

// Every key of each kind's parameter list, in the written order.
struct ListCase {
  const char* kind;
  // A maker rather than an object, because each case needs a fresh branch to create its object in.
  std::function<TRailObject*(TSmallBranch&)> make;
  std::string list;
};

// The texts must match the writer to the character: ordinates have three decimals, coordinates
// seven, and an entry with spaces in it stands in double quotes. The coordinates, such as 58.125,
// are exact in binary, so seven decimals reproduce them even from single precision.
std::vector<ListCase> ListCases() {
  return {
      {"haul", &MakeIn<THaul>,
       "haul_key=5;branch_key=2;even_node_key=11;odd_node_key=12;traction=1;singleway=1;"
       "\"name=Луга - Серебрянка\";even=1"},
      {"way", &MakeIn<THaulWay>,
       "haul_way_key=7;haul_key=5;name=1;even=1;even_ordinate=12.400;even_latitude=58.5000000;"
       "even_longitude=29.2500000;odd_ordinate=10.300;odd_latitude=58.1250000;odd_longitude=29.0625000;"
       "bound_type=0;wrong_way=1;way_number=1;division=14;road_name=Октябрьская;dir_key=3"},
      {"block", &MakeIn<TBlock>,
       "block_key=21;block_type=2;way_key=7;even_block_key=20;odd_block_key=22;name=1Ч;signal=3;"
       "signal_ordinate=10.500;signal_latitude=58.5000000;signal_longitude=29.2500000;begin_ordinate=10.000;"
       "block_length=500;supply_freq=50;kpt=5;tonal=1;dielectric_joint=1;road_key=1;division=14;even=1;"
       "road_name=Октябрьская;auto_correction=1;signal_offset=200;jump_ordin_value=0.300;begin_saut=1;end_saut=0"},
      {"translation", &MakeIn<TTranslation>,
       "transl_key=31;block_key=21;signal_number=12;transl_number=3;transl_ordinate=10.200;"
       "transl_latitude=58.5000000;transl_longitude=29.2500000;enabled=1"},
      {"track circuit", &MakeIn<TTC>,
       "transl_key=17;block_key=5;tc_number=1;\"name=1П  \";begin_ordinate=10.000;end_ordinate=10.250;"
       "latitude=58.5000000;longitude=29.2500000;auto_correction=0"},
      {"tonal circuit", &MakeIn<TJTC>,
       "jtc_key=41;block_key=21;stations_jtc=0;jtc_number=2;name=2ТРЦ;jtc_generator=1;frequency=480;"
       "modulation=8;end_ordinate=10.400;begin_ordinate=10.250;latitude=58.5000000;longitude=29.2500000;"
       "auto_correction=0;joint=1"},
      {"SAUT point", &MakeIn<TSaut>,
       "saut_key=51;parent_key=21;stations_point=0;name=Ч1;point_ordinate=10.100;signal_offset=15;"
       "point_latitude=58.5000000;point_longitude=29.2500000;point_type=2;haul_code=123;f_sl1=19;"
       "l_sl1=12.500;f_sl2=0;l_sl2=0.000;l_i=3.250;even=1"},
      {"other object", &MakeIn<TOtherObject>,
       "obj_key=61;parent_key=7;name=Мост;obj_ordinate=11.000;obj_latitude=58.5000000;"
       "obj_longitude=29.2500000;obj_length=150;obj_variant=0"},
  };
}

}  // namespace

TEST(KindParameterLists, EveryKeyRoundTrips) {
  for (const ListCase& c : ListCases()) {
    SCOPED_TRACE(c.kind);
    TSmallBranch s;
    TRailObject* o = c.make(s);
    o->SetParamsList(c.list);
    o->ParamsListToParams();
    // Clearing the list proves that the text compared below was rebuilt from the record and is not
    // the input left in place.
    o->SetParamsList("");
    o->ParamsToParamsList();
    EXPECT_EQ(o->ParamsList(), c.list);
  }
  TSmallBranch s;
  auto* way = new THaulWay(&s.Branch);
  // 40000 is above 32767, the largest signed 16-bit value, and must raise rather than wrap to a
  // negative number.
  way->SetParamsList("even=40000");
  EXPECT_THROW(way->ParamsListToParams(), ERangeError);
}

TEST(KindParameterLists, MissingValuesReadAsTheirDefaults) {
  TSmallBranch s;
  auto* way = new THaulWay(&s.Branch);
  // A value other than the default, so the check below shows that a missing key overwrites the
  // field instead of leaving it.
  way->Params().EvenOrdinate = 5;
  way->SetParamsList("name=2");
  way->ParamsListToParams();
  EXPECT_FLOAT_EQ(way->Params().EvenOrdinate, -1);
  EXPECT_FLOAT_EQ(way->Params().EvenLatitude, 0);
  auto* tc = new TTC(&s.Branch);
  // The value x is no number, and auto_correction then falls back to 1 just as it does when the
  // key is missing.
  tc->SetParamsList("name=1П;auto_correction=x");
  tc->ParamsListToParams();
  EXPECT_EQ(tc->Params().AutoCorrection, 1);
  EXPECT_FLOAT_EQ(tc->Params().BeginOrdinate, -1);
  auto* jtc = new TJTC(&s.Branch);
  jtc->SetParamsList("name=1ТРЦ");
  jtc->ParamsListToParams();
  EXPECT_EQ(jtc->Params().AutoCorrection, 1);
  auto* o = new TOtherObject(&s.Branch);
  o->SetParamsList("name=Мост");
  o->ParamsListToParams();
  EXPECT_FLOAT_EQ(o->Params().ObjOrdinate, -1);
}

TEST(KindParameterLists, OlderStructureVersions) {
  TSmallBranch s;
  TBranchLine& b = s.Branch;
  auto* way = new THaulWay(&b);
  auto* block = new TBlock(&b);
  auto* jtc = new TJTC(&b);
  auto* saut = new TSaut(&b);
  struct Case {
    int version;
    // Version 2 reads bound_type and leaves the way number at its preset 8; the later rows do the
    // reverse, keeping 7 and reading 5.
    std::int16_t boundType, wayNumber;         // way: "bound_type=1;way_number=5", preset 7 / 8
    // Version 2 takes the block's auto-correction from bound_type, hence 2, and has no offset. The
    // tonal flag is 0 up to version 4 and read in the rows from 5.
    std::int16_t autoCorrection, offset, tonal;  // block: bound_type 2, auto_correction 1, offset 40, tonal 1
    // Read in the rows from version 8 and 0 before.
    float jump;                                // block: jump 0.3
    std::int16_t joint;                        // tonal circuit: joint 1
    // The key comes from block_key in version 2 and from parent_key in the later rows.
    std::int32_t parentKey;                    // SAUT: block_key 9, parent_key 4
    std::int16_t even;                         // SAUT: even 1, preset 0
  } cases[] = {
      {2, 1, 8, 2, 0, 0, 0, 0, 9, 0},      {3, 7, 5, 1, 40, 0, 0, 0, 4, 0},
      {4, 7, 5, 1, 40, 0, 0, 0, 4, 0},     {5, 7, 5, 1, 40, 1, 0, 0, 4, 0},
      {7, 7, 5, 1, 40, 1, 0, 0, 4, 1},     {8, 7, 5, 1, 40, 1, 0.3f, 0, 4, 1},
      {9, 7, 5, 1, 40, 1, 0.3f, 1, 4, 1},
  };
  // All rows reuse the same four objects, so what one row reads is still there for the next unless
  // it is preset or overwritten.
  auto readAt = [&](const Case& c) {
    SCOPED_TRACE(c.version);
    // Has to come before any reading, since the branch's version decides which keys the objects
    // take from their lists.
    b.SetRailStructVersion(c.version);
    way->Params().BoundType = 7;
    way->Params().WayNumber = 8;
    way->SetParamsList("bound_type=1;way_number=5");
    way->ParamsListToParams();
    EXPECT_EQ(way->Params().BoundType, c.boundType);
    EXPECT_EQ(way->Params().WayNumber, c.wayNumber);

    // The block gets no preset. Version 2 runs after version 9 has left 40 and 0.3 in the record,
    // so the zeros expected there show that reading clears fields the version does not have.
    block->SetParamsList(
        "bound_type=2;auto_correction=1;signal_offset=40;tonal=1;jump_ordin_value=0.3;begin_saut=1;end_saut=1");
    block->ParamsListToParams();
    EXPECT_EQ(block->Params().AutoCorrection, c.autoCorrection);
    EXPECT_EQ(block->Params().SignalOffset, c.offset);
    EXPECT_EQ(block->Params().Tonal, c.tonal);
    EXPECT_FLOAT_EQ(block->Params().JumpOrdinValue, c.jump);
    // The SAUT flags follow the same versions as the jump, so the jump column serves for them too.
    EXPECT_EQ(block->Params().BeginSaut, c.jump > 0 ? 1 : 0);

    // Without this reset the key 3 read in an earlier row would survive into version 2, where the
    // record must stay untouched and the key is expected to be 0.
    jtc->Params() = TJTCParams{};
    jtc->SetParamsList("jtc_key=3;joint=1");
    jtc->ParamsListToParams();
    EXPECT_EQ(jtc->Params().Joint, c.joint);
    // No tonal circuits before version 3: the record is left as it was.
    EXPECT_EQ(jtc->Params().JTCKey, c.version < 3 ? 0 : 3);

    saut->Params().Even = 0;
    saut->SetParamsList("block_key=9;parent_key=4;even=1");
    saut->ParamsListToParams();
    EXPECT_EQ(saut->Params().ParentKey, c.parentKey);
    EXPECT_EQ(saut->Params().Even, c.even);
  };
  // Version 2 is held back so that its values are the ones in the records when the lists are
  // written below.
  for (const Case& c : cases)
    if (c.version != 2) readAt(c);
  // Version 2 last, and its lists are written in the newest form.
  readAt(cases[0]);
  block->ParamsToParamsList();
  // The 2 that was read from bound_type is written under auto_correction, and the old key is gone.
  EXPECT_NE(block->ParamsList().find(";auto_correction=2;signal_offset=0;"), std::string::npos);
  EXPECT_EQ(block->ParamsList().find("bound_type"), std::string::npos);
  saut->ParamsToParamsList();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // 9 was read from block_key and is written as parent_key.
  EXPECT_EQ(saut->ParamsList().rfind("saut_key=0;parent_key=9;", 0), 0u);
  way->ParamsToParamsList();
  EXPECT_NE(way->ParamsList().find("bound_type=1;wrong_way=0;way_number=8;"), std::string::npos);
  // The branch is still at version 2, where a tonal circuit has nothing to show.
  EXPECT_EQ(jtc->ParamStrings(), "");
}

TEST(KindDisplayLists, SpotChecks) {
  // The expected texts, kilometres with three decimals and coordinates with seven, go with these
  // two patterns.
  PatternsGuard g(ordntpSCB, geotpGrad);
  TSmallBranch s;
  s.Haul->Params().Traction = 1;
  s.Haul->Params().SingleWay = 1;
  EXPECT_EQ(s.Haul->ParamStrings(),
            "\"Тип объекта=Перегон\",\"Название=A - B\",\"Род тяги=переменная\",\"Однопутный=да\"");
  s.Way->Params().BoundType = 1;
  EXPECT_EQ(s.Way->ParamStrings(),
            "\"Тип объекта=Путь перегона\",\"Название=1\",\"Номер пути=1\",\"Четный=да\",\"Ордината Ч, км=12.000\","
            "\"Широта Ч=0.0000000\",\"Долгота Ч=0.0000000\",\"Ордината Н, км=10.000\",\"Широта Н=0.0000000\","
            "\"Долгота Н=0.0000000\",\"Возм. движ. по неправ. пути=нет\"");
  s.Branch.SetRailStructVersion(2);
  std::string old = s.Way->ParamStrings();
  EXPECT_EQ(old.find("Номер пути"), std::string::npos);
  // Cuts out the last item, from the final comma before a quote: in version 2 the bound type 1
  // closes the list as a word.
  EXPECT_EQ(old.substr(old.rfind(",\"")), ",\"Признак конца пути=изостык\"");
  // The objects below share this branch, so version 2 has to be left before their texts are
  // checked.
  s.Branch.SetRailStructVersion(11);

  TBlockParams& bp = s.Block->Params();
  bp.KPT = 7;
  bp.SupplyFreq = 50;
  bp.RoadName = "Октябрьская";
  bp.Division = 14;
  std::string block = s.Block->ParamStrings();
  // Only fragments are compared, so items between them may change freely. The exit ordinate is
  // computed: 10.5 plus the 200 m offset gives 10.700.
  for (const char* item : {"\"Тип объекта=Блок-участок\",\"Название=1\",\"Номер сигнала=0\"", "\"Тип КПТ=КПТ7\"",
                           "\"Выходная ордината, км=10.700\"", "\"Питающая частота, Гц=50\"",
                           "\"Ж. д.=Октябрьская\",\"ШЧ=14\",\"Смещ. конца БУ от светоф., м=200\"",
                           "\"Скачок начальной ординаты, км=0.000\""})
    EXPECT_NE(block.find(item), std::string::npos) << item << "\n" << block;

  TTranslationParams tp;
  tp.SignalNumber = 12;
  tp.TranslNumber = 3;
  tp.Enabled = 1;
  TTranslation* t = s.Block->AddTransl(tp);
  // The name is made from two numbers of the record, signal 12 and translation 3.
  EXPECT_EQ(t->ParamStrings().rfind("\"Тип объекта=Трансляция\",\"Название=12/3\",\"Номер=3\"", 0), 0u);

  TSautParams sp;
  sp.Name = "Ч1";
  sp.F_SL1 = 19;
  sp.L_SL1 = 12.5f;
  TSaut* saut = s.Block->AddSaut(sp);
  std::string sautText = saut->ParamStrings();
  // The second loop was not filled in, and its frequency is shown as a dash rather than a number.
  EXPECT_NE(sautText.find("\"Частота шлейфа 1, кГц=19\",\"Длина шлейфа 1, м=12.500\",\"Частота шлейфа 2, кГц=-\""),
            std::string::npos)
      << sautText;
  EXPECT_EQ(sautText.substr(sautText.rfind(",\"")), ",\"Станционная=нет\"");

  TTC* tc = s.Block->AddTC(TCOf("1П", 10, 10.25f));
  EXPECT_EQ(tc->ParamStrings(),
            "\"Тип объекта=РЦ\",\"Название=1П\",\"Ордината начала РЦ, км=10.000\","
            "\"Ордината конца РЦ, км=10.250\",\"Длина РЦ, м=0\",\"Автокоррекция ординаты=да\"");
}

TEST(KindDisplayLists, ShowingAnOtherObjectKeepsItsKind) {
  TSmallBranch s;
  struct Case {
    std::int16_t variant;
    const char* shown;
  } cases[] = {{-1, "прочие"}, {-3, ""}, {1, "переезд"}};
  for (const Case& c : cases) {
    TOtherObjectParams p;
    p.Name = "Объект";
    p.ObjVariant = c.variant;
    TOtherObject* o = s.Way->AddOtherObj(p);
    std::string text = o->ParamStrings();
    EXPECT_EQ(text.rfind(std::string("\"Тип объекта=Другой объект\",\"Вид объекта=") + c.shown + "\"", 0), 0u)
        << text;
    // Display must not write back to the record: even the nameless -3 stays as it was, and the
    // list written afterwards still carries obj_variant=-3.
    EXPECT_EQ(o->Params().ObjVariant, c.variant);
    o->ParamsToParamsList();
    EXPECT_NE(o->ParamsList().find("obj_variant=" + IntToStr(c.variant)), std::string::npos);
  }
}

TEST(KindNames, AddingNumbersNamesAndCounts) {
  TSmallBranch s;
  TBranchLine& b = s.Branch;
  EXPECT_EQ(s.Haul->Name(), "Haul1");
  EXPECT_EQ(s.Way->Name(), "HaulWay1");
  EXPECT_EQ(s.Block->Name(), "Block1");
  // Numbers count from 0 within the parent, and the branch counts stations and hauls together:
  // station A is 0, this haul is 1.
  EXPECT_EQ(s.Haul->Number(), 1);
  EXPECT_EQ(b.GetHaul(0), s.Haul);
  EXPECT_EQ(b.BranchItemsList().Strings(1), "A - B");
  EXPECT_EQ(b.CurrentHaul(), nullptr);  // the station added after it is current
  THaulWay* w2 = s.Haul->AddWay(WayOf("2", 0, 2, 12, 10));
  EXPECT_EQ(w2->Number(), 1);
  EXPECT_EQ(b.CurrentWay(), w2);
  EXPECT_EQ(s.Haul->WaysList().Strings(1), "2");
  TBlock* block2 = w2->AddBlock(BlockOf("2Ч", 11, 11.5f));
  EXPECT_EQ(b.CurrentBlock(), block2);
  // The number restarts under each way while the component name counts on through the branch, so
  // the first block of the second way is number 0 but Block2.
  EXPECT_EQ(block2->Number(), 0);
  EXPECT_EQ(block2->Name(), "Block2");

  // The lambda is called on the spot to adjust a record inline. Both records carry the same two
  // keys, and the last TCOf argument decides which one identifies the circuit: 0 gives BlockKey 5,
  // 1 gives TranslKey 17.
  TTC* own = s.Block->AddTC([] {
    TTCParams p = TCOf("1П", 10, 10.2f, 0);
    p.TranslKey = 17;
    p.BlockKey = 5;
    return p;
  }());
  TTC* numbered = s.Block->AddTC([] {
    TTCParams p = TCOf("2П", 10.2f, 10.4f, 1);
    p.TranslKey = 17;
    p.BlockKey = 5;
    return p;
  }());
  EXPECT_EQ(own->ObjKey(), 5);
  EXPECT_EQ(numbered->ObjKey(), 17);
  EXPECT_EQ(b.CurrentTC(), numbered);
  TJTCParams jp;
  jp.Name = "1ТРЦ";
  jp.JTCKey = 9;
  TJTC* jtc = s.Block->AddJTC(jp);
  // Track circuits and tonal circuits share one current slot, so adding a tonal circuit displaces
  // the track circuit.
  EXPECT_EQ(b.CurrentTC(), jtc);
  EXPECT_EQ(jtc->ObjKey(), 9);
  TTranslationParams tp;
  tp.SignalNumber = 12;
  tp.TranslNumber = 3;
  TTranslation* t = s.Block->AddTransl(tp);
  EXPECT_EQ(t->ObjName(), "12/3");
  EXPECT_EQ(s.Block->TranslationsList().Strings(0), "12/3");
  EXPECT_EQ(s.Block->TCsCount(), 2);
  EXPECT_EQ(s.Block->ObjectsCount(), 2);  // translation and tonal circuit; track circuits are not counted
  EXPECT_EQ(s.Block->GetRailObject(1), jtc);  // translations, tonal circuits, track circuits ...
  // Index 2 is valid although ObjectsCount is 2: GetRailObject goes on into the track circuits,
  // which a loop bounded by that count would not reach.
  EXPECT_EQ(s.Block->GetRailObject(2), own);
  EXPECT_EQ(b.KindCount(rocHaulWay), 2);
  EXPECT_EQ(b.KindCount(rocBlock), 2);
  EXPECT_EQ(b.KindCount(rocTC), 2);
  EXPECT_EQ(b.KindCount(rocJTC), 1);
  EXPECT_EQ(b.KindCount(rocTranslation), 1);

  // The parameter-list forms read the record and take the child's name.
  TSaut* point = s.Block->AddSaut("saut_key=4;\"name=Ч 2\";point_ordinate=10.3");
  EXPECT_EQ(point->ObjName(), "Ч 2");
  EXPECT_EQ(s.Block->SautPaintsList().Strings(0), "Ч 2");
  EXPECT_FLOAT_EQ(point->Params().PointOrdinate, 10.3f);
  THaul* h2 = b.AddHaul("haul_key=8;\"name=B - C\"");
  EXPECT_EQ(h2->ObjKey(), 8);
  EXPECT_EQ(b.CurrentHaul(), h2);
  EXPECT_EQ(b.KindCount(rocSAUT), 1);
  // A parameter list that does not read adds nothing, not even a stray component.
  int components = b.ComponentCount();
  EXPECT_THROW(s.Block->AddTC("tc_number=40000"), ERangeError);
  EXPECT_EQ(b.ComponentCount(), components);
  EXPECT_EQ(s.Block->TCsCount(), 2);
  EXPECT_EQ(b.KindCount(rocTC), 2);

  struct Getter {
    // Apart from the -1, each call uses the first index past the end of its list, which is 0 for
    // an empty one. The message must name the list and the index.
    std::function<void()> call;
    const char* message;
  } getters[] = {
      {[&] { s.Haul->GetWay(2); }, "Неверный индекс (2) для списка Ways!"},
      {[&] { s.Way->GetBlock(1); }, "Неверный индекс (1) для списка Blocks!"},
      {[&] { s.Way->GetOtherObject(0); }, "Неверный индекс (0) для списка OtherObjects!"},
      {[&] { s.Block->GetTranslation(-1); }, "Неверный индекс (-1) для списка Translations!"},
      {[&] { s.Block->GetJTC(1); }, "Неверный индекс (1) для списка JTCs!"},
      {[&] { s.Block->GetTC(2); }, "Неверный индекс (2) для списка TCs!"},
      {[&] { s.Block->GetSautPoint(1); }, "Неверный индекс (1) для списка SautPaints!"},
      {[&] { s.Block->GetOtherObject(0); }, "Неверный индекс (0) для списка OtherObjects!"},
  };
  for (const Getter& g : getters) EXPECT_EQ(MessageOf(g.call), g.message);
}

TEST(KindResults, ResultsTakeTheirObjectsRailwayAndStayOffBranches) {
  // Both branch types run the same steps; they differ only in whether the results stay attached.
  for (TBranchType type : {brtpBranch, brtpSession}) {
    SCOPED_TRACE(static_cast<int>(type));
    TSmallBranch s(type);
    s.Way->Params().RoadName = "Северная";
    s.Way->Params().Division = 3;
    s.Block->Params().RoadName = "Октябрьская";
    s.Block->Params().Division = 14;
    TTC* tc = s.Block->AddTC(TCOf("1П", 10, 10.2f));
    TBlockResultsParams p;
    // A foreign railway that must be replaced by that of the way or block section the result is
    // added under.
    p.RoadName = "чужая";
    p.BeginDistance = 0;
    p.EndDistance = 0.1f;
    TBlockResults* onWay = s.Way->AddBlockResults(p);
    EXPECT_EQ(onWay->Params().RoadName, "Северная");
    EXPECT_EQ(onWay->Params().Division, 3);
    // Every result gets its own stretch, so none overlaps the one before.
    p.BeginDistance = 0.1f;
    p.EndDistance = 0.2f;
    TBlockResults* onTC = tc->AddBlockResults(p);
    EXPECT_EQ(onTC->Params().RoadName, "Октябрьская");
    // The result has its parent on either branch type, even where the count below stays 0.
    EXPECT_EQ(onTC->Parent(), tc);
    // A circuit without a block section keeps the record's railway.
    auto* loose = new TTC(&s.Branch);
    p.BeginDistance = 0.2f;
    p.EndDistance = 0.3f;
    EXPECT_EQ(loose->AddBlockResults(p)->Params().RoadName, "чужая");
    bool kept = type != brtpBranch;
    EXPECT_EQ(tc->BlockResultsCount(), kept ? 1 : 0);
    EXPECT_EQ(s.Way->BlockResultsCount(), kept ? 1 : 0);
    // Results of a circuit count on the circuit and not on the block section above it.
    EXPECT_EQ(s.Block->BlockResultsCount(), 0);
    EXPECT_EQ(tc->RailObjectsCount(), kept ? 1 : 0);
  }
}

TEST(WaySelection, SelectingByNumberAndDirection) {
  TBranchLine b(nullptr);
  b.AddStation(StationAt("A", 10));
  THaul* h = b.AddHaul(HaulOf("A - B", 1));
  b.AddStation(StationAt("B", 12));
  // The search gives 0 even without ways, so its result alone does not prove that a way exists.
  // Selecting then leaves the number at -1.
  EXPECT_EQ(h->FindWayByEven(1), 0);  // no ways
  h->SelectFirstEvenWay();
  EXPECT_EQ(h->SelWayNumber(), -1);
  h->AddWay(WayOf("1н", 0, 1, 12, 10));
  h->AddWay(WayOf("2н", 0, 2, 12, 10));
  EXPECT_EQ(h->FindWayByEven(1), 0);  // all odd: way 0
  h->SelectFirstEvenWay();
  EXPECT_EQ(h->SelectedWay(), h->GetWay(0));
  h->AddWay(WayOf("0", 1, 0, 12, 10));
  h->AddWay(WayOf("2", 1, 2, 12, 10));
  struct Case {
    // A positive number asks for an even way and a negative one for an odd way: -2 finds the way
    // 2н at index 1, while 2 finds index 3. Zero finds the even way numbered 0, and 5 and -3 match
    // nothing.
    int number;
    int selected;  // -1: none
  } cases[] = {{-2, 1}, {0, 2}, {2, 3}, {-1, 0}, {5, -1}, {-3, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    h->SelectWayByNumber(c.number);
    EXPECT_EQ(h->SelectedWay(), c.selected < 0 ? nullptr : h->GetWay(c.selected));
    EXPECT_EQ(h->WayNumberIsPresent(c.number), c.selected >= 0);
  }
  // The last number that matched was -1, which selected index 0; 5 and -3 after it cleared the way
  // but not this index.
  EXPECT_EQ(h->SelWayNumber(), 0);  // cleared selections keep the last number
  h->SelectFirstOddWay();
  EXPECT_EQ(h->SelWayNumber(), 0);
  h->SetSelWayNumber(3);
  h->SetSelWayNumber(-1);
  EXPECT_EQ(h->SelectedWay(), nullptr);
  EXPECT_EQ(h->SelWayNumber(), 3);
  // The stored index is already 3 while no way is selected, so the setter must select again even
  // though its number does not change.
  h->SetSelWayNumber(3);
  EXPECT_EQ(h->SelectedWay(), h->GetWay(3));
}

TEST(WaySelection, BranchWayNumberFallsBackToAPresentNumber) {
  TBranchLine b(nullptr);
  b.AddStation(StationAt("A", 10));
  THaul* h1 = b.AddHaul(HaulOf("A - B", 1));
  h1->AddWay(WayOf("1н", 0, 1, 12, 10));
  h1->AddWay(WayOf("2", 1, 2, 12, 10));
  b.AddStation(StationAt("B", 12));
  THaul* h2 = b.AddHaul(HaulOf("B - C", 1));
  h2->AddWay(WayOf("2", 1, 2, 14, 12));
  b.AddStation(StationAt("C", 14));
  // No haul has a way 5, so the branch falls back to -1. That selects way 1н in the first haul and
  // nothing in the second, which has no odd way.
  b.SetBranchWayNumber(5);
  EXPECT_EQ(b.BranchWayNumber(), -1);
  EXPECT_EQ(h1->SelectedWay(), h1->GetWay(0));
  EXPECT_EQ(h2->SelectedWay(), nullptr);
  b.SetBranchWayNumber(2);
  EXPECT_EQ(h1->SelectedWay(), h1->GetWay(1));
  EXPECT_EQ(h2->SelectedWay(), h2->GetWay(0));
  b.SelectAllOddWays();
  EXPECT_EQ(h1->SelWayNumber(), 0);
  EXPECT_EQ(h2->SelWayNumber(), 0);  // no odd way: way 0
  b.SelectAllEvenWays();
  EXPECT_EQ(h1->SelWayNumber(), 1);
  // On a route the number is kept but the hauls are left alone.
  b.SetBranchType(brtpRoute);
  b.SetBranchWayNumber(-1);
  EXPECT_EQ(b.BranchWayNumber(), -1);
  // Had -1 been applied to the hauls, the first one would have moved to index 0.
  EXPECT_EQ(h1->SelWayNumber(), 1);
  TBranchLine empty(nullptr);
  empty.SetBranchWayNumber(3);
  // Without hauls there is no number to fall back to, and the result is 0.
  EXPECT_EQ(empty.BranchWayNumber(), 0);
}

TEST(WaySelection, NodesAndTractionFollowTheHauls) {
  TBranchLine b(nullptr);
  TStation* a = b.AddStation(StationAt("A", 10));
  a->AddNode(NodeOf(1, 1, 10));
  THaul* h1 = b.AddHaul(HaulOf("A - B", 1, 2));
  h1->AddWay(WayOf("1", 1, 1, 12, 10, 2));
  TStation* m = b.AddStation(StationAt("B", 12));
  m->AddNode(NodeOf(2, 1, 12));
  m->AddNode(NodeOf(3, 2, 30));
  THaul* h2 = b.AddHaul(HaulOf("B - C", 1, 1));
  h2->AddWay(WayOf("1", 1, 1, 14, 12, 1));
  TStation* z = b.AddStation(StationAt("C", 14));
  z->AddNode(NodeOf(4, 1, 14));
  b.UpdateNodes(-1, -1);
  EXPECT_EQ(a->BeginNode(), nullptr);  // the first station has no begin node
  EXPECT_EQ(a->EndNode(), a->GetBranchNode(0));
  EXPECT_EQ(z->EndNode(), nullptr);
  // The nodes of a station between hauls follow the selected ways, so both ways are selected
  // before the nodes are updated again.
  h1->SetSelWayNumber(0);
  h2->SetSelWayNumber(0);
  b.UpdateNodes(-1, -1);
  EXPECT_EQ(m->BeginNode(), m->GetBranchNode(1));  // direction 2 of the way before
  EXPECT_EQ(m->EndNode(), m->GetBranchNode(0));
  // The begin node stands at 30 and the end node at 12, so the ordinate jumps within the station.
  EXPECT_TRUE(m->ChangeOrdin());

  b.DeriveStationTraction();
  EXPECT_EQ(a->Params().Traction, 2);
  EXPECT_EQ(m->Params().Traction, 3);  // the hauls on its sides differ
  EXPECT_EQ(z->Params().Traction, 1);
  // With equal traction on both sides the derived value must replace the 3 stored before.
  h2->Params().Traction = 2;
  b.DeriveStationTraction();
  EXPECT_EQ(m->Params().Traction, 2);
}

TEST(KindSearches, BlocksCircuitsAndOtherObjects) {
  TJunctionRoute r;
  TBranchLine& b = *r.Branch;
  THaulWay* w = r.H1->GetWay(0);
  TBlock* b1 = w->AddBlock(BlockOf("1", 10.3f, 11.0f));
  TBlock* b2 = w->AddBlock(BlockOf("3", 11.0f, 12.4f));
  b2->AddTC(TCOf("1П", 11.0f, 11.5f));
  b2->AddTC(TCOf("2П", 11.5f, 12.4f, 1));
  TJTCParams jp;
  jp.BeginOrdinate = 10.3f;
  jp.Ordinate = 11.0f;
  b1->AddJTC(jp);
  // The same variables go through all searches, so each -1 expected after a found index shows that
  // the search resets them itself.
  int item = -1, block = -1, tc = -1;
  // The search takes a distance along the route, not an ordinate. A shared boundary belongs to the
  // earlier circuit; 1.6 lies 0.25 further on and is in the second.
  b.FindTCIndex(1.35, item, block, tc);  // 11.5: the boundary of the two circuits
  EXPECT_EQ(item, 1);
  EXPECT_EQ(block, 1);
  EXPECT_EQ(tc, 0);
  b.FindTCIndex(1.6, item, block, tc);
  EXPECT_EQ(tc, 1);
  b.FindTCIndex(0.5, item, block, tc);  // block 1 has tonal circuits only
  EXPECT_EQ(block, 0);
  EXPECT_EQ(tc, 0);
  b.FindBlockIndex(3.0, item, block);  // haul 2 has no block sections
  EXPECT_EQ(item, 3);
  EXPECT_EQ(block, -1);
  b.FindTCIndex(2.35, item, block, tc);  // the station
  EXPECT_EQ(item, 2);
  EXPECT_EQ(tc, -1);

  TOtherObjectParams op;
  op.ObjOrdinate = 11.0f;
  TOtherObject* at = w->AddOtherObj(op);
  // The ordinate 11.0 ends the first block and begins the second, and the object must get the
  // second.
  EXPECT_EQ(b.FindBlockByOtherObj(at), b2);  // lower end included, upper excluded
  op.ObjOrdinate = 12.4f;
  EXPECT_EQ(b.FindBlockByOtherObj(w->AddOtherObj(op)), nullptr);
  EXPECT_EQ(b.FindBlockByOtherObj(nullptr), nullptr);
}

TEST(KindCurrents, RefreshCurrentsThroughTheKinds) {
  TJunctionRoute r;
  TBranchLine& b = *r.Branch;
  THaulWay* w = r.H1->GetWay(1);
  TBlock* blk = w->AddBlock(BlockOf("1", 10.3f, 11.5f));
  TTC* tc1 = blk->AddTC(TCOf("1П", 10.3f, 11.0f));
  TTC* tc2 = blk->AddTC(TCOf("2П", 11.0f, 11.5f, 1));
  TTranslationParams tp;
  tp.TranslOrdinate = 11.2f;
  TTranslation* t = blk->AddTransl(tp);
  TOtherObjectParams op;
  op.ObjOrdinate = 10.5f;
  TOtherObject* o = w->AddOtherObj(op);
  auto* stationPoint = new TSaut(&b);
  stationPoint->SetParent(r.B);

  // A value that no call here should return, so the first check shows that the previous way number
  // is written.
  int prev = 7;
  RefreshAndExpect(b, r.H1, prev,
                   {.Station = nullptr,
                    .Haul = r.H1,
                    .Way = r.H1->GetWay(0),
                    .Block = nullptr,  // the selected way has no block sections
                    .Prev = -1});

  // The previous way number is the way selected before.
  RefreshAndExpect(b, tc2, prev, {.Way = w, .Block = blk, .TC = tc2, .Trace = tc2, .Prev = 0});
  // Refreshing from a circuit also changes the haul's selection: it moves from way 0 to the way
  // that holds the circuit.
  EXPECT_EQ(r.H1->SelectedWay(), w);

  // Starting from a block section, its first circuit becomes current.
  RefreshAndExpect(b, blk, prev, {.TC = tc1});

  // Puts the selection back on the other way, so the translation has to move it again.
  r.H1->SetSelWayNumber(0);
  // A translation selects its way by number first; its circuit is the one at the translation.
  RefreshAndExpect(b, t, prev, {.TC = tc2, .Prev = 1});
  // The object hangs on the way, so block and circuit are found by ordinate: 10.5 lies in the
  // block from 10.3 to 11.5 and in its first circuit, which ends at 11.0.
  RefreshAndExpect(b, o, prev, {.Way = w, .Block = blk, .TC = tc1});
  RefreshAndExpect(b, w, prev, {.Haul = r.H1, .Block = blk});
  RefreshAndExpect(b, stationPoint, prev, {.Station = r.B, .Block = nullptr});
}

TEST(KindStreams, LoadingLinksEveryKind) {
  // Done before Reread, which has to rebuild objects of these kinds from the stream.
  RegisterKindClasses();
  TSmallBranch s;
  // Both flags are zeroed in the record and in the list written from it, so the 1s found after
  // loading must come from the two SAUT points added below.
  s.Block->Params().BeginSaut = 0;
  s.Block->Params().EndSaut = 0;
  s.Block->ParamsToParamsList();
  TSautParams station;
  station.Name = "Ст";
  station.StationsPoint = 1;
  s.Block->AddSaut(station);
  TSautParams other;
  other.Name = "Пер";
  s.Block->AddSaut(other);
  s.Block->AddTC(TCOf("1П", 10, 10.2f));
  s.Block->AddTransl(TTranslationParams{});
  TOtherObjectParams op;
  op.Name = "Мост";
  s.Way->AddOtherObj(op);
  std::unique_ptr<TBranchLine> read = Reread(s.Branch);
  // Stops the test here on failure, since the objects below are reached through unchecked
  // pointers.
  ASSERT_TRUE(read->LoadedFull());
  THaul* h = read->GetHaul(0);
  ASSERT_EQ(h->WaysCount(), 1);
  EXPECT_EQ(h->SelectedWay(), nullptr);  // a branch selects by its way number: even way 0, which it lacks
  THaulWay* w = h->GetWay(0);
  ASSERT_EQ(w->BlocksCount(), 1);
  TBlock* blk = w->GetBlock(0);
  EXPECT_EQ(blk->Params().BeginSaut, 1);
  EXPECT_EQ(blk->Params().EndSaut, 1);
  // Recomputed on loading from the signal at 10.5 and the offset of 200 m.
  EXPECT_FLOAT_EQ(blk->Params().EndOrdinate, 10.7f);
  EXPECT_EQ(blk->SautPaintsCount(), 2);
  EXPECT_EQ(blk->GetSautPoint(1)->Number(), 1);
  EXPECT_EQ(blk->TCsCount(), 1);
  EXPECT_EQ(blk->TranslationsCount(), 1);
  EXPECT_EQ(w->OtherObjectsCount(), 1);
  EXPECT_EQ(w->GetOtherObject(0)->ObjName(), "Мост");
  EXPECT_EQ(read->ComponentCount(), s.Branch.ComponentCount());
  // The strictest check: a stored value lost or altered by loading would change the bytes.
  EXPECT_EQ(WriteComponentToBinary(read.get()), WriteComponentToBinary(&s.Branch));
}

TEST(KindStreams, ASessionSelectsTheLastWayWithMeasuredCircuits) {
  RegisterKindClasses();
  TBranchLine b(nullptr);
  // Set before any results are added, because a plain branch does not keep them.
  b.SetBranchType(brtpSession);
  b.AddStation(StationAt("A", 10));
  THaul* h = b.AddHaul(HaulOf("A - B", 1));
  b.AddStation(StationAt("B", 12));
  for (int i = 0; i < 3; ++i) {
    // All three ways are odd, so selecting by an even direction would fall back to way 0 and could
    // not give the expected 2.
    THaulWay* w = h->AddWay(WayOf(IntToStr(i), 0, static_cast<std::int16_t>(i + 1), 12, 10));
    TBlock* blk = w->AddBlock(BlockOf("1", 10, 11));
    // The two calls return different pointer types, so one is cast to the common base to let the
    // conditional expression compile.
    TRailObject* circuit = i == 2 ? static_cast<TRailObject*>(blk->AddJTC(TJTCParams{}))
                                  : blk->AddTC(TCOf("1П", 10, 11));
    // Way 1 has a circuit but no results; only ways 0 and 2 are measured, the last of them by a
    // tonal circuit.
    if (i != 1) {
      TBlockResultsParams p;
      p.BeginDistance = static_cast<float>(i);
      p.EndDistance = static_cast<float>(i) + 0.5f;
      // The cast is not checked at run time; it holds because the pointer came from one of the two
      // circuit kinds above.
      static_cast<TCircuit*>(circuit)->AddBlockResults(p);
    }
  }
  EXPECT_EQ(h->LastWayWithResults(-1), 2);
  std::unique_ptr<TBranchLine> read = Reread(b);
  THaul* rh = read->GetHaul(0);
  EXPECT_EQ(rh->SelWayNumber(), 2);  // whatever the haul's direction (its first even way is 0)
  // One result each from ways 0 and 2, counted over the whole branch after reading.
  EXPECT_EQ(read->BlockResultsCount(), 2);
  EXPECT_EQ(rh->GetWay(2)->GetBlock(0)->GetJTC(0)->BlockResultsCount(), 1);
}
