// The numbered raw signal files of one signal in a trip directory.
#include <gtest/gtest.h>

#include <filesystem>

#include "links/orb_raw_files.h"
#include "links/tests/recording_test_support.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

using recording_test::ErrorOf;
using orb::testing::ReadFileData;
using orb::testing::TempDir;

// Gives the bare names in set order, so the expectations need no temporary directory path.
std::vector<std::string> Names(const TORBRawFiles& set) {
  std::vector<std::string> r;
  for (int i = 0; i < set.FilesCount(); ++i) r.push_back(ExtractFileName(set.GetFile(i).FileName()));
  return r;
}

const std::vector<std::int32_t> kCounters(25, 3);  // one frame's path counters

TEST(RawFiles, FragmentsAndPartsAreNumberedAcrossTheSet) {
  TempDir tmp;
  const TGUID g = NewTripGUID();
  TORBDPRawFiles dp(tmp.Path().string(), g, 0.5);
  // Each file spends 1440 bytes on its header and a frame of 25 four-byte counters takes 100, so a
  // part is full at 1740 bytes.
  dp.SetFilePartSize(1440 + 3 * 100);  // three frames per part
  dp.AddBlock(kCounters);               // no file yet: nothing
  EXPECT_EQ(dp.FilesCount(), 0);
  EXPECT_EQ(dp.Header().SampleType, 'N');

  dp.SetFlushTimeMS(5000);  // every file takes the set's flush time
  dp.NewFragment("A");
  for (int i = 0; i < 2; ++i) dp.AddBlock(kCounters);
  EXPECT_EQ(dp.CurrentFile()->Size(), 1440 + 200);  // 100 bytes per frame
  dp.NewFragment("B");
  // The first three frames fill file 2 up to 1740 bytes. The fourth opens file 3, which keeps the
  // name B and fragment number 2, because a new part is not a new fragment.
  for (int i = 0; i < 4; ++i) dp.AddBlock(kCounters);
  EXPECT_EQ(Names(dp), (std::vector<std::string>{"A (0001).orbdp", "B (0002).orbdp", "B (0003).orbdp"}));
  struct Want {
    std::uint32_t number, fragment;
    std::int64_t frames;
  };
  const std::vector<Want> want = {{1, 1, 2}, {2, 2, 3}, {3, 2, 1}};
  for (int i = 0; i < 3; ++i) {
    const TORBRawFileHeader h = dp.GetFile(i).Header();
    EXPECT_EQ(h.FileNumber, want[i].number);
    EXPECT_EQ(h.FragmentNumber, want[i].fragment);
    EXPECT_EQ(h.TripGuid, g);
    EXPECT_EQ(h.CalibrateFactor, 0.5);
    // CadrCount counts single counters, 25 to a frame: 50, 75 and 25 here, 150 in all.
    EXPECT_EQ(dp.GetFile(i).CadrCount(), want[i].frames * 25);
  }
  EXPECT_EQ(dp.LastFragment(), 2u);
  EXPECT_EQ(dp.CadrCount(), 150);
  EXPECT_EQ(dp.Size(), 3 * 1440 + 600);

  // Frames across the set.
  int fi = -1;
  std::int64_t ci = -1;
  // File 0 holds indexes 0 to 49, so index 60 is 60 - 50 = 10 in file 1.
  dp.FindCadrPlace(60, fi, ci);
  EXPECT_EQ(fi, 1);
  EXPECT_EQ(ci, 10);
  std::string name;
  dp.FindCadrPlace(149, name, ci);
  EXPECT_EQ(ExtractFileName(name), "B (0003).orbdp");
  EXPECT_EQ(ci, 24);
  // The reverse mapping adds the counts of the files before: 50 + 75 + 5 = 130.
  EXPECT_EQ(dp.FindCadrIndex(2, 5), 130);
  EXPECT_EQ(dp.FindCadrIndex(dp.GetFile(1).FileName(), 1), 51);
  EXPECT_EQ(dp.FindCadrIndex("B (0002).orbdp", 1), -1);  // names are compared whole
  // The last valid index is CadrCount() - 1, here 149.
  EXPECT_EQ(ErrorOf([&] { dp.FindCadrPlace(dp.CadrCount(), fi, ci); }), "неверный индекс кадра");
  std::vector<std::uint32_t> words(100, 9);
  // The result is in bytes: ten counters remain from index 40 to the end of file 0, so 40 bytes
  // come back although the buffer has room for 400.
  EXPECT_EQ(dp.ReadBlock(words, 40), 10 * 4);  // a read ends with its file
  EXPECT_EQ(words[0], 3u);
  // Reading changes which file CurrentFile() returns: file 0 now, file 1 after the read by time
  // below.
  EXPECT_EQ(dp.CurrentFile(), &dp.GetFile(0));
  // By time at the set's rate (55.8 frames a second): one second is frame 56
  // of the set, frame 6 of the second file.
  EXPECT_EQ(dp.ReadBlockByTime(words, 1.0 / SecsPerDay), (75 - 6) * 4);
  EXPECT_EQ(dp.CurrentFile(), &dp.GetFile(1));

  // These files were created after 5000 was set and took it over; the change to 1000 has to reach
  // files that already exist.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dp.GetFile(i).FlushTimeMS(), 5000) << i;
  dp.SetFlushTimeMS(1000);
  EXPECT_EQ(dp.FlushTimeMS(), 1000);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dp.GetFile(i).FlushTimeMS(), 1000) << i;

  // The factor has to change both in the set's own header and in the header of a file already
  // written.
  dp.SetCalibrFactor(2.0);
  EXPECT_EQ(dp.GetFile(0).Header().CalibrateFactor, 2.0);
  EXPECT_EQ(dp.Header().CalibrateFactor, 2.0);
}

