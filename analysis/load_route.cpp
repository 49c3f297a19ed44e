// The loader's route: the trip's session (or an empty route over the recorded
// way when there is none), the railway objects of the trip, and the entries
// that bind each object's result to its stretch of the recording.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "analysis/load_from_orbbd.h"
#include "database/trip_files.h"
#include "model/prm_patterns.h"
#include "model/rail_objects.h"
#include "platform/cp1251.h"
#include "platform/format.h"

namespace orb::analysis {

namespace fs = std::filesystem;

namespace {

std::string JoinPath(const std::string& dir, const std::string& name) { return (fs::path(dir) / name).string(); }

std::string FileNameOnly(const std::string& fileName) {
  const auto slash = fileName.find_last_of("\\/");
  return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

template <class T>
const T* As(const TRailObject* o) {
  return dynamic_cast<const T*>(o);
}

// Stands in for Params().ParentType in FillElement when an object has no result, so the numbers
// have to be that field's codes. A null object or any other type gives -1.
int ParentTypeOf(const TRailObject* o) {
  if (!o) return -1;
  switch (o->ObjType()) {
    case rocStation: return 0;
    case rocHaulWay: return 1;
    case rocBlock: return 2;
    case rocTC: return 3;
    case rocJTC: return 5;
    default: return -1;
  }
}

}  // namespace

// Just the last item of a real route can be open: a zero block number together with a zero end
// count marks it. BuildEntries then takes its end from the recording instead of from the stored
// counts.
bool OpenStretch(const TBranchLine& Session, int r) {
  if (Session.EmptyRoute() || r != Session.BlockResultsCount() - 1) return false;
  const TBlockResultsParams& P = Session.GetBlockResult(r)->Params();
  return P.BlockNumber == 0 && P.RawFileBlockEndSample == 0;
}

// Gives an empty string when the trip has no session name, which the caller tests before it looks
// for the file; joining an empty name would yield the folder's own path.
std::string SessionFileOf(const TInfoDB& Trip) {
  return Trip.SnFileName.empty() ? std::string() : JoinPath(Trip.PathFile, Trip.SnFileName);
}

// Ends in one of two states: the session's branch, or an empty route with a single result over the
// whole recording. A branch handed in is used only when the session file exists too. Both ways
// finish with RefreshBranch, because BuildEntries later asks the drawer to turn distances into
// ordinates on this branch.
void TStreamORBBD::SetUpRoute(const TBranchLine* SessionBranch) {
  const std::string sn = SessionFileOf(*fTrip);
  if (!sn.empty() && fs::exists(sn)) {
    if (SessionBranch) {
      fBranches->LoadSingleBranch(*SessionBranch);
    } else {
      fBranches->LoadSingleBranch(sn);
    }
    fDrawer->RefreshBranch();
    return;
  }
  // A terminal stopped (killed) before the first object's result leaves only
  // the copy of its session made at the start, without results: the frames
  // are loaded as those of a trip without a route, and the log says why.
  const std::string startCopy =
      TTripFiles::FindORBSN(JoinPath(fTrip->PathFile, TTripFiles::kResultsDirName));
  if (!startCopy.empty() && TTripFiles::ResultFiles(fTrip->PathFile).empty())
    Note("Сеанс " + StoredFileStem(startCopy) +
         " прерван до результата первого объекта: поездка загружена без маршрута");
  // From here one result is made up to cover the recording, so that BuildEntries has an item to
  // work on even without a session.
  const TORBSetBlock_& sb = fMainSet.SetBlock.SetBlock;
  TBlockResultsParams p;
  p.RawFileBlockBeginSample = 0;
  p.RawFileBlockEndSample = 0;
  p.BeginDistance = 0;
  if (fFiles->FilesCount() > 0) p.RawFileName = Utf8Left(FileNameOnly(fFiles->GetFile(0).FileName()), 255);
  p.BeginOrdinate = static_cast<float>(sb.StartOrdin);
  p.StartTime = Utf8Left(TimeToStr(fFiles->FilesCount() > 0 ? fFiles->GetFile(0).Header().StartTime : 0,
                                   UserFormatSettings()),
                         19);
  fWagon->CalculateDistanceKoeff();
  double L = 0;
  const std::int64_t n = fFiles->DataBlocksCount();
  // Without data blocks L stays 0, and the made-up result begins and ends at StartOrdin with zero
  // counts.
  if (n > 0) {
    fFiles->GetBlock(n - 1, *fBlock);
    // fBlock is one shared buffer, so the last count is copied out before the read of block 0
    // overwrites it. With counts 1000 and 501000 the length comes from 500000, while the result
    // keeps both raw counts.
    const std::int64_t last = fBlock->Data.DSP_Part.Imp_DP[kSubSamples - 1];
    fFiles->GetBlock(0, *fBlock);
    const std::int64_t first = fBlock->Data.DSP_Part.Imp_DP[0];
    L = fWagon->SamplesToDistance(last - first);
    p.RawFileBlockEndSample = last;
    p.RawFileBlockBeginSample = first;
  }
  p.EndDistance = static_cast<float>(p.BeginDistance + L);
  p.EndOrdinate = static_cast<float>(L + sb.StartOrdin);
  p.MeasureLength = static_cast<float>(L);
  p.FullMeasure = 1;
  fBranches->CreateEmptyRoute(static_cast<float>(sb.StartOrdin), static_cast<float>(sb.StartOrdin + L));
  Branch()->SetBranchType(brtpSession);
  Branch()->AddBlockResults(p);
  fDrawer->RefreshBranch();
}

// ---------------------------------------------------------------------------
// Route entries.

namespace {

// State carried from one FillElement call to the next. A pass uses a single instance and must
// visit the objects in route order, as each object may take values from the one before it.
struct ElementFill {
  // Block name of the last track circuit that had a block; a different name marks the first
  // circuit of a new block.
  std::string lastBlockName;
  // Road and division of the element filled last, which a following station takes over.
  std::string savedRoad;
  std::string savedDivision;
};

// Finds the item by pointer, not by name. Null comes back past either end of the branch, and also
// when the object is not itself a branch item, so callers must check.
const TRailObject* BranchNeighbour(const TBranchLine& b, const TRailObject* item, int step) {
  for (int i = 0; i < b.BranchItemsCount(); ++i) {
    if (b.GetBranchItem(i) == item) {
      const int j = i + step;
      return j >= 0 && j < b.BranchItemsCount() ? b.GetBranchItem(j) : nullptr;
    }
  }
  return nullptr;
}


// Reads the supply frequency from the first block of the selected way, or of the first way when
// none is selected: 50 gives 2 and 25 gives 1. A missing haul, way or block gives 0.
std::uint8_t FalsnOf(const THaul* h) {
  if (!h) return 0;
  const THaulWay* w = h->SelectedWay() ? h->SelectedWay() : (h->WaysCount() > 0 ? h->GetWay(0) : nullptr);
  if (!w || w->BlocksCount() == 0) return 0;
  return static_cast<std::uint8_t>(w->GetBlock(0)->Params().SupplyFreq / 25);
}

// Fills n from scratch according to the object's type, climbing RailParent to reach the haul. R is
// null for an object passed without a result, and the fields taken from the result then stay
// empty. The haul, once found, supplies the traction data, and its neighbours in the branch supply
// the station names at the end.
void FillElement(TNumObj& n, const TBlockResults* R, const TRailObject* O, int entry, const TBranchLine& branch,
                 ElementFill& st) {
  TORBPrmPatterns& pp = ORBPrmPatterns();
  n = TNumObj{};
  n.RCIndex = entry;
  n.ParentName = O ? O->ObjName() : std::string();
  n.FullName = R ? R->FullName() : std::string();
  n.ParentType = R ? R->Params().ParentType : ParentTypeOf(O);
  const THaul* H = nullptr;
  auto fromHaul = [&](const THaul* h) {
    if (!h) return;
    n.Traction = h->Params().Traction;
    n.TypeTraction = pp.GetHaulTractionCaption(h->Params().Traction);
    n.Falsn = FalsnOf(h);
  };
  if (const auto* s = As<TStation>(O)) {
    n.NameRC = R ? R->ObjName() : std::string();
    n.NameObj = s->Params().Name;
    // A station takes its parity and traction from the item after it; the item before it is tried
    // only when the station is last in the branch.
    const TRailObject* next = BranchNeighbour(branch, s, 1);
    H = As<THaul>(next ? next : BranchNeighbour(branch, s, -1));
    if (H) n.Even = pp.GetOddEvenCaption(H->Params().Even);
    fromHaul(H);
    // The previous element's road wins over the station's own, which serves when nothing was saved
    // yet or the saved name was blank.
    if (!st.savedRoad.empty()) {
      n.RoadName = st.savedRoad;
      n.Division = st.savedDivision;
    } else {
      n.RoadName = s->Params().RoadName;
      n.Division = IntToStr(s->Params().Division);
    }
    n.PrevStation = n.NextStation = n.NameObj;
    H = nullptr;  // a station names itself as both neighbours
  } else if (const auto* w = As<THaulWay>(O)) {
    H = As<THaul>(w->RailParent());
    n.Even = pp.GetOddEvenCaption(w->Params().Even);
    n.NameObj = H ? H->Params().Name : std::string();
    fromHaul(H);
    n.RoadName = w->Params().RoadName;
    n.Division = IntToStr(w->Params().Division);
  } else if (const auto* b = As<TBlock>(O)) {
    const TRailObject* way = b->RailParent();
    H = way ? As<THaul>(way->RailParent()) : nullptr;
    n.Even = pp.GetOddEvenCaption(b->Params().Even);
    n.NameBU = b->Params().Name;
    n.SignalOffset = b->Params().SignalOffset;
    n.NameObj = H ? H->Params().Name : std::string();
    fromHaul(H);
    n.RoadName = b->Params().RoadName;
    n.Division = IntToStr(b->Params().Division);
  } else if (O && (O->ObjType() == rocTC || O->ObjType() == rocJTC)) {
    const auto* B = As<TBlock>(O->RailParent());
    const TRailObject* way = B ? B->RailParent() : nullptr;
    H = way ? As<THaul>(way->RailParent()) : nullptr;
    // The circuit's parity is that of its haul (the block's parity offset
    // cancels out for parities 0 and 1).
    if (B && H) {
      // Block parity 1 in a haul of parity 0 gives (1 + 1 + 2) % 2 = 0, and block parity 0 in a
      // haul of parity 1 gives (0 + 1 + 2) % 2 = 1.
      const int e = (B->Params().Even + (B->Params().Even != H->Params().Even ? 1 : 0) + 2) % 2;
      n.Even = pp.GetOddEvenCaption(e);
    }
    n.NameRC = O->ObjName();
    if (B) {
      // Circuits in blocks 5, 5, 7 give true, false, true. Stations and other objects in between
      // do not reset the remembered name.
      n.FirstRCInBU = B->Params().Name != st.lastBlockName;
      st.lastBlockName = B->Params().Name;
      n.NameBU = B->Params().Name;
      n.SignalOffset = B->Params().SignalOffset;
      n.RoadName = B->Params().RoadName;
      n.Division = IntToStr(B->Params().Division);
    }
    n.NameObj = H ? H->Params().Name : std::string();
    fromHaul(H);
  }
  n.BlockResName = R ? R->ObjName() : std::string();
  // Trimmed before it is saved, so a road name made of spaces counts as empty for the next
  // station.
  n.RoadName = TrimRight(n.RoadName);
  st.savedRoad = n.RoadName;
  st.savedDivision = n.Division;
  if (H) {
    const TRailObject* prev = BranchNeighbour(branch, H, -1);
    const TRailObject* next = BranchNeighbour(branch, H, 1);
    n.PrevStation = prev ? prev->ObjName() : std::string();
    n.NextStation = next ? next->ObjName() : std::string();
  }
}

}  // namespace

// Builds the object lists from the session alone, without the recording: one NumObj and one ArrObj
// per result, at the same index. Unlike BuildEntries it adds no entries for breaks or passed
// objects, and it leaves Data as it was.
void FillTripObjects(TInfoDB& Trip, const TBranchLine& Session) {
  Trip.NumObj.clear();
  Trip.ArrObj.clear();
  ElementFill st;
  const int n = Session.BlockResultsCount();
  for (int i = 0; i < n; ++i) {
    const TBlockResults* r = Session.GetBlockResult(i);
    TNumObj o;
    FillElement(o, r, r->RailParent(), i, Session, st);
    Trip.NumObj.push_back(std::move(o));
    Trip.ArrObj.push_back(r->Params());
  }
  // The count is set and both lists are complete before the districts are built from the trip.
  Trip.Count = n;
  BuildDistricts(Trip);
}

// Two files, A before B, belong to one capture when no data break starts between the last block of
// A and the block just before B. If file A + 1 starts at block 100 and B at block 250, a break
// beginning anywhere from 99 to 249 separates them.
bool SameCapture(const TORBFiles& Files, int A, int B) {
  const std::int64_t from = Files.FindBlockPlace(A + 1, 0) - 1;
  const std::int64_t to = Files.FindBlockPlace(B, 0) - 1;
  for (int k = 0; k < Files.DataBreaksCount(); ++k) {
    const std::int64_t at = Files.GetDataBreak(k).BeginIndex;
    if (at >= from && at <= to) return false;
  }
  return true;
}

// Steps back one file at a time until a break or file 0 stops it. The index must name a file of
// the set, so the caller deals with a name not found first.
int FirstFileOfCapture(const TORBFiles& Files, int Index) {
  while (Index > 0 && SameCapture(Files, Index - 1, Index)) --Index;
  return Index;
}

// Finds which file of the capture holds a count when the named file may be a later one. With file
// 3 named and a count of 5000, a last block at 6000 in file 2 moves the search there, and a last
// block at 4000 in file 1 stops it at 2. An empty file or a capture break stops it as well.
int FileOfCount(TORBFiles& Files, int Index, std::uint32_t Count) {
  while (Index > 0 && SameCapture(Files, Index - 1, Index)) {
    TORBFileStream& before = Files.GetFile(Index - 1);
    const std::int64_t n = before.DataBlocksCount();
    if (n == 0 || before.DataBlockSample(n - 1) < Count) break;
    --Index;
  }
  return Index;
}

// Walks the route items in order and appends up to three kinds of entry for an item: a break
// before it, the objects passed without a result, and the item itself. ArrObj and Data grow
// together, but a break gets no NumObj, so an index into NumObj is not an entry index; RCIndex
// holds the entry. Block ranges are chained, an entry normally starting one block after the end of
// the one before.
void TStreamORBBD::BuildEntries() {
  TBranchLine* branch = Branch();
  // Cleared ahead of the early returns, so a missing or empty route leaves nothing of an earlier
  // load behind.
  fTrip->ArrObj.clear();
  fTrip->NumObj.clear();
  fTrip->Data.clear();
  fTrip->Count = 0;
  fDataCount = 0;
  if (!branch) return;
  const int items = branch->BlockResultsCount();
  Log("Количество РЦ " + IntToStr(items));
  if (items == 0) return;
  // Index of the next data break to place; -1 means that none is left, or that the route is empty
  // and breaks do not split it.
  int j = fFiles->DataBreaksCount() > 0 && !EmptyRoute() ? 0 : -1;
  ElementFill st;
  // Running shift in counts added to the items' stored counts. It changes when a new file restarts
  // the counter and then applies to the items after it.
  std::int64_t corr = 0;
  std::string rememberedFile;
  auto item = [&](int r) -> const TBlockResultsParams& { return branch->GetBlockResult(r)->Params(); };
  // Stored names may carry a folder of their own. Just the last part is kept, because joining an
  // absolute path would drop the trip's folder.
  auto filePath = [&](const std::string& name) { return JoinPath(fTrip->PathFile, FileNameOnly(name)); };

  // The recording begins with the first file of the capture the first item
  // names (the terminal names the file current when it saves a result, which
  // is a later one when the link broke before).
  const int f0 = fFiles->IndexOfName(filePath(item(0).RawFileName));
  // s0 is the block the first entry starts from, and c0 below is the count in that block. A file
  // not found falls back to block 0.
  const std::int64_t s0 = f0 < 0 ? 0 : fFiles->FindBlockPlace(FirstFileOfCapture(*fFiles, f0), 0);
  std::int64_t c0 = 0;
  if (fFiles->DataBlocksCount() > 0 && s0 < fFiles->DataBlocksCount()) {
    fFiles->GetBlock(s0, *fBlock);
    c0 = fBlock->Data.DSP_Part.Imp_DP[0];
  }
  // Cursor into the route objects, starting at the first item's object. It only moves forward, so
  // an object is looked at once.
  int q = 0;
  const TRailObject* prevParent = branch->GetBlockResult(0)->RailParent();
  for (int k = 0; k < fBranches->RouteObjectsCount(); ++k) {
    if (fBranches->GetRouteObject(k) == prevParent) {
      q = k;
      break;
    }
  }

  // Keeps ArrObj and Data the same length. Growing them may move their elements, so references
  // into either must be taken after this call and not held across it.
  auto addEntry = [&]() -> int {
    fTrip->ArrObj.emplace_back();
    fTrip->Data.emplace_back();
    return static_cast<int>(fTrip->ArrObj.size()) - 1;
  };
  // Binds entry i to its recorded blocks. The end count e is searched for in the named file or an
  // earlier one of its capture, so it has to be in the file's own numbering.
  auto blockRange = [&](int i, int r, const std::string& fileName, double Ks, std::int64_t e) {
    TData& d = fTrip->Data[static_cast<std::size_t>(i)];
    d.BlockResNumber = r;
    d.SAUTBeginInd = d.SAUTEndInd = -1;
    d.distPerCount = Ks;
    d.BeginBlockNumber = i == 0 ? static_cast<std::int32_t>(s0) : fTrip->Data[static_cast<std::size_t>(i - 1)].EndBlockNumber + 1;
    if (EmptyRoute()) {
      d.EndBlockNumber = static_cast<std::int32_t>(fFiles->DataBlocksCount() - 1);
      return;
    }
    const int named = fFiles->IndexOfName(filePath(fileName));
    // The file look-up takes unsigned counts; a negative end would wrap to a huge one, hence the
    // floor of 0.
    const auto count = static_cast<std::uint32_t>(std::max<std::int64_t>(e, 0));
    const std::int64_t found =
        named >= 0 ? fFiles->FindBlockBySample(fFiles->GetFile(FileOfCount(*fFiles, named, count)).FileName(), count) : -1;
    if (found < 0) {
      // An end one before the beginning makes the range empty, and the next entry then starts at
      // the same block, which keeps the chain whole.
      d.EndBlockNumber = d.BeginBlockNumber - 1;
      // An item of a session without a file name names its place instead.
      Note(fileName.empty() ? "Участок " + std::to_string(r + 1) + " без имени файла: участок без данных"
                            : "Файл " + FileNameOnly(fileName) + " не найден в поездке: участок без данных");
    } else {
      d.EndBlockNumber = static_cast<std::int32_t>(found);
    }
  };

  for (int r = 0; r < items; ++r) {
    // Cancelling leaves the entries built so far in place, and Count below is set to match them.
    if (CancelRequested()) {
      fCancelled = true;
      break;
    }
    const TBlockResults* res = branch->GetBlockResult(r);
    const TBlockResultsParams& P = res->Params();
    const TRailObject* parent = res->RailParent();
    bool breakAdded = false;
    // b. A break between recording files.
    if (j != -1 && r > 0) {
      const TDataBreak& br = fFiles->GetDataBreak(j);
      TDateTime itemStart = 0;
      if (ItemStartTime(P.StartTime, br.Time, itemStart) && br.Time <= itemStart) {
        const TBlockResultsParams& prev = item(r - 1);
        // The break is used up either way, but it gets an entry only when the route has a gap
        // there: a previous end at 12.000 and a beginning at 12.350 give an entry 0.350 long,
        // while touching items give none.
        if (P.BeginDistance - prev.EndDistance > 0.001) {
          const int i = addEntry();
          TBlockResultsParams& a = fTrip->ArrObj[static_cast<std::size_t>(i)];
          a = TBlockResultsParams{};
          a.BlockResKey = -1;
          a.BlockNumber = i;
          a.RawFileBlockBeginSample = a.RawFileBlockEndSample = 0;
          a.DecodeFileBlockBeginSample = a.DecodeFileBlockEndSample = 0;
          a.MagnFileBlockBeginSample = a.MagnFileBlockEndSample = 0;
          a.BeginDistance = prev.EndDistance;
          a.EndDistance = P.BeginDistance;
          a.BeginOrdinate = static_cast<float>(fDrawer->DistanceToOrdin(a.BeginDistance));
          a.EndOrdinate = static_cast<float>(fDrawer->DistanceToOrdin(a.EndDistance));
          a.MeasureLength = a.EndDistance - a.BeginDistance;
          a.IinALSN = a.IoutALSN = a.IinALSEN = a.IoutALSEN = 0;
          TData& d = fTrip->Data[static_cast<std::size_t>(i)];
          // No route item stands behind a break, so -1 here and RouteBreak below keep it from
          // being taken for one.
          d.BlockResNumber = -1;
          d.BeginBlockNumber = static_cast<std::int32_t>(br.BeginIndex);
          d.EndBlockNumber = static_cast<std::int32_t>(br.EndIndex);
          d.RouteBreak = true;
          breakAdded = true;
        }
        j = j + 1 < fFiles->DataBreaksCount() ? j + 1 : -1;
      }
    }
    // c. Route objects passed between the previous item's object and this one's.
    std::vector<const TRailObject*> listed;
    if (parent != prevParent) {
      while (q < fBranches->RouteObjectsCount() && fBranches->GetRouteObject(q) != parent) {
        const TRailObject* o = fBranches->GetRouteObject(q);
        // An object is listed only if it ends beyond the previous item. When a break entry was
        // just added it already covers the gap, and listing the objects too would cover the same
        // distance twice.
        if (r >= 1 && o->GetEndDistance() > item(r - 1).EndDistance && !breakAdded) listed.push_back(o);
        ++q;
      }
      prevParent = parent;
    }
    // d. Their entries, with a local distance per count.
    std::int64_t begin = c0;
    if (!listed.empty()) {
      std::int64_t p = c0;
      double dp = item(0).BeginDistance;
      if (r > 0) {
        p = item(r - 1).RawFileBlockEndSample + 1;
        dp = item(r - 1).EndDistance;
      }
      // One distance per count serves all the listed objects, taken from the previous item's end
      // to this item's end. If those are count 9999 at 10.0 and count 29999 at 10.4, den is 20000
      // and Ks 0.00002; an object ending at 10.1 lies a quarter of the way in.
      const std::int64_t den = P.RawFileBlockEndSample + 1 - p;
      const double Ks = den != 0 ? (P.EndDistance - dp) / static_cast<double>(den) : 0;
      std::int64_t runBegin = p;
      double runDist = dp;
      for (const TRailObject* o : listed) {
        const int i = addEntry();
        TNumObj n;
        FillElement(n, nullptr, o, i, *branch, st);
        fTrip->NumObj.push_back(n);
        TBlockResultsParams& a = fTrip->ArrObj[static_cast<std::size_t>(i)];
        a = TBlockResultsParams{};
        a.BlockResKey = -1;
        a.RawFileName = i == 0 ? P.RawFileName : fTrip->ArrObj[static_cast<std::size_t>(i - 1)].RawFileName;
        a.RawFileBlockBeginSample = runBegin;
        a.BeginDistance = static_cast<float>(runDist);
        a.BeginOrdinate = static_cast<float>(fDrawer->DistanceToOrdin(runDist));
        a.EndDistance = static_cast<float>(o->GetEndDistance());
        a.EndOrdinate = static_cast<float>(fDrawer->DistanceToOrdin(o->GetEndDistance()));
        a.MeasureLength = a.EndDistance - a.BeginDistance;
        a.FullMeasure = 1;
        // Measured from dp, the common start, rather than from the object before, so rounding
        // errors do not add up along the list.
        a.RawFileBlockEndSample = p + fWagon->DistanceToSamples(static_cast<float>(a.EndDistance - dp), Ks);
        runBegin = a.RawFileBlockEndSample + 1;
        runDist = a.EndDistance;
        blockRange(i, r, a.RawFileName, Ks, a.RawFileBlockEndSample);
      }
      begin = runBegin;
    }
    // e. The item's own entry.
    const int i = addEntry();
    TNumObj n;
    FillElement(n, res, parent, i, *branch, st);
    fTrip->NumObj.push_back(n);
    TBlockResultsParams& a = fTrip->ArrObj[static_cast<std::size_t>(i)];
    // A copy: the corrections below change the entry, while the session's result keeps its stored
    // counts, and those are what prevItem reads.
    a = P;
    const TBlockResultsParams* prevItem = r > 0 ? &item(r - 1) : nullptr;
    const bool open = OpenStretch(*branch, r);
    // An open stretch without a file name goes on in the file of the item
    // before it.
    if (open && a.RawFileName.empty() && prevItem) a.RawFileName = prevItem->RawFileName;
    std::int64_t b = begin;
    std::int64_t e = a.RawFileBlockEndSample;
    if (i > 0 && prevItem) {
      // Two items with the same stored end would leave an empty stretch. With both at 7000 this
      // one becomes 7000 to 7001, so the span divided by further down is not zero.
      if (P.RawFileBlockEndSample == prevItem->RawFileBlockEndSample) {
        b = prevItem->RawFileBlockEndSample;
        e = e + 1;
      } else {
        b = prevItem->RawFileBlockEndSample + 1;
      }
    }
    if (i > 0) {
      if (b > e && a.RawFileName != rememberedFile) {
        // The counts restarted in a new recording file: the new file's
        // counts continue those of the previous file.
        std::uint32_t first = 0;
        // A file that cannot be read counts as starting at 0, so the load goes on.
        try {
          first = GetFirstORBSample(filePath(a.RawFileName));
        } catch (const std::exception&) {
          first = 0;
        }
        // For the first restart, with b at 90001 and the new file starting at count 1, the
        // correction becomes 90000 and a stored end of 4000 becomes 94000.
        corr += b - static_cast<std::int64_t>(first);
        e += corr;
        Log(FormatPoint("Коррекция дистанции %d импульсов ДП", {corr}));
      } else if (b > e) {
        if (prevItem) e = RoundHalfEven((prevItem->EndDistance - prevItem->BeginDistance) / 1e-6 + static_cast<double>(b));
        b += corr;
        e += corr;
      } else {
        // The usual case: both ends move by the same correction, so the length in counts stays as
        // stored.
        b += corr;
        e += corr;
      }
    }
    a.RawFileBlockBeginSample = b;
    a.RawFileBlockEndSample = e;
    fTrip->NumObj.back().CorrSample = corr;
    if (open) {
      // The stretch the car was on when the recording ended (the terminal
      // stopped, or killed, before the object was passed): it holds every
      // block recorded after the previous item, measured by the car's own
      // distance per count.
      TData& d = fTrip->Data[static_cast<std::size_t>(i)];
      d.BlockResNumber = r;
      d.SAUTBeginInd = d.SAUTEndInd = -1;
      // Zero means no distance per count of its own; PlaceSAUTPointsAtStations then falls back to
      // the trip-wide one.
      d.distPerCount = 0;
      d.BeginBlockNumber = i == 0 ? static_cast<std::int32_t>(s0) : fTrip->Data[static_cast<std::size_t>(i - 1)].EndBlockNumber + 1;
      d.EndBlockNumber = static_cast<std::int32_t>(fFiles->DataBlocksCount() - 1);
      // When the earlier entries have used up every block, the range stays empty and the copied
      // counts and distances are left alone.
      if (d.EndBlockNumber >= d.BeginBlockNumber) {
        fFiles->GetBlock(d.BeginBlockNumber, *fBlock);
        const std::int64_t first = fBlock->Data.DSP_Part.Imp_DP[0];
        fFiles->GetBlock(d.EndBlockNumber, *fBlock);
        // The first count was copied out because the second read reuses fBlock. A counter that
        // ends lower than it began gives 0 rather than a negative length.
        const std::int64_t counts = std::max<std::int64_t>(fBlock->Data.DSP_Part.Imp_DP[kSubSamples - 1] - first, 0);
        a.RawFileBlockEndSample = a.RawFileBlockBeginSample + counts;
        a.EndDistance = a.BeginDistance + fWagon->SamplesToDistance(counts);
        a.EndOrdinate = static_cast<float>(fDrawer->DistanceToOrdin(a.EndDistance));
        a.MeasureLength = a.EndDistance - a.BeginDistance;
        a.FullMeasure = 0;
      }
      Note("Участок " + std::to_string(r + 1) + ": объект " + res->ObjName() +
           " не пройден к концу записи, участок до её конца");
    } else {
      // A length of 0.5 over 25000 counts gives 0.00002 per count; coinciding ends give 0 instead
      // of a division by zero.
      const double Ks = e != b ? (a.EndDistance - a.BeginDistance) / static_cast<double>(e - b) : 0;
      // Passes the stored end, not the corrected one, because the search runs in the recording
      // file's own counts.
      blockRange(i, r, a.RawFileName, Ks, P.RawFileBlockEndSample);
    }
    // Set after the name may have been taken over from the item before, so the next item's restart
    // test compares against the file really used.
    rememberedFile = a.RawFileName;
    fLog->Writelogfile("N:" + IntToStr(i) + "  RC: " + res->ObjName() + " , ImpEnd: " +
                       IntToHex(static_cast<unsigned long long>(a.RawFileBlockEndSample), 8));
    ShowProgress("  Загрузка маршрута " + res->ObjName() + " ...", items, r);
  }
  // Every route item placed: the bar shows that step whole.
  if (!fCancelled) ShowProgress("", items, items);
  // Counts entries, breaks included, and so may exceed the number of NumObj.
  fTrip->Count = static_cast<int>(fTrip->ArrObj.size());
  fDataCount = fTrip->Count;
  Log("Количество файлов за поездку " + IntToStr(fFiles->FilesCount()));
}

// Gives the first count of a file's first block, or 0 for a file not in the set or without blocks.
// It reads into a block of its own, leaving the shared fBlock untouched for BuildEntries.
std::uint32_t TStreamORBBD::GetFirstORBSample(const std::string& ORBFileName) {
  // By the set's own look-up: a copy left out stands for the file kept.
  const int f = fFiles->IndexOfName(ORBFileName);
  if (f < 0) return 0;
  TORBFileStream& file = fFiles->GetFile(f);
  if (file.DataBlocksCount() == 0) return 0;
  TORBDataBlock blk;
  file.GetDataBlock(0, blk);
  return blk.DSP_Part.Imp_DP[0];
}

}  // namespace orb::analysis
