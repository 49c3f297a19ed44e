#include "analysis/tonal_records.h"

#include <algorithm>
#include <bit>

namespace orb::analysis {

namespace {

// How far a place is looked for after the carrier's last one: the
// sub-samples of the block at hand and of the one before.
constexpr std::size_t kPlaceLookAhead = 2 * kSubSamples + 2;

template <class T>
std::size_t Capacity(const std::vector<T>& v) {
  return v.capacity() * sizeof(T);
}

template <class T>
void Shrink(std::vector<T>& v) {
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
  const std::uint32_t place = c.Place[k];
  const TTonalRecords::TParamKey& p = r.fParams[r.ParamIndex(c, k)];
  TLinkTRC f{};
  f.Distance = r.fDistance[place];
  f.Ordinate = r.fOrdinate[place];
  f.Time = r.fTime[place];
  f.Params.Modulation = p.Modulation;
  f.Params.Freq = p.Freq;
  f.Params.Freq_Real = std::bit_cast<float>(p.FreqReal);
  f.Params.Freq_Mod_Real = std::bit_cast<float>(p.FreqModReal);
  f.Params.Curr = c.Current[k];
  return f;
}

std::uint32_t TTonalRecords::PlaceOf(TCarrierColumns& C, const TLinkTRC& Frame) {
  const std::uint32_t d = std::bit_cast<std::uint32_t>(Frame.Distance);
  const std::uint32_t o = std::bit_cast<std::uint32_t>(Frame.Ordinate);
  const std::uint64_t t = std::bit_cast<std::uint64_t>(Frame.Time);
  auto same = [&](std::size_t i) {
    return std::bit_cast<std::uint32_t>(fDistance[i]) == d && std::bit_cast<std::uint32_t>(fOrdinate[i]) == o &&
           std::bit_cast<std::uint64_t>(fTime[i]) == t;
  };
  const std::size_t n = fDistance.size();
  // A carrier's frames come in time order, and so do the places the first
  // carrier of a block puts there: the frame's place, when another carrier
  // has put it there, is found going on from the carrier's last one, before
  // a later time. A place not found is added (a copy costs memory only).
  for (std::size_t i = C.LastPlace + 1, stop = std::min(n, i + kPlaceLookAhead); i < stop; ++i) {
    if (same(i)) return static_cast<std::uint32_t>(i);
    if (fTime[i] > Frame.Time) break;
  }
  fDistance.push_back(Frame.Distance);
  fOrdinate.push_back(Frame.Ordinate);
  fTime.push_back(Frame.Time);
  return static_cast<std::uint32_t>(n);
}

std::uint32_t TTonalRecords::ParamOf(TCarrierColumns& C, const TLinkTRC& Frame) {
  const TParamKey key{Frame.Params.Freq, std::bit_cast<std::uint32_t>(Frame.Params.Freq_Real),
                      std::bit_cast<std::uint32_t>(Frame.Params.Freq_Mod_Real), Frame.Params.Modulation};
  if (C.LastParam < fParams.size() && fParams[C.LastParam] == key) return C.LastParam;
  if (fParamIndex.size() != fParams.size()) {  // after Compact
    fParamIndex.clear();
    for (std::size_t i = 0; i < fParams.size(); ++i) fParamIndex.emplace(fParams[i], static_cast<std::uint32_t>(i));
  }
  const auto [it, added] = fParamIndex.emplace(key, static_cast<std::uint32_t>(fParams.size()));
  if (added) fParams.push_back(key);
  C.LastParam = it->second;
  if (!fWide && fParams.size() > 0x10000) {
    for (TCarrierColumns& c : fCarriers) {
      c.WideParam.assign(c.Param.begin(), c.Param.end());
      c.Param = {};
    }
    fWide = true;
  }
  return C.LastParam;
}

void TTonalRecords::Append(int Carrier, const TLinkTRC& Frame) {
  TCarrierColumns& c = fCarriers[Carrier];
  const std::uint32_t param = ParamOf(c, Frame);
  const std::uint32_t place = PlaceOf(c, Frame);
  c.Place.push_back(place);
  c.LastPlace = place;
  c.Current.push_back(Frame.Params.Curr);
  if (fWide) c.WideParam.push_back(param);
  else c.Param.push_back(static_cast<std::uint16_t>(param));
}

void TTonalRecords::Clear() { *this = TTonalRecords{}; }

void TTonalRecords::Reserve(std::size_t FramesPerCarrier) {
  fDistance.reserve(FramesPerCarrier);
  fOrdinate.reserve(FramesPerCarrier);
  fTime.reserve(FramesPerCarrier);
  for (TCarrierColumns& c : fCarriers) {
    c.Place.reserve(FramesPerCarrier);
    c.Current.reserve(FramesPerCarrier);
    if (fWide) c.WideParam.reserve(FramesPerCarrier);
    else c.Param.reserve(FramesPerCarrier);
  }
}

void TTonalRecords::Compact() {
  Shrink(fDistance);
  Shrink(fOrdinate);
  Shrink(fTime);
  Shrink(fParams);
  fParamIndex = {};
  for (TCarrierColumns& c : fCarriers) {
    Shrink(c.Place);
    Shrink(c.Current);
    Shrink(c.Param);
    Shrink(c.WideParam);
  }
}

std::size_t TTonalRecords::HeldBytes() const {
  std::size_t n = Capacity(fDistance) + Capacity(fOrdinate) + Capacity(fTime) + Capacity(fParams) +
                  fParamIndex.size() * (sizeof(TParamKey) + sizeof(std::uint32_t) + 2 * sizeof(void*)) +
                  fParamIndex.bucket_count() * sizeof(void*);
  for (const TCarrierColumns& c : fCarriers)
    n += Capacity(c.Place) + Capacity(c.Current) + Capacity(c.Param) + Capacity(c.WideParam);
  return n;
}

}  // namespace orb::analysis
