/*
 * Simulates a measuring host on real sockets. One thread sends synthesized frames over TCP to a
 * single client at a time and reads the messages that come back; a second answers UDP commands and
 * collects uploads. Commands reach the frame thread through running_, off_ and dropLink_, followed
 * by a raise of tcpWake, so that its wait ends at once. The service and the logs are guarded by
 * mu_, and the Wait methods sleep on cv_ until a count is reached. The configuration can add
 * breaks, stray bytes, repeated frames, noise and faulty answers. The ports actually bound are
 * known once Start has returned.
 */
#include "testing/hostsim/host_simulator.h"

#include <algorithm>
#include <cstring>

#include "platform/binary.h"
#include "platform/format.h"
#include "platform/net.h"
#include "testing/net_peer.h"

namespace orb::hostsim {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kSigCTRL = 0x4C525443u;  // "CTRL"

// Takes the lowest byte first, the order in which the signature stands on the stream: 0x4C525443
// gives 0x43, 0x54, 0x52, 0x4C, which is "CTRL". Bytes outside printable ASCII become '?', so a
// damaged signature cannot upset a log line.
std::string SignatureText(std::uint32_t sig) {
  std::string s;
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>((sig >> (8 * i)) & 0xFFu);
    s += (c >= 32 && c < 127) ? c : '?';
  }
  return s;
}

std::string Hex(std::uint32_t v) { return "0x" + IntToHex(v, 8); }

}  // namespace

// Port 0 lets the system choose a free port, so several simulators can run side by side. For UDP
// and uploads 0 still means "on"; Start leaves them out when the port is negative.
HostSimConfig LoopbackConfig(signals::Scenario scenario, std::uint64_t seed) {
  HostSimConfig c;
  c.BindAddress = "127.0.0.1";
  c.Port = 0;
  c.UdpPort = 0;
  c.StreamPort = 0;
  c.Scenario = std::move(scenario);
  c.Synth.Seed = seed;
  return c;
}

// Start builds the whole set and Stop releases it after both threads have ended. While they run,
// the frame thread alone closes and reopens listen, and the other thread uses udp, udpOther and
// stream.
struct HostSimulator::Sockets {
  UniqueFd listen;    // frame link
  UniqueFd udp;       // remote control
  UniqueFd udpOther;  // answers "from another port"
  UniqueFd stream;    // uploads
  StopSignal tcpWake, udpWake;  // wake the loops (stop, commands, power)
};

namespace {

constexpr int kBacklog = 4;

UniqueFd ListenTcp(const std::string& address, int port) {
  return TcpListen(orb::testing::MakeEndpoint(address, static_cast<std::uint16_t>(port)), kBacklog);
}

UniqueFd BindUdp(const std::string& address, int port) {
  return UdpSocket(orb::testing::MakeEndpoint(address, static_cast<std::uint16_t>(port)));
}

}  // namespace

HostSimulator::HostSimulator(HostSimConfig cfg) : cfg_(std::move(cfg)) {
  synth_ = std::make_unique<signals::FrameSynthesizer>(cfg_.Scenario, cfg_.Synth);
  service_ = std::make_unique<RemoteService>(cfg_.Remote);
  // Start needs this state before any command has arrived, to decide whether the frame port stays
  // open.
  running_ = service_->ProgramRunning();
}

HostSimulator::~HostSimulator() { Stop(); }

