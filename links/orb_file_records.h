// The records of a recording file (".orb" full blocks, ".orb0" short blocks).
//
// A file is the 72-byte header, the first Offset (0..49) bytes of the extra
// header, then blocks of BlockSize bytes: data blocks, one per host frame
// (0.448 s), and settings blocks. All numbers are little-endian, records are
// packed. The header, the extra header and the settings record are encoded
// field by field; the data block is the frame's recorded sub-records as they
// lie in the frame, so a block is read straight into a TORBDataBlock and its
// parts handed to the processors without another copy.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/datetime.h"
#include "platform/exception.h"
#include "platform/signature.h"
#include "processing/frame_records.h"

namespace orb {

// A malformed recording file or a bad request on one (Russian texts).
class EORBFileError : public Exception {
 public:
  using Exception::Exception;
};

inline constexpr std::uint32_t kORBFullSignature = Sig4("ORBf");
inline constexpr std::uint32_t kORBShortSignature = Sig4("ORB0");
inline constexpr std::uint32_t kBlockSigData = Sig4("BDAT");
inline constexpr std::uint32_t kBlockSigData0 = Sig4("BDT0");
inline constexpr std::uint32_t kBlockSigSet = Sig4("BSET");
inline constexpr std::uint32_t kBlockSigSet0 = Sig4("BST0");

inline constexpr std::size_t kORBHeaderSize = 72;
inline constexpr std::size_t kORBExtraHeaderSize = 49;
inline constexpr std::uint32_t kORBFullBlockSize = 73232;
inline constexpr std::uint32_t kORBShortBlockSize = 25232;
inline constexpr std::size_t kORBSetRecordSize = 380;

// Parts of a data block: a short block keeps [0, kShortHeadSize) and
// [kSynPartOffset, end); the oscillograms lie between.
inline constexpr std::size_t kDSPPartOffset = 36;
inline constexpr std::size_t kShortHeadSize = kDSPPartOffset + kDspSaveShortSize;  // 11736
inline constexpr std::size_t kOscillogramSize = sizeof(t_dsp2term_save) - kDspSaveShortSize;  // 48000
inline constexpr std::size_t kSynPartOffset = kShortHeadSize + kOscillogramSize;  // 59736
inline constexpr std::size_t kShortTailSize = kORBFullBlockSize - kSynPartOffset;  // 13496
// The block's sample counter: the last Imp_DP counter.
inline constexpr std::size_t kSampleCounterOffset = kDSPPartOffset + 24 * 4;  // 132

enum class TORBBlockKind { Data, Settings, Unknown };

// Kind of a block from its signature (BDAT/BDT0, BSET/BST0).
TORBBlockKind BlockKindOf(std::uint32_t Signature);

// ---------------------------------------------------------------------------
// Header (72 bytes at file offset 0).

struct TORBHeaderBlock {
  std::uint32_t Signature = 0;   // 0: "ORBf" / "ORB0"
  std::uint32_t DspVers = 0;     // 4: the frame's version word
  std::uint32_t HostVers = 0;    // 8: a.b.c.d packed a<<24 | b<<16 | c<<8 | d
  std::uint32_t TermVers = 0;    // 12: version of the terminal program
  TDateTime StartTime = 0;       // 16: local time the file was created
  double StartOrdin = 0;         // 24: start ordinate, km
  std::array<std::uint8_t, 32> FileName{};  // 32: string[31], code page 1251
  std::uint32_t BlockSize = 0;   // 64: 73232 or 25232
  std::uint32_t Offset = 0;      // 68: stored length of the extra header

  void SetFileNameText(std::string_view utf8);  // first 31 characters
  bool operator==(const TORBHeaderBlock&) const = default;
};

// Extra header (49 bytes at file offset 72, of which Offset are stored).
struct TORBExtraHeaderBlock {
  std::array<std::uint8_t, 33> TypeLocomotive{};  // 0: string[32]
  std::uint32_t NumTrain = 0;                     // 33
  std::uint32_t SelectModesORB = 0;               // 37: bit 0 ALSN, 1 ALS_EN, 2 TRC, 3 SAUT, 4 IzS, 5 DMP, 6 DataBase
  std::uint32_t AltitudeRight = 0;                // 41
  std::uint32_t AltitudeLeft = 0;                 // 45

