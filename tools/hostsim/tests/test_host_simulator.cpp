// The simulator on loopback: a client reads frames at both paces, sends
// control blocks and sees them echoed, gets broken off after N frames or
// mid-frame, and talks to the remote-control service and the upload port.
#include "testing/hostsim/host_simulator.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/binary.h"
#include "platform/hash.h"

namespace orb::hostsim {
namespace {

using namespace std::chrono_literals;
constexpr std::size_t kFrame = sizeof(t_host2term);

// A blocking loopback client with a receive time-out.
class Client {
 public:
  // With SOCK_DGRAM the port is ignored and nothing is connected, which is why the UDP tests pass
  // 0; Command names the destination each time.
  explicit Client(std::uint16_t port, int type = SOCK_STREAM) {
    fd_ = ::socket(AF_INET, type, 0);
    // Five seconds without data ends a recv, so a silent simulator fails a test instead of hanging
    // it.
    timeval tv{5, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (type == SOCK_STREAM) {
      const sockaddr_in a = Loopback(port);
      connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    }
  }
  ~Client() { ::close(fd_); }
  static sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
  }
  bool Connected() const { return connected_; }
  int Get() const { return fd_; }

  // Reads up to n bytes; fewer when the peer closes.
  std::size_t Read(void* buf, std::size_t n) {
    std::size_t got = 0;
    // TCP may deliver a frame in any number of pieces, so reading goes on until n bytes are in. A
    // time-out or an error ends it just as a close does, and the caller sees only a short count.
    while (got < n) {
      const ssize_t r = ::recv(fd_, static_cast<char*>(buf) + got, n - got, 0);
      if (r <= 0) break;
      got += static_cast<std::size_t>(r);
    }
    return got;
  }
  bool ReadFrame(t_host2term& f) { return Read(&f, kFrame) == kFrame; }
  // True when nothing arrives within ms (and the link is still open).
  bool Quiet(int ms) {
    pollfd p{fd_, POLLIN, 0};
    // A closed link also makes poll report the socket as ready, so only silence on an open link
    // gives 0.
    return ::poll(&p, 1, ms) == 0;
  }
  void Send(std::uint32_t sig, const void* payload, std::uint32_t len) {
    // A message is an 8-byte head, signature then payload length, both little-endian, followed by
    // the payload. The length does not include the head.
    std::vector<std::uint8_t> m(8 + len);
    PutLE<std::uint32_t>(m, 0, sig);
    PutLE<std::uint32_t>(m, 4, len);
    if (len) std::memcpy(m.data() + 8, payload, len);
    // MSG_NOSIGNAL turns a write to a closed link into a failed check; without it SIGPIPE would
    // kill the test process.
    ASSERT_EQ(::send(fd_, m.data(), m.size(), MSG_NOSIGNAL), static_cast<ssize_t>(m.size()));
  }

