#include "links/orb_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>

#include "platform/binary.h"
#include "platform/cp1251.h"
#include "platform/format.h"

namespace orb {

using namespace fileio;

namespace {

// Zero bytes for the padding of settings blocks and the Reserved word.
const std::uint8_t* ZeroBytes() {
  static const std::vector<std::uint8_t> zeros(kORBFullBlockSize, 0);
  return zeros.data();
}

std::int64_t PageSize() {
  static const std::int64_t g = [] {
    long p = ::sysconf(_SC_PAGESIZE);
    return p > 0 ? static_cast<std::int64_t>(p) : 4096;
  }();
  return g;
}

[[noreturn]] void ThrowFile(const std::string& text) { throw EORBFileError(text); }

}  // namespace

// ---------------------------------------------------------------------------
// TORBFileMapView

TORBFileMapView::TORBFileMapView(std::int64_t WindowSize) : fWindow(WindowSize) {
  const std::int64_t g = PageSize();
  if (fWindow < g) fWindow = g;
  fWindow -= fWindow % g;
}

TORBFileMapView::~TORBFileMapView() { Unmap(); }

void TORBFileMapView::Unmap() {
  if (fMapPointer) ::munmap(fMapPointer, static_cast<std::size_t>(fMapSize));
  fMapPointer = nullptr;
  fMapOffset = 0;
  fMapSize = 0;
  fMapParams = TMapParams{};
}

void TORBFileMapView::Forget(int MapHandle) {
  if (fMapParams.MapHandle == MapHandle) Unmap();
}

const std::uint8_t* TORBFileMapView::GetMapAddr(const TMapParams& p) {
  if (fMapPointer && p.MapHandle == fMapParams.MapHandle && p.BeginPosition >= fMapOffset &&
      p.EndPosition < fMapOffset + fMapSize && p.BeginPosition <= p.EndPosition) {
    return static_cast<const std::uint8_t*>(fMapPointer) + (p.BeginPosition - fMapOffset);
  }
  Unmap();
  if (p.BeginPosition < 0 || p.EndPosition >= p.FileSize) {
    throw EORBFileError("не удалось отображение на адресное пространство процесса " + std::to_string(EINVAL));
  }
  const std::int64_t g = PageSize();
  std::int64_t offset, length;
  if (p.FileSize <= fWindow) {
    offset = 0;
    length = p.FileSize;
  } else if (p.FileSize - p.BeginPosition <= fWindow) {
    offset = (p.FileSize - fWindow) / g * g;
    length = p.FileSize - offset;
  } else {
    offset = p.BeginPosition / g * g;
    length = fWindow;
  }
  if (p.EndPosition >= offset + length) {
    // A request longer than the window is not served through the mapping.
    throw EORBFileError("не удалось отображение на адресное пространство процесса " + std::to_string(EINVAL));
  }
  void* ptr = ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ, MAP_SHARED, p.MapHandle,
                     static_cast<off_t>(offset));
  if (ptr == MAP_FAILED) {
    throw EORBFileError("не удалось отображение на адресное пространство процесса " + std::to_string(errno));
  }
  fMapPointer = ptr;
  fMapOffset = offset;
  fMapSize = length;
  fMapParams = p;
  return static_cast<const std::uint8_t*>(fMapPointer) + (p.BeginPosition - fMapOffset);
}

// ---------------------------------------------------------------------------
// TORBFileStream: opening

void TORBFileStream::CheckExtension() {
  std::string ext = ExtractFileExt(fFileName);
  if (SameTextAscii(ext, ".orb"))
    fShort = false;
  else if (SameTextAscii(ext, ".orb0"))
    fShort = true;
  else
    ThrowFile("неподдерживаемый формат файла");
}

TORBFileStream::TORBFileStream(const std::string& FileName, bool aMapping, TORBFileMapView* aMapView,
                               bool aCacheBlocks, TORBProgressProc CIProgressProc, bool aForWriting)
    : fFileName(FileName), fCacheBlocks(aCacheBlocks), fOnCIProgress(std::move(CIProgressProc)) {
  CheckExtension();
  OpenForReading(aForWriting);
  fFileSize = FileSizeOf(fFile.Get(), fFileName);
  if (aMapping && aMapView) {
    fMapping = true;
    fMapView = aMapView;
  }
  ReadHeaders();
  BuildIndexes();
}

void TORBFileStream::OpenForReading(bool aForWriting) {
  if (aForWriting) {
    int fd = ::open(fFileName.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
      // Another writer holds the file: it is read here, not written.
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        fFile = TFileHandle(fd);
        fWriteMode = true;
        return;
      }
      ::close(fd);
    }
  }
  int fd = ::open(fFileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EORBFileIOError("не удалось открыть файл " + fFileName + ": " + SystemErrorText(errno));
  fFile = TFileHandle(fd);
  fWriteMode = false;
}

