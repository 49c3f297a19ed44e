/*
 * Reports are built here as a list of parts that TReportData owns: the Create methods append a
 * part and hand back a reference for the builder to fill in. InsertToOODoc walks that list in
 * order, and each part's AddToWriter picks the matching writer call; Save walks the same list and
 * writes plain files instead. A table keeps its data rows apart from its cell layout, and the
 * layout alone decides how many columns there are. Cancelling runs through one shared flag, which
 * the progress callback sets and the writing loop reads.
 */
#include "reports/report_data.h"

#include <cfenv>
#include <cmath>
#include <fstream>
#include <limits>

#include "platform/file_operations.h"
#include "reports/report_writer.h"

namespace orb {

TTextParams MakeTextParams(const std::string& Text, TAlignment HorAlignment, const TFontStyles& FontStyle) {
  TTextParams p;
  p.Text = Text;
  p.HorAlignment = HorAlignment;
  p.FontStyle = FontStyle;
  return p;
}

TMergedCell MakeMergedCell(const std::string& Name, int StartCol, int StartRow, int EndCol, int EndRow,
                           const TFontStyles& FontStyle, bool Vertical) {
  // The cell starts with its own text defaults (Arial 11, centred), so only the font style and,
  // for vertical text, the angle are changed here.
  TMergedCell c;
  c.ParamName = Name;
  c.StartCol = StartCol;
  c.StartRow = StartRow;
  c.EndCol = EndCol;
  c.EndRow = EndRow;
  c.TextParams.FontStyle = FontStyle;
  if (Vertical) c.TextParams.FontOrientation = 90;
  return c;
}

TMergedCell MakeBorderedCell(const std::string& Name, int StartCol, int StartRow, int EndCol, int EndRow,
                             int BorderMask, const TFontStyles& FontStyle, TAlignment HorAlignment, bool Vertical) {
  TMergedCell c = MakeMergedCell(Name, StartCol, StartRow, EndCol, EndRow, FontStyle, Vertical);
  c.TextParams.HorAlignment = HorAlignment;
  // Mask 5 (1 + 4), for example, makes the left and top lines black and the right and bottom ones
  // white; a clear bit recolours the line but does not remove it.
  auto colour = [&](int bit) -> TColor { return (BorderMask & bit) ? 0 : 0xFFFFFF; };
  c.Borders.Left.Color = colour(1);
  c.Borders.Right.Color = colour(2);
  c.Borders.Top.Color = colour(4);
  c.Borders.Bottom.Color = colour(8);
  return c;
}

// ---------------------------------------------------------------------------

void TReportText::AddToWriter(TReportWriter& Writer) { Writer.AddText(*this); }

void TReportText::SaveToFile(const std::string& FileName) {
  std::u16string units;
  const std::string& s = Text;
  for (std::size_t i = 0; i < s.size();) {  // UTF-8 to UTF-16
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    int n;
    // The lead byte gives the sequence length and its first bits. For D0 9F, D0 >> 5 is 6, so two
    // bytes: 0x10, shifted by 6 and joined with 0x1F, gives U+041F. A byte that cannot lead a
    // sequence becomes U+FFFD and uses up one byte.
    if (c < 0x80) cp = c, n = 1;
    else if ((c >> 5) == 6) cp = c & 0x1F, n = 2;
    else if ((c >> 4) == 14) cp = c & 0x0F, n = 3;
    else if ((c >> 3) == 30) cp = c & 0x07, n = 4;
    else cp = 0xFFFD, n = 1;
    // A sequence cut off by the end of the text also becomes U+FFFD; i then passes the end and the
    // loop stops.
    for (int k = 1; k < n; ++k)
      cp = (i + k < s.size()) ? (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F) : 0xFFFD;
    i += static_cast<std::size_t>(n);
    if (cp >= 0x10000) {
      // Code points above U+FFFF need a surrogate pair: U+1F600 leaves 0xF600, whose upper bits
      // give D83D and lower ten bits DE00.
      cp -= 0x10000;
      units += static_cast<char16_t>(0xD800 + (cp >> 10));
      units += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      units += static_cast<char16_t>(cp);
    }
  }
  std::string bytes;
  // Splitting by shifts fixes the order at low byte first, whatever the machine's own byte order.
  for (char16_t u : units) bytes += static_cast<char>(u & 0xFF), bytes += static_cast<char>(u >> 8);
  std::ofstream out(FileName, std::ios::binary | std::ios::trunc);
  // The flush belongs to the test: a full disk may show only when the buffer is written out, and
  // the stream's destructor would not report it.
  if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush())
    throw Exception("Не удалось записать файл " + FileName);
}

// ---------------------------------------------------------------------------

TReportTable::TReportTable(std::string name, std::string caption, const std::vector<std::string>& fieldNames)
    : TReportPart(std::move(name), std::move(caption)), fields_(fieldNames) {
  ResetColumns();
}

void TReportTable::AddToWriter(TReportWriter& Writer) { Writer.AddTable(*this); }

