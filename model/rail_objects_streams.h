// Streams of railway objects: the classes a reader of branch, route, session
// and result streams knows.
//
// A branch line and its subtree, or one block result with its measurements,
// are written and read with the component streams of
// platform/component_stream.h: the binary form in database blobs, the text
// form in files (TRailObject::SaveToFile, TBranchLine::SaveToFile).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace orb {

// Registers the classes of railway-object streams by their names (TBranchLine,
// TStation, ... TBranchNode) with the component stream's class registry, so
// that a reader can create them. Only these classes; safe to call any number
// of times and from any thread.
void RegisterRailObjectClasses();

// Largest segment handed to a blob.
constexpr std::size_t kBlobSegmentSize = 33170;

// A database blob being written or read segment by segment
// (TBranchLine::SaveToBlob writes through PutSegment).
struct TBlob {
  // Reads the next segment into Buffer (at most BufferSize bytes); false at the end.
  std::function<bool(TBlob& Blob, std::uint8_t* Buffer, std::uint16_t BufferSize, std::uint16_t& SegmentLength)>
      GetSegment;
  void* Handle = nullptr;
  std::int32_t SegCount = 0;      // segments written so far
  std::int32_t MaxSegLength = 0;  // longest segment written
  std::int64_t TotalLength = 0;   // bytes written
  // Writes one segment of Length bytes.
  std::function<void(TBlob& Blob, const std::uint8_t* Buffer, std::uint16_t Length)> PutSegment;
};

}  // namespace orb
