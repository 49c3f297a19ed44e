// Frames, graphic objects, page styles, the printer, bookmarks, locale data
// and number formats of the office-suite writer wrapper.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>

#include "reports/open_office_internal.h"

namespace orb {

// ---------------------------------------------------------------------------
// Frames.

void TOOBaseFrame::Release() {
  // The base call drops the frame's own reference. Margin() and Border() have given their children
  // references of their own to the same suite object, so these are released too; otherwise the
  // object would stay held after Release().
  TOOPropertyOwner::Release();
  FDocument.reset();
  FMargin.Release();
  FBorder.Release();
}

// The name is reached by the suite's getName and setName methods, not as a property, so renaming a
// frame does not go through Write() and does not call Changed().
std::string TOOBaseFrame::Name() const { return Call(FObj, "getName").AsString(); }
void TOOBaseFrame::SetName(const std::string& value) { Call(FObj, "setName", {value}); }
// Binds the child on each call, so it follows the frame held now. The reference returned is to the
// one child kept here: after the frame is bound to another object, call Margin() again before
// using it.
TOOMargin& TOOBaseFrame::Margin() { return BindChild(FMargin, FObj); }
TOOBorder& TOOBaseFrame::Border() { return BindChild(FBorder, FObj); }

// The kind decides the type in which a value crosses: a plain integer when none is named, a byte
// for the relative sizes, a short for the orientations, a typed enumeration for Surround. The
// enumerations cross as their ordinals, so their order in the header must stay that of the suite's
// constants: ofhoCenter is written as 2. Colours have their outer bytes swapped on the way: red
// 0x0000FF here is 0xFF0000 there.
ORB_OO_INT(TOOBaseFrame, Width, "Width")
ORB_OO_INT(TOOBaseFrame, Height, "Height")
ORB_OO_INT(TOOBaseFrame, RelativeWidth, "RelativeWidth", TOOKind::Byte)
ORB_OO_INT(TOOBaseFrame, RelativeHeight, "RelativeHeight", TOOKind::Byte)
ORB_OO_COLOR(TOOBaseFrame, BackColor, "BackColor")
ORB_OO_BOOL(TOOBaseFrame, BackColorTransparent, "BackTransparent")
ORB_OO_INT(TOOBaseFrame, Distance, "Distance")
ORB_OO_BOOL(TOOBaseFrame, ContentProtected, "ContentProtected")
ORB_OO_BOOL(TOOBaseFrame, PositionProtected, "PositionProtected")
ORB_OO_BOOL(TOOBaseFrame, SizeProtected, "SizeProtected")
ORB_OO_BOOL(TOOBaseFrame, SyncWidthToHeight, "IsSyncWidthToHeight")
ORB_OO_BOOL(TOOBaseFrame, SyncHeightToWidth, "IsSyncHeightToWidth")
ORB_OO_BOOL(TOOBaseFrame, Opaque, "Opaque")
ORB_OO_BOOL(TOOBaseFrame, PageToggle, "PageToggle")
ORB_OO_BOOL(TOOBaseFrame, Print, "Print")
ORB_OO_SHADOW(TOOBaseFrame, ShadowFormat, "ShadowFormat")
ORB_OO_ENUM(TOOBaseFrame, TOpenFSR, Surround, "Surround", TOOKind::Enum, "com.sun.star.text.WrapTextMode")
ORB_OO_ENUM(TOOBaseFrame, TOpenFHO, HoriOrient, "HoriOrient", TOOKind::Short)
ORB_OO_ENUM(TOOBaseFrame, TOpenFVO, VertOrient, "VertOrient", TOOKind::Short)
ORB_OO_INT(TOOBaseFrame, HoriOrientPosition, "HoriOrientPosition")
ORB_OO_INT(TOOBaseFrame, VertOrientPosition, "VertOrientPosition")
ORB_OO_ENUM(TOOBaseFrame, TOpenRO, HoriOrientRelation, "HoriOrientRelation", TOOKind::Short)
ORB_OO_ENUM(TOOBaseFrame, TOpenRO, VertOrientRelation, "VertOrientRelation", TOOKind::Short)

void TOOTextFrame::Release() {
  TOOBaseFrame::Release();
  // With the remembered name cleared, ModelCursor() cannot take a frame of the same name, bound
  // later, for the one whose cursor was released here.
  FOldName.clear();
  FModelCursor.Release();
}
void TOOTextFrame::SetName(const std::string& value) {
  // Forgets the cursor's frame before renaming, so the next ModelCursor() creates a cursor even
  // when the new name equals the old one. If the renaming fails, the cost is one cursor made
  // again.
  FOldName.clear();
  TOOBaseFrame::SetName(value);
}
ORB_OO_BOOL(TOOTextFrame, AutoHeight, "FrameIsAutomaticHeight")

TOOModelCursor& TOOTextFrame::ModelCursor() {
  // The cursor is kept for as long as the frame's name, read from the suite on each call, equals
  // the one it was made for. Repeated calls therefore return the same cursor with its position
  // kept, and binding the object to a frame of another name gives a new cursor at the next call.
  std::string name = Name();
  if (FOldName != name) {
    // The old cursor goes first: should getText or createTextCursor throw, the child is left
    // unbound rather than pointing into the previous frame's text.
    FModelCursor.Bind(nullptr);
    FModelCursor.Bind(CallObject(CallObject(Obj(), "getText"), "createTextCursor"));
    // Remembered after the cursor exists, so a failed creation is tried again by the next call for
    // this frame.
    FOldName = name;
  }
  // Set on each call, also when the cursor is kept, because Release() or a change of document may
  // have altered it.
  FModelCursor.FDocument = FDocument;
  return FModelCursor;
}

// Luminance, contrast, the three colour channels and transparency cross as 16-bit integers, gamma
// as a double, and the colour mode as the ordinal of the suite's typed enumeration.
ORB_OO_BOOL(TOOGraphicFrame, SurroundContour, "SurroundContour")
ORB_OO_BOOL(TOOGraphicFrame, ContourOutside, "ContourOutside")
ORB_OO_BOOL(TOOGraphicFrame, HoriMirroredOnEvenPages, "HoriMirroredOnEvenPages")
ORB_OO_BOOL(TOOGraphicFrame, HoriMirroredOnOddPages, "HoriMirroredOnOddPages")
ORB_OO_BOOL(TOOGraphicFrame, VertMirrored, "VertMirrored")
ORB_OO_SIZE(TOOGraphicFrame, ActualSize, "ActualSize")
ORB_OO_INT(TOOGraphicFrame, AdjustLuminance, "AdjustLuminance", TOOKind::Short)
ORB_OO_INT(TOOGraphicFrame, AdjustContrast, "AdjustContrast", TOOKind::Short)
ORB_OO_INT(TOOGraphicFrame, AdjustRed, "AdjustRed", TOOKind::Short)
ORB_OO_INT(TOOGraphicFrame, AdjustGreen, "AdjustGreen", TOOKind::Short)
ORB_OO_INT(TOOGraphicFrame, AdjustBlue, "AdjustBlue", TOOKind::Short)
ORB_OO_DOUBLE(TOOGraphicFrame, Gamma, "Gamma")
ORB_OO_BOOL(TOOGraphicFrame, IsInverted, "GraphicIsInverted")
ORB_OO_INT(TOOGraphicFrame, Transparency, "Transparency", TOOKind::Short)
ORB_OO_ENUM(TOOGraphicFrame, TOpenCR, ColorMode, "GraphicColorMode", TOOKind::Enum, "com.sun.star.drawing.ColorMode")

TOpenGraphicCrop TOOGraphicFrame::Crop() const {
  // The braces fill TOpenGraphicCrop by position, so the order Top, Bottom, Left, Right must
  // follow the order of its fields.
  return {Read("GraphicCrop").Member("Top").AsInt(), Read("GraphicCrop").Member("Bottom").AsInt(),
          Read("GraphicCrop").Member("Left").AsInt(), Read("GraphicCrop").Member("Right").AsInt()};
}
void TOOGraphicFrame::SetCrop(TOpenGraphicCrop value) {
  // The crop is written as one whole structure. To change a single side, read Crop(), alter that
  // field and set the result, or the other sides become the zeros of a fresh record.
  Write("GraphicCrop", TOfficeValue::Struct("com.sun.star.text.GraphicCrop", {{"Top", value.Top},
                                                                              {"Bottom", value.Bottom},
                                                                              {"Left", value.Left},
                                                                              {"Right", value.Right}}));
}

void TOOGraphicFrame::Release() {
  TOOBaseFrame::Release();
  // The provider came from the suite's service manager; LoadFromFile() creates another when it
  // finds none.
  provider_.reset();
}

TOfficeValue TOOGraphicFrame::LoadFromFile(const std::string& fileName) {
  // With the error code passed, a path that cannot be examined gives false instead of a filesystem
  // exception, so it ends in the same "File not found." as a missing file or a directory.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fileName, ec)) throw Exception("File not found.");
  // Created at the first load and reused for later pictures until Release().
  if (!provider_)
    provider_ =
        bridge_.ServiceManager()->Invoke("createInstance", {"com.sun.star.graphic.GraphicProvider"}).AsObject();
  TOfficeValue args = TOfficeValue::PropertyValues({{"URL", FileNameToURL(fileName)}});
  // The descriptor is asked for before the picture itself, so a file the suite does not recognise
  // as a graphic (type 0) is refused while the frame still shows its former picture.
  TOfficeObjectPtr descriptor = CallObject(provider_, "queryGraphicDescriptor", {args});
  int type = Call(descriptor, "getPropertyValue", {"GraphicType"}).AsInt();
  if (type == 0) throw Exception("File format not support.");
  TOfficeValue graphic = Call(provider_, "queryGraphic", {args});
  SetGraphic(graphic);
  return graphic;
}

TOfficeValue TOOGraphicFrame::Graphic() const { return Read("Graphic"); }

void TOOGraphicFrame::SetGraphic(const TOfficeValue& graphic) {
  // A picture already in the frame is first replaced by an empty value, then the new one is
  // written; a frame without a picture gets the second write alone.
  if (!Read("Graphic").IsEmpty()) Write("Graphic", TOfficeValue());
  Write("Graphic", graphic);
}

namespace {
// The collection is given as the name of the document's getter, such as "getTextFrames". Without a
// document Bound() throws, so no answer is given for an unbound one.
bool HasByName(const TOfficeObjectPtr& document, const char* collection, const std::string& name) {
  return Call(CallObject(Bound(document), collection), "hasByName", {name}).AsBool();
}
}  // namespace

void TOOTextFrames::Release() {
  FDocument.reset();
  FTextFrame.Release();
}
int TOOTextFrames::Count() const { return Call(CallObject(Bound(FDocument), "getTextFrames"), "getCount").AsInt(); }
bool TOOTextFrames::IsExist(const std::string& name) const { return HasByName(FDocument, "getTextFrames", name); }

void TOOTextFrames::Append(const std::string& textFrameName, TOOBaseCursor& cursor) {
  // Checked before anything is created, so a refused cursor leaves the document as it was.
  CheckWriterCursor(cursor);
  // Text frames and pictures are treated as sharing one set of names: a new frame may not take the
  // name of a picture either. TOOGraphicFrames::Append makes the same test from its side.
  if (IsExist(textFrameName) || HasByName(FDocument, "getGraphicObjects", textFrameName))
    throw Exception("Text frame with specified name is already exists.");
  TOfficeObjectPtr frame = CallObject(FDocument, "createInstance", {"com.sun.star.text.TextFrame"});
  // The frame made above belongs to no text until this call. The final true lets it take the place
  // of the text the cursor covers. The insertion goes through the document's body text, so the
  // cursor has to stand in the body, not in a header or a cell.
  Call(CallObject(FDocument, "getText"), "insertTextContent", {cursor.Obj(), frame, true});
  // Naming follows insertion, and an empty name leaves the frame with the one the suite gives it.
  if (!textFrameName.empty()) Call(frame, "setName", {textFrameName});
}

void TOOGraphicFrames::Release() {
  FDocument.reset();
  FGraphicFrame.Release();
  // These are caches: the two collections with the document they came from, and the last cursor
  // with its text. Left alone, they would keep the closed document's objects referenced.
  FCollectionsOf.reset(), FGraphics.reset(), FFrames.reset();
  FCursor.reset(), FCursorText.reset();
}

const TOfficeObjectPtr& TOOGraphicFrames::Collection(const char* getter) const {
  // The cached collections hold for one document. When FDocument has become another object, both
  // are dropped, so Count() or IsExist() cannot answer from the former document. Bound() also
  // throws here when there is no document.
  if (FCollectionsOf != Bound(FDocument)) {
    FGraphics.reset(), FFrames.reset();
    FCollectionsOf = FDocument;
  }
  // Compared as text, not by pointer. Anything other than "getTextFrames" falls into the graphics
  // slot, so a third getter would need a slot of its own, or it would be answered with the
  // pictures.
  TOfficeObjectPtr& collection = std::string(getter) == "getTextFrames" ? FFrames : FGraphics;
  if (!collection) collection = CallObject(FDocument, getter);
  return collection;
}

const TOfficeObjectPtr& TOOGraphicFrames::TextOf(const TOfficeObjectPtr& cursor) {
  // The text is cached for the last cursor object, so a run of pictures inserted at one cursor
  // asks for it once. Moving that cursor within its text does not matter; a different cursor
  // object, even in the same text, causes a new request.
  if (FCursor != cursor || !FCursorText) {
    FCursorText = CallObject(cursor, "getText");
    // Stored after getText succeeds, so a failure leaves the earlier pair of cursor and text
    // matching each other.
    FCursor = cursor;
  }
  return FCursorText;
}

int TOOGraphicFrames::Count() const { return Call(Collection("getGraphicObjects"), "getCount").AsInt(); }
bool TOOGraphicFrames::IsExist(const std::string& name) const {
  return Call(Collection("getGraphicObjects"), "hasByName", {name}).AsBool();
}

TOOGraphicFrame& TOOGraphicFrames::Append(const std::string& graphicFrameName, TOOBaseCursor& cursor, TOpenAT Anchor) {
  CheckWriterCursor(cursor);
  // Both collections come from the cache of Collection(), which spares a getter call for each
  // picture added.
  if (IsExist(graphicFrameName) || Call(Collection("getTextFrames"), "hasByName", {graphicFrameName}).AsBool())
    throw Exception("Frame with specified name is already exists.");
  TOfficeObjectPtr graphic = CallObject(FDocument, "createInstance", {"com.sun.star.text.TextGraphicObject"});
  // The anchor is set on the picture before it is inserted, directly and not through a property
  // batch. Paragraph anchoring is not written and stays as the suite creates it; the others cross
  // as ordinals, so oatAsChar is 1.
  if (Anchor != oatParagraph)
    graphic->SetProperty("AnchorType", TOfficeValue::Enum("com.sun.star.text.TextContentAnchorType", static_cast<int>(Anchor)));
  // Inserted through the cursor's own text, so unlike a text frame a picture can go where the
  // cursor stands outside the body, in a header or a table cell.
  Call(TextOf(cursor.Obj()), "insertTextContent", {cursor.Obj(), graphic, true});
  if (!graphicFrameName.empty()) Call(graphic, "setName", {graphicFrameName});
  // One FGraphicFrame serves every picture. The next Append() or GraphicFrame() binds it anew, so
  // a reference kept from an earlier call then speaks of the later picture.
  FGraphicFrame.FDocument = FDocument;
  FGraphicFrame.Bind(graphic);
  return FGraphicFrame;
}

TOOGraphicFrame& TOOGraphicFrames::GraphicFrame(const std::string& graphicFrameName) {
  // Looked up before the shared frame is touched: if the suite has no such name and the call
  // throws, FGraphicFrame keeps its former binding.
  TOfficeObjectPtr graphic = CallObject(Collection("getGraphicObjects"), "getByName", {graphicFrameName});
  FGraphicFrame.FDocument = FDocument;
  FGraphicFrame.Bind(graphic);
  return FGraphicFrame;
}

// ---------------------------------------------------------------------------
// Page styles.

namespace {
constexpr const char* kDefaultStyle = "Specified page style is the default style.";
}

void TOOPageStyle::Release() {
  // As with frames, the border and margin children hold references of their own to the style and
  // must be released along with it.
  TOOPropertyOwner::Release();
  FDocument.reset();
  FBorder.Release();
  FMargin.Release();
}

std::string TOOPageStyle::Name() const { return Call(FObj, "getName").AsString(); }
void TOOPageStyle::SetName(const std::string& value) {
  // Styles built into the suite keep their names; just those defined by a user may be renamed.
  // DeleteByName() and DeleteByIndex() use the same test and message.
  if (!IsUserDefined()) throw Exception(kDefaultStyle);
  Call(FObj, "setName", {value});
}
bool TOOPageStyle::IsUserDefined() const { return Call(FObj, "isUserDefined").AsBool(); }
bool TOOPageStyle::IsInUse() const { return Call(FObj, "isInUse").AsBool(); }
TOOMargin& TOOPageStyle::Margin() { return BindChild(FMargin, FObj); }
TOOHeaderBorderDistance& TOOPageStyle::Border() { return BindChild(FBorder, FObj); }

ORB_OO_SIZE(TOOPageStyle, Size, "Size")
ORB_OO_INT(TOOPageStyle, Width, "Width")
ORB_OO_INT(TOOPageStyle, Height, "Height")
bool TOOPageStyle::Landscape() const { return ReadBool("IsLandscape"); }
void TOOPageStyle::SetLandscape(bool value) {
  // The test keeps a repeated call harmless: without it, setting landscape twice would swap the
  // sizes back while the flag stayed on.
  if (ReadBool("IsLandscape") == value) return;
  // Both sizes are read before either is written, since the first write replaces the width that
  // the second one needs. A page of 21000 by 29700 becomes 29700 by 21000, and then the flag is
  // set to agree with it.
  int width = Width(), height = Height();
  SetWidth(height);
  SetHeight(width);
  WriteBool("IsLandscape", value);
}
ORB_OO_COLOR(TOOPageStyle, BackColor, "BackColor")
ORB_OO_BOOL(TOOPageStyle, BackColorTransparent, "BackTransparent")
ORB_OO_ENUM(TOOPageStyle, TOpenPL, PageStyleLayout, "PageStyleLayout", TOOKind::Enum,
            "com.sun.star.style.PageStyleLayout")
ORB_OO_INT(TOOPageStyle, Distance, "Distance")
ORB_OO_SHADOW(TOOPageStyle, ShadowFormat, "ShadowFormat")
ORB_OO_COLOR(TOOPageStyle, HeaderBackColor, "HeaderBackColor")
ORB_OO_COLOR(TOOPageStyle, FooterBackColor, "FooterBackColor")
ORB_OO_BOOL(TOOPageStyle, HeaderBackColorTransparent, "HeaderBackTransparent")
ORB_OO_BOOL(TOOPageStyle, FooterBackColorTransparent, "FooterBackTransparent")
ORB_OO_INT(TOOPageStyle, HeaderLeftMargin, "HeaderLeftMargin")
ORB_OO_INT(TOOPageStyle, HeaderRightMargin, "HeaderRightMargin")
ORB_OO_INT(TOOPageStyle, FooterLeftMargin, "FooterLeftMargin")
ORB_OO_INT(TOOPageStyle, FooterRightMargin, "FooterRightMargin")
ORB_OO_BORDER(TOOPageStyle, HeaderLeftBorder, "HeaderLeftBorder")
ORB_OO_BORDER(TOOPageStyle, HeaderRightBorder, "HeaderRightBorder")
ORB_OO_BORDER(TOOPageStyle, HeaderTopBorder, "HeaderTopBorder")
ORB_OO_BORDER(TOOPageStyle, HeaderBottomBorder, "HeaderBottomBorder")
ORB_OO_BORDER(TOOPageStyle, FooterLeftBorder, "FooterLeftBorder")
ORB_OO_BORDER(TOOPageStyle, FooterRightBorder, "FooterRightBorder")
ORB_OO_BORDER(TOOPageStyle, FooterTopBorder, "FooterTopBorder")
ORB_OO_BORDER(TOOPageStyle, FooterBottomBorder, "FooterBottomBorder")
ORB_OO_INT(TOOPageStyle, HeaderLeftDistance, "HeaderLeftDistance")
ORB_OO_INT(TOOPageStyle, HeaderRightDistance, "HeaderRightDistance")
ORB_OO_INT(TOOPageStyle, HeaderTopDistance, "HeaderTopDistance")
ORB_OO_INT(TOOPageStyle, HeaderBottomDistance, "HeaderBottomDistance")
ORB_OO_INT(TOOPageStyle, FooterLeftDistance, "FooterLeftDistance")
ORB_OO_INT(TOOPageStyle, FooterRightDistance, "FooterRightDistance")
ORB_OO_INT(TOOPageStyle, FooterTopDistance, "FooterTopDistance")
ORB_OO_INT(TOOPageStyle, FooterBottomDistance, "FooterBottomDistance")
ORB_OO_INT(TOOPageStyle, HeaderDistance, "HeaderDistance")
ORB_OO_INT(TOOPageStyle, HeaderBodyDistance, "HeaderBodyDistance")
ORB_OO_INT(TOOPageStyle, FooterDistance, "FooterDistance")
ORB_OO_INT(TOOPageStyle, FooterBodyDistance, "FooterBodyDistance")
ORB_OO_SHADOW(TOOPageStyle, HeaderShadowFormat, "HeaderShadowFormat")
ORB_OO_SHADOW(TOOPageStyle, FooterShadowFormat, "FooterShadowFormat")
ORB_OO_INT(TOOPageStyle, HeaderHeight, "HeaderHeight")
ORB_OO_INT(TOOPageStyle, FooterHeight, "FooterHeight")
ORB_OO_BOOL(TOOPageStyle, HeaderIsDynamicHeight, "HeaderIsDynamicHeight")
ORB_OO_BOOL(TOOPageStyle, HeaderIsShared, "HeaderIsShared")
ORB_OO_BOOL(TOOPageStyle, HeaderIsOn, "HeaderIsOn")
ORB_OO_BOOL(TOOPageStyle, FooterIsDynamicHeight, "FooterIsDynamicHeight")
ORB_OO_BOOL(TOOPageStyle, FooterIsShared, "FooterIsShared")
ORB_OO_BOOL(TOOPageStyle, FooterIsOn, "FooterIsOn")

void TOOWriterPageStyle::Release() {
  TOOPageStyle::Release();
  FModelCursor.Release();
  // owhNone marks that no cursor is held. ModelCursor() refuses it as a request, so the next
  // accepted kind differs from it and a cursor is made.
  FOldCursorType = owhNone;
}

TOOModelCursor& TOOWriterPageStyle::ModelCursor(TOpenWH kind) {
  FModelCursor.FWriterHFType = kind;
  // Were owhNone let through, it would equal the mark of a cursor not yet made and an unbound
  // cursor would be returned.
  if (kind == owhNone) throw Exception("Cursor type \"owhNone\" only for internal use.");
  if (kind != FOldCursorType) {
    // Indexed by the ordinal of TOpenWH, so the two orders must change together: owhFooter is 4
    // and picks "FooterText". The empty first entry stands for owhNone, refused above.
    static const char* const kTexts[] = {"",           "HeaderText",     "HeaderTextLeft", "HeaderTextRight",
                                         "FooterText", "FooterTextLeft", "FooterTextRight"};
    FModelCursor.Bind(nullptr);
    // The suite provides this text while the header or footer is switched on, so set HeaderIsOn or
    // FooterIsOn first.
    TOfficeObjectPtr text = Read(kTexts[kind]).AsObject();
    text = CallObject(text, "getText");
    // The cursor is handed over together with the text it was created in.
    FModelCursor.BindInText(CallObject(text, "createTextCursor"), text);
    FOldCursorType = kind;
  }
  FModelCursor.FDocument = FDocument;
  return FModelCursor;
}

TOfficeObjectPtr TOOPageStyles::Family() const {
  // Asked of the suite on each call, so styles added or removed elsewhere are seen. Methods that
  // need several calls on the family fetch it once into a local.
  return CallObject(CallObject(Bound(FDocument), "getStyleFamilies"), "getByName", {"PageStyles"});
}

int TOOPageStyles::Count() const { return Call(Family(), "getCount").AsInt(); }

void TOOPageStyles::Append(const std::string& styleName) {
  // Refused before the style is created, so nothing is left half made in the document.
  if (styleName.empty()) throw Exception("Cannot append new page style with empty name.");
  // The new style stands alone until insertByName puts it into the family; the name set on it and
  // the key it is inserted under are the same.
  TOfficeObjectPtr style = CallObject(Bound(FDocument), "createInstance", {"com.sun.star.style.PageStyle"});
  Call(style, "setName", {styleName});
  Call(Family(), "insertByName", {styleName, style});
}

void TOOPageStyles::DeleteByName(const std::string& styleName) {
  TOfficeObjectPtr family = Family();
  // Existence is tested first because getByName would fail on an unknown name with an error of the
  // suite's own instead of this message.
  if (!Call(family, "hasByName", {styleName}).AsBool()) throw Exception("Page style with specified name not exist.");
  if (!Call(CallObject(family, "getByName", {styleName}), "isUserDefined").AsBool()) throw Exception(kDefaultStyle);
  Call(family, "removeByName", {styleName});
}

void TOOPageStyles::DeleteByIndex(int index) {
  TOfficeObjectPtr family = Family();
  // Valid indices run from 0 to the count less one: with 5 styles, 4 passes and 5 is refused. A
  // negative index is refused without asking the suite.
  if (index < 0 || index >= Call(family, "getCount").AsInt()) throw Exception("Page style index out of bounds.");
  TOfficeObjectPtr style = CallObject(family, "getByIndex", {index});
  if (!Call(style, "isUserDefined").AsBool()) throw Exception(kDefaultStyle);
  // The suite's style family removes by name only (it has no removal by index).
  Call(family, "removeByName", {Call(style, "getName").AsString()});
}

void TOOWriterPageStyles::Release() {
  TOOPageStyles::Release();
  FStyle.Release();
}

TOOWriterPageStyle& TOOWriterPageStyles::Style(int index) {
  // The document is passed on before binding, since the style gives it to its header and footer
  // cursor. One FStyle serves every index, so the next Style() call rebinds what an earlier one
  // returned.
  FStyle.FDocument = FDocument;
  FStyle.Bind(CallObject(Family(), "getByIndex", {index}));
  return FStyle;
}

// ---------------------------------------------------------------------------
// Printer.

namespace {
std::string Lower(std::string s) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
  // plain char above 127 may be. Bytes are lowered one at a time, which suits the ASCII names of
  // settings.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}
}  // namespace

const TOfficeObjectPtr& TOOPrinter::Document() const { return Bound(FDocument); }

TOfficeValue TOOPrinter::ReadSetting(const char* getter, const std::string& name) const {
  // The getter returns a list of name and value pairs. The first whose name matches, whatever its
  // case, gives the result; with no match an empty value comes back, which PaperSize() tests for.
  TOfficeValue settings = Call(Document(), getter);
  for (const auto& pv : settings.Items())
    if (Lower(pv.Member("Name").AsString()) == Lower(name)) return pv.Member("Value");
  return {};
}

void TOOPrinter::WriteSetting(const char* getter, const char* setter, const std::string& name,
                              const TOfficeValue& value) {
  // The suite takes its settings as a whole list, so one is changed by fetching them all,
  // replacing a value and sending them all back; the others return as they were read.
  TOfficeValue settings = Call(Document(), getter);
  for (auto& pv : settings.Items())
    if (Lower(pv.Member("Name").AsString()) == Lower(name)) {
      // Changes the item inside the fetched list, which is why the loop takes references. A name
      // the suite did not report is not added: the list then goes back unchanged.
      pv.SetMember("Value", value);
      break;
    }
  Call(Document(), setter, {settings});
}

std::string TOOPrinter::Name() const { return ReadSetting("getPrinter", "Name").AsString(); }
void TOOPrinter::SetName(const std::string& value) { WriteSetting("getPrinter", "setPrinter", "Name", value); }
TOpenPF TOOPrinter::PaperFormat() const {
  // The ordinal is taken over as it comes, so TOpenPF must keep the suite's order: 1 is opfA4.
  return static_cast<TOpenPF>(ReadSetting("getPrinter", "PaperFormat").AsInt());
}
void TOOPrinter::SetPaperFormat(TOpenPF value) {
  WriteSetting("getPrinter", "setPrinter", "PaperFormat", TOfficeValue::Enum("com.sun.star.view.PaperFormat", value));
}
TOpenPO TOOPrinter::PaperOrientation() const {
  return static_cast<TOpenPO>(ReadSetting("getPrinter", "PaperOrientation").AsInt());
}
void TOOPrinter::SetPaperOrientation(TOpenPO value) {
  WriteSetting("getPrinter", "setPrinter", "PaperOrientation",
               TOfficeValue::Enum("com.sun.star.view.PaperOrientation", value));
}
TOpenSize TOOPrinter::PaperSize() const {
  TOfficeValue width = ReadSetting("getPrinter", "PaperSize");
  TOfficeValue height = ReadSetting("getPrinter", "PaperSize");
  // A suite that reports no paper size gives 0 by 0, not an error.
  return {width.IsEmpty() ? 0 : width.Member("Width").AsInt(), height.IsEmpty() ? 0 : height.Member("Height").AsInt()};
}
// The size goes only to a setting named exactly "PaperSize"; nothing is
// written when the suite reports none.
void TOOPrinter::SetPaperSize(const TOpenSize& value) {
  TOfficeValue settings = Call(Document(), "getPrinter");
  for (auto& pv : settings.Items())
    if (pv.Member("Name").AsString() == "PaperSize") {
      pv.SetMember("Value", SizeValue(value));
      Call(Document(), "setPrinter", {settings});
      return;
    }
}
bool TOOPrinter::IsBusy() const { return ReadSetting("getPrinter", "IsBusy").AsBool(); }

void TOOPrinter::SetCopyCount(int value) {
  // Zero and negative counts are refused before the assignment, so FCopyCount keeps its last valid
  // value.
  if (value <= 0) throw ERangeError("CopyCount property must be greater then 0.");
  FCopyCount = value;
}

TOfficeValue TOOPrinter::PrintOptions(const TOpenPT& options) const {
  // A stored value goes to the suite just when its option is in the set. Setting the copy count or
  // pages alone has no effect on a print; with an empty set the list is empty and the suite's
  // defaults apply.
  std::vector<TOfficeValue> values;
  if (options.count(optCopyCount))
    values.push_back(MakePropertyValue("CopyCount", TOfficeValue::Short(static_cast<std::int16_t>(FCopyCount))));
  if (options.count(optFileName)) values.push_back(MakePropertyValue("FileName", FFileName));
  if (options.count(optCollate)) values.push_back(MakePropertyValue("Collate", FCollate));
  if (options.count(optPages)) values.push_back(MakePropertyValue("Pages", FPages));
  // Printing to a file waits until the file is written: the suite would
  // otherwise print later on its own, and print nothing once the document
  // is closed.
  if (options.count(optFileName)) values.push_back(MakePropertyValue("Wait", true));
  // The element type is named because an empty list has no element to show it by.
  return TOfficeValue::Sequence(std::move(values), "com.sun.star.beans.PropertyValue");
}

namespace {
// The file of a "file://" URL made by FileNameToURL ("" for another URL).
std::string FileOfURL(const std::string& url) {
  const std::string scheme = "file://";
  // True unless the URL begins with the scheme: rfind from position 0 can match at the start
  // alone.
  if (url.rfind(scheme, 0) != 0) return {};
  std::string name;
  for (std::size_t i = scheme.size(); i < url.size(); ++i) {
    if (url[i] == '%' && i + 2 < url.size() && std::isxdigit(static_cast<unsigned char>(url[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(url[i + 2]))) {
      name += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
      // Skips the two digits; the loop's own step passes the '%'.
      i += 2;
    } else {
      name += url[i];
    }
  }
  return name;
}
}  // namespace

void TOOPrinter::PrintWith(const char* method, const TOpenPT& options) {
  // Printed to a file, the file is there afterwards (new, or written anew),
  // or the print failed.
  const std::string file = options.count(optFileName) ? FileOfURL(FFileName) : std::string();
  if (file.empty()) {
    Call(Document(), method, {PrintOptions(options)});
    return;
  }
  // Whether a file was written by this print: new, or written anew.
  auto since = [](const std::string& name) {
    std::error_code ec;
    // The state before printing. An error is taken to mean that the file is not there yet, so any
    // readable, non-empty file found afterwards counts as new.
    const auto before = std::filesystem::last_write_time(name, ec);
    const bool existed = !ec;
    // Captured by value, because the returned check runs after since() has ended and its locals
    // are gone.
    return [name, before, existed] {
      std::error_code e;
      const auto after = std::filesystem::last_write_time(name, e);
      // A file left from before with the same time does not count, nor does an empty one. The last
      // test of e is needed because file_size reports failure as a huge number, which would pass
      // the comparison with 0.
      return !e && !(existed && after == before) && std::filesystem::file_size(name, e) > 0 && !e;
    };
  };
  // Both snapshots must be taken before the print call; later ones would see the new file as the
  // old state. When the name already ends in ".pdf", both watch the same file.
  const auto printed = since(file);
  const std::string pdf = PdfFileName(file);
  const auto stored = since(pdf);
  Call(Document(), method, {PrintOptions(options)});
  // This can be judged at once because PrintOptions() adds Wait when a file name is given, so the
  // call returns after the suite has finished the file.
  if (printed()) return;
  // A suite with no printer at all (it reports none by name), or one whose
  // print to a file writes nothing (the suite with windows, whose printing
  // goes through the desktop's print system): the pages asked for are
  // stored as PDF, the suite's own print form of a document. A file holds
  // what its name says: the PDF goes under the name with ".pdf" (as a PDF
  // export names it), and FileName then gives that file.
  StorePagesAsPDF(options, FileNameToURL(pdf));
  // Neither the print nor the PDF copy produced a file; the message tells the user that printing
  // to this file was not done.
  if (!stored()) throw EOfficeError("Печать в файл " + file + " не выполнена: офисный пакет не записал файл.");
  // Changed after the PDF is known to exist: "/tmp/act.txt" becomes "/tmp/act.txt.pdf". Printing
  // again does not add a second ending, since PdfFileName() keeps a name that already has it.
  FFileName = FileNameToURL(pdf);
}

void TOOPrinter::StorePagesAsPDF(const TOpenPT& options, const std::string& url) {
  // The suite has a separate PDF filter for each kind of document; whatever is not a spreadsheet
  // is stored with the writer's.
  const bool sheets = Call(Document(), "supportsService", {"com.sun.star.sheet.SpreadsheetDocument"}).AsBool();
  std::vector<std::pair<std::string, TOfficeValue>> filterData;
  // Without the option, or with an empty range, no PageRange is sent and the whole document is
  // stored. The copy count and collation have no part in a stored file.
  if (options.count(optPages) && !FPages.empty()) filterData.emplace_back("PageRange", FPages);
  std::vector<TOfficeValue> args = {
      MakePropertyValue("FilterName", std::string(sheets ? "calc_pdf_Export" : "writer_pdf_Export")),
      MakePropertyValue("Overwrite", true)};
  if (!filterData.empty())
    args.push_back(MakePropertyValue("FilterData", TOfficeValue::PropertyValues(std::move(filterData))));
  // storeToURL writes a copy: the document's own location and format stay as they are, which
  // storing it under a new name would change.
  Call(Document(), "storeToURL", {url, TOfficeValue::Sequence(std::move(args), "com.sun.star.beans.PropertyValue")});
}

void TOOPrinter::Print(const TOpenPT& options) { PrintWith("print", options); }
// Uses the suite's layout of several pages on a sheet, governed by the settings below; Print()
// uses the plain one. The options and the check of a written file are shared.
void TOOWriterPrinter::PrintPages(const TOpenPT& options) { PrintWith("printPages", options); }

// Each setter goes through WriteSetting(), so it fetches and sends back the whole group of page
// print settings. Setting is the suite's name for the entry.
#define ORB_OO_PAGE_PRINT(Name, Setting)                                                                     \
  int TOOWriterPrinter::Name() const { return ReadSetting("getPagePrintSettings", Setting).AsInt(); }         \
  void TOOWriterPrinter::Set##Name(int value) {                                                              \
    WriteSetting("getPagePrintSettings", "setPagePrintSettings", Setting, TOfficeValue(value));              \
  }
ORB_OO_PAGE_PRINT(LeftMargin, "LeftMargin")
ORB_OO_PAGE_PRINT(RightMargin, "RightMargin")
ORB_OO_PAGE_PRINT(TopMargin, "TopMargin")
ORB_OO_PAGE_PRINT(BottomMargin, "BottomMargin")
ORB_OO_PAGE_PRINT(PageRows, "PageRows")
ORB_OO_PAGE_PRINT(PageColumns, "PageColumns")
ORB_OO_PAGE_PRINT(HoriMargin, "HoriMargin")
ORB_OO_PAGE_PRINT(VertMargin, "VertMargin")
bool TOOWriterPrinter::Landscape() const { return ReadSetting("getPagePrintSettings", "IsLandscape").AsBool(); }
void TOOWriterPrinter::SetLandscape(bool value) {
  // Belongs to the page print group, apart from PaperOrientation, which is a setting of the
  // printer; changing one does not write the other.
  WriteSetting("getPagePrintSettings", "setPagePrintSettings", "IsLandscape", value);
}

// ---------------------------------------------------------------------------
// Bookmarks.

std::string TOOBookmark::Name() const { return Call(FBookmarkObj, "getName").AsString(); }
void TOOBookmark::SetName(const std::string& value) { Call(FBookmarkObj, "setName", {value}); }
void TOOBookmark::SetCursorPosition(TOOBaseCursor& cursor) {
  CheckWriterCursor(cursor);
  // The first move, with false, puts the cursor at the bookmark's start and drops any selection;
  // the second, with true, extends it to the end. The cursor then covers the bookmarked text, or
  // nothing when the bookmark is a point.
  Call(cursor.Obj(), "gotoRange", {CallObject(CallObject(FBookmarkObj, "getAnchor"), "getStart"), false});
  Call(cursor.Obj(), "gotoRange", {CallObject(CallObject(FBookmarkObj, "getAnchor"), "getEnd"), true});
}

TOfficeObjectPtr TOOBookmarks::Collection() const { return CallObject(Bound(FDocument), "getBookmarks"); }
int TOOBookmarks::Count() const { return Call(Collection(), "getCount").AsInt(); }
bool TOOBookmarks::IsExist(const std::string& name) const { return Call(Collection(), "hasByName", {name}).AsBool(); }

void TOOBookmarks::Append(const std::string& bookmarkName, TOOBaseCursor& cursor) {
  // Compared with other bookmarks alone; frames and pictures may bear the same name. This call
  // also ensures that a document is bound before it is used below.
  if (IsExist(bookmarkName)) throw Exception("Bookmark with specified name is already exists.");
  TOfficeObjectPtr bookmark = CallObject(FDocument, "createInstance", {"com.sun.star.text.Bookmark"});
  // The final true makes the bookmark span the text the cursor covers. As with text frames, the
  // insertion goes through the body text.
  Call(CallObject(FDocument, "getText"), "insertTextContent", {cursor.Obj(), bookmark, true});
  if (!bookmarkName.empty()) Call(bookmark, "setName", {bookmarkName});
}

void TOOBookmarks::Remove(const TOfficeObjectPtr& bookmark) {
  // Takes away the mark and leaves the text it covered.
  Call(CallObject(FDocument, "getText"), "removeTextContent", {bookmark});
}

void TOOBookmarks::DeleteByIndex(int index) {
  // The lookup and the removal are both inside, so a failure of either, a missing document
  // included, is reported with this message.
  RemoveOrFail("Bookmark index out of bounds.", [&] { Remove(CallObject(Collection(), "getByIndex", {index})); });
}

void TOOBookmarks::DeleteByName(const std::string& bookmarkName) {
  RemoveOrFail("Bookmark with specified name not exist.",
               [&] { Remove(CallObject(Collection(), "getByName", {bookmarkName})); });
}

// Takes the first bookmark until none is left, because the rest move down after each removal.
// Counting upwards over A, B, C would remove A, then C at index 1, and leave B.
void TOOBookmarks::DeleteAll() {
  while (Count() > 0) Remove(CallObject(Collection(), "getByIndex", {0}));
}

TOOBookmark& TOOBookmarks::Bookmark(const std::string& bookmarkName) {
  // Found before FBookmark is changed, so a failed lookup leaves the former bookmark in place. The
  // one FBookmark is shared by all calls.
  TOfficeObjectPtr bookmark = CallObject(Collection(), "getByName", {bookmarkName});
  FBookmark.FDocument = FDocument;
  FBookmark.FBookmarkObj = bookmark;
  return FBookmark;
}

// ---------------------------------------------------------------------------
// Locale data and number formats.

// The item's member is found whatever the case of its first letter (the
// suite spells them "decimalSeparator").
std::string TOOGlobalLocale::Item(const char* member, const TOfficeValue& locale) {
  // The service is created for each item asked for; keep a separator in a variable when it is
  // needed in a loop.
  TOfficeObjectPtr data =
      bridge_.ServiceManager()->Invoke("createInstance", {"com.sun.star.i18n.LocaleData"}).AsObject();
  TOfficeValue item = Call(data, "getLocaleItem", {locale});
  // The whole name is compared without regard to case. If nothing matches, the member is requested
  // under the spelling given, and the outcome is left to Member().
  for (const std::string& name : item.MemberNames())
    if (Lower(name) == Lower(member)) return item.Member(name).AsString();
  return item.Member(member).AsString();
}

std::string TOOGlobalLocale::DocumentItem(const char* member) {
  // Takes the language set on the document itself, so the answer may differ from the system's own
  // separators.
  return Item(member, Bound(FDocument)->GetProperty("CharLocale"));
}

namespace {
TOfficeValue Locale(const std::string& language, const std::string& country, const std::string& variant) {
  return TOfficeValue::Struct("com.sun.star.lang.Locale",
                              {{"Language", language}, {"Country", country}, {"Variant", variant}});
}
}  // namespace

// Makes two overloads for each item: without arguments for the document's language, with three for
// a given locale. The name doubles as the suite's member name, so it must match that name apart
// from case: DecimalSeparator finds "decimalSeparator".
#define ORB_OO_LOCALE_ITEM(Name)                                                              \
  std::string TOOGlobalLocale::Name() { return DocumentItem(#Name); }                        \
  std::string TOOGlobalLocale::Name(const std::string& language, const std::string& country, \
                                    const std::string& varLocale) {                          \
    return Item(#Name, Locale(language, country, varLocale));                                \
  }
ORB_OO_LOCALE_ITEM(DateSeparator)
ORB_OO_LOCALE_ITEM(TimeSeparator)
ORB_OO_LOCALE_ITEM(Time100SecSeparator)
ORB_OO_LOCALE_ITEM(ThousandSeparator)
ORB_OO_LOCALE_ITEM(DecimalSeparator)
ORB_OO_LOCALE_ITEM(MeasurementSystem)
#undef ORB_OO_LOCALE_ITEM

// An empty locale: the formats of the document's own language.
int TOONumberFormats::Find(const std::string& format) {
  TOfficeObjectPtr formats = CallObject(Bound(FDocument), "getNumberFormats");
  // Returns the key of the format in this document, or -1 when the document has no such format.
  // Keys belong to one document and must not be carried to another.
  return Call(formats, "queryKey", {format, TOfficeValue::Struct("com.sun.star.lang.Locale"), false}).AsInt();
}

int TOONumberFormats::Add(const std::string& format) {
  TOfficeObjectPtr formats = CallObject(Bound(FDocument), "getNumberFormats");
  TOfficeValue locale = TOfficeValue::Struct("com.sun.star.lang.Locale");
  // Looked up first, so asking for the same format again returns the key it already has; addNew
  // runs just for one not yet known, when the query gives -1.
  int key = Call(formats, "queryKey", {format, locale, false}).AsInt();
  return key == -1 ? Call(formats, "addNew", {format, locale}).AsInt() : key;
}

}  // namespace orb
