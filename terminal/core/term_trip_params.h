// What the operator sets on the main sheet before a trip: the locomotive
// type, the train number, the offset of the receiver coils, the antenna
// heights over both rails and the work receiver channel; each edit is checked
// here and stored into the settings records, with the window told what to
// show. Also the link between the settings' correction coefficients and the
// calibration history: both directions of the conversion and the start-up
// check of the calibration files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace orb {

struct TSets;
struct TModes;
class TORBCalibr;
class IUserPrompts;

// The outcome of an edit: Ok, or the text of the box the window shows (and
// the focus stays in the edit).
struct TEditCheck {
  bool Ok = true;
  std::string Caption;
  std::string Text;
};

// Antenna heights, mm; the track bars run the other way.
inline constexpr std::uint32_t kMinAntennaHeight = 100;
inline constexpr std::uint32_t kMaxAntennaHeight = 500;
inline constexpr int AntennaTrackPosition(std::uint32_t Height) {
  return static_cast<int>(kMinAntennaHeight + kMaxAntennaHeight) - static_cast<int>(Height);
}
// Largest offset of the receiver coils from the operator, m.
inline constexpr double kMaxCoilOffset = 1000;

class TTripParameters {
 public:
  TTripParameters(TSets& Sets, TModes& Modes) : sets_(Sets), modes_(Modes) {}

  // The general settings section is to be written.
  std::function<void()> OnSaveGeneral;
  // The recording headers take the new values (UpdateRecordHeaders).
  std::function<void()> OnHeadersChanged;
  // A settings block goes into the recording (only while one is open).
  std::function<void()> OnSettingsBlock;
  // The heights changed: the height factors are applied (tonal detector, SAUT).
  std::function<void()> OnAltitudesChanged;
  // The work channel changed: control words, SAUT configuration, journal.
  std::function<void()> OnWorkChannelChanged;

  // The locomotive type, cut to 32 characters; true when it changed. A
  // change (and one of the train number) is written to the settings file at
  // once, since the start of a capture reads that file again.
  bool SetLocomotiveType(const std::string& Text);
  // The train number: empty is 0, at most 9 digits.
  TEditCheck SetTrainNumber(const std::string& Text);
  // The train number as the edit shows it (0: empty).
  std::string TrainNumberText() const;
  // The offset in metres ("," decimal separator), within ±1000 m; stored in km.
  TEditCheck SetOffset(const std::string& Metres);
  // The offset as the edit shows it: metres "%1.2F".
  std::string OffsetText() const;
  // A height typed or set by the track bar (Right or left rail): empty is
  // 100, held to 100 .. 500; the value kept.
  std::uint32_t ApplyHeight(bool Right, const std::string& Text);
  std::uint32_t ApplyHeightFromTrack(bool Right, int Position) {
    return ApplyHeight(Right, std::to_string(AntennaTrackPosition(static_cast<std::uint32_t>(Position))));
  }
  // F7 or the channel button: the other receiver channel.
  void SwitchWorkChannel();
  // "ПК 1" or "ПК 2".
  std::string WorkChannelCaption() const;

 private:
  TSets& sets_;
  TModes& modes_;
};

// The calibration table from the settings' coefficients: 1 / k (k held to
// [0.00001, 1]) for ALSN, ALS-EN and ТРЦ, the SAUT values as they are;
// written cell by cell through the table (so its temporary file is saved).
void CalibrFromSettings(const TSets& Sets, TORBCalibr& Calibr);
// One cell (Index 0 .. 16; above does nothing).
void CalibrItemFromSettings(const TSets& Sets, TORBCalibr& Calibr, std::uint8_t Channel, std::uint8_t Index);
// The settings' coefficients from the table: 1 / max(value, 1), SAUT as it
// is. The settings stay as they were when a value cannot be read.
bool SettingsFromCalibr(TSets& Sets, const TORBCalibr& Calibr);

// The start-up check of the calibration files: with files, the remembered
// one (or the history's fallback) read into the settings; without any, the
// settings' coefficients saved as a new file, with a warning when another
// file was remembered. TModes::CalibrFileName names the file in use after.
void CheckCalibrateFile(TSets& Sets, TModes& Modes, TORBCalibr& Calibr, IUserPrompts& Prompts);

}  // namespace orb
