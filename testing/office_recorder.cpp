/*
 * Stands in for an office suite in tests: its objects look up methods and properties by name in
 * maps, and calls through Invoke, GetProperty and SetProperty go into one log. ServiceManager
 * builds the manager and the desktop once; loading a component through the desktop calls
 * MakeDocument, which fills a document object with lambdas. Those lambdas share a TDocument, in
 * which texts, tables, graphics and styles gather, and the recorder's query methods read the
 * newest one back. Many lambdas reach objects through weak or raw pointers, because the objects
 * own the lambdas.
 */
#include "testing/office_recorder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace orb {

namespace {

using TArgs = TOfficeArgs;
using TValue = TOfficeValue;

std::string ArgsText(const TArgs& args) {
  std::string s;
  for (std::size_t i = 0; i < args.size(); ++i) s += (i ? ", " : "") + args[i].Describe();
  return s;
}

// A missing argument reads as an empty value, so a method can be called with fewer arguments than
// it looks at. The empty value is static because a reference to it is returned.
const TValue& Arg(const TArgs& args, std::size_t i) {
  static const TValue empty;
  return i < args.size() ? args[i] : empty;
}

// Columns count from 0: 25 gives Z; 26 gives 26 / 26 - 1 = 0 and 26 % 26 = 0, hence AA; 27 gives
// AB.
std::string ColumnLetters(int col) {
  std::string s;
  if (col >= 26) s += static_cast<char>('A' + col / 26 - 1);
  s += static_cast<char>('A' + col % 26);
  return s;
}
// Rows count from 0 here and from 1 in the name: column 1, row 2 is B3.
std::string FakeCellName(int col, int row) { return ColumnLetters(col) + std::to_string(row + 1); }

// The path of a "file://" URL, its "%XX" escapes decoded (a text without the
// scheme is decoded as a whole).
std::string PathOfURL(const std::string& url) {
  const std::string encoded = url.rfind("file://", 0) == 0 ? url.substr(7) : url;
  std::string path;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    // An escape needs two characters after the percent sign; a percent sign nearer the end is
    // copied as it is. Characters that std::stoi cannot read as a hex number make it throw.
    if (encoded[i] == '%' && i + 2 < encoded.size()) {
      path += static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      path += encoded[i];
    }
  }
  return path;
}

// Column and row of a cell name ("AB12" → 27, 11).
std::pair<int, int> ParseCellName(const std::string& name) {
  // Letters count in base 26 with A as 1, so AB is 1 * 26 + 2 = 28, less 1 for the zero-based
  // column.
  int col = 0;
  std::size_t i = 0;
  while (i < name.size() && name[i] >= 'A' && name[i] <= 'Z') col = col * 26 + (name[i++] - 'A' + 1);
  // A name with nothing after its letters gives row 0 and so -1 in the result, which cellAt
  // refuses as out of range.
  int row = i < name.size() ? std::stoi(name.substr(i)) : 0;
  return {col - 1, row - 1};
}

}  // namespace

// A text body with its cursors' selections.
struct TFakeText {
  std::string Body;
};

// One cursor's selection: the bytes from Start up to, but not including, End. Equal offsets mean a
// collapsed cursor. The text is shared, so several cursors can edit one body while each keeps its
// own offsets.
struct TFakeCursorState {
  std::shared_ptr<TFakeText> Text;
  std::size_t Start = 0, End = 0;
};

// What the lambdas of one document read and change. MakeDocument hands them a raw pointer to it,
// which stays good after the document is closed, because closing does not take the record out of
// docs_.
struct TRecordingOffice::TDocument {
  TFakeObjectPtr Object;
  std::shared_ptr<TFakeText> Body = std::make_shared<TFakeText>();
  std::shared_ptr<TFakeText> Header = std::make_shared<TFakeText>();
  std::vector<std::shared_ptr<TFakeTable>> Tables;
  std::vector<TFakeObjectPtr> Graphics, Frames, Bookmarks;
  TFakeObjectPtr StandardStyle;
  std::vector<TFakeObjectPtr> PageStyles;
  TValue Printer;
  TValue PagePrintSettings;
  std::map<std::string, int> NumberFormats;
  int Created = 0;
};

// The name lives in the table object's Name property, where both setName and a plain property
// write put it, so lookups follow a rename.
std::string TFakeTable::Name() const {
  auto it = Object->Properties.find("Name");
  return it == Object->Properties.end() ? std::string() : it->second.AsString();
}

// A cell that nothing has touched is not in the map, so it reads as an empty text, just like a
// cell without a String property.
std::string TFakeTable::CellText(const std::string& cellName) const {
  auto it = Cells.find(cellName);
  if (it == Cells.end()) return {};
  auto t = it->second->Properties.find("String");
  return t == it->second->Properties.end() ? std::string() : t->second.AsString();
}

TOfficeValue TFakeOfficeObject::Invoke(const std::string& method, const TOfficeArgs& args) {
  const std::string line = Label + "." + method + "(" + ArgsText(args) + ")";
  // Recorded before the failure checks, so calls that throw are in the log too.
  office_.Record(line);
  // A call fails when its log line contains the given text, which can therefore pick out an
  // object, a method or an argument.
  for (const auto& [call, message] : office_.FailingCalls)
    if (line.find(call) != std::string::npos) throw EOfficeError(message);
  auto it = Methods.find(method);
  if (it == Methods.end()) throw EOfficeError("Method " + method + " is not supported by " + Label);
  return it->second(args);
}

TOfficeValue TFakeOfficeObject::GetProperty(const std::string& name) {
  office_.Record(Label + "." + name);
  auto it = Properties.find(name);
  // An unset property reads as an empty value, whereas an unknown method raises an error.
  return it == Properties.end() ? TOfficeValue() : it->second;
}