void TReportTable::SaveToFile(const std::string& FileName) {
  TCSVTable store(fields_);
  for (const auto& row : rows_) store.AddRow(std::vector<TCSVValue>(row.begin(), row.end()));
  store.SaveToFile(FileName);
}

void TReportTable::AddHeaderCellMerge(const TMergedCell& ACell) {
  header_.push_back(ACell);
  ResetColumns();
}

void TReportTable::AddRowCellMerge(const TMergedCell& ACell) {
  rowCells_.push_back(ACell);
  ResetColumns();
}

void TReportTable::SetPlainCellsMerges() {
  header_.clear();
  rowCells_.clear();
  for (int i = 0; i < FieldCount(); ++i) {
    // The cells are pushed directly rather than through the Add methods, so the columns are reset
    // once, after the last cell.
    header_.push_back(MakeMergedCell(fields_[static_cast<std::size_t>(i)], i, 0, i, 0, {}, false));
    rowCells_.push_back(MakeMergedCell(fields_[static_cast<std::size_t>(i)], i, 0, i, 0, {}, false));
  }
  ResetColumns();
}

void TReportTable::ResetColumns() {
  const int n = ColCount();
  cols_.resize(static_cast<std::size_t>(n));
  // The share is rounded down: with three columns the first two get 3333 each. The last column is
  // not assigned here.
  for (int i = 0; i + 1 < n; ++i) cols_[static_cast<std::size_t>(i)] = {10000 / n, false};
}

void TReportTable::SetColWidths(const std::vector<int>& Widths) {
  long long sum = 0;
  for (int w : Widths) sum += w;
  // The sum counts surplus values too, so {5000, 5000, 1} is refused even for a table of two
  // columns. The test comes before the first assignment, which keeps the old widths on failure.
  if (sum > 10000) throw Exception("Общая ширина столбцов превышает 100%!");
  for (std::size_t i = 0; i < Widths.size() && i < cols_.size(); ++i) cols_[i].Width = Widths[i];
}

int TReportTable::ColWidth(int i) const {
  if (i < 0 || i >= ColCount()) throw ERangeError("Range check error");
  return cols_[static_cast<std::size_t>(i)].Width;
}

bool TReportTable::JoinLikeCells(int i) const {
  if (i < 0 || i >= ColCount()) throw ERangeError("Range check error");
  return cols_[static_cast<std::size_t>(i)].JoinLikeCells;
}

void TReportTable::SetJoinLikeCells(int i, bool v) {
  if (i < 0 || i >= ColCount()) throw ERangeError("Range check error");
  cols_[static_cast<std::size_t>(i)].JoinLikeCells = v;
}

void TReportTable::AddRow(const std::vector<TCSVValue>& Values) {
  // This keeps each row as long as fields_, which GetCellText relies on when it uses a field's
  // position as the index into the row.
  if (Values.size() != fields_.size()) throw Exception("Количество данных не соответствует количеству столбцов!");
  std::vector<std::string> row;
  row.reserve(Values.size());
  for (const TCSVValue& v : Values) row.push_back(v.Text());
  rows_.push_back(std::move(row));
}

std::string TReportTable::GetCellText(const std::string& FieldName, int Row) const {
  if (Row < 0 || Row >= DataRowCount()) return {};
  // With duplicate field names the first one wins.
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i] == FieldName) return rows_[static_cast<std::size_t>(Row)][i];
  return {};
}

int TReportTable::ColCount() const {
  // The row layout decides when there is one, the head otherwise. EndCol is inclusive and counts
  // from 0, so cells ending in columns 0, 2 and 1 make 3 columns; with no cells at all the answer
  // is 1.
  const auto& cells = rowCells_.empty() ? header_ : rowCells_;
  int last = 0;
  for (const auto& c : cells) last = std::max(last, c.EndCol);
  return last + 1;
}

int TReportTable::RowCountInHeader() const {
  // An empty head also counts as one row, so whether there is a head has to be asked of
  // HeaderStructure().
  int last = 0;
  for (const auto& c : header_) last = std::max(last, c.EndRow);
  return last + 1;
}

int TReportTable::RowCountInMerge() const {
  int last = 0;
  for (const auto& c : rowCells_) last = std::max(last, c.EndRow);
  return last + 1;
}

int TReportTable::RowCount() const {
  // Table rows for the data only, without the head: 50 data rows in a two-row block make 100. The
  // product is taken in 64 bits so that the range test sees its true value.
  const long long n = static_cast<long long>(DataRowCount()) * RowCountInMerge();
  if (n > std::numeric_limits<int>::max()) throw ERangeError("Integer overflow");
  return static_cast<int>(n);
}

// ---------------------------------------------------------------------------

void TReportImage::AddToWriter(TReportWriter& Writer) { Writer.AddImage(*this); }
void TReportImage::SaveToFile(const std::string& FileName) { SaveBitmapToFile(Image.Unpacked(), FileName); }
void TReportPageBreak::AddToWriter(TReportWriter& Writer) { Writer.AddPageBreak(); }

// ---------------------------------------------------------------------------

template <class T>
T& TReportData::Append(std::unique_ptr<T> part) {
  // The reference is taken before the pointer is moved away. It stays valid as the list grows,
  // because only the pointers move, not the parts.
  T& ref = *part;
  parts_.push_back(std::move(part));
  return ref;
}

