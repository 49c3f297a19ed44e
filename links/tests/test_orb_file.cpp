// One recording file: byte layout, opening checks, damaged files, reading
// with and without cache and mapping, copying, fragments and write failures.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "links/orb_file.h"
#include "links/orb_file_writer.h"
#include "links/tests/recording_test_support.h"
#include "platform/binary.h"
#include "platform/cp1251.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

using namespace recording_test;

TORBHeaderBlock SomeHeader(double startOrdin = 12.5) {
  TORBHeaderBlock h;
  h.DspVers = 0x11223344;
  h.HostVers = 0x02010003;
  h.TermVers = 0x01020304;
  h.StartOrdin = startOrdin;
  return h;
}

TORBExtraHeaderBlock SomeExtra() {
  TORBExtraHeaderBlock e;
  e.SetTypeLocomotiveText("ВЛ80");
  e.NumTrain = 2345;
  e.SelectModesORB = 0x45;
  e.AltitudeRight = 7;
  e.AltitudeLeft = 9;
  return e;
}

TORBSetBlock SomeSetBlock(double mark) {
  TORBSetBlock s;
  s.SetBlock.Signature = kBlockSigSet;
  s.SetBlock.WheelDiametr = mark;
  s.SetBlock.Num_ES = 84;
  s.SetBlock.CalibrCoeff[1][11] = 3.25;
  s.SetBlock.Direction = -1;
  return s;
}

std::unique_ptr<TORBDataBlock> BlockOfFrame(std::uint32_t n, const std::string& marker = "") {
  auto frame = MakeFrame(n);
  auto block = std::make_unique<TORBDataBlock>();
  HostFrameToDataBlock(*frame, marker, *block);
  return block;
}

// A file of a settings block followed by n data blocks (frames first..).
void MakeRecording(const std::string& path, int n, std::uint32_t first = 0, TDateTime start = 41408.25,
                   double ordin = 12.5) {
  TORBFileStream f(path, SomeHeader(ordin), SomeExtra(), start);
  f.AddSetBlock(SomeSetBlock(0.9));
  for (int i = 0; i < n; ++i) f.AddDataBlock(*BlockOfFrame(first + static_cast<std::uint32_t>(i)));
}

bool SameBytes(const void* a, const void* b, std::size_t n) { return std::memcmp(a, b, n) == 0; }

// Equal in the parts that a reader that ignores oscillograms defines.
bool SameWithoutOscillograms(const TORBDataBlock& a, const TORBDataBlock& b) {
  auto* x = reinterpret_cast<const std::uint8_t*>(&a);
  auto* y = reinterpret_cast<const std::uint8_t*>(&b);
  return SameBytes(x, y, kShortHeadSize) && SameBytes(x + kSynPartOffset, y + kSynPartOffset, kShortTailSize);
}

// ---------------------------------------------------------------------------
// Layout

TEST(ORBFileLayout, HeaderAndExtraHeaderBytesAreThoseOfTheFormat) {
  TempDir tmp;
  const std::string name = "2013.05.14 09-30 (123,456 км) long tail.orb";  // more than 31 characters
  const std::string path = (tmp / name).string();
  const TDateTime start = 41408.3958333333;
  { TORBFileStream f(path, SomeHeader(123.456), SomeExtra(), start); }

  const std::string cutName = Utf8ToCp1251(Utf8Left(name, 31));
  ASSERT_EQ(cutName.size(), 31u);
  LeBytes want;
  want.text("ORBf").u32(0x11223344).u32(0x02010003).u32(0x01020304).f64(start).f64(123.456);
  want.shortstr(cutName, 31).u32(73232).u32(49);
  ASSERT_EQ(want.b.size(), 72u);
  want.shortstr(Utf8ToCp1251("ВЛ80"), 32).u32(2345).u32(0x45).u32(7).u32(9);
  ASSERT_EQ(want.b.size(), 121u);
  EXPECT_EQ(ReadFileData(path), want.b);

  TORBFileStream r(path);
  EXPECT_EQ(ReadShortString(r.Header().FileName), Utf8Left(name, 31));
  EXPECT_EQ(r.Header().StartTime, start);
  EXPECT_EQ(r.ExtraHeader(), SomeExtra());
  EXPECT_EQ(r.BlocksCount(), 0);
  EXPECT_EQ(r.SetBlock(), TORBSetBlock{});  // no settings block: all zeros
}

