// The catalogue views over a catalogue of small routes, with the scheme:
// lists follow the catalogue, clicks select, the tree follows.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTreeWidget>
#include <string>

#include "branches/branch_lines.h"
#include "branches/tests/routes.h"
#include "model/rail_objects.h"
#include "widgets/branch_scheme.h"
#include "widgets/catalogue_views.h"
#include "widgets/tests/block_results.h"
#include "widgets/value_list_editor.h"

namespace orb {
namespace {

class CatalogueViews : public ::testing::Test {
 protected:
  void SetUp() override {
    branches.OnLoadBranchData = [](TBranchLine& b) { test::FillStraightRoute(b, {1.0f, 1.03f, 1.5f}); };
    for (int i = 1; i <= 3; ++i) branches.AddRoute(TRouteParams{i, "route " + std::to_string(i)});
    drawer.SetBranches(&branches);
    for (int role = 0; role < kCatalogueListCount; ++role) {
      lists[role] = new QListWidget(&window);
      views.BindList(TCatalogueList(role), lists[role], [this, role] { after.push_back(role); });
    }
    views.BindTree(&tree);
    views.BindParams(&params);
    scheme.resize(800, 120);
    scheme.SetDrawer(&drawer);
  }
  QStringList Texts(int role) const {
    QStringList r;
    for (int i = 0; i < lists[role]->count(); ++i) r << lists[role]->item(i)->text();
    return r;
  }
  // The list shown highlighted (navy text), -1 when none is.
  int Highlighted() const {
    int found = -1;
    for (int role = 0; role < kCatalogueListCount; ++role)
      if (lists[role] && lists[role]->palette().color(QPalette::Text) == QColor(0, 0, 128))
        found = found < 0 ? role : -2;  // two at once: neither
    return found;
  }
  int Row(int role, const QString& text) const {
    for (int i = 0; i < lists[role]->count(); ++i)
      if (lists[role]->item(i)->text() == text) return i;
    return -1;
  }

