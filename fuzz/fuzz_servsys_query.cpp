// The service-system query frame: any 200 bytes a client may send, run by
// the query handler against a terminal that answers every question.
#include <algorithm>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "links/svc_conn.h"

namespace {

class Terminal : public orb::IServSysHost {
 public:
  orb::TServSysCalibration calibration{};
  int carrier = 50;
  bool Capturing() const override { return true; }
  orb::TServSysModes Modes() const override {
    orb::TServSysModes m;
    m.SelectHz = static_cast<std::uint8_t>(carrier);
    return m;
  }
  void ServSysCommandInProtocol(std::uint32_t) override {}
  void ExceptToProtocol(orb::TProtocolExceptSource, orb::TProtocolExceptType, const std::string&,
                        const std::string&) override {}
  orb::TServSysCalibration& Calibration() override { return calibration; }
  void NewCalibration(int, double) override {}
  void CalibrationApplied(orb::TServSysMeasurement) override {}
  void CopySettingsToTrip() override {}
  bool SwitchALSNCarrier(int Hz) override {
    carrier = Hz;
    return true;
  }
  void SetSourceSignalSO(orb::TSourceSignal) override {}
  orb::TServSysALSN LatestALSN() override { return {}; }
  orb::TServSysALSEN LatestALSEN() override { return {}; }
  orb::TServSysTRC LatestTRC(int Carrier) override {
    if (Carrier == 7) throw orb::EListIndexError("no track circuit");
    return {};
  }
  orb::TServSysSAUT LatestSAUT() override {
    orb::TServSysSAUT s;
    s.OneShl = (carrier & 1) != 0;
    s.Vnesh = static_cast<std::uint32_t>(carrier);
    s.Vnutr = 19;
    return s;
  }
  orb::TServSysBlockInfo BlockInfo() override { return {"123456789", 1, 2}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The input is a run of frames as one client sends them (whole frames
  // only: the server hands the handler nothing else).
  Terminal terminal;
  for (std::size_t at = 0; at < size; at += sizeof(orb::TRawFrame)) {
    orb::TRawFrame frame{};
    std::memcpy(&frame, data + at, std::min(sizeof frame, size - at));
    orb::fuzz::Run([&] { orb::OnServSysQuery(terminal, frame); });
  }
  return 0;
}
