// Single-instance start of a program over a named lock (platform/named_lock.h):
// the first start holds the lock and listens on a local socket beside the lock
// file (a Unix stream socket only its user may reach); a second start finds
// the lock held, tells the first to come forward and ends.
//
//   orb::TSingleInstance instance("orbrecorder");
//   if (!instance.Start())                            // the other one came forward,
//     return instance.Failure().empty() ? 0 : orb::ReportStartFailure(instance.Failure());
//   instance.OnActivate = [&] { orb::BringToFront(&mainWindow); };
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/named_lock.h"

class QSocketNotifier;
class QWidget;

namespace orb {

class TSingleInstance : public QObject {
  Q_OBJECT
 public:
  // Raises Exception for a name that is not a valid lock name.
  explicit TSingleInstance(std::string name, QObject* parent = nullptr);
  ~TSingleInstance() override;

  // True: this is the first instance (the lock is held and requests are
  // heard). False: another instance holds the lock; it has been asked to
  // come forward (as far as it answered within a second).
  // False also when the lock cannot be taken at all (an install root that
  // cannot be written): Failure() then names the lock file and the reason.
  bool Start();
  bool First() const { return lock_.Held(); }
  const std::string& Failure() const { return failure_; }

  // In the first instance: a second start asked it to come forward.
  std::function<void()> OnActivate;

  // The socket beside the lock file (a shorter one in the temporary folder
  // when that path is too long for a local socket).
  std::string SocketPath() const;

 private:
  struct TCaller;
  bool Listen();
  void Accept();
  void Hear(TCaller& caller);
  bool AskFirst();

  TNamedLock lock_;
  int server_ = -1;            // the listening socket
  std::string listened_;       // its path, removed as the instance ends
  QSocketNotifier* serverNotifier_ = nullptr;
  std::vector<std::unique_ptr<TCaller>> callers_;
  std::string failure_;
};

// A start that cannot go on: Text in an error box titled with the program's
// name and on the standard error; returns the exit status (1).
int ReportStartFailure(const std::string& Text);

// Shows a window normal (not minimised), raises and activates it.
void BringToFront(QWidget* window);

}  // namespace orb
