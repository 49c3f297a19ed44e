// The data module against a Firebird server on a named host: a private
// server on 127.0.0.1 that this test program starts itself and stops at its
// end.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "database/engine_errors.h"
#include "database/sqlstrings.h"
#include "database/tests/db_test_support.h"
#include "database/tests/import_both_ways.h"
#include "model/rail_objects_types.h"
#include "testing/scripted_prompts.h"

namespace orb {
namespace {

namespace fs = std::filesystem;

// A test against the private Firebird server (skipped where no server is
// installed), whose database settings name the server's file Database().
class OnServerTest : public dbtest::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (!fs::exists("/usr/sbin/firebird")) GTEST_SKIP() << "the Firebird server /usr/sbin/firebird is not installed";
    server_ = testing::PrivateFirebirdServer::Get();
    ASSERT_NE(server_, nullptr) << testing::PrivateFirebirdServer::StartError();
    file_ = Database();
    remote_ = server_->RemoteName(file_);
    dbtest::WriteServerDbSettings(Root(), *server_, remote_);
  }
  virtual fs::path Database() = 0;
  testing::PrivateFirebirdServer* server_ = nullptr;
  fs::path file_;
  std::string remote_;
};

// A database the test creates on the server.
class ServerModeTest : public OnServerTest {
 protected:
  fs::path Database() override { return server_->DataDir() / (Root().filename().string() + ".fdb"); }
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
      EXPECT_EQ(e.Message().rfind("Сервер БД не принял имя пользователя BDEDITOR или пароль", 0), 0u) << e.Message();
    }
    EXPECT_FALSE(dm.Connected());
  }
  dm.Connect("BDEDITOR");
  EXPECT_TRUE(dm.StopServer());  // not ours to stop: still there
  EXPECT_TRUE(dm.ServerRunning());
}

}  // namespace
}  // namespace orb

namespace orb {
namespace {

// A port of 127.0.0.1 where nothing listens.
int UnusedPort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

using Clock = std::chrono::steady_clock;

// The template database put on the server, with short bounds on the waits.
class SharedServerModeTest : public OnServerTest {
 protected:
  fs::path Database() override { return dbtest::TemplateOnServer(*server_, Root()); }
  void SetUp() override {
    OnServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    dbtest::WriteShortServerBounds(Root());
  }
  void TearDown() override {
    if (server_) server_->Resume();
    OnServerTest::TearDown();
  }
  // dm connected to the database, then the server stopped (it goes on again
  // where the test resumes it, at the latest at the test's end).
  void ConnectAndStop(TdtmdlORB& dm) {
    dm.Connect("BDEDITOR");
    ASSERT_EQ(dm.ORBBDVersion(), 65);
    server_->Pause();
  }
  // The server goes on whatever the test did to it.
  struct Resumed {
    testing::PrivateFirebirdServer* s;
    ~Resumed() { s->Resume(); }
  };
  static double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
  }
};

TEST_F(SharedServerModeTest, AStoppedServerIsGivenUpWithinSecondsByEveryCall) {
  TdtmdlORB dm(TORBPro::orbproBDEditor);
  ASSERT_NO_FATAL_FAILURE(ConnectAndStop(dm));
  {
    Resumed resumed{server_};
    // A call on the open connection.
    auto t0 = Clock::now();
    try {
      dm.ORBBDVersion();
      ADD_FAILURE() << "a stopped server answered";
    } catch (const ELostConnection& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Потеряно соединение с сервером!", 0), 0u) << e.what();
    }
    EXPECT_LT(Seconds(t0), 6.0 * dbtest::ShortServerBound());
    EXPECT_TRUE(dm.ConnectionLost());
    // A new connection (the terminal's start).
    {
      TdtmdlORB term(TORBPro::orbproTerminal);
      t0 = Clock::now();
      try {
        term.Connect("TERMINAL");
        ADD_FAILURE() << "connected to a stopped server";
      } catch (const EDatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("Нет связи с сервером БД " + server_->Host()), std::string::npos)
            << e.what();
      }
      EXPECT_LT(Seconds(t0), 5.0 * dbtest::ShortServerBound());
    }
    // The next operation tries once more, bounded too; the close never waits.
    t0 = Clock::now();
    EXPECT_THROW(dm.ORBBDVersion(), ELostConnection);
    EXPECT_LT(Seconds(t0), 5.0 * dbtest::ShortServerBound());
    t0 = Clock::now();
    dm.DisConnect();
    EXPECT_LT(Seconds(t0), 5.0 * dbtest::ShortServerBound());
  }
  dm.Connect("BDEDITOR");
  EXPECT_EQ(dm.ORBBDVersion(), 65);
}

