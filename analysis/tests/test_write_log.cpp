/*
 * Checks cWRLog against files in a temporary folder: switched off it leaves the disk alone,
 * switched on it empties its file and then appends lines, and a folder it cannot write to raises
 * EWriteLogError.
 */
#include "analysis/write_log.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/temp_dir.h"

namespace orb::analysis {
namespace {

TEST(LoadLog, OffByDefaultTouchesNothing) {
  EXPECT_FALSE(WriteLogEnabled);
  testing::TempDir dir;
  // Old content makes a truncation by the constructor show, not just a stray write.
  dir.Write("LoadORB.txt", "old");
  cWRLog log("LoadORB", WriteLogEnabled, dir.Str());
  log.Writelogfile("line");
  EXPECT_EQ(testing::ReadFileBytes(dir / "LoadORB.txt"), "old");
  EXPECT_EQ(log.LogFileName(), "");
  cWRLog other("Other", false, dir.Str());
  other.Writelogfile("x");
  EXPECT_FALSE(std::filesystem::exists(dir / "Other.txt"));
}

TEST(LoadLog, OnEmptiesTheLogAndAppendsLines) {
  testing::TempDir dir;
  dir.Write("LoadORB.txt", "from the last load\r\n");
  cWRLog log("LoadORB", true, dir.Str());
  EXPECT_EQ(log.LogFileName(), (dir / "LoadORB.txt").string());
  // Read before any line is written, so the constructor itself must do the emptying.
  EXPECT_EQ(testing::ReadFileBytes(dir / "LoadORB.txt"), "");
  for (const char* s : {"14.12.2026", "N:0  RC: 1П , ImpEnd: 0000001F", "N:1  RC: 2П , ImpEnd: 000000A0",
                        "N:2  RC: 3П , ImpEnd: 00000100"}) {
    log.Writelogfile(s);
  }
  // The log object is still alive here, so lines must reach the file without waiting for its
  // destructor.
  EXPECT_EQ(testing::ReadFileBytes(dir / "LoadORB.txt"),
            "14.12.2026\r\nN:0  RC: 1П , ImpEnd: 0000001F\r\nN:1  RC: 2П , ImpEnd: 000000A0\r\n"
            "N:2  RC: 3П , ImpEnd: 00000100\r\n");
}

TEST(LoadLog, UnwritableFolderRaises) {
  EXPECT_THROW(cWRLog("LoadORB", true, "/nonexistent-folder/x"), EWriteLogError);
}

}  // namespace
}  // namespace orb::analysis
