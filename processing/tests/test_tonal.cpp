#include "processing/tonal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/exception.h"
#include "processing/tests/detector_support.h"

namespace orb {
namespace {

// What the work coil hears in one entry; 0 A is the noise floor.
struct Tone {
  double amp = 0;          // A
  int mod = 8;             // 8, 12 or 0
  bool present = true;     // the tone bit (only with amp above the floor)
  double back = 0;         // A heard by the other coil
  bool noMod = false;      // the entry lacks a measured modulation
};

Tone T(double amp, int mod = 8) { return Tone{amp, mod}; }
const Tone Q{};  // a toneless entry

// A position model and a detector with the factor 0.001 A per raw unit on
// both coils; each Block puts one entry per sub-sample from sub-sample 0, the
// rest of the block repeating the last raw value (no new entries).
class TonalRig {
 public:
  test::Car car;
  test::BlockRun run{10.0, 5};
  TSetsView sets;
  std::unique_ptr<TTonalDetector> det;
  std::vector<TLinkTRC> detections;  // of the carrier under test
  std::vector<std::int64_t> entrySamples;
  int serial = 0;

  TonalRig() {
    for (auto& coil : sets.Koef_TRC)
      for (double& k : coil) k = 0.001;
    det = CreateTonalDetector(sets, &car.wagon);
  }

  static std::uint32_t Word(TTonalFreq f, const Tone& t) {
    if (t.amp < 0.01 || !t.present) return 0;
    const double hz = kTonalFreqHz[f] + (f < tfreq4545 ? 0.3 : 2.0);
    const auto units = static_cast<std::uint32_t>(std::lround(f < tfreq4545 ? hz * 10 : hz));
    const std::uint32_t code = t.mod == 8 ? 1u : t.mod == 12 ? 2u : 0u;
    const std::uint32_t milli = (code && !t.noMod) ? static_cast<std::uint32_t>(std::lround(t.mod * 1006.25)) : 0u;
    return 1u | (units << 1) | (code << 16) | (milli << 18);
  }

  // A raw value of a current that differs from the previous entry's.
  std::uint32_t Raw(double amp) {
    const double a = amp < 0.01 ? 0.005 : amp;
    return static_cast<std::uint32_t>(std::lround(a * 1000)) + static_cast<std::uint32_t>(serial++ % 2);
  }

  void Block(TTonalFreq f, const std::vector<Tone>& entries) {
    auto& tr = run.dsp->TonalRes;
    for (int s = 0; s < kSubSamples; ++s) {
      if (s < static_cast<int>(entries.size())) {
        const Tone& t = entries[static_cast<std::size_t>(s)];
        tr.TonalResPK1[f][s] = Word(f, t);
        tr.AmplitudesPK1[f][s] = Raw(t.amp);
        tr.AmplitudesPK2[f][s] = static_cast<std::uint32_t>(std::lround(t.back * 1000));
      } else if (s > 0) {
        tr.TonalResPK1[f][s] = tr.TonalResPK1[f][s - 1];
        tr.AmplitudesPK1[f][s] = tr.AmplitudesPK1[f][s - 1];
        tr.AmplitudesPK2[f][s] = tr.AmplitudesPK2[f][s - 1];
      }
    }
    Put(f);
  }

  // One entry per block.
  void Entries(TTonalFreq f, const std::vector<Tone>& entries) {
    for (const Tone& t : entries) Block(f, {t});
  }

