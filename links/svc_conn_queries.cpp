// The queries of the service system, run on the main thread. Answer values are
// written at their frame offsets over the received bytes; the rest of the
// frame goes back as it came.
#include <cmath>
#include <cstring>
#include <vector>

#include "links/svc_conn.h"
#include "platform/binary.h"
#include "platform/cp1251.h"
#include "platform/format.h"

namespace orb {

namespace {

// A query that cannot be answered: the text goes into the journal.
class EQueryFailed : public Exception {
 public:
  using Exception::Exception;
};

// A view over the received frame itself, not a copy: arguments are read and answers written in the
// same memory, so an answer replaces the argument that stood at its offset. Offsets count bytes
// from the start of the frame. The frame must outlive the Answer.
class Answer {
 public:
  explicit Answer(TRawFrame& f) : bytes_(reinterpret_cast<std::uint8_t*>(&f), sizeof(f)) {}
  void F32(std::size_t off, float v) { PutLE<float>(bytes_, off, v); }
  void F64(std::size_t off, double v) { PutLE<double>(bytes_, off, v); }
  void I32(std::size_t off, std::int32_t v) { PutLE<std::int32_t>(bytes_, off, v); }
  void U32(std::size_t off, std::uint32_t v) { PutLE<std::uint32_t>(bytes_, off, v); }
  // The span does not check the index, so the offset must stay below the size of the frame.
  void U8(std::size_t off, std::uint8_t v) { bytes_[off] = v; }
  std::int32_t ArgI32(std::size_t off) const { return GetLE<std::int32_t>(bytes_, off); }
  double ArgF64(std::size_t off) const { return GetLE<double>(bytes_, off); }

