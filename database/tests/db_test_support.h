// Support of the database tests: an install root of its own per test (the
// configuration store and the lock files live there), the embedded engine's
// private Firebird root, and a fresh database file per test made by the data
// module's own CreateBD (once per build, then copied).
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <functional>
#include <string>

#include "database/content_reader.h"
#include "database/sqlstrings.h"
#include "database/udtmdlorb.h"
#include "model/rail_objects.h"
#include "model/rail_objects_streams.h"
#include "platform/component_stream.h"
#include "platform/registry.h"
#include "testing/firebird.h"
#include "testing/temp_dir.h"
#include "testing/time_scale.h"

namespace orb::dbtest {

namespace fs = std::filesystem;

// The SQL folder of this test program: a copy of the built one, since the
// tools' operations write the scripts they assemble into it.
inline std::string SqlDir() {
  static testing::TempDir dir("orb-dbsql");
  static bool copied = false;
  if (!copied) {
    fs::copy(ORB_DATABASE_SQL_DIR, dir.Path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    copied = true;
  }
  return dir.Str();
}

// Settings of the data module in the store at root.
inline void WriteDbSettings(const fs::path& root, const std::string& bdPath) {
  TRegistryStore reg(root / "registry.ini");
  reg.OpenKey(TdtmdlORB::kRegKey, true);
  reg.WriteString("BDPath", bdPath);
  reg.WriteBool("UseLocalHost", false);
  reg.WriteString("ServerPath", testing::FirebirdTestRoot().string());
}

// Settings of the data module in the store at root for a database on the
// private server: its name there and the server's password.
inline void WriteServerDbSettings(const fs::path& root, const testing::PrivateFirebirdServer& server,
                                  const std::string& remote) {
  WriteDbSettings(root, remote);
  TRegistryStore reg(root / "registry.ini");
  reg.OpenKey(TdtmdlORB::kRegKey, true);
  reg.WriteString("Password", server.Password());
}

// The short bound, in seconds, on connecting to the server and on each call
// that keeps a test on a stopped server short (the programs' defaults are a
// few seconds): two seconds on an idle machine, scaled to this one, so that a
// server that answers is never given up while the machine is busy.
inline int ShortServerBound() {
  static const int seconds = testing::ScaledWholeSeconds(2);
  return seconds;
}

// The short bounds on connecting and on each call, in the store at root.
inline void WriteShortServerBounds(const fs::path& root) {
  TRegistryStore reg(root / "registry.ini");
  reg.OpenKey(TdtmdlORB::kRegKey, true);
  reg.WriteString("ConnectTimeout", std::to_string(ShortServerBound()));
  reg.WriteString("CallTimeout", std::to_string(ShortServerBound()));
}

// The content procedure `procedure` of the database dm is connected to (as
// SYSDBA) answers as the engine does where the procedure's module is
// missing: a routine whose module is missing cannot be declared, so the
// procedure, of the parameters `params` and the result `result`, raises the
// engine's words.
inline void MissTheContentModule(TdtmdlORB& dm, const std::string& procedure, const std::string& params,
                                 const std::string& result) {
  dm.RunOperation([&] {
    dm.SendFastSQL(SqlCommand::Raw("create exception NO_CONTENT_MODULE 'UDR module not loaded'"));
  });
  dm.RunOperation([&] {
    dm.SendFastSQL(SqlCommand::Raw("alter procedure " + procedure + " (" + params + ") returns (" + result +
                                   ") as begin exception NO_CONTENT_MODULE; suspend; end"));
    dm.SendFastSQL(SqlCommand::Raw("grant usage on exception NO_CONTENT_MODULE to procedure " + procedure));
  });
}

// A database made from the create script by CreateBD. Made once for a given
// script and kept beside the SQL folder of the build, so that the test
// programs (one process per test) only copy it; programs that start at the
// same time wait for the one making it.
inline const fs::path& TemplateDatabase() {
  static fs::path file;
  if (!file.empty()) return file;
  std::string script = testing::ReadFileBytes(fs::path(ORB_DATABASE_SQL_DIR) / "create_empty_orbbd.sql");
  fs::path target = fs::path(ORB_DATABASE_SQL_DIR).parent_path() /
                    ("test-template-" + std::to_string(std::hash<std::string>{}(script)) + ".fdb");
  int lockFd = ::open((target.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd < 0 || ::flock(lockFd, LOCK_EX) != 0) throw std::runtime_error("cannot lock " + target.string());
  struct Unlock {
    int fd;
    ~Unlock() { ::close(fd); }
  } unlock{lockFd};
  if (!fs::exists(target)) {
    testing::TempDir dir("orb-dbtemplate");
    fs::path db = dir / "template.fdb";
    bool ok;
    {
      testing::ScopedEnv root("ORB_ROOT", dir.Str());
      WriteDbSettings(dir.Path(), db.string());
      TdtmdlORB dm(TORBPro::orbproBDEditor);
      ok = dm.CreateBD(db.string(), "create_empty_orbbd.sql", SqlDir(), (dir / "log").string());
    }
    if (!ok) {
      std::string logs;
      for (const auto& e : fs::directory_iterator(dir / "log")) logs += testing::ReadFileBytes(e.path()) + "\n";
      throw std::runtime_error("the test database could not be made:\n" +
                               logs.substr(logs.size() > 3000 ? logs.size() - 3000 : 0));
    }
    fs::copy_file(db, target.string() + ".tmp", fs::copy_options::overwrite_existing);
    fs::rename(target.string() + ".tmp", target);
  }
  file = target;
  return file;
}

// A fresh copy of the template database on the private server, named after
// the test's root; its file there.
inline fs::path TemplateOnServer(const testing::PrivateFirebirdServer& server, const fs::path& root) {
  const fs::path file = server.DataDir() / (root.filename().string() + ".fdb");
  fs::copy_file(TemplateDatabase(), file, fs::copy_options::overwrite_existing);
  return file;
}

// Puts in, within the running transaction, branch line 1 of stations 1
// Альфа (10.000) and 2 Бета (12.000) joined by haul 1 with the even way 1
// "1П" from 10.000 to 12.000.
inline void InsertAlphaBetaLine(TdtmdlORB& dm) {
  for (const SqlCommand& cmd : {SqlFormat(sqlInsertBranch, {1, 0, 0, "", 1}),
                                SqlFormat(sqlEditStation, {1, 1, "Альфа", 0.0, 0.0}),
                                SqlFormat(sqlEditStation, {1, 2, "Бета", 0.0, 0.0}),
                                SqlFormat(sqlNewBranchNode, {1, 1, 1, -1, -1, 10.0, -1, -1, 0}),
                                SqlFormat(sqlNewBranchNode, {2, 1, 2, -1, -1, 12.0, 1, -1, 0}),
                                SqlFormat(sqlInsertHaul, {1, 1, 2, 1, 0, 0}),
                                SqlFormat(sqlSetNodeEvenHaul, {1, 1}),
                                SqlFormat(sqlSetNodeOddHaul, {1, 2}),
                                SqlFormat(sqlInsertHaulWay, {1, 1, "1П", 1, 12.0, 0.0, 0.0, 10.0, 0.0, 0.0, 0, 1})})
    dm.SendFastSQL(cmd);
}

// A line's content stream (content::BranchStream, RouteStream or
// SessionStream: the line as the programs assemble it from the tables when
// the server gives none) read into a line of its own.
inline std::unique_ptr<TBranchLine> LineOfStream(const std::vector<std::uint8_t>& stream) {
  RegisterRailObjectClasses();
  auto line = std::make_unique<TBranchLine>(nullptr);
  ReadComponentFromBinary(stream, line.get());
  return line;
}

// The first column of the one row a plain statement answers, read in one
// operation of the module (the type's zero without a row). A statement that
// answers more rows fails the test: the rows of a table come back in no order
// of their own, so "the first" would be whichever the data pages give.
template <class T>
T FirstColumn(TdtmdlORB& dm, const SqlCommand& cmd, T (FbField::*as)() const) {
  T v{};
  bool more = false;
  dm.RunOperation([&] {
    dm.SendFastSQL(cmd);
    if (!dm.EofFast()) {
      v = (dm.FastStatement()->Field(0).*as)();
      dm.NextRecordFast();
      more = !dm.EofFast();
    }
    dm.ResetFastFields();
  });
  if (more) ADD_FAILURE() << "one value asked of a statement that answers several rows";
  return v;
}

// A test with its own install root and its own database file (orb.fdb).
class DbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::FirebirdTestRoot();
    root_ = std::make_unique<testing::TempDir>("orb-dbtest");
    rootEnv_ = std::make_unique<testing::ScopedEnv>("ORB_ROOT", root_->Str());
    db_ = (root_->Path() / "orb.fdb").string();
    WriteDbSettings(root_->Path(), db_);
  }
  void TearDown() override {
    rootEnv_.reset();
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
  std::unique_ptr<testing::ScopedEnv> rootEnv_;
  std::string db_;
};

}  // namespace orb::dbtest
