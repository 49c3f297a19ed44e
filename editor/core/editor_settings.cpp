/*
 * Keeps the editor's settings in memory and moves them to and from the ini file, checking what it
 * reads. Load reads the plain values, then the preferences, then sets the notations they select,
 * and last the default-value table, whose coordinates and ordinates are converted into those
 * notations. Save goes the other way, turning the displayed texts back into plain numbers before
 * it replaces the stored table. The table is held as one delimited text, which DefaultValuesText
 * and DefaultValueRows convert to and from rows. Bad input ends in one warning box, not in an
 * exception to the caller.
 */
#include "editor/core/editor_settings.h"

#include <stdexcept>

#include "editor/core/editor_texts.h"
#include "model/prm_patterns.h"
#include "platform/cp1251.h"
#include "platform/exception.h"
#include "platform/format.h"

namespace orb {

namespace {

// The order is part of the file format: entry i is stored under the key "Pref" plus i, and the
// getters read editorPref_ by the same index. LoadPrefs also compares captions, so a changed
// caption makes lines stored under the old one count as bad.
constexpr TEditorPrefInfo kPrefs[kEditorPrefCount] = {
    {"Масштаб схемы ветки, м/пкс", "5", 1},
    {"Отображение путейской ординаты на схеме", "0", 3},
    {"Фильтрация сеансов по дате", "1", 3},
    {"Формат географических координат", "0", 6},
    {"Формат ординаты", "0", 5},
};

constexpr char kSecModes[] = "Modes";
constexpr char kSecFltr[] = "Fltr";
constexpr char kSecView[] = "View";
constexpr char kSecFind[] = "Find";
constexpr char kSecPath[] = "Path";
constexpr char kSecPrefs[] = "EditorPreferences";
constexpr char kSecOldTable[] = "DefaultParams";
constexpr char kSecTable[] = "DefaultParamsValues";

constexpr char kLineBreak[] = "\r\n";
constexpr char kResetText[] = "Будут установлены значения по умолчанию!";
constexpr char kWarnTitle[] = "Некорректные значения настроек!";
constexpr char kTableTab[] = "вкладки \"Значения параметров по умолчанию\"";

// Tries the point as decimal separator first and the user's own format second.
bool IsNumber(const std::string& value) {
  double d;
  return TryStrToFloatPoint(Trim(value), d) || TryStrToFloat(Trim(value), d, UserFormatSettings());
}

// The boolean words accepted besides 0 and 1.
int BoolWord(const std::string& value) {
  // The third result, -1, lets PrefValueFits reject a word, while the getters compare with 1 and
  // so treat it as false.
  std::string v = LowerCase(Trim(value));
  if (v == "true" || v == "1") return 1;
  if (v == "false" || v == "0") return 0;
  return -1;
}

void AppendMessage(std::string& messages, const std::string& m) {
  if (!messages.empty()) messages += std::string(",") + kLineBreak;
  messages += m;
}

std::string RowMessage(const std::string& key, const std::string& what) {
  return "некорректная строка: " + key + " - " + kLineBreak + what;
}

// The object kind of a caption (0 when none) and its new-object patterns.
int ObjKindOf(const std::string& caption) {
  // Kind 0 stands for "none", so the search starts at 1. A caption that is listed but has no
  // new-object patterns for a branch also gives 0.
  if (caption.empty()) return 0;
  TStringList caps;
  caps.SetCommaText(ORBPrmPatterns().ObjTypeCaptList());
  for (int i = 1; i < caps.Count(); ++i)
    if (caps.Strings(i) == caption && ORBPrmPatterns().GetObjPrmPtrns(static_cast<TRailObjConst>(i), brtpBranch))
      return i;
  return 0;
}

const TParamPattern* ParamOf(int objKind, const std::string& caption) {
  TParamPatterns* ps = ORBPrmPatterns().GetObjPrmPtrns(static_cast<TRailObjConst>(objKind), brtpBranch);
  if (!ps) return nullptr;
  // The number of editable patterns is not asked for; the first null pattern ends the search.
  for (int i = 0;; ++i) {
    TParamPattern* p = ps->GetEditablePattern(i);
    if (!p) return nullptr;
    if (p->NewCaption() == caption) return p;
  }
}

bool ValueFitsParam(const TParamPattern& p, const std::string& value) {
  bool readOnly = false;
  TEditStyle style = esSimple;
  std::string mask, pick;
  // The pattern's own pick list is fetched here, so a list-valued parameter is checked against the
  // choices its editor offers.
  ORBPrmPatterns().GetParamProps(p.NewType, readOnly, style, mask, pick);
  return ParamValueFits(p.NewType, value, pick);
}

bool IsGeoCaption(const std::string& caption, bool& latitude) {
  // The latitude flag is written even when the result is false, and a caption holding both words
  // counts as latitude.
  std::string up = AnsiUpperCase(caption);
  latitude = up.find("ШИРОТА") != std::string::npos;
  return latitude || up.find("ДОЛГОТА") != std::string::npos;
}

bool IsOrdinCaption(const std::string& caption) {
  return AnsiUpperCase(caption).find("ОРДИНАТА") != std::string::npos;
}

// Ordinate texts of the table. Without a current line the notations use
// kilometres of 1000 m, so that a default survives the start of the program.
std::string OrdinateText(const TEditorTexts& texts, float v) {
  std::string s = texts.StringFromOrdinate(v);
  if (!s.empty()) return s;
  switch (texts.OrdinNotation()) {
    case ordntpKMPM: return OrdinateToKMPKMStr(1000, v);
    case ordntpKMM: return OrdinateToKMMStr(1000, v);
    default: return FloatToStrPoint(v, 3);
  }
}

float OrdinateValue(const TEditorTexts& texts, const std::string& text) {
  // Probes with ordinate 0 to learn whether the current line can convert at all. If it cannot, the
  // text is read with the same 1000 m kilometres that OrdinateText falls back to, so what Load
  // produced without a line can be read back by Save.
  if (texts.Branches() && !texts.StringFromOrdinate(0).empty()) return texts.OrdinateFromString(text);
  switch (texts.OrdinNotation()) {
    case ordntpKMPM: return StrToOrdinate(Trim(text), 1000);
    case ordntpKMM: return KMMStrToOrdinate(Trim(text), 1000);
    default: return static_cast<float>(StrToFloatPoint(Trim(text)));
  }
}

}  // namespace

// The index is not checked: it must lie in 0..kEditorPrefCount-1.
const TEditorPrefInfo& EditorPrefInfo(int index) { return kPrefs[index]; }

bool PrefValueFits(int kind, const std::string& value) {
  int n;
  switch (kind) {
    case 0: return true;
    case 1: return TryStrToInt(value, n);
    case 2: return IsNumber(value);
    case 3:
    case 6: return BoolWord(value) >= 0;
    // "2" passes; "3", "-1" and "1.5" do not. OrdinType casts the same range to its enum.
    case 5: return TryStrToInt(value, n) && n >= 0 && n <= 2;
    default: return false;
  }
}

bool ParamValueFits(int paramKind, const std::string& value, const std::string& pickList) {
  int n;
  if (paramKind == roptNumber) return TryStrToInt(value, n);
  if (paramKind == roptText) return true;
  // The range test relies on the declaration order of the parameter kinds: a kind placed between
  // these two is checked against the pick list. The comparison is exact, with no trimming or case
  // folding.
  if ((paramKind >= roptFalseTrue && paramKind <= roptWayBndType) || paramKind == roptRailRoads) {
    TStringList items;
    items.SetCommaText(pickList);
    for (const auto& it : items)
      if (it.Str == value) return true;
    return false;
  }
  switch (paramKind) {
    case roptFloat:
    case roptSignedFloat: return IsNumber(value);
    case roptGeoLatitude:
    case roptGeoLongitude:
      // A plain number of degrees is accepted before the notation is tried, as that is the form
      // Save writes.
      if (IsNumber(value)) return true;
      try {
        // A zero result is ambiguous: it may be a real zero coordinate or a text that gave
        // nothing. It is accepted only when the text has at least 13 characters; any other result
        // passes at once.
        return (paramKind == roptGeoLatitude ? StringToLatitude(value, '.') : StringToLongitude(value, '.')) != 0 ||
               Utf8Length(value) >= 13;
      } catch (const std::exception&) {
        return false;
      }
    case roptPOrdinKMPM:
    case roptPOrdinKMM:
      if (IsNumber(value)) return true;
      // Only the absence of an exception matters here; the converted ordinate is dropped.
      try {
        (void)(paramKind == roptPOrdinKMPM ? StrToOrdinate(Trim(value), 1000) : KMMStrToOrdinate(Trim(value), 1000));
        return true;
      } catch (const std::exception&) {
        return false;
      }
    default: return false;
  }
}

std::string DefaultValuesText(const std::vector<TDefaultValueRow>& rows) {
  std::vector<std::string> objects, params, values;
  // Turns rows into three parallel columns: row i becomes item i of each list, which is why
  // DefaultValueRows insists on equal lengths.
  for (const auto& r : rows) {
    objects.push_back(r.Object);
    params.push_back(r.Parameter);
    values.push_back(r.Value);
  }
  auto list = [](const std::vector<std::string>& v) { return ComposeDelimitedText(v, ';', '$', false); };
  // An empty list is written as nothing, not as a quoted empty entry.
  auto item = [&](const char* name, const std::vector<std::string>& v) {
    return std::string(name) + "=" + (v.empty() ? std::string() : list(v));
  };
  return ComposeDelimitedText({item("Объект", objects), item("Параметр", params), item("Значение", values)}, '|', '*',
                              false);
}

std::vector<TDefaultValueRow> DefaultValueRows(const std::string& text) {
  std::vector<std::string> items = ParseDelimitedText(text, '|', '*', false);
  if (items.size() != 3) throw Exception("Некорректное число столбцов таблицы \"объект, параметр, значение\"!");
  // Cuts at the first "=", so later ones stay in the value. The name before it is not checked: the
  // position of the item decides which column it is.
  auto valueOf = [](const std::string& item) {
    auto p = item.find('=');
    return p == std::string::npos ? std::string() : item.substr(p + 1);
  };
  auto objects = ParseDelimitedText(valueOf(items[0]), ';', '$', false);
  auto params = ParseDelimitedText(valueOf(items[1]), ';', '$', false);
  auto values = ParseDelimitedText(valueOf(items[2]), ';', '$', false);
  // Both comparisons must come before the loop below, which indexes all three lists by the length
  // of the first.
  if (objects.size() != params.size()) throw Exception("Число объектов не равно числу параметров!");
  if (params.size() != values.size()) throw Exception("Число параметров не равно числу значений!");
  std::vector<TDefaultValueRow> rows;
  for (std::size_t i = 0; i < objects.size(); ++i) rows.push_back({objects[i], params[i], values[i]});
  return rows;
}

std::unique_ptr<TIniFile> OpenEditorIni(const std::filesystem::path& file) {
  std::string bytes;
  try {
    // A file that cannot be read leaves the bytes empty, and an empty text counts as UTF-8, so a
    // new settings file starts in that encoding.
    bytes = ReadWholeFile(file);
  } catch (const std::exception&) {
  }
  bool utf8 = true;
  for (std::size_t pos = 0; pos < bytes.size() && utf8;) {
    std::size_t before = pos;
    char32_t c = Utf8Next(bytes, pos);
    // U+FFFD is what the decoder gives for a bad sequence, but the file may also contain that
    // character itself. Its own three bytes EF BF BD are therefore let through, and any other
    // source of it switches the file to code page 1251.
    utf8 = !(c == 0xFFFD && !(bytes.compare(before, 3, "\xEF\xBF\xBD") == 0));
  }
  return std::make_unique<TIniFile>(file, utf8 ? TIniEncoding::Utf8 : TIniEncoding::Cp1251);
}

TEditorSettings::TEditorSettings() { DefaultPrefs(); }

void TEditorSettings::DefaultPrefs() {
  editorPref_.Clear();
  for (const auto& p : kPrefs) editorPref_.Add(std::string(p.Caption) + "=" + p.Default);
}

void TEditorSettings::SetDefaults() {
  *this = TEditorSettings();
}

void TEditorSettings::SetEditorPref(const TStringList& lines) {
  // The lines must come in the order of kPrefs, because the getters look them up by index.
  editorPref_.SetCommaText(lines.CommaText());
}

int TEditorSettings::BranchPlanZoom() const { return StrToIntDef(PrefValue(0), 5); }

void TEditorSettings::SetBranchPlanZoom(int metresPerPixel) {
  // The caption has to be written with the value, or LoadPrefs would reject the line at the next
  // start.
  editorPref_.SetStrings(0, std::string(kPrefs[0].Caption) + "=" + IntToStr(metresPerPixel));
}

bool TEditorSettings::ShowPOrdin() const { return BoolWord(PrefValue(1)) == 1; }

TGeoType TEditorSettings::GeoType() const { return BoolWord(PrefValue(3)) == 1 ? geotpGradMinSec : geotpGrad; }

TOrdinType TEditorSettings::OrdinType() const {
  int v = StrToIntDef(PrefValue(4), 0);
  // A number outside 0..2 must not reach the cast; it falls back to ordntpSCB, as does a text that
  // is no integer.
  return v >= 0 && v <= 2 ? static_cast<TOrdinType>(v) : ordntpSCB;
}

bool TEditorSettings::QuickDelete(const TStringList& bdPref) {
  return bdPref.Count() > 3 && StrToIntDef(Trim(bdPref.ValueFromIndex(3)), 0) == 1;
}

std::string TEditorSettings::LoadPrefs(const TIniFile& ini, bool& reset) {
  editorPref_.Clear();
  std::string bad;
  for (int i = 0; i < kEditorPrefCount; ++i) {
    const auto& info = kPrefs[i];
    std::string def = std::string(info.Caption) + "=" + info.Default;
    std::string line = ini.ReadString(kSecPrefs, "Pref" + std::to_string(i), def);
    auto p = line.find('=');
    // A line is good only if its caption equals the expected one and its value fits the kind. For
    // index 0, a value of "5" passes and "5.5" does not.
    bool ok = p != std::string::npos && line.substr(0, p) == info.Caption &&
              PrefValueFits(info.Kind, line.substr(p + 1));
    if (ok) {
      editorPref_.Add(line);
    } else {
      editorPref_.Add(def);
      AppendMessage(bad, line);
    }
  }
  reset = !bad.empty();
  if (!reset) return {};
  // One bad line resets all the preferences, including those that were read well; the lines
  // gathered above are then discarded, and only the message keeps the bad ones.
  DefaultPrefs();
  return std::string("вкладки \"Редактор\":") + kLineBreak + bad;
}

std::string TEditorSettings::LoadTable(const TIniFile& ini, const TEditorTexts& texts) {
  // When the old section exists the new one is not read at all, and its values are kept without
  // conversion to the chosen notations. Save erases the old section, so this branch serves until
  // the first successful save.
  if (ini.SectionExists(kSecOldTable)) {
    // The older form: the whole table or nothing.
    DefaultPrmsValues = ini.ReadString(kSecOldTable, "DefaultPrmsValues", kEmptyDefaultValues);
    bool ok = true;
    try {
      for (const auto& r : DefaultValueRows(DefaultPrmsValues)) {
        int kind = ObjKindOf(r.Object);
        const TParamPattern* p = kind ? ParamOf(kind, r.Parameter) : nullptr;
        // The null test on p must stay ahead of the value check, which dereferences it.
        if (r.Object.empty() || r.Parameter.empty() || r.Value.empty() || !p || !ValueFitsParam(*p, r.Value)) {
          ok = false;
          break;
        }
      }
    } catch (const std::exception&) {
      ok = false;
    }
    if (ok) return {};
    // A single unfit row empties the whole table here, unlike the newer form below, where only
    // that row is lost.
    DefaultPrmsValues = kEmptyDefaultValues;
    return kTableTab;
  }
  std::vector<TDefaultValueRow> rows;
  std::string messages;
  const bool dms = GeoType() == geotpGradMinSec;
  const bool ordinText = OrdinType() != ordntpSCB;
  for (const std::string& key : ini.SectionKeys(kSecTable)) {
    // The row is the key itself and the ini value is unused, so the key is split into object,
    // parameter and value.
    auto fields = ParseDelimitedText(key, ';', '$', false);
    bool emptyField = false;
    for (const auto& f : fields) emptyField = emptyField || f.empty();
    if (fields.size() != 3 || emptyField) {
      AppendMessage(messages, RowMessage(key, "количество столбцов не равно 3"));
      continue;
    }
    int kind = ObjKindOf(fields[0]);
    if (!kind) {
      AppendMessage(messages, RowMessage(key, "неверное название объекта \"" + fields[0] + "\""));
      continue;
    }
    const TParamPattern* p = ParamOf(kind, fields[1]);
    if (!p) {
      AppendMessage(messages, RowMessage(key, "неверный тип параметра \"" + fields[1] + "\""));
      continue;
    }
    if (!ValueFitsParam(*p, fields[2])) {
      AppendMessage(messages, RowMessage(key, "неверное значение параметра \"" + fields[2] + "\""));
      continue;
    }
    std::string value = fields[2];
    bool latitude;
    double d;
    // Only a plain number is converted. A text that already carries the notation passed the check
    // above and is kept as it stands.
    if (dms && IsGeoCaption(fields[1], latitude) && TryStrToFloatPoint(Trim(value), d))
      value = latitude ? LatitudeToString(d, '.') : LongitudeToString(d, '.');
    else if (ordinText && IsOrdinCaption(fields[1]) && TryStrToFloatPoint(Trim(value), d))
      value = OrdinateText(texts, static_cast<float>(d));
    rows.push_back({fields[0], fields[1], value});
  }
  // Built from the surviving rows even when there are messages, so rejected rows disappear from
  // the file at the next save.
  DefaultPrmsValues = DefaultValuesText(rows);
  if (messages.empty()) return {};
  return std::string(kTableTab) + ":" + kLineBreak + kLineBreak + messages;
}

void TEditorSettings::Load(const TIniFile& ini, IUserPrompts& prompts, TEditorTexts& texts) {
  try {
    TypeWagon = ini.ReadInteger(kSecModes, "TypeWagon", 1);
    FltrRoad = ini.ReadInteger(kSecFltr, "FltrRoad", -1);
    FltrDivis = ini.ReadInteger(kSecFltr, "FltrDivis", -1);
    FltrNameText = ini.ReadString(kSecFltr, "FltrNameText", "");
    FltrNameOn = ini.ReadBool(kSecFltr, "FltrNameOn", false);
    BranchInTree = ini.ReadBool(kSecView, "BranchInTree", false);
    SelBranchType = ini.ReadInteger(kSecView, "SelBranchType", 0);
    FindFltrName = ini.ReadString(kSecFind, "FindFltrName", "");
    FindStn = ini.ReadBool(kSecFind, "FindStn", true);
    ORBDataPath = ini.ReadString(kSecPath, "ORBDataPath", "");

    bool reset = false;
    std::string message = LoadPrefs(ini, reset);
    // The notations must be set before LoadTable runs: it formats ordinates through texts, and the
    // parameter checks go through ORBPrmPatterns.
    texts.SetGeoNotation(GeoType());
    texts.SetOrdinNotation(OrdinType());
    ORBPrmPatterns().SetGeoType(GeoType());
    ORBPrmPatterns().SetOrdinType(OrdinType());
    std::string tableMessage = LoadTable(ini, texts);
    if (!tableMessage.empty()) {
      if (!message.empty()) message += kLineBreak;
      message += tableMessage;
    }
    if (!message.empty()) {
      message += std::string(".") + kLineBreak;
      // The sentence about defaults is added only when the preferences were reset; rejected table
      // rows alone do not cause it.
      prompts.ShowWarning(kWarnTitle, Format("Некорректные значения параметров\r\n%s\r\n%s",
                                             {message, reset ? kResetText : ""}));
    }
  } catch (const std::exception&) {
    // SetDefaults would also reset TypeWagon, so the value held at this point is carried across.
    int typeWagon = TypeWagon;
    SetDefaults();
    TypeWagon = typeWagon;
    texts.SetGeoNotation(GeoType());
    texts.SetOrdinNotation(OrdinType());
    prompts.ShowWarning(kWarnTitle, Format("Некорректные значения параметров\r\n%s\r\n%s", {"", kResetText}));
  }
}

void TEditorSettings::Save(TIniFile& ini, IUserPrompts& prompts, const TEditorTexts& texts) {
  try {
    ini.WriteInteger(kSecFltr, "FltrRoad", FltrRoad);
    ini.WriteInteger(kSecFltr, "FltrDivis", FltrDivis);
    ini.WriteString(kSecFltr, "FltrNameText", FltrNameText);
    ini.WriteBool(kSecFltr, "FltrNameOn", FltrNameOn);
    ini.WriteBool(kSecView, "BranchInTree", BranchInTree);
    ini.WriteInteger(kSecView, "SelBranchType", SelBranchType);
    ini.WriteString(kSecFind, "FindFltrName", FindFltrName);
    ini.WriteBool(kSecFind, "FindStn", FindStn);
    ini.WriteString(kSecPath, "ORBDataPath", ORBDataPath);

    // The rows are built before the stored table is erased.
    const bool dms = GeoType() == geotpGradMinSec;
    const bool ordinText = OrdinType() != ordntpSCB;
    std::vector<std::string> keys;
    for (const auto& r : DefaultValueRows(DefaultPrmsValues)) {
      std::string value = r.Value;
      bool latitude;
      // Undoes the conversion made by LoadTable, so the file holds plain numbers whatever notation
      // is chosen: degrees with 7 decimals, ordinates with 3.
      if (dms && IsGeoCaption(r.Parameter, latitude))
        value = FloatToStrPoint(latitude ? StringToLatitude(value, '.') : StringToLongitude(value, '.'), 7);
      else if (ordinText && IsOrdinCaption(r.Parameter))
        value = FloatToStrPoint(OrdinateValue(texts, value), 3);
      // The row becomes an ini key, and "=" would end the key early. The check looks at the
      // converted value, and its exception leaves before either table section is erased.
      for (const std::string* f : std::initializer_list<const std::string*>{&r.Object, &r.Parameter, &value})
        if (f->find('=') != std::string::npos)
          throw Exception("значение \"" + *f + "\" таблицы значений по умолчанию содержит знак \"=\"");
      // Object A, parameter B and value 5 give the key $A$;$B$;$5$, which LoadTable splits with
      // the same delimiter and quote.
      keys.push_back(AnsiQuotedStr(r.Object, '$') + ";" + AnsiQuotedStr(r.Parameter, '$') + ";" +
                     AnsiQuotedStr(value, '$'));
    }
    // Erasing first removes the keys of deleted or edited rows, which writing alone would leave
    // behind.
    ini.EraseSection(kSecOldTable);
    ini.EraseSection(kSecTable);
    for (const auto& k : keys) ini.WriteString(kSecTable, k, "");
    for (int i = 0; i < kEditorPrefCount; ++i) ini.WriteString(kSecPrefs, "Pref" + std::to_string(i), editorPref_.Strings(i));
    ini.UpdateFile();
  } catch (const std::exception& e) {
    // The error ends here and is not passed on, so the caller cannot tell a failed save from a
    // good one.
    prompts.MessageBox("Ошибка", Format("Ошибка сохранения: %s", {std::string(e.what())}), TPromptIcon::Warning,
                       TPromptButtons::Ok);
  }
}

}  // namespace orb
