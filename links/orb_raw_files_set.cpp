// TORBRawFiles: the numbered raw signal files of one signal in a trip directory.
#include <sys/vfs.h>

#include <algorithm>

#include "links/orb_raw_files.h"
#include "platform/format.h"

namespace orb {

using namespace fileio;

namespace {

// File systems that hold files of 4 GiB and more; parts on them may grow to
// 4 GiB - 1, elsewhere (FAT and the unknown) to 2 GiB.
bool LargeFileSystem(const std::string& dir) {
  // A failed query counts as an unknown file system, so the constructor then takes the smaller
  // limit instead of failing.
  struct statfs st;
  if (::statfs(dir.c_str(), &st) != 0) return false;
  switch (static_cast<unsigned long>(st.f_type)) {
    case 0x5346544eUL:  // ntfs
    case 0x7366746eUL:  // ntfs3
    case 0xEF53UL:      // ext2/3/4
    case 0x58465342UL:  // xfs
    case 0x9123683EUL:  // btrfs
    case 0x2011BAB0UL:  // exfat
      return true;
    default:
      return false;
  }
}

}  // namespace

// Rebuilds the set from disk: matching files are opened and inserted in order of file number, and
// the highest numbered one becomes current, so a restarted capture goes on after its last part.
TORBRawFiles::TORBRawFiles(const std::string& TripDir, const TGUID& TripGUID, double CalibrFactor,
                           TORBRawSignals SignalType)
    : fTripDir(TripDir), fTripGUID(TripGUID), fSignalType(SignalType), fCalibrFactor(CalibrFactor) {
  fFileExt = TORBRawFileStream::ExtensionOf(fSignalType);
  if (!DirectoryExists(fTripDir)) {
    if (!ForceDirectories(fTripDir)) throw ERawFileError(FormatPoint("не удалось создать каталог %S", {fTripDir}));
  }
  // These are 2^32 - 1 and 2^31 bytes. The limit must be set before SetFilePartSize, which clamps
  // against it.
  fMaxFileSize = LargeFileSystem(fTripDir) ? 4294967295LL : 2147483648LL;
  SetFilePartSize(2147483648LL);

  // The files of this capture already in the directory continue the set;
  // those of other captures (another identifier) are left alone.
  const std::uint32_t signature = TORBRawFileStream::GetHeaderBySignal(fSignalType).Signature;
  for (const std::string& name : ListFiles(fTripDir, "*." + fFileExt)) {
    if (ExtractFileExt(name) != "." + fFileExt) continue;  // the extension exactly
    const std::string path = JoinPath(fTripDir, name);
    TORBRawFileHeader h;
    // The header is checked before OpenStream, so a file with an unreadable header, another signal
    // or another trip is skipped without a stream being made for it.
    if (!ReadRawFileHeader(path, h) || h.Signature != signature || !(h.TripGuid == fTripGUID)) continue;
    auto stream = OpenStream(path, TRawFileOpen::OpenOrCreate);
    auto it = fFileList.begin();
    // Keeps the list sorted by number whatever order the directory gives: with 1 and 3 present,
    // file 2 passes 1, stops at 3 and goes between them. An equal number throws, as the order of
    // the two parts would be undecided.
    while (it != fFileList.end() && (*it)->FileNumber() <= stream->FileNumber()) {
      if ((*it)->FileNumber() == stream->FileNumber()) {
        throw ERawFileError(FormatPoint("файл %S имеет тот же номер, что и файл %S", {path, (*it)->FileName()}));
      }
      ++it;
    }
    fFileList.insert(it, std::move(stream));
  }
  fCurrentFile = fFileList.empty() ? nullptr : fFileList.back().get();
}

TORBRawFiles::~TORBRawFiles() = default;

// The sample size alone picks the stream class: 4 bytes gives TORBDWFileStream, anything else
// TORBSmallFileStream. The static_casts in TORBSampleRawFiles rely on this choice.
std::unique_ptr<TORBRawFileStream> TORBRawFiles::OpenStream(const std::string& FileName, TRawFileOpen Mode) const {
  if (TORBRawFileStream::GetHeaderBySignal(fSignalType).SampleSize == 4)
    return std::make_unique<TORBDWFileStream>(FileName, Mode);
  return std::make_unique<TORBSmallFileStream>(FileName, Mode);
}

TORBRawFileStream& TORBRawFiles::GetFile(int Index) const {
  if (Index < 0 || Index >= FilesCount()) ThrowIndexError<ERawFileError>("FileList", Index);
  return *fFileList[static_cast<std::size_t>(Index)];
}

std::int64_t TORBRawFiles::SampleCount() const { return fileio::SumOverParts(fFileList, &TORBRawFileStream::SampleCount); }

std::int64_t TORBRawFiles::CadrCount() const { return fileio::SumOverParts(fFileList, &TORBRawFileStream::CadrCount); }

std::int64_t TORBRawFiles::Size() const { return fileio::SumOverParts(fFileList, &TORBRawFileStream::Size); }

TORBRawFileHeader TORBRawFiles::Header() const {
  return fFileList.empty() ? EmptyRawHeader() : fFileList.back()->Header();
}

// An empty set gives 0, so the first NewFragment gets number 1.
std::uint32_t TORBRawFiles::LastFragment() const {
  return fFileList.empty() ? 0 : fFileList.back()->CurrentHeader().FragmentNumber;
}

// The field is passed along with the open parts because NewFile hands it to files created later;
// SetCalibrFactor works the same way.
void TORBRawFiles::SetFlushTimeMS(int Value) {
  SetOnAllParts(fFlushTimeMS, Value, fFileList, &TORBRawFileStream::SetFlushTimeMS);
}

void TORBRawFiles::SetCalibrFactor(double Value) {
  SetOnAllParts(fCalibrFactor, Value, fFileList, &TORBRawFileStream::SetCalibrFactor);
}

// Zero, a negative value or one above the limit becomes the limit itself: 3000000000 on a 2 GiB
// file system gives 2147483648. Existing parts are not split; the value matters when
// FileForSamples next checks for room.
void TORBRawFiles::SetFilePartSize(std::int64_t Value) {
  if (Value <= 0 || Value > fMaxFileSize) Value = fMaxFileSize;
  fFilePartSize = Value;
}

std::uint32_t TORBRawFiles::SampleSize() const { return TORBRawFileStream::GetHeaderBySignal(fSignalType).SampleSize; }

// Progress through the whole set: the sizes of the parts before the current one plus the position
// in it, over the total. With parts of 100 and 300 and the second at position 100, (100 + 100) /
// 400 gives 50.
int TORBRawFiles::Percent() const {
  if (!fCurrentFile) return 0;
  std::int64_t before = 0;
  bool found = false;
  for (const auto& f : fFileList) {
    if (f.get() == fCurrentFile) {
      found = true;
      break;
    }
    before += f->Size();
  }
  const std::int64_t size = Size();
  // An empty total would divide by zero, so it reports 0.
  if (!found || size <= 0) return 0;
  return static_cast<int>(
      RoundHalfEven(static_cast<double>(before + fCurrentFile->Position()) / static_cast<double>(size) * 100.0));
}

void TORBRawFiles::NewFragment(const std::string& FragmentName) {
  // The name is kept in the field because later parts of the same fragment, started by
  // FileForSamples, are named from it too.
  fFragmentName = FragmentName.empty() ? FormatDateTime("yyyy.mm.dd hh-nn", Clock ? Clock() : Now()) : FragmentName;
  NewFile(1);
}

// FragmentStep is 1 to begin a fragment and 0 to continue one in another part: after fragment 2
// they give 3 and 2. The file number grows in both cases.
void TORBRawFiles::NewFile(std::uint32_t FragmentStep) {
  if (fCurrentFile) fCurrentFile->Flush();
  const std::uint32_t fragment = LastFragment() + FragmentStep;
  const std::uint32_t number = static_cast<std::uint32_t>(FilesCount() + 1);
  const std::string base = JoinPath(fTripDir, FormatPoint("%S (%.4d)", {fFragmentName, number}));
  // A name that is taken (by another capture of the same minute, or by
  // anything else) is never opened: the file gets "(1)", "(2)", … instead.
  std::unique_ptr<TORBRawFileStream> stream;
  // The loop ends only when a file has really been created. Creating is itself the test for a free
  // name, so there is no gap between checking and opening; errors other than an existing file
  // leave the method before the list has changed.
  for (int n = 0; !stream; ++n) {
    const std::string name = base + (n == 0 ? std::string() : "(" + std::to_string(n) + ")") + "." + fFileExt;
    try {
      stream = OpenStream(name, TRawFileOpen::CreateNew);
    } catch (const ERawFileExistsError&) {
    }
  }
  stream->SetTripInfo(fTripGUID, fragment, number);
  stream->SetCalibrFactor(fCalibrFactor);
  stream->SetFlushTimeMS(fFlushTimeMS);
  // The raw pointer is taken before the move, which empties stream; the object itself stays where
  // it is. Appending keeps the newest part last, where FileForSamples looks for it.
  fCurrentFile = stream.get();
  fFileList.push_back(std::move(stream));
}

TORBRawFileStream* TORBRawFiles::FileForSamples(std::int64_t Samples) {
  // Reading may have made an earlier part current, so writing first returns to the last one.
  fCurrentFile = fFileList.empty() ? nullptr : fFileList.back().get();
  if (!fCurrentFile) return nullptr;
  // A block is never split between parts. With a part size of 1000, a file of 992 bytes and 4-byte
  // samples, 2 samples fit exactly and 3 start a new part of the same fragment.
  if (fCurrentFile->Size() + Samples * static_cast<std::int64_t>(SampleSize()) > fFilePartSize) NewFile(0);
  return fCurrentFile;
}

void TORBRawFiles::FindCadrPlace(std::int64_t ContinueIndex, int& FileIndex, std::int64_t& aCadrIndex) const {
  const auto cadrsOf = [this](std::size_t i) { return fFileList[i]->CadrCount(); };
  // An index equal to the total is already past the last frame and is refused.
  if (ContinueIndex >= CadrCount() || !LocateInParts(fFileList.size(), cadrsOf, ContinueIndex, FileIndex, aCadrIndex)) {
    throw ERawFileError("неверный индекс кадра");
  }
}

void TORBRawFiles::FindCadrPlace(std::int64_t ContinueIndex, std::string& FileName, std::int64_t& aCadrIndex) const {
  int fi = -1;
  // Cleared first, so the caller is left with an empty name if the index is refused.
  FileName.clear();
  FindCadrPlace(ContinueIndex, fi, aCadrIndex);
  FileName = fFileList[static_cast<std::size_t>(fi)]->FileName();
}

// Turns a frame of one part into a frame of the set: with parts of 100 and 50 frames, frame 20 of
// file 1 is 120. Neither index is checked; a FileIndex past the end adds up all parts.
std::int64_t TORBRawFiles::FindCadrIndex(std::int64_t FileIndex, std::int64_t aCadrIndex) const {
  std::int64_t before = 0;
  for (std::int64_t i = 0; i < FileIndex && i < FilesCount(); ++i) before += fFileList[static_cast<std::size_t>(i)]->CadrCount();
  return before + aCadrIndex;
}

std::int64_t TORBRawFiles::FindCadrIndex(const std::string& FileName, std::int64_t aCadrIndex) const {
  const int i = IndexOfName(FileName);
  return i < 0 ? -1 : FindCadrIndex(i, aCadrIndex);
}

int TORBRawFiles::IndexOfName(const std::string& FileName) const {
  for (std::size_t i = 0; i < fFileList.size(); ++i) {
    if (fFileList[i]->FileName() == FileName) return static_cast<int>(i);
  }
  return -1;
}

void TORBRawFiles::RefreshPauses() {
  for (auto& f : fFileList) f->RefreshPauses();
}

// The part found becomes current, so Percent follows the reading. An index out of range throws, so
// the result is never null.
TORBRawFileStream* TORBRawFiles::FileForRead(std::int64_t ContinueIndex, std::int64_t& CadrIndex) {
  int fi = -1;
  FindCadrPlace(ContinueIndex, fi, CadrIndex);
  fCurrentFile = fFileList[static_cast<std::size_t>(fi)].get();
  return fCurrentFile;
}

// The sample rate of the last part is used for the whole set.
std::int64_t TORBRawFiles::FrameOfTime(TDateTime Time) const {
  if (fFileList.empty()) throw ERawFileError("нет файлов с данными");
  return TORBRawFileStream::FrameOfTime(fFileList.back()->SampleRate(), Time);
}

// ---------------------------------------------------------------------------

template <class Stream>
void TORBSampleRawFiles<Stream>::AddBlock(std::span<const typename Stream::Sample> Data) {
  // Before the first fragment there is no file and the block is ignored. The cast is unchecked, so
  // Stream must be the class OpenStream makes for this signal type.
  if (auto* f = FileForSamples(static_cast<std::int64_t>(Data.size()))) static_cast<Stream*>(f)->AddBlock(Data);
}

template <class Stream>
void TORBSampleRawFiles<Stream>::AddSample(typename Stream::Word Value) {
  if (auto* f = FileForSamples(1)) static_cast<Stream*>(f)->AddSample(Value);
}

template <class Stream>
int TORBSampleRawFiles<Stream>::ReadBlock(std::span<typename Stream::Word> Data, std::int64_t ContinueIndex) {
  std::int64_t cadr = 0;
  return static_cast<Stream*>(FileForRead(ContinueIndex, cadr))->ReadBlock(Data, cadr);
}

template <class Stream>
int TORBSampleRawFiles<Stream>::ReadBlockByTime(std::span<typename Stream::Word> Data, TDateTime Time) {
  return ReadBlock(Data, FrameOfTime(Time));
}

// The template bodies live in this source file, so other sources can link only against the two
// instantiations made here.
template class TORBSampleRawFiles<TORBDWFileStream>;
template class TORBSampleRawFiles<TORBSmallFileStream>;

}  // namespace orb
