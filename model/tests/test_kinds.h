// A railway-object kind for tests of the base: any ObjType, two child lists,
// a settable begin and end distance.
#pragma once

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "model/rail_objects.h"

namespace orb::test {

class TTestKind : public TRailObject {
 public:
  TTestKind(TComponent* owner, TRailObjConst kind, TRailObject* parent = nullptr) : TRailObject(owner, kind) {
    SetParent(parent);
    RegisterList(&First);
    RegisterList(&Second);
  }
  std::string ClassName() const override { return "TTestKind"; }

  void ParamsListToParams() override { Value = GetOwnParamValue("value"); }
  void ParamsToParamsList() override { SetParamsList("value=" + Value); }
  void SetObjNameAndKey() override {}
  double GetBeginDistance() const override { return Begin; }
  double GetEndDistance() const override { return End; }
  std::string ParamStrings() const override { return {}; }

  // Sets the component name without the automatic naming.
  void ForceName(const std::string& name) { RenameComponent(this, name); }
  static void ForceName(TComponent* c, const std::string& name) { RenameComponent(c, name); }

  TRailObjList First, Second;
  std::string Value;
  double Begin = 0, End = 0;
};

// Restores the program's pattern catalogue with the start-up notations.
struct PatternsGuard {
  PatternsGuard(TOrdinType o = ordntpSCB, TGeoType g = geotpGrad) { InitORBPrmPatterns(o, g); }
  ~PatternsGuard() { InitORBPrmPatterns(ordntpSCB, geotpGrad); }
};

// The current objects a check expects of a branch line after it refreshed
// them from an object; what a check leaves unset is not looked at.
struct TExpectedCurrents {
  std::optional<const TRailObject*> Station{}, Haul{}, Way{}, Block{}, TC{}, Trace{}, Results{};
  std::optional<int> Prev{};  // the previous way number RefreshCurrents hands back
};

// Refreshes the branch line's current objects from Object and checks them.
inline void RefreshAndExpect(TBranchLine& Branch, TRailObject* Object, int& Prev, const TExpectedCurrents& e) {
  Branch.RefreshCurrents(Object, Prev, false);
  auto check = [](const char* what, const std::optional<const TRailObject*>& want, const TRailObject* got) {
    if (want) { EXPECT_EQ(got, *want) << "current " << what; }
  };
  check("station", e.Station, Branch.CurrentStation());
  check("haul", e.Haul, Branch.CurrentHaulObject());
  check("way", e.Way, Branch.CurrentWayObject());
  check("block section", e.Block, Branch.CurrentBlockObject());
  check("circuit", e.TC, Branch.CurrentTC());
  check("trace object", e.Trace, Branch.CurrentTraceObject());
  check("results", e.Results, Branch.CurrentResults());
  if (e.Prev) { EXPECT_EQ(Prev, *e.Prev) << "previous way number"; }
}

}  // namespace orb::test
