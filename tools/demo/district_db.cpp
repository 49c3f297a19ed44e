/*
 * Writes a small Paradox database of five tables through pxlib: a railway, its districts, their
 * stations, and the block section and tonal points of the hauls between them. WriteParadoxTable
 * makes one whole table from a field list and rows of cells, and the row helpers below it lay out
 * the cells for the three longer tables. Cells meet fields by position alone, so a column moved in
 * a field list must be moved in its helper too. The tables refer to each other by plain numbers
 * that nothing here checks.
 */
#include "tools/demo/district_db.h"

extern "C" {
#include <paradox.h>
}

#include <cstdlib>
#include <cstring>

#include "platform/exception.h"

namespace orb {

// The enum's values are cast straight to pxlib's type codes, so a difference stops the build
// instead of giving a column the wrong type.
static_assert(static_cast<char>(TParadoxType::Alpha) == pxfAlpha && static_cast<char>(TParadoxType::Short) == pxfShort &&
              static_cast<char>(TParadoxType::Long) == pxfLong && static_cast<char>(TParadoxType::Number) == pxfNumber);

void WriteParadoxTable(const std::filesystem::path& file, const std::vector<TParadoxField>& fields,
                       const std::vector<std::vector<TParadoxCell>>& rows, const char* password) {
  PX_boot();
  pxdoc_t* d = PX_new();
  if (!d) throw Exception("pxlib: no table for " + file.string());
  // pxlib takes the field array and its names over.
  auto* f = static_cast<pxfield_t*>(std::malloc(sizeof(pxfield_t) * fields.size()));
  for (std::size_t i = 0; i < fields.size(); ++i) {
    f[i].px_fname = strdup(fields[i].Name);
    f[i].px_ftype = static_cast<char>(fields[i].Type);
    f[i].px_flen = fields[i].Length;
    f[i].px_fdc = 0;
  }
  if (PX_create_file(d, f, static_cast<int>(fields.size()), file.string().c_str(), pxfFileTypNonIndexDB) != 0) {
    PX_delete(d);
    throw Exception("pxlib: the table " + file.string() + " was not made");
  }
  PX_set_parameter(d, "tablename", file.stem().string().c_str());
  // Set before any record goes in; a null password leaves the table without one.
  if (password) PX_set_parameter(d, "password", password);
  // The target encoding first: setting it sets up the input conversion again.
  PX_set_parameter(d, "targetencoding", "CP1251");
  // Texts are handed over as UTF-8 and stored in one byte per letter: "Луговая" goes in as 14
  // bytes and takes 7 of its field's 40.
  PX_set_parameter(d, "inputencoding", "UTF-8");
  // A failed row does not end the loop: the remaining rows are still tried, and the table is
  // closed and freed before the exception is thrown.
  bool written = true;
  for (const auto& row : rows) {
    std::vector<pxval_t> values(fields.size());
    std::vector<pxval_t*> pointers;
    // Sized in full beforehand, like values, because the record keeps pointers into both until it
    // is inserted; growing either one in the loop could move what they point to.
    std::vector<std::string> texts(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
      pxval_t& v = values[i];
      std::memset(&v, 0, sizeof v);
      v.type = static_cast<char>(fields[i].Type);
      // A row may be shorter than the field list: three cells for five fields leave the last two
      // null. Here c is a copy that lasts for one pass of the loop, so its text is copied on into
      // texts before a pointer to it is kept.
      const TParadoxCell& c = i < row.size() ? row[i] : TParadoxCell{};
      if (std::holds_alternative<std::monostate>(c)) v.isnull = 1;
      // The cell's own type picks the union member while v.type comes from the field, so the two
      // must agree: long for Long and Short fields, double for Number, a string for Alpha. An
      // ordinate written as 5L instead of 5.0 would be stored wrongly.
      if (auto* x = std::get_if<long>(&c)) v.value.lval = *x;
      if (auto* x = std::get_if<double>(&c)) v.value.dval = *x;
      if (auto* x = std::get_if<std::string>(&c)) {
        texts[i] = *x;
        v.value.str.val = texts[i].data();
        v.value.str.len = static_cast<int>(texts[i].size());
      }
      pointers.push_back(&v);
    }
    if (PX_insert_record(d, pointers.data()) < 0) written = false;
  }
  PX_close(d);
  PX_delete(d);
  if (!written) throw Exception("pxlib: a row of " + file.string() + " was not written");
}

namespace {

constexpr auto A = TParadoxType::Alpha, S = TParadoxType::Short, L = TParadoxType::Long, N = TParadoxType::Number;
constexpr long kRailway = 1;
constexpr char kPassword[] = "qad_pln";  // the district database's own table password
const TParadoxCell null{};

std::vector<TParadoxCell> Station(long district, long number, const char* name, double entry, double axis,
                                  double depart) {
  // AXIS_OUT_STATION is left null and DIVIS_STATION is 1 for each station.
  return {kRailway, district, number, std::string(name), entry, axis, null, depart, 1L};
}

// A row of a haul's run of block section points: a translation (tr > 0) or
// the signal that ends the block section (tr = 0); tonal: "+".
std::vector<TParadoxCell> Point(long district, long station, long key, long signal, long tr, const char* tonal,
                                double ordinate) {
  return {kRailway, district, station, key, signal, tr, 50L, std::string("5"), std::string(tonal), std::string("1"),
          ordinate};
}

// The argument block is the key of a Point row, which ties the tonal point to its block section;
// key is the tonal point's own number.
std::vector<TParadoxCell> Tonal(long district, long station, long block, long key, const char* kind, long freq,
                                double ordinate) {
  return {kRailway, district, station, block, key, std::string(kind), freq, ordinate};
}

}  // namespace

void WriteDemoDistricts(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  WriteParadoxTable(folder / "RAILWAY.DB", {{"NUM_RAILWAY", L, 4}, {"NAME_RAILWAY", A, 40}},
                    {{kRailway, std::string("Демонстрационная")}}, kPassword);
  WriteParadoxTable(folder / "DISTRICT.DB", {{"NUM_RAILWAY", L, 4}, {"NUM_DISTRICT", L, 4}, {"TRACT_TYPE", A, 20}},
                    {{kRailway, 1L, std::string("переменная")}, {kRailway, 2L, std::string("автономная")}}, kPassword);
  WriteParadoxTable(folder / "STATION.DB",
                    {{"NUM_RAILWAY", L, 4}, {"NUM_DISTRICT", L, 4}, {"NUM_STATION", L, 4}, {"NAME_STATION", A, 40},
                     {"ENTRY_TO_STATION", N, 8}, {"AXIS_IN_STATION", N, 8}, {"AXIS_OUT_STATION", N, 8},
                     {"DEPART_TO_STAGE", N, 8}, {"DIVIS_STATION", S, 2}},
                    {Station(1, 101, "Луговая", 4.9, 5.0, 5.1), Station(1, 102, "Озёрная", 7.9, 8.0, 8.1),
                     Station(1, 103, "Каменка", 10.9, 11.0, 11.1), Station(2, 201, "Сосновка", 20.9, 21.0, 21.1),
                     Station(2, 202, "Берёзовка", 23.9, 24.0, 24.1)},
                    kPassword);
  // Each point belongs to the station its haul leaves. From station 101, left at 5.1, signal 1
  // ends its section at 6.6 after translations at 5.6 and 6.1, and the tonal section of signal 3
  // ends at 7.9, the entry ordinate of station 102.
  WriteParadoxTable(folder / "TC_STG_B.DB",
                    {{"NUM_RAILWAY", L, 4}, {"NUM_DISTRICT", L, 4}, {"NUM_STATION", L, 4}, {"NUM_TC_STAGE_B", L, 4},
                     {"NUM_SIGNAL", S, 2}, {"NUM_TRANSL", S, 2}, {"FREQ_TC_STAGE", S, 2}, {"KPT_TC_STAGE", A, 4},
                     {"ABT_TC_STAGE", A, 2}, {"DIVIS_TC_STAGE", A, 6}, {"DISTANT_TC_STAGE", N, 8}},
                    {Point(1, 101, 1101, 1, 1, "", 5.6), Point(1, 101, 1102, 1, 2, "", 6.1),
                     Point(1, 101, 1103, 1, 0, "", 6.6), Point(1, 101, 1104, 3, 0, "+", 7.9),
                     Point(1, 102, 1201, 5, 0, "", 9.5), Point(1, 102, 1202, 7, 0, "", 10.9),
                     Point(2, 201, 2101, 2, 0, "", 22.5), Point(2, 201, 2102, 4, 0, "+", 23.9)},
                    kPassword);
  // Only the two points marked "+" above, 1104 and 2102, have rows here, and the ordinates lie
  // within their sections: 7.0 to 7.9 after the signal at 6.6, and 23.2 to 23.9 after the one at
  // 22.5. Row order is not track order, as 7.5 stands before 7.3.
  WriteParadoxTable(folder / "ABTSTG_B.DB",
                    {{"NUM_RAILWAY", L, 4}, {"NUM_DISTRICT", L, 4}, {"NUM_STATION", L, 4}, {"NUM_TC_STAGE_B", L, 4},
                     {"NUM_ABT", L, 4}, {"KIND_ABT_B", A, 4}, {"FREQ_ABT", S, 2}, {"DISTANT_ABT", N, 8}},
                    {Tonal(1, 101, 1104, 1, "Г", 420, 7.0), Tonal(1, 101, 1104, 2, "Р", 420, 7.5),
                     Tonal(1, 101, 1104, 3, "П", 8, 7.3), Tonal(1, 101, 1104, 4, "Р", 480, 7.9),
                     Tonal(2, 201, 2102, 5, "Г", 580, 23.2), Tonal(2, 201, 2102, 6, "Р", 720, 23.9)},
                    kPassword);
}

}  // namespace orb
