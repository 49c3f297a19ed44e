// The engine's capture: the trip's session opened and closed, the capture's
// start (trip folder, recording, journal, detectors, devices) and stop, the
// block saves, the pause and the restart of the block's program.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "branches/branch_lines_catalogue.h"
#include "database/trip_files.h"
#include "model/rail_objects_results.h"
#include "platform/exception.h"
#include "platform/file_operations.h"
#include "platform/format.h"
#include "platform/user_messages.h"
#include "processing/alsn.h"
#include "processing/branch_drawer_route.h"
#include "processing/data_to_base.h"
#include "processing/joints.h"
#include "processing/saut_process_files.h"
#include "processing/tonal.h"
#include "terminal/core/tab_magnet.h"
#include "terminal/core/term_engine.h"
#include "terminal/core/term_rtf.h"
#include "terminal/core/term_session.h"
#include "terminal/core/term_version.h"

namespace orb {

void TTerminalEngine::OpenTripSession() {
  float startDistance = -1;
  TBranchLine* branch = branches_->CurrentBranch();
  // A trip is a session of its route (the empty route without one): no
  // route, no session, no capture.
  if (const std::string why = StartRefusal(); !why.empty()) throw Exception(why);
  collect_->ResetResultCollectors();
  if (Modes().SelectRoute == kRouteContinue) {
    // The session file of the trip is kept as its backup; the block results
    // go on with the numbers the session has.
    TTripFiles::BackupORBSN(recorder_.TripDir());
    collect_->BlockResultsParams().BlockNumber = branch ? branch->LastBlockResNumber() : 0;
    // So do the results of each kind measured now; ordinate jumps always.
    if (branch) {
      const TModes& m = Modes();
      const struct {
        TSignalsType Kind;
        std::int32_t Last;
        bool Measured;
      } kinds[] = {{sgntpALSN, branch->LastALSNNumber, m.ALSN},
                   {sgntpALSNFall, branch->LastALSNFallNumber, m.ALSN},
                   {sgntpKPT, branch->LastKPTChangeNumber, m.ALSN},
                   {sgntpALSEN, branch->LastALSENNumber, m.ALS_EN},
                   {sgntpTRC, branch->LastJTCResNumber, m.TRC},
                   {sgntpSAUT, branch->LastSautResNumber, m.SAUT},
                   {sgntpJoint, branch->LastJointNumber, m.IzS},
                   {sgntpJump, branch->LastOrdinJumpNumber, true}};
      for (const auto& k : kinds)
        if (k.Measured) collect_->SetResultsNumber(k.Kind, k.Last);
    }
    startDistance = static_cast<float>(drawer_->Distance());
    StartRouteTravel();
  } else {
    const std::string guid = NewSessionGUIDText();
    StartRouteTravel();
    // The copy of the session at the start only helps a later repair: a
    // failure to write it is no reason to stop.
    try {
      const std::string results = TTripFiles::CheckResultsDir(recorder_.TripDir());
      if (branch) {
        TSessionParams p = branch->SessionParams();
        p.SnKey = -1;
        p.Name = branch->ObjName();
        p.StartTime = p.FinishTime = SessionTimeText(CurrentTime());
        p.SnGUID = guid;
        p.SnFilesPath = recorder_.TripDir();
        p.Closed = 0;
        p.BDVersion = TdtmdlORB::CurrentBDVersion();
        p.StructVersion = branch->RailStructVersion();
        branch->SetSessionParams(p);
        SaveSessionFile(*branch, results);
      }
    } catch (const std::exception&) {
    }
  }
  findings_->Clear();
  BeginStretchResults(startDistance);
  collect_->StampResultsTime();
  collect_->ClearFrameEvents();
  journal_->TypeSessionBD(*branches_);
}

void TTerminalEngine::CloseTripSession() {
  const std::string tripDir = recorder_.TripDir();
  Step(pesCloseSessionBD, petException, "", false, [&] {
    TBranchLine* branch = branches_->CurrentBranch();
    if (!branch || tripDir.empty()) return;
    // The empty route is kept as the stretch its trip measured.
    if (branch->EmptyRoute() && branch->BlockResultsCount() > 0) {
      const TBlockResultsParams& last = branch->GetBlockResult(branch->BlockResultsCount() - 1)->Params();
      branch->ChangeEmptyRouteOrdins(last.BeginOrdinate, last.EndOrdinate);
    }
    TSessionParams p = branch->SessionParams();
    p.FinishTime = SessionTimeText(CurrentTime());
    branch->SetSessionParams(p);
    SaveSessionFile(*branch, tripDir, true);
    collect_->ResetResultCollectors();
    switch (Modes().SelectRoute) {
      case kRouteNone: SelectNoRoute(wagon_->StartOrdinate()); break;
      case kRouteDataBase:
        // The next capture continues this trip.
        if (!branches_->EmptyRouteActive()) routeChoice_->SelectRouteSource(kRouteContinue);
        break;
      case kRouteContinue: routeChoice_->RefreshRouteSelection(); break;
    }
  });
}

// --- Capture ----------------------------------------------------------------

void TTerminalEngine::ClearMeasureArrays(bool Restart) {
  if (alsn_) {
    alsn_->ClearALSNOscArrays();
    alsn_->ResetALSNOscAccum();
    alsn_->ResetALSENOscAccum();
    alsn_->ClearALSNCurrentGraph();
    alsn_->ResetKPTHoldOff();
  }
  if (!Restart) {
    framesLead_ = 0;
    captureStart_ = ComputerTime();
    blockCounter_ = 0;
  }
  graphPointCount_ = 0;
}

void TTerminalEngine::StartJournalFile(std::size_t FirstLine) {
  // The journal file is made once the recording's name is known; the header
  // lines already shown are written into it first.
  journal_->CreateProtocolFile(recorder_.RecordFilePath());
  const auto& lines = journal_->Lines();
  for (std::size_t i : settingsNotices_)
    if (i < FirstLine && i < lines.size()) journal_->AddDataInProtocolFile(lines[i].Text);
  for (std::size_t i = FirstLine; i < lines.size(); ++i) journal_->AddDataInProtocolFile(lines[i].Text);
}

bool TTerminalEngine::StartCapture() {
  if (capturing_) return true;
  framesLead_ = 0;  // a new trip starts on the computer's clock
  JournalWheelChange();  // the capture's journal starts with the wheel of now
  capturing_ = true;
  Status(kPanelData, "", false);
  StartTimer5(nowMs_);
  passed_.clear();
  recordedBlocks_ = 0;
  lostBlocks_ = 0;
  rtfFile_.clear();
  try {
    const auto S = pesStartMeasurings;
    Step(S, petException, "чтении файла настроек", false, [&] {
      settings_->LoadSettings();
      KeepAddressInUse();
    });
    // The ДМП scale of the sensor type the block reported (none: the default
    // sensor's), before the first settings block records it.
    Sets().KoefDMP = static_cast<float>(DMPScaleOfType(Sets().TypeDMP));
    journalHeaderLine_ = journal_->Lines().size();
    Step(S, petException, "первичном заполнении протокола", false, [&] {
      journal_->AddHeaderInProtocol();
      journal_->AddModeTerminalInProtocol();
      // What the block told at its initialisation: the loop never waits
      // for the block.
      std::optional<std::string> versions;
      std::optional<std::int32_t> runTime;
      if (blockController_) {
        versions = blockController_->BlockVersions();
        runTime = blockController_->BlockRunTime();
      }
      const std::string dir = ExtractFileDir(config_.ProgramPath);
      journal_->AddVersionsInProtocol(versions, runTime, OwnVersionText(), config_.ProgramPath,
                                      GetFileVersionText(JoinPath(dir, "orbatlas")),
                                      GetFileVersionText(JoinPath(dir, "orbview")));
      // The trip's journal names the database its route came from.
      journal_->AddVersionsBDInProtocol(routeChoice_->DataBaseVersion(), routeChoice_->DataBaseName());
      journal_->DrawORB_MN();
      journal_->DrawORB_Type();
      if (Modes().TypeWagon != kKindTOLM) {
        journal_->DrawType_KSKP();
        journal_->DrawType_UOR();
        journal_->DrawCalibrateInProtocol();
      }
      journal_->DrawType_DMP();
      journal_->DrawSettingsInProtocol();
      // A service-system server that could not start is told in the trip's
      // journal too, with its cause.
      if (!devices_->ServSys()) devices_->JournalServSysFailure();
    });
    Step(S, petError, "чтении параметров движения", true, [&] {
      ApplyWagonSettings();
      wagon_->Reset();
      wagon_->ResetTime();
      Sets().DirectOfMotion = static_cast<std::int8_t>(wagon_->DirectOfMotion() < 0 ? -1 : 1);
    });
    Step(S, petException, "при первичных настройках графиков", false, [&] {
      Sets().CountLabelUser = 0;
      Sets().CountLabelKPT = 0;
      // Every capture starts paused until the car moves.
      autoPause_ = true;
      manualPause_ = false;
      pauseWay_ = wagon_->CurrentWay();
    });
    saut_->SetRecSAUTRaw(Modes().SAUT && Modes().RecSAUTRaw);
    if (Modes().TRC)
      Step(S, petException, "инициализации объекта Г-ТРЦ", false, [&] {
        tonal_ = CreateTonalDetector(Sets(), wagon_.get());
        tonalStep_->Clear();
        collect_->ClearLastTRCLink();
      });
    Step(S, petException, "очистке массивов", false, [&] {
      if (Modes().ALSN || Modes().ALS_EN) {
        alsn_ = std::make_unique<TALSNProcessing>(Sets(), Modes());
        alsn_->SetRailWagon(wagon_.get());
        alsn_->SetALSNFallParams();
        alsn_->SetClock([this] { return CurrentTime(); });
        collect_->SetALSN(alsn_.get());
      }
      ClearMeasureArrays(false);
      if (alsn_) alsn_->SetMeasurementStart(captureStart_);
    });
    Step(S, petError, "создании каталога для поездки", true, [&] {
      // The trip's directory is named after its route: a route source
      // without its route makes none (and records nothing).
      if (const std::string why = StartRefusal(); !why.empty()) throw Exception(why);
      if (!DirectoryExists(Modes().PathDataFiles)) settings_->CheckDataDirectory(prompts_, config_.ExeDir);
      std::string caption;
      if (Modes().SelectRoute == kRouteDataBase && branches_->CurrentBranch())
        caption = ReplaceBadFileChars(branches_->CurrentBranch()->ObjName());
      else
        caption = Format(TerminalFormat(), "%.3F", {static_cast<double>(wagon_->StartOrdinate())});
      // A continued trip records into its own directory.
      const std::string given = Modes().SelectRoute == kRouteContinue ? Modes().LastTripPath : std::string();
      std::string dir;
      if (!recorder_.PrepareTripDir(given, caption, dir))
        throw Exception("Не удалось создать каталог для поездки в " + Modes().PathDataFiles);
      recorder_.SetTripDir(dir);
    });
    Step(S, petError, "создании файлового потока для поездки", true, [&] {
      recorder_.CreateTripFiles();
      recorder_.SelectRecordFileExt();
      recorder_.StartTripFile(*frame_);
      recorder_.WriteSettingsBlock();
      StartJournalFile(journalHeaderLine_);
      collect_->SetTripDir(recorder_.TripDir());
      saut_->SetTripDir(recorder_.TripDir());
    });
    Step(S, petError, "отправке управляющего слова ХОСТ-машине", true, [&] { SendWordsOfManage(); });
    Step(S, petException, "настройке интерфейса", false,
         [&] { Info(" Терминал " + DeviceName(Modes()) + " запущен."); });
    if (Modes().IzS &&
        !Step(S, petException, "создании объекта \"ИзоСтык\"", false, [&] {
          // The holds are running means over the correlation interval: one
          // that is no positive number would fail every frame.
          const double interval = Sets().ModeUOR.CorrelationIntervalSOIS;
          if (!std::isfinite(interval) || interval <= 0)
            throw Exception(Format(TerminalFormat(), "Интервал корреляции СОИС вне допуска: %.2F", {interval}));
          joints_ = CreateJointDetector(Sets(), Modes(), wagon_.get());
        }))
      SwitchModeOff(Modes().IzS);
    if (Modes().SAUT &&
        !Step(S, petException, "иницализации САУТ", false, [&] {
        std::uint32_t err = saut_->InitSAUTProcessing(&dispatcher_, [this](TSAUTMsg m) {
          if (m == WMSAUT_MSG) {
            const TSAUTOutInf& p = saut_->Out().SAUTInf;
            const auto ordinate = static_cast<float>(drawer_->DistanceToOrdin(p.Km));
            collect_->SAUTPoint(p, ordinate);
            // The point's file in the trip directory, whoever shows it.
            Step(pesDataProcessing, petException, "САУТ", false, [&] { saut_->SaveSAUTPoint(ordinate); });
            journal_->DrawParametersSAUTInProtocol(p, ordinate);
            // The observers take copies: the next point reuses the arrays.
            TSAUTArrays arrays;
            for (int k = 0; k <= kSAUTCarriers; ++k)
              if (const auto* a = saut_->Out().Array(k)) arrays[static_cast<std::size_t>(k)] = *a;
            Notify([&](IEngineObserver& o) { o.OnSautPoint(p, arrays, ordinate); });
          } else {
            journal_->SAUTErrorToProtocol(1135 + (static_cast<std::uint32_t>(m) - WMSAUT_MSG_ERR1),
                                          saut_->Out().Err_Message);
          }
        });
        if (err != 0) throw Exception(Format("Ошибка инициализации САУТ: %D", {err}));
      }))
      SwitchModeOff(Modes().SAUT);
    if (Modes().TypeWagon == kKindStenvar)
      Step(S, petException, "создании потока многоадресной рассылки", false, [&] { StartMulticast(); });
    Step(S, petException, "открытии сессии работы с БД", true, [&] { OpenTripSession(); });
    Step(S, petException, "создание классов Raw-САУТ", false, [&] { CreateRawSAUTFiles(); });
    Step(S, petException, "первичном заполнении протокола", false, [&] {
      journal_->DrawStartRecordInProtocol(recorder_.TripDir(), recorder_.RecordFileName());
      journal_->DrawModesInProtocol();
    });
    Step(S, petException, "копировании файла настроек в каталог с поездкой", false,
         [&] { CopyIntoTrip(config_.IniFile.string()); });
    Step(S, petException, "копировании файла калибровок в каталог с поездкой", false, [&] { CopyCalibrateFile(); });
  } catch (const std::exception& e) {
    AbortStart(e.what());
    return false;
  }
  if (OnCaptureChanged) OnCaptureChanged(true);
  Notify([&](IEngineObserver& o) { o.OnCaptureStarted(recorder_.TripDir()); });
  return true;
}

void TTerminalEngine::FreeCaptureObjects() {
  tonal_.reset();
  saut_->SAUTDone();
  saut_->FreeSAUTRawFiles();
  recorder_.FreeTripFiles();
  joints_.reset();
}

void TTerminalEngine::AbortStart(const std::string& Message) {
  capturing_ = false;
  timer5Due_ = -1;
  Step(pesStartMeasurings, petException, "аварийном закрытии классов", false, [&] { FreeCaptureObjects(); });
  journal_->ExceptToProtocol(pesStartMeasurings, petError, "аварийное завершение старта", Message);
  journal_->DrawStopRecordInProtocol(kStopCritical, recorder_.RecordFileName());
  journal_->Close();
  try {
    SendWordsOfManage();
  } catch (...) {
  }
  if (drawer_->Travel()) drawer_->StopTravel();
  Info(" Терминал " + DeviceName(Modes()) + " остановлен.");
  if (OnCaptureChanged) OnCaptureChanged(false);
}

void TTerminalEngine::SaveBlock(std::string& Label, std::string& StopText, std::string& StartText) {
  // The operator-marker label goes with the block (taken once).
  Notify([&](IEngineObserver& o) {
    if (Label.empty()) Label = o.TakeBlockLabel();
  });
  recorder_.RecordFrame(*frame_, Label, StopText, StartText);
}

bool TTerminalEngine::SaveBlockQuietly(std::string& Label, std::string& StopText, std::string& StartText) {
  try {
    SaveBlock(Label, StopText, StartText);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TTerminalEngine::SaveRtfJournal(const std::string& TripDir, const std::string& RecordPath) {
  // The file is named once per capture, after its recording file; later
  // writes replace it whole.
  const std::string dir = TripDir.empty() ? recorder_.TripDir() : TripDir;
  if (dir.empty()) return;
  if (rtfFile_.empty()) {
    const std::string record = RecordPath.empty() ? recorder_.RecordFilePath() : RecordPath;
    const std::string stem = RemoveAllSubstr(ExtractFileName(record), ExtractFileExt(record));
    rtfFile_ = MakeUniqueFileName(JoinPath(dir, stem + ".rtf"));
  }
  SaveJournalRtf(journal_->Lines(), rtfFile_);
}

void TTerminalEngine::StopCapture(std::uint8_t Source) {
  if (!capturing_) return;
  if (lostBlocks_ > 0)
    journal_->ExceptToProtocol(pteStopMeasurings, petError, "сохранение блоков с данными",
                               "не записано блоков с данными: " + std::to_string(lostBlocks_) + " из " +
                                   std::to_string(lostBlocks_ + recordedBlocks_));
  capturing_ = false;
  Status(kPanelData, "", false);
  timer5Due_ = -1;
  const auto S = pteStopMeasurings;
  const std::string tripDir = recorder_.TripDir();
  const std::string recordName = recorder_.RecordFileName();
  const std::string recordPath = recorder_.RecordFilePath();
  Step(S, petException, "сохранении данных маршрута", false, [&] {
    Modes().LastTripPath = Modes().SelectRoute == 0 ? std::string() : tripDir;
    if (!drawer_->Travel()) return;
    drawer_->StopTravel();
    if (branches_->EmptyRouteActive()) {
      CloseEmptyRouteResults();
      return;
    }
    if (drawer_->TravelProc()) CompleteRouteItems();
  });
  Step(S, petException, "закрытии класса Г-ТРЦ", false, [&] { tonal_.reset(); });
  Step(S, petException, "очистке файлового потока RAW-САУТ", false, [&] {
    saut_->FreeSAUTRawFiles();
  });
  Step(S, petException, "закрытии класса САУТ", false, [&] {
    if (saut_->Processing().Initialized()) {
      saut_->Processing().WaitProcessed();
      // The points already posted to the loop are taken before the end.
      bool drained = false;
      dispatcher_.Post([&drained] { drained = true; });
      dispatcher_.WaitPumping([&drained] { return drained; });
      saut_->SAUTDone();
    }
  });
  Step(S, petException, "очистке файлового потока", false, [&] { recorder_.FreeTripFiles(); });
  Step(S, petException, "очистке интерфейса", false,
       [&] { Info(" Терминал " + DeviceName(Modes()) + " остановлен."); });
  Step(S, petException, "очистке объекта \"ИзоСтык\"", false, [&] { joints_.reset(); });
  Step(S, petException, "записи и закрытии протокола", false, [&] {
    journal_->DrawStopRecordInProtocol(Source, recordName);
    journal_->Close();
  });
  Step(S, petException, "отправке слова управления ХОСТ-машине", false, [&] { SendWordsOfManage(); });
  // The session closes after the stop record: without a route it moves the
  // empty route back to the start ordinate, which the record must not show.
  CloseTripSession();
  Step(S, petException, "сохранении протокола RTF", false, [&] { SaveRtfJournal(tripDir, recordPath); });
  rtfFile_.clear();
  Step(S, petException, "копировании ini-файла в каталог с поездкой", false, [&] {
    settings_->SaveModes();
    CopyIntoTrip(config_.IniFile.string());
  });
  Step(S, petException, "копировании файла калибровок в каталог с поездкой", false, [&] { CopyCalibrateFile(); });
  // The trip's files are all written: now the database module the route
  // source left may take its leave of the server.
  Step(pesCloseSessionBD, petException, "", false, [&] { routeChoice_->ReleaseRetiredModule(); });
  // The route's end puts the pause down: nothing is recorded beyond it.
  // A trip stopped by its route's end is finished where the car stands.
  routeEndTrip_ = Source == kStopRouteEnd ? tripDir : std::string();
  routeEndDistance_ = drawer_->Distance();
  if (Source == kStopRouteEnd && !autoPause_) {
    autoPause_ = true;
    pauseWay_ = wagon_->CurrentWay();
  }
  if (OnCaptureChanged) OnCaptureChanged(false);
  Notify([&](IEngineObserver& o) { o.OnCaptureStopped(Source); });
}

void TTerminalEngine::CopyIntoTrip(const std::string& File) {
  const std::string& dir = recorder_.TripDir();
  if (dir.empty() || !FileExists(File)) return;
  std::filesystem::copy_file(File, std::filesystem::path(dir) / ExtractFileName(File),
                             std::filesystem::copy_options::overwrite_existing);
}

void TTerminalEngine::CopyCalibrateFile() {
  if (calibr_ && !calibr_->CurrentFilename().empty()) CopyIntoTrip(calibr_->CalibrPath(calibr_->CurrentFilename()));
}

void TTerminalEngine::RestartMainProcess(std::uint8_t Source) {
  if (!capturing_) return;
  journal_->DrawStopRecordInProtocol(Source, recorder_.RecordFileName());
  settings_->LoadSettings();
  KeepAddressInUse();
  ApplyWagonSettings();
  ClearMeasureArrays(true);
  recorder_.StartTripFile(*frame_);
  recorder_.WriteSettingsBlock();
  Info(" Терминал " + DeviceName(Modes()) + " перезапущен.");
  journal_->DrawStartRecordInProtocol(recorder_.TripDir(), recorder_.RecordFileName());
  Notify([](IEngineObserver& o) { o.OnMeasurementRestarted(); });
}

void TTerminalEngine::TogglePause() {
  // While the car moves the operator's command changes nothing: the memo
  // says so, and the journal gets no line (the recording goes on as it did).
  if (!autoPause_) {
    if (capturing_) Info(" Пауза невозможна во время движения");
    return;
  }
  manualPause_ = !manualPause_;
  pauseWay_ = wagon_->CurrentWay();
  if (capturing_) journal_->DrawPauseRecordInProtocol(RecordPaused() ? 1 : 0, recorder_.RecordFileName());
}

bool TTerminalEngine::IsRecordPaused() {
  const float way = wagon_->CurrentWay();
  const bool standing = way == pauseWay_;
  if (autoPause_ != standing) {
    autoPause_ = !autoPause_;
    if (!autoPause_) manualPause_ = false;
    if (capturing_)
      journal_->DrawPauseRecordInProtocol(RecordPaused() ? 1 : 0, recorder_.RecordFileName());
  }
  pauseWay_ = way;
  return RecordPaused();
}

}  // namespace orb
