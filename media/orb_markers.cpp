/*
 * Keeps the markers of a trip in a CSV table inside the trip directory and records or plays the
 * sound clip that belongs to one of them. The constructor loads the table, or names a new one, and
 * repairs it in memory; later edits change the table and then reach the disk through Save. One
 * fSound serves both recording and playback, and fCurrRecIndex and fCurrPlayIndex tell which row
 * it works for, so inserting and deleting rows shifts them. A recording's length becomes known at
 * its end, so Stop must run before the row's SoundLen is right.
 */
#include "media/orb_markers.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "media/media_errors.h"
#include "platform/cp1251.h"
#include "platform/file_operations.h"
#include "platform/format.h"
#include "platform/string_list.h"

namespace orb {

namespace fs = std::filesystem;

namespace {

// Header of a new table. A loaded table keeps its own header, so cells are reached by column name
// and not by these positions.
const std::vector<std::string> kColumns = {"TripTime", "Time", "Text", "Sound", "SoundLen"};

// A '\r' ends a line in the table's text, so one left inside a marker text would break its row in
// two.
std::string CleanText(const std::string& text) { return RemoveChar(text, U'\r'); }

}  // namespace

// The Sound cell comes from a file that can be edited by hand, so a name with a separator, a zero
// byte or ".." is refused before it becomes a path. The test for ".." is broad: "a..wav" is
// refused too.
bool TORBMarkers::IsPlainFileName(const std::string& name) {
  if (name.empty()) return false;
  // The length 3 is given because the third character is a zero byte, at which a plain C string
  // would end.
  if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) return false;
  return name.find("..") == std::string::npos;
}

std::string TORBMarkers::FindMarkersFile(const std::string& ORBDir) {
  return FindFirstFileName(ORBDir, std::string("*") + MarkersExt);
}

std::string TORBMarkers::GetInputDevicesList(bool UseDX) { return TORBSound::GetInputDevices(UseDX); }

std::string TORBMarkers::GetOutputDevicesList(bool UseDX) { return TORBSound::GetOutputDevices(UseDX); }

// Without Create access nothing is made on disk here: a missing table gets its name but no file,
// and the sound folder is not touched. The repairs of a loaded table stay in memory until the next
// Save.
TORBMarkers::TORBMarkers(const std::string& ORBDir, TSoundWindow Wnd, std::shared_ptr<ISoundBackend> Backend,
                         TMarkersAccess Access)
    : fTable(kColumns),
      fORBDir(ORBDir),
      fWnd(std::move(Wnd)),
      fBackend(std::move(Backend)),
      fReadOnly(Access == TMarkersAccess::ReadOnly) {
  std::string existing = FindMarkersFile(ORBDir);
  if (!existing.empty()) {
    fFileName = IncludePathDelimiter(ORBDir) + existing;
    fTable.LoadFromFile(fFileName);
    // An empty file has no header: the table starts afresh.
    if (fTable.ColCount() == 0) fTable = TCSVTable(kColumns);
    // Joining comes first: in a row with split text the surplus fields stand where Sound and
    // SoundLen belong, and the check of the times would drop a good marker.
    JoinSplitTexts();
    DropUnreadableRows();
  } else {
    // The closing delimiter is taken off first, since the file name part of "/trips/A12/" would be
    // empty; without it the table is called "A12" plus MarkersExt.
    fFileName = IncludePathDelimiter(ORBDir) + ExtractFileName(ExcludePathDelimiter(ORBDir)) + MarkersExt;
    if (Access == TMarkersAccess::Create) Save();
  }
  if (Access == TMarkersAccess::Create) MakeSoundFolder();
}

// Success is judged by looking for the folder again, so one that appeared in the meantime is as
// good as one made here.
void TORBMarkers::MakeSoundFolder() const {
  std::string soundDir = IncludePathDelimiter(fORBDir) + SoundFolder;
  std::error_code ec;
  if (!fs::is_directory(soundDir, ec)) {
    fs::create_directories(soundDir, ec);
    if (!fs::is_directory(soundDir, ec)) throw EMarkersError(FormatPoint("не удалось создать каталог %s", {soundDir}));
  }
}

