// The report writer's tables: the runs of table pieces written into the
// document, and the runs stored in files of their own and inserted whole.
#include "reports/report_writer.h"
#include "reports/report_writer_parts.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <limits>
#include <set>
#include <string_view>
#include <system_error>

#include "platform/file_operations.h"
#include "platform/format.h"
#include "platform/hash.h"
#include "platform/process.h"

namespace orb {

using namespace report_writer_parts;

namespace {

// Stored runs inserted with one call at most.
constexpr std::size_t kRunsPerInsert = 40;
// The name of a stored piece's table in its file, with the piece's number:
// the suite names the column looks of an inserted table after the table.
constexpr const char* kStoredPiece = "OrbStoredPiece";

int CheckedSum(long long a, long long b) {
  const long long r = a + b;
  if (r > std::numeric_limits<int>::max() || r < std::numeric_limits<int>::min()) throw ERangeError("Integer overflow");
  return static_cast<int>(r);
}

// The paragraph and character properties the writer gives the document's
// paragraphs, which a paragraph split off another takes over from it.
const std::array<const char*, 13> kSplitLook = {
    "CharColor",     "CharFontName",  "CharHeight", "CharPosture", "CharRotation",        "CharStrikeout",   "CharUnderline",
    "CharWeight",    "ParaAdjust",    "ParaBackColor", "ParaBackTransparent", "ParaBottomMargin", "ParaFirstLineIndent"};
TOfficeValue SplitLookNames() {
  std::vector<TOfficeValue> names(kSplitLook.begin(), kSplitLook.end());
  return TOfficeValue::Sequence(std::move(names), "string");
}

// An entry of an open package, read whole ("" when it has none).
std::string ReadEntry(zip_t* za, const char* name) {
  std::string bytes;
  zip_stat_t st;
  zip_stat_init(&st);
  zip_file_t* in = zip_stat(za, name, 0, &st) == 0 ? zip_fopen(za, name, 0) : nullptr;
  if (!in) return bytes;
  bytes.resize(static_cast<std::size_t>(st.size));
  const zip_int64_t n = zip_fread(in, bytes.data(), st.size);
  zip_fclose(in);
  if (n != static_cast<zip_int64_t>(st.size)) bytes.clear();
  return bytes;
}

// Leaves in a stored document only its content: the suite reads the styles,
// settings, picture and metadata of a document it inserts too, which takes
// it more than the content, and the content's styles are the protocol's
// own already. The content and the package's manifest, read back.
std::pair<std::string, std::string> DropStyles(const std::string& file) {
  int err = 0;
  zip_t* za = zip_open(file.c_str(), 0, &err);
  if (!za) throw Exception("Не удалось открыть временный файл таблицы " + file);
  for (const char* entry : {"styles.xml", "settings.xml", "meta.xml", "manifest.rdf", "Thumbnails/thumbnail.png"}) {
    const zip_int64_t i = zip_name_locate(za, entry, 0);
    if (i >= 0) zip_delete(za, static_cast<zip_uint64_t>(i));
  }
  std::pair<std::string, std::string> read{ReadEntry(za, "content.xml"), ReadEntry(za, "META-INF/manifest.xml")};
  if (zip_close(za) != 0) {
    zip_discard(za);
    throw Exception("Не удалось записать временный файл таблицы " + file);
  }
  if (read.first.empty() || read.second.empty()) throw Exception("Не удалось прочитать временный файл таблицы " + file);
  return read;
}

// Puts new entries (a content, pictures) into a stored document, by name,
// after taking out the pictures it had.
void ReplaceEntries(const std::string& file, const std::vector<std::pair<std::string, const std::string*>>& entries) {
  int err = 0;
  zip_t* za = zip_open(file.c_str(), 0, &err);
  if (!za) throw Exception("Не удалось открыть временный файл таблицы " + file);
  const zip_int64_t n = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* name = zip_get_name(za, static_cast<zip_uint64_t>(i), 0);
    if (name && std::strncmp(name, "Pictures/", 9) == 0) zip_delete(za, static_cast<zip_uint64_t>(i));
  }
  // The entries are stored as they are: the file is read once, by the
  // suite, right after it is written, and pictures do not shrink.
  for (const auto& [name, bytes] : entries) {
    zip_source_t* src = zip_source_buffer(za, bytes->data(), bytes->size(), 0);
    const zip_int64_t i = src ? zip_file_add(za, name.c_str(), src, ZIP_FL_OVERWRITE) : -1;
    if (i < 0 || zip_set_file_compression(za, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0) != 0) {
      if (src && i < 0) zip_source_free(src);
      zip_discard(za);
      throw Exception("Не удалось записать временный файл таблицы " + file);
    }
  }
  if (zip_close(za) != 0) {
    zip_discard(za);
    throw Exception("Не удалось записать временный файл таблицы " + file);
  }
}

// The mark of a stored run's data cell: the table's place in the run, the
// cell's row and column, between a start and an end no text of the protocol
// holds.
constexpr const char* kCellMark = "ORBCELL";
constexpr char kCellMarkEnd = 'Q';
std::string CellMark(std::size_t part, int row, int col) {
  return kCellMark + std::to_string(part) + "x" + std::to_string(row) + "x" + std::to_string(col) + kCellMarkEnd;
}

// The text between the first Open after From and the Close after it (npos
// for both ends when there is none).
std::pair<std::size_t, std::size_t> Between(const std::string& s, const std::string& Open, const std::string& Close,
                                            std::size_t From = 0) {
  const std::size_t a = s.find(Open, From);
  if (a == std::string::npos) return {std::string::npos, std::string::npos};
  const std::size_t b = s.find(Close, a + Open.size());
  if (b == std::string::npos) return {std::string::npos, std::string::npos};
  return {a + Open.size(), b};
}

// The names of the styles an XML text defines (its style:name values).
std::set<std::string> DefinedStyles(const std::string& xml) {
  std::set<std::string> names;
  const std::string attr = " style:name=\"";
  for (std::size_t at = xml.find(attr); at != std::string::npos; at = xml.find(attr, at)) {
    const std::size_t from = at + attr.size(), to = xml.find('"', from);
    if (to == std::string::npos) break;
    names.insert(xml.substr(from, to - from));
    at = to;
  }
  return names;
}

// The XML text with each of the styles Names, where it is defined or named
// (attributes style:name and …style-name), called Prefix + its name.
std::string RenamedStyles(const std::string& xml, const std::set<std::string>& Names, const std::string& Prefix) {
  std::string r;
  r.reserve(xml.size() + xml.size() / 8);
  std::size_t at = 0;
  for (std::size_t q = xml.find("=\"", at); q != std::string::npos; q = xml.find("=\"", at)) {
    std::size_t a = q;
    while (a > 0 && xml[a - 1] != ' ' && xml[a - 1] != '<' && xml[a - 1] != '\n') --a;
    const std::string_view attr(xml.data() + a, q - a);
    const std::size_t v = q + 2, e = xml.find('"', v);
    if (e == std::string::npos) break;
    r.append(xml, at, v - at);
    const std::string value = xml.substr(v, e - v);
    if ((attr == "style:name" || attr.ends_with("style-name")) && Names.count(value)) r += Prefix;
    r += value;
    at = e;
  }
  r.append(xml, at, std::string::npos);
  return r;
}

// The look of paragraph style Name of Styles (an automatic style there, or
// a style of the document's own) with a page break before it, as a style
// named Break.
std::string PageBreakStyle(const std::string& Styles, const std::string& Name, const std::string& Break) {
  const std::string open = "<style:style style:name=\"" + Name + "\"";
  const std::size_t a = Styles.find(open);
  if (a == std::string::npos)
    return "<style:style style:name=\"" + Break + "\" style:family=\"paragraph\" style:parent-style-name=\"" + Name +
           "\"><style:paragraph-properties fo:break-before=\"page\"/></style:style>";
  const std::size_t gt = Styles.find('>', a);
  const bool empty = gt != std::string::npos && Styles[gt - 1] == '/';
  const std::size_t end = empty ? gt + 1 : Styles.find("</style:style>", a) + std::strlen("</style:style>");
  if (gt == std::string::npos || end < gt) return {};
  std::string style = "<style:style style:name=\"" + Break + "\"" + Styles.substr(a + open.size(), end - a - open.size());
  const std::string props = "<style:paragraph-properties";
  if (const std::size_t p = style.find(props); p != std::string::npos) {
    const std::size_t close = style.find('>', p);
    const std::size_t old = style.find(" fo:break-before=\"", p);
    if (old != std::string::npos && old < close)
      style.replace(old, style.find('"', old + 18) + 1 - old, " fo:break-before=\"page\"");
    else
      style.insert(p + props.size(), " fo:break-before=\"page\"");
  } else if (empty) {
    style.replace(style.size() - 2, 2, "><style:paragraph-properties fo:break-before=\"page\"/></style:style>");
  } else {
    style.insert(style.find('>') + 1, "<style:paragraph-properties fo:break-before=\"page\"/>");
  }
  return style;
}

// A text that a stored document's paragraphs hold: paragraph breaks (CR)
// aside, no control characters, which the suite turns into line breaks or
// tabs.
bool PlainCellText(const std::string& t) {
  return std::none_of(t.begin(), t.end(), [](char c) {
    const auto ch = static_cast<unsigned char>(c);
    return ch != '\r' && (ch < 0x20 || ch == 0x7F);
  });
}

// The data texts of the pieces are all such texts.
bool PlainDataTexts(const std::vector<TTablePiece>& pieces) {
  for (const TTablePiece& piece : pieces)
    for (int r = piece.Head; r < piece.Rows; ++r)
      for (const std::string& text : piece.Texts[static_cast<std::size_t>(r)])
        if (!PlainCellText(text)) return false;
  return true;
}

void AppendEscaped(std::string& r, char ch) {
  switch (ch) {
    case '&':
      r += "&amp;";
      break;
    case '<':
      r += "&lt;";
      break;
    case '>':
      r += "&gt;";
      break;
    case '"':
      r += "&quot;";
      break;
    default:
      r += ch;
  }
}

std::string XmlEscaped(const std::string& t) {
  std::string r;
  r.reserve(t.size());
  for (char ch : t) AppendEscaped(r, ch);
  return r;
}

// A paragraph's text as a stored document holds it: XML-escaped, and each
// blank the document's text would collapse (at either end of the paragraph
// or after another blank) as a space element.
std::string ParagraphXml(const std::string& t) {
  std::string r;
  r.reserve(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == ' ' && (i == 0 || i + 1 == t.size() || t[i - 1] == ' '))
      r += "<text:s/>";
    else
      AppendEscaped(r, t[i]);
  }
  return r;
}

