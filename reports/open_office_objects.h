// The office-suite writer wrapper's frames and graphic objects, page styles,
// the printer, bookmarks, locale data and number formats.
// (The conventions of the wrapper: reports/open_office.h.)
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "reports/open_office_tables.h"

namespace orb {

// ---------------------------------------------------------------------------
// Frames and graphic objects.

class TOOBaseFrame : public TOOPropertyOwner {
 public:
  void Release() override;
  std::string Name() const;
  virtual void SetName(const std::string& value);
  ORB_OO_PROPERTY(int, Width)
  ORB_OO_PROPERTY(int, Height)
  ORB_OO_PROPERTY(int, RelativeWidth)
  ORB_OO_PROPERTY(int, RelativeHeight)
  ORB_OO_PROPERTY(TColor, BackColor)
  ORB_OO_PROPERTY(bool, BackColorTransparent)
  ORB_OO_PROPERTY(int, Distance)
  ORB_OO_PROPERTY(bool, ContentProtected)
  ORB_OO_PROPERTY(bool, PositionProtected)
  ORB_OO_PROPERTY(bool, SizeProtected)
  ORB_OO_PROPERTY(bool, SyncWidthToHeight)
  ORB_OO_PROPERTY(bool, SyncHeightToWidth)
  ORB_OO_PROPERTY(bool, Opaque)
  ORB_OO_PROPERTY(bool, PageToggle)
  ORB_OO_PROPERTY(bool, Print)
  ORB_OO_PROPERTY(TOpenShadowFormat, ShadowFormat)
  ORB_OO_PROPERTY(TOpenFSR, Surround)
  ORB_OO_PROPERTY(TOpenFHO, HoriOrient)
  ORB_OO_PROPERTY(TOpenFVO, VertOrient)
  ORB_OO_PROPERTY(int, HoriOrientPosition)
  ORB_OO_PROPERTY(int, VertOrientPosition)
  ORB_OO_PROPERTY(TOpenRO, HoriOrientRelation)
  ORB_OO_PROPERTY(TOpenRO, VertOrientRelation)
  TOOMargin& Margin();
  TOOBorder& Border();
  TOfficeObjectPtr FDocument;

 private:
  TOOMargin FMargin;
  TOOBorder FBorder;
};

class TOOTextFrame : public TOOBaseFrame {
 public:
  void Release() override;
  void SetName(const std::string& value) override;
  ORB_OO_PROPERTY(bool, AutoHeight)
  TOOModelCursor& ModelCursor();

 private:
  TOOModelCursor FModelCursor;
  std::string FOldName;
};

class TOOGraphicFrame : public TOOBaseFrame {
 public:
  explicit TOOGraphicFrame(IOfficeBridge& bridge) : bridge_(bridge) {}
  ORB_OO_PROPERTY(bool, SurroundContour)
  ORB_OO_PROPERTY(bool, ContourOutside)
  ORB_OO_PROPERTY(TOpenGraphicCrop, Crop)
  ORB_OO_PROPERTY(bool, HoriMirroredOnEvenPages)
  ORB_OO_PROPERTY(bool, HoriMirroredOnOddPages)
  ORB_OO_PROPERTY(bool, VertMirrored)
  ORB_OO_PROPERTY(TOpenSize, ActualSize)
  ORB_OO_PROPERTY(int, AdjustLuminance)
  ORB_OO_PROPERTY(int, AdjustContrast)
  ORB_OO_PROPERTY(int, AdjustRed)
  ORB_OO_PROPERTY(int, AdjustGreen)
  ORB_OO_PROPERTY(int, AdjustBlue)
  ORB_OO_PROPERTY(double, Gamma)
  ORB_OO_PROPERTY(bool, IsInverted)
  ORB_OO_PROPERTY(int, Transparency)
  ORB_OO_PROPERTY(TOpenCR, ColorMode)
  void Release() override;
  // Loads a picture file into the graphic object; the picture the suite made
  // of it, which SetGraphic gives further graphic objects without loading
  // the file again.
  TOfficeValue LoadFromFile(const std::string& fileName);
  TOfficeValue Graphic() const;
  void SetGraphic(const TOfficeValue& graphic);

