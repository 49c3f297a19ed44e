/*
 * Runs TIniFile on real files, each test in a temporary folder of its own. Some tests write
 * through the class and compare the raw bytes, others write raw bytes and read them through the
 * class, so both directions are pinned separately. Changes stay in memory until UpdateFile, unless
 * the object was opened with writeThrough, and another object sees them only when it reads the
 * file again. Section and key names match without regard to case, and a value that does not parse
 * yields the caller's default.
 */
#include "platform/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "platform/cp1251.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

using orb::testing::ReadFileBytes;
using orb::testing::TempDir;

TFormatSettings Comma() {
  TFormatSettings fs;
  fs.DecimalSeparator = ',';
  return fs;
}

// The parameter is the file's encoding, so the same round trip runs for each one.
class IniEncodings : public ::testing::TestWithParam<TIniEncoding> {};

TEST_P(IniEncodings, RoundTripWithCyrillicNamesAndCommaValues) {
  TempDir dir;
  auto path = dir / "settings.ini";
  {
    // The writer's scope ends before the file is opened again, so the checks further down can get
    // their values only from the disk.
    TIniFile ini(path, GetParam());
    ini.WriteString("Настройки", "Ключ", "значение, с запятой");
    ini.WriteString("Настройки", "Порог", "0,5");
    ini.WriteFloat("Настройки", "Коэф", 0.25, Comma());
    ini.WriteInteger("Modes", "Port", 705);
    ini.WriteBool("Modes", "ALSN", true);
    ini.WriteBool("Modes", "TRC", false);
    EXPECT_TRUE(ini.Modified());
    ini.UpdateFile();
    EXPECT_FALSE(ini.Modified());
  }
  std::string bytes = ReadFileBytes(path);
  // Keys stand in the order they were written, lines end with CR LF and booleans are stored as 1
  // and 0. The literal is UTF-8 and is converted for the Cp1251 run, where each Cyrillic letter is
  // a single byte.
  std::string expected =
      "[Настройки]\r\nКлюч=значение, с запятой\r\nПорог=0,5\r\nКоэф=0,25\r\n[Modes]\r\nPort=705\r\nALSN=1\r\nTRC=0\r\n";
  EXPECT_EQ(bytes, GetParam() == TIniEncoding::Utf8 ? expected : Utf8ToCp1251(expected));

  TIniFile ini(path, GetParam());
  // Cyrillic names must match in other case too, which ASCII-only folding like that of UpperCase
  // would not manage.
  EXPECT_EQ(ini.ReadString("НАСТРОЙКИ", "ключ", "-"), "значение, с запятой");
  EXPECT_EQ(ini.ReadString("настройки", "порог", "-"), "0,5");
  EXPECT_DOUBLE_EQ(ini.ReadFloat("Настройки", "Порог", 9, Comma()), 0.5);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("Настройки", "Порог", 9, PointFormatSettings()), 9);  // not a number with '.'
  EXPECT_EQ(ini.ReadInteger("modes", "PORT", 0), 705);
  EXPECT_TRUE(ini.ReadBool("Modes", "ALSN", false));
  EXPECT_FALSE(ini.ReadBool("Modes", "TRC", true));
  EXPECT_EQ(ini.SectionKeys("Настройки"), (std::vector<std::string>{"Ключ", "Порог", "Коэф"}));
  TStringList sections;
  ini.ReadSections(sections);
  EXPECT_EQ(sections.CommaText(), "Настройки,Modes");
}

// Without the name generator the two runs would be told apart by an index only.
INSTANTIATE_TEST_SUITE_P(Both, IniEncodings, ::testing::Values(TIniEncoding::Cp1251, TIniEncoding::Utf8),
                         [](const auto& info) { return info.param == TIniEncoding::Utf8 ? "Utf8" : "Cp1251"; });

TEST(IniFile, ReadsValuesAsTheSettingsFilesAlwaysDid) {
  TempDir dir;
  // Line ends are mixed on purpose: the first line has CR LF, the others a bare LF.
  auto path = dir.Write("a.ini",
                        "; comment\r\n"
                        "[Viewer]\n"
                        "  Hex = 0x1F \n"
                        "Dollar=$10\n"
                        "Quoted=\"  text  \"\n"
                        "Empty=\n"
                        "Junk=abc\n"
                        "Zero=0\n"
                        "Minus=-3\n"
                        "Big=99999999999\n"
                        "Float=1,5E-3\n"
                        "Dup=first\n"
                        "dup=second\n"
                        "no equals sign here\n"
                        "[Empty]\n");
  TIniFile ini(path, TIniEncoding::Utf8);
  EXPECT_EQ(ini.ReadInteger("Viewer", "Hex", 0), 31);
  EXPECT_EQ(ini.ReadInteger("Viewer", "Dollar", 0), 16);
  // Quotes are taken off but the blanks inside them stay, unlike the blanks around the unquoted
  // Hex value, which are dropped.
  EXPECT_EQ(ini.ReadString("Viewer", "Quoted", ""), "  text  ");
  EXPECT_EQ(ini.ReadString("Viewer", "Empty", "def"), "");
  EXPECT_EQ(ini.ReadString("Viewer", "Missing", "def"), "def");
  // The key exists, so ReadString gives its empty text and not "def", but an empty text is no
  // number and the integer default applies.
  EXPECT_EQ(ini.ReadInteger("Viewer", "Empty", 7), 7);
  // 99999999999 does not fit in 32 bits: the default is returned rather than a truncated number,
  // and ReadInt64 reads it in full.
  EXPECT_EQ(ini.ReadInteger("Viewer", "Big", 7), 7);
  EXPECT_EQ(ini.ReadInt64("Viewer", "Big", 7), 99999999999LL);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("Viewer", "Float", 0, Comma()), 0.0015);
  EXPECT_EQ(ini.ReadString("Viewer", "DUP", ""), "first");
  // Booleans: 0 false, any other integer true, anything else the default.
  struct Case {
    const char* key;
    bool def;
    bool expected;
  } cases[] = {{"Zero", true, false}, {"Minus", false, true}, {"Hex", false, true},
               {"Junk", true, true},  {"Junk", false, false}, {"Missing", true, true}};
  // Junk is asked with both defaults, because one alone could not tell a returned default from a
  // fixed answer.
  for (const auto& c : cases) EXPECT_EQ(ini.ReadBool("Viewer", c.key, c.def), c.expected) << c.key;

  EXPECT_TRUE(ini.ValueExists("viewer", "empty"));
  EXPECT_FALSE(ini.ValueExists("viewer", "no equals sign here"));
  EXPECT_FALSE(ini.SectionExists("Empty"));  // a section without keys counts as absent
  TStringList sections;
  ini.ReadSections(sections);
  EXPECT_GE(sections.IndexOf("Empty"), 0);  // but its header is there
  EXPECT_FALSE(ini.SectionExists("Nothing"));
}

