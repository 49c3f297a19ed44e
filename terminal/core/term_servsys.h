// The terminal as the service system's queries see it: the settings, the
// journal, the calibration and the latest measured values of the running
// capture, read on the loop thread while the server's thread waits.
#pragma once

#include <functional>

#include "links/svc_conn.h"

namespace orb {

class TTerminalEngine;
class TALSNProcessing;
class TTonalDetector;
class TSAUT;

class TTermServSysHost : public IServSysHost {
 public:
  // The processing objects of the running capture (any may be null).
  struct TLive {
    std::function<TALSNProcessing*()> ALSN;
    std::function<TTonalDetector*()> Tonal;
    std::function<TSAUT*()> SAUT;
    // The coefficients of a measurement were written to the settings.
    std::function<void(TServSysMeasurement)> Applied;
  };
  TTermServSysHost(TTerminalEngine& Engine, TLive Live);

  // Answers a query frame.
  void Query(TRawFrame& IoFrame);

  bool Capturing() const override;
  TServSysModes Modes() const override;
  void ServSysCommandInProtocol(std::uint32_t Query) override;
  void ServSysRepeatsInProtocol(std::uint32_t Query, std::uint64_t Times) override;
  void ExceptToProtocol(TProtocolExceptSource PES, TProtocolExceptType PET, const std::string& ExcStr1,
                        const std::string& ExcStr2) override;
  TServSysCalibration& Calibration() override;
  void NewCalibration(int Index, double Value) override;
  void CalibrationApplied(TServSysMeasurement Measurement) override;
  void CopySettingsToTrip() override;
  bool SwitchALSNCarrier(int Hz) override;
  void SetSourceSignalSO(TSourceSignal Source) override;
  TServSysALSN LatestALSN() override;
  TServSysALSEN LatestALSEN() override;
  TServSysTRC LatestTRC(int Carrier) override;
  TServSysSAUT LatestSAUT() override;
  TServSysBlockInfo BlockInfo() override;

 private:
  TTerminalEngine& engine_;
  TLive live_;
  TServSysCalibration calibration_{};
};

}  // namespace orb
