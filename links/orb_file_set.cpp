// TORBFiles: the recording files of one trip directory.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>

#include "links/orb_file.h"
#include "platform/cp1251.h"
#include "platform/file_operations.h"
#include "platform/format.h"

namespace orb {

using namespace fileio;

TORBFiles::TORBFiles(const std::string& aORBDir, bool FilesCreate, bool aMapping, bool aCacheBlocks,
                     TProgressOperationProc CIProgressProc)
    : fCreateMode(FilesCreate),
      fCacheBlocks(aCacheBlocks),
      fOnCIProgress(std::move(CIProgressProc)),
      fORBDir(aORBDir) {
  fFlushCounter = std::make_unique<TCounter>(0, 120);
  if (fCreateMode) {
    if (!ForceDirectories(fORBDir)) throw EORBFileError(FormatPoint("не удалось создать каталог %S", {fORBDir}));
    return;
  }
  fMapping = aMapping;
  if (fMapping) fMapView = std::make_unique<TORBFileMapView>();
  if (!DirectoryExists(fORBDir)) throw EORBFileError(FormatPoint("не найден каталог поездки %S", {fORBDir}));
  OpenDirectory();
}

TORBFiles::~TORBFiles() {
  fNewFile = nullptr;
  fFileList.clear();  // the files release the shared view before it goes
  fMapView.reset();
}

namespace {

// Two files of one recording (a copy of a file made beside it under another
// name, whole or cut short): they share what a recording is told by, its
// header (the name it was recorded under, or its start time) and its data
// blocks, told by their sample counters in order. Damage that the reading of
// either passes over is allowed: a damaged header field (the other one
// still agrees), blocks passed over in one of them (the rest follow a few
// places off) and blocks whose counters differ, as long as most of the
// first blocks of both agree in order.
bool SameRecording(TORBFileStream& A, TORBFileStream& B) {
  constexpr std::int64_t kCompared = 16;
  constexpr std::int64_t kShift = 4;  // blocks passed over in one file and not the other
  const TORBHeaderBlock &ha = A.Header(), &hb = B.Header();
  const bool sameName = ha.FileName[0] != 0 && ha.FileName == hb.FileName;
  if ((!sameName && ha.StartTime != hb.StartTime) || A.DataBlocksCount() == 0 || B.DataBlocksCount() == 0)
    return false;
  try {
    auto counters = [](TORBFileStream& F) {
      std::vector<std::uint32_t> v;
      for (std::int64_t i = 0; i < std::min(kCompared + kShift, F.DataBlocksCount()); ++i) v.push_back(F.DataBlockSample(i));
      return v;
    };
    const std::vector<std::uint32_t> a = counters(A), b = counters(B);
    // The counters both share in order (a longest common run, over the
    // first blocks, within a few places of each other).
    const std::size_t n = std::min<std::size_t>(a.size(), kCompared), m = b.size();
    std::vector<std::vector<int>> common(n + 1, std::vector<int>(m + 1, 0));
    for (std::size_t i = 1; i <= n; ++i)
      for (std::size_t j = 1; j <= m; ++j) {
        const bool near = (i > j ? i - j : j - i) <= static_cast<std::size_t>(kShift);
        common[i][j] = near && a[i - 1] == b[j - 1] ? common[i - 1][j - 1] + 1
                                                     : std::max(common[i - 1][j], common[i][j - 1]);
      }
    const std::size_t shared = static_cast<std::size_t>(common[n][m]);
    const std::size_t compared = std::min(n, std::min<std::size_t>(m, kCompared));
    // Most of the blocks both hold agree; a file of one or two blocks agrees
    // whole. Counters that stand (a car at rest) tell no recording from
    // another unless the headers agree in both name and time.
    const bool standing = std::all_of(a.begin(), a.end(), [&](std::uint32_t v) { return v == a[0]; });
    if (standing && !(sameName && ha.StartTime == hb.StartTime)) return false;
    return shared >= 1 && shared * 4 >= compared * 3 && (compared > 2 || shared == compared);
  } catch (const EORBFileError&) {
    return false;  // a block that cannot be read: the file counts as one of its own
  }
}

// The file still carries the name it was recorded under (its header keeps
// that name's first 31 characters); a copy made beside it under another name
// does not.
bool NamedAsRecorded(const TORBFileStream& F) {
  TORBHeaderBlock h;
  h.SetFileNameText(Utf8Left(ExtractFileName(F.FileName()), 31));
  return h.FileName == F.Header().FileName;
}

// Which of two files of one recording stays: the one with more data blocks
// (a copy cut short loses), else the one that carries the name it was
// recorded under, else the one placed first. Never a name's sort order: a
// copy named "… - копия.orb" or "… (2).orb" sorts before its original.
bool Keeps(const TORBFileStream& Candidate, const TORBFileStream& Kept) {
  // A file with a block passed over as damaged loses to a whole one.
  if ((Candidate.DamagedBlocks() == 0) != (Kept.DamagedBlocks() == 0)) return Candidate.DamagedBlocks() == 0;
  if (Candidate.DataBlocksCount() != Kept.DataBlocksCount())
    return Candidate.DataBlocksCount() > Kept.DataBlocksCount();
  return NamedAsRecorded(Candidate) && !NamedAsRecorded(Kept);
}

// The blocks of a recording are read once: a second copy of a file is left
// out, with a note naming both; the name of the file left out stands for the
// one kept (a session names the file its results were recorded in). The
// files are in time order; Current is moved off a file left out.
void DropSecondCopies(std::vector<std::unique_ptr<TORBFileStream>>& Files, std::vector<std::string>& Notes,
                      std::map<std::string, std::string>& Aliases, TORBFileStream*& Current) {
  for (std::size_t i = 1; i < Files.size();) {
    std::size_t k = 0;
    while (k < i && !SameRecording(*Files[k], *Files[i])) ++k;
    if (k == i) {
      ++i;
      continue;
    }
    if (Keeps(*Files[i], *Files[k])) std::swap(Files[k], Files[i]);
    Notes.push_back(FormatPoint("файл %S пропущен: копия записи %S", {Files[i]->FileName(), Files[k]->FileName()}));
    for (auto& [alias, kept] : Aliases)
      if (kept == Files[i]->FileName()) kept = Files[k]->FileName();
    Aliases[Files[i]->FileName()] = Files[k]->FileName();
    Aliases.erase(Files[k]->FileName());
    if (Current == Files[i].get()) Current = nullptr;
    Files.erase(Files.begin() + static_cast<std::ptrdiff_t>(i));
    if (!Current && !Files.empty()) Current = Files.back().get();
  }
}

}  // namespace

void TORBFiles::OpenDirectory() {
  // Files are taken in name order, so that the result never depends on the
  // order in which the file system lists them.
  std::exception_ptr firstError;
  // A folder or a pipe named as a recording is named, not passed over unseen.
  for (std::string& note : NonFileRecordingNotes(fORBDir)) fNotes.push_back(std::move(note));
  for (const std::string& name : ListFiles(fORBDir, "*.orb*")) {
    std::string ext = ExtractFileExt(name);
    if (!SameTextAscii(ext, ".orb") && !SameTextAscii(ext, ".orb0")) continue;
    const std::string path = JoinPath(fORBDir, name);
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && st.st_size < static_cast<off_t>(kORBHeaderSize)) {
      // Created but never written (a power loss at the start of a file):
      // there is nothing in it to read.
      fNotes.push_back(FormatPoint("файл %S не содержит заголовка и пропущен", {path}));
      continue;
    }
    TORBProgressProc progress;
    if (fOnCIProgress) {
      const std::string operation = FormatPoint("  Создание индексов файла %S", {name});
      progress = [this, operation](TORBFileStream&, int Progress, bool& Cancel) {
        fOnCIProgress(operation, Progress, Cancel);
      };
    }
    // One damaged file (a foreign or garbled header) costs that file only:
    // the others of the trip load, the load log says which one was left out
    // and why. A trip of damaged files only is refused with the first error.
    std::unique_ptr<TORBFileStream> file;
    try {
      file = std::make_unique<TORBFileStream>(path, fMapping, fMapView.get(), fCacheBlocks, progress);
    } catch (const EORBFileError& e) {
      if (!firstError) firstError = std::current_exception();
      fNotes.push_back(FormatPoint("файл %S не прочитан и пропущен: %S", {path, std::string(e.what())}));
      continue;
    }
    if (file->Cancelled()) {
      fCancel = true;
      break;
    }
    file->SetIgnoreOscillograms(fIgnoreOscillograms);
    if (!file->Note().empty()) fNotes.push_back(file->Note());
    fNewFile = file.get();
    PlaceFile(std::move(file));
  }
  if (firstError && fFileList.empty()) std::rethrow_exception(firstError);
  DropSecondCopies(fFileList, fNotes, fCopyNames, fNewFile);
  DetectBreaks();
}

