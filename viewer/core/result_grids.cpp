/*
 * Turns the measurements of one route position, and the summary of the rail circuit it lies in,
 * into display text, then marks the cells that need attention. The fillers look up the trip by the
 * record's route entry and data point, blank old values before testing the position, and write a
 * broken limit into the text beside the value. ApplyCellRules runs last, because it reads those
 * texts back as well as the error sets. Titles that depend on settings are written apart from most
 * values, so a change of unit or ordinate needs both the header methods and the fillers again.
 */
#include "viewer/core/result_grids.h"

#include <cmath>

#include "model/geo_operations.h"
#include "platform/datetime.h"
#include "viewer/core/chart_helpers.h"

namespace orb {

using namespace analysis;

namespace {

// These labels are also data: FillTRCGrid trims and parses the text of row i + 1 as the nominal
// frequency of carrier i in TRCArr. The rows must therefore stay in carrier order, and below the
// title each must hold a plain integer.
const char* const kTRCRows[] = {" f ном., Гц", "     420",  "     480",  "     580", "     720",
                                "     780",     "     4545", "     5000", "     5555"};
const char* const kTRCHeaders[] = {" f ном., Гц", "  f изм., Гц", "   F мод., Гц", "    Ток, А"};

void SetRow(TGridModel& g, int Row, std::initializer_list<const char*> Texts, int FromCol = 0) {
  int c = FromCol;
  for (const char* t : Texts) g.SetText(c++, Row, t);
}

// Both ranges are inclusive and their upper ends are clipped to the grid, so asking for more rows
// than exist is harmless. A whole default cell is stored, so frames, colours and alignment go
// together with the text.
void ClearCells(TGridModel& g, int Col0, int Col1, int Row0, int Row1) {
  for (int r = Row0; r <= Row1 && r < g.RowCount(); ++r)
    for (int c = Col0; c <= Col1 && c < g.ColCount(); ++c) g.Cell(c, r) = TGridCell{};
}

std::string TimeText(TDateTime t) { return FormatDateTime("hh:nn:ss", t); }

}  // namespace

// The trip and the settings are kept by reference and read again at each fill, so both must
// outlive this object. The TRC titles and labels are not written here but by FillTRCGrid.
TResultGrids::TResultGrids(const TInfoDB& Trip, const TViewerSettings& Settings) : fTrip(Trip), fSettings(Settings) {
  Fs = CommaFormatSettings();
  SetPointGridHeaders();
  SetALSENGridHeaders();
  FillRCNameAndHeaders("");
  SetRow(Geo, 0, {"Широта, град. мин. сек."});
  Geo.SetText(0, 1, "Долгота, град. мин. сек.");
  Geo.SetText(0, 2, "Скорость, км/ч");
  Geo.SetText(0, 3, "Высота над уровнем моря, м");
  Geo.SetText(0, 4, "Дата, время");
  // Set once for the object's life: ApplyCellRules does not touch Geo, and FillGeoGrid blanks
  // values through SetText because ClearCells would put default cells in their place.
  for (int r = 0; r < Geo.RowCount(); ++r)
    for (int c = 0; c < Geo.ColCount(); ++c) Geo.Cell(c, r).LeftAligned = true;
}

// Judges the finished text, not the number, so a comparison sign anywhere counts. "  2,31 > 2,00"
// is out of tolerance, and so is an ALS-EN current that carries the mark '>10' although the
// current itself is within its limits.
bool TResultGrids::IsOutOfTolerance(const std::string& Text) {
  return !Text.empty() && (Text.find('>') != std::string::npos || Text.find('<') != std::string::npos);
}

// Value and limit get the same number of decimals, raised one at a time until the texts differ.
// The search ends at six, so two equal numbers of 2 come out as "2,000000 > 2,000000". Decimals
// must not exceed 6, or the loop never runs and both numbers stay empty.
std::string TResultGrids::Compared(double V, const char* Op, double Limit, int Decimals) const {
  std::string v, l;
  for (int n = Decimals; n <= 6; ++n) {
    const std::string f = "%3." + IntToStr(n) + "F";
    v = Format(Fs, f.c_str(), {V});
    l = Format(Fs, f.c_str(), {Limit});
    if (v != l) break;
  }
  return v + " " + Op + " " + l;
}

// The index tests come first so that TrackCircuitHasData is asked about an entry in range. Fillers
// rely on a true result to index DataPoint without testing again.
bool TResultGrids::ValidPosition(const TNumberRecord& P) const {
  return P.NData >= 0 && P.NData < fTrip.Count && P.NDataPoint >= 0 &&
         P.NDataPoint < static_cast<int>(fTrip.DataPoint.size()) && TrackCircuitHasData(fTrip, P.NData);
}

// Prefers the object number stored in the entry and searches with NumObjOfEntry when that number
// is out of range. The result points into the trip's own vector, so it is not owned, and it is
// null when neither way finds an object; callers then use zero for traction and Falsn.
const TNumObj* TResultGrids::NumObjOf(int Entry) const {
  if (Entry < 0 || Entry >= static_cast<int>(fTrip.Data.size())) return nullptr;
  const int k = fTrip.Data[static_cast<std::size_t>(Entry)].BlockResNumber;
  if (k >= 0 && k < static_cast<int>(fTrip.NumObj.size())) return &fTrip.NumObj[static_cast<std::size_t>(k)];
  const int n = NumObjOfEntry(fTrip, Entry);
  return n >= 0 ? &fTrip.NumObj[static_cast<std::size_t>(n)] : nullptr;
}

// The ordinate title and the interval unit follow the settings at the time of the call, while
// FillALSNPointGrids converts its values by the setting it finds then. Call both after a change,
// or seconds may stand under a title in milliseconds. The average-interval row is labelled in
// milliseconds under either setting.
void TResultGrids::SetPointGridHeaders() {
  SetRow(ViewData, 0, {" №", " Время", fSettings.SelectOrdinateP ? "Ордин. П, км" : "Ордин. СЦБ,км", "V, км/ч"});
  ALSNAmpl.SetText(0, 0, "Ток, А");
  ALSNAmpl.SetText(2, 0, "Частота, Гц");
  ALSNAmpl.SetText(4, 0, "С / Ш, дБ");
  TimeAmp.SetText(0, 1, fSettings.IntTimeALSNSec ? "Интерв., с" : "Интерв., мс");
  TimeAmp.SetText(0, 2, "Амплит., А");
  TimeAmp.SetText(0, 3, "Инт.ср., мс");
  TimeAmp.SetText(1, 0, "Код огня");
  // Pulses and intervals alternate from column 2 and the cycle ends in column 8.
  // FillALSNPointGrids and the clipboard text depend on this order.
  SetRow(TimeAmp, 0, {"Имп.1", "Инт.1", "Имп.2", "Инт.2", "Имп.3", "Инт.3", "Цикл"}, 2);
}

void TResultGrids::SetALSENGridHeaders() {
  SetRow(ALSEN, 0, {" Время", "Ток, А", "1п/к", "2п/к", "Движение", "Б-У своб.", "Кск. км/ч"});
}

// The ALSNAmpl values and row 3 of TimeAmp are left as they are; FillALSNPointGrids blanks the
// former itself.
void TResultGrids::ClearPointGrids() {
  ClearCells(ViewData, 0, 3, 1, 1);
  ClearCells(TimeAmp, 1, 8, 1, 2);
  ClearALSENRows();
}

// The row count is not reduced, so a table that grew for one point keeps blank rows for the next.
void TResultGrids::ClearALSENRows() {
  // Every row below the header, however many records the table grew to.
  ClearCells(ALSEN, 0, 6, 1, ALSEN.RowCount() - 1);
}

void TResultGrids::FillGeoGrid(const TNumberRecord& P) {
  // Blanked before the checks below, so a position without geographic data does not keep the
  // previous one's values.
  for (int r = 0; r < 5; ++r) Geo.SetText(1, r, "");
  if (!ValidPosition(P)) return;
  const t_geoparams& g = fTrip.DataPoint[static_cast<std::size_t>(P.NDataPoint)].GeoParams;
  // A record with all six fields zero counts as no data. One non-zero field is enough to show the
  // rest, so a true zero latitude still appears beside a valid time.
  if (g.Latitude == 0 && g.Longitude == 0 && g.TraverseSpeed == 0 && g.Altitude == 0 && g.DateTime == 0 &&
      g.Flags == 0)
    return;
  Geo.SetText(1, 0, LatitudeToString(g.Latitude, ','));
  Geo.SetText(1, 1, LongitudeToString(g.Longitude, ','));
  Geo.SetText(1, 2, Format(Fs, "%.1f", {g.TraverseSpeed}));
  Geo.SetText(1, 3, Format(Fs, "%.3f", {g.Altitude}));
  Geo.SetText(1, 4, FormatDateTime("dd.mm.yyyy hh:nn:ss", g.DateTime));
}

// A valid position is described by its data point. An entry in range without one takes time and
// ordinate from the scheme and speed from the route entry, and its number cell stays empty. Any
// other position leaves the row blank.
void TResultGrids::FillPositionRow(const TNumberRecord& P, const TSchemePosition& Scheme) {
  ClearCells(ViewData, 0, 3, 1, 1);
  if (ValidPosition(P)) {
    const TDataPoint& d = fTrip.DataPoint[static_cast<std::size_t>(P.NDataPoint)];
    ViewData.SetText(0, 1, IntToStr(P.NData) + " : " + IntToStr(P.NDataPoint));
    ViewData.SetText(1, 1, TimeText(d.Time));
    ViewData.SetText(2, 1, OrdinateText(fTrip, d.KPIOrd, fSettings.TypeOrdin));
    // The stored speed is in metres per second: 20 becomes 72,00 km/h.
    ViewData.SetText(3, 1, Format(Fs, " %3.2F  ", {d.Speed * 3.6}));
  } else if (P.NData >= 0 && P.NData < fTrip.Count) {
    ViewData.SetText(1, 1, TimeText(Scheme.Time));
    ViewData.SetText(2, 1, Scheme.Ordinate);
    ViewData.SetText(3, 1, Format(Fs, " %3.2F  ", {fTrip.Data[static_cast<std::size_t>(P.NData)].Speed * 3.6}));
  }
}

void TResultGrids::FillALSNPointGrids(const TNumberRecord& P) {
  for (int c : {1, 3, 5}) ALSNAmpl.SetText(c, 0, "");
  ClearCells(TimeAmp, 1, 8, 1, 2);
  // The position must be tested first, since it guards the index into Data. A route break leaves
  // the cells just cleared empty, the code cell included.
  if (!ValidPosition(P) || fTrip.Data[static_cast<std::size_t>(P.NData)].RouteBreak) return;
  const TDataPoint& d = fTrip.DataPoint[static_cast<std::size_t>(P.NDataPoint)];
  const TALSN& a = d.ALSN;
  const TNumObj* o = NumObjOf(P.NData);
  const std::int16_t traction = o ? o->Traction : 0;
  const std::uint8_t falsn = o ? o->Falsn : 0;
  // When no limit exists for this traction and Falsn the lookup throws, and the limit becomes 0.
  // The error set still decides whether a sign is written, so a flagged current of 2.31 reads
  // "2,31 > 0,00" and keeps its frame.
  auto limit = [&](const TTractionValues& v) {
    try {
      return static_cast<double>(GetTractionValue(v, traction, falsn));
    } catch (const ETractionError&) {
      return 0.0;
    }
  };
  std::string curr;
  // The point's error set chooses the text; nothing is compared again here. With several current
  // errors the first match wins, so the cell names one limit at most.
  if (d.ALSNErr.Contains(alsnerrCurrentInAbove)) curr = Above(a.Curr, fSettings.MinCurr_0);
  else if (d.ALSNErr.Contains(alsnerrCurrentAbove)) curr = Above(a.Curr, limit(fSettings.MaxLimits()));
  else if (d.ALSNErr.Contains(alsnerrCurrentBelow)) curr = Below(a.Curr, limit(fSettings.MinLimits()));
  else curr = Value(a.Curr);
  ALSNAmpl.SetText(1, 0, curr);
  ALSNAmpl.SetText(3, 0, Format(Fs, "    %2.2F  ", {a.Freq}));
  // Rounded before formatting because %D takes an integer. A ratio of zero or less is shown as an
  // empty cell.
  ALSNAmpl.SetText(5, 0, a.SNR > 0 ? Format(Fs, "    %2D  ", {static_cast<long long>(RoundHalfEven(a.SNR))}) : "");

  const bool sec = fSettings.IntTimeALSNSec;
  // Times are stored in milliseconds. With seconds selected 350 is written as "0,35", otherwise as
  // "350"; the limits of the first interval pass through the same conversion.
  const double k = sec ? 0.001 : 1.0;
  const char* tf = sec ? "%1.2F" : "%1.0F";
  auto t = [&](double ms) { return Format(Fs, tf, {ms * k}); };
  if (a.Code != C_NON) {
    TimeAmp.SetText(2, 1, t(a.Pulse[0]));
    std::string int1 = t(a.Int[0]);
    if (d.ALSNErr.Contains(alsnerrIntervalAbove)) int1 += " > " + t(fSettings.MaxInterval_1);
    else if (d.ALSNErr.Contains(alsnerrIntervalBelow)) int1 += " < " + t(fSettings.MinInterval_1);
    TimeAmp.SetText(3, 1, int1);
    TimeAmp.SetText(4, 1, t(a.Pulse[1]));
    TimeAmp.SetText(5, 1, t(a.Int[1]));
    TimeAmp.SetText(8, 1, t(a.Cir));
    // The third pulse and interval are shown for C_GREEN alone; the other codes leave columns 6
    // and 7 empty.
    const bool three = a.Code == C_GREEN;
    TimeAmp.SetText(6, 1, three ? t(a.Pulse[2]) : "");
    TimeAmp.SetText(7, 1, three ? t(a.Int[2]) : "");
    auto amp = [&](float v) { return Format(Fs, "%3.2F", {v}); };
    TimeAmp.SetText(2, 2, amp(a.Apulse[0]));
    TimeAmp.SetText(3, 2, amp(a.Aint[0]));
    TimeAmp.SetText(4, 2, amp(a.Apulse[1]));
    TimeAmp.SetText(5, 2, amp(a.Aint[1]));
    TimeAmp.SetText(6, 2, three ? amp(a.Apulse[2]) : "");
    TimeAmp.SetText(7, 2, three ? amp(a.Aint[2]) : "");
  }
  // ApplyCellRules compares these texts exactly, leading spaces included, to pick the colour and
  // the frame. Change them in both places together.
  TimeAmp.SetText(1, 1, a.Code == C_RED_YELLOW ? "КЖ" : a.Code == C_YELLOW ? " Ж" : a.Code == C_GREEN ? " З" : " Нет");
}

void TResultGrids::FillALSENPointGrid(const TNumberRecord& P) {
  ClearALSENRows();
  if (!ValidPosition(P) || !DataPointHasALSEN(fTrip, P.NDataPoint)) return;
  const TDataPoint& d = fTrip.DataPoint[static_cast<std::size_t>(P.NDataPoint)];
  int row = 1;
  // The record range is inclusive at both ends. The table starts with room for four records under
  // its header, so the fifth arrives at row 5 and raises the count to 6.
  for (int k = d.ALSENBGN; k <= d.ALSENEND; ++k, ++row) {
    if (row >= ALSEN.RowCount()) ALSEN.SetRowCount(row + 1);
    const TALSEN& e = fTrip.ALSEN[static_cast<std::size_t>(k)];
    ALSEN.SetText(0, row, TimeText(e.Time));
    std::string c;
    if (e.ALSENErr.Contains(alsenerrCurrentInAbove)) c = Above(e.Curr, fSettings.MinCurr_0_EN);
    else if (e.ALSENErr.Contains(alsenerrCurrentAbove)) c = Above(e.Curr, fSettings.MaxLimitCurrentALS_EN);
    else if (e.ALSENErr.Contains(alsenerrCurrentBelow)) c = Below(e.Curr, fSettings.MinLimitCurrentALS_EN);
    else c = Value(e.Curr);
    // The marks add up after the current, so one cell may show several. The sign inside '>10' also
    // makes IsOutOfTolerance true for the cell.
    if (e.ALSENErr.Contains(alsenerrPAM)) c += " 'PAM'";
    if (e.ALSENErr.Contains(alsenerrRatio)) c += " '>10'";
    if (e.ALSENErr.Contains(alsenerrCode)) c += " 'COD'";
    ALSEN.SetText(1, row, c);
    ALSEN.SetText(2, row, e.DeCode.K1);
    ALSEN.SetText(3, row, e.DeCode.K2);
    ALSEN.SetText(4, row, e.DeCode.Dv);
    ALSEN.SetText(5, row, e.DeCode.BU);
    ALSEN.SetText(6, row, e.DeCode.Km);
  }
}

// Each carrier is looked up on its own, so neighbouring rows may come from records at different
// distances. The titles and labels are rewritten at each call, before the position is tested, and
// so appear even without a valid position.
void TResultGrids::FillTRCGrid(const TNumberRecord& P, double NavDistance) {
  ClearCells(TRC, 1, 3, 1, 8);
  for (int c = 0; c < 4; ++c) TRC.SetText(c, 0, kTRCHeaders[c]);
  for (int r = 0; r < 9; ++r) TRC.SetText(0, r, kTRCRows[r]);
  if (!ValidPosition(P)) return;
  for (int i = 0; i < kTonalCarriers; ++i) {
    const analysis::TTonalTrack list = fTrip.TRCArr[static_cast<std::size_t>(i)];
    if (list.empty()) continue;
    // Starts from the last record and moves to the first one at or past the navigation line. With
    // records at 100, 200 and 300, a line at 150 picks 200 and a line at 350 stays with 300.
    std::size_t at = list.size() - 1;
    for (std::size_t k = 0; k < list.size(); ++k)
      if (list.Distance(k) >= NavDistance) {
        at = k;
        break;
      }
    const TLinkTRC rec = list[at];
    const auto& p = rec.Params;
    if (p.Freq == 0) continue;
    const int row = i + 1;
    // The label gives the nominal value, which sets the precision: 4545, 5000 and 5555 are shown
    // without decimals, the carriers up to 780 with one.
    const double nominal = StrToInt(Trim(kTRCRows[row]));
    if (p.Freq_Real > 0) TRC.SetText(1, row, Format(Fs, nominal > 4544 ? "    %5.0F" : "    %5.1F", {p.Freq_Real}));
    TRC.SetText(2, row, p.Modulation == 8 || p.Modulation == 12
                            ? Format(Fs, "  %2D  [ %2.3F ]", {static_cast<int>(p.Modulation), p.Freq_Mod_Real})
                            : std::string("Не определ."));
    if (p.Curr > 0) TRC.SetText(3, row, Format(Fs, "   %5.2F", {p.Curr}));
  }
}

// A full name "A\B\C" with own name "C" gives "A\B\"; FillRCNameAndHeaders trims a trailing
// separator like this one. The size test keeps a name that consists of the own name alone from
// becoming empty.
std::string RCParentsName(const TNumObj& Entry) {
  std::string name = Entry.FullName;
  if (!Entry.BlockResName.empty() && name.ends_with(Entry.BlockResName) && name.size() > Entry.BlockResName.size())
    name.resize(name.size() - Entry.BlockResName.size());
  return name;
}

// Also rewrites the titles of the circuit grids, whose time unit follows IntTimeALSNSec, so it
// must be called after that setting changes even if the circuit is the same. A name made up of
// separators and spaces counts as no name.
void TResultGrids::FillRCNameAndHeaders(const std::string& RCFullName) {
  std::string name = RCFullName;
  while (!name.empty() && (name.back() == '\\' || name.back() == '/' || name.back() == ' ')) name.pop_back();
  NameRC = name.empty() ? "" : Format("Рельсовая цепь: %S", {name});
  SetRow(RCALSNCurr, 0, {"Ток вх., А", "Ток вых., А", "Ток мин., А", "Ток макс., А"});
  const std::string u = fSettings.IntTimeALSNSec ? "с" : "мс";
  int c = 0;
  // "сp" with a Latin p, as the headers have always been written.
  for (const char* h : {"1инт. мин.,", "1инт. сp.,", "1инт. макс.,", "1имп. мин.,", "1имп. сp.,", "1имп. макс.,"})
    RCALSNTime.SetText(c++, 0, std::string(h) + " " + u);
  SetRow(RCALSEN, 0, {"Ток вх., А", "Ток вых., А", "Ток мин., А", "Ток макс., А", "ПАМ макс.", "(Iалсн/Iалс-ен) макс."});
  SetRow(RCTRC, 0, {"Ток ТГ, А", "f нес. изм., Гц", "F мод. изм., Гц"});
  SetRow(RCMagnet, 0, {"Рельс", "Магн. инд. макс., мТл", "Магн. инд. ср., мТл", "СКО, мТл"});
  RCMagnet.SetText(0, 1, "Правый");
  RCMagnet.SetText(0, 2, "Левый");
}

// Works from the route entry and ignores the data point, so an entry without a point still gets
// its summary. A route break blanks the ALSN part but not the ALS-EN, TRC or magnetisation values.
void TResultGrids::FillRCGrids(const TNumberRecord& P) {
  const int i = P.NData;
  const bool valid = i >= 0 && i < fTrip.Count && i < static_cast<int>(fTrip.Data.size());
  const TData* d = valid ? &fTrip.Data[static_cast<std::size_t>(i)] : nullptr;
  // For TypeWagonTOLM the ALSN, ALS-EN and TRC grids and both NoCode flags are not touched at all,
  // not even cleared.
  if (fSettings.TypeWagon != TypeWagonTOLM) {
    ClearCells(RCALSNCurr, 0, 3, 1, 1);
    ClearCells(RCALSNTime, 0, 5, 1, 1);
    NoCodeALSN = false;
    if (d && !d->RouteBreak) {
      const TCurrParamALS& c = d->CurrParam;
      const TNumObj* o = NumObjOf(i);
      auto limit = [&](const TTractionValues& v) {
        try {
          return static_cast<double>(GetTractionValue(v, o ? o->Traction : 0, o ? o->Falsn : 0));
        } catch (const ETractionError&) {
          return 0.0;
        }
      };
      RCALSNCurr.SetText(0, 1, d->ALSNFail.Contains(alsnerrCurrentInAbove) ? Above(c.CurrSt, fSettings.MinCurr_0)
                                                                           : Value(c.CurrSt));
      RCALSNCurr.SetText(1, 1, Format(Fs, "  %3.2F", {c.CurrFn}));
      RCALSNCurr.SetText(2, 1, d->ALSNFail.Contains(alsnerrCurrentBelow) ? Below(c.CurrMin, limit(fSettings.MinLimits()))
                                                                         : Value(c.CurrMin));
      RCALSNCurr.SetText(3, 1, d->ALSNFail.Contains(alsnerrCurrentAbove) ? Above(c.CurrMax, limit(fSettings.MaxLimits()))
                                                                         : Value(c.CurrMax));
      const TTimeParamALSN& t = d->TimeParam;
      // The times in the unit the headers name: seconds ("%.2f") or
      // milliseconds, "-" where there is none.
      const bool sec = fSettings.IntTimeALSNSec;
      auto time = [&](int ms) { return sec ? TimeParamText(ms, Fs) : ms > 0 ? IntToStr(ms) : std::string("-"); };
      auto timeLimit = [&](int ms) { return sec ? Format(Fs, "%1.2F", {ms / 1000.0}) : Format(Fs, "%1.0F", {double(ms)}); };
      std::string mn = time(MinInt1(t)), mx = time(MaxInt1(t));
      // A missing time reads "-" and gets no limit, as "- < limit" would frame nothing meaningful
      // as a measured value.
      if (d->ALSNFail.Contains(alsnerrIntervalBelow) && mn != "-")
        mn = Format(Fs, "%S < ", {mn}) + timeLimit(fSettings.MinInterval_1);
      if (d->ALSNFail.Contains(alsnerrIntervalAbove) && mx != "-")
        mx = Format(Fs, "%S > ", {mx}) + timeLimit(fSettings.MaxInterval_1);
      RCALSNTime.SetText(0, 1, mn);
      RCALSNTime.SetText(1, 1, time(AverInt1(t)));
      RCALSNTime.SetText(2, 1, mx);
      RCALSNTime.SetText(3, 1, time(MinPulse1(t)));
      RCALSNTime.SetText(4, 1, time(AverPulse1(t)));
      RCALSNTime.SetText(5, 1, time(MaxPulse1(t)));
      NoCodeALSN = d->ALSNFail.Contains(alsnerrCode);
    }
    ClearCells(RCALSEN, 0, 5, 1, 1);
    NoCodeALSEN = false;
    if (d) {
      const TCurrParamALS& c = d->CurrParam;
      const TALSENErrors& f = d->ALSENFail;
      RCALSEN.SetText(0, 1, f.Contains(alsenerrCurrentInAbove) ? Above(c.CurrENSt, fSettings.MinCurr_0_EN) : Value(c.CurrENSt));
      RCALSEN.SetText(1, 1, Format(Fs, "  %3.2F", {c.CurrENFn}));
      RCALSEN.SetText(2, 1, f.Contains(alsenerrCurrentBelow) ? Below(c.CurrENMin, fSettings.MinLimitCurrentALS_EN)
                                                             : Value(c.CurrENMin));
      RCALSEN.SetText(3, 1, f.Contains(alsenerrCurrentAbove) ? Above(c.CurrENMax, fSettings.MaxLimitCurrentALS_EN)
                                                             : Value(c.CurrENMax));
      // Stored as a fraction and shown times one hundred as a whole number: 0.153 gives "15".
      RCALSEN.SetText(4, 1, c.MaxPAM > 0 ? Format(Fs, "%.0F", {static_cast<double>(RoundHalfEven(c.MaxPAM * 100.0))}) : "");
      // The ratio itself is tested here, not the error set. With a limit of 10, a ratio of 10.04
      // reads "10,04 > 10,00", because one decimal would make both sides equal.
      RCALSEN.SetText(5, 1, c.MaxScale > kALSNToALSENRatioLimit
                                ? Compared(c.MaxScale, ">", kALSNToALSENRatioLimit, 1)
                            : c.MaxScale > 0 ? Format(Fs, "%.1F", {c.MaxScale})
                                             : std::string());
      NoCodeALSEN = f.Contains(alsenerrCode);
    }
    ClearCells(RCTRC, 0, 2, 1, 1);
    if (d && d->TGIndex >= 0 && d->TGIndex < static_cast<int>(fTrip.TG.size())) {
      const TTG& g = fTrip.TG[static_cast<std::size_t>(d->TGIndex)];
      RCTRC.SetText(0, 1, Format(Fs, "%.2F", {g.Curr}));
      RCTRC.SetText(1, 1, Format(Fs, "%.2F", {g.Fmeas}));
      RCTRC.SetText(2, 1, Format(Fs, "%.2F", {g.FMmeas}));
    }
  }
  // Outside the wagon test, so magnetisation is filled for each wagon type. Column 0 is spared
  // because it holds the rail names from FillRCNameAndHeaders.
  ClearCells(RCMagnet, 1, 3, 1, 2);
  if (d) {
    const TMagnetRCParams& m = d->MagnetParams;
    auto mx = [&](float v, bool above) {
      return above ? Compared(v, ">", fSettings.DMP_Threshold, 2) : Format(Fs, "%.2F", {v});
    };
    RCMagnet.SetText(1, 1, mx(m.MaxMagnR, d->MagnetFail.Contains(magnerrRightAbove)));
    RCMagnet.SetText(2, 1, Format(Fs, "%.2F", {m.AVGMagnR}));
    RCMagnet.SetText(3, 1, Format(Fs, "%.2F", {m.SKOMagnR}));
    RCMagnet.SetText(1, 2, mx(m.MaxMagnL, d->MagnetFail.Contains(magnerrLeftAbove)));
    RCMagnet.SetText(2, 2, Format(Fs, "%.2F", {m.AVGMagnL}));
    RCMagnet.SetText(3, 2, Format(Fs, "%.2F", {m.SKOMagnL}));
  }
}

// Call after the fillers for the same position, since the flags come partly from cell texts and
// partly from the trip's error sets.
void TResultGrids::ApplyCellRules(const TNumberRecord& P) {
  auto reset = [](TGridModel& g) {
    for (int r = 0; r < g.RowCount(); ++r)
      for (int c = 0; c < g.ColCount(); ++c) {
        TGridCell& x = g.Cell(c, r);
        x.Bold = x.Highlight = x.RedFrame = false;
        x.Box = clGridNoBox;
      }
  };
  // Old flags are dropped first, because a cell rewritten with SetText need not have been cleared.
  // Geo, ViewData, TRC and RCTRC have no rules and are left out.
  for (TGridModel* g : {&TimeAmp, &ALSEN, &ALSNAmpl, &RCALSNCurr, &RCALSNTime, &RCALSEN, &RCMagnet}) reset(*g);
  // The interval cell is bold and framed when out of tolerance; the code cell
  // shows the code's colour.
  TGridCell& int1 = TimeAmp.Cell(3, 1);
  int1.Bold = int1.RedFrame = IsOutOfTolerance(int1.Text);
  TGridCell& code = TimeAmp.Cell(1, 1);
  code.Box = code.Text == "КЖ" ? 0x0000FF : code.Text == " Ж" ? 0x00FFFF : code.Text == " З" ? 0x00D500 : 0xFFFFFF;
  code.LeftAligned = true;
  // A missing code is framed just when the point reports it as an error. An empty code cell, as
  // left by an invalid position, gets the white box but no frame.
  code.RedFrame = code.Text == " Нет" && ValidPosition(P) &&
                  fTrip.DataPoint[static_cast<std::size_t>(P.NDataPoint)].ALSNErr.Contains(alsnerrCode);
  for (int r = 1; r < ALSEN.RowCount(); ++r) {
    TGridCell& c = ALSEN.Cell(1, r);
    c.Bold = true;
    c.RedFrame = IsOutOfTolerance(c.Text);
  }
  TGridCell& curr = ALSNAmpl.Cell(1, 0);
  curr.Bold = true;
  curr.RedFrame = IsOutOfTolerance(curr.Text);
  // The rules above concern the point and have been applied by now. Without a route entry the
  // circuit grids stay as reset, with no highlight.
  if (P.NData < 0 || P.NData >= static_cast<int>(fTrip.Data.size())) return;
  const TData& d = fTrip.Data[static_cast<std::size_t>(P.NData)];
  auto highlight = [](TGridModel& g, int Row0, int Row1, bool on) {
    for (int r = Row0; r <= Row1; ++r)
      for (int c = 0; c < g.ColCount(); ++c) g.Cell(c, r).Highlight = on;
  };
  // The header row is highlighted together with the values, and one error colours the whole grid.
  // RCMagnet differs: each rail's row follows its own error.
  highlight(RCALSNCurr, 0, 1, d.ALSNFail.Contains(alsnerrCurrentInAbove) || d.ALSNFail.Contains(alsnerrCurrentAbove) ||
                                  d.ALSNFail.Contains(alsnerrCurrentBelow));
  highlight(RCALSNTime, 0, 1, d.ALSNFail.Contains(alsnerrIntervalAbove) || d.ALSNFail.Contains(alsnerrIntervalBelow));
  highlight(RCALSEN, 0, 1, !d.ALSENFail.Empty());
  highlight(RCMagnet, 1, 1, d.MagnetFail.Contains(magnerrRightAbove));
  highlight(RCMagnet, 2, 2, d.MagnetFail.Contains(magnerrLeftAbove));
}

std::string TResultGrids::TimeParamsClipboardText() const {
  // A cell the grid does not have (the start and end currents in a grid of
  // fewer rows) goes out empty.
  auto cell = [](const TGridModel& g, int Col, int Row) {
    return Col < g.ColCount() && Row < g.RowCount() ? g.Text(Col, Row) : std::string();
  };
  std::string s = "Среднее значение за интервал, мс";
  for (const char* h : {"Имп.1", "Инт.1", "Имп.2", "Инт.2", "Имп.3", "Инт.3", "Цикл"}) s += std::string("\t") + h;
  s += "\r\n";
  // Column 2 skips the label and the code. Each value is preceded by a tab, so the first column
  // stays empty and the seven values fall under their headings.
  for (int c = 2; c < TimeAmp.ColCount(); ++c) s += "\t" + cell(TimeAmp, c, 3);
  s += "\r\nНачальное значение тока АЛСН, А\t" + cell(TimeAmp, 2, 4);
  s += "\r\nКонечное значение тока АЛСН, А\t" + cell(TimeAmp, 2, 5);
  s += "\r\nСреднее значение тока АЛС-ЕН, А\t" + cell(ALSEN, 1, 5);
  return s;
}

}  // namespace orb
