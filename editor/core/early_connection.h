// The editor's database file of this machine opened on a thread of its own as
// soon as the program starts, while Qt and the window are made: the engine's
// start, the attach, and the first preparing of the statements the catalogue
// runs first (the engine then holds their metadata and has loaded the
// database's content library) are the longer part of the editor's start.
// The window is drawn meanwhile (Finished tells whether there is time to).
//
// The data module is made on the caller's thread; a server's database is not
// opened here (Start waits for a server with the window up). The window takes
// the module with TakeModule at once, but leaves it alone until Join has
// returned, and keeps this object (which joins as it goes) no longer than the
// module.
#pragma once
#include <atomic>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

#include "database/sql_command.h"
#include "platform/not_copyable.h"

namespace orb {

class TdtmdlORB;

// What the first showing of the catalogue runs, prepared ahead: the version,
// the roads and their branch counts, the divisions, the preferences, the
// branches, the routes, the content of a branch (with the statements its
// content procedure runs itself) and its ways.
std::vector<SqlCommand> EditorStatementsAhead();

class TEditorEarlyConnection : TNotCopyable {
 public:
  TEditorEarlyConnection();
  ~TEditorEarlyConnection();

  // The module (connected or not, the thread may still run: see above), or
  // the error that made it impossible to make it.
  std::unique_ptr<TdtmdlORB> TakeModule();
  // True when the thread connected as the editor's user (read after Join).
  const std::atomic<bool>& Connected() const { return connected_; }
  // True once the thread has ended (Join then returns at once).
  bool Finished() const { return finished_.load(std::memory_order_acquire); }
  // Waits for the thread; the module is the caller's alone afterwards.
  void Join();

 private:
  std::unique_ptr<TdtmdlORB> dm_;
  std::exception_ptr made_;
  std::atomic<bool> connected_ = false;
  std::atomic<bool> finished_ = false;
  std::jthread thread_;
};

}  // namespace orb
