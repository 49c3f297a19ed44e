/*
 * Builds SQL from a pattern and a list of arguments, either as a statement with '?' markers and
 * bound values or as plain script text. SqlFormat and ScriptFormat each walk their pattern once
 * from left to right, using ReadPlaceholder for what follows a '%', and LiteralEnd with
 * FillLiteral for quoted literals. A counter of used arguments is passed by reference through
 * these helpers, so arguments are taken strictly in the order of the placeholders, inside and
 * outside literals alike. Input that does not fit raises ESqlFormatError, so no half-built text is
 * returned. The remaining functions join commands, check column names and render a command for
 * logs.
 */
#include "database/sql_command.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/format.h"

namespace orb {

namespace {

// Every column name of the database's tables, view and selectable procedures.
constexpr std::array kColumnNames{
    "ACTIVE_FLAG", "ALSEN_CODE", "ALSEN_COUNT", "ALSEN_DISTANCE", "ALSEN_I", "ALSEN_I_AVG", "ALSEN_NUMBER",
    "ALSEN_ORDINATE", "ALSEN_SAMPLE", "ALSN_COUNT", "ALSN_DISTANCE", "ALSN_FALL_DISTANCE", "ALSN_FALL_NUMBER",
    "ALSN_FALL_ORDINATE", "ALSN_FALL_SAMPLE", "ALSN_FALL_VALUE", "ALSN_I", "ALSN_I_AVG", "ALSN_NUMBER",
    "ALSN_ORDINATE", "ALSN_SAMPLE", "ALSN_SIGNAL", "AUTO_CORRECTION", "AXIS_LATITUDE", "AXIS_LONGITUDE",
    "AXIS_ORDINATE", "BD_VERSION", "BEGIN_DISTANCE", "BEGIN_ORDINATE", "BEGIN_STN_COD", "BEGIN_STN_KEY",
    "BEGIN_STN_NAME", "BLOCKS_KEYS", "BLOCK_KEY", "BLOCK_LENGTH", "BLOCK_NUMBER", "BLOCK_RES_KEY", "BLOCK_TYPE",
    "BOUND_TYPE", "BRANCHES_COUNT", "BRANCH_KEY", "BRANCH_LINE_BLOB", "CAPTION", "CIKL", "CLOSED", "CNT",
    "CORRECT", "DECODEFILE_BLOCK_BEGINSAMPLE", "DECODEFILE_BLOCK_ENDSAMPLE", "DECODEFILE_NAME", "DEF_VALUE",
    "DIELECTRIC_JOINT", "DIR_KEY", "DIR_NAME", "DISTANCE_CORRECTION", "DIVISION", "ENABLED", "END_DISTANCE",
    "END_ORDINATE", "END_STN_COD", "END_STN_KEY", "END_STN_NAME", "EVEN", "EVEN_BLOCK_KEY", "EVEN_HAUL_KEY",
    "EVEN_LATITUDE", "EVEN_LONGITUDE", "EVEN_NODE", "EVEN_NODE_KEY", "EVEN_ORDINATE", "FINISH", "FINISH_TIME",
    "FMOD", "FMOD_MEAS", "FREQUENCY", "FULL_MEASURE", "F0", "F0_MEAS", "F_SL1", "F_SL1_MEAS", "F_SL2",
    "F_SL2_MEAS", "GEN_DISTANCE", "GEN_ORDINATE", "GEN_SAMPLE", "HAUL_CODE", "HAUL_KEY", "HAUL_WAY_KEY", "I",
    "I1", "I2", "IMP1", "IMP2", "IMP3", "INT1", "INT2", "INT3", "I_IN_ALSEN", "I_IN_ALSN", "I_OUT_ALSEN",
    "I_OUT_ALSN", "JOINT", "JOINT_DISTANCE", "JOINT_NUMBER", "JOINT_ORDINATE", "JOINT_RESISTANCE_L",
    "JOINT_RESISTANCE_R", "JOINT_SAMPLE", "JOINT_TYPE", "JTCS_KEYS", "JTC_GENERATOR", "JTC_KEY", "JTC_NUMBER",
    "JTC_RES_NUMBER", "JUMP_DISTANCE", "JUMP_NUMBER", "JUMP_ORDINATE", "JUMP_SAMPLE", "JUMP_VALUE", "KM_KEY",
    "KM_LENGTH", "KM_VALUE", "KPT", "KPT_DISTANCE", "KPT_NUMBER", "KPT_ORDINATE", "KPT_SAMPLE", "L1", "L2",
    "LATITUDE", "LI", "LONGITUDE", "L_I", "L_SL1", "L_SL2", "MAGNFILE_BLOCK_BEGINSAMPLE",
    "MAGNFILE_BLOCK_ENDSAMPLE", "MAGNFILE_NAME", "MAX_ORDIN", "MEASURE_FREQ", "MEASURE_LENGTH", "MIN_ORDIN",
    "MODULATION", "NAME", "NEW_VALUE", "NODAL", "NODE_KEY", "OBJ_KEY", "OBJ_LATITUDE", "OBJ_LENGTH",
    "OBJ_LONGITUDE", "OBJ_ORDINATE", "OBJ_VARIANT", "ODD_BLOCK_KEY", "ODD_HAUL_KEY", "ODD_LATITUDE",
    "ODD_LONGITUDE", "ODD_NODE", "ODD_NODE_KEY", "ODD_ORDINATE", "OLD_VALUE", "ORDINATE", "OUT_ACTIVE",
    "PARENT_KEY", "PARENT_TYPE", "POINT_LATITUDE", "POINT_LONGITUDE", "POINT_ORDINATE", "POINT_TYPE",
    "PREF_KEY", "PREF_TYPE", "PREF_VALUE", "RAWFILE_BLOCK_BEGINSAMPLE", "RAWFILE_BLOCK_ENDSAMPLE",
    "RAWFILE_NAME", "ROAD_KEY", "ROAD_NAME", "ROUTE_KEY", "SAUT_CODE1", "SAUT_CODE2", "SAUT_DISTANCE",
    "SAUT_KEY", "SAUT_ORDINATE", "SAUT_RES_NUMBER", "SAUT_SAMPLE", "SESSION_KEY", "SIGNAL", "SIGNAL_LATITUDE",
    "SIGNAL_LONGITUDE", "SIGNAL_OFFSET", "SIGNAL_ORDINATE", "SINGLEWAY", "SN_FILES_PATH", "SN_GUID", "SN_KEY",
    "START_TIME", "STATIONS_JTC", "STATIONS_POINT", "STN_COD", "STN_KEY", "SUPPLY_FREQ", "TC_NAME", "TONAL",
    "TRACTION", "TRANSLS_KEYS", "TRANSL_KEY", "TRANSL_LATITUDE", "TRANSL_LONGITUDE", "TRANSL_NUMBER",
    "TRANSL_ORDINATE", "VERSION", "WAY_EVEN", "WAY_KEY", "WAY_NAME", "WAY_NUMBER", "WRONG_WAY"};

// The first character must be a letter or underscore; later ones may also be digits or '$'. An
// empty name fails. The casts to unsigned char matter because the character tests are undefined
// for negative values.
bool IsIdentifier(std::string_view s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
  });
}

