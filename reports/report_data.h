// The report document model: a report is an ordered list of parts (texts,
// tables, pictures, page breaks) assembled in memory by a builder and then
// written out once through the report writer (report_writer.h) into a new
// office document, or exported as plain files.
//
// Tables: a data store (field names and rows of texts) and a layout of merged
// cells for the head and for the block of table rows that shows one data row,
// with column widths in hundredths of a per cent of the table width (10000 is
// the whole width). Every added layout cell resets the column widths to equal
// shares, so widths are set after the last cell.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "media/csv.h"
#include "reports/open_office.h"
#include "reports/report_bitmap.h"

namespace orb {

class TReportWriter;
class IOfficeBridge;
class TWorkFolder;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TVerticalAlignment { taAlignTop, taAlignBottom, taVerticalCenter };
enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = std::set<TFontStyle>;

struct TTextParams {
  std::string Text;
  std::string FontName = "Arial";
  int FontSize = 12;
  int FontOrientation = 0;  // degrees
  TFontStyles FontStyle;
  TColor FontColor = 0;
  TColor BackColor = 0xFFFFFF;
  TAlignment HorAlignment = taLeftJustify;
};

struct TBorderLine {
  TColor Color = 0;
  int Width = 1;  // 1/100 mm
};

struct TBorders {
  TBorderLine Left, Right, Top, Bottom;
};

// The text of a table cell unless told otherwise: Arial 11, centred.
inline TTextParams DefaultCellTextParams() {
  TTextParams p;
  p.FontSize = 11;
  p.HorAlignment = taCenter;
  return p;
}

// A cell, or a block of merged cells, of a table layout. In a head cell
// ParamName is the text shown; in a row cell it names the data field.
struct TMergedCell {
  std::string ParamName;
  int StartCol = 0, StartRow = 0, EndCol = 0, EndRow = 0;  // inclusive
  TTextParams TextParams = DefaultCellTextParams();
  TVerticalAlignment VertAlignment = taVerticalCenter;
  TBorders Borders;
};

struct TColParams {
  int Width = 0;  // 1/10000 of the table width
  bool JoinLikeCells = false;
};

// Progress of a long operation: a text to show, a percentage and a cancel
// request the callee may set.
using TProgressOperationProc = std::function<void(const std::string& Operation, int Progress, bool& Cancel)>;

TTextParams MakeTextParams(const std::string& Text, TAlignment HorAlignment, const TFontStyles& FontStyle);
TMergedCell MakeMergedCell(const std::string& Name, int StartCol, int StartRow, int EndCol, int EndRow,
                           const TFontStyles& FontStyle, bool Vertical);
// Border mask bits: 1 left, 2 right, 4 top, 8 bottom; a set bit draws a black
// line, a clear bit a white one.
TMergedCell MakeBorderedCell(const std::string& Name, int StartCol, int StartRow, int EndCol, int EndRow,
                             int BorderMask, const TFontStyles& FontStyle, TAlignment HorAlignment, bool Vertical);

class TReportPart {
 public:
  TReportPart(std::string name, std::string caption) : PartName(std::move(name)), PartCaption(std::move(caption)) {}
  virtual ~TReportPart() = default;
  virtual void AddToWriter(TReportWriter& Writer) = 0;
  virtual void SaveToFile(const std::string& FileName) = 0;
  // The extension of the part's plain file ("" for none).
  virtual std::string FileExtension() const = 0;

  const std::string PartName;
  const std::string PartCaption;
};

class TReportText : public TReportPart {
 public:
  TReportText(std::string name, std::string caption, const TTextParams& params)
      : TReportPart(std::move(name), std::move(caption)), Text(params.Text), Params(params) {}
  void AddToWriter(TReportWriter& Writer) override;
  // UTF-16 little-endian code units, no byte-order mark, no terminator.
  void SaveToFile(const std::string& FileName) override;
  std::string FileExtension() const override { return ".txt"; }

  std::string Text;
  TTextParams Params;
};

class TReportTable : public TReportPart {
 public:
  TReportTable(std::string name, std::string caption, const std::vector<std::string>& fieldNames);
  void AddToWriter(TReportWriter& Writer) override;
  // The data store as a CSV file.
  void SaveToFile(const std::string& FileName) override;
  std::string FileExtension() const override { return ".csv"; }

  void AddHeaderCellMerge(const TMergedCell& ACell);
  void AddRowCellMerge(const TMergedCell& ACell);
  // Empty the head or the row layout; the column parameters stay as they are.
  void ClearHeaderStructure() { header_.clear(); }
  void ClearRowStructure() { rowCells_.clear(); }
  // A plain layout: one single head cell and one single row cell per field,
  // each named by its field, in field order; the columns are reset.
  void SetPlainCellsMerges();
  void ClearRows() { rows_.clear(); }
  // Widths of the first columns; a sum above 10000 raises "Общая ширина
  // столбцов превышает 100%!" and changes nothing; surplus values are ignored.
  void SetColWidths(const std::vector<int>& Widths);
  int ColWidth(int i) const;
  bool JoinLikeCells(int i) const;
  void SetJoinLikeCells(int i, bool v);
  // One value per field, else the data store's error.
  void AddRow(const std::vector<TCSVValue>& Values);
  // The text of the field in data row Row; "" when there is no such field.
  std::string GetCellText(const std::string& FieldName, int Row) const;

