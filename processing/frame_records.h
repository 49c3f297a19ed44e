// Records exchanged with the measuring computer (БИВ): the host frame
// t_host2term that arrives every 0.448 s, its sub-records, and the terminal's
// control block TFromTermData. These are hardware layouts: every size and
// offset below is fixed and checked at compile time.
//
// The records are declared with 4-byte packing. Every field of the frame lies
// at its natural offset, so the only effect of the packing is that the double
// of t_geoparams (and with it the whole geo part at frame offset 367772) sits
// on a 4-byte boundary, as it does on the wire. Arrays of 16- and 32-bit values
// stay naturally aligned: spans and references to them are safe.
//
// A frame is big (367808 bytes): hold it once (for example in a
// std::unique_ptr<t_host2term> that the link receives into through
// AsWritableBytes) and pass references to it and its sub-records.
//
// Per-sub-sample arrays have kSubSamples (25) entries, index 0 the oldest.
// Arrays [2][...] hold one row per receiver coil, indexed by TPK.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <type_traits>

#include "platform/exception.h"

namespace orb {

static_assert(std::endian::native == std::endian::little, "host frames are little-endian");
static_assert(sizeof(bool) == 1, "one-byte booleans of the status records");

// ---------------------------------------------------------------------------
// Sizes of the frame's arrays.

inline constexpr int kSubSamples = 25;          // sub-samples of one frame (17.92 ms each)
inline constexpr int kCoils = 2;                // receiver coils (TPK)
inline constexpr int kTonalCarriers = 8;        // 420 .. 5555 Hz
inline constexpr int kALSNPulses = 6;           // pulse/interval values of an ALSN code
inline constexpr int kADCSamplesPerFrame = 12000;  // raw coil samples per frame and coil
inline constexpr int kDMPMaxPoints = 560;       // ДМП points a frame can hold
inline constexpr int kSAUTCodeRows = 1201;      // SAUT code samples per sub-sample
inline constexpr int kSAUTOscPerSubSample = 20;  // SAUT oscillogram samples per sub-sample
inline constexpr int kSAUTOscSamples = kSubSamples * kSAUTOscPerSubSample;  // 500
inline constexpr int kOscALSNSamples = 500;
inline constexpr int kOscALSENSamples = 1500;
inline constexpr int kOscTRC3Samples = 1500;

// Marker values of TJointFrame::UORType: UORConf then carries the status word
// of the joint-detector interface.
inline constexpr std::uint32_t kUORStatusMarker = 0xEEEEEEEEu;
inline constexpr std::uint32_t kUORStatusMarker2 = 0xEEEEFFFFu;
// TJointFrame::DistanceArr[24] with this value: the frame has no joint data.
inline constexpr std::uint32_t kNoJointData = 0xFFFFFFFFu;

// ---------------------------------------------------------------------------
// Enumerations.

// The receiver coil (row of the [2][...] arrays).
enum TPK : std::uint8_t { PK1 = 0, PK2 = 1 };

// The 17 measuring channels: ALSN carriers, ALS-EN, tonal carriers, SAUT
// carriers. Also the channel order of the altitude factors.
enum TSignalsFrq : std::uint8_t {
  sf25,
  sf50,
  sf75,
  sf175,
  sf420,
  sf480,
  sf580,
  sf720,
  sf780,
  sf4545,
  sf5000,
  sf5555,
  sf13060,
  sf19622,
  sf23256,
  sf27000,
  sf30978,
};
inline constexpr int kSignalsFrqCount = 17;

// Kind of the receiving antenna.
enum TTypeAntenna : std::uint8_t { taNone, taALA1, taALA2 };

// The medium the measured signal comes through.
enum TSourceSignal : std::uint8_t { ssRels, ssTail };

// Resolution of the ДМП path counter; chosen by the car position model and
// sent to the synchronisation unit in the control block.
enum TResolutionDMP : std::uint8_t { rdmpHigh, rdmpLow };

#pragma pack(push, 4)

// ---------------------------------------------------------------------------
// The signal processor's part.

// Tonal track-circuit results. Word index inside each block of 200 words:
// carrier * 25 + sub-sample, i.e. [carrier][sub-sample].
struct TTonalFrame {
  std::uint32_t TonalResPK1[kTonalCarriers][kSubSamples];    // 0
  std::uint8_t Reserved1[200];                                // 800
  std::uint32_t TonalResPK2[kTonalCarriers][kSubSamples];    // 1000
  std::uint8_t Reserved2[200];                                // 1800
  std::uint32_t AmplitudesPK1[kTonalCarriers][kSubSamples];  // 2000
  std::uint8_t Reserved3[200];                                // 2800
  std::uint32_t AmplitudesPK2[kTonalCarriers][kSubSamples];  // 3000
  std::uint8_t Reserved4[2600];                               // 3800 .. 6400
};

using TDWSamples = std::uint32_t[kSubSamples];

// Joint-detector data. The words from byte 300 on are read two ways: as Term
// (25 words) and as the interface block UORType (300), UORConf (304, the
// status word when UORType carries a marker) and UORTerm (308); the block's
// accessors read and write the first three words of Term.
struct TJointFrame {
  TDWSamples DistanceArr;  // 0
  TDWSamples ADCR;         // 100: right current
  TDWSamples ADCL;         // 200: left current
  TDWSamples Term;         // 300

