/*
 * Measures the loops of one collected point and fills in its record. ProcessSAUTPoint keeps a
 * fixed order because each step uses what earlier ones left: the axis in metres gives the lengths,
 * lengths and levels decide which carrier flags stay set, and the flags choose the pair, the
 * derived parameters and whether a telegram is decoded. LoopLevel runs before LoopLength and
 * LoopsOffset, which take half its result as threshold.
 */
#include "processing/saut_process_loops.h"

#include <algorithm>
#include <cmath>

#include "platform/exception.h"
#include "platform/format.h"
#include "processing/saut_process_telegram.h"

namespace orb {

namespace {

// The x at which the line from (x0, y0) to (x1, y1) reaches y: axis 1.0 to 1.2 with values 40 to
// 60 reaches 50 at 1.1. A flat segment gives its start, avoiding a division by zero.
double Interpolate(double x0, double x1, double y0, double y1, double y) {
  if (y1 == y0) return x0;
  return x0 + (x1 - x0) * (y - y0) / (y1 - y0);
}

// Both ends are inclusive, so a sample exactly at half is not missed; a flat segment at half is a
// rise and a fall at once.
bool Rises(float v0, float v1, float half) { return v0 <= half && half <= v1; }
bool Falls(float v0, float v1, float half) { return v0 >= half && half >= v1; }

bool StopRequested(const std::atomic<bool>* Stop) { return Stop && Stop->load(); }

// The carriers that can pair, in the order they are tried (13 kHz never pairs).
constexpr int kPairs[][2] = {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};

}  // namespace

float LoopLevel(std::span<const float> Values) {
  if (Values.empty()) return 0;
  const float peak = *std::max_element(Values.begin(), Values.end());
  // Values 100, 90, 80 give limit 85 and level 95. With a peak of 0 nothing is strictly above the
  // limit.
  const double limit = 0.85 * peak;
  double sum = 0;
  std::size_t n = 0;
  for (float v : Values) {
    if (v > limit) {
      sum += v;
      ++n;
    }
  }
  return n == 0 ? 0.0f : static_cast<float>(sum / static_cast<double>(n));
}

float LoopLength(std::span<const float> Values, std::span<const float> Axis, float Half) {
  const std::size_t n = std::min(Values.size(), Axis.size());
  double rise = 0, fall = 0;
  // Values 0, 100, 100, 0 on axis 0, 1, 2, 3 with Half 50 rise at 0.5 and fall at 2.5: length 2. A
  // signal already above Half at the first sample has its length measured from 0.
  for (std::size_t p = 1; p < n; ++p) {
    const float v0 = Values[p - 1], v1 = Values[p];
    if (Rises(v0, v1, Half)) rise = Interpolate(Axis[p - 1], Axis[p], v0, v1, Half);
    if (Falls(v0, v1, Half)) {
      fall = Interpolate(Axis[p - 1], Axis[p], v0, v1, Half);
      break;
    }
  }
  return static_cast<float>(std::fabs(fall - rise));
}

float LoopsOffset(std::span<const float> ValuesA, std::span<const float> ValuesB, std::span<const float> Axis,
                  float HalfA, float HalfB) {
  const std::size_t n = std::min({ValuesA.size(), ValuesB.size(), Axis.size()});
  double posA = 0, posB = 0;
  for (std::size_t p = 1; p < n; ++p) {
    if (Rises(ValuesA[p - 1], ValuesA[p], HalfA)) posA = Interpolate(Axis[p - 1], Axis[p], ValuesA[p - 1], ValuesA[p], HalfA);
    if (Rises(ValuesB[p - 1], ValuesB[p], HalfB)) posB = Interpolate(Axis[p - 1], Axis[p], ValuesB[p - 1], ValuesB[p], HalfB);
    if (posA > 0 && posB > 0) break;
  }
  return static_cast<float>(std::fabs(posA - posB));
}

std::string SAUTShortLoopText(const TSAUTOutInf& Inf) {
  if (Inf.OneShl) {
    return Format("Длина шлейфа САУТ не больше %.1f м: %.3f м", {kSAUTReportLoopLength, Inf.Len1});
  }
  return Format("Длины шлейфов САУТ не больше %.1f м: %.3f м и %.3f м", {kSAUTReportLoopLength, Inf.Len1, Inf.Len2});
}

TSAUTPointOutcome ProcessSAUTPoint(const TSAUTPointData& Data, TDateTime Now, const std::atomic<bool>* Stop) {
  TSAUTPointOutcome out;
  TSAUTOutInf& inf = out.Inf;
  inf = Data.Inf;
  inf.Time = Now;
  inf.Km = static_cast<float>(Data.StartDistance);
  inf.ImpDP = Data.StartCount;

  // 1. The axis: path counts to metres from the start of the point. Leading
  // values below 1 (the zeros of an empty history) take the first real count.
  const std::size_t n = Data.Axis.size();
  for (const auto& e : Data.Env) {
    if (e.size() != n) throw ERangeError("массивы точки САУТ разной длины");
  }
  std::vector<double> ax = Data.Axis;
  if (n > 0) {
    // With KWay 0.005, counts 0, 0, 500, 502 become 500, 500, 500, 502 and then 0, 0, 0, 0.01 m.
    std::size_t j = 0;
    while (j + 1 < n && ax[j] < 1) ++j;
    for (std::size_t i = 0; i < j; ++i) ax[i] = ax[j];
    const double base = ax[0];
    // Subtracting in double before narrowing keeps single counts that a float loses above 2^24;
    // the absolute value also admits counts that run downwards.
    for (std::size_t i = 1; i < n; ++i) ax[i] = std::fabs(ax[i] - base) * Data.Koef.KWay;
    ax[0] = 0;
  }
  std::vector<float>& axis = out.Arrays[kSAUTCarriers];
  axis.resize(n);
  for (std::size_t i = 0; i < n; ++i) axis[i] = static_cast<float>(ax[i]);
  if (StopRequested(Stop)) {
    out.Stopped = true;
    return out;
  }

  // 2. Single loops.
  for (int k = 0; k < kSAUTCarriers; ++k) {
    if (!inf.F(k)) continue;
    const auto& env = Data.Env[static_cast<std::size_t>(k)];
    const float level = LoopLevel(env);
    const float length = LoopLength(env, axis, level / 2);
    out.Level[static_cast<std::size_t>(k)] = level;
    out.Length[static_cast<std::size_t>(k)] = length;
    if (length < kSAUTMinLoopLength) {
      inf.SetF(k, false);
    } else {
      // Each loop that passes overwrites these fields, until a pair replaces them. Samples1
      // multiplies the carrier factor back in.
      inf.I1 = level;
      inf.Samples1 = level * Data.Koef.K(k);
      inf.Len1 = length;
    }
  }
  inf.OneShl = true;
  inf.Vnesh = 0;
  if (StopRequested(Stop)) {
    out.Stopped = true;
    return out;
  }

  // 3. Of three or more loops only the two strongest stay (more on ties).
  // Only the loops still present compete: a rejected short loop does not
  // push out a real one.
  int present = 0;
  for (int k = 0; k < kSAUTCarriers; ++k) present += inf.F(k) ? 1 : 0;
  if (present >= 3) {
    std::array<long long, kSAUTCarriers> w{};
    for (int k = 0; k < kSAUTCarriers; ++k) {
      if (inf.F(k)) w[static_cast<std::size_t>(k)] = RoundHalfEven(out.Level[static_cast<std::size_t>(k)] * Data.Koef.K(k));
    }
    const long long m = *std::max_element(w.begin(), w.end());
    long long s = 0;
    for (long long v : w) {
      // s is the largest weight below the maximum: 900, 700, 400 give 700 and drop 400; 900, 900,
      // 400 give 400 and drop nothing; equal weights leave 0.
      if (v < m && v > 0 && v > s) s = v;
    }
    for (int k = 0; k < kSAUTCarriers; ++k) {
      if (w[static_cast<std::size_t>(k)] < s) inf.SetF(k, false);
    }
  }

  // 4. Pairs: the longer loop is the outer one.
  for (const auto& pr : kPairs) {
    const int a = pr[0], b = pr[1];
    if (!inf.F(a) || !inf.F(b)) continue;
    const auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);
    // Each pair overwrites the one before: if a tie keeps 19, 23 and 27 kHz, the record ends up
    // describing 23 and 27. With equal lengths b is the outer loop.
    inf.OneShl = false;
    inf.Delta = LoopsOffset(Data.Env[ua], Data.Env[ub], axis, out.Level[ua] / 2, out.Level[ub] / 2);
    const int outer = out.Length[ua] > out.Length[ub] ? a : b;
    const int inner = outer == a ? b : a;
    const auto uo = static_cast<std::size_t>(outer), ui = static_cast<std::size_t>(inner);
    inf.I1 = out.Level[uo];
    inf.Samples1 = out.Level[uo] * Data.Koef.K(outer);
    inf.Len1 = out.Length[uo];
    inf.Vnesh = kSAUTCarrierKHz[uo];
    inf.I2 = out.Level[ui];
    inf.Samples2 = out.Level[ui] * Data.Koef.K(inner);
    inf.Len2 = out.Length[ui];
    inf.Vnutr = kSAUTCarrierKHz[ui];
  }
  if (!inf.OneShl && inf.Len2 < kSAUTMinInnerLength) inf.Len2 = 0.011f;
  if (StopRequested(Stop)) {
    out.Stopped = true;
    return out;
  }

