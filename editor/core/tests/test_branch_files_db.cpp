// Branch files and session folders on an embedded database made by the test:
// a branch saved as a file and stored again from it, and a session deleted
// with its trip folder unless a file of the folder is held by another program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <deque>
#include <fstream>

#include "branches/branch_lines_catalogue.h"
#include "editor/core/tests/editor_db_fixture.h"
#include "editor/core/branch_files.h"
#include "editor/core/catalogue_view.h"

namespace orb {
namespace {

namespace fs = std::filesystem;
using dbtest::AnswerDialogs;
using dbtest::EditorDbTest;

class BranchFilesTest : public EditorDbTest {
 protected:
  void SetUp() override {
    EditorDbTest::SetUp();
    AddRoad(1, "Северная", {7});
    StoreBranch({{"Альфа", 10}, {"Бета", 12}}, 1, 1, 7);
    OpenCatalogue();
    files_ = std::make_unique<TBranchFiles>(dm_.get(), branches_, *c_, prompts_, dialogs_, Root());
  }
  void TearDown() override {
    files_.reset();
    EditorDbTest::TearDown();
  }
  // A session on an empty route whose trip folder is `folder`, made current.
  void CurrentSession(const fs::path& folder) {
    dm_->CreateSession(100, 101, "{G}", folder.string());
    branches_.ClearLines();
    dm_->FillSessions(branches_, false, false, false, -1, -1);
    ASSERT_EQ(branches_.SessionCount(), 1);
    branches_.OnLoadBranchData = nullptr;
    branches_.SelectSession(0);
  }

  AnswerDialogs dialogs_;
  std::unique_ptr<TBranchFiles> files_;
};

TEST_F(BranchFilesTest, ABranchSavedAsAFileAndStoredAgain) {
  branches_.SelectBranch(0);
  TBranchLine route(nullptr);
  route.SetBranchType(brtpRoute);
  route.RouteParams().Name = "A/B:C  ";
  EXPECT_EQ(ProposedLineFileName(route, "/x"), "/x/A_B_C.orbrt");

  fs::path file = Root() / "копия";  // typed without extension
  dialogs_.answers.push_back(file.string());
  std::string written = files_->SaveLineAs();
  EXPECT_EQ(written, file.string() + ".orbbr");
  ASSERT_TRUE(fs::exists(written));
  EXPECT_EQ(dialogs_.proposed.substr(dialogs_.proposed.size() - 6), ".orbbr");

  dialogs_.answers.push_back(written);
  int key = files_->LoadBranchFile();
  ASSERT_GT(key, 0);
  EXPECT_EQ(Count("BRANCH_LINES"), 2);
  ASSERT_NE(branches_.CurrentBranch(), nullptr);
  EXPECT_EQ(branches_.CurrentBranch()->ObjKey(), key);

  // A file that is no branch: the error box, nothing stored.
  fs::path bad = Root() / "bad.orbbr";
  std::ofstream(bad) << "not a branch";
  dialogs_.answers.push_back(bad.string());
  EXPECT_EQ(files_->LoadBranchFile(), -1);
  EXPECT_EQ(prompts_.Last().caption, "Загрузка ветки из файла в БД");
  EXPECT_EQ(Count("BRANCH_LINES"), 2);
}

TEST_F(BranchFilesTest, ASessionGoesWithItsFolderUnlessAFileIsHeld) {
  fs::path trip = Root() / "DataFiles" / "2024.05.01 10-00";
  fs::create_directories(trip / "deep" / "deeper");
  std::ofstream(trip / "a.orbsn") << "x";
  std::ofstream(trip / "deep" / "b.dat") << "x";
  CurrentSession(trip);

  // A file at depth 1 held by another program: nothing is deleted.
  int fd = ::open((trip / "deep" / "b.dat").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  EXPECT_FALSE(files_->DeleteSessionWithFolder());
  EXPECT_NE(prompts_.Last().text.find("занят другим приложением"), std::string::npos);
  EXPECT_EQ(Count("SESSIONS"), 1);
  EXPECT_TRUE(fs::exists(trip / "a.orbsn"));
  ::close(fd);

  EXPECT_TRUE(files_->DeleteSessionWithFolder());
  EXPECT_EQ(Count("SESSIONS"), 0);
  EXPECT_FALSE(fs::exists(trip));
  EXPECT_NE(prompts_.Last().text.find("удален."), std::string::npos) << prompts_.Last().text;
}

TEST_F(BranchFilesTest, OnlyATripFolderInADataFolderGoesWithItsSession) {
  // A damaged or foreign session may name any folder: one that holds no
  // trip's session file or results, the data folder itself, or a folder
  // outside the data folders (a home folder with a stray session file) stays.
  fs::path home = Root() / "home" / "user";
  fs::create_directories(home / "Документы");
  std::ofstream(home / "письмо.txt") << "x";
  std::ofstream(home / "забытый.orbsn") << "x";
  const fs::path data = Root() / "DataFiles";
  fs::path other = Root() / "trips" / "2024.05.01 09-00";
  fs::create_directories(other / "ORBResults");
  fs::create_directories(data / "2024.05.01 10-00" / "ORBResults");
  fs::create_directories(data / "пустой");
  for (const fs::path& folder : {home, data, data / "пустой", other}) {
    CurrentSession(folder);
    EXPECT_TRUE(files_->DeleteSessionWithFolder());
    EXPECT_EQ(Count("SESSIONS"), 0);
    EXPECT_TRUE(fs::exists(folder)) << folder;
    EXPECT_NE(prompts_.Last().text.find("Не удалось удалить каталог сеанса"), std::string::npos) << prompts_.Last().text;
  }
  EXPECT_TRUE(fs::exists(home / "письмо.txt"));
  EXPECT_TRUE(fs::exists(data / "2024.05.01 10-00" / "ORBResults"));
  // A trip folder with its results folder only (no session file yet) is taken.
  CurrentSession(data / "2024.05.01 10-00");
  EXPECT_TRUE(files_->DeleteSessionWithFolder());
  EXPECT_FALSE(fs::exists(data / "2024.05.01 10-00"));
  // The data folder the terminal's settings name is a data folder too.
  std::ofstream(Root() / "orbrecorder.ini") << "[Modes]\nPathDataFiles=" << (Root() / "trips").string() << "\n";
  CurrentSession(other);
  EXPECT_TRUE(files_->DeleteSessionWithFolder());
  EXPECT_FALSE(fs::exists(other));
}

TEST_F(BranchFilesTest, OnlyTheSessionsOwnRowGoes) {
  // The key names another trip's row (a session file of another database).
  CurrentSession(Root() / "нет такого");
  Exec("update SESSIONS set SN_GUID = '{H}'");
  EXPECT_TRUE(files_->DeleteSessionWithFolder());
  EXPECT_EQ(Count("SESSIONS"), 1);
}

TEST_F(BranchFilesTest, ASessionWhoseFolderIsGone) {
  fs::path trip = Root() / "нет такого";
  CurrentSession(trip);
  EXPECT_TRUE(files_->DeleteSessionWithFolder());
  EXPECT_EQ(Count("SESSIONS"), 0);
  const std::string& text = prompts_.Last().text;
  std::string tail = "\" удален из БД.\r\nКаталог сеанса \"" + trip.string() + "\" не найден!";
  EXPECT_EQ(text.rfind("Сеанс \"", 0), 0u) << text;
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

}  // namespace
}  // namespace orb
