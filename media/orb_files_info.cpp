#include "media/orb_files_info.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_operations.h"
#include "platform/format.h"

namespace orb {

using namespace fileio;

namespace {

// The file can be opened for writing and no other program is writing it (the
// recorder holds an exclusive lock on the file it writes).
TFileHandle OpenForWriting(const std::string& name) {
  TFileHandle fd(::open(name.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY));
  if (!fd.Valid()) return {};
  if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return {};
  return fd;
}

}  // namespace

TORBFileInfo::TORBFileInfo(const std::string& FileName) : fFileName(FileName) {
  struct stat st;
  if (::stat(fFileName.c_str(), &st) != 0) {
    throw EORBFileError(FormatPoint("не найден файл данных %S", {fFileName}));
  }
  fFile = TFileHandle(::open(fFileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!fFile.Valid()) {
    throw EORBFileIOError("не удалось открыть файл " + fFileName + ": " + SystemErrorText(errno));
  }
  ReadHeaders();
  fWriteMode = OpenForWriting(fFileName).Valid();
}

void TORBFileInfo::ReadHeaders() {
  const std::int64_t size = FileSizeOf(fFile.Get(), fFileName);
  if (size < static_cast<std::int64_t>(kORBHeaderSize)) throw EORBFileError("некорректный формат файла");
  std::uint8_t head[kORBHeaderSize];
  PReadExact(fFile.Get(), head, sizeof head, 0, fFileName);
  TORBHeaderBlock header = DecodeHeader(std::span<const std::uint8_t, kORBHeaderSize>(head, kORBHeaderSize));
  if (header.Signature != kORBFullSignature && header.Signature != kORBShortSignature) {
    throw EORBFileError("некорректный формат файла");
  }
  if (header.Offset > kORBExtraHeaderSize) throw EORBFileError("некорректное смещение в заголовке файла");
  // The stored part of the extra header; a file cut short inside it reads
  // what is there, the rest stays zero.
  std::uint8_t extra[kORBExtraHeaderSize] = {};
  if (header.Offset > 0) PReadUpTo(fFile.Get(), extra, header.Offset, kORBHeaderSize, fFileName);
  fHeader = header;
  fExtraHeader = DecodeExtraHeader(std::span<const std::uint8_t, kORBExtraHeaderSize>(extra, kORBExtraHeaderSize));
  fNoTrainInfo = fHeader.Offset == 0;
}

void TORBFileInfo::SetExtraHeader(const TORBExtraHeaderBlock& Value) {
  if (fHeader.Offset == 0) {
    fExtraHeader = Value;  // nothing of it is stored in the file
    return;
  }
  TFileHandle out = OpenForWriting(fFileName);
  if (!out.Valid()) {
    fWriteMode = false;
    throw EORBFileError(FormatPoint("файл %S открыт только для чтения", {fFileName}));
  }
  std::uint8_t extra[kORBExtraHeaderSize];
  EncodeExtraHeader(Value, std::span<std::uint8_t, kORBExtraHeaderSize>(extra, kORBExtraHeaderSize));
  const std::int64_t size = FileSizeOf(out.Get(), fFileName);
  PWriteAllOrNothing(out.Get(), extra, fHeader.Offset, kORBHeaderSize, size, fFileName);
  out.Reset();
  ReadHeaders();
}

// ---------------------------------------------------------------------------

TORBFilesInfo::TORBFilesInfo(const std::string& ORBDir) {
  if (!DirectoryExists(ORBDir)) throw EORBFileError(FormatPoint("не найден каталог поездки %S", {ORBDir}));
  // A folder or a pipe named as a recording is named, not passed over unseen.
  fNotes = NonFileRecordingNotes(ORBDir);
  // Name order, so that files with equal start times are listed the same way
  // on every file system.
  for (const std::string& name : ListFiles(ORBDir, "*.orb*")) {
    const std::string ext = ExtractFileExt(name);
    if (!SameTextAscii(ext, ".orb") && !SameTextAscii(ext, ".orb0")) continue;
    const std::string path = JoinPath(ORBDir, name);
    std::unique_ptr<TORBFileInfo> file;
    try {
      file = std::make_unique<TORBFileInfo>(path);
    } catch (const Exception& e) {
      fNotes.push_back(path + ": " + e.Message());
      continue;
    }
    Place(std::move(file));
  }
}

void TORBFilesInfo::Place(std::unique_ptr<TORBFileInfo> File) {
  // After the last file (searching from the end) that does not start later.
  const TDateTime t = File->Header().StartTime;
  auto it = fFileList.end();
  while (it != fFileList.begin() && (*(it - 1))->Header().StartTime > t) --it;
  fFileList.insert(it, std::move(File));
}

const TORBFileInfo& TORBFilesInfo::Files(int Index) const {
  if (Index < 0 || Index >= Count()) ThrowIndexError("FileList", Index);
  return *fFileList[static_cast<std::size_t>(Index)];
}

TORBHeaderBlock TORBFilesInfo::Header() const {
  return fFileList.empty() ? TORBHeaderBlock{} : fFileList.back()->Header();
}

TORBExtraHeaderBlock TORBFilesInfo::ExtraHeader() const {
  return fFileList.empty() ? TORBExtraHeaderBlock{} : fFileList.back()->ExtraHeader();
}

void TORBFilesInfo::SetExtraHeader(const TORBExtraHeaderBlock& Value) {
  if (!fFileList.empty()) fFileList.back()->SetExtraHeader(Value);
}

bool TORBFilesInfo::NoTrainInfo() const { return fFileList.empty() || fFileList.back()->NoTrainInfo(); }

bool TORBFilesInfo::WriteMode() const {
  for (const auto& f : fFileList) {
    if (!f->WriteMode()) return false;
  }
  return true;
}

}  // namespace orb