// A run's content with a page break after it: on its last paragraph, the
// empty one after its last table, which then starts the next page (no empty
// paragraph stays before the break); a paragraph of its own for the break
// when the content does not end with an empty one.
std::string BreakingAfter(const std::string& Body, const std::string& Break) {
  const std::string paragraph = "<text:p text:style-name=\"" + Break + "\"";
  std::size_t end = Body.size();
  while (end > 0 && std::isspace(static_cast<unsigned char>(Body[end - 1]))) --end;
  const std::size_t open = Body.rfind("<text:p ", end);
  const std::size_t gt = open == std::string::npos ? open : Body.find('>', open);
  if (gt != std::string::npos) {
    if (gt + 1 == end && Body[gt - 1] == '/') return Body.substr(0, open) + paragraph + "/>";
    if (std::string_view(Body).substr(gt + 1, end - gt - 1) == "</text:p>")
      return Body.substr(0, open) + paragraph + "></text:p>";
  }
  return Body + paragraph + "/>";
}

// Two cells look alike: the same text attributes (the text itself aside),
// vertical alignment and borders.
bool SameLook(const TMergedCell& a, const TMergedCell& b) {
  const TTextParams &x = a.TextParams, &y = b.TextParams;
  auto same = [](const TBorderLine& p, const TBorderLine& q) { return p.Color == q.Color && p.Width == q.Width; };
  return x.FontName == y.FontName && x.FontSize == y.FontSize && x.FontOrientation == y.FontOrientation &&
         x.FontStyle == y.FontStyle && x.FontColor == y.FontColor && x.BackColor == y.BackColor &&
         x.HorAlignment == y.HorAlignment && a.VertAlignment == b.VertAlignment &&
         same(a.Borders.Left, b.Borders.Left) && same(a.Borders.Right, b.Borders.Right) &&
         same(a.Borders.Top, b.Borders.Top) && same(a.Borders.Bottom, b.Borders.Bottom);
}