void TORBFileStream::ReadHeaders() {
  std::uint8_t head[kORBHeaderSize];
  if (fFileSize < static_cast<std::int64_t>(kORBHeaderSize)) ThrowFile("некорректный формат файла");
  ReadAt(0, head, sizeof head);
  fHeader = DecodeHeader(std::span<const std::uint8_t, kORBHeaderSize>(head, kORBHeaderSize));
  if (fHeader.BlockSize != (fShort ? kORBShortBlockSize : kORBFullBlockSize)) ThrowFile("неподдерживаемый размер блока");
  if (fHeader.Signature != kORBFullSignature && fHeader.Signature != kORBShortSignature) {
    ThrowFile("некорректный формат файла");
  }
  // The offset is checked before anything is computed from it.
  if (fHeader.Offset > kORBExtraHeaderSize) ThrowFile("некорректное смещение в заголовке файла");

  std::uint8_t extra[kORBExtraHeaderSize] = {};
  const std::int64_t afterHeader = fFileSize - static_cast<std::int64_t>(kORBHeaderSize);
  const std::size_t stored = std::min<std::int64_t>(fHeader.Offset, afterHeader);
  if (stored > 0) ReadAt(kORBHeaderSize, extra, stored);
  fExtraHeader = DecodeExtraHeader(std::span<const std::uint8_t, kORBExtraHeaderSize>(extra, kORBExtraHeaderSize));

  const std::int64_t body = fFileSize - static_cast<std::int64_t>(kORBHeaderSize) - fHeader.Offset;
  fCount = body > 0 ? body / fHeader.BlockSize : 0;
  if (body < 0) {
    fNote = FormatPoint("файл %S обрезан: дополнительный заголовок записан не полностью", {fFileName});
  } else if (body % fHeader.BlockSize != 0) {
    fNote = FormatPoint("файл %S обрезан: последний блок записан не полностью (%D байт не прочитаны)",
                        {fFileName, body % fHeader.BlockSize});
  }
}

namespace {
// Files of at least twice this many blocks have their heads read on a few
// threads, each taking a part of at least this many blocks.
constexpr std::int64_t kParallelHeadsBlocks = 2048;
constexpr std::int64_t kHeadReaders = 4;
// Files of at least this many blocks have their heads read in batches where
// the system reads batches, this many heads a batch.
constexpr std::int64_t kBatchHeadsBlocks = 64;
constexpr std::int64_t kHeadsBatch = 256;
// Path counters of two data blocks further apart than this went there and
// back only in a damaged block (a car's counter runs one way); a run of at
// most this many such blocks is passed over.
constexpr std::int64_t kCounterJump = 4096;
constexpr std::int64_t kMostDamagedRun = 4;
// A first or last data block this far from the next is damaged: no trip
// travels so far between two frames.
constexpr std::int64_t kFarCounterJump = std::int64_t{1} << 24;
}  // namespace

