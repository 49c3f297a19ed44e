/*
 * Turns the height of the receiver coils into one gain factor per channel. CalcAltitudeCoeffs
 * walks the channels, gets the cubic of each from AltitudeCoefficients, evaluates it at the mean
 * or the right-hand height and stores the reciprocal. The lookup throws for an antenna without a
 * table, so the switched-off and taNone cases are settled before it is called.
 */
#include "processing/altitude.h"

#include <string>

#include "platform/exception.h"

namespace orb {

namespace {

using Row = float[4];

// Channels 0..3 have their own rows, 4..11 (tonal) share one, 12..16 (SAUT)
// another: [antenna ALA1, ALA2][source rails, tail][row 0..5].
const Row kAltitudeTable[2][2][6] = {
    {
        // ALA1, rails
        {{2.2176f, -0.0058155f, 8.7714e-06f, -4.6667e-09f},
         {10.2956f, -0.066351f, 0.00015841f, -1.2667e-07f},
         {3.4452f, -0.011542f, 1.7571e-05f, -1e-08f},
         {3.5534f, -0.0117f, 1.7029e-05f, -9.3333e-09f},
         {3.5694f, -0.011739f, 1.7029e-05f, -9.3333e-09f},
         {3.307f, -0.011428f, 1.92e-05f, -1.2667e-08f}},
        // ALA1, tail
        {{5.6142f, -0.023552f, 3.94e-05f, -2.3333e-08f},
         {7.0617f, -0.032559f, 5.8743e-05f, -3.8e-08f},
         {5.5358f, -0.021922f, 3.42e-05f, -1.9333e-08f},
         {6.0584f, -0.025326f, 4.1571e-05f, -2.4667e-08f},
         {5.6503f, -0.022298f, 3.4143e-05f, -1.8667e-08f},
         {4.2898f, -0.014136f, 1.9029e-05f, -1.0667e-08f}},
    },
    {
        // ALA2, rails
        {{3.8938f, -0.015716f, 3.0339e-05f, -2.284e-08f},
         {1.4442f, 0.0024129f, -1.5229e-05f, 1.6e-08f},
         {6.398f, -0.034589f, 7.6571e-05f, -5.9333e-08f},
         {2.6198f, -0.0043995f, -1.7714e-06f, 6.6666e-09f},
         {2.8664f, -0.0063479f, 3.4286e-06f, 2e-09f},
         {4.5913f, -0.020126f, 3.9057e-05f, -2.8e-08f}},
        // ALA2, tail
        {{4.3483f, -0.016116f, 2.4914e-05f, -1.4e-08f},
         {2.3392f, 0.0029433f, -2.94e-05f, 3.4666e-08f},
         {5.1828f, -0.02062f, 3.34e-05f, -2e-08f},
         {5.1252f, -0.019902f, 3.1171e-05f, -1.8e-08f},
         {5.2341f, -0.020791f, 3.3514e-05f, -2e-08f},
         {9.9762f, -0.056441f, 0.00012117f, -9.0666e-08f}},
    },
};

// Expects a channel already checked by the caller: a negative one would pass straight through as a
// row index.
int RowOfChannel(int channel) {
  if (channel < 4) return channel;
  return channel < 12 ? 4 : 5;
}

}  // namespace

const float* AltitudeCoefficients(TTypeAntenna Antenna, TSourceSignal Source, int Channel) {
  if (Antenna != taALA1 && Antenna != taALA2) throw ERangeError("no altitude table for this antenna");
  if (Source != ssRels && Source != ssTail) throw ERangeError("unknown signal source");
  if (Channel < 0 || Channel >= kSignalsFrqCount) {
    throw ERangeError("altitude channel out of range: " + std::to_string(Channel));
  }
  // The indexing relies on taALA2 directly following taALA1 and on ssRels and ssTail being 0 and
  // 1. The pointer leads into the static table, so it stays valid and must not be freed.
  return kAltitudeTable[Antenna - taALA1][Source][RowOfChannel(Channel)];
}

void CalcAltitudeCoeffs(TSourceSignal Source, TTypeAntenna Antenna, TAltitude& Altitude) {
  if (!Altitude.Enabled || Antenna == taNone) {
    Altitude.Koef.fill(1.0);
    return;
  }
  for (int i = 0; i < kSignalsFrqCount; ++i) {
    const float* c = AltitudeCoefficients(Antenna, Source, i);
    // The split at 12 must match the one in RowOfChannel, or a channel would combine one group's
    // height with another group's cubic.
    const float h = static_cast<float>(i < 12 ? Altitude.ValueMean : Altitude.ValueRight);
    const float p = c[0] + c[1] * h + c[2] * h * h + c[3] * h * h * h;
    // For ALA1, rails, channel 0 at h = 100, P is about 1.719 and the factor about 0.582. The zero
    // test avoids a division by zero.
    Altitude.Koef[i] = p == 0.0f ? 1.0 : 1.0 / static_cast<double>(p);
  }
}

}  // namespace orb
