/*
 * Packs a measurement selection into the words of a control block and reads such words back. Both
 * directions use the same two tables, so a SAUT carrier's bit and threshold word stay in step.
 * ControlWords only refers to its block, which must outlive it.
 */
#include "testing/signals/control_words.h"

#include <cstring>

namespace orb::signals {

namespace {

// Inf word of the SAUT threshold of carrier k (13, 19, 23, 27, 31 kHz).
constexpr int kHoldWord[5] = {14, 10, 11, 12, 13};
// Inf[0] bit that switches SAUT carrier k on.
constexpr int kSautBit[5] = {10, 5, 6, 7, 8};

bool Bit(std::uint32_t w, int b) { return ((w >> b) & 1u) != 0; }

}  // namespace

int ControlWords::ALSNCarrierHz(int coil) const {
  const std::uint32_t half = (b_.DSP_Part.Inf[0] >> (coil == PK2 ? 16 : 0)) & 0xFFFFu;
  // With several carrier bits set, the lowest frequency wins.
  if (Bit(half, 0)) return 25;
  if (Bit(half, 1)) return 50;
  if (Bit(half, 2)) return 75;
  return 0;
}

bool ControlWords::ALSENOn(int coil) const { return Bit(b_.DSP_Part.Inf[0], (coil == PK2 ? 16 : 0) + 4); }

bool ControlWords::SautCarrierOn(int k) const { return Bit(b_.DSP_Part.Inf[0], kSautBit[k]); }

bool ControlWords::SautCodeOn() const { return Bit(b_.DSP_Part.Inf[0], 9); }

bool ControlWords::SautRawOn() const { return Bit(b_.DSP_Part.Inf[0], 11); }

std::uint32_t ControlWords::SautHold(int k) const {
  const std::uint32_t v = b_.DSP_Part.Inf[kHoldWord[k]];
  return v != 0 ? v : kDefaultSautHold[k];
}

bool ControlWords::DMPHighResolution() const { return Bit(b_.SYN_Part.SynParams.CtrlWord, 5); }

bool ControlWords::DMPByTime() const { return Bit(b_.SYN_Part.SynParams.CtrlWord, 4); }

std::uint32_t MakeInf0(const ControlSettings& s) {
  std::uint32_t v = 0;
  switch (s.ALSNCarrierHz) {
    case 25: v |= 1u; break;
    case 50: v |= 2u; break;
    case 75: v |= 4u; break;
    default: break;
  }
  if (s.ALSEN) v |= 1u << 4;
  // Only the ALSN and ALS-EN bits move with the coil; the SAUT bits are added after the shift. For
  // PK2, 50 Hz and ALS-EN, 0x12 becomes 0x120000.
  std::uint32_t w = s.WorkCoil == PK2 ? (v << 16) : v;
  for (int k = 0; k < 5; ++k) {
    if (s.Saut[k]) w |= 1u << kSautBit[k];
  }
  if (s.SautCode) w |= 1u << 9;
  if (s.SautRaw) w |= 1u << 11;
  return w;
}

TFromTermData MakeControlBlock(const ControlSettings& s) {
  TFromTermData b;
  std::memset(&b, 0, sizeof b);
  b.DSP_Part.Inf[0] = MakeInf0(s);
  // A threshold of 0 cannot be passed on as such: SautHold reads it back as the carrier's default.
  for (int k = 0; k < 5; ++k) b.DSP_Part.Inf[kHoldWord[k]] = s.SautHold[k];
  b.DSP_Part.Inf[127] = s.Capturing ? 1u : 0u;
  std::uint32_t syn = 1u << 17;  // two sensor channels
  if (s.DMPHigh) syn |= 1u << 5;
  b.SYN_Part.SynParams.CtrlWord = syn;
  return b;
}

}  // namespace orb::signals
