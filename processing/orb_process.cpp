/*
 * Both overloads raise the block counter and forward to the virtual Process; the live one first
 * picks the frame's sub-records out of Data.
 */
#include "processing/orb_process.h"

namespace orb {

void TProcessBlock::PutData(const t_dsp2term_save& DSP_Part, const t_syn2host& SYN_Part,
                            const t_geoparams& GEO_Part) {
  ++fProcessedBlockNumber;
  Process(DSP_Part, SYN_Part, false, GEO_Part, nullptr);
}

void TProcessBlock::PutData(const t_host2term& Data) {
  ++fProcessedBlockNumber;
  Process(Data.dsp_data.dsp_save, Data.syn_data, true, Data.geo_data, &Data.dsp_data.dsp_disp);
}

}  // namespace orb
