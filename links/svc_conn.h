// The service-system server: an outside service system (СО) connects over
// TCP, sends 200-byte query frames ("ALSF") and gets each frame back with a
// result and data. One client at a time; queries run on the main thread.
//
// Its commands change the calibration, so the server listens only on a
// configured address (default 127.0.0.1) and serves only configured client
// addresses; anyone else is turned away (and the journal told).
//
// A frame that comes in pieces is assembled; a client that resets its
// connection loses it, but not the server. A frame with a wrong signature is
// answered with result -1 like any other, and the connection stays.
//
// A client has a deadline for each whole frame (from its connection or its
// last answer): one that stalls in the middle of a frame, or keeps the server
// while another client waits, is dropped after it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "links/except_sink.h"
#include "platform/dispatcher.h"
#include "platform/exception.h"
#include "platform/net.h"
#include "platform/signature.h"
#include "processing/frame_records.h"

namespace orb {

// ---------------------------------------------------------------------------
// The frame (query and answer).

#pragma pack(push, 1)
struct TRawFrame {
  std::uint32_t Signature;  // "ALSF"
  std::uint32_t Query;      // query code
  std::int32_t Result;      // set by the terminal
  std::uint8_t Data[188];   // arguments and answer values
};
#pragma pack(pop)
static_assert(sizeof(TRawFrame) == 200);

inline constexpr std::uint32_t kServSysSignature = Sig4("ALSF");

// Query codes.
inline constexpr std::uint32_t QC_PING = 1;
inline constexpr std::uint32_t QC_SET_CALIBR = 2;
inline constexpr std::uint32_t QC_CONTROL = 3;
inline constexpr std::uint32_t QS_SET_SOURCE_SIGNAL = 4;
inline constexpr std::uint32_t QC_GET_CALIBR = 10;
inline constexpr std::uint32_t QC_GET_ALSN = 11;
inline constexpr std::uint32_t QC_GET_ALSEN = 12;
inline constexpr std::uint32_t QC_GET_TRC = 13;
inline constexpr std::uint32_t QC_GET_SAUT = 14;
inline constexpr std::uint32_t QC_GET_ORB_TYPE = 18;

// Results.
inline constexpr std::int32_t kSSDone = 1;
inline constexpr std::int32_t kSSUnknown = 0;
inline constexpr std::int32_t kSSFailed = -1;
inline constexpr std::int32_t kSSNotPossible = -2;
inline constexpr std::int32_t kSSNoCapture = -3;

// The name of a query code ("QC_PING" ...; "неизвестная команда" for others).
std::string ServSysCommandName(std::uint32_t Code);
// True for the codes above.
bool ServSysCommandKnown(std::uint32_t Code);
// The kind that every unknown code is counted as.
inline constexpr std::uint32_t kUnknownQueryKind = 0xFFFFFFFFu;

// The range of the ALSN, ALS-EN and TRC calibration coefficients.
inline constexpr double kCalibrationMin = 0.00001;
inline constexpr double kCalibrationMax = 1;
// The range of the SAUT calibration coefficients: the calibration table's
// values (never below 1), up to well above what the SAUT-from-ALSN factors
// give with the largest ALSN coefficient (about 1,3e7).
inline constexpr double kSAUTCalibrationMin = 1;
inline constexpr double kSAUTCalibrationMax = 1e8;
// The failure reasons kept per kind of query.
inline constexpr std::size_t kServSysFailureReasons = 64;

// ---------------------------------------------------------------------------
// The server thread.

class EServSysError : public Exception {
 public:
  using Exception::Exception;
};

struct TServSysSettings {
  // The address the server listens on (the computer's address on the network
  // of the service system; 0.0.0.0 for all).
  std::string BindAddress = "127.0.0.1";
  // PortSS; 65536 and more is a range error when the server starts.
  int Port = 18002;
  // The addresses of the service systems that may connect.
  std::vector<std::string> AllowedClients = {"127.0.0.1"};
  // The time a client has for a whole frame, ms.
  int FrameTimeMs = 10000;
};

class TServSysThread;
// callback(Sender, IoFrame): runs the query on the main thread.
using TServSysQueryEvent = std::function<void(TServSysThread& Sender, TRawFrame& IoFrame)>;

class TServSysThread {
 public:
  // Makes the listening socket (not yet serving: Start). EServSysError
  // "Ошибка создания сокета N.", "Ошибка функции bind() N.", "Ошибка функции
  // listen() N.", or for an address that is not a dotted IPv4 text.
  TServSysThread(IDispatcher& Dispatcher, const TServSysSettings& Settings);
  // Ends the thread (serving the main-thread calls meanwhile) and closes.
  ~TServSysThread();
  TServSysThread(const TServSysThread&) = delete;
  TServSysThread& operator=(const TServSysThread&) = delete;

