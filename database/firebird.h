// A small client layer over the Firebird 3 object interface: a database
// connection, a transaction, a statement with bound parameters and row
// cursor, fields read by name, blobs, and a script runner.
//
// Every text crosses the connection as UTF-8 (the connection character set is
// UTF8; a WIN1251 database transliterates). A text value that the database's
// code page cannot hold is sent with '?' in place of the characters it lacks,
// as the programs have always stored such texts.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "database/firebird_script.h"
#include "database/sql_command.h"
#include "platform/datetime.h"
#include "platform/exception.h"
#include "platform/not_copyable.h"

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatement;
class IResultSet;
class IMessageMetadata;
}  // namespace Firebird

namespace orb {

// An error reported by the database or the client library. The message is
// made of the status lines joined by CR LF, as the programs have always shown
// them (an exception of a procedure: its name on the line before its last
// line, its text on the last line, then "At procedure ..." lines).
class EDatabaseError : public Exception {
 public:
  EDatabaseError(const std::string& message, int sqlCode, long gdsCode, std::string sqlState)
      : Exception(message), sqlCode_(sqlCode), gdsCode_(gdsCode), sqlState_(std::move(sqlState)) {}
  int SqlCode() const { return sqlCode_; }
  // The first error code of the status vector.
  long GdsCode() const { return gdsCode_; }
  const std::string& SqlState() const { return sqlState_; }
  // True when the error says the connection to the database is lost.
  bool ConnectionLost() const;
  // Every error code of the status vector, in order, and the system's error
  // number it carries (0 when none).
  const std::vector<long>& Codes() const { return codes_; }
  int OsError() const { return osError_; }
  // The engine's own text (also when the error is told otherwise).
  std::string EngineText() const { return engineText_.empty() ? std::string(what()) : engineText_; }
  // The same error told with another text.
  EDatabaseError Retold(const std::string& message) const {
    EDatabaseError e(message, sqlCode_, gdsCode_, sqlState_);
    e.codes_ = codes_;
    e.osError_ = osError_;
    e.engineText_ = EngineText();
    return e;
  }
  void SetCodes(std::vector<long> codes, int osError) {
    codes_ = std::move(codes);
    osError_ = osError;
  }

 private:
  int sqlCode_;
  long gdsCode_;
  std::string sqlState_;
  std::vector<long> codes_;
  int osError_ = 0;
  std::string engineText_;
};

class FbTransaction;

// For a program that ends on SIGINT and SIGTERM itself (its own handler
// closes its windows, and its databases are detached as they go): from now
// on the client library's own shutdown on those signals is refused. The
// client catches both signals once a database is attached and shuts the
// engine down from a thread of its own while the program runs on, which then
// faults in the engine's unloaded code. Any number of calls, before or after
// the first attach; the shutdown at the process's exit is left as it is.
void RefuseClientSignalShutdown();

// Shuts the embedded engine down (its threads end, its files are let go):
// the last step of a program's main once every database is detached, so
// that no thread of the engine still runs while the process unloads it.
// Nothing to do when the client library was never used.
void ShutdownDatabaseEngine();

// Where the calls of this thread to the client library run. A program's
// window thread hands each call to its runner (which runs it on a worker of
// its own and waits, handling the window's events meanwhile); the runner
// returns when the call has ended and passes on what it raised. Calls are run
// one at a time, so a connection is never used by two threads at once.
// Without a runner (the default, and on every other thread) a call runs on
// the calling thread. An empty runner removes it.
using FbCallRunner = std::function<void(const std::function<void()>& call)>;
void SetThreadCallRunner(FbCallRunner runner);

// Parameters of a connection.
struct FbConnectParams {
  std::string UserName{};
  std::string Password{};  // not sent when empty
  std::string Role{};
  std::string CharSet = "UTF8";
  // Seconds a connection to a server may take to be made (0: the client's
  // own, unbounded wait).
  int ConnectTimeout = 0;
};

class FbDatabase : TNotCopyable {
 public:
  FbDatabase();
  ~FbDatabase();

