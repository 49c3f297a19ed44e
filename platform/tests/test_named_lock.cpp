/*
 * Checks TNamedLock, a lock that lies as a file named after it in a run folder, either under
 * ORB_ROOT or in a folder the caller gives. Tests that take a lock first point ORB_ROOT into a
 * temporary folder, so they work on lock files of their own. Ownership is tried between two
 * objects in one process, between folders, and between processes, including a holder that dies and
 * a child that outlives the release.
 */
#include "platform/named_lock.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testing/lock_holder.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

using orb::testing::KillChild;
using orb::testing::ScopedEnv;
using orb::testing::StartLockHolder;
using orb::testing::TempDir;

// The name becomes part of a file name, so path separators, "..", a leading dot, blanks, line
// breaks and the empty name are refused, while Cyrillic letters are allowed. Both the constructor
// and IsHeld refuse a bad name with an exception.
TEST(NamedLock, Names) {
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {{"orbatlasDMMutex", true}, {"ORBTerminalDMMutex", true}, {"orb-view_1.2", true},
               {"Замок", true},           {"", false},                 {"../x", false},
               {"a/b", false},            {"a\\b", false},             {"..", false},
               {".hidden", false},        {"a..b", false},             {"a b", false},
               {"a\nb", false}};
  for (const auto& c : cases) EXPECT_EQ(TNamedLock::IsValidName(c.name), c.valid) << c.name;
  EXPECT_THROW(TNamedLock("../../etc/passwd"), Exception);
  EXPECT_THROW(TNamedLock::IsHeld("a/b"), Exception);
}

TEST(NamedLock, TakenOnceAndQueriedWithoutTaking) {
  TempDir dir;
  ScopedEnv root("ORB_ROOT", dir.Path().string());
  EXPECT_FALSE(TNamedLock::IsHeld("ORBViewerDMMutex"));
  EXPECT_FALSE(std::filesystem::exists(dir / "run"));  // asking creates nothing
  {
    TNamedLock a("ORBViewerDMMutex");
    ASSERT_TRUE(a.TryTake());
    EXPECT_TRUE(a.TryTake());
    EXPECT_TRUE(std::filesystem::exists(dir / "run" / "ORBViewerDMMutex.lock"));
    EXPECT_TRUE(TNamedLock::IsHeld("ORBViewerDMMutex"));
    EXPECT_TRUE(TNamedLock::IsHeld("ORBViewerDMMutex"));  // asking does not take it away
    // The lock belongs to the object, not to the process: a lock owned per process, like a classic
    // fcntl record lock, would let b in as well.
    TNamedLock b("ORBViewerDMMutex");
    EXPECT_FALSE(b.TryTake());
    EXPECT_FALSE(b.Held());
    // Takes are not counted: a took the lock twice, and this one release frees it.
    a.Release();
    EXPECT_FALSE(TNamedLock::IsHeld("ORBViewerDMMutex"));
    EXPECT_TRUE(b.TryTake());
  }
  EXPECT_FALSE(TNamedLock::IsHeld("ORBViewerDMMutex"));  // released by destruction
}

// A lock of another install root lies in that root's folder; a lock file
// that cannot be made is a Russian message naming it.
TEST(NamedLock, AFolderOfItsOwnAndAClearErrorWhereNoneCanBeMade) {
  TempDir dir;
  ScopedEnv root("ORB_ROOT", (dir / "home").string());
  TNamedLock here("ORBTerminalDMMutex", dir / "other" / "run");
  ASSERT_TRUE(here.TryTake());
  EXPECT_TRUE(std::filesystem::exists(dir / "other" / "run" / "ORBTerminalDMMutex.lock"));
  EXPECT_TRUE(TNamedLock::IsHeld("ORBTerminalDMMutex", dir / "other" / "run"));
  // The same name under ORB_ROOT is a different lock, because the folder is part of its identity.
  EXPECT_FALSE(TNamedLock::IsHeld("ORBTerminalDMMutex"));
  orb::testing::WriteFileBytes(dir / "file", "x");
  // The parent is a regular file, so no folder can be made below it. Constructing the lock must
  // still succeed; the error is due only from TryTake.
  TNamedLock nowhere("ORBViewerDMMutex", dir / "file" / "run");
  try {
    nowhere.TryTake();
    ADD_FAILURE() << "a lock file under a file";
  } catch (const Exception& e) {
    // The folder that could not be made, with its cause.
    EXPECT_EQ(std::string(e.what()),
              "Не удалось создать каталог \"" + (dir / "file" / "run").string() + "\": часть пути не является каталогом");
  }
}

TEST(NamedLock, HeldByAnotherProcessUntilItDies) {
  TempDir dir;
  ScopedEnv root("ORB_ROOT", dir.Path().string());
  // The checks below need the child to have the lock already when this returns.
  pid_t holder = StartLockHolder("ORBTerminalDMMutex");
  ASSERT_GT(holder, 0);
  EXPECT_TRUE(TNamedLock::IsHeld("ORBTerminalDMMutex"));
  TNamedLock mine("ORBTerminalDMMutex");
  EXPECT_FALSE(mine.TryTake());
  // The holder never releases the lock itself, so it must end with the process, whatever file is
  // left behind.
  KillChild(holder);
  EXPECT_FALSE(TNamedLock::IsHeld("ORBTerminalDMMutex"));
  EXPECT_TRUE(mine.TryTake());
}

TEST(NamedLock, NotInheritedByProgramsStartedMeanwhile) {
  TempDir dir;
  ScopedEnv root("ORB_ROOT", dir.Path().string());
  TNamedLock lock("orbatlasDMMutex");
  ASSERT_TRUE(lock.TryTake());
  int sync[2];
  // O_CLOEXEC makes a successful exec close the child's write end, which is how the parent learns
  // that the program has started.
  ASSERT_EQ(::pipe2(sync, O_CLOEXEC), 0);
  pid_t child = ::fork();
  if (child == 0) {
    ::execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(child, 0);
  ::close(sync[1]);
  char c;
  // End of file comes only when no write end is open, so the parent had to close its own first.
  // Releasing before this point could meet a child that still has copies of the parent's
  // descriptors.
  EXPECT_EQ(::read(sync[0], &c, 1), 0);  // end of file: the child has started the program
  ::close(sync[0]);
  // The child is still sleeping here, so a lock descriptor it had inherited would keep the lock
  // held and fail the next check.
  lock.Release();
  EXPECT_FALSE(TNamedLock::IsHeld("orbatlasDMMutex"));
  KillChild(child);
}

}  // namespace
}  // namespace orb
