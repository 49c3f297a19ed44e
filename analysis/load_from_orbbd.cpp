#include "analysis/load_from_orbbd.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "database/trip_files.h"
#include "media/orb_markers.h"
#include "model/rail_objects.h"
#include "platform/file_operations.h"
#include "platform/format.h"
#include "processing/alsen_codes.h"
#include "processing/altitude.h"

namespace orb::analysis {

namespace fs = std::filesystem;

namespace {

constexpr int kTonalHz[kTonalCarriers] = {420, 480, 580, 720, 780, 4545, 5000, 5555};

// ReadBlock's two low-pass sections.
constexpr TBiquadCoef kReadBlockSection1{-1.8865454221, 0.8897940001, 0.00081214449217, 0.0016242889843,
                                         0.00081214449217};
constexpr TBiquadCoef kReadBlockSection2{-1.9602311483, 0.963606611, 0.00084386567732, 0.0016877313546,
                                         0.00084386567732};

}  // namespace

std::string ENHeaderCaption(std::int32_t TypeALS_EN) {
  std::string name = "неизвестный тип";
  if (TypeALS_EN >= 0 && TypeALS_EN <= 2) name = ALSENTableName(static_cast<TALSENTable>(TypeALS_EN));
  return "Параметры сигнала АЛС-ЕН (" + name + ")";
}

bool ItemStartTime(const std::string& Text, TDateTime Day, TDateTime& Result) {
  if (TryStrToDateTime(Text, Result, UserFormatSettings())) return true;
  // "hh:nn[:ss]": the time alone, on the day of Day.
  int part[3] = {0, 0, 0}, parts = 0;
  std::size_t i = 0;
  const std::string t = Trim(Text);
  while (i < t.size() && parts < 3) {
    int v = 0, digits = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9' && digits < 3; ++i, ++digits) v = v * 10 + (t[i] - '0');
    if (digits == 0) return false;
    part[parts++] = v;
    if (i < t.size() && t[i] != ':') return false;
    if (i < t.size()) ++i;
  }
  TDateTime time = 0;
  if (i < t.size() || parts < 2 || !TryEncodeTime(part[0], part[1], part[2], 0, time)) return false;
  Result = std::floor(Day) + time;
  return true;
}

void UseDistancePerCount(TRailWagon& Wagon, double Ks) {
  const double current = Wagon.Ks();
  if (Ks <= 0 || current <= 0) return;
  // The factor is the wheel's circumference per count, or the road sensor's
  // resolution: both scale it alike.
  const float wheel = Wagon.DiametrWheel(), road = Wagon.ResolutionRoad();
  Wagon.SetDiametrWheel(static_cast<float>(wheel * (Ks / current)));
  Wagon.SetResolutionRoad(static_cast<float>(road * (Ks / current)));
  Wagon.CalculateDistanceKoeff();
  Wagon.SetDiametrWheel(wheel);
  Wagon.SetResolutionRoad(road);
}

std::uint32_t NormalisedWagonKind(std::uint32_t TypeWagon) { return TypeWagon <= 3 || TypeWagon == 100 ? TypeWagon : 1; }

std::int32_t DecimKoeffDMPOfLength(double MainLen) {
  return static_cast<std::int32_t>(std::clamp<long long>(RoundHalfEven(MainLen / 2), 10, 200));
}

// ---------------------------------------------------------------------------

TStreamORBBD::TStreamORBBD(TInfoDB& Trip, const TLoaderSettings& Settings, ILoaderHost* Host,
                           const TBranchLine* SessionBranch)
    : fTrip(&Trip), fSettings(Settings), fHost(Host ? Host : &fNoHost), fBlock(std::make_unique<TORBDataBlockTm>()) {
  // 1-3. The recording files, read only, without their oscillograms.
  fFiles = std::make_unique<TORBFiles>(fTrip->PathFile, false, fSettings.UseFileMapping, fSettings.UseBlocksCache,
                                       [this](const std::string& Op, int Pos, bool& Cancel) {
                                         fHost->Progress(Op, Pos);
                                         if (fHost->CancelRequested()) Cancel = true;
                                       });
  // The files are indexed: the bar shows that step whole.
  if (!fHost->CancelRequested()) fHost->Progress("", 100);
  if (!fTrip->SessionNote.empty())
    Note(fTrip->SessionNote);
  else if (fs::path(fTrip->SnFileName).is_absolute())
    Note(TripFolderWritable(fTrip->PathFile)
             ? "Сеанс восстановлен в копии " + fTrip->SnFileName
             : "Каталог поездки не записывается: сеанс восстановлен в копии " + fTrip->SnFileName);
  // Files beside the results that are not results (a file manager's copy of
  // one) are no part of the session.
  for (const std::string& n : TTripFiles::StrayResultFiles(fTrip->PathFile))
    Note("Файл " + std::string(TTripFiles::kResultsDirName) + "/" + n + " пропущен: это не имя файла результатов");
  for (const std::string& n : fFiles->Notes()) Note(n);
  if (fFiles->Cancelled() || CancelRequested()) {
    fCancelled = true;
    return;
  }
  fFiles->SetIgnoreOscillograms(true);

  // 4. Markers.
  fNewMarkerStyle = !TORBMarkers::FindMarkersFile(fTrip->PathFile).empty();
  try {
    // Reading the trip writes nothing into it: the table and the clip folder
    // are made when the user stores the first marker.
    fTrip->Markers = std::make_shared<TORBMarkers>(fTrip->PathFile, TSoundWindow{}, nullptr,
                                                  fSettings.ReadOnly || !TripFolderWritable(fTrip->PathFile)
                                                      ? TMarkersAccess::ReadOnly
                                                      : TMarkersAccess::OnFirstMarker);
    // A marker beyond the recorded blocks (an edited table) has no place in
    // the trip (the one after the last block is a marker of the last frame).
    if (fFiles->DataBlocksCount() > 0)
      fTrip->Markers->SkipMarkersOutside(DataBlockNumberToTime(fFiles->DataBlocksCount()));
    for (const std::string& n : fTrip->Markers->Notes()) Note(n);
    fTrip->Markers->SetUseDirectSound(fSettings.UseDirectSound);
    fTrip->Markers->SetInDeviceIndex(static_cast<unsigned>(std::max(fSettings.InputDevice, 0)));
    fTrip->Markers->SetOutDeviceIndex(static_cast<unsigned>(std::max(fSettings.OutputDevice, 0)));
    fTrip->Markers->SetInputLevel(fSettings.InputLevel);
    fTrip->Markers->SetOutputLevel(fSettings.OutputLevel);
  } catch (const std::exception& e) {
    Note(std::string("Метки поездки не открыты: ") + e.what());
  }

  // 5-7. The load log.
  fLog = std::make_unique<cWRLog>("LoadORB", fSettings.WriteLoadLog, fSettings.LoadLogFolder);
  fLog->Writelogfile(DateToStr(Now(), UserFormatSettings()));
  fRawFileExists = true;
  fMaxCurrALSN = 0;
  fMaxSpeed = 0;

  // 8. The position model.
  SetUpWagon();

  // 9-10. The route and its entries.
  fBranches = std::make_unique<TORBBranches>();
  fDrawer = std::make_unique<TORBBranchDrawer>();
  fDrawer->SetBranches(fBranches.get());
  fRoute = std::make_unique<TBranchDrawerRoute>(*fDrawer);
  fWagon->SetRoute(fRoute.get());
  fRouteLink.Trip = fTrip;
  fTrip->DistanceToOrdin = [this](double Distance) { return fDrawer->DistanceToOrdin(Distance); };
  fTrip->DirectByDistance = [this](double Distance) { return fDrawer->GetDirectByDistance(Distance); };
  fTrip->OrdinText = [this](double Ordinate, int OrdinType) {
    return fBranches->StringFromOrdinate(static_cast<float>(Ordinate), static_cast<TOrdinType>(OrdinType), ',');
  };
  try {
    SetUpRoute(SessionBranch);
    Log("Загрузка информации о БУ и РЦ");
    fHost->Progress("Загрузка маршрута ...", 0);
    BuildEntries();
    BuildDistricts(*fTrip);
    BuildBUList(*fTrip);
    if (CancelRequested()) {
      fCancelled = true;
      return;
    }
    if (fTrip->Count > 0) {
      fDirection = fTrip->ArrObj.front().BeginOrdinate > fTrip->ArrObj[static_cast<std::size_t>(fTrip->Count - 1)].EndOrdinate
                       ? mDec
                       : mInc;
      fMainSet.Dir = fDirection;
      fDrawer->SetDistance(fTrip->ArrObj.front().BeginDistance);
    }
  } catch (const std::exception& e) {
    Note(std::string("Error  Ошибка загрузки информации о БУ и РЦ: ") + e.what());
  }
  if (fCancelled) return;

  // 11-18. Coil set and detectors.
  const std::uint32_t wc = fMainSet.SetBlock.SetBlock.WorkChannel;
  fChannel = fMainSet.TypeVagon < 2 ? (wc != 0 ? 1 : 0) : 0;
  fHost->SetCoilSetButton(fChannel);
  SetUpDetectors();
}

TStreamORBBD::~TStreamORBBD() = default;

TStreamORBBD::TRouteLink::~TRouteLink() {
  if (!Trip) return;
  Trip->DistanceToOrdin = nullptr;
  Trip->DirectByDistance = nullptr;
  Trip->OrdinText = nullptr;
}

void TStreamORBBD::Note(const std::string& Line) {
  fNotes.push_back(Line);
  fHost->Log(Line);
}

void TStreamORBBD::Log(const std::string& Line) { fHost->Log(Line); }

bool TStreamORBBD::CancelRequested() { return fHost->CancelRequested(); }

void TStreamORBBD::ShowProgress(const std::string& Text, long long Total, long long Current) {
  const int pos = Total > 0 ? static_cast<int>(Current * 100 / Total) : 0;
  fHost->Progress(Text, pos);
}

TBranchLine* TStreamORBBD::Branch() const { return fBranches ? fBranches->CurrentBranch() : nullptr; }

bool TStreamORBBD::EmptyRoute() const { return fBranches && fBranches->EmptyRouteActive(); }

std::string TStreamORBBD::OrdText(double Ordinate, const char* Kind) const {
  return FormatOrdinateKMPK(Ordinate, "", "", Kind);
}

void TStreamORBBD::SetUpWagon() {
  fMainSet.SetBlock = fFiles->SetBlock();
  const TORBSetBlock_& sb = fMainSet.SetBlock.SetBlock;
  fMainSet.TypeVagon = NormalisedWagonKind(sb.TypeWagon);
  fExtraHeader = fFiles->ExtraHeader();
  fWagon = std::make_unique<TRailWagon>();
  // The ordinate axes serve the terminal's live pages; a loaded trip takes
  // its ordinates from the route drawer where it needs them.
  fWagon->SetCalculateOrdins(false);
  fWagon->SetTypeWagon(static_cast<std::uint8_t>(std::min<std::uint32_t>(fMainSet.TypeVagon, 255)));
  fWagon->SetOffsetKPI(static_cast<float>(sb.OffsetKPI / 1000.0));
  fWagon->SetTypeTrain(fExtraHeader.TypeLocomotiveText());
  fWagon->SetNumTrain(fExtraHeader.NumTrain);
  fWagon->SetDiametrWheel(static_cast<float>(sb.WheelDiametr));
  switch (sb.Num_ES) {
    case 12:
    case 24:
      fWagon->SetNumImpDP(12);
      fWagon->SetSelectChannelsDPS(scFirst);
      break;
    case 84:
      fWagon->SetNumImpDP(42);
      fWagon->SetSelectChannelsDPS(scFirst);
      break;
    default:
      fWagon->SetNumImpDP(42);
      fWagon->SetSelectChannelsDPS(scAll);
  }
  fWagon->SetResolutionRoad(static_cast<float>(sb.ResolutionStenvar));
  const TORBHeaderBlock header = fFiles->FilesCount() > 0 ? fFiles->GetFile(0).Header() : TORBHeaderBlock{};
  const TORBHeaderBlock last = fFiles->FilesCount() > 0 ? fFiles->Header() : TORBHeaderBlock{};
  fDirection = last.TermVers > 16779001u ? (sb.Direction < 0 ? mDec : mInc) : mInc;
  fMainSet.Dir = fDirection;
  Log("  DeltaAntenna: " + FloatToStr(sb.OffsetKPI, UserFormatSettings()));
  fMainSet.StartTime = header.StartTime;
  TAltitude& alt = fMainSet.AltitudeParams;
  alt.ValueRight = fExtraHeader.AltitudeRight;
  alt.ValueLeft = fExtraHeader.AltitudeLeft != 0 ? fExtraHeader.AltitudeLeft : fExtraHeader.AltitudeRight;
  alt.ValueMean = (alt.ValueRight + alt.ValueLeft) / 2;
  alt.Enabled = fMainSet.TypeVagon >= 2 && alt.ValueMean > 0;
  const auto antenna = static_cast<TTypeAntenna>(std::min<std::uint32_t>(sb.TypeAntenna, taALA2));
  CalcAltitudeCoeffs(ssRels, antenna, alt);
  fWagon->CalculateDistanceKoeff();
}

// ---------------------------------------------------------------------------
// Detectors.

void TStreamORBBD::SetUpDetectors() {
  fDMP = std::make_unique<TDMPDetector>();
  fDMP->SetKoefDMPGs(static_cast<float>(fMainSet.SetBlock.SetBlock.CalibrCoeff_DMP[0][0]));
  if (fDMP->KoefDMPGs() == 0) fDMP->SetKoefDMPGs(0.024420025f);
  fDecimKoeffDMP = DecimKoeffDMPOfLength(fDrawer->MainLen());
  fDMP->SetDecimKoeff(fDecimKoeffDMP);
  fDMP->RailWagon = fWagon.get();
  fTonal = std::make_unique<TTonalDetector>();
  fTonal->SetWorkChannel(static_cast<TPK>(fChannel));
  fTonal->SetRailWagon(fWagon.get());
  fALSN = std::make_unique<TALSNDetector>();
  fALSN->RailWagon = fWagon.get();
  fALSN->WorkChannel = static_cast<TPK>(fChannel);
  fALSEN = std::make_unique<TALSENDetector>();
  fALSEN->RailWagon = fWagon.get();
  fALSEN->WorkChannel = static_cast<TPK>(fChannel);
  if (fSettings.TypeALS_EN >= 0 && fSettings.TypeALS_EN <= 2) {
    fALSEN->SetTableIndex(static_cast<TALSENTable>(fSettings.TypeALS_EN));
  }
  fHost->SetENHeader(ENHeaderCaption(fSettings.TypeALS_EN));
  fGEO = std::make_unique<TGEODetector>();
  Calibrate();
}

void TStreamORBBD::Calibrate() {
  const auto& c = fMainSet.SetBlock.SetBlock.CalibrCoeff;  // [set][12]
  const auto& k = fMainSet.AltitudeParams.Koef;
  if (fALSN) {
    for (int s = 0; s < kCoils; ++s) {
      for (int n = 0; n < 3; ++n) fALSN->Channel(static_cast<TPK>(s), n).Koeff = c[s][n] * k[static_cast<std::size_t>(n)];
    }
    fALSEN->Channel(PK1).Koeff = c[0][3] * k[3];
    fALSEN->Channel(PK2).Koeff = c[1][3] * k[3];
  }
  if (fTonal) {
    for (int i = 0; i < kTonalCarriers; ++i) {
      TTRC& t = fTonal->GetTRC(static_cast<TTonalFreq>(i));
      t.SetKoeffPK1(c[0][4 + i] * k[static_cast<std::size_t>(4 + i)]);
      t.SetKoeffPK2(c[1][4 + i] * k[static_cast<std::size_t>(4 + i)]);
    }
  }
}

void TStreamORBBD::SetChannel(int Value) {
  fChannel = Value != 0 ? 1 : 0;
  if (fTonal) fTonal->SetWorkChannel(static_cast<TPK>(fChannel));
  if (fALSN) fALSN->WorkChannel = static_cast<TPK>(fChannel);
  if (fALSEN) fALSEN->WorkChannel = static_cast<TPK>(fChannel);
}

// ---------------------------------------------------------------------------
// Loading.

void TStreamORBBD::Execute(bool OnlyChangeChannel) {
  if (fCancelled || !fALSN) return;  // a cancelled opening has no detectors
  if (fTrip->Count > 0) fDrawer->SetDistance(fTrip->ArrObj.front().BeginDistance);
  fWagon->Reset();
  fWagon->ResetTime();
  fOnlyChangeChannel = OnlyChangeChannel;
  if (OnlyChangeChannel) {
    fDMP->SetDecimKoeff(fDecimKoeffDMP);
    fDMP->Reset();
    // The ALSN channels start again too: a code transmitter kind left from
    // the run before would show a change at the trip's start that the trip
    // does not hold.
    for (int pk = 0; pk < kCoils; ++pk)
      for (int n = 0; n < 3; ++n) fALSN->Channel(static_cast<TPK>(pk), n).Reset();
    SetChannel(fChannel);
  }
  fBeginDistance = fEndDistance = 0;
  fBeginTime = 0;
  fTrip->XAxis.clear();
  ClearDataArrays(*fTrip);
  fHaveDataPoint = false;
  fLastDataPoint = TDataPoint{};
  fLastDataPoint.BlockNumber = -1;
  fALSENList.clear();
  fTrip->TRCArr.Clear();
  // The carriers' currents as the trackers calibrate them: kept as the
  // counts they were calibrated from.
  for (int c = 0; c < kTonalCarriers; ++c)
    fTrip->TRCArr.SetCurrentFactor(c, fTonal->GetTRC(static_cast<TTonalFreq>(c)).KoeffFront());
  fTrip->TG.clear();
  KeepLargeBlocksApart();
  // A block gives a place a sub-sample, and a tonal frame a sub-sample of
  // each carrier at most.
  const auto blocks = static_cast<std::size_t>(std::max<std::int64_t>(fFiles->DataBlocksCount(), 0));
  fTrip->XAxis.reserve(blocks * kSubSamples);
  fTrip->DataPoint.reserve(blocks);
  if (fSettings.Limits.TypeWagon != 100) fTrip->TRCArr.Reserve(blocks * kSubSamples);
  // An ALS-EN point a block at most. The coils' channels keep their last
  // point alone: the trip takes each block's as it is decoded.
  fTrip->ALSEN.reserve(blocks);
  for (const TPK pk : {PK1, PK2}) fALSEN->Channel(pk).KeepPoints = false;
  struct TStopReadAhead {
    std::unique_ptr<TORBBlockReadAhead>& Ahead;
    std::unique_ptr<TPageMapper>& Pages;
    std::unique_ptr<TWorkStage<TTonalBlock>>& Tonal;
    ~TStopReadAhead() {
      Tonal.reset();
      Ahead.reset();
      Pages.reset();
    }
  } stopReadAhead{fReadAhead, fPages, fTonalStage};
  // The entries' blocks are read ahead on a thread of their own while the
  // detectors run; nothing else reads the files until the loop ends. The
  // threads and their rings are made before the room below is mapped in:
  // making them waits for the mapping otherwise.
  StartReadAhead();
  StartTonalStage();
  if (fSettings.Limits.TypeWagon != 100) StartSAUTFiles();
  // The room just reserved is mapped in on a thread of its own while the
  // loop fills it, instead of page by page under the loop.
  fPages = std::make_unique<TPageMapper>();
  for (const auto& [data, bytes] : fTrip->TRCArr.ColumnsRoom()) fPages->Map(data, bytes);
  for (const auto& [data, bytes] : fTrip->XAxis.Room(blocks * kSubSamples)) fPages->Map(data, bytes);
  for (int i = 0; i < fDataCount; ++i) {
    if (CancelRequested()) break;
    Log("Загрузка РЦ номер " + IntToStr(i));
    try {
      // The entry's own distance per count places its points between the
      // entry's measured borders; the computed one serves entries without it.
      fWagon->CalculateDistanceKoeff();
      UseDistancePerCount(*fWagon, fTrip->Data[static_cast<std::size_t>(i)].distPerCount);
      LoadEntry(i);
      Log("Количество точек АЛСН " + IntToStr(static_cast<long long>(fTrip->DataPoint.size())));
    } catch (const std::exception& e) {
      Note("Error  Ошибка загрузки РЦ " + IntToStr(i) + ": " + e.what());
    }
  }
  // Every entry loaded: the bar shows that step whole.
  if (fDataCount > 0 && !CancelRequested()) ShowProgress("", fDataCount, fDataCount);
  DrainTonal();
  fTonalStage.reset();
  fReadAhead.reset();
  fPages.reset();
  fTrip->TRCArr.Compact();
  const std::int64_t n = fFiles->DataBlocksCount();
  fEndTime = n > 0 ? fMainSet.StartTime + DataBlockNumberToTime(n - 1) : 0;

  CalcRealLengths();
  if (fSettings.Limits.TypeWagon != 100) {
    BindTGToRCs();
    try {
      LoadSAUTPoints();
    } catch (const std::exception& e) {
      Note(std::string("Точки САУТ не загружены: ") + e.what());
    }
  }
  BindDataToPoints(*fTrip);
  fFaultBase = TFaultBase::Of(*fTrip);
  try {
    UpdateRCFailAndAVG();
  } catch (const std::exception& e) {
    Note(std::string("Error  Поиск сбоев: ") + e.what());
  }
  fHost->FillMarkersGrid();
  fHost->ResetProgress();
  fOnlyChangeChannel = false;
}

// The block range an entry reads (none for an entry without its blocks,
// First > Last for one whose blocks lie beyond the recording).
bool TStreamORBBD::EntryBlocks(int i, std::int64_t& First, std::int64_t& Last) const {
  const TBlockResultsParams& a = fTrip->ArrObj[static_cast<std::size_t>(i)];
  const TData& d = fTrip->Data[static_cast<std::size_t>(i)];
  if (a.BlockResKey == -1 && a.FullMeasure == 0) return false;
  // Block ranges come from the files: never beyond the trip's blocks.
  First = std::max<std::int64_t>(d.BeginBlockNumber, 0);
  Last = std::min<std::int64_t>(d.EndBlockNumber, fFiles->DataBlocksCount() - 1);
  return First <= Last;
}

void TStreamORBBD::StartReadAhead() {
  fBlocksToLoad = fBlocksLoaded = 0;
  fNextRoomPlan = kFirstRoomPlan;
  std::vector<TORBBlockReadAhead::TRange> ranges;
  fEntryRange.assign(static_cast<std::size_t>(std::max(fDataCount, 0)), -1);
  for (int i = 0; i < fDataCount; ++i) {
    TORBBlockReadAhead::TRange r;
    if (!EntryBlocks(i, r.First, r.Last)) continue;
    fEntryRange[static_cast<std::size_t>(i)] = static_cast<std::int64_t>(ranges.size());
    ranges.push_back(r);
    fBlocksToLoad += r.Last - r.First + 1;
  }
  fReadAhead.reset();
  // A ring of 32 blocks: the reader and the loop wake each other every
  // dozen blocks or so (the blocks' oscillograms, never read, take no memory).
  // A short trip gets a ring of its own length.
  const auto slots = static_cast<std::size_t>(std::clamp<std::int64_t>(fBlocksToLoad + 2, 3, 32));
  if (!ranges.empty()) fReadAhead = std::make_unique<TORBBlockReadAhead>(*fFiles, std::move(ranges), slots);
}

// The lists whose length the blocks do not tell beforehand get the room
// the blocks loaded so far predict for the whole trip, a few times over the
// loading, instead of doubling (and moving) as they grow.
void TStreamORBBD::PlanRoom() {
  const std::int64_t done = fBlocksLoaded, total = fBlocksToLoad;
  fNextRoomPlan = done * 4;
  if (done <= 0 || total <= done) return;
  // The values predicted, and the room reserved: a little more.
  auto predicted = [&](std::size_t Now) {
    const auto n = static_cast<std::int64_t>(Now);
    return static_cast<std::size_t>(n + n * (total - done) / done);
  };
  auto room = [&](std::size_t Now) { return predicted(Now) + Now / 8 + 64; };
  for (const TPK pk : {PK1, PK2})
    for (int c = 0; c < 3; ++c) {
      TALSNChannel& ch = fALSN->Channel(pk, c);
      const auto n = static_cast<std::size_t>(ch.ALSNPointsCount());
      ch.Reserve(room(n));
      if (fPages) ch.MapRoom(*fPages, predicted(n));
    }
  // The trip's own lists are mapped in ahead as far as they are predicted
  // to grow (the ALS-EN points have their room from the start); the room
  // beyond is mapped in only where it is used.
  auto plan = [&](auto& List) {
    List.reserve(room(List.size()));
    if (fPages) fPages->MapRoom(List, predicted(List.size()));
  };
  plan(fTrip->DMPPointsR);
  plan(fTrip->DMPPointsL);
  if (fPages) fPages->MapRoom(fTrip->ALSEN, predicted(fTrip->ALSEN.size()));
}

void TStreamORBBD::StartTonalStage() {
  fTonalStage.reset();
  fTonalFailures.clear();
  fTonalFailedEntry = -1;
  // The stage's ordinates read the route's trace while the position model
  // moves the route drawer along it: on a route with its block results the
  // drawer only selects the results there, and leaves the trace as it is
  // (on an empty route it recomputes the sectors' limits at every move).
  const TBranchLine* branch = Branch();
  if (fSettings.Limits.TypeWagon == 100 || !fRoute || !branch || EmptyRoute() || branch->BlockResultsCount() == 0)
    return;
  try {
    fTonalStage = std::make_unique<TWorkStage<TTonalBlock>>(64, [this](TTonalBlock& Block) {
      if (Block.Entry == fTonalFailedEntry) return;
      try {
        fTonal->PutFrame(Block.Frame, *Block.Places);
        CollectTonal();
      } catch (...) {
        fTonalFailedEntry = Block.Entry;
        fTonalFailures.push_back({Block.Entry, std::current_exception()});
      }
    });
  } catch (const std::system_error&) {
    // No thread to be had: the trackers run on this thread.
  }
}

void TStreamORBBD::DrainTonal(int Skip) {
  if (!fTonalStage) return;
  std::exception_ptr lost;
  try {
    fTonalStage->Drain();
  } catch (...) {
    lost = std::current_exception();  // a failure the stage could not keep
  }
  std::vector<TTonalFailure> failures = std::exchange(fTonalFailures, {});
  if (lost) failures.push_back({fTonalFailedEntry, lost});
  for (const TTonalFailure& f : failures) {
    if (f.Entry == Skip) continue;
    try {
      std::rethrow_exception(f.Error);
    } catch (const std::exception& e) {
      Note("Error  Ошибка загрузки РЦ " + IntToStr(f.Entry) + ": " + e.what());
    }
  }
}

// A block's tonal results to the trackers: on their stage, with a copy of the
// results and the block's places as the position model has them now, or
// here.
void TStreamORBBD::PutTonal(const TORBDataBlock& Block, int Entry) {
  if (!fTonalStage) {
    fTonal->PutData(Block.DSP_Part, Block.SYN_Part, Block.GEO_Part);
    CollectTonal();
    return;
  }
  TTonalBlock& t = fTonalStage->Slot();
  const TTonalFrame& f = Block.DSP_Part.TonalRes;
  std::memcpy(t.Frame.TonalResPK1, f.TonalResPK1, sizeof f.TonalResPK1);
  std::memcpy(t.Frame.TonalResPK2, f.TonalResPK2, sizeof f.TonalResPK2);
  std::memcpy(t.Frame.AmplitudesPK1, f.AmplitudesPK1, sizeof f.AmplitudesPK1);
  std::memcpy(t.Frame.AmplitudesPK2, f.AmplitudesPK2, sizeof f.AmplitudesPK2);
  t.Places.emplace(*fWagon, *fRoute);
  t.Entry = Entry;
  fTonalStage->Push();
}

const TORBDataBlockTm& TStreamORBBD::EntryBlock(int i, std::int64_t k) {
  if (fReadAhead) {
    const std::int64_t r = i < static_cast<int>(fEntryRange.size()) ? fEntryRange[static_cast<std::size_t>(i)] : -1;
    if (r >= 0) {
      if (const TORBDataBlockTm* b = fReadAhead->Get(static_cast<std::size_t>(r), k)) return *b;
    }
    fReadAhead.reset();  // off the sequence: the files are read here from now on
  }
  fFiles->GetBlock(k, *fBlock);
  return *fBlock;
}

void TStreamORBBD::LoadEntry(int i) {
  const TBlockResultsParams& a = fTrip->ArrObj[static_cast<std::size_t>(i)];
  TData& d = fTrip->Data[static_cast<std::size_t>(i)];
  if (a.BlockResKey == -1 && a.FullMeasure == 0) {
    // The gap's records follow those of the blocks before it.
    DrainTonal();
    AddGapPoints(i);
    return;
  }
  fDrawer->SetDistance(a.BeginDistance);
  fWagon->Reset();
  if (fTrip->Count > 0) ShowProgress(Format("  Загрузка данных РЦ%D ...", {i}), fTrip->Count, i);
  std::int64_t b = 0, e = -1;
  EntryBlocks(i, b, e);
  if (d.EndBlockNumber >= fFiles->DataBlocksCount()) Note("Участок " + IntToStr(i) + ": блоки за концом записи пропущены");
  // The entry's ordinates as text are those of its last block read.
  bool placed = false;
  float textOrd = 0, textKPIOrd = 0;
  auto placeTexts = [&] {
    if (!placed) return;
    d.OrdP = OrdText(textOrd, ",");
    d.KPIOrdP = OrdText(textKPIOrd, ",");
  };
  try {
    for (std::int64_t k = b; k <= e; ++k) {
      if (CancelRequested()) break;
      const TORBDataBlockTm& block = EntryBlock(i, k);
      const TORBDataBlock& blk = block.Data;
      fWagon->SetIndexes(-1, static_cast<std::int32_t>(k));
      fWagon->PutData(blk.DSP_Part, blk.SYN_Part, blk.GEO_Part);
      d.Speed = fWagon->CurrentSpeed();
      fMaxSpeed = std::max<double>(fMaxSpeed, d.Speed);
      d.Dist = static_cast<float>(fWagon->RouteDistance());
      d.KPIDist = static_cast<float>(fWagon->KPIRouteDistance());
      d.Ord = static_cast<float>(fWagon->RouteOrdinate());
      d.KPIOrd = static_cast<float>(fWagon->KPIRouteOrdinate());
      textOrd = d.Ord;
      textKPIOrd = d.KPIOrd;
      placed = true;
      d.Time = fWagon->Time();
      for (int s = 0; s < kSubSamples; ++s) {
        fTrip->XAxis.push_back({fWagon->SampleTime(s), static_cast<double>(fWagon->SampleRouteDistance(s))});
      }
      if (fSettings.Limits.TypeWagon == 100) {
        TDataPoint p;
        p.Ord = d.Ord;
        p.KPIOrd = d.KPIOrd;
        p.OrdP = OrdText(p.Ord, "км");
        p.KPIOrdP = OrdText(p.KPIOrd, "км");
        p.Dist = d.Dist;
        p.KPIDist = d.KPIDist;
        p.Time = fWagon->Time();
        p.Speed = d.Speed;
        p.BlockNumber = static_cast<std::int32_t>(k);
        p.GeoParams = blk.GEO_Part;
        fTrip->DataPoint.push_back(std::move(p));
      } else {
        DecodeALS(k, block);
        PutTonal(blk, i);
      }
      fGEO->PutData(blk.DSP_Part, blk.SYN_Part, blk.GEO_Part);
      fDMP->Reset();
      fDMP->PutData(blk.DSP_Part, blk.SYN_Part, blk.GEO_Part);
      CollectMagnet();
      if (!fNewMarkerStyle && fTrip->Markers) {
        std::string m = MarkerText(blk);
        // A label with control characters (a NUL, a line break) is a damaged
        // one: it is shown without them, and the load says so.
        if (std::erase_if(m, [](char c) { return static_cast<unsigned char>(c) < 0x20; }) > 0)
          Note(FormatPoint("метка блока %D содержит недопустимые символы, они отброшены", {k}));
        // A marker of the recording itself is shown, not written.
        if (!m.empty()) fTrip->Markers->AddMarker(DataBlockNumberToTime(k), m, false);
      }
      if (++fBlocksLoaded == fNextRoomPlan) PlanRoom();
      if (EmptyRoute() && k % 100 == 0 && e > b) {
        ShowProgress(Format("  Загрузка данных - блок №%D...", {k}), e - b, k - b);
      }
    }
  } catch (...) {
    // The entry failed here: that error is the entry's, not one its tonal
    // results may have met (those of the entries before are noted first).
    DrainTonal(i);
    placeTexts();
    if (d.BlockResNumber >= 0 && Branch() && d.BlockResNumber < Branch()->BlockResultsCount()) {
      const TBlockResults* res = Branch()->GetBlockResult(d.BlockResNumber);
      for (int t = 0; t < res->JointsCount(); ++t) d.Joins.push_back(res->GetJoint(t)->Params().JointDistance);
    }
    throw;
  }
  placeTexts();
  d.Joins.clear();
  if (d.BlockResNumber >= 0 && Branch() && d.BlockResNumber < Branch()->BlockResultsCount()) {
    const TBlockResults* res = Branch()->GetBlockResult(d.BlockResNumber);
    for (int t = 0; t < res->JointsCount(); ++t) d.Joins.push_back(res->GetJoint(t)->Params().JointDistance);
  }
}

void TStreamORBBD::AddGapPoints(int i) {
  const TBlockResultsParams& a = fTrip->ArrObj[static_cast<std::size_t>(i)];
  const TData& d = fTrip->Data[static_cast<std::size_t>(i)];
  const float offset = fWagon->OffsetKPI();
  TDataPoint p;
  if (!fHaveDataPoint) {
    p.Dist = a.BeginDistance;
    p.KPIDist = p.Dist + offset;
  } else {
    p.Dist = fLastDataPoint.Dist;
    p.KPIDist = fLastDataPoint.KPIDist;
  }
  p.Ord = static_cast<float>(fDrawer->DistanceToOrdin(p.Dist));
  p.KPIOrd = static_cast<float>(fDrawer->DistanceToOrdin(p.KPIDist));
  p.OrdP = OrdText(p.Ord, "км");
  p.KPIOrdP = OrdText(p.KPIOrd, "км");
  p.Time = DataBlockNumberToTime(std::max(d.EndBlockNumber, 0));
  p.BlockNumber = d.EndBlockNumber;
  TDataPoint q = p;
  q.Dist = a.EndDistance;
  q.KPIDist = q.Dist + offset;
  q.Ord = static_cast<float>(fDrawer->DistanceToOrdin(q.Dist));
  q.KPIOrd = static_cast<float>(fDrawer->DistanceToOrdin(q.KPIDist));
  q.OrdP = OrdText(q.Ord, "км");
  q.KPIOrdP = OrdText(q.KPIOrd, "км");
  p.Filler = q.Filler = true;
  fTrip->DataPoint.push_back(std::move(p));
  fTrip->DataPoint.push_back(std::move(q));
  for (int c = 0; c < kTonalCarriers; ++c) {
    TLinkTRC t{};
    t.Distance = a.BeginDistance + offset;
    fTrip->TRCArr.Append(c, t);
    t.Distance = a.EndDistance + offset;
    fTrip->TRCArr.Append(c, t);
  }
}

void TStreamORBBD::DecodeALS(std::int64_t k, const TORBDataBlockTm& Block) {
  const TORBDataBlock& blk = Block.Data;
  fALSEN->PutData(blk.DSP_Part, blk.SYN_Part, blk.GEO_Part);
  TALSENPoint enPoint;
  if (fALSEN->CurrentChannel().DecodeCurr(enPoint)) fALSENList.push_back(enPoint);
  fALSN->PutData(blk.DSP_Part, blk.SYN_Part, blk.GEO_Part);
  const std::uint32_t sel = (blk.DSP_Part.ReInf[0] >> (16 * fChannel)) & 7u;
  const int n = sel == 1 ? 1 : sel == 2 ? 2 : 3;
  fALSN->CurrentCarrier = n - 1;
  TALSNChannel& ch = fALSN->CurrentChannel();
  TALSNPoint P;
  if (!ch.DecodeCurr(P)) return;
  TDataPoint D;
  D.BlockNumber = static_cast<std::int32_t>(k);
  D.Dist = P.Distance;
  D.KPIDist = P.KPIDistance;
  D.Ord = P.Ordinate;
  D.KPIOrd = P.KPIOrdinate;
  D.OrdP = OrdText(D.Ord, ",");
  D.KPIOrdP = OrdText(D.KPIOrd, ",");
  D.Speed = fWagon->CurrentSpeed();
  D.Time = fWagon->SampleTime(0);
  D.GeoParams = blk.GEO_Part;
  TALSN& A = D.ALSN;
  A.Curr = P.Current;
  A.Freq = P.Freq;
  A.FrTp = 25 * n;
  A.Kcal = static_cast<float>(ch.Koeff);
  fKcalALSN = A.Kcal;
  A.Code = P.Color;
  A.KPT = P.KPT;
  for (int t = 0; t < 3; ++t) {
    A.Pulse[t] = P.TP[2 * t];
    A.Int[t] = P.TP[2 * t + 1];
    A.Apulse[t] = static_cast<float>(P.TA[2 * t] * A.Kcal);
    A.Aint[t] = static_cast<float>(P.TA[2 * t + 1] * A.Kcal);
  }
  A.Cir = P.Cycl;
  A.SNR = P.SNR;
  A.DecodePlace = {static_cast<std::int32_t>(k), P.DSPIndex};
  TALSNPoint changeAt;
  D.KPTChange = {ch.DecodeChangeKPT(changeAt), P.KPIDistance};
  fMaxCurrALSN = std::max(fMaxCurrALSN, A.Curr);
  const auto index = static_cast<std::int32_t>(fTrip->DataPoint.size());
  if (fALSENList.empty()) {
    D.ALSENBGN = D.ALSENEND = -1;
  } else {
    const auto s = static_cast<std::int32_t>(fTrip->ALSEN.size());
    D.ALSENBGN = s;
    D.ALSENEND = s + static_cast<std::int32_t>(fALSENList.size()) - 1;
    const float kcal = static_cast<float>(fALSEN->CurrentChannel().Koeff);
    const TALSENTable table = fALSEN->TableIndex();
    for (const TALSENPoint& e : fALSENList) {
      TALSEN x;
      x.ALSNIND = index;
      x.Curr = e.Current;
      fMaxCurrALSEN = std::max<double>(fMaxCurrALSEN, e.Current);
      x.Kcal = kcal;
      x.DeCode = CodeTexts(e.Code, table);
      x.Time = e.Time;
      x.KPIDist = e.Distance;
      x.KPIOrd = e.Ordinate;
      x.KPIOrdP = OrdText(e.Ordinate, ",");
      fTrip->ALSEN.push_back(std::move(x));
    }
    fALSENList.clear();
  }
  if (!fHaveDataPoint) fBeginDistance = D.Dist;
  fEndDistance = D.Dist;
  fHaveDataPoint = true;
  fLastDataPoint = D;
  fTrip->DataPoint.push_back(std::move(D));
}

namespace {

TDecodeEN MakeCodeTexts(std::int32_t Code, TALSENTable Table) {
  TDecodeEN d;
  d.Decod = ALSENCodeValid(Code);
  // A negative code (no code, noise) shows as the byte it would be.
  d.Code = "$" + IntToHex(static_cast<unsigned long long>(Code) & 0xFFu, 2);
  d.K1 = ALSENCodeHighText(Code);
  d.K2 = ALSENCodeLowText(Code);
  d.Dv = ALSENCodeSignText(Code, Table);
  d.BU = ALSENCodeBlocksText(Code, Table);
  d.Km = ALSENCodeSpeedText(Code, 0, Table);
  return d;
}

}  // namespace

// The texts of an ALS-EN code, made once a load for each code met.
const TDecodeEN& TStreamORBBD::CodeTexts(std::int32_t Code, TALSENTable Table) {
  constexpr std::int32_t kFirst = -2, kLast = 255;
  if (fCodeTexts.empty() || fCodeTextsTable != Table) {
    fCodeTexts.assign(kLast - kFirst + 1, std::nullopt);
    fCodeTextsTable = Table;
  }
  if (Code < kFirst || Code > kLast) {
    fOddCodeTexts = MakeCodeTexts(Code, Table);
    return fOddCodeTexts;
  }
  std::optional<TDecodeEN>& d = fCodeTexts[static_cast<std::size_t>(Code - kFirst)];
  if (!d) d = MakeCodeTexts(Code, Table);
  return *d;
}

void TStreamORBBD::CollectTonal() {
  // The carriers measure at the block's sub-samples: the place of each
  // sub-sample met is kept once, in their order, from the first carrier's
  // frame there, and the frames taken there are appended at it (a frame
  // whose place is not that one's, if any, finds its own).
  struct TFirst {
    std::int8_t Carrier = -1, Frame = 0;
  };
  std::array<TFirst, kSubSamples> first{};
  for (int c = 0; c < kTonalCarriers; ++c) {
    const TTRC& t = fTonal->GetTRC(static_cast<TTonalFreq>(c));
    for (std::int32_t f = 0; f < t.CadrCount(); ++f) {
      TFirst& at = first[static_cast<std::size_t>(t.CadrSubSample(f))];
      if (at.Carrier < 0) at = {static_cast<std::int8_t>(c), static_cast<std::int8_t>(f)};
    }
  }
  struct TPlaceBits {
    std::uint32_t Place, Distance, Ordinate;
    std::uint64_t Time;
  };
  auto bitsOf = [](const TLinkTRC& Frame, std::uint32_t Place) {
    const float d = Frame.Distance, o = Frame.Ordinate;
    const double t = Frame.Time;
    return TPlaceBits{Place, std::bit_cast<std::uint32_t>(d), std::bit_cast<std::uint32_t>(o),
                      std::bit_cast<std::uint64_t>(t)};
  };
  std::array<TPlaceBits, kSubSamples> places;
  for (int s = 0; s < kSubSamples; ++s) {
    const TFirst& at = first[static_cast<std::size_t>(s)];
    if (at.Carrier < 0) continue;
    const TLinkTRC frame = fTonal->GetTRC(static_cast<TTonalFreq>(at.Carrier)).GetCadrTRC(at.Frame);
    places[static_cast<std::size_t>(s)] = bitsOf(frame, fTrip->TRCArr.AddPlace(frame));
  }
  for (int c = 0; c < kTonalCarriers; ++c) {
    const TTRC& t = fTonal->GetTRC(static_cast<TTonalFreq>(c));
    // Each frame as GetCadrTRC gives it: the entry with its current
    // calibrated by the front factor.
    // The frames at their sub-sample's place go in together (in their
    // order with any other).
    const double front = t.KoeffFront();
    std::array<TTonalRecords::TFrameAt, kSubSamples> at;
    std::size_t pending = 0;
    for (std::int32_t f = 0; f < t.CadrCount(); ++f) {
      const TLinkTRC& entry = t.CadrEntry(f);
      const float current = static_cast<float>(entry.Params.Curr * front);
      const TPlaceBits& p = places[static_cast<std::size_t>(t.CadrSubSample(f))];
      const TPlaceBits own = bitsOf(entry, p.Place);
      if (own.Distance == p.Distance && own.Ordinate == p.Ordinate && own.Time == p.Time) {
        at[pending++] = {p.Place, &entry.Params, current};
      } else {
        fTrip->TRCArr.AppendAt(c, at.data(), pending);
        pending = 0;
        fTrip->TRCArr.Append(c, t.GetCadrTRC(f));
      }
    }
    fTrip->TRCArr.AppendAt(c, at.data(), pending);
    TLinkTRC L{};
    if (t.Detected(L)) {
      TTG g;
      g.Dist = L.Distance;
      g.Ord = L.Ordinate;
      g.Time = L.Time;
      g.Curr = L.Params.Curr;
      g.Freq = c;
      g.FMod = L.Params.Modulation;
      g.Fmeas = L.Params.Freq_Real;
      g.FMmeas = L.Params.Freq_Mod_Real;
      g.Code = FormatPoint("%D/%D", {kTonalHz[c], g.FMod});
      fTrip->TG.push_back(std::move(g));
    }
  }
}

void TStreamORBBD::CollectMagnet() {
  const auto& r = fDMP->PointsR();
  const auto& l = fDMP->PointsL();
  fTrip->DMPPointsR.insert(fTrip->DMPPointsR.end(), r.begin(), r.end());
  fTrip->DMPPointsL.insert(fTrip->DMPPointsL.end(), l.begin(), l.end());
}

// ---------------------------------------------------------------------------
// Post-processing.

void TStreamORBBD::CalcRealLengths() {
  if (!fWagon) return;
  fWagon->CalculateDistanceKoeff();
  for (TNumObj& n : fTrip->NumObj) {
    if (n.RCIndex < 0 || n.RCIndex >= fTrip->Count) continue;
    const TBlockResultsParams& a = fTrip->ArrObj[static_cast<std::size_t>(n.RCIndex)];
    const std::int64_t len = a.RawFileBlockEndSample - a.RawFileBlockBeginSample;
    n.RealLength = len > 0 ? static_cast<std::int32_t>(RoundHalfEven(fWagon->SamplesToDistance(len) * 1000.0)) : 0;
  }
}

void TStreamORBBD::BindTGToRCs() {
  TBranchLine* b = Branch();
  if (!b || b->BlockResultsCount() < 2) return;
  std::size_t a = 0;
  for (int r = 0; r < b->BlockResultsCount(); ++r) {
    // The entry of route item r (passed objects may stand before it).
    const int x = EntryOfRouteItem(*fTrip, r);
    if (x < 0) continue;
    TData& d = fTrip->Data[static_cast<std::size_t>(x)];
    d.TGIndex = -1;
    const TRailObject* parent = b->GetBlockResult(r)->RailParent();
    if (!parent || (parent->ObjType() != rocBlock && parent->ObjType() != rocTC && parent->ObjType() != rocJTC)) continue;
    const float end = b->GetBlockResult(r)->Params().EndDistance;
    for (std::size_t t = a; t < fTrip->TG.size(); ++t) {
      const float dist = fTrip->TG[t].Dist;
      if (dist >= end - 0.05f && dist <= end + 0.05f) {
        d.TGIndex = static_cast<std::int32_t>(t);
        a = t;
        break;
      }
    }
  }
}

void TStreamORBBD::UpdateRCFailAndAVG() {
  Log("Поиск сбоев");
  fFaultBase.Restore(*fTrip);
  TDetectFail search(*fTrip, fSettings.Limits, Branch(), fChannel);
  search.Execute();
  if (fSettings.Limits.TypeWagon != 100) CalcMainALSNColors();
}

void TStreamORBBD::CalcMainALSNColors() {
  static const char* kTexts[4] = {"БЕЛ", " КЖ", "  Ж", "  З"};
  for (TSAUT& s : fTrip->AllSAUT) {
    s.ALSNCode.clear();
    if (s.RCIndex < 0 || s.RCIndex >= fTrip->Count || !TrackCircuitHasData(*fTrip, s.RCIndex)) continue;
    const TData& d = fTrip->Data[static_cast<std::size_t>(s.RCIndex)];
    int counts[4] = {};
    for (int k = d.DataPointBegin; k <= d.DataPointEnd; ++k) ++counts[fTrip->DataPoint[static_cast<std::size_t>(k)].ALSN.Code];
    int best = 0;
    for (int c = 1; c < 4; ++c) {
      if (counts[c] >= counts[best]) best = c;
    }
    if (counts[best] > 0) s.ALSNCode = kTexts[best];
  }
}

// ---------------------------------------------------------------------------
// Oscillograms.

namespace {

// Each block of a data point's window, the point's block and the five before
// it (those the trip has), as the channel's oscillogram, oscillograms read
// whatever the files' setting; nothing for a record that names no data.
template <class Each>
void ForWindowBlocks(TORBFiles& Files, const TInfoDB& Trip, int Channel, const TNumberRecord& NumRec, Each&& each) {
  if (NumRec.NData < 0 || NumRec.NData >= Trip.Count || !TrackCircuitHasData(Trip, NumRec.NData)) return;
  if (NumRec.NDataPoint < 0 || NumRec.NDataPoint >= static_cast<int>(Trip.DataPoint.size())) return;
  const std::int64_t s = Trip.DataPoint[static_cast<std::size_t>(NumRec.NDataPoint)].BlockNumber - 5;
  const std::int64_t blocks = Files.DataBlocksCount();
  TORBDataBlockTm blk;
  const bool ignore = Files.IgnoreOscillograms();
  Files.SetIgnoreOscillograms(false);
  // Every block of the window that the trip has is read, its last one too.
  for (std::int64_t k = s; k <= s + 5; ++k) {
    if (k < 0) continue;
    if (k >= blocks) break;
    Files.GetBlock(k, blk);
    each(blk.Data.DSP_Part.ADC_Samples[Channel]);
  }
  Files.SetIgnoreOscillograms(ignore);
}

}  // namespace

std::vector<double> TStreamORBBD::ReadBlock(const TNumberRecord& NumRec) {
  std::vector<double> buf;
  TBiquadState s1, s2;
  std::array<double, 1000> piece{};
  ForWindowBlocks(*fFiles, *fTrip, fChannel, NumRec, [&](const std::int16_t* adc) {
    for (int p = 0; p < 12; ++p) {
      for (int q = 0; q < 1000; ++q) piece[static_cast<std::size_t>(q)] = adc[p * 1000 + q];
      BiquadFilter(piece, piece, kReadBlockSection1, piece.size(), s1);
      BiquadFilter(piece, piece, kReadBlockSection2, piece.size(), s2);
      for (int q = 7; q < 1000; q += 8) buf.push_back(piece[static_cast<std::size_t>(q)]);
    }
  });
  return buf;
}

std::vector<double> TStreamORBBD::ReadBlockBPF(const TNumberRecord& NumRec) {
  std::vector<double> buf;
  ForWindowBlocks(*fFiles, *fTrip, fChannel, NumRec,
                  [&](const std::int16_t* adc) { buf.insert(buf.end(), adc, adc + kADCSamplesPerFrame); });
  return buf;
}

}  // namespace orb::analysis
