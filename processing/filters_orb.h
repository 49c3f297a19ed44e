// Signal primitives: the windowed spectrum transform over a sliding register
// of the newest N samples, and a running mean of variable width.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <vector>

#include "processing/cikl_buffer.h"
#include "processing/filters_base.h"

namespace orb {

// Memory aligned as the FFTW library's vector instructions want it, so that
// one plan per length serves every transform of that length.
template <class T>
struct TFftwAllocator {
  using value_type = T;
  TFftwAllocator() = default;
  template <class U>
  TFftwAllocator(const TFftwAllocator<U>&) {}
  T* allocate(std::size_t n);
  void deallocate(T* p, std::size_t) noexcept;
  template <class U>
  bool operator==(const TFftwAllocator<U>&) const { return true; }
};

// N-point fast Fourier transform of the newest N real samples, windowed at
// each sample's own position in time (computed by the FFTW library with one
// real-input plan per length, made once in the process and reused). Each Calculate
// pushes the new samples into the register (oldest first; only the newest N
// survive), transforms the register and writes |A[k]| / (N div 2) for the
// first min(output length, N) bins. N is always a power of two, at least 2.
class TBPFVarnel {
 public:
  // N is rounded up to a power of two; N below 2 (after rounding) or above
  // 2^30 raises ERangeError.
  TBPFVarnel(std::uint32_t N, TBPFWinFunction TypeWF);
  virtual ~TBPFVarnel() = default;

  std::int32_t N() const { return fN; }
  void SetN(std::uint32_t Value);
  std::uint32_t m() const { return fm; }
  TBPFWinFunction TypeWndF() const { return fTypeWndF; }
  // A new window kind; its window is computed (none for wf_rectangle).
  void SetTypeWndF(TBPFWinFunction Value);

  // Integer outputs take the magnitude rounded to the nearest integer (halves
  // to even); a magnitude that does not fit raises ERangeError.
  void Calculate(std::span<const std::int32_t> Input, std::span<std::int32_t> Output);
  void Calculate(std::span<const std::int16_t> Input, std::span<std::int16_t> Output);
  void Calculate(std::span<const TExtended> Input, std::span<TExtended> Output);
  void Calculate(std::span<const std::int16_t> Input, std::span<double> Output);
  void Calculate(std::span<const std::int16_t> Input, std::span<TExtended> Output);
  void Calculate(std::span<const std::int32_t> Input, std::span<TExtended> Output);
  void Calculate(std::span<const double> Input, std::span<double> Output);
  void Calculate(std::span<const float> Input, std::span<float> Output);

  // The window (meaningful unless wf_rectangle).
  const std::vector<double>& ArrWind() const { return fArrWind; }
  // The sample register: the newest N values, oldest first (chronological
  // position 0 the oldest).
  TCiklBufferExtended registr() const;
  // The complex result of the last transform (all N bins).
  const TComplArr& A() const;

  // Rounds a length up to a power of two (0 for 0).
  static std::uint32_t RoundUpToPowerOfTwo(std::uint32_t L);
  // The transform's length for Value: rounded up to a power of two, refused
  // (ERangeError) below 2 or above 2^30.
  static std::uint32_t TransformLength(std::uint32_t Value);

 private:
  template <class In, class Out>
  void CalculateT(std::span<const In> Input, std::span<Out> Output);
  // The new samples into the register, as doubles (the oldest go).
  template <class In>
  void PushSamples(std::span<const In> Input);
  void Transform();
  void MakeWindow();

  // The register: the newest N values as the transform takes them, slot by
  // slot; fCur is the oldest's slot, the next one written. While every value
  // in it came from 16-bit samples (the terminal's ADC) it holds them as they
  // came, in fShorts, a quarter of the memory the window pass reads; the
  // first other value turns it into doubles, in fSlots, until a push of N or
  // more 16-bit samples replaces it all.
  std::vector<std::int16_t> fShorts;
  std::vector<double> fSlots;
  bool fHoldsShorts = true;
  std::uint32_t fCur = 0;
  // The windowed register, oldest first, and bins 0 .. N/2 of its transform
  // (the others are their complex conjugates).
  std::vector<double, TFftwAllocator<double>> fIn;
  std::vector<TComplex, TFftwAllocator<TComplex>> fHalf;
  // All N bins, made from fHalf when asked for.
  mutable TComplArr fA;
  mutable bool fAValid = false;
  std::vector<double> fArrWind;
  std::int32_t fN = 0;
  std::uint32_t fm = 0;
  TBPFWinFunction fTypeWndF = wf_rectangle;
};

// The instruction sets the running means' side-by-side sums can use. The
// best one the processor has is taken; each gives the same results (tests
// run them all).
enum class TSumKernel : std::uint8_t { Plain, Avx2, Avx512 };
bool SumKernelAvailable(TSumKernel Kernel);
TSumKernel BestSumKernel();
// ERangeError when the processor lacks the kernel's instructions.
void SetSumKernel(TSumKernel Kernel);
TSumKernel CurrentSumKernel();

// Running mean over the newest values; the width lies between Nmin and Nmax.
// After a reset the first outputs average the values seen so far.
class TAverageN {
 public:
  // The smaller argument becomes Nmin (0 counts as 1), the larger Nmax.
  TAverageN(std::uint32_t Nmin, std::uint32_t Nmax);
  virtual ~TAverageN() = default;

