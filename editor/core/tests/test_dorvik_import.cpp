// The outside district database: Paradox tables made by the test with pxlib
// (password-protected as the district database is), listed as district
// segments and built into branch lines; a wrong password, a missing table and
// a damaged file give clear errors and leave nothing half-built.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "branches/branch_lines_catalogue.h"
#include "editor/core/dorvik_import.h"
#include "editor/core/tests/dorvik_tables.h"
#include "model/rail_objects.h"
#include "testing/temp_dir.h"

extern "C" {
// pxlib's block encryption (exported by the library, not in its public header).
void px_decrypt_db_block(unsigned char* src, unsigned char* dest, unsigned long encryption, unsigned long blocksize,
                         unsigned long blockno);
void px_encrypt_db_block(unsigned char* src, unsigned char* dest, unsigned long encryption, unsigned long blocksize,
                         unsigned long blockno);
}

namespace orb {
namespace {

namespace fs = std::filesystem;

using namespace dorviktest;

// Railway 10 "Северная". District 1 (odd): А, Б, В (the axis changes at В),
// Г, Д. District 2 (even): one station only.
class DorvikTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterRailObjectClasses();
    dir_ = tmp_.Path() / "dorvik";
    fs::create_directories(dir_);
    WriteDistrictTables(dir_);
  }
  std::vector<std::string> Names() {
    std::vector<std::string> r;
    const TStringListOf<TBranchLine>& districts = branches_.Lines(blkDorvik);
    for (int i = 0; i < districts.Count(); ++i) r.push_back(districts.Objects(i)->BranchParams().Name);
    return r;
  }
  // The districts' table, opened with `password`, is refused with `message`
  // and no district is kept.
  void ExpectDistrictsRefused(const std::string& password, const std::string& message) {
    TDorvikDatabase db(dir_, password);
    db.Connect();
    try {
      db.GetDistricts(branches_, 0, "");
      ADD_FAILURE() << "accepted: " << message;
    } catch (const EDorvikError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
    EXPECT_EQ(branches_.Lines(blkDorvik).Count(), 0);
  }

  testing::TempDir tmp_;
  fs::path dir_;
  TORBBranches branches_;
};

TEST_F(DorvikTest, DistrictsAreSplitAtAxisChangesAndFiltered) {
  TDorvikDatabase db(dir_, TDorvikDatabase::kDefaultTablePassword);
  db.Connect();
  db.GetDistricts(branches_, 0, "");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Альфа - Вега", "Вега - Дельта"}));
  TBranchLine* first = branches_.Lines(blkDorvik).Objects(0);
  EXPECT_EQ(first->BranchParams().BranchKey, 1);
  EXPECT_EQ(first->BranchParams().RoadKey, 10);
  EXPECT_EQ(first->BranchParams().RoadName, "Северная");
  EXPECT_EQ(first->BranchParams().Even, 0);
  EXPECT_EQ(first->BranchParams().DirKey, 1);  // the first station has no out axis
  EXPECT_EQ(first->RouteParams().RouteKey, 101);
  EXPECT_EQ(first->SessionParams().SnKey, 103);
  EXPECT_EQ(branches_.Lines(blkDorvik).Objects(1)->BranchParams().DirKey, 0);

  TORBBranches filtered;
  db.GetDistricts(filtered, 0, "вега -");
  ASSERT_EQ(filtered.Lines(blkDorvik).Count(), 1);
  EXPECT_EQ(filtered.Lines(blkDorvik).Objects(0)->BranchParams().Name, "Вега - Дельта");
  TORBBranches otherRoad;
  db.GetDistricts(otherRoad, 11, "");
  EXPECT_EQ(otherRoad.Lines(blkDorvik).Count(), 0);
}

TEST_F(DorvikTest, ASegmentBecomesABranchWithBlocksAndCircuits) {
  TDorvikDatabase db(dir_, TDorvikDatabase::kDefaultTablePassword);
  db.Connect();
  db.GetDistricts(branches_, 0, "");
  TBranchLine& line = *branches_.Lines(blkDorvik).Objects(0);
  db.FillDistrictContent(line);
  ASSERT_EQ(line.BranchItemsCount(), 5);  // Альфа, haul, Бета, haul, Вега
  EXPECT_EQ(line.GetBranchItem(2)->ObjName(), "Бета");
  EXPECT_EQ(line.BranchParams().Division, 7);
  auto* haul = dynamic_cast<THaul*>(line.GetBranchItem(1));
  ASSERT_NE(haul, nullptr);
  EXPECT_EQ(haul->Params().Name, "Альфа - Бета");
  EXPECT_EQ(haul->Params().Traction, 1);
  ASSERT_EQ(haul->WaysCount(), 1);
  THaulWay* way = haul->GetWay(0);
  EXPECT_EQ(way->Params().Name, "I");
  EXPECT_NEAR(way->Params().EvenOrdinate, 10.1, 1e-5);
  EXPECT_NEAR(way->Params().OddOrdinate, 11.9, 1e-5);

  ASSERT_EQ(way->BlocksCount(), 2);
  TBlock* b = way->GetBlock(0);
  EXPECT_EQ(b->Params().Signal, 3);
  EXPECT_EQ(b->Params().KPT, 5);
  EXPECT_EQ(b->Params().Division, 7);
  EXPECT_EQ(b->Params().BlockLength, 900);
  EXPECT_EQ(b->TranslationsCount(), 2);
  ASSERT_EQ(b->TCsCount(), 3);
  std::vector<std::pair<std::string, int>> tcs;
  for (int i = 0; i < b->TCsCount(); ++i) tcs.emplace_back(b->GetTC(i)->Params().Name, b->GetTC(i)->Params().TCNumber);
  EXPECT_EQ(tcs, (std::vector<std::pair<std::string, int>>{{"3/1", 2}, {"3/2", 1}, {"3/0", 0}}));

  // The tonal block: two circuits (the zero-length one is skipped) and the
  // loop "П" as an other object of the way.
  TBlock* tonal = way->GetBlock(1);
  EXPECT_EQ(tonal->Params().Tonal, 1);
  EXPECT_EQ(tonal->TCsCount(), 0);
  ASSERT_EQ(tonal->JTCsCount(), 2);
  EXPECT_EQ(tonal->GetJTC(0)->Params().Name, "Г420");
  EXPECT_EQ(tonal->GetJTC(0)->Params().JTCGenerator, 1);
  EXPECT_EQ(tonal->GetJTC(1)->Params().Name, "Р580");
  EXPECT_EQ(tonal->GetJTC(1)->Params().JTCGenerator, 0);
  EXPECT_NEAR(tonal->GetJTC(1)->Params().BeginOrdinate, 11.3, 1e-5);
  EXPECT_EQ(tonal->GetJTC(0)->Params().JTCNumber, 1);
  EXPECT_EQ(way->OtherObjectsCount(), 1);

  // The second haul's block has no tonal rows: one circuit over the whole block.
  TBlock* plain = dynamic_cast<THaul*>(line.GetBranchItem(3))->GetWay(0)->GetBlock(0);
  ASSERT_EQ(plain->TCsCount(), 1);
  EXPECT_EQ(plain->GetTC(0)->Params().Name, "5/0");
}

TEST_F(DorvikTest, BadTablesGiveClearErrorsAndNothingHalfBuilt) {
  ExpectDistrictsRefused("не тот", "Неверный пароль таблицы DISTRICT!");
  TDorvikDatabase db(dir_, TDorvikDatabase::kDefaultTablePassword);
  db.Connect();
  db.GetDistricts(branches_, 0, "");
  TBranchLine& line = *branches_.Lines(blkDorvik).Objects(0);

  // A table of the folder missing (one in the folder above does not count).
  fs::rename(dir_ / "ABTSTG_B.DB", tmp_.Path() / "ABTSTG_B.DB");
  try {
    db.FillDistrictContent(line);
    FAIL() << "a missing table was not reported";
  } catch (const EDorvikError& e) {
    EXPECT_EQ(std::string(e.what()), "Таблица ABTSTG_B не найдена в каталоге БД ДОРВИК!");
  }
  EXPECT_EQ(line.BranchItemsCount(), 0);

  // A damaged file: the header's record size does not match its fields.
  {
    std::ofstream out(dir_ / "ABTSTG_B.DB", std::ios::binary);
    std::string junk(2048, '\x5a');
    out << junk;
  }
  EXPECT_THROW(db.FillDistrictContent(line), EDorvikError);
  EXPECT_EQ(line.BranchItemsCount(), 0);

  // An unencrypted table is read whatever the password.
  fs::remove(dir_ / "ABTSTG_B.DB");
  WriteTable(dir_ / "ABTSTG_B.DB",
             {{"NUM_RAILWAY", L, 4}, {"NUM_DISTRICT", L, 4}, {"NUM_STATION", L, 4}, {"NUM_TC_STAGE_B", L, 4},
              {"NUM_ABT", L, 4}, {"KIND_ABT_B", A, 4}, {"FREQ_ABT", S, 2}, {"DISTANT_ABT", N, 8}},
             {}, nullptr);
  db.DisConnect();
  db.Connect();
  db.FillDistrictContent(line);
  EXPECT_EQ(line.BranchItemsCount(), 5);
}

TEST_F(DorvikTest, ADamagedBlockChainIsRefusedBeforeAnyReaderFollowsIt) {
  // The header's first block, block count and block size, and the first
  // block's link to the next, bent as a damaged file has them.
  const std::vector<unsigned char> good = [&] {
    std::ifstream in(dir_ / "DISTRICT.DB", std::ios::binary);
    return std::vector<unsigned char>{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }();
  const std::size_t headerSize = good[2] | good[3] << 8;
  struct Case {
    std::size_t at;
    std::vector<unsigned char> bytes;
    const char* what;
  };
  const std::size_t blockSize = std::size_t{good[5]} * 1024;
  for (const Case& c : {Case{0, {}, "цепочка блоков замкнута"},  // block 1 leads to itself
                        Case{0x0E, {0xF4, 0x01}, "номер блока вне файла"},
                        Case{0x0C, {2, 0, 2, 0}, "блок 2 за концом файла"},
                        Case{0x05, {7}, "недопустимый размер блока"},
                        Case{0x02, {0xFF, 0xFF}, "длина заголовка вне файла"},
                        Case{0x04, {1}, "не таблица данных"},
                        Case{0x39, {15}, "неизвестная версия файла"},
                        // the key stands in a part of the header version 4 has not
                        Case{0x39, {4}, "ключ шифрования вне заголовка"}}) {
    std::vector<unsigned char> bad = good;
    std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + static_cast<std::ptrdiff_t>(c.at));
    if (c.bytes.empty()) {
      // The first block's link to the next, inside the block's encryption.
      const unsigned long key = good[0x5C] | good[0x5D] << 8 | good[0x5E] << 16 | static_cast<unsigned long>(good[0x5F]) << 24;
      std::vector<unsigned char> plain(blockSize);
      px_decrypt_db_block(bad.data() + headerSize, plain.data(), key, blockSize, 1);
      plain[0] = 1;
      plain[1] = 0;
      px_encrypt_db_block(plain.data(), bad.data() + headerSize, key, blockSize, 1);
    }
    std::ofstream(dir_ / "DISTRICT.DB", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bad.data()), static_cast<std::streamsize>(bad.size()));
    ExpectDistrictsRefused(TDorvikDatabase::kDefaultTablePassword, std::string("Таблица DISTRICT повреждена: ") + c.what);
  }
}

