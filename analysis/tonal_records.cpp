#include "analysis/tonal_records.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>

#include "processing/orb_time.h"

namespace orb::analysis {

namespace {

template <class Column>
std::size_t Capacity(const Column& v) {
  return v.capacity() * sizeof(typename Column::value_type);
}

template <class Column>
void Shrink(Column& v) {
  v.shrink_to_fit();
}

}  // namespace

std::size_t TTonalRecords::TParamKeyHash::operator()(const TParamKey& k) const {
  std::uint64_t h = (std::uint64_t{k.FreqReal} << 32 | k.FreqModReal) * 0x9E3779B97F4A7C15ull;
  h ^= (std::uint64_t{k.Freq} << 8 | k.Modulation) * 0xC2B2AE3D27D4EB4Full;
  return static_cast<std::size_t>(h ^ (h >> 31));
}

TLinkTRC TTonalTrack::operator[](std::size_t k) const {
  const TTonalRecords& r = *fRecords;
  const TTonalRecords::TCarrierColumns& c = r.fCarriers[fCarrier];
  const std::uint32_t place = c.Place(k);
  const TTonalRecords::TParamKey& p = r.fParams[r.ParamIndex(c, k)];
  TLinkTRC f{};
  f.Distance = r.fDistance[place];
  f.Ordinate = r.fOrdinate[place];
  f.Time = r.PlaceTime(place);
  f.Params.Modulation = p.Modulation;
  f.Params.Freq = p.Freq;
  f.Params.Freq_Real = std::bit_cast<float>(p.FreqReal);
  f.Params.Freq_Mod_Real = std::bit_cast<float>(p.FreqModReal);
  f.Params.Curr = c.CurrentAt(k);
  return f;
}

namespace {

// The time of sub-sample number Code on the block clock.
double ClockTime(std::uint32_t Code) {
  return SubSampleTimeOf(TORBTimeMeasurer::BlockToTime((Code + 24) / 25), static_cast<int>((Code + 24) % 25));
}

}  // namespace

bool TTonalRecords::ClockCode(double Time, std::uint32_t& Code) {
  // The sub-sample nearest the time: 25 a block, 17.92 ms apart.
  // (Rounded by hand: the clock tells whether the number is the time's.)
  const double n = Time * (kSecondsPerDay / kSubSampleSeconds) + 0.5;
  if (!(n >= 0 && n < 4.0e9)) return false;
  const auto code = static_cast<std::uint32_t>(n);
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(Time);
  // The carriers meet the same sub-samples: a time found on the clock is
  // remembered a while.
  TClockMemo& memo = fClockMemo[code % fClockMemo.size()];
  if (memo.Code != code || memo.Bits != bits) {
    if (std::bit_cast<std::uint64_t>(ClockTime(code)) != bits) return false;
    memo = {bits, code};
  }
  Code = code;
  return true;
}

std::uint32_t TTonalRecords::PlaceOf(const TLinkTRC& Frame, std::uint32_t After) {
  // The frame's fields are packed: each is read by value, never bound to a
  // reference (a misaligned float or double).
  const float distance = Frame.Distance, ordinate = Frame.Ordinate;
  const double time = Frame.Time;
  const std::uint32_t d = std::bit_cast<std::uint32_t>(distance);
  const std::uint32_t o = std::bit_cast<std::uint32_t>(ordinate);
  const std::uint64_t t = std::bit_cast<std::uint64_t>(time);
  // The carriers measure at the same sub-samples, each of its own time: the
  // place of a frame is most often one another carrier has put there. It is
  // looked for in a pair of slots; a new place takes the slot of the older
  // one, so that two places of a block that meet in a pair both stay.
  const std::size_t slot = static_cast<std::size_t>(((t ^ d) * 0x9E3779B97F4A7C15ull) >> 56) * 2;
  // The kept times are numbers on the block clock until one is not.
  std::uint32_t code = 0;
  const bool onClock = !fWideTime && ClockCode(time, code);
  auto same = [&](std::uint32_t i) {
    return i < fDistance.size() && std::bit_cast<std::uint32_t>(fDistance[i]) == d &&
           std::bit_cast<std::uint32_t>(fOrdinate[i]) == o &&
           (fWideTime ? std::bit_cast<std::uint64_t>(fTime[i]) == t : onClock && fTimeCode[i] == code);
  };
  // Most often it is the place right after the carrier's last one.
  if (After != UINT32_MAX && same(After + 1)) return After + 1;
  std::uint32_t* pair = &fRecentPlaces[slot];
  if (same(pair[0])) return pair[0];
  if (same(pair[1])) return pair[1];
  // An empty slot (UINT32_MAX) is taken first, else the older place's.
  std::uint32_t& recent = pair[0] == UINT32_MAX   ? pair[0]
                          : pair[1] == UINT32_MAX ? pair[1]
                          : pair[0] < pair[1]     ? pair[0]
                                                  : pair[1];
  recent = static_cast<std::uint32_t>(fDistance.size());
  fDistance.push_back(distance);
  fOrdinate.push_back(ordinate);
  if (onClock) {
    fTimeCode.push_back(code);
  } else {
    WidenTimes();
    fTime.push_back(time);
  }
  return recent;
}

double TTonalRecords::PlaceTime(std::size_t i) const { return fWideTime ? fTime[i] : ClockTime(fTimeCode[i]); }

void TTonalRecords::WidenTimes() {
  if (fWideTime) return;
  TPodColumn<double> times;
  times.reserve(std::max(fTimeCode.capacity(), fTimeCode.size() + 1));
  for (const std::uint32_t c : fTimeCode) times.push_back(ClockTime(c));
  fTime = std::move(times);
  fTimeCode.clear();
  fWideTime = true;
}

inline std::uint32_t TTonalRecords::ParamOf(TCarrierColumns& C, const TParamTRC& Params) {
  const float freqReal = Params.Freq_Real, freqModReal = Params.Freq_Mod_Real;
  const TParamKey key{Params.Freq, std::bit_cast<std::uint32_t>(freqReal), std::bit_cast<std::uint32_t>(freqModReal),
                      Params.Modulation};
  if (C.LastParam < fParams.size() && fParams[C.LastParam] == key) return C.LastParam;
  return ParamOfRest(C, key);
}

std::uint32_t TTonalRecords::ParamOfRest(TCarrierColumns& C, const TParamKey& key) {
  if (fParamIndex.size() != fParams.size()) {  // after Compact
    fParamIndex.clear();
    for (std::size_t i = 0; i < fParams.size(); ++i) fParamIndex.emplace(fParams[i], static_cast<std::uint32_t>(i));
  }
  const auto [it, added] = fParamIndex.emplace(key, static_cast<std::uint32_t>(fParams.size()));
  if (added) fParams.push_back(key);
  C.LastParam = it->second;
  if (!fWide && fParams.size() > 0x10000) {
    for (TCarrierColumns& c : fCarriers) {
      for (const std::uint16_t p : c.Param) c.WideParam.push_back(p);
      c.Param.clear();
    }
    fWide = true;
  }
  return C.LastParam;
}

std::uint32_t TTonalRecords::ParamIndex(const TCarrierColumns& C, std::size_t k) const {
  if (!C.ParamByRuns) return fWide ? C.WideParam[k] : C.Param[k];
  // The last run that starts at or before frame k.
  const std::uint32_t* from = C.ParamFrom.begin();
  const std::uint32_t* it = std::upper_bound(from, C.ParamFrom.end(), static_cast<std::uint32_t>(k));
  return C.ParamRun[static_cast<std::size_t>(it - from) - 1];
}

inline void TTonalRecords::AppendParam(TCarrierColumns& C, std::uint32_t Param) const {
  if (C.ParamByRuns && !C.ParamRun.empty() && C.ParamRun.back() == Param) return;
  AppendParamRest(C, Param);
}

void TTonalRecords::AppendParamRest(TCarrierColumns& C, std::uint32_t Param) const {
  const std::size_t k = C.Frames();  // the frame's number (its place not yet kept)
  if (C.ParamByRuns) {
    // Runs take 8 bytes where a frame takes 2: past a run in four frames the
    // carrier keeps one per frame.
    if (C.ParamRun.size() < 16 + k / 4) {
      C.ParamFrom.push_back(static_cast<std::uint32_t>(k));
      C.ParamRun.push_back(Param);
      return;
    }
    for (std::size_t f = 0; f < k; ++f) {
      const std::uint32_t p = ParamIndex(C, f);
      if (fWide) C.WideParam.push_back(p);
      else C.Param.push_back(static_cast<std::uint16_t>(p));
    }
    C.ParamByRuns = false;
    C.ParamFrom.clear();
    C.ParamRun.clear();
  }
  if (fWide) C.WideParam.push_back(Param);
  else C.Param.push_back(static_cast<std::uint16_t>(Param));
}

inline void TTonalRecords::AppendPlace(TCarrierColumns& C, std::uint32_t Place) {
  const std::size_t k = C.PlaceSteps.size();
  if (k % kPlaceRun != 0 && Place < kWideRun) {
    const std::uint32_t run = C.PlaceRuns[k / kPlaceRun];
    if (!(run & kWideRun) && Place >= run && Place - run <= 0xFF) {
      C.PlaceSteps.push_back(static_cast<std::uint8_t>(Place - run));
      return;
    }
  }
  AppendPlaceRest(C, Place);
}

void TTonalRecords::AppendPlaceRest(TCarrierColumns& C, std::uint32_t Place) {
  if (Place >= kWideRun) throw std::bad_alloc();  // no room for the place's number
  const std::size_t k = C.PlaceSteps.size();
  const std::size_t inRun = k % kPlaceRun;
  if (inRun == 0) {
    C.PlaceRuns.push_back(Place);
    C.PlaceSteps.push_back(0);
    return;
  }
  std::uint32_t& run = C.PlaceRuns[k / kPlaceRun];
  if (!(run & kWideRun) && Place >= run && Place - run <= 0xFF) {
    C.PlaceSteps.push_back(static_cast<std::uint8_t>(Place - run));
    return;
  }
  if (!(run & kWideRun)) {
    // The run's places lie too far apart for a byte: it keeps them whole.
    const std::uint32_t first = run;
    const auto at = static_cast<std::uint32_t>(C.WidePlaces.size());
    for (std::size_t f = k - inRun; f < k; ++f) C.WidePlaces.push_back(first + C.PlaceSteps[f]);
    for (std::size_t f = inRun; f < kPlaceRun; ++f) C.WidePlaces.push_back(0);
    run = kWideRun | at;
  }
  C.WidePlaces[(run & ~kWideRun) + inRun] = Place;
  C.PlaceSteps.push_back(0);
}

void TTonalRecords::WidenCurrents(TCarrierColumns& C, int Bytes) {
  const std::size_t n = C.CurrentBytes == 1 ? C.Count8.size() : C.Count16.size();
  // The wider column takes the room the narrower had, mapped in at once
  // rather than a page at a time as it fills.
  if (Bytes == 2) {
    C.Count16.reserve(std::max(C.Count8.capacity(), n + 1));
    MapForWriting(C.Count16.data(), C.Count16.capacity() * sizeof(std::uint16_t));
    for (std::size_t k = 0; k < n; ++k) C.Count16.push_back(C.Count8[k]);
  } else {
    C.Current.reserve(std::max({C.Count8.capacity(), C.Count16.capacity(), n + 1}));
    MapForWriting(C.Current.data(), C.Current.capacity() * sizeof(float));
    for (std::size_t k = 0; k < n; ++k) C.Current.push_back(C.CurrentAt(k));
    C.Count16.clear();
  }
  C.Count8.clear();
  C.CurrentBytes = Bytes;
}

inline void TTonalRecords::AppendCurrent(TCarrierColumns& C, float Current) {
  if (C.CurrentBytes < 4) {
    // (As below.)
    const double q = static_cast<double>(Current) * C.CurrentInverse + 0.5;
    if (q >= 0 && q < 0x10000) {
      const auto count = static_cast<std::uint32_t>(q);
      if (std::bit_cast<std::uint32_t>(C.Counted(count)) == std::bit_cast<std::uint32_t>(Current)) {
        if (C.CurrentBytes == 2) {
          C.Count16.push_back(static_cast<std::uint16_t>(count));
          return;
        }
        if (count <= 0xFF) {
          C.Count8.push_back(static_cast<std::uint8_t>(count));
          return;
        }
      }
    }
  }
  AppendCurrentRest(C, Current);
}

void TTonalRecords::AppendCurrentRest(TCarrierColumns& C, float Current) {
  if (C.CurrentBytes < 4) {
    // The whole count the current was calibrated from, if it was: the
    // count calibrated again gives the current bit for bit.
    // (Rounded by hand, and divided as a product: the count calibrated
    // again tells whether it is the current's.)
    const double q = static_cast<double>(Current) * C.CurrentInverse + 0.5;
    if (q >= 0 && q < 0x10000) {
      const auto count = static_cast<std::uint32_t>(q);
      if (std::bit_cast<std::uint32_t>(C.Counted(count)) == std::bit_cast<std::uint32_t>(Current)) {
        if (C.CurrentBytes == 1 && count <= 0xFF) {
          C.Count8.push_back(static_cast<std::uint8_t>(count));
          return;
        }
        if (C.CurrentBytes == 1) WidenCurrents(C, 2);
        C.Count16.push_back(static_cast<std::uint16_t>(count));
        return;
      }
    }
    WidenCurrents(C, 4);
  }
  C.Current.push_back(Current);
}

void TTonalRecords::Append(int Carrier, const TLinkTRC& Frame) {
  TCarrierColumns& c = fCarriers[Carrier];
  AppendParam(c, ParamOf(c, Frame.Params));
  c.LastPlace = PlaceOf(Frame, c.LastPlace);
  AppendPlace(c, c.LastPlace);
  AppendCurrent(c, float{Frame.Params.Curr});
}

std::uint32_t TTonalRecords::AddPlace(const TLinkTRC& Frame) {
  fLastAddedPlace = PlaceOf(Frame, fLastAddedPlace);
  return fLastAddedPlace;
}

void TTonalRecords::AppendAt(int Carrier, std::uint32_t Place, const TLinkTRC& Frame) {
  AppendAt(Carrier, Place, Frame.Params, float{Frame.Params.Curr});
}

void TTonalRecords::AppendAt(int Carrier, std::uint32_t Place, const TParamTRC& Params, float Current) {
  const TFrameAt frame{Place, &Params, Current};
  AppendAt(Carrier, &frame, 1);
}

void TTonalRecords::AppendAt(int Carrier, const TFrameAt* Frames, std::size_t Count) {
  TCarrierColumns& c = fCarriers[Carrier];
  for (std::size_t i = 0; i < Count; ++i) {
    const TFrameAt& f = Frames[i];
    AppendParam(c, ParamOf(c, *f.Params));
    c.LastPlace = f.Place;
    AppendPlace(c, f.Place);
    AppendCurrent(c, f.Current);
  }
}

void TTonalRecords::SetCurrentFactor(int Carrier, double Factor) {
  TCarrierColumns& c = fCarriers[Carrier];
  if (std::bit_cast<std::uint64_t>(c.CurrentFactor) == std::bit_cast<std::uint64_t>(Factor)) return;
  // The counts kept so far stand for their own factor's currents.
  if (c.Frames() > 0 && c.CurrentBytes < 4) WidenCurrents(c, 4);
  c.CurrentFactor = Factor;
  c.CurrentInverse = Factor != 0 ? 1 / Factor : 0;
}

void TTonalRecords::Clear() { *this = TTonalRecords{}; }

void TTonalRecords::Reserve(std::size_t Frames) {
  // A few places more than frames: a place met again is not always found.
  const std::size_t places = Frames + Frames / 16;
  fPlannedPlaces = Frames;
  fDistance.reserve(places);
  fOrdinate.reserve(places);
  if (fWideTime) fTime.reserve(places);
  else fTimeCode.reserve(places);
  for (TCarrierColumns& c : fCarriers) {
    c.PlaceRuns.reserve(Frames / kPlaceRun + 1);
    c.PlaceSteps.reserve(Frames);
    if (c.CurrentBytes == 1) c.Count8.reserve(Frames);
    else if (c.CurrentBytes == 2) c.Count16.reserve(Frames);
    else c.Current.reserve(Frames);
  }
}

void TTonalRecords::Compact() {
  Shrink(fDistance);
  Shrink(fOrdinate);
  Shrink(fTimeCode);
  Shrink(fTime);
  Shrink(fParams);
  fParamIndex = {};
  for (TCarrierColumns& c : fCarriers) {
    Shrink(c.PlaceRuns);
    Shrink(c.PlaceSteps);
    Shrink(c.WidePlaces);
    Shrink(c.Count8);
    Shrink(c.Count16);
    Shrink(c.Current);
    Shrink(c.ParamFrom);
    Shrink(c.ParamRun);
    Shrink(c.Param);
    Shrink(c.WideParam);
  }
}

std::size_t TTonalRecords::HeldBytes() const {
  std::size_t n = sizeof(fRecentPlaces) + Capacity(fDistance) + Capacity(fOrdinate) + Capacity(fTimeCode) + Capacity(fTime) + Capacity(fParams) +
                  fParamIndex.size() * (sizeof(TParamKey) + sizeof(std::uint32_t) + 2 * sizeof(void*)) +
                  fParamIndex.bucket_count() * sizeof(void*);
  for (const TCarrierColumns& c : fCarriers)
    n += Capacity(c.PlaceRuns) + Capacity(c.PlaceSteps) + Capacity(c.WidePlaces) + Capacity(c.Count8) +
         Capacity(c.Count16) + Capacity(c.Current) +
         Capacity(c.ParamFrom) + Capacity(c.ParamRun) + Capacity(c.Param) + Capacity(c.WideParam);
  return n;
}

std::vector<std::pair<const void*, std::size_t>> TTonalRecords::ColumnsRoom() const {
  std::vector<std::pair<const void*, std::size_t>> r;
  auto add = [&](const auto& Column, std::size_t Values = SIZE_MAX) {
    const std::size_t n = std::min(Values, Column.capacity());
    if (n > 0) r.emplace_back(Column.data(), n * sizeof(Column[0]));
  };
  // The places as many as the frames reserved for: the few more reserved
  // are mapped in only if used.
  add(fDistance, fPlannedPlaces);
  add(fOrdinate, fPlannedPlaces);
  add(fTimeCode, fPlannedPlaces);
  add(fTime, fPlannedPlaces);
  for (const TCarrierColumns& c : fCarriers) {
    add(c.PlaceSteps);
    add(c.Count8);
    add(c.Count16);
    add(c.Current);
  }
  return r;
}

}  // namespace orb::analysis
