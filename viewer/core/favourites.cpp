/*
 * Finds which control of the window lies under a point and composes the texts for its capture.
 * CollectCaptureCandidates filters the controls, ControlAtPoint searches that list, and
 * ControlRectInForm gives the rectangle by adding up offsets along the Parent links.
 * CreateControlDescription builds the lines of text, and SuggestImageFileName picks its parts from
 * them by position, so the two must change together.
 */
#include "viewer/core/favourites.h"

#include "platform/cp1251.h"
#include "platform/file_operations.h"
#include "platform/format.h"
#include "platform/string_list.h"

namespace orb {

namespace {

// The text from its Index-th character on (1-based, as the texts count).
std::string FromChar(const std::string& s, std::size_t Index) {
  return Index == 0 || Index > Utf8Length(s) ? std::string() : Utf8Mid(s, Index - 1);
}

bool InClasses(const std::string& ClassName, const std::string& Classes) {
  // An empty list of classes admits every control.
  if (Classes.empty()) return true;
  for (const std::string& c : ParseDelimitedText(Classes, ',', '"', false))
    if (c == ClassName) return true;
  return false;
}

}  // namespace

int ControlLeftIn(const TControlNode& Control, const TControlNode* Ancestor) {
  if (&Control == Ancestor) return 0;
  int x = 0;
  // The Ancestor's own Left is not added. With a null Ancestor, or one that is not on the parent
  // chain, the sum runs up to the root.
  for (const TControlNode* c = &Control; c && c != Ancestor; c = c->Parent) x += c->Left;
  return x;
}

int ControlTopIn(const TControlNode& Control, const TControlNode* Ancestor) {
  if (&Control == Ancestor) return 0;
  int y = 0;
  for (const TControlNode* c = &Control; c && c != Ancestor; c = c->Parent) y += c->Top;
  return y;
}

bool VisibleUpTo(const TControlNode& Control, const TControlNode* Ancestor) {
  for (const TControlNode* c = &Control; c; c = c->Parent) {
    // Tested before the stop at Ancestor, so a hidden Ancestor also makes the control count as
    // hidden.
    if (!c->Visible) return false;
    if (c == Ancestor) break;
  }
  return true;
}

TPixelRect ControlRectInForm(const TControlNode& Control, bool InWindow, const TControlNode& Form) {
  TPixelRect r;
  if (&Control == &Form) {
    r = {0, 0, Form.Width, Form.Height};
    return r;
  }
  r.Left = ControlLeftIn(Control, &Form);
  r.Top = ControlTopIn(Control, &Form);
  r.Right = r.Left + Control.Width;
  r.Bottom = r.Top + Control.Height;
  if (InWindow) {
    const int dx = (Form.Width - Form.ClientWidth) / 2;
    // The caption comes off before the borders are halved: Height 634 and ClientHeight 600 give
    // (34 - 18) / 2 + 18 = 26.
    const int dy = (Form.Height - Form.ClientHeight - 18) / 2 + 18;
    r = {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
  }
  return r;
}

std::vector<const TControlNode*> CollectCaptureCandidates(const std::vector<const TControlNode*>& Controls,
                                                          const TControlNode& Form, const std::string& Classes,
                                                          const TControlNode* MainForm, bool NeedKeyword) {
  std::vector<const TControlNode*> out;
  for (auto it = Controls.rbegin(); it != Controls.rend(); ++it) {
    const TControlNode& c = **it;
    if (!c.Windowed || !InClasses(c.ClassName, Classes)) continue;
    if (NeedKeyword && c.Keyword.empty()) continue;
    if (!VisibleUpTo(c, &Form) || c.Name.empty()) continue;
    out.push_back(&c);
  }
  if (MainForm) out.push_back(MainForm);
  return out;
}

const TControlNode* ControlAtPoint(int X, int Y, const TControlNode& Form,
                                   const std::vector<const TControlNode*>& Candidates) {
  for (const TControlNode* c : Candidates) {
    if (c == &Form || !c->Windowed || c->Name.empty() || !VisibleUpTo(*c, nullptr)) continue;
    const TPixelRect r = ControlRectInForm(*c, false, Form);
    // Right and bottom edges are exclusive, so a point on the border of two adjoining controls
    // belongs to one of them only.
    if (X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom) return c;
  }
  return &Form;
}

std::string KeywordToTitle(const std::string& Keyword) {
  std::vector<std::string> words;
  std::string cur;
  for (char c : Keyword) {
    if (c == ' ') {
      if (!cur.empty()) words.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) words.push_back(cur);
  if (words.empty()) return "";
  std::string& w = words.front();
  // Empty words are never stored, so n is at least 1 and n - 1 cannot wrap.
  const std::size_t n = Utf8Length(w);
  const std::string last = Utf8Mid(w, n - 1);
  // Only the first word changes its ending, and only from these two letters: "окно программы" just
  // gets its capital.
  if (last == "у") w = Utf8Left(w, n - 1) + "а";
  else if (last == "ю") w = Utf8Left(w, n - 1) + "я";
  w = AnsiUpperCase(Utf8Left(w, 1)) + Utf8Mid(w, 1);
  std::string out;
  for (const auto& x : words) {
    if (!out.empty()) out += ' ';
    out += x;
  }
  return out;
}

std::vector<std::string> CreateControlDescription(const TCaptureContext& C) {
  std::vector<std::string> d;
  d.push_back(Format("%S %S (%S)", {C.DeviceName, kProgramTitle, C.Version}));
  d.push_back(KeywordToTitle(C.Keyword));
  if (C.TripFolder.empty()) return d;
  d.push_back(Format("%S: %S", {"Поездка", C.TripFolder}));
  // Without this line or the speed line the description has fewer than 6 items, and
  // SuggestImageFileName returns an empty name for a loaded trip.
  if (!C.RCName.empty()) d.push_back(Format("Текущая рельсовая цепь: %S", {C.RCName}));
  if (C.SelectOrdinateP) d.push_back(Format("Текущая ордината: %S", {C.OrdinateText}));
  else d.push_back(Format("Текущая ордината: %4.3F км", {C.Ordinate}));
  // From m/s to km/h: 20 becomes 72.
  if (C.HasNavLine) d.push_back(Format("Скорость проследования: %3.2F км/ч", {C.Speed * 3.6}));
  return d;
}

std::string SuggestImageFileName(const std::vector<std::string>& Description) {
  std::string name;
  if (Description.size() == 2) {
    name = std::string(kProgramTitle) + " " + Description[1];
  } else if (Description.size() == 6) {
    // The trip after "Поездка: ", the title, the ordinate after "Текущая ордината:".
    name = FromChar(Description[2], 10) + " " + Description[1] + FromChar(Description[4], 18);
  }
  return ReplaceBadFileChars(name);
}

}  // namespace orb
