// Many statements in few round trips to a server: statements with bound
// values (inserts, updates, procedures without results, and singleton selects
// whose one value is wanted) are joined into EXECUTE BLOCK statements, each
// of many statements of one text. Every value stays a bound parameter of the
// block, declared with the type the client layer sends it in (a 64-bit
// integer, a double, a UTF-8 text long enough for the longest of that text's
// values), so the engine converts it into its column exactly as it does for
// the statement on its own.
//
// The statements of one text run in the order they were added; the texts
// one after the other in the order each first came. A batch therefore holds
// statements of different texts that do not depend on each other, or only on
// statements of a text that came before.
//
// A block keeps within the engine's limits of a statement's text and of its
// input and output messages, and holds a power of two of statements (at most
// kRowsPerBlock): the engine prepares a block the slower the more parameters
// it has, so blocks are kept short and of few texts, each prepared once in a
// transaction and run again. A block is one statement: when one of its
// statements fails, none of them is done. Blocks run one after the other, so
// whoever needs all or nothing of a whole batch runs it behind a savepoint.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "database/sql_command.h"

namespace orb {

class SqlBatch {
 public:
  // A statement without a result.
  void Add(const SqlCommand& cmd);
  // A select of one row and one column; its value (as text) is the result of
  // the returned index. MaxChars: the characters the value can have at the
  // most (a longer one fails the block).
  std::size_t AddValue(const SqlCommand& cmd, std::size_t MaxChars);

  std::size_t Size() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }

  // The EXECUTE BLOCK statements the statements make, in order. Each with
  // results is a select of one row whose fields R0, R1 ... hold the results
  // of the indices in Results.
  struct Block {
    SqlCommand Cmd;
    std::vector<std::size_t> Results;
  };
  std::vector<Block> Blocks() const;

  // Runs the blocks in turn through Execute (which runs a statement and, for
  // a block with results, passes back the texts of its fields in order) and
  // answers the results by index.
  using Executor = std::function<std::vector<std::string>(const Block&)>;
  std::vector<std::string> Run(const Executor& Execute) const;

  // Limits of one block: below the engine's 64 KB of a statement's text and
  // of a message; parameters and statements few enough for a quick prepare.
  static constexpr std::size_t kMaxText = 60000;
  static constexpr std::size_t kMaxMessage = 60000;
  static constexpr std::size_t kMaxParams = 256;
  static constexpr std::size_t kRowsPerBlock = 32;

 private:
  struct Item {
    SqlCommand Cmd;
    bool Value = false;
    std::size_t MaxChars = 0;
    std::size_t Result = 0;
  };
  std::vector<Item> items_;
  std::size_t results_ = 0;
};

// The select of the whole rows of a table whose key column holds one of the
// keys, Chunk keys a statement (the last one filled up with its last key, so
// that every statement has the same text): the statements in order.
std::vector<SqlCommand> RowsByKeys(const char* table, const char* keyColumn, const std::vector<int>& keys,
                                   std::size_t Chunk = 256);

}  // namespace orb
