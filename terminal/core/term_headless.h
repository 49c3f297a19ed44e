// The terminal without windows: the engine on the calling thread, linked to
// a measuring computer, recording one capture and printing the journal and a
// summary. The driver of `orbrecorder --headless` (tests, the demo, CI).
//
//   --root DIR         install root (default: ORB_ROOT, else ~/.local/share/orb)
//   --ini FILE         settings file (default: <root>/orbrecorder.ini)
//   --host ADDR:PORT   the measuring computer (default: the settings' IP and Port)
//   --udp-port N       the block's remote control: initialise it first
//   --route none[:KM]  no route, from the ordinate KM (default 0)
//   --route FILE       a route file (*.orbrt)
//   --route db[:NAME]  a route of the install root's database (the first, or NAME)
//   --frames N         stop after N recorded frames (default 100)
//   --seconds S        stop after S seconds at the latest (default 120)
//   --pdv DEVICE       the push-button box on this serial device (turns it on)
//   --ss-port N        the service-system server's port (0: any free one;
//                      default: the settings' PortSS)
//   --quiet            no journal lines, only the summary
//   --help, -h         the usage on the standard output, exit status 0
// Exit status: 0 a trip was recorded, 1 nothing was recorded, 2 bad options
// or the start failed, 3 frames were lost (could not be written: a full disk;
// the trip holds those before and after).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace orb {

int RunHeadless(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err);

// The command line of both ways to run the terminal (--help prints it).
const char* TerminalUsage();

// The summary's lines that scripts read: the trip's folder and the ordinate
// at the stop (km, with a decimal comma) follow these texts.
inline constexpr const char* kHeadlessTripDirLine = "Каталог поездки: ";
inline constexpr const char* kHeadlessStopLine = " Ордината при остановке: ";

// "ADDR:PORT" of --host; false when it is not one.
bool ParseHostOption(const std::string& Value, std::string& Host, std::uint16_t& Port);

// The windowed terminal's options: --host ADDR:PORT (the measuring computer,
// in place of the settings' IP and Port), --udp-port N (the block's
// remote control) and --help. False, with the reason in Err, on any other
// option.
struct TWindowOptions {
  std::string Host;
  std::uint16_t Port = 0;
  int UdpPort = 0;
  bool Help = false;  // --help or -h: the usage is printed, nothing runs
};
bool ParseWindowOptions(const std::vector<std::string>& Args, TWindowOptions& Options, std::ostream& Err);

}  // namespace orb