void TORBFiles::PlaceFile(std::unique_ptr<TORBFileStream> File) {
  // After the last file (searching from the end) that does not start later;
  // files with equal start times keep their arrival order.
  const TDateTime t = File->Header().StartTime;
  auto it = fFileList.end();
  while (it != fFileList.begin() && (*(it - 1))->Header().StartTime > t) --it;
  fFileList.insert(it, std::move(File));
}

void TORBFiles::DetectBreaks() {
  // Gaps between neighbours of the time-ordered list: a file that starts at
  // another time and another start ordinate than the one before it begins a
  // new capture. (For files listed in time order this is the comparison of
  // each new file with the one placed before it.)
  fDataBreaksList.clear();
  std::int64_t total = 0;
  for (std::size_t i = 0; i < fFileList.size(); ++i) {
    const TORBHeaderBlock& h = fFileList[i]->Header();
    if (i > 0) {
      const TORBHeaderBlock& prev = fFileList[i - 1]->Header();
      if (h.StartTime != prev.StartTime && std::fabs(h.StartOrdin - prev.StartOrdin) > 0.001) {
        TDataBreak b;
        b.BeginIndex = total - 1;
        b.EndIndex = b.BeginIndex + 1;
        b.Time = h.StartTime;
        fDataBreaksList.push_back(b);
      }
    }
    total += fFileList[i]->DataBlocksCount();
  }
}

