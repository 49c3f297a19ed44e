/*
 * Builds three tables for the protocol, each the same way: a table is created with its field list,
 * given its merged head cells, a row template and column widths, and then filled from the trip. A
 * circuit is reached through its NumObj element, whose RCIndex leads to the measured data in Data
 * and to the ordinates in ArrObj. The ALSN and magnetisation tables share one row filter,
 * ForListed, while the SAUT table walks its own list of points. The values of a row go in by
 * position, so a change to a field list needs the same change in the head, the widths and the row.
 * Numbers become text with the settings' separator before they enter a row.
 */
#include "reports/protocol_tables.h"

#include <cmath>

#include "platform/file_operations.h"
#include "platform/string_list.h"

namespace orb {

using namespace analysis;

namespace {

const std::string kNoNorm = "не норма";
const std::string kAddInfo = "дополнительная информация";
const std::string kStationHaul = "станция/перегон";

// The first-interval head text of the ALSN tables.
std::string IntervalHead(bool impuls, bool bounds) {
  // In these texts "\r1" is a CR followed by the digit 1, so the line breaks in front of "1
  // импульса" or "1 интервала". The parts stand in the order in which IntText writes the values:
  // pulse, interval, range.
  std::string t = impuls ? "средняя длительность \r1 импульса /\r1 интервала" : "средняя длительность \r1 интервала";
  if (bounds) t += " (диапазон \r1 интервала)";
  return t + ", с";
}

// A head cell covers columns c1 to c2 and rows r1 to r2, both ends included and counted from 0.
// {"параметры РЦ", 3, 4, 0, 0} thus lies over columns 3 and 4 in row 0.
struct HeadCell {
  std::string text;
  int c1, c2, r1, r2;
  bool vertical = false;
};

// The lists give both columns first and then both rows, while MakeMergedCell takes column and row
// in turn, so the numbers change places here. Calls add up, which lets a table put its head
// together from several lists.
void AddHead(TReportTable& t, const std::vector<HeadCell>& cells) {
  for (const auto& c : cells) t.AddHeaderCellMerge(MakeMergedCell(c.text, c.c1, c.r1, c.c2, c.r2, {fsBold}, c.vertical));
}

// One single row cell per field, in field order.
void AddPlainRow(TReportTable& t) {
  // The text of each cell is the name of its field, and the field's index is its column. This fits
  // tables with one column per field; the SAUT table stacks fields and sets its cells itself.
  for (int i = 0; i < t.FieldCount(); ++i)
    t.AddRowCellMerge(MakeMergedCell(t.FieldNames()[static_cast<std::size_t>(i)], i, 0, i, 0, {}, false));
}

// The three functions choose the code whose times are written, so one layout serves the green, the
// yellow and the common interval. With both options on, the result is "pulse / interval", a CR and
// the range; with both off it is the mean interval alone.
std::string IntText(const TTimeParamALSN& p, bool impuls, bool bounds, const TFormatSettings& fs,
                    std::string (*aver)(const TTimeParamALSN&, const TFormatSettings&),
                    std::string (*pulse)(const TTimeParamALSN&, const TFormatSettings&),
                    std::string (*range)(const TTimeParamALSN&, const TFormatSettings&)) {
  std::string t = aver(p, fs);
  if (impuls) t = pulse(p, fs) + " / " + t;
  if (bounds) t += "\r" + range(p, fs);
  return t;
}

}  // namespace

// Adding 0.5 before the floor works on the absolute value, so both signs round alike. For x = 125
// and n = 1, q is 12.5, the floor of 13.0 is 13 and the result 130; -125 gives -130.
double SimpleRound(double x, int n) {
  const double factor = std::pow(10.0, n);
  const double q = x / factor;
  const double r = q < 0 ? -std::floor(-q + 0.5) : std::floor(q + 0.5);
  return r * factor;
}

// The three current members share one word, as do the two interval members, so a circuit with
// several current errors shows " ток" once. Current and interval errors in A with a code error in
// E give "Откл. АЛСН: ток, интервал", a CR and "Откл. АЛСЕН: код".
std::string FailureText(TALSNErrors A, TALSENErrors E) {
  std::string out;
  bool alsnItem = false;
  // Puts a comma before every item but the first of its part. The blank after the colon or the
  // comma comes with the item's own text, so a new item needs its leading blank too.
  auto item = [](std::string& s, bool& written, const char* text) {
    if (written) s += ",";
    s += text;
    written = true;
  };
  if (!A.Empty()) {
    out += "Откл. АЛСН:";
    if (A.Contains(alsnerrCurrentInAbove) || A.Contains(alsnerrCurrentAbove) || A.Contains(alsnerrCurrentBelow))
      item(out, alsnItem, " ток");
    if (A.Contains(alsnerrIntervalAbove) || A.Contains(alsnerrIntervalBelow)) item(out, alsnItem, " интервал");
    if (A.Contains(alsnerrCode)) item(out, alsnItem, " код");
  }
  if (!E.Empty()) {
    if (alsnItem) out += "\r";
    out += "Откл. АЛСЕН:";
    bool enItem = false;
    if (E.Contains(alsenerrCurrentInAbove) || E.Contains(alsenerrCurrentAbove) || E.Contains(alsenerrCurrentBelow))
      item(out, enItem, " ток");
    if (E.Contains(alsenerrCode)) item(out, enItem, " код");
    if (E.Contains(alsenerrPAM)) item(out, enItem, " ПАМ");
    if (E.Contains(alsenerrRatio)) item(out, enItem, " >10");
  }
  return out;
}

std::pair<TALSNErrors, TALSENErrors> FreshCheck(const TNumObj& N, const TData& D, const TProtocolSettings& S,
                                                bool withALSEN) {
  TALSNErrors A;
  TALSENErrors E;
  // The currents as the trip's fault search compared them with the limits:
  // the one comparison the viewer shows too (a circuit it marks is "не норма"
  // here, and no other). The circuit's traction must be a known one.
  GetTractionValue(S.MinLimits, N.Traction, N.Falsn);
  // The value returned by the call above is dropped; the call stands for the traction check alone.
  // The current members are then copied one by one, which keeps a stored code or interval error
  // out of the result.
  for (const TALSNError e : {alsnerrCurrentBelow, alsnerrCurrentInAbove, alsnerrCurrentAbove})
    if (D.ALSNFail.Contains(e)) A.Include(e);
  // The mean is rounded to tens first. A result of 0 counts as no interval, and neither limit is
  // then tested.
  const double iv = SimpleRound(AverInt1(D.TimeParam), 1);
  if (iv != 0) {
    // Limit and mean are rounded to the same step, tens for k = 1 and units for k = 0, and equal
    // values pass. With a mean of 120 and a lower limit of 124, k = 0 compares 124 with 120 and
    // reports the interval, while k = 1 compares 120 with 120 and does not.
    const int k = S.IntTimeALSNSec ? 1 : 0;
    if (SimpleRound(S.MinInterval_1, k) > SimpleRound(iv, k)) A.Include(alsnerrIntervalBelow);
    if (SimpleRound(S.MaxInterval_1, k) < SimpleRound(iv, k)) A.Include(alsnerrIntervalAbove);
  }
  if (withALSEN)
    for (const TALSENError e : {alsenerrCurrentBelow, alsenerrCurrentInAbove, alsenerrCurrentAbove})
      if (D.ALSENFail.Contains(e)) E.Include(e);
  return {A, E};
}

std::string SAUTDecodText(const std::string& Decod) {
  // A CR, an LF or a CR LF ends a line; an end at the text's end opens no
  // empty line.
  TStringList list;
  list.SetText(Decod);
  std::vector<std::string> lines = list.StringsVector();
  // The erase runs on two lines or more, so exactly two lines leave an empty text, while a single
  // line is kept whole. "a\rb\rc\rd" becomes "c\nd".
  if (lines.size() > 1) lines.erase(lines.begin(), lines.begin() + std::min<std::size_t>(2, lines.size()));
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += "\n";
    out += lines[i];
  }
  return TrimRight(out);
}

