// Raw signal files: header, writing with pause records, pause and sector
// indexes, reading.
#include "links/orb_raw_files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <tuple>
#include <type_traits>

#include "platform/binary.h"
#include "platform/format.h"
#include "platform/signature.h"

namespace orb {

using namespace fileio;

namespace {

// Pauses longer than this (about 8000 years of the fastest signal) are not
// believed when read from a file.
constexpr std::uint64_t kMaxPauseFrames = std::uint64_t{1} << 48;
// Frames per chunk when the pauses are indexed.
constexpr std::int64_t kRefreshChunk = 1000;

[[noreturn]] void ThrowRaw(const std::string& text) { throw ERawFileError(text); }

// One row describes one signal kind. The extension is kept without its dot, the size is in bytes
// per sample, and sig holds four characters and the terminating zero that Sig4 turns into the
// header signature.
struct TSignalInfo {
  TORBRawSignals signal;
  const char* ext;
  const char sig[5];
  double rate;
  char type;
  std::uint32_t size;
  double factor;
  const char* description;
  const char* caption;
  const char* unit;
};

// The rates are quotients of integers, correctly rounded: 25, 500 and 60000
// samples per 0.448-second host frame.
const TSignalInfo kSignals[] = {
    {rwsgnDP, "orbdp", "ORDP", 25000.0 / 448.0, 'U', 4, 1000000.0, "Коды пути", "КП", "км"},
    {rwsgnInf0, "orbinf0", "INF0", 25000.0 / 448.0, 'U', 4, 1.0, "Информационное слово 0", "Инф0", "б/р"},
    {rwsgnSaut13, "saut13", "SP13", 500000.0 / 448.0, 'S', 2, 1.0, "Огибающая шлейфа САУТ 13кГц", "САУТ 13кГц", "А"},
    {rwsgnSaut19, "saut19", "SP19", 500000.0 / 448.0, 'S', 2, 1.0, "Огибающая шлейфа САУТ 19кГц", "САУТ 19кГц", "А"},
    {rwsgnSaut23, "saut23", "SP23", 500000.0 / 448.0, 'S', 2, 1.0, "Огибающая шлейфа САУТ 23кГц", "САУТ 23кГц", "А"},
    {rwsgnSaut27, "saut27", "SP27", 500000.0 / 448.0, 'S', 2, 1.0, "Огибающая шлейфа САУТ 27кГц", "САУТ 27кГц", "А"},
    {rwsgnSaut31, "saut31", "SP31", 500000.0 / 448.0, 'S', 2, 1.0, "Огибающая шлейфа САУТ 31кГц", "САУТ 31кГц", "А"},
    {rwsgnSautCd, "sautcd", "SPCD", 60000000.0 / 448.0, 'S', 2, 1.0, "Коды САУТ-Ц(М) после детектора",
     "Коды САУТ-Ц(М)", "А"},
};

// The enum value is used directly as the row number, so the rows of kSignals must stay in the
// order of the TORBRawSignals values; a row inserted elsewhere would give a file another signal's
// rate and width.
const TSignalInfo& InfoOf(TORBRawSignals s) { return kSignals[static_cast<int>(s)]; }

}  // namespace

// ---------------------------------------------------------------------------
// Identifiers and headers

TGUID NewTripGUID() {
  std::random_device rd;
  std::array<std::uint8_t, 16> b;
  for (std::size_t i = 0; i < b.size(); i += 4) {
    std::uint32_t r = rd();
    std::memcpy(&b[i], &r, 4);
  }
  b[7] = static_cast<std::uint8_t>((b[7] & 0x0F) | 0x40);  // version 4 (high nibble of Data3)
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);  // variant
  TGUID g;
  // The bytes are copied in the machine's own order. On a little-endian machine b[7] therefore
  // becomes the high byte of D3, which is why the version nibble was set there.
  std::memcpy(&g.D1, &b[0], 4);
  std::memcpy(&g.D2, &b[4], 2);
  std::memcpy(&g.D3, &b[6], 2);
  std::memcpy(g.D4.data(), &b[8], 8);
  return g;
}


// Fields are stored one by one at fixed little-endian offsets because the layout has no padding:
// the one-byte SampleType at 40 leaves SampleSize at the odd offset 41. DecodeRawHeader reads the
// same offsets, so a change here must be made there too.
void EncodeRawHeader(const TORBRawFileHeader& h, std::span<std::uint8_t, kRawHeaderSize> out) {
  PutLE(out, 0, h.Signature);
  PutLE(out, 4, h.TripGuid.D1);
  PutLE(out, 8, h.TripGuid.D2);
  PutLE(out, 10, h.TripGuid.D3);
  std::memcpy(out.data() + 12, h.TripGuid.D4.data(), 8);
  PutLE(out, 20, h.FileNumber);
  PutLE(out, 24, h.FragmentNumber);
  PutLE(out, 28, h.SignalsCount);
  PutLE(out, 32, h.SampleRate);
  out[40] = static_cast<std::uint8_t>(h.SampleType);
  PutLE(out, 41, h.SampleSize);
  PutLE(out, 45, h.CalibrateFactor);
  PutLE(out, 53, h.PauseHold);
  // The three texts are fixed 256-byte blocks, so each starts 256 after the previous one: 57, 313,
  // 569, and the numeric fields resume at 825.
  std::memcpy(out.data() + 57, h.SignalDescription.data(), 256);
  std::memcpy(out.data() + 313, h.SignalsCaptions.data(), 256);
  std::memcpy(out.data() + 569, h.MeasuringUnits.data(), 256);
  PutLE(out, 825, h.DataOffset);
  PutLE(out, 829, h.ExtraCount);
  std::memcpy(out.data() + 833, h.Align.data(), h.Align.size());
}

