// One raw signal file: header layout, plain frames, pause records and their
// index, reading, damaged files and write failures.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "links/orb_raw_files.h"
#include "links/tests/recording_test_support.h"
#include "platform/binary.h"
#include "platform/cp1251.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

using recording_test::ErrorOf;
using recording_test::ExitCodeUnderFileSizeLimit;
using recording_test::LeBytes;
using orb::testing::ReadFileData;
using orb::testing::TempDir;
using orb::testing::WriteFileBytes;

std::vector<std::int16_t> Repeat(std::int16_t v, std::size_t n) { return std::vector<std::int16_t>(n, v); }

TEST(RawFile, NewFileIsItsDefaultHeaderAtOnce) {
  TempDir tmp;
  const std::string path = (tmp / "a.saut13").string();
  TORBSmallFileStream f(path);
  EXPECT_EQ(f.SampleRate(), 1116.0714285714287);
  EXPECT_NEAR(f.SamplingPeriod(), 0.000896, 1e-15);  // s
  EXPECT_EQ(f.FlushTimeMS(), 60000);
  LeBytes want;
  want.text("SP13").zeros(16).u32(0).u32(0).u32(1).f64(1116.0714285714287).u8('S').u32(2).f64(1.0).u32(0);
  want.shortstr(Utf8ToCp1251("Огибающая шлейфа САУТ 13кГц"), 255);
  want.shortstr(Utf8ToCp1251("\"САУТ 13кГц\""), 255);
  want.shortstr(Utf8ToCp1251("\"А\""), 255);
  // After the three captions of 256 bytes each, the fields end at 833; 607 bytes of 0xFF bring the
  // header to 1440, where the data begin.
  want.u32(1440).u32(0).fill(0xFF, 607);
  ASSERT_EQ(want.b.size(), 1440u);
  // Read while f is still open: the header is on disk as soon as the file is created.
  EXPECT_EQ(ReadFileData(path), want.b);
  EXPECT_EQ(f.CadrCount(), 0);
  EXPECT_TRUE(f.WriteMode());
}

TEST(RawFile, DefaultHeadersOfTheSignals) {
  struct Case {
    std::string ext, sig;
    double rate;
    char type;
    std::uint32_t size;
    double factor;
    std::string caption, unit;
  };
  const std::vector<Case> cases = {
      {"orbdp", "ORDP", 55.80357142857143, 'U', 4, 1e6, "\"КП\"", "\"км\""},
      {"orbinf0", "INF0", 55.80357142857143, 'U', 4, 1, "\"Инф0\"", "\"б/р\""},
      {"saut31", "SP31", 1116.0714285714287, 'S', 2, 1, "\"САУТ 31кГц\"", "\"А\""},
      {"sautcd", "SPCD", 133928.57142857142, 'S', 2, 1, "\"Коды САУТ-Ц(М)\"", "\"А\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ext);
    TORBRawSignals s;
    ASSERT_TRUE(TORBRawFileStream::SignalOfExtension(c.ext, s));
    TORBRawFileHeader h = TORBRawFileStream::GetHeaderBySignal(s);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&h.Signature), 4), c.sig);
    EXPECT_EQ(h.SampleRate, c.rate);
    EXPECT_EQ(h.SampleType, c.type);
    EXPECT_EQ(h.SampleSize, c.size);
    EXPECT_EQ(h.CalibrateFactor, c.factor);
    EXPECT_EQ(ReadShortString(h.SignalsCaptions), c.caption);
    EXPECT_EQ(ReadShortString(h.MeasuringUnits), c.unit);
    EXPECT_EQ(h.SignalsCount, 1u);
  }
  EXPECT_EQ(EmptyRawHeader().SampleType, 'N');
  EXPECT_EQ(EmptyRawHeader().DataOffset, 1440u);
}

TEST(RawFile, ExtensionDecidesTheSignal) {
  TempDir tmp;
  EXPECT_EQ(ErrorOf([&] { TORBSmallFileStream f((tmp / "a.saut14").string()); }),
            "неизвестное расширение файла: saut14");
  TORBSmallFileStream upper((tmp / "b.SAUT19").string());
  EXPECT_EQ(upper.SignalType(), rwsgnSaut19);
  // A 16-bit signal is not written through the 32-bit stream.
  EXPECT_THROW(TORBDWFileStream((tmp / "c.saut13").string()), ERawFileError);
  // The refusal comes before the file is created, so no empty file stays behind.
  EXPECT_FALSE(std::filesystem::exists(tmp / "c.saut13"));
}