// The piece of data rows f..l (none when l < f); with DataTexts false the
// data cells stay empty.
TTablePiece LayOutPiece(const TReportTable& ATable, int f, int l, bool DataTexts) {
  TTablePiece p;
  p.Head = ATable.RowCountInHeader();
  const int merge = ATable.RowCountInMerge();
  p.Rows = l >= f ? CheckedSum(p.Head, static_cast<long long>(merge) * (l - f + 1)) : p.Head;
  p.Cols = ATable.ColCount();
  p.Texts.assign(static_cast<std::size_t>(p.Rows), std::vector<std::string>(static_cast<std::size_t>(p.Cols)));
  auto place = [&](std::vector<TTablePiece::TPlaced>& to, const TMergedCell& cell, int top, const std::string& text) {
    to.push_back({&cell, cell.StartCol, CheckedSum(top, cell.StartRow), cell.EndCol, CheckedSum(top, cell.EndRow)});
    if (to.back().Top >= 0 && to.back().Top < p.Rows && cell.StartCol >= 0 && cell.StartCol < p.Cols)
      p.Texts[static_cast<std::size_t>(to.back().Top)][static_cast<std::size_t>(cell.StartCol)] = text;
  };
  for (const TMergedCell& cell : ATable.HeaderStructure()) place(p.HeadCells, cell, 0, cell.ParamName);
  for (int d = f; d <= l; ++d) {
    const int b = CheckedSum(static_cast<long long>(merge) * (d - f), p.Head);
    for (const TMergedCell& cell : ATable.RowStructure())
      place(p.DataCells, cell, b, DataTexts ? ATable.GetCellText(cell.ParamName, d) : std::string());
  }
  return p;
}

// The look most of the cells have (the first of them on a tie).
const TMergedCell* CommonLook(const std::vector<TTablePiece::TPlaced>& cells) {
  const TMergedCell* common = cells[0].Cell;
  std::size_t best = 0;
  for (const TTablePiece::TPlaced& a : cells) {
    std::size_t n = 0;
    for (const TTablePiece::TPlaced& b : cells) n += SameLook(*a.Cell, *b.Cell) ? 1 : 0;
    if (n > best) best = n, common = a.Cell;
  }
  return common;
}

// What a piece's table is made of, as text: the same text for two pieces
// means the same table but for the texts of the data cells.
std::string PieceKey(const TReportTable& ATable, int DataRows) {
  std::string k;
  auto add = [&](long long v) { k += std::to_string(v) + ','; };
  auto cell = [&](const TMergedCell& c) {
    const TTextParams& t = c.TextParams;
    for (long long v : {c.StartCol, c.StartRow, c.EndCol, c.EndRow, t.FontSize, t.FontOrientation, t.FontColor,
                        t.BackColor, static_cast<int>(t.HorAlignment), static_cast<int>(c.VertAlignment)})
      add(v);
    for (TFontStyle s : t.FontStyle) add(static_cast<int>(s));
    for (const TBorderLine* b : {&c.Borders.Left, &c.Borders.Right, &c.Borders.Top, &c.Borders.Bottom})
      add(b->Color), add(b->Width);
    k += t.FontName + '\x1f';
  };
  add(DataRows);
  add(ATable.Width);
  add(static_cast<int>(ATable.Alignment));
  for (int i = 0; i + 1 < ATable.ColCount(); ++i) add(ATable.ColWidth(i));
  k += "|head|";
  for (const TMergedCell& c : ATable.HeaderStructure()) cell(c), k += c.ParamName + '\x1e';
  k += "|row|";
  for (const TMergedCell& c : ATable.RowStructure()) cell(c);
  return k;
}

// Equal neighbours down a joined column share one cell, which keeps the
// text once: the data rows From..To of column Col.
struct TJoin {
  int Col, From, To;
};
std::vector<TJoin> LikeCellJoins(const TReportTable& ATable, const TTablePiece& piece) {
  std::vector<TJoin> joins;
  const int R = piece.Rows, head = piece.Head;
  for (int j = 0; R > head && j < piece.Cols; ++j) {
    if (!ATable.JoinLikeCells(j)) continue;
    auto text = [&](int k) -> const std::string& {
      return piece.Texts[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)];
    };
    int start = head;
    for (int k = head + 1; k < R; ++k) {
      if (text(k) != text(start)) {
        if (k - 1 > start) joins.push_back({j, start, k - 1});
        start = k;
      } else if (k == R - 1) {
        joins.push_back({j, start, k});
      }
    }
  }
  return joins;
}

// Joins the cells of the table; each joined cell shows its first cell's text
// of Shown.
void JoinCells(TOOTable& table, const std::vector<TJoin>& joins, const TTablePiece& Shown) {
  for (const TJoin& m : joins) {
    table.MergeCells(m.Col, m.From, m.Col, m.To);
    table.Cell(m.Col, m.From).SetAsText(Shown.Texts[static_cast<std::size_t>(m.From)][static_cast<std::size_t>(m.Col)]);
  }
}

}  // namespace

struct TReportWriter::TRunMake {
  std::string Key;
  std::vector<std::string> Names;
  std::vector<TTablePiece> Pieces;
};

