#include "database/firebird.h"
#include "database/firebird_calls.h"

#include <dirent.h>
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

using namespace Firebird;

namespace orb {

namespace {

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

}  // namespace

namespace firebird_calls {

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

[[noreturn]] void Fail(const std::string& msg) { throw EDatabaseError(msg, -901, 0, "HY000"); }

std::string StorableText(const std::string& utf8) { return Cp1251ToUtf8(Utf8ToCp1251(utf8)); }

void WriteBlob(IAttachment* att, ITransaction* tra, ISC_QUAD* id, std::string_view data,
               FbTransaction::BlobStorage storage) {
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

}  // namespace firebird_calls

using namespace firebird_calls;

bool EDatabaseError::ConnectionLost() const {
  // The engine cannot read or write the database file (a file cut short
  // gives SQLSTATE 08001 too): the file's failure, not the connection's.
  if (gdsCode_ == isc_io_error || std::find(codes_.begin(), codes_.end(), isc_io_error) != codes_.end()) return false;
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

void ShutdownDatabaseEngine() {
  // Bounded: an engine that does not end in time is left to the exit.
  fb_shutdown(10000, fb_shutrsn_app_stopped);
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

// A socket of this program: its descriptor and the socket's own inode (a
// descriptor closed and handed to a new socket meanwhile has another one).
struct SocketId {
  int Fd = -1;
  ino_t Inode = 0;
};

// The sockets this program holds now; reads only its own descriptors, never
// waits.
std::vector<SocketId> OwnSockets() {
  std::vector<SocketId> sockets;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (dirent* e = readdir(dir)) {
      char* end = nullptr;
      long fd = std::strtol(e->d_name, &end, 10);
      if (end == e->d_name || *end != 0 || fd == dirfd(dir)) continue;
      struct stat st {};
      if (fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
      sockets.push_back({static_cast<int>(fd), st.st_ino});
    }
    closedir(dir);
  }
  return sockets;
}

// Cuts the connections of this program to host:port (of `among` only, when
// given: those sockets that are still the ones they were): a call waiting on
// one of them returns at once with a network error.
void CutConnections(const std::string& host, const std::string& port,
                    const std::vector<SocketId>* among = nullptr) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return;
  for (const SocketId& s : OwnSockets()) {
    if (among && std::none_of(among->begin(), among->end(),
                              [&](const SocketId& a) { return a.Fd == s.Fd && a.Inode == s.Inode; }))
      continue;
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    if (getpeername(s.Fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) continue;
    for (addrinfo* a = found; a; a = a->ai_next)
      if (SamePeer(peer, *a)) {
        shutdown(s.Fd, SHUT_RDWR);
        break;
      }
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
  // The sockets there are now: the cut below comes later, on a busy machine
  // even after the call has ended and the next action has connected anew,
  // and that new connection is not this cancel's to cut.
  std::vector<SocketId> sockets = server ? OwnSockets() : std::vector<SocketId>();
  // On a thread of its own: the engine's cancel may wait for the connection.
  std::thread([att, drop, server, host, port, sockets = std::move(sockets)] {
    if (att) {
      ThrowStatusWrapper st(Master()->getStatus());
      try {
        att->cancelOperation(&st, drop ? fb_cancel_abort : fb_cancel_raise);
      } catch (...) {
      }
      st.dispose();
    }
    // A connection still being made, or one the engine's abort left waiting.
    if (server) CutConnections(host, port, &sockets);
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

}  // namespace orb
