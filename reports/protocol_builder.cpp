/*
 * Assembles the protocol of a trip as report data and has it written to a document file.
 * BuildReport goes through the districts ticked for the report, and each one gets a title, a
 * header, the ALS, magnetisation and SAUT parts as the options ask, and a signature block. Options
 * are looked up by node name, tables come from tables_, and charts come from the callbacks in
 * Pictures, which may be unset. The current district and section are kept in members that feed
 * captions and element names, so they must be set before anything is written.
 */
#include "reports/protocol_builder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <system_error>
#include <utility>

#include "platform/file_operations.h"
#include "platform/format.h"
#include "reports/protocol_options.h"
#include "reports/work_folder.h"

namespace orb {

using namespace analysis;

namespace {

// Without the last n characters (not bytes).
std::string DropLastChars(const std::string& s, int n) {
  std::size_t end = s.size();
  while (n-- > 0 && end > 0) {
    // One byte back, then on over UTF-8 continuation bytes (10xxxxxx) to the byte that starts the
    // character. "Южная" has 10 bytes; dropping two characters leaves the 6 bytes of "Южн". Asking
    // for more characters than there are gives an empty string.
    --end;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  }
  return s.substr(0, end);
}

const TFontStyles kBold{fsBold};
const TFontStyles kItalic{fsItalic};

}  // namespace

// Finds the first circuit of the section that has results and returns its index in Data, not in
// NumObj; -1 means there is nothing to draw. BegObj may be negative and EndObj, which is
// inclusive, may pass the end of NumObj: both are cut to the list.
int SectionPictureEntry(const TInfoDB& Trip, int Bu) {
  const TBU& bu = Trip.BUList.at(static_cast<std::size_t>(Bu));
  for (int k = std::max(bu.BegObj, 0); k <= bu.EndObj && k < static_cast<int>(Trip.NumObj.size()); ++k) {
    const int e = Trip.NumObj[static_cast<std::size_t>(k)].RCIndex;
    if (e >= 0 && e < static_cast<int>(Trip.Data.size()) && Trip.Data[static_cast<std::size_t>(e)].BlockResNumber >= 0)
      return e;
  }
  return -1;
}

std::string ProtocolFileName(const TInfoDB& Trip, const TProtocolContext& Context, bool Pdf) {
  // The trip's folder made absolute (the suite stores where it is told, not
  // against this program's folder); the route's and the preset's names may
  // hold any character, none of which may open a folder of its own.
  std::error_code ec;
  const std::filesystem::path trip = std::filesystem::absolute(Trip.PathFile, ec);
  // Bad characters are replaced in the file part only, since the separators of the folder must
  // survive. If the absolute path cannot be formed, the trip's path is used as it stands.
  const std::string name = IncludePathDelimiter(ec ? Trip.PathFile : trip.lexically_normal().string()) + "Протокол/" +
                           ReplaceBadFileChars(FormatDateTime("yyyy.mm.dd hh-nn-ss", Context.StartTime) + " " +
                                               Context.BranchName + " (" + ProtocolFormFileName(Context.PresetName) + ")") +
                           (Pdf ? ".pdf" : ".doc");
  return UniqueFileName(name);
}

// ---------------------------------------------------------------------------

TProtocolBuilder::TProtocolBuilder(const TInfoDB& Trip, const TOptionsNodes& Options,
                                   const TProtocolSettings& Settings, const TProtocolContext& Context)
    : trip_(Trip), options_(Options), s_(Settings), context_(Context), tables_(Trip, Options, s_) {}

// A missing node reads as an empty text, which for a heading option means that no heading is
// written.
std::string TProtocolBuilder::Value(const char* Name) const {
  const TOptionsNode* n = options_.FindNode(Name);
  return n ? n->Value() : std::string();
}

// A missing node or any number but 1 gives a ".doc" name.
bool TProtocolBuilder::PdfWanted() const {
  const TOptionsNode* n = options_.FindNode("pfDesignDocType");
  return n && n->ValueAsNumber() == 1;
}

// An empty b_ means that the element belongs to the whole district. Numbers are stored from 0 and
// shown from 1: district_ 0 with section_ 4 gives "Участок 1 БУ 5". In the SAUT part section_
// holds the index of a point, so the second number is then the point's.
std::string TProtocolBuilder::Caption(const std::string& Kind) const {
  if (b_.empty()) return Format("Участок %d - %s", {district_ + 1, Kind});
  return Format("Участок %d БУ %d - %s", {district_ + 1, section_ + 1, Kind});
}

// Two inclusive ranges overlap when each begins no later than the other ends. A section 8 to 12
// belongs to a district 10 to 20, as 8 <= 20 and 12 >= 10, and it is listed for the neighbouring
// district too.
std::vector<int> TProtocolBuilder::SectionsOf(const TDistrict& D) const {
  std::vector<int> out;
  for (int n = 0; n < static_cast<int>(trip_.BUList.size()); ++n) {
    const TBU& bu = trip_.BUList[static_cast<std::size_t>(n)];
    if (bu.BegObj <= D.EndObj && bu.EndObj >= D.BegObj) out.push_back(n);
  }
  return out;
}

void TProtocolBuilder::AddPicture(TReportData& R, const std::string& Name, const std::string& Caption,
                                  TReportBitmap Picture) {
  // An empty bitmap adds no element, so callers need not test what a picture callback returned.
  if (!Picture.Empty()) R.CreateImage(Name, Caption, std::move(Picture));
}

std::unique_ptr<TReportData> TProtocolBuilder::BuildReport() {
  auto report = std::make_unique<TReportData>();
  report->OnStep = OnStep;
  // The last ticked district has to be known before writing starts, because only the others are
  // followed by a page break. With none ticked the report stays empty.
  int lastSelected = -1;
  for (int i = 0; i < static_cast<int>(trip_.Districts.size()); ++i)
    if (trip_.Districts[static_cast<std::size_t>(i)].AddToReport) lastSelected = i;
  for (int i = 0; i < static_cast<int>(trip_.Districts.size()); ++i)
    if (trip_.Districts[static_cast<std::size_t>(i)].AddToReport) WriteDistrictPart(*report, i, i == lastSelected);
  return report;
}

std::string TProtocolBuilder::BuildProtocol(const TReportOutput& Output) {
  std::unique_ptr<TReportData> report = BuildReport();
  return WriteReportDocument(*report, Output, ProtocolFileName(trip_, context_, PdfWanted()), opoLandscape);
}

void TProtocolBuilder::WriteDistrictPart(TReportData& R, int District, bool Last) {
  const TDistrict& D = trip_.Districts[static_cast<std::size_t>(District)];
  // The district's last circuit supplies the division, road, direction and traction for the
  // header. An EndObj outside NumObj throws here, before anything of the district is written.
  const TNumObj& RC = trip_.NumObj.at(static_cast<std::size_t>(D.EndObj));
  district_ = District;
  section_ = -1;
  // Part of every element name, so that districts do not share names: "TableALSN0_3" is section 3
  // of district 0. Unlike the captions, names count from 0.
  d_ = std::to_string(District);
  b_.clear();
  R.HeadLine = Value("pfDesignDocumentColontitul");
  R.CreateText("Caption" + d_, Caption("заголовок документа"),
               MakeTextParams(Value("pfDesignDocumentCaption"), taCenter, kBold));
  WriteDistrictHeader(R, D, RC);

  const bool tolm = s_.TypeWagon == kTypeWagonTOLM;
  // Never true for a TOLM wagon: it has no ALS part, so its magnetisation must go to the separate
  // part below.
  const bool magnetInALS = !tolm && On("pfMagnetShowInALS");
  // Puts a page break before each part but the first, so it must be called before the part's
  // heading.
  auto gap = [&] {
    if (blockPartWritten_) R.CreatePageBreak();
    blockPartWritten_ = true;
  };
  // The heading is the option's own text; when that is empty no element is made. Names are built
  // from d_ and b_, so the caller must have set both.
  auto header = [&](const char* option, const std::string& name, const std::string& kind, const std::string& suffix) {
    const std::string v = Value(option);
    if (!v.empty()) R.CreateText(name, Caption(kind), MakeTextParams(v + suffix + "\n", taCenter, {}));
  };
  // A section is written with the district when one of its circuits in the
  // district is selected (a section crossing the district's end belongs to
  // both districts); with two districts ticked, a section of the other one
  // would stand under this district's head and twice in the document.
  auto selectedInDistrict = [&](int n) {
    const TBU& bu = trip_.BUList[static_cast<std::size_t>(n)];
    // Only the circuits common to both ranges count: for a section 8 to 12 in a district 10 to 20
    // these are 10 to 12.
    for (int k = std::max(bu.BegObj, D.BegObj); k <= std::min(bu.EndObj, D.EndObj); ++k)
      if (trip_.NumObj.at(static_cast<std::size_t>(k)).AddToReport) return true;
    return false;
  };
  // Three separate reasons to leave a section out: it is not selected at all, its selected
  // circuits lie in another district, or it has no failures and the options hide such sections.
  auto sectionSkipped = [&](int n) {
    return !BUAddToReport(trip_, n) || !selectedInDistrict(n) ||
           (On("pfOtherNoShowWithoutErrors") && !BUHasFailures(trip_, n));
  };
  const std::vector<int> sections = SectionsOf(D);
  // Each section of the district not skipped, after a page break but the
  // first; the section's number set for its captions and names.
  auto eachSection = [&](const std::function<void(const TBU&, int)>& Body) {
    for (int n : sections) {
      section_ = n;
      b_ = "_" + std::to_string(n);
      if (sectionSkipped(n)) continue;
      gap();
      Body(trip_.BUList[static_cast<std::size_t>(n)], n);
    }
    // Back to names and captions for the whole district; a leftover b_ would mark the later
    // elements as belonging to the last section.
    section_ = -1;
    b_.clear();
  };

  // ALS.
  blockPartWritten_ = false;
  if (!tolm) {
    // Sections are written one by one only when a chart is wanted or the magnetisation is shown
    // here. Otherwise a single table covers the whole district.
    const bool perSection = On("pfALSGraphCurrent") ||
                            (magnetInALS && s_.Magnet && (On("pfMagnetGraph") || On("pfMagnetTable")));
    if (perSection) {
      eachSection([&](const TBU& bu, int n) {
        header("pfALSPartHeader", "HeaderALS" + d_ + b_, "заголовок раздела АЛС", " " + bu.Name);
        if (On("pfALSTableShow"))
          tables_.AddALSNTable(R, "TableALSN" + d_ + b_, Caption("таблица АЛСН"), bu.BegObj, bu.EndObj);
        const bool showALS = On("pfALSGraphCurrent");
        const bool showMagnet = On("pfMagnetGraph") && s_.Magnet;
        const int entry = SectionPictureEntry(trip_, n);
        // One chart serves both curves, and the flags tell which to draw. Without a circuit that
        // has results, the section keeps its heading and tables but gets no chart.
        if ((showALS || showMagnet) && entry >= 0 && Pictures.RailCircuit)
          AddPicture(R, "GraphALS" + d_ + b_, Caption("график АЛС"), Pictures.RailCircuit(entry, showALS, showMagnet));
        // The section's magnetisation table stands here when the
        // magnetisation is shown in the ALS section; else it stands in the
        // magnetisation section (under the same name: twice it would be one
        // table written twice, which the suite refuses).
        if (On("pfMagnetTable") && s_.Magnet && magnetInALS)
          tables_.AddMagnetTable(R, "TableMagnet" + d_ + b_, Caption("таблица магнитного поля"), bu.BegObj,
                                 bu.EndObj);
      });
    } else {
      header("pfALSPartHeader", "HeaderALS" + d_, "заголовок раздела АЛС", " ");
      if (On("pfALSTableShow"))
        tables_.AddALSNTable(R, "TableALSN" + d_, Caption("таблица АЛСН"), D.BegObj, D.EndObj);
      // A heading and table for the whole district do not count as a part, so the next one begins
      // without a page break. After separate sections the flag stays as it is, and a following
      // part starts on a new page.
      blockPartWritten_ = false;
    }
  }

  // Magnetisation.
  if ((tolm || (s_.Magnet && !magnetInALS)) && (On("pfMagnetGraph") || On("pfMagnetTable"))) {
    // A chart shows a single section, so wanting charts splits this part by section; a table alone
    // spans the district.
    if (On("pfMagnetGraph")) {
      eachSection([&](const TBU& bu, int n) {
        header("pfMagnetPartHeader", "HeaderMagnet" + d_ + b_, "заголовок раздела магнитной индукции", " ");
        if (On("pfMagnetTable"))
          tables_.AddMagnetTable(R, "TableMagnet" + d_ + b_, Caption("таблица магнитного поля"), bu.BegObj,
                                 bu.EndObj);
        const int entry = SectionPictureEntry(trip_, n);
        if (entry >= 0 && Pictures.RailCircuit)
          AddPicture(R, "GraphMagnet" + d_ + b_, Caption("график магнитного поля"),
                     Pictures.RailCircuit(entry, false, true));
      });
    } else {
      header("pfMagnetPartHeader", "HeaderMagnet" + d_, "заголовок раздела магнитной индукции", " ");
      if (On("pfMagnetTable"))
        tables_.AddMagnetTable(R, "TableMagnet" + d_, Caption("таблица магнитного поля"), D.BegObj, D.EndObj);
    }
  }

  // SAUT.
  if (s_.SAUT) {
    if (trip_.AllSAUT.empty()) {
      if (On("pfSAUTTable") || On("pfSAUTGraph"))
        R.CreateText("InfoSAUT" + d_ + b_, Caption("таблица САУТ"),
                     MakeTextParams("Точек САУТ не обнаружено.\n", taLeftJustify, {}));
    } else {
      // The district's points: with two districts ticked, a point of the
      // other one would stand under this district's head and twice in the
      // document.
      std::vector<int> points;
      for (int i = 0; i < static_cast<int>(trip_.AllSAUT.size()); ++i) {
        const TSAUT& p = trip_.AllSAUT[static_cast<std::size_t>(i)];
        // The range test comes first because RCIndex is used below to index Data without a check.
        if (p.RCIndex >= 0 && p.RCIndex < static_cast<int>(trip_.Data.size()) && SAUTPointInDistrict(trip_, i, District))
          points.push_back(i);
      }
      if (On("pfSAUTGraph")) {
        for (int i : points) {
          const TSAUT& p = trip_.AllSAUT[static_cast<std::size_t>(i)];
          // A chart needs the circuit's results.
          if (trip_.Data[static_cast<std::size_t>(p.RCIndex)].BlockResNumber < 0) continue;
          // Leads from the entry in Data back to its circuit, whose tick decides whether the point
          // is charted; a negative result means there is no such circuit.
          const int k = NumObjOfEntry(trip_, p.RCIndex);
          if (k < 0 || !trip_.NumObj[static_cast<std::size_t>(k)].AddToReport) continue;
          if (On("pfOtherNoShowWithoutErrors") && p.SAUTErrors.Empty()) continue;
          // The point's index takes the place of the section number, so each point gets names of
          // its own, such as "GraphSAUT0_5".
          section_ = i;
          b_ = "_" + std::to_string(i);
          gap();
          header("pfSAUTPartHeader", "HeaderSAUT" + d_ + b_, "заголовок раздела САУТ", " ");
          if (On("pfSAUTTable")) tables_.AddSAUTTable(R, "TableSaut" + d_ + b_, Caption("таблица САУТ"), {i});
          if (Pictures.SAUT) AddPicture(R, "GraphSAUT" + d_ + b_, Caption("график САУТ"), Pictures.SAUT(i));
        }
        section_ = -1;
        b_.clear();
      } else {
        header("pfSAUTPartHeader", "HeaderSAUT" + d_, "заголовок раздела САУТ", " ");
        if (blockPartWritten_) R.CreatePageBreak();
        // The whole list of the district's points is passed: the tests for results, ticked
        // circuits and errors are made only on the way to a chart.
        if (On("pfSAUTTable")) tables_.AddSAUTTable(R, "TableSaut" + d_, Caption("таблица САУТ"), points);
      }
    }
  }

  WriteSignature(R);
  // No break after the last district, which would leave an empty page at the end.
  if (!Last) R.CreatePageBreak();
}

// Writes two tables without captions: the division and road in one row, then the trip's details in
// two. The trip's own data come from context_, the rest from the district and its last circuit RC.
void TProtocolBuilder::WriteDistrictHeader(TReportData& R, const TDistrict& D, const TNumObj& RC) {
  TReportTable& division = R.CreateTable("TableDivision" + d_, "", {});
  division.AddHeaderCellMerge(MakeBorderedCell("в границах ШЧ-", 0, 0, 0, 0, 10, kBold, taRightJustify, false));
  division.AddHeaderCellMerge(MakeMergedCell(RC.Division, 1, 0, 1, 0, kBold, false));
  division.AddHeaderCellMerge(MakeBorderedCell("", 2, 0, 2, 0, 2, kBold, taCenter, false));
  // The road's name in the genitive ("Южная" → "Южной").
  const std::string road = DropLastChars(RC.RoadName, 2) + "ой";
  division.AddHeaderCellMerge(MakeMergedCell(road, 3, 0, 3, 0, kBold, false));
  division.AddHeaderCellMerge(MakeBorderedCell("ж. д.", 4, 0, 4, 0, 8, kBold, taCenter, false));
  division.SetColWidths({3360, 560, 500, 4750});
  division.Width = 14000;
  division.Alignment = taCenter;

  TReportTable& district = R.CreateTable("TableDistrict" + d_, "", {});
  // Two rows of the same layout: a value and what it is, a gap, a label and
  // its value, a gap, a label and its value.
  const std::string rows[2][6] = {
      {FormatDateTime("dd.mm.yyyy", context_.StartTime), "дата", "направление", RC.Even, "№ поезда",
       context_.TrainNumber},
      {D.Name, "участок", "тяга", RC.TypeTraction, "тип и № локомотива", context_.LocomotiveType}};
  // One layout for both rows: text is an index into rows, and -1 marks a gap. In row 1, column 3
  // has text 2, which gives "тяга" in italics. A new detail needs its text in both rows and its
  // place here.
  const struct {
    int text, mask;
    bool bold;
    TAlignment align;
  } cells[] = {{0, 15, true, taRightJustify}, {1, 8, false, taLeftJustify},   {-1, 0, true, taCenter},
               {2, 10, false, taRightJustify}, {3, 15, true, taLeftJustify},  {-1, 0, true, taCenter},
               {4, 10, false, taRightJustify}, {5, 15, true, taLeftJustify}};
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 8; ++col) {
      const auto& c = cells[col];
      const std::string text = c.text < 0 ? std::string() : rows[row][c.text];
      district.AddHeaderCellMerge(
          MakeBorderedCell(text, col, row, col, row, c.mask, c.bold ? kBold : kItalic, c.align, false));
    }
  district.SetColWidths({2450, 900, 200, 1200, 1400, 200, 1800});
}

