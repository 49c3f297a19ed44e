// Message digests: MD5 (RFC 1321) and SHA-1 (FIPS 180-1), fed piece by piece
// or computed over a whole buffer at once. Digest bytes are in the order the
// standards give them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace orb {

using Md5Digest = std::array<std::uint8_t, 16>;
using Sha1Digest = std::array<std::uint8_t, 20>;

// The 64-byte blocks, padding and length count that both digests share; the
// digests differ in their compression step, their start values and the byte
// order of the length and of the result.
class BlockHash {
 public:
  // Adds bytes; ignored once the digest has been finished.
  void Update(const void* data, std::size_t size);
  void Update(std::span<const std::uint8_t> data) { Update(data.data(), data.size()); }

 protected:
  using BlockFn = void (*)(std::uint32_t* state, const std::uint8_t* block);
  // The digest's compression step, byte order and start values of its state.
  BlockHash(BlockFn block, bool bigEndian, std::initializer_list<std::uint32_t> start);
  // Pads the message and puts the first words of the state into out in the
  // digest's byte order; the same result on every call.
  void Finish(std::uint8_t* out, std::size_t words);

  std::uint32_t state_[5] = {};

 private:
  void Feed(const std::uint8_t* p, std::size_t n);

  BlockFn block_;
  bool bigEndian_;
  bool finished_ = false;
  std::uint8_t buf_[64] = {};
  std::uint64_t length_ = 0;  // bytes added
};

// A digest of the first Words words of the state.
template <std::size_t Words>
class DigestHash : public BlockHash {
 public:
  using Digest = std::array<std::uint8_t, 4 * Words>;
  // Finishes the message; later calls give the same digest.
  Digest Finish() {
    Digest d;
    BlockHash::Finish(d.data(), Words);
    return d;
  }

 protected:
  using BlockHash::BlockHash;
};

class Md5Hash : public DigestHash<4> {
 public:
  Md5Hash();
};

class Sha1Hash : public DigestHash<5> {
 public:
  Sha1Hash();
};

// The digest of a whole buffer.
Md5Digest Md5(std::span<const std::uint8_t> data);
Sha1Digest Sha1(std::span<const std::uint8_t> data);

}  // namespace orb
