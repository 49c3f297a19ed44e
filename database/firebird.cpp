#include "database/firebird.h"

#include <dirent.h>
#include <firebird/Interface.h>
#include <ibase.h>
#include <locale.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <future>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/cp1251.h"
#include "platform/format.h"

using namespace Firebird;

namespace orb {

namespace {

constexpr unsigned kCharSetUtf8 = 4;
constexpr unsigned kCharSetWin1251 = 52;
constexpr unsigned kDialect = 3;
// Days from 1858-11-17 (the database's day 0) to 1899-12-30.
constexpr int kDateDelta = 15018;
constexpr double kTimeUnitsPerDay = 864000000.0;

IMaster* Master() {
  static IMaster* master = fb_get_master_interface();
  return master;
}

bool IsUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t n;
    if (c < 0x80)
      n = 0;
    else if ((c >> 5) == 6)
      n = 1;
    else if ((c >> 4) == 14)
      n = 2;
    else if ((c >> 3) == 30)
      n = 3;
    else
      return false;
    if (i + n >= s.size() && n > 0) return false;
    for (std::size_t k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += n + 1;
  }
  return true;
}

// The status lines joined by CR LF. Texts of the database's own exceptions
// come in its code page; every line ends up UTF-8.
std::string StatusText(const ISC_STATUS* vector) {
  std::string msg;
  char buf[1024];
  const ISC_STATUS* v = vector;
  while (fb_interpret(buf, sizeof buf, &v) > 0) {
    if (!msg.empty()) msg += "\r\n";
    std::string line = buf;
    msg += IsUtf8(line) ? line : Cp1251ToUtf8(line);
  }
  return msg;
}

[[noreturn]] void Raise(IStatus* status) {
  const ISC_STATUS* v = status->getErrors();
  std::string msg = StatusText(v);
  int sqlCode = isc_sqlcode(v);
  char state[6] = {0};
  fb_sqlstate(state, v);
  long gds = (v[0] == isc_arg_gds) ? static_cast<long>(v[1]) : 0;
  std::vector<long> codes;
  int osError = 0;
  for (const ISC_STATUS* p = v; *p != isc_arg_end;) {
    const ISC_STATUS kind = *p++;
    if (kind == isc_arg_cstring) {
      p += 2;  // length and text
      continue;
    }
    if (kind == isc_arg_gds) codes.push_back(static_cast<long>(*p));
    if (kind == isc_arg_unix) osError = static_cast<int>(*p);
    ++p;
  }
  EDatabaseError e(msg.empty() ? "Ошибка базы данных" : msg, sqlCode, gds, state);
  e.SetCodes(std::move(codes), osError);
  throw e;
}

// The runner of this thread's calls (SetThreadCallRunner); empty: none.
thread_local FbCallRunner tlsCallRunner;

// Runs f with a status wrapper; a Firebird error becomes EDatabaseError.
template <class F>
auto CallHere(F&& f) {
  ThrowStatusWrapper st(Master()->getStatus());
  try {
    if constexpr (std::is_void_v<decltype(f(st))>) {
      f(st);
      st.dispose();
    } else {
      auto r = f(st);
      st.dispose();
      return r;
    }
  } catch (const FbException& e) {
    IStatus* copy = e.getStatus()->clone();
    st.dispose();
    struct Guard {
      IStatus* s;
      ~Guard() { s->dispose(); }
    } g{copy};
    Raise(copy);
  }
}

// CallHere on this thread's runner when it has one, else here.
template <class F>
auto Call(F&& f) {
  using Result = decltype(CallHere(f));
  if (!tlsCallRunner) return CallHere(f);
  if constexpr (std::is_void_v<Result>) {
    tlsCallRunner([&] { CallHere(f); });
  } else {
    std::optional<Result> result;
    tlsCallRunner([&] { result.emplace(CallHere(f)); });
    return std::move(*result);
  }
}

// Runs f and ignores every error (cleanup paths).
template <class F>
void QuietlyHere(F&& f) noexcept {
  ThrowStatusWrapper st(Master()->getStatus());
  try {
    f(st);
  } catch (...) {
  }
  st.dispose();
}

template <class F>
void Quietly(F&& f) noexcept {
  if (!tlsCallRunner) return QuietlyHere(f);
  try {
    tlsCallRunner([&] { QuietlyHere(f); });
  } catch (...) {
  }
}

[[noreturn]] void Fail(const std::string& msg) { throw EDatabaseError(msg, -901, 0, "HY000"); }

// A text as the database will hold it: characters without a code-page 1251
// form become '?'.
std::string StorableText(const std::string& utf8) { return Cp1251ToUtf8(Utf8ToCp1251(utf8)); }

void WriteBlob(IAttachment* att, ITransaction* tra, ISC_QUAD* id, std::string_view data,
               FbTransaction::BlobStorage storage = FbTransaction::BlobStorage::Main) {
  const unsigned char temporary[] = {isc_bpb_version1, isc_bpb_storage, 1, isc_bpb_storage_temp};
  const bool main = storage == FbTransaction::BlobStorage::Main;
  Call([&](ThrowStatusWrapper& st) {
    IBlob* blob = att->createBlob(&st, tra, id, main ? 0 : sizeof temporary, main ? nullptr : temporary);
    try {
      std::size_t pos = 0;
      while (pos < data.size()) {
        unsigned n = static_cast<unsigned>(std::min<std::size_t>(32768, data.size() - pos));
        blob->putSegment(&st, n, data.data() + pos);
        pos += n;
      }
      blob->close(&st);
    } catch (...) {
      ThrowStatusWrapper st2(Master()->getStatus());
      try {
        blob->cancel(&st2);
      } catch (...) {
      }
      st2.dispose();
      throw;
    }
  });
}

// The blob's whole length as the engine tells it; 0 when it does not.
std::size_t BlobLength(ThrowStatusWrapper& st, IBlob* blob) {
  const unsigned char items[] = {isc_info_blob_total_length, isc_info_end};
  unsigned char answer[32] = {};
  blob->getInfo(&st, sizeof items, items, sizeof answer, answer);
  // item, length of the value (2 bytes), the value; little-endian numbers.
  if (answer[0] != isc_info_blob_total_length) return 0;
  const unsigned size = answer[1] | (answer[2] << 8);
  if (size == 0 || size > 8) return 0;
  std::uint64_t length = 0;
  for (unsigned k = 0; k < size; ++k) length |= static_cast<std::uint64_t>(answer[3 + k]) << (8 * k);
  return static_cast<std::size_t>(length);
}

// The blob read straight into its text: the engine's length first (a line's
// content is megabytes; growing the text as the segments come copies it over
// and over), its segments then in place.
std::string ReadBlobData(IAttachment* att, ITransaction* tra, ISC_QUAD* id) {
  return Call([&](ThrowStatusWrapper& st) {
    constexpr unsigned kSegment = 65535;
    std::string data;
    IBlob* blob = att->openBlob(&st, tra, id, 0, nullptr);
    try {
      data.reserve(BlobLength(st, blob) + kSegment);
      std::size_t used = 0;
      for (;;) {
        if (data.size() < used + kSegment) data.resize(std::max(used + kSegment, data.capacity()));
        unsigned len = 0;
        int rc = blob->getSegment(&st, kSegment, data.data() + used, &len);
        if (rc != IStatus::RESULT_OK && rc != IStatus::RESULT_SEGMENT) break;
        used += len;
      }
      data.resize(used);
      blob->close(&st);
    } catch (...) {
      blob->release();
      throw;
    }
    return data;
  });
}

}  // namespace

