// The recording files of a trip directory as one sequence of data blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "links/orb_file.h"
#include "links/orb_file_read_ahead.h"
#include "links/orb_file_writer.h"
#include "links/tests/recording_test_support.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

using recording_test::ErrorOf;
using recording_test::MakeFrame;
using recording_test::SampleCounter;
using orb::testing::ReadFileData;
using orb::testing::TempDir;
using orb::testing::WriteFileBytes;

const TDateTime kDay = 41408.0;  // 2013-05-14
TDateTime At(int hour, int minute = 0) { return kDay + (hour * 60 + minute) / 1440.0; }

// A recording: a settings block, then n data blocks of frames first.. .
void MakeRecording(const std::filesystem::path& path, int n, TDateTime start, double ordin, std::uint32_t first = 0) {
  TORBHeaderBlock h;
  h.StartOrdin = ordin;
  TORBFileStream f(path.string(), h, TORBExtraHeaderBlock{}, start);
  TORBSetBlock s;
  s.SetBlock.Signature = kBlockSigSet;
  s.SetBlock.StartOrdin = ordin;
  f.AddSetBlock(s);
  auto frame = MakeFrame(0);
  auto block = std::make_unique<TORBDataBlock>();
  for (int i = 0; i < n; ++i) {
    recording_test::FillFrame(*frame, first + static_cast<std::uint32_t>(i));
    HostFrameToDataBlock(*frame, "", *block);
    f.AddDataBlock(*block);
  }
}

// A recording whose data blocks carry the sample counters given.
void MakeRecordingCounted(const std::filesystem::path& path, TDateTime start, const std::vector<std::uint32_t>& counters) {
  TORBFileStream f(path.string(), TORBHeaderBlock{}, TORBExtraHeaderBlock{}, start);
  auto frame = MakeFrame(0);
  auto block = std::make_unique<TORBDataBlock>();
  for (std::size_t i = 0; i < counters.size(); ++i) {
    recording_test::FillFrame(*frame, static_cast<std::uint32_t>(i));
    HostFrameToDataBlock(*frame, "", *block);
    block->DSP_Part.Imp_DP[kSubSamples - 1] = counters[i];
    f.AddDataBlock(*block);
  }
}

// A note of the set names a file left out as a copy.
bool NotedAsCopy(const TORBFiles& set) {
  for (const auto& n : set.Notes())
    if (n.find("копия записи") != std::string::npos) return true;
  return false;
}

std::vector<std::string> Names(const TORBFiles& set) {
  std::vector<std::string> r;
  for (int i = 0; i < set.FilesCount(); ++i) r.push_back(ExtractFileName(set.GetFile(i).FileName()));
  return r;
}

TEST(ORBFiles, TakesRecordingFilesByExtensionAndPlacesThemByStartTime) {
  TempDir tmp;
  MakeRecording(tmp / "a.orb", 3, At(10), 12.3, 100);
  MakeRecording(tmp / "b.orb0", 2, At(9), 12.3, 200);
  MakeRecording(tmp / "X.ORB", 4, At(11), 12.3, 300);
  tmp.Write("c.orbmrkrs", "marker table");
  tmp.Write("notes.txt", "x");
  std::filesystem::create_directories(tmp / "d.orb");

  TORBFiles set(tmp.Path().string(), false);
  EXPECT_EQ(Names(set), (std::vector<std::string>{"b.orb0", "a.orb", "X.ORB"}));
  EXPECT_EQ(set.DataBlocksCount(), 9);
  EXPECT_EQ(set.BlocksCount(), 12);
  EXPECT_DOUBLE_EQ(set.SizeMB(), 12 * 73232 / 1048576.0);
  EXPECT_EQ(set.DataBreaksCount(), 0);  // same start ordinate: one capture
  EXPECT_FALSE(set.WriteMode());
  EXPECT_FALSE(set.NoTrainInfo());
  EXPECT_EQ(set.CurrentFile(), &set.GetFile(2));  // X.ORB is listed last by name
  EXPECT_EQ(set.GetFile(1).FileName(), JoinPath(tmp.Path().string(), "a.orb"));
  // The folder named as a recording is named, not passed over unseen.
  EXPECT_EQ(set.Notes(), std::vector<std::string>{JoinPath(tmp.Path().string(), "d.orb") +
                                                  " не является файлом записи: это каталог"});

  // Blocks in trip order, across the files, with their times.
  TORBDataBlockTm b;
  const std::vector<std::uint32_t> frames = {200, 201, 100, 101, 102, 300, 301, 302, 303};
  for (std::int64_t i = 0; i < set.DataBlocksCount(); ++i) {
    set.GetBlock(i, b);
    EXPECT_EQ(SampleCounter(b.Data), frames[static_cast<std::size_t>(i)] * 25 + 25) << i;
    EXPECT_EQ(b.Time, DataBlockNumberToTime(i));
  }
  int fi = -1;
  std::int64_t bn = -1;
  set.FindBlockByIndex(4, fi, bn);
  EXPECT_EQ(fi, 1);
  EXPECT_EQ(bn, 2);
  EXPECT_EQ(set.FindBlockPlace(2, 1), 6);
  EXPECT_EQ(set.FindBlockIndex(set.GetFile(2).FileName(), 3), 8);
  EXPECT_EQ(set.FindBlockIndex("X.ORB", 3), -1);  // names are compared whole
  EXPECT_EQ(set.IndexOfName(JoinPath(tmp.Path().string(), "x.orb")), -1);
  for (std::int64_t bad : {std::int64_t{-1}, set.DataBlocksCount()}) {
    EXPECT_EQ(ErrorOf([&] { set.FindBlockByIndex(bad, fi, bn); }), "неверный индекс блока данных");
  }
}