TEST(ORBFileLayout, DataBlockBytesCarryTheFrameParts) {
  for (bool shortFile : {false, true}) {
    SCOPED_TRACE(shortFile ? "short" : "full");
    TempDir tmp;
    const std::string path = (tmp / (shortFile ? "a.orb0" : "a.orb")).string();
    auto frame = MakeFrame(5);
    auto block = std::make_unique<TORBDataBlock>();
    HostFrameToDataBlock(*frame, "17", *block);
    block->Reserved = 0xDEADBEEF;  // never reaches the disk
    {
      TORBFileStream f(path, SomeHeader(), SomeExtra(), 1.0);
      f.AddDataBlock(*block);
    }
    auto* fb = reinterpret_cast<const std::uint8_t*>(frame.get());
    LeBytes want;
    want.text("BDAT").shortstr("17", 31);
    want.bytes(fb + 8, shortFile ? 11700 : 59700);
    want.bytes(fb + 354308, 13464).bytes(fb + 367772, 28).zeros(4);
    ASSERT_EQ(want.b.size(), shortFile ? 25232u : 73232u);
    auto bytes = ReadFileData(path);
    ASSERT_EQ(bytes.size(), 121u + want.b.size());
    EXPECT_TRUE(std::equal(want.b.begin(), want.b.end(), bytes.begin() + 121));
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), shortFile ? "ORB0" : "ORBf");

    // Read back: the short block is expanded with zero oscillograms.
    TORBFileStream r(path);
    auto back = std::make_unique<TORBDataBlock>();
    r.GetDataBlock(0, *back);
    EXPECT_EQ(MarkerText(*back), "17");
    EXPECT_EQ(back->Reserved, 0u);
    block->Reserved = 0;
    EXPECT_TRUE(SameWithoutOscillograms(*back, *block));
    if (shortFile) {
      const std::vector<std::int16_t> zeros(2 * kADCSamplesPerFrame, 0);
      EXPECT_TRUE(SameBytes(back->DSP_Part.ADC_Samples, zeros.data(), kOscillogramSize));
    } else {
      EXPECT_TRUE(SameBytes(back->DSP_Part.ADC_Samples, block->DSP_Part.ADC_Samples, kOscillogramSize));
    }
  }
}

TEST(ORBFileLayout, SettingsBlockBytesAreTheRecordThenZeros) {
  TORBSetBlock s{.SetBlock = {.Signature = kBlockSigSet, .Index = 0, .WheelDiametr = 0.916, .Num_ES = 168,
                              .CalibrCoeff = {}, .CalibrCoeff_DMP = {}, .Direction = -1, .TypeWagon = 3,
                              .OffsetKPI = 1500, .StartOrdin = 123.456, .ResolutionStenvar = 5, .WorkChannel = 1,
                              .TypeAntenna = 2}};
  auto& r = s.SetBlock;
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < 12; ++i) r.CalibrCoeff[k][i] = k * 100 + i + 0.5;
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < 8; ++i) r.CalibrCoeff_DMP[k][i] = k * 10 + i + 0.25;

  LeBytes want;
  want.text("BSET").u32(0).f64(0.916).u32(168);
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < 12; ++i) want.f64(k * 100 + i + 0.5);
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < 8; ++i) want.f64(k * 10 + i + 0.25);
  want.u32(0xFFFFFFFF).u32(3).f64(1500).f64(123.456).f64(5).u32(1).u32(2);
  ASSERT_EQ(want.b.size(), 380u);

  for (bool shortFile : {false, true}) {
    SCOPED_TRACE(shortFile ? "short" : "full");
    TempDir tmp;
    const std::string path = (tmp / (shortFile ? "s.orb0" : "s.orb")).string();
    {
      TORBFileStream f(path, SomeHeader(), SomeExtra(), 1.0);
      f.AddSetBlock(s);
    }
    auto bytes = ReadFileData(path);
    const std::size_t bs = shortFile ? 25232 : 73232;
    ASSERT_EQ(bytes.size(), 121 + bs);
    EXPECT_TRUE(std::equal(want.b.begin(), want.b.end(), bytes.begin() + 121));
    EXPECT_TRUE(std::all_of(bytes.begin() + 121 + 380, bytes.end(), [](std::uint8_t b) { return b == 0; }));
    TORBFileStream rd(path);
    EXPECT_EQ(rd.SetBlocksCount(), 1);
    EXPECT_EQ(rd.SetBlock(), s);
  }
}

TEST(ORBFileLayout, BlockTimeAndNearestBlock) {
  EXPECT_DOUBLE_EQ(DataBlockNumberToTime(1000), 448.0 / 86400.0);
  const double d = 0.448 / 86400.0;
  // Times whose quotient by the block time is exactly x.5 go to the even block.
  for (auto [x, want] : std::vector<std::pair<double, std::int64_t>>{{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}}) {
    double t = x * d;
    for (int step = 0; step < 64 && t / d != x; ++step) t = std::nextafter(t, t / d < x ? 1.0 : 0.0);
    ASSERT_EQ(t / d, x);
    EXPECT_EQ(TimeToDataBlockNumber(t), want) << x;
  }
  EXPECT_EQ(TimeToDataBlockNumber(DataBlockNumberToTime(123456)), 123456);
}

// ---------------------------------------------------------------------------
// Opening checks

