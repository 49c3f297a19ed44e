// Recording files of a trip: one file (TORBFileStream), the mapped view that
// the files of a set share (TORBFileMapView) and all files of a trip
// directory as one sequence of data blocks (TORBFiles). The records are in
// links/orb_file_records.h; the terminal's writer in links/orb_file_writer.h.
//
// Reading is done with pread (or through the shared mapping when asked for):
// a block goes from the file straight into the caller's TORBDataBlock, whose
// parts the processors take by reference:
//
//   TORBDataBlockTm b;  files.GetBlock(i, b);
//   proc.PutData(b.Data.DSP_Part, b.Data.SYN_Part, b.Data.GEO_Part);
//
// Files are opened read-only unless the caller asks to write. A file whose
// tail was not completely written (power loss) reads up to its last whole
// block; Note() says what was left out.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "links/orb_file_io.h"
#include "links/orb_file_records.h"
#include "platform/counter.h"

namespace orb {

class TORBFileStream;

// Indexing progress of one file (0..100); setting Cancel stops the indexing.
using TORBProgressProc = std::function<void(TORBFileStream& Sender, int Progress, bool& Cancel)>;
// Called for each data block a copy appends, before it is written.
using TORBFilterProc = std::function<void(TORBDataBlock& Block)>;
// Called after each data block a copy appended; BreakCopy ends the copy.
using TAddBlockProc = std::function<void(bool& BreakCopy)>;
// Progress of a set: an operation text and its percentage.
using TProgressOperationProc = std::function<void(const std::string& Operation, int Progress, bool& Cancel)>;

struct TCacheParams {
  std::int64_t CacheIndex = -1;  // first cached block, -1 when empty
  std::int64_t CacheSize = 0;    // cached blocks
};

struct TMapParams {
  int MapHandle = -1;  // the file's descriptor
  std::int64_t BeginPosition = 0;
  std::int64_t EndPosition = 0;
  std::int64_t FileSize = 0;
};

// One mapped window of at most WindowSize bytes of one file, moved on demand.
// Shared by the files of a set; not thread-safe.
class TORBFileMapView {
 public:
  static constexpr std::int64_t kDefaultWindow = 524288000;  // 500 MiB

  explicit TORBFileMapView(std::int64_t WindowSize = kDefaultWindow);
  ~TORBFileMapView();
  TORBFileMapView(const TORBFileMapView&) = delete;
  TORBFileMapView& operator=(const TORBFileMapView&) = delete;

  // Address of file position BeginPosition; the view is kept when it holds
  // BeginPosition..EndPosition of the same file, else moved: the whole file
  // when it fits the window, the window ending at the file's end when the
  // request lies in the last window, else the window starting at
  // BeginPosition rounded down to the page size.
  const std::uint8_t* GetMapAddr(const TMapParams& aMapParams);
  // Drops the view when it belongs to this descriptor (the file is closing).
  void Forget(int MapHandle);

  bool Mapped() const { return fMapPointer != nullptr; }
  std::int64_t MapOffset() const { return fMapOffset; }
  std::int64_t MapSize() const { return fMapSize; }
  std::int64_t WindowSize() const { return fWindow; }

 private:
  void Unmap();

  TMapParams fMapParams;
  void* fMapPointer = nullptr;
  std::int64_t fMapOffset = 0;
  std::int64_t fMapSize = 0;
  std::int64_t fWindow;
};

// One recording file.
class TORBFileStream {
 public:
  static constexpr int kCacheBlocks = 100;

  // Opens an existing file. It is opened read-only unless aForWriting asks
  // for writing; a file that cannot be written (or is being written by
  // another program) is then opened read-only with WriteMode false.
  explicit TORBFileStream(const std::string& FileName, bool aMapping = false, TORBFileMapView* aMapView = nullptr,
                          bool aCacheBlocks = false, TORBProgressProc CIProgressProc = {}, bool aForWriting = false);
  // Creates a new file (an existing one of that name is emptied; a file that
  // another program is writing is refused): header with the given DspVers,
  // HostVers, TermVers and StartOrdin, FileName = the first 31 characters of
  // the name without its directory, StartTime = StartTime or now, Offset 49,
  // the extension's signature and block size; then the extra header.
  TORBFileStream(const std::string& FileName, const TORBHeaderBlock& Header, const TORBExtraHeaderBlock& ExtraHeader,
                 std::optional<TDateTime> StartTime = std::nullopt);
  ~TORBFileStream();
  TORBFileStream(const TORBFileStream&) = delete;
  TORBFileStream& operator=(const TORBFileStream&) = delete;

