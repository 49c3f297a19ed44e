/*
 * Guards and runs the edits that touch a whole branch, together with the text parsing and limit
 * checks they rely on. Each command first tests that lines from the database are shown and that
 * the objects it needs are current, and returns early otherwise. The commands that reload the
 * catalogue call SaveObject before RefreshDisplay, because the refresh finds its way back through
 * the saved keys. The kilometre import does not reload; it compares the lengths held in memory
 * with the stored ones inside one transaction and counts what it wrote.
 */
#include "editor/core/branch_commands.h"

#include <cmath>

#include "branches/branch_lines_catalogue.h"
#include "database/edit_check.h"
#include "database/udtmdlorb.h"
#include "editor/core/catalogue_view.h"
#include "editor/core/db_connection.h"
#include "editor/core/param_editor.h"
#include "editor/core/small_dialogs.h"
#include "model/rail_objects.h"
#include "platform/cp1251.h"
#include "platform/exception.h"
#include "platform/format.h"
#include "platform/ini_file.h"
#include "platform/string_list.h"
#include "platform/user_messages.h"

namespace orb {

namespace {

constexpr char kNoStation[] = "Не выбрана станция для объединения!";
constexpr char kShiftTitle[] = "Сдвиг ординат ветки";
constexpr char kKilometresFilter[] = "CSV-файлы|*.csv|Все файлы|*.*";
// The lock keeps the lengths compared below from being changed by another user before this
// transaction writes its own.
constexpr char sqlSelectDirKilometresLocked[] =
    "select KM_VALUE, KM_LENGTH from KILOMETRES where DIR_KEY = %D for update with lock";

// A null object gives an empty name, so the questions can be built without testing each item
// first.
std::string NameOf(const TRailObject* obj) { return obj ? TrimRight(obj->ObjName()) : std::string(); }

// UTF-16 code units of the given byte order to UTF-8; a lone surrogate
// becomes '?'.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  // A pair is joined into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
  // 0x1F600. An odd byte at the end is ignored, as the loop needs two bytes for a unit.
  std::string out;
  auto unit = [&](std::size_t i) {
    auto b0 = static_cast<unsigned char>(bytes[i]), b1 = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<char32_t>(bigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0);
  };
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t u = unit(i);
    // The second unit is read only when all four bytes of the pair are there; a high surrogate at
    // the very end falls through to the '?' below.
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
      char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        Utf8Append(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    Utf8Append(out, u >= 0xD800 && u < 0xE000 ? U'?' : u);
  }
  return out;
}

}  // namespace

// ---- the offset dialog ----

void TBranchOffsetModel::Show() {
  // With bounds 12.5 and 300 the line can go down by 12.5 and up by 10000 - 300 = 9700. The bounds
  // must be filled in before this call.
  DecreaseLimit = MinBranchOrdin;
  IncreaseLimit = kMaxOrdinate - MaxBranchOrdin;
}

std::string TBranchOffsetModel::BoxText(float value) { return UserDecimalText(FormatPoint("%.3f", {value})); }

// The sign is applied before the check, so one test of both ends serves either direction. With
// bounds 12.5 and 300, a decrease of 20 gives -20, and 12.5 - 20 = -7.5 is below 0, so it is
// refused. The caller takes a zero offset as nothing to do.
void TBranchOffsetModel::Apply(std::string_view input, IUserPrompts& prompts) {
  float offset = static_cast<float>(StrToFloatDefPoint(StoredDecimalText(input), 0));
  if (Decrease) offset = -offset;
  OrdinsOffset = offset;
  if (MinBranchOrdin + offset >= 0 && MaxBranchOrdin + offset <= kMaxOrdinate) return;
  ShowMessageBox(prompts, "Некорректное значение смещения ординаты",
                 FormatPoint("Смещение должно находиться в пределах от 0 до %s км при уменьшении \r\n и от 0 до "
                             "%s км при увеличении ординаты!",
                             {BoxText(DecreaseLimit), BoxText(IncreaseLimit)}),
                 true);
  OrdinsOffset = 0;
}

// ---- the kilometres file ----

bool ReadKilometreLine(std::string_view line, int& number, int& length) {
  // The outputs count only when the result is true: the number may already be set when the length
  // turns out to be unreadable. For "a;b;12;1000" the result is 12 and 1000.
  std::vector<std::string> fields = ParseDelimitedText(line, ';', '"', false);
  return fields.size() > 3 && TryStrToInt(fields[2], number) && TryStrToInt(fields[3], length);
}

// The mark itself is cut off before conversion, otherwise it would become part of the first field
// of the first line.
std::vector<std::string> TextFileLines(std::string_view bytes) {
  std::string text;
  if (bytes.starts_with("\xEF\xBB\xBF"))
    text = bytes.substr(3);
  else if (bytes.starts_with("\xFF\xFE"))
    text = Utf16ToUtf8(bytes.substr(2), false);
  else if (bytes.starts_with("\xFE\xFF"))
    text = Utf16ToUtf8(bytes.substr(2), true);
  else
    text = Cp1251ToUtf8(bytes);
  TStringList lines;
  lines.SetText(text);
  return lines.StringsVector();
}