// ---------------------------------------------------------------------------

bool TProtocolTables::On(const char* Name) const {
  const TOptionsNode* n = options_.FindNode(Name);
  return n && n->ValueAsBool();
}

std::string TProtocolTables::Fixed(double v, int decimals) const {
  // Any number of decimals other than 1 or 2 gives six.
  return Format(s_.Numbers, decimals == 1 ? "%.1f" : decimals == 2 ? "%.2f" : "%.6f", {v});
}

std::string TProtocolTables::Ordinate(double km) const {
  if (s_.OrdinateText) return s_.OrdinateText(km);
  return Format(s_.Numbers, "%.3f", {km});
}

std::string TProtocolTables::NameRC(const TNumObj& N) const {
  // Brackets are removed after the two names are joined, so a bracketed part in either name goes.
  return RemoveBracketed(N.NameBU.empty() ? N.NameRC : N.NameBU + " / " + N.NameRC);
}

// First and Last are both included, and First > Last gives no rows. An index outside NumObj, or an
// RCIndex beyond Data, raises the range exception of at().
void TProtocolTables::ForListed(int First, int Last, const std::function<bool(const TData&)>& Failed,
                                const std::function<void(const TNumObj&, const TData&, bool)>& Row) const {
  const bool failuresOnly = On("pfOtherNoShowWithoutErrors");
  for (int i = First; i <= Last; ++i) {
    const TNumObj& N = trip_.NumObj.at(static_cast<std::size_t>(i));
    // The test must come before the lookup in Data: a negative RCIndex would turn into a huge
    // unsigned index and raise an exception instead of passing the circuit over.
    if (N.RCIndex < 0) continue;
    const TData& D = trip_.Data.at(static_cast<std::size_t>(N.RCIndex));
    const bool failure = Failed(D);
    // A row needs the element's AddToReport mark and both data points set, that is not negative.
    // With the option for failures only, the circuit must also have failed. Failed has already run
    // by then, so it must cope with entries that are not listed.
    if (!N.AddToReport || (failuresOnly && !failure) || D.DataPointBegin < 0 || D.DataPointEnd < 0) continue;
    Row(N, D, failure);
  }
}

