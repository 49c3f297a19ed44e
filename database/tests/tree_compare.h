// Two trees of railway objects compared object by object: kinds, names and
// parameter lists, child by child in list order.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "model/rail_objects.h"
#include "platform/string_list.h"

namespace orb::dbtest {

// A parameter list without the items of the given keys.
inline std::string WithoutItems(const std::string& list, const std::set<std::string>& keys) {
  if (keys.empty()) return list;
  std::vector<std::string> kept;
  for (const std::string& item : ParseDelimitedText(list, ';', '"', false))
    if (!keys.count(item.substr(0, item.find('=')))) kept.push_back(item);
  return ComposeDelimitedText(kept, ';', '"', false);
}

// The keys the database gives out (a file and its copy in the database differ in them).
inline const std::set<std::string>& DatabaseKeys() {
  static const std::set<std::string> keys{
      "branch_key",   "stn_key",      "node_key", "haul_key",  "even_node_key",  "odd_node_key",  "even_haul_key",
      "odd_haul_key", "haul_way_key", "way_key",  "block_key", "even_block_key", "odd_block_key", "transl_key",
      "jtc_key",      "saut_key",     "parent_key", "obj_key", "dir_key",        "km_key",        "odd_node",
      "even_node",    "cod"};
  return keys;
}

inline void ExpectSameTree(const TRailObject& a, const TRailObject& b, const std::set<std::string>& ignored = {},
                           const std::string& path = "") {
  SCOPED_TRACE(path + "/" + a.ObjName());
  EXPECT_EQ(a.ClassName(), b.ClassName());
  if (a.ObjType() != rocBranch) {
    EXPECT_EQ(a.ObjName(), b.ObjName());
  }
  EXPECT_EQ(WithoutItems(a.ParamsList(), ignored), WithoutItems(b.ParamsList(), ignored));
  ASSERT_EQ(a.RailObjectsCount(), b.RailObjectsCount());
  for (int i = 0; i < a.RailObjectsCount(); ++i)
    ExpectSameTree(*a.GetRailObject(i), *b.GetRailObject(i), ignored, path + "/" + a.ObjName());
}

}  // namespace orb::dbtest
