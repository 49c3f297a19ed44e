/*
 * Reads and writes PCM sound in the RIFF layout, on disk or in memory. Opening a file walks its
 * chunks once, takes the format and the data range and joins label texts to cue points; creating
 * one writes a header with zero sizes that Flush and Close fill in later. Offsets are absolute:
 * PRead and PWrite take them as arguments and leave fPosition alone, while Read and Write move it.
 * Markers collected by AddMarker reach the file in Close, so a file that was merely flushed has
 * none of them.
 */
#include "media/wav_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <type_traits>

#include "media/media_errors.h"
#include "platform/binary.h"
#include "platform/cp1251.h"
#include "platform/format.h"
#include "platform/signature.h"

namespace orb {

namespace {

constexpr std::uint32_t kRIFF = Sig4("RIFF");
constexpr std::uint32_t kWAVE = Sig4("WAVE");
constexpr std::uint32_t kFmt = Sig4("fmt ");
constexpr std::uint32_t kData = Sig4("data");
constexpr std::uint32_t kCue = Sig4("cue ");
constexpr std::uint32_t kLIST = Sig4("LIST");
constexpr std::uint32_t kAdtl = Sig4("adtl");
constexpr std::uint32_t kLabl = Sig4("labl");
constexpr std::uint32_t kLtxt = Sig4("ltxt");
constexpr std::uint32_t kRgn = Sig4("rgn ");

constexpr std::size_t kFmtSize = 18;
constexpr std::size_t kCuePointSize = 24;
constexpr std::size_t kLtxtHeader = 20;

[[noreturn]] void MmioError(int code) {
  throw EWaveFileError(FormatPoint("ошибка mmio, код ошибки %d", {code}));
}
[[noreturn]] void NoAccess() { throw EWaveFileError("нет доступа к файлу"); }
[[noreturn]] void Unsupported() { throw EWaveFileError("неподдерживаемый формат"); }
[[noreturn]] void BadPCM() { throw EWaveFileError("некорректный формат PCM"); }

// What a sound device plays: up to 64 channels of 8, 16, 24 or 32 bits at up
// to 768 kHz. The block align is computed wide, since 32 768 channels of 16 bits
// wrap a 16-bit product to 0.
constexpr std::uint32_t kMaxChannels = 64;
constexpr std::uint32_t kMaxSampleRate = 768000;

std::uint32_t WideBlockAlign(std::uint32_t bits, std::uint32_t channels) { return channels * (bits / 8); }

// The block align must agree with width and channels, because positions are turned into frames by
// dividing by it; 2 channels of 16 bits need 4. A pass also proves nBlockAlign nonzero. The byte
// rate is not compared.
bool PlayableFormat(const tWAVEFORMATEX& f) {
  const bool bitsOk = f.wBitsPerSample == 8 || f.wBitsPerSample == 16 || f.wBitsPerSample == 24 ||
                      f.wBitsPerSample == 32;
  return bitsOk && f.nChannels >= 1 && f.nChannels <= kMaxChannels && f.nSamplesPerSec >= 1 &&
         f.nSamplesPerSec <= kMaxSampleRate && f.nBlockAlign == WideBlockAlign(f.wBitsPerSample, f.nChannels);
}

// Hands each of the fields to each, in order.
template <class Each, class... T>
void EachField(Each each, T&... fields) {
  (each(fields), ...);
}

// The fields of the "fmt " chunk and of a cue point in their stored order;
// the reader and the writer walk the same lists.
template <class F, class Each>
void FormatFields(F& f, Each each) {
  // F is deduced as const when writing and as non-const when reading, so both directions share
  // this order. Changing it changes the file layout.
  EachField(each, f.wFormatTag, f.nChannels, f.nSamplesPerSec, f.nAvgBytesPerSec, f.nBlockAlign, f.wBitsPerSample,
            f.cbSize);
}

template <class C, class Each>
void CuePointFields(C& c, Each each) {
  EachField(each, c.ID, c.Position, c.DataChunkID, c.ChunkStart, c.BlockStart, c.SampleOffset);
}

// Each field written in turn, little-endian.
auto WriteEach(ByteWriter& w) {
  return [&w](auto v) { w.Write(v); };
}
// Each field read in turn, little-endian.
auto ReadEach(ByteReader& r) {
  return [&r](auto& v) { v = r.Read<std::remove_reference_t<decltype(v)>>(); };
}

void PutFormat(std::vector<std::uint8_t>& out, const tWAVEFORMATEX& f) {
  ByteWriter w(out);
  FormatFields(f, WriteEach(w));
}

// Text of a label: its bytes up to the first zero, code page 1251.
std::string LabelText(std::span<const std::uint8_t> bytes) {
  auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
  return Cp1251ToUtf8(std::string(bytes.begin(), end));
}

}  // namespace

TWaveFile::TWaveFile(const std::string& FileName, int BufTime) : fFileName(FileName), fBufTime(BufTime) {
  fHandle.Reset(::open(FileName.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fHandle.Valid()) NoAccess();
  // ReadStructure has to come first: it sets the data position and the sample rate that the next
  // two lines use. fCreateMode stays false, so Close leaves the file's bytes alone.
  ReadStructure();
  fPosition = fDataPosition;
  // Milliseconds to samples; 1000.0 forces floating division, so 50 ms at 8000 Hz gives 400 rather
  // than 0.
  fBufSize = RoundHalfEven(BufTime / 1000.0 * fFormat.nSamplesPerSec);
}

TWaveFile::TWaveFile(const std::string& FileName, std::uint16_t aChannelsCount, std::uint32_t aSampleRate,
                     std::uint16_t aBitsPerSample, int BufTime)
    : fFileName(FileName), fCreateMode(true), fMemoryFile(FileName.empty()), fBufTime(BufTime) {
  if (!fMemoryFile) {
    fHandle.Reset(::open(FileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fHandle.Valid()) NoAccess();
  }
  fFormat.wFormatTag = 1;
  fFormat.nChannels = aChannelsCount;
  fFormat.nSamplesPerSec = aSampleRate;
  fFormat.wBitsPerSample = aBitsPerSample;
  // Checked before CalcBlockAlign narrows to 16 bits: 40000 channels of 16 bits make 80000, which
  // would be stored as 14464.
  if (WideBlockAlign(aBitsPerSample, aChannelsCount) > 0xFFFF) BadPCM();
  fFormat.nBlockAlign = CalcBlockAlign(aBitsPerSample, aChannelsCount);
  fFormat.nAvgBytesPerSec = fFormat.nBlockAlign * aSampleRate;
  fFormat.cbSize = 0;
  WriteHeader();
  // RIFF header, fmt header, fmt body and data header: 12 + 8 + 18 + 8 = 46. This must match what
  // WriteHeader wrote, since Close and Flush find the data size field 4 bytes before it.
  fDataPosition = 12 + 8 + kFmtSize + 8;
  fDataSize = 0;
  fPosition = fDataPosition;
  fBufSize = RoundHalfEven(BufTime / 1000.0 * fFormat.nSamplesPerSec);
}

TWaveFile::~TWaveFile() {
  try {
    Close();
  } catch (...) {
  }
}

// Reads at an absolute offset and loops until n bytes are there, the file ends or an error comes.
// A result below n therefore means the end of the file or a failure after part of the read; -1
// means nothing was read.
long long TWaveFile::PRead(void* buf, std::size_t n, long long at) const {
  if (fMemoryFile) {
    if (at < 0) return -1;
    if (static_cast<std::size_t>(at) >= fMemory.size()) return 0;
    std::size_t k = std::min(n, fMemory.size() - static_cast<std::size_t>(at));
    std::memcpy(buf, fMemory.data() + at, k);
    return static_cast<long long>(k);
  }
  std::size_t done = 0;
  while (done < n) {
    ssize_t r = ::pread(fHandle.Get(), static_cast<char*>(buf) + done, n - done, at + static_cast<long long>(done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return done > 0 ? static_cast<long long>(done) : -1;
    }
    if (r == 0) break;
    done += static_cast<std::size_t>(r);
  }
  return static_cast<long long>(done);
}

long long TWaveFile::PWrite(const void* buf, std::size_t n, long long at) {
  if (at < 0) return -1;
  if (fMemoryFile) {
    if (fMemory.size() < static_cast<std::size_t>(at) + n) fMemory.resize(static_cast<std::size_t>(at) + n);
    std::memcpy(fMemory.data() + at, buf, n);
    return static_cast<long long>(n);
  }
  std::size_t done = 0;
  while (done < n) {
    ssize_t r =
        ::pwrite(fHandle.Get(), static_cast<const char*>(buf) + done, n - done, at + static_cast<long long>(done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return done > 0 ? static_cast<long long>(done) : -1;
    }
    done += static_cast<std::size_t>(r);
  }
  return static_cast<long long>(done);
}

void TWaveFile::PWriteAll(const void* buf, std::size_t n, long long at) {
  if (PWrite(buf, n, at) != static_cast<long long>(n)) MmioError(MMIOERR_CANNOTWRITE);
}

void TWaveFile::PReadAll(void* buf, std::size_t n, long long at) const {
  if (PRead(buf, n, at) != static_cast<long long>(n)) MmioError(MMIOERR_CANNOTREAD);
}

void TWaveFile::WriteHeader() {
  std::vector<std::uint8_t> h;
  ByteWriter w(h);
  w.Write(kRIFF);
  // Both sizes, at offsets 4 and 42, start as 0. A file left like this is recognised by
  // ReadStructure as incomplete and read to its end.
  w.Write(std::uint32_t{0});
  w.Write(kWAVE);
  w.Write(kFmt);
  w.Write(static_cast<std::uint32_t>(kFmtSize));
  PutFormat(h, fFormat);
  w.Write(kData);
  w.Write(std::uint32_t{0});
  PWriteAll(h.data(), h.size(), 0);
}

// Walks the chunks in the order they lie, and checks and joins what was gathered after the loop,
// since fmt may follow data and a LIST may come before its cue chunk. Chunks with other ids are
// stepped over.
void TWaveFile::ReadStructure() {
  const long long fileSize = FileSize();
  std::uint8_t head[12];
  if (fileSize < 12 || PRead(head, 12, 0) != 12) MmioError(MMIOERR_CHUNKNOTFOUND);
  if (GetLE<std::uint32_t>(head, 0) != kRIFF || GetLE<std::uint32_t>(head, 8) != kWAVE)
    MmioError(MMIOERR_CHUNKNOTFOUND);
  const std::uint32_t riffSize = GetLE<std::uint32_t>(head, 4);
  long long riffEnd = 8 + static_cast<long long>(riffSize);
  // A file that was never completed has a RIFF size of 0 (or one that runs
  // past the file); it is taken as far as the file goes.
  const bool incomplete = riffSize == 0 || riffEnd > fileSize;
  if (incomplete) riffEnd = fileSize;

  bool haveFmt = false, haveData = false;
  long long dataSize = 0;
  std::vector<TCuePoint> cues;
  bool haveCue = false;
  struct Label {
    std::uint32_t id;
    std::uint32_t length;
    std::string text;
  };
  std::vector<Label> labels;

  long long pos = 12;
  while (pos + 8 <= riffEnd) {
    std::uint8_t ch[8];
    PReadAll(ch, 8, pos);
    const std::uint32_t id = GetLE<std::uint32_t>(ch, 0);
    long long size = GetLE<std::uint32_t>(ch, 4);
    const long long start = pos + 8;
    const long long available = riffEnd - start;

    if (id == kData) {
      if (haveData) {  // only the first data chunk counts
        pos = start + size + (size & 1);
        continue;
      }
      haveData = true;
      fDataPosition = start;
      // A zero size is believed in a completed file but not in an incomplete one. With the sizes
      // left at 0 in a 1046-byte file, start is 46 and available 1000, so 1000 bytes are taken.
      bool cut = size > available || (size == 0 && incomplete);
      dataSize = cut ? available : size;
      if (cut) break;  // nothing behind a cut data chunk can be trusted
      pos = start + size + (size & 1);
      continue;
    }
    // The branches below may allocate and read size bytes because this holds it to what remains in
    // the RIFF chunk. Data chunks are dealt with above, where running over is allowed.
    if (size > available) MmioError(MMIOERR_CANNOTREAD);

    if (id == kFmt && !haveFmt) {
      if (size < 16) Unsupported();
      std::uint8_t f[kFmtSize] = {};
      // cbSize is read only from a chunk that holds all of it; it stays 0 otherwise.
      PReadAll(f, size >= static_cast<long long>(kFmtSize) ? kFmtSize : 16, start);
      ByteReader r(f);
      FormatFields(fFormat, ReadEach(r));
      haveFmt = true;
      if (fFormat.wFormatTag != 1) Unsupported();
    } else if (id == kCue && !haveCue) {
      std::vector<std::uint8_t> buf(static_cast<std::size_t>(size));
      PReadAll(buf.data(), buf.size(), start);
      ByteReader r(buf);
      std::uint32_t n = 0;
      if (r.Remaining() < 4) MmioError(MMIOERR_CANNOTREAD);
      n = r.Read<std::uint32_t>();
      // Dividing avoids a product that could overflow. A 52-byte chunk has 48 bytes left after the
      // count, so n may be 2 at most.
      if (n > r.Remaining() / kCuePointSize) MmioError(MMIOERR_CANNOTREAD);
      for (std::uint32_t i = 0; i < n; ++i) {
        TCuePoint c;
        CuePointFields(c, ReadEach(r));
        cues.push_back(c);
      }
      haveCue = true;
    } else if (id == kLIST && size >= 4) {
      std::vector<std::uint8_t> buf(static_cast<std::size_t>(size));
      PReadAll(buf.data(), buf.size(), start);
      if (GetLE<std::uint32_t>(buf, 0) == kAdtl) {
        std::size_t p = 4;
        // p has to stay at or below buf.size(), or this unsigned subtraction would wrap to a huge
        // number. The check on next keeps that true when an odd last entry lacks its pad byte.
        while (buf.size() - p >= 8) {
          std::uint32_t sid = GetLE<std::uint32_t>(buf, p);
          std::size_t ssize = GetLE<std::uint32_t>(buf, p + 4);
          std::size_t sstart = p + 8;
          if (ssize > buf.size() - sstart) MmioError(MMIOERR_CANNOTREAD);
          std::span<const std::uint8_t> body(buf.data() + sstart, ssize);
          if (sid == kLabl) {
            if (ssize < 4) MmioError(MMIOERR_CANNOTREAD);
            labels.push_back({GetLE<std::uint32_t>(body, 0), 0, LabelText(body.subspan(4))});
          } else if (sid == kLtxt) {
            if (ssize < kLtxtHeader) MmioError(MMIOERR_CANNOTREAD);
            labels.push_back({GetLE<std::uint32_t>(body, 0), GetLE<std::uint32_t>(body, 4),
                              LabelText(body.subspan(kLtxtHeader))});
          }
          std::size_t next = sstart + ssize + (ssize & 1);
          if (next > buf.size()) break;
          p = next;
        }
      }
    }
    pos = start + size + (size & 1);
  }

  if (!haveFmt || !haveData) MmioError(MMIOERR_CHUNKNOTFOUND);
  // Has to stand before the modulo below, which would otherwise divide by a zero nBlockAlign. With
  // 4-byte frames, 1002 bytes of data are cut to 1000.
  if (!PlayableFormat(fFormat)) BadPCM();
  // Whole sample frames only.
  fDataSize = dataSize - dataSize % fFormat.nBlockAlign;

  if (haveCue) {
    // Labels drive the result: a cue without a label gives no marker, a label without a cue is
    // dropped, and of several cues sharing an ID the first is used.
    for (const auto& l : labels) {
      auto c = std::find_if(cues.begin(), cues.end(), [&](const TCuePoint& cp) { return cp.ID == l.id; });
      if (c != cues.end()) fMarkers.push_back({c->SampleOffset, l.length, l.text});
    }
  }
}

std::vector<std::uint8_t> TWaveFile::MarkerChunks() const {
  std::vector<std::uint8_t> out;
  if (fMarkers.empty()) return out;
  ByteWriter w(out);
  w.Write(kCue);
  w.Write(static_cast<std::uint32_t>(4 + kCuePointSize * fMarkers.size()));
  w.Write(static_cast<std::uint32_t>(fMarkers.size()));
  for (std::size_t i = 0; i < fMarkers.size(); ++i) {
    // The ID is the marker's index plus 1; the label entries below repeat the same number, which
    // is how ReadStructure pairs them again.
    const TCuePoint c{static_cast<std::uint32_t>(i + 1), fMarkers[i].SampleOffset, kData, 0, 0,
                      fMarkers[i].SampleOffset};
    CuePointFields(c, WriteEach(w));
  }
  std::vector<std::uint8_t> list;
  ByteWriter lw(list);
  lw.Write(kAdtl);
  auto sub = [&](std::uint32_t id, const std::vector<std::uint8_t>& body) {
    lw.Write(id);
    lw.Write(static_cast<std::uint32_t>(body.size()));
    lw.WriteBytes(body.data(), body.size());
    if (body.size() & 1) lw.WriteZeros(1);
  };
  // Points go first and regions second, so reading the file back can give another marker order
  // than fMarkers had. IDs still come from the index i and are not renumbered per pass.
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < fMarkers.size(); ++i) {
      const TMarker& m = fMarkers[i];
      if ((m.SampleLength == 0) != (pass == 0)) continue;
      std::vector<std::uint8_t> body;
      ByteWriter bw(body);
      bw.Write(static_cast<std::uint32_t>(i + 1));
      if (pass == 1) {
        bw.Write(m.SampleLength);
        bw.Write(kRgn);
        bw.WriteZeros(8);
      }
      std::string text = Utf8ToCp1251(m.Text);
      // The closing zero counts in the size: for a point, the text "ab" makes a body of 4 + 2 + 1
      // = 7 bytes, which sub pads to 8.
      bw.WriteBytes(text.data(), text.size());
      bw.WriteZeros(1);
      sub(pass == 0 ? kLabl : kLtxt, body);
    }
  }
  w.Write(kLIST);
  w.Write(static_cast<std::uint32_t>(list.size()));
  w.WriteBytes(list.data(), list.size());
  return out;
}

void TWaveFile::Close() {
  if (fClosed) return;
  // Set before the work, so that a Close that throws is not repeated by the destructor.
  fClosed = true;
  if (fCreateMode) {
    std::uint8_t size[4];
    PutLE<std::uint32_t>(size, 0, static_cast<std::uint32_t>(fDataSize));
    PWriteAll(size, 4, fDataPosition - 4);
    long long end = fDataPosition + fDataSize;
    // 1001 data bytes end at 1047; the pad moves the end to 1048. The data size stays 1001, and
    // without markers the RIFF size becomes 1040.
    if (fDataSize & 1) {
      std::uint8_t pad = 0;
      PWriteAll(&pad, 1, end);
      ++end;
    }
    auto markers = MarkerChunks();
    if (!markers.empty()) {
      PWriteAll(markers.data(), markers.size(), end);
      end += static_cast<long long>(markers.size());
    }
    PutLE<std::uint32_t>(size, 0, static_cast<std::uint32_t>(end - 8));
    PWriteAll(size, 4, 4);
    if (fMemoryFile) {
      fMemory.resize(static_cast<std::size_t>(end));
    } else {
      if (::ftruncate(fHandle.Get(), end) != 0) MmioError(MMIOERR_CANNOTWRITE);
      if (::fsync(fHandle.Get()) != 0) MmioError(MMIOERR_CANNOTWRITE);
    }
  }
  if (fHandle.Valid()) {
    int rc = ::close(fHandle.Release());
    if (rc != 0) MmioError(MMIOERR_CANNOTWRITE);
  }
}

long long TWaveFile::Write(const void* Buf, std::size_t Count) {
  if (fFormat.nChannels == 0 || fFormat.nSamplesPerSec == 0 || fFormat.wBitsPerSample == 0) BadPCM();
  if (fClosed || !fCreateMode) return -1;
  long long n = PWrite(Buf, Count, fPosition);
  if (n > 0) {
    fPosition += n;
    if (fPosition - fDataPosition > fDataSize) fDataSize = fPosition - fDataPosition;
  }
  return n;
}

long long TWaveFile::Read(void* Buf, std::size_t Count) {
  if (fClosed) return -1;
  if (fMemoryFile) fPosition = fDataPosition;
  // Not limited to the data chunk: bytes of chunks behind it would be returned too, so
  // TWaveSound::NextBuffer limits the count itself.
  long long n = PRead(Buf, Count, fPosition);
  if (n > 0) fPosition += n;
  return n;
}

void TWaveFile::Flush() {
  if (fClosed || !fCreateMode) return;
  std::uint8_t size[4];
  PutLE<std::uint32_t>(size, 0, static_cast<std::uint32_t>(fDataSize));
  PWriteAll(size, 4, fDataPosition - 4);
  // The pad byte is counted though not yet written. For 1001 bytes the size points to 1048 while
  // the file ends at 1047, which ReadStructure takes as incomplete and still reads all 1001.
  PutLE<std::uint32_t>(size, 0, static_cast<std::uint32_t>(fDataPosition + fDataSize + (fDataSize & 1) - 8));
  PWriteAll(size, 4, 4);
  if (!fMemoryFile && ::fdatasync(fHandle.Get()) != 0) MmioError(MMIOERR_CANNOTWRITE);
}

void TWaveFile::AddMarker(const std::string& MarkerText, std::uint32_t MarkerLength) {
  TMarker m;
  // Counted in whole frames of the data written, not from fPosition: 16000 bytes of 2-byte frames
  // put the marker at 8000.
  m.SampleOffset = fFormat.nBlockAlign ? static_cast<std::uint32_t>(fDataSize / fFormat.nBlockAlign) : 0;
  m.SampleLength = MarkerLength;
  m.Text = MarkerText;
  fMarkers.push_back(std::move(m));
}

TDateTime TWaveFile::SampleToTime(long long SampleIndex) const {
  if (fFormat.nSamplesPerSec == 0) return 0;
  // TDateTime counts days, hence the second division: 8000 samples at 8000 Hz are 1/86400.
  return static_cast<double>(SampleIndex) / fFormat.nSamplesPerSec / SecsPerDay;
}

long long TWaveFile::TimeToSample(TDateTime Time) const {
  return RoundHalfEven(Time * SecsPerDay * fFormat.nSamplesPerSec);
}

long long TWaveFile::TimeToPosition(TDateTime Time) const {
  return TimeToSample(Time) * fFormat.nBlockAlign + fDataPosition;
}

TDateTime TWaveFile::PositionToTime(long long Position) const {
  if (fFormat.nBlockAlign == 0) return 0;
  return SampleToTime((Position - fDataPosition) / fFormat.nBlockAlign);
}

TDateTime TWaveFile::FullTime() const {
  if (fFormat.nBlockAlign == 0) return 0;
  return SampleToTime(fDataSize / fFormat.nBlockAlign);
}

long long TWaveFile::FileSize() const {
  if (fMemoryFile) return static_cast<long long>(fMemory.size());
  struct stat st {};
  if (!fHandle.Valid() || ::fstat(fHandle.Get(), &st) != 0) return 0;
  return static_cast<long long>(st.st_size);
}

long long TWaveFile::PlayPosition() const {
  // SetPosition accepts offsets inside the header or beyond the data, so both ends are cut off
  // here.
  if (fPosition < fDataPosition) return 0;
  if (fPosition > fDataPosition + fDataSize) return fDataSize;
  return fPosition - fDataPosition;
}


}  // namespace orb
