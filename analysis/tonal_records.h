// The tonal frames of a loaded trip: every carrier's measurements (up to 25
// a block per carrier) in loading order, held as columns.
//
// A frame is read back as the TLinkTRC it was appended as, bit for bit, in
// the fields the viewer and the protocol read: Distance, Ordinate, Time and
// Params (carrier, measured frequencies, modulation, current). Where the
// frame was recorded (FileIndex, Index, Sample) and the detection flags are
// not kept: they read as 0 / false.
//
// The storage: the places (distance, ordinate, time) are shared by the
// carriers, since every carrier measures at the same sub-samples; a
// carrier's places grow slowly from frame to frame, so each is kept as a
// byte from the place of its run of 64 frames (a run whose places lie
// further apart keeps them whole). The parameters other than the current
// come from a short list of their distinct values and are kept as the
// frames where they change (a carrier's frequency and modulation stay put
// while a circuit is heard), or per frame where they change too often. The
// current is the carrier's calibration factor times a whole count of the
// measuring computer (SetCurrentFactor): while every frame's current is such
// a count below 256 (65 536) calibrated exactly as the detector calibrates
// it, the count is kept in a byte (two bytes), else the current itself. A
// frame then takes about 2 to 3 bytes of its own and a part of a place.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "analysis/large_pages.h"
#include "processing/tonal.h"

namespace orb::analysis {

class TTonalRecords;

// A column of plain values that grows in place where it can: a long column
// lives in pages of its own, and growing or trimming it remaps them instead
// of copying its values into new ones (a loaded trip's columns grow to some
// tens of megabytes).
template <class T>
class TPodColumn {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  using value_type = T;
  TPodColumn() = default;
  TPodColumn(const TPodColumn& o) { *this = o; }
  TPodColumn(TPodColumn&& o) noexcept { Swap(o); }
  TPodColumn& operator=(const TPodColumn& o) {
    if (this != &o) {
      clear();
      Resize(o.fSize);
      for (std::size_t i = 0; i < o.fSize; ++i) fData[i] = o.fData[i];
      fSize = o.fSize;
    }
    return *this;
  }
  TPodColumn& operator=(TPodColumn&& o) noexcept {
    TPodColumn t(std::move(o));
    Swap(t);
    return *this;
  }
  ~TPodColumn() { std::free(fData); }

  void push_back(T v) {
    if (fSize == fCap) Resize(fCap ? fCap * 2 : 256);
    fData[fSize++] = v;
  }
  std::size_t size() const { return fSize; }
  std::size_t capacity() const { return fCap; }
  bool empty() const { return fSize == 0; }
  const T& operator[](std::size_t i) const { return fData[i]; }
  T& operator[](std::size_t i) { return fData[i]; }
  const T& back() const { return fData[fSize - 1]; }
  const T* data() const { return fData; }
  const T* begin() const { return fData; }
  const T* end() const { return fData + fSize; }
  void shrink_to_fit() { Resize(fSize); }
  void reserve(std::size_t n) {
    if (n <= fCap) return;
    if (fData) return Resize(n);
    // A new column of some megabytes lies on large pages where it can.
    void* p = AllocateLargePaged(n * sizeof(T));
    if (!p) throw std::bad_alloc();
    fData = static_cast<T*>(p);
    fCap = n;
  }
  void clear() {
    std::free(fData);
    fData = nullptr;
    fSize = fCap = 0;
  }

 private:
  void Swap(TPodColumn& o) noexcept {
    std::swap(fData, o.fData);
    std::swap(fSize, o.fSize);
    std::swap(fCap, o.fCap);
  }
  void Resize(std::size_t n) {
    if (n == 0) {
      clear();
      return;
    }
    void* p = std::realloc(static_cast<void*>(fData), n * sizeof(T));
    if (!p) throw std::bad_alloc();
    fData = static_cast<T*>(p);
    fCap = n;
  }
  T* fData = nullptr;
  std::size_t fSize = 0, fCap = 0;
};

// One carrier's frames: a view into TTonalRecords (valid while the records
// live and do not change). Frames read by value.
class TTonalTrack {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = TLinkTRC;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = TLinkTRC;
    iterator() = default;
    iterator(const TTonalTrack* Track, std::size_t Index) : fTrack(Track), fIndex(Index) {}
    TLinkTRC operator*() const { return (*fTrack)[fIndex]; }
    iterator& operator++() {
      ++fIndex;
      return *this;
    }
    iterator operator++(int) {
      iterator r = *this;
      ++fIndex;
      return r;
    }
    bool operator==(const iterator& o) const { return fIndex == o.fIndex; }

