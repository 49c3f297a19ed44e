// The SAUT processing on a test car, writing into a trip folder and driven on
// the caller's thread by a manual dispatcher: the frame loop of the SAUT tab
// tests and benchmarks.
#pragma once

#include <string>
#include <utility>

#include "platform/dispatcher.h"
#include "processing/frame_records.h"
#include "processing/rail_wagon.h"
#include "processing/saut_process_files.h"
#include "processing/tests/detector_support.h"

namespace orb::testing {

struct SautOnCar {
  // The car takes Sets and Modes and starts afresh; the processing writes
  // into Dir (its program folder too).
  SautOnCar(TSetsView& Sets, TModesView& Modes, const std::string& Dir) : saut(Sets, Modes) {
    ApplySettingsToWagon(car.wagon, Sets, Modes);
    car.wagon.Reset();
    saut.SetRailWagon(&car.wagon);
    saut.SetTripDir(Dir);
    saut.ProgramDir = Dir;
  }

  // The processing started; its messages reach OnMessage on the dispatcher.
  void Start(TSAUTMessageEvent OnMessage) { saut.InitSAUTProcessing(&dispatcher, std::move(OnMessage)); }
  // A frame through the car and the processing, and what it posted.
  void Frame(const t_host2term& F) {
    car.wagon.PutData(F.dsp_data.dsp_save, F.syn_data, F.geo_data);
    saut.ProcessSAUTFrame(F);
    dispatcher.Pump();
  }
  // The processing's queue worked off and the processing ended.
  void Finish() {
    saut.Processing().WaitProcessed();
    dispatcher.Pump();
    saut.SAUTDone();
  }

  test::Car car{1.0};
  TSAUT saut;
  ManualDispatcher dispatcher;
};

}  // namespace orb::testing
