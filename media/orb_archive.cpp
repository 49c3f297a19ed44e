#include "media/orb_archive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <thread>

#include "links/orb_file_io.h"
#include "links/orb_file_records.h"
#include "media/media_errors.h"
#include "platform/binary.h"
#include "platform/cp1251.h"
#include "platform/file_operations.h"
#include "platform/format.h"

namespace orb {

using namespace fileio;

namespace {

constexpr const char* kStoppedText = "Операция прервана пользователем.";
constexpr std::size_t kCopyChunk = 1 << 20;
constexpr std::int64_t kZipProgressMax = 1000000;

// The body of an operation ends early because a stop was requested.
class EOperationStopped : public Exception {
 public:
  EOperationStopped() : Exception(kStoppedText) {}
};

std::string CapitalizeFirst(const std::string& s) {
  if (s.empty()) return s;
  const auto c = static_cast<unsigned char>(s[0]);
  std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
  n = std::min(n, s.size());
  return AnsiUpperCase(s.substr(0, n)) + s.substr(n);
}

std::string OperationName(TOperationType Type, const std::string& Relative) {
  switch (Type) {
    case TOperationType::optpArchive:
      return "архивирование";
    case TOperationType::optpCopy:
      return "копирование файла " + Relative;
    case TOperationType::optpCutOsc:
      return "удаление нефильтрованного массива в файле " + Relative;
    case TOperationType::optpEmpty:
      break;
  }
  return {};
}

std::string SourceDirectory(const std::string& path) {
  // A trailing '/' or "." and ".." steps are no part of the trip's name.
  std::filesystem::path p = std::filesystem::path(path);
  if (p.is_relative()) p = std::filesystem::absolute(p);
  return ExcludePathDelimiter(p.lexically_normal().string());
}

struct TFileId {
  dev_t Dev = 0;
  ino_t Ino = 0;
  bool Valid = false;
};

TFileId IdOf(const std::string& path) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return {};
  return TFileId{st.st_dev, st.st_ino, true};
}

struct TZipCloser {
  zip_t* za = nullptr;
  ~TZipCloser() {
    if (za) zip_discard(za);  // writes nothing
  }
};

}  // namespace

TORBArchiver::TORBArchiver(IDispatcher& Dispatcher) : fDispatcher(Dispatcher) {}