TReportTable& TProtocolTables::AddALSNTable(TReportData& Report, const std::string& Name, const std::string& Caption,
                                            int First, int Last) {
  const bool en = s_.ALSEN;
  const bool separate = On("pfALSTableSeparateCodes");
  const bool impuls = On("pfALSTableShowImpuls");
  const bool bounds = On("pfALSTableIntBounds");
  const bool fullFail = On("pfALSTableFullFail");
  std::vector<std::string> fields = {"NoNorm", "StationHaulName", "NameRC", "BeginRCOrdin", "RCLength", "Ialsnin",
                                     "Ialsnout"};
  // The ALS-EN currents go in straight after the ALSN ones and take columns 7 and 8, which moves
  // the interval and information fields on by two. The head, the widths and the rows below follow
  // the same two switches, en and separate.
  if (en) fields.insert(fields.end(), {"Ialsenin", "Ialsenout"});
  if (separate) fields.insert(fields.end(), {"Int1Gr", "Int1Yl"});
  else fields.push_back("Int1");
  fields.push_back("AddInfo");
  TReportTable& t = Report.CreateTable(Name, Caption, fields);
  const std::string T = IntervalHead(impuls, bounds);
  // The head: two rows, three with the ALS-EN columns (their currents get a
  // row of their own); the interval and information columns follow the
  // current columns.
  const int last = en ? 2 : 1;
  AddHead(t, {{kNoNorm, 0, 0, 0, last, true},
              {kStationHaul, 1, 1, 0, last},
              {en ? "наимено-вание, номер РЦ" : "наимено- вание, номер РЦ", 2, 2, 0, last},
              {"параметры РЦ", 3, 4, 0, 0},
              {"вх. орди-ната, км", 3, 3, 1, last},
              {"длина, м", 4, 4, 1, last}});
  if (en)
    AddHead(t, {{"действующее значение тока, А", 5, 8, 0, 0},
                {"АЛСН", 5, 6, 1, 1},
                {"АЛС-ЕН", 7, 8, 1, 1},
                {"вх.", 5, 5, 2, 2},
                {"вых.", 6, 6, 2, 2},
                {"вх.", 7, 7, 2, 2},
                {"вых.", 8, 8, 2, 2}});
  else
    AddHead(t, {{"действующее значение тока АЛСН, А", 5, 6, 0, 0},
                {"входной конец", 5, 5, 1, 1},
                {"выходной конец", 6, 6, 1, 1}});
  // The first column after the currents. With ALS-EN and separate codes the intervals take columns
  // 9 and 10 and the information column 11; the shared interval head then covers rows 0 and 1 and
  // leaves row 2 to "З" and "Ж".
  const int i = en ? 9 : 7;
  if (separate)
    AddHead(t, {{T, i, i + 1, 0, last - 1},
                {"\"З\"", i, i, last, last},
                {"\"Ж\"", i + 1, i + 1, last, last},
                {kAddInfo, i + 2, i + 2, 0, last}});
  else
    AddHead(t, {{T, i, i, 0, last}, {kAddInfo, i + 1, i + 1, 0, last}});
  // The width lists that follow hold one number fewer than there are columns; the last column,
  // AddInfo, has none in them. With ALS-EN and separate codes that is 11 widths for 12 columns.
  AddPlainRow(t);
  if (en)
    t.SetColWidths(separate ? std::vector<int>{385, 1500, 1000, 900, 700, 500, 500, 500, 500, 950, 950}
                            : std::vector<int>{385, 1500, 1000, 1100, 700, 500, 500, 500, 500, 1400});
  else
    t.SetColWidths(separate ? std::vector<int>{385, 1500, 1000, 1100, 700, 800, 950, 950, 950}
                            : std::vector<int>{385, 1500, 1000, 1100, 700, 800, 950, 1400});
  t.SetJoinLikeCells(1, true);

  const TFormatSettings& fs = s_.Numbers;
  // Judges by the errors stored in the trip, whichever way the row's mark is worked out below.
  auto failed = [](const TData& D) { return !D.ALSNFail.Empty() || !D.ALSENFail.Empty(); };
  ForListed(First, Last, failed, [&](const TNumObj& N, const TData& D, bool failure) {
    std::string noNorm, addInfo;
    // With the option on, mark and text come from the stored errors, codes included. Otherwise
    // FreshCheck decides both, and codes do not count.
    if (fullFail) {
      noNorm = failure ? "#" : "";
      addInfo = FailureText(D.ALSNFail, D.ALSENFail);
    } else {
      auto [A, E] = FreshCheck(N, D, s_, en);
      noNorm = (!A.Empty() || !E.Empty()) ? "#" : "";
      addInfo = FailureText(A, E);
    }
    // A second filter is needed because ForListed goes by the stored errors. A circuit stored with
    // a code error alone passes there, yet FreshCheck may find nothing; without this line it would
    // appear unmarked in a list of failures.
    if (On("pfOtherNoShowWithoutErrors") && noNorm.empty()) return;
    const TBlockResultsParams& B = trip_.ArrObj.at(static_cast<std::size_t>(N.RCIndex));
    // The values follow the field list above. The length is multiplied by 1000 for the column in
    // metres, so 0.85 gives 850, and goes in as a whole number, not as text.
    std::vector<TCSVValue> row = {noNorm,
                                  N.NameObj,
                                  NameRC(N),
                                  Ordinate(B.BeginOrdinate),
                                  static_cast<long long>(RoundHalfEven(B.MeasureLength * 1000.0)),
                                  Fixed(D.CurrParam.CurrSt, 1),
                                  Fixed(D.CurrParam.CurrFn, 1)};
    if (en) row.insert(row.end(), {Fixed(D.CurrParam.CurrENSt, 1), Fixed(D.CurrParam.CurrENFn, 1)});
    const TTimeParamALSN& p = D.TimeParam;
    if (separate) {
      row.push_back(IntText(p, impuls, bounds, fs, Int1AverGrText, Pulse1AverGrText, Int1GrRangeText));
      row.push_back(IntText(p, impuls, bounds, fs, Int1AverYlText, Pulse1AverYlText, Int1YlRangeText));
    } else {
      row.push_back(IntText(p, impuls, bounds, fs, AverInt1Text, AverPulse1Text, Int1RangeText));
    }
    row.push_back(addInfo);
    t.AddRow(row);
  });
  return t;
}

