// Small routines of the terminal's forms: parsing of a typed number with a
// warning box, a unique file name, the rounding of chart scales and the
// key-press filters of numeric edit fields (pure functions: the Qt key
// filter of widgets/ applies them to the fields). The program's own version
// and RemoveAllSubstr are in platform/user_messages.h, the rounding of
// chart scales (RoundUpScale) in terminal/core/tab_common.h.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/format.h"
#include "platform/prompts.h"

namespace orb {

// The format settings of the terminal's screen texts: ',' as the decimal
// separator.
const TFormatSettings& CommaFormat();

// The warning of EditTextToFloat.
inline constexpr const char* kInvalidFieldValueText = "В одно из полей введено недопустимое значение!";

// FileName itself when no such file exists; else, with Base = FileName
// without its last length(Ext) characters, the first Base + "(n)" + Ext
// (n = 1, 2, ...) that does not exist. A relative name is looked up in the
// current folder. (Base is cut by the length of Ext also when the name does
// not end with Ext.)
std::string MakeUniqueFileName(const std::string& FileName, const std::string& Ext);

// The number typed in a field, with ',' as the decimal separator. An empty
// text: 0 and Error := true, no message. A second ',' or a text that is not a
// number: the warning kInvalidFieldValueText titled Caption (after focus()
// gave the field the focus, when set), 0 and Error := true. Otherwise the
// number, and Error keeps its value, so one flag can collect a series of
// fields.
double EditTextToFloat(std::string_view Text, bool& Error, const std::string& Caption, IUserPrompts& Prompts,
                       const std::function<void()>& Focus = {});

// Key filters: the typed character in, the character to insert out; 0
// swallows the key. Text is the field's text (UTF-8) and Caret the caret's
// position in characters.
inline constexpr char32_t kBackspaceKey = 8;
// Swallows every key (a read-only field).
char32_t DiscardKey(char32_t Key);
// Backspace and the digits.
char32_t FilterIntKey(char32_t Key);
// , . / < > ? Б Ю б ю (the keys of ',' and '.' in both layouts) become ','.
char32_t MapDecimalKey(char32_t Key);
// MapDecimalKey, then backspace, digits and one ',' that is neither first nor
// at the caret position 0.
char32_t FilterFloatKey(char32_t Key, std::string_view Text, int Caret);
// The same, and a '-' at the caret position 0 when the text has none yet.
char32_t FilterSignedFloatKey(char32_t Key, std::string_view Text, int Caret);

}  // namespace orb