TEST(RawFile, PlainFramesAreStoredAsTheyCome) {
  TempDir tmp;
  const std::string path = (tmp / "p.saut23").string();
  TORBSmallFileStream f(path);
  auto data = Repeat(5, 500);
  // The value of the pause marker goes through unchanged because SetPauseHold was not called; with
  // pauses on it would be stored as 32766.
  data[7] = 32767;
  data[8] = -32768;
  f.AddBlock(data);
  EXPECT_EQ(f.Size(), 1440 + 1000);
  EXPECT_EQ(f.CadrCount(), 500);
  std::vector<std::int16_t> back(600, 1);
  EXPECT_EQ(f.ReadBlock(back, 0), 1000);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin()));
  // The index one past the last frame is accepted and yields 0 bytes, while VirtualIndexToReal
  // below rejects 500.
  EXPECT_EQ(f.ReadBlock(back, f.CadrCount()), 0);
  EXPECT_EQ(f.ReadBlock(std::span(back).first(10), 495), 10);
  // By time: 0.1 s is frame 111.6, read from frame 112 on.
  std::fill(back.begin(), back.end(), 1);
  // Times are in days and the frame number is rounded to the nearest: 111.6 gives 112 here,
  // leaving 388 frames of 2 bytes, and 11.16 gives 11 in the 32-bit file below.
  EXPECT_EQ(f.ReadBlockByTime(back, 0.1 / SecsPerDay), (500 - 112) * 2);
  EXPECT_EQ(back[0], data[112]);
  EXPECT_EQ(f.ReadBlockByTime(back, 1.0 / SecsPerDay), 0);  // past the end
  EXPECT_EQ(ErrorOf([&] { f.ReadBlock(back, -1); }), "Индекс блока данных -1 выходит за границы (0-499)");
  EXPECT_EQ(f.VirtualIndexToReal(42), 42);
  EXPECT_EQ(f.RealIndexToVirtual(42), 42);
  EXPECT_EQ(ErrorOf([&] { f.VirtualIndexToReal(500); }), "Индекс кадра данных 500 выходит за границы (0-499)");

  TORBDWFileStream dw((tmp / "d.orbdp").string());
  std::vector<std::int32_t> counters(25, -1);
  dw.AddBlock(counters);
  dw.AddSample(0xFFFFFFFFu);
  EXPECT_EQ(dw.Size(), 1440 + 104);
  std::vector<std::uint32_t> words(26);
  EXPECT_EQ(dw.ReadBlock(words, 0), 104);
  EXPECT_EQ(words[25], 0xFFFFFFFFu);
  EXPECT_EQ(dw.ReadBlockByTime(words, 0.2 / SecsPerDay), 104 - 11 * 4);  // from frame 11 (11.16) on
}

TEST(RawFile, HeaderFieldsAreRewrittenInPlace) {
  TempDir tmp;
  const std::string path = (tmp / "h.orbinf0").string();
  TORBDWFileStream f(path);
  // A sample is stored first, so that the later size of 1444, header plus 4 bytes, shows the
  // header was overwritten and nothing appended.
  f.AddSample(7);
  TGUID g = NewTripGUID();
  f.SetTripInfo(g, 3, 12);
  f.SetCalibrFactor(0.25);
  TORBRawFileHeader h = f.Header();
  EXPECT_EQ(h.TripGuid, g);
  EXPECT_EQ(h.FragmentNumber, 3u);
  EXPECT_EQ(h.FileNumber, 12u);
  EXPECT_EQ(h.CalibrateFactor, 0.25);
  EXPECT_EQ(f.Size(), 1444);
  // The top four bits of D3 are the version field, where 4 means randomly generated.
  EXPECT_EQ(g.D3 >> 12, 4);  // a random identifier
  EXPECT_FALSE(g == NewTripGUID());
  // Pauses can be switched on only while the file is empty.
  EXPECT_THROW(f.SetPauseHold(10), ERawFileError);
}

// A file with pause records: PauseHold 10, runs of quiet frames.
struct PausedFile {
  TempDir tmp;
  std::string path = (tmp / "q.saut13").string();
  std::unique_ptr<TORBSmallFileStream> f;
  PausedFile() {
    f = std::make_unique<TORBSmallFileStream>(path);
    // Must come before the first frame, as a later call throws. The 10 is a level: frames of 3
    // count as quiet, 500 as loud.
    f->SetPauseHold(10);
  }
};