TEST(ORBFileOpen, RefusesWhatIsNotARecordingFile) {
  TempDir tmp;
  const std::string good = (tmp / "g.orb").string();
  MakeRecording(good, 2);
  const auto bytes = ReadFileData(good);
  auto variant = [&](const std::string& name, auto patch) {
    auto b = bytes;
    patch(b);
    WriteFileBytes(tmp / name, b);
    return (tmp / name).string();
  };
  auto put32 = [](std::vector<std::uint8_t>& b, std::size_t off, std::uint32_t v) { std::memcpy(&b[off], &v, 4); };

  struct Case {
    std::string path, text;
  };
  std::vector<Case> cases = {
      {variant("a.orbx", [](auto&) {}), "неподдерживаемый формат файла"},
      {variant("b.orb", [&](auto& b) { put32(b, 64, 25232); }), "неподдерживаемый размер блока"},
      {variant("c.orb0", [](auto&) {}), "неподдерживаемый размер блока"},  // a full file named short
      {variant("d.orb", [&](auto& b) { b[0] = 'X'; }), "некорректный формат файла"},
      {variant("e.orb", [&](auto& b) { put32(b, 68, 50); }), "некорректное смещение в заголовке файла"},
      {variant("f.orb", [&](auto& b) { put32(b, 68, 0xFFFFFFF0u); }), "некорректное смещение в заголовке файла"},
      {variant("g2.orb", [](auto& b) { b.resize(40); }), "некорректный формат файла"},
      {variant("h.orb", [](auto& b) { b.resize(150); }), "<no exception>"},  // header only, no whole block
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf([&] { TORBFileStream f(c.path); }), c.text) << c.path;
  }
  // Either signature is accepted with either extension.
  auto shortSig = variant("i.orb", [](auto& b) { b[3] = '0'; });
  TORBFileStream f(shortSig);
  EXPECT_EQ(f.DataBlocksCount(), 2);
  EXPECT_EQ(f.BlockSize(), kORBFullBlockSize);  // a full file, as its extension says
}

TEST(ORBFileOpen, OffsetZeroMeansNoTrainInformation) {
  TempDir tmp;
  const std::string path = (tmp / "z.orb").string();
  MakeRecording(path, 1);
  auto b = ReadFileData(path);
  // The same file without its extra header.
  std::vector<std::uint8_t> z(b.begin(), b.begin() + 72);
  std::uint32_t zero = 0;
  std::memcpy(&z[68], &zero, 4);
  z.insert(z.end(), b.begin() + 121, b.end());
  WriteFileBytes(path, z);

  TORBFileStream f(path, false, nullptr, false, {}, true);
  EXPECT_EQ(f.ExtraHeader(), TORBExtraHeaderBlock{});
  EXPECT_EQ(f.BlockNumberToOffset(0), 72);
  EXPECT_EQ(f.DataBlocksCount(), 1);
  auto back = std::make_unique<TORBDataBlock>();
  f.GetDataBlock(0, *back);
  EXPECT_TRUE(SameBytes(back.get(), BlockOfFrame(0).get(), sizeof *back));
  // Writing the extra header of such a file changes nothing on disk.
  f.SetExtraHeader(SomeExtra());
  EXPECT_EQ(ReadFileData(path), z);
}

TEST(ORBFileOpen, CutShortFileReadsUpToItsLastWholeBlock) {
  TempDir tmp;
  const std::string path = (tmp / "cut.orb").string();
  MakeRecording(path, 3);
  auto b = ReadFileData(path);
  b.resize(b.size() - 1000);  // the last data block is incomplete
  WriteFileBytes(path, b);
  {
    TORBFileStream f(path);
    EXPECT_EQ(f.BlocksCount(), 3);
    EXPECT_EQ(f.DataBlocksCount(), 2);
    EXPECT_NE(f.Note().find("обрезан"), std::string::npos);
    auto back = std::make_unique<TORBDataBlock>();
    f.GetDataBlock(1, *back);
    EXPECT_TRUE(SameBytes(back.get(), BlockOfFrame(1).get(), sizeof *back));
  }
  // Appending after a cut tail continues at the last whole block; the
  // sample counters kept from before go on with the added block's.
  std::uint32_t first = 0, added = 0;
  {
    TORBFileStream f(path, false, nullptr, false, {}, true);
    ASSERT_TRUE(f.WriteMode());
    first = f.DataBlockSample(0);
    f.AddDataBlock(*BlockOfFrame(9));
    added = f.DataBlockSample(2);
  }
  TORBFileStream f(path);
  EXPECT_EQ(f.Size(), 121 + 4 * 73232);
  EXPECT_TRUE(f.Note().empty());
  auto back = std::make_unique<TORBDataBlock>();
  f.GetDataBlock(2, *back);
  EXPECT_TRUE(SameBytes(back.get(), BlockOfFrame(9).get(), sizeof *back));
  EXPECT_EQ(f.DataBlockSample(0), first);
  EXPECT_EQ(f.DataBlockSample(2), added);
  EXPECT_NE(added, first);
}

TEST(ORBFileOpen, UnwrittenTailIsLeftOutAndADamagedBlockIsPassedOverWithANote) {
  TempDir tmp;
  const std::string path = (tmp / "t.orb").string();
  MakeRecording(path, 4);
  auto b = ReadFileData(path);
  // A power loss left the last two blocks allocated but zero.
  auto zeroTail = b;
  std::fill(zeroTail.end() - 2 * 73232, zeroTail.end(), 0);
  WriteFileBytes(path, zeroTail);
  {
    TORBFileStream f(path);
    EXPECT_EQ(f.BlocksCount(), 3);
    EXPECT_EQ(f.DataBlocksCount(), 2);
    EXPECT_NE(f.Note().find("3-4"), std::string::npos) << f.Note();
  }
  // One flipped bit in the signature of block 2 (data block 1), good
  // blocks after it: that block is passed over, the note names the file
  // and the block, and every other block reads, cached or not.
  auto middle = b;
  middle[121 + 2 * 73232] ^= 0x04;
  WriteFileBytes(path, middle);
  for (bool cached : {false, true}) {
    TORBFileStream f(path, false, nullptr, cached);
    EXPECT_EQ(f.BlocksCount(), 5);
    EXPECT_EQ(f.DataBlocksCount(), 3);
    EXPECT_EQ(f.DamagedBlocks(), 1);
    EXPECT_NE(f.Note().find("t.orb"), std::string::npos) << f.Note();
    EXPECT_NE(f.Note().find("блок 2 повреждён"), std::string::npos) << f.Note();
    TORBDataBlock block;
    f.GetDataBlock(1, block);
    EXPECT_EQ(SampleCounter(block), 2u * 25 + 25);  // frame 2, in block 3
  }
}

