// The data module against a Firebird server on a named host: a private
// server on 127.0.0.1 that this test program starts itself and stops at its
// end.
#include <gtest/gtest.h>

#include "database/sqlstrings.h"
#include "database/tests/db_test_support.h"
#include "model/rail_objects_types.h"

namespace orb {
namespace {

namespace fs = std::filesystem;

class ServerModeTest : public dbtest::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (!fs::exists("/usr/sbin/firebird")) GTEST_SKIP() << "the Firebird server /usr/sbin/firebird is not installed";
    server_ = testing::PrivateFirebirdServer::Get();
    ASSERT_NE(server_, nullptr) << testing::PrivateFirebirdServer::StartError();
    remote_ = server_->RemoteName(server_->DataDir() / (Root().filename().string() + ".fdb"));
    dbtest::WriteDbSettings(Root(), remote_);
    TRegistryStore reg(Root() / "registry.ini");
    reg.OpenKey(TdtmdlORB::kRegKey, true);
    reg.WriteString("Password", server_->Password());
  }
  testing::PrivateFirebirdServer* server_ = nullptr;
  std::string remote_;
};

TEST_F(ServerModeTest, CreateConnectAndBackUpThroughTheServer) {
  TdtmdlORB dm(TORBPro::orbproBDEditor);
  ASSERT_TRUE(dm.ModuleErrors().Empty()) << int(dm.ModuleErrors().Bits());
  EXPECT_TRUE(dm.FindServer());
  EXPECT_TRUE(dm.ServerRunning());
  EXPECT_EQ(dm.ServerName(), server_->Host());

  ASSERT_TRUE(dm.CreateBD(remote_, "create_empty_orbbd.sql", dbtest::SqlDir(), Dir("log")));
  dm.Connect("BDEDITOR");
  EXPECT_EQ(dm.ORBBDVersion(), 65);
  dm.StartTransaction();
  dm.SendFastSQL(SqlFormat(sqlEditStation, {1, 1, "Пост 7 км 'Юг'", 45.0, 39.0}));
  dm.SendFastSQL(SqlFormat(sqlCheckUniqStation, {"ПОСТ 7 КМ 'ЮГ'"}));
  EXPECT_EQ(dm.FastFieldByName("STN_KEY").AsInteger(), 1);
  dm.Commit();

  // The terminal's user, at the same time.
  {
    TdtmdlORB term(TORBPro::orbproTerminal);
    term.Connect("TERMINAL");
    term.StartTransaction();
    term.SendFastSQL(SqlCommand::Raw("select NAME from STATIONS"));
    EXPECT_EQ(term.FastFieldByName("NAME").AsString(), "Пост 7 км 'Юг'");
    term.Commit();
  }

  // A backup of the server's database into a local file, restored locally.
  std::string err;
  std::string copy = (Root() / "remote.fbk").string();
  ASSERT_TRUE(dm.ReserveBD(copy, Dir("log"), err)) << err;
  std::string local = (Root() / "local.fdb").string();
  ASSERT_TRUE(dm.RestoreBD(copy, local, Dir("log"), err)) << err;

  // A wrong password: the server's refusal reaches the caller.
  dm.DisConnect();
  {
    testing::ScopedEnv wrong("ORB_DB_PASSWORD", "wrong-password");
    try {
      dm.Connect("BDEDITOR");
      FAIL() << "a wrong password was accepted";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(e.Message().find("password"), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(dm.Connected());
  }
  dm.Connect("BDEDITOR");
  EXPECT_TRUE(dm.StopServer());  // not ours to stop: still there
  EXPECT_TRUE(dm.ServerRunning());
}

}  // namespace
}  // namespace orb
