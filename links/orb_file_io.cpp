#include "links/orb_file_io.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>


namespace orb {
namespace fileio {

std::string SystemErrorText(int err) {
  char buf[256];
  const char* text = ::strerror_r(err, buf, sizeof buf);
  return std::string(text) + " (" + std::to_string(err) + ")";
}

namespace {

[[noreturn]] void ThrowIO(const std::string& what, const std::string& name, int err) {
  throw EORBFileIOError(what + " " + name + ": " + SystemErrorText(err));
}

}  // namespace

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

bool PReadBothAtOnce(int fd, void* buf1, std::size_t n1, void* buf2, std::size_t n2, std::int64_t off) {
  iovec iov[2] = {{buf1, n1}, {buf2, n2}};
  ssize_t r;
  do {
    r = ::preadv(fd, iov, 2, static_cast<off_t>(off));
  } while (r < 0 && errno == EINTR);
  return r >= 0 && static_cast<std::size_t>(r) == n1 + n2;
}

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
  if (::fsync(fd) < 0 && errno != EINVAL && errno != EROFS) ThrowIO("не удалось сбросить на диск файл", name, errno);
}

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
