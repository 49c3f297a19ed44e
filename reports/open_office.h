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

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/exception.h"
#include "platform/office/office_bridge.h"

namespace orb {

// A colour of the system: red in the low byte, then green, then blue.
using TColor = std::int32_t;

// Paper format.
enum TOpenPF { opfA3, opfA4, opfA5, opfB4, opfB5, opfLetter, opfLegal, opfTabloid, opfUser };
// Paper orientation.
enum TOpenPO { opoPortrait, opoLandscape };
// Horizontal paragraph alignment.
enum TOpenPHA { ophLeft, ophRight, ophBlock, ophCenter, ophStretch };
// Vertical paragraph alignment.
enum TOpenPVA { opvAutomatic, opvBaseLine, opvTop, opvCenter, opvBottom };
// Cell content type.
enum TOpenDT { odtEmpty, odtNumber, odtText, odtFormula };
// Macro execution mode.
enum TOpenMM {
  ommNever, ommList, ommAlways, ommConfig, ommAlwaysNoWarn, ommConfigReject, ommConfigApprove, ommListNoWarn,
  ommListSignedWarn, ommListSignedNoWarn
};
// Line spacing mode.
enum TOpenLS { olsProp, olsMinimum, olsLeading, olsFix };
// Case map.
enum TOpenCM { ocmNone, ocmUpper, ocmLower, ocmTitle, ocmSmallcaps };
// Page style layout.
enum TOpenPL { oplAll, oplLeft, oplRight, oplMirrored };
// Cursor type.
enum TOpenCT { octOther, octWriter };
// Shadow location.
enum TOpenSF { osfNone, osfTopLeft, osfTopRight, osfBottomLeft, osfBottomRight };
// Text wrap around a frame.
enum TOpenFSR { owmNone, owmThrought, owmParallel, owmDynamic, owmLeft, owmRight };
// Horizontal orientation.
enum TOpenFHO { ofhoNone, ofhoRight, ofhoCenter, ofhoLeft, ofhoInside, ofhoOutside, ofhoFull, ofhoLeftWidth };
// Vertical orientation.
enum TOpenFVO {
  ofvoNone, ofvoTop, ofvoCenter, ofvoBottom, ofvoCharTop, ofvoCharCenter, ofvoCharBottom, ofvoLineTop,
  ofvoLineCenter, ofvoLineBottom
};
// Where a frame or picture is anchored in the text.
enum TOpenAT { oatParagraph, oatAsChar, oatPage, oatFrame, oatChar };
// Orientation relation.
enum TOpenRO {
  oroFrame, oroPrintArea, oroChar, oroPageLeft, oroPageRight, oroFrameLeft, oroFrameRight, oroPageFrame,
  oroPagePrintArea
};
// Header or footer text.
enum TOpenWH {
  owhNone, owhHeader, owhLeftPageHeader, owhRightPageHeader, owhFooter, owhLeftPageFooter, owhRightPageFooter
};
// Underline.
enum TOpenFU {
  ofuNone, ofuSingle, ofuDouble, ofuDotted, ofuDontKnow, ofuDash, ofuLongDash, ofuDashDot, ofuDashDotDot,
  ofuSmallWave, ofuWave, ofuDoubleWave, ofuBold, ofuBoldDotted, ofuBoldDash, ofuBoldLongDash, ofuBoldDashDot,
  ofuBoldDashDotDot, ofuBoldWave
};
// Posture.
enum TOpenFP { ofpNone, ofpOblique, ofpItalic, ofpDontKnow, ofpReverseOblique, ofpReverseItalic };
// Strikeout.
enum TOpenFS { ofsNone, ofsSingle, ofsDouble, ofsDontKnow, ofsBold, ofsSlash, ofsX };
// Emphasis mark (passed to the suite as the ordinal, whatever it makes of it).
enum TOpenFE {
  ofeNone, ofeDotAbove, ofeCircleAbove, ofeDiskAbove, ofeAccentAbove, ofeDotBelow, ofeCircleBelow, ofeDiskBelow,
  ofeAccentBelow
};
// Break type.
enum TOpenBT { obtNone, obtColumnBefore, obtColumnAfter, obtColumnBoth, obtPageBefore, obtPageAfter, obtPageBoth };
// Graphic colour mode.
enum TOpenCR { ocrStandard, ocrGreys, ocrMono, ocrWatermark };
// Relief.
enum TOpenFR { ofrNone, ofrEmbossed, ofrEngraved };
// Table lines of a common border.
enum TOpenTB { otbNone, otbOuter, otbOuterHori, otbOuterVert, otbOuterHoriVert };

// Where InsertDocument puts a document.
enum TOpenIP { oipCurrent, oipEnd, oipEndNewPage };

// Search options, replace options, open mode, print options.
enum TOpenSPItem { ospWholeWords, ospCaseSensitive, ospBackwards, ospRegExp };
enum TOpenRPItem { orpWholeWords, orpCaseSensitive };
enum TOpenOMItem { oomHidden, oomAsTemplate, oomReadOnly };
enum TOpenPTItem { optCopyCount, optFileName, optCollate, optPages };
using TOpenSP = std::set<TOpenSPItem>;
using TOpenRP = std::set<TOpenRPItem>;
using TOpenOM = std::set<TOpenOMItem>;
using TOpenPT = std::set<TOpenPTItem>;

struct TOpenSize {
  int Width = 0;
  int Height = 0;
  bool operator==(const TOpenSize&) const = default;
};
struct TOpenBorderLine {
  TColor Color = 0;
  int InnerLineWidth = 0;
  int OuterLineWidth = 0;
  int LineDistance = 0;
  bool operator==(const TOpenBorderLine&) const = default;
};
struct TOpenLineSpacing {
  TOpenLS Mode = olsProp;
  int Height = 0;
};
struct TOpenShadowFormat {
  TOpenSF Location = osfNone;
  int ShadowWidth = 0;
  bool IsTransparent = false;
  TColor Color = 0;
};
struct TOpenDropCapFormat {
  int Lines = 0;
  int Count = 0;
  int Distance = 0;
};
struct TOpenGraphicCrop {
  int Top = 0;
  int Bottom = 0;
  int Left = 0;
  int Right = 0;
};
struct TOpenLocale {
  std::string Language;
  std::string Country;
  std::string Variant;
  bool operator==(const TOpenLocale&) const = default;
};

// The suite's colour of a system colour and back (the low and third bytes
// swapped, the top byte cleared).
TColor SwapColor(TColor color);
// "file://" + the path with every blank as "%20" and every backslash as "/";
// other characters, letters outside ASCII too, are kept. The paths of this
// system start with "/", so the URL is "file:///…".
std::string FileNameToURL(const std::string& fileName);
// A "com.sun.star.beans.PropertyValue" with the name and value.
TOfficeValue MakePropertyValue(const std::string& name, const TOfficeValue& value);
// The name of a table cell (column and row from 0): A1, Z5, AA1, AZ3, BA1.
std::string CellName(int col, int row);
// A border line record.
TOpenBorderLine MakeBorderLine(TColor color, int innerLineWidth, int outerLineWidth, int lineDistance);

// How a property's value crosses to the suite.
struct TOOKind {
  enum TType { Int, Short, Byte, Bool, String, Color, Float, Double, Enum } Type = Int;
  const char* EnumType = nullptr;  // the suite's enumeration of an Enum
};

// Gathers the property writes the wrappers make while it is the newest batch
// alive, and sends them on Send(): one write per object of the suite (the
// whole list in one call where the object takes that), objects in the order
// they were first written to. Reading a property of an object first sends
// what is pending for that object. Writes not sent when the batch ends are
// dropped: a batch ends unsent only when an error left the work undone.
class TOOPropertyBatch {
 public:
  TOOPropertyBatch();
  ~TOOPropertyBatch();
  TOOPropertyBatch(const TOOPropertyBatch&) = delete;
  TOOPropertyBatch& operator=(const TOOPropertyBatch&) = delete;

