// The outside district database: Paradox tables made by the test with pxlib
// (password-protected as the district database is), listed as district
// segments and built into branch lines; a wrong password, a missing table and
// a damaged file give clear errors and leave nothing half-built.
#include <gtest/gtest.h>
extern "C" {
#include <paradox.h>
}

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <variant>

#include "branches/branch_lines_catalogue.h"
#include "editor/core/dorvik_import.h"
#include "model/rail_objects.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

namespace fs = std::filesystem;

using Cell = std::variant<std::monostate, long, double, std::string>;
struct Field {
  const char* name;
  char type;
  int len;
};

// A table written with pxlib: fields, rows, the password of its encryption.
void WriteTable(const fs::path& file, const std::vector<Field>& fields, const std::vector<std::vector<Cell>>& rows,
                const char* password = TDorvikDatabase::kDefaultTablePassword) {
  PX_boot();
  pxdoc_t* d = PX_new();
  auto* f = static_cast<pxfield_t*>(std::malloc(sizeof(pxfield_t) * fields.size()));
  for (std::size_t i = 0; i < fields.size(); ++i) {
    f[i].px_fname = strdup(fields[i].name);
    f[i].px_ftype = fields[i].type;
    f[i].px_flen = fields[i].len;
    f[i].px_fdc = 0;
  }
  ASSERT_EQ(PX_create_file(d, f, static_cast<int>(fields.size()), file.string().c_str(), pxfFileTypNonIndexDB), 0);
  PX_set_parameter(d, "tablename", file.stem().string().c_str());
  if (password) PX_set_parameter(d, "password", password);
  // The target encoding first: setting it sets up the input conversion again.
  PX_set_parameter(d, "targetencoding", "CP1251");
  PX_set_parameter(d, "inputencoding", "UTF-8");
  for (const auto& row : rows) {
    std::vector<pxval_t> values(fields.size());
    std::vector<pxval_t*> pointers;
    std::vector<std::string> texts(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
      pxval_t& v = values[i];
      std::memset(&v, 0, sizeof v);
      v.type = fields[i].type;
      const Cell& c = row[i];
      if (std::holds_alternative<std::monostate>(c)) v.isnull = 1;
      if (auto* x = std::get_if<long>(&c)) v.value.lval = *x;
      if (auto* x = std::get_if<double>(&c)) v.value.dval = *x;
      if (auto* x = std::get_if<std::string>(&c)) {
        texts[i] = *x;
        v.value.str.val = texts[i].data();
        v.value.str.len = static_cast<int>(texts[i].size());
      }
      pointers.push_back(&v);
    }
    ASSERT_GE(PX_insert_record(d, pointers.data()), 0);
  }
  PX_close(d);
  PX_delete(d);
}

constexpr char A = pxfAlpha, L = pxfLong, S = pxfShort, N = pxfNumber;
const Cell null{};