// Unpacks the fields without judging them. A caller that relies on the sizes or the rate has to
// check them first, as the opening constructor does through CheckHeader.
TORBRawFileHeader DecodeRawHeader(std::span<const std::uint8_t, kRawHeaderSize> in) {
  TORBRawFileHeader h;
  h.Signature = GetLE<std::uint32_t>(in, 0);
  h.TripGuid.D1 = GetLE<std::uint32_t>(in, 4);
  h.TripGuid.D2 = GetLE<std::uint16_t>(in, 8);
  h.TripGuid.D3 = GetLE<std::uint16_t>(in, 10);
  std::memcpy(h.TripGuid.D4.data(), in.data() + 12, 8);
  h.FileNumber = GetLE<std::uint32_t>(in, 20);
  h.FragmentNumber = GetLE<std::uint32_t>(in, 24);
  h.SignalsCount = GetLE<std::uint32_t>(in, 28);
  h.SampleRate = GetLE<double>(in, 32);
  h.SampleType = static_cast<char>(in[40]);
  h.SampleSize = GetLE<std::uint32_t>(in, 41);
  h.CalibrateFactor = GetLE<double>(in, 45);
  h.PauseHold = GetLE<std::uint32_t>(in, 53);
  std::memcpy(h.SignalDescription.data(), in.data() + 57, 256);
  std::memcpy(h.SignalsCaptions.data(), in.data() + 313, 256);
  std::memcpy(h.MeasuringUnits.data(), in.data() + 569, 256);
  h.DataOffset = GetLE<std::uint32_t>(in, 825);
  h.ExtraCount = GetLE<std::uint32_t>(in, 829);
  std::memcpy(h.Align.data(), in.data() + 833, h.Align.size());
  return h;
}

TORBRawFileHeader EmptyRawHeader() { return TORBRawFileHeader{}; }

// Reads a header without opening a stream or taking the file lock. A missing file, a file shorter
// than a header and a read error all give false, and Header is then left as it was; the values
// themselves are not checked.
bool ReadRawFileHeader(const std::string& FileName, TORBRawFileHeader& Header) {
  TFileHandle fd(::open(FileName.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.Valid()) return false;
  std::uint8_t b[kRawHeaderSize];
  try {
    if (PReadUpTo(fd.Get(), b, sizeof b, 0, FileName) != sizeof b) return false;
  } catch (const Exception&) {
    return false;
  }
  Header = DecodeRawHeader(std::span<const std::uint8_t, kRawHeaderSize>(b, kRawHeaderSize));
  return true;
}

// Builds the starting header of a new file from the signal's table row: one signal, pause hold 0,
// data right after the header. The trip identifier and the file numbers keep their defaults until
// SetTripInfo is called.
TORBRawFileHeader TORBRawFileStream::GetHeaderBySignal(TORBRawSignals SignalType) {
  const TSignalInfo& s = InfoOf(SignalType);
  TORBRawFileHeader h;
  h.Signature = Sig4(s.sig);
  h.SignalsCount = 1;
  h.SampleRate = s.rate;
  h.SampleType = s.type;
  h.SampleSize = s.size;
  h.CalibrateFactor = s.factor;
  h.PauseHold = 0;
  WriteShortString(h.SignalDescription, s.description);
  WriteShortString(h.SignalsCaptions, std::string("\"") + s.caption + "\"");
  WriteShortString(h.MeasuringUnits, std::string("\"") + s.unit + "\"");
  h.DataOffset = kRawHeaderSize;
  h.ExtraCount = 0;
  h.Align.fill(0xFF);
  return h;
}

// Ext is expected without the dot and compared without regard to ASCII case. SignalType is left
// unchanged when nothing matches.
bool TORBRawFileStream::SignalOfExtension(std::string_view Ext, TORBRawSignals& SignalType) {
  for (const auto& s : kSignals) {
    if (SameTextAscii(Ext, s.ext)) {
      SignalType = s.signal;
      return true;
    }
  }
  return false;
}

std::string TORBRawFileStream::ExtensionOf(TORBRawSignals SignalType) { return InfoOf(SignalType).ext; }

// ---------------------------------------------------------------------------
// Opening

TORBRawFileStream::TORBRawFileStream(const std::string& FileName, std::uint32_t SampleWidth, TRawFileOpen Mode)
    : fFileName(FileName) {
  // The signal kind is taken from the file name alone, before anything is opened, so an unknown
  // extension fails without creating a file.
  std::string ext = ExtractFileExt(FileName);
  if (!ext.empty()) ext.erase(0, 1);
  if (!SignalOfExtension(ext, fSignalType)) ThrowRaw("неизвестное расширение файла: " + ext);

  int fd = -1;
  bool created = false;
  if (Mode == TRawFileOpen::CreateNew) {
    fd = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) throw ERawFileExistsError(FormatPoint("файл %S уже существует", {FileName}));
    created = fd >= 0;
  } else if (Mode == TRawFileOpen::OpenOrCreate) {
    // An existing file is tried first without O_CREAT, so that created tells a new file, which
    // needs a header, from one whose header must be read. If another program creates the file
    // between the two calls, O_EXCL makes the second one fail and the file is opened for reading
    // below.
    fd = ::open(FileName.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
      fd = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      created = fd >= 0;
    }
  }
  // The lock is requested without waiting and belongs to the open descriptor, so it lasts until
  // the stream closes its file. It is advisory: it holds off programs that also ask for it.
  if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Another program writes this file: it is only read here.
    if (created) ThrowRaw(FormatPoint("файл %S занят другой программой", {FileName}));
    ::close(fd);
    fd = -1;
  }
  if (fd >= 0) {
    fWriteMode = true;
  } else {
    // Reached when writing was not requested, was not permitted, or the lock was taken. The caller
    // gets a readable stream and fWriteMode stays off, which AppendRaw and WriteHeader check.
    fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EORBFileIOError("не удалось открыть файл " + FileName + ": " + SystemErrorText(errno));
  }
  fFile = TFileHandle(fd);

  if (created) {
    fHeader = GetHeaderBySignal(fSignalType);
    // The width asked for by the stream type must match the signal's, for example 2 bytes for
    // saut13 and 4 for orbdp. The file has just been created here, so it is removed again on a
    // mismatch.
    if (fHeader.SampleSize != SampleWidth) {
      ::unlink(FileName.c_str());
      ThrowRaw(FormatPoint("неверный размер отсчёта в файле %S", {FileName}));
    }
    std::uint8_t b[kRawHeaderSize];
    EncodeRawHeader(fHeader, std::span<std::uint8_t, kRawHeaderSize>(b, kRawHeaderSize));
    PWriteAllOrNothing(fd, b, sizeof b, 0, 0, fFileName);
    fSize = kRawHeaderSize;
    SyncFile(fd, fFileName);
  } else {
    fSize = FileSizeOf(fd, fFileName);
    std::uint8_t b[kRawHeaderSize];
    // The length is tested before the header is read, so a file too short to hold one is reported
    // as a bad header and not as a read failure.
    if (fSize < static_cast<std::int64_t>(kRawHeaderSize)) {
      ThrowRaw(FormatPoint("некорректный заголовок файла %S", {FileName}));
    }
    PReadExact(fd, b, sizeof b, 0, fFileName);
    fHeader = DecodeRawHeader(std::span<const std::uint8_t, kRawHeaderSize>(b, kRawHeaderSize));
    if (fHeader.SampleSize != SampleWidth) ThrowRaw(FormatPoint("неверный размер отсчёта в файле %S", {FileName}));
    CheckHeader();
  }

  // The marker frame is the highest value of the sample type in the last sample and 0xFF bytes
  // before it. With one signed 16-bit signal the bytes are FF 7F, which is 32767; with two signals
  // they are FF FF FF 7F, the pair -1 and 32767. It depends on the frame size, so the header must
  // be known by now.
  fPauseArray.assign(CadrSize(), 0xFF);
  if (fHeader.SampleType == 'S') fPauseArray.back() = 0x7F;
  // The time is converted into frames with the header's rate, so this also has to follow the
  // header.
  SetFlushTimeMS(60000);
  if (UsePauses()) {
    RefreshPauses();
  } else {
    // Without pause records a frame's place in the file is its place in the signal, so both
    // indexes start at the number of stored frames.
    LastIndex = LastVirtualIndex = RealCadrCount();
  }
}

