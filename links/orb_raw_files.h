// Raw signal files: a 1440-byte header, then frames of SignalsCount samples
// (32-bit in TORBDWFileStream, 16-bit in TORBSmallFileStream). Files whose
// PauseHold is not 0 may store long runs of near-silence as pause records
// [marker frame][length frames][marker frame]. TORBRawFiles keeps the
// numbered files of one signal in a trip directory: "<fragment> (0001).saut13".
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "links/orb_file_io.h"
#include "platform/datetime.h"
#include "platform/exception.h"

namespace orb {

// A malformed raw signal file or a bad request on one (Russian texts).
class ERawFileError : public Exception {
 public:
  using Exception::Exception;
};

// Identifier of a capture, stored in the Windows GUID layout (Data1 u32,
// Data2 u16, Data3 u16 little-endian, Data4 bytes).
struct TGUID {
  std::uint32_t D1 = 0;
  std::uint16_t D2 = 0;
  std::uint16_t D3 = 0;
  std::array<std::uint8_t, 8> D4{};
  bool operator==(const TGUID&) const = default;
};
// A new random identifier (version 4).
TGUID NewTripGUID();

enum TORBRawSignals : std::uint8_t {
  rwsgnDP,
  rwsgnInf0,
  rwsgnSaut13,
  rwsgnSaut19,
  rwsgnSaut23,
  rwsgnSaut27,
  rwsgnSaut31,
  rwsgnSautCd,
};

inline constexpr std::size_t kRawHeaderSize = 1440;

struct TORBRawFileHeader {
  std::uint32_t Signature = 0;        // 0
  TGUID TripGuid;                     // 4
  std::uint32_t FileNumber = 0;       // 20
  std::uint32_t FragmentNumber = 0;   // 24
  std::uint32_t SignalsCount = 0;     // 28
  double SampleRate = 0;              // 32: frames per second
  char SampleType = 'N';              // 40: 'U', 'S', 'N' (empty)
  std::uint32_t SampleSize = 0;       // 41
  double CalibrateFactor = 0;         // 45
  std::uint32_t PauseHold = 0;        // 53: 0 = no pause records
  std::array<std::uint8_t, 256> SignalDescription{};  // 57: string[255]
  std::array<std::uint8_t, 256> SignalsCaptions{};    // 313
  std::array<std::uint8_t, 256> MeasuringUnits{};     // 569
  std::uint32_t DataOffset = kRawHeaderSize;          // 825
  std::uint32_t ExtraCount = 0;                       // 829
  std::array<std::uint8_t, 607> Align{};              // 833

  bool operator==(const TORBRawFileHeader&) const = default;
};

void EncodeRawHeader(const TORBRawFileHeader& h, std::span<std::uint8_t, kRawHeaderSize> out);
TORBRawFileHeader DecodeRawHeader(std::span<const std::uint8_t, kRawHeaderSize> in);
// The header of a set without files: zeros, 'N', DataOffset 1440.
TORBRawFileHeader EmptyRawHeader();
// Reads the header of a file; false when it cannot be read whole.
bool ReadRawFileHeader(const std::string& FileName, TORBRawFileHeader& Header);

struct TPause {
  std::int64_t BeginIndex = 0;  // real index of the first marker frame
  std::int64_t EndIndex = 0;    // real index of the second marker frame
  std::int64_t PauseStart = 0;  // first virtual index the pause stands for
  std::int64_t PauseEnd = 0;    // last one
};

struct TIndexSector {
  std::int64_t RealBgn = 0;
  std::int64_t RealEnd = 0;
  std::int64_t VirtualBgn = 0;
  std::int64_t VirtualEnd = 0;
  bool Pause = false;
};

// How a stream opens its file.
enum class TRawFileOpen {
  OpenOrCreate,  // an existing file for appending (read-only when it cannot be written), else a new one
  CreateNew,     // only a new file; ERawFileExistsError when the name is taken
  ReadOnly,      // an existing file, never written
};

class ERawFileExistsError : public ERawFileError {
 public:
  using ERawFileError::ERawFileError;
};

class TORBRawFileStream {
 public:
  virtual ~TORBRawFileStream();
  TORBRawFileStream(const TORBRawFileStream&) = delete;
  TORBRawFileStream& operator=(const TORBRawFileStream&) = delete;

  // The default header of a signal's new file, Align 0xFF.
  static TORBRawFileHeader GetHeaderBySignal(TORBRawSignals SignalType);
  // The signal of an extension (without dot, any letter case); false when none.
  static bool SignalOfExtension(std::string_view Ext, TORBRawSignals& SignalType);
  // The extension of a signal, without dot ("saut13").
  static std::string ExtensionOf(TORBRawSignals SignalType);

