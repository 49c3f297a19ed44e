/*
 * Holds the cells of a small table in which ordinates, or all parameters of a group of tonal
 * circuits, are entered one row per object. The constructor splits the blank-separated lists of
 * the setup into columns, AutoFill derives later rows from the first row or from the preceding
 * circuit, and Accept checks the columns and joins them into lists again. Since a blank separates
 * the items, ordinates lose their inner blanks before they are joined. The setup carries both the
 * input and the accepted result.
 */
#include "editor/core/group_editor.h"

#include <cctype>

#include "model/rail_objects.h"
#include "platform/cp1251.h"
#include "platform/format.h"
#include "platform/string_list.h"

namespace orb {

namespace {

// Only the space character separates items here. Runs of spaces yield no empty items, so a gap in
// a list moves later items up a row.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> r;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    std::size_t j = i;
    while (j < text.size() && text[j] != ' ') ++j;
    if (j > i) r.push_back(text.substr(i, j - i));
    i = j;
  }
  return r;
}

// Blanks inside the text go too, so a masked ordinate such as " 12км+ 345м" becomes the single
// word "12км+345м".
std::string WithoutBlanks(const std::string& s) {
  std::string r;
  for (char c : s)
    if (static_cast<unsigned char>(c) > ' ') r += c;
  return r;
}

bool HasDigit(const std::string& s) {
  for (char c : s)
    if (std::isdigit(static_cast<unsigned char>(c))) return true;
  return false;
}

}  // namespace

TGroupEditorModel::TGroupEditorModel(TGroupEditorSetup& setup) : setup_(setup) {
  int rows = std::max(0, setup_.FloatItemCount);
  cells_.assign(static_cast<std::size_t>(rows), std::vector<std::string>(static_cast<std::size_t>(ColumnCount())));
  auto fill = [&](int col, const std::string& text, bool wholeListOnly) {
    auto items = Split(text);
    // With wholeListOnly a list of the wrong length is ignored altogether: 2 ordinates for 3 rows
    // fill nothing. Otherwise the first 2 rows are filled, and surplus items are dropped.
    if (wholeListOnly && static_cast<int>(items.size()) != rows) return;
    for (int r = 0; r < rows && r < static_cast<int>(items.size()); ++r) cells_[r][col] = items[r];
  };
  fill(ColFixed, setup_.FixedListText, false);
  int ordinates = OrdinateColumn();
  if (!setup_.FloatListText.empty()) {
    // Decimal ordinates with the user's comma (a km notation has its own).
    const bool decimal = setup_.OrdinType == ordntpSCB;
    fill(ordinates, decimal ? UserDecimalText(setup_.FloatListText) : setup_.FloatListText,
         setup_.Mode == TGroupEditorMode::Ordins);
  } else if (setup_.OrdinType != ordntpSCB) {
    // An empty list in a kilometre notation starts every row with the mask's literals, which
    // Accept still counts as not entered.
    for (auto& row : cells_) row[ordinates] = EmptyOrdinateText();
  }
  if (setup_.Mode == TGroupEditorMode::TonalParams) {
    fill(ColName, setup_.TonalNameListText, false);
    fill(ColFreq, setup_.TonalFreqListText, false);
    fill(ColMod, setup_.TonalModListText, false);
  }
}

std::vector<std::string> TGroupEditorModel::Titles() const {
  if (setup_.Mode == TGroupEditorMode::Ordins) return {setup_.FixedCaption, setup_.OrdinsColumnCaption};
  return {setup_.FixedCaption, setup_.TonalNameColumnCaption, setup_.OrdinsColumnCaption,
          setup_.TonalFreqColumnCaption, setup_.TonalModColumnCaption};
}

void TGroupEditorModel::SetCell(int row, int col, const std::string& value) {
  // The fixed column is not editable, and a write to it or outside the table is silently ignored.
  if (row < 0 || row >= RowCount() || col <= ColFixed || col >= ColumnCount()) return;
  cells_[row][col] = value;
}

std::string TGroupEditorModel::BoundsText() const {
  return " Пределы ввода ординат:\r\n от " + setup_.LeftOrdinate + " до " + setup_.RightOrdinate;
}

std::string TGroupEditorModel::EmptyOrdinateText() const {
  switch (setup_.OrdinType) {
    // The masks contain no digit; Accept relies on that to tell an untouched mask from an
    // ordinate.
    case ordntpKMPM: return "    км,  пк+  м";
    case ordntpKMM: return "    км+    м";
    default: return {};
  }
}

