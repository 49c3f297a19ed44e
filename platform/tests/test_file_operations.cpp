/*
 * Checks the file helpers against real files in temporary folders: path text handling, masks and
 * listing order, folder walks, copying, moving and deleting, free names, locks, file times and
 * environment variables. The pure text helpers run from tables of inputs and expected results. The
 * walk and copy tests share a fixture that builds a small tree with mixed-case names, a dot-folder
 * and a symbolic link, and each test gets a tree of its own. Tests that depend on what the file
 * system supports ask it first and skip those checks otherwise.
 */
#include "platform/file_operations.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

#include "platform/exception.h"
#include "platform/registry.h"
#include "testing/scripted_prompts.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

using orb::testing::ReadFileBytes;
using orb::testing::ScopedEnv;
using orb::testing::TempDir;

// Path functions work on the last component only: the dot in "/d.x/trip" belongs to a folder, so
// the extension is empty. The root keeps its slash when delimiters are removed, since an empty
// text would no longer name it.
TEST(FileOperations, PathTexts) {
  struct Case {
    std::string (*fn)(std::string_view);
    const char* in;
    const char* out;
  } cases[] = {
      {IncludePathDelimiter, "", ""},
      {IncludePathDelimiter, "/data", "/data/"},
      {IncludePathDelimiter, "/data/", "/data/"},
      {ExcludePathDelimiter, "/data/", "/data"},
      {ExcludePathDelimiter, "/", "/"},
      {ExcludePathDelimiter, "a/", "a"},
      {ExcludePathDelimiter, "", ""},
      {ExtractParentDir, "/data/trips/", "/data"},
      {ExtractParentDir, "/data/trips", "/data"},
      {ExtractParentDir, "/data", "/"},
      {ExtractParentDir, "trips", "trips"},
      {ExtractFileExt, "/d.x/trip.orbsn", ".orbsn"},
      {ExtractFileExt, "/d.x/trip", ""},
      {ExtractFileExt, "a.tar.gz", ".gz"},
      {ExtractFileName, "/d/trip.orb", "trip.orb"},
      {ExtractFilePath, "/d/trip.orb", "/d/"},
      {ExtractFileDir, "/d/trip.orb", "/d"},
      {ExtractFileDir, "/trip.orb", "/"},
      {FileNameWithoutExt, "/d.x/trip.2024.orb", "trip.2024"},
      {FileNameWithoutExt, "/d.x/trip", "trip"},
      {ReplaceBadFileChars, "a:b?c", "a_b_c"},
      {ReplaceBadFileChars, "\"*/:<>?\\|Ок", "_________Ок"},
      {ReplaceBadFileChars, "A\r\nB\tC\x7f", "A__B_C_"},
      {MakeValidFileName, "/data/Маршрут: 1/2?.orb", "/data/Маршрут: 1/2_.orb"},
      {RemoveBracketed, "trip (12,345 км).orbsn", "trip .orbsn"},
      {RemoveBracketed, "a)b(c", "a)b(c"},
      {RemoveBracketed, "a(b", "a(b"},
      {RemoveBracketed, "(x)(y)", "(y)"},
      {RemoveBlanks, " 12 км\t+\r\n5 ", "12км+5"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.fn(c.in), c.out) << c.in;
  EXPECT_EQ(ChangeFileExt("/d/a.orb", ".orb0"), "/d/a.orb0");
  EXPECT_EQ(JoinPath("/d", "a.orb"), "/d/a.orb");
  EXPECT_EQ(JoinPath("/d/", "a.orb"), "/d/a.orb");
  EXPECT_EQ(JoinPath("", "a.orb"), "a.orb");
  // An absolute second part replaces the first instead of being appended to it.
  EXPECT_EQ(JoinPath("/d", "/e/a.orb"), "/e/a.orb");
  // The character is given as a code point and removed as a whole; к takes two bytes in UTF-8, and
  // м, which shares its first byte, must survive.
  EXPECT_EQ(RemoveChar("1 км 2 км", U'к'), "1 м 2 м");
}

TEST(FileOperations, ExtractNumberCountsCharacters) {
  // On input, start is the number of characters to pass over; on output, first and last are
  // 1-based positions. In "км12," with start 1 the digits are characters 3 and 4, although they
  // are bytes 5 and 6. A number must be followed by another character: "km12" fails with first set
  // to 3 and last to 0.
  struct Case {
    const char* text;
    int start;
    bool ok;
    int first, last, value;
  } cases[] = {
      {"km12,", 1, true, 3, 4, 12},   {"km12", 1, false, 3, 0, 0},   {"км12,", 1, true, 3, 4, 12},
      {"12км+345м", 3, true, 6, 8, 345}, {"abc", 1, false, 0, 0, 0},  {"7,", 0, true, 1, 1, 7},
      {"1,23,", 2, true, 3, 4, 23},
  };
  for (const auto& c : cases) {
    // Starting last at -1 shows that a failed call really writes 0 there. The value is compared
    // only after success.
    int first = c.start, last = -1, value = 0;
    EXPECT_EQ(ExtractNumber(c.text, first, last, value), c.ok) << c.text;
    EXPECT_EQ(first, c.first) << c.text;
    EXPECT_EQ(last, c.last) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(FileOperations, FormatOrdinateKMPK) {
  struct Case {
    double x;
    const char *a, *b, *c, *text;
  } cases[] = {
      {12.345, "", "", "км", "13км4п+45"}, {12.345, "", "", ",", "13,4п+45"},
      {12.3999, "", "", "км", "13км4п+100"}, {0.0, "", "", "км", "1км1п+0"},
      {12.345, " ", " ", "км", "13 км 4 п + 45"}, {-1.25, "", "", ",", "0,-1п+-50"},
      {-0.04, "", "", "км", "1км1п+-40"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatOrdinateKMPK(c.x, c.a, c.b, c.c), c.text) << c.x;
}

TEST(FileOperations, MasksAndListingOrder) {
  struct Case {
    const char *name, *mask;
    bool match;
  } cases[] = {
      {"trip.orb", "*.orb", true},       {"TRIP.ORB", "*.orb", true},      {"trip.orbsn", "*.orb", false},
      {"trip.orb0", "*.orb?", true},     {"trip.orb", "*.orb?", false},    {"Поездка.ORB", "поездка.*", true},
      {"noext", "*.*", true},            {"noext", "noext.*", true},       {"noext", "*.", true},
      {"a.b", "*.", false},              {"a[1].orb", "a[1].orb", true},   {"abcb", "*b", true},
      {"ab", "a?b", false},              {"", "*", true},
  };
  // Case is ignored for Cyrillic too, a question mark stands for exactly one character, and square
  // brackets are literal. "*.*" also takes names without a dot, while "*." takes only those. For
  // "abcb" and "*b" the star must reach past the first b, or the match would fail.
  for (const auto& c : cases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " " << c.mask;
  std::vector<std::string> names = {"b", "_x", "Я", "A", "a", "ё", "10", "9"};
  // std::sort may reorder elements that compare equal, so "A" and "a" need a definite order
  // between them for this result to be repeatable.
  std::sort(names.begin(), names.end(), [](auto& x, auto& y) { return CompareFileNames(x, y) < 0; });
  EXPECT_EQ(names, (std::vector<std::string>{"10", "9", "A", "a", "b", "_x", "ё", "Я"}));
}

class FileTree : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"b.orb", "A.ORB", "c.txt", "sub1/x.orb", "sub1/deep/y.orb", "Sub2/z.Orb", ".dot/h.orb",
                          "outside/keep.orb"})
      dir.Write(std::string("t/") + f, "data");
    std::filesystem::create_directory_symlink(dir / "t" / "outside", dir / "t" / "link");
    // This folder's name fits the file mask, so a walk that did not check the entry type would
    // report it as a file.
    std::filesystem::create_directory(dir / "t" / "sub1" / "folder.orb");
    top = (dir / "t").string();
  }
  // Collects the paths in the order the walk reports them; the expected lists show that they are
  // relative to top.
  std::vector<std::string> Walk(std::uint8_t flags) {
    std::vector<std::string> seen;
    ForEachFile(top, "*.orb", flags, [&](const std::string& p) { seen.push_back(p); });
    return seen;
  }
  TempDir dir;
  std::string top;
};

TEST_F(FileTree, WalksOneLevelDeepSortedWithoutDotFoldersOrLinks) {
  using V = std::vector<std::string>;
  // Flags 1 gives the top folder's files and then those of its direct subfolders, so
  // sub1/deep/y.orb is too deep. Adding 2 keeps to the top folder, and without 1 the top folder's
  // own files are left out. Flag 4 reports the subfolders themselves, without applying the mask to
  // their names.
  EXPECT_EQ(Walk(1), (V{"A.ORB", "b.orb", "outside/keep.orb", "sub1/x.orb", "Sub2/z.Orb"}));
  EXPECT_EQ(Walk(3), (V{"A.ORB", "b.orb"}));
  EXPECT_EQ(Walk(0), (V{"outside/keep.orb", "sub1/x.orb", "Sub2/z.Orb"}));
  EXPECT_EQ(Walk(4), (V{"outside", "sub1", "Sub2"}));
  EXPECT_EQ(Walk(5), (V{"outside", "sub1", "Sub2"}));
  // Only bare names are joined, still in walk order: keep.orb stands before x.orb because its
  // folder, outside, sorts before sub1.
  EXPECT_EQ(FindFilesCommaText(top, "*.orb", 1), "A.ORB,b.orb,keep.orb,x.orb,z.Orb");
  EXPECT_EQ(FindFilesCommaText(top + "/", "*.*", 3), "A.ORB,b.orb,c.txt");
  EXPECT_EQ(FindFilesCommaText(top + "/missing", "*.*", 1), "");
  // A folder marked hidden is skipped like a dot-folder (where the file system keeps marks).
  if (SetFileHidden(top + "/outside", true)) {
    EXPECT_TRUE(FileHidden(top + "/outside"));
    EXPECT_EQ(Walk(4), (V{"sub1", "Sub2"}));
    EXPECT_TRUE(SetFileHidden(top + "/outside", false));
    // Clearing a mark that is already gone also counts as success.
    EXPECT_TRUE(SetFileHidden(top + "/outside", false));
    EXPECT_EQ(Walk(4), (V{"outside", "sub1", "Sub2"}));
  }
  // A callback's exception reaches the caller.
  EXPECT_THROW(ForEachFile(top, "*", 1, [](const std::string&) { throw Exception("stop"); }), Exception);
}

// The calibration list and the raw file sets collect their files through a
// method of their own: the top folder only (flags 3), or one level deeper.
TEST_F(FileTree, AnObjectsMethodGetsTheWalk) {
  struct Collector {
    std::vector<std::string> names;
    void Add(const std::string& path) { names.push_back(path); }
  } top3, all;
  // The object is passed by reference, so the names gathered by its method can be read after the
  // call.
  ForEachFileEvent(top, "*.orb", 3, top3, &Collector::Add);
  EXPECT_EQ(top3.names, (std::vector<std::string>{"A.ORB", "b.orb"}));
  ForEachFileEvent(top, "*.orb", 1, all, &Collector::Add);
  EXPECT_EQ(all.names, Walk(1));
}

TEST_F(FileTree, FindFirstFileNameWantsTheExactExtension) {
  dir.Write("s/x.orbsnbak", "");
  dir.Write("s/X.ORBSN", "");
  // Neither file qualifies: one has a longer extension and the other differs in case, which
  // matters here although MatchesMask ignores it.
  EXPECT_EQ(FindFirstFileName((dir / "s").string(), "*.orbsn"), "");
  dir.Write("s/trip.orbsn", "");
  EXPECT_EQ(FindFirstFileName((dir / "s").string(), "*.orbsn"), "trip.orbsn");
  EXPECT_EQ(FindFirstFileName((dir / "s").string(), "*.orbsnbak"), "x.orbsnbak");
}

TEST_F(FileTree, SizeCopyMoveDelete) {
  // Three files of four bytes lie directly in the top folder. The five below it add 20, and
  // following the link would count keep.orb twice.
  EXPECT_EQ(FolderSize(top, false), 12);
  EXPECT_EQ(FolderSize(top, true), 12 + 5 * 4);  // all depths and the dot-folder count, the link does not

  std::string copies = (dir / "copies").string();
  EXPECT_TRUE(ShellCopyFiles(top + "/*.orb", copies));
  EXPECT_EQ(FindFilesCommaText(copies, "*", 1), "A.ORB,b.orb");
  // A mask that matches nothing is reported as a failure, not as an empty success.
  EXPECT_FALSE(ShellCopyFiles(top + "/*.none", copies));
  EXPECT_TRUE(ShellCopyFiles(top + "/sub1", copies));  // into the existing folder
  EXPECT_EQ(ReadFileBytes(dir / "copies" / "sub1" / "deep" / "y.orb"), "data");
  // The target does not exist yet, so it is taken as the new file's name, whereas sub1 above went
  // inside an existing folder.
  EXPECT_TRUE(ShellCopyFiles(top + "/c.txt", copies + "/c2.txt"));
  EXPECT_TRUE(FilesEqual(top + "/c.txt", copies + "/c2.txt"));
  // One file has the same length but another last byte, the other begins with the same four bytes
  // and goes on, so both content and length must be compared.
  dir.Write("copies/other.txt", "dat!");
  dir.Write("copies/longer.txt", "data!");
  EXPECT_FALSE(FilesEqual(top + "/c.txt", copies + "/other.txt"));
  EXPECT_FALSE(FilesEqual(top + "/c.txt", copies + "/longer.txt"));
  EXPECT_THROW(FilesEqual(top + "/c.txt", copies + "/missing"), Exception);

  EXPECT_TRUE(MoveFileTo(copies + "/c2.txt", copies + "/other.txt"));  // replaces
  EXPECT_EQ(ReadFileBytes(dir / "copies" / "other.txt"), "data");
  // The earlier move took c2.txt away, so there is no source left and the result is false, not an
  // exception.
  EXPECT_FALSE(MoveFileTo(copies + "/c2.txt", copies + "/x.txt"));

  // Deleting never reaches through a symbolic link.
  EXPECT_TRUE(DeleteFolder(top + "/"));
  EXPECT_FALSE(std::filesystem::exists(top));
  EXPECT_TRUE(DeleteFolder((dir / "copies").string()));
  dir.Write("kept/keep.orb", "data");
  dir.Write("victim/a.orb", "x");
  std::filesystem::create_directory_symlink(dir / "kept", dir / "victim" / "link");
  EXPECT_TRUE(DeleteFolder((dir / "victim").string()));
  EXPECT_EQ(ReadFileBytes(dir / "kept" / "keep.orb"), "data");
  // A folder that does not exist counts as deleted, but the root and an empty path are refused.
  EXPECT_TRUE(DeleteFolder((dir / "nothing").string()));
  EXPECT_FALSE(DeleteFolder("/"));
  EXPECT_FALSE(DeleteFolder(""));
}

TEST(FileOperations, UniqueFileName) {
  TempDir dir;
  std::string trip = (dir / "trip.txt").string();
  EXPECT_EQ(UniqueFileName(trip), trip);
  dir.Write("trip.txt", "");
  // The plain name counts as the first, so numbering starts at 2 unless the caller passes another
  // start.
  EXPECT_EQ(UniqueFileName(trip), (dir / "trip(2).txt").string());
  dir.Write("trip(2).txt", "");
  EXPECT_EQ(UniqueFileName(trip), (dir / "trip(3).txt").string());

  // Numbers from 1, before the extension the caller names (here two dots).
  std::string log = (dir / "trip.orb.rtf").string();
  EXPECT_EQ(UniqueFileName(log, ".orb.rtf", 1), log);
  dir.Write("trip.orb.rtf", "");
  EXPECT_EQ(UniqueFileName(log, ".orb.rtf", 1), (dir / "trip(1).orb.rtf").string());
  dir.Write("trip(1).orb.rtf", "");
  EXPECT_EQ(UniqueFileName(log, ".orb.rtf", 1), (dir / "trip(2).orb.rtf").string());
}

TEST(FileOperations, ExistenceAndForcedFolders) {
  TempDir dir;
  const std::string file = dir.Write("f.orb", "x").string();
  const std::string deep = (dir / "a" / "b" / "c").string();
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(DirectoryExists(file));
  EXPECT_TRUE(DirectoryExists(dir.Str()));
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(DirectoryExists(""));
  EXPECT_FALSE(FileExists(deep));

  EXPECT_TRUE(ForceDirectories(deep));
  EXPECT_TRUE(DirectoryExists(deep));
  EXPECT_TRUE(ForceDirectories(deep));  // already there
  // A regular file stands where a parent folder is needed; this gives false and not an exception.
  EXPECT_FALSE(ForceDirectories(file + "/sub"));  // under a file
  EXPECT_FALSE(ForceDirectories(""));

  // A broken symbolic link exists as itself; a link to a folder is a folder.
  std::filesystem::create_symlink(dir / "missing", dir / "broken");
  std::filesystem::create_directory_symlink(deep, dir / "linked");
  EXPECT_TRUE(FileExists((dir / "broken").string()));
  EXPECT_FALSE(DirectoryExists((dir / "broken").string()));
  EXPECT_TRUE(DirectoryExists((dir / "linked").string()));
}

TEST(FileOperations, FileInUse) {
  TempDir dir;
  auto file = dir.Write("f.orb", "x").string();
  // A missing file is reported as in use, so a false result also tells that the file is there.
  EXPECT_TRUE(FileInUse((dir / "missing").string()));
  EXPECT_FALSE(FileInUse(file));
  int other = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  // A flock lock belongs to the open file description, so this second open conflicts with one made
  // by FileInUse even within the same process. A shared lock is enough to be noticed.
  ASSERT_EQ(::flock(other, LOCK_SH), 0);  // another holder's lock
  EXPECT_TRUE(FileInUse(file));
  ::flock(other, LOCK_UN);
  // Merely open elsewhere: seen where the file system grants leases.
  int probe = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  // The trial lease is given back and the probe closed, so that other, now unlocked, is the only
  // one of the two still open for the check below.
  bool leases = ::fcntl(probe, F_SETLEASE, F_RDLCK) == 0;
  if (leases) ::fcntl(probe, F_SETLEASE, F_UNLCK);
  ::close(probe);
  if (leases) {
    EXPECT_TRUE(FileInUse(file));
  }
  ::close(other);
  EXPECT_FALSE(FileInUse(file));
}

TEST(FileOperations, FileDateTimeIsLocalTime) {
  // POSIX zone texts give the offset to add to local time to reach UTC, which is why a zone east
  // of it carries a minus sign.
  ScopedEnv tz("TZ", "UTC-3");  // three hours east of UTC
  ::tzset();
  TempDir dir;
  auto file = dir.Write("f", "").string();
  // The first entry is the access time, left unchanged by UTIME_OMIT; the second sets the
  // modification time.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1704067200 + 1, 500000000}};  // 2024-01-01 00:00:01.5 UTC
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  // The tolerance is in days, about 0.09 ms, so a result that lost the half second would fail.
  EXPECT_NEAR(GetFileDateTime(file), EncodeDateTime(2024, 1, 1, 3, 0, 1, 500), 1e-9);
  EXPECT_THROW(GetFileDateTime((dir / "missing").string()), EConvertError);
}

TEST(FileOperations, EnvironmentAndFolderChoice) {
  TempDir dir;
  ScopedEnv root("ORB_ROOT", dir.Path().string());
  ScopedEnv fb("FIREBIRD", "/old/firebird");
  EXPECT_EQ(GetEnvVar("ORB_NO_SUCH_VARIABLE_HERE"), "");
  EXPECT_EQ(GetEnvVar("FIREBIRD"), "/old/firebird");
  // A machine variable goes into the store and into this process.
  EXPECT_TRUE(SetMachineEnvVar("FIREBIRD", "/opt/orb/firebird/"));
  EXPECT_EQ(GetEnvVar("FIREBIRD"), "/opt/orb/firebird/");
  TRegistryStore reg;
  ASSERT_TRUE(reg.OpenKey(MachineEnvironmentKey, false));
  EXPECT_EQ(reg.ReadString("FIREBIRD"), "/opt/orb/firebird/");
  // With a store file named explicitly, the value goes there and the default store keeps its old
  // one, but the process variable changes all the same.
  TRegistryStore other(dir.Path() / "other.ini");
  EXPECT_TRUE(SetMachineEnvVar("FIREBIRD", "", other.FileName()));
  ASSERT_TRUE(other.OpenKey(MachineEnvironmentKey, false));
  EXPECT_EQ(other.ReadString("FIREBIRD"), "");
  EXPECT_EQ(reg.ReadString("FIREBIRD"), "/opt/orb/firebird/");
  // Names the environment cannot hold, and a store that cannot be written.
  EXPECT_FALSE(SetMachineEnvVar("A=B", "x"));
  EXPECT_FALSE(SetMachineEnvVar("", "x"));
  const auto blocker = dir.Write("blocker", "");  // a file where the store's folder would be
  // The store write fails here, and the process variable must then stay empty instead of becoming
  // x.
  EXPECT_FALSE(SetMachineEnvVar("FIREBIRD", "x", blocker / "r.ini"));
  EXPECT_EQ(GetEnvVar("FIREBIRD"), "");  // as the last successful write left it

  ScriptedPrompts prompts;
  // The answer has to be queued before the dialog is asked for; the start folder then shows up as
  // the text of the last prompt.
  prompts.QueueFolder(std::string("/data"));
  std::string folder;
  EXPECT_TRUE(SelectFolderDialog(prompts, "Каталог", folder, "/home"));
  EXPECT_EQ(folder, "/data");
  EXPECT_EQ(prompts.Last().text, "/home");
  EXPECT_EQ(FindAssociatedExe((dir / "missing.pdf").string(), ""), "");
}

}  // namespace
}  // namespace orb
