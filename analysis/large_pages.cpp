#include "analysis/large_pages.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace orb::analysis {

namespace {

constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;

}  // namespace

void MapForWriting(const void* Data, std::size_t Bytes) {
  static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto from = reinterpret_cast<std::uintptr_t>(Data) & ~(page - 1);
  const auto to = reinterpret_cast<std::uintptr_t>(Data) + Bytes;
  if (Bytes > 0) madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
}

void AdviseLargePages(const void* Data, std::size_t Bytes) {
  const auto from = (reinterpret_cast<std::uintptr_t>(Data) + kLargePage - 1) & ~(kLargePage - 1);
  const auto to = (reinterpret_cast<std::uintptr_t>(Data) + Bytes) & ~(kLargePage - 1);
  // Only advice: where the system has no large pages the block keeps small ones.
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

void KeepLargeBlocksApart() {
#ifdef M_MMAP_THRESHOLD
  static const bool once = [] { return mallopt(M_MMAP_THRESHOLD, 128 * 1024) == 1; }();
  (void)once;
#endif
}

void* AllocateLargePaged(std::size_t Bytes) {
  if (Bytes < kLargePage) return std::malloc(Bytes);
  void* p = nullptr;
  if (posix_memalign(&p, kLargePage, Bytes) != 0) return nullptr;
  AdviseLargePages(p, Bytes);
  return p;
}

TPageMapper::TPageMapper() = default;

TPageMapper::~TPageMapper() {
  {
    std::lock_guard l(fLock);
    fStop = true;
  }
  fWork.notify_one();
  if (fThread.joinable()) fThread.join();
}

void TPageMapper::Map(const void* Data, std::size_t Bytes) {
  // Less than a large page the loop maps as it goes, sooner than a thread
  // could be started for it: the thread comes with the first larger room.
  if (Bytes < kLargePage) return;
  {
    std::lock_guard l(fLock);
    fQueue.emplace_back(Data, Bytes);
    if (!fThread.joinable()) fThread = std::thread([this] { Run(); });
  }
  fWork.notify_one();
}

void TPageMapper::Run() {
  std::unique_lock l(fLock);
  for (;;) {
    fWork.wait(l, [&] { return fStop || !fQueue.empty(); });
    if (fStop) return;
    const auto [data, bytes] = fQueue.front();
    fQueue.erase(fQueue.begin());
    l.unlock();
    MapForWriting(data, bytes);
    l.lock();
  }
}

}  // namespace orb::analysis
