/*
 * Checks the packets, the digests and the command client against a service that runs inside the
 * test. FakeBlock receives commands on its own thread, records them and hands each to the test's
 * script, which decides what goes back, when and from which socket. Tests of the free Remote
 * functions share one global client and run between RemoteCtrlInit and RemoteCtrlDone; the others
 * make their own with ClientOf. The upload test adds a TCP listener for the file, while the answer
 * still comes over UDP.
 */
#include "links/guard_conn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/cp1251.h"
#include "testing/temp_dir.h"
#include "testing/time_scale.h"

namespace orb {
namespace {

using namespace std::chrono_literals;

std::string Hex(const TDigest& d) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < d->HashSize; ++i) {
    // The high half of the byte goes first, as in the published digests: 0xD4 becomes "d4".
    s += digits[d->Hash[i] >> 4];
    s += digits[d->Hash[i] & 15];
  }
  return s;
}

template <class H>
std::string HashOf(const std::string& text) {
  H h;
  h.Write(text.data(), static_cast<std::uint32_t>(text.size()));
  TDigest d;
  h.GetDigest(d);
  return Hex(d);
}

// The result defaults to 1, the value the tests take for success. Packets to be sent pass 0
// instead, so a 1 found afterwards came from the answer.
t_MsgPacket Packet(std::uint32_t cmd, std::int32_t param1 = 0, std::int32_t result = 1, const std::string& text = "") {
  t_MsgPacket m = MakeMsgPacket(cmd, param1, text);
  m.result = result;
  return m;
}

// The measuring block's control service on 127.0.0.1: each command received
// is answered by the script (from the service's socket, or from a stranger's).
class FakeBlock {
 public:
  using Script = std::function<void(const t_MsgPacket& cmd, const IPv4Endpoint& from, FakeBlock& block)>;

  // The thread starts in the constructor's body, when all members exist, because Run uses the
  // socket, the script and the mutex at once.
  explicit FakeBlock(Script script) : script_(std::move(script)) {
    thread_ = std::thread([this] { Run(); });
  }
  ~FakeBlock() {
    // The signal has to come before the join: it wakes the receive in Run and the scripts that
    // pause on Stop(), which would otherwise hold up the destructor.
    stop_.Raise();
    thread_.join();
  }
  std::uint16_t Port() const { return LocalEndpoint(socket_.Get()).Port; }
  void Reply(const IPv4Endpoint& to, const t_MsgPacket& m) { Send(socket_.Get(), to, &m, sizeof(m)); }
  void ReplyBytes(const IPv4Endpoint& to, const void* p, std::size_t n) { Send(socket_.Get(), to, p, n); }
  void ReplyFromStranger(const IPv4Endpoint& to, const t_MsgPacket& m) { Send(stranger_.Get(), to, &m, sizeof(m)); }
  std::vector<t_MsgPacket> Received() {
    // Returns a copy under the lock, since the service thread may be adding a command at the same
    // time.
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }
  // Scripts wait on this signal instead of sleeping, so their pauses end early when the block is
  // destroyed.
  const StopSignal& Stop() const { return stop_; }

 private:
  static void Send(int fd, const IPv4Endpoint& to, const void* p, std::size_t n) {
    SendTo(fd, std::span(static_cast<const std::uint8_t*>(p), n), to);
  }
  void Run() {
    for (;;) {
      t_MsgPacket m{};
      IPv4Endpoint from;
      NetIo io = RecvFromUntil(socket_.Get(), std::span(reinterpret_cast<std::uint8_t*>(&m), sizeof(m)), from,
                               NetClock::now() + 10s, &stop_);
      if (stop_.Raised()) return;
      // A receive that merely timed out goes round again; the service ends by the stop signal
      // alone.
      if (io.status != NetIo::Done) continue;
      {
        // The command is recorded before the script answers it, so a client that has its answer
        // finds the command in Received(). The lock is released first, which lets a script call
        // Received() itself.
        std::lock_guard<std::mutex> lock(mutex_);
        received_.push_back(m);
      }
      // The script runs on the receiving thread: while it pauses, further commands wait in the
      // socket.
      script_(m, from, *this);
    }
  }