  // Writes the file's buffers to disk; an open pause is written first, so
  // that a crash afterwards loses no pause.
  void Flush();
  void SetTripInfo(const TGUID& GUID, std::uint32_t Fragment, std::uint32_t FileNumber);

  std::int64_t SampleCount() const { return static_cast<std::int64_t>(SignalsCount()) * CadrCount(); }
  // Samples stored, pause records counted as the frames they take.
  std::int64_t RealSampleCount() const { return static_cast<std::int64_t>(SignalsCount()) * RealCadrCount(); }
  std::int64_t CadrCount() const;
  std::int64_t RealCadrCount() const;
  TGUID GUID() const { return fHeader.TripGuid; }
  std::uint32_t Fragment() const { return fHeader.FragmentNumber; }
  std::uint32_t FileNumber() const { return fHeader.FileNumber; }
  // The header as it is on disk now.
  TORBRawFileHeader Header() const;
  const TORBRawFileHeader& CurrentHeader() const { return fHeader; }
  const std::string& FileName() const { return fFileName; }
  std::string Ext() const { return ExtractFileExt(fFileName); }
  TORBRawSignals SignalType() const { return fSignalType; }
  std::uint32_t SampleSize() const { return fHeader.SampleSize; }
  std::uint32_t SignalsCount() const { return fHeader.SignalsCount; }
  std::uint32_t CadrSize() const { return fHeader.SampleSize * fHeader.SignalsCount; }
  double SampleRate() const { return fHeader.SampleRate; }
  // Seconds between two frames; 0 when the rate is not positive.
  double SamplingPeriod() const { return fHeader.SampleRate > 0 ? 1.0 / fHeader.SampleRate : 0.0; }
  // The frame at Time (days from the file's start) at a rate: the nearest
  // one, halves to even.
  static std::int64_t FrameOfTime(double SampleRate, TDateTime Time);
  int Handle() const { return fFile.Get(); }
  std::int64_t Size() const { return fSize; }
  std::int64_t Position() const { return fCurrentPosition; }
  int Percent() const;
  bool WriteMode() const { return fWriteMode; }
  // The file is flushed after about this much signal.
  int FlushTimeMS() const { return fFlushTimeMS; }
  void SetFlushTimeMS(int Value);
  double CalibrFactor() const { return fHeader.CalibrateFactor; }
  void SetCalibrFactor(double Value);
  std::uint32_t PauseHold() const { return fHeader.PauseHold; }
  // Switches pause records on (Value > 0) for a file that holds no frames yet.
  void SetPauseHold(std::uint32_t Value);
  bool UsePauses() const { return fHeader.PauseHold != 0; }
  int PauseCount() const { return static_cast<int>(fPausesList.size()); }
  std::int64_t PausesRealSize() const;
  std::int64_t PausesVirtualSize() const;
  const std::vector<TPause>& Pauses() const { return fPausesList; }
  const std::vector<TIndexSector>& Sectors();

  std::int64_t VirtualIndexToReal(std::int64_t VirtualIndex);
  std::int64_t RealIndexToVirtual(std::int64_t RealIndex) const;
  // Rebuilds the pause and sector lists from the file.
  void RefreshPauses();

 protected:
  TORBRawFileStream(const std::string& FileName, std::uint32_t SampleWidth, TRawFileOpen Mode);

  // Appends count frames (count × CadrSize bytes).
  void WriteFrames(const std::uint8_t* Frames, std::int64_t Count);
  // Frames from virtual frame ContinueIndex into Data (up to MaxFrames);
  // bytes produced.
  int ReadFrames(std::uint8_t* Data, std::int64_t MaxFrames, std::int64_t ContinueIndex);
  // Marks the frames that belong to pauses by replacing them with the marker
  // frame; a genuine frame equal to the marker has its first sample lowered
  // by one first.
  virtual void MarkPauses(std::uint8_t* Frames, std::int64_t Count) = 0;
  // MarkPauses for frames whose first sample is a signed Sample.
  template <class Sample>
  void MarkPausesOf(std::uint8_t* Frames, std::int64_t Count);
  // The run rule: one more silent frame or the end of a run.
  bool NextPauseFrame(std::int64_t FirstSampleMagnitude);
  const std::vector<std::uint8_t>& PauseArray() const { return fPauseArray; }

