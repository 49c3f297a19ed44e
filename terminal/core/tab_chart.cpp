/*
 * Mirrors tab series into a chart model. Bind pairs a source series with a chart series and
 * remembers the pair; Sync compares what was remembered with the source and skips it, appends its
 * new points or copies it whole. Visibility runs both ways: Sync pushes a changed Active flag to
 * the model, and the model's legend callback writes it back to the source.
 */
#include "terminal/core/tab_chart.h"

#include <algorithm>
#include <utility>

namespace orb {

TTabChart::TTabChart() {
  Model.OnLegendCheck = [this](int Series, bool Visible) {
    for (TBinding& b : fBindings) {
      if (b.Series != Series) continue;
      b.Source->Active = Visible;
      // Remembered together with the source's flag, so the next Sync finds no difference and does
      // not send the change back to the model.
      b.Active = Visible;
      if (OnActiveChanged) OnActiveChanged(*b.Source, Visible);
    }
  };
}

int TTabChart::Bind(TTabSeries& Source, TChartSeries Settings) {
  if (Settings.Title.empty()) Settings.Title = Source.Title;
  Settings.Visible = Source.Active;
  // Synced stays false here, so the first Sync copies the source whole even if its epoch and count
  // are still zero.
  TBinding b;
  b.Source = &Source;
  b.Series = Model.AddSeries(std::move(Settings));
  b.Active = Source.Active;
  fBindings.push_back(b);
  return b.Series;
}

void TTabChart::Copy(TBinding& B) {
  const TTabSeries& s = *B.Source;
  std::vector<float> y(s.Y.size());
  std::transform(s.Y.begin(), s.Y.end(), y.begin(), [](double v) { return static_cast<float>(v); });
  Model.Assign(B.Series, s.X, std::move(y));
  const bool colours = std::any_of(s.Colors.begin(), s.Colors.end(), [](TTabColor c) { return c != kTabColorDefault; });
  const bool labels = std::any_of(s.Labels.begin(), s.Labels.end(), [](const std::string& l) { return !l.empty(); });
  if (colours || labels) {
    TChartSeries& c = Model.EditSeries(B.Series);
    // A column shorter or longer than X cannot be matched point by point, so it is left out rather
    // than copied.
    if (colours && s.Colors.size() == s.X.size()) {
      c.Colors.resize(s.Colors.size());
      std::transform(s.Colors.begin(), s.Colors.end(), c.Colors.begin(), TabToChartColor);
    }
    if (labels && s.Labels.size() == s.X.size()) c.Labels = s.Labels;
    Model.Changed();
  }
}

void TTabChart::Append(TBinding& B) {
  const TTabSeries& s = *B.Source;
  const bool colours = s.Colors.size() == s.X.size();
  const bool labels = s.Labels.size() == s.X.size();
  // Starts at the number of points taken last time; Sync raises Count only after this returns.
  for (std::size_t i = B.Count; i < s.Count(); ++i)
    Model.Add(B.Series, s.X[i], static_cast<float>(s.Y[i]), colours ? TabToChartColor(s.Colors[i]) : clChartDefault,
              labels ? s.Labels[i] : std::string());
}

void TTabChart::Sync() {
  Model.BeginUpdate();
  for (TBinding& b : fBindings) {
    const TTabSeries& s = *b.Source;
    if (s.Active != b.Active) {
      Model.SetVisible(b.Series, s.Active);
      b.Active = s.Active;
    }
    // With epoch 4 and 100 points remembered, a source at epoch 4 with 103 points gets points 100
    // to 102 appended, while epoch 5 forces a full copy. Values overwritten in place go unnoticed
    // unless Replaced is called.
    if (b.Synced && b.Epoch == s.Epoch && b.Count == s.Count()) continue;
    // A series that only grew keeps what the chart has; anything else is
    // taken whole.
    if (b.Synced && b.Epoch == s.Epoch && b.Count < s.Count() && Model.Series(b.Series).Count() == b.Count)
      Append(b);
    else
      Copy(b);
    b.Epoch = s.Epoch;
    b.Count = s.Count();
    b.Synced = true;
  }
  Model.EndUpdate();
}

TChartSeries ChartSeries(std::string Title, TSeriesKind Kind, TChartColor Color, int YAxis) {
  TChartSeries s;
  s.Title = std::move(Title);
  s.Kind = Kind;
  s.Color = Color;
  s.YAxis = YAxis;
  return s;
}

bool TTabChart::SetRange(int Axis, const TAxisRange& Range) {
  // Written as a negation so that a NaN end is refused too, along with equal ends such as 5 and 5.
  if (!(Range.Min < Range.Max)) return false;
  const TChartAxis& a = Model.Axis(Axis);
  if (!a.Automatic && a.Min == Range.Min && a.Max == Range.Max) return true;
  Model.SetAxisRange(Axis, Range.Min, Range.Max);
  return true;
}

}  // namespace orb