  void Send();
  // The newest batch alive (nullptr when none).
  static TOOPropertyBatch* Current();
  void Add(const TOfficeObjectPtr& object, const char* name, const TOfficeValue& value);
  // Sends what is pending for one object.
  void Send(const IOfficeObject* object);

 private:
  struct TPending {
    TOfficeObjectPtr Object;
    std::vector<std::pair<std::string, TOfficeValue>> Values;
  };
  std::vector<TPending> pending_;
  TOOPropertyBatch* outer_;
};

// Something with one reference whose properties it reads and writes.
class TOOPropertyOwner {
 public:
  virtual ~TOOPropertyOwner() = default;
  virtual void Release() { FObj.reset(); }
  // The bound object (an EOfficeError when unbound).
  const TOfficeObjectPtr& Obj() const;
  void Bind(TOfficeObjectPtr object) { FObj = std::move(object); }
  bool IsBound() const { return FObj != nullptr; }

 protected:
  TOfficeValue Read(const char* name) const;
  void Write(const char* name, const TOfficeValue& value);
  int ReadInt(const char* name, TOOKind kind = {}) const;
  void WriteInt(const char* name, int value, TOOKind kind = {});
  bool ReadBool(const char* name) const { return Read(name).AsBool(); }
  void WriteBool(const char* name, bool value) { Write(name, TOfficeValue(value)); }
  std::string ReadString(const char* name) const { return Read(name).AsString(); }
  void WriteString(const char* name, const std::string& value) { Write(name, TOfficeValue(value)); }
  TOpenBorderLine ReadBorderLine(const char* name) const;
  void WriteBorderLine(const char* name, const TOpenBorderLine& line);
  TOpenShadowFormat ReadShadowFormat(const char* name) const;
  void WriteShadowFormat(const char* name, const TOpenShadowFormat& shadow);
  TOpenSize ReadSize(const char* name) const;
  void WriteSize(const char* name, const TOpenSize& size);
  // Called after every successful write.
  virtual void Changed() {}