// A second call while started does nothing. The sockets are opened on the caller's thread and held
// in a local, so a bind that throws reaches the caller with started_ still false and no thread
// running.
void HostSimulator::Start() {
  if (started_) return;
  auto s = std::make_unique<Sockets>();
  s->listen = ListenTcp(cfg_.BindAddress, cfg_.Port);
  // Read back from the socket because the configured port may be 0. The port is bound even when
  // the program is not running, so that port_ holds a definite number for TcpLoop to open later.
  port_ = LocalEndpoint(s->listen.Get()).Port;
  if (!running_) s->listen.Reset();  // refused until the program starts
  if (cfg_.UdpPort >= 0) {
    s->udp = BindUdp(cfg_.BindAddress, cfg_.UdpPort);
    udpPort_ = LocalEndpoint(s->udp.Get()).Port;
    // A second socket has a source port of its own, which is what the OtherPort fault needs.
    s->udpOther = BindUdp(cfg_.BindAddress, 0);
  }
  if (cfg_.StreamPort >= 0) {
    s->stream = ListenTcp(cfg_.BindAddress, cfg_.StreamPort);
    streamPort_ = LocalEndpoint(s->stream.Get()).Port;
  }
  // Must come before the threads start: both loops take a reference to *s_ in their first line.
  s_ = std::move(s);
  started_ = true;
  stop_ = false;
  tcp_ = std::thread([this] { TcpLoop(); });
  // One thread serves both UDP and uploads, so either socket is reason enough to start it.
  if (s_->udp.Valid() || s_->stream.Valid()) udp_ = std::thread([this] { UdpLoop(); });
}

// The flag is set before the wake signals, so a loop that wakes sees it and ends. The sockets may
// go only after both joins, since the loops hold references to them. Counts and logs are kept and
// can still be read afterwards.
void HostSimulator::Stop() {
  if (!started_) return;
  stop_ = true;
  s_->tcpWake.Raise();
  s_->udpWake.Raise();
  if (tcp_.joinable()) tcp_.join();
  if (udp_.joinable()) udp_.join();
  s_.reset();
  started_ = false;
  clientConnected_ = false;
  Notify();
}

// Changes the service under mu_ because the UDP thread may be using it at the same moment. The
// raise makes the frame thread look at the new state now instead of at the end of its wait; before
// Start there is no thread to wake.
void HostSimulator::PowerOn() {
  {
    std::lock_guard lk(mu_);
    service_->PowerOn();
    running_ = service_->ProgramRunning();
    off_ = service_->PoweredOff();
  }
  if (s_) s_->tcpWake.Raise();
}

// Both threads call this, so Log has to cope with calls from either of them. No call in this code
// is made with mu_ held, so Log may use the getters.
void HostSimulator::Note(const std::string& line) {
  if (Log) Log(line);
}

// The empty lock is needed: framesSent_, connections_ and finished_ change outside mu_. Without it
// a change could fall between a waiter's check and its sleep, and the wake-up would be lost.
void HostSimulator::Notify() {
  { std::lock_guard lk(mu_); }
  cv_.notify_all();
}

// Returns a copy, as the frame thread may append to the log or drop its oldest entry as soon as
// the lock is released.
std::vector<OutMessage> HostSimulator::Messages() const {
  std::lock_guard lk(mu_);
  return messages_;
}

std::vector<Upload> HostSimulator::Uploads() const {
  std::lock_guard lk(mu_);
  return uploads_;
}

std::vector<std::uint32_t> HostSimulator::Commands() const {
  std::lock_guard lk(mu_);
  return commands_;
}

// Counts whole frames handed to the system over all connections, not frames the client has read.
// Lead, stray, repeated and garbage bytes do not count. The result is false when the timeout
// passes first.
bool HostSimulator::WaitFrames(std::int64_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lk(mu_);
  return cv_.wait_for(lk, timeout, [&] { return framesSent_ >= n; });
}

// Looks at the current size of the log. With MaxLoggedMessages set to 10, waiting for 11 runs into
// the timeout, because old entries are dropped.
bool HostSimulator::WaitMessages(std::size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lk(mu_);
  return cv_.wait_for(lk, timeout, [&] { return messages_.size() >= n; });
}

// Counts accepted connections in total, including those closed since; a second client that was
// turned away is not counted.
bool HostSimulator::WaitConnections(int n, std::chrono::milliseconds timeout) const {
  std::unique_lock lk(mu_);
  return cv_.wait_for(lk, timeout, [&] { return connections_ >= n; });
}