void TORBRawFileStream::CheckHeader() {
  // A header read from a file is checked before its sizes are used.
  // The rate sets the flush counter and turns times into frame numbers: it must
  // be a number of frames per second a capture can have (up to 10 MHz).
  const double rate = fHeader.SampleRate;
  // At least one signal per frame is required, and the data must start after the header and within
  // the file. The isfinite tests reject NaN and infinity. A rate of 0 passes: the flush limit is
  // then 0 and each written batch is flushed at once.
  const bool ok = fHeader.SignalsCount >= 1 && fHeader.SignalsCount <= 4096 && fHeader.DataOffset >= kRawHeaderSize &&
                  static_cast<std::int64_t>(fHeader.DataOffset) <= fSize && std::isfinite(rate) && rate >= 0 &&
                  rate <= 1e7 && std::isfinite(fHeader.CalibrateFactor) &&
                  (fHeader.SampleType == 'U' || fHeader.SampleType == 'S' || fHeader.SampleType == 'N');
  if (!ok) ThrowRaw(FormatPoint("некорректный заголовок файла %S", {fFileName}));
}

// An open pause exists only as a count in memory, so it is turned into a record before the file
// closes. Exceptions are held here because one leaving a destructor would end the program.
TORBRawFileStream::~TORBRawFileStream() {
  if (fWriteMode && UsePauses() && PauseContinue) {
    try {
      std::vector<std::uint8_t> out;
      std::vector<TPause> pauses;
      ClosePause(out, pauses);
      AppendRaw(out.data(), out.size());
      fPausesList.insert(fPausesList.end(), pauses.begin(), pauses.end());
    } catch (const Exception&) {
      // The file keeps everything written before; the open pause is lost.
    }
  }
}

// ---------------------------------------------------------------------------
// Properties

std::int64_t TORBRawFileStream::RealCadrCount() const {
  // Integer division leaves out an incomplete last frame: 10 bytes of data with 4-byte frames
  // count as 2 frames.
  const std::int64_t body = fSize - fHeader.DataOffset;
  return body > 0 ? body / CadrSize() : 0;
}

// Counts the stored frames that pause records occupy, markers and length frames included. Both
// ends of a record are inclusive, hence the added one.
std::int64_t TORBRawFileStream::PausesRealSize() const {
  std::int64_t n = 0;
  for (const auto& p : fPausesList) n += p.EndIndex - p.BeginIndex + 1;
  return n;
}

// Counts the signal frames that the pause records stand for, as opposed to the few frames they
// take in the file.
std::int64_t TORBRawFileStream::PausesVirtualSize() const {
  std::int64_t n = 0;
  for (const auto& p : fPausesList) n += p.PauseEnd - p.PauseStart + 1;
  return n;
}

