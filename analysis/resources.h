// Shared values of the trip analysis: the records of the decoded points that
// the loader, the fault search, the viewer and the reports share (ALSN,
// ALS-EN and SAUT points), the failure enumerations with their sets, the
// trip settings of the loaded trip, the viewer's display records, the
// per-traction value of a limit and the name of a SAUT point's kind.
//
// The analysis lives in namespace orb::analysis: several of its record names
// (TKPTChange, TKPTChangeParams, TPointDMP, TAlsnOscPoint) name other records
// of the route model and the terminal's processing in namespace orb.
//
// Units: speeds are m/s inside every record (the viewer multiplies by 3.6 to
// show km/h); distances and ordinates are km; currents A; times ms unless a
// field is a TDateTime.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "links/orb_file_records.h"
#include "platform/datetime.h"
#include "platform/enum_bits.h"
#include "processing/frame_records.h"
#include "processing/process_settings.h"
#include "processing/saut_process_records.h"

namespace orb::analysis {

// ---------------------------------------------------------------------------
// Enumerations.

enum TALSNColor : std::uint8_t { C_NON, C_RED_YELLOW, C_YELLOW, C_GREEN };

// A change of the code transmitter kind: from КПТ x to КПТ y (0: none).
enum TKPTChange : std::uint8_t { kptchNoChange, kptch05, kptch07, kptch50, kptch57, kptch70, kptch75 };

enum TALSNError : std::uint8_t {
  alsnerrCurrentInAbove,
  alsnerrCurrentAbove,
  alsnerrCurrentBelow,
  alsnerrIntervalAbove,
  alsnerrIntervalBelow,
  alsnerrFalseIntervalAbove,
  alsnerrFalseIntervalBelow,
  alsnerrCode,
};
using TALSNErrors = TEnumSet<TALSNError>;

enum TALSENError : std::uint8_t {
  alsenerrCurrentInAbove,
  alsenerrCurrentAbove,
  alsenerrCurrentBelow,
  alsenerrCode,
  alsenerrPAM,
  alsenerrRatio,
};
using TALSENErrors = TEnumSet<TALSENError>;

enum TSAUTError : std::uint8_t {
  sauterrCurrentSLInAbove,
  sauterrCurrentSLInBelow,
  sauterrCurrentSLOutAbove,
  sauterrCurrentSLOutBelow,
  sauterrProezdSignala,
  sauterrPereezd,
  sauterrNedoezd,
  sauterrKommutacia,
};
using TSAUTErrors = TEnumSet<TSAUTError>;

enum TMagnetError : std::uint8_t { magnerrRightAbove, magnerrLeftAbove };
using TMagnetErrors = TEnumSet<TMagnetError>;

// Direction of the ordinates along the trip.
enum tDir : std::uint8_t { mInc, mDec };

// The horizontal axis of the charts: time or distance.
enum tSelectTime : std::uint8_t { mSc, mKm };

// ---------------------------------------------------------------------------
// Point records.

// Where an ALSN point was decoded: data block and sub-block.
struct TDecod {
  std::int32_t B = 0;
  std::int32_t F = 0;
};

struct TALSN {
  double Curr = 0;             // A, calibrated
  double Freq = 0;             // measured carrier, Hz
  std::int32_t FrTp = 0;       // nominal carrier 25, 50 or 75
  float Kcal = 0;              // calibration factor used
  TALSNColor Code = C_NON;
  std::uint8_t KPT = 0;        // 0, 5 or 7
  std::int32_t Pulse[3] = {};  // first three pulses, ms
  std::int32_t Int[3] = {};    // first three intervals, ms
  float Apulse[3] = {};        // their amplitudes, calibrated
  float Aint[3] = {};
  std::int32_t Cir = 0;        // cycle, ms
  double SNR = 0;              // dB
  TDecod DecodePlace;
};

// A text that many records share (the texts of an ALS-EN code, the same for
// every point of the code): one copy of each distinct text is made for the
// program's run, and the record keeps a pointer to it. Reads as the
// std::string it holds.
class TSharedText {
 public:
  TSharedText() = default;
  TSharedText(const std::string& Text);  // a text as any string is one
  TSharedText(const char* Text) : TSharedText(std::string(Text)) {}
  const std::string& str() const { return fText ? *fText : Empty(); }
  operator const std::string&() const { return str(); }
  bool empty() const { return fText == nullptr || fText->empty(); }
  const char* c_str() const { return str().c_str(); }
  std::size_t size() const { return str().size(); }
  friend bool operator==(const TSharedText& a, const TSharedText& b) { return a.str() == b.str(); }
  friend bool operator==(const TSharedText& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const TSharedText& a, const char* b) { return a.str() == b; }
  friend std::ostream& operator<<(std::ostream& o, const TSharedText& t) { return o << t.str(); }

