// Another process holding a named lock, for tests of what a running program
// holds: a fork of the test that takes the lock and waits to be killed.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/named_lock.h"

namespace orb::testing {

// Forks a child that takes the named lock, says on a pipe whether it got it
// and then waits to be killed; the child's pid, or -1 when it did not get the
// lock (or could not be started).
inline pid_t StartLockHolder(const std::string& name) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    TNamedLock lock(name);
    char ok = lock.TryTake() ? '1' : '0';
    (void)!::write(fds[1], &ok, 1);
    for (;;) ::pause();
  }
  ::close(fds[1]);
  char ok = 0;
  if (::read(fds[0], &ok, 1) != 1) ok = 0;
  ::close(fds[0]);
  return ok == '1' ? pid : -1;
}

// Kills a child of the test and waits for it to end.
inline void KillChild(pid_t pid) {
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace orb::testing
