// The ALS-EN detector of the trip analysis: per block, the first sub-block
// with the ALS-EN bit of the working coil gives one point per channel: the
// code (or -2 for noise below HoldALSEN), the calibrated current and its
// limit test, at the receiver coil. Every channel reads the data of the
// detector's WorkChannel.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/large_pages.h"
#include "analysis/als.h"
#include "processing/alsen_codes.h"

namespace orb::analysis {

struct TALSENPoint {
  TDateTime Time = 0;
  std::int64_t Samples = 0;
  float Distance = 0;  // at the receiver coil
  float Ordinate = 0;
  std::int32_t FileIndex = 0;
  std::int64_t BlockIndex = 0;
  std::int32_t Code = 0;  // 0..255, -2 noise
  float Current = 0;
  bool OutLimitCurr = false;
};

class TALSENChannel {
 public:
  explicit TALSENChannel(TPK PK) : fPK(PK) {}
  TALSENChannel(const TALSENChannel&) = delete;
  TALSENChannel& operator=(const TALSENChannel&) = delete;

  void Put(const t_dsp2term_save& DSP, TPK Data, const TRailWagon* Wagon, float HoldALSEN);
  bool DecodeCurr(TALSENPoint& CurrALSEN) const;
  void Reset();
  const TALSENPoint& Point(std::size_t i) const;
  std::int32_t ALSENPointsCount() const { return static_cast<std::int32_t>(fPoints.size()); }
  // Room for Points points in all (ReserveRoom).
  void Reserve(std::size_t Points, TPageMapper* Pages = nullptr) { ReserveRoom(fPoints, Points, Pages); }
  TPK PK() const { return fPK; }

  double Koeff = 1.0;
  float CurrLimitMin = 0.25f;
  float CurrLimitMax = 3.0f;
  // False: the channel keeps its last point alone (a trip's load reads no
  // other), and counts at most that one.
  bool KeepPoints = true;

 private:
  TPK fPK;
  std::vector<TALSENPoint> fPoints;
  bool fHasPoint = false;
};

class TALSENDetector : public TProcessBlock {
 public:
  // Sets the program's line type (ALSENDefaultTable) to Moscow - SPb.
  TALSENDetector();

  TALSENChannel& Channel(TPK PK) { return *fChannels[PK]; }
  // The channel of the working coil set.
  TALSENChannel& CurrentChannel() { return Channel(WorkChannel); }
  // The program's line type of the code table.
  TALSENTable TableIndex() const { return ALSENDefaultTable(); }
  void SetTableIndex(TALSENTable Value) { SetALSENDefaultTable(Value); }

  TPK WorkChannel = PK1;
  const TRailWagon* RailWagon = nullptr;
  float HoldALSEN = 0.0625f;
  std::int32_t ControlSpeedALSEN = 0;  // kept with the settings; the decoding does not use it

 protected:
  void Process(const t_dsp2term_save& DSP, const t_syn2host& SYN, bool Live, const t_geoparams& GEO,
               const t_dsp2term_disp* Disp) override;

 private:
  std::array<std::unique_ptr<TALSENChannel>, kCoils> fChannels;
};

}  // namespace orb::analysis
