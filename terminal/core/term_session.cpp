/*
 * Makes the identifier, time text and file name of a session and saves a branch as its file. The
 * branch itself carries the session type while it is written, so the caller's object changes
 * during the save.
 */
#include "terminal/core/term_session.h"

#include <cstdio>

#include "links/orb_raw_files.h"
#include "model/rail_objects_branch.h"
#include "platform/component_stream.h"
#include "platform/file_operations.h"

namespace orb {

std::string NewSessionGUIDText() {
  const TGUID g = NewTripGUID();
  // The text takes 38 characters with braces and hyphens, plus the closing zero.
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.D1, unsigned{g.D2},
                unsigned{g.D3}, unsigned{g.D4[0]}, unsigned{g.D4[1]}, unsigned{g.D4[2]}, unsigned{g.D4[3]},
                unsigned{g.D4[4]}, unsigned{g.D4[5]}, unsigned{g.D4[6]}, unsigned{g.D4[7]});
  return text;
}

std::string SessionTimeText(TDateTime Time) { return FormatDateTime("dd.mm.yyyy hh:nn:ss", Time); }

std::string SessionFileName(const TBranchLine& Branch, const std::string& Folder) {
  return JoinPath(Folder, ReplaceBadFileChars(Branch.ObjName()) + ".orbsn");
}

std::string SaveSessionFile(TBranchLine& Branch, const std::string& Folder, bool StaySession) {
  const TBranchType type = Branch.BranchType();
  const std::string name = SessionFileName(Branch, Folder);
  // Type and parameter list change together, so the list never keeps the former type.
  auto setType = [&](TBranchType t) {
    Branch.SetBranchType(t);
    Branch.ParamsToParamsList();
  };
  setType(brtpSession);
  try {
    WriteComponentToTextFile(&Branch, name);
  } catch (...) {
    // With StaySession the branch remains a session even when writing failed.
    if (!StaySession) setType(type);
    throw;
  }
  if (!StaySession) setType(type);
  return name;
}

}  // namespace orb
