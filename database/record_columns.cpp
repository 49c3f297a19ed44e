/*
 * Turns the parameter lists of the model into table descriptions, and finds out from a statement's
 * text which columns its placeholders stand for. A description is built at the first call of its
 * accessor and shared from then on. The text side is a small scanner, not an SQL parser: it knows
 * quotes, parentheses, commas and '=', and throws ESqlFormatError where it cannot tie a
 * placeholder to a column. The two sides meet by column name, in capitals, when arguments are
 * gathered for a statement.
 */
#include "database/record_columns.h"

#include <cctype>

#include "model/rail_objects_results_fields.h"
#include "platform/format.h"

namespace orb::records {

namespace {

// A kind's table columns are the fields of its parameter list that are
// columns, each under its own column name or its key in capitals.
template <class P>
TRecordTable<P> ColumnsOf(const char* table, const TParamTable<P>& fields) {
  TRecordTable<P> t{table, {}};
  for (const TParamField<P>& f : fields) {
    // A field so marked belongs to the parameter list but not to the table; left in, it would be
    // asked of every row read.
    if (f.Flags & pfNoColumn) continue;
    TColumn<P> column{f.Column ? std::string(f.Column) : UpperCase(f.Key), {}};
    // The field's variant and the column's are separate types, so the member pointer is unpacked
    // and stored again; a member type that TColumn::Member cannot hold fails to compile.
    std::visit([&](auto member) { column.Field = member; }, f.Member);
    // Only a text takes its Digits as a capacity, the limit ReadColumns passes on to FixedText;
    // for the other kinds it stays 0 and is ignored.
    if (std::holds_alternative<std::string P::*>(f.Member)) column.Capacity = static_cast<std::size_t>(f.Digits);
    t.Columns.push_back(std::move(column));
  }
  return t;
}

// Each record type is stored in one table.
template <class P>
const TRecordTable<P>& Stored(const char* table, const TParamTable<P>& fields) {
  // One static for each P, not for each table name: a second call with the same P and another
  // table would get the first description back. A further table therefore needs a Params type of
  // its own. The references handed out stay good until the program ends.
  static const TRecordTable<P> t = ColumnsOf(table, fields);
  return t;
}

template <class P>
const TRecordTable<P>& Measurement(const char* table) {
  return Stored(table, KindInfo<P>().Fields);
}

}  // namespace

const TRecordTable<TBranchParams>& BranchLines() { return Stored("BRANCH_LINES", BranchFields()); }
const TRecordTable<TStationParams>& Stations() { return Stored("STATIONS", StationFields()); }
const TRecordTable<TBranchNodeParams>& BranchNodes() { return Stored("BRANCH_NODES", BranchNodeFields()); }
const TRecordTable<THaulParams>& Hauls() { return Stored("HAULS", HaulFields()); }
const TRecordTable<THaulWayParams>& HaulWays() { return Stored("HAUL_WAYS", HaulWayFields()); }
const TRecordTable<TBlockParams>& Blocks() { return Stored("BLOCKS", BlockFields()); }
const TRecordTable<TTranslationParams>& Translations() { return Stored("BLOCK_TRANSLATIONS", TranslationFields()); }
const TRecordTable<TJTCParams>& JTCs() { return Stored("JTCS", JTCFields()); }
const TRecordTable<TSautParams>& SautPoints() { return Stored("SAUT_POINTS", SautFields()); }
const TRecordTable<TOtherObjectParams>& OtherObjects() { return Stored("OTHER_OBJECTS", OtherObjectFields()); }
const TRecordTable<TNodesDirectionParams>& Directions() { return Stored("NODES_DIRECTIONS", DirectionFields()); }
const TRecordTable<TKilometerParams>& Kilometres() { return Stored("KILOMETRES", KilometerFields()); }
const TRecordTable<TRouteParams>& Routes() { return Stored("ROUTES", RouteFields()); }
const TRecordTable<TBlockResultsParams>& BlockResults() { return Stored("BLOCKS_RESULTS", BlockResultsFields()); }
const TRecordTable<TALSNResultsParams>& ALSNResults() { return Measurement<TALSNResultsParams>("ALSN_RESULTS"); }
const TRecordTable<TALSENResultsParams>& ALSENResults() { return Measurement<TALSENResultsParams>("ALSEN_RESULTS"); }
const TRecordTable<TJTCResultsParams>& JTCResults() { return Measurement<TJTCResultsParams>("JTC_RESULTS"); }
const TRecordTable<TSautResultsParams>& SautResults() { return Measurement<TSautResultsParams>("SAUT_RESULTS"); }
const TRecordTable<TJointsParams>& Joints() { return Measurement<TJointsParams>("JOINTS"); }
const TRecordTable<TKPTChangeParams>& KPTChanges() { return Measurement<TKPTChangeParams>("KPT"); }
const TRecordTable<TOrdinJumpParams>& OrdinJumps() { return Measurement<TOrdinJumpParams>("ORDIN_JUMPS"); }
const TRecordTable<TALSNFallParams>& ALSNFalls() { return Measurement<TALSNFallParams>("ALSN_FALLS"); }

// ------------------------------------------------------------ statement texts

namespace {

// The cast matters: isalnum is undefined for a negative char, which a Cyrillic byte can be.
// Firebird allows '$' in names.
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// The items of a parenthesised list starting at text[open], split at the
// commas outside quotes and inner parentheses; pos ends after the list.
std::vector<std::string_view> ListItems(std::string_view text, std::size_t open, std::size_t& pos) {
  // The items are views into text, so the string behind it must outlive them.
  std::vector<std::string_view> items;
  int depth = 0;
  bool quoted = false;
  std::size_t start = open + 1;
  for (pos = open + 1; pos < text.size(); ++pos) {
    char c = text[pos];
    // A doubled quote inside a literal flips the state twice and so leaves it quoted, which keeps
    // the commas and parentheses after it out of the count.
    if (c == '\'') quoted = !quoted;
    if (quoted) continue;
    if (c == '(') ++depth;
    // The depth is compared before it is lowered: at depth 1 the ')' closes an inner pair and the
    // scan goes on, at 0 it closes the list itself. In "(F(A,B), C)" the first ')' is of the
    // former kind, and the items are "F(A,B)" and "C".
    if (c == ')' && depth-- == 0) {
      items.push_back(Trimmed(text.substr(start, pos - start)));
      ++pos;
      return items;
    }
    if (c == ',' && depth == 0) {
      items.push_back(Trimmed(text.substr(start, pos - start)));
      start = pos + 1;
    }
  }
  throw ESqlFormatError("Незакрытый список в тексте SQL: " + std::string(text));
}

// True when the text holds a placeholder (a '%' that is not "%%").
bool HasPlaceholder(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') continue;
    // Both signs of "%%" are stepped over together, or the second would be taken for a
    // placeholder: "5%%" holds none, "%%%d" holds one.
    if (i + 1 < s.size() && s[i + 1] == '%') {
      ++i;
      continue;
    }
    return true;
  }
  return false;
}

std::string ColumnOfName(std::string_view name) {
  // A qualified name (A.NAME) stands for its column.
  std::size_t dot = name.rfind('.');
  return UpperCase(dot == std::string_view::npos ? name : name.substr(dot + 1));
}

}  // namespace

