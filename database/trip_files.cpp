/*
 * Saves block results as separate, time-stamped files and puts a session back together from them.
 * BlockResultsBackUp names a file by local time and a rising counter; ResultFiles accepts names of
 * that form alone and returns them in saving order. RestoreSession reads the session copy, indexes
 * its objects in TResultParents, then reads the results one by one and hangs them under the object
 * found. It saves only after the last result, so a stream error on the way leaves the trip's
 * session file as it was. RepairSessionFile tries this rebuild first and the backup second.
 */
#include "database/trip_files.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iterator>
#include <limits>
#include <memory>
#include <string_view>
#include <system_error>

#include "model/rail_objects.h"
#include "platform/component_stream.h"
#include "platform/datetime.h"
#include "platform/exception.h"
#include "platform/file_operations.h"
#include "platform/format.h"

namespace orb {

namespace fs = std::filesystem;

namespace {

std::string InDir(const std::string& dir, const std::string& name) { return IncludePathDelimiter(dir) + name; }

std::string ResultsDir(const std::string& TripDir) { return InDir(TripDir, TTripFiles::kResultsDirName); }

// Sets a component's name as it stands (the railway objects give themselves
// automatic names otherwise).
struct Renamer : TComponent {
  using TComponent::RenameComponent;
};

// "YYYY.MM.DD HH-MM-SS-ZZZ" of a local time.
std::string ResultStamp(TDateTime t) {
  // The fields are zero-padded from the largest unit to the smallest, so name order is time order.
  // IsResultFileName checks this same shape; change the two together.
  int y, mo, d, h, mi, s, ms;
  DecodeDateTime(t, y, mo, d, h, mi, s, ms);
  return FormatPoint("%.4d.%.2d.%.2d %.2d-%.2d-%.2d-%.3d", {y, mo, d, h, mi, s, ms});
}

// The stamp and the counter of a result file name; false for a name of
// another form.
bool SplitResultName(const std::string& name, std::string& stamp, long long& counter) {
  std::string base = FileNameWithoutExt(name);
  auto open = base.rfind(" (");
  if (open == std::string::npos || base.empty() || base.back() != ')') return false;
  // Cuts out what lies between " (" and the closing ")". In "2024.05.06 10-11-12-007 (42)" the
  // bracket pair starts at 23 of 28 characters, which leaves 28 - 23 - 3 = 2 digits.
  std::string digits = base.substr(open + 2, base.size() - open - 3);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  // Digits alone may still exceed 64 bits. Such a name counts as another form here, and the sort
  // compares it as a whole.
  if (!TryStrToInt64(digits, counter)) return false;
  stamp = base.substr(0, open);
  return true;
}

// A session read from a file: a branch line without owner.
std::unique_ptr<TBranchLine> ReadSessionFile(const std::string& fileName) {
  // The stream names its objects by class, so the classes must be registered before reading.
  RegisterRailObjectClasses();
  std::unique_ptr<TComponent> root(ReadComponentFromTextFile(fileName));
  auto* branch = dynamic_cast<TBranchLine*>(root.get());
  if (!branch) throw EFilerError("Файл " + fileName + " не является файлом сеанса");
  // Ownership moves only once the cast has succeeded; until then root frees whatever component the
  // file held.
  root.release();
  return std::unique_ptr<TBranchLine>(branch);
}

// Frees a block result that was read into the session but is not attached,
// together with the measurements that joined the session from its file.
void DiscardResult(TBranchLine& session, TBlockResults* r) {
  // Counting down keeps the indexes still to be visited valid while deletions shorten the
  // component list.
  for (int i = session.ComponentCount() - 1; i >= 0; --i) {
    auto* o = dynamic_cast<TRailObject*>(session.Components(i));
    if (o && o != r && o->Parent() == r) delete o;
  }
  // The session's list must lose its entry before the object is freed, or it would keep a dangling
  // pointer.
  TRailObjList& list = session.BlockResultsList();
  int k = list.IndexOfObject(r);
  if (k >= 0) list.Delete(k);
  delete r;
}

}  // namespace

// Indexes the line's components by parent type and key. The pointers are borrowed, so Line must
// outlive the index. Equal keys stay in component order, which is what makes "the first of them"
// in Find well defined.
TResultParents::TResultParents(const TBranchLine& Line) {
  for (int i = 0; i < Line.ComponentCount(); ++i) {
    auto* o = dynamic_cast<TRailObject*>(Line.Components(i));
    if (!o) continue;
    std::int32_t type = -1, key = o->ObjKey();
    switch (o->ObjType()) {
      case rocStation:
        type = kResultParentStation;
        break;
      case rocHaulWay:
        type = kResultParentWay;
        break;
      case rocBlock:
        type = kResultParentBlock;
        break;
      case rocTC: {
        const TTCParams& p = static_cast<TTC*>(o)->Params();
        type = p.TCNumber > 0 ? kResultParentNumberedTC : kResultParentTC;
        // A block section's key fits its own circuit, but numbered circuits of that section would
        // share it, so they are filed under TranslKey.
        key = p.TCNumber > 0 ? p.TranslKey : p.BlockKey;
        break;
      }
      case rocJTC:
        type = kResultParentJTC;
        break;
      default:
        break;
    }
    // Objects of other kinds still have type -1 here and stay out of the index.
    if (type >= 0) fObjects.emplace(std::make_pair(type, key), o);
  }
}

TRailObject* TResultParents::Find(std::int32_t ParentType, std::int32_t ParentKey, double BeginDistance,
                                  double EndDistance) const {
  const auto [first, last] = fObjects.equal_range({ParentType, ParentKey});
  if (first == last) return nullptr;
  // Written as !(x >= 0) so that a NaN distance, like a negative one, counts as no stretch.
  if (std::next(first) == last || !(BeginDistance >= 0) || !(EndDistance >= 0)) return first->second;
  const double middle = (BeginDistance + EndDistance) / 2;
  TRailObject* best = first->second;
  double bestGap = std::numeric_limits<double>::infinity();
  for (auto it = first; it != last; ++it) {
    const double b = it->second->BeginDistance(), e = it->second->EndDistance();
    // An object's distances may run either way, so the ends are ordered before the comparison.
    const double lo = std::min(b, e), hi = std::max(b, e);
    // Zero inside the stretch, else the distance to its nearer end. A result from 12 to 14 has its
    // middle at 13: against stretches 0 to 10 and 20 to 30 the gaps are 3 and 7, and the first
    // wins.
    const double gap = middle < lo ? lo - middle : middle > hi ? middle - hi : 0.0;
    // Strictly less, so of two equally near objects the earlier one stays.
    if (gap < bestGap) {
      best = it->second;
      bestGap = gap;
    }
  }
  return best;
}

std::string TTripFiles::FindORBSN(const std::string& aFolder) {
  return FindFirstFileName(aFolder, std::string("*") + kSessionExt);
}

std::string TTripFiles::FindORBSNBackup(const std::string& aFolder) {
  return FindFirstFileName(aFolder, std::string("*") + kSessionBackupExt);
}

std::string TTripFiles::FindORBSNBackup2(const std::string& aFolder) {
  return FindFirstFileName(aFolder, std::string("*") + kSessionBackup2Ext);
}

bool TTripFiles::HideORBSN(const std::string& TripDir, bool aHide) {
  std::string name = FindORBSN(TripDir);
  if (name.empty()) return true;
  return SetFileHidden(InDir(TripDir, name), aHide);
}

bool TTripFiles::BackupORBSN(const std::string& TripDir) {
  std::string name = FindORBSN(TripDir);
  if (name.empty()) return true;
  // The backup extension is the session extension plus "bak", so "trip.orbsn" becomes
  // "trip.orbsnbak". RestoreORBSN relies on this when it cuts three characters.
  return MoveFileTo(InDir(TripDir, name), InDir(TripDir, name + "bak"));
}

bool TTripFiles::RestoreORBSN(const std::string& TripDir) {
  std::string name = FindORBSNBackup(TripDir);
  if (name.empty()) return true;
  return MoveFileTo(InDir(TripDir, name), InDir(TripDir, name.substr(0, name.size() - 3)));
}

std::string TTripFiles::CheckResultsDir(const std::string& TripDir) {
  std::string dir = ResultsDir(TripDir);
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return dir;
  // Creates the last level alone, so a missing trip directory ends in the exception below and is
  // not created by accident.
  fs::create_directory(dir, ec);
  if (ec || !fs::is_directory(dir, ec))
    throw Exception(Format(PointFormatSettings(), "не удалось создать каталог %S", {dir}));
  return dir;
}

// Gives the clock's value, or one more than the last counter if the clock has not passed it: after
// 500, a reading of 480 gives 501 and a reading of 700 gives 700.
std::int64_t TTripFiles::NextResultCounter() {
  static std::atomic<std::int64_t> last{0};
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  std::int64_t now = static_cast<std::int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
  std::int64_t prev = last.load();
  std::int64_t next;
  do {
    next = std::max(now, prev + 1);
  } while (!last.compare_exchange_weak(prev, next));
  return next;
}

std::string TTripFiles::BlockResultsBackUp(TBlockResults& BlockRes, const std::string& TripDir) {
  // Taken once and used for both the file name and the component name, so the two can be matched.
  std::int64_t counter = NextResultCounter();
  std::string fileName = InDir(ResultsDir(TripDir), ResultStamp(Now()) + " (" + IntToStr(counter) + ")" + kResultExt);
  CheckResultsDir(TripDir);
  // This renames the caller's own object, not a copy.
  Renamer::RenameComponent(&BlockRes, "BlockResults" + IntToStr(counter));
  BlockRes.SaveToFile(fileName);
  std::error_code ec;
  if (!fs::exists(fileName, ec))
    throw Exception(Format(PointFormatSettings(), "не удалось создать файл %S", {fileName}));
  return fileName;
}

bool TTripFiles::IsResultFileName(const std::string& Name) {
  // "YYYY.MM.DD HH-MM-SS-ZZZ (C).orbrslt": digits where the stamp has them,
  // its own separators between, and a counter of digits alone.
  static constexpr std::string_view kStampShape = "0000.00.00 00-00-00-000";
  if (ExtractFileExt(Name) != kResultExt) return false;
  const std::string base = Name.substr(0, Name.size() - std::string_view(kResultExt).size());
  // The shortest valid base is the 23-character stamp plus " (", one digit and ")", 27 in all. The
  // length test comes first and keeps the later indexing within the string.
  if (base.size() < kStampShape.size() + 4 || base.compare(kStampShape.size(), 2, " (") != 0 || base.back() != ')')
    return false;
  for (std::size_t i = 0; i < kStampShape.size(); ++i) {
    const bool digit = base[i] >= '0' && base[i] <= '9';
    // A '0' in the shape stands for any digit; other characters must match exactly.
    if (kStampShape[i] == '0' ? !digit : base[i] != kStampShape[i]) return false;
  }
  const std::string counter = base.substr(kStampShape.size() + 2, base.size() - kStampShape.size() - 3);
  return !counter.empty() && std::all_of(counter.begin(), counter.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string> TTripFiles::StrayResultFiles(const std::string& TripDir) {
  std::vector<std::string> files;
  for (const std::string& name : ListFiles(ResultsDir(TripDir), std::string("*") + kResultExt))
    if (ExtractFileExt(name) == kResultExt && !IsResultFileName(name)) files.push_back(name);
  std::sort(files.begin(), files.end());
  return files;
}

int TTripFiles::CompletedResultsCount(const std::string& SessionFile) {
  // Reads the complete session into memory, and frees it on return, just to count.
  const std::unique_ptr<TBranchLine> session = ReadSessionFile(SessionFile);
  int count = 0;
  for (int i = 0; i < session->BlockResultsCount(); ++i)
    if (session->GetBlockResult(i)->Params().BlockNumber > 0) ++count;
  return count;
}

std::vector<std::string> TTripFiles::ResultFiles(const std::string& TripDir) {
  std::vector<std::string> files;
  for (const std::string& name : ListFiles(ResultsDir(TripDir), std::string("*") + kResultExt))
    if (IsResultFileName(name)) files.push_back(name);
  // The stamp sorts in time; within one millisecond the counter decides as a
  // number ("(99)" before "(100)").
  std::stable_sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
    std::string sa, sb;
    long long ca = 0, cb = 0;
    bool pa = SplitResultName(a, sa, ca), pb = SplitResultName(b, sb, cb);
    if (pa && pb) {
      int c = CompareFileNames(sa, sb);
      if (c != 0) return c < 0;
      // Counters can be equal in value though written differently, as "(7)" and "(07)"; the full
      // names then decide.
      if (ca != cb) return ca < cb;
    }
    return CompareFileNames(a, b) < 0;
  });
  return files;
}

bool TTripFiles::RestoreSession(const std::string& TripDir, const std::string& NewName) {
  // A slash would let the name lead out of TripDir.
  if (NewName.find('/') != std::string::npos)
    throw Exception("Недопустимое имя файла сеанса: " + NewName);
  std::string resultsDir = ResultsDir(TripDir);
  std::string copyName = FindORBSN(resultsDir);
  if (copyName.empty()) return false;
  std::vector<std::string> results = ResultFiles(TripDir);
  if (results.empty()) return false;

  std::unique_ptr<TBranchLine> session = ReadSessionFile(InDir(resultsDir, copyName));
  // Objects of one kind and key (the keyless stations of a route file) are
  // told apart by their place in the route: the route's trace gives it, as it
  // did on the car.
  if (!session->EmptyRoute() && !session->TraceCalculated()) session->CalculateRouteTrace(false);
  // Built once, before results join the session. It stores pointers, and Find asks the objects for
  // their distances at lookup, so the trace must be there by then.
  const TResultParents parents(*session);
  for (const std::string& name : results) {
    // The session owns the result from the start, so leaving by an exception frees it with the
    // session.
    auto* r = new TBlockResults(session.get());
    try {
      ReadComponentFromTextFile(InDir(resultsDir, name), r);
    } catch (...) {
      DiscardResult(*session, r);
      throw;
    }
    if (session->EmptyRoute()) {
      // An empty route takes every result itself while it is read.
      if (session->BlockResultsList().IndexOfObject(r) >= 0) {
        r->SetParent(session.get());
        continue;
      }
      DiscardResult(*session, r);
      continue;
    }
    // A parent type or key that the session does not have gives null, and the result is dropped
    // without an error.
    TRailObject* parent = parents.Find(r->Params().ParentType, r->Params().ParentKey, r->Params().BeginDistance,
                                       r->Params().EndDistance);
    if (parent) {
      parent->AddBlockResults(r);
    } else {
      DiscardResult(*session, r);
    }
  }
  std::string target = InDir(TripDir, NewName.empty() ? copyName : NewName);
  session->SaveToFile(target);
  std::error_code ec;
  return fs::exists(MakeValidFileName(target), ec);
}

std::string TTripFiles::RepairSessionFile(const std::string& TripDir) {
  std::string name = FindORBSN(TripDir);
  if (!name.empty()) return name;
  // An exception from the rebuild passes on, and the backup is then not tried.
  if (RestoreSession(TripDir, "")) name = FindORBSN(TripDir);
  // RestoreORBSN also returns true when there is no backup, so the folder is searched again and
  // the name may stay empty.
  if (name.empty() && RestoreORBSN(TripDir)) name = FindORBSN(TripDir);
  return name;
}

}  // namespace orb
