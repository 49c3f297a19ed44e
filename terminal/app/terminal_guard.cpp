/*
 * Builds a guard scope whose handler writes the failure's text to the engine's journal; the
 * handler holds the engine by reference, hence the lifetime limit.
 */
#include "terminal/app/terminal_guard.h"

#include "terminal/core/term_engine.h"
#include "terminal/core/term_main_form.h"
#include "widgets/event_guard.h"

namespace orb {

std::unique_ptr<TEventGuardScope> GuardTerminalEvents(TTerminalEngine& engine) {
  return std::make_unique<TEventGuardScope>(TEventGuard{kTerminalTitle, [&engine](const std::string& text) {
                   engine.Journal().ExceptToProtocol(pesNone, petException, "", text);
                 }});
}

}  // namespace orb
