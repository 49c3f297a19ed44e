/*
 * Carries out the commands that change or pack a recorded trip, and the edits of its train
 * information. Deleting and archiving first turn data directory and line into a path through
 * TripFolder, stop when it gives none, and speak to the user in message boxes. The two route
 * commands get the trip directory itself, swap files by renames through one shared temporary name,
 * and return a status text instead. The train information functions work on the header in memory
 * alone, so storing it is left to the caller.
 */
#include "viewer/core/trip_maintenance.h"

#include <algorithm>
#include <filesystem>

#include "database/trip_files.h"
#include "platform/file_operations.h"
#include "platform/format.h"

namespace fs = std::filesystem;

namespace orb {

namespace {

bool IsSymlink(const std::string& path) {
  // symlink_status looks at the link itself, where status would follow it to its target. A path
  // that does not exist is no link, so it passes.
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(path, ec));
}

// The first file of the walk below Dir that is busy; empty when none.
std::string FirstBusyFile(const std::string& Dir) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(Dir, ec), end; !ec && it != end; it.increment(ec)) {
    // is_regular_file follows links, so the second test is what keeps a link to a file elsewhere
    // from counting as a busy file of this trip.
    if (it->is_regular_file(ec) && !it->is_symlink(ec) && FileInUse(it->path().string())) return it->path().string();
  }
  return {};
}

// Reports failure by its result instead of throwing, which lets callers undo an earlier step. A
// file already named To is replaced.
bool RenameFile(const std::string& From, const std::string& To) {
  std::error_code ec;
  fs::rename(From, To, ec);
  return !ec;
}

}  // namespace

TTripMaintenance::TTripMaintenance(IUserPrompts& Prompts, TRestoreSessionProc Restore)
    : fPrompts(Prompts), fRestore(std::move(Restore)) {
  // An empty procedure is replaced here, so RestoreRoute can call fRestore without a test.
  if (!fRestore) fRestore = [](const std::string& d, const std::string& n) { return TTripFiles::RestoreSession(d, n); };
}

// With DataDir "/data/" and Line "t1" the result is "/data/t1"; "..", "a/b" and "a\b" give
// nullopt. A zero character is refused because system calls would end the path there, at another
// name than the one checked.
std::optional<std::string> TTripMaintenance::TripFolder(const std::string& DataDir, const std::string& Line) {
  if (DataDir.empty() || Line.empty() || Line == "." || Line == ".." || Line.find('/') != std::string::npos ||
      Line.find('\\') != std::string::npos || Line.find('\0') != std::string::npos)
    return std::nullopt;
  std::string path = JoinPath(ExcludePathDelimiter(DataDir), Line);
  if (IsSymlink(path)) return std::nullopt;
  return path;
}

std::optional<TTripMaintenance::TArchiveTarget> TTripMaintenance::ArchiveTarget(const std::string& DataDir,
                                                                                 const std::string& Line) {
  std::optional<std::string> path = TripFolder(DataDir, Line);
  if (!path) return std::nullopt;
  return TArchiveTarget{*path, ExcludePathDelimiter(DataDir), Line + ".zip"};
}

bool TTripMaintenance::ArchiveTrip(TORBArchiver& Archiver, const std::string& DataDir, const std::string& Line,
                                   const std::string& ArchiveName, bool WithOscillograms) {
  std::optional<std::string> path = TripFolder(DataDir, Line);
  std::error_code ec;
  // TripFolder does not ask whether the folder exists, so that is tested here; a plain file under
  // the name is refused too.
  if (!path || !fs::is_directory(fs::symlink_status(*path, ec))) {
    fPrompts.MessageBox(ArchiveCaption, Format("Каталог поездки \"%s\" не может быть упакован.", {JoinPath(DataDir, Line)}),
                        TPromptIcon::Warning, TPromptButtons::Ok);
    return false;
  }
  // An archive inside the trip would pack itself (and change the trip).
  const fs::path trip = fs::weakly_canonical(*path, ec);
  // Resolves links and ".." in the part that exists, so another spelling of the trip folder is
  // still recognised; the archive itself need not exist yet.
  const fs::path target = fs::weakly_canonical(ArchiveName, ec);
  // Compares path components, not characters. For trip /data/t1, the target /data/t1/a.zip uses up
  // the whole trip path and is refused, while /data/t10/a.zip differs at t10 and passes.
  const auto [tripEnd, targetAt] = std::mismatch(trip.begin(), trip.end(), target.begin(), target.end());
  if (ArchiveName.empty() || tripEnd == trip.end()) {
    fPrompts.MessageBox(ArchiveCaption, Format("Архив \"%s\" нельзя записать в каталог поездки.", {ArchiveName}),
                        TPromptIcon::Warning, TPromptButtons::Ok);
    return false;
  }
  (void)targetAt;
  Archiver.SetArchiveAll(true);
  Archiver.SetCutOsc(!WithOscillograms);
  Archiver.Archive(*path, ArchiveName);
  return Archiver.ArchiveCreated();
}

