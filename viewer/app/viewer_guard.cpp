/*
 * Installs the event guard; its callback keeps file by reference, so file must outlive it.
 */
#include "viewer/app/viewer_guard.h"

#include "viewer/core/viewer_settings.h"
#include "widgets/event_guard.h"

namespace orb {

void GuardViewerEvents(const TViewerSettingsFile& file) {
  SetEventGuard({kViewerTitle, [&file](const std::string& text) { file.WriteLog("Ошибка: " + text); }});
}

}  // namespace orb