  std::string TypeLocomotiveText() const;
  void SetTypeLocomotiveText(std::string_view utf8);  // first 32 characters
  bool operator==(const TORBExtraHeaderBlock&) const = default;
};

void EncodeHeader(const TORBHeaderBlock& h, std::span<std::uint8_t, kORBHeaderSize> out);
TORBHeaderBlock DecodeHeader(std::span<const std::uint8_t, kORBHeaderSize> in);
void EncodeExtraHeader(const TORBExtraHeaderBlock& h, std::span<std::uint8_t, kORBExtraHeaderSize> out);
TORBExtraHeaderBlock DecodeExtraHeader(std::span<const std::uint8_t, kORBExtraHeaderSize> in);

// ---------------------------------------------------------------------------
// Data block (73232 bytes; one per recorded host frame).

#pragma pack(push, 4)
struct TORBDataBlock {
  std::uint32_t Signature;      // 0: "BDAT"
  std::uint8_t Marker[32];      // 4: string[31], the operator label of the frame
  t_dsp2term_save DSP_Part;     // 36: frame bytes 8 .. 59707
  t_syn2host SYN_Part;          // 59736: frame bytes 354308 ..
  t_geoparams GEO_Part;         // 73200: frame bytes 367772 ..
  std::uint32_t Reserved;       // 73228: written as zero
};
#pragma pack(pop)

static_assert(sizeof(TORBDataBlock) == kORBFullBlockSize);
static_assert(offsetof(TORBDataBlock, Marker) == 4);
static_assert(offsetof(TORBDataBlock, DSP_Part) == kDSPPartOffset);
static_assert(offsetof(TORBDataBlock, SYN_Part) == kSynPartOffset);
static_assert(offsetof(TORBDataBlock, GEO_Part) == 73200);
static_assert(offsetof(TORBDataBlock, Reserved) == 73228);
static_assert(offsetof(TORBDataBlock, DSP_Part) + offsetof(t_dsp2term_save, ADC_Samples) == kShortHeadSize);
static_assert(FrameRecord<TORBDataBlock>);

std::string MarkerText(const TORBDataBlock& Block);
void SetMarkerText(TORBDataBlock& Block, std::string_view utf8);  // first 31 characters

// A data block with its time from the trip start (days).
struct TORBDataBlockTm {
  TORBDataBlock Data;
  TDateTime Time;
};

// ---------------------------------------------------------------------------
// Settings block: the 380-byte record, the rest of BlockSize zero.

struct TORBSetBlock_ {
  std::uint32_t Signature = 0;          // 0: "BSET"
  std::uint32_t Index = 0;              // 4
  double WheelDiametr = 0;              // 8
  std::uint32_t Num_ES = 0;             // 16
  double CalibrCoeff[2][12] = {};       // 20: ALSN[k][0..2], ALS_EN[k], TRC[k][0..7]
  double CalibrCoeff_DMP[2][8] = {};    // 212
  std::int32_t Direction = 0;           // 340
  std::uint32_t TypeWagon = 0;          // 344
  double OffsetKPI = 0;                 // 348: m
  double StartOrdin = 0;                // 356: km
  double ResolutionStenvar = 0;         // 364
  std::uint32_t WorkChannel = 0;        // 372
  std::uint32_t TypeAntenna = 0;        // 376
  bool operator==(const TORBSetBlock_&) const = default;
};

struct TORBSetBlock {
  TORBSetBlock_ SetBlock;  // the remaining 72852 bytes (Align) are zero
  bool operator==(const TORBSetBlock&) const = default;
};

void EncodeSetRecord(const TORBSetBlock_& s, std::span<std::uint8_t, kORBSetRecordSize> out);
TORBSetBlock_ DecodeSetRecord(std::span<const std::uint8_t, kORBSetRecordSize> in);

// ---------------------------------------------------------------------------
// A gap between two recording files of a trip (in memory).
struct TDataBreak {
  std::int64_t BeginIndex = 0;
  std::int64_t EndIndex = 0;
  TDateTime Time = 0;
};

// Block time: data block k of a trip lies k × 0.448 s after the start.
TDateTime DataBlockNumberToTime(std::int64_t k);
// Nearest block number of a time (an exact half to the even neighbour).
std::int64_t TimeToDataBlockNumber(TDateTime t);

}  // namespace orb
