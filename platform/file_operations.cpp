/*
 * Lists, names, compares, copies, moves and deletes files, and edits short texts. Listings start
 * in ReadFolder, which sorts the entries; ListFiles and ListSubfolders filter them, and Walk
 * combines both for ForEachFile and FindFilesCommaText. Copying, moving and deleting report
 * failure through their result, while FilesEqual, GetFileDateTime and UniqueFileName can throw.
 * Symbolic links are mostly handled as links and not followed, so that work on a folder stays
 * inside it. The hidden mark is an extended attribute that SetFileHidden writes and ListSubfolders
 * respects.
 */
#include "platform/file_operations.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/cp1251.h"
#include "platform/exception.h"
#include "platform/format.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/string_list.h"

namespace fs = std::filesystem;

namespace orb {

const char* const MachineEnvironmentKey = "\\System\\CurrentControlSet\\Control\\Session Manager\\Environment";

namespace {

constexpr const char* kHiddenAttr = "user.orb.hidden";

// Masks are compared by code point, so that "?" stands for one character and not for one byte of a
// Cyrillic letter.
std::u32string UpperCodePoints(std::string_view s) {
  std::string up = AnsiUpperCase(s);
  std::u32string out;
  std::size_t pos = 0;
  while (pos < up.size()) out.push_back(Utf8Next(up, pos));
  return out;
}

// Remembers only the last "*" and, on a mismatch, lets it swallow one more character before trying
// again. For the name AAB and the mask *AB, the star first takes nothing, A matches and the second
// A fails against B; the star then takes the first A and the rest fits.
bool Wildcard(const std::u32string& name, const std::u32string& mask) {
  std::size_t n = 0, m = 0, starM = std::u32string::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == U'?' || mask[m] == name[n])) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == U'*') {
      starM = m++;
      starN = n;
    } else if (starM != std::u32string::npos) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == U'*') ++m;
  return m == mask.size();
}

struct Entry {
  std::string name;
  bool isFile = false;    // a regular file, also through a symbolic link
  bool isFolder = false;  // a real folder, not a symbolic link
};

// The entries of a folder sorted by name; empty when it cannot be read.
std::vector<Entry> ReadFolder(const std::string& dir) {
  std::vector<Entry> out;
  std::error_code ec;
  fs::directory_iterator it(dir.empty() ? fs::path(".") : fs::path(dir), ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    Entry e;
    e.name = it->path().filename().string();
    std::error_code ec2;
    auto ls = it->symlink_status(ec2);
    // The link itself is examined here and its target on the next line. A link to a folder is
    // therefore neither a file nor a folder, and the listings never descend through it.
    e.isFolder = !ec2 && ls.type() == fs::file_type::directory;
    e.isFile = !e.isFolder && fs::is_regular_file(it->status(ec2)) && !ec2;
    out.push_back(std::move(e));
  }
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return CompareFileNames(a.name, b.name) < 0; });
  return out;
}

// Goes one level down at most. With wfSubfolderNames the subfolders' own names are reported in
// place of files, and the mask is not applied to them. For a file in a subfolder, relative holds
// "sub/file" and name just "file"; for a file of the top folder both are the same.
void Walk(const std::string& dir, std::string_view mask, std::uint8_t flags,
          const std::function<void(const std::string& relative, const std::string& name)>& report) {
  if ((flags & wfTopFolder) && !(flags & wfSubfolderNames))
    for (const auto& f : ListFiles(dir, mask)) report(f, f);
  if (flags & wfNoSubfolders) return;
  for (const auto& sub : ListSubfolders(dir)) {
    if (flags & wfSubfolderNames) {
      report(sub, sub);
      continue;
    }
    for (const auto& f : ListFiles(JoinPath(dir, sub), mask)) report(sub + PathDelim + f, f);
  }
}

