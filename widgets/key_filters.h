// Key-press filters of edit fields: a pure filter function (for example the
// numeric filters of terminal/core/terminal_helpers.h) applied to a QLineEdit.
//
//   InstallKeyFilter(ui->edLength, FilterFloatKey);   // "12.5" types as "12,5"
//   InstallKeyFilter(ui->edCount, [](char32_t k, std::string_view, int) { return FilterIntKey(k); });
#pragma once

#include <functional>
#include <string_view>

class QLineEdit;

namespace orb {

// The typed character, the field's text (UTF-8) and the caret position in
// characters in; the character to insert out, 0 to swallow the key.
using TKeyFilterFn = std::function<char32_t(char32_t key, std::string_view text, int caret)>;

// The filter lives as a child of the field. Keys without text (arrows,
// Delete, shortcuts) and control characters other than backspace (8) pass
// unfiltered.
void InstallKeyFilter(QLineEdit* edit, TKeyFilterFn filter);

}  // namespace orb