TORBArchiver::~TORBArchiver() {
  fStopProcess = true;
  // A run on another thread ends at its next step; the main thread's work
  // goes on meanwhile, since the run may be waiting for it.
  if (fProcessing && fRunThread != std::this_thread::get_id()) {
    if (fDispatcher.IsMainThread()) {
      fDispatcher.WaitPumping([this] { return !fProcessing.load(); });
    } else {
      while (fProcessing) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  if (!fTempPath.empty()) DeleteFolder(fTempPath);
}

void TORBArchiver::StopProcess() { fStopProcess = true; }

void TORBArchiver::Report(const std::string& Text) {
  if (fDispatcher.IsMainThread()) {
    if (OnOperation) OnOperation(Text, std::string());
    return;
  }
  fDispatcher.Invoke([this, &Text] {
    if (OnOperation) OnOperation(Text, std::string());
  });
}

void TORBArchiver::Progress(int Value) {
  if (fDispatcher.IsMainThread()) {
    if (OnProgress) OnProgress(Value);
    return;
  }
  fDispatcher.Invoke([this, Value] {
    if (OnProgress) OnProgress(Value);
  });
}

void TORBArchiver::PumpFor(std::chrono::milliseconds Time) {
  if (Time.count() <= 0) return;
  const auto until = std::chrono::steady_clock::now() + Time;
  if (fDispatcher.IsMainThread()) {
    fDispatcher.WaitPumping([&] { return std::chrono::steady_clock::now() >= until; });
  } else {
    std::this_thread::sleep_until(until);
  }
}

void TORBArchiver::Archive(const std::string& SourcePath, const std::string& ArchiveName) {
  if (fProcessing.exchange(true)) return;  // one run at a time
  fRunThread = std::this_thread::get_id();
  struct TDone {
    std::atomic<bool>& flag;
    ~TDone() { flag = false; }
  } done{fProcessing};
  fArchiveCreated = false;
  if (SourcePath.empty()) return;

  fStopProcess = false;
  fSourcePath = SourceDirectory(SourcePath);
  fArchiveName = ArchiveName;
  try {
    Run();
  } catch (const std::exception& e) {
    fArchiveCreated = false;
    try {
      Report(e.what());
    } catch (...) {
    }
  }
  RemoveTemp();
}

void TORBArchiver::RemoveTemp() {
  if (fTempPath.empty()) return;
  // Only the folder this run made; links inside it are removed, never
  // followed.
  const bool removed = DeleteFolder(fTempPath);
  fTempPath.clear();
  fDirForArchive.clear();
  if (!removed) Report("Ошибка при очистке временного каталога!");
}

void TORBArchiver::Run() {
  fTripName = ExtractFileName(fSourcePath);
  if (!DirectoryExists(fSourcePath)) {
    Report(FormatPoint("не найден каталог поездки %S", {fSourcePath}));
    return;
  }

  std::string root = fTempRoot;
  if (root.empty()) {
    root = GetEnvVar("XDG_CACHE_HOME");
    if (root.empty() || root[0] != '/' || !ForceDirectories(root)) root = "/tmp";
  }
  std::string tmpl = JoinPath(root, "orbarchive-XXXXXX");
  if (::mkdtemp(tmpl.data()) == nullptr) {
    Report("Ошибка при создании временного каталога!");
    return;
  }
  fTempPath = tmpl;

  fDirForArchive = JoinPath(fTempPath, fTripName);
  if (fTripName.empty() || fTripName == "." || fTripName == ".." ||
      ::mkdir(fDirForArchive.c_str(), 0700) != 0) {
    Report("Ошибка при создании каталога поездки!");
    return;
  }

  const std::vector<TEntry> entries = ListTrip(fSourcePath);
  std::int64_t total = 0;
  int files = 0;
  for (const TEntry& entry : entries)
    if (!entry.Folder && CopyOf(entry) != TOperationType::optpEmpty) {
      total += entry.Size;
      ++files;
    }
  fCopyTotal = total;
  fCopyDone = 0;
  fCopyFiles = files;
  fFilesDone = 0;
  Progress(0);
  for (const TEntry& entry : entries) {
    const std::string target = JoinPath(fDirForArchive, entry.Relative);
    if (entry.Folder) {
      // Every folder of the trip, empty ones too, when everything is copied;
      // otherwise only those that receive a file.
      if (fArchiveAll && !ForceDirectories(target)) throw EORBArchiveError(FormatPoint("не удалось создать каталог %S", {target}));
      continue;
    }
    const TOperationType type = CopyOf(entry);
    if (type == TOperationType::optpEmpty) continue;
    const std::string parent = ExtractFileDir(target);
    if (!ForceDirectories(parent)) throw EORBArchiveError(FormatPoint("не удалось создать каталог %S", {parent}));

    const bool ok = RunOperation(type, entry.Relative);
    fCopyDone += entry.Size;
    ++fFilesDone;
    // The bar stands at the files copied so far, also where each file took
    // less than a report period (below 100 until the last one is done).
    if (ok) Progress(CopyShare(0.0));
    PumpFor(fPause);
    if (fStopProcess) {
      Report(kStoppedText);
      return;
    }
    if (!ok) return;  // no archive of an incomplete copy
  }
  if (fStopProcess) {
    Report(kStoppedText);
    return;
  }
  // Every file copied: the copying is done.
  Progress(100);
  fArchiveCreated = RunOperation(TOperationType::optpArchive, std::string());
}

TOperationType TORBArchiver::CopyOf(const TEntry& Entry) const {
  if (Entry.Folder) return TOperationType::optpEmpty;
  const std::string ext = ExtractFileExt(ExtractFileName(Entry.Relative));
  if (fCutOsc && SameTextAscii(ext, ".orb")) return TOperationType::optpCutOsc;
  if (Wanted(Entry.Relative)) return TOperationType::optpCopy;
  return TOperationType::optpEmpty;
}

bool TORBArchiver::Wanted(const std::string& Relative) const {
  if (ArchiveAll()) return true;
  const std::string ext = ExtractFileExt(ExtractFileName(Relative));
  for (int i = 0; i < fORBExtList.Count(); ++i) {
    if (ListCompareText(fORBExtList.Strings(i), ext) == 0) return true;
  }
  return false;
}

std::vector<TORBArchiver::TEntry> TORBArchiver::ListTrip(const std::string& Root) const {
  // Files of a folder first, then its sub-folders, each in name order.
  // Symbolic links and special files are not followed or read; the archive
  // itself (when it is written into the trip) and our temporary folder are
  // left out.
  const TFileId archive = IdOf(fArchiveName);
  const TFileId temp = IdOf(fTempPath);
  std::vector<TEntry> out;
  std::function<void(const std::string&)> walk = [&](const std::string& rel) {
    const std::string dir = rel.empty() ? Root : JoinPath(Root, rel);
    DIR* d = ::opendir(dir.c_str());
    if (!d) throw EORBArchiveError("не удалось прочитать каталог " + dir + ": " + SystemErrorText(errno));
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return CompareFileNames(a, b) < 0; });
    std::vector<std::string> folders;
    for (const std::string& name : names) {
      struct stat st;
      const std::string path = JoinPath(dir, name);
      if (::lstat(path.c_str(), &st) != 0) continue;  // gone meanwhile
      const std::string child = rel.empty() ? name : rel + "/" + name;
      if (S_ISREG(st.st_mode)) {
        if (archive.Valid && st.st_dev == archive.Dev && st.st_ino == archive.Ino) continue;
        out.push_back(TEntry{child, false, static_cast<std::int64_t>(st.st_size)});
      } else if (S_ISDIR(st.st_mode)) {
        if (temp.Valid && st.st_dev == temp.Dev && st.st_ino == temp.Ino) continue;
        folders.push_back(child);
      }
    }
    for (const std::string& child : folders) {
      out.push_back(TEntry{child, true});
      walk(child);
    }
  };
  walk(std::string());
  return out;
}

