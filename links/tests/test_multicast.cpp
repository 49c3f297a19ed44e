/*
 * Checks the event message and its two senders over real UDP sockets on this computer. A receiver
 * picks a port and group, and its settings go to the sender under test, so both ends agree without
 * a fixed port. Each numbered message carries its number in Sample, which lets a test read order
 * and repeats back from the raw datagrams. The plain sender is called directly, while the threaded
 * one needs a start, a queued message and a separate request, and hands its failures to a
 * dispatcher that the test must pump.
 */
#include "links/multicast.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <tuple>

#include "platform/cp1251.h"
#include "testing/net_peer.h"

namespace orb {
namespace {

using namespace std::chrono_literals;

// A receiver of the event messages on this computer: a member of a test group
// on the loopback interface (or, where the loopback interface takes no
// multicast, plain datagrams to 127.0.0.1).
class Receiver {
 public:
  // Both members are initialised before this body runs, so the port read here is the one the
  // system gave the socket. The group text must parse as an IPv4 address, since the result is
  // dereferenced unchecked.
  explicit Receiver(const char* group) {
    settings.Port = LocalEndpoint(socket_.Get()).Port;
    settings.Interface = "127.0.0.1";
    try {
      orb::testing::JoinMulticastGroup(socket_.Get(), *ParseIPv4(group), IPv4Endpoint::kLoopback);
      settings.Group = group;
    } catch (const ENetError&) {
      settings.Group = "127.0.0.1";
    }
  }
  // Datagrams received within the time (stops early once n came).
  std::vector<std::pair<std::vector<std::uint8_t>, NetClock::time_point>> Take(std::size_t n,
                                                                                std::chrono::milliseconds within) {
    std::vector<std::pair<std::vector<std::uint8_t>, NetClock::time_point>> got;
    // One deadline covers the whole call, not each datagram: Take(30, 5s) gives up after 5 seconds
    // in total and returns what came.
    auto end = NetClock::now() + within;
    while (got.size() < n) {
      // Larger than the 276-byte message, so a datagram that is too long shows its excess in the
      // size checks.
      std::vector<std::uint8_t> buf(1024);
      IPv4Endpoint from;
      NetIo io = RecvFromUntil(socket_.Get(), buf, from, end);
      if (io.status != NetIo::Done) break;
      buf.resize(io.bytes);
      got.emplace_back(std::move(buf), NetClock::now());
    }
    return got;
  }

  TMultiCastSettings settings;

 private:
  UniqueFd socket_ = UdpSocket(IPv4Endpoint{IPv4Endpoint::kAny, 0});
};

tMCBuffer Message(std::int32_t n) {
  tMCBuffer b = NewMCBuffer();
  b.BndType = n % 8;
  b.Sample = static_cast<std::uint32_t>(n);
  SetMCOrdinate(b, 100 + n / 1000.0);
  SetMCBlockName(b, "перегон " + std::to_string(n));
  return b;
}

// Copies a whole tMCBuffer without looking at the length, so the datagram must be at least that
// long.
std::int32_t NumberOf(const std::vector<std::uint8_t>& d) {
  tMCBuffer b;
  std::memcpy(&b, d.data(), sizeof(b));
  return static_cast<std::int32_t>(b.Sample);
}

using Sink = std::vector<std::tuple<TProtocolExceptSource, TProtocolExceptType, std::string, std::string>>;

TEST(MultiCastMessage, TheTestMessageByteForByte) {
  tMCBuffer b = MakeMCTestMessage();
  const auto* p = reinterpret_cast<const std::uint8_t*>(&b);
  EXPECT_EQ(p[0], 0x00);
  EXPECT_EQ(p[1], 0x53);
  EXPECT_EQ(p[2], 0x4C);
  EXPECT_EQ(p[3], 0x41);
  // Offsets 4, 8, 12 and 16 hold 32-bit numbers; the name field takes bytes 20 to 275, which makes
  // 276 in all.
  auto le = [&](int off) {
    std::int32_t v;
    std::memcpy(&v, p + off, 4);
    return v;
  };
  EXPECT_EQ(le(4), 8);
  EXPECT_EQ(le(8), 12356789);
  EXPECT_EQ(le(12), 9999);
  EXPECT_EQ(le(16), 999);
  std::string name = Utf8ToCp1251("РЦ \"0/0\" БУ \"Вх.Ч\" пути \"II\" по перегону \"Москва - Петушки\"");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 20), name.size()), name);
  // The rest of the 256-byte name field must be zero, with no leftover bytes sent out.
  EXPECT_EQ(std::count(p + 20 + name.size(), p + 276, 0), static_cast<long>(256 - name.size()));

  // A name longer than the field is cut; the last byte stays zero.
  SetMCBlockName(b, std::string(400, 'x'));
  EXPECT_EQ(std::count(p + 20, p + 275, 'x'), 255);
  EXPECT_EQ(p[275], 0);
}