TReportTable& TProtocolTables::AddMagnetTable(TReportData& Report, const std::string& Name,
                                              const std::string& Caption, int First, int Last) {
  TReportTable& t = Report.CreateTable(Name, Caption,
                                       {"NoNorm", "StationHaulName", "NameRC", "MagnRMax", "MagnRAVG", "MagnRSKO",
                                        "MagnLMax", "MagnLAVG", "MagnLSKO", "AddInfo"});
  AddHead(t, {{kNoNorm, 0, 0, 0, 1, true},
              {kStationHaul, 1, 1, 0, 1},
              {"наимено-вание, номер РЦ", 2, 2, 0, 1},
              {"магнитная индукция правого рельса, мТл", 3, 5, 0, 0},
              {"магнитная индукция левого рельса, мТл", 6, 8, 0, 0},
              {"макси- мальная", 3, 3, 1, 1},
              {"средняя", 4, 4, 1, 1},
              {"СКО", 5, 5, 1, 1},
              {"макси- мальная", 6, 6, 1, 1},
              {"средняя", 7, 7, 1, 1},
              {"СКО", 8, 8, 1, 1},
              {kAddInfo, 9, 9, 0, 1}});
  AddPlainRow(t);
  t.SetColWidths({385, 1500, 1000, 750, 750, 750, 750, 750, 750});
  // The mark comes straight from the stored MagnetFail, with no fresh check, and the information
  // column stays empty. The right rail's three values stand before the left rail's, as in the
  // head.
  ForListed(First, Last, [](const TData& D) { return !D.MagnetFail.Empty(); },
            [&](const TNumObj& N, const TData& D, bool failure) {
              const TMagnetRCParams& m = D.MagnetParams;
              t.AddRow({failure ? "#" : "", N.NameObj, NameRC(N), Fixed(m.MaxMagnR, 2), Fixed(m.AVGMagnR, 2),
                        Fixed(m.SKOMagnR, 2), Fixed(m.MaxMagnL, 2), Fixed(m.AVGMagnL, 2), Fixed(m.SKOMagnL, 2), ""});
            });
  return t;
}