TEST(ORBFiles, GapsLieBetweenCapturesInTimeOrder) {
  struct FileSpec {
    std::string name;
    int blocks;
    int hour;
    double ordin;
  };
  struct Case {
    const char* what;
    std::vector<FileSpec> files;
    std::vector<std::int64_t> begins;
  };
  const std::vector<Case> cases = {
      {"one capture in two files", {{"a.orb", 3, 9, 12.3}, {"b.orb", 2, 10, 12.3}}, {}},
      {"two captures", {{"a.orb", 3, 9, 12.3}, {"b.orb", 2, 10, 12.5}}, {2}},
      {"ordinates within a metre", {{"a.orb", 3, 9, 12.3}, {"b.orb", 2, 10, 12.3005}}, {}},
      {"same start time", {{"a.orb", 3, 9, 12.3}, {"b.orb", 2, 9, 12.5}}, {}},
      // Names run against time: the gaps still lie between time neighbours.
      {"listed against time",
       {{"c.orb", 4, 9, 10.0}, {"b.orb", 2, 10, 10.0}, {"a.orb", 3, 11, 20.0}},
       {5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    for (const auto& f : c.files) MakeRecording(tmp / f.name, f.blocks, At(f.hour), f.ordin);
    TORBFiles set(tmp.Path().string(), false);
    std::vector<std::int64_t> begins;
    for (int i = 0; i < set.DataBreaksCount(); ++i) {
      begins.push_back(set.GetDataBreak(i).BeginIndex);
      EXPECT_EQ(set.GetDataBreak(i).EndIndex, set.GetDataBreak(i).BeginIndex + 1);
    }
    EXPECT_EQ(begins, c.begins);
    if (!c.begins.empty()) {
      EXPECT_EQ(set.GetDataBreak(0).Time, At(c.files.back().hour));  // the later capture's start
    }
  }
}

TEST(ORBFiles, EmptyOrMissingDirectory) {
  TempDir tmp;
  TORBFiles set(tmp.Path().string(), false);
  EXPECT_EQ(set.DataBlocksCount(), 0);
  EXPECT_EQ(set.Header(), TORBHeaderBlock{});
  EXPECT_EQ(set.ExtraHeader(), TORBExtraHeaderBlock{});
  EXPECT_EQ(set.SetBlock(), TORBSetBlock{});
  EXPECT_TRUE(set.NoTrainInfo());
  EXPECT_EQ(set.CurrentFile(), nullptr);
  std::vector<TORBDataBlockTm> blocks;
  set.GetORBBlocks(blocks, 0, 100, 0.0001);  // clamps to nothing
  EXPECT_TRUE(blocks.empty());
  const std::string missing = (tmp / "none").string();
  EXPECT_EQ(ErrorOf([&] { TORBFiles s(missing, false); }), "не найден каталог поездки " + missing);
}

TEST(ORBFiles, DamagedFilesAreNotedAndReadAsFarAsTheyGo) {
  TempDir tmp;
  MakeRecording(tmp / "a.orb", 3, At(9), 1.0);
  MakeRecording(tmp / "b.orb", 3, At(10), 1.0);
  auto bytes = ReadFileData(tmp / "b.orb");
  bytes.resize(bytes.size() - 5);
  WriteFileBytes(tmp / "b.orb", bytes);
  tmp.Write("c.orb", std::string(30, 'x'));  // created, header never written

  TORBFiles set(tmp.Path().string(), false);
  EXPECT_EQ(Names(set), (std::vector<std::string>{"a.orb", "b.orb"}));
  EXPECT_EQ(set.DataBlocksCount(), 5);
  ASSERT_EQ(set.Notes().size(), 2u);
  EXPECT_NE(set.Notes()[0].find("b.orb"), std::string::npos);
  EXPECT_NE(set.Notes()[1].find("c.orb"), std::string::npos);
  TORBDataBlockTm b;
  set.GetBlock(4, b);
  EXPECT_EQ(SampleCounter(b.Data), 1u * 25 + 25);
}

TEST(ORBFiles, AFileWithAGarbledHeaderCostsThatFileOnly) {
  TempDir tmp;
  MakeRecording(tmp / "a.orb", 3, At(9), 1.0);
  MakeRecording(tmp / "b.orb", 3, At(10), 1.0);
  auto bytes = ReadFileData(tmp / "b.orb");
  for (std::size_t i = 60; i < 72; ++i) bytes[i] = 0xA5;  // the block size and offsets
  WriteFileBytes(tmp / "b.orb", bytes);

  TORBFiles set(tmp.Path().string(), false);
  EXPECT_EQ(Names(set), (std::vector<std::string>{"a.orb"}));
  EXPECT_EQ(set.DataBlocksCount(), 3);
  ASSERT_EQ(set.Notes().size(), 1u);
  EXPECT_NE(set.Notes()[0].find("b.orb"), std::string::npos) << set.Notes()[0];
  EXPECT_NE(set.Notes()[0].find("пропущен"), std::string::npos) << set.Notes()[0];

  // With no readable file at all the trip is refused with the file's error.
  std::filesystem::remove(tmp / "a.orb");
  EXPECT_NE(ErrorOf([&] { TORBFiles s(tmp.Path().string(), false); }), "<no exception>");
}

TEST(ORBFiles, SearchesBySampleAndCollectsBlocksAroundAnIndex) {
  TempDir tmp;
  MakeRecording(tmp / "a.orb", 10, At(9), 1.0, 0);  // counters 25, 50, … 250
  MakeRecording(tmp / "b.orb", 10, At(10), 1.0, 10);
  TORBFileStream(JoinPath(tmp.Path().string(), "c.orb"), TORBHeaderBlock{}, TORBExtraHeaderBlock{}, At(11));
  TORBFiles set(tmp.Path().string(), false);
  const std::string a = set.GetFile(0).FileName();
  const std::string b = set.GetFile(1).FileName();
  EXPECT_EQ(set.FindBlockBySample(a, 0), 0);
  EXPECT_EQ(set.FindBlockBySample(a, 51), 2);
  EXPECT_EQ(set.FindBlockBySample(a, 100000), 9);  // beyond every counter: the last block
  EXPECT_EQ(set.FindBlockBySample(b, 275), 10);
  EXPECT_EQ(set.FindBlockBySample(set.GetFile(2).FileName(), 1), -1);  // a file without data blocks
  {
    // Counters that fall back where the car reversed: the first block whose
    // counter reaches the one asked for, as a walk from the first finds it.
    TempDir own;
    const std::vector<std::uint32_t> counters = {10, 30, 20, 50, 40, 40, 60, 55, 70};
    MakeRecordingCounted(own / "r.orb", At(9), counters);
    TORBFiles reversed(own.Path().string(), false);
    const std::string r = reversed.GetFile(0).FileName();
    for (std::uint32_t sample : {0u, 10u, 11u, 25u, 30u, 31u, 45u, 50u, 56u, 60u, 61u, 70u, 71u}) {
      std::int64_t walked = static_cast<std::int64_t>(counters.size()) - 1;
      for (std::size_t k = 0; k < counters.size(); ++k)
        if (counters[k] >= sample) {
          walked = static_cast<std::int64_t>(k);
          break;
        }
      EXPECT_EQ(reversed.FindBlockBySample(r, sample), walked) << sample;
    }
  }
  EXPECT_EQ(ErrorOf([&] { set.FindBlockBySample("nowhere.orb", 1); }),
            "файла nowhere.orb нет в списке файлов поездки");

  std::vector<TORBDataBlockTm> blocks;
  set.GetORBBlocks(blocks, 5, 3);
  EXPECT_TRUE(blocks.empty());
  set.GetORBBlocks(blocks, 8, 12);
  ASSERT_EQ(blocks.size(), 5u);
  EXPECT_EQ(SampleCounter(blocks[4].Data), 12u * 25 + 25);
  const TDateTime three = DataBlockNumberToTime(3);
  set.GetORBBlocks(blocks, 1, three, three);  // clamped at the start
  EXPECT_EQ(blocks.size(), 5u);
  EXPECT_EQ(blocks.front().Time, 0.0);
  set.GetORBBlocks(blocks, 18, three, three);  // clamped at the end
  ASSERT_EQ(blocks.size(), 5u);
  EXPECT_EQ(blocks.back().Time, DataBlockNumberToTime(19));
}

TEST(ORBFiles, IndexingReportsProgressAndCanBeCancelled) {
  TempDir tmp;
  MakeRecording(tmp / "a.orb", 30, At(9), 1.0);
  MakeRecording(tmp / "b.orb", 30, At(10), 1.0);
  MakeRecording(tmp / "c.orb", 30, At(11), 1.0);
  std::vector<std::string> operations;
  int last = -1;
  TORBFiles all(tmp.Path().string(), false, false, true, [&](const std::string& op, int progress, bool&) {
    if (operations.empty() || operations.back() != op) operations.push_back(op);
    last = progress;
  });
  EXPECT_EQ(operations, (std::vector<std::string>{"  Создание индексов файла a.orb", "  Создание индексов файла b.orb",
                                                  "  Создание индексов файла c.orb"}));
  EXPECT_EQ(last, 97);  // block 30 of 31
  EXPECT_FALSE(all.Cancelled());
  // The cache flag reaches every file, now and when it changes.
  EXPECT_TRUE(all.CacheBlocks());
  all.SetCacheBlocks(false);
  for (int i = 0; i < all.FilesCount(); ++i) EXPECT_FALSE(all.GetFile(i).CacheBlocks()) << i;
  // Read through one shared mapping.
  TORBFiles mapped(tmp.Path().string(), false, true);
  EXPECT_TRUE(mapped.Mapping());
  for (int i = 0; i < mapped.FilesCount(); ++i) EXPECT_TRUE(mapped.GetFile(i).Mapping()) << i;
  EXPECT_EQ(mapped.DataBlocksCount(), 90);

  TORBFiles part(tmp.Path().string(), false, false, false, [&](const std::string& op, int progress, bool& cancel) {
    cancel = op.find("b.orb") != std::string::npos && progress >= 50;
  });
  EXPECT_TRUE(part.Cancelled());
  EXPECT_EQ(part.FilesCount(), 1);  // the file cancelled in is dropped
  EXPECT_EQ(part.DataBlocksCount(), 30);
}

TEST(ORBFiles, CreateModeMakesTheDirectoryAndWritesTheCurrentFile) {
  TempDir tmp;
  const std::string dir = (tmp / "data" / "2013.05.14 09-30 (route)").string();
  TORBFiles set(dir, true, true);
  EXPECT_TRUE(DirectoryExists(dir));
  auto block = std::make_unique<TORBDataBlock>();
  HostFrameToDataBlock(*MakeFrame(1), "", *block);
  set.AddDataBlock(*block);  // no current file: nothing
  set.AddSetBlock(TORBSetBlock{});
  EXPECT_EQ(set.BlocksCount(), 0);
  EXPECT_EQ(set.FlushBlocksCount(), 0);
  EXPECT_FALSE(set.Mapping());  // never while writing
  set.SetFlushBlocksCount(2);
  EXPECT_EQ(set.FlushBlocksCount(), 2);
  set.NewFile("one.orb", TORBHeaderBlock{}, TORBExtraHeaderBlock{}, At(9));
  for (int i = 0; i < 5; ++i) set.AddDataBlock(*block);
  set.NewFile("two.orb0", TORBHeaderBlock{}, TORBExtraHeaderBlock{}, At(10));
  set.AddDataBlock(*block);
  EXPECT_EQ(set.FilesCount(), 2);
  EXPECT_EQ(set.CurrentFile()->FileName(), JoinPath(dir, "two.orb0"));
  EXPECT_TRUE(set.WriteMode());
  EXPECT_EQ(set.DataBlocksCount(), 6);
  EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(dir) / "two.orb0"), 121u + 25232u);

  tmp.Write("plain", "x");
  const std::string bad = (tmp / "plain" / "sub").string();
  EXPECT_EQ(ErrorOf([&] { TORBFiles s(bad, true); }), "не удалось создать каталог " + bad);
}

