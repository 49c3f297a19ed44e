#include "widgets/term_signal.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <csignal>

namespace orb {

namespace {

// The signal reaches the Qt loop through a socket pair: the handler only
// writes a byte.
int signalFds[2] = {-1, -1};
constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

void OnTermSignal(int) {
  const char c = 1;
  [[maybe_unused]] auto n = ::write(signalFds[0], &c, 1);
}

// Closes the box that holds its own loop; true when there was one.
bool CloseModalBox() {
  QWidget* box = QApplication::activeModalWidget();
  if (!box) return false;
  if (auto* dialog = qobject_cast<QDialog*>(box))
    dialog->reject();
  else
    box->close();
  return true;
}

// The socket pair made and the handlers set (once); false when the pair
// cannot be made.
bool CatchEndSignals() {
  if (signalFds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalFds) != 0) return false;
  struct sigaction sa {};
  sa.sa_handler = OnTermSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : kEndSignals) ::sigaction(sig, &sa, nullptr);
  return true;
}

}  // namespace

void TTermSignal::CatchFromStart() { CatchEndSignals(); }

TTermSignal::TTermSignal(std::function<void()> End, QObject* Parent) : QObject(Parent), end_(std::move(End)) {
  if (!CatchEndSignals()) return;
  // A signal that came before (CatchFromStart) waits in the pair: it is read
  // once a loop runs.
  notifier_ = std::make_unique<QSocketNotifier>(signalFds[1], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
    char c = 0;
    [[maybe_unused]] auto n = ::read(signalFds[1], &c, 1);
    Receive();
  });
}

TTermSignal::~TTermSignal() {
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  for (int sig : kEndSignals) ::sigaction(sig, &sa, nullptr);
  notifier_.reset();
  for (int& fd : signalFds) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

int TTermSignal::Exec() {
  inLoop_ = true;
  if (received_) QTimer::singleShot(0, this, [this] { Finish(); });
  const int result = QApplication::exec();
  inLoop_ = false;
  return result;
}

void TTermSignal::Receive() {
  if (received_) return;
  received_ = true;
  CloseModalBox();
  // A box that the start opens after this one (the next question of the
  // start, a retry's box) is closed as well, in whatever loop it runs.
  auto* closer = new QTimer(this);
  connect(closer, &QTimer::timeout, this, [] { CloseModalBox(); });
  closer->start(50);
  // The box's own loop ends first; the end comes on the program's loop
  // (Exec starts it with the end when it is not running yet).
  if (inLoop_) QTimer::singleShot(0, this, [this] { Finish(); });
}

void TTermSignal::Finish() {
  if (ended_) return;
  // Not while a box or another inner loop runs: the code that opened it
  // goes on before the end.
  if (CloseModalBox() || QThread::currentThread()->loopLevel() > 1) {
    QTimer::singleShot(50, this, [this] { Finish(); });
    return;
  }
  ended_ = true;
  if (end_) end_();
  QApplication::quit();
}

}  // namespace orb
