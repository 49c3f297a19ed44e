// Settings files in the classic ini form:
//
//   [Section]
//   Key=Value
//
// with the semantics the programs' settings files have always had: section and
// key names compare without regard to case (ASCII and Cyrillic), values are
// raw texts (a value such as "0,5" is never split), blanks around names and
// values are ignored on reading, and a value enclosed in a pair of single or
// double quotes is read without them. Lines starting with ';' are comments.
// Lines that are not understood are kept as they stand when the file is
// written back.
//
// The file is read when the object is created. Changes stay in memory until
// UpdateFile, which replaces the file atomically (a temporary file beside it,
// then a rename), unless write-through is on: then every change is written at
// once. The text encoding is chosen per file: code page 1251 (the programs'
// historical files) or UTF-8.
//
// Not thread-safe: one object is used by one thread at a time.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/format.h"
#include "platform/string_list.h"

namespace orb {

enum class TIniEncoding { Cp1251, Utf8 };

class TIniFile {
 public:
  // Reads the file when it exists (a missing file is an empty one). A file
  // that exists but cannot be read raises Exception.
  explicit TIniFile(std::filesystem::path fileName, TIniEncoding encoding = TIniEncoding::Cp1251,
                    bool writeThrough = false);

  const std::filesystem::path& FileName() const { return fileName_; }
  // Changes not yet written.
  bool Modified() const { return modified_; }

  // The stored text; the default when the key is absent (an empty stored
  // value is returned as the empty text).
  std::string ReadString(std::string_view section, std::string_view ident, std::string_view def) const;
  void WriteString(std::string_view section, std::string_view ident, std::string_view value);

  // Decimal, or hexadecimal after "0x"/"$"; the default when the key is
  // absent or its value is not an integer.
  int ReadInteger(std::string_view section, std::string_view ident, int def) const;
  void WriteInteger(std::string_view section, std::string_view ident, int value);
  long long ReadInt64(std::string_view section, std::string_view ident, long long def) const;
  void WriteInt64(std::string_view section, std::string_view ident, long long value);

  // Read as an integer: 0 is false, any other integer true, anything else the
  // default. Written as "1" or "0".
  bool ReadBool(std::string_view section, std::string_view ident, bool def) const;
  void WriteBool(std::string_view section, std::string_view ident, bool value);

  // General float text with the settings' decimal separator (15 digits).
  // The default when the key is absent, empty or not a number.
  double ReadFloat(std::string_view section, std::string_view ident, double def, const TFormatSettings& fs) const;
  void WriteFloat(std::string_view section, std::string_view ident, double value, const TFormatSettings& fs);

  std::vector<std::string> SectionKeys(std::string_view section) const;
  // Names of all sections in the file (keys or not), in file order.
  void ReadSections(TStringList& sections) const;

  // True when the section holds at least one key (an empty section counts as
  // absent, as it always did for these files).
  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view ident) const;

  // Adds an empty section when there is none of that name.
  void AddSection(std::string_view section);
  // Removes the section with all its lines.
  void EraseSection(std::string_view section);
  void DeleteKey(std::string_view section, std::string_view ident);

  // Writes the changes to disk (nothing when there are none). Raises
  // Exception when the file cannot be written; the old file is then intact.
  void UpdateFile();
  // Reads the file again, dropping unwritten changes.
  void Reload();

  // The whole file as it would be written (UTF-8).
  std::string Text() const;

 private:
  struct Line {
    bool isKey = false;
    std::string raw;    // the line as read (for lines that are not keys or are unchanged)
    std::string key;    // trimmed key name
    std::string value;  // trimmed raw value (quotes not yet removed)
    bool changed = false;
  };
  struct Section {
    std::string name;
    std::string rawHeader;
    std::vector<Line> lines;
  };

  void Parse(std::string_view text);
  const Section* FindSection(std::string_view name) const;
  Section* FindSection(std::string_view name);
  static const Line* FindKey(const Section& s, std::string_view ident);
  const std::string* FindValue(std::string_view section, std::string_view ident) const;
  void Changed();

  std::filesystem::path fileName_;
  TIniEncoding encoding_;
  bool writeThrough_;
  bool modified_ = false;
  std::vector<Line> preamble_;  // lines before the first section
  std::vector<Section> sections_;
};

// Reads a whole file and writes a whole file atomically (temporary file in the
// same folder, flushed, then renamed over the target, which keeps its access
// mode). Raise Exception on failure.
std::string ReadWholeFile(const std::filesystem::path& fileName);
void WriteFileAtomically(const std::filesystem::path& fileName, std::string_view contents);

}  // namespace orb