  // Set before Start.
  TServSysQueryEvent OnQueryEvent;
  // Notices of clients turned away (on the main thread); optional.
  TExceptMessage OnExceptMessage;

  void Start();
  void Terminate();
  void WaitFor();
  // Why the server stopped, when it did ("" while it runs).
  std::string ErrString() const;
  // The port it listens on.
  std::uint16_t Port() const { return port_; }
  std::size_t ClientsServed() const { return served_; }
  std::size_t ClientsRefused() const { return refused_; }

 private:
  void Execute();
  // Why the client was dropped (a frame not whole in time, silent while
  // another waits); empty when it left or the server stops.
  std::string ServeClient(UniqueFd client);
  bool ClientWaiting() const;
  bool Allowed(const IPv4Endpoint& peer) const;
  void Notice(const std::string& message);
  void DoQuery(TRawFrame& frame);

  IDispatcher& dispatcher_;
  std::vector<std::uint32_t> allowed_;
  UniqueFd listener_;
  std::uint16_t port_ = 0;
  std::chrono::milliseconds frameTime_;
  StopSignal stop_;
  TRawFrame frame_{};
  std::thread thread_;
  std::atomic<bool> finished_{false};
  std::atomic<std::size_t> served_{0};
  std::atomic<std::size_t> refused_{0};
  mutable std::mutex mutex_;
  std::string errString_;
};

// Starts a server with the handler (and the sink of its notices); false (and
// no server, Error telling why when given) when it cannot be made.
bool StartServSysServer(IDispatcher& Dispatcher, const TServSysSettings& Settings,
                        std::unique_ptr<TServSysThread>& Thread, TServSysQueryEvent Handler,
                        TExceptMessage OnExcept = {}, std::string* Error = nullptr);
// The same with the settings' port checked: ERangeError for 65536 or more.
bool StartServSystem(IDispatcher& Dispatcher, const TServSysSettings& Settings,
                     std::unique_ptr<TServSysThread>& Thread, TServSysQueryEvent Handler,
                     TExceptMessage OnExcept = {}, std::string* Error = nullptr);
// Ends and frees the server when there is one.
void StopServSystem(std::unique_ptr<TServSysThread>& Thread);

// ---------------------------------------------------------------------------
// The queries (main thread).

// Calibration coefficients [channel][carrier].
struct TServSysCalibration {
  double KoefALSN[2][3];    // 25, 50, 75 Hz
  double KoefALS_EN[2];
  double Koef_TRC[2][8];    // 420 .. 5555 Hz
  double Koef_SAUT[2][5];   // 13 .. 31 kHz
};

// The measurements whose coefficients a QC_SET_CALIBR changes.
enum TServSysMeasurement : std::uint8_t { ssmALSN, ssmALS_EN, ssmTRC, ssmSAUT };

// What the queries read of the settings.
struct TServSysModes {
  bool ALSN = true;
  bool ALS_EN = false;
  bool TRC = true;
  bool SAUT = true;
  std::uint8_t Work_Ch = 0;
  std::uint8_t SelectHz = 50;
  std::uint8_t TypeWagon = 1;
};

// The latest measured values.
struct TServSysALSN {
  float Current = 0;
  float Frequency = 0;  // Hz
  std::int32_t Code = 0;
  float Times[6] = {};  // ms
  float Amplitudes[6] = {};
};
struct TServSysALSEN {
  float Current = 0;
  std::int32_t Code = 0;
};
struct TServSysTRC {
  float Curr = 0;
  float Freq_Real = 0;
  float Freq_Mod_Real = 0;
};
// The last SAUT point.
struct TServSysSAUT {
  bool F13 = false, F19 = false, F23 = false, F27 = false, F31 = false;
  bool OneShl = true;
  float Len1 = 0, Len2 = 0, Delta = 0, I1 = 0, I2 = 0;
  std::uint32_t TypeSAUT = 0;
  std::uint32_t Block[2] = {};
  std::uint32_t Vnesh = 0, Vnutr = 0;  // carriers of the outer and inner loop, kHz
};
struct TServSysBlockInfo {
  std::string ORB_MNum;  // serial number
  std::int32_t ORBType = 0;
  std::int32_t TypeKSKP = 0;
};

// The terminal as the queries see it.
class IServSysHost {
 public:
  virtual ~IServSysHost() = default;
  virtual bool Capturing() const = 0;
  virtual TServSysModes Modes() const = 0;
  // The journal: the query line, and failures.
  virtual void ServSysCommandInProtocol(std::uint32_t Query) = 0;
  // One kind of query that has come Times times (the first included).
  virtual void ServSysRepeatsInProtocol(std::uint32_t Query, std::uint64_t Times) {
    (void)Query;
    (void)Times;
  }
  virtual void ExceptToProtocol(TProtocolExceptSource PES, TProtocolExceptType PET, const std::string& ExcStr1,
                                const std::string& ExcStr2) = 0;
  // The live coefficients.
  virtual TServSysCalibration& Calibration() = 0;
  // A coefficient changed by the service system (index: ALSN 0..2, ALS-EN
  // 3, TRC 4..11, SAUT 12..16).
  virtual void NewCalibration(int Index, double Value) = 0;
  // After a QC_SET_CALIBR, per selected measurement: write its coefficients
  // to the settings file and apply them (tonal detector, SAUT processing and
  // thresholds).
  virtual void CalibrationApplied(TServSysMeasurement Measurement) = 0;
  // Copies the settings and calibration files to the trip directory.
  virtual void CopySettingsToTrip() = 0;
  // Switches the ALSN carrier through the frequency dialog; true when it did
  // (the terminal then redraws and journals the change).
  virtual bool SwitchALSNCarrier(int Hz) = 0;
  // Sets SourceSignalSO and journals it.
  virtual void SetSourceSignalSO(TSourceSignal Source) = 0;
  virtual TServSysALSN LatestALSN() = 0;
  virtual TServSysALSEN LatestALSEN() = 0;
  // The last track circuit of a tonal carrier (may raise when there is none).
  virtual TServSysTRC LatestTRC(int Carrier) = 0;
  virtual TServSysSAUT LatestSAUT() = 0;
  virtual TServSysBlockInfo BlockInfo() = 0;

  // The query handler's own, per kind of query: how often it has come, and
  // how often it has failed for each reason (the reason's text with its
  // numbers left out: a value the sender varies makes no new reason).
  std::map<std::uint32_t, std::uint64_t> QueryTimes;
  std::map<std::uint32_t, std::map<std::string, std::uint64_t>> QueryFailures;
};

// A calibration coefficient the terminal takes at its index (ALSN 0..2,
// ALS-EN 3, TRC 4..11: 0,00001 to 1; SAUT 12..16: 1 to 1e8).
bool CalibrationInRange(double K, int Index);

// The query handler: checks the frame, runs its query and writes the answer
// into the frame. Each kind of query (a service system polls, also by turns)
// is journalled the first time it comes, and each reason it fails for once,
// in whatever order the reasons come; its repeats are counted, and the count
// is journalled at 10, 100, 1000 …
void OnServSysQuery(IServSysHost& Host, TRawFrame& IoFrame);

}  // namespace orb