// ---- the commands ----

std::string SplitBranchQuestion(const TBranchLine& line, const TRailObject& station) {
  // The station ends the first part and begins the second, so its name is given twice. A branch
  // from A to C cut at B reads "A - B" and "B - C". The line must have at least one item.
  const std::string name = NameOf(&station);
  return Format("Вы действительно хотите разбить ветку %S на две:\r\n%S - %S и %S - %S",
                {NameOf(&line), NameOf(line.GetBranchItem(0)), name, name,
                 NameOf(line.GetBranchItem(line.BranchItemsCount() - 1))});
}

bool TBranchCommands::JoinStations() {
  if (!catalogue_.DatabaseLinesShown()) return false;
  TBranchLine* line = branches_.CurrentBranch();
  TStation* first = branches_.CurrentStation();
  if (!line || !first) throw Exception(kNoStation);
  // Key and name are taken now because the search below changes the current station, which is then
  // read again as the second one.
  const int key1 = first->Params().StnKey;
  const std::string name1 = NameOf(first);
  catalogue_.SaveObject(rocStation, first->ObjKey(), LineKey(*line));

  TFindModel find(dm_, branches_);
  find.UseBranchKey = true;
  find.OnlyStn = true;
  find.FindName = dm_.FindFltrName();
  find.WithoutCurrentBranch = true;
  find.SelectButton = true;
  find.FindWithSelect = true;
  // The station cannot be joined with itself, so the search leaves it out, as it does the current
  // branch.
  find.WithoutStation = key1;
  if (!FindStation || !FindStation(find)) return false;

  TStation* second = branches_.CurrentStation();
  if (!second) throw Exception(kNoStation);
  if (!AskOkCancel(prompts_, "Объединение станций",
                   Format("При объединении станция %S будет заменена станцией %S. \r\nВы действительно хотите "
                          "объединить станции?",
                          {NameOf(second), name1})))
    return false;
  // A failed join is told in a box and the catalogue is still read again, so the result is true in
  // that case too: the user was asked and agreed.
  try {
    dm_.JoinStations(key1, second->Params().StnKey, 0);
  } catch (const std::exception& e) {
    ShowErrorBox(prompts_, FailureTitle(e, "Ошибка при объединении станций"), e);
  }
  catalogue_.RefreshDisplay(true, false);
  return true;
}

bool TBranchCommands::SplitBranch() {
  if (!catalogue_.DatabaseLinesShown()) return false;
  TBranchLine* line = branches_.CurrentBranch();
  TStation* station = branches_.CurrentStation();
  // A line of three items or fewer is not offered for splitting; this also ensures that the
  // question finds a first and a last item.
  if (!line || !station || line->BranchItemsCount() <= 3) return false;
  if (!AskOkCancel(prompts_, "Разбиение ветки", SplitBranchQuestion(*line, *station))) return false;
  // The station stays current on the part that keeps the branch's key.
  catalogue_.SaveObject(rocStation, station->ObjKey(), LineKey(*line));
  dm_.SplitBranch(LineKey(*line), station->Params().NodeKey);
  catalogue_.RefreshDisplay(true, false);
  return true;
}

bool TBranchCommands::ShiftOrdinates() {
  if (!catalogue_.DatabaseLinesShown()) return false;
  TBranchLine* line = branches_.CurrentBranch();
  if (!line) return false;
  // The key is copied here because it is still needed after the database is disconnected, for the
  // script and for the saved object.
  const int key = LineKey(*line);
  TBranchOffsetModel offset;
  dm_.GetBranchBoundOrdins(key, offset.MinBranchOrdin, offset.MaxBranchOrdin);
  if (!ShowOffsetDialog || !ShowOffsetDialog(offset) || offset.OrdinsOffset == 0) return false;

  dm_.DisConnect();
  // The script runs only after a copy was made: without a backup handler, or when it returns
  // false, the shift counts as failed and the script is not started.
  bool shifted = MakeBackup && MakeBackup() &&
                 dm_.BranchOrdinsOffset("branch_ordins_offset.sql", SQLDir, LogDir, key, offset.OrdinsOffset);
  if (shifted) {
    ShowMessageBox(prompts_, kShiftTitle, "Сдвиг ординат ветки завершен.", false);
    catalogue_.SaveObject(rocBranch, key, key);
  } else {
    ShowMessageBox(prompts_, kShiftTitle, "Ошибка при сдвиге ординат ветки!", true);
  }
  // Connected again in every case: a refused copy or a failed script must
  // not leave the editor on a closed database that it counts as loaded.
  if (dm_.Connected()) dm_.DisConnect();
  if (Reconnect && Reconnect()) catalogue_.RefreshDisplay(true, false);
  if (UpdateDBCommands) UpdateDBCommands();
  return shifted;
}

