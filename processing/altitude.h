// Altitude correction: one multiplicative factor per measuring channel from
// the height of the receiver coils above the rails.
#pragma once

#include "processing/frame_records.h"
#include "processing/process_settings.h"

namespace orb {

// Fills Altitude.Koef: every factor 1.0 when the correction is off or the
// antenna is taNone; otherwise factor i = 1 / P(h), P a cubic in the coil
// height h (mm) with the coefficients of [Antenna][Source][i], h = ValueMean
// for channels 0..11 and ValueRight for the SAUT channels 12..16; 1.0 where P
// is 0. The polynomial is evaluated in single precision.
void CalcAltitudeCoeffs(TSourceSignal Source, TTypeAntenna Antenna, TAltitude& Altitude);

// The cubic's coefficients c0..c3 of a channel (Antenna taALA1 or taALA2).
const float* AltitudeCoefficients(TTypeAntenna Antenna, TSourceSignal Source, int Channel);

}  // namespace orb