bool EDatabaseError::ConnectionLost() const {
  return sqlState_.rfind("08", 0) == 0 || gdsCode_ == isc_network_error || gdsCode_ == isc_net_read_err ||
         gdsCode_ == isc_net_write_err || gdsCode_ == isc_lost_db_connection || gdsCode_ == isc_att_shutdown;
}

// ---------------------------------------------------------------- database

void RefuseClientSignalShutdown() {
  static const bool registered = [] {
    // A non-zero answer to the confirmation asked before a shutdown refuses it.
    auto refuseOnSignal = [](const int reason, const int, void*) -> int { return reason == fb_shutrsn_signal ? 1 : 0; };
    ISC_STATUS_ARRAY status{};
    fb_shutdown_callback(status, refuseOnSignal, fb_shut_confirmation, nullptr);
    return status[1] == 0;
  }();
  (void)registered;
}

// Forgets a connection the call watch may hold (defined below it).
void UnwatchDatabase(const FbDatabase* db);

FbDatabase::FbDatabase() = default;

FbDatabase::~FbDatabase() {
  if (attachment_) {
    try {
      Close();
    } catch (...) {
    }
  }
  UnwatchDatabase(this);
}

namespace {

// The client converts a database file name through the C library's character
// set; while it attaches, this thread's character set is UTF-8 (the file
// system's), whatever the process locale is.
class Utf8CTypeScope {
 public:
  Utf8CTypeScope() {
    loc_ = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (loc_) old_ = uselocale(loc_);
  }
  ~Utf8CTypeScope() {
    if (loc_) {
      uselocale(old_);
      freelocale(loc_);
    }
  }
  Utf8CTypeScope(const Utf8CTypeScope&) = delete;
  Utf8CTypeScope& operator=(const Utf8CTypeScope&) = delete;