bool TORBArchiver::RunOperation(TOperationType Type, const std::string& Relative) {
  fOperationType = Type;
  fOperationOK = true;
  fOperationError.clear();
  fProgressMax = 0;
  fProgressValue = 0;
  const std::string name = OperationName(Type, Relative);
  // A file's copy goes on with the bar of the whole copying; the packing
  // starts its own.
  const bool copying = Type != TOperationType::optpArchive;
  if (!copying) Progress(0);
  Report(FormatPoint(" Пожалуйста подождите, идет %S ...", {name}));

  // The progress reports: every period, on the main thread.
  std::mutex m;
  std::condition_variable cv;
  bool terminated = false;
  std::atomic<bool> progressEnded{false};
  const auto period = std::max(fProgressPeriod, std::chrono::milliseconds(1));
  std::thread progress([&] {
    std::unique_lock<std::mutex> lock(m);
    while (!cv.wait_for(lock, period, [&] { return terminated; })) {
      lock.unlock();
      const std::int64_t max = fProgressMax.load();
      const std::int64_t value = fProgressValue.load();
      if (max > 0) {
        try {
          // A file that grows while it is copied stays at 100; the copying
          // shows its share of all files' bytes, below 100 until it is done.
          const double part = std::min(1.0, static_cast<double>(value) / static_cast<double>(max));
          Progress(copying ? CopyShare(part) : static_cast<int>(RoundHalfEven(part * 100.0)));
        } catch (...) {
          // A report the main thread cannot take is dropped.
        }
      }
      lock.lock();
    }
    progressEnded = true;
    fDispatcher.Wake();
  });

  std::atomic<bool> bodyEnded{false};
  std::thread worker([&] {
    try {
      OperationBody(Type, Relative);
    } catch (const EOperationStopped&) {
      fOperationOK = false;
    } catch (const std::exception& e) {
      fOperationOK = false;
      fOperationError = e.what();
    } catch (...) {
      fOperationOK = false;
    }
    bodyEnded = true;
    fDispatcher.Wake();
  });
  JoinPumping(fDispatcher, worker, bodyEnded);
  {
    std::lock_guard<std::mutex> lock(m);
    terminated = true;
  }
  cv.notify_all();
  JoinPumping(fDispatcher, progress, progressEnded);

  const std::string title = CapitalizeFirst(name);
  bool ok = false;
  if (fStopProcess) {
    Report(kStoppedText);
  } else if (!fOperationOK) {
    Report(FormatPoint(" %S завершено некорректно.", {title}));
    if (!fOperationError.empty()) Report(fOperationError);
  } else if (Type == TOperationType::optpArchive) {
    Report(FormatPoint("Создан архив: %S", {fArchiveName}));
    ok = true;
  } else {
    Report(FormatPoint(" %S завершено.", {title}));
    ok = true;
  }
  // The packing done: the bar reaches its end before it is cleared (the
  // packer reports its own progress only now and then).
  if (!copying && ok) Progress(100);
  if (!copying || !ok) Progress(0);
  return ok;
}