  TOfficeObjectPtr FObj;
};

// Declares a property Name of type T: Name() and SetName(v).
#define ORB_OO_PROPERTY(T, Name) \
  T Name() const;                \
  void Set##Name(T value);

// ---------------------------------------------------------------------------
// Property groups.

// A group of properties with a change event fired after each write.
class TOOPropertyGroup : public TOOPropertyOwner {
 public:
  std::function<void(TOOPropertyGroup* sender)> FOnChange;

 protected:
  void Changed() override {
    if (FOnChange) FOnChange(this);
  }
};

class TOOCharProperties : public TOOPropertyGroup {
 public:
  ORB_OO_PROPERTY(std::string, FontName)
  ORB_OO_PROPERTY(std::string, FontStyleName)
  ORB_OO_PROPERTY(TColor, Color)
  ORB_OO_PROPERTY(int, Escapement)
  ORB_OO_PROPERTY(int, Height)
  ORB_OO_PROPERTY(TOpenFU, Underline)
  ORB_OO_PROPERTY(int, Weight)
  ORB_OO_PROPERTY(TOpenFP, Posture)
  ORB_OO_PROPERTY(bool, AutoKerning)
  ORB_OO_PROPERTY(TColor, BackColor)
  ORB_OO_PROPERTY(bool, BackColorTransparent)
  ORB_OO_PROPERTY(TOpenCM, CaseMap)
  ORB_OO_PROPERTY(bool, CrossedOut)
  ORB_OO_PROPERTY(bool, Flash)
  ORB_OO_PROPERTY(TOpenFS, Strikeout)
  ORB_OO_PROPERTY(bool, WordMode)
  ORB_OO_PROPERTY(int, Kerning)
  ORB_OO_PROPERTY(bool, KeepTogether)
  ORB_OO_PROPERTY(bool, NoLineBreak)
  ORB_OO_PROPERTY(bool, Shadowed)
  ORB_OO_PROPERTY(std::string, StyleName)
  ORB_OO_PROPERTY(bool, Contoured)
  ORB_OO_PROPERTY(bool, CombineIsOn)
  ORB_OO_PROPERTY(std::string, CombinePrefix)
  ORB_OO_PROPERTY(std::string, CombineSuffix)
  ORB_OO_PROPERTY(TOpenFE, Emphasis)
  ORB_OO_PROPERTY(TOpenFR, Relief)
  ORB_OO_PROPERTY(int, Rotation)
  ORB_OO_PROPERTY(bool, RotationIsFitToLine)
  ORB_OO_PROPERTY(int, ScaleWidth)
  ORB_OO_PROPERTY(int, EscapementHeight)
  ORB_OO_PROPERTY(bool, NoHyphenation)
  ORB_OO_PROPERTY(TColor, UnderlineColor)
  ORB_OO_PROPERTY(bool, UnderlineHasColor)
  ORB_OO_PROPERTY(bool, Hidden)
};

// Left, Right, Top, Bottom as integer properties of the given names.
class TOOMargin : public TOOPropertyGroup {
 public:
  TOOMargin() : TOOMargin("LeftMargin", "RightMargin", "TopMargin", "BottomMargin") {}
  ORB_OO_PROPERTY(int, Left)
  ORB_OO_PROPERTY(int, Right)
  ORB_OO_PROPERTY(int, Top)
  ORB_OO_PROPERTY(int, Bottom)

