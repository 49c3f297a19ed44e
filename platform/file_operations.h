// File-system helpers shared by the three programs: folder walks that find
// trip and catalogue files, unique and valid file names, folder size, copy,
// move and deletion, the environment, and small text helpers of the ordinate
// parsers. Stateless; they run in the calling thread.
//
// Paths use '/' as delimiter. Name masks follow the rules the programs' files
// were always found by: '*' is any run of characters, '?' one character,
// letters compare without regard to case, and a mask ending in ".*" also
// matches names without an extension ("*.*" matches every name). Listings are
// sorted by name (CompareFileNames), never in the file system's own order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/datetime.h"
#include "platform/prompts.h"

namespace orb {

constexpr char PathDelim = '/';

// Walk flags (combinable).
constexpr std::uint8_t wfTopFolder = 1;       // the matching files of the folder itself
constexpr std::uint8_t wfNoSubfolders = 2;    // do not look into subfolders
constexpr std::uint8_t wfSubfolderNames = 4;  // report subfolder names instead of files

// Mask matching as described above.
bool MatchesMask(std::string_view name, std::string_view mask);
// Listing order: names compared letter by letter after upper-casing (ASCII
// and Cyrillic), by their bytes when they differ only in case.
int CompareFileNames(std::string_view a, std::string_view b);

// Sorted names of the files (regular files, also through a symbolic link) of a
// folder that match mask; empty when the folder cannot be read.
std::vector<std::string> ListFiles(const std::string& dir, std::string_view mask);
// Sorted names of the subfolders a walk looks into: real folders (not symbolic
// links), not hidden (name starting with '.', or marked by SetFileHidden).
std::vector<std::string> ListSubfolders(const std::string& dir);

// Walks Dir: with wfTopFolder (and not wfSubfolderNames) the files of Dir
// that match Mask; unless wfNoSubfolders, for each subfolder either its name
// (wfSubfolderNames) or its files that match Mask, one level deep only. Proc
// gets the path relative to Dir: "file", "sub/file", or "sub". Exceptions of
// Proc pass to the caller.
using TFileProc = std::function<void(const std::string& path)>;
void ForEachFile(const std::string& dir, std::string_view mask, std::uint8_t flags, const TFileProc& proc);
// The same walk, reporting each path to a method of Object.
template <class T>
void ForEachFileEvent(const std::string& dir, std::string_view mask, std::uint8_t flags, T& Object,
                      void (T::*Handler)(const std::string& path)) {
  ForEachFile(dir, mask, flags, std::bind_front(Handler, &Object));
}
// Comma text of the bare names the walk finds (file names without folder, or
// subfolder names with wfSubfolderNames).
std::string FindFilesCommaText(const std::string& dir, std::string_view mask, std::uint8_t flags);
// The first file of Dir (in listing order) matching Mask whose extension is
// exactly the mask's (case-sensitive: "*.orbsn" finds neither x.orbsnbak nor
// X.ORBSN); empty when none.
std::string FindFirstFileName(const std::string& dir, std::string_view mask);

// Path texts.
std::string IncludePathDelimiter(std::string_view path);  // "" stays ""
// Drops a trailing '/' from a path of 2 or more characters ("/" stays).
std::string ExcludePathDelimiter(std::string_view path);
// The folder above Path (trailing delimiter ignored), without a trailing
// delimiter; "/" for a folder of the root; Path itself (less a trailing
// delimiter) when it holds no other delimiter.
std::string ExtractParentDir(std::string_view path);
std::string ExtractFileName(std::string_view path);  // after the last '/'
std::string ExtractFilePath(std::string_view path);  // up to and with the last '/'
std::string ExtractFileDir(std::string_view path);   // ExtractFilePath less its delimiter ("/" stays)
// From the last '.' of the name part, dot included; "" when there is none.
std::string ExtractFileExt(std::string_view path);
std::string ChangeFileExt(std::string_view path, std::string_view ext);
std::string FileNameWithoutExt(std::string_view path);
// Dir + "/" + Name; Name unchanged when it is absolute or Dir is empty.
std::string JoinPath(std::string_view dir, std::string_view name);

// Existence. A folder, also through a symbolic link.
bool DirectoryExists(const std::string& path);
// Anything of that name, a symbolic link counted as itself (even a broken one).
bool FileExists(const std::string& path);
// Creates the folder with all missing parents; true when it exists afterwards.
bool ForceDirectories(const std::string& path);

// FileName when nothing of that name exists, else the first free
// "<folder+name>(<n>)<ext>" for n = 2, 3, …
std::string UniqueFileName(std::string_view fileName);
// The same with n = firstNumber, firstNumber + 1, … put before the last
// ext.size() characters of FileName (the extension the caller names).
std::string UniqueFileName(std::string_view fileName, std::string_view ext, int firstNumber);
// The folder part unchanged, the name part through ReplaceBadFileChars.
std::string MakeValidFileName(std::string_view path);
// Each of " * / : < > ? \ | and each control character (line breaks, tabs, …)
// replaced by '_'.
std::string ReplaceBadFileChars(std::string_view text);

// Total size in bytes of the regular files of Dir, with WithSubfolders also
// of all folders below it (symbolic links are not followed).
std::int64_t FolderSize(const std::string& dir, bool withSubfolders);
// Deletes Dir with everything in it without following symbolic links (a link
// is removed, never what it points to); true when Dir no longer exists. The
// root folder and an empty path are refused (false).
bool DeleteFolder(const std::string& dir);
// Copies a file, a folder (with its contents) or the files matching a mask
// ("/path/*.orb") to Target. A file or folder goes into Target when Target is
// an existing folder, else becomes Target; the files of a mask go into the
// folder Target (created when missing). Existing files are replaced. True when
// everything was copied (a mask that matches nothing is a failure).
bool ShellCopyFiles(const std::string& source, const std::string& target);
// Moves or renames a file or folder, replacing an existing target file (across
// file systems a file is copied and then removed). True on success.
bool MoveFileTo(const std::string& source, const std::string& target);
// Same size and same bytes (compared in pieces, never loaded whole). Raises
// Exception when a file cannot be opened.
bool FilesEqual(const std::string& fileA, const std::string& fileB);
// True when the file is missing, cannot be opened for reading and writing, or
// is open or locked elsewhere (see the implementation for how far Linux lets
// us tell).
bool FileInUse(const std::string& fileName);
// Marks a file or folder hidden (or not) with an extended attribute; the walks
// skip hidden subfolders. True when the mark could be set or cleared.
bool SetFileHidden(const std::string& fileName, bool hide);
bool FileHidden(const std::string& fileName);
// Last modification time as a local date-time. Raises EConvertError when the
// file cannot be examined.
TDateTime GetFileDateTime(const std::string& fileName);
// The program the desktop associates with the document (a relative document
// name is taken in Dir when Dir is not empty); empty when there is none or it
// cannot be found out.
std::string FindAssociatedExe(const std::string& document, const std::string& dir);
// The folder dialog through the prompts port; true and Folder when confirmed.
bool SelectFolderDialog(IUserPrompts& prompts, const std::string& title, std::string& folder,
                        const std::string& initialFolder);

// The process environment variable; empty when unset.
std::string GetEnvVar(std::string_view name);
// The machine's environment lives in the configuration store (registry.ini of
// the install root, or StoreFile when given) under MachineEnvironmentKey.
// SetMachineEnvVar writes Name=Value there (creating the key), sets it in this
// process, reads it back and returns true when the value read equals Value
// (both right-trimmed and upper-cased); false on any failure, a name that is
// empty or holds "=" included. Other running programs are not told. Changes
// the process environment: main thread only, while no other thread reads it.
bool SetMachineEnvVar(std::string_view name, std::string_view value, const std::filesystem::path& StoreFile = {});
extern const char* const MachineEnvironmentKey;

// Text helpers.
// The kilometre of a trip's file name, " (12,345 км)": three decimals with the
// user's decimal separator. Recording and SAUT files of a trip are named by
// this one rule; readers take names with either separator.
std::string TripFileKmText(double Km);
// Without the part from the first "(" to the first ")" when that ")" comes
// after the "("; else unchanged.
std::string RemoveBracketed(std::string_view text);
// Without every character of code 32 or less.
std::string RemoveBlanks(std::string_view text);
// Without every occurrence of the character.
std::string RemoveChar(std::string_view text, char32_t ch);
// From character position First (1-based): First := the position of the first
// decimal digit, Last := the position of the last digit of that run, Value :=
// its integer; false (and Last 0) when there is no digit or the run reaches
// the end of the text. Positions count characters.
bool ExtractNumber(std::string_view text, int& first, int& last, int& value);
// Kilometre, picket and metres text of an ordinate x in km:
// Format("%D%S%S%S%D%Sп%S+%S%D", km, B, C, A, picket, B, A, B, metres) with
// km = trunc(x) + 1, picket = trunc(frac(x) * 10) + 1 and metres =
// (x*10 - trunc(x*10)) * 100 rounded half to even. 12.345 with C = "км" →
// "13км4п+45"; metres can reach 100 (12.3999 → "13км4п+100").
std::string FormatOrdinateKMPK(double ordinate, std::string_view a, std::string_view b, std::string_view c);

}  // namespace orb