std::vector<std::string> PlaceholderColumns(std::string_view text) {
  // All searching is done on this copy in capitals, so keywords match in any letter case. The
  // views taken below point into it, and it lives until the return.
  const std::string upper = UpperCase(Trimmed(text));
  std::vector<std::string> columns;
  if (upper.rfind("INSERT INTO", 0) == 0) {
    std::size_t pos = upper.find('(');
    std::size_t values = pos == std::string::npos ? pos : upper.find("VALUES", pos);
    if (values == std::string::npos) throw ESqlFormatError("Нет списка столбцов в тексте SQL: " + upper);
    // The start is passed by value and the end comes back through the same variable, which is safe
    // since ListItems copies the former before it writes the latter.
    std::vector<std::string_view> names = ListItems(upper, pos, pos);
    std::size_t open = upper.find('(', values);
    if (open == std::string::npos) throw ESqlFormatError("Нет списка значений в тексте SQL: " + upper);
    std::vector<std::string_view> items = ListItems(upper, open, pos);
    // Names and values are matched by position alone, so unequal lists would put values under the
    // wrong columns.
    if (items.size() != names.size()) throw ESqlFormatError("Столбцов и значений в тексте SQL не поровну: " + upper);
    // An item gives its column once, however many placeholders it holds. For "(A, B, C) VALUES
    // (%d, 0, '%s')" the answer is A, C.
    for (std::size_t i = 0; i < items.size(); ++i)
      if (HasPlaceholder(items[i])) columns.push_back(ColumnOfName(names[i]));
    return columns;
  }
  if (upper.rfind("UPDATE ", 0) != 0) throw ESqlFormatError("Текст SQL не вставка и не обновление: " + upper);
  // Each placeholder is traced backwards to its column, so "UPDATE T SET A = '%s' WHERE K = %d"
  // gives A, K. The order found is the order in which ColumnArgs lines up the arguments.
  for (std::size_t i = 0; i < upper.size(); ++i) {
    if (upper[i] != '%') continue;
    if (i + 1 < upper.size() && upper[i + 1] == '%') {
      ++i;
      continue;
    }
    // Back from the placeholder: an opening quote, '=', then the column.
    std::size_t j = i;
    while (j > 0 && std::isspace(static_cast<unsigned char>(upper[j - 1]))) --j;
    if (j > 0 && upper[j - 1] == '\'') --j;
    while (j > 0 && std::isspace(static_cast<unsigned char>(upper[j - 1]))) --j;
    // The '=' must stand directly before the value; a placeholder inside a function call or after
    // another comparison such as '<' is refused.
    if (j == 0 || upper[j - 1] != '=') throw ESqlFormatError("Знак формата без столбца в тексте SQL: " + upper);
    --j;
    while (j > 0 && std::isspace(static_cast<unsigned char>(upper[j - 1]))) --j;
    std::size_t end = j;
    while (j > 0 && (IsNameChar(upper[j - 1]) || upper[j - 1] == '.')) --j;
    if (j == end) throw ESqlFormatError("Знак формата без столбца в тексте SQL: " + upper);
    columns.push_back(ColumnOfName(std::string_view(upper).substr(j, end - j)));
  }
  return columns;
}

void detail::NoSuchColumn(const char* table, std::string_view column) {
  throw ESqlFormatError(std::string("В описании таблицы ") + table + " нет столбца " + std::string(column));
}

}  // namespace orb::records
