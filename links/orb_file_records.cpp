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

void TORBHeaderBlock::SetFileNameText(std::string_view utf8) { WriteShortString(FileName, utf8); }

std::string TORBExtraHeaderBlock::TypeLocomotiveText() const { return ReadShortString(TypeLocomotive); }
void TORBExtraHeaderBlock::SetTypeLocomotiveText(std::string_view utf8) { WriteShortString(TypeLocomotive, utf8); }

namespace {

// Each stored record is described once, as its fields in their stored order;
// the encoder and the decoder walk the same description. The records are
// packed: a field starts where the one before it ends, an array is its
// elements one after another.
template <class F, class T>
constexpr void PackedField(F& f, std::size_t& off, T& v) {
  if constexpr (std::is_array_v<T>) {
    for (auto& e : v) PackedField(f, off, e);
  } else {
    f(off, v);
    off += sizeof v;
  }
}

// Hands each field to f with its byte offset; the record's stored size.
template <class F, class... T>
constexpr std::size_t PackedFields(F&& f, T&... fields) {
  std::size_t off = 0;
  (PackedField(f, off, fields), ...);
  return off;
}

constexpr auto kHeaderFields = [](auto& h, auto&& f) {
  return PackedFields(f, h.Signature, h.DspVers, h.HostVers, h.TermVers, h.StartTime, h.StartOrdin, h.FileName,
                      h.BlockSize, h.Offset);
};

constexpr auto kExtraHeaderFields = [](auto& h, auto&& f) {
  return PackedFields(f, h.TypeLocomotive, h.NumTrain, h.SelectModesORB, h.AltitudeRight, h.AltitudeLeft);
};

constexpr auto kSetRecordFields = [](auto& s, auto&& f) {
  return PackedFields(f, s.Signature, s.Index, s.WheelDiametr, s.Num_ES, s.CalibrCoeff, s.CalibrCoeff_DMP, s.Direction,
                      s.TypeWagon, s.OffsetKPI, s.StartOrdin, s.ResolutionStenvar, s.WorkChannel, s.TypeAntenna);
};

// The descriptions cover each record's stored bytes exactly.
constexpr auto kNoField = [](std::size_t, const auto&) {};
constexpr TORBHeaderBlock kBlankHeader{};
constexpr TORBExtraHeaderBlock kBlankExtraHeader{};
constexpr TORBSetBlock_ kBlankSetRecord{};
static_assert(kHeaderFields(kBlankHeader, kNoField) == kORBHeaderSize);
static_assert(kExtraHeaderFields(kBlankExtraHeader, kNoField) == kORBExtraHeaderSize);
static_assert(kSetRecordFields(kBlankSetRecord, kNoField) == kORBSetRecordSize);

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

// The record of type R that Fields describes, read from its bytes.
template <class R, class Fields>
R Decoded(std::span<const std::uint8_t> in, Fields fields) {
  R r;
  fields(r, FieldReader{in});
  return r;
}

}  // namespace

void EncodeHeader(const TORBHeaderBlock& h, std::span<std::uint8_t, kORBHeaderSize> out) {
  kHeaderFields(h, FieldWriter{out});
}

TORBHeaderBlock DecodeHeader(std::span<const std::uint8_t, kORBHeaderSize> in) {
  return Decoded<TORBHeaderBlock>(in, kHeaderFields);
}

void EncodeExtraHeader(const TORBExtraHeaderBlock& h, std::span<std::uint8_t, kORBExtraHeaderSize> out) {
  kExtraHeaderFields(h, FieldWriter{out});
}

TORBExtraHeaderBlock DecodeExtraHeader(std::span<const std::uint8_t, kORBExtraHeaderSize> in) {
  return Decoded<TORBExtraHeaderBlock>(in, kExtraHeaderFields);
}

std::string MarkerText(const TORBDataBlock& Block) {
  return ReadShortString(std::span<const std::uint8_t>(Block.Marker, sizeof Block.Marker));
}

void SetMarkerText(TORBDataBlock& Block, std::string_view utf8) {
  WriteShortString(std::span<std::uint8_t>(Block.Marker, sizeof Block.Marker), utf8);
}

void EncodeSetRecord(const TORBSetBlock_& s, std::span<std::uint8_t, kORBSetRecordSize> out) {
  kSetRecordFields(s, FieldWriter{out});
}

TORBSetBlock_ DecodeSetRecord(std::span<const std::uint8_t, kORBSetRecordSize> in) {
  return Decoded<TORBSetBlock_>(in, kSetRecordFields);
}

namespace {
constexpr double kBlockDays = 0.448 / 86400.0;
}

TDateTime DataBlockNumberToTime(std::int64_t k) { return static_cast<double>(k) * 0.448 / 86400.0; }

std::int64_t TimeToDataBlockNumber(TDateTime t) { return RoundHalfEven(t / kBlockDays); }

}  // namespace orb
