/*
 * Checks the size limit, encoding and error handling of the log file kept by cGlobalLog. A file
 * above 102400 bytes is emptied, both at creation and before a later write; otherwise lines are
 * appended. Failing to create the log raises an error, while a failed write passes silently. Each
 * test has its own folder, where Fill prepares an old log before the object is made and Read
 * returns the raw bytes.
 */
#include "media/global_log.h"

#include <unistd.h>

#include "media/media_errors.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace orb {
namespace {

namespace fs = std::filesystem;

class MediaGlobalLog : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("orb_log_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / cGlobalLog::FileName).string();
  }
  void TearDown() override { fs::remove_all(dir_); }
  // The stream is a temporary, closed at the end of the statement, so the bytes are on disk before
  // a log opens the file.
  void Fill(std::size_t n) { std::ofstream(path_, std::ios::binary) << std::string(n, 'x'); }
  std::string Read() {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  fs::path dir_;
  std::string path_;
};

TEST_F(MediaGlobalLog, LogOverTheLimitIsEmptiedAtCreation) {
  Fill(102401);
  cGlobalLog log(true, path_);
  EXPECT_EQ(fs::file_size(path_), 0u);
  log.Writelogfile("a");
  EXPECT_EQ(Read(), "a\r\n");
}

TEST_F(MediaGlobalLog, LogAtTheLimitIsKeptAndAppended) {
  Fill(102400);
  cGlobalLog log(true, path_);
  log.Writelogfile("конец");
  std::string text = Read();
  ASSERT_EQ(text.size(), 102400u + 5 + 2);
  // Code page 1251, one byte per letter, CR LF line end.
  EXPECT_EQ(text.substr(102400), "\xEA\xEE\xED\xE5\xF6\r\n");
}

TEST_F(MediaGlobalLog, LogThatGrowsPastTheLimitDuringARunRestarts) {
  cGlobalLog log(true, path_);
  std::string line(1000, 'y');
  for (int i = 0; i < 103; ++i) log.Writelogfile(line);  // 103 × 1002 bytes
  EXPECT_GT(fs::file_size(path_), 102400u);
  log.Writelogfile("next");
  EXPECT_EQ(Read(), "next\r\n");
}

TEST_F(MediaGlobalLog, DisabledLogCreatesNoFile) {
  cGlobalLog log(false, path_);
  log.Writelogfile("text");
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(MediaGlobalLog, WriteErrorsAreSwallowed) {
  cGlobalLog log(true, path_);
  fs::remove_all(dir_);  // the folder vanishes under the log
  EXPECT_NO_THROW(log.Writelogfile("lost"));
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(MediaGlobalLog, CreationFailureIsRaised) {
  // Folders cannot be made under /proc, even by root, so this fails for every user.
  EXPECT_THROW(cGlobalLog(true, "/proc/no/such/dir/" + std::string(cGlobalLog::FileName)), EGlobalLogError);
}

}  // namespace
}  // namespace orb
