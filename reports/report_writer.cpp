#include "reports/report_writer.h"
#include "reports/report_writer_parts.h"

#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "platform/file_operations.h"
#include "platform/format.h"
#include "platform/hash.h"
#include "platform/process.h"

namespace orb {

using namespace report_writer_parts;

namespace {

constexpr int kPictureWidth = 15000;
constexpr const char* kNbsp = "\u00A0";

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

std::string UpperExtension(const std::string& fileName) {
  const auto slash = fileName.find_last_of("/\\");
  const auto dot = fileName.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return UpperCase(fileName.substr(dot));
}

// A picture file of our own (never a predictable name) in Dir, else in the
// temporary folder.
std::string TempPictureFile(const std::string& Dir) {
  const std::string dir = Dir.empty() ? WorkTempDir() : Dir;
  std::string pattern = IncludePathDelimiter(dir) + "orb-picture-XXXXXX.jpg";
  const int fd = mkstemps(pattern.data(), 4);
  if (fd < 0) throw Exception("Не удалось создать временный файл рисунка");
  close(fd);
  return pattern;
}

// A picture's file bytes as the document takes them.
std::string EncodedPicture(const TReportImage& AImage) {
  return EncodeBitmap(AImage.Image.Unpacked(), BitmapFormatOfFile(".jpg"));
}

}  // namespace

std::string StoreFailureReason(const std::string& File) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path file(File);
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::current_path(ec);
  if (!fs::is_directory(folder, ec)) return "папка " + folder.string() + " не существует.";
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return "нет права на запись в папку " + folder.string() + ".";
  if (fs::is_directory(file, ec)) return "на месте файла находится папка с тем же именем.";
  if (fs::exists(file, ec) && ::access(file.c_str(), W_OK) != 0) return "нет права на запись в файл.";
  struct statvfs disk {};
  if (::statvfs(folder.c_str(), &disk) == 0 && disk.f_bavail == 0) return "на диске нет свободного места.";
  return "офисный пакет не смог записать файл (подробности в журнале программы).";
}

std::string HeadLineText(const std::string& HeadText) {
  return StringReplaceAll(HeadText, " ", kNbsp) + " стр" + kNbsp;
}

// The pictures' files made on a few threads of their own, each picture by
// the next free thread in the order given; a picture's bytes (or the error
// its encoding raised) wait in its future.
struct TReportWriter::TEncoder {
  std::vector<const TReportImage*> Images;
  std::unordered_map<const TReportImage*, std::size_t> Index;
  std::vector<std::promise<std::string>> Done;
  std::vector<std::shared_future<std::string>> Bytes;
  std::atomic<std::size_t> Next{0};
  std::atomic<bool> Stop{false};
  std::vector<std::thread> Threads;

  explicit TEncoder(std::vector<const TReportImage*> List) : Images(std::move(List)), Done(Images.size()) {
    for (std::size_t i = 0; i < Images.size(); ++i) {
      Index.emplace(Images[i], i);
      Bytes.push_back(Done[i].get_future().share());
    }
  }
  ~TEncoder() {
    Stop = true;
    for (std::thread& t : Threads) t.join();
  }
  void Run() {
    while (!Stop) {
      const std::size_t i = Next++;
      if (i >= Images.size()) return;
      try {
        Done[i].set_value(EncodedPicture(*Images[i]));
      } catch (...) {
        Done[i].set_exception(std::current_exception());
      }
    }
  }
};

void TReportWriter::EncodeAhead(std::vector<const TReportImage*> Images) {
  encoder_.reset();
  if (Images.empty()) return;
  auto e = std::make_unique<TEncoder>(std::move(Images));
  try {
    for (int t = 0; t < 2; ++t) e->Threads.emplace_back([p = e.get()] { p->Run(); });
  } catch (const std::system_error&) {
    // Fewer threads than asked for; with none, the writer makes each
    // picture as it writes it.
  }
  encoder_ = std::move(e);
}

std::string TReportWriter::PictureBytes(const TReportImage& AImage) {
  if (encoder_ && !encoder_->Threads.empty()) {
    if (auto i = encoder_->Index.find(&AImage); i != encoder_->Index.end()) return encoder_->Bytes[i->second].get();
  }
  return EncodedPicture(AImage);
}

