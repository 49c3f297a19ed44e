/*
 * Builds the trip loader that the trip-open form drives, and turns the viewer's settings into the
 * options and fault limits it takes. The loader opens the trip folder, creates a TStreamORBBD over
 * the same trip record and gives itself to it as host, so load calls go down to the stream while
 * progress, cancel requests and log lines come back up. On a loaded trip, ApplyFaultLimits repeats
 * the fault search on that stream, and TripSummary reads the trip record and the loader together
 * into text lines.
 */
#include "viewer/core/trip_loader.h"

#include <utility>

#include "analysis/load_from_orbbd.h"
#include "media/orb_markers.h"
#include "platform/datetime.h"
#include "platform/format.h"

namespace orb {

using namespace analysis;

// Serves both the first load and the later rerun, so the two search with the same limits. A limit
// that is set neither here nor by CopyCurrentCheckLimits keeps its TFaultLimits default.
TFaultLimits FaultLimitsOf(const TViewerSettings& S) {
  TFaultLimits f;
  f.MinLimitCurrentALSN = S.MinLimits();
  f.MaxLimitCurrentALSN = S.MaxLimits();
  CopyCurrentCheckLimits(S, f);
  f.Deep_PAM_EN = S.Deep_PAM_EN;
  f.DMP_Threshold = S.DMP_Threshold;
  f.MinCurrSaut = S.MinCurrSaut;
  f.MaxCurrSaut = S.MaxCurrSaut;
  return f;
}

bool ApplyFaultLimits(ITripLoader& Loader, const TViewerSettings& Settings) {
  TStreamORBBD* stream = Loader.Stream();
  if (!stream || stream->Cancelled()) return false;
  // The limits go in first: the search takes no arguments and works from what the stream holds.
  stream->SetFaultLimits(FaultLimitsOf(Settings));
  stream->UpdateRCFailAndAVG();
  return true;
}

namespace {

TLoaderSettings LoaderSettingsOf(const TViewerSettings& S) {
  TLoaderSettings l;
  l.UseFileMapping = S.UseFileMapping;
  l.UseBlocksCache = S.UseBlocksCache;
  l.TypeALS_EN = S.TypeALS_EN;
  l.Limits = FaultLimitsOf(S);
  l.UseDirectSound = S.UseDirectSound;
  l.InputDevice = S.InputDevice;
  l.OutputDevice = S.OutputDevice;
  l.InputLevel = S.InputLevel;
  l.OutputLevel = S.OutputLevel;
  return l;
}

// One object with two faces: ITripLoader towards the form, ILoaderHost towards the stream it owns.
// The host side only keeps state and passes calls on to the callbacks.
class TAnalysisLoader final : public ITripLoader, public ILoaderHost {
 public:
  // The stream is created in the body, when the other members already have their values, because
  // it receives this and may call back while it is being constructed.
  TAnalysisLoader(TInfoDB& Trip, const TLoaderSettings& Settings, TProgressOperationProc Progress,
                  std::function<void(const std::string&)> LogLine)
      : fProgress(std::move(Progress)), fLog(std::move(LogLine)) {
    OpenTripFolder(Trip, Trip.PathFile);
    // The session line read before the load serves while its file is the
    // one the loader opens, unchanged; it is let go once the route is set up.
    const std::shared_ptr<const TSessionRead> read = std::exchange(Trip.SessionRead, nullptr);
    // Only a raw pointer to the session read is passed on; the local shared pointer keeps the
    // object alive during this call.
    fLoader = std::make_unique<TStreamORBBD>(Trip, Settings, this, SessionLineOf(read.get(), SessionFileOf(Trip)));
  }

  std::int64_t DataBlocksCount() const override {
    // Without a file set the count is 0, which TTripOpenModel::Open takes as an empty trip and so
    // never calls Execute.
    return fLoader->Files() ? fLoader->Files()->DataBlocksCount() : 0;
  }
  void Execute(bool OnlyChangeChannel) override {
    // A cancel can be known to the stream or only to this host, when the user cancelled during
    // opening; either one keeps the load from starting.
    if (!fLoader->Cancelled() && !fCancel) fLoader->Execute(OnlyChangeChannel);
  }
  int DataCount() const override { return fLoader->DataCount(); }
  double MaxCurrALSN() const override { return fLoader->MaxCurrALSN(); }
  double MaxCurrALSEN() const override { return fLoader->MaxCurrALSEN(); }
  double MaxSpeed() const override { return fLoader->MaxSpeed(); }
  double BeginDistance() const override { return fLoader->BeginDistance(); }
  double EndDistance() const override { return fLoader->EndDistance(); }
  int Channel() const override { return fLoader->Channel(); }
  void SetChannel(int Channel) override {
    fLoader->SetChannel(Channel);
    // Read back from the stream rather than copied from the argument, so the button state follows
    // the channel the stream really has.
    fCoilSet = fLoader->Channel();
  }
  TStreamORBBD* Stream() override { return fLoader.get(); }
  // Open moves the loaded record into its own TInfoDB and destroys the temporary one, so the
  // stream must be pointed at the new place before it is used again.
  void Rebind(TInfoDB& Trip) override { fLoader->Rebind(Trip); }

