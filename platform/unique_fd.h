// An owned POSIX file descriptor: sockets, serial lines and the recording
// files all hold their descriptor in one of these. Also the error of a failed
// call on such a descriptor.
#pragma once

#include <unistd.h>

#include <string>

#include "platform/exception.h"

namespace orb {

// A failed system call: the message names the call, Code() is the errno value
// (0 when the failure is not a system error, e.g. a time-out).
class ESystemCallError : public Exception {
 public:
  ESystemCallError(const std::string& message, int code) : Exception(message), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

// An owned file descriptor, closed when the object goes or is reset.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

}  // namespace orb
