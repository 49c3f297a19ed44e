// The commands of "Редактирование" that change a branch as a whole:
// "Объединить со станцией" (a station of another branch becomes the current
// station), "Разбить ветку" (the branch cut in two at the current station),
// "Сдвиг ординат ветки" (every ordinate of the line moved by one distance,
// through a script run on a disconnected database after a copy of its file)
// and "Загрузить километры" (the lengths of the first direction's kilometres
// read from a CSV file). The stored procedures do the work; the catalogue is
// reloaded with the remembered object afterwards.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/prompts.h"

namespace orb {

class TdtmdlORB;
class TORBBranches;
class TCatalogueController;
class TBranchLine;
class TRailObject;
class TFindModel;
class IFileDialogs;

// "Сдвиг ординат всех объектов ветки": the bounds of the line, the limits
// of the shift and the signed offset chosen.
class TBranchOffsetModel {
 public:
  static constexpr int kInputMaxLength = 9;
  static constexpr float kMaxOrdinate = 10000;

  float MinBranchOrdin = 0;
  float MaxBranchOrdin = 0;
  float DecreaseLimit = 0;
  float IncreaseLimit = 0;
  // Item 0 "Уменьшить ординаты на" (true) or 1 "Увеличить ординаты  на".
  bool Decrease = true;
  float OrdinsOffset = 0;

  // On showing: the limits from the bounds.
  void Show();
  // A box's text: "%.3f" with the user's comma.
  static std::string BoxText(float value);
  // "Применить": the input read as a decimal number, with the comma or a
  // point (0 when unreadable), negated for a decrease. An offset beyond the limits is refused with a warning and
  // becomes 0. The dialog closes with OK either way.
  void Apply(std::string_view input, IUserPrompts& prompts);
};

// Fields of a kilometres line: split at ';' and at blanks or control
// characters outside double quotes; a ';' at the end adds an empty field.
// K (the third field) and L (the fourth) when the line has more than three
// fields and both are integers.
bool ReadKilometreLine(std::string_view line, int& number, int& length);
// The lines of a text file as UTF-8: a byte-order mark chooses UTF-8 or
// UTF-16 (either byte order); without one the text is code page 1251.
std::vector<std::string> TextFileLines(std::string_view bytes);

// The question of "Разбить ветку" at a station of the line.
std::string SplitBranchQuestion(const TBranchLine& line, const TRailObject& station);

class TBranchCommands {
 public:
  TBranchCommands(TdtmdlORB& dm, TORBBranches& branches, TCatalogueController& catalogue, IUserPrompts& prompts,
                  IFileDialogs& dialogs)
      : dm_(dm), branches_(branches), catalogue_(catalogue), prompts_(prompts), dialogs_(dialogs) {}

  std::string SQLDir, LogDir, ProgramDir;

  // ---- the window's side ----
  // The station search, shown modally; true for OK.
  std::function<bool(TFindModel&)> FindStation;
  // The offset dialog, shown modally; true for OK.
  std::function<bool(TBranchOffsetModel&)> ShowOffsetDialog;
  // A copy of the database file before the shift; true when it exists.
  std::function<bool()> MakeBackup;
  // Connects again as at start; true when connected.
  std::function<bool()> Reconnect;
  std::function<void()> UpdateDBCommands;
  std::function<void()> ShowWait, CloseWait;
  std::function<void(int percent)> LoadedPercent;

  // "Объединить со станцией": false when nothing was asked. Without a
  // current station an Exception "Не выбрана станция для объединения!".
  bool JoinStations();
  // "Разбить ветку": true when split; a database error is passed on.
  bool SplitBranch();
  // "Сдвиг ординат ветки": true when shifted.
  bool ShiftOrdinates();
  // "Загрузить километры": the kilometres written, -1 when no file was chosen.
  int LoadKilometres();

 private:
  TdtmdlORB& dm_;
  TORBBranches& branches_;
  TCatalogueController& catalogue_;
  IUserPrompts& prompts_;
  IFileDialogs& dialogs_;
};

}  // namespace orb
