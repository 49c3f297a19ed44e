// The terminal's side of SAUT point decoding: the configuration from the
// settings, the per-frame feed, the ".saut" point files in the trip
// directory with the navigation over them, the "SAUT" message to the
// measuring computer, the tray notice of a point, and the raw SAUT signal
// files.
//
// A ".saut" file, with no gaps: the 60-byte header (TSAUTFileHeader), the
// point (TSAUTOutInf, 144 bytes), the calibration (TSAUTCalibrKoef, 28
// bytes), then six arrays of ArrCount singles: 19, 23, 27, 31 kHz envelopes,
// the distance axis (m from the start of the point), 13 kHz envelope; 232 +
// 24 x ArrCount bytes. In the file the carrier factors are the settings'
// factors and the envelopes are the measuring computer's raw values; the
// "SAUT" message carries the same records with the factors divided by the
// altitude factors and the envelopes as processed (calibrated).
//
// The host link and the raw signal files belong to the links, which come
// after processing: the terminal wires them in through ISAUTHostStream and
// TSAUTRawFilesFactory.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/binary.h"
#include "platform/dispatcher.h"
#include "platform/not_copyable.h"
#include "platform/signature.h"
#include "processing/frame_records.h"
#include "processing/notice.h"
#include "processing/process_settings.h"
#include "processing/rail_wagon.h"
#include "processing/saut_process.h"

