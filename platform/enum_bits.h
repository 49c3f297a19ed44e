// A set of the values of an enumeration whose values are small bit numbers.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace orb {

// Bit n stands for the value n of E. The bit order is fixed: sets are kept as
// these bits in settings, journals, messages and reports. Storage fixes the
// size of the kept value, Initial the values a new set holds.
template <class E, class Storage = std::uint8_t, Storage Initial = 0>
class TEnumSet {
 public:
  constexpr TEnumSet() = default;
  constexpr TEnumSet(std::initializer_list<E> items) : bits_(0) {
    for (E e : items) Include(e);
  }
  constexpr bool Contains(E e) const { return (bits_ >> static_cast<unsigned>(e)) & 1u; }
  constexpr void Include(E e) { bits_ = static_cast<Storage>(bits_ | Bit(e)); }
  constexpr void Exclude(E e) { bits_ = static_cast<Storage>(bits_ & ~Bit(e)); }
  constexpr void Clear() { bits_ = 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr Storage Bits() const { return bits_; }
  static constexpr TEnumSet FromBits(Storage b) {
    TEnumSet s;
    s.bits_ = b;
    return s;
  }
  constexpr bool operator==(const TEnumSet&) const = default;

 private:
  static constexpr Storage Bit(E e) { return static_cast<Storage>(1u << static_cast<unsigned>(e)); }
  Storage bits_ = Initial;
};

}  // namespace orb
