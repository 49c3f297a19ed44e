// The trip recording writer: directory, names, headers, settings blocks, size
// rollover, and the trip read back block by block.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "links/orb_file.h"
#include "links/orb_file_writer.h"
#include "links/tests/recording_test_support.h"
#include "platform/binary.h"
#include "platform/cp1251.h"
#include "platform/format.h"
#include "testing/temp_dir.h"
#include "processing/orb_process.h"

namespace orb {
namespace {

using recording_test::FillFrame;
using recording_test::MakeFrame;
using recording_test::SampleCounter;
using orb::testing::TempDir;

// The minute of this moment gives the names the tests expect, 2013.05.14 09-30; the 12 seconds
// leave the fixture's clock room to advance without reaching 09:31.
const TDateTime kNow = EncodeDateTime(2013, 5, 14, 9, 30, 12, 0);

// The callbacks capture this, so the fixture must not be copied or moved. Settings are read when
// the recorder asks for them, so a test may change them after construction.
struct RecorderFixture {
  // Members are destroyed in reverse order, so rec goes before the directory object whose files it
  // may still hold.
  TempDir tmp;
  TTripRecordSettings settings;
  TTripRecorder rec;
  int setBlocksWritten = 0;
  int clockReads = 0;
  char savedSeparator = UserFormatSettings().DecimalSeparator;

  RecorderFixture() {
    // File names take the user's number format; the terminal's has a comma.
    UserFormatSettings().DecimalSeparator = ',';
    settings.PathDataFiles = (tmp / "data").string();
    settings.ExeDir = (tmp / "bin").string();
    settings.StartOrdinate = 123.456f;
    settings.VersionHOST = "БИВ: 3.4.5.6";
    settings.TermVers = 0x01020304;
    rec.Settings = [this] { return settings; };
    // A clock that moves on by a second at each reading (the files of a
    // capture start at different times), staying in the same minute.
    rec.Clock = [this] { return kNow + (clockReads++) / SecsPerDay; };
    rec.ChangeCurrentDir = false;
    // Each settings block tells its number through the wheel diameter.
    rec.FillSettings = [this](TORBSetBlock& b) {
      TSetBlockValues v;
      v.TypeWagon = settings.TypeWagon;
      // Incremented before use: the first block written carries 1 and the third 3, so a test can
      // tell which block it has read back.
      v.DiametrWheel = static_cast<float>(++setBlocksWritten);
      FillSettingsBlock(v, b);
    };
  }
  // The number format is shared by the whole process; a comma left behind would stay in force for
  // the tests that run next.
  ~RecorderFixture() { UserFormatSettings().DecimalSeparator = savedSeparator; }

  // Capture start, as the main form runs it.
  void Start(const t_host2term& frame) {
    std::string dir;
    ASSERT_TRUE(rec.PrepareTripDir("", "Маршрут", dir));
    rec.SetTripDir(dir);
    rec.CreateTripFiles();
    rec.SelectRecordFileExt();
    rec.StartTripFile(frame);
    rec.WriteSettingsBlock();
  }
};

// Frames 0, 50, 100 and so on carry their number; the others get an empty marker.
std::string Marker(int i) { return i % 50 == 0 ? std::to_string(i) : std::string(); }

// A processor that notes what a recorded block hands it.
class TNotingProcessor : public TProcessBlock {
 public:
  std::vector<std::uint32_t> counters;
  // Not owned. Comparing this address with that of the block read shows that the part was handed
  // on without a copy.
  const t_dsp2term_save* lastDSP = nullptr;

