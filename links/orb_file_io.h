// Small POSIX file helpers shared by the recording files and the raw signal
// files: whole reads and writes at 64-bit offsets that report failures with
// the file's name as EORBFileIOError. The owned descriptor is
// platform/unique_fd.h's; paths, names, masks, sorted listings and free file
// names come from platform/file_operations.h.
#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exception.h"
#include "platform/file_operations.h"
#include "platform/unique_fd.h"

namespace orb {

// A failure of the operating system on a recording or raw signal file.
class EORBFileIOError : public Exception {
 public:
  using Exception::Exception;
};

namespace fileio {

// The descriptor of an open recording or raw signal file.
using TFileHandle = UniqueFd;

// The operating system's text for an error number, with the number.
std::string SystemErrorText(int err);

// The entries of a trip folder named as recordings (*.orb, *.orb0) that are
// no files (a folder, a named pipe, a device, a link to nothing): one note
// each, naming the entry and what it is, in name order.
std::vector<std::string> NonFileRecordingNotes(const std::string& dir);

// Reads exactly n bytes at offset off; EORBFileIOError on an error or when the
// file ends first.
void PReadExact(int fd, void* buf, std::size_t n, std::int64_t off, const std::string& name);
// Reads up to n bytes at off; the number read (less only at the end of the file).
std::size_t PReadUpTo(int fd, void* buf, std::size_t n, std::int64_t off, const std::string& name);
// Reads two pieces of consecutive file bytes into two places in memory with
// one call (a short recording block into its full layout).
void PReadExact2(int fd, void* buf1, std::size_t n1, void* buf2, std::size_t n2, std::int64_t off,
                 const std::string& name);

// The same in one call of the system, without retrying: true when it read
// both pieces whole; false after an error or a short read (what either
// place holds is then not to be relied on).
bool PReadBothAtOnce(int fd, void* buf1, std::size_t n1, void* buf2, std::size_t n2, std::int64_t off);

// Many reads handed to the system at once: a queue of the process's own
// (Linux io_uring) where the system offers one, read by read otherwise. A
// read of tens of thousands of small pieces (a recording's block heads)
// then costs the system a call per batch instead of one per piece.
class TBatchReader {
 public:
  // Consecutive bytes of a file at Offset into up to two places; Got
  // receives the bytes read, or -errno.
  struct TRead {
    int Fd = -1;
    std::int64_t Offset = 0;
    struct iovec Parts[2] = {};
    int Count = 1;
    std::int64_t Got = 0;
  };
  explicit TBatchReader(unsigned Depth = 256);
  ~TBatchReader();
  TBatchReader(const TBatchReader&) = delete;
  TBatchReader& operator=(const TBatchReader&) = delete;
  // Whether the reads go to the system in batches.
  bool Batched() const { return fRing >= 0; }
  // Every read of Reads, the whole batch read when this returns.
  void Run(TRead* Reads, std::size_t Count);

 private:
  bool RunBatch(TRead* Reads, std::size_t Count);
  void Close();
  int fRing = -1;
  unsigned fDepth = 0;
  void* fSqMap = nullptr;
  std::size_t fSqMapSize = 0;
  void* fCqMap = nullptr;
  std::size_t fCqMapSize = 0;
  void* fSqes = nullptr;
  std::size_t fSqesSize = 0;
  unsigned *fSqHead = nullptr, *fSqTail = nullptr, *fSqMask = nullptr, *fSqArray = nullptr;
  unsigned *fCqHead = nullptr, *fCqTail = nullptr, *fCqMask = nullptr;
  void* fCqes = nullptr;
};

// Writes the pieces at offset off, all of them or nothing: when the system
// refuses a part (disk full, size limit) the file is cut back to its previous
// size oldSize and EORBFileIOError is raised. The file then holds exactly what it
// held before the call.
struct TWritePiece {
  const void* data;
  std::size_t size;
};
void PWriteAllOrNothing(int fd, const TWritePiece* pieces, int count, std::int64_t off, std::int64_t oldSize,
                        const std::string& name);
inline void PWriteAllOrNothing(int fd, const void* data, std::size_t n, std::int64_t off, std::int64_t oldSize,
                               const std::string& name) {
  TWritePiece p{data, n};
  PWriteAllOrNothing(fd, &p, 1, off, oldSize, name);
}

// Size of an open file.
std::int64_t FileSizeOf(int fd, const std::string& name);
// Writes the file's buffers to the disk.
void SyncFile(int fd, const std::string& name);

// The part that holds item Index of a sequence made of Parts parts with
// CountOf(i) items each, and the item's place in that part; false when Index
// lies outside them all.
template <class CountOf>
bool LocateInParts(std::size_t Parts, CountOf countOf, std::int64_t Index, int& Part, std::int64_t& InPart) {
  if (Index < 0) return false;
  std::int64_t before = 0;
  for (std::size_t i = 0; i < Parts; ++i) {
    const std::int64_t n = countOf(i);
    if (before + n > Index) {
      Part = static_cast<int>(i);
      InPart = Index - before;
      return true;
    }
    before += n;
  }
  return false;
}

// The sum of Count over the parts a list of pointers holds.
template <class Parts, class Count>
std::int64_t SumOverParts(const Parts& parts, Count count) {
  std::int64_t n = 0;
  for (const auto& p : parts) n += std::invoke(count, *p);
  return n;
}

// A setting of a whole set of parts: kept as the set's own value (for the
// parts still to come) and handed to every part there is.
template <class Parts, class V, class Set>
void SetOnAllParts(V& own, const V& value, Parts& parts, Set set) {
  own = value;
  for (auto& p : parts) std::invoke(set, *p, value);
}

// True when the texts are equal regardless of ASCII letter case.
bool SameTextAscii(std::string_view a, std::string_view b);

}  // namespace fileio
}  // namespace orb