  const std::string& FileName() const { return fFileName; }
  const TORBHeaderBlock& Header() const { return fHeader; }
  // Rewrites the header; only DspVers, HostVers, TermVers and StartOrdin change.
  void SetHeader(const TORBHeaderBlock& Value);
  const TORBExtraHeaderBlock& ExtraHeader() const { return fExtraHeader; }
  // Rewrites the stored part of the extra header; nothing when Offset is 0.
  void SetExtraHeader(const TORBExtraHeaderBlock& Value);
  std::int64_t BlocksCount() const { return fCount; }
  std::int64_t DataBlocksCount() const { return static_cast<std::int64_t>(fDataIndexes.size()); }
  std::int64_t SetBlocksCount() const { return static_cast<std::int64_t>(fSetIndexes.size()); }
  // Block numbers of the settings blocks, in file order.
  const std::vector<std::int64_t>& SetIndexes() const { return fSetIndexes; }
  // The last settings block of the file; all zeros when it has none.
  TORBSetBlock SetBlock() const;
  std::uint32_t BlockSize() const { return fHeader.BlockSize; }
  bool WriteMode() const { return fWriteMode; }
  bool IgnoreOscillograms() const { return fIgnoreOscillograms; }
  void SetIgnoreOscillograms(bool v) { fIgnoreOscillograms = v; }
  // The file is read through the set's shared mapping.
  bool Mapping() const { return fMapping; }
  bool CacheBlocks() const { return fCacheBlocks; }
  // Turning the cache on empties it; turning it off only stops its use.
  void SetCacheBlocks(bool v);
  const TCacheParams& CacheParams() const { return fCacheParams; }
  int Handle() const { return fFile.Get(); }
  std::int64_t Size() const { return fFileSize; }
  // Indexing was cancelled by the progress handler (the lists are partial).
  bool Cancelled() const { return fCancelled; }
  // What the opening left out of a damaged file (empty when nothing).
  const std::string& Note() const { return fNote; }
  // Blocks passed over at opening because their signature is damaged.
  std::int64_t DamagedBlocks() const { return fDamagedBlocks; }

  TORBFilterProc OnCopyFilter;
  TAddBlockProc OnAddBlock;

  // Appends a block at the end of the last whole block. A write the system
  // refuses (disk full, size limit) raises EORBFileIOError and leaves the file as
  // it was: every block written before stays readable.
  void AddDataBlock(const TORBDataBlock& DataBlock);
  void AddSetBlock(const TORBSetBlock& SetBlock);
  void Flush();

  std::int64_t BlockNumberToOffset(std::int64_t n) const;
  // The block at a file offset (the one that offset falls in).
  std::int64_t BlockOffsetToNumber(std::int64_t o) const;
  static TDateTime DataBlockNumberToTime(std::int64_t k) { return orb::DataBlockNumberToTime(k); }
  static std::int64_t TimeToDataBlockNumber(TDateTime t) { return orb::TimeToDataBlockNumber(t); }

  // Data block Index of this file into Block (a short block expanded, its
  // oscillograms zero; with IgnoreOscillograms they are not read).
  void GetDataBlock(std::int64_t Index, TORBDataBlock& Block);
  // Block n of the file (data or settings) into the 73232 bytes of Block;
  // the kind of the block. A settings block's record is in the first 380
  // bytes (DecodeSetRecord).
  TORBBlockKind ReadBlock(std::int64_t n, TORBDataBlock& Block);
  // Data blocks read in turn without their oscillograms (the trip loader's
  // reading ahead): true when this file reads them so (IgnoreOscillograms
  // on a file of full blocks, neither mapped nor cached; else GetDataBlock
  // serves). ReadDataHead reads the part of data block Index before its
  // oscillograms into Block; ReadDataRest then the rest GetDataBlock reads
  // (raising what GetDataBlock raises), and with the same read the head of
  // data block Index + 1 into Next, when Next is given and that block
  // follows in the file: whether Next got its head.
  bool ReadsInTurn() const { return fIgnoreOscillograms && !fShort && !fMapping && !fCacheBlocks; }
  void ReadDataHead(std::int64_t Index, TORBDataBlock& Block);
  bool ReadDataRest(std::int64_t Index, TORBDataBlock& Block, TORBDataBlock* Next);
  // Where ReadDataRest reads data block Index's rest (the file's descriptor
  // and the offset), and whether data block Index + 1 follows it in the
  // file; false where the file is not read in turn.
  bool RestPlace(std::int64_t Index, int& Fd, std::int64_t& Offset, bool& NextFollows) const;
  // The sample counter of data block Index: read alone once, then kept
  // (blocks already written never change).
  std::uint32_t DataBlockSample(std::int64_t Index);
  // The first data block whose sample counter is at least Sample
  // (DataBlocksCount() when none is).
  std::int64_t FirstDataBlockAtSample(std::uint32_t Sample);

