// Property groups and text cursors of the office-suite writer wrapper.
#include "reports/open_office_internal.h"

namespace orb {

namespace {
// Turns typed getters, setters and cursor moves into calls by name on the office suite's objects.
// The property groups map each field to a suite property name and a value kind, mostly through the
// ORB_OO macros, while the cursors pass method names and arguments to the object held in FObj. A
// write to a margin or border group climbs through handlers to its paragraph group and from there
// to the cursor's own event. Child groups and the cached text object follow FObj, so a cursor has
// to be bound before use, and its FDocument set before a field is inserted.
constexpr TOOKind kShort{TOOKind::Short};
constexpr TOOKind kByte{TOOKind::Byte};
}  // namespace

// Character properties.
ORB_OO_STRING(TOOCharProperties, FontName, "CharFontName")
ORB_OO_STRING(TOOCharProperties, FontStyleName, "CharFontStyleName")
ORB_OO_COLOR(TOOCharProperties, Color, "CharColor")
ORB_OO_INT(TOOCharProperties, Escapement, "CharEscapement", TOOKind::Short)
ORB_OO_INT(TOOCharProperties, Height, "CharHeight", TOOKind::Float)
ORB_OO_ENUM(TOOCharProperties, TOpenFU, Underline, "CharUnderline", TOOKind::Short)
ORB_OO_INT(TOOCharProperties, Weight, "CharWeight", TOOKind::Float)
ORB_OO_ENUM(TOOCharProperties, TOpenFP, Posture, "CharPosture", TOOKind::Enum, "com.sun.star.awt.FontSlant")
ORB_OO_BOOL(TOOCharProperties, AutoKerning, "CharAutoKerning")
ORB_OO_COLOR(TOOCharProperties, BackColor, "CharBackColor")
ORB_OO_BOOL(TOOCharProperties, BackColorTransparent, "CharBackTransparent")
ORB_OO_ENUM(TOOCharProperties, TOpenCM, CaseMap, "CharCaseMap", TOOKind::Short)
ORB_OO_BOOL(TOOCharProperties, CrossedOut, "CharCrossedOut")
ORB_OO_BOOL(TOOCharProperties, Flash, "CharFlash")
ORB_OO_ENUM(TOOCharProperties, TOpenFS, Strikeout, "CharStrikeout", TOOKind::Short)
ORB_OO_BOOL(TOOCharProperties, WordMode, "CharWordMode")
ORB_OO_INT(TOOCharProperties, Kerning, "CharKerning", TOOKind::Short)
ORB_OO_BOOL(TOOCharProperties, KeepTogether, "CharKeepTogether")
ORB_OO_BOOL(TOOCharProperties, NoLineBreak, "CharNoLineBreak")
ORB_OO_BOOL(TOOCharProperties, Shadowed, "CharShadowed")
ORB_OO_STRING(TOOCharProperties, StyleName, "CharStyleName")
ORB_OO_BOOL(TOOCharProperties, Contoured, "CharContoured")
ORB_OO_BOOL(TOOCharProperties, CombineIsOn, "CharCombineIsOn")
ORB_OO_STRING(TOOCharProperties, CombinePrefix, "CharCombinePrefix")
ORB_OO_STRING(TOOCharProperties, CombineSuffix, "CharCombineSuffix")
ORB_OO_ENUM(TOOCharProperties, TOpenFE, Emphasis, "CharEmphasis", TOOKind::Short)
ORB_OO_ENUM(TOOCharProperties, TOpenFR, Relief, "CharRelief", TOOKind::Short)
ORB_OO_INT(TOOCharProperties, Rotation, "CharRotation", TOOKind::Short)
ORB_OO_BOOL(TOOCharProperties, RotationIsFitToLine, "CharRotationIsFitToLine")
ORB_OO_INT(TOOCharProperties, ScaleWidth, "CharScaleWidth", TOOKind::Short)
ORB_OO_INT(TOOCharProperties, EscapementHeight, "CharEscapementHeight", TOOKind::Byte)
ORB_OO_BOOL(TOOCharProperties, NoHyphenation, "CharNoHyphenation")
ORB_OO_COLOR(TOOCharProperties, UnderlineColor, "CharUnderlineColor")
ORB_OO_BOOL(TOOCharProperties, UnderlineHasColor, "CharUnderlineHasColor")
ORB_OO_BOOL(TOOCharProperties, Hidden, "CharHidden")

// Margins and borders.
ORB_OO_INT(TOOMargin, Left, names_[0])
ORB_OO_INT(TOOMargin, Right, names_[1])
ORB_OO_INT(TOOMargin, Top, names_[2])
ORB_OO_INT(TOOMargin, Bottom, names_[3])

ORB_OO_BORDER(TOOBorder, Left, "LeftBorder")
ORB_OO_BORDER(TOOBorder, Right, "RightBorder")
ORB_OO_BORDER(TOOBorder, Top, "TopBorder")
ORB_OO_BORDER(TOOBorder, Bottom, "BottomBorder")

ORB_OO_INT(TOOBorderDistance, LeftDistance, names_[0])
ORB_OO_INT(TOOBorderDistance, RightDistance, names_[1])
ORB_OO_INT(TOOBorderDistance, TopDistance, names_[2])
ORB_OO_INT(TOOBorderDistance, BottomDistance, names_[3])

// Paragraph properties.
TOOParaProperties::TOOParaProperties() {
  // Writing Para().Margin().SetLeft(500) thus fires the margin's event, then this group's, then
  // the cursor's FOnParaChange. Putting another handler on a child's FOnChange would cut that
  // chain. The handlers capture this, so the group must stay at its address, which is why it
  // cannot be copied.
  FParaMargin.FOnChange = [this](TOOPropertyGroup*) { Changed(); };
  FBorder.FOnChange = [this](TOOPropertyGroup*) { Changed(); };
}

void TOOParaProperties::Release() {
  // The children hold their own bindings to the same suite object, so releasing only the base
  // would leave them attached to it. The change handlers stay in place, and the group works again
  // after the next binding.
  TOOPropertyGroup::Release();
  FParaMargin.Release();
  FBorder.Release();
}

// Binding happens on each access, so the child follows this group when FObj has changed. Call this
// again after a rebind instead of keeping the old reference.
TOOParaMargin& TOOParaProperties::Margin() { return BindChild(FParaMargin, FObj); }

TOOBorderDistance& TOOParaProperties::Border() { return BindChild(FBorder, FObj); }

// TOpenPHA travels in two forms: ParaAdjust takes the suite's named enum type, while
// ParaLastLineAdjust below is a plain short. The kinds are not interchangeable even though the C++
// type is the same.
ORB_OO_ENUM(TOOParaProperties, TOpenPHA, HoriAlignment, "ParaAdjust", TOOKind::Enum,
            "com.sun.star.style.ParagraphAdjust")
ORB_OO_ENUM(TOOParaProperties, TOpenPVA, VertAlignment, "ParaVertAlignment", TOOKind::Short)
ORB_OO_ENUM(TOOParaProperties, TOpenPHA, LastLineAlignment, "ParaLastLineAdjust", TOOKind::Short)
ORB_OO_COLOR(TOOParaProperties, BackColor, "ParaBackColor")
ORB_OO_BOOL(TOOParaProperties, BackColorTransparent, "ParaBackTransparent")
ORB_OO_INT(TOOParaProperties, FirstLineIndent, "ParaFirstLineIndent")
ORB_OO_BOOL(TOOParaProperties, IsAutoFirstLineIndent, "ParaIsAutoFirstLineIndent")
ORB_OO_BOOL(TOOParaProperties, ExpandSingleWord, "ParaExpandSingleWord")
ORB_OO_BOOL(TOOParaProperties, LineNumberCount, "ParaLineNumberCount")
ORB_OO_INT(TOOParaProperties, LineNumberStartValue, "ParaLineNumberStartValue")
ORB_OO_STRING(TOOParaProperties, PageDescName, "PageDescName")
ORB_OO_INT(TOOParaProperties, PageNumberOffset, "PageNumberOffset", TOOKind::Short)
ORB_OO_BOOL(TOOParaProperties, RegisterModeActive, "ParaRegisterModeActive")
ORB_OO_STRING(TOOParaProperties, StyleName, "ParaStyleName")
std::string TOOParaProperties::PageStyleName() const { return ReadString("PageStyleName"); }
// These two are suite properties of their own, not members of the DropCapFormat struct, so
// SetDropCapFormat leaves them alone.
ORB_OO_BOOL(TOOParaProperties, DropCapWholeWord, "DropCapWholeWord")
ORB_OO_STRING(TOOParaProperties, DropCapCharStyleName, "DropCapCharStyleName")
ORB_OO_BOOL(TOOParaProperties, KeepTogether, "ParaKeepTogether")
ORB_OO_BOOL(TOOParaProperties, Split, "ParaSplit")
ORB_OO_INT(TOOParaProperties, NumberingLevel, "NumberingLevel", TOOKind::Short)
ORB_OO_INT(TOOParaProperties, NumberingStartValue, "NumberingStartValue", TOOKind::Short)
ORB_OO_BOOL(TOOParaProperties, IsNumberingRestart, "ParaIsNumberingRestart")
ORB_OO_STRING(TOOParaProperties, NumberingStyleName, "NumberingStyleName")
ORB_OO_INT(TOOParaProperties, Orphans, "ParaOrphans", TOOKind::Byte)
ORB_OO_INT(TOOParaProperties, Widows, "ParaWidows", TOOKind::Byte)
ORB_OO_SHADOW(TOOParaProperties, ShadowFormat, "ShadowFormat")
ORB_OO_INT(TOOParaProperties, BorderDistance, "BorderDistance")
ORB_OO_ENUM(TOOParaProperties, TOpenBT, BreakType, "BreakType", TOOKind::Enum, "com.sun.star.style.BreakType")
ORB_OO_BOOL(TOOParaProperties, IsHyphenation, "ParaIsHyphenation")
ORB_OO_INT(TOOParaProperties, HyphenationMaxHyphens, "ParaHyphenationMaxHyphens", TOOKind::Short)
ORB_OO_INT(TOOParaProperties, HyphenationMaxLeadingChars, "ParaHyphenationMaxLeadingChars", TOOKind::Short)
ORB_OO_INT(TOOParaProperties, HyphenationMaxTrailingChars, "ParaHyphenationMaxTrailingChars", TOOKind::Short)
ORB_OO_BOOL(TOOParaProperties, IsConnectBorder, "ParaIsConnectBorder")

TOpenLineSpacing TOOParaProperties::LineSpacing() const {
  // The suite hands a struct property over by value, so the members are picked out of a copy. Each
  // member here comes from its own read of the property.
  return {static_cast<TOpenLS>(Read("ParaLineSpacing").Member("Mode").AsInt()),
          Read("ParaLineSpacing").Member("Height").AsInt()};
}
void TOOParaProperties::SetLineSpacing(TOpenLineSpacing value) {
  // The struct is replaced as a whole: to change only Height, read LineSpacing first and pass its
  // Mode back. Both members are shorts in the suite's struct, so their values must fit 16 bits.
  Write("ParaLineSpacing",
        TOfficeValue::Struct("com.sun.star.style.LineSpacing",
                             {{"Mode", KindValue(value.Mode, kShort)}, {"Height", KindValue(value.Height, kShort)}}));
}

TOpenDropCapFormat TOOParaProperties::DropCapFormat() const {
  return {Read("DropCapFormat").Member("Lines").AsInt(), Read("DropCapFormat").Member("Count").AsInt(),
          Read("DropCapFormat").Member("Distance").AsInt()};
}
void TOOParaProperties::SetDropCapFormat(TOpenDropCapFormat value) {
  // The kinds follow the suite's struct: Lines and Count are signed bytes, Distance is a short.
  // For {3, 1, 200} the first two fit a byte, but 200 is over a byte's 127 and needs the short.
  Write("DropCapFormat", TOfficeValue::Struct("com.sun.star.style.DropCapFormat",
                                              {{"Lines", KindValue(value.Lines, kByte)},
                                               {"Count", KindValue(value.Count, kByte)},
                                               {"Distance", KindValue(value.Distance, kShort)}}));
}

// ---------------------------------------------------------------------------
// Cursors.

void CheckWriterCursor(const TOOBaseCursor& cursor) {
  // TOOTextCursor's constructor sets octWriter; a cursor that keeps the default octOther, such as
  // a table cursor, is refused here with an exception.
  if (cursor.CursorType() != octWriter) throw Exception(kCursorNotWriter);
}

TOOBaseCursor::TOOBaseCursor() {
  // The handlers swap the sender, so listeners receive the cursor and not the group that was
  // written. FOnFontChange is looked up when the event fires, so it may be set or replaced at any
  // time after construction.
  FFont.FOnChange = [this](TOOPropertyGroup*) {
    if (FOnFontChange) FOnFontChange(this);
  };
  FPara.FOnChange = [this](TOOPropertyGroup*) {
    if (FOnParaChange) FOnParaChange(this);
  };
}

void TOOBaseCursor::Release() {
  // The cursor's own object, its document and both groups each hold a reference to the suite's
  // objects, so each has to be dropped. The listeners' events are kept.
  TOOPropertyOwner::Release();
  FDocument.reset();
  FFont.Release();
  FPara.Release();
}

// Bound again on each call, because FObj can be replaced between calls, as SelectRange does.
TOOCharProperties& TOOBaseCursor::Font() { return BindChild(FFont, FObj); }

TOOParaProperties& TOOBaseCursor::Para() { return BindChild(FPara, FObj); }

void TOOBaseCursor::GotoEnd(bool expand) { Call(FObj, "gotoEnd", {expand}); }
void TOOBaseCursor::GotoStart(bool expand) { Call(FObj, "gotoStart", {expand}); }

void TOOBaseTextCursor::GotoEnd(bool expand) {
  Call(FObj, "gotoEnd", {expand});
  // Without expand, the cursor is left empty at the end, ready for AppendText. With expand, the
  // span just made must survive, so nothing is collapsed.
  if (!expand) CollapseToEnd();
}

// Gives only what the cursor spans, so a collapsed cursor yields an empty string.
std::string TOOBaseTextCursor::Text() const { return Call(FObj, "getString").AsString(); }

void TOOBaseTextCursor::SetText(const std::string& value) {
  // Replaces whatever the cursor spans; on a collapsed cursor it inserts. The event comes after
  // the call, so a write that throws fires nothing.
  Call(FObj, "setString", {value});
  TextChanged();
}

const TOfficeObjectPtr& TOOBaseTextCursor::TextObj() {
  // The cached text counts only for the cursor it was asked of. The weak pointer does not keep an
  // old cursor alive, and once that cursor is gone it locks to null, so a new cursor that happens
  // to reuse its address is not mistaken for it.
  if (!FTextObj || FTextOf.lock() != Obj()) {
    // FTextOf is updated only after this call succeeds. If it throws, the mismatch remains and the
    // next use asks again.
    FTextObj = CallObject(FObj, "getText");
    FTextOf = FObj;
  }
  return FTextObj;
}

void TOOBaseTextCursor::BindInText(TOfficeObjectPtr cursor, TOfficeObjectPtr text) {
  // Bind comes first, since FTextOf must record the new cursor; recorded earlier, it would name
  // the old one and TextObj would ask the suite again. The caller must pass the text the cursor
  // was really made in, as it is not checked.
  Bind(std::move(cursor));
  FTextObj = std::move(text);
  FTextOf = FObj;
}

void TOOBaseTextCursor::AppendText(const std::string& value) {
  // Not absorbing: the text goes in at the cursor, which ends up after it.
  Call(TextObj(), "insertString", {FObj, value, false});
  TextChanged();
}

void TOOBaseTextCursor::CollapseToEnd() { Call(FObj, "collapseToEnd"); }
void TOOBaseTextCursor::CollapseToStart() { Call(FObj, "collapseToStart"); }
bool TOOBaseTextCursor::IsCollapsed() const { return Call(FObj, "isCollapsed").AsBool(); }
bool TOOBaseTextCursor::Go(const char* method, int count, bool expand) {
  // The suite takes the count as a short, so it must lie within -32768 to 32767. The result is the
  // suite's own answer on whether the move was made.
  return Call(FObj, method, {TOfficeValue::Short(static_cast<std::int16_t>(count)), expand}).AsBool();
}
bool TOOBaseTextCursor::GoLeft(int count, bool expand) { return Go("goLeft", count, expand); }
bool TOOBaseTextCursor::GoRight(int count, bool expand) { return Go("goRight", count, expand); }
// Vertical moves belong to the suite's XViewCursor interface, which a view cursor implements and a
// model text cursor does not.
bool TOOBaseTextCursor::GoUp(int count, bool expand) { return Go("goUp", count, expand); }
bool TOOBaseTextCursor::GoDown(int count, bool expand) { return Go("goDown", count, expand); }

ORB_OO_ENUM(TOOTextCursor, TOpenBT, BreakType, "BreakType", TOOKind::Enum, "com.sun.star.style.BreakType")

TOfficeObjectPtr TOOTextCursor::NewField(const char* service) {
  // The document itself acts as the factory, so the field belongs to it, but it is in no text
  // until InsertField puts it there. For example, "PageCount" asks for
  // com.sun.star.text.TextField.PageCount.
  return Bound(CallObject(Bound(FDocument), "createInstance", {std::string("com.sun.star.text.TextField.") + service}));
}

void TOOTextCursor::InsertField(const TOfficeObjectPtr& field) {
  // The false means the field does not absorb the cursor's span: selected text is kept, not
  // replaced.
  Call(TextObj(), "insertTextContent", {FObj, field, false});
  TextChanged();
}

void TOOTextCursor::InsertPageNumber() {
  TOfficeObjectPtr field = NewField("PageNumber");
  // Both properties are set while the field is still outside the text, so it goes in complete. The
  // kinds matter: one is a short, the other a named suite enum.
  field->SetProperty("NumberingType", TOfficeValue::Short(4));
  field->SetProperty("SubType", TOfficeValue::Enum("com.sun.star.text.PageNumberType", 1));
  InsertField(field);
}

void TOOTextCursor::InsertPageCount() {
  TOfficeObjectPtr field = NewField("PageCount");
  field->SetProperty("NumberingType", TOfficeValue::Short(4));
  InsertField(field);
}

void TOOTextCursor::InsertDateTime(bool isFixed, bool isDate, int format, int adjust) {
  TOfficeObjectPtr field = NewField("DateTime");
  // Set outside the try block: the choice between date and time is not optional, so an error here
  // leaves the method before a field is inserted.
  field->SetProperty("IsDate", isDate);
  try {
    field->SetProperty("NumberFormat", format);
    field->SetProperty("IsFixed", isFixed);
    field->SetProperty("Adjust", adjust);
  } catch (const EOfficeError&) {
  }
  // Placed after the catch, so the field is inserted even when an optional setting was refused
  // with EOfficeError. Other exception types still get out and prevent the insertion.
  InsertField(field);
}

// The word, sentence and paragraph moves all pass through here and return the suite's answer on
// whether the move succeeded. With expand the span's other end stays where it was.
bool TOOModelCursor::Move(const char* method, bool expand) { return Call(FObj, method, {expand}).AsBool(); }
bool TOOModelCursor::Ask(const char* method) const { return Call(FObj, method).AsBool(); }
bool TOOModelCursor::GotoNextWord(bool expand) { return Move("gotoNextWord", expand); }
bool TOOModelCursor::GotoPreviousWord(bool expand) { return Move("gotoPreviousWord", expand); }
bool TOOModelCursor::GotoStartOfWord(bool expand) { return Move("gotoStartOfWord", expand); }
bool TOOModelCursor::GotoEndOfWord(bool expand) { return Move("gotoEndOfWord", expand); }
bool TOOModelCursor::GotoNextSentence(bool expand) { return Move("gotoNextSentence", expand); }
bool TOOModelCursor::GotoPreviousSentence(bool expand) { return Move("gotoPreviousSentence", expand); }
bool TOOModelCursor::GotoStartOfSentence(bool expand) { return Move("gotoStartOfSentence", expand); }
bool TOOModelCursor::GotoEndOfSentence(bool expand) { return Move("gotoEndOfSentence", expand); }
bool TOOModelCursor::GotoNextParagraph(bool expand) { return Move("gotoNextParagraph", expand); }
bool TOOModelCursor::GotoPreviousParagraph(bool expand) { return Move("gotoPreviousParagraph", expand); }
bool TOOModelCursor::GotoStartOfParagraph(bool expand) { return Move("gotoStartOfParagraph", expand); }
bool TOOModelCursor::GotoEndOfParagraph(bool expand) { return Move("gotoEndOfParagraph", expand); }
bool TOOModelCursor::IsStartOfWord() const { return Ask("isStartOfWord"); }
bool TOOModelCursor::IsEndOfWord() const { return Ask("isEndOfWord"); }
bool TOOModelCursor::IsStartOfSentence() const { return Ask("isStartOfSentence"); }
bool TOOModelCursor::IsEndOfSentence() const { return Ask("isEndOfSentence"); }
bool TOOModelCursor::IsStartOfParagraph() const { return Ask("isStartOfParagraph"); }
bool TOOModelCursor::IsEndOfParagraph() const { return Ask("isEndOfParagraph"); }

void SyncCursor(TOOBaseCursor& target, TOOBaseCursor& source) {
  // Checked before the first move, so a refused source leaves the target where it was. The
  // target's type is not checked.
  CheckWriterCursor(source);
  // Moving without expand collapses the target at the source's start, dropping its old span; the
  // second move then stretches it to the end. For a source over characters 5 to 9, the target goes
  // to 5 and extends to 9. With expand in the first move, the old position would stay inside the
  // span.
  Call(target.Obj(), "gotoRange", {CallObject(source.Obj(), "getStart"), false});
  Call(target.Obj(), "gotoRange", {CallObject(source.Obj(), "getEnd"), true});
}

void TOOModelCursor::SyncFrom(TOOBaseCursor& cursor) { SyncCursor(*this, cursor); }
void TOOViewCursor::SyncFrom(TOOBaseCursor& cursor) { SyncCursor(*this, cursor); }

void TOOModelCursor::SelectRange(const TOfficeObjectPtr& range) {
  // The old cursor is let go first, so if creating the new one throws, this wrapper is left
  // unbound and not on the former range.
  FObj.reset();
  // The new cursor is made in the range's own text, which may be a cell, header or frame instead
  // of the body. FObj is assigned directly; TextObj and the font and paragraph groups notice the
  // change at their next use.
  FObj = CallObject(CallObject(range, "getText"), "createTextCursor");
  Call(FObj, "gotoRange", {CallObject(range, "getStart"), false});
  Call(FObj, "gotoRange", {CallObject(range, "getEnd"), true});
}

int TOOViewCursor::PageNumber() const { return Call(FObj, "getPage").AsInt(); }
std::string TOOViewCursor::PageStyleName() const { return ReadString("PageStyleName"); }
// Writes PageDescName, not the PageStyleName read above. In the suite, setting it on a paragraph
// also starts a new page there with that style.
void TOOViewCursor::SetPageStyleName(const std::string& value) { WriteString("PageDescName", value); }
bool TOOViewCursor::JumpToPage(int pageNumber) {
  // The page number goes out as a short, so it must fit 16 bits. The result tells whether the
  // suite made the jump.
  return Call(FObj, "jumpToPage", {TOfficeValue::Short(static_cast<std::int16_t>(pageNumber))}).AsBool();
}
bool TOOViewCursor::JumpToFirstPage() { return Call(FObj, "jumpToFirstPage").AsBool(); }
bool TOOViewCursor::JumpToLastPage() { return Call(FObj, "jumpToLastPage").AsBool(); }
bool TOOViewCursor::JumpToNextPage() { return Call(FObj, "jumpToNextPage").AsBool(); }
bool TOOViewCursor::JumpToPreviousPage() { return Call(FObj, "jumpToPreviousPage").AsBool(); }
bool TOOViewCursor::JumpToStartOfPage() { return Call(FObj, "jumpToStartOfPage").AsBool(); }
bool TOOViewCursor::JumpToEndOfPage() { return Call(FObj, "jumpToEndOfPage").AsBool(); }
// Unlike the page jumps, the suite's line moves return nothing, so use IsAtStartOfLine or
// IsAtEndOfLine to learn where the cursor stands.
void TOOViewCursor::GotoStartOfLine(bool expand) { Call(FObj, "gotoStartOfLine", {expand}); }
void TOOViewCursor::GotoEndOfLine(bool expand) { Call(FObj, "gotoEndOfLine", {expand}); }
bool TOOViewCursor::IsAtStartOfLine() const { return Call(FObj, "isAtStartOfLine").AsBool(); }
bool TOOViewCursor::IsAtEndOfLine() const { return Call(FObj, "isAtEndOfLine").AsBool(); }

}  // namespace orb
