// The kinds of railway objects, the roles of a branch line, the model's
// exceptions and the names of every class of the railway-object family.
#pragma once

#include <cstdint>

#include "platform/enum_bits.h"
#include "platform/exception.h"

namespace orb {

// Object kinds. The values are stored in files and compared numerically
// (result parents, stream filters): the order is fixed.
enum TRailObjConst : std::uint8_t {
  rocNil = 0,
  rocBranch = 1,
  rocStation = 2,
  rocBranchNode = 3,
  rocHaul = 4,
  rocHaulWay = 5,
  rocBlock = 6,
  rocTC = 7,
  rocJTC = 8,
  rocTranslation = 9,
  rocSAUT = 10,
  rocOtherObject = 11,
  rocNodesDirection = 12,
  rocKilometer = 13,
  rocBlockResults = 14,
  rocALSNResults = 15,
  rocALSENResults = 16,
  rocJTCResults = 17,
  rocSAUTResults = 18,
  rocJoint = 19,
  rocKPTChange = 20,
  rocOrdinJump = 21,
  rocALSNFall = 22,
};
constexpr int kRailObjConstCount = 23;

// The three roles of a branch line.
enum TBranchType : std::uint8_t {
  brtpBranch = 0,   // a railway branch as stored in the database
  brtpRoute = 1,    // the stations and hauls a measurement run follows
  brtpSession = 2,  // a route with the block results measured on it
};

// A set of branch roles.
using TBranchTypes = TEnumSet<TBranchType>;

// The model's failures (Russian texts).
class ERailObjError : public Exception {
 public:
  using Exception::Exception;
};

// A bad ordinate given for an object.
class EIncorrectObjOrdin : public ERailObjError {
 public:
  using ERailObjError::ERailObjError;
};

// The railway-object family.
class TRailObject;
class TBranchLine;
class TStation;
class TBranchNode;
class THaul;
class TWay;
class THaulWay;
class TBlock;
class TTC;
class TJTC;
class TTranslation;
class TSaut;
class TOtherObject;
class TNodesDirection;
class TKilometer;
class TBlockResults;
class TALSNResults;
class TALSENResults;
class TJTCResults;
class TSAUTResults;
class TJoint;
class TKPTChange;
class TOrdinJump;
class TALSNFall;

// The records of the kinds (their Params).
struct TBranchParams;
struct TRouteParams;
struct TSessionParams;
struct TStationParams;
struct TBranchNodeParams;
struct TNodesDirectionParams;
struct TKilometerParams;
struct THaulParams;
struct THaulWayParams;
struct TBlockParams;
struct TTranslationParams;
struct TTCParams;
struct TJTCParams;
struct TSautParams;
struct TOtherObjectParams;
struct TBlockResultsParams;

// The route trace of a branch line.
struct TRouteSector;
class TRouteSectors;
class TRouteKilometres;

// The parameter-pattern catalogue.
class TORBPrmPatterns;
class TParamPatterns;

}  // namespace orb
