#include "links/commport.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/net.h"

namespace orb {
namespace {

// The box at the far end of a pseudo-terminal pair.
class Box {
 public:
  Box() {
    int master = -1, slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    master_.Reset(master);
    ::close(slave);
    path_ = name;
  }
  const std::string& Path() const { return path_; }
  void Press(const std::vector<std::uint8_t>& bytes) {
    ASSERT_EQ(::write(master_.Get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void Unplug() { master_.Reset(); }

 private:
  UniqueFd master_;
  std::string path_;
};

bool WaitBytes(c_CommPort& port, int n) {
  for (int i = 0; i < 400; ++i) {
    if (port.BytesIn() >= n) return true;
    ::usleep(2500);
  }
  return false;
}

struct Actions {
  std::string done;
  void Poll(c_CommPort& port) {
    PollButtonBox(port, [this] { done += "km "; }, [this] { done += "mark "; });
  }
};

TEST(ButtonBox, PortNames) {
  EXPECT_EQ(CommPortDevicePath("COM1"), "/dev/ttyS0");
  EXPECT_EQ(CommPortDevicePath("COM12"), "/dev/ttyS11");
  EXPECT_EQ(CommPortDevicePath("/dev/ttyUSB0"), "/dev/ttyUSB0");
  for (const char* bad : {"COM0", "COM", "COMx", "LPT1", "/etc/passwd", "/dev/sda", "com1"}) {
    EXPECT_EQ(CommPortDevicePath(bad), std::nullopt) << bad;
  }
}

TEST(ButtonBox, OpensTheLineAt921600Baud8N1WithoutFlowControl) {
  Box box;
  TButtonBoxSettings s;
  s.DevicePath = box.Path();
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
  const Case cases[] = {
      {{2, 2, 1, 7}, "km mark "},
      {{2}, "mark "},
      {{1, 1, 1}, "km "},
      {{0, 3, 0xFF}, ""},
  };
  Box box;
  c_CommPort port(box.Path());
  ASSERT_EQ(port.Error(), 0);
  Actions idle;
  idle.Poll(port);
  EXPECT_EQ(idle.done, "");
  for (const auto& c : cases) {
    box.Press(c.bytes);
    ASSERT_TRUE(WaitBytes(port, static_cast<int>(c.bytes.size())));
    Actions a;
    a.Poll(port);
    EXPECT_EQ(a.done, c.done);
    EXPECT_EQ(port.BytesIn(), 0);
  }

  // At most 256 bytes per poll: a press beyond them waits for the next poll.
  std::vector<std::uint8_t> many(256, 9);
  many.push_back(2);
  box.Press(many);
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
  EXPECT_THROW(missing.Read(buf, -1), ERangeError);
  EXPECT_NE(c_CommPort("COM0").Error(), 0);

  Box box;
  c_CommPort port(box.Path());
  box.Press({1});
  ASSERT_TRUE(WaitBytes(port, 1));
  Actions before;
  before.Poll(port);
  EXPECT_EQ(before.done, "km ");
  box.Unplug();
  try {
    before.Poll(port);
    FAIL() << "a lost device went unnoticed";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Некорректное обращение к COM-порту: ", 0), 0u) << e.what();
  }
  EXPECT_EQ(port.Error(), EIO);
}

}  // namespace
}  // namespace orb