bool TTripMaintenance::DeleteTrip(const std::string& DataDir, const std::string& Line, const std::string& SessionName) {
  std::optional<std::string> path = TripFolder(DataDir, Line);
  if (!path) {
    fPrompts.MessageBox(DeleteCaption, Format(RefusedText, {JoinPath(DataDir, Line)}), TPromptIcon::Warning,
                        TPromptButtons::Ok);
    return false;
  }
  const std::string& shown = *path;
  if (fPrompts.MessageBox(DeleteCaption, Format("Вы действительно хотите удалить поездку\r\n%S?", {shown}),
                          TPromptIcon::Question, TPromptButtons::OkCancel) != TPromptResult::Ok)
    return false;
  std::string text;
  bool deleted = false;
  std::error_code ec;
  // Looked at after the question, since the folder can vanish while the box is open.
  if (!fs::is_directory(fs::symlink_status(*path, ec))) {
    text = Format("Не найден каталог \"%s\" !", {*path});
  } else if (!FirstBusyFile(*path).empty()) {
    // Busy files are searched before anything is removed, so a file in use does not leave a
    // half-deleted trip.
    text = Format(
        "Поездка \"%s\" не была удалена.\r\nНет доступа к файлам каталога \"%s\"!\r\nВозможно один из файлов занят "
        "другим приложением.",
        {SessionName, *path});
  } else if (DeleteFolder(*path) && !FileExists(*path)) {
    text = Format("Поездка \"%s\" удалена.", {*path});
    deleted = true;
  } else {
    text = Format("Не удалось удалить каталог поездки \"%s\"!", {SessionName});
  }
  fPrompts.MessageBox(DeleteCaption, text, TPromptIcon::Warning, TPromptButtons::Ok);
  return deleted;
}

// The route is rebuilt under the temporary name first, and the present route file is not renamed
// until that has succeeded and the contents differ. Exceptions from the rebuild count as failure.
std::string TTripMaintenance::RestoreRoute(const std::string& TripDir) {
  const std::string failed = "Не удалось восстановить маршрут.";
  const std::string temp = JoinPath(TripDir, TempSessionName);
  bool rebuilt = false;
  try {
    // Success needs both a true result and the file on disk.
    rebuilt = fRestore(TripDir, TempSessionName) && FileExists(temp);
  } catch (const std::exception&) {
  }
  if (!rebuilt) {
    std::error_code ec;
    fs::remove(temp, ec);
    return failed;
  }
  const std::string sessionName = TTripFiles::FindORBSN(TripDir);
  if (sessionName.empty()) {
    // Without a route file the new one is named after the folder: /data/t1/ gives t1.orbsn. The
    // trailing delimiter is cut first so that the last component is the folder.
    const std::string target = JoinPath(TripDir, ExtractFileName(ExcludePathDelimiter(TripDir)) + ".orbsn");
    return RenameFile(temp, target) && FileExists(target) ? "Маршрут восстановлен." : failed;
  }
  const std::string session = JoinPath(TripDir, sessionName);
  bool equal = false;
  try {
    // If the comparison throws, equal stays false and the swap goes on, with the old file kept as
    // backup.
    equal = FilesEqual(temp, session);
  } catch (const std::exception&) {
  }
  if (equal) {
    std::error_code ec;
    fs::remove(temp, ec);
    return "Восстановление не требуется - текущий и восстановленный файлы одинаковы.";
  }
  // Appended to the full name: t1.orbsn becomes t1.orbsnbak2. A backup already there is replaced
  // by the rename.
  const std::string backup = session + "bak2";
  if (!RenameFile(session, backup)) return failed;
  if (!RenameFile(temp, session)) {
    RenameFile(backup, session);  // the route file goes back where it was
    return failed;
  }
  return FileExists(session) ? "Маршрут восстановлен." : failed;
}

