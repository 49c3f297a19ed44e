// Tonal track circuits (ТРЦ): for each of the eight tonal carriers a tracker
// follows the measurements of every frame and decides when a track circuit's
// generator has been passed, with one detection record: nominal and measured
// carrier, modulation (8 or 12 Hz, or none), current and place. An
// unmodulated circuit on 4545, 5000 or 5555 Hz is a КТСМ rail circuit; a
// generator below 3000 Hz is ТРЦ-3, the others ТРЦ-4.
//
// Also the ТРЦ tab's routines: the global detector's calibration, the
// oscillogram accumulator, the grid texts and the notice.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "processing/frame_records.h"
#include "processing/notice.h"
#include "processing/orb_process.h"
#include "processing/process_settings.h"
#include "processing/route_drawer.h"

namespace orb {

class TRailWagon;
class TTonalDetector;

enum TTonalFreq : std::uint8_t {
  tfreq420,
  tfreq480,
  tfreq580,
  tfreq720,
  tfreq780,
  tfreq4545,
  tfreq5000,
  tfreq5555,
};

// Nominal carriers in Hz, indexed by TTonalFreq.
inline constexpr std::uint32_t kTonalFreqHz[kTonalCarriers] = {420, 480, 580, 720, 780, 4545, 5000, 5555};

enum TGTF_state : std::uint8_t { stWaitFreq, stWaitPause };

#pragma pack(push, 1)

struct TParamTRC {
  std::uint8_t Modulation;  // 0 none, 8 or 12 Hz
  std::uint32_t Freq;       // nominal carrier, Hz
  float Freq_Real;          // measured carrier, Hz
  float Freq_Mod_Real;      // measured modulation, Hz
  float Curr;               // current: raw in the list, calibrated when read out
};

// One measurement or detection of a tonal carrier.
struct TLinkTRC {
  std::int32_t FileIndex;  // recording file
  std::int32_t Index;      // block index in that file
  std::int64_t Sample;     // path count of the place (at the receiver coils)
  float Distance;          // route distance, km
  float Ordinate;          // km
  double Time;             // TDateTime
  bool Detected;
  bool KTSM;               // unmodulated high-frequency circuit
  TParamTRC Params;
};

#pragma pack(pop)

static_assert(sizeof(TParamTRC) == 17);
static_assert(offsetof(TParamTRC, Freq) == 1);
static_assert(offsetof(TParamTRC, Freq_Real) == 5);
static_assert(offsetof(TParamTRC, Freq_Mod_Real) == 9);
static_assert(offsetof(TParamTRC, Curr) == 13);
static_assert(sizeof(TLinkTRC) == 51);
static_assert(offsetof(TLinkTRC, Index) == 4);
static_assert(offsetof(TLinkTRC, Sample) == 8);
static_assert(offsetof(TLinkTRC, Distance) == 16);
static_assert(offsetof(TLinkTRC, Ordinate) == 20);
static_assert(offsetof(TLinkTRC, Time) == 24);
static_assert(offsetof(TLinkTRC, Detected) == 32);
static_assert(offsetof(TLinkTRC, KTSM) == 33);
static_assert(offsetof(TLinkTRC, Params) == 34);

struct TStateRec {
  TGTF_state State = stWaitFreq;
  std::int32_t FreqIter = 0;   // tone entries seen (raised and lowered, never below 0)
  std::int32_t PauseIter = 0;  // toneless entries in the pause
  std::int64_t PauseBegSample = 0;
  double PauseBegDistance = 0;
  std::int32_t Index = 0;      // list index of the last entry with tone
};

// The tracker of one carrier.
class TRailWagon;

// The places of one block's sub-samples (path count at the receiver coils,
// route distance and ordinate, time) and the block's indexes, worked out
// once for all carriers of the block as the first of them needs each.
class TSubSamplePlaces {
 public:
  struct TPlace {
    std::int64_t Sample;
    float Distance;
    float Ordinate;
    double Time;
  };
  // Worked out from the position model's current block as needed.
  explicit TSubSamplePlaces(const TRailWagon& Wagon);
  // Taken from the position model's current block now, all but the
  // ordinates, which Route gives as needed: the places stay those of this
  // block when the model goes on (and may be read on another thread, while
  // the route stays as it is).
  TSubSamplePlaces(const TRailWagon& Wagon, const IRouteDrawer& Route);
  const TPlace& At(int Sub) {
    // Worked out once a block; every carrier asks.
    return fDone & (1u << Sub) ? fPlaces[static_cast<std::size_t>(Sub)] : Work(Sub);
  }
  std::int32_t FileIndex() const { return fFileIndex; }
  std::int32_t BlockIndex() const { return fBlockIndex; }

