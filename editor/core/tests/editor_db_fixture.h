// The catalogue of the editor's database tests: a connected data module on a
// fresh database (dbtest::ObjectsTest) and the catalogue controller over it,
// opened once the test has stored its railways and branches.
#pragma once

#include <memory>

#include "branches/branch_lines_catalogue.h"
#include "database/tests/db_objects_support.h"
#include "editor/core/catalogue_view.h"

namespace orb::dbtest {

class EditorDbTest : public ObjectsTest {
 protected:
  void TearDown() override {
    c_.reset();
    branches_.ClearLines();
    ObjectsTest::TearDown();
  }
  // The railways read, no filters, the catalogue controller made.
  void MakeCatalogue() {
    dm_->GetRoads();
    dm_->SetFltrRoad(-1);
    dm_->SetFltrDivis(-1);
    c_ = std::make_unique<TCatalogueController>(branches_, dm_.get(), prompts_);
    c_->BDLoaded = [] { return true; };
    branches_.OnLoadBranchData = [this](TBranchLine& line) { c_->LoadBranchData(line); };
  }
  // The same with the catalogue of branches filled.
  void OpenCatalogue() {
    MakeCatalogue();
    c_->FillRoads();
    c_->RefreshDisplay(false, true);
  }

  TORBBranches branches_;
  std::unique_ptr<TCatalogueController> c_;
};

}  // namespace orb::dbtest