  void Put(TTonalFreq f) {
    run.Advance();
    car.wagon.PutData(*run.dsp, run.syn, run.geo);
    det->PutData(*run.dsp, run.syn, run.geo);
    TTRC& trc = det->GetTRC(f);
    for (int i = 0; i < trc.CadrCount(); ++i) entrySamples.push_back(std::int64_t{trc.GetCadrTRC(i).Sample});
    TLinkTRC l{};
    if (trc.Detected(l)) detections.push_back(l);
  }
};

TEST(TonalDetector, SixModulatedEntriesMakeOneCircuit) {
  TonalRig rig;
  rig.Entries(tfreq420, {T(1.2), T(1.3), T(1.4), T(1.5), T(1.6), T(1.7), Q, Q, Q, Q});
  ASSERT_EQ(rig.detections.size(), 1u);
  const TLinkTRC& d = rig.detections[0];
  EXPECT_TRUE(d.Detected);
  EXPECT_FALSE(d.KTSM);
  // The records are packed: a field is compared as a copy, never bound to a
  // reference (EXPECT_EQ takes its sides by reference).
  EXPECT_EQ(std::uint32_t{d.Params.Freq}, 420u);
  EXPECT_FLOAT_EQ(d.Params.Freq_Real, 420.3f);
  EXPECT_EQ(d.Params.Modulation, 8);
  EXPECT_FLOAT_EQ(d.Params.Freq_Mod_Real, 8.05f);
  EXPECT_NEAR(d.Params.Curr, 1.7, 0.002);  // the last tone entry, calibrated
  // Placed at the first toneless entry, at the receiver coils.
  EXPECT_EQ(std::int64_t{d.Sample}, rig.entrySamples[6]);
  EXPECT_FLOAT_EQ(d.Ordinate, static_cast<float>(100.0 + d.Distance));

  TNotice n;
  ShowTRCBalloon(d, [&](const TNotice& x) { n = x; });
  EXPECT_EQ(n.Title, "Обнаружен генератор ТРЦ-3");
  EXPECT_EQ(n.Text.substr(0, n.Text.find('\r')), "Частота генератора 420/8 Гц");
}

TEST(TonalDetector, FiveEntriesAreTooFew) {
  TonalRig rig;
  rig.Entries(tfreq420, {T(1.2), T(1.3), T(1.4), T(1.5), T(1.6), Q, Q, Q, Q, Q});
  EXPECT_TRUE(rig.detections.empty());
}

TEST(TonalDetector, UnmodulatedHighCarrierIsAKTSMCircuit) {
  TonalRig rig;
  rig.Entries(tfreq5000, {T(0.05, 0), T(0.06, 0), T(0.05, 0), Q, Q, Q});
  ASSERT_EQ(rig.detections.size(), 1u);
  EXPECT_TRUE(rig.detections[0].KTSM);
  EXPECT_TRUE(rig.detections[0].Detected);
  TNotice n;
  ShowTRCBalloon(rig.detections[0], [&](const TNotice& x) { n = x; });
  EXPECT_EQ(n.Title, "Обнаружена рельсовая цепь КТСМ");
}

// The toneless entries that end a modulated ТРЦ-4 run carry no modulation;
// the run stays a ТРЦ-4 generator: it needs five tone entries and is not
// reported as a КТСМ circuit.
TEST(TonalDetector, ModulatedHighCarrierIsATRC4Generator) {
  TonalRig shortRun;
  shortRun.Entries(tfreq5000, {T(1.0), T(1.1), T(1.0), Q, Q, Q, Q});
  EXPECT_TRUE(shortRun.detections.empty());

  TonalRig rig;
  rig.Entries(tfreq5000, {T(1.0, 12), T(1.1, 12), T(1.0, 12), T(1.1, 12), T(1.0, 12), T(1.1, 12), Q, Q, Q});
  ASSERT_EQ(rig.detections.size(), 1u);
  const TLinkTRC& d = rig.detections[0];
  EXPECT_FALSE(d.KTSM);
  EXPECT_TRUE(d.Detected);
  EXPECT_EQ(d.Params.Modulation, 12);
  EXPECT_FLOAT_EQ(d.Params.Freq_Real, 5002.0f);
  TNotice n;
  ShowTRCBalloon(d, [&](const TNotice& x) { n = x; });
  EXPECT_EQ(n.Title, "Обнаружен генератор ТРЦ-4");
}

TEST(TonalDetector, TheOtherCoilEndsTheCircuitAtOnce) {
  const std::vector<Tone> run6 = {T(1.2), T(1.3), T(1.4), T(1.5), T(1.6), T(1.7)};
  Tone back = Q;
  back.back = 0.5;

  TonalRig atOnce;
  std::vector<Tone> e = run6;
  e.push_back(back);
  atOnce.Entries(tfreq480, e);
  ASSERT_EQ(atOnce.detections.size(), 1u);
  EXPECT_EQ(atOnce.detections[0].Sample, atOnce.entrySamples[6]);

  TonalRig inPause;
  e = run6;
  e.push_back(Q);
  e.push_back(back);
  inPause.Entries(tfreq480, e);
  ASSERT_EQ(inPause.detections.size(), 1u);
  EXPECT_EQ(inPause.detections[0].Sample, (inPause.entrySamples[6] + inPause.entrySamples[7]) / 2);
  EXPECT_GT(inPause.entrySamples[7], inPause.entrySamples[6]);
}

TEST(TonalDetector, RepeatedCurrentsAddOnlyAFillerEveryFifthBlock) {
  for (bool present : {true, false}) {
    SCOPED_TRACE(present);
    TonalRig rig;
    rig.Entries(tfreq580, {T(1.2), T(1.3), T(1.4)});
    // Blocks that repeat the last raw value of the work coil.
    TTRC& trc = rig.det->GetTRC(tfreq580);
    auto& tr = rig.run.dsp->TonalRes;
    for (int s = 0; s < kSubSamples; ++s) {
      tr.TonalResPK1[tfreq580][s] = present ? TonalRig::Word(tfreq580, T(1.4)) : 0u;
      tr.AmplitudesPK1[tfreq580][s] = tr.AmplitudesPK1[tfreq580][0];
    }
    std::vector<int> counts;
    for (int b = 0; b < 5; ++b) {
      rig.Put(tfreq580);
      counts.push_back(trc.CadrCount());
    }
    EXPECT_EQ(counts, (std::vector<int>{0, 0, 0, 0, 1}));
    // The filler stands at sub-sample 24: a tone entry with the bit, a
    // toneless one without.
    EXPECT_EQ(trc.State().FreqIter, present ? 4 : 2);
    EXPECT_EQ(trc.LastTRC().Sample, rig.car.wagon.GetDSPSample(24) + rig.car.wagon.OffsetKPIInSamples());
  }
}

TEST(TonalDetector, ModulationComesFromAnEarlierEntryOfTheRun) {
  Tone last = T(1.8);
  last.noMod = true;
  TonalRig rig;
  rig.Entries(tfreq720, {T(1.2), T(1.3), T(1.4), T(1.5), T(1.6), last, Q, Q, Q});
  ASSERT_EQ(rig.detections.size(), 1u);
  EXPECT_EQ(rig.detections[0].Params.Modulation, 8);
  EXPECT_FLOAT_EQ(rig.detections[0].Params.Freq_Mod_Real, 8.05f);
  EXPECT_NEAR(rig.detections[0].Params.Curr, 1.8, 0.002);  // the current of the last tone entry

  TonalRig none;
  std::vector<Tone> e;
  for (int i = 0; i < 6; ++i) {
    Tone t = T(1.2 + 0.1 * i);
    t.noMod = true;
    e.push_back(t);
  }
  e.insert(e.end(), {Q, Q, Q});
  none.Entries(tfreq720, e);
  EXPECT_TRUE(none.detections.empty());
  EXPECT_FALSE(none.det->GetTRC(tfreq720).LastDetection().Detected);
  EXPECT_EQ(none.det->GetTRC(tfreq720).State().FreqIter, 0);
}

// A run of circuits with alternating carriers: each generator is found on
// its own carrier, in order.
TEST(TonalDetector, AlternatingCarriers) {
  TonalRig rig;
  std::vector<std::pair<TTonalFreq, std::int64_t>> found;
  const std::vector<Tone> circuit = {T(1.1), T(1.2), T(1.3), T(1.2), T(1.1), T(1.0), T(0.9), Q, Q, Q};
  for (TTonalFreq f : {tfreq420, tfreq580, tfreq420, tfreq580}) {
    for (const Tone& t : circuit) {
      rig.Block(f, {t});
      for (int c = 0; c < kTonalCarriers; ++c) {
        TLinkTRC l{};
        if (rig.det->GetTRC(static_cast<TTonalFreq>(c)).Detected(l)) found.emplace_back(static_cast<TTonalFreq>(c), std::int64_t{l.Sample});
      }
    }
    rig.Block(f, {Q});  // the carrier falls silent
  }
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].first, tfreq420);
  EXPECT_EQ(found[1].first, tfreq580);
  EXPECT_EQ(found[2].first, tfreq420);
  EXPECT_EQ(found[3].first, tfreq580);
  EXPECT_LT(found[0].second, found[1].second);
  EXPECT_LT(found[2].second, found[3].second);
}

