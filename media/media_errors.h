// Failures of the markers, sound and trip-file services.
#pragma once

#include "platform/exception.h"

namespace orb {

// The program log could not be prepared.
class EGlobalLogError : public Exception {
 public:
  using Exception::Exception;
};

// A CSV table rejected a row, or its file could not be read or written.
class ECSVError : public Exception {
 public:
  using Exception::Exception;
};

// A WAVE file could not be opened, is not of a supported format or is damaged.
class EWaveFileError : public Exception {
 public:
  using Exception::Exception;
};

// A sound device failed (opening, buffers, waiting for data, the mixer).
class ESoundError : public Exception {
 public:
  using Exception::Exception;
};

// An operation on the operator markers of a trip failed.
class EMarkersError : public Exception {
 public:
  using Exception::Exception;
};

// A trip archive run failed: a folder could not be read or made, a file could
// not be copied, or the archive could not be written.
class EORBArchiveError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace orb
