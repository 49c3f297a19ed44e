// The system's error numbers in the user's words.
#pragma once

#include <string>

namespace orb {

// Russian for the errors a file, folder or lock meets; the system's own text
// for the rest.
std::string OsErrorText(int err);

}  // namespace orb
