// The client library catches SIGTERM once a database is attached and shuts
// the engine down from a thread of its own; a program that ends on the
// signal itself refuses that shutdown, and its attached database goes on
// working. (A program of its own: the refusal and the client's handler stay
// for the rest of the process.)
#include <gtest/gtest.h>
#include <ibase.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "database/firebird.h"
#include "testing/firebird.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

std::atomic<int> signalShutdownsAsked{0};

// Looks on: counts the shutdowns the client asked for on a signal, refuses none.
int CountSignalShutdowns(const int reason, const int, void*) {
  if (reason == fb_shutrsn_signal) ++signalShutdownsAsked;
  return 0;
}

int SelectOne(FbDatabase& db) {
  FbTransaction tra(db);
  tra.Start();
  FbStatement st(db, tra);
  st.ExecQuery(SqlCommand::Raw("select 1 from rdb$database"));
  const int one = st.Field(0).AsInteger();
  st.Close();
  tra.Commit();
  return one;
}

TEST(ClientSignalShutdown, RefusedTheAttachedDatabaseWorksOnAfterSIGTERM) {
  testing::FirebirdTestRoot();
  testing::TempDir dir("orb-signal-shutdown");
  const std::string file = dir.Str("signal.fdb");
  {
    std::ofstream script(dir / "create.sql");
    script << "CREATE DATABASE '" << file << "';\nCOMMIT;\n";
  }
  ASSERT_EQ(testing::RunProgram({testing::IsqlPath(), "-q", "-b", "-i", dir.Str("create.sql")}, {{"ISC_USER", "SYSDBA"}},
                                dir / "isql.out"),
            0)
      << testing::ReadFileBytes(dir / "isql.out");

  // The client asks the callbacks last registered first: the refusal has
  // answered when the count goes up.
  ISC_STATUS_ARRAY status{};
  fb_shutdown_callback(status, CountSignalShutdowns, fb_shut_confirmation, nullptr);
  RefuseClientSignalShutdown();
  FbDatabase db;
  db.SetDatabaseName(file);
  db.SetParams({.UserName = "SYSDBA"});
  db.Open();
  ASSERT_EQ(SelectOne(db), 1);
  // The client's handler is set now (the default one would end this test).
  struct sigaction now {};
  ASSERT_EQ(::sigaction(SIGTERM, nullptr, &now), 0);
  ASSERT_NE(now.sa_handler, SIG_DFL) << "the client set no handler of SIGTERM";

  // What the client's thread asks on the signal: refused, the engine works on.
  EXPECT_NE(fb_shutdown(5000, fb_shutrsn_signal), 0) << "the shutdown asked on a signal was not refused";
  EXPECT_EQ(signalShutdownsAsked, 1);
  EXPECT_EQ(SelectOne(db), 1);

  // The signal itself. The client starts its shutdown thread before it sets
  // the semaphore that thread waits on; a thread that runs first finds none
  // and ends, and then the signal asks nothing. So the ask is awaited, not
  // required; the process lives on and the engine works either way.
  ::raise(SIGTERM);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (signalShutdownsAsked < 2 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(SelectOne(db), 1);
  db.Close();
}

}  // namespace
}  // namespace orb