void TFakeOfficeObject::SetProperty(const std::string& name, const TOfficeValue& value) {
  office_.Record(Label + "." + name + " := " + value.Describe());
  // Checked before the store, so a refused write leaves the old value.
  if (auto f = FailingWrites.find(name); f != FailingWrites.end()) throw EOfficeError(f->second);
  Properties[name] = value;
  // Runs after the store, so the handler can already read the new value.
  if (OnSet) OnSet(name, value);
}

TRecordingOffice::TRecordingOffice() = default;

TRecordingOffice::~TRecordingOffice() {
  // The objects refer to each other through their methods: break the cycles.
  auto clear = [](const TFakeObjectPtr& o) {
    // The comma operators keep all three steps under the if, so a null object is skipped; manager_
    // and desktop_ are null when ServiceManager was not called.
    if (o) o->Methods.clear(), o->Properties.clear(), o->OnSet = nullptr;
  };
  for (auto& d : docs_) {
    clear(d->Object);
    clear(d->StandardStyle);
    for (auto& t : d->Tables) {
      clear(t->Object);
      for (auto& [n, c] : t->Cells) clear(c);
    }
    for (auto* list : {&d->Graphics, &d->Frames, &d->Bookmarks, &d->PageStyles})
      for (auto& o : *list) clear(o);
  }
  clear(manager_);
  clear(desktop_);
}

// A plain prefix test: "Text" also finds lines of TextTable objects, while "Text." finds only
// those of objects labelled exactly Text.
std::vector<std::string> TRecordingOffice::CallsOf(const std::string& labelPrefix) const {
  std::vector<std::string> r;
  for (const auto& c : calls_)
    if (c.rfind(labelPrefix, 0) == 0) r.push_back(c);
  return r;
}

const std::vector<std::shared_ptr<TFakeTable>>& TRecordingOffice::Tables() const {
  // Gives the returned reference something to refer to while no document exists.
  static const std::vector<std::shared_ptr<TFakeTable>> none;
  return docs_.empty() ? none : docs_.back()->Tables;
}

std::shared_ptr<TFakeTable> TRecordingOffice::Table(const std::string& name) const {
  for (const auto& t : Tables())
    if (t->Name() == name) return t;
  return nullptr;
}

std::string TRecordingOffice::BodyText() const { return docs_.empty() ? "" : docs_.back()->Body->Body; }
std::string TRecordingOffice::HeaderText() const { return docs_.empty() ? "" : docs_.back()->Header->Body; }
TFakeObjectPtr TRecordingOffice::PageStyle() const { return docs_.empty() ? nullptr : docs_.back()->StandardStyle; }

TFakeObjectPtr TRecordingOffice::GraphicObject(const std::string& name) const {
  if (docs_.empty()) return nullptr;
  // A graphic is listed only once it has been inserted. One without a Name is passed over, since
  // at would throw for it.
  for (const auto& g : docs_.back()->Graphics)
    if (g->Properties.count("Name") && g->Properties.at("Name").AsString() == name) return g;
  return nullptr;
}

TOfficeObjectPtr TRecordingOffice::ServiceManager() {
  Record("ServiceManager");
  // Tested at every call and before the cached manager, so setting ConnectError later also fails a
  // connection that worked before.
  if (!ConnectError.empty()) throw EOfficeError(ConnectError);
  if (manager_) return manager_;
  manager_ = std::make_shared<TFakeOfficeObject>(*this, "ServiceManager");
  desktop_ = std::make_shared<TFakeOfficeObject>(*this, "Desktop");
  auto* self = this;

  auto locale = std::make_shared<TFakeOfficeObject>(*this, "LocaleData");
  locale->Methods["getLocaleItem"] = [](const TArgs& a) {
    const std::vector<std::string>& members = Arg(a, 0).MemberNames();
    const bool named = std::find(members.begin(), members.end(), "Language") != members.end();
    std::string language = named ? Arg(a, 0).Member("Language").AsString() : "";
    bool ru = language == "ru";
    return TValue::Struct("com.sun.star.i18n.LocaleDataItem",
                          {{"DateSeparator", ru ? "." : "/"},
                           {"TimeSeparator", ":"},
                           {"Time100SecSeparator", ru ? "," : "."},
                           {"ThousandSeparator", ru ? "\xC2\xA0" : ","},
                           {"DecimalSeparator", ru ? "," : "."},
                           {"MeasurementSystem", ru ? "metric" : "US"}});
  };

  auto provider = std::make_shared<TFakeOfficeObject>(*this, "GraphicProvider");
  auto urlOf = [](const TArgs& a) {
    for (const auto& pv : Arg(a, 0).Items())
      if (pv.Member("Name").AsString() == "URL") return pv.Member("Value").AsString();
    return std::string();
  };
  provider->Methods["queryGraphicDescriptor"] = [this, urlOf](const TArgs& a) {
    std::ifstream in(PathOfURL(urlOf(a)), std::ios::binary);
    // Bytes that the file does not supply stay zero, so a missing file matches none of the
    // signatures.
    char magic[4] = {};
    in.read(magic, 4);
    std::string m(magic, 4);
    // The leading bytes decide, not the file's extension: BM for a bitmap, the PNG mark, or FF D8
    // FF for a JPEG.
    bool picture = m.rfind("BM", 0) == 0 || m == "\x89PNG" || m.rfind("\xFF\xD8\xFF", 0) == 0;
    auto descriptor = std::make_shared<TFakeOfficeObject>(*this, "GraphicDescriptor");
    descriptor->Methods["getPropertyValue"] = [picture](const TArgs&) { return TValue::Byte(picture ? 1 : 0); };
    return TValue(descriptor);
  };
  provider->Methods["queryGraphic"] = [this, urlOf](const TArgs& a) {
    auto graphic = std::make_shared<TFakeOfficeObject>(*this, "Graphic");
    graphic->Properties["URL"] = urlOf(a);
    return TValue(graphic);
  };

  auto dispatch = std::make_shared<TFakeOfficeObject>(*this, "DispatchHelper");
  dispatch->Methods["executeDispatch"] = [](const TArgs&) { return TValue(); };

  // The services are shared objects, so asking twice gives the same one; a service outside this
  // list raises an error.
  manager_->Methods["createInstance"] = [=, this](const TArgs& a) -> TValue {
    std::string service = Arg(a, 0).AsString();
    if (service == "com.sun.star.frame.Desktop") return TValue(desktop_);
    if (service == "com.sun.star.graphic.GraphicProvider") return TValue(provider);
    if (service == "com.sun.star.i18n.LocaleData") return TValue(locale);
    if (service == "com.sun.star.frame.DispatchHelper") return TValue(dispatch);
    throw EOfficeError("Unknown service " + service);
  };

  desktop_->Methods["loadComponentFromURL"] = [self](const TArgs& a) {
    return TValue(self->MakeDocument(Arg(a, 0).AsString()));
  };
  desktop_->Methods["getComponents"] = [self](const TArgs&) {
    auto access = std::make_shared<TFakeOfficeObject>(*self, "Components");
    access->Methods["createEnumeration"] = [self](const TArgs&) {
      auto e = std::make_shared<TFakeOfficeObject>(*self, "Enumeration");
      // The position is shared by the two lambdas of this one enumeration; each createEnumeration
      // starts again at 0.
      auto index = std::make_shared<std::size_t>(0);
      // The list of open documents is read live, so one opened or closed during the walk counts at
      // once.
      e->Methods["hasMoreElements"] = [self, index](const TArgs&) { return TValue(*index < self->documents_.size()); };
      e->Methods["nextElement"] = [self, index](const TArgs&) {
        if (*index >= self->documents_.size()) throw EOfficeError("NoSuchElementException");
        return TValue(self->documents_[(*index)++]);
      };
      return TValue(e);
    };
    return TValue(access);
  };
  desktop_->Methods["getFrames"] = [self](const TArgs&) {
    auto frames = std::make_shared<TFakeOfficeObject>(*self, "Frames");
    frames->Methods["getCount"] = [self](const TArgs&) {
      // Two open documents and ExtraFrames of 1 give 3, so a test can pretend that other windows
      // are open.
      return TValue(static_cast<int>(self->documents_.size()) + self->ExtraFrames);
    };
    return TValue(frames);
  };
  desktop_->Methods["getCurrentFrame"] = [self](const TArgs&) {
    return TValue(std::make_shared<TFakeOfficeObject>(*self, "CurrentFrame"));
  };
  desktop_->Methods["terminate"] = [self](const TArgs&) {
    self->Terminated = true;
    return TValue(true);
  };
  return manager_;
}