// With cfg_.Frames at 0 the run has no end, finished_ stays false and this waits for the full
// timeout.
bool HostSimulator::WaitFinished(std::chrono::milliseconds timeout) const {
  std::unique_lock lk(mu_);
  return cv_.wait_for(lk, timeout, [&] { return finished_.load(); });
}

// ---------------------------------------------------------------------------
// Frame link.

void HostSimulator::TcpLoop() {
  // Each turn brings the port in line with the program state, makes a frame if one is due, waits
  // for the sockets, then accepts, reads and sends. Sending is in pieces, so a slow client does
  // not keep messages or a stop from being handled.
  Sockets& s = *s_;
  // One buffer serves all frames. It may be refilled only when the previous frame is out, which
  // outSize == 0 marks.
  auto frame = std::make_unique<t_host2term>();
  const auto* frameBytes = reinterpret_cast<const std::uint8_t*>(frame.get());
  UniqueFd client;
  std::size_t outSize = 0, outPos = 0;  // the part of the frame being sent
  bool wholeFrame = false, closeAfterSend = false;
  std::int64_t connFrames = 0;
  Clock::time_point nextDue{};
  // Holds received bytes that do not yet make up a whole message, across turns of the loop.
  std::vector<std::uint8_t> in;
  std::vector<std::uint8_t> firstFrame;  // the run's first frame, for RepeatEvery

  // Does nothing without a client. Dropping the unsent rest and the unread input makes the next
  // connection start at a frame boundary and with an empty message buffer.
  auto closeClient = [&](const std::string& why) {
    if (!client.Valid()) return;
    client.Reset();
    clientConnected_ = false;
    outSize = outPos = 0;
    closeAfterSend = false;
    in.clear();
    Note("frame link closed: " + why);
    Notify();
  };

  while (!stop_) {
    // The frame port is open while the measuring program runs. The service
    // sets the program state before it asks for the break, so a break seen
    // here comes with the state that caused it; the port closes before the
    // link does.
    const bool drop = dropLink_.exchange(false);
    const bool serving = running_ && !off_;
    if (!serving && s.listen.Valid()) {
      s.listen.Reset();
      Note("frame port closed");
    }
    // drop closes the link even when serving is true again, as after a stop and a start that both
    // arrived during one wait.
    if (drop || !serving) closeClient("the measuring program stopped");
    // If the port cannot be opened, the listener stays invalid and the next turn tries again.
    if (serving && !s.listen.Valid()) {
      try {
        s.listen = ListenTcp(cfg_.BindAddress, port_);
        Note("frame port open again");
      } catch (const ENetError& e) {
        Note(std::string("cannot open the frame port again: ") + e.what());
      }
    }

    // The next frame, when its time has come.
    const auto now = Clock::now();
    const bool mayProduce = client.Valid() && serving && outSize == 0 && !finished_;
    int timeoutMs = 200;
    if (mayProduce) {
      // The 1 ms added makes up for rounding down: with 12.4 ms left the wait is 13 ms, not 12.
      // Without it the last fraction of a millisecond would be spent in waits of zero length.
      if (cfg_.Realtime && now < nextDue) {
        timeoutMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(nextDue - now).count()) + 1;
      } else if (cfg_.BreakAfter > 0 && connFrames >= cfg_.BreakAfter && !cfg_.BreakMidFrame) {
        closeClient("break after " + std::to_string(connFrames) + " frames");
        // These frames are made and thrown away, so the sequence moves on as if the host had kept
        // measuring. With LoseAtBreak at 3, the next connection starts with the fourth frame after
        // the last one sent.
        for (std::int64_t k = 0; k < cfg_.LoseAtBreak; ++k) synth_->Next(*frame);
        continue;
      } else {
        synth_->Next(*frame);
        outPos = 0;
        // Reached with BreakMidFrame set, since the branch above takes the other breaks. With
        // BreakAfter at 5 the client gets five whole frames and half of the sixth, then the link
        // closes.
        if (cfg_.BreakAfter > 0 && connFrames >= cfg_.BreakAfter) {
          outSize = sizeof(t_host2term) / 2;
          wholeFrame = false;
          closeAfterSend = true;
        } else {
          outSize = sizeof(t_host2term);
          wholeFrame = true;
        }
        if (cfg_.Realtime) {
          // Adds the period to the due time rather than to now, so small delays do not add up.
          // With a period of 40 ms, a frame due at 100 and made at 103 is followed by one due at
          // 140; if made at 150, the next is due at 150.
          nextDue += std::chrono::duration_cast<Clock::duration>(cfg_.FramePeriod);
          if (nextDue < now) nextDue = now;  // a slow reader: no burst to catch up
        }
      }
    }

    NetWaitItem items[2];
    std::size_t nItems = 0;
    // An index of -1 means the socket was not in this wait and has no result to look at.
    const int iListen = s.listen.Valid() ? static_cast<int>(nItems) : -1;
    if (iListen >= 0) items[nItems++] = {s.listen.Get(), kNetReadable};
    const int iClient = client.Valid() ? static_cast<int>(nItems) : -1;
    // Writability is asked for only while bytes are pending; an idle socket is nearly always
    // writable and would end every wait at once.
    if (iClient >= 0) items[nItems++] = {client.Get(), kNetReadable | (outPos < outSize ? kNetWritable : 0u)};
    if (iClient >= 0 && outPos < outSize) timeoutMs = 200;
    unsigned events = 0;
    try {
      events = WaitAny(std::span(items, nItems), timeoutMs, &s.tcpWake);
    } catch (const ENetError& e) {
      Note(e.what());
      break;
    }
    // Cleared before the flags are read again at the top of the loop, so a raise that comes later
    // still ends the next wait.
    if (events & kNetStopped) s.tcpWake.Clear();
    if (stop_) break;

    if (iListen >= 0 && (items[iListen].Seen & kNetReadable)) {
      try {
        if (auto c = TcpAccept(s.listen.Get(), 0)) {
          // One client at a time: the newcomer's socket closes when c goes out of scope, and the
          // existing link goes on undisturbed.
          if (client.Valid()) {
            Note("second connection from " + c->Peer.ToString() + " closed");
          } else {
            // Asks for room for about two frames, so that a client that reads slowly soon holds up
            // the sender instead of having many frames queued in the system.
            orb::testing::SetSendBuffer(c->Fd.Get(), 2 * static_cast<int>(sizeof(t_host2term)));
            client = std::move(c->Fd);
            clientConnected_ = true;
            connFrames = 0;
            if (cfg_.LeadBytes > 0) {
              // The tail of a frame of the run (or zeros) before the first frame.
              std::vector<std::uint8_t> lead(cfg_.LeadBytes, 0);
              // A separate synthesizer supplies the tail, so synth_ does not advance and the run
              // still begins with its first frame. The tail is set against the end of lead: 100
              // lead bytes are the last 100 of a frame, and a lead longer than a frame has zeros
              // in front.
              if (!cfg_.LeadZeros) {
                signals::FrameSynthesizer other(cfg_.Scenario, cfg_.Synth);
                const auto f = other.Next();
                const auto* b = reinterpret_cast<const std::uint8_t*>(f.get());
                const std::size_t n = std::min(cfg_.LeadBytes, sizeof(t_host2term));
                std::copy(b + sizeof(t_host2term) - n, b + sizeof(t_host2term), lead.end() - static_cast<std::ptrdiff_t>(n));
              }
              if (!SendAll(client.Get(), lead, NetClock::now() + std::chrono::seconds(5)))
                Note("the lead bytes could not be sent");
              else
                Note(std::to_string(lead.size()) + " lead bytes before the first frame");
            }
            // The first frame is due at once, and time spent without a client is not made up for.
            nextDue = Clock::now();
            ++connections_;
            Note("frame link from " + c->Peer.ToString());
            Notify();
          }
        }
      } catch (const ENetError& e) {
        Note(e.what());
      }
    }
    // A client accepted in this turn was not part of the wait, so it has no events yet.
    if (iClient < 0 || !client.Valid()) continue;

    const unsigned seen = items[iClient].Seen;
    // Hangup and error go through the read as well: it first collects what the client had still
    // sent, then reports the end.
    if (seen & (kNetReadable | kNetHangup | kNetError)) {
      std::uint8_t buf[65536];
      bool closed = false;
      for (;;) {
        const NetIo io = RecvSome(client.Get(), buf);
        if (io.status == NetIo::Done) {
          in.insert(in.end(), buf, buf + io.bytes);
          continue;
        }
        closed = io.status != NetIo::WouldBlock;
        break;
      }
      // Out-messages: [signature][length][payload].
      while (in.size() >= 8) {
        const auto sig = GetLE<std::uint32_t>(in, 0);
        const auto len = GetLE<std::uint32_t>(in, 4);
        // Checked before waiting for the payload, since a wrong length would otherwise let the
        // buffer grow up to that size. The stream cannot be followed past such a header, so the
        // link closes.
        if (len > cfg_.MaxMessageBytes) {
          Note("out-message '" + SignatureText(sig) + "' of " + std::to_string(len) + " bytes refused");
          closed = true;
          break;
        }
        // The message is incomplete and stays in the buffer: one with a 12-byte payload needs 20
        // bytes here.
        if (in.size() < 8u + len) break;
        // framesSent_ is stored with the message, so that a test can tell after which frame it
        // arrived.
        OutMessage m{sig, std::vector<std::uint8_t>(in.begin() + 8, in.begin() + 8 + len), framesSent_};
        in.erase(in.begin(), in.begin() + 8 + len);
        // A CTRL message of another size is logged but not applied. The synthesizer is used by
        // this thread alone while the loop runs, so no lock is needed, and the change takes effect
        // from the next frame made.
        if (sig == kSigCTRL && len == sizeof(TFromTermData)) {
          TFromTermData ctrl;
          RecordFromBytes(std::span<const std::uint8_t>(m.Payload), ctrl);
          synth_->ApplyControl(ctrl);
          Note("CTRL Inf[0]=" + Hex(ctrl.DSP_Part.Inf[0]) + " CtrlWord=" + Hex(ctrl.SYN_Part.SynParams.CtrlWord));
        } else {
          Note("out-message '" + SignatureText(sig) + "' of " + std::to_string(len) + " bytes");
        }
        {
          std::lock_guard lk(mu_);
          // Drops the oldest entry when the log is full; a limit of 0 keeps them all.
          if (cfg_.MaxLoggedMessages > 0 && messages_.size() >= cfg_.MaxLoggedMessages) messages_.erase(messages_.begin());
          messages_.push_back(std::move(m));
        }
        cv_.notify_all();
      }
      // Tested after the parsing, so whole messages that arrived just before the client closed are
      // still recorded.
      if (closed) {
        closeClient("by the client");
        continue;
      }
    }
    if ((seen & kNetWritable) && outPos < outSize) {
      std::size_t n = outSize - outPos;
      // Limits a single send, so that the client sees a frame arrive in small pieces. Each turn of
      // the loop sends at most one piece.
      if (cfg_.ChunkBytes > 0) n = std::min(n, cfg_.ChunkBytes);
      const NetIo io = SendSome(client.Get(), std::span(frameBytes + outPos, n));
      // When the system's buffer is full, outPos stays as it is and the rest goes out in a later
      // turn.
      if (io.status != NetIo::Done) {
        if (io.status == NetIo::Failed) closeClient(NetErrorText("send", io.error));
        continue;
      }
      outPos += io.bytes;
      if (outPos == outSize) {
        outSize = outPos = 0;
        if (wholeFrame) {
          ++connFrames;
          ++framesSent_;
          // The total covers all connections. After it no more frames are made, but the link stays
          // open and messages are still read.
          if (cfg_.Frames > 0 && framesSent_ >= cfg_.Frames) {
            finished_ = true;
            Note("all " + std::to_string(cfg_.Frames) + " frames sent");
          }
          if (cfg_.StrayAfter > 0 && framesSent_ == cfg_.StrayAfter) {
            // Bytes that belong to no frame, as a faulty sender puts them on the stream.
            const std::vector<std::uint8_t> stray(cfg_.StrayBytes, 0xA5);
            if (!SendAll(client.Get(), stray, NetClock::now() + std::chrono::seconds(5)))
              closeClient("the stray bytes could not be sent");
            else
              Note(std::to_string(stray.size()) + " stray bytes after frame " + std::to_string(framesSent_));
          }
          // The buffer still holds the frame just sent, as the next is made in a later turn. The
          // else keeps the first frame from following itself: with RepeatEvery at 1 the repeats
          // begin after frame 2, with 3 they come after frames 3, 6 and so on.
          if (cfg_.RepeatEvery > 0 && firstFrame.empty()) {
            firstFrame.assign(frameBytes, frameBytes + sizeof(t_host2term));
          } else if (cfg_.RepeatEvery > 0 && framesSent_ % cfg_.RepeatEvery == 0) {
            if (!SendAll(client.Get(), firstFrame, NetClock::now() + std::chrono::seconds(5)))
              closeClient("the repeated frame could not be sent");
            else
              Note("the first frame again after frame " + std::to_string(framesSent_));
          }
          if (cfg_.GarbageEvery > 0 && framesSent_ % cfg_.GarbageEvery == 0) {
            // A frame's worth of noise that begins with the version word.
            std::vector<std::uint8_t> garbage(cfg_.GarbageBytes > 0 ? cfg_.GarbageBytes : sizeof(t_host2term));
            // The seed depends on the frame count alone, so every run sends the same noise at the
            // same place.
            std::uint32_t x = 0x2545F491u + static_cast<std::uint32_t>(framesSent_);
            for (auto& b : garbage) {
              x ^= x << 13, x ^= x >> 17, x ^= x << 5;
              b = static_cast<std::uint8_t>(x);
            }
            std::memcpy(garbage.data(), frameBytes, std::min<std::size_t>(4, garbage.size()));
            if (!SendAll(client.Get(), garbage, NetClock::now() + std::chrono::seconds(5)))
              closeClient("the garbage frame could not be sent");
            else
              Note("garbage frame of " + std::to_string(garbage.size()) + " bytes after frame " + std::to_string(framesSent_));
          }
          Notify();
        }
        if (closeAfterSend) closeClient("break in the middle of frame " + std::to_string(framesSent_ + 1));
      }
    }
  }
  closeClient("the simulator stops");
}

