// Qt speaks Russian in the three programs whatever the session's locale says:
// each program, started with LANG=C (LC_ALL and the rest unset), shows a file
// dialog with Russian captions, the type "Папка" and Russian dates, and its
// widgets write numbers with the decimal comma.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLocale>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/datetime.h"
#include "platform/process.h"
#include "testing/temp_dir.h"
#include "widgets/qt_translations.h"

namespace orb {
namespace {

namespace fs = std::filesystem;

// Sets a file's time of change to a local date and time.
void SetChanged(const fs::path& File, int Year, int Month, int Day, int Hour, int Minute) {
  const std::time_t t = DateTimeToUnixLocal(EncodeDateTime(Year, Month, Day, Hour, Minute, 10, 0));
  const timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, File.c_str(), times, 0), 0) << File;
}

TEST(QtRussian, EachProgramShowsItsFileDialogInRussianWithLangC) {
  testing::TempDir dir("qt-russian");
  const fs::path shown = dir / "files";
  fs::create_directories(shown / "Поездки");
  dir.Write("files/заметка.txt", "текст\n");
  SetChanged(shown / "Поездки", 2026, 12, 17, 14, 2);
  const struct {
    const char* name;
    const char* path;
  } programs[] = {{"orbrecorder", ORBRECORDER_PATH}, {"orbview", ORBVIEW_PATH}, {"orbatlas", ORBATLAS_PATH}};
  for (const auto& p : programs) {
    SCOPED_TRACE(p.name);
    TExecOptions o;
    o.Environment = testing::OffscreenProgramEnvironment(dir, dir / "root");
    for (const char* unset : {"LC_ALL", "LC_TIME", "LC_MESSAGES", "LC_NUMERIC", "LC_CTYPE", "LANGUAGE"})
      o.Environment.emplace_back(unset, "");
    o.Environment.emplace_back("LANG", "C");
    o.Environment.emplace_back("ORB_LOCALE_PROBE", shown.string());
    const fs::path out = dir / (std::string(p.name) + ".out");
    TChildProcess program;
    ASSERT_TRUE(program.Start({p.path}, out.string(), o)) << program.Result().Error;
    const bool ended = program.Wait(60000);
    if (!ended) program.Kill();
    ASSERT_TRUE(ended);
    const std::string said = testing::ReadFileBytes(out);
    EXPECT_EQ(program.Result().ExitCode, 0) << said;
    EXPECT_NE(said.find("button\tОтмена\n"), std::string::npos) << said;
    EXPECT_NE(said.find("entry\tПоездки\tПапка\t17.12.2026 14:02\n"), std::string::npos) << said;
    EXPECT_NE(said.find("entry\tзаметка.txt\tТекстовый документ\t"), std::string::npos) << said;
    EXPECT_NE(said.find("number\t1,5\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("Folder"), std::string::npos) << said;
  }
}

// In a program's own process: the type a file dialog gives a folder.
TEST(QtRussian, TheFileDialogCallsAFolderPapka) {
  ASSERT_TRUE(LoadQtRussianTranslations(*QCoreApplication::instance())) << QtTranslationsFolder();
  testing::TempDir dir("qt-russian-folder");
  fs::create_directories(dir / "папка");
  QFileIconProvider icons;
  EXPECT_EQ(icons.type(QFileInfo(QString::fromStdString(dir.Str("папка")))).toStdString(), "Папка");
  EXPECT_EQ(QLocale().toString(2.25).toStdString(), "2,25");
}

}  // namespace
}  // namespace orb
