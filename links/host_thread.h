// The owner of the host link and the terminal's only way to talk to the
// measuring computer: it runs the link thread, forwards framed out-messages,
// and keeps the control record TFromTermData whose control words tell the
// measuring computer what to measure and how ("CTRL" messages).
//
// Main thread only. The settings the words are made of are passed in as a
// THostControlSettings view that the terminal fills from its settings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "links/host_conn.h"
#include "platform/dispatcher.h"
#include "processing/frame_records.h"

namespace orb {

// SAUT channels switched on: the carriers 13 to 31 kHz and the code channel.
struct TEnabledSAUT {
  bool SAUT_13 = true;
  bool SAUT_19 = true;
  bool SAUT_23 = true;
  bool SAUT_27 = true;
  bool SAUT_31 = true;
  bool SAUT_Code = true;
};

// The fields of the terminal's settings that make the control words, with the
// defaults of a new settings file (run-time fields start at 0).
struct THostControlSettings {
  // TSets
  std::uint8_t Work_Ch = 0;    // working receiver channel: 0 "ПК 1", 1 "ПК 2"
  std::uint8_t SelectHz = 50;  // ALSN carrier, Hz
  // SAUT thresholds [channel][13, 19, 23, 27, 31 kHz].
  std::uint32_t Hold_SAUT[2][5] = {{1000, 1000, 1500, 1000, 1000}, {1000, 1000, 1500, 1000, 1000}};
  std::uint32_t BoostSAUT = 1;
  std::uint8_t BoostUZPO_25 = 0;
  std::uint8_t BoostUZPO_50 = 0;
  std::uint8_t BoostUZPO_75 = 0;
  std::uint8_t BoostUZPO_175 = 0;
  std::uint8_t BoostUZPO_TRC = 0;
  std::int32_t TypeKSKP = 0;  // reported by the measuring block
  std::uint8_t CorrectionDPM = 0;
  TResolutionDMP ResolutionDMP = rdmpHigh;
  std::uint8_t NumChannelsSyn = 2;
  // TModes
  bool ALSN = true;
  bool ALS_EN = false;
  TEnabledSAUT SelSAUT;
  bool RecSAUTRaw = false;
  std::uint8_t DetectALSN = 0;
  std::uint8_t FilterOnALSN = 0;
  std::uint8_t DetectALS_EN = 0;
  std::uint8_t FilterOnALS_EN = 0;
  bool DrawingByTimeDMP = false;
  std::uint8_t TypeWagon = 1;  // terminal kind
};

// The last computed control words.
struct TWordOfManage {
  std::uint32_t Inf_0 = 0;
  std::uint32_t Inf_1 = 0;
  std::uint32_t Inf_2 = 0;
  std::uint32_t CmdUZPO = 0;
  std::uint32_t CmdSyn = 0;
};

// Frames after a control-word send whose echo the frame loop does not check.
inline constexpr std::uint8_t kEchoGraceFrames = 4;
inline constexpr std::size_t kCtrlMessageSize = kOutMessageHeader + sizeof(TFromTermData);  // 604

// The word builders (pure functions of the settings). Each word is built
// from zero.
std::uint32_t BuildInf0Word(const THostControlSettings& s);
std::uint32_t BuildInf1Word(const THostControlSettings& s);
std::uint32_t BuildInf2Word(const THostControlSettings& s);
std::uint32_t BuildUZPOWord(const THostControlSettings& s);
std::uint32_t BuildSynWord(const THostControlSettings& s);

class TMainHOSTThd {
 public:
  // Makes the link thread for the address and port, gives it both callbacks
  // (and where its failures are journalled) and starts it.
  TMainHOSTThd(IDispatcher& Dispatcher, const std::string& IpAddr, std::uint16_t Port, TDataEvent OnData,
               TStatusEvent OnStatus, TExceptMessage OnExcept = nullptr);
  // Ends the link (resuming it when paused) and waits for it.
  ~TMainHOSTThd();
  TMainHOSTThd(const TMainHOSTThd&) = delete;
  TMainHOSTThd& operator=(const TMainHOSTThd&) = delete;

  // Pauses a running link, resumes a paused one; nothing without a link.
  void PauseThread();
  // The link thread; null once it is gone.
  THostThread* Link() const { return thread_.get(); }

  // Out-messages through the link (nothing without one).
  void BeginStream(std::uint32_t Sig);
  void WriteStream(const void* Buf, int Count);
  void EndStream();

  // Stored only: the running link keeps the address it was made with.
  const std::string& IP() const { return ip_; }
  std::uint16_t Port() const { return port_; }

  const TWordOfManage& WordOfManage() const { return wordOfManage_; }
  const TFromTermData& FromTermData() const { return fromTermData_; }
  std::uint32_t JLS_Part() const { return jlsPart_; }
  // Stores the joint-detector mode word in the record; nothing is sent.
  void SetJLS_Part(std::uint32_t v);
  std::uint32_t SynCtrlWord() const { return synCtrlWord_; }
  // Stores the synchroniser word in the record; nothing is sent.
  void SetSynCtrlWord(std::uint32_t v);

  // Recomputes Inf_0, Inf_1 and Inf_2.
  void FillWordsOfManageSignals(const THostControlSettings& s);
  // Queues one "CTRL" message with a copy of ftd.
  void SendDataToBIV(const TFromTermData& ftd);
  // Applies the settings to the measuring computer: fills the record and
  // sends it; sets EchoGraceCount (the frame loop's) to kEchoGraceFrames.
  // ERangeError for a working channel other than 0 or 1, before anything is
  // changed or sent.
  void SendWordsOfManage(const THostControlSettings& s, bool Capturing, std::uint8_t& EchoGraceCount);
  // Recomputes and sends the synchroniser word.
  void WordToSyn(const THostControlSettings& s);

 private:
  std::unique_ptr<THostThread> thread_;
  TDataEvent onDataComplete_;
  TStatusEvent onStatus_;
  std::string ip_;
  std::uint16_t port_ = 0;
  TWordOfManage wordOfManage_;
  std::uint32_t jlsPart_ = 0;
  std::uint32_t synCtrlWord_ = 0;
  TFromTermData fromTermData_{};
};

}  // namespace orb