// Works relative to an open parent folder, so each step acts on that very folder even if a path
// above it is renamed meanwhile. The name is first removed as a file, which also takes a symbolic
// link without touching its target; only when the system answers that it may be a folder is it
// opened and emptied. A name that is already gone counts as removed.
bool RemoveTreeAt(int parentFd, const char* name) {
  if (::unlinkat(parentFd, name, 0) == 0 || errno == ENOENT) return true;
  if (errno != EISDIR && errno != EPERM) return false;
  // O_NOFOLLOW makes the open fail if the name has become a symbolic link since the unlink
  // attempt, so a foreign folder is not emptied.
  int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  // On success the stream owns the descriptor and closedir closes it; only the failure branch
  // closes it by hand.
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return false;
  }
  // All names are collected before the first removal, because deleting while reading a folder may
  // disturb what readdir returns.
  std::vector<std::string> names;
  while (struct dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  }
  bool ok = true;
  // The call stands before "&& ok" so that the remaining entries are still removed after one has
  // failed.
  for (const auto& n : names) ok = RemoveTreeAt(::dirfd(d), n.c_str()) && ok;
  ::closedir(d);
  if (::unlinkat(parentFd, name, AT_REMOVEDIR) != 0 && errno != ENOENT) ok = false;
  return ok;
}

bool HasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

bool CopyOne(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing | fs::copy_options::copy_symlinks,
           ec);
  return !ec;
}

// Creates the file to reserve its name and closes it again; the caller must delete it. An empty
// string means that none could be made.
std::string TempOutputFile() {
  std::string tmpl = (fs::temp_directory_path() / "orb-assoc-XXXXXX").string();
  int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) return {};
  ::close(fd);
  return tmpl;
}

// A missing temporary file, a failed program and a blank first line all give an empty string, so
// callers need just one test.
std::string RunForLine(const std::vector<std::string>& argv) {
  std::string out = TempOutputFile();
  if (out.empty()) return {};
  std::string line;
  auto r = ExecAndWait(argv, out, 5000);
  if (r.Success()) {
    std::ifstream f(out);
    std::getline(f, line);
  }
  ::unlink(out.c_str());
  return Trim(line);
}

// A name with a slash is checked as it stands and not searched for. An empty part of PATH means
// the current folder: "/a::/b" tries /a, then ".", then /b.
std::string FindInPath(const std::string& program) {
  if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0 ? program : std::string();
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t i = 0;
  while (i <= p.size()) {
    std::size_t j = p.find(':', i);
    if (j == std::string::npos) j = p.size();
    std::string candidate = JoinPath(p.substr(i, j - i).empty() ? "." : p.substr(i, j - i), program);
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    i = j + 1;
  }
  return {};
}

// The program of the Exec line of a desktop entry.
std::string DesktopEntryProgram(const std::string& desktopId) {
  // The user's own data folder comes first, so an entry there wins over a system entry of the same
  // name. A variable that is set but empty counts as unset.
  std::vector<std::string> dirs;
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome && *dataHome)
    dirs.emplace_back(dataHome);
  else if (const char* home = std::getenv("HOME"))
    dirs.push_back(std::string(home) + "/.local/share");
  const char* dataDirs = std::getenv("XDG_DATA_DIRS");
  std::string list = (dataDirs && *dataDirs) ? dataDirs : "/usr/local/share:/usr/share";
  for (std::size_t i = 0; i <= list.size();) {
    std::size_t j = list.find(':', i);
    if (j == std::string::npos) j = list.size();
    if (j > i) dirs.push_back(list.substr(i, j - i));
    i = j + 1;
  }
  for (const auto& d : dirs) {
    std::ifstream f(d + "/applications/" + desktopId);
    if (!f) continue;
    std::string line;
    bool inEntry = false;
    while (std::getline(f, line)) {
      if (!line.empty() && line.front() == '[') {
        inEntry = line.rfind("[Desktop Entry]", 0) == 0;
        continue;
      }
      // Other groups of the file, such as extra actions, may have Exec lines of their own, so only
      // those in the main group count.
      if (!inEntry || line.rfind("Exec=", 0) != 0) continue;
      std::string cmd = Trim(line.substr(5));
      std::string program;
      // Only the program is kept and its arguments are dropped. A quoted program may contain
      // blanks: "/opt/My App/run" %f gives /opt/My App/run, while viewer %f gives viewer.
      if (!cmd.empty() && cmd.front() == '"') {
        auto close = cmd.find('"', 1);
        program = cmd.substr(1, close == std::string::npos ? std::string::npos : close - 1);
      } else {
        program = cmd.substr(0, cmd.find(' '));
      }
      // The first Exec line found decides, even when its program does not exist; later folders are
      // searched only if this file has no such line.
      return FindInPath(program);
    }
  }
  return {};
}

}  // namespace

