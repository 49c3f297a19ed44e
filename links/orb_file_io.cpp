/*
 * Reads and writes recording files through plain POSIX descriptors and turns system failures into
 * exceptions that carry the file's name. Single reads loop until the wanted bytes are in or the
 * file ends, and the exact variants build on that loop. Large sets of reads go through an io_uring
 * queue whose memory is shared with the kernel, and whatever the queue leaves unread is picked up
 * by ordinary preadv calls. Appends are undone by truncation when a write is refused.
 */
#include "links/orb_file_io.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <linux/io_uring.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/os_error.h"


namespace orb {
namespace fileio {

std::string SystemErrorText(int err) { return OsErrorText(err) + " (" + std::to_string(err) + ")"; }

// A folder that can't be opened gives an empty list, and a listing that breaks off keeps the notes
// found so far, because errors go into ec instead of being thrown.
std::vector<std::string> NonFileRecordingNotes(const std::string& dir) {
  namespace fs = std::filesystem;
  std::vector<std::pair<std::string, std::string>> found;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::string ext = ExtractFileExt(name);
    if (!SameTextAscii(ext, ".orb") && !SameTextAscii(ext, ".orb0")) continue;
    std::error_code sec;
    // status follows symbolic links, so a link to a regular file counts as a file and gets no
    // note.
    const fs::file_status st = fs::status(it->path(), sec);
    if (!sec && fs::is_regular_file(st)) continue;
    std::string kind = "не файл";
    if (sec || !fs::exists(st))
      kind = "ссылка на несуществующий файл";
    else if (fs::is_directory(st))
      kind = "каталог";
    else if (fs::is_fifo(st))
      kind = "именованный канал";
    else if (fs::is_socket(st))
      kind = "сокет";
    else if (fs::is_block_file(st) || fs::is_character_file(st))
      kind = "устройство";
    found.emplace_back(name, kind);
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return CompareFileNames(a.first, b.first) < 0; });
  std::vector<std::string> notes;
  for (const auto& [name, kind] : found)
    notes.push_back(JoinPath(dir, name) + " не является файлом записи: это " + kind);
  return notes;
}

namespace {

[[noreturn]] void ThrowIO(const std::string& what, const std::string& name, int err) {
  throw EORBFileIOError(what + " " + name + ": " + SystemErrorText(err));
}

}  // namespace

// One pread may return less than asked, so the loop moves both the buffer and the offset by what
// has arrived. Only a return of 0, the end of the file, ends it early.
std::size_t PReadUpTo(int fd, void* buf, std::size_t n, std::int64_t off, const std::string& name) {
  auto* p = static_cast<std::uint8_t*>(buf);
  std::size_t done = 0;
  while (done < n) {
    ssize_t r = ::pread(fd, p + done, n - done, static_cast<off_t>(off + static_cast<std::int64_t>(done)));
    if (r < 0) {
      if (errno == EINTR) continue;
      ThrowIO("ошибка чтения файла", name, errno);
    }
    if (r == 0) break;
    done += static_cast<std::size_t>(r);
  }
  return done;
}

void PReadExact(int fd, void* buf, std::size_t n, std::int64_t off, const std::string& name) {
  if (PReadUpTo(fd, buf, n, off, name) != n) {
    throw EORBFileIOError("файл " + name + " закончился раньше, чем ожидалось");
  }
}

void PReadExact2(int fd, void* buf1, std::size_t n1, void* buf2, std::size_t n2, std::int64_t off,
                 const std::string& name) {
  // With n1 = 24 and n2 = 100, a first call that returns 10 leaves 14 bytes to read at off+10 and
  // then 100 at off+24. One that returns 60 leaves only the last 64 bytes of the second piece, at
  // off+60.
  iovec iov[2] = {{buf1, n1}, {buf2, n2}};
  ssize_t r;
  do {
    r = ::preadv(fd, iov, 2, static_cast<off_t>(off));
  } while (r < 0 && errno == EINTR);
  if (r < 0) ThrowIO("ошибка чтения файла", name, errno);
  auto got = static_cast<std::size_t>(r);
  if (got == n1 + n2) return;
  // A short read (rare): finish piece by piece.
  if (got < n1) {
    PReadExact(fd, static_cast<std::uint8_t*>(buf1) + got, n1 - got, off + static_cast<std::int64_t>(got), name);
    got = n1;
  }
  std::size_t in2 = got - n1;
  PReadExact(fd, static_cast<std::uint8_t*>(buf2) + in2, n2 - in2, off + static_cast<std::int64_t>(got), name);
}

// End of file and a system error both come back as false, with no exception. A caller that needs
// the error by name can use PReadExact2.
bool PReadBothAtOnce(int fd, void* buf1, std::size_t n1, void* buf2, std::size_t n2, std::int64_t off) {
  iovec iov[2] = {{buf1, n1}, {buf2, n2}};
  ssize_t r;
  do {
    r = ::preadv(fd, iov, 2, static_cast<off_t>(off));
  } while (r < 0 && errno == EINTR);
  return r >= 0 && static_cast<std::size_t>(r) == n1 + n2;
}

