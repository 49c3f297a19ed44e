/*
 * Turns one SAUT point into the strings, grid cells, captions and chart series of a page. The
 * constructor writes the fixed headers and adds the chart series, then FillListBox builds the list
 * and, when there are points, Select passes the first one to InsertInfo. InsertInfo runs
 * FillSAUTInfo first, because the loop and place cells are copied from the fInfo it leaves behind,
 * then fills the chart and the telegram row. Grids, captions and flags are shared state rewritten
 * for each point, so whatever a point may leave unset has to be cleared first.
 */
#include "viewer/core/saut_view.h"

#include <algorithm>

#include "platform/datetime.h"
#include "platform/string_list.h"
#include "processing/saut_process_telegram.h"
#include "viewer/core/result_grids.h"

namespace orb {

using analysis::TSAUT;

namespace {

// Writes from column 0 rightwards and stops with the texts, so columns beyond the list keep what
// they held.
void SetRow(TGridModel& g, int Row, std::initializer_list<const char*> Texts) {
  int c = 0;
  for (const char* t : Texts) g.SetText(c++, Row, t);
}

// The text and measured frequency of a carrier (kHz) of a two-loop point.
bool CarrierTexts(const TSAUT& p, std::uint32_t khz, std::string& Type, double& F) {
  switch (khz) {
    case 19: Type = "19"; F = p.DF19; return true;
    case 23: Type = "23"; F = p.DF23; return true;
    case 27: Type = "27"; F = p.DF27; return true;
    case 31: Type = "31"; F = p.DF31; return true;
    // 13 has no case here and ends like any unknown value: empty type, frequency 0. FillSAUTInfo
    // ignores the returned bool and relies on these cleared outputs.
    default: Type.clear(); F = 0; return false;
  }
}

// Runs twice per shown point, for the joined text in FillSAUTInfo and for the separate lines in
// InsertInfo; each run works on its own copy of the code, so neither affects the other.
std::vector<std::string> TelegramLines(const TSAUT& p) {
  TSAUTCodeData code = p.Code;  // the description may mark the telegram's kind
  TStringList lines;
  DescribeSAUTPoint(code, p.F19, lines);
  std::vector<std::string> out;
  for (int i = 0; i < lines.Count(); ++i) out.push_back(lines.Strings(i));
  return out;
}

}  // namespace

TSautView::TSautView(const std::vector<TSAUT>& Points, TSAUTCurrentLimits Limits, TFormatSettings Fs)
    : fPoints(Points), fLimits(Limits), fFs(std::move(Fs)) {
  SetRow(fPlace, 0, {" Ордин. начала шлейфа, км", "Скорость прослед., км/ч", "Время проследования"});
  SetRow(fParam, 0, {"  Шлейф", "  Fном., кГц", "  Fизм., кГц", "Дл. ном., м", "Дл. изм., м", "Δ, м", " Ток, А"});
  fParam.SetText(0, 1, "    Внешний");
  fParam.SetText(0, 2, "    Внутренний");
  SetRow(fDecode, 0,
         {"Телеграмма", "V огр., км/ч", "Спрям.уклон, %", "Lбу1 / Lбу2, м", "Дл.БУ изм., м", "Дл.БУ ном., м"});
  fChart.Axis(axBottom).Title = "Ордината, км";
  fChart.Axis(axLeft).Title = "Сигнал";
  // The order here must match the signal array in FillChart, which addresses the series by index 0
  // to 4.
  static const char* const kTitles[5] = {"13 кГц", "19 кГц", "23 кГц", "27 кГц", "31 кГц"};
  static const TChartColor kColors[5] = {0x808080, 0xFF0000, 0x008000, 0x0000FF, 0x800080};
  for (int c = 0; c < 5; ++c) {
    TChartSeries s;
    s.Title = kTitles[c];
    s.Color = kColors[c];
    fChart.AddSeries(std::move(s));
  }
  // Stays last: it can already show the first point, and FillChart then assigns to the five series
  // added above.
  FillListBox();
}

void TSautView::FillChart(const TSAUT& p) {
  const std::vector<float>* sig[5] = {&p.S13, &p.S19, &p.S23, &p.S27, &p.S31};
  fChart.BeginUpdate();
  for (int c = 0; c < 5; ++c) {
    std::vector<double> x;
    std::vector<float> y;
    // Signal and ordinates may differ in length, so the shorter one decides: 100 samples over 80
    // ordinates give 80 points. An empty signal assigns an empty curve, which removes the one of
    // the previous point.
    const std::size_t n = std::min(sig[c]->size(), p.DF.size());
    x.reserve(n);
    for (std::size_t i = 0; i < n; ++i) x.push_back(p.DF[i]);
    y.assign(sig[c]->begin(), sig[c]->begin() + static_cast<std::ptrdiff_t>(n));
    fChart.Assign(c, std::move(x), std::move(y));
  }
  fChart.EndUpdate();
}

// The decimal separator comes from fFs, so zero can read "0.00" or "0,00"; InsertInfo compares
// with both.
std::string TSautView::F2(double v) const { return Format(fFs, "%.2f", {v}); }

void TSautView::FillListBox() {
  fList.clear();
  for (const TSAUT& p : fPoints) fList.push_back(Format(fFs, "%.3f", {p.Ord_SAUT}));
  if (fList.empty()) {
    // The notice fills the list with items that belong to no point, hence the disabled list and
    // index -1. Returning here also skips Select.
    fList = {"Точек ", "САУТ ", "не обна-", "ружено."};
    fListEnabled = false;
    fListIndex = -1;
    return;
  }
  fListEnabled = true;
  Select(0);
}

void TSautView::Select(int Index) {
  // An index outside the points leaves the earlier selection and the page untouched.
  if (Index < 0 || Index >= static_cast<int>(fPoints.size())) return;
  fListIndex = Index;
  InsertInfo(fPoints[static_cast<std::size_t>(Index)]);
}

void TSautView::FillSAUTInfo(const TSAUT& p) {
  // Built from empty and moved into fInfo at the end, so the inner loop's texts of a two-loop
  // point don't survive into a one-loop point.
  TSAUTinfo s;
  if (p.OneShl) {
    const bool flags[5] = {p.F13, p.F19, p.F23, p.F27, p.F31};
    const float freqs[5] = {p.DF13, p.DF19, p.DF23, p.DF27, p.DF31};
    static const char* const kTexts[5] = {"13 кГц", "19 кГц", "23 кГц", "27 кГц", "31 кГц"};
    double f = 0;
    // There is no break, so the highest flagged carrier wins: F19 and F27 together give "27 кГц"
    // and DF27. With no flag the type stays empty and F1 becomes a formatted zero.
    for (int c = 0; c < 5; ++c) {
      if (flags[c]) {
        s.Type1 = kTexts[c];
        f = freqs[c];
      }
    }
    s.F1 = F2(f);
  } else {
    double f1 = 0, f2 = 0;
    CarrierTexts(p, p.Vnesh, s.Type1, f1);
    CarrierTexts(p, p.Vnutr, s.Type2, f2);
    s.F1 = F2(f1);
    s.F2 = F2(f2);
    s.L2_meas = F2(p.L2_meas);
    s.Dev2 = F2(p.L_dev2);
    s.I2 = F2(p.I2);
    s.lDelta = F2(p.Delta);
  }
  s.L1_nom = F2(p.L1_nom);
  s.L1_meas = F2(p.L1_meas);
  s.Dev1 = F2(p.L_dev1);
  if (p.L2_nom > 0) s.L2_nom = F2(p.L2_nom);
  s.I1 = F2(p.I1);
  const std::vector<std::string> lines = TelegramLines(p);
  for (std::size_t i = 0; i < lines.size(); ++i) s.Decod += (i ? "\n" : "") + lines[i];
  s.Time = DateTimeToStr(p.Time, fFs);
  s.Dist = F2(p.Dist);
  s.Ordin = F2(p.Ord_SAUT);
  // Speed is in m/s: 16.6667 * 3.6 shows as 60.0.
  s.Speed = Format(fFs, "%.1f", {p.Speed * 3.6});
  s.Lbui = std::to_string(p.Lbu_saut);
  s.Lbur = std::to_string(p.Lbu_real);
  fInfo = std::move(s);
}

// Above is tested first and wins if both flags are set. With the default limits "0.65" becomes
// "0.65 > 0.60". InsertInfo later passes this cell text to IsOutOfTolerance to choose the red
// frame, so its wording matters beyond display.
std::string TSautView::CurrentText(const std::string& Text, bool Above, bool Below) const {
  if (Above) return Format(fFs, "%s > %.2f", {Text, fLimits.Max});
  if (Below) return Format(fFs, "%s < %.2f", {Text, fLimits.Min});
  return Text;
}

void TSautView::InsertInfo(const TSAUT& p) {
  if (fPoints.empty()) return;
  // Keeps the address, not a copy, so the point must live as long as Shown() may be used.
  fShown = &p;
  FillSAUTInfo(p);
  FillChart(p);
  const TSAUTinfo& s = fInfo;

  fPlace.SetText(0, 1, s.Ordin);
  fPlace.SetText(1, 1, s.Speed);
  fPlace.SetText(2, 1, s.Time);

  fParam.ClearRows(1);
  // The row labels lie in the cleared rows and have to be written again.
  fParam.SetText(0, 1, "    Внешний");
  fParam.SetText(0, 2, "    Внутренний");
  // Set again further down for a two-loop point with a measured inner loop; without the reset
  // another point would keep the old distance and colour.
  fDeltaCaption.clear();
  fDeltaRed = false;
  // A loop's column: type, frequency (none when empty), nominal length and
  // deviation (when it has a nominal length), measured length, current.
  auto loop = [&](int col, const std::string& type, const std::string& freq, bool nominal, const std::string& nom,
                  const std::string& dev, const std::string& meas, const std::string& current) {
    fParam.SetText(1, col, type);
    if (!freq.empty()) fParam.SetText(2, col, freq);
    if (nominal) {
      fParam.SetText(3, col, nom);
      fParam.SetText(5, col, dev);
    }
    fParam.SetText(4, col, meas);
    fParam.SetText(6, col, current);
  };
  // A zero frequency is passed as an empty string, which loop() takes as a sign to leave the cell
  // blank.
  loop(1, s.Type1, s.F1 != "0.00" && s.F1 != "0,00" ? s.F1 : std::string(), p.L1_nom > 0, s.L1_nom, s.Dev1,
       s.L1_meas,
       CurrentText(s.I1, p.SAUTErrors.Contains(analysis::sauterrCurrentSLOutAbove),
                   p.SAUTErrors.Contains(analysis::sauterrCurrentSLOutBelow)));
  // The inner row depends on a measured length of at least 0.05 m, not on OneShl; below that it
  // shows its label alone.
  if (p.L2_meas >= 0.05f) {
    loop(2, s.Type2, s.F2, p.L2_nom > 0, s.L2_nom, s.Dev2, s.L2_meas,
         CurrentText(s.I2, p.SAUTErrors.Contains(analysis::sauterrCurrentSLInAbove),
                     p.SAUTErrors.Contains(analysis::sauterrCurrentSLInBelow)));
    if (!p.OneShl) {
      fDeltaRed = p.SAUTErrors.Contains(analysis::sauterrKommutacia);
      fDeltaCaption = Format(fFs, "Расстояние между шлейфами %.2f м%s",
                             {p.Delta, fDeltaRed ? ", неправильная коммутация!" : ""});
    }
  }

  // A loop current out of its limits is framed red.
  for (int r = 1; r <= 2; ++r) fParam.Cell(6, r).RedFrame = TResultGrids::IsOutOfTolerance(fParam.Text(6, r));

  // The telegram row.
  fDecode.ClearRows(1);
  const bool telegram = p.Code.TypeSAUT == 1 || p.Code.TypeSAUT == 2;
  if (p.Code.TypeSAUT != 0 && p.Code.NumCodes > 0) fDecode.SetText(0, 1, std::to_string(p.Code.Block[0]));
  // Speed limit and slope are written for two-loop points without F13 whose telegram type is
  // neither 1 nor 2.
  if (!telegram && !p.F13 && !p.OneShl) {
    if (p.L2_meas >= 0.05f && p.Vogr > 0) fDecode.SetText(1, 1, std::to_string(p.Vogr));
    fDecode.SetText(2, 1, Format(fFs, "%.2f", {p.ic}));
  }
  // Turned round: Lbu_saut must be positive, F13 unset, and the point not a two-loop one of type
  // 2. Lengths 300 and 0 give "300"; 300 and 450 give "300 / 450".
  if (!((!p.OneShl && p.Code.TypeSAUT == 2) || p.F13 || p.Lbu_saut <= 0)) {
    fDecode.SetText(3, 1, p.Lbu_saut2 <= 0 ? std::to_string(p.Lbu_saut)
                                           : std::to_string(p.Lbu_saut) + " / " + std::to_string(p.Lbu_saut2));
  }
  if (p.Lbu_real > 0) fDecode.SetText(4, 1, std::to_string(p.Lbu_real));
  if (p.Lbu_bd > 0) fDecode.SetText(5, 1, std::to_string(p.Lbu_bd));

  fDecodeLines = TelegramLines(p);
  fLBUCaption = p.TPT.empty() ? std::string() : "Точка прицельного торможения: " + p.TPT;
  // Depends on the errors alone, so it can be true while the caption is empty.
  fLBURed = p.SAUTErrors.Contains(analysis::sauterrProezdSignala) || p.SAUTErrors.Contains(analysis::sauterrPereezd) ||
            p.SAUTErrors.Contains(analysis::sauterrNedoezd);
  fCaption = p.Station.empty() ? std::string()
                               : "Станция " + p.Station + ", точка " + analysis::SAUTPointTypeName(p);
}

}  // namespace orb
