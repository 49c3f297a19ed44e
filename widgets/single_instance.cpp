/*
 * Lets the first start of a program hold a named lock and hear later ones over a Unix socket.
 * Start() either takes the lock and listens, or finds it held and sends one request line to the
 * holder. In the holder the event loop drives the rest: socket notifiers call Accept() for new
 * connections and Hear() for their bytes, and Hear() runs OnActivate for complete requests. A
 * caller that has hung up stays in callers_ with descriptor -1 until the next Accept() sweeps it
 * out.
 */
#include "widgets/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>

namespace orb {

namespace {
constexpr char kActivate[] = "activate\n";
constexpr int kAnswerMs = 1000;
constexpr std::size_t kMaxSocketPath = 100;  // sun_path holds 108 bytes
constexpr std::size_t kMaxRequest = 64;      // more without a line: not one of ours

bool AddressOf(const std::string& Path, sockaddr_un& Address) {
  Address = {};
  Address.sun_family = AF_UNIX;
  // The final zero needs a byte too: of 108 bytes, a path may fill 107.
  if (Path.size() >= sizeof Address.sun_path) return false;
  std::memcpy(Address.sun_path, Path.c_str(), Path.size() + 1);
  return true;
}

// Milliseconds left until Deadline (0 once it passed).
int MsLeft(std::chrono::steady_clock::time_point Deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits until Fd can be written or the deadline passes.
bool WaitWritable(int Fd, std::chrono::steady_clock::time_point Deadline) {
  pollfd p{Fd, POLLOUT, 0};
  // A signal that interrupts the wait starts it again with only the time left, so signals cannot
  // stretch the deadline.
  for (;;) {
    const int n = ::poll(&p, 1, MsLeft(Deadline));
    if (n > 0) return (p.revents & POLLOUT) != 0;
    if (n == 0 || errno != EINTR) return false;
  }
}
}  // namespace

// A second start that called: its socket and what it said so far.
struct TSingleInstance::TCaller {
  int Fd = -1;
  QSocketNotifier* Notifier = nullptr;
  std::string Heard;
  // Releases the descriptor but leaves the object in place, marked by Fd = -1. The notifier is
  // disabled before the close, so it never watches a descriptor number that may already belong to
  // something else.
  void Hang() {
    if (Fd < 0) return;
    // The notifier may be the one whose signal runs now: it goes later.
    Notifier->setEnabled(false);
    Notifier->deleteLater();
    Notifier = nullptr;
    ::close(Fd);
    Fd = -1;
  }
  ~TCaller() {
    delete Notifier;
    if (Fd >= 0) ::close(Fd);
  }
};

TSingleInstance::TSingleInstance(std::string name, QObject* parent) : QObject(parent), lock_(std::move(name)) {}

// The socket file is removed while lock_, a member destroyed after this body, still exists, so a
// successor's new socket is not the one unlinked.
TSingleInstance::~TSingleInstance() {
  callers_.clear();
  delete serverNotifier_;
  if (server_ >= 0) {
    ::close(server_);
    ::unlink(listened_.c_str());
  }
}

// The first start and a later one each work this path out for themselves, so the same lock name
// has to give both the same text. A path over the limit becomes its hash in hexadecimal: 255 would
// give "orb-ff.sock" in the temporary folder.
std::string TSingleInstance::SocketPath() const {
  std::filesystem::path path = TNamedLock::LockFilePath(lock_.Name());
  path.replace_extension(".sock");
  std::string text = path.string();
  if (text.size() <= kMaxSocketPath) return text;
  const std::size_t hash = std::hash<std::string>()(text);
  return (QDir::tempPath() + "/orb-" + QString::number(qulonglong(hash), 16) + ".sock").toStdString();
}

bool TSingleInstance::Start() {
  // A repeated call must not listen again: Listen() would unlink the socket already in use.
  if (lock_.Held()) return true;
  bool taken = false;
  try {
    taken = lock_.TryTake();
  } catch (const std::exception& e) {
    failure_ = e.what();
    return false;
  }
  if (!taken) {
    // The outcome is ignored, as this start ends either way; failure_ stays empty, which tells
    // this case from a lock that could not be taken.
    AskFirst();
    return false;
  }
  // Without the socket the lock still keeps other starts out; only their requests go unheard.
  if (!Listen()) {
    const std::string why = std::strerror(errno);
    std::fprintf(stderr, "Single instance: cannot listen on %s: %s\n", SocketPath().c_str(), why.c_str());
  }
  return true;
}

bool TSingleInstance::Listen() {
  const std::string path = SocketPath();
  sockaddr_un address;
  if (!AddressOf(path, address)) {
    errno = ENAMETOOLONG;
    return false;
  }
  // A socket left by an instance that crashed: ours now, since we hold the lock.
  ::unlink(path.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  // Only the user reaches it: the mode is set before anybody can connect.
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(path.c_str(), S_IRWXU) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    // close() may overwrite errno, which Start() reports.
    const int error = errno;
    ::close(fd);
    errno = error;
    return false;
  }
  server_ = fd;
  listened_ = path;
  serverNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(serverNotifier_, &QSocketNotifier::activated, this, [this] { Accept(); });
  return true;
}

void TSingleInstance::Accept() {
  // Swept here and not in Hear(), which still runs on the caller it hangs up.
  std::erase_if(callers_, [](const std::unique_ptr<TCaller>& c) { return c->Fd < 0; });
  for (;;) {
    const int fd = ::accept4(server_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // none left (EAGAIN), or out of descriptors for now
    }
    auto caller = std::make_unique<TCaller>();
    caller->Fd = fd;
    caller->Notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    // The pointer stays good as callers_ grows, since the vector moves the unique_ptr and not the
    // object.
    TCaller* heard = caller.get();
    connect(caller->Notifier, &QSocketNotifier::activated, this, [this, heard] { Hear(*heard); });
    callers_.push_back(std::move(caller));
  }
}

void TSingleInstance::Hear(TCaller& caller) {
  char buf[128];
  bool ended = false;
  for (;;) {
    const ssize_t n = ::read(caller.Fd, buf, sizeof buf);
    if (n > 0) {
      caller.Heard.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // End of stream or a real error ends the caller; EAGAIN only means nothing more has come yet.
    ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    break;
  }
  std::size_t end;
  int activations = 0;
  // A line may arrive in pieces: "activate\nacti" counts one activation and keeps "acti" for the
  // next read. Lines with other text are dropped.
  while ((end = caller.Heard.find('\n')) != std::string::npos) {
    if (caller.Heard.compare(0, end + 1, kActivate) == 0) ++activations;
    caller.Heard.erase(0, end + 1);
  }
  // Hung up before the callbacks, and caller is not touched after them: OnActivate may run an
  // event loop in which Accept() frees it.
  if (ended || caller.Heard.size() > kMaxRequest) caller.Hang();
  for (; activations > 0 && OnActivate; --activations) OnActivate();
}

bool TSingleInstance::AskFirst() {
  sockaddr_un address;
  if (!AddressOf(SocketPath(), address)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  // One deadline covers both connecting and sending.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMs);
  bool connected = false;
  for (;;) {
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      connected = true;
      break;
    }
    if (errno == EINTR) continue;
    if (errno == EINPROGRESS) {
      int error = 0;
      socklen_t size = sizeof error;
      // Writable only means the attempt is over; SO_ERROR tells whether it succeeded.
      connected = WaitWritable(fd, deadline) && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && !error;
      break;
    }
    // The first one's queue is full: try again shortly, within the second.
    if (errno != EAGAIN || MsLeft(deadline) == 0) break;
    ::poll(nullptr, 0, 10);
  }
  std::size_t sent = 0;
  // Nine bytes: the terminating zero is not sent.
  const std::size_t size = sizeof kActivate - 1;
  while (connected && sent < size) {
    // Without MSG_NOSIGNAL, a first instance that closes the connection would end this process by
    // SIGPIPE.
    const ssize_t n = ::send(fd, kActivate + sent, size - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitWritable(fd, deadline)) {
    } else {
      break;
    }
  }
  ::close(fd);
  return sent == size;
}

// Needs the application object, and blocks until the box is closed.
int ReportStartFailure(const std::string& Text) {
  std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), Text.c_str());
  QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), QString::fromStdString(Text),
                  QMessageBox::Ok);
  box.exec();
  return 1;
}

void BringToFront(QWidget* window) {
  if (!window) return;
  // Only the minimised flag is cleared, so a maximised window comes back maximised.
  window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace orb

// The meta-object code of this file's classes is compiled with it, so that a
// program links only the widgets it uses (and their libraries).
#include "moc_single_instance.cpp"