// A name without a dot is treated as if it ended in an empty extension. README therefore fits
// "*.*", which is tried again as "*", and also fits "README.", tried again as "README".
bool MatchesMask(std::string_view name, std::string_view mask) {
  std::u32string n = UpperCodePoints(name), m = UpperCodePoints(mask);
  if (Wildcard(n, m)) return true;
  bool noDot = n.find(U'.') == std::u32string::npos;
  if (noDot && m.size() >= 2 && m.compare(m.size() - 2, 2, U".*") == 0)
    return Wildcard(n, m.substr(0, m.size() - 2));
  if (noDot && !m.empty() && m.back() == U'.') return Wildcard(n, m.substr(0, m.size() - 1));
  return false;
}

// Case is ignored at first, and the exact bytes then break a tie. Names differing only in case so
// keep a fixed order, and 0 means identical names.
int CompareFileNames(std::string_view a, std::string_view b) {
  int c = AnsiUpperCase(a).compare(AnsiUpperCase(b));
  if (c == 0) c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::vector<std::string> ListFiles(const std::string& dir, std::string_view mask) {
  std::vector<std::string> out;
  for (auto& e : ReadFolder(dir))
    if (e.isFile && MatchesMask(e.name, mask)) out.push_back(std::move(e.name));
  return out;
}

// Folders that start with a dot or carry the hidden mark are left out, and Walk thereby skips
// their files too. ListFiles makes neither test.
std::vector<std::string> ListSubfolders(const std::string& dir) {
  std::vector<std::string> out;
  for (auto& e : ReadFolder(dir))
    if (e.isFolder && e.name.front() != '.' && !FileHidden(JoinPath(dir, e.name))) out.push_back(std::move(e.name));
  return out;
}

void ForEachFile(const std::string& dir, std::string_view mask, std::uint8_t flags, const TFileProc& proc) {
  Walk(dir, mask, flags, [&](const std::string& relative, const std::string&) { proc(relative); });
}

std::string FindFilesCommaText(const std::string& dir, std::string_view mask, std::uint8_t flags) {
  TStringList list;
  Walk(dir, mask, flags, [&](const std::string&, const std::string& name) { list.Add(name); });
  return list.CommaText();
}

// The mask ignores case but the extension must match exactly: for "*.txt" the file A.TXT passes
// the mask and is still not returned.
std::string FindFirstFileName(const std::string& dir, std::string_view mask) {
  std::string ext = ExtractFileExt(mask);
  for (const auto& f : ListFiles(dir, mask))
    if (ExtractFileExt(f) == ext) return f;
  return {};
}

std::string IncludePathDelimiter(std::string_view path) {
  std::string p(path);
  if (!p.empty() && p.back() != PathDelim) p += PathDelim;
  return p;
}

// A lone "/" is kept, since without it the root would become an empty path.
std::string ExcludePathDelimiter(std::string_view path) {
  std::string p(path);
  if (p.size() >= 2 && p.back() == PathDelim) p.pop_back();
  return p;
}

// "/a/b/" gives "/a" and "/a" gives "/". A path with no delimiter inside is returned as it is.
std::string ExtractParentDir(std::string_view path) {
  std::string p = ExcludePathDelimiter(path);
  auto i = p.rfind(PathDelim);
  if (i == std::string::npos) return p;
  if (i == 0) return std::string(1, PathDelim);
  return p.substr(0, i);
}

std::string ExtractFileName(std::string_view path) {
  auto i = path.rfind(PathDelim);
  return std::string(i == std::string_view::npos ? path : path.substr(i + 1));
}

std::string ExtractFilePath(std::string_view path) {
  auto i = path.rfind(PathDelim);
  return i == std::string_view::npos ? std::string() : std::string(path.substr(0, i + 1));
}

std::string ExtractFileDir(std::string_view path) {
  std::string p = ExtractFilePath(path);
  return ExcludePathDelimiter(p);
}

// Looking for the last dot or slash keeps a dot in a folder name from counting: "/a.b/c" has no
// extension. The result includes its dot, and a name such as ".profile" is all extension.
std::string ExtractFileExt(std::string_view path) {
  auto i = path.find_last_of(std::string_view("./", 2));
  if (i == std::string_view::npos || path[i] != '.') return {};
  return std::string(path.substr(i));
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  auto i = path.find_last_of(std::string_view("./", 2));
  std::string_view base = (i == std::string_view::npos || path[i] != '.') ? path : path.substr(0, i);
  return std::string(base) + std::string(ext);
}

std::string FileNameWithoutExt(std::string_view path) { return ChangeFileExt(ExtractFileName(path), ""); }

// A name that starts at the root replaces the folder instead of being appended to it.
std::string JoinPath(std::string_view dir, std::string_view name) {
  if (dir.empty() || (!name.empty() && name.front() == PathDelim)) return std::string(name);
  return IncludePathDelimiter(dir) + std::string(name);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Folders count as well, and so does a link whose target is missing, because lstat looks at the
// link itself. UniqueFileName thus avoids every name that is taken.
bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

// The final check decides, not the error code, so a folder that already existed is a success and a
// file of that name is a failure.
bool ForceDirectories(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  fs::create_directories(path, ec);
  return DirectoryExists(path);
}

std::string UniqueFileName(std::string_view fileName) {
  return UniqueFileName(fileName, ExtractFileExt(fileName), 2);
}

// If report.txt exists and firstNumber is 2, report(2).txt is tried, then report(3).txt and so on.
// Only the length of ext is used to cut the name, so the caller must pass the ending that the name
// really has.
std::string UniqueFileName(std::string_view fileName, std::string_view ext, int firstNumber) {
  std::string name(fileName);
  if (!FileExists(name)) return name;
  const std::string base = name.substr(0, name.size() - std::min(ext.size(), name.size()));
  for (int i = firstNumber; i < firstNumber + 1000000; ++i) {
    std::string candidate = FormatPoint("%S(%D)%S", {base, i, std::string(ext)});
    if (!FileExists(candidate)) return candidate;
  }
  throw Exception("No free file name for \"" + name + "\"");
}

std::string ReplaceBadFileChars(std::string_view text) {
  std::string out(text);
  // Zero is excluded by hand because strchr also finds the end of its own list. The test for c > 0
  // keeps UTF-8 bytes, which are negative where char is signed, from being taken for control
  // characters.
  for (char& c : out)
    if ((std::strchr("\"*/:<>?\\|", c) && c != '\0') || (c > 0 && c < 0x20) || c == 0x7F) c = '_';
  return out;
}

// Only the last part is cleaned, as ReplaceBadFileChars would turn the delimiters of the folder
// part into underscores.
std::string MakeValidFileName(std::string_view path) {
  return ExtractFilePath(path) + ReplaceBadFileChars(ExtractFileName(path));
}

// Symbolic links are neither counted nor followed, so circular links cannot cause endless
// recursion. Entries that cannot be read add nothing, and a folder that cannot be opened gives 0.
std::int64_t FolderSize(const std::string& dir, bool withSubfolders) {
  std::int64_t total = 0;
  std::error_code ec;
  fs::directory_iterator it(dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code ec2;
    auto st = it->symlink_status(ec2);
    if (ec2) continue;
    if (st.type() == fs::file_type::regular) {
      auto size = it->file_size(ec2);
      if (!ec2) total += static_cast<std::int64_t>(size);
    } else if (st.type() == fs::file_type::directory && withSubfolders) {
      total += FolderSize(it->path().string(), true);
    }
  }
  return total;
}

bool DeleteFolder(const std::string& dir) {
  if (dir.empty()) return false;
  fs::path p = fs::path(ExcludePathDelimiter(dir)).lexically_normal();
  std::string name = p.filename().string();
  // Refuses the root and paths that do not end in a real name after normalising. "/a/b/.." becomes
  // "/a/", whose last part is empty, and is rejected instead of deleting /a.
  if (p == p.root_path() || name.empty() || name == "." || name == "..") return false;
  fs::path parent = p.parent_path();
  if (parent.empty()) parent = ".";
  int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd < 0) return !FileExists(p.string());
  RemoveTreeAt(parentFd, name.c_str());
  ::close(parentFd);
  // Success means that the folder is gone, whoever removed it, so the result of RemoveTreeAt is
  // not needed and a folder missing from the start gives true.
  return !FileExists(p.string());
}

bool ShellCopyFiles(const std::string& source, const std::string& target) {
  std::error_code ec;
  std::string name = ExtractFileName(source);
  // A wildcard copies matching files only, no subfolders, and always takes the target as a folder.
  // No match at all is a failure.
  if (HasWildcard(name)) {
    auto files = ListFiles(ExtractFileDir(source), name);
    if (files.empty()) return false;
    if (!ForceDirectories(target)) return false;
    bool ok = true;
    for (const auto& f : files) ok = CopyOne(fs::path(JoinPath(ExtractFileDir(source), f)), fs::path(target) / f) && ok;
    return ok;
  }
  fs::path from = ExcludePathDelimiter(source);
  if (!fs::exists(fs::symlink_status(from, ec))) return false;
  fs::path to = ExcludePathDelimiter(target);
  // An existing target folder receives the source under its own name: copying /a/x to an existing
  // /b makes /b/x, while a missing /b becomes the copy itself.
  if (fs::is_directory(to, ec)) to /= from.filename();
  if (fs::is_directory(fs::symlink_status(from, ec))) {
    fs::create_directories(to, ec);
    if (ec) return false;
  }
  return CopyOne(from, to);
}

bool MoveFileTo(const std::string& source, const std::string& target) {
  if (::rename(source.c_str(), target.c_str()) == 0) return true;
  // A rename cannot cross file systems; only then is the file copied and the source removed, and
  // only for regular files. If that last removal fails, the result is false and both files remain.
  if (errno != EXDEV) return false;
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(source, ec))) return false;
  if (!fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec) || ec) return false;
  return fs::remove(source, ec);
}