void TORBFileStream::BuildIndexes() {
  fProgress = -1;
  // A data block's sample counter lies in the same first bytes as its
  // signature: one read takes both, and DataBlockSample need not read again.
  constexpr std::size_t kHead = kSampleCounterOffset + 4;
  const bool withSample = !fCacheBlocks && fHeader.BlockSize >= kHead;
  auto readHead = [&](std::int64_t i, std::uint32_t& sig, std::uint32_t& sample) {
    std::uint8_t head[kHead];
    ReadAt(BlockNumberToOffset(i), head, kHead);
    const std::span<const std::uint8_t> bytes(head, kHead);
    sig = GetLE<std::uint32_t>(bytes, 0);
    sample = GetLE<std::uint32_t>(bytes, kSampleCounterOffset);
  };
  // A long file's heads are one small read a block, tens of thousands of
  // them: they are read ahead, a long file in parts on a few threads at once
  // (through the descriptor, which any thread may read), each part in
  // batches where the system takes many reads at once, else one read a
  // head, and worked through in order below. A head a batch did not read
  // whole is read again alone, which raises what went wrong with it; a part
  // stops at a read that fails, and the first failure in the file's order is
  // raised once the blocks before it have been worked through.
  std::vector<std::uint32_t> sigs, samples;
  std::int64_t failedAt = fCount;
  std::exception_ptr failure;
  const bool ahead = withSample && !fMapping && fCount >= kBatchHeadsBlocks;
  if (ahead) {
    sigs.resize(static_cast<std::size_t>(fCount));
    samples.resize(static_cast<std::size_t>(fCount));
    const std::int64_t parts =
        fCount >= 2 * kParallelHeadsBlocks ? std::min(kHeadReaders, fCount / kParallelHeadsBlocks) : 1;
    const std::int64_t per = (fCount + parts - 1) / parts;
    std::vector<std::int64_t> partFailedAt(static_cast<std::size_t>(parts), fCount);
    std::vector<std::exception_ptr> partFailure(static_cast<std::size_t>(parts));
    auto readPart = [&](std::int64_t part) {
      const std::int64_t begin = part * per, end = std::min(fCount, (part + 1) * per);
      std::int64_t i = begin;
      try {
        TBatchReader reader(static_cast<unsigned>(kHeadsBatch));
        if (reader.Batched()) {
          std::vector<std::uint8_t> heads(static_cast<std::size_t>(kHeadsBatch) * kHead);
          std::vector<TBatchReader::TRead> reads(static_cast<std::size_t>(kHeadsBatch));
          for (std::int64_t from = begin; from < end; from += kHeadsBatch) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(kHeadsBatch, end - from));
            for (std::size_t j = 0; j < n; ++j) {
              TBatchReader::TRead& r = reads[j];
              r.Fd = fFile.Get();
              r.Offset = BlockNumberToOffset(from + static_cast<std::int64_t>(j));
              r.Parts[0] = {heads.data() + j * kHead, kHead};
              r.Count = 1;
            }
            reader.Run(reads.data(), n);
            for (std::size_t j = 0; j < n; ++j) {
              i = from + static_cast<std::int64_t>(j);
              const std::span<const std::uint8_t> bytes(heads.data() + j * kHead, kHead);
              if (reads[j].Got == static_cast<std::int64_t>(kHead)) {
                sigs[static_cast<std::size_t>(i)] = GetLE<std::uint32_t>(bytes, 0);
                samples[static_cast<std::size_t>(i)] = GetLE<std::uint32_t>(bytes, kSampleCounterOffset);
              } else {
                readHead(i, sigs[static_cast<std::size_t>(i)], samples[static_cast<std::size_t>(i)]);
              }
            }
          }
        } else {
          for (; i < end; ++i) readHead(i, sigs[static_cast<std::size_t>(i)], samples[static_cast<std::size_t>(i)]);
        }
      } catch (...) {
        partFailedAt[static_cast<std::size_t>(part)] = i;
        partFailure[static_cast<std::size_t>(part)] = std::current_exception();
      }
    };
    std::vector<std::thread> readers;
    for (std::int64_t part = 1; part < parts; ++part) {
      try {
        readers.emplace_back(readPart, part);
      } catch (const std::system_error&) {
        readPart(part);  // no thread to be had: read here
      }
    }
    readPart(0);
    for (std::thread& t : readers) t.join();
    // The parts lie in the file's order: the first part that failed holds
    // the first failure.
    for (std::size_t part = 0; part < partFailure.size(); ++part) {
      if (!partFailure[part]) continue;
      failedAt = partFailedAt[part];
      failure = partFailure[part];
      break;
    }
  }
  std::vector<std::int64_t> damaged;
  // The last block of a known kind: unknown blocks after it are the file's
  // unwritten tail, before it damaged blocks. Found once, from the end, when
  // the first unknown block is met: the scan stays linear however many
  // damaged blocks come before a good one.
  std::int64_t lastKnown = -2;
  auto kindAt = [&](std::int64_t j) {
    return BlockKindOf(ahead && j < failedAt ? sigs[static_cast<std::size_t>(j)] : BlockSignature(j));
  };
  for (std::int64_t i = 0; i < fCount; ++i) {
    std::uint32_t sig;
    std::optional<std::uint32_t> sample;
    if (ahead) {
      if (i == failedAt) std::rethrow_exception(failure);
      sig = sigs[static_cast<std::size_t>(i)];
      sample = samples[static_cast<std::size_t>(i)];
    } else if (withSample) {
      std::uint32_t v;
      readHead(i, sig, v);
      sample = v;
    } else {
      sig = BlockSignature(i);
    }
    TORBBlockKind kind = BlockKindOf(sig);
    if (kind == TORBBlockKind::Unknown) {
      // Blocks that a power loss left unwritten (usually zeros) at the end of
      // the file: the file is read up to its last whole block. An unknown
      // block followed by good ones is a damaged file.
      if (lastKnown == -2) {
        lastKnown = -1;
        for (std::int64_t j = fCount - 1; j > i; --j) {
          if (kindAt(j) != TORBBlockKind::Unknown) {
            lastKnown = j;
            break;
          }
        }
      }
      if (lastKnown > i) {
        // One damaged block (a flipped bit of its signature) costs that
        // block only: it is passed over, and the note names it.
        damaged.push_back(i);
        continue;
      }
      fNote = FormatPoint("файл %S обрезан: блоки %D-%D записаны не полностью и не прочитаны", {fFileName, i, fCount - 1});
      fCount = i;
      fCacheParams = TCacheParams{};
      break;
    }
    if (kind == TORBBlockKind::Data && sample && fDataSamples.size() == fDataIndexes.size()) {
      fDataSamples.push_back(*sample);
    }
    (kind == TORBBlockKind::Data ? fDataIndexes : fSetIndexes).push_back(i);
    if (fOnCIProgress) {
      int progress = static_cast<int>(RoundHalfEven(static_cast<double>(i) / static_cast<double>(fCount) * 100.0));
      if (progress != fProgress) {
        fProgress = progress;
        bool cancel = false;
        fOnCIProgress(*this, progress, cancel);
        if (cancel) {
          fCancelled = true;
          return;
        }
      }
    }
  }
  if (!damaged.empty()) NoteDamaged(damaged, "неизвестная сигнатура");
  PassOverCounterJumps();
}

