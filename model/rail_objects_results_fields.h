// The measurement records (rail_objects_results_kinds.h): their fields, each
// described once (rail_objects_fields.h), and what tells the kinds apart. The
// kind's own key (the first field) is the objects' key and no column of the
// kind's database table.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "model/rail_objects_fields.h"
#include "model/rail_objects_results_kinds.h"

namespace orb {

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
  TParamTable<P> Fields;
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