bool FilesEqual(const std::string& fileA, const std::string& fileB) {
  std::ifstream a(fileA, std::ios::binary), b(fileB, std::ios::binary);
  if (!a) throw Exception("Cannot open file \"" + fileA + "\"");
  if (!b) throw Exception("Cannot open file \"" + fileB + "\"");
  std::error_code ec1, ec2;
  // Different sizes settle the answer without reading any content.
  if (fs::file_size(fileA, ec1) != fs::file_size(fileB, ec2) || ec1 || ec2) return false;
  std::vector<char> ba(1 << 16), bb(1 << 16);
  for (;;) {
    a.read(ba.data(), static_cast<std::streamsize>(ba.size()));
    b.read(bb.data(), static_cast<std::streamsize>(bb.size()));
    if (a.gcount() != b.gcount()) return false;
    if (!std::equal(ba.begin(), ba.begin() + a.gcount(), bb.begin())) return false;
    // A short read ends the loop. Two equal files of 100000 bytes take reads of 65536 and 34464;
    // files of exactly 65536 bytes need a second read, which returns nothing.
    if (a.gcount() == 0 || !a || !b) return a.eof() == b.eof();
  }
}

// Linux has no sharing modes: a program cannot open a file "for itself
// alone". The test comes as close as the system allows:
//  1. a file that is missing or cannot be opened for reading and writing is
//     in use (as before);
//  2. a write lease is granted only when no other descriptor of the file is
//     open anywhere on the machine, so a refused lease means the file is open
//     elsewhere (leases need a local file system and a file we own; where they
//     are not available this step is skipped);
//  3. a lock taken on the file by another program (flock, or a record lock
//     over the whole file) means it is in use.
bool FileInUse(const std::string& fileName) {
  // With O_NONBLOCK the open fails at once if another program's lease stands in the way, instead
  // of waiting for its holder, and the file counts as in use.
  int fd = ::open(fileName.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return true;
  bool inUse = false;
  // The lease is given back immediately, since holding it would delay other programs that open the
  // file. Errors other than these two mean that no lease can be had here and say nothing about
  // use.
  if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
  } else if (errno == EAGAIN || errno == EBUSY) {
    inUse = true;
  }
  if (!inUse) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::flock(fd, LOCK_UN);
    else
      inUse = true;
  }
  if (!inUse) {
    // Zeroed fields mean from the start to the end of the file, and F_OFD_GETLK requires the
    // process id to be zero. The call takes no lock; it sets the type to F_UNLCK when nothing
    // would conflict.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK) inUse = true;
  }
  ::close(fd);
  return inUse;
}