  // UDP: a command to the service and the answers within ms.
  void Command(std::uint16_t port, const t_MsgPacket& p) {
    const auto b = EncodeMsgPacket(p);
    const sockaddr_in a = Loopback(port);
    ::sendto(fd_, b.data(), b.size(), 0, reinterpret_cast<const sockaddr*>(&a), sizeof a);
  }
  struct Datagram {
    std::vector<std::uint8_t> bytes;
    std::uint16_t fromPort;
  };
  std::optional<Datagram> Receive(int ms) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return std::nullopt;
    // Larger than the 292 bytes of a packet, so an answer of the wrong length shows its real size,
    // up to 1024.
    Datagram d{std::vector<std::uint8_t>(1024), 0};
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n = ::recvfrom(fd_, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) return std::nullopt;
    d.bytes.resize(static_cast<std::size_t>(n));
    // Kept so that tests can tell whether an answer came from the service's own port.
    d.fromPort = ntohs(from.sin_port);
    return d;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

// Sent low byte first, this is 43 54 52 4C, the letters "CTRL".
constexpr std::uint32_t kCTRL = 0x4C525443u;

HostSimConfig Loopback(std::int64_t frames = 0) {
  HostSimConfig c = LoopbackConfig(signals::LineScenario(1, 60), 5);
  c.Frames = frames;
  return c;
}

// The frames a synthesizer of the same configuration makes.
std::vector<std::unique_ptr<t_host2term>> Expected(const HostSimConfig& c, int n) {
  signals::FrameSynthesizer syn(c.Scenario, c.Synth);
  // The tests compare whole frames byte for byte, so this relies on equal Scenario and Synth
  // settings giving equal frames. Index 0 is the first frame of the run.
  std::vector<std::unique_ptr<t_host2term>> v;
  for (int i = 0; i < n; ++i) v.push_back(syn.Next());
  return v;
}

// Follows one client through the whole exchange: frames out, control messages in, the echo in
// later frames, a refused second client, and the end of the link on Stop.
TEST(HostSimulator, ServesTheSynthesisedFramesAndTakesControlBlocks) {
  HostSimConfig cfg = Loopback();
  cfg.ChunkBytes = 4000;  // many small pieces
  HostSimulator sim(cfg);
  sim.Start();
  ASSERT_NE(sim.Port(), 0);
  Client c(sim.Port());
  ASSERT_TRUE(c.Connected());
  const auto expected = Expected(cfg, 3);
  t_host2term f;
  for (int n = 0; n < 3; ++n) {
    ASSERT_TRUE(c.ReadFrame(f));
    EXPECT_EQ(std::memcmp(&f, expected[static_cast<std::size_t>(n)].get(), kFrame), 0) << "frame " << n;
  }
  EXPECT_TRUE(sim.WaitFrames(3, 2s));
  EXPECT_EQ(sim.Connections(), 1);

  // A control block: its Inf[0] comes back in ReInf within a few frames.
  signals::ControlSettings cs;
  cs.WorkCoil = PK2;
  cs.ALSNCarrierHz = 50;
  cs.Capturing = true;
  const TFromTermData ctrl = signals::MakeControlBlock(cs);
  c.Send(kCTRL, &ctrl, sizeof ctrl);
  const std::uint8_t saut[12] = {1, 2, 3};
  c.Send(0x54554153u, saut, sizeof saut);  // "SAUT"
  ASSERT_TRUE(sim.WaitMessages(2, 5s));
  bool echoed = false;
  // Frames made before the block arrived may still be on their way, so the echo is looked for in
  // up to 8 frames rather than in the next one.
  for (int n = 0; n < 8 && !echoed; ++n) {
    ASSERT_TRUE(c.ReadFrame(f));
    echoed = f.dsp_data.dsp_save.ReInf[0] == ctrl.DSP_Part.Inf[0];
  }
  EXPECT_TRUE(echoed);
  const auto msgs = sim.Messages();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].Signature, kCTRL);
  ASSERT_EQ(msgs[0].Payload.size(), sizeof ctrl);
  // The payload is stored as it came and without the 8-byte head, hence the exact comparison.
  EXPECT_EQ(std::memcmp(msgs[0].Payload.data(), &ctrl, sizeof ctrl), 0);
  EXPECT_EQ(msgs[1].Signature, 0x54554153u);
  EXPECT_EQ(msgs[1].Payload.size(), 12u);

