/*
 * Turns a trip's captured images and its averaged magnetisation into report objects and writes
 * them as documents. Each Write function builds its report first, attaches the progress callback,
 * works out a free file name and passes all three to WriteReportDocument. Building touches neither
 * the disk nor the office suite, so an error there, such as one from MarkerText, leaves nothing
 * behind. The report lives only until the write returns.
 */
#include "reports/trip_documents.h"

#include <filesystem>
#include <system_error>

#include "platform/cp1251.h"
#include "platform/file_operations.h"
#include "platform/format.h"
#include "platform/registry.h"
#include "platform/string_list.h"
#include "reports/work_folder.h"

namespace orb {

namespace {

// The first character in lower case.
std::string LowerFirst(const std::string& s) {
  // Without this, substr(1) on an empty string would throw std::out_of_range.
  if (s.empty()) return s;
  // Takes in the UTF-8 continuation bytes (binary 10xxxxxx), so a letter is never split: for
  // "Поездка" n becomes 2, and both bytes of "П" are lowered together.
  std::size_t n = 1;
  while (n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) ++n;
  return AnsiLowerCase(s.substr(0, n)) + s.substr(n);
}

std::string Write(TReportData& report, const TReportOutput& Output, const std::string& file) {
  return WriteReportDocument(report, Output, file, opoLandscape);
}

}  // namespace

std::string SnapshotCaption(const std::string& Description) {
  TStringList items;
  // The description is comma text, so a quoted item keeps its spaces: "Окно программы" stays one
  // item.
  items.SetCommaText(Description);
  auto item = [&](int i) { return items.Strings(i); };
  if (items.Count() == 2) return item(0) + "; " + LowerFirst(item(1));
  // The third item goes before the second and the line breaks after them: А,Б,В,Г,Д,Е becomes "А;
  // в; б;", then "г; д; е" on the next line.
  if (items.Count() == 6)
    return item(0) + "; " + LowerFirst(item(2)) + "; " + LowerFirst(item(1)) + "; \n" + LowerFirst(item(3)) + "; " +
           LowerFirst(item(4)) + "; " + LowerFirst(item(5));
  return {};
}

std::unique_ptr<TReportData> BuildSnapshotsReport(const std::vector<TCapturedImage>& Images) {
  auto report = std::make_unique<TReportData>();
  for (std::size_t i = 0; i < Images.size(); ++i) {
    // The index in the part names keeps them distinct from image to image.
    const std::string n = std::to_string(i);
    TStringList items;
    items.SetCommaText(Images[i].Description);
    // Tests the item count and not the caption, so a description with an unsupported number of
    // items still gets a paragraph, while an empty one gets none.
    if (items.Count() > 0) {
      TTextParams p = MakeTextParams(SnapshotCaption(Images[i].Description), taCenter, {});
      p.FontSize = 10;
      report->CreateText("Caption" + n, "", p);
    }
    report->CreateImage("SnapShot" + n, "снимок экрана " + n, Images[i].Bitmap);
    report->CreateText("EmptyParagraph" + n, "", MakeTextParams("\r", taCenter, {}));
  }
  return report;
}

std::unique_ptr<TReportData> BuildMagnetReport(const std::vector<TAVGDMP>& Averages,
                                               const std::function<std::string(int)>& MarkerText) {
  auto report = std::make_unique<TReportData>();
  // The order of these fields, of the headings below and of the values passed to AddRow must stay
  // the same, since they are matched by position.
  const std::vector<std::string> fields = {"MarkNumber", "MarkName", "MagnR",  "MagnRX", "MagnRY",
                                           "MagnRZ",     "MagnL",    "MagnLX", "MagnLY", "MagnLZ"};
  const char* heads[] = {"Номер метки",       "Метка",             "Модуль пр., мТл",    "Коорд. X пр., мТл",
                         "Коорд. Y пр., мТл", "Коорд. Z пр., мТл", "Модуль лев., мТл",  "Коорд. X лев., мТл",
                         "Коорд. Y лев., мТл", "Коорд. Z лев., мТл"};
  TReportTable& t =
      report->CreateTable("TableAVGMagn", "Усредненные значения намагниченности рельсов для выбранных точек", fields);
  // Each cell starts and ends in its own column, so nothing is really merged; the loops count on
  // exactly ten fields.
  for (int i = 0; i < 10; ++i) t.AddHeaderCellMerge(MakeMergedCell(heads[i], i, 0, i, 0, {fsBold}, false));
  for (int i = 0; i < 10; ++i)
    t.AddRowCellMerge(MakeMergedCell(fields[static_cast<std::size_t>(i)], i, 0, i, 0, {}, false));
  t.PageRowCount = 25;
  // Six decimals with a decimal comma: 1.5 is written as "1,500000".
  auto f = [](float v) { return Format(CommaFormatSettings(), "%.6f", {v}); };
  for (std::size_t i = 0; i < Averages.size(); ++i) {
    const TAVGDMP& a = Averages[i];
    // Markers count from zero but are numbered from one in the table; MarkerText gets the
    // zero-based index. An empty MarkerText leaves the name blank.
    t.AddRow({a.Marker + 1, MarkerText ? MarkerText(a.Marker) : std::string(), f(a.MagnR),
              f(a.MagnRX), f(a.MagnRY), f(a.MagnRZ), f(a.MagnL), f(a.MagnLX), f(a.MagnLY), f(a.MagnLZ)});
  }
  return report;
}

std::string TripDocumentFileName(const std::string& TripFolder, const std::string& What) {
  std::string name;
  if (!TripFolder.empty()) {
    // Absolute: the suite stores where it is told, not against this program's folder.
    std::error_code ec;
    std::string folder = std::filesystem::absolute(TripFolder, ec).lexically_normal().string();
    if (ec) folder = TripFolder;
    // Normalising keeps a trailing slash, and with it ExtractFileName would find no last name:
    // "поездка #1/" has to end as "поездка #1".
    folder = ExcludePathDelimiter(folder);
    name = IncludePathDelimiter(folder) + "Протокол/" + ExtractFileName(folder) + " " + What;
  } else {
    name = IncludePathDelimiter((OrbRoot() / "DataFiles").string()) + "Протокол/" + What;
  }
  // The extension is added first, so that the search for a free name tests the real file name and
  // puts its number before ".doc".
  return UniqueFileName(name + ".doc");
}

std::string WriteSnapshotsDocument(const TReportOutput& Output, const std::vector<TCapturedImage>& Images,
                                   const std::string& TripFolder, const TProgressOperationProc& Step) {
  auto report = BuildSnapshotsReport(Images);
  report->OnStep = Step;
  return Write(*report, Output, TripDocumentFileName(TripFolder, "снимки экрана"));
}

std::string WriteMagnetDocument(const TReportOutput& Output, const std::vector<TAVGDMP>& Averages,
                                const std::function<std::string(int)>& MarkerText, const std::string& TripFolder,
                                const TProgressOperationProc& Step) {
  // Comes before the file name is worked out, so a failing MarkerText ends the call before any
  // folder is made.
  auto report = BuildMagnetReport(Averages, MarkerText);
  report->OnStep = Step;
  return Write(*report, Output, TripDocumentFileName(TripFolder, "магнитное поле"));
}

}  // namespace orb
