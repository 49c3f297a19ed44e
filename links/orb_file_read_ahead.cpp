#include "links/orb_file_read_ahead.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

#include "links/orb_file.h"

namespace orb {

namespace {

static_assert(std::is_trivially_copyable_v<TORBDataBlockTm>, "a block lives in zeroed memory");

void ReadFromSet(TORBFiles& Files, std::int64_t Index, TORBDataBlockTm& Block) { Files.GetBlock(Index, Block); }

}  // namespace

TORBBlockReadAhead::TORBBlockReadAhead(TORBFiles& Files, std::vector<TRange> Ranges, std::size_t Slots, TReadBlock Read)
    : fFiles(Files), fRanges(std::move(Ranges)), fRead(Read ? Read : &ReadFromSet), fSlots(std::max<std::size_t>(Slots, 3)) {
  // One zeroed allocation for all: large enough to come in fresh pages,
  // which read as zero without being written.
  fBlocks.reset(static_cast<TORBDataBlockTm*>(std::calloc(fSlots.size(), sizeof(TORBDataBlockTm))));
  if (!fBlocks) throw std::bad_alloc();
  for (std::size_t i = 0; i < fSlots.size(); ++i) fSlots[i].Block = &fBlocks[i];
  fThread = std::thread([this] { Run(); });
}

void TORBBlockReadAhead::TFreeBlocks::operator()(TORBDataBlockTm* p) const { std::free(p); }

TORBBlockReadAhead::~TORBBlockReadAhead() { Stop(); }

void TORBBlockReadAhead::Stop() {
  {
    std::lock_guard l(fLock);
    fStop = true;
  }
  fWritable.notify_all();
  fReadable.notify_all();
  if (fThread.joinable()) fThread.join();
}

void TORBBlockReadAhead::Run() {
  const std::uint64_t n = fSlots.size();
  // Read by the set itself, a block's tail and the next block's head are
  // read at once where they lie side by side: the head goes into the next
  // slot, which the reader keeps free for it.
  const bool inTurn = fRead == &ReadFromSet;
  bool haveHead = false;  // the next slot's block holds its head
  for (std::size_t r = 0; r < fRanges.size(); ++r) {
    for (std::int64_t k = fRanges[r].First; k <= fRanges[r].Last; ++k) {
      TSlot* s;
      TSlot* next;
      {
        std::unique_lock l(fLock);
        if (!fStop && fWritten - fReleased >= n - 1) {
          // Full: wait until half the ring is free, so that the two sides
          // do not wake each other for every block.
          fReaderWaits = true;
          fWritable.wait(l, [&] { return fStop || fWritten - fReleased <= std::min(n / 2, n - 2); });
          fReaderWaits = false;
        }
        if (fStop) return;
        s = &fSlots[fWritten % n];
        next = &fSlots[(fWritten + 1) % n];
      }
      // The slot (and the next one) are the reader's alone until counted as
      // written.
      s->Range = r;
      s->Index = k;
      s->Error = nullptr;
      try {
        if (inTurn) {
          const std::int64_t following = k < fRanges[r].Last ? k + 1 : r + 1 < fRanges.size() ? fRanges[r + 1].First : -1;
          haveHead = fFiles.GetBlockInTurn(k, *s->Block, haveHead, following == k + 1 ? next->Block : nullptr);
        } else {
          fRead(fFiles, k, *s->Block);
        }
      } catch (...) {
        s->Error = std::current_exception();
        haveHead = false;
      }
      const bool failed = s->Error != nullptr;
      {
        std::lock_guard l(fLock);
        ++fWritten;
      }
      fReadable.notify_one();
      if (failed) break;
    }
  }
  {
    std::lock_guard l(fLock);
    fDone = true;
  }
  fReadable.notify_one();
}

const TORBDataBlockTm* TORBBlockReadAhead::Get(std::size_t Range, std::int64_t Index) {
  const std::uint64_t n = fSlots.size();
  std::unique_lock l(fLock);
  auto release = [&] {
    ++fReleased;
    if (fReaderWaits && fWritten - fReleased <= std::min(n / 2, n - 2)) fWritable.notify_one();
  };
  if (fHolding) {
    fHolding = false;
    release();
  }
  for (;;) {
    fReadable.wait(l, [&] { return fStop || fDone || fWritten > fReleased; });
    if (fStop || fWritten == fReleased) break;
    TSlot& s = fSlots[fReleased % n];
    if (s.Range < Range || (s.Range == Range && s.Index < Index)) {
      release();  // left behind by the caller
      continue;
    }
    if (s.Range != Range || s.Index != Index) break;
    if (s.Error) {
      std::exception_ptr e = std::exchange(s.Error, nullptr);
      release();
      std::rethrow_exception(e);
    }
    fHolding = true;
    return s.Block;
  }
  l.unlock();
  Stop();
  return nullptr;
}

}  // namespace orb