 private:
  locale_t loc_ = static_cast<locale_t>(nullptr);
  locale_t old_ = static_cast<locale_t>(nullptr);
};

}  // namespace

namespace {

// An attachment to the database `name` with the connection's parameters.
IAttachment* AttachWith(const std::string& name, const FbConnectParams& params) {
  return Call([&](ThrowStatusWrapper& st) {
    Utf8CTypeScope utf8;  // on the thread that attaches
    IXpbBuilder* dpb = Master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    IProvider* prov = nullptr;
    try {
      if (!params.UserName.empty()) dpb->insertString(&st, isc_dpb_user_name, params.UserName.c_str());
      if (!params.Password.empty()) dpb->insertString(&st, isc_dpb_password, params.Password.c_str());
      if (!params.Role.empty()) dpb->insertString(&st, isc_dpb_sql_role_name, params.Role.c_str());
      dpb->insertString(&st, isc_dpb_lc_ctype, params.CharSet.c_str());
      dpb->insertInt(&st, isc_dpb_sql_dialect, kDialect);
      if (params.ConnectTimeout > 0) dpb->insertInt(&st, isc_dpb_connect_timeout, params.ConnectTimeout);
      // The name is UTF-8 whatever the process locale says.
      dpb->insertTag(&st, isc_dpb_utf8_filename);
      prov = Master()->getDispatcher();
      IAttachment* a = prov->attachDatabase(&st, name.c_str(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
      prov->release();
      dpb->dispose();
      return a;
    } catch (...) {
      if (prov) prov->release();
      dpb->dispose();
      throw;
    }
  });
}

long long SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The host and port of a database name with a server part ("host:path",
// "host/port:path"); false for a file of this machine.
bool ServerOf(const std::string& name, std::string& host, std::string& port) {
  if (name.empty() || name[0] == '/') return false;
  auto colon = name.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  if (colon == 1 && std::isalpha(static_cast<unsigned char>(name[0]))) return false;  // a drive letter
  std::string server = name.substr(0, colon);
  auto slash = server.rfind('/');
  host = slash == std::string::npos ? server : server.substr(0, slash);
  port = slash == std::string::npos ? std::string("3050") : server.substr(slash + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return !host.empty() && !port.empty();
}

bool SamePeer(const sockaddr_storage& a, const addrinfo& b) {
  if (a.ss_family != b.ai_family) return false;
  if (a.ss_family == AF_INET) {
    auto* x = reinterpret_cast<const sockaddr_in*>(&a);
    auto* y = reinterpret_cast<const sockaddr_in*>(b.ai_addr);
    return x->sin_port == y->sin_port && x->sin_addr.s_addr == y->sin_addr.s_addr;
  }
  if (a.ss_family == AF_INET6) {
    auto* x = reinterpret_cast<const sockaddr_in6*>(&a);
    auto* y = reinterpret_cast<const sockaddr_in6*>(b.ai_addr);
    return x->sin6_port == y->sin6_port && std::memcmp(&x->sin6_addr, &y->sin6_addr, sizeof x->sin6_addr) == 0;
  }
  return false;
}

// Cuts every connection of this program to host:port: a call waiting on
// one of them returns at once with a network error.
void CutConnections(const std::string& host, const std::string& port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (dirent* e = readdir(dir)) {
      char* end = nullptr;
      long fd = std::strtol(e->d_name, &end, 10);
      if (end == e->d_name || *end != 0 || fd == dirfd(dir)) continue;
      struct stat st {};
      if (fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
      sockaddr_storage peer{};
      socklen_t len = sizeof peer;
      if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &len) != 0) continue;
      for (addrinfo* a = found; a; a = a->ai_next)
        if (SamePeer(peer, *a)) {
          shutdown(static_cast<int>(fd), SHUT_RDWR);
          break;
        }
    }
    closedir(dir);
  }
  freeaddrinfo(found);
}

// True when the server attaches a connection of its own within `seconds`.
bool ServerAnswers(const std::string& name, FbConnectParams params, int seconds) {
  params.ConnectTimeout = seconds;
  auto answer = std::make_shared<std::promise<bool>>();
  std::future<bool> result = answer->get_future();
  std::thread([name, params, answer] {
    bool ok = false;
    try {
      IAttachment* a = AttachWith(name, params);
      ok = true;
      Quietly([&](ThrowStatusWrapper& st) { a->detach(&st); });
    } catch (...) {
    }
    answer->set_value(ok);
  }).detach();
  if (result.wait_for(std::chrono::seconds(seconds + 1)) != std::future_status::ready) return false;
  return result.get();
}

}  // namespace

// Watches the calls of the connections to servers (FbDatabase::CallTimeout).
class CallWatch {
 public:
  static CallWatch& Instance() {
    static CallWatch* watch = new CallWatch();  // lives to the program's end
    return *watch;
  }
  void Add(const FbDatabase* db, const std::string& name, const FbConnectParams& params, int timeout) {
    std::string host, port;
    if (timeout <= 0 || !ServerOf(name, host, port)) return;
    std::lock_guard<std::mutex> lock(m_);
    watched_[db] = Entry{name, params, host, port, timeout, 0};
    if (!started_) {
      started_ = true;
      std::thread([this] { Run(); }).detach();
    }
  }
  void Remove(const FbDatabase* db) {
    std::lock_guard<std::mutex> lock(m_);
    watched_.erase(db);
  }

 private:
  struct Entry {
    std::string Name;
    FbConnectParams Params;
    std::string Host, Port;
    int Timeout = 0;
    long long Answered = 0;  // when the server last answered a check
  };
  void Run() {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      std::vector<std::pair<const FbDatabase*, Entry>> due;
      {
        std::lock_guard<std::mutex> lock(m_);
        const long long now = SteadyMs();
        for (auto& [db, e] : watched_) {
          long long since = db->busySince_.load();
          if (since == 0) continue;
          if (now - std::max(since, e.Answered) > e.Timeout * 1000LL) due.emplace_back(db, e);
        }
      }
      for (auto& [db, e] : due) {
        bool answers = ServerAnswers(e.Name, e.Params, std::min(e.Timeout, 3));
        if (!answers) {
          // Every call of this program to that server is cut: each is told
          // how long its server left it unanswered.
          std::lock_guard<std::mutex> lock(m_);
          const long long now = SteadyMs();
          for (auto& [other, o] : watched_) {
            const long long since = other->busySince_.load();
            if (o.Host != e.Host || o.Port != e.Port || since == 0) continue;
            other->SetCutReason("сервер не ответил за " + std::to_string((now - since + 500) / 1000) + " с");
          }
        }
        if (!answers) CutConnections(e.Host, e.Port);
        std::lock_guard<std::mutex> lock(m_);
        auto it = watched_.find(db);
        if (it != watched_.end()) it->second.Answered = SteadyMs();
      }
    }
  }
  std::mutex m_;
  std::map<const FbDatabase*, Entry> watched_;
  bool started_ = false;
};

void UnwatchDatabase(const FbDatabase* db) { CallWatch::Instance().Remove(db); }

void SetThreadCallRunner(FbCallRunner runner) { tlsCallRunner = std::move(runner); }

std::shared_ptr<void> FbDatabase::BoundCalls(std::chrono::milliseconds limit) const {
  std::string host, port;
  if (adopted_ || !ServerOf(name_, host, port)) return nullptr;
  struct Bound {
    std::mutex m;
    std::condition_variable cv;
    bool over = false;
  };
  auto bound = std::make_shared<Bound>();
  std::thread([bound, limit, host, port, this] {
    std::unique_lock<std::mutex> lock(bound->m);
    if (bound->cv.wait_for(lock, limit, [&] { return bound->over; })) return;
    // Still waiting on the server: it does not answer. The guard's owner is
    // inside a call of this connection, so the connection still lives.
    SetCutReason("сервер не ответил за " + std::to_string((limit.count() + 500) / 1000) + " с");
    CutConnections(host, port);
  }).detach();
  return std::shared_ptr<void>(nullptr, [bound](void*) {
    {
      std::lock_guard<std::mutex> lock(bound->m);
      bound->over = true;
    }
    bound->cv.notify_all();
  });
}

std::string FbDatabase::CutReason() const {
  std::lock_guard<std::mutex> lock(reasonMutex_);
  return cutReason_;
}

void FbDatabase::SetCutReason(const std::string& reason) const {
  std::lock_guard<std::mutex> lock(reasonMutex_);
  cutReason_ = reason;
}

void FbDatabase::CancelCall(bool drop) {
  SetCutReason("ожидание прервано пользователем");
  IAttachment* att = adopted_ ? nullptr : attachment_;
  std::string host, port;
  const bool server = drop && ServerOf(name_, host, port);
  if (!att && !server) return;
  if (att) att->addRef();
  // On a thread of its own: the engine's cancel may wait for the connection.
  std::thread([att, drop, server, host, port] {
    if (att) {
      ThrowStatusWrapper st(Master()->getStatus());
      try {
        att->cancelOperation(&st, drop ? fb_cancel_abort : fb_cancel_raise);
      } catch (...) {
      }
      st.dispose();
    }
    // A connection still being made, or one the engine's abort left waiting.
    if (server) CutConnections(host, port);
    if (att) att->release();
  }).detach();
}

FbDatabase::BusyScope::BusyScope(const FbDatabase& db) : db_(db) {
  if (db_.busyDepth_++ == 0) {
    db_.SetCutReason({});
    db_.busySince_.store(SteadyMs());
  }
}

FbDatabase::BusyScope::~BusyScope() {
  if (--db_.busyDepth_ == 0) db_.busySince_.store(0);
}

void FbDatabase::Open() {
  if (attachment_) return;
  if (name_.empty()) Fail("Не задано имя базы данных");
  SetCutReason({});
  const long long start = SteadyMs();
  try {
    attachment_ = AttachWith(name_, params_);
  } catch (const EDatabaseError& e) {
    // A server that took the connection but never answered it: the client
    // gave up at the connect time-out.
    const long long took = SteadyMs() - start;
    std::string host, port;
    if (CutReason().empty() && params_.ConnectTimeout > 0 && took >= params_.ConnectTimeout * 1000LL - 300 &&
        ServerOf(name_, host, port))
      SetCutReason("сервер не ответил за " + std::to_string((took + 500) / 1000) + " с");
    throw;
  }
  if (!adopted_) CallWatch::Instance().Add(this, name_, params_, CallTimeout);
}

void FbDatabase::ExecuteImmediate(FbTransaction& tra, const std::string& text) {
  if (!attachment_) Fail("Нет подключения к базе данных");
  if (!tra.Active()) Fail("Транзакция не активна");
  BusyScope busy(*this);
  if (OnStatement) OnStatement(text);
  Call([&](ThrowStatusWrapper& st) {
    attachment_->execute(&st, tra.Handle(), 0, text.c_str(), kDialect, nullptr, nullptr, nullptr, nullptr);
  });
}

void FbDatabase::Adopt(IAttachment* attachment) {
  if (attachment_) Fail("Подключение к базе данных уже открыто");
  attachment_ = attachment;
  adopted_ = attachment != nullptr;
}

void FbDatabase::Close() {
  if (!attachment_) return;
  for (FbTransaction* t : std::vector<FbTransaction*>(transactions_)) {
    if (t->Active()) {
      try {
        t->Rollback();
      } catch (...) {
      }
    }
  }
  IAttachment* att = attachment_;
  attachment_ = nullptr;
  if (adopted_) {
    adopted_ = false;
    att->release();
    return;
  }
  try {
    BusyScope busy(*this);
    Call([&](ThrowStatusWrapper& st) { att->detach(&st); });
  } catch (...) {
    CallWatch::Instance().Remove(this);
    att->release();
    throw;
  }
  CallWatch::Instance().Remove(this);
}

// ------------------------------------------------------------- transaction

namespace {
std::uint64_t NextTransactionSerial() {
  static std::atomic<std::uint64_t> serial{0};
  return ++serial;
}
}  // namespace

FbTransaction::FbTransaction(FbDatabase& db) : db_(db) { db_.transactions_.push_back(this); }

FbTransaction::~FbTransaction() {
  if (tra_) {
    try {
      Rollback();
    } catch (...) {
    }
  }
  auto& v = db_.transactions_;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void FbTransaction::Start() {
  FbDatabase::BusyScope busy(db_);
  if (tra_) Fail("Транзакция уже активна");
  if (!db_.Connected()) Fail("Нет подключения к базе данных");
  serial_ = NextTransactionSerial();
  tra_ = Call([&](ThrowStatusWrapper& st) {
    IXpbBuilder* tpb = Master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
    try {
      tpb->insertTag(&st, isc_tpb_write);
      tpb->insertTag(&st, isc_tpb_concurrency);
      if (db_.LockTimeout > 0) {
        tpb->insertTag(&st, isc_tpb_wait);
        tpb->insertInt(&st, isc_tpb_lock_timeout, db_.LockTimeout);
      } else {
        tpb->insertTag(&st, isc_tpb_nowait);
      }
      ITransaction* t =
          db_.Attachment()->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
      tpb->dispose();
      return t;
    } catch (...) {
      tpb->dispose();
      throw;
    }
  });
}

void FbTransaction::Adopt(ITransaction* transaction) {
  if (tra_) Fail("Транзакция уже активна");
  serial_ = NextTransactionSerial();
  tra_ = transaction;
  adopted_ = transaction != nullptr;
}

void FbTransaction::Forget() {
  tra_->release();
  tra_ = nullptr;
  adopted_ = false;
}

void FbTransaction::WriteBlob(void* id, std::string_view data, BlobStorage storage) {
  FbDatabase::BusyScope busy(db_);
  if (!tra_) Fail("Транзакция не активна");
  ::orb::WriteBlob(db_.Attachment(), tra_, static_cast<ISC_QUAD*>(id), data, storage);
}

void FbTransaction::Commit() {
  FbDatabase::BusyScope busy(db_);
  if (!tra_) return;
  if (adopted_) return Forget();
  Call([&](ThrowStatusWrapper& st) { tra_->commit(&st); });
  tra_ = nullptr;
}

void FbTransaction::Rollback() {
  FbDatabase::BusyScope busy(db_);
  if (!tra_) return;
  if (adopted_) return Forget();
  ITransaction* t = tra_;
  try {
    Call([&](ThrowStatusWrapper& st) { t->rollback(&st); });
  } catch (...) {
    // A transaction whose connection is gone cannot be rolled back; it is
    // ended all the same.
    tra_ = nullptr;
    t->release();
    throw;
  }
  tra_ = nullptr;
}

// --------------------------------------------------------------- statement

FbStatement::FbStatement(FbDatabase& db, FbTransaction& tra) : db_(db), tra_(tra) {}

FbStatement::~FbStatement() {
  Free();
  DropParked();
}

namespace {

// A statement freed on the server now, not left for the detach to free (a
// freed statement's interface is released with it).
void FreeStatement(IStatement* s) {
  bool freed = false;
  Quietly([&](ThrowStatusWrapper& st) {
    s->free(&st);
    freed = true;
  });
  if (!freed) s->release();
}

}  // namespace

bool FbStatement::Reusable() const {
  return stmt_ && preparedIn_ != 0 && preparedIn_ == tra_.Serial() &&
         (stmtType_ == isc_info_sql_stmt_select || stmtType_ == isc_info_sql_stmt_insert ||
          stmtType_ == isc_info_sql_stmt_update || stmtType_ == isc_info_sql_stmt_delete ||
          stmtType_ == isc_info_sql_stmt_exec_procedure || stmtType_ == isc_info_sql_stmt_select_for_upd);
}

void FbStatement::Park() {
  constexpr std::size_t kMaxParked = 128;
  if (!Reusable() || parked_.size() >= kMaxParked || parked_.count(cmd_.Text())) return;
  Close();
  parked_[cmd_.Text()] = Parked{stmt_, outMeta_, stmtType_, out_, outBuf_.size()};
  stmt_ = nullptr;
  outMeta_ = nullptr;
  out_.clear();
  outBuf_.clear();
}

bool FbStatement::Unpark(const SqlCommand& cmd) {
  if (parkedIn_ == 0 || parkedIn_ != tra_.Serial()) return false;
  auto it = parked_.find(cmd.Text());
  if (it == parked_.end()) return false;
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
    if (parkedIn_ != tra_.Serial() || tra_.Serial() == 0) DropParked();
    Park();
    Prepare(cmd);
    if (parked_.empty() || parkedIn_ == 0) parkedIn_ = preparedIn_;
  }
  if (!tra_.Active()) Fail("Транзакция не активна");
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
          std::vector<std::string> texts(n);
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
              WriteBlob(att, tra, &id, bv->Data);
              std::memcpy(v, &id, sizeof id);
            } else if (auto tv = std::get_if<SqlTimestamp>(&p)) {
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
  if (cursor_) Fetch();
}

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
      return static_cast<double>(StoredInteger(f.Type, p)) / static_cast<double>(Pow10(-f.Scale));
    case SQL_TEXT:
    case SQL_VARYING:
      return StrToFloatPoint(Trim(AsString()));
    case SQL_BOOLEAN:
      return *p ? 1 : 0;
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
      return AsDateTime();
    default:
      Fail("Поле " + f.Name + " не является числом");
  }
}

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
  return AsInt64() != 0;
}

