/*
 * Turns the tonal words and amplitudes of received blocks into detections of passed track-circuit
 * generators, and prepares them for display. The detector hands a frame to one tracker per
 * carrier. There Put appends sub-samples whose raw amplitude changed to a list, and Step, a
 * two-state machine, counts tone entries, waits for a pause and has Finish build the detection.
 * The list keeps raw currents and the coil factor is applied on reading, so ApplyTRCKoeffs must
 * run before the ampere thresholds have their meaning. Detections and block entries must be read
 * before the next Put, which resets them.
 */
#include "processing/tonal.h"

#include <algorithm>

#include "platform/exception.h"
#include "platform/format.h"
#include "processing/rail_wagon.h"

namespace orb {

namespace {

constexpr std::size_t kTrimAbove = 1000;
constexpr std::size_t kTrimCount = 500;
constexpr double kToneCurrent = 0.2;      // A
constexpr double kKTSMToneCurrent = 0.02;  // A
// These three limits count list entries, not blocks or time. A repeated amplitude adds no entry,
// so a steady tone advances the counts slowly.
constexpr std::int32_t kEnoughTone = 5;
constexpr std::int32_t kEnoughKTSM = 2;
constexpr std::int32_t kPauseEntries = 2;

const std::uint32_t (&Words(const TTonalFrame& F, int Coil))[kTonalCarriers][kSubSamples] {
  return Coil == PK1 ? F.TonalResPK1 : F.TonalResPK2;
}
const std::uint32_t (&Amplitudes(const TTonalFrame& F, int Coil))[kTonalCarriers][kSubSamples] {
  return Coil == PK1 ? F.AmplitudesPK1 : F.AmplitudesPK2;
}

}  // namespace

// ---------------------------------------------------------------------------
// TTRC

TTRC::TTRC(TTonalFreq Frequency, TTonalDetector* Detector) : fFrequency(Frequency), fDetector(Detector) {
  fState = TStateRec{};
  fTRCList.reserve(kTrimAbove + kSubSamples);
}

// Returns a copy, so the list stays raw and a changed factor also applies to entries already
// stored. The product is narrowed to float just as Step does it, so both compare the same value.
TLinkTRC TTRC::Calibrated(std::size_t i) const {
  const TLinkTRC& e = fTRCList[i];
  const float curr = static_cast<float>(e.Params.Curr * KoeffFront());
  TLinkTRC r = e;
  r.Params.Curr = curr;
  return r;
}

TLinkTRC TTRC::LastTRC() const {
  if (fTRCList.empty()) ThrowIndexError("ТРЦ", -1);
  return Calibrated(fTRCList.size() - 1);
}

TLinkTRC TTRC::GetCadrTRC(std::int32_t Index) const {
  // The current block's entries are the tail of the list: with 510 entries, 3 of them from this
  // block, Index 0 is list position 507.
  const std::int64_t i = static_cast<std::int64_t>(fTRCList.size()) - fCadrCount + Index;
  if (Index < 0 || Index >= fCadrCount || i < 0 || i >= static_cast<std::int64_t>(fTRCList.size())) {
    ThrowIndexError("ТРЦ", Index);
  }
  return Calibrated(static_cast<std::size_t>(i));
}

// Leaves TRC untouched when there is no detection.
bool TTRC::Detected(TLinkTRC& TRC) const {
  if (!fDetTRC.Detected) return false;
  TRC = fDetTRC;
  return true;
}

// Layout of the word: bit 0 presence (tested in Put), bits 1 to 15 measured carrier, bits 16 and
// 17 modulation code, bits 18 to 31 measured modulation in thousandths of a hertz. Curr is stored
// raw.
inline void TTRC::FillParams(const TTonalFrame& F, int Coil, int Sub, TParamTRC& P) const {
  const std::uint32_t word = Words(F, Coil)[fFrequency][Sub];
  std::uint32_t code = (word >> 16) & 3u;
  if (code == 3) code = 0;
  // Code 1 gives 8 Hz and code 2 gives 12 Hz; codes 0 and 3 both mean no modulation.
  P.Modulation = static_cast<std::uint8_t>(code == 0 ? 0 : code * 4 + 4);
  P.Freq = kTonalFreqHz[fFrequency];
  const std::uint32_t f = (word >> 1) & 0x7FFFu;
  // Divided in single precision: for every value of the fields (15 and 14
  // bits) the quotient rounded to a float is the double quotient's float.
  P.Freq_Real = fFrequency < tfreq4545 ? static_cast<float>(f) / 10.0f : static_cast<float>(f);
  P.Freq_Mod_Real = static_cast<float>(word >> 18) / 1000.0f;
  P.Curr = static_cast<float>(Amplitudes(F, Coil)[fFrequency][Sub]);
}

// Starts a new run. The list and fDetTRC are left alone, so the detection just finished can still
// be read.
void TTRC::ZeroState() {
  fState = TStateRec{};
  fRunModulated = false;
}

TSubSamplePlaces::TSubSamplePlaces(const TRailWagon& Wagon)
    : fWagon(&Wagon), fFileIndex(Wagon.FileIndex()), fBlockIndex(Wagon.BlockIndex()) {}

// A null fWagon marks this mode for Work, which then adds only the ordinate. Route is kept by
// pointer and must outlive this object.
TSubSamplePlaces::TSubSamplePlaces(const TRailWagon& Wagon, const IRouteDrawer& Route)
    : fWagon(nullptr), fRoute(&Route), fFileIndex(Wagon.FileIndex()), fBlockIndex(Wagon.BlockIndex()) {
  const std::int64_t offset = Wagon.OffsetKPIInSamples();
  for (int s = 0; s < kSubSamples; ++s) {
    TPlace& p = fPlaces[static_cast<std::size_t>(s)];
    p.Sample = Wagon.GetDSPSample(s) + offset;
    p.Distance = Wagon.SampleRouteDistance(s);
    p.Time = Wagon.SampleTime(s);
  }
}

// Fills a sub-sample on its first request and sets its bit in fDone, after which At returns the
// stored place directly. Until then the place is incomplete, or not set at all in the wagon mode.
const TSubSamplePlaces::TPlace& TSubSamplePlaces::Work(int Sub) {
  TPlace& p = fPlaces[static_cast<std::size_t>(Sub)];
  const std::uint32_t bit = 1u << Sub;
  if (!(fDone & bit)) {
    if (fWagon) {
      p.Sample = fWagon->GetDSPSample(Sub) + fWagon->OffsetKPIInSamples();
      p.Distance = fWagon->SampleRouteDistance(Sub);
      p.Ordinate = static_cast<float>(fWagon->SampleRouteOrdinate(Sub));
      p.Time = fWagon->SampleTime(Sub);
    } else {
      p.Ordinate = static_cast<float>(fRoute->DistanceToOrdin(p.Distance));
    }
    fDone |= bit;
  }
  return p;
}

void TTRC::Put(const TTonalFrame& CurrTRC, TSubSamplePlaces* Places) {
  const TRailWagon* wagon = fDetector ? fDetector->RailWagon() : nullptr;
  if (!Places && wagon) {
    // Places of this block's sub-samples, when the caller has none to share.
    TSubSamplePlaces own(*wagon);
    // The second call has non-null Places, so the recursion ends after one level.
    Put(CurrTRC, &own);
    return;
  }
  fCurrLinkTRC = TLinkTRC{};
  fCurrLinkTRCBack = TLinkTRC{};
  ++fPauseCounter;
  fCadrCount = 0;
  // A detection is therefore visible only from the Put that finished it until the next one.
  fDetTRC.Detected = false;
  bool newData = false;

  const int wc = fDetector ? fDetector->WorkChannel() : PK1;
  const int oc = 1 - wc;
  const auto& words = Words(CurrTRC, wc);
  const auto& amps = Amplitudes(CurrTRC, wc);

  for (int s = 0; s < kSubSamples; ++s) {
    TonFlag = false;
    const bool present = (words[fFrequency][s] & 1u) != 0;
    const double raw = static_cast<float>(amps[fFrequency][s]);
    // Only a change of the raw amplitude makes an entry: 7, 7, 9 gives entries for the first 7 and
    // the 9. The very first sub-sample counts as new even when it is 0, because the list is still
    // empty. fLastCurr carries over between blocks.
    const bool repeats = !fTRCList.empty() && raw == fLastCurr;
    fLastCurr = raw;
    if (!repeats) {
      TonFlag = true;
      newData = true;
      // Of the other coil the step reads the carrier and the calibrated
      // current alone.
      fCurrLinkTRCBack.Params.Freq = kTonalFreqHz[fFrequency];
      // Written only for new data, so in a block that gets just a filler entry this record stays
      // zeroed and the other coil cannot end the run.
      fCurrLinkTRCBack.Params.Curr =
          static_cast<float>(static_cast<float>(Amplitudes(CurrTRC, oc)[fFrequency][s]) * KoeffBack());
    }
    // A filler entry every fifth block without data, so that the tracker
    // sees the silence.
    if (s == kSubSamples - 1 && !newData && fPauseCounter > 4) TonFlag = true;
    if (!TonFlag) continue;

    // The entry: the sub-sample's measurements when they are new (or the
    // tone's current is still 0), else those of the block's last entry (none
    // yet: zeros), and its place. The fields are written in the list and
    // in the current record field by field; the current record takes the
    // measurements once the block is done. (A copy of a record just after
    // its fields were written would wait for them to reach the cache.)
    TLinkTRC& entry = fTRCList.emplace_back();
    if (fCadrCount > 0) entry.Params = fTRCList[fTRCList.size() - 2].Params;
    if (!repeats || (present && entry.Params.Curr == 0)) FillParams(CurrTRC, wc, s, entry.Params);
    // Without places the entry keeps zero sample, distance, ordinate and time.
    if (Places) {
      const TSubSamplePlaces::TPlace& place = Places->At(s);
      for (TLinkTRC* l : {&entry, &fCurrLinkTRC}) {
        l->Sample = place.Sample;
        l->Distance = place.Distance;
        l->Ordinate = place.Ordinate;
        l->Time = place.Time;
        l->FileIndex = Places->FileIndex();
        l->Index = Places->BlockIndex();
      }
    }
    fCadrSub[static_cast<std::size_t>(fCadrCount)] = static_cast<std::uint8_t>(s);
    ++fCadrCount;
    fPauseCounter = 0;
    // Step reads the newest list entry and the place in fCurrLinkTRC, so it must run after both
    // are written.
    Step();
  }
  if (fCadrCount > 0) fCurrLinkTRC.Params = fTRCList.back().Params;

  if (fTRCList.size() > kTrimAbove) {
    // Trimming waits until the block is done and leaves at least 501 entries, so those of the
    // current block survive. Index moves with the list to name the same entry; if that entry was
    // dropped it becomes negative, which Finish rejects.
    fTRCList.erase(fTRCList.begin(), fTRCList.begin() + kTrimCount);
    fState.Index -= static_cast<std::int32_t>(kTrimCount);
  }
}

// Advances the run by one entry. In stWaitFreq tone entries raise the count and toneless ones
// lower it; in stWaitPause the run ends on silence or on a tone in the other coil.
void TTRC::Step() {
  // The newest entry, its current calibrated as LastTRC gives it.
  const TParamTRC& L = fTRCList.back().Params;
  const float curr = static_cast<float>(L.Curr * KoeffFront());
  const TLinkTRC& B = fCurrLinkTRCBack;
  const bool tone = curr > kToneCurrent && L.Freq != 0;
  const bool back = B.Params.Freq != 0 && B.Params.Curr > kToneCurrent;
  // An unmodulated entry on a high carrier is a КТСМ entry, unless a tone
  // entry of the same run carried a modulation: the toneless entries that
  // end a modulated ТРЦ-4 run carry no modulation either, and must not turn
  // it into a КТСМ circuit.
  const bool ktsm = L.Modulation == 0 && HighCarrier() && !fRunModulated;
  // On a high carrier an unmodulated 0.05 A counts as tone, whereas on 420 Hz it would have to
  // exceed 0.2 A.
  const bool ktsmTone = ktsm && curr > kKTSMToneCurrent;
  const bool any = tone || ktsmTone;
  // Enough tone entries, counted after this entry has raised or lowered the
  // count.
  auto enough = [&] { return fState.FreqIter >= (ktsm ? kEnoughKTSM : kEnoughTone); };
  if (tone && L.Modulation != 0) fRunModulated = true;

  if (fState.State == stWaitFreq) {
    if (any) {
      ++fState.FreqIter;
    } else if (fState.FreqIter > 0) {
      // The toneless entry lowers the count before enough() is asked: from zero, six tone entries
      // and one toneless leave 5 and pass kEnoughTone, while five leave 4 and do not.
      --fState.FreqIter;
    }
    if (any) {
      fState.Index = FullCount() - 1;
      return;
    }
    // The other coil already has the tone, so no pause is awaited. The pause start equals the
    // current place, and the midpoint taken in Finish is that same place.
    if (back && enough()) {
      fState.PauseBegSample = fCurrLinkTRC.Sample;
      fState.PauseBegDistance = fCurrLinkTRC.Distance;
      Finish(ktsm, back);
      ZeroState();
    } else if (enough()) {
      fState.PauseBegSample = fCurrLinkTRC.Sample;
      fState.PauseBegDistance = fCurrLinkTRC.Distance;
      // The entry that opens the pause is not counted in PauseIter, so two further toneless
      // entries are needed to finish.
      fState.State = stWaitPause;
    } else if (fState.FreqIter == 0) {
      fRunModulated = false;  // the run died away without a detection
    }
    return;
  }

  // stWaitPause
  if (!any) ++fState.PauseIter;
  // The other coil's tone ends the run even if this entry has tone as well.
  if (back || fState.PauseIter >= kPauseEntries) {
    Finish(ktsm, back);
    ZeroState();
  } else if (any) {
    // The tone came back, so the run goes on with its count kept. This entry neither raises
    // FreqIter nor moves Index.
    fState.PauseIter = 0;
    fState.State = stWaitFreq;
  }
}

void TTRC::Finish(bool Ktsm, bool Back) {
  const std::int32_t idx = fState.Index;
  auto valid = [Ktsm](const TParamTRC& p) {
    return p.Freq != 0 && p.Freq_Real != 0 && ((p.Freq_Mod_Real != 0 && p.Modulation != 0) || Ktsm);
  };
  if (idx >= 0 && idx < FullCount()) {
    // The last tone entry supplies current, time and block indexes; the place is replaced below.
    fDetTRC = Calibrated(static_cast<std::size_t>(idx));
    fDetTRC.KTSM = Ktsm;
    bool ok = valid(fDetTRC.Params);
    // The last tone entry may lack a measured modulation: an earlier entry
    // of the same run gives it.
    for (std::int32_t k = 1; !ok && k <= fState.FreqIter && idx - k >= 0; ++k) {
      const TParamTRC& p = fTRCList[static_cast<std::size_t>(idx - k)].Params;
      if (valid(p)) {
        fDetTRC.Params.Modulation = p.Modulation;
        fDetTRC.Params.Freq = p.Freq;
        fDetTRC.Params.Freq_Real = p.Freq_Real;
        fDetTRC.Params.Freq_Mod_Real = p.Freq_Mod_Real;
        ok = true;
      }
    }
    fDetTRC.Detected = ok;
  } else {
    fDetTRC.Detected = false;
  }

  if (Back) {
    // The place lies midway between the pause start and the other coil's tone: samples 1000 and
    // 1040 give 1020.
    fDetTRC.Sample = (fState.PauseBegSample + fCurrLinkTRC.Sample) / 2;
    fDetTRC.Distance = static_cast<float>((fState.PauseBegDistance + fCurrLinkTRC.Distance) / 2);
  } else {
    fDetTRC.Sample = fState.PauseBegSample;
    fDetTRC.Distance = static_cast<float>(fState.PauseBegDistance);
  }
  const TRailWagon* wagon = fDetector ? fDetector->RailWagon() : nullptr;
  // The distance has changed, so the ordinate is worked out again; without a wagon or route the
  // tone entry's ordinate stays.
  if (wagon && wagon->Route()) fDetTRC.Ordinate = static_cast<float>(wagon->Route()->DistanceToOrdin(fDetTRC.Distance));
}

// ---------------------------------------------------------------------------
// TTonalDetector

TTonalDetector::TTonalDetector() {
  for (int f = 0; f < kTonalCarriers; ++f) {
    // The trackers are owned here and keep a plain pointer back, through which they read the work
    // channel and wagon during Put.
    fTRCs[static_cast<std::size_t>(f)] = std::make_unique<TTRC>(static_cast<TTonalFreq>(f), this);
  }
}

TTonalDetector::~TTonalDetector() = default;

void TTonalDetector::Process(const t_dsp2term_save& DSP, const t_syn2host& /*SYN*/, bool /*Live*/,
                             const t_geoparams& /*GEO*/, const t_dsp2term_disp* /*Disp*/) {
  pCurrTRC = &DSP.TonalRes;
  if (!fRailWagon) {
    for (auto& trc : fTRCs) trc->Put(*pCurrTRC);
    return;
  }
  // One object serves the whole block, so a place is computed once rather than once per carrier.
  TSubSamplePlaces places(*fRailWagon);
  PutFrame(*pCurrTRC, places);
}

void TTonalDetector::PutFrame(const TTonalFrame& Frame, TSubSamplePlaces& Places) {
  pCurrTRC = &Frame;
  for (auto& trc : fTRCs) trc->Put(*pCurrTRC, &Places);
}

// ---------------------------------------------------------------------------
// The ТРЦ tab's routines

std::unique_ptr<TTonalDetector> CreateTonalDetector(const TSetsView& Sets, const TRailWagon* Wagon) {
  // Checked before the cast, since the value later selects a coil.
  if (Sets.Work_Ch > 1) throw ERangeError("Неверный номер рабочего канала: " + std::to_string(Sets.Work_Ch));
  auto d = std::make_unique<TTonalDetector>();
  d->SetWorkChannel(static_cast<TPK>(Sets.Work_Ch));
  d->SetRailWagon(Wagon);
  ApplyTRCKoeffs(d.get(), Sets);
  return d;
}

void ApplyTRCKoeffs(TTonalDetector* Detector, const TSetsView& Sets) {
  if (!Detector) return;
  for (int i = 0; i < kTonalCarriers; ++i) {
    TTRC& trc = Detector->GetTRC(static_cast<TTonalFreq>(i));
    // The altitude factors must lie in carrier order from sf420 on. Both coils get factors, so
    // changing the work channel needs no new calibration. With 0.01 and 1.5, a raw 40 reads as 0.6
    // A.
    const double alt = Sets.Altitude.Koef[static_cast<std::size_t>(i + sf420)];
    trc.SetKoeffPK1(Sets.Koef_TRC[PK1][i] * alt);
    trc.SetKoeffPK2(Sets.Koef_TRC[PK2][i] * alt);
  }
}

bool TTRCOscAccumulator::AccumulateTRCOsc(const t_dsp2term_disp* Disp, std::uint8_t WorkCoil) {
  if (!Disp) return false;
  if (WorkCoil > 1) throw ERangeError("Неверный номер рабочего канала: " + std::to_string(WorkCoil));
  // Slot 2 starts at sample 3000. After the fifth slot the counter returns to 0 and new frames
  // overwrite the old samples without clearing them.
  const std::size_t base = static_cast<std::size_t>(fCounter) * kOscTRC3Samples;
  for (int i = 0; i < kOscTRC3Samples; ++i) {
    fSamples[base + static_cast<std::size_t>(i)] = static_cast<float>(Disp->Osc_TRC_3[WorkCoil][i]);
  }
  const bool full = fCounter == 4;
  fCounter = fCounter == 4 ? 0 : fCounter + 1;
  return full;
}

void TTRCOscAccumulator::Reset() {
  std::fill(fSamples.begin(), fSamples.end(), 0.0f);
  fCounter = 0;
}

std::vector<TOscPoint> DrawTRCOsc(const TTRCOscAccumulator& Osc, const TSetsView& Sets) {
  if (Sets.Work_Ch > 1) throw ERangeError("Неверный номер рабочего канала: " + std::to_string(Sets.Work_Ch));
  const double k = Sets.Koef_TRC[Sets.Work_Ch][tfreq5000] * Sets.Altitude.Koef[sf5000];
  std::vector<TOscPoint> pts(Osc.Samples().size());
  for (std::size_t i = 0; i < pts.size(); ++i) {
    // The last of 7500 points lies at about 2239.7 ms.
    pts[i].X = static_cast<double>(i) * 0.29866666666666667;
    pts[i].Y = Osc.Samples()[i] * k;
  }
  return pts;
}

void InitTRCGrid(TTRCGrid& Grid) {
  static const char* const kCarriers[kTonalCarriers] = {"       420", "       480",  "       580",  "       720",
                                                        "       780", "      4545", "      5000", "      5555"};
  for (int r = 0; r < kTonalCarriers; ++r) Grid[static_cast<std::size_t>(r)][0] = kCarriers[r];
}

void ClearTRCGrid(TTRCGrid& Grid) {
  for (auto& row : Grid) {
    for (std::size_t c = 1; c < row.size(); ++c) row[c].clear();
  }
}

void FillTRCGrid(TTRCGrid& Grid, const TTonalDetector& Detector, const TSetsView& Sets, bool ShowRaw) {
  for (int i = 0; i < kTonalCarriers; ++i) {
    const TTRC& trc = Detector.GetTRC(static_cast<TTonalFreq>(i));
    // A carrier without new entries keeps its earlier texts, and LastTRC is not reached with an
    // empty list. A silent filler entry has Freq 0 and leaves the row blank apart from its carrier
    // name.
    if (trc.CadrCount() <= 0) continue;
    auto& row = Grid[static_cast<std::size_t>(i)];
    row[1].clear();
    row[2].clear();
    row[3].clear();
    const TLinkTRC l = trc.LastTRC();
    if (l.Params.Freq == 0) continue;
    if (l.Params.Freq_Real > 0) {
      row[1] = Format(l.Params.Freq > 4544 ? "    %5.0f" : "    %5.1f", {l.Params.Freq_Real});
    }
    if (l.Params.Modulation == 8 || l.Params.Modulation == 12) {
      row[2] = Format("  %2d  [ %2.3f ]", {l.Params.Modulation, l.Params.Freq_Mod_Real});
    } else {
      row[2] = "Не определена";
    }
    if (l.Params.Curr > 0) {
      if (ShowRaw) {
        const std::uint8_t wc = Detector.WorkChannel();
        const double k = Sets.Koef_TRC[wc][i] * Sets.Altitude.Koef[static_cast<std::size_t>(i + sf420)];
        // Undoes the calibration by dividing by the same product, so Sets must still hold the
        // factors last applied. A zero factor shows an error text instead of dividing.
        row[3] = k == 0 ? std::string("Ошиб.") : Format("  %3.2f", {l.Params.Curr / k});
      } else {
        row[3] = Format("   %5.2f", {l.Params.Curr});
      }
    }
  }
}

void ShowTRCBalloon(const TLinkTRC& TRC, const TNoticeSink& Tray) {
  TNotice n;
  n.Icon = TNoticeIcon::Info;
  // The frequency is tested first, so KTSM matters only for the high carriers.
  if (TRC.Params.Freq < 3000) {
    n.Title = "Обнаружен генератор ТРЦ-3";
  } else if (TRC.KTSM) {
    n.Title = "Обнаружена рельсовая цепь КТСМ";
  } else {
    n.Title = "Обнаружен генератор ТРЦ-4";
  }
  n.Text = Format("Частота генератора %3d/%1d Гц", {TRC.Params.Freq, TRC.Params.Modulation}) + "\r" +
           Format("Ток генератора      %.2f А", {TRC.Params.Curr}) + "\r" +
           Format("Ордината генератора %.3f км", {TRC.Ordinate});
  ShowNotice(Tray, std::move(n));
}

}  // namespace orb
