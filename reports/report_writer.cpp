#include "reports/report_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <numeric>

#include "platform/file_operations.h"
#include "platform/format.h"

namespace orb {

namespace {

constexpr int kPictureWidth = 15000;
constexpr const char* kNbsp = "\u00A0";

TOpenPHA ParaAlignment(TAlignment a) {
  switch (a) {
    case taLeftJustify:
      return ophLeft;
    case taRightJustify:
      return ophRight;
    default:
      return ophCenter;
  }
}

TOpenFHO TableAlignment(TAlignment a) {
  switch (a) {
    case taLeftJustify:
      return ofhoLeft;
    case taRightJustify:
      return ofhoRight;
    default:
      return ofhoCenter;
  }
}

TOpenFVO CellAlignment(TVerticalAlignment a) {
  switch (a) {
    case taAlignTop:
      return ofvoTop;
    case taAlignBottom:
      return ofvoBottom;
    default:
      return ofvoCenter;
  }
}

void ApplyFont(TOOCharProperties& font, const TTextParams& p) {
  font.SetFontName(p.FontName);
  font.SetHeight(p.FontSize);
  font.SetRotation(p.FontOrientation * 10);
  font.SetColor(p.FontColor);
  font.SetWeight(p.FontStyle.count(fsBold) ? 150 : 100);
  font.SetPosture(p.FontStyle.count(fsItalic) ? ofpItalic : ofpNone);
  font.SetUnderline(p.FontStyle.count(fsUnderline) ? ofuSingle : ofuNone);
  font.SetStrikeout(p.FontStyle.count(fsStrikeOut) ? ofsSingle : ofsNone);
}

int CheckedSum(long long a, long long b) {
  const long long r = a + b;
  if (r > std::numeric_limits<int>::max() || r < std::numeric_limits<int>::min()) throw ERangeError("Integer overflow");
  return static_cast<int>(r);
}

std::string UpperExtension(const std::string& fileName) {
  const auto slash = fileName.find_last_of("/\\");
  const auto dot = fileName.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return UpperCase(fileName.substr(dot));
}

// A picture file of our own in the temporary folder (never a predictable name).
std::string TempPictureFile() {
  std::string dir = GetEnvVar("TMPDIR");
  if (dir.empty()) dir = std::filesystem::temp_directory_path().string();
  std::string pattern = IncludePathDelimiter(dir) + "orb-picture-XXXXXX.jpg";
  const int fd = mkstemps(pattern.data(), 4);
  if (fd < 0) throw Exception("Не удалось создать временный файл рисунка");
  close(fd);
  return pattern;
}

}  // namespace

std::string HeadLineText(const std::string& HeadText) {
  return StringReplaceAll(HeadText, " ", kNbsp) + " стр" + kNbsp;
}

TReportWriter::TReportWriter(const TReportOutput& Output, const std::string& FileName)
    : output_(Output), fileName_(MakeValidFileName(FileName)) {
  if (!output_.Bridge) throw Exception(kNoOfficeText);
  oow_ = std::make_unique<TOOWriter>(*output_.Bridge);
  oow_->SetConnect(true);
  if (!oow_->Connect()) throw Exception(kNoOfficeText);
  // A headless suite of our own has no window to hide.
  oow_->OpenDocument("", {oomHidden}, ommAlways);
  oow_->PageStyles().Style(0).Margin().SetBottom(500);
  oow_->Printer().SetPaperFormat(opfA4);
  oow_->Printer().SetPaperOrientation(opoPortrait);
  oow_->SetVisible(false);
  BreakSave = false;
}

TReportWriter::~TReportWriter() {
  try {
    Release();
  } catch (...) {
  }
}

void TReportWriter::Release() {
  if (released_) return;
  released_ = true;
  bool stored = false;
  try {
    if (!BreakSave) {
      if (UpperExtension(fileName_) == ".PDF") {
        oow_->ExportToPDF(fileName_);
      } else {
        oow_->SaveDocument(fileName_, "Word97");
      }
      stored = true;
      // The suite runs headless: the document is closed and the stored file
      // is shown by the desktop's handler instead of the suite's window.
      oow_->CloseDocument();
    }
  } catch (...) {
    oow_->SetConnect(false);
    throw;
  }
  oow_->SetConnect(false);
  if (stored && output_.ShowDocument) output_.ShowDocument(fileName_);
}

TOpenPO TReportWriter::PaperOrientation() { return oow_->Printer().PaperOrientation(); }
void TReportWriter::SetPaperOrientation(TOpenPO value) { oow_->Printer().SetPaperOrientation(value); }

TOOViewCursor& TReportWriter::Cursor() {
  TOOViewCursor& c = oow_->ViewCursor();
  c.CollapseToEnd();
  return c;
}

void TReportWriter::AddHeadLine(const std::string& HeadText) {
  TOOWriterPageStyle& style = oow_->PageStyles().Style(0);
  style.SetHeaderIsOn(true);
  style.SetHeaderHeight(1000);
  style.Margin().SetTop(1000);
  TOOModelCursor& header = style.ModelCursor(owhHeader);
  header.Font().SetFontName("Arial");
  header.Font().SetHeight(12);
  header.Para().SetHoriAlignment(ophBlock);
  header.SetText(HeadLineText(HeadText));
  header.CollapseToEnd();
  header.InsertPageNumber();
  header.CollapseToEnd();
  header.SetText(std::string(kNbsp) + "из" + kNbsp);
  header.CollapseToEnd();
  header.InsertPageCount();
  header.CollapseToEnd();
  header.SetText("\n");
  header.CollapseToEnd();
}

void TReportWriter::AddText(const TReportText& AText) {
  TOOViewCursor& c = Cursor();
  c.Para().SetFirstLineIndent(1000);
  ApplyFont(c.Font(), AText.Params);
  c.Para().SetBackColor(AText.Params.BackColor);
  c.Para().SetHoriAlignment(ParaAlignment(AText.Params.HorAlignment));
  c.Para().Margin().SetBottom(50);
  c.SetText(AText.Params.Text);
  c.CollapseToEnd();
}

void TReportWriter::AddImage(const TReportImage& AImage) {
  TOOViewCursor& c = Cursor();
  oow_->GraphicFrames().Append(AImage.PartName, c);
  TOOGraphicFrame& frame = oow_->GraphicFrames().GraphicFrame(AImage.PartName);
  if (AImage.Width == 0) throw Exception("Нулевая ширина рисунка " + AImage.PartName);
  frame.SetWidth(kPictureWidth);
  frame.SetHeight(static_cast<int>(RoundHalfEven(static_cast<double>(frame.Width()) * AImage.Height / AImage.Width)));
  frame.SetIsInverted(false);
  frame.SetContourOutside(false);
  frame.SetSurround(owmNone);
  frame.SetSurroundContour(false);
  frame.SetVertOrient(ofvoNone);
  frame.SetVertOrientRelation(oroChar);
  const std::string temp = TempPictureFile();
  try {
    SaveBitmapToFile(AImage.Image, temp);
    frame.LoadFromFile(temp);
  } catch (...) {
    std::remove(temp.c_str());
    throw;
  }
  std::remove(temp.c_str());
  TOOViewCursor& after = Cursor();
  after.SetText("\r");
  after.CollapseToEnd();
}

void TReportWriter::AddPageBreak() {
  TOOViewCursor& c = Cursor();
  c.Para().SetBreakType(obtPageBefore);
  c.CollapseToEnd();
}

void TReportWriter::AddTable(const TReportTable& ATable) {
  const int rows = ATable.DataRowCount();
  const int page = std::max(1, ATable.PageRowCount);
  const int n = rows > 0 ? (rows + page - 1) / page : 1;
  for (int p = 0; p < n; ++p) {
    const int f = p * page;
    const int l = std::min(f + page - 1, rows - 1);
    if (p > 0) AddPageBreak();
    WriteTableBody(ATable, p, f, l);
  }
}

void TReportWriter::WriteTableBody(const TReportTable& ATable, int p, int f, int l) {
  TOOViewCursor& c = Cursor();
  c.SetText("\r");
  c.CollapseToEnd();
  const std::string name = ATable.PartName + std::to_string(p);
  const int head = ATable.RowCountInHeader();
  const int merge = ATable.RowCountInMerge();
  const int R = l >= f ? CheckedSum(head, static_cast<long long>(merge) * (l - f + 1)) : head;
  const int C = ATable.ColCount();
  oow_->Tables().Insert(C, R, name, c);
  TOOTable& table = oow_->Tables().Table(name);
  table.SetHoriOrient(TableAlignment(ATable.Alignment));
  table.SetWidth(ATable.Width);
  int s = 0;
  for (int i = 0; i + 1 < C; ++i) {
    table.SetColumnSeparator(i, CheckedSum(s, ATable.ColWidth(i)));
    s = table.ColumnSeparator(i);
  }
  // Cells from right to left (see the header comment).
  auto rightToLeft = [](const std::vector<TMergedCell>& cells) {
    std::vector<std::size_t> order(cells.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return cells[a].StartCol > cells[b].StartCol; });
    return order;
  };
  const auto& headCells = ATable.HeaderStructure();
  for (std::size_t k : rightToLeft(headCells)) {
    const TMergedCell& cell = headCells[k];
    if (cell.EndCol > cell.StartCol || cell.EndRow > cell.StartRow)
      table.CellRange(cell.StartCol, cell.StartRow, cell.EndCol, cell.EndRow).Merge();
    FormatCell(table.Cell(cell.StartCol, cell.StartRow), cell);
  }
  const auto& rowCells = ATable.RowStructure();
  const auto rowOrder = rightToLeft(rowCells);
  for (int d = f; d <= l; ++d) {
    const int b = CheckedSum(static_cast<long long>(merge) * (d - f), head);
    for (std::size_t k : rowOrder) {
      const TMergedCell& cell = rowCells[k];
      table.CellRange(cell.StartCol, CheckedSum(b, cell.StartRow), cell.EndCol, CheckedSum(b, cell.EndRow)).Merge();
      TOOWriterCell& target = table.Cell(cell.StartCol, CheckedSum(b, cell.StartRow));
      FormatCell(target, cell);
      target.SetAsText(ATable.GetCellText(cell.ParamName, d));
    }
  }
  if (R > head) {
    for (int j = 0; j < C; ++j) {
      if (!ATable.JoinLikeCells(j)) continue;
      int start = head;
      std::string prev = table.Cell(j, head).AsText();
      for (int k = head + 1; k < R; ++k) {
        std::string t = table.Cell(j, k).AsText();
        if (t != prev) {
          table.CellRange(j, start, j, k - 1).Merge();
          table.Cell(j, start).SetAsText(prev);
          prev = t;
          start = k;
        } else if (k == R - 1) {
          table.CellRange(j, start, j, k).Merge();
          table.Cell(j, start).SetAsText(t);
        }
      }
    }
  }
  TOOViewCursor& end = Cursor();
  end.SetText("\r");
  end.CollapseToEnd();
}

void TReportWriter::FormatCell(TOOWriterCell& Cell, const TMergedCell& MergedCell) {
  const TTextParams& p = MergedCell.TextParams;
  ApplyFont(Cell.Font(), p);
  Cell.SetBackColor(p.BackColor);
  Cell.Para().SetHoriAlignment(ParaAlignment(p.HorAlignment));
  Cell.SetVertAlignment(CellAlignment(MergedCell.VertAlignment));
  const TBorders& b = MergedCell.Borders;
  Cell.Border().SetLeft(MakeBorderLine(b.Left.Color, 0, b.Left.Width, 0));
  Cell.Border().SetRight(MakeBorderLine(b.Right.Color, 0, b.Right.Width, 0));
  Cell.Border().SetTop(MakeBorderLine(b.Top.Color, 0, b.Top.Width, 0));
  Cell.Border().SetBottom(MakeBorderLine(b.Bottom.Color, 0, b.Bottom.Width, 0));
  Cell.SetAsText(MergedCell.ParamName);
}

}  // namespace orb
