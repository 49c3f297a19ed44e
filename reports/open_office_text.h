// The office-suite writer wrapper's property groups (character, paragraph,
// margins, borders) and its text cursors.
// (The conventions of the wrapper: reports/open_office.h.)
#pragma once

#include <functional>
#include <string>

#include "reports/open_office_base.h"

namespace orb {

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

}  // namespace orb
