// The host frame as the terminal decodes it: the synchronisation unit's part
// (path counts, ДМП points and their counter, speed period, state) and the
// signal processor's saved part go through the car's position model and into
// a recording block, frame after frame.
#include <algorithm>
#include <cstring>
#include <memory>

#include "fuzz/fuzz_support.h"
#include "links/orb_file_writer.h"
#include "processing/rail_wagon.h"

namespace {

class Route : public orb::IRouteDrawer {
 public:
  double distance = 10;
  double Distance() const override { return distance; }
  void SetDistance(double v) override { distance = v; }
  double Ordin() const override { return 100 + distance; }
  double DistanceToOrdin(double d) const override { return 100 + d; }
  std::int32_t DirectOfMotion() const override { return 1; }
  void SetTravelDistanceAndSamples(double TravelDist, std::int64_t, std::int64_t, std::int32_t) override {
    distance = 10 + TravelDist;
  }
  std::string OrdinString(std::uint8_t) const override { return {}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static auto frame = std::make_unique<orb::t_host2term>();
  static auto block = std::make_unique<orb::TORBDataBlock>();
  // The input fills the synchronisation part, then the saved part, of up to
  // three frames in turn.
  constexpr std::size_t kSyn = sizeof(orb::t_syn2host);
  constexpr std::size_t kSave = sizeof(orb::t_dsp2term_save);
  Route route;
  orb::TRailWagon wagon;
  wagon.SetRoute(&route);
  wagon.OnJumpWay = [](std::int64_t, std::int64_t, float) {};
  wagon.OnJumpSpeed = [](std::int64_t, std::int64_t, float) {};
  std::size_t at = 0;
  for (int k = 0; k < 3 && at < size; ++k) {
    std::memset(frame.get(), 0, sizeof *frame);
    const std::size_t syn = std::min(kSyn, size - at);
    std::memcpy(&frame->syn_data, data + at, syn);
    at += syn;
    const std::size_t save = std::min(kSave, size - at);
    std::memcpy(&frame->dsp_data.dsp_save, data + at, save);
    at += save;
    if (k == 0) wagon.CalculateDistanceKoeff();
    orb::fuzz::Run([&] { wagon.PutData(*frame); });
    orb::fuzz::Run([&] { orb::HostFrameToDataBlock(*frame, "метка", *block); });
  }
  return 0;
}
