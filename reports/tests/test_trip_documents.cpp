// The screenshot and magnetisation documents: captions, pictures, the
// averages table in pieces of 25 rows, and the documents' file names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "testing/office_recorder.h"
#include "reports/open_office.h"
#include "reports/trip_documents.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

using ::testing::ElementsAre;

// The six letters show the reordering: the second and third items change places, and a line break
// comes before the fourth. One, three and seven items have no layout of their own, so they give an
// empty caption.
TEST(TripDocuments, SnapshotCaptions) {
  struct Case {
    const char* description;
    const char* caption;
  } cases[] = {
      {"\"Окно программы\",\"Поездка: X\"", "Окно программы; поездка: X"},
      {"А,Б,В,Г,Д,Е", "А; в; б; \nг; д; е"},
      {"один", ""},
      {"А,Б,В", ""},
      {"А,Б,В,Г,Д,Е,Ж", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SnapshotCaption(c.description), c.caption) << c.description;
  // "один" parses to one item, so it gets a Caption part even though its text is empty. The empty
  // description parses to none, so no Caption1 is expected below.
  std::vector<TCapturedImage> images = {{"один", TReportBitmap(8, 4)}, {"", TReportBitmap(8, 4)}};
  auto report = BuildSnapshotsReport(images);
  std::vector<std::string> names;
  for (int i = 0; i < report->PartsCount(); ++i) names.push_back(report->Parts(i).PartName);
  // A one-item description still gets its (empty) caption paragraph.
  EXPECT_THAT(names, ElementsAre("Caption0", "SnapShot0", "EmptyParagraph0", "SnapShot1", "EmptyParagraph1"));
  EXPECT_EQ(report->Parts(1).PartCaption, "снимок экрана 0");
}

TEST(TripDocuments, AveragesInPiecesOf25Rows) {
  testing::TempDir dir("trip-documents");
  // Thirty rows are more than one piece of 25 and fewer than two, so the writer has to make two
  // tables, of 25 and 5 rows.
  std::vector<TAVGDMP> averages(30);
  for (int i = 0; i < 30; ++i) averages[static_cast<std::size_t>(i)].Marker = i;
  averages[0].MagnR = 1.5f;
  TRecordingOffice office;
  auto report = BuildMagnetReport(averages, [](int i) { return "метка " + std::to_string(i); });
  // The cast relies on the table being the first part BuildMagnetReport creates.
  auto& table = static_cast<TReportTable&>(report->Parts(0));
  EXPECT_EQ(table.GetCellText("MagnR", 0), "1,500000");
  // Marker 29 counts from zero: the number column shows it plus one, while the name callback gets
  // it unchanged.
  EXPECT_EQ(table.GetCellText("MarkNumber", 29), "30");
  EXPECT_EQ(table.GetCellText("MarkName", 29), "метка 29");
  EXPECT_EQ(table.ColWidth(0), 1000);
  const std::string file = WriteMagnetDocument({.Bridge = &office}, averages, [](int i) { return std::to_string(i); },
                                               dir.Str("2025.01.15 10-00 (A - C)"), {});
  EXPECT_EQ(file, dir.Str("2025.01.15 10-00 (A - C)") + "/Протокол/2025.01.15 10-00 (A - C) магнитное поле.doc");
  ASSERT_EQ(office.Stored().size(), 1u);
  std::vector<std::string> tables;
  // The recorder keeps every bridge call as text; only the table names are picked out, one for
  // each piece.
  for (const auto& call : office.Calls())
    if (call.rfind("TextTable.setName(", 0) == 0) tables.push_back(call);
  EXPECT_THAT(tables, ElementsAre("TextTable.setName(\"TableAVGMagn0\")", "TextTable.setName(\"TableAVGMagn1\")"));
  EXPECT_NE(office.Stored()[0].find("|MS Word 97"), std::string::npos);
  // The marker list's error ends the build before a document is opened.
  TRecordingOffice none;
  // The callback runs while the rows are built, which comes before the file name is chosen and the
  // writer is called, so the recorder must stay empty.
  EXPECT_THROW(WriteMagnetDocument({.Bridge = &none}, averages, [](int) -> std::string { throw Exception("Неверный индекс"); },
                                   dir.Str("t"), {}),
               Exception);
  EXPECT_TRUE(none.Calls().empty());
}

TEST(TripDocuments, FileNames) {
  testing::TempDir dir("trip-documents");
  testing::ScopedEnv root("ORB_ROOT", dir.Str("root"));
  EXPECT_EQ(TripDocumentFileName("", "снимки экрана"), dir.Str("root") + "/DataFiles/Протокол/снимки экрана.doc");
  // With the plain name taken on disk, the next free variant is the one ending in "(2)".
  dir.Write("trip/Протокол/trip снимки экрана.doc", "x");
  EXPECT_EQ(TripDocumentFileName(dir.Str("trip"), "снимки экрана"),
            dir.Str("trip") + "/Протокол/trip снимки экрана(2).doc");
  // A trip given relative to the current folder: the document's name and the
  // suite's URL are absolute, never under the root.
  const auto cwd = std::filesystem::current_path();
  // The relative trip has to be resolved during the write, so the current folder is changed just
  // around it and restored before the checks, where a failed ASSERT would leave the test early.
  std::filesystem::current_path(dir.Str(""));
  TRecordingOffice office;
  // The trailing slash must not empty the last folder name, and a bare '#' in a URL would start a
  // fragment and cut the path short.
  const std::string file = WriteMagnetDocument({.Bridge = &office}, {TAVGDMP{}}, [](int) { return std::string("м"); },
                                               "поездка #1/", {});
  const std::string absolute = dir.Str("") + "/поездка #1/Протокол/поездка #1 магнитное поле.doc";
  std::filesystem::current_path(cwd);
  // Both sides are normalised because joining the folder and the name can leave a doubled slash.
  EXPECT_EQ(std::filesystem::path(file).lexically_normal(), std::filesystem::path(absolute).lexically_normal());
  ASSERT_EQ(office.Stored().size(), 1u);
  // A stored entry is the URL, then '|' and the filter, so the text before the first '|' is the
  // URL.
  const std::string url = office.Stored()[0].substr(0, office.Stored()[0].find('|'));
  EXPECT_EQ(url, FileNameToURL(absolute));
  EXPECT_EQ(url.find('#'), std::string::npos);
}

}  // namespace
}  // namespace orb