 protected:
  TOOMargin(const char* l, const char* r, const char* t, const char* b) : names_{l, r, t, b} {}

 private:
  const char* names_[4];
};

class TOOParaMargin : public TOOMargin {
 public:
  TOOParaMargin() : TOOMargin("ParaLeftMargin", "ParaRightMargin", "ParaTopMargin", "ParaBottomMargin") {}
};

class TOOBorder : public TOOPropertyGroup {
 public:
  ORB_OO_PROPERTY(TOpenBorderLine, Left)
  ORB_OO_PROPERTY(TOpenBorderLine, Right)
  ORB_OO_PROPERTY(TOpenBorderLine, Top)
  ORB_OO_PROPERTY(TOpenBorderLine, Bottom)
};

// A border with the distances of the given property names.
class TOOBorderDistance : public TOOBorder {
 public:
  TOOBorderDistance() : TOOBorderDistance("LeftDistance", "RightDistance", "TopDistance", "BottomDistance") {}
  ORB_OO_PROPERTY(int, LeftDistance)
  ORB_OO_PROPERTY(int, RightDistance)
  ORB_OO_PROPERTY(int, TopDistance)
  ORB_OO_PROPERTY(int, BottomDistance)

 protected:
  TOOBorderDistance(const char* l, const char* r, const char* t, const char* b) : names_{l, r, t, b} {}

 private:
  const char* names_[4];
};

class TOOHeaderBorderDistance : public TOOBorderDistance {
 public:
  TOOHeaderBorderDistance()
      : TOOBorderDistance("LeftBorderDistance", "RightBorderDistance", "TopBorderDistance", "BottomBorderDistance") {}
};

class TOOParaProperties : public TOOPropertyGroup {
 public:
  // The margin's and the border's changes are this group's changes too.
  TOOParaProperties();
  TOOParaProperties(const TOOParaProperties&) = delete;
  TOOParaProperties& operator=(const TOOParaProperties&) = delete;
  void Release() override;
  ORB_OO_PROPERTY(TOpenPHA, HoriAlignment)
  ORB_OO_PROPERTY(TOpenPVA, VertAlignment)
  ORB_OO_PROPERTY(TOpenPHA, LastLineAlignment)
  ORB_OO_PROPERTY(TOpenLineSpacing, LineSpacing)
  ORB_OO_PROPERTY(TColor, BackColor)
  ORB_OO_PROPERTY(bool, BackColorTransparent)
  ORB_OO_PROPERTY(int, FirstLineIndent)
  ORB_OO_PROPERTY(bool, IsAutoFirstLineIndent)
  ORB_OO_PROPERTY(bool, ExpandSingleWord)
  ORB_OO_PROPERTY(bool, LineNumberCount)
  ORB_OO_PROPERTY(int, LineNumberStartValue)
  ORB_OO_PROPERTY(std::string, PageDescName)
  ORB_OO_PROPERTY(int, PageNumberOffset)
  ORB_OO_PROPERTY(bool, RegisterModeActive)
  ORB_OO_PROPERTY(std::string, StyleName)
  std::string PageStyleName() const;
  ORB_OO_PROPERTY(TOpenDropCapFormat, DropCapFormat)
  ORB_OO_PROPERTY(bool, DropCapWholeWord)
  ORB_OO_PROPERTY(std::string, DropCapCharStyleName)
  ORB_OO_PROPERTY(bool, KeepTogether)
  ORB_OO_PROPERTY(bool, Split)
  ORB_OO_PROPERTY(int, NumberingLevel)
  ORB_OO_PROPERTY(int, NumberingStartValue)
  ORB_OO_PROPERTY(bool, IsNumberingRestart)
  ORB_OO_PROPERTY(std::string, NumberingStyleName)
  ORB_OO_PROPERTY(int, Orphans)
  ORB_OO_PROPERTY(int, Widows)
  ORB_OO_PROPERTY(TOpenShadowFormat, ShadowFormat)
  ORB_OO_PROPERTY(int, BorderDistance)
  ORB_OO_PROPERTY(TOpenBT, BreakType)
  ORB_OO_PROPERTY(bool, IsHyphenation)
  ORB_OO_PROPERTY(int, HyphenationMaxHyphens)
  ORB_OO_PROPERTY(int, HyphenationMaxLeadingChars)
  ORB_OO_PROPERTY(int, HyphenationMaxTrailingChars)
  ORB_OO_PROPERTY(bool, IsConnectBorder)
  // The margin and border groups, bound to this group's object.
  TOOParaMargin& Margin();
  TOOBorderDistance& Border();

