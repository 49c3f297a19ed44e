// The database engine's failures as the editor tells them: a damaged file
// (pages in its middle overwritten) never looks empty (its failure reaches
// the user in Russian, naming the file, and no "В текущей БД нет веток!" is
// offered); a content module the engine cannot load is named with the place
// it goes.
#include <gtest/gtest.h>

#include <QListWidget>
#include <string>

#include "editor/app/tests/main_window_fixture.h"
#include "testing/firebird.h"

namespace orb::apptest {
namespace {

namespace fs = std::filesystem;

class DamagedDatabaseTest : public MainWindowTest {
 protected:
  void MoreBranches() override {
    // Enough rows that the catalogue's tables fill pages of their own.
    for (int i = 0; i < 40; ++i)
      StoreBranch({{"Станция " + std::to_string(2 * i), 100.0 + 10 * i}, {"Станция " + std::to_string(2 * i + 1), 105.0 + 10 * i}},
                  1, 1, 7);
  }
};

TEST_F(DamagedDatabaseTest, TheEngineFailureIsToldAndNothingIsShownAsEmpty) {
  ASSERT_TRUE(testing::DamageMiddlePages(db_));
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
  }
  EXPECT_TRUE(told) << all;
  for (int i = 0; i < w.CatalogueList()->count(); ++i)
    EXPECT_NE(w.CatalogueList()->item(i)->text().toStdString(), "В текущей БД нет веток!");
}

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

}  // namespace
}  // namespace orb::apptest
