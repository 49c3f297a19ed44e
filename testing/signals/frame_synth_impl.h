// Inside of the frame synthesis, shared by its source files.
#pragma once

#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>
#include <utility>
#include <vector>

#include "testing/signals/frame_synth.h"
#include "testing/signals/saut_telegram.h"
#include "testing/signals/signal_random.h"

namespace orb::signals {

// Index of intervals [From, To) on the track axis: finds the one that holds a
// position (of overlapping ones, the one that starts last).
class IntervalIndex {
 public:
  void Add(double from, double to, int id) { items_.push_back({from, to, id}); }
  void Build();
  // Id of the interval holding x, -1 when none.
  int Find(double x) const;

 private:
  struct Item {
    double from, to;
    int id;
  };
  std::vector<Item> items_;
  std::vector<double> maxTo_;
};

// Index of points on the track axis, each reaching `reach` metres around.
class PointIndex {
 public:
  void Add(double at, int id) { items_.push_back({at, id}); }
  void Build(double reach);
  // Calls f(id) for every point within reach of x.
  template <class F>
  void ForEachNear(double x, F&& f) const {
    auto it = std::lower_bound(items_.begin(), items_.end(), x - reach_,
                               [](const std::pair<double, int>& a, double v) { return a.first < v; });
    for (; it != items_.end() && it->first <= x + reach_; ++it) f(it->second);
  }

 private:
  std::vector<std::pair<double, int>> items_;
  double reach_ = 0;
};

// Adds gain(k) x sin(2 pi f t_k) for t_k = t0 + k / fs, k = 0 .. n-1.
template <class Gain>
void AddTone(double* out, int n, double fs, double t0, double f, Gain&& gain) {
  const double cycles = f * t0;
  const double ph = 2.0 * std::numbers::pi * (cycles - std::floor(cycles));
  double zr = std::cos(ph), zi = std::sin(ph);
  const double w = 2.0 * std::numbers::pi * f / fs;
  const double rr = std::cos(w), ri = std::sin(w);
  for (int k = 0; k < n; ++k) {
    out[k] += gain(k) * zi;
    const double nr = zr * rr - zi * ri;
    zi = zr * ri + zi * rr;
    zr = nr;
  }
}

inline double SinAt(double f, double t) {
  const double cycles = f * t;
  return std::sin(2.0 * std::numbers::pi * (cycles - std::floor(cycles)));
}

inline std::int32_t RoundI32(double v) {
  if (v > 2147483647.0) return 2147483647;
  if (v < -2147483648.0) return -2147483647 - 1;
  return static_cast<std::int32_t>(std::lround(v));
}

// Sampled signals: to the nearest integer (ties to even), fast.
inline std::int32_t SampleI32(double v) {
  return static_cast<std::int32_t>(std::lrint(std::clamp(v, -2147483647.0, 2147483647.0)));
}
inline std::int16_t ClampI16(double v) {
  return static_cast<std::int16_t>(std::lrint(std::clamp(v, -32767.0, 32767.0)));
}

// Random streams of one frame.
enum Stream : std::uint64_t {
  kStreamTonal = 1,
  kStreamSautEnv,
  kStreamDMP,
  kStreamJoint,
  kStreamADC,
  kStreamSautRaw,
  kStreamTA,
};

// A tonal tone heard by a coil in one sub-sample.
struct HeardTone {
  int circuit = -1;   // the scenario's circuit, -1 none
  int carrier = -1;   // its carrier index 0..7
  double current = 0; // A
  int modHz = 0;
};

struct FrameSynthesizer::Impl {
  Impl(Scenario s, SynthOptions o);

  // Per frame.
  void Build(t_host2term& f);
  void Motion(t_host2term& f);
  void DMP(t_host2term& f);
  void ALSN(t_host2term& f);
  void Tonal(t_host2term& f);
  void Saut(t_host2term& f);
  void Joints(t_host2term& f);
  void GPS(t_host2term& f);
  void Waves(t_host2term& f);

  // Helpers.
  double CoilPosition(double t) const { return run.Position(t) + sc.Car.OffsetKPI; }
  int DirectionAt(double t);
  bool ALSNKeyOn(int section, double t) const;
  // Keying of an ALSN section at n samples from t at rate fs (1 = pulse).
  void ALSNKeys(int section, double t, double fs, int n, std::uint8_t* keys) const;
  double SautLevel(int carrier, double x, int* point) const;
  std::uint64_t FrameSeed(std::uint64_t stream) const {
    return SignalRandom::Derive(opt.Seed, static_cast<std::uint64_t>(frame), stream);
  }

  Scenario sc;
  SynthOptions opt;
  CarRun run;
  std::int64_t frame = 0;
  bool holding = false;          // the run waits for the recording (SynthOptions)
  std::int64_t runStart = 0;     // the frame at which the run's clock started
  // Added to the counts the frames report: a run that starts again goes on
  // from the counts where the car stood (the counts never go back).
  std::int64_t countBase = 0;
  std::int64_t lastCount = 0;    // the last count reported, countBase included
  TFromTermData control{};
  std::deque<std::pair<std::int64_t, TFromTermData>> pending;
  std::uint32_t echo[100]{};
  FrameTruth truth;

  // Indexes of the scenario's objects.
  IntervalIndex alsnIdx, alsenIdx, tonalIdx;
  PointIndex sautIdx, jointIdx, magnetIdx;
  std::vector<double> alsnPhase;  // s, start of a code cycle of each section
  std::vector<double> alsnCycle;  // s, code cycle of each section
  std::vector<std::vector<double>> alsnEdges;  // s, ends of the pulses and intervals within a cycle
  std::vector<int> tonalBack;     // circuits heard by the other coil after the lead coil left
  std::vector<SautTelegramSignal> telegrams;

  // Frame state.
  double t0 = 0;                 // start of the frame
  double te[kSubSamples]{};      // ends of the sub-samples
  double pos[kSubSamples]{};     // reference point at te
  double coil[kSubSamples]{};    // receiver coils at te
  std::int64_t q[kSubSamples]{}; // position counts at te
  int dir[kSubSamples]{};        // direction of motion at te (+1 / -1)
  int alsnAt[kCoils][kSubSamples]{};   // section heard, -1 none
  int alsenAt[kCoils][kSubSamples]{};
  HeardTone tone[kCoils][kSubSamples];

  // State carried from frame to frame.
  int lastDir = 1;
  std::int64_t lastQ = 0;
  double nextDMP = 0;            // travelled way of the next ДМП point
  bool sautInField[kSautCarriers]{};
  std::int32_t lastCodeWord = 0; // the code channel's last word of the previous frame
  std::uint32_t lastTonalRaw[kCoils][kTonalCarriers]{};
  bool firstFrame = true;

  // Work buffers, kept from frame to frame.
  std::vector<double> bufTrc4, bufAdc;
  std::vector<std::uint8_t> bufKeys;
};

}  // namespace orb::signals