// Stop saves the length of a running recording and can throw, which must not leave a destructor.
// The reset covers a throw that came before Stop released the sound.
TORBMarkers::~TORBMarkers() {
  try {
    Stop();
  } catch (...) {
  }
  fSound.reset();
}

// An empty result means the name is unusable; callers that read or delete clips treat it as having
// no clip.
std::string TORBMarkers::SoundPath(const std::string& Sound) const {
  if (!IsPlainFileName(Sound)) return {};
  return IncludePathDelimiter(IncludePathDelimiter(fORBDir) + SoundFolder) + Sound;
}

void TORBMarkers::CheckIndex(int Index) const {
  if (Index < 0 || Index >= MarkersCount())
    throw EMarkersError(FormatPoint("Некорректный индекс метки: %d", {Index}));
}

// Writes of the table file in this code all pass here, so the read-only rule is kept in one place.
void TORBMarkers::Save() const {
  if (fReadOnly) throw EMarkersError(FormatPoint("метки поездки открыты только для чтения: %s", {fFileName}));
  fTable.SaveToFile(fFileName);
}

void TORBMarkers::JoinSplitTexts() {
  // The table's lines split at an unquoted blank too: a text typed by hand
  // with blanks and without quotes comes back as more fields than the
  // header has. The text is the only column a blank can stand in, so the
  // fields beyond the header's count are the rest of the text.
  const int cols = fTable.ColCount();
  const int text = fTable.ColumnIndex("Text");
  if (text < 0) return;
  const std::string all = fTable.CSVText();
  std::vector<std::string> lines;
  bool joined = false;
  std::size_t start = 0;
  // Relies on each line, the last included, being closed by '\r'. The step sets start before it
  // searches on, so the order of the two assignments matters.
  for (std::size_t cr = all.find('\r'); cr != std::string::npos; start = cr + 1, cr = all.find('\r', start)) {
    std::string line = all.substr(start, cr - start);
    // The first line is the header, which sets the field count, and is copied as it is.
    if (!lines.empty()) {
      std::vector<std::string> fields = TCSVTable::SplitLine(line);
      if (static_cast<int>(fields.size()) > cols) {
        // With 5 columns, Text at 2 and 7 fields, extra is 2: fields 3 and 4 are added to field 2,
        // each after one blank, and erased, which brings Sound and SoundLen back to 3 and 4.
        const std::size_t extra = fields.size() - static_cast<std::size_t>(cols);
        for (std::size_t k = 1; k <= extra; ++k) fields[static_cast<std::size_t>(text)] += " " + fields[static_cast<std::size_t>(text) + k];
        fields.erase(fields.begin() + text + 1, fields.begin() + text + 1 + static_cast<std::ptrdiff_t>(extra));
        line = TCSVTable::JoinLine(fields);
        joined = true;
      }
    }
    lines.push_back(std::move(line));
  }
  if (!joined) return;
  std::string rebuilt;
  for (const std::string& line : lines) rebuilt += line + '\r';
  fTable.SetCSVText(rebuilt);
}

