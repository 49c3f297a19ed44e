// A serial line over termios: raw mode, a chosen speed and frame, flow control
// off or XON/XOFF. Reads never wait: a read returns what the line has
// received (possibly nothing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/exception.h"
#include "platform/net.h"

namespace orb {

// A failed call on the line.
class ESerialError : public ESystemCallError {
 public:
  using ESystemCallError::ESystemCallError;
};

enum class TSerialParity : std::uint8_t { None, Odd, Even };

// The frame and speed of the line.
struct TSerialConfig {
  unsigned BaudRate = 9600;
  unsigned DataBits = 8;  // 5 .. 8
  TSerialParity Parity = TSerialParity::None;
  unsigned StopBits = 1;  // 1 or 2
  bool XonXoffOutput = false;  // software flow control of what we send
  bool XonXoffInput = false;   // software flow control of what we receive
  bool RtsCts = false;         // hardware flow control

  bool operator==(const TSerialConfig&) const = default;
};

// True when the path names a terminal device: "/dev/tty…" or "/dev/pts/N",
// without ".." and without any further directory.
bool IsSerialDevicePath(const std::string& path);

class SerialPort {
 public:
  SerialPort() = default;
  // Opens a terminal device for reading and writing, exclusively (no second
  // opener), as a raw line; ESerialError when it cannot be opened or the path
  // is not a terminal device path.
  explicit SerialPort(const std::string& path);
  SerialPort(SerialPort&&) noexcept = default;
  SerialPort& operator=(SerialPort&&) noexcept = default;

  bool IsOpen() const { return fd_.Valid(); }
  const std::string& Path() const { return path_; }
  int Fd() const { return fd_.Get(); }
  void Close() { fd_.Reset(); }

  // The line's present configuration, and applying one (ESerialError for an
  // unsupported speed or size).
  TSerialConfig GetConfig() const;
  void SetConfig(const TSerialConfig& config);

  // Bytes received and not yet read.
  std::size_t BytesIn() const;
  // Reads what has arrived, at most buf.size() bytes (0 when nothing).
  std::size_t Read(std::span<std::uint8_t> buf);
  // Writes the bytes; returns the count written.
  std::size_t Write(std::span<const std::uint8_t> buf);

 private:
  UniqueFd fd_;
  std::string path_;
};

}  // namespace orb