// The length of the signal with its pauses unfolded. If 13 stored frames include one 3-frame
// record of a 150-frame pause, the result is 13 - 3 + 150 = 160. A pause still open is not
// included until Flush or the next ordinary frame closes it.
std::int64_t TORBRawFileStream::CadrCount() const {
  if (!UsePauses()) return RealCadrCount();
  return RealCadrCount() - PausesRealSize() + PausesVirtualSize();
}

// Progress follows the file position after the last read or append, so reading a stretch that lies
// inside a pause does not move it. An empty size gives 0 and avoids the division.
int TORBRawFileStream::Percent() const {
  if (fSize <= 0) return 0;
  return static_cast<int>(RoundHalfEven(static_cast<double>(fCurrentPosition) / static_cast<double>(fSize) * 100.0));
}

// Reads the header from the file again and does not return fHeader, so the result is what is
// actually stored.
TORBRawFileHeader TORBRawFileStream::Header() const {
  std::uint8_t b[kRawHeaderSize];
  PReadExact(fFile.Get(), b, sizeof b, 0, fFileName);
  return DecodeRawHeader(std::span<const std::uint8_t, kRawHeaderSize>(b, kRawHeaderSize));
}

// Rewrites the whole header in place from fHeader and syncs it. The setters below change fHeader
// and then call this, so each call costs a disk sync; SetTripInfo sets its three fields together
// to pay for just one.
void TORBRawFileStream::WriteHeader() {
  if (!fWriteMode) ThrowRaw(FormatPoint("файл %S открыт только для чтения", {fFileName}));
  std::uint8_t b[kRawHeaderSize];
  EncodeRawHeader(fHeader, std::span<std::uint8_t, kRawHeaderSize>(b, kRawHeaderSize));
  PWriteAllOrNothing(fFile.Get(), b, sizeof b, 0, fSize, fFileName);
  SyncFile(fFile.Get(), fFileName);
}

void TORBRawFileStream::SetTripInfo(const TGUID& GUID, std::uint32_t Fragment, std::uint32_t FileNumber) {
  fHeader.TripGuid = GUID;
  fHeader.FragmentNumber = Fragment;
  fHeader.FileNumber = FileNumber;
  WriteHeader();
}

void TORBRawFileStream::SetCalibrFactor(double Value) {
  fHeader.CalibrateFactor = Value;
  WriteHeader();
}

void TORBRawFileStream::SetPauseHold(std::uint32_t Value) {
  // The hold can be changed only while the file has no frames, because it takes part in deciding
  // whether stored frames are read as pause records or as plain samples.
  if (RealCadrCount() > 0) ThrowRaw(FormatPoint("файл %S уже содержит данные", {fFileName}));
  fHeader.PauseHold = Value;
  WriteHeader();
}

// Turns the interval into a number of frames. 60000 ms at 500000/448 frames per second gives 60 *
// 1116.07, rounded to 66964 frames. The count towards the next flush starts again from zero.
void TORBRawFileStream::SetFlushTimeMS(int Value) {
  fFlushTimeMS = Value;
  fFlushBlocksCount = RoundHalfEven(Value / 1000.0 * fHeader.SampleRate);
  fFlushCounter = 0;
}

// An open pause is written out first, since a sync alone would leave it in memory. If the quiet
// goes on, the next frame opens a new record at once, because fPauseCounter is not reset; one long
// pause may thus be stored as several adjacent records.
void TORBRawFileStream::Flush() {
  if (fWriteMode && UsePauses() && PauseContinue) {
    std::vector<std::uint8_t> out;
    std::vector<TPause> pauses;
    // ClosePause moves the counters before the bytes are written. If the append fails they are put
    // back, so the pause stays open and a later flush can write it. The pause list is extended
    // only after the append has succeeded.
    const auto saved = std::make_tuple(PauseContinue, PauseLength, LastIndex, LastVirtualIndex);
    try {
      ClosePause(out, pauses);
      AppendRaw(out.data(), out.size());
    } catch (...) {
      std::tie(PauseContinue, PauseLength, LastIndex, LastVirtualIndex) = saved;
      throw;
    }
    fPausesList.insert(fPausesList.end(), pauses.begin(), pauses.end());
    fSectorsValid = false;
  }
  SyncFile(fFile.Get(), fFileName);
  fFlushCounter = 0;
}

// ---------------------------------------------------------------------------
// Writing

bool TORBRawFileStream::IsMarker(const std::uint8_t* Frame) const {
  return std::memcmp(Frame, fPauseArray.data(), fPauseArray.size()) == 0;
}

// Edits the frames in place so that afterwards a frame equal to the marker can mean only a pause.
// The first sample of a frame decides for the whole frame, whatever the other signals hold.
template <class Sample>
void TORBRawFileStream::MarkPausesOf(std::uint8_t* Frames, std::int64_t Count) {
  using Bits = std::make_unsigned_t<Sample>;
  // The subtraction below is done in the unsigned type Bits, where wrapping around is well
  // defined.
  const std::size_t cadr = CadrSize();
  for (std::int64_t i = 0; i < Count; ++i) {
    std::uint8_t* frame = Frames + static_cast<std::size_t>(i) * cadr;
    Sample first;
    std::memcpy(&first, frame, sizeof first);
    if (std::memcmp(frame, PauseArray().data(), cadr) == 0) {
      // A genuine frame equal to the marker is not taken for one: its first
      // sample is lowered by one (32767 in a one-signal file becomes 32766).
      first = static_cast<Sample>(static_cast<Bits>(static_cast<Bits>(first) - 1u));
      std::memcpy(frame, &first, sizeof first);
    }
    // The sample is widened to 64 bits before std::abs, since the lowest 32-bit value has no
    // positive counterpart in its own type. The other samples of a frame marked here are lost, and
    // it will read back as zeros.
    if (NextPauseFrame(std::abs(static_cast<std::int64_t>(first)))) std::memcpy(frame, PauseArray().data(), cadr);
  }
}