void TReportWriter::WriteRuns(const std::vector<std::vector<TRunPart>>& Runs) {
  // The runs go in before the paragraph the cursor is in, and a stored
  // file's paragraph after its last table comes in as the one after it: the
  // paragraphs after its tables are given the look of the cursor's, as
  // paragraphs split off it would have (its page break aside), and so are
  // the paragraphs between the parts of a run and those of the page breaks
  // between runs.
  TLook after;
  TOOTextCursor& c = Cursor();
  const TOfficeValue look = c.Obj()->Invoke("getPropertyValues", {SplitLookNames()});
  for (std::size_t i = 0; i < look.Items().size() && i < kSplitLook.size(); ++i)
    if (!look.Items()[i].IsEmpty()) after.emplace_back(kSplitLook[i], look.Items()[i]);
  // Stored runs side by side go in together, up to kRunsPerInsert of them;
  // a page break between a run written part by part and another is written
  // as any other.
  std::vector<TFilledRun> together;
  // What the runs inserted together are, for a failure's message: the
  // caption and table name of the first run's first table, and of the
  // last's.
  std::pair<std::string, std::string> first, last;
  auto insert = [&] {
    if (together.empty()) return;
    const bool one = first == last;
    Naming(one ? first.first : first.first + " … " + last.first,
           one ? first.second : first.second + " … " + last.second, [&] { InsertRuns(together, after); });
    together.clear();
  };
  // What each run is made of, and how many runs of these are like each: a
  // run that another like it follows is stored when first met, so that none
  // of them is written part by part.
  std::vector<TRunMake> makes;
  makes.reserve(Runs.size());
  std::map<std::string, int> alike;
  for (const std::vector<TRunPart>& run : Runs) {
    makes.push_back(MakeRun(run, after));
    ++alike[makes.back().Key];
  }
  auto naming = [](const std::vector<TRunPart>& run) {
    const TRunPart& head = run.front();
    return head.Table ? std::pair{head.Table->PartCaption, head.Table->PartName + std::to_string(head.Piece)}
                      : std::pair{head.Image->PartCaption, head.Image->PartName};
  };
  // The runs of several kinds to be stored now are stored together, in one
  // hidden document (each kind at its first run here).
  {
    std::vector<TToStore> toStore;
    std::set<std::string> chosen;
    std::pair<std::string, std::string> firstNamed;
    for (std::size_t i = 0; i < Runs.size(); ++i) {
      const std::string& key = makes[i].Key;
      if (chosen.count(key)) continue;
      const auto known = pieces_.find(key);
      const int uses = known == pieces_.end() ? 0 : known->second.Uses;
      if ((known != pieces_.end() && !known->second.File.empty()) || uses + alike[key] < 2 ||
          !PlainDataTexts(makes[i].Pieces))
        continue;
      if (toStore.empty()) firstNamed = naming(Runs[i]);
      chosen.insert(key);
      toStore.push_back({&pieces_[key], &Runs[i], &makes[i].Pieces});
    }
    if (toStore.size() > 1) Naming(firstNamed.first, firstNamed.second, [&] { StoreRuns(toStore, after); });
  }
  for (std::size_t i = 0; i < Runs.size(); ++i) {
    const std::pair<std::string, std::string> named = naming(Runs[i]);
    TFilledRun filled;
    bool stored = false;
    const bool repeats = --alike[makes[i].Key] > 0;
    Naming(named.first, named.second, [&] { stored = FillRun(Runs[i], after, makes[i], repeats, filled); });
    if (i > 0 && !(stored && !together.empty() && together.size() < kRunsPerInsert)) {
      insert();
      WritePageBreak();
    }
    if (stored) {
      if (together.empty()) first = named;
      last = named;
      together.push_back(std::move(filled));
      continue;
    }
    for (const TRunPart& part : Runs[i])
      part.Table ? WriteTableBody(*part.Table, part.Piece, part.First, part.Last) : WriteImage(*part.Image);
  }
  insert();
}

TReportWriter::TRunMake TReportWriter::MakeRun(const std::vector<TRunPart>& Run, const TLook& After) const {
  TRunMake make;
  make.Pieces.reserve(Run.size());
  // What the run is made of, its tables' joined cells with them; the
  // paragraphs inside a run of several parts have the cursor's look too.
  for (const TRunPart& part : Run) {
    std::string k;
    if (part.Table) {
      make.Names.push_back(part.Table->PartName + std::to_string(part.Piece));
      make.Pieces.push_back(LayOutPiece(*part.Table, part.First, part.Last, true));
      k = "T" + PieceKey(*part.Table, part.Last - part.First + 1);
      for (const TJoin& m : LikeCellJoins(*part.Table, make.Pieces.back()))
        k += "J" + std::to_string(m.Col) + ":" + std::to_string(m.From) + "-" + std::to_string(m.To) + ";";
    } else {
      make.Names.push_back(part.Image->PartName);
      k = "I" + std::to_string(part.Image->Width) + "x" + std::to_string(part.Image->Height);
    }
    make.Key += std::to_string(k.size()) + ":" + k;
  }
  if (Run.size() > 1)
    for (const auto& [name, value] : After) make.Key += name + "=" + value.Describe() + ";";
  return make;
}