int TORBArchiver::CopyShare(double Part) const {
  // Each file costs its bytes and the pause after it: small files take as
  // long as their pauses, large ones as their bytes.
  // Files of no bytes at all go by their number alone.
  const double files =
      fCopyFiles > 0 ? (static_cast<double>(fFilesDone.load()) + Part) / static_cast<double>(fCopyFiles.load()) : 1.0;
  const double bytes = fCopyTotal > 0 ? (static_cast<double>(fCopyDone.load()) +
                                         Part * static_cast<double>(fProgressMax.load())) /
                                            static_cast<double>(fCopyTotal.load())
                                      : files;
  return static_cast<int>(std::floor(std::min(0.99, (bytes + files) / 2.0) * 100.0));
}

void TORBArchiver::OperationBody(TOperationType Type, const std::string& Relative) {
  switch (Type) {
    case TOperationType::optpCopy:
      CopyBody(JoinPath(fSourcePath, Relative), JoinPath(fDirForArchive, Relative), false);
      break;
    case TOperationType::optpCutOsc:
      CopyBody(JoinPath(fSourcePath, Relative), JoinPath(fDirForArchive, Relative), true);
      break;
    case TOperationType::optpArchive:
      ArchiveBody();
      break;
    case TOperationType::optpEmpty:
      break;
  }
}

