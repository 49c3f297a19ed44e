/*
 * Turns the ALS-EN part of recorded blocks into points with code, calibrated current and position.
 * Process passes a block to both channels, and DecodeCurr reports a point only if the last block
 * put in gave one.
 */
#include "analysis/als_en.h"

#include <algorithm>

#include "platform/exception.h"

namespace orb::analysis {

void TALSENChannel::Reset() {
  fPoints.clear();
  fHasPoint = false;
}

const TALSENPoint& TALSENChannel::Point(std::size_t i) const {
  if (i >= fPoints.size()) ThrowIndexError<ERangeError>("точек АЛС-ЕН", static_cast<long long>(i));
  return fPoints[i];
}

void TALSENChannel::Put(const t_dsp2term_save& DSP, TPK Data, const TRailWagon* Wagon, float HoldALSEN) {
  fHasPoint = false;
  for (int i = 0; i < kSubSamples; ++i) {
    if (!InfBit(DSP.Inf[i], InfALSENBit(Data))) continue;
    TALSENPoint p;
    p.Code = DSP.Code_ALS_EN[Data][i];
    p.Current = static_cast<float>(std::max(DSP.Crnt_ALS_EN[Data][i], 0) * Koeff);
    // The limits are tested whatever the noise check below decides: with the default settings a
    // current of 0.05 is both out of limits and given code -2.
    p.OutLimitCurr = p.Current < CurrLimitMin - 0.0001f || p.Current > CurrLimitMax + 0.0001f;
    if (p.Current < HoldALSEN) p.Code = -2;
    if (Wagon) {
      p.Samples = Wagon->GetDSPSample(i);
      p.Distance = Wagon->SampleRouteDistance(i);
      if (Wagon->Route()) p.Ordinate = static_cast<float>(Wagon->SampleRouteOrdinate(i));
      p.Time = Wagon->SampleTime(i);
      p.FileIndex = Wagon->FileIndex();
      p.BlockIndex = Wagon->BlockIndex();
    }
    // Without KeepPoints the new point overwrites the last one, so the list does not grow from
    // block to block.
    if (KeepPoints || fPoints.empty()) fPoints.push_back(p);
    else fPoints.back() = p;
    fHasPoint = true;
    break;
  }
}

bool TALSENChannel::DecodeCurr(TALSENPoint& CurrALSEN) const {
  if (!fHasPoint) return false;
  CurrALSEN = fPoints.back();
  return true;
}

TALSENDetector::TALSENDetector() {
  fChannels[PK1] = std::make_unique<TALSENChannel>(PK1);
  fChannels[PK2] = std::make_unique<TALSENChannel>(PK2);
  // The table choice is shared by the whole program, so creating a detector replaces a choice made
  // before.
  SetALSENDefaultTable(TALSENTable::entblMoscowSPB);
}

void TALSENDetector::Process(const t_dsp2term_save& DSP, const t_syn2host& /*SYN*/, bool /*Live*/,
                             const t_geoparams& /*GEO*/, const t_dsp2term_disp* /*Disp*/) {
  for (auto& ch : fChannels) ch->Put(DSP, WorkChannel, RailWagon, HoldALSEN);
}

}  // namespace orb::analysis
