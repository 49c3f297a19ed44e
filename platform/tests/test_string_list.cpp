/*
 * Pins the text forms of TStringList: delimited text with quoting, comma text, line text and
 * name=value lookup, and the two quoting helpers. Writing and parsing are checked as a round trip,
 * so an item list must come back unchanged from the text it produced.
 */
#include "platform/string_list.h"

#include <gtest/gtest.h>

using namespace orb;

namespace {
TStringList ParamList() {
  TStringList l;
  l.Delimiter = ';';
  l.QuoteChar = '"';
  return l;
}
}  // namespace

TEST(DelimitedText, QuotesOnlyWhenNeeded) {
  // A blank, a tab, the delimiter or a quote inside an item makes it quoted, and inner quotes are
  // doubled: a="q" is written as "a=""q""".
  struct Case {
    std::vector<std::string> items;
    std::string text;
  } cases[] = {
      {{"stn_key=5", "name=Ключи"}, "stn_key=5;name=Ключи"},
      {{"name=Ст 1"}, "\"name=Ст 1\""},
      {{"a=x;y"}, "\"a=x;y\""},
      {{"a=\"q\""}, "\"a=\"\"q\"\"\""},
      {{"a=\tb"}, "\"a=\tb\""},
      {{""}, "\"\""},
      {{"a=", "b="}, "a=;b="},
      {{}, ""},
  };
  for (const auto& c : cases) {
    TStringList l = ParamList();
    for (const auto& s : c.items) l.Add(s);
    EXPECT_EQ(c.text, l.DelimitedText());
    TStringList back = ParamList();
    back.SetDelimitedText(c.text);
    EXPECT_EQ(c.items, back.StringsVector()) << c.text;
  }
}

TEST(DelimitedText, ParsingRules) {
  // A closing quote ends its item even without a delimiter, so "a;b"x;c gives a;b, then x, then c.
  struct Case {
    std::string text;
    std::vector<std::string> items;
  } cases[] = {
      {"  a=1;b=2", {"a=1", "b=2"}},             // leading blanks skipped
      {"name=Ст 1;k=2", {"name=Ст", "1", "k=2"}},  // an unquoted blank splits
      {"a=1;", {"a=1", ""}},                     // a final delimiter adds an empty item
      {"a=1 ; b=2", {"a=1", "b=2"}},
      {"\"a;b\"x;c", {"a;b", "x", "c"}},
      {"\"open", {"open"}},  // unterminated quote takes the rest
      {";", {"", ""}},
  };
  for (const auto& c : cases) {
    TStringList l = ParamList();
    l.SetDelimitedText(c.text);
    EXPECT_EQ(c.items, l.StringsVector()) << c.text;
  }
  TStringList strict = ParamList();
  // Blanks become ordinary text here; without the flag the same input would split into a, b and c.
  strict.StrictDelimiter = true;
  strict.SetDelimitedText(" a b;c");
  EXPECT_EQ((std::vector<std::string>{" a b", "c"}), strict.StringsVector());
}

TEST(StringList, NamesAndValues) {
  TStringList l = ParamList();
  // Only the first equals sign separates name from value, so name=a=b has the value a=b, and names
  // are matched whatever their case.
  l.SetDelimitedText("STN_KEY=5;name=a=b;flag");
  EXPECT_EQ("5", l.Values("stn_key"));
  EXPECT_EQ("a=b", l.Values("NAME"));
  EXPECT_EQ("", l.Values("missing"));
  EXPECT_EQ("", l.Names(2));
  EXPECT_EQ(1, l.IndexOfName("Name"));
  EXPECT_EQ(2, l.IndexOf("FLAG"));  // case-insensitive by default
  EXPECT_THROW(l.Strings(3), EListIndexError);
}

TEST(StringList, CommaAndLineTexts) {
  TStringList c;
  c.SetCommaText("\"Тип объекта=Станция\",\"Имя=Ст 1\"");
  ASSERT_EQ(2, c.Count());
  EXPECT_EQ("Ст 1", c.ValueFromIndex(1));
  EXPECT_EQ("\"Тип объекта=Станция\",\"Имя=Ст 1\"", c.CommaText());
  TStringList t;
  // CR LF, LF and CR each end a line, and the final CR adds no empty fourth item. Text writes them
  // all back as CR LF.
  t.SetText("a\r\nb\nc\r");
  EXPECT_EQ(3, t.Count());
  EXPECT_EQ("a\r\nb\r\nc\r\n", t.Text());
}

TEST(QuotedStr, ExtractAndQuote) {
  EXPECT_EQ("'it''s'", AnsiQuotedStr("it's", '\''));
  // pos is moved just past the closing quote: 'it''s' takes seven characters, so it ends at 7, on
  // the blank before rest.
  std::size_t pos = 0;
  EXPECT_EQ("it's", AnsiExtractQuotedStr("'it''s' rest", pos, '\''));
  EXPECT_EQ(7u, pos);
}
