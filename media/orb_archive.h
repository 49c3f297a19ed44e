// The trip archive: packs one trip directory into a ZIP file.
//
// A run copies the trip's files, with every sub-folder, into a fresh private
// temporary folder (mkdtemp under $XDG_CACHE_HOME, else /tmp), optionally
// with the oscillograms of the full recording files (".orb") cleared, and
// packs that copy with deflate level 5 under entries "<trip name>/<relative
// path>". Each step runs on a worker thread while a progress thread reports
// the step's percentage every 300 ms; the caller sees the operation texts and
// the percentage through OnOperation and OnProgress and can stop the run with
// StopProcess.
//
// Archive() is normally called on the dispatcher's main thread: it keeps
// running the main thread's queued work while it waits, and the events are
// called there. Called on another thread, it delivers the events to the main
// thread through Invoke.
//
// What a run leaves: "Создан архив: <name>" is reported only when every file
// was copied and the archive was written completely. A failed copy, a failed
// packing or a stop leaves no archive (an existing file of the archive's name
// is replaced only by a complete archive). The temporary folder is removed at
// the end of the run, without following symbolic links; symbolic links and
// special files of the trip are not archived.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatcher.h"
#include "platform/string_list.h"

namespace orb {

enum class TOperationType { optpEmpty, optpArchive, optpCopy, optpCutOsc };

// Operation texts; FileName is always empty.
using TOperationProc = std::function<void(const std::string& Operation, const std::string& FileName)>;
// Percentage of the running operation.
using TProgressProc = std::function<void(int Progress)>;

class TORBArchiver {
 public:
  static constexpr auto kProgressPeriod = std::chrono::milliseconds(300);

  explicit TORBArchiver(IDispatcher& Dispatcher);
  // Stops a run going on in another thread and waits for its end; removes a
  // temporary folder left behind.
  ~TORBArchiver();
  TORBArchiver(const TORBArchiver&) = delete;
  TORBArchiver& operator=(const TORBArchiver&) = delete;

  // Archives SourcePath (a trailing '/' is allowed) into ArchiveName. Returns
  // when the run has ended; results are reported through the events. An empty
  // SourcePath does nothing; a call while a run is going on is ignored.
  void Archive(const std::string& SourcePath, const std::string& ArchiveName);
  // Stops the running operation at its next progress step and the run before
  // the next file. Any thread.
  void StopProcess();

  // Copy every file (default), or only those whose extension (with its dot,
  // any letter case) is in ORBExtList.
  bool ArchiveAll() const { return fArchiveAll; }
  void SetArchiveAll(bool v) { fArchiveAll = v; }
  // Clear the oscillograms (ADC samples) of every data block of ".orb" files
  // in the archive (default).
  bool CutOsc() const { return fCutOsc; }
  void SetCutOsc(bool v) { fCutOsc = v; }
  TStringList& ORBExtList() { return fORBExtList; }
  bool Processing() const { return fProcessing.load(); }
  // True when the last run wrote its archive.
  bool ArchiveCreated() const { return fArchiveCreated; }

  // Folder in which the temporary folders are made; empty (default):
  // $XDG_CACHE_HOME when set, else /tmp.
  void SetTempRoot(std::string v) { fTempRoot = std::move(v); }
  // The period of the progress reports (300 ms).
  void SetProgressPeriod(std::chrono::milliseconds v) { fProgressPeriod = v; }
  // The pause after each file in which the main thread's work runs.
  void SetPauseBetweenFiles(std::chrono::milliseconds v) { fPause = v; }

  TOperationProc OnOperation;
  TProgressProc OnProgress;

 private:
  struct TEntry {
    std::string Relative;  // path below the trip directory, '/' separated
    bool Folder = false;
    std::int64_t Size = 0;  // bytes of a file when listed
  };

  void Run();
  bool Wanted(const std::string& Relative) const;
  // How a listed file goes into the archive; optpEmpty: it does not.
  TOperationType CopyOf(const TEntry& Entry) const;
  std::vector<TEntry> ListTrip(const std::string& Root) const;
  bool RunOperation(TOperationType Type, const std::string& Relative);
  void OperationBody(TOperationType Type, const std::string& Relative);
  void CopyBody(const std::string& Source, const std::string& Target, bool Cut);
  void ArchiveBody();
  void RemoveTemp();
  void PumpFor(std::chrono::milliseconds Time);
  void Report(const std::string& Text);
  void Progress(int Value);

  IDispatcher& fDispatcher;
  std::atomic<bool> fStopProcess{false};
  std::atomic<bool> fProcessing{false};
  std::atomic<std::thread::id> fRunThread{};
  bool fArchiveAll = true;
  bool fCutOsc = true;
  bool fArchiveCreated = false;
  TStringList fORBExtList;
  std::string fTempRoot;
  std::chrono::milliseconds fProgressPeriod = kProgressPeriod;
  std::chrono::milliseconds fPause = kProgressPeriod;

  // The current run.
  std::string fSourcePath;    // without a trailing '/'
  std::string fArchiveName;
  std::string fTempPath;      // our mkdtemp folder; empty when none
  std::string fDirForArchive; // fTempPath + "/" + trip name
  std::string fTripName;
  TOperationType fOperationType = TOperationType::optpEmpty;
  bool fOperationOK = true;
  std::string fOperationError;
  std::atomic<std::int64_t> fProgressMax{0};
  std::atomic<std::int64_t> fProgressValue{0};
  // The copying is one step over every file: the bytes of all files to
  // copy and of the files copied before the current one, and the number of
  // files (each costs the pause after it, whatever its size).
  std::atomic<std::int64_t> fCopyTotal{0};
  std::atomic<std::int64_t> fCopyDone{0};
  std::atomic<int> fCopyFiles{0};
  std::atomic<int> fFilesDone{0};
  // The copying's share done, 0..99, with the current file's Part of its
  // bytes (0..1) done: half by bytes, half by files.
  int CopyShare(double Part) const;
};

}  // namespace orb
