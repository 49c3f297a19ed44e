/*
 * Turns live frames into finished SAUT points. While no carrier is on, a sliding history of two
 * sub-samples is kept; a start bit makes it the head of a growing point, which closes some
 * sub-samples after the carriers have ended, or at a limit of distance or length. The closed
 * collection moves to a worker thread, and its result returns through the dispatcher to the
 * caller's output, followed by the message handler. SAUTInit must succeed before frames are taken,
 * and SAUTDone ends the cycle. A generation number, raised by both, keeps stale messages from
 * being delivered.
 */
#include "processing/saut_process.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

#include "platform/exception.h"

namespace orb {

namespace {

bool BitSet(std::uint32_t v, int bit) { return (v >> bit) & 1u; }

const std::int32_t* OscOf(const t_dsp2term_disp& d, int k) {
  const std::int32_t* osc[kSAUTCarriers] = {d.Osc_SAUT_13, d.Osc_SAUT_19, d.Osc_SAUT_23, d.Osc_SAUT_27, d.Osc_SAUT_31};
  return osc[k];
}

const std::int32_t* FreqOf(const t_dsp2term_disp& d, int k) {
  const std::int32_t* f[kSAUTCarriers] = {d.freq13, d.freq19, d.freq23, d.freq27, d.freq31};
  return f[k];
}

// Clears the busy flag on every way out of the feed.
struct BusyGuard {
  std::atomic<bool>& Flag;
  // SAUTDone spins until this flag is false, so it must not be called from inside a sub-sample,
  // for example from the Clock that BeginPoint calls: on that thread the flag could never clear.
  explicit BusyGuard(std::atomic<bool>& f) : Flag(f) { Flag = true; }
  ~BusyGuard() { Flag = false; }
};

}  // namespace

TSAUTProcessing::TSAUTProcessing() : fMailbox(std::make_shared<Mailbox>(Mailbox{this})) {
  fCode.assign(kSAUTCodeBufferSize, 0);
  ResetCollection();
}

TSAUTProcessing::~TSAUTProcessing() {
  SAUTDone();
  // Queued messages hold the mailbox weakly and reach the object only through it. Once it is gone,
  // lock() gives null and they do nothing.
  fMailbox.reset();
}

std::uint32_t TSAUTProcessing::SAUTInit(TSAUTConfig* Config) {
  if (!Config) return kSAUTInitNoConfig;
  std::uint32_t bits = 0;
  bool badK = false;
  for (int k = 0; k < kSAUTCarriers; ++k) badK = badK || !(Config->Koef.K(k) > 0);
  if (badK) {
    bits |= kSAUTInitBadKoef;
    for (int k = 0; k < kSAUTCarriers; ++k) {
      if (!(Config->Koef.K(k) >= 1)) Config->Koef.SetK(k, 1);
    }
  }
  if (!(Config->Koef.KWay > 0)) bits |= kSAUTInitBadKWay;
  if (!Config->Dispatcher || !Config->OnMessage) bits |= kSAUTInitNoReceiver;
  if (bits != 0) return bits;

  JoinWorker(false);
  fConfig = Config;
  fInitialized = true;
  ++fGeneration;
  // From here on the configuration's Koef holds divided factors. It has to be refilled with
  // undivided ones before another SAUTInit, or the altitude would be applied twice.
  SAUTSetCalibration(Config->Koef, Config->AltKoef);
  ResetCollection();
  try {
    ReadSAUTDebugIni(Config->ProgramDir);
  } catch (const std::exception&) {
    SetSAUTDebugFlag(false);  // an unreadable file leaves the switch off
  }
  return 0;
}

int TSAUTProcessing::SAUTSetCalibration(const TSAUTCalibrKoef& Koef, const TAltitudeSignal& AltKoef) {
  if (!fInitialized || !fConfig) return 0;
  const TSAUTCalibrKoef koef = Koef;  // Koef may be the configuration's own record
  const TAltitudeSignal alt = AltKoef;
  fConfig->Koef = koef;
  fConfig->AltKoef = alt;
  for (int k = 0; k < kSAUTCarriers; ++k) {
    // Samples are divided by this factor, so dividing it by a multiplies the result by a: K 250
    // with a 1.25 gives 200, and a raw 500 becomes 2.5 instead of 2.0.
    const double a = alt[static_cast<std::size_t>(sf13060 + k)];
    if (a > 0) fConfig->Koef.SetK(k, static_cast<float>(koef.K(k) / a));
  }
  return 1;
}

void TSAUTProcessing::SetTrackingLength(double Km) {
  if (!(Km > 0)) throw ERangeError("длина отслеживания шлейфа САУТ должна быть больше 0");
  fTrackingLength = Km;
}

const std::vector<float>& TSAUTProcessing::CollectedEnvelope(int k) const {
  if (k < 0 || k >= kSAUTCarriers) throw ERangeError("номер несущей САУТ вне диапазона: " + std::to_string(k));
  return fEnv[static_cast<std::size_t>(k)];
}

// Leaves the arrays at exactly 40 zeros, the length KeepHistory relies on, and refills those
// HandOver has moved out. fInf is left alone, so PointInfo shows the last point until BeginPoint.
void TSAUTProcessing::ResetCollection() {
  for (auto& e : fEnv) e.assign(kSAUTHistoryValues, 0.0f);
  fAxis.assign(kSAUTHistoryValues, 0.0);
  fCode.assign(kSAUTCodeBufferSize, 0);
  fStarted.fill(false);
  fEnded.fill(true);
  fFreqPending.fill(false);
  fCapturing = false;
  fRestart = false;
  fSkip = kSAUTSkipSubSamples;
  fTail = 0;
  fPreCount = 0;
  fStartDistance = 0;
  fStartCount = 0;
}

float TSAUTProcessing::Factor(int k) const {
  const float f = fConfig ? fConfig->Koef.K(k) : 1.0f;
  return f > 0 ? f : 1.0f;
}

void TSAUTProcessing::SAUTPutHostFrame(const t_host2term* Frame, float Speed, double KPIDistance) {
  if (!Frame || !fInitialized) return;
  if (fSkipFirstFrame) {
    fSkipFirstFrame = false;
    return;
  }
  const auto& dp = Frame->dsp_data.dsp_save.Imp_DP;
  for (int i = 0; i < kSubSamples; ++i) {
    if (fSkip > 0) {
      --fSkip;
      continue;
    }
    try {
      const double counts = std::fabs(static_cast<double>(dp[kSubSamples - 1]) - static_cast<double>(dp[i]));
      SAUTPutSubBlock(*Frame, i, Speed, KPIDistance - counts * fConfig->Koef.KWay / 1000.0);
    } catch (const std::exception& e) {
      Post(WMSAUT_MSG_ERR2, nullptr, e.what());
    }
  }
}

void TSAUTProcessing::SAUTPutSubBlock(const t_host2term& Frame, int Index, float Speed, double Distance) {
  if (Index < 0 || Index >= kSubSamples) {
    throw ERangeError("номер подвыборки САУТ вне диапазона: " + std::to_string(Index));
  }
  if (!fInitialized) throw Exception("обработка САУТ не инициализирована");
  BusyGuard busy(fBusy);
  const t_dsp2term_save& save = Frame.dsp_data.dsp_save;
  const t_dsp2term_disp& disp = Frame.dsp_data.dsp_disp;

  fCurCount = save.Imp_DP[Index];
  if (!fHavePrevCount) {
    fPrevCount = fCurCount;
    fHavePrevCount = true;
  }
  const std::uint32_t flags = save.Inf[Index];

  // Start bits are read before the point logic and end bits after it, so a carrier that starts and
  // ends within one sub-sample still opens a point.
  for (int k = 0; k < kSAUTCarriers; ++k) {
    if (BitSet(flags, kSAUTStartBit[k])) {
      const auto u = static_cast<std::size_t>(k);
      fStarted[u] = true;
      fEnded[u] = false;
      fFreqPending[u] = true;
    }
  }

  // A point begins at the first start; not while the last one is closing,
  // whose information would otherwise be overwritten.
  const bool anyStarted = std::any_of(fStarted.begin(), fStarted.end(), [](bool b) { return b; });
  if (anyStarted && !fCapturing && !fRestart) BeginPoint(save, Index, Speed, Distance);

  if (fRestart) {
    if (fPreCount > 0) {
      --fPreCount;
      Append(disp, Index);
    } else {
      HandOver();
      return;
    }
  }

  if (fCapturing) {
    const bool tooFar = std::fabs(Distance - fStartDistance) > fTrackingLength;
    const bool tooLong = fAxis.size() >= static_cast<std::size_t>(kSAUTMaxPointSubSamples) * kSAUTOscPerSubSample;
    if (tooFar || tooLong) {
      // fPreCount is 0 on this path, so the next sub-sample hands the point over without the two
      // closing ones.
      fRestart = true;
      fCapturing = false;
    } else {
      Append(disp, Index);
    }
    for (int k = 0; k < kSAUTCarriers; ++k) {
      const auto u = static_cast<std::size_t>(k);
      // Only the first valid frequency after a start is taken; a raw 19600000 becomes 19.6 kHz.
      if (fFreqPending[u] && BitSet(flags, kSAUTFreqValidBit[k])) {
        fInf.SetDF(k, static_cast<float>(FreqOf(disp, k)[Index] / 1000000.0));
        fFreqPending[u] = false;
      }
    }
    // Outside the branch above, so the code of the sub-sample that hits a limit is still kept. The
    // two closing sub-samples add envelopes but no code.
    ShiftCode(disp, Index);
  }

  for (int k = 0; k < kSAUTCarriers; ++k) {
    if (BitSet(flags, kSAUTEndBit[k])) {
      const auto u = static_cast<std::size_t>(k);
      fEnded[u] = true;
      fStarted[u] = false;
      fInf.SetF(k, true);
    }
  }

  const bool allEnded = std::all_of(fEnded.begin(), fEnded.end(), [](bool b) { return b; });
  if (allEnded && fCapturing) {
    if (fTail < 1) {
      fRestart = true;
      fCapturing = false;
      // If the last end bit comes in sub-sample n, fTail falls from 10 to 0 over n..n+9, n+10 sets
      // fRestart, n+11 and n+12 are still appended, and n+13 calls HandOver. A new start during
      // the tail pauses the count without resetting it.
      fPreCount = 2;
    } else {
      --fTail;
    }
  }

  if (!fCapturing && !fRestart && fAxis.size() == kSAUTHistoryValues) KeepHistory(disp, Index);

  fPrevCount = fCurCount;
}

void TSAUTProcessing::BeginPoint(const t_dsp2term_save& Save, int Index, float Speed, double Distance) {
  fCapturing = true;
  fTail = kSAUTTailSubSamples;
  fStartDistance = Distance;
  fStartCount = Save.Imp_DP[Index];
  // Nothing of the previous point remains: codes, measured carriers,
  // currents, derived parameters.
  fInf = TSAUTOutInf{};
  fInf.Time = fConfig && fConfig->Clock ? fConfig->Clock() : Now();
  fInf.Speed = Speed;
}

void TSAUTProcessing::Append(const t_dsp2term_disp& Disp, int Index) {
  // The counts are unsigned, so they go to double first: a falling count then gives a negative
  // step instead of a wrap. Counts 100 to 110 give 100, 100.5 up to 109.5; 110 itself opens the
  // next sub-sample.
  const double prev = fPrevCount, cur = fCurCount;
  for (int k = 0; k < kSAUTOscPerSubSample; ++k) {
    fAxis.push_back(prev + (cur - prev) * k / kSAUTOscPerSubSample);
  }
  for (int c = 0; c < kSAUTCarriers; ++c) {
    const std::int32_t* osc = OscOf(Disp, c) + Index * kSAUTOscPerSubSample;
    const float f = Factor(c);
    auto& env = fEnv[static_cast<std::size_t>(c)];
    for (int k = 0; k < kSAUTOscPerSubSample; ++k) env.push_back(static_cast<float>(osc[k] / f));
  }
}

// Unlike Append, keeps the length at 40: values 20..39 slide to 0..19 and the new sub-sample takes
// their place. Axis and envelopes must shift together, since one index means one moment in all of
// them.
void TSAUTProcessing::KeepHistory(const t_dsp2term_disp& Disp, int Index) {
  constexpr std::size_t half = kSAUTOscPerSubSample;
  const double prev = fPrevCount, cur = fCurCount;
  std::copy(fAxis.begin() + half, fAxis.end(), fAxis.begin());
  for (std::size_t k = 0; k < half; ++k) fAxis[half + k] = prev + (cur - prev) * static_cast<double>(k) / half;
  for (int c = 0; c < kSAUTCarriers; ++c) {
    auto& env = fEnv[static_cast<std::size_t>(c)];
    std::copy(env.begin() + half, env.end(), env.begin());
    const std::int32_t* osc = OscOf(Disp, c) + Index * kSAUTOscPerSubSample;
    const float f = Factor(c);
    for (std::size_t k = 0; k < half; ++k) env[half + k] = static_cast<float>(osc[k] / f);
  }
}

void TSAUTProcessing::ShiftCode(const t_dsp2term_disp& Disp, int Index) {
  constexpr int step = kSAUTCodeRows - 1;  // 1200 new samples; row 0 repeats the last one before
  // The buffer holds 25 sub-samples of 1200, 30000 samples in all. After the shift the 1201 rows
  // fill 28799..29999, row 0 landing on the sample it repeats. In a longer point the oldest code
  // drops out at the front.
  std::copy(fCode.begin() + step, fCode.end(), fCode.begin());
  const int first = kSAUTCodeBufferSize - kSAUTCodeRows;  // 28799
  for (int j = 0; j < kSAUTCodeRows; ++j) fCode[static_cast<std::size_t>(first + j)] = Disp.SAUT_Code[j][Index];
}

// The join is also needed because assigning to a std::thread that is still joinable ends the
// program, and because fStop and fFinished serve one worker at a time.
void TSAUTProcessing::HandOver() {
  // The previous point is processed to its end, never cut short.
  JoinWorker(false);
  auto data = std::make_shared<TSAUTPointData>();
  data->Env = std::move(fEnv);
  data->Axis = std::move(fAxis);
  data->Code = std::move(fCode);
  data->Inf = fInf;
  data->StartDistance = fStartDistance;
  data->StartCount = fStartCount;
  data->Koef = fConfig->Koef;
  ResetCollection();  // the next point is collected into fresh arrays

  // The point's time is read here, on the caller's thread: the clock may be
  // one of the caller's objects.
  const TDateTime handedOver = fConfig->Clock ? fConfig->Clock() : Now();
  std::function<TDateTime()> clock = [handedOver] { return handedOver; };
  // Both flags are set before the thread exists; set later, they could overwrite the worker's own
  // report that it has finished.
  fStop = false;
  fFinished = false;
  try {
    fWorker = std::thread(&TSAUTProcessing::Run, std::move(data), std::move(clock), fConfig->Dispatcher,
                          std::weak_ptr<Mailbox>(fMailbox), fGeneration, &fStop, &fFinished);
  } catch (...) {
    fFinished = true;
    throw;
  }
  ++fPointsHandedOver;
}

// Stop and Finished point into the object, so the thread must be joined before the object goes. A
// stopped point posts nothing; a telegram failure is posted ahead of the point it belongs to.
void TSAUTProcessing::Run(std::shared_ptr<TSAUTPointData> Data, std::function<TDateTime()> Clock,
                          IDispatcher* Dispatcher, std::weak_ptr<Mailbox> Box, std::uint64_t Generation,
                          std::atomic<bool>* Stop, std::atomic<bool>* Finished) {
  auto post = [&](TSAUTMsg msg, std::shared_ptr<TSAUTPointOutcome> result, std::string text) {
    if (!Dispatcher) return;
    Dispatcher->Post([Box, Generation, msg, result = std::move(result), text = std::move(text)] {
      if (auto box = Box.lock()) box->Owner->Deliver(Generation, msg, result, text);
    });
  };
  try {
    auto outcome = std::make_shared<TSAUTPointOutcome>(ProcessSAUTPoint(*Data, Clock(), Stop));
    if (!outcome->Stopped) {
      if (outcome->TelegramFailed) post(WMSAUT_MSG_ERR3, nullptr, outcome->TelegramError);
      const TSAUTMsg report = outcome->Report;
      std::string text = report == WMSAUT_MSG ? std::string() : SAUTShortLoopText(outcome->Inf);
      post(report, std::move(outcome), std::move(text));
    }
  } catch (const std::exception& e) {
    post(WMSAUT_MSG_ERR1, nullptr, e.what());
  } catch (...) {
    post(WMSAUT_MSG_ERR1, nullptr, "неизвестная ошибка обработки точки САУТ");
  }
  *Finished = true;
  // Comes after *Finished, so a main loop woken by it already sees Processing() return false.
  if (Dispatcher) Dispatcher->Wake();
}

void TSAUTProcessing::Post(TSAUTMsg Msg, std::shared_ptr<TSAUTPointOutcome> Result, std::string Text) {
  if (!fConfig || !fConfig->Dispatcher) return;
  std::weak_ptr<Mailbox> box = fMailbox;
  fConfig->Dispatcher->Post([box, gen = fGeneration, Msg, Result = std::move(Result), Text = std::move(Text)] {
    if (auto b = box.lock()) b->Owner->Deliver(gen, Msg, Result, Text);
  });
}

// The output is filled before the handler runs. A message without a result leaves the previous
// point's arrays in place, and WMSAUT_MSG leaves Err_Message as it was.
void TSAUTProcessing::Deliver(std::uint64_t Generation, TSAUTMsg Msg, const std::shared_ptr<TSAUTPointOutcome>& Result,
                              const std::string& Text) {
  if (!fInitialized || !fConfig || Generation != fGeneration) return;
  if (TSAUTOut* out = fConfig->Out) {
    if (Result) {
      for (int k = 0; k <= kSAUTCarriers; ++k) {
        if (auto* a = out->Array(k)) *a = Result->Arrays[static_cast<std::size_t>(k)];
      }
      out->Count = static_cast<std::int32_t>(Result->Arrays[kSAUTCarriers].size());
      out->SAUTInf = Result->Inf;
    }
    if (Msg != WMSAUT_MSG) out->Err_Message = Text;
  }
  if (fConfig->OnMessage) fConfig->OnMessage(Msg);
}

bool TSAUTProcessing::Processing() const { return fWorker.joinable() && !fFinished.load(); }

void TSAUTProcessing::WaitProcessed() { JoinWorker(false); }

// With Stop, the worker gets 10 ms to finish by itself before fStop is raised. The join then waits
// in either case, so the total time depends on how soon ProcessSAUTPoint reacts to the flag.
void TSAUTProcessing::JoinWorker(bool Stop) {
  if (!fWorker.joinable()) return;
  if (Stop) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(10);
    while (!fFinished.load() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!fFinished.load()) fStop = true;
  }
  fWorker.join();
}

void TSAUTProcessing::SAUTDone() {
  while (fBusy.load()) std::this_thread::yield();
  // The caller may release the configuration after SAUTDone, so the worker, which holds its
  // Dispatcher, has to be gone first.
  JoinWorker(true);
  for (auto& e : fEnv) e.clear();
  fAxis.clear();
  if (fConfig && fConfig->Out) {
    for (int k = 0; k <= kSAUTCarriers; ++k) {
      if (auto* a = fConfig->Out->Array(k)) a->clear();
    }
    fConfig->Out->Count = 0;
  }
  fConfig = nullptr;
  fInitialized = false;
  ++fGeneration;  // messages still on their way are dropped
}

}  // namespace orb