 protected:
  void Process(const t_dsp2term_save& DSP, const t_syn2host&, bool Live, const t_geoparams&,
               const t_dsp2term_disp* Disp) override {
    EXPECT_FALSE(Live);
    EXPECT_EQ(Disp, nullptr);
    counters.push_back(DSP.Imp_DP[kSubSamples - 1]);
    lastDSP = &DSP;
  }
};

// The limit falls inside the run of 300 frames. The first file gets a settings block and frames 0
// to 285; the second gets settings, frames 286 to 289, settings again, and frames 290 to 299.
TEST(TripRecorder, RollsOverAtTheSizeLimitAndTheTripReadsBackBlockByBlock) {
  RecorderFixture f;
  f.settings.SavedFileSize = 20971520;
  auto frame = MakeFrame(0);
  f.Start(*frame);
  const std::string dir = f.rec.TripDir();
  EXPECT_EQ(ExtractFileName(dir), "2013.05.14 09-30 (Маршрут)");

  std::vector<std::string> journal;
  for (int i = 0; i < 300; ++i) {
    FillFrame(*frame, static_cast<std::uint32_t>(i));
    if (i == 290) f.rec.WriteSettingsBlock();  // settings changed during the capture
    // Preset so that a call with nothing to report has to clear both strings; otherwise the
    // journal would fill up with old.
    std::string stop = "old", start = "old";
    f.rec.RecordFrame(*frame, Marker(i), stop, start);
    if (!stop.empty()) journal.push_back(stop);
    if (!start.empty()) journal.push_back(start);
  }
  const std::string first = "2013.05.14 09-30 (123,456 км).orb";
  // Both files start in the same minute with the same start ordinate, so their names would
  // collide; the second is told apart by (1).
  const std::string second = "2013.05.14 09-30 (123,456 км)(1).orb";
  EXPECT_EQ(journal, (std::vector<std::string>{
                         " Запись файла с данными \"" + first + "\" прекращена, т.к. файл достиг размера 20 МБайт.",
                         " Записывается файл с данными: " + dir + "/" + second + " "}));
  EXPECT_EQ(f.rec.RecordFileName(), second);
  // A header of 121 bytes plus 287 blocks of 73232 bytes: one settings block and 286 data blocks.
  // With 286 blocks the file has 20944473 bytes, still below the limit of 20971520, so the block
  // that crosses the limit is written whole before the file is changed.
  EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(dir) / first), 21017705u);
  f.rec.FreeTripFiles();

  TORBFiles trip(dir, false);
  ASSERT_EQ(trip.FilesCount(), 2);
  EXPECT_EQ(trip.DataBreaksCount(), 0);
  const TORBFileStream& one = trip.GetFile(0);
  const TORBFileStream& two = trip.GetFile(1);
  EXPECT_EQ(ExtractFileName(one.FileName()), first);
  EXPECT_EQ(one.SetIndexes(), (std::vector<std::int64_t>{0}));
  EXPECT_EQ(one.DataBlocksCount(), 286);
  EXPECT_EQ(two.SetIndexes(), (std::vector<std::int64_t>{0, 5}));
  EXPECT_EQ(two.DataBlocksCount(), 14);
  EXPECT_EQ(ReadShortString(one.Header().FileName), Utf8Left(first, 31));
  EXPECT_LT(one.Header().StartTime, two.Header().StartTime);
  EXPECT_EQ(one.Header().DspVers, 0x0A0B0C0Du);
  EXPECT_EQ(one.Header().HostVers, 0x03040506u);
  // The wheel diameter counts blocks over the whole trip: 1 comes from Start and 2 from the
  // rollover, which opens the new file with settings.
  EXPECT_EQ(two.SetBlock().SetBlock.WheelDiametr, 3.0);  // the settings block written at frame 290