// Counts consecutive quiet frames, and the count carries over from one WriteFrames call to the
// next. The comparison is strict: with a hold of 5, values from -4 to 4 are quiet. The first 100
// quiet frames are kept as data and marking starts with the 101st; one louder frame starts the
// count again.
bool TORBRawFileStream::NextPauseFrame(std::int64_t FirstSampleMagnitude) {
  if (FirstSampleMagnitude < static_cast<std::int64_t>(fHeader.PauseHold))
    ++fPauseCounter;
  else
    fPauseCounter = 0;
  return fPauseCounter > 100;
}

// Writes the length as a little-endian number in as few whole frames as will hold it, padded with
// zeros. With 2-byte frames 300 takes one frame, 2C 01, and 70000 needs three bytes and so takes
// two frames, 70 11 01 00.
std::vector<std::uint8_t> TORBRawFileStream::LengthField(std::uint64_t Length) const {
  const std::size_t cadr = CadrSize();
  const std::size_t significant = std::max<std::size_t>(1, (static_cast<std::size_t>(std::bit_width(Length)) + 7) / 8);
  const std::size_t frames = (significant + cadr - 1) / cadr;
  std::vector<std::uint8_t> field(frames * cadr, 0);
  std::uint8_t le[8];
  for (int i = 0; i < 8; ++i) le[i] = static_cast<std::uint8_t>(Length >> (8 * i));
  // The field may be shorter than 8 bytes or, with wide frames, longer. The bytes cut off are
  // zero, because the field was sized by the significant ones.
  std::memcpy(field.data(), le, std::min<std::size_t>(field.size(), 8));
  return field;
}

void TORBRawFileStream::PauseRecords(std::uint64_t Length, std::vector<std::uint8_t>& Out,
                                     std::vector<TPause>& NewPauses) {
  // A length frame that equals the marker would end the record early for a
  // reader; such a pause is written as two records (the first one frame per
  // offending length frame shorter), which stand for the same frames.
  const std::size_t cadr = CadrSize();
  std::vector<std::uint8_t> field = LengthField(Length);
  std::uint64_t first = Length;
  for (std::size_t k = 0; k * cadr < field.size(); ++k) {
    // Example with 2-byte frames: length 32767 is stored as FF 7F, the marker itself. Taking 1 off
    // gives records of 32766 (FE 7F) and 1 (01 00). A match in the second length frame takes off
    // 65536 instead. The test against 8 keeps the shift below 64 bits.
    if (IsMarker(field.data() + k * cadr) && (k + 1) * cadr <= 8) first -= std::uint64_t{1} << (8 * cadr * k);
  }
  std::uint64_t parts[2] = {first, Length - first};
  for (std::uint64_t len : parts) {
    // Normally no length frame matches the marker, the second part is 0 and a single record is
    // written.
    if (len == 0) continue;
    std::vector<std::uint8_t> f = LengthField(len);
    const std::int64_t fieldFrames = static_cast<std::int64_t>(f.size() / cadr);
    // A record is an opening marker, the length frames and a closing marker, which is the form
    // RefreshPauses parses.
    Out.insert(Out.end(), fPauseArray.begin(), fPauseArray.end());
    Out.insert(Out.end(), f.begin(), f.end());
    Out.insert(Out.end(), fPauseArray.begin(), fPauseArray.end());
    TPause p;
    // Example: with both indexes at 10, a pause of 150 frames and a one-frame length field, the
    // record covers stored frames 10 to 12 and signal frames 10 to 159. The next frame is then 13
    // in the file and 160 in the signal.
    p.BeginIndex = LastIndex;
    p.EndIndex = p.BeginIndex + fieldFrames + 1;
    p.PauseStart = LastVirtualIndex;
    p.PauseEnd = p.PauseStart + static_cast<std::int64_t>(len) - 1;
    NewPauses.push_back(p);
    LastIndex += fieldFrames + 2;
    LastVirtualIndex += static_cast<std::int64_t>(len);
  }
}

// Turns the open pause, if there is one, into record bytes and index entries without touching the
// file. The caller writes Out, then adds NewPauses to fPausesList, and must restore the four pause
// and index members if the write fails.
void TORBRawFileStream::ClosePause(std::vector<std::uint8_t>& Out, std::vector<TPause>& NewPauses) {
  if (!PauseContinue) return;
  PauseRecords(static_cast<std::uint64_t>(PauseLength), Out, NewPauses);
  PauseContinue = false;
  PauseLength = 0;
}

void TORBRawFileStream::AppendRaw(const std::uint8_t* Data, std::size_t Size) {
  // An empty append returns before the write-mode check; it occurs when a whole batch falls into a
  // pause.
  if (Size == 0) return;
  if (!fWriteMode) ThrowRaw(FormatPoint("файл %S открыт только для чтения", {fFileName}));
  // Frames follow the last whole frame, never the header: a frame cut short
  // by a power loss is overwritten.
  const std::int64_t pos = fHeader.DataOffset + RealCadrCount() * static_cast<std::int64_t>(CadrSize());
  PWriteAllOrNothing(fFile.Get(), Data, Size, pos, fSize, fFileName);
  // The size is set from the write position and not added to, because an incomplete last frame may
  // have been overwritten. That remainder is shorter than one frame, so the new data covers it.
  fSize = pos + static_cast<std::int64_t>(Size);
  fCurrentPosition = fSize;
}