// A data block whose path counter jumps away from the blocks around it and
// comes back is damaged: passed over with a note naming the file and the
// block, cached or not, and the trip goes on through the blocks after it. A
// counter that jumps and runs on from there (the travel of frames lost to a
// link break) is no damage.
TEST(ORBFileOpen, ABlockWhoseCounterJumpsAwayAndBackIsPassedOverWithANote) {
  constexpr std::size_t kCounter = 121 + 132;  // of block 0 (the settings block)
  auto setCounter = [&](std::vector<std::uint8_t>& b, int block, std::uint32_t v) {
    std::memcpy(b.data() + kCounter + static_cast<std::size_t>(block) * 73232, &v, 4);
  };
  auto counterOf = [&](const std::vector<std::uint8_t>& b, int block) {
    std::uint32_t v;
    std::memcpy(&v, b.data() + kCounter + static_cast<std::size_t>(block) * 73232, 4);
    return v;
  };
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::int64_t>> changes;  // block (file numbering), counter added
    std::vector<int> passedOver;                         // blocks
    const char* note;
  };
  const Case cases[] = {
      {"far ahead in the middle", {{5, 1 << 30}}, {5}, "блок 5 повреждён (скачок счётчика пути)"},
      {"a step back of a hundred counts (no damage of a block)", {{5, -101}}, {}, nullptr},
      {"a high bit", {{6, std::int64_t{1} << 31}}, {6}, "блок 6 повреждён (скачок счётчика пути)"},
      {"two blocks one after the other", {{4, 1 << 20}, {5, 3 << 20}}, {4, 5}, "блоки 4, 5 (всего 2) повреждены (скачок счётчика пути)"},
      {"the first data block", {{1, 1 << 28}}, {1}, "блок 1 повреждён (скачок счётчика пути)"},
      {"the last data block", {{10, 1 << 28}}, {10}, "блок 10 повреждён (скачок счётчика пути)"},
      {"a jump that stays: frames lost", {{7, 100000}, {8, 100000}, {9, 100000}, {10, 100000}}, {}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    const std::string path = (tmp / "t.orb").string();
    MakeRecording(path, 10, 4);
    auto b = ReadFileData(path);
    for (auto [block, add] : c.changes) setCounter(b, block, static_cast<std::uint32_t>(counterOf(b, block) + add));
    WriteFileBytes(path, b);
    for (bool cached : {false, true}) {
      TORBFileStream f(path, false, nullptr, cached);
      EXPECT_EQ(f.DataBlocksCount(), 10 - static_cast<std::int64_t>(c.passedOver.size()));
      EXPECT_EQ(f.DamagedBlocks(), static_cast<std::int64_t>(c.passedOver.size()));
      if (c.note) {
        EXPECT_NE(f.Note().find("t.orb"), std::string::npos) << f.Note();
        EXPECT_NE(f.Note().find(c.note), std::string::npos) << f.Note();
      } else {
        EXPECT_EQ(f.Note(), "");
      }
      // The blocks read are those not passed over, in order.
      std::vector<std::uint32_t> expected;
      for (int block = 1; block <= 10; ++block)
        if (std::find(c.passedOver.begin(), c.passedOver.end(), block) == c.passedOver.end())
          expected.push_back(counterOf(b, block));
      std::vector<std::uint32_t> read;
      TORBDataBlock block;
      for (std::int64_t i = 0; i < f.DataBlocksCount(); ++i) {
        f.GetDataBlock(i, block);
        read.push_back(SampleCounter(block));
      }
      EXPECT_EQ(read, expected);
    }
  }
}

