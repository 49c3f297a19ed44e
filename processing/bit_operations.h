// Bit helpers for the status and control words (bit 0 = least significant).
#pragma once

#include <cstdint>
#include <string>

#include "platform/exception.h"

namespace orb {

// True when bit number Bit (0..31) of Value is 1.
inline bool BitIsSet(std::uint32_t Value, int Bit) {
  if (Bit < 0 || Bit > 31) throw ERangeError("bit number out of range: " + std::to_string(Bit));
  return ((Value >> Bit) & 1u) != 0;
}

// Sets bit number Bit (0..31) of Word when Value is 1 and clears it for any
// other Value.
inline void SetBit(int Bit, std::uint8_t Value, std::uint32_t& Word) {
  if (Bit < 0 || Bit > 31) throw ERangeError("bit number out of range: " + std::to_string(Bit));
  if (Value == 1) {
    Word |= (1u << Bit);
  } else {
    Word &= ~(1u << Bit);
  }
}

}  // namespace orb
