/*
 * Prepares the component streams for railway objects and writes a branch line into a database
 * blob. Registration gives the stream reader the classes it may create, and saving turns the whole
 * branch into bytes before cutting them into segments.
 */
#include "model/rail_objects_streams.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "model/rail_objects.h"
#include "platform/component_stream.h"

namespace orb {

// The classes in the order the catalogue's unit has always registered them.
void RegisterRailObjectClasses() {
  static std::once_flag once;
  // Concurrent callers wait here until the first has finished, so none returns with the registry
  // half filled.
  std::call_once(once, [] {
    // A reader finds the class by this text, so it has to stay the name that streams carry.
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

// The branch's binary stream form, handed over in segments of at most
// kBlobSegmentSize bytes; the blob's counters grow with every segment.
void TBranchLine::SaveToBlob(TBlob& Blob) {
  // Checked before anything is written, so a refused blob keeps its counters.
  if (!Blob.PutSegment) throw std::invalid_argument("TBranchLine::SaveToBlob: the blob has no PutSegment");
  std::vector<std::uint8_t> binary = WriteComponentToBinary(this);
  // 70000 bytes go out as 33170, 33170 and 3660. The segment limit must stay within 65535, because
  // the length is passed as 16 bits.
  for (std::size_t pos = 0; pos < binary.size(); pos += kBlobSegmentSize) {
    std::size_t n = std::min(kBlobSegmentSize, binary.size() - pos);
    Blob.PutSegment(Blob, binary.data() + pos, static_cast<std::uint16_t>(n));
    // Counted after the call, so a segment whose PutSegment throws is not included.
    ++Blob.SegCount;
    Blob.MaxSegLength = std::max(Blob.MaxSegLength, static_cast<std::int32_t>(n));
    Blob.TotalLength += static_cast<std::int64_t>(n);
  }
}

}  // namespace orb
