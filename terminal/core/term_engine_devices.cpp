// The terminal engine's devices: the push-button box polled by the frame
// loop, the service-system server, and the raw SAUT signal files of a
// capture.
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "branches/branch_lines.h"
#include "branches/branch_lines_catalogue.h"
#include "links/orb_raw_files.h"
#include "processing/alsn.h"
#include "processing/rail_wagon.h"
#include "processing/saut_process_files.h"
#include "processing/tonal.h"
#include "terminal/core/term_engine.h"
#include "terminal/core/term_servsys.h"

namespace orb {

namespace {

// One signal's numbered raw files as the SAUT processing writes them.
template <class Files>
class TRawSAUTSet : public ISAUTRawFileSet {
 public:
  TRawSAUTSet(const std::string& TripDir, const TGUID& GUID, double Factor) : files_(TripDir, GUID, Factor) {}
  void NewFragment(const std::string& FragmentName) override { files_.NewFragment(FragmentName); }
  void AddBlock(std::span<const std::int32_t> Data) override {
    if constexpr (std::is_base_of_v<TORBDWRawFiles, Files>) files_.AddBlock(Data);
    else throw Exception("32-битный блок для 16-битного файла Raw-САУТ");
  }
  void AddBlock(std::span<const std::int16_t> Data) override {
    if constexpr (std::is_base_of_v<TORBSmallRawFiles, Files>) files_.AddBlock(Data);
    else throw Exception("16-битный блок для 32-битного файла Raw-САУТ");
  }

