// The terminal's event journal: every start, pause and stop of the
// recording, detected objects, operator and service-system changes, link
// states, position-sensor jumps and every error, one line each.
//
// A line goes to three places at once: the journal's lines (the model the
// journal tab shows, with a colour per line), the journal file of the
// current capture, and for errors a tray balloon through the balloon port.
// The journal file is "<trip dir>/<recording name less its extension>.log":
// UTF-16LE with a byte-order mark, CR LF after every line, flushed to the
// disk after every line; it is made anew at each capture start and closed at
// its stop. Between captures lines go to the model only.
//
// Numbers are written with ',' as the decimal separator. Most event lines
// start with the stamp " [hh-nn:ss,zzz] -" of the local time.
//
// Single-threaded: the engine's loop thread. Link threads report through
// the engine loop (ExceptSink posts nothing by itself).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "links/except_sink.h"
#include "links/host_conn.h"
#include "platform/datetime.h"
#include "platform/format.h"

namespace orb {

struct TSets;
struct TSAUTOutInf;
struct TJLS2STResult;
struct TModes;
struct tMCBuffer;
class TORBBranches;

// Colours of the journal lines (the platform's BGR colour values).
inline constexpr std::uint32_t kJournalBlack = 0x000000;
inline constexpr std::uint32_t kJournalMaroon = 0x000080;
inline constexpr std::uint32_t kJournalDarkBlue = 7682560;  // red 0, green 58, blue 117
inline constexpr std::uint32_t kJournalGreen = 0x008000;

struct TJournalLine {
  std::string Text;
  std::uint32_t Color = kJournalBlack;
};

enum class TBalloonIcon { Info, Warning, Error };
struct TBalloon {
  std::string Title;
  std::string Text;
  TBalloonIcon Icon = TBalloonIcon::Warning;
};

// The place text of a failure's source and the kind text of its type.
std::string ExceptSourceText(TProtocolExceptSource PES);
std::string ExceptTypeText(TProtocolExceptType PET);

// Texts of the measuring block's report (settings records fill them).
std::string SerialNumberText(const TSets& Sets, const TModes& Modes);
std::string RollingStockTypeText(const TSets& Sets);
std::string KSKPTypeText(const TSets& Sets);
std::string DMPTypeText(const TSets& Sets);
std::string UORTypeText(const TSets& Sets);
// The mode line of the terminal kind and, in silent mode, the warning line.
std::vector<std::string> TerminalModeLines(const TModes& Modes, bool WithProductName);

class TProtocol {
 public:
  TProtocol(const TSets& Sets, const TModes& Modes);
  ~TProtocol();
  TProtocol(const TProtocol&) = delete;
  TProtocol& operator=(const TProtocol&) = delete;

  // --- Ports.
  // Each new line (after it is in Lines()).
  std::function<void(const TJournalLine&)> OnLine;
  // Tray balloons.
  std::function<void(const TBalloon&)> OnBalloon;
  // The clock of the stamps (Now by default).
  std::function<TDateTime()> Clock;
  // The car's current route ordinate, km (0 without).
  std::function<double()> Ordinate;
  // Whether a capture runs (lines "only while a capture runs").
  std::function<bool()> Capturing;

  // --- Model and file.
  const std::vector<TJournalLine>& Lines() const { return lines_; }
  std::uint32_t Color() const { return color_; }
  void SetRichEditColor(std::uint32_t Color) { color_ = Color; }
  // Creates the journal file of a recording file (its directory, its name
  // with every occurrence of its extension removed, ".log"); an existing file
  // is emptied. Raises Exception when the file cannot be made.
  void CreateProtocolFile(const std::string& RecordingFileName);
  void FreeProtocolFile();
  void Close() { FreeProtocolFile(); }
  // The open file's path; empty between captures.
  const std::string& ProtocolFileName() const { return fileName_; }
  void AddDataInProtocolFile(const std::string& Str);
  // A new line of the model, then of the file.
  void Paste(const std::string& Str);

  std::string JournalStamp() const;

  // --- Header and state.
  void AddHeaderInProtocol();
  void AddModeTerminalInProtocol();
  // Versions: the measuring block's (empty optional: could not be had), the
  // program's own and the sibling programs' (empty: not shown), then the
  // database lines.
  void AddVersionsInProtocol(const std::optional<std::string>& BlockVersions,
                             const std::optional<std::int32_t>& BlockRunTimeMinutes, const std::string& OwnVersion,
                             const std::string& ProgramPath, const std::string& AtlasVersion,
                             const std::string& ViewVersion);
  void AddVersionsBDInProtocol(std::int32_t DataBaseVersion, const std::string& DataBaseName);
  void DrawORB_MN();
  void DrawORB_Type();
  void DrawType_KSKP();
  void DrawType_DMP();
  void DrawType_UOR();
  void DrawCalibrateInProtocol();
  void DrawModesInProtocol();
  void DrawSettingsInProtocol();

  // --- Recording.
  void DrawStartRecordInProtocol(const std::string& TripDir, const std::string& FileName);
  void DrawStopRecordInProtocol(std::uint8_t Source, const std::string& FileName);
  // The ordinate of the last stop line written, km (NaN before the first).
  double LastStopOrdinate() const { return lastStopOrdinate_; }
  void DrawPauseRecordInProtocol(std::uint8_t Source, const std::string& FileName);
  void DrawPause(const std::string& Str1, const std::string& Str2);

