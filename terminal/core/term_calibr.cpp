/*
 * Keeps the calibration coefficients of two channels in a table backed by a folder of files. Each
 * change through SetCoeff rewrites the temporary file, and ReSave later renames that file after
 * its own modification time, both at construction (a file left by an earlier session) and at
 * destruction. SelectFile loads a named file, else the last dated one in the list, else the
 * defaults. fileName_ follows the table through these steps, and list_ mirrors the folder as of
 * the last RefreshList.
 */
#include "terminal/core/term_calibr.h"

#include <fcntl.h>
#include <stdio.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/exception.h"
#include "links/svc_conn.h"
#include "platform/file_operations.h"
#include "platform/format.h"

namespace orb {

namespace {

// The position here is the Index used throughout: the groups, the defaults and the range limits
// follow the same order, so a row moved in one must move in all. The texts also become the row
// names in the saved files.
const char* const kNamesSuffix[kCalibrRowsPerChannel] = {"25",   "50",   "75",   "175",   "420",   "480",
                                                         "580",  "720",  "780",  "4545",  "5000",  "5555",
                                                         "13060", "19622", "23256", "27000", "30978"};

// Rows 0 to 2, 3, 4 to 11 and 12 to 16 form the four groups; LargestValue splits at the same 12.
const char* GroupOf(int Index) {
  if (Index < 3) return "АЛСН";
  if (Index == 3) return "АЛС-ЕН";
  if (Index < 12) return "ТРЦ";
  return "САУТ";
}

// The first index is the channel, the second the row. Row 3 and rows 12 to 16 have the same
// default in both channels.
const double kDefaults[2][kCalibrRowsPerChannel] = {
    {396.0968892646684, 772.3118077574487, 1139.2473353312532, 2084.9999777298945, 3811.18142412155,
     4217.62207975152, 4768.40986262782, 5362.22499079724, 5567.09944079995, 7720.26231152174, 7823.95825424045,
     7957.17580549059, 5550, 7248, 6471, 7507, 5763},
    {401.344987471306, 779.569938392633, 1155.37638683211, 2084.9999777298945, 3882.8885089218, 4287.84017938197,
     4841.98148396392, 5451.50123088106, 5642.02341885288, 7899.03858005818, 8049.64534391382, 8182.87046532205,
     5550, 7248, 6471, 7507, 5763}};

double Limit(double v) { return std::clamp(v, 1.0, std::numeric_limits<double>::max()); }

// The largest value of a row: 1/k of the smallest coefficient for АЛСН,
// АЛС-ЕН and ТРЦ, k itself for САУТ.
double LargestValue(int Index) { return Index < 12 ? 1 / kCalibrationMin : kSAUTCalibrationMax; }

// Renames without replacing an existing target; false when the target exists
// or the rename fails.
bool RenameNoReplace(const std::string& from, const std::string& to) {
  // The kernel tests for the target and renames in one step, so a file created in between can't be
  // overwritten.
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

}  // namespace

TORBCalibr::TORBCalibr(std::string Dir)
    : table_({"Имя", "Канал", "Группа", "Сигнал", "Значение", "Дата", "Источник"}), dir_(std::move(Dir)) {
  // The table is filled first, so the coefficients can be read even before a file is selected.
  SetDefault();
  if (DirectoryExists(dir_)) {
    ReSave();
  } else if (!ForceDirectories(dir_)) {
    throw Exception("не удалось создать каталог \"" + dir_ + "\"");
  }
}

TORBCalibr::~TORBCalibr() {
  try {
    // An exception leaving a destructor would end the program, so a failed rename or listing is
    // dropped here.
    ReSave();
  } catch (...) {
  }
}

std::string TORBCalibr::SourceText() const { return source_ == clbrsrcSOORB ? "СО-ОРБ" : "Оператор ОРБ"; }

std::string TORBCalibr::CalibrPath(const std::string& Name) const { return JoinPath(dir_, Name); }

// Rows go in channel by channel, 34 in all, and RowOf must count the same way. Channel 1 with row
// 4 gives "Kpk2_420", "ПК2", "ТРЦ", "420 Гц". The change stays in memory until SaveTemp writes it.
void TORBCalibr::SetDefault() {
  table_.ClearRows();
  const TDateTime now = CurrentTime();
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < kCalibrRowsPerChannel; ++i)
      table_.AddRow({std::string("Kpk") + std::to_string(c + 1) + "_" + kNamesSuffix[i], c == 0 ? "ПК1" : "ПК2",
                     GroupOf(i), std::string(i == 3 ? "175" : kNamesSuffix[i]) + " Гц",
                     TCSVValue(kDefaults[c][i]), TCSVValue(now), SourceText()});
  if (OnSetDefault) OnSetDefault();
}

double TORBCalibr::GetCoeff(std::uint8_t Channel, std::uint8_t Index) const {
  // Limited on reading too, because the cell's text may come from a file and not from SetCoeff.
  return Limit(table_.GetCellByName("Значение", RowOf(Channel, Index)).AsFloat());
}

void TORBCalibr::SetCoeff(std::uint8_t Channel, std::uint8_t Index, double Value) {
  const int row = RowOf(Channel, Index);
  table_.SetCellByName("Значение", row, TCSVCell(Limit(Value)));
  table_.SetCellByName("Дата", row, TCSVCell(CurrentTime()));
  table_.SetCellByName("Источник", row, TCSVCell(SourceText()));
  SaveTemp();
}

TCSVCell TORBCalibr::GetCell(int Column, std::uint8_t Channel, std::uint8_t Index) const {
  return table_.GetCell(Column, RowOf(Channel, Index));
}

void TORBCalibr::SaveTemp() {
  // Changing a loaded dated file moves the table over to the temporary name, so the dated file
  // keeps its contents. The list is read again only at that switch, since later saves rewrite the
  // same name.
  const bool changed = fileName_ != kCalibrTempName;
  fileName_ = kCalibrTempName;
  table_.SaveToFile(CalibrPath(fileName_));
  if (changed) RefreshList();
  if (OnChangeTempFile) OnChangeTempFile();
}

bool TORBCalibr::TempExists() const { return FileExists(CalibrPath(kCalibrTempName)); }

TORBCalibr::TTempState TORBCalibr::KeepTemp() const {
  TTempState kept;
  const std::string path = CalibrPath(kCalibrTempName);
  // The empty state returned for a missing file makes RestoreTemp delete whatever temporary file
  // exists by then.
  if (!FileExists(path)) return kept;
  std::ifstream in(path, std::ios::binary);
  kept.Bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Reaching the end of the file is the normal way out; a file that could not be opened fails
  // without the end mark and raises.
  if (!in && !in.eof()) throw Exception("не удалось прочитать файл \"" + path + "\"");
  std::error_code ec;
  kept.Time = std::filesystem::last_write_time(path, ec);
  kept.Exists = true;
  return kept;
}

void TORBCalibr::RestoreTemp(const TTempState& Kept) {
  const std::string path = CalibrPath(kCalibrTempName);
  std::error_code ec;
  if (!Kept.Exists) {
    // Removing a file that is already gone sets no error, so restoring an absent state twice is
    // harmless.
    std::filesystem::remove(path, ec);
    if (ec) throw Exception("не удалось удалить файл \"" + path + "\": " + ec.message());
  } else {
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(Kept.Bytes.data(), static_cast<std::streamsize>(Kept.Bytes.size()));
      if (!out.flush()) throw Exception("не удалось записать файл \"" + path + "\"");
    }
    // Set after the stream has closed, because writing moves the time forward, and ReSave takes
    // the file's dated name from it.
    std::filesystem::last_write_time(path, Kept.Time, ec);
  }
  RefreshList();
}

