// Measuring the loops of a collected SAUT point: the level and the length of
// each loop along the distance axis, the choice of the real loops, the pair
// of an outer and an inner loop, the derived parameters and the telegram.
// Pure computations on the data collected for one point; the processing
// thread runs them.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/datetime.h"
#include "processing/saut_process_records.h"

namespace orb {

// Window messages of the SAUT processing, by their numbers (WM_USER + 101,
// + 111 .. + 115); the dispatcher hands them to the main thread.
enum TSAUTMsg : std::uint32_t {
  WMSAUT_MSG = 0x0465,       // a point is ready
  WMSAUT_MSG_ERR1 = 0x046F,  // processing failed
  WMSAUT_MSG_ERR2 = 0x0470,  // collecting a sub-sample failed
  WMSAUT_MSG_ERR3 = 0x0471,  // decoding the telegram failed (the point is still reported)
  WMSAUT_MSG_ERR4 = 0x0472,  // the loop (both loops) 0.2 m or shorter
  WMSAUT_MSG_ERR5 = 0x0473,  // as ERR4, and a loop shorter than 1 mm
};

// Loop limits, m.
inline constexpr double kSAUTMinLoopLength = 0.15;     // shorter loops are not loops
inline constexpr double kSAUTReportLoopLength = 0.2;   // points of loops this long or shorter are not reported
inline constexpr double kSAUTTinyLoopLength = 0.001;
inline constexpr double kSAUTMinInnerLength = 0.01;    // an inner loop shorter than this is taken as 0.011 m

// Level of a loop: the mean of the values strictly greater than 0.85 of the
// largest value; 0 when there is none (an empty array or no value above).
float LoopLevel(std::span<const float> Values);
// Length of a loop along Axis: the first rise of Values through Half and the
// first fall after which the scan stops, each interpolated on the axis; the
// distance between them (each 0 when not found).
float LoopLength(std::span<const float> Values, std::span<const float> Axis, float Half);
// The distance along Axis between the rises of A through HalfA and of B
// through HalfB (the latest rises found until both positions are above 0).
float LoopsOffset(std::span<const float> ValuesA, std::span<const float> ValuesB, std::span<const float> Axis,
                  float HalfA, float HalfB);

// The data collected for one point, handed over whole to the processing.
struct TSAUTPointData {
  // Envelopes of 13..31 kHz (values already divided by the carrier factors)
  // and the distance axis as path counts.
  std::array<std::vector<float>, kSAUTCarriers> Env;
  std::vector<double> Axis;
  std::vector<std::int32_t> Code;  // the newest code samples (30000)
  TSAUTOutInf Inf;                 // flags, measured carriers, speed of the point
  double StartDistance = 0;        // km
  std::uint32_t StartCount = 0;
  TSAUTCalibrKoef Koef;            // carrier factors in force, metres per count
};

// What processing made of a point.
struct TSAUTPointOutcome {
  TSAUTOutInf Inf;
  // Envelopes 13..31 kHz and the axis in metres from the start of the point.
  std::array<std::vector<float>, kSAUTCarriers + 1> Arrays;
  std::array<float, kSAUTCarriers> Level{};
  std::array<float, kSAUTCarriers> Length{};
  // The telegram could not be decoded (the point is still reported).
  bool TelegramFailed = false;
  std::string TelegramError;
  // WMSAUT_MSG, or WMSAUT_MSG_ERR4 / ERR5 for a point of too short loops.
  TSAUTMsg Report = WMSAUT_MSG;
  bool Stopped = false;  // told to stop before the end
};

// Processes one point (time of the processing Now). Between the steps it
// returns with Stopped set when Stop is given and set. Failures of the loop
// measurement raise; a failure of the telegram is recorded in the outcome.
TSAUTPointOutcome ProcessSAUTPoint(const TSAUTPointData& Data, TDateTime Now,
                                   const std::atomic<bool>* Stop = nullptr);

// Text of a rejected point (WMSAUT_MSG_ERR4 / ERR5).
std::string SAUTShortLoopText(const TSAUTOutInf& Inf);

}  // namespace orb