 private:
  void WriteHeader();
  void AppendRaw(const std::uint8_t* Data, std::size_t Size);
  void ClosePause(std::vector<std::uint8_t>& Out, std::vector<TPause>& NewPauses);
  void PauseRecords(std::uint64_t Length, std::vector<std::uint8_t>& Out, std::vector<TPause>& NewPauses);
  std::vector<std::uint8_t> LengthField(std::uint64_t Length) const;
  bool IsMarker(const std::uint8_t* Frame) const;
  void BuildSectors();
  void CheckHeader();
  void CountFlush(std::int64_t Frames);

  std::string fFileName;
  fileio::TFileHandle fFile;
  TORBRawFileHeader fHeader;
  TORBRawSignals fSignalType = rwsgnDP;
  std::int64_t fSize = 0;
  std::int64_t fCurrentPosition = 0;
  bool fWriteMode = false;
  int fFlushTimeMS = 60000;
  std::int64_t fFlushBlocksCount = 0;
  std::int64_t fFlushCounter = 0;
  std::vector<TPause> fPausesList;
  bool PauseContinue = false;
  std::int64_t LastIndex = 0;         // next real frame index
  std::int64_t LastVirtualIndex = 0;  // next virtual frame index
  std::int64_t PauseLength = 0;
  std::int64_t fPauseCounter = 0;
  std::vector<std::uint8_t> fPauseArray;  // PAUSE_ARRAY: one marker frame
  std::vector<TIndexSector> fSectors;
  bool fSectorsValid = false;
};

// A file of one sample width: Sample is the stored (signed) sample, Word the
// sample as it is added one by one and read (the 32-bit files take both
// signed and unsigned blocks).
template <class SampleT, class WordT>
class TORBSampleFileStream : public TORBRawFileStream {
 public:
  using Sample = SampleT;
  using Word = WordT;
  explicit TORBSampleFileStream(const std::string& FileName, TRawFileOpen Mode = TRawFileOpen::OpenOrCreate);
  // Samples frame by frame (a trailing part of a frame is not written).
  void AddBlock(std::span<const Word> Data);
  // The stored samples as they are (a file whose words are unsigned). A member
  // template, so that a file whose words are its samples has one AddBlock
  // only, not two of one signature.
  template <class S = Sample>
    requires(!std::is_same_v<S, Word>)
  void AddBlock(std::span<const std::type_identity_t<S>> Data) {
    AddBlock(std::span<const Word>(reinterpret_cast<const Word*>(Data.data()), Data.size()));
  }
  void AddSample(Word Value);
  // Bytes placed into Data: frames from virtual frame ContinueIndex, pauses
  // as zeros; 0 at or past the end.
  int ReadBlock(std::span<Word> Data, std::int64_t ContinueIndex);
  // ReadBlock from the frame at Time (days from the file's start).
  int ReadBlockByTime(std::span<Word> Data, TDateTime Time);

 protected:
  void MarkPauses(std::uint8_t* Frames, std::int64_t Count) override;
};

extern template class TORBSampleFileStream<std::int32_t, std::uint32_t>;
extern template class TORBSampleFileStream<std::int16_t, std::int16_t>;
using TORBDWFileStream = TORBSampleFileStream<std::int32_t, std::uint32_t>;
using TORBSmallFileStream = TORBSampleFileStream<std::int16_t, std::int16_t>;

// ---------------------------------------------------------------------------
// The numbered files of one signal in a trip directory.

class TORBRawFiles {
 public:
  virtual ~TORBRawFiles();
  TORBRawFiles(const TORBRawFiles&) = delete;
  TORBRawFiles& operator=(const TORBRawFiles&) = delete;

  int FilesCount() const { return static_cast<int>(fFileList.size()); }
  TORBRawFileStream* CurrentFile() const { return fCurrentFile; }
  TORBRawFileStream& GetFile(int Index) const;
  std::int64_t SampleCount() const;
  std::int64_t CadrCount() const;
  std::int64_t Size() const;
  // The last file's header, or the empty header without files.
  TORBRawFileHeader Header() const;
  std::uint32_t LastFragment() const;
  // Passed on to every file.
  int FlushTimeMS() const { return fFlushTimeMS; }
  void SetFlushTimeMS(int Value);
  double CalibrFactor() const { return fCalibrFactor; }
  void SetCalibrFactor(double Value);
  std::int64_t FilePartSize() const { return fFilePartSize; }
  // Limited to 0..MaxFileSize; 0 means MaxFileSize.
  void SetFilePartSize(std::int64_t Value);
  std::int64_t MaxFileSize() const { return fMaxFileSize; }
  std::uint32_t SampleSize() const;
  int Percent() const;
  const std::string& TripDir() const { return fTripDir; }
  const TGUID& TripGUID() const { return fTripGUID; }
  TORBRawSignals SignalType() const { return fSignalType; }
  const std::string& FragmentName() const { return fFragmentName; }

