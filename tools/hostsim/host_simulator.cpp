/*
 * Plays the measuring host over sockets, with two threads. The frame thread sends synthesized
 * frames to one TCP client and reads control messages back; the other answers UDP commands and
 * takes TCP uploads. A command changes the service's state, which is copied to running_ and off_,
 * and a wake pipe makes the frame thread open or close its port accordingly. Logs and the service
 * are guarded by mu_, and cv_ wakes callers waiting for progress. Start must come before any
 * traffic, and Stop joins both threads before the sockets go.
 */
#include "tools/hostsim/host_simulator.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/binary.h"
#include "platform/format.h"
#include "tools/hostsim/sim_socket.h"

namespace orb::hostsim {

namespace {

using Clock = std::chrono::steady_clock;

// Read as a little-endian number, so the lowest byte, 0x43, is the first letter on the wire.
constexpr std::uint32_t kSigCTRL = 0x4C525443u;  // "CTRL"

// Takes the bytes from the lowest up, the order they had on the wire, and shows unprintable ones
// as '?' to keep log lines readable.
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

// Port 0 lets the system pick a free port, so several simulators can run side by side. It still
// opens the UDP and upload sockets, which only a negative port leaves out.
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

// Made by Start and released by Stop. After Start, only the frame thread touches listen, which it
// closes and reopens. Each thread has its own wake pipe, so that one cannot drain a wake meant for
// the other.
struct HostSimulator::Sockets {
  Fd listen;   // frame link
  Fd udp;      // remote control
  Fd udpOther; // answers "from another port"
  Fd stream;   // uploads
  WakePipe tcpWake, udpWake;
};

// Everything is built from cfg_, since cfg has been moved from by then. The service decides
// whether the program is running at the outset.
HostSimulator::HostSimulator(HostSimConfig cfg) : cfg_(std::move(cfg)) {
  synth_ = std::make_unique<signals::FrameSynthesizer>(cfg_.Scenario, cfg_.Synth);
  service_ = std::make_unique<RemoteService>(cfg_.Remote);
  running_ = service_->ProgramRunning();
}

// The threads hold this, so they must be joined before the members are destroyed.
HostSimulator::~HostSimulator() { Stop(); }

// Opens every socket before a thread starts, so a port that cannot be bound raises here and leaves
// started_ false. Counters and logs are not reset, so they carry on over a Stop and a new Start.
void HostSimulator::Start() {
  if (started_) return;
  auto s = std::make_unique<Sockets>();
  s->listen = ListenTcp(cfg_.BindAddress, static_cast<std::uint16_t>(cfg_.Port));
  // The number is read back before the socket may be closed, because the port must reopen under
  // the same number even when the configured one was 0.
  port_ = LocalPort(s->listen.Get());
  if (!running_) s->listen.Close();  // refused until the program starts
  if (cfg_.UdpPort >= 0) {
    s->udp = BindUdp(cfg_.BindAddress, static_cast<std::uint16_t>(cfg_.UdpPort));
    udpPort_ = LocalPort(s->udp.Get());
    s->udpOther = BindUdp(cfg_.BindAddress, 0);
  }
  if (cfg_.StreamPort >= 0) {
    s->stream = ListenTcp(cfg_.BindAddress, static_cast<std::uint16_t>(cfg_.StreamPort));
    streamPort_ = LocalPort(s->stream.Get());
  }
  // The loops dereference s_ as they begin, so it has to be in place before the threads are made.
  s_ = std::move(s);
  started_ = true;
  stop_ = false;
  tcp_ = std::thread([this] { TcpLoop(); });
  if (s_->udp.Valid() || s_->stream.Valid()) udp_ = std::thread([this] { UdpLoop(); });
}

// The order matters: stop_ is set before the wakes, so a loop roused from poll sees it, and the
// sockets are released only after both joins.
void HostSimulator::Stop() {
  if (!started_) return;
  stop_ = true;
  s_->tcpWake.Wake();
  s_->udpWake.Wake();
  if (tcp_.joinable()) tcp_.join();
  if (udp_.joinable()) udp_.join();
  s_.reset();
  started_ = false;
  clientConnected_ = false;
  Notify();
}

// Needs no running simulator: before Start only the state changes. Afterwards the wake makes the
// frame thread look at the new state at once instead of at its next timeout.
void HostSimulator::PowerOn() {
  {
    std::lock_guard lk(mu_);
    service_->PowerOn();
    running_ = service_->ProgramRunning();
    off_ = service_->PoweredOff();
  }
  if (s_) s_->tcpWake.Wake();
}

// Called from both threads, so Log must stand concurrent calls. The loops call it without holding
// mu_, which lets a Log handler read the logs through Messages or Commands.
void HostSimulator::Note(const std::string& line) {
  if (Log) Log(line);
}

// The frame thread changes its counters without the lock. Passing through mu_ before notifying
// keeps a waiter that has just tested its condition, but does not sleep yet, from missing the
// change.
void HostSimulator::Notify() {
  { std::lock_guard lk(mu_); }
  cv_.notify_all();
}

// Returns a copy, so the caller can go through it while the frame thread appends more.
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

// Counts whole frames over all connections. A count already reached returns true at once; a
// timeout returns false.
bool HostSimulator::WaitFrames(std::int64_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lk(mu_);
  return cv_.wait_for(lk, timeout, [&] { return framesSent_ >= n; });
}

// Looks at the messages still kept, so with MaxLoggedMessages set, a larger n can only time out.
bool HostSimulator::WaitMessages(std::size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lk(mu_);
  return cv_.wait_for(lk, timeout, [&] { return messages_.size() >= n; });
}

// Counts accepted links only; a second client turned away while one is connected does not add to
// it.
bool HostSimulator::WaitConnections(int n, std::chrono::milliseconds timeout) const {
  std::unique_lock lk(mu_);
  return cv_.wait_for(lk, timeout, [&] { return connections_ >= n; });
}

// Can succeed only when cfg_.Frames is above zero, as nothing else sets finished_.
bool HostSimulator::WaitFinished(std::chrono::milliseconds timeout) const {
  std::unique_lock lk(mu_);
  return cv_.wait_for(lk, timeout, [&] { return finished_.load(); });
}

// ---------------------------------------------------------------------------
// Frame link.

void HostSimulator::TcpLoop() {
  // Each pass applies the program state, prepares a frame if one is due, polls, then accepts,
  // reads and sends. The client, its buffers and the frame are locals of this thread and need no
  // lock.
  Sockets& s = *s_;
  auto frame = std::make_unique<t_host2term>();
  const auto* frameBytes = reinterpret_cast<const std::uint8_t*>(frame.get());
  Fd client;
  std::size_t outSize = 0, outPos = 0;  // the part of the frame being sent
  bool wholeFrame = false, closeAfterSend = false;
  std::int64_t connFrames = 0;
  Clock::time_point nextDue{};
  std::vector<std::uint8_t> in;

  // Does nothing without a client, so callers need not check. Clearing the send position and the
  // input buffer makes the next client start at a frame's first byte and a message's first byte.
  auto closeClient = [&](const std::string& why) {
    if (!client.Valid()) return;
    client.Close();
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
      s.listen.Close();
      Note("frame port closed");
    }
    if (drop || !serving) closeClient("the measuring program stopped");
    if (serving && !s.listen.Valid()) {
      try {
        // A failure is only noted; the next pass tries again, as the listener is still not valid.
        s.listen = ListenTcp(cfg_.BindAddress, port_);
        Note("frame port open again");
      } catch (const ESocketError& e) {
        Note(std::string("cannot open the frame port again: ") + e.what());
      }
    }

    // The next frame, when its time has come.
    const auto now = Clock::now();
    // A new frame waits until outSize is back to 0, because Next writes into the very buffer being
    // sent.
    const bool mayProduce = client.Valid() && serving && outSize == 0 && !finished_;
    int timeoutMs = 200;
    if (mayProduce) {
      if (cfg_.Realtime && now < nextDue) {
        // The cast drops the fraction, so 12.7 ms becomes 12 + 1 = 13; without the addition the
        // loop would wake early and spin.
        timeoutMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(nextDue - now).count()) + 1;
      } else if (cfg_.BreakAfter > 0 && connFrames >= cfg_.BreakAfter && !cfg_.BreakMidFrame) {
        closeClient("break after " + std::to_string(connFrames) + " frames");
        continue;
      } else {
        synth_->Next(*frame);
        outPos = 0;
        // BreakAfter counts this connection's frames. With 5 and BreakMidFrame, the sixth is cut
        // off after half its bytes; without it, the link closes before the sixth is made.
        if (cfg_.BreakAfter > 0 && connFrames >= cfg_.BreakAfter) {
          outSize = sizeof(t_host2term) / 2;
          wholeFrame = false;
          closeAfterSend = true;
        } else {
          outSize = sizeof(t_host2term);
          wholeFrame = true;
        }
        if (cfg_.Realtime) {
          // Adds to the due time and not to now, so small delays do not add up: with a 100 ms
          // period, a frame 3 ms late is followed by the next after 97 ms.
          nextDue += std::chrono::duration_cast<Clock::duration>(cfg_.FramePeriod);
          if (nextDue < now) nextDue = now;  // a slow reader: no burst to catch up
        }
      }
    }

