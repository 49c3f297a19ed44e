/*
 * Reads SAUT point files and collects those lying beside a recording. A reader takes the header,
 * information and calibration on construction, and needs a successful TryOpen before its sample
 * arrays can be read; these are loaded one at a time into a single shared buffer. Point copies
 * everything into a record independent of the reader. The finder runs this sequence for every
 * "*.saut" file in the recording's directory, keeps the good points ordered by kilometre and notes
 * a reason for each rejected file.
 */
#include "analysis/saut_rdr.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/binary.h"
#include "platform/exception.h"
#include "platform/file_operations.h"

namespace orb::analysis {

namespace fs = std::filesystem;

namespace {

constexpr int kFileArrays = kSAUTCarriers + 1;

// The bytes of a part of Size at the reader's position as a record of
// Record bytes: its beginning, the rest zero.
std::vector<std::uint8_t> PartBytes(std::istream& In, std::uint32_t Size, std::size_t Record) {
  // With Record 120, a Size of 100 gives 100 bytes and 20 zeros, while a Size of 150 gives 120
  // bytes and skips 30. Either way the stream ends up past the part, where the next one begins.
  std::vector<std::uint8_t> buf(Record, 0);
  const std::size_t take = std::min<std::size_t>(Size, Record);
  In.read(reinterpret_cast<char*>(buf.data()), static_cast<std::streamsize>(take));
  if (Size > take) In.seekg(static_cast<std::streamoff>(Size - take), std::ios::cur);
  return buf;
}

}  // namespace

struct c_SautReader::TOpenFile {
  std::ifstream In;
};

// Throws only when the file cannot be read at all; a bad signature or length is left in fError for
// the caller to check.
c_SautReader::c_SautReader(const std::string& FileName) : fName(FileName) {
  std::ifstream probe(fName, std::ios::binary);
  if (!probe) throw Exception("не удалось открыть файл САУТ " + fName);
  probe.close();
  ReadHead(true);
}

c_SautReader::~c_SautReader() = default;

// Reads the header (and with Parts the information and calibration) and
// sets ErrCode; true for a valid file.
bool c_SautReader::ReadHead(bool Parts) {
  std::ifstream in(fName, std::ios::binary);
  if (!in) throw Exception("не удалось открыть файл САУТ " + fName);
  in.seekg(0, std::ios::end);
  const std::uint64_t size = static_cast<std::uint64_t>(std::max<std::streamoff>(in.tellg(), 0));
  in.seekg(0);
  std::vector<std::uint8_t> head(kSAUTFileHeaderSize, 0);
  in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  ByteReader r(head);
  fHdr = ReadSAUTFileHeader(r);
  fError = fHdr.Signature != kSAUTSignature || fHdr.InfSize < 120 ? 1 : 0;
  // Five arrays: the last one (13 kHz) may be cut short.
  const std::uint64_t need = kSAUTFileHeaderSize + static_cast<std::uint64_t>(fHdr.InfSize) + fHdr.KoefSize +
                             20 * static_cast<std::uint64_t>(std::max(fHdr.ArrCount, 0));
  // Replaces code 1 when both apply. With ArrCount 1000 the file must hold 20000 bytes after the
  // header and the two parts.
  if (size < need || fHdr.ArrCount < 0) fError = 2;
  if (Parts) {
    const auto inf = PartBytes(in, fHdr.InfSize, kSAUTOutInfSize);
    ByteReader ri(inf);
    fInf.OutInf = ReadSAUTOutInf(ri);
    const auto koef = PartBytes(in, fHdr.KoefSize, kSAUTCalibrKoefSize);
    ByteReader rk(koef);
    fInf.Calibr = ReadSAUTCalibrKoef(rk);
    fInf.FileName = fHdr.FileName;
  }
  return fError == 0;
}

// Rereads the header, but the information and calibration only for type 1; otherwise those from
// the constructor stay. fFile is set last, so a non-null fFile means that fBuffer already has its
// ArrCount elements.
bool c_SautReader::TryOpen(int TypeSautFreq) {
  if (fFile) return true;
  try {
    if (!ReadHead(TypeSautFreq == 1)) return false;
    auto f = std::make_unique<TOpenFile>();
    f->In.open(fName, std::ios::binary);
    if (!f->In) return false;
    fBuffer.assign(static_cast<std::size_t>(fHdr.ArrCount), 0.0f);
    fInBuffer = -1;
    fFile = std::move(f);
    return true;
  } catch (const std::exception&) {
    fFile.reset();
    return false;
  }
}

// The pointer leads into the shared buffer, so a call with another Index overwrites what it shows.
// Null when not open or out of range.
const float* c_SautReader::FileArray(int Index) {
  if (!fFile || Index < 0 || Index >= kFileArrays) return nullptr;
  if (fInBuffer == Index) return fBuffer.data();
  // Until the read is complete the buffer counts as holding no array, so an exception cannot leave
  // a stale match.
  fInBuffer = -1;
  const std::uint64_t bytes = static_cast<std::uint64_t>(fHdr.ArrCount) * 4;
  const std::uint64_t at = kSAUTFileHeaderSize + static_cast<std::uint64_t>(fHdr.InfSize) + fHdr.KoefSize +
                           static_cast<std::uint64_t>(Index) * bytes;
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(bytes), 0);
  // An earlier short read leaves the stream failed, and seekg would then do nothing.
  fFile->In.clear();
  fFile->In.seekg(static_cast<std::streamoff>(at));
  fFile->In.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
  fFile->In.clear();  // a short last array: what the file lacks stays 0
  ByteReader r(raw);
  for (float& v : fBuffer) v = r.Read<float>();
  fInBuffer = Index;
  return fBuffer.data();
}

