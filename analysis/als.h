// The ALSN detector of the trip analysis: a block processor that turns the
// ALS part of every recorded block into points per receiver coil and
// carrier, with their positions on the trip.
//
// ALSN: per block, the first sub-block with the code bit of the working coil
// gives at most one point: colour, calibrated current and its limit test,
// the signal-to-noise ratio, the six code times corrected for the carrier,
// the cycle and the code transmitter kind (КПТ), and the position of the
// sub-block. Two state machines run on each new point: the current-jump
// detector (shared with the terminal) and the КПТ change detector. Measured
// carrier frequencies are handed back to the coloured points since the last
// measurement.
//
// Every channel reads the data of the detector's WorkChannel, whatever its
// own coil.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/large_pages.h"
#include "analysis/resources.h"
#include "processing/alsn_fall.h"
#include "processing/frame_records.h"
#include "processing/orb_process.h"
#include "processing/rail_wagon.h"

namespace orb::analysis {

// Bits of the state word of a sub-block (bit 0 = least significant).
inline constexpr int InfALSNCodeBit(TPK pk) { return 1 + pk; }
// Carrier 0, 1, 2 = 25, 50, 75 Hz.
inline constexpr int InfALSNFreqBit(TPK pk, int carrier) { return 15 + 3 * pk + carrier; }
inline constexpr int InfALSENBit(TPK pk) { return 21 + pk; }
inline bool InfBit(std::uint32_t word, int bit) { return ((word >> bit) & 1u) != 0; }

// The time correction of the code times of a carrier (0, 1, 2): Round(1.5 a)
// ms with a = 5, 4, 2.
std::int32_t ALSNTimeCorrection(int carrier);
// Applies the correction d to the six times of a code of colour Color.
void CorrectALSNTimes(TALSNColor Color, std::int32_t d, std::int32_t (&TP)[kALSNPulses]);

struct TALSNPoint {
  TDateTime Time = 0;
  std::int64_t Samples = 0;
  float Distance = 0;  // at the car's reference point
  float Ordinate = 0;
  float KPIDistance = 0;  // at the receiver coil
  float KPIOrdinate = 0;
  std::int32_t FileIndex = 0;
  std::int64_t BlockIndex = 0;
  std::uint8_t DSPIndex = 0;  // sub-block 0..24
  TALSNColor Color = C_NON;
  float Current = 0;
  std::int32_t TA[kALSNPulses] = {};
  std::int32_t TP[kALSNPulses] = {};  // ms, corrected
  std::int32_t Cycl = 0;              // ms
  std::uint8_t KPT = 0;               // 0, 5 or 7
  bool OutLimitCurr = false;
  bool OutLimitInt1 = false;
  float Freq = 0;  // Hz
  float SNR = 0;   // dB
};

enum TKPTFSMState : std::uint8_t { kptfsmstWaitChange, kptfsmstWaitDetect, kptfsmstWaitDetectNull };

// The change of КПТ along the points of one channel: a new kind confirmed
// by two further readings (seven when the code vanished).
class TKPTChangeDetector {
 public:
  void Reset();
  // One step over the channel's newest point (LastKPT, LastIndex; HasPoint
  // false when the channel has none). A change gives its kind and
  // ALSNPointIndex := the last point of the old kind.
  TKPTChange Detected(bool HasPoint, std::uint8_t LastKPT, std::int32_t LastIndex, std::int32_t& ALSNPointIndex);
  TKPTFSMState State() const { return fState; }

 private:
  TKPTFSMState fState = kptfsmstWaitChange;
  std::int32_t N = 0;
  std::uint8_t CurrKPT = 0;
  std::uint8_t PrevKPT = 0;
  std::uint8_t KPTInit = 0;
  std::int32_t CurrALSNIndex = 0;
  std::int32_t PrevALSNIndex = 0;
  std::int32_t Nchange = -1;
  bool First = true;
};

// The kind of a change from one КПТ to another.
TKPTChange KPTChangeKind(std::uint8_t From, std::uint8_t To);

class TALSNChannel {
 public:
  // Carrier 0, 1, 2 = 25, 50, 75 Hz.
  TALSNChannel(TPK PK, int Carrier);
  TALSNChannel(const TALSNChannel&) = delete;
  TALSNChannel& operator=(const TALSNChannel&) = delete;

  // One block: the state words and the ALS part of the data coil Data.
  void Put(const t_dsp2term_save& DSP, TPK Data, const TRailWagon* Wagon);
  // True with the block's point when this block gave one.
  bool DecodeCurr(TALSNPoint& CurrALSN) const;
  // The КПТ change found in this block, with the last point of the old kind.
  TKPTChange DecodeChangeKPT(TALSNPoint& CurrALSN) const;
  // True with the point where a current jump began.
  bool DecodeALSNJump(TALSNPoint& CurrALSN) const;
  void Reset();

  const TALSNPoint& Point(std::size_t i) const;
  std::int32_t ALSNPointsCount() const { return static_cast<std::int32_t>(fPoints.size()); }
  // Room for Points points in all, so that reaching them moves none; with
  // Pages, the room is mapped in ahead of the points.
  void Reserve(std::size_t Points, TPageMapper* Pages = nullptr) {
    fPoints.reserve(Points);
    if (Pages) Pages->MapRoom(fPoints, Points);
  }
  // Maps in the room for Points points in all (as far as it is reserved).
  void MapRoom(TPageMapper& Pages, std::size_t Points) const { Pages.MapRoom(fPoints, Points); }
  float LastJumpValue() const { return fJump.LastJumpValue(); }
  TPK PK() const { return fPK; }
  int Carrier() const { return fCarrier; }

  double Koeff = 1.0;
  float MeasFrequency = 0;
  float CurrLimitMin = 1.4f;
  float CurrLimitMax = 35.0f;
  std::int32_t Int1LimitMin = 120;
  std::int32_t Int1LimitMax = 180;
  bool RoundLimitInt1 = false;

 private:
  TPK fPK;
  int fCarrier;
  std::vector<TALSNPoint> fPoints;
  std::size_t fFirstWithoutFreq = 0;
  bool fHasPoint = false;
  TALSNJumpDetector fJump;
  std::int32_t fJumpIndex = -1;
  TKPTChangeDetector fKPT;
  TKPTChange fKPTChange = kptchNoChange;
  std::int32_t fKPTIndex = -1;
};

class TALSNDetector : public TProcessBlock {
 public:
  TALSNDetector();

  // Channel of a coil and carrier (0, 1, 2).
  TALSNChannel& Channel(TPK PK, int Carrier) { return *fChannels[PK][static_cast<std::size_t>(Carrier)]; }
  // The channel of the working coil set and the current carrier.
  TALSNChannel& CurrentChannel() { return Channel(WorkChannel, CurrentCarrier); }

  TPK WorkChannel = PK1;
  int CurrentCarrier = 0;
  const TRailWagon* RailWagon = nullptr;

 protected:
  void Process(const t_dsp2term_save& DSP, const t_syn2host& SYN, bool Live, const t_geoparams& GEO,
               const t_dsp2term_disp* Disp) override;

 private:
  std::array<std::array<std::unique_ptr<TALSNChannel>, 3>, kCoils> fChannels;
};

}  // namespace orb::analysis
