/*
 * Drives the button box port through a pseudo-terminal pair: the test sends bytes at one end and a
 * c_CommPort reads them at the other. WaitBytes has to see the bytes arrive before a poll, since a
 * poll of an empty port does nothing. Actions then records which callbacks ran and in what order.
 */
#include "links/commport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "testing/pty_pair.h"

namespace orb {
namespace {

// The box is at the far (master) end of a pseudo-terminal pair.
using Box = testing::PtyPair;

// Gives up after 400 pauses of 2.5 ms, about one second.
bool WaitBytes(c_CommPort& port, int n) {
  for (int i = 0; i < 400; ++i) {
    if (port.BytesIn() >= n) return true;
    ::usleep(2500);
  }
  return false;
}

// The text keeps the order of the callbacks as well as their number, so "km mark " differs from
// "mark km ".
struct Actions {
  std::string done;
  void Poll(c_CommPort& port) {
    PollButtonBox(port, [this] { done += "km "; }, [this] { done += "mark "; });
  }
};

TEST(ButtonBox, PortNames) {
  EXPECT_EQ(CommPortDevicePath("COM1"), "/dev/ttyS0");
  // COM numbers start at 1 and ttyS numbers at 0, hence 12 becomes 11.
  EXPECT_EQ(CommPortDevicePath("COM12"), "/dev/ttyS11");
  EXPECT_EQ(CommPortDevicePath("/dev/ttyUSB0"), "/dev/ttyUSB0");
  for (const char* bad : {"COM0", "COM", "COMx", "LPT1", "/etc/passwd", "/dev/sda", "com1"}) {
    EXPECT_EQ(CommPortDevicePath(bad), std::nullopt) << bad;
  }
}

TEST(ButtonBox, OpensTheLineAt921600Baud8N1WithoutFlowControl) {
  Box box;
  TButtonBoxSettings s;
  s.DevicePath = box.SlavePath();
  EXPECT_EQ(OpenButtonBox(s), nullptr);  // not in use: never opened
  s.UsedPDV = true;
  auto port = OpenButtonBox(s);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(port->Error(), 0);
  EXPECT_GE(port->ComHandle(), 0);
  TSerialConfig c;
  ASSERT_TRUE(port->GetConfig(c));
  EXPECT_EQ(c.BaudRate, 921600u);
  EXPECT_EQ(c.DataBits, 8u);
  EXPECT_EQ(c.Parity, TSerialParity::None);
  EXPECT_EQ(c.StopBits, 1u);
  EXPECT_FALSE(c.XonXoffOutput);
}

TEST(ButtonBox, EachButtonActsOncePerPollNearestKilometreFirst) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* done;
  };
  // The first case sends the 2 before the 1 and still expects the kilometre first, and its
  // repeated 2 acts once. Bytes other than 1 and 2 do nothing.
  const Case cases[] = {
      {{2, 2, 1, 7}, "km mark "},
      {{2}, "mark "},
      {{1, 1, 1}, "km "},
      {{0, 3, 0xFF}, ""},
  };
  Box box;
  c_CommPort port(box.SlavePath());
  ASSERT_EQ(port.Error(), 0);
  Actions idle;
  idle.Poll(port);
  EXPECT_EQ(idle.done, "");
  for (const auto& c : cases) {
    EXPECT_TRUE(box.Send(c.bytes));
    ASSERT_TRUE(WaitBytes(port, static_cast<int>(c.bytes.size())));
    Actions a;
    a.Poll(port);
    EXPECT_EQ(a.done, c.done);
    EXPECT_EQ(port.BytesIn(), 0);
  }

  // At most 256 bytes per poll: a press beyond them waits for the next poll.
  std::vector<std::uint8_t> many(256, 9);
  // The 9s are no button, so the one press is byte 257 and shows which poll took it.
  many.push_back(2);
  EXPECT_TRUE(box.Send(many));
  ASSERT_TRUE(WaitBytes(port, 257));
  Actions first, second;
  first.Poll(port);
  second.Poll(port);
  EXPECT_EQ(first.done, "");
  EXPECT_EQ(second.done, "mark ");
}

TEST(ButtonBox, AMissingPortFailsSoftlyAndALostDeviceFailsThePoll) {
  c_CommPort missing("/dev/ttyORBnone");
  EXPECT_EQ(missing.Error(), ENOENT);
  EXPECT_EQ(missing.ComHandle(), -1);
  Actions a;
  a.Poll(missing);
  EXPECT_EQ(a.done, "");
  std::uint8_t buf[4];
  EXPECT_EQ(missing.Read(buf, 4), 0);
  // A negative count is refused even though the port is not open.
  EXPECT_THROW(missing.Read(buf, -1), ERangeError);
  EXPECT_NE(c_CommPort("COM0").Error(), 0);

  Box box;
  c_CommPort port(box.SlavePath());
  EXPECT_TRUE(box.Send({1}));
  ASSERT_TRUE(WaitBytes(port, 1));
  Actions before;
  before.Poll(port);
  EXPECT_EQ(before.done, "km ");
  // With the far end closed, Linux reports EIO on the near one, which the poll must turn into an
  // exception.
  box.CloseMaster();
  try {
    before.Poll(port);
    FAIL() << "a lost device went unnoticed";
  } catch (const Exception& e) {
    // rfind from position 0 tests that the message begins with this text; what follows it is left
    // open.
    EXPECT_EQ(std::string(e.what()).rfind("Некорректное обращение к COM-порту: ", 0), 0u) << e.what();
  }
  EXPECT_EQ(port.Error(), EIO);
}

}  // namespace
}  // namespace orb