TEST(IniFile, ChangesKeepUntouchedLinesAndStayInMemoryUntilUpdate) {
  TempDir dir;
  std::string original = "; header comment\r\n[A]\r\nx = 1\r\n; about y\r\ny=2\r\n\r\n[B]\r\nz=3\r\n";
  auto path = dir.Write("b.ini", original);
  TIniFile ini(path, TIniEncoding::Utf8);
  // The key is found as "x" and keeps that spelling, while its line is rewritten without the
  // blanks: "x = 1" becomes "x=10".
  ini.WriteString("a", "X", "10");
  ini.WriteString("A", "new", "n");
  // Only the key's own line goes; the comment above it stays in the file.
  ini.DeleteKey("A", "Y");
  ini.WriteString("C", "k", "line1\r\nline2");  // a value stays on its line
  ini.EraseSection("b");
  EXPECT_EQ(ReadFileBytes(path), original);
  ini.UpdateFile();
  // The new key lands after the last entry of [A] but before the blank line that ends the section.
  // CR and LF in the value each became one blank, hence two between line1 and line2.
  EXPECT_EQ(ReadFileBytes(path), "; header comment\r\n[A]\r\nx=10\r\n; about y\r\nnew=n\r\n\r\n[C]\r\nk=line1  line2\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);  // no temporary left
  // Such a line would read back as the key "bad" with the value "key=v"; likewise a "]" in a
  // section name would end its header early.
  EXPECT_THROW(ini.WriteString("A", "bad=key", "v"), Exception);
  EXPECT_THROW(ini.WriteString("A", "", "v"), Exception);
  EXPECT_THROW(ini.WriteString("bad]name", "k", "v"), Exception);
}

TEST(IniFile, WriteThroughAndReload) {
  TempDir dir;
  auto path = dir / "c.ini";
  TIniFile writer(path, TIniEncoding::Cp1251, /*writeThrough=*/true);
  writer.WriteInteger("S", "n", 1);
  // The encoding is not given here and does not matter, since the file holds only ASCII.
  TIniFile reader(path);
  EXPECT_EQ(reader.ReadInteger("S", "n", 0), 1);
  writer.WriteInteger("S", "n", 2);
  // The reader still has what it loaded when it was constructed, although the file already says 2.
  EXPECT_EQ(reader.ReadInteger("S", "n", 0), 1);
  reader.Reload();
  EXPECT_EQ(reader.ReadInteger("S", "n", 0), 2);
}

TEST(IniFile, UnreadableFileIsAnErrorAndAMissingOneIsEmpty) {
  TempDir dir;
  EXPECT_THROW(TIniFile(dir.Path()), Exception);  // a folder
  TIniFile missing(dir / "none.ini");
  EXPECT_EQ(missing.ReadString("A", "b", "d"), "d");
  missing.UpdateFile();  // nothing changed: nothing written
  EXPECT_FALSE(std::filesystem::exists(dir / "none.ini"));
  TIniFile nowhere(dir / "no-folder" / "x.ini");
  nowhere.WriteString("A", "b", "c");
  // UpdateFile does not create the missing folder. After the failure the object must still count
  // as modified, since its change is not on disk.
  EXPECT_THROW(nowhere.UpdateFile(), Exception);
  EXPECT_TRUE(nowhere.Modified());
}

// A FIFO in a settings file's place (nobody writes into it): refused at once
// as not a regular file, never waited on. Should the open wait, the test
// writes into the FIFO itself after its bound so that it ends all the same.
TEST(IniFile, AFifoInPlaceOfTheFileIsRefusedWithoutWaiting) {
  TempDir dir;
  const auto fifo = dir / "orbrecorder.ini";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The open runs on a thread of its own, so that a blocking one cannot hang the test before the
  // bound is checked. Both outcomes come back as text, which keeps get() from throwing for an
  // Exception.
  auto read = std::async(std::launch::async, [&] {
    try {
      TIniFile ini(fifo);
      return std::string("read");
    } catch (const Exception& e) {
      return std::string(e.what());
    }
  });
  const bool answered = read.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  if (!answered) {
    // Opening the write end wakes a reader blocked in open, and closing it gives that reader an
    // end of file. With O_NONBLOCK this call fails instead of waiting when there is no reader.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
  }
  // This waits for the thread to end, so the FIFO has to be released before it.
  const std::string answer = read.get();
  EXPECT_TRUE(answered) << "the open waited on the FIFO";
  EXPECT_NE(answer.find("Не удалось прочитать файл \"" + fifo.string() + "\": это не обычный файл"), std::string::npos) << answer;
}

}  // namespace
}  // namespace orb
