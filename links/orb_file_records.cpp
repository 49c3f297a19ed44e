#include "links/orb_file_records.h"

#include <cstring>
#include <type_traits>

#include "platform/binary.h"
#include "platform/format.h"

namespace orb {

TORBBlockKind BlockKindOf(std::uint32_t Signature) {
  switch (Signature) {
    case kBlockSigData:
    case kBlockSigData0:
      return TORBBlockKind::Data;
    case kBlockSigSet:
    case kBlockSigSet0:
      return TORBBlockKind::Settings;
    default:
      return TORBBlockKind::Unknown;
  }
}

std::string TORBHeaderBlock::FileNameText() const { return ReadShortString(FileName); }
void TORBHeaderBlock::SetFileNameText(std::string_view utf8) { WriteShortString(FileName, utf8); }

std::string TORBExtraHeaderBlock::TypeLocomotiveText() const { return ReadShortString(TypeLocomotive); }
void TORBExtraHeaderBlock::SetTypeLocomotiveText(std::string_view utf8) { WriteShortString(TypeLocomotive, utf8); }

namespace {

// Each stored record is described once, as its fields at their byte offsets;
// the encoder and the decoder walk the same description.
template <class H, class F>
void HeaderFields(H& h, F&& f) {
  f(0, h.Signature);
  f(4, h.DspVers);
  f(8, h.HostVers);
  f(12, h.TermVers);
  f(16, h.StartTime);
  f(24, h.StartOrdin);
  f(32, h.FileName);
  f(64, h.BlockSize);
  f(68, h.Offset);
}

template <class H, class F>
void ExtraHeaderFields(H& h, F&& f) {
  f(0, h.TypeLocomotive);
  f(33, h.NumTrain);
  f(37, h.SelectModesORB);
  f(41, h.AltitudeRight);
  f(45, h.AltitudeLeft);
}

template <class S, class F>
void SetRecordFields(S& s, F&& f) {
  f(0, s.Signature);
  f(4, s.Index);
  f(8, s.WheelDiametr);
  f(16, s.Num_ES);
  for (std::size_t k = 0; k < 2; ++k)
    for (std::size_t i = 0; i < 12; ++i) f(20 + (k * 12 + i) * 8, s.CalibrCoeff[k][i]);
  for (std::size_t k = 0; k < 2; ++k)
    for (std::size_t i = 0; i < 8; ++i) f(212 + (k * 8 + i) * 8, s.CalibrCoeff_DMP[k][i]);
  f(340, s.Direction);
  f(344, s.TypeWagon);
  f(348, s.OffsetKPI);
  f(356, s.StartOrdin);
  f(364, s.ResolutionStenvar);
  f(372, s.WorkChannel);
  f(376, s.TypeAntenna);
}

// A field into its bytes: numbers little-endian, byte arrays as they stand.
struct FieldWriter {
  std::span<std::uint8_t> out;
  template <class T>
  void operator()(std::size_t off, const T& v) const {
    if constexpr (std::is_arithmetic_v<T>)
      PutLE(out, off, v);
    else
      std::memcpy(out.data() + off, v.data(), v.size());
  }
};

struct FieldReader {
  std::span<const std::uint8_t> in;
  template <class T>
  void operator()(std::size_t off, T& v) const {
    if constexpr (std::is_arithmetic_v<T>)
      v = GetLE<T>(in, off);
    else
      std::memcpy(v.data(), in.data() + off, v.size());
  }
};

}  // namespace

void EncodeHeader(const TORBHeaderBlock& h, std::span<std::uint8_t, kORBHeaderSize> out) {
  HeaderFields(h, FieldWriter{out});
}

TORBHeaderBlock DecodeHeader(std::span<const std::uint8_t, kORBHeaderSize> in) {
  TORBHeaderBlock h;
  HeaderFields(h, FieldReader{in});
  return h;
}

void EncodeExtraHeader(const TORBExtraHeaderBlock& h, std::span<std::uint8_t, kORBExtraHeaderSize> out) {
  ExtraHeaderFields(h, FieldWriter{out});
}

TORBExtraHeaderBlock DecodeExtraHeader(std::span<const std::uint8_t, kORBExtraHeaderSize> in) {
  TORBExtraHeaderBlock h;
  ExtraHeaderFields(h, FieldReader{in});
  return h;
}

std::string MarkerText(const TORBDataBlock& Block) {
  return ReadShortString(std::span<const std::uint8_t>(Block.Marker, sizeof Block.Marker));
}

void SetMarkerText(TORBDataBlock& Block, std::string_view utf8) {
  WriteShortString(std::span<std::uint8_t>(Block.Marker, sizeof Block.Marker), utf8);
}

void EncodeSetRecord(const TORBSetBlock_& s, std::span<std::uint8_t, kORBSetRecordSize> out) {
  SetRecordFields(s, FieldWriter{out});
}

TORBSetBlock_ DecodeSetRecord(std::span<const std::uint8_t, kORBSetRecordSize> in) {
  TORBSetBlock_ s;
  SetRecordFields(s, FieldReader{in});
  return s;
}

namespace {
constexpr double kBlockDays = 0.448 / 86400.0;
}

TDateTime DataBlockNumberToTime(std::int64_t k) { return static_cast<double>(k) * 0.448 / 86400.0; }

std::int64_t TimeToDataBlockNumber(TDateTime t) { return RoundHalfEven(t / kBlockDays); }

}  // namespace orb
