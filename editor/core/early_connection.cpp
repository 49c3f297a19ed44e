#include "editor/core/early_connection.h"

#include <vector>

#include "database/sql_command.h"
#include "database/sqlstrings.h"
#include "database/udtmdlorb.h"
#include "editor/core/db_connection.h"

namespace orb {

TEditorEarlyConnection::TEditorEarlyConnection() {
  try {
    dm_ = std::make_unique<TdtmdlORB>(TdtmdlORB::kOwnerBDEditor);
  } catch (...) {
    made_ = std::current_exception();
    return;
  }
  if (!dm_->ModuleErrors().Empty() || !TdtmdlORB::ExtractServer(dm_->ConnectionName()).empty()) return;
  thread_ = std::jthread([this, dm = dm_.get()] {
    try {
      dm->Connect(kEditorUser);
      connected_ = dm->Connected();
      if (!connected_) return;
      // What the first showing of the catalogue runs: the version, the roads,
      // the divisions, the preferences, the branches, the routes and the
      // content of a branch.
      dm->PrepareAhead({SqlFormat(sqlGetBDVersion, {}), SqlFormat(sqlSelectRoads, {}),
                         SqlFormat(sqlSelectDivisions, {0}), SqlFormat(sqlSelectPreferences, {}),
                         SqlFormat(sqlGetBranches, {}), SqlFormat(sqlGetRoutes, {0, 0, 0}),
                         SqlFormat(sqlGetBranchContent, {0})});
    } catch (...) {
      // The window's own connection and reads report what fails.
    }
  });
}

TEditorEarlyConnection::~TEditorEarlyConnection() { Join(); }

void TEditorEarlyConnection::Join() {
  if (thread_.joinable()) thread_.join();
}

std::unique_ptr<TdtmdlORB> TEditorEarlyConnection::TakeModule() {
  if (made_) std::rethrow_exception(made_);
  return std::move(dm_);
}

}  // namespace orb
