// Reading a trip's data blocks ahead of the one who processes them.
//
// The trip loader walks known ranges of data blocks in order and spends most
// of its time on each block after reading it. TORBBlockReadAhead reads the
// blocks of those ranges on a thread of its own into a small ring, so that
// reading overlaps the processing:
//
//   TORBBlockReadAhead ahead(files, {{0, 99}, {100, 250}});
//   for (k = 0; k <= 99; ++k) Use(*ahead.Get(0, k));   // then range 1 ...
//
// While it reads, nobody else reads the file set (its files keep state while
// reading); Stop ends the reading for good, after which the caller reads the
// set itself. Get returns null where the caller leaves the sequence (a block
// not next in it); the reading then stops. A block that could not be read
// hands its error to Get; the reading goes on with the next range (a caller
// drops a range at its first error). The block Get returned stays valid up
// to the next Get.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "links/orb_file_records.h"

namespace orb {

class TORBFiles;

class TORBBlockReadAhead {
 public:
  // Blocks First..Last (both inclusive) of the trip's data blocks.
  struct TRange {
    std::int64_t First = 0, Last = -1;
  };
  // How a block is read (the set's GetBlock unless a test gives another:
  // the set itself reads a block's tail and the next block's head at once,
  // GetBlockInTurn). A ring holds at least 3 slots.
  using TReadBlock = void (*)(TORBFiles& Files, std::int64_t Index, TORBDataBlockTm& Block);

  TORBBlockReadAhead(TORBFiles& Files, std::vector<TRange> Ranges, std::size_t Slots = 16, TReadBlock Read = nullptr);
  ~TORBBlockReadAhead();
  TORBBlockReadAhead(const TORBBlockReadAhead&) = delete;
  TORBBlockReadAhead& operator=(const TORBBlockReadAhead&) = delete;

  // Block Index of range Range, when it is the next the sequence holds at or
  // after them (blocks of earlier ranges, or of the same range before Index,
  // are passed over); rethrows what reading it threw. Null otherwise, and
  // the reading stops.
  const TORBDataBlockTm* Get(std::size_t Range, std::int64_t Index);
  // Ends the reading (waits for the thread); Get returns null from then on.
  void Stop();

 private:
  struct TSlot {
    TORBDataBlockTm* Block = nullptr;  // in fBlocks
    std::size_t Range = 0;
    std::int64_t Index = 0;
    std::exception_ptr Error;
  };
  void Run();
  // Blocks read in one batch at most.
  static constexpr std::size_t kBatchBlocks = 8;

  TORBFiles& fFiles;
  const std::vector<TRange> fRanges;
  const TReadBlock fRead;
  // The slots' blocks, zero as the caller's own block is (the parts a
  // reader leaves out, the oscillograms, read as zero) and in pages of their
  // own: the parts never read are never mapped in.
  struct TFreeBlocks {
    void operator()(TORBDataBlockTm* p) const;
  };
  std::unique_ptr<TORBDataBlockTm[], TFreeBlocks> fBlocks;
  std::vector<TSlot> fSlots;
  std::mutex fLock;
  std::condition_variable fReadable, fWritable;
  // Slots written and slots given back (taken, and the one Get returned
  // last released by the next Get), as running counts; the reader ends with
  // fDone.
  std::uint64_t fWritten = 0, fReleased = 0;
  bool fDone = false, fStop = false, fHolding = false, fReaderWaits = false;
  std::thread fThread;
};

}  // namespace orb