 private:
  IOfficeBridge& bridge_;
  TOfficeObjectPtr provider_;  // the suite's graphic provider, asked for once
};

class TOOTextFrames {
 public:
  void Release();
  int Count() const;
  bool IsExist(const std::string& name) const;
  void Append(const std::string& textFrameName, TOOBaseCursor& cursor);
  TOfficeObjectPtr FDocument;

 private:
  TOOTextFrame FTextFrame;
};

class TOOGraphicFrames {
 public:
  explicit TOOGraphicFrames(IOfficeBridge& bridge) : FGraphicFrame(bridge) {}
  void Release();
  int Count() const;
  bool IsExist(const std::string& name) const;
  // A new picture at the cursor, anchored as Anchor says from the start; the
  // frame wrapper, bound to it.
  TOOGraphicFrame& Append(const std::string& graphicFrameName, TOOBaseCursor& cursor, TOpenAT Anchor = oatParagraph);
  // The frame wrapper bound to the document's graphic object of that name.
  TOOGraphicFrame& GraphicFrame(const std::string& graphicFrameName);
  TOfficeObjectPtr FDocument;

 private:
  // The document's collection of the getter given ("getGraphicObjects",
  // "getTextFrames"), asked for once per document, and the text of the
  // cursor last appended at, asked for once per cursor.
  const TOfficeObjectPtr& Collection(const char* getter) const;
  const TOfficeObjectPtr& TextOf(const TOfficeObjectPtr& cursor);
  TOOGraphicFrame FGraphicFrame;
  mutable TOfficeObjectPtr FCollectionsOf, FGraphics, FFrames;
  TOfficeObjectPtr FCursor, FCursorText;
};

// ---------------------------------------------------------------------------
// Page styles and printer.

class TOOPageStyle : public TOOPropertyOwner {
 public:
  void Release() override;
  std::string Name() const;
  void SetName(const std::string& value);
  bool IsUserDefined() const;
  bool IsInUse() const;
  TOOMargin& Margin();
  TOOHeaderBorderDistance& Border();
  ORB_OO_PROPERTY(TOpenSize, Size)
  ORB_OO_PROPERTY(int, Width)
  ORB_OO_PROPERTY(int, Height)
  ORB_OO_PROPERTY(bool, Landscape)
  ORB_OO_PROPERTY(TColor, BackColor)
  ORB_OO_PROPERTY(bool, BackColorTransparent)
  ORB_OO_PROPERTY(TOpenPL, PageStyleLayout)
  ORB_OO_PROPERTY(int, Distance)
  ORB_OO_PROPERTY(TOpenShadowFormat, ShadowFormat)
  ORB_OO_PROPERTY(TColor, HeaderBackColor)
  ORB_OO_PROPERTY(TColor, FooterBackColor)
  ORB_OO_PROPERTY(bool, HeaderBackColorTransparent)
  ORB_OO_PROPERTY(bool, FooterBackColorTransparent)
  ORB_OO_PROPERTY(int, HeaderLeftMargin)
  ORB_OO_PROPERTY(int, HeaderRightMargin)
  ORB_OO_PROPERTY(int, FooterLeftMargin)
  ORB_OO_PROPERTY(int, FooterRightMargin)
  ORB_OO_PROPERTY(TOpenBorderLine, HeaderLeftBorder)
  ORB_OO_PROPERTY(TOpenBorderLine, HeaderRightBorder)
  ORB_OO_PROPERTY(TOpenBorderLine, HeaderTopBorder)
  ORB_OO_PROPERTY(TOpenBorderLine, HeaderBottomBorder)
  ORB_OO_PROPERTY(TOpenBorderLine, FooterLeftBorder)
  ORB_OO_PROPERTY(TOpenBorderLine, FooterRightBorder)
  ORB_OO_PROPERTY(TOpenBorderLine, FooterTopBorder)
  ORB_OO_PROPERTY(TOpenBorderLine, FooterBottomBorder)
  ORB_OO_PROPERTY(int, HeaderLeftDistance)
  ORB_OO_PROPERTY(int, HeaderRightDistance)
  ORB_OO_PROPERTY(int, HeaderTopDistance)
  ORB_OO_PROPERTY(int, HeaderBottomDistance)
  ORB_OO_PROPERTY(int, FooterLeftDistance)
  ORB_OO_PROPERTY(int, FooterRightDistance)
  ORB_OO_PROPERTY(int, FooterTopDistance)
  ORB_OO_PROPERTY(int, FooterBottomDistance)
  ORB_OO_PROPERTY(int, HeaderDistance)
  ORB_OO_PROPERTY(int, HeaderBodyDistance)
  ORB_OO_PROPERTY(int, FooterDistance)
  ORB_OO_PROPERTY(int, FooterBodyDistance)
  ORB_OO_PROPERTY(TOpenShadowFormat, HeaderShadowFormat)
  ORB_OO_PROPERTY(TOpenShadowFormat, FooterShadowFormat)
  ORB_OO_PROPERTY(int, HeaderHeight)
  ORB_OO_PROPERTY(int, FooterHeight)
  ORB_OO_PROPERTY(bool, HeaderIsDynamicHeight)
  ORB_OO_PROPERTY(bool, HeaderIsShared)
  ORB_OO_PROPERTY(bool, HeaderIsOn)
  ORB_OO_PROPERTY(bool, FooterIsDynamicHeight)
  ORB_OO_PROPERTY(bool, FooterIsShared)
  ORB_OO_PROPERTY(bool, FooterIsOn)
  TOfficeObjectPtr FDocument;