    pollfd fds[3];
    int nf = 0;
    fds[nf++] = {s.tcpWake.ReadFd(), POLLIN, 0};
    // Slots shift with what is open, so each index is kept, with -1 for a socket not polled in
    // this pass.
    const int iListen = s.listen.Valid() ? nf : -1;
    if (iListen >= 0) fds[nf++] = {s.listen.Get(), POLLIN, 0};
    const int iClient = client.Valid() ? nf : -1;
    if (iClient >= 0) {
      short ev = POLLIN;
      // Asked for only while bytes are waiting; an idle socket is nearly always writable and would
      // make poll return at once.
      if (outPos < outSize) ev |= POLLOUT;
      fds[nf++] = {client.Get(), ev, 0};
    }
    if (iClient >= 0 && outPos < outSize) timeoutMs = 200;
    if (::poll(fds, static_cast<nfds_t>(nf), timeoutMs) < 0) {
      if (errno == EINTR) continue;
      Note(std::string("poll: ") + std::strerror(errno));
      break;
    }
    if (fds[0].revents) s.tcpWake.Drain();
    if (stop_) break;

    if (iListen >= 0 && (fds[iListen].revents & POLLIN)) {
      sockaddr_in peer{};
      socklen_t len = sizeof peer;
      // Non-blocking, so that the reading loop below ends with EAGAIN when the data runs out.
      Fd c(::accept4(s.listen.Get(), reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (c.Valid()) {
        if (client.Valid()) {
          Note("second connection from " + AddressText(peer) + " closed");
        } else {
          client = std::move(c);
          const int sz = 2 * static_cast<int>(sizeof(t_host2term));
          ::setsockopt(client.Get(), SOL_SOCKET, SO_SNDBUF, &sz, sizeof sz);
          clientConnected_ = true;
          connFrames = 0;
          nextDue = Clock::now();
          ++connections_;
          Note("frame link from " + AddressText(peer));
          Notify();
        }
      }
    }
    // A client accepted in this very pass was not in the poll set, so it has no revents to look at
    // yet.
    if (iClient < 0 || !client.Valid()) continue;

    const short rev = fds[iClient].revents;
    // Hang-ups and errors also go through recv, which hands over the data left before it reports
    // the end.
    if (rev & (POLLIN | POLLHUP | POLLERR)) {
      std::uint8_t buf[65536];
      bool closed = false;
      while (true) {
        const ssize_t n = ::recv(client.Get(), buf, sizeof buf, 0);
        if (n > 0) {
          in.insert(in.end(), buf, buf + n);
          continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) closed = true;
        break;
      }
      // Out-messages: [signature][length][payload].
      while (in.size() >= 8) {
        const auto sig = GetLE<std::uint32_t>(in, 0);
        const auto len = GetLE<std::uint32_t>(in, 4);
        // Without taking the payload there is no way to find the next message's start, so the link
        // is closed.
        if (len > cfg_.MaxMessageBytes) {
          Note("out-message '" + SignatureText(sig) + "' of " + std::to_string(len) + " bytes refused");
          closed = true;
          break;
        }
        // An unfinished message stays in the buffer: with a length of 12 it needs 20 bytes, and 15
        // wait for the next read.
        if (in.size() < 8u + len) break;
        OutMessage m{sig, std::vector<std::uint8_t>(in.begin() + 8, in.begin() + 8 + len), framesSent_};
        in.erase(in.begin(), in.begin() + 8 + len);
        // Applied before the message is logged, so a caller released by WaitMessages knows the
        // control has reached the synthesizer. A CTRL of another length is logged but not applied.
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
          if (cfg_.MaxLoggedMessages > 0 && messages_.size() >= cfg_.MaxLoggedMessages) messages_.erase(messages_.begin());
          messages_.push_back(std::move(m));
        }
        cv_.notify_all();
      }
      // Checked after the parsing, so complete messages sent just before the client closed are
      // still logged.
      if (closed) {
        closeClient("by the client");
        continue;
      }
    }
    if ((rev & POLLOUT) && outPos < outSize) {
      std::size_t n = outSize - outPos;
      if (cfg_.ChunkBytes > 0) n = std::min(n, cfg_.ChunkBytes);
      // May take fewer bytes than offered; outPos remembers the place and the next pass goes on
      // from it. MSG_NOSIGNAL turns a vanished client into an error return instead of a SIGPIPE
      // that would end the process.
      const ssize_t w = ::send(client.Get(), frameBytes + outPos, n, MSG_NOSIGNAL);
      if (w < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) closeClient(std::string("send: ") + std::strerror(errno));
        continue;
      }
      outPos += static_cast<std::size_t>(w);
      if (outPos == outSize) {
        outSize = outPos = 0;
        if (wholeFrame) {
          ++connFrames;
          ++framesSent_;
          // The total runs over all connections. Reaching it stops new frames, but the link stays
          // open and the client's messages are still read.
          if (cfg_.Frames > 0 && framesSent_ >= cfg_.Frames) {
            finished_ = true;
            Note("all " + std::to_string(cfg_.Frames) + " frames sent");
          }
          Notify();
        }
        // The half frame was not counted, so after 5 whole frames the note names frame 6.
        if (closeAfterSend) closeClient("break in the middle of frame " + std::to_string(framesSent_ + 1));
      }
    }
  }
  closeClient("the simulator stops");
}