void TORBArchiver::CopyBody(const std::string& Source, const std::string& Target, bool Cut) {
  TFileHandle in(::open(Source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK));
  if (!in.Valid()) throw EORBArchiveError("не удалось открыть файл " + Source + ": " + SystemErrorText(errno));
  struct stat st;
  if (::fstat(in.Get(), &st) != 0) throw EORBArchiveError("не удалось открыть файл " + Source + ": " + SystemErrorText(errno));
  if (!S_ISREG(st.st_mode)) throw EORBArchiveError("не удалось открыть файл " + Source + ": это не файл");
  // The copy goes into our own fresh folder: it never exists before.
  TFileHandle out(::open(Target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!out.Valid()) throw EORBArchiveError("не удалось создать файл " + Target + ": " + SystemErrorText(errno));
  fProgressMax = st.st_size;

  std::vector<std::uint8_t> buf(Cut ? kORBFullBlockSize : kCopyChunk);
  std::int64_t pos = 0;
  auto put = [&](std::size_t n) {
    PWriteAllOrNothing(out.Get(), buf.data(), n, pos, pos, Target);
    pos += static_cast<std::int64_t>(n);
    fProgressValue = pos;
    if (fStopProcess) throw EOperationStopped();
  };

  std::size_t blockSize = buf.size();
  if (Cut) {
    // The headers are copied as they are; blocks follow at 72 + Offset.
    const std::size_t n = PReadUpTo(in.Get(), buf.data(), kORBHeaderSize, 0, Source);
    if (n == kORBHeaderSize) {
      const TORBHeaderBlock h = DecodeHeader(std::span<const std::uint8_t, kORBHeaderSize>(buf.data(), kORBHeaderSize));
      if (h.Signature != kORBFullSignature && h.Signature != kORBShortSignature) {
        throw EORBFileError("некорректный формат файла");
      }
      if (h.BlockSize != kORBFullBlockSize) throw EORBFileError("неподдерживаемый размер блока");
      if (h.Offset > kORBExtraHeaderSize) throw EORBFileError("некорректное смещение в заголовке файла");
      const std::size_t head = kORBHeaderSize + h.Offset;
      put(PReadUpTo(in.Get(), buf.data(), head, 0, Source));
    } else {
      Cut = false;  // too short to hold a header: nothing to clear
      blockSize = kCopyChunk;
      buf.resize(blockSize);
    }
  }
  for (;;) {
    const std::size_t n = PReadUpTo(in.Get(), buf.data(), blockSize, pos, Source);
    if (n == 0) break;
    if (Cut && n >= 4 && BlockKindOf(GetLE<std::uint32_t>(buf, 0)) == TORBBlockKind::Data && n > kShortHeadSize) {
      // The ADC samples of a data block (also of a last block cut short).
      const std::size_t end = std::min(n, kSynPartOffset);
      std::fill(buf.begin() + static_cast<std::ptrdiff_t>(kShortHeadSize), buf.begin() + static_cast<std::ptrdiff_t>(end), 0);
    }
    put(n);
  }
  // The copy keeps the file's permissions and times, which the archive stores.
  ::fchmod(out.Get(), st.st_mode & 0777);
  const timespec times[2] = {st.st_atim, st.st_mtim};
  ::futimens(out.Get(), times);
  if (::close(out.Release()) != 0) throw EORBArchiveError("не удалось записать файл " + Target + ": " + SystemErrorText(errno));
}

void TORBArchiver::ArchiveBody() {
  int err = 0;
  TZipCloser zip;
  zip.za = zip_open(fArchiveName.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!zip.za) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, err);
    std::string text = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    throw EORBArchiveError("не удалось создать архив " + fArchiveName + ": " + text);
  }
  auto zipFailure = [&](const std::string& what) {
    return EORBArchiveError(what + ": " + zip_error_strerror(zip_get_error(zip.za)));
  };

  // The trip's own folder entry keeps an empty trip a valid archive.
  if (zip_dir_add(zip.za, fTripName.c_str(), ZIP_FL_ENC_UTF_8) < 0) throw zipFailure("не удалось добавить каталог " + fTripName);
  for (const TEntry& entry : ListTrip(fDirForArchive)) {
    const std::string name = fTripName + "/" + entry.Relative;
    if (entry.Folder) {
      if (zip_dir_add(zip.za, name.c_str(), ZIP_FL_ENC_UTF_8) < 0) throw zipFailure("не удалось добавить каталог " + name);
      continue;
    }
    const std::string path = JoinPath(fDirForArchive, entry.Relative);
    zip_source_t* src = zip_source_file(zip.za, path.c_str(), 0, -1);
    if (!src) throw zipFailure("не удалось добавить файл " + name);
    const zip_int64_t index = zip_file_add(zip.za, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
      zip_source_free(src);
      throw zipFailure("не удалось добавить файл " + name);
    }
    if (zip_set_file_compression(zip.za, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 5) < 0) {
      throw zipFailure("не удалось задать сжатие файла " + name);
    }
  }

  fProgressMax = kZipProgressMax;
  zip_register_progress_callback_with_state(
      zip.za, 0.001,
      [](zip_t*, double progress, void* ud) {
        static_cast<TORBArchiver*>(ud)->fProgressValue = static_cast<std::int64_t>(progress * kZipProgressMax);
      },
      nullptr, this);
  zip_register_cancel_callback_with_state(
      zip.za, [](zip_t*, void* ud) { return static_cast<TORBArchiver*>(ud)->fStopProcess.load() ? 1 : 0; }, nullptr,
      this);
  if (fStopProcess) throw EOperationStopped();
  // libzip writes a temporary file beside the archive and renames it only
  // when everything was written: a failure or a stop leaves no archive.
  if (zip_close(zip.za) < 0) {
    if (fStopProcess) throw EOperationStopped();
    throw zipFailure("не удалось записать архив " + fArchiveName);
  }
  zip.za = nullptr;
}

}  // namespace orb
