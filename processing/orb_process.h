// Base of every processor that consumes frames one by one: the same
// processor runs on a live frame and on a block read back from a recording.
#pragma once

#include <cstdint>

#include "processing/frame_records.h"

namespace orb {

class TProcessBlock {
 public:
  TProcessBlock() = default;
  virtual ~TProcessBlock() = default;
  TProcessBlock(const TProcessBlock&) = delete;
  TProcessBlock& operator=(const TProcessBlock&) = delete;

  // A recorded block: its save part of the signal processor's data, the
  // synchronisation unit's part and the GPS part. A recorded block has no
  // display part. (A short recording does not carry ADC_Samples: its reader
  // passes them zeroed.)
  void PutData(const t_dsp2term_save& DSP_Part, const t_syn2host& SYN_Part, const t_geoparams& GEO_Part);
  // A live frame with its display part.
  void PutData(const t_host2term& Data);

  // Blocks handed in since creation, counted before Process runs (also when
  // it then fails).
  std::int32_t ProcessedBlockNumber() const { return fProcessedBlockNumber; }

 protected:
  // The block's sub-records, valid only during the call; Disp is null for a
  // recorded block. A processor that needs values later copies them.
  virtual void Process(const t_dsp2term_save& DSP, const t_syn2host& SYN, bool Live, const t_geoparams& GEO,
                       const t_dsp2term_disp* Disp) = 0;

 private:
  std::int32_t fProcessedBlockNumber = 0;
};

}  // namespace orb