  std::uint32_t Nmin() const { return fNmin; }
  void SetNmin(std::uint32_t Value) { fNmin = Value; }
  std::uint32_t Nmax() const { return fNmax; }
  // Resizes the buffer (zeros, write position restarted); the count of values
  // pushed since the reset is kept.
  void SetNmax(std::uint32_t Value);

  // For each input value (up to the shorter array): push it, then output the
  // mean of the newest N values (N clamped into [Nmin, Nmax]), or of all
  // values pushed since the reset while fewer than N were.
  void Calculate(std::span<const float> Input, std::span<float> Output, std::uint32_t N);
  void Calculate(std::span<const double> Input, std::span<double> Output, std::uint32_t N);

  // Two running means fed side by side (the two rails): the same as
  // A.Calculate(InputA, OutputA, N), then B.Calculate(InputB, OutputB, N),
  // the two sums advanced together where they can be.
  static void CalculatePair(TAverageN& A, std::span<const double> InputA, std::span<double> OutputA, TAverageN& B,
                            std::span<const double> InputB, std::span<double> OutputB, std::uint32_t N);

  void Reset(TExtended Value);
  // Mean and sample deviation of the newest N values, N cut to the values
  // pushed since the reset.
  void GetAVGAndStdDev(std::uint32_t N, TExtended& AVG, TExtended& StdDev, bool OnlyPositive) const;
  // The same of A and of B, the two sums advanced together where they can be.
  static void GetAVGAndStdDevPair(const TAverageN& A, const TAverageN& B, std::uint32_t N, TExtended& AVGA,
                                  TExtended& StdDevA, TExtended& AVGB, TExtended& StdDevB, bool OnlyPositive);

  bool BuffIsFilled() const { return fBuffIsFilled; }
  std::uint32_t Nfill() const { return fNfill; }
  // The values, Nmax places.
  const TCiklBufferExtended& Buff() const { return fBuff; }

 private:
  template <class T>
  void CalculateT(std::span<const T> Input, std::span<T> Output, std::uint32_t N);
  // The steps of a call: the outputs' widths, the inputs pushed (returns how
  // many values from before the call the outputs need); the outputs' sums;
  // the means.
  template <class T>
  std::size_t Push(std::span<const T> Input, std::uint32_t N);
  void SumOutputs(std::size_t Back, std::size_t Count);
  template <class T>
  void PutMeans(std::span<T> Output) const;
  // The call's window: the Back values before the call, then Count inputs.
  const double* Window(std::size_t Back, std::size_t Count) const { return fHist.data() + (fHistEnd - Count - Back); }
  bool WindowInSumRange(std::size_t Back, std::size_t Count) const { return fHistEnd - Count - Back >= fHistOddEnd; }
  // The n newest values, when the history holds them.
  bool NewestInHistory(std::uint32_t& N) const;

  std::uint32_t fNmin = 1;
  std::uint32_t fNmax = 1;
  TCiklBufferExtended fBuff{0};
  bool fBuffIsFilled = false;
  std::uint32_t fNfill = 0;
  // The ring's newest values as doubles, oldest first, kept in step with the
  // ring: fHistValid of them end before fHistEnd (none when the ring was
  // reset to a value that is no double, then as many as were pushed since).
  // Values pushed from floats and doubles are doubles exactly, so a call's
  // window is read from here, not converted again from the ring each frame.
  // Spare values follow fHistEnd for the side-by-side sums' spare lanes.
  std::vector<double> fHist;
  std::size_t fHistEnd = 0;
  std::uint32_t fHistValid = 0;
  // Just past the newest value of the history whose sums might leave the
  // floats' normal range (0: none).
  std::size_t fHistOddEnd = 0;
  void ResetHistory(TExtended Value);
  template <class T>
  void PushHistory(std::span<const T> Values);
  // Work space of Calculate, kept between calls.
  std::vector<std::uint32_t> fWidths;
  std::vector<float> fSums;
  std::vector<std::uint32_t> fSuspect;
  // Outputs of one width summed side by side again in extended precision
  // where the fast sums were marked (fSuspect).
  void ResumSuspects(const double* Window, std::size_t First, std::size_t Count, std::uint32_t Width);
};

}  // namespace orb
