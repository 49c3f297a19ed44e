// The database engine's failures as the editor tells them: a damaged file
// (pages in its middle overwritten) never looks empty (its failure reaches
// the user in Russian, naming the file, and no "В текущей БД нет веток!" is
// offered); a content module the engine cannot load is named with the place
// it goes.
#include <gtest/gtest.h>

#include <QListWidget>
#include <string>

#include "editor/app/tests/main_window_fixture.h"
#include "platform/named_lock.h"
#include "platform/user_messages.h"
#include "testing/firebird.h"

namespace orb::apptest {
namespace {

namespace fs = std::filesystem;

// Pages in the middle overwritten (true), or the file cut to half its length
// (a copy that broke off): either is a damaged file, never a lost server.
class DamagedDatabaseTest : public MainWindowTest, public ::testing::WithParamInterface<bool> {
 protected:
  void MoreBranches() override {
    // Enough rows that the catalogue's tables fill pages of their own.
    for (int i = 0; i < 40; ++i)
      StoreBranch({{"Станция " + std::to_string(2 * i), 100.0 + 10 * i}, {"Станция " + std::to_string(2 * i + 1), 105.0 + 10 * i}},
                  1, 1, 7);
  }
};

TEST_P(DamagedDatabaseTest, TheEngineFailureIsToldAndNothingIsShownAsEmpty) {
  if (GetParam()) {
    ASSERT_TRUE(testing::DamageMiddlePages(db_));
  } else {
    const auto size = std::filesystem::file_size(db_);
    std::filesystem::resize_file(db_, size / 2);
  }
  prompts_.SetDefaultAnswer(TPromptResult::Ignore);  // a refused connection: "Пропустить"
  TEditorMainWindow w(options_);
  w.resize(1200, 800);
  w.show();
  w.Start();
  bool told = false;
  std::string all;
  for (const auto& r : prompts_.Records()) {
    const std::string& text = r.text;
    all += r.caption + ": " + text + "\n";
    if (text.find("Файл БД " + db_ + " повреждён") != std::string::npos) told = true;
    EXPECT_EQ(text.find("page"), std::string::npos) << text;
    EXPECT_EQ(text.find("Потеряно соединение"), std::string::npos) << text;
  }
  EXPECT_TRUE(told) << all;
  for (int i = 0; i < w.CatalogueList()->count(); ++i)
    EXPECT_NE(w.CatalogueList()->item(i)->text().toStdString(), "В текущей БД нет веток!");
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedDatabaseTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "PagesOverwritten" : "CutInHalf"; });

// The branch content's procedure names a module the engine does not have:
// "Ошибка при загрузке ветки" names the module and where it goes, not the
// engine's words.
TEST_F(MainWindowTest, AMissingContentModuleIsNamedWithWhereItGoes) {
  {
    TdtmdlORB dm(TORBPro::orbproBDEditor);
    dm.Connect("SYSDBA");
    dbtest::MissTheContentModule(dm, "GET_BRANCH_CONTENT", "IN_BRANCH_KEY integer",
                                 "BRANCH_LINE_BLOB blob sub_type binary");
  }
  TEditorMainWindow w(options_);
  w.resize(1200, 800);
  w.show();
  EXPECT_NO_THROW(w.Start());
  bool told = false;
  std::string all;
  for (const auto& r : prompts_.Records()) {
    all += r.caption + ": " + r.text + "\n";
    if (r.caption == "Ошибка при загрузке ветки") {
      told = r.text.find("liborb_content.so") != std::string::npos &&
             r.text.find("plugins/udr") != std::string::npos;
      EXPECT_EQ(r.text.find("UDR module"), std::string::npos) << r.text;
    }
  }
  EXPECT_TRUE(told) << all;
}

// A second editor on the same install root: "Данное приложение уже подключено
// к БД!", "Пропустить", then "Открыть БД" of the same file and "Прервать":
// the previous file is tried once, its failure said in a box with OK alone,
// and the box does not come round again. Once the first editor has ended,
// the file opens.
TEST_F(MainWindowTest, EachButtonOfTheRefusedConnectionActsOnceAndTheUserCanLeave) {
  TNamedLock first(GetDMMutexName(TORBPro::orbproBDEditor));
  ASSERT_TRUE(first.TryTake());
  prompts_.SetDefaultAnswer(TPromptResult::Abort);  // what the loop met: "Прервать" again and again
  prompts_.QueueAnswer(TPromptResult::Ignore);
  TEditorMainWindow w(options_);
  ASSERT_NO_FATAL_FAILURE(ShowStarted(w));
  ASSERT_EQ(prompts_.Count(), 1u);
  EXPECT_NE(prompts_.Last().text.find("Данное приложение уже подключено к БД!"), std::string::npos);
  const std::string name = w.DataModule()->DataBaseName();
  auto openAndApply = [] {
    WhenShown<TPathDialog>([](TPathDialog* d) {
      for (auto* b : d->findChildren<QPushButton*>())
        if (b->text() == "Применить") b->click();
    });
  };
  openAndApply();
  w.Action("Открыть БД")->trigger();
  ASSERT_EQ(prompts_.Count(), 3u) << prompts_.Last().text;
  EXPECT_NE(prompts_.Records()[1].text.find("для восстановления предыдущего файла БД нажмите \"Прервать\""),
            std::string::npos);
  EXPECT_EQ(prompts_.Last().buttons, TPromptButtons::Ok);
  EXPECT_NE(prompts_.Last().text.find("Данное приложение уже подключено к БД!"), std::string::npos);
  EXPECT_EQ(w.DataModule()->DataBaseName(), name);
  EXPECT_FALSE(w.DataModule()->Connected());

  // The first editor ends: the same file opens.
  first.Release();
  openAndApply();
  w.Action("Открыть БД")->trigger();
  EXPECT_EQ(prompts_.Count(), 3u) << prompts_.Last().text;
  EXPECT_TRUE(w.DataModule()->Connected());
}

}  // namespace
}  // namespace orb::apptest
