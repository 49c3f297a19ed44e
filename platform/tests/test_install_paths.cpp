// Where an installed program finds its installation's files, the user's
// cache, a run's own folder, and the copy of an installation's folder.
#include "platform/install_paths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "testing/temp_dir.h"

namespace orb {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::ScopedEnv;
using testing::TempDir;
using testing::WriteFileBytes;

TEST(InstallPaths, AnInstalledProgramFindsShareOrbBesideItsBinABuildTreeNothing) {
  TempDir dir("orb-install-paths");
  fs::create_directories(dir / "prefix/bin");
  fs::create_directories(dir / "prefix/share/orb/ORBBD/SQL");
  fs::create_directories(dir / "build/editor/app");
  EXPECT_EQ(InstallationDataDir(dir / "prefix/bin"), dir / "prefix/share/orb");
  EXPECT_EQ(InstallationDataDir(dir / "build/editor/app"), fs::path());
  EXPECT_EQ(InstallationDataDir(fs::path()), fs::path());
}

TEST(InstallPaths, TheCacheIsXdgCacheHomeWhenAbsoluteElseTheHomes) {
  struct Case {
    const char* xdg;
    const char* expected;
  } cases[] = {{"/var/c", "/var/c/orb"}, {"", "/home/u/.cache/orb"}, {"relative/c", "/home/u/.cache/orb"}};
  ScopedEnv home("HOME", "/home/u");
  for (const Case& c : cases) {
    ScopedEnv xdg("XDG_CACHE_HOME", c.xdg);
    EXPECT_EQ(OrbCacheDir(), fs::path(c.expected)) << c.xdg;
  }
}

TEST(InstallPaths, ARunFolderIsNewAndTheUsersAlone) {
  TempDir dir("orb-install-paths");
  const fs::path a = MakeRunFolder(dir / "cache/orb", "merge-");
  const fs::path b = MakeRunFolder(dir / "cache/orb", "merge-");
  EXPECT_NE(a, b);
  EXPECT_EQ(a.parent_path(), dir / "cache/orb");
  EXPECT_EQ(a.filename().string().rfind("merge-", 0), 0u);
  struct stat st {};
  ASSERT_EQ(::stat(a.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  WriteFileBytes(dir / "file", "x");
  EXPECT_THROW(MakeRunFolder(dir / "file", "merge-"), std::exception);
}

// The installation's scripts copied into the user's folder: a missing or
// changed one is copied, one that is the same is left as it is (its time
// too), folders and the user's own files stay.
TEST(InstallPaths, RefreshFolderCopyBringsChangedFilesOnly) {
  TempDir dir("orb-install-paths");
  const fs::path from = dir / "share", to = dir / "user";
  dir.Write("share/a.sql", "a1");
  dir.Write("share/b.sql", "b1");
  fs::create_directories(from / "sub");
  dir.Write("user/b.sql", "b1");
  dir.Write("user/own_wcrt.sql", "mine");
  const auto before = fs::last_write_time(to / "b.sql");
  fs::permissions(from / "a.sql", fs::perms::owner_read, fs::perm_options::replace);  // as installed, read-only
  ASSERT_TRUE(RefreshFolderCopy(from, to));
  EXPECT_EQ(ReadFileBytes(to / "a.sql"), "a1");
  EXPECT_EQ(fs::last_write_time(to / "b.sql"), before);
  EXPECT_EQ(ReadFileBytes(to / "own_wcrt.sql"), "mine");
  EXPECT_FALSE(fs::exists(to / "sub"));
  // A copy of a read-only script can be written over at the next change.
  fs::permissions(from / "a.sql", fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  WriteFileBytes(from / "a.sql", "a2");
  ASSERT_TRUE(RefreshFolderCopy(from, to));
  EXPECT_EQ(ReadFileBytes(to / "a.sql"), "a2");
  EXPECT_FALSE(RefreshFolderCopy(dir / "missing", to));
}

}  // namespace
}  // namespace orb
