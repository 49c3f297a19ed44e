// RIFF WAVE files of uncompressed PCM sound: reading, writing and the cue
// points with labels that a file may carry. The voice clips of the operator
// markers are such files (1 channel, 8000 Hz, 16 bits, data at offset 46).
//
// Layout written: "RIFF" <size> "WAVE", an 18-byte "fmt " chunk (cbSize 0),
// the "data" chunk, and, only when markers were added, a "cue " chunk and a
// LIST "adtl" chunk with "labl" (points) and "ltxt" (regions) entries. All
// numbers are little-endian; a chunk of odd size is followed by a pad byte.
//
// A TWaveFile is not synchronised: a device that shares it with its worker
// thread serialises the accesses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/datetime.h"
#include "platform/unique_fd.h"

namespace orb {

// The 18 bytes of the "fmt " chunk.
struct tWAVEFORMATEX {
  std::uint16_t wFormatTag = 0;
  std::uint16_t nChannels = 0;
  std::uint32_t nSamplesPerSec = 0;
  std::uint32_t nAvgBytesPerSec = 0;
  std::uint16_t nBlockAlign = 0;
  std::uint16_t wBitsPerSample = 0;
  std::uint16_t cbSize = 0;
};

// One cue point as it lies in the "cue " chunk (24 bytes).
struct TCuePoint {
  std::uint32_t ID = 0;
  std::uint32_t Position = 0;
  std::uint32_t DataChunkID = 0;
  std::uint32_t ChunkStart = 0;
  std::uint32_t BlockStart = 0;
  std::uint32_t SampleOffset = 0;
};

// A marker of the file: a point (SampleLength 0) or a region, with its text.
struct TMarker {
  std::uint32_t SampleOffset = 0;
  std::uint32_t SampleLength = 0;
  std::string Text;
  bool operator==(const TMarker&) const = default;
};

// Error codes of the failures reported as "ошибка mmio, код ошибки %D".
constexpr int MMIOERR_CANNOTREAD = 261;
constexpr int MMIOERR_CANNOTWRITE = 262;
constexpr int MMIOERR_CANNOTSEEK = 263;
constexpr int MMIOERR_CHUNKNOTFOUND = 265;

class TWaveFile {
 public:
  // Opens an existing file for reading (read-only): reads the format and the
  // markers and leaves the position at the first data byte. BufTime is the
  // device buffer length in ms. Raises EWaveFileError: "нет доступа к файлу",
  // "неподдерживаемый формат" (not PCM), "некорректный формат PCM" (PCM fields
  // that do not fit together), "ошибка mmio, код ошибки %D" (a missing "fmt "
  // or "data" chunk, a chunk that runs past its parent, a cue count or label
  // larger than its chunk). A data chunk whose size is 0 in a file that was
  // never completed, or larger than what the file holds (a recording cut by a
  // power loss), covers the whole sample frames that are there.
  TWaveFile(const std::string& FileName, int BufTime);
  // Creates (or replaces) a file for writing and opens its "data" chunk; the
  // position is then the first data byte and DataSize 0. An empty FileName
  // makes a memory file.
  TWaveFile(const std::string& FileName, std::uint16_t aChannelsCount, std::uint32_t aSampleRate,
            std::uint16_t aBitsPerSample, int BufTime);
  // Completes the file as Close does; errors are swallowed here.
  ~TWaveFile();
  TWaveFile(const TWaveFile&) = delete;
  TWaveFile& operator=(const TWaveFile&) = delete;

  // Completes a written file (data size, pad byte, markers, RIFF size) and
  // closes it. Further calls do nothing.
  void Close();

  // Writes Count bytes at the position; returns the number written, -1 on
  // error. Raises "некорректный формат PCM" when the format lacks channels,
  // rate or sample width.
  long long Write(const void* Buf, std::size_t Count);
  // Reads up to Count bytes at the position; 0 at the end, -1 on error. A
  // memory file reads from its data start.
  long long Read(void* Buf, std::size_t Count);
  // Writes the sizes reached so far into the headers, keeping the position,
  // so that the file reads correctly even if it is never completed.
  void Flush();
  // A marker at the current end of the data; written when the file is completed.
  void AddMarker(const std::string& MarkerText, std::uint32_t MarkerLength);

  static std::uint16_t CalcBlockAlign(std::uint16_t aBitsPerSample, std::uint16_t aChannelsCount) {
    return static_cast<std::uint16_t>(aChannelsCount * (aBitsPerSample / 8));
  }
  TDateTime SampleToTime(long long SampleIndex) const;
  // The sample at a time from the data's start: time × rate, rounded.
  long long TimeToSample(TDateTime Time) const;
  TDateTime PositionToTime(long long Position) const;
  // The absolute position of that sample.
  long long TimeToPosition(TDateTime Time) const;
  void GoToDataPosition() { fPosition = fDataPosition; }
  void GoToEnd() { fPosition = FileSize(); }

  std::uint16_t ChannelsCount() const { return fFormat.nChannels; }
  std::uint32_t SampleRate() const { return fFormat.nSamplesPerSec; }
  std::uint16_t BitsPerSample() const { return fFormat.wBitsPerSample; }
  // Absolute file offset.
  long long Position() const { return fPosition; }
  void SetPosition(long long pos) { fPosition = pos < 0 ? 0 : pos; }
  TDateTime CurrentTime() const { return PositionToTime(fPosition); }
  TDateTime FullTime() const;
  long long FileSize() const;
  int MarkersCount() const { return static_cast<int>(fMarkers.size()); }
  const TMarker& Markers(int i) const { return fMarkers.at(static_cast<std::size_t>(i)); }
  long long DataPosition() const { return fDataPosition; }
  // Position relative to the data start, limited to 0..DataSize.
  long long PlayPosition() const;
  long long DataSize() const { return fDataSize; }
  const tWAVEFORMATEX& PCMFormat() const { return fFormat; }
  bool MemoryFile() const { return fMemoryFile; }
  // Samples per device buffer.
  long long BufferSize() const { return fBufSize; }
  // Bytes per device buffer.
  long long BlockSize() const { return static_cast<long long>(fFormat.nBlockAlign) * fBufSize; }
  const std::string& FileName() const { return fFileName; }
  // The bytes of a memory file.
  const std::vector<std::uint8_t>& MemoryData() const { return fMemory; }

 private:
  void ReadStructure();
  void WriteHeader();
  std::vector<std::uint8_t> MarkerChunks() const;
  long long PRead(void* buf, std::size_t n, long long at) const;
  long long PWrite(const void* buf, std::size_t n, long long at);
  void PWriteAll(const void* buf, std::size_t n, long long at);
  void PReadAll(void* buf, std::size_t n, long long at) const;

  tWAVEFORMATEX fFormat;
  std::string fFileName;
  UniqueFd fHandle;
  std::vector<std::uint8_t> fMemory;
  std::vector<TMarker> fMarkers;
  bool fCreateMode = false;
  bool fMemoryFile = false;
  bool fClosed = false;
  long long fDataSize = 0;
  long long fDataPosition = 0;
  long long fPosition = 0;
  long long fBufSize = 0;
  [[maybe_unused]] int fBufTime = 0;
};

}  // namespace orb