bool TReportWriter::FillRun(const std::vector<TRunPart>& Run, const TLook& After, TRunMake& Make, bool Repeats,
                            TFilledRun& Filled) {
  std::vector<std::string>& names = Make.Names;
  const std::vector<TTablePiece>& pieces = Make.Pieces;
  TStoredPiece& stored = pieces_[Make.Key];
  // A run met for the first time is written part by part, unless one like
  // it follows.
  if (++stored.Uses < 2 && !Repeats) return false;
  // A run with a text its stored file cannot hold is written part by part.
  if (!PlainDataTexts(pieces)) return false;
  if (stored.File.empty()) StoreRun(stored, Run, pieces, After);
  const std::string& s = stored.Body;
  // The names of the run's tables and pictures in the file, and the piece of
  // each part (none for a picture).
  std::vector<std::string> marks;
  std::vector<const TTablePiece*> pieceOf;
  std::size_t t = 0;
  for (std::size_t i = 0; i < stored.Names.size() && i < names.size(); ++i) {
    const bool table = Run[i].Table != nullptr;
    marks.push_back((table ? "table:name=\"" : "draw:name=\"") + stored.Names[i] + "\"");
    pieceOf.push_back(table && t < pieces.size() ? &pieces[t++] : nullptr);
  }
  auto corrupt = [&] { return Exception("Повреждён временный файл таблицы " + stored.File); };
  // The tables' names in the document, each free there; given back when
  // the run is written part by part after all.
  std::vector<std::string> taken;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (Run[i].Table) taken.push_back(names[i] = TakeTableName(names[i]));
  auto giveBack = [&] {
    for (const std::string& n : taken) tableNames_.erase(n);
  };
  // The content with the names, texts and pictures.
  std::string& content = Filled.Body;
  content.reserve(s.size() + 4096);
  std::size_t at = 0;
  for (;;) {
    std::size_t next = s.find(kCellMark, at), part = marks.size();
    for (std::size_t i = 0; i < marks.size(); ++i)
      if (const std::size_t n = s.find(marks[i], at); n < next) next = n, part = i;
    content.append(s, at, next == std::string::npos ? std::string::npos : next - at);
    if (next == std::string::npos) break;
    if (part < marks.size()) {
      content += marks[part].substr(0, marks[part].find('"') + 1) + XmlEscaped(names[part]) + "\"";
      at = next + marks[part].size();
      if (pieceOf[part]) continue;
      // A picture's frame: its picture is a file of the run's own.
      const std::string href = "xlink:href=\"";
      const std::size_t h = s.find(href, at), end = s.find("</draw:frame>", at);
      if (h == std::string::npos || h > end) throw corrupt();
      const std::size_t from = h + href.size(), to = s.find('"', from);
      content.append(s, at, from - at);
      Filled.Pictures.emplace_back("Pictures/orb" + std::to_string(++pictureFiles_) + ".jpg",
                                   PictureBytes(*Run[part].Image));
      content += Filled.Pictures.back().first;
      at = to;
      continue;
    }
    // A mark: the table's place in the run, the data cell's row and column,
    // then its end.
    std::size_t i = 0;
    int r = -1, k = -1;
    const std::size_t from = next + std::strlen(kCellMark), stop = s.find(kCellMarkEnd, from);
    const bool read =
        stop != std::string::npos && std::sscanf(s.substr(from, stop - from).c_str(), "%zux%dx%d", &i, &r, &k) == 3;
    const TTablePiece* piece = read && i < pieceOf.size() ? pieceOf[i] : nullptr;
    if (!piece || r < piece->Head || r >= piece->Rows || k < 0 || k >= piece->Cols) throw corrupt();
    at = stop + 1;
    // A paragraph break of the text ends the cell's paragraph and starts
    // another of the same look, as in the suite's own cell texts.
    const std::string& text = piece->Texts[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)];
    std::size_t begin = 0;
    for (std::size_t cr = text.find('\r'); cr != std::string::npos; begin = cr + 1, cr = text.find('\r', begin)) {
      const std::size_t open = s.rfind("<text:p ", next), close = s.find('>', open);
      if (open == std::string::npos || close + 1 != next || s[close - 1] == '/') {
        Filled = {};
        giveBack();
        return false;
      }
      content += ParagraphXml(text.substr(begin, cr - begin)) + "</text:p>" + s.substr(open, close + 1 - open);
    }
    content += ParagraphXml(text.substr(begin));
  }
  Filled.Stored = &stored;
  return true;
}

void TReportWriter::InsertRuns(const std::vector<TFilledRun>& Runs, const TLook& After) {
  if (Runs.empty()) return;
  // The package of the first run's file with a content of all: the fonts
  // and automatic styles of each stored run once, the runs' bodies with a
  // paragraph of a page break between each two.
  const TStoredPiece& first = *Runs.front().Stored;
  std::vector<const TStoredPiece*> used;
  std::string fonts, styles, body, manifest;
  std::set<std::string> fontNames;
  for (std::size_t i = 0; i < Runs.size(); ++i) {
    const TStoredPiece& stored = *Runs[i].Stored;
    // The styles and fonts once per stored file (runs stored together share them).
    if (std::find_if(used.begin(), used.end(), [&](const TStoredPiece* u) { return u->File == stored.File; }) ==
        used.end()) {
      used.push_back(&stored);
      styles += stored.Styles;
      // Each font once, by its name.
      const std::string face = "<style:font-face ";
      for (std::size_t a = stored.Fonts.find(face); a != std::string::npos;) {
        const std::size_t b = stored.Fonts.find(face, a + 1);
        const std::string font = stored.Fonts.substr(a, b == std::string::npos ? std::string::npos : b - a);
        const auto [from, to] = Between(font, " style:name=\"", "\"");
        if (fontNames.insert(from == std::string::npos ? font : font.substr(from, to - from)).second) fonts += font;
        a = b;
      }
    }
    body += i + 1 < Runs.size() ? BreakingAfter(Runs[i].Body, stored.BreakStyle) : Runs[i].Body;
  }
  const std::string content = first.Head + "<office:font-face-decls>" + fonts + "</office:font-face-decls>" +
                              "<office:automatic-styles>" + styles + "</office:automatic-styles>" + first.BodyOpen +
                              body + "</office:text></office:body></office:document-content>";
  std::vector<std::pair<std::string, const std::string*>> entries = {{"content.xml", &content}};
  std::string pictures;
  for (const TFilledRun& run : Runs)
    for (const auto& [name, bytes] : run.Pictures) {
      entries.emplace_back(name, &bytes);
      pictures += " <manifest:file-entry manifest:full-path=\"" + name + "\" manifest:media-type=\"image/jpeg\"/>\n";
    }
  manifest = StringReplaceAll(first.Manifest, "</manifest:manifest>", pictures + "</manifest:manifest>");
  entries.emplace_back("META-INF/manifest.xml", &manifest);
  const std::string file = IncludePathDelimiter(piecesDir_) + "piece.odt";
  std::error_code ec;
  std::filesystem::copy_file(first.File, file, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) throw Exception("Не удалось записать временный файл таблицы " + file);
  ReplaceEntries(file, entries);
  TOOTextCursor& c = Cursor();
  // After a table, an empty paragraph stands between it and the runs.
  if (afterTable_) c.AppendText("\r");
  atEnd_ = false;
  oow_->Tables().InsertStored(file, c);
  // The paragraph after the last table is the cursor's, of its look; one it
  // was split off a heading keeps with nothing.
  TOOTextCursor& end = Cursor();
  TLook look = After;
  if (keptText_) look.emplace_back("ParaKeepTogether", false);
  if (!look.empty()) end.Obj()->SetProperties(look);
  keptText_ = false;
  afterTable_ = emptyPara_ = true;
}