  TORBBranches branches;
  TORBBranchDrawer drawer;
  TCatalogueViews views{branches};
  QWidget window;
  QListWidget* lists[kCatalogueListCount] = {};
  QTreeWidget tree;
  TValueListEditor params;
  TBranchSchemeWidget scheme;
  std::vector<int> after;
};

TEST_F(CatalogueViews, ListsFollowTheCatalogueAndClicksSelect) {
  EXPECT_EQ(Texts(clRouteList).size(), 3);
  EXPECT_EQ(branches.CurrentBranch(), nullptr);

  views.ListClicked(clRouteList, 1);  // a click activates the route
  ASSERT_EQ(branches.CurrentBranch(), branches.GetRoute(1));
  EXPECT_EQ(after, std::vector<int>{clRouteList});  // the window's own handler ran after
  EXPECT_EQ(Texts(clBranchItemsList).size(), 5);    // A, H1, B, H2, C
  EXPECT_EQ(lists[clRouteList]->currentRow(), 1);

  drawer.SetEditMode(true);
  views.ListClicked(clBranchItemsList, 1);  // the first haul
  ASSERT_EQ(branches.CurrentHaul(), branches.CurrentBranch()->GetHaul(0));
  EXPECT_EQ(Texts(clWayList), QStringList{"1"});
  EXPECT_EQ(Texts(clBlockList), (QStringList{"1", "2", "3"}));
  EXPECT_EQ(Highlighted(), clBranchItemsList);

  views.ListClicked(clBlockList, 2);
  ASSERT_NE(branches.CurrentBlock(), nullptr);
  EXPECT_EQ(branches.CurrentBlock()->ObjName(), "3");
  EXPECT_EQ(Texts(clTCList), QStringList{"3П"});
  EXPECT_EQ(Highlighted(), clBlockList);
  EXPECT_EQ(lists[clBlockList]->palette().color(QPalette::Text), QColor(0, 0, 128));
  EXPECT_EQ(lists[clBranchItemsList]->palette().color(QPalette::Text), QColor(Qt::black));
  // The parameter editor shows the block.
  EXPECT_GT(params.Count(), 0);

  // The scheme moves the position: the lists follow the object at the distance.
  drawer.SetDistance(0.5);
  EXPECT_EQ(branches.CurrentBlock()->ObjName(), "1");
  EXPECT_EQ(lists[clBlockList]->currentRow(), 0);
  EXPECT_EQ(lists[clTCList]->currentRow(), 0);

  // At the last station the next-way list is empty.
  views.ListClicked(clBranchItemsList, 4);
  EXPECT_EQ(branches.CurrentStation()->ObjName(), "C");
  EXPECT_TRUE(Texts(clNextWayList).isEmpty());
  views.ListClicked(clBranchItemsList, 2);  // B: the ways of the haul after it
  EXPECT_EQ(Texts(clNextWayList), QStringList{"1"});
}

// Picking a way moves the scheme to it, and the kilometre list follows the
// route kilometre at the scheme's new position.
TEST_F(CatalogueViews, PickingAWayMovesTheKilometreListToTheSchemesPosition) {
  views.ListClicked(clRouteList, 0);
  drawer.SetEditMode(true);
  ASSERT_EQ(Texts(clKilometersList), (QStringList{"1", "2", "3"}));
  EXPECT_EQ(lists[clKilometersList]->currentRow(), -1);  // none is current yet
  views.ListClicked(clBranchItemsList, 3);  // the second haul, its way from 1.7 km
  views.ListClicked(clWayList, 0);
  EXPECT_NEAR(drawer.Distance(), 1.7, 1e-4);
  TBranchLine* line = branches.CurrentBranch();
  ASSERT_NE(line->CurrentKilometer(), nullptr);
  EXPECT_EQ(line->CurrentKilometer()->Params().KMValue, 2);
  EXPECT_EQ(lists[clKilometersList]->currentRow(), 1);
}

TEST_F(CatalogueViews, ListsAreLockedWhileTheCarTravels) {
  views.ListClicked(clRouteList, 0);
  ASSERT_TRUE(drawer.ReadyToTravel());
  drawer.StartTravel();
  EXPECT_FALSE(lists[clRouteList]->isEnabled());
  EXPECT_FALSE(lists[clBlockList]->isEnabled());
  EXPECT_TRUE(lists[clSessionList]->isEnabled());
  drawer.StopTravel();
  EXPECT_TRUE(lists[clBlockList]->isEnabled());
}

TEST_F(CatalogueViews, TheTreeShowsTheLineAndFollowsTheCurrentObject) {
  views.ListClicked(clRouteList, 0);
  branches.SetTreeMode(true);
  ASSERT_GT(tree.topLevelItemCount(), 0);
  QTreeWidgetItem* tc = nullptr;
  for (QTreeWidgetItemIterator it(&tree); *it; ++it)
    if ((*it)->text(0) == "2П") tc = *it;
  ASSERT_NE(tc, nullptr);
  EXPECT_EQ(tc->data(0, Qt::UserRole).toInt(), 8);  // the image of a track circuit
  drawer.SetEditMode(true);
  tree.setCurrentItem(tc);  // the user picks the node
  ASSERT_NE(branches.CurrentTC(), nullptr);
  EXPECT_EQ(branches.CurrentTC()->ObjName(), "2П");
  drawer.SetDistance(0.5);  // the scheme moves: the tree follows
  ASSERT_NE(tree.currentItem(), nullptr);
  EXPECT_EQ(tree.currentItem()->text(0).toStdString(), branches.CurrentObject()->ObjName());
}

TEST_F(CatalogueViews, TheResultItemsListEndsWithTheAlsnFalls) {
  views.ListClicked(clRouteList, 0);
  TBranchLine* line = branches.CurrentBranch();
  ASSERT_NE(line, nullptr);
  auto* tc = dynamic_cast<TCircuit*>(line->GetHaul(0)->GetWay(0)->GetBlock(0)->GetTC(0));
  ASSERT_NE(tc, nullptr);
  TBlockResults* results = testing::AddResultsSpan(*tc, 0.1f, 1.0f);
  testing::AddJointAt(*results, 0.5f);
  testing::AddALSNFallAt(*results, 0.6f);
  views.ContentChanged(branches);
  const QStringList items = Texts(clBlockResItemsList);
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items.back().toStdString(), results->GetALSNFall(0)->ObjName());
}

}  // namespace
}  // namespace orb
