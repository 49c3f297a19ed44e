// Where the terminal's links report the failures they catch: the terminal's
// event journal (its ExceptToProtocol) behind a callback, so that the links
// do not depend on the journal. The place text says what was being done (a
// phrase in the prepositional case, "запуске сервера многоадресной
// рассылки"); the message is the failure's text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace orb {

// The place of a failure in the journal.
enum TProtocolExceptSource : std::uint8_t {
  pesNone,
  pesStartMeasurings,
  pteStopMeasurings,
  pesCloseSessionBD,
  pesMarkers,
  pesDataProcessing,
  pesSaveDataTC,
  pesSAUTProcessing,
  pesMultiCust,
  pesSS,
  pesOption,
};

// The kind of a failure in the journal.
enum TProtocolExceptType : std::uint8_t { petNormal, petException, petError };

// callback(source, kind, place text, message): the journal's ExceptToProtocol.
using TExceptMessage = std::function<void(TProtocolExceptSource PES, TProtocolExceptType PET,
                                          const std::string& ExcStr1, const std::string& ExcStr2)>;

}  // namespace orb
