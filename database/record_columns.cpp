#include "database/record_columns.h"

#include <cctype>

#include "model/rail_objects_results_fields.h"
#include "platform/format.h"

namespace orb::records {

const TRecordTable<TBranchParams>& BranchLines() {
  using P = TBranchParams;
  static const TRecordTable<P> t{"BRANCH_LINES",
                                 {{"BRANCH_KEY", &P::BranchKey},
                                  {"ROAD_KEY", &P::RoadKey},
                                  {"DIVISION", &P::Division},
                                  {"NAME", &P::Name, kBranchNameCapacity},
                                  {"EVEN", &P::Even},
                                  {"DIR_KEY", &P::DirKey}}};
  return t;
}

const TRecordTable<TStationParams>& Stations() {
  using P = TStationParams;
  static const TRecordTable<P> t{"STATIONS",
                                 {{"STN_KEY", &P::StnKey},
                                  {"NAME", &P::Name, kStationNameCapacity},
                                  {"NODAL", &P::Nodal},
                                  {"AXIS_LATITUDE", &P::AxisLatitude},
                                  {"AXIS_LONGITUDE", &P::AxisLongitude},
                                  {"STN_COD", &P::Cod}}};
  return t;
}

const TRecordTable<TBranchNodeParams>& BranchNodes() {
  using P = TBranchNodeParams;
  static const TRecordTable<P> t{"BRANCH_NODES",
                                 {{"NODE_KEY", &P::NodeKey},
                                  {"BRANCH_KEY", &P::BranchKey},
                                  {"STN_KEY", &P::StnKey},
                                  {"AXIS_ORDINATE", &P::AxisOrdinate},
                                  {"EVEN_HAUL_KEY", &P::EvenHaulKey},
                                  {"ODD_HAUL_KEY", &P::OddHaulKey},
                                  {"AUTO_CORRECTION", &P::AutoCorrection},
                                  {"DIR_KEY", &P::DirKey}}};
  return t;
}

const TRecordTable<THaulParams>& Hauls() {
  using P = THaulParams;
  static const TRecordTable<P> t{"HAULS",
                                 {{"HAUL_KEY", &P::HaulKey},
                                  {"BRANCH_KEY", &P::BranchKey},
                                  {"EVEN_NODE_KEY", &P::EvenNodeKey},
                                  {"ODD_NODE_KEY", &P::OddNodeKey},
                                  {"TRACTION", &P::Traction},
                                  {"SINGLEWAY", &P::SingleWay}}};
  return t;
}

const TRecordTable<THaulWayParams>& HaulWays() {
  using P = THaulWayParams;
  static const TRecordTable<P> t{"HAUL_WAYS",
                                 {{"HAUL_WAY_KEY", &P::HaulWayKey},
                                  {"HAUL_KEY", &P::HaulKey},
                                  {"NAME", &P::Name, kWayNameCapacity},
                                  {"EVEN", &P::Even},
                                  {"EVEN_ORDINATE", &P::EvenOrdinate},
                                  {"EVEN_LATITUDE", &P::EvenLatitude},
                                  {"EVEN_LONGITUDE", &P::EvenLongitude},
                                  {"ODD_ORDINATE", &P::OddOrdinate},
                                  {"ODD_LATITUDE", &P::OddLatitude},
                                  {"ODD_LONGITUDE", &P::OddLongitude},
                                  {"WRONG_WAY", &P::WrongWay},
                                  {"WAY_NUMBER", &P::WayNumber}}};
  return t;
}

const TRecordTable<TBlockParams>& Blocks() {
  using P = TBlockParams;
  static const TRecordTable<P> t{"BLOCKS",
                                 {{"BLOCK_KEY", &P::BlockKey},
                                  {"BLOCK_TYPE", &P::BlockType},
                                  {"WAY_KEY", &P::WayKey},
                                  {"EVEN_BLOCK_KEY", &P::EvenBlockKey},
                                  {"ODD_BLOCK_KEY", &P::OddBlockKey},
                                  {"NAME", &P::Name, kBlockNameCapacity},
                                  {"SIGNAL", &P::Signal},
                                  {"SIGNAL_ORDINATE", &P::SignalOrdinate},
                                  {"SIGNAL_LATITUDE", &P::SignalLatitude},
                                  {"SIGNAL_LONGITUDE", &P::SignalLongitude},
                                  {"BEGIN_ORDINATE", &P::BeginOrdinate},
                                  {"BLOCK_LENGTH", &P::BlockLength},
                                  {"SUPPLY_FREQ", &P::SupplyFreq},
                                  {"KPT", &P::KPT},
                                  {"TONAL", &P::Tonal},
                                  {"DIELECTRIC_JOINT", &P::DielectricJoint},
                                  {"ROAD_KEY", &P::RoadKey},
                                  {"DIVISION", &P::Division},
                                  {"SIGNAL_OFFSET", &P::SignalOffset},
                                  {"AUTO_CORRECTION", &P::AutoCorrection}}};
  return t;
}

const TRecordTable<TTranslationParams>& Translations() {
  using P = TTranslationParams;
  static const TRecordTable<P> t{"BLOCK_TRANSLATIONS",
                                 {{"TRANSL_KEY", &P::TranslKey},
                                  {"BLOCK_KEY", &P::BlockKey},
                                  {"TRANSL_NUMBER", &P::TranslNumber},
                                  {"TRANSL_ORDINATE", &P::TranslOrdinate},
                                  {"TRANSL_LATITUDE", &P::TranslLatitude},
                                  {"TRANSL_LONGITUDE", &P::TranslLongitude},
                                  {"ENABLED", &P::Enabled}}};
  return t;
}

const TRecordTable<TJTCParams>& JTCs() {
  using P = TJTCParams;
  static const TRecordTable<P> t{"JTCS",
                                 {{"JTC_KEY", &P::JTCKey},
                                  {"BLOCK_KEY", &P::BlockKey},
                                  {"STATIONS_JTC", &P::StationsJTC},
                                  {"JTC_NUMBER", &P::JTCNumber},
                                  {"NAME", &P::Name, kCircuitNameCapacity},
                                  {"JTC_GENERATOR", &P::JTCGenerator},
                                  {"FREQUENCY", &P::Frequency},
                                  {"MODULATION", &P::Modulation},
                                  {"ORDINATE", &P::Ordinate},
                                  {"LATITUDE", &P::Latitude},
                                  {"LONGITUDE", &P::Longitude},
                                  {"JOINT", &P::Joint}}};
  return t;
}

const TRecordTable<TSautParams>& SautPoints() {
  using P = TSautParams;
  static const TRecordTable<P> t{"SAUT_POINTS",
                                 {{"SAUT_KEY", &P::SautKey},
                                  {"PARENT_KEY", &P::ParentKey},
                                  {"STATIONS_POINT", &P::StationsPoint},
                                  {"NAME", &P::Name, kSautNameCapacity},
                                  {"POINT_ORDINATE", &P::PointOrdinate},
                                  {"SIGNAL_OFFSET", &P::SignalOffset},
                                  {"POINT_LATITUDE", &P::PointLatitude},
                                  {"POINT_LONGITUDE", &P::PointLongitude},
                                  {"POINT_TYPE", &P::PointType},
                                  {"HAUL_CODE", &P::HaulCode},
                                  {"F_SL1", &P::F_SL1},
                                  {"L_SL1", &P::L_SL1},
                                  {"F_SL2", &P::F_SL2},
                                  {"L_SL2", &P::L_SL2},
                                  {"L_I", &P::L_I},
                                  {"EVEN", &P::Even}}};
  return t;
}

const TRecordTable<TOtherObjectParams>& OtherObjects() {
  using P = TOtherObjectParams;
  static const TRecordTable<P> t{"OTHER_OBJECTS",
                                 {{"OBJ_KEY", &P::OthObjKey},
                                  {"PARENT_KEY", &P::ParentKey},
                                  {"NAME", &P::Name, kOtherObjNameCapacity},
                                  {"OBJ_ORDINATE", &P::ObjOrdinate},
                                  {"OBJ_LATITUDE", &P::ObjLatitude},
                                  {"OBJ_LONGITUDE", &P::ObjLongitude},
                                  {"OBJ_LENGTH", &P::ObjLength},
                                  {"OBJ_VARIANT", &P::ObjVariant}}};
  return t;
}

const TRecordTable<TNodesDirectionParams>& Directions() {
  using P = TNodesDirectionParams;
  static const TRecordTable<P> t{"NODES_DIRECTIONS",
                                 {{"DIR_KEY", &P::DirKey},
                                  {"ODD_NODE", &P::OddNode},
                                  {"EVEN_NODE", &P::EvenNode},
                                  {"DIR_NAME", &P::DirName, kDirNameCapacity}}};
  return t;
}

const TRecordTable<TKilometerParams>& Kilometres() {
  using P = TKilometerParams;
  static const TRecordTable<P> t{
      "KILOMETRES",
      {{"KM_KEY", &P::KMKey}, {"DIR_KEY", &P::DirKey}, {"KM_VALUE", &P::KMValue}, {"KM_LENGTH", &P::KMLength}}};
  return t;
}

const TRecordTable<TRouteParams>& Routes() {
  using P = TRouteParams;
  static const TRecordTable<P> t{"ROUTES", {{"ROUTE_KEY", &P::RouteKey}, {"NAME", &P::Name, kBranchNameCapacity}}};
  return t;
}

const TRecordTable<TBlockResultsParams>& BlockResults() {
  using P = TBlockResultsParams;
  static const TRecordTable<P> t{"BLOCKS_RESULTS",
                                 {{"BLOCK_RES_KEY", &P::BlockResKey},
                                  {"SN_KEY", &P::SnKey},
                                  {"PARENT_KEY", &P::ParentKey},
                                  {"PARENT_TYPE", &P::ParentType},
                                  {"BLOCK_NUMBER", &P::BlockNumber},
                                  {"RAWFILE_NAME", &P::RawFileName, kResultFileNameCapacity},
                                  {"RAWFILE_BLOCK_BEGINSAMPLE", &P::RawFileBlockBeginSample},
                                  {"RAWFILE_BLOCK_ENDSAMPLE", &P::RawFileBlockEndSample},
                                  {"DECODEFILE_NAME", &P::DecodeFileName, kResultFileNameCapacity},
                                  {"DECODEFILE_BLOCK_BEGINSAMPLE", &P::DecodeFileBlockBeginSample},
                                  {"DECODEFILE_BLOCK_ENDSAMPLE", &P::DecodeFileBlockEndSample},
                                  {"MAGNFILE_NAME", &P::MagnFileName, kResultFileNameCapacity},
                                  {"MAGNFILE_BLOCK_BEGINSAMPLE", &P::MagnFileBlockBeginSample},
                                  {"MAGNFILE_BLOCK_ENDSAMPLE", &P::MagnFileBlockEndSample},
                                  {"BEGIN_DISTANCE", &P::BeginDistance},
                                  {"BEGIN_ORDINATE", &P::BeginOrdinate},
                                  {"END_DISTANCE", &P::EndDistance},
                                  {"END_ORDINATE", &P::EndOrdinate},
                                  {"DISTANCE_CORRECTION", &P::DistanceCorrection},
                                  {"MEASURE_LENGTH", &P::MeasureLength},
                                  {"I_IN_ALSN", &P::IinALSN},
                                  {"I_OUT_ALSN", &P::IoutALSN},
                                  {"I_IN_ALSEN", &P::IinALSEN},
                                  {"I_OUT_ALSEN", &P::IoutALSEN},
                                  {"KPT", &P::KPT},
                                  {"BOUND_TYPE", &P::BoundType},
                                  {"START_TIME", &P::StartTime, kResultStartTimeCapacity},
                                  {"FULL_MEASURE", &P::FullMeasure}}};
  return t;
}

// A measurement's columns are the fields of its parameter list but its own
// key, each under its key in capitals.
template <class P>
TRecordTable<P> MeasurementTable(const char* table) {
  const TResultKindInfo<P>& info = KindInfo<P>();
  TRecordTable<P> t{table, {}};
  for (const TResultField<P>& f : info.Fields) {
    if (auto key = std::get_if<std::int32_t P::*>(&f.Member); key && *key == info.Key) continue;
    TColumn<P> column{UpperCase(f.Key), {}};
    std::visit([&](auto member) { column.Field = member; }, f.Member);
    if (std::holds_alternative<std::string P::*>(f.Member)) column.Capacity = static_cast<std::size_t>(f.Digits);
    t.Columns.push_back(std::move(column));
  }
  return t;
}

template <class P>
const TRecordTable<P>& Measurement(const char* table) {
  static const TRecordTable<P> t = MeasurementTable<P>(table);
  return t;
}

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

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// The items of a parenthesised list starting at text[open], split at the
// commas outside quotes and inner parentheses; pos ends after the list.
std::vector<std::string_view> ListItems(std::string_view text, std::size_t open, std::size_t& pos) {
  std::vector<std::string_view> items;
  int depth = 0;
  bool quoted = false;
  std::size_t start = open + 1;
  for (pos = open + 1; pos < text.size(); ++pos) {
    char c = text[pos];
    if (c == '\'') quoted = !quoted;
    if (quoted) continue;
    if (c == '(') ++depth;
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
  const std::string upper = UpperCase(Trimmed(text));
  std::vector<std::string> columns;
  if (upper.rfind("INSERT INTO", 0) == 0) {
    std::size_t pos = upper.find('(');
    std::size_t values = pos == std::string::npos ? pos : upper.find("VALUES", pos);
    if (values == std::string::npos) throw ESqlFormatError("Нет списка столбцов в тексте SQL: " + upper);
    std::vector<std::string_view> names = ListItems(upper, pos, pos);
    std::size_t open = upper.find('(', values);
    if (open == std::string::npos) throw ESqlFormatError("Нет списка значений в тексте SQL: " + upper);
    std::vector<std::string_view> items = ListItems(upper, open, pos);
    if (items.size() != names.size()) throw ESqlFormatError("Столбцов и значений в тексте SQL не поровну: " + upper);
    for (std::size_t i = 0; i < items.size(); ++i)
      if (HasPlaceholder(items[i])) columns.push_back(ColumnOfName(names[i]));
    return columns;
  }
  if (upper.rfind("UPDATE ", 0) != 0) throw ESqlFormatError("Текст SQL не вставка и не обновление: " + upper);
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