   private:
    const TTonalTrack* fTrack = nullptr;
    std::size_t fIndex = 0;
  };

  TTonalTrack(const TTonalRecords& Records, int Carrier) : fRecords(&Records), fCarrier(Carrier) {}

  std::size_t size() const;
  bool empty() const { return size() == 0; }
  // Frame k (k < size(), unchecked as a vector's).
  TLinkTRC operator[](std::size_t k) const;
  TLinkTRC back() const { return (*this)[size() - 1]; }
  // Single columns of frame k, without building the frame.
  float Distance(std::size_t k) const;
  float Current(std::size_t k) const;
  iterator begin() const { return {this, 0}; }
  iterator end() const { return {this, size()}; }

 private:
  const TTonalRecords* fRecords;
  int fCarrier;
};

class TTonalRecords {
 public:
  TTonalRecords() { fRecentPlaces.fill(UINT32_MAX); }

  // Carriers, as the array of lists this replaces.
  static constexpr std::size_t size() { return kTonalCarriers; }
  TTonalTrack operator[](std::size_t Carrier) const { return {*this, static_cast<int>(Carrier)}; }

  // Appends a frame to carrier Carrier (0 .. kTonalCarriers-1).
  void Append(int Carrier, const TLinkTRC& Frame);
  // The frames of one block, whose carriers measure at the same sub-samples:
  // the place of a sub-sample (Frame's distance, ordinate and time) kept
  // once, its number for AppendAt, and a frame appended at such a place (its
  // own: the frame's place fields are not read). Read back, the frames are
  // those Append would keep.
  std::uint32_t AddPlace(const TLinkTRC& Frame);
  void AppendAt(int Carrier, std::uint32_t Place, const TLinkTRC& Frame);
  // The same for a frame of parameters Params with the current Current
  // (Params.Curr is not read).
  void AppendAt(int Carrier, std::uint32_t Place, const TParamTRC& Params, float Current);
  // Frames of one carrier so, in their order (those of a block at once).
  struct TFrameAt {
    std::uint32_t Place;
    const TParamTRC* Params;
    float Current;
  };
  void AppendAt(int Carrier, const TFrameAt* Frames, std::size_t Count);
  // The factor the carrier's currents are calibrated with (the detector's
  // KoeffFront): a current that is this factor times a whole count is kept
  // as the count. Any current reads back as appended, whatever the factor
  // (0, the default: none is a count but 0).
  void SetCurrentFactor(int Carrier, double Factor);
  // Drops every frame (of every carrier).
  void Clear();
  // Room for Frames frames of every carrier (and as many places), so that
  // appending them moves nothing; Compact gives back what was not used.
  void Reserve(std::size_t Frames);
  // Gives back what the columns reserved beyond their frames and the index
  // used while appending; appending later rebuilds it.
  void Compact();
  // Bytes held by the columns and lists (capacity, not size).
  std::size_t HeldBytes() const;
  // Where the columns' room lies (each column's first value and the bytes it
  // has room for): valid until a column grows or is given back.
  std::vector<std::pair<const void*, std::size_t>> ColumnsRoom() const;

 private:
  friend class TTonalTrack;

