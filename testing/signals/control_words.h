// The terminal's control block (TFromTermData, the payload of "CTRL") as the
// measuring computer reads it, and a builder of such blocks.
//
// What the computer takes from it:
// - Inf[0], per coil c the 16-bit half c (low half for PK1, high half for
//   PK2): bits 0/1/2 select the ALSN carrier 25/50/75 Hz whose codes are
//   decoded on that coil (none: no ALSN decoding), bit 4 switches ALS-EN
//   decoding on; in the whole word bits 5/6/7/8 switch the SAUT carriers
//   19/23/27/31 kHz on, bit 10 the 13 kHz carrier, bit 9 the SAUT code
//   channel, bit 11 raw SAUT samples (two 16-bit samples per code word).
// - Inf[10..14]: the SAUT field thresholds (raw level) of 19, 23, 27, 31 and
//   13 kHz; 0 takes the default (1000, 1500 for 23 kHz).
// - SynParams.CtrlWord bit 5: ДМП points every 5 cm (set) or 10 cm; bit 4:
//   ДМП points by time, whether the car moves or stands (kDMPByTimePoints a
//   frame).
// - Inf[127]: 1 while the terminal records.
// The computer echoes Inf[0..99] in the frame's ReInf.
#pragma once

#include <array>
#include <cstdint>

#include "processing/frame_records.h"

namespace orb::signals {

// Default SAUT field thresholds of 13, 19, 23, 27, 31 kHz.
inline constexpr std::uint32_t kDefaultSautHold[5] = {1000, 1000, 1500, 1000, 1000};

class ControlWords {
 public:
  explicit ControlWords(const TFromTermData& block) : b_(block) {}

  // 25, 50, 75 or 0 (ALSN off on that coil).
  int ALSNCarrierHz(int coil) const;
  bool ALSENOn(int coil) const;
  // SAUT carrier k (0..4 for 13, 19, 23, 27, 31 kHz) switched on.
  bool SautCarrierOn(int k) const;
  bool SautCodeOn() const;
  bool SautRawOn() const;
  std::uint32_t SautHold(int k) const;
  bool DMPHighResolution() const;
  bool DMPByTime() const;
  // Inf[127]: the terminal records.
  bool Capturing() const { return b_.DSP_Part.Inf[127] != 0; }
  const TFromTermData& Block() const { return b_; }

 private:
  const TFromTermData& b_;
};

// The measurement selection a control block carries.
struct ControlSettings {
  TPK WorkCoil = PK1;
  int ALSNCarrierHz = 25;  // 25, 50, 75; 0: ALSN off
  bool ALSEN = true;
  std::array<bool, 5> Saut{true, true, true, true, true};  // 13, 19, 23, 27, 31 kHz
  bool SautCode = true;
  bool SautRaw = false;
  std::array<std::uint32_t, 5> SautHold{kDefaultSautHold[0], kDefaultSautHold[1], kDefaultSautHold[2],
                                        kDefaultSautHold[3], kDefaultSautHold[4]};
  bool DMPHigh = true;
  bool Capturing = false;  // Inf[127]
};

// A control block with the words of the settings laid out as the terminal
// lays them out (other words 0).
TFromTermData MakeControlBlock(const ControlSettings& s);
// Inf[0] alone.
std::uint32_t MakeInf0(const ControlSettings& s);

}  // namespace orb::signals
