// orbdemodb ROOT SQLDIR: makes the demo's database for the install root ROOT
// (ROOT/BD_ORB/orbdemo.fdb, named in ROOT/registry.ini) with the database
// layer's scripts in SQLDIR, stores the demo line in it and makes its route.
#include <filesystem>
#include <iostream>

#include "database/udtmdlorb.h"
#include "platform/registry.h"
#include "tools/demo/demo_route.h"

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
    const int route = orb::StoreDemoRoute(dm);
    dm.DisConnect();
    std::cout << "Database " << db.string() << ": route \"" << orb::kDemoRouteName << "\" (key " << route << ")\n";
  } catch (const std::exception& e) {
    std::cerr << "orbdemodb: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
