// "Проверка маршрута" on an embedded database made by the test: a route over
// one branch walked metre by metre through the branch scheme.
#include <gtest/gtest.h>

#include <algorithm>

#include "branches/branch_lines_catalogue.h"
#include "branches/branch_lines_drawer.h"
#include "editor/core/catalogue_view.h"
#include "editor/core/route_check.h"
#include "editor/core/tests/editor_db_fixture.h"
#include "model/rail_objects.h"
#include "platform/cp1251.h"
#include "platform/format.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

using dbtest::EditorDbTest;

class RouteCheckDbTest : public EditorDbTest {
 protected:
  // The stations stand at kilometres 10, 11 and 12, which gives the 2000 metres and the ordinates
  // expected below.
  void SetUp() override {
    EditorDbTest::SetUp();
    AddRoad(1, "Северная", {7});
    branch_ = StoreBranch({{"Альфа", 10}, {"Бета", 11}, {"Гамма", 12}}, 1, 1, 7);
    drawer_.SetEditMode(true);
    drawer_.SetBranches(&branches_);
    OpenCatalogue();
  }
  void TearDown() override {
    // The drawer was given the address of branches_, so it is detached before the base fixture
    // tears down.
    drawer_.SetBranches(nullptr);
    EditorDbTest::TearDown();
  }
  // The way "1П" of haul i (1, 3 ...) from `from` to `to`, cut in two block sections.
  void Way(int item, float from, float to) {
    // Hauls are looked up in the current branch, so Way has to be called while the stored branch
    // is current, before OpenRoute switches to the route.
    TBranchLine* line = branches_.CurrentBranch();
    THaulWayParams way = StoreEvenWay(line->GetBranchItem(item)->ObjKey(), "1П", from, to);
    TBlockParams bp;
    bp.WayKey = way.HaulWayKey;
    bp.Signal = static_cast<std::int16_t>(item);
    // One dividing point in the middle makes two sections: 10.1 to 10.9 is cut at "10.500".
    dm_->BlocksGroupToBase(bp, {FloatToStrPoint((from + to) / 2, 3)});
  }
  // The route over the whole branch, current in the catalogue of routes.
  void OpenRoute() {
    TBranchLine* line = branches_.CurrentBranch();
    // RouteToBase takes the haul keys as one string separated by spaces. Items 1 and 3 are the
    // hauls.
    std::string hauls = std::to_string(line->GetBranchItem(1)->ObjKey()) + " " +
                        std::to_string(line->GetBranchItem(3)->ObjKey());
    int key = dm_->RouteToBase(hauls, "");
    // The catalogue is switched to routes first, then the new key is saved as its current object,
    // and the refresh loads it. After that CurrentBranch is the route, no longer the branch it was
    // built from.
    c_->CatalogueComboChange(sbtRoutes, false);
    c_->SaveObject(rocBranch, key, key);
    c_->RefreshDisplay(true, false);
  }
  int branch_ = 0;
  TORBBranchDrawer drawer_;
};

TEST_F(RouteCheckDbTest, ACoveredRouteIsCorrectAndABlockWithoutCircuitsIsListedMetreByMetre) {
  Way(1, 10.1f, 10.9f);
  Way(3, 11.1f, 11.9f);
  OpenRoute();
  ASSERT_NE(branches_.CurrentBranch(), nullptr);
  ASSERT_EQ(branches_.CurrentBranch()->BranchType(), brtpRoute);
  TDrawerRouteScheme scheme(drawer_, branches_);
  ASSERT_TRUE(TRouteCheck::CanStart(scheme, prompts_));
  {
    TRouteCheck check(scheme);
    check.Start();
    EXPECT_EQ(check.MaxIndex(), 2000);
    while (check.Step(250)) {
    }
    // The streamed front() is evaluated only when the expectation fails, that is when the list has
    // a line, so it is not called on an empty list.
    EXPECT_TRUE(check.Lines().empty()) << check.Lines().front();
    check.Finish();
    check.ShowVerdict(prompts_);
    EXPECT_EQ(prompts_.Last().text, "Проверка завершена успешно.");
  }

  // The second block section of the first haul, 10.5 to 10.9, made to lose its circuits.
  auto* haul = static_cast<THaul*>(branches_.CurrentBranch()->GetBranchItem(1));
  // Blocks count from 0, so 1 is the second section. The loaded object itself is changed and the
  // route is not reopened, so the next walk over the same scheme meets the change.
  TBlock* block = haul->SelectedWay()->GetBlock(1);
  block->TCsList().Clear();
  block->SetObjName("Ч3");
  // A new check starts from metre 0 with an empty list; the finished one is not used again.
  TRouteCheck check(scheme);
  check.Start();
  while (check.Step(250)) {
  }
  const auto& lines = check.Lines();
  // Metres 501 to 899 make 899 - 501 + 1 = 399 lines. The section's two ends, 500 and 900, are not
  // listed.
  ASSERT_EQ(lines.size(), 399u) << lines.front();
  for (const std::string& line : lines)
    EXPECT_NE(line.find("км, текущий объект - Блок-участок \"Ч3\""), std::string::npos) << line;
  // The ordinate is the route's start at kilometre 10 plus the distance: 10 + 0.501.
  EXPECT_EQ(lines.front(), "Расст. 0.501, орд. 10.501 км, текущий объект - Блок-участок \"Ч3\"");
  EXPECT_EQ(lines.back(), "Расст. 0.899, орд. 10.899 км, текущий объект - Блок-участок \"Ч3\"");
  check.Finish();
  check.ShowVerdict(prompts_);
  EXPECT_EQ(prompts_.Last().text, "Некорректный маршрут!");

  // Saved: one line per listed metre, in code page 1251.
  std::string file = (Root() / "check.txt").string();
  check.Save(file);
  std::string saved = testing::ReadFileBytes(file);
  // The count matches only if the last line ends with a line break as well.
  EXPECT_EQ(static_cast<std::size_t>(std::count(saved.begin(), saved.end(), '\n')), lines.size());
  // In code page 1251 these five letters and the point take 6 bytes; in UTF-8 they would take 11.
  EXPECT_EQ(saved.substr(0, 6), Utf8ToCp1251("Расст."));
}

TEST_F(RouteCheckDbTest, ARouteWithAHaulWithoutWaysIsRefused) {
  // Only the first haul gets a way. Item 3 stays without one, which is enough for CanStart to
  // refuse the whole route and say why, before any check is made.
  Way(1, 10.1f, 10.9f);
  OpenRoute();
  TDrawerRouteScheme scheme(drawer_, branches_);
  EXPECT_FALSE(TRouteCheck::CanStart(scheme, prompts_));
  EXPECT_EQ(prompts_.Last().caption, "Проверка маршрута");
  EXPECT_EQ(prompts_.Last().text,
            "В данном маршруте не на всех перегонах введены РЦ!\r\nДля проверки сначала введите все данные по "
            "маршруту.");
}

}  // namespace
}  // namespace orb