 private:
  Files files_;
};

std::unique_ptr<ISAUTRawFileSet> MakeRawSAUTSet(TSAUTRawSignal Signal, const std::string& Dir, const TGUID& G,
                                                double F) {
  switch (Signal) {
    case TSAUTRawSignal::DP: return std::make_unique<TRawSAUTSet<TORBDPRawFiles>>(Dir, G, F);
    case TSAUTRawSignal::Inf0: return std::make_unique<TRawSAUTSet<TORBInf0RawFiles>>(Dir, G, F);
    case TSAUTRawSignal::Saut13: return std::make_unique<TRawSAUTSet<TSaut13RawFiles>>(Dir, G, F);
    case TSAUTRawSignal::Saut19: return std::make_unique<TRawSAUTSet<TSaut19RawFiles>>(Dir, G, F);
    case TSAUTRawSignal::Saut23: return std::make_unique<TRawSAUTSet<TSaut23RawFiles>>(Dir, G, F);
    case TSAUTRawSignal::Saut27: return std::make_unique<TRawSAUTSet<TSaut27RawFiles>>(Dir, G, F);
    case TSAUTRawSignal::Saut31: return std::make_unique<TRawSAUTSet<TSaut31RawFiles>>(Dir, G, F);
    case TSAUTRawSignal::SautCd: return std::make_unique<TRawSAUTSet<TSautCdRawFiles>>(Dir, G, F);
  }
  return nullptr;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional); false for
// any other text.
bool GUIDOfText(const std::string& Text, TGUID& G) {
  unsigned d1 = 0, d2 = 0, d3 = 0, b[8] = {};
  const char* s = Text.c_str();
  if (*s == '{') ++s;
  int n = 0;
  if (std::sscanf(s, "%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x%n", &d1, &d2, &d3, &b[0], &b[1], &b[2], &b[3], &b[4],
                  &b[5], &b[6], &b[7], &n) != 11 ||
      n != 36)
    return false;
  G.D1 = d1;
  G.D2 = static_cast<std::uint16_t>(d2);
  G.D3 = static_cast<std::uint16_t>(d3);
  for (int i = 0; i < 8; ++i) G.D4[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(b[i]);
  return true;
}

}  // namespace

void TTerminalEngine::StartDevices(const std::string& ButtonBoxDevice, int ServSysPort) {
  StopDevices();
  buttonBoxDevice_ = ButtonBoxDevice;
  TButtonBoxSettings box = ButtonBoxSettingsFrom(Sets(), Modes());
  // A box device given is in use for this run; the settings keep their own choice.
  box.UsedPDV = ButtonBoxInUse();
  box.DevicePath = ButtonBoxDevice;
  buttonBox_ = OpenButtonBox(box);
  if (buttonBox_ && buttonBox_->ComHandle() < 0) {
    journal_->ExceptToProtocol(pesOption, petException, "открытии порта ПДВ",
                               "Не удалось открыть порт " + buttonBox_->Name() + ": " +
                                   std::strerror(buttonBox_->Error()));
    buttonBox_.reset();
  }

  TTermServSysHost::TLive live;
  live.ALSN = [this] { return alsn_.get(); };
  live.Tonal = [this] { return tonal_.get(); };
  live.SAUT = [this] { return saut_->Processing().Initialized() ? saut_.get() : nullptr; };
  live.Applied = [this](TServSysMeasurement m) {
    switch (m) {
      case ssmALSN: settings_->SaveALSNKoefs(); break;
      case ssmALS_EN: settings_->SaveALSENKoefs(); break;
      case ssmTRC:
      case ssmSAUT: settings_->SaveSets(); break;
      default:
        CopyIntoTrip(config_.IniFile.string());
        CopyCalibrateFile();
    }
  };
  servSysHost_ = std::make_unique<TTermServSysHost>(*this, std::move(live));
  TServSysSettings ss = ServSysSettingsFrom(Modes());
  if (ServSysPort >= 0) ss.Port = ServSysPort;
  std::string why;
  servSysFailure_.clear();
  try {
    if (!StartServSystem(
            dispatcher_, ss, servSys_, [this](TServSysThread&, TRawFrame& frame) { servSysHost_->Query(frame); },
            journal_->ExceptSink(), &why))
      servSysFailure_ = why.empty() ? std::string("порт ") + std::to_string(ss.Port) : why;
  } catch (const std::exception& e) {
    servSysFailure_ = e.what();
  }
  if (!servSysFailure_.empty()) journal_->ExceptToProtocol(pesSS, petException, "запуске сервера СО", servSysFailure_);
  KeepAddressInUse();
}

void TTerminalEngine::KeepAddressInUse() {
  if (host_) {
    Modes().IP = host_->IP();
    Modes().Port = host_->Port();
  }
  if (servSys_) Modes().PortSS = servSys_->Port();
}

void TTerminalEngine::StopDevices() {
  StopServSystem(servSys_);
  buttonBox_.reset();
}

void TTerminalEngine::PollButtonBoxStep() {
  if (!buttonBox_ || !ButtonBoxInUse()) return;
  try {
    PollButtonBox(*buttonBox_, [this] { GoToNearestKM(); }, [this] { MarkBound(); });
  } catch (...) {
    // The box is dropped at its first failure: no poll until the next start.
    buttonBox_.reset();
    throw;
  }
}

void TTerminalEngine::CreateRawSAUTFiles() {
  if (!saut_->RecSAUTRaw()) return;
  TBranchLine* branch = branches_->CurrentBranch();
  if (!branch) return;
  TGUID guid;
  if (!GUIDOfText(branch->SessionParams().SnGUID, guid)) guid = NewTripGUID();
  const std::string dir = recorder_.TripDir();
  saut_->CreateSAUTRawFiles(
      [dir, guid](TSAUTRawSignal s, double f) { return MakeRawSAUTSet(s, dir, guid, f); });
}

void TTerminalEngine::WriteRawSAUTBlock() {
  if (!saut_->RawFilesOpen()) return;
  saut_->CopySAUTSamples(frame_->dsp_data.dsp_disp);
  const auto code = saut_->Samples16();
  if (code.empty()) return;
  saut_->WriteSAUTRawBlock(*frame_, code, static_cast<int>(code.size()) - 1);
}

void TTerminalEngine::PathJump(int Kind, std::int64_t BeginCount, std::int64_t EndCount, float Jump) {
  journal_->JampDistToProtocol(static_cast<std::uint8_t>(Kind), BeginCount, EndCount, Jump);
  Notify([&](IEngineObserver& o) { o.OnPathJump(Kind, BeginCount, EndCount); });
}

}  // namespace orb
