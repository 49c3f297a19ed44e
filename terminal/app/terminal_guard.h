// The terminal's event-loop guard: its caption and its journal.
#pragma once

#include <memory>

#include "widgets/event_guard.h"

namespace orb {

class TTerminalEngine;

// Failures that reach the event loop are shown under the terminal's title and
// written to its journal, while the returned scope lives (not longer than
// the engine).
[[nodiscard]] std::unique_ptr<TEventGuardScope> GuardTerminalEvents(TTerminalEngine& engine);

}  // namespace orb
