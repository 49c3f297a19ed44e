// SAUT point files, the navigation over them, the "SAUT" message, the raw
// SAUT files and the configuration from the settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/datetime.h"
#include "platform/dispatcher.h"
#include "platform/format.h"
#include "testing/temp_dir.h"
#include "platform/user_messages.h"
#include "processing/saut_process_files.h"

namespace orb {
namespace {

// Four different bytes, so that a wrong byte order in the header cannot go unnoticed: in the file
// they read 0D 0C 0B 0A.
constexpr std::uint32_t kDspVers = 0x0A0B0C0D;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// vector, so the size check in the caller fails instead of the read.
std::vector<std::uint8_t> FileBytes(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Copies the value out, because an offset in the byte vector need not be aligned for T. There is
// no bounds check: a caller must have checked the size first. The bytes are taken in the machine's
// own order.
template <class T>
T At(const std::vector<std::uint8_t>& b, std::size_t off) {
  T v{};
  std::memcpy(&v, b.data() + off, sizeof(T));
  return v;
}

// The host link's out-messages as they were built.
struct FakeHost : ISAUTHostStream {
  std::vector<std::uint32_t> begun;
  std::vector<std::vector<std::uint8_t>> writes;
  int ended = 0;
  void BeginStream(std::uint32_t Sig) override { begun.push_back(Sig); }
  void WriteStream(const void* Buf, int Count) override {
    const auto* p = static_cast<const std::uint8_t*>(Buf);
    // Each call becomes an entry of its own, so a test can check how the message is cut into
    // writes as well as its bytes.
    writes.emplace_back(p, p + Count);
  }
  void EndStream() override { ++ended; }
};

// Each test starts with a trip folder of its own, settings in which the factors differ from
// carrier to carrier, and one processed point of 100 values, ready to be saved without running the
// collection.
class SAUTFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    SetOwnFileVersion(1, 2, 3, 4);
    sets.Work_Ch = PK2;
    const double k[5] = {5000, 7000, 6000, 7500, 5500};
    // Columns go in carrier order 13, 19, 23, 27, 31 kHz; row 1 is the one that Work_Ch = PK2
    // selects.
    for (int c = 0; c < 5; ++c) sets.Koef_SAUT[1][c] = k[c];
    // A factor of 2 for one carrier tells apart the code that applies it from the code that leaves
    // it out: 19 kHz gives 7000 in the point file but 7000 / 2 = 3500 in the host message.
    sets.Altitude.Koef[sf19622] = 2.0;
    sets.Altitude.Enabled = true;
    sets.Altitude.ValueRight = 420;
    sets.DirectOfMotion = -1;
    modes.TypeWagon = 1;
    saut.SetTripDir(dir.Path().string());
    saut.RecordingInfo = [] {
      return TSAUTRecordingInfo{kDspVers, "/data/trips/x/2014.03.12 10-15 (12.345 км).orb", ".orb"};
    };
    Fill(100);
  }

  // A processed point with arrays of n values.
  void Fill(int n) {
    // Works on the output in place, so a test can call it again with another n to change the size
    // of the next point while its time, and so its file name, stays the same.
    TSAUTOut& o = saut.Out();
    o.SAUTInf = TSAUTOutInf{};
    o.SAUTInf.F19 = true;
    o.SAUTInf.DF19 = 19.63f;
    o.SAUTInf.Len1 = 0.5f;
    o.SAUTInf.I1 = 1.25f;
    o.SAUTInf.Code.TypeSAUT = 1;
    o.SAUTInf.Code.NumCodes = 2;
    o.SAUTInf.Code.Block[0] = 0xAAAAAA;
    o.SAUTInf.Code.Block[1] = 0x555555;
    o.SAUTInf.Km = 1.5f;
    o.SAUTInf.ImpDP = 123456;
    o.SAUTInf.Time = EncodeDateTime(2014, 3, 12, 10, 15, 30, 0);
    o.SAUTInf.Speed = 10.5f;
    o.SAUTInf.SAUTPutData.Lbu = 108;
    // Runs one past the carriers to reach the axis array. Each envelope starts from its own whole
    // number, so swapped arrays show: carrier index 1 holds 2 + 0.007 = 2.007 at i = 7.
    for (int k = 0; k <= kSAUTCarriers; ++k) {
      auto& a = *o.Array(k);
      a.resize(static_cast<std::size_t>(n));
      for (int i = 0; i < n; ++i) a[static_cast<std::size_t>(i)] = k == kSAUTAxisArray ? i * 0.01f : (k + 1) + i * 0.001f;
    }
    o.Count = n;
  }