// One placeholder at pattern[pos] == '%': its kind, decimals and length.
struct Placeholder {
  // Held in upper case whichever case the pattern uses; 'F' comes only from the form with
  // decimals.
  char Kind = 0;  // 'D', 'S', 'F', '%'
  int Decimals = 0;
  // Counted from the '%' itself, so a caller skips the placeholder by adding it to its position: 2
  // for "%D", 4 for "%.2F".
  std::size_t Length = 0;
};

// Expects pos to stand on a '%'. It only reads the pattern and takes no argument; callers do that
// once they know the kind.
Placeholder ReadPlaceholder(std::string_view p, std::size_t pos) {
  Placeholder ph;
  std::size_t i = pos + 1;
  if (i >= p.size()) throw ESqlFormatError("Незавершённый знак формата в тексте SQL");
  if (p[i] == '%') {
    ph.Kind = '%';
    ph.Length = 2;
    return ph;
  }
  if (p[i] == '.') {
    ++i;
    int d = 0;
    std::size_t start = i;
    while (i < p.size() && std::isdigit(static_cast<unsigned char>(p[i]))) d = d * 10 + (p[i++] - '0');
    // At least one digit is required, so "%.F" is refused. The end of the text is tested before
    // p[i] is read. In "%.2F" at position 0, i stops at 3 and the length becomes 4.
    if (i == start || i >= p.size() || (p[i] != 'F' && p[i] != 'f'))
      throw ESqlFormatError("Недопустимый знак формата в тексте SQL: " + std::string(p.substr(pos, i - pos + 1)));
    ph.Kind = 'F';
    ph.Decimals = d;
    ph.Length = i - pos + 1;
    return ph;
  }
  // Lower-case letters are accepted too. A "%F" without decimals ends up here and is refused.
  char c = static_cast<char>(std::toupper(static_cast<unsigned char>(p[i])));
  if (c != 'D' && c != 'S')
    throw ESqlFormatError("Недопустимый знак формата в тексте SQL: " + std::string(p.substr(pos, 2)));
  ph.Kind = c;
  ph.Length = 2;
  return ph;
}

