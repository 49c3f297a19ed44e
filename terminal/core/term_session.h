// The trip session: the route a capture travels, kept as a session file.
// At the start of a capture the chosen route becomes a session (a new GUID,
// the start time, the trip directory) saved into the trip's "ORBResults"
// folder; at the stop it is saved with its block results and finish time as
// "<trip directory>/<name>.orbsn", the file a later continuation of the trip
// loads. Both times are written "dd.mm.yyyy hh:nn:ss".
#pragma once

#include <string>

#include "platform/datetime.h"

namespace orb {

class TBranchLine;

// A new random identifier as text: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string NewSessionGUIDText();

// The session's time text.
std::string SessionTimeText(TDateTime Time);

// The session file of a branch in a folder: "<folder>/<branch name>.orbsn".
std::string SessionFileName(const TBranchLine& Branch, const std::string& Folder);

// Saves the branch as a session file (text component stream) in the folder;
// its type is a session while it is written and, unless StaySession, goes
// back afterwards. The file's name.
std::string SaveSessionFile(TBranchLine& Branch, const std::string& Folder, bool StaySession = false);

}  // namespace orb
