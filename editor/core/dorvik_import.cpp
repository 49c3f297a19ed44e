/*
 * Reads Paradox tables from a district database folder through pxlib and turns their rows into the
 * editor's branches, stations, hauls, ways, block sections and track circuits. TDorvikDatabase
 * needs Connect first; Table then finds a table's file, has a worker thread check and decode it,
 * and caches the result until DisConnect. GetDistricts cuts each district's station list into
 * segments and offers them as branches with a first and last station number. FillDistrictContent
 * later rebuilds one such segment in four passes that depend on each other's results, carrying the
 * source's station numbers in way and block keys to match rows. Failures leave as exceptions, and
 * a half-built line is emptied before its exception goes on.
 */
#include "editor/core/dorvik_import.h"

extern "C" {
#include <paradox.h>
// pxlib's decryption of a data block (exported by the library, not in its
// public header): the key is the table's encryption value, not the password.
void px_decrypt_db_block(unsigned char* src, unsigned char* dest, unsigned long encryption, unsigned long blocksize,
                         unsigned long blockno);
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <future>
#include <iterator>
#include <system_error>
#include <thread>

#include "branches/branch_lines_catalogue.h"
#include "model/rail_objects.h"
#include "platform/cp1251.h"
#include "platform/format.h"

namespace orb {

namespace fs = std::filesystem;

namespace {

// pxlib is opened when the first table is read, so that a start of the editor
// that never reads the outside district database does not load it (nor the
// many libraries it stands on). A library that cannot be opened is an error of
// that reading; the next reading tries again.
struct TPxlib {
  // Each type is taken from pxlib's own declaration by decltype, so calls through these pointers
  // are checked like direct calls, yet nothing here has to be resolved when the program starts.
  decltype(&::PX_boot) PX_boot;
  decltype(&::PX_new2) PX_new2;
  decltype(&::PX_new3) PX_new3;
  decltype(&::PX_create_fp) PX_create_fp;
  decltype(&::PX_set_parameter) PX_set_parameter;
  decltype(&::PX_close) PX_close;
  decltype(&::PX_delete) PX_delete;
  decltype(&::PX_open_file) PX_open_file;
  decltype(&::PX_get_num_fields) PX_get_num_fields;
  decltype(&::PX_get_fields) PX_get_fields;
  decltype(&::PX_get_num_records) PX_get_num_records;
  decltype(&::PX_get_record) PX_get_record;
  decltype(&::PX_get_data_alpha) PX_get_data_alpha;
  decltype(&::PX_get_data_short) PX_get_data_short;
  decltype(&::PX_get_data_long) PX_get_data_long;
  decltype(&::PX_get_data_double) PX_get_data_double;
  decltype(&::PX_get_data_bcd) PX_get_data_bcd;
  decltype(&::px_decrypt_db_block) px_decrypt_db_block;
};

// Looks up one symbol and converts it to the type of the pointer it fills. A missing symbol throws
// with its name, so a table of functions with a null entry never leaves Px().
template <class F>
void Bind(void* library, F& f, const char* name) {
  f = reinterpret_cast<F>(dlsym(library, name));
  if (!f) throw EDorvikError(std::string("В библиотеке pxlib нет функции ") + name + "!");
}

// The one loaded function table, made on the first call. Initialisation of a local static runs
// once even with several threads, and an exception out of the lambda leaves it undone, which is
// what lets the next call try again.
const TPxlib& Px() {
  static const TPxlib px = [] {
    // RTLD_NOW makes unresolved symbols fail here, where the error can be told, and not in the
    // middle of a read. The handle is not closed after success, because the pointers kept in the
    // table must stay valid until the program ends.
    void* h = dlopen(ORB_PXLIB_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      // dlerror may return null, and building a std::string from null is undefined, so the
      // library's name stands in for the reason.
      const char* why = dlerror();
      throw EDorvikError(std::string("Библиотека pxlib не загружается: ") + (why ? why : ORB_PXLIB_SONAME));
    }
    TPxlib lib{};
    Bind(h, lib.PX_boot, "PX_boot");
    Bind(h, lib.PX_new2, "PX_new2");
    Bind(h, lib.PX_new3, "PX_new3");
    Bind(h, lib.PX_create_fp, "PX_create_fp");
    Bind(h, lib.PX_set_parameter, "PX_set_parameter");
    Bind(h, lib.PX_close, "PX_close");
    Bind(h, lib.PX_delete, "PX_delete");
    Bind(h, lib.PX_open_file, "PX_open_file");
    Bind(h, lib.PX_get_num_fields, "PX_get_num_fields");
    Bind(h, lib.PX_get_fields, "PX_get_fields");
    Bind(h, lib.PX_get_num_records, "PX_get_num_records");
    Bind(h, lib.PX_get_record, "PX_get_record");
    Bind(h, lib.PX_get_data_alpha, "PX_get_data_alpha");
    Bind(h, lib.PX_get_data_short, "PX_get_data_short");
    Bind(h, lib.PX_get_data_long, "PX_get_data_long");
    Bind(h, lib.PX_get_data_double, "PX_get_data_double");
    Bind(h, lib.PX_get_data_bcd, "PX_get_data_bcd");
    Bind(h, lib.px_decrypt_db_block, "px_decrypt_db_block");
    // Runs after the last Bind, so pxlib is started only when the whole set of functions was
    // found.
    lib.PX_boot();
    return lib;
  }();
  return px;
}

// pxlib reports through this handler; the last message becomes the error's text.
struct ErrorSink {
  std::string message;
};

// The data pointer is the ErrorSink given to PX_new3. PasswordChecksum creates its document with
// no sink, hence the null test; a later message overwrites an earlier one.
void PxError(pxdoc_t*, int, const char* msg, void* data) {
  if (data && msg) static_cast<ErrorSink*>(data)->message = msg;
}

// The checksum pxlib keeps in the header of a table encrypted with this password.
unsigned long PasswordChecksum(const std::string& password) {
  // Creates a one-field table in memory, sets the password on it and reads back the value pxlib
  // put in that table's header. No file is touched. Returns 0 when the memory stream cannot be
  // opened or the table cannot be created; the caller compares only with a nonzero header value,
  // so 0 never counts as a match.
  static char buffer[1 << 16];
  FILE* fp = fmemopen(buffer, sizeof buffer, "w+");
  if (!fp) return 0;
  pxdoc_t* d = Px().PX_new2(PxError, nullptr, nullptr, nullptr);
  // Allocated with malloc and strdup, as a C library expects of memory it may free itself; the
  // array is handed to the document and not released here.
  auto* field = static_cast<pxfield_t*>(std::malloc(sizeof(pxfield_t)));
  field->px_fname = strdup("A");
  field->px_ftype = pxfShort;
  field->px_flen = 2;
  field->px_fdc = 0;
  unsigned long sum = 0;
  if (Px().PX_create_fp(d, field, 1, fp, pxfFileTypNonIndexDB) == 0) {
    Px().PX_set_parameter(d, "password", password.c_str());
    sum = d->px_head->px_encryption;
    // Closed only when creation succeeded, while PX_delete runs either way. The stream is closed
    // last, since the document writes through it.
    Px().PX_close(d);
  }
  Px().PX_delete(d);
  std::fclose(fp);
  return sum;
}

// Table file names, column names and text prefixes are compared in this form, so letter case in
// the database does not matter.
std::string Upper(std::string_view s) { return AnsiUpperCase(s); }

// The folder's own file for a table (letter case ignored), empty when none.
fs::path TableFile(const fs::path& folder, const std::string& table) {
  // The error_code overloads keep the search from throwing: a folder that cannot be listed ends
  // the loop and gives the same empty path as a missing table. For the table STATION a file named
  // station.db matches; of several matches the first one listed is taken.
  std::error_code ec;
  std::string wanted = Upper(table + ".DB");
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    if (Upper(it->path().filename().string()) == wanted) return it->path();
  }
  return {};
}

// Little-endian number of 1 to 4 bytes: bytes 34 12 (hex) give 0x1234. It does not check the
// range, so the caller must have made sure that at + bytes lies within b.
std::uint32_t Le(const std::vector<unsigned char>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
  return v;
}

}  // namespace

// Walks the header and the block chain with its own bounds checks, before pxlib opens the file.
// Returns quietly when the structure holds and throws EDorvikError naming the table otherwise. The
// order of the checks matters, since later reads rely on limits set by earlier ones.
void CheckParadoxFile(const fs::path& file, const std::string& tableName) {
  auto damaged = [&](const std::string& what) {
    return EDorvikError("Таблица " + tableName + " повреждена: " + what);
  };
  std::ifstream in(file, std::ios::binary);
  if (!in) throw damaged("файл не открывается");
  std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::size_t size = bytes.size();
  constexpr std::size_t kHeadMin = 0x58;
  // Covers the fixed header reads below, the furthest of which ends at 0x39.
  if (size < kHeadMin) throw damaged("нет заголовка");
  const std::uint32_t recordSize = Le(bytes, 0x00, 2), headerSize = Le(bytes, 0x02, 2);
  const std::uint32_t blockKb = bytes[0x05], fileBlocks = Le(bytes, 0x0C, 2), firstBlock = Le(bytes, 0x0E, 2);
  const std::uint32_t lastBlock = Le(bytes, 0x10, 2), fields = Le(bytes, 0x21, 2);
  const unsigned fileType = bytes[0x04], version = bytes[0x39];
  // A data table (indexed or not) of a version pxlib knows; from version 5 on
  // its header has a second part, the field list follows that.
  if (fileType != 0 && fileType != 2) throw damaged("не таблица данных");
  if (version < 3 || version > 12) throw damaged("неизвестная версия файла");
  // Where the field list starts. It takes two bytes for a field, so with version 5 or later and 10
  // fields the header must be at least 0x78 + 20 = 140 bytes long.
  const std::size_t fieldsAt = version >= 5 ? 0x78 : kHeadMin;
  if (recordSize == 0) throw damaged("нулевая длина записи");
  if (headerSize < kHeadMin || headerSize > size) throw damaged("длина заголовка вне файла");
  if (blockKb != 1 && blockKb != 2 && blockKb != 3 && blockKb != 4 && blockKb != 8 && blockKb != 16 && blockKb != 32)
    throw damaged("недопустимый размер блока");
  if (fields == 0 || fieldsAt + 2 * std::size_t{fields} > headerSize) throw damaged("недопустимое число полей");
  const std::size_t blockSize = std::size_t{blockKb} * 1024;
  // The first 6 bytes of a block are its head: next block, previous block and the offset of the
  // last record. A record has to fit in what remains, 2042 bytes for a 2 KB block.
  if (recordSize > blockSize - 6) throw damaged("запись длиннее блока");
  if (firstBlock > fileBlocks || lastBlock > fileBlocks) throw damaged("номер блока вне файла");
  // An encrypted table's blocks are read through the decryption, heads and all.
  // A table of version 5 on may keep the key in the second part of its header;
  // an older one has no such part to point to.
  unsigned long key = Le(bytes, 0x25, 4);
  if (key == 0xFF00FF00ul) {
    if (version < 5) throw damaged("ключ шифрования вне заголовка");
    // Within the file by the checks above: at least one field after 0x78 fits in the header, and
    // the header fits in the file, so there are bytes beyond 0x5C + 4.
    key = Le(bytes, 0x5C, 4);
  }
  std::vector<unsigned char> plain(blockSize);
  // The chain of data blocks from the first: every block within the file,
  // none twice (a loop would never end), its records within the block.
  std::vector<bool> seen(std::size_t{fileBlocks} + 1, false);
  // Block numbers start at 1 and 0 ends the chain, so an empty table with first block 0 skips the
  // loop. That is also why seen has one element more than there are blocks.
  for (std::uint32_t block = firstBlock; block != 0;) {
    if (block > fileBlocks) throw damaged("номер блока вне файла");
    if (seen[block]) throw damaged("цепочка блоков замкнута");
    seen[block] = true;
    // Block 1 follows the header directly. With a 2048-byte header and 2 KB blocks, block 3 starts
    // at 2048 + 2 * 2048 = 6144.
    const std::size_t at = headerSize + (std::size_t{block} - 1) * blockSize;
    if (at + blockSize > size) throw damaged("блок " + std::to_string(block) + " за концом файла");
    if (key != 0)
      Px().px_decrypt_db_block(bytes.data() + at, plain.data(), key, blockSize, block);
    else
      std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), blockSize, plain.begin());
    // A signed offset of the last record from the first, so the records take addSize + recordSize
    // bytes. An empty block has minus recordSize, which gives 0. With 100-byte records in a 2 KB
    // block, 1900 means 2000 bytes and passes, while 2000 means 2100 and exceeds 2042.
    const auto addSize = static_cast<std::int16_t>(Le(plain, 4, 2));
    if (addSize < -static_cast<int>(recordSize) ||
        static_cast<std::size_t>(addSize + static_cast<int>(recordSize)) > blockSize - 6)
      throw damaged("записи блока " + std::to_string(block) + " не помещаются в блок");
    // Taken from the decrypted copy, because in an encrypted table the link to the next block is
    // encrypted too.
    block = Le(plain, 0, 2);
  }
}

