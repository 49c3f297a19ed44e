/*
 * Checks the version texts and the journal's RTF export. The program's own version is set as four
 * numbers or from the build, while a sibling program's version is read from a marker inside its
 * file. Journal lines become an ASCII document with a colour table, and a taken file name gets a
 * number.
 */
#include <gtest/gtest.h>

#include "platform/file_operations.h"
#include "platform/user_messages.h"
#include "terminal/core/term_rtf.h"
#include "terminal/core/term_version.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

TEST(TermVersion, TheOwnVersion) {
  SetOwnFileVersion(2, 1, 3, 17);
  EXPECT_EQ(OwnVersionText(), "2.1.3.17");
  SetOwnVersionFromBuild();
  EXPECT_EQ(OwnVersionText(), FileVersionText(OwnBuildVersion()));
  EXPECT_NE(OwnFileVersion(), 0u);
}

TEST(TermVersion, SiblingVersionFromItsMarker) {
  testing::TempDir dir("orb-version");
  // The length is given because the bytes include zeros, where a C string would end. The first
  // marker has no version and must be passed over for the second.
  testing::WriteFileBytes(dir / "orbview", std::string("\x7f" "ELF...ORBVERSION=\0...ORBVERSION=1.2.3.4\0rest", 44));
  testing::WriteFileBytes(dir / "orbatlas", "no marker here");
  EXPECT_EQ(GetFileVersionText(dir.Str("orbview")), "1.2.3.4");
  EXPECT_EQ(GetFileVersionText(dir.Str("orbatlas")), "");
  EXPECT_EQ(GetFileVersionText(dir.Str("missing")), "");
}

TEST(TermRtf, CyrillicAndColoursAndSpecialCharacters) {
  std::vector<TJournalLine> lines = {{"Аб {x}\\", kJournalBlack}, {"ВНИМАНИЕ!", kJournalMaroon}, {"", kJournalBlack}};
  const std::string rtf = JournalToRtf(lines);
  EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
  // Black first, then maroon (red 128).
  EXPECT_NE(rtf.find("{\\colortbl ;\\red0\\green0\\blue0;\\red128\\green0\\blue0;}"), std::string::npos);
  // Letters outside ASCII are written as their decimal code with ? as the fallback: А is U+0410,
  // so 1040. Braces and the backslash are escaped.
  EXPECT_NE(rtf.find("\\cf1 \\u1040?\\u1073? \\{x\\}\\\\\\par"), std::string::npos);
  EXPECT_NE(rtf.find("\\cf2 \\u1042?"), std::string::npos);
  // Only ASCII in the document.
  for (unsigned char ch : rtf) EXPECT_LT(ch, 0x80);
}

TEST(TermRtf, CopiesAreNumberedWhenTheNameIsTaken) {
  testing::TempDir dir("orb-rtf");
  const std::string name = dir.Str("trip.rtf");
  EXPECT_EQ(MakeUniqueFileName(name), name);
  SaveJournalRtf({{"x", kJournalBlack}}, name);
  EXPECT_EQ(MakeUniqueFileName(name), dir.Str("trip(1).rtf"));
  SaveJournalRtf({{"x", kJournalBlack}}, dir.Str("trip(1).rtf"));
  EXPECT_EQ(MakeUniqueFileName(name), dir.Str("trip(2).rtf"));
}

}  // namespace
}  // namespace orb