TEST(MultiCastMessage, KilometresAndMetresOfAnOrdinate) {
  // Kilometres are cut toward zero and the rest is rounded to metres without a carry: 12.9996
  // gives 12 and 1000, not 13 and 0. An exact half goes to the even metre, so 5.0625 (62.5 m)
  // gives 62. Below zero the sign stays on the metres even when the kilometres are 0.
  const std::tuple<double, std::int32_t, std::int32_t> cases[] = {
      {12.3456, 12, 346}, {3.0, 3, 0},         {5.0625, 5, 62},    {12.9996, 12, 1000},
      {-0.25, 0, -250},   {-2.9998, -2, -1000}, {9999.999, 9999, 999},
  };
  for (auto [ordinate, km, picket] : cases) {
    tMCBuffer b = NewMCBuffer();
    SetMCOrdinate(b, ordinate);
    EXPECT_EQ(b.Km, km) << ordinate;
    EXPECT_EQ(b.Picket, picket) << ordinate;
  }
}

TEST(MultiCast, SendsOneDatagramWithTheSettingsOnceStarted) {
  Receiver r("239.255.77.2");
  TMultiCast mc(r.settings);
  EXPECT_FALSE(mc.ServerStarted());
  EXPECT_TRUE(mc.SendData(Message(1)));  // not started: nothing goes out
  EXPECT_TRUE(r.Take(1, 50ms).empty());

  ASSERT_TRUE(mc.StartServer());
  // A TTL of 1 keeps the datagrams from being forwarded beyond the local network.
  EXPECT_EQ(orb::testing::MulticastTtl(mc.Fd()), 1);
  EXPECT_EQ(orb::testing::MulticastInterface(mc.Fd()), IPv4Endpoint::kLoopback);
  EXPECT_TRUE(mc.SendData(Message(2)));
  auto got = r.Take(1, 2s);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first.size(), 276u);
  EXPECT_EQ(NumberOf(got[0].first), 2);
  EXPECT_TRUE(mc.StopServer());
  EXPECT_FALSE(mc.ServerStarted());

  TMultiCastSettings bad;
  bad.Group = "239.1.2";
  // Constructing with a malformed group must not throw; the error belongs to StartServer, so this
  // stands outside the try.
  TMultiCast wrong(bad);
  try {
    wrong.StartServer();
    FAIL();
  } catch (const Exception& e) {
    // Only the start of the text is compared, because what follows the prefix is the detail of the
    // particular failure.
    EXPECT_EQ(std::string(e.what()).rfind("Ошибка при создании сокета многоадресной рассылки: ", 0), 0u) << e.what();
  }
  bad.Group = kMCEventGroupDefault;
  bad.Interface = "203.0.113.7";  // no interface of this computer
  TMultiCast elsewhere(bad);
  EXPECT_THROW(elsewhere.StartServer(), Exception);
}

TEST(MultiCastThread, OneRequestSendsEveryQueuedMessageTenTimesInOrder) {
  ManualDispatcher d;
  Receiver r("239.255.77.3");
  Sink sink;
  tMCThread t(d, r.settings, [&](auto pes, auto pet, auto place, auto msg) { sink.emplace_back(pes, pet, place, msg); });
  // The timing bound below rests on this default: 29 pauses of 50 ms make 1450 ms, and 1350 leaves
  // 100 ms for uneven arrival.
  EXPECT_EQ(t.Interval(), 50);
  t.Start();
  for (int i = 1; i <= 3; ++i) t.AddMessage(Message(i));
  EXPECT_TRUE(r.Take(1, 150ms).empty());  // queued, not asked for
  t.SetStartSending(true);
  auto got = r.Take(30, 5s);
  ASSERT_EQ(got.size(), 30u);
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].first.size(), 276u);
    // Datagrams 0 to 9 carry message 1, 10 to 19 message 2 and 20 to 29 message 3.
    EXPECT_EQ(NumberOf(got[i].first), static_cast<std::int32_t>(i / 10 + 1)) << i;
  }
  // 50 ms after each send: 29 pauses between the first and the last.
  EXPECT_GE(got.back().second - got.front().second, 1350ms);
  EXPECT_TRUE(r.Take(1, 100ms).empty());
  // The last datagram can arrive before the thread has updated its own state, so this waits
  // instead of checking at once.
  EXPECT_TRUE(d.PumpUntil([&] { return !t.Sending() && t.QueueLength() == 0; }, 1s));
  EXPECT_FALSE(t.StartSending());
  // Delivers any report still waiting in the dispatcher; without it an empty sink would prove
  // little.
  d.Pump();
  EXPECT_TRUE(sink.empty());
}