  // The parameters of a frame without its current.
  struct TParamKey {
    std::uint32_t Freq;
    std::uint32_t FreqReal;     // float bits
    std::uint32_t FreqModReal;  // float bits
    std::uint8_t Modulation;
    bool operator==(const TParamKey&) const = default;
  };
  struct TParamKeyHash {
    std::size_t operator()(const TParamKey& k) const;
  };
  // Frames of a run of places (a power of two).
  static constexpr std::size_t kPlaceRun = 64;
  // A run's entry that points into WidePlaces instead of giving a place.
  static constexpr std::uint32_t kWideRun = 0x80000000u;
  struct TCarrierColumns {
    // Frame k's place: PlaceRuns[k / kPlaceRun] + PlaceSteps[k], or, where
    // the run's entry has kWideRun, WidePlaces[entry - kWideRun + k % kPlaceRun].
    TPodColumn<std::uint32_t> PlaceRuns;
    TPodColumn<std::uint8_t> PlaceSteps;
    TPodColumn<std::uint32_t> WidePlaces;
    // The currents: counts of CurrentFactor in CurrentBytes bytes (1, 2), or
    // with CurrentBytes 4 the currents themselves.
    double CurrentFactor = 0;
    double CurrentInverse = 0;  // 1 / CurrentFactor (0 without a factor)
    int CurrentBytes = 1;
    TPodColumn<std::uint8_t> Count8;
    TPodColumn<std::uint16_t> Count16;
    TPodColumn<float> Current;
    // The parameters: by the frames where they change (ParamFrom, ParamRun)
    // while ParamByRuns, else one per frame: Param while the parameter list
    // has at most 65 536 entries, WideParam once it has more.
    bool ParamByRuns = true;
    TPodColumn<std::uint32_t> ParamFrom, ParamRun;
    TPodColumn<std::uint16_t> Param;
    TPodColumn<std::uint32_t> WideParam;
    std::uint32_t LastParam = 0;
    std::uint32_t LastPlace = UINT32_MAX;
    std::size_t Frames() const { return PlaceSteps.size(); }
    // A count's current as the detector calibrates it.
    float Counted(std::uint32_t Count) const { return static_cast<float>(static_cast<float>(Count) * CurrentFactor); }
    float CurrentAt(std::size_t k) const {
      return CurrentBytes == 1 ? Counted(Count8[k]) : CurrentBytes == 2 ? Counted(Count16[k]) : Current[k];
    }
    std::uint32_t Place(std::size_t k) const {
      const std::uint32_t run = PlaceRuns[k / kPlaceRun];
      return run & kWideRun ? WidePlaces[(run & ~kWideRun) + k % kPlaceRun] : run + PlaceSteps[k];
    }
  };

  // The place of a frame (added when new); After: the carrier's last place.
  std::uint32_t PlaceOf(const TLinkTRC& Frame, std::uint32_t After);
  // The appends of a frame's columns: the frequent case (the parameters of
  // the carrier's last frame, a place close to its run's, a current kept as
  // a count) inline, the rest in the ...Rest routines.
  std::uint32_t ParamOf(TCarrierColumns& C, const TParamTRC& Params);
  std::uint32_t ParamOfRest(TCarrierColumns& C, const TParamKey& Key);
  static void AppendPlace(TCarrierColumns& C, std::uint32_t Place);
  static void AppendPlaceRest(TCarrierColumns& C, std::uint32_t Place);
  void AppendParam(TCarrierColumns& C, std::uint32_t Param) const;
  void AppendParamRest(TCarrierColumns& C, std::uint32_t Param) const;
  static void AppendCurrent(TCarrierColumns& C, float Current);
  static void AppendCurrentRest(TCarrierColumns& C, float Current);
  // The carrier's currents kept in Bytes bytes (wider than now) from now on.
  static void WidenCurrents(TCarrierColumns& C, int Bytes);
  std::uint32_t ParamIndex(const TCarrierColumns& C, std::size_t k) const;

  // Places: route distance (km), ordinate (km), time (TDateTime). A time is
  // kept as the number of its sub-sample on the block clock (the 25 of
  // block n numbered 25 n - 24 .. 25 n) while the clock gives every time
  // back, else as it is (fWideTime).
  TPodColumn<float> fDistance;
  TPodColumn<float> fOrdinate;
  TPodColumn<std::uint32_t> fTimeCode;
  TPodColumn<double> fTime;
  bool fWideTime = false;
  std::size_t fPlannedPlaces = 0;  // places the last Reserve expects
  double PlaceTime(std::size_t i) const;
  // Code := the number of the time's sub-sample on the block clock, when the
  // clock gives the time back bit for bit.
  bool ClockCode(double Time, std::uint32_t& Code);
  void WidenTimes();
  struct TClockMemo {
    std::uint64_t Bits = 0;
    std::uint32_t Code = UINT32_MAX;
  };
  std::array<TClockMemo, 64> fClockMemo{};
  // The last places by their time: where a frame's place is looked for (a
  // place not found is added again, which costs memory only).
  std::array<std::uint32_t, 512> fRecentPlaces;
  std::uint32_t fLastAddedPlace = UINT32_MAX;  // AddPlace's last
  std::vector<TParamKey> fParams;
  std::unordered_map<TParamKey, std::uint32_t, TParamKeyHash> fParamIndex;  // built while appending
  bool fWide = false;
  TCarrierColumns fCarriers[kTonalCarriers];
};

inline std::size_t TTonalTrack::size() const { return fRecords->fCarriers[fCarrier].Frames(); }

inline float TTonalTrack::Distance(std::size_t k) const {
  return fRecords->fDistance[fRecords->fCarriers[fCarrier].Place(k)];
}

inline float TTonalTrack::Current(std::size_t k) const { return fRecords->fCarriers[fCarrier].CurrentAt(k); }

}  // namespace orb::analysis
