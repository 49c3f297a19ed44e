/*
 * Checks TWaveFile byte by byte: clips are written, the raw file is compared with the expected
 * RIFF layout, and the file is opened again for reading. Other tests damage or cut the raw bytes
 * first and check what the reader refuses or repairs. A writer completes the sizes in the header
 * when it is flushed, closed or destroyed, which is why many writers live in a scope of their own.
 * In these clips the samples start at byte 46, after 12 bytes of RIFF header, 26 of format chunk
 * and 8 of data chunk header.
 */
#include "media/wav_file.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "media/media_errors.h"
#include "platform/binary.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes ReadAll(const std::string& path) { return orb::testing::ReadFileData(path); }
void WriteAll(const std::string& path, const Bytes& b) { orb::testing::WriteFileBytes(path, b); }
std::uint32_t U32(const Bytes& b, std::size_t off) { return GetLE<std::uint32_t>(b, off); }
std::string Id(const Bytes& b, std::size_t off) { return std::string(b.begin() + off, b.begin() + off + 4); }

// Byte i is i * 7 + 3 modulo 256: 3, 10, 17 and so on. The values repeat only every 256 bytes, so
// data that is shifted by a few bytes does not compare equal.
Bytes Samples(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return b;
}

class MediaWaveFile : public ::testing::Test {
 protected:
  // A clip of 1 channel, 8000 Hz, 16 bits with the given data.
  void MakeClip(const Bytes& data, const std::vector<TMarker>& markers = {}) {
    TWaveFile w(path_, 1, 8000, 16, 200);
    // The data only grows, so markers have to come in order of their sample offset.
    for (const auto& m : markers) {
      // Markers are placed at the current end of the data.
      while (w.DataSize() / 2 < m.SampleOffset) {
        // One zero sample, 2 bytes, per step until the marker's offset is reached; AddMarker then
        // takes the end of the data as the position.
        std::uint8_t z[2] = {};
        w.Write(z, 2);
      }
      w.AddMarker(m.Text, m.SampleLength);
    }
    // The zeros written for markers stand in place of the first data bytes. With a marker at
    // sample 50 and 400 bytes of data, the file gets 100 zeros and then data[100] to data[399].
    if (w.DataSize() < static_cast<long long>(data.size()))
      w.Write(data.data() + w.DataSize(), data.size() - w.DataSize());
  }
  orb::testing::TempDir dir_{"orb_wav"};
  std::string path_ = dir_.Str("clip.wav");
};

TEST_F(MediaWaveFile, ClipIsWrittenWithExactLayoutAndReadBack) {
  Bytes data = Samples(3200);
  {
    TWaveFile w(path_, 1, 8000, 16, 200);
    EXPECT_EQ(w.DataPosition(), 46);
    EXPECT_EQ(w.Position(), 46);
    // 200 ms at 8000 Hz are 1600 samples, and 1600 samples of 2 bytes make a block of 3200.
    EXPECT_EQ(w.BufferSize(), 1600);
    EXPECT_EQ(w.BlockSize(), 3200);
    EXPECT_EQ(w.Write(data.data(), data.size()), 3200);
    EXPECT_EQ(w.DataSize(), 3200);
  }
  Bytes f = ReadAll(path_);
  ASSERT_EQ(f.size(), 3246u);
  EXPECT_EQ(Id(f, 0), "RIFF");
  // The RIFF size does not count its own 8-byte header: 3246 - 8.
  EXPECT_EQ(U32(f, 4), 3238u);
  EXPECT_EQ(Id(f, 8), "WAVE");
  EXPECT_EQ(Id(f, 12), "fmt ");
  EXPECT_EQ(U32(f, 16), 18u);
  // In order: PCM, 1 channel, 8000 Hz (1F40), 16000 bytes a second (3E80), 2 bytes a frame, 16
  // bits, no extra format bytes.
  const Bytes fmt = {1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0, 0, 0};
  EXPECT_EQ(Bytes(f.begin() + 20, f.begin() + 38), fmt);
  EXPECT_EQ(Id(f, 38), "data");
  EXPECT_EQ(U32(f, 42), 3200u);
  EXPECT_EQ(Bytes(f.begin() + 46, f.end()), data);

  TWaveFile r(path_, 200);
  EXPECT_EQ(r.DataPosition(), 46);
  EXPECT_EQ(r.DataSize(), 3200);
  EXPECT_EQ(r.Position(), 46);
  EXPECT_DOUBLE_EQ(r.FullTime() * 86400.0, 0.2);
  EXPECT_EQ(r.ChannelsCount(), 1);
  EXPECT_EQ(r.SampleRate(), 8000u);
  EXPECT_EQ(r.BitsPerSample(), 16);
  EXPECT_EQ(r.MarkersCount(), 0);
  Bytes back(4000);
  EXPECT_EQ(r.Read(back.data(), 3200), 3200);
  back.resize(3200);
  EXPECT_EQ(back, data);
  // At the end of the data a read returns 0 and does not throw.
  EXPECT_EQ(r.Read(back.data(), 10), 0);
}