TORBFileStream& TORBFiles::GetFile(int Index) const {
  if (Index < 0 || Index >= FilesCount()) ThrowIndexError<EORBFileError>("FileList", Index);
  return *fFileList[static_cast<std::size_t>(Index)];
}

const TDataBreak& TORBFiles::GetDataBreak(int Index) const {
  if (Index < 0 || Index >= DataBreaksCount()) ThrowIndexError<EORBFileError>("DataBreaksList", Index);
  return fDataBreaksList[static_cast<std::size_t>(Index)];
}

TORBSetBlock TORBFiles::SetBlock() const { return fFileList.empty() ? TORBSetBlock{} : fFileList.back()->SetBlock(); }

TORBHeaderBlock TORBFiles::Header() const { return fFileList.empty() ? TORBHeaderBlock{} : fFileList.back()->Header(); }

void TORBFiles::SetHeader(const TORBHeaderBlock& Value) {
  if (!fFileList.empty()) fFileList.back()->SetHeader(Value);
}

TORBExtraHeaderBlock TORBFiles::ExtraHeader() const {
  return fFileList.empty() ? TORBExtraHeaderBlock{} : fFileList.back()->ExtraHeader();
}

void TORBFiles::SetExtraHeader(const TORBExtraHeaderBlock& Value) {
  if (!fFileList.empty()) fFileList.back()->SetExtraHeader(Value);
}

