/*
 * Turns one raw block into the curves of the oscillogram, in two separate chains. For ALSN,
 * TakeALSNDisplayInput thins the block, FilterALSNByCarrier makes the band-pass and envelope from
 * that input, and FillALSNDisplay copies one curve out, in that order. For ALS-EN, DemodulateALSEN
 * does the whole processing in one call and FillALSENDisplay only scales and copies. Each
 * filtering pass advances the stored filter states, so a second pass over the same block can give
 * different curves.
 */
#include "viewer/core/display_filter.h"

#include <cmath>
#include <numbers>

#include "platform/exception.h"
#include "platform/format.h"

namespace orb {

namespace {

const std::array<TBiquadCoeffs, 4> kAlsn25{{
    {-1.9125403026, 0.9284550016, 0.0408835254, 0.0, -0.0408835254},
    {-1.8922680881, 0.9149549155, 0.0408835254, 0.0, -0.0408835254},
    {-1.9458580117, 0.9571808103, 0.0463039275, 0.0, -0.0463039275},
    {-1.8956055717, 0.9281486902, 0.0463039275, 0.0, -0.0463039275},
}};
const std::array<TBiquadCoeffs, 4> kAlsn50{{
    {-1.8275688476, 0.910331559, 0.0447964061, 0.0, -0.0447964061},
    {-1.8494827182, 0.918056285, 0.0447964061, 0.0, -0.0447964061},
    {-1.8269314326, 0.9284026318, 0.0507821267, 0.0, -0.0507821267},
    {-1.888504317, 0.9456898071, 0.0507821267, 0.0, -0.0507821267},
}};
const std::array<TBiquadCoeffs, 4> kAlsn75{{
    {-1.6881380595, 0.8686507244, 0.0657829486, 0.0, -0.0657829486},
    {-1.7293315006, 0.8793765952, 0.0657829486, 0.0, -0.0657829486},
    {-1.6733700998, 0.8951248985, 0.0749273126, 0.0, -0.0749273126},
    {-1.7932734744, 0.9193435062, 0.0749273126, 0.0, -0.0749273126},
}};

// Rewrites the symbols before i as 2, going backwards until a 0, the start of the span or 344
// symbols: i = 1000 reaches down to 656 at most.
void BackFillPhase(std::span<std::int8_t> S, int i) {
  for (int k = 1; k <= 344; ++k) {
    int j = i - k;
    if (j < 0 || S[j] == 0) return;
    S[j] = 2;
  }
}

// Clears the non-zero run that starts at i, at most 346 symbols (i to i + 345), and returns the
// first index not cleared, which is S.size() when the run reaches the end.
int ZeroPhaseRun(std::span<std::int8_t> S, int i) {
  const int last = static_cast<int>(S.size()) - 1;
  int j = i;
  while (S[j] != 0) {
    S[j] = 0;
    ++j;
    if (j > last || j - i > 345) break;
  }
  return j;
}

}  // namespace

const TBiquadCoeffs TDisplayFilter::AlsnEnvelopeLowPass{-1.9005557066, 0.9052713765, 0.001178917476,
                                                        0.002357834951, 0.001178917476};
const std::array<TBiquadCoeffs, 4> TDisplayFilter::AlsenBandPass{{
    {-1.7955645778, 0.9058865618, 0.0472277815, 0.0, -0.0472277815},
    {-1.8201149992, 0.9131861995, 0.0472277815, 0.0, -0.0472277815},
    {-1.7924696848, 0.9253929662, 0.05356862, 0.0, -0.05356862},
    {-1.8627232215, 0.9417917977, 0.05356862, 0.0, -0.05356862},
}};
const TBiquadCoeffs TDisplayFilter::AlsenLowPass{-1.9469343355, 0.9483063842, 0.00034301216635, 0.0006860243327,
                                                 0.00034301216635};
const TBiquadCoeffs TDisplayFilter::AlsenAllPass{0.6617055045, 0.0, 0.6617055045, 1.0, 0.0};

const std::array<TBiquadCoeffs, 4>& TDisplayFilter::AlsnBandPass(int Carrier) {
  switch (Carrier) {
    case 25: return kAlsn25;
    case 50: return kAlsn50;
    case 75: return kAlsn75;
    default: throw ERangeError("Неверная несущая АЛСН: " + IntToStr(Carrier));
  }
}

void BiquadFilter(std::span<const double> Src, std::span<double> Dest, const TBiquadCoeffs& C, TBiquadState& S) {
  const std::size_t n = std::min(Src.size(), Dest.size());
  for (std::size_t i = 0; i < n; ++i) {
    S.w = Src[i] - C.a1 * S.w1 - C.a2 * S.w2;
    Dest[i] = C.b0 * S.w + C.b1 * S.w1 + C.b2 * S.w2;
    S.w2 = S.w1;
    S.w1 = S.w;
  }
}

void AbsArray(std::span<const double> Src, std::span<double> Dest) {
  const std::size_t n = std::min(Src.size(), Dest.size());
  for (std::size_t i = 0; i < n; ++i) Dest[i] = std::fabs(Src[i]);
}

void TDisplayFilter::TakeALSNDisplayInput() {
  // The middle sample of each group of three; the last index read is 3 * 2999 + 1 = 8998, within
  // the 9000 raw samples.
  for (int i = 0; i < AlsnLen; ++i) fAlsnInput[i] = fRaw[3 * i + 1];
}

void TDisplayFilter::FilterALSNByCarrier(int Carrier) {
  if (Carrier == 25 || Carrier == 50 || Carrier == 75) {
    const auto& sections = AlsnBandPass(Carrier);
    BiquadFilter(fAlsnInput, fAlsnBandPass, sections[0], fAlsnBandPassState[0]);
    for (int s = 1; s < 4; ++s) BiquadFilter(fAlsnBandPass, fAlsnBandPass, sections[s], fAlsnBandPassState[s]);
  }
  AbsArray(fAlsnBandPass, fAlsnEnvelope);
  BiquadFilter(fAlsnEnvelope, fAlsnEnvelope, AlsnEnvelopeLowPass, fAlsnEnvelopeState);
}

void TDisplayFilter::DemodulateALSEN() {
  BiquadFilter(fRaw, fX, AlsenBandPass[0], fAlsenBandPassState[0]);
  for (int s = 1; s < 4; ++s) BiquadFilter(fX, fX, AlsenBandPass[s], fAlsenBandPassState[s]);
  AbsArray(fX, fE);
  BiquadFilter(fE, fE, AlsenLowPass, fAlsenEnvelopeState);

  // The tail of the previous block must go to the front of fDelay before fHistory takes the tail
  // of this one. Then fDelay[156 + i] is the current sample i and fDelay[i] the one 156 samples
  // earlier, across the block border too.
  std::copy(fHistory.begin(), fHistory.end(), fDelay.begin());
  for (int i = 0; i < DelayLen; ++i) fHistory[i] = static_cast<float>(fX[RawLen - DelayLen + i]);
  for (int i = 0; i < RawLen; ++i) fDelay[DelayLen + i] = static_cast<float>(fX[i]);

  // Lags the current sample by 156 - 5 = 151 samples, to which the all-pass adds its phase shift.
  for (int i = 0; i < RawLen; ++i) fY[i] = fDelay[i + 5];
  BiquadFilter(fY, fY, AlsenAllPass, fAllPassState);
  for (int i = 0; i < RawLen; ++i) {
    const double x = fDelay[DelayLen + i];
    fP[i] = x * fY[i];
    fQ[i] = x * static_cast<double>(fDelay[i]);
  }
  BiquadFilter(fP, fP, AlsenLowPass, fPState);
  BiquadFilter(fQ, fQ, AlsenLowPass, fQState);

  for (int i = 0; i < RawLen; ++i) {
    const bool p = fP[i] > 0, q = fQ[i] > 0;
    // The signs select the symbol: both positive 0, P alone 1, Q alone -1, neither 2. A product of
    // exactly 0 counts as not positive.
    fSymbols[i] = p ? (q ? 0 : 1) : (q ? -1 : 2);
  }
  CleanPhaseTransitions(fSymbols);
  StretchPhaseSymbols(fSymbols, fPhase);
}

// Acts only on a change between two non-zero symbols. From 1 or -1 to 2, or from -1 to 1, the run
// before the change becomes 2; from 2 to 1 or -1, or from 1 to -1, the run after it is cleared.
// After a clearing the scan goes on one past the index ZeroPhaseRun returned.
void TDisplayFilter::CleanPhaseTransitions(std::span<std::int8_t> S) {
  const int n = static_cast<int>(S.size());
  for (int i = 1; i < n; ++i) {
    const std::int8_t cur = S[i], prev = S[i - 1];
    if (cur == prev) continue;
    if (cur == 2 && (prev == -1 || prev == 1)) {
      BackFillPhase(S, i);
    } else if (cur == -1 && (prev == 2 || prev == 1)) {
      i = ZeroPhaseRun(S, i);
    } else if (cur == 1 && prev == 2) {
      i = ZeroPhaseRun(S, i);
    } else if (cur == 1 && prev == -1) {
      BackFillPhase(S, i);
    }
  }
}

void TDisplayFilter::StretchPhaseSymbols(std::span<const std::int8_t> S, std::span<double> O) {
  const int n = static_cast<int>(std::min(S.size(), O.size()));
  int i = 0;
  while (i < n && S[i] == 0) O[i++] = 0;
  int j = i + 1;
  while (j < n) {
    // At the end of a non-zero run its last symbol is spread over up to 326 samples: j = 1000
    // fills 847 to 1172, replacing what was copied before j. The scan resumes behind that stretch.
    if (S[j] == 0 && S[j - 1] != 0) {
      const int first = std::max(0, j - 153), last = std::min(n - 1, j + 172);
      for (int p = first; p <= last; ++p) O[p] = S[j - 1];
      j = last + 1;
    } else {
      O[j] = S[j];
      ++j;
    }
  }
}

void TDisplayFilter::ComputeCodeWindow(int DecodeF, int Cir, bool CodeNone, int L, int& Start, int& End) {
  const double f = 1.0 - DecodeF / 25.0;
  // With L = 2750, DecodeF = 25 gives End = 2750 - 70 = 2680, and DecodeF = 0 gives 2750 - 500 -
  // 70 = 2180. A cycle of 1600 ms is 1786 samples, so the first case starts at 894.
  End = static_cast<int>(RoundHalfEven(L - 1500.0 * f / 3.0)) - 70;
  Start = CodeNone ? End - 2065 : End - static_cast<int>(RoundHalfEven(Cir / AlsnStep));
}

void TDisplayFilter::FillDisplayArray(std::span<const double> Src, int SrcHigh, int Start, bool Decimated,
                                      TSignalArr& Dest, double TimeStep, double Scale, int End) {
  // Both offsets skip the same 224 ms (250 * 0.896 or 750 * 0.29867). They leave room for 2750
  // ALSN or 8250 raw points; a longer Dest throws before anything is written.
  const int offset = Decimated ? 750 / 3 : 750;
  const int n = static_cast<int>(Dest.size());
  if (n > 0 && (offset + n - 1 > SrcHigh || offset + n - 1 >= static_cast<int>(Src.size())))
    throw ERangeError("Range check error");
  for (int i = 0; i < n; ++i) {
    Dest[i].Ampl = static_cast<float>(Src[offset + i] * Scale);
    Dest[i].Time = static_cast<float>(i * TimeStep);
    Dest[i].CurrentCode = Start <= i && i <= End;
  }
}

void TDisplayFilter::FillALSNDisplay(int Source, TSignalArr& Dest, int Start, int End, float Kcal) const {
  const double k = Kcal;
  switch (Source) {
    case alsnSrcBandPass:
      return FillDisplayArray(fAlsnBandPass, AlsnLen - 1, Start, true, Dest, AlsnStep, std::numbers::sqrt2 * k, End);
    case alsnSrcEnvelope:
      // The mean of a rectified sine is 2 / pi of its peak, so pi / 2 brings the envelope back to
      // the peak.
      return FillDisplayArray(fAlsnEnvelope, AlsnLen - 1, Start, true, Dest, AlsnStep, std::numbers::pi / 2 * k, End);
    default:
      return FillDisplayArray(fAlsnInput, AlsnLen - 1, Start, true, Dest, AlsnStep, std::numbers::sqrt2 * k, End);
  }
}

void TDisplayFilter::FillALSENDisplay(int Source, TSignalArr& Dest1, TSignalArr& Dest2, int Start, int End,
                                      float Kcal) const {
  const double k = Kcal;
  auto fill = [&](std::span<const double> src, TSignalArr& dest, double scale) {
    FillDisplayArray(src, RawLen - 1, Start, false, dest, RawStep, scale, End);
  };
  switch (Source) {
    case alsenSrcBandPass: return fill(fX, Dest1, k);
    case alsenSrcEnvelope: return fill(fE, Dest1, std::numbers::pi / 2 * k);
    // No Kcal here: the symbols -1, 0, 1 and 2 become -90, 0, 90 and 180 degrees.
    case alsenSrcPhase: return fill(fPhase, Dest1, 90);
    case alsenSrcProducts:
      fill(fP, Dest1, k);
      return fill(fQ, Dest2, k);
    default: return fill(fRaw, Dest1, k);
  }
}

}  // namespace orb