 private:
  TOOHeaderBorderDistance FBorder;
  TOOMargin FMargin;
};

class TOOWriterPageStyle : public TOOPageStyle {
 public:
  void Release() override;
  // The cursor in the header or footer text of the kind given.
  TOOModelCursor& ModelCursor(TOpenWH kind);

 private:
  TOOModelCursor FModelCursor;
  TOpenWH FOldCursorType = owhNone;
};

class TOOPageStyles {
 public:
  virtual ~TOOPageStyles() = default;
  virtual void Release() { FDocument.reset(); }
  int Count() const;
  void Append(const std::string& styleName);
  // Only user-defined styles go; the default ones fail with "Specified page
  // style is the default style.".
  void DeleteByName(const std::string& styleName);
  void DeleteByIndex(int index);
  TOfficeObjectPtr FDocument;

 protected:
  TOfficeObjectPtr Family() const;
};

class TOOWriterPageStyles : public TOOPageStyles {
 public:
  void Release() override;
  TOOWriterPageStyle& Style(int index);

 private:
  TOOWriterPageStyle FStyle;
};

class TOOPrinter {
 public:
  virtual ~TOOPrinter() = default;
  virtual void Release() { FDocument.reset(); }
  std::string Name() const;
  void SetName(const std::string& value);
  TOpenPF PaperFormat() const;
  void SetPaperFormat(TOpenPF value);
  TOpenPO PaperOrientation() const;
  void SetPaperOrientation(TOpenPO value);
  TOpenSize PaperSize() const;
  void SetPaperSize(const TOpenSize& value);
  bool IsBusy() const;
  // The print options, kept here until Print: the number of copies (above
  // 0, else an ERangeError and the old count stays), the file printed to
  // (kept as its URL), collation and the pages ("1-3;5").
  int CopyCount() const { return FCopyCount; }
  void SetCopyCount(int value);
  std::string FileName() const { return FFileName; }
  void SetFileName(const std::string& value) { FFileName = FileNameToURL(value); }
  bool Collate() const { return FCollate; }
  void SetCollate(bool value) { FCollate = value; }
  std::string Pages() const { return FPages; }
  void SetPages(const std::string& value) { FPages = value; }
  // Prints the document with the options given, in the order copy count,
  // file name, collation, pages; printing to a file waits for the file and
  // fails when the suite wrote none. A suite without any printer (built
  // without a printer system: no queue, not even its generic printer) stores
  // the pages as it writes them for print, in PDF (the pages option kept,
  // each page once), under the file's name with ".pdf" unless it has that
  // extension already; FileName then gives the file written.
  void Print(const TOpenPT& options);
  TOfficeObjectPtr FDocument;

