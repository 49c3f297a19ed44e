// Sampled signals of a frame: the ALSN, ALS-EN and tonal oscillograms and the
// coils' raw ADC samples.
#include "testing/signals/frame_synth_impl.h"

namespace orb::signals {

namespace {

int CarrierIndex(int hz) { return hz == 25 ? 0 : hz == 50 ? 1 : 2; }

// Square keying of a tonal carrier by its modulation (on in the first half of
// each modulation period).
double ToneKey(int modHz, double t) {
  if (modHz == 0) return 1.0;
  const double c = t * modHz;
  return c - std::floor(c) < 0.5 ? 1.0 : 0.0;
}

constexpr int k5000 = 6;               // tonal carrier whose factor scales the tonal oscillograms
constexpr double kADCNoiseAmps = 0.01; // white noise of the coils' ADC

}  // namespace

void FrameSynthesizer::Impl::Waves(t_host2term& f) {
  auto& s = f.dsp_data.dsp_save;
  auto& d = f.dsp_data.dsp_disp;
  const ControlWords cw(control);
  const Calibration& cal = sc.Calib;
  SignalRandom noise(FrameSeed(kStreamADC));

  for (int c = 0; c < kCoils; ++c) {
    // ALSN oscillogram: the section's carrier keyed by its code, raw units.
    for (int k = 0; k < kOscALSNSamples; ++k) {
      const int i = k / (kOscALSNSamples / kSubSamples);
      const int id = alsnAt[c][i];
      if (id < 0) continue;
      const ALSNSection& a = sc.ALSN[static_cast<std::size_t>(id)];
      const double t = t0 + k / kOscALSNRate;
      const double amps = ALSNKeyOn(id, t) ? (a.Code == kCodeNone ? a.CarrierCurrentA() : a.Current) : a.NoiseCurrent;
      d.Osc_ALSN[c][k] = RoundI32(amps / cal.KoefALSN[c][CarrierIndex(a.CarrierHz)] * SinAt(a.CarrierHz, t));
    }
    // ALS-EN oscillogram: 60 samples per sub-sample of the ALS-EN carrier when
    // ALS-EN is on; otherwise the first 20 of each 60 carry the ALSN samples.
    for (int i = 0; i < kSubSamples; ++i) {
      for (int m = 0; m < 60; ++m) {
        std::int32_t v = 0;
        if (cw.ALSENOn(c)) {
          const int e = alsenAt[c][i];
          if (e >= 0) {
            const ALSENSection& a = sc.ALSEN[static_cast<std::size_t>(e)];
            const double t = t0 + (i * 60 + m) / kOscALSENRate;
            v = RoundI32(a.Current / cal.KoefALSEN[c] * SinAt(a.FreqHz, t));
          }
        } else if (m < 20) {
          v = d.Osc_ALSN[c][i * 20 + m];
        }
        d.Osc_ALS_EN[c][i * 60 + m] = v;
      }
    }
    // Tonal oscillograms in raw units of the 5000 Hz factor: Osc_TRC_3 at
    // 3348 samples per second, Osc_TRC_4 (two rows of 12000) at the ADC rate.
    const double trcScale = cal.KoefTRC[c][k5000] > 0 ? 1.0 / cal.KoefTRC[c][k5000] : 0.0;
    double trc3[kOscTRC3Samples] = {};
    std::vector<double>& trc4 = bufTrc4;
    std::vector<double>& adc = bufAdc;
    trc4.assign(kADCSamplesPerFrame, 0.0);
    adc.assign(kADCSamplesPerFrame, 0.0);
    bufKeys.resize(kADCSamplesPerFrame / kSubSamples);
    constexpr int per3 = kOscTRC3Samples / kSubSamples;      // 60
    constexpr int perADC = kADCSamplesPerFrame / kSubSamples;  // 480
    for (int i = 0; i < kSubSamples; ++i) {
      const double tSeg3 = t0 + i * per3 / kOscTRCRate;
      const double tSeg = t0 + i * perADC / kADCRate;
      const HeardTone& h = tone[c][i];
      if (h.carrier >= 0) {
        const double hz = kTonalCarrierHz[h.carrier];
        const double amp = h.current;
        AddTone(trc3 + i * per3, per3, kOscTRCRate, tSeg3, hz,
                [&](int m) { return amp * trcScale * ToneKey(h.modHz, tSeg3 + m / kOscTRCRate); });
        // The same keyed tone at the ADC rate, once, scaled into both.
        double* seg = adc.data() + i * perADC;
        AddTone(seg, perADC, kADCRate, tSeg, hz, [&](int m) { return amp * ToneKey(h.modHz, tSeg + m / kADCRate); });
        for (int m = 0; m < perADC; ++m) {
          trc4[static_cast<std::size_t>(i * perADC + m)] = seg[m] * trcScale;
          seg[m] *= sc.ADCPerAmp;
        }
      }
      if (alsnAt[c][i] >= 0) {
        const int id = alsnAt[c][i];
        const ALSNSection& a = sc.ALSN[static_cast<std::size_t>(id)];
        const double on = (a.Code == kCodeNone ? a.CarrierCurrentA() : a.Current) * sc.ADCPerAmp;
        const double off = a.NoiseCurrent * sc.ADCPerAmp;
        ALSNKeys(id, tSeg, kADCRate, perADC, bufKeys.data());
        AddTone(adc.data() + i * perADC, perADC, kADCRate, tSeg, a.CarrierHz,
                [&](int m) { return bufKeys[static_cast<std::size_t>(m)] ? on : off; });
      }
      if (alsenAt[c][i] >= 0) {
        const ALSENSection& a = sc.ALSEN[static_cast<std::size_t>(alsenAt[c][i])];
        const double amp = a.Current * sc.ADCPerAmp;
        AddTone(adc.data() + i * perADC, perADC, kADCRate, tSeg, a.FreqHz, [&](int) { return amp; });
      }
    }
    for (int k = 0; k < kOscTRC3Samples; ++k) d.Osc_TRC_3[c][k] = SampleI32(trc3[k]);
    for (int k = 0; k < kADCSamplesPerFrame; ++k) {
      d.Osc_TRC_4[c * kADCSamplesPerFrame + k] = SampleI32(trc4[static_cast<std::size_t>(k)]);
      s.ADC_Samples[c][k] = ClampI16(adc[static_cast<std::size_t>(k)] + kADCNoiseAmps * sc.ADCPerAmp * noise.Symmetric());
    }
  }
}

}  // namespace orb::signals