TReportText& TReportData::CreateText(const std::string& AName, const std::string& ACaption,
                                     const TTextParams& ATextParams) {
  return Append(std::make_unique<TReportText>(AName, ACaption, ATextParams));
}

TReportImage& TReportData::CreateImage(const std::string& AName, const std::string& ACaption, TReportBitmap AImage) {
  return Append(std::make_unique<TReportImage>(AName, ACaption, std::move(AImage)));
}

TReportTable& TReportData::CreateTable(const std::string& AName, const std::string& ACaption,
                                       const std::vector<std::string>& FieldNames) {
  ++tablesCount_;
  return Append(std::make_unique<TReportTable>(AName, ACaption, FieldNames));
}

TReportPageBreak& TReportData::CreatePageBreak() { return Append(std::make_unique<TReportPageBreak>()); }

namespace {
// The nearest integer, halves to even.
int RoundProgress(double v) {
  // nearbyint follows the thread's current rounding mode, so the mode is set for this call and
  // then put back for the caller. 12.5 gives 12 and 37.5 gives 38.
  const int old = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double r = std::nearbyint(v);
  std::fesetround(old);
  return static_cast<int>(r);
}
}  // namespace

std::string ReportPartFailedText(const std::string& Caption, const std::string& Name) {
  std::string text = "Не удалось записать в документ";
  if (!Caption.empty()) text += " «" + Caption + "»";
  if (!Name.empty()) text += Caption.empty() ? " " + Name : " (" + Name + ")";
  return text;
}

std::string DocumentStoredText(const std::string& File, bool Shown, const std::string& Separator) {
  std::string text = std::string(kReportDoneText) + ": " + File;
  if (!Shown) text += Separator + kNoDocumentViewerText;
  return text;
}

std::string ReportErrorLogText(const std::exception& e) {
  const auto* w = dynamic_cast<const EReportWriteError*>(&e);
  return w && !w->Detail().empty() ? std::string(e.what()) + ": " + w->Detail() : std::string(e.what());
}

void TReportData::InsertToOODoc(const TReportOutput& Output, const std::string& FileName,
                                TOpenPO PaperOrientation) {
  auto finish = [&] {
    if (OnStep) {
      // The last step gets a copy of the flag: a cancel requested there comes too late and must
      // not mark a finished report as cancelled.
      bool c = cancel_;
      OnStep(cancel_ ? kReportCancelledText : kReportDoneText, 0, c);
    }
  };
  {
    TReportWriter writer(Output, FileName);
    // The parts stay with the report until the writer is released.
    writer.KeptParts = true;
    // These pictures are encoded on other threads while the parts are being written, so a picture
    // part must not change until the writer is released. Pictures of zero width are left out, as
    // the writer refuses them.
    std::vector<const TReportImage*> images;
    for (const auto& part : parts_)
      if (const auto* image = dynamic_cast<const TReportImage*>(part.get()); image && image->Width != 0) images.push_back(image);
    writer.EncodeAhead(std::move(images));
    try {
      writer.SetPaperOrientation(PaperOrientation);
      writer.AddHeadLine(HeadLine);
      const int n = PartsCount();
      for (int i = 0; i < n; ++i) {
        if (cancel_) {
          // BreakSave makes Release drop the parts still waiting and close without storing.
          writer.BreakSave = true;
          break;
        }
        TReportPart& part = *parts_[static_cast<std::size_t>(i)];
        // The step is announced before its part is written: three parts show 33, 67 and 100. The
        // callback sets cancel_ itself, by reference, and the current part is still added.
        if (OnStep) OnStep(part.PartCaption, RoundProgress((i + 1) * 100.0 / n), cancel_);
        try {
          // With KeptParts the writer may hold back table pieces and write them during a later
          // part's call, so a failure here can belong to an earlier part.
          part.AddToWriter(writer);
        } catch (const EReportWriteError&) {
          throw;  // a part written with it, which it names
        } catch (const std::exception& e) {
          throw EReportWriteError(ReportPartFailedText(part.PartCaption, part.PartName), e.what());
        }
      }
      // A cancel asked for during the last part's step stores nothing either.
      if (cancel_) writer.BreakSave = true;
      // Called explicitly because waiting parts are written and the document stored here, and the
      // writer's destructor would swallow an error from either.
      writer.Release();
    } catch (...) {
      // Release acts only once, so if it was the call that failed, this one returns at once. A new
      // error is dropped so that the first one reaches the caller.
      try {
        writer.Release();
      } catch (...) {
      }
      finish();
      throw;
    }
  }
  finish();
}

void TReportData::Save(const std::string& DirectoryName) {
  const std::string dir = IncludePathDelimiter(DirectoryName);
  for (const auto& part : parts_) {
    // The file name comes from PartName alone, so parts of one kind need different names: of two
    // texts with the same name, only the later remains on disk.
    const std::string ext = part->FileExtension();
    if (!ext.empty()) part->SaveToFile(dir + part->PartName + ext);
  }
}

}  // namespace orb
