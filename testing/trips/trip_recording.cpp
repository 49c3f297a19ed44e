/*
 * Draws the run from the synthesizer frame by frame and writes each frame as one data block into
 * the current recording file. The settings block is filled once from the scenario and repeated at
 * the start of each file. Frame numbers count over the whole run, not per file, and they place the
 * file breaks, markers and start times.
 */
#include "testing/trips/trip_recording.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "links/orb_file.h"
#include "links/orb_file_writer.h"
#include "platform/format.h"
#include "testing/signals/frame_synth.h"

namespace orb::testing {

RecordedTrip RecordSyntheticTrip(const signals::Scenario& sc, const std::string& Folder,
                                 const TripRecordingOptions& o) {
  std::filesystem::create_directories(Folder);
  signals::SynthOptions so;
  so.Seed = o.Seed;
  signals::FrameSynthesizer synth(sc, so);
  // Zero is a valid count: it records no blocks and opens no file.
  const std::int64_t frames = o.Frames >= 0 ? o.Frames : sc.FrameCount();
  // A zero time means unset, first in the options and then in the scenario's GPS; the fixed date
  // comes last.
  const TDateTime start = o.Start != 0 ? o.Start : (sc.GPS.Start != 0 ? sc.GPS.Start : EncodeDateTime(2025, 1, 15, 10, 0, 0, 0));

  TSetBlockValues v;
  v.TypeWagon = sc.Car.Kind == signals::CarKind::Road ? 2 : 1;
  v.DiametrWheel = static_cast<float>(sc.Car.WheelDiameter);
  v.NumImpSyn = sc.Car.NumImpSyn();
  for (int k = 0; k < kCoils; ++k) {
    for (int i = 0; i < 3; ++i) v.KoefALSN[k][i] = sc.Calib.KoefALSN[k][i];
    v.KoefALS_EN[k] = sc.Calib.KoefALSEN[k];
    for (int i = 0; i < kTonalCarriers; ++i) v.Koef_TRC[k][i] = sc.Calib.KoefTRC[k][i];
  }
  v.KoefDMP = 0.0024420025f;
  v.Offset_KPI = static_cast<float>(sc.Car.OffsetKPI / 1000.0);
  v.StartOrdinate = static_cast<float>(o.StartOrdinate);
  v.ResolutionRoad = static_cast<float>(sc.Car.ResolutionRoad);
  v.Work_Ch = o.WorkChannel;
  TORBSetBlock setBlock;
  FillSettingsBlock(v, setBlock);

  TORBFiles files(Folder, true);
  RecordedTrip out;
  auto frame = std::make_unique<t_host2term>();
  auto block = std::make_unique<TORBDataBlock>();
  const std::string ext = o.ShortBlocks ? ".orb0" : ".orb";
  for (std::int64_t n = 0; n < frames; ++n) {
    // Must come before the file is opened, since the header takes its version from this frame and
    // its ordinate from the synthesizer's position.
    synth.Next(*frame);
    const bool first = n == 0;
    // Frame 0 opens a file in any case, so listing 0 in NewFileAt adds none. Numbers at or past
    // the frame count are never reached.
    if (first || std::find(o.NewFileAt.begin(), o.NewFileAt.end(), n) != o.NewFileAt.end()) {
      const double km = o.StartOrdinate + synth.Truth().Position[0] / 1000.0;
      TORBHeaderBlock h;
      h.Signature = o.ShortBlocks ? kORBShortSignature : kORBFullSignature;
      h.DspVers = frame->dsp_data.version;
      h.TermVers = o.TermVers;
      h.StartOrdin = km;
      TORBExtraHeaderBlock x;
      x.SetTypeLocomotiveText("ВЛ80");
      x.NumTrain = 1234;
      const std::string name =
          FormatPoint("trip %.3d (%.3f км)", {static_cast<int>(out.Files.size()), km}) + ext;
      files.NewFile(name, h, x, start + DataBlockNumberToTime(n));
      files.AddSetBlock(setBlock);
      // Added after the name was built from the list's size, so file numbers begin at 000.
      out.Files.push_back(name);
    }
    std::string marker;
    for (const auto& [at, text] : o.Markers) {
      // When two markers name the same frame, the later one in the list wins.
      if (at == n) marker = text;
    }
    HostFrameToDataBlock(*frame, marker, *block);
    files.AddDataBlock(*block);
    out.EndCounts.push_back(frame->dsp_data.dsp_save.Imp_DP[kSubSamples - 1]);
    ++out.Blocks;
  }
  return out;
}

}  // namespace orb::testing