// Data blocks whose path counter jumps away from the blocks around it and
// comes back (no car goes there and back between two frames) are damaged:
// they are passed over like a block of unknown signature, with a note. A
// counter that jumps and stays is the travel of frames lost to a link break
// and is kept; so is the first or last data block unless its counter lies
// beyond any trip's travel from the next one.
void TORBFileStream::PassOverCounterJumps() {
  const std::int64_t n = static_cast<std::int64_t>(fDataIndexes.size());
  if (n < 3 || fCancelled) return;
  DataBlockSample(n - 1);  // every counter known
  auto step = [&](std::int64_t a, std::int64_t b) {
    return std::llabs(static_cast<std::int64_t>(static_cast<std::int32_t>(fDataSamples[static_cast<std::size_t>(b)] -
                                                                          fDataSamples[static_cast<std::size_t>(a)])));
  };
  std::vector<bool> bad(static_cast<std::size_t>(n), false);
  // The first data block, and the first of the blocks after it.
  if (step(0, 1) > kFarCounterJump && step(1, 2) <= kCounterJump) bad[0] = true;
  std::int64_t good = bad[0] ? 1 : 0;  // the last block kept
  for (std::int64_t i = good + 1; i < n; ++i) {
    const std::int64_t away = step(good, i);
    if (away <= kCounterJump) {
      good = i;
      continue;
    }
    // Blocks i .. j - 1 are damaged when block j (a few on) comes back near
    // the last block kept.
    std::int64_t j = i + 1;
    while (j < n && j <= i + kMostDamagedRun && step(good, j) * 2 >= away) ++j;
    if (j < n && j <= i + kMostDamagedRun) {
      for (std::int64_t k = i; k < j; ++k) bad[static_cast<std::size_t>(k)] = true;
      good = j;
      i = j;
    } else if (i == n - 1 && away > kFarCounterJump) {
      bad[static_cast<std::size_t>(i)] = true;
    } else {
      good = i;
    }
  }
  std::vector<std::int64_t> damaged;
  std::size_t kept = 0;
  for (std::int64_t i = 0; i < n; ++i) {
    const auto u = static_cast<std::size_t>(i);
    if (bad[u]) {
      damaged.push_back(fDataIndexes[u]);
      continue;
    }
    fDataIndexes[kept] = fDataIndexes[u];
    fDataSamples[kept] = fDataSamples[u];
    ++kept;
  }
  if (damaged.empty()) return;
  fDataIndexes.resize(kept);
  fDataSamples.resize(kept);
  fSampleMax.clear();
  NoteDamaged(damaged, "скачок счётчика пути");
}

void TORBFileStream::NoteDamaged(const std::vector<std::int64_t>& damaged, const char* why) {
  {
    std::string numbers;
    for (std::size_t k = 0; k < damaged.size() && k < 10; ++k)
      numbers += (k ? ", " : "") + std::to_string(damaged[k]);
    if (damaged.size() > 10) numbers += " …";
    const std::string note =
        damaged.size() == 1
            ? FormatPoint("файл %S: блок %S повреждён (%S) и пропущен", {fFileName, numbers, std::string(why)})
            : FormatPoint("файл %S: блоки %S (всего %D) повреждены (%S) и пропущены",
                          {fFileName, numbers, static_cast<std::int64_t>(damaged.size()), std::string(why)});
    fNote = fNote.empty() ? note : note + "; " + fNote;
    fDamagedBlocks += static_cast<std::int64_t>(damaged.size());
  }
}

