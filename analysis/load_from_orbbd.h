// The trip loader: opens a recorded trip directory (recording files,
// markers, the session route or an empty route), builds the route entries,
// runs the position model and the analysis detectors over every data block
// and fills the trip record (TInfoDB), then binds the points to the entries
// and runs the fault search.
//
//   TInfoDB trip;  OpenTripFolder(trip, dir);   // paths, session repaired
//   TStreamORBBD loader(trip, settings, &host);
//   if (!loader.Cancelled()) loader.Execute(false);
//
// Progress, cancel and what the main window shows go through ILoaderHost
// (the viewer shows them; tests and orbtrip-dump script them). Everything
// runs on the caller's thread but the reading of the entries' blocks, which
// a thread of the loader's own does ahead of them, and the tonal trackers,
// which another runs behind them; the host's CancelRequested is asked
// between entries and blocks.
//
// Damaged trips load as far as they can: a file the set could not read, an
// entry that failed, a route that could not be built are written to the
// program log through the host (Log) and kept in Notes().
#pragma once

#include <cstdint>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/als.h"
#include "analysis/als_en.h"
#include "analysis/detect_fail.h"
#include "analysis/large_pages.h"
#include "analysis/magnet.h"
#include "analysis/resources_bd.h"
#include "analysis/saut_rdr.h"
#include "analysis/work_stage.h"
#include "analysis/write_log.h"
#include "branches/branch_lines_catalogue.h"
#include "branches/branch_lines_drawer.h"
#include "links/orb_file.h"
#include "links/orb_file_read_ahead.h"
#include "processing/branch_drawer_route.h"
#include "processing/joints.h"
#include "processing/rail_wagon.h"
#include "processing/tonal.h"

