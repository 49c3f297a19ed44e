/*
 * Finds insulated joints in the right (0) and left (1) currents as dips below, or rises above,
 * holds that follow each side's running mean. Process takes one frame at a time: it sizes its
 * windows by the sub-samples in one wagon base, smooths the currents, derives the holds, then runs
 * both side machines and the pairing for each sub-sample. Finished joints wait in a queue for
 * FetchJoint. Averages, machine states and counters carry over between frames, so frames must come
 * in order. The free functions at the end build a detector from the settings, map UOR modes and
 * compose notices.
 */
#include "processing/joints.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/exception.h"
#include "platform/format.h"
#include "processing/rail_wagon.h"

namespace orb {

namespace {

// Sub-samples per kilometre-second: 1000 m / 0.01792 s.
constexpr double kSubSamplesPerKmPerMps = 55803.571428571428573;
// Base length used when the speed is zero or there is no wagon: 750 * 0.01792 s = 13.44 s of
// signal.
constexpr std::uint32_t kRestBase = 750;
// Fixed holds during a lock. A non-negative current cannot fall below 0, so no dip starts; a rise
// would need more than 1.02 * 110 = 112.2.
constexpr float kHoldLoLocked = 0;
constexpr float kHoldHiLocked = 110.0f;
constexpr double kDisplayScale = 20;
constexpr int kTermBlocks = 20;

// A length in sub-samples, rounded halves to even; ERangeError when it does
// not fit an unsigned 32-bit value.
std::uint32_t ToSubSamples(double v, const char* what) {
  // The limits match the rounding: -0.5 still rounds to 0, while 4294967295.5 would round to the
  // even 4294967296 and overflow the cast.
  if (!std::isfinite(v) || v < -0.5 || v >= 4294967295.5) {
    throw ERangeError(std::string(what) + " out of range");
  }
  return static_cast<std::uint32_t>(RoundHalfEven(v));
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

TJointDetector::TJointDetector() {
  AverageSOIS[0] = std::make_unique<TAverageN>(1, 3000);
  AverageSOIS[1] = std::make_unique<TAverageN>(1, 3000);
  AverageHold[0] = std::make_unique<TAverageN>(1, 9000);
  AverageHold[1] = std::make_unique<TAverageN>(1, 9000);
}

TJointDetector::~TJointDetector() = default;

// Kwbmax is one base more than the hold's averaging window. With Value 2 and a base of 50
// sub-samples the window is 100, and a wait set from Kwbmax starts at 150.
void TJointDetector::SetCorrelationInterval(float Value) {
  fCorrelationInterval = Value;
  Kwbmax = Value + 1;
}

void TJointDetector::SetAutoHoldMax(float Value) { fAutoHoldMax = Clamp01(Value); }
void TJointDetector::SetAutoHoldKoeff(float Value) { fAutoHoldKoeff = Clamp01(Value); }
void TJointDetector::SetAutoHoldMin(float Value) { fAutoHoldMin = Clamp01(Value); }

// Selects only the curve that pOscCurrRight or pOscCurrLeft refers to; detection reads the raw and
// smoothed arrays directly and is not affected.
void TJointDetector::SetGiveFiltredOsc(int Side, bool Value) {
  if (Side < 0 || Side > 1) throw ERangeError("Неверная сторона: " + std::to_string(Side));
  fGiveFiltredOsc[Side] = Value;
  if (Side == 0) {
    pOscCurrRight = Value ? &fFltrdOscCurrRight : &fOscCurrRight;
  } else {
    pOscCurrLeft = Value ? &fFltrdOscCurrLeft : &fOscCurrLeft;
  }
}

// Compares the last two Process calls, so a change is reported until the next call. The block
// number test keeps the first block from counting as a change.
bool TJointDetector::ReadyChangeSOIS() const {
  return fReadyDataSOIS != fPrevReadyDataSOIS && ProcessedBlockNumber() > 1;
}

void TJointDetector::ResetHold() {
  AverageHold[0]->Reset(0);
  AverageHold[1]->Reset(0);
  fOscHoldLoRight.fill(kHoldLoLocked);
  fOscHoldLoLeft.fill(kHoldLoLocked);
  fOscHoldHiRight.fill(kHoldHiLocked);
  fOscHoldHiLeft.fill(kHoldHiLocked);
}

// Restarts the lock with fixed holds and emptied hold averages. While it lasts Process still feeds
// AverageSOIS but not AverageHold, so the hold means build up afresh once it ends. The count is
// cut to the int range before it goes to the counter.
void TJointDetector::StartLock(std::uint32_t LockCount) {
  fLockDetection = true;
  const int maxValue = static_cast<int>(std::min<std::uint32_t>(LockCount, std::numeric_limits<int>::max()));
  fLockCounter.SetMinMax(1, maxValue);
  fLockCounter.Reset();
  ResetHold();
}

// Takes the oldest joint out of the queue. An empty queue gives a point with -1 on both sides,
// which is how a caller knows to stop.
TJointPoint TJointDetector::FetchJoint() {
  if (fDecodeList.empty()) {
    TJointPoint none;
    none.JointCurr[0] = -1;
    none.JointCurr[1] = -1;
    return none;
  }
  TJointPoint p = fDecodeList.front();
  fDecodeList.pop_front();
  return p;
}

void TJointDetector::Process(const t_dsp2term_save& DSP, const t_syn2host& /*SYN*/, bool /*Live*/,
                             const t_geoparams& /*GEO*/, const t_dsp2term_disp* /*Disp*/) {
  // Cleared for each frame, so without a wagon the place and time fields keep their defaults.
  // pJoint refers to the caller's frame, not to a copy.
  fCurrentJoint = TJointPoint{};
  pJoint = &DSP.Stk;

  // Base length: the sub-samples in which the car travels one wagon base.
  const float speed = fRailWagon ? fRailWagon->CurrentSpeed() : 0.0f;
  // Zero speed would divide by zero. A base of 0.018 km at 20 m/s gives 0.018 * 55803.57 / 20 =
  // 50.2, so 50 sub-samples; a speed close to zero can exceed 32 bits and raise ERangeError.
  if (speed != 0) {
    fNumSamplesPerVagonBase =
        ToSubSamples(static_cast<double>(fRailWagon->WagonBase()) * kSubSamplesPerKmPerMps / speed, "wagon base");
  } else {
    fNumSamplesPerVagonBase = kRestBase;
  }
  const std::uint32_t B = fNumSamplesPerVagonBase;

  // The old flag must be saved before the new one is read, since ReadyChangeSOIS compares the two.
  fPrevReadyDataSOIS = fReadyDataSOIS;
  fReadyDataSOIS = pJoint->DistanceArr[kSubSamples - 1] != kNoJointData;
  if (fReadyDataSOIS) {
    for (int i = 0; i < kSubSamples; ++i) {
      if (fRailWagon) {
        fOscX[static_cast<std::size_t>(i)] =
            fDrawingByTime ? fRailWagon->SampleTime(i) : static_cast<double>(fRailWagon->GetDSPSample(i));
      }
      fOscCurrRight[static_cast<std::size_t>(i)] = pJoint->ADCR[i] * kUOISAmpPerRaw;
      fOscCurrLeft[static_cast<std::size_t>(i)] = pJoint->ADCL[i] * kUOISAmpPerRaw;
    }

    // Temperature, renewed every 20 blocks.
    if (pJoint->UORType() == kUORStatusMarker || pJoint->UORType() == kUORStatusMarker2) JointSV = jsvCtrlUOR;
    float value = 0;
    // Under jsvUOR all 25 words of Term are temperature samples and are averaged. With a marker,
    // the first words are type and status, so only UORTerm is used. Process never switches JointSV
    // back.
    if (JointSV == jsvUOR) {
      double sum = 0;
      for (int i = 0; i < kSubSamples; ++i) sum += pJoint->Term[i];
      value = static_cast<float>(sum / kSubSamples);
    } else {
      value = static_cast<float>(pJoint->UORTerm());
    }
    fCurrentTerm += value;
    // fCurrentTerm is a sum until this point, becomes the mean here and is then cleared. Between
    // renewals fAverageTerm keeps its last value; frames without joint data are not counted.
    if (fTermCounter.Value() == kTermBlocks) {
      fCurrentTerm /= kTermBlocks;
      if (JointSV == jsvUOR) {
        fAverageTerm = static_cast<float>((fCurrentTerm * kUOISAmpPerRaw - fKoefTermalSOIS * 2.0) / 0.00144);
      } else {
        fAverageTerm = fCurrentTerm - 97;
      }
      fCurrentTerm = 0;
    }
    fTermCounter.Next();

    // Smoothing over one base.
    TAverageN::CalculatePair(*AverageSOIS[0], fOscCurrRight, fFltrdOscCurrRight, *AverageSOIS[1], fOscCurrLeft,
                             fFltrdOscCurrLeft, B);

    // Holds from the longer running mean.
    if (!fLockDetection) {
      // The hold mean goes into the HoldHi arrays first, which serve as scratch space until the
      // loop below splits it into both holds.
      const std::uint32_t W = ToSubSamples(static_cast<double>(B) * fCorrelationInterval, "hold width");
      TAverageN::CalculatePair(*AverageHold[0], fOscCurrRight, fOscHoldHiRight, *AverageHold[1], fOscCurrLeft,
                               fOscHoldHiLeft, W);
      if (fAutoHold) {
        // Statistics cover ten bases; the product is formed in 64 bits because 10 * B can exceed
        // 32.
        const auto n = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(10ull * B, std::numeric_limits<std::uint32_t>::max()));
        TExtended avgs[2] = {};
        TExtended sds[2] = {};
        TAverageN::GetAVGAndStdDevPair(*AverageHold[0], *AverageHold[1], n, avgs[0], sds[0], avgs[1], sds[1], true);
        for (int side = 0; side < 2; ++side) {
          const TExtended avg = avgs[side];
          const TExtended sd = sds[side];
          // The more the current scatters, the lower the level and the wider the band. Mean 50,
          // deviation 5 and coefficient 0.5 give 1 - 1.5 * 5 / 50 = 0.85. As fAutoHoldMin is not
          // negative, the test also rules out division by a zero mean.
          float level = avg > fAutoHoldMin ? static_cast<float>(1 - (fAutoHoldKoeff + 1) * sd / avg) : fAutoHoldMin;
          // std::clamp needs its lower bound not above the upper one, hence the max when the
          // settings are reversed.
          level = std::clamp(level, fAutoHoldMin, std::max(fAutoHoldMin, fAutoHoldMax));
          (side == 0 ? fAvgHoldLevelRight : fAvgHoldLevelLeft) = level;
        }
      }
      for (int i = 0; i < kSubSamples; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // Both means are read before HoldHi is overwritten. The holds lie symmetrically about the
        // mean: mean 50 and level 0.8 give 40 and 60.
        const double mR = fOscHoldHiRight[k];
        const double mL = fOscHoldHiLeft[k];
        fOscHoldLoRight[k] = mR * fAvgHoldLevelRight;
        fOscHoldHiRight[k] = mR * (2 - fAvgHoldLevelRight);
        fOscHoldLoLeft[k] = mL * fAvgHoldLevelLeft;
        fOscHoldHiLeft[k] = mL * (2 - fAvgHoldLevelLeft);
      }
    }

    // The side machines and the pairing, sub-sample by sub-sample.
    for (int i = 0; i < kSubSamples; ++i) {
      const auto k = static_cast<std::size_t>(i);
      if (fRailWagon) {
        fCurrentJoint.Time = fRailWagon->Time();
        fCurrentJoint.Samples = fRailWagon->GetDSPSample(i);
        fCurrentJoint.Distance = fRailWagon->SampleWagonRouteDistance(i);
        fCurrentJoint.Ordinate = static_cast<float>(fRailWagon->SampleWagonRouteOrdinate(i));
        fCurrentJoint.FileIndex = fRailWagon->FileIndex();
        fCurrentJoint.BlockIndex = fRailWagon->BlockIndex();
      }
      fCurrentJoint.JointCurr[0] = static_cast<float>(fOscCurrRight[k]);
      fCurrentJoint.JointCurr[1] = static_cast<float>(fOscCurrLeft[k]);
      fCurrentJoint.FltrdCurr[0] = static_cast<float>(fFltrdOscCurrRight[k]);
      fCurrentJoint.FltrdCurr[1] = static_cast<float>(fFltrdOscCurrLeft[k]);
      fCurrentJoint.HoldLo[0] = static_cast<float>(fOscHoldLoRight[k]);
      fCurrentJoint.HoldLo[1] = static_cast<float>(fOscHoldLoLeft[k]);
      fCurrentJoint.HoldHi[0] = static_cast<float>(fOscHoldHiRight[k]);
      fCurrentJoint.HoldHi[1] = static_cast<float>(fOscHoldHiLeft[k]);

      // The flags last for one sub-sample. Both sides must have run before the pairing reads them,
      // or a simultaneous joint would be seen as one-sided.
      fDecode[0] = false;
      fDecode[1] = false;
      SideMachine(0);
      SideMachine(1);
      PairingMachine();
    }

    // The levels the oscillograms show; the running means took them unscaled.
    for (int i = 0; i < kSubSamples; ++i) {
      const auto k = static_cast<std::size_t>(i);
      fOscCurrRight[k] *= kDisplayScale;
      fOscCurrLeft[k] *= kDisplayScale;
      fFltrdOscCurrRight[k] *= kDisplayScale;
      fFltrdOscCurrLeft[k] *= kDisplayScale;
      // Locked holds are not recomputed in each frame, so scaling them here would multiply them by
      // 20 again and again.
      if (!fLockDetection) {
        fOscHoldLoRight[k] *= kDisplayScale;
        fOscHoldLoLeft[k] *= kDisplayScale;
        fOscHoldHiRight[k] *= kDisplayScale;
        fOscHoldHiLeft[k] *= kDisplayScale;
      }
    }
  }

  // Lock: off once the counter reached its maximum.
  if (fLockCounter.Maximal()) {
    fLockDetection = false;
  } else {
    fLockCounter.Next();
  }
}

void TJointDetector::SideMachine(int s) {
  const double F = fCurrentJoint.FltrdCurr[s];
  const double Lo = fCurrentJoint.HoldLo[s];
  const double Hi = fCurrentJoint.HoldHi[s];
  const double B = fNumSamplesPerVagonBase;
  auto copy = [this, s] { fDecodePoint[s] = fCurrentJoint; };
  // A joint found: the machine waits again, each hold for its own share of the car's base.
  auto joint = [&, this](double KLo, double KHi) {
    fDecode[s] = true;
    if (s == 0) {
      ++fRightJointsCount;
    } else {
      ++fLeftJointsCount;
    }
    WBCounterLo = RoundHalfEven(B * KLo);
    WBCounterHi = RoundHalfEven(B * KHi);
    fState[s] = 0;
  };

  switch (fState[s]) {
    case 0:
      if (WBCounterLo > 0) --WBCounterLo;
      if (WBCounterHi > 0) --WBCounterHi;
      // The dip is tested first and needs no option; a rise counts only with fDoubleHold.
      if (F < 0.98 * Lo && WBCounterLo == 0) {
        copy();
        fState[s] = 2;
      } else if (F > 1.02 * Hi && fDoubleHold && WBCounterHi == 0) {
        copy();
        fState[s] = 1;
      }
      break;
    case 1:
      // A rise that drops straight through the low hold becomes a dip, and its point is replaced,
      // so the two yield one joint.
      if (F < 0.98 * Lo) {
        copy();
        fState[s] = 2;
      } else if (F > 0.98 * Hi) {
        // Copying the whole point moves place and time to the peak as well; state 2 does the same
        // for the minimum.
        if (fCurrentJoint.JointCurr[s] > fDecodePoint[s].JointCurr[s]) copy();
      } else {
        // The hold just crossed gets Kwbmin and the opposite one Kwbmax; after a dip the roles are
        // swapped.
        joint(Kwbmax, Kwbmin);
      }
      break;
    default:
      if (F < 1.02 * Lo) {
        if (fCurrentJoint.JointCurr[s] < fDecodePoint[s].JointCurr[s]) copy();
      } else {
        joint(Kwbmin, Kwbmax);
      }
      break;
  }
}

void TJointDetector::Take(int Side) {
  fCombPoint = fDecodePoint[Side];
  fCombPoint.JointCurr[1 - Side] = -1;
}

// Place, time, smoothed currents and holds come from the right side's point; only the left current
// is added.
void TJointDetector::Pair() {
  fCombPoint = fDecodePoint[0];
  fCombPoint.JointCurr[1] = fDecodePoint[1].JointCurr[1];
}

// Moves the point back by half a base, recomputes its ordinate, scales it for display and queues
// it. It changes fCombPoint in place, so each call needs a fresh Take or Pair before it. A missing
// side's -1 becomes -20 in the queue, so test for a negative value, not for -1.
void TJointDetector::Emit() {
  if (fRailWagon) {
    fCombPoint.Distance -= fRailWagon->WagonBase() / 2;
    fCombPoint.Samples -= fRailWagon->WagonBaseInSamples() / 2;
    // Thrown before the push, so a joint without a route is not queued.
    if (!fRailWagon->Route()) throw EInvalideRoute("не указан маршрут");
    fCombPoint.Ordinate = static_cast<float>(fRailWagon->Route()->DistanceToOrdin(fCombPoint.Distance));
  }
  for (int s = 0; s < 2; ++s) {
    fCombPoint.JointCurr[s] *= static_cast<float>(kDisplayScale);
    fCombPoint.FltrdCurr[s] *= static_cast<float>(kDisplayScale);
    fCombPoint.HoldLo[s] *= static_cast<float>(kDisplayScale);
    fCombPoint.HoldHi[s] *= static_cast<float>(kDisplayScale);
  }
  fDecodeList.push_back(fCombPoint);
}

// Joins right and left joints that lie within half a base of each other. The first one waits in
// fCombPoint; a partner completes it, and a timeout emits it alone.
void TJointDetector::PairingMachine() {
  const bool R = fDecode[0];
  const bool L = fDecode[1];
  const std::int64_t H = fNumSamplesPerVagonBase / 2;
  switch (fCombState) {
    case cjstNoJoints:
      if (R && L) {
        Pair();
        Emit();
      } else if (R) {
        HalfWBCounter = H;
        Take(0);
        fCombState = cjstRightJoint;
      } else if (L) {
        HalfWBCounter = H;
        Take(1);
        fCombState = cjstLeftJoint;
      }
      break;
    case cjstRightJoint:
    case cjstLeftJoint: {
      // The waiting side w, the other side o.
      const int w = fCombState == cjstRightJoint ? 0 : 1;
      const int o = 1 - w;
      const bool W = fDecode[w];
      const bool O = fDecode[o];
      // Counting comes before the tests and the partner is tested before the timeout. With a base
      // of 50, a partner 25 sub-samples later finds the counter at 0 and is still paired.
      if (HalfWBCounter > 0) --HalfWBCounter;
      // The waiting joint goes out alone, and the two new simultaneous ones form their own pair.
      if (W && O) {
        Emit();
        Pair();
        Emit();
        fCombState = cjstNoJoints;
      } else if (W) {
        // A second joint on the same side ends the first one's wait and starts a new wait of its
        // own.
        Emit();
        HalfWBCounter = H;
        Take(w);
      } else if (O) {
        // The pair keeps the waiting side's place and time.
        fCombPoint.JointCurr[o] = fDecodePoint[o].JointCurr[o];
        Emit();
        fCombState = cjstNoJoints;
      } else if (HalfWBCounter == 0) {
        fCombPoint.JointCurr[o] = -1;
        Emit();
        fCombState = cjstNoJoints;
      }
      break;
    }
  }
}

// ---------------------------------------------------------------------------
// The terminal's routines

std::unique_ptr<TJointDetector> CreateJointDetector(const TSetsView& Sets, const TModesView& Modes,
                                                    const TRailWagon* Wagon) {
  // Wagon may be null: Process then uses the fixed base and joints carry no place. The lock comes
  // last, so the detector starts with fixed holds.
  auto d = std::make_unique<TJointDetector>();
  d->SetRailWagon(Wagon);
  d->SetCorrelationInterval(Sets.ModeUOR.CorrelationIntervalSOIS);
  d->SetAvgHoldLevelRight(Sets.ModeUOR.AvgHoldLevel);
  d->SetAvgHoldLevelLeft(Sets.ModeUOR.AvgHoldLevel);
  d->SetKoefTermalSOIS(Sets.ModeUOR.KoefTermalSOIS);
  d->SetGiveFiltredOsc(0, Modes.FilteringUOIS_1);
  d->SetGiveFiltredOsc(1, Modes.FilteringUOIS_2);
  d->SetDoubleHold(Sets.StateUOR.ORB_JST_Type >= 3 && Sets.ModeUOR.DoubleHold);
  d->SetDrawingByTime(Modes.DrawingByTimeUOIS);
  d->SetAutoHold(Sets.ModeUOR.AutoHold);
  d->SetAutoHoldMin(Sets.ModeUOR.AutoHoldMin);
  d->SetAutoHoldMax(Sets.ModeUOR.AutoHoldMax);
  d->SetAutoHoldKoeff(Sets.ModeUOR.AutoHoldKoeff);
  d->StartLock(4);
  return d;
}

// Accepts 3..22. Outside that range it stores the nearest limit and returns false, so BoostUOR is
// written in either case.
bool SetUORMode(TSetsView& Sets, std::uint8_t Mode) {
  if (Mode < 3) {
    Sets.ModeUOR.BoostUOR = 3;
    return false;
  }
  if (Mode > 22) {
    Sets.ModeUOR.BoostUOR = 22;
    return false;
  }
  Sets.ModeUOR.BoostUOR = Mode;
  return true;
}

// Gives the 1-based position in the table, which holds each of 3..22 once: mode 12 is number 4.
// Other modes give -1.
std::int32_t UORModeNumber(std::uint8_t Mode) {
  static const std::uint8_t kModes[20] = {20, 16, 18, 12, 17, 8, 13, 22, 21, 7, 19, 15, 14, 10, 9, 6, 11, 5, 4, 3};
  for (int i = 0; i < 20; ++i) {
    if (kModes[i] == Mode) return i + 1;
  }
  return -1;
}

// Finds the 1-based cell of a number from UORModeNumber: 4 is at row 3, column 1. For a number not
// in the grid Row and Col stay untouched.
bool UORModeCell(std::uint8_t Number, std::uint8_t& Row, std::uint8_t& Col) {
  static const std::uint8_t kGrid[4][5] = {
      {1, 3, 8, 9, 17}, {2, 5, 11, 12, 18}, {4, 7, 13, 14, 19}, {6, 10, 15, 16, 20}};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 5; ++c) {
      if (kGrid[r][c] == Number) {
        Row = static_cast<std::uint8_t>(r + 1);
        Col = static_cast<std::uint8_t>(c + 1);
        return true;
      }
    }
  }
  return false;
}