TORBFileStream::TORBFileStream(const std::string& FileName, const TORBHeaderBlock& Header,
                               const TORBExtraHeaderBlock& ExtraHeader, std::optional<TDateTime> StartTime)
    : fFileName(FileName) {
  CheckExtension();
  int fd = ::open(fFileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) throw EORBFileIOError("не удалось создать файл " + fFileName + ": " + SystemErrorText(errno));
  fFile = TFileHandle(fd);
  // Writing is denied to others: a file another program is writing is not
  // emptied under it.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    throw EORBFileIOError("файл " + fFileName + " занят другой программой");
  }
  if (::ftruncate(fd, 0) != 0) throw EORBFileIOError("не удалось создать файл " + fFileName + ": " + SystemErrorText(errno));
  fWriteMode = true;

  fHeader = TORBHeaderBlock{};
  fHeader.DspVers = Header.DspVers;
  fHeader.HostVers = Header.HostVers;
  fHeader.TermVers = Header.TermVers;
  fHeader.StartOrdin = Header.StartOrdin;
  fHeader.StartTime = StartTime ? *StartTime : Now();
  fHeader.SetFileNameText(Utf8Left(ExtractFileName(fFileName), 31));
  fHeader.Offset = kORBExtraHeaderSize;
  fHeader.Signature = fShort ? kORBShortSignature : kORBFullSignature;
  fHeader.BlockSize = fShort ? kORBShortBlockSize : kORBFullBlockSize;
  fExtraHeader = ExtraHeader;

  std::uint8_t bytes[kORBHeaderSize + kORBExtraHeaderSize];
  EncodeHeader(fHeader, std::span<std::uint8_t, kORBHeaderSize>(bytes, kORBHeaderSize));
  EncodeExtraHeader(fExtraHeader, std::span<std::uint8_t, kORBExtraHeaderSize>(bytes + kORBHeaderSize, kORBExtraHeaderSize));
  PWriteAllOrNothing(fd, bytes, sizeof bytes, 0, 0, fFileName);
  fFileSize = sizeof bytes;
}

TORBFileStream::~TORBFileStream() {
  if (fMapView) fMapView->Forget(fFile.Get());
}

// ---------------------------------------------------------------------------
// Reading

std::int64_t TORBFileStream::BlockNumberToOffset(std::int64_t n) const {
  return static_cast<std::int64_t>(kORBHeaderSize) + fHeader.Offset + n * static_cast<std::int64_t>(fHeader.BlockSize);
}

std::int64_t TORBFileStream::BlockOffsetToNumber(std::int64_t o) const {
  return (o - static_cast<std::int64_t>(kORBHeaderSize) - fHeader.Offset) / static_cast<std::int64_t>(fHeader.BlockSize);
}

void TORBFileStream::ReadAt(std::int64_t pos, void* dst, std::size_t n) const {
  if (n == 0) return;
  if (fMapping && static_cast<std::int64_t>(n) <= fMapView->WindowSize()) {
    TMapParams p;
    p.MapHandle = fFile.Get();
    p.BeginPosition = pos;
    p.EndPosition = pos + static_cast<std::int64_t>(n) - 1;
    p.FileSize = fFileSize;
    std::memcpy(dst, fMapView->GetMapAddr(p), n);
  } else {
    PReadExact(fFile.Get(), dst, n, pos, fFileName);
  }
}

void TORBFileStream::CheckBlockNumber(std::int64_t n) const {
  if (n < 0 || n >= fCount) {
    ThrowFile(FormatPoint("Индекс блока данных %D выходит за границы (%D-%D)", {n, 0, fCount - 1}));
  }
}

void TORBFileStream::SetCacheBlocks(bool v) {
  if (v && !fCacheBlocks) fCacheParams = TCacheParams{};
  fCacheBlocks = v;
}

void TORBFileStream::FillCache(std::int64_t n) {
  const std::int64_t bs = fHeader.BlockSize;
  if (fCache.empty()) fCache.resize(static_cast<std::size_t>(kCacheBlocks * bs));
  std::int64_t first, size;
  if (fCount <= kCacheBlocks) {
    first = 0;
    size = fCount;
  } else if (fCount - n >= kCacheBlocks + 1) {
    first = n;
    size = kCacheBlocks;
  } else {
    first = fCount - kCacheBlocks;
    size = kCacheBlocks;
  }
  fCacheParams = TCacheParams{};
  ReadAt(BlockNumberToOffset(first), fCache.data(), static_cast<std::size_t>(size * bs));
  fCacheParams.CacheIndex = first;
  fCacheParams.CacheSize = size;
}

std::uint32_t TORBFileStream::BlockSignature(std::int64_t n) {
  std::uint8_t sig[4];
  if (fCacheBlocks) {
    if (n < fCacheParams.CacheIndex || n >= fCacheParams.CacheIndex + fCacheParams.CacheSize) FillCache(n);
    std::memcpy(sig, fCache.data() + (n - fCacheParams.CacheIndex) * fHeader.BlockSize, 4);
  } else {
    ReadAt(BlockNumberToOffset(n), sig, 4);
  }
  return GetLE<std::uint32_t>(std::span<const std::uint8_t>(sig, 4), 0);
}

