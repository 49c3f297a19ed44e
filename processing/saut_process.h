// SAUT point decoding. The measuring computer reports, per sub-sample, which
// of the five SAUT carriers (13, 19, 23, 27, 31 kHz) started or ended, their
// measured frequencies, 20 envelope samples per carrier and 1201 samples of
// the code channel. TSAUTProcessing collects one point from the first
// carrier start until every carrier has ended (or the car has gone the
// tracking length), with two sub-samples of history before it, and hands the
// collected data over whole to a processing thread. The thread measures the
// loops, decodes the telegram of the 19 kHz loop and reports through the
// dispatcher: the message handler runs on the main thread after the caller's
// TSAUTOut has received the point.
//
// The feed and every call here run on the main thread. The processing
// thread works only on the data handed to it and never waits for the main
// thread, so a point that starts while the previous one is being processed
// is collected into fresh arrays.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/datetime.h"
#include "platform/dispatcher.h"
#include "platform/not_copyable.h"
#include "processing/frame_records.h"
#include "processing/process_settings.h"
#include "processing/saut_process_loops.h"
#include "processing/saut_process_records.h"
#include "processing/saut_process_telegram.h"

namespace orb {

// SAUTInit error bits.
inline constexpr std::uint32_t kSAUTInitNoConfig = 0x1;
inline constexpr std::uint32_t kSAUTInitBadKoef = 0x400;    // a carrier factor is 0 or less
inline constexpr std::uint32_t kSAUTInitBadKWay = 0x800;    // metres per path count 0 or less
inline constexpr std::uint32_t kSAUTInitNoReceiver = 0x1000;  // no dispatcher or no message handler

// State bits of a sub-sample (Inf) per carrier 13..31 kHz.
inline constexpr int kSAUTStartBit[kSAUTCarriers] = {23, 3, 5, 7, 9};
inline constexpr int kSAUTEndBit[kSAUTCarriers] = {24, 4, 6, 8, 10};
inline constexpr int kSAUTFreqValidBit[kSAUTCarriers] = {25, 11, 12, 13, 14};

// The distance after which a capture is closed, km (a setting of the
// terminal, 70..500 m).
inline constexpr double kSAUTDefaultTrackingLength = 0.0711;
// Sub-samples skipped after a reset and after each point.
inline constexpr int kSAUTSkipSubSamples = 10;
// Sub-samples a point goes on after its last carrier ended.
inline constexpr int kSAUTTailSubSamples = 10;
// A point longer than this (about five minutes of a car standing over a
// loop) is closed like one that went the tracking length.
inline constexpr int kSAUTMaxPointSubSamples = 16384;
// Values of the idle history: two sub-samples.
inline constexpr std::size_t kSAUTHistoryValues = 2 * kSAUTOscPerSubSample;

using TSAUTMessageEvent = std::function<void(TSAUTMsg Msg)>;

// The configuration the caller fills and keeps alive while the processing
// runs. In place of a window, the dispatcher and the handler receive the
// messages.
struct TSAUTConfig {
  IDispatcher* Dispatcher = nullptr;
  TSAUTMessageEvent OnMessage;  // runs on the main thread
  TSAUTOut* Out = nullptr;      // receives each point before its message
  TSAUTCalibrKoef Koef;         // the carrier factors become K / altitude factor
  TAltitudeSignal AltKoef = UnitAltitudeFactors();
  std::function<TDateTime()> Clock;    // the time of points; Now when empty
  std::filesystem::path ProgramDir;    // where "sautdll.ini" lies; the program's directory when empty
};

class TSAUTProcessing : TNotCopyable {
 public:
  TSAUTProcessing();
  // Stops the processing (SAUTDone).
  ~TSAUTProcessing();

