/*
 * Holds the program's version as four build-time numbers and finds another program's version by
 * scanning its file for the marker text. OwnVersionText does not read the build macros: it unpacks
 * the number that SetOwnVersionFromBuild stores through SetOwnFileVersion, so that call has to
 * come first.
 */
#include "terminal/core/term_version.h"

#include <fstream>
#include <iterator>

#include "platform/user_messages.h"

#ifndef ORB_VERSION_MAJOR
#define ORB_VERSION_MAJOR 0
#define ORB_VERSION_MINOR 0
#define ORB_VERSION_PATCH 0
#define ORB_VERSION_TWEAK 0
#endif

namespace orb {

// The marker the sibling programs look for; kept in the binary.
extern const char kOrbVersionMarker[];
const char kOrbVersionMarker[] = "ORBVERSION=" ORB_VERSION_TEXT;

TFileVersion OwnBuildVersion() {
  return {ORB_VERSION_MAJOR, ORB_VERSION_MINOR, ORB_VERSION_PATCH, ORB_VERSION_TWEAK};
}

std::string FileVersionText(const TFileVersion& V) {
  return std::to_string(V.Major) + "." + std::to_string(V.Minor) + "." + std::to_string(V.Release) + "." +
         std::to_string(V.Build);
}

std::string OwnVersionText() {
  const std::uint32_t v = OwnFileVersion();
  return FileVersionText({v >> 24, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF});
}

void SetOwnVersionFromBuild() {
  const TFileVersion v = OwnBuildVersion();
  SetOwnFileVersion(v.Major, v.Minor, v.Release, v.Build);
}

std::string GetFileVersionText(const std::string& FileName) {
  std::ifstream f(FileName, std::ios::binary);
  if (!f) return {};
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const std::string key = "ORBVERSION=";
  std::size_t p = bytes.find(key);
  while (p != std::string::npos) {
    std::size_t q = p + key.size();
    // For "ORBVERSION=1.2" and a zero byte, q stands on the '1' and e stops on the zero, giving
    // "1.2"; for "ORBVERSION=1.2-x" e stops on the '-' and the search goes on.
    std::size_t e = q;
    while (e < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[e])) || bytes[e] == '.')) ++e;
    // A marker followed by a version, not the search text itself.
    if (e > q && (e == bytes.size() || bytes[e] == '\0')) return bytes.substr(q, e - q);
    p = bytes.find(key, p + 1);
  }
  return {};
}

}  // namespace orb
