// The recording office: a fake of the office suite for unit tests.
//
// It records every call that reaches it, in order, as readable lines
// ("Document.createInstance(\"com.sun.star.text.TextTable\")",
// "ViewCursor.CharHeight := float 12", "Table(P0).TableColumnSeparators"),
// and keeps just enough of a Writer document to answer the wrappers: text
// bodies with cursors (a selection that setString replaces), tables with
// cells, merges, rows, columns and column separators, graphic objects, text
// frames, bookmarks and fields, the page styles (one "Standard" A4 portrait
// style with header and footer texts), the printer settings, the graphic
// provider, locale data and number formats. Properties are kept per object as
// written; a property never written reads as empty.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/office/office_bridge.h"

namespace orb {

class TRecordingOffice;

// One object of the fake suite.
class TFakeOfficeObject : public IOfficeObject, public std::enable_shared_from_this<TFakeOfficeObject> {
 public:
  using TMethod = std::function<TOfficeValue(const TOfficeArgs&)>;
  TFakeOfficeObject(TRecordingOffice& office, std::string label) : Label(std::move(label)), office_(office) {}

  TOfficeValue Invoke(const std::string& method, const TOfficeArgs& args) override;
  TOfficeValue GetProperty(const std::string& name) override;
  void SetProperty(const std::string& name, const TOfficeValue& value) override;

  // The name the object has in the recorded lines.
  std::string Label;
  std::map<std::string, TOfficeValue> Properties;
  std::map<std::string, TMethod> Methods;
  // Called after a property was written.
  std::function<void(const std::string& name, const TOfficeValue& value)> OnSet;
  // Properties whose write fails with the given message.
  std::map<std::string, std::string> FailingWrites;

 private:
  TRecordingOffice& office_;
};
using TFakeObjectPtr = std::shared_ptr<TFakeOfficeObject>;

// A table of the fake document.
struct TFakeTable {
  TFakeObjectPtr Object;
  int Rows = 0;
  int Cols = 0;
  std::map<std::string, TFakeObjectPtr> Cells;  // by cell name ("A1")
  std::vector<std::string> Merges;              // merged ranges in order ("A1:C1")
  std::string Name() const;
  // The text of a cell; "" when never written.
  std::string CellText(const std::string& cellName) const;
};

class TRecordingOffice : public IOfficeBridge {
 public:
  TRecordingOffice();
  ~TRecordingOffice() override;

  TOfficeObjectPtr ServiceManager() override;

  // When set, ServiceManager() fails with this message (no suite).
  std::string ConnectError;
  // A method call whose recorded line holds one of these texts fails with
  // the message given (after it was recorded), as the suite's errors do.
  std::map<std::string, std::string> FailingCalls;

  // The recorded lines, in call order.
  const std::vector<std::string>& Calls() const { return calls_; }
  // The lines that start with the label prefix given ("Table(P0)", "ViewCursor").
  std::vector<std::string> CallsOf(const std::string& labelPrefix) const;
  void ClearCalls() { calls_.clear(); }
  void Record(const std::string& line) { calls_.push_back(line); }

  // The documents loaded so far (the last one is the current document).
  const std::vector<TFakeObjectPtr>& Documents() const { return documents_; }
  // Tables of the current document, in insertion order.
  const std::vector<std::shared_ptr<TFakeTable>>& Tables() const;
  // A table by its name; nullptr when there is none.
  std::shared_ptr<TFakeTable> Table(const std::string& name) const;
  // The text of the current document's body: written text, with inserted
  // contents as markers ("[TextTable]", "[PageNumber]", "[TextGraphicObject]" ...).
  std::string BodyText() const;
  // The text of the first page style's header.
  std::string HeaderText() const;
  // The "Standard" page style of the current document.
  TFakeObjectPtr PageStyle() const;
  // Objects of the current document by kind.
  TFakeObjectPtr GraphicObject(const std::string& name) const;
  // URLs and filters passed to storeAsURL/storeToURL, as "URL|FilterName".
  const std::vector<std::string>& Stored() const { return stored_; }
  // Open frames of the suite besides the fake's documents (for CloseDocument).
  int ExtraFrames = 0;
  bool Terminated = false;

  struct TDocument;

 private:
  friend class TFakeOfficeObject;
  TFakeObjectPtr MakeDocument(const std::string& url);

  std::vector<std::string> calls_;
  std::vector<TFakeObjectPtr> documents_;
  std::vector<std::shared_ptr<TDocument>> docs_;
  std::vector<std::string> stored_;
  TFakeObjectPtr manager_;
  TFakeObjectPtr desktop_;
};

}  // namespace orb