void TORBCalibr::RefreshList() {
  list_.clear();
  // The folder itself, none of its subfolders.
  ForEachFileEvent(dir_, "*.orbclbr", wfTopFolder | wfNoSubfolders, *this, &TORBCalibr::AddListFile);
  if (OnRefreshList) OnRefreshList();
}

bool TORBCalibr::ReSave() {
  const bool temp = TempExists();
  if (temp) {
    // The name puts the year first and has fixed-width fields, so sorting the names as text sorts
    // them by time. The time part uses hyphens in place of colons.
    const std::string name = FormatDateTime("yyyy.mm.dd hh-nn-ss", GetFileDateTime(CalibrPath(kCalibrTempName))) +
                             kCalibrExt;
    // A taken name is never replaced: the temporary file then waits for the
    // next session's end.
    if (RenameNoReplace(CalibrPath(kCalibrTempName), CalibrPath(name))) fileName_ = name;
  }
  RefreshList();
  // Tells whether a temporary file was there, not whether the rename worked.
  return temp;
}

void TORBCalibr::LoadTable(const std::string& Name) {
  table_.LoadFromFile(CalibrPath(Name));
  // A number outside its row's range is read as the row's default (the
  // table's text too, so that a save never writes it back); each is reported
  // once. A text that is no number stays: reading it raises (GetCoeff).
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < kCalibrRowsPerChannel; ++i) {
      const int row = RowOf(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(i));
      // A file with fewer rows than expected is accepted; the missing ones are passed over.
      if (row >= table_.RowCount()) continue;
      const std::string text = table_.GetCellByName("Значение", row).CellValue;
      double v = 0;
      // A value of 0.5 in row 0 of the first channel becomes 396.0968892646684, where Limit alone
      // would have made it 1. Infinity is replaced as well.
      if (!TryStrToFloat(text, v, CommaFormatSettings()) || (std::isfinite(v) && v >= 1 && v <= LargestValue(i)))
        continue;
      table_.SetCellByName("Значение", row, TCSVCell(kDefaults[c][i]));
      const std::string cell = std::string("Kpk") + std::to_string(c + 1) + "_" + kNamesSuffix[i];
      // The key includes the text, so loading the same file again stays silent, while a different
      // bad value in the same cell is reported.
      if (!reported_.insert(Name + "/" + cell + "/" + text).second) continue;
      if (OnOutOfRange) OnOutOfRange(cell);
    }
}

int TORBCalibr::SelectFile(const std::string& FileName) {
  fileName_ = FileName;
  if (!FileName.empty() && FileExists(CalibrPath(FileName))) {
    LoadTable(FileName);
  } else {
    RefreshList();
    // The newest dated file; the temporary file is not a calibration of its own.
    std::string newest;
    // The last match wins, so this relies on list_ running from the oldest name to the newest.
    for (const auto& n : list_)
      if (n != kCalibrTempName) newest = n;
    if (!newest.empty()) {
      fileName_ = newest;
      LoadTable(newest);
      if (OnSetLast) OnSetLast();
    } else {
      SetDefault();
      // With no dated file to load, the defaults are saved and renamed at once, so the folder gets
      // a dated file that the next start can find.
      SaveTemp();
      ReSave();
    }
  }
  // A file loaded by name does not refresh the list, so one added to the folder since the last
  // RefreshList gives -1 although its table is loaded.
  auto it = std::find(list_.begin(), list_.end(), fileName_);
  return it == list_.end() ? -1 : static_cast<int>(it - list_.begin());
}

}  // namespace orb
