#include "links/orb_file_records.h"

#include <cstring>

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

void EncodeHeader(const TORBHeaderBlock& h, std::span<std::uint8_t, kORBHeaderSize> out) {
  PutLE(out, 0, h.Signature);
  PutLE(out, 4, h.DspVers);
  PutLE(out, 8, h.HostVers);
  PutLE(out, 12, h.TermVers);
  PutLE(out, 16, h.StartTime);
  PutLE(out, 24, h.StartOrdin);
  std::memcpy(out.data() + 32, h.FileName.data(), h.FileName.size());
  PutLE(out, 64, h.BlockSize);
  PutLE(out, 68, h.Offset);
}

TORBHeaderBlock DecodeHeader(std::span<const std::uint8_t, kORBHeaderSize> in) {
  TORBHeaderBlock h;
  h.Signature = GetLE<std::uint32_t>(in, 0);
  h.DspVers = GetLE<std::uint32_t>(in, 4);
  h.HostVers = GetLE<std::uint32_t>(in, 8);
  h.TermVers = GetLE<std::uint32_t>(in, 12);
  h.StartTime = GetLE<double>(in, 16);
  h.StartOrdin = GetLE<double>(in, 24);
  std::memcpy(h.FileName.data(), in.data() + 32, h.FileName.size());
  h.BlockSize = GetLE<std::uint32_t>(in, 64);
  h.Offset = GetLE<std::uint32_t>(in, 68);
  return h;
}

void EncodeExtraHeader(const TORBExtraHeaderBlock& h, std::span<std::uint8_t, kORBExtraHeaderSize> out) {
  std::memcpy(out.data(), h.TypeLocomotive.data(), h.TypeLocomotive.size());
  PutLE(out, 33, h.NumTrain);
  PutLE(out, 37, h.SelectModesORB);
  PutLE(out, 41, h.AltitudeRight);
  PutLE(out, 45, h.AltitudeLeft);
}

TORBExtraHeaderBlock DecodeExtraHeader(std::span<const std::uint8_t, kORBExtraHeaderSize> in) {
  TORBExtraHeaderBlock h;
  std::memcpy(h.TypeLocomotive.data(), in.data(), h.TypeLocomotive.size());
  h.NumTrain = GetLE<std::uint32_t>(in, 33);
  h.SelectModesORB = GetLE<std::uint32_t>(in, 37);
  h.AltitudeRight = GetLE<std::uint32_t>(in, 41);
  h.AltitudeLeft = GetLE<std::uint32_t>(in, 45);
  return h;
}

std::string MarkerText(const TORBDataBlock& Block) {
  return ReadShortString(std::span<const std::uint8_t>(Block.Marker, sizeof Block.Marker));
}

void SetMarkerText(TORBDataBlock& Block, std::string_view utf8) {
  WriteShortString(std::span<std::uint8_t>(Block.Marker, sizeof Block.Marker), utf8);
}

void EncodeSetRecord(const TORBSetBlock_& s, std::span<std::uint8_t, kORBSetRecordSize> out) {
  PutLE(out, 0, s.Signature);
  PutLE(out, 4, s.Index);
  PutLE(out, 8, s.WheelDiametr);
  PutLE(out, 16, s.Num_ES);
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < 12; ++i) PutLE(out, 20 + (k * 12 + i) * 8, s.CalibrCoeff[k][i]);
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < 8; ++i) PutLE(out, 212 + (k * 8 + i) * 8, s.CalibrCoeff_DMP[k][i]);
  PutLE(out, 340, s.Direction);
  PutLE(out, 344, s.TypeWagon);
  PutLE(out, 348, s.OffsetKPI);
  PutLE(out, 356, s.StartOrdin);
  PutLE(out, 364, s.ResolutionStenvar);
  PutLE(out, 372, s.WorkChannel);
  PutLE(out, 376, s.TypeAntenna);
}

TORBSetBlock_ DecodeSetRecord(std::span<const std::uint8_t, kORBSetRecordSize> in) {
  TORBSetBlock_ s;
  s.Signature = GetLE<std::uint32_t>(in, 0);
  s.Index = GetLE<std::uint32_t>(in, 4);
  s.WheelDiametr = GetLE<double>(in, 8);
  s.Num_ES = GetLE<std::uint32_t>(in, 16);
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < 12; ++i) s.CalibrCoeff[k][i] = GetLE<double>(in, 20 + (k * 12 + i) * 8);
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < 8; ++i) s.CalibrCoeff_DMP[k][i] = GetLE<double>(in, 212 + (k * 8 + i) * 8);
  s.Direction = GetLE<std::int32_t>(in, 340);
  s.TypeWagon = GetLE<std::uint32_t>(in, 344);
  s.OffsetKPI = GetLE<double>(in, 348);
  s.StartOrdin = GetLE<double>(in, 356);
  s.ResolutionStenvar = GetLE<double>(in, 364);
  s.WorkChannel = GetLE<std::uint32_t>(in, 372);
  s.TypeAntenna = GetLE<std::uint32_t>(in, 376);
  return s;
}

namespace {
constexpr double kBlockDays = 0.448 / 86400.0;
}

TDateTime DataBlockNumberToTime(std::int64_t k) { return static_cast<double>(k) * 0.448 / 86400.0; }

std::int64_t TimeToDataBlockNumber(TDateTime t) { return RoundHalfEven(t / kBlockDays); }

}  // namespace orb