// Searches the names in upper case, as ReadDorvikTable stored them. A missing column is an
// exception and not -1, so callers may index a row with the result at once.
int TDorvikTable::Column(std::string_view name) const {
  std::string n = Upper(name);
  for (std::size_t i = 0; i < Columns.size(); ++i)
    if (Columns[i] == n) return static_cast<int>(i);
  throw EDorvikError("В таблице " + Name + " нет поля " + std::string(name) + "!");
}

// Checks the file, opens it with pxlib and decodes every record into memory. The result holds no
// pxlib pointers, so it outlives the document, which Guard releases on return and on a throw. It
// uses nothing of TDorvikDatabase and can therefore run on a worker.
TDorvikTable ReadDorvikTable(const fs::path& file, const std::string& tableName, const std::string& password) {
  // Called first so that a library that will not load is reported before any document exists.
  Px();
  ErrorSink sink;
  pxdoc_t* d = Px().PX_new3(PxError, nullptr, nullptr, nullptr, &sink);
  if (!d) throw EDorvikError("Таблица " + tableName + " не прочитана!");
  // PX_close is due only after a successful open, PX_delete in any case. Declared after sink, so
  // it is destroyed first and pxlib can still report into sink while closing.
  struct Guard {
    pxdoc_t* d;
    bool open = false;
    ~Guard() {
      if (open) Px().PX_close(d);
      Px().PX_delete(d);
    }
  } guard{d};
  auto damaged = [&](const std::string& what) {
    return EDorvikError("Таблица " + tableName + " повреждена: " + (sink.message.empty() ? what : sink.message));
  };
  // pxlib follows the file's block numbers as they stand: a damaged chain
  // would make it read past the file or loop for good.
  CheckParadoxFile(file, tableName);
  if (Px().PX_open_file(d, file.string().c_str()) < 0) throw damaged("файл не открывается");
  guard.open = true;
  pxhead_t* head = d->px_head;
  if (!head || head->px_numfields <= 0 || head->px_recordsize <= 0) throw damaged("нет заголовка");
  // A zero value marks a table without encryption, which is read whatever the password. Otherwise
  // the header holds a checksum of the password, so checksums are compared and not the password
  // itself.
  if (head->px_encryption != 0 && head->px_encryption != PasswordChecksum(password))
    throw EDorvikError("Неверный пароль таблицы " + tableName + "!");
  // Set before the first record is read, so that the text values arrive as UTF-8 like the rest of
  // the editor's strings.
  Px().PX_set_parameter(d, "targetencoding", "UTF-8");

  TDorvikTable t;
  t.Name = tableName;
  int fields = Px().PX_get_num_fields(d);
  pxfield_t* f = Px().PX_get_fields(d);
  int size = 0;
  for (int i = 0; i < fields; ++i) {
    // Every field takes bytes of its record; a field of none is damage, and
    // would let a small file claim rows of any number of values.
    if (f[i].px_flen <= 0) throw damaged("поле нулевой длины");
    t.Columns.push_back(Upper(f[i].px_fname ? f[i].px_fname : ""));
    size += f[i].px_flen;
  }
  // The record buffer is sized from the field lengths while pxlib fills it by the header's record
  // size. Equality of the two keeps PX_get_record within the buffer.
  if (size != head->px_recordsize) throw damaged("длина записи не совпадает с полями");
  std::vector<char> record(static_cast<std::size_t>(size));
  int records = Px().PX_get_num_records(d);
  for (int r = 0; r < records; ++r) {
    if (!Px().PX_get_record(d, r, record.data()))
      throw damaged("запись " + std::to_string(r + 1) + " не читается");
    // Values start default-constructed and are replaced only when pxlib reports a value present (a
    // result above 0), so a blank field stays as it was constructed.
    std::vector<TDorvikValue> row(static_cast<std::size_t>(fields));
    int offset = 0;
    for (int i = 0; i < fields; ++i) {
      char* data = record.data() + offset;
      int len = f[i].px_flen;
      TDorvikValue& v = row[static_cast<std::size_t>(i)];
      switch (f[i].px_ftype) {
        case pxfAlpha: {
          char* s = nullptr;
          if (Px().PX_get_data_alpha(d, data, len, &s) > 0 && s) {
            v.Null = false;
            v.IsText = true;
            v.Text = s;
          }
          // The string was allocated by the document, so it is returned through the document's own
          // free, also when the value was not taken.
          if (s) d->free(d, s);
          break;
        }
        case pxfShort: {
          short x = 0;
          if (Px().PX_get_data_short(d, data, len, &x) > 0) v = {false, false, static_cast<double>(x), {}};
          break;
        }
        case pxfLong:
        case pxfAutoInc: {
          long x = 0;
          if (Px().PX_get_data_long(d, data, len, &x) > 0) v = {false, false, static_cast<double>(x), {}};
          break;
        }
        case pxfNumber:
        case pxfCurrency: {
          double x = 0;
          if (Px().PX_get_data_double(d, data, len, &x) > 0) v = {false, false, x, {}};
          break;
        }
        // pxlib gives a packed decimal as text and wants the number of decimals in place of the
        // length. Text that does not parse leaves the value unset.
        case pxfBCD: {
          char* s = nullptr;
          double x = 0;
          if (Px().PX_get_data_bcd(d, reinterpret_cast<unsigned char*>(data), f[i].px_fdc, &s) > 0 && s &&
              TryStrToFloatPoint(s, x))
            v = {false, false, x, {}};
          if (s) d->free(d, s);
          break;
        }
        default: break;  // dates, memos and pictures are not read
      }
      // Advances also past field types that are not decoded; without that the following columns
      // would be read from the wrong bytes.
      offset += len;
    }
    t.Rows.push_back(std::move(row));
  }
  return t;
}

