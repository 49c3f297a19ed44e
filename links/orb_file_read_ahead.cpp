#include "links/orb_file_read_ahead.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

#include "links/orb_file.h"
#include "links/orb_file_io.h"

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
  // slot, which the reader keeps free for it. Such reads of several blocks
  // in a row go to the system in one batch where it takes batches.
  const bool inTurn = fRead == &ReadFromSet;
  std::uint64_t total = 0;
  for (const TRange& r : fRanges) total += static_cast<std::uint64_t>(std::max<std::int64_t>(r.Last - r.First + 1, 0));
  // Blocks no more than one batch are read one by one: setting a batch up
  // would cost more than it saves.
  std::unique_ptr<fileio::TBatchReader> batch;
  if (inTurn && total > kBatchBlocks) {
    batch = std::make_unique<fileio::TBatchReader>(static_cast<unsigned>(kBatchBlocks));
    if (!batch->Batched()) batch.reset();
  }
  std::vector<fileio::TBatchReader::TRead> reads(batch ? kBatchBlocks : 0);
  bool haveHead = false;  // the next slot's block holds its head
  // The block after block K of range R in the sequence (R past the last
  // range at the end).
  auto following = [&](std::size_t R, std::int64_t K) -> std::pair<std::size_t, std::int64_t> {
    if (K < fRanges[R].Last) return {R, K + 1};
    return {R + 1, R + 1 < fRanges.size() ? fRanges[R + 1].First : 0};
  };
  std::size_t r = 0;
  std::int64_t k = fRanges.empty() ? 0 : fRanges[0].First;
  while (r < fRanges.size()) {
    std::uint64_t free;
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
      free = n - (fWritten - fReleased);
    }
    // The slots from fWritten on are the reader's alone until counted as
    // written (one of them kept for the head of the block after them).
    const std::uint64_t first = fWritten;
    std::size_t count = 0;
    if (batch && haveHead) {
      // Blocks in a row whose rests lie in files read in turn.
      const std::size_t most = static_cast<std::size_t>(std::min<std::uint64_t>(kBatchBlocks, free - 1));
      std::size_t br = r;
      std::int64_t bk = k;
      while (count < most && br < fRanges.size()) {
        int fd = -1;
        std::int64_t offset = 0;
        bool nextFollows = false;
        if (!fFiles.RestPlace(bk, fd, offset, nextFollows)) break;
        const auto [nr, nk] = following(br, bk);
        const bool withNext = nextFollows && nr < fRanges.size() && nk == bk + 1;
        fileio::TBatchReader::TRead& read = reads[count];
        TORBDataBlock& block = fSlots[(first + count) % n].Block->Data;
        read.Fd = fd;
        read.Offset = offset;
        read.Parts[0] = {reinterpret_cast<std::uint8_t*>(&block) + kSynPartOffset, kShortTailSize};
        read.Parts[1] = {withNext ? static_cast<void*>(&fSlots[(first + count + 1) % n].Block->Data) : nullptr,
                         kShortHeadSize};
        read.Count = withNext ? 2 : 1;
        TSlot& s = fSlots[(first + count) % n];
        s.Range = br;
        s.Index = bk;
        s.Error = nullptr;
        ++count;
        if (!withNext) break;
        br = nr;
        bk = nk;
      }
      if (count > 0) batch->Run(reads.data(), count);
    }
    std::size_t good = 0;
    bool failed = false;
    if (count > 0) {
      // The blocks read whole, each with the head before it a data block's
      // (what GetDataBlock checks before it reads a block's rest); the
      // first that is not is read again alone below.
      haveHead = true;
      for (; good < count; ++good) {
        const fileio::TBatchReader::TRead& read = reads[good];
        TSlot& s = fSlots[(first + good) % n];
        const std::int64_t whole = static_cast<std::int64_t>(kShortTailSize) + (read.Count == 2 ? kShortHeadSize : 0);
        if (!haveHead || BlockKindOf(s.Block->Data.Signature) != TORBBlockKind::Data || read.Got != whole) break;
        s.Block->Time = DataBlockNumberToTime(s.Index);
        haveHead = read.Count == 2;
      }
      if (good > 0) {
        const TSlot& last = fSlots[(first + good - 1) % n];
        std::tie(r, k) = following(last.Range, last.Index);
      }
      if (good < count) haveHead = false;
    }
    if (good == 0) {
      // One block alone.
      TSlot& s = fSlots[first % n];
      s.Range = r;
      s.Index = k;
      s.Error = nullptr;
      try {
        if (inTurn) {
          const auto [nr, nk] = following(r, k);
          haveHead = fFiles.GetBlockInTurn(k, *s.Block, haveHead && count == 0,
                                           nr < fRanges.size() && nk == k + 1 ? fSlots[(first + 1) % n].Block : nullptr);
        } else {
          fRead(fFiles, k, *s.Block);
        }
      } catch (...) {
        s.Error = std::current_exception();
        haveHead = false;
      }
      failed = s.Error != nullptr;
      good = 1;
      // After a failure the reading goes on with the next range.
      if (failed) std::tie(r, k) = std::pair<std::size_t, std::int64_t>{r + 1, r + 1 < fRanges.size() ? fRanges[r + 1].First : 0};
      else std::tie(r, k) = following(r, k);
    }
    {
      std::lock_guard l(fLock);
      fWritten += good;
    }
    fReadable.notify_one();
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
