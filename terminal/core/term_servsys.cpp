/*
 * Answers service queries by lending the engine's settings, journal and latest measured values to
 * OnServSysQuery, which calls back into this host. Each query starts with a fresh copy of the
 * coefficients, while changed ones are written straight to the settings and then applied. The
 * processing objects are asked for at each call and not kept, since they may be absent.
 */
#include "terminal/core/term_servsys.h"

#include <algorithm>
#include <cstring>

#include "processing/alsn.h"
#include "processing/saut_process_files.h"
#include "processing/tonal.h"
#include "terminal/core/dialog_frequency.h"
#include "terminal/core/dialog_options.h"
#include "terminal/core/term_engine.h"

namespace orb {

TTermServSysHost::TTermServSysHost(TTerminalEngine& Engine, TLive Live) : engine_(Engine), live_(std::move(Live)) {}

void TTermServSysHost::Query(TRawFrame& IoFrame) {
  // The queries read and change the settings' coefficients through a copy
  // taken now: the settings are the only store.
  const TSets& s = engine_.Sets();
  // The byte counts come from the copy, so each array must keep the same element type and layout
  // in TSets and in TServSysCalibration.
  std::memcpy(calibration_.KoefALSN, s.KoefALSN, sizeof calibration_.KoefALSN);
  std::memcpy(calibration_.KoefALS_EN, s.KoefALS_EN, sizeof calibration_.KoefALS_EN);
  std::memcpy(calibration_.Koef_TRC, s.Koef_TRC, sizeof calibration_.Koef_TRC);
  std::memcpy(calibration_.Koef_SAUT, s.Koef_SAUT, sizeof calibration_.Koef_SAUT);
  OnServSysQuery(*this, IoFrame);
}

bool TTermServSysHost::Capturing() const { return engine_.Capturing(); }

TServSysModes TTermServSysHost::Modes() const {
  const TModes& m = const_cast<TTerminalEngine&>(engine_).Modes();
  const TSets& s = const_cast<TTerminalEngine&>(engine_).Sets();
  TServSysModes r;
  r.ALSN = m.ALSN;
  r.ALS_EN = m.ALS_EN;
  r.TRC = m.TRC;
  r.SAUT = m.SAUT;
  r.Work_Ch = s.Work_Ch;
  r.SelectHz = s.SelectHz;
  r.TypeWagon = m.TypeWagon;
  return r;
}

void TTermServSysHost::ServSysCommandInProtocol(std::uint32_t Query) {
  engine_.Journal().ServSysCommandInProtocol(static_cast<std::int32_t>(Query));
}

void TTermServSysHost::ServSysRepeatsInProtocol(std::uint32_t Query, std::uint64_t Times) {
  engine_.Journal().ServSysRepeatsInProtocol(static_cast<std::int32_t>(Query), Times);
}

void TTermServSysHost::ExceptToProtocol(TProtocolExceptSource PES, TProtocolExceptType PET, const std::string& ExcStr1,
                                        const std::string& ExcStr2) {
  engine_.Journal().ExceptToProtocol(PES, PET, ExcStr1, ExcStr2);
}

// Hands out the copy made by Query; a value changed only there is lost at the next query unless
// NewCalibration stores it.
TServSysCalibration& TTermServSysHost::Calibration() { return calibration_; }

// Index runs through the four coefficient tables in a row: 0-2 ALSN, 3 ALS-EN, 4-11 TRC, 12-16
// SAUT. Index 14 on channel 1 thus sets Koef_SAUT[1][2]. From 17 on nothing is stored and the
// engine is not told. A Work_Ch above 1 counts as channel 0.
void TTermServSysHost::NewCalibration(int Index, double Value) {
  TSets& s = engine_.Sets();
  const std::uint8_t c = s.Work_Ch > 1 ? 0 : s.Work_Ch;
  if (Index < 3) s.KoefALSN[c][Index] = Value;
  else if (Index == 3) s.KoefALS_EN[c] = Value;
  else if (Index < 12) s.Koef_TRC[c][Index - 4] = Value;
  else if (Index < 17) s.Koef_SAUT[c][Index - 12] = Value;
  else return;
  engine_.GetNewCalibrate(clbrsrcSOORB, c, static_cast<std::uint8_t>(Index));
}

// Brings stored coefficients into use. Only TRC and SAUT need a step here; the callback comes
// last, for every measurement, so it finds the settings already applied.
void TTermServSysHost::CalibrationApplied(TServSysMeasurement Measurement) {
  TSets& s = engine_.Sets();
  if (Measurement == ssmTRC) ApplyTRCKoeffs(live_.Tonal ? live_.Tonal() : nullptr, s);
  if (Measurement == ssmSAUT) {
    engine_.ApplySAUTSettings();
    SetCalculateHoldSAUT(s, engine_.Modes().TypeWagon == 2 ? 0 : (s.Work_Ch > 1 ? 0 : s.Work_Ch));
  }
  if (live_.Applied) live_.Applied(Measurement);
}

// Uses the same callback with 0xFF in place of a measurement, so the callback has to tell this
// value from the real ones.
void TTermServSysHost::CopySettingsToTrip() {
  if (live_.Applied) live_.Applied(static_cast<TServSysMeasurement>(0xFF));
}

// A frequency that SetSelectHz refuses leaves by the first line, without a journal entry.
bool TTermServSysHost::SwitchALSNCarrier(int Hz) {
  if (!SetSelectHz(engine_.Sets(), Hz)) return false;
  // As the frequency dialog's: the block, the settings file, the limit lines.
  engine_.AfterChangeFreqALSN();
  // CatalogueObjectChanged passes 2 for a frequency taken from the database; 3 keeps this change
  // distinct from it.
  engine_.Journal().ChangeFreqALSN(3);
  return true;
}

void TTermServSysHost::SetSourceSignalSO(TSourceSignal Source) {
  engine_.Modes().SourceSignalSO = Source;
  // The journal gets the value plus one: source 0 is entered as 1.
  engine_.Journal().ChangeSourceSignal(static_cast<std::uint32_t>(Source) + 1);
}

TServSysALSN TTermServSysHost::LatestALSN() {
  TServSysALSN r;
  const TALSNProcessing* a = live_.ALSN ? live_.ALSN() : nullptr;
  if (!a) return r;
  const TALSNDecodedCode& c = a->LatestCode();
  r.Current = c.Curr;
  r.Frequency = a->MeasuredFrequency();
  r.Code = c.Code;
  // Bounded by both array sizes, so a change of kALSNPulses cannot run past the six places of the
  // answer.
  for (int i = 0; i < 6 && i < kALSNPulses; ++i) {
    r.Times[i] = static_cast<float>(c.TP[i]);
    r.Amplitudes[i] = static_cast<float>(c.TA[i]);
  }
  return r;
}

TServSysALSEN TTermServSysHost::LatestALSEN() {
  TServSysALSEN r;
  const TALSNProcessing* a = live_.ALSN ? live_.ALSN() : nullptr;
  if (!a) return r;
  r.Current = a->ALSENCode().Current;
  r.Code = a->ALSENCode().Code;
  return r;
}

// Unlike the other readings, a missing detector raises an exception here instead of giving a
// default answer. Carrier must be a value of TTonalFreq.
TServSysTRC TTermServSysHost::LatestTRC(int Carrier) {
  TTonalDetector* t = live_.Tonal ? live_.Tonal() : nullptr;
  if (!t) throw Exception("ТРЦ не измеряются");
  const TLinkTRC l = t->GetTRC(static_cast<TTonalFreq>(Carrier)).LastTRC();
  return {l.Params.Curr, l.Params.Freq_Real, l.Params.Freq_Mod_Real};
}

TServSysSAUT TTermServSysHost::LatestSAUT() {
  TServSysSAUT r;
  TSAUT* s = live_.SAUT ? live_.SAUT() : nullptr;
  if (!s) return r;
  const TSAUTOutInf& p = s->Out().SAUTInf;
  r.F13 = p.F13;
  r.F19 = p.F19;
  r.F23 = p.F23;
  r.F27 = p.F27;
  r.F31 = p.F31;
  r.OneShl = p.OneShl;
  r.Len1 = p.Len1;
  r.Len2 = p.Len2;
  r.Delta = p.Delta;
  r.I1 = p.I1;
  r.I2 = p.I2;
  r.TypeSAUT = p.Code.TypeSAUT;
  r.Block[0] = p.Code.Block[0];
  r.Block[1] = p.Code.Block[1];
  r.Vnesh = p.Vnesh;
  r.Vnutr = p.Vnutr;
  return r;
}

TServSysBlockInfo TTermServSysHost::BlockInfo() {
  const TSets& s = engine_.Sets();
  return {s.ORB_MNum, s.ORBType, s.TypeKSKP};
}

}  // namespace orb