TEST(MultiCastThread, ARequestWithAnEmptyQueueSendsNothing) {
  ManualDispatcher d;
  Receiver r("239.255.77.4");
  tMCThread t(d, r.settings);
  t.Start();
  t.SetStartSending(true);
  EXPECT_TRUE(r.Take(1, 100ms).empty());
  // The request is used up even though there was nothing to send.
  EXPECT_FALSE(t.StartSending());
  EXPECT_FALSE(t.Sending());
}

TEST(MultiCastThread, MessagesQueuedAndRequestedWhileSendingAreNeverLeftBehind) {
  ManualDispatcher d;
  Receiver r("239.255.77.5");
  tMCThread t(d, r.settings);
  // With no pause between repeats, the next request lands close to the moment the thread finishes.
  t.SetInterval(0);
  t.Start();
  // Each request comes just as the thread finishes the previous message, or
  // while it still sends it; every message must go out on its own request.
  for (int i = 0; i < 400; ++i) {
    t.AddMessage(Message(i));
    t.SetStartSending(true);
    if (i % 3 == 0) continue;  // a second message while the first is on its way
    // For i = 3 nothing is read, i = 4 takes 20 datagrams (messages 3 and 4), and i = 5 takes 10.
    const std::size_t expected = i % 3 == 1 ? 20 : 10;  // messages i - 1 and i, or i alone
    auto got = r.Take(expected, 2s);
    ASSERT_EQ(got.size(), expected) << "message " << i << " was left in the queue";
    EXPECT_EQ(NumberOf(got.back().first), i);
  }
}

TEST(MultiCastThread, FailuresReachTheJournalOnTheMainThread) {
  struct Case {
    const char* name;
    TMultiCastSettings settings;
    const char* place;
  };
  TMultiCastSettings badGroup;
  badGroup.Group = "not a group";
  TMultiCastSettings broadcast;  // refused without the broadcast permission
  broadcast.Group = "255.255.255.255";
  broadcast.Port = 9;
  // The first case fails while the server starts, the second only when a datagram is sent; the
  // place text tells the two apart.
  for (const Case& c : {Case{"start", badGroup, "запуске сервера многоадресной рассылки"},
                        Case{"send", broadcast, "отправке многоадресной рассылки о КТСМ"}}) {
    SCOPED_TRACE(c.name);
    ManualDispatcher d;
    Sink sink;
    bool onMain = true;
    {
      tMCThread t(d, c.settings, [&](auto pes, auto pet, auto place, auto msg) {
        // Accumulates, so a single report on another thread leaves it false.
        onMain = onMain && d.IsMainThread();
        sink.emplace_back(pes, pet, place, msg);
      });
      t.SetInterval(1);
      t.Start();
      t.AddMessage(Message(1));
      t.SetStartSending(true);
      EXPECT_TRUE(d.PumpUntil([&] { return !sink.empty(); }, 5s));
    }
    // The thread object is gone by now, while the sink and dispatcher outlive it; a late second
    // report would show in the count.
    d.Pump();
    ASSERT_EQ(sink.size(), 1u);
    EXPECT_TRUE(onMain);
    EXPECT_EQ(std::get<0>(sink[0]), pesMultiCust);
    EXPECT_EQ(std::get<1>(sink[0]), petException);
    EXPECT_EQ(std::get<2>(sink[0]), c.place);
    EXPECT_FALSE(std::get<3>(sink[0]).empty());
  }
}

}  // namespace
}  // namespace orb