  // Every block equals the frame it was made of, across the file boundary.
  // Each block's parts go to the processors as they lie in the block read.
  auto want = std::make_unique<TORBDataBlock>();
  TORBDataBlockTm got;
  TNotingProcessor proc;
  ASSERT_EQ(trip.DataBlocksCount(), 300);
  for (int i = 0; i < 300; ++i) {
    FillFrame(*frame, static_cast<std::uint32_t>(i));
    HostFrameToDataBlock(*frame, Marker(i), *want);
    // The index runs over the data blocks of the whole trip and passes over settings: 286 is the
    // first data block of the second file, stored there at position 1.
    trip.GetBlock(i, got);
    ASSERT_EQ(std::memcmp(&got.Data, want.get(), sizeof *want), 0) << i;
    if (i % 50 == 0) {
      EXPECT_EQ(MarkerText(got.Data), std::to_string(i));
    }
    proc.PutData(got.Data.DSP_Part, got.Data.SYN_Part, got.Data.GEO_Part);
    ASSERT_EQ(proc.lastDSP, &got.Data.DSP_Part);
    ASSERT_EQ(proc.counters.back(), frame->dsp_data.dsp_save.Imp_DP[kSubSamples - 1]);
  }
  EXPECT_EQ(proc.ProcessedBlockNumber(), 300);
  // The settings blocks in place: first block of each file, and before frame 290.
  auto block = std::make_unique<TORBDataBlock>();
  TORBFileStream& second2 = trip.GetFile(1);
  ASSERT_EQ(second2.ReadBlock(0, *block), TORBBlockKind::Settings);
  ASSERT_EQ(second2.ReadBlock(5, *block), TORBBlockKind::Settings);
  ASSERT_EQ(second2.ReadBlock(6, *block), TORBBlockKind::Data);
  // Each frame moves the counter on by 25, so frame 290 ends at 290 * 25 + 25 = 7275.
  EXPECT_EQ(SampleCounter(*block), 290u * 25 + 25);
}

TEST(TripRecorder, ShortRecordingForTheMagneticKind) {
  RecorderFixture f;
  f.settings.TypeWagon = 100;
  auto frame = MakeFrame(1);
  f.Start(*frame);
  std::string stop, start;
  for (int i = 0; i < 3; ++i) f.rec.RecordFrame(*frame, "", stop, start);
  EXPECT_EQ(f.rec.RecordFileExt(), ".orb0");
  const std::string path = f.rec.RecordFilePath();
  EXPECT_EQ(ExtractFileExt(path), ".orb0");
  f.rec.FreeTripFiles();
  // One settings block and three data blocks, each 25232 bytes instead of the 73232 of a full
  // recording, behind a header of the same 121 bytes.
  EXPECT_EQ(std::filesystem::file_size(path), 121u + 4 * 25232u);
  TORBFileStream r(path);
  EXPECT_EQ(r.Header().Signature, kORBShortSignature);
  EXPECT_EQ(r.SetBlock().SetBlock.TypeWagon, 100u);
  EXPECT_EQ(r.DataBlocksCount(), 3);
}

// Start is not called, so there are no trip files. The journal strings must keep their values,
// whereas during a capture RecordFrame empties them when it has nothing to report.
TEST(TripRecorder, NothingHappensWithoutACapture) {
  RecorderFixture f;
  auto frame = MakeFrame(1);
  std::string stop = "s", start = "t";
  f.rec.CheckRecordFileSize(*frame, stop, start);
  f.rec.RecordFrame(*frame, "", stop, start);
  f.rec.WriteSettingsBlock();
  f.rec.StartTripFile(*frame);
  EXPECT_EQ(stop, "s");
  EXPECT_EQ(start, "t");
  EXPECT_EQ(f.rec.TripFiles(), nullptr);
}

