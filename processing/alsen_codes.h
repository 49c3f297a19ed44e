// The АЛС-ЕН code table: what an 8-bit АЛС-ЕН code means on the line for one
// of three line types (sign of the speed limit, free block sections, the
// permitted speeds). Constant data, shared by the terminal's live evaluation
// and the trip analysis.
#pragma once

#include <array>
#include <string>

namespace orb {

enum class TALSENTable { entblMoscowSPB = 0, entblAdlerAlpika = 1, entblAdlerSochi = 2 };

inline constexpr int kALSENTableColumns = 9;
using TALSENCodeRow = std::array<std::string, kALSENTableColumns>;

// The line type's name as the operator sees it ("Москва - СПб", ...).
std::string ALSENTableName(TALSENTable table);

// The row of a code 0..255 (column 0 sign, 1 free blocks, 2..7 speeds, 8 the
// speeds joined). Codes outside 0..255 give an empty row.
const TALSENCodeRow& ALSENCodeRow(TALSENTable table, int code);

// The line type used where none is given explicitly. Each program holds its
// own (the analysis sets it from its settings; a new ALS-EN detector resets it
// to Moscow - SPb). Main thread only.
TALSENTable ALSENDefaultTable();
void SetALSENDefaultTable(TALSENTable table);

// Texts of a code (0..255; -1 no code, -2 noise, other negative values empty).
std::string ALSENCodeHighText(int code);
std::string ALSENCodeLowText(int code);
bool ALSENCodeValid(int code);
std::string ALSENCodeSignText(int code, TALSENTable table = ALSENDefaultTable());
std::string ALSENCodeBlocksText(int code, TALSENTable table = ALSENDefaultTable());
// Type 1..6: one of the six speeds; any other Type: the speeds joined. Line
// types other than Moscow - SPb have one speed text and always give it.
std::string ALSENCodeSpeedText(int code, int type, TALSENTable table = ALSENDefaultTable());

}  // namespace orb
