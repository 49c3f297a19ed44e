/*
 * Checks how the header views TORBFileInfo (one file) and TORBFilesInfo (a trip folder) read,
 * order and rewrite recording files. FileBytes encodes a file, a test writes it into a TempDir,
 * opens a view on the path and compares headers, notes, exceptions and the bytes left on disk. The
 * folder view speaks for its last file by start time: Header, ExtraHeader and WriteMode come from
 * it, and SetExtraHeader writes into it. The Offset in a file's header decides how much of the
 * extra header is stored.
 */
#include "media/orb_files_info.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>

#include "links/orb_file.h"
#include "platform/datetime.h"
#include "testing/messages.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

using test::MessageOf;
using testing::ReadFileBytes;
using testing::TempDir;

TDateTime At(int hour) { return EncodeDate(2023, 5, 17) + EncodeTime(hour, 0, 0, 0); }

// Only NumTrain differs between two results, so a test can tell by it which file a header was read
// from.
TORBExtraHeaderBlock Train(std::uint32_t number) {
  TORBExtraHeaderBlock e;
  e.SetTypeLocomotiveText("ВЛ80С");
  e.NumTrain = number;
  e.SelectModesORB = 5;
  e.AltitudeRight = 11;
  e.AltitudeLeft = 12;
  return e;
}

// A recording file's bytes: header, the first Offset bytes of the extra
// header, then `tail` (a stand-in for the blocks).
std::string FileBytes(std::uint32_t signature, TDateTime start, std::uint32_t offset, std::uint32_t number = 7,
                      const std::string& tail = std::string(100, '\x5a'), std::uint32_t blockSize = kORBFullBlockSize) {
  TORBHeaderBlock h;
  h.Signature = signature;
  h.StartTime = start;
  h.StartOrdin = 12.3;
  h.BlockSize = blockSize;
  h.Offset = offset;
  h.SetFileNameText("x");
  std::uint8_t head[kORBHeaderSize];
  EncodeHeader(h, std::span<std::uint8_t, kORBHeaderSize>(head, kORBHeaderSize));
  std::uint8_t extra[kORBExtraHeaderSize];
  EncodeExtraHeader(Train(number), std::span<std::uint8_t, kORBExtraHeaderSize>(extra, kORBExtraHeaderSize));
  std::string bytes(reinterpret_cast<const char*>(head), sizeof head);
  // The copy stops at the 49 bytes that extra holds: offset 20 stores 20 bytes, 0 stores none, and
  // 50 stores 49 while the header still claims 50. For offsets up to 49 the tail therefore starts
  // at kORBHeaderSize + offset.
  bytes.append(reinterpret_cast<const char*>(extra), std::min<std::size_t>(offset, kORBExtraHeaderSize));
  return bytes + tail;
}

// Names ending in .orb (in either case) or .orb0 are listed; .orbx and .orbmrkrs are passed over
// without a note, although e.orbx holds well-formed bytes. By start time the train numbers read 2
// (nine o'clock), then 1 and 3 (both ten).
TEST(ORBFilesInfo, ListsRecordingFilesByStartTimeAndSkipsOthers) {
  TempDir dir;
  dir.Write("a.orb", FileBytes(kORBFullSignature, At(10), 49, 1));
  dir.Write("b.orb0", FileBytes(kORBShortSignature, At(9), 49, 2));
  dir.Write("c.orbmrkrs", "TripTime;Time;Text;Sound;SoundLen\r");
  dir.Write("e.orbx", FileBytes(kORBFullSignature, At(8), 49, 4));
  dir.Write("D.ORB", FileBytes(kORBFullSignature, At(10), 49, 3));  // same start as a.orb: after it
  std::filesystem::create_directory(dir / "f.orb");                  // a folder is no file: named

  TORBFilesInfo info(dir.Path().string());
  ASSERT_EQ(info.Count(), 3);
  EXPECT_EQ(info.Files(0).ExtraHeader().NumTrain, 2u);
  EXPECT_EQ(info.Files(1).ExtraHeader().NumTrain, 1u);
  EXPECT_EQ(info.Files(2).ExtraHeader().NumTrain, 3u);
  EXPECT_EQ(info.Header(), info.Files(2).Header());
  EXPECT_EQ(info.Header().StartTime, At(10));
  EXPECT_EQ(info.ExtraHeader(), Train(3));
  EXPECT_EQ(info.ExtraHeader().TypeLocomotiveText(), "ВЛ80С");
  EXPECT_FALSE(info.NoTrainInfo());
  EXPECT_TRUE(info.WriteMode());
  ASSERT_EQ(info.Notes().size(), 1u);
  EXPECT_EQ(info.Notes()[0], (dir / "f.orb").string() + " не является файлом записи: это каталог");
  EXPECT_THROW(info.Files(3), EListIndexError);
}