void TReportWriter::WriteTableBody(const TReportTable& ATable, int p, int f, int l) {
  const std::string wanted = ATable.PartName + std::to_string(p);
  Naming(ATable.PartCaption, wanted, [&] {
    TOOTextCursor& c = Cursor();
    const TTablePiece piece = LayOutPiece(ATable, f, l, true);
    atEnd_ = false;
    // After a table, an empty paragraph stands between it and this one.
    c.AppendText(afterTable_ ? "\r\r" : "\r");
    // The paragraph the table goes before, which then follows it, split off
    // a heading: it keeps with nothing.
    if (keptText_) c.Para().SetKeepTogether(false);
    keptText_ = false;
    TOOTable& table = BuildPiece(*oow_, c, TakeTableName(wanted), ATable, piece);
    JoinCells(table, LikeCellJoins(ATable, piece), piece);
    // The cursor's paragraph follows the table; what comes next writes the
    // paragraph break it owes (none before a page break or at the end).
    afterTable_ = emptyPara_ = true;
  });
}

std::string TReportWriter::TakeTableName(const std::string& Wanted) {
  std::string name = Wanted;
  for (int k = 2; !tableNames_.insert(name).second; ++k) name = Wanted + "_" + std::to_string(k);
  return name;
}

void TReportWriter::Naming(const std::string& Caption, const std::string& Name, const std::function<void()>& Write) {
  try {
    Write();
  } catch (const EReportWriteError&) {
    throw;
  } catch (const std::exception& e) {
    throw EReportWriteError(ReportPartFailedText(Caption, Name), e.what());
  }
}

void TReportWriter::StoreRun(TStoredPiece& Stored, const std::vector<TRunPart>& Run,
                             const std::vector<TTablePiece>& Pieces, const TLook& After) {
  StoreRuns({{&Stored, &Run, &Pieces}}, After);
}