// ---- the database ----

TDorvikDatabase::TDorvikDatabase(fs::path folder, std::string password)
    : folder_(std::move(folder)), password_(std::move(password)) {}

// Drops the cached tables; references handed out by Table end here.
TDorvikDatabase::~TDorvikDatabase() { DisConnect(); }

// Checks only that the folder exists. Tables and the password are tried when Table first asks for
// them, so a wrong password shows up there.
void TDorvikDatabase::Connect() {
  std::error_code ec;
  if (!fs::is_directory(folder_, ec)) throw EDorvikError("Каталог БД ДОРВИК \"" + folder_.string() + "\" не найден!");
  connected_ = true;
}

// Clears the cache as well, so the next Connect reads the files afresh. References obtained from
// Table must not be used after this.
void TDorvikDatabase::DisConnect() {
  connected_ = false;
  tables_.clear();
}

// Returns the cached table or reads it. Each table is held through its own pointer, so a reference
// stays valid while others are added, until DisConnect. A failed read is not cached, and the next
// call reads again.
const TDorvikTable& TDorvikDatabase::Table(const std::string& name) {
  if (!connected_) throw EDorvikError("Нет соединения с БД ДОРВИК!");
  auto it = tables_.find(name);
  if (it != tables_.end()) return *it->second;
  fs::path file = TableFile(folder_, name);
  if (file.empty()) throw EDorvikError("Таблица " + name + " не найдена в каталоге БД ДОРВИК!");
  // The table is read on a worker of its own; the caller's thread waits for
  // it within a time bound, calling OnWait meanwhile (the window keeps
  // drawing). A read that does not end in time is a damaged table: its
  // worker is left to itself and nothing of it is kept.
  auto task = std::make_shared<std::packaged_task<TDorvikTable()>>(
      [file, name, password = password_] { return ReadDorvikTable(file, name, password); });
  // A future from a packaged_task does not wait in its destructor, unlike one from std::async, so
  // the timeout below can really leave. The thread holds the task by shared_ptr, and the task
  // holds copies of path, name and password, so a worker left behind does not touch this object.
  std::future<TDorvikTable> result = task->get_future();
  std::thread([task] { (*task)(); }).detach();
  const auto end = std::chrono::steady_clock::now() + ReadLimit;
  // The 20 ms wait sets how often OnWait runs. The steady clock keeps the limit independent of
  // changes to the system time.
  while (result.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
    if (OnWait) OnWait();
    if (std::chrono::steady_clock::now() > end)
      throw EDorvikError("Таблица " + name + " повреждена: не прочитана за " +
                         std::to_string(std::chrono::duration_cast<std::chrono::seconds>(ReadLimit).count()) + " с");
  }
  // get rethrows on the caller's thread whatever the worker threw, so damage and a wrong password
  // arrive as ordinary exceptions of Table.
  auto t = std::make_unique<TDorvikTable>(result.get());
  return *(tables_[name] = std::move(t));
}

