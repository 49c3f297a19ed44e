/*
 * Runs the socket layer against real sockets on the local host: address parsing, waiting, TCP, UDP
 * and multicast. Waits are bounded by a timeout in milliseconds or by a NetClock deadline, and
 * elapsed time is measured to show that a wait did not give up early. Outcomes reach the caller in
 * different ways, and the tests pin which is used where: a mask or status for readiness, false or
 * an empty optional for a timeout, ENetError for a failed connection.
 */
#include "platform/net.h"
#include "testing/net_peer.h"
#include "testing/time_scale.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <numeric>
#include <thread>
#include <vector>

namespace orb {
namespace {

using namespace std::chrono_literals;

// Port 0 lets the system pick a free port, so the real one has to be read back with LocalEndpoint
// before anything can connect or send to it.
const IPv4Endpoint kLoopbackAny{IPv4Endpoint::kLoopback, 0};

TEST(NetAddress, ParsesOnlyDottedQuads) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> value;
  };
  const Case cases[] = {
      {"127.0.0.1", 0x7F000001u}, {"0.0.0.0", 0u},       {"255.255.255.255", 0xFFFFFFFFu},
      {"239.255.30.1", 0xEFFF1E01u}, {"", std::nullopt}, {"1.2.3", std::nullopt},
      {"1.2.3.4.5", std::nullopt}, {"256.1.1.1", std::nullopt}, {"1.2.3.4 ", std::nullopt},
      {"a.b.c.d", std::nullopt},   {"1..2.3", std::nullopt},   {"0001.2.3.4", std::nullopt},
      {"localhost", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseIPv4(c.text), c.value) << c.text;

  IPv4Endpoint e = orb::testing::MakeEndpoint("10.1.2.3", 705);
  EXPECT_EQ(e.ToString(), "10.1.2.3:705");
  EXPECT_THROW(orb::testing::MakeEndpoint("10.1.2", 1), ENetError);
}

TEST(NetWait, AStopSignalCutsAWaitShortAndATimeoutEndsIt) {
  // Nobody connects to this listener, so it does not become readable and only the timeout or the
  // stop signal can end the waits below.
  UniqueFd listener = TcpListen(kLoopbackAny, 1);
  StopSignal stop;
  auto t0 = NetClock::now();
  EXPECT_EQ(WaitFd(listener.Get(), kNetReadable, 30, &stop), 0u);
  EXPECT_GE(NetClock::now() - t0, 30ms);

  // Raised from a second thread so that the wait is normally under way by then. If the raise came
  // first the result would be the same, because the signal stays raised.
  std::thread raiser([&] {
    std::this_thread::sleep_for(20ms);
    stop.Raise();
  });
  t0 = NetClock::now();
  unsigned ev = WaitFd(listener.Get(), kNetReadable, 10000, &stop);
  // Joined before the thread object goes out of scope; destroying a joinable std::thread ends the
  // process.
  raiser.join();
  EXPECT_EQ(ev, kNetStopped);
  // However far Scaled stretches the 5 s, the 9 s cap keeps the limit under the 10 s timeout, so a
  // wait that ignored the signal cannot pass.
  EXPECT_LT(NetClock::now() - t0, std::min<NetClock::duration>(testing::Scaled(5s), 9s));  // not the 10 s bound
  EXPECT_TRUE(stop.Raised());
  EXPECT_FALSE(TcpAccept(listener.Get(), 5000, &stop).has_value());  // stays raised until cleared
  stop.Clear();
  EXPECT_FALSE(stop.Raised());
}

TEST(NetWait, WaitAnyTellsWhichDescriptorsAreReady) {
  UniqueFd a = UdpSocket(kLoopbackAny), b = UdpSocket(kLoopbackAny);
  StopSignal stop;
  NetWaitItem items[2] = {{a.Get(), kNetReadable}, {b.Get(), kNetReadable}};
  // A value no wait would leave behind: it shows that Seen is overwritten even when the wait times
  // out, not just when something is ready.
  items[0].Seen = items[1].Seen = 99;
  EXPECT_EQ(WaitAny(items, 20, &stop), 0u);
  EXPECT_EQ(items[0].Seen, 0u);
  EXPECT_EQ(items[1].Seen, 0u);

  const std::uint8_t byte = 7;
  ASSERT_EQ(SendTo(a.Get(), std::span(&byte, 1), LocalEndpoint(b.Get())).status, NetIo::Done);
  EXPECT_EQ(WaitAny(items, 2000, &stop), kNetReadable);
  EXPECT_EQ(items[0].Seen, 0u);
  EXPECT_EQ(items[1].Seen, kNetReadable);

  // Writable and readable together, and the stop signal beside them.
  items[0].Wanted = kNetWritable;
  stop.Raise();
  // The result joins what the items saw with the stop signal, which belongs to no item. Socket b
  // is still readable because its datagram has not been read yet.
  EXPECT_EQ(WaitAny(items, 2000, &stop), kNetReadable | kNetWritable | kNetStopped);
  EXPECT_EQ(items[0].Seen, kNetWritable);
  EXPECT_EQ(items[1].Seen, kNetReadable);

  // More descriptors than fit the wait's own small table.
  std::vector<UniqueFd> sockets;
  std::vector<NetWaitItem> many;
  for (int i = 0; i < 12; ++i) {
    // The sockets vector owns the descriptors while many holds only their numbers, so sockets has
    // to outlive the wait.
    sockets.push_back(UdpSocket(kLoopbackAny));
    many.push_back({sockets.back().Get(), kNetReadable});
  }
  // Without this the mask would also carry kNetStopped, since the signal is still raised from the
  // step before.
  stop.Clear();
  // The last entry is chosen so that readiness must be reported in the right slot at the far end
  // of a long list.
  ASSERT_EQ(SendTo(a.Get(), std::span(&byte, 1), LocalEndpoint(sockets[11].Get())).status, NetIo::Done);
  EXPECT_EQ(WaitAny(many, 2000, &stop), kNetReadable);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(many[static_cast<std::size_t>(i)].Seen, i == 11 ? kNetReadable : 0u) << i;
}

TEST(NetTcp, ConnectAcceptAndMoveABigBufferThroughSmallSocketBuffers) {
  UniqueFd listener = TcpListen(kLoopbackAny, 1);
  IPv4Endpoint at = LocalEndpoint(listener.Get());
  EXPECT_EQ(at.Address, IPv4Endpoint::kLoopback);
  EXPECT_NE(at.Port, 0);

  // Connect and accept can run one after the other in one thread, because the system completes the
  // handshake for a listening socket before anyone accepts.
  UniqueFd client = TcpConnect(at, NetClock::now() + 2s);
  auto accepted = TcpAccept(listener.Get(), 2000);
  ASSERT_TRUE(accepted.has_value());
  EXPECT_EQ(accepted->Peer, LocalEndpoint(client.Get()));

  orb::testing::SetSendBuffer(client.Get(), 16384);  // many partial sends
  std::vector<std::uint8_t> out(1'000'000);
  // The bytes count up from 7 and wrap after 255, so out[249] is 0 again. A lost or shifted piece
  // then shows in the comparison, unless the shift is a multiple of 256.
  std::iota(out.begin(), out.end(), std::uint8_t{7});
  std::vector<std::uint8_t> in(out.size());
  bool received = false;
  // Reading runs beside sending, since a million bytes may not fit the socket buffers and SendAll
  // would then wait until its deadline. The received flag is read only after join, which orders
  // the two accesses.
  std::thread reader([&] { received = RecvAll(accepted->Fd.Get(), in, NetClock::now() + 20s); });
  EXPECT_TRUE(SendAll(client.Get(), out, NetClock::now() + 20s));
  reader.join();
  EXPECT_TRUE(received);
  EXPECT_EQ(in, out);

  // Nothing more: a receive times out; then the peer closes and it fails.
  std::uint8_t byte = 0;
  EXPECT_FALSE(RecvAll(accepted->Fd.Get(), std::span(&byte, 1), NetClock::now() + 20ms));
  client.Reset();
  EXPECT_THROW(RecvAll(accepted->Fd.Get(), std::span(&byte, 1), NetClock::now() + 2s), ENetError);
  // The end of the stream that RecvAll throws for is a plain status here, and it can be seen again
  // after the first report.
  EXPECT_EQ(RecvSome(accepted->Fd.Get(), std::span(&byte, 1)).status, NetIo::Closed);
}

TEST(NetTcp, ARefusedConnectAndAResetConnectionAreErrorsWithTheirCodes) {
  IPv4Endpoint closed;
  {
    // The inner scope closes the listener but keeps its address, which gives a port that was just
    // valid and now has no listener. The connect is refused instead of running into its deadline.
    UniqueFd l = TcpListen(kLoopbackAny, 1);
    closed = LocalEndpoint(l.Get());
  }
  try {
    TcpConnect(closed, NetClock::now() + 2s);
    FAIL() << "connected to a closed port";
  } catch (const ENetError& e) {
    EXPECT_EQ(e.Code(), ECONNREFUSED);
  }

  UniqueFd listener = TcpListen(kLoopbackAny, 1);
  UniqueFd client = TcpConnect(LocalEndpoint(listener.Get()), NetClock::now() + 2s);
  auto accepted = TcpAccept(listener.Get(), 2000);
  ASSERT_TRUE(accepted);
  // Makes the close send a reset instead of an orderly end, so the other side must see Failed with
  // ECONNRESET and not Closed.
  orb::testing::SetResetOnClose(client.Get());
  client.Reset();
  // Waits until the reset has arrived; reading at once could find nothing there yet. Any nonzero
  // mask will do, as the exact bits are not the point.
  EXPECT_TRUE(WaitFd(accepted->Fd.Get(), kNetReadable, 2000) != 0);
  std::uint8_t buf[4];
  NetIo io = RecvSome(accepted->Fd.Get(), buf);
  EXPECT_EQ(io.status, NetIo::Failed);
  EXPECT_EQ(io.error, ECONNRESET);
}

TEST(NetTcp, AcceptWaitsAtMostItsTimeout) {
  UniqueFd listener = TcpListen(kLoopbackAny, 1);
  auto t0 = NetClock::now();
  // No client exists, so an empty result can only come from the time running out, and the check
  // after it shows the full 40 ms were waited.
  EXPECT_FALSE(TcpAccept(listener.Get(), 40).has_value());
  EXPECT_GE(NetClock::now() - t0, 40ms);
}

TEST(NetUdp, DatagramsCarryTheirSourceAndAConnectedSocketHearsOnlyItsPeer) {
  UniqueFd a = UdpSocket(kLoopbackAny);
  UniqueFd b = UdpSocket(kLoopbackAny);
  UniqueFd stranger = UdpSocket(kLoopbackAny);
  IPv4Endpoint aAt = LocalEndpoint(a.Get());
  IPv4Endpoint bAt = LocalEndpoint(b.Get());

  const std::uint8_t hello[] = {'h', 'e', 'l', 'l', 'o'};
  ASSERT_EQ(SendTo(b.Get(), hello, aAt).bytes, 5u);
  std::uint8_t buf[3];
  IPv4Endpoint from;
  NetIo io = RecvFromUntil(a.Get(), buf, from, NetClock::now() + 2s);
  EXPECT_EQ(io.status, NetIo::Done);
  EXPECT_EQ(io.bytes, 5u);  // the full length of a datagram cut to the buffer
  EXPECT_EQ(from, bAt);

  UdpConnect(a.Get(), bAt);
  // The stranger sends first and sends five bytes, so if its datagram got through it would be
  // received ahead of the two bytes from b and give itself away by length and source.
  SendTo(stranger.Get(), hello, aAt);
  SendTo(b.Get(), std::span(hello, 2), aAt);
  std::uint8_t big[16];
  io = RecvFromUntil(a.Get(), big, from, NetClock::now() + 2s);
  EXPECT_EQ(io.bytes, 2u);
  EXPECT_EQ(from, bAt);
  auto t0 = NetClock::now();
  // A second receive finds nothing, which shows that the stranger's datagram was dropped and not
  // merely queued behind the other.
  io = RecvFromUntil(a.Get(), big, from, NetClock::now() + 30ms);
  EXPECT_EQ(io.status, NetIo::WouldBlock);
  EXPECT_GE(NetClock::now() - t0, 30ms);
}

TEST(NetMulticast, OptionsAndDeliveryOnTheLoopbackInterface) {
  UniqueFd sender = UdpSocket();
  SetMulticastTtl(sender.Get(), 1);
  SetMulticastInterface(sender.Get(), IPv4Endpoint::kLoopback);
  // Loopback of multicast has to be on, since sender and receiver are on the same host.
  SetMulticastLoop(sender.Get(), true);
  EXPECT_EQ(orb::testing::MulticastTtl(sender.Get()), 1);
  EXPECT_EQ(orb::testing::MulticastInterface(sender.Get()), IPv4Endpoint::kLoopback);

  const std::uint32_t group = *ParseIPv4("239.255.77.1");
  UniqueFd receiver = UdpSocket(IPv4Endpoint{IPv4Endpoint::kAny, 0});
  try {
    orb::testing::JoinMulticastGroup(receiver.Get(), group, IPv4Endpoint::kLoopback);
  } catch (const ENetError& e) {
    // Some systems have no multicast on loopback. That says nothing about the code under test, so
    // the test is skipped and not failed.
    GTEST_SKIP() << "no multicast on the loopback interface here: " << e.what();
  }
  const std::uint8_t msg[] = {1, 2, 3};
  ASSERT_EQ(SendTo(sender.Get(), msg, IPv4Endpoint{group, LocalEndpoint(receiver.Get()).Port}).status, NetIo::Done);
  std::uint8_t buf[8];
  IPv4Endpoint from;
  NetIo io = RecvFromUntil(receiver.Get(), buf, from, NetClock::now() + 2s);
  EXPECT_EQ(io.status, NetIo::Done);
  EXPECT_EQ(io.bytes, 3u);
  EXPECT_EQ(from.Address, IPv4Endpoint::kLoopback);
}

}  // namespace
}  // namespace orb
