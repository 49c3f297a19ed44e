/*
 * Fills four chart models for one position of a trip: two current oscillograms, a spectrum and the
 * spectrum's input. The constructor adds the series once in a fixed order, and drawing later
 * addresses them by index and replaces their points. DrawOsc sizes the display arrays, loads raw
 * samples into the one filter and feeds both oscillograms from it, so the second chart depends on
 * steps done for the first. DrawOscSpectrum works separately, with its own input buffer and
 * transform.
 */
#include "viewer/core/oscillogram_page.h"

#include <algorithm>
#include <cmath>

#include "platform/format.h"
#include "viewer/core/chart_helpers.h"

namespace orb {

using namespace analysis;

namespace {

// The second length is three times the first (3 * 2750 = 8250). DrawOsc relies on this ratio when
// it multiplies the code window by 3 for the ALS-EN array, so change both together.
constexpr int kALSNDisplayLen = 2750;
constexpr int kALSENDisplayLen = 8250;

// Copies the newest samples of Src into the end of Dest; the front keeps
// zeros when Src is short (the trip's first blocks).
void CopyNewest(const std::vector<double>& Src, std::span<double> Dest) {
  // With 3 samples for 5 places the result is two zeros and then the 3 samples; with 5 samples for
  // 3 places the first two samples are dropped. The zero fill also wipes what the previous
  // position left in a reused buffer.
  const std::size_t n = std::min(Src.size(), Dest.size());
  std::fill(Dest.begin(), Dest.end() - static_cast<std::ptrdiff_t>(n), 0.0);
  std::copy(Src.end() - static_cast<std::ptrdiff_t>(n), Src.end(), Dest.end() - static_cast<std::ptrdiff_t>(n));
}

}  // namespace

// The trip and the settings are held by reference and must outlive this object. The spectrum modes
// are copied, so later changes to them arrive through SetSpectrumModes.
TOscillogramCharts::TOscillogramCharts(const TInfoDB& Trip, const TViewerSettings& Settings)
    : fTrip(Trip), fSettings(Settings), fModes(Settings.SelectModes) {
  for (TChartModel* c : {&ChartN, &ChartEN}) {
    c->LegendVisible = false;
    c->Axis(axBottom).Title = "Время, мс";
    c->Axis(axLeft).Title = "Ток, А";
    c->AddSeries(MakeSeries("Ток", TSeriesKind::Line, clOscALSN));
  }
  // Must follow the loop directly to become series 1, the number by which the products' trace is
  // cleared, filled and shown.
  ChartEN.AddSeries(MakeSeries("Ток 2", TSeriesKind::Line, clOscALSEN2));
  // The phase's items on the left axis: marks at their values, never drawn.
  TChartSeries phase = MakeSeries("Фаза", TSeriesKind::Points, 0x000000);
  phase.Visible = phase.ShowInLegend = false;
  PhaseMarks = ChartEN.AddSeries(std::move(phase));
  for (int item : {-90, 0, 90, 180})
    ChartEN.Add(PhaseMarks, std::nan(""), static_cast<float>(item), clChartDefault, IntToStr(item));
  ChartOsc.LegendVisible = false;
  ChartOsc.Title = "Осциллограмма входного сигнала";
  ChartOsc.Axis(axBottom).Title = "Время, мс";
  ChartOsc.Axis(axLeft).Title = "Отсчёты";
  ChartOsc.AddSeries(MakeSeries("Сигнал", TSeriesKind::FastLine, 0x800000));
  ChartBPF.LegendVisible = false;
  ChartBPF.Title = "Спектр сигнала";
  ChartBPF.Axis(axBottom).Title = "Частота, Гц";
  ChartBPF.AddSeries(MakeSeries("Спектр", TSeriesKind::FastLine, 0x800000));
  TChartSeries marks = MakeSeries("Основные частоты", TSeriesKind::Points, 0x0000FF, axTop);
  marks.ShowInLegend = false;
  ChartBPF.AddSeries(std::move(marks));
  // The nominal frequencies name the top axis, each with its grid line
  // down through the spectrum.
  ChartBPF.Axis(axTop).Visible = true;
  ChartBPF.Axis(axTop).LabelStyle = TAxisLabelStyle::SeriesLabels;
  // Series 1 is the frequency marks just added after the spectrum; its point labels become the
  // axis texts.
  ChartBPF.Axis(axTop).LabelSeries = 1;
  fSpectrum.SpectrumInit(SpectrumPoints);
  fSpectrum.MakeTimeAxisMs(SpectrumOscMs, kRawSampleRate);
  // Sized once here, because CopyNewest writes into the existing elements through a span and
  // cannot grow the buffer.
  fBPFInput.assign(SpectrumInput, 0.0);
  DrawNominalFrequencies();
  ApplySpectrumAxes();
  SizeOscillogramBuffers();
  UpdateALSNOscTitle();
  // SizeOscillogramBuffers sets this title by itself only when the selection differs from the
  // initial false or the source falls back, so the call covers the remaining case.
  UpdateALSENOscTitle();
}

std::string TOscillogramCharts::ALSNOscTitle(int Source) {
  switch (Source) {
    case alsnSrcRaw: return "Осциллограмма тока АЛСН (без фильтрации)";
    case alsnSrcBandPass: return "Осциллограмма тока АЛСН (после фильтрации)";
    default: return "Осциллограмма огибающей тока АЛСН";
  }
}

TALSENOscTitle TOscillogramCharts::ALSENOscTitle(int Source, bool ALSENShown) {
  const std::string x = ALSENShown ? "АЛС-ЕН" : "АЛСН";
  TALSENOscTitle t;
  t.SubTitle = "Ток, А";
  t.ValueFormat = "##0.0#";
  switch (Source) {
    case alsenSrcRaw: t.Title = Format("Осциллограмма тока %S (без фильтрации)", {x}); break;
    case alsenSrcBandPass: t.Title = Format("Осциллограмма тока %S (после фильтрации)", {x}); break;
    case alsenSrcEnvelope: t.Title = Format("Осциллограмма огибающей тока %S", {x}); break;
    case alsenSrcProducts: t.Title = "Осциллограмма тока подканалов АЛС-EН"; break;  // Latin E, as always shown
    // Every source not named above lands here, the phase among them.
    default:
      t.Title = "Осциллограмма относительного изменения фазы АЛС-ЕН ";
      t.SubTitle = "Фаза, градусы";
      t.PhaseItems = true;
      t.ValueFormat = "##0.##";
      break;
  }
  return t;
}

void TOscillogramCharts::UpdateALSNOscTitle() {
  ChartN.Title = ALSNOscTitle(ALSNSource);
  ChartN.Changed(TChartChange::Structure);
}

void TOscillogramCharts::UpdateALSENOscTitle() {
  const TALSENOscTitle t = ALSENOscTitle(ALSENSource, fSettings.SelectedSignals.ALSEN);
  ChartEN.Title = t.Title;
  TChartAxis& left = ChartEN.Axis(axLeft);
  left.Title = t.SubTitle;
  // The phase axis takes its texts from the labels of PhaseMarks. For other sources the link has
  // to be undone as well, since the chart keeps its axis settings between calls.
  if (t.PhaseItems) {
    left.LabelStyle = TAxisLabelStyle::SeriesLabels;
    left.LabelSeries = PhaseMarks;
  } else {
    left.LabelStyle = TAxisLabelStyle::Value;
    left.LabelSeries = -1;
  }
  ChartEN.EditSeries(1).Visible = ALSENSource == alsenSrcProducts;
  ChartEN.Changed(TChartChange::Structure);
}

void TOscillogramCharts::SizeOscillogramBuffers() {
  const bool en = fSettings.SelectedSignals.ALSEN;
  // Phase and products need the ALS-EN demodulation, which DrawOsc runs only with that signal
  // selected.
  const bool fallBack = !en && (ALSENSource == alsenSrcPhase || ALSENSource == alsenSrcProducts);
  if (fallBack) ALSENSource = alsenSrcRaw;
  // The second chart's title names the signal it shows.
  if (fallBack || en != fSizedForALSEN) UpdateALSENOscTitle();
  // Stored after the comparison above; storing it earlier would hide the change of selection and
  // leave the old title.
  fSizedForALSEN = en;
  fN.resize(kALSNDisplayLen);
  fEN.resize(en ? kALSENDisplayLen : kALSNDisplayLen);
  // The second array only grows, from the first use of the products.
  if (en && ALSENSource == alsenSrcProducts) fEN2.resize(kALSENDisplayLen);
}

bool TOscillogramCharts::PositionDrawable(const TNumberRecord& P) const {
  // The loader's count takes precedence once it is positive; until then the trip's own count
  // limits the entry.
  const int count = DataCount > 0 ? DataCount : fTrip.Count;
  if (P.NData < 0 || P.NDataPoint < 0 || fTrip.Count <= 0 || P.NData >= count) return false;
  return DataPointInRC(fTrip, P.NData, P.NDataPoint);
}

void TOscillogramCharts::FillOscSeries(TChartModel& Chart, int Series, const TSignalArr& Points, TChartColor In,
                                       TChartColor Out) {
  // The arrays are written in place and must keep equal lengths, one X, Y and colour per point.
  // The chart learns of the change from the single Changed call at the end.
  TChartSeries& s = Chart.EditSeries(Series);
  s.X.resize(Points.size());
  s.Y.resize(Points.size());
  s.Colors.resize(Points.size());
  s.Labels.clear();
  for (std::size_t i = 0; i < Points.size(); ++i) {
    s.X[i] = Points[i].Time;
    s.Y[i] = Points[i].Ampl;
    s.Colors[i] = Points[i].CurrentCode ? In : Out;
  }
  Chart.Changed(TChartChange::Data);
}

void TOscillogramCharts::ScaleAxis(TChartModel& Chart, const TSignalArr& Points) {
  const auto old = Chart.EffectiveRange(axLeft);
  const TAxisRange r = ScaleOscAxis(Points, old.first, old.second);
  Chart.SetAxisRange(axLeft, r.Min, r.Max);
}

void TOscillogramCharts::DrawOsc(const TNumberRecord& P) {
  // A position without a signal block (a coil set that found no points)
  // shows no oscillogram rather than the one shown before.
  if (!Signals || !PositionDrawable(P)) {
    ClearAllSeries(ChartN);
    ChartEN.BeginUpdate();
    ChartEN.Clear(0);
    ChartEN.Clear(1);  // the phase's axis marks stay
    ChartEN.EndUpdate();
    return;
  }
  // The display arrays as long as the selection shown needs (a selection
  // changed since the last drawing never meets arrays of the other length).
  SizeOscillogramBuffers();
  // Has to come before the filter calls below: they get no samples as arguments and work on what
  // the filter holds.
  CopyNewest(Signals->ReadBlock(P), fFilter.Raw());
  const TDataPoint& d = fTrip.DataPoint[static_cast<std::size_t>(P.NDataPoint)];
  fFilter.TakeALSNDisplayInput();
  fFilter.SelectDisplayCarrier(d.ALSN.FrTp);
  int start = 0, end = 0;
  // The window is counted in samples of the 2750-long ALSN display and serves both charts.
  TDisplayFilter::ComputeCodeWindow(d.ALSN.DecodePlace.F, d.ALSN.Cir, d.ALSN.Code == C_NON, kALSNDisplayLen, start,
                                    end);
  fFilter.FillALSNDisplay(ALSNSource, fN, start, end, d.ALSN.Kcal);
  ChartN.BeginUpdate();
  FillOscSeries(ChartN, 0, fN, clOscALSN, clOscOutside);
  ScaleAxis(ChartN, fN);
  ChartN.EndUpdate();

  ChartEN.BeginUpdate();
  ChartEN.Clear(0);
  ChartEN.Clear(1);
  if (fSettings.SelectedSignals.ALSEN) {
    fFilter.DemodulateALSEN();
    // The ALSN factor is the fallback for a data point without an ALS-EN record; the check also
    // keeps ALSENBGN from being used as an index in that case.
    float kcal = d.ALSN.Kcal;
    if (DataPointHasALSEN(fTrip, P.NDataPoint)) kcal = fTrip.ALSEN[static_cast<std::size_t>(d.ALSENBGN)].Kcal;
    // The window is scaled to the longer array: samples 500 to 1500 of the ALSN display become
    // 1500 to 4500 here.
    fFilter.FillALSENDisplay(ALSENSource, fEN, fEN2, start * 3, end * 3, kcal);
    FillOscSeries(ChartEN, 0, fEN, clOscALSEN, clOscOutside);
    if (ALSENSource == alsenSrcProducts) FillOscSeries(ChartEN, 1, fEN2, clOscALSEN2, clOscALSEN2Outside);
  } else {
    // The ALSN signal through the same display path; only the band-pass and
    // the envelope are its own sources.
    const int src = ALSENSource == alsenSrcBandPass || ALSENSource == alsenSrcEnvelope ? ALSENSource : alsnSrcRaw;
    // Here fEN has the ALSN length, so the window goes in unscaled. The band-pass and envelope
    // values of the ALS-EN source are passed on unchanged, so they have to mean the same to
    // FillALSNDisplay.
    fFilter.FillALSNDisplay(src, fEN, start, end, d.ALSN.Kcal);
    FillOscSeries(ChartEN, 0, fEN, clOscALSN, clOscOutside);
  }
  // The fixed range leaves 30 degrees beyond the outermost labels, -90 and 180.
  if (ALSENSource == alsenSrcPhase) ChartEN.SetAxisRange(axLeft, -120, 210);
  else ScaleAxis(ChartEN, fEN);
  ChartEN.EndUpdate();
}

void TOscillogramCharts::DrawOscSpectrum(const TNumberRecord& P) {
  if (!Signals || !PositionDrawable(P)) {
    ClearAllSeries(ChartOsc);
    ChartBPF.Clear(0);  // the nominal frequencies stay
    return;
  }
  CopyNewest(Signals->ReadBlockBPF(P), fBPFInput);
  fSpectrum.CalcDisplaySpectrum(fBPFInput);
  // A copy, because the conversion to decibels writes over its input and the spectrum's own
  // amplitudes should stay linear.
  std::vector<double> amps = fSpectrum.Amplitudes();
  if (fModes.SpectrumAmplLog) TDisplaySpectrum::AmplitudesToDb(amps, amps, 1.0);
  ChartBPF.Assign(0, std::vector<double>(fSpectrum.Frequencies()), std::vector<float>(amps.begin(), amps.end()));
  const std::vector<double>& t = fSpectrum.TimeAxis();
  // Shows the front of the input buffer for as long as the time axis lasts. When the block was
  // short, that front is the zero padding, and the trace starts flat.
  std::vector<float> y(t.size());
  for (std::size_t i = 0; i < t.size() && i < fBPFInput.size(); ++i) y[i] = static_cast<float>(fBPFInput[i]);
  ChartOsc.Assign(0, std::vector<double>(t), std::move(y));
}

void TOscillogramCharts::ApplySpectrumAxes() {
  const TSpectrumAxes a = SpectrumAxes(fModes);
  ChartBPF.BeginUpdate();
  ChartBPF.Axis(axLeft).Title = a.AmplTitle;
  // The small addition keeps the range from being empty or reversed when the maximum does not
  // exceed the minimum.
  ChartBPF.SetAxisRange(axLeft, a.AmplMin, std::max(a.AmplMax, a.AmplMin + 1e-9));
  // Both frequency axes get the same range and scale; otherwise the nominal marks on the top axis
  // would stand over the wrong part of the spectrum. The range is set with the logarithm off, so
  // the previous scale has no part in it.
  for (int axis : {axBottom, axTop}) {
    ChartBPF.SetLogarithmic(axis, false);
    ChartBPF.SetAxisRange(axis, a.FreqMin, std::max(a.FreqMax, a.FreqMin + 1e-9));
    ChartBPF.SetLogarithmic(axis, a.FreqLog);
  }
  ChartBPF.Changed(TChartChange::Structure);
  ChartBPF.EndUpdate();
}

void TOscillogramCharts::SetSpectrumModes(const TSelectModes& Modes, const TNumberRecord& P) {
  // Stored first, because both calls below read fModes: the axis limits and the amplitudes must
  // change to the same unit together.
  fModes = Modes;
  ApplySpectrumAxes();
  DrawOscSpectrum(P);
}

void TOscillogramCharts::DrawNominalFrequencies() {
  ChartBPF.BeginUpdate();
  ChartBPF.Clear(1);
  for (int f : kNominalFrequencies) ChartBPF.Add(1, f, 0, clChartDefault, IntToStr(f));
  ChartBPF.EndUpdate();
}

}  // namespace orb
