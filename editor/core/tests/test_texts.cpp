// Ordinate, coordinate and group texts of the parameter editor.
#include <gtest/gtest.h>

#include "branches/branch_lines_catalogue.h"
#include "editor/core/editor_texts.h"
#include "editor/core/param_editor.h"
#include "model/prm_patterns.h"
#include "model/rail_objects.h"
#include "testing/routes.h"

namespace orb {
namespace {

using namespace orb::test;

// A catalogue whose current line is an empty branch (kilometres of 1000 m).
class TextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The ordinate tests need a current line: with no catalogue set, StringFromOrdinate returns an
    // empty text and OrdinateFromString returns -1, as the end of OrdinatesInEachNotation shows.
    // SelectBranch(0) makes the added branch current before the catalogue is handed over.
    TBranchParams bp;
    bp.BranchKey = 1;
    bp.Name = "А - Б";
    branches_.AddBranch(bp);
    branches_.SelectBranch(0);
    texts_.SetBranches(&branches_);
  }
  // Declared before texts_ so that it is destroyed after it: texts_ is given its address in SetUp.
  TORBBranches branches_;
  TEditorTexts texts_;
};

TEST_F(TextsTest, OrdinatesInEachNotation) {
  EXPECT_EQ(texts_.StringFromOrdinate(12.5f), "12.500");
  EXPECT_FLOAT_EQ(texts_.OrdinateFromString("12.5"), 12.5f);
  texts_.SetOrdinNotation(ordntpKMPM);
  // Kilometres and pickets count from 1, metres from 0. 11.245 has 11 whole kilometres, so it lies
  // in the 12th; the remaining 245 m hold two whole pickets of 100 m, so it lies in the 3rd, 45 m
  // in. Ordinate 0 is therefore kilometre 1, picket 1.
  EXPECT_EQ(texts_.StringFromOrdinate(11.245f), "12км,3пк+45м");
  EXPECT_FLOAT_EQ(texts_.OrdinateFromString("12км,3пк+45м"), 11.245f);
  EXPECT_FLOAT_EQ(texts_.OrdinateFromString("1км,1пк+0м"), 0.0f);
  texts_.SetOrdinNotation(ordntpKMM);
  EXPECT_FLOAT_EQ(texts_.OrdinateFromString("12км+245м"), 11.245f);
  // The separators alone are not enough: a text without its numbers throws instead of reading as
  // zero.
  EXPECT_THROW(texts_.OrdinateFromString("км+м"), std::exception);

  // Groups of ordinates become decimal kilometres, one blank apart.
  texts_.SetOrdinNotation(ordntpSCB);
  // Leading, trailing and repeated blanks vanish, and each number is written with three decimals.
  EXPECT_EQ(texts_.OrdinateGroupFromString("  1.2   3.45 "), "1.200 3.450");
  texts_.SetOrdinNotation(ordntpKMPM);
  EXPECT_EQ(texts_.OrdinateGroupFromString("12км,3пк+45м 1км,1пк+0м"), "11.245 0.000");
  EXPECT_EQ(texts_.OrdinateGroupFromString(" "), "");
  // One unreadable item fails the whole group, even after a good one, while a group of blanks
  // alone gives an empty text.
  EXPECT_THROW(texts_.OrdinateGroupFromString("12км,3пк+45м ?"), std::exception);
  texts_.SetOrdinNotation(ordntpKMM);

  TEditorTexts none;
  EXPECT_EQ(none.StringFromOrdinate(1), "");
  EXPECT_EQ(none.OrdinateFromString("1"), -1);
}

