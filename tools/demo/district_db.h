// The district database shipped beside the programs: a small outside
// district database (Dorvik) whose tables are Paradox files written with
// pxlib, for a first import into the editor. Its railway and division are the
// demo database's, so that a district saved as a branch file loads into it.
//
//   railway 1 "Демонстрационная", division 1:
//   district 1 (odd, way "I"): Луговая 5,0 - Озёрная 8,0 - Каменка 11,0 km;
//     after Луговая block section 1 with translations 1 and 2, then the tonal
//     block section 3 with its tonal circuits and a crossing; after Озёрная
//     block sections 5 and 7;
//   district 2 (even, way "II"): Сосновка 21,0 - Берёзовка 24,0 km with block
//     section 2 and the tonal block section 4.
//
// The same writer makes the tables of the reader's tests.
#pragma once

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace orb {

// The kinds of field the district tables use (Paradox field types).
enum class TParadoxType : char { Alpha = 0x01, Short = 0x03, Long = 0x04, Number = 0x06 };
struct TParadoxField {
  const char* Name;
  TParadoxType Type;
  int Length;
};
// A value: empty, a whole number, a number, or a text (UTF-8, stored in the
// tables' code page 1251).
using TParadoxCell = std::variant<std::monostate, long, double, std::string>;

// Writes one table file, encrypted with the password when one is given;
// raises Exception naming the file when pxlib refuses it or a row.
void WriteParadoxTable(const std::filesystem::path& file, const std::vector<TParadoxField>& fields,
                       const std::vector<std::vector<TParadoxCell>>& rows, const char* password);

// Writes the shipped district database's tables into Folder (made when
// missing), with the password the district database is installed with.
void WriteDemoDistricts(const std::filesystem::path& folder);

}  // namespace orb
