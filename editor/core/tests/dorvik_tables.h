// Tables of the outside district database written with pxlib for the tests
// (the shipped district database's writer), password-protected as the
// district database is, and the small district
// database of the tests: railway 10 "Северная"; district 1 (odd): Альфа,
// Бета, Вега (the axis changes at Вега), Гамма, Дельта, with block sections,
// translations and tonal circuits after Альфа and Бета; district 2 (even):
// one station only.
#pragma once
extern "C" {
#include <paradox.h>
}
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/core/dorvik_import.h"
#include "tools/demo/district_db.h"

namespace orb::dorviktest {

namespace fs = std::filesystem;

using Cell = TParadoxCell;
using Field = TParadoxField;

// A table written with pxlib: fields, rows, the password of its encryption.
inline void WriteTable(const fs::path& file, const std::vector<Field>& fields, const std::vector<std::vector<Cell>>& rows,
                       const char* password = TDorvikDatabase::kDefaultTablePassword) {
  ASSERT_NO_THROW(WriteParadoxTable(file, fields, rows, password));
}

inline constexpr TParadoxType A = TParadoxType::Alpha, L = TParadoxType::Long, S = TParadoxType::Short,
                              N = TParadoxType::Number;
inline const Cell null{};

inline void WriteDistrictTables(const fs::path& dir_) {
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

}  // namespace orb::dorviktest