// The returned reference points into args and lives no longer than that vector. The counter moves
// on only when an argument was there.
const SqlArg& NextArg(const std::vector<SqlArg>& args, std::size_t& next) {
  if (next >= args.size()) throw ESqlFormatError("Не хватает значений для текста SQL");
  return args[next++];
}

// Nothing is converted: a floating-point argument is refused even when its value is whole.
long long AsInteger(const SqlArg& a) {
  if (auto p = std::get_if<long long>(&a.Value())) return *p;
  throw ESqlFormatError("Для %D в тексте SQL нужно целое число");
}

// Integers are accepted as well and widened to double first. Two decimals, for example, build the
// format "%.2f".
std::string NumberText(const SqlArg& a, int decimals) {
  double v;
  if (auto p = std::get_if<double>(&a.Value()))
    v = *p;
  else if (auto q = std::get_if<long long>(&a.Value()))
    v = static_cast<double>(*q);
  else
    throw ESqlFormatError("Для %F в тексте SQL нужно число");
  return FormatPoint("%." + std::to_string(decimals) + "f", {v});
}

// The value the point-decimal text of the number stands for.
double AsRounded(const SqlArg& a, int decimals) { return StrToFloatPoint(NumberText(a, decimals)); }

const std::string& AsText(const SqlArg& a) {
  if (auto p = std::get_if<std::string>(&a.Value())) return *p;
  throw ESqlFormatError("Для %S в тексте SQL нужен текст");
}

// The name goes into the statement's text itself, so it must pass both the form check and the
// schema list. It is returned in the caller's letter case.
std::string ColumnName(const SqlArg& a) {
  const std::string& s = AsText(a);
  if (!IsIdentifier(s) || !IsKnownColumnName(s))
    throw ESqlFormatError("Недопустимое имя столбца в тексте SQL: " + s);
  return s;
}

// Position of the closing apostrophe of the literal opened at open ("''" is
// an apostrophe inside the literal).
std::size_t LiteralEnd(std::string_view p, std::size_t open) {
  std::size_t i = open + 1;
  while (i < p.size()) {
    if (p[i] == '\'') {
      if (i + 1 < p.size() && p[i + 1] == '\'') {
        // Both apostrophes of a pair are skipped together; stepping by one would take the second
        // for the closing one. In 'a''b' opened at 0, the pair at 2 and 3 is passed over and 5 is
        // returned.
        i += 2;
        continue;
      }
      return i;
    }
    ++i;
  }
  throw ESqlFormatError("Незакрытая строка в тексте SQL");
}

