// A railway-object kind for tests of the base: any ObjType, two child lists,
// a settable begin and end distance.
#pragma once

#include <string>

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

}  // namespace orb::test
