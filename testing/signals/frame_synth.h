// The measuring computer's frames, synthesised from a scenario: one
// t_host2term per 0.448 s of the run, every decoded field consistent with the
// raw parts and with the path counts, as a real computer would deliver them.
//
// What a frame carries (frame n covers [n x 0.448, (n + 1) x 0.448) s; values
// "of sub-sample i" belong to its end, n x 0.448 + (i + 1) x 0.01792 s):
// - Imp_DP: the path count of the reference point (CarRun::Count); syn_data
//   Speed (the speed word of the speed at the frame's end), State bit 0 (set
//   while moving forwards; kept at standstill), Distance (= Imp_DP[24]),
//   Control and UZPOCmd (the control block's words, echoed).
// - ДМП points wherever the travelled way crosses a multiple of 5 cm (10 cm
//   when the control block asks for low resolution); DMPDistance is the path
//   count there; ADC1..3 are 2048 plus a few steps of noise plus the
//   magnetised spots; DMPCount above 560 reports a FIFO overflow (the first
//   560 points filled). While the control block asks for points by time
//   (synchroniser word bit 4) they come evenly over the frame instead,
//   kDMPByTimePoints a frame, moving or standing.
// - ALSN, per coil, while the coils lie in a section: the carrier bit and its
//   measured frequency in every sub-sample; once per code cycle, in the
//   sub-sample where a cycle that the coil heard whole ends, the code bit with
//   Code_ALSN, TP_ALSN (the durations), TA_ALSN (pulses at the code current,
//   intervals at the noise current), Crnt_ALSN and Crnt_No_Code, provided the
//   control block selects that carrier for the coil. ALS-EN: in every
//   sub-sample of a section the code bit, Code_ALS_EN and Crnt_ALS_EN when the
//   control block switches ALS-EN on for the coil; freq_175 always.
// - Tonal words and amplitudes of both coils (see TonalCircuit); amplitudes
//   change in every sub-sample (a little jitter), the noise floor stands
//   where no tone is heard.
// - SAUT: envelopes of the five carriers (raw level = A x the calibration
//   factor), start/end/valid bits where the field crosses the control block's
//   threshold, the measured carriers, and the code channel: the telegram of
//   the point's 19 kHz loop while the coils are in its field, a fast
//   alternating hiss elsewhere. With raw SAUT recording asked for, the same
//   detector output taken at twice the rate, two 16-bit samples a word (the
//   earlier in the low half).
// - Joint detector words when the device is present; GPS at the frame's end.
// - Oscillograms (ALSN, ALS-EN, tonal) and ADC_Samples: the same carriers as
//   sampled signals (ALSN keyed by its code, tonal keyed by its modulation).
// - ReInf[0..99]: the Inf words of the control block in force.
//
// Raw currents are A divided by the scenario's calibration factor, rounded;
// altitude factors are taken as 1.
//
// Deterministic: the same scenario, seed and control blocks (applied before
// the same frames) give the same bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "processing/frame_records.h"
#include "testing/signals/car_run.h"
#include "testing/signals/control_words.h"
#include "testing/signals/scenario.h"

namespace orb::signals {

// Stream rates of a frame (samples per second).
inline constexpr double kADCRate = kADCSamplesPerFrame / 0.448;      // 26785.714
inline constexpr double kOscALSNRate = kOscALSNSamples / 0.448;     // 1116.07
inline constexpr double kOscALSENRate = kOscALSENSamples / 0.448;   // 3348.21
inline constexpr double kOscTRCRate = kOscTRC3Samples / 0.448;      // 3348.21
inline constexpr double kSautOscRate = kSAUTOscSamples / 0.448;     // 1116.07
inline constexpr int kSautCodePerSubSample = kSAUTCodeRows - 1;      // 1200 new samples per sub-sample
inline constexpr double kSautCodeRate = kSautCodePerSubSample * kSubSamples / 0.448;  // 66964.29
inline constexpr double kSautRawRate = 2 * kSautCodeRate;            // 133928.57
inline constexpr double kFrameSeconds = 0.448;
// ДМП points of a frame taken by time.
inline constexpr int kDMPByTimePoints = 100;
inline constexpr double kSubSampleSecs = 0.01792;

struct SynthOptions {
  std::uint64_t Seed = 1;
  bool Echo = true;            // echo the control words in ReInf
  int ControlDelayFrames = 0;  // a control block takes effect this many frames after the next one
  // The run waits for the terminal's recording: until a control block in
  // force says the terminal records, every frame is the run's first moment
  // over again (the car at its start, the counts still, the speed word that
  // of the run's start, so the run goes on without a jump); the run's clock
  // starts with the first recording frame. When the recording ends the car
  // waits at the run's start again, and each new recording runs the line
  // anew (the counts go on, never back).
  bool HoldUntilRecording = false;
};

// What the synthesis made of the scenario in the last frame.
struct FrameTruth {
  std::int64_t Index = -1;          // frame number from 0
  double TimeEnd = 0;               // s, end of the frame
  double Position[kSubSamples]{};   // reference point at the end of each sub-sample, m
  double SpeedMps = 0;              // at the frame's end
  std::vector<double> DMPPositions; // reference point at each ДМП point, m
};

class FrameSynthesizer {
 public:
  explicit FrameSynthesizer(Scenario scenario, SynthOptions options = {});
  ~FrameSynthesizer();
  FrameSynthesizer(const FrameSynthesizer&) = delete;
  FrameSynthesizer& operator=(const FrameSynthesizer&) = delete;

  // Builds the next frame (the whole record is overwritten).
  void Next(t_host2term& frame);
  std::unique_ptr<t_host2term> Next();
  std::int64_t FramesBuilt() const;

  // A control block from the terminal: in force from the next frame (later
  // with ControlDelayFrames).
  void ApplyControl(const TFromTermData& block);
  // The control block in force for the next frame.
  const TFromTermData& Control() const;
  // The words the computer works with before the terminal sends any: the
  // lead coil, the carrier of the first ALSN section (25 Hz without one),
  // ALS-EN when the scenario has it, every SAUT carrier and the code channel,
  // ДМП high resolution.
  static TFromTermData DefaultControl(const Scenario& scenario);

  const Scenario& GetScenario() const;
  const CarRun& Run() const;
  const FrameTruth& Truth() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> p_;
};

}  // namespace orb::signals
