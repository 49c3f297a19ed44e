// Little-endian codecs for binary records (files, frames, datagrams) and the
// length-prefixed short strings of those records. Records are read and written
// field by field; a read past the end of a buffer raises EFileFormatError.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/exception.h"

namespace orb {

template <class T>
concept LeScalar = std::is_arithmetic_v<T> || std::is_enum_v<T>;

// Reads a T stored little-endian at byte offset off of a buffer.
template <LeScalar T>
T GetLE(std::span<const std::uint8_t> buf, std::size_t off) {
  if (off > buf.size() || buf.size() - off < sizeof(T)) {
    throw EFileFormatError("read past the end of a record");
  }
  T v;
  std::memcpy(&v, buf.data() + off, sizeof(T));  // x86-64 and aarch64 are little-endian
  return v;
}

// Writes a T little-endian at byte offset off of a buffer.
template <LeScalar T>
void PutLE(std::span<std::uint8_t> buf, std::size_t off, T v) {
  if (off > buf.size() || buf.size() - off < sizeof(T)) {
    throw EFileFormatError("write past the end of a record");
  }
  std::memcpy(buf.data() + off, &v, sizeof(T));
}

static_assert(std::endian::native == std::endian::little, "ORB records are little-endian");

// Sequential reader over a byte buffer; every read checks what is left.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> buf) : buf_(buf) {}
  template <LeScalar T>
  T Read() {
    T v = GetLE<T>(buf_, pos_);
    pos_ += sizeof(T);
    return v;
  }
  void ReadBytes(void* dst, std::size_t n) {
    Need(n);
    std::memcpy(dst, buf_.data() + pos_, n);
    pos_ += n;
  }
  std::span<const std::uint8_t> Take(std::size_t n) {
    Need(n);
    auto s = buf_.subspan(pos_, n);
    pos_ += n;
    return s;
  }
  void Skip(std::size_t n) {
    Need(n);
    pos_ += n;
  }
  std::size_t Position() const { return pos_; }
  std::size_t Remaining() const { return buf_.size() - pos_; }
  void Need(std::size_t n) const {
    if (buf_.size() - pos_ < n) throw EFileFormatError("read past the end of a record");
  }

 private:
  std::span<const std::uint8_t> buf_;
  std::size_t pos_ = 0;
};

// Appending writer into a growing byte vector.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  template <LeScalar T>
  void Write(T v) {
    auto n = out_.size();
    out_.resize(n + sizeof(T));
    std::memcpy(out_.data() + n, &v, sizeof(T));
  }
  void WriteBytes(const void* src, std::size_t n) {
    auto p = static_cast<const std::uint8_t*>(src);
    out_.insert(out_.end(), p, p + n);
  }
  void WriteZeros(std::size_t n) { out_.insert(out_.end(), n, 0); }
  std::size_t Position() const { return out_.size(); }

 private:
  std::vector<std::uint8_t>& out_;
};

// A Pascal short string of capacity N: one length byte followed by N bytes of
// code page 1251 text (N+1 bytes in all). Writing converts UTF-8 to 1251 and
// cuts to N characters; reading ignores the bytes after the length and clamps
// a length larger than N.
std::string ReadShortString(std::span<const std::uint8_t> field);  // field.size() == N+1
void WriteShortString(std::span<std::uint8_t> field, std::string_view utf8);

}  // namespace orb