void TORBMarkers::DropUnreadableRows() {
  // The table is a file anyone can edit: a row whose times are no numbers
  // (an empty cell, a word) has no place in the trip and is left out.
  // The header and each row are split once: a file of many columns or rows
  // costs its size, not its size times its columns.
  const std::size_t cols = static_cast<std::size_t>(fTable.ColCount());
  struct TChecked {
    const char* Name;
    int Index;
  };
  // A column missing from the header has a negative index and reads as an empty cell below, so
  // rows of such a table count as unreadable.
  TChecked checked[] = {{"TripTime", fTable.ColumnIndex("TripTime")},
                        {"Time", fTable.ColumnIndex("Time")},
                        {"SoundLen", fTable.ColumnIndex("SoundLen")}};
  const std::string all = fTable.CSVText();
  std::string kept;
  std::vector<std::string> notes;
  bool dropped = false;
  // The row number advances on skipped lines too, so a note gives the place in the loaded table:
  // with row 2 dropped, the next bad row is still reported as 3.
  int row = -1;  // the header
  std::size_t start = 0;
  for (std::size_t cr = all.find('\r'); cr != std::string::npos; start = cr + 1, cr = all.find('\r', start), ++row) {
    const std::string_view line(all.data() + start, cr - start);
    if (row >= 0) {
      const std::vector<std::string> fields = TCSVTable::SplitLine(line);
      auto cell = [&](std::size_t c) { return c < fields.size() ? fields[c] : std::string(); };
      // An empty line (the one after the last marker) is no marker at all.
      bool empty = true;
      for (std::size_t c = 0; c < std::min(cols, fields.size()) && empty; ++c) empty = Trim(fields[c]).empty();
      if (empty) {
        dropped = true;
        continue;
      }
      std::string bad, why;
      for (const TChecked& column : checked) {
        const std::string text = column.Index < 0 ? std::string() : cell(static_cast<std::size_t>(column.Index));
        double v = 0;
        // The finite test stops values such as infinity or NaN, which would upset the comparisons
        // of times.
        if (!TryStrToFloat(text, v, CommaFormatSettings()) || !std::isfinite(v)) {
          bad = column.Name;
          why = "не число";
          break;
        }
        // A clip lasts seconds: a length below zero or beyond a day is a number
        // out of range, not a clip.
        if (std::string_view(column.Name) == "SoundLen" && (v < 0 || v > 1)) {
          bad = column.Name;
          why = "значение вне допуска";
          break;
        }
      }
      if (!bad.empty()) {
        notes.push_back(FormatPoint("метка %d пропущена: в столбце %s %s", {row + 1, bad, why}));
        dropped = true;
        continue;
      }
    }
    kept.append(line);
    kept += '\r';
  }
  fNotes.insert(fNotes.begin(), notes.begin(), notes.end());
  if (dropped) fTable.SetCSVText(kept);
}

// Goes from the last row to the first, so a deletion does not move rows still to be checked. Both
// ends belong to the trip: with Last 0.5, markers at 0 and 0.5 stay and 0.6 goes. The file is not
// written here and the clip indices are not shifted, so this belongs before any recording or
// playback.
int TORBMarkers::SkipMarkersOutside(TDateTime Last) {
  int skipped = 0;
  for (int row = fTable.RowCount() - 1; row >= 0; --row) {
    const TORBMarker m = GetMarker(row);
    if (m.TripTime >= 0 && m.TripTime <= Last) continue;
    fNotes.push_back(FormatPoint("метка \"%s\" пропущена: время вне поездки", {CleanText(m.Text)}));
    fTable.DeleteRow(row);
    ++skipped;
  }
  return skipped;
}

void TORBMarkers::ChangedCount() {
  if (OnChangeMarkersCount) OnChangeMarkersCount();
}

// A column unknown to this class gets an empty value, which keeps the number of values equal to
// the number of columns.
std::vector<TCSVValue> TORBMarkers::RowValues(const TORBMarker& m) const {
  // In the order of the file's own header.
  std::vector<TCSVValue> values;
  for (int c = 0; c < fTable.ColCount(); ++c) {
    std::string name = fTable.GetColName(c);
    if (SameText(name, "TripTime"))
      values.emplace_back(m.TripTime);
    else if (SameText(name, "Time"))
      values.emplace_back(m.Time);
    else if (SameText(name, "Text"))
      values.emplace_back(m.Text);
    else if (SameText(name, "Sound"))
      values.emplace_back(m.Sound);
    else if (SameText(name, "SoundLen"))
      values.emplace_back(m.SoundLen);
    else
      values.emplace_back(std::string());
  }
  return values;
}

// The row goes to the end whatever its time, so the clip indices stay valid. With Store false the
// marker waits in memory for a later Save.
void TORBMarkers::AddMarker(TDateTime TripTime, const std::string& Text, bool Store) {
  TORBMarker m;
  m.TripTime = TripTime;
  m.Time = Now();
  m.Text = CleanText(Text);
  fTable.AddRow(RowValues(m));
  if (Store) Save();
  ChangedCount();
}