// The inside of a literal with its placeholders filled with the values'
// texts; escape doubles the apostrophes of the values (script form) or keeps
// them (parameter form). "''" in the pattern stands for one apostrophe in the
// parameter form.
std::string FillLiteral(std::string_view inner, const std::vector<SqlArg>& args, std::size_t& next, bool escape,
                        bool& hadPlaceholder) {
  std::string r;
  for (std::size_t i = 0; i < inner.size();) {
    char c = inner[i];
    if (c == '%') {
      Placeholder ph = ReadPlaceholder(inner, i);
      i += ph.Length;
      if (ph.Kind == '%') {
        r += '%';
        continue;
      }
      // "%%" leaves the flag alone, which lets SqlFormat tell a literal that needs a value from
      // one with only percent signs. The flag is never cleared here, so callers start it at false.
      hadPlaceholder = true;
      const SqlArg& a = NextArg(args, next);
      if (ph.Kind == 'D')
        r += IntToStr(AsInteger(a));
      else if (ph.Kind == 'F')
        r += NumberText(a, ph.Decimals);
      else
        r += escape ? QuoteSqlLiteralContent(AsText(a)) : AsText(a);
      continue;
    }
    // A bound value is not parsed as SQL, so the pair must shrink to one character: d''%S with the
    // value x gives d'x. With escape set the pair stays, because the result goes back between
    // apostrophes.
    if (c == '\'' && !escape && i + 1 < inner.size() && inner[i + 1] == '\'') {
      r += '\'';
      i += 2;
      continue;
    }
    r += c;
    ++i;
  }
  return r;
}

}  // namespace

// Markers are matched to values by position, so text and parameters must both be appended at the
// end. No blank is put between the two pieces.
SqlCommand& SqlCommand::operator+=(const SqlCommand& other) {
  text_ += other.text_;
  params_.insert(params_.end(), other.params_.begin(), other.params_.end());
  return *this;
}

// Adds no value, so a '?' marker in this text would shift the pairing of markers and parameters.
SqlCommand& SqlCommand::Append(std::string_view text) {
  text_ += text;
  return *this;
}

// The list is in upper case, hence the conversion. The search is linear, so the list needs no
// sorting, but a new column must be entered there before a bare %S accepts it.
bool IsKnownColumnName(std::string_view name) {
  std::string up = UpperCase(name);
  return std::find(kColumnNames.begin(), kColumnNames.end(), up) != kColumnNames.end();
}

std::string QuoteSqlLiteralContent(std::string_view text) { return StringReplaceAll(text, "'", "''"); }

// The explicit vector selects the overload below; passing args on as it is would call this one
// again.
SqlCommand SqlFormat(std::string_view pattern, std::initializer_list<SqlArg> args) {
  return SqlFormat(pattern, std::vector<SqlArg>(args));
}

