/*
 * Checks the logic behind the main window and the trip opening dialog without showing a window.
 * ComputeMainLayout turns the selected signals and the car type into pages and two menus, and
 * TSignalSelectors takes those menus and keeps the two sides from showing the same kind.
 * TTripOpenModel lists a data directory, previews the selected line and opens it through a loader
 * from LoaderFactory. It reports through the status and progress callbacks and leaves the trip in
 * the TInfoDB it was built with.
 */
#include <gtest/gtest.h>

#include "testing/temp_dir.h"
#include "viewer/core/main_layout.h"
#include "viewer/core/tests/viewer_home.h"
#include "viewer/core/trip_open.h"

namespace orb {
namespace {

TEST(ViewerMainLayout, PagesAndMenusFollowTheSignalsAndTheCar) {
  // The fourth flag alone is set, and the active page and the left menu follow it; speed is
  // offered in the menu as well.
  TSelectedSignals magnetOnly{false, false, false, true, false};
  TMainLayout l = ComputeMainLayout(magnetOnly, TypeWagonTOLM, true, true, false);
  EXPECT_EQ(l.ActivePage, pgMagnet);
  EXPECT_FALSE(l.PageVisible[pgALS]);
  EXPECT_FALSE(l.PageVisible[pgJoints]);
  EXPECT_TRUE(l.PageVisible[pgRC]);
  EXPECT_EQ(l.LeftMenu, (std::vector<TDrawSignal>{dwsgnlMagnet, dwsgnlSpeed}));
  EXPECT_TRUE(l.MagnetPanelOnTop);

  TMainLayout all = ComputeMainLayout({}, 1, true, false, true);
  EXPECT_EQ(all.ActivePage, pgALS);
  EXPECT_TRUE(all.PageVisible[pgJoints]);
  EXPECT_TRUE(all.PageVisible[pgGeo]);
  EXPECT_FALSE(all.PageVisible[pgRC]);
  EXPECT_EQ(all.LeftMenu.size(), 5u);
  EXPECT_EQ(all.RightMenu.size(), 6u);
  EXPECT_FALSE(ComputeMainLayout({}, 1, false, false, false).PageVisible[pgJoints]);
}

TEST(ViewerMainLayout, SelectorsKeepOneKindOnOneSide) {
  std::vector<TDrawSignal> right{dwsgnlSpeed, dwsgnlNull};
  // A kind missing from the menu falls back to the dwsgnlNull entry, here index 1, and to index 0
  // where the menu has no such entry.
  EXPECT_EQ(FindSignalMenuItem(right, dwsgnlALSN, true), 1);
  EXPECT_EQ(FindSignalMenuItem({dwsgnlSpeed}, dwsgnlALSN, true), 0);
  EXPECT_EQ(FindSignalMenuItem({dwsgnlSpeed, dwsgnlMagnet}, dwsgnlALSN, false), 0);

  TSelectedSignals s;
  TMainLayout l = ComputeMainLayout(s, 1, false, true, false);
  TSignalSelectors sel;
  // The menus are set first, because Choose and ItemEnabled take positions in them. Their first
  // argument is the side: false for left, true for right.
  sel.SetMenus(l.LeftMenu, l.RightMenu);
  sel.Choose(false, FindSignalMenuItem(l.LeftMenu, dwsgnlALSN, false));
  sel.Choose(true, FindSignalMenuItem(l.RightMenu, dwsgnlALSEN, true));
  EXPECT_FALSE(sel.ItemEnabled(true, 0));  // ALSN is on the left
  sel.Choose(false, FindSignalMenuItem(l.LeftMenu, dwsgnlTRC, false));
  EXPECT_FALSE(sel.ItemEnabled(true, FindSignalMenuItem(l.RightMenu, dwsgnlTRC, true)));
  EXPECT_TRUE(sel.ItemEnabled(true, 0));  // the kind chosen before is free again
  EXPECT_EQ(std::string(DrawSignalLook(dwsgnlTRC).Caption), "ТРЦ");
  EXPECT_EQ(DrawSignalLook(dwsgnlSpeed).R, 211);
}

TEST(ViewerMainLayout, CaptionStatusAndButtons) {
  EXPECT_EQ(MainCaption("Анализатор РЦ ОРБ-АЛС", "1.2.3.4", "D:\\x\\trip\\"),
            "Анализатор РЦ ОРБ-АЛС (1.2.3.4)    [D:\\x\\trip]");
  EXPECT_EQ(MainCaption("P", "1.2.3.4", ""), "P (1.2.3.4)    []");
  TStatusLine st;
  st.ShowInfo("  a ");
  st.ShowInfo("a");
  // The line ends as two spaces and the text without its trailing blank. Two calls with the same
  // trimmed text count two repaints.
  EXPECT_EQ(st.Text(), "  a");
  EXPECT_EQ(st.Repaints(), 2);
  auto b = ControlButtonsEnabled(true, false, 2);
  EXPECT_TRUE(b.OpenRoad);
  EXPECT_FALSE(b.Protocol);
  EXPECT_FALSE(b.PK);
  EXPECT_TRUE(ControlButtonsEnabled(true, true, 1).PK);
  EXPECT_FALSE(ControlButtonsEnabled(false, true, 1).Protocol);
}

TEST(ViewerTripOpen, DataDirectoryList) {
  testing::ScopedEnv root("ORB_ROOT", "/tmp/orb-root-test");
  TDataDirList l;
  l.Assign({"/d/1"});
  // The default directory is put in front although the assigned list lacks it. That makes two
  // entries, so ListStyle is true.
  EXPECT_EQ(l.Dirs().front(), DefaultDataDir());
  EXPECT_TRUE(l.ListStyle());
  for (int i = 2; i <= 12; ++i) l.UpdateORBDirs("/d/" + std::to_string(i));
  // The default and /d/1 to /d/12 would be 13 entries. The list is cut to 10 by dropping the
  // oldest after the default, so /d/1 to /d/3 go and /d/4 moves to index 1.
  EXPECT_EQ(l.Dirs().size(), 10u);
  EXPECT_EQ(l.Dirs()[0], DefaultDataDir());
  EXPECT_EQ(l.Dirs()[1], "/d/4");
  TDataDirList one;
  // The trailing slash makes no second entry: the path still counts as the default directory, and
  // a single entry turns ListStyle off.
  one.Assign({DefaultDataDir() + "/"});
  EXPECT_FALSE(one.ListStyle());
}

TEST(ViewerTripOpen, NamesSizesAndDistricts) {
  // The date and time must lead the name and other text may follow. A colon between hour and
  // minute is refused.
  EXPECT_TRUE(IsCorrectTripName("2024.05.06 07-08"));
  EXPECT_TRUE(IsCorrectTripName("2024.05.06 07-08 extra"));
  EXPECT_FALSE(IsCorrectTripName("2024.05.06 07:08"));
  EXPECT_FALSE(IsCorrectTripName("trip"));
  testing::TempDir d("viewer-size");
  // Three files of 1048576 bytes give 3,0 with a decimal comma; the 5 MB in the subfolder are not
  // counted.
  for (const char* f : {"a", "b", "c"}) d.Write(f, std::string(1048576, 'x'));
  d.Write("sub/big", std::string(5 * 1048576, 'x'));
  EXPECT_EQ(TripSizeMB(d.Str()), "3,0");

  analysis::TInfoDB t;
  analysis::TNumObj o;
  o.RoadName = "Окт";
  o.Division = "5";
  o.Even = "чет";
  o.TypeTraction = "пер";
  // Two equal objects give their road, division, direction and traction once in the line.
  t.NumObj = {o, o};
  EXPECT_EQ(DistrictLine(t, {"А - Б", 0, 1, true}), "А - Б (Окт ж. д. ШЧ-5, чет, пер)");
}

// Takes the place of the real loader: onExecute runs inside Execute, where a test can act in the
// middle of a load, and blocks set to 0 makes the load come out empty.
struct FakeLoader : ITripLoader {
  std::int64_t blocks = 10;
  std::function<void()> onExecute;
  std::int64_t DataBlocksCount() const override { return blocks; }
  void Execute(bool) override {
    if (onExecute) onExecute();
  }
  int DataCount() const override { return 3; }
  double MaxCurrALSN() const override { return 2; }
  double MaxCurrALSEN() const override { return 1; }
  double MaxSpeed() const override { return 20; }
  double BeginDistance() const override { return 0; }
  double EndDistance() const override { return 3; }
  int Channel() const override { return 0; }
  void SetChannel(int) override {}
  void Rebind(analysis::TInfoDB&) override {}
};

class ViewerTripOpenFlow : public testing::ViewerHomeTest {
 protected:
  ViewerTripOpenFlow() : ViewerHomeTest("viewer-open") {}
  analysis::TInfoDB loaded;
  std::vector<std::string> status;
  std::vector<int> progress;
  // The model goes on using loaded after construction, so loaded is declared before it and
  // outlives it.
  TTripOpenModel m{settings, prompts, loaded};
  std::function<void(FakeLoader&, const TProgressOperationProc&)> setup;