TEST(ORBFiles, HeadersOfTheSetAreThoseOfTheLastFile) {
  TempDir tmp;
  TORBFiles set(tmp.Path().string(), true);
  set.SetHeader(TORBHeaderBlock{});  // no file: nothing
  TORBHeaderBlock h;
  h.StartOrdin = 5;
  TORBExtraHeaderBlock e;
  e.NumTrain = 12;
  set.NewFile("a.orb", h, e, At(9));
  set.NewFile("b.orb", h, e, At(10));
  h.StartOrdin = 6;
  h.HostVers = 77;
  e.NumTrain = 13;
  set.SetHeader(h);
  set.SetExtraHeader(e);
  EXPECT_EQ(set.Header().HostVers, 77u);
  EXPECT_EQ(set.GetFile(0).Header().HostVers, 0u);
  TORBFileStream b(JoinPath(tmp.Path().string(), "b.orb"));
  EXPECT_EQ(b.Header().StartOrdin, 6.0);
  EXPECT_EQ(b.ExtraHeader().NumTrain, 13u);
}

TEST(ORBFiles, BlocksReadAheadAreTheBlocksOfTheSet) {
  TempDir tmp;
  MakeRecording(tmp / "a.orb", 10, At(9), 1.0, 0);
  MakeRecording(tmp / "b.orb", 10, At(10), 1.0, 10);
  // A file with a settings block among its data blocks, and a file of
  // short blocks (read a block at a time).
  MakeRecording(tmp / "c.orb", 3, At(11), 1.0, 20);
  {
    TORBFileStream c((tmp / "c.orb").string(), false, nullptr, false, {}, true);
    TORBSetBlock set;
    set.SetBlock.Signature = kBlockSigSet;
    c.AddSetBlock(set);
    auto frame = MakeFrame(0);
    auto block = std::make_unique<TORBDataBlock>();
    for (std::uint32_t i = 23; i < 26; ++i) {
      recording_test::FillFrame(*frame, i);
      HostFrameToDataBlock(*frame, "", *block);
      c.AddDataBlock(*block);
    }
  }
  MakeRecording(tmp / "d.orb0", 3, At(12), 1.0, 26);
  TORBFiles ahead(tmp.Path().string(), false), direct(tmp.Path().string(), false);
  ASSERT_EQ(direct.DataBlocksCount(), 29);
  ahead.SetIgnoreOscillograms(true);
  direct.SetIgnoreOscillograms(true);
  // Ranges across the files, sharing their end blocks, one of them passed
  // over by the caller, one left early; a ring of a few slots so that the
  // reader waits for the caller all the time, and one that it reads ahead
  // into several blocks at once.
  const std::vector<TORBBlockReadAhead::TRange> ranges = {{0, 4}, {4, 11}, {11, 12}, {12, 19}, {19, 19}, {20, 28}};
  for (const std::size_t slots : {std::size_t{2}, std::size_t{16}}) {
    TORBBlockReadAhead read(ahead, ranges, slots);
    TORBDataBlockTm want{};  // zeros where the oscillograms are left out, as in the read-ahead's blocks
    auto check = [&](std::size_t r, std::int64_t k) {
      const TORBDataBlockTm* got = read.Get(r, k);
      ASSERT_NE(got, nullptr) << r << " " << k;
      direct.GetBlock(k, want);
      EXPECT_EQ(std::memcmp(&got->Data, &want.Data, sizeof want.Data), 0) << k;
      EXPECT_EQ(got->Time, want.Time) << k;
    };
    for (std::int64_t k = 0; k <= 4; ++k) check(0, k);
    for (std::int64_t k = 4; k <= 7; ++k) check(1, k);  // range 1 left at block 7, range 2 passed over
    for (std::int64_t k = 12; k <= 19; ++k) check(3, k);
    check(4, 19);
    for (std::int64_t k = 20; k <= 28; ++k) check(5, k);
    // Past the sequence (or off it) nothing more is read ahead: the caller
    // reads the set itself from then on.
    EXPECT_EQ(read.Get(5, 28), nullptr);
  }
  TORBDataBlockTm want{};
  ahead.GetBlock(3, want);
  EXPECT_EQ(SampleCounter(want.Data), 3u * 25 + 25);
}