namespace {

// Reading values by the import's rules.
class Reader {
 public:
  // Keeps a reference to the table, not a copy, so a Reader is good only while the database's
  // cache holds that table.
  explicit Reader(const TDorvikTable& t) : t_(t) {}
  const TDorvikValue& At(std::size_t row, std::string_view col) const {
    return t_.Rows[row][static_cast<std::size_t>(t_.Column(col))];
  }
  // Null or blank text counts as empty; a number does not, not even 0.
  bool Empty(std::size_t row, std::string_view col) const {
    const TDorvikValue& v = At(row, col);
    return v.Null || (v.IsText && Trim(v.Text).empty());
  }
  // Null and text that is no number give 0, and fractions are rounded with halves away from zero:
  // 2.5 becomes 3.
  long Int(std::size_t row, std::string_view col) const {
    const TDorvikValue& v = At(row, col);
    if (v.Null) return 0;
    if (v.IsText) return StrToIntDef(Trim(v.Text), 0);
    return std::lround(v.Number);
  }
  // For fields the model keeps in 16 bits. A value outside -32768..32767 throws, naming field and
  // table, since a plain cast would silently change it.
  std::int16_t Int16(std::size_t row, std::string_view col) const {
    long x = Int(row, col);
    if (x < -32768 || x > 32767)
      throw EDorvikError("Значение " + std::to_string(x) + " поля " + std::string(col) + " таблицы " + t_.Name +
                         " выходит за допустимые границы!");
    return static_cast<std::int16_t>(x);
  }
  double Float(std::size_t row, std::string_view col) const {
    const TDorvikValue& v = At(row, col);
    if (v.Null) return 0;
    if (!v.IsText) return v.Number;
    double x = 0;
    return TryStrToFloatPoint(Trim(v.Text), x) ? x : 0;
  }
  // Trailing blanks are cut and leading ones kept. Numeric columns are turned into text, so
  // callers need not know a column's type.
  std::string Text(std::size_t row, std::string_view col) const {
    const TDorvikValue& v = At(row, col);
    if (v.Null) return {};
    if (v.IsText) return TrimRight(v.Text);
    return FloatToStrPoint(v.Number, 6);
  }
  // Rows of one railway and district (and station), in file order.
  std::vector<std::size_t> Of(long railway, long district) const {
    std::vector<std::size_t> r;
    for (std::size_t i = 0; i < t_.Rows.size(); ++i)
      if (Int(i, "NUM_RAILWAY") == railway && Int(i, "NUM_DISTRICT") == district) r.push_back(i);
    return r;
  }
  const TDorvikTable& t_;
};

std::string Cut(std::string_view s, std::size_t n) { return Utf8Left(s, n); }

}  // namespace

