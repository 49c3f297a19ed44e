// "Маршрут" and "Обратный маршрут" on an embedded database made by the test.
#include <gtest/gtest.h>

#include "branches/branch_lines_catalogue.h"
#include "editor/core/tests/editor_db_fixture.h"
#include "editor/core/catalogue_view.h"
#include "editor/core/route_builder.h"
#include "platform/format.h"

namespace orb {
namespace {

using dbtest::EditorDbTest;

// Альфа - Бета - Гамма and Гамма - Дельта: a route can run over both branches.
class RouteBuilderTest : public EditorDbTest {
 protected:
  // The branches are stored before OpenCatalogue runs, and the builder comes last because it
  // dereferences dm_ and c_, which must both be set by then.
  void SetUp() override {
    EditorDbTest::SetUp();
    AddRoad(1, "Северная", {7});
    StoreBranch({{"Альфа", 10}, {"Бета", 12}, {"Гамма", 15}}, 1, 1, 7);
    StoreBranch({{"Гамма", 15}, {"Дельта", 20}}, 1, 1, 7);
    OpenCatalogue();
    r_ = std::make_unique<TRouteBuilder>(*dm_, branches_, *c_, prompts_);
  }
  void TearDown() override {
    // The builder was made from *dm_, *c_ and branches_, so it goes before the base fixture takes
    // its own objects down.
    r_.reset();
    EditorDbTest::TearDown();
  }
  // Select takes an index into the offered list, so the text is looked up there by exact match. A
  // text that is not offered records a failure and returns false, which stops the caller through
  // its ASSERT_TRUE.
  bool Choose(const std::string& text) {
    auto offered = r_->Offered();
    for (std::size_t i = 0; i < offered.size(); ++i)
      if (offered[i] == text) {
        r_->Select(static_cast<int>(i));
        return r_->Add();
      }
    ADD_FAILURE() << text << " is not offered";
    return false;
  }
  std::unique_ptr<TRouteBuilder> r_;
};

TEST_F(RouteBuilderTest, HaulByHaulThenStoredAndInverted) {
  r_->Start();
  EXPECT_TRUE(r_->Creating());
  EXPECT_TRUE(r_->FilterVisible());
  r_->SetFilterText("бЕТ");
  // rfind with position 0 can match only at the start of the string, so this tests a prefix. The
  // filter text "бЕТ" has to find "Бета" whatever the letter case.
  for (const auto& h : r_->Offered()) EXPECT_EQ(h.rfind("Бета - ", 0), 0u) << h;
  r_->SetFilterText("");
  ASSERT_TRUE(Choose("Альфа - Бета"));
  EXPECT_FALSE(r_->FilterVisible());
  // Without this check an empty list would let the loop below pass with nothing compared.
  ASSERT_FALSE(r_->Offered().empty());
  for (const auto& h : r_->Offered()) {
    EXPECT_EQ(h.rfind("Бета - ", 0), 0u) << h;
    // The next haul has to begin where the last one ended, and it may not lead straight back to
    // "Альфа".
    EXPECT_EQ(h.find("- Альфа"), std::string::npos) << h;
  }
  ASSERT_TRUE(Choose("Бета - Гамма"));
  // This haul belongs to the second stored branch. The two branches join at "Гамма", which both
  // have at 15.
  ASSERT_TRUE(Choose("Гамма - Дельта"));
  EXPECT_EQ(r_->Chosen(), (std::vector<std::string>{"Альфа - Бета", "Бета - Гамма", "Гамма - Дельта"}));

  // Taking back the last haul offers again what follows the one before.
  r_->Remove();
  EXPECT_EQ(r_->Chosen().size(), 2u);
  ASSERT_FALSE(r_->Offered().empty());
  for (const auto& h : r_->Offered()) EXPECT_EQ(h.rfind("Гамма - ", 0), 0u) << h;

  ASSERT_TRUE(r_->Finish(true));
  EXPECT_FALSE(r_->Creating());
  EXPECT_EQ(Count("ROUTES"), 1);
  EXPECT_EQ(c_->SelBranchType(), sbtRoutes);
  ASSERT_NE(branches_.CurrentBranch(), nullptr);
  EXPECT_EQ(branches_.CurrentBranch()->BranchType(), brtpRoute);
  // The key is read now because CreateInverted makes the new route current, as the last check of
  // this test shows.
  int route = branches_.CurrentBranch()->RouteParams().RouteKey;
  // Three hauls were chosen and one was taken back, so two rows are stored.
  EXPECT_EQ(Count("ROUTE_HAULS", "ROUTE_KEY = " + std::to_string(route)), 2);

  int inverted = r_->CreateInverted();
  ASSERT_GT(inverted, 0);
  EXPECT_EQ(Count("ROUTES"), 2);
  EXPECT_EQ(branches_.CurrentBranch()->RouteParams().RouteKey, inverted);
}

TEST_F(RouteBuilderTest, CancelAndApplyWithoutHaulsStoreNothing) {
  r_->Start();
  ASSERT_TRUE(Choose("Альфа - Бета"));
  r_->Remove();
  EXPECT_TRUE(r_->FilterVisible());
  EXPECT_FALSE(r_->RemoveEnabled());
  // Applying with no hauls left still returns true, yet no row is added to ROUTES.
  EXPECT_TRUE(r_->Finish(true));
  EXPECT_EQ(Count("ROUTES"), 0);
  r_->Start();
  ASSERT_TRUE(Choose("Альфа - Бета"));
  // Here a haul is chosen and Finish gets false: nothing is stored and the chosen list is emptied.
  EXPECT_TRUE(r_->Finish(false));
  EXPECT_EQ(Count("ROUTES"), 0);
  EXPECT_TRUE(r_->Chosen().empty());
}

}  // namespace
}  // namespace orb
