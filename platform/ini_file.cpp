/*
 * Keeps an ini file in memory as sections of lines, so that a change to one key leaves the text of
 * the other lines as it was. Reload reads the bytes, turns them into UTF-8 and has Parse split
 * them; the Read methods look values up through FindValue. Changes to keys and sections end in
 * Changed, which saves at once with writeThrough_ and otherwise leaves modified_ set for a later
 * UpdateFile. Saving joins the lines in Text, converts them back to the file's encoding and
 * replaces the file by way of a temporary one.
 */
#include "platform/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/cp1251.h"
#include "platform/exception.h"

namespace orb {
namespace {

// 64 MiB, applied to ini files by Reload; ReadWholeFile passes no real limit.
constexpr std::size_t kMaxIniSize = 64u << 20;

std::string SysError(int err) { return std::strerror(err); }

// Reads the file; false when it does not exist. Opened without blocking, so
// that a FIFO or a device in the file's place is refused at once instead of
// waiting for a writer for good.
bool TryReadFile(const std::filesystem::path& fileName, std::string& out, std::size_t maxSize) {
  int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    // Other errors, such as a denied permission, must throw: Reload would otherwise take an
    // unreadable file for an empty one, and the next save could replace it.
    if (errno == ENOENT) return false;
    throw Exception("Не удалось открыть файл \"" + fileName.string() + "\": " + SysError(errno));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw Exception("Не удалось прочитать файл \"" + fileName.string() + "\": это не обычный файл");
  }
  out.clear();
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first, because close may change errno.
      int err = errno;
      ::close(fd);
      throw Exception("Не удалось прочитать файл \"" + fileName.string() + "\": " + SysError(err));
    }
    if (n == 0) break;
    // Counts the bytes really read instead of trusting st_size, so a file that grows meanwhile is
    // limited too.
    if (out.size() + static_cast<std::size_t>(n) > maxSize) {
      ::close(fd);
      throw Exception("Не удалось прочитать файл \"" + fileName.string() + "\": файл слишком велик");
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

// Reads the mask from /proc because umask() can report it just by setting it, which would affect
// files other threads create at that moment. The number there is octal; 022 is the fallback.
mode_t ProcessUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtol(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

// Without the cast, bytes of UTF-8 letters would be negative where char is signed and count as
// blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string_view TrimView(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// The value as the program sees it: without one pair of enclosing quotes.
std::string Unquote(std::string_view v) {
  // The size test keeps a lone quote character from serving as both ends. Quotes must match: "a'
  // stays as it is.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return std::string(v.substr(1, v.size() - 2));
  return std::string(v);
}

// A ']' inside the name would end the header early on the next Parse: [a]b] reads back as section
// a.
void CheckSectionName(std::string_view section) {
  std::string_view t = TrimView(section);
  if (t.empty() || t.find_first_of("]\r\n") != std::string_view::npos)
    throw Exception("Invalid ini section name \"" + std::string(section) + "\"");
}

// Refuses names that Parse would read differently: a=b would come back as key a, and a leading '['
// or ';' would make a header or a comment.
void CheckKeyName(std::string_view ident) {
  std::string_view t = TrimView(ident);
  if (t.empty() || t.find_first_of("=\r\n") != std::string_view::npos || t.front() == '[' || t.front() == ';')
    throw Exception("Invalid ini key name \"" + std::string(ident) + "\"");
}

// A value is one line: line breaks inside it would make new keys.
std::string OneLine(std::string_view value) {
  std::string v(value);
  for (char& c : v)
    if (c == '\r' || c == '\n') c = ' ';
  return v;
}

}  // namespace

std::string ReadWholeFile(const std::filesystem::path& fileName) {
  std::string out;
  if (!TryReadFile(fileName, out, static_cast<std::size_t>(-1)))
    throw Exception("Не удалось открыть файл \"" + fileName.string() + "\": " + SysError(ENOENT));
  return out;
}

// Writes a temporary file and renames it over the target, so readers find either the old contents
// or the new ones, and a failure before the rename leaves the old file untouched.
void WriteFileAtomically(const std::filesystem::path& fileName, std::string_view contents) {
  std::filesystem::path target = fileName;
  std::error_code ec;
  // Renaming onto a link would replace the link itself, so the file it points to becomes the
  // target.
  if (std::filesystem::is_symlink(fileName, ec)) {
    auto resolved = std::filesystem::weakly_canonical(fileName, ec);
    if (!ec) target = resolved;
  }
  std::filesystem::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  // Sits in the target's directory because rename cannot cross file systems. mkostemp fills in the
  // X's in place, so tmpl then holds the real name.
  std::string tmpl = (dir / ("." + target.filename().string() + ".tmpXXXXXX")).string();
  int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) throw Exception("Не удалось записать файл \"" + fileName.string() + "\": " + SysError(errno));
  // Takes the error code by value, since close and unlink may change errno. Meant for the time
  // while fd is open; the later failures clean up by themselves.
  auto fail = [&](int err) {
    ::close(fd);
    ::unlink(tmpl.c_str());
    throw Exception("Не удалось записать файл \"" + fileName.string() + "\": " + SysError(err));
  };
  struct stat st {};
  // mkostemp creates the file with mode 0600, so the old file's permissions are copied; a new file
  // gets the usual ones, 0644 with mask 022.
  mode_t mode = (::stat(target.c_str(), &st) == 0) ? (st.st_mode & 07777) : (0666 & ~ProcessUmask());
  if (::fchmod(fd, mode) != 0) fail(errno);
  std::size_t done = 0;
  while (done < contents.size()) {
    // One write may take fewer bytes than asked, hence the loop over done.
    ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the new name on an
  // incomplete file.
  if (::fsync(fd) != 0) fail(errno);
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(tmpl.c_str());
    throw Exception("Не удалось записать файл \"" + fileName.string() + "\": " + SysError(err));
  }
  if (::rename(tmpl.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(tmpl.c_str());
    throw Exception("Не удалось записать файл \"" + fileName.string() + "\": " + SysError(err));
  }
  // Syncing the directory makes the rename itself durable. Errors are ignored here, as the new
  // contents are already in place.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

TIniFile::TIniFile(std::filesystem::path fileName, TIniEncoding encoding, bool writeThrough)
    : fileName_(std::move(fileName)), encoding_(encoding), writeThrough_(writeThrough) {
  Reload();
}

// Drops unsaved changes. A missing file leaves an empty, unmodified object that a later save can
// create the file from.
void TIniFile::Reload() {
  preamble_.clear();
  sections_.clear();
  modified_ = false;
  std::string bytes;
  if (!TryReadFile(fileName_, bytes, kMaxIniSize)) return;
  if (encoding_ == TIniEncoding::Utf8) {
    // With the mark left in, a header on the first line would not start with '[' and would be
    // missed.
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
    Parse(bytes);
  } else {
    Parse(Cp1251ToUtf8(bytes));
  }
}

void TIniFile::Parse(std::string_view text) {
  std::vector<Line>* target = &preamble_;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t j = text.find_first_of("\r\n", i);
    if (j == std::string_view::npos) j = text.size();
    std::string_view raw = text.substr(i, j - i);
    // CR, LF and CR LF each end one line, so blank lines survive as lines of their own.
    if (j < text.size() && text[j] == '\r') ++j;
    if (j < text.size() && text[j] == '\n') ++j;
    i = j;

    std::string_view t = TrimView(raw);
    if (!t.empty() && t.front() == '[') {
      std::size_t close = t.find(']');
      // Without a ']' the name runs to the end of the line: [abc gives abc.
      std::string_view name = t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
      sections_.push_back(Section{std::string(TrimView(name)), std::string(raw), {}});
      // Points into sections_, whose elements may move on push_back, so it is set anew after each
      // one.
      target = &sections_.back().lines;
      continue;
    }
    Line line;
    line.raw = std::string(raw);
    std::size_t eq = t.find('=');
    // Comments, blank lines and lines without '=' or without a key keep just their raw text. The
    // first '=' splits: a = b=c gives key a and value b=c.
    if (!t.empty() && t.front() != ';' && eq != std::string_view::npos) {
      std::string_view key = TrimView(t.substr(0, eq));
      if (!key.empty()) {
        line.isKey = true;
        line.key = std::string(key);
        line.value = std::string(TrimView(t.substr(eq + 1)));
      }
    }
    target->push_back(std::move(line));
  }
}

// The first match wins; later sections of the same name stay in the file but are not searched. The
// pointer holds until sections_ changes.
const TIniFile::Section* TIniFile::FindSection(std::string_view name) const {
  std::string_view n = TrimView(name);
  for (const auto& s : sections_)
    if (SameText(s.name, n)) return &s;
  return nullptr;
}

TIniFile::Section* TIniFile::FindSection(std::string_view name) {
  return const_cast<Section*>(static_cast<const TIniFile*>(this)->FindSection(name));
}

const TIniFile::Line* TIniFile::FindKey(const Section& s, std::string_view ident) {
  std::string_view k = TrimView(ident);
  for (const auto& l : s.lines)
    if (l.isKey && SameText(l.key, k)) return &l;
  return nullptr;
}

// Null means no such key, as opposed to an empty value. The value still has its quotes; readers
// remove them.
const std::string* TIniFile::FindValue(std::string_view section, std::string_view ident) const {
  const Section* s = FindSection(section);
  if (!s) return nullptr;
  const Line* l = FindKey(*s, ident);
  return l ? &l->value : nullptr;
}

void TIniFile::Changed() {
  // Set before saving, since UpdateFile returns at once without it.
  modified_ = true;
  if (writeThrough_) UpdateFile();
}

std::string TIniFile::ReadString(std::string_view section, std::string_view ident, std::string_view def) const {
  const std::string* v = FindValue(section, ident);
  return v ? Unquote(*v) : std::string(def);
}

void TIniFile::WriteString(std::string_view section, std::string_view ident, std::string_view value) {
  CheckSectionName(section);
  CheckKeyName(ident);
  std::string v = OneLine(value);
  Section* s = FindSection(section);
  if (!s) {
    std::string name(TrimView(section));
    sections_.push_back(Section{name, "[" + name + "]", {}});
    s = &sections_.back();
  }
  Line* found = const_cast<Line*>(FindKey(*s, ident));
  if (found) {
    // An equal value neither marks the file modified nor loses the line's original spacing. Stored
    // quotes count, so writing x over "x" is a change.
    if (found->value == v) return;
    found->value = std::move(v);
    found->changed = true;
  } else {
    Line line;
    line.isKey = true;
    line.key = std::string(TrimView(ident));
    line.value = std::move(v);
    // A new line has no raw text; this flag makes Text build it from key and value.
    line.changed = true;
    // After the section's last key, before trailing blank lines and comments.
    // With no keys yet: after the section's leading comments.
    auto pos = s->lines.begin();
    bool anyKey = false;
    for (auto it = s->lines.begin(); it != s->lines.end(); ++it)
      if (it->isKey) {
        // With a=1, a blank line and a comment, the new key lands right after a=1.
        pos = it + 1;
        anyKey = true;
      }
    if (!anyKey)
      for (auto it = s->lines.begin(); it != s->lines.end(); ++it)
        if (!TrimView(it->raw).empty()) pos = it + 1;
    s->lines.insert(pos, std::move(line));
  }
  Changed();
}

int TIniFile::ReadInteger(std::string_view section, std::string_view ident, int def) const {
  const std::string* v = FindValue(section, ident);
  if (!v) return def;
  // Text that is not a whole number, such as 12x, gives def as well.
  return StrToIntDef(Unquote(*v), def);
}

void TIniFile::WriteInteger(std::string_view section, std::string_view ident, int value) {
  WriteString(section, ident, IntToStr(value));
}

long long TIniFile::ReadInt64(std::string_view section, std::string_view ident, long long def) const {
  const std::string* v = FindValue(section, ident);
  if (!v) return def;
  return StrToInt64Def(Unquote(*v), def);
}

void TIniFile::WriteInt64(std::string_view section, std::string_view ident, long long value) {
  WriteString(section, ident, IntToStr(value));
}

bool TIniFile::ReadBool(std::string_view section, std::string_view ident, bool def) const {
  // Non-zero numbers are true; words such as "true" are not numbers and give def.
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

double TIniFile::ReadFloat(std::string_view section, std::string_view ident, double def,
                           const TFormatSettings& fs) const {
  std::string s = ReadString(section, ident, "");
  if (s.empty()) return def;
  double v;
  return TryStrToFloat(s, v, fs) ? v : def;
}

void TIniFile::WriteFloat(std::string_view section, std::string_view ident, double value, const TFormatSettings& fs) {
  // The separator comes from fs, so ReadFloat needs the same one to read the value back.
  WriteString(section, ident, FloatToStr(value, fs));
}

std::vector<std::string> TIniFile::SectionKeys(std::string_view section) const {
  std::vector<std::string> keys;
  if (const Section* s = FindSection(section))
    for (const auto& l : s->lines)
      if (l.isKey) keys.push_back(l.key);
  return keys;
}

void TIniFile::ReadSections(TStringList& sections) const {
  sections.Clear();
  for (const auto& s : sections_)
    if (FindSection(s.name) == &s) sections.Add(s.name);
}

// A section without keys counts as absent, so this stays false after AddSection until a key is
// written.
bool TIniFile::SectionExists(std::string_view section) const {
  const Section* s = FindSection(section);
  if (!s) return false;
  for (const auto& l : s->lines)
    if (l.isKey) return true;
  return false;
}

bool TIniFile::ValueExists(std::string_view section, std::string_view ident) const {
  return FindValue(section, ident) != nullptr;
}

void TIniFile::AddSection(std::string_view section) {
  CheckSectionName(section);
  if (FindSection(section)) return;
  std::string name(TrimView(section));
  sections_.push_back(Section{name, "[" + name + "]", {}});
  Changed();
}

void TIniFile::EraseSection(std::string_view section) {
  std::size_t before = sections_.size();
  std::string_view n = TrimView(section);
  // Removes repeats too; otherwise the next section of that name would come into view with its old
  // keys.
  std::erase_if(sections_, [&](const Section& s) { return SameText(s.name, n); });
  if (sections_.size() != before) Changed();
}

void TIniFile::DeleteKey(std::string_view section, std::string_view ident) {
  Section* s = FindSection(section);
  if (!s) return;
  std::string_view k = TrimView(ident);
  std::size_t before = s->lines.size();
  // Erases every duplicate for the same reason: FindKey would find the next one.
  std::erase_if(s->lines, [&](const Line& l) { return l.isKey && SameText(l.key, k); });
  if (s->lines.size() != before) Changed();
}

std::string TIniFile::Text() const {
  std::string out;
  auto put = [&](const Line& l) {
    // Unchanged lines go out as read, apart from their line break, which becomes CR LF; a changed
    // one loses the spacing around '='.
    out += (l.isKey && l.changed) ? l.key + "=" + l.value : l.raw;
    out += "\r\n";
  };
  for (const auto& l : preamble_) put(l);
  for (const auto& s : sections_) {
    out += s.rawHeader;
    out += "\r\n";
    for (const auto& l : s.lines) put(l);
  }
  return out;
}

void TIniFile::UpdateFile() {
  if (!modified_) return;
  std::string text = Text();
  WriteFileAtomically(fileName_, encoding_ == TIniEncoding::Utf8 ? text : Utf8ToCp1251(text));
  // Reached when the write succeeded; after an exception modified_ stays set and a later call
  // tries again.
  modified_ = false;
}

}  // namespace orb
