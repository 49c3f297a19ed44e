// What the About boxes of the programs say of the build itself: the day it
// was compiled and the licence it is given under.
#pragma once

#include <string>

namespace orb {

inline constexpr const char* kLicenceLine = "Лицензия: GNU GPL, версия 3";

// "Сборка от dd.mm.yyyy": the day this build was compiled.
std::string BuildDateLine();

}  // namespace orb
