// The measuring computer's stand-in on the network: the frame link that the
// terminal's host link connects to (TCP), the remote-control service of the
// measuring block (UDP "GRDS" packets) and its upload port (TCP).
//
// Frame link: a TCP server; one client at a time (a second connection is
// closed at once). Frames come from a FrameSynthesizer over the configured
// scenario, one per FramePeriod (Realtime) or as fast as the client reads;
// the run advances only with frames sent. Out-messages of the client,
// [signature u32][length u32][payload], are read as they come and kept in a
// log; a "CTRL" message of 596 bytes is handed to the synthesizer, which
// works with its words from the next frame on and echoes them in ReInf. A
// frame cut short by a break is lost; the next connection starts with a new
// frame. While the measuring program is stopped or the block is powered off
// the frame port is closed (connections are refused).
//
// Remote control: each 292-byte command datagram is answered from the
// service's own port to the sender's address and port, as RemoteService
// decides; faults can be injected (no answer, late, twice, wrong cmd, short,
// from another port). StopProgram, Reboot and Shutdown also break the frame
// link. Uploads on the stream port: a 292-byte header, then param1 bytes;
// the answer datagram goes to the last sender of a command datagram.
//
// In-process use (tests): configure ports 0, Start, read Port()/UdpPort(),
// connect, then wait with the Wait* calls; Stop (or the destructor) ends it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/signals/frame_synth.h"
#include "testing/signals/scenario.h"
#include "testing/hostsim/remote_service.h"

namespace orb::hostsim {

enum class UdpFault {
  None,
  Mute,       // no answer
  Late,       // the answer comes UdpLate after the command
  Duplicate,  // two answers
  WrongCmd,   // the answer carries another cmd
  Short,      // a datagram of 100 bytes
  OtherPort,  // the answer comes from another port
};

struct HostSimConfig {
  std::string BindAddress = "127.0.0.1";
  int Port = 705;          // frame link; 0: a free port
  int UdpPort = 3002;      // remote control; 0: a free port; -1: none
  int StreamPort = 4005;   // uploads; 0: a free port; -1: none
  bool Realtime = false;   // one frame per FramePeriod; else as fast as the client reads
  std::chrono::microseconds FramePeriod{448000};
  std::int64_t Frames = 0;      // frames to send in all; 0: no limit
  std::int64_t BreakAfter = 0;  // break each connection after this many frames; 0: never
  bool BreakMidFrame = false;   // the break comes halfway through the next frame
  std::int64_t LoseAtBreak = 0; // frames of the run that never go out after each break (the car runs on)
  std::int64_t StrayAfter = 0;  // stray bytes follow this frame (counted over all connections); 0: none
  std::size_t StrayBytes = 7;   // how many
  // Each connection begins with the last LeadBytes bytes of a frame (a
  // sender that starts on the wrong byte), or with that many zero bytes.
  std::size_t LeadBytes = 0;
  bool LeadZeros = false;
  // A garbage frame follows every GarbageEvery-th frame: the version word
  // and noise, GarbageBytes long (0: a frame's length); 0: none.
  std::int64_t GarbageEvery = 0;
  std::size_t GarbageBytes = 0;
  // The run's first frame is sent again after every RepeatEvery-th frame (a
  // frame whose own fields all hold but that continues no frame); 0: never.
  std::int64_t RepeatEvery = 0;
  std::size_t ChunkBytes = 0;   // largest piece handed to one send; 0: what the socket takes
  std::size_t MaxMessageBytes = 16u << 20;  // a longer out-message is a protocol error: the link is broken
  std::size_t MaxUploadBytes = 64u << 20;
  std::size_t MaxLoggedMessages = 10000;    // older out-messages leave the log
  signals::Scenario Scenario = signals::BuiltinScenario("demo");
  signals::SynthOptions Synth;
  RemoteConfig Remote;
  UdpFault Fault = UdpFault::None;
  std::chrono::milliseconds UdpLate{1500};
};

// A configuration for tests: 127.0.0.1, free ports for the frame link, the
// remote control and uploads, the given run and seed, frames as fast as the
// client reads.
HostSimConfig LoopbackConfig(signals::Scenario scenario, std::uint64_t seed = 1);

// An out-message received from the client.
struct OutMessage {
  std::uint32_t Signature = 0;
  std::vector<std::uint8_t> Payload;
  std::int64_t FramesBefore = 0;  // whole frames sent before it arrived
};

struct Upload {
  std::string Name;
  std::vector<std::uint8_t> Data;
  std::int32_t Result = 0;
};

class HostSimulator {
 public:
  explicit HostSimulator(HostSimConfig cfg);
  ~HostSimulator();
  HostSimulator(const HostSimulator&) = delete;
  HostSimulator& operator=(const HostSimulator&) = delete;

  // Binds the ports and starts serving (ENetError when a port cannot be bound).
  void Start();
  // Closes every socket and ends the threads; idempotent.
  void Stop();

  std::uint16_t Port() const { return port_; }
  std::uint16_t UdpPort() const { return udpPort_; }
  std::uint16_t StreamPort() const { return streamPort_; }

  std::int64_t FramesSent() const { return framesSent_; }
  int Connections() const { return connections_; }
  bool ClientConnected() const { return clientConnected_; }
  // The frame limit has been reached.
  bool Finished() const { return finished_; }
  std::vector<OutMessage> Messages() const;
  std::vector<Upload> Uploads() const;
  // Remote-control commands answered or dropped, in order of arrival.
  std::vector<std::uint32_t> Commands() const;

  bool WaitFrames(std::int64_t n, std::chrono::milliseconds timeout) const;
  bool WaitMessages(std::size_t n, std::chrono::milliseconds timeout) const;
  bool WaitConnections(int n, std::chrono::milliseconds timeout) const;
  bool WaitFinished(std::chrono::milliseconds timeout) const;

  bool ProgramRunning() const { return running_; }
  bool PoweredOff() const { return off_; }
  // Powers a block on again after Shutdown (the program as at start).
  void PowerOn();

  // Events as text lines (connections, breaks, commands); called on the
  // simulator's threads, so it must be thread-safe. Set before Start.
  std::function<void(const std::string&)> Log;

 private:
  void TcpLoop();
  void UdpLoop();
  void Note(const std::string& line);
  void Notify();

  HostSimConfig cfg_;
  std::unique_ptr<signals::FrameSynthesizer> synth_;
  std::unique_ptr<RemoteService> service_;

  std::uint16_t port_ = 0, udpPort_ = 0, streamPort_ = 0;
  std::atomic<std::int64_t> framesSent_{0};
  std::atomic<int> connections_{0};
  std::atomic<bool> clientConnected_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> running_{true};
  std::atomic<bool> off_{false};
  std::atomic<bool> dropLink_{false};
  std::atomic<bool> stop_{false};
  bool started_ = false;

  mutable std::mutex mu_;  // guards the logs below and the service
  mutable std::condition_variable cv_;
  std::vector<OutMessage> messages_;
  std::vector<Upload> uploads_;
  std::vector<std::uint32_t> commands_;

  struct Sockets;
  std::unique_ptr<Sockets> s_;
  std::thread tcp_, udp_;
};

}  // namespace orb::hostsim
