// What measurement processing reads of the terminal's settings. The terminal
// keeps its own settings records; it fills these views from them and passes
// them by reference to the processing it drives. Defaults are those of a
// settings file written at the first start.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/enum_bits.h"
#include "processing/frame_records.h"

namespace orb {

// 17 altitude correction factors, one per TSignalsFrq channel.
using TAltitudeSignal = std::array<double, kSignalsFrqCount>;

// Factors that leave every channel as it is (no height correction).
inline TAltitudeSignal UnitAltitudeFactors() {
  TAltitudeSignal k{};
  k.fill(1.0);
  return k;
}

// Height of the receiver coils above the rails and the factors computed from
// it (CalcAltitudeCoeffs).
struct TAltitude {
  bool Enabled = false;            // correct by height
  std::uint32_t ValueMean = 400;   // mm; (ValueRight + ValueLeft) / 2
  std::uint32_t ValueRight = 400;  // mm
  std::uint32_t ValueLeft = 400;   // mm
  TAltitudeSignal Koef = UnitAltitudeFactors();
};

// Set of the automatic corrections by detected signs (bits 0..4 of one byte).
enum TAutoCorrectionTypeBD : std::uint8_t { actSAUT, actJoint, actTonal, actKPT, actALSNFall };
// A new set holds the SAUT points, the joints and the tonal generators.
using TAutoCorrectionTypesBD =
    TEnumSet<TAutoCorrectionTypeBD, std::uint8_t, (1u << actSAUT) | (1u << actJoint) | (1u << actTonal)>;

// Joint-detector (УОР) mode.
struct TModeUOR {
  std::uint8_t BoostUOR = 10;  // 3 .. 22
  std::uint8_t BoostUOR_Prd = 0;
  std::uint8_t BoostUOR_Prm = 0;
  std::uint8_t FrqIndexUOR = 98;
  std::uint32_t MinCorrIntForTrackerUOR = 10;
  std::uint32_t MaxCorrIntForTrackerUOR = 10;
  float MinLevelTrackerUOR = 30;
  float MaxLevelTrackerUOR = 85;
  std::uint8_t MinIntCompareSOIS = 10;
  float AvgHoldLevel = 0.74f;
  float CorrelationIntervalSOIS = 2;  // the joint detector's hold window, in wagon bases
  float KoefTermalSOIS = 0.65f;
  bool AutoHold = false;
  float AutoHoldMin = 0.4f;
  float AutoHoldMax = 0.85f;
  float AutoHoldKoeff = 0.4f;
  bool DoubleHold = false;
};

// Fields of the terminal's TSets that processing reads.
struct TSetsView {
  std::uint8_t Work_Ch = PK1;  // the work receiver coil (TPK)
  std::uint8_t SelectHz = 50;  // ALSN carrier: 25, 50 or 75
  // ALSN calibration [coil][25, 50, 75 Hz].
  double KoefALSN[kCoils][3] = {{0.002525, 0.00129, 0.0008777}, {0.002525, 0.00129, 0.0008777}};
  // ALS-EN calibration [coil].
  double KoefALS_EN[kCoils] = {0.000343434, 0.000343434};
  // Tonal calibration [coil][420 .. 5555 Hz].
  double Koef_TRC[kCoils][kTonalCarriers] = {
      {0.000262, 0.000237, 0.00021, 0.000187, 0.00018, 0.000129, 0.000128, 0.000126},
      {0.000262, 0.000237, 0.00021, 0.000187, 0.00018, 0.000129, 0.000128, 0.000126}};
  // SAUT calibration [coil][13, 19, 23, 27, 31 kHz].
  double Koef_SAUT[kCoils][5] = {{5550, 7248, 6471, 7507, 5763}, {5550, 7248, 6471, 7507, 5763}};
  // The longest way a SAUT point is tracked, m (70 .. 500); the SAUT
  // processing takes it in km.
  std::int32_t TrackingLength_SAUT = 71;
  bool TimeCorrectionALSN = true;
  bool UnitsOfMeasureTP_ALSN = true;
  std::int32_t MinInt1 = 120;  // ms
  std::int32_t MaxInt1 = 180;  // ms
  std::int32_t NumExeptCyclKPT = 3;
  // ALSN current limits by traction index (A).
  float MinCurr[4] = {1.4f, 1.2f, 1.4f, 2.0f};
  float MaxCurr[4] = {25, 25, 25, 25};
  // ALS-EN: current below which a code is taken for noise, current limits (A).
  float Hold_ALS_EN = 0.08f;
  float MinCurr_EN = 0.25f;
  float MaxCurr_EN = 3;
  float ALSNFallHoldBD = 1;
  std::uint8_t ALSNFallIntBD = 3;
  bool ALSNFallUseUpJampBD = false;
  bool EnabledCorrBD = false;
  TAutoCorrectionTypesBD AutoCorrectionBD;
  // Car parameters.
  float DiametrWheel = 0.916f;          // m
  std::uint32_t NumImpDP = 42;          // pulses per wheel turn and channel
  std::uint8_t NumChannelsSyn = 2;      // path-sensor channels counted by the synchroniser
  float ResolutionRoadStenvar = 5;      // road sensor of the kinds 2 and 100
  float Offset_KPI = 0;                 // km, reference point to receiver coils
  float VagonBase = 0.007f;             // km
  std::string TypeLocomotive;           // up to 32 characters
  std::uint32_t NumTrain = 0;
  std::int8_t DirectOfMotion = 1;
  TAltitude Altitude;
  TTypeAntenna TypeAntenna = taNone;
  float KoefDMP = 0;         // ДМП scale factor (К-о-е in the settings' own name); set by the magnetic tab
  float DMPScreenKm = 1.5f;  // basis of the ДМП point spacing
  TResolutionDMP ResolutionDMP = rdmpHigh;
  TJLS2_Inf StateUOR{};
  TModeUOR ModeUOR;
  std::int32_t TypeUOR = 0;
};

// Fields of the terminal's TModes that processing reads.
struct TModesView {
  bool ALSN = true;
  bool ALS_EN = false;
  bool TRC = true;
  bool SAUT = true;
  bool IzS = false;
  bool DMP = true;
  bool Spectrum = false;
  std::uint8_t TypeWagon = 1;  // terminal kind 0 .. 3 or 100
  bool FilteringUOIS_1 = false;
  bool FilteringUOIS_2 = false;
  bool DrawingByTimeUOIS = false;
  bool RecSAUTRaw = false;
  TSourceSignal SourceSignalSO = ssRels;
};

// Which path-sensor channels the synchroniser counts.
enum TSelectChannelsDPS : std::uint8_t { scFirst, scSecond, scAll };

// The channel choice for a NumChannelsSyn setting, consistent with the
// synchroniser's control word: 1 the first channel, 2 the second, anything
// else (3, or an out-of-range 0) both.
inline TSelectChannelsDPS SelectChannelsFromNumChannelsSyn(std::uint8_t NumChannelsSyn) {
  switch (NumChannelsSyn) {
    case 1:
      return scFirst;
    case 2:
      return scSecond;
    default:
      return scAll;
  }
}

}  // namespace orb