 private:
  std::span<std::uint8_t> bytes_;
};

// The nominal frequency (Hz) of a SAUT carrier given in kHz; 0 for others.
float SAUTCarrierHz(std::uint32_t kHz) {
  switch (kHz) {
    case 13: return 13060.0f;
    case 19: return 19622.0f;
    case 23: return 23256.0f;
    case 27: return 27000.0f;
    case 31: return 30978.0f;
    default: return 0.0f;
  }
}

// Gives the first index into the calibration arrays. A channel above 1 throws, and OnServSysQuery
// turns that into kSSFailed with the text in the journal.
int WorkChannel(const TServSysModes& m) {
  if (m.Work_Ch > 1) throw ERangeError("Working channel " + std::to_string(m.Work_Ch) + " is out of range 0..1");
  return m.Work_Ch;
}

std::int32_t QueryPing(IServSysHost& host, Answer& a) {
  TServSysModes m = host.Modes();
  // Bit 30 is set whatever the modes are, so the answer is not zero even with no measurement
  // selected. ALSN together with TRC gives 0x40000005.
  std::int32_t v = 0x40000000;
  if (m.ALSN) v |= 1;
  if (m.ALS_EN) v |= 2;
  if (m.TRC) v |= 4;
  if (m.SAUT) v |= 8;
  a.I32(12, v);
  return kSSDone;
}

std::int32_t QueryControl(IServSysHost& host, Answer& a) {
  TServSysModes m = host.Modes();
  std::int32_t code = a.ArgI32(12);
  // The code is checked before it is multiplied, so 1, 2 and 3 are the accepted values and ask for
  // 25, 50 and 75 Hz.
  if (!m.ALSN || code < 1 || code > 3) return kSSNotPossible;
  const int hz = code * 25;
  // Asking for the carrier already in use succeeds without another switch.
  if (hz != m.SelectHz) host.SwitchALSNCarrier(hz);
  return kSSDone;
}

std::int32_t QuerySetSource(IServSysHost& host, Answer& a) {
  std::int32_t v = a.ArgI32(12);
  if (v != 1 && v != 2) {
    throw EQueryFailed(Format("от СО получен неизвестный тип среды распространения сигнала! (значение %1D)", {v}));
  }
  host.SetSourceSignalSO(v == 1 ? ssRels : ssTail);
  return kSSDone;
}

std::int32_t QueryGetCalibr(IServSysHost& host, Answer& a) {
  const int c = WorkChannel(host.Modes());
  const TServSysCalibration& k = host.Calibration();
  // The 17 doubles fill offsets 12 to 147 without gaps: three from 12, one at 36, eight from 44,
  // five from 108. QuerySetCalibr reads the same layout, so the two must change together.
  for (int i = 0; i < 3; ++i) a.F64(12 + 8 * i, k.KoefALSN[c][i]);
  a.F64(36, k.KoefALS_EN[c]);
  for (int i = 0; i < 8; ++i) a.F64(44 + 8 * i, k.Koef_TRC[c][i]);
  for (int i = 0; i < 5; ++i) a.F64(108 + 8 * i, k.Koef_SAUT[c][i]);
  return kSSDone;
}

// Works in two passes: look collects the wanted changes and throws on a bad one, then apply stores
// them. A rejected frame therefore leaves the calibration as it was.
std::int32_t QuerySetCalibr(IServSysHost& host, Answer& a) {
  const TServSysModes m = host.Modes();
  const int c = WorkChannel(m);
  // Every received value must be a number before anything changes.
  for (std::size_t off = 12; off < 148; off += 8) {
    // The check includes the values of measurements that are not selected: one NaN in an unused
    // place rejects the whole frame.
    if (!std::isfinite(a.ArgF64(off))) throw EQueryFailed("от СО получен недопустимый калибровочный коэффициент!");
  }
  TServSysCalibration& k = host.Calibration();
  // The coefficients of the selected measurements that the frame changes,
  // each within the calibration's range, before any of them is taken.
  struct Change {
    // Points into the host's calibration, which must stay in place until apply has run.
    double* Coefficient;
    double Value;
    // Numbers the coefficients across all measurements: 0 to 2 ALSN, 3 ALS_EN, 4 to 11 TRC, 12 to
    // 16 SAUT. CalibrationInRange chooses its limits by this number.
    int Index;
  };
  std::vector<Change> changes;
  auto look = [&](double& coefficient, std::size_t off, int index) {
    const double received = a.ArgF64(off);
    // A coefficient that comes back within 1e-9 of the stored one is no change: it is neither
    // checked against the range nor reported to the host.
    if (std::fabs(coefficient - received) <= 1e-9) return;
    if (!CalibrationInRange(received, index))
      throw EQueryFailed("от СО получен калибровочный коэффициент вне допуска!");
    changes.push_back({&coefficient, received, index});
  };
  if (m.ALSN)
    for (int i = 0; i < 3; ++i) look(k.KoefALSN[c][i], 12 + 8 * i, i);
  if (m.ALS_EN) look(k.KoefALS_EN[c], 36, 3);
  if (m.TRC)
    for (int i = 0; i < 8; ++i) look(k.Koef_TRC[c][i], 44 + 8 * i, 4 + i);
  if (m.SAUT)
    for (int i = 0; i < 5; ++i) look(k.Koef_SAUT[c][i], 108 + 8 * i, 12 + i);
  auto apply = [&](int from, int to, TServSysMeasurement measurement) {
    for (const Change& ch : changes) {
      if (ch.Index < from || ch.Index > to) continue;
      *ch.Coefficient = ch.Value;
      host.NewCalibration(ch.Index, ch.Value);
    }
    // Called for a selected measurement even when none of its coefficients changed.
    host.CalibrationApplied(measurement);
  };
  if (m.ALSN) apply(0, 2, ssmALSN);
  if (m.ALS_EN) apply(3, 3, ssmALS_EN);
  if (m.TRC) apply(4, 11, ssmTRC);
  if (m.SAUT) apply(12, 16, ssmSAUT);
  // Comes after the last apply, so the settings are copied with all the new coefficients in them.
  host.CopySettingsToTrip();
  return kSSDone;
}

std::int32_t QueryGetALSN(IServSysHost& host, Answer& a) {
  TServSysALSN v = host.LatestALSN();
  a.F32(12, v.Current);
  a.F32(16, v.Frequency);
  a.I32(20, v.Code);
  // The float divisor keeps the fraction: a time of 350 goes out as 0.35.
  for (int i = 0; i < 6; ++i) a.F32(24 + 4 * i, v.Times[i] / 1000.0f);
  for (int i = 0; i < 6; ++i) a.F32(48 + 4 * i, v.Amplitudes[i]);
  return kSSDone;
}

std::int32_t QueryGetALSEN(IServSysHost& host, Answer& a) {
  TServSysALSEN v = host.LatestALSEN();
  a.F32(12, v.Current);
  a.I32(16, v.Code);
  a.F32(20, 174.38f);
  return kSSDone;
}

std::int32_t QueryGetTRC(IServSysHost& host, Answer& a) {
  for (int i = 0; i < 8; ++i) {
    // Three arrays of eight floats lie one after the other, so channel 2 is written at offsets 20,
    // 52 and 84.
    TServSysTRC t = host.LatestTRC(i);
    a.F32(12 + 4 * i, t.Curr);
    a.F32(44 + 4 * i, t.Freq_Real);
    a.F32(76 + 4 * i, t.Freq_Mod_Real);
  }
  return kSSDone;
}

std::int32_t QueryGetSAUT(IServSysHost& host, Answer& a) {
  TServSysSAUT p = host.LatestSAUT();
  a.U32(12, p.TypeSAUT);
  if (p.TypeSAUT == 1) a.U32(44, p.Block[0]);
  if (p.TypeSAUT == 2) {
    a.U32(44, p.Block[0]);
    a.U32(48, p.Block[1]);
  }
  if (!p.OneShl) {
    float outer = SAUTCarrierHz(p.Vnesh);
    float inner = SAUTCarrierHz(p.Vnutr);
    // Both carriers are checked before offsets 16 to 40 are written. A kHz value that
    // SAUTCarrierHz does not list gives 0 and fails the query.
    if (outer == 0) throw EQueryFailed("В двойном шлейфе отсутствует внешний шлейф!");
    if (inner == 0) throw EQueryFailed("В двойном шлейфе отсутствует внутренний шлейф!");
    a.F32(24, outer);
    a.F32(28, inner);
    a.F32(16, p.I1);
    a.F32(20, p.I2);
    a.F32(32, p.Len1);
    a.F32(36, p.Len2);
    a.F32(40, p.Delta);
  } else {
    // With several flags set the highest carrier wins: F27 and F19 together give 27000 Hz. With
    // none set the frequency goes out as 0 and the query still succeeds, unlike the double loop.
    std::uint32_t carrier = p.F31 ? 31 : p.F27 ? 27 : p.F23 ? 23 : p.F19 ? 19 : p.F13 ? 13 : 0;
    a.F32(24, SAUTCarrierHz(carrier));
    a.F32(16, p.I1);
    a.F32(32, p.Len1);
  }
  return kSSDone;
}

std::int32_t QueryGetORBType(IServSysHost& host, Answer& a) {
  TServSysBlockInfo info = host.BlockInfo();
  std::string serial = Utf8ToCp1251(Utf8Left(info.ORB_MNum, 6));
  a.U8(12, static_cast<std::uint8_t>(serial.size()));
  // Unused places are zeroed, so no received bytes remain behind a short serial number. The field
  // ends at offset 18 and the next integer follows at 19 without padding.
  for (std::size_t i = 0; i < 6; ++i) a.U8(13 + i, i < serial.size() ? static_cast<std::uint8_t>(serial[i]) : 0);
  a.I32(19, info.ORBType);
  a.I32(23, info.TypeKSKP);
  return kSSDone;
}

}  // namespace

namespace {
// Strips trailing zeros and looks whether 1 is left: 100 passes, 120 stops at 12 and fails, and 0
// fails too.
bool PowerOfTen(std::uint64_t n) {
  while (n >= 10 && n % 10 == 0) n /= 10;
  return n == 1;
}
}  // namespace

// Both limits belong to the range. NaN fails the comparisons and so counts as outside it.
bool CalibrationInRange(double K, int Index) {
  if (Index < 12) return K >= kCalibrationMin && K <= kCalibrationMax;
  return K >= kSAUTCalibrationMin && K <= kSAUTCalibrationMax;
}

void OnServSysQuery(IServSysHost& Host, TRawFrame& IoFrame) {
  // Frames with a foreign signature, and below those that come without a capture, are answered
  // before the counting and leave no trace in the journal.
  if (IoFrame.Signature != kServSysSignature) {
    IoFrame.Result = kSSFailed;
    return;
  }
  if (!Host.Capturing()) {
    IoFrame.Result = kSSNoCapture;
    return;
  }
  // Unknown codes share one count: a sender of random codes adds no lines.
  const std::uint32_t kind = ServSysCommandKnown(IoFrame.Query) ? IoFrame.Query : kUnknownQueryKind;
  // The first query of a kind is journalled, then the 10th, the 100th and so on, which keeps a
  // steadily polling sender from filling the journal.
  const std::uint64_t times = ++Host.QueryTimes[kind];
  if (times == 1)
    Host.ServSysCommandInProtocol(IoFrame.Query);
  else if (PowerOfTen(times))
    Host.ServSysRepeatsInProtocol(IoFrame.Query, times);
  Answer a(IoFrame);
  std::string failure;
  try {
    switch (IoFrame.Query) {
      case QC_PING: IoFrame.Result = QueryPing(Host, a); break;
      case QC_SET_CALIBR: IoFrame.Result = QuerySetCalibr(Host, a); break;
      case QC_CONTROL: IoFrame.Result = QueryControl(Host, a); break;
      case QS_SET_SOURCE_SIGNAL: IoFrame.Result = QuerySetSource(Host, a); break;
      case QC_GET_CALIBR: IoFrame.Result = QueryGetCalibr(Host, a); break;
      case QC_GET_ALSN: IoFrame.Result = QueryGetALSN(Host, a); break;
      case QC_GET_ALSEN: IoFrame.Result = QueryGetALSEN(Host, a); break;
      case QC_GET_TRC: IoFrame.Result = QueryGetTRC(Host, a); break;
      case QC_GET_SAUT: IoFrame.Result = QueryGetSAUT(Host, a); break;
      case QC_GET_ORB_TYPE: IoFrame.Result = QueryGetORBType(Host, a); break;
      default: IoFrame.Result = kSSUnknown; break;
    }
  } catch (const std::exception& e) {
    // Exceptions of the query routines end here. Values a routine wrote before it threw stay in
    // the frame, so the result code decides whether they count.
    IoFrame.Result = kSSFailed;
    failure = e.what();
  }
  if (IoFrame.Result == kSSFailed) {
    // A reason is its text without the numbers in it; the reasons of a kind
    // are few (the texts of its routine), a bounded number is kept all the same.
    std::string reason;
    // A run of digits becomes one '#': "Working channel 12 is out of range 0..1" is kept as
    // "Working channel # is out of range #..#", so another channel number makes no new reason.
    for (char ch : failure)
      if (!(ch >= '0' && ch <= '9') || reason.empty() || reason.back() != '#')
        reason += ch >= '0' && ch <= '9' ? '#' : ch;
    auto& reasons = Host.QueryFailures[kind];
    auto known = reasons.find(reason);
    // Once the table is full, a new reason is neither stored nor journalled; the known ones go on
    // counting.
    if (known == reasons.end() && reasons.size() >= kServSysFailureReasons) return;
    if (known != reasons.end()) {
      ++known->second;
      return;
    }
    reasons.emplace(reason, 1);
    // Reached on the first occurrence of a reason; the journal gets the full text with its
    // numbers.
    Host.ExceptToProtocol(pesSS, petException, Format(" (команды СО %S) ", {ServSysCommandName(IoFrame.Query)}),
                          failure);
  }
}

}  // namespace orb