std::int64_t TORBFiles::DataBlocksCount() const { return SumOverParts(fFileList, &TORBFileStream::DataBlocksCount); }

std::int64_t TORBFiles::BlocksCount() const { return SumOverParts(fFileList, &TORBFileStream::BlocksCount); }

double TORBFiles::SizeMB() const { return static_cast<double>(BlocksCount()) * kORBFullBlockSize / 1048576.0; }

bool TORBFiles::NoTrainInfo() const { return fFileList.empty() || fFileList.back()->Header().Offset == 0; }

void TORBFiles::SetIgnoreOscillograms(bool v) {
  SetOnAllParts(fIgnoreOscillograms, v, fFileList, &TORBFileStream::SetIgnoreOscillograms);
}

void TORBFiles::SetCacheBlocks(bool v) { SetOnAllParts(fCacheBlocks, v, fFileList, &TORBFileStream::SetCacheBlocks); }

void TORBFiles::SetFlushBlocksCount(int Value) {
  fFlushBlocksCount = Value;
  fFlushCounter->SetMinMax(0, Value);
  fFlushCounter->Reset();
}

bool TORBFiles::WriteMode() const {
  return std::all_of(fFileList.begin(), fFileList.end(), [](const auto& f) { return f->WriteMode(); });
}

void TORBFiles::NewFile(const std::string& FileName, const TORBHeaderBlock& Header,
                        const TORBExtraHeaderBlock& ExtraHeader, std::optional<TDateTime> StartTime) {
  if (fNewFile) fNewFile->Flush();
  auto file = std::make_unique<TORBFileStream>(JoinPath(fORBDir, FileName), Header, ExtraHeader, StartTime);
  fNewFile = file.get();
  fFileList.push_back(std::move(file));
}

void TORBFiles::AddDataBlock(const TORBDataBlock& DataBlock) {
  if (!fNewFile) return;
  fNewFile->AddDataBlock(DataBlock);
  CountBlockForFlush();
}

void TORBFiles::AddSetBlock(const TORBSetBlock& SetBlock) {
  if (!fNewFile) return;
  fNewFile->AddSetBlock(SetBlock);
  CountBlockForFlush();
}

void TORBFiles::CountBlockForFlush() {
  if (fFlushBlocksCount <= 0) return;
  fFlushCounter->Next();
  if (fFlushCounter->Maximal()) fNewFile->Flush();
}

void TORBFiles::FindBlockByIndex(std::int64_t Index, int& FileIndex, std::int64_t& BlockNumber) const {
  const auto blocksOf = [this](std::size_t i) { return fFileList[i]->DataBlocksCount(); };
  if (Index >= DataBlocksCount() || !LocateInParts(fFileList.size(), blocksOf, Index, FileIndex, BlockNumber)) {
    throw EORBFileError("неверный индекс блока данных");
  }
}

std::int64_t TORBFiles::FindBlockPlace(int FileIndex, std::int64_t BlockNumber) const {
  std::int64_t before = 0;
  for (int i = 0; i < FileIndex && i < FilesCount(); ++i) before += fFileList[static_cast<std::size_t>(i)]->DataBlocksCount();
  return before + BlockNumber;
}

std::int64_t TORBFiles::FindBlockIndex(const std::string& FileName, std::int64_t BlockNumber) const {
  int i = IndexOfName(FileName);
  return i < 0 ? -1 : FindBlockPlace(i, BlockNumber);
}