// Pause frames are counted like stored ones, so flushing follows signal time even while nothing is
// being written. Flush resets the counter, and any pause open at that moment is closed by it.
void TORBRawFileStream::CountFlush(std::int64_t Frames) {
  fFlushCounter += Frames;
  if (fFlushCounter > fFlushBlocksCount) Flush();
}

// Takes whole frames. When pauses are in use, the batch is marked, its pauses are folded into
// records in memory, and the result is appended in one write.
void TORBRawFileStream::WriteFrames(const std::uint8_t* Frames, std::int64_t Count) {
  if (Count <= 0) return;
  const std::size_t cadr = CadrSize();
  if (!UsePauses()) {
    AppendRaw(Frames, static_cast<std::size_t>(Count) * cadr);
    LastIndex += Count;
    LastVirtualIndex += Count;
    CountFlush(Count);
    return;
  }
  // MarkPauses changes frames in place, so it works on a copy and the caller's samples stay
  // intact.
  std::vector<std::uint8_t> buf(Frames, Frames + static_cast<std::size_t>(Count) * cadr);
  // These members move while the batch is prepared. Restoring them after a failure leaves the
  // stream as it was before the call, so the same batch can be written again.
  const auto saved = std::make_tuple(fPauseCounter, PauseContinue, PauseLength, LastIndex, LastVirtualIndex);
  std::vector<std::uint8_t> out;
  std::vector<TPause> pauses;
  out.reserve(buf.size());
  try {
    MarkPauses(buf.data(), Count);
    for (std::int64_t i = 0; i < Count; ++i) {
      const std::uint8_t* frame = buf.data() + static_cast<std::size_t>(i) * cadr;
      if (IsMarker(frame)) {
        // A pause may have begun in an earlier call. Its frames are only counted, and nothing goes
        // to out until an ordinary frame or a flush closes it.
        if (PauseContinue) {
          ++PauseLength;
        } else {
          PauseContinue = true;
          PauseLength = 1;
        }
      } else {
        // The pending pause must come out before this frame, both to keep the file in signal order
        // and because the record takes its start from LastIndex and LastVirtualIndex.
        ClosePause(out, pauses);
        out.insert(out.end(), frame, frame + cadr);
        ++LastIndex;
        ++LastVirtualIndex;
      }
    }
    AppendRaw(out.data(), out.size());
  } catch (...) {
    std::tie(fPauseCounter, PauseContinue, PauseLength, LastIndex, LastVirtualIndex) = saved;
    throw;
  }
  // The index is extended only once the records are in the file; the sectors are rebuilt when next
  // asked for.
  fPausesList.insert(fPausesList.end(), pauses.begin(), pauses.end());
  fSectorsValid = false;
  // This stands outside the try block because the batch is already stored: a failed flush must not
  // roll the counters back behind the file.
  CountFlush(Count);
}

// ---------------------------------------------------------------------------
// Pause index and reading

void TORBRawFileStream::RefreshPauses() {
  // Rebuilds the pause list and both end indexes by scanning the stored frames from the start of
  // the data.
  fPausesList.clear();
  fSectorsValid = false;
  const std::size_t cadr = CadrSize();
  const std::int64_t count = RealCadrCount();
  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(kRefreshChunk) * cadr);
  // The most frames an 8-byte length can take: 4 with 2-byte frames, 2 with 4-byte frames, 1 when
  // a frame is 8 bytes or wider.
  const std::size_t maxFieldFrames = (8 + cadr - 1) / cadr;
  // The parsing state lives outside the chunk loop, so a record may begin in one chunk and end in
  // the next.
  bool inRecord = false;
  TPause open;
  std::uint8_t lengthBytes[8] = {};
  std::size_t fieldFrames = 0;
  bool fieldTooLong = false;
  // The signal index of the next frame. It grows by one for an ordinary frame and by the stored
  // length for a pause record.
  std::int64_t v = 0;
  for (std::int64_t first = 0; first < count; first += kRefreshChunk) {
    const std::int64_t n = std::min(kRefreshChunk, count - first);
    PReadExact(fFile.Get(), chunk.data(), static_cast<std::size_t>(n) * cadr,
               fHeader.DataOffset + first * static_cast<std::int64_t>(cadr), fFileName);
    for (std::int64_t i = 0; i < n; ++i) {
      const std::int64_t r = first + i;
      const std::uint8_t* frame = chunk.data() + static_cast<std::size_t>(i) * cadr;
      const bool marker = IsMarker(frame);
      if (!inRecord) {
        if (marker) {
          inRecord = true;
          open = TPause{};
          open.BeginIndex = r;
          open.PauseStart = v;
          std::memset(lengthBytes, 0, sizeof lengthBytes);
          fieldFrames = 0;
          fieldTooLong = false;
        } else {
          ++v;
        }
        continue;
      }
      if (!marker) {
        // A frame of the length field: its first 8 bytes hold the length.
        for (std::size_t b = 0; b < cadr; ++b) {
          // The byte's place within the whole length field, across its frames. Anything past the
          // eighth byte is padding and has to be zero.
          const std::size_t at = fieldFrames * cadr + b;
          if (at < 8)
            lengthBytes[at] = frame[b];
          else if (frame[b] != 0)
            fieldTooLong = true;
        }
        ++fieldFrames;
        // Also rejects an overlong field made up of zeros, which the byte test above would accept.
        if (fieldFrames > maxFieldFrames) fieldTooLong = true;
        continue;
      }
      std::uint64_t length = 0;
      // The length is little-endian, so it is assembled from the last byte down.
      for (int b = 7; b >= 0; --b) length = (length << 8) | lengthBytes[b];
      // Two markers in a row, a zero length and an oversized one are refused, because one misread
      // record would shift the signal index of each frame after it.
      if (fieldFrames == 0 || fieldTooLong || length == 0 || length > kMaxPauseFrames) {
        ThrowRaw(FormatPoint("некорректная запись паузы в файле %S (кадр %D)", {fFileName, open.BeginIndex}));
      }
      open.EndIndex = r;
      open.PauseEnd = open.PauseStart + static_cast<std::int64_t>(length) - 1;
      v += static_cast<std::int64_t>(length);
      fPausesList.push_back(open);
      inRecord = false;
    }
  }
  // A record the file ends in (cut short) is read as ordinary frames.
  if (inRecord) v += count - open.BeginIndex;
  // New frames continue from here. LastVirtualIndex matches CadrCount at this point, as frames
  // outside complete records were counted one for one.
  LastIndex = count;
  LastVirtualIndex = v;
  PauseContinue = false;
  PauseLength = 0;
  BuildSectors();
}