// A failure at any step leaves fRing at -1 instead of throwing, so the object stays usable and Run
// falls back to single reads.
TBatchReader::TBatchReader(unsigned Depth) {
#if defined(__NR_io_uring_setup) && defined(__NR_io_uring_enter)
  io_uring_params p{};
  const long fd = ::syscall(__NR_io_uring_setup, Depth, &p);
  if (fd < 0) return;  // no queue to be had (an old system, or one that forbids it)
  fRing = static_cast<int>(fd);
  // The kernel rounds the requested depth up to a power of two, 100 becoming 128, so the granted
  // size is kept as the batch limit.
  fDepth = p.sq_entries;
  fSqMapSize = p.sq_off.array + p.sq_entries * sizeof(unsigned);
  fCqMapSize = p.cq_off.cqes + p.cq_entries * sizeof(io_uring_cqe);
  const bool single = (p.features & IORING_FEAT_SINGLE_MMAP) != 0;
  // Newer kernels put both rings in one mapping, which must then cover the larger of the two.
  // fCqMap stays null in that case, so Close doesn't unmap the same memory twice.
  if (single) fSqMapSize = fCqMapSize = std::max(fSqMapSize, fCqMapSize);
  fSqMap = ::mmap(nullptr, fSqMapSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fRing, IORING_OFF_SQ_RING);
  if (fSqMap == MAP_FAILED) {
    // MAP_FAILED is not null, and Close unmaps whatever is not null, so the pointer is reset
    // first.
    fSqMap = nullptr;
    Close();
    return;
  }
  if (!single) {
    fCqMap = ::mmap(nullptr, fCqMapSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fRing, IORING_OFF_CQ_RING);
    if (fCqMap == MAP_FAILED) {
      fCqMap = nullptr;
      Close();
      return;
    }
  }
  fSqesSize = p.sq_entries * sizeof(io_uring_sqe);
  fSqes = ::mmap(nullptr, fSqesSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fRing, IORING_OFF_SQES);
  if (fSqes == MAP_FAILED) {
    fSqes = nullptr;
    Close();
    return;
  }
  auto* sq = static_cast<char*>(fSqMap);
  auto* cq = static_cast<char*>(single ? fSqMap : fCqMap);
  fSqHead = reinterpret_cast<unsigned*>(sq + p.sq_off.head);
  fSqTail = reinterpret_cast<unsigned*>(sq + p.sq_off.tail);
  fSqMask = reinterpret_cast<unsigned*>(sq + p.sq_off.ring_mask);
  fSqArray = reinterpret_cast<unsigned*>(sq + p.sq_off.array);
  fCqHead = reinterpret_cast<unsigned*>(cq + p.cq_off.head);
  fCqTail = reinterpret_cast<unsigned*>(cq + p.cq_off.tail);
  fCqMask = reinterpret_cast<unsigned*>(cq + p.cq_off.ring_mask);
  fCqes = cq + p.cq_off.cqes;
#else
  (void)Depth;
#endif
}

TBatchReader::~TBatchReader() { Close(); }

// Copes with a half-built queue and with repeated calls, since each resource is checked and then
// reset. Setting fRing to -1 also turns Batched() off.
void TBatchReader::Close() {
  if (fSqes) ::munmap(fSqes, fSqesSize);
  if (fCqMap) ::munmap(fCqMap, fCqMapSize);
  if (fSqMap) ::munmap(fSqMap, fSqMapSize);
  fSqes = fCqMap = fSqMap = nullptr;
  if (fRing >= 0) ::close(fRing);
  fRing = -1;
}