TReportTable& TProtocolTables::AddSAUTTable(TReportData& Report, const std::string& Name, const std::string& Caption,
                                            const std::vector<int>& Points) {
  TReportTable& t = Report.CreateTable(Name, Caption,
                                       {"NoNorm", "StationName", "PointType", "CodeALSN", "Fsl1", "Fsl2", "Lsl1",
                                        "Lsl2", "Isl1", "Isl2", "Li", "StopPlace", "DistBU", "AddInfo"});
  AddHead(t, {{kNoNorm, 0, 0, 0, 1, true},
              {"станция, ордината, км", 1, 1, 0, 1},
              {"тип точки", 2, 2, 0, 1},
              {"код АЛСН", 3, 3, 0, 1},
              {"параметры шлейфа", 4, 6, 0, 0},
              {"частота, кГц", 4, 4, 1, 1},
              {"длина, м", 5, 5, 1, 1},
              {"ток, А", 6, 6, 1, 1},
              {"рас\x63то-яние между шлейфа-ми, м", 7, 7, 0, 1},  // a Latin c, as the form always had it
              {"расположе-ние точки прицельной остановки", 8, 8, 0, 1},
              {"расстояние до границы БУ рассч. / изм., м", 9, 9, 0, 1},
              {kAddInfo, 10, 10, 0, 1}});
  // One point fills two table rows. The 14 fields share 11 columns: in columns 4 to 6 the first
  // loop's value stands above the second's, and the other fields span both rows.
  struct RowCell {
    const char* field;
    int col, r1, r2;
  } cells[] = {{"NoNorm", 0, 0, 1},   {"StationName", 1, 0, 1}, {"PointType", 2, 0, 1}, {"CodeALSN", 3, 0, 1},
               {"Fsl1", 4, 0, 0},     {"Fsl2", 4, 1, 1},        {"Lsl1", 5, 0, 0},      {"Lsl2", 5, 1, 1},
               {"Isl1", 6, 0, 0},     {"Isl2", 6, 1, 1},        {"Li", 7, 0, 1},        {"StopPlace", 8, 0, 1},
               {"DistBU", 9, 0, 1},   {"AddInfo", 10, 0, 1}};
  for (const auto& c : cells) t.AddRowCellMerge(MakeMergedCell(c.field, c.col, c.r1, c.col, c.r2, {}, false));
  t.SetColWidths({385, 1346, 1100, 600, 754, 654, 604, 800, 1096, 1100});
  t.PageRowCount = 5;
  for (int j : Points) {
    const TSAUT& P = trip_.AllSAUT.at(static_cast<std::size_t>(j));
    // A point without an entry is left out, as is one whose entry has no NumObj element or an
    // element not marked for the report.
    if (P.RCIndex < 0) continue;
    // The point's entry: its NumObj element must be selected.
    const int k = NumObjOfEntry(trip_, P.RCIndex);
    if (k < 0 || !trip_.NumObj[static_cast<std::size_t>(k)].AddToReport) continue;
    std::string station = Ordinate(P.Ord_SAUT);
    if (!P.Station.empty()) station = P.Station + ",\r" + station;
    // With OneShl set, the second loop's fields and the distance between the loops keep a single
    // blank.
    std::string fsl2 = " ", lsl2 = " ", isl2 = " ", li = " ";
    if (!P.OneShl) {
      fsl2 = std::to_string(P.Vnutr);
      lsl2 = Fixed(P.L2_meas, 1);
      isl2 = Fixed(P.I2, 2);
      li = Fixed(P.Delta, 1) + (P.SAUTErrors.Contains(sauterrKommutacia) ? "\rнепра-вильная комму-тация" : "");
    }
    // A distance of 0 counts as missing. 850 and 848 give "850 / 848", 0 and 848 give "-- / 848",
    // 850 and 0 give "850 / --", and two zeros leave the cell empty.
    std::string dist;
    if (P.Lbu_saut != 0 && P.Lbu_real != 0) dist = std::to_string(P.Lbu_saut) + " / " + std::to_string(P.Lbu_real);
    else if (P.Lbu_real != 0) dist = "-- / " + std::to_string(P.Lbu_real);
    else if (P.Lbu_saut != 0) dist = std::to_string(P.Lbu_saut) + " / --";
    // The order here is that of the field list, so both values of a stacked pair follow each
    // other, first loop before second.
    t.AddRow({P.SAUTErrors.Empty() ? "" : "#", station, SAUTPointTypeName(P), P.ALSNCode,
              static_cast<long long>(P.Vnesh), fsl2, Fixed(P.L1_meas, 1), lsl2, Fixed(P.I1, 2), isl2, li, P.TPT, dist,
              SAUTDecodText(P.Decod)});
  }
  return t;
}

}  // namespace orb
