/*
 * Turns judged track-circuit codes into what the ALS tab shows: a scrolling current graph, grid
 * rows, labels and two oscillograms. For each new code the tab model reads the latest code and
 * graph from the processing object, formats them and passes the index of the newest point to the
 * graph model, which draws it, grows the axes and moves the window. The graph works from its own
 * copy of the options, filled when the tab is cleared, so that clearing comes before drawing.
 * Graph x values are seconds or path samples, depending on one shared mode flag.
 */
#include "terminal/core/tab_als.h"

#include <algorithm>
#include <cmath>

#include "platform/exception.h"
#include "platform/format.h"

namespace orb {
namespace {

// The limit lines cover the whole x range of both modes (seconds or path samples).
constexpr double kLimitSpan = 1e12;
// The custom axis of the marker and КПТ bars runs 0..100: a bar reaches the top.
constexpr double kBarTop = 100;
// The two steps match the two point limits: 2500 × 0.896 and 7500 × 0.29866666 both make about
// 2240 ms, so either signal fills the same time axis in the second oscillogram.
constexpr double kOscStepALSN = 0.896;        // ms per sample
constexpr double kOscStepALSEN = 0.29866666;  // ms per sample
// Samples of the second oscillogram: ALS-EN on 7500, off (the ALSN) 2500;
// the accumulator keeps 7500 either way.
constexpr std::size_t kOscPointsALSEN = 7500;
constexpr std::size_t kOscPointsALSN = 2500;

}  // namespace

// Needs the graph in ascending order of time, because it searches by halving.
float GraphSamplesAtTime(const TGraphCurrentArray& Graph, double t) {
  if (Graph.empty()) return 0;
  if (t <= Graph.front().Time) return static_cast<float>(Graph.front().Samples);
  if (t >= Graph.back().Time) return static_cast<float>(Graph.back().Samples);
  // time(a) < t <= time(b)
  std::size_t a = 0, b = Graph.size() - 1;
  // The early returns guarantee time(a) < t at the start, and each step keeps it, so b ends as the
  // first point at or after t. With times 0, 10 and 20, t = 15 gives the samples of the point at
  // 10, and t = 10 gives that same point through b.
  while (b - a > 1) {
    const std::size_t m = (a + b) / 2;
    if (Graph[m].Time < t) a = m; else b = m;
  }
  return static_cast<float>(t == Graph[b].Time ? Graph[b].Samples : Graph[a].Samples);
}

std::string TractionText(int Traction) {
  // Every value other than 0 and 1 reads as direct current.
  return std::string("(тяга - ") + (Traction == 0 ? "авт." : Traction == 1 ? "перем." : "пост.") + ")";
}

// --- TAlsGraphModel -------------------------------------------------------

TAlsGraphModel::TAlsGraphModel() {
  ALSN.Title = "Ток АЛСН";
  ALSN.Color = kColorALSN;
  ALS_EN.Title = "Ток АЛС-ЕН";
  ALS_EN.Color = kColorALSEN;
  LimitMin.Title = "Допуск АЛСН";
  LimitMin.Color = LimitMax.Color = TabRGB(255, 0, 0);
  LimitMinEN.Title = "Допуск АЛС-ЕН";
  LimitMinEN.Color = LimitMaxEN.Color = TabRGB(255, 255, 0);
  Markers.Title = "Метки";
  Markers.Color = TabRGB(255, 0, 255);
  KPT.Title = "Чередов. КПТ";
  TRC.Title = "Ген. ТРЦ";
  Joints.Title = "Изо. стыки";
  Km.Title = "Километры";
  Pickets.Title = "Пикеты";
  // Gives the axes and the activity flags their first state from the default options; the left
  // axis becomes −0.02..2.
  Clear();
}

void TAlsGraphModel::ApplyScale(double M) {
  fLeft = {-0.01 * M, M};
  fRight = {-0.01 * M * fOpt.RelScale, M * fOpt.RelScale};
}

// Reads the options, so they must be set before the call. It also empties the limit lines, which
// have to be drawn again afterwards.
void TAlsGraphModel::Clear() {
  for (TTabSeries* s : {&ALSN, &ALS_EN, &LimitMin, &LimitMax, &LimitMinEN, &LimitMaxEN, &Markers, &KPT, &TRC,
                        &Joints, &Km, &Pickets})
    s->Clear();
  Trace.Clear();
  ApplyScale(2);
  fBottom = {0, 0};
  fZoomed = false;
  fLimitsALSN = fLimitsALSEN = false;
  ALSN.Active = fOpt.ALSN;
  ALS_EN.Active = fOpt.ALS_EN;
  TRC.Active = fOpt.TRC && fOpt.ShowTRCInALS;
  Joints.Active = fOpt.IzS && fOpt.ShowJointInALS;
  Markers.Active = fOpt.ShowMarkersInALS;
  KPT.Active = fOpt.ShowKPTInALS;
  LimitMin.Active = LimitMax.Active = fLimitsALSN;
  LimitMinEN.Active = LimitMaxEN.Active = fLimitsALSEN;
  Km.Active = Pickets.Active = true;
}

// The scale only grows here; shrinking is left to Rescale. The ALS-EN current is first converted
// to the left axis: 1.5 at RelScale 0.5 counts as 3 and widens an axis that ends at 2. The check
// on RelScale prevents a division by zero.
void TAlsGraphModel::DrawOne(const TGrafCurrent& p) {
  if (!fZoomed) {
    if (p.CurrentALSN > fLeft.Max) ApplyScale(RoundUpScale(p.CurrentALSN));
    if (fOpt.ALS_EN && fOpt.RelScale > 0 && p.CurrentALS_EN / fOpt.RelScale > fLeft.Max)
      ApplyScale(RoundUpScale(p.CurrentALS_EN / fOpt.RelScale));
  }
  const double x = X(p);
  // The trace pairs sample positions with ordinates, so it has no use while x is time.
  if (!fOpt.DrawingByTime) Trace.Add(x, p.Ordinate);
  ALSN.Add(x, p.CurrentALSN, fOpt.Colorized && p.ExitForAdmissionsALSN ? kColorALSNOut : kColorALSN);
  if (fOpt.ALS_EN)
    ALS_EN.Add(x, p.CurrentALS_EN, fOpt.Colorized && p.ExitForAdmissionsALS_EN ? kColorALSENOut : kColorALSEN);
}

void TAlsGraphModel::AddPoint(const TGraphCurrentArray& Graph, std::int64_t N) {
  if (N < 0 || N >= static_cast<std::int64_t>(Graph.size())) return;
  DrawOne(Graph[static_cast<std::size_t>(N)]);
  if (N < 1 || fZoomed) return;
  const TGrafCurrent& prev = Graph[static_cast<std::size_t>(N - 1)];
  // The test looks at the point before the new one, so the window moves one point after the edge
  // is reached. After Clear the bottom range is 0..0, which lets the second point already set the
  // first real window.
  const bool scroll = fOpt.DrawingByTime ? fBottom.Max <= prev.Time : static_cast<double>(prev.Samples) >= fBottom.Max;
  if (!scroll) return;
  // N is an index here but a count inside MoveWindow, so the window is placed by point N − 1, the
  // one just tested.
  MoveWindow(Graph, N);
  Rescale(Graph, N);
}

bool TAlsGraphModel::ApplyBottom(double a, double b) {
  // Written as a negated comparison so that NaN is refused along with equal or reversed ends.
  if (!(a < b) || !std::isfinite(a) || !std::isfinite(b)) return false;  // the previous range stays
  fBottom = {a, b};
  return true;
}

// Takes N as a number of points and cuts it to the size of the graph.
bool TAlsGraphModel::MoveWindow(const TGraphCurrentArray& Graph, std::int64_t N) {
  N = std::min<std::int64_t>(N, static_cast<std::int64_t>(Graph.size()));
  if (N <= 0) return false;
  const TGrafCurrent& last = Graph[static_cast<std::size_t>(N - 1)];
  if (fOpt.DrawingByTime) {
    if (N <= 100) return ApplyBottom(1.8, 400);
    const double t0 = Graph[static_cast<std::size_t>(N - 100)].Time;
    // Puts the newest point in the middle, with the last 100 points on the left and as much empty
    // time on the right. If the 100th point from the end is at 300 s and the last at 500 s, the
    // range is 300..700.
    return ApplyBottom(t0, 2 * last.Time - t0);
  }
  const double S = static_cast<double>(last.Samples), W = static_cast<double>(fOpt.WindowSamples);
  // A WindowSamples of 0 makes both ends equal, and ApplyBottom then leaves the old range in
  // place.
  return ApplyBottom(S - W, S + W);
}

// The loop starts 100 points before N but runs to the end of the graph, so a call from AddPoint
// includes the point just drawn. Unlike DrawOne it can lower the scale once high currents have
// left this stretch.
void TAlsGraphModel::Rescale(const TGraphCurrentArray& Graph, std::int64_t N) {
  if (Graph.empty()) return;
  const std::size_t from = N > 100 ? static_cast<std::size_t>(N - 100) : 0;
  double m = 0;
  for (std::size_t i = from; i < Graph.size(); ++i) {
    m = std::max(m, static_cast<double>(Graph[i].CurrentALSN));
    if (fOpt.ALS_EN && fOpt.RelScale > 0) m = std::max(m, Graph[i].CurrentALS_EN / fOpt.RelScale);
  }
  // A stretch of zero currents keeps the present scale, since it offers no maximum to scale by.
  if (m > 0) ApplyScale(RoundUpScale(m));
}

// The current curves are rebuilt from the stored points, as their x values change meaning.
// Generators and joints are emptied and not rebuilt here. Marker and КПТ bars take their x from
// the mode at the time of RefreshMarkers and RefreshKPT, so those calls belong after a switch.
void TAlsGraphModel::TimeWayChange(const TGraphCurrentArray& Graph) {
  if (Graph.empty()) return;
  fOpt.DrawingByTime = !fOpt.DrawingByTime;
  for (TTabSeries* s : {&ALSN, &ALS_EN, &TRC, &Joints}) s->Clear();
  Trace.Clear();
  Km.Active = Pickets.Active = !fOpt.DrawingByTime;
  for (const TGrafCurrent& p : Graph) DrawOne(p);
  const auto N = static_cast<std::int64_t>(Graph.size());
  if (N >= 200) {
    MoveWindow(Graph, N);
    return;
  }
  if (fOpt.DrawingByTime) {
    // 220 / N of the graph's span from its first point on: room for about 200 points.
    const double t0 = Graph.front().Time;
    // With 50 points over 100 s the range is 100 × 220 / 50 = 440 s wide. A single point has no
    // span, so ApplyBottom refuses it and the old range stays.
    ApplyBottom(t0, t0 + (Graph.back().Time - t0) * 220 / static_cast<double>(N));
  } else {
    MoveWindow(Graph, N);
  }
}

// Each limit is a horizontal line through two far points, so scrolling or switching between time
// and samples needs no redraw. A signal that is not measured gets empty lines. Whether the lines
// show is decided by ShowLimits alone.
void TAlsGraphModel::DrawLimits(float Lo, float Hi, float LoEN, float HiEN) {
  for (TTabSeries* s : {&LimitMin, &LimitMax, &LimitMinEN, &LimitMaxEN}) s->Clear();
  if (fOpt.ALSN) {
    LimitMin.Add(-kLimitSpan, Lo);
    LimitMin.Add(kLimitSpan, Lo);
    LimitMax.Add(-kLimitSpan, Hi);
    LimitMax.Add(kLimitSpan, Hi);
  }
  if (fOpt.ALS_EN) {
    LimitMinEN.Add(-kLimitSpan, LoEN);
    LimitMinEN.Add(kLimitSpan, LoEN);
    LimitMaxEN.Add(-kLimitSpan, HiEN);
    LimitMaxEN.Add(kLimitSpan, HiEN);
  }
}

void TAlsGraphModel::ShowLimits() {
  // Only measured signals toggle; the flag of the other keeps the value it had.
  if (fOpt.ALSN) fLimitsALSN = !fLimitsALSN;
  if (fOpt.ALS_EN) fLimitsALSEN = !fLimitsALSEN;
  LimitMin.Active = LimitMax.Active = fLimitsALSN;
  LimitMinEN.Active = LimitMaxEN.Active = fLimitsALSEN;
}

void TAlsGraphModel::RefreshMarkers(const std::vector<TMarkerUser>& List) {
  Markers.Clear();
  for (const TMarkerUser& m : List)
    Markers.Add(fOpt.DrawingByTime ? m.Time : m.Samples, kBarTop, kTabColorDefault, Format("%D", {m.Num}));
}

void TAlsGraphModel::RefreshKPT(const std::vector<TLabels_KPT>& Labels) {
  KPT.Clear();
  for (const TLabels_KPT& l : Labels)
    KPT.Add(fOpt.DrawingByTime ? l.Time : l.Samples, kBarTop, kTabColorDefault,
            Format("КПТ-%D КПТ-%D", {static_cast<int>(l.OldKPT), static_cast<int>(l.NewKPT)}));
}

// The position is known only in samples, so over time the point is dropped and not kept for a
// later switch.
void TAlsGraphModel::AddTRC(double Samples, double Current, const std::string& Label) {
  if (!fOpt.DrawingByTime) TRC.Add(Samples, Current, kTabColorDefault, Label);
}

void TAlsGraphModel::AddJoint(double Samples) {
  if (!fOpt.DrawingByTime) Joints.Add(Samples, 0.01, kTabColorDefault, "    ");
}

// Kilometres and pickets are stored in sample positions in both modes, and TimeWayChange hides
// them without emptying them, so those passed while the graph ran over time appear after a switch
// to ordinate.
void TAlsGraphModel::AddKm(double Samples, const std::string& Text) { Km.Add(Samples, 0, kTabColorDefault, Text); }
void TAlsGraphModel::AddPicket(double Samples, const std::string& Text) {
  Pickets.Add(Samples, 0, kTabColorDefault, Text);
}

// While zoomed, AddPoint still draws but leaves the axes alone. Undoing the zoom catches up at
// once by following the newest point; an empty graph changes neither axis.
void TAlsGraphModel::SetZoomed(bool Zoomed, const TGraphCurrentArray& Graph) {
  fZoomed = Zoomed;
  if (Zoomed) return;
  const auto N = static_cast<std::int64_t>(Graph.size());
  MoveWindow(Graph, N);
  Rescale(Graph, N);
}

// --- Oscillogram controls -------------------------------------------------

std::string OscTitleALSN(TOscKind Kind) {
  switch (Kind) {
    case TOscKind::Filtered: return "Осциллограмма тока АЛСН   (после фильтрации)";
    case TOscKind::Envelope: return "Осциллограмма тока АЛСН (огибающая)";
    default: return "Осциллограмма тока АЛСН   (без  фильтрации)";
  }
}

std::string OscTitleALSEN(bool ALS_EN, TOscKind Kind) {
  const std::string t = ALS_EN ? "Осциллограмма тока АЛС-ЕН" : "Осциллограмма тока АЛСН";
  return t + (Kind == TOscKind::Filtered ? " (после фильтрации)" : " (без  фильтрации)");
}

void InitialALSModes(TModes& Modes) {
  Modes.DrawingByTimeALS = true;
  Modes.AutoScaleALSN = Modes.AutoScaleALS_EN = false;
  Modes.FilterOnALSN = Modes.FilterOnALS_EN = 0;
  Modes.DetectALSN = Modes.DetectALS_EN = 0;
  Modes.ResetScaleALSN = Modes.ResetScaleALS_EN = true;
}

// At most one of the two requests is 1, and raw is the state with both at 0, so the kinds exclude
// one another.
void SetOscKindALSN(TModes& Modes, TOscKind Kind) {
  Modes.FilterOnALSN = Kind == TOscKind::Filtered ? 1 : 0;
  Modes.DetectALSN = Kind == TOscKind::Envelope ? 1 : 0;
  Modes.ResetScaleALSN = true;
}

void SetOscKindALSEN(TModes& Modes, TOscKind Kind) {
  if (Kind == TOscKind::Envelope) return;  // not offered for the second oscillogram
  Modes.FilterOnALS_EN = Kind == TOscKind::Filtered ? 1 : 0;
  Modes.DetectALS_EN = 0;
  Modes.ResetScaleALS_EN = true;
}

// Inverse of OscManualRange for whole limits: with Max = 100 a limit of 12.3 rounds up to 13 and
// gives position 87, from which OscManualRange gets 100 − 87 = 13 back. A limit at or above Max
// gives position 0.
int OscScalePosition(double Hi, int Max) {
  return Max - static_cast<int>(std::ceil(std::min(Hi, static_cast<double>(Max))));
}

TAxisRange OscManualRange(int Max, int Position, bool Envelope) {
  double A = Max - Position;
  // Position equal to Max would give an axis of zero height.
  if (A == 0) A = 0.5;
  return {Envelope ? -0.01 : -A, A};
}

// --- TAlsTabModel -----------------------------------------------------------

TAlsTabModel::TAlsTabModel(const TSets& Sets, const TModes& Modes, TALSNProcessing& Proc)
    : fSets(Sets), fModes(Modes), fProc(&Proc) {
  fOscALSN.Title = "Осциллограмма тока АЛСН";
  fOscALSEN.Title = "Осциллограмма тока АЛС-ЕН";
}

double TAlsTabModel::ALSNFactor() const {
  // Carriers of 25, 50 and 75 Hz give the indexes 0, 1 and 2. Another index or a coil number out
  // of range yields the factor 0, which draws the oscillogram as a flat line and does not read
  // past the tables.
  const int f = fSets.SelectHz / 25 - 1;
  if (f < 0 || f > 2 || fSets.Work_Ch >= kCoils) return 0;
  return fSets.KoefALSN[fSets.Work_Ch][f] * fSets.Altitude.Koef[static_cast<std::size_t>(f)];
}

double TAlsTabModel::ALSENFactor() const {
  if (fSets.Work_Ch >= kCoils) return 0;
  return fSets.KoefALS_EN[fSets.Work_Ch] * fSets.Altitude.Koef[sf175];
}

// Also empties the КПТ labels held by the processing object, so SetProcessing must come first when
// a capture has a new one.
void TAlsTabModel::Clear() {
  fALSNRow = {};
  fALSENRow = {};
  fCurrent = {};
  fCurrentEN = {};
  fSNR = {};
  fFreqText.clear();
  fMarkers.clear();
  fProc->KPTLabels().clear();
  fCountLabelUser = fCountLabelKPT = 0;
  fEnableLabelUser = false;
  fKPTChange = false;
  fOscALSN.Clear();
  fOscALSEN.Clear();
  // The options have to be filled before the graph is cleared, because clearing derives the
  // visible series from them, and the limits are redrawn last because clearing empties them.
  // WindowSamples is not set here and keeps its value.
  TAlsGraphModel::TOptions& o = fGraph.Options();
  o.DrawingByTime = fModes.DrawingByTimeALS;
  o.RelScale = fSets.RelScale;
  o.ALSN = fModes.ALSN;
  o.ALS_EN = fModes.ALS_EN;
  o.TRC = fModes.TRC;
  o.IzS = fModes.IzS;
  o.ShowTRCInALS = fModes.ShowTRCInALS;
  o.ShowJointInALS = fModes.ShowJointInALS;
  o.ShowMarkersInALS = fModes.ShowMarkersInALS;
  o.ShowKPTInALS = fModes.ShowKPTInALS;
  o.Colorized = fModes.ColorizedGraphALS;
  fGraph.Clear();
  RedrawLimits();
}

void TAlsTabModel::RedrawLimits() {
  const int i = TractionIndex(fSets);
  fGraph.DrawLimits(fSets.MinCurr[i], fSets.MaxCurr[i], fSets.MinCurr_EN, fSets.MaxCurr_EN);
}

void TAlsTabModel::AfterChangeFreqALSN() {
  fFreqText.clear();
  RedrawLimits();
}

void TAlsTabModel::DrawFrequency(float Hz) { fFreqText = Format("%3.2F ", {static_cast<double>(Hz)}); }

void TAlsTabModel::ShowKPTChange(const TALSNEvaluation& Ev) {
  if (Ev.KPTChange) AddKPTLabel(Ev.KPTDelay);
  fKPTChange = Ev.KPTChange;
}

void TAlsTabModel::AddKPTLabel(int Delay) {
  const TGraphCurrentArray& graph = fProc->Graph();
  // The cast comes before the subtraction, so an empty graph gives −1 and not a huge unsigned
  // number.
  const auto n = static_cast<std::int64_t>(graph.size()) - 1;
  TLabels_KPT label;
  // Without a label the list and the bars stay as they were.
  if (!MakeKPTLabel(graph, n, Delay, fProc->KPTHistory(), fSets.NumExeptCyclKPT, fCountLabelKPT, label)) return;
  fProc->KPTLabels().push_back(label);
  fGraph.RefreshKPT(fProc->KPTLabels());
}

// The calibration feed gets the current as judged, before any factor is applied. The graph point
// must already be stored, since only the last one is drawn.
void TAlsTabModel::ShowCode(const TALSN_Code& Rec, float Current, float Lo, float Hi) {
  const TALSNDecodedCode& code = fProc->LatestCode();
  if (Calibration.ALSN) Calibration.ALSN(Current, code.Code, fSets.SelectHz);
  fALSNRow = ALSNGridRow(Rec);
  fCurrent = JudgeALSNCurrent(Current, Lo, Hi, fModes.ShowADC, ALSNFactor());
  fSNR = ALSNSignalToNoise(code.Code, code.TA, Current, ALSNFactor(), fSets.MinSNR_ALSN);
  const TGraphCurrentArray& graph = fProc->Graph();
  if (!graph.empty()) fGraph.AddPoint(graph, static_cast<std::int64_t>(graph.size()) - 1);
}

void TAlsTabModel::ShowEvaluatedCode() {
  const TGraphCurrentArray& graph = fProc->Graph();
  if (graph.empty()) return;
  const int i = TractionIndex(fSets);
  const float Lo = fSets.MinCurr[i], Hi = fSets.MaxCurr[i];
  const TALSNDecodedCode& code = fProc->LatestCode();
  // The evaluation left the judged current in the code; white light took the
  // current without code.
  TALSN_Code rec;
  float formatted = 0;
  // No code and a current of at most a third of the lower limit counts as white light. With Lo =
  // 1.5 the bound is 0.5: a current of 0.3 without code shows "БЕЛ", while 0.6 goes to the
  // ordinary formatting.
  if (code.Curr == code.CurrNoCode && static_cast<double>(Lo) / 3 >= code.Curr) {
    SetALSNCodeColor("БЕЛ", rec);
  } else if (fSets.UnitsOfMeasureTP_ALSN) {
    fProc->FormatALSNCodeSeconds(code, rec, formatted);
  } else {
    fProc->FormatALSNCodeMilliseconds(code, rec, formatted);
  }
  // Set after the branches so that the white-light row carries the verdict too.
  rec.ExitForAdmissions = code.ExitForAdmissions;
  ShowCode(rec, code.Curr, Lo, Hi);
}

void TAlsTabModel::EvaluateALSEN(const std::vector<TAls_EN_ParamCode>& Slots) {
  TALSENEvalSettings s;
  s.HoldALSEN = fSets.Hold_ALS_EN;
  s.MinCurrEN = fSets.MinCurr_EN;
  s.MaxCurrEN = fSets.MaxCurr_EN;
  s.ShowADC = fModes.ShowADC;
  s.RawFactor = ALSENFactor();
  s.TypeALS_EN = fModes.TypeALS_EN;
  s.ControlSpeedALS_EN = fModes.ControlSpeedALS_EN;
  const TALSENFrameView v = EvaluateALSENSlots(Slots, s);
  // A frame without a usable slot leaves the previous row and label on display.
  if (!v.Any) return;
  fALSENRow = v.Row;
  fCurrentEN = v.Current;
  // The verdict on the limits goes back into the processing object's ALS-EN code, so this call
  // changes more than the tab.
  fProc->MutableALSENCode().ExitForAdmissions = v.Current.Out;
  if (Calibration.ALSEN) Calibration.ALSEN(v.LastCurrent);
  for (const std::string& e : v.Errors)
    if (Ports.Journal) Ports.Journal("АЛС-ЕН", e);
}

// Rebuilds the whole curve on each call; sample 1000 lands at 896 ms.
void TAlsTabModel::DrawOscALSN() {
  const std::vector<float>& s = fProc->ALSNOsc().Samples;
  const double k = ALSNFactor();
  fOscALSN.Clear();
  for (std::size_t i = 0; i < s.size(); ++i) fOscALSN.Add(static_cast<double>(i) * kOscStepALSN, s[i] * k);
}

void TAlsTabModel::DrawOscALSEN() {
  const std::vector<float>& s = fProc->ALSENOsc().Samples;
  // Taken from the graph's options and not from the live modes, so a mode changed during a capture
  // does not alter the step or the title until the next Clear.
  const bool en = SecondOscIsALSEN();
  const double step = en ? kOscStepALSEN : kOscStepALSN;
  // Only filtered ALS-EN samples take the ALS-EN factor; raw ones and the ALSN signal use the
  // factor of the selected carrier.
  const double k = en && fModes.FilterOnALS_EN == 1 ? ALSENFactor() : ALSNFactor();
  fOscALSEN.Title = en ? "Осциллограмма тока АЛС-ЕН" : "Осциллограмма тока АЛСН";
  fOscALSEN.Clear();
  // The accumulator can hold 7500 samples even for the ALSN, so the limit keeps that curve to its
  // first 2500.
  const std::size_t n = std::min(s.size(), en ? kOscPointsALSEN : kOscPointsALSN);
  for (std::size_t i = 0; i < n; ++i) fOscALSEN.Add(static_cast<double>(i) * step, s[i] * k);
}

// The list is rebuilt and numbered from 1 on each call, so a removed marker shifts the numbers
// after it. The counter counts these calls, not the markers.
void TAlsTabModel::MarkersChanged(const std::vector<double>& CreatedDays, double CaptureStartDays) {
  ++fCountLabelUser;
  fMarkers.clear();
  for (std::size_t i = 0; i < CreatedDays.size(); ++i) {
    TMarkerUser m;
    m.Num = static_cast<std::int32_t>(i + 1);
    // Days become seconds from the capture start: a marker made 0.001 day later stands at 86.4 s.
    m.Time = (CreatedDays[i] - CaptureStartDays) * 86400.0;
    m.Samples = GraphSamplesAtTime(fProc->Graph(), m.Time);
    fMarkers.push_back(m);
  }
  fGraph.RefreshMarkers(fMarkers);
  fEnableLabelUser = true;
}

std::string TAlsTabModel::CurrentLabelUser() {
  std::string r;
  if (fEnableLabelUser && !fMarkers.empty()) r = IntToStr(fMarkers.back().Num).substr(0, 31);
  // Cleared even when no number was returned, so a marker is reported to one block at most.
  fEnableLabelUser = false;
  return r;
}

}  // namespace orb