TReportWriter::TReportWriter(const TReportOutput& Output, const std::string& FileName)
    : output_(Output), fileName_(MakeValidFileName(FileName)) {
  if (!output_.Bridge) throw Exception(kNoOfficeText);
  oow_ = std::make_unique<TOOWriter>(*output_.Bridge);
  oow_->SetConnect(true);
  // Why the suite could not be reached goes to the log with the message.
  if (!oow_->Connect()) throw EReportWriteError(kNoOfficeText, oow_->ConnectError());
  try {
    // A headless suite of our own has no window to hide.
    oow_->OpenDocument("", {oomHidden}, ommAlways);
    // The protocol is Russian text: the suite checks its spelling and
    // hyphenates it as Russian, whatever language its own profile has.
    oow_->SetDocLocale({"ru", "RU", ""});
    oow_->PageStyles().Style(0).Margin().SetBottom(500);
    oow_->Printer().SetPaperFormat(opfA4);
    oow_->Printer().SetPaperOrientation(opoPortrait);
    oow_->SetVisible(false);
    // The suite lays the document out once, when it is stored, instead of
    // after every change (which grows with the document).
    oow_->Document()->Invoke("lockControllers", {});
  } catch (const std::exception& e) {
    oow_->SetConnect(false);
    throw EReportWriteError(kNewDocumentFailedText, e.what());
  }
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
  // The stored pieces go with the writer, whatever happens to the document.
  struct TRemoveDir {
    std::string Dir;
    std::unique_ptr<TWorkFolder>& Own;
    ~TRemoveDir() {
      std::error_code ec;
      if (!Dir.empty()) std::filesystem::remove_all(Dir, ec);
      Own.reset();
    }
  } removePieces{piecesDir_, ownWork_};
  bool stored = false;
  try {
    // Parts not written yet are written unless nothing is stored.
    if (BreakSave)
      pending_.clear();
    else
      Flush();
    // The document is stored with its controllers still locked: the store
    // formats what it writes itself (the same DOC and PDF), where unlocking
    // first would have the suite lay the whole document out once more before
    // it. A document that is not stored is unlocked.
    auto unlock = [&] {
      if (oow_->Document()) oow_->Document()->Invoke("unlockControllers", {});
    };
    if (BreakSave) unlock();
    if (!BreakSave) {
      // The name the suite stores under (a Word document gets ".doc" when its name has another extension).
      const std::string ext = UpperExtension(fileName_);
      const std::string file = ext == ".PDF" || ext == ".DOC" ? fileName_ : fileName_ + ".doc";
      std::error_code ec;
      const bool existed = std::filesystem::exists(file, ec);
      // The document's last paragraph, when nothing was written into it
      // (after a table or picture), takes no room: it cannot be removed, and
      // would fill a page of its own after a table or picture that ends at
      // its page's foot. A failure there leaves the layout as it is.
      try {
        if (emptyPara_)
          Cursor().Obj()->SetProperties({{"CharHidden", true},
                                         {"CharHeight", TOfficeValue::Float(1)},
                                         {"ParaTopMargin", 0},
                                         {"ParaBottomMargin", 0}});
      } catch (const std::exception&) {
      }
      try {
        if (UpperExtension(fileName_) == ".PDF") {
          oow_->ExportToPDF(fileName_);
        } else {
          oow_->SaveDocument(fileName_, "Word97");
        }
      } catch (const std::exception& e) {
        // A store that failed half-way (a full disk) leaves no truncated
        // document behind that could pass for the protocol.
        if (!existed) std::filesystem::remove(file, ec);
        try {
          unlock();
        } catch (...) {
          // The store's own error is the one to tell.
        }
        // The user reads why in the system's words with the real path; the
        // suite's own text (a percent-encoded URL and an error code) goes to
        // the log with it.
        throw EReportWriteError("Не удалось сохранить документ " + file + ": " + StoreFailureReason(file), e.what());
      }
      stored = true;
      // The suite runs headless: the document is closed and the stored file
      // is shown by the desktop's handler instead of the suite's window. The
      // document is stored: a suite that fails to close it (it ended
      // meanwhile) does not undo that.
      try {
        oow_->CloseDocument();
      } catch (const std::exception&) {
      }
    }
  } catch (...) {
    oow_->SetConnect(false);
    throw;
  }
  oow_->SetConnect(false);
  // The suite runs headless: the stored document (Word or PDF) is shown by
  // the desktop's opener, with the program the desktop associates with it.
  if (stored && output_.ShowDocument) output_.ShowDocument(fileName_);
}