 private:
  static const std::string& Empty();
  const std::string* fText = nullptr;
};

// Texts of an ALS-EN code from the code table.
struct TDecodeEN {
  TSharedText Code;    // "$" and two hexadecimal digits
  bool Decod = false;  // the code is in the table
  TSharedText Types, K1, K2, Dv, BU, Km;
};

struct TALSEN {
  float KPIDist = 0;
  float KPIOrd = 0;
  std::string KPIOrdP;
  float Curr = 0;
  float Kcal = 0;
  TDecodeEN DeCode;
  TDateTime Time = 0;
  TALSENErrors ALSENErr;
  std::int32_t ALSNIND = -1;  // the ALSN point it was decoded with
  bool Wrong = false;
};

// One SAUT point of the trip.
struct TSAUT {
  std::int32_t RCIndex = -1;  // entry of the point, -1 unknown
  std::uint32_t Samples = 0;
  double Dist = 0;            // km from the file
  double Dist_SAUT = 0;       // route distance
  double Ord_SAUT = 0;        // ordinate
  std::int32_t Lbu_saut = 0;
  std::int32_t Lbu_saut2 = 0;
  std::int32_t Lbu_real = 0;  // block-section length measured, m
  std::int32_t Lbu_bd = 0;    // from the database route, m
  std::int32_t Vogr = 0;      // speed limit
  float ic = 0;
  TDateTime Time = 0;
  float Speed = 0;  // m/s
  bool F13 = false, F19 = false, F23 = false, F27 = false, F31 = false;
  float DF13 = 0, DF19 = 0, DF23 = 0, DF27 = 0, DF31 = 0;
  float I1 = 0, I2 = 0;                  // outer and inner loop currents
  std::uint32_t Vnesh = 0, Vnutr = 0;    // carriers of the loops, kHz
  float L1_nom = 0, L1_meas = 0, L_dev1 = 0;
  float L2_nom = 0, L2_meas = 0, L_dev2 = 0;
  bool OneShl = false;
  bool Detect = false;
  bool UseF13 = false;
  std::vector<float> S13, S19, S23, S27, S31;  // calibrated signal per carrier
  std::vector<float> DF;                       // ordinates of the signal samples
  float Delta = 0;
  TSAUTCodeData Code;
  std::string Decod;     // decoded telegram, lines separated by CR LF
  std::string Station;
  std::int16_t PointType = -1;  // -1 none, 0 pre-entry, 1 entry, 2 exit, 3 route point
  std::string TPT;              // result of the stopping-point check
  TSAUTErrors SAUTErrors;
  std::string ALSNCode;         // main ALSN colour text of the point's circuit (3 characters)
};

// The viewer's position in the trip.
struct TNumberRecord {
  std::int32_t NData = 0;
  std::int32_t NDataPoint = 0;
};

// ---------------------------------------------------------------------------
// Trip settings and the viewer's display records.

// The program-wide description of the loaded trip.
struct TMainSet {
  TDateTime StartTime = 0;        // header of the trip's first recording file
  std::uint32_t TypeVagon = 0;    // kind of the measuring car (0..3, 100)
  tDir Dir = mInc;
  TORBSetBlock SetBlock;          // settings block of the last recording file
  TAltitude AltitudeParams;
};

struct TSelectModes {
  bool SpectrumAmplLog = false;
  std::int32_t SpectrumAmplMax = 0;
  bool SpectrumFrqLog = false;
  std::int32_t SpectrumFrqMin = 0;
  std::int32_t SpectrumFrqMax = 0;
};

// A point of the viewer's oscillograms.
struct TAlsnOscPoint {
  float Ampl = 0;
  float Time = 0;
  bool CurrentCode = false;
};
using TSignalArr = std::vector<TAlsnOscPoint>;
using TSingleArray = std::vector<float>;

// One decoded ALS-EN slot of the viewer's oscillogram.
struct TAls_EN_ParamCode {
  std::int32_t Error = 0;
  std::uint8_t Code[4] = {};
  TDateTime Time = 0;
  float Current = 0;
};
using TAls_EN_DecodeParam = std::array<TAls_EN_ParamCode, 5>;

// The state of a saved ALSN oscillogram view.
struct TOscALSNSave {
  bool SelTime = false;
  std::string LabelUser;
  std::string LabelGTF;
  std::uint8_t WorkChannel = 0;
  std::uint8_t KPT = 0;
  float Km = 0;
  float Speed = 0;
  TDateTime Time = 0;
  float Current_ALSN = 0;
  float Current_ALS_EN = 0;
  std::int32_t Color = 0;
  float Freq = 0;
  float Freq_EN = 0;
  float KoefCalibrALSN = 0;
  float KoefCalibrALS_EN = 0;
  std::array<float, kTonalCarriers> KoefCalibrTRC{};
  std::int32_t ExistOsc = 0;
  std::int32_t PrevOsc = 0;
  std::array<std::int32_t, kALSNPulses> TimeParam{};
  std::array<float, kALSNPulses> AmpParam{};
  TAls_EN_DecodeParam ALS_EN_Param{};
};

// The oscillogram views' work buffers: two of 3000 samples, three of 9000
// and one of 684 bytes.
struct TOscWorkBuffers {
  std::array<float, 3000> Buf3000[2]{};
  std::array<float, 9000> Buf9000[3]{};
  std::array<std::uint8_t, 684> Buf684{};
};
// Fills the six work buffers with zeros.
void ClearSignalArrays(TOscWorkBuffers& Buffers);
// Fills the five ALS-EN decode entries with zeros.
void ClearALSENDecodeParams(TAls_EN_DecodeParam& Params);

// The nominal frequencies of the viewer, Hz.
inline constexpr std::array<std::int32_t, 13> kNominalFrequencies = {25,  50,  75,  175,  300,  420, 480,
                                                                      580, 720, 780, 4545, 5000, 5555};
// The limit of the ALSN to ALS-EN current ratio.
inline constexpr float kALSNToALSENRatioLimit = 10.0f;

// ---------------------------------------------------------------------------
// Per-traction values: autonomous traction with 25 Hz supply, with 50 Hz
// supply, alternating-current traction, direct-current traction.
struct TTractionValues {
  float Auto25 = 0;
  float Auto50 = 0;
  float Var = 0;
  float Const = 0;
};

// Traction 0: Auto50 when FreqKind is 2 (50 Hz), else Auto25; 1: Var; 2:
// Const; another traction raises "Неверно задан тип тяги, значение=%1D! ".
float GetTractionValue(const TTractionValues& Values, std::int16_t Traction, std::uint8_t FreqKind);

// "САУТ-Ц" (Code.TypeSAUT 1), "САУТ-ЦМ" (Code.TypeSAUT 2 or the outer loop on
// 13 kHz) or "САУТ-У", followed by the point kind " предвходная", " входная",
// " выходная" or " маршрутная" (PointType 0..3; nothing for another value).
std::string SAUTPointTypeName(const TSAUT& Point);

// "Неверно задан тип тяги, значение=%1D! " of a traction.
class ETractionError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace orb::analysis
