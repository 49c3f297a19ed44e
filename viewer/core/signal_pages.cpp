/*
 * Routes a navigation position to the chart and grid code of the current page. Drawing and grid
 * filling are separate passes over the same position, and either can be called alone. SetSignals
 * has to run when the trip's signals change, since it drops state belonging to the previous ones.
 */
#include "viewer/core/signal_pages.h"

namespace orb {

using namespace analysis;

TSignalPages::TSignalPages(const TInfoDB& Trip, TViewerSettings& Settings)
    : Osc(Trip, Settings),
      TRC(Trip),
      SAUT(Trip, Settings),
      Magnet(Trip, Settings, fSignals),
      SOIS(Trip, fSignals),
      RC(Trip, Settings, fSignals),
      Grids(Trip, Settings),
      Sliders(Settings.SelectModes),
      fTrip(Trip),
      fSettings(Settings) {
  // Puts the sliders at the stored modes, since their built-in positions know nothing of the
  // settings.
  Sliders.ApplySpectrumModes();
}

void TSignalPages::SetSignals(ITripSignals* Signals, int DataCount) {
  fSignals = Signals;
  Osc.Signals = Signals;
  Osc.DataCount = DataCount;
  // The readers may still hold data read through the previous signals.
  Magnet.Reader.Forget();
  RC.Reader.Forget();
  // The index points into the trip's SAUT list and would name an unrelated point after a change.
  SAUTIndex = -1;
  // What the grids showed of the trip before is gone.
  Grids.ClearPointGrids();
}

void TSignalPages::DrawOscillogramsAndGrids(int Page, const TPosition& P) {
  DrawOscillograms(Page, P);
  DrawGrids(Page, P);
}

int TSignalPages::SelectSAUTByNavigation(double Distance) {
  SAUTIndex = NearestSAUTPoint(fTrip, Distance);
  return SAUTIndex;
}

void TSignalPages::DrawOscillograms(int Page, const TPosition& P) {
  switch (Page) {
    case pgALS: Osc.DrawOsc(P.Record); break;
    case pgTRC: TRC.Draw(P.Distance); break;
    // The nearest point is also stored in SAUTIndex before drawing; -1 is passed on when the trip
    // has none.
    case pgSAUT: SAUT.Draw(SelectSAUTByNavigation(P.Distance)); break;
    case pgMagnet: Magnet.Draw(P.Distance); break;
    case pgSpectrum: Osc.DrawOscSpectrum(P.Record); break;
    case pgRC: RC.Draw(P.Record); break;
    case pgJoints: SOIS.Draw(P.Distance); break;
    default: break;  // the geographic page has its grid only
  }
}

void TSignalPages::DrawGrids(int Page, const TPosition& P) {
  // The headers follow the settings (the ordinate's kind, the unit of the
  // times), which the options dialog may have changed.
  Grids.SetPointGridHeaders();
  Grids.FillPositionRow(P.Record, P.Scheme);
  switch (Page) {
    case pgALS:
      Grids.FillALSNPointGrids(P.Record);
      if (fSettings.SelectedSignals.ALSEN) Grids.FillALSENPointGrid(P.Record);
      break;
    case pgTRC: Grids.FillTRCGrid(P.Record, P.Distance); break;
    case pgGeo: Grids.FillGeoGrid(P.Record); break;
    case pgRC:
      Grids.FillRCNameAndHeaders(P.RCFullName);
      Grids.FillRCGrids(P.Record);
      break;
    default: break;
  }
  // Comes after the page's fills, so that the rules meet the new cell contents.
  Grids.ApplyCellRules(P.Record);
}

void TSignalPages::ApplySpectrumModes(const TNumberRecord& P) { Osc.SetSpectrumModes(fSettings.SelectModes, P); }

}  // namespace orb
