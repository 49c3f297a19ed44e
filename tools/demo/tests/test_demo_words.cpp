// The windowed demo tells a newcomer which buttons and choices to use: each
// text it quotes (the demo's own lines beside the windows, and the README's
// section on them) is a text the programs' windows really show.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tools/demo/testing/demo_files.h"

namespace orb {
namespace {

namespace fs = std::filesystem;

fs::path SourceRoot() { return fs::path(DemoFilesDir()) / ".." / ".."; }

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool HasCyrillic(const std::string& s) {
  for (unsigned char c : s)
    if (c == 0xD0 || c == 0xD1) return true;
  return false;
}

// The texts between the quote marks Quote in Text that hold Russian words.
std::set<std::string> QuotedRussian(const std::string& Text, const std::string& Quote) {
  std::set<std::string> found;
  std::size_t at = 0;
  while ((at = Text.find(Quote, at)) != std::string::npos) {
    const std::size_t begin = at + Quote.size();
    const std::size_t end = Text.find(Quote, begin);
    if (end == std::string::npos) break;
    const std::string quoted = Text.substr(begin, end - begin);
    if (HasCyrillic(quoted) && quoted.find('\n') == std::string::npos) found.insert(quoted);
    at = end + Quote.size();
  }
  return found;
}

// What the terminal's, the viewer's and the editor's windows are made of:
// their sources and those of the widgets they share, tests left out.
std::string WindowSources() {
  std::string all;
  for (const char* folder : {"terminal", "viewer", "editor", "widgets"}) {
    for (const auto& entry : fs::recursive_directory_iterator(SourceRoot() / folder)) {
      const std::string path = entry.path().generic_string();
      if (!entry.is_regular_file() || path.find("/tests/") != std::string::npos) continue;
      const std::string ext = entry.path().extension().string();
      if (ext == ".cpp" || ext == ".h") all += ReadText(entry.path());
    }
  }
  return all;
}

TEST(DemoWords, TheWindowedDemoQuotesOnlyTextsTheWindowsShow) {
  const std::string script = ReadText(SourceRoot() / "scripts" / "demo");
  const std::size_t step = script.find("# --- 9.");
  ASSERT_NE(step, std::string::npos);
  // The demo's lines beside the windows: echo "… \"Старт\" …".
  std::set<std::string> quoted;
  std::istringstream lines(script.substr(step));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("echo ", 0) != 0) continue;
    for (const auto& q : QuotedRussian(line, "\\\"")) quoted.insert(q);
  }
  const std::string readme = ReadText(SourceRoot() / "README.md");
  const std::size_t from = readme.find("## Try the windows");
  const std::size_t to = readme.find("### On a desktop", from);
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  for (const auto& q : QuotedRussian(readme.substr(from, to - from), "\"")) quoted.insert(q);
  // The start button is named in both: the lines were found.
  ASSERT_TRUE(quoted.count("Старт")) << "no quoted texts found";

  const std::string windows = WindowSources();
  for (const auto& text : quoted) {
    EXPECT_NE(windows.find("\"" + text + "\""), std::string::npos)
        << "the demo names \"" << text << "\", which no window shows";
  }
}

}  // namespace
}  // namespace orb
