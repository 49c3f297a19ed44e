// The measurement protocol: the deviation texts and the fresh check, the rows
// and values of the measurement tables, their heads and widths as the writer
// lays them out (on the recording office), and the parts of the protocol.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testing/office_recorder.h"
#include "reports/protocol_builder.h"
#include "reports/protocol_options.h"
#include "reports/report_writer.h"
#include "reports/work_folder.h"
#include "testing/temp_dir.h"
#include "viewer/core/tests/synthetic_trip.h"

namespace orb {
namespace {

using namespace analysis;
using ::testing::ElementsAre;

// A synthetic trip of 9 rail circuits in two districts (0..4, 5..8) with
// their block sections, everything selected.
TInfoDB Trip() {
  testing::SyntheticTripShape shape;
  shape.RailCircuits = 9;
  shape.PointsPerCircuit = 4;
  TInfoDB t = testing::MakeSyntheticTrip(shape);
  for (auto& o : t.NumObj) {
    o.AddToReport = true;
    o.RoadName = "Южная";
    o.Division = "7";
    o.Even = "чётное";
    o.TypeTraction = "автономная";
    o.Traction = 0;
  }
  for (auto& a : t.ArrObj) a.MeasureLength = 1.2345f;
  t.Districts = {{"А - Б", 0, 4, true}, {"Б - В", 5, 8, true}};
  BuildBUList(t);
  return t;
}

// Expects the texts of the table's cells: field, data row, text.
struct TCellText {
  const char* Field;
  int Row;
  const char* Text;
};
void ExpectCells(const TReportTable& t, const std::vector<TCellText>& cells) {
  for (const TCellText& c : cells) EXPECT_EQ(t.GetCellText(c.Field, c.Row), c.Text) << c.Field << " " << c.Row;
}

struct Options {
  testing::TempDir dir;
  TProtocolOptions options{TProtocolScope{}, dir.Path(), ""};
  TOptionsNodes& tree() { return options.OptionsTree(); }
  void Set(const char* name, bool on) { tree().FindNode(name)->SetValueAsBool(on); }
};

TEST(ProtocolTexts, FailureTextsOfBothCodes) {
  struct Case {
    TALSNErrors A;
    TALSENErrors E;
    const char* text;
  } cases[] = {
      {{alsnerrCurrentBelow, alsnerrIntervalAbove}, {}, "Откл. АЛСН: ток, интервал"},
      {{alsnerrCurrentBelow}, {alsenerrCurrentBelow}, "Откл. АЛСН: ток\rОткл. АЛСЕН: ток"},
      {{alsnerrFalseIntervalAbove}, {}, "Откл. АЛСН:"},
      {{alsnerrFalseIntervalBelow}, {alsenerrPAM, alsenerrRatio}, "Откл. АЛСН:Откл. АЛСЕН: ПАМ, >10"},
      {{}, {alsenerrCode}, "Откл. АЛСЕН: код"},
      {{alsnerrCode, alsnerrCurrentAbove}, {}, "Откл. АЛСН: ток, код"},
      {{}, {}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FailureText(c.A, c.E), c.text);
}

TEST(ProtocolTexts, FreshCheckOfCurrentsAndIntervals) {
  TProtocolSettings s;
  TNumObj n;
  n.Traction = 0;
  n.Falsn = 1;
  TData d;
  d.CurrParam.CurrSt = 5.0f;
  d.CurrParam.CurrFn = 5.0f;
  d.CurrParam.CurrENSt = d.CurrParam.CurrENFn = 0.5f;
  EXPECT_TRUE(FreshCheck(n, d, s, true).first.Empty());  // mean interval 0: no interval members
  // The currents: as the fault search compared them (a current of 1,39965 A
  // under 1,40 A is below, though both read 1,40), whatever the in and out
  // currents round to.
  d.CurrParam.CurrFn = 1.39965f;
  d.ALSNFail.Include(alsnerrCurrentBelow);
  d.ALSNFail.Include(alsnerrCode);  // codes are not checked
  EXPECT_EQ(FreshCheck(n, d, s, false).first, TALSNErrors{alsnerrCurrentBelow});
  d.ALSNFail = {};
  EXPECT_TRUE(FreshCheck(n, d, s, false).first.Empty());
  d.ALSENFail.Include(alsenerrCurrentAbove);
  EXPECT_TRUE(FreshCheck(n, d, s, false).second.Empty());  // the ALSN-only table
  EXPECT_EQ(FreshCheck(n, d, s, true).second, TALSENErrors{alsenerrCurrentAbove});
  d.ALSENFail = {};
  d.CurrParam.CurrFn = 5.0f;
  // The mean interval 118 ms is taken at tens (120); the limit 124 ms is
  // above it, but at tens (with IntTimeALSNSec) it is 120 and no longer is.
  d.TimeParam.Int1AverGr = d.TimeParam.Int1AverYl = 118;
  s.MinInterval_1 = 124;
  EXPECT_TRUE(FreshCheck(n, d, s, false).first.Contains(alsnerrIntervalBelow));
  s.IntTimeALSNSec = true;
  EXPECT_TRUE(FreshCheck(n, d, s, false).first.Empty());
  n.Traction = 3;
  try {
    FreshCheck(n, d, s, true);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Неверно задан тип тяги, значение=3! ");
  }
  EXPECT_DOUBLE_EQ(SimpleRound(2.25, -1), 2.3);
  EXPECT_DOUBLE_EQ(SimpleRound(-2.25, -1), -2.3);
  EXPECT_DOUBLE_EQ(SimpleRound(115, 1), 120);
}

TEST(ProtocolTables, RowsFollowTheSelectionTheFailureFilterAndTheMeasuredPoints) {
  struct Case {
    bool addToReport, filter, failure, measured;
    bool listed;
  } cases[] = {
      {true, false, false, true, true},   {false, false, true, true, false}, {true, true, false, true, false},
      {true, true, true, true, true},     {true, false, true, false, false},
  };
  for (const auto& c : cases) {
    TInfoDB trip = Trip();
    Options o;
    o.Set("pfALSTableFullFail", true);
    o.Set("pfOtherNoShowWithoutErrors", c.filter);
    trip.NumObj[1].AddToReport = c.addToReport;
    if (c.failure) trip.Data[1].ALSNFail.Include(alsnerrCode);
    if (!c.measured) trip.Data[1].DataPointBegin = -1;
    TProtocolSettings s;
    TProtocolTables tables(trip, o.tree(), s);
    TReportData report;
    TReportTable& t = tables.AddALSNTable(report, "T", "", 1, 1);
    EXPECT_EQ(t.DataRowCount(), c.listed ? 1 : 0);
    if (c.listed) {
      EXPECT_EQ(t.GetCellText("NoNorm", 0), c.failure ? "#" : "");
      EXPECT_EQ(t.GetCellText("AddInfo", 0), c.failure ? "Откл. АЛСН: код" : "");
    }
  }
  // Without stored failures the fresh check ignores codes: no "#", and with
  // the filter on the row goes.
  for (bool filter : {false, true}) {
    TInfoDB trip = Trip();
    trip.Data[1].ALSNFail.Include(alsnerrCode);
    trip.Data[1].CurrParam.CurrSt = trip.Data[1].CurrParam.CurrFn = 3.0f;
    trip.Data[1].CurrParam.CurrENSt = trip.Data[1].CurrParam.CurrENFn = 0.5f;
    Options o;
    o.Set("pfOtherNoShowWithoutErrors", filter);
    TProtocolSettings s;
    TReportData report;
    TReportTable& t = TProtocolTables(trip, o.tree(), s).AddALSNTable(report, "T", "", 1, 1);
    ASSERT_EQ(t.DataRowCount(), filter ? 0 : 1);
    if (!filter) {
      EXPECT_EQ(t.GetCellText("NoNorm", 0), "");
    }
  }
}

TEST(ProtocolTables, RailCircuitValues) {
  TInfoDB trip = Trip();
  trip.NumObj[1].NameBU = "1П";
  trip.NumObj[1].NameRC = "3СП (стрелочная)";
  trip.Data[1].CurrParam.CurrSt = 2.25f;
  trip.Data[1].CurrParam.CurrENFn = 0.5f;
  trip.Data[1].MagnetParams.MaxMagnR = 1.005f;
  trip.Data[1].TimeParam.Int1AverGr = 150;
  trip.Data[1].TimeParam.Int1AverYl = 0;
  Options o;
  o.Set("pfALSTableSeparateCodes", true);
  TProtocolSettings s;
  s.OrdinateText = [](double km) { return "км " + std::to_string(static_cast<int>(km)); };
  TProtocolTables tables(trip, o.tree(), s);
  TReportData report;
  TReportTable& t = tables.AddALSNTable(report, "T", "", 1, 1);
  ASSERT_EQ(t.DataRowCount(), 1);
  // The blank before the bracket stays.
  ExpectCells(t, {{"StationHaulName", 0, "Перегон"}, {"NameRC", 0, "1П / 3СП "}, {"BeginRCOrdin", 0, "км 101"},
                  {"RCLength", 0, "1235"}, {"Ialsnin", 0, "2,3"}, {"Ialsenout", 0, "0,5"}, {"Int1Gr", 0, "0,15"},
                  {"Int1Yl", 0, "-"}});
  TReportTable& m = tables.AddMagnetTable(report, "M", "", 1, 1);
  EXPECT_EQ(m.GetCellText("MagnRMax", 0), "1,00");
}

TEST(ProtocolTables, SAUTValues) {
  TInfoDB trip = Trip();
  TSAUT p;
  p.RCIndex = 2;
  p.Ord_SAUT = 12.345;
  p.Vnesh = 19;
  p.Vnutr = 27;
  p.L1_meas = 10.04f;
  p.L2_meas = 12.5f;
  p.I1 = 0.456f;
  p.I2 = 0.5f;
  p.Delta = 3.5f;
  p.ALSNCode = "З  ";
  struct Case {
    int saut, real;
    const char* dist;
  } dists[] = {{0, 0, ""}, {0, 7, "-- / 7"}, {5, 0, "5 / --"}, {5, 7, "5 / 7"}};
  for (const auto& c : dists) {
    p.Lbu_saut = c.saut, p.Lbu_real = c.real;
    trip.AllSAUT.push_back(p);
  }
  trip.AllSAUT[1].OneShl = true;
  trip.AllSAUT[2].SAUTErrors.Include(sauterrKommutacia);
  trip.AllSAUT[3].Station = "Ст";
  // The telegram's lines as a loaded trip keeps them (CR between lines) and
  // with CR LF ends.
  trip.AllSAUT[0].Decod = "один";
  trip.AllSAUT[1].Decod = "один\r\nдва\r\n";
  trip.AllSAUT[2].Decod = "один\rдва\rтри\rчетыре  ";
  trip.AllSAUT[3].Decod = "один\r\nдва\r\nтри\r\n\r\nпять \r\n";
  Options o;
  TProtocolSettings s;
  TReportData report;
  TReportTable& t = TProtocolTables(trip, o.tree(), s).AddSAUTTable(report, "S", "", {0, 1, 2, 3});
  ASSERT_EQ(t.DataRowCount(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t.GetCellText("DistBU", i), dists[i].dist);
  ExpectCells(t, {{"Lsl1", 0, "10,0"}, {"Isl1", 0, "0,46"}, {"Fsl2", 0, "27"}, {"Li", 0, "3,5"},
                  {"Fsl2", 1, " "}, {"Lsl2", 1, " "}, {"Isl2", 1, " "}, {"Li", 1, " "},
                  {"Li", 2, "3,5\rнепра-вильная комму-тация"}, {"NoNorm", 2, "#"}, {"StationName", 0, "12,345"},
                  {"StationName", 3, "Ст,\r12,345"}, {"AddInfo", 0, "один"}, {"AddInfo", 1, ""}, {"AddInfo", 2, "три\nчетыре"},
                  {"AddInfo", 3, "три\n\nпять"}});
  // A point whose circuit is not selected is left out.
  trip.NumObj[2].AddToReport = false;
  TReportData other;
  EXPECT_EQ(TProtocolTables(trip, o.tree(), s).AddSAUTTable(other, "S", "", {0}).DataRowCount(), 0);
}

// The head of a table as the writer lays it out: the merged ranges (from the
// right), the texts of the head cells and the column separators.
struct Layout {
  std::vector<std::string> merges;
  std::map<std::string, std::string> texts;
  std::vector<int> separators;
};
Layout LayOut(const TReportTable& t) {
  TRecordingOffice office;
  TReportWriter writer({.Bridge = &office}, "/tmp/x.doc");
  writer.AddTable(t);
  auto table = office.Table(t.PartName + "0");
  Layout l;
  for (const auto& m : table->Merges)
    if (m.find_first_of("0123456789") != std::string::npos &&
        std::stoi(m.substr(m.find_first_of("0123456789"))) <= t.RowCountInHeader())
      l.merges.push_back(m);
  for (const auto& [name, cell] : table->Cells) l.texts[name] = table->CellText(name);
  for (const auto& s : table->Object->Properties["TableColumnSeparators"].Items())
    l.separators.push_back(s.Member("Position").AsInt());
  return l;
}

TEST(ProtocolTables, HeadsAndWidthsAsLaidOut) {
  TInfoDB trip = Trip();
  Options o;
  o.Set("pfALSTableSeparateCodes", true);
  o.Set("pfALSTableShowImpuls", true);
  TProtocolSettings s;
  TReportData report;
  Layout l = LayOut(TProtocolTables(trip, o.tree(), s).AddALSNTable(report, "TableALSN", "", 0, 0));
  EXPECT_THAT(l.merges, ElementsAre("L1:L3", "J1:K2", "H2:I2", "F1:I1", "F2:G2", "E2:E3", "D1:E1", "D2:D3", "C1:C3",
                                    "B1:B3", "A1:A3"));
  EXPECT_EQ(l.texts["F1"], "действующее значение тока, А");
  EXPECT_EQ(l.texts["J1"], "средняя длительность \r1 импульса /\r1 интервала, с");
  EXPECT_EQ(l.texts["J3"], "\"З\"");
  EXPECT_EQ(l.texts["A1"], "не норма");
  EXPECT_THAT(l.separators, ElementsAre(385, 1885, 2885, 3785, 4485, 4985, 5485, 5985, 6485, 7435, 8385));

  s.ALSEN = false;
  o.Set("pfALSTableSeparateCodes", false);
  o.Set("pfALSTableShowImpuls", false);
  o.Set("pfALSTableIntBounds", true);
  l = LayOut(TProtocolTables(trip, o.tree(), s).AddALSNTable(report, "TableALSNonly", "", 0, 0));
  EXPECT_THAT(l.merges, ElementsAre("I1:I2", "H1:H2", "F1:G1", "D1:E1", "C1:C2", "B1:B2", "A1:A2"));
  EXPECT_EQ(l.texts["C1"], "наимено- вание, номер РЦ");
  EXPECT_EQ(l.texts["H1"], "средняя длительность \r1 интервала (диапазон \r1 интервала), с");
  EXPECT_THAT(l.separators, ElementsAre(385, 1885, 2885, 3985, 4685, 5485, 6435, 7835));

  l = LayOut(TProtocolTables(trip, o.tree(), s).AddMagnetTable(report, "TableMagnet", "", 0, 0));
  EXPECT_THAT(l.merges, ElementsAre("J1:J2", "G1:I1", "D1:F1", "C1:C2", "B1:B2", "A1:A2"));
  EXPECT_EQ(l.texts["D2"], "макси- мальная");

  TInfoDB withPoint = trip;
  TSAUT p;
  p.RCIndex = 0;
  withPoint.AllSAUT.push_back(p);
  TReportData sautReport;
  TReportTable& saut = TProtocolTables(withPoint, o.tree(), s).AddSAUTTable(sautReport, "TableSaut", "", {0});
  EXPECT_EQ(saut.PageRowCount, 5);
  l = LayOut(saut);
  EXPECT_EQ(l.texts["H1"], "рас\x63то-яние между шлейфа-ми, м");
  EXPECT_THAT(l.separators, ElementsAre(385, 1731, 2831, 3431, 4185, 4839, 5443, 6243, 7339, 8439));
}

// The names of the parts of a report.
std::vector<std::string> PartNames(const TReportData& r) {
  std::vector<std::string> names;
  for (int i = 0; i < r.PartsCount(); ++i) names.push_back(r.Parts(i).PartName.empty() ? "|" : r.Parts(i).PartName);
  return names;
}

TEST(ProtocolBuilder, DistrictsAreSeparatedByOnePageBreakAndNoneAtTheEnd) {
  for (bool thirdSelected : {false, true}) {
    TInfoDB trip = Trip();
    trip.Districts.push_back({"В - Г", 8, 8, false});
    trip.Districts[0].AddToReport = thirdSelected;  // the last selected is then not the list's last one
    trip.Districts[1].AddToReport = true;
    Options o;
    TProtocolSettings s;
    s.SAUT = false;
    TProtocolBuilder b(trip, o.tree(), s, {});
    auto report = b.BuildReport();
    auto names = PartNames(*report);
    EXPECT_NE(names.back(), "|");
    EXPECT_EQ(std::count(names.begin(), names.end(), "|"), thirdSelected ? 1 : 0);
    EXPECT_EQ(report->HeadLine, "ОРБ-АЛС");
  }
}

TEST(ProtocolBuilder, WholeDistrictAndPerSectionVariants) {
  TInfoDB trip = Trip();
  trip.Districts[1].AddToReport = false;
  Options o;
  TProtocolSettings s;
  s.SAUT = false;
  o.tree().FindNode("pfALSPartHeader")->SetValue("АЛС");
  auto names = PartNames(*TProtocolBuilder(trip, o.tree(), s, {}).BuildReport());
  EXPECT_THAT(names, ElementsAre("Caption0", "TableDivision0", "TableDistrict0", "HeaderALS0", "TableALSN0", "Margin0",
                                 "Performer0"));
  // Per section, but none of the district's circuits selected.
  o.Set("pfALSGraphCurrent", true);
  for (int i = 0; i <= 4; ++i) trip.NumObj[static_cast<std::size_t>(i)].AddToReport = false;
  names = PartNames(*TProtocolBuilder(trip, o.tree(), s, {}).BuildReport());
  EXPECT_THAT(names, ElementsAre("Caption0", "TableDivision0", "TableDistrict0", "Margin0", "Performer0"));
  // Selected again: a block part per section with charts, a page break between them.
  for (int i = 0; i <= 4; ++i) trip.NumObj[static_cast<std::size_t>(i)].AddToReport = true;
  TProtocolBuilder b(trip, o.tree(), s, {});
  std::vector<int> entries;
  b.Pictures.RailCircuit = [&](int entry, bool als, bool magnet) {
    entries.push_back(entry);
    EXPECT_TRUE(als);
    EXPECT_FALSE(magnet);  // the magnetic field is not among the selected signals
    return TReportBitmap(16, 9);
  };
  names = PartNames(*b.BuildReport());
  EXPECT_THAT(names, ::testing::Contains("GraphALS0_0"));
  EXPECT_THAT(names, ::testing::Contains("TableALSN0_1"));
  EXPECT_EQ(std::count(names.begin(), names.end(), "|"), static_cast<long>(entries.size()) - 1);
  EXPECT_GE(entries.size(), 2u);
  // Each section's picture is drawn for its first rail circuit.
  for (std::size_t i = 0; i < entries.size(); ++i)
    EXPECT_EQ(entries[i], trip.NumObj[static_cast<std::size_t>(trip.BUList[i].BegObj)].RCIndex);
}

// The ALS table and chart with the magnetisation's table and chart: each
// section's magnetisation table stands once in the document, in the ALS
// section when the magnetisation is shown there, else in its own section;
// the document is written (the suite refuses a second table of a name).
TEST(ProtocolBuilder, EachSectionsMagnetisationTableStandsOnce) {
  for (bool inALS : {false, true}) {
    SCOPED_TRACE(inALS);
    TInfoDB trip = Trip();
    trip.Districts[1].AddToReport = false;
    Options o;
    for (const char* name : {"pfALSTableShow", "pfALSGraphCurrent", "pfMagnetTable", "pfMagnetGraph"}) o.Set(name, true);
    o.Set("pfMagnetShowInALS", inALS);
    TProtocolSettings s;
    s.SAUT = false;
    TProtocolBuilder b(trip, o.tree(), s, {});
    b.Pictures.RailCircuit = [](int, bool, bool) { return TReportBitmap(16, 9); };
    const auto names = PartNames(*b.BuildReport());
    int tables = 0;
    for (const std::string& n : names) {
      if (n.rfind("TableMagnet0_", 0) != 0) continue;
      ++tables;
      EXPECT_EQ(std::count(names.begin(), names.end(), n), 1) << n;
    }
    EXPECT_GE(tables, 2);
    // Its own section has a chart of its own per section; in the ALS
    // section the ALS chart shows it.
    const auto magnetCharts = std::count_if(names.begin(), names.end(),
                                            [](const std::string& n) { return n.rfind("GraphMagnet", 0) == 0; });
    EXPECT_EQ(magnetCharts, inALS ? 0 : tables);

    testing::TempDir dir;
    trip.PathFile = dir.Str("поездка");
    TRecordingOffice office;
    const std::string file = b.BuildProtocol({.Bridge = &office});
    EXPECT_EQ(office.Stored().size(), 1u) << file;
  }
}

TEST(ProtocolBuilder, SectionsAndSAUTPointsOfTheDistrict) {
  // A block section crossing the district's end belongs to the district it
  // starts in and to the next one; a section of another district does not,
  // nor does one whose circuits in the district are not selected.
  TInfoDB trip = Trip();
  trip.BUList = {{0, 2, "БУ1", ""}, {3, 6, "БУ2", ""}, {7, 8, "БУ3", ""}};
  trip.Districts[1].AddToReport = false;
  TSAUT inside, outside;
  inside.RCIndex = trip.NumObj[1].RCIndex;
  outside.RCIndex = trip.NumObj[7].RCIndex;
  trip.AllSAUT = {inside, outside};
  Options o;
  o.Set("pfALSGraphCurrent", true);
  o.Set("pfSAUTGraph", true);
  TProtocolSettings s;
  TProtocolBuilder b(trip, o.tree(), s, {});
  std::vector<int> points;
  b.Pictures.RailCircuit = [](int, bool, bool) { return TReportBitmap(16, 9); };
  b.Pictures.SAUT = [&](int point) {
    points.push_back(point);
    return TReportBitmap(16, 9);
  };
  const auto names = PartNames(*b.BuildReport());
  EXPECT_THAT(names, ::testing::Contains("GraphALS0_0"));
  EXPECT_THAT(names, ::testing::Contains("GraphALS0_1"));
  EXPECT_THAT(names, ::testing::Not(::testing::Contains("GraphALS0_2")));
  EXPECT_THAT(points, ElementsAre(0));
  // The SAUT point's part starts a page of its own, as each section's does.
  const auto saut = std::find(names.begin(), names.end(), "GraphSAUT0_0");
  ASSERT_NE(saut, names.end());
  EXPECT_EQ(*std::find_if(std::make_reverse_iterator(saut), names.rend(),
                          [](const std::string& n) { return n == "|" || n.rfind("GraphALS", 0) == 0; }),
            "|");
  for (int k : {3, 4}) trip.NumObj[static_cast<std::size_t>(k)].AddToReport = false;
  EXPECT_THAT(PartNames(*b.BuildReport()), ::testing::Not(::testing::Contains("GraphALS0_1")));
}

TEST(ProtocolBuilder, TwoDistrictsTickedEachListsItsOwnSectionsAndPointsOnce) {
  // Both districts ticked (all their circuits selected): each district's
  // part holds its own sections and SAUT points, never the other's, so
  // nothing stands under the wrong head or twice in the document. The
  // section crossing the districts' border belongs to both.
  TInfoDB trip = Trip();
  trip.BUList = {{0, 2, "БУ1", ""}, {3, 6, "БУ2", ""}, {7, 8, "БУ3", ""}};
  TSAUT first, second, noResults;
  first.RCIndex = trip.NumObj[1].RCIndex;
  second.RCIndex = trip.NumObj[7].RCIndex;
  noResults.RCIndex = trip.NumObj[3].RCIndex;
  trip.Data[static_cast<std::size_t>(noResults.RCIndex)].BlockResNumber = -1;
  trip.AllSAUT = {first, second, noResults};
  Options o;
  o.Set("pfALSGraphCurrent", true);
  o.Set("pfSAUTTable", true);
  TProtocolSettings s;
  TProtocolBuilder b(trip, o.tree(), s, {});
  b.Pictures.RailCircuit = [](int, bool, bool) { return TReportBitmap(16, 9); };
  const auto report = b.BuildReport();
  const auto names = PartNames(*report);
  for (const char* name : {"GraphALS0_0", "GraphALS0_1", "GraphALS1_1", "GraphALS1_2"})
    EXPECT_THAT(names, ::testing::Contains(name));
  for (const char* name : {"GraphALS0_2", "GraphALS1_0"}) EXPECT_THAT(names, ::testing::Not(::testing::Contains(name)));
  // The whole district's SAUT table: its points, also one whose circuit has
  // no block results (the point's loops are measured all the same).
  auto rows = [&](const char* name) {
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1
                             : static_cast<TReportTable&>(report->Parts(static_cast<int>(it - names.begin()))).DataRowCount();
  };
  EXPECT_EQ(rows("TableSaut0"), 2);
  EXPECT_EQ(rows("TableSaut1"), 1);
}

TEST(ProtocolBuilder, SAUTWithoutPoints) {
  TInfoDB trip = Trip();
  trip.Districts[1].AddToReport = false;
  Options o;
  TProtocolSettings s;
  auto names = PartNames(*TProtocolBuilder(trip, o.tree(), s, {}).BuildReport());
  EXPECT_THAT(names, ::testing::Not(::testing::Contains("InfoSAUT0")));
  o.Set("pfSAUTTable", true);
  auto report = TProtocolBuilder(trip, o.tree(), s, {}).BuildReport();
  names = PartNames(*report);
  auto it = std::find(names.begin(), names.end(), "InfoSAUT0");
  ASSERT_NE(it, names.end());
  EXPECT_EQ(static_cast<TReportText&>(report->Parts(static_cast<int>(it - names.begin()))).Text,
            "Точек САУТ не обнаружено.\n");
}

TEST(ProtocolBuilder, HeadTablesOfTheDistrict) {
  TInfoDB trip = Trip();
  Options o;
  TProtocolSettings s;
  TProtocolContext c;
  c.StartTime = EncodeDate(2024, 5, 6) + EncodeTime(7, 8, 9, 0);
  c.TrainNumber = "2104";
  auto report = TProtocolBuilder(trip, o.tree(), s, c).BuildReport();
  auto& division = static_cast<TReportTable&>(report->Parts(1));
  EXPECT_EQ(division.HeaderStructure()[3].ParamName, "Южной");
  EXPECT_EQ(division.Width, 14000);
  EXPECT_EQ(division.ColWidth(3), 4750);
  auto& district = static_cast<TReportTable&>(report->Parts(2));
  EXPECT_EQ(district.HeaderStructure()[0].ParamName, "06.05.2024");
  EXPECT_EQ(district.HeaderStructure()[7].ParamName, "2104");
  EXPECT_EQ(district.RowCountInHeader(), 2);
  // A route without a road name still names its railway's ending.
  for (auto& n : trip.NumObj) n.RoadName.clear();
  report = TProtocolBuilder(trip, o.tree(), s, c).BuildReport();
  EXPECT_EQ(static_cast<TReportTable&>(report->Parts(1)).HeaderStructure()[3].ParamName, "ой");
}

TEST(ProtocolBuilder, FileNames) {
  testing::TempDir dir;
  TInfoDB trip = Trip();
  trip.PathFile = dir.Str("2024.05.06 07-08");
  TProtocolContext c;
  c.StartTime = EncodeDate(2024, 5, 6) + EncodeTime(7, 8, 9, 0);
  c.BranchName = "Ветка";
  c.PresetName = "Стандартная";
  const std::string first = ProtocolFileName(trip, c, false);
  EXPECT_EQ(first, dir.Str("2024.05.06 07-08") + "/Протокол/2024.05.06 07-08-09 Ветка (Стандартная).doc");
  dir.Write("2024.05.06 07-08/Протокол/2024.05.06 07-08-09 Ветка (Стандартная).doc", "x");
  EXPECT_EQ(ProtocolFileName(trip, c, false),
            dir.Str("2024.05.06 07-08") + "/Протокол/2024.05.06 07-08-09 Ветка (Стандартная)(2).doc");
  // A form name with characters a file name cannot hold is stored cleaned,
  // and an earlier protocol of that cleaned name is never overwritten.
  c.PresetName = "Форма: 1 \"А\" <Б>?|*";
  EXPECT_EQ(ProtocolFileName(trip, c, true),
            dir.Str("2024.05.06 07-08") + "/Протокол/2024.05.06 07-08-09 Ветка (Форма_ 1 _А_ _Б____).pdf");
  dir.Write("2024.05.06 07-08/Протокол/2024.05.06 07-08-09 Ветка (Форма_ 1 _А_ _Б____).pdf", "x");
  EXPECT_EQ(ProtocolFileName(trip, c, true),
            dir.Str("2024.05.06 07-08") + "/Протокол/2024.05.06 07-08-09 Ветка (Форма_ 1 _А_ _Б____)(2).pdf");
  Options o;
  EXPECT_FALSE(TProtocolBuilder(trip, o.tree(), {}, c).PdfWanted());
  o.Set("pfDesignDocTypePDF", true);
  EXPECT_TRUE(TProtocolBuilder(trip, o.tree(), {}, c).PdfWanted());
}

// A suite that ended under the protocol (killed, or the program told to end):
// no half-made document and no protocol folder made for it stay; an earlier
// protocol in that folder does.
class TEndedSuite : public IOfficeBridge {
 public:
  TOfficeObjectPtr ServiceManager() override { throw EOfficeError("Офисный пакет завершился"); }
};

TEST(ProtocolBuilder, AProtocolThatStopsHalfWayLeavesNothingBehind) {
  testing::TempDir dir;
  TInfoDB trip = Trip();
  trip.PathFile = dir.Str("2024.05.06 07-08");
  std::filesystem::create_directories(trip.PathFile);
  TProtocolContext c;
  c.StartTime = EncodeDate(2024, 5, 6) + EncodeTime(7, 8, 9, 0);
  Options o;
  TEndedSuite ended;
  TProtocolBuilder b(trip, o.tree(), {}, c);
  EXPECT_THROW(b.BuildProtocol({.Bridge = &ended}), Exception);
  EXPECT_FALSE(std::filesystem::exists(dir / "2024.05.06 07-08" / "Протокол"));

  dir.Write("2024.05.06 07-08/Протокол/earlier.doc", "x");
  EXPECT_THROW(TProtocolBuilder(trip, o.tree(), {}, c).BuildProtocol({.Bridge = &ended}), Exception);
  EXPECT_TRUE(std::filesystem::exists(dir / "2024.05.06 07-08" / "Протокол" / "earlier.doc"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "2024.05.06 07-08" / "Протокол"),
                          std::filesystem::directory_iterator()),
            1);
}

// A file of the user's named like the protocol folder: the protocol is not
// made, the error names the folder that could not be made, and the file stays
// as it was (the suite had ended too, as when the build itself fails).
TEST(ProtocolBuilder, AFileInThePlaceOfTheProtocolFolderStays) {
  testing::TempDir dir;
  TInfoDB trip = Trip();
  trip.PathFile = dir.Str("2024.05.06 07-08");
  const auto userFile = dir.Write("2024.05.06 07-08/Протокол", "записи пользователя");
  TProtocolContext c;
  c.StartTime = EncodeDate(2024, 5, 6) + EncodeTime(7, 8, 9, 0);
  Options o;
  TEndedSuite ended;
  try {
    TProtocolBuilder(trip, o.tree(), {}, c).BuildProtocol({.Bridge = &ended});
    ADD_FAILURE() << "built";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "не удалось создать каталог " + userFile.string());
  }
  ASSERT_TRUE(std::filesystem::is_regular_file(userFile));
  EXPECT_EQ(testing::ReadFileBytes(userFile), "записи пользователя");
}

// The temporary folder's work folders (orb-tables-*).
std::vector<std::filesystem::path> WorkFolders(const std::filesystem::path& tmp) {
  std::vector<std::filesystem::path> out;
  for (const auto& e : std::filesystem::directory_iterator(tmp))
    if (e.path().filename().string().rfind("orb-tables-", 0) == 0) out.push_back(e.path());
  return out;
}

// A protocol killed (SIGKILL) while it is written leaves its work folder and
// the protocol folder it made; the next protocol, of another trip, clears
// both. A folder "Протокол" the user made, empty or not, and the work folder
// of a build still running stay.
TEST(ProtocolBuilder, TheNextProtocolClearsWhatAKilledOneLeft) {
  testing::TempDir dir;
  const std::filesystem::path tmp = dir / "tmp";
  std::filesystem::create_directories(tmp);
  testing::ScopedEnv tmpdir("TMPDIR", tmp.string());

  TProtocolContext c;
  c.StartTime = EncodeDate(2024, 5, 6) + EncodeTime(7, 8, 9, 0);
  Options o;
  TInfoDB killed = Trip();
  killed.PathFile = dir.Str("поездка 1");
  std::filesystem::create_directories(killed.PathFile);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TRecordingOffice office;
    TProtocolBuilder b(killed, o.tree(), {}, c);
    b.OnStep = [](const std::string&, int, bool&) { ::raise(SIGKILL); };
    try {
      b.BuildProtocol({.Bridge = &office});
    } catch (...) {
    }
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  ASSERT_EQ(WorkFolders(tmp).size(), 1u);
  ASSERT_TRUE(std::filesystem::is_directory(dir / "поездка 1" / "Протокол"));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "поездка 1" / "Протокол"));

  dir.Write("поездка 2/Протокол/мой.doc", "x");
  std::filesystem::create_directories(dir / "поездка 3" / "Протокол");
  TWorkFolder running;
  TInfoDB next = Trip();
  next.PathFile = dir.Str("поездка 4");
  std::filesystem::create_directories(next.PathFile);
  TRecordingOffice office;
  const std::string file = TProtocolBuilder(next, o.tree(), {}, c).BuildProtocol({.Bridge = &office});
  EXPECT_EQ(std::filesystem::path(file).parent_path(), dir / "поездка 4" / "Протокол");
  EXPECT_FALSE(std::filesystem::exists(dir / "поездка 1" / "Протокол"));
  EXPECT_TRUE(std::filesystem::exists(dir / "поездка 1"));
  EXPECT_TRUE(std::filesystem::exists(dir / "поездка 2" / "Протокол" / "мой.doc"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "поездка 3" / "Протокол"));
  EXPECT_EQ(WorkFolders(tmp), std::vector<std::filesystem::path>{running.Path()});
}

}  // namespace
}  // namespace orb
