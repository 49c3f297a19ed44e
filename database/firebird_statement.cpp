// The client layer over Firebird: a statement with its parameters, its cursor
// and the fields of its rows.
#include "database/firebird.h"
#include "database/firebird_calls.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <variant>

#include "platform/cp1251.h"
#include "platform/format.h"

using namespace Firebird;

namespace orb {

using namespace firebird_calls;

// --------------------------------------------------------------- statement

FbStatement::FbStatement(FbDatabase& db, FbTransaction& tra) : db_(db), tra_(tra) {}

// Park and Unpark move a statement between stmt_ and parked_, so no statement is owned by both,
// and the two calls here free each one once.
FbStatement::~FbStatement() {
  Free();
  DropParked();
}

namespace {

// A statement freed on the server now, not left for the detach to free (a
// freed statement's interface is released with it).
void FreeStatement(IStatement* s) {
  // The flag is set only when free returns without throwing. A successful free has already given
  // up the interface, so release is left for the failed case and must not follow a good one.
  bool freed = false;
  Quietly([&](ThrowStatusWrapper& st) {
    s->free(&st);
    freed = true;
  });
  if (!freed) s->release();
}

}  // namespace

// A statement may run again only in the transaction that prepared it, known by its serial number;
// 0 means none. Only data statements and procedure calls qualify, so DDL is prepared anew even
// when its text repeats.
bool FbStatement::Reusable() const {
  return stmt_ && preparedIn_ != 0 && preparedIn_ == tra_.Serial() &&
         (stmtType_ == isc_info_sql_stmt_select || stmtType_ == isc_info_sql_stmt_insert ||
          stmtType_ == isc_info_sql_stmt_update || stmtType_ == isc_info_sql_stmt_delete ||
          stmtType_ == isc_info_sql_stmt_exec_procedure || stmtType_ == isc_info_sql_stmt_select_for_upd);
}

// Hands the current statement to parked_ under its SQL text. If it cannot be reused, its text is
// already parked or 128 are held, it simply stays current, so callers follow with Free or Prepare
// to dispose of it.
void FbStatement::Park() {
  constexpr std::size_t kMaxParked = 128;
  if (!Reusable() || parked_.size() >= kMaxParked || parked_.count(cmd_.Text())) return;
  Close();
  // Only the length of the row buffer is kept, since its contents belong to a finished run; Unpark
  // makes a zeroed one.
  parked_[cmd_.Text()] = Parked{stmt_, outMeta_, stmtType_, out_, outBuf_.size()};
  stmt_ = nullptr;
  outMeta_ = nullptr;
  out_.clear();
  outBuf_.clear();
}

// Makes a parked statement current without preparing it again. The whole park belongs to one
// transaction, parkedIn_, so another serial refuses every entry; on false the current statement is
// untouched.
bool FbStatement::Unpark(const SqlCommand& cmd) {
  if (parkedIn_ == 0 || parkedIn_ != tra_.Serial()) return false;
  auto it = parked_.find(cmd.Text());
  if (it == parked_.end()) return false;
  // Park keeps the outgoing statement if it may, and Free clears away what Park declined. Both
  // must come before the members are overwritten, or the old handles would be lost.
  Park();
  Free();
  stmt_ = it->second.Stmt;
  outMeta_ = it->second.OutMeta;
  stmtType_ = it->second.Type;
  out_ = std::move(it->second.Out);
  outBuf_.assign(it->second.BufLength, 0);
  parked_.erase(it);
  cmd_ = cmd;
  preparedIn_ = parkedIn_;
  return true;
}

void FbStatement::DropParked() {
  for (auto& [text, p] : parked_) {
    if (p.OutMeta) p.OutMeta->release();
    if (p.Stmt) FreeStatement(p.Stmt);
  }
  parked_.clear();
  parkedIn_ = 0;
}

// Goes from dependent to owner: cursor, metadata, statement. The cursor and statement pointers are
// cleared before their server calls, so a second Free finds nothing to do.
void FbStatement::Free() {
  FbDatabase::BusyScope busy(db_);
  if (cursor_) {
    IResultSet* c = cursor_;
    cursor_ = nullptr;
    Quietly([&](ThrowStatusWrapper& st) { c->close(&st); });
  }
  if (outMeta_) {
    outMeta_->release();
    outMeta_ = nullptr;
  }
  if (stmt_) {
    IStatement* s = stmt_;
    stmt_ = nullptr;
    FreeStatement(s);
  }
  out_.clear();
  outBuf_.clear();
  open_ = false;
  eof_ = true;
  cmd_ = SqlCommand();
}

// Frees the old statement before the checks, so a failed check leaves none behind rather than a
// stale one. The serial recorded here is what Reusable later compares.
void FbStatement::Prepare(const SqlCommand& cmd) {
  FbDatabase::BusyScope busy(db_);
  Free();
  if (!db_.Connected()) Fail("Нет подключения к базе данных");
  if (!tra_.Active()) Fail("Транзакция не активна");
  stmt_ = Call([&](ThrowStatusWrapper& st) {
    return db_.Attachment()->prepare(&st, tra_.Handle(), 0, cmd.Text().c_str(), kDialect,
                                     IStatement::PREPARE_PREFETCH_METADATA);
  });
  cmd_ = cmd;
  preparedIn_ = tra_.Serial();
  Describe();
}

void FbStatement::Describe() {
  Call([&](ThrowStatusWrapper& st) {
    stmtType_ = stmt_->getType(&st);
    outMeta_ = stmt_->getOutputMetadata(&st);
    unsigned n = outMeta_->getCount(&st);
    out_.resize(n);
    for (unsigned i = 0; i < n; ++i) {
      OutField& f = out_[i];
      const char* alias = outMeta_->getAlias(&st, i);
      f.Name = (alias && *alias) ? alias : outMeta_->getField(&st, i);
      // The lowest bit of a Firebird type code only says that the column may be null: 501 is a
      // nullable SQL_SHORT, 500. Cleared, it lets the switches in FbField match the plain type.
      f.Type = outMeta_->getType(&st, i) & ~1u;
      f.SubType = static_cast<unsigned>(outMeta_->getSubType(&st, i));
      f.Length = outMeta_->getLength(&st, i);
      f.CharSet = outMeta_->getCharSet(&st, i);
      f.Scale = outMeta_->getScale(&st, i);
      f.Offset = outMeta_->getOffset(&st, i);
      f.NullOffset = outMeta_->getNullOffset(&st, i);
    }
    outBuf_.assign(outMeta_->getMessageLength(&st), 0);
  });
}

// Takes the current statement if the text is the same, else a parked one, else prepares anew. Then
// it builds an input message typed after the values supplied, executes, and leaves a row set on
// its first row.
void FbStatement::ExecQuery(const SqlCommand& cmd) {
  FbDatabase::BusyScope busy(db_);
  // Prepared anew for each transaction: a definition changed meanwhile (a
  // procedure altered) is always seen. Within one transaction a statement
  // of a text run before runs again as prepared (a server saves its round
  // trips: a branch line's import runs thousands of them).
  if (Reusable() && cmd.Text() == cmd_.Text()) {
    Close();
    cmd_ = cmd;
  } else if (!Unpark(cmd)) {
    // A park from an earlier transaction is emptied before the current statement may join it, so
    // statements of two transactions never mix there.
    if (parkedIn_ != tra_.Serial() || tra_.Serial() == 0) DropParked();
    Park();
    Prepare(cmd);
    // Set only after Prepare has succeeded; this covers an empty park and one that got its first
    // entry after DropParked set the serial to 0.
    if (parked_.empty() || parkedIn_ == 0) parkedIn_ = preparedIn_;
  }
  // Checked here too, because the two reuse paths skip the check in Prepare.
  if (!tra_.Active()) Fail("Транзакция не активна");
  // Such a statement would change the transaction on the server without tra_ taking part, leaving
  // its handle out of step.
  if (stmtType_ == isc_info_sql_stmt_start_trans || stmtType_ == isc_info_sql_stmt_commit ||
      stmtType_ == isc_info_sql_stmt_rollback)
    Fail("Оператор управления транзакцией не выполняется как запрос: " + cmd.Text());
  if (db_.OnStatement) db_.OnStatement(DescribeSqlCommand(cmd));

  IAttachment* att = db_.Attachment();
  ITransaction* tra = tra_.Handle();
  Call([&](ThrowStatusWrapper& st) {
    IMessageMetadata* inMeta = stmt_->getInputMetadata(&st);
    IMessageMetadata* msgMeta = nullptr;
    std::vector<unsigned char> inBuf;
    try {
      unsigned n = inMeta->getCount(&st);
      const auto& params = cmd.Params();
      if (n != params.size())
        Fail("Число параметров запроса (" + std::to_string(params.size()) + ") не совпадает с числом меток (" +
             std::to_string(n) + ")");
      if (n > 0) {
        IMetadataBuilder* b = inMeta->getBuilder(&st);
        try {
          // Texts are converted once and kept: the first pass declares their byte lengths in the
          // metadata, the second copies their bytes into the buffer.
          std::vector<std::string> texts(n);
          // SqlNull matches no branch here: its placeholder keeps the type the server described,
          // and the second pass sets only its null flag.
          for (unsigned i = 0; i < n; ++i) {
            const SqlParam& p = params[i];
            if (std::holds_alternative<long long>(p)) {
              b->setType(&st, i, SQL_INT64);
              b->setLength(&st, i, sizeof(ISC_INT64));
              b->setScale(&st, i, 0);
            } else if (std::holds_alternative<double>(p)) {
              b->setType(&st, i, SQL_DOUBLE);
              b->setLength(&st, i, sizeof(double));
              b->setScale(&st, i, 0);
            } else if (auto s = std::get_if<std::string>(&p)) {
              texts[i] = StorableText(*s);
              b->setType(&st, i, SQL_VARYING);
              // An empty text still declares one byte, so the declared length is never zero; the
              // length prefix written below stays 0.
              b->setLength(&st, i, static_cast<unsigned>(std::max<std::size_t>(1, texts[i].size())));
              b->setCharSet(&st, i, kCharSetUtf8);
              b->setSubType(&st, i, 0);
            } else if (std::holds_alternative<SqlBytes>(p)) {
              b->setType(&st, i, SQL_BLOB);
              b->setLength(&st, i, sizeof(ISC_QUAD));
            } else if (std::holds_alternative<SqlTimestamp>(p)) {
              b->setType(&st, i, SQL_TIMESTAMP);
              b->setLength(&st, i, sizeof(ISC_TIMESTAMP));
            }
          }
          msgMeta = b->getMetadata(&st);
          b->release();
          // Sized only now, because the declared lengths decide the offsets and the total.
          inBuf.assign(msgMeta->getMessageLength(&st), 0);
          for (unsigned i = 0; i < n; ++i) {
            const SqlParam& p = params[i];
            unsigned char* v = inBuf.data() + msgMeta->getOffset(&st, i);
            auto* nul = reinterpret_cast<short*>(inBuf.data() + msgMeta->getNullOffset(&st, i));
            *nul = 0;
            if (std::holds_alternative<SqlNull>(p)) {
              *nul = -1;
            } else if (auto iv = std::get_if<long long>(&p)) {
              ISC_INT64 x = *iv;
              std::memcpy(v, &x, sizeof x);
            } else if (auto dv = std::get_if<double>(&p)) {
              std::memcpy(v, dv, sizeof(double));
            } else if (std::holds_alternative<std::string>(p)) {
              auto len = static_cast<unsigned short>(texts[i].size());
              std::memcpy(v, &len, sizeof len);
              std::memcpy(v + sizeof len, texts[i].data(), texts[i].size());
            } else if (auto bv = std::get_if<SqlBytes>(&p)) {
              ISC_QUAD id;
              // The message carries only the blob's id, so the bytes must be stored first, in the
              // same transaction.
              WriteBlob(att, tra, &id, bv->Data);
              std::memcpy(v, &id, sizeof id);
            } else if (auto tv = std::get_if<SqlTimestamp>(&p)) {
              // The floor keeps the time part from going negative before day zero: -1.25 gives day
              // -2 and 0.75 of a day, where truncation would give -1 and -0.25. AsDateTime adds
              // the two parts back together.
              double days = std::floor(tv->Value);
              ISC_TIMESTAMP ts;
              ts.timestamp_date = static_cast<ISC_DATE>(days) + kDateDelta;
              ts.timestamp_time = static_cast<ISC_TIME>(std::llround((tv->Value - days) * kTimeUnitsPerDay));
              std::memcpy(v, &ts, sizeof ts);
            }
          }
        } catch (...) {
          b->release();
          throw;
        }
      }
      IMessageMetadata* useMeta = msgMeta ? msgMeta : inMeta;
      void* useBuf = inBuf.empty() ? nullptr : inBuf.data();
      if (stmtType_ == isc_info_sql_stmt_select || stmtType_ == isc_info_sql_stmt_select_for_upd) {
        cursor_ = stmt_->openCursor(&st, tra, useMeta, useBuf, outMeta_, 0);
        open_ = true;
        eof_ = false;
      } else if (!out_.empty()) {
        // A statement that returns its row without a cursor, such as a procedure call, fills
        // outBuf_ directly. That is its only row, so Next then sets eof_.
        stmt_->execute(&st, tra, useMeta, useBuf, outMeta_, outBuf_.data());
        open_ = true;
        eof_ = false;
      } else {
        stmt_->execute(&st, tra, useMeta, useBuf, nullptr, nullptr);
      }
      if (msgMeta) msgMeta->release();
      inMeta->release();
    } catch (...) {
      if (msgMeta) msgMeta->release();
      inMeta->release();
      throw;
    }
  });
  // The first row is fetched at once, so fields can be read right after ExecQuery.
  if (cursor_) Fetch();
}

// Overwrites outBuf_ with the next row; a result other than RESULT_OK ends the row set.
void FbStatement::Fetch() {
  FbDatabase::BusyScope busy(db_);
  int rc = Call([&](ThrowStatusWrapper& st) { return cursor_->fetchNext(&st, outBuf_.data()); });
  if (rc != IStatus::RESULT_OK) eof_ = true;
}

void FbStatement::Next() {
  if (!open_ || eof_) return;
  if (cursor_)
    Fetch();
  else
    eof_ = true;
}

// Ends the row set but keeps the statement, its metadata and its field list, so that it can run
// again or be parked. If closing fails, the cursor is released and the error goes no further.
void FbStatement::Close() {
  FbDatabase::BusyScope busy(db_);
  if (cursor_) {
    IResultSet* c = cursor_;
    cursor_ = nullptr;
    try {
      Call([&](ThrowStatusWrapper& st) { c->close(&st); });
    } catch (...) {
      c->release();
    }
  }
  open_ = false;
  eof_ = true;
}

int FbStatement::FieldCount() const { return static_cast<int>(out_.size()); }

// The FbField holds no value, only this statement and an index: it reads whatever row is current
// when asked, and must not outlive the statement.
FbField FbStatement::Field(int index) const {
  if (index < 0 || index >= FieldCount()) ThrowIndexError("Fields", index);
  return FbField(this, static_cast<unsigned>(index));
}

bool FbStatement::HasField(std::string_view name) const {
  return std::any_of(out_.begin(), out_.end(), [&](const OutField& f) { return AsciiSameText(f.Name, name); });
}

FbField FbStatement::FieldByName(std::string_view name) const {
  for (unsigned i = 0; i < out_.size(); ++i)
    if (AsciiSameText(out_[i].Name, name)) return FbField(this, i);
  Fail("Field " + std::string(name) + " not found");
}

// The row holds only the blob's id; the contents are read from the server now, under the
// statement's transaction.
std::string FbStatement::ReadBlob(unsigned index) const {
  FbDatabase::BusyScope busy(db_);
  ISC_QUAD id;
  std::memcpy(&id, outBuf_.data() + out_[index].Offset, sizeof id);
  return ReadBlobData(db_.Attachment(), tra_.Handle(), &id);
}

std::unique_ptr<std::istream> FbStatement::FieldToBlobStream(std::string_view name) const {
  return std::make_unique<std::istringstream>(FieldByName(name).AsBytes(), std::ios::in | std::ios::binary);
}

// ------------------------------------------------------------------- field

namespace {

long long Pow10(int n) {
  long long r = 1;
  while (n-- > 0) r *= 10;
  return r;
}

// A value of type T as it lies in the output buffer at p.
template <class T>
T Load(const unsigned char* p) {
  T x;
  std::memcpy(&x, p, sizeof x);
  return x;
}

// The stored (unscaled) number of a SMALLINT, INTEGER or BIGINT field at p.
long long StoredInteger(unsigned type, const unsigned char* p) {
  switch (type) {
    case SQL_SHORT:
      return Load<short>(p);
    case SQL_LONG:
      return Load<ISC_LONG>(p);
    default:
      return Load<ISC_INT64>(p);
  }
}

}  // namespace

const std::string& FbField::Name() const { return st_->out_[index_].Name; }

// Before opening and past the last row a field counts as null, so the readers below give 0, false
// or empty text instead of stale bytes from the buffer.
bool FbField::IsNull() const {
  if (!st_->open_ || st_->eof_) return true;
  const auto& f = st_->out_[index_];
  return Load<short>(st_->outBuf_.data() + f.NullOffset) != 0;
}

long long FbField::AsInt64() const {
  if (IsNull()) return 0;
  const auto& f = st_->out_[index_];
  const unsigned char* p = st_->outBuf_.data() + f.Offset;
  long long v;
  switch (f.Type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      v = StoredInteger(f.Type, p);
      break;
    case SQL_BOOLEAN:
      return *p ? 1 : 0;
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return RoundHalfEven(AsDouble());
    case SQL_TEXT:
    case SQL_VARYING:
      return StrToInt64(Trim(AsString()));
    default:
      Fail("Поле " + f.Name + " не является числом");
  }
  // A negative scale counts decimal places: 250 with scale -2 is 2.5 and rounds to 2, while 350 is
  // 3.5 and rounds to 4.
  if (f.Scale < 0) return RoundHalfEven(static_cast<double>(v) / static_cast<double>(Pow10(-f.Scale)));
  return v;
}

int FbField::AsInteger() const {
  long long v = AsInt64();
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    throw ERangeError("Range check error");
  return static_cast<int>(v);
}

short FbField::AsShort() const {
  long long v = AsInt64();
  if (v < -32768 || v > 32767) throw ERangeError("Range check error");
  return static_cast<short>(v);
}

double FbField::AsDouble() const {
  if (IsNull()) return 0;
  const auto& f = st_->out_[index_];
  const unsigned char* p = st_->outBuf_.data() + f.Offset;
  switch (f.Type) {
    case SQL_FLOAT:
      return Load<float>(p);
    case SQL_DOUBLE:
      return Load<double>(p);
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      if (f.Scale >= 0) return static_cast<double>(AsInt64());
      // Divides the stored number itself, as AsInt64 would round first: 1250 with scale -2 gives
      // 12.5.
      return static_cast<double>(StoredInteger(f.Type, p)) / static_cast<double>(Pow10(-f.Scale));
    case SQL_TEXT:
    case SQL_VARYING:
      return StrToFloatPoint(Trim(AsString()));
    case SQL_BOOLEAN:
      return *p ? 1 : 0;
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
      // AsDateTime decodes these three types itself, so its own fallback to AsDouble cannot loop
      // back here.
      return AsDateTime();
    default:
      Fail("Поле " + f.Name + " не является числом");
  }
}

// Gives text and blobs without character set conversion. Other types take AsString's form, which
// does not loop, since AsString calls back only for text and blobs.
std::string FbField::AsBytes() const {
  if (IsNull()) return {};
  const auto& f = st_->out_[index_];
  const unsigned char* p = st_->outBuf_.data() + f.Offset;
  switch (f.Type) {
    case SQL_TEXT:
      return std::string(reinterpret_cast<const char*>(p), f.Length);
    case SQL_VARYING:
      return std::string(reinterpret_cast<const char*>(p) + sizeof(unsigned short), Load<unsigned short>(p));
    case SQL_BLOB:
      return st_->ReadBlob(index_);
    default:
      return AsString();
  }
}

std::string FbField::AsString() const {
  if (IsNull()) return {};
  const auto& f = st_->out_[index_];
  switch (f.Type) {
    case SQL_TEXT:
    case SQL_VARYING:
    case SQL_BLOB: {
      std::string raw = AsBytes();
      unsigned cs = f.CharSet;
      if (f.Type == SQL_BLOB && f.SubType != 1) return raw;  // binary blob: bytes as they are
      if (cs == kCharSetWin1251) return Cp1251ToUtf8(raw);
      // Length counts four bytes for each UTF-8 character: a CHAR(10) has length 40, and a short
      // value comes padded with blanks to 40 bytes. Keeping 40 / 4 = 10 characters drops the
      // excess.
      if (cs == kCharSetUtf8 && f.Type == SQL_TEXT) return Utf8Left(raw, f.Length / 4);
      return raw;
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      if (f.Scale < 0) return FloatToStr(AsDouble(), PointFormatSettings());
      return IntToStr(AsInt64());
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return FloatToStr(AsDouble(), PointFormatSettings());
    case SQL_TIMESTAMP:
      return DateTimeToStr(AsDateTime());
    case SQL_TYPE_DATE:
      return DateToStr(AsDateTime());
    case SQL_TYPE_TIME:
      return TimeToStr(AsDateTime());
    case SQL_BOOLEAN:
      return AsBoolean() ? "True" : "False";
    default:
      return {};
  }
}

// The value counts days, with the time as a fraction: day 2 at 06:00 is 2.25. kDateDelta shifts
// Firebird's day number to this count, and a bare time gives the fraction alone.
TDateTime FbField::AsDateTime() const {
  if (IsNull()) return 0;
  const auto& f = st_->out_[index_];
  const unsigned char* p = st_->outBuf_.data() + f.Offset;
  switch (f.Type) {
    case SQL_TIMESTAMP: {
      const auto ts = Load<ISC_TIMESTAMP>(p);
      return static_cast<double>(ts.timestamp_date - kDateDelta) + ts.timestamp_time / kTimeUnitsPerDay;
    }
    case SQL_TYPE_DATE:
      return static_cast<double>(Load<ISC_DATE>(p) - kDateDelta);
    case SQL_TYPE_TIME:
      return Load<ISC_TIME>(p) / kTimeUnitsPerDay;
    case SQL_TEXT:
    case SQL_VARYING:
      return StrToDateTime(Trim(AsString()));
    default:
      return AsDouble();
  }
}

bool FbField::AsBoolean() const {
  if (IsNull()) return false;
  const auto& f = st_->out_[index_];
  if (f.Type == SQL_BOOLEAN) return *(st_->outBuf_.data() + f.Offset) != 0;
  // Other types go through AsInt64, so a text field must hold a number here.
  return AsInt64() != 0;
}

}  // namespace orb
