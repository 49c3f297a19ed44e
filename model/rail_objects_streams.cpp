#include "model/rail_objects_streams.h"

#include <mutex>

#include "model/rail_objects.h"
#include "platform/component_stream.h"

namespace orb {

// The classes in the order the catalogue's unit has always registered them.
void RegisterRailObjectClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterClass<TBranchLine>("TBranchLine");
    RegisterClass<TStation>("TStation");
    RegisterClass<THaul>("THaul");
    RegisterClass<THaulWay>("THaulWay");
    RegisterClass<TBlock>("TBlock");
    RegisterClass<TTranslation>("TTranslation");
    RegisterClass<TJTC>("TJTC");
    RegisterClass<TTC>("TTC");
    RegisterClass<TSaut>("TSaut");
    RegisterClass<TOtherObject>("TOtherObject");
    RegisterClass<TBlockResults>("TBlockResults");
    RegisterClass<TALSNResults>("TALSNResults");
    RegisterClass<TALSENResults>("TALSENResults");
    RegisterClass<TJTCResults>("TJTCResults");
    RegisterClass<TSAUTResults>("TSAUTResults");
    RegisterClass<TJoint>("TJoint");
    RegisterClass<TKPTChange>("TKPTChange");
    RegisterClass<TOrdinJump>("TOrdinJump");
    RegisterClass<TALSNFall>("TALSNFall");
    RegisterClass<TNodesDirection>("TNodesDirection");
    RegisterClass<TKilometer>("TKilometer");
    RegisterClass<TBranchNode>("TBranchNode");
  });
}

}  // namespace orb