void TProtocolBuilder::WriteSignature(TReportData& R) {
  // Blank lines keep the signature apart from whatever was written last.
  R.CreateText("Margin" + d_, "", MakeTextParams("\r\n\r\n", taLeftJustify, {}));
  TReportTable& t = R.CreateTable("Performer" + d_, "", {});
  // Row 0 holds the label and the empty fields to be filled in by hand; row 1 says under them what
  // belongs there.
  const struct {
    const char* text;
    int col, row, mask;
  } cells[] = {{"Исполнитель:", 0, 0, 0}, {"", 1, 0, 8}, {"", 2, 0, 0},           {"", 3, 0, 8},
               {"", 4, 0, 0},             {"", 5, 0, 8}, {"", 0, 1, 0},           {"(должность)", 1, 1, 4},
               {"", 2, 1, 0},             {"(подпись)", 3, 1, 4}, {"", 4, 1, 4}, {"(Ф.И.О.)", 5, 1, 4}};
  for (const auto& c : cells)
    t.AddHeaderCellMerge(MakeBorderedCell(c.text, c.col, c.row, c.col, c.row, c.mask, {}, taCenter, false));
  t.SetColWidths({1800, 2500, 300, 2000, 300});
  t.Width = 18000;
  t.Alignment = taLeftJustify;
}

}  // namespace orb