TEST(TripRecorder, ParseVersionText) {
  const std::vector<std::pair<std::string, std::uint32_t>> cases = {
      {"2.1.0.15", 0x0201000F},   {"БИВ: 3.4.5.6", 0x03040506}, {"", 0},         {"1.x.2.3", 0},
      {"a: b: 1.2", 0x01020000},  {"7", 0x07000000},            {"1..2", 0},     {"ver:", 0},
      {"2.300.0.0", 0x022C0000},  // a part above 255 keeps to its own byte
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(ParseVersionText(text), want) << text;
}

TEST(TripRecorder, PrepareTripDirChoosesAndCreatesTheDirectory) {
  RecorderFixture f;
  const std::string data = f.settings.PathDataFiles;
  const std::string existing = (f.tmp / "elsewhere").string();
  std::filesystem::create_directories(existing);
  struct Case {
    std::string dir, caption, want;
  };
  // The order matters, as the directories made by earlier cases are found by later ones. An
  // existing directory is used as given; otherwise its last name, after either kind of slash, is
  // placed under the data directory. A last name of .. counts as none given. In captions slash,
  // colon and control characters each turn into one underscore, so a CR LF pair gives two.
  const std::vector<Case> cases = {
      {"/x/trips/old/", "r", data + "/old"},
      {"D:\\trips\\old\\", "r", data + "/old"},
      {existing, "r", existing},
      {"/x/trips/..", "r", data + "/2013.05.14 09-30 (r)"},
      // A second trip in the same minute never shares the first one's folder.
      {"", "r", data + "/2013.05.14 09-30 (r)(2)"},
      {"/x/trips/..", "r", data + "/2013.05.14 09-30 (r)(3)"},
      {"", "Москва/Тверь: 1", data + "/2013.05.14 09-30 (Москва_Тверь_ 1)"},
      {"", "Москва\r\nТверь\t1", data + "/2013.05.14 09-30 (Москва__Тверь_1)"},
  };
  std::string result0;
  for (const auto& c : cases) {
    std::string result;
    EXPECT_TRUE(f.rec.PrepareTripDir(c.dir, c.caption, result)) << c.dir;
    EXPECT_EQ(result, c.want) << c.dir;
    EXPECT_TRUE(DirectoryExists(result)) << c.dir;
  }

  // A relative name is made absolute.
  const auto cwd0 = std::filesystem::current_path();
  // A relative path is resolved against the current directory, so the test moves into its own and
  // goes back afterwards.
  std::filesystem::current_path(f.tmp.Path());
  f.settings.PathDataFiles = "rel";
  EXPECT_TRUE(f.rec.PrepareTripDir("", "r", result0));
  EXPECT_EQ(result0, (f.tmp / "rel" / "2013.05.14 09-30 (r)").string());
  std::filesystem::current_path(cwd0);

  // A data directory that cannot be made: the program's directory, flagged.
  f.tmp.Write("file", "x");
  f.settings.PathDataFiles = (f.tmp / "file").string();
  std::string result;
  // False still comes with a usable result: the output is set to ExeDir, not left empty.
  EXPECT_FALSE(f.rec.PrepareTripDir("", "r", result));
  EXPECT_EQ(result, f.settings.ExeDir);

  // The trip directory becomes the current directory.
  f.settings.PathDataFiles = data;
  const auto cwd = std::filesystem::current_path();
  f.rec.ChangeCurrentDir = true;
  EXPECT_TRUE(f.rec.PrepareTripDir("", "cwd", result));
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(result));
  std::filesystem::current_path(cwd);
}

// What a folder holds: every path under it, each file with its bytes.
std::map<std::string, std::string> FolderContents(const std::filesystem::path& Root) {
  // Directory iteration has no fixed order; the map sorts by relative path, so two snapshots can
  // be compared directly.
  std::map<std::string, std::string> r;
  for (const auto& e : std::filesystem::recursive_directory_iterator(Root))
    r[e.path().lexically_relative(Root).string()] = e.is_regular_file() ? orb::testing::ReadFileBytes(e.path()) : "<dir>";
  return r;
}