  // Copies blocks BeginBlock..EndBlock of Source (swapped when reversed,
  // clamped to Source's blocks) to the end of this file.
  void CopyFrom(TORBFileStream& Source, std::int64_t BeginBlock, std::int64_t EndBlock);
  // Header, extra header and every block of Source.
  void CopyFromStream(TORBFileStream& Source);
  // Writes blocks BeginBlock..EndBlock into a new file FileName, after this
  // file's header and the last settings block at or before BeginBlock.
  void SaveFragmentAs(std::int64_t BeginBlock, std::int64_t EndBlock, const std::string& FileName);
  template <std::integral I>
  void SaveFragmentAs(I BeginBlock, I EndBlock, const std::string& FileName) {
    SaveFragmentAs(static_cast<std::int64_t>(BeginBlock), static_cast<std::int64_t>(EndBlock), FileName);
  }
  // The same for the data blocks at the two times from the file's start.
  void SaveFragmentAs(TDateTime StartTime, TDateTime EndTime, const std::string& FileName);

 private:
  void CheckExtension();
  void OpenForReading(bool aForWriting);
  void ReadHeaders();
  void BuildIndexes();
  void PassOverCounterJumps();
  void NoteDamaged(const std::vector<std::int64_t>& Blocks, const char* Why);
  void RequireWrite() const;
  void ReadAt(std::int64_t pos, void* dst, std::size_t n) const;
  void ReadInto(std::int64_t n, std::uint8_t* dst, bool full, bool checkSignature);
  void FillCache(std::int64_t n);
  std::uint32_t BlockSignature(std::int64_t n);
  void CheckBlockNumber(std::int64_t n) const;
  void AppendSetRecord(const std::uint8_t* record);

  std::string fFileName;
  fileio::TFileHandle fFile;
  std::int64_t fCount = 0;
  TORBHeaderBlock fHeader;
  TORBExtraHeaderBlock fExtraHeader;
  bool fShort = false;
  std::vector<std::int64_t> fDataIndexes;
  std::vector<std::int64_t> fSetIndexes;
  // The sample counters of the first data blocks, as far as they were asked.
  std::vector<std::uint32_t> fDataSamples;
  // Their running maximum, made once every counter is known (as many values
  // as the counters it was made of).
  std::vector<std::uint32_t> fSampleMax;
  bool fWriteMode = false;
  bool fIgnoreOscillograms = false;
  bool fMapping = false;
  TORBFileMapView* fMapView = nullptr;
  std::int64_t fFileSize = 0;
  bool fCacheBlocks = false;
  TCacheParams fCacheParams;
  std::vector<std::uint8_t> fCache;  // allocated on first use
  TORBProgressProc fOnCIProgress;
  int fProgress = -1;
  bool fCancelled = false;
  std::string fNote;
  std::int64_t fDamagedBlocks = 0;
};

// All recording files of a trip directory (read mode), or the files a
// capture writes into it (create mode).
class TORBFiles {
 public:
  // Read mode (FilesCreate false): opens every ".orb"/".orb0" file of aORBDir
  // (extension in any letter case), read-only, in name order, placed by
  // their start times; gaps between captures are detected. Create mode:
  // creates the directory with its parents; no file is opened.
  TORBFiles(const std::string& aORBDir, bool FilesCreate, bool aMapping = false, bool aCacheBlocks = false,
            TProgressOperationProc CIProgressProc = {});
  ~TORBFiles();
  TORBFiles(const TORBFiles&) = delete;
  TORBFiles& operator=(const TORBFiles&) = delete;