void TReportWriter::StoreRuns(const std::vector<TToStore>& Runs, const TLook& After) {
  if (Runs.empty()) return;
  if (piecesDir_.empty()) {
    // In the build's work folder, which a build killed meanwhile leaves for
    // the next one to clear.
    TWorkFolder* work = output_.Work;
    if (!work) work = (ownWork_ = std::make_unique<TWorkFolder>()).get();
    const std::string dir = IncludePathDelimiter(work->Path()) + "tables";
    if (::mkdir(dir.c_str(), 0700) != 0) throw Exception("Не удалось создать временную папку таблиц");
    piecesDir_ = dir;
  }
  const std::string file = IncludePathDelimiter(piecesDir_) + std::to_string(++storedPieces_) + ".odt";
  // The runs are made in a hidden document of their own, on a page like the
  // protocol's, the way the protocol's document would have them, with a
  // mark in each data cell; a paragraph with a mark of its own parts each
  // run from the next.
  auto splitMark = [](std::size_t k) { return "ORBSPLIT" + std::to_string(k) + kCellMarkEnd; };
  TOOWriter w(*output_.Bridge);
  w.SetConnect(true);
  if (!w.Connect()) throw Exception(kNoOfficeText);
  w.OpenDocument("", {oomHidden}, ommAlways);
  std::vector<std::vector<std::string>> names(Runs.size());
  try {
    w.Printer().SetPaperFormat(opfA4);
    w.Printer().SetPaperOrientation(paper_);
    w.Document()->Invoke("lockControllers", {});
    TOOModelCursor& c = w.ModelCursor();
    if (!After.empty()) c.Obj()->SetProperties(After);
    for (std::size_t k = 0; k < Runs.size(); ++k) {
      const std::vector<TRunPart>& Run = *Runs[k].Run;
      const std::vector<TTablePiece>& Pieces = *Runs[k].Pieces;
      // The cursor stays at the document's end: each text goes in at it,
      // and it is taken there after each table and picture.
      if (k > 0) c.AppendText("\r" + splitMark(k) + "\r");
      std::size_t table = 0;
      for (std::size_t i = 0; i < Run.size(); ++i) {
        const TRunPart& part = Run[i];
        names[k].push_back(kStoredPiece + std::to_string(storedPieces_) + "_" +
                           (k > 0 ? std::to_string(k) + "_" : std::string()) + std::to_string(i));
        if (part.Image) {
          PlaceImage(w, c, *part.Image, names[k].back(), false);
          c.TOOBaseCursor::GotoEnd(false);
          c.AppendText("\r");
          continue;
        }
        // A table after a picture: the suite's insert of a stored piece keeps
        // the paragraph it goes in before the table.
        if (i > 0) c.AppendText("\r");
        TTablePiece piece = LayOutPiece(*part.Table, part.First, part.Last, false);
        for (int r = piece.Head; r < piece.Rows; ++r)
          for (int col = 0; col < piece.Cols; ++col)
            piece.Texts[static_cast<std::size_t>(r)][static_cast<std::size_t>(col)] = CellMark(i, r, col);
        // The joined cells are joined here already, each showing its first
        // cell's mark.
        JoinCells(BuildPiece(w, c, names[k].back(), *part.Table, piece),
                  LikeCellJoins(*part.Table, Pieces[table++]), piece);
        c.TOOBaseCursor::GotoEnd(false);
        if (!After.empty()) c.Obj()->SetProperties(After);
        if (i + 1 < Run.size()) c.AppendText("\r");
      }
    }
    // Without the first page's picture, which the suite would lay out and
    // draw for it (the inserts take the content alone).
    w.Document()->Invoke("storeToURL", {FileNameToURL(file), TOfficeValue::PropertyValues({{"FilterName", "writer8"},
                                                                                           {"Overwrite", true},
                                                                                           {"NoThumbnail", true}})});
  } catch (...) {
    try {
      w.Document()->Invoke("close", {true});
    } catch (...) {
    }
    throw;
  }
  w.Document()->Invoke("close", {true});
  // The hidden document's own page breaks are none of the protocol's.
  auto [content, manifest] = DropStyles(file);
  content = StringReplaceAll(content, "<text:soft-page-break/>", "");
  auto corrupt = [&] { return Exception("Повреждён временный файл таблицы " + file); };
  // Its parts, for files of several runs: the automatic styles named apart.
  const std::string prefix = "Orb" + std::to_string(storedPieces_) + "_";
  const std::size_t head = std::min({content.find("<office:font-face-decls"), content.find("<office:automatic-styles"),
                                     content.find("<office:body>")});
  const auto [fontsFrom, fontsTo] = Between(content, "<office:font-face-decls>", "</office:font-face-decls>");
  const auto [stylesFrom, stylesTo] = Between(content, "<office:automatic-styles>", "</office:automatic-styles>");
  const std::size_t bodyOpen = content.find("<office:body>");
  const auto [textFrom, textTo] = Between(content, "<office:text", "</office:text>", bodyOpen);
  if (head == std::string::npos || textFrom == std::string::npos) throw corrupt();
  std::size_t bodyFrom = content.find('>', textFrom) + 1;
  if (const std::string decls = "</text:sequence-decls>"; content.find(decls, bodyFrom) < textTo)
    bodyFrom = content.find(decls, bodyFrom) + decls.size();
  const std::string styles =
      stylesFrom == std::string::npos ? std::string() : content.substr(stylesFrom, stylesTo - stylesFrom);
  const std::set<std::string> defined = DefinedStyles(styles);
  std::string renamed = RenamedStyles(styles, defined, prefix);
  const std::string body = RenamedStyles(content.substr(bodyFrom, textTo - bodyFrom), defined, prefix);
  // Each run's part of the body: up to the paragraph with the next run's
  // mark.
  std::vector<std::string> bodies;
  for (std::size_t k = 0, at = 0; k < Runs.size(); ++k) {
    if (k + 1 == Runs.size()) {
      bodies.push_back(body.substr(at));
      break;
    }
    const std::size_t mark = body.find(splitMark(k + 1), at);
    const std::size_t open = mark == std::string::npos ? mark : body.rfind("<text:p ", mark);
    const std::size_t close = mark == std::string::npos ? mark : body.find("</text:p>", mark);
    if (open == std::string::npos || close == std::string::npos || open < at) throw corrupt();
    bodies.push_back(body.substr(at, open - at));
    at = close + std::strlen("</text:p>");
  }
  // The page break after each run: a paragraph of the look of its last one.
  std::vector<std::string> breaks;
  for (std::size_t k = 0; k < Runs.size(); ++k) {
    const std::string last = "<text:p text:style-name=\"";
    const std::size_t p = bodies[k].rfind(last);
    if (p == std::string::npos) throw corrupt();
    const std::size_t from = p + last.size();
    breaks.push_back(prefix + "PageBreak" + (k > 0 ? std::to_string(k) : std::string()));
    const std::string breakStyle =
        PageBreakStyle(renamed, bodies[k].substr(from, bodies[k].find('"', from) - from), breaks.back());
    if (breakStyle.empty()) throw corrupt();
    renamed += breakStyle;
  }
  for (std::size_t k = 0; k < Runs.size(); ++k) {
    TStoredPiece& Stored = *Runs[k].Stored;
    Stored.Head = content.substr(0, head);
    Stored.Fonts = fontsFrom == std::string::npos ? std::string() : content.substr(fontsFrom, fontsTo - fontsFrom);
    Stored.Styles = renamed;
    Stored.BodyOpen = content.substr(bodyOpen, bodyFrom - bodyOpen);
    Stored.Body = std::move(bodies[k]);
    Stored.BreakStyle = breaks[k];
    Stored.Manifest = manifest;
    Stored.File = file;
    Stored.Names = std::move(names[k]);
  }
}