  std::uint32_t UORType() const { return Term[0]; }
  std::uint32_t UORConf() const { return Term[1]; }
  std::uint32_t UORTerm() const { return Term[2]; }
  void SetUORType(std::uint32_t v) { Term[0] = v; }
  void SetUORConf(std::uint32_t v) { Term[1] = v; }
  void SetUORTerm(std::uint32_t v) { Term[2] = v; }
};

// The part of the signal processor's data that is recorded.
struct t_dsp2term_save {
  std::uint32_t Imp_DP[kSubSamples];  // 0: wheel path-sensor count per sub-sample (running)
  TTonalFrame TonalRes;               // 100
  TJointFrame Stk;                    // 6500
  std::uint32_t Inf[50];              // 6900: 0..24 state word per sub-sample
  std::uint32_t ReInf[100];           // 7100: entry 0 echoes the control word sent
  std::int32_t freq_25[kCoils][kSubSamples];   // 7500: mHz
  std::int32_t freq_50[kCoils][kSubSamples];   // 7700
  std::int32_t freq_75[kCoils][kSubSamples];   // 7900
  std::int32_t freq_175[kCoils][kSubSamples];  // 8100: ALS-EN carrier
  std::int32_t TP_ALSN[kCoils][kSubSamples][kALSNPulses];  // 8300: ms
  std::int32_t TA_ALSN[kCoils][kSubSamples][kALSNPulses];  // 9500: raw amplitudes
  std::int32_t Code_ALSN[kCoils][kSubSamples];     // 10700: 1 КЖ, 2 Ж, 3 З
  std::int32_t Crnt_ALSN[kCoils][kSubSamples];     // 10900
  std::int32_t Crnt_No_Code[kCoils][kSubSamples];  // 11100
  std::int32_t Code_ALS_EN[kCoils][kSubSamples];   // 11300
  std::int32_t Crnt_ALS_EN[kCoils][kSubSamples];   // 11500
  std::int16_t ADC_Samples[kCoils][kADCSamplesPerFrame];  // 11700: raw coil signal
};

// The display part, present only in live frames.
struct t_dsp2term_disp {
  std::int32_t SAUT_Code[kSAUTCodeRows][kSubSamples];  // 0: sample j of sub-sample i at [j][i]
  std::int32_t freq13[kSubSamples];                    // 120100: mHz
  std::int32_t freq19[kSubSamples];                    // 120200
  std::int32_t freq23[kSubSamples];                    // 120300
  std::int32_t freq27[kSubSamples];                    // 120400
  std::int32_t freq31[kSubSamples];                    // 120500
  std::int32_t Osc_SAUT_13[kSAUTOscSamples];           // 120600: sample k of sub-sample i at i*20+k
  std::int32_t Osc_SAUT_19[kSAUTOscSamples];           // 122600
  std::int32_t Osc_SAUT_23[kSAUTOscSamples];           // 124600
  std::int32_t Osc_SAUT_27[kSAUTOscSamples];           // 126600
  std::int32_t Osc_SAUT_31[kSAUTOscSamples];           // 128600
  std::int32_t Osc_ALSN[kCoils][kOscALSNSamples];      // 130600
  std::int32_t Osc_ALS_EN[kCoils][kOscALSENSamples];   // 134600: 25 groups of 60
  std::int32_t Osc_TRC_3[kCoils][kOscTRC3Samples];     // 146600
  std::int32_t Osc_TRC_4[24000];                       // 158600
  std::int32_t Osc_Stk[10000];                         // 254600
};

struct t_dsp2term {
  std::uint32_t version;     // 0
  std::uint32_t vsk_hard;    // 4
  t_dsp2term_save dsp_save;  // 8
  t_dsp2term_disp dsp_disp;  // 59708
};

// ---------------------------------------------------------------------------
// The synchronisation unit's part.

struct t_syn2host {
  std::uint32_t Distance;  // 0
  std::uint32_t Speed;     // 4: wheel pulse period
  std::uint32_t Control;   // 8
  std::uint32_t State;     // 12: bit 0 = direction (set +1, clear -1)
  std::uint32_t UZPOCmd;   // 16
  std::int32_t DMPCount;   // 20: ДМП points in the frame; untrusted, may exceed kDMPMaxPoints
  std::uint32_t DMPDistance[kDMPMaxPoints];  // 24: path count per ДМП point
  std::uint32_t DMPErrInfo[kDMPMaxPoints];   // 2264: low byte non-zero = error
  std::uint16_t ADC1[kCoils][kDMPMaxPoints];  // 4504: first axis of sensor 0/1, zero at 2048
  std::uint16_t ADC2[kCoils][kDMPMaxPoints];  // 6744
  std::uint16_t ADC3[kCoils][kDMPMaxPoints];  // 8984
  std::uint16_t Term[kCoils][kDMPMaxPoints];  // 11224
};

// ---------------------------------------------------------------------------
// The GPS part.

struct t_geoparams {
  float Latitude;       // 0
  float Longitude;      // 4
  float TraverseSpeed;  // 8
  float Altitude;       // 12
  double DateTime;      // 16: TDateTime (days)
  std::uint32_t Flags;  // 24
};

// ---------------------------------------------------------------------------
// One frame of the measuring computer.

struct t_host2term {
  t_dsp2term dsp_data;      // 0
  t_syn2host syn_data;      // 354308
  t_geoparams geo_data;     // 367772
  std::uint32_t reserved;   // 367800
  std::uint32_t cycle_time; // 367804
};

// ---------------------------------------------------------------------------
// The terminal's control block to the measuring computer (payload of "CTRL").

struct TToDSPData {
  std::uint32_t Inf[128];  // control words for the signal processor
};

struct TSynParams {
  std::uint32_t CtrlWord;  // 0
  std::int32_t Res1;       // 4
  std::uint32_t Res2;      // 8
};

struct TToSynData {
  TSynParams SynParams;   // 0
  std::uint32_t UZPOCmd;  // 12: amplifier command word
};

struct TToUUData {
  std::uint8_t Data[64];  // always zero
};

struct TFromTermData {
  TToDSPData DSP_Part;     // 0
  TToSynData SYN_Part;     // 512
  TToUUData UU_Part;       // 528
  std::uint32_t JLS_Part;  // 592: joint-detector (УОР) mode word
};

// ---------------------------------------------------------------------------
// Joint-detector interface (УОИС) status.

struct TJLS2STResult {
  bool Connected;
  bool ST;
  bool LeftAM;
  bool RightAM;
  bool LeftKPI;
  bool RightKPI;
  bool UOR;
  bool ChangeBoostUOR;
};

struct TJLS2_Inf {
  std::uint32_t ORB_JST_Type;
  TJLS2STResult JLS2STResult;
  std::uint32_t Boost_UOR;
  std::uint32_t Freq_UOR;
};

#pragma pack(pop)

// Arguments of PackUORMode (УОИС-2) and PackUORMode3 (УОИС-2.5).
struct TUORMode {
  std::uint32_t Mode;
  std::uint32_t Boost;
};
struct TUORMode3 {
  std::uint32_t Mode;
  std::uint32_t Boost;
  std::uint32_t FrqIndex;
};

// ---------------------------------------------------------------------------
// Layout checks.

static_assert(sizeof(TTonalFrame) == 6400);
static_assert(offsetof(TTonalFrame, TonalResPK1) == 0);
static_assert(offsetof(TTonalFrame, Reserved1) == 800);
static_assert(offsetof(TTonalFrame, TonalResPK2) == 1000);
static_assert(offsetof(TTonalFrame, Reserved2) == 1800);
static_assert(offsetof(TTonalFrame, AmplitudesPK1) == 2000);
static_assert(offsetof(TTonalFrame, Reserved3) == 2800);
static_assert(offsetof(TTonalFrame, AmplitudesPK2) == 3000);
static_assert(offsetof(TTonalFrame, Reserved4) == 3800);

static_assert(sizeof(TJointFrame) == 400);
static_assert(offsetof(TJointFrame, DistanceArr) == 0);
static_assert(offsetof(TJointFrame, ADCR) == 100);
static_assert(offsetof(TJointFrame, ADCL) == 200);
static_assert(offsetof(TJointFrame, Term) == 300);

static_assert(sizeof(t_dsp2term_save) == 59700);
static_assert(offsetof(t_dsp2term_save, Imp_DP) == 0);
static_assert(offsetof(t_dsp2term_save, TonalRes) == 100);
static_assert(offsetof(t_dsp2term_save, Stk) == 6500);
static_assert(offsetof(t_dsp2term_save, Inf) == 6900);
static_assert(offsetof(t_dsp2term_save, ReInf) == 7100);
static_assert(offsetof(t_dsp2term_save, freq_25) == 7500);
static_assert(offsetof(t_dsp2term_save, freq_50) == 7700);
static_assert(offsetof(t_dsp2term_save, freq_75) == 7900);
static_assert(offsetof(t_dsp2term_save, freq_175) == 8100);
static_assert(offsetof(t_dsp2term_save, TP_ALSN) == 8300);
static_assert(offsetof(t_dsp2term_save, TA_ALSN) == 9500);
static_assert(offsetof(t_dsp2term_save, Code_ALSN) == 10700);
static_assert(offsetof(t_dsp2term_save, Crnt_ALSN) == 10900);
static_assert(offsetof(t_dsp2term_save, Crnt_No_Code) == 11100);
static_assert(offsetof(t_dsp2term_save, Code_ALS_EN) == 11300);
static_assert(offsetof(t_dsp2term_save, Crnt_ALS_EN) == 11500);
static_assert(offsetof(t_dsp2term_save, ADC_Samples) == 11700);

static_assert(sizeof(t_dsp2term_disp) == 294600);
static_assert(offsetof(t_dsp2term_disp, SAUT_Code) == 0);
static_assert(offsetof(t_dsp2term_disp, freq13) == 120100);
static_assert(offsetof(t_dsp2term_disp, freq19) == 120200);
static_assert(offsetof(t_dsp2term_disp, freq23) == 120300);
static_assert(offsetof(t_dsp2term_disp, freq27) == 120400);
static_assert(offsetof(t_dsp2term_disp, freq31) == 120500);
static_assert(offsetof(t_dsp2term_disp, Osc_SAUT_13) == 120600);
static_assert(offsetof(t_dsp2term_disp, Osc_SAUT_19) == 122600);
static_assert(offsetof(t_dsp2term_disp, Osc_SAUT_23) == 124600);
static_assert(offsetof(t_dsp2term_disp, Osc_SAUT_27) == 126600);
static_assert(offsetof(t_dsp2term_disp, Osc_SAUT_31) == 128600);
static_assert(offsetof(t_dsp2term_disp, Osc_ALSN) == 130600);
static_assert(offsetof(t_dsp2term_disp, Osc_ALS_EN) == 134600);
static_assert(offsetof(t_dsp2term_disp, Osc_TRC_3) == 146600);
static_assert(offsetof(t_dsp2term_disp, Osc_TRC_4) == 158600);
static_assert(offsetof(t_dsp2term_disp, Osc_Stk) == 254600);

static_assert(sizeof(t_dsp2term) == 354308);
static_assert(offsetof(t_dsp2term, version) == 0);
static_assert(offsetof(t_dsp2term, vsk_hard) == 4);
static_assert(offsetof(t_dsp2term, dsp_save) == 8);
static_assert(offsetof(t_dsp2term, dsp_disp) == 59708);

static_assert(sizeof(t_syn2host) == 13464);
static_assert(offsetof(t_syn2host, Distance) == 0);
static_assert(offsetof(t_syn2host, Speed) == 4);
static_assert(offsetof(t_syn2host, Control) == 8);
static_assert(offsetof(t_syn2host, State) == 12);
static_assert(offsetof(t_syn2host, UZPOCmd) == 16);
static_assert(offsetof(t_syn2host, DMPCount) == 20);
static_assert(offsetof(t_syn2host, DMPDistance) == 24);
static_assert(offsetof(t_syn2host, DMPErrInfo) == 2264);
static_assert(offsetof(t_syn2host, ADC1) == 4504);
static_assert(offsetof(t_syn2host, ADC2) == 6744);
static_assert(offsetof(t_syn2host, ADC3) == 8984);
static_assert(offsetof(t_syn2host, Term) == 11224);

static_assert(sizeof(t_geoparams) == 28);
static_assert(offsetof(t_geoparams, Latitude) == 0);
static_assert(offsetof(t_geoparams, Longitude) == 4);
static_assert(offsetof(t_geoparams, TraverseSpeed) == 8);
static_assert(offsetof(t_geoparams, Altitude) == 12);
static_assert(offsetof(t_geoparams, DateTime) == 16);
static_assert(offsetof(t_geoparams, Flags) == 24);

static_assert(sizeof(t_host2term) == 367808);
static_assert(offsetof(t_host2term, dsp_data) == 0);
static_assert(offsetof(t_host2term, syn_data) == 354308);
static_assert(offsetof(t_host2term, geo_data) == 367772);
static_assert(offsetof(t_host2term, reserved) == 367800);
static_assert(offsetof(t_host2term, cycle_time) == 367804);

static_assert(sizeof(TToDSPData) == 512);
static_assert(sizeof(TSynParams) == 12);
static_assert(sizeof(TToSynData) == 16);
static_assert(offsetof(TToSynData, UZPOCmd) == 12);
static_assert(sizeof(TToUUData) == 64);
static_assert(sizeof(TFromTermData) == 596);
static_assert(offsetof(TFromTermData, DSP_Part) == 0);
static_assert(offsetof(TFromTermData, SYN_Part) == 512);
static_assert(offsetof(TFromTermData, SYN_Part) + offsetof(TToSynData, SynParams) + offsetof(TSynParams, CtrlWord) == 512);
static_assert(offsetof(TFromTermData, SYN_Part) + offsetof(TToSynData, SynParams) + offsetof(TSynParams, Res1) == 516);
static_assert(offsetof(TFromTermData, SYN_Part) + offsetof(TToSynData, SynParams) + offsetof(TSynParams, Res2) == 520);
static_assert(offsetof(TFromTermData, SYN_Part) + offsetof(TToSynData, UZPOCmd) == 524);
static_assert(offsetof(TFromTermData, UU_Part) == 528);
static_assert(offsetof(TFromTermData, JLS_Part) == 592);

static_assert(sizeof(TJLS2STResult) == 8);
static_assert(sizeof(TJLS2_Inf) == 20);
static_assert(offsetof(TJLS2_Inf, JLS2STResult) == 4);
static_assert(offsetof(TJLS2_Inf, Boost_UOR) == 12);
static_assert(offsetof(TJLS2_Inf, Freq_UOR) == 16);

// Offsets of the sub-records inside a frame.
inline constexpr std::size_t kDspSaveOffset = offsetof(t_host2term, dsp_data) + offsetof(t_dsp2term, dsp_save);  // 8
inline constexpr std::size_t kDspDispOffset = offsetof(t_host2term, dsp_data) + offsetof(t_dsp2term, dsp_disp);  // 59708
inline constexpr std::size_t kSynOffset = offsetof(t_host2term, syn_data);  // 354308
inline constexpr std::size_t kGeoOffset = offsetof(t_host2term, geo_data);  // 367772
// Size of the recorded part of a short recording: the save part without ADC_Samples.
inline constexpr std::size_t kDspSaveShortSize = offsetof(t_dsp2term_save, ADC_Samples);  // 11700

// The records are plain bytes: they may be copied, received and written as such.
template <class T>
concept FrameRecord = std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T>;

// The bytes of a record (for sending, recording, checksums).
template <FrameRecord T>
std::span<const std::uint8_t, sizeof(T)> AsBytes(const T& rec) {
  return std::span<const std::uint8_t, sizeof(T)>(reinterpret_cast<const std::uint8_t*>(&rec), sizeof(T));
}
// The bytes of a record to receive or read into.
template <FrameRecord T>
std::span<std::uint8_t, sizeof(T)> AsWritableBytes(T& rec) {
  return std::span<std::uint8_t, sizeof(T)>(reinterpret_cast<std::uint8_t*>(&rec), sizeof(T));
}

// Copies a record out of a byte buffer; the buffer must hold exactly the
// record (EFileFormatError otherwise).
template <FrameRecord T>
void RecordFromBytes(std::span<const std::uint8_t> bytes, T& out) {
  if (bytes.size() != sizeof(T)) {
    throw EFileFormatError("record of " + std::to_string(bytes.size()) + " bytes where " +
                           std::to_string(sizeof(T)) + " are expected");
  }
  std::memcpy(&out, bytes.data(), sizeof(T));
}

// ---------------------------------------------------------------------------
// Words of the joint-detector interface.

// Mode word for УОИС-2: Mode in the low 16 bits, Boost shifted left by 16.
std::uint32_t PackUORMode(const TUORMode& Mode);
// Mode word for УОИС-2.5: Boost in the low 16 bits, FrqIndex shifted left by
// 16; Mode is not packed.
std::uint32_t PackUORMode3(const TUORMode3& Mode);
// Unpacks a УОИС-2 status word: bits 0..3 type, 4 ST, 5 LeftAM, 6 RightAM,
// 7 LeftKPI, 8 RightKPI, 9 UOR, 11 ChangeBoostUOR, 12 Connected,
// 16..31 Boost_UOR. Freq_UOR is left as the caller set it.
void UnpackUORStatus(std::uint32_t Status, TJLS2_Inf& Inf);
// Unpacks a УОИС-2.5 status word: as UnpackUORStatus, but Boost_UOR from bits
// 16..20 and Freq_UOR from bits 21..31.
void UnpackUORStatus25(std::uint32_t Status, TJLS2_Inf& Inf);

}  // namespace orb