// ---------------------------------------------------------------------------
// Remote control and uploads.

void HostSimulator::UdpLoop() {
  // Each turn sends late answers that are due, reads all waiting datagrams, accepts at most one
  // upload and finishes at most one.
  Sockets& s = *s_;
  struct Delayed {
    Clock::time_point due;
    std::array<std::uint8_t, kMsgPacketSize> bytes;
    IPv4Endpoint to;
  };
  std::vector<Delayed> delayed;
  // An upload is one packet as header, then the body. No length is checked against it; the
  // client's closing of the connection marks the end, so data gathers here until then.
  struct UploadConn {
    UniqueFd fd;
    std::vector<std::uint8_t> data;
  };
  std::vector<UploadConn> uploads;
  // The result of an upload goes by UDP to whoever sent the last valid command, as nothing is
  // written back on the upload connection.
  IPv4Endpoint lastPeer;
  bool havePeer = false;

  // Answers go out as best they can; a lost datagram is the sender's to miss.
  auto sendTo = [&](int fd, const std::uint8_t* b, std::size_t n, const IPv4Endpoint& to) {
    SendTo(fd, std::span(b, n), to);
  };

  while (!stop_) {
    // Built anew each turn because uploads come and go; upload k stands at iUploads + k.
    std::vector<NetWaitItem> items;
    const int iUdp = s.udp.Valid() ? static_cast<int>(items.size()) : -1;
    if (iUdp >= 0) items.push_back({s.udp.Get(), kNetReadable});
    const int iStream = s.stream.Valid() ? static_cast<int>(items.size()) : -1;
    if (iStream >= 0) items.push_back({s.stream.Get(), kNetReadable});
    const int iUploads = static_cast<int>(items.size());
    for (auto& u : uploads) items.push_back({u.fd.Get(), kNetReadable});

    int timeoutMs = 200;
    const auto now = Clock::now();
    for (const auto& d : delayed) {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d.due - now).count();
      // The wait ends with the earliest late answer: one due in 350 ms leaves it at 200, one due
      // in 12 ms makes it 13, one overdue makes it 1.
      timeoutMs = std::min<int>(timeoutMs, static_cast<int>(std::max<long long>(0, ms)) + 1);
    }
    unsigned events = 0;
    try {
      events = WaitAny(items, timeoutMs, &s.udpWake);
    } catch (const ENetError& e) {
      Note(e.what());
      break;
    }
    if (events & kNetStopped) s.udpWake.Clear();
    if (stop_) break;

    // Late answers that are due.
    for (auto it = delayed.begin(); it != delayed.end();) {
      if (it->due <= Clock::now()) {
        sendTo(s.udp.Get(), it->bytes.data(), it->bytes.size(), it->to);
        it = delayed.erase(it);
      } else {
        ++it;
      }
    }

    if (iUdp >= 0 && (items[static_cast<std::size_t>(iUdp)].Seen & kNetReadable)) {
      for (;;) {
        std::uint8_t buf[2048];
        IPv4Endpoint from;
        const NetIo io = RecvFrom(s.udp.Get(), buf, from);
        if (io.status != NetIo::Done) break;
        // bytes is the datagram's own length, also of one longer than buf.
        const auto cmd = DecodeMsgPacket(std::span<const std::uint8_t>(buf, std::min(io.bytes, sizeof buf)));
        if (!cmd) {
          Note("datagram of " + std::to_string(io.bytes) + " bytes from " + from.ToString() + " ignored");
          continue;
        }
        lastPeer = from;
        havePeer = true;
        std::optional<t_MsgPacket> answer;
        {
          // The command is recorded even when the service gives no answer. The program state is
          // copied under the same lock, before the frame thread is woken to read it.
          std::lock_guard lk(mu_);
          commands_.push_back(cmd->cmd);
          answer = service_->Answer(*cmd);
          running_ = service_->ProgramRunning();
          off_ = service_->PoweredOff();
        }
        cv_.notify_all();
        Note("command " + Hex(cmd->cmd) + " from " + from.ToString() +
             (answer ? " result " + std::to_string(answer->result) : " not answered (powered off)"));
        if (cmd->cmd == kCmdStopProgram || cmd->cmd == kCmdReboot || cmd->cmd == kCmdShutdown) {
          // Without an answer the host is powered off, and there is no link to break.
          if (answer) {
            dropLink_ = true;
            s.tcpWake.Raise();
          }
        } else {
          s.tcpWake.Raise();  // a started program opens the frame port
        }
        if (!answer) continue;
        auto bytes = EncodeMsgPacket(*answer);
        // The fault touches the answer alone. The service has already carried out the command, so
        // with Mute the program still stops or starts while the sender hears nothing.
        switch (cfg_.Fault) {
          case UdpFault::None:
            sendTo(s.udp.Get(), bytes.data(), bytes.size(), from);
            break;
          case UdpFault::Mute:
            break;
          case UdpFault::Late:
            delayed.push_back({Clock::now() + cfg_.UdpLate, bytes, from});
            break;
          case UdpFault::Duplicate:
            sendTo(s.udp.Get(), bytes.data(), bytes.size(), from);
            sendTo(s.udp.Get(), bytes.data(), bytes.size(), from);
            break;
          case UdpFault::WrongCmd: {
            t_MsgPacket wrong = *answer;
            // Flips one bit, so the packet stays well formed but names another command: 0x12 would
            // come back as 0x112.
            wrong.cmd ^= 0x00000100u;
            bytes = EncodeMsgPacket(wrong);
            sendTo(s.udp.Get(), bytes.data(), bytes.size(), from);
            break;
          }
          case UdpFault::Short:
            sendTo(s.udp.Get(), bytes.data(), 100, from);
            break;
          case UdpFault::OtherPort:
            sendTo(s.udpOther.Get(), bytes.data(), bytes.size(), from);
            break;
        }
      }
    }

    if (iStream >= 0 && (items[static_cast<std::size_t>(iStream)].Seen & kNetReadable)) {
      try {
        if (auto c = TcpAccept(s.stream.Get(), 0)) {
          // Beyond eight open uploads the new socket is closed as c goes out of scope.
          if (uploads.size() < 8) {
            uploads.push_back({std::move(c->Fd), {}});
          } else {
            Note("upload refused: too many at once");
          }
        }
      } catch (const ENetError& e) {
        Note(e.what());
      }
    }
    // The second condition leaves out an upload accepted in this turn: with two in the wait and a
    // third just added, k = 2 lies past the end of items and has to wait for the next turn.
    for (std::size_t k = 0; k < uploads.size() && iUploads + static_cast<int>(k) < static_cast<int>(items.size()); ++k) {
      if (!(items[static_cast<std::size_t>(iUploads) + k].Seen & (kNetReadable | kNetHangup | kNetError))) continue;
      auto& u = uploads[k];
      bool done = false, bad = false;
      std::uint8_t buf[65536];
      for (;;) {
        const NetIo io = RecvSome(u.fd.Get(), buf);
        if (io.status == NetIo::Done) {
          u.data.insert(u.data.end(), buf, buf + io.bytes);
          // The limit applies to the body, so the header's size is added to it. Reading stops at
          // once and the upload is refused.
          if (u.data.size() > cfg_.MaxUploadBytes + kMsgPacketSize) {
            bad = true;
            break;
          }
          continue;
        }
        done = io.status == NetIo::Closed;
        bad = io.status == NetIo::Failed;
        break;
      }
      // Nothing more to read for now, but the client has not closed: the data is kept for a later
      // turn.
      if (!done && !bad) continue;
      std::optional<t_MsgPacket> header;
      if (u.data.size() >= kMsgPacketSize) header = DecodeMsgPacket(std::span<const std::uint8_t>(u.data.data(), kMsgPacketSize));
      if (bad || !header) {
        Note("upload refused");
      } else {
        const std::span<const std::uint8_t> body(u.data.data() + kMsgPacketSize, u.data.size() - kMsgPacketSize);
        const std::string name = MsgPacketText(*header);
        t_MsgPacket answer;
        {
          std::lock_guard lk(mu_);
          // Logged together with the service's result, whatever that is; uploads without a valid
          // header do not get this far.
          answer = service_->AnswerUpload(*header, body);
          uploads_.push_back({name, std::vector<std::uint8_t>(body.begin(), body.end()), answer.result});
        }
        cv_.notify_all();
        Note("upload '" + name + "' of " + std::to_string(body.size()) + " bytes, result " + std::to_string(answer.result));
        if (havePeer && s.udp.Valid()) {
          const auto bytes = EncodeMsgPacket(answer);
          sendTo(s.udp.Get(), bytes.data(), bytes.size(), lastPeer);
        }
      }
      // Erasing closes the connection and moves the later uploads down, so their indexes no longer
      // match items. Any that have data are still readable at the next wait.
      uploads.erase(uploads.begin() + static_cast<std::ptrdiff_t>(k));
      break;  // the poll set changed
    }
  }
}

}  // namespace orb::hostsim
