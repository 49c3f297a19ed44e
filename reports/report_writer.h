// The report writer: turns the parts of a report (report_data.h) into the
// content of one new office text document through the writer wrapper
// (open_office.h), and stores it when released: exported as PDF when the file
// name ends in ".pdf" (any letter case), else saved as a Word 97 document.
// The stored file is then shown by the output's ShowDocument (the desktop's
// opener), unless the output shows nothing (headless).
//
// Failures are EReportWriteError: the part being written when the suite
// failed (its caption and its table's or picture's name), the suite not
// reached, the document not made or not stored, each with the suite's own
// text as its detail. Each table in the document has a name of its own: a
// piece whose name is taken already (a part's name and a piece number that
// read as another part's) gets "_2", "_3" … after it.
//
// Page layout: A4, bottom margin 5 mm; page header (height 10 mm, top margin
// 10 mm) with the head text and "стр N из M"; text paragraphs indented 10 mm
// on the first line; pictures 150 mm wide; long tables split into pieces of
// PageRowCount data rows, each after a page break but the first. Lengths are
// the suite's 1/100 mm. The layout is written as the parts go in, never
// mended afterwards: a text (a heading, a caption) keeps with what follows
// it; no table row breaks across pages, and a piece's head rows repeat on
// each page it spans (never at a page's foot without a data row under
// them); the empty paragraph between a table and what follows it is written
// only when a text, picture or table follows, so none stands before a page
// break, and the document's last paragraph, when empty, takes no room.
//
// A table piece is written with few calls to the suite: all texts in one
// call, the look most of its cells have to the whole piece as one range, the
// head rows or data rows and single cells set apart only where they differ
// (borders, which mark a range's edges, per region), then the merges. Head
// cells are merged from the rightmost cell to the leftmost: the suite renames
// the cells to the right of a horizontal merge, so a left-to-right order
// would address the wrong cells. A piece like one met before (the same head,
// looks, column widths and number of rows, data rows of single cells) is not
// made again: the second time (or the first, when one like it follows among
// the parts waiting to be written), the piece's table is made once in a hidden
// document of its own, with a mark in each data cell, and stored as an
// OpenDocument text in a temporary folder of the writer's; for that piece and
// every later one like it the writer puts the piece's name and data texts in
// place of the marks in a copy of that file, which is inserted with one call.
//
// When the caller keeps the parts it hands in until the writer is released
// (KeptParts), table pieces and the pictures between them that follow each
// other with nothing else between them (a block section's tables and chart)
// are written together, as a run: a run like one met before (the same
// pieces and picture sizes, after a paragraph of the same look) is stored
// once the same way, its tables and pictures with marks, and each later run
// like it is a copy of that file with its own texts, names and picture files.
// A run's first part is a table piece, and so is its last (pictures after its
// last table are written on their own). Runs with a page break between each
// two (a district's block sections) wait together: those stored go in as one
// file, the copies of their contents side by side, the paragraph after each
// one's last table (but the last one's) starting the next page, inserted
// with one call (up to 40 runs a call).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "reports/open_office.h"
#include "reports/report_data.h"
#include "reports/work_folder.h"

namespace orb {

struct TTablePiece;

inline constexpr const char* kNoOfficeText = "LibreOffice(OpenOffice) не установлен!";
inline constexpr const char* kNewDocumentFailedText = "Не удалось создать документ в офисном пакете";

// Why a document could not be stored as File, in the user's words: the
// folder missing or not writable, a folder in the file's place, a file
// without the right to write, a full disk, else the suite's failure.
std::string StoreFailureReason(const std::string& File);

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
  // The document, with every part handed in written.
  TOOWriter& OOW();

  bool BreakSave = false;
  // The caller keeps the tables and pictures it hands in until Release (a
  // report's own parts): runs of them are written together.
  bool KeptParts = false;
  // The files of pictures the caller hands in later (and keeps until
  // Release) are made on other threads meanwhile, in this order.
  void EncodeAhead(std::vector<const TReportImage*> Images);

