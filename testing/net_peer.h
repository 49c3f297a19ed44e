// The far side of a socket in tests: what the programs' peers do that the
// programs themselves never do (an endpoint from a text, socket options the
// links never set, the multicast options read back, joining a group).
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/net.h"

namespace orb::testing {

// The endpoint of a dotted-quad text and a port; ENetError for a bad text.
IPv4Endpoint MakeEndpoint(std::string_view address, std::uint16_t port);

// Socket options and queries (ENetError on failure).
void SetSendBuffer(int fd, int bytes);
void SetNoDelay(int fd, bool on);
// Closing the socket then resets the connection instead of ending it.
void SetResetOnClose(int fd);
std::uint8_t MulticastTtl(int fd);
// The interface (by its address) that sends the socket's multicast.
std::uint32_t MulticastInterface(int fd);
void JoinMulticastGroup(int fd, std::uint32_t group, std::uint32_t interfaceAddress);

}  // namespace orb::testing