  UniqueFd socket_ = UdpSocket(IPv4Endpoint{IPv4Endpoint::kLoopback, 0});
  UniqueFd stranger_ = UdpSocket(IPv4Endpoint{IPv4Endpoint::kLoopback, 0});
  StopSignal stop_;
  Script script_;
  std::mutex mutex_;
  std::vector<t_MsgPacket> received_;
  std::thread thread_;
};

std::unique_ptr<c_RemoteCtrl> ClientOf(const FakeBlock& block) {
  auto rc = std::make_unique<c_RemoteCtrl>();
  rc->SetHost("127.0.0.1");
  rc->SetMsgPort(block.Port());
  return rc;
}

std::uint16_t ClosedUdpPort() {
  // Binding to port 0 lets the system choose a free port; the socket closes on return and leaves
  // the number without a listener.
  UniqueFd s = UdpSocket(IPv4Endpoint{IPv4Endpoint::kLoopback, 0});
  return LocalEndpoint(s.Get()).Port;
}

TEST(RemoteCtrlPacket, LayoutAndTexts) {
  t_MsgPacket m;
  // Filling with 0xAA first proves that the zeros counted below were written by InitMsgPacket.
  std::memset(&m, 0xAA, sizeof(m));
  InitMsgPacket(m);
  const auto* b = reinterpret_cast<const std::uint8_t*>(&m);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b), 4), "GRDS");
  EXPECT_EQ(std::count(b + 4, b + sizeof(m), 0), static_cast<long>(sizeof(m) - 4));

  // 300 Cyrillic characters: 254 go out in the ANSI code page, then zeros.
  std::string text;
  for (int i = 0; i < 300; ++i) text += "Ж";
  SetMsgPacketText(m, text);
  // 0xC6 is the letter Ж in code page 1251, one byte where UTF-8 takes two.
  EXPECT_EQ(static_cast<std::uint8_t>(m.param2[0]), 0xC6);
  EXPECT_EQ(static_cast<std::uint8_t>(m.param2[253]), 0xC6);
  EXPECT_EQ(m.param2[254], 0);
  EXPECT_EQ(m.param2[255], 0);
  EXPECT_EQ(Utf8Length(MsgPacketText(m)), 254u);
  SetMsgPacketText(m, "ОРБ 1.2");
  EXPECT_EQ(MsgPacketText(m), "ОРБ 1.2");
  // This place held a letter of the long text before, so the zero shows that a shorter text leaves
  // nothing of the former one behind.
  EXPECT_EQ(m.param2[7], 0);
}

