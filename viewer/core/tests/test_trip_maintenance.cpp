/*
 * Exercises the upkeep of recorded trips on real files in a temporary directory: deleting,
 * archiving, rebuilding the route file and swapping it with its backup, and editing the train data
 * in the header. TTripMaintenance reports deletion and archiving through the prompts object, so a
 * test queues the user's answer before the call and reads the last message after it. Route
 * operations return their message as a string instead. The rebuild itself is a callback supplied
 * by the fixture, which lets a test choose its bytes or make it fail.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/dispatcher.h"
#include "testing/scripted_prompts.h"
#include "testing/temp_dir.h"
#include "viewer/core/trip_maintenance.h"

namespace orb {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::TempDir;

class ViewerTripMaintenance : public ::testing::Test {
 protected:
  TempDir dir{"viewer-maintenance"};
  ScriptedPrompts prompts;
  std::string data = dir.Str("data");
  std::string rebuilt = "rebuilt route";
  bool rebuildOk = true;
  // The callback reads rebuildOk and rebuilt when it is called, so a test may set them after m is
  // built. It writes under the name it is given and, on failure, writes nothing. m comes after
  // prompts because its constructor takes that member.
  TTripMaintenance m{prompts, [this](const std::string& trip, const std::string& name) {
                       if (!rebuildOk) return false;
                       testing::WriteFileBytes(fs::path(trip) / name, rebuilt);
                       return true;
                     }};
  std::string Trip(const std::string& name) { return (fs::path(data) / name).string(); }
};

TEST_F(ViewerTripMaintenance, DeleteAsksThenDeletesAndTells) {
  dir.Write("data/2024.01.02 10-00/a.orb", "x");
  dir.Write("data/2024.01.02 10-00/ORBResults/r.orbrslt", "y");
  prompts.QueueAnswer(TPromptResult::Cancel);
  EXPECT_FALSE(m.DeleteTrip(data, "2024.01.02 10-00", "Сеанс"));
  EXPECT_TRUE(fs::exists(Trip("2024.01.02 10-00")));
  // After a cancel the question is the last prompt; after a confirmed deletion below, the last one
  // is the report that follows it.
  EXPECT_EQ(prompts.Last().text, "Вы действительно хотите удалить поездку\r\n" + Trip("2024.01.02 10-00") + "?");

  prompts.QueueAnswer(TPromptResult::Ok);
  EXPECT_TRUE(m.DeleteTrip(data, "2024.01.02 10-00", "Сеанс"));
  EXPECT_FALSE(fs::exists(Trip("2024.01.02 10-00")));
  EXPECT_EQ(prompts.Last().caption, "Удаление поездки");
  EXPECT_EQ(prompts.Last().icon, TPromptIcon::Warning);
  EXPECT_EQ(prompts.Last().text, "Поездка \"" + Trip("2024.01.02 10-00") + "\" удалена.");

  prompts.QueueAnswer(TPromptResult::Ok);
  EXPECT_FALSE(m.DeleteTrip(data, "missing", "Сеанс"));
  EXPECT_EQ(prompts.Last().text, "Не найден каталог \"" + Trip("missing") + "\" !");
}

TEST_F(ViewerTripMaintenance, DeleteRefusesNamesOutsideTheDataDirectory) {
  dir.Write("data/t/a.orb", "x");
  dir.Write("outside/keep.orb", "x");
  fs::create_directory_symlink(dir / "outside", dir / "data" / "link");
  // "", "." and "t/.." all mean the data directory itself, ".." and "../outside" climb out of it,
  // and "/etc" is absolute, which fs::path's operator/ would put in place of the left side. "link"
  // lies inside by name but leads outside.
  for (const char* line : {"", ".", "..", "../outside", "/etc", "link", "t/.."}) {
    // Cleared for each name, so that a count of 1 means one message for this name alone.
    prompts.Clear();
    EXPECT_FALSE(m.DeleteTrip(data, line, "s")) << line;
    EXPECT_EQ(prompts.Count(), 1u) << line;  // told, not asked
    EXPECT_NE(prompts.Last().text.find("не может быть удалена"), std::string::npos) << line;
  }
  EXPECT_TRUE(fs::exists(dir / "outside" / "keep.orb"));
  EXPECT_TRUE(fs::exists(dir / "data" / "t" / "a.orb"));
  EXPECT_EQ(TTripMaintenance::TripFolder(data + "/", "t"), Trip("t"));
}

TEST_F(ViewerTripMaintenance, BusyFileKeepsTheTrip) {
  auto file = dir.Write("data/t/sub/a.orb", "x");
  int fd = ::open(file.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // A flock belongs to the open file description, so it conflicts with another open of the file
  // even within this process. The descriptor must stay open until DeleteTrip returns, since
  // closing it drops the lock. The file sits in a subfolder, so looking at the top level alone
  // would miss it.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  prompts.QueueAnswer(TPromptResult::Ok);
  EXPECT_FALSE(m.DeleteTrip(data, "t", "Сеанс 5"));
  ::close(fd);
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(prompts.Last().text, "Поездка \"Сеанс 5\" не была удалена.\r\nНет доступа к файлам каталога \"" + Trip("t") +
                                     "\"!\r\nВозможно один из файлов занят другим приложением.");
}

TEST_F(ViewerTripMaintenance, RestoreRoute) {
  // No route file: the rebuild is named after the folder.
  dir.Write("data/t1/a.orb", "x");
  EXPECT_EQ(m.RestoreRoute(Trip("t1")), "Маршрут восстановлен.");
  // With no route file to take a name from, folder t1 gives t1.orbsn.
  EXPECT_EQ(ReadFileBytes(fs::path(Trip("t1")) / "t1.orbsn"), rebuilt);

  // Equal: nothing changes, the temporary file goes.
  dir.Write("data/t2/s.orbsn", rebuilt);
  EXPECT_EQ(m.RestoreRoute(Trip("t2")), "Восстановление не требуется - текущий и восстановленный файлы одинаковы.");
  EXPECT_FALSE(fs::exists(fs::path(Trip("t2")) / TTripMaintenance::TempSessionName));
  // An unneeded backup would push out an older one that may still be wanted, so equal files must
  // not create it.
  EXPECT_FALSE(fs::exists(fs::path(Trip("t2")) / "s.orbsnbak2"));

  // Different: the old route becomes the second backup, replacing an older one.
  dir.Write("data/t3/s.orbsn", "old route");
  dir.Write("data/t3/s.orbsnbak2", "older route");
  EXPECT_EQ(m.RestoreRoute(Trip("t3")), "Маршрут восстановлен.");
  EXPECT_EQ(ReadFileBytes(fs::path(Trip("t3")) / "s.orbsn"), rebuilt);
  EXPECT_EQ(ReadFileBytes(fs::path(Trip("t3")) / "s.orbsnbak2"), "old route");

  // A failed rebuild leaves the files.
  rebuildOk = false;
  dir.Write("data/t4/s.orbsn", "route");
  EXPECT_EQ(m.RestoreRoute(Trip("t4")), "Не удалось восстановить маршрут.");
  EXPECT_EQ(ReadFileBytes(fs::path(Trip("t4")) / "s.orbsn"), "route");
  // One entry in the folder means that neither a temporary file nor a backup was left beside the
  // route.
  EXPECT_EQ(std::distance(fs::directory_iterator(Trip("t4")), fs::directory_iterator()), 1);
}

TEST_F(ViewerTripMaintenance, TakeBackSwapsRouteAndBackup) {
  dir.Write("data/t/s.orbsn", "rebuilt");
  // An empty string means there was nothing to do: a swap needs both the route and its backup.
  EXPECT_EQ(m.TakeBackRestore(Trip("t")), "");  // only one of the two
  dir.Write("data/t/s.orbsnbak2", "original");
  EXPECT_EQ(m.TakeBackRestore(Trip("t")), "Файл маршрута заменен из резервной копии.");
  EXPECT_EQ(ReadFileBytes(fs::path(Trip("t")) / "s.orbsn"), "original");
  // The rebuilt route is kept as the new backup rather than lost.
  EXPECT_EQ(ReadFileBytes(fs::path(Trip("t")) / "s.orbsnbak2"), "rebuilt");
  EXPECT_FALSE(fs::exists(fs::path(Trip("t")) / TTripMaintenance::TempSessionName));
  // Makes both files hold the same bytes, the case in which no swap takes place.
  dir.Write("data/t/s.orbsnbak2", "original");
  EXPECT_EQ(m.TakeBackRestore(Trip("t")),
            "Восстановление не требуется - текущий файл и файл резервной копии одинаковы.");
}

TEST(ViewerTrainInfo, RowsButtonsAndEdits) {
  TORBExtraHeaderBlock h;
  h.SetTypeLocomotiveText("ТЭП70-0123");
  h.AltitudeRight = 350;
  // A left altitude of 0 counts as not set and shows the right one, 350; a train number of 0 shows
  // as empty.
  EXPECT_EQ(ShowTrainInfo(h), (TTrainInfoRows{"ТЭП70-0123", "", "350", "350"}));
  h.AltitudeLeft = 340;
  h.NumTrain = 12;
  EXPECT_EQ(ShowTrainInfo(h), (TTrainInfoRows{"ТЭП70-0123", "12", "350", "340"}));
  h.AltitudeRight = 0;
  // Without a right altitude the left row is empty too, although 340 is still stored.
  EXPECT_EQ(ShowTrainInfo(h).AltitudeLeft, "");

  // Empty text is no error: it returns false and changes nothing, while malformed text throws.
  EXPECT_FALSE(ApplyTrainInfoEdit(h, TTrainInfoField::NumTrain, ""));
  EXPECT_EQ(h.NumTrain, 12u);
  // What is no whole number is refused; the number stored stays.
  for (const char* bad : {"12a", "-5", "1,5", "4294967296", "99999999999"}) {
    EXPECT_THROW(ApplyTrainInfoEdit(h, TTrainInfoField::NumTrain, bad), ETrainInfoEdit) << bad;
    EXPECT_EQ(h.NumTrain, 12u) << bad;
  }
  // A trailing line break is dropped before the number is read.
  EXPECT_TRUE(ApplyTrainInfoEdit(h, TTrainInfoField::NumTrain, "1235\n"));
  EXPECT_EQ(h.NumTrain, 1235u);
  EXPECT_TRUE(ApplyTrainInfoEdit(h, TTrainInfoField::AltitudeLeft, "420"));
  EXPECT_EQ(h.AltitudeLeft, 420u);
  auto repeat = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "Ж";
    return s;
  };
  EXPECT_TRUE(ApplyTrainInfoEdit(h, TTrainInfoField::Locomotive, repeat(40)));
  // The limit counts characters, not bytes: this letter takes two bytes in UTF-8, so a cut at 32
  // bytes would leave only 16 of them.
  EXPECT_EQ(h.TypeLocomotiveText(), repeat(32));

  auto b = TrainInfoButtons(true, 100);
  EXPECT_TRUE(b.Locomotive && b.NumTrain);
  EXPECT_FALSE(b.AltitudeRight || b.AltitudeLeft);
  EXPECT_FALSE(TrainInfoButtons(false, 1).Locomotive);
}

TEST_F(ViewerTripMaintenance, ArchivePacksTheTripAndRefusesWhatIsNotATripFolder) {
  dir.Write("data/2024.01.02 10-00/a.orb0", "blocks");
  dir.Write("data/2024.01.02 10-00/ORBResults/r.orbrslt", "results");
  dir.Write("outside/keep.orb", "x");
  fs::create_directory_symlink(dir / "outside", dir / "data" / "link");
  const auto target = TTripMaintenance::ArchiveTarget(data, "2024.01.02 10-00");
  ASSERT_TRUE(target);
  EXPECT_EQ(target->TripDir, Trip("2024.01.02 10-00"));
  EXPECT_EQ(target->InitialFolder, data);
  EXPECT_EQ(target->FileName, "2024.01.02 10-00.zip");
  // A name that is no trip folder gives an empty result, so there is no target to offer.
  EXPECT_FALSE(TTripMaintenance::ArchiveTarget(data, ".."));

  ManualDispatcher dispatcher;
  TORBArchiver archiver(dispatcher);
  // Keeps the archiver's working files inside the test's own directory; the short period and zero
  // pause below only save time.
  archiver.SetTempRoot(dir.Str(""));
  archiver.SetProgressPeriod(std::chrono::milliseconds(5));
  archiver.SetPauseBetweenFiles(std::chrono::milliseconds(0));
  for (bool withOsc : {true, false}) {
    const std::string zip = dir.Str(withOsc ? "full.zip" : "short.zip");
    EXPECT_TRUE(m.ArchiveTrip(archiver, data, "2024.01.02 10-00", zip, withOsc));
    EXPECT_GT(fs::file_size(zip), 0u);
    // The flag is the reverse of the argument: asking for the oscillograms means not cutting them.
    EXPECT_EQ(archiver.CutOsc(), !withOsc);
  }
  EXPECT_EQ(ReadFileBytes(dir / "data/2024.01.02 10-00/a.orb0"), "blocks");

  // Refused: names outside the data directory and an archive inside the trip.
  const std::pair<const char*, std::string> refused[] = {
      {"..", dir.Str("a.zip")},
      {"link", dir.Str("b.zip")},
      {"missing", dir.Str("c.zip")},
      {"2024.01.02 10-00", Trip("2024.01.02 10-00") + "/self.zip"},
      {"2024.01.02 10-00", Trip("2024.01.02 10-00/ORBResults/../x.zip")},
  };
  // An archive inside the trip would land in the folder being packed. The last path contains "..",
  // but still reduces to x.zip in the trip folder and is refused as well.
  for (const auto& [line, zip] : refused) {
    prompts.Clear();
    EXPECT_FALSE(m.ArchiveTrip(archiver, data, line, zip, true)) << line << " " << zip;
    EXPECT_EQ(prompts.Count(), 1u) << zip;
    EXPECT_EQ(prompts.Last().caption, "Архивирование поездки");
    EXPECT_FALSE(fs::exists(zip)) << zip;
  }
  EXPECT_EQ(ReadFileBytes(dir / "outside/keep.orb"), "x");
}

}  // namespace
}  // namespace orb