TEST(TonalDetector, ListIsTrimmedAndTheRunFollows) {
  TonalRig rig;
  for (int b = 0; b < 40; ++b) rig.Block(tfreq780, std::vector<Tone>(25, Q));
  std::vector<Tone> tone;
  for (int i = 0; i < 25; ++i) tone.push_back(T(1.0 + 0.01 * i));
  rig.Block(tfreq780, tone);
  TTRC& trc = rig.det->GetTRC(tfreq780);
  EXPECT_EQ(trc.FullCount(), 1025 - 500);
  EXPECT_EQ(trc.State().Index, 1024 - 500);
  rig.Block(tfreq780, {Q, Q, Q});
  ASSERT_EQ(rig.detections.size(), 1u);
  EXPECT_NEAR(rig.detections[0].Params.Curr, 1.24, 0.002);

  TTonalDetector fresh;
  EXPECT_THROW(fresh.GetTRC(tfreq420).LastTRC(), EListIndexError);
  EXPECT_THROW(trc.GetCadrTRC(3), EListIndexError);
}

// The trip loader runs the trackers behind the position model: each block's
// results at places taken when the block was put, worked later on a copy.
// Entries, places and detections are those of the trackers run in step.
TEST(TonalDetector, PlacesTakenBeforehandGiveWhatTheTrackersInStepGive) {
  TonalRig rig;
  auto late = CreateTonalDetector(rig.sets, &rig.car.wagon);
  struct Taken {
    TTonalFrame frame;
    TSubSamplePlaces places;
  };
  std::vector<std::unique_ptr<Taken>> queue;
  std::vector<TLinkTRC> inStep, behind;
  auto collect = [](const TTonalDetector& d, std::vector<TLinkTRC>& out) {
    for (int c = 0; c < kTonalCarriers; ++c) {
      const TTRC& t = d.GetTRC(static_cast<TTonalFreq>(c));
      for (int i = 0; i < t.CadrCount(); ++i) out.push_back(t.GetCadrTRC(i));
      TLinkTRC l{};
      if (t.Detected(l)) out.push_back(l);
    }
  };
  auto work = [&] {
    for (auto& q : queue) {
      late->PutFrame(q->frame, q->places);
      // Each entry of the block was taken at the sub-sample it names.
      for (int c = 0; c < kTonalCarriers; ++c) {
        const TTRC& t = late->GetTRC(static_cast<TTonalFreq>(c));
        for (int i = 0; i < t.CadrCount(); ++i) {
          const TLinkTRC e = t.GetCadrTRC(i);
          const TSubSamplePlaces::TPlace& at = q->places.At(t.CadrSubSample(i));
          EXPECT_EQ(std::int64_t{e.Sample}, at.Sample);
          EXPECT_EQ(double{e.Time}, at.Time);
          // The entry as kept is the copy with its current raw.
          TLinkTRC kept = t.CadrEntry(i);
          EXPECT_EQ(float{e.Params.Curr}, static_cast<float>(kept.Params.Curr * t.KoeffFront()));
          kept.Params.Curr = e.Params.Curr;
          EXPECT_EQ(std::memcmp(&kept, &e, sizeof e), 0);
        }
      }
      collect(*late, behind);
    }
    queue.clear();
  };
  const std::vector<Tone> circuit = {T(1.1), T(1.2), T(1.3), T(1.2), T(1.1), T(1.0), T(0.9), Q, Q, Q};
  for (TTonalFreq f : {tfreq420, tfreq4545, tfreq720}) {
    for (std::size_t b = 0; b < circuit.size(); ++b) {
      // Several entries a block, then blocks repeating the last value.
      rig.Block(f, b % 3 == 0 ? std::vector<Tone>{circuit[b], circuit[b], circuit[b]} : std::vector<Tone>{});
      collect(*rig.det, inStep);
      queue.push_back(std::make_unique<Taken>(Taken{rig.run.dsp->TonalRes, TSubSamplePlaces(rig.car.wagon, rig.car.drawer)}));
      if (queue.size() == 4) work();  // the model has gone on meanwhile
    }
  }
  work();
  ASSERT_GT(inStep.size(), 20u);
  ASSERT_EQ(behind.size(), inStep.size());
  for (std::size_t i = 0; i < inStep.size(); ++i)
    EXPECT_EQ(std::memcmp(&behind[i], &inStep[i], sizeof(TLinkTRC)), 0) << i;
  EXPECT_GT(std::count_if(inStep.begin(), inStep.end(), [](const TLinkTRC& l) { return l.Detected; }), 0);
}