TEST(DecimalTexts, NumbersAsTheUserReadsAndTypesThem) {
  struct Case {
    const char* stored;
    const char* shown;
  };
  // The point becomes a comma only when every blank-separated item is a plain number. "11.5 11.0
  // 12" changes throughout, but in "Бета 1.5" the word keeps the point of the number beside it,
  // and "1.2.3" is no number at all.
  const Case cases[] = {
      {"12.000", "12,000"},       {"-3.5", "-3,5"},       {"11.5 11.0 12", "11,5 11,0 12"},
      {"25", "25"},               {"1П", "1П"},           {"1.2.3", "1.2.3"},
      {"12км,3пк+45м", "12км,3пк+45м"}, {"N55°45’ 0.00”", "N55°45’ 0.00”"}, {"Бета 1.5", "Бета 1.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(UserDecimalText(c.stored), c.shown) << c.stored;
  EXPECT_EQ(StoredDecimalText("13,5"), "13.5");
  EXPECT_EQ(StoredDecimalText("11,5 11,0"), "11.5 11.0");
  EXPECT_TRUE(IsDecimalKind(roptFloat));
  EXPECT_TRUE(IsDecimalKind(roptOrdinList));
  EXPECT_FALSE(IsDecimalKind(roptText));
}

TEST_F(TextsTest, CoordinatesInEachNotation) {
  EXPECT_EQ(texts_.StringFromLatitude(55.75), "55.7500000");
  EXPECT_FLOAT_EQ(texts_.LongitudeFromString("37.5"), 37.5f);
  texts_.SetGeoNotation(geotpGradMinSec);
  // The fraction 0.75 of a degree is 45 minutes with no seconds left; seconds below ten are padded
  // with a blank.
  EXPECT_EQ(texts_.StringFromLatitude(55.75), "N55°45’ 0.00”");
  // The southern letter makes the value negative: 10 degrees and 30 minutes read as -10.5.
  EXPECT_FLOAT_EQ(texts_.LatitudeFromString("S10°30’ 0.00”"), -10.5f);
  EXPECT_THROW(texts_.LongitudeFromString("Q37°30’ 0.00”"), std::exception);
}

// A haul (Even = haulEven) with one way (Even = wayEven) of four block
// sections 10.0, 10.5, 11.0, 11.5; the second one carries translations and
// tonal circuits numbered 1..4 at 10.1 .. 10.4.
struct Group {
  TBranchLine line{nullptr};
  TBlock* blocks[4]{};
  TTranslation* transl[4]{};
  TJTC* jtcs[4]{};
  Group(int haulEven, int wayEven, int signal = 1) {
    line.AddStation(StationAt("А", 9.9f));
    THaul* haul = line.AddHaul(HaulOf("А - Б", static_cast<std::int16_t>(haulEven)));
    THaulWay* way = haul->AddWay(WayOf("1", static_cast<std::int16_t>(wayEven), 1, 12.0f, 10.0f));
    for (int i = 0; i < 4; ++i) {
      TBlockParams bp = BlockOf(std::to_string(i), 10.0f + 0.5f * i, 10.0f + 0.5f * i);
      bp.Signal = static_cast<std::int16_t>(signal);
      blocks[i] = way->AddBlock(bp);
    }
    for (int i = 0; i < 4; ++i) {
      TTranslationParams tp;
      // Numbers run from 1 but the arrays from 0, so transl[1] has number 2 and ordinate 10.2. The
      // tonal circuits below follow the same scheme.
      tp.TranslNumber = static_cast<std::int16_t>(i + 1);
      tp.TranslOrdinate = 10.1f + 0.1f * i;
      transl[i] = blocks[1]->AddTransl(tp);
      TJTCParams jp;
      jp.JTCNumber = static_cast<std::int16_t>(i + 1);
      jp.Name = "Н" + std::to_string(i + 1) + "П";
      jp.Ordinate = 10.1f + 0.1f * i;
      jp.Frequency = 420 + i;
      // Even indexes get 8 and odd ones 12, so the order of a listed group shows in its
      // modulations too.
      jp.Modulation = i % 2 ? 12 : 8;
      jtcs[i] = blocks[1]->AddJTC(jp);
    }
    line.AddStation(StationAt("Б", 12.1f));
  }
};

TEST(GroupTexts, BlocksStopBeforeTheWaysLast) {
  Group g(1, 1);
  // The group runs from the block asked about towards the end of the way and leaves out the last
  // block, at 11.5.
  EXPECT_EQ(TEditorTexts::GetBlocksOrdins(*g.blocks[1]), "10.500 11.000");
  EXPECT_EQ(TEditorTexts::GetBlocksOrdins(*g.blocks[0]), "10.000 10.500 11.000");
  // With Signal 0 the block stands alone, and its text holds just its own ordinate.
  Group noSignal(1, 1, 0);
  EXPECT_EQ(TEditorTexts::GetBlocksOrdins(*noSignal.blocks[0]), "10.000");
}

TEST(GroupTexts, TranslationsAndTonalCircuitsByDirection) {
  // Equal Even values of haul and way list the group by ascending index, differing ones by
  // descending index.
  Group same(1, 1);
  EXPECT_EQ(TEditorTexts::GetTranslOrdins(*same.transl[1]), "10.200 10.300 10.400");
  EXPECT_EQ(TEditorTexts::GetTranslOrdins(*same.transl[0]), "10.100");  // number 1: its own only
  EXPECT_EQ(TEditorTexts::GetJTCNames(*same.jtcs[2]), "Н3П Н4П");
  Group opposite(1, 0);
  // Descending translation groups stop at index 1; tonal circuit groups go down to 0.
  EXPECT_EQ(TEditorTexts::GetTranslOrdins(*opposite.transl[2]), "10.300 10.200");
  EXPECT_EQ(TEditorTexts::GetJTCOrdins(*opposite.jtcs[2]), "10.300 10.200 10.100");
  EXPECT_EQ(TEditorTexts::GetJTCFrequencies(*opposite.jtcs[1]), "421 420");
  // Starting at index 3 and going down, the odd and even indexes give 12, 8, 12, 8.
  EXPECT_EQ(TEditorTexts::GetJTCModulations(*opposite.jtcs[3]), "12 8 12 8");
}

TEST(GroupTexts, EditRowsBecomeNewObjectRows) {
  TParamPatterns& p = *ORBPrmPatterns().StationPrmPatterns();
  TStringList source;
  for (const char* s : {"Тип объекта=Станция", "Название=Альфа   ", "Узловая=нет", "Ордината оси, км=10.000",
                        "Широта оси=55.0000000", "Долгота оси=37.0000000", "Автокоррекция ординаты=да"})
    source.Add(s);
  TStringList dest;
  TEditorTexts::ConvertEditPrmsToNew(p, source, dest);
  // The object type and "Узловая" rows are dropped, the rest keep their order, and the blanks
  // after "Альфа" are trimmed.
  EXPECT_EQ(dest.StringsVector(),
            (std::vector<std::string>{"Название=Альфа", "Ордината оси, км=10.000", "Широта оси=55.0000000",
                                      "Долгота оси=37.0000000", "Автокоррекция ординаты=да"}));
}

}  // namespace
}  // namespace orb

