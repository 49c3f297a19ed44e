/*
 * Drives an office suite's documents over the bridge: method calls go out through Call and
 * CallObject, property access through TOOPropertyOwner. Colours, enums and structures are
 * converted to the suite's form on the way out, and colours are swapped back on the way in. While
 * a TOOPropertyBatch is current on the thread, property writes queue in it per object until they
 * are sent. The document classes need SetConnect(true) first, then OpenDocument or ConnectTo;
 * using an empty reference throws EOfficeError instead of reaching the suite. The writer adds
 * cursors, search, saving and insertion to the shared connect, open and close steps.
 */
#include "reports/open_office.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "reports/open_office_internal.h"

namespace orb {

namespace {

std::string Upper(std::string s) {
  // The lambda takes unsigned char because toupper is undefined for negative values, which bytes
  // above 127 become where char is signed.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// The extension of a file name with its dot ("" when there is none).
std::string ExtensionOf(const std::string& fileName) {
  auto slash = fileName.find_last_of("/\\");
  auto dot = fileName.rfind('.');
  // A dot before the last slash belongs to a folder: "v1.2/report" has its dot at 2 and its slash
  // at 4, so the extension is empty.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return fileName.substr(dot);
}

}  // namespace

// Exchanges the red and blue bytes and leaves green in place: 0x112233 becomes 0x332211. Doing it
// twice gives the colour back, so the same function serves reads and writes. Anything above the
// low 24 bits is dropped.
TColor SwapColor(TColor color) {
  auto c = static_cast<std::uint32_t>(color);
  return static_cast<TColor>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
}

// The URL of a file: every backslash as "/", the name made absolute against
// the current folder, and every byte but letters, digits and the characters a
// path may hold unencoded percent-encoded (blanks, "#", "%", "?", letters
// outside ASCII), so that the URL is "file:///…" and names the file itself.
std::string PdfFileName(const std::string& fileName) {
  // The check ignores case, so "a.Pdf" stays as it is, while "report.odt" keeps its own extension
  // and becomes "report.odt.pdf".
  return Upper(ExtensionOf(fileName)) == ".PDF" ? fileName : fileName + ".pdf";
}

std::string FileNameToURL(const std::string& fileName) {
  std::string name = fileName;
  std::replace(name.begin(), name.end(), '\\', '/');
  // The suite resolves nothing against this program's folder: a relative
  // name would land under the root.
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(name, ec);
  // Normalising removes "." and ".." from the text of the path, so different spellings of one path
  // give one URL; ConnectTo relies on this when it compares URLs. If the absolute path cannot be
  // found, the name is used as given.
  if (!ec) name = absolute.lexically_normal().string();
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : name) {
    if (std::isalnum(c) || std::strchr("/-._~!$&'()*+,;=:@", c)) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      // The high half of the byte goes first: a blank is 0x20, giving "2" and then "0". The loop
      // variable is unsigned, so the index stays within 0 to 15 for bytes above 127 too.
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

TOfficeValue MakePropertyValue(const std::string& name, const TOfficeValue& value) {
  return TOfficeValue::PropertyValue(name, value);
}

// Turns a zero-based column and row into a cell name: (0, 0) is "A1", and (27, 4) is "AB5", since
// 27 / 26 = 1 gives "A" and 27 % 26 = 1 gives "B". At most two letters are made, so col must lie
// in 0 to 701 ("ZZ").
std::string CellName(int col, int row) {
  std::string s;
  if (col >= 26) s += static_cast<char>('A' + col / 26 - 1);
  s += static_cast<char>('A' + col % 26);
  return s + std::to_string(row + 1);
}

TOpenBorderLine MakeBorderLine(TColor color, int innerLineWidth, int outerLineWidth, int lineDistance) {
  return {color, innerLineWidth, outerLineWidth, lineDistance};
}

// The guard that turns an empty reference into an EOfficeError instead of a null dereference. It
// returns its own argument by reference, so when a temporary is passed in, the result must be used
// or copied within the same expression.
const TOfficeObjectPtr& Bound(const TOfficeObjectPtr& object) {
  if (!object) throw EOfficeError("Variant does not reference an automation object");
  return object;
}

TOfficeValue Call(const TOfficeObjectPtr& object, const char* method, const TOfficeArgs& args) {
  return Bound(object)->Invoke(method, args);
}

// An answer that is not an object becomes an empty pointer without an error. In a chain of calls
// the failure therefore shows at the next link, where Call throws through Bound; a caller that
// ends the chain here must expect an empty result.
TOfficeObjectPtr CallObject(const TOfficeObjectPtr& object, const char* method, const TOfficeArgs& args) {
  TOfficeValue v = Call(object, method, args);
  return v.IsObject() ? v.AsObject() : nullptr;
}

// Wraps an integer in the type the suite's property expects. Short and Byte narrow the value, so
// the caller must keep it within their range; Bool maps every non-zero value to true, and Color
// swaps red and blue.
TOfficeValue KindValue(int value, TOOKind kind) {
  switch (kind.Type) {
    case TOOKind::Short:
      return TOfficeValue::Short(static_cast<std::int16_t>(value));
    case TOOKind::Byte:
      return TOfficeValue::Byte(static_cast<std::int8_t>(value));
    case TOOKind::Bool:
      return TOfficeValue(value != 0);
    case TOOKind::Color:
      return TOfficeValue(SwapColor(value));
    case TOOKind::Float:
      return TOfficeValue::Float(static_cast<float>(value));
    case TOOKind::Double:
      return TOfficeValue(static_cast<double>(value));
    case TOOKind::Enum:
      return TOfficeValue::Enum(kind.EnumType, value);
    case TOOKind::String:
      return TOfficeValue(std::to_string(value));
    case TOOKind::Int:
      // Int needs no conversion and leaves the switch for the plain integer below.
      break;
  }
  return TOfficeValue(value);
}

TOfficeValue BorderLineValue(const TOpenBorderLine& line) {
  // The colour is swapped on the way out here and swapped back in ReadBorderLine; the two must
  // change together.
  return TOfficeValue::Struct("com.sun.star.table.BorderLine", {{"Color", SwapColor(line.Color)},
                                                                {"InnerLineWidth", line.InnerLineWidth},
                                                                {"OuterLineWidth", line.OuterLineWidth},
                                                                {"LineDistance", line.LineDistance}});
}

TOfficeValue ShadowFormatValue(const TOpenShadowFormat& shadow) {
  return TOfficeValue::Struct(
      "com.sun.star.table.ShadowFormat",
      {{"Location", TOfficeValue::Enum("com.sun.star.table.ShadowLocation", shadow.Location)},
       {"ShadowWidth", shadow.ShadowWidth},
       {"IsTransparent", shadow.IsTransparent},
       {"Color", SwapColor(shadow.Color)}});
}

TOfficeValue SizeValue(const TOpenSize& size) {
  return TOfficeValue::Struct("com.sun.star.awt.Size", {{"Width", size.Width}, {"Height", size.Height}});
}

// ---------------------------------------------------------------------------

namespace {
// The innermost open batch of this thread, null when there is none. Being thread_local, a batch
// does not catch writes made on another thread.
thread_local TOOPropertyBatch* gBatch = nullptr;
}  // namespace

// Batches nest: each remembers the one it replaced and the destructor puts it back, so they must
// be destroyed in the reverse order of their making, as local variables are. The destructor sends
// nothing; writes still queued are dropped unless Send() was called before.
TOOPropertyBatch::TOOPropertyBatch() : outer_(gBatch) { gBatch = this; }
TOOPropertyBatch::~TOOPropertyBatch() { gBatch = outer_; }
TOOPropertyBatch* TOOPropertyBatch::Current() { return gBatch; }

// Groups writes by object identity, in the order in which the objects were first written. Values
// of one object keep their order, and a name written twice stays in the list twice. The entry
// holds a reference, so the object lives until its values are sent.
void TOOPropertyBatch::Add(const TOfficeObjectPtr& object, const char* name, const TOfficeValue& value) {
  auto it = std::find_if(pending_.begin(), pending_.end(),
                         [&](const TPending& p) { return p.Object.get() == object.get(); });
  if (it == pending_.end()) it = pending_.insert(pending_.end(), TPending{object, {}});
  it->Values.emplace_back(name, value);
}

void TOOPropertyBatch::Send() {
  while (!pending_.empty()) {
    // The entry leaves the queue before the call. If SetProperties throws, that object's values
    // are not sent again by a later Send(), while the objects after it stay queued.
    TPending next = std::move(pending_.front());
    pending_.erase(pending_.begin());
    next.Object->SetProperties(next.Values);
  }
}

// Sends the queued values of one object and leaves the others waiting; does nothing when the
// object has none.
void TOOPropertyBatch::Send(const IOfficeObject* object) {
  auto it = std::find_if(pending_.begin(), pending_.end(), [&](const TPending& p) { return p.Object.get() == object; });
  if (it == pending_.end()) return;
  TPending next = std::move(*it);
  pending_.erase(it);
  next.Object->SetProperties(next.Values);
}

const TOfficeObjectPtr& TOOPropertyOwner::Obj() const { return Bound(FObj); }

TOfficeValue TOOPropertyOwner::Read(const char* name) const {
  // Queued writes to this object go out first, otherwise the read would return the value from
  // before them.
  if (TOOPropertyBatch* batch = TOOPropertyBatch::Current()) batch->Send(Obj().get());
  return Obj()->GetProperty(name);
}

void TOOPropertyOwner::Write(const char* name, const TOfficeValue& value) {
  if (TOOPropertyBatch* batch = TOOPropertyBatch::Current())
    batch->Add(Obj(), name, value);
  else
    Obj()->SetProperty(name, value);
  // Runs after the write is queued as well as after it is sent, but not when the write throws.
  Changed();
}

int TOOPropertyOwner::ReadInt(const char* name, TOOKind kind) const {
  int v = Read(name).AsInt();
  // Undoes the swap KindValue makes for colours; the other kinds are returned as read.
  return kind.Type == TOOKind::Color ? SwapColor(v) : v;
}

void TOOPropertyOwner::WriteInt(const char* name, int value, TOOKind kind) { Write(name, KindValue(value, kind)); }

// Structures are read member by member: one read of the property per member.
TOpenBorderLine TOOPropertyOwner::ReadBorderLine(const char* name) const {
  TOpenBorderLine line;
  line.Color = SwapColor(Read(name).Member("Color").AsInt());
  line.InnerLineWidth = Read(name).Member("InnerLineWidth").AsInt();
  line.OuterLineWidth = Read(name).Member("OuterLineWidth").AsInt();
  line.LineDistance = Read(name).Member("LineDistance").AsInt();
  return line;
}

void TOOPropertyOwner::WriteBorderLine(const char* name, const TOpenBorderLine& line) {
  Write(name, BorderLineValue(line));
}

TOpenShadowFormat TOOPropertyOwner::ReadShadowFormat(const char* name) const {
  TOpenShadowFormat s;
  s.Location = static_cast<TOpenSF>(Read(name).Member("Location").AsInt());
  s.ShadowWidth = Read(name).Member("ShadowWidth").AsInt();
  s.IsTransparent = Read(name).Member("IsTransparent").AsBool();
  s.Color = SwapColor(Read(name).Member("Color").AsInt());
  return s;
}

void TOOPropertyOwner::WriteShadowFormat(const char* name, const TOpenShadowFormat& shadow) {
  Write(name, ShadowFormatValue(shadow));
}

TOpenSize TOOPropertyOwner::ReadSize(const char* name) const {
  return {Read(name).Member("Width").AsInt(), Read(name).Member("Height").AsInt()};
}

void TOOPropertyOwner::WriteSize(const char* name, const TOpenSize& size) { Write(name, SizeValue(size)); }

// ---------------------------------------------------------------------------

TOpenOffice::TOpenOffice(IOfficeBridge& bridge) : bridge_(bridge), FLocale(bridge) {}

TOpenOffice::~TOpenOffice() = default;

// Keeps FDesktop, so Connect() stays true after a release and another document can be opened
// without connecting again.
void TOpenOffice::Release() {
  FDocument.reset();
  FLocale.Release();
  FNumberFormats.Release();
}

bool TOpenOffice::Connect() const { return FDesktop != nullptr; }

void TOpenOffice::SetConnect(bool value) {
  if (!value) {
    // The call is virtual, so for a writer this also empties its cursors, tables and search state.
    Release();
    return;
  }
  connectError_.clear();
  try {
    TOfficeObjectPtr manager = bridge_.ServiceManager();
    TOfficeValue desktop = manager->Invoke("createInstance", {"com.sun.star.frame.Desktop"});
    FDesktop = desktop.IsObject() ? desktop.AsObject() : nullptr;
    // A suite that is ending gives no desktop: not connected, and said why,
    // so that no later call meets an empty reference unexplained.
    if (!FDesktop) connectError_ = "Офисный пакет не дал объект рабочего стола (com.sun.star.frame.Desktop).";
  } catch (const Exception& e) {
    // A failed attempt also drops a Desktop held from before, so Connect() cannot report an old
    // connection as the new one.
    FDesktop.reset();
    connectError_ = e.Message();
  }
}

TOfficeObjectPtr TOpenOffice::Desktop() const { return Bound(FDesktop); }
TOfficeObjectPtr TOpenOffice::DocumentObj() const { return Bound(FDocument); }

TOfficeObjectPtr TOpenOffice::Frame() const {
  return CallObject(CallObject(DocumentObj(), "getCurrentController"), "getFrame");
}

void TOpenOffice::OpenDocument(const std::string& fileName, const TOpenOM& openMode, TOpenMM macro) {
  // A file already open in the suite is taken over as it stands; openMode and macro then have no
  // effect. An empty name skips this and loads the factory URL in FNewName, which makes a new
  // document.
  if (!fileName.empty() && ConnectTo(fileName)) return;
  std::string url = fileName.empty() ? FNewName : FileNameToURL(fileName);
  TOfficeValue args = TOfficeValue::Sequence(
      {MakePropertyValue("Hidden", openMode.count(oomHidden) > 0),
       MakePropertyValue("AsTemplate", openMode.count(oomAsTemplate) > 0),
       MakePropertyValue("ReadOnly", openMode.count(oomReadOnly) > 0),
       MakePropertyValue("MacroExecutionMode", TOfficeValue::Short(static_cast<std::int16_t>(macro)))},
      "com.sun.star.beans.PropertyValue");
  // If the suite answers with no object, FDocument is left empty and no error is raised here; the
  // next use through DocumentObj() throws.
  FDocument = CallObject(Desktop(), "loadComponentFromURL", {url, "_blank", 0, args});
}

// Looks through the suite's open components for one of this wrapper's kind with the same URL.
// FDocument changes only on a match, so a false result leaves the current document bound.
bool TOpenOffice::ConnectTo(const std::string& fileName) {
  TOfficeObjectPtr enumeration = CallObject(CallObject(Desktop(), "getComponents"), "createEnumeration");
  std::string url = Upper(FileNameToURL(fileName));
  while (Call(enumeration, "hasMoreElements").AsBool()) {
    TOfficeObjectPtr component = CallObject(enumeration, "nextElement");
    // Elements that are not objects are passed over; calling supportsService on one would throw
    // and end the search.
    if (!component) continue;
    auto supports = [&](const char* service) { return Call(component, "supportsService", {service}).AsBool(); };
    bool kind = (FProgType == "writer" && supports("com.sun.star.text.TextDocument")) ||
                (FProgType == "calc" && supports("com.sun.star.sheet.SpreadsheetDocument"));
    // Both URLs are in upper case, so letter case in the path, and in escapes such as %d0 and %D0,
    // does not matter.
    if (kind && Upper(Call(component, "getURL").AsString()) == url) {
      FDocument = component;
      return true;
    }
  }
  return false;
}

void TOpenOffice::ExportToPDF(const std::string& fileName) {
  const std::string name = PdfFileName(fileName);
  // FProgType completes the filter name: "writer" gives "writer_pdf_Export".
  TOfficeValue args = TOfficeValue::PropertyValues({{"FilterName", FProgType + "_pdf_Export"}, {"Overwrite", true}});
  // storeToURL writes a copy and leaves the document's own location alone, unlike the storeAsURL
  // that SaveDocument uses.
  Call(DocumentObj(), "storeToURL", {FileNameToURL(name), args});
}

// Visibility is judged by the size of the container window: one non-zero side is enough to count
// as visible.
bool TOpenOffice::Visible() const {
  TOfficeObjectPtr window = CallObject(Frame(), "getContainerWindow");
  TOfficeValue rect = Call(window, "getPosSize");
  return rect.Member("Width").AsInt() != 0 || rect.Member("Height").AsInt() != 0;
}

void TOpenOffice::SetVisible(bool value) { Call(CallObject(Frame(), "getContainerWindow"), "setVisible", {value}); }

bool TOpenOffice::Modified() const { return Call(DocumentObj(), "isModified").AsBool(); }
void TOpenOffice::SetModified(bool value) { Call(DocumentObj(), "setModified", {value}); }

// The locale is read once per member.
TOpenLocale TOpenOffice::DocLocale() const {
  TOpenLocale l;
  l.Language = DocumentObj()->GetProperty("CharLocale").Member("Language").AsString();
  l.Country = DocumentObj()->GetProperty("CharLocale").Member("Country").AsString();
  l.Variant = DocumentObj()->GetProperty("CharLocale").Member("Variant").AsString();
  return l;
}

void TOpenOffice::SetDocLocale(const TOpenLocale& value) {
  DocumentObj()->SetProperty("CharLocale", TOfficeValue::Struct("com.sun.star.lang.Locale",
                                                                {{"Language", value.Language},
                                                                 {"Country", value.Country},
                                                                 {"Variant", value.Variant}}));
}

// A command of the suite's dispatch helper on the frame given, with one
// property value with nothing set.
void TOpenOffice::Dispatch(const TOfficeObjectPtr& frame, const std::string& command) {
  TOfficeObjectPtr helper =
      bridge_.ServiceManager()->Invoke("createInstance", {"com.sun.star.frame.DispatchHelper"}).AsObject();
  Call(helper, "executeDispatch",
       {frame, command, "", 0,
        TOfficeValue::Sequence({TOfficeValue::Struct("com.sun.star.beans.PropertyValue")},
                               "com.sun.star.beans.PropertyValue")});
}

void TOpenOffice::ShowPreview() { Dispatch(Frame(), ".uno:PrintPreview"); }
void TOpenOffice::ClosePreview() { Dispatch(Frame(), ".uno:ClosePreview"); }
void TOpenOffice::ExecMacro(const std::string& macroName) {
  // Takes the Desktop's current frame, not the document's, so a macro can run with no document
  // bound here, as long as the Desktop is connected.
  Dispatch(CallObject(Desktop(), "getCurrentFrame"), "macro:///" + macroName);
}

void TOpenOffice::CloseDocument() {
  // Comes before Release(): if the suite refuses to close, the error leaves this method with the
  // document still bound.
  Call(DocumentObj(), "close", {true});
  Release();
  // The document is closed: a suite that ends while it is asked for its
  // frames or told to end has done what was asked of it.
  try {
    // The suite is ended only when no frame is left. With other frames open the method returns at
    // once and keeps the Desktop for further use; after a termination, or an EOfficeError on the
    // way, the steps below drop it.
    if (Call(CallObject(Desktop(), "getFrames"), "getCount").AsInt() == 0) Call(FDesktop, "terminate");
    else return;
  } catch (const EOfficeError&) {
  }
  SetConnect(false);
  FDesktop.reset();
}

int TOpenOffice::PageCount() const {
  // The refresh goes first so that the pages are counted after the document has been brought up to
  // date.
  Call(DocumentObj(), "refresh");
  return Bound(CallObject(DocumentObj(), "getCurrentController"))->GetProperty("PageCount").AsInt();
}

TOONumberFormats& TOpenOffice::NumberFormats() { return WithDocument(FNumberFormats, FDocument); }
TOOGlobalLocale& TOpenOffice::GlobalLocale() { return WithDocument(FLocale, FDocument); }

// ---------------------------------------------------------------------------

TOOWriter::TOOWriter(IOfficeBridge& bridge) : TOpenOffice(bridge), FGraphicFrames(bridge) {
  // These two strings are what the base class's opening, ConnectTo and PDF export work with, so
  // they must be set before any of them is called.
  FNewName = "private:factory/swriter";
  FProgType = "writer";
}

TOOWriter::~TOOWriter() { FSD.reset(); }

void TOOWriter::Release() {
  TOpenOffice::Release();
  FSD.reset();
  FSF.reset();
  FTables.Release();
  FModelCursor.Release();
  FViewCursor.Release();
  FPageStyles.Release();
  FBookmarks.Release();
  FTextFrames.Release();
  FGraphicFrames.Release();
  FPrinter.Release();
}

void TOOWriter::OpenDocument(const std::string& fileName, const TOpenOM& openMode, TOpenMM macro) {
  TOpenOffice::OpenDocument(fileName, openMode, macro);
  // A descriptor and find belong to the document that was open before; without the reset FindNext
  // would use them on the new one.
  FSD.reset();
  FSF.reset();
  TOfficeObjectPtr text = CallObject(DocumentObj(), "getText");
  FModelCursor.BindInText(CallObject(text, "createTextCursor"), text);
  FViewCursor.Bind(CallObject(CallObject(DocumentObj(), "getCurrentController"), "getViewCursor"));
  // Both cursors start at the end, also when an already open file was taken over, so text written
  // next is appended.
  FViewCursor.GotoEnd(false);
  FModelCursor.GotoEnd(false);
}

// The first table row that matches either the type or the extension decides the filter; with no
// match the document is stored as "writer8". "report" with type "Word97" is saved as "report.doc",
// "notes.rtf" with an empty type keeps its name, and "a.xyz" with an empty type becomes
// "a.xyz.odt". Type names are matched with their case, extensions without it.
void TOOWriter::SaveDocument(const std::string& fileName, const std::string& fileType) {
  struct TFilter {
    const char* Type;
    const char* Ext;
    const char* Filter;
  };
  static const TFilter kFilters[] = {{"Word97", ".DOC", "MS Word 97"},
                                     {"Writer", ".ODT", "writer8"},
                                     {"RichText", ".RTF", "Rich Text Format"},
                                     {"HTML", ".HTML", "HTML"}};
  std::string ext = Upper(ExtensionOf(fileName));
  std::string filter = "writer8", defaultExt = ".odt";
  for (const auto& f : kFilters)
    if (fileType == f.Type || ext == f.Ext) {
      filter = f.Filter;
      defaultExt = f.Ext;
      std::transform(defaultExt.begin(), defaultExt.end(), defaultExt.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      break;
    }
  std::string name = fileName;
  if (ext != Upper(defaultExt)) name += defaultExt;
  TOfficeValue args = TOfficeValue::PropertyValues({{"FilterName", filter}, {"Overwrite", true}});
  Call(DocumentObj(), "storeAsURL", {FileNameToURL(name), args});
}

void TOOWriter::InsertDocument(const std::string& fileName, TOpenIP insertPosition) {
  TOOModelCursor& cursor = ModelCursor();
  if (insertPosition == oipEnd) cursor.GotoEnd(false);
  if (insertPosition == oipEndNewPage) {
    cursor.GotoEnd(false);
    // Sets the page break where the cursor stands, at the end of the text, so the inserted
    // document starts on a new page. For any position other than the two end cases the cursor is
    // not moved.
    cursor.SetBreakType(obtPageBefore);
    cursor.GotoEnd(false);
  }
  Call(cursor.Obj(), "insertDocumentFromURL",
       {FileNameToURL(fileName), TOfficeValue::Sequence({}, "com.sun.star.beans.PropertyValue")});
}

// A find spans the model cursor; a failure of that step leaves the find as it is.
bool TOOWriter::Found() {
  if (!FSF) return false;
  try {
    ModelCursor().SelectRange(FSF);
  } catch (const Exception&) {
  }
  return true;
}

bool TOOWriter::FindFirst(const std::string& searchString, const TOpenSP& param) {
  // Cleared before anything can fail, so an error on the way leaves no earlier find for FindNext
  // to go on from.
  FSD.reset();
  FSF.reset();
  FSD = Bound(CallObject(DocumentObj(), "createSearchDescriptor"));
  FSD->SetProperty("SearchString", searchString);
  FSD->SetProperty("SearchBackwards", param.count(ospBackwards) > 0);
  FSD->SetProperty("SearchCaseSensitive", param.count(ospCaseSensitive) > 0);
  FSD->SetProperty("SearchWords", param.count(ospWholeWords) > 0);
  FSD->SetProperty("SearchRegularExpression", param.count(ospRegExp) > 0);
  FSF = CallObject(DocumentObj(), "findFirst", {FSD});
  return Found();
}

bool TOOWriter::FindNext() {
  // FSF is also empty after a search that found nothing, so once FindNext returns false the next
  // call throws until FindFirst finds something again.
  if (!FSF) throw Exception("Method FindNext without FindFirst.");
  TOfficeObjectPtr end = CallObject(FSF, "getEnd");
  // Resumes at the end of the last find with the descriptor FindFirst kept, so the search text and
  // options stay the same.
  FSF = CallObject(DocumentObj(), "findNext", {end, FSD});
  return Found();
}

// Uses a descriptor of its own, so a search begun with FindFirst keeps its state. What the suite
// answers is not passed on to the caller.
void TOOWriter::ReplaceAll(const std::string& searchString, const std::string& replaceString, const TOpenRP& param) {
  TOfficeObjectPtr rd = Bound(CallObject(DocumentObj(), "createReplaceDescriptor"));
  rd->SetProperty("SearchString", searchString);
  rd->SetProperty("ReplaceString", replaceString);
  rd->SetProperty("SearchWords", param.count(orpWholeWords) > 0);
  rd->SetProperty("SearchCaseSensitive", param.count(orpCaseSensitive) > 0);
  Call(DocumentObj(), "replaceAll", {rd});
}

TOOTables& TOOWriter::Tables() { return WithDocument(FTables, FDocument); }
TOOModelCursor& TOOWriter::ModelCursor() { return WithDocument(FModelCursor, FDocument); }
TOOViewCursor& TOOWriter::ViewCursor() { return WithDocument(FViewCursor, FDocument); }
TOOWriterPageStyles& TOOWriter::PageStyles() { return WithDocument(FPageStyles, FDocument); }
TOOBookmarks& TOOWriter::Bookmarks() { return WithDocument(FBookmarks, FDocument); }
TOOTextFrames& TOOWriter::TextFrames() { return WithDocument(FTextFrames, FDocument); }
TOOGraphicFrames& TOOWriter::GraphicFrames() { return WithDocument(FGraphicFrames, FDocument); }
TOOWriterPrinter& TOOWriter::Printer() { return WithDocument(FPrinter, FDocument); }

}  // namespace orb
