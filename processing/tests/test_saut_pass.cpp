// A synthetic pass over SAUT points: the measuring computer's frames of a run
// over a coded single loop and an uncoded pair go through the position model
// and the SAUT processing; each point that arrives is saved as a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dispatcher.h"
#include "platform/format.h"
#include "platform/string_list.h"
#include "testing/temp_dir.h"
#include "processing/saut_process_files.h"
#include "processing/tests/detector_support.h"
#include "testing/signals/frame_synth.h"
#include "testing/signals/saut_telegram.h"

namespace orb {
namespace {

constexpr double kStartKm = 1.0;

// Everything is held by value, because Pass returns these records after its local TSAUT is gone.
struct Seen {
  TSAUTOutInf inf;
  std::int32_t count = 0;
  std::vector<float> env19;
  std::string file;
  float ordinate = 0;
};

// Runs the whole scenario at one constant speed and returns the points in order of arrival, so the
// loop at 30 m comes first and the pair at 120 m second. Messages other than WMSAUT_MSG are
// gathered in errors.
std::vector<Seen> Pass(double kmh, const std::string& tripDir, std::vector<TSAUTMsg>& errors) {
  signals::Scenario sc;
  sc.Speed = {{0, kmh}};
  sc.Saut = {{30.0, {{19, 0.0, 0.5, 1.0, 19630}}, signals::SautCWords(42)},
             {120.0, {{19, 0.0, 3.0, 1.2, 0}, {23, 1.0, 1.0, 0.9, 0}}, {}}};
  signals::FrameSynthesizer synth(sc);

  TSetsView sets;
  TModesView modes;
  test::Car car(kStartKm);
  ApplySettingsToWagon(car.wagon, sets, modes);
  car.wagon.Reset();

  TSAUT saut(sets, modes);
  saut.SetRailWagon(&car.wagon);
  saut.SetTripDir(tripDir);
  saut.ProgramDir = tripDir;
  saut.RecordingInfo = [&] { return TSAUTRecordingInfo{0x00010001, tripDir + "/2025.01.15 10-00 (1.000 км).orb", ".orb"}; };
  ManualDispatcher disp;
  std::vector<Seen> seen;
  const auto bits = saut.InitSAUTProcessing(&disp, [&](TSAUTMsg m) {
    if (m != WMSAUT_MSG) {
      errors.push_back(m);
      return;
    }
    Seen s;
    s.inf = saut.Out().SAUTInf;
    s.count = saut.Out().Count;
    s.env19 = *saut.Out().PSAUT19;
    s.ordinate = static_cast<float>(car.drawer.DistanceToOrdin(s.inf.Km));
    // The ordinate is both passed to the save and kept, since the test looks for it in the file
    // name; LastFileName is read right after the save so that it names this point's file.
    saut.SaveSAUTPoint(s.ordinate);
    s.file = saut.LastFileName();
    seen.push_back(std::move(s));
  });
  EXPECT_EQ(bits, 0u);

  auto frame = std::make_unique<t_host2term>();
  // A frame lasts 0.448 s. At 60 km/h, 160 m take 9.6 s, or 21 whole frames, and two more make 23;
  // at 20 km/h it comes to 66. Both runs carry on well past the pair, which ends at 123 m.
  const int frames = static_cast<int>(160.0 / (kmh / 3.6) / 0.448) + 2;
  for (int n = 0; n < frames; ++n) {
    synth.Next(*frame);
    // The position model takes the frame first, so the SAUT step works with a wagon already moved
    // on by the same frame.
    car.wagon.PutData(frame->dsp_data.dsp_save, frame->syn_data, frame->geo_data);
    saut.ProcessSAUTFrame(*frame);
    disp.Pump();
  }
  // The wait comes before the last pump so that points finished late still reach the handler
  // before SAUTDone.
  saut.Processing().WaitProcessed();
  disp.Pump();
  saut.SAUTDone();
  return seen;
}

TEST(SAUTPass, PointsOfASyntheticRun) {
  // A frame covers about 2.5 m at 20 km/h and 7.5 m at 60, so the 3.0 m loop has to be joined
  // across frames at the lower speed.
  for (double kmh : {20.0, 60.0}) {
    SCOPED_TRACE(kmh);
    testing::TempDir dir;
    std::vector<TSAUTMsg> errors;
    const auto seen = Pass(kmh, dir.Path().string(), errors);
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(seen.size(), 2u);

    // A single coded 19 kHz loop of 0.5 m at 30 m.
    const TSAUTOutInf& a = seen[0].inf;
    EXPECT_TRUE(a.OneShl);
    EXPECT_TRUE(a.F19);
    EXPECT_FALSE(a.F13 || a.F23 || a.F27 || a.F31);
    EXPECT_EQ(a.Vnesh, 0u);
    EXPECT_NEAR(a.Len1, 0.5, 0.01);
    EXPECT_NEAR(a.SAUTPutData.Lbu, 108, 1);
    EXPECT_NEAR(a.I1, 1.0, 0.02);
    EXPECT_FLOAT_EQ(a.DF19, 19.63f);
    EXPECT_NEAR(a.Km, kStartKm + 0.030, 0.0005);
    EXPECT_NEAR(a.Speed, kmh / 3.6, 0.1);
    EXPECT_EQ(a.Code.TypeSAUT, 1u);
    // The loop is passed in 0.09 s or 0.03 s, so one word is enough, but each word kept must be
    // one that was sent.
    ASSERT_GE(a.Code.NumCodes, 1);
    const auto words = signals::SautCWords(42);
    for (int i = 0; i < a.Code.NumCodes; ++i) {
      EXPECT_NE(std::find(words.begin(), words.end(), a.Code.Block[i]), words.end()) << std::hex << a.Code.Block[i];
    }
    // A copy, because describing a telegram may exchange its blocks and change TypeSAUT.
    TSAUTCodeData code = a.Code;
    TStringList lines;
    DescribeSAUTPoint(code, a.F19, lines);
    // With the debug switch on, a further line with the bits would follow.
    ASSERT_EQ(lines.Count(), 4);
    EXPECT_EQ(lines.Strings(0), "Кодируемая точка САУТ-Ц");
    EXPECT_EQ(lines.Strings(2), "Четное направление");
    EXPECT_EQ(lines.Strings(3), "№ перегона - 42");

    // A pair at 120 m: the 3.0 m 19 kHz loop is the outer one, the 1.0 m
    // 23 kHz loop starting 1.0 m later the inner one; no telegram.
    const TSAUTOutInf& b = seen[1].inf;
    EXPECT_FALSE(b.OneShl);
    EXPECT_EQ(b.Vnesh, 19u);
    EXPECT_EQ(b.Vnutr, 23u);
    EXPECT_NEAR(b.Len1, 3.0, 0.02);
    EXPECT_NEAR(b.Len2, 1.0, 0.02);
    EXPECT_NEAR(b.Delta, 1.0, 0.02);
    EXPECT_NEAR(b.I1, 1.2, 0.03);
    EXPECT_NEAR(b.I2, 0.9, 0.03);
    EXPECT_EQ(b.SAUTPutData.Vogr, 9);
    // About -13.22: the value is negative and keeps its fraction.
    EXPECT_NEAR(b.SAUTPutData.ic, 1.0 / 0.36 - 16, 0.1);
    EXPECT_NEAR(b.Km, kStartKm + 0.120, 0.0005);
    EXPECT_EQ(b.Code.TypeSAUT, 0u);
    // Allows both -1, nothing framed, and 0, words framed but none valid.
    EXPECT_LE(b.Code.NumCodes, 0);
    for (std::uint32_t w : b.Code.Block) EXPECT_EQ(w, 0u);

    // Each point has its file, holding what was shown, the envelopes raw.
    for (const Seen& s : seen) {
      ASSERT_TRUE(std::filesystem::exists(s.file));
      EXPECT_EQ(std::filesystem::file_size(s.file), 232u + 24u * static_cast<std::uintmax_t>(s.count));
      const TSAUTPointFile f = ReadSAUTPointFile(s.file);
      EXPECT_EQ(f.Header.ArrCount, s.count);
      EXPECT_EQ(f.Inf.Km, s.inf.Km);
      EXPECT_EQ(f.Inf.Code.NumCodes, s.inf.Code.NumCodes);
      ASSERT_EQ(f.Arrays[1].size(), s.env19.size());
      const std::size_t peak = static_cast<std::size_t>(std::max_element(s.env19.begin(), s.env19.end()) - s.env19.begin());
      // The file keeps raw units: 1.0 in the shown envelope is stored as about 7248.
      EXPECT_NEAR(f.Arrays[1][peak], s.env19[peak] * 7248.0, 1.0);
      EXPECT_NE(s.file.find(FormatPoint(" (%1.3F км)", {s.ordinate})), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace orb