void TORBFileStream::ReadInto(std::int64_t n, std::uint8_t* dst, bool full, bool checkSignature) {
  CheckBlockNumber(n);
  const bool ignore = fIgnoreOscillograms && !full;
  if (fCacheBlocks) {
    if (n < fCacheParams.CacheIndex || n >= fCacheParams.CacheIndex + fCacheParams.CacheSize) FillCache(n);
    const std::uint8_t* src = fCache.data() + (n - fCacheParams.CacheIndex) * fHeader.BlockSize;
    if (fShort) {
      std::memcpy(dst, src, kShortHeadSize);
      std::memset(dst + kShortHeadSize, 0, kOscillogramSize);
      std::memcpy(dst + kSynPartOffset, src + kShortHeadSize, kShortTailSize);
    } else if (ignore) {
      std::memcpy(dst, src, kShortHeadSize);
      std::memcpy(dst + kSynPartOffset, src + kSynPartOffset, kShortTailSize);
    } else {
      std::memcpy(dst, src, kORBFullBlockSize);
    }
  } else {
    const std::int64_t pos = BlockNumberToOffset(n);
    if (fShort) {
      if (fMapping) {
        ReadAt(pos, dst, kShortHeadSize);
        ReadAt(pos + static_cast<std::int64_t>(kShortHeadSize), dst + kSynPartOffset, kShortTailSize);
      } else {
        PReadExact2(fFile.Get(), dst, kShortHeadSize, dst + kSynPartOffset, kShortTailSize, pos, fFileName);
      }
      std::memset(dst + kShortHeadSize, 0, kOscillogramSize);
    } else if (ignore) {
      ReadAt(pos, dst, kShortHeadSize);
      std::uint32_t sig;
      std::memcpy(&sig, dst, 4);
      if (BlockKindOf(sig) == TORBBlockKind::Data) {
        ReadAt(pos + static_cast<std::int64_t>(kSynPartOffset), dst + kSynPartOffset, kShortTailSize);
      }
    } else {
      ReadAt(pos, dst, kORBFullBlockSize);
    }
  }
  if (checkSignature) {
    std::uint32_t sig;
    std::memcpy(&sig, dst, 4);
    if (BlockKindOf(sig) == TORBBlockKind::Unknown) ThrowFile("Неверная сигнатура блока данных!");
  }
}

TORBBlockKind TORBFileStream::ReadBlock(std::int64_t n, TORBDataBlock& Block) {
  ReadInto(n, reinterpret_cast<std::uint8_t*>(&Block), false, true);
  return BlockKindOf(Block.Signature);
}

void TORBFileStream::GetDataBlock(std::int64_t Index, TORBDataBlock& Block) {
  if (Index < 0 || Index >= DataBlocksCount()) {
    ThrowFile(FormatPoint("Индекс блока данных %D выходит за границы (%D-%D)", {Index, 0, DataBlocksCount() - 1}));
  }
  ReadInto(fDataIndexes[static_cast<std::size_t>(Index)], reinterpret_cast<std::uint8_t*>(&Block), false, true);
}

void TORBFileStream::ReadDataHead(std::int64_t Index, TORBDataBlock& Block) {
  if (Index < 0 || Index >= DataBlocksCount()) {
    ThrowFile(FormatPoint("Индекс блока данных %D выходит за границы (%D-%D)", {Index, 0, DataBlocksCount() - 1}));
  }
  ReadAt(BlockNumberToOffset(fDataIndexes[static_cast<std::size_t>(Index)]), &Block, kShortHeadSize);
}

bool TORBFileStream::ReadDataRest(std::int64_t Index, TORBDataBlock& Block, TORBDataBlock* Next) {
  const std::int64_t n = fDataIndexes[static_cast<std::size_t>(Index)];
  const TORBBlockKind kind = BlockKindOf(Block.Signature);
  if (kind == TORBBlockKind::Unknown) ThrowFile("Неверная сигнатура блока данных!");
  if (kind != TORBBlockKind::Data) return false;
  auto* dst = reinterpret_cast<std::uint8_t*>(&Block);
  const std::int64_t tail = BlockNumberToOffset(n) + static_cast<std::int64_t>(kSynPartOffset);
  // The block's tail and the next block's head lie side by side.
  const auto next = static_cast<std::size_t>(Index + 1);
  if (Next && next < fDataIndexes.size() && fDataIndexes[next] == n + 1 && !fMapping &&
      PReadBothAtOnce(fFile.Get(), dst + kSynPartOffset, kShortTailSize, Next, kShortHeadSize, tail)) {
    return true;
  }
  ReadAt(tail, dst + kSynPartOffset, kShortTailSize);
  return false;
}