// A branch line stored over the server a haul at a time holds the same rows
// under the same keys as stored object by object, in far fewer statements.
TEST_F(SharedServerModeTest, AHaulAtATimeStoresTheSameRowsOverTheServer) {
  const fs::path second = server_->DataDir() / (Root().filename().string() + "-2.fdb");
  fs::copy_file(dbtest::TemplateDatabase(), second, fs::copy_options::overwrite_existing);
  RegisterRailObjectClasses();
  ScriptedPrompts prompts;
  TdtmdlORB dm(TORBPro::orbproBDEditor);
  dm.Prompts = &prompts;
  dm.Connect("BDEDITOR");
  TBranchLine line(nullptr);
  dbtest::BuildManyHauls(line, "Линия", 5, 0);
  const dbtest::TStoredBothWays both = dbtest::StoreBothWays(dm, prompts, line, remote_, server_->RemoteName(second));
  EXPECT_TRUE(both.AskedObjectByObject.empty());
  EXPECT_TRUE(both.AskedAtOnce.empty());
  dbtest::ExpectSameDatabase(both.ObjectByObject, both.AtOnce);
  EXPECT_GT(both.AtOnce.at("JTCS").size(), 80u);
  EXPECT_LT(both.StatementsAtOnce * 10, both.StatementsObjectByObject)
      << both.StatementsAtOnce << " " << both.StatementsObjectByObject;
  dm.DisConnect();
  fs::remove(second);
}

TEST_F(SharedServerModeTest, AfterAServerRestartTheLossIsToldAndTheNextOperationConnectsAgain) {
  TdtmdlORB dm(TORBPro::orbproBDEditor);
  dm.Connect("BDEDITOR");
  dm.GetRoads();
  ASSERT_TRUE(server_->Restart());
  // A listing that swallows its failures still reports the lost connection:
  // an empty list would say something false about the database.
  EXPECT_THROW(dm.GetRoadBranchesCount(0), ELostConnection);
  EXPECT_TRUE(dm.Connected());
  EXPECT_EQ(dm.ORBBDVersion(), 65);
  EXPECT_FALSE(dm.ConnectionLost());
}

// Another program may take the port while the server is down for its
// restart: the restart waits for its own server to listen there, and the
// connections made after it reach that server.
TEST_F(SharedServerModeTest, ARestartIsOverOnlyWhenItsOwnServerListensOnThePort) {
  const int port = server_->Port();
  std::atomic<bool> listening{false};
  std::thread other([port, &listening] {
    // Takes the port as soon as it is free, holds it for a second (a socket
    // of its own: the server started meanwhile does not inherit it).
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < end) {
      int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      int on = 1;
      setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<uint16_t>(port));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(s, 8) == 0) {
        listening = true;
        std::this_thread::sleep_for(std::chrono::seconds(1));
        close(s);
        return;
      }
      close(s);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const bool restarted = server_->Restart();
  other.join();
  ASSERT_TRUE(listening) << "the port was not free for a moment";
  ASSERT_TRUE(restarted);
  TdtmdlORB dm(TORBPro::orbproBDEditor);
  dm.Connect("BDEDITOR");
  EXPECT_EQ(dm.ORBBDVersion(), 65);
}