TEST(ORBFilesInfo, HeaderErrors) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;
  };
  // Offset 50 is one more than the 49 bytes of an extra header. A wrong signature, too few bytes
  // and no bytes at all share one message, so the text alone does not tell them apart.
  const Case cases[] = {
      {"offset50.orb", FileBytes(kORBFullSignature, At(9), 50), "некорректное смещение в заголовке файла"},
      {"signature.orb", FileBytes(0x78425230, At(9), 49), "некорректный формат файла"},
      {"short.orb", std::string(40, 'O'), "некорректный формат файла"},
      {"empty.orb0", std::string(), "некорректный формат файла"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write(c.name, c.bytes).string();
    EXPECT_EQ(MessageOf<EORBFileError>([&] { TORBFileInfo f(path); }), c.error);
  }
  const std::string missing = (dir / "missing.orb").string();
  EXPECT_EQ(MessageOf<EORBFileError>([&] { TORBFileInfo f(missing); }), "не найден файл данных " + missing);
  // The block size is no concern of a header view, and neither is the
  // extension's variant.
  TORBFileInfo f(dir.Write("other.orb", FileBytes(kORBShortSignature, At(9), 49, 7, "", kORBShortBlockSize)).string());
  EXPECT_EQ(f.Header().BlockSize, kORBShortBlockSize);
}

// The damaged b.orb starts later and would have been the last file. Since it is left out, the
// set's extra header comes from a.orb, and the reason goes into Notes as path, colon and message.
TEST(ORBFilesInfo, OneDamagedFileDoesNotHideTheTrip) {
  TempDir dir;
  dir.Write("a.orb", FileBytes(kORBFullSignature, At(9), 49, 1));
  dir.Write("b.orb", FileBytes(kORBFullSignature, At(10), 50, 2));
  TORBFilesInfo info(dir.Path().string());
  ASSERT_EQ(info.Count(), 1);
  EXPECT_EQ(info.ExtraHeader().NumTrain, 1u);
  ASSERT_EQ(info.Notes().size(), 1u);
  EXPECT_EQ(info.Notes()[0], (dir / "b.orb").string() + ": некорректное смещение в заголовке файла");
}

TEST(ORBFilesInfo, EmptyAndMissingDirectory) {
  TempDir dir;
  dir.Write("trip.orbmrkrs", "TripTime;Time;Text;Sound;SoundLen\r");
  TORBFilesInfo info(dir.Path().string());
  // A folder without recordings is a valid, empty set with default headers; only a folder that
  // does not exist makes the constructor throw.
  EXPECT_EQ(info.Count(), 0);
  EXPECT_EQ(info.Header(), TORBHeaderBlock{});
  EXPECT_EQ(info.ExtraHeader(), TORBExtraHeaderBlock{});
  EXPECT_TRUE(info.NoTrainInfo());
  EXPECT_TRUE(info.WriteMode());
  info.SetExtraHeader(Train(5));  // nothing to write into
  EXPECT_EQ(info.ExtraHeader(), TORBExtraHeaderBlock{});

  const std::string missing = (dir / "nope").string();
  EXPECT_EQ(MessageOf<EORBFileError>([&] { TORBFilesInfo m(missing); }), "не найден каталог поездки " + missing);
}

// The last file stores 20 bytes of its extra header, the first all 49. A write must stay within
// the stored part, since the blocks begin right behind it and would be overwritten by a longer
// one.
TEST(ORBFilesInfo, ExtraHeaderWriteGoesIntoTheStoredBytesOfTheLastFile) {
  TempDir dir;
  const auto first = dir.Write("a.orb", FileBytes(kORBFullSignature, At(9), 49, 1));
  const auto last = dir.Write("b.orb", FileBytes(kORBFullSignature, At(10), 20, 2));
  const std::string firstBefore = ReadFileBytes(first);
  const std::string lastBefore = ReadFileBytes(last);

  TORBFilesInfo info(dir.Path().string());
  info.SetExtraHeader(Train(4242));
  // Offset 20: only the locomotive type's first 20 bytes are stored; the
  // headers are read again from the file.
  TORBExtraHeaderBlock expected{};
  const TORBExtraHeaderBlock written = Train(4242);
  // NumTrain 4242 lies beyond the 20 stored bytes, so it does not survive the write and reads back
  // as the default.
  std::copy_n(written.TypeLocomotive.begin(), 20, expected.TypeLocomotive.begin());
  EXPECT_EQ(info.ExtraHeader(), expected);

  const std::string lastAfter = ReadFileBytes(last);
  ASSERT_EQ(lastAfter.size(), lastBefore.size());
  EXPECT_EQ(lastAfter.substr(0, kORBHeaderSize), lastBefore.substr(0, kORBHeaderSize));
  EXPECT_EQ(lastAfter.substr(kORBHeaderSize + 20), lastBefore.substr(kORBHeaderSize + 20));  // blocks untouched
  EXPECT_EQ(ReadFileBytes(first), firstBefore);

  // A new reading sees the file's bytes.
  TORBFilesInfo again(dir.Path().string());
  EXPECT_EQ(again.ExtraHeader(), expected);

  // Offset 49: the whole record.
  TORBFileInfo full(first.string());
  full.SetExtraHeader(Train(77));
  EXPECT_EQ(full.ExtraHeader(), Train(77));
  EXPECT_EQ(TORBFileInfo(first.string()).ExtraHeader(), Train(77));
  EXPECT_EQ(ReadFileBytes(first).substr(kORBHeaderSize + kORBExtraHeaderSize), firstBefore.substr(kORBHeaderSize + kORBExtraHeaderSize));
}