// ------------------------------------------------------------------ script

namespace {

bool StartsWithWord(std::string_view s, std::string_view word, std::size_t& after) {
  std::size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  if (s.size() - i < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k)
    if (std::toupper(static_cast<unsigned char>(s[i + k])) != word[k]) return false;
  std::size_t j = i + word.size();
  if (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_')) return false;
  after = j;
  return true;
}

// The words of a statement in upper case (up to n words).
std::vector<std::string> LeadingWords(std::string_view s, std::size_t n) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (words.size() < n) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    if (i >= s.size()) break;
    std::size_t j = i;
    while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j]))) ++j;
    words.push_back(UpperCase(s.substr(i, j - i)));
    i = j;
  }
  return words;
}

std::size_t SkipBlanksAndComments(std::string_view s, std::size_t i, int& line) {
  for (;;) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) {
      if (s[i] == '\n') ++line;
      ++i;
    }
    if (i + 1 < s.size() && s[i] == '-' && s[i + 1] == '-') {
      while (i < s.size() && s[i] != '\n') ++i;
      continue;
    }
    if (i + 1 < s.size() && s[i] == '/' && s[i + 1] == '*') {
      std::size_t e = s.find("*/", i + 2);
      std::size_t end = e == std::string_view::npos ? s.size() : e + 2;
      for (std::size_t k = i; k < end; ++k)
        if (s[k] == '\n') ++line;
      i = end;
      continue;
    }
    return i;
  }
}

}  // namespace