void ShowJointBalloon(bool Right, bool Left, const TNoticeSink& Tray, float Ordinate) {
  TNotice n;
  n.Title = "Обнаружен изостык";
  n.Icon = TNoticeIcon::Info;
  // The side is named only when exactly one is set; otherwise the text is just the ordinate.
  if (Right && !Left) {
    n.Text = "Обнаружен только правый изостык!\r";
  } else if (Left && !Right) {
    n.Text = "Обнаружен только левый изостык!\r";
  }
  n.Text += Format("Ордината изостыка %.3f км", {Ordinate});
  ShowNotice(Tray, std::move(n));
}

void ShowUOISSelfTestBalloon(const TJLS2STResult& Result, const TNoticeSink& Tray) {
  TNotice n;
  n.Title = "ВНИМАНИЕ! Не пройден ВСК УОИС!";
  n.Icon = TNoticeIcon::Warning;
  // A cleared flag means a failed unit and adds its line. Without a connection the flags are not
  // consulted.
  if (Result.Connected) {
    n.Text = " При ВСК УОИС диагностирован отказ:";
    if (!Result.LeftAM) n.Text += "\r - левая антенна АМ-1 (Прд. 1)";
    if (!Result.RightAM) n.Text += "\r - правая антенна АМ-1 (Прд. 2)";
    if (!Result.LeftKPI) n.Text += "\r - левая катушка КПИ-3 (Прм. 1)";
    if (!Result.RightKPI) n.Text += "\r - правая катушка КПИ-3 (Прм. 2)";
    if (!Result.UOR) n.Text += "\r - блок УОР";
  } else {
    n.Text = "Связь с УОИС-2 отсутствует.";
  }
  n.Text += "\rИнформация занесена в протокол.\rСообщите об этом разработчикам.";
  ShowNotice(Tray, std::move(n));
}

}  // namespace orb