  // A second client is turned away while the first is served.
  Client second(sim.Port());
  char b;
  // Zero bytes, where a served client would at once receive frame data.
  EXPECT_EQ(second.Read(&b, 1), 0u);
  sim.Stop();
  // The link ends with the simulator (after what was already on its way).
  std::size_t n = kFrame;
  // n starts at kFrame just to enter the loop. Whole frames still in the buffers are read and
  // dropped; the first short read shows that the link has ended, and 8 frames is the limit for
  // that.
  for (int k = 0; k < 8 && n == kFrame; ++k) n = c.Read(&f, kFrame);
  EXPECT_LT(n, kFrame);
}

TEST(HostSimulator, RealPaceOneFrameEvery448Milliseconds) {
  HostSimConfig cfg = Loopback(3);
  cfg.Realtime = true;
  HostSimulator sim(cfg);
  sim.Start();
  Client c(sim.Port());
  t_host2term f;
  // Timed from the connection: the first frame goes out on connecting, so a
  // late read of it (a loaded machine) cannot shorten the measured pace.
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(c.ReadFrame(f));
  ASSERT_TRUE(c.ReadFrame(f));
  ASSERT_TRUE(c.ReadFrame(f));
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // Three frames have two gaps between them: 2 * 0.448 = 0.896 s. With the tolerances the time
  // must lie between 0.846 and 3.896 s.
  EXPECT_GT(s, 2 * 0.448 - 0.05);
  EXPECT_LT(s, 2 * 0.448 + 3.0);  // generous: a loaded machine may be late, never early
  EXPECT_TRUE(sim.WaitFinished(1s));
  EXPECT_TRUE(c.Quiet(300));  // the limit reached, the link stays open and silent
}

// Two runs with the same expected frames: the first breaks between frames and loses nothing, the
// second breaks inside a frame and loses that one.
TEST(HostSimulator, BreaksAfterNFramesAndMidFrame) {
  HostSimConfig cfg = Loopback();
  cfg.BreakAfter = 2;
  const auto expected = Expected(cfg, 6);
  {
    HostSimulator sim(cfg);
    sim.Start();
    std::vector<std::uint8_t> got(3 * kFrame);
    {
      Client c(sim.Port());
      // Three frames are asked for, so getting exactly two proves that the simulator closed the
      // link and did not merely pause.
      EXPECT_EQ(c.Read(got.data(), got.size()), 2 * kFrame);
    }
    Client again(sim.Port());  // the run goes on with the next frame
    t_host2term f;
    ASSERT_TRUE(again.ReadFrame(f));
    EXPECT_EQ(std::memcmp(&f, expected[2].get(), kFrame), 0);
    EXPECT_TRUE(sim.WaitConnections(2, 1s));
  }
  cfg.BreakAfter = 1;
  cfg.BreakMidFrame = true;
  HostSimulator sim(cfg);
  sim.Start();
  std::vector<std::uint8_t> got(3 * kFrame);
  {
    Client c(sim.Port());
    // One whole frame and the first half of the next. With BreakAfter at 1, frame 0 arrives
    // complete, frame 1 is cut, and the next connection begins with frame 2.
    EXPECT_EQ(c.Read(got.data(), got.size()), kFrame + kFrame / 2);
  }
  EXPECT_EQ(std::memcmp(got.data() + kFrame, expected[1].get(), kFrame / 2), 0);
  Client again(sim.Port());  // the cut frame is lost
  t_host2term f;
  ASSERT_TRUE(again.ReadFrame(f));
  EXPECT_EQ(std::memcmp(&f, expected[2].get(), kFrame), 0);
  EXPECT_TRUE(sim.WaitFrames(2, 1s));
  // Only whole frames count: 0 and 2. The halves sent before each break are left out.
  EXPECT_EQ(sim.FramesSent(), 2);
}

TEST(HostSimulator, OversizedOutMessageBreaksTheLink) {
  HostSimulator sim(Loopback());
  sim.Start();
  Client c(sim.Port());
  std::uint8_t head[8];
  PutLE<std::uint32_t>(head, 0, kCTRL);
  // Announces 2147483647 bytes and sends none of them, so the link has to be broken on the length
  // alone, without waiting for the payload.
  PutLE<std::uint32_t>(head, 4, 0x7FFFFFFFu);
  ASSERT_EQ(::send(c.Get(), head, 8, MSG_NOSIGNAL), 8);
  // The link ends at once (a frame or two may already be on their way).
  std::vector<std::uint8_t> sink(kFrame);
  std::size_t total = 0, n = 0;
  // n keeps the result of the last read. If frames were still coming after 20 reads it would not
  // be 0, and the next check would fail.
  for (int k = 0; k < 20 && (n = c.Read(sink.data(), sink.size())) > 0; ++k) total += n;
  EXPECT_EQ(n, 0u);
  EXPECT_LE(total, 4 * kFrame);
  // A message refused for its length must not be recorded, not even as an empty one.
  EXPECT_TRUE(sim.Messages().empty());
}

t_MsgPacket Cmd(std::uint32_t cmd, const std::string& text = {}) { return MakeMsgPacket(cmd, 0, text); }

TEST(HostSimulator, RemoteControlAnswersAndDrivesTheFrameLink) {
  HostSimulator sim(Loopback());
  sim.Start();
  Client udp(0, SOCK_DGRAM);
  // Sends one command and waits up to two seconds for its answer. EXPECT is used inside because
  // ASSERT returns without a value, which a lambda with a result cannot do.
  auto ask = [&](std::uint32_t cmd, std::string text = {}) -> std::optional<t_MsgPacket> {
    udp.Command(sim.UdpPort(), Cmd(cmd, text));
    const auto d = udp.Receive(2000);
    if (!d) return std::nullopt;
    EXPECT_EQ(d->fromPort, sim.UdpPort()) << "answers come from the service's port";
    return DecodeMsgPacket(d->bytes);
  };
  auto a = ask(kCmdPing);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->cmd, kCmdPing);
  EXPECT_EQ(a->result, 1);
  // 2 is the default StateRunning; after the stop below the same command gives 1, StateStopped.
  EXPECT_EQ(ask(kCmdGetState)->param1, 2);
  EXPECT_EQ(MsgPacketText(*ask(kCmdGetVersions)), "SIM:1.0.0.1");
  EXPECT_EQ(MsgPacketText(*ask(kCmdGetSerialNumber)), "000042");
  EXPECT_EQ(ask(kCmdGetDMPType)->param1, 1);