bool SetFileHidden(const std::string& fileName, bool hide) {
  if (hide) return ::lsetxattr(fileName.c_str(), kHiddenAttr, "1", 1, 0) == 0;
  if (::lremovexattr(fileName.c_str(), kHiddenAttr) == 0) return true;
  // Removing a mark that was not there is a success as long as the file exists.
  return errno == ENODATA && FileExists(fileName);
}

bool FileHidden(const std::string& fileName) {
  char v = 0;
  // A missing attribute, an unreadable file and a value longer than one byte all make the call
  // return something other than 1, and so mean not hidden.
  return ::lgetxattr(fileName.c_str(), kHiddenAttr, &v, 1) == 1 && v == '1';
}

TDateTime GetFileDateTime(const std::string& fileName) {
  struct stat st {};
  if (::stat(fileName.c_str(), &st) != 0)
    throw EConvertError("Cannot read the date of the file \"" + fileName + "\": " + std::strerror(errno));
  return UnixToDateTimeLocal(st.st_mtim.tv_sec, static_cast<int>(st.st_mtim.tv_nsec / 1000000));
}

// Goes from the document to its MIME type, from there to the name of the default desktop entry and
// on to the program in its Exec line. A step without an answer ends the search with an empty
// string, and exceptions on the way do the same.
std::string FindAssociatedExe(const std::string& document, const std::string& dir) {
  std::string doc = document;
  if (!doc.empty() && doc.front() != PathDelim && !dir.empty()) doc = JoinPath(dir, doc);
  if (doc.empty() || !FileExists(doc)) return {};
  try {
    std::string mime = RunForLine({"xdg-mime", "query", "filetype", doc});
    if (mime.empty()) return {};
    std::string desktop = RunForLine({"xdg-mime", "query", "default", mime});
    // The entry name is appended to folder paths later, so one containing a slash could lead out
    // of the applications folder.
    if (desktop.empty() || desktop.find('/') != std::string::npos) return {};
    return DesktopEntryProgram(desktop);
  } catch (const std::exception&) {
    return {};
  }
}

