// The program's own version (the project's version, set at build time) and
// the versions of the sibling programs, which carry their version as a
// marker text "ORBVERSION=a.b.c.d" in their program file.
#pragma once

#include <cstdint>
#include <string>

namespace orb {

struct TFileVersion {
  unsigned Major = 0, Minor = 0, Release = 0, Build = 0;
};

// The version this program was built with.
TFileVersion OwnBuildVersion();
// "a.b.c.d".
std::string FileVersionText(const TFileVersion& V);
// The version of the running program as text (after SetOwnFileVersion).
std::string OwnVersionText();
// Makes the build version the running program's (OwnFileVersion), so that
// it reaches every record that carries it.
void SetOwnVersionFromBuild();
// The version marker of a program file ("" when the file is missing or has
// no marker).
std::string GetFileVersionText(const std::string& FileName);

}  // namespace orb
