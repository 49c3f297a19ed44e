/*
 * Tests the serial port over a pseudo-terminal: SerialPort opens the slave side while the test
 * plays the far device on the master side. The cases go from the check of the device path, through
 * setting up the line and moving raw bytes, to the far end going away.
 */
#include "platform/serial.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "testing/pty_pair.h"

namespace orb {
namespace {

using testing::PtyPair;

// Waits (bounded) until the line has n bytes queued.
bool WaitBytes(const SerialPort& port, std::size_t n) {
  // 200 tries with 5 ms between them give about one second before giving up.
  for (int i = 0; i < 200; ++i) {
    if (port.BytesIn() >= n) return true;
    ::usleep(5000);
  }
  return false;
}

TEST(SerialPath, OnlyTerminalDevicesAreOpened) {
  for (const char* ok : {"/dev/ttyS0", "/dev/ttyUSB1", "/dev/pts/3"}) EXPECT_TRUE(IsSerialDevicePath(ok)) << ok;
  // A path that merely begins like a serial device is not enough: one that climbs out with .. is
  // refused, as is a missing or overlong part after /dev/pts/.
  for (const char* bad : {"", "/dev/sda", "/etc/passwd", "/dev/tty/../sda", "/dev/pts/", "/dev/pts/1/x", "ttyS0",
                          "/dev/ttyS0/../../etc/passwd"}) {
    EXPECT_FALSE(IsSerialDevicePath(bad)) << bad;
  }
  EXPECT_THROW(SerialPort("/etc/passwd"), ESerialError);
  try {
    // This name has the form of a serial device, so the failure comes from opening it and carries
    // the system's ENOENT.
    SerialPort("/dev/ttyORBnone");
    FAIL();
  } catch (const ESerialError& e) {
    EXPECT_EQ(e.Code(), ENOENT);
  }
}

TEST(SerialPort, ConfiguresTheLineAt921600Baud8N1WithoutFlowControl) {
  PtyPair pty;
  SerialPort port(pty.SlavePath());
  TSerialConfig c = port.GetConfig();
  c.BaudRate = 921600;
  c.DataBits = 8;
  c.Parity = TSerialParity::None;
  c.StopBits = 1;
  c.XonXoffOutput = false;
  port.SetConfig(c);
  EXPECT_EQ(port.GetConfig(), c);

  // A pseudo-terminal keeps 8 bits without parity whatever is asked; speed,
  // stop bits and flow control it keeps.
  TSerialConfig other = c;
  other.BaudRate = 19200;
  other.StopBits = 2;
  other.XonXoffOutput = true;
  port.SetConfig(other);
  EXPECT_EQ(port.GetConfig(), other);

  EXPECT_THROW(port.SetConfig(TSerialConfig{9600, 9}), ESerialError);
  if (::geteuid() != 0) {
    EXPECT_THROW(SerialPort{pty.SlavePath()}, ESerialError);  // opened exclusively (root may pass)
  }
}

TEST(SerialPort, ReadsWhatArrivedWithoutWaitingAndWrites) {
  PtyPair pty;
  SerialPort port(pty.SlavePath());
  std::uint8_t buf[16];
  EXPECT_EQ(port.BytesIn(), 0u);
  EXPECT_EQ(port.Read(buf), 0u);  // nothing there: no wait

  EXPECT_TRUE(pty.Send({2, 2, 1, 0xFF}));
  ASSERT_TRUE(WaitBytes(port, 4));
  // Takes three of the four bytes on purpose; the last must stay queued for the next read.
  ASSERT_EQ(port.Read(std::span(buf, 3)), 3u);
  EXPECT_EQ(buf[0], 2);
  EXPECT_EQ(buf[2], 1);
  EXPECT_EQ(port.BytesIn(), 1u);
  EXPECT_EQ(port.Read(buf), 1u);
  EXPECT_EQ(buf[0], 0xFF);

  const std::uint8_t out[] = {0x11, 0x13, 0x0A};  // raw: XON/XOFF and LF pass unchanged
  EXPECT_EQ(port.Write(out), 3u);
  std::uint8_t echo[8];
  ssize_t n = 0;
  // The bytes may arrive in pieces, so they are appended until three are there. A failed read adds
  // nothing and uses up one of the 200 tries.
  for (int i = 0; i < 200 && n < 3; ++i) {
    ssize_t r = ::read(pty.Master(), echo + n, sizeof(echo) - n);
    if (r > 0) n += r;
  }
  ASSERT_EQ(n, 3);
  EXPECT_EQ(echo[0], 0x11);
  EXPECT_EQ(echo[1], 0x13);
  EXPECT_EQ(echo[2], 0x0A);
}

TEST(SerialPort, AReadAfterTheFarEndWentAwayFails) {
  PtyPair pty;
  SerialPort port(pty.SlavePath());
  pty.CloseMaster();
  std::uint8_t buf[4];
  // This has to throw, because a result of 0 already means that nothing has arrived yet.
  EXPECT_THROW(port.Read(buf), ESerialError);
}

}  // namespace
}  // namespace orb