  // ILoaderHost
  void Progress(const std::string& Text, int Position) override {
    fPosition = Position;
    Ask(Text);
  }
  void ResetProgress() override { Progress("", 0); }
  bool CancelRequested() override {
    // The empty text makes this a pure poll: the form handles its events and answers the cancel
    // flag, but keeps its status text, and the repeated position causes no redraw.
    Ask("");
    return fCancel;
  }
  void Log(const std::string& Line) override {
    if (fLog) fLog(Line);
  }
  void SetCoilSetButton(int CoilSet) override { fCoilSet = CoilSet; }
  void SetENHeader(const std::string& Caption) override { fENHeader = Caption; }
  int CoilSetButton() const override { return fCoilSet; }
  std::string ENHeader() const override { return fENHeader; }

 private:
  void Ask(const std::string& Text) {
    if (!fProgress) return;
    bool cancel = false;
    fProgress(Text, fPosition, cancel);
    // The cancel is latched: once one call has answered true, a later false does not take it back.
    // Without a progress procedure it stays false.
    fCancel = fCancel || cancel;
  }

  TProgressOperationProc fProgress;
  std::function<void(const std::string&)> fLog;
  std::unique_ptr<TStreamORBBD> fLoader;
  int fPosition = 0;
  bool fCancel = false;
  int fCoilSet = 0;
  std::string fENHeader;
};

}  // namespace

TTripLoaderFactory MakeTripLoaderFactory(const TViewerSettings& Settings, std::function<void(const std::string&)> Log) {
  // Settings is captured by reference and read at each call, so it must outlive the factory; Log
  // is copied into it.
  return [&Settings, Log](TInfoDB& Trip, const TProgressOperationProc& Progress) -> std::unique_ptr<ITripLoader> {
    return std::make_unique<TAnalysisLoader>(Trip, LoaderSettingsOf(Settings), Progress, Log);
  };
}

std::vector<std::string> TripSummary(const TInfoDB& Trip, ITripLoader& Loader) {
  const TFormatSettings& fs = CommaFormatSettings();  // numbers as the user reads them
  std::vector<std::string> out;
  out.push_back("Поездка: " + Trip.PathFile);
  out.push_back("Сеанс: " + (Trip.SessName.empty() ? std::string("(без маршрута)") : Trip.SessName));
  out.push_back(Format(fs, "Блоков данных: %d", {Loader.DataBlocksCount()}));
  out.push_back(Format(fs, "Рельсовых цепей: %d, объектов маршрута: %d", {Loader.DataCount(),
                                                                        static_cast<int>(Trip.NumObj.size())}));
  out.push_back(Format(fs, "Точек АЛСН: %d, АЛС-ЕН: %d, магнитных: %d / %d, САУТ: %d",
                       {static_cast<int>(Trip.DataPoint.size()), static_cast<int>(Trip.ALSEN.size()),
                        static_cast<int>(Trip.DMPPointsR.size()), static_cast<int>(Trip.DMPPointsL.size()),
                        static_cast<int>(Trip.AllSAUT.size())}));
  out.push_back(Format(fs, "Путь: %.3f .. %.3f км", {Loader.BeginDistance(), Loader.EndDistance()}));
  if (!Trip.XAxis.empty()) {
    // The trip's times count from its start.
    const TDateTime start = Loader.Stream() ? Loader.Stream()->MainSet().StartTime : 0;
    out.push_back("Время: " + FormatDateTime("dd.mm.yyyy hh:nn:ss", start + Trip.XAxis.front().Time) + " .. " +
                  FormatDateTime("hh:nn:ss", start + Trip.XAxis.back().Time));
  }
  // Speed is converted from m/s to km/h: 20 becomes 72.0.
  out.push_back(Format(fs, "Ток АЛСН не более %.2f А, АЛС-ЕН не более %.2f А, скорость не более %.1f км/ч",
                       {Loader.MaxCurrALSN(), Loader.MaxCurrALSEN(), Loader.MaxSpeed() * 3.6}));
  int faults = 0;
  // Counts rail circuits, not failures: a circuit with three failures adds one.
  for (int i = 0; i < static_cast<int>(Trip.NumObj.size()); ++i)
    if (RCHasFailures(Trip, i)) ++faults;
  out.push_back(Format(fs, "РЦ с отступлениями: %d", {faults}));
  out.push_back(Format(fs, "Участков: %d, меток: %d",
                       {static_cast<int>(Trip.Districts.size()), Trip.Markers ? Trip.Markers->MarkersCount() : 0}));
  // What the load passed over or read otherwise, as the load log has it.
  if (Loader.Stream())
    for (const std::string& note : Loader.Stream()->Notes()) out.push_back("Замечание: " + note);
  return out;
}

}  // namespace orb
