/*
 * Drives TMarkerPanel over a TORBMarkers list in a temporary trip folder, with a null sound
 * backend and queued prompt answers. Panel actions change the shared list, which is saved to the
 * folder, and the tests read the outcome from the grid, CheckMarkersControls and the list itself.
 * One test leaves the panel aside and follows magnet points through ComputeMarkerMagnetAverages
 * into the report table.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "testing/sound/sound_null.h"
#include "links/orb_file_records.h"
#include "platform/datetime.h"
#include "testing/scripted_prompts.h"
#include "testing/temp_dir.h"
#include "reports/trip_documents.h"
#include "viewer/core/marker_panel.h"

namespace orb {
namespace {

// Marker times are fractions of a day, so this is one second.
constexpr double kSec = 1.0 / 86400.0;

class ViewerMarkerPanel : public ::testing::Test {
 protected:
  testing::TempDir dir{"viewer-markers"};
  // The panel and the marker list share this backend, so devices and errors set here reach both.
  // It is declared before the panel, which is built from it.
  std::shared_ptr<TNullSoundBackend> backend = std::make_shared<TNullSoundBackend>();
  ScriptedPrompts prompts;
  std::vector<std::string> log;
  std::shared_ptr<TORBMarkers> markers;
  TMarkerPanel panel{prompts, backend};

  void SetUp() override {
    std::filesystem::create_directories(dir / "trip");
    markers = std::make_shared<TORBMarkers>(dir.Str("trip"), TSoundWindow{}, backend);
    panel.Log = [this](const std::string& s) { log.push_back(s); };
  }
  // SetUp leaves this out, so a test that needs working playback and capture calls it itself.
  void WithDevices() {
    backend->SetDevices(TSoundDirection::sdPlayback, {{"out", ""}});
    backend->SetDevices(TSoundDirection::sdCapture, {{"in", ""}});
  }
};

TEST_F(ViewerMarkerPanel, EmptyListHasTwoRowsAndNothingToAct) {
  panel.SetMarkers(markers);
  // The title row and one blank row remain when there are no markers. Text takes the column first,
  // then the row.
  EXPECT_EQ(panel.Grid().RowCount(), 2);
  EXPECT_EQ(panel.Grid().Text(2, 0), "          Метка");
  EXPECT_EQ(panel.Grid().Text(0, 1), "");
  EXPECT_EQ(panel.CheckMarkersControls(), TMarkerControls{});
  EXPECT_FALSE(panel.AddMarker(std::nullopt, "x"));  // no data point
  EXPECT_EQ(markers->MarkersCount(), 0);
}

TEST_F(ViewerMarkerPanel, AddedMarkerIsSavedSelectedAndLogged) {
  panel.SetMarkers(markers);
  for (int s : {10, 30, 50}) panel.AddMarker(s * kSec, "km " + std::to_string(s));
  EXPECT_EQ(panel.Grid().RowCount(), 4);
  EXPECT_EQ(panel.Grid().Row, 3);
  // Inserted in trip-time order: its own row is selected, not the last.
  log.clear();
  // 3723 s is 1 h 2 min 3 s, the 01:02:03 expected in the log below.
  panel.AddMarker(3723 * kSec, "late");
  EXPECT_EQ(panel.Grid().Row, 4);
  panel.AddMarker(20 * kSec, "early");
  EXPECT_EQ(panel.Grid().RowCount(), 6);
  // In time order 20 s comes second, index 1, and the title row shifts it to row 2.
  EXPECT_EQ(panel.Grid().Row, 2);
  EXPECT_EQ(panel.CheckMarkersControls().MemoText, "early");
  EXPECT_EQ(log[3], "Маркеры: 01:02:03");

  // A second list on the same folder finds the five markers, though the test never asked for a
  // save.
  TORBMarkers reloaded(dir.Str("trip"), TSoundWindow{}, backend);
  ASSERT_EQ(reloaded.MarkersCount(), 5);
  EXPECT_EQ(reloaded.GetMarker(1).Text, "early");

  // A marker index becomes a grid row by adding 1 for the title row.
  EXPECT_EQ(TMarkerPanel::RestoreMarkerIndex(3, 5), 4);
  EXPECT_EQ(TMarkerPanel::RestoreMarkerIndex(1, 5), 2);
}

TEST_F(ViewerMarkerPanel, DeletionsAskFirst) {
  panel.SetMarkers(markers);
  panel.AddMarker(10 * kSec, "a");
  // The answer is queued before the call, because DeleteMarker asks while it runs.
  prompts.QueueAnswer(TPromptResult::Cancel);
  EXPECT_FALSE(panel.DeleteMarker());
  EXPECT_EQ(markers->MarkersCount(), 1);
  prompts.QueueAnswer(TPromptResult::Ok);
  EXPECT_TRUE(panel.DeleteMarker());
  EXPECT_EQ(prompts.Last().text, "Удалить выбранную метку?");
  EXPECT_EQ(panel.Grid().RowCount(), 2);
  EXPECT_EQ(panel.CheckMarkersControls(), TMarkerControls{});
}

TEST_F(ViewerMarkerPanel, ClipIsRecordedPlayedAndDeleted) {
  panel.SetMarkers(markers);
  panel.AddMarker(10 * kSec, "a");
  // SoundTag 1 means the button records, 0 that it plays the clip the marker has.
  ASSERT_EQ(panel.CheckMarkersControls().SoundTag, 1);
  std::string status;
  panel.OnStatus = [&](const std::string& s) { status = s; };
  // No sound device: the clip stops as soon as its device fails.
  backend->SetOpenError(2);
  // The press itself succeeds even though the device cannot be opened. The failure is found by
  // polling CheckSoundDevice, for at most 2000 * 5 ms = 10 s of sleeping.
  ASSERT_TRUE(panel.PressSound());
  for (int i = 0; i < 2000 && panel.CheckSoundDevice(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(status, TMarkerPanel::NoCaptureDevice);
  EXPECT_FALSE(panel.SoundDown());
  EXPECT_TRUE(panel.ListEnabled());
  // ... and leaves no clip: no file, no length, the button records again.
  EXPECT_TRUE(markers->GetMarker(0).Sound.empty());
  EXPECT_EQ(panel.CheckMarkersControls().SoundTag, 1);
  EXPECT_FALSE(panel.CheckMarkersControls().DelSoundEnabled);
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir / "trip"))
    EXPECT_NE(e.path().extension(), ".wav") << e.path();

  backend->SetOpenError(0);
  WithDevices();
  ASSERT_TRUE(panel.PressSound());
  // The list is locked while the button is down, so the selected marker cannot change under a
  // running clip.
  EXPECT_FALSE(panel.ListEnabled());
  EXPECT_FALSE(panel.SelectRow(1).has_value());  // locked while down
  panel.ReleaseSound();
  EXPECT_TRUE(panel.ListEnabled());
  TMarkerControls c = panel.CheckMarkersControls();
  EXPECT_EQ(c.SoundTag, 0);
  EXPECT_TRUE(c.DelSoundEnabled);
  EXPECT_FALSE(markers->GetMarker(0).Sound.empty());

  ASSERT_TRUE(panel.PressSound());  // play
  panel.ReleaseSound();  // the clip played to its end: the window's button goes up
  EXPECT_FALSE(panel.SoundDown());
  EXPECT_TRUE(panel.ListEnabled());

  prompts.QueueAnswer(TPromptResult::Ok);
  EXPECT_TRUE(panel.DeleteSound());
  EXPECT_EQ(panel.CheckMarkersControls().SoundTag, 1);
  EXPECT_EQ(panel.Grid().Text(1, 1), "");
}

TEST_F(ViewerMarkerPanel, SelectingARowGivesTheMarkerTime) {
  panel.SetMarkers(markers);
  panel.AddMarker(10 * kSec, "a");
  panel.AddMarker(20 * kSec, "b");
  auto t = panel.SelectRow(1);
  ASSERT_TRUE(t.has_value());
  EXPECT_NEAR(*t, 10 * kSec, 1e-9);
  // Row 1 is marker index 0, because row 0 holds the titles; for the same reason selecting row 0
  // below gives no time.
  EXPECT_EQ(panel.SavedMarkerIndex(), 0);
  panel.EditText("edited\rtext");
  // The carriage return is dropped from the stored text.
  EXPECT_EQ(markers->GetMarker(0).Text, "editedtext");
  EXPECT_EQ(panel.Grid().Row, 1);
  EXPECT_FALSE(panel.SelectRow(0).has_value());
}

TEST(MarkerMagnetAverages, MeansOfTheMarkersBlocksEachRailByItsOwnRun) {
  // The other components derive from m, so an expected average can be worked out from m alone: X
  // is half of it, Y its negative, Z 1.
  auto point = [](std::int64_t block, float m) {
    analysis::TPointDMP p;
    p.BlockIndex = block;
    p.Magn = m;
    p.MagnX = m / 2;
    p.MagnY = -m;
    p.MagnZ = 1;
    return p;
  };
  // Right: blocks 5, 5, 5, 9, 12, 12 (the last run reaching the end); left
  // shorter and not aligned with it.
  const std::vector<analysis::TPointDMP> right{point(5, 1), point(5, 2), point(5, 6), point(9, 0),
                                               point(12, 4), point(12, 8)};
  std::vector<analysis::TPointDMP> left{point(5, 3), point(12, 2)};
  const double block = DataBlockNumberToTime(1);
  // Markers in blocks 5, 7 (no points), 12 and 9 (all zeros but Z).
  const auto avg = ComputeMarkerMagnetAverages({5 * block, 7 * block, 12.2 * block, 9 * block}, right, left);
  ASSERT_EQ(avg.size(), 3u);
  // The right rail comes first, then the left, then the marker's index. Block 5 on the right
  // averages (1 + 2 + 6) / 3 = 3, and its single left point is 3.
  EXPECT_EQ(avg[0], (TAVGDMP{3, 1.5f, -3, 1, 3, 1.5f, -3, 1, 0}));
  EXPECT_EQ(avg[1], (TAVGDMP{6, 3, -6, 1, 2, 1, -2, 1, 2}));
  // The left rail has no point in block 9 and stays zero, but the right Z of 1 keeps the record.
  EXPECT_EQ(avg[2], (TAVGDMP{0, 0, 0, 1, 0, 0, 0, 0, 3}));
  // The report names each row by its own marker, not by its place in the
  // list (marker 1 gave no record).
  const std::vector<std::string> texts{"м0", "м1", "м2", "м3"};
  auto report = BuildMagnetReport(avg, [&](int i) { return texts.at(static_cast<std::size_t>(i)); });
  auto& table = static_cast<TReportTable&>(report->Parts(0));
  // Row 1 holds the record of marker index 2, and the printed number is the index plus 1.
  EXPECT_EQ(table.GetCellText("MarkNumber", 1), "3");
  EXPECT_EQ(table.GetCellText("MarkName", 1), "м2");
  EXPECT_EQ(table.GetCellText("MarkName", 2), "м3");
  // A record of zeros only is left out.
  std::vector<analysis::TPointDMP> zeros{point(3, 0)};
  // point sets Z to 1, which alone would keep the record, so it is cleared here.
  zeros[0].MagnZ = 0;
  EXPECT_TRUE(ComputeMarkerMagnetAverages({3 * block}, zeros, {}).empty());
}

}  // namespace
}  // namespace orb