TOpenPO TReportWriter::PaperOrientation() { return oow_->Printer().PaperOrientation(); }
void TReportWriter::SetPaperOrientation(TOpenPO value) {
  Flush();
  oow_->Printer().SetPaperOrientation(value);
  paper_ = value;
}

TOOTextCursor& TReportWriter::Cursor() {
  // A cursor of the document's model, not of its view: the view's cursor
  // makes the suite lay the document out up to it at every move.
  TOOModelCursor& c = oow_->ModelCursor();
  // While only text and paragraph looks go in through it, the cursor stays
  // at the end; after a table or picture went in at it, it is taken there
  // (the suite's move to the end already leaves it collapsed).
  if (!atEnd_) c.TOOBaseCursor::GotoEnd(false);
  atEnd_ = true;
  return c;
}

void TReportWriter::AddHeadLine(const std::string& HeadText) {
  Flush();
  TOOWriterPageStyle& style = oow_->PageStyles().Style(0);
  style.SetHeaderIsOn(true);
  style.SetHeaderHeight(1000);
  style.Margin().SetTop(1000);
  TOOModelCursor& header = style.ModelCursor(owhHeader);
  {
    TOOPropertyBatch batch;  // the header's look in one call
    header.Font().SetFontName("Arial");
    header.Font().SetHeight(12);
    header.Para().SetHoriAlignment(ophBlock);
    batch.Send();
  }
  // Each text goes in at the cursor, which stays collapsed after it.
  header.AppendText(HeadLineText(HeadText));
  header.InsertPageNumber();
  header.CollapseToEnd();
  header.AppendText(std::string(kNbsp) + "из" + kNbsp);
  header.InsertPageCount();
  header.CollapseToEnd();
  header.AppendText("\n");
}

void TReportWriter::AddText(const TReportText& AText) {
  Flush();
  TOOTextCursor& c = Cursor();
  // After a table, an empty paragraph stands between it and the text.
  if (afterTable_) c.AppendText("\r");
  afterTable_ = false;
  {
    TOOPropertyBatch batch;  // the cursor takes its look in one call
    c.Para().SetFirstLineIndent(1000);
    ApplyFont(c.Font(), AText.Params);
    c.Para().SetBackColor(AText.Params.BackColor);
    c.Para().SetHoriAlignment(ParaAlignment(AText.Params.HorAlignment));
    c.Para().Margin().SetBottom(50);
    // A text (a heading, a caption) stays on the page of what follows it.
    c.Para().SetKeepTogether(true);
    batch.Send();
  }
  c.AppendText(AText.Params.Text);
  keptText_ = true;
  emptyPara_ = emptyPara_ && AText.Params.Text.empty();
}

void TReportWriter::AddImage(const TReportImage& AImage) {
  // A picture after a table piece waits with it for the rest of the run.
  if (KeptParts && !pending_.empty() && !pending_.back().PageBreak && AImage.Width != 0) {
    pending_.push_back({.Image = &AImage});
    return;
  }
  Flush();
  WriteImage(AImage);
}

void TReportWriter::WriteImage(const TReportImage& AImage) {
  Naming(AImage.PartCaption, AImage.PartName, [&] {
    TOOTextCursor& c = Cursor();
    // After a table, an empty paragraph stands between it and the picture.
    if (afterTable_) c.AppendText("\r");
    afterTable_ = false;
    atEnd_ = false;
    PlaceImage(*oow_, c, AImage, AImage.PartName, true);
    TOOTextCursor& after = Cursor();
    // A heading the picture stands under, in its paragraph, is kept with it
    // there; the paragraph keeps with nothing after it.
    if (keptText_) after.Para().SetKeepTogether(false);
    keptText_ = false;
    after.AppendText("\r");
    emptyPara_ = true;
  });
}

