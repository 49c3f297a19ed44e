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
    : fFiles(Files), fRanges(std::move(Ranges)), fRead(Read ? Read : &ReadFromSet), fSlots(std::max<std::size_t>(Slots, 2)) {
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
  for (std::size_t r = 0; r < fRanges.size(); ++r) {
    for (std::int64_t k = fRanges[r].First; k <= fRanges[r].Last; ++k) {
      TSlot* s;
      {
        std::unique_lock l(fLock);
        if (!fStop && fWritten - fReleased == n) {
          // Full: wait until half the ring is free, so that the two sides
          // do not wake each other for every block.
          fReaderWaits = true;
          fWritable.wait(l, [&] { return fStop || fWritten - fReleased <= n / 2; });
          fReaderWaits = false;
        }
        if (fStop) return;
        s = &fSlots[fWritten % n];
      }
      // The slot is the reader's alone until it is counted as written.
      s->Range = r;
      s->Index = k;
      s->Error = nullptr;
      try {
        fRead(fFiles, k, *s->Block);
      } catch (...) {
        s->Error = std::current_exception();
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
    if (fReaderWaits && fWritten - fReleased <= n / 2) fWritable.notify_one();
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