  // Checks and keeps the configuration: 1 without one; 0x400 when a carrier
  // factor is 0 or less (factors below 1 are then set to 1); 0x800 when
  // KWay is 0 or less; 0x1000 without a dispatcher or handler. With any bit
  // set nothing else changes. With 0 the calibration is applied with the
  // configuration's own factors, the collection is reset and the debug
  // switch is read.
  std::uint32_t SAUTInit(TSAUTConfig* Config);
  // 0 when not initialised. Otherwise copies the factors, metres per count,
  // altitude and the 17 altitude factors into the configuration and divides
  // carrier factor k by altitude factor 12 + k when that is above 0; 1.
  int SAUTSetCalibration(const TSAUTCalibrKoef& Koef, const TAltitudeSignal& AltKoef);
  // A live frame: nothing without a frame or initialisation; the first frame
  // given to this object is ignored; then the 25 sub-samples, the skipped
  // ones ignored, each at its distance KPIDistance - |Imp_DP[24] -
  // Imp_DP[i]| x KWay / 1000. A failure of a sub-sample is reported by
  // WMSAUT_MSG_ERR2 with its text, and the next sub-sample goes on.
  void SAUTPutHostFrame(const t_host2term* Frame, float Speed, double KPIDistance);
  // Collects sub-sample Index (0..24) of a frame at route distance Distance (km).
  void SAUTPutSubBlock(const t_host2term& Frame, int Index, float Speed, double Distance);
  // Waits for the feed, stops the processing thread (after 10 ms), empties
  // the collection and the caller's arrays (Count 0); uninitialised. Messages
  // not yet delivered are dropped.
  void SAUTDone();

  bool Initialized() const { return fInitialized; }
  void SetTrackingLength(double Km);

  // Collection state.
  bool Capturing() const { return fCapturing; }
  bool Closing() const { return fRestart; }
  int SkipCount() const { return fSkip; }
  // Values in each collection array (40 when idle).
  std::size_t CollectedValues() const { return fAxis.size(); }
  const std::vector<float>& CollectedEnvelope(int k) const;
  const std::vector<double>& CollectedAxis() const { return fAxis; }
  const std::vector<std::int32_t>& CodeBuffer() const { return fCode; }
  // The point being collected.
  const TSAUTOutInf& PointInfo() const { return fInf; }
  // A processing thread is running.
  bool Processing() const;
  // Waits until the thread of the last point has ended (its messages are
  // posted by then). Safe on the main thread: the thread never waits for it.
  void WaitProcessed();
  // Points handed to processing since construction.
  std::int64_t PointsHandedOver() const { return fPointsHandedOver; }

 private:
  struct Mailbox {
    TSAUTProcessing* Owner;
  };

  void ResetCollection();
  void BeginPoint(const t_dsp2term_save& Save, int Index, float Speed, double Distance);
  void Append(const t_dsp2term_disp& Disp, int Index);
  void KeepHistory(const t_dsp2term_disp& Disp, int Index);
  void ShiftCode(const t_dsp2term_disp& Disp, int Index);
  float Factor(int k) const;
  void HandOver();
  void JoinWorker(bool Stop);
  void Post(TSAUTMsg Msg, std::shared_ptr<TSAUTPointOutcome> Result, std::string Text);
  void Deliver(std::uint64_t Generation, TSAUTMsg Msg, const std::shared_ptr<TSAUTPointOutcome>& Result,
               const std::string& Text);
  static void Run(std::shared_ptr<TSAUTPointData> Data, std::function<TDateTime()> Clock, IDispatcher* Dispatcher,
                  std::weak_ptr<Mailbox> Box, std::uint64_t Generation, std::atomic<bool>* Stop,
                  std::atomic<bool>* Finished);

  TSAUTConfig* fConfig = nullptr;
  bool fInitialized = false;
  std::uint64_t fGeneration = 0;
  std::shared_ptr<Mailbox> fMailbox;
  double fTrackingLength = kSAUTDefaultTrackingLength;

  // Collection (main thread).
  std::array<std::vector<float>, kSAUTCarriers> fEnv;
  std::vector<double> fAxis;
  std::vector<std::int32_t> fCode;
  std::array<bool, kSAUTCarriers> fStarted{};
  std::array<bool, kSAUTCarriers> fEnded{};
  std::array<bool, kSAUTCarriers> fFreqPending{};
  bool fCapturing = false;
  bool fRestart = false;
  int fSkip = kSAUTSkipSubSamples;
  int fTail = 0;
  int fPreCount = 0;
  double fStartDistance = 0;
  std::uint32_t fStartCount = 0;
  std::uint32_t fCurCount = 0;
  std::uint32_t fPrevCount = 0;
  bool fHavePrevCount = false;
  TSAUTOutInf fInf;
  bool fSkipFirstFrame = true;
  std::atomic<bool> fBusy{false};
  std::int64_t fPointsHandedOver = 0;

  // Processing thread.
  std::thread fWorker;
  std::atomic<bool> fStop{false};
  std::atomic<bool> fFinished{true};
};

}  // namespace orb