TEST(RawFile, QuietRunsBecomePauseRecords) {
  // 150 quiet frames then a loud one, in one call or in pieces.
  for (int piece : {151, 7, 1}) {
    SCOPED_TRACE(piece);
    PausedFile p;
    auto data = Repeat(3, 150);
    data.push_back(500);
    // The result must not depend on how the frames are split: pieces of 7 make 21 full calls and
    // one of 4, so the quiet run spans many calls.
    for (std::size_t i = 0; i < data.size(); i += piece) {
      p.f->AddBlock(std::span(data).subspan(i, std::min<std::size_t>(piece, data.size() - i)));
    }
    // The first 100 quiet frames are stored as they are, the other 50 shrink to three frames
    // (marker, length, marker), and the loud one follows: 100 + 3 + 1 = 104. The virtual count
    // stays 151.
    EXPECT_EQ(p.f->RealCadrCount(), 104);
    EXPECT_EQ(p.f->CadrCount(), 151);
    EXPECT_EQ(p.f->RealSampleCount(), 104);  // the samples stored, the record's frames among them
    EXPECT_EQ(p.f->SampleCount(), 151);
    ASSERT_EQ(p.f->PauseCount(), 1);
    LeBytes stored;
    for (int i = 0; i < 100; ++i) stored.u16(3);
    stored.u16(0x7FFF).u16(50).u16(0x7FFF).u16(500);
    auto bytes = ReadFileData(p.path);
    ASSERT_EQ(bytes.size(), 1440u + 208u);
    EXPECT_TRUE(std::equal(stored.b.begin(), stored.b.end(), bytes.begin() + 1440));

    const TPause pause = p.f->Pauses()[0];
    // BeginIndex and EndIndex number stored frames, PauseStart and PauseEnd virtual ones, with
    // both ends included: 3 frames stand for 50.
    EXPECT_EQ(pause.BeginIndex, 100);
    EXPECT_EQ(pause.EndIndex, 102);
    EXPECT_EQ(pause.PauseStart, 100);
    EXPECT_EQ(pause.PauseEnd, 149);
    // Behind the pause the two numberings differ by 50 - 3 = 47, so 150 becomes 103.
    EXPECT_EQ(p.f->VirtualIndexToReal(150), 103);
    EXPECT_EQ(p.f->VirtualIndexToReal(99), 99);
    EXPECT_EQ(p.f->RealIndexToVirtual(103), 150);
    // A frame inside the record has no virtual frame of its own; it maps to the last frame of the
    // pause.
    EXPECT_EQ(p.f->RealIndexToVirtual(101), 149);

    std::vector<std::int16_t> back(151, -1);
    EXPECT_EQ(p.f->ReadBlock(back, 0), 302);
    EXPECT_EQ(back[99], 3);
    EXPECT_EQ(back[100], 0);  // the pause reads as zeros
    EXPECT_EQ(back[149], 0);
    EXPECT_EQ(back[150], 500);

    // Indexing the file anew finds the same pause.
    TORBSmallFileStream again(p.path, TRawFileOpen::ReadOnly);
    EXPECT_FALSE(again.WriteMode());
    ASSERT_EQ(again.PauseCount(), 1);
    EXPECT_EQ(again.Pauses()[0].PauseEnd, 149);
    EXPECT_EQ(again.CadrCount(), 151);
    ASSERT_EQ(again.Sectors().size(), 3u);
    EXPECT_TRUE(again.Sectors()[1].Pause);
    EXPECT_EQ(again.Sectors()[2].VirtualBgn, 150);
  }
}

// Writes a pause of `length` frames (after the 100 quiet frames that start
// it) followed by a loud frame; the length fields of the stored records.
std::vector<std::uint64_t> StoredLengths(std::uint64_t length) {
  // The loud frame at the end closes the pause, so its records are in the file and a second stream
  // can index them while the writer is still open. The read back checks that split records add up
  // to the same frames.
  PausedFile p;
  auto data = Repeat(0, 100 + length);
  data.push_back(1000);
  p.f->AddBlock(data);
  EXPECT_EQ(p.f->CadrCount(), static_cast<std::int64_t>(data.size()));
  std::vector<std::uint64_t> lengths;
  for (const TPause& q : p.f->Pauses()) lengths.push_back(static_cast<std::uint64_t>(q.PauseEnd - q.PauseStart + 1));
  TORBSmallFileStream again(p.path, TRawFileOpen::ReadOnly);
  EXPECT_EQ(again.CadrCount(), static_cast<std::int64_t>(data.size()));
  EXPECT_EQ(again.PauseCount(), p.f->PauseCount());
  std::vector<std::int16_t> back(data.size(), 9);
  EXPECT_EQ(again.ReadBlock(back, 0), static_cast<int>(2 * data.size()));
  EXPECT_EQ(back.back(), 1000);
  EXPECT_EQ(back[back.size() - 2], 0);
  return lengths;
}

