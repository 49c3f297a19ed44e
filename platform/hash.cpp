/*
 * Computes MD5 and SHA-1 by cutting a message into 64-byte blocks and mixing each into a small
 * state of 32-bit words. Update hands bytes to Feed, which compresses whole blocks straight from
 * the caller's memory and holds the rest in buf_ until more arrive. Finish sends the padding down
 * the same path on its first call, then writes the state out. From then on finished_ turns Update
 * into a no-op, so the data has to be complete before Finish.
 */
#include "platform/hash.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace orb {

namespace {

// Built byte by byte, so neither the alignment of p nor the host's byte order matters: 01 02 00 00
// gives 0x0201. The casts keep the shift by 24 out of signed int.
std::uint32_t LoadLE(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint32_t LoadBE(const std::uint8_t* p) {
  return std::uint32_t(p[3]) | std::uint32_t(p[2]) << 8 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[0]) << 24;
}

// Updates h in place from exactly 64 bytes at p; the sums wrap modulo 2^32, as the algorithm
// requires.
void Md5Block(std::uint32_t* h, const std::uint8_t* p) {
  static constexpr std::uint32_t K[64] = {
      0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
      0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
      0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
      0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
      0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
      0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
      0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
      0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
  static constexpr int S[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
  std::uint32_t m[16];
  for (int i = 0; i < 16; ++i) m[i] = LoadLE(p + 4 * i);
  std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
  for (int i = 0; i < 64; ++i) {
    std::uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      // Steps 16, 17, 18 take words 1, 6, 11. The odd multipliers 5, 3 and 7 make each round visit
      // all 16 words once.
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    // The order matters: c must take b before b changes, and the new b still needs the old a,
    // which is therefore replaced last.
    std::uint32_t t = d;
    d = c;
    c = b;
    b = b + std::rotl(a + f + K[i] + m[g], S[i]);
    a = t;
  }
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
}

void Sha1Block(std::uint32_t* h, const std::uint8_t* p) {
  std::uint32_t w[80];
  for (int i = 0; i < 16; ++i) w[i] = LoadBE(p + 4 * i);
  // Stretches 16 words to 80; w[16] comes from w[13], w[8], w[2] and w[0].
  for (int i = 16; i < 80; ++i) w[i] = std::rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
  for (int i = 0; i < 80; ++i) {
    std::uint32_t f, k;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999u;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1u;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDCu;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6u;
    }
    std::uint32_t t = std::rotl(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = std::rotl(b, 30);
    b = a;
    a = t;
  }
  // Adding to the old state instead of replacing it chains this block to those before it.
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
}

}  // namespace

BlockHash::BlockHash(BlockFn block, bool bigEndian, std::initializer_list<std::uint32_t> start)
    : block_(block), bigEndian_(bigEndian) {
  // At most five words fit. MD5 passes four, and state_[4] stays zero and is not output.
  std::copy(start.begin(), start.end(), state_);
}

void BlockHash::Update(const void* data, std::size_t size) {
  if (!finished_) Feed(static_cast<const std::uint8_t*>(data), size);
}

void BlockHash::Feed(const std::uint8_t* p, std::size_t n) {
  if (n == 0) return;
  // The fill of buf_ is not stored but follows from length_, so it must be read before n is added:
  // 70 bytes so far means 6 are waiting.
  std::size_t used = length_ % 64;
  length_ += n;
  if (used) {
    std::size_t take = std::min<std::size_t>(64 - used, n);
    std::memcpy(buf_ + used, p, take);
    p += take;
    n -= take;
    if (used + take < 64) return;
    block_(state_, buf_);
  }
  for (; n >= 64; p += 64, n -= 64) block_(state_, p);
  if (n) std::memcpy(buf_, p, n);
}

void BlockHash::Finish(std::uint8_t* out, std::size_t words) {
  if (!finished_) {
    // 0x80, zeros up to 8 bytes short of a block end, and the message length
    // in bits as 8 bytes.
    std::uint8_t pad[72] = {0x80};
    std::size_t used = length_ % 64;
    // Padding runs to the next block end: 3 used bytes give n = 53 and 61 bytes in all; 56 leave
    // no room for the length, so n = 64 and pad's full 72 bytes go.
    std::size_t n = used < 56 ? 56 - used : 120 - used;
    // Taken before Feed, which would count the padding as message bytes too.
    std::uint64_t bits = length_ * 8;
    for (int i = 0; i < 8; ++i) {
      pad[n + i] = static_cast<std::uint8_t>(bigEndian_ ? bits >> (56 - 8 * i) : bits >> (8 * i));
    }
    Feed(pad, n + 8);
    finished_ = true;
  }
  for (std::size_t i = 0; i < words; ++i) {
    for (int j = 0; j < 4; ++j) {
      out[4 * i + j] = static_cast<std::uint8_t>(bigEndian_ ? state_[i] >> (24 - 8 * j) : state_[i] >> (8 * j));
    }
  }
}

Md5Hash::Md5Hash() : DigestHash(Md5Block, false, {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u}) {}

Sha1Hash::Sha1Hash() : DigestHash(Sha1Block, true, {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u}) {}

namespace {

template <class THash>
typename THash::Digest WholeDigest(std::span<const std::uint8_t> data) {
  // An empty span works as well: Feed returns at once and Finish still compresses one padding
  // block.
  THash h;
  h.Update(data);
  return h.Finish();
}

}  // namespace

Md5Digest Md5(std::span<const std::uint8_t> data) { return WholeDigest<Md5Hash>(data); }

Sha1Digest Sha1(std::span<const std::uint8_t> data) { return WholeDigest<Sha1Hash>(data); }

}  // namespace orb