TEST(TripRecorder, ANewTripIsRefusedWhenEveryNameOfItsFolderIsTaken) {
  RecorderFixture f;
  const std::filesystem::path data = f.settings.PathDataFiles;
  const std::string name = (data / "2013.05.14 09-30 (r)").string();
  // Earlier trips of that minute under every name, one of them a file, and
  // one name left free among them.
  f.tmp.Write("data/2013.05.14 09-30 (r)/trip.orb", "earlier trip");
  for (int n = 2; n <= 999; ++n) std::filesystem::create_directory(name + "(" + std::to_string(n) + ")");
  f.tmp.Write("data/2013.05.14 09-30 (r)(998)/trip.orb", "another one");
  // The directory is still empty, so remove succeeds and a file can take its place. A file must
  // block a name just as a directory does.
  std::filesystem::remove(name + "(7)");
  f.tmp.Write("data/2013.05.14 09-30 (r)(7)", "a file");
  std::filesystem::remove(name + "(500)");
  std::string result;
  // The search passes the file at (7) and stops at the first free number, 500. The call creates
  // that folder, so from here on no name is left.
  ASSERT_TRUE(f.rec.PrepareTripDir("", "r", result));
  EXPECT_EQ(result, name + "(500)");

  // With the last one taken, a new trip, given no folder or none it may
  // take, is refused; nothing of the trips there changes, the current
  // directory stays.
  const auto before = FolderContents(data);
  const auto cwd = std::filesystem::current_path();
  f.rec.ChangeCurrentDir = true;
  for (const std::string dir : {"", "/x/trips/.."}) {
    // Keeping this value shows that the output is not touched when the call throws.
    result = "unchanged";
    try {
      f.rec.PrepareTripDir(dir, "r", result);
      ADD_FAILURE() << "a folder was taken: " << result;
    } catch (const EORBFileError& e) {
      EXPECT_EQ(std::string(e.what()),
                "не удалось создать каталог " + name + ": заняты и это имя, и все имена с (2) по (999)");
    }
    EXPECT_EQ(result, "unchanged");
    EXPECT_EQ(FolderContents(data), before);
    EXPECT_EQ(std::filesystem::current_path(), cwd);
  }
  // A trip that goes on in a folder of its own still takes it.
  EXPECT_TRUE(f.rec.PrepareTripDir(name + "(998)", "r", result));
  EXPECT_EQ(result, name + "(998)");
  // ChangeCurrentDir is still on, so the accepted folder had become the current one.
  std::filesystem::current_path(cwd);
}

TEST(TripRecorder, DataBlockIsTheFramesRecordedParts) {
  auto frame = MakeFrame(3);
  auto block = std::make_unique<TORBDataBlock>();
  // A non-zero fill exposes bytes the conversion leaves unwritten, in particular Reserved, which
  // must come out as 0.
  std::memset(block.get(), 0x5A, sizeof *block);
  HostFrameToDataBlock(*frame, std::string(40, '7'), *block);
  auto* fb = reinterpret_cast<const std::uint8_t*>(frame.get());
  auto* bb = reinterpret_cast<const std::uint8_t*>(block.get());
  EXPECT_EQ(std::memcmp(bb, "BDAT", 4), 0);
  EXPECT_EQ(MarkerText(*block), std::string(31, '7'));
  EXPECT_EQ(std::memcmp(bb + 36, fb + 8, 59700), 0);
  // The parts lie end to end in the block: 36 + 59700 = 59736, and 59736 + 13464 = 73200. In the
  // frame the first part ends at 59708 and the next begins at 354308; what lies between is not
  // recorded.
  EXPECT_EQ(std::memcmp(bb + 59736, fb + 354308, 13464), 0);
  EXPECT_EQ(std::memcmp(bb + 73200, fb + 367772, 28), 0);
  EXPECT_EQ(block->Reserved, 0u);
}

