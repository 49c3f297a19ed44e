// The digest records of uploads, over the platform's MD5 and SHA-1.
#include <cstring>
#include <fstream>

#include "links/guard_conn.h"

namespace orb {

namespace {

// Computes MD5 or SHA-1 over bytes fed in pieces and wraps the result in a new record. FileDigest
// drives it: it picks the algorithm, passes the file block by block to Write, then takes the
// record from GetDigest. A 16-byte MD5 leaves the last four bytes of Hash zero.
template <std::size_t N>
TDigest MakeDigest(std::uint8_t type, const std::array<std::uint8_t, N>& hash) {
  auto d = std::make_unique<TDigest_rec>();
  d->HashType = type;
  d->HashSize = static_cast<std::uint8_t>(N);
  std::memcpy(d->Hash, hash.data(), N);
  return d;
}

}  // namespace

template <class Hash, std::uint8_t Type>
int c_HashDigest<Hash, Type>::Write(const void* Buf, std::uint32_t Len) {
  hash_.Update(Buf, Len);
  return 0;
}

template <class Hash, std::uint8_t Type>
int c_HashDigest<Hash, Type>::GetDigest(TDigest& Digest) {
  Digest = MakeDigest(Type, hash_.Finish());
  return 0;
}

// The template bodies are visible only here, so another hash needs its own instantiation.
template class c_HashDigest<Md5Hash, kHashMD5>;
template class c_HashDigest<Sha1Hash, kHashSHA1>;

TDigest FileDigest(const std::string& FileName, int Kind) {
  std::unique_ptr<c_HashAlg> hash;
  if (Kind == kHashMD5) {
    hash = std::make_unique<c_MD5Digest>();
  } else if (Kind == kHashSHA1) {
    hash = std::make_unique<c_SHA1Digest>();
  } else {
    // Decided before the file is opened, so an unknown kind gives null even for a missing file.
    return nullptr;
  }
  std::ifstream f(FileName, std::ios::binary);
  if (!f) throw EInOutError("Cannot open the file \"" + FileName + "\"");
  char block[4096];
  for (;;) {
    f.read(block, sizeof(block));
    std::streamsize n = f.gcount();
    // Checked before the count, since a failed read also comes up short and would pass for the
    // end.
    if (f.bad()) throw EInOutError("Cannot read the file \"" + FileName + "\"");
    hash->Write(block, static_cast<std::uint32_t>(n));
    // A file of 8192 bytes takes a third read of 0 bytes to end.
    if (n < static_cast<std::streamsize>(sizeof(block))) break;
  }
  TDigest d;
  hash->GetDigest(d);
  return d;
}

}  // namespace orb