bool SelectFolderDialog(IUserPrompts& prompts, const std::string& title, std::string& folder,
                        const std::string& initialFolder) {
  return prompts.SelectFolder(title, initialFolder, folder);
}

std::string GetEnvVar(std::string_view name) {
  const char* v = std::getenv(std::string(name).c_str());
  return v ? std::string(v) : std::string();
}

// The value goes to the store first and then into this process's environment, so a failure of
// setenv leaves it stored. Programs already running do not see the change. The name may not
// contain "=", which separates name and value in an environment.
bool SetMachineEnvVar(std::string_view name, std::string_view value, const std::filesystem::path& StoreFile) {
  try {
    std::string n(name);
    if (n.empty() || n.find('=') != std::string::npos) return false;
    auto reg = StoreFile.empty() ? std::make_unique<TRegistryStore>() : std::make_unique<TRegistryStore>(StoreFile);
    if (!reg->OpenKey(MachineEnvironmentKey, true)) return false;
    reg->WriteString(n, value);
    if (::setenv(n.c_str(), std::string(value).c_str(), 1) != 0) return false;
    // Reading the value back confirms it; differences in case or in trailing blanks are accepted.
    return UpperCase(TrimRight(GetEnvVar(n))) == UpperCase(TrimRight(value));
  } catch (const std::exception&) {
    return false;
  }
}

