// A value per enumerator, kept in a table in the enumeration's order.
#pragma once

#include <cstddef>
#include <iterator>

namespace orb {

// The table's entry of an enumerator; Other for a value outside the table.
template <class T, std::size_t N, class E>
constexpr T OfEnum(const T (&Table)[N], E Value, T Other) {
  const auto i = static_cast<std::size_t>(Value);
  return i < N ? Table[i] : Other;
}

}  // namespace orb
