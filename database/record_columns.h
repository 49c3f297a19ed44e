// The stored records of the railway-object database, each described once: the
// table a record lives in and, column by column, the member of the record's
// Params structure that holds it. The kind of a column follows from its
// member (a 16-, 32- or 64-bit integer, a number, a text with its capacity).
//
// Whoever reads or writes a record walks its description: ReadColumns fills a
// record from the fields of a row, ColumnArgs gives the arguments of a named
// insert or update text in the order its placeholders name the columns. What
// is not a column of the table (a parent's road name, a value derived from
// others) stays with the code that knows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "database/firebird.h"
#include "database/sql_command.h"
#include "model/rail_objects.h"

namespace orb::records {

template <class P>
struct TColumn {
  using Member = std::variant<std::int16_t P::*, std::int32_t P::*, std::int64_t P::*, float P::*, std::string P::*>;
  std::string Name;
  Member Field;
  std::size_t Capacity = 0;  // a text's characters at the most
};

template <class P>
struct TRecordTable {
  const char* Table;
  std::vector<TColumn<P>> Columns;
};

// The stored records, each taken from the description of its parameter list
// (model/rail_objects_fields.h).
const TRecordTable<TBranchParams>& BranchLines();         // BRANCH_LINES
const TRecordTable<TStationParams>& Stations();           // STATIONS
const TRecordTable<TBranchNodeParams>& BranchNodes();     // BRANCH_NODES
const TRecordTable<THaulParams>& Hauls();                 // HAULS
const TRecordTable<THaulWayParams>& HaulWays();           // HAUL_WAYS
const TRecordTable<TBlockParams>& Blocks();               // BLOCKS
const TRecordTable<TTranslationParams>& Translations();   // BLOCK_TRANSLATIONS
const TRecordTable<TJTCParams>& JTCs();                   // JTCS
const TRecordTable<TSautParams>& SautPoints();            // SAUT_POINTS
const TRecordTable<TOtherObjectParams>& OtherObjects();   // OTHER_OBJECTS
const TRecordTable<TNodesDirectionParams>& Directions();  // NODES_DIRECTIONS
const TRecordTable<TKilometerParams>& Kilometres();       // KILOMETRES
const TRecordTable<TRouteParams>& Routes();               // ROUTES
const TRecordTable<TBlockResultsParams>& BlockResults();  // BLOCKS_RESULTS
const TRecordTable<TALSNResultsParams>& ALSNResults();    // ALSN_RESULTS
const TRecordTable<TALSENResultsParams>& ALSENResults();  // ALSEN_RESULTS
const TRecordTable<TJTCResultsParams>& JTCResults();      // JTC_RESULTS
const TRecordTable<TSautResultsParams>& SautResults();    // SAUT_RESULTS
const TRecordTable<TJointsParams>& Joints();              // JOINTS
const TRecordTable<TKPTChangeParams>& KPTChanges();       // KPT
const TRecordTable<TOrdinJumpParams>& OrdinJumps();       // ORDIN_JUMPS
const TRecordTable<TALSNFallParams>& ALSNFalls();         // ALSN_FALLS

// The column each placeholder of a named insert or update text stands for,
// in order: an insert's column list matched with its values (a value that is
// no placeholder names nothing), an update's "COLUMN = placeholder" pairs,
// its where clause included; the names in capitals. ESqlFormatError for any
// other text, or for a placeholder that no column names.
std::vector<std::string> PlaceholderColumns(std::string_view text);

namespace detail {
inline void Assign(std::int16_t& v, const FbField& f, std::size_t) { v = f.AsShort(); }
inline void Assign(std::int32_t& v, const FbField& f, std::size_t) { v = f.AsInteger(); }
inline void Assign(std::int64_t& v, const FbField& f, std::size_t) { v = f.AsInt64(); }
inline void Assign(float& v, const FbField& f, std::size_t) { v = static_cast<float>(f.AsDouble()); }
inline void Assign(std::string& v, const FbField& f, std::size_t capacity) { v = FixedText(f.AsString(), capacity); }
[[noreturn]] void NoSuchColumn(const char* table, std::string_view column);

// Fills the member a column names from a field of a row.
template <class P>
struct TReadMember {
  P& Record;
  const FbField& Field;
  std::size_t Capacity;
  template <class T>
  void operator()(T P::*member) const {
    Assign(Record.*member, Field, Capacity);
  }
};

// Adds the value of the member a column names to statement arguments.
template <class P>
struct TMemberArg {
  const P& Record;
  std::vector<SqlArg>& Args;
  template <class T>
  void operator()(T P::*member) const {
    Args.emplace_back(Record.*member);
  }
};

// Copies the member a column names from one record into another.
template <class P>
struct TCopyMember {
  P& To;
  const P& From;
  template <class T>
  void operator()(T P::*member) const {
    To.*member = From.*member;
  }
};
}  // namespace detail

// The table's column of that name (NoSuchColumn when it has none).
template <class P>
const TColumn<P>& ColumnNamed(const TRecordTable<P>& table, std::string_view name) {
  for (const TColumn<P>& c : table.Columns)
    if (c.Name == name) return c;
  detail::NoSuchColumn(table.Table, name);
}

// Fills every column of the record from a row; Field(name) gives the row's
// field of that name.
template <class P, class FieldOf>
void ReadColumns(const TRecordTable<P>& table, FieldOf Field, P& record) {
  for (const TColumn<P>& c : table.Columns)
    std::visit(detail::TReadMember<P>{record, Field(c.Name.c_str()), c.Capacity}, c.Field);
}

// The arguments of a named insert or update text, each from the record's
// column its placeholder names (see PlaceholderColumns).
template <class P>
std::vector<SqlArg> ColumnArgs(std::string_view text, const TRecordTable<P>& table, const P& record) {
  std::vector<SqlArg> args;
  for (const std::string& name : PlaceholderColumns(text))
    std::visit(detail::TMemberArg<P>{record, args}, ColumnNamed(table, name).Field);
  return args;
}

// The statement of a named insert or update text for the record.
template <class P>
SqlCommand RecordStatement(std::string_view text, const TRecordTable<P>& table, const P& record) {
  return SqlFormat(text, ColumnArgs(text, table, record));
}

}  // namespace orb::records