TEST_F(MediaWaveFile, MarkersAreWrittenAsCueAndLabelChunks) {
  MakeClip(Samples(400), {{0, 0, "a"}, {50, 100, "b"}});
  Bytes f = ReadAll(path_);
  std::size_t p = 46 + 400;
  ASSERT_EQ(Id(f, p), "cue ");
  // A count of 4 bytes and two cue points of 24 bytes each.
  EXPECT_EQ(U32(f, p + 4), 52u);
  EXPECT_EQ(U32(f, p + 8), 2u);
  EXPECT_EQ(U32(f, p + 12), 1u);                // ID
  EXPECT_EQ(U32(f, p + 12 + 24), 2u);           // ID of the second point
  EXPECT_EQ(U32(f, p + 12 + 24 + 4), 50u);      // Position
  EXPECT_EQ(Id(f, p + 12 + 24 + 8), "data");    // DataChunkID
  EXPECT_EQ(U32(f, p + 12 + 24 + 20), 50u);     // SampleOffset
  p += 8 + 52;
  ASSERT_EQ(Id(f, p), "LIST");
  EXPECT_EQ(Id(f, p + 8), "adtl");
  std::size_t l = p + 12;
  // A marker without a length is written as labl, one with a length as ltxt, so each marker has
  // one entry in the list.
  EXPECT_EQ(Id(f, l), "labl");
  // The 4-byte cue ID, "a" and its closing zero.
  EXPECT_EQ(U32(f, l + 4), 6u);
  l += 8 + 6;
  EXPECT_EQ(Id(f, l), "ltxt");
  // 20 bytes of fixed fields, then "b" and its closing zero; the sample length of 100 is among the
  // fixed fields.
  EXPECT_EQ(U32(f, l + 4), 22u);
  EXPECT_EQ(U32(f, l + 12), 100u);
  EXPECT_EQ(Id(f, l + 16), "rgn ");
  // The list type takes 4 bytes, the labl chunk 8 + 6 and the ltxt chunk 8 + 22.
  EXPECT_EQ(U32(f, p + 4), 4u + 14 + 30);
  EXPECT_EQ(U32(f, 4), f.size() - 8);

  TWaveFile r(path_, 200);
  ASSERT_EQ(r.MarkersCount(), 2);
  EXPECT_EQ(r.Markers(0), (TMarker{0, 0, "a"}));
  EXPECT_EQ(r.Markers(1), (TMarker{50, 100, "b"}));
  EXPECT_EQ(r.DataSize(), 400);
}