 protected:
  TOfficeValue ReadSetting(const char* getter, const std::string& name) const;
  void WriteSetting(const char* getter, const char* setter, const std::string& name, const TOfficeValue& value);
  TOfficeValue PrintOptions(const TOpenPT& options) const;
  // Calls the document's print method with the options; printed to a file,
  // fails (EOfficeError) when the file was not written.
  void PrintWith(const char* method, const TOpenPT& options);
  // The pages to the file of url as PDF, through the suite's PDF export.
  void StorePagesAsPDF(const TOpenPT& options, const std::string& url);
  const TOfficeObjectPtr& Document() const;

  int FCopyCount = 1;
  std::string FFileName;
  bool FCollate = false;
  std::string FPages;
};

class TOOWriterPrinter : public TOOPrinter {
 public:
  ORB_OO_PROPERTY(int, LeftMargin)
  ORB_OO_PROPERTY(int, RightMargin)
  ORB_OO_PROPERTY(int, TopMargin)
  ORB_OO_PROPERTY(int, BottomMargin)
  ORB_OO_PROPERTY(int, PageRows)
  ORB_OO_PROPERTY(int, PageColumns)
  ORB_OO_PROPERTY(int, HoriMargin)
  ORB_OO_PROPERTY(int, VertMargin)
  ORB_OO_PROPERTY(bool, Landscape)
  // Prints several pages on each sheet, as the page-print settings say.
  void PrintPages(const TOpenPT& options);
};

// ---------------------------------------------------------------------------
// Bookmarks, locale data, number formats.

class TOOBookmark {
 public:
  void Release() { FDocument.reset(), FBookmarkObj.reset(); }
  std::string Name() const;
  void SetName(const std::string& value);
  // Makes the cursor (a Writer cursor) span the bookmark.
  void SetCursorPosition(TOOBaseCursor& cursor);
  TOfficeObjectPtr FDocument;
  TOfficeObjectPtr FBookmarkObj;
};

class TOOBookmarks {
 public:
  void Release() { FDocument.reset(), FBookmark.Release(); }
  int Count() const;
  bool IsExist(const std::string& name) const;
  // A bookmark over the cursor's selection; an empty name leaves the suite's.
  void Append(const std::string& bookmarkName, TOOBaseCursor& cursor);
  // "Bookmark index out of bounds." and "Bookmark with specified name not
  // exist." in place of whatever the suite reported.
  void DeleteByIndex(int index);
  void DeleteByName(const std::string& bookmarkName);
  void DeleteAll();
  // The bookmark wrapper bound to the document's bookmark of that name.
  TOOBookmark& Bookmark(const std::string& bookmarkName);
  TOfficeObjectPtr FDocument;

 private:
  TOfficeObjectPtr Collection() const;
  void Remove(const TOfficeObjectPtr& bookmark);
  TOOBookmark FBookmark;
};

// The suite's locale data: separators and measurement system of the
// document's character locale, or of the locale given.
class TOOGlobalLocale {
 public:
  explicit TOOGlobalLocale(IOfficeBridge& bridge) : bridge_(bridge) {}
  void Release() { FDocument.reset(); }
  std::string DateSeparator();
  std::string DateSeparator(const std::string& language, const std::string& country, const std::string& varLocale);
  std::string TimeSeparator();
  std::string TimeSeparator(const std::string& language, const std::string& country, const std::string& varLocale);
  std::string Time100SecSeparator();
  std::string Time100SecSeparator(const std::string& language, const std::string& country,
                                  const std::string& varLocale);
  std::string ThousandSeparator();
  std::string ThousandSeparator(const std::string& language, const std::string& country,
                                const std::string& varLocale);
  std::string DecimalSeparator();
  std::string DecimalSeparator(const std::string& language, const std::string& country,
                               const std::string& varLocale);
  std::string MeasurementSystem();
  std::string MeasurementSystem(const std::string& language, const std::string& country,
                                const std::string& varLocale);
  TOfficeObjectPtr FDocument;

 private:
  std::string Item(const char* member, const TOfficeValue& locale);
  std::string DocumentItem(const char* member);
  IOfficeBridge& bridge_;
};

// The document's number formats: the key of a format code, which a table
// cell's Format takes.
class TOONumberFormats {
 public:
  void Release() { FDocument.reset(); }
  // The key of the format; -1 when the document has none such.
  int Find(const std::string& format);
  // The key of the format, added when the document has none such.
  int Add(const std::string& format);
  TOfficeObjectPtr FDocument;
};

}  // namespace orb