TEST(ORBFiles, ABlockReadAheadThatFailsFailsWhereItIsAsked) {
  TempDir tmp;
  MakeRecording(tmp / "a.orb", 10, At(9), 1.0, 0);
  TORBFiles set(tmp.Path().string(), false);
  // Block 2 cannot be read: the caller gets the error there and goes on
  // with the next range; a caller that stops early (off the sequence, or
  // gone with blocks still to read) ends the reading.
  const auto read = [](TORBFiles& Files, std::int64_t Index, TORBDataBlockTm& Block) {
    if (Index == 2) throw EORBFileError("блок 2 не прочитан");
    Files.GetBlock(Index, Block);
  };
  {
    TORBBlockReadAhead ahead(set, {{0, 5}, {6, 9}}, 2, read);
    EXPECT_NE(ahead.Get(0, 0), nullptr);
    EXPECT_NE(ahead.Get(0, 1), nullptr);
    EXPECT_EQ(ErrorOf([&] { ahead.Get(0, 2); }), "блок 2 не прочитан");
    const TORBDataBlockTm* b = ahead.Get(1, 6);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SampleCounter(b->Data), 6u * 25 + 25);
    EXPECT_EQ(ahead.Get(0, 3), nullptr);  // behind the sequence
    EXPECT_EQ(ahead.Get(1, 7), nullptr);  // and nothing after that
  }
  TORBBlockReadAhead gone(set, {{0, 9}}, 2, read);
  EXPECT_NE(gone.Get(0, 0), nullptr);
}

