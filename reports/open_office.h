// The office-suite writer wrapper: a tree of small classes over the object
// model of the office suite's Writer, reached member by member through the
// office bridge (platform/office). The report writer builds its documents with
// it.
//
// Conventions of every wrapper:
// - A wrapper holds references to objects of the suite (empty until bound)
//   and owns exactly one child wrapper per role, made in its constructor.
// - An accessor never creates a wrapper and makes no call to the suite: it
//   copies a reference into the owned child and returns that child, which
//   stays bound to what the last call of the accessor bound it to.
// - A property read or write is one call to the suite on the wrapper's
//   reference; nothing is cached here. Colours are the system's (low byte red)
//   and are swapped to and from the suite's (low byte blue). Lengths are the
//   suite's 1/100 mm.
// - Release() empties the wrapper's references and releases its children.
// - Errors of the suite propagate as EOfficeError; the wrappers' own errors
//   are Exception with the texts below.
#pragma once

#include <memory>
#include <string>

#include "reports/open_office_base.h"
#include "reports/open_office_objects.h"
#include "reports/open_office_tables.h"
#include "reports/open_office_text.h"

namespace orb {

// ---------------------------------------------------------------------------
// Documents.

class TOpenOffice {
 public:
  explicit TOpenOffice(IOfficeBridge& bridge);
  virtual ~TOpenOffice();
  TOpenOffice(const TOpenOffice&) = delete;
  TOpenOffice& operator=(const TOpenOffice&) = delete;

  virtual void Release();
  virtual void OpenDocument(const std::string& fileName, const TOpenOM& openMode, TOpenMM macro);
  virtual void SaveDocument(const std::string& fileName, const std::string& fileType) = 0;
  virtual void ExportToPDF(const std::string& fileName);

  // Writing true reaches the suite and its Desktop (no error: Connect() stays
  // false when the suite cannot be reached); writing false releases the
  // document but keeps the Desktop.
  bool Connect() const;
  void SetConnect(bool value);
  // Why the last SetConnect(true) failed ("" when it did not).
  const std::string& ConnectError() const { return connectError_; }
  bool Visible() const;
  void SetVisible(bool value);
  bool Modified() const;
  void SetModified(bool value);
  // The document's character locale.
  TOpenLocale DocLocale() const;
  void SetDocLocale(const TOpenLocale& value);
  bool ConnectTo(const std::string& fileName);
  void ShowPreview();
  void ClosePreview();
  // Runs a macro of the suite ("macro:///" and the name).
  void ExecMacro(const std::string& macroName);
  void CloseDocument();
  int PageCount() const;
  TOONumberFormats& NumberFormats();
  TOOGlobalLocale& GlobalLocale();

  const TOfficeObjectPtr& Document() const { return FDocument; }

 protected:
  TOfficeObjectPtr Desktop() const;
  TOfficeObjectPtr DocumentObj() const;
  TOfficeObjectPtr Frame() const;
  void Dispatch(const TOfficeObjectPtr& frame, const std::string& command);

  IOfficeBridge& bridge_;
  std::string FNewName;
  std::string FProgType;
  TOONumberFormats FNumberFormats;
  TOOGlobalLocale FLocale;
  TOfficeObjectPtr FDesktop;
  TOfficeObjectPtr FDocument;
  std::string connectError_;
};

class TOOWriter : public TOpenOffice {
 public:
  explicit TOOWriter(IOfficeBridge& bridge);
  ~TOOWriter() override;

  void Release() override;
  void OpenDocument(const std::string& fileName, const TOpenOM& openMode, TOpenMM macro) override;
  // Stores the document with the filter of fileType or of the file's
  // extension ("Word97", "Writer", "RichText", "HTML"); the default extension
  // is appended when the file has another one.
  void SaveDocument(const std::string& fileName, const std::string& fileType) override;
  // Inserts a document file at the model cursor: where it is, at the end, or
  // at the end on a new page.
  void InsertDocument(const std::string& fileName, TOpenIP insertPosition);
  // Text search: true when found, the model cursor then spans the find.
  // FindNext goes on from the last find ("Method FindNext without
  // FindFirst." before one).
  bool FindFirst(const std::string& searchString, const TOpenSP& param);
  bool FindNext();
  void ReplaceAll(const std::string& searchString, const std::string& replaceString, const TOpenRP& param);

  TOOTables& Tables();
  TOOModelCursor& ModelCursor();
  TOOViewCursor& ViewCursor();
  TOOWriterPageStyles& PageStyles();
  TOOBookmarks& Bookmarks();
  TOOTextFrames& TextFrames();
  TOOGraphicFrames& GraphicFrames();
  TOOWriterPrinter& Printer();

 private:
  bool Found();
  TOfficeObjectPtr FSD;
  TOfficeObjectPtr FSF;
  TOOTables FTables;
  TOOModelCursor FModelCursor;
  TOOViewCursor FViewCursor;
  TOOWriterPageStyles FPageStyles;
  TOOBookmarks FBookmarks;
  TOOTextFrames FTextFrames;
  TOOGraphicFrames FGraphicFrames;
  TOOWriterPrinter FPrinter;
};

}  // namespace orb