TEST(RemoteCtrlDigest, KnownDigestsAndFiles) {
  EXPECT_EQ(HashOf<c_MD5Digest>(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(HashOf<c_MD5Digest>("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(HashOf<c_MD5Digest>("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
            "57edf4a22be3c955ac49da2e2107b67a");
  EXPECT_EQ(HashOf<c_SHA1Digest>(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(HashOf<c_SHA1Digest>("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(HashOf<c_SHA1Digest>("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1");

  // A million 'a' as a file (read in blocks of 4096, the last one short),
  // and in uneven pieces.
  testing::TempDir dir;
  auto path = dir.Write("digest", std::string(1'000'000, 'a'));
  TDigest md5 = FileDigest(path.string(), kHashMD5);
  TDigest sha = FileDigest(path.string(), kHashSHA1);
  EXPECT_EQ(Hex(md5), "7707d6ae4e027c70eea2a935c2296f21");
  EXPECT_EQ(md5->HashType, kHashMD5);
  EXPECT_EQ(Hex(sha), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
  EXPECT_EQ(sha->HashSize, 20);
  // An unknown hash type gives no digest and no exception, unlike the missing file below.
  EXPECT_EQ(FileDigest(path.string(), 0), nullptr);
  std::filesystem::remove(path);
  EXPECT_THROW(FileDigest(path.string(), kHashSHA1), EInOutError);

  c_SHA1Digest pieces;
  std::string a(1'000'000, 'a');
  // The piece lengths run 1, 4, 13, 40, 121, 364, 93 and so on, so the pieces end at changing
  // places within the hash's 64-byte blocks. The last piece is cut to what is left.
  for (std::size_t pos = 0, n = 1; pos < a.size(); pos += n, n = n * 3 % 1000 + 1) {
    pieces.Write(a.data() + pos, static_cast<std::uint32_t>(std::min(n, a.size() - pos)));
  }
  TDigest d1, d2;
  pieces.GetDigest(d1);
  // Taking a digest must not disturb the running state of the hash.
  pieces.GetDigest(d2);  // the same again
  EXPECT_EQ(Hex(d1), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
  EXPECT_EQ(Hex(d2), Hex(d1));
}

// The block answers every command with its low byte in param1 and texts for
// the versions and the serial number.
void AnswerEverything(const t_MsgPacket& c, const IPv4Endpoint& from, FakeBlock& b) {
  std::string text = c.cmd == kCmdGetVersions ? "ORB:1.2.3.4" : c.cmd == kCmdGetSerialNumber ? "0417AB" : "";
  b.Reply(from, Packet(c.cmd, static_cast<std::int32_t>(c.cmd & 0xFF), 1, text));
}

void ExpectCommands(FakeBlock& block, const std::vector<std::uint32_t>& codes) {
  auto sent = block.Received();
  // The sizes must agree before the loop indexes both lists. The assertion leaves this helper, not
  // the test that called it.
  ASSERT_EQ(sent.size(), codes.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].cmd, codes[i]) << i;
    EXPECT_EQ(sent[i].sig, kGrdSignature);
  }
}

TEST(RemoteCtrl, TheProgramCommandsGoWithTheirCodes) {
  FakeBlock block(AnswerEverything);
  ASSERT_TRUE(RemoteCtrlInit("127.0.0.1", block.Port(), 4005));
  EXPECT_EQ(RemoteCtrl()->StmPort(), 4005);
  EXPECT_EQ(RemotePing(), 1);
  EXPECT_EQ(RemoteStartProgram("orbacq"), 1);
  EXPECT_EQ(RemoteStopProgram(), 1);
  EXPECT_EQ(RemoteReboot(), 1);
  EXPECT_EQ(RemoteShutdown(), 1);
  RemoteCtrlDone();
  // Checked before the last ping: with the client gone, that call returns kRemoteNoObject.
  ExpectCommands(block, {kCmdPing, kCmdStartProgram, kCmdStopProgram, kCmdReboot, kCmdShutdown});
  EXPECT_EQ(MsgPacketText(block.Received()[1]), "orbacq");
  EXPECT_EQ(RemotePing(), kRemoteNoObject);
}

TEST(RemoteCtrl, TheQueriesFillTheirValues) {
  FakeBlock block(AnswerEverything);
  ASSERT_TRUE(RemoteCtrlInit("127.0.0.1", block.Port(), 4005));
  // The -1 start values differ from what the block sends, so a query that fills nothing is
  // noticed.
  std::int32_t state = -1, runTime = -1, device = -1, kskp = -1, dmp = -1;
  std::string versions, serial;
  EXPECT_EQ(RemoteGetState(state), 1);
  EXPECT_EQ(RemoteGetVersions(versions), 1);
  // This function returns the value itself, here the low byte of its command, where its neighbours
  // return the result and fill an argument.
  EXPECT_EQ(RemoteGetUORMode(), 0x37);
  EXPECT_EQ(RemoteGetRunTime(runTime), 1);
  EXPECT_EQ(RemoteGetSerialNumber(serial), 1);
  EXPECT_EQ(RemoteGetDeviceType(device), 1);
  EXPECT_EQ(RemoteGetKSKPType(kskp), 1);
  EXPECT_EQ(RemoteGetDMPType(dmp), 1);
  RemoteCtrlDone();
  EXPECT_EQ(state, 0x02);
  EXPECT_EQ(versions, "ORB:1.2.3.4");
  EXPECT_EQ(runTime, 0x40);
  EXPECT_EQ(serial, "0417AB");
  EXPECT_EQ(device, 0x43);
  EXPECT_EQ(kskp, 0x44);
  EXPECT_EQ(dmp, 0x45);
  ExpectCommands(block, {kCmdGetState, kCmdGetVersions, kCmdGetUORMode, kCmdGetRunTime, kCmdGetSerialNumber,
                         kCmdGetDeviceType, kCmdGetKSKPType, kCmdGetDMPType});
  // Without a client the queries report it instead of failing on the null object.
  EXPECT_EQ(RemoteGetState(state), kRemoteNoObject);
  EXPECT_EQ(RemoteGetUORMode(), kRemoteNoObject);
}

TEST(RemoteCtrl, TheLastAnswerOfTheBlockDecidesAndStrangersAndRubbishAreNotHeard) {
  // The result and param1 are what SendCmd must leave behind after the script has sent its
  // datagrams. The expected values differ between the competing answers, so they tell which one
  // was taken.
  struct Case {
    const char* name;
    int result;
    std::int32_t param1;
    std::function<void(const t_MsgPacket&, const IPv4Endpoint&, FakeBlock&)> script;
  };
  const Case cases[] = {
      {"a correct answer, then a late one to another command", 1, 7,
       [](auto& c, auto& from, FakeBlock& b) { b.Reply(from, Packet(c.cmd, 7, 1)); b.Reply(from, Packet(kCmdPing, 9, 1)); }},
      {"only an answer to another command", kRemoteNoMatch, 0,
       [](auto&, auto& from, FakeBlock& b) { b.Reply(from, Packet(kCmdPing, 9, 1)); }},
      {"an answer without the signature is no answer", 1, 7,
       [](auto& c, auto& from, FakeBlock& b) {
         b.Reply(from, Packet(c.cmd, 7, 1));
         // The forged packet comes last and carries other values: if it were heard, the result
         // would be 5 and param1 9.
         t_MsgPacket forged = Packet(c.cmd, 9, 5);
         forged.sig = 0x58585858u;
         b.Reply(from, forged);
       }},
      {"two correct answers: the second counts", 3, 8,
       [](auto& c, auto& from, FakeBlock& b) { b.Reply(from, Packet(c.cmd, 7, 1)); b.Reply(from, Packet(c.cmd, 8, 3)); }},
      {"a short datagram of the block", kRemoteNoMatch, 0,
       [](auto&, auto& from, FakeBlock& b) { b.ReplyBytes(from, "GRDS", 4); }},
      {"an answer from another port is dropped", kRemoteNoAnswer, 0,
       [](auto& c, auto& from, FakeBlock& b) { b.ReplyFromStranger(from, Packet(c.cmd, 5, 1)); }},
      {"the block's answer holds against a stranger's after it", 1, 6,
       [](auto& c, auto& from, FakeBlock& b) {
         b.Reply(from, Packet(c.cmd, 6, 1));
         // Coming last, the stranger's packet would turn the outcome into kRemoteNoMatch if its
         // source were not checked.
         b.ReplyFromStranger(from, Packet(kCmdPing, 5, 2));
       }},
      {"an answer that comes after the time-out is not waited for", kRemoteNoAnswer, 0,
       [](auto& c, auto& from, FakeBlock& b) {
         // 250 ms lies well beyond the 100 ms the client waits. Waiting on the stop signal lets
         // the block end sooner.
         WaitFd(b.Stop().Fd(), kNetReadable, 250);
         b.Reply(from, Packet(c.cmd, 4, 1));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own block and client, so a late datagram of one case cannot reach the
    // next.
    FakeBlock block(c.script);
    auto rc = ClientOf(block);
    // Result and param1 start at 0; where no answer is accepted, param1 must still be 0
    // afterwards.
    t_MsgPacket m = Packet(kCmdGetState, 0, 0);
    EXPECT_EQ(rc->SendCmd(m, 100), c.result);
    EXPECT_EQ(m.param1, c.param1);
    // Silence and unsuitable answers show in the result alone and are not recorded as socket
    // errors.
    EXPECT_EQ(rc->LastError(), 0);
  }
}

TEST(RemoteCtrl, ALateDuplicateOfAnEarlierAnswerIsNotTakenForTheNextOne) {
  // The block answers the first command twice, the second time too late for
  // the caller's quiet time, and the next command not at all: the duplicate
  // waiting in the socket must not pass for its answer.
  std::atomic<int> n{0};
  // The counter is declared before the block, so it outlives the thread that uses it; it is atomic
  // because the script runs on that thread.
  FakeBlock block([&n](const t_MsgPacket& c, const IPv4Endpoint& from, FakeBlock& b) {
    if (++n != 1) return;
    b.Reply(from, Packet(c.cmd, 101, 1));
    // 150 ms is past the 50 ms quiet time of the first call and well within the 250 ms wait before
    // the second, so the duplicate is already in the socket when the second command goes out.
    WaitFd(b.Stop().Fd(), kNetReadable, 150);
    b.Reply(from, Packet(c.cmd, 101, 1));
  });
  auto rc = ClientOf(block);
  t_MsgPacket first = Packet(kCmdGetState, 0, 0);
  EXPECT_EQ(rc->SendCmd(first, 50), 1);
  EXPECT_EQ(first.param1, 101);
  WaitFd(block.Stop().Fd(), kNetReadable, 250);  // the duplicate arrives meanwhile
  t_MsgPacket second = Packet(kCmdGetState, 0, 0);
  EXPECT_EQ(rc->SendCmd(second, 50), kRemoteNoAnswer);
  // Had the duplicate been taken, this would be 101.
  EXPECT_EQ(second.param1, 0);
  // Both commands reached the block, so the missing answer is not due to a command that was never
  // sent.
  EXPECT_EQ(block.Received().size(), 2u);
}

TEST(RemoteCtrl, AMissingServiceGivesNoAnswerAndKeepsTheValues) {
  ASSERT_TRUE(RemoteCtrlInit("127.0.0.1", ClosedUdpPort(), 4005));
  std::int32_t state = 5, runTime = 5, device = 5;
  std::string versions = "x", serial = "y";
  EXPECT_EQ(RemoteGetState(state), kRemoteNoAnswer);
  // On the loopback interface the system reports the closed port back to the sender, so the error
  // is known although UDP has no connection.
  EXPECT_EQ(RemoteCtrl()->LastError(), ECONNREFUSED);
  EXPECT_EQ(RemoteGetRunTime(runTime), kRemoteNoAnswer);
  EXPECT_EQ(RemoteGetVersions(versions), kRemoteNoAnswer);
  EXPECT_EQ(RemoteGetSerialNumber(serial), kRemoteNoAnswer);
  EXPECT_EQ(RemoteGetDeviceType(device), kRemoteNoAnswer);
  // Without an answer this function returns 1, not kRemoteNoAnswer, so its caller cannot tell
  // silence from mode 1.
  EXPECT_EQ(RemoteGetUORMode(), 1);
  // State and run time are set to 0 and the texts are emptied even without an answer, while the
  // device type keeps its former 5.
  EXPECT_EQ(state, 0);
  EXPECT_EQ(runTime, 0);
  EXPECT_EQ(versions, "");
  EXPECT_EQ(serial, "");
  EXPECT_EQ(device, 5);
  RemoteCtrlDone();
  // A name instead of a numeric address is refused, and no client is left behind.
  EXPECT_FALSE(RemoteCtrlInit("block", 3002, 4005));
  EXPECT_EQ(RemoteCtrl(), nullptr);
}

TEST(RemoteCtrl, AServiceThatKeepsTalkingCannotHoldTheCallerLongerThanFourTimeOuts) {
  FakeBlock block([](const t_MsgPacket& c, const IPv4Endpoint& from, FakeBlock& b) {
    for (int i = 0; !b.Stop().Raised(); ++i) {
      b.Reply(from, Packet(c.cmd, i, 1));
      // Answers follow each other every 30 ms, well inside one time-out, so the client never meets
      // a quiet time and must stop by its overall limit.
      WaitFd(b.Stop().Fd(), kNetReadable, 30);
    }
  });
  auto rc = ClientOf(block);
  t_MsgPacket m = Packet(kCmdPing, 0, 0);
  // A time-out far above the service's pauses, also on a busy machine.
  const auto timeOut = testing::Scaled(100ms);
  auto t0 = NetClock::now();
  EXPECT_EQ(rc->SendCmd(m, static_cast<unsigned>(timeOut.count())), 1);
  auto took = NetClock::now() - t0;
  // With a time-out of 100 ms the call lasts at least 390 ms. The upper bound is loose, to leave
  // room for a slow machine.
  EXPECT_GE(took, 4 * timeOut - 10ms);
  EXPECT_LT(took, 10 * timeOut);
}

TEST(RemoteCtrl, UploadsAFileWithItsSizeNameAndDigestAndTakesTheAnswerOfTheBlock) {
  // The block answers on the command socket; it knows the client's port from
  // the last datagram it got.
  std::mutex mutex;
  IPv4Endpoint lastSource;
  FakeBlock block([&](const t_MsgPacket& c, const IPv4Endpoint& from, FakeBlock& b) {
    {
      // The script writes the address on the service thread and the stream thread reads it, hence
      // the lock.
      std::lock_guard<std::mutex> lock(mutex);
      lastSource = from;
    }
    b.Reply(from, Packet(c.cmd, 0, 1));
  });
  auto rc = ClientOf(block);
  t_MsgPacket ping = Packet(kCmdPing, 0, 0);
  // The ping has to succeed before the upload: it is what tells the block where to send the
  // answer.
  ASSERT_EQ(rc->SendCmd(ping, 50), 1);

  testing::TempDir dir;
  std::string contents(100'000, '\0');
  // Without the shifted term the pattern would repeat every 256 bytes, since 256 * 13 is a
  // multiple of 256; with it a lost or doubled block shows up in the comparison.
  for (std::size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<char>(i * 13 + (i >> 8));
  // The Cyrillic name also proves that the header carries it in code page 1251.
  auto file = dir.Write("прошивка.bin", contents);
  TDigest sha = FileDigest(file.string(), kHashSHA1);

  for (bool withDigest : {true, false}) {
    SCOPED_TRACE(withDigest ? "with digest" : "without digest");
    // The listener exists before the upload begins, so the connection is accepted by the system
    // even if the stream thread starts late.
    UniqueFd listener = TcpListen(IPv4Endpoint{IPv4Endpoint::kLoopback, 0}, 1);
    rc->SetStmPort(LocalEndpoint(listener.Get()).Port);
    std::vector<std::uint8_t> got;
    std::thread stream([&] {
      auto c = TcpAccept(listener.Get(), 5000);
      if (!c) return;
      std::uint8_t buf[4096];
      // Reads until the client closes the connection, so the answer below goes out after the whole
      // file has come.
      while (WaitFd(c->Fd.Get(), kNetReadable, 5000)) {
        NetIo io = RecvSome(c->Fd.Get(), buf);
        if (io.status != NetIo::Done) break;
        got.insert(got.end(), buf, buf + io.bytes);
      }
      if (withDigest && got.size() >= sizeof(t_MsgPacket)) {  // only then the block answers
        t_MsgPacket header;
        std::memcpy(&header, got.data(), sizeof(header));
        std::lock_guard<std::mutex> lock(mutex);
        // The answer repeats the command code from the received header, because the client rejects
        // an answer to another command.
        block.Reply(lastSource, Packet(header.cmd, 42, 1));
      }
    });
    t_MsgPacket m = Packet(withDigest ? 0x24000030u : kCmdUploadNoDigest, 0, 0);
    int result = rc->SendFile(m, file.string(), 300);
    // After the join the received bytes belong to this thread alone and need no lock. It also
    // precedes the assertion, which could otherwise leave the test with the thread still running.
    stream.join();
    ASSERT_EQ(got.size(), sizeof(t_MsgPacket) + contents.size());
    t_MsgPacket header;
    std::memcpy(&header, got.data(), sizeof(header));
    EXPECT_EQ(header.sig, kGrdSignature);
    EXPECT_EQ(header.param1, 100'000);
    EXPECT_EQ(std::string(header.param2), Utf8ToCp1251("прошивка.bin"));
    EXPECT_TRUE(std::equal(contents.begin(), contents.end(), got.begin() + sizeof(t_MsgPacket),
                           [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
    if (withDigest) {
      // param3 carries the 20 raw bytes of the SHA-1 digest, not its hexadecimal text.
      EXPECT_EQ(std::memcmp(header.param3, sha->Hash, 20), 0);
      EXPECT_EQ(result, 1);
      EXPECT_EQ(m.param1, 42);
    } else {
      EXPECT_EQ(std::count(header.param3, header.param3 + 20, 0), 20);
      EXPECT_EQ(result, kRemoteNoMatch);  // no answer came
    }
  }

  t_MsgPacket m = Packet(0x24000030u, 0, 0);
  // A file that cannot be read gives the same result as a silent block.
  EXPECT_EQ(rc->SendFile(m, (dir / "none.bin").string(), 100), kRemoteNoAnswer);
  rc->SetStmPort(ClosedUdpPort());
  EXPECT_EQ(rc->SendFile(m, file.string(), 100), kRemoteNoAnswer);  // nobody takes the upload
  // The socket error tells a refused connection apart from an upload that was taken but not
  // answered.
  EXPECT_EQ(rc->LastError(), ECONNREFUSED);
}

}  // namespace
}  // namespace orb
