// A set of the values of an enumeration whose values are small bit numbers.
#pragma once

#include <cstdint>

namespace orb {

// Bit n of Bits stands for the value n of Enum. Storage fixes the size of the
// set where it is kept (settings, journals, messages), Initial the values a
// new set holds.
template <typename Enum, typename Storage = std::uint8_t, Storage Initial = 0>
struct TEnumBits {
  Storage Bits = Initial;

  static constexpr Storage Bit(Enum e) { return static_cast<Storage>(1u << e); }

  bool Contains(Enum e) const { return (Bits >> e) & 1u; }
  void Include(Enum e) { Bits = static_cast<Storage>(Bits | Bit(e)); }
  void Exclude(Enum e) { Bits = static_cast<Storage>(Bits & ~Bit(e)); }
  bool Empty() const { return Bits == 0; }
  void Clear() { Bits = 0; }
  bool operator==(const TEnumBits&) const = default;
};

}  // namespace orb