TEST_F(MediaWaveFile, OddSizesGetPadBytes) {
  {
    // With 8-bit mono a frame is one byte, so the data can have an odd size.
    TWaveFile w(path_, 1, 8000, 8, 200);
    Bytes d = Samples(3);
    w.Write(d.data(), d.size());
    w.AddMarker("ab", 0);     // "ab" and zero: 7 bytes, padded
    // Each of the five Cyrillic letters takes one byte in the file and is turned back into the
    // program's text encoding on reading.
    w.AddMarker("метка", 0);  // 4 + 5 + 1 = 10 bytes
  }
  Bytes f = ReadAll(path_);
  // Chunk sizes do not count the pad byte, but the next chunk starts after it, at 46 + 4.
  EXPECT_EQ(U32(f, 42), 3u);
  EXPECT_EQ(f[46 + 3], 0);  // pad byte after the data
  std::size_t cue = 46 + 4;
  ASSERT_EQ(Id(f, cue), "cue ");
  // Past the cue chunk (8 + 52), the list header (8) and the list type (4).
  std::size_t labl = cue + 8 + 52 + 12;
  EXPECT_EQ(U32(f, labl + 4), 7u);
  EXPECT_EQ(f[labl + 8 + 7], 0);
  EXPECT_EQ(Id(f, labl + 8 + 8), "labl");
  EXPECT_EQ(f.size() % 2, 0u);

  TWaveFile r(path_, 200);
  EXPECT_EQ(r.DataSize(), 3);
  ASSERT_EQ(r.MarkersCount(), 2);
  EXPECT_EQ(r.Markers(0).Text, "ab");
  EXPECT_EQ(r.Markers(1).Text, "метка");
}