int TBranchCommands::LoadKilometres() {
  if (!catalogue_.DatabaseLinesShown()) return -1;
  TBranchLine* line = branches_.CurrentBranch();
  // Only the direction at index 0 is loaded, so a line without directions has nothing to receive
  // the file.
  if (!line || line->NodesDirectionsCount() == 0) return -1;
  auto file = dialogs_.OpenFile("Выбор файла с информацией о километрах", "csv", kKilometresFilter,
                                ProgramDir + "ORBBD");
  if (!file) return -1;
  int counter = 0;
  auto report = [&] {
    if (CloseWait) CloseWait();
    ShowMessageBox(prompts_, "Загрузка километров", Format("Загружено %D километров", {counter}), false);
  };
  // Kilometres another user changed since the line was read, whose length
  // the file would change again: kept, and told after the import.
  std::string kept;
  TNodesDirection* dir = line->GetNodesDirection(0);
  try {
    std::vector<std::string> lines = TextFileLines(ReadWholeFile(*file));
    const int dirKey = dir->Params().DirKey;
    if (ShowWait) ShowWait();
    const std::size_t n = lines.size();
    // One transaction: the direction's stored lengths read under row locks,
    // then every line of the file (a refused one taken back on its own).
    dm_.RunOperation([&] {
      std::vector<std::pair<int, double>> stored;
      try {
        dm_.ForEachFastRecord(SqlFormat(sqlSelectDirKilometresLocked, {dirKey}), [&] {
          stored.emplace_back(dm_.FastFieldByName("KM_VALUE").AsInteger(), dm_.FastFieldByName("KM_LENGTH").AsDouble());
        });
      } catch (const std::exception& e) {
        if (IsLockConflict(e)) throw EObjectLocked(ObjectTitleOf(*dir));
        throw;
      }
      for (std::size_t i = 0; i < n; ++i) {
        int k = 0, l = 0;
        if (!ReadKilometreLine(lines[i], k, l)) continue;
        // Kilometres the direction does not have are passed over: the file changes lengths but
        // adds no kilometres.
        if (dir->KMPresent(k)) {
          TKilometer* shown = nullptr;
          for (int j = 0; j < dir->KilometresCount() && !shown; ++j)
            if (dir->GetKilometer(j)->Params().KMValue == k) shown = dir->GetKilometer(j);
          auto now = std::find_if(stored.begin(), stored.end(), [&](const auto& s) { return s.first == k; });
          // A conflict needs both differences. With 1000 shown, 1010 stored and 990 in the file
          // the stored length is kept; with 1010 in the file, or 1000 still stored, the line is
          // written. The 0.0005 absorbs rounding between float and double.
          if (shown && now != stored.end() && std::fabs(now->second - shown->Params().KMLength) > 0.0005 &&
              std::fabs(now->second - l) > 0.0005) {
            const std::string before = shown->ParamStrings();
            TKilometerParams p = shown->Params();
            p.KMLength = static_cast<float>(now->second);
            // The object in memory takes the stored length, so a second load of the same file sees
            // no foreign change and writes its value.
            shown->SetParams(p);
            shown->ParamsToParamsList();
            const std::string title = ObjectTitleOf(*shown);
            TStringList a, b;
            a.SetCommaText(before);
            b.SetCommaText(shown->ParamStrings());
            // Only parameters whose text changed are listed, by comparing the list before and
            // after the new length.
            for (int r = 0; r < b.Count(); ++r)
              if (!b.Names(r).empty() && a.Values(b.Names(r)) != b.ValueFromIndex(r))
                kept += "\r\n    " + title + ", " + b.Names(r) + ": " + b.ValueFromIndex(r);
          } else {
            ++counter;
            try {
              // Tested before the narrowing cast, which would turn 40000 into -25536 and address
              // another kilometre. The throw is caught just below, so only this line is dropped.
              if (k < -32768 || k > 32767) throw ERangeError("Range check error");
              TKilometerParams km;
              km.KMValue = static_cast<std::int16_t>(k);
              km.KMLength = static_cast<float>(l);
              km.DirKey = dirKey;
              dm_.UpdateKilometer(km, true);
            } catch (const std::exception&) {
              --counter;
            }
          }
        }
        // The share is of lines before this one, so four lines report 0, 25, 50 and 75. Lines that
        // do not parse report nothing.
        if (LoadedPercent) LoadedPercent(static_cast<int>(RoundHalfEven(100.0 * static_cast<double>(i) / n)));
      }
    });
  } catch (...) {
    counter = 0;  // nothing of the file was stored
    report();
    throw;
  }
  report();
  if (!kept.empty())
    prompts_.ShowWarning(kConflictTitle, EEditConflict(ObjectTitleOf(*dir), {}).what() + std::string("\r\nСейчас в БД:") +
                                             kept +
                                             "\r\n\r\nЭти длины из файла не записаны; чтобы записать их поверх "
                                             "сохранённых, загрузите файл ещё раз.");
  return counter;
}

}  // namespace orb