TEST(RawFiles, PartSizeLimits) {
  TempDir tmp;
  TSaut13RawFiles s(tmp.Path().string(), NewTripGUID(), 1.0);
  // With either permitted maximum the default part comes out the same: the smaller of 2147483648
  // and the maximum is 2147483648.
  EXPECT_EQ(s.FilePartSize(), std::min<std::int64_t>(2147483648LL, s.MaxFileSize()));
  EXPECT_TRUE(s.MaxFileSize() == 2147483648LL || s.MaxFileSize() == 4294967295LL);
  // Zero and a size above the maximum both end up as the maximum.
  s.SetFilePartSize(0);
  EXPECT_EQ(s.FilePartSize(), s.MaxFileSize());
  s.SetFilePartSize(s.MaxFileSize() + 1);
  EXPECT_EQ(s.FilePartSize(), s.MaxFileSize());
  s.SetFilePartSize(5000);
  EXPECT_EQ(s.FilePartSize(), 5000);
  EXPECT_EQ(s.SampleSize(), 2u);
  std::vector<std::int16_t> data(4);
  // In an empty set index 0 is already out of range, while a read by time reports the lack of
  // files with its own message.
  EXPECT_EQ(ErrorOf([&] { s.ReadBlock(data, 0); }), "неверный индекс кадра");
  EXPECT_EQ(ErrorOf([&] { s.ReadBlockByTime(data, 0.0); }), "нет файлов с данными");
}

TEST(RawFiles, AnotherCapturesFilesAreLeftAlone) {
  TempDir tmp;
  const std::string dir = tmp.Path().string();
  {
    // The inner scope ends this set before its file is read for the later comparison.
    TSaut13RawFiles other(dir, NewTripGUID(), 1.0);
    other.NewFragment("2013.05.14 09-30");
    other.AddBlock(std::vector<std::int16_t>(500, 1));
  }
  const std::string foreign = (tmp / "2013.05.14 09-30 (0001).saut13").string();
  const auto before = ReadFileData(foreign);

  TSaut13RawFiles mine(dir, NewTripGUID(), 1.0);
  // A file carrying another trip GUID does not join the set, even though its extension matches.
  EXPECT_EQ(mine.FilesCount(), 0);
  mine.NewFragment("2013.05.14 09-30");  // same minute, same number
  mine.AddBlock(std::vector<std::int16_t>(500, 2));
  // The plain name is taken on disk, so "(1)" is added to it. The file's own number stays 1, since
  // numbering belongs to the set and not to the directory.
  EXPECT_EQ(Names(mine), (std::vector<std::string>{"2013.05.14 09-30 (0001)(1).saut13"}));
  EXPECT_EQ(mine.GetFile(0).FileNumber(), 1u);
  EXPECT_EQ(ReadFileData(foreign), before);  // the other capture's file is untouched
}

