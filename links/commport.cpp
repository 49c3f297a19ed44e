/*
 * Wraps a SerialPort for the button box and turns a port name into its device path. The
 * constructor and the configuration calls keep an ESerialError's code in error_ and go on, while
 * reading, writing and counting keep the code and pass the exception on. OpenButtonBox builds the
 * port and applies the line settings; PollButtonBox then asks for the count of waiting bytes,
 * reads no more than that and runs the actions, wrapping failures in an Exception with the
 * journal's wording.
 */
#include "links/commport.h"

#include <cerrno>

#include "platform/net.h"

namespace orb {

namespace {
constexpr int kPollBytes = 256;
}

std::optional<std::string> CommPortDevicePath(const std::string& Name) {
  if (IsSerialDevicePath(Name)) return Name;
  if (Name.size() < 4 || Name.compare(0, 3, "COM") != 0) return std::nullopt;
  int n = 0;
  for (std::size_t i = 3; i < Name.size(); ++i) {
    // The bound on n is tested before the next digit is added, which keeps n far from overflow:
    // COM10009 still passes, COM10010 is refused at its last digit.
    if (Name[i] < '0' || Name[i] > '9' || n > 1000) return std::nullopt;
    n = n * 10 + (Name[i] - '0');
  }
  if (n < 1) return std::nullopt;
  return "/dev/ttyS" + std::to_string(n - 1);
}

c_CommPort::c_CommPort(const std::string& Name, bool /*Asinchr*/) : name_(Name) {
  auto path = CommPortDevicePath(Name);
  if (!path) {
    error_ = ENOENT;
    return;
  }
  try {
    port_ = SerialPort(*path);
  } catch (const ESerialError& e) {
    // A failure without a code becomes EIO, so that Error() cannot read as 0 after a failed
    // opening.
    error_ = e.Code() != 0 ? e.Code() : EIO;
  }
}

c_CommPort::~c_CommPort() = default;

bool c_CommPort::GetConfig(TSerialConfig& CommConf) {
  if (!port_.IsOpen()) return false;
  try {
    CommConf = port_.GetConfig();
    return true;
  } catch (const ESerialError& e) {
    error_ = e.Code();
    return false;
  }
}

bool c_CommPort::SetConfig(const TSerialConfig& CommConf) {
  if (!port_.IsOpen()) return false;
  try {
    port_.SetConfig(CommConf);
    return true;
  } catch (const ESerialError& e) {
    error_ = e.Code();
    return false;
  }
}

int c_CommPort::Read(void* Buf, int Count) {
  if (Count < 0) throw ERangeError("Negative byte count " + std::to_string(Count) + " of a port read");
  if (!port_.IsOpen() || Count == 0) return 0;
  try {
    return static_cast<int>(port_.Read(std::span(static_cast<std::uint8_t*>(Buf), static_cast<std::size_t>(Count))));
  } catch (const ESerialError& e) {
    error_ = e.Code();
    throw;
  }
}

int c_CommPort::Write(const void* Buf, int Count) {
  if (Count < 0) throw ERangeError("Negative byte count " + std::to_string(Count) + " of a port write");
  if (!port_.IsOpen() || Count == 0) return 0;
  try {
    return static_cast<int>(
        port_.Write(std::span(static_cast<const std::uint8_t*>(Buf), static_cast<std::size_t>(Count))));
  } catch (const ESerialError& e) {
    error_ = e.Code();
    throw;
  }
}

int c_CommPort::BytesIn() {
  if (!port_.IsOpen()) return 0;
  try {
    std::size_t n = port_.BytesIn();
    // Bytes that came before the device went away are still read; after
    // them the loss of the device is a failure.
    if (n == 0 && (WaitFd(port_.Fd(), kNetReadable, 0) & kNetHangup)) {
      throw ESerialError(NetErrorText("the line " + port_.Path() + " hung up", EIO), EIO);
    }
    // Capped at the largest int, since the count is returned as a signed number.
    return static_cast<int>(std::min<std::size_t>(n, 0x7FFFFFFF));
  } catch (const ESerialError& e) {
    error_ = e.Code();
    throw;
  }
}

TSerialConfig ButtonBoxLine(const TSerialConfig& Current) {
  // Starts from the current configuration, so the fields not named here keep their values.
  TSerialConfig c = Current;
  c.BaudRate = 921600;
  c.DataBits = 8;
  c.Parity = TSerialParity::None;
  c.StopBits = 1;
  c.XonXoffOutput = false;
  return c;
}

std::unique_ptr<c_CommPort> OpenButtonBox(const TButtonBoxSettings& Settings) {
  if (!Settings.UsedPDV) return nullptr;
  std::string name = Settings.DevicePath.empty() ? "COM" + std::to_string(Settings.COM_PortPDV) : Settings.DevicePath;
  auto port = std::make_unique<c_CommPort>(name, false);
  TSerialConfig c;
  // On a port that did not open GetConfig returns false, so nothing is applied and the caller
  // still finds the opening's code in Error().
  if (port->GetConfig(c)) port->SetConfig(ButtonBoxLine(c));
  return port;
}

void PollButtonBox(c_CommPort& Port, const std::function<void()>& GoToNearestKM,
                   const std::function<void()>& MarkSignalPoint) {
  int n = 0;
  try {
    n = Port.BytesIn();
  } catch (const std::exception& e) {
    throw Exception(std::string("Некорректное обращение к COM-порту: ") + e.what());
  }
  if (n <= 0) return;
  std::uint8_t buf[kPollBytes];
  int got = 0;
  try {
    // With 300 bytes waiting, 256 are read now and the other 44 are left for the next poll.
    got = Port.Read(buf, std::min(n, kPollBytes));
  } catch (const std::exception& e) {
    throw Exception(std::string("Некорректное чтение из COM-порта: ") + e.what());
  }
  bool nearestKm = false;
  bool mark = false;
  for (int i = 0; i < got; ++i) {
    // Presses are gathered into flags first, so three bytes of 1 in one poll still run the action
    // once.
    nearestKm = nearestKm || buf[i] == 1;
    mark = mark || buf[i] == 2;
  }
  if (nearestKm && GoToNearestKM) GoToNearestKM();
  if (mark && MarkSignalPoint) MarkSignalPoint();
}

}  // namespace orb
