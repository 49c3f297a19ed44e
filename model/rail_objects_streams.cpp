#include "model/rail_objects_streams.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "model/rail_objects.h"
#include "platform/component_stream.h"
#include "platform/file_operations.h"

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

// Writing a branch recalculates its trace afterwards; a blob is a copy of the
// branch as it stands, so the trace is left alone while it is written.
void TBranchLine::SaveToBlob(TBlob& Blob) {
  if (!Blob.PutSegment) throw ERailObjError("Не задана запись сегментов блоба");
  std::vector<std::uint8_t> binary;
  {
    struct Restore {
      TBranchLine& branch;
      bool needCalcLength;
      ~Restore() { branch.fNeedCalcLength = needCalcLength; }
    } restore{*this, fNeedCalcLength};
    fNeedCalcLength = false;
    binary = WriteComponentToBinary(this);
  }
  for (std::size_t pos = 0; pos < binary.size(); pos += kBlobSegmentSize) {
    std::size_t n = std::min(kBlobSegmentSize, binary.size() - pos);
    Blob.PutSegment(Blob, binary.data() + pos, static_cast<std::uint16_t>(n));
    ++Blob.SegCount;
    if (static_cast<std::int32_t>(n) > Blob.MaxSegLength) Blob.MaxSegLength = static_cast<std::int32_t>(n);
    Blob.TotalLength += static_cast<std::int64_t>(n);
  }
}

std::string SafeFileNamePart(std::string_view Name) {
  std::string out = ReplaceBadFileChars(Name);
  bool dotsOnly = true;
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 32) c = '_';
    if (c != '.') dotsOnly = false;
  }
  if (dotsOnly) out.assign(out.empty() ? 1 : out.size(), '_');
  return out;
}

}  // namespace orb