  // --- Errors and warnings.
  void ExceptToProtocol(TProtocolExceptSource PES, TProtocolExceptType PET, std::string ExcStr1,
                        const std::string& ExcStr2);
  // A failure whose cause lies outside the program (a port taken by another
  // program, a file missing): the journal's line as ExceptToProtocol's with
  // the cause as its message; the operator's notice names the cause and does
  // not ask to report a fault of the program. Notice false: the operator was
  // told already (a message box), the journal only.
  void CauseToProtocol(TProtocolExceptSource PES, const std::string& Place, const std::string& Cause,
                       bool Notice = true);
  // The journal as the links' and processing's failure sink.
  TExceptMessage ExceptSink() { return std::bind_front(&TProtocol::ExceptToProtocol, this); }
  void DisconnectBIV(const std::string& Str2);
  void SAUTErrorToProtocol(std::uint32_t TypeError, const std::string& Msg);
  void JampDistToProtocol(std::uint8_t Source, std::int64_t BeginJumpSamples, std::int64_t EndJumpSamples,
                          float JumpWay);
  void JampSpeedToProtocol(std::int64_t BeginJumpSamples, std::int64_t EndJumpSamples, float JumpSpeed);
  void StateFIFO_DMPToProtocol(bool StateFIFO, float Speed);
  void ShowBalloonExcept(const std::string& Str);
  void ShowBalloonError(const std::string& Str);
  void ShowBalloonExceptRoad(const std::string& Str);

  // --- Events.
  void DrawChangeKPT(float Ordin, std::uint8_t OldKPT, std::uint8_t NewKPT);
  void DrawALSNFall(float Ordinate, float JampValue);
  void DrawGenTRC(float Ordinate, std::uint16_t Freq, std::uint16_t Modulation, float FreqReal, float FreqModReal,
                  float Curr, bool KTSM);
  void DrawParametersJoint(bool Right, bool Left, float Ordin);
  // The trip's operator markers could not be made.
  void ImpossibleMarkers();
  // The joint receiver's self-test (receiver types above 1).
  void DrawUOR_VSK();
  // A decoded SAUT point: its type, carrier and height factor.
  void DrawParametersSAUTInProtocol(const TSAUTOutInf& SInf, float Ordin);
  // Attempts > 0: the link came back after that many attempts (named in the line).
  void ThreadOnStatusInProtocol(TConnState Status, float Ordin);
  void ChangeResolutionDMPToProtocol(std::uint8_t ResolutionDMP, float Speed);
  void RouteOrdinJump(float JumpValue);
  void RouteGoNearestKM();
  void ChangeWorkChannel();
  void SetLabelUser();
  void ChangeFreqALSN(std::uint8_t Source);
  // The service system set the signal's medium (1 rail, 2 mobile loop).
  void ChangeSourceSignal(std::uint32_t SourceSignal);
  void ChangeTraction(std::int16_t OldTraction, std::int16_t NewTraction);
  // The wheel diameter (m) corrected by the operator (options, calibration,
  // a wheel run); on kinds 2 and 100 the path-code step (mm). Only while a
  // capture runs.
  void ChangeWheel(double OldValue, double NewValue);
  void ChangeRoute(double OldRouteOrdin);
  void MarkBlockBound();
  void MarkJoint();
  void ChangeRouteItem(const std::string& MsgText);
  void ServSysCommandInProtocol(std::int32_t Command);
  // One command of the service system that came Times times in a row.
  void ServSysRepeatsInProtocol(std::int32_t Command, std::uint64_t Times);
  // The five lines of a multicast message just sent on the car's network.
  void AddSendMessageMulticast(float Ordin, const tMCBuffer& Msg);

  // --- Route and database lines.
  // The railway, division and place of the catalogue's current object and
  // the kind of trip begun.
  void TypeSessionBD(const TORBBranches& Branches);
  // The position model's path count at the change (only while capturing).
  void ChangeRC(std::int64_t RealSampleWay);
  // The session could not be made: the line, then the warning through OnWarning.
  void DataBaseError(const std::string& Str);
  // A failure of the database the operator was told of (the engine's own
  // text with it): a journal line, no balloon.
  void DataBaseEngineNote(const std::string& Str);
  // Warnings shown to the operator in a message box.
  std::function<void(const std::string& Text)> OnWarning;

 private:
  void Line(const std::string& Str, std::uint32_t Color);
  bool IsCapturing() const { return Capturing && Capturing(); }
  double CurrentOrdinate() const { return Ordinate ? Ordinate() : 0.0; }
  std::string Fmt(const char* fmt, std::initializer_list<FormatArg> args) const;

  const TSets& sets_;
  const TModes& modes_;
  std::vector<TJournalLine> lines_;
  std::uint32_t color_ = kJournalBlack;
  std::FILE* file_ = nullptr;
  std::string fileName_;
  double lastStopOrdinate_ = std::numeric_limits<double>::quiet_NaN();
};

// The measuring blocks whose joint receiver reports only its antennas
// (characters 2 to 6 of the serial number 10068, 10069 or 10070).
bool IsEarlyUOISDevice(const std::string& ORB_MNum);
// The self-test lines (text, warning) of a receiver type and result.
std::vector<std::pair<std::string, bool>> UORSelfTestLines(std::int32_t Type, const TJLS2STResult& Result,
                                                           bool Early);
// The self-test lines for the information memo (the type the block reported).
std::vector<std::string> DescribeUOISSelfTest(const TSets& Sets);

// UTF-8 text as UTF-16LE bytes.
std::string Utf8ToUtf16LE(std::string_view utf8);

// An operator's settings command: Body runs; a failure is journalled as
// an options failure at Place (its message returned), and the program goes on.
std::optional<std::string> JournalledCommand(TProtocol& Journal, const char* Place, const std::function<void()>& Body);

}  // namespace orb
