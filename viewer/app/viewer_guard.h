// The analysis program's event-loop guard: its caption and its log file.
#pragma once

namespace orb {

class TViewerSettingsFile;

// The program's title: the caption of its boxes.
inline constexpr char kViewerTitle[] = "Программа анализа рельсовых цепей ОРБ АЛС";

// Failures that reach the event loop are shown under the program's title and
// written to the program log of the settings file.
void GuardViewerEvents(const TViewerSettingsFile& file);

}  // namespace orb
