// The main window's rules that do not need widgets: which pages, panels and
// chart signals the selected signals offer, the two chart-signal selectors,
// the command buttons' states, the caption and the status line.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "viewer/core/viewer_settings.h"

namespace orb {

// Signal pages in their order.
enum TSignalPage { pgALS = 0, pgTRC, pgSAUT, pgMagnet, pgSpectrum, pgGeo, pgRC, pgJoints };
inline constexpr int kSignalPages = 8;
const char* SignalPageCaption(int Page);

// Caption and font colour (R, G, B) of a chart-signal kind.
struct TDrawSignalLook {
  const char* Caption;
  int R, G, B;
};
const TDrawSignalLook& DrawSignalLook(TDrawSignal s);

struct TMainLayout {
  std::array<bool, kSignalPages> PageVisible{};
  int ActivePage = 0;
  bool ALSENPanel = false;      // page "АЛС"
  bool ALSENPhaseButton = false;
  bool RCPanelALSEN = false, RCPanelTRC = false, RCPanelMagnet = false, RCPanelALSN = false;
  bool MagnetPanelOnTop = false;
  std::vector<TDrawSignal> LeftMenu, RightMenu;
};

TMainLayout ComputeMainLayout(const TSelectedSignals& S, int TypeWagon, bool Debug, bool HasNonEmptyRoute,
                              bool ShowGeo);
bool SignalAvailable(TDrawSignal s, const TSelectedSignals& S, int TypeWagon);
// The menu item of a kind; when none matches: left item 0, right item 1 when
// the menu has more than one item, else item 0.
int FindSignalMenuItem(const std::vector<TDrawSignal>& Menu, TDrawSignal Kind, bool Right);

// The two selectors: one kind cannot be on both sides.
class TSignalSelectors {
 public:
  void SetMenus(std::vector<TDrawSignal> Left, std::vector<TDrawSignal> Right);
  // Chooses the item of the menu; the other menu's item of that kind is
  // disabled, the one chosen before enabled again. Returns the kind.
  TDrawSignal Choose(bool Right, int Item);
  TDrawSignal Left() const { return fLeft; }
  TDrawSignal RightSignal() const { return fRight; }
  bool ItemEnabled(bool Right, int Item) const;
  const std::vector<TDrawSignal>& Menu(bool Right) const { return Right ? fRightMenu : fLeftMenu; }

 private:
  std::vector<TDrawSignal> fLeftMenu, fRightMenu;
  TDrawSignal fLeft = dwsgnlALSN, fRight = dwsgnlNull;
};

// "<program> (<version>)    [<trip folder without its trailing delimiter>]".
std::string MainCaption(const std::string& ProgramName, const std::string& Version, const std::string& TripFolder);

// The status line: two blanks and the trimmed text, changed only when the
// trimmed text differs; every call repaints.
class TStatusLine {
 public:
  void ShowInfo(const std::string& Info);
  void ClearInfo() { fText.clear(); ++fRepaints; }
  const std::string& Text() const { return fText; }
  int Repaints() const { return fRepaints; }

 private:
  std::string fText;
  int fRepaints = 0;
};

struct TCommandButtons {
  bool OpenRoad = false, Protocol = false, PK = false;
};
// Protocol needs a route that is not the empty session route; the coil
// buttons a trip of car type 0 or 1.
TCommandButtons ControlButtonsEnabled(bool Enabled, bool HasNonEmptyRoute, unsigned TripTypeVagon);

}  // namespace orb
