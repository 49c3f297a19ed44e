// ALSN, ALS-EN and tonal track circuits of a frame.
#include "testing/signals/frame_synth_impl.h"

namespace orb::signals {

namespace {

// Slot of an ALSN carrier in the Inf bits, the frequency arrays and KoefALSN; a value other than
// 25 or 50 falls into the 75 Hz slot.
int CarrierIndex(int hz) { return hz == 25 ? 0 : hz == 50 ? 1 : 2; }

// Amperes to raw units; a factor of zero or below gives 0 instead of a division.
std::int32_t Raw(double amps, double factor) { return factor > 0 ? RoundI32(amps / factor) : 0; }

}  // namespace

// The edges are cumulative ends within one cycle, so an even index is a pulse and an odd one an
// interval. With edges 0.35, 0.47, ... a tau of 0.40 stops at index 1: key off.
bool FrameSynthesizer::Impl::ALSNKeyOn(int section, double t) const {
  const auto n = static_cast<std::size_t>(section);
  if (sc.ALSN[n].Code == kCodeNone) return true;
  const double cycle = alsnCycle[n];
  double tau = std::fmod(t - alsnPhase[n], cycle);
  // fmod keeps the sign of its dividend, so a time before the phase comes out negative and is
  // moved up one cycle.
  if (tau < 0) tau += cycle;
  const auto& edges = alsnEdges[n];
  for (std::size_t j = 0; j < edges.size(); ++j) {
    if (tau < edges[j]) return j % 2 == 0;
  }
  return false;
}

// Same keying as ALSNKeyOn, but the edge index walks along with the samples instead of being
// searched anew for each. The caller's buffer must hold n bytes.
void FrameSynthesizer::Impl::ALSNKeys(int section, double t, double fs, int n, std::uint8_t* keys) const {
  const auto id = static_cast<std::size_t>(section);
  if (sc.ALSN[id].Code == kCodeNone) {
    std::fill(keys, keys + n, std::uint8_t{1});
    return;
  }
  const double cycle = alsnCycle[id];
  const auto& edges = alsnEdges[id];
  double tau = std::fmod(t - alsnPhase[id], cycle);
  if (tau < 0) tau += cycle;
  std::size_t j = 0;
  while (j < edges.size() && tau >= edges[j]) ++j;
  const double dt = 1.0 / fs;
  for (int k = 0; k < n; ++k) {
    keys[k] = j < edges.size() && j % 2 == 0 ? 1 : 0;
    tau += dt;
    // One cycle at most is taken off per sample, so 1 / fs must stay below the cycle; j restarts
    // before the loop below finds the new edge.
    if (tau >= cycle) {
      tau -= cycle;
      j = 0;
    }
    while (j < edges.size() && tau >= edges[j]) ++j;
  }
}

// Also records the section under each coil in alsnAt and alsenAt, which Waves reads, so it has to
// run before Waves and after te and coil are set.
void FrameSynthesizer::Impl::ALSN(t_host2term& f) {
  auto& s = f.dsp_data.dsp_save;
  const ControlWords cw(control);
  const Calibration& cal = sc.Calib;
  for (int c = 0; c < kCoils; ++c) {
    const int selected = cw.ALSNCarrierHz(c);
    const bool alsenOn = cw.ALSENOn(c);
    for (int i = 0; i < kSubSamples; ++i) {
      const double a = te[i] - kSubSampleSecs;
      const double b = te[i];
      const int id = alsnIdx.Find(coil[i]);
      alsnAt[c][i] = id;
      if (id >= 0) {
        const ALSNSection& sec = sc.ALSN[static_cast<std::size_t>(id)];
        const int ci = CarrierIndex(sec.CarrierHz);
        const auto mhz = RoundI32(sec.MeasuredHz() * 1000.0);
        s.Inf[i] |= 1u << (c * 3 + 15 + ci);
        (ci == 0 ? s.freq_25 : ci == 1 ? s.freq_50 : s.freq_75)[c][i] = mhz;

        // A code cycle that ends in this sub-sample and that the coil heard whole.
        const double cycle = alsnCycle[static_cast<std::size_t>(id)];
        const double phase = alsnPhase[static_cast<std::size_t>(id)];
        // Latest cycle boundary at or before b. With phase 0, cycle 1.6 and b = 1.6128 it is 1.6,
        // inside (1.59488, 1.6128].
        const double tEnd = phase + std::floor((b - phase) / cycle) * cycle;
        // The range is open at a and closed at b, so a boundary on a shared edge is not reported
        // twice; a cycle begun before time 0 does not count.
        if (selected == sec.CarrierHz && tEnd > a && tEnd - cycle >= 0.0) {
          bool whole = true;
          // Nine points, both ends of the cycle included, must all find this same section.
          for (int k = 0; k <= 8 && whole; ++k) whole = alsnIdx.Find(CoilPosition(tEnd - cycle + k * cycle / 8)) == id;
          if (whole) {
            const double k = cal.KoefALSN[c][ci];
            const auto d = sec.Durations();
            s.Inf[i] |= 1u << (c + 1);
            s.Code_ALSN[c][i] = sec.Code;
            for (std::size_t j = 0; j < d.size() && j < kALSNPulses; ++j) {
              s.TP_ALSN[c][i][j] = d[j];
              s.TA_ALSN[c][i][j] = Raw(j % 2 == 0 ? sec.Current : sec.NoiseCurrent, k);
            }
            s.Crnt_ALSN[c][i] = sec.Code == kCodeNone ? 0 : Raw(sec.Current, k);
            s.Crnt_No_Code[c][i] = Raw(sec.CarrierCurrentA(), k);
          }
        }
      }

      const int e = alsenIdx.Find(coil[i]);
      alsenAt[c][i] = e;
      if (e >= 0) {
        const ALSENSection& sec = sc.ALSEN[static_cast<std::size_t>(e)];
        s.freq_175[c][i] = RoundI32(sec.FreqHz * 1000.0);
        if (alsenOn) {
          s.Inf[i] |= 1u << (c + 21);
          s.Code_ALS_EN[c][i] = sec.Code;
          s.Crnt_ALS_EN[c][i] = Raw(sec.Current, cal.KoefALSEN[c]);
        }
      }
    }
  }
}

void FrameSynthesizer::Impl::Tonal(t_host2term& f) {
  auto& tr = f.dsp_data.dsp_save.TonalRes;
  SignalRandom rnd(FrameSeed(kStreamTonal));
  const int lead = sc.Car.LeadCoil;
  const int other = 1 - lead;
  auto heard = [&](int id, double current) {
    const TonalCircuit& c = sc.Tonal[static_cast<std::size_t>(id)];
    return HeardTone{id, TonalCarrierIndex(c.CarrierHz), current, c.ModulationHz};
  };
  for (int i = 0; i < kSubSamples; ++i) {
    tone[lead][i] = {};
    tone[other][i] = {};
    const int id = tonalIdx.Find(coil[i]);
    if (id >= 0) tone[lead][i] = heard(id, sc.Tonal[static_cast<std::size_t>(id)].CurrentAt(coil[i]));
    for (int b : tonalBack) {
      const TonalCircuit& c = sc.Tonal[static_cast<std::size_t>(b)];
      // The stretch lies behind the circuit in the direction of travel: with To = 1000 and
      // BackLength = 50, a coil at 1020 hears it only when moving forwards.
      const bool inBack = dir[i] > 0 ? (coil[i] >= c.To && coil[i] < c.To + c.BackLength)
                                     : (coil[i] < c.From && coil[i] > c.From - c.BackLength);
      if (inBack) tone[other][i] = heard(b, c.BackCurrent);
    }
    for (int c = 0; c < kCoils; ++c) {
      auto& words = c == PK1 ? tr.TonalResPK1 : tr.TonalResPK2;
      auto& amps = c == PK1 ? tr.AmplitudesPK1 : tr.AmplitudesPK2;
      const HeardTone& h = tone[c][i];
      for (int k = 0; k < kTonalCarriers; ++k) {
        const double factor = sc.Calib.KoefTRC[c][k];
        std::uint32_t word = 0;
        std::uint32_t amp = 0;
        if (h.carrier == k && h.current > 0 && factor > 0) {
          const TonalCircuit& circuit = sc.Tonal[static_cast<std::size_t>(h.circuit)];
          const double freq = circuit.MeasuredHz();
          // Tenths of a hertz for the first five carriers, whole hertz above: 5000 Hz in tenths
          // would be 50000, too much for 15 bits.
          const auto freqUnits = static_cast<std::uint32_t>(std::lround(k < 5 ? freq * 10.0 : freq)) & 0x7FFFu;
          const std::uint32_t modCode = h.modHz == 8 ? 1u : h.modHz == 12 ? 2u : 0u;
          const auto modMilli =
              modCode ? static_cast<std::uint32_t>(std::lround(circuit.MeasuredModHz() * 1000.0)) & 0x3FFFu : 0u;
          // Bit 0 tone present, bits 1-15 frequency, 16-17 modulation code, 18-31 modulation in
          // millihertz.
          word = 1u | (freqUnits << 1) | (modCode << 16) | (modMilli << 18);
          // A little jitter, so that every sub-sample brings a new amplitude.
          const double jittered = h.current * (1.0 + 0.004 * rnd.Symmetric());
          amp = static_cast<std::uint32_t>(std::max<long>(1, std::lround(jittered / factor)));
          if (amp == lastTonalRaw[c][k]) ++amp;
        } else if (sc.TonalNoise > 0 && factor > 0) {
          const auto top = std::max<std::int64_t>(1, static_cast<std::int64_t>(sc.TonalNoise / factor));
          amp = static_cast<std::uint32_t>(rnd.Int(1, top));
        }
        words[k][i] = word;
        amps[k][i] = amp;
        // Kept across frames, so the first sub-sample of a frame is also compared with its
        // predecessor.
        lastTonalRaw[c][k] = amp;
      }
    }
  }
}

}  // namespace orb::signals