  const std::vector<TMergedCell>& HeaderStructure() const { return header_; }
  const std::vector<TMergedCell>& RowStructure() const { return rowCells_; }
  const std::vector<std::string>& FieldNames() const { return fields_; }
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  int DataRowCount() const { return static_cast<int>(rows_.size()); }
  int ColCount() const;
  int RowCountInHeader() const;
  int RowCountInMerge() const;
  int RowCount() const;

  int Width = 25700;  // 1/100 mm
  TAlignment Alignment = taCenter;
  int PageRowCount = 8;

 private:
  void ResetColumns();
  std::vector<std::string> fields_;
  std::vector<std::vector<std::string>> rows_;
  std::vector<TMergedCell> header_;
  std::vector<TMergedCell> rowCells_;
  std::vector<TColParams> cols_;
};

class TReportImage : public TReportPart {
 public:
  // The picture is kept packed (see TPackedBitmap); the caller's pixels are
  // let go when the part is made.
  TReportImage(std::string name, std::string caption, TReportBitmap image)
      : TReportPart(std::move(name), std::move(caption)), Image(image), Width(Image.Width()),
        Height(Image.Height()) {}
  void AddToWriter(TReportWriter& Writer) override;
  // The format by the extension (see BitmapFormatOfFile).
  void SaveToFile(const std::string& FileName) override;
  std::string FileExtension() const override { return ".png"; }

  TPackedBitmap Image;
  int Width;
  int Height;
};

class TReportPageBreak : public TReportPart {
 public:
  TReportPageBreak() : TReportPart("", "") {}
  void AddToWriter(TReportWriter& Writer) override;
  void SaveToFile(const std::string&) override {}
  std::string FileExtension() const override { return ""; }
};

// How a written document reaches the user: the office bridge, and what is
// done with the stored file. The stored document (Word or PDF) is handed to
// ShowDocument, the desktop's opener, which starts the program the desktop
// associates with the document's type (a program's own opener tells whether
// one did). Nothing is shown when ShowDocument is empty, as in a headless run.
struct TReportOutput {
  IOfficeBridge* Bridge = nullptr;
  std::function<void(const std::string& FileName)> ShowDocument{};
  // The build's work folder (work_folder.h), where the writer keeps its
  // temporary files; none: the writer makes one of its own.
  TWorkFolder* Work = nullptr;
};

// A failure while a document was written: what failed in the user's words
// (the part of the document: its section and table), and the text of the
// suite or the system that caused it, for the program's log.
class EReportWriteError : public Exception {
 public:
  EReportWriteError(const std::string& Message, std::string Detail)
      : Exception(Message), detail_(std::move(Detail)) {}
  const std::string& Detail() const { return detail_; }

 private:
  std::string detail_;
};
// What failed: "Не удалось записать в документ «<caption>» (<name>)", the
// caption left out when empty.
std::string ReportPartFailedText(const std::string& Caption, const std::string& Name);
// A failure as the log keeps it: its text, then its cause's when it has one.
std::string ReportErrorLogText(const std::exception& e);

inline constexpr const char* kReportDoneText = "Создание документа завершено";
// Said after the stored file's name when no program could show it.
inline constexpr const char* kNoDocumentViewerText = "Программа просмотра документа не найдена, откройте файл вручную.";
// What the user is told of a stored document: kReportDoneText and its file,
// and kNoDocumentViewerText on a line of its own when nothing showed it
// (Separator: between the two, ". " for a status line, ".\n" for a box).
std::string DocumentStoredText(const std::string& File, bool Shown, const std::string& Separator = ". ");
// The first letter is the Latin C, as the program has always shown it.
inline constexpr const char* kReportCancelledText = "Cоздание документа прервано пользователем";

class TReportData {
 public:
  TReportText& CreateText(const std::string& AName, const std::string& ACaption, const TTextParams& ATextParams);
  // The part keeps its own copy of the picture (a moved-in one is taken over).
  TReportImage& CreateImage(const std::string& AName, const std::string& ACaption, TReportBitmap AImage);
  TReportTable& CreateTable(const std::string& AName, const std::string& ACaption,
                            const std::vector<std::string>& FieldNames);
  TReportPageBreak& CreatePageBreak();

  // Writes the report into a new document and stores it as FileName (see
  // report_writer.h). Progress: one step per part, then (0, done or cancel
  // text). A cancel stops before the next part and nothing is stored. The
  // writer is released (storing what was written) also when a part fails;
  // the error then passes on.
  void InsertToOODoc(const TReportOutput& Output, const std::string& FileName, TOpenPO PaperOrientation);
  // Each part (page breaks excepted) as a plain file "<PartName><ext>" in the folder.
  void Save(const std::string& DirectoryName);

  int PartsCount() const { return static_cast<int>(parts_.size()); }
  TReportPart& Parts(int i) const { return *parts_.at(static_cast<std::size_t>(i)); }
  // The number of tables made by CreateTable.
  int TablesCount() const { return tablesCount_; }
  bool Cancelled() const { return cancel_; }

  std::string HeadLine;
  TProgressOperationProc OnStep;

 private:
  template <class T>
  T& Append(std::unique_ptr<T> part);
  std::vector<std::unique_ptr<TReportPart>> parts_;
  int tablesCount_ = 0;
  bool cancel_ = false;
};

}  // namespace orb