TEST(TonalDetector, GridTexts) {
  TonalRig rig;
  auto& tr = rig.run.dsp->TonalRes;
  for (int s = 0; s < kSubSamples; ++s) {
    tr.TonalResPK1[tfreq420][s] = TonalRig::Word(tfreq420, T(1.25));
    tr.AmplitudesPK1[tfreq420][s] = 1250;
    tr.TonalResPK1[tfreq5000][s] = TonalRig::Word(tfreq5000, T(0.5, 0));
    tr.AmplitudesPK1[tfreq5000][s] = 500;
  }
  rig.Put(tfreq420);
  TTRCGrid grid;
  InitTRCGrid(grid);
  FillTRCGrid(grid, *rig.det, rig.sets, false);
  EXPECT_EQ(grid[tfreq420][0], "       420");
  EXPECT_EQ(grid[tfreq420][1], "    420.3");
  EXPECT_EQ(grid[tfreq420][2], "   8  [ 8.050 ]");
  EXPECT_EQ(grid[tfreq5000][0], "      5000");
  EXPECT_EQ(grid[tfreq5000][1], "     5002");
  EXPECT_EQ(grid[tfreq5000][2], "Не определена");
  EXPECT_EQ(grid[tfreq5000][3], "    0.50");
  rig.sets.Koef_TRC[PK1][tfreq5000] = 0;
  FillTRCGrid(grid, *rig.det, rig.sets, true);
  EXPECT_EQ(grid[tfreq5000][3], "Ошиб.");
  EXPECT_EQ(grid[tfreq420][3], "  1250.00");
  ClearTRCGrid(grid);
  EXPECT_EQ(grid[tfreq420][1], "");
  EXPECT_EQ(grid[tfreq420][0], "       420");
}

