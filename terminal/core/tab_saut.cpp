/*
 * Turns a track-loop record and its five-carrier arrays into table cells, labels, decoded text and
 * oscillogram series, and pages through stored points. A fresh point enters by NewPoint, which
 * finds its ordinate, passes it to the store and draws it only if the store's index stands on the
 * newest entry. Navigate moves that index, then loads the point from it; both paths meet in Show.
 * The store owns the list and the index, so the tab asks it for them each time and keeps no copy
 * of its own.
 */
#include "terminal/core/tab_saut.h"

#include <algorithm>
#include <cmath>

#include "platform/datetime.h"
#include "platform/format.h"
#include "platform/string_list.h"
#include "processing/average_by_step.h"
#include "processing/saut_process_telegram.h"

namespace orb {
namespace {

// The position in this table is the carrier index used throughout the tab: grid rows, series,
// arrays and coefficients all share it, so the order must not change alone.
constexpr int kCarrierKHz[kSAUTCarriers] = {13, 19, 23, 27, 31};
const char* const kCarrierTexts[kSAUTCarriers] = {"    13 кГц", "    19 кГц", "    23 кГц", "    27 кГц",
                                                  "    31 кГц"};
const char* const kSeriesTitles[kSAUTCarriers] = {"13 кГц", "19 кГц", "23 кГц", "27 кГц", "31 кГц"};

// A frequency outside the table gives -1, which callers must test before using it as a row.
int CarrierIndexOfKHz(std::uint32_t kHz) {
  for (int k = 0; k < kSAUTCarriers; ++k)
    if (static_cast<std::uint32_t>(kCarrierKHz[k]) == kHz) return k;
  return -1;
}

}  // namespace

// --- Store over the SAUT processing ------------------------------------------

TSautPoint TSautProcessingStore::Load() {
  // The load has to come before Navigate is read, because the record and arrays are copied from
  // there.
  fSaut.LoadSAUTPointFile();
  const TNavigateSAUT& n = fSaut.Navigate();
  TSautPoint p;
  p.Inf = n.SAUTInf;
  // Carrier order with the length axis last; DrawArrays picks the arrays by these positions.
  p.Arrays = {n.Arr13, n.Arr19, n.Arr23, n.Arr27, n.Arr31, n.ArrOrd};
  return p;
}

// --- Navigation ----------------------------------------------------------------

int SautNavigationTarget(TSautNavigation Button, int Index, int Count) {
  // An empty list makes this -1, so no button finds a target. With 5 points, Next from index 4
  // also gives -1, while Prev from 4 gives 3.
  const int last = Count - 1;
  switch (Button) {
    case TSautNavigation::Begin: return Count > 0 ? 0 : -1;
    case TSautNavigation::Prev: return Index > 0 && Index <= last ? Index - 1 : -1;
    case TSautNavigation::Next: return Index >= 0 && Index < last ? Index + 1 : -1;
    case TSautNavigation::End: return Count > 0 ? last : -1;
  }
  return -1;
}

TSautButtons SautButtonStates(int Index, int Count) {
  TSautButtons b;
  if (Count <= 1) return b;
  b.Next = b.End = Index < Count - 1;
  b.Begin = b.Prev = Index > 0;
  return b;
}

// The index counts from 0 and the label from 1, so index 0 of 12 reads as 1 of 12, and an empty
// list with index -1 reads as 0 of 0.
std::string SautNavigationLabel(int Index, int Count) { return Format("Шлейф %2D   из %2D", {Index + 1, Count}); }

// --- The tab ---------------------------------------------------------------------

TSautTabModel::TSautTabModel(const TSets& Sets, TModes& Modes, ISautPointStore& Store)
    : fSets(Sets), fModes(Modes), fStore(Store) {
  for (int k = 0; k < kSAUTCarriers; ++k) Series[static_cast<std::size_t>(k)].Title = kSeriesTitles[k];
  Clear();
  ApplyLengthScale();
}

// Empties the store as well as the display, and the constructor calls it, so a new model starts
// with no points. The axes and the scale position keep their values.
void TSautTabModel::Clear() {
  fGrid = {};
  for (int k = 0; k < kSAUTCarriers; ++k) fGrid[static_cast<std::size_t>(k)][0] = kCarrierTexts[k];
  fLabels = {};
  fMemo.clear();
  fNavLabel.clear();
  fCalibration = {};
  for (TTabSeries& s : Series) s.Clear();
  fStore.Clear();
}

double TSautTabModel::CurrentFactor(int Carrier) const {
  // A coil set beyond the table counts as coefficient 0, which the next test turns into factor 1
  // instead of reading past the array or dividing by zero.
  const double koef = fSets.Work_Ch < kCoils ? fSets.Koef_SAUT[fSets.Work_Ch][Carrier] : 0;
  if (fModes.ShowADC || !(koef > 0)) return 1;
  // The height coefficient over the stored one: 1.2 over 0.8 multiplies the shown samples by 1.5.
  return fSets.Altitude.Koef[static_cast<std::size_t>(sf13060 + Carrier)] / koef;
}

TSautTabModel::TGrid TSautTabModel::FormatRows(const TSAUTOutInf& Inf, const double (&Factor)[kSAUTCarriers]) {
  TGrid g;  // every cell an empty text (clang 14 with the sanitizers crashes on "g{}")
  for (int k = 0; k < kSAUTCarriers; ++k) g[static_cast<std::size_t>(k)][0] = kCarrierTexts[k];
  auto fill = [&](int k, const char* loop, float samples, float len, bool narrow) {
    auto& row = g[static_cast<std::size_t>(k)];
    row[1] = loop;
    row[2] = Format(narrow ? "  %.3f" : "   %.3f", {static_cast<double>(Inf.DF(k))});
    row[3] = Format(narrow ? "  %.2f" : "   %.2f", {Factor[k] * samples});
    row[4] = Format(narrow ? "    %.2f" : "     %.2f", {static_cast<double>(len)});
  };
  // With a single loop, each carrier flagged in the record gets the same first-loop samples and
  // length, and no loop name.
  if (Inf.OneShl) {
    for (int k = 0; k < kSAUTCarriers; ++k)
      if (Inf.F(k)) fill(k, "", Inf.Samples1, Inf.Len1, false);
  } else {
    // With two loops the outer one takes the first samples and length, the inner one the second.
    // An unknown carrier leaves its row with the title alone.
    const int outer = CarrierIndexOfKHz(Inf.Vnesh), inner = CarrierIndexOfKHz(Inf.Vnutr);
    if (outer >= 0) fill(outer, "  Внешний", Inf.Samples1, Inf.Len1, Inf.Vnesh == 13 || Inf.Vnesh == 19);
    if (inner >= 0) fill(inner, "  Внутренний", Inf.Samples2, Inf.Len2, false);
  }
  return g;
}

// The texts are built in locals and moved into the fields at the end, so an exception while
// formatting or decoding leaves the previous point on the screen.
void TSautTabModel::Show(const TSautPoint& Point, float Ordinate) {
  const TSAUTOutInf& inf = Point.Inf;
  double factor[kSAUTCarriers];
  for (int k = 0; k < kSAUTCarriers; ++k) factor[k] = CurrentFactor(k);
  TGrid grid = FormatRows(inf, factor);

  std::array<std::string, 7> labels{};
  labels[0] = DateTimeToStr(inf.Time, UserFormatSettings());
  labels[1] = Format("%.2f", {static_cast<double>(Ordinate)});
  labels[2] = Format("%.2f", {inf.Speed * 3.6});
  if (inf.OneShl) {
    labels[4] = Format("%3D", {inf.SAUTPutData.Lbu});
  } else {
    labels[3] = Format("%.2f", {static_cast<double>(inf.Delta)});
    // Type 2 leaves this label empty, and the two labels below are filled only when the type is
    // neither 1 nor 2.
    if (inf.Code.TypeSAUT != 2) labels[4] = Format("%3D", {inf.SAUTPutData.Lbu});
    if (inf.Code.TypeSAUT != 1 && inf.Code.TypeSAUT != 2) {
      labels[5] = Format("%1D", {inf.SAUTPutData.Vogr});
      labels[6] = Format("%.2f", {static_cast<double>(inf.SAUTPutData.ic)});
    }
  }

  TSAUTCodeData code = inf.Code;
  TStringList lines;
  DescribeSAUTPoint(code, inf.F19, lines);
  std::vector<std::string> memo;
  for (int i = 0; i < lines.Count(); ++i) memo.push_back(lines.Strings(i));

  std::array<std::string, kSAUTCarriers> calibration{};
  auto feed = [&](int k, float current) {
    if (k >= 0) calibration[static_cast<std::size_t>(k)] = Format("   %.2f", {static_cast<double>(current)});
  };
  if (inf.OneShl) {
    for (int k = 0; k < kSAUTCarriers; ++k)
      if (inf.F(k)) feed(k, inf.I1);
  } else {
    feed(CarrierIndexOfKHz(inf.Vnesh), inf.I1);
    feed(CarrierIndexOfKHz(inf.Vnutr), inf.I2);
  }

  DrawArrays(Point.Arrays);
  fGrid = std::move(grid);
  fLabels = std::move(labels);
  fMemo = std::move(memo);
  fCalibration = std::move(calibration);
  fNavLabel = SautNavigationLabel(fStore.Index(), fStore.Count());
}

void TSautTabModel::DrawArrays(const TSAUTArrays& Arrays) {
  const std::vector<float>& x = Arrays[kSAUTAxisArray];
  for (int k = 0; k < kSAUTCarriers; ++k) {
    TTabSeries& s = Series[static_cast<std::size_t>(k)];
    s.Clear();
    const std::vector<float>& y = Arrays[static_cast<std::size_t>(k)];
    // The axis and the carrier array may differ in length; only their common part is averaged.
    const std::size_t n = std::min(x.size(), y.size());
    std::vector<float> ox, oy;
    AverageByStep(std::span<const float>(x.data(), n), std::span<const float>(y.data(), n), ox, 0.001, oy);
    for (std::size_t i = 0; i < ox.size() && i < oy.size(); ++i) s.Add(ox[i], oy[i]);
  }
  // Must follow the loop above, since the automatic length is taken from the freshly filled 19 kHz
  // series.
  ApplyLengthScale();
  // The current axis only grows.
  for (const TTabSeries& s : Series) {
    if (s.Empty()) continue;
    fLeft.Max = std::max(fLeft.Max, s.MaxY());
    fLeft.Min = std::min(fLeft.Min, s.MinY());
  }
  // The track bar runs against the axis: a maximum of 0.55 gives 10 - 6 = 4, and 1.01 gives -1,
  // which is clamped to 0.
  fScalePos = std::clamp(10 - static_cast<int>(std::ceil(10 * fLeft.Max)), 0, 10);
}

void TSautTabModel::ApplyLengthScale() {
  if (fModes.SAUTGraphBottomAxisManual) {
    fBottom = {0, static_cast<double>(fModes.SAUTGraphBottomAxisMax)};
    return;
  }
  const TTabSeries& s19 = Series[1];
  const double x = s19.Empty() ? 0 : *std::max_element(s19.X.begin(), s19.X.end());
  // An empty series, or a length of 500 or more, falls back to the tracking length from the
  // settings.
  fBottom = {0, x <= 0 || x >= 500 ? static_cast<double>(fSets.TrackingLength_SAUT) : x};
}

void TSautTabModel::SetManualLength(bool Manual, int Max) {
  fModes.SAUTGraphBottomAxisManual = Manual;
  fModes.SAUTGraphBottomAxisMax = Max;
  ApplyLengthScale();
}

std::string TSautTabModel::ManualLengthCaption() const {
  return fModes.SAUTGraphBottomAxisManual ? Format("Показать до %2D м", {fModes.SAUTGraphBottomAxisMax})
                                          : std::string("Показать до…");
}

void TSautTabModel::SetCurrentScalePosition(int Position) {
  fScalePos = Position;
  // Position 4 gives a top of 0.6. Position 10 would give 0 and an empty range, so it is held at
  // 0.1.
  double A = (10 - Position) * 0.1;
  if (Position >= 10) A = 0.1;
  if (Position == 0) {
    A = 1.01;
    for (const TTabSeries& s : Series) {
      if (!s.Empty() && s.MaxY() > 1.01) {
        A = s.MaxY();
        break;
      }
    }
  }
  fLeft = {-0.01 * A, A};
}

void TSautTabModel::NewPoint(const TSautPoint& Point) {
  float O = 0;
  try {
    O = static_cast<float>(DistanceToOrdin ? DistanceToOrdin(Point.Inf.Km) : Point.Inf.Km);
  } catch (const std::exception& e) {
    if (Ports.Journal) Ports.Journal("САУТ", std::string(e.what()) + " приём САУТ из saut.dll");
    // Without an ordinate the point is neither saved nor shown; the journal line is its only
    // trace.
    return;
  }
  NewPoint(Point, O);
}

void TSautTabModel::NewPoint(const TSautPoint& Point, float O) {
  try {
    // Saving comes first because the count and index read next must already include this point.
    fStore.Save(Point, O);
    const int count = fStore.Count(), index = fStore.Index();
    const bool newest = index == count - 1;
    if (newest) {
      Show(Point, O);
    } else {
      // The operator is looking at an older point, so the picture stays and only the total in the
      // label changes.
      fNavLabel = SautNavigationLabel(index, count);
    }
    // The balloon is for a point the operator does not see: an older one is on display or another
    // page is active. An unset page callback counts as another page.
    if (fModes.ShowBalloons && (!newest || !(SautPageActive && SautPageActive())))
      ShowSAUTLoopBalloon(Point.Inf, Ports.Notice, O);
    if (Result) Result(Point.Inf, O);
  } catch (const std::exception& e) {
    if (Ports.Journal) Ports.Journal("САУТ", std::string(e.what()) + " приём САУТ из saut.dll");
  }
}

void TSautTabModel::Navigate(TSautNavigation Button) {
  const int target = SautNavigationTarget(Button, fStore.Index(), fStore.Count());
  if (target < 0) return;
  fStore.SetIndex(target);
  const TSautPoint p = fStore.Load();
  const double O = (DistanceToOrdin ? DistanceToOrdin(p.Inf.Km) : p.Inf.Km) +
                   fSets.DirectOfMotion * static_cast<double>(fSets.Offset_KPI);
  Show(p, static_cast<float>(O));
}

}  // namespace orb
