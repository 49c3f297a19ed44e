// The one way a class says it owns what it holds (a connection, a thread, a
// folder, an open file) and is neither copied nor assigned:
//
//   class TWorkFolder : TNotCopyable {
//
// A class that is moved declares its own moves and does not use this.
#pragma once

namespace orb {

class TNotCopyable {
 public:
  TNotCopyable(const TNotCopyable&) = delete;
  TNotCopyable& operator=(const TNotCopyable&) = delete;

 protected:
  TNotCopyable() = default;
  ~TNotCopyable() = default;
};

}  // namespace orb