// A copy made beside a recording whose first data block differs from the
// original's by one bit (its counter, or its signature: then that block is
// passed over as damaged) is still a copy: the trip's blocks are read once,
// from the whole file. Two recordings of one start time whose blocks differ
// are two recordings.
TEST(ORBFiles, ACopyIsACopyWhenItsBlocksMatchApartFromADamagedOne) {
  struct Case {
    const char* what;
    std::size_t at;  // byte of the copy flipped, from its first data block
    std::uint8_t bit;
    int files;
  };
  constexpr std::size_t kFirstData = 121 + 73232;
  const Case cases[] = {
      {"one bit of the first block's counter", kFirstData + 132, 0x01, 1},
      {"one bit of the first block's signature", kFirstData, 0x04, 1},
      {"one bit of the first block's oscillogram", kFirstData + 20000, 0x80, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    MakeRecording(tmp / "2013.05.14 09-00-00.orb", 6, At(9), 1.0);
    auto bytes = ReadFileData(tmp / "2013.05.14 09-00-00.orb");
    bytes[c.at] ^= c.bit;
    WriteFileBytes(tmp / "2013.05.14 09-00-00 - копия.orb", bytes);
    TORBFiles set(tmp.Path().string(), false);
    EXPECT_EQ(set.FilesCount(), c.files);
    EXPECT_EQ(set.DataBlocksCount(), 6);
    EXPECT_EQ(Names(set)[0], "2013.05.14 09-00-00.orb");
    EXPECT_TRUE(NotedAsCopy(set));
  }
  // Another recording of the same start: its counters run elsewhere.
  TempDir tmp;
  MakeRecording(tmp / "a.orb", 6, At(9), 1.0);
  MakeRecording(tmp / "b.orb", 6, At(9), 1.0, 1000);
  TORBFiles set(tmp.Path().string(), false);
  EXPECT_EQ(set.FilesCount(), 2);
  EXPECT_EQ(set.DataBlocksCount(), 12);
}

// A copy is told by what it shares with the recording, whatever damage the
// reading of either passes over: damaged blocks in it, counters with bits
// flipped, a bit of its header's start time, or damage of both at other
// blocks. Its blocks are read once, and a note names it. Recordings that
// share a name and the counters of a car at rest stay two.
TEST(ORBFiles, ACopyIsToldByWhatItSharesWithTheRecordingWhateverDamageIsPassedOver) {
  constexpr std::size_t kBlock = 73232;
  constexpr std::size_t kData = 121 + kBlock;  // the first data block
  auto flip = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint8_t bit) { b[at] ^= bit; };
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>& original, std::vector<std::uint8_t>& copy)> damage;
    std::int64_t blocks;  // data blocks read
  };
  const Case cases[] = {
      {"two damaged blocks in the copy",
       [&](auto&, auto& c) {
         flip(c, kData + 3 * kBlock, 0x04);
         flip(c, kData + 9 * kBlock, 0x04);
       },
       20},
      {"two flipped counter bits in the copy",
       [&](auto&, auto& c) {
         flip(c, kData + 2 * kBlock + 132, 0x01);
         flip(c, kData + 7 * kBlock + 132, 0x10);
       },
       20},
      {"one bit of the copy's header start time", [&](auto&, auto& c) { flip(c, 16 + 6, 0x20); }, 20},
      {"the original and the copy damaged at other blocks",
       [&](auto& o, auto& c) {
         flip(o, kData + 4 * kBlock, 0x04);
         flip(c, kData + 11 * kBlock, 0x04);
       },
       19},
      {"a counter far off in the copy and a damaged block in the original",
       [&](auto& o, auto& c) {
         flip(c, kData + 5 * kBlock + 135, 0x40);
         flip(o, kData + 8 * kBlock, 0x04);
       },
       19},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    MakeRecording(tmp / "2013.05.14 09-00-00.orb", 20, At(9), 1.0);
    auto original = ReadFileData(tmp / "2013.05.14 09-00-00.orb");
    auto copy = original;
    c.damage(original, copy);
    WriteFileBytes(tmp / "2013.05.14 09-00-00.orb", original);
    WriteFileBytes(tmp / "2013.05.14 09-00-00 - копия.orb", copy);
    TORBFiles set(tmp.Path().string(), false);
    EXPECT_EQ(set.FilesCount(), 1);
    EXPECT_EQ(set.DataBlocksCount(), c.blocks);
    EXPECT_TRUE(NotedAsCopy(set));
  }
  // Two recordings of one name (in their headers) but other starts, a car
  // standing at the same counter in both.
  {
    TempDir tmp;
    MakeRecordingCounted(tmp / "a.orb", At(9), std::vector<std::uint32_t>(20, 777));
    MakeRecordingCounted(tmp / "b.orb", At(10), std::vector<std::uint32_t>(20, 777));
    auto b = ReadFileData(tmp / "b.orb");
    auto a = ReadFileData(tmp / "a.orb");
    std::copy(a.begin() + 32, a.begin() + 64, b.begin() + 32);  // the header's name
    WriteFileBytes(tmp / "b.orb", b);
    TORBFiles set(tmp.Path().string(), false);
    EXPECT_EQ(set.FilesCount(), 2);
    EXPECT_EQ(set.DataBlocksCount(), 40);
  }
}

// A recording kept only under a copy's name ("… - копия.orb") is found by
// the name its header carries, where the session names the original.
TEST(ORBFiles, ARecordingKeptOnlyAsACopyIsFoundByItsHeadersName) {
  TempDir tmp;
  MakeRecording(tmp / "2013.05.14 09-00-00.orb", 4, At(9), 1.0);
  std::filesystem::rename(tmp / "2013.05.14 09-00-00.orb", tmp / "2013.05.14 09-00-00 - копия.orb");
  TORBFiles set(tmp.Path().string(), false);
  const std::string original = (tmp / "2013.05.14 09-00-00.orb").string();
  EXPECT_EQ(set.FindBlockIndex(original, 2), 2);
  EXPECT_EQ(set.FindBlockBySample(original, 51), 2);
  EXPECT_EQ(set.FindBlockIndex((tmp / "other.orb").string(), 2), -1);
}

}  // namespace
}  // namespace orb