TFakeObjectPtr TRecordingOffice::MakeDocument(const std::string& url) {
  auto d = std::make_shared<TDocument>();
  // Two lists hold the document: docs_ has the record that tests read, documents_ the open
  // objects. Closing takes it out of documents_ only, so its text and tables can still be read
  // afterwards.
  docs_.push_back(d);
  auto* self = this;
  TDocument* doc = d.get();
  auto object = [self](std::string label) { return std::make_shared<TFakeOfficeObject>(*self, std::move(label)); };
  auto document = object("Document");
  d->Object = document;
  documents_.push_back(document);
  // A private: address, such as private:factory/swriter, makes a new document, which has no URL
  // until it is stored.
  document->Properties["URL"] = url.rfind("private:", 0) == 0 ? std::string() : url;
  document->Properties["CharLocale"] =
      TValue::Struct("com.sun.star.lang.Locale", {{"Language", "ru"}, {"Country", "RU"}, {"Variant", ""}});

  // Cursors over a text body.
  auto makeCursorRef =
      std::make_shared<std::function<TFakeObjectPtr(const std::string&, std::shared_ptr<TFakeText>, TFakeObjectPtr)>>();
  // Puts a text at the cursor. With absorb it replaces the selection and stays selected: abcd with
  // 1 to 3 selected and the marker [X] gives a[X]d with 1 to 4 selected. Without absorb it goes in
  // after the selection and the cursor collapses behind it: abc[X]d with both offsets at 6.
  auto insertMarker = [](TFakeCursorState& c, const std::string& marker, bool absorb) {
    if (absorb) {
      c.Text->Body.replace(c.Start, c.End - c.Start, marker);
      c.End = c.Start + marker.size();
    } else {
      c.Text->Body.insert(c.End, marker);
      c.End += marker.size();
      c.Start = c.End;
    }
  };
  // The kind of content in brackets: the label TextTable(T1) gives [TextTable]. The name is cut
  // off, so the body text does not depend on it.
  auto contentName = [](const TValue& content) {
    auto o = std::dynamic_pointer_cast<TFakeOfficeObject>(content.AsObject());
    std::string label = o ? o->Label : "";
    return "[" + label.substr(0, label.find('(')) + "]";
  };
  // A text object: inserting contents at a cursor puts them into the document.
  std::function<TFakeObjectPtr(const std::string&, std::shared_ptr<TFakeText>)> makeText;
  // The text's lambdas reach cursors through a shared pointer to a function that is still empty at
  // this point; it is assigned below, before the first text is made.
  makeText = [=](const std::string& label, std::shared_ptr<TFakeText> body) {
    auto text = object(label);
    // The methods are owned by the text itself, so they hold it weakly; a strong reference would
    // keep it alive for ever.
    std::weak_ptr<TFakeOfficeObject> weakText = text;
    text->Methods["createTextCursor"] = [=](const TArgs&) {
      return TValue((*makeCursorRef)(label == "Text" ? "ModelCursor" : label + "Cursor", body, weakText.lock()));
    };
    text->Methods["getText"] = [weakText](const TArgs&) { return TValue(TOfficeObjectPtr(weakText.lock())); };
    // Lists the content in the document and leaves its marker in this text. The kind is told by
    // the start of the label, which setName keeps.
    text->Methods["insertTextContent"] = [=](const TArgs& a) {
      auto cursor = std::dynamic_pointer_cast<TFakeOfficeObject>(Arg(a, 0).AsObject());
      auto content = std::dynamic_pointer_cast<TFakeOfficeObject>(Arg(a, 1).AsObject());
      if (!cursor || !content) throw EOfficeError("insertTextContent: no cursor or content");
      auto state = cursor->Properties.find("#state");
      std::string label = content->Label;
      if (label.rfind("TextTable", 0) == 0) {
        // Tables have been in the list since createInstance, so insertion only marks them;
        // graphics, frames and bookmarks join their lists here.
        for (auto& t : doc->Tables)
          if (t->Object == content) t->Object->Properties["#inserted"] = true;
      }
      if (label.rfind("TextGraphicObject", 0) == 0) doc->Graphics.push_back(content);
      if (label.rfind("TextFrame", 0) == 0) doc->Frames.push_back(content);
      if (label.rfind("Bookmark", 0) == 0) doc->Bookmarks.push_back(content);
      (void)state;
      // An object without #insert, such as the range from getStart, gets no marker, though the
      // content is listed. #insert is called straight from the map, so it stays out of the log.
      if (cursor->Methods.count("#insert")) cursor->Methods["#insert"]({TValue(contentName(Arg(a, 1))), Arg(a, 2)});
      return TValue();
    };
    text->Methods["insertString"] = [=](const TArgs& a) {
      auto cursor = std::dynamic_pointer_cast<TFakeOfficeObject>(Arg(a, 0).AsObject());
      if (!cursor || !cursor->Methods.count("#insert")) throw EOfficeError("insertString: no cursor");
      cursor->Methods["#insert"]({Arg(a, 1), Arg(a, 2)});
      return TValue();
    };
    // Takes the content out of whichever list holds it; its marker stays in the text. Content in
    // no list is ignored without an error.
    text->Methods["removeTextContent"] = [=](const TArgs& a) {
      auto content = std::dynamic_pointer_cast<TFakeOfficeObject>(Arg(a, 0).AsObject());
      for (auto* list : {&doc->Graphics, &doc->Frames, &doc->Bookmarks})
        list->erase(std::remove(list->begin(), list->end(), content), list->end());
      doc->Tables.erase(std::remove_if(doc->Tables.begin(), doc->Tables.end(),
                                       [&](const auto& t) { return t->Object == content; }),
                        doc->Tables.end());
      return TValue();
    };
    return text;
  };
  *makeCursorRef = [=](const std::string& label, std::shared_ptr<TFakeText> body, TFakeObjectPtr text) {
    auto cursor = object(label);
    auto state = std::make_shared<TFakeCursorState>();
    state->Text = body;
    // A new cursor stands collapsed at the end of the text.
    state->Start = state->End = body->Body.size();
    std::weak_ptr<TFakeOfficeObject> weakText = text;
    cursor->Methods["#insert"] = [=](const TArgs& a) {
      // Read without Arg, because both callers pass exactly two values; a missing absorb flag has
      // become an empty value by then.
      insertMarker(*state, a[0].AsString(), a[1].AsBool());
      return TValue();
    };
    cursor->Methods["setString"] = [=](const TArgs& a) {
      std::string s = Arg(a, 0).AsString();
      state->Text->Body.replace(state->Start, state->End - state->Start, s);
      state->End = state->Start + s.size();
      return TValue();
    };
    cursor->Methods["getString"] = [=](const TArgs&) {
      return TValue(state->Text->Body.substr(state->Start, state->End - state->Start));
    };
    cursor->Methods["collapseToEnd"] = [=](const TArgs&) {
      state->Start = state->End;
      return TValue();
    };
    cursor->Methods["collapseToStart"] = [=](const TArgs&) {
      state->End = state->Start;
      return TValue();
    };
    cursor->Methods["isCollapsed"] = [=](const TArgs&) { return TValue(state->Start == state->End); };
    // The argument says whether to extend the selection: with Start at 1 in abcd, true selects 1
    // to 4 and false leaves both offsets at 4.
    cursor->Methods["gotoEnd"] = [=](const TArgs& a) {
      state->End = state->Text->Body.size();
      if (!Arg(a, 0).AsBool()) state->Start = state->End;
      return TValue();
    };
    cursor->Methods["gotoStart"] = [=](const TArgs& a) {
      state->Start = 0;
      if (!Arg(a, 0).AsBool()) state->End = 0;
      return TValue();
    };
    cursor->Methods["getText"] = [weakText](const TArgs&) { return TValue(TOfficeObjectPtr(weakText.lock())); };
    for (const char* m : {"getStart", "getEnd"})
      cursor->Methods[m] = [=](const TArgs&) { return TValue(object(label + "Range")); };
    // These answer true without moving the cursor, the questions such as isAtEndOfLine included; a
    // test can check the calls in the log but not a position.
    for (const char* m : {"gotoRange", "goLeft", "goRight", "goUp", "goDown", "jumpToPage", "jumpToFirstPage",
                          "jumpToLastPage", "jumpToNextPage", "jumpToPreviousPage", "jumpToStartOfPage",
                          "jumpToEndOfPage", "gotoStartOfLine", "gotoEndOfLine", "isAtStartOfLine", "isAtEndOfLine",
                          "gotoNextWord", "gotoPreviousWord", "gotoStartOfWord", "gotoEndOfWord",
                          "gotoNextSentence", "gotoPreviousSentence", "gotoStartOfSentence", "gotoEndOfSentence",
                          "gotoNextParagraph", "gotoPreviousParagraph", "gotoStartOfParagraph",
                          "gotoEndOfParagraph", "isStartOfWord", "isEndOfWord", "isStartOfSentence",
                          "isEndOfSentence", "isStartOfParagraph", "isEndOfParagraph", "insertDocumentFromURL"})
      cursor->Methods[m] = [](const TArgs&) { return TValue(true); };
    cursor->Methods["getPage"] = [](const TArgs&) { return TValue(1); };
    return cursor;
  };

  auto text = makeText("Text", d->Body);
  document->Methods["getText"] = [text](const TArgs&) { return TValue(text); };
  document->Properties["Text"] = TValue(text);

  // Shares the body with the model cursors but has its own offsets. Made while the body is empty,
  // it stands at 0 until its own calls move it.
  auto viewCursor = (*makeCursorRef)("ViewCursor", d->Body, text);
  auto window = object("Window");
  // The window's own methods refer to it without owning it (owning, they
  // would keep it for ever).
  window->Methods["setVisible"] = [window = window.get()](const TArgs& a) {
    window->Properties["#visible"] = Arg(a, 0);
    return TValue();
  };
  window->Methods["getPosSize"] = [window = window.get()](const TArgs&) {
    // The count test keeps a window whose visibility was not set from being asked for a truth
    // value; it counts as hidden and has no size.
    bool visible = window->Properties.count("#visible") && window->Properties["#visible"].AsBool();
    return TValue::Struct("com.sun.star.awt.Rectangle",
                          {{"X", 0}, {"Y", 0}, {"Width", visible ? 800 : 0}, {"Height", visible ? 600 : 0}});
  };
  auto frame = object("Frame");
  frame->Methods["getContainerWindow"] = [window](const TArgs&) { return TValue(window); };
  auto controller = object("Controller");
  controller->Methods["getViewCursor"] = [viewCursor](const TArgs&) { return TValue(viewCursor); };
  controller->Methods["getFrame"] = [frame](const TArgs&) { return TValue(frame); };
  controller->Properties["PageCount"] = 1;
  document->Methods["getCurrentController"] = [controller](const TArgs&) { return TValue(controller); };

  // Contents made by createInstance.
  document->Methods["createInstance"] = [=](const TArgs& a) -> TValue {
    std::string service = Arg(a, 0).AsString();
    const std::string prefix = "com.sun.star.text.";
    // Text services lose their prefix, so com.sun.star.text.TextFrame gives TextFrame; others keep
    // the full name, which is why the page style is compared in full below.
    std::string kind = service.rfind(prefix, 0) == 0 ? service.substr(prefix.size()) : service;
    auto content = object(kind);
    std::weak_ptr<TFakeOfficeObject> weak = content;
    // The clash test also covers tables made but not yet inserted, since they are listed already.
    // It passes over the table itself, so setting the same name again is allowed.
    content->Methods["setName"] = [weak, doc, kind](const TArgs& n) {
      auto c = weak.lock();
      // As the suite: a table's name is the document's only table of that name.
      if (kind == "TextTable")
        for (const auto& t : doc->Tables)
          if (t->Object != c && t->Name() == Arg(n, 0).AsString()) throw EOfficeError("RuntimeException");
      c->Properties["Name"] = Arg(n, 0);
      // Everything from the first bracket on is dropped before the new name is added, so a second
      // rename gives TextTable(B) and not TextTable(A)(B).
      c->Label = c->Label.substr(0, c->Label.find('(')) + "(" + Arg(n, 0).AsString() + ")";
      return TValue();
    };
    content->Methods["getName"] = [weak](const TArgs&) { return weak.lock()->Properties["Name"]; };
    if (kind == "TextTable") {
      auto table = std::make_shared<TFakeTable>();
      table->Object = content;
      // A raw pointer, because the table record owns this object and a shared one would form a
      // cycle. It holds while the record is in the document's list.
      TFakeTable* t = table.get();
      doc->Tables.push_back(table);
      // Counted after the push, so the first table is Table1.
      content->Properties["Name"] = "Table" + std::to_string(doc->Tables.size());
      auto cellLabel = [t](const std::string& cell) { return "Cell(" + t->Name() + "." + cell + ")"; };
      // Cells come into being when first reached, and the limits are the present Rows and Cols.
      // The returned pointer is the one kept in Cells, so texts written through it show in
      // CellText.
      auto cellAt = [=](int col, int row) {
        if (col < 0 || row < 0 || col >= t->Cols || row >= t->Rows)
          throw EOfficeError("IndexOutOfBoundsException");
        std::string name = FakeCellName(col, row);
        auto& cell = t->Cells[name];
        if (!cell) {
          cell = object(cellLabel(name));
          std::weak_ptr<TFakeOfficeObject> weakCell = cell;
          cell->Methods["setString"] = [weakCell](const TArgs& s) {
            weakCell.lock()->Properties["String"] = Arg(s, 0);
            return TValue();
          };
          cell->Methods["getString"] = [weakCell](const TArgs&) { return weakCell.lock()->Properties["String"]; };
        }
        return cell;
      };
      content->Methods["initialize"] = [=](const TArgs& n) {
        t->Rows = Arg(n, 0).AsInt();
        t->Cols = Arg(n, 1).AsInt();
        std::vector<TValue> separators;
        // One separator between neighbouring columns, evenly spread on a scale of 10000: three
        // columns give 3333 and 6666, one column gives none.
        for (int i = 1; i < t->Cols; ++i)
          separators.push_back(TValue::Struct("com.sun.star.text.TableColumnSeparator",
                                              {{"Position", TValue::Short(static_cast<std::int16_t>(i * 10000 / t->Cols))},
                                               {"IsVisible", true}}));
        t->Object->Properties["TableColumnSeparators"] =
            TValue::Sequence(separators, "com.sun.star.text.TableColumnSeparator");
        return TValue();
      };
      content->Methods["getCellByPosition"] = [=](const TArgs& n) {
        return TValue(cellAt(Arg(n, 0).AsInt(), Arg(n, 1).AsInt()));
      };
      content->Methods["getCellRangeByPosition"] = [=](const TArgs& n) {
        const int left = Arg(n, 0).AsInt(), top = Arg(n, 1).AsInt(), right = Arg(n, 2).AsInt(),
                  bottom = Arg(n, 3).AsInt();
        // Called for the range check, which throws for a corner outside the table; the corner
        // cells are made as a side effect.
        cellAt(left, top);
        cellAt(right, bottom);
        auto range = object("CellRange(" + t->Name() + "." + FakeCellName(left, top) + ":" +
                            FakeCellName(right, bottom) + ")");
        // The range's texts, row by row, as the suite's cell ranges take them.
        range->Methods["setDataArray"] = [=](const TArgs& a) {
          const auto& rows = Arg(a, 0).Items();
          // Both ends are inclusive: columns 0 to 2 and rows 0 to 1 need two rows of three texts.
          if (static_cast<int>(rows.size()) != bottom - top + 1) throw EOfficeError("RuntimeException: row count");
          for (int r = top; r <= bottom; ++r) {
            const auto& items = rows[static_cast<std::size_t>(r - top)].Items();
            // Tested row by row, so the rows before a wrong one are already written when the error
            // comes.
            if (static_cast<int>(items.size()) != right - left + 1) throw EOfficeError("RuntimeException: column count");
            for (int c = left; c <= right; ++c)
              cellAt(c, r)->Properties["String"] = items[static_cast<std::size_t>(c - left)].AsString();
          }
          return TValue();
        };
        // Gives rows in the shape that setDataArray takes, with each cell's value turned into
        // text. Reading makes the cells that did not exist yet.
        range->Methods["getDataArray"] = [=](const TArgs&) {
          std::vector<TValue> rows;
          for (int r = top; r <= bottom; ++r) {
            std::vector<TValue> items;
            for (int c = left; c <= right; ++c) items.push_back(cellAt(c, r)->Properties["String"].AsString());
            rows.push_back(TValue::Sequence(items, "any"));
          }
          return TValue::Sequence(rows, "[]any");
        };
        return TValue(range);
      };
      content->Methods["createCursorByCellName"] = [=](const TArgs& n) {
        std::string range = Arg(n, 0).AsString();
        auto colon = range.find(':');
        auto [c1, r1] = ParseCellName(range.substr(0, colon));
        cellAt(c1, r1);
        if (colon != std::string::npos) {
          auto [c2, r2] = ParseCellName(range.substr(colon + 1));
          cellAt(c2, r2);
        }
        auto cursor = object("TableCursor(" + t->Name() + "." + range + ")");
        auto span = std::make_shared<std::pair<std::string, std::string>>(
            range.substr(0, colon), colon == std::string::npos ? range : range.substr(colon + 1));
        cursor->Methods["gotoCellByName"] = [=](const TArgs& g) {
          auto [c, r] = ParseCellName(Arg(g, 0).AsString());
          // Checked before the span is changed, so a jump outside the table throws and leaves the
          // cursor where it was.
          cellAt(c, r);
          span->second = Arg(g, 0).AsString();
          // Extending keeps the first corner: from A1 to B2 the range name is then A1:B2; without
          // it both corners become B2.
          if (!Arg(g, 1).AsBool()) span->first = span->second;
          return TValue(true);
        };
        cursor->Methods["getRangeName"] = [=](const TArgs&) {
          return TValue(span->first == span->second ? span->first : span->first + ":" + span->second);
        };
        cursor->Methods["mergeRange"] = [=](const TArgs&) {
          if (span->first == span->second) return TValue(false);
          // A merge is only noted, in the order of the calls; the cells keep their texts and the
          // table its size.
          t->Merges.push_back(span->first + ":" + span->second);
          return TValue(true);
        };
        cursor->Methods["splitRange"] = [](const TArgs&) { return TValue(true); };
        return TValue(cursor);
      };
      auto lines = [=](const std::string& what) {
        auto l = object(what + "(" + t->Name() + ")");
        bool rows = what == "Rows";
        l->Methods["getCount"] = [=](const TArgs&) { return TValue(rows ? t->Rows : t->Cols); };
        // Only the count changes: with 3 rows, an insert of 2 gives 5 whatever the index, and
        // cells keep their names and texts.
        l->Methods["insertByIndex"] = [=](const TArgs& n) {
          (rows ? t->Rows : t->Cols) += Arg(n, 1).AsInt();
          return TValue();
        };
        l->Methods["removeByIndex"] = [=](const TArgs& n) {
          (rows ? t->Rows : t->Cols) -= Arg(n, 1).AsInt();
          return TValue();
        };
        // A row or column by its index, e.g. "Row(T0)[2]".
        l->Methods["getByIndex"] = [=](const TArgs& n) {
          const int i = Arg(n, 0).AsInt();
          if (i < 0 || i >= (rows ? t->Rows : t->Cols)) throw EOfficeError("IndexOutOfBoundsException");
          return TValue(object(what.substr(0, what.size() - 1) + "(" + t->Name() + ")[" + std::to_string(i) + "]"));
        };
        return TValue(l);
      };
      content->Methods["getRows"] = [=](const TArgs&) { return lines("Rows"); };
      content->Methods["getColumns"] = [=](const TArgs&) { return lines("Columns"); };
    }
    if (kind == "TextFrame") {
      // A frame has a text of its own, apart from BodyText, but contents inserted into it still
      // join the document's lists.
      auto frameText = std::make_shared<TFakeText>();
      auto ft = makeText("FrameText", frameText);
      content->Methods["getText"] = [ft](const TArgs&) { return TValue(ft); };
    }
    if (kind == "Bookmark") {
      content->Methods["getAnchor"] = [=](const TArgs&) {
        auto anchor = object("Anchor");
        anchor->Methods["getStart"] = [=](const TArgs&) { return TValue(object("AnchorStart")); };
        anchor->Methods["getEnd"] = [=](const TArgs&) { return TValue(object("AnchorEnd")); };
        return TValue(anchor);
      };
    }
    if (kind == "com.sun.star.style.PageStyle") {
      content->Label = "PageStyle";
      content->Properties["IsUserDefined"] = true;
    }
    for (const char* m : {"isUserDefined", "isInUse"}) {
      std::string property = std::string("I") + (m + 1);
      content->Methods[m] = [weak, property](const TArgs&) { return weak.lock()->Properties[property]; };
    }
    return TValue(content);
  };

  // Collections of named contents.
  auto named = [=](const std::string& label, std::function<std::vector<TFakeObjectPtr>()> items) {
    // The items are asked for anew in each call, so a collection handed out earlier shows contents
    // added or removed since.
    auto c = object(label);
    auto nameOf = [](const TFakeObjectPtr& o) {
      auto it = o->Properties.find("Name");
      return it == o->Properties.end() ? std::string() : it->second.AsString();
    };
    c->Methods["getCount"] = [=](const TArgs&) { return TValue(static_cast<int>(items().size())); };
    c->Methods["hasByName"] = [=](const TArgs& a) {
      for (auto& o : items())
        if (nameOf(o) == Arg(a, 0).AsString()) return TValue(true);
      return TValue(false);
    };
    c->Methods["getByName"] = [=](const TArgs& a) {
      for (auto& o : items())
        if (nameOf(o) == Arg(a, 0).AsString()) return TValue(o);
      throw EOfficeError("NoSuchElementException: " + Arg(a, 0).AsString());
    };
    c->Methods["getByIndex"] = [=](const TArgs& a) {
      auto list = items();
      int i = Arg(a, 0).AsInt();
      if (i < 0 || i >= static_cast<int>(list.size())) throw EOfficeError("IndexOutOfBoundsException");
      return TValue(list[static_cast<std::size_t>(i)]);
    };
    return c;
  };
  // Tables are kept as records, so their objects are gathered here; a table made but not inserted
  // is among them.
  auto tables = named("TextTables", [doc] {
    std::vector<TFakeObjectPtr> r;
    for (auto& t : doc->Tables) r.push_back(t->Object);
    return r;
  });
  document->Methods["getTextTables"] = [tables](const TArgs&) { return TValue(tables); };
  auto graphics = named("GraphicObjects", [doc] { return doc->Graphics; });
  document->Methods["getGraphicObjects"] = [graphics](const TArgs&) { return TValue(graphics); };
  auto frames = named("TextFrames", [doc] { return doc->Frames; });
  document->Methods["getTextFrames"] = [frames](const TArgs&) { return TValue(frames); };
  auto bookmarks = named("Bookmarks", [doc] { return doc->Bookmarks; });
  document->Methods["getBookmarks"] = [bookmarks](const TArgs&) { return TValue(bookmarks); };

  // Page styles.
  auto style = object("PageStyle(Standard)");
  d->StandardStyle = style;
  d->PageStyles.push_back(style);
  style->Properties = {{"Name", "Standard"},      {"IsUserDefined", false}, {"IsInUse", true},
                       {"Width", 21000},          {"Height", 29700},        {"IsLandscape", false},
                       {"TopMargin", 2000},       {"BottomMargin", 2000},   {"HeaderIsOn", false}};
  std::weak_ptr<TFakeOfficeObject> weakStyle = style;
  style->Methods["getName"] = [weakStyle](const TArgs&) { return weakStyle.lock()->Properties["Name"]; };
  // This text has its body in the document record, where HeaderText() reads it; the texts below
  // get separate bodies that the record does not hold.
  style->Properties["HeaderText"] = TValue(makeText("HeaderText", d->Header));
  for (const char* member : {"HeaderTextLeft", "HeaderTextRight", "FooterText", "FooterTextLeft", "FooterTextRight"})
    style->Properties[member] = TValue(makeText(member, std::make_shared<TFakeText>()));
  for (const char* m : {"isUserDefined", "isInUse"}) {
    std::string property = std::string("I") + (m + 1);
    style->Methods[m] = [weakStyle, property](const TArgs&) { return weakStyle.lock()->Properties[property]; };
  }
  auto family = named("PageStyles", [doc] { return doc->PageStyles; });
  family->Methods["insertByName"] = [doc](const TArgs& a) {
    auto s = std::dynamic_pointer_cast<TFakeOfficeObject>(Arg(a, 1).AsObject());
    s->Properties["Name"] = Arg(a, 0);
    doc->PageStyles.push_back(s);
    return TValue();
  };
  family->Methods["removeByName"] = [doc](const TArgs& a) {
    auto& l = doc->PageStyles;
    l.erase(std::remove_if(l.begin(), l.end(),
                           [&](const auto& s) { return s->Properties["Name"].AsString() == Arg(a, 0).AsString(); }),
            l.end());
    return TValue();
  };
  auto families = object("StyleFamilies");
  families->Methods["getByName"] = [family](const TArgs& a) {
    if (Arg(a, 0).AsString() != "PageStyles") throw EOfficeError("NoSuchElementException");
    return TValue(family);
  };
  document->Methods["getStyleFamilies"] = [families](const TArgs&) { return TValue(families); };
  document->Properties["StyleFamilies"] = TValue(families);

  // Printer settings.
  d->Printer = TValue::PropertyValues(
      {{"Name", "Generic Printer"},
       {"PaperOrientation", TValue::Enum("com.sun.star.view.PaperOrientation", 0)},
       {"PaperFormat", TValue::Enum("com.sun.star.view.PaperFormat", 1)},
       {"PaperSize", TValue::Struct("com.sun.star.awt.Size", {{"Width", 21000}, {"Height", 29700}})},
       {"IsBusy", false}});
  d->PagePrintSettings = TValue::PropertyValues({{"PageRows", TValue::Short(1)}, {"PageColumns", TValue::Short(1)},
                                                 {"LeftMargin", 0}, {"IsLandscape", false}});
  document->Methods["getPrinter"] = [doc](const TArgs&) { return doc->Printer; };
  document->Methods["setPrinter"] = [doc](const TArgs& a) {
    doc->Printer = Arg(a, 0);
    for (const auto& pv : doc->Printer.Items())
      if (pv.Member("Name").AsString() == "PaperOrientation") {
        bool landscape = pv.Member("Value").AsInt() == 1;
        auto& p = doc->StandardStyle->Properties;
        // The page turns only on a change: 21000 by 29700 becomes 29700 by 21000, and the same
        // orientation set again does not swap them back.
        if (p["IsLandscape"].AsBool() != landscape) {
          TValue w = p["Width"];
          p["Width"] = p["Height"];
          p["Height"] = w;
          p["IsLandscape"] = landscape;
        }
      }
    return TValue();
  };
  document->Methods["getPagePrintSettings"] = [doc](const TArgs&) { return doc->PagePrintSettings; };
  document->Methods["setPagePrintSettings"] = [doc](const TArgs& a) {
    doc->PagePrintSettings = Arg(a, 0);
    return TValue();
  };
  // Printed to a file (a "file://" URL), the file holds a line naming the
  // print, as a printer's file would hold its pages.
  auto print = [](const TArgs& a) {
    for (const auto& pv : Arg(a, 0).Items()) {
      if (pv.Member("Name").AsString() != "FileName") continue;
      const std::string url = pv.Member("Value").AsString();
      if (url.rfind("file://", 0) != 0) continue;
      std::ofstream(PathOfURL(url), std::ios::binary) << "%!PS fake print\n";
    }
    return TValue();
  };
  document->Methods["print"] = print;
  document->Methods["printPages"] = print;

  // Storing and closing.
  auto filterOf = [](const TArgs& a) {
    // The options are the second argument here; without a FilterName the stored entry ends right
    // after its separator.
    for (const auto& pv : Arg(a, 1).Items())
      if (pv.Member("Name").AsString() == "FilterName") return pv.Member("Value").AsString();
    return std::string();
  };
  document->Methods["storeAsURL"] = [=](const TArgs& a) {
    self->stored_.push_back(Arg(a, 0).AsString() + "|" + filterOf(a));
    // Storing under a new address makes it the document's own; storeToURL below notes the store
    // but leaves the URL alone.
    document->Properties["URL"] = Arg(a, 0);
    return TValue();
  };
  document->Methods["storeToURL"] = [=](const TArgs& a) {
    self->stored_.push_back(Arg(a, 0).AsString() + "|" + filterOf(a));
    return TValue();
  };
  std::weak_ptr<TFakeOfficeObject> weakDocument = document;
  document->Methods["close"] = [self, weakDocument](const TArgs&) {
    auto& l = self->documents_;
    // The document leaves the enumeration and the frame count; closing it a second time changes
    // nothing.
    l.erase(std::remove(l.begin(), l.end(), weakDocument.lock()), l.end());
    return TValue();
  };
  document->Methods["getURL"] = [weakDocument](const TArgs&) { return weakDocument.lock()->Properties["URL"]; };
  document->Methods["supportsService"] = [](const TArgs& a) {
    return TValue(Arg(a, 0).AsString() == "com.sun.star.text.TextDocument");
  };
  document->Methods["isModified"] = [](const TArgs&) { return TValue(true); };
  document->Methods["setModified"] = [](const TArgs&) { return TValue(); };
  document->Methods["refresh"] = [](const TArgs&) { return TValue(); };
  // A count and not a flag, because locks nest: two locks need two unlocks.
  auto locks = std::make_shared<int>(0);
  document->Methods["lockControllers"] = [locks](const TArgs&) {
    ++*locks;
    return TValue();
  };
  document->Methods["unlockControllers"] = [locks](const TArgs&) {
    if (*locks > 0) --*locks;
    return TValue();
  };
  document->Methods["hasControllersLocked"] = [locks](const TArgs&) { return TValue(*locks > 0); };

  // Number formats.
  auto formats = object("NumberFormats");
  formats->Methods["queryKey"] = [doc](const TArgs& a) {
    auto it = doc->NumberFormats.find(Arg(a, 0).AsString());
    // A format that has not been added gives -1, while the keys from addNew start at 100.
    return TValue(it == doc->NumberFormats.end() ? -1 : it->second);
  };
  formats->Methods["addNew"] = [doc](const TArgs& a) {
    // The key follows from the number of formats already held: the first gets 100, a second,
    // different one 101.
    int key = 100 + static_cast<int>(doc->NumberFormats.size());
    doc->NumberFormats[Arg(a, 0).AsString()] = key;
    return TValue(key);
  };
  document->Methods["getNumberFormats"] = [formats](const TArgs&) { return TValue(formats); };

  // Search.
  document->Methods["createSearchDescriptor"] = [=](const TArgs&) { return TValue(object("SearchDescriptor")); };
  document->Methods["createReplaceDescriptor"] = [=](const TArgs&) { return TValue(object("ReplaceDescriptor")); };
  // Searches find nothing, whatever the body holds: both find calls give an empty value and
  // replaceAll reports 0.
  document->Methods["findFirst"] = [](const TArgs&) { return TValue(); };
  document->Methods["findNext"] = [](const TArgs&) { return TValue(); };
  document->Methods["replaceAll"] = [](const TArgs&) { return TValue(0); };
  return document;
}

}  // namespace orb