TEST(RawFiles, FilesOfTheSameCaptureAreTakenUpInNumberOrder) {
  TempDir tmp;
  const std::string dir = tmp.Path().string();
  const TGUID g = NewTripGUID();
  {
    TSautCdRawFiles s(dir, g, 1.0);
    // Z gets a file without samples, which still counts as file 1 when the set is reopened.
    s.NewFragment("Z");
    s.NewFragment("A");  // "A (0002)" sorts before "Z (0001)" by name
    s.AddBlock(std::vector<std::int16_t>(10, 4));
  }
  // A file with the extension in other letters is not one of the set's.
  std::filesystem::copy_file(tmp / "A (0002).sautcd", tmp / "X (0009).SAUTCD");
  {
    TSautCdRawFiles s(dir, g, 1.0);
    EXPECT_EQ(Names(s), (std::vector<std::string>{"Z (0001).sautcd", "A (0002).sautcd"}));
    EXPECT_EQ(s.LastFragment(), 2u);
    s.AddBlock(std::vector<std::int16_t>(5, 6));  // continues the last file
    EXPECT_EQ(s.GetFile(1).CadrCount(), 15);
    // Z is empty, so the total equals the 10 + 5 samples of the second file.
    EXPECT_EQ(s.CadrCount(), 15);
  }
  // Two files claiming the same number.
  std::filesystem::copy_file(tmp / "A (0002).sautcd", tmp / "B (0002).sautcd");
  // The copy repeats number 2 in its name and its header, which leaves no order between the two
  // files, so the constructor throws and names both.
  EXPECT_EQ(ErrorOf([&] { TSautCdRawFiles s(dir, g, 1.0); }),
            "файл " + (tmp / "B (0002).sautcd").string() + " имеет тот же номер, что и файл " +
                (tmp / "A (0002).sautcd").string());
}

TEST(RawFiles, DirectoryIsCreatedOrRefused) {
  TempDir tmp;
  const std::string dir = (tmp / "trips" / "t1").string();
  // The constructor creates both missing levels, trips and t1.
  TORBInf0RawFiles s(dir, NewTripGUID(), 1.0);
  EXPECT_TRUE(DirectoryExists(dir));
  // A regular file in the middle of the path makes it impossible to create a directory below it.
  tmp.Write("plain", "x");
  const std::string bad = (tmp / "plain" / "t").string();
  EXPECT_EQ(ErrorOf([&] { TORBInf0RawFiles r(bad, NewTripGUID(), 1.0); }), "не удалось создать каталог " + bad);
}

TEST(RawFiles, GeneratedFragmentNameAndACaptureFamily) {
  TempDir tmp;
  const std::string dir = tmp.Path().string();
  const TGUID g = NewTripGUID();
  const TDateTime now = EncodeDateTime(2013, 5, 14, 9, 30, 0, 0);
  TORBDPRawFiles dp(dir, g, 1.0);
  TORBInf0RawFiles inf(dir, g, 1.0);
  TSaut13RawFiles s13(dir, g, 0.5);
  TSaut19RawFiles s19(dir, g, 0.5);
  TSaut23RawFiles s23(dir, g, 0.5);
  TSaut27RawFiles s27(dir, g, 0.5);
  TSaut31RawFiles s31(dir, g, 0.5);
  TSautCdRawFiles cd(dir, g, 0.5);
  std::vector<TORBRawFiles*> all = {&dp, &inf, &s13, &s19, &s23, &s27, &s31, &cd};
  for (auto* s : all) {
    // The clock has to be fixed before NewFragment, which builds the name from it when given an
    // empty one.
    s->Clock = [now] { return now; };
    s->NewFragment("");
  }
  EXPECT_EQ(ExtractFileName(dp.GetFile(0).FileName()), "2013.05.14 09-30 (0001).orbdp");
  // Each set numbers its own files, so sets sharing a directory and a GUID start at 0001 side by
  // side and differ by extension.
  EXPECT_EQ(ExtractFileName(cd.GetFile(0).FileName()), "2013.05.14 09-30 (0001).sautcd");
  // One host frame's samples.
  dp.AddBlock(std::vector<std::int32_t>(25, 1));
  inf.AddBlock(std::vector<std::int32_t>(25, 2));
  for (TORBSmallRawFiles* s : std::initializer_list<TORBSmallRawFiles*>{&s13, &s19, &s23, &s27, &s31}) {
    s->AddBlock(std::vector<std::int16_t>(500, 3));
  }
  cd.AddBlock(std::vector<std::int16_t>(60000, 4));
  EXPECT_EQ(dp.Size(), 1440 + 100);
  EXPECT_EQ(inf.Size(), 1440 + 100);
  // Samples here take two bytes, so 500 of them add 1000 bytes to the header and 60000 add 120000.
  EXPECT_EQ(s31.Size(), 1440 + 1000);
  EXPECT_EQ(cd.Size(), 1440 + 120000);
  // One file per set: none of the eight took up or replaced a file of another.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 8);
}

}  // namespace
}  // namespace orb