  Client link(sim.Port());
  ASSERT_TRUE(link.Connected());
  t_host2term f;
  ASSERT_TRUE(link.ReadFrame(f));
  // Stopping the measuring program breaks the link and closes the port.
  EXPECT_EQ(ask(kCmdStopProgram)->result, 1);
  std::vector<std::uint8_t> sink(kFrame);
  // Empties whatever was sent before the stop; the loop ends once the link is closed.
  while (link.Read(sink.data(), sink.size()) > 0) {
  }
  EXPECT_EQ(ask(kCmdGetState)->param1, 1);
  // The temporary client is refused outright, so the port itself is closed, unlike the case of a
  // second client, who is let in and then dropped.
  EXPECT_FALSE(Client(sim.Port()).Connected());
  EXPECT_EQ(ask(kCmdStartProgram, "orbdsp")->result, 1);
  bool connected = false;
  // The answer to StartProgram may come before the port is open again, so connecting is tried up
  // to 50 times, 20 ms apart, about one second in all.
  for (int k = 0; k < 50 && !connected; ++k) {
    connected = Client(sim.Port()).Connected();
    if (!connected) std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(connected);

  // Power off: no answers any more, until powered on.
  EXPECT_EQ(ask(kCmdShutdown)->result, 1);
  // Sent without ask, since here the right outcome is no answer at all.
  udp.Command(sim.UdpPort(), Cmd(kCmdPing));
  EXPECT_FALSE(udp.Receive(300));
  EXPECT_TRUE(sim.PoweredOff());
  sim.PowerOn();
  EXPECT_TRUE(ask(kCmdPing));
  // A datagram that is not a command packet gets no answer.
  const char junk[10] = "junk";
  const sockaddr_in to = Client::Loopback(sim.UdpPort());
  ::sendto(udp.Get(), junk, sizeof junk, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  EXPECT_FALSE(udp.Receive(300));
  // Five queries, stop, state, start, shutdown, the ping sent while off and the ping after PowerOn
  // make 11. A command is therefore recorded even when it gets no answer.
  EXPECT_EQ(sim.Commands().size(), 11u);  // the junk datagram is no command
}

// Sends the same GetState under each fault and checks how many answers come back and in what way
// they are wrong.
TEST(HostSimulator, RemoteControlFaults) {
  const struct {
    UdpFault fault;
    int answers;
  } cases[] = {{UdpFault::Mute, 0}, {UdpFault::Duplicate, 2}, {UdpFault::WrongCmd, 1},
               {UdpFault::Short, 1}, {UdpFault::OtherPort, 1}, {UdpFault::Late, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    HostSimConfig cfg = Loopback();
    cfg.StreamPort = -1;
    cfg.Fault = c.fault;
    // Must stay below the 800 ms that the receive loop allows for the Late case, or the answer
    // would be missed.
    cfg.UdpLate = 300ms;
    HostSimulator sim(cfg);
    sim.Start();
    Client udp(0, SOCK_DGRAM);
    const auto t0 = std::chrono::steady_clock::now();
    udp.Command(sim.UdpPort(), Cmd(kCmdGetState));
    std::vector<Client::Datagram> got;
    while (auto d = udp.Receive(c.fault == UdpFault::Late ? 800 : 300)) got.push_back(*d);
    ASSERT_EQ(static_cast<int>(got.size()), c.answers);
    // Mute ends here, as there is no first answer to look at.
    if (got.empty()) continue;
    const auto p = DecodeMsgPacket(got[0].bytes);
    switch (c.fault) {
      case UdpFault::WrongCmd:
        ASSERT_TRUE(p);
        EXPECT_NE(p->cmd, kCmdGetState);
        break;
      case UdpFault::Short:
        // Too short for DecodeMsgPacket, so p is empty in this case and only the raw length is
        // checked.
        EXPECT_EQ(got[0].bytes.size(), 100u);
        break;
      case UdpFault::OtherPort:
        EXPECT_NE(got[0].fromPort, sim.UdpPort());
        // Only the sender's port is wrong; the packet itself is still a proper answer.
        EXPECT_EQ(p->cmd, kCmdGetState);
        break;
      case UdpFault::Late:
        EXPECT_GE(std::chrono::steady_clock::now() - t0, 300ms);
        EXPECT_EQ(p->param1, 2);
        break;
      default:
        // Reached by Duplicate: the count of two was checked above, and the first copy must be a
        // normal answer.
        EXPECT_EQ(p->param1, 2);
        break;
    }
  }
}

TEST(HostSimulator, UploadIsAnsweredToTheLastCommandSender) {
  HostSimulator sim(Loopback());
  sim.Start();
  Client udp(0, SOCK_DGRAM);
  // The upload comes over TCP but is answered over UDP, so the service first has to learn an
  // address to answer to. This ping provides it.
  udp.Command(sim.UdpPort(), Cmd(kCmdPing));
  ASSERT_TRUE(udp.Receive(2000));

  const std::string body = "trip data";
  t_MsgPacket h = Cmd(0x24000030u, "trip.zip");
  // AnswerUpload compares this with the number of bytes received, here 9 for "trip data".
  h.param1 = static_cast<std::int32_t>(body.size());
  // Needed because this command is not kCmdUploadNoDigest: a digest that did not match would give
  // result 0.
  const auto digest = Sha1(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
  std::memcpy(h.param3, digest.data(), digest.size());
  {
    Client up(sim.StreamPort());
    ASSERT_TRUE(up.Connected());
    const auto hb = EncodeMsgPacket(h);
    ASSERT_EQ(::send(up.Get(), hb.data(), hb.size(), MSG_NOSIGNAL), static_cast<ssize_t>(hb.size()));
    ASSERT_EQ(::send(up.Get(), body.data(), body.size(), MSG_NOSIGNAL), static_cast<ssize_t>(body.size()));
  }
  const auto d = udp.Receive(2000);
  ASSERT_TRUE(d);
  const auto a = DecodeMsgPacket(d->bytes);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->cmd, 0x24000030u);
  EXPECT_EQ(a->result, 1);
  const auto ups = sim.Uploads();
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0].Name, "trip.zip");
  EXPECT_EQ(std::string(ups[0].Data.begin(), ups[0].Data.end()), body);
}

// Runs the real program as a child process, so it also covers the keys, the ports line, the end
// after --frames and the exit code.
TEST(HostSimulator, ProgramServesAGivenNumberOfFramesAndEnds) {
  // The program lies beside this test.
  const auto exe = std::filesystem::canonical("/proc/self/exe").parent_path() / "orbhostsim";
  ASSERT_TRUE(std::filesystem::exists(exe)) << exe;
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  // The child's stdout becomes the pipe. The parent then closes its own copy of the write end, so
  // fgets sees the end of input if the child dies early instead of waiting for ever.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    ::execl(exe.c_str(), exe.c_str(), "--port", "0", "--udp-port", "0", "--stream-port", "-1", "--frames", "2",
            "--builtin", "line", "--seed", "9", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  FILE* in = ::fdopen(out[0], "r");
  char line[200] = {};
  ASSERT_TRUE(std::fgets(line, sizeof line, in));
  unsigned framePort = 0, udpPort = 0;
  // Waiting for this line also means waiting until the ports are open. Only two numbers are read,
  // because with --stream-port -1 the third field is "-".
  ASSERT_EQ(std::sscanf(line, "orbhostsim frames=%u udp=%u", &framePort, &udpPort), 2) << line;

  Client udp(0, SOCK_DGRAM);
  udp.Command(static_cast<std::uint16_t>(udpPort), Cmd(kCmdPing));
  EXPECT_TRUE(udp.Receive(2000));
  Client c(static_cast<std::uint16_t>(framePort));
  ASSERT_TRUE(c.Connected());
  HostSimConfig ref = Loopback();
  // Has to match the --builtin and --seed values given to the child, or the frames would differ.
  ref.Scenario = signals::BuiltinScenario("line");
  ref.Synth.Seed = 9;
  const auto expected = Expected(ref, 2);
  t_host2term f;
  for (int n = 0; n < 2; ++n) {
    ASSERT_TRUE(c.ReadFrame(f));
    EXPECT_EQ(std::memcmp(&f, expected[static_cast<std::size_t>(n)].get(), kFrame), 0);
  }
  char b;
  // Holds because main waits up to a second for the client to read, then stops the simulator,
  // which ends the link.
  EXPECT_EQ(c.Read(&b, 1), 0u);  // the program closes the link and ends
  int status = -1;
  // Waits up to 100 * 50 ms = 5 s. If the child is still running, status keeps its -1, which does
  // not pass for a normal exit, so the branch below kills and reaps it.
  for (int k = 0; k < 100 && ::waitpid(pid, &status, WNOHANG) == 0; ++k) std::this_thread::sleep_for(50ms);
  if (!WIFEXITED(status)) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    ADD_FAILURE() << "orbhostsim did not end by itself";
  } else {
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  // Also closes out[0], which the stream took over in fdopen.
  std::fclose(in);
}

}  // namespace
}  // namespace orb::hostsim