TEST(TonalDetector, CalibrationOfTheGlobalDetector) {
  TSetsView sets;
  sets.Work_Ch = PK2;
  sets.Altitude.Koef[sf4545] = 2.0;
  auto det = CreateTonalDetector(sets, nullptr);
  EXPECT_EQ(det->WorkChannel(), PK2);
  const TTRC& trc = det->GetTRC(tfreq4545);
  EXPECT_DOUBLE_EQ(trc.KoeffPK2(), 0.000129 * 2.0);
  EXPECT_DOUBLE_EQ(trc.KoeffFront(), trc.KoeffPK2());
  EXPECT_DOUBLE_EQ(trc.KoeffBack(), trc.KoeffPK1());

  auto disp = std::make_unique<t_dsp2term_disp>();
  disp->Osc_TRC_3[PK2][1499] = 7;
  TTRCOscAccumulator osc;
  std::vector<bool> full;
  for (int i = 0; i < 5; ++i) full.push_back(osc.AccumulateTRCOsc(disp.get(), PK2));
  EXPECT_EQ(full, (std::vector<bool>{false, false, false, false, true}));
  EXPECT_EQ(osc.Samples()[7499], 7.0f);
  const auto pts = DrawTRCOsc(osc, sets);
  EXPECT_NEAR(pts[7499].X, 7499 * 0.29866666666666667, 1e-9);
  EXPECT_NEAR(pts[7499].Y, 7 * 0.000128, 1e-12);
}

}  // namespace
}  // namespace orb
