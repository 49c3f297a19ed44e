#include "database/sql_batch.h"

#include <algorithm>
#include <map>
#include <variant>

namespace orb {

namespace {

// Characters of a UTF-8 text.
std::size_t Utf8Chars(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// A declared capacity for a text of n characters: the next power of two
// (at least 8), so that blocks of texts of about the same lengths share
// their statement text.
std::size_t TextCapacity(std::size_t n) {
  std::size_t c = 8;
  while (c < n) c *= 2;
  return c;
}

// The longest text a UTF-8 variable can hold.
constexpr std::size_t kMaxUtf8Chars = 8191;

// A parameter's declaration and the bytes it takes in the block's message.
struct Declared {
  std::string Type;
  std::size_t Bytes;
};

Declared Declare(const SqlParam& p) {
  // Each field of a message: its value aligned and a null flag.
  constexpr std::size_t kSlack = 12;
  if (std::holds_alternative<long long>(p)) return {"BIGINT", 8 + kSlack};
  if (std::holds_alternative<double>(p)) return {"DOUBLE PRECISION", 8 + kSlack};
  if (std::holds_alternative<SqlNull>(p)) return {"INTEGER", 4 + kSlack};
  if (auto s = std::get_if<std::string>(&p)) {
    const std::size_t n = TextCapacity(std::max<std::size_t>(1, Utf8Chars(*s)));
    if (n > kMaxUtf8Chars) throw ESqlFormatError("Текст параметра слишком длинный для пакета операторов");
    return {"VARCHAR(" + std::to_string(n) + ") CHARACTER SET UTF8", 4 * n + 2 + kSlack};
  }
  throw ESqlFormatError("Параметр этого вида не передаётся в пакете операторов");
}

// The statement's text with each '?' marker (outside texts, quoted names
// and comments) replaced by the block's variable of the next parameter.
std::string BindMarkers(const std::string& text, std::size_t& next) {
  std::string out;
  out.reserve(text.size() + 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\'' || c == '"') {
      const std::size_t end = text.find(c, i + 1);
      const std::size_t stop = end == std::string::npos ? text.size() : end + 1;
      out.append(text, i, stop - i);
      i = stop - 1;
    } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
      const std::size_t end = text.find('\n', i);
      const std::size_t stop = end == std::string::npos ? text.size() : end;
      i = stop - 1;
      out += ' ';
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const std::size_t end = text.find("*/", i + 2);
      const std::size_t stop = end == std::string::npos ? text.size() : end + 2;
      i = stop - 1;
      out += ' ';
    } else if (c == '?') {
      out += " :P" + std::to_string(next++) + " ";
    } else {
      out += c;
    }
  }
  return out;
}

// The statement's text without a terminator and trailing blanks.
std::string Trimmed(const std::string& text) {
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == ';' || static_cast<unsigned char>(text[end - 1]) <= ' ')) --end;
  return text.substr(0, end);
}

}  // namespace

void SqlBatch::Add(const SqlCommand& cmd) { items_.push_back(Item{cmd, false, 0, 0}); }

std::size_t SqlBatch::AddValue(const SqlCommand& cmd, std::size_t MaxChars) {
  items_.push_back(Item{cmd, true, TextCapacity(std::max<std::size_t>(1, MaxChars)), results_});
  return results_++;
}

namespace {

// What a parameter is declared as, merged over the statements of one text:
// the kind of its values (a null fits any) and the longest text.
struct Slot {
  int Kind = -1;  // the variant index of the values; -1 while only nulls came
  std::size_t Chars = 0;
};

void Merge(Slot& slot, const SqlParam& p) {
  if (std::holds_alternative<SqlNull>(p)) return;
  const int kind = static_cast<int>(p.index());
  if (slot.Kind >= 0 && slot.Kind != kind) throw ESqlFormatError("Параметр одного оператора пакета разного вида");
  slot.Kind = kind;
  if (auto s = std::get_if<std::string>(&p)) slot.Chars = std::max(slot.Chars, Utf8Chars(*s));
}

SqlParam Probe(const Slot& slot) {
  switch (slot.Kind) {
    case -1:
      return SqlNull{};
    case 1:
      return 0LL;
    case 2:
      return 0.0;
    case 3:
      return std::string(std::max<std::size_t>(1, slot.Chars), 'x');
    default:
      throw ESqlFormatError("Параметр этого вида не передаётся в пакете операторов");
  }
}

}  // namespace