// The name stored in the header, not the path. Before TryOpen it is read afresh, and any failure
// gives an empty string.
std::string c_SautReader::FileName() {
  if (fFile) return fHdr.FileName;
  try {
    std::ifstream in(fName, std::ios::binary);
    std::vector<std::uint8_t> head(kSAUTFileHeaderSize, 0);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    ByteReader r(head);
    const TSAUTFileHeader h = ReadSAUTFileHeader(r);
    return h.Signature == kSAUTSignature ? h.FileName : std::string();
  } catch (const std::exception&) {
    return {};
  }
}

TSAUTPointFile c_SautReader::Point() {
  TSAUTPointFile p;
  p.Header = fHdr;
  p.Inf = fInf.OutInf;
  p.Koef = fInf.Calibr;
  if (!fFile) return p;
  for (int i = 0; i < kFileArrays; ++i) {
    const float* a = FileArray(i);
    // i is the position in the file; kSAUTFileArrayOrder turns it into the slot in Arrays. The
    // copy is made before the next FileArray call reuses the buffer.
    p.Arrays[static_cast<std::size_t>(kSAUTFileArrayOrder[i])].assign(a, a + fHdr.ArrCount);
  }
  return p;
}

c_SautFinder::c_SautFinder(const std::string& RecordingFile) {
  const fs::path dir = fs::path(RecordingFile).parent_path();
  std::error_code ec;
  if (dir.empty() || !fs::is_directory(dir, ec)) return;
  for (const std::string& name : ListFiles(dir.string(), "*.saut")) {
    const fs::path path = dir / name;
    if (fs::is_directory(path, ec)) continue;
    TSautFile f;
    f.Path = path.string();
    try {
      c_SautReader reader(f.Path);
      if (reader.ErrCode() != 0 || !reader.TryOpen(reader.RangeSautFreq())) {
        fRejected.push_back(name + (reader.ErrCode() == 1 ? ": не является файлом точки САУТ"
                                                           : ": короче, чем указано в заголовке"));
        continue;
      }
      f.Point = reader.Point();
    } catch (const std::exception& e) {
      // An exception rejects this file alone and the search goes on.
      fRejected.push_back(name + ": " + e.what());
      continue;
    }
    // Before the first listed point of the same or a greater kilometre.
    const auto it = std::find_if(fFiles.begin(), fFiles.end(),
                                 [&](const TSautFile& g) { return g.Point.Inf.Km >= f.Point.Inf.Km; });
    // Keeps kilometres ascending: a new 15 added to 12, 15 goes to index 1, ahead of the earlier
    // 15.
    fFiles.insert(it, std::move(f));
  }
}

// The result points into the finder's own list and must not outlive it.
const TSautFile* c_SautFinder::GetReader(int Index) const {
  if (Index < 0 || Index >= FileCount()) return nullptr;
  return &fFiles[static_cast<std::size_t>(Index)];
}

}  // namespace orb::analysis