  // 5. The arrays of the point.
  for (int k = 0; k < kSAUTCarriers; ++k) out.Arrays[static_cast<std::size_t>(k)] = Data.Env[static_cast<std::size_t>(k)];

  // 6. Derived parameters.
  inf.SAUTPutData.Lbu = static_cast<std::int32_t>(RoundHalfEven(static_cast<double>(inf.Len1) * 65 + 75));
  if (!inf.OneShl) {
    // Len2 of 7.28 m gives Vogr 95; Delta of 7.2 m gives ic 4.
    inf.SAUTPutData.Vogr = static_cast<std::int32_t>(RoundHalfEven(static_cast<double>(inf.Len2) / 0.0728 - 5));
    inf.SAUTPutData.ic = static_cast<float>(static_cast<double>(inf.Delta) / 0.36 - 16);
  }
  if (StopRequested(Stop)) {
    out.Stopped = true;
    return out;
  }

  // 7. The telegram of the 19 kHz loop, from a clean record.
  inf.Code = TSAUTCodeData{};
  // A 19 kHz loop rejected above has its flag cleared and is not decoded. This must follow step 6,
  // since a decoded telegram zeroes Vogr and ic. A failure is caught here so that the measurements
  // survive.
  if (inf.F19) {
    try {
      inf.Code = DecodeTelegram(Data.Code);
      if (inf.Code.NumCodes > 0) {
        inf.SAUTPutData.Vogr = 0;
        inf.SAUTPutData.ic = 0;
      }
    } catch (const std::exception& e) {
      inf.Code = TSAUTCodeData{};
      out.TelegramFailed = true;
      out.TelegramError = e.what();
    }
  }

  // 8. Points of too short loops are not reported.
  if (inf.OneShl) {
    // A single loop of 0.18 m gives ERR4. A pair is turned down only when both loops are within
    // the limit, so 0.3 m with 0.18 m is still reported.
    if (inf.Len1 <= kSAUTReportLoopLength) out.Report = inf.Len1 < kSAUTTinyLoopLength ? WMSAUT_MSG_ERR5 : WMSAUT_MSG_ERR4;
  } else if (inf.Len1 <= kSAUTReportLoopLength && inf.Len2 <= kSAUTReportLoopLength) {
    out.Report = (inf.Len1 < kSAUTTinyLoopLength || inf.Len2 < kSAUTTinyLoopLength) ? WMSAUT_MSG_ERR5 : WMSAUT_MSG_ERR4;
  }
  return out;
}

}  // namespace orb