  void SetUp() override {
    dir.Write("data/2024.05.06 07-08/ORBResults/x.orbrslt", "r");
    dir.Write("data/2024.05.06 07-08/s.orbsnbak2", "b");
    dir.Write("data/other/f", "x");
    m.ShowInfo = [this](const std::string& s) { status.push_back(s); };
    m.ShowProgress = [this](int p) { progress.push_back(p); };
    m.LoaderFactory = [this](analysis::TInfoDB&, const TProgressOperationProc& p) {
      auto l = std::make_unique<FakeLoader>();
      // setup is looked up when a loader is made, so a test can change it between two calls of
      // Open.
      if (setup) setup(*l, p);
      return l;
    };
    m.OpenDataDirectory(dir.Str("data"));
  }
};

TEST_F(ViewerTripOpenFlow, ListAndPreview) {
  ASSERT_EQ(m.Lines().size(), 2u);
  EXPECT_TRUE(m.Lines()[0].Correct);
  EXPECT_FALSE(m.Lines()[1].Correct);
  m.SelectLine(0);
  EXPECT_EQ(m.Preview().Folder, dir.Str("data/2024.05.06 07-08"));
  EXPECT_TRUE(m.Preview().RestoreEnabled);
  EXPECT_TRUE(m.Preview().CancelRestoreEnabled);
  EXPECT_FALSE(m.OpenEnabled());  // no recording files
  EXPECT_EQ(settings.SelectDirSession, dir.Str("data"));
  m.LevelUp();
  EXPECT_EQ(m.CurrentDir(), dir.Str());
}

TEST_F(ViewerTripOpenFlow, CancelEmptyAndSuccess) {
  m.SelectLine(0);
  setup = [this](FakeLoader& l, const TProgressOperationProc& p) {
    // p is captured by copy, since Execute runs after the factory has returned.
    l.onExecute = [this, p] {
      // During a load Close asks for cancellation; the loader learns of it at its next progress
      // call, through the cancel argument.
      m.Close();  // the user presses "Отмена" during the load
      bool cancel = false;
      p("Чтение", 40, cancel);
      EXPECT_TRUE(cancel);
    };
  };
  // Open runs here although OpenEnabled is false for this folder: the outcome comes from the
  // loader, not from the files.
  EXPECT_EQ(m.Open(), TOpenResult::Cancelled);
  EXPECT_EQ(status.back(), TTripOpenModel::CancelledText);
  EXPECT_EQ(progress.back(), 0);
  EXPECT_FALSE(m.Loading());

  // No block loaded from a folder without recording files: the folder is
  // no trip, and the box says so (a trip of recordings without data blocks
  // is an empty file).
  setup = [](FakeLoader& l, const TProgressOperationProc&) { l.blocks = 0; };
  EXPECT_EQ(m.Open(), TOpenResult::Empty);
  EXPECT_EQ(prompts.Last().text, "Поездку открыть нельзя: в каталоге нет файлов записи поездки (*.orb)");

  setup = nullptr;
  EXPECT_EQ(m.Open(), TOpenResult::Loaded);
  EXPECT_EQ(loaded.PathFile, dir.Str("data/2024.05.06 07-08") + "/");
  EXPECT_EQ(settings.OpenDialog, loaded.PathFile);
  // Selecting the line again renews the preview, which now knows the folder as the loaded trip and
  // bars deleting its archive.
  m.SelectLine(0);
  EXPECT_TRUE(m.Preview().SelectLoadedTrip);
  EXPECT_FALSE(m.DeleteArchiveEnabled());
  EXPECT_TRUE(m.Close());
}

}  // namespace
}  // namespace orb