 private:
  TOOParaMargin FParaMargin;
  TOOBorderDistance FBorder;
};

// ---------------------------------------------------------------------------
// Cursors.

class TOOBaseCursor : public TOOPropertyOwner {
 public:
  // FOnFontChange and FOnParaChange fire, with this cursor, after each write
  // to the cursor's character or paragraph group.
  TOOBaseCursor();
  TOOBaseCursor(const TOOBaseCursor&) = delete;
  TOOBaseCursor& operator=(const TOOBaseCursor&) = delete;
  void Release() override;
  virtual void GotoEnd(bool expand);
  void GotoStart(bool expand);
  TOpenCT CursorType() const { return FCursorType; }
  TOOCharProperties& Font();
  TOOParaProperties& Para();
  TOfficeObjectPtr FDocument;
  std::function<void(TOOBaseCursor* sender)> FOnFontChange;
  std::function<void(TOOBaseCursor* sender)> FOnParaChange;

 protected:
  TOpenCT FCursorType = octOther;
  TOOCharProperties FFont;
  TOOParaProperties FPara;
};

class TOOBaseTextCursor : public TOOBaseCursor {
 public:
  void GotoEnd(bool expand) override;
  std::string Text() const;
  void SetText(const std::string& value);
  // Inserts the text at the (collapsed) cursor, which stays collapsed after
  // it: what SetText and CollapseToEnd do, in one call to the suite (the
  // cursor's text is asked for once).
  void AppendText(const std::string& value);
  // Binds the cursor made in the given text (which it then need not ask for).
  void BindInText(TOfficeObjectPtr cursor, TOfficeObjectPtr text);
  void CollapseToEnd();
  void CollapseToStart();
  bool IsCollapsed() const;
  bool GoLeft(int count, bool expand);
  bool GoRight(int count, bool expand);
  bool GoUp(int count, bool expand);
  bool GoDown(int count, bool expand);
  // Fires after the cursor's text was written or a field went in at it.
  std::function<void(TOOBaseCursor* sender)> FOnTextChange;

 protected:
  void TextChanged() {
    if (FOnTextChange) FOnTextChange(this);
  }
  // The text the cursor moves in, asked for once per cursor object.
  const TOfficeObjectPtr& TextObj();

 private:
  bool Go(const char* method, int count, bool expand);
  // The text the cursor was made in, and the cursor it was asked of.
  TOfficeObjectPtr FTextObj;
  std::weak_ptr<IOfficeObject> FTextOf;
};

// Fails with "Cursor must be a Writer property." unless the cursor is a Writer cursor.
void CheckWriterCursor(const TOOBaseCursor& cursor);

class TOOTextCursor : public TOOBaseTextCursor {
 public:
  TOOTextCursor() { FCursorType = octWriter; }
  ORB_OO_PROPERTY(TOpenBT, BreakType)
  void InsertPageNumber();
  void InsertPageCount();
  // A date (isDate) or time field; the number format, the fixing and the
  // adjustment are optional: the field goes in without those the suite
  // refuses.
  void InsertDateTime(bool isFixed, bool isDate, int format, int adjust);

