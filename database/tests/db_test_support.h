// Support of the database tests: an install root of its own per test (the
// configuration store and the lock files live there), the embedded engine's
// private Firebird root, and a fresh database file per test made by the data
// module's own CreateBD (once per test program, then copied).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "database/udtmdlorb.h"
#include "platform/registry.h"
#include "testing/firebird.h"
#include "testing/temp_dir.h"

namespace orb::dbtest {

namespace fs = std::filesystem;

inline std::string SqlDir() { return ORB_DATABASE_SQL_DIR; }

// Settings of the data module in the store at root.
inline void WriteDbSettings(const fs::path& root, const std::string& bdPath) {
  TRegistryStore reg(root / "registry.ini");
  reg.OpenKey(TdtmdlORB::kRegKey, true);
  reg.WriteString("BDPath", bdPath);
  reg.WriteBool("UseLocalHost", false);
  reg.WriteString("ServerPath", testing::FirebirdTestRoot().string());
}

// A database made from the create script, once per program.
inline const fs::path& TemplateDatabase() {
  static testing::TempDir dir("orb-dbtemplate");
  static fs::path file;
  if (file.empty()) {
    const char* old = getenv("ORB_ROOT");
    std::string saved = old ? old : "";
    setenv("ORB_ROOT", dir.Str().c_str(), 1);
    fs::path db = dir / "template.fdb";
    WriteDbSettings(dir.Path(), db.string());
    {
      TdtmdlORB dm(TORBPro::orbproBDEditor);
      if (!dm.CreateBD(db.string(), "create_empty_orbbd.sql", SqlDir(), (dir / "log").string()))
        throw std::runtime_error("the test database could not be made; see " + (dir / "log").string());
    }
    if (saved.empty())
      unsetenv("ORB_ROOT");
    else
      setenv("ORB_ROOT", saved.c_str(), 1);
    file = db;
  }
  return file;
}

// A test with its own install root and its own database file (orb.fdb).
class DbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::FirebirdTestRoot();
    root_ = std::make_unique<testing::TempDir>("orb-dbtest");
    setenv("ORB_ROOT", root_->Str().c_str(), 1);
    db_ = (root_->Path() / "orb.fdb").string();
    WriteDbSettings(root_->Path(), db_);
  }
  void TearDown() override {
    unsetenv("ORB_ROOT");
    root_.reset();
  }
  // Copies the template into this test's database file.
  void MakeDatabase() { fs::copy_file(TemplateDatabase(), db_, fs::copy_options::overwrite_existing); }
  fs::path Root() const { return root_->Path(); }
  std::string Dir(const std::string& name) const {
    fs::create_directories(root_->Path() / name);
    return (root_->Path() / name).string();
  }

  std::unique_ptr<testing::TempDir> root_;
  std::string db_;
};

}  // namespace orb::dbtest