// The new row goes before the first one with a later time, so equal times keep their order of
// entry: 0.2 put into 0.1, 0.2, 0.2, 0.3 gets index 3.
int TORBMarkers::InsertMarker(TDateTime TripTime, const std::string& Text) {
  // Compared as stored (15 digits), so that a time equal to a stored one
  // counts as equal.
  const double key = TCSVCell(TripTime).AsFloat();
  int index = MarkersCount();
  for (int i = 0; i < MarkersCount(); ++i) {
    if (GetMarker(i).TripTime > key) {
      index = i;
      break;
    }
  }
  TORBMarker m;
  m.TripTime = TripTime;
  m.Time = Now();
  m.Text = CleanText(Text);
  fTable.InsertRow(index, RowValues(m));
  // A running clip's row may have moved down: recording row 2 becomes 3 after an insertion at 1,
  // and Stop would otherwise write the length to the wrong marker. An idle index of -1 is below
  // any place and stays.
  if (fCurrRecIndex >= index) ++fCurrRecIndex;
  if (fCurrPlayIndex >= index) ++fCurrPlayIndex;
  Save();
  ChangedCount();
  return index;
}

void TORBMarkers::EditMarker(int Index, const std::string& Text) {
  CheckIndex(Index);
  fTable.SetCellByName("Text", Index, TCSVCell(CleanText(Text)));
  Save();
}

void TORBMarkers::DeleteClipFile(const std::string& Sound) const {
  std::string path = SoundPath(Sound);
  if (path.empty()) return;
  std::error_code ec;
  // The status is that of the name itself, so a folder or a special file is left alone. A failed
  // removal is ignored.
  auto st = fs::symlink_status(path, ec);
  // A link is removed itself, never what it points to.
  if (!ec && (fs::is_regular_file(st) || fs::is_symlink(st))) fs::remove(path, ec);
}

void TORBMarkers::DeleteMarker(int Index) {
  CheckIndex(Index);
  // Stop writes the length into the row by its index, so it has to run while the row still exists.
  if (fSound && (Index == fCurrRecIndex || Index == fCurrPlayIndex)) Stop();
  DeleteClipFile(GetMarker(Index).Sound);
  fTable.DeleteRow(Index);
  // Equality needs no case, as Stop has already set the index of a deleted active row to -1.
  if (fCurrRecIndex > Index) --fCurrRecIndex;
  if (fCurrPlayIndex > Index) --fCurrPlayIndex;
  Save();
  ChangedCount();
}

// The marker itself stays, so the count event is not raised.
void TORBMarkers::DeleteSound(int Index) {
  CheckIndex(Index);
  if (fSound && (Index == fCurrRecIndex || Index == fCurrPlayIndex)) Stop();
  TORBMarker m = GetMarker(Index);
  DeleteClipFile(m.Sound);
  m.Sound.clear();
  m.SoundLen = 0;
  SetMarker(Index, m);
}

TORBMarker TORBMarkers::GetMarker(int Index) const {
  CheckIndex(Index);
  TORBMarker m;
  m.TripTime = fTable.GetCellByName("TripTime", Index).AsFloat();
  m.Time = fTable.GetCellByName("Time", Index).AsFloat();
  m.Text = fTable.GetCellByName("Text", Index).CellValue;
  m.Sound = fTable.GetCellByName("Sound", Index).CellValue;
  m.SoundLen = fTable.GetCellByName("SoundLen", Index).AsFloat();
  return m;
}

// Stores the five cells first and saves once, so the file is not written with half a marker.
void TORBMarkers::SetMarker(int Index, const TORBMarker& Marker) {
  CheckIndex(Index);
  fTable.SetCellByName("TripTime", Index, TCSVCell(Marker.TripTime));
  fTable.SetCellByName("Time", Index, TCSVCell(Marker.Time));
  fTable.SetCellByName("Text", Index, TCSVCell(Marker.Text));
  fTable.SetCellByName("Sound", Index, TCSVCell(Marker.Sound));
  fTable.SetCellByName("SoundLen", Index, TCSVCell(Marker.SoundLen));
  Save();
}