TEST_F(MediaWaveFile, BadFilesAreRefusedWithoutReadingPastTheirChunks) {
  MakeClip(Samples(400), {{0, 0, "a"}, {10, 5, "b"}});
  const Bytes good = ReadAll(path_);
  // The cue chunk follows 46 header bytes and 400 data bytes, its list comes 8 + 52 bytes later,
  // and the first label follows the 12 bytes that open the list.
  const std::size_t cue = 446, list = cue + 60, labl = list + 12;
  struct Case {
    const char* name;
    // Changes a copy of the good file in place, so that one thing is wrong in it while the rest
    // stays valid.
    std::function<void(Bytes&)> damage;
    const char* message;
  };
  // Where a case changes two fields, the second keeps the first consistent: 1000 channels go with
  // a block align of 2000, and 12 bits with 12 / 8 = 1, so the limit itself must refuse them. Code
  // 265 stands for a chunk that is not found, 261 for a size or count that does not fit its
  // surroundings. A label of 2 bytes cannot even hold its 4-byte cue ID.
  const Case cases[] = {
      {"float format", [](Bytes& b) { PutLE<std::uint16_t>(b, 20, 3); }, "неподдерживаемый формат"},
      {"short fmt chunk", [](Bytes& b) { PutLE<std::uint32_t>(b, 16, 8); }, "неподдерживаемый формат"},
      {"zero channels", [](Bytes& b) { PutLE<std::uint16_t>(b, 22, 0); }, "некорректный формат PCM"},
      {"block align", [](Bytes& b) { PutLE<std::uint16_t>(b, 32, 7); }, "некорректный формат PCM"},
      // 32 768 channels of 16 bits make a block align of 65 536, which a 16-bit field holds as 0.
      {"block align wraps to 0",
       [](Bytes& b) { PutLE<std::uint16_t>(b, 22, 32768); PutLE<std::uint16_t>(b, 32, 0); }, "некорректный формат PCM"},
      {"too many channels",
       [](Bytes& b) { PutLE<std::uint16_t>(b, 22, 1000); PutLE<std::uint16_t>(b, 32, 2000); }, "некорректный формат PCM"},
      {"12-bit samples",
       [](Bytes& b) { PutLE<std::uint16_t>(b, 34, 12); PutLE<std::uint16_t>(b, 32, 1); }, "некорректный формат PCM"},
      {"absurd rate", [](Bytes& b) { PutLE<std::uint32_t>(b, 24, 0xFFFFFFFF); }, "некорректный формат PCM"},
      {"not RIFF", [](Bytes& b) { b[0] = 'X'; }, "ошибка mmio, код ошибки 265"},
      {"header only", [](Bytes& b) { b.resize(10); }, "ошибка mmio, код ошибки 265"},
      {"no data chunk", [](Bytes& b) { b[38] = 'x'; }, "ошибка mmio, код ошибки 265"},
      {"fmt past the end", [](Bytes& b) { PutLE<std::uint32_t>(b, 16, 0x7FFFFFF0); }, "ошибка mmio, код ошибки 261"},
      {"cue count", [=](Bytes& b) { PutLE<std::uint32_t>(b, cue + 8, 0x10000000); }, "ошибка mmio, код ошибки 261"},
      {"cue past the end", [=](Bytes& b) { PutLE<std::uint32_t>(b, cue + 4, 0xFFFFFFF0); }, "ошибка mmio, код ошибки 261"},
      {"label past its list", [=](Bytes& b) { PutLE<std::uint32_t>(b, labl + 4, 1000); }, "ошибка mmio, код ошибки 261"},
      {"label too short", [=](Bytes& b) { PutLE<std::uint32_t>(b, labl + 4, 2); }, "ошибка mmio, код ошибки 261"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes b = good;
    c.damage(b);
    WriteAll(path_, b);
    try {
      TWaveFile r(path_, 200);
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const EWaveFileError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  EXPECT_THROW(TWaveFile((dir_ / "missing.wav").string(), 200), EWaveFileError);
  try {
    TWaveFile((dir_ / "no" / "dir.wav").string(), 1, 8000, 16, 200);
  } catch (const EWaveFileError& e) {
    EXPECT_STREQ(e.what(), "нет доступа к файлу");
  }
}

TEST_F(MediaWaveFile, RecordingCutShortReadsTheDataThatIsThere) {
  Bytes data = Samples(3200);
  Bytes cut;
  {
    TWaveFile w(path_, 1, 8000, 16, 200);
    w.Write(data.data(), data.size());
    // Must be read while the writer is open, as its destructor would fill in the sizes.
    cut = ReadAll(path_);  // what a power loss leaves: sizes still 0
  }
  ASSERT_EQ(U32(cut, 42), 0u);
  ASSERT_EQ(U32(cut, 4), 0u);
  cut.push_back(0x55);  // half a sample frame
  WriteAll(path_, cut);
  {
    TWaveFile r(path_, 200);
    // Zero sizes make the reader take what follows the header: 3201 bytes, cut down to 3200
    // because a frame has 2.
    EXPECT_EQ(r.DataSize(), 3200);
  }
  // A data size larger than the file holds.
  Bytes big = ReadAll(path_);
  PutLE<std::uint32_t>(big, 4, 100000);
  PutLE<std::uint32_t>(big, 42, 100000);
  WriteAll(path_, big);
  {
    TWaveFile r(path_, 200);
    // The file, not the header, limits the data, and the odd byte at the end is again left out.
    EXPECT_EQ(r.DataSize(), 3200);
  }
  // A completed clip of no data keeps its empty data chunk.
  { TWaveFile w(path_, 1, 8000, 16, 200); }
  TWaveFile r(path_, 200);
  EXPECT_EQ(r.DataSize(), 0);
}

TEST_F(MediaWaveFile, FlushMakesAnOpenRecordingReadable) {
  Bytes data = Samples(6400);
  TWaveFile w(path_, 1, 8000, 16, 200);
  w.Write(data.data(), 3200);
  w.Flush();
  w.Write(data.data() + 3200, 3200);
  // Flush goes back to the header to write the sizes, so it has to return to the end of the data
  // before the next write.
  EXPECT_EQ(w.Position(), 46 + 6400);
  TWaveFile r(path_, 200);  // the sizes written by Flush are complete ones
  EXPECT_EQ(r.DataSize(), 3200);
}

TEST_F(MediaWaveFile, PositionsAndTimes) {
  MakeClip(Samples(16000));
  TWaveFile r(path_, 200);
  EXPECT_EQ(r.PlayPosition(), 0);
  r.SetPosition(10);
  // The play position counts from the start of the data and is held between 0 and the data size:
  // 10 lies in the header and gives 0, 46 + 20000 gives 16000.
  EXPECT_EQ(r.PlayPosition(), 0);
  r.SetPosition(46 + 100);
  EXPECT_EQ(r.PlayPosition(), 100);
  r.SetPosition(46 + 20000);
  EXPECT_EQ(r.PlayPosition(), 16000);
  EXPECT_DOUBLE_EQ(r.FullTime() * 86400.0, 1.0);
  // Times to samples (rounded) and to absolute positions, and back.
  EXPECT_EQ(r.TimeToSample(0.5 / 86400.0), 4000);
  // 0.12345 s * 8000 = 987.6, so cutting off the fraction would give 987.
  EXPECT_EQ(r.TimeToSample(0.12345 / 86400.0), 988);
  // 0.5 s are 4000 samples or 8000 bytes, counted from the start of the file.
  EXPECT_EQ(r.TimeToPosition(0.5 / 86400.0), 46 + 8000);
  EXPECT_EQ(r.TimeToPosition(0), 46);
  EXPECT_DOUBLE_EQ(r.PositionToTime(46 + 8000) * 86400.0, 0.5);
  EXPECT_DOUBLE_EQ(r.SampleToTime(800) * 86400.0, 0.1);
  EXPECT_DOUBLE_EQ(r.PositionToTime(r.TimeToPosition(0.25 / 86400.0)), 0.25 / 86400.0);
  r.GoToEnd();
  EXPECT_EQ(r.Position(), r.FileSize());
  r.GoToDataPosition();
  EXPECT_EQ(r.Position(), 46);
}

TEST_F(MediaWaveFile, ReadOnlyFilesCanBePlayed) {
  MakeClip(Samples(320));
  // Permissions do not stop a privileged user from opening a file for writing, so the flags of the
  // open descriptor are checked as well.
  fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  TWaveFile r(path_, 200);
  EXPECT_EQ(r.DataSize(), 320);
  // The reader holds the file read-only.
  std::ifstream fdinfo("/proc/self/fdinfo/" + std::to_string([&] {
                         for (auto& e : fs::directory_iterator("/proc/self/fd")) {
                           // A descriptor may be gone by the time its link is read; with an error
                           // code such an entry is skipped and nothing is thrown.
                           std::error_code ec;
                           if (fs::read_symlink(e.path(), ec) == fs::path(path_)) return std::stoi(e.path().filename());
                         }
                         // No such descriptor exists, so no flags are found and the assertion
                         // below fails.
                         return -1;
                       }()));
  std::string line, flags;
  while (std::getline(fdinfo, line))
    if (line.rfind("flags:", 0) == 0) flags = line.substr(6);
  ASSERT_FALSE(flags.empty());
  // The flags are printed in octal, and their two lowest bits hold the access mode.
  EXPECT_EQ(std::stoi(flags, nullptr, 8) & 3, 0);  // O_RDONLY
}

TEST_F(MediaWaveFile, WritingNeedsACompleteFormat) {
  // A format without channels is accepted here and refused at the first write.
  TWaveFile w(path_, 0, 8000, 16, 200);
  std::uint8_t b[2] = {};
  try {
    w.Write(b, 2);
    FAIL();
  } catch (const EWaveFileError& e) {
    EXPECT_STREQ(e.what(), "некорректный формат PCM");
  }
  // A block align that a 16-bit field cannot hold is refused when the file is made.
  try {
    // 32768 channels of 2 bytes make a frame of 65536 bytes, one more than 16 bits can hold.
    TWaveFile wide(path_, 32768, 8000, 16, 200);
    FAIL();
  } catch (const EWaveFileError& e) {
    EXPECT_STREQ(e.what(), "некорректный формат PCM");
  }
}

TEST_F(MediaWaveFile, MemoryFileGrowsAsWritten) {
  TWaveFile m("", 1, 8000, 16, 200);
  EXPECT_TRUE(m.MemoryFile());
  Bytes d = Samples(6400);
  EXPECT_EQ(m.Write(d.data(), d.size()), 6400);
  // Closing completes the sizes in the header and leaves the memory readable.
  m.Close();
  const Bytes& b = m.MemoryData();
  // The layout is the same as on disk, and the data may exceed one 3200-byte block.
  ASSERT_EQ(b.size(), 46u + 6400);
  EXPECT_EQ(U32(b, 42), 6400u);
  EXPECT_EQ(Bytes(b.begin() + 46, b.end()), d);
}

}  // namespace
}  // namespace orb