 private:
  const TPlace& Work(int Sub);
  const TRailWagon* fWagon;
  const IRouteDrawer* fRoute = nullptr;
  std::uint32_t fDone = 0;
  std::int32_t fFileIndex, fBlockIndex;
  std::array<TPlace, kSubSamples> fPlaces;
};

class TTRC {
 public:
  TTRC(TTonalFreq Frequency, TTonalDetector* Detector);
  virtual ~TTRC() = default;
  TTRC(const TTRC&) = delete;
  TTRC& operator=(const TTRC&) = delete;

  // One block of the frame's tonal results.
  // Places, when given, are those of the block the frame belongs to.
  void Put(const TTonalFrame& CurrTRC, TSubSamplePlaces* Places = nullptr);
  // True when the last Put ended a track circuit; TRC then receives it.
  bool Detected(TLinkTRC& TRC) const;

  // Copies of list entries with the current calibrated by KoeffFront: the
  // newest entry, and the Index-th entry added in the current block. An
  // empty list or an index outside the block raises EListIndexError.
  TLinkTRC LastTRC() const;
  TLinkTRC GetCadrTRC(std::int32_t Index) const;

  std::int32_t FullCount() const { return static_cast<std::int32_t>(fTRCList.size()); }
  std::int32_t CadrCount() const { return fCadrCount; }
  // The sub-sample of the block (0 .. 24) the Index-th entry added in the
  // current block was taken at (0 <= Index < CadrCount, unchecked): entries
  // of one sub-sample share its place, whatever the carrier.
  int CadrSubSample(std::int32_t Index) const { return fCadrSub[static_cast<std::size_t>(Index)]; }
  // The Index-th entry added in the current block as the list keeps it (its
  // current raw: GetCadrTRC's copy is this one calibrated), 0 <= Index <
  // CadrCount, unchecked.
  const TLinkTRC& CadrEntry(std::int32_t Index) const {
    return fTRCList[fTRCList.size() - static_cast<std::size_t>(fCadrCount) + static_cast<std::size_t>(Index)];
  }
  TTonalFreq Frequency() const { return fFrequency; }
  const TStateRec& State() const { return fState; }
  // The record of the last finished detection (Detected false when it was
  // rejected or none was finished in the last block).
  const TLinkTRC& LastDetection() const { return fDetTRC; }

  double KoeffPK1() const { return fKoeffPK1; }
  void SetKoeffPK1(double Value) { fKoeffPK1 = Value; }
  double KoeffPK2() const { return fKoeffPK2; }
  void SetKoeffPK2(double Value) { fKoeffPK2 = Value; }
  // The factor of the detector's work coil, and of the other coil.
  double KoeffFront() const;
  double KoeffBack() const;

 private:
  bool HighCarrier() const { return fFrequency >= tfreq4545; }
  void FillParams(const TTonalFrame& F, int Coil, int Sub, TParamTRC& P) const;
  void Step();
  void Finish(bool Ktsm, bool Back);
  void ZeroState();
  TLinkTRC Calibrated(std::size_t i) const;

  // The newest entries, oldest first; trimmed by kTrimCount once it holds
  // more than kTrimAbove, so it never grows beyond its first reservation.
  std::vector<TLinkTRC> fTRCList;
  TLinkTRC fCurrLinkTRC{};
  TLinkTRC fCurrLinkTRCBack{};
  std::int32_t fCadrCount = 0;
  std::array<std::uint8_t, kSubSamples> fCadrSub{};
  TStateRec fState;
  TLinkTRC fDetTRC{};
  std::int32_t fPauseCounter = 0;
  bool TonFlag = false;
  TTonalFreq fFrequency;
  TTonalDetector* fDetector;
  double fKoeffPK2 = 1.0;
  double fKoeffPK1 = 1.0;
  double fLastCurr = 0;
  // A tone entry of the current run carried a modulation: the run is a
  // ТРЦ-4 generator, not a КТСМ circuit, whatever its toneless entries say.
  bool fRunModulated = false;
};

class TTonalDetector : public TProcessBlock {
 public:
  TTonalDetector();
  ~TTonalDetector() override;