// Joins districts with their railways, then walks each district's stations in order of number and
// closes a segment wherever the station axis has a second ordinate or the kilometres turn back.
// One district can so give several branches. Districts without a railway row or without stations
// give none, and a fltrRoad of 0 or less lets all railways through.
void TDorvikDatabase::GetDistricts(TORBBranches& branches, int fltrRoad, const std::string& fltrName) {
  Reader dist(Table("DISTRICT")), rail(Table("RAILWAY")), stn(Table("STATION"));
  struct Entry {
    TBranchParams pars;
  };
  std::vector<Entry> entries;
  for (std::size_t a = 0; a < dist.t_.Rows.size(); ++a) {
    long road = dist.Int(a, "NUM_RAILWAY");
    if (fltrRoad > 0 && road != fltrRoad) continue;
    for (std::size_t b = 0; b < rail.t_.Rows.size(); ++b) {
      if (rail.Int(b, "NUM_RAILWAY") != road) continue;
      Entry e;
      e.pars.BranchKey = static_cast<std::int32_t>(dist.Int(a, "NUM_DISTRICT"));
      e.pars.RoadKey = dist.Int16(a, "NUM_RAILWAY");
      e.pars.Division = 0;
      e.pars.Even = e.pars.BranchKey % 2 == 0 ? 1 : 0;
      e.pars.RoadName = Cut(rail.Text(b, "NAME_RAILWAY"), 30);
      entries.push_back(std::move(e));
    }
  }
  std::string prefix = Upper(fltrName);
  for (Entry& e : entries) {
    long road = e.pars.RoadKey, district = e.pars.BranchKey;
    std::vector<std::size_t> rows = stn.Of(road, district);
    if (rows.empty()) continue;
    auto number = [&](std::size_t r) { return stn.Int(r, "NUM_STATION"); };
    // The walk starts at the lowest station number and not at the first row, since the file's
    // order need not follow the numbers.
    std::size_t firstRow = rows[0];
    for (std::size_t r : rows)
      if (number(r) < number(firstRow)) firstRow = r;
    long s = number(firstRow);
    std::string n = stn.Text(firstRow, "NAME_STATION");
    bool noOut = stn.Empty(firstRow, "AXIS_OUT_STATION");
    // Direction of the kilometres: 1 when the first station's departure ordinate lies beyond its
    // axis, otherwise -1.
    int dir = stn.Float(firstRow, "AXIS_IN_STATION") < stn.Float(firstRow, "DEPART_TO_STAGE") ? 1 : -1;
    bool turn = false;
    auto addSegment = [&](const std::string& prevName, long prev) {
      // DirKey 1 marks a district's first segment when its first station has no outgoing axis;
      // FillDistrictContent reads it back as noOut. The flag is dropped before the tests below, so
      // a skipped first segment uses it up as well.
      e.pars.DirKey = noOut ? 1 : 0;
      e.pars.Name = Cut(prevName + " - " + n, 63);
      noOut = false;
      // Drops segments without names and those that begin and end at the same name, as happens
      // when the last station itself closed the previous segment.
      if (e.pars.Name == " - " || prevName == n) return;
      if (!prefix.empty() && Upper(e.pars.Name).rfind(prefix, 0) != 0) return;
      branches.AddDorvikDistrict(e.pars, static_cast<std::int32_t>(prev), static_cast<std::int32_t>(s));
    };
    // Each pass moves on by at least one station or turns; the bound only guards odd data.
    for (std::size_t guard = 0; guard <= 2 * rows.size() + 2; ++guard) {
      long prev = s;
      std::string prevName = n;
      long next = -1;
      std::size_t nextRow = 0;
      for (std::size_t r : rows) {
        long k = number(r);
        if (k <= prev) continue;
        bool axisOut = !stn.At(r, "AXIS_OUT_STATION").Null;
        const TDorvikValue& in = stn.At(r, "AXIS_IN_STATION");
        const TDorvikValue& entry = stn.At(r, "ENTRY_TO_STATION");
        // The axis lies behind the entry when seen along dir. With dir 1, entry at 120.0 and axis
        // at 118.5 the difference is -1.5, so the kilometres have started to fall.
        bool turning = !in.Null && !entry.Null &&
                       (stn.Float(r, "AXIS_IN_STATION") - stn.Float(r, "ENTRY_TO_STATION")) * dir < 0;
        // Rows may come in any order, so the nearest boundary is kept: the smallest number above
        // prev that qualifies.
        if ((axisOut || turning) && (next < 0 || k < next)) {
          next = k;
          nextRow = r;
        }
      }
      s = -1;
      n.clear();
      if (next >= 0) {
        s = next;
        n = stn.Text(nextRow, "NAME_STATION");
        // A boundary without an outgoing axis can only have qualified by turning. Reversing dir
        // also keeps the same station from qualifying as a turn on the next pass.
        if (stn.Empty(nextRow, "AXIS_OUT_STATION")) {
          dir = -dir;
          turn = true;
        }
      }
      bool found = s > 0 && !n.empty();
      // No boundary left, or one without a usable number or name: the segment runs to the
      // district's last station and the walk ends after it.
      if (!found) {
        std::size_t last = rows[0];
        for (std::size_t r : rows)
          if (number(r) > number(last)) last = r;
        s = number(last);
        n = stn.Text(last, "NAME_STATION");
      } else if (turn) {
        // On a turn the segment ends one station earlier, because the haul leading to the turning
        // station already runs in the new direction. If stations 1 to 5 turn at 4, the first
        // segment is 1 - 3 and the next one starts at 3.
        long before = -1;
        std::size_t beforeRow = 0;
        for (std::size_t r : rows)
          if (number(r) < s && number(r) > before) {
            before = number(r);
            beforeRow = r;
          }
        s = before;
        n = before >= 0 ? stn.Text(beforeRow, "NAME_STATION") : std::string();
        turn = false;
      }
      addSegment(prevName, prev);
      if (!found) break;
    }
  }
}