TEST(RawFile, LengthFieldsNeverLookLikeTheMarker) {
  // 256 fits one 16-bit frame; 65536 does not and takes a second. A length whose low 16 bits are
  // 0x7FFF is shortened by one, and the frame left over gets its own record.
  EXPECT_EQ(StoredLengths(256), (std::vector<std::uint64_t>{256}));
  EXPECT_EQ(StoredLengths(65536), (std::vector<std::uint64_t>{65536}));
  // 32767 would be stored as FF 7F, the marker itself: two records instead.
  EXPECT_EQ(StoredLengths(32767), (std::vector<std::uint64_t>{32766, 1}));
  // The same in the first frame of a two-frame field.
  EXPECT_EQ(StoredLengths(0x17FFF), (std::vector<std::uint64_t>{0x17FFE, 1}));
}

TEST(RawFile, MarkerValuesInTheDataAreNotTakenForPauses) {
  PausedFile p;
  std::vector<std::int16_t> data = {400, 32767, 400};
  p.f->AddBlock(data);
  std::vector<std::int16_t> back(3);
  p.f->ReadBlock(back, 0);
  // With pauses on, a sample equal to the marker is lowered by one when written. Without that,
  // indexing could take ordinary data for the start of a record.
  EXPECT_EQ(back, (std::vector<std::int16_t>{400, 32766, 400}));
  EXPECT_EQ(p.f->PauseCount(), 0);

  TempDir tmp;
  TORBDWFileStream dw((tmp / "m.orbinf0").string());
  dw.SetPauseHold(5);
  dw.AddSample(0xFFFFFFFFu);
  dw.AddSample(7);
  std::vector<std::uint32_t> words(2);
  dw.ReadBlock(words, 0);
  EXPECT_EQ(words[0], 0xFFFFFFFEu);
  // Quiet 32-bit frames are marked with the marker frame of their type.
  for (int i = 0; i < 120; ++i) dw.AddSample(1);
  // 9 is above the hold of 5 and ends the quiet run, of which 100 frames are plain and 20 are in
  // the record. The count is 2 + 120 + 1 = 123.
  dw.AddSample(9);
  EXPECT_EQ(dw.PauseCount(), 1);
  EXPECT_EQ(dw.CadrCount(), 123);
}

TEST(RawFile, AnOpenPauseSurvivesFlushAndClose) {
  PausedFile p;
  p.f->AddBlock(Repeat(0, 150));  // 100 frames written, 50 in an open pause
  EXPECT_EQ(p.f->RealCadrCount(), 100);
  // Writes the open pause as a record of three frames, which takes the stored count from 100 to
  // 103.
  p.f->Flush();
  EXPECT_EQ(p.f->RealCadrCount(), 103);
  EXPECT_EQ(TORBSmallFileStream(p.path, TRawFileOpen::ReadOnly).CadrCount(), 150);
  // A record once written is not extended. These 20 frames get one of their own, without another
  // 100 plain frames first, so the file ends with 100 + 50 + 20 = 170 frames and two pauses.
  p.f->AddBlock(Repeat(0, 20));  // the quiet run goes on: a second pause
  p.f.reset();                    // closing writes it
  TORBSmallFileStream again(p.path, TRawFileOpen::ReadOnly);
  EXPECT_EQ(again.CadrCount(), 170);
  EXPECT_EQ(again.PauseCount(), 2);
  // The file continues where it ended.
  {
    // Opened for writing, an existing file keeps its frames and new samples go to its end. The
    // enclosing block closes it before the next reader opens it.
    TORBSmallFileStream more(p.path);
    more.AddSample(77);
    EXPECT_EQ(more.CadrCount(), 171);
  }
  TORBSmallFileStream last(p.path, TRawFileOpen::ReadOnly);
  std::vector<std::int16_t> back(1);
  last.ReadBlock(back, 170);
  EXPECT_EQ(back[0], 77);
}

