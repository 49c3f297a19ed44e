// The catalogue of the editor's database tests: a connected data module on a
// fresh database (dbtest::ObjectsTest) and the catalogue controller over it,
// opened once the test has stored its railways and branches.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "branches/branch_lines_catalogue.h"
#include "database/tests/db_objects_support.h"
#include "editor/core/catalogue_view.h"
#include "editor/core/db_connection.h"

namespace orb::dbtest {

// File dialogs answered from a queue (cancelled when it is empty); the
// name a save dialog proposed is kept.
class AnswerDialogs : public IFileDialogs {
 public:
  std::deque<std::string> answers;
  std::string proposed;
  std::optional<std::string> SaveFile(const std::string&, const std::string&, const std::string&, const std::string&,
                                      const std::string& initialName) override {
    proposed = initialName;
    return Next();
  }
  std::optional<std::string> OpenFile(const std::string&, const std::string&, const std::string&,
                                      const std::string&) override {
    return Next();
  }
  std::optional<std::string> Next() {
    if (answers.empty()) return std::nullopt;
    std::string a = answers.front();
    answers.pop_front();
    return a;
  }
};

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