namespace orb::analysis {

// What the loader asks of the program that runs it.
class ILoaderHost {
 public:
  virtual ~ILoaderHost() = default;
  // Progress 0..100 with a text (empty: keep the last text).
  virtual void Progress(const std::string& /*Text*/, int /*Position*/) {}
  virtual void ResetProgress() {}
  // True once the user asked to stop loading.
  virtual bool CancelRequested() { return false; }
  // A line for the program log.
  virtual void Log(const std::string& /*Line*/) {}
  // The coil set the loader chose (0, 1): the viewer presses its button.
  virtual void SetCoilSetButton(int /*CoilSet*/) {}
  // "Параметры сигнала АЛС-ЕН (<line type>)".
  virtual void SetENHeader(const std::string& /*Caption*/) {}
  // The markers were loaded: the viewer refills its grid.
  virtual void FillMarkersGrid() {}
};

// The viewer's settings the loader reads.
struct TLoaderSettings {
  bool UseFileMapping = false;
  bool UseBlocksCache = false;
  std::int32_t TypeALS_EN = 0;  // line type of the ALS-EN code table
  TFaultLimits Limits;          // Limits.TypeWagon: the viewer's wagon kind ([Modes] TypeWagon)
  // [Sound]: the markers' voice clips.
  bool UseDirectSound = true;
  int InputDevice = 0, OutputDevice = 0;  // a negative index counts as 0
  int InputLevel = 100, OutputLevel = 100;
  bool WriteLoadLog = WriteLogEnabled;
  std::string LoadLogFolder;    // empty: beside the program
  bool ReadOnly = false;        // nothing is written into the trip folder (markers)
};

// Fills the trip record's paths for a trip folder: PathFile, and the
// session file (SnFileName, SessName). A folder without a session file gets
// it back from its backup or rebuilt from its result files first; without
// one the trip loads on an empty route. A folder that cannot be written
// (read-only media, a full disk, or ReadOnly asked) is never written: its
// session is repaired in a copy under the user's cache ($XDG_CACHE_HOME or
// ~/.cache, orb/trips/), whose full name SnFileName then holds; the load log
// says so. A session file that lacks results saved beside it is rebuilt in
// that copy too, whatever the folder: an existing session file is never
// written over by reading the trip.
void OpenTripFolder(TInfoDB& Trip, const std::string& Folder, bool ReadOnly = false);
// Whether this process may write into the trip folder.
bool TripFolderWritable(const std::string& Folder);
// The session file the loader reads for the trip record (SnFileName in
// PathFile, or as it is when it is a full name); empty without one.
std::string SessionFileOf(const TInfoDB& Trip);
// The last item of a session that the terminal opened on the object the car
// approached and never finished: no block number and no end count yet. The
// loader reads it to the recording's end.
bool OpenStretch(const TBranchLine& Session, int r);

// The per-circuit records of a session before its trip is loaded (the
// trip-open form's preview): one NumObj and ArrObj element per block result
// of the session, in its order, filled as the loader fills them, and the
// districts built from them.
void FillTripObjects(TInfoDB& Trip, const TBranchLine& Session);

// A file name as stored in the trip's records (perhaps with a Windows
// folder) without its folder and extension.
std::string StoredFileStem(const std::string& FileName);

// The recording files of one capture follow each other without a gap in the
// recording (files A < B of the set).
bool SameCapture(const TORBFiles& Files, int A, int B);
// The first file of the capture file Index belongs to.
int FirstFileOfCapture(const TORBFiles& Files, int Index);
// The file of Index's capture where the odometer count lies: Index, or one
// before it that reached the count (a result names the file current when it
// was saved, a later one when the link broke meanwhile).
int FileOfCount(TORBFiles& Files, int Index, std::uint32_t Count);

// The caption of the ALS-EN parameters for a line type (0..2, other:
// "неизвестный тип").
std::string ENHeaderCaption(std::int32_t TypeALS_EN);

// A SAUT point as its file holds it, with the currents and signals
// recalibrated by the trip's altitude factors when the file carries its
// calibration (an information part longer than 136 bytes).
TSAUT SAUTPointOfFile(const TSAUTPointFile& File, const TAltitudeSignal& AltitudeFactors);

// The start time of a route item from its text: a date and time, or the
// time alone ("hh:nn[:ss]") taken on the day of Day. False for another text.
bool ItemStartTime(const std::string& Text, TDateTime Day, TDateTime& Result);

// The position model's distance per count set to a stretch's own (a route
// entry's ДистНаИмп), from the factor it computed; a value not above 0 keeps
// the computed one.
void UseDistancePerCount(TRailWagon& Wagon, double Ks);

// The wagon kind of a settings block: 0..3 and 100 as they are, else 1.
std::uint32_t NormalisedWagonKind(std::uint32_t TypeWagon);
// Round(MainLen / 2) (halves to even) kept within 10..200.
std::int32_t DecimKoeffDMPOfLength(double MainLen);

class TStreamORBBD {
 public:
  // Opens the trip of Trip.PathFile; SessionBranch: the trip-open form's
  // session line (null: the session file Trip.SnFileName is read when it
  // exists). Cancelled() tells whether the user stopped it.
  TStreamORBBD(TInfoDB& Trip, const TLoaderSettings& Settings, ILoaderHost* Host = nullptr,
               const TBranchLine* SessionBranch = nullptr);
  ~TStreamORBBD();
  TStreamORBBD(const TStreamORBBD&) = delete;
  TStreamORBBD& operator=(const TStreamORBBD&) = delete;

  // Loads every entry, binds the points and runs the fault search. Nothing
  // when the constructor was cancelled.
  void Execute(bool OnlyChangeChannel);
  // The trip record the loaded trip was moved into (the loader reads and
  // writes that one from now on; its route readers go with it).
  void Rebind(TInfoDB& Trip) {
    fTrip = &Trip;
    fRouteLink.Trip = &Trip;
  }
  // The fault search again (after the limits changed): the same result for
  // the same limits, however often it runs.
  void UpdateRCFailAndAVG();
  // The limits the next fault search uses (the viewer's options changed).
  void SetFaultLimits(const TFaultLimits& Limits) { fSettings.Limits = Limits; }
  void CalcMainALSNColors();

