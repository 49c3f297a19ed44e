// A pseudo-terminal pair for tests of serial lines: the slave is the line
// under test (opened by name), the master the device at its other end.
#pragma once

#include <pty.h>
#include <unistd.h>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/net.h"

namespace orb::testing {

class PtyPair {
 public:
  PtyPair() {
    int master = -1, slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    master_.Reset(master);
    ::close(slave);  // the line under test opens it by name
    path_ = name;
  }

  const std::string& SlavePath() const { return path_; }
  int Master() const { return master_.Get(); }
  // The device goes away: the line sees a hang-up.
  void CloseMaster() { master_.Reset(); }
  // The device sends bytes; false when not all of them could be written.
  bool Send(std::span<const std::uint8_t> bytes) {
    return ::write(master_.Get(), bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
  bool Send(std::initializer_list<std::uint8_t> bytes) { return Send(std::vector<std::uint8_t>(bytes)); }

 private:
  UniqueFd master_;
  std::string path_;
};

}  // namespace orb::testing