  testing::TempDir dir;
  // Declared before saut, which is built on them and sees later changes the tests make to them;
  // members are destroyed in reverse order, so they also outlive it.
  TSetsView sets;
  TModesView modes;
  TSAUT saut{sets, modes};
};

// The expected size is 60 bytes of header, 144 of point, 28 of calibration and 6 arrays x 100
// values x 4 bytes = 2400, together 2632.
TEST_F(SAUTFiles, APointFileHasTheExactLayout) {
  TFormatSettings& user = UserFormatSettings();
  const TFormatSettings saved = user;
  // The ordinate in the point's file name follows the user's separator, hence the comma expected
  // below. The settings are shared by the whole process and are put back before the first ASSERT,
  // which would leave the test early.
  user.DecimalSeparator = ',';
  saut.SaveSAUTPoint(12.345f);
  user = saved;

  const std::string name = saut.LastFileName();
  EXPECT_EQ(std::filesystem::path(name).filename().string(), "2014.03.12 10-15 (12,345 км).saut");
  const auto b = FileBytes(name);
  ASSERT_EQ(b.size(), 2632u);

  // The header, byte by byte.
  std::vector<std::uint8_t> h = {'S', 'A', 'U', 'T', 0x0D, 0x0C, 0x0B, 0x0A, 0x04, 0x03, 0x02, 0x01};
  // This name comes from the recording's path and keeps its dot whatever the separator is. It has
  // 25 characters here and 3 more in the code page, hence the length byte 28; in UTF-8 the two
  // Cyrillic letters would take 4 bytes.
  const std::string recName = "2014.03.12 10-15 (12.345 ";
  h.push_back(28);
  h.insert(h.end(), recName.begin(), recName.end());
  h.insert(h.end(), {0xEA, 0xEC, ')'});  // "км)" in code page 1251
  // The name field runs from byte 12 to 43: a length byte and room for 31 characters. With 28
  // used, the field ends in three zero bytes.
  h.resize(44, 0);
  // The last three numbers let a reader find its way: 100 values per array, a point of 144 bytes
  // (60 + 144 = 204) and a calibration of 28 (204 + 28 = 232).
  h.insert(h.end(), {0x01, 0x00, 0xFF, 0xFF, 100, 0, 0, 0, 144, 0, 0, 0, 28, 0, 0, 0});
  ASSERT_EQ(h.size(), 60u);
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.begin() + 60), h);

  // The point at 60.
  EXPECT_EQ(b[60 + 4], 0);  // F13
  EXPECT_EQ(b[60 + 5], 1);  // F19
  EXPECT_EQ(b[60 + 9], 1);  // OneShl
  EXPECT_FLOAT_EQ(At<float>(b, 60 + 16), 19.63f);
  EXPECT_FLOAT_EQ(At<float>(b, 60 + 32), 0.5f);
  EXPECT_EQ(At<std::uint32_t>(b, 60 + 52), 1u);
  EXPECT_EQ(At<std::int32_t>(b, 60 + 56), 2);
  EXPECT_EQ(At<std::uint32_t>(b, 60 + 60), 0xAAAAAAu);
  EXPECT_EQ(At<std::uint32_t>(b, 60 + 64), 0x555555u);
  EXPECT_FLOAT_EQ(At<float>(b, 60 + 100), 1.5f);
  EXPECT_EQ(At<std::uint32_t>(b, 60 + 104), 123456u);
  // The path count ends at 108, but the double starts at 112, a multiple of eight. The bits are
  // copied, so the comparison is exact.
  EXPECT_EQ(At<double>(b, 60 + 112), saut.Out().SAUTInf.Time);
  EXPECT_FLOAT_EQ(At<float>(b, 60 + 120), 10.5f);
  EXPECT_EQ(At<std::int32_t>(b, 60 + 124), 108);

  // The calibration at 204: the settings' factors, not divided.
  EXPECT_FLOAT_EQ(At<float>(b, 204), 5000.0f);
  EXPECT_FLOAT_EQ(At<float>(b, 208), 7000.0f);
  EXPECT_FLOAT_EQ(At<float>(b, 220), 5500.0f);
  EXPECT_FLOAT_EQ(At<float>(b, 224), 1.0f);  // KWay without a position model
  EXPECT_EQ(At<std::uint32_t>(b, 228), 420u);

  // Arrays from 232: 19, 23, 27, 31 kHz, axis, 13 kHz; envelopes raw
  // (x factor / altitude factor), the axis as it is.
  const auto& o = saut.Out();
  // Each array takes 400 bytes. Value 7 of the 19 kHz envelope is 2.007, stored as 2.007 x 7000 /
  // 2 = 7024.5.
  EXPECT_FLOAT_EQ(At<float>(b, 232 + 4 * 7), (*o.PSAUT19)[7] * 7000.0f / 2.0f);
  EXPECT_FLOAT_EQ(At<float>(b, 632 + 4 * 7), (*o.PSAUT23)[7] * 6000.0f);
  EXPECT_FLOAT_EQ(At<float>(b, 1032), (*o.PSAUT27)[0] * 7500.0f);
  EXPECT_FLOAT_EQ(At<float>(b, 1432 + 4 * 99), (*o.PSAUT31)[99] * 5500.0f);
  EXPECT_FLOAT_EQ(At<float>(b, 1832 + 4 * 50), (*o.PSAUTOrd)[50]);
  EXPECT_FLOAT_EQ(At<float>(b, 2232 + 4 * 3), (*o.PSAUT13)[3] * 5000.0f);
}