void TGroupEditorModel::AutoFill() {
  // Needs tonal mode, a block and at least one row, because row 0 is read as the pattern for the
  // others.
  if (setup_.Mode != TGroupEditorMode::TonalParams || !setup_.Block || cells_.empty()) return;
  const int n = RowCount();
  const bool last = setup_.LastJTCGenerator >= 0;
  const int even = setup_.Block->Params().Even;

  // Names: the number in the pattern steps by 2 along the rows.
  std::string pattern = cells_[0][ColName];
  // A name typed in row 0 is kept and filling starts at row 1. When the name comes from the
  // preceding circuit, row 0 is filled as well.
  int start = 1;
  if (pattern.empty() && last) {
    pattern = setup_.LastJTCName;
    start = 0;
  }
  if (!pattern.empty()) {
    // The search for digits starts at the second byte, so the prefix is never empty. Only the
    // first run of digits counts; what follows it is kept as the suffix.
    std::size_t b = 1;
    while (b < pattern.size() && !std::isdigit(static_cast<unsigned char>(pattern[b]))) ++b;
    std::size_t e = b;
    while (e < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[e]))) ++e;
    int number = e > b ? StrToIntDef(pattern.substr(b, e - b), 0) : 0;
    // A pattern without a positive number leaves the names as they are.
    if (number > 0) {
      std::string prefix = pattern.substr(0, b), suffix = pattern.substr(e);
      std::string up = AnsiUpperCase(prefix);
      bool n1 = up.find("Н") != std::string::npos, ch = up.find("Ч") != std::string::npos;
      // The letter in the prefix and the block's Even decide whether numbers rise or fall. "Н" is
      // tested first and wins if both letters occur; with neither the step is 0 and no name is
      // written.
      int step = even == 1 ? (n1 ? 1 : ch ? -1 : 0) : (n1 ? -1 : ch ? 1 : 0);
      // The first filled row is already one step past the pattern. From "Н5" with Even 1, rows 1
      // and 2 become "Н7" and "Н9"; from "Ч5" they become "Ч3" and "Ч1".
      if (step != 0)
        for (int r = start; r < n; ++r) cells_[r][ColName] = prefix + std::to_string(number + 2 * step * (r - start + 1)) + suffix;
    }
  }

  // Carriers: a generator and the receiver after it share one.
  if (!setup_.FirstGen && last) cells_[0][ColFreq] = std::to_string(setup_.LastJTCFrequency);
  // flag tells whether row r is a generator. If row 0 is one, row 1 copies row 0 and row 3 copies
  // row 2; if not, row 2 copies row 1. Row 2 or row 1 itself keeps its typed carrier.
  bool flag = setup_.FirstGen;
  for (int r = 0; r < n; ++r) {
    if (flag && r + 1 < n) cells_[r + 1][ColFreq] = cells_[r][ColFreq];
    flag = !flag;
  }

  // Modulations: pairs of rows share one; the pairs alternate 8 and 12.
  int m = StrToIntDef(Trim(cells_[0][ColMod]), 0);
  if (last && m <= 0) {
    // Used only when row 0 has no positive modulation. A receiver in row 0 completes the preceding
    // circuit's pair and takes its value; a generator opens a new pair and takes the other one.
    cells_[0][ColMod] = !setup_.FirstGen ? std::to_string(setup_.LastJTCModulation)
                                         : (setup_.LastJTCModulation == 8 ? "12" : "8");
    m = StrToIntDef(Trim(cells_[0][ColMod]), 0);
  }
  if (m > 0) {
    flag = setup_.FirstGen;
    for (int r = 1; r < n; ++r) {
      // The value changes at each generator row. Starting from 8, a generator in row 0 gives 8, 8,
      // 12, 12, 8, and a receiver there gives 8, 12, 12, 8, 8.
      if (!flag) m = m == 8 ? 12 : 8;
      flag = !flag;
      cells_[r][ColMod] = std::to_string(m);
    }
  }
}

bool TGroupEditorModel::Accept(IUserPrompts& prompts) {
  const bool tonal = setup_.Mode == TGroupEditorMode::TonalParams;
  const std::string title = tonal ? "Ввод параметров ТРЦ" : "Ввод ординат";
  // An ordinate cell that holds only the mask's literals is as empty as a
  // blank one: it would be refused later with a vaguer message.
  auto list = [&](int col, bool blanksOut, bool ordinate, const char* message, std::string& out) {
    // The first bad cell shows the message and ends the check; out is assigned only when the whole
    // column passed.
    std::string r;
    for (const auto& row : cells_) {
      std::string v = blanksOut ? WithoutBlanks(row[col]) : row[col];
      if (Trim(v).empty() || (ordinate && !HasDigit(v))) {
        prompts.MessageBox(title, message, TPromptIcon::None, TPromptButtons::Ok);
        return false;
      }
      r += (r.empty() ? "" : " ") + v;
    }
    out = r;
    return true;
  };
  // Decimal ordinates are handed back with points, however they were typed.
  auto stored = [&](const std::string& ordinates) {
    // Reverses the constructor's UserDecimalText; the kilometre notations pass unchanged in both
    // directions.
    return setup_.OrdinType == ordntpSCB ? StoredDecimalText(ordinates) : ordinates;
  };
  std::string names, ordinates, freqs, mods;
  if (!tonal) {
    if (!list(1, true, true, "Не все ординаты введены!", ordinates)) return false;
    setup_.FloatListText = stored(ordinates);
    return true;
  }
  // The checks stop at the first failing column, so only one message appears. The setup is written
  // after all four pass, so a refused table leaves it unchanged.
  if (!list(ColName, false, false, "Не все названия РЦ введены!", names) ||
      !list(ColTonalOrdinate, true, true, "Не все ординаты введены!", ordinates) ||
      !list(ColFreq, false, false, "Не все несущие частоты введены!", freqs) ||
      !list(ColMod, false, false, "Не все частоты модуляции введены!", mods))
    return false;
  setup_.TonalNameListText = names;
  setup_.FloatListText = stored(ordinates);
  setup_.TonalFreqListText = freqs;
  setup_.TonalModListText = mods;
  return true;
}

}  // namespace orb
