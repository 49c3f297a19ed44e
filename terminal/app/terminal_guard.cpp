#include "terminal/app/terminal_guard.h"

#include "terminal/core/term_engine.h"
#include "widgets/event_guard.h"

namespace orb {

std::unique_ptr<TEventGuardScope> GuardTerminalEvents(TTerminalEngine& engine) {
  return std::make_unique<TEventGuardScope>(TEventGuard{"Терминал ОРБ", [&engine](const std::string& text) {
                   engine.Journal().ExceptToProtocol(pesNone, petException, "", text);
                 }});
}

}  // namespace orb
