// The spectrum tab at its longest oscillogram, for the tab benchmarks: the
// SAUT source shown over 5 s, the window filled with 23 buffers of the same
// 30 000 samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "processing/spectrum.h"
#include "terminal/core/tab_spectrum.h"
#include "terminal/core/term_settings.h"

namespace orb {

struct LongestOscillogram {
  TModes modes;
  TSpectrum spectrum;
  TSpectrumTabModel spec{modes, spectrum};
  std::vector<std::int32_t> samples = std::vector<std::int32_t>(30000);

  // Sample(i): the i-th sample of the buffer.
  template <class F>
  explicit LongestOscillogram(F Sample) {
    spec.SetSource(1);
    spec.SetDisplayTime(5000);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = Sample(i);
    for (int k = 0; k < 23; ++k) spectrum.PutSpectrumSamples32(samples);
  }
};

}  // namespace orb
