// The report writer: turns the parts of a report (report_data.h) into the
// content of one new office text document through the writer wrapper
// (open_office.h), and stores it when released: exported as PDF when the file
// name ends in ".pdf" (any letter case), else saved as a Word 97 document.
// The stored file is then handed to the output's ShowDocument (the desktop's
// handler), unless there is none (headless).
//
// Page layout: A4, bottom margin 5 mm; page header (height 10 mm, top margin
// 10 mm) with the head text and "стр N из M"; text paragraphs indented 10 mm
// on the first line; pictures 150 mm wide; long tables split into pieces of
// PageRowCount data rows, each after a page break but the first. Lengths are
// the suite's 1/100 mm.
//
// A table piece is written with few calls to the suite: all texts in one
// call, the look of the head rows and of the data rows each as one range
// with single cells set apart only where they differ, then the merges. Head
// cells are merged from the rightmost cell to the leftmost: the suite renames
// the cells to the right of a horizontal merge, so a left-to-right order
// would address the wrong cells.
#pragma once

#include <memory>
#include <string>

#include "reports/open_office.h"
#include "reports/report_data.h"

namespace orb {

inline constexpr const char* kNoOfficeText = "LibreOffice(OpenOffice) не установлен!";

class TReportWriter {
 public:
  // Connects to the suite and opens a new hidden document (A4 portrait).
  // FileName: its name part is cleaned of characters file names may not hold.
  TReportWriter(const TReportOutput& Output, const std::string& FileName);
  ~TReportWriter();
  TReportWriter(const TReportWriter&) = delete;
  TReportWriter& operator=(const TReportWriter&) = delete;

  TOpenPO PaperOrientation();
  void SetPaperOrientation(TOpenPO value);
  void AddHeadLine(const std::string& HeadText);
  void AddText(const TReportText& AText);
  void AddImage(const TReportImage& AImage);
  void AddPageBreak();
  void AddTable(const TReportTable& ATable);

  // Stores the document (unless BreakSave), shows it, and disconnects. Runs
  // once; the destructor calls it when nobody did.
  void Release();

  const std::string& FileName() const { return fileName_; }
  TOOWriter& OOW() { return *oow_; }

  bool BreakSave = false;

 private:
  void WriteTableBody(const TReportTable& ATable, int p, int f, int l);
  // The cell's (or range's) look; with Base, only what differs from it.
  void FormatCell(TOOWriterBaseCell& Cell, const TMergedCell& MergedCell, const TMergedCell* Base);
  TOOTextCursor& Cursor();

  TReportOutput output_;
  std::string fileName_;
  std::unique_ptr<TOOWriter> oow_;
  bool released_ = false;
};

// The page-header text written before the page fields: blanks of the head text
// as no-break spaces, then " стр" and a no-break space.
std::string HeadLineText(const std::string& HeadText);

}  // namespace orb