bool TORBFileStream::RestPlace(std::int64_t Index, int& Fd, std::int64_t& Offset, bool& NextFollows) const {
  if (!ReadsInTurn() || Index < 0 || Index >= DataBlocksCount()) return false;
  const std::int64_t n = fDataIndexes[static_cast<std::size_t>(Index)];
  const auto next = static_cast<std::size_t>(Index + 1);
  Fd = fFile.Get();
  Offset = BlockNumberToOffset(n) + static_cast<std::int64_t>(kSynPartOffset);
  NextFollows = next < fDataIndexes.size() && fDataIndexes[next] == n + 1;
  return true;
}

std::int64_t TORBFileStream::FirstDataBlockAtSample(std::uint32_t Sample) {
  const std::int64_t n = DataBlocksCount();
  if (static_cast<std::int64_t>(fDataSamples.size()) != n) {
    // Counters still to be read: read in order up to the first that reaches
    // Sample.
    for (std::int64_t i = 0; i < n; ++i)
      if (DataBlockSample(i) >= Sample) return i;
    return n;
  }
  // The first counter that reaches Sample stands where the counters' running
  // maximum first does (a counter falls back where the car reversed), and
  // that is found by halving.
  if (fSampleMax.size() != fDataSamples.size()) {
    fSampleMax.resize(fDataSamples.size());
    std::uint32_t most = 0;
    for (std::size_t i = 0; i < fDataSamples.size(); ++i) fSampleMax[i] = most = std::max(most, fDataSamples[i]);
  }
  return std::partition_point(fSampleMax.begin(), fSampleMax.end(), [&](std::uint32_t v) { return v < Sample; }) -
         fSampleMax.begin();
}

std::uint32_t TORBFileStream::DataBlockSample(std::int64_t Index) {
  if (Index < 0 || Index >= DataBlocksCount()) {
    ThrowFile(FormatPoint("Индекс блока данных %D выходит за границы (%D-%D)", {Index, 0, DataBlocksCount() - 1}));
  }
  const auto index = static_cast<std::size_t>(Index);
  while (fDataSamples.size() <= index) {
    std::uint8_t b[4];
    ReadAt(BlockNumberToOffset(fDataIndexes[fDataSamples.size()]) + kSampleCounterOffset, b, 4);
    fDataSamples.push_back(GetLE<std::uint32_t>(std::span<const std::uint8_t>(b, 4), 0));
  }
  return fDataSamples[index];
}

TORBSetBlock TORBFileStream::SetBlock() const {
  TORBSetBlock r;
  if (fSetIndexes.empty()) return r;
  std::uint8_t rec[kORBSetRecordSize];
  ReadAt(BlockNumberToOffset(fSetIndexes.back()), rec, sizeof rec);
  r.SetBlock = DecodeSetRecord(std::span<const std::uint8_t, kORBSetRecordSize>(rec, kORBSetRecordSize));
  return r;
}

// ---------------------------------------------------------------------------
// Writing

void TORBFileStream::RequireWrite() const {
  if (!fWriteMode) ThrowFile(FormatPoint("файл %S открыт только для чтения", {fFileName}));
}

void TORBFileStream::AddDataBlock(const TORBDataBlock& DataBlock) {
  RequireWrite();
  // Blocks follow the last whole block: a partly written tail is overwritten
  // so that the file stays a sequence of whole blocks.
  const std::int64_t pos = BlockNumberToOffset(fCount);
  const auto* b = reinterpret_cast<const std::uint8_t*>(&DataBlock);
  // Reserved carries no meaning and is written as zero.
  if (fShort) {
    TWritePiece pieces[3] = {{b, kShortHeadSize},
                             {b + kSynPartOffset, kShortTailSize - sizeof DataBlock.Reserved},
                             {ZeroBytes(), sizeof DataBlock.Reserved}};
    PWriteAllOrNothing(fFile.Get(), pieces, 3, pos, fFileSize, fFileName);
  } else {
    TWritePiece pieces[2] = {{b, offsetof(TORBDataBlock, Reserved)}, {ZeroBytes(), sizeof DataBlock.Reserved}};
    PWriteAllOrNothing(fFile.Get(), pieces, 2, pos, fFileSize, fFileName);
  }
  fFileSize = std::max(fFileSize, pos + static_cast<std::int64_t>(fHeader.BlockSize));
  fDataIndexes.push_back(fCount);
  ++fCount;
}

void TORBFileStream::AppendSetRecord(const std::uint8_t* record) {
  RequireWrite();
  const std::int64_t pos = BlockNumberToOffset(fCount);
  TWritePiece pieces[2] = {{record, kORBSetRecordSize}, {ZeroBytes(), fHeader.BlockSize - kORBSetRecordSize}};
  PWriteAllOrNothing(fFile.Get(), pieces, 2, pos, fFileSize, fFileName);
  fFileSize = std::max(fFileSize, pos + static_cast<std::int64_t>(fHeader.BlockSize));
  fSetIndexes.push_back(fCount);
  ++fCount;
}

