// Favourites: the parts of the viewer's window a user can capture (charts,
// panels, grids, lists, page controls that carry a help keyword), their
// rectangles in the window, and the description that goes with a capture.
// The window's widgets are handed in as a tree of plain nodes.
#pragma once

#include <string>
#include <vector>

#include "viewer/core/captured_images.h"

namespace orb {

// A control of the window as the capture sees it.
struct TControlNode {
  std::string Name;
  std::string ClassName;  // "TChart", "TPanel", "TStringGrid", "TListBox", "TPageControl", …
  std::string Keyword;    // the help keyword; empty: none
  int Left = 0, Top = 0, Width = 0, Height = 0;  // in the parent
  bool Visible = true;
  bool Windowed = true;
  const TControlNode* Parent = nullptr;
  // A form: the size of its client area.
  bool IsForm = false;
  int ClientWidth = 0, ClientHeight = 0;
};

// The candidate classes, as one comma text of quoted names.
inline constexpr const char* kCaptureClasses = "\"TChart\",\"TPanel\",\"TStringGrid\",\"TListBox\",\"TPageControl\"";
inline constexpr const char* kMainWindowKeyword = "окно программы";
inline constexpr const char* kFavouritesCaption = "Добавить в избранное ";
inline constexpr const char* kProgramTitle = "Анализатор РЦ";

int ControlLeftIn(const TControlNode& Control, const TControlNode* Ancestor);
int ControlTopIn(const TControlNode& Control, const TControlNode* Ancestor);
bool VisibleUpTo(const TControlNode& Control, const TControlNode* Ancestor);
// In the form's client coordinates; with InWindow moved into its window
// coordinates (equal borders and an 18-pixel caption).
TPixelRect ControlRectInForm(const TControlNode& Control, bool InWindow, const TControlNode& Form);

// The candidates among the form's controls, last first; the main form at
// the end when asked.
std::vector<const TControlNode*> CollectCaptureCandidates(const std::vector<const TControlNode*>& Controls,
                                                          const TControlNode& Form, const std::string& Classes,
                                                          const TControlNode* MainForm, bool NeedKeyword);
// The first candidate whose rectangle holds the point (client coordinates of
// the form); the form itself when none does.
const TControlNode* ControlAtPoint(int X, int Y, const TControlNode& Form,
                                   const std::vector<const TControlNode*>& Candidates);

// "таблицу параметров" → "Таблица параметров".
std::string KeywordToTitle(const std::string& Keyword);

// What the description of a capture is made of.
struct TCaptureContext {
  std::string DeviceName, Version, Keyword;
  std::string TripFolder;  // the loaded trip's folder name; empty: none
  std::string RCName;      // the current rail circuit's full name; empty: none
  bool SelectOrdinateP = false;
  std::string OrdinateText;  // km-picket text (with SelectOrdinateP)
  double Ordinate = 0;       // km
  bool HasNavLine = false;
  double Speed = 0;  // m/s of the position's rail circuit
};
std::vector<std::string> CreateControlDescription(const TCaptureContext& C);
// From the last capture's description: 2 items "Анализатор РЦ <title>", 6
// items "<trip> <title> <ordinate>", else "". Characters unfit for a file
// name are replaced.
std::string SuggestImageFileName(const std::vector<std::string>& Description);

}  // namespace orb
