// The route window tests' database: the demo line and its route stored by
// the editor's data module (the tests define ORB_DATABASE_SQL_DIR).
#pragma once

#include <filesystem>
#include <string>

#include "database/tests/db_test_support.h"
#include "model/rail_objects.h"
#include "tools/demo/demo_route.h"

namespace orb::test {

// A fresh database "orb.fdb" in Root, named by Root's settings, with the demo
// line and its route stored by the editor's data module. ORB_ROOT must name Root.
inline void MakeDemoRouteDatabase(const std::filesystem::path& Root) {
  testing::FirebirdTestRoot();
  RegisterRailObjectClasses();
  const std::string db = (Root / "orb.fdb").string();
  dbtest::WriteDbSettings(Root, db);
  std::filesystem::copy_file(dbtest::TemplateDatabase(), db, std::filesystem::copy_options::overwrite_existing);
  TdtmdlORB dm(TORBPro::orbproBDEditor);
  dm.Connect("SYSDBA");
  StoreDemoRoute(dm);
  dm.DisConnect();
}

}  // namespace orb::test