 private:
  // A table piece (Table, the piece's number and its data rows), a picture
  // (Image) or a page break between two runs (PageBreak) not written yet.
  struct TRunPart {
    const TReportTable* Table = nullptr;
    int Piece = 0, First = 0, Last = -1;
    const TReportImage* Image = nullptr;
    bool PageBreak = false;
  };
  struct TStoredPiece;
  // A run as the content of a stored file: the stored run it is a copy of,
  // its content there with its own names and texts, and the entries of its
  // pictures.
  struct TFilledRun {
    const TStoredPiece* Stored = nullptr;
    std::string Body;
    std::vector<std::pair<std::string, std::string>> Pictures;
  };
  using TLook = std::vector<std::pair<std::string, TOfficeValue>>;
  // Writes the parts waiting to be written.
  void Flush();
  // Runs (table pieces and pictures, a table piece first and last) with a
  // page break between each two: the runs stored before go in together, a
  // file of several runs with one call.
  void WriteRuns(const std::vector<std::vector<TRunPart>>& Runs);
  // What a run is made of (its pieces laid out with their texts, the names
  // its tables and pictures ask for, and the key of runs like it).
  struct TRunMake;
  TRunMake MakeRun(const std::vector<TRunPart>& Run, const TLook& After) const;
  // The run as a copy of its stored file's content (stored now when met the
  // second time, or the first time when Repeats: a run like it follows);
  // false when it is to be written part by part (met the first time with
  // none like it to follow, or a text its stored file cannot hold). After:
  // the look of the paragraph the runs go before.
  bool FillRun(const std::vector<TRunPart>& Run, const TLook& After, TRunMake& Make, bool Repeats,
               TFilledRun& Filled);
  // Inserts the runs as one file, a page break between each two.
  void InsertRuns(const std::vector<TFilledRun>& Runs, const TLook& After);
  void WritePageBreak();
  // The name Wanted, or the first of Wanted_2, Wanted_3 … no table of the
  // document has; taken for the table about to be made.
  std::string TakeTableName(const std::string& Wanted);
  // Runs Write; a failure in it becomes one that names the part (Caption,
  // Name) with the failure's text as its detail.
  static void Naming(const std::string& Caption, const std::string& Name, const std::function<void()>& Write);
  void WriteTableBody(const TReportTable& ATable, int p, int f, int l);
  void WriteImage(const TReportImage& AImage);
  // The picture AImage, named Name, at cursor c of w; Reuse: a graphic the
  // suite made of the same picture before in this writer's document is shown
  // again.
  void PlaceImage(TOOWriter& w, TOOTextCursor& c, const TReportImage& AImage, const std::string& Name, bool Reuse);
  // Inserts the piece's table at At in w and gives it its texts, looks and
  // merges.
  TOOTable& BuildPiece(TOOWriter& w, TOOBaseCursor& At, const std::string& Name, const TReportTable& ATable,
                       const TTablePiece& piece);
  // Stores the run's tables, a mark in each data cell and their like cells
  // joined as in Pieces (the run's tables with their texts), and pictures as
  // a document of its own; After: the look of the paragraph it goes before.
  void StoreRun(TStoredPiece& Stored, const std::vector<TRunPart>& Run, const std::vector<TTablePiece>& Pieces,
                const TLook& After);
  // Stores several runs the same way, all in one hidden document and one
  // file, each with its own part of the file's content.
  struct TToStore {
    TStoredPiece* Stored;
    const std::vector<TRunPart>* Run;
    const std::vector<TTablePiece>* Pieces;
  };
  void StoreRuns(const std::vector<TToStore>& Runs, const TLook& After);
  // The look of a cell or range; with Base, only what differs from it; its
  // borders only when Borders, and then only those that differ from
  // BordersBase's. Text gives the wrapper of its characters and paragraphs,
  // Box that of its background, borders and vertical alignment, each asked
  // for when first needed.
  void FormatCell(const std::function<TOOWriterBaseCell&()>& Text, const std::function<TOOWriterBaseCell&()>& Box,
                  const TMergedCell& MergedCell, const TMergedCell* Base, bool Borders,
                  const TMergedCell* BordersBase);
  TOOTextCursor& Cursor();
  // The picture's file bytes (JPEG), made ahead or now.
  std::string PictureBytes(const TReportImage& AImage);

  TReportOutput output_;
  std::string fileName_;
  std::unique_ptr<TOOWriter> oow_;
  bool released_ = false;
  bool atEnd_ = false;  // the model cursor is known to be at the document's end
  // Where the cursor stands: in the paragraph right after a table, nothing
  // written into it (a paragraph break is owed before a text, picture or
  // table, none before a page break or at the document's end); in a
  // paragraph holding a text kept with what follows it; in a paragraph
  // nothing was written into (after a table or a picture).
  bool afterTable_ = false;
  bool keptText_ = false;
  bool emptyPara_ = false;
  // The graphics the suite made of the pictures loaded so far, by the SHA-1
  // of their file bytes.
  std::map<std::string, TOfficeValue> graphics_;
  // The names of the document's tables so far.
  std::set<std::string> tableNames_;
  // The runs met so far, by what they are made of (texts of the data cells,
  // names and pictures aside): how often met, and the file a run met twice
  // is stored in, in a temporary folder of the writer's own, with the names
  // its tables and pictures have there. A file of several runs takes of each
  // its automatic styles (named apart by the stored run's number), fonts and
  // body, and a paragraph style with a page break before it of the look of
  // its last paragraph; the package's head, body start and manifest come from
  // the first run's file.
  struct TStoredPiece {
    int Uses = 0;
    std::string File;
    std::vector<std::string> Names;
    std::string Head, BodyOpen, Fonts, Styles, Body, BreakStyle, Manifest;
  };
  // Several runs stored in one file share its styles, fonts and package.
  std::vector<TRunPart> pending_;
  std::map<std::string, TStoredPiece> pieces_;
  std::string piecesDir_;  // in the build's work folder
  std::unique_ptr<TWorkFolder> ownWork_;  // when the build gave none
  int storedPieces_ = 0;
  int pictureFiles_ = 0;  // pictures written into stored files so far
  TOpenPO paper_ = opoPortrait;
  struct TEncoder;
  std::unique_ptr<TEncoder> encoder_;  // the pictures' files made ahead
};

// The page-header text written before the page fields: blanks of the head text
// as no-break spaces, then " стр" and a no-break space.
std::string HeadLineText(const std::string& HeadText);

}  // namespace orb
