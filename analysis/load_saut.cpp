// SAUT points of a loaded trip: read from the trip's SAUT files, bound to
// their entries and placed on the route.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "analysis/load_from_orbbd.h"
#include "analysis/saut_rdr.h"
#include "analysis/saut_stations.h"
#include "platform/cp1251.h"
#include "platform/string_list.h"
#include "processing/saut_process_telegram.h"

namespace orb::analysis {


TSAUT SAUTPointOfFile(const TSAUTPointFile& f, const TAltitudeSignal& k) {
  const TSAUTOutInf& o = f.Inf;
  TSAUT s;
  s.RCIndex = -1;
  s.Samples = o.ImpDP;
  s.Dist = o.Km;
  s.Speed = o.Speed;
  s.Time = o.Time;
  s.L1_meas = o.Len1;
  s.L2_meas = o.Len2;
  s.OneShl = o.OneShl;
  s.F13 = o.F13, s.F19 = o.F19, s.F23 = o.F23, s.F27 = o.F27, s.F31 = o.F31;
  s.DF13 = o.DF13, s.DF19 = o.DF19, s.DF23 = o.DF23, s.DF27 = o.DF27, s.DF31 = o.DF31;
  s.Delta = o.Delta;
  if (o.OneShl) {
    for (int c = 0; c < kSAUTCarriers; ++c) {
      if (o.F(c)) {
        s.Vnesh = kSAUTCarrierKHz[c];
        break;
      }
    }
    s.Vnutr = 0;
  } else {
    s.Vnesh = o.Vnesh;
    s.Vnutr = o.Vnutr;
  }
  // Files with the calibration part hold raw levels: currents and signals
  // are recalibrated with the trip's altitude factors.
  const bool calibrate = f.Header.InfSize > 136;
  auto K = [&](std::uint32_t khz) {
    const int c = SAUTCarrierIndex(khz);
    const float v = c >= 0 ? f.Koef.K(c) : 1.0f;
    return v == 0 ? 1.0f : v;
  };
  auto alt = [&](std::uint32_t khz) {
    switch (khz) {
      case 13: return k[12];
      case 23: return k[14];
      case 27: return k[15];
      case 31: return k[16];
      default: return k[13];
    }
  };
  if (calibrate) {
    s.I1 = static_cast<float>(alt(s.Vnesh) * o.Samples1 / K(s.Vnesh));
    s.I2 = static_cast<float>(alt(s.Vnutr) * o.Samples2 / K(s.Vnutr));
  } else {
    s.I1 = o.I1;
    s.I2 = o.I2;
  }
  s.Code = o.Code;
  TStringList lines;
  DescribeSAUTPoint(s.Code, o.F19, lines);
  for (int i = 0; i < lines.Count(); ++i) s.Decod += (i ? "\r" : "") + lines.Strings(i);
  s.Lbu_saut = (s.Code.TypeSAUT > 1 || s.Vnesh == 13) ? 0 : o.SAUTPutData.Lbu;
  const bool telegram = s.Code.TypeSAUT == 1 || s.Code.TypeSAUT == 2;
  s.Vogr = telegram ? 0 : o.SAUTPutData.Vogr;
  s.ic = telegram ? 0 : o.SAUTPutData.ic;
  s.UseF13 = true;
  std::vector<float>* dst[kSAUTCarriers] = {&s.S13, &s.S19, &s.S23, &s.S27, &s.S31};
  for (int c = 0; c < kSAUTCarriers; ++c) {
    const double scale = calibrate ? k[static_cast<std::size_t>(12 + c)] / (f.Koef.K(c) == 0 ? 1.0f : f.Koef.K(c)) : 1.0;
    const auto& src = f.Arrays[static_cast<std::size_t>(c)];
    dst[c]->resize(src.size());
    for (std::size_t i = 0; i < src.size(); ++i) (*dst[c])[i] = static_cast<float>(src[i] * scale);
  }
  s.DF = f.Arrays[kSAUTAxisArray];
  return s;
}

namespace {
// The SAUT files beside the trip's first recording file.
std::string FirstRecordingFile(const TInfoDB& Trip) {
  return (std::filesystem::path(Trip.PathFile) / StoredFileStem(Trip.ArrObj.front().RawFileName)).string() + ".orb";
}
}  // namespace

void TStreamORBBD::StartSAUTFiles() {
  fSautFiles = {};
  if (fTrip->Count <= 0) return;
  try {
    fSautFiles = std::async(std::launch::async, [first = FirstRecordingFile(*fTrip)] {
      return std::make_unique<c_SautFinder>(first);
    });
  } catch (const std::system_error&) {
    // No thread to be had: the files are read when the points are made.
  }
}

void TStreamORBBD::LoadSAUTPoints() {
  // The files read ahead are waited for (and what reading them threw is
  // raised) before anything else: the reading never outlives the load.
  std::unique_ptr<c_SautFinder> ahead = fSautFiles.valid() ? fSautFiles.get() : nullptr;
  fTrip->AllSAUT.clear();
  if (fTrip->Count <= 0) return;
  if (!ahead) ahead = std::make_unique<c_SautFinder>(FirstRecordingFile(*fTrip));
  const c_SautFinder& finder = *ahead;
  for (const std::string& r : finder.Rejected()) Note("Файл САУТ пропущен: " + r);
  // Each entry's recording file as a point names it, once for all points.
  std::vector<std::string> entryNames(static_cast<std::size_t>(fTrip->Count));
  for (std::size_t e = 0; e < entryNames.size(); ++e)
    entryNames[e] = Utf8Left(StoredFileStem(fTrip->ArrObj[e].RawFileName), 31);
  // The recording files of the set as a point names them, and each entry's
  // file: a point recorded in another file of the entry's capture (the link
  // broke meanwhile) is the entry's all the same.
  std::vector<std::string> fileNames;
  for (int f = 0; fFiles && f < fFiles->FilesCount(); ++f)
    fileNames.push_back(Utf8Left(StoredFileStem(fFiles->GetFile(f).FileName()), 31));
  auto fileNamed = [&](const std::string& stem) {
    const auto it = std::find(fileNames.begin(), fileNames.end(), stem);
    return it == fileNames.end() ? -1 : static_cast<int>(it - fileNames.begin());
  };
  std::vector<int> entryFiles(entryNames.size());
  for (std::size_t e = 0; e < entryNames.size(); ++e) entryFiles[e] = fileNamed(entryNames[e]);
  auto oneCapture = [&](int a, int b) {
    return a >= 0 && b >= 0 && (a == b || SameCapture(*fFiles, std::min(a, b), std::max(a, b)));
  };
  for (int n = 0; n < finder.FileCount(); ++n) {
    const TSautFile& file = *finder.GetReader(n);
    TSAUT s = SAUTPointOfFile(file.Point, fMainSet.AltitudeParams.Koef);
    const std::string stored = file.Point.Header.FileName;
    const std::string storedStem = StoredFileStem(stored);
    // Named with or without the extension.
    int pointFile = fileNamed(Utf8Left(stored, 31));
    if (pointFile < 0) pointFile = fileNamed(Utf8Left(storedStem, 31));
    for (int e = 0; e < fTrip->Count; ++e) {
      const TBlockResultsParams& a = fTrip->ArrObj[static_cast<std::size_t>(e)];
      const TData& d = fTrip->Data[static_cast<std::size_t>(e)];
      bool match = fTrip->Count == 1;
      if (!match && !d.RouteBreak) {
        const std::string& name = entryNames[static_cast<std::size_t>(e)];
        const double ks = d.distPerCount;
        const std::int64_t offset = ks > 0 ? RoundHalfEven(fWagon->OffsetKPI() / ks) : 0;
        const std::int64_t count = offset + static_cast<std::int64_t>(file.Point.Inf.ImpDP);
        const std::int64_t lo = e > 0 ? fTrip->ArrObj[static_cast<std::size_t>(e - 1)].RawFileBlockEndSample : 0;
        match = (stored == name || storedStem == name || oneCapture(pointFile, entryFiles[static_cast<std::size_t>(e)])) &&
                lo <= count && count <= a.RawFileBlockEndSample;
      }
      if (!match) continue;
      TData& dm = fTrip->Data[static_cast<std::size_t>(e)];
      if (file.Point.Inf.Len1 >= 2.0f && file.Point.Inf.I1 >= 0.1f) {
        if (dm.SAUTBeginInd < 0) dm.SAUTBeginInd = n;
        dm.SAUTEndInd = n;
      }
      s.RCIndex = e;
      // Placed with the entry's own distance per count.
      s.Dist_SAUT = (static_cast<double>(file.Point.Inf.ImpDP) - static_cast<double>(a.RawFileBlockBeginSample)) *
                        dm.distPerCount +
                    a.BeginDistance + fWagon->OffsetKPI();
      s.Ord_SAUT = fDrawer->DistanceToOrdin(s.Dist);
      break;
    }
    if (s.RCIndex < 0) Note("Точка САУТ не относится к поездке: " + std::filesystem::path(file.Path).filename().string());
    fTrip->AllSAUT.push_back(std::move(s));
  }
  PlaceSAUTPointsAtStations();
}

void TStreamORBBD::PlaceSAUTPointsAtStations() {
  const TBranchLine* b = Branch();
  if (!b || !fDrawer || EmptyRoute()) return;
  const std::vector<TSAUTStation> stations = SAUTStationsOfBranch(*b);
  if (stations.empty()) return;
  // The length from the point to the end of the block section, measured
  // with the distance per count of the point's own entry (the trip-wide one
  // for a point without an entry).
  auto toBlockEnd = [&](const TSAUT& p, const TBlock& B) -> std::int32_t {
    const int o = RouteItemOfBlock(*b, B);
    const int x = o >= 0 ? EntryOfRouteItem(*fTrip, o) : -1;
    const int k = x >= 0 ? NumObjOfEntry(*fTrip, x) : -1;
    if (k < 0) return 0;
    double ks = fWagon->Ks();
    if (p.RCIndex >= 0 && p.RCIndex < fTrip->Count && fTrip->Data[static_cast<std::size_t>(p.RCIndex)].distPerCount > 0) {
      ks = fTrip->Data[static_cast<std::size_t>(p.RCIndex)].distPerCount;
    }
    const std::int64_t counts =
        BUEndSample(*fTrip, k) - static_cast<std::int64_t>(p.Samples) - fWagon->DistanceToSamples(fWagon->OffsetKPI(), ks);
    return static_cast<std::int32_t>(RoundHalfEven(static_cast<float>(static_cast<double>(counts) * ks) * 1000.0));
  };
  analysis::PlaceSAUTPointsAtStations(fTrip->AllSAUT, stations, toBlockEnd);
}

}  // namespace orb::analysis