std::vector<ScriptStatement> SplitScript(std::string_view s) {
  std::vector<ScriptStatement> out;
  std::string term = ";";
  int line = 1;
  std::size_t i = 0;
  while (true) {
    i = SkipBlanksAndComments(s, i, line);
    if (i >= s.size()) break;
    int startLine = line;
    std::size_t start = i;
    bool ended = false;
    std::size_t stmtEnd = s.size();
    while (i < s.size()) {
      char c = s[i];
      if (c == '\n') {
        ++line;
        ++i;
        continue;
      }
      if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
        while (i < s.size() && s[i] != '\n') ++i;
        continue;
      }
      if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
        std::size_t e = s.find("*/", i + 2);
        if (e == std::string_view::npos) throw EDatabaseError("Незакрытый комментарий в скрипте, строка " +
                                                                  std::to_string(line), -104, 0, "42000");
        for (std::size_t k = i; k < e; ++k)
          if (s[k] == '\n') ++line;
        i = e + 2;
        continue;
      }
      if (c == '\'' || c == '"') {
        std::size_t j = i + 1;
        while (true) {
          if (j >= s.size())
            throw EDatabaseError("Незакрытая строка в скрипте, строка " + std::to_string(line), -104, 0, "42000");
          if (s[j] == c) {
            if (j + 1 < s.size() && s[j + 1] == c) {
              j += 2;
              continue;
            }
            break;
          }
          if (s[j] == '\n') ++line;
          ++j;
        }
        i = j + 1;
        continue;
      }
      if (s.compare(i, term.size(), term) == 0) {
        stmtEnd = i;
        i += term.size();
        ended = true;
        break;
      }
      ++i;
    }
    std::string text = Trim(s.substr(start, stmtEnd - start));
    if (!ended && text.empty()) break;
    std::size_t after = 0;
    if (StartsWithWord(text, "SET", after)) {
      std::size_t after2 = 0;
      std::string_view rest = std::string_view(text).substr(after);
      if (StartsWithWord(rest, "TERM", after2)) {
        std::string t = Trim(rest.substr(after2));
        if (t.empty()) throw EDatabaseError("SET TERM без нового ограничителя, строка " + std::to_string(startLine),
                                            -104, 0, "42000");
        term = t;
        continue;
      }
    }
    if (!text.empty()) out.push_back({text, startLine});
  }
  return out;
}