 private:
  void InsertField(const TOfficeObjectPtr& field);
  TOfficeObjectPtr NewField(const char* service);
};

class TOOModelCursor : public TOOTextCursor {
 public:
  TOpenWH FWriterHFType = owhNone;
  bool GotoNextWord(bool expand);
  bool GotoPreviousWord(bool expand);
  bool GotoStartOfWord(bool expand);
  bool GotoEndOfWord(bool expand);
  bool GotoNextSentence(bool expand);
  bool GotoPreviousSentence(bool expand);
  bool GotoStartOfSentence(bool expand);
  bool GotoEndOfSentence(bool expand);
  bool GotoNextParagraph(bool expand);
  bool GotoPreviousParagraph(bool expand);
  bool GotoStartOfParagraph(bool expand);
  bool GotoEndOfParagraph(bool expand);
  bool IsStartOfWord() const;
  bool IsEndOfWord() const;
  bool IsStartOfSentence() const;
  bool IsEndOfSentence() const;
  bool IsStartOfParagraph() const;
  bool IsEndOfParagraph() const;
  // Spans what the other cursor (a Writer cursor: the view cursor) spans.
  void SyncFrom(TOOBaseCursor& cursor);
  // Spans a new text cursor over a found text range.
  void SelectRange(const TOfficeObjectPtr& range);

 private:
  bool Move(const char* method, bool expand);
  bool Ask(const char* method) const;
};

class TOOViewCursor : public TOOTextCursor {
 public:
  int PageNumber() const;
  // Reads the page style of the cursor's page; writing gives the cursor's
  // paragraph that page style.
  std::string PageStyleName() const;
  void SetPageStyleName(const std::string& value);
  bool JumpToPage(int pageNumber);
  bool JumpToFirstPage();
  bool JumpToLastPage();
  bool JumpToNextPage();
  bool JumpToPreviousPage();
  bool JumpToStartOfPage();
  bool JumpToEndOfPage();
  void GotoStartOfLine(bool expand);
  void GotoEndOfLine(bool expand);
  bool IsAtStartOfLine() const;
  bool IsAtEndOfLine() const;
  // Spans what the other cursor (a Writer cursor: the model cursor) spans.
  void SyncFrom(TOOBaseCursor& cursor);
};

// Makes target span what source spans (source must be a Writer cursor).
void SyncCursor(TOOBaseCursor& target, TOOBaseCursor& source);

// ---------------------------------------------------------------------------
// Tables.

// A table cursor of the suite over the cells of a table.
class TOOTextTableCursor : public TOOBaseCursor {
 public:
  std::string RangeName() const;
  bool GotoCellByName(const std::string& cellName, bool expand);
  bool MergeRange();
  bool SplitRange(int count, bool horizontal);
};

class TOOBaseCell : public TOOPropertyOwner {
 public:
  void Release() override;
  virtual TOOCharProperties& Font();
  virtual TOOParaProperties& Para();
  ORB_OO_PROPERTY(int, Format)
  TOOBorder& Border();

 protected:
  TOOCharProperties FFont;
  TOOParaProperties FPara;
  TOOBorder FBorder;
};

class TOOWriterBaseCell : public TOOBaseCell {
 public:
  void Release() override;
  TOOCharProperties& Font() override;
  TOOParaProperties& Para() override;
  ORB_OO_PROPERTY(TColor, BackColor)
  ORB_OO_PROPERTY(bool, BackColorTransparent)
  ORB_OO_PROPERTY(TOpenFVO, VertAlignment)
  // The cells' range name ("A1:C1"), their merge and split, through the
  // table cursor over them.
  std::string RangeName() const;
  bool Merge();
  bool Split(int count, bool horizontal);
  void BindCursor(TOfficeObjectPtr cursor) {
    FTTCursor = std::move(cursor);
    FMakeCursor = nullptr;
  }
  // The table cursor is made by Make when first needed.
  void BindCursorWhenNeeded(std::function<TOfficeObjectPtr()> Make) {
    FTTCursor.reset();
    FMakeCursor = std::move(Make);
  }

