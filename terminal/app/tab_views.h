// The terminal's live tab views over the engine: the tab models (TLiveTabs)
// subscribed to the engine's frames and one view per tab, with its page
// title. The views are refreshed after the engine's frames, at most once per
// turn of the event loop, and only while shown (a view shown again catches
// up at once).
//
//   TTabViews tabs(engine, prompts);
//   for (const TTabViewEntry& e : tabs.Views()) window.AddTabForm(e.View, e.Title);
#pragma once

#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include "terminal/app/tab_base_view.h"
#include "terminal/core/tab_live.h"

namespace orb {

class TTerminalEngine;
class TTabALSView;
class TTabTRCView;
class TTabSAUTView;
class TTabJointsView;
class TTabSpectrumView;
class TTabMagnetView;
class TTabMarkersView;

struct TTabViewEntry {
  TTabView* View = nullptr;
  QString Title;
};

class TTabViews {
 public:
  // The views are made without a parent: whoever shows them (the docker of
  // the main window) takes them. They show the models of this object and go
  // with it, wherever they are then.
  // Dispatcher: the program's (the end of a marker clip's playback); may be null.
  TTabViews(TTerminalEngine& Engine, IUserPrompts& Prompts, IDispatcher* Dispatcher = nullptr);
  ~TTabViews();
  TTabViews(const TTabViews&) = delete;
  TTabViews& operator=(const TTabViews&) = delete;

  TLiveTabs& Tabs() { return *fTabs; }
  // In page order: " АЛС ", " ТРЦ ", " САУТ ", "Магн. поле", " Изо. стыки ",
  // "Спектр", " Метки ".
  const std::vector<TTabViewEntry>& Views() const { return fViews; }

  TTabALSView* Als() const { return fAls; }
  TTabTRCView* Trc() const { return fTrc; }
  TTabSAUTView* Saut() const { return fSaut; }
  TTabJointsView* Joints() const { return fJoints; }
  TTabSpectrumView* Spectrum() const { return fSpectrum; }
  TTabMagnetView* Magnet() const { return fMagnet; }
  TTabMarkersView* Markers() const { return fMarkers; }

  // Refreshes the shown views now.
  void Refresh();

  // The views refresh once the loop is free (a pause switched, a frame shown).
  void Schedule();

 private:
  TTerminalEngine& fEngine;
  std::unique_ptr<TLiveTabs> fTabs;
  std::vector<TTabViewEntry> fViews;
  std::vector<QPointer<TTabView>> fLive;  // the views not yet gone
  std::unique_ptr<QObject> fGuard;  // the views' life line (queued refreshes)
  bool fPending = false;
  TTabALSView* fAls = nullptr;
  TTabTRCView* fTrc = nullptr;
  TTabSAUTView* fSaut = nullptr;
  TTabJointsView* fJoints = nullptr;
  TTabSpectrumView* fSpectrum = nullptr;
  TTabMagnetView* fMagnet = nullptr;
  TTabMarkersView* fMarkers = nullptr;
};

}  // namespace orb