  int FilesCount() const { return static_cast<int>(fFileList.size()); }
  // The file that receives blocks (create mode) or the file opened last.
  TORBFileStream* CurrentFile() const { return fNewFile; }
  TORBFileStream& GetFile(int Index) const;
  TORBSetBlock SetBlock() const;
  TORBHeaderBlock Header() const;
  void SetHeader(const TORBHeaderBlock& Value);
  TORBExtraHeaderBlock ExtraHeader() const;
  void SetExtraHeader(const TORBExtraHeaderBlock& Value);
  std::int64_t DataBlocksCount() const;
  std::int64_t BlocksCount() const;
  double SizeMB() const;
  bool NoTrainInfo() const;
  const std::string& ORBDir() const { return fORBDir; }
  int DataBreaksCount() const { return static_cast<int>(fDataBreaksList.size()); }
  const TDataBreak& GetDataBreak(int Index) const;
  bool IgnoreOscillograms() const { return fIgnoreOscillograms; }
  void SetIgnoreOscillograms(bool v);
  bool CacheBlocks() const { return fCacheBlocks; }
  void SetCacheBlocks(bool v);
  // The files are read through one shared mapping (read mode only).
  bool Mapping() const { return fMapping; }
  // Flush after every Value blocks, then every Value + 1 (0: never).
  int FlushBlocksCount() const { return fFlushBlocksCount; }
  void SetFlushBlocksCount(int Value);
  // True when every file of the set is open for writing.
  bool WriteMode() const;
  bool Cancelled() const { return fCancel; }
  // Files left out or read in part while opening (damaged or cut short).
  const std::vector<std::string>& Notes() const { return fNotes; }

  // Flushes the current file, creates FileName (relative names in the trip
  // directory) and makes it the current file.
  void NewFile(const std::string& FileName, const TORBHeaderBlock& Header, const TORBExtraHeaderBlock& ExtraHeader,
               std::optional<TDateTime> StartTime = std::nullopt);
  // Append to the current file; nothing without one.
  void AddDataBlock(const TORBDataBlock& DataBlock);
  void AddSetBlock(const TORBSetBlock& SetBlock);

  void FindBlockByIndex(std::int64_t Index, int& FileIndex, std::int64_t& BlockNumber) const;
  std::int64_t FindBlockPlace(int FileIndex, std::int64_t BlockNumber) const;
  std::int64_t FindBlockIndex(int FileIndex, std::int64_t BlockNumber) const {
    return FindBlockPlace(FileIndex, BlockNumber);
  }
  // -1 when no file has exactly that name.
  std::int64_t FindBlockIndex(const std::string& FileName, std::int64_t BlockNumber) const;
  // Global index of the file's first data block whose sample counter is at
  // least Sample, else of its last data block; -1 when it has none.
  std::int64_t FindBlockBySample(const std::string& FileName, std::uint32_t Sample);
  int IndexOfName(const std::string& FileName) const;

  void GetBlock(std::int64_t Index, TORBDataBlockTm& Block);
  std::unique_ptr<TORBDataBlockTm> GetBlock(std::int64_t Index);
  // Data block Index into Block as GetBlock reads it, for a reader of the
  // blocks in turn: with HaveHead, Block holds the block's head already
  // (the last call read it into its Next). Next, when given, receives with
  // the same read the head of data block Index + 1 where the files are read
  // without their oscillograms and that block follows in the same file: the
  // result tells whether it did (the next call then passes HaveHead).
  bool GetBlockInTurn(std::int64_t Index, TORBDataBlockTm& Block, bool HaveHead, TORBDataBlockTm* Next);
  // The place of data block Index's rest for a reader of the blocks in turn
  // that reads many at once (TORBFileStream::RestPlace); false where the
  // file holding it is not read in turn.
  bool RestPlace(std::int64_t Index, int& Fd, std::int64_t& Offset, bool& NextFollows) const;
  void GetORBBlocks(std::vector<TORBDataBlockTm>& Blocks, std::int64_t FromIndex, std::int64_t ToIndex);
  void GetORBBlocks(std::vector<TORBDataBlockTm>& Blocks, std::int64_t Index, TDateTime TimeBefore,
                    TDateTime TimeAfter);

 private:
  void OpenDirectory();
  void PlaceFile(std::unique_ptr<TORBFileStream> File);
  void DetectBreaks();
  // Flushes the new file after every fFlushBlocksCount blocks added.
  void CountBlockForFlush();

  std::vector<std::unique_ptr<TORBFileStream>> fFileList;
  bool fCreateMode;
  bool fIgnoreOscillograms = false;
  bool fMapping = false;
  std::unique_ptr<TORBFileMapView> fMapView;
  bool fCacheBlocks;
  TProgressOperationProc fOnCIProgress;
  TORBFileStream* fNewFile = nullptr;
  std::vector<TDataBreak> fDataBreaksList;
  bool fCancel = false;
  int fFlushBlocksCount = 0;
  std::unique_ptr<TCounter> fFlushCounter;
  std::string fORBDir;
  std::vector<std::string> fNotes;
  std::map<std::string, std::string> fCopyNames;  // a copy left out → the file kept in its place
};

}  // namespace orb
