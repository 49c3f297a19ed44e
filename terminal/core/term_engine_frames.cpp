// The engine's frame loop: the timers' tick, each frame from the link taken
// over, the car's movement, and the frame's processing, recording and
// passing to the observers.
#include <algorithm>

#include "branches/branch_lines_catalogue.h"
#include "platform/exception.h"
#include "platform/format.h"
#include "processing/alsn.h"
#include "processing/alsn_fall.h"
#include "processing/branch_drawer_route.h"
#include "processing/detector_findings.h"
#include "processing/joints.h"
#include "processing/orb_time.h"
#include "processing/tonal.h"
#include "terminal/core/tab_trc.h"
#include "terminal/core/term_engine.h"

namespace orb {

void TTerminalEngine::Tick(std::int64_t Now) {
  nowMs_ = Now;
  if (blockController_) blockController_->Tick(Now);
  if (timer5Due_ >= 0 && Now >= timer5Due_) {
    timer5Due_ = Now + kDataTimeoutMs;
    Status(kPanelData, "Данные не приняты!", true);
    // No frames over a lost link are the link's state, journalled once at
    // the break (OnHostConnectionState), not a fault of the program's.
    if (capturing_ && blockCounter_ > 1 && linkState_ == stWork)
      journal_->ExceptToProtocol(pesDataProcessing, petException, "ожидании данных",
                                 "Время ожидания данных превысило 3 сек.");
  }
}

TDateTime TTerminalEngine::CurrentTime() const { return ComputerTime() + framesLead_; }

void TTerminalEngine::NewDataBuffer() {
  if (!capturing_) return;
  ++blockCounter_;
  // Frame n of the capture ends n x 0,448 s after its start.
  const TDateTime frameEnd = captureStart_ + static_cast<double>(blockCounter_) * kBlockSeconds / kSecondsPerDay;
  framesLead_ = std::max(framesLead_, frameEnd - ComputerTime());
  // The frames of the grace count after a send are not journalled; the
  // count is looked at before it is used up.
  const bool grace = echoGraceCount_ > 0;
  if (grace) --echoGraceCount_;
  if (blockCounter_ < 2) return;
  timer5Due_ = -1;
  const std::uint32_t reInf = frame_->dsp_data.dsp_save.ReInf[0];
  const std::uint32_t inf0 = host_ ? host_->WordOfManage().Inf_0 : reInf;
  if (reInf == inf0 || Modes().ShadowMode) {
    Status(kPanelData, "Данные приняты", false);
  } else {
    Status(kPanelData, "Не подтвержд. получение упр. слова!", true);
    if (!grace)
      journal_->ExceptToProtocol(
          pesDataProcessing, petException, "чтении ReInf",
          "БИВ не подвердил получение слова управления." +
              Format(TerminalFormat(), " Inf: %8u ReInf: %8u. Блок данных № %1D.", {inf0, reInf, blockCounter_}));
  }
  StartTimer5(nowMs_);
  ProcessDataBlock();
}

bool TTerminalEngine::CalcMovement() {
  try {
    const std::int32_t files = recorder_.TripFiles() ? recorder_.TripFiles()->FilesCount() : 1;
    wagon_->SetIndexes(files - 1, static_cast<std::int32_t>(blockCounter_));
    wagon_->PutData(*frame_);
  } catch (const std::exception& e) {
    throw Exception(std::string("Ошибка при вычислении пути и скорости: ") + e.what());
  }
  return wagon_->Error().Contains(rweWayError);
}

void TTerminalEngine::ProcessDataBlock() {
  const auto P = pesDataProcessing;
  const auto E = petException;
  const t_dsp2term_save& dsp = frame_->dsp_data.dsp_save;
  const t_dsp2term_disp* disp = &frame_->dsp_data.dsp_disp;
  TDetectorOutputs out{&Sets(), route_.get(), collect_.get()};
  bool newCode = false;
  bool frequencyFound = false;
  bool recorded = false;
  std::string label;
  collect_->SetFrameCounter(blockCounter_);

  Step(P, E, "датчика пути", false, [&] {
    if (CalcMovement()) RestartMainProcess(kStopPathJump);
  });
  if (Modes().ALSN && alsn_)
    Step(P, E, "АЛСН", false, [&] {
      alsn_->SetFrameCounter(blockCounter_);
      alsn_->AccumulateALSNOsc(disp);
      frequencyFound = alsn_->ReadALSNFrequency(dsp);
      if (!alsn_->ReadALSNCode(dsp)) return;
      newCode = true;
      const std::int32_t files = recorder_.TripFiles() ? recorder_.TripFiles()->FilesCount() : 1;
      const TALSNPlace place{files - 1, static_cast<float>(wagon_->KPIRouteDistance()),
                             static_cast<float>(wagon_->KPIRouteOrdinate())};
      const std::uint8_t t = TractionIndex(Sets());
      const TALSNEvaluation ev = alsn_->EvaluateALSNCode(place, Sets().MinCurr[t], Sets().MaxCurr[t]);
      Notify([&](IEngineObserver& o) { o.OnALSNCode(*alsn_, ev); });
      PassALSNFindings(*alsn_, ev, out);
      collect_->CollectALSNResult();
      graphPointCount_ = alsn_->GraphLastIndex() + 1;
      if (ev.Fall) {
        FormatALSNFallNote(NoticeSink(1), ev.FallValue, ev.FallPoint.Ordinate);
        journal_->DrawALSNFall(ev.FallPoint.Ordinate, ev.FallValue);
      }
      if (ev.KPTChange) {
        alsn_->ShowKPTChangeBalloon(NoticeSink(1), place.Ordinate);
        const TKPTHistory& h = alsn_->KPTHistory();
        const int old = std::min<int>(Sets().NumExeptCyclKPT + 3, 12);
        journal_->DrawChangeKPT(place.Ordinate, h[old].KPT, h[0].KPT);
      }
    });
  if (Modes().ALS_EN && alsn_)
    Step(P, E, "АЛС-ЕН", false, [&] {
      if (alsn_->ReadALSENCode(dsp)) collect_->CollectALSENResult();
    });
  if ((Modes().ALSN || Modes().ALS_EN) && alsn_)
    Step(P, E, "отображении АЛСН, АЛС-ЕН", false, [&] { alsn_->AccumulateALSENOsc(disp); });
  if (Modes().TRC && tonal_)
    Step(P, E, "ТРЦ", false, [&] {
      tonal_->PutData(dsp, frame_->syn_data, frame_->geo_data);
      TLinkTRC chosen{};
      if (!tonalStep_->Pass(*tonal_, out, chosen)) return;
      // A КТСМ circuit found on a kind-2 terminal is announced on the car's
      // network at once (not held back until the next passed object).
      if (Modes().TypeWagon == kKindStenvar && chosen.KTSM && multicast_) {
        const tMCBuffer msg = MakeKTSMMessage(chosen, branches_->CurrentObject());
        multicast_->AddMessage(msg);
        multicast_->SetStartSending(true);
        journal_->AddSendMessageMulticast(chosen.Ordinate, msg);
      }
      ShowTRCBalloon(chosen, NoticeSink(2));
      journal_->DrawGenTRC(chosen.Ordinate, chosen.Params.Freq, chosen.Params.Modulation, chosen.Params.Freq_Real,
                             chosen.Params.Freq_Mod_Real, chosen.Params.Curr, chosen.KTSM);
    });
  if (Modes().IzS && joints_)
    Step(P, E, "УОИС", false, [&] {
      joints_->PutData(dsp, frame_->syn_data, frame_->geo_data);
      std::vector<TJointPoint> passed;
      PassJointFindings(*joints_, wagon_.get(), out, &passed);
      for (const TJointPoint& j : passed)
        journal_->DrawParametersJoint(j.JointCurr[0] >= 0, j.JointCurr[1] >= 0, j.Ordinate);
      if (!passed.empty()) Notify([&](IEngineObserver& o) { o.OnJoints(*joints_, passed); });
      if (joints_->ReadyChangeSOIS())
        journal_->ExceptToProtocol(P, E, "УОИС",
                                   joints_->ReadyDataSOIS() ? " Восстановлен приём данных от УОИС."
                                                            : " Прекратился приём данных от УОИС.");
    });
  if (Modes().SAUT) Step(P, E, "САУТ", false, [&] { saut_->ProcessSAUTFrame(*frame_); });
  bool paused = false;
  {
    paused = IsRecordPaused();
    collect_->SetRecordPaused(paused);
    if (!paused) {
      // A block that cannot be written (a full disk) is counted: the journal
      // names the first failure and, at the stop, how many blocks were lost.
      std::string stopText, startText;
      const bool saved = lostBlocks_ > 0 ? SaveBlockQuietly(label, stopText, startText)
                                         : Step(P, E, "сохранение блока с данными", false, [&] {
                                             SaveBlock(label, stopText, startText);
                                           });
      if (saved) {
        recorded = true;
        ++recordedBlocks_;
        Step(P, E, "сохранение блока с данными", false, [&] {
          journal_->DrawPause(stopText, startText);
          WriteRawSAUTBlock();
        });
      } else {
        ++lostBlocks_;
      }
    }
  }
  // The last letter of the place is the Latin e, as the journal always had it.
  Step(P, E, "работe с ПДВ", false, [&] { devices_->Poll(); });
  Step(P, E, "сохранении в базу данных", false, [&] {
    // The results of the objects passed name the recording file that holds them.
    collect_->BlockResultsParams().RawFileName = recorder_.RecordFileName();
    if (Modes().SelectRoute != 0 || branches_->EmptyRouteActive()) TravelStep();
  });

  double ordinate = 0;
  try {
    ordinate = wagon_->RouteOrdinate();
  } catch (...) {
  }
  TFrameContext ctx{*frame_, blockCounter_, recorded, newCode, *wagon_, ordinate, wagon_->CurrentSpeed(),
                    alsn_.get(), tonal_.get(), joints_.get(), saut_->Processing().Initialized() ? &saut_->Processing() : nullptr,
                    findings_.get(), Sets(), Modes(), label};
  ctx.FrequencyFound = frequencyFound;
  ctx.RecordPaused = paused;
  Notify([&](IEngineObserver& o) { o.OnFrame(ctx); });
  collect_->ClearFrameEvents();
}

}  // namespace orb