namespace orb {

inline constexpr std::uint32_t kSAUTSignature = Sig4("SAUT");
inline constexpr std::size_t kSAUTFileHeaderSize = 60;
inline constexpr std::size_t kSAUTFileNameChars = 31;
inline constexpr char kSAUTFileExt[] = ".saut";
// Terminal kind that sends each point to the measuring computer.
inline constexpr std::uint8_t kSAUTStreamTerminalKind = 2;

struct TSAUTFileHeader {
  std::uint32_t Signature = kSAUTSignature;
  std::uint32_t Ver_DSP = 0;   // the measuring computer's version word of the recording
  std::uint32_t Ver_Term = 0;  // the terminal's version, packed
  std::string FileName;        // the recording file's name (up to 31 characters; CP1251 in the file)
  std::uint16_t WorkCh = 0;
  std::int16_t DirMotion = 0;
  std::int32_t ArrCount = 0;
  std::uint32_t InfSize = kSAUTOutInfSize;
  std::uint32_t KoefSize = kSAUTCalibrKoefSize;
};

// Signature 0, Ver_DSP 4, Ver_Term 8, FileName 12 (length byte + 31 bytes),
// WorkCh 44, DirMotion 46, ArrCount 48, InfSize 52, KoefSize 56.
void WriteSAUTFileHeader(ByteWriter& W, const TSAUTFileHeader& Header);
TSAUTFileHeader ReadSAUTFileHeader(ByteReader& R);

// The arrays of a point in carrier order: 13, 19, 23, 27, 31 kHz, axis.
using TSAUTArrays = std::array<std::vector<float>, kSAUTCarriers + 1>;
inline constexpr int kSAUTAxisArray = kSAUTCarriers;
// Array index (carrier order) of the i-th array in a file: 19, 23, 27, 31, axis, 13.
inline constexpr int kSAUTFileArrayOrder[kSAUTCarriers + 1] = {1, 2, 3, 4, kSAUTAxisArray, 0};

// The bytes of a point as a file holds them (and the "SAUT" message after
// its framing). Every array must hold Header.ArrCount values (ERangeError).
std::vector<std::uint8_t> SAUTPointBytes(const TSAUTFileHeader& Header, const TSAUTOutInf& Inf,
                                         const TSAUTCalibrKoef& Koef, const TSAUTArrays& Arrays);

// A point file as stored.
struct TSAUTPointFile {
  TSAUTFileHeader Header;
  TSAUTOutInf Inf;
  TSAUTCalibrKoef Koef;
  TSAUTArrays Arrays;  // carrier order
};
// Reads a point file; EFileFormatError for a file that is not one or is
// shorter than its header says; Exception when it cannot be read.
TSAUTPointFile ReadSAUTPointFile(const std::string& FileName);

// The out-messages of the host link (its owner's BeginStream, WriteStream,
// EndStream).
class ISAUTHostStream {
 public:
  virtual ~ISAUTHostStream() = default;
  virtual void BeginStream(std::uint32_t Sig) = 0;
  virtual void WriteStream(const void* Buf, int Count) = 0;
  virtual void EndStream() = 0;
};

// The raw SAUT signals, one numbered file set each.
enum class TSAUTRawSignal : std::uint8_t { DP, Inf0, Saut13, Saut19, Saut23, Saut27, Saut31, SautCd };
inline constexpr int kSAUTRawSignals = 8;

// One raw file set: DP and Inf0 take 32-bit blocks, the others 16-bit ones.
class ISAUTRawFileSet {
 public:
  virtual ~ISAUTRawFileSet() = default;
  virtual void NewFragment(const std::string& FragmentName) = 0;
  virtual void AddBlock(std::span<const std::int32_t> Data) = 0;
  virtual void AddBlock(std::span<const std::int16_t> Data) = 0;
};
// Makes the set of a signal in the trip directory with the trip's GUID (the
// terminal binds both) and the calibration factor.
using TSAUTRawFilesFactory =
    std::function<std::unique_ptr<ISAUTRawFileSet>(TSAUTRawSignal Signal, double CalibrFactor)>;

// What the point file takes of the current recording file.
struct TSAUTRecordingInfo {
  std::uint32_t DspVers = 0;        // version word of the recording header
  std::string FileName;             // full name of the recording file
  std::string Extension = ".orb";   // its extension (".orb0" on terminals of kind 100)
};

// The saved points and the one shown.
struct TNavigateSAUT {
  std::int32_t Point = -1;
  std::vector<std::string> Arr;  // saved point files (full names)
  TSAUTFileHeader HeaderSAUT;
  TSAUTOutInf SAUTInf;
  std::vector<float> Arr13, Arr19, Arr23, Arr27, Arr31, ArrOrd;
};

// The tray notice of a loop (lines separated by single carriage returns).
TNotice SAUTLoopNotice(const TSAUTOutInf& Inf, float Ordinate);
void ShowSAUTLoopBalloon(const TSAUTOutInf& Inf, const TNoticeSink& TrayIcon, float Ordinate);

// Samples of the frame loop's copy of the code channel.
inline constexpr int kSAUTRawCodeSamples = 60000;  // 16-bit, two per code word
inline constexpr int kSAUTCodeWords = 30000;       // 32-bit

// The code channel of a frame (1200 rows of 25 words; row 0 repeats the last
// word of the sub-sample before) as one stream: word j of row k at j x 1200 +
// k. Raw samples: each word as two 16-bit samples, the low half first.
void SAUTCodeRawSamples(const t_dsp2term_disp& Disp, std::vector<std::int16_t>& Samples);
void SAUTCodeWords(const t_dsp2term_disp& Disp, std::vector<std::int32_t>& Words);

class TSAUT : TNotCopyable {
 public:
  // The settings are the terminal's; they must outlive this object.
  TSAUT(TSetsView& Sets, TModesView& Modes);
  ~TSAUT();

  // Wiring. The position model gives metres per path count, speed and the
  // route distance at the receiver coil (none: 1 m per count, and no frames
  // can be processed).
  void SetRailWagon(const TRailWagon* Wagon) { fWagon = Wagon; }
  // Directory of the point files (the trip directory).
  void SetTripDir(const std::string& Dir) { fTripDir = Dir; }
  const std::string& TripDir() const { return fTripDir; }
  // The host link; null without one.
  void SetHostStream(ISAUTHostStream* Stream) { fHost = Stream; }
  // The current recording file; empty when not set.
  std::function<TSAUTRecordingInfo()> RecordingInfo;
  // The program's directory for "sautdll.ini" (empty: the running program's).
  std::filesystem::path ProgramDir;
  // The time of points (empty: Now).
  std::function<TDateTime()> Clock;

