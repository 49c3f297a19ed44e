/*
 * Announces and reads which program kinds are running, probes the database server over TCP, and
 * holds the text, message box, caret, index and version helpers the programs share. Lock names
 * come from one function, so a program taking its lock and another looking for it agree on the
 * string. The server probe resolves the host, then tries its addresses in turn against one common
 * deadline, and the two yes/no queries each run a fresh probe. Apart from the packed version
 * number, nothing is kept between calls.
 */
#include "platform/user_messages.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>

#include "platform/named_lock.h"

namespace orb {

// The strings are a contract between separate processes: if one program is built with another
// spelling, GetRunningPrograms of the others no longer sees it.
std::string GetDMMutexName(TORBPro kind) {
  switch (kind) {
    case TORBPro::orbproBDEditor:
      return "orbatlasDMMutex";
    case TORBPro::orbproTerminal:
      return "ORBTerminalDMMutex";
    case TORBPro::orbproViewer:
      return "ORBViewerDMMutex";
  }
  return {};
}

int GetRunningPrograms() {
  // Each kind sets the bit of its enum value, so with the terminal (1) and the viewer (2) held the
  // result is 2 | 4 = 6. Renumbering TORBPro would change the mask.
  int result = 0;
  const TORBPro kinds[] = {TORBPro::orbproBDEditor, TORBPro::orbproTerminal, TORBPro::orbproViewer};
  for (TORBPro kind : kinds) {
    // The try stands inside the loop so that a failed check leaves just its own bit clear and the
    // remaining kinds are still tested.
    try {
      if (TNamedLock::IsHeld(GetDMMutexName(kind))) result |= 1 << static_cast<int>(kind);
    } catch (const std::exception&) {
    }
  }
  return result;
}

namespace {

// True when a connection to the address is accepted before the deadline.
bool Answers(const addrinfo* ai, std::chrono::steady_clock::time_point deadline) {
  // Non-blocking, so that connect returns at once with EINPROGRESS and the waiting is done by
  // poll, which can be bounded by the deadline.
  int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
  if (fd < 0) return false;
  bool ok = false;
  if (::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) {
    ok = true;
  } else if (errno == EINPROGRESS) {
    for (;;) {
      // Worked out anew on each pass, so a signal that interrupts poll (EINTR) does not lengthen
      // the total wait.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      struct pollfd p {fd, POLLOUT, 0};
      // A negative time-out would make poll wait without end, hence the floor of 0; past the
      // deadline the socket is still looked at once.
      int r = ::poll(&p, 1, static_cast<int>(std::max<long long>(0, left.count())));
      if (r < 0 && errno == EINTR) continue;
      if (r > 0) {
        // poll also reports the socket ready when the connection was refused; SO_ERROR tells the
        // two outcomes apart, 0 meaning connected.
        int err = 0;
        socklen_t len = sizeof err;
        ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
      }
      break;
    }
  }
  ::close(fd);
  return ok;
}

}  // namespace

int GetServiceState(const TDatabaseServerAddress& server) {
  if (server.Embedded) return ServiceStateRunning;
  if (server.Host.empty() || server.Port <= 0 || server.Port > 65535) return ServiceStateAbsent;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* list = nullptr;
  std::string port = std::to_string(server.Port);
  if (::getaddrinfo(server.Host.c_str(), port.c_str(), &hints, &list) != 0 || !list) return ServiceStateAbsent;
  // The deadline is shared by all addresses of the host: with 2000 ms and a first address that
  // takes 1500, the second has 500 left. The name lookup above is done before the clock starts.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, server.TimeoutMs));
  bool running = false;
  for (const addrinfo* ai = list; ai && !running; ai = ai->ai_next) running = Answers(ai, deadline);
  ::freeaddrinfo(list);
  return running ? ServiceStateRunning : ServiceStateStopped;
}

bool IsServiceRunning(const TDatabaseServerAddress& server) { return GetServiceState(server) == ServiceStateRunning; }

bool IsServiceInstalled(const TDatabaseServerAddress& server) { return GetServiceState(server) != ServiceStateAbsent; }

namespace {

constexpr std::string_view kAddressMark = "\r\nAt";

// Text before the line break that ends the last-but-one line; npos when the
// text is one line.
std::size_t LastBreak(std::string_view s) { return s.rfind('\n'); }

// Drops the line break at lf, whether "\n" or "\r\n". Without removing the '\r' it would stay at
// the end of the returned line.
std::string_view WithoutBreak(std::string_view s, std::size_t lf) {
  std::string_view before = s.substr(0, lf);
  if (!before.empty() && before.back() == '\r') before.remove_suffix(1);
  return before;
}

}  // namespace

std::string CutExceptionText(std::string_view text) {
  auto p = text.find(kAddressMark);
  if (p == std::string_view::npos) return std::string(text);
  // "A\r\nB\r\nAt 1" is cut to "A\r\nB", and the part after the last '\n' gives "B".
  std::string_view cut = text.substr(0, p);
  auto lf = LastBreak(cut);
  return std::string(lf == std::string_view::npos ? cut : cut.substr(lf + 1));
}

std::string CutExceptionTextPrevLine(std::string_view text) {
  auto p = text.find(kAddressMark);
  if (p == std::string_view::npos) return std::string(text);
  std::string_view cut = text.substr(0, p);
  auto lf = LastBreak(cut);
  if (lf == std::string_view::npos) return std::string(cut);
  // Taking the last break off first makes the next search find the start of the previous line:
  // "A\r\nB\r\nC\r\nAt 1" gives "B".
  std::string_view before = WithoutBreak(cut, lf);
  auto lf2 = LastBreak(before);
  return std::string(lf2 == std::string_view::npos ? before : before.substr(lf2 + 1));
}

void ShowErrorBox(IUserPrompts& prompts, const std::string& caption, const std::exception& e) {
  prompts.MessageBox(caption, CutExceptionText(e.what()), TPromptIcon::Warning, TPromptButtons::Ok);
}

void ShowMessageBox(IUserPrompts& prompts, const std::string& caption, const std::string& text, bool warning) {
  prompts.MessageBox(caption, text, warning ? TPromptIcon::Warning : TPromptIcon::Information, TPromptButtons::Ok);
}

bool AskOkCancel(IUserPrompts& prompts, const std::string& caption, const std::string& text) {
  return prompts.MessageBox(caption, text, TPromptIcon::Question, TPromptButtons::OkCancel) == TPromptResult::Ok;
}

bool IsOrdinEditKey(char32_t key) {
  switch (key) {
    case U',':
    case U'.':
    case U'/':
    case U'<':
    case U'>':
    case U'?':
    case U'Б':
    case U'Ю':
    case U'б':
    case U'ю':
      return true;
    default:
      return false;
  }
}

// The stops are character positions: four digits and "км," fill 0 to 6, two digits and "пк+" fill
// 7 to 11. Repeated keys thus cycle 0, 7, 12, 0.
int OrdinEditKeyPressKMPM(int caret, char32_t key) {
  if (!IsOrdinEditKey(key)) return caret;
  if (caret < 7) return 7;
  if (caret <= 11) return 12;
  return 0;
}

int OrdinEditKeyPressKMM(int caret, char32_t key) {
  if (!IsOrdinEditKey(key)) return caret;
  return caret < 7 ? 7 : 0;
}

int ClampIndex(int count, int index) {
  // Tested first, because an empty list has no index to clamp to; callers must be ready for -1.
  if (count <= 0) return -1;
  if (index < 0) return 0;
  return index < count ? index : count - 1;
}

bool IsValidIndex(int count, int index) { return index >= 0 && index < count; }

namespace {
std::atomic<std::uint32_t> ownVersion{0};
}

std::uint32_t PackFileVersion(unsigned major, unsigned minor, unsigned release, unsigned build) {
  return ((major & 0xFFu) << 24) | ((minor & 0xFFu) << 16) | ((release & 0xFFu) << 8) | (build & 0xFFu);
}

std::uint32_t OwnFileVersion() { return ownVersion.load(); }

void SetOwnFileVersion(unsigned major, unsigned minor, unsigned release, unsigned build) {
  ownVersion.store(PackFileVersion(major, minor, release, build));
}

std::string RemoveAllSubstr(std::string_view s, std::string_view sub) {
  std::string out(s);
  // An empty string is found at position 0 every time and erasing it removes nothing, so the loop
  // below would not end.
  if (sub.empty()) return out;
  // The search restarts at the beginning because an erasure can join a new occurrence: "aabb"
  // without "ab" becomes "ab", then "".
  for (auto p = out.find(sub); p != std::string::npos; p = out.find(sub)) out.erase(p, sub.size());
  return out;
}

}  // namespace orb