  // A recorded block's tonal results at places taken from the position
  // model beforehand (not counted as a processed block).
  void PutFrame(const TTonalFrame& Frame, TSubSamplePlaces& Places);

  TTRC& GetTRC(TTonalFreq Index) { return *fTRCs.at(Index); }
  const TTRC& GetTRC(TTonalFreq Index) const { return *fTRCs.at(Index); }

  TPK WorkChannel() const { return fWorkChannel; }
  void SetWorkChannel(TPK Value) { fWorkChannel = Value; }
  // The position model; not owned, may be null.
  const TRailWagon* RailWagon() const { return fRailWagon; }
  void SetRailWagon(const TRailWagon* Value) { fRailWagon = Value; }

 protected:
  // Hands the frame's tonal results to the eight trackers in carrier order.
  // Recorded and live blocks are handled alike.
  void Process(const t_dsp2term_save& DSP, const t_syn2host& SYN, bool Live, const t_geoparams& GEO,
               const t_dsp2term_disp* Disp) override;

 private:
  TPK fWorkChannel = PK1;
  const TRailWagon* fRailWagon = nullptr;
  // The tonal results of the block being processed (valid during the call).
  const TTonalFrame* pCurrTRC = nullptr;
  std::array<std::unique_ptr<TTRC>, kTonalCarriers> fTRCs;
};

inline double TTRC::KoeffFront() const {
  return fDetector && fDetector->WorkChannel() == PK2 ? fKoeffPK2 : fKoeffPK1;
}

inline double TTRC::KoeffBack() const {
  return fDetector && fDetector->WorkChannel() == PK2 ? fKoeffPK1 : fKoeffPK2;
}

// ---------------------------------------------------------------------------
// The ТРЦ tab's routines.

// A detector with the work coil of the settings, the position model and the
// calibration (ApplyTRCKoeffs).
std::unique_ptr<TTonalDetector> CreateTonalDetector(const TSetsView& Sets, const TRailWagon* Wagon);
// Per carrier i: KoeffPK1/PK2 := Koef_TRC[coil][i] x the altitude factor
// 4 + i. Does nothing without a detector.
void ApplyTRCKoeffs(TTonalDetector* Detector, const TSetsView& Sets);

// The tonal oscillogram of five frames: 1500 samples of the work coil per
// frame into a 7500-sample buffer.
class TTRCOscAccumulator {
 public:
  TTRCOscAccumulator() : fSamples(5 * kOscTRC3Samples, 0.0f) {}
  // True when the fifth slot was written. A frame without a display part
  // (null) adds nothing.
  bool AccumulateTRCOsc(const t_dsp2term_disp* Disp, std::uint8_t WorkCoil);
  void Reset();
  const std::vector<float>& Samples() const { return fSamples; }
  std::int32_t Counter() const { return fCounter; }

 private:
  std::vector<float> fSamples;
  std::int32_t fCounter = 0;
};

// Points of the oscillogram: x = i x 0.29866666666666667 ms, y = sample x
// Koef_TRC[work coil][5000 Hz] x the altitude factor of 5000 Hz.
struct TOscPoint {
  double X = 0;
  double Y = 0;
};
std::vector<TOscPoint> DrawTRCOsc(const TTRCOscAccumulator& Osc, const TSetsView& Sets);

// The grid of the eight carriers: 8 rows of 4 columns (carrier, measured
// carrier, modulation, current).
using TTRCGrid = std::array<std::array<std::string, 4>, kTonalCarriers>;
void InitTRCGrid(TTRCGrid& Grid);
void ClearTRCGrid(TTRCGrid& Grid);
// Rows of the carriers with measurements in the last block; ShowRaw shows the
// raw value of the current instead of amperes.
void FillTRCGrid(TTRCGrid& Grid, const TTonalDetector& Detector, const TSetsView& Sets, bool ShowRaw);

// The notice of a detected circuit.
void ShowTRCBalloon(const TLinkTRC& TRC, const TNoticeSink& Tray);

}  // namespace orb