 protected:
  const TOfficeObjectPtr& Cursor() const;
  // The table cursor, made now when it is made when needed (may be empty).
  const TOfficeObjectPtr& MadeCursor();
  mutable TOfficeObjectPtr FTTCursor;
  std::function<TOfficeObjectPtr()> FMakeCursor;
};

class TOOWriterCell : public TOOWriterBaseCell {
 public:
  TOpenDT DataType() const;
  ORB_OO_PROPERTY(std::string, AsText)
  ORB_OO_PROPERTY(double, AsNumber)
  ORB_OO_PROPERTY(double, AsDate)
  ORB_OO_PROPERTY(std::string, AsFormula)
};

class TOOWriterCellRange : public TOOWriterBaseCell {
 public:
  // The cells' values, a sequence of rows, each a sequence of values.
  TOfficeValue AsArray() const;
  void SetAsArray(const TOfficeValue& value);
};

class TOOWriterTableRow : public TOOPropertyOwner {
 public:
  ORB_OO_PROPERTY(TColor, BackColor)
  ORB_OO_PROPERTY(bool, BackColorTransparent)
  ORB_OO_PROPERTY(int, Height)
  ORB_OO_PROPERTY(bool, AutoHeight)
};

// The rows or the columns of a table.
class TOOWriterTableLines : public TOOPropertyOwner {
 public:
  explicit TOOWriterTableLines(const char* getter) : getter_(getter) {}
  int Count() const;
  void Append(int count);
  void Insert(int index, int count);
  void Delete(int index, int count);

 protected:
  TOfficeObjectPtr Lines() const;

 private:
  const char* getter_;
};

class TOOWriterTableRows : public TOOWriterTableLines {
 public:
  TOOWriterTableRows() : TOOWriterTableLines("getRows") {}
  void Release() override;
  // The row wrapper bound to row index.
  TOOWriterTableRow& Row(int index);

 private:
  TOOWriterTableRow FRow;
};

class TOOWriterTableColumns : public TOOWriterTableLines {
 public:
  TOOWriterTableColumns() : TOOWriterTableLines("getColumns") {}
};

class TOOTableBorder : public TOOPropertyOwner {
 public:
  ORB_OO_PROPERTY(TOpenBorderLine, Left)
  ORB_OO_PROPERTY(TOpenBorderLine, Right)
  ORB_OO_PROPERTY(TOpenBorderLine, Top)
  ORB_OO_PROPERTY(TOpenBorderLine, Bottom)
  ORB_OO_PROPERTY(TOpenBorderLine, Horizontal)
  ORB_OO_PROPERTY(TOpenBorderLine, Vertical)
  void SetAll(const TOpenBorderLine& value, TOpenTB lines);

 private:
  TOpenBorderLine ReadLine(const char* line) const;
  void WriteLine(const char* line, const TOpenBorderLine& value);
};

class TOOTable : public TOOPropertyOwner {
 public:
  void Release() override;
  std::string Name() const;
  void SetName(const std::string& value);
  ORB_OO_PROPERTY(bool, RepeatHeadline)
  ORB_OO_PROPERTY(TColor, BackColor)
  ORB_OO_PROPERTY(bool, BackColorTransparent)
  ORB_OO_PROPERTY(TOpenShadowFormat, ShadowFormat)
  ORB_OO_PROPERTY(TOpenBT, BreakType)
  ORB_OO_PROPERTY(TOpenFHO, HoriOrient)
  ORB_OO_PROPERTY(bool, KeepTogether)
  ORB_OO_PROPERTY(bool, Split)
  ORB_OO_PROPERTY(int, PageNumberOffset)
  ORB_OO_PROPERTY(std::string, PageDescName)
  ORB_OO_PROPERTY(int, HeaderRowCount)
  ORB_OO_PROPERTY(int, Width)
  ORB_OO_PROPERTY(int, RelativeWidth)
  ORB_OO_PROPERTY(bool, IsWidthRelative)
  int ColumnSeparator(int index) const;
  void SetColumnSeparator(int index, int value);
  // All separators in one write (positions left to right; surplus ones are
  // ignored).
  void SetColumnSeparators(const std::vector<int>& positions);
  // The separators of a table just made with positions.size() + 1 columns
  // and no merged cells (each separator visible), written without reading
  // them first.
  void SetNewTableColumnSeparators(const std::vector<int>& positions);
  // The texts of the cells from (left, top), one row of texts per table row,
  // written in one call; the table must not have merged cells yet.
  void SetTexts(int left, int top, const std::vector<std::vector<std::string>>& rows);
  // Merges the cells of the range into one, through the table's own cursor
  // (one table cursor the table keeps for its merges and cell looks).
  bool MergeCells(int left, int top, int right, int bottom);
  // The character and paragraph properties of a range of cells, through the
  // table's own cursor spanning it: one or two calls, where CellRange() asks
  // the suite for two objects. The cells' own properties (background,
  // borders, vertical alignment) are not reached this way.
  TOOWriterBaseCell& CursorRange(int left, int top, int right, int bottom);
  // The range bound without a table cursor: the cells' own properties only.
  TOOWriterCellRange& BoxRange(int left, int top, int right, int bottom);
  TOOWriterTableRows& Rows();
  TOOWriterTableColumns& Columns();
  TOOMargin& Margin();
  TOOTableBorder& TableBorder();
  // The table's cursor, made on A1 anew only when the table was renamed or
  // another table bound since it was made.
  TOOTextTableCursor& TextTableCursor();
  TOOWriterCell& Cell(int col, int row);
  TOOWriterCellRange& CellRange(int left, int top, int right, int bottom);

