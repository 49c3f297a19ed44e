// Finding the frames of the measuring computer in the bytes of a connection.
//
// A frame carries no marker of its own beyond its first word, the measuring
// computer's version, so the frame start is where the frame's own fields
// hold: the version word (not 0, the same in every frame of a connection),
// a cycle time, a ДМП point count, path counters that run, ДМП points whose
// sensor values fit the converter and GPS values that are numbers of their
// range. A connection's frame start is sought wherever the connection
// begins and confirmed over several frames (the same version word, every
// frame plausible, the path counters running on from frame to frame, and
// the place a single one: not so a word before or after it, as in a run of
// equal values inside a frame) before its first frame is taken. Fields of a
// frame that lie a whole frame apart may hold all that at a wrong place (a
// constant word, a period, zeros): a place whose frames do not also show a
// frame's life (a steady cycle time, a GPS time running on, path counters
// that run on from one frame into the next) is only a candidate, and the
// place of the most life within one frame's length of places is taken.
//
// The layout found (the version word) is kept for the link: a later
// connection's frames that hold at it (a plausible frame of that version
// followed by the version word, or ending with the connection) are taken at
// once, so that a connection of one or two frames loses none. Bytes of a
// connection that end without becoming a frame are told in the journal.
//
// Within a connection a frame continues the one before it: its path
// counters run on from where the previous frame's ended, at about their
// pace, and its GPS time does not go back. A frame that fails any test is
// refused, and the next frame start is found again by its version word,
// its own plausibility and the version word one frame on. Frames in step are
// received in place, straight into the buffer handed over; only while
// seeking are bytes copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "processing/frame_records.h"

namespace orb {

inline constexpr std::size_t kHostFrameBytes = sizeof(t_host2term);  // 367808
// Frames that confirm a frame start found by a search at a connection's start.
inline constexpr int kHostConfirmFrames = 3;
// The largest step of a running path counter between two sub-samples (or
// two frames) that counts as running; a frame may hold a few larger ones (a
// counter that jumped).
inline constexpr std::int64_t kHostCountStep = 1 << 16;
inline constexpr int kHostCountJumps = 2;
// The cycle time of the measuring computer, in microseconds (a frame every
// 0,448 s): at least 0,1 s, at most 10 s.
inline constexpr std::uint32_t kHostShortestCycle = 100'000;
inline constexpr std::uint32_t kHostLongestCycle = 10'000'000;
// ДМП points a frame may report (its FIFO ran over beyond 559).
inline constexpr std::int32_t kHostMostDMPPoints = 65535;

// Why the frame beginning at Frame (kHostFrameBytes bytes) is no frame of
// the measuring computer, or nullptr when its fields are plausible.
const char* HostFrameFault(const std::uint8_t* Frame);

// The reader of one connection. The frame is received into *Buffer (the
// variable is the caller's: a handler may swap the buffer between frames).
class THostFrameReader {
 public:
  enum class TStep { NeedMore, Frame };

  explicit THostFrameReader(std::unique_ptr<t_host2term>& Buffer) : buf_(Buffer) {}

  // A new link: nothing known, nothing held.
  void Reset();
  // A new connection of the same link: nothing held; the layout confirmed
  // on the link is kept.
  void NewConnection();
  // The connection has ended: Step then takes what the bytes held can still
  // give (a frame that ends with the connection, at the link's layout), and
  // TakeNote tells the bytes that gave no frame. NewConnection follows.
  void EndConnection() { ending_ = true; }
  // Where the next bytes of the stream go; never empty. Received(n) then
  // says how many went there.
  std::span<std::uint8_t> Room();
  void Received(std::size_t n);
  // Runs on what is held. Frame: *Buffer holds a whole frame; hand it over,
  // then call FrameTaken. NeedMore: the stream must give more bytes first.
  // Throws EHostThreadError (from host_conn.h) when more than SeekLimit
  // bytes were passed over without a frame start.
  TStep Step();
  void FrameTaken();
  // The journal's text about the bytes passed over before the frame just
  // found (empty when none were): taken once.
  std::string TakeNote();

  // Part of a frame is held (in place or while seeking).
  bool MidFrame() const { return writePos_ > 0 || (seeking_ && seekFilled_ > 0); }
  bool Seeking() const { return seeking_; }

 private:
  std::uint8_t* Bytes() const;
  // What the test of continuity needs of a frame.
  struct TTrace {
    std::uint32_t First = 0, Last = 0;  // path counts of the first and last sub-sample
    std::int64_t Pace = 0;              // the largest step between its sub-samples
    double Time = 0;                    // GPS time (0: none)
  };
  static TTrace Trace(const std::uint8_t* Frame);
  // Why the frame after A does not continue it (nullptr when it does).
  static const char* Discontinuity(const TTrace& A, const TTrace& B);
  bool Confirmed(std::size_t p) const;
  int Life(std::size_t p) const;
  bool ConfirmedByEnd() const;
  bool Seek();
  void Found(std::size_t p);
  void StartSeek(const char* fault);
  void NoteLost();

  std::unique_ptr<t_host2term>& buf_;
  std::size_t writePos_ = 0;
  bool haveVersion_ = false;
  std::uint32_t version_ = 0;
  // The version word confirmed on this link (kept across connections).
  bool haveLinkVersion_ = false;
  std::uint32_t linkVersion_ = 0;
  // This connection's search tries the link's version word first.
  bool byLinkVersion_ = false;
  bool ending_ = false;
  // The last frame taken in this connection.
  bool havePrev_ = false;
  TTrace prev_;
  // The place of the most life found so far in this search, while the
  // places a frame's length after the first are not yet all tested.
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t cand_ = kNone;
  int candLife_ = 0;
  std::size_t candLast_ = 0;      // the last place compared with it
  std::uint64_t candSkipped_ = 0; // the bytes passed over if it is taken
  bool dropped_ = false;          // bytes of this connection were dropped unsearched
  // Bytes of the stream after a frame found by a search, taken before the
  // socket's.
  std::vector<std::uint8_t> ahead_;
  std::size_t aheadPos_ = 0;
  bool seeking_ = true;
  std::vector<std::uint8_t> seek_;  // the bytes under search
  std::size_t seekFilled_ = 0;      // of seek_, those received
  std::size_t seekPos_ = 0;         // the first place not yet ruled out
  std::uint64_t skipped_ = 0;       // bytes passed over in this search
  int refused_ = 0;                 // frames with the version word refused in it
  const char* fault_ = nullptr;     // why the first of them was refused
  std::string note_;
  std::size_t seekLimit_ = 2 * kHostFrameBytes;  // kHostSeekLimit
};

}  // namespace orb
