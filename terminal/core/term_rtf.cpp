/*
 * Builds an RTF text from journal lines, writes it to disk and finds free file names. The lines
 * are passed over twice: the first pass gathers their colours, the second refers to them by index,
 * so the colour table must be complete before any text is written.
 */
#include "terminal/core/term_rtf.h"

#include <algorithm>

#include "platform/cp1251.h"
#include "platform/file_operations.h"
#include "platform/ini_file.h"

namespace orb {

std::string JournalToRtf(const std::vector<TJournalLine>& Lines) {
  // The colour table: every colour the lines use, black first.
  std::vector<std::uint32_t> colors{kJournalBlack};
  for (const auto& l : Lines)
    if (std::find(colors.begin(), colors.end(), l.Color) == colors.end()) colors.push_back(l.Color);
  std::string out = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fnil\\fcharset204 Courier New;}}\r\n{\\colortbl ;";
  // Red sits in the lowest byte: 0x0000FF becomes \red255\green0\blue0.
  for (std::uint32_t c : colors)
    out += "\\red" + std::to_string(c & 0xFF) + "\\green" + std::to_string((c >> 8) & 0xFF) + "\\blue" +
           std::to_string((c >> 16) & 0xFF) + ";";
  out += "}\r\n\\uc1\\f0\\fs18\r\n";
  for (const auto& l : Lines) {
    // The table opens with an empty entry 0, so the first colour, black, is \cf1.
    const auto idx = std::find(colors.begin(), colors.end(), l.Color) - colors.begin() + 1;
    out += "\\cf" + std::to_string(idx) + " ";
    std::size_t pos = 0;
    while (pos < l.Text.size()) {
      char32_t cp = Utf8Next(l.Text, pos);
      if (cp == '\\' || cp == '{' || cp == '}') {
        out += '\\';
        out += static_cast<char>(cp);
      } else if (cp < 0x80) {
        out += static_cast<char>(cp);
      } else {
        // \uN takes a signed 16-bit value; characters beyond the basic plane as '?'.
        long v = cp > 0xFFFF ? '?' : static_cast<long>(cp);
        if (v > 32767) v -= 65536;
        out += "\\u" + std::to_string(v) + "?";
      }
    }
    out += "\\par\r\n";
  }
  out += "}\r\n";
  return out;
}

void SaveJournalRtf(const std::vector<TJournalLine>& Lines, const std::string& FileName) {
  WriteFileAtomically(FileName, JournalToRtf(Lines));
}

std::string MakeUniqueFileName(const std::string& FileName) {
  if (!FileExists(FileName)) return FileName;
  return UniqueFileName(FileName, ExtractFileExt(FileName), 1);
}

}  // namespace orb
