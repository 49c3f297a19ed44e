/*
 * Checks a pattern catalogue through four kinds of answer: captions looked up by code, sets of
 * parameter patterns, comma-text lists built for input forms, and the editing properties of a
 * parameter type. The fixture tests work on a catalogue of their own, built with the SCB ordinate
 * and plain degree notations, so a test may change notations or add railways without touching its
 * neighbours. The last test works on the program-wide catalogue instead and finishes with the
 * default notations in force. List checks go through a parser where the item texts matter and
 * compare raw text where the quoting matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/prm_patterns.h"
#include "platform/string_list.h"

using namespace orb;

namespace {

// Parses comma text with the string list's own rules, so a caption holding blanks or commas comes
// back as one unquoted item. An empty text gives an empty vector, which is why V{} stands for "no
// captions" in the checks below.
std::vector<std::string> Items(const std::string& commaText) {
  TStringList l;
  l.SetCommaText(commaText);
  return l.StringsVector();
}

// googletest constructs a new fixture object for each test, so p starts again from these notations
// and with its own railway list.
class PrmPatterns : public ::testing::Test {
 protected:
  TORBPrmPatterns p{ordntpSCB, geotpGrad};
};

}  // namespace

TEST_F(PrmPatterns, CaptionLookups) {
  // Codes index the captions from 0, and a code outside the list gives an empty text rather than
  // an exception: the yes/no list ends at 1, so both 2 and -1 read as empty.
  EXPECT_EQ(p.GetFalseTrueCaption(1), "да");
  EXPECT_EQ(p.GetFalseTrueCaption(2), "");
  EXPECT_EQ(p.GetFalseTrueCaption(-1), "");
  // Here -1 is a valid code for "прочие", the last of the six kinds, while 6 is one past the end
  // and gives an empty text.
  EXPECT_EQ(p.GetOtherObjVarCaption(-1), "прочие");
  EXPECT_EQ(p.GetOtherObjVarCaption(6), "");
  EXPECT_EQ(p.GetOtherObjVarCaption(3), "КТСМ (ДИСК, ПОНАБ)");
  EXPECT_EQ(p.GetObjTypeCaption(rocBlock), "Блок-участок");
  // Adding 0x100 to the kind does not change the caption, so a code carrying that extra bit can be
  // passed without masking it first.
  EXPECT_EQ(p.GetObjTypeCaption(0x100 + rocBlock), "Блок-участок");
  EXPECT_EQ(p.GetObjTypeCaption(rocNil), "");
  EXPECT_EQ(p.GetObjTypeCaption(rocKilometer), "Километр");
  // Measurement results and ordinary objects have separate caption lookups. A result kind is empty
  // in the object lookup, and a kilometre is empty in the result lookup.
  EXPECT_EQ(p.GetObjTypeCaption(rocBlockResults), "");
  EXPECT_EQ(p.GetResultObjCaption(rocBlockResults), "Результаты измерений РЦ");
  EXPECT_EQ(p.GetResultObjCaption(rocJTCResults), "Результаты измерений ТРЦ");
  EXPECT_EQ(p.GetResultObjCaption(rocALSNFall), "Перепад тока АЛСН");
  EXPECT_EQ(p.GetResultObjCaption(rocKilometer), "");
  EXPECT_EQ(p.GetBndTypeCaption(0), "отсутствует");
  // Code 6 repeats the text of code 0. Dropping the repeated item would shift "ток АЛСН" from 7 to
  // 6.
  EXPECT_EQ(p.GetBndTypeCaption(6), "отсутствует");
  EXPECT_EQ(p.GetBndTypeCaption(7), "ток АЛСН");
  // The caption lookup takes a list index, not the KPT number: 7 converts to 2, the third item of
  // the list, "КПТ7".
  EXPECT_EQ(p.GetKPTCaption(TORBPrmPatterns::_057To012(7)), "КПТ7");
  EXPECT_EQ(p.GetStnTractionCaption(3), "смена тяги");
  // Stations have a fourth traction item, the change of traction at code 3. The haul list ends at
  // 2, so the same code is empty there.
  EXPECT_EQ(p.GetHaulTractionCaption(3), "");
  EXPECT_EQ(p.GetALSNSignalCaption(1), "КЖ");
  EXPECT_EQ(p.GetOddEvenCaption(1), "четное");
  EXPECT_EQ(TORBPrmPatterns::GetStrFromCommaText("", 0), "");
  EXPECT_EQ(Items(p.TonalFreqList()).size(), 8u);
  // This second frequency list starts with a "-" item, unlike SautFreqList, whose first item is
  // "19"; the indexes of the two lists are therefore not interchangeable.
  EXPECT_EQ(Items(p.SautFreqList2()).front(), "-");
  EXPECT_EQ(Items(p.ResultObjCaptList()).size(), 9u);
  EXPECT_EQ(Items(p.FltrObjTypeCaptList()).size(), 11u);
}

// The conversions map the KPT numbers 0, 5 and 7 to the list indexes 0, 1 and 2 and back. A number
// with no index, such as 6, becomes 0, so converting it back yields 0 and not 6.
TEST_F(PrmPatterns, KPTCodes) {
  EXPECT_EQ(TORBPrmPatterns::_057To012(5), 1);
  EXPECT_EQ(TORBPrmPatterns::_057To012(7), 2);
  EXPECT_EQ(TORBPrmPatterns::_057To012(6), 0);
  EXPECT_EQ(TORBPrmPatterns::_012To057(1), 5);
  EXPECT_EQ(TORBPrmPatterns::_012To057(2), 7);
  EXPECT_EQ(TORBPrmPatterns::_012To057(0), 0);
}

TEST_F(PrmPatterns, SetsAndTheirKinds) {
  // The count covers all patterns of a set, not just those offered for a new object: the block set
  // has 18 patterns, while its new-object list has 8 captions.
  struct Case {
    TParamPatterns* set;
    int count;
    TRailObjConst objType;
    TBranchType branchType;
  } cases[] = {
      {p.CommonPatterns(), 2, rocNil, brtpBranch},          {p.BranchPrmPatterns(), 6, rocBranch, brtpBranch},
      {p.SessionPrmPatterns(), 7, rocBranch, brtpSession},  {p.StationPrmPatterns(), 8, rocStation, brtpBranch},
      {p.HaulPrmPatterns(), 6, rocHaul, brtpBranch},        {p.HaulWayPrmPatterns(), 10, rocHaulWay, brtpBranch},
      {p.NodesDirPrmPatterns(), 1, rocNodesDirection, brtpBranch},
      {p.KilometerPrmPatterns(), 3, rocKilometer, brtpBranch},
      {p.BlockPrmPatterns(), 18, rocBlock, brtpBranch},      {p.TranslPrmPatterns(), 6, rocTranslation, brtpBranch},
      {p.JTCPrmPatterns(), 13, rocJTC, brtpBranch},          {p.TCPrmPatterns(), 7, rocTC, brtpBranch},
      {p.SautPrmPatterns(), 14, rocSAUT, brtpBranch},        {p.OtherObjPrmPatterns(), 6, rocOtherObject, brtpBranch},
  };
  for (const auto& c : cases) {
    // An assertion that ends the test, because the checks after it dereference the set.
    ASSERT_NE(c.set, nullptr);
    EXPECT_EQ(c.set->Count(), c.count);
    EXPECT_EQ(c.set->ObjType(), c.objType);
    EXPECT_EQ(c.set->BranchType(), c.branchType);
  }
  // Station ways have neither a set nor a list, so a caller has to test this pointer before using
  // it.
  EXPECT_EQ(p.StnWayPrmPatterns(), nullptr);
  EXPECT_EQ(p.StnWayPrmPtrnList(), "");
  // EditingCount differs from both other counts: the haul set has 6 patterns, 3 counted here, and
  // 2 captions in its new-object list.
  EXPECT_EQ(p.HaulPrmPatterns()->EditingCount(), 3);
  // The kind rocBranch is shared by two sets, so the branch type decides between them. A session
  // gets its own set; a route falls back to that of the branch.
  EXPECT_EQ(p.GetObjPrmPtrns(rocBranch, brtpSession), p.SessionPrmPatterns());
  EXPECT_EQ(p.GetObjPrmPtrns(rocBranch, brtpRoute), p.BranchPrmPatterns());
  EXPECT_EQ(p.GetObjPrmPtrns(rocTC, brtpBranch), p.TCPrmPatterns());
  // The lookup by kind answers null for kilometres although KilometerPrmPatterns returns a set, so
  // the two ways to a set cannot replace each other.
  EXPECT_EQ(p.GetObjPrmPtrns(rocKilometer, brtpBranch), nullptr);
  EXPECT_EQ(p.GetObjPrmList(rocBranch, brtpSession), p.SessionPrmPtrnList());
  EXPECT_EQ(p.GetObjPrmList(rocBlock, brtpBranch), p.BlockPrmPtrnList());
  EXPECT_EQ(p.GetObjPrmList(rocTC, brtpBranch), "");
}

// A new-object list holds the captions of the patterns a user fills in when creating an object.
// Where a pattern has a separate caption for new objects, that one appears: the block list starts
// with "Номер старшего сигнала", not "Номер сигнала". Sets without such patterns give an empty
// list.
TEST_F(PrmPatterns, NewObjectCaptionLists) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Items(p.BranchPrmPtrnList()), (V{"ШЧ", "Основное направление"}));
  EXPECT_EQ(Items(p.SessionPrmPtrnList()), V{});
  EXPECT_EQ(Items(p.StationPrmPtrnList()),
            (V{"Ордината оси, км", "Широта оси", "Долгота оси", "Автокоррекция ординаты"}));
  EXPECT_EQ(Items(p.HaulPrmPtrnList()), (V{"Род тяги", "Однопутный"}));
  EXPECT_EQ(Items(p.HaulWayPrmPtrnList()),
            (V{"Номер пути", "Четный", "Ордината Ч, км", "Широта Ч", "Долгота Ч", "Ордината Н, км", "Широта Н",
               "Долгота Н", "Возм. движ. по неправ. пути"}));
  EXPECT_EQ(Items(p.NodesDirPrmPtrnList()), V{});
  EXPECT_EQ(Items(p.KilometresPrmPtrnList()), V{});
  EXPECT_EQ(Items(p.BlockPrmPtrnList()),
            (V{"Номер старшего сигнала", "Питающая частота, Гц", "Тип КПТ", "Тональный", "Заканчивается изостыком",
               "Автокоррекция ординаты", "ШЧ", "Смещ. конца БУ от светоф., м"}));
  EXPECT_EQ(Items(p.TranslPrmPtrnList()), (V{"Номер старшей трансляции", "Включена"}));
  EXPECT_EQ(Items(p.JTCPrmPtrnList()), (V{"Количество ТРЦ", "Нач. РЦ заканч. генер."}));
  EXPECT_EQ(Items(p.GetObjPrmList(rocTC, brtpBranch)), V{});
  EXPECT_EQ(Items(p.SautPrmPtrnList()),
            (V{"Название", "Широта", "Долгота", "Смещение, м", "Код перегона", "Частота шлейфа 1, кГц",
               "Длина шлейфа 1, м", "Частота шлейфа 2, кГц", "Длина шлейфа 2, м", "Расст. между шлейфами, м",
               "Станционная"}));
  EXPECT_EQ(Items(p.OtherObjPrmPtrnList()),
            (V{"Вид объекта", "Название", "Ордината, км", "Широта", "Долгота", "Длина, м"}));
  // Items with a blank or a comma are quoted.
  EXPECT_EQ(p.BranchPrmPtrnList(), "ШЧ,\"Основное направление\"");
}

TEST_F(PrmPatterns, PatternsAtStartUp) {
  // One parameter can be entered in two ways: as a plain number when an existing block is edited,
  // and as a list of ordinates when new blocks are made. EditType and NewType must therefore be
  // kept apart.
  const TParamPattern* signal = p.BlockPrmPatterns()->FindPattern("SignalOrdinate");
  EXPECT_EQ(signal->EditType, roptFloat);
  EXPECT_EQ(signal->NewType, roptOrdinList);
  EXPECT_EQ(p.BlockPrmPatterns()->FindPattern("Signal")->Caption, "Номер сигнала");
  EXPECT_EQ(p.BlockPrmPatterns()->FindPattern("Signal")->NewCaption(), "Номер старшего сигнала");
  EXPECT_EQ(p.BlockPrmPatterns()->FindPattern("KPT")->NewCaption(), "Тип КПТ");  // falls back to the caption
  EXPECT_EQ(p.StationPrmPatterns()->FindPattern("AxisLatitude")->EditType, roptSignedFloat);
  EXPECT_EQ(p.BranchPrmPatterns()->FindPattern("name")->Caption, "Название");
  // FindPattern raises for an unknown key, so its result can be dereferenced directly.
  // FindPatternOrNull is the variant for keys that may be absent.
  EXPECT_THROW(p.BranchPrmPatterns()->FindPattern("NoSuchKey"), EListIndexError);
  EXPECT_EQ(p.BranchPrmPatterns()->FindPatternOrNull("NoSuchKey"), nullptr);
  const TParamPattern* jtcNames = p.JTCPrmPatterns()->FindPattern("Names");
  EXPECT_EQ(jtcNames->EditType, roptHidden);
  EXPECT_EQ(jtcNames->NewType, roptJTCNames);
  // Editable patterns count only the new-object types 2..24.
  EXPECT_EQ(p.BranchPrmPatterns()->GetEditablePattern(0)->Caption, "ШЧ");
  EXPECT_EQ(p.BranchPrmPatterns()->GetEditablePattern(1)->Caption, "Основное направление");
  // The index runs over the editable patterns alone. The branch set has 6 patterns but two
  // editable ones, so 2 is already past the end and gives null.
  EXPECT_EQ(p.BranchPrmPatterns()->GetEditablePattern(2), nullptr);
  EXPECT_EQ(p.SessionPrmPatterns()->GetEditablePattern(0), nullptr);
}

TEST_F(PrmPatterns, NotationsResetTheTypes) {
  // Kept from before the notation changes, to show later that new types leave the captions of the
  // list as they were.
  const std::string stationList = p.StationPrmPtrnList();
  p.SetOrdinType(ordntpKMM);
  const TParamPattern* axis = p.StationPrmPatterns()->FindPattern("AxisOrdinate");
  EXPECT_EQ(axis->EditType, roptPOrdinKMM);
  EXPECT_EQ(axis->NewType, roptPOrdinKMM);
  // The starting values differ from the expected ones, so the checks after the call prove that
  // GetParamProps wrote the flag, the style, the mask and the pick list.
  bool readOnly = true;
  TEditStyle style = esPickList;
  std::string mask, pick = "x";
  p.GetParamProps(axis->EditType, readOnly, style, mask, pick);
  EXPECT_FALSE(readOnly);
  EXPECT_EQ(style, esSimple);
  EXPECT_EQ(mask, "!9999км+9999м;1; ");
  EXPECT_EQ(pick, "");
  EXPECT_EQ(p.StationPrmPtrnList(), stationList);
  // The ordinate list for new blocks keeps its type, although the plain ordinate of a station has
  // moved to the kilometre and metre type.
  EXPECT_EQ(p.BlockPrmPatterns()->FindPattern("SignalOrdinate")->NewType, roptOrdinList);

  p.SetGeoType(geotpGradMinSec);
  EXPECT_EQ(p.StationPrmPatterns()->FindPattern("AxisLatitude")->EditType, roptGeoLatitude);
  EXPECT_EQ(p.StationPrmPatterns()->FindPattern("AxisLongitude")->NewType, roptGeoLongitude);
  // Station coordinates take the new notation, but those of a track circuit stay read-only: a
  // reset must not make them editable.
  EXPECT_EQ(p.TCPrmPatterns()->FindPattern("Latitude")->EditType, roptReadOnly);
  EXPECT_EQ(p.TCPrmPatterns()->FindPattern("Longitude")->EditType, roptReadOnly);
  // Once the types have been reset these two are read-only.
  EXPECT_EQ(p.TranslPrmPatterns()->FindPattern("Name")->EditType, roptReadOnly);
  EXPECT_EQ(p.JTCPrmPatterns()->FindPattern("AutoCorrection")->EditType, roptReadOnly);
  EXPECT_EQ(p.StationPrmPatterns()->FindPattern("OutAxisOrdinate")->EditType, roptReadOnly);

  // Changing the ordinate notation leaves the coordinate notation chosen above in force, so the
  // longitude mask below still asks for degrees, minutes and seconds.
  p.SetOrdinType(ordntpKMPM);
  p.GetParamProps(p.OrdinROPT(), readOnly, style, mask, pick);
  EXPECT_EQ(mask, "!9999км,99пк+99м;1; ");
  p.GetParamProps(p.GeoROPTLongitude(), readOnly, style, mask, pick);
  EXPECT_EQ(mask, "!L99°99’99.99”;1; ");
}

TEST_F(PrmPatterns, EditingProperties) {
  bool readOnly = false;
  TEditStyle style = esEllipsis;
  std::string mask = "m", pick = "p";
  // A hidden type clears the mask and the pick list as well as setting the flag and the style, so
  // nothing is left over from the parameter handled before it.
  p.GetParamProps(roptHidden, readOnly, style, mask, pick);
  EXPECT_TRUE(readOnly);
  EXPECT_EQ(style, esSimple);
  EXPECT_EQ(mask + pick, "");

  p.GetParamProps(roptSupplyFreq, readOnly, style, mask, pick);
  EXPECT_TRUE(readOnly);
  EXPECT_EQ(style, esPickList);
  EXPECT_EQ(pick, p.SupplyFreqList());

  // The flag enters as true from the call before and has to come out false, which shows that this
  // type writes it.
  p.GetParamProps(roptJTCMods, readOnly, style, mask, pick);
  EXPECT_FALSE(readOnly);
  EXPECT_EQ(style, esEllipsis);

  // Types that change nothing.
  readOnly = true;
  // Some types leave all the arguments as they are. The caller must set its own defaults before
  // the call, or values of the previous parameter remain.
  style = esPickList;
  mask = "keep";
  p.GetParamProps(roptCaption, readOnly, style, mask, pick);
  p.GetParamProps(roptSignedFloat, readOnly, style, mask, pick);
  EXPECT_TRUE(readOnly);
  EXPECT_EQ(style, esPickList);
  EXPECT_EQ(mask, "keep");
}

// Each value list holds the texts of its codes in order, and a type that
// picks from a list gets that list as its pick list.
TEST_F(PrmPatterns, ValueListsAndThePickListsOfTheirTypes) {
  using V = std::vector<std::string>;
  // roptHidden can serve as the marker for "no pick list" because GetParamProps gives it an empty
  // one, so it is not itself a type that picks.
  struct Case {
    const std::string& list;
    V items;
    TRailObjParmType pickType;  // roptHidden: no type picks from it
  } cases[] = {
      {p.StnTractionList(), {"автономная", "переменная", "постоянная", "смена тяги"}, roptStnTraction},
      {p.HaulTractionList(), {"автономная", "переменная", "постоянная"}, roptHaulTraction},
      {p.KPTList(), {"некод.", "КПТ5", "КПТ7"}, roptKPT},
      {p.BndTypeList(),
       {"отсутствует", "изостык", "задается польз.", "тональный генератор", "КПТ", "САУТ", "отсутствует", "ток АЛСН"},
       roptHidden},
      {p.OddEvenList(), {"нечетное", "четное"}, roptOddEven},
      {p.SautFreqList(), {"19", "23", "27", "31"}, roptSautFreq},
      {p.SautTypeList(), {"предвходная", "входная", "выходная", "маршрутная"}, roptSautType},
      {p.OtherObjVarList(), {"мост", "переезд", "ЛЭП", "КТСМ (ДИСК, ПОНАБ)", "УКСПС", "прочие"}, roptOtherObjVar},
      {p.ALSNSignalList(), {"Б", "КЖ", "Ж", "З"}, roptHidden},
      {p.BlockBndTypeList(), {"ордината", "изостык", "задается польз.", "тональный генератор", "КПТ", "САУТ"},
       roptBlockBndType},
      {p.WayBndTypeList(), {"ордината", "изостык", "задается польз."}, roptWayBndType},
      {p.JointTypeList(), {"изолирующий", "проводящий", "задан оператором"}, roptHidden},
  };
  for (const auto& c : cases) {
    // Adds the list text to a failure message, since all the cases share the same check lines.
    SCOPED_TRACE(c.list);
    EXPECT_EQ(Items(c.list), c.items);
    if (c.pickType == roptHidden) continue;
    bool readOnly = false;
    TEditStyle style = esSimple;
    std::string mask, pick;
    p.GetParamProps(c.pickType, readOnly, style, mask, pick);
    // Compares the raw comma text, quotes included, and not the parsed items.
    EXPECT_EQ(pick, c.list);
    EXPECT_EQ(style, esPickList);
  }
}

TEST_F(PrmPatterns, RailDivisions) {
  // A call adds one railway in the form "name=numbers". The numbers themselves contain commas,
  // which is why the stored text needs another separator between railways.
  p.AddRailDivisions("A=1,2");
  p.AddRailDivisions("B=5");
  p.AddRailDivisions("Южная ж. д.=7");
  // RailList keeps the part before '=' and is ordinary comma text, so the name with blanks is in
  // double quotes here but in '*' in the stored text.
  EXPECT_EQ(p.RailList(), "A,B,\"Южная ж. д.\"");
  // The text itself: one item a railway, '$' between them, quoted with '*'
  // where a blank asks for it.
  EXPECT_EQ(p.RailDivisions(), "A=1,2$B=5$*Южная ж. д.=7*");
  bool readOnly = false;
  TEditStyle style = esSimple;
  std::string mask, pick;
  p.GetParamProps(roptRailRoads, readOnly, style, mask, pick);
  // The pick list follows the railways added after construction; it is not fixed when the
  // catalogue is built.
  EXPECT_EQ(pick, p.RailList());
  EXPECT_EQ(style, esPickList);
  p.ClearRailDivisions();
  EXPECT_EQ(p.RailList(), "");
}

// These calls replace the catalogue shared by the whole program. The closing call without
// arguments matters beyond its own check: it leaves the start-up notations for tests that run
// later in the same process.
TEST(PrmPatternsGlobal, ProgramCatalogue) {
  InitORBPrmPatterns(ordntpKMPM, geotpGradMinSec);
  EXPECT_EQ(ORBPrmPatterns().OrdinType(), ordntpKMPM);
  EXPECT_EQ(ORBPrmPatterns().GeoType(), geotpGradMinSec);
  // The start-up notations by default.
  InitORBPrmPatterns();
  EXPECT_EQ(ORBPrmPatterns().OrdinType(), ordntpSCB);
  EXPECT_EQ(ORBPrmPatterns().GeoType(), geotpGrad);
}