  // The filtered ALSN signal of the six blocks ending at the position's
  // block (1500 values per block read); empty for a bad position.
  std::vector<double> ReadBlock(const TNumberRecord& NumRec);
  // The raw samples of the same window, 12000 per block; Buf grows to hold
  // them.
  std::vector<double> ReadBlockBPF(const TNumberRecord& NumRec);

  int Channel() const { return fChannel; }
  void SetChannel(int Value);
  bool Cancelled() const { return fCancelled; }
  int DataCount() const { return fDataCount; }
  tDir Direction() const { return fDirection; }
  double BeginDistance() const { return fBeginDistance; }
  double EndDistance() const { return fEndDistance; }
  // Reset to 0 when a load starts; the load sets no other value (the
  // trip's times count from its files' start time).
  TDateTime BeginTime() const { return fBeginTime; }
  TDateTime EndTime() const { return fEndTime; }
  double MaxCurrALSN() const { return fMaxCurrALSN; }
  double MaxCurrALSEN() const { return fMaxCurrALSEN; }
  double MaxSpeed() const { return fMaxSpeed; }  // m/s
  // The calibration factor of the last ALSN point loaded.
  float KcalALSN() const { return fKcalALSN; }
  // True once the loader is made: its constructor opened the trip's files.
  bool RawFileExists() const { return fRawFileExists; }
  // The first odometer count of block 0 of the named file; 0 when unknown.
  std::uint32_t GetFirstORBSample(const std::string& ORBFileName);

  // The trip settings, the analysis-wide wagon kind (the viewer keeps it as
  // [Viewer] SelectStenvar) and the altitude factors.
  const TMainSet& MainSet() const { return fMainSet; }
  std::uint32_t AnalysisWagonKind() const { return fMainSet.TypeVagon; }
  const TAltitudeSignal& AltitudeFactors() const { return fMainSet.AltitudeParams.Koef; }

  // The program-wide objects of the load.
  TORBFiles* Files() const { return fFiles.get(); }
  TRailWagon* Wagon() const { return fWagon.get(); }
  TORBBranches& Branches() { return *fBranches; }
  TORBBranchDrawer& Drawer() { return *fDrawer; }
  TALSENDetector* ALSENDetector() const { return fALSEN.get(); }
  TDMPDetector* DMPDetector() const { return fDMP.get(); }

  // What went wrong while loading (also written to the program log).
  const std::vector<std::string>& Notes() const { return fNotes; }

 private:
  void Note(const std::string& Line);
  void Log(const std::string& Line);
  bool CancelRequested();
  void ShowProgress(const std::string& Text, long long Total, long long Current);
  void SetUpWagon();
  void SetUpRoute(const TBranchLine* SessionBranch);
  void BuildEntries();
  void SetUpDetectors();
  void Calibrate();
  bool EntryBlocks(int i, std::int64_t& First, std::int64_t& Last) const;
  void StartReadAhead();
  void PlanRoom();
  const TORBDataBlockTm& EntryBlock(int i, std::int64_t k);
  void LoadEntry(int i);
  void AddGapPoints(int i);
  void DecodeALS(std::int64_t k, const TORBDataBlockTm& Block);
  const TDecodeEN& CodeTexts(std::int32_t Code, TALSENTable Table);
  void CollectTonal();
  void StartTonalStage();
  void PutTonal(const TORBDataBlock& Block, int Entry);
  void CollectMagnet();
  void CalcRealLengths();
  void BindTGToRCs();
  // The trip's SAUT files, read on a thread of their own while the blocks
  // load (StartSAUTFiles), and the points made of them (LoadSAUTPoints: the
  // files read here when they were not read ahead).
  void StartSAUTFiles();
  void LoadSAUTPoints();
  void PlaceSAUTPointsAtStations();
  std::string OrdText(double Ordinate, const char* Kind) const;
  TBranchLine* Branch() const;
  bool EmptyRoute() const;

