// Four-character signatures: the 32-bit word whose bytes, in order, are the
// characters, as the host link's messages, the recording files and their
// blocks (and RIFF chunks) carry them.
#pragma once

#include <cstdint>

namespace orb {

constexpr std::uint32_t MakeSignature(char a, char b, char c, char d) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(a)) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b)) << 8) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(c)) << 16) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(d)) << 24);
}

// The signature of a four-character literal: Sig4("BDAT").
constexpr std::uint32_t Sig4(const char (&s)[5]) { return MakeSignature(s[0], s[1], s[2], s[3]); }

}  // namespace orb