TEST(RawFile, DamagedFiles) {
  TempDir tmp;
  // A frame cut off by a power loss is overwritten by the next one.
  const std::string cut = (tmp / "c.saut27").string();
  { TORBSmallFileStream(cut).AddBlock(Repeat(4, 10)); }
  auto bytes = ReadFileData(cut);
  bytes.push_back(0x55);
  WriteFileBytes(cut, bytes);
  {
    TORBSmallFileStream f(cut);
    EXPECT_EQ(f.CadrCount(), 10);
    f.AddSample(5);
  }
  // Ten old frames and the new one take 22 bytes; the stray byte is gone.
  EXPECT_EQ(std::filesystem::file_size(cut), 1440u + 22u);

  // Headers that cannot be trusted.
  WriteFileBytes(tmp / "short.saut13", std::vector<std::uint8_t>(100, 0));
  EXPECT_EQ(ErrorOf([&] { TORBSmallFileStream f((tmp / "short.saut13").string()); }),
            "некорректный заголовок файла " + (tmp / "short.saut13").string());
  auto header = ReadFileData(cut);
  header.resize(1440);
  struct Damage {
    const char* name;
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
  };
  auto doubleBytes = [](double v) {
    std::vector<std::uint8_t> b(8);
    std::memcpy(b.data(), &v, 8);
    return b;
  };
  // Offsets follow the header layout spelled out in the first test: signal count at 28, sample
  // rate at 32, sample type at 40, calibration factor at 45.
  const Damage damages[] = {
      {"no signals", 28, {0, 0, 0, 0}},
      {"rate NaN", 32, doubleBytes(std::nan(""))},
      {"rate infinite", 32, doubleBytes(INFINITY)},
      {"rate huge", 32, doubleBytes(1e300)},
      {"rate negative", 32, doubleBytes(-8000)},
      {"sample type", 40, {'X'}},
      {"calibration NaN", 45, doubleBytes(std::nan(""))},
  };
  const std::string damaged = (tmp / "damaged.saut13").string();
  for (const auto& d : damages) {
    SCOPED_TRACE(d.name);
    auto h = header;
    std::copy(d.bytes.begin(), d.bytes.end(), h.begin() + static_cast<std::ptrdiff_t>(d.offset));
    WriteFileBytes(damaged, h);
    EXPECT_EQ(ErrorOf([&] { TORBSmallFileStream f(damaged); }), "некорректный заголовок файла " + damaged);
    EXPECT_EQ(ErrorOf([&] { TORBSmallFileStream f(damaged, TRawFileOpen::ReadOnly); }),
              "некорректный заголовок файла " + damaged);
  }

  // A pause record with a length of 0.
  const std::string bad = (tmp / "b.saut13").string();
  {
    TORBSmallFileStream f(bad);
    f.SetPauseHold(10);
    // Since marker values are lowered on writing, AddBlock cannot produce a bad record; the bytes
    // are patched in the closed file instead.
    f.AddBlock(std::vector<std::int16_t>{100, 32767, 0, 32767, 100});  // 32767 stored as 32766
  }
  auto b = ReadFileData(bad);
  // Frames take 2 bytes each after the 1440 of the header, so frame 1 is at 1442 and frame 3 at
  // 1446. FF 7F is 32767 in little-endian order. The frames now read marker, 0, marker.
  b[1442] = 0xFF;  // make the second and fourth frames markers
  b[1443] = 0x7F;
  b[1446] = 0xFF;
  b[1447] = 0x7F;
  WriteFileBytes(bad, b);
  EXPECT_EQ(ErrorOf([&] { TORBSmallFileStream f(bad, TRawFileOpen::ReadOnly); }),
            "некорректная запись паузы в файле " + bad + " (кадр 1)");
  // A record the file ends in is read as plain frames.
  b.resize(1440 + 6);
  WriteFileBytes(bad, b);
  // Three frames are left: 100, the marker and 0. With no closing marker there is no record, so
  // the zero length is no error here.
  TORBSmallFileStream open(bad, TRawFileOpen::ReadOnly);
  EXPECT_EQ(open.PauseCount(), 0);
  EXPECT_EQ(open.CadrCount(), 3);
  EXPECT_THROW(open.AddSample(1), ERawFileError);
}

TEST(RawFile, FullDiskKeepsTheWholeFramesWritten) {
  TempDir tmp;
  const std::string path = (tmp / "f.sautcd").string();
  // Room for the header, two whole blocks of 60000 samples and 5000 bytes of the third, whose
  // write therefore fails.
  const rlim_t limit = 1440 + 2 * 120000 + 5000;
  const auto code = ExitCodeUnderFileSizeLimit(limit, [&] {
    TORBSmallFileStream f(path);
    const auto frame = Repeat(11, 60000);
    for (int i = 0; i < 5; ++i) {
      try {
        f.AddBlock(frame);
      } catch (const EORBFileIOError&) {
        // The third block, i == 2, must be the one that fails, with 2 * 60000 frames kept. A code
        // of 20 + i means a failure elsewhere or a wrong count, and 10 means no failure came.
        return i == 2 && f.CadrCount() == 120000 ? 0 : 20 + i;
      }
    }
    return 10;
  });
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 0);
  // Bytes of the third block must not remain in the file: it ends exactly with the second.
  EXPECT_EQ(std::filesystem::file_size(path), 1440u + 240000u);
}

}  // namespace
}  // namespace orb
