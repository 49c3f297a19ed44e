// The push-button box (ПДВ) on a serial line: a thin port class, the opening
// with the box's line settings, and the poll that the frame loop runs once
// per frame. The box sends one byte per press: 1 and 2 are its two buttons.
//
// Main thread only. Reads never wait.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/serial.h"

namespace orb {

// The device of a port name: "COMn" (n from 1) is /dev/ttyS(n-1); a path
// "/dev/tty…" or "/dev/pts/N" is taken as it is. Nothing for any other name
// ("COM0" included).
std::optional<std::string> CommPortDevicePath(const std::string& Name);

class c_CommPort {
 public:
  // Opens the port for reading and writing, not shared. A port that cannot be
  // opened raises nothing: Error() holds the system error code, and the other
  // calls fail softly (no bytes). Asinchr is accepted for compatibility; reads
  // and writes never wait either way.
  explicit c_CommPort(const std::string& Name, bool Asinchr = false);
  ~c_CommPort();
  c_CommPort(const c_CommPort&) = delete;
  c_CommPort& operator=(const c_CommPort&) = delete;

  const std::string& Name() const { return name_; }
  // The port's descriptor, -1 when it is not open.
  int ComHandle() const { return port_.IsOpen() ? port_.Fd() : -1; }
  // The last system error code, 0 when none.
  int Error() const { return error_; }

  // The line's configuration; false (and Error set) when it cannot be read
  // or applied.
  bool GetConfig(TSerialConfig& CommConf);
  bool SetConfig(const TSerialConfig& CommConf);

  // Reads up to Count bytes that have arrived; returns the count read. A
  // negative count is a range error; a failed read sets Error and raises
  // ESerialError. Without an open port: 0.
  int Read(void* Buf, int Count);
  int Write(const void* Buf, int Count);
  // Bytes waiting to be read (0 without an open port). ESerialError when the
  // device has gone away and nothing is left to read.
  int BytesIn();

 private:
  std::string name_;
  SerialPort port_;
  int error_ = 0;
};

// The box's settings.
struct TButtonBoxSettings {
  bool UsedPDV = false;          // the box is connected
  std::uint8_t COM_PortPDV = 0;  // its port number ("COM" + number)
  // A device path that replaces "COM" + number (e.g. /dev/ttyUSB0); empty:
  // the number decides.
  std::string DevicePath;
};

// The box's line: 921600 baud, 8 data bits, no parity, one stop bit,
// XON/XOFF output flow control off.
TSerialConfig ButtonBoxLine(const TSerialConfig& Current);

// Opens and configures the box's port when UsedPDV is on (null when off). A
// port that cannot be opened is returned with its Error set.
std::unique_ptr<c_CommPort> OpenButtonBox(const TButtonBoxSettings& Settings);

// One poll: reads what has arrived (at most 256 bytes) and runs each action
// at most once, the nearest-kilometre action (byte 1) first, then the
// signal-point mark (byte 2); other bytes are ignored. Failures raise
// Exception "Некорректное обращение к COM-порту: …" (asking for the count)
// or "Некорректное чтение из COM-порта: …" (reading).
void PollButtonBox(c_CommPort& Port, const std::function<void()>& GoToNearestKM,
                   const std::function<void()>& MarkSignalPoint);

}  // namespace orb