// Railway 10 "Северная". District 1 (odd): А, Б, В (the axis changes at В),
// Г, Д. District 2 (even): one station only.
class DorvikTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterRailObjectClasses();
    dir_ = tmp_.Path() / "dorvik";
    fs::create_directories(dir_);
    WriteTable(dir_ / "DISTRICT.DB", {{"NUM_RAILWAY", L, 4}, {"NUM_DISTRICT", L, 4}, {"TRACT_TYPE", A, 20}},
               {{10L, 1L, std::string("переменная")}, {10L, 2L, std::string("автономная")}});
    WriteTable(dir_ / "RAILWAY.DB", {{"NUM_RAILWAY", L, 4}, {"NAME_RAILWAY", A, 40}},
               {{10L, std::string("Северная")}});
    auto st = [](long d, long n, const char* name, double entry, double in, Cell out, double depart) {
      return std::vector<Cell>{10L, d, n, std::string(name), entry, in, out, depart, 7L};
    };
    WriteTable(dir_ / "station.db",  // the letter case of a file name does not matter
               {{"NUM_RAILWAY", L, 4}, {"NUM_DISTRICT", L, 4}, {"NUM_STATION", L, 4}, {"NAME_STATION", A, 40},
                {"ENTRY_TO_STATION", N, 8}, {"AXIS_IN_STATION", N, 8}, {"AXIS_OUT_STATION", N, 8},
                {"DEPART_TO_STAGE", N, 8}, {"DIVIS_STATION", S, 2}},
               {st(1, 101, "Альфа", 9.9, 10.0, null, 10.1), st(1, 102, "Бета", 11.9, 12.0, null, 12.1),
                st(1, 103, "Вега", 13.9, 14.0, 20.0, 20.1), st(1, 104, "Гамма", 21.9, 22.0, null, 22.1),
                st(1, 105, "Дельта", 23.9, 24.0, null, 24.1), st(2, 201, "Одна", 1.0, 1.1, null, 1.2)});
    auto tc = [](long station, long key, long sig, long tr, const char* abt, double distant) {
      return std::vector<Cell>{10L, 1L, station, key, sig, tr, 50L, std::string("5"), std::string(abt),
                               std::string("7"), distant};
    };
    WriteTable(dir_ / "TC_STG_B.DB",
               {{"NUM_RAILWAY", L, 4}, {"NUM_DISTRICT", L, 4}, {"NUM_STATION", L, 4}, {"NUM_TC_STAGE_B", L, 4},
                {"NUM_SIGNAL", S, 2}, {"NUM_TRANSL", S, 2}, {"FREQ_TC_STAGE", S, 2}, {"KPT_TC_STAGE", A, 4},
                {"ABT_TC_STAGE", A, 2}, {"DIVIS_TC_STAGE", A, 6}, {"DISTANT_TC_STAGE", N, 8}},
               {tc(101, 1001, 3, 1, "", 10.4), tc(101, 1002, 3, 2, "", 10.7), tc(101, 1003, 3, 0, "", 11.0),
                tc(101, 1004, 1, 0, "+", 11.9), tc(102, 1005, 5, 0, "+", 13.9)});
    auto abt = [](long station, long block, long key, const char* kind, long freq, double distant) {
      return std::vector<Cell>{10L, 1L, station, block, key, std::string(kind), freq, distant};
    };
    WriteTable(dir_ / "ABTSTG_B.DB",
               {{"NUM_RAILWAY", L, 4}, {"NUM_DISTRICT", L, 4}, {"NUM_STATION", L, 4}, {"NUM_TC_STAGE_B", L, 4},
                {"NUM_ABT", L, 4}, {"KIND_ABT_B", A, 4}, {"FREQ_ABT", S, 2}, {"DISTANT_ABT", N, 8}},
               {abt(101, 1004, 1, "Г", 420, 11.3), abt(101, 1004, 2, "Р", 480, 11.3),  // zero length: skipped
                abt(101, 1004, 3, "Р", 580, 11.9), abt(101, 1004, 4, "П", 8, 11.5)});
  }
  std::vector<std::string> Names() {
    std::vector<std::string> r;
    for (int i = 0; i < branches_.DorvikDistrictsCount(); ++i) r.push_back(branches_.GetDorvikDistrict(i)->BranchParams().Name);
    return r;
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
  TBranchLine* first = branches_.GetDorvikDistrict(0);
  EXPECT_EQ(first->BranchParams().BranchKey, 1);
  EXPECT_EQ(first->BranchParams().RoadKey, 10);
  EXPECT_EQ(first->BranchParams().RoadName, "Северная");
  EXPECT_EQ(first->BranchParams().Even, 0);
  EXPECT_EQ(first->BranchParams().DirKey, 1);  // the first station has no out axis
  EXPECT_EQ(first->RouteParams().RouteKey, 101);
  EXPECT_EQ(first->SessionParams().SnKey, 103);
  EXPECT_EQ(branches_.GetDorvikDistrict(1)->BranchParams().DirKey, 0);

  TORBBranches filtered;
  db.GetDistricts(filtered, 0, "вега -");
  ASSERT_EQ(filtered.DorvikDistrictsCount(), 1);
  EXPECT_EQ(filtered.GetDorvikDistrict(0)->BranchParams().Name, "Вега - Дельта");
  TORBBranches otherRoad;
  db.GetDistricts(otherRoad, 11, "");
  EXPECT_EQ(otherRoad.DorvikDistrictsCount(), 0);
}

TEST_F(DorvikTest, ASegmentBecomesABranchWithBlocksAndCircuits) {
  TDorvikDatabase db(dir_, TDorvikDatabase::kDefaultTablePassword);
  db.Connect();
  db.GetDistricts(branches_, 0, "");
  TBranchLine& line = *branches_.GetDorvikDistrict(0);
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
  {
    TDorvikDatabase db(dir_, "не тот");
    db.Connect();
    try {
      db.GetDistricts(branches_, 0, "");
      FAIL() << "a wrong password was accepted";
    } catch (const EDorvikError& e) {
      EXPECT_EQ(std::string(e.what()), "Неверный пароль таблицы DISTRICT!");
    }
    EXPECT_EQ(branches_.DorvikDistrictsCount(), 0);
  }
  TDorvikDatabase db(dir_, TDorvikDatabase::kDefaultTablePassword);
  db.Connect();
  db.GetDistricts(branches_, 0, "");
  TBranchLine& line = *branches_.GetDorvikDistrict(0);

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

TEST(DorvikFolder, AMissingFolderIsReported) {
  TDorvikDatabase db("/no/such/folder", "x");
  EXPECT_THROW(db.Connect(), EDorvikError);
  EXPECT_FALSE(db.Connected());
}

}  // namespace
}  // namespace orb