std::string TripFileKmText(double Km) { return Format(UserFormatSettings(), " (%1.3F км)", {Km}); }

// Uses the first "(" and the first ")": "a(b)c(d)" becomes "ac(d)". Blanks around the brackets
// stay, and a text whose ")" comes first is returned unchanged.
std::string RemoveBracketed(std::string_view text) {
  auto open = text.find('('), close = text.find(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::string(text);
  return std::string(text.substr(0, open)) + std::string(text.substr(close + 1));
}

std::string RemoveBlanks(std::string_view text) {
  std::string out;
  for (char c : text)
    if (static_cast<unsigned char>(c) > 32) out += c;
  return out;
}

// Decodes whole characters to compare them but copies the original bytes, so whatever is kept is
// not encoded anew.
std::string RemoveChar(std::string_view text, char32_t ch) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t start = pos;
    char32_t c = Utf8Next(text, pos);
    if (c != ch) out.append(text.substr(start, pos - start));
  }
  return out;
}

// Positions are characters counted from 1, not bytes. On entry first is where the search starts,
// and values below 1 mean the beginning; on success first and last enclose the digits. "км 12 п"
// searched from 1 gives first 4, last 5 and value 12. On failure value is untouched, but first and
// last have been overwritten.
bool ExtractNumber(std::string_view text, int& first, int& last, int& value) {
  std::u32string cps;
  std::size_t pos = 0;
  while (pos < text.size()) cps.push_back(Utf8Next(text, pos));
  int start = std::max(first, 1);
  first = 0;
  last = 0;
  for (int i = start; i <= static_cast<int>(cps.size()); ++i) {
    bool digit = cps[i - 1] >= U'0' && cps[i - 1] <= U'9';
    if (digit) {
      if (first == 0) first = i;
    } else if (first != 0) {
      last = i - 1;
      break;
    }
  }
  if (first < 1 || last < 1) return false;
  std::string digits;
  for (int i = first; i <= last; ++i) digits += static_cast<char>(cps[i - 1]);
  value = StrToInt(digits);
  return true;
}

// Kilometres and pickets are counted from 1, hence the cut-off fraction plus one; only the metres
// are rounded. An ordinate of 12.345 gives km 13, picket 4 (from 3.45) and 45 metres (from the
// 0.45 left over).
std::string FormatOrdinateKMPK(double ordinate, std::string_view a, std::string_view b, std::string_view c) {
  long long km = Trunc(ordinate) + 1;
  long long picket = Trunc((ordinate - static_cast<double>(Trunc(ordinate))) * 10) + 1;
  double tenths = ordinate * 10;
  long long metres = RoundHalfEven((tenths - static_cast<double>(Trunc(tenths))) * 100);
  // "%D%S%S%S%D%Sп%S+%S%D" of km, b, c, a, picket, b, a, b, metres, put
  // together directly: a trip's load writes tens of thousands of these.
  std::string s = std::to_string(km);
  s.append(b).append(c).append(a).append(std::to_string(picket)).append(b).append("п").append(a);
  s.append("+").append(b).append(std::to_string(metres));
  return s;
}

}  // namespace orb
