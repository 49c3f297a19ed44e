/*
 * Opens the editor's local database on a worker thread and prepares the catalogue's first
 * statements there. The constructor makes the module on the caller's thread, and starts the worker
 * only when the module has no errors and its connection names no server. TakeModule hands over
 * ownership while the worker may still be using the module, so the caller must Join before
 * touching it.
 */
#include "editor/core/early_connection.h"

#include <vector>

#include "database/content_reader.h"
#include "database/sql_command.h"
#include "database/sqlstrings.h"
#include "database/udtmdlorb.h"
#include "editor/core/db_connection.h"

namespace orb {

std::vector<SqlCommand> EditorStatementsAhead() {
  std::vector<SqlCommand> ahead = {SqlFormat(sqlGetBDVersion, {}),      SqlFormat(sqlSelectRoads, {}),
                                   SqlFormat(sqlRoadBranchesCount, {0}), SqlFormat(sqlSelectDivisions, {0}),
                                   SqlFormat(sqlSelectPreferences, {}),  SqlFormat(sqlGetBranches, {}),
                                   SqlFormat(sqlGetRoutes, {0, 0, 0}),   SqlFormat(sqlGetBranchContent, {0}),
                                   SqlFormat(sqlGetBranchWays, {0})};
  for (SqlCommand& cmd : content::BranchContentStatements()) ahead.push_back(std::move(cmd));
  return ahead;
}

TEditorEarlyConnection::TEditorEarlyConnection() {
  try {
    dm_ = std::make_unique<TdtmdlORB>(TdtmdlORB::kOwnerBDEditor);
  } catch (...) {
    made_ = std::current_exception();
    finished_ = true;
    return;
  }
  if (!dm_->ModuleErrors().Empty() || !TdtmdlORB::ExtractServer(dm_->ConnectionName()).empty()) {
    finished_ = true;
    return;
  }
  // Captures the raw pointer because TakeModule may empty dm_ while the thread is still running.
  thread_ = std::jthread([this, dm = dm_.get()] {
    // Its destructor sets finished_ on each way out, including the early return and a swallowed
    // exception.
    struct Ended {
      std::atomic<bool>& finished;
      ~Ended() { finished.store(true, std::memory_order_release); }
    } ended{finished_};
    try {
      dm->Connect(kEditorUser);
      connected_ = dm->Connected();
      if (!connected_) return;
      dm->PrepareAhead(EditorStatementsAhead());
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