// Saving turns the envelopes into raw values and loading turns them back with the calibration, so
// the round trip must end at the arrays in the output.
TEST_F(SAUTFiles, ALoadedPointShowsTheCalibratedEnvelopes) {
  saut.SaveSAUTPoint(12.345f);
  ASSERT_EQ(saut.Navigate().Point, 0);
  saut.LoadSAUTPointFile();
  const TNavigateSAUT& nav = saut.Navigate();
  const auto& o = saut.Out();
  EXPECT_EQ(nav.HeaderSAUT.ArrCount, 100);
  EXPECT_EQ(nav.HeaderSAUT.FileName, "2014.03.12 10-15 (12.345 км)");
  EXPECT_EQ(nav.SAUTInf.ImpDP, 123456u);
  EXPECT_EQ(nav.SAUTInf.Code.Block[1], 0x555555u);
  for (std::size_t i = 0; i < 100; ++i) {
    EXPECT_FLOAT_EQ(nav.Arr19[i], (*o.PSAUT19)[i]);
    EXPECT_FLOAT_EQ(nav.Arr13[i], (*o.PSAUT13)[i]);
    EXPECT_FLOAT_EQ(nav.Arr31[i], (*o.PSAUT31)[i]);
    // The axis is stored without scaling and must match exactly; the envelopes above were
    // multiplied and divided, so they may differ in the last bits.
    EXPECT_EQ(nav.ArrOrd[i], (*o.PSAUTOrd)[i]);
  }
  saut.ClearSAUTNavigation();
  EXPECT_EQ(saut.Navigate().Point, -1);
  EXPECT_TRUE(saut.Navigate().Arr.empty());
  EXPECT_TRUE(saut.Navigate().Arr19.empty());
  // Clearing leaves no current point, and loading without one throws instead of showing old
  // arrays.
  EXPECT_THROW(saut.LoadSAUTPointFile(), EListIndexError);

  // Damaged files are refused.
  const auto bad = dir.Write("bad.saut", std::string(100, 'x'));
  EXPECT_THROW(ReadSAUTPointFile(bad.string()), EFileFormatError);
  // The last file name is still known after the navigation was cleared. Cutting one float leaves a
  // good header whose count of 100 no longer fits the file's length.
  auto bytes = FileBytes(saut.LastFileName());
  bytes.resize(bytes.size() - 4);
  const auto cut = dir.Write("cut.saut", std::string(bytes.begin(), bytes.end()));
  EXPECT_THROW(ReadSAUTPointFile(cut.string()), EFileFormatError);
}