  // Altitude factors 12..16 of the settings that are 0 become 1.0; then K13
  // .. K31 := Koef_SAUT[Work_Ch][0..4], KWay := Ks x 1000 (1.0 without a
  // position model), Altitude := ValueRight when the correction is on, else
  // 0. ERangeError for a working channel other than 0 or 1.
  void BuildSAUTKoef(TSAUTCalibrKoef& Koef);
  // Builds the configuration (dispatcher and handler in place of the
  // window) and starts the decoding; SAUTInit's error bits.
  std::uint32_t InitSAUTProcessing(IDispatcher* Dispatcher, TSAUTMessageEvent OnMessage);
  // After the options, the calibration, the channel or the antenna height
  // changed.
  void ApplySAUTSettings();
  // A live frame with the position model's speed and coil distance (raises
  // without a route).
  void ProcessSAUTFrame(const t_host2term& Frame);
  void SAUTDone();
  void SetTrackingLength(double Km) { fProcessing.SetTrackingLength(Km); }

  // The point of the last WMSAUT_MSG and its arrays.
  const TSAUTOut& Out() const { return fOut; }
  TSAUTOut& Out() { return fOut; }
  TSAUTProcessing& Processing() { return fProcessing; }
  const TSAUTCalibrKoef& Koef() const { return fKoef; }

  // Writes the point of Out as a ".saut" file in the trip directory, named
  // after its time and Ordinate; a name already taken gets "(2)", "(3)" …
  // before the extension. The file is flushed to disk before it is closed.
  // Adds it to the navigation; on terminals of kind 2 sends it.
  void SaveSAUTPoint(float Ordinate);
  const std::string& LastFileName() const { return fLastFileName; }
  // The "SAUT" message of the point of Out; nothing without a host link or
  // when an array is empty.
  void SendSAUTStream();

  const TNavigateSAUT& Navigate() const { return fNav; }
  // Point -1, no files, the shown point cleared.
  void ClearSAUTNavigation();
  // The last saved file appended; the view follows when it was on the
  // newest point (or none).
  void AddSAUTNavigation();
  // Moves the shown point (EListIndexError outside the list).
  void SetNavigatePoint(std::int32_t Index);
  // Loads the file at Point with the envelopes calibrated by the current
  // settings.
  void LoadSAUTPointFile();

  // The raw-recording switch (TModesView::RecSAUTRaw when made).
  bool RecSAUTRaw() const { return fRecSAUTRaw; }
  void SetRecSAUTRaw(bool Value) { fRecSAUTRaw = Value; }
  // With raw recording on: the eight sets, each with a new fragment.
  void CreateSAUTRawFiles(const TSAUTRawFilesFactory& Make);
  // With raw recording on, to each set made: DP 25 path counts, Inf0 25
  // state words, Saut13..Saut31 500 envelope values limited to 16 bits,
  // SautCd Count + 1 code samples.
  void WriteSAUTRawBlock(const t_host2term& Frame, std::span<const std::int16_t> Code, int Count);
  void FreeSAUTRawFiles();
  bool RawFilesOpen() const;

  // The frame loop's copy of the code channel (1200 rows of 25 words) for
  // the raw recording: each word as two 16-bit samples, the low half first;
  // nothing without raw recording.
  void CopySAUTSamples(const t_dsp2term_disp& Disp);
  std::span<const std::int16_t> Samples16() const { return fSamples16; }

 private:
  int WorkChannel() const;
  // The record of the current settings without changing them.
  TSAUTCalibrKoef SettingsKoef() const;
  double AltitudeFactor(int k) const;  // 0 taken as 1
  TSAUTFileHeader MakeHeader() const;
  TSAUTArrays OutArrays() const;

  TSetsView& fSets;
  TModesView& fModes;
  const TRailWagon* fWagon = nullptr;
  std::string fTripDir;
  ISAUTHostStream* fHost = nullptr;

  TSAUTProcessing fProcessing;
  TSAUTConfig fConfig;
  TSAUTOut fOut;
  TSAUTArrays fArrays;
  TSAUTCalibrKoef fKoef;
  std::string fLastFileName;
  TNavigateSAUT fNav;

  bool fRecSAUTRaw = false;
  std::array<std::unique_ptr<ISAUTRawFileSet>, kSAUTRawSignals> fRaw;
  std::vector<std::int16_t> fSamples16;
};

}  // namespace orb