TEST_F(DorvikTest, AFieldOfNoBytesIsRefused) {
  // Four hundred empty fields beside one byte of record: thousands of rows of
  // hundreds of values each from a file of a few blocks.
  std::vector<Field> fields{{"QAD", A, 1}};
  std::vector<std::string> names;
  for (int i = 0; i < 400; ++i) names.push_back("F" + std::to_string(i));
  for (const auto& n : names) fields.push_back({n.c_str(), A, 0});
  std::vector<Cell> row(fields.size(), null);
  row[0] = std::string("x");
  WriteTable(dir_ / "DISTRICT.DB", fields, std::vector<std::vector<Cell>>(3000, row));
  ExpectDistrictsRefused(TDorvikDatabase::kDefaultTablePassword, "Таблица DISTRICT повреждена: поле нулевой длины");
}

// The district database shipped beside the programs (as the build writes it
// into its DORVIK folder) reads whole: its railway is the demo database's,
// and each district becomes a branch with ways, block sections,
// translations, track circuits, tonal circuits and another object.
TEST(ShippedDistricts, EachDistrictBecomesABranch) {
  RegisterRailObjectClasses();
  struct Case {
    const char* name;
    int items;  // stations and hauls
    const char* way;
    std::vector<int> blocks;        // block sections per haul
    std::vector<int> translations;  // of the first haul's block sections
    std::vector<int> tonal;         // tonal circuits of the first haul's block sections
    int others;                     // other objects of the first haul's way
  } cases[] = {
      {"Луговая - Каменка", 5, "I", {2, 2}, {2, 0}, {0, 3}, 1},
      {"Сосновка - Берёзовка", 3, "II", {2}, {0, 0}, {0, 2}, 0},
  };
  TDorvikDatabase db(ORB_DISTRICT_DB_DIR, TDorvikDatabase::kDefaultTablePassword);
  db.Connect();
  TORBBranches branches;
  db.GetDistricts(branches, 0, "");
  const TStringListOf<TBranchLine>& districts = branches.Lines(blkDorvik);
  ASSERT_EQ(districts.Count(), 2);
  for (int d = 0; d < districts.Count(); ++d) {
    const Case& c = cases[d];
    TBranchLine& line = *districts.Objects(d);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(line.BranchParams().Name, c.name);
    EXPECT_EQ(line.BranchParams().RoadKey, 1);
    EXPECT_EQ(line.BranchParams().RoadName, "Демонстрационная");
    db.FillDistrictContent(line);
    ASSERT_EQ(line.BranchItemsCount(), c.items);
    EXPECT_EQ(line.BranchParams().Division, 1);
    std::vector<int> blocks;
    for (int i = 1; i < line.BranchItemsCount(); i += 2) {
      auto* haul = dynamic_cast<THaul*>(line.GetBranchItem(i));
      ASSERT_NE(haul, nullptr);
      ASSERT_EQ(haul->WaysCount(), 1);
      EXPECT_EQ(haul->GetWay(0)->Params().Name, c.way);
      blocks.push_back(haul->GetWay(0)->BlocksCount());
    }
    EXPECT_EQ(blocks, c.blocks);
    THaulWay* way = dynamic_cast<THaul*>(line.GetBranchItem(1))->GetWay(0);
    std::vector<int> translations, tonal;
    for (int b = 0; b < way->BlocksCount(); ++b) {
      translations.push_back(way->GetBlock(b)->TranslationsCount());
      tonal.push_back(way->GetBlock(b)->JTCsCount());
      EXPECT_EQ(way->GetBlock(b)->TCsCount() > 0, way->GetBlock(b)->Params().Tonal == 0) << b;
    }
    EXPECT_EQ(translations, c.translations);
    EXPECT_EQ(tonal, c.tonal);
    EXPECT_EQ(way->OtherObjectsCount(), c.others);
  }
}

TEST(DorvikFolder, AMissingFolderIsReported) {
  TDorvikDatabase db("/no/such/folder", "x");
  EXPECT_THROW(db.Connect(), EDorvikError);
  EXPECT_FALSE(db.Connected());
}

}  // namespace
}  // namespace orb