TEST_F(SAUTFiles, RecordingFileNameInTheHeader) {
  struct NameCase {
    std::string file, ext, expected;
  };
  // The folder and the extension go, even an extension that stands twice, and so does text after
  // the closing bracket. The name with 12345.678 has exactly 31 characters and fills the header
  // field. An empty path gives an empty name.
  const std::vector<NameCase> cases = {
      {"/t/2014.03.12 10-15 (12.345 км).orb", ".orb", "2014.03.12 10-15 (12.345 км)"},
      {"/t/2014.03.12 10-15 (1.000 км).orb0", ".orb0", "2014.03.12 10-15 (1.000 км)"},
      {"/t/a.orb.orb", ".orb", "a"},
      {"/t/2014.03.12 10-15 (12345.678 км) продолжение.orb", ".orb", "2014.03.12 10-15 (12345.678 км)"},
      {"", ".orb", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    saut.RecordingInfo = [&] { return TSAUTRecordingInfo{1, c.file, c.ext}; };
    // The time and ordinate are the same in each round, so the saves get numbered file names;
    // reading through LastFileName picks the one just written.
    saut.SaveSAUTPoint(1.0f);
    EXPECT_EQ(ReadSAUTPointFile(saut.LastFileName()).Header.FileName, c.expected);
  }
}

TEST_F(SAUTFiles, PointsOfTheSameMinuteAndOrdinateKeepTheirFiles) {
  saut.SaveSAUTPoint(12.345f);
  const std::string first = saut.LastFileName();
  const auto firstBytes = FileBytes(first);
  // Half the values, so an overwritten first file would differ in size too: 232 + 24 x 50 = 1432
  // bytes, where 24 is one float in each of six arrays.
  Fill(50);
  saut.SaveSAUTPoint(12.345f);
  const std::string second = saut.LastFileName();
  EXPECT_NE(first, second);
  EXPECT_EQ(std::filesystem::path(second).filename().string(), "2014.03.12 10-15 (12.345 км)(2).saut");
  EXPECT_EQ(FileBytes(first), firstBytes);
  EXPECT_EQ(FileBytes(second).size(), 232u + 24u * 50u);
  saut.SaveSAUTPoint(12.345f);
  EXPECT_EQ(std::filesystem::path(saut.LastFileName()).filename().string(), "2014.03.12 10-15 (12.345 км)(3).saut");
  EXPECT_EQ(saut.Navigate().Arr.size(), 3u);

  // Neither an empty nor a missing trip folder may leave an entry in the navigation for a file
  // that was not written, so the count stays at 3.
  saut.SetTripDir("");
  EXPECT_THROW(saut.SaveSAUTPoint(1.0f), Exception);
  saut.SetTripDir((dir.Path() / "missing").string());
  EXPECT_THROW(saut.SaveSAUTPoint(1.0f), Exception);
  EXPECT_EQ(saut.Navigate().Arr.size(), 3u);
}

TEST_F(SAUTFiles, TheViewFollowsNewPointsOnlyFromTheNewest) {
  for (int k = 0; k < 3; ++k) saut.SaveSAUTPoint(static_cast<float>(k));
  EXPECT_EQ(saut.Navigate().Point, 2);
  // A save moves the view on when it stood on the last point. From 0 it stays at 0; from 3, the
  // last of four, it moves to 4. Index 5 is then one past the end.
  saut.SetNavigatePoint(0);
  saut.SaveSAUTPoint(4.0f);
  EXPECT_EQ(saut.Navigate().Point, 0) << "the operator stays on the older point";
  saut.SetNavigatePoint(3);
  saut.SaveSAUTPoint(5.0f);
  EXPECT_EQ(saut.Navigate().Point, 4);
  EXPECT_THROW(saut.SetNavigatePoint(5), EListIndexError);
}

TEST_F(SAUTFiles, TerminalsOfKindTwoSendEachPoint) {
  FakeHost host;
  saut.SetHostStream(&host);
  saut.SaveSAUTPoint(12.345f);
  EXPECT_TRUE(host.begun.empty()) << "kind 1 sends nothing";

  modes.TypeWagon = 2;
  saut.SaveSAUTPoint(12.345f);
  // The signature's bytes in little-endian order are 53 41 55 54, the letters SAUT that also open
  // the point file.
  ASSERT_EQ(host.begun, std::vector<std::uint32_t>{0x54554153u});
  EXPECT_EQ(host.ended, 1);
  std::vector<std::size_t> sizes;
  for (const auto& w : host.writes) sizes.push_back(w.size());
  // The same parts in the same order as the file, and 2632 bytes in total. Header and point are
  // identical to the file's; calibration and envelopes are not.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{60, 144, 28, 400, 400, 400, 400, 400, 400}));
  const auto file = FileBytes(saut.LastFileName());
  EXPECT_EQ(host.writes[0], std::vector<std::uint8_t>(file.begin(), file.begin() + 60));
  EXPECT_EQ(host.writes[1], std::vector<std::uint8_t>(file.begin() + 60, file.begin() + 204));
  // The factors divided by the altitude factors, the envelopes calibrated.
  EXPECT_FLOAT_EQ(At<float>(host.writes[2], 4), 3500.0f);
  EXPECT_FLOAT_EQ(At<float>(host.writes[2], 0), 5000.0f);
  // The calibrated 2.007 goes out here, where the file holds 7024.5. Write 3 is 19 kHz and write 8
  // is 13 kHz, which comes last as in the file.
  EXPECT_FLOAT_EQ(At<float>(host.writes[3], 4 * 7), (*saut.Out().PSAUT19)[7]);
  EXPECT_FLOAT_EQ(At<float>(host.writes[8], 4 * 7), (*saut.Out().PSAUT13)[7]);

  // Empty arrays: nothing is begun, so no half-built message is left.
  host = FakeHost{};
  Fill(0);
  saut.SendSAUTStream();
  EXPECT_TRUE(host.begun.empty());
  saut.SetHostStream(nullptr);
  Fill(10);
  EXPECT_NO_THROW(saut.SendSAUTStream());
}

// A raw file set that records what it was given.
struct FakeRawSet : ISAUTRawFileSet {
  TSAUTRawSignal signal;
  double factor;
  std::vector<std::string> fragments;
  // Blocks are kept apart by the overload that took them, so a signal written in the wrong width
  // leaves the expected list empty.
  std::vector<std::vector<std::int32_t>> blocks32;
  std::vector<std::vector<std::int16_t>> blocks16;
  FakeRawSet(TSAUTRawSignal s, double f) : signal(s), factor(f) {}
  void NewFragment(const std::string& Name) override { fragments.push_back(Name); }
  void AddBlock(std::span<const std::int32_t> Data) override { blocks32.emplace_back(Data.begin(), Data.end()); }
  void AddBlock(std::span<const std::int16_t> Data) override { blocks16.emplace_back(Data.begin(), Data.end()); }
};

TEST_F(SAUTFiles, RawSignalFilesOnlyWithRawRecording) {
  // Plain pointers to sets whose ownership passes to the caller of the factory. They are not
  // followed after FreeSAUTRawFiles.
  std::vector<FakeRawSet*> made;
  TSAUTRawFilesFactory make = [&](TSAUTRawSignal s, double f) {
    auto set = std::make_unique<FakeRawSet>(s, f);
    made.push_back(set.get());
    return set;
  };
  auto frame = std::make_unique<t_host2term>();
  std::vector<std::int16_t> code(kSAUTRawCodeSamples, 3);

  ASSERT_FALSE(saut.RecSAUTRaw());
  saut.CreateSAUTRawFiles(make);
  // The last argument is the index of the newest code sample, not a count: the highest one allowed
  // is kSAUTRawCodeSamples - 1, and the count itself throws further down.
  saut.WriteSAUTRawBlock(*frame, code, kSAUTRawCodeSamples - 1);
  saut.FreeSAUTRawFiles();
  EXPECT_TRUE(made.empty());
  EXPECT_FALSE(saut.RawFilesOpen());

  saut.SetRecSAUTRaw(true);
  saut.CreateSAUTRawFiles(make);
  ASSERT_EQ(made.size(), 8u);
  // In the order of the signals: path count and information words unscaled, the five carriers,
  // then the code channel with the 19 kHz factor. The altitude factor 2 is not applied, or 7000
  // would be 3500.
  const double factors[8] = {1.0, 1.0, 5000, 7000, 6000, 7500, 5500, 7000};
  for (int s = 0; s < 8; ++s) {
    EXPECT_EQ(made[static_cast<std::size_t>(s)]->signal, static_cast<TSAUTRawSignal>(s));
    EXPECT_DOUBLE_EQ(made[static_cast<std::size_t>(s)]->factor, factors[s]);
    EXPECT_EQ(made[static_cast<std::size_t>(s)]->fragments, std::vector<std::string>{""});
  }

  // The unsigned count goes into a signed block with its bits unchanged: 0xFFFFFFF0 is 2^32 - 16
  // and reads as -16.
  frame->dsp_data.dsp_save.Imp_DP[3] = 0xFFFFFFF0u;
  frame->dsp_data.dsp_save.Inf[24] = 0x12345678u;
  // Oscillogram values beyond 16 bits are held at the limits. Plain truncation would turn 40000
  // into -25536, a peak of the wrong sign.
  frame->dsp_data.dsp_disp.Osc_SAUT_19[0] = 40000;
  frame->dsp_data.dsp_disp.Osc_SAUT_19[1] = -40000;
  frame->dsp_data.dsp_disp.Osc_SAUT_31[499] = 1234;
  saut.WriteSAUTRawBlock(*frame, code, kSAUTRawCodeSamples - 1);
  ASSERT_EQ(made[0]->blocks32.size(), 1u);
  EXPECT_EQ(made[0]->blocks32[0].size(), 25u);
  EXPECT_EQ(made[0]->blocks32[0][3], -16);
  EXPECT_EQ(made[1]->blocks32[0][24], 0x12345678);
  ASSERT_EQ(made[3]->blocks16.size(), 1u);
  EXPECT_EQ(made[3]->blocks16[0].size(), 500u);
  EXPECT_EQ(made[3]->blocks16[0][0], 32767);
  EXPECT_EQ(made[3]->blocks16[0][1], -32768);
  EXPECT_EQ(made[6]->blocks16[0][499], 1234);
  ASSERT_EQ(made[7]->blocks16.size(), 1u);
  EXPECT_EQ(made[7]->blocks16[0].size(), 60000u);
  EXPECT_THROW(saut.WriteSAUTRawBlock(*frame, code, kSAUTRawCodeSamples), ERangeError);
  saut.FreeSAUTRawFiles();
  EXPECT_FALSE(saut.RawFilesOpen());
}

TEST_F(SAUTFiles, FrameLoopCopyOfTheCodeChannel) {
  auto frame = std::make_unique<t_host2term>();
  auto& code = frame->dsp_data.dsp_disp.SAUT_Code;
  // Each 32-bit word carries two 16-bit samples. The low half FFFF is -1 and comes first, the high
  // half 8001 follows.
  code[0][0] = static_cast<std::int32_t>(0x8001FFFFu);
  code[5][2] = 77;
  code[1200][0] = 99;  // the repeated last row is not copied
  saut.CopySAUTSamples(frame->dsp_data.dsp_disp);
  EXPECT_TRUE(saut.Samples16().empty()) << "nothing without raw recording";
  saut.SetRecSAUTRaw(true);
  saut.CopySAUTSamples(frame->dsp_data.dsp_disp);
  // 25 sub-samples x 1200 rows x 2 halves. The array is stored by row but copied sub-sample by
  // sub-sample, so row 5 of column 2 lands at (2 x 1200 + 5) x 2 = 4810.
  ASSERT_EQ(saut.Samples16().size(), 60000u);
  EXPECT_EQ(saut.Samples16()[0], -1);  // low half first
  EXPECT_EQ(saut.Samples16()[1], static_cast<std::int16_t>(0x8001));
  EXPECT_EQ(saut.Samples16()[(2 * 1200 + 5) * 2], 77);
  EXPECT_EQ(std::count(saut.Samples16().begin(), saut.Samples16().end(), 99), 0);
}

TEST_F(SAUTFiles, ConfigurationFromTheSettings) {
  sets.Altitude.Koef[sf27000] = 0;
  TSAUTCalibrKoef k;
  saut.BuildSAUTKoef(k);
  // Building the factors writes to the settings as well, not just to the result.
  EXPECT_EQ(sets.Altitude.Koef[sf27000], 1.0) << "a factor of 0 becomes 1 in the settings";
  EXPECT_FLOAT_EQ(k.K19, 7000.0f);
  EXPECT_FLOAT_EQ(k.KWay, 1.0f);
  EXPECT_EQ(k.Altitude, 420u);
  sets.Altitude.Enabled = false;
  TRailWagon wagon;
  wagon.CalculateDistanceKoeff();
  saut.SetRailWagon(&wagon);
  saut.BuildSAUTKoef(k);
  EXPECT_EQ(k.Altitude, 0u);
  EXPECT_FLOAT_EQ(k.KWay, static_cast<float>(wagon.Ks() * 1000.0));
  sets.Work_Ch = 2;
  EXPECT_THROW(saut.BuildSAUTKoef(k), ERangeError);
  // Back to a valid channel: the change to row 1 further down must reach the processing.
  sets.Work_Ch = 1;

  // Without a dispatcher the messages have no way to the receiver; the return value names the
  // reason as a bit, and 0 means success.
  EXPECT_EQ(saut.InitSAUTProcessing(nullptr, [](TSAUTMsg) {}), kSAUTInitNoReceiver);
  ManualDispatcher d;
  saut.ProgramDir = dir.Path();
  EXPECT_EQ(saut.InitSAUTProcessing(&d, [](TSAUTMsg) {}), 0u);
  EXPECT_TRUE(saut.Processing().Initialized());
  sets.Koef_SAUT[1][1] = 9000;
  // A running processing takes changed factors without a new start.
  saut.ApplySAUTSettings();
  EXPECT_FLOAT_EQ(saut.Koef().K19, 9000.0f);
  const auto frame = std::make_unique<t_host2term>();
  EXPECT_THROW(saut.ProcessSAUTFrame(*frame), EInvalideRoute) << "the position model has no route";
  saut.SAUTDone();
  EXPECT_FALSE(saut.Processing().Initialized());
}

TEST(SAUTNotice, TrayNoticeOfALoop) {
  // Both carriers are marked, and the text names 23.256 kHz, not 19.630. The numbers are rounded
  // for display: 1.234 A to 1.23 and 12.3456 km to 12.346.
  TSAUTOutInf inf;
  inf.F19 = true;
  inf.F23 = true;
  inf.DF19 = 19.63f;
  inf.DF23 = 23.256f;
  inf.I1 = 1.234f;
  inf.Len1 = 0.5f;
  inf.Code.TypeSAUT = 1;
  TNotice shown;
  ShowSAUTLoopBalloon(inf, [&](const TNotice& n) { shown = n; }, 12.3456f);
  EXPECT_EQ(shown.Title, "Обнаружен шлейф САУТ-Ц");
  EXPECT_EQ(shown.Text,
            "Частота несущей  23.256 кГц\rТок в шлейфе      1.23 А\rДлина шлейфа     0.50 м\r"
            "Ордината шлейфа  12.346 км");
  EXPECT_EQ(shown.Icon, TNoticeIcon::Info);
  inf.Code.TypeSAUT = 0;
  EXPECT_EQ(SAUTLoopNotice(inf, 0).Title, "Обнаружен шлейф САУТ-У");
  inf.Code.TypeSAUT = 2;
  EXPECT_EQ(SAUTLoopNotice(inf, 0).Title, "Обнаружен шлейф САУТ-ЦМ");
  // Kinds 0, 1 and 2 have their own titles. Another value gives the title without a kind and adds
  // a last line saying that the kind was not determined.
  inf.Code.TypeSAUT = 9;
  const TNotice odd = SAUTLoopNotice(inf, 0);
  EXPECT_EQ(odd.Title, "Обнаружен шлейф САУТ");
  EXPECT_TRUE(odd.Text.ends_with("\rТип шлейфа не определён!"));
}

}  // namespace
}  // namespace orb