void TORBFileStream::AddSetBlock(const TORBSetBlock& SetBlock) {
  std::uint8_t rec[kORBSetRecordSize];
  EncodeSetRecord(SetBlock.SetBlock, std::span<std::uint8_t, kORBSetRecordSize>(rec, kORBSetRecordSize));
  AppendSetRecord(rec);
}

void TORBFileStream::Flush() { SyncFile(fFile.Get(), fFileName); }

void TORBFileStream::SetHeader(const TORBHeaderBlock& Value) {
  RequireWrite();
  TORBHeaderBlock h = fHeader;
  h.DspVers = Value.DspVers;
  h.HostVers = Value.HostVers;
  h.TermVers = Value.TermVers;
  h.StartOrdin = Value.StartOrdin;
  std::uint8_t bytes[kORBHeaderSize];
  EncodeHeader(h, std::span<std::uint8_t, kORBHeaderSize>(bytes, kORBHeaderSize));
  PWriteAllOrNothing(fFile.Get(), bytes, sizeof bytes, 0, fFileSize, fFileName);
  fHeader = h;
}

void TORBFileStream::SetExtraHeader(const TORBExtraHeaderBlock& Value) {
  if (fHeader.Offset == 0) return;
  RequireWrite();
  std::uint8_t bytes[kORBExtraHeaderSize];
  EncodeExtraHeader(Value, std::span<std::uint8_t, kORBExtraHeaderSize>(bytes, kORBExtraHeaderSize));
  PWriteAllOrNothing(fFile.Get(), bytes, fHeader.Offset, kORBHeaderSize, fFileSize, fFileName);
  fExtraHeader = Value;
}

// ---------------------------------------------------------------------------
// Copying

void TORBFileStream::CopyFrom(TORBFileStream& Source, std::int64_t BeginBlock, std::int64_t EndBlock) {
  RequireWrite();
  if (Source.BlocksCount() == 0) return;
  if (EndBlock < BeginBlock) std::swap(BeginBlock, EndBlock);
  if (BeginBlock < 0) BeginBlock = 0;
  if (EndBlock > Source.BlocksCount() - 1) EndBlock = Source.BlocksCount() - 1;
  auto block = std::make_unique<TORBDataBlock>();
  auto* bytes = reinterpret_cast<std::uint8_t*>(block.get());
  for (std::int64_t i = BeginBlock; i <= EndBlock; ++i) {
    Source.ReadInto(i, bytes, true, true);
    if (BlockKindOf(block->Signature) == TORBBlockKind::Settings) {
      AppendSetRecord(bytes);
      continue;
    }
    if (OnCopyFilter) OnCopyFilter(*block);
    AddDataBlock(*block);
    if (OnAddBlock) {
      bool breakCopy = false;
      OnAddBlock(breakCopy);
      if (breakCopy) break;
    }
  }
}

void TORBFileStream::CopyFromStream(TORBFileStream& Source) {
  SetHeader(Source.Header());
  SetExtraHeader(Source.ExtraHeader());
  CopyFrom(Source, 0, Source.BlocksCount() - 1);
}

void TORBFileStream::SaveFragmentAs(std::int64_t BeginBlock, std::int64_t EndBlock, const std::string& FileName) {
  struct stat a, b;
  if (::stat(FileName.c_str(), &b) == 0 && ::fstat(fFile.Get(), &a) == 0 && a.st_dev == b.st_dev &&
      a.st_ino == b.st_ino) {
    ThrowFile(FormatPoint("фрагмент нельзя сохранить в исходный файл %S", {FileName}));
  }
  // The fragment is a new file carrying this file's header and start time.
  TORBFileStream target(FileName, fHeader, fExtraHeader, fHeader.StartTime);
  target.SetExtraHeader(fExtraHeader);
  std::int64_t from = std::min(BeginBlock, fCount - 1);
  for (auto it = fSetIndexes.rbegin(); it != fSetIndexes.rend(); ++it) {
    if (*it <= from) {
      std::uint8_t rec[kORBSetRecordSize];
      ReadAt(BlockNumberToOffset(*it), rec, sizeof rec);
      target.AppendSetRecord(rec);
      break;
    }
  }
  target.CopyFrom(*this, BeginBlock, EndBlock);
  target.Flush();
}

void TORBFileStream::SaveFragmentAs(TDateTime StartTime, TDateTime EndTime, const std::string& FileName) {
  if (fDataIndexes.empty()) ThrowFile("неверный индекс блока данных");
  auto place = [this](TDateTime t) {
    std::int64_t k = TimeToDataBlockNumber(t);
    k = std::clamp<std::int64_t>(k, 0, DataBlocksCount() - 1);
    return fDataIndexes[static_cast<std::size_t>(k)];
  };
  SaveFragmentAs(place(StartTime), place(EndTime), FileName);
}

}  // namespace orb