 private:
  TOOWriterTableRows FRows;
  TOOWriterTableColumns FColumns;
  // The table's own cursor, moved onto the cell given (created there).
  const TOfficeObjectPtr& OwnCursor(int col, int row);
  // The range of cells, asked for again only when another range (or a
  // merge) came between.
  const TOfficeObjectPtr& RangeObject(int left, int top, int right, int bottom);
  TOfficeObjectPtr FRange, FRangeOf;
  std::array<int, 4> FRangeAt{};
  TOOWriterCell FCell;
  TOOWriterBaseCell FCursorCell;
  TOOWriterCellRange FCellRange;
  TOOTableBorder FTableBorder;
  TOOTextTableCursor FTextTableCursor;
  TOOMargin FMargin;
  std::string FOldName;
  TOfficeObjectPtr FMergeCursor, FMergeCursorOf;
};

class TOOTables {
 public:
  void Release();
  // Inserts a table at the cursor; the new table, bound.
  TOOTable& Insert(int cols, int rows, const std::string& tableName, TOOBaseCursor& cursor);
  // Inserts at the cursor a stored document (OpenDocument text) of tables,
  // pictures and paragraphs, with their names: one call to the suite where
  // tables of merged cells and looks made anew take dozens each. Table gives
  // an inserted table by its name.
  void InsertStored(const std::string& fileName, TOOBaseCursor& cursor);
  TOOTable& Table(const std::string& tableName);
  int Count() const;
  bool IsExist(const std::string& tableName) const;
  // Remove a table: "Table index out of bounds." and "Table with specified
  // name not exist." in place of whatever the suite reported.
  void DeleteByIndex(int index);
  void DeleteByName(const std::string& tableName);
  TOfficeObjectPtr FDocument;

 private:
  TOOTable FTable;
  TOfficeObjectPtr FText;  // the document's text, asked for once
  TOfficeObjectPtr FTables, FTablesOf;  // the document's tables, asked for once per document
};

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
  // without a printer system: no queue, not even its generic printer) prints
  // to a file the pages as it writes them for print, in PDF (the pages
  // option kept, each page once).
  void Print(const TOpenPT& options);
  TOfficeObjectPtr FDocument;

 protected:
  TOfficeValue ReadSetting(const char* getter, const std::string& name) const;
  void WriteSetting(const char* getter, const char* setter, const std::string& name, const TOfficeValue& value);
  TOfficeValue PrintOptions(const TOpenPT& options) const;
  // Calls the document's print method with the options; printed to a file,
  // fails (EOfficeError) when the file was not written.
  void PrintWith(const char* method, const TOpenPT& options);
  // The pages to the print file as PDF, through the suite's PDF export.
  void StorePagesAsPDF(const TOpenPT& options);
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
