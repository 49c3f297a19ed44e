// Small routines shared by the three programs: the data-module locks by which
// each program kind announces that it holds a database connection, the state
// of the database server, the message boxes through which the programs report
// errors and ask questions, the caret rule of the ordinate edit boxes, index
// helpers, the program's own version and a text helper.
//
// Outside programs are run with ExecAndWait of platform/process.h.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "platform/prompts.h"

namespace orb {

// The program kinds.
enum class TORBPro : std::uint8_t { orbproBDEditor = 0, orbproTerminal = 1, orbproViewer = 2 };

// "orbatlasDMMutex", "ORBTerminalDMMutex", "ORBViewerDMMutex"; "" for any
// other value.
std::string GetDMMutexName(TORBPro kind);
// Which program kinds hold their data-module lock now: bit 1 the editor, 2 the
// terminal, 4 the viewer. Takes no lock.
int GetRunningPrograms();

// Where the database engine runs: in this process (embedded, the default), or
// in a server on Host:Port.
struct TDatabaseServerAddress {
  bool Embedded = true;
  std::string Host;
  int Port = 3050;
  int TimeoutMs = 2000;  // how long a server may take to answer
};

// States of the database server, numbered as service states always were.
constexpr int ServiceStateAbsent = -1;
constexpr int ServiceStateStopped = 1;
constexpr int ServiceStateRunning = 4;

// Embedded: the engine is part of the program, so it counts as installed and
// running (4). Server: running (4) when the host accepts a connection on the
// port within the time-out, stopped (1) when it refuses or does not answer,
// absent (-1) when the host name is empty or unknown or the port is not
// valid. Never raises.
int GetServiceState(const TDatabaseServerAddress& server);
bool IsServiceRunning(const TDatabaseServerAddress& server);    // state 4
bool IsServiceInstalled(const TDatabaseServerAddress& server);  // state other than -1

// An exception text without the address lines the runtime may append: cut at
// the first "\r\nAt", then reduced to its last line; unchanged when there is
// no "\r\nAt".
std::string CutExceptionText(std::string_view text);
// Cut the same way, then reduced to the line before its last line (the cut
// text itself when it is one line); unchanged when there is no "\r\nAt".
std::string CutExceptionTextPrevLine(std::string_view text);

// A box with a warning icon, the caption and the exception's text cut by
// CutExceptionText.
void ShowErrorBox(IUserPrompts& prompts, const std::string& caption, const std::exception& e);
// A box with a warning icon when warning is set, an information icon otherwise.
void ShowMessageBox(IUserPrompts& prompts, const std::string& caption, const std::string& text, bool warning);
// A question with OK and Cancel; true for OK.
bool AskOkCancel(IUserPrompts& prompts, const std::string& caption, const std::string& text);

// The keys that move the caret of an ordinate edit box to its next field:
// , . / < > ? and Б Ю б ю (the same keys in the Russian layout).
bool IsOrdinEditKey(char32_t key);
// The caret after such a key in an edit holding "%4Dкм,%2Dпк+%2Dм": below 7
// → 7 (the picket), 7 to 11 → 12 (the metres), else 0 (the kilometres). Any
// other key leaves the caret where it is; the key itself is passed on.
int OrdinEditKeyPressKMPM(int caret, char32_t key);
// The same for "%4Dкм+%2Dм": below 7 → 7 (the metres), else 0.
int OrdinEditKeyPressKMM(int caret, char32_t key);

// An index limited to a list of count items: 0 for a negative index, the
// index when it is below count, else count - 1; -1 for an empty list.
int ClampIndex(int count, int index);
// True when 0 <= index < count.
bool IsValidIndex(int count, int index);

// The running program's version packed as major·2^24 + minor·2^16 +
// release·2^8 + build (the low byte of each part); 0 until the program has
// set it with SetOwnFileVersion at start.
std::uint32_t OwnFileVersion();
void SetOwnFileVersion(unsigned major, unsigned minor, unsigned release, unsigned build);
std::uint32_t PackFileVersion(unsigned major, unsigned minor, unsigned release, unsigned build);

// S with every occurrence of Sub deleted, again and again until none is left
// (an empty Sub changes nothing).
std::string RemoveAllSubstr(std::string_view s, std::string_view sub);

}  // namespace orb
