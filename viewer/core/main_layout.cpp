/*
 * Turns the selected signals, the car type and a few flags into page, panel and menu states.
 * ComputeMainLayout filters the chart kinds through SignalAvailable into a left and a right menu,
 * the form TSignalSelectors takes. The selectors then work by item number in those menus, so
 * SetMenus has to come before Choose. The table lookups, the caption and the status line stand
 * apart from this.
 */
#include "viewer/core/main_layout.h"

#include "platform/format.h"

namespace orb {

namespace {
// Indexed by TSignalPage, so the order must follow the enum: pgSpectrum is 4 and gives "Спектр".
const char* kPages[kSignalPages] = {"АЛС", "ТРЦ", "САУТ", "Магн. поле", "Спектр", "Геогр. координаты", "  РЦ",
                                    "Изостыки"};
// Indexed by DrawSignalFromInt, so a row moved or left out gives other kinds the wrong caption and
// colour.
const TDrawSignalLook kLooks[] = {{"АЛСН", 0, 0, 128},   {"АЛС-ЕН", 0, 64, 64},   {"ТРЦ", 64, 108, 149},
                                  {"МАГН.", 64, 0, 128}, {"СКОР.", 211, 132, 44}, {"--", 0, 0, 0}};
}  // namespace

const char* SignalPageCaption(int Page) { return Page >= 0 && Page < kSignalPages ? kPages[Page] : ""; }

const TDrawSignalLook& DrawSignalLook(TDrawSignal s) { return kLooks[DrawSignalFromInt(s)]; }

bool SignalAvailable(TDrawSignal s, const TSelectedSignals& S, int T) {
  switch (s) {
    case dwsgnlALSN: return T != TypeWagonTOLM;
    case dwsgnlALSEN: return S.ALSEN;
    case dwsgnlTRC: return S.TRC;
    case dwsgnlMagnet: return S.Magnet;
    default: return true;
  }
}

TMainLayout ComputeMainLayout(const TSelectedSignals& S, int T, bool Debug, bool HasNonEmptyRoute, bool ShowGeo) {
  TMainLayout l;
  const bool tolm = T == TypeWagonTOLM;
  l.ActivePage = tolm ? pgMagnet : pgALS;
  l.PageVisible[pgALS] = !tolm;
  l.PageVisible[pgSAUT] = S.SAUT;
  l.PageVisible[pgMagnet] = S.Magnet;
  l.PageVisible[pgTRC] = S.TRC;
  l.PageVisible[pgSpectrum] = S.Spectrum;
  l.PageVisible[pgJoints] = Debug && !tolm;
  l.PageVisible[pgRC] = HasNonEmptyRoute;
  l.PageVisible[pgGeo] = ShowGeo;
  l.ALSENPanel = S.ALSEN && !tolm;
  l.ALSENPhaseButton = S.ALSEN;
  l.RCPanelALSEN = S.ALSEN;
  l.RCPanelTRC = S.TRC;
  l.RCPanelMagnet = S.Magnet;
  l.RCPanelALSN = !tolm;
  l.MagnetPanelOnTop = tolm;
  // Relies on the kinds being consecutive values. Kinds after dwsgnlSpeed go to the right menu
  // only, so the left one does not offer dwsgnlNull.
  for (int k = dwsgnlALSN; k <= dwsgnlNull; ++k) {
    const auto s = static_cast<TDrawSignal>(k);
    if (!SignalAvailable(s, S, T)) continue;
    if (k <= dwsgnlSpeed) l.LeftMenu.push_back(s);
    l.RightMenu.push_back(s);
  }
  return l;
}

int FindSignalMenuItem(const std::vector<TDrawSignal>& Menu, TDrawSignal Kind, bool Right) {
  for (std::size_t i = 0; i < Menu.size(); ++i)
    if (Menu[i] == Kind) return static_cast<int>(i);
  // For an empty menu this still gives 0, which Choose then rejects as out of range.
  return Right && Menu.size() > 1 ? 1 : 0;
}

void TSignalSelectors::SetMenus(std::vector<TDrawSignal> Left, std::vector<TDrawSignal> Right) {
  fLeftMenu = std::move(Left);
  fRightMenu = std::move(Right);
}

TDrawSignal TSignalSelectors::Choose(bool Right, int Item) {
  const auto& menu = Menu(Right);
  // A bad item leaves the choice as it was and returns it.
  if (Item < 0 || Item >= static_cast<int>(menu.size())) return Right ? fRight : fLeft;
  (Right ? fRight : fLeft) = menu[Item];
  return menu[Item];
}

bool TSignalSelectors::ItemEnabled(bool Right, int Item) const {
  const auto& menu = Menu(Right);
  if (Item < 0 || Item >= static_cast<int>(menu.size())) return false;
  return menu[Item] != (Right ? fLeft : fRight);
}

std::string MainCaption(const std::string& ProgramName, const std::string& Version, const std::string& TripFolder) {
  std::string folder = TripFolder;
  if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return Format("%S (%S)    [%S]", {ProgramName, Version, folder});
}

void TStatusLine::ShowInfo(const std::string& Info) {
  const std::string t = Trim(Info);
  // fText carries the two blanks, so it is trimmed before comparing; otherwise equal texts would
  // look different.
  if (t != Trim(fText)) fText = "  " + t;
  ++fRepaints;
}

TCommandButtons ControlButtonsEnabled(bool Enabled, bool HasNonEmptyRoute, unsigned TripTypeVagon) {
  return {Enabled, Enabled && HasNonEmptyRoute, Enabled && TripTypeVagon <= 1};
}

}  // namespace orb
