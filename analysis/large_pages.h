// Memory for a loaded trip's long lists: large pages where the system has
// them, and pages mapped in ahead of the loop that fills them.
//
// A trip of some hours fills lists of tens of megabytes; touching them a
// small page at a time costs the loader more than some of its detectors.
// A long list therefore starts on a large page's border and asks for large
// pages, and the room the loader reserved is mapped in for writing on a
// thread of the mapper's own while the loop fills it (mapping a page in
// never changes what it holds, so the loop may write it meanwhile).
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace orb::analysis {

// Bytes for a block (released with free) that starts on a large page's
// border when it is large enough to fill some, with large pages asked for
// under the whole ones it fills.
void* AllocateLargePaged(std::size_t Bytes);
// Asks for large pages under the whole large pages inside Bytes at Data.
void AdviseLargePages(const void* Data, std::size_t Bytes);
// Maps in the pages of Bytes at Data for writing now, in one call, without
// touching what they hold (only a hint: where the system cannot, the pages
// come as they are written, one by one).
void MapForWriting(const void* Data, std::size_t Bytes);
// Blocks of the general allocator above 128 KiB come in pages of their own
// from now on, given back to the system when freed. (The allocator would
// otherwise raise that bound once such a block is freed, and a loaded trip's
// lists that grew or were given up would stay mapped in its heap.)
void KeepLargeBlocksApart();

// Maps in, on a thread of its own, the pages of the blocks it is given, in
// the order given; blocks under a large page are left to be mapped as they
// are written, and the thread starts with the first larger one. A block may go away meanwhile (a list that outgrew its
// room): mapping it in is then only wasted.
class TPageMapper {
 public:
  TPageMapper();
  ~TPageMapper();  // drops what is still to map, waits for the block at hand
  TPageMapper(const TPageMapper&) = delete;
  TPageMapper& operator=(const TPageMapper&) = delete;

  void Map(const void* Data, std::size_t Bytes);
  // A list's room beyond its values, up to Values values.
  template <class List>
  void MapRoom(const List& L, std::size_t Values) {
    const std::size_t to = std::min(Values, L.capacity());
    if (to > L.size())
      Map(L.data() + L.size(), (to - L.size()) * sizeof(typename List::value_type));
  }

 private:
  void Run();
  std::mutex fLock;
  std::condition_variable fWork;
  std::vector<std::pair<const void*, std::size_t>> fQueue;
  bool fStop = false;
  std::thread fThread;
};

// Room for Values values in all in L, so that reaching them moves none; with
// Pages, the room is mapped in ahead of the values.
template <class List>
void ReserveRoom(List& L, std::size_t Values, TPageMapper* Pages) {
  L.reserve(Values);
  if (Pages) Pages->MapRoom(L, Values);
}

}  // namespace orb::analysis