// A swap, not a copy: with route A and backup B, the steps give temp A, route B, backup A, so a
// second call brings A back.
std::string TTripMaintenance::TakeBackRestore(const std::string& TripDir) {
  const std::string backupName = TTripFiles::FindORBSNBackup2(TripDir);
  const std::string sessionName = TTripFiles::FindORBSN(TripDir);
  if (backupName.empty() || sessionName.empty()) return {};
  const std::string backup = JoinPath(TripDir, backupName), session = JoinPath(TripDir, sessionName);
  const std::string temp = JoinPath(TripDir, TempSessionName);
  const std::string failed = "Не удалось вернуть файл маршрута после восстановления.";
  try {
    if (FilesEqual(backup, session))
      return "Восстановление не требуется - текущий файл и файл резервной копии одинаковы.";
  } catch (const std::exception&) {
    // Unlike in RestoreRoute, a failed comparison ends the command with both files as they were.
    return failed;
  }
  // Three renames in one folder: each content keeps a name at every step.
  if (!RenameFile(session, temp)) return failed;
  if (!RenameFile(backup, session)) {
    RenameFile(temp, session);
    return failed;
  }
  // If this last step fails, the backup's content is already the route and the former route stays
  // under the temporary name.
  if (!RenameFile(temp, backup)) return failed;
  return "Файл маршрута заменен из резервной копии.";
}

TTrainInfoRows ShowTrainInfo(const TORBExtraHeaderBlock& H) {
  TTrainInfoRows r;
  r.Locomotive = H.TypeLocomotiveText();
  if (H.NumTrain != 0) r.NumTrain = IntToStr(H.NumTrain);
  // Zero means not set and shows as an empty text. The right altitude decides for both rows: right
  // 120 with left 0 shows 120 twice, and right 0 leaves both empty.
  if (H.AltitudeRight != 0) {
    r.AltitudeRight = IntToStr(H.AltitudeRight);
    r.AltitudeLeft = IntToStr(H.AltitudeLeft != 0 ? H.AltitudeLeft : H.AltitudeRight);
  }
  return r;
}

TTrainInfoButtons TrainInfoButtons(bool HasTrainInfo, int TypeWagon) {
  // The altitude buttons need train information and a wagon type other than 100; the first two
  // need only the information.
  const bool antennas = HasTrainInfo && TypeWagon != 100;
  return {HasTrainInfo, HasTrainInfo, antennas, antennas};
}

bool ApplyTrainInfoEdit(TORBExtraHeaderBlock& H, TTrainInfoField Field, const std::string& Text) {
  if (Field == TTrainInfoField::Locomotive) {
    // The locomotive text is tested and stored untrimmed, so blanks alone count as a text here,
    // while in a number field they count as empty.
    if (Text.empty()) return false;
    H.SetTypeLocomotiveText(Text);
    return true;
  }
  // A number: digits only (blanks and line ends around them ignored), within
  // the header's 32 bits; anything else is refused and nothing is stored.
  const std::string digits = Trim(Text);
  if (digits.empty()) return false;
  const bool allDigits = std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  long long v = -1;
  // The digit test keeps out signs, and ten digits are enough for the largest value, 4294967295.
  // 4294967296 also has ten and is stopped by the upper bound, so the cast below cannot wrap.
  if (!allDigits || digits.size() > 10 || !TryStrToInt64(digits, v) || v < 0 || v > 0xFFFFFFFFLL)
    throw ETrainInfoEdit(Format("Значение \"%S\" не является целым числом: оно не сохранено.", {digits}));
  const auto number = static_cast<std::uint32_t>(v);
  switch (Field) {
    case TTrainInfoField::NumTrain: H.NumTrain = number; break;
    case TTrainInfoField::AltitudeRight: H.AltitudeRight = number; break;
    case TTrainInfoField::AltitudeLeft: H.AltitudeLeft = number; break;
    // Handled and returned above; listed so that the switch names every field.
    case TTrainInfoField::Locomotive: break;
  }
  return true;
}

}  // namespace orb
