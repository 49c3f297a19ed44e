/*
 * Packs mode words for the joint-detector interface and unpacks its status words by shift and
 * mask. Both unpackers share UnpackCommon for bits 0..12 and differ in the upper half.
 */
#include "processing/frame_records.h"

namespace orb {

namespace {

bool Bit(std::uint32_t v, int bit) { return ((v >> bit) & 1u) != 0; }

// Bits 0..12 shared by both interface versions.
void UnpackCommon(std::uint32_t Status, TJLS2_Inf& Inf) {
  Inf.ORB_JST_Type = Status & 0x0Fu;
  Inf.JLS2STResult.ST = Bit(Status, 4);
  Inf.JLS2STResult.LeftAM = Bit(Status, 5);
  Inf.JLS2STResult.RightAM = Bit(Status, 6);
  Inf.JLS2STResult.LeftKPI = Bit(Status, 7);
  Inf.JLS2STResult.RightKPI = Bit(Status, 8);
  Inf.JLS2STResult.UOR = Bit(Status, 9);
  Inf.JLS2STResult.ChangeBoostUOR = Bit(Status, 11);
  Inf.JLS2STResult.Connected = Bit(Status, 12);
}

}  // namespace

// No masking: a Mode above 0xFFFF would spill into the Boost bits.
std::uint32_t PackUORMode(const TUORMode& Mode) { return Mode.Mode | (Mode.Boost << 16); }

std::uint32_t PackUORMode3(const TUORMode3& Mode) { return Mode.Boost | (Mode.FrqIndex << 16); }

void UnpackUORStatus(std::uint32_t Status, TJLS2_Inf& Inf) {
  UnpackCommon(Status, Inf);
  Inf.Boost_UOR = Status >> 16;
}

void UnpackUORStatus25(std::uint32_t Status, TJLS2_Inf& Inf) {
  UnpackCommon(Status, Inf);
  // For 0x00650000 the upper half is 0x65, giving boost 5 and frequency index 3.
  Inf.Boost_UOR = (Status >> 16) & 0x1Fu;
  Inf.Freq_UOR = Status >> 21;
}

}  // namespace orb