// A long file's block heads are read in batches (or on several threads
// where the system reads no batches): its index is the one a block-by-block
// reading gives, an unwritten tail is left out and an
// unknown block amid good ones is an error, wherever they fall. The file is
// sparse: only the heads of its blocks are written.
TEST(ORBFileOpen, LongFileIndexIsTheSameReadInParts) {
  TempDir tmp;
  const std::string small = (tmp / "small.orb").string();
  MakeRecording(small, 1);
  const auto bytes = ReadFileData(small);
  constexpr std::size_t kStart = 121, kHead = 136;
  const std::vector<std::uint8_t> setHead(bytes.begin() + kStart, bytes.begin() + kStart + kHead);
  const std::vector<std::uint8_t> dataHead(bytes.begin() + kStart + 73232, bytes.begin() + kStart + 73232 + kHead);
  constexpr std::int64_t kBlocks = 4300;
  const std::string path = (tmp / "long.orb").string();
  // Blocks 0, 1000, 2000 ... are settings blocks; a data block's sample
  // counter is 100 000 plus its place in the file.
  auto write = [&](std::int64_t written, std::int64_t unknownAt) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), kStart);
    for (std::int64_t i = 0; i < written; ++i) {
      std::vector<std::uint8_t> head = i % 1000 == 0 ? setHead : dataHead;
      if (i % 1000 != 0) PutLE<std::uint32_t>(head, 132, static_cast<std::uint32_t>(100000 + i));
      if (i == unknownAt) std::memcpy(head.data(), "XXXX", 4);
      out.seekp(static_cast<std::streamoff>(kStart + i * 73232));
      out.write(reinterpret_cast<const char*>(head.data()), kHead);
    }
    out.close();
    std::filesystem::resize_file(path, kStart + kBlocks * 73232);
  };
  auto expectSameIndexes = [&](std::int64_t blocks) {
    TORBFileStream parts(path);
    TORBFileStream oneByOne(path, false, nullptr, true);
    ASSERT_EQ(parts.BlocksCount(), blocks);
    ASSERT_EQ(oneByOne.BlocksCount(), blocks);
    ASSERT_EQ(parts.DataBlocksCount(), blocks - (blocks + 999) / 1000);
    ASSERT_EQ(oneByOne.DataBlocksCount(), parts.DataBlocksCount());
    for (std::int64_t k = 0; k < parts.DataBlocksCount(); ++k) {
      const std::int64_t place = k + k / 999 + 1;
      ASSERT_EQ(parts.DataBlockSample(k), static_cast<std::uint32_t>(100000 + place)) << k;
      ASSERT_EQ(oneByOne.DataBlockSample(k), parts.DataBlockSample(k)) << k;
    }
    EXPECT_EQ(parts.Note(), oneByOne.Note());
  };
  write(kBlocks, -1);
  expectSameIndexes(kBlocks);
  // The last 300 blocks were never written (zeros).
  write(kBlocks - 300, -1);
  expectSameIndexes(kBlocks - 300);
  EXPECT_NE(TORBFileStream(path).Note().find("4000-4299"), std::string::npos) << TORBFileStream(path).Note();
  // An unknown block in the first, a middle and the last part: passed over
  // alike, with the same note.
  for (std::int64_t at : {7, 2222, 4250}) {
    write(kBlocks, at);
    TORBFileStream parts(path);
    TORBFileStream oneByOne(path, false, nullptr, true);
    EXPECT_EQ(parts.DataBlocksCount(), kBlocks - (kBlocks + 999) / 1000 - 1) << at;
    EXPECT_EQ(oneByOne.DataBlocksCount(), parts.DataBlocksCount()) << at;
    EXPECT_NE(parts.Note().find("блок " + std::to_string(at) + " повреждён"), std::string::npos) << parts.Note();
    EXPECT_EQ(parts.Note(), oneByOne.Note());
  }
}