// Lays ordinary stretches and pauses out as one gapless run of sectors, in both file and signal
// numbering. With 20 stored frames and a 150-frame pause in frames 10 to 12, the sectors are 0-9
// as 0-9, 10-12 as 10-159 (pause), and 13-19 as 160-166.
void TORBRawFileStream::BuildSectors() {
  fSectors.clear();
  std::int64_t real = 0, virt = 0;
  for (const TPause& p : fPausesList) {
    // Adjacent records, or one at the very start of the data, leave no ordinary frames between
    // them, and no empty sector is added.
    if (p.BeginIndex > real) {
      const std::int64_t len = p.BeginIndex - real;
      fSectors.push_back({real, p.BeginIndex - 1, virt, virt + len - 1, false});
      virt += len;
    }
    fSectors.push_back({p.BeginIndex, p.EndIndex, p.PauseStart, p.PauseEnd, true});
    real = p.EndIndex + 1;
    virt = p.PauseEnd + 1;
  }
  const std::int64_t count = RealCadrCount();
  if (real < count) fSectors.push_back({real, count - 1, virt, virt + (count - real) - 1, false});
  fSectorsValid = true;
}

// Writing only marks the sectors stale, and they are built here on demand. The returned reference
// shows the new contents after a later rebuild, so iterators into it should not be kept across
// writes.
const std::vector<TIndexSector>& TORBRawFileStream::Sectors() {
  if (!fSectorsValid) BuildSectors();
  return fSectors;
}

std::int64_t TORBRawFileStream::VirtualIndexToReal(std::int64_t VirtualIndex) {
  const std::int64_t count = CadrCount();
  if (VirtualIndex < 0 || VirtualIndex >= count) {
    ThrowRaw(FormatPoint("Индекс кадра данных %D выходит за границы (%D-%D)", {VirtualIndex, 0, count - 1}));
  }
  // Before the first pause the two numberings coincide, so no search is needed.
  if (!UsePauses() || fPausesList.empty() || VirtualIndex < fPausesList.front().PauseStart) return VirtualIndex;
  const auto& sectors = Sectors();
  // Finds the first sector that starts after the index; the one before it is the sector that can
  // contain it.
  auto it = std::upper_bound(sectors.begin(), sectors.end(), VirtualIndex,
                             [](std::int64_t v, const TIndexSector& s) { return v < s.VirtualBgn; });
  if (it == sectors.begin()) return VirtualIndex;
  --it;
  if (VirtualIndex > it->VirtualEnd) return VirtualIndex;
  if (it->Pause) return it->VirtualEnd;  // no real frame stands for it
  // With the ordinary sector 13-19 standing for 160-166, signal frame 162 is stored frame 13 + 2 =
  // 15.
  return it->RealBgn + (VirtualIndex - it->VirtualBgn);
}

// The reverse mapping. Each stored frame of a pause record, marker or length, maps to the last
// signal frame of that pause. If frames 10 to 12 stand for 10 to 159, stored frame 11 gives 159
// and frame 15 gives 159 + 3 = 162.
std::int64_t TORBRawFileStream::RealIndexToVirtual(std::int64_t RealIndex) const {
  const std::int64_t count = RealCadrCount();
  if (RealIndex < 0 || RealIndex >= count) {
    ThrowRaw(FormatPoint("Индекс кадра данных %D выходит за границы (%D-%D)", {RealIndex, 0, count - 1}));
  }
  if (!UsePauses() || fPausesList.empty() || RealIndex < fPausesList.front().BeginIndex) return RealIndex;
  auto it = std::upper_bound(fPausesList.begin(), fPausesList.end(), RealIndex,
                             [](std::int64_t r, const TPause& p) { return r < p.BeginIndex; });
  // The step back is valid because the index is not below the first pause's BeginIndex, so the
  // search cannot have returned begin().
  --it;
  if (RealIndex <= it->EndIndex) return it->PauseEnd;
  return it->PauseEnd + (RealIndex - it->EndIndex);
}

