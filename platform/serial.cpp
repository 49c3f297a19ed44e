/*
 * Drives a terminal device through a non-blocking descriptor and the kernel's termios2 attributes.
 * Opening checks the path, claims the device and makes the line raw, but leaves speed and frame as
 * they were until SetConfig is called. GetConfig and SetConfig translate between the kernel's flag
 * bits and TSerialConfig. Operations on a closed port raise ESerialError with EBADF, and failed
 * system calls raise it with their error code.
 */
#include "platform/serial.h"

#include <asm/termbits.h>
#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace orb {

namespace {

// termios2 (asm/termbits.h) sets any speed through BOTHER; the C library's
// termios would clash with it in one file, so only termios2 is used here.

[[noreturn]] void ThrowSerial(const std::string& what, int code = errno) {
  throw ESerialError(NetErrorText(what, code), code);
}

termios2 GetAttributes(int fd) {
  termios2 t{};
  if (::ioctl(fd, TCGETS2, &t) != 0) ThrowSerial("TCGETS2");
  return t;
}

void SetAttributes(int fd, const termios2& t) {
  if (::ioctl(fd, TCSETS2, &t) != 0) ThrowSerial("TCSETS2");
}

}  // namespace

// Judges the text alone and does not touch the device. "/dev/ttyUSB0" leaves "ttyUSB0" and passes;
// "/dev/pts/" leaves nothing and "/dev/tty/x" leaves a slash, so both are refused.
bool IsSerialDevicePath(const std::string& path) {
  if (path.find("..") != std::string::npos) return false;
  auto onlyName = [](const std::string& rest) {
    return !rest.empty() && rest.find('/') == std::string::npos;
  };
  if (path.rfind("/dev/tty", 0) == 0) return onlyName(path.substr(5));
  if (path.rfind("/dev/pts/", 0) == 0) return onlyName(path.substr(9));
  return false;
}

SerialPort::SerialPort(const std::string& path) : path_(path) {
  if (!IsSerialDevicePath(path)) throw ESerialError("Not a terminal device: \"" + path + "\"", ENODEV);
  // Non-blocking open: a line without carrier must not hold the caller.
  fd_.Reset(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd_.Valid()) ThrowSerial("open " + path);
  // The claim needs an open descriptor, so it follows the open. From then on the kernel refuses
  // further opens with EBUSY, except from privileged processes.
  if (::ioctl(fd_.Get(), TIOCEXCL) != 0) ThrowSerial("TIOCEXCL " + path);
  // Starting from the present attributes keeps the settings that are not changed below.
  termios2 t = GetAttributes(fd_.Get());
  // Raw line: no echo, no line editing, no translation; reads return at once.
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // CLOCAL ignores the modem control lines, so a missing carrier does not matter, and CREAD turns
  // the receiver on.
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  SetAttributes(fd_.Get(), t);
}

TSerialConfig SerialPort::GetConfig() const {
  if (!IsOpen()) throw ESerialError("The serial line is not open", EBADF);
  termios2 t = GetAttributes(fd_.Get());
  TSerialConfig c;
  // In termios2 the speed fields hold plain baud numbers, so no table of speed codes is needed.
  c.BaudRate = t.c_ospeed;
  switch (t.c_cflag & CSIZE) {
    case CS5: c.DataBits = 5; break;
    case CS6: c.DataBits = 6; break;
    case CS7: c.DataBits = 7; break;
    default: c.DataBits = 8; break;
  }
  // PARODD only chooses the kind of parity, so it counts only when PARENB is set.
  c.Parity = !(t.c_cflag & PARENB) ? TSerialParity::None : (t.c_cflag & PARODD) ? TSerialParity::Odd : TSerialParity::Even;
  c.StopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
  c.XonXoffOutput = (t.c_iflag & IXON) != 0;
  c.XonXoffInput = (t.c_iflag & IXOFF) != 0;
  c.RtsCts = (t.c_cflag & CRTSCTS) != 0;
  return c;
}

void SerialPort::SetConfig(const TSerialConfig& config) {
  if (!IsOpen()) throw ESerialError("The serial line is not open", EBADF);
  // All checks come before the first change, so a rejected configuration leaves the line as it
  // was. The data bits check also keeps the table index below within 0 to 3.
  if (config.BaudRate == 0) throw ESerialError("Serial speed 0", EINVAL);
  if (config.DataBits < 5 || config.DataBits > 8) throw ESerialError("Serial data bits " + std::to_string(config.DataBits), EINVAL);
  if (config.StopBits != 1 && config.StopBits != 2) throw ESerialError("Serial stop bits " + std::to_string(config.StopBits), EINVAL);
  termios2 t = GetAttributes(fd_.Get());
  // Both speed selectors and the old frame bits are cleared first, because the new values are ORed
  // in and would otherwise mix with them.
  t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT) | CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  // BOTHER tells the kernel to take the speed from c_ispeed and c_ospeed; the shifted copy does so
  // for input.
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  t.c_ispeed = config.BaudRate;
  t.c_ospeed = config.BaudRate;
  static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
  // 7 data bits give index 2, which is CS7.
  t.c_cflag |= sizes[config.DataBits - 5];
  if (config.Parity != TSerialParity::None) t.c_cflag |= PARENB;
  if (config.Parity == TSerialParity::Odd) t.c_cflag |= PARODD;
  if (config.StopBits == 2) t.c_cflag |= CSTOPB;
  if (config.RtsCts) t.c_cflag |= CRTSCTS;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  if (config.XonXoffOutput) t.c_iflag |= IXON;
  if (config.XonXoffInput) t.c_iflag |= IXOFF;
  SetAttributes(fd_.Get(), t);
}

std::size_t SerialPort::BytesIn() const {
  if (!IsOpen()) throw ESerialError("The serial line is not open", EBADF);
  int n = 0;
  if (::ioctl(fd_.Get(), FIONREAD, &n) != 0) ThrowSerial("FIONREAD " + path_);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

std::size_t SerialPort::Read(std::span<std::uint8_t> buf) {
  if (!IsOpen()) throw ESerialError("The serial line is not open", EBADF);
  for (;;) {
    ssize_t r = ::read(fd_.Get(), buf.data(), buf.size());
    if (r > 0 || buf.empty()) return static_cast<std::size_t>(r);
    if (r == 0) {
      // Nothing, or a line whose far end went away (a pulled adapter, a
      // closed pseudo-terminal master): that one reports a hang-up.
      if (WaitFd(fd_.Get(), kNetReadable, 0) & kNetHangup) ThrowSerial("read " + path_, EIO);
      return 0;
    }
    if (errno == EINTR) continue;
    // Having no data is no error: it may show up as a zero read or as EAGAIN, and both return 0.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    ThrowSerial("read " + path_);
  }
}

// One successful write ends the call, even a short one. If 60 of 100 bytes are taken, the caller
// must send the other 40 again; 0 for a non-empty buffer means the line accepts nothing at
// present.
std::size_t SerialPort::Write(std::span<const std::uint8_t> buf) {
  if (!IsOpen()) throw ESerialError("The serial line is not open", EBADF);
  for (;;) {
    ssize_t r = ::write(fd_.Get(), buf.data(), buf.size());
    if (r >= 0) return static_cast<std::size_t>(r);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    ThrowSerial("write " + path_);
  }
}

}  // namespace orb
