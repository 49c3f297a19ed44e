/*
 * Packs the terminal's settings into bit-coded control words and sends them to the measuring
 * computer over a link thread that this code starts and ends. The free functions compute one word
 * each from the settings alone; SendWordsOfManage collects the results in wordOfManage_, copies
 * them with the SAUT thresholds into fromTermData_, and SendDataToBIV frames that whole record as
 * one message. The record persists between sends, so a value stored by SetJLS_Part travels with
 * the next one.
 */
#include "links/host_thread.h"

#include "processing/bit_operations.h"

namespace orb {

namespace {

constexpr std::uint32_t Bit(int n) { return 1u << n; }

// A 16-bit word in the half of the working channel, the other half 0.
std::uint32_t InChannelHalf(std::uint32_t v, std::uint8_t workCh) { return workCh == 0 ? (v & 0xFFFFu) : (v & 0xFFFFu) << 16; }

// A decoder's bits of a control word: bit 3 for the detector 1; with the
// detector 0, bit 0 for the filter 0 and bit 1 for the filter 1; any other
// choice sets none.
std::uint32_t DecoderBits(int Detector, int Filter) {
  if (Detector == 1) return Bit(3);
  if (Detector != 0) return 0;
  return Filter == 0 ? Bit(0) : Filter == 1 ? Bit(1) : 0;
}

}  // namespace

std::uint32_t BuildInf0Word(const THostControlSettings& s) {
  std::uint32_t v = 0;
  if (s.ALSN) {
    switch (s.SelectHz) {
      case 25: v |= Bit(0); break;
      case 75: v |= Bit(2); break;
      default: v |= Bit(1); break;  // 50 and anything else
    }
  }
  SetBit(4, s.ALS_EN, v);
  // The shift comes before the SAUT bits are added, so bits 0 to 4 follow the working channel
  // while bits 5 to 11 keep their place: with ALSN at 50 Hz, ALS_EN off and channel 1, 0x2 becomes
  // 0x20000, and SAUT_19 is still bit 5.
  std::uint32_t w = InChannelHalf(v, s.Work_Ch);
  SetBit(5, s.SelSAUT.SAUT_19, w);
  SetBit(6, s.SelSAUT.SAUT_23, w);
  SetBit(7, s.SelSAUT.SAUT_27, w);
  SetBit(8, s.SelSAUT.SAUT_31, w);
  SetBit(9, s.SelSAUT.SAUT_Code, w);
  SetBit(10, s.SelSAUT.SAUT_13, w);
  SetBit(11, s.RecSAUTRaw, w);
  return w;
}

std::uint32_t BuildInf1Word(const THostControlSettings& s) {
  std::uint32_t w = 0;
  if (s.ALSN) w = DecoderBits(s.DetectALSN, s.FilterOnALSN) | Bit(4);
  if (s.ALS_EN) {
    if (s.FilterOnALS_EN == 0) w |= Bit(5);
    if (s.FilterOnALS_EN == 1) w |= Bit(6);
  }
  // 65537 is 0x10001, so the product repeats the low half in the high half and both channels get
  // the same bits: 0x11 (ALSN on, detector 0, filter 0, ALS_EN off) becomes 0x00110011.
  return (w & 0xFFFFu) * 65537u;
}

std::uint32_t BuildInf2Word(const THostControlSettings& s) {
  return InChannelHalf(DecoderBits(s.DetectALS_EN, s.FilterOnALS_EN), s.Work_Ch);
}

std::uint32_t BuildUZPOWord(const THostControlSettings& s) {
  std::uint32_t w = 0;
  const bool fixedChannel = s.TypeWagon == 2 || s.TypeWagon == 3 || s.TypeWagon == 100;
  SetBit(0, fixedChannel ? std::uint8_t{1} : s.Work_Ch, w);
  std::uint8_t g = 0;
  // With ALS_EN on and TypeKSKP 5, the 175 setting takes the place of the carrier's. Otherwise
  // SelectHz picks the value, and anything but 25, 50 or 75 gives 0, where BuildInf0Word would
  // treat it as 50.
  if (s.ALS_EN && s.TypeKSKP == 5) {
    g = s.BoostUZPO_175;
  } else {
    switch (s.SelectHz) {
      case 25: g = s.BoostUZPO_25; break;
      case 50: g = s.BoostUZPO_50; break;
      case 75: g = s.BoostUZPO_75; break;
      default: g = 0; break;
    }
  }
  // Each channel has its own pair of bits; the pair of the channel not in use stays 0 because w
  // starts from zero.
  if (s.Work_Ch == 0) {
    SetBit(3, g, w);
    SetBit(1, s.BoostUZPO_TRC, w);
  } else {
    SetBit(4, g, w);
    SetBit(2, s.BoostUZPO_TRC, w);
  }
  return w;
}

std::uint32_t BuildSynWord(const THostControlSettings& s) {
  std::uint32_t w = 0;
  SetBit(3, s.CorrectionDPM, w);
  SetBit(4, s.DrawingByTimeDMP, w);
  SetBit(5, s.ResolutionDMP == rdmpHigh, w);
  switch (s.NumChannelsSyn) {
    case 1: w |= Bit(16); break;
    case 2: w |= Bit(17); break;
    // 1 and 2 select a single bit, any other value sets both: 3 gives 0x30000.
    default: w |= Bit(16) | Bit(17); break;
  }
  return w;
}

TMainHOSTThd::TMainHOSTThd(IDispatcher& Dispatcher, const std::string& IpAddr, std::uint16_t Port, TDataEvent OnData,
                           TStatusEvent OnStatus, TExceptMessage OnExcept)
    : onDataComplete_(std::move(OnData)), onStatus_(std::move(OnStatus)), ip_(IpAddr), port_(Port) {
  thread_ = std::make_unique<THostThread>(Dispatcher, IpAddr, Port);
  // The callbacks are set before Start, so the thread has them from its first event.
  thread_->OnDataComplete = onDataComplete_;
  thread_->OnStatus = onStatus_;
  thread_->OnExceptMessage = std::move(OnExcept);
  thread_->Start();
}

TMainHOSTThd::~TMainHOSTThd() {
  if (thread_) {
    thread_->Terminate();  // resumes a paused link
    // The thread object may be destroyed only after its thread has ended.
    thread_->WaitFor();
    thread_.reset();
  }
}

void TMainHOSTThd::PauseThread() {
  if (!thread_) return;
  if (thread_->Suspended()) {
    thread_->Resume();
  } else {
    thread_->Suspend();
  }
}

void TMainHOSTThd::BeginStream(std::uint32_t Sig) {
  if (thread_) thread_->BeginStream(Sig);
}

void TMainHOSTThd::WriteStream(const void* Buf, int Count) {
  if (thread_) thread_->WriteStream(Buf, Count);
}

void TMainHOSTThd::EndStream() {
  if (thread_) thread_->EndStream();
}

void TMainHOSTThd::SetJLS_Part(std::uint32_t v) {
  jlsPart_ = v;
  fromTermData_.JLS_Part = v;
}

void TMainHOSTThd::SetSynCtrlWord(std::uint32_t v) {
  synCtrlWord_ = v;
  fromTermData_.SYN_Part.SynParams.CtrlWord = v;
}

void TMainHOSTThd::FillWordsOfManageSignals(const THostControlSettings& s) {
  wordOfManage_.Inf_0 = BuildInf0Word(s);
  wordOfManage_.Inf_1 = BuildInf1Word(s);
  wordOfManage_.Inf_2 = BuildInf2Word(s);
}

void TMainHOSTThd::SendDataToBIV(const TFromTermData& ftd) {
  if (!thread_) return;
  const TFromTermData copy = ftd;
  auto bytes = AsBytes(copy);
  BeginStream(kSigCTRL);
  WriteStream(bytes.data(), static_cast<int>(bytes.size()));
  EndStream();
}

void TMainHOSTThd::SendWordsOfManage(const THostControlSettings& s, bool Capturing, std::uint8_t& EchoGraceCount) {
  // Wagon types other than 0 and 1 read threshold row 0 even when Work_Ch is 1. The check stands
  // ahead of the assignments, so a refused call leaves the record as it was.
  const int row = (s.TypeWagon == 0 || s.TypeWagon == 1) ? s.Work_Ch : 0;
  if (row != 0 && row != 1) {
    throw ERangeError("Working channel " + std::to_string(row) + " is out of range 0..1");
  }
  FillWordsOfManageSignals(s);
  wordOfManage_.CmdUZPO = BuildUZPOWord(s);
  auto& inf = fromTermData_.DSP_Part.Inf;
  inf[0] = wordOfManage_.Inf_0;
  inf[1] = wordOfManage_.Inf_1;
  inf[2] = wordOfManage_.Inf_2;
  // Hold_SAUT runs 13, 19, 23, 27, 31 kHz but the slots do not: 13 kHz goes to 14, after the
  // others in 10 to 13.
  inf[14] = s.Hold_SAUT[row][0];  // 13 kHz
  inf[10] = s.Hold_SAUT[row][1];  // 19 kHz
  inf[11] = s.Hold_SAUT[row][2];  // 23 kHz
  inf[12] = s.Hold_SAUT[row][3];  // 27 kHz
  inf[13] = s.Hold_SAUT[row][4];  // 31 kHz
  inf[15] = s.BoostSAUT;
  inf[127] = Capturing ? 1u : 0u;
  fromTermData_.SYN_Part.UZPOCmd = wordOfManage_.CmdUZPO;
  wordOfManage_.CmdSyn = BuildSynWord(s);
  fromTermData_.SYN_Part.SynParams.CtrlWord = wordOfManage_.CmdSyn;
  SendDataToBIV(fromTermData_);
  EchoGraceCount = kEchoGraceFrames;
}

void TMainHOSTThd::WordToSyn(const THostControlSettings& s) {
  // The whole record is sent again, with its DSP part as last filled; CmdSyn replaces any word
  // that SetSynCtrlWord stored.
  wordOfManage_.CmdSyn = BuildSynWord(s);
  fromTermData_.SYN_Part.SynParams.CtrlWord = wordOfManage_.CmdSyn;
  SendDataToBIV(fromTermData_);
  fromTermData_.SYN_Part.SynParams.Res1 = 0;
  fromTermData_.SYN_Part.SynParams.Res2 = 0;
}

}  // namespace orb