std::vector<SqlBatch::Block> SqlBatch::Blocks() const {
  // The statements of each text, texts in the order they first came.
  std::vector<std::string> texts;
  std::map<std::string, std::vector<const Item*>> byText;
  for (const Item& item : items_) {
    auto& list = byText[item.Cmd.Text()];
    if (list.empty()) texts.push_back(item.Cmd.Text());
    if (!list.empty() && list.front()->Value != item.Value)
      throw ESqlFormatError("Оператор пакета то со значением, то без: " + item.Cmd.Text());
    list.push_back(&item);
  }
  std::vector<Block> blocks;
  for (const std::string& text : texts) {
    const std::vector<const Item*>& list = byText[text];
    const std::size_t n = list.front()->Cmd.Params().size();
    std::vector<Slot> slots(n);
    std::size_t maxChars = 0;
    for (const Item* item : list) {
      if (item->Cmd.Params().size() != n) throw ESqlFormatError("Число параметров оператора пакета: " + text);
      for (std::size_t k = 0; k < n; ++k) Merge(slots[k], item->Cmd.Params()[k]);
      maxChars = std::max(maxChars, item->MaxChars);
    }
    // One statement's declarations, body text and message sizes.
    std::vector<Declared> declared;
    std::size_t rowIn = 0, rowDecl = 0;
    for (const Slot& slot : slots) {
      declared.push_back(Declare(Probe(slot)));
      rowIn += declared.back().Bytes;
      rowDecl += declared.back().Type.size() + 16;
    }
    const bool value = list.front()->Value;
    if (maxChars > kMaxUtf8Chars) throw ESqlFormatError("Значение оператора слишком длинное для пакета");
    const std::size_t rowOut = value ? 4 * maxChars + 14 : 0;
    std::size_t probe = 0;
    const std::string stmt = BindMarkers(Trimmed(text), probe);
    if (probe != n) throw ESqlFormatError("Число параметров оператора не совпадает с числом меток: " + text);
    const std::size_t rowText = stmt.size() + rowDecl + (value ? 64 : 16) + n * 4;
    // Rows a block: within the limits and kRowsPerBlock; then halves, so
    // that a few texts of blocks serve every count of rows.
    std::size_t rows = kRowsPerBlock;
    while (rows > 1 && (rows * rowText + 64 > kMaxText || rows * rowIn > kMaxMessage || rows * rowOut > kMaxMessage ||
                        rows * n > kMaxParams))
      rows /= 2;
    std::size_t i = 0;
    while (i < list.size()) {
      std::size_t take = rows;
      while (take > list.size() - i) take /= 2;
      std::string decls, returns, body;
      std::vector<SqlParam> params;
      std::vector<std::size_t> results;
      std::size_t next = 0;
      for (std::size_t r = 0; r < take; ++r, ++i) {
        const Item& item = *list[i];
        for (std::size_t k = 0; k < n; ++k)
          decls += (decls.empty() ? "" : ", ") + ("P" + std::to_string(next + k)) + " " + declared[k].Type + " = ?";
        std::string s = BindMarkers(Trimmed(text), next);
        if (value) {
          const std::string var = "R" + std::to_string(r);
          returns += (returns.empty() ? "" : ", ") + var + " VARCHAR(" + std::to_string(maxChars) + ") CHARACTER SET UTF8";
          s += " INTO :" + var;
          results.push_back(item.Result);
        }
        body += s + ";\n";
        params.insert(params.end(), item.Cmd.Params().begin(), item.Cmd.Params().end());
      }
      std::string block = "EXECUTE BLOCK";
      if (!decls.empty()) block += " (" + decls + ")";
      if (!returns.empty()) block += " RETURNS (" + returns + ")";
      // A block with results is a select: its one row comes with SUSPEND.
      block += " AS BEGIN\n" + body + (returns.empty() ? "" : "SUSPEND;\n") + "END";
      blocks.push_back(Block{SqlCommand(std::move(block), std::move(params)), std::move(results)});
    }
  }
  return blocks;
}

std::vector<std::string> SqlBatch::Run(const Executor& Execute) const {
  std::vector<std::string> values(results_);
  for (const Block& b : Blocks()) {
    std::vector<std::string> got = Execute(b);
    if (got.size() != b.Results.size()) throw ESqlFormatError("Пакет операторов вернул не все значения");
    for (std::size_t k = 0; k < got.size(); ++k) values[b.Results[k]] = std::move(got[k]);
  }
  return values;
}

std::vector<SqlCommand> RowsByKeys(const char* table, const char* keyColumn, const std::vector<int>& keys,
                                   std::size_t Chunk) {
  std::vector<SqlCommand> out;
  if (keys.empty() || Chunk == 0) return out;
  std::string text = std::string("select * from ") + table + " where " + keyColumn + " in (";
  for (std::size_t k = 0; k < Chunk; ++k) text += k == 0 ? "?" : ", ?";
  text += ")";
  for (std::size_t i = 0; i < keys.size(); i += Chunk) {
    std::vector<SqlParam> params;
    for (std::size_t k = 0; k < Chunk; ++k) params.emplace_back(static_cast<long long>(keys[std::min(i + k, keys.size() - 1)]));
    out.emplace_back(text, std::move(params));
  }
  return out;
}

}  // namespace orb
