/*
 * Checks how measurement results are kept on a branch line: as a typed record, as a "key=value;"
 * text list and as a list for display. The first tests take the eight measurement kinds through
 * those forms, with defaults, rounding and range errors. The later ones follow block results
 * through adding, copying, numbering, searching, deleting and selecting. A measurement hangs under
 * a block result, which hangs under a station, way, block section or empty route, while the branch
 * line keeps lists and counters of its own over all of them. The expected numbers therefore often
 * compare a count in one parent with the count in the whole branch.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "model/rail_objects.h"
#include "model/tests/results_data.h"
#include "model/tests/test_kinds.h"
#include "testing/messages.h"
#include "testing/routes.h"

using namespace orb;
using namespace orb::test;

namespace {

// A session branch with one station and a block result on it.
struct Session {
  // The branch is the owner of what is added below it, so the two pointers stay valid as long as
  // the Session lives and nothing here deletes them. A test that removes results must not use a
  // pointer to a removed one afterwards.
  TBranchLine branch{nullptr};
  TStation* station;
  TBlockResults* results;
  Session() {
    branch.SetBranchType(brtpSession);
    station = branch.AddStation(StationAt("Луга", 100, 40));
    // Number 1, from 0 to 1 km. The sample's key is 300 plus the number, which is why the lists
    // below carry block_res_key=301.
    results = station->AddBlockResults(SampleBlockResults(1, 0, 1));
  }
};

// Record -> list -> record gives the record back; an empty list gives the
// defaults; the name and key come from the record.
template <class K>
void CheckKind(TBlockResults& r, K* added, const typename K::ParamsType& sample, const std::string& name,
               std::int32_t key) {
  using P = typename K::ParamsType;
  // Eight kinds run through this one template, so a failure has to say which class it came from.
  SCOPED_TRACE(added->ClassName());
  EXPECT_EQ(added->Params(), sample);
  EXPECT_EQ(added->ObjName(), name);
  EXPECT_EQ(added->ObjKey(), key);
  EXPECT_EQ(added->Parent(), &r);
  EXPECT_EQ(added->Owner(), r.Owner());
  // The number is fixed here and not passed in, so callers must build both the added record and
  // the sample with 4.
  EXPECT_EQ(added->ResultNumber(), 4);
  // Created with a null owner, so the unique_ptr has to delete it.
  std::unique_ptr<K> copy(new K(nullptr));
  // Storing the text does not read it; the record changes only in ParamsListToParams. Both calls
  // are needed, in this order.
  copy->SetParamsList(added->ParamsList());
  copy->ParamsListToParams();
  EXPECT_EQ(copy->Params(), sample) << added->ParamsList();
  // The copy still holds the sample's values at this point, so equality with P{} proves that a
  // missing key resets its field and does not just leave the old value standing.
  copy->SetParamsList("");
  copy->ParamsListToParams();
  EXPECT_EQ(copy->Params(), P{});
}

}  // namespace

TEST(ResultKinds, RecordsRoundTripThroughTheirListsAndDefaultWhenMissing) {
  Session s;
  TBlockResults& r = *s.results;
  // The samples carry number 4 although each kind is added for the first time: name and key must
  // come from the record, not from the position in the list. ALSN also covers the key 0.
  CheckKind(r, r.AddALSNResults(SampleALSN(4)), SampleALSN(4), "Код АЛСН 4", 0);
  CheckKind(r, r.AddALSENResults(SampleALSEN(4)), SampleALSEN(4), "Код АЛС-ЕН 4", 7);
  CheckKind(r, r.AddJTCResults(SampleJTC(4)), SampleJTC(4), "ТРЦ 4", 8);
  CheckKind(r, r.AddSautResults(SampleSaut(4)), SampleSaut(4), "САУТ 4", 9);
  CheckKind(r, r.AddJoint(SampleJoint(4)), SampleJoint(4), "Рельсовый стык 4", 10);
  CheckKind(r, r.AddKPTChange(SampleKPT(4)), SampleKPT(4), "Смена КПТ 4", 11);
  CheckKind(r, r.AddOrdinJump(SampleJump(4)), SampleJump(4), "Скачок ординаты 4", 12);
  CheckKind(r, r.AddALSNFall(SampleFall(4)), SampleFall(4), "Пер. тока АЛСН 4", 13);

  // Key order and decimals of the lists.
  EXPECT_EQ(r.GetALSNResult(0)->ParamsList(),
            "alsn_code_key=0;block_res_key=301;alsn_number=4;alsn_signal=КЖ;imp1=220;int1=120;imp2=380;int2=120;"
            "imp3=220;int3=570;cikl=1630;alsn_sample=5000000004;alsn_distance=1.500;alsn_ordinate=101.500;"
            "alsn_count=12;alsn_i=1.25;alsn_i_avg=1.50");
  // Currents have three decimals here but two in the ALSN list. The two codes are written in
  // decimal, 255 and 4096, while the display shows the same values as FF and 1000.
  EXPECT_EQ(r.GetSautResult(0)->ParamsList(),
            "saut_res_key=9;block_res_key=301;saut_res_number=4;saut_sample=99;saut_distance=2.500;"
            "saut_ordinate=102.500;f_sl1=19;f_sl2=27;f_sl1_meas=19.125;f_sl2_meas=27.250;l1=12.500;l2=6.250;"
            "li=3.125;i1=0.126;i2=0.374;saut_code1=255;saut_code2=4096");
  // Distance and ordinate keep three decimals, the current and the measured frequencies two, and
  // the nominal frequencies none.
  EXPECT_EQ(r.GetJTCResult(0)->ParamsList(),
            "jtc_res_key=8;block_res_key=301;jtc_res_number=4;gen_sample=123456;gen_distance=2.125;"
            "gen_ordinate=102.125;i=0.25;f0=480;f0_meas=480.50;fmod=8;fmod_meas=8.25");
  // Trailing zeros are kept, so a jump of 0.03 km is written as 0.030.
  EXPECT_EQ(r.GetOrdinJump(0)->ParamsList(),
            "jump_key=12;block_res_key=301;jump_number=4;jump_sample=777;jump_distance=12.500;jump_ordinate=112.500;"
            "jump_value=0.030");
}

// Separates the two outcomes of bad input: text that is not a number falls back to the field's
// default without an error, whereas a number too large for its field raises ERangeError. The
// objects have neither owner nor parent, so reading a list needs no branch line.
TEST(ResultKinds, ReadingEdges) {
  TALSNResults alsn(nullptr);
  alsn.SetParamsList("alsn_signal=КЖЗ;alsn_sample=5000000000");
  alsn.ParamsListToParams();
  // In UTF-8 each of these letters takes two bytes, so a cut after two bytes would leave "К"
  // alone.
  EXPECT_EQ(alsn.Params().ALSNSignal, "КЖ");  // two characters, not two bytes
  // 5000000000 is above the 32-bit limit of 2147483647, so sample numbers need a 64-bit field and
  // a 64-bit conversion.
  EXPECT_EQ(alsn.Params().ALSNSample, 5000000000LL);
  EXPECT_EQ(alsn.Params().ALSNCount, -1);

  // A 16-bit value out of range raises; the fields before it are read.
  alsn.SetParamsList("alsn_code_key=5;imp1=40000;cikl=3");
  // The limit is 32767. Fields are read one after another into the record itself, so after the
  // exception it is partly updated: the key is already 5. A caller that catches the error must not
  // take the record as unchanged.
  EXPECT_THROW(alsn.ParamsListToParams(), ERangeError);
  EXPECT_EQ(alsn.Params().ALSNCodeKey, 5);
  // The third value uses a decimal comma. It counts as unreadable whatever follows the 1, so the
  // distance becomes -1 and not 1 or 1.5.
  alsn.SetParamsList("alsn_count=abc;alsn_sample=x;alsn_distance=1,5");
  alsn.ParamsListToParams();
  EXPECT_EQ(alsn.Params().ALSNCount, -1);
  EXPECT_EQ(alsn.Params().ALSNSample, -1);
  EXPECT_FLOAT_EQ(alsn.Params().ALSNDistance, -1);

  // Without a number an ordinate jump is named ... -1.
  TOrdinJump jump(nullptr);
  jump.SetParamsList("jump_distance=3");
  jump.ParamsListToParams();
  // Needed after reading by hand, because the name is built from the record as it stands at this
  // call.
  jump.SetObjNameAndKey();
  EXPECT_EQ(jump.ObjName(), "Скачок ординаты -1");

  // Without "gen_distance" a generator lies at distance 0.
  TJTCResults jtc(nullptr);
  jtc.SetParamsList("jtc_res_number=2");
  jtc.ParamsListToParams();
  EXPECT_DOUBLE_EQ(jtc.BeginDistance(), 0);
  // The ordinate's default is -1, unlike the distance, so "missing" cannot be tested in the same
  // way for both fields.
  EXPECT_FLOAT_EQ(jtc.Params().GenOrdinate, -1);
}

TEST(ResultKinds, Distances) {
  Session s;
  TBlockResults& r = *s.results;
  // ALSN and ALS-EN codes span the pass of their block result.
  TALSNResults* alsn = r.AddALSNResults(SampleALSN(1));
  // 0 and 1 are the ends of Session's block result; the distance at which the code was decoded
  // plays no part.
  EXPECT_DOUBLE_EQ(alsn->BeginDistance(), 0);
  EXPECT_DOUBLE_EQ(alsn->EndDistance(), 1);
  TALSENResults* alsen = r.AddALSENResults(SampleALSEN(1));
  EXPECT_DOUBLE_EQ(alsen->EndDistance(), 1);
  // A SAUT result lies at its own distance, even though 2.5 km is beyond the block result's end at
  // 1 km. Nothing is clipped to the parent.
  EXPECT_DOUBLE_EQ(r.AddSautResults(SampleSaut(1))->BeginDistance(), 2.5);
  EXPECT_DOUBLE_EQ(r.AddALSNFall(SampleFall(1))->EndDistance(), 1.625);

  // An ordinate jump spans its size before its place.
  TOrdinJump* jump = r.AddOrdinJump(SampleJump(1));
  // 12.500 - 0.030 = 12.470. The comparison needs a tolerance because 0.03 has no exact binary
  // form.
  EXPECT_NEAR(jump->BeginDistance(), 12.470, 1e-6);
  EXPECT_NEAR(jump->EndDistance(), 12.500, 1e-6);
  TOrdinJumpParams back = SampleJump(2);
  // With a negative size the subtraction moves the beginning forward: for a place at 12.500 it is
  // 12.530. Code that uses these distances as a range must not assume that the beginning is the
  // smaller one.
  back.JumpValue = -0.03f;
  jump = r.AddOrdinJump(back);
  EXPECT_GT(jump->BeginDistance(), jump->EndDistance());

  // An ALSN result without a parent lies at 0.
  TALSNResults lone(nullptr);
  EXPECT_DOUBLE_EQ(lone.EndDistance(), 0);
}

TEST(ResultKinds, DisplayLists) {
  // Ordinates can be shown in more than one notation, so the guard comes before the first display
  // call. The texts below expect plain kilometres such as 101.500.
  PatternsGuard guard;
  Session s;
  TBlockResults& r = *s.results;

  TALSNResultsParams p = SampleALSN(3);
  TALSNResults* alsn = r.AddALSNResults(p);
  std::vector<std::string> items = DisplayItems(alsn->ParamStrings());
  // An ASSERT, because the lines below index the vector and would read past its end if items were
  // missing.
  ASSERT_EQ(items.size(), 16u);
  EXPECT_EQ(items[0], "Тип объекта=Результаты измерений АЛСН");
  EXPECT_EQ(items[1], "Название=Код АЛСН 3");
  EXPECT_EQ(items[2], "Сигнал светофора=КЖ");
  EXPECT_EQ(items[11], "Расстояние до места декод., км=1.500");
  EXPECT_EQ(items[12], "Ордината места декод., км=101.500");
  EXPECT_EQ(items[15], "Средний ток, А=1.50");
  // Items 10 to 15, among them the distance, the ordinate and the average current, drop out
  // together: 16 - 6 = 10, and the cycle length at index 9 becomes the last item.
  p.ALSNCount = 0;  // the place is unknown: signal and durations only
  alsn = r.AddALSNResults(p);
  items = DisplayItems(alsn->ParamStrings());
  ASSERT_EQ(items.size(), 10u);
  EXPECT_EQ(items[9], "Длительность цикла, мс=1630");

  EXPECT_EQ(DisplayValue(r.AddALSENResults(SampleALSEN(1))->ParamStrings(), "Значение кода"), "2C");
  std::string saut = r.AddSautResults(SampleSaut(1))->ParamStrings();
  EXPECT_EQ(DisplayValue(saut, "Код1"), "FF");
  EXPECT_EQ(DisplayValue(saut, "Код2"), "1000");
  // The value is rounded, not cut: 0.126 gives 0.13, where cutting would give 0.12.
  EXPECT_EQ(DisplayValue(saut, "Ток шлейфа 1, А"), "0.13");  // 3 decimals in the list, 2 on screen
  EXPECT_EQ(DisplayItems(saut).size(), 16u);

  std::string kpt = r.AddKPTChange(SampleKPT(1))->ParamStrings();
  EXPECT_EQ(DisplayValue(kpt, "Предыдущее значение КПТ"), "КПТ5");
  EXPECT_EQ(DisplayValue(kpt, "Текущее значение КПТ"), "КПТ7");
  TKPTChangeParams unknown = SampleKPT(2);
  // A value without a known name still gives an item, with a fixed text in place of the name, and
  // raises no error.
  unknown.NewValue = 3;
  EXPECT_EQ(DisplayValue(r.AddKPTChange(unknown)->ParamStrings(), "Текущее значение КПТ"), "некод.");

  std::string joint = r.AddJoint(SampleJoint(1))->ParamStrings();
  EXPECT_EQ(DisplayValue(joint, "Тип стыка"), "проводящий");
  EXPECT_EQ(DisplayValue(joint, "Уровень правого стыка, %"), "42.500");
  EXPECT_EQ(DisplayValue(r.AddOrdinJump(SampleJump(1))->ParamStrings(), "Величина скачка, км"), "0.030");
  EXPECT_EQ(DisplayValue(r.AddALSNFall(SampleFall(1))->ParamStrings(), "Величина перепада, А"), "0.50");
  std::vector<std::string> jtc = DisplayItems(r.AddJTCResults(SampleJTC(1))->ParamStrings());
  // The ten items are counted first because index 9 is read below.
  ASSERT_EQ(jtc.size(), 10u);
  EXPECT_EQ(jtc[0], "Тип объекта=Результаты измерений ТРЦ");
  EXPECT_EQ(jtc[9], "Частота модуляции изм., Гц=8.25");
}

// At least two digits, padded with a zero (10 gives 0A), and more when the value needs them (4096
// gives 1000). A negative code is shown as its unsigned 32-bit pattern, so -1 becomes eight F's.
TEST(ResultKinds, CodesInHex) {
  struct {
    std::int32_t code;
    const char* text;
  } cases[] = {{0, "00"}, {10, "0A"}, {255, "FF"}, {4096, "1000"}, {-1, "FFFFFFFF"}};
  for (const auto& c : cases) EXPECT_EQ(ResultCodeHex(c.code), c.text) << c.code;
}

// The branch's structure version decides which keys are read and which items are displayed. It
// must be set before ParamsListToParams, since a later change does not alter a record already
// read.
TEST(BlockResults, RecordAndListOfEveryStructureVersion) {
  TBranchLine branch(nullptr);
  branch.SetBranchType(brtpSession);
  auto* r = new TBlockResults(&branch);
  // From 1 to 2.5 km, so the measured length is 1.500, and the ordinates lie 100 km above the
  // distances: 101.000 and 102.500.
  TBlockResultsParams sample = SampleBlockResults(7, 1, 2.5f);
  r->SetParams(sample);
  r->ParamsToParamsList();
  // An entry whose value contains a space is quoted as a whole, key included, as with rawfile_name
  // and start_time. Files that were not set still write an empty name and -1 for both sample
  // numbers.
  EXPECT_EQ(r->ParamsList(),
            "block_res_key=307;sn_key=17;parent_key=40;parent_type=0;block_number=7;"
            "\"rawfile_name=2024.05.06 10-11-12.orb\";rawfile_block_beginsample=5000000000;"
            "rawfile_block_endsample=5000001234;decodefile_name=;decodefile_block_beginsample=-1;"
            "decodefile_block_endsample=-1;magnfile_name=;magnfile_block_beginsample=-1;magnfile_block_endsample=-1;"
            "begin_distance=1.000;begin_ordinate=101.000;end_distance=2.500;end_ordinate=102.500;"
            "distance_correction=0.012;measure_length=1.500;i_in_alsn=1.250;i_out_alsn=0.000;i_in_alsen=-1.000;"
            "i_out_alsen=2.500;kpt=5;bound_type=1;\"start_time=06.05.2024 10:11:12\";road_name=Октябрьская;"
            "division=12;full_measure=1");
  // Declared after the branch and so destroyed before it, as its owner has to outlive it.
  TBlockResults copy(&branch);
  copy.SetParamsList(r->ParamsList());
  copy.ParamsListToParams();
  EXPECT_EQ(copy.Params(), sample);
  copy.SetParamsList("");
  copy.ParamsListToParams();
  EXPECT_EQ(copy.Params(), TBlockResultsParams{});

  // Before version 3 the end was kept under the signal's keys; it is written
  // back under the end's keys. Before version 4 there is no full measure.
  branch.SetRailStructVersion(2);
  copy.SetParamsList("end_distance=9;signal_distance=4.5;signal_ordinate=104.5;full_measure=1");
  copy.ParamsListToParams();
  // The list holds both keys, and at version 2 the 9 under end_distance is passed over in favour
  // of the signal's 4.5.
  EXPECT_FLOAT_EQ(copy.Params().EndDistance, 4.5f);
  EXPECT_FLOAT_EQ(copy.Params().EndOrdinate, 104.5f);
  EXPECT_EQ(copy.Params().FullMeasure, 0);
  copy.ParamsToParamsList();
  EXPECT_NE(copy.ParamsList().find("end_distance=4.500;end_ordinate=104.500;"), std::string::npos);
  EXPECT_EQ(copy.ParamsList().find("signal_"), std::string::npos);
  EXPECT_NE(copy.ParamsList().find(";full_measure=0"), std::string::npos);

  // Version 3 is the boundary between the two rules: the end already comes from its own key, but
  // full_measure=1 is still ignored, and the display leaves the item out instead of showing a
  // "no".
  branch.SetRailStructVersion(3);
  copy.SetParamsList("end_distance=9;full_measure=1");
  copy.ParamsListToParams();
  EXPECT_FLOAT_EQ(copy.Params().EndDistance, 9);
  EXPECT_EQ(copy.Params().FullMeasure, 0);
  EXPECT_EQ(DisplayValue(copy.ParamStrings(), "Полное измерение РЦ"), "<absent>");
  branch.SetRailStructVersion(11);
  // The text is not set again. It was kept unchanged by the previous reading, so the same
  // full_measure=1 now counts under the newer version.
  copy.ParamsListToParams();
  EXPECT_EQ(copy.Params().FullMeasure, 1);
  EXPECT_EQ(DisplayValue(copy.ParamStrings(), "Полное измерение РЦ"), "да");

  // 70000 does not fit a 16-bit field, so it raises in the same way as the ALSN durations.
  copy.SetParamsList("kpt=70000");
  EXPECT_THROW(copy.ParamsListToParams(), ERangeError);

  // Name and key from the record.
  TBlockResults named(&branch);
  // Key and number are chosen so that they do not follow the sample's 300 + number rule; each must
  // come from its own field.
  named.SetParamsList("block_res_key=310;block_number=7");
  named.ParamsListToParams();
  // Here it is RestoreLinks that gives a record read from text its name and key.
  named.RestoreLinks();
  EXPECT_EQ(named.ObjName(), "Ц7");
  EXPECT_EQ(named.ObjKey(), 310);
}

TEST(BlockResults, DisplayList) {
  PatternsGuard guard;
  TBranchLine branch(nullptr);
  branch.SetBranchType(brtpSession);
  TBlockResults r(&branch);
  r.SetParams(SampleBlockResults(7, 1, 2.5f));
  r.SetObjNameAndKey();
  std::string text = r.ParamStrings();
  std::vector<std::string> items = DisplayItems(text);
  EXPECT_EQ(items[0], "Тип объекта=Результаты измерений РЦ");
  EXPECT_EQ(items[1], "Название=Ц7");
  EXPECT_EQ(items[2], "Название файла orb=2024.05.06 10-11-12.orb");
  EXPECT_EQ(items[3], "№ нач. имп. ДП в файле orb=5000000000");
  // With an empty file name the whole group for that file is left out, not shown with blanks.
  EXPECT_EQ(DisplayValue(text, "Название файла декодирования"), "<absent>");
  EXPECT_EQ(DisplayValue(text, "Название файла намагниченности"), "<absent>");
  EXPECT_EQ(DisplayValue(text, "Ордината начала изм., км"), "101.000");
  EXPECT_EQ(DisplayValue(text, "Вх. ток АЛСН, А"), "1.250");
  EXPECT_EQ(DisplayValue(text, "Вых. ток АЛСН, А"), "0.000");  // 0 is shown
  EXPECT_EQ(DisplayValue(text, "Вх. ток АЛСЕН, А"), "<absent>");  // negative: not measured
  EXPECT_EQ(DisplayValue(text, "КПТ"), "КПТ5");
  EXPECT_EQ(DisplayValue(text, "Признак конца РЦ"), "изостык");
  EXPECT_EQ(DisplayValue(text, "Ж. д."), "Октябрьская");
  EXPECT_EQ(DisplayValue(text, "ШЧ"), "12");
  EXPECT_EQ(items.back(), "Полное измерение РЦ=да");
  EXPECT_EQ(items.size(), 20u);

  // Each named file brings three items, its name and its first and last sample numbers: 20 + 2 * 3
  // = 26. The name alone decides this, so the decoding file's unset end appears as -1.
  r.Params().DecodeFileName = "d.dec";
  r.Params().MagnFileName = "m.mag";
  r.Params().MagnFileBlockEndSample = 44;
  text = r.ParamStrings();
  EXPECT_EQ(DisplayValue(text, "№ кон. имп. ДП в файле декод."), "-1");
  EXPECT_EQ(DisplayValue(text, "№ кон. имп. ДП в файле намагн."), "44");
  EXPECT_EQ(DisplayItems(text).size(), 26u);
}

// Two numberings run side by side: the text of a list entry counts from 1 over the whole branch,
// while Number() is the zero-based place within one block result.
TEST(BlockResults, AddingCountsAcrossTheBranch) {
  Session s;
  TBlockResults& r = *s.results;
  for (int i = 1; i <= 3; ++i) r.AddALSNResults(SampleALSN(i));
  ASSERT_EQ(r.ALSNResultsCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r.ALSNResultsList().Strings(i), std::to_string(i + 1));
    EXPECT_EQ(r.GetALSNResult(i)->Number(), i);
  }
  EXPECT_EQ(s.branch.ALSNResultsCount(), 3);
  EXPECT_EQ(r.RailObjectsCount(), 3);

  // The entry texts count over the whole branch.
  TBlockResults* second = s.station->AddBlockResults(SampleBlockResults(2, 1, 2));
  second->AddALSNResults(SampleALSN(4));
  EXPECT_EQ(second->ALSNResultsList().Strings(0), "4");
  // The fourth code of the branch is the first of this block result, so its entry reads "4" but
  // its Number() is 0.
  EXPECT_EQ(second->GetALSNResult(0)->Number(), 0);
  TALSENResults* alsen = second->AddALSENResults(SampleALSEN(1));
  second->AddALSENResults(SampleALSEN(2));
  EXPECT_EQ(second->GetALSENResult(1)->Number(), 1);
  EXPECT_EQ(alsen->Number(), 0);

  // The text forms read the record first.
  TJoint* joint = second->AddJoint("joint_number=5;joint_distance=1.5;joint_key=3");
  EXPECT_EQ(joint->ObjName(), "Рельсовый стык 5");
  EXPECT_EQ(joint->ObjKey(), 3);
  EXPECT_FLOAT_EQ(joint->Params().JointDistance, 1.5f);
  // Taken after the first joint was added, so that the failed addition below can be compared with
  // an exact count.
  int components = s.branch.ComponentCount();
  // The value is out of range, and the addition must have no effect at all: no entry in the block
  // result, none in the branch and no leftover component.
  EXPECT_THROW(second->AddJoint("joint_type=40000"), ERangeError);
  EXPECT_EQ(second->JointsCount(), 1);
  EXPECT_EQ(s.branch.JointsCount(), 1);
  EXPECT_EQ(s.branch.ComponentCount(), components);

  // Item getters.
  EXPECT_EQ(MessageOf([&] { r.GetJoint(0); }), "Неверный индекс (0) для списка Joints!");
  r.AddJoint(SampleJoint(1));
  r.AddJoint(SampleJoint(2));
  r.AddJoint(SampleJoint(3));
  // With three joints, 3 is the first index past the end; the last valid one is 2.
  EXPECT_EQ(MessageOf([&] { r.GetJoint(3); }), "Неверный индекс (3) для списка Joints!");
  EXPECT_EQ(MessageOf([&] { r.GetJoint(-1); }), "Неверный индекс (-1) для списка Joints!");
  EXPECT_EQ(MessageOf([&] { r.GetALSNFall(0); }), "Неверный индекс (0) для списка ALSNFalls!");
  EXPECT_EQ(MessageOf([&] { r.GetSautResult(0); }), "Неверный индекс (0) для списка SautResults!");
  EXPECT_THROW(r.GetJoint(3), ERailObjError);

  // A block result that belongs to no branch line cannot add.
  TBlockResults lone(nullptr);
  EXPECT_THROW(lone.AddALSNResults(SampleALSN(1)), ERailObjError);
}

TEST(BlockResults, FillAndCopy) {
  Session s;
  TBlockResults& r = *s.results;
  // The branch remembers the highest number seen, not the latest. Starting from 4, the 9 raises it
  // and the 5 that follows leaves it at 9.
  s.branch.LastJTCResNumber = 4;
  // Does by hand what the Add methods do in one call. The name is set before FillResults because
  // the object is listed under it.
  auto attach = [&](std::int32_t number) {
    auto* o = new TJTCResults(&s.branch);
    o->SetParent(&r);
    o->SetParams(SampleJTC(number));
    o->SetObjNameAndKey();
    r.FillResults(o);
    return o;
  };
  TJTCResults* nine = attach(9);
  EXPECT_EQ(s.branch.LastJTCResNumber, 9);
  TJTCResults* five = attach(5);
  EXPECT_EQ(s.branch.LastJTCResNumber, 9);
  EXPECT_EQ(r.JTCResultsCount(), 2);
  // Through FillResults the entry text is the object's name, whereas the Add methods use the
  // running count.
  EXPECT_EQ(r.JTCResultsList().Strings(1), "ТРЦ 5");
  EXPECT_EQ(five->Number(), 1);
  EXPECT_EQ(s.branch.JTCResultsCount(), 2);
  r.FillResults(nine);  // listed once only
  EXPECT_EQ(r.JTCResultsCount(), 2);
  // Other kinds, and objects that only claim a measurement kind, are ignored.
  r.FillResults(s.station);
  // It reports rocJoint but is not a TJoint, so the object's real class has to be checked; a cast
  // that trusted ObjType would read fields that do not exist.
  r.FillResults(new TTestKind(&s.branch, rocJoint, &r));
  r.FillResults(nullptr);
  EXPECT_EQ(r.RailObjectsCount(), 2);

  // Adds one of each of the eight kinds. With the 9 and the 5 above that makes three JTC results,
  // and the next line makes two ALSN results.
  AddOneOfEach(r, 1);
  r.AddALSNResults(SampleALSN(2));
  TBlockResults* target = s.station->AddBlockResults(SampleBlockResults(2, 1, 2));
  // Copies are new objects under the target, in the same order and with equal records. The source
  // keeps its own, so the branch counts 2 + 2 = 4 ALSN results.
  target->CopyResults(r);
  EXPECT_EQ(target->ALSNResultsCount(), 2);
  EXPECT_EQ(target->JTCResultsCount(), 3);
  EXPECT_EQ(target->ALSNFallsCount(), 1);
  EXPECT_EQ(target->GetALSNResult(1)->Params(), SampleALSN(2));
  EXPECT_EQ(target->GetJTCResult(0)->Params(), SampleJTC(9));
  EXPECT_EQ(target->GetSautResult(0)->Parent(), target);
  EXPECT_EQ(s.branch.ALSNResultsCount(), 4);
  // Source and target are the same lists here, so a loop that ran up to the growing count would
  // not end. The count at the start has to be the limit: 2 becomes 4.
  target->CopyResults(*target);  // each list doubles once
  EXPECT_EQ(target->ALSNResultsCount(), 4);
  EXPECT_EQ(target->JointsCount(), 2);
}

TEST(BranchResults, BranchAndStationRecordsAndSearches) {
  TBranchLine branch(nullptr);
  branch.SetBranchType(brtpSession);
  EXPECT_EQ(MessageOf([&] { branch.AddBlockResults(SampleBlockResults(1, 0, 1)); }),
            "Нельзя добавить результаты для ветки, если не установлено свойство \"EmptyRoute\"");
  // The refusal comes without leaving a half-added object in the branch.
  EXPECT_EQ(branch.ComponentCount(), 0);
  EXPECT_EQ(branch.LastBlockResNumber(), 0);
  // With no results there is no first or last range to compare with, so the search has to answer
  // -1 before it looks at one.
  EXPECT_EQ(branch.FindResultsIndex(0), -1);
  EXPECT_EQ(branch.CurrentResults(), nullptr);

  // Station results, circuit results, station results: numbered in runs.
  TStation* a = branch.AddStation(StationAt("A", 100, 1));
  auto* tc = new TTestKind(&branch, rocTC, &branch);
  TStation* b = branch.AddStation(StationAt("B", 105, 2));
  struct {
    TRailObject* parent;
    std::int32_t type;
  } plan[] = {{a, 0}, {a, 0}, {tc, 3}, {tc, 3}, {b, 0}};
  // Each result covers one kilometre, which gives numbers 1 to 5 over the distances 0 to 5.
  float d = 0;
  for (const auto& p : plan) {
    auto* r = new TBlockResults(&branch);
    r->SetParams(SampleBlockResults(static_cast<std::int32_t>(d) + 1, d, d + 1, p.type));
    p.parent->AddBlockResults(r);
    d += 1;
  }
  ASSERT_EQ(branch.BlockResultsCount(), 5);
  EXPECT_EQ(branch.GetBlockResult(4)->ObjName(), "Ц5");
  EXPECT_EQ(branch.CurrentResults(), branch.GetBlockResult(4));
  // Before this call the name is just the record's number. Afterwards it holds the place within
  // the run and, in brackets, the place in the branch: the fourth result is the second of the
  // circuit's run, hence "Ц2 (4)" with the zero-based inner number 1.
  branch.NumberBlockResults();
  const char* names[] = {"Ц1 (1)", "Ц2 (2)", "Ц1 (3)", "Ц2 (4)", "Ц1 (5)"};
  const int inner[] = {0, 1, 0, 1, 0};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(branch.GetBlockResult(i)->ObjName(), names[i]);
    // The branch's list keeps texts of its own, so renumbering must update them together with the
    // object names.
    EXPECT_EQ(branch.BlockResultsList().Strings(i), names[i]);
    EXPECT_EQ(branch.GetBlockResult(i)->InnerNumber(), inner[i]);
  }
  EXPECT_EQ(branch.LastBlockResNumber(), 5);
  EXPECT_EQ(MessageOf([&] { branch.GetBlockResult(5); }), "Неверный индекс (5) для списка BlockResults!");

  // Both ends of a result belong to it. 1.0 lies in the first and the second result and goes to
  // the first, while 5.0 still belongs to the last.
  EXPECT_EQ(branch.FindResultsIndex(0.5), 0);
  EXPECT_EQ(branch.FindResultsIndex(1.0), 0);  // the first that holds it
  EXPECT_EQ(branch.FindResultsIndex(4.5), 4);
  EXPECT_EQ(branch.FindResultsIndex(5.0), 4);
  EXPECT_EQ(branch.FindResultsIndex(-0.1), -1);
  EXPECT_EQ(branch.FindResultsIndex(5.1), -1);

  // An empty route takes results itself.
  TBranchLine route(nullptr);
  route.SetBranchType(brtpRoute);
  // This property lifts the refusal tested at the top, so it has to be set before results are
  // added.
  route.SetEmptyRoute(true);
  TBlockResults* r = route.AddBlockResults(SampleBlockResults(3, 0, 1, 6));
  EXPECT_EQ(r->Parent(), &route);
  EXPECT_EQ(r->Owner(), &route);
  EXPECT_EQ(r->ObjName(), "Ц3");
  EXPECT_EQ(r->ObjKey(), 303);
  EXPECT_EQ(r->ParamsList().rfind("block_res_key=303;", 0), 0u);
  EXPECT_EQ(route.CurrentResults(), r);
  // The last number comes from the record: it is 3 although the route holds a single result.
  EXPECT_EQ(route.LastBlockResNumber(), 3);

  // A station outside any branch line cannot take results.
  TStation lone(nullptr);
  EXPECT_THROW(lone.AddBlockResults(SampleBlockResults(1, 0, 1)), ERailObjError);
}

TEST(BranchResults, DeletingAResultTakesItsMeasurements) {
  Session s;
  AddOneOfEach(*s.results, 1);
  TBlockResults* second = s.station->AddBlockResults(SampleBlockResults(2, 1, 2));
  AddOneOfEach(*second, 2);
  int components = s.branch.ComponentCount();
  // The first result ends at 1 km, before the limit, and stays.
  s.branch.DeleteOverlapResults(1.5);  // the second ends 0.5 km beyond
  // Nine components go: the second block result and its eight measurements.
  EXPECT_EQ(s.branch.ComponentCount(), components - 9);
  EXPECT_EQ(s.branch.BlockResultsCount(), 1);
  EXPECT_EQ(s.station->BlockResultsCount(), 1);
  // The deleted result was the current one. The selection is cleared and does not fall back to the
  // remaining result.
  EXPECT_EQ(s.branch.CurrentResults(), nullptr);
  for (int i = 0; i < s.branch.ComponentCount(); ++i) {
    auto* o = dynamic_cast<TRailObject*>(s.branch.Components(i));
    ASSERT_NE(o, nullptr);
    // Relies on the measurement kinds having type constants above rocBlockResults. What is left of
    // them must belong to the first result, so no measurement points to the deleted parent.
    if (o->ObjType() > rocBlockResults) {
      EXPECT_EQ(o->Parent(), s.results);
    }
  }
}

TEST(BranchResults, DeletingResultsOfWaysAndBlockSections) {
  TBranchLine branch(nullptr);
  branch.SetBranchType(brtpSession);
  branch.AddStation(StationAt("A", 100, 1));
  THaulParams hp;
  hp.Name = "A - B";
  THaulWayParams wp;
  wp.Name = "1";
  wp.WayNumber = 1;
  THaulWay* way = branch.AddHaul(hp)->AddWay(wp);
  TBlockParams bp;
  bp.Name = "1";
  bp.RoadName = "Октябрьская";
  bp.Division = 7;
  TBlock* block = way->AddBlock(bp);
  branch.AddStation(StationAt("B", 105, 2));
  TBlockResults* onWay = way->AddBlockResults(SampleBlockResults(1, 0, 1, 1));
  onWay->AddJoint(SampleJoint(1));
  TBlockResults* onBlock = block->AddBlockResults(SampleBlockResults(2, 1, 2, 2));
  AddOneOfEach(*onBlock, 1);
  // The sample's own division is replaced by that of the block section when the result is added
  // there.
  EXPECT_EQ(onBlock->Params().Division, 7);  // taken from the block section
  EXPECT_EQ(way->BlockResultsCount(), 1);
  EXPECT_EQ(block->BlockResultsCount(), 1);
  int components = branch.ComponentCount();

  // Removes the most recently added result, wherever its parent is. The first call takes the block
  // section's result with eight measurements, 9 components; the second takes the way's result with
  // its joint, which makes 11.
  branch.DelLastBlockRes();
  EXPECT_EQ(block->BlockResultsCount(), 0);
  EXPECT_EQ(block->BlockResultsList().Count(), 0);
  EXPECT_EQ(way->BlockResultsCount(), 1);
  EXPECT_EQ(branch.ComponentCount(), components - 9);
  branch.DelLastBlockRes();
  EXPECT_EQ(way->BlockResultsList().Count(), 0);
  EXPECT_EQ(branch.BlockResultsCount(), 0);
  EXPECT_EQ(branch.ComponentCount(), components - 11);
  // The way's general list of children must lose the result as well, not just its list of block
  // results.
  EXPECT_EQ(way->RailObjectsCount(), 1);  // the block section only
}

TEST(BranchResults, SelectingAResultSelectsWhereItWasMeasured) {
  TBranchLine branch(nullptr);
  branch.SetBranchType(brtpSession);
  TStation* st = branch.AddStation(StationAt("A", 100, 1));
  // Builds the chain haul, way, block section, circuit by parent links alone, which is what the
  // selection has to climb.
  auto* haul = new TTestKind(&branch, rocHaul, &branch);
  auto* way = new TTestKind(&branch, rocHaulWay, haul);
  auto* block = new TTestKind(&branch, rocBlock, way);
  auto* tc = new TTestKind(&branch, rocTC, block);
  auto add = [&](TRailObject* parent, std::int32_t type, float begin) {
    auto* r = new TBlockResults(&branch);
    r->SetParams(SampleBlockResults(1, begin, begin + 1, type));
    parent->AddBlockResults(r);
    return r;
  };
  TBlockResults* atStation = add(st, 0, 0);
  TBlockResults* onWay = add(way, 1, 1);
  TBlockResults* onBlock = add(block, 2, 2);
  TBlockResults* onTC = add(tc, 3, 3);
  TALSNResults* code = atStation->AddALSNResults(SampleALSN(1));
  int prev = 0;

  // Starts from a measurement, not from a block result: the climb goes from the code to its block
  // result and on to the station, and no way is selected.
  RefreshAndExpect(branch, code, prev, {.Station = st, .Way = nullptr, .Results = atStation});
  // The deepest case, where every level above the circuit is selected and the station from the
  // previous step is cleared.
  RefreshAndExpect(branch, onTC, prev,
                   {.Station = nullptr, .Haul = haul, .Way = way, .Block = block, .Results = onTC});
  // Follows the circuit on purpose: the block section selected there has to be cleared, since this
  // result hangs directly under the way.
  RefreshAndExpect(branch, onWay, prev, {.Haul = haul, .Way = way, .Block = nullptr});
  RefreshAndExpect(branch, onBlock, prev, {.Haul = haul, .Block = block});
}