// Reads frames by signal index, with pauses unfolded, and returns the number of bytes placed in
// Data, not frames. A start at or past the end gives 0, while a negative start throws.
int TORBRawFileStream::ReadFrames(std::uint8_t* Data, std::int64_t MaxFrames, std::int64_t ContinueIndex) {
  const std::int64_t count = CadrCount();
  if (ContinueIndex >= count || MaxFrames <= 0) return 0;
  if (ContinueIndex < 0) {
    ThrowRaw(FormatPoint("Индекс блока данных %D выходит за границы (%D-%D)", {ContinueIndex, 0, count - 1}));
  }
  const std::int64_t n = std::min(MaxFrames, count - ContinueIndex);
  const std::size_t cadr = CadrSize();
  if (!UsePauses() || fPausesList.empty()) {
    const std::int64_t pos = fHeader.DataOffset + ContinueIndex * static_cast<std::int64_t>(cadr);
    // The plain path accepts a short read and reports what was obtained; the sector path below
    // uses PReadExact for its stretches.
    const std::size_t got = PReadUpTo(fFile.Get(), Data, static_cast<std::size_t>(n) * cadr, pos, fFileName);
    fCurrentPosition = pos + static_cast<std::int64_t>(got);
    return static_cast<int>(got);
  }
  const auto& sectors = Sectors();
  // Finds the sector containing a signal frame, and throws if the sectors do not cover it.
  auto find = [&](std::int64_t v) {
    auto it = std::upper_bound(sectors.begin(), sectors.end(), v,
                               [](std::int64_t x, const TIndexSector& s) { return x < s.VirtualBgn; });
    if (it == sectors.begin() || v > (it - 1)->VirtualEnd) ThrowRaw("некорректный индекс кадра");
    return it - 1;
  };
  auto first = find(ContinueIndex);
  auto last = find(ContinueIndex + n - 1);
  std::size_t produced = 0;
  std::int64_t v = ContinueIndex;
  // Example with a pause at 10-159 and data from 160: reading 5 frames at 157 gives 3 frames of
  // zeros, then signal frames 160 and 161 from stored frames 13 and 14.
  for (auto it = first; it <= last; ++it) {
    // The last sector is usually needed only in part, so the copy stops at whichever comes first,
    // its end or the end of the request.
    const std::int64_t upto = std::min(it->VirtualEnd, ContinueIndex + n - 1);
    const std::int64_t frames = upto - v + 1;
    const std::size_t bytes = static_cast<std::size_t>(frames) * cadr;
    if (it->Pause) {
      // A pause is delivered as zeros without reading the file; the marker and length frames are
      // not passed to the caller.
      std::memset(Data + produced, 0, bytes);
    } else {
      const std::int64_t real = it->RealBgn + (v - it->VirtualBgn);
      const std::int64_t pos = fHeader.DataOffset + real * static_cast<std::int64_t>(cadr);
      PReadExact(fFile.Get(), Data + produced, bytes, pos, fFileName);
      fCurrentPosition = pos + static_cast<std::int64_t>(bytes);
    }
    produced += bytes;
    v = upto + 1;
  }
  return static_cast<int>(produced);
}

// TDateTime counts days, so the product is seconds times the rate. One second at 500000/448 frames
// per second is frame 1116.
std::int64_t TORBRawFileStream::FrameOfTime(double SampleRate, TDateTime Time) {
  return RoundHalfEven(SampleRate * Time * SecsPerDay);
}

// ---------------------------------------------------------------------------
// The two sample widths

namespace {

// Samples left over from an incomplete frame are dropped: 7 samples of 2 signals make 3 frames. A
// signal count of 0 is treated as 1 to avoid dividing by zero.
std::int64_t FramesOf(std::size_t samples, std::uint32_t signals) {
  return static_cast<std::int64_t>(samples / (signals ? signals : 1));
}

}  // namespace

template <class SampleT, class WordT>
TORBSampleFileStream<SampleT, WordT>::TORBSampleFileStream(const std::string& FileName, TRawFileOpen Mode)
    : TORBRawFileStream(FileName, sizeof(SampleT), Mode) {}

template <class SampleT, class WordT>
void TORBSampleFileStream<SampleT, WordT>::AddBlock(std::span<const Word> Data) {
  // The size of Data is in samples over all signals, interleaved frame by frame, and their bytes
  // are written just as they lie in memory.
  WriteFrames(reinterpret_cast<const std::uint8_t*>(Data.data()), FramesOf(Data.size(), SignalsCount()));
}

template <class SampleT, class WordT>
void TORBSampleFileStream<SampleT, WordT>::AddSample(Word Value) {
  // One sample is a whole frame only in a one-signal file. With more signals FramesOf gives 0 and
  // nothing is written.
  AddBlock(std::span<const Word>(&Value, 1));
}

template <class SampleT, class WordT>
int TORBSampleFileStream<SampleT, WordT>::ReadBlock(std::span<Word> Data, std::int64_t ContinueIndex) {
  // The result is in bytes, as ReadFrames returns it, although Data is measured in samples.
  return ReadFrames(reinterpret_cast<std::uint8_t*>(Data.data()), FramesOf(Data.size(), SignalsCount()), ContinueIndex);
}

template <class SampleT, class WordT>
int TORBSampleFileStream<SampleT, WordT>::ReadBlockByTime(std::span<Word> Data, TDateTime Time) {
  // Time is measured from the start of the signal with its pauses unfolded. A time past the end
  // reads nothing.
  return ReadBlock(Data, FrameOfTime(SampleRate(), Time));
}

template <class SampleT, class WordT>
void TORBSampleFileStream<SampleT, WordT>::MarkPauses(std::uint8_t* Frames, std::int64_t Count) {
  // SampleT is signed even where Word is not, so quietness is judged by signed magnitude: the word
  // 0xFFFFFFF0 counts as -16.
  MarkPausesOf<SampleT>(Frames, Count);
}

// The template members are defined in this source file, so other sources can link only against the
// widths instantiated here; a new sample type needs its own line.
template class TORBSampleFileStream<std::int32_t, std::uint32_t>;
template class TORBSampleFileStream<std::int16_t, std::int16_t>;

}  // namespace orb