// Besides building the list, it forgets clips whose files are gone: their Sound and SoundLen cells
// are cleared.
std::string TORBMarkers::MarkersList() {
  std::vector<std::string> items;
  bool cleared = false;
  for (int i = 0; i < MarkersCount(); ++i) {
    TORBMarker m = GetMarker(i);
    std::string sound(17, ' ');
    if (!m.Sound.empty()) {
      std::string path = SoundPath(m.Sound);
      std::error_code ec;
      // A symbolic link does not count as a clip, even when it points to a regular file.
      if (!path.empty() && fs::is_regular_file(fs::symlink_status(path, ec))) {
        sound = "Зв. " + FormatDateTime("nn:ss", m.SoundLen);
      } else {
        fTable.SetCellByName("Sound", i, TCSVCell(std::string()));
        fTable.SetCellByName("SoundLen", i, TCSVCell(0.0));
        cleared = true;
      }
    }
    // Counted in characters and not bytes, so a Cyrillic letter is not cut in half. A text of 15
    // characters is shown whole, one of 16 as its first 15 and "...".
    std::string text = Utf8Left(m.Text, 15);
    if (Utf8Length(m.Text) > 15) text += "...";
    std::string time = FormatDateTime("hh:nn:ss", m.TripTime);
    items.push_back(FormatPoint("%4d  %s  %s  %s", {i + 1, time, sound, text}));
  }
  // One write after the loop serves all cleared rows. A read-only table throws here and keeps the
  // clearing in memory.
  if (cleared) {
    try {
      Save();
    } catch (const Exception&) {
      // The list is shown all the same; the next change writes the table.
    }
  }
  return ComposeDelimitedText(items, ',', '"', false);
}

// A running clip ends first, even when this marker turns out to have nothing to play; a missing
// clip is passed over silently.
void TORBMarkers::PlayMarker(int Index) {
  Stop();
  TORBMarker m = GetMarker(Index);
  if (m.Sound.empty()) return;
  std::string path = SoundPath(m.Sound);
  std::error_code ec;
  if (path.empty() || !fs::is_regular_file(fs::symlink_status(path, ec))) return;
  fSound = std::make_unique<TORBSound>(path, false, fWnd, OutDeviceIndex(), true, fBackend);
  fSound->SetOutputLevel(fOutputLevel);
  // Set last, so that a sound that fails to open leaves no row marked as playing.
  fCurrPlayIndex = Index;
}

void TORBMarkers::RecMarker(int Index) {
  Stop();
  TORBMarker m = GetMarker(Index);
  // Checked before the folder and the row are touched, so a refused recording leaves both as they
  // were.
  if (fReadOnly) throw EMarkersError(FormatPoint("метки поездки открыты только для чтения: %s", {fFileName}));
  MakeSoundFolder();
  // Named by the marker's creation time, which does not change, so recording the same marker again
  // gives the same file name.
  m.Sound = FloatToStr(m.Time, CommaFormatSettings()) + ".wav";
  m.SoundLen = 0;
  // The row names the clip with length 0 before the device opens; Stop fills in the length. If
  // opening fails, MarkersList later clears the name when no file is there.
  SetMarker(Index, m);
  fSound = std::make_unique<TORBSound>(SoundPath(m.Sound), true, fWnd, InDeviceIndex(), true, fBackend);
  fSound->SetInputLevel(fInputLevel);
  fCurrRecIndex = Index;
}

// Does nothing when idle. The indices are cleared before anything that can throw, so a failure
// leaves no row marked as active; the local copy still tells where the length goes.
void TORBMarkers::Stop() {
  if (!fSound) return;
  int recIndex = fCurrRecIndex;
  fCurrRecIndex = -1;
  fCurrPlayIndex = -1;
  if (recIndex >= 0) {
    // The device is stopped first, so that the length covers everything
    // that went into the clip.
    if (fSound->Capture()) fSound->Capture()->Stop();
    TDateTime len = fSound->CurrTime();
    try {
      // The row may be gone if the table shrank during the recording; the length is then dropped.
      if (recIndex < MarkersCount()) {
        TORBMarker m = GetMarker(recIndex);
        m.SoundLen = len;
        SetMarker(recIndex, m);
      }
    } catch (...) {
      // Saving can fail, and the device must be released all the same before the error goes on to
      // the caller.
      fSound.reset();
      throw;
    }
  }
  fSound.reset();
}

// With no clip open, this and the two time queries below give 0, and setting a position has no
// effect.
unsigned TORBMarkers::ProcentPosition() { return fSound ? fSound->ProcentPosition() : 0; }

void TORBMarkers::SetProcentPosition(unsigned Value) {
  if (fSound) fSound->SetProcentPosition(Value);
}

TDateTime TORBMarkers::CurrTime() { return fSound ? fSound->CurrTime() : 0; }

TDateTime TORBMarkers::FullTime() const { return fSound ? fSound->FullTime() : 0; }

}  // namespace orb