// Needs an open queue and a Count no larger than fDepth, otherwise entries would overwrite each
// other. On false, reads that did not complete keep the mark Run gave them.
bool TBatchReader::RunBatch(TRead* Reads, std::size_t Count) {
#if defined(__NR_io_uring_setup) && defined(__NR_io_uring_enter)
  auto* sqes = static_cast<io_uring_sqe*>(fSqes);
  auto* cqes = static_cast<io_uring_cqe*>(fCqes);
  // The tail counts up freely and is masked only to find a slot: with 256 entries, tail 258 lands
  // in slot 2. A plain load is enough because the kernel never writes this counter.
  unsigned tail = *fSqTail;
  const unsigned mask = *fSqMask;
  for (std::size_t i = 0; i < Count; ++i) {
    const unsigned at = tail & mask;
    io_uring_sqe& e = sqes[at];
    std::memset(&e, 0, sizeof e);
    e.opcode = IORING_OP_READV;
    e.fd = Reads[i].Fd;
    e.addr = reinterpret_cast<std::uint64_t>(Reads[i].Parts);
    e.len = static_cast<unsigned>(Reads[i].Count);
    e.off = static_cast<std::uint64_t>(Reads[i].Offset);
    // Completions may arrive in any order, so each carries the index of its read.
    e.user_data = i;
    fSqArray[at] = at;
    ++tail;
  }
  // The release store makes the filled entries visible to the kernel before the new tail is.
  __atomic_store_n(fSqTail, tail, __ATOMIC_RELEASE);
  std::size_t submitted = 0, done = 0;
  int failures = 0;
  while (done < Count) {
    // Submits what the kernel has not yet taken and waits for all reads still outstanding. An
    // interrupted or partly accepted call just goes round again with the smaller numbers.
    const long r = ::syscall(__NR_io_uring_enter, fRing, static_cast<unsigned>(Count - submitted),
                             static_cast<unsigned>(Count - done), IORING_ENTER_GETEVENTS, nullptr, 0);
    if (r >= 0) {
      submitted += static_cast<std::size_t>(r);
    } else if (errno != EINTR && errno != EAGAIN && errno != EBUSY) {
      // The queue fails: given up once no read of it is under way (their
      // places are the caller's); what it did not read is read one by one.
      if (submitted == done || ++failures > 1000) {
        Close();
        return false;
      }
    }
    unsigned head = *fCqHead;
    // Pairs with the kernel's store of the tail, so the completions before it are fully written
    // when read.
    const unsigned cqTail = __atomic_load_n(fCqTail, __ATOMIC_ACQUIRE);
    for (; head != cqTail; ++head) {
      const io_uring_cqe& c = cqes[head & *fCqMask];
      // res already has the form Got promises: a byte count or a negative error number.
      Reads[c.user_data].Got = c.res;
      ++done;
    }
    // Moving the head gives the slots back to the kernel, so it comes after the results are copied
    // out.
    __atomic_store_n(fCqHead, head, __ATOMIC_RELEASE);
  }
  return true;
#else
  (void)Reads;
  (void)Count;
  return false;
#endif
}

void TBatchReader::Run(TRead* Reads, std::size_t Count) {
  // INT64_MIN marks a read as not done; no byte count or negated errno can equal it.
  for (std::size_t i = 0; i < Count; ++i) Reads[i].Got = INT64_MIN;
  // With a depth of 256, 600 reads go as 256, 256 and 88. Batched() is checked first, so a depth
  // of 0 is never used as a step.
  for (std::size_t from = 0; Batched() && from < Count; from += fDepth) {
    if (!RunBatch(Reads + from, std::min<std::size_t>(fDepth, Count - from))) break;
  }
  // Read one by one what no batch read.
  for (std::size_t i = 0; i < Count; ++i) {
    TRead& r = Reads[i];
    if (r.Got != INT64_MIN) continue;
    ssize_t got;
    do {
      got = ::preadv(r.Fd, r.Parts, r.Count, static_cast<off_t>(r.Offset));
    } while (got < 0 && errno == EINTR);
    r.Got = got < 0 ? -errno : got;
  }
}

// Undoing works by truncation, which can't bring back overwritten bytes, so off must not lie
// before oldSize. With oldSize 1000 and pieces of 100 and 50 bytes, a refusal 20 bytes into the
// second finds the file at 1120 and cuts it to 1000.
void PWriteAllOrNothing(int fd, const TWritePiece* pieces, int count, std::int64_t off, std::int64_t oldSize,
                        const std::string& name) {
  std::int64_t pos = off;
  for (int i = 0; i < count; ++i) {
    const auto* p = static_cast<const std::uint8_t*>(pieces[i].data);
    std::size_t left = pieces[i].size;
    while (left > 0) {
      ssize_t w = ::pwrite(fd, p, left, static_cast<off_t>(pos));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        // A write that returns 0 sets no errno, so it is reported as a full disk. The code is
        // saved here because ftruncate may change errno.
        int err = w < 0 ? errno : ENOSPC;
        // Whatever part of the write got in is cut off again, so the file
        // ends with its last whole record.
        while (::ftruncate(fd, static_cast<off_t>(oldSize)) < 0 && errno == EINTR) {
        }
        ThrowIO("не удалось записать в файл", name, err);
      }
      p += w;
      left -= static_cast<std::size_t>(w);
      pos += w;
    }
  }
}

std::int64_t FileSizeOf(int fd, const std::string& name) {
  struct stat st;
  if (::fstat(fd, &st) < 0) ThrowIO("не удалось узнать размер файла", name, errno);
  return static_cast<std::int64_t>(st.st_size);
}

void SyncFile(int fd, const std::string& name) {
  // EINVAL and EROFS mean the descriptor doesn't support syncing, so they are not treated as a
  // failed flush.
  if (::fsync(fd) < 0 && errno != EINVAL && errno != EROFS) ThrowIO("не удалось сбросить на диск файл", name, errno);
}

// Folds only a to z, independent of the locale; other bytes, such as those of Cyrillic letters in
// UTF-8, must match exactly.
bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace fileio
}  // namespace orb