int TORBFiles::IndexOfName(const std::string& FileName) const {
  for (std::size_t i = 0; i < fFileList.size(); ++i) {
    if (fFileList[i]->FileName() == FileName) return static_cast<int>(i);
  }
  // A copy left out is found as the file kept in its place.
  const auto copy = fCopyNames.find(FileName);
  if (copy != fCopyNames.end()) return IndexOfName(copy->second);
  // A recording kept only under another name ("… - копия.orb") is found by
  // the name its header carries (its first 31 characters), for a file
  // named with its folder.
  if (ExtractFileDir(FileName).empty()) return -1;
  TORBHeaderBlock h;
  h.SetFileNameText(Utf8Left(ExtractFileName(FileName), 31));
  for (std::size_t i = 0; i < fFileList.size(); ++i) {
    if (fFileList[i]->Header().FileName == h.FileName) return static_cast<int>(i);
  }
  return -1;
}

std::int64_t TORBFiles::FindBlockBySample(const std::string& FileName, std::uint32_t Sample) {
  int fi = IndexOfName(FileName);
  if (fi < 0) throw EORBFileError(FormatPoint("файла %S нет в списке файлов поездки", {FileName}));
  TORBFileStream& f = *fFileList[static_cast<std::size_t>(fi)];
  const std::int64_t n = f.DataBlocksCount();
  if (n == 0) return -1;
  return FindBlockPlace(fi, std::min(f.FirstDataBlockAtSample(Sample), n - 1));
}

void TORBFiles::GetBlock(std::int64_t Index, TORBDataBlockTm& Block) {
  int fi = 0;
  std::int64_t bn = 0;
  FindBlockByIndex(Index, fi, bn);
  fFileList[static_cast<std::size_t>(fi)]->GetDataBlock(bn, Block.Data);
  Block.Time = DataBlockNumberToTime(Index);
}

bool TORBFiles::GetBlockInTurn(std::int64_t Index, TORBDataBlockTm& Block, bool HaveHead, TORBDataBlockTm* Next) {
  int fi = 0;
  std::int64_t bn = 0;
  FindBlockByIndex(Index, fi, bn);
  TORBFileStream& f = *fFileList[static_cast<std::size_t>(fi)];
  Block.Time = DataBlockNumberToTime(Index);
  if (!f.ReadsInTurn()) {
    f.GetDataBlock(bn, Block.Data);
    return false;
  }
  if (!HaveHead) f.ReadDataHead(bn, Block.Data);
  return f.ReadDataRest(bn, Block.Data, Next ? &Next->Data : nullptr);
}

bool TORBFiles::RestPlace(std::int64_t Index, int& Fd, std::int64_t& Offset, bool& NextFollows) const {
  const auto blocksOf = [this](std::size_t i) { return fFileList[i]->DataBlocksCount(); };
  int fi = 0;
  std::int64_t bn = 0;
  if (!LocateInParts(fFileList.size(), blocksOf, Index, fi, bn)) return false;
  return fFileList[static_cast<std::size_t>(fi)]->RestPlace(bn, Fd, Offset, NextFollows);
}

std::unique_ptr<TORBDataBlockTm> TORBFiles::GetBlock(std::int64_t Index) {
  auto b = std::make_unique<TORBDataBlockTm>();
  GetBlock(Index, *b);
  return b;
}

void TORBFiles::GetORBBlocks(std::vector<TORBDataBlockTm>& Blocks, std::int64_t FromIndex, std::int64_t ToIndex) {
  Blocks.clear();
  if (FromIndex > ToIndex) return;
  Blocks.resize(static_cast<std::size_t>(ToIndex - FromIndex + 1));
  for (std::int64_t i = FromIndex; i <= ToIndex; ++i) GetBlock(i, Blocks[static_cast<std::size_t>(i - FromIndex)]);
}

void TORBFiles::GetORBBlocks(std::vector<TORBDataBlockTm>& Blocks, std::int64_t Index, TDateTime TimeBefore,
                             TDateTime TimeAfter) {
  const std::int64_t from = std::max<std::int64_t>(0, Index - TimeToDataBlockNumber(TimeBefore));
  const std::int64_t to = std::min<std::int64_t>(Index + TimeToDataBlockNumber(TimeAfter), DataBlocksCount() - 1);
  GetORBBlocks(Blocks, from, to);
}

}  // namespace orb