// With Offset 0 the file has no room for train data, so SetExtraHeader changes the object alone.
// An empty set drops the value instead, and with Offset 20 the object takes over what the file
// could hold.
TEST(ORBFilesInfo, NoTrainInfoKeepsTheFileUnchanged) {
  TempDir dir;
  const auto path = dir.Write("a.orb", FileBytes(kORBFullSignature, At(9), 0));
  const std::string before = ReadFileBytes(path);
  TORBFilesInfo info(dir.Path().string());
  EXPECT_TRUE(info.NoTrainInfo());
  EXPECT_EQ(info.ExtraHeader(), TORBExtraHeaderBlock{});
  info.SetExtraHeader(Train(9));
  EXPECT_EQ(info.ExtraHeader(), Train(9));  // the object's copy only
  EXPECT_EQ(ReadFileBytes(path), before);
}

TEST(ORBFilesInfo, AFileBeingWrittenIsListedReadOnly) {
  TempDir dir;
  dir.Write("a.orb", FileBytes(kORBFullSignature, At(8), 49, 1));
  // The recorder holds the file it writes.
  TORBHeaderBlock h;
  // Held by pointer so that the test can end the recording midway. It starts at nine, after a.orb,
  // which makes the busy file the one that decides for the set.
  auto writer = std::make_unique<TORBFileStream>((dir / "b.orb").string(), h, Train(2), At(9));
  const std::string before = ReadFileBytes(dir / "b.orb");

  TORBFilesInfo info(dir.Path().string());
  ASSERT_EQ(info.Count(), 2);
  EXPECT_TRUE(info.Files(0).WriteMode());
  EXPECT_FALSE(info.Files(1).WriteMode());
  EXPECT_FALSE(info.WriteMode());
  EXPECT_EQ(info.ExtraHeader(), Train(2));
  // A refused write changes nothing: the object's copy and the file both stay at train 2.
  EXPECT_EQ(MessageOf<EORBFileError>([&] { info.SetExtraHeader(Train(3)); }),
            "файл " + (dir / "b.orb").string() + " открыт только для чтения");
  EXPECT_EQ(info.ExtraHeader(), Train(2));
  EXPECT_EQ(ReadFileBytes(dir / "b.orb"), before);

  // Destroying the stream releases the file, and a view opened afterwards may write again.
  writer.reset();
  EXPECT_TRUE(TORBFilesInfo(dir.Path().string()).WriteMode());
}

TEST(ORBFilesInfo, ReadOnlyFileGivesWriteModeFalse) {
  if (::geteuid() == 0) GTEST_SKIP() << "file modes do not bind the super-user";
  TempDir dir;
  const auto path = dir.Write("a.orb", FileBytes(kORBFullSignature, At(9), 49));
  // This replaces the whole mode, so the owner's write bit is gone too.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  TORBFilesInfo info(dir.Path().string());
  ASSERT_EQ(info.Count(), 1);
  EXPECT_FALSE(info.WriteMode());
  EXPECT_THROW(info.SetExtraHeader(Train(1)), EORBFileError);
}

// The gaps between the captures of a trip, as the trip loader reads them.
TEST(ORBFilesInfo, DataBreaksOfAFileSet) {
  TempDir dir;
  auto block = std::make_unique<TORBDataBlock>();
  std::memset(block.get(), 0, sizeof(TORBDataBlock));
  block->Signature = kBlockSigData;
  // The stream lives for one pass of the loop, so both files are closed before TORBFiles opens the
  // folder.
  for (auto [name, hour, ordin] : {std::tuple{"a.orb", 9, 12.3}, std::tuple{"b.orb", 10, 12.5}}) {
    TORBHeaderBlock h;
    h.StartOrdin = ordin;
    TORBFileStream f((dir / name).string(), h, Train(1), At(hour));
    f.AddDataBlock(*block);
    f.AddDataBlock(*block);
  }
  TORBFiles files(dir.Path().string(), false);
  // Two files of two blocks give the joint indexes 0, 1 and 2, 3. The single break lies between
  // the last block of a.orb and the first of b.orb, and its Time is the start of the later file.
  ASSERT_EQ(files.DataBreaksCount(), 1);
  EXPECT_EQ(files.GetDataBreak(0).BeginIndex, 1);
  EXPECT_EQ(files.GetDataBreak(0).EndIndex, 2);
  EXPECT_EQ(files.GetDataBreak(0).Time, At(10));
  EXPECT_THROW(files.GetDataBreak(1), Exception);
  EXPECT_THROW(files.GetDataBreak(-1), Exception);
}

}  // namespace
}  // namespace orb
