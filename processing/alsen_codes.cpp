/*
 * Turns an 8-bit code into display texts for three line types. Compact constant tables are
 * expanded once, on first use, into 256 ready rows of strings per line type, and later queries
 * return references or copies of these cells. Two of the tables are addressed by the high digit
 * and a group of the low digit, the third by the low digit alone. The text functions pick a column
 * of the row, while the digit texts come straight from the code. The one piece of changeable state
 * is the default line type.
 */
#include "processing/alsen_codes.h"

#include <vector>

#include "platform/format.h"

namespace orb {
namespace {

// The group of a low digit: 0 = A {1,2,3,4}, 1 = B {5,7,8,D}, 2 = C {6,A,B,C},
// -1 for the digits without a row (0, 9, E, F).
int LowGroup(int low) {
  // The group is the column index in kMoscow and kSochi, so it must stay within 0..2 or be -1,
  // which SignedCell tests before indexing.
  switch (low) {
    case 0x1: case 0x2: case 0x3: case 0x4: return 0;
    case 0x5: case 0x7: case 0x8: case 0xD: return 1;
    case 0x6: case 0xA: case 0xB: case 0xC: return 2;
    default: return -1;
  }
}

// Blocks is text because it may be "-". An empty cell is marked by Sign alone, since "-" is a real
// sign that gets a row.
struct MoscowCell {
  const char* Sign;  // nullptr: no row
  const char* Blocks;
  int Speeds[6];
};

constexpr MoscowCell kNone{nullptr, nullptr, {0, 0, 0, 0, 0, 0}};
#define ALL6(v) {v, v, v, v, v, v}

// Per high digit: groups A, B, C.
const MoscowCell kMoscow[16][3] = {
    {{"-", "-", ALL6(0)}, {"=", "3", {120, 100, 100, 100, 100, 90}}, kNone},
    {kNone, {"=", "2", {120, 120, 120, 120, 120, 80}}, {"-", "-", ALL6(20)}},
    {{"=", "1", ALL6(20)}, {"=", "3", {140, 120, 120, 120, 120, 80}}, {"<", "1", ALL6(20)}},
    {{"=", "1", ALL6(25)}, {"=", "3", {120, 120, 120, 120, 120, 90}}, {"<", "1", ALL6(25)}},
    {{"=", "2", ALL6(25)}, {"=", "2", {140, 140, 140, 140, 120, 90}}, {"<", "2", ALL6(25)}},
    {{"=", "1", ALL6(40)}, {"=", "3", {140, 140, 140, 140, 120, 90}}, {"<", "1", ALL6(40)}},
    {{"=", "2", ALL6(40)}, {"=", "4", {160, 140, 140, 140, 120, 90}}, {"<", "2", ALL6(40)}},
    {{"=", "1", ALL6(60)}, {"=", "3", {160, 160, 160, 140, 120, 90}}, {"<", "1", ALL6(60)}},
    {{"=", "2", ALL6(60)}, {"=", "4", {160, 160, 160, 140, 120, 90}}, {"<", "2", ALL6(60)}},
    {{"=", "1", {80, 80, 80, 80, 80, 60}}, {"=", "5", {180, 160, 160, 140, 120, 90}}, {"<", "1", {80, 80, 80, 80, 80, 60}}},
    {{"=", "2", {80, 80, 80, 80, 80, 60}}, {"=", "4", {180, 180, 160, 140, 120, 90}}, {"<", "2", {80, 80, 80, 80, 80, 60}}},
    {{"=", "2", ALL6(80)}, {"=", "5", {200, 180, 160, 140, 120, 90}}, {"<", "2", ALL6(80)}},
    {{"=", "2", {100, 100, 100, 100, 100, 70}}, {"=", "5", {200, 200, 160, 140, 120, 90}}, {"=", "2", {100, 100, 100, 100, 100, 70}}},
    {{"=", "3", {100, 100, 100, 100, 100, 70}}, {"=", "5", {220, 200, 160, 140, 120, 90}}, {"=", "3", {100, 100, 100, 100, 100, 70}}},
    {{"=", "2", {100, 100, 100, 100, 100, 80}}, {"=", "5", {235, 200, 160, 140, 120, 90}}, {"<", "2", {120, 120, 120, 120, 120, 80}}},
    {{"=", "3", {100, 100, 100, 100, 100, 80}}, {"=", "5", {250, 200, 160, 140, 120, 90}}, {"<", "3", {120, 120, 120, 120, 120, 90}}},
};
#undef ALL6

// Per low digit: sign, free blocks, speed.
const char* const kAlpika[16][3] = {
    {"-", "-", "-"},   {"-", "0", "0"},   {"-", "-", "20"},  {"<", "1", "50"},
    {"=", "1", "80"},  {"<", "2", "50"},  {"=", "2", "120"}, {"<", "3", "50"},
    {"=", "3", "140"}, {"-", "-", "-"},   {"<", "4", "50"},  {"=", "4", "140"},
    {"<", "5", "50"},  {"=", "5", "140"}, {"<", "1", "50"},  {"-", "-", "-"},
};

// A zero in Blocks is a real number and is shown as "0", which is why the dash needs -1; in Speed
// the zero itself stands for the dash.
struct SochiCell {
  const char* Sign;  // nullptr: no row
  int Blocks;        // -1: "-"
  int Speed;         // the speed number V1..V4; 0: "-"
};

// Per high digit: groups A, B, C.
const SochiCell kSochi[16][3] = {
    {{"=", 0, 0}, {"<", 1, 1}, {"=", 5, 1}},       {{"=", -1, 0}, {"<", 1, 2}, {"=", 5, 2}},
    {{"=", 1, 1}, {"<", 1, 3}, {"=", 5, 3}},       {{"=", 1, 2}, {"<", 1, 4}, {"=", 6, 1}},
    {{"=", 1, 3}, {"<", 2, 1}, {"=", 6, 2}},       {{"=", 2, 1}, {"<", 2, 2}, {"=", 6, 3}},
    {{"=", 2, 2}, {"<", 2, 3}, {"=", 7, 1}},       {{"=", 2, 3}, {"<", 2, 4}, {"=", 7, 2}},
    {{"=", 2, 4}, {"<", 3, 1}, {"=", 7, 3}},       {{"=", 3, 1}, {"<", 3, 2}, {"=", 8, 1}},
    {{"=", 3, 2}, {nullptr, 0, 0}, {"=", 8, 2}},   {{"=", 3, 3}, {nullptr, 0, 0}, {"=", 8, 3}},
    {{"=", 3, 4}, {nullptr, 0, 0}, {"=", 9, 1}},   {{"=", 4, 1}, {nullptr, 0, 0}, {"=", 9, 2}},
    {{"=", 4, 2}, {nullptr, 0, 0}, {"=", 10, 1}},  {{"=", 4, 3}, {nullptr, 0, 0}, {"=", 10, 2}},
};

// The cell of a code (the row of its high nibble, the column of its low
// nibble's group) with its sign put in the row's first column; nullptr when
// the low nibble has no group or the cell is empty.
template <class TCell>
const TCell* SignedCell(const TCell (&Table)[16][3], int code, TALSENCodeRow& row) {
  // The code must be 0..255, as code >> 4 indexes 16 rows unchecked. 0x35 gives row 3 and, for low
  // digit 5, column 1. On nullptr the row is left untouched.
  const int group = LowGroup(code & 0xF);
  if (group < 0) return nullptr;
  const TCell& cell = Table[code >> 4][group];
  if (!cell.Sign) return nullptr;
  row[0] = cell.Sign;
  return &cell;
}

// Fills all nine columns, or leaves all of them empty when the code has no cell. For 0x35 the
// speeds are 120 five times and then 90.
TALSENCodeRow MoscowRow(int code) {
  TALSENCodeRow row;
  const MoscowCell* found = SignedCell(kMoscow, code, row);
  if (!found) return row;
  const MoscowCell& cell = *found;
  row[1] = cell.Blocks;
  bool same = true;
  for (int i = 0; i < 6; ++i) {
    row[2 + i] = IntToStr(cell.Speeds[i]);
    same = same && cell.Speeds[i] == cell.Speeds[0];
  }
  // Equal speeds are shown once: 0x31 gives "25" in column 8, while 0x35 gives
  // "120/120/120/120/120/90".
  if (same) {
    row[8] = row[2];
  } else {
    for (int i = 0; i < 6; ++i) row[8] += (i ? "/" : "") + row[2 + i];
  }
  return row;
}

// The high digit plays no part here: 0x14 and 0xF4 both give "=", "1", "80". Columns 3 to 8 stay
// empty, so the speed has to be read from column 2.
TALSENCodeRow AlpikaRow(int code) {
  TALSENCodeRow row;
  for (int i = 0; i < 3; ++i) row[i] = kAlpika[code & 0xF][i];
  return row;
}

TALSENCodeRow SochiRow(int code) {
  TALSENCodeRow row;
  const SochiCell* found = SignedCell(kSochi, code, row);
  if (!found) return row;
  const SochiCell& cell = *found;
  row[1] = cell.Blocks < 0 ? std::string("-") : IntToStr(cell.Blocks);
  // The speed text repeats the block count: 0x21 has one free block and speed number 1, which
  // gives "V1 при 1 б/у".
  row[2] = cell.Speed == 0 ? std::string("-")
                           : "V" + IntToStr(cell.Speed) + " при " + IntToStr(cell.Blocks) + " б/у";
  return row;
}

using TableRows = std::vector<TALSENCodeRow>;

// The tables live in a function-local static, so they are built once, even with concurrent first
// calls, and references to their rows stay valid until the program ends.
const TableRows& Rows(TALSENTable table) {
  static const std::array<TableRows, 3> tables = [] {
    std::array<TableRows, 3> t;
    for (auto& rows : t) rows.resize(256);
    for (int code = 0; code < 256; ++code) {
      t[0][code] = MoscowRow(code);
      t[1][code] = AlpikaRow(code);
      t[2][code] = SochiRow(code);
    }
    return t;
  }();
  const int index = static_cast<int>(table);
  // A value outside the enum falls back to the first table instead of indexing past the array.
  return tables[index >= 0 && index < 3 ? index : 0];
}

TALSENTable gDefaultTable = TALSENTable::entblMoscowSPB;

// Takes the whole code besides the digit so that the negative marks win: the low four bits of -1
// would otherwise read as "F".
std::string NibbleText(int code, int nibble) {
  if (code == -2) return "Шум";
  if (code == -1) return "Нет";
  if (code < 0) return {};
  return Format("%1X", {nibble});
}

}  // namespace

std::string ALSENTableName(TALSENTable table) {
  switch (table) {
    case TALSENTable::entblMoscowSPB: return "Москва - СПб";
    case TALSENTable::entblAdlerAlpika: return "Адлер - Альпика";
    case TALSENTable::entblAdlerSochi: return "Адлер - Сочи";
  }
  return {};
}

const TALSENCodeRow& ALSENCodeRow(TALSENTable table, int code) {
  // Static because the function returns a reference; a local empty row would be gone on return.
  static const TALSENCodeRow kEmpty;
  if (code < 0 || code > 255) return kEmpty;
  return Rows(table)[code];
}

TALSENTable ALSENDefaultTable() { return gDefaultTable; }
// Default arguments are evaluated at each call, so a change takes effect in the next call that
// names no table.
void SetALSENDefaultTable(TALSENTable table) { gDefaultTable = table; }

std::string ALSENCodeHighText(int code) { return NibbleText(code, (code >> 4) & 0xF); }
std::string ALSENCodeLowText(int code) { return NibbleText(code, code & 0xF); }
// Code 0 is not valid although ALSENCodeRow has a row for it. There is no upper limit here: 256
// passes but has an empty row.
bool ALSENCodeValid(int code) { return code > 0; }

std::string ALSENCodeSignText(int code, TALSENTable table) { return ALSENCodeRow(table, code)[0]; }
std::string ALSENCodeBlocksText(int code, TALSENTable table) { return ALSENCodeRow(table, code)[1]; }

std::string ALSENCodeSpeedText(int code, int type, TALSENTable table) {
  if (code < 0) return {};
  // The other two line types keep their only speed text in column 2, which is where type 1 leads;
  // column 8 is empty for them.
  if (table != TALSENTable::entblMoscowSPB) type = 1;
  // Types 1..6 map to columns 2..7. For 0x35 on the Moscow table type 6 gives "90", and type 0
  // gives the joined speeds.
  const int column = type >= 1 && type <= 6 ? 1 + type : 8;
  return ALSENCodeRow(table, code)[column];
}

}  // namespace orb
