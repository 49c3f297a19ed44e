// SAUT part of a frame: envelopes, carrier bits and frequencies, code channel.
#include "testing/signals/frame_synth_impl.h"

namespace orb::signals {

namespace {

// Inf bits of carrier k (13, 19, 23, 27, 31 kHz): start, end, frequency valid.
constexpr int kStartBit[kSautCarriers] = {23, 3, 5, 7, 9};
constexpr int kEndBit[kSautCarriers] = {24, 4, 6, 8, 10};
constexpr int kValidBit[kSautCarriers] = {25, 11, 12, 13, 14};
constexpr int k19 = 1;  // index of the 19 kHz carrier

// Code channel samples stay within +-46340, raw ones within 16 bits.
constexpr double kTelegramAmplitude = 20000.0;

// Field profile of a loop along the track: 0 outside, 1 on the loop, linear
// edges 10 cm wide (shorter for short loops) centred on the loop's ends, so
// the field passes half its level exactly at the ends.
double LoopProfile(double u, double length) {
  const double w = std::min(0.1, 0.5 * length);
  if (u <= -w / 2 || u >= length + w / 2) return 0.0;
  if (u < w / 2) return (u + w / 2) / w;
  if (u > length - w / 2) return (length + w / 2 - u) / w;
  return 1.0;
}

std::int32_t Hiss(std::uint64_t seed, std::int64_t g) {
  const auto mag = static_cast<std::int32_t>(1 + SignalRandom::Mix(seed ^ (static_cast<std::uint64_t>(g) * 0x2545F4914F6CDD1Dull)) % 30);
  return (g & 1) ? -mag : mag;
}

}  // namespace

double FrameSynthesizer::Impl::SautLevel(int carrier, double x, int* point) const {
  double total = 0, best = 0;
  int bestPoint = -1;
  const int lead = sc.Car.LeadCoil;
  sautIdx.ForEachNear(x, [&](int id) {
    const SautPoint& p = sc.Saut[static_cast<std::size_t>(id)];
    for (const auto& l : p.Loops) {
      if (SautCarrierIndex(l.CarrierKHz) != carrier) continue;
      const double v = LoopProfile(x - (p.At + l.Offset), l.Length) * l.Current * sc.Calib.KoefSAUT[lead][carrier];
      total += v;
      if (v > best) {
        best = v;
        bestPoint = id;
      }
    }
  });
  if (point) *point = bestPoint;
  return total;
}

void FrameSynthesizer::Impl::Saut(t_host2term& f) {
  auto& s = f.dsp_data.dsp_save;
  auto& d = f.dsp_data.dsp_disp;
  const ControlWords cw(control);
  SignalRandom rnd(FrameSeed(kStreamSautEnv));
  const double mpc = run.MetresPerCount();
  std::int32_t* osc[kSautCarriers] = {d.Osc_SAUT_13, d.Osc_SAUT_19, d.Osc_SAUT_23, d.Osc_SAUT_27, d.Osc_SAUT_31};
  std::int32_t* freq[kSautCarriers] = {d.freq13, d.freq19, d.freq23, d.freq27, d.freq31};
  int codePoint[kSAUTOscSamples];

  for (int i = 0; i < kSubSamples; ++i) {
    const std::int64_t qPrev = i == 0 ? lastQ : q[i - 1];
    int validPoint[kSautCarriers] = {-1, -1, -1, -1, -1};
    for (int k = 0; k < kSAUTOscPerSubSample; ++k) {
      // The coils' position as the path counts tell it, interpolated between
      // sub-samples as the envelope samples are.
      const double x = mpc * (qPrev + (q[i] - qPrev) * (k / 20.0)) + sc.Car.OffsetKPI;
      const int e = i * kSAUTOscPerSubSample + k;
      codePoint[e] = -1;
      for (int c = 0; c < kSautCarriers; ++c) {
        if (!cw.SautCarrierOn(c)) {
          sautInField[c] = false;
          continue;
        }
        int point = -1;
        const double level = SautLevel(c, x, &point);
        const std::int32_t env = RoundI32(level + static_cast<double>(rnd.Int(0, 8)));
        osc[c][e] = env;
        const bool in = env > static_cast<std::int64_t>(cw.SautHold(c));
        if (in && !sautInField[c]) s.Inf[i] |= 1u << kStartBit[c];
        if (!in && sautInField[c]) s.Inf[i] |= 1u << kEndBit[c];
        sautInField[c] = in;
        if (in) validPoint[c] = point;
        if (c == k19 && in && point >= 0 && !telegrams[static_cast<std::size_t>(point)].Empty()) codePoint[e] = point;
      }
    }
    for (int c = 0; c < kSautCarriers; ++c) {
      if (validPoint[c] < 0) continue;
      double hz = kSautCarrierHz[c];
      for (const auto& l : sc.Saut[static_cast<std::size_t>(validPoint[c])].Loops) {
        if (SautCarrierIndex(l.CarrierKHz) == c && l.FreqHz > 0) hz = l.FreqHz;
      }
      s.Inf[i] |= 1u << kValidBit[c];
      freq[c][i] = RoundI32(hz * 1000.0);
    }
  }

  if (!cw.SautCodeOn()) {
    lastCodeWord = 0;
    return;
  }
  const std::int64_t gBase = frame * static_cast<std::int64_t>(kSautCodePerSubSample) * kSubSamples;
  const bool raw = cw.SautRawOn();
  SignalRandom rawNoise(FrameSeed(kStreamSautRaw));
  for (int i = 0; i < kSubSamples; ++i) {
    // Row 0 repeats the last sample of the sub-sample before.
    d.SAUT_Code[0][i] = i > 0 ? d.SAUT_Code[kSautCodePerSubSample][i - 1] : (firstFrame ? Hiss(opt.Seed, gBase - 1) : lastCodeWord);
    const std::int64_t g0 = gBase + static_cast<std::int64_t>(i) * kSautCodePerSubSample;
    for (int j = 1; j <= kSautCodePerSubSample; ++j) {
      const std::int64_t g = g0 + (j - 1);
      const int point = codePoint[i * kSAUTOscPerSubSample + (j - 1) / 60];
      if (!raw) {
        d.SAUT_Code[j][i] = point >= 0 ? RoundI32(kTelegramAmplitude * telegrams[static_cast<std::size_t>(point)].At(g))
                                       : Hiss(opt.Seed, g);
        continue;
      }
      // Raw recording: the detector's output taken at twice the rate, two
      // 16-bit samples a word, the earlier in the low half.
      std::int32_t lo = Hiss(opt.Seed, g), hi = lo;
      if (point >= 0) {
        const SautTelegramSignal& t = telegrams[static_cast<std::size_t>(point)];
        lo = ClampI16(kTelegramAmplitude * t.AtRaw(2 * g) + rawNoise.Int(-20, 20));
        hi = ClampI16(kTelegramAmplitude * t.AtRaw(2 * g + 1) + rawNoise.Int(-20, 20));
      }
      d.SAUT_Code[j][i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(lo)) |
                                                    (static_cast<std::uint32_t>(static_cast<std::uint16_t>(hi)) << 16));
    }
  }
  lastCodeWord = d.SAUT_Code[kSautCodePerSubSample][kSubSamples - 1];
}

}  // namespace orb::signals