// Builds the stations, hauls, ways, blocks and circuits of one segment. Expects the district and
// railway in BranchParams, the first station number in RouteKey and the last in SnKey. The tables
// are fetched before the try, so a failed read leaves the line as it was.
void TDorvikDatabase::FillDistrictContent(TBranchLine& line) {
  const TBranchParams& bp = line.BranchParams();
  const long district = bp.BranchKey, railway = bp.RoadKey;
  const std::string roadName = bp.RoadName;
  const long firstStn = line.RouteParams().RouteKey, lastStn = line.SessionParams().SnKey;
  const bool noOut = bp.DirKey == 1;
  const bool evenDistrict = district % 2 == 0;
  // Every table is read whole before anything is built.
  Reader dist(Table("DISTRICT")), stn(Table("STATION")), tc(Table("TC_STG_B")), abt(Table("ABTSTG_B"));
  try {
    // Pass 1: stations and hauls, one way each.
    std::int16_t traction = 0;
    // Only the district's first row counts. The kind of traction is told by its first letters, and
    // an unknown or missing one gives 0.
    for (std::size_t r : dist.Of(railway, district)) {
      std::string kind = Upper(dist.Text(r, "TRACT_TYPE"));
      traction = kind.rfind("А", 0) == 0 ? 0 : kind.rfind("ПЕ", 0) == 0 ? 1 : kind.rfind("ПО", 0) == 0 ? 2 : 0;
      break;
    }
    bool first = true;
    long prevKey = -1;
    double prevDepart = -1;
    std::string prevName;
    for (std::size_t r : stn.Of(railway, district)) {
      long number = stn.Int(r, "NUM_STATION");
      if (number < firstStn || number > lastStn) continue;
      std::string name = stn.Text(r, "NAME_STATION");
      if (first) {
        line.BranchParams().Division = stn.Int16(r, "DIVIS_STATION");
      } else {
        // The haul from the previous station is added before the station itself, so items
        // alternate: three stations give station, haul, station, haul, station. The later passes
        // rely on this when they visit items 1, 3, 5.
        THaulParams h;
        h.BranchKey = static_cast<std::int32_t>(district);
        h.Traction = traction;
        h.Name = Cut(prevName + " - " + name, 63);
        h.Even = evenDistrict ? 1 : 0;
        THaul* haul = line.AddHaul(h);
        THaulWayParams w;
        // Holds the number of the station the haul departs from, not a database key. Passes 2 and
        // 3 find the rows of this way by it.
        w.HaulKey = static_cast<std::int32_t>(prevKey);
        w.Name = evenDistrict ? "II" : "I";
        w.WayNumber = evenDistrict ? 2 : 1;
        w.Even = evenDistrict ? 1 : 0;
        double entry = stn.Float(r, "ENTRY_TO_STATION");
        // The way runs from the previous station's departure to this one's entry. In an even
        // district the two ends swap places: departure 100.5 and entry 112.0 give odd 100.5 and
        // even 112.0.
        w.EvenOrdinate = static_cast<float>(evenDistrict ? entry : prevDepart);
        w.OddOrdinate = static_cast<float>(evenDistrict ? prevDepart : entry);
        w.WrongWay = 1;
        w.RoadName = roadName;
        haul->AddWay(w);
      }
      TStationParams s;
      s.StnKey = static_cast<std::int32_t>(number);
      s.Name = Cut(name, 30);
      s.Traction = traction;
      s.BranchKey = static_cast<std::int32_t>(district);
      // A station with two axes closes one segment with the incoming ordinate and opens the next
      // with the outgoing one, so the outgoing is used only for the first station here.
      bool useOut = first && !noOut && !stn.Empty(r, "AXIS_OUT_STATION");
      s.AxisOrdinate = static_cast<float>(stn.Float(r, useOut ? "AXIS_OUT_STATION" : "AXIS_IN_STATION"));
      s.EvenHaulKey = s.OddHaulKey = -1;
      s.AutoCorrection = 1;
      s.OutAxisOrdinate = -1;
      s.RoadName = roadName;
      line.AddStation(s);
      first = false;
      prevKey = number;
      prevName = name;
      // Kept for the next turn of the loop, where this station becomes the start of a haul.
      prevDepart = stn.Float(r, "DEPART_TO_STAGE");
    }
    line.CalculateRouteTrace(false);

    // Pass 2: block sections with their translations and track circuits.
    for (int i = 1; i < line.BranchItemsCount(); i += 2) {
      auto* haul = dynamic_cast<THaul*>(line.GetBranchItem(i));
      if (!haul) continue;
      for (int wi = 0; wi < haul->WaysCount(); ++wi) {
        THaulWay* way = haul->GetWay(wi);
        const THaulWayParams& wp = way->Params();
        // Undoes the swap made in pass 1, so that in both directions the blocks are laid from the
        // departure station onwards.
        double blockStart = wp.Even == 1 ? wp.OddOrdinate : wp.EvenOrdinate;
        double tcStart = blockStart;
        TBlock* block = nullptr;
        // Rows are taken in file order: those with a translation number split the block, and the
        // row with number 0 is the signal that closes it. From 100.0, translations at 100.8 and
        // 101.4 and a signal at 102.0 give circuits 100.0-100.8, 100.8-101.4 and 101.4-102.0.
        for (std::size_t r : tc.Of(railway, district)) {
          if (tc.Int(r, "NUM_STATION") != wp.HaulKey) continue;
          std::int16_t sig = tc.Int16(r, "NUM_SIGNAL");
          std::int16_t tr = tc.Int16(r, "NUM_TRANSL");
          if (!block) {
            TBlockParams b;
            b.BlockKey = static_cast<std::int32_t>(tc.Int(r, "NUM_TC_STAGE_B"));
            // Carries the departure station's number to pass 3, which matches it together with
            // BlockKey, as the row number alone is not relied on.
            b.BlockType = static_cast<std::int16_t>(wp.HaulKey);
            b.WayKey = b.EvenBlockKey = b.OddBlockKey = -1;
            b.Name = Cut(std::to_string(sig), 10);
            b.Signal = sig;
            b.SignalOrdinate = 0;
            b.BeginOrdinate = static_cast<float>(blockStart);
            b.SupplyFreq = tc.Int16(r, "FREQ_TC_STAGE");
            b.KPT = tc.Int16(r, "KPT_TC_STAGE");
            // Tonal only when the row that opens the block also closes it, that is, when the block
            // has no translations. Such a block gets no track circuit here and is left to pass 3.
            b.Tonal = tc.Text(r, "ABT_TC_STAGE") == "+" && tr == 0 ? 1 : 0;
            b.DielectricJoint = static_cast<std::int16_t>(1 - b.Tonal);
            b.RoadKey = static_cast<std::int16_t>(railway);
            b.Division = tc.Int16(r, "DIVIS_TC_STAGE");
            b.AutoCorrection = 1;
            b.Even = wp.Even;
            b.RoadName = roadName;
            b.EndOrdinate = 0;
            block = way->AddBlock(b);
          }
          double distant = tc.Float(r, "DISTANT_TC_STAGE");
          if (tr != 0) {
            TTranslationParams t;
            t.TranslKey = static_cast<std::int32_t>(tc.Int(r, "NUM_TC_STAGE_B"));
            t.BlockKey = block->Params().BlockKey;
            t.SignalNumber = sig;
            t.TranslNumber = tr;
            t.TranslOrdinate = static_cast<float>(distant);
            t.Enabled = 1;
            block->AddTransl(t);
            TTCParams c;
            c.TranslKey = t.TranslKey;
            c.BlockKey = t.BlockKey;
            c.Name = Cut(std::to_string(sig) + "/" + std::to_string(tr), 22);
            c.BeginOrdinate = static_cast<float>(tcStart);
            c.EndOrdinate = static_cast<float>(distant);
            c.AutoCorrection = 1;
            block->AddTC(c);
            tcStart = distant;
          } else {
            TBlockParams& b = block->Params();
            // The length is in thousandths of the ordinate's unit and without sign, since
            // ordinates may fall along the way: 100.0 to 102.0 gives 2000.
            b.BlockLength = static_cast<std::int32_t>(std::abs(std::lround((distant - b.BeginOrdinate) * 1000)));
            b.SignalOrdinate = b.EndOrdinate = static_cast<float>(distant);
            blockStart = distant;
            if (b.Tonal == 0) {
              TTCParams c;
              c.TranslKey = -1;
              c.BlockKey = b.BlockKey;
              c.Name = Cut(std::to_string(sig) + "/0", 22);
              c.BeginOrdinate = static_cast<float>(tcStart);
              c.EndOrdinate = b.SignalOrdinate;
              c.AutoCorrection = 1;
              block->AddTC(c);
            }
            // The end, signal ordinate and length were written through the reference after
            // AddBlock, so the parameter list is renewed from them before the block is let go.
            block->ParamsToParamsList();
            tcStart = blockStart;
            block = nullptr;
          }
        }
      }
    }

    // Pass 3: tonal circuits and other objects of the blocks without track circuits.
    for (int i = 1; i < line.BranchItemsCount(); i += 2) {
      auto* haul = dynamic_cast<THaul*>(line.GetBranchItem(i));
      if (!haul) continue;
      for (int wi = 0; wi < haul->WaysCount(); ++wi) {
        THaulWay* way = haul->GetWay(wi);
        double lo = std::min(way->Params().EvenOrdinate, way->Params().OddOrdinate);
        double hi = std::max(way->Params().EvenOrdinate, way->Params().OddOrdinate);
        for (int bi = 0; bi < way->BlocksCount(); ++bi) {
          TBlock* block = way->GetBlock(bi);
          // Non-tonal blocks received at least one circuit in pass 2, so what remains here are the
          // tonal ones.
          if (block->TCsCount() > 0) continue;
          const TBlockParams& b = block->Params();
          // Start of the next tonal circuit; it moves along the block as rows are taken.
          double c = b.BeginOrdinate;
          bool seen = false;
          for (std::size_t r : abt.Of(railway, district)) {
            if (abt.Int(r, "NUM_STATION") != b.BlockType || abt.Int(r, "NUM_TC_STAGE_B") != b.BlockKey) continue;
            std::string kind = abt.Text(r, "KIND_ABT_B");
            std::int16_t freq = abt.Int16(r, "FREQ_ABT");
            double distant = abt.Float(r, "DISTANT_ABT");
            std::string name = Cut(kind + std::to_string(freq), 22);
            if (Upper(kind).rfind("П", 0) == 0) {
              TOtherObjectParams o;
              o.OthObjKey = static_cast<std::int32_t>(abt.Int(r, "NUM_ABT"));
              o.ParentKey = way->ObjKey();
              o.Name = name;
              o.ObjOrdinate = static_cast<float>(distant);
              o.ObjVariant = 3;
              // Such objects belong to the way and must lie strictly between its ends. They
              // neither move c nor set seen, so they do not divide circuits.
              if (distant > lo && distant < hi) way->AddOtherObj(o);
              continue;
            }
            TJTCParams j;
            j.JTCKey = static_cast<std::int32_t>(abt.Int(r, "NUM_ABT"));
            j.BlockKey = b.BlockKey;
            j.Name = name;
            j.JTCGenerator = kind == "Р" ? 0 : 1;
            j.Frequency = freq;
            j.Ordinate = static_cast<float>(distant);
            j.BeginOrdinate = static_cast<float>(c);
            j.AutoCorrection = 1;
            // A circuit that rounds to zero thousandths is not added, for example from 100.0 to
            // 100.0004. The position and seen are still updated, so the next circuit starts from
            // this point.
            if (std::lround(std::abs(distant - c) * 1000) > 0) block->AddJTC(j);
            c = distant;
            seen = true;
          }
          // No circuit rows for this block: one ordinary track circuit covers it from its
          // beginning to its signal, so it does not stay without any.
          if (!seen) {
            TTCParams t;
            t.TranslKey = -1;
            t.BlockKey = b.BlockKey;
            t.Name = Cut(std::to_string(b.Signal) + "/0", 22);
            t.BeginOrdinate = static_cast<float>(c);
            t.EndOrdinate = b.SignalOrdinate;
            t.AutoCorrection = 1;
            block->AddTC(t);
          }
        }
      }
    }

    // Pass 4: circuits numbered from the block's end.
    for (int i = 1; i < line.BranchItemsCount(); i += 2) {
      auto* haul = dynamic_cast<THaul*>(line.GetBranchItem(i));
      if (!haul) continue;
      for (int wi = 0; wi < haul->WaysCount(); ++wi)
        for (int bi = 0; bi < haul->GetWay(wi)->BlocksCount(); ++bi) {
          TBlock* block = haul->GetWay(wi)->GetBlock(bi);
          for (int k = 0; k < block->TCsCount(); ++k) {
            // Circuits were added from the block's beginning, so the numbers count down: three get
            // 2, 1, 0. The one at the signal is 0, in agreement with its name ending in /0. This
            // must follow pass 3, when the counts are final.
            block->GetTC(k)->Params().TCNumber = static_cast<std::int16_t>(block->TCsCount() - 1 - k);
            block->GetTC(k)->ParamsToParamsList();
          }
          for (int k = 0; k < block->JTCsCount(); ++k) {
            block->GetJTC(k)->Params().JTCNumber = static_cast<std::int16_t>(block->JTCsCount() - 1 - k);
            block->GetJTC(k)->ParamsToParamsList();
          }
        }
    }
    // The route trace again, now with its own direction of kilometres (a
    // district brings none; the scheme draws what the kilometres span) and
    // over the ways with their block sections.
    for (int i = 1; i < line.BranchItemsCount(); i += 2)
      if (auto* haul = dynamic_cast<THaul*>(line.GetBranchItem(i)); haul && haul->WaysCount() > 0 && !haul->SelectedWay())
        haul->SetSelWayNumber(0);
    line.CalculateRouteTrace(true);
  } catch (...) {
    // Any failure, such as a value beyond 16 bits in a late row, empties the line so that no
    // partly built district remains, and the caller still gets the original exception.
    line.ClearContent();
    throw;
  }
}

}  // namespace orb