// Each placeholder's marker and parameter are added in the same step, which keeps the n-th added
// marker paired with the n-th parameter. With 7 and "A", "KM_KEY = %D and NAME = '%S'" becomes
// "KM_KEY = ? and NAME = ?" with the parameters 7 and "A".
SqlCommand SqlFormat(std::string_view p, const std::vector<SqlArg>& args) {
  std::string text;
  std::vector<SqlParam> params;
  std::size_t next = 0;
  for (std::size_t i = 0; i < p.size();) {
    char c = p[i];
    if (c == '\'') {
      std::size_t end = LiteralEnd(p, i);
      std::string_view inner = p.substr(i + 1, end - i - 1);
      // Without a percent sign there is nothing to fill, so the literal is copied with its quotes
      // and doubled apostrophes untouched.
      if (inner.find('%') == std::string_view::npos) {
        text.append(p.substr(i, end - i + 1));
      } else {
        bool had = false;
        std::string value = FillLiteral(inner, args, next, false, had);
        // The marker replaces the whole literal, quotes included, since a '?' inside quotes would
        // be ordinary text. Several placeholders in one literal still make a single parameter.
        if (had) {
          text += '?';
          params.emplace_back(std::move(value));
        } else {
          // Only "%%" was found, so the literal stays in the text: '50%%' becomes '50%'.
          // FillLiteral has already halved doubled apostrophes, so they must be doubled again.
          text += '\'';
          text += QuoteSqlLiteralContent(value);
          text += '\'';
        }
      }
      i = end + 1;
      continue;
    }
    // A quoted name is copied whole, so a percent sign or apostrophe inside it is not interpreted.
    if (c == '"') {
      std::size_t end = p.find('"', i + 1);
      if (end == std::string_view::npos) throw ESqlFormatError("Незакрытое имя в кавычках в тексте SQL");
      text.append(p.substr(i, end - i + 1));
      i = end + 1;
      continue;
    }
    if (c == '%') {
      Placeholder ph = ReadPlaceholder(p, i);
      i += ph.Length;
      if (ph.Kind == '%') {
        text += '%';
      } else if (ph.Kind == 'D') {
        text += '?';
        params.emplace_back(AsInteger(NextArg(args, next)));
      } else if (ph.Kind == 'F') {
        text += '?';
        params.emplace_back(AsRounded(NextArg(args, next), ph.Decimals));
      } else {
        // A marker can stand only for a value, not for a name, so this is the one argument written
        // into the text.
        text += ColumnName(NextArg(args, next));
      }
      continue;
    }
    text += c;
    ++i;
  }
  return SqlCommand(std::move(text), std::move(params));
}

std::string ScriptFormat(std::string_view p, std::initializer_list<SqlArg> il) {
  std::vector<SqlArg> args(il);
  std::string text;
  std::size_t next = 0;
  for (std::size_t i = 0; i < p.size();) {
    char c = p[i];
    if (c == '\'') {
      std::size_t end = LiteralEnd(p, i);
      bool had = false;
      text += '\'';
      // The pattern's own apostrophe pairs stay doubled and the values' are doubled here, so the
      // result needs no further quoting. The flag had is required by the call but not used
      // afterwards.
      text += FillLiteral(p.substr(i + 1, end - i - 1), args, next, true, had);
      text += '\'';
      i = end + 1;
      continue;
    }
    if (c == '%') {
      Placeholder ph = ReadPlaceholder(p, i);
      i += ph.Length;
      if (ph.Kind == '%')
        text += '%';
      else if (ph.Kind == 'D')
        text += IntToStr(AsInteger(NextArg(args, next)));
      else if (ph.Kind == 'F')
        text += NumberText(NextArg(args, next), ph.Decimals);
      else
        text += ColumnName(NextArg(args, next));
      continue;
    }
    text += c;
    ++i;
  }
  return text;
}

// The '?' markers stay in the text and the values follow in brackets in marker order, such as
// "KM_KEY = ? [7]". A command without parameters gives its text alone.
std::string DescribeSqlCommand(const SqlCommand& cmd) {
  std::string r = cmd.Text();
  if (cmd.Params().empty()) return r;
  r += " [";
  bool first = true;
  for (const auto& prm : cmd.Params()) {
    if (!first) r += ", ";
    first = false;
    // The chain covers each kind SqlParam can hold. A kind added there needs a branch here, or its
    // place in the list stays blank. Timestamps appear as their plain number.
    if (std::holds_alternative<SqlNull>(prm))
      r += "null";
    else if (auto i = std::get_if<long long>(&prm))
      r += IntToStr(*i);
    else if (auto d = std::get_if<double>(&prm))
      r += FloatToStr(*d, PointFormatSettings());
    else if (auto s = std::get_if<std::string>(&prm))
      r += "'" + QuoteSqlLiteralContent(*s) + "'";
    else if (auto b = std::get_if<SqlBytes>(&prm))
      r += "<blob " + std::to_string(b->Data.size()) + " bytes>";
    else if (auto t = std::get_if<SqlTimestamp>(&prm))
      r += FloatToStr(t->Value, PointFormatSettings());
  }
  r += "]";
  return r;
}

}  // namespace orb