TEST_F(SharedServerModeTest, TheServerNamedAnewIsTheOneTriedAndFailuresAreToldInRussian) {
  const std::string wrongPort = "127.0.0.1/" + std::to_string(UnusedPort());
  dbtest::WriteDbSettings(Root(), wrongPort + ":" + file_.string());
  TdtmdlORB dm(TORBPro::orbproBDEditor);
  try {
    dm.Connect("BDEDITOR");
    FAIL() << "connected to a port where nothing listens";
  } catch (const ERailObjError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Нет связи с сервером БД " + wrongPort + ": ", 0), 0u) << e.what();
  }
  dm.SetDataBaseName("no-such-host.invalid:" + file_.string());
  try {
    dm.Connect("BDEDITOR");
    FAIL() << "connected to a host that does not exist";
  } catch (const ERailObjError& e) {
    EXPECT_NE(std::string(e.what()).find("имя сервера не найдено"), std::string::npos) << e.what();
  }
  // The server corrected in the settings (the retry dialog): connected at once.
  dm.SetDataBaseName(remote_);
  dm.Connect("BDEDITOR");
  EXPECT_EQ(dm.ORBBDVersion(), 65);
  dm.DisConnect();

  // The server's own refusals get a Russian sentence naming the file or the
  // server; the engine's text goes to the log, never to the user.
  std::vector<std::string> log;
  SetEngineErrorLog([&](const std::string& line) { log.push_back(line); });
  const fs::path junk = server_->DataDir() / (Root().filename().string() + "-junk.fdb");
  {
    std::ofstream out(junk, std::ios::binary);
    for (int i = 0; i < 20000; ++i) out << "not a database ";
  }
  struct Case {
    std::string name, password, sentence, original;
  } cases[] = {
      {server_->RemoteName(server_->DataDir() / "missing.fdb"), server_->Password(),
       "Файл БД не найден на сервере " + server_->Host() + ": " + (server_->DataDir() / "missing.fdb").string() + ".",
       "I/O error"},
      {remote_, "wrong-password", "Сервер БД не принял имя пользователя BDEDITOR или пароль", "password"},
      {server_->RemoteName(junk), server_->Password(), "Файл " + junk.string() + " не является базой данных",
       "not a valid database"},
      {"", server_->Password(), "Не удалось подключиться к БД: не задан файл БД", ""},
  };
  for (const Case& c : cases) {
    dm.SetDataBaseName(c.name);
    testing::ScopedEnv pw("ORB_DB_PASSWORD", c.password);
    log.clear();
    try {
      dm.Connect("BDEDITOR");
      ADD_FAILURE() << c.name;
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.Message().rfind(c.sentence, 0), 0u) << e.Message();
      if (c.original.empty()) continue;
      EXPECT_EQ(e.Message().find(c.original), std::string::npos) << e.Message();
      ASSERT_EQ(log.size(), 1u) << c.name;
      EXPECT_NE(log[0].find(c.original), std::string::npos) << log[0];
      EXPECT_NE(log[0].find(c.sentence), std::string::npos) << log[0];
    }
  }
  SetEngineErrorLog(nullptr);
  fs::remove(junk);
}

// A stopped server: the connection and the call each say they gave up
// because the server did not answer, and a close never waits on it.
TEST_F(SharedServerModeTest, AStoppedServerIsToldAsNotAnsweringAndACloseDoesNotWaitOnIt) {
  TdtmdlORB dm(TORBPro::orbproBDEditor);
  ASSERT_NO_FATAL_FAILURE(ConnectAndStop(dm));
  Resumed resumed{server_};
  auto t0 = Clock::now();
  dm.DisConnect();
  EXPECT_LT(Seconds(t0), testing::ScaledSeconds(1.5));

  // A new connection: given up at its bound (ShortServerBound), said so.
  t0 = Clock::now();
  try {
    dm.Connect("BDEDITOR");
    ADD_FAILURE() << "connected to a stopped server";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(std::string(e.what()), "Нет связи с сервером БД " + server_->Host() + ": сервер не ответил за " +
                                         std::to_string(dbtest::ShortServerBound()) + " с.");
  }
  EXPECT_LT(Seconds(t0), 2.5 * dbtest::ShortServerBound());

  // A call on an open connection.
  server_->Resume();
  dm.Connect("BDEDITOR");
  server_->Pause();
  try {
    dm.ORBBDVersion();
    ADD_FAILURE() << "a stopped server answered";
  } catch (const ELostConnection& e) {
    const std::string text = e.what();
    EXPECT_EQ(text.rfind("Потеряно соединение с сервером!\r\nПричина: сервер не ответил за ", 0), 0u) << text;
    EXPECT_EQ(text.find("connection"), std::string::npos) << text;
  }
  t0 = Clock::now();
  dm.DisConnect();
  EXPECT_LT(Seconds(t0), testing::ScaledSeconds(1.5));
}

}  // namespace
}  // namespace orb