#include "editor/core/delete_objects.h"

namespace orb {
namespace {

// Questions of "Удалить" over a line built in memory.
TEST(DeleteQuestionsTable, StationsAndGroups) {
  TORBBranches branches;
  TBranchParams bp;
  bp.BranchKey = 1;
  bp.Name = "А - В";
  TBranchLine* line = branches.AddBranch(bp);
  line->SetObjName("А - В");
  branches.SelectBranch(0);
  // The two trailing blanks are deliberate test data: the question quotes the station as "А",
  // while the name of the haul to be created joins the untrimmed name, giving three blanks before
  // the dash.
  TStation* a = line->AddStation(StationAt("А  ", 1));
  line->AddHaul(HaulOf("А - Б", 1));
  TStation* b = line->AddStation(StationAt("Б", 2));
  THaul* h2 = line->AddHaul(HaulOf("Б - В", 1));
  TStation* c = line->AddStation(StationAt("В", 3));
  THaulWay* way = h2->AddWay(WayOf("1П", 1, 1, 3, 2));
  TBlock* block = way->AddBlock(BlockOf("7", 2.1f, 2.5f));
  TTranslationParams tp;
  tp.TranslNumber = 1;
  TTranslation* t = block->AddTransl(tp);
  TJTCParams jp;
  jp.Name = "1П";
  TJTC* j = block->AddJTC(jp);
  struct Case {
    TRailObject* obj;
    std::string question;
  } cases[] = {
      {a, "Вы действительно хотите удалить станцию \"А\" и перегон \"А - Б\" ?"},
      {c, "Вы действительно хотите удалить станцию \"В\" и перегон \"Б - В\" ?"},
      {b, "Вы действительно хотите удалить станцию \"Б\" и перегоны \"А - Б\", \"Б - В\" ?\r\n"
          "При этом будет автоматически создан перегон \"А   - В\"."},
      {block, "Вы действительно хотите удалить все блок-участки пути \"1П\" ?"},
      {t, "Вы действительно хотите удалить все трансляции БУ 7\" ?"},
      {j, "Вы действительно хотите удалить все ТРЦ БУ \"7\" ?"},
      {line, "Вы действительно хотите удалить ветку \"А - В\" ?"},
  };
  for (const auto& k : cases) {
    // DeleteQuestions takes no object and works from the catalogue's selection, so each case must
    // select its own first. It only builds the texts, so one line serves all cases.
    branches.SelectObject(k.obj, true);
    auto q = DeleteQuestions(branches, false);
    // The size check must be fatal, because q[0] is read next.
    ASSERT_EQ(q.size(), 1u) << k.question;
    EXPECT_EQ(q[0], k.question);
  }

  TBranchParams single;
  single.BranchKey = 2;
  single.Name = "Одна";
  TBranchLine* alone = branches.AddBranch(single);
  // The second branch has index 1 and must become current before its station is selected. With a
  // single station there is no haul to name, which leaves two blanks before the question mark.
  branches.SelectBranch(1);
  TStation* only = alone->AddStation(StationAt("Одна", 1));
  branches.SelectObject(only, true);
  EXPECT_EQ(DeleteQuestions(branches, false)[0], "Вы действительно хотите удалить станцию \"Одна\"  ?");
}

}  // namespace
}  // namespace orb