void FbScriptRunner::Validate(std::string_view script) { Run(script, false); }

void FbScriptRunner::Execute(std::string_view script) { Run(script, true); }

void FbScriptRunner::Run(std::string_view script, bool execute) {
  std::vector<ScriptStatement> stmts;
  try {
    stmts = SplitScript(script);
  } catch (const EDatabaseError& e) {
    if (!execute && OnParseError) OnParseError(e.Message(), 0);
    throw;
  }
  bool autoDDL = true;
  bool ownTransaction = false;
  auto ensureTransaction = [&] {
    if (!tra_.Active()) {
      tra_.Start();
      ownTransaction = true;
    }
  };
  bool definitionSeen = false;
  FbStatement stmt(db_, tra_);
  for (const auto& s : stmts) {
    auto words = LeadingWords(s.Text, 3);
    if (words.empty()) continue;
    auto fail = [&](const std::string& why) -> void {
      std::string msg = why + "\r\nСтрока " + std::to_string(s.Line) + ": " + s.Text;
      if (!execute && OnParseError) OnParseError(msg, s.Line);
      throw EDatabaseError(msg, -104, 0, "42000");
    };
    if (words[0] == "SET" && words.size() >= 2) {
      if (words[1] == "SQL" && words.size() >= 3 && words[2] == "DIALECT") {
        std::string d = Trim(std::string_view(s.Text).substr(s.Text.find_last_of(" \t\r\n") + 1));
        if (d != "3") fail("Поддерживается только SQL DIALECT 3");
        continue;
      }
      if (words[1] == "NAMES") continue;  // the connection's character set stays UTF8
      if (words[1] == "AUTODDL" || words[1] == "AUTO") {
        autoDDL = !(words.size() >= 3 && words.back() == "OFF");
        continue;
      }
      if (words[1] == "ECHO" || words[1] == "BAIL" || words[1] == "LIST" || words[1] == "COUNT" ||
          words[1] == "PLAN" || words[1] == "STATS" || words[1] == "TIME" || words[1] == "HEADING" ||
          words[1] == "WIDTH" || words[1] == "BLOB" || words[1] == "BLOBDISPLAY" || words[1] == "WARNINGS" ||
          words[1] == "WNG" || words[1] == "ROWCOUNT" || words[1] == "SQLDA_DISPLAY")
        continue;
    }
    if (words[0] == "CONNECT" && SkipConnect) continue;
    if (words[0] == "CONNECT" || (words[0] == "CREATE" && words.size() >= 2 &&
                                  (words[1] == "DATABASE" || words[1] == "SCHEMA")))
      fail("Оператор не выполняется в скрипте на открытой базе данных");
    bool isCommit = words[0] == "COMMIT";
    bool isRollback = words[0] == "ROLLBACK" && !(words.size() >= 2 && (words[1] == "TO"));
    if (isCommit || isRollback) {
      if (execute && tra_.Active()) {
        if (isCommit)
          tra_.Commit();
        else
          tra_.Rollback();
      }
      continue;
    }
    bool definition = words[0] == "CREATE" || words[0] == "ALTER" || words[0] == "DROP" ||
                      words[0] == "RECREATE" || words[0] == "GRANT" || words[0] == "REVOKE" ||
                      words[0] == "DECLARE" || words[0] == "COMMENT" ||
                      (words[0] == "SET" && words.size() >= 2 && words[1] == "GENERATOR");
    try {
      ensureTransaction();
      if (execute) {
        stmt.ExecQuery(SqlCommand::Raw(s.Text));
        stmt.Close();
        if (definition && autoDDL) tra_.Commit();
      } else if (!definitionSeen) {
        // A statement after a definition may depend on it: only its syntax
        // has been checked by the split.
        stmt.Prepare(SqlCommand::Raw(s.Text));
      }
    } catch (const EDatabaseError& e) {
      if (tra_.Active()) {
        try {
          tra_.Rollback();
        } catch (...) {
        }
      }
      std::string msg = e.Message() + "\r\nСтрока " + std::to_string(s.Line) + ": " + s.Text;
      if (!execute && OnParseError) OnParseError(msg, s.Line);
      throw e.Retold(msg);
    }
    if (definition) definitionSeen = true;
  }
  if (tra_.Active()) {
    if (execute)
      tra_.Commit();
    else if (ownTransaction)
      tra_.Rollback();
  }
}

}  // namespace orb