  TInfoDB* fTrip;
  TLoaderSettings fSettings;
  // Unbinds the trip record's route ordinates from this loader when it goes
  // (also when its constructor fails).
  struct TRouteLink {
    TInfoDB* Trip = nullptr;
    TRouteLink() = default;
    TRouteLink(const TRouteLink&) = delete;
    TRouteLink& operator=(const TRouteLink&) = delete;
    ~TRouteLink();
  };
  TRouteLink fRouteLink;
  ILoaderHost* fHost;
  ILoaderHost fNoHost;

  std::unique_ptr<TORBFiles> fFiles;
  std::unique_ptr<TORBBranches> fBranches;
  std::unique_ptr<TORBBranchDrawer> fDrawer;
  std::unique_ptr<TBranchDrawerRoute> fRoute;
  std::unique_ptr<TRailWagon> fWagon;
  std::unique_ptr<cWRLog> fLog;
  std::unique_ptr<TDMPDetector> fDMP;
  std::unique_ptr<TTonalDetector> fTonal;
  std::unique_ptr<TALSNDetector> fALSN;
  std::unique_ptr<TALSENDetector> fALSEN;
  std::unique_ptr<TGEODetector> fGEO;
  std::unique_ptr<TORBDataBlockTm> fBlock;
  // While the entries load: their blocks read ahead, and each entry's range
  // among them (-1: none).
  std::unique_ptr<TORBBlockReadAhead> fReadAhead;
  // While the entries load: the lists' room mapped in ahead of the loop.
  std::unique_ptr<TPageMapper> fPages;
  std::future<std::unique_ptr<c_SautFinder>> fSautFiles;
  // While the entries load: the tonal trackers run on a stage of their own,
  // each block's tonal results at their places taken when the block was
  // read. Null: they run here. The stage runs on from one entry to the
  // next: it is waited for where the trip's tonal records are written
  // here too (an entry without blocks) and once the entries are loaded.
  struct TTonalBlock {
    TTonalFrame Frame;
    std::optional<TSubSamplePlaces> Places;
    int Entry = -1;
  };
  std::unique_ptr<TWorkStage<TTonalBlock>> fTonalStage;
  // The stage's failures since it was last waited for, each with its entry
  // (the rest of an entry's blocks are passed over after it failed), and
  // the entry that failed last (the stage's own while it runs).
  struct TTonalFailure {
    int Entry;
    std::exception_ptr Error;
  };
  std::vector<TTonalFailure> fTonalFailures;
  int fTonalFailedEntry = -1;
  // Waits until the stage has worked every block given to it, and notes
  // each failure as the failure of its entry (but Skip's, an entry that
  // failed here: that failure is the entry's).
  void DrainTonal(int Skip = -1);
  std::vector<std::int64_t> fEntryRange;
  // Blocks the entries read, those read so far, and when the lists' room is
  // next planned (PlanRoom).
  static constexpr std::int64_t kFirstRoomPlan = 512;
  std::int64_t fBlocksToLoad = 0, fBlocksLoaded = 0, fNextRoomPlan = kFirstRoomPlan;

  TMainSet fMainSet;
  TORBExtraHeaderBlock fExtraHeader;
  std::vector<TALSENPoint> fALSENList;
  // The ALS-EN codes' texts met so far (codes -2 .. 255) in the code table
  // fCodeTextsTable, and the last text of a code outside them.
  std::vector<std::optional<TDecodeEN>> fCodeTexts;
  TALSENTable fCodeTextsTable{};
  TDecodeEN fOddCodeTexts;
  TFaultBase fFaultBase;
  std::vector<std::string> fNotes;
  bool fCancelled = false;
  bool fOnlyChangeChannel = false;
  int fChannel = 0;
  tDir fDirection = mInc;
  int fDataCount = 0;
  double fBeginDistance = 0, fEndDistance = 0;
  TDateTime fBeginTime = 0, fEndTime = 0;
  double fMaxCurrALSN = 0, fMaxCurrALSEN = 0, fMaxSpeed = 0;
  float fKcalALSN = 0;
  bool fRawFileExists = false;
  bool fNewMarkerStyle = false;
  bool fHaveDataPoint = false;
  TDataPoint fLastDataPoint;
  std::int32_t fDecimKoeffDMP = 10;
};

}  // namespace orb::analysis