void TReportWriter::PlaceImage(TOOWriter& w, TOOTextCursor& c, const TReportImage& AImage, const std::string& Name,
                               bool Reuse) {
  // A picture stands in its paragraph as a character of it: anchored to the
  // paragraph, it would follow the paragraph ends written after it to the
  // document's end.
  TOOGraphicFrame& frame = w.GraphicFrames().Append(Name, c, oatAsChar);
  if (AImage.Width == 0) throw Exception("Нулевая ширина рисунка " + AImage.PartName);
  {
    TOOPropertyBatch batch;
    frame.SetWidth(kPictureWidth);
    frame.SetHeight(static_cast<int>(RoundHalfEven(static_cast<double>(kPictureWidth) * AImage.Height / AImage.Width)));
    frame.SetIsInverted(false);
    frame.SetContourOutside(false);
    frame.SetSurround(owmNone);
    frame.SetSurroundContour(false);
    frame.SetVertOrient(ofvoLineTop);
    batch.Send();
  }
  // A picture met before in this document is not loaded again: the frame
  // shows the graphic the suite already made of the same file bytes.
  const std::string bytes = PictureBytes(AImage);
  const Sha1Digest digest = Sha1({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  const std::string key(reinterpret_cast<const char*>(digest.data()), digest.size());
  if (auto known = graphics_.find(key); Reuse && known != graphics_.end()) {
    frame.SetGraphic(known->second);
    return;
  }
  // In the build's work folder, which the next build clears when this one is killed.
  const std::string temp = TempPictureFile(output_.Work ? output_.Work->Path() : std::string());
  try {
    SaveEncodedBitmap(bytes, temp);
    TOfficeValue graphic = frame.LoadFromFile(temp);
    if (Reuse) graphics_.emplace(key, std::move(graphic));
  } catch (...) {
    std::remove(temp.c_str());
    throw;
  }
  std::remove(temp.c_str());
}

void TReportWriter::AddPageBreak() {
  // A page break after a run waits with it for the next run.
  if (KeptParts && !pending_.empty() && pending_.back().Table) {
    pending_.push_back({.PageBreak = true});
    return;
  }
  Flush();
  WritePageBreak();
}

void TReportWriter::WritePageBreak() {
  TOOTextCursor& c = Cursor();
  // The cursor is collapsed at the end already. After a table, the page
  // starts with the paragraph right after it: no empty paragraph is left
  // before the break, where it would fill a page of its own when the table
  // ends at its page's foot.
  c.Para().SetBreakType(obtPageBefore);
  afterTable_ = false;
  emptyPara_ = false;
}

void TReportWriter::AddTable(const TReportTable& ATable) {
  const int rows = ATable.DataRowCount();
  const int page = std::max(1, ATable.PageRowCount);
  const int n = rows > 0 ? (rows + page - 1) / page : 1;
  // A piece of data rows of single cells under a head may be stored (see
  // the header comment).
  const bool storable =
      output_.Bridge->StoresFiles() && !ATable.HeaderStructure().empty() && ATable.RowCountInMerge() == 1 &&
      std::all_of(ATable.RowStructure().begin(), ATable.RowStructure().end(),
                  [](const TMergedCell& m) { return m.StartCol == m.EndCol && m.StartRow == m.EndRow; });
  for (int p = 0; p < n; ++p) {
    const int f = p * page;
    const int l = std::min(f + page - 1, rows - 1);
    if (p > 0) AddPageBreak();
    if (!storable || l < f) {
      Flush();
      WriteTableBody(ATable, p, f, l);
    } else if (KeptParts) {
      pending_.push_back({&ATable, p, f, l});
    } else {
      WriteRuns({{{&ATable, p, f, l}}});
    }
  }
}

void TReportWriter::Flush() {
  if (pending_.empty()) return;
  std::vector<TRunPart> parts;
  parts.swap(pending_);
  // The runs between the page breaks; a page break after the last run is
  // written after it.
  std::vector<std::vector<TRunPart>> runs(1);
  for (const TRunPart& part : parts) {
    if (part.PageBreak)
      runs.emplace_back();
    else
      runs.back().push_back(part);
  }
  const bool breakAfter = runs.back().empty();
  if (breakAfter) runs.pop_back();
  // Pictures after the last table are written on their own.
  std::vector<TRunPart> pictures;
  while (!runs.empty() && !runs.back().empty() && runs.back().back().Image) {
    pictures.insert(pictures.begin(), runs.back().back());
    runs.back().pop_back();
  }
  if (!runs.empty() && !runs.back().empty()) WriteRuns(runs);
  for (const TRunPart& part : pictures) WriteImage(*part.Image);
  if (breakAfter) WritePageBreak();
}

TOOWriter& TReportWriter::OOW() {
  Flush();
  return *oow_;
}

}  // namespace orb