  const std::string& DatabaseName() const { return name_; }
  void SetDatabaseName(std::string name) { name_ = std::move(name); }
  const FbConnectParams& Params() const { return params_; }
  void SetParams(FbConnectParams p) { params_ = std::move(p); }

  // Opens the connection; raises EDatabaseError.
  void Open();
  // Closes the connection; an open transaction of it is rolled back by the
  // server. Raises EDatabaseError when the close fails (the connection is
  // dropped anyway).
  void Close();
  bool Connected() const { return attachment_ != nullptr; }
  // Works on a connection that is not ours: the engine's own, that a
  // procedure running inside it was given. The reference passed in is
  // released by Close; the connection itself stays open.
  void Adopt(Firebird::IAttachment* attachment);

  Firebird::IAttachment* Attachment() const { return attachment_; }
  // Called from another thread while a call of this connection runs (or its
  // open is under way): without drop, asks the engine to end the running
  // statement (it fails as cancelled, the connection stays); with drop, the
  // connection is cut on this side (the waiting call fails at once with a
  // lost connection; a server is never waited for). Never blocks the caller.
  void CancelCall(bool drop);
  // From now until the guard returned goes: a server that leaves a call of
  // this program unanswered for `limit` is not waited for, its connections
  // are cut (the close of a connection, which must never wait on a server
  // that does not answer). Null for a database without a server part.
  std::shared_ptr<void> BoundCalls(std::chrono::milliseconds limit) const;
  // Why this side ended the last call or connect to a server, as the user
  // reads it ("сервер не ответил за 8 с", "ожидание прервано
  // пользователем"); empty when the engine ended it itself. Cleared when the
  // next call or connect begins.
  std::string CutReason() const;
  // A statement without parameters or rows (a savepoint) run at once in the
  // transaction: one round trip to a server, nothing kept prepared.
  void ExecuteImmediate(FbTransaction& tra, const std::string& text);

  // Seconds a transaction of this connection waits for a row another
  // transaction holds before the statement fails with a lock conflict
  // (0: no wait at all).
  int LockTimeout = 5;

  // Seconds a call to a server may go unanswered before the server is
  // asked, on a connection of its own, whether it still answers; when it
  // does not (stopped, gone), this program's connections to it are cut, so
  // the waiting call fails at once with a lost connection (0: never; a
  // database without a server part is never watched). A server that
  // answers is waited for as long as the call takes.
  int CallTimeout = 0;

  // Statement log: when set, every executed statement is passed to it.
  std::function<void(const std::string&)> OnStatement;

  // Marks a call to the server while it runs (see CallTimeout).
  class BusyScope {
   public:
    explicit BusyScope(const FbDatabase& db);
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

   private:
    const FbDatabase& db_;
  };

 private:
  friend class FbTransaction;
  friend class CallWatch;
  void SetCutReason(const std::string& reason) const;
  mutable std::mutex reasonMutex_;
  mutable std::string cutReason_;
  mutable int busyDepth_ = 0;
  mutable std::atomic<long long> busySince_{0};  // steady milliseconds; 0 when idle
  std::vector<FbTransaction*> transactions_;
  std::string name_;
  FbConnectParams params_;
  Firebird::IAttachment* attachment_ = nullptr;
  bool adopted_ = false;
};

class FbTransaction : TNotCopyable {
 public:
  explicit FbTransaction(FbDatabase& db);
  // Rolls back an active transaction.
  ~FbTransaction();

  FbDatabase& Database() const { return db_; }
  // Starts a read-write transaction (concurrency, a wait for locked rows of
  // the database's LockTimeout seconds at the most). Raises
  // EDatabaseError when one is active already or the start fails.
  void Start();
  void Commit();
  void Rollback();
  bool Active() const { return tra_ != nullptr; }
  Firebird::ITransaction* Handle() const { return tra_; }
  // A number of its own for each transaction started (0 when none is active).
  std::uint64_t Serial() const { return tra_ ? serial_ : 0; }
  // Runs in a transaction that is not ours (see FbDatabase::Adopt): Commit
  // and Rollback only release the reference passed in; whoever started the
  // transaction ends it.
  void Adopt(Firebird::ITransaction* transaction);
  // Where a new blob's pages go: among the database's own (a blob a table
  // keeps), or in the engine's temporary space (an answer no table keeps,
  // which then costs no writes to the database file).
  enum class BlobStorage { Main, Temporary };
  // A new blob in this transaction holding data; its id goes into *id.
  void WriteBlob(void* id, std::string_view data, BlobStorage storage);