// ---------------------------------------------------------------------------
// Remote control and uploads.

void HostSimulator::UdpLoop() {
  Sockets& s = *s_;
  // Holds the encoded bytes and the address, since other commands may come from other senders
  // before the answer is due.
  struct Delayed {
    Clock::time_point due;
    std::array<std::uint8_t, kMsgPacketSize> bytes;
    sockaddr_in to;
  };
  std::vector<Delayed> delayed;
  // Data is collected until the sender closes its side; that end of stream is what marks an upload
  // as complete.
  struct UploadConn {
    Fd fd;
    std::vector<std::uint8_t> data;
  };
  std::vector<UploadConn> uploads;
  // Sender of the last valid command. Upload results go there by UDP, as nothing is written back
  // on the upload connection.
  sockaddr_in lastPeer{};
  bool havePeer = false;

  auto sendTo = [&](int fd, const std::uint8_t* b, std::size_t n, const sockaddr_in& to) {
    ::sendto(fd, b, n, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  };

  while (!stop_) {
    std::vector<pollfd> fds;
    fds.push_back({s.udpWake.ReadFd(), POLLIN, 0});
    const int iUdp = s.udp.Valid() ? static_cast<int>(fds.size()) : -1;
    if (iUdp >= 0) fds.push_back({s.udp.Get(), POLLIN, 0});
    const int iStream = s.stream.Valid() ? static_cast<int>(fds.size()) : -1;
    if (iStream >= 0) fds.push_back({s.stream.Get(), POLLIN, 0});
    // Uploads come last in the poll set, so uploads[k] belongs to slot iUploads + k.
    const int iUploads = static_cast<int>(fds.size());
    for (auto& u : uploads) fds.push_back({u.fd.Get(), POLLIN, 0});

    int timeoutMs = 200;
    const auto now = Clock::now();
    for (const auto& d : delayed) {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d.due - now).count();
      // Wakes for the earliest late answer: one 40.6 ms away gives 41, one 350 ms away leaves 200,
      // and an overdue one gives 1.
      timeoutMs = std::min<int>(timeoutMs, static_cast<int>(std::max<long long>(0, ms)) + 1);
    }
    if (::poll(fds.data(), static_cast<nfds_t>(fds.size()), timeoutMs) < 0) {
      if (errno == EINTR) continue;
      Note(std::string("poll: ") + std::strerror(errno));
      break;
    }
    if (fds[0].revents) s.udpWake.Drain();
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

    if (iUdp >= 0 && (fds[static_cast<std::size_t>(iUdp)].revents & POLLIN)) {
      while (true) {
        std::uint8_t buf[2048];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = ::recvfrom(s.udp.Get(), buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) break;
        const auto cmd = DecodeMsgPacket(std::span<const std::uint8_t>(buf, static_cast<std::size_t>(n)));
        if (!cmd) {
          Note("datagram of " + std::to_string(n) + " bytes from " + AddressText(from) + " ignored");
          continue;
        }
        lastPeer = from;
        havePeer = true;
        std::optional<t_MsgPacket> answer;
        {
          std::lock_guard lk(mu_);
          // Logged before the service is asked, so commands that get no answer from a powered-off
          // host appear too.
          commands_.push_back(cmd->cmd);
          answer = service_->Answer(*cmd);
          running_ = service_->ProgramRunning();
          off_ = service_->PoweredOff();
        }
        cv_.notify_all();
        Note("command " + Hex(cmd->cmd) + " from " + AddressText(from) +
             (answer ? " result " + std::to_string(answer->result) : " not answered (powered off)"));
        if (cmd->cmd == kCmdStopProgram || cmd->cmd == kCmdReboot || cmd->cmd == kCmdShutdown) {
          if (answer) {
            // Set before the wake, so the frame thread finds it. The flag breaks the link even if
            // the program is running again by the time that thread looks.
            dropLink_ = true;
            s.tcpWake.Wake();
          }
        } else {
          s.tcpWake.Wake();  // a started program opens the frame port
        }
        if (!answer) continue;
        auto bytes = EncodeMsgPacket(*answer);
        // The command has been carried out by now; a fault changes only what the sender gets to
        // see of the answer.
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
            // Flips a single bit, so 0x00000001 would come back as 0x00000101, with the rest of
            // the answer unchanged.
            wrong.cmd ^= 0x00000100u;
            bytes = EncodeMsgPacket(wrong);
            sendTo(s.udp.Get(), bytes.data(), bytes.size(), from);
            break;
          }
          case UdpFault::Short:
            sendTo(s.udp.Get(), bytes.data(), 100, from);
            break;
          case UdpFault::OtherPort:
            // The bytes are right but come from a port the client never addressed.
            sendTo(s.udpOther.Get(), bytes.data(), bytes.size(), from);
            break;
        }
      }
    }

    if (iStream >= 0 && (fds[static_cast<std::size_t>(iStream)].revents & POLLIN)) {
      Fd c(::accept4(s.stream.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (c.Valid() && uploads.size() < 8) {
        uploads.push_back({std::move(c), {}});
      } else if (c.Valid()) {
        Note("upload refused: too many at once");
      }
    }
    // An upload accepted in this pass has no slot yet: with two polled and a third just added, k =
    // 2 lies past the end of fds.
    for (std::size_t k = 0; k < uploads.size() && iUploads + static_cast<int>(k) < static_cast<int>(fds.size()); ++k) {
      if (!(fds[static_cast<std::size_t>(iUploads) + k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      auto& u = uploads[k];
      bool done = false, bad = false;
      std::uint8_t buf[65536];
      while (true) {
        const ssize_t n = ::recv(u.fd.Get(), buf, sizeof buf, 0);
        if (n > 0) {
          u.data.insert(u.data.end(), buf, buf + n);
          // The limit is for the body, so the header's size is added. It is tested after each
          // read, which keeps the excess within one buffer.
          if (u.data.size() > cfg_.MaxUploadBytes + kMsgPacketSize) {
            bad = true;
            break;
          }
          continue;
        }
        if (n == 0) done = true;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) bad = true;
        break;
      }
      if (!done && !bad) continue;
      std::optional<t_MsgPacket> header;
      // An upload shorter than one packet has no header and is refused like a failed one.
      if (u.data.size() >= kMsgPacketSize) header = DecodeMsgPacket(std::span<const std::uint8_t>(u.data.data(), kMsgPacketSize));
      if (bad || !header) {
        Note("upload refused");
      } else {
        // Points into u.data, so it has to be used before the upload is erased below.
        const std::span<const std::uint8_t> body(u.data.data() + kMsgPacketSize, u.data.size() - kMsgPacketSize);
        const std::string name = MsgPacketText(*header);
        t_MsgPacket answer;
        {
          std::lock_guard lk(mu_);
          answer = service_->AnswerUpload(*header, body);
          uploads_.push_back({name, std::vector<std::uint8_t>(body.begin(), body.end()), answer.result});
        }
        cv_.notify_all();
        Note("upload '" + name + "' of " + std::to_string(body.size()) + " bytes, result " + std::to_string(answer.result));
        // Sent as it is: the configured UDP fault applies to command answers only.
        if (havePeer && s.udp.Valid()) {
          const auto bytes = EncodeMsgPacket(answer);
          sendTo(s.udp.Get(), bytes.data(), bytes.size(), lastPeer);
        }
      }
      uploads.erase(uploads.begin() + static_cast<std::ptrdiff_t>(k));
      // Erasing moved the later uploads down one place, so their slots no longer match; they are
      // served after the next poll.
      break;  // the poll set changed
    }
  }
}

}  // namespace orb::hostsim
