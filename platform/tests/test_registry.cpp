/*
 * Checks a store of keys and values kept in an ini file below the OrbRoot folder. A TRegistryStore
 * opens a key, then reads, writes and deletes values in it until CloseKey. Separate store objects
 * share their data only through the file, which the last test puts under concurrent writers. The
 * store tests work in a temporary folder.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "testing/temp_dir.h"

namespace orb {
namespace {

using namespace orb::testing;

TEST(OrbRoot, ComesFromTheEnvironmentOrTheHomeFolder) {
  {
    ScopedEnv root("ORB_ROOT", "/srv/orb-test");
    EXPECT_EQ(OrbRoot(), std::filesystem::path("/srv/orb-test"));
  }
  ScopedEnv root("ORB_ROOT", "");
  ScopedEnv home("HOME", "/home/somebody");
  EXPECT_EQ(OrbRoot(), std::filesystem::path("/home/somebody/.local/share/orb"));
}

TEST(RegistryStore, KeysValuesAndTheOldKeyMove) {
  TempDir dir;
  ScopedEnv root("ORB_ROOT", (dir / "root").string());
  TRegistryStore reg;
  EXPECT_EQ(reg.FileName(), dir / "root" / "registry.ini");

  // An old key with a value, moved to the new place as the data module does it.
  ASSERT_TRUE(reg.OpenKey("\\Software\\ORBBD\\", true));
  reg.WriteString("BDPath", "localhost:/data/ORBRTBD.FDB");
  reg.CloseKey();
  EXPECT_TRUE(reg.KeyExists("\\Software"));  // a parent of an existing key
  EXPECT_FALSE(reg.KeyExists("\\Software\\ORB\\ORB ALS\\ORBBD\\"));
  // Key and value names are found whatever their case: BDPath under ORBBD is read back here in
  // lower case.
  ASSERT_TRUE(reg.OpenKey("\\software\\orbbd", false));
  std::string old = reg.ReadString("bdpath");
  reg.CloseKey();
  EXPECT_TRUE(reg.DeleteKey("\\Software\\ORBBD\\"));
  EXPECT_FALSE(reg.KeyExists("\\Software\\ORBBD"));
  EXPECT_FALSE(reg.OpenKey("\\Software\\ORB\\ORB ALS\\ORBBD\\", false));
  ASSERT_TRUE(reg.OpenKey("\\Software\\ORB", true));
  ASSERT_TRUE(reg.OpenKey("ORB ALS/ORBBD", true));  // relative to the open key
  EXPECT_EQ(reg.CurrentPath(), "Software\\ORB\\ORB ALS\\ORBBD");
  reg.WriteString("BDPath", old);

  // A second store object sees what the first wrote.
  TRegistryStore other;
  ASSERT_TRUE(other.OpenKey("\\SOFTWARE\\ORB\\ORB ALS\\ORBBD", false));
  EXPECT_EQ(other.ReadString("BDPath"), "localhost:/data/ORBRTBD.FDB");
  EXPECT_EQ(other.ReadString("Missing"), "");
  // A missing number or flag throws, unlike the missing string just above, so callers cannot
  // mistake absence for 0 or false.
  EXPECT_THROW(other.ReadInteger("ClientsCount"), ERegistryException);
  EXPECT_THROW(other.ReadBool("UseLocalHost"), ERegistryException);
  other.WriteBool("UseLocalHost", true);
  other.WriteInteger("ClientsCount", -3);
  EXPECT_THROW(other.ReadInteger("BDPath"), ERegistryException);  // not an integer
  // reg opened its key before other wrote these values, yet it sees them, so a store must not
  // answer from a copy made when the key was opened.
  EXPECT_TRUE(reg.ReadBool("UseLocalHost"));
  EXPECT_EQ(reg.ReadInteger("ClientsCount"), -3);
  EXPECT_TRUE(reg.DeleteValue("ClientsCount"));
  EXPECT_FALSE(reg.ValueExists("ClientsCount"));
  EXPECT_FALSE(reg.DeleteValue("ClientsCount"));
  // The whole file is compared. Names keep the case they were created with although other opened
  // the key in capitals, true is stored as 1, and the deleted key and the deleted ClientsCount
  // leave no trace.
  EXPECT_EQ(ReadFileBytes(reg.FileName()),
            "[Software\\ORB]\r\n[Software\\ORB\\ORB ALS\\ORBBD]\r\nBDPath=localhost:/data/ORBRTBD.FDB\r\nUseLocalHost=1\r\n");

  reg.CloseKey();
  EXPECT_THROW(reg.WriteString("x", "y"), ERegistryException);
}

TEST(RegistryStore, SharedCounterLosesNoChangeUnderConcurrentWriters) {
  TempDir dir;
  auto file = dir / "registry.ini";
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      TRegistryStore reg(file);  // own object: only the file lock keeps the writers apart
      reg.OpenKey("\\Software\\ORB", true);
      // The read, the change and the write have to be one step under the lock; a separate read and
      // write would let two threads store the same next number. Four threads with 25 additions
      // each must give exactly 100, the first one starting from an absent value taken as 0.
      for (int i = 0; i < 25; ++i) reg.ModifyInteger("ClientsCount", [](std::optional<int> v) { return v.value_or(0) + 1; });
    });
  for (auto& t : threads) t.join();
  TRegistryStore reg(file);
  ASSERT_TRUE(reg.OpenKey("\\Software\\ORB", false));
  EXPECT_EQ(reg.ReadInteger("ClientsCount"), 100);
}

}  // namespace
}  // namespace orb