 private:
  void Forget();

  FbDatabase& db_;
  Firebird::ITransaction* tra_ = nullptr;
  bool adopted_ = false;
  std::uint64_t serial_ = 0;
};

class FbStatement;

// A field of a statement's current row.
class FbField {
 public:
  FbField(const FbStatement* st, unsigned index) : st_(st), index_(index) {}
  const std::string& Name() const;
  bool IsNull() const;
  // 32-bit integer; a value outside its range raises ERangeError. A text is
  // read as an integer (EConvertError when it is none).
  int AsInteger() const;
  // 16-bit integer; outside -32768..32767 raises ERangeError.
  short AsShort() const;
  long long AsInt64() const;
  double AsDouble() const;
  // Texts as UTF-8; numbers as their point-decimal text. Null is empty.
  std::string AsString() const;
  // The raw bytes of a blob or text field.
  std::string AsBytes() const;
  TDateTime AsDateTime() const;
  bool AsBoolean() const;

 private:
  const FbStatement* st_;
  unsigned index_;
};

// A prepared statement on a connection and a transaction, with its cursor.
class FbStatement : TNotCopyable {
 public:
  FbStatement(FbDatabase& db, FbTransaction& tra);
  ~FbStatement();

  // Prepares without executing (validates the text and its objects).
  void Prepare(const SqlCommand& cmd);
  // Prepares (when the text changed) and executes. A select leaves the
  // statement on its first row (Eof when there is none); an executed
  // procedure with outputs is one row.
  void ExecQuery(const SqlCommand& cmd);
  // Closes the cursor; the statement stays prepared.
  void Close();
  bool Open() const { return open_; }
  bool Eof() const { return eof_; }
  void Next();

  int FieldCount() const;
  FbField Field(int index) const;
  // Raises EDatabaseError "Field <name> not found" when there is no such field.
  FbField FieldByName(std::string_view name) const;
  bool HasField(std::string_view name) const;
  // A read-only stream over a blob field of the current row.
  std::unique_ptr<std::istream> FieldToBlobStream(std::string_view name) const;

  const SqlCommand& Command() const { return cmd_; }
  FbDatabase& Database() const { return db_; }

 private:
  friend class FbField;
  struct OutField {
    std::string Name;
    unsigned Type = 0, SubType = 0, Length = 0, CharSet = 0, Offset = 0, NullOffset = 0;
    int Scale = 0;
  };
  void Free();
  // Statements of this transaction kept prepared for their text to run again.
  void Park();
  bool Unpark(const SqlCommand& cmd);
  void DropParked();
  bool Reusable() const;
  void Describe();
  void Fetch();
  std::string ReadBlob(unsigned index) const;

  FbDatabase& db_;
  FbTransaction& tra_;
  SqlCommand cmd_;
  Firebird::IStatement* stmt_ = nullptr;
  Firebird::IResultSet* cursor_ = nullptr;
  Firebird::IMessageMetadata* outMeta_ = nullptr;
  unsigned stmtType_ = 0;
  std::vector<OutField> out_;
  std::vector<unsigned char> outBuf_;
  bool open_ = false;
  bool eof_ = true;
  // The transaction the statement was prepared in (its serial number).
  std::uint64_t preparedIn_ = 0;
  struct Parked {
    Firebird::IStatement* Stmt = nullptr;
    Firebird::IMessageMetadata* OutMeta = nullptr;
    unsigned Type = 0;
    std::vector<OutField> Out;
    std::size_t BufLength = 0;
  };
  std::map<std::string, Parked> parked_;
  std::uint64_t parkedIn_ = 0;
};

}  // namespace orb