  // Local time of a generated fragment name; Now when unset.
  std::function<TDateTime()> Clock;

  // Starts a fragment (the name, or "YYYY.MM.DD HH-MM" when empty) and its
  // first file.
  void NewFragment(const std::string& FragmentName);
  void FindCadrPlace(std::int64_t ContinueIndex, int& FileIndex, std::int64_t& aCadrIndex) const;
  void FindCadrPlace(std::int64_t ContinueIndex, std::string& FileName, std::int64_t& aCadrIndex) const;
  std::int64_t FindCadrIndex(std::int64_t FileIndex, std::int64_t aCadrIndex) const;
  std::int64_t FindCadrIndex(const std::string& FileName, std::int64_t aCadrIndex) const;
  int IndexOfName(const std::string& FileName) const;
  void RefreshPauses();

 protected:
  // Lists the signal's files of the same capture in TripDir (adopting them,
  // ordered by number) or creates TripDir.
  TORBRawFiles(const std::string& TripDir, const TGUID& TripGUID, double CalibrFactor, TORBRawSignals SignalType);

  // The file that receives n more samples (a new part when the current one
  // would grow past FilePartSize); null without files.
  TORBRawFileStream* FileForSamples(std::int64_t SampleCount);
  // The file holding set frame ContinueIndex and the frame within it; null
  // for an empty set.
  TORBRawFileStream* FileForRead(std::int64_t ContinueIndex, std::int64_t& CadrIndex);
  // The set frame at Time at the last file's rate; "нет файлов с данными"
  // without files.
  std::int64_t FrameOfTime(TDateTime Time) const;

 private:
  void NewFile(std::uint32_t FragmentStep);
  std::unique_ptr<TORBRawFileStream> OpenStream(const std::string& FileName, TRawFileOpen Mode) const;

  TORBRawFileStream* fCurrentFile = nullptr;
  std::vector<std::unique_ptr<TORBRawFileStream>> fFileList;
  std::string fTripDir;
  TGUID fTripGUID;
  std::string fFileExt;
  TORBRawSignals fSignalType;
  std::string fFragmentName;
  int fFlushTimeMS = 60000;
  double fCalibrFactor;
  std::int64_t fFilePartSize = 2147483648LL;
  std::int64_t fMaxFileSize = 2147483648LL;
};

// The numbered files of one sample width.
template <class Stream>
class TORBSampleRawFiles : public TORBRawFiles {
 public:
  void AddBlock(std::span<const typename Stream::Sample> Data);
  void AddSample(typename Stream::Word Value);
  int ReadBlock(std::span<typename Stream::Word> Data, std::int64_t ContinueIndex);
  // ReadBlock from the frame at Time (days from the start) at the last
  // file's rate; "нет файлов с данными" without files.
  int ReadBlockByTime(std::span<typename Stream::Word> Data, TDateTime Time);

 protected:
  using TORBRawFiles::TORBRawFiles;
};

extern template class TORBSampleRawFiles<TORBDWFileStream>;
extern template class TORBSampleRawFiles<TORBSmallFileStream>;
using TORBDWRawFiles = TORBSampleRawFiles<TORBDWFileStream>;
using TORBSmallRawFiles = TORBSampleRawFiles<TORBSmallFileStream>;

#define ORB_RAW_FILES_CLASS(Name, Base, Signal)                                         \
  class Name : public Base {                                                            \
   public:                                                                              \
    Name(const std::string& TripDir, const TGUID& TripGUID, double CalibrFactor)        \
        : Base(TripDir, TripGUID, CalibrFactor, Signal) {}                              \
  };

ORB_RAW_FILES_CLASS(TORBDPRawFiles, TORBDWRawFiles, rwsgnDP)
ORB_RAW_FILES_CLASS(TORBInf0RawFiles, TORBDWRawFiles, rwsgnInf0)
ORB_RAW_FILES_CLASS(TSaut13RawFiles, TORBSmallRawFiles, rwsgnSaut13)
ORB_RAW_FILES_CLASS(TSaut19RawFiles, TORBSmallRawFiles, rwsgnSaut19)
ORB_RAW_FILES_CLASS(TSaut23RawFiles, TORBSmallRawFiles, rwsgnSaut23)
ORB_RAW_FILES_CLASS(TSaut27RawFiles, TORBSmallRawFiles, rwsgnSaut27)
ORB_RAW_FILES_CLASS(TSaut31RawFiles, TORBSmallRawFiles, rwsgnSaut31)
ORB_RAW_FILES_CLASS(TSautCdRawFiles, TORBSmallRawFiles, rwsgnSautCd)

#undef ORB_RAW_FILES_CLASS

}  // namespace orb