TEST(TripRecorder, SettingsBlockFieldsFollowTheTerminalKind) {
  TSetBlockValues v;
  v.DiametrWheel = 0.916f;
  v.NumImpSyn = 168;
  for (int k = 0; k < 2; ++k) {
    for (int i = 0; i < 3; ++i) v.KoefALSN[k][i] = 1 + k * 10 + i;
    v.KoefALS_EN[k] = 5 + k * 10;
    for (int i = 0; i < 8; ++i) v.Koef_TRC[k][i] = 100 + k * 10 + i;
  }
  v.KoefDMP = 0.5f;
  v.DirectOfMotion = -1;
  v.Offset_KPI = 0.25f;
  v.StartOrdinate = 12.5f;
  v.ResolutionRoad = 5.0f;
  v.Work_Ch = 1;
  v.TypeAntenna = 2;
  struct Case {
    int kind;
    double wheel;
    std::uint32_t es, typeWagon, antenna;
    double resolution;
  };
  // Kinds 2 and 100 carry the road resolution and no wheel data; 0, 1 and 3 do the reverse. The
  // antenna is kept for 2 and 3. Kind 7 is stored as 0, with the fields of 0. The wheel is a
  // single widened to double, hence double(0.916f) and not 0.916.
  const std::vector<Case> cases = {
      {0, double(0.916f), 168, 0, 0, 0},   {1, double(0.916f), 168, 1, 0, 0}, {2, 0, 0, 2, 2, 5},
      {3, double(0.916f), 168, 3, 2, 0},   {100, 0, 0, 100, 0, 5},            {7, double(0.916f), 168, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    v.TypeWagon = c.kind;
    TORBSetBlock b;
    FillSettingsBlock(v, b);
    const auto& s = b.SetBlock;
    EXPECT_EQ(s.Signature, kBlockSigSet);
    EXPECT_EQ(s.Index, 0u);
    EXPECT_EQ(s.WheelDiametr, c.wheel);
    EXPECT_EQ(s.Num_ES, c.es);
    EXPECT_EQ(s.TypeWagon, c.typeWagon);
    EXPECT_EQ(s.TypeAntenna, c.antenna);
    EXPECT_EQ(s.ResolutionStenvar, c.resolution);
    // A row holds KoefALSN at 0 to 2, KoefALS_EN at 3 and Koef_TRC at 4 to 11. For row 1 that
    // gives 1 + 10 + 2 = 13, 5 + 10 = 15 and 100 + 10 + 7 = 117.
    EXPECT_EQ(s.CalibrCoeff[1][2], 13.0);
    EXPECT_EQ(s.CalibrCoeff[1][3], 15.0);
    EXPECT_EQ(s.CalibrCoeff[1][11], 117.0);
    EXPECT_EQ(s.CalibrCoeff[0][4], 100.0);
    EXPECT_EQ(s.CalibrCoeff_DMP[1][0], 5.0);
    EXPECT_EQ(s.CalibrCoeff_DMP[1][5], 2048.0);
    EXPECT_EQ(s.CalibrCoeff_DMP[1][6], 0.0);
    EXPECT_EQ(s.Direction, -1);
    // Stored a thousand times larger than given: 0.25 becomes 250.
    EXPECT_EQ(s.OffsetKPI, 1000.0 * double(0.25f));
    EXPECT_EQ(s.StartOrdin, 12.5);
    EXPECT_EQ(s.WorkChannel, 1u);
  }
}

TEST(TripRecorder, HeadersCarryTheTrainAndTheModes) {
  RecorderFixture f;
  for (int i = 0; i < 40; ++i) f.settings.TypeLocomotive += "Л";
  f.settings.NumTrain = 4321;
  f.settings.ALSN = f.settings.TRC = f.settings.DataBase = true;
  f.settings.AltitudeRight = 11;
  f.settings.AltitudeLeft = 12;
  f.settings.StartOrdinate = 0.1f;
  for (int kind : {1, 2, 3, 100}) {
    f.settings.TypeWagon = kind;
    TORBExtraHeaderBlock e;
    f.rec.FillExtraHeader(e);
    EXPECT_EQ(e.TypeLocomotiveText(), Utf8Left(f.settings.TypeLocomotive, 32));
    EXPECT_EQ(e.NumTrain, 4321u);
    // The three modes switched on above set bits 0, 2 and 6.
    EXPECT_EQ(e.SelectModesORB, 0b1000101u);
    // The other kinds must store zeros even though the settings hold 11 and 12.
    const bool altitude = kind == 2 || kind == 3;
    EXPECT_EQ(e.AltitudeRight, altitude ? 11u : 0u) << kind;
    EXPECT_EQ(e.AltitudeLeft, altitude ? 12u : 0u) << kind;
  }
  TORBHeaderBlock h;
  f.rec.FillRecordHeader(*MakeFrame(1), h);
  EXPECT_EQ(h.DspVers, 0x0A0B0C0Du);
  EXPECT_EQ(h.HostVers, 0x03040506u);
  EXPECT_EQ(h.TermVers, 0x01020304u);
  EXPECT_EQ(h.StartOrdin, double(0.1f));  // the single widened
}

}  // namespace
}  // namespace orb
