/*
 * Checks MD5 and SHA-1 in two ways: one-call digests against fixed values, and digests built from
 * many pieces against the one-call result for the same bytes. Bytes() turns text into the input
 * the hash functions take, and Hex() turns their result into the lower-case form used in the
 * table.
 */
#include "platform/hash.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

using namespace orb;

namespace {

// Only a view is made, so the text must outlive the span. The length comes from the string_view,
// so zero bytes inside a std::string are hashed too.
std::span<const std::uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// N follows the digest type: 16 bytes give 32 characters and 20 give 40, high half first, so 0xd4
// becomes "d4".
template <std::size_t N>
std::string Hex(const std::array<std::uint8_t, N>& d) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (auto b : d) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

struct Vector {
  std::string text;
  const char* md5;
  const char* sha1;
};

// RFC 1321 appendix A.5 and the FIPS 180 examples; texts of 55, 56 and 64
// bytes put the padding on both sides of a block end.
const Vector kVectors[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"a", "0cc175b9c0f1b6a831c399e269772661", "86f7e437faa5a7fce15d1ddcb9eaeaea377667b8"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0", "c12252ceda8be8994d5fa0290a47231c1d16aae3"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b", "32d10c7b8cf96570ca04ce37f2a19d84240d3a89"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f",
     "761c457bf73b14d27e9e9265c46f4b4dda11f940"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a", "50abf5706a150990a08b2c5ea40fa0e585554732"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
     "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {std::string(55, 'x'), "04364420e25c512fd958a70738aa8f72", "cef734ba81a024479e09eb5a75b6ddae62e6abf1"},
    {std::string(56, 'x'), "668a72d5ba17f08e62dabcafad6db14b", "901305367c259952f4e7af8323f480d59f81335b"},
    {std::string(64, 'x'), "c1bb4f81d892b2d57947682aeb252456", "bb2fa3ee7afb9f54c6dfb5d021f14b1ffe40c163"},
};

}  // namespace

TEST(Hash, KnownDigests) {
  for (const auto& v : kVectors) {
    SCOPED_TRACE(v.text.size());
    EXPECT_EQ(Hex(Md5(Bytes(v.text))), v.md5);
    EXPECT_EQ(Hex(Sha1(Bytes(v.text))), v.sha1);
  }
  // A million bytes are exactly 15625 blocks of 64, so the padding needs a block of its own, and
  // the length of 8000000 bits takes three bytes.
  const std::string million(1'000'000, 'a');
  EXPECT_EQ(Hex(Md5(Bytes(million))), "7707d6ae4e027c70eea2a935c2296f21");
  EXPECT_EQ(Hex(Sha1(Bytes(million))), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(Hash, PiecesGiveTheDigestOfTheWhole) {
  std::string text;
  // The cast keeps the low eight bits. The i / 13 term shifts the pattern, which would otherwise
  // repeat after 256 bytes and could hide blocks that were mixed up.
  for (int i = 0; i < 1000; ++i) text += static_cast<char>(i * 7 + i / 13);
  Md5Hash md5;
  Sha1Hash sha1;
  // Pieces of 0 to 130 bytes, so that they start and end everywhere in a block.
  for (std::size_t pos = 0, n = 0; pos < text.size(); pos += n, n = (n * 37 + 11) % 131) {
    // The sizes run 0, 11, 25, 19 and so on, so the first update is empty and must change nothing.
    // The last piece is cut to what remains, or it would read past the end.
    n = std::min(n, text.size() - pos);
    md5.Update(text.data() + pos, n);
    sha1.Update(Bytes(text).subspan(pos, n));
  }
  const auto m = md5.Finish();
  const auto s = sha1.Finish();
  EXPECT_EQ(m, Md5(Bytes(text)));
  EXPECT_EQ(s, Sha1(Bytes(text)));

  // Finished once: more bytes are ignored and the digest stays.
  md5.Update(text.data(), 10);
  sha1.Update(Bytes("more"));
  EXPECT_EQ(md5.Finish(), m);
  EXPECT_EQ(sha1.Finish(), s);
}
