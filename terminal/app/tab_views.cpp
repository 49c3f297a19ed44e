#include "terminal/app/tab_views.h"

#include <QTimer>
#include <functional>

#include "terminal/app/tab_als_view.h"
#include "terminal/app/tab_joints_view.h"
#include "terminal/app/tab_magnet_view.h"
#include "terminal/app/tab_markers_view.h"
#include "terminal/app/tab_saut_view.h"
#include "terminal/app/tab_spectrum_view.h"
#include "terminal/app/tab_trc_view.h"
#include "terminal/core/term_engine.h"

namespace orb {

TTabViews::TTabViews(TTerminalEngine& Engine, IUserPrompts& Prompts, IDispatcher* Dispatcher)
    : fEngine(Engine),
      fTabs(std::make_unique<TLiveTabs>(Engine.Sets(), Engine.Modes(), Engine.Wagon(), Engine.Saut(), Prompts,
                                        Dispatcher)),
      fGuard(std::make_unique<QObject>()) {
  TLiveTabs& t = *fTabs;
  t.Clock = [&Engine] { return Engine.CurrentTime(); };
  t.OnMarkersError = [&Prompts](const std::string& Error) { Prompts.ShowWarning("Метки оператора", Error); };
  // Every new or deleted operator marker is a journal line with its number.
  t.OnLabelUser = [&Engine] { Engine.Journal().SetLabelUser(); };
  // What a tab could not show goes to the journal as a processing failure.
  auto journal = [&Engine](const std::string& Place, const std::string& Text) {
    Engine.Journal().ExceptToProtocol(pesDataProcessing, petException, Place, Text);
  };
  t.Als().Ports.Journal = journal;
  t.Saut().Ports.Journal = journal;
  t.Joints().Ports.Journal = journal;
  // The joint receiver's self-test, once per capture: the memo and the journal.
  t.Joints().SelfTestReport = [&Engine](const TJLS2_Inf&) {
    for (const std::string& line : DescribeUOISSelfTest(Engine.Sets())) Engine.AddInfo(line);
    Engine.Journal().DrawUOR_VSK();
  };
  t.Joints().EarlyDevice = [&Engine] { return IsEarlyUOISDevice(Engine.Sets().ORB_MNum); };
  t.Magnet().OnSendSynWord = [&Engine] { Engine.SendSynchroniserWord(); };
  TModes& modes = Engine.Modes();
  fAls = new TTabALSView(t.Als(), Engine.Sets(), modes);
  fAls->OnSendWords = [&Engine] { Engine.SendWordsOfManage(); };
  // The legend writes the modes only: the settings file stays open for the
  // writes that follow (the close among them).
  fAls->OnModesChanged = [&Engine] {
    JournalledCommand(Engine.Journal(), "записи файла настроек", [&Engine] { Engine.Settings().SaveModes(); });
  };
  t.Joints().SaveSettings = [&Engine] {
    JournalledCommand(Engine.Journal(), "записи файла настроек", [&Engine] { Engine.Settings().SaveSetsGeneral(); });
  };
  fTrc = new TTabTRCView(t.Trc());
  fSaut = new TTabSAUTView(t.Saut(), modes);
  fJoints = new TTabJointsView(t.Joints(), Engine.Sets(), modes);
  fSpectrum = new TTabSpectrumView(t.Spectrum());
  fMagnet = new TTabMagnetView(t.Magnet(), modes);
  fMagnet->PauseDown = [&Engine] { return Engine.RecordPaused(); };
  fMarkers = new TTabMarkersView(t.Markers());
  // The sheets in the window's order.
  fViews = {{fAls, " АЛС "},         {fTrc, " ТРЦ "},       {fSaut, " САУТ "}, {fMagnet, "Магн. поле"},
            {fJoints, " Изо. стыки "}, {fSpectrum, "Спектр"}, {fMarkers, " Метки "}};
  for (const TTabViewEntry& e : fViews) fLive.emplace_back(e.View);
  t.OnChanged = [this] { Schedule(); };
  Engine.Subscribe(fTabs.get());
}

TTabViews::~TTabViews() {
  fEngine.Unsubscribe(fTabs.get());
  fTabs->OnChanged = nullptr;
  fGuard.reset();
  for (QPointer<TTabView>& v : fLive) delete v.data();
}

void TTabViews::Schedule() {
  if (fPending) return;
  fPending = true;
  QTimer::singleShot(0, fGuard.get(), [this] {
    fPending = false;
    Refresh();
  });
}

void TTabViews::Refresh() {
  for (QPointer<TTabView>& v : fLive)
    if (v && v->isVisible()) v->Refresh();
}

}  // namespace orb