TOOTable& TReportWriter::BuildPiece(TOOWriter& w, TOOBaseCursor& At, const std::string& Name,
                                    const TReportTable& ATable, const TTablePiece& piece) {
  const int R = piece.Rows, C = piece.Cols, head = piece.Head;
  TOOTable& table = w.Tables().Insert(C, R, Name, At);
  {
    // The table's place and width; a piece of data rows repeats its head
    // rows on each page it spans (and the suite never leaves them at a
    // page's foot without a data row under them).
    TOOPropertyBatch batch;
    table.SetHoriOrient(TableAlignment(ATable.Alignment));
    table.SetWidth(ATable.Width);
    if (R > head) table.SetHeaderRowCount(head);
    batch.Send();
  }
  // No row breaks across pages.
  table.Rows().SetSplitAllowed(R, false);
  // The separators at the running sums of the column widths, in one write.
  std::vector<int> separators;
  int s = 0;
  for (int i = 0; i + 1 < C; ++i) separators.push_back(s = CheckedSum(s, ATable.ColWidth(i)));
  if (!separators.empty()) table.SetNewTableColumnSeparators(separators);

  // Every suite call costs a round trip, so the texts go in with one call,
  // and the looks by region (head rows, data rows) with one range each plus
  // what single cells have of their own; all of it before any merge, while
  // the cells still have their plain names.
  table.SetTexts(0, 0, piece.Texts);
  // The looks go from the largest range down, each with only what differs
  // from the one above it: the look most cells of the piece have to the whole
  // piece as one range, to a region (head rows, data rows) what its cells
  // mostly have otherwise, to a single cell what it has of its own. Borders
  // are the exception: a range's border is the edge of the range (its inner
  // lines keep theirs), so each region gets its borders itself.
  const std::vector<TTablePiece::TPlaced>& headCells = piece.HeadCells;
  const std::vector<TTablePiece::TPlaced>& dataCells = piece.DataCells;
  const bool headRows = !headCells.empty(), dataRows = !dataCells.empty() && R > head;
  std::vector<TTablePiece::TPlaced> all;
  if (headRows) all = headCells;
  if (dataRows) all.insert(all.end(), dataCells.begin(), dataCells.end());
  if (!all.empty()) {
    // Characters and paragraphs of a range through the table's own cursor,
    // background, alignment and borders through the range of cells (a single
    // cell through the cell itself).
    auto format = [&](int left, int top, int right, int bottom, const TMergedCell& look, const TMergedCell* base,
                      bool borders, const TMergedCell* bordersBase) {
      FormatCell([&]() -> TOOWriterBaseCell& { return table.CursorRange(left, top, right, bottom); },
                 [&]() -> TOOWriterBaseCell& {
                   if (left == right && top == bottom) return table.Cell(left, top);
                   return table.BoxRange(left, top, right, bottom);
                 },
                 look, base, borders, bordersBase);
    };
    const TMergedCell* pieceLook = CommonLook(all);
    format(0, headRows ? 0 : head, C - 1, dataRows ? R - 1 : head - 1, *pieceLook, nullptr, false, nullptr);
    auto formatRegion = [&](const std::vector<TTablePiece::TPlaced>& cells, int top, int bottom) {
      const TMergedCell* look = CommonLook(cells);
      format(0, top, C - 1, bottom, *look, pieceLook, true, nullptr);
      for (const TTablePiece::TPlaced& a : cells)
        if (!SameLook(*a.Cell, *look)) format(a.Left, a.Top, a.Left, a.Top, *a.Cell, look, true, look);
    };
    if (headRows) formatRegion(headCells, 0, head - 1);
    if (dataRows) formatRegion(dataCells, head, R - 1);
  }

  // Merges from right to left (see the header comment): the head, then each
  // data row; single cells need none.
  auto mergeRightToLeft = [&](std::vector<TTablePiece::TPlaced> cells) {
    std::stable_sort(cells.begin(), cells.end(), [](const TTablePiece::TPlaced& a, const TTablePiece::TPlaced& b) { return a.Left > b.Left; });
    for (const TTablePiece::TPlaced& a : cells)
      if (a.Right > a.Left || a.Bottom > a.Top) table.MergeCells(a.Left, a.Top, a.Right, a.Bottom);
  };
  mergeRightToLeft(headCells);
  const std::size_t perRow = ATable.RowStructure().size();
  for (std::size_t k = 0; perRow > 0 && k < dataCells.size(); k += perRow)
    mergeRightToLeft({dataCells.begin() + static_cast<std::ptrdiff_t>(k),
                      dataCells.begin() + static_cast<std::ptrdiff_t>(k + perRow)});
  return table;
}

void TReportWriter::FormatCell(const std::function<TOOWriterBaseCell&()>& Text,
                              const std::function<TOOWriterBaseCell&()>& Box, const TMergedCell& MergedCell,
                              const TMergedCell* Base, bool Borders, const TMergedCell* BordersBase) {
  // Each part is reached only when something of it is written; the writes
  // of one object go to the suite together.
  TOOWriterBaseCell *text = nullptr, *box = nullptr;
  auto font = [&]() -> TOOCharProperties& { return (text ? *text : *(text = &Text())).Font(); };
  auto para = [&]() -> TOOParaProperties& { return (text ? *text : *(text = &Text())).Para(); };
  auto cell = [&]() -> TOOWriterBaseCell& { return box ? *box : *(box = &Box()); };
  TOOPropertyBatch batch;
  const TTextParams& p = MergedCell.TextParams;
  const TTextParams* b = Base ? &Base->TextParams : nullptr;
  auto differs = [&](auto get) { return !b || get(p) != get(*b); };
  auto has = [](const TTextParams& t, TFontStyle st) { return t.FontStyle.count(st) > 0; };
  if (differs([](const TTextParams& t) { return t.FontName; })) font().SetFontName(p.FontName);
  if (differs([](const TTextParams& t) { return t.FontSize; })) font().SetHeight(p.FontSize);
  if (differs([](const TTextParams& t) { return t.FontOrientation; })) font().SetRotation(p.FontOrientation * 10);
  if (differs([](const TTextParams& t) { return t.FontColor; })) font().SetColor(p.FontColor);
  if (differs([&](const TTextParams& t) { return has(t, fsBold); })) font().SetWeight(has(p, fsBold) ? 150 : 100);
  if (differs([&](const TTextParams& t) { return has(t, fsItalic); }))
    font().SetPosture(has(p, fsItalic) ? ofpItalic : ofpNone);
  if (differs([&](const TTextParams& t) { return has(t, fsUnderline); }))
    font().SetUnderline(has(p, fsUnderline) ? ofuSingle : ofuNone);
  if (differs([&](const TTextParams& t) { return has(t, fsStrikeOut); }))
    font().SetStrikeout(has(p, fsStrikeOut) ? ofsSingle : ofsNone);
  if (differs([](const TTextParams& t) { return t.BackColor; })) cell().SetBackColor(p.BackColor);
  if (differs([](const TTextParams& t) { return t.HorAlignment; })) para().SetHoriAlignment(ParaAlignment(p.HorAlignment));
  if (!Base || Base->VertAlignment != MergedCell.VertAlignment)
    cell().SetVertAlignment(CellAlignment(MergedCell.VertAlignment));
  const TBorders& m = MergedCell.Borders;
  const TMergedCell* bb = BordersBase;
  auto line = [](const TBorderLine& x) { return MakeBorderLine(x.Color, 0, x.Width, 0); };
  auto same = [](const TBorderLine& x, const TBorderLine& y) { return x.Color == y.Color && x.Width == y.Width; };
  if (Borders) {
    if (!bb || !same(bb->Borders.Left, m.Left)) cell().Border().SetLeft(line(m.Left));
    if (!bb || !same(bb->Borders.Right, m.Right)) cell().Border().SetRight(line(m.Right));
    if (!bb || !same(bb->Borders.Top, m.Top)) cell().Border().SetTop(line(m.Top));
    if (!bb || !same(bb->Borders.Bottom, m.Bottom)) cell().Border().SetBottom(line(m.Bottom));
  }
  batch.Send();
}

}  // namespace orb