// A batch of reads gives every piece what a read of its own gives: pieces
// in two places, more pieces than the queue holds at once, a piece the file
// ends in (read short), one beyond its end and one of a closed descriptor.
TEST(ORBFileRead, ABatchOfReadsReadsWhatEachReadAloneReads) {
  TempDir tmp;
  const std::string path = (tmp / "bytes.bin").string();
  std::vector<std::uint8_t> bytes(100000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  WriteFileBytes(path, bytes);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // A queue of 8, and none (the system takes no queue of 0: read by read).
  for (const unsigned depth : {8u, 0u}) {
    fileio::TBatchReader reader(depth);
    if (depth == 0) {
      EXPECT_FALSE(reader.Batched());
    }
    constexpr std::size_t kPieces = 40;
    std::vector<std::vector<std::uint8_t>> a(kPieces, std::vector<std::uint8_t>(300)), b(kPieces, std::vector<std::uint8_t>(200));
    std::vector<fileio::TBatchReader::TRead> reads(kPieces);
    for (std::size_t i = 0; i < kPieces; ++i) {
      reads[i].Fd = fd;
      reads[i].Offset = static_cast<std::int64_t>(i * 2437);
      reads[i].Parts[0] = {a[i].data(), a[i].size()};
      reads[i].Parts[1] = {b[i].data(), b[i].size()};
      reads[i].Count = i % 3 == 0 ? 1 : 2;
    }
    reads[37].Offset = 100000 - 350;  // the file ends in the second part
    reads[38].Offset = 200000;        // beyond the end
    reads[39].Fd = -1;                // no file
    reader.Run(reads.data(), reads.size());
    for (std::size_t i = 0; i + 2 < kPieces; ++i) {
      const std::size_t want = std::min<std::size_t>(reads[i].Count == 1 ? 300 : 500, bytes.size() - static_cast<std::size_t>(reads[i].Offset));
      ASSERT_EQ(reads[i].Got, static_cast<std::int64_t>(want)) << i;
      for (std::size_t k = 0; k < want; ++k) {
        const std::uint8_t got = k < 300 ? a[i][k] : b[i][k - 300];
        ASSERT_EQ(got, bytes[static_cast<std::size_t>(reads[i].Offset) + k]) << i << " " << k;
      }
    }
    EXPECT_EQ(reads[38].Got, 0);
    EXPECT_EQ(reads[39].Got, -EBADF);
  }
  ::close(fd);
}

TEST(ORBFileOpen, BlockNumbersOutsideTheFileAreRefused) {
  TempDir tmp;
  const std::string path = (tmp / "n.orb").string();
  MakeRecording(path, 2);
  TORBFileStream f(path);
  auto block = std::make_unique<TORBDataBlock>();
  EXPECT_EQ(ErrorOf([&] { f.ReadBlock(-1, *block); }), "Индекс блока данных -1 выходит за границы (0-2)");
  EXPECT_EQ(ErrorOf([&] { f.ReadBlock(3, *block); }), "Индекс блока данных 3 выходит за границы (0-2)");
  EXPECT_EQ(ErrorOf([&] { f.GetDataBlock(2, *block); }), "Индекс блока данных 2 выходит за границы (0-1)");
  EXPECT_EQ(f.ReadBlock(0, *block), TORBBlockKind::Settings);
  EXPECT_EQ(f.ReadBlock(2, *block), TORBBlockKind::Data);
}

TEST(ORBFileOpen, ReadingDoesNotWriteAndAWrittenFileIsNotTakenTwice) {
  TempDir tmp;
  const std::string path = (tmp / "w.orb").string();
  TORBFileStream writer(path, SomeHeader(), SomeExtra(), 2.0);
  writer.AddDataBlock(*BlockOfFrame(1));
  // A reader sees the blocks written so far and cannot write.
  TORBFileStream reader(path);
  EXPECT_FALSE(reader.WriteMode());
  EXPECT_EQ(reader.DataBlocksCount(), 1);
  EXPECT_EQ(ErrorOf([&] { reader.AddDataBlock(*BlockOfFrame(2)); }),
            "файл " + path + " открыт только для чтения");
  EXPECT_THROW(reader.SetHeader(SomeHeader()), EORBFileError);
  // Asking to write a file that the writer holds gives a read-only file.
  TORBFileStream second(path, false, nullptr, false, {}, true);
  EXPECT_FALSE(second.WriteMode());
  // Creating it anew under the writer is refused.
  EXPECT_THROW(TORBFileStream(path, SomeHeader(), SomeExtra()), EORBFileIOError);
  EXPECT_EQ(writer.DataBlocksCount(), 1);
}

TEST(ORBFileOpen, HeaderRewriteChangesOnlyTheVersionsAndStartOrdinate) {
  TempDir tmp;
  const std::string path = (tmp / "h.orb").string();
  MakeRecording(path, 1, 0, 41000.5);
  TORBFileStream f(path, false, nullptr, false, {}, true);
  f.SetHeader({.Signature = 1, .DspVers = 10, .HostVers = 20, .TermVers = 30, .StartTime = 5, .StartOrdin = 99.5,
               .FileName = {}, .BlockSize = 7, .Offset = 3});
  TORBFileStream r(path);
  EXPECT_EQ(r.Header().DspVers, 10u);
  EXPECT_EQ(r.Header().HostVers, 20u);
  EXPECT_EQ(r.Header().TermVers, 30u);
  EXPECT_EQ(r.Header().StartOrdin, 99.5);
  EXPECT_EQ(r.Header().StartTime, 41000.5);
  EXPECT_EQ(r.Header().BlockSize, 73232u);
  EXPECT_EQ(r.Header().Offset, 49u);
  EXPECT_EQ(r.Header().Signature, kORBFullSignature);
}

// ---------------------------------------------------------------------------
// Reading paths: plain, cached and mapped reads give the same blocks.

TEST(ORBFileRead, CacheRefillsAndAllReadersAgree) {
  TempDir tmp;
  const std::string path = (tmp / "c.orb").string();
  {
    TORBFileStream f(path, SomeHeader(), SomeExtra(), 1.0);
    for (int i = 0; i < 150; ++i) {
      if (i % 40 == 0)
        f.AddSetBlock(SomeSetBlock(i));
      else
        f.AddDataBlock(*BlockOfFrame(static_cast<std::uint32_t>(i)));
    }
  }
  TORBFileStream plain(path);
  TORBFileStream cached(path, false, nullptr, true);
  TORBFileMapView view(64 * 73232);  // a small window, so that it moves
  TORBFileStream mapped(path, true, &view);
  TORBFileStream both(path, true, &view, true);
  ASSERT_EQ(plain.BlocksCount(), 150);
  EXPECT_FALSE(plain.Mapping() || plain.CacheBlocks());
  EXPECT_TRUE(mapped.Mapping() && both.Mapping() && both.CacheBlocks());
  EXPECT_FALSE(TORBFileStream(path, true, nullptr).Mapping());  // no view to map with
  // Every offset inside a block gives that block.
  for (std::int64_t n : {0, 77, 149}) {
    EXPECT_EQ(plain.BlockOffsetToNumber(plain.BlockNumberToOffset(n)), n);
    EXPECT_EQ(plain.BlockOffsetToNumber(plain.BlockNumberToOffset(n) + plain.BlockSize() - 1), n);
  }
  // A cached stream indexes the data blocks as the plain one does.
  {
    TORBFileStream indexed(path, false, nullptr, true);
    ASSERT_EQ(indexed.DataBlocksCount(), plain.DataBlocksCount());
    auto x = std::make_unique<TORBDataBlock>();
    auto y = std::make_unique<TORBDataBlock>();
    for (std::int64_t i = 0; i < plain.DataBlocksCount(); ++i) {
      plain.GetDataBlock(i, *x);
      indexed.GetDataBlock(i, *y);
      ASSERT_TRUE(SameBytes(x.get(), y.get(), sizeof *x)) << i;
    }
  }
  EXPECT_EQ(mapped.SetIndexes(), plain.SetIndexes());

  auto a = std::make_unique<TORBDataBlock>();
  auto b = std::make_unique<TORBDataBlock>();
  cached.ReadBlock(120, *b);
  EXPECT_EQ(cached.CacheParams().CacheIndex, 50);
  EXPECT_EQ(cached.CacheParams().CacheSize, 100);
  cached.ReadBlock(10, *b);
  EXPECT_EQ(cached.CacheParams().CacheIndex, 10);
  EXPECT_EQ(cached.CacheParams().CacheSize, 100);
  cached.SetCacheBlocks(false);  // stops the cache's use, keeps its blocks
  EXPECT_FALSE(cached.CacheBlocks());
  EXPECT_EQ(cached.CacheParams().CacheIndex, 10);
  cached.SetCacheBlocks(true);  // on again: emptied
  EXPECT_TRUE(cached.CacheBlocks());
  EXPECT_EQ(cached.CacheParams().CacheIndex, -1);

  std::mt19937 rng(7);
  for (bool ignore : {false, true}) {
    for (auto* s : {&plain, &cached, &mapped, &both}) s->SetIgnoreOscillograms(ignore);
    for (int k = 0; k < 300; ++k) {
      const std::int64_t n = static_cast<std::int64_t>(rng() % 150);
      plain.ReadBlock(n, *a);
      for (auto* s : {&cached, &mapped, &both}) {
        std::memset(b.get(), 0xA5, sizeof *b);
        s->ReadBlock(n, *b);
        if (ignore && a->Signature == kBlockSigSet)  // only the record part is read
          ASSERT_TRUE(SameBytes(a.get(), b.get(), kORBSetRecordSize)) << n;
        else if (ignore)
          ASSERT_TRUE(SameWithoutOscillograms(*a, *b)) << n;
        else
          ASSERT_TRUE(SameBytes(a.get(), b.get(), sizeof *a)) << n;
      }
    }
  }
  EXPECT_TRUE(view.Mapped());
  EXPECT_LE(view.MapSize(), 64 * 73232);
  // The sample counters of the data blocks, read alone.
  EXPECT_EQ(plain.DataBlockSample(0), 25u * 1 + 25);
  EXPECT_EQ(mapped.DataBlockSample(0), plain.DataBlockSample(0));
  EXPECT_EQ(plain.SetBlock().SetBlock.WheelDiametr, 120.0);
}

TEST(ORBFileRead, MapWindowFollowsTheRequest) {
  TempDir tmp;
  const std::string path = (tmp / "big.bin").string();
  const std::int64_t page = ::sysconf(_SC_PAGESIZE);
  const std::int64_t w = 16 * page;
  const std::int64_t size = 40 * page + 123;
  {
    fileio::TFileHandle fd(::open(path.c_str(), O_RDWR | O_CREAT, 0644));
    ASSERT_EQ(::ftruncate(fd.Get(), size), 0);
  }
  fileio::TFileHandle fd(::open(path.c_str(), O_RDONLY));
  TORBFileMapView view(w);
  auto at = [&](std::int64_t begin, std::int64_t len) {
    TMapParams p;
    p.MapHandle = fd.Get();
    p.BeginPosition = begin;
    p.EndPosition = begin + len - 1;
    p.FileSize = size;
    view.GetMapAddr(p);
    return std::pair(view.MapOffset(), view.MapSize());
  };
  EXPECT_EQ(at(3 * page + 5, 100), std::pair(3 * page, w));       // window from the request
  EXPECT_EQ(at(4 * page, 100), std::pair(3 * page, w));            // kept
  EXPECT_EQ(at(size - 200, 100), std::pair((size - w) / page * page, size - (size - w) / page * page));  // last window
  TORBFileMapView whole(64 * page);
  TMapParams p{fd.Get(), 10, 20, size};
  whole.GetMapAddr(p);
  EXPECT_EQ(whole.MapOffset(), 0);
  EXPECT_EQ(whole.MapSize(), size);
}

// ---------------------------------------------------------------------------
// Copies and fragments

TEST(ORBFileCopy, CopiesARangeIntoFullOrShortFiles) {
  TempDir tmp;
  const std::string src = (tmp / "src.orb").string();
  MakeRecording(src, 14);  // block 0 settings, blocks 1..14 data
  TORBFileStream source(src);

  const std::string dst = (tmp / "dst.orb0").string();
  {
    TORBFileStream target(dst, SomeHeader(), SomeExtra(), 3.0);
    target.CopyFrom(source, 10, 2);  // reversed: blocks 2..10
    EXPECT_EQ(target.DataBlocksCount(), 9);
  }
  EXPECT_EQ(static_cast<std::int64_t>(ReadFileData(dst).size()), 121 + 9 * 25232);
  TORBFileStream shortCopy(dst);
  auto a = std::make_unique<TORBDataBlock>();
  auto b = std::make_unique<TORBDataBlock>();
  shortCopy.GetDataBlock(0, *a);
  source.GetDataBlock(1, *b);
  EXPECT_TRUE(SameWithoutOscillograms(*a, *b));
  EXPECT_EQ(a->DSP_Part.ADC_Samples[1][11999], 0);  // a short file has no oscillograms
  // A copy from a short file into a full one has zero oscillograms.
  const std::string back = (tmp / "back.orb").string();
  {
    TORBFileStream target(back, SomeHeader(), SomeExtra(), 3.0);
    target.CopyFrom(shortCopy, 0, 0);
  }
  TORBFileStream(back).GetDataBlock(0, *b);
  EXPECT_TRUE(SameWithoutOscillograms(*a, *b));
  const std::vector<std::int16_t> zeros(2 * kADCSamplesPerFrame, 0);
  EXPECT_TRUE(SameBytes(b->DSP_Part.ADC_Samples, zeros.data(), kOscillogramSize));

  const std::string all = (tmp / "all.orb").string();
  {
    TORBFileStream target(all, SomeHeader(), SomeExtra(), 3.0);
    int seen = 0;
    target.OnCopyFilter = [](TORBDataBlock& blk) { SetMarkerText(blk, "f"); };
    target.OnAddBlock = [&](bool& breakCopy) { breakCopy = ++seen == 5; };
    target.CopyFrom(source, 0, source.BlocksCount());
    EXPECT_EQ(target.SetBlocksCount(), 1);
    EXPECT_EQ(target.DataBlocksCount(), 5);
    target.OnAddBlock = nullptr;
    target.CopyFromStream(source);
    EXPECT_EQ(target.BlocksCount(), 6 + 15);
    EXPECT_EQ(target.Header().StartOrdin, source.Header().StartOrdin);
  }
  TORBFileStream copy(all);
  copy.GetDataBlock(0, *a);
  EXPECT_EQ(MarkerText(*a), "f");
}

TEST(ORBFileCopy, FragmentGoesToANewFileWithItsSettingsBlock) {
  TempDir tmp;
  const std::string src = (tmp / "src.orb").string();
  {
    TORBFileStream f(src, SomeHeader(7.25), SomeExtra(), 41500.0);
    f.AddSetBlock(SomeSetBlock(1));
    for (int i = 0; i < 5; ++i) f.AddDataBlock(*BlockOfFrame(static_cast<std::uint32_t>(i)));
    f.AddSetBlock(SomeSetBlock(2));  // block 6
    for (int i = 5; i < 10; ++i) f.AddDataBlock(*BlockOfFrame(static_cast<std::uint32_t>(i)));
  }
  TORBFileStream source(src);
  const std::string frag = (tmp / "sub" / "frag.orb").string();
  std::filesystem::create_directories(tmp / "sub");
  source.SaveFragmentAs(8, 9, frag);
  {
    TORBFileStream f(frag);
    EXPECT_EQ(f.SetIndexes(), (std::vector<std::int64_t>{0}));
    EXPECT_EQ(f.SetBlock().SetBlock.WheelDiametr, 2.0);
    EXPECT_EQ(f.DataBlocksCount(), 2);
    EXPECT_EQ(f.Header().StartOrdin, 7.25);
    EXPECT_EQ(f.Header().StartTime, 41500.0);
    EXPECT_EQ(f.ExtraHeader(), SomeExtra());
    auto a = std::make_unique<TORBDataBlock>();
    f.GetDataBlock(1, *a);
    EXPECT_TRUE(SameBytes(a.get(), BlockOfFrame(7).get(), sizeof *a));
  }
  // By time, clamped to the file's data blocks.
  source.SaveFragmentAs(DataBlockNumberToTime(8), DataBlockNumberToTime(500), frag);
  EXPECT_EQ(TORBFileStream(frag).DataBlocksCount(), 2);
  EXPECT_THROW(source.SaveFragmentAs(0, 3, src), EORBFileError);
  EXPECT_EQ(TORBFileStream(src).BlocksCount(), 12);
}

// ---------------------------------------------------------------------------
// A write the system refuses loses nothing that was written before.

TEST(ORBFileWrite, FullDiskKeepsEveryWholeBlock) {
  TempDir tmp;
  const std::string path = (tmp / "full.orb").string();
  // The child may write the header, a settings block and 2.5 data blocks.
  const rlim_t limit = 121 + 73232 + 2 * 73232 + 36616;
  const auto code = ExitCodeUnderFileSizeLimit(limit, [&] {
    TORBFiles set(tmp.Path().string(), true);
    set.NewFile("full.orb", SomeHeader(), SomeExtra(), 5.0);
    set.AddSetBlock(SomeSetBlock(1));
    for (std::uint32_t i = 0; i < 10; ++i) {
      try {
        set.AddDataBlock(*BlockOfFrame(i));
      } catch (const EORBFileIOError&) {
        return static_cast<int>(i) == 2 && set.DataBlocksCount() == 2 ? 0 : 20 + static_cast<int>(i);
      }
    }
    return 10;
  });
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 0);
  TORBFileStream f(path);
  EXPECT_EQ(f.Size(), 121 + 3 * 73232);  // the refused block was taken back out
  EXPECT_TRUE(f.Note().empty());
  ASSERT_EQ(f.DataBlocksCount(), 2);
  auto a = std::make_unique<TORBDataBlock>();
  for (int i = 0; i < 2; ++i) {
    f.GetDataBlock(i, *a);
    EXPECT_TRUE(SameBytes(a.get(), BlockOfFrame(static_cast<std::uint32_t>(i)).get(), sizeof *a));
  }
}

}  // namespace
}  // namespace orb
