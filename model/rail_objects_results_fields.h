// The fields of the measurement records (rail_objects_results_kinds.h), each
// described once: its key in the kind's parameter list, the member that holds
// it, the value a missing or malformed item reads as and the decimals a float
// is written with (the capacity for a text). The same key in capitals names
// the field's column in the kind's database table; the kind's own key (the
// first field) is the objects' key and no column.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "model/rail_objects_results_kinds.h"

namespace orb {

template <class P>
struct TResultField {
  const char* Key;
  std::variant<std::int32_t P::*, std::int16_t P::*, std::int64_t P::*, float P::*, std::string P::*> Member;
  double Default = 0;
  int Digits = 0;
};

// What tells the kinds apart besides their display lists.
template <class P>
struct TResultKindInfo {
  const char* NamePrefix;
  std::int32_t P::*Key;
  std::int32_t P::*Number;
  // The place of the measurement; nullptr: the measurement spans the pass of
  // its block result.
  float P::*Distance;
  // Subtracted from Distance for the begin (the size of an ordinate jump).
  float P::*Back;
  std::vector<TResultField<P>> Fields;
};

template <class P>
const TResultKindInfo<P>& KindInfo();
template <>
const TResultKindInfo<TALSNResultsParams>& KindInfo();
template <>
const TResultKindInfo<TALSENResultsParams>& KindInfo();
template <>
const TResultKindInfo<TJTCResultsParams>& KindInfo();
template <>
const TResultKindInfo<TSautResultsParams>& KindInfo();
template <>
const TResultKindInfo<TJointsParams>& KindInfo();
template <>
const TResultKindInfo<TKPTChangeParams>& KindInfo();
template <>
const TResultKindInfo<TOrdinJumpParams>& KindInfo();
template <>
const TResultKindInfo<TALSNFallParams>& KindInfo();

}  // namespace orb
