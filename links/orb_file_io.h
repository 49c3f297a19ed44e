// Small POSIX file helpers shared by the recording files and the raw signal
// files: an owned descriptor, whole reads and writes at 64-bit offsets that
// report failures with the file's name, and name-ordered folder listings.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exception.h"

namespace orb {

// A failure of the operating system on a recording or raw signal file.
class EFileIOError : public Exception {
 public:
  using Exception::Exception;
};

// An owned file descriptor; closed on destruction.
class TFileHandle {
 public:
  TFileHandle() = default;
  explicit TFileHandle(int fd) : fd_(fd) {}
  ~TFileHandle() { Close(); }
  TFileHandle(TFileHandle&& other) noexcept : fd_(other.Release()) {}
  TFileHandle& operator=(TFileHandle&& other) noexcept;
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;

  int Fd() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Close();

 private:
  int fd_ = -1;
};

// The operating system's text for an error number, with the number.
std::string SystemErrorText(int err);

// Reads exactly n bytes at offset off; EFileIOError on an error or when the
// file ends first.
void PReadExact(int fd, void* buf, std::size_t n, std::int64_t off, const std::string& name);
// Reads up to n bytes at off; the number read (less only at the end of the file).
std::size_t PReadUpTo(int fd, void* buf, std::size_t n, std::int64_t off, const std::string& name);
// Reads two pieces of consecutive file bytes into two places in memory with
// one call (a short recording block into its full layout).
void PReadExact2(int fd, void* buf1, std::size_t n1, void* buf2, std::size_t n2, std::int64_t off,
                 const std::string& name);

// Writes the pieces at offset off, all of them or nothing: when the system
// refuses a part (disk full, size limit) the file is cut back to its previous
// size oldSize and EFileIOError is raised. The file then holds exactly what it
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

// Directory + "/" + name (name unchanged when it is absolute or dir is empty).
std::string JoinPath(std::string_view dir, std::string_view name);
// The name without its directory.
std::string ExtractFileName(std::string_view path);
// The directory part without the trailing separator ("" for a bare name).
std::string ExtractFileDir(std::string_view path);
// The extension with its dot ("" when the name has none).
std::string ExtractFileExt(std::string_view path);

bool DirectoryExists(const std::string& path);
bool FileExists(const std::string& path);
// Creates the directory with all missing parents; false when it does not
// exist afterwards.
bool ForceDirectories(const std::string& path);

// Names (without directory) of the entries of a directory that are not
// directories themselves, in name order: compared upper-cased, then as they
// stand, so the order never depends on the file system.
std::vector<std::string> ListFilesByName(const std::string& dir);

// Each character that file names do not allow (\ / : * ? < > | and the
// double quote) replaced by "_", and control characters too.
std::string ReplaceBadFileNameChars(std::string_view text);
// FileName itself when no such file exists; else the first free name with
// "(1)", "(2)", … inserted before the last length(Ext) characters.
std::string MakeFreeFileName(const std::string& FileName, std::string_view Ext);

// True when the texts are equal regardless of ASCII letter case.
bool SameTextAscii(std::string_view a, std::string_view b);

}  // namespace orb
