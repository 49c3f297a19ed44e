// Display processing of the oscillogram pages: from the raw block of the
// current position the ALSN curves (raw, band-pass around the carrier,
// envelope) and the ALS-EN curves (raw, band-pass, envelope, decoded phase,
// the two correlator products), and the window of samples that belongs to the
// decoded ALSN code. Display only: the trip's results are not changed.
//
// One object holds every buffer and filter state of the display, for the
// whole run of the program. Nothing is reset between positions: the filter
// states and the ALS-EN delay history carry over from whatever position was
// drawn before (the first 250 ALSN and 750 raw samples of each buffer are
// never shown, which hides the settling). Fixed buffers, no allocation per
// call.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "viewer/core/display_types.h"

namespace orb {

struct TBiquadCoeffs {
  double a1, a2, b0, b1, b2;
};
struct TBiquadState {
  double w = 0, w1 = 0, w2 = 0;
};

// Direct form II second-order section: w := x - a1 w1 - a2 w2,
// y := b0 w + b1 w1 + b2 w2. Src and Dest may be the same.
void BiquadFilter(std::span<const double> Src, std::span<double> Dest, const TBiquadCoeffs& C, TBiquadState& S);
void AbsArray(std::span<const double> Src, std::span<double> Dest);

// ALSN display sources.
enum : int { alsnSrcRaw = 0, alsnSrcBandPass = 1, alsnSrcEnvelope = 2 };
// ALS-EN display sources.
enum : int { alsenSrcRaw = 0, alsenSrcBandPass = 1, alsenSrcEnvelope = 2, alsenSrcPhase = 3, alsenSrcProducts = 4 };

class TDisplayFilter {
 public:
  static constexpr int RawLen = 9000;
  static constexpr int AlsnLen = 3000;
  static constexpr int DelayLen = 156;
  // Sample periods of the raw buffer and of the ALSN input, ms.
  static constexpr double RawStep = 0.29866666;
  static constexpr double AlsnStep = 0.896;

  // The section tables.
  static const std::array<TBiquadCoeffs, 4>& AlsnBandPass(int Carrier);  // 25, 50 or 75
  static const TBiquadCoeffs AlsnEnvelopeLowPass;
  static const std::array<TBiquadCoeffs, 4> AlsenBandPass;
  static const TBiquadCoeffs AlsenLowPass;
  static const TBiquadCoeffs AlsenAllPass;

  // The raw samples of the current position (filled by the trip loader).
  std::array<double, RawLen>& Raw() { return fRaw; }

  // ALSN input[i] := raw[3i + 1].
  void TakeALSNDisplayInput();
  // The band-pass of the data point's carrier type (25, 50, 75).
  void SelectDisplayCarrier(int FrTp) { FilterALSNByCarrier(FrTp); }
  // Band-pass of that carrier (another value: the band-pass keeps the last
  // call's content), then the envelope in every case.
  void FilterALSNByCarrier(int Carrier);
  // Band-pass, envelope, the delayed products and the phase of the raw buffer.
  void DemodulateALSEN();

  // The display samples [Start, End] of a decoded ALSN code in a display
  // array of L samples. DecodeF is the decode place's F, Cir the code's
  // cycle (ms); CodeNone marks a code that was not decoded.
  static void ComputeCodeWindow(int DecodeF, int Cir, bool CodeNone, int L, int& Start, int& End);

  void FillALSNDisplay(int Source, TSignalArr& Dest, int Start, int End, float Kcal) const;
  // Source 4 fills Dest1 with P and Dest2 with Q; the others only Dest1.
  void FillALSENDisplay(int Source, TSignalArr& Dest1, TSignalArr& Dest2, int Start, int End, float Kcal) const;
  // Dest[i] := Src[offset + i] * Scale with offset 250 (Decimated) or 750;
  // ERangeError when offset + i passes SrcHigh.
  static void FillDisplayArray(std::span<const double> Src, int SrcHigh, int Start, bool Decimated, TSignalArr& Dest,
                               double TimeStep, double Scale, int End);

  // Phase symbol clean-up and stretching (exposed for their rules).
  static void CleanPhaseTransitions(std::span<std::int8_t> S);
  // O keeps what it held at the first non-zero symbol (that element is not
  // written).
  static void StretchPhaseSymbols(std::span<const std::int8_t> S, std::span<double> O);

  const std::array<double, AlsnLen>& AlsnBandPassOut() const { return fAlsnBandPass; }
  const std::array<double, AlsnLen>& AlsnEnvelope() const { return fAlsnEnvelope; }
  const std::array<double, RawLen>& X() const { return fX; }
  const std::array<double, RawLen>& E() const { return fE; }
  const std::array<double, RawLen>& P() const { return fP; }
  const std::array<double, RawLen>& Q() const { return fQ; }
  const std::array<double, RawLen>& Phase() const { return fPhase; }

 private:
  std::array<double, RawLen> fRaw{};
  std::array<double, AlsnLen> fAlsnInput{};
  std::array<double, AlsnLen> fAlsnBandPass{};
  std::array<double, AlsnLen> fAlsnEnvelope{};
  std::array<double, RawLen> fX{}, fE{}, fY{}, fP{}, fQ{}, fPhase{};
  std::array<std::int8_t, RawLen> fSymbols{};
  std::array<float, DelayLen> fHistory{};
  std::array<float, DelayLen + RawLen> fDelay{};
  // One set of four states for all three ALSN carriers.
  std::array<TBiquadState, 4> fAlsnBandPassState{};
  TBiquadState fAlsnEnvelopeState;
  std::array<TBiquadState, 4> fAlsenBandPassState{};
  TBiquadState fAlsenEnvelopeState, fAllPassState, fPState, fQState;
};

}  // namespace orb
