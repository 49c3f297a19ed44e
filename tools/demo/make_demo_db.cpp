// orbdemodb ROOT SQLDIR: makes the demo's database for the install root ROOT
// (ROOT/BD_ORB/orbdemo.fdb, named in ROOT/registry.ini) with the database
// layer's scripts in SQLDIR, stores the demo line in it and makes its route,
// and stores the second line on which the editor's objects can be added.
#include <filesystem>
#include <iostream>

#include "database/sqlstrings.h"
#include "database/udtmdlorb.h"
#include "platform/registry.h"
#include "tools/demo/demo_route.h"

namespace {
constexpr int kDemoRoadKey = 1;
constexpr char kDemoRoadName[] = "Демонстрационная";
constexpr int kDemoDivision = 1;
}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc != 3) {
    std::cerr << "usage: orbdemodb ROOT SQLDIR\n";
    return 2;
  }
  try {
    const fs::path root = fs::absolute(argv[1]);
    const fs::path db = root / "BD_ORB" / "orbdemo.fdb";
    fs::remove(db);
    orb::TDataModuleDeps deps;
    deps.RegistryFile = root / "registry.ini";
    orb::TdtmdlORB dm(orb::TORBPro::orbproBDEditor, deps);
    // The database makes its own folder once its name is accepted, and the
    // install root's registry names it only once it is made.
    if (!dm.CreateBD(db.string(), "create_empty_orbbd.sql", argv[2], (root / "log").string())) {
      std::cerr << "orbdemodb: the database could not be made (logs in " << (root / "log").string() << ")\n";
      return 1;
    }
    dm.SetUseLocalHost(false);
    dm.SetDataBaseName(db.string());
    dm.Connect("BDEDITOR");
    // The demo's railway and its division: the line, its block sections and
    // the protocols of its trips name them, and an edited block section is
    // applied as it stands.
    dm.RunOperation([&] {
      dm.SendFastSQL(orb::SqlFormat("insert into RAIL_ROADS (ROAD_KEY, NAME) values (%D, '%S')",
                                    {kDemoRoadKey, kDemoRoadName}));
      dm.SendFastSQL(orb::SqlFormat(orb::sqlInsertDivision, {kDemoRoadKey, kDemoDivision}));
    });
    const int route = orb::StoreDemoRoute(dm);
    orb::StoreDemoWorkLine(dm);
    dm.RunOperation([&] {
      dm.SendFastSQL(orb::SqlFormat("update BRANCH_LINES set ROAD_KEY = %D, DIVISION = %D",
                                    {kDemoRoadKey, kDemoDivision}));
      dm.SendFastSQL(orb::SqlFormat("update BLOCKS set ROAD_KEY = %D, DIVISION = %D", {kDemoRoadKey, kDemoDivision}));
    });
    dm.DisConnect();
    std::cout << "Database " << db.string() << ": route \"" << orb::kDemoRouteName << "\" (key " << route << ")\n";
  } catch (const std::exception& e) {
    std::cerr << "orbdemodb: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
