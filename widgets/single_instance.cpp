#include "widgets/single_instance.h"

#include <QApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QWidget>
#include <cstdio>
#include <functional>

namespace orb {

namespace {
constexpr char kActivate[] = "activate\n";
constexpr int kAnswerMs = 1000;
constexpr std::size_t kMaxSocketPath = 100;  // sun_path holds 108 bytes
}  // namespace

TSingleInstance::TSingleInstance(std::string name, QObject* parent) : QObject(parent), lock_(std::move(name)) {}

TSingleInstance::~TSingleInstance() {
  if (server_) server_->close();
}

std::string TSingleInstance::SocketPath() const {
  std::filesystem::path path = TNamedLock::LockFilePath(lock_.Name());
  path.replace_extension(".sock");
  std::string text = path.string();
  if (text.size() <= kMaxSocketPath) return text;
  const std::size_t hash = std::hash<std::string>()(text);
  return (QDir::tempPath() + "/orb-" + QString::number(qulonglong(hash), 16) + ".sock").toStdString();
}

bool TSingleInstance::Start() {
  if (lock_.Held()) return true;
  bool taken = false;
  try {
    taken = lock_.TryTake();
  } catch (const std::exception& e) {
    failure_ = e.what();
    return false;
  }
  if (!taken) {
    AskFirst();
    return false;
  }
  const QString path = QString::fromStdString(SocketPath());
  // A socket left by an instance that crashed: ours now, since we hold the lock.
  QLocalServer::removeServer(path);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, [this] { Accept(); });
  if (!server_->listen(path)) qWarning("Single instance: cannot listen on %s", qPrintable(path));
  return true;
}

void TSingleInstance::Accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      while (socket->canReadLine()) {
        if (socket->readLine() == kActivate && OnActivate) OnActivate();
      }
      if (socket->bytesAvailable() > 64) socket->abort();  // not one of ours
    });
  }
}

bool TSingleInstance::AskFirst() {
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(SocketPath()));
  if (!socket.waitForConnected(kAnswerMs)) return false;
  socket.write(kActivate);
  const bool written = socket.waitForBytesWritten(kAnswerMs);
  socket.disconnectFromServer();
  return written;
}

int ReportStartFailure(const std::string& Text) {
  std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), Text.c_str());
  QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), QString::fromStdString(Text),
                  QMessageBox::Ok);
  box.exec();
  return 1;
}

void BringToFront(QWidget* window) {
  if (!window) return;
  window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace orb
