// The pages of the manual (help contexts) of the editor's windows: F1 in a
// window opens its own page.
#pragma once

namespace orb {

inline constexpr int kHelpEditorSettings = 22;   // "Настройки"
inline constexpr int kHelpDatabaseChoice = 23;   // "Выбор сервера и файла БД" and the catalogue folder
inline constexpr int kHelpDivisions = 24;        // "Список ШЧ"
inline constexpr int kHelpFindStation = 25;      // "Найти станцию (перегон)"
inline constexpr int kHelpBranchOffset = 26;     // the ordinate shift of a branch
inline constexpr int kHelpSignalPoints = 27;     // the signal-point ordinates and tonal circuits
inline constexpr int kHelpRouteCheck = 28;       // the route check

}  // namespace orb
