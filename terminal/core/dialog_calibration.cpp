/*
 * Corrects the working channel's coefficients, pushes each change out through callbacks, and
 * builds and applies the calibration file summary. A correction reads the coefficient, computes a
 * candidate, stores it in the shared settings, then reports it through GetNewCalibrate before the
 * group's save callback runs. SAUT changes also ask the operator first, and a No leaves everything
 * as it was. The group cancels follow the same store, report, save order with values from the copy
 * taken at activation, so Activate must run before the first edit of a session. Unset callbacks
 * are skipped.
 */
#include "terminal/core/dialog_calibration.h"

#include <cmath>

#include "platform/format.h"
#include "terminal/core/term_calibr.h"
#include "terminal/core/terminal_helpers.h"
#include "platform/datetime.h"

namespace orb {
namespace {

// SAUT carrier × ALSN carrier (25, 50, 75 Hz).
constexpr float kSAUTFromALSNFactors[5][3] = {
    {5487923.5f, 9871295.0f, 12954635.0f}, {5487923.5f, 9871295.0f, 12954635.0f},
    {4361199.0f, 7844621.5f, 10294922.0f}, {4370265.0f, 7860928.5f, 10316322.0f},
    {3749919.0f, 6745093.5f, 8851952.0f},
};

}  // namespace

namespace {
// The settings' coefficient of a table row.
double* SetsCoeff(TSets& S, int Channel, int Frq) {
  // The channel is checked before any array is indexed. Each carrier range then becomes a
  // zero-based index, so sf420 + 3 is Koef_TRC[Channel][3]. A null result means the settings hold
  // no coefficient for that row.
  if (Channel < 0 || Channel >= kCoils) return nullptr;
  if (Frq >= sf25 && Frq <= sf75) return &S.KoefALSN[Channel][Frq - sf25];
  if (Frq == sf175) return &S.KoefALS_EN[Channel];
  if (Frq >= sf420 && Frq < sf420 + kTonalCarriers) return &S.Koef_TRC[Channel][Frq - sf420];
  if (Frq >= sf13060 && Frq < sf13060 + 5) return &S.Koef_SAUT[Channel][Frq - sf13060];
  return nullptr;
}
// Relies on the SAUT carriers coming after all the others in the index order; a new signal placed
// at or above sf13060 would be stored without inversion.
bool Reciprocal(int Frq) { return Frq < sf13060; }
}  // namespace

void CalibrFromSets(TORBCalibr& Calibr, const TSets& Sets, int Channel, int Frq) {
  // The cast only lets the const settings share the lookup; the value is read, never written.
  const double* k = SetsCoeff(const_cast<TSets&>(Sets), Channel, Frq);
  // Besides unknown rows this stops zero and negative coefficients, so the division below cannot
  // be by zero and the table keeps its old entry.
  if (!k || *k <= 0) return;
  Calibr.SetCoeff(static_cast<std::uint8_t>(Channel), static_cast<std::uint8_t>(Frq), Reciprocal(Frq) ? 1 / *k : *k);
}

// One header row plus 17 rows per channel: 1 + 2 × 17 = 35, or 1 + 17 = 18.
int CalibrSummaryRowCount(std::uint8_t TypeWagon) { return TypeWagon == kKindSSPS ? 35 : 18; }

std::vector<std::array<std::string, 6>> CalibrSummary(const TORBCalibr& Calibr, std::uint8_t TypeWagon) {
  const int rows = CalibrSummaryRowCount(TypeWagon);
  std::vector<std::array<std::string, 6>> grid(static_cast<std::size_t>(rows));
  grid[0] = {"Канал", "Группа", "Сигнал", "Значение", "Дата", "Источник"};
  for (int ch = 0; ch < kCoils; ++ch) {
    for (int i = 0; i < kCalibrRowsPerChannel; ++i) {
      const int row = ch * kCalibrRowsPerChannel + 1 + i;
      // With 18 rows the second channel starts at row 18, one past the end, so all its rows are
      // dropped here.
      if (row >= rows) continue;
      const auto c = static_cast<std::uint8_t>(ch), k = static_cast<std::uint8_t>(i);
      std::array<std::string, 6>& g = grid[static_cast<std::size_t>(row)];
      // GetCell counts columns from 1, hence col + 1. The value column comes from GetCoeff
      // instead, to be rounded and formatted.
      for (int col = 0; col < 3; ++col) g[static_cast<std::size_t>(col)] = Calibr.GetCell(col + 1, c, k);
      g[3] = Format(CommaFormat(), "%6D", {RoundHalfEven(Calibr.GetCoeff(c, k))});
      try {
        // A date cell that cannot be converted leaves this one cell blank instead of losing the
        // whole summary.
        g[4] = FormatDateTime("yyyy.mm.dd hh.nn:ss", Calibr.GetCell(5, c, k).AsFloat());
      } catch (const std::exception&) {
        g[4].clear();
      }
      g[5] = Calibr.GetCell(6, c, k);
    }
  }
  return grid;
}

bool CalibrApplyEnabled(const std::string& Chosen, const std::string& Current) {
  return Chosen == kCalibrTempName || Chosen != Current;
}

bool ApplyCalibrFile(TORBCalibr& Calibr, TModes& Modes, IUserPrompts& Prompts, const std::string& Chosen,
                     const std::function<void()>& SetNewCalibrate) {
  if (!Prompts.AskYesNo("Корректировка коэффициентов",
                        "ВНИМАНИЕ! Вы действительно хотите установить \r\nкорректировочные коэффициенты из данного файла?"))
    return false;
  if (Chosen == kCalibrTempName) {
    Calibr.ReSave();
  } else {
    Calibr.SelectFile(Chosen);
    if (SetNewCalibrate) SetNewCalibrate();
  }
  // Read back from Calibr after either branch rather than copied from Chosen, because saving the
  // temporary file gives it another name.
  Modes.CalibrFileName = Calibr.CurrentFilename();
  return true;
}

// The upper bound works out at about 1.58e29 and keeps the product within the range of a float.
// Zero, negative and NaN values fail the comparisons as well.
bool Limit_Koef(double K) { return K >= 1e-8 && K * 2147483647.0 < 3.4e38; }

// Scales K by B / A: K = 2 with A = 4 and B = 5 becomes 2.5. Values of opposite sign give a
// negative result, which Limit_Koef refuses.
bool CorrectCoeff(double& K, double A, double B) {
  if (A == 0 || B == 0) return false;
  const double k = K * B / A;
  if (!std::isfinite(k) || !Limit_Koef(k)) return false;
  K = k;
  return true;
}

// F / 25 - 1 maps 25, 50 and 75 to columns 0, 1 and 2, which is why other values are refused
// first. For carrier 2 at 50 Hz an ALSN coefficient of 0.000001 gives about 7.84.
std::optional<double> SAUTFromALSN(const TSets& Sets, int SautCarrier, int F) {
  if ((F != 25 && F != 50 && F != 75) || SautCarrier < 0 || SautCarrier > 4) return std::nullopt;
  const int ch = Sets.Work_Ch < kCoils ? Sets.Work_Ch : 0;
  return Sets.KoefALSN[ch][F / 25 - 1] * static_cast<double>(kSAUTFromALSNFactors[SautCarrier][F / 25 - 1]);
}

std::string SAUTCarrierText(int SautCarrier) {
  static const char* const kTexts[5] = {"13060 Гц", "19622 Гц", "23256 Гц", "27000 Гц", "30978 Гц"};
  return SautCarrier >= 0 && SautCarrier < 5 ? kTexts[SautCarrier] : "";
}

// The copy is also taken here, so a cancel before the first Activate has valid settings to return
// to.
TCalibrationModel::TCalibrationModel(TSets& Sets, IUserPrompts& Prompts)
    : fSets(Sets), fPrompts(Prompts), fCopy(Sets) {}

// Only the channel working at the moment of the cancel is restored, unlike Cancel, which puts back
// the whole settings object and calls no callbacks.
void TCalibrationModel::CancelALSN() {
  const int ch = Channel();
  for (int i = 0; i < 3; ++i) {
    fSets.KoefALSN[ch][i] = fCopy.KoefALSN[ch][i];
    if (GetNewCalibrate) GetNewCalibrate(ch, i);
  }
  if (SaveALSNKoefs) SaveALSNKoefs();
}

// The automatic flag returns together with the coefficient: if it stayed on, the next 50 Hz ALSN
// correction would overwrite the restored value.
void TCalibrationModel::CancelALSEN() {
  const int ch = Channel();
  fSets.KoefALS_EN[ch] = fCopy.KoefALS_EN[ch];
  fSets.AutoCalibr_EN[ch] = fCopy.AutoCalibr_EN[ch];
  if (GetNewCalibrate) GetNewCalibrate(ch, sf175);
  if (SaveALSENKoefs) SaveALSENKoefs();
}

void TCalibrationModel::CancelTRC() {
  const int ch = Channel();
  for (int i = 0; i < kTonalCarriers; ++i) {
    fSets.Koef_TRC[ch][i] = fCopy.Koef_TRC[ch][i];
    if (GetNewCalibrate) GetNewCalibrate(ch, sf420 + i);
  }
  if (WriteTRCKoefs) WriteTRCKoefs();
}

void TCalibrationModel::CancelSAUT() {
  const int ch = Channel();
  for (int i = 0; i < 5; ++i) {
    fSets.Koef_SAUT[ch][i] = fCopy.Koef_SAUT[ch][i];
    if (GetNewCalibrate) GetNewCalibrate(ch, sf13060 + i);
  }
  if (WriteSAUTKoefs) WriteSAUTKoefs();
  // The running SAUT processing goes back to them too.
  if (ApplySAUTSettings) ApplySAUTSettings();
}

// The factor is true over measured: 2 measured and 2.5 typed multiply the coefficient by 1.25.
// With no current measured yet the value is 0 and CorrectCoeff refuses, leaving the settings and
// files alone.
bool TCalibrationModel::CorrectALSN(double True) {
  const int ch = Channel(), i = fSets.SelectHz / 25 - 1;
  if (i < 0 || i > 2) return false;
  double K = fSets.KoefALSN[ch][i];
  if (!CorrectCoeff(K, CalibrCurrentALSN, True)) return false;
  fSets.KoefALSN[ch][i] = K;
  if (GetNewCalibrate) GetNewCalibrate(ch, i);
  if (SaveALSNKoefs) SaveALSNKoefs();
  // Index 1 is the 50 Hz carrier, the only one the automatic rule follows. It uses the corrected
  // K, so 2 gives about 0.638; a result outside the limits keeps the old ALS-EN coefficient.
  if (i == 1 && fSets.AutoCalibr_EN[ch]) {
    // Into the settings with "   Ввод"; the calibration file keeps its entry.
    const double en = K * kAutoALSENFactor;
    if (Limit_Koef(en)) fSets.KoefALS_EN[ch] = en;
  }
  return true;
}

bool TCalibrationModel::CorrectALSEN(double True) {
  const int ch = Channel();
  // While the automatic rule is on, the coefficient follows the 50 Hz one, so a manual value is
  // refused.
  if (!ALSENEnabled()) return false;
  double K = fSets.KoefALS_EN[ch];
  if (!CorrectCoeff(K, CalibrCurrentALS_EN, True)) return false;
  fSets.KoefALS_EN[ch] = K;
  if (GetNewCalibrate) GetNewCalibrate(ch, sf175);
  if (SaveALSENKoefs) SaveALSENKoefs();
  return true;
}

bool TCalibrationModel::CorrectTRC(int Carrier, double True) {
  if (Carrier < 0 || Carrier >= kTonalCarriers) return false;
  // No capture or no link of the carrier yet: nothing was measured.
  const std::optional<double> M = LastTRCCurrent ? LastTRCCurrent(Carrier) : std::nullopt;
  if (!M) return false;
  const int ch = Channel();
  double K = fSets.Koef_TRC[ch][Carrier];
  // A measured current of zero is refused here, even though a link exists.
  if (!CorrectCoeff(K, *M, True)) return false;
  fSets.Koef_TRC[ch][Carrier] = K;
  if (GetNewCalibrate) GetNewCalibrate(ch, sf420 + Carrier);
  if (WriteTRCKoefs) WriteTRCKoefs();
  return true;
}

bool TCalibrationModel::CorrectSAUT(int Carrier, double Measured, double True) {
  if (Carrier < 0 || Carrier > 4) return false;
  const int ch = Channel();
  const double old = fSets.Koef_SAUT[ch][Carrier];
  double K = old;
  // The arguments are swapped compared with the other groups, because this coefficient goes into
  // the calibration table as it is and not as 1/K. A measured 3 against a true 2 multiplies K by
  // 1.5.
  if (!CorrectCoeff(K, True, Measured)) return false;
  const std::string q = "При корректировке коэффициентов САУТ " + SAUTCarrierText(Carrier) +
                        " значение\r\nкорректировочного коэффициента меняется\r\nс " + Format("%.2f ", {old}) +
                        "на " + Format("%.2f ", {K}) + "\r\n\r\n          Принять новое значение?";
  // Asked only once the candidate has passed the limits, so the operator never confirms a value
  // that would then be refused.
  if (!fPrompts.AskYesNo("Корректировка коэффициентов САУТ", q)) return false;
  fSets.Koef_SAUT[ch][Carrier] = K;
  if (GetNewCalibrate) GetNewCalibrate(ch, sf13060 + Carrier);
  if (ApplySAUTSettings) ApplySAUTSettings();
  if (WriteSAUTKoefs) WriteSAUTKoefs();
  return true;
}

// The old coefficient appears only in the question; the new one comes entirely from the ALSN
// coefficient and the factor table, so repeating the call with the same ALSN value changes nothing
// further.
bool TCalibrationModel::SAUTByALSN(int Carrier, int F) {
  const std::optional<double> N = SAUTFromALSN(fSets, Carrier, F);
  if (!N) return false;
  const int ch = Channel();
  const std::string q = "При корректировке коэффициентов САУТ " + SAUTCarrierText(Carrier) + " по АЛСН " +
                        IntToStr(F) + " Гц \r\nзначение корректировочного коэффициента меняется\r\nс " +
                        Format("%.2f ", {fSets.Koef_SAUT[ch][Carrier]}) + "на " + Format("%.2f ", {*N}) +
                        "\r\n\r\n          Принять новое значение?";
  if (!fPrompts.AskYesNo("Корректировка коэффициентов САУТ по АЛСН", q)) return false;
  fSets.Koef_SAUT[ch][Carrier] = *N;
  if (GetNewCalibrate) GetNewCalibrate(ch, sf13060 + Carrier);
  if (WriteSAUTKoefs) WriteSAUTKoefs();
  return true;
}

bool TCalibrationModel::SAUTByALSNAll(int F) {
  // This check is what allows the optional to be dereferenced in the loop: with a valid F and
  // carriers 0 to 4, SAUTFromALSN returns a value each time.
  if (F != 25 && F != 50 && F != 75) return false;
  const int ch = Channel();
  std::array<double, 5> N{};
  std::string q = "                            При корректировке коэффициентов САУТ  по  АЛСН " + IntToStr(F) + " Гц \r\n";
  const char* const kHz[5] = {"13060", "19622", "23256", "27000", "30978"};
  for (int i = 0; i < 5; ++i) {
    N[static_cast<std::size_t>(i)] = *SAUTFromALSN(fSets, i, F);
    q += std::string("При F = ") + kHz[i] + " Гц значение коррект. коэфф. меняется с " +
         Format("%.2f ", {fSets.Koef_SAUT[ch][i]}) + "на " + Format("%.2f ", {N[static_cast<std::size_t>(i)]}) + "\r\n";
  }
  q += "\r\n                                     Принять новые значения?";
  // One answer covers all five carriers. The new values wait in N until then, so a No cannot leave
  // some carriers changed and others not.
  if (!fPrompts.AskYesNo("Корректировка коэффициентов САУТ по АЛСН", q)) return false;
  for (int i = 0; i < 5; ++i) {
    fSets.Koef_SAUT[ch][i] = N[static_cast<std::size_t>(i)];
    if (GetNewCalibrate) GetNewCalibrate(ch, sf13060 + i);
  }
  // Written once after the loop, when all five coefficients are in the settings.
  if (WriteSAUTKoefs) WriteSAUTKoefs();
  return true;
}

}  // namespace orb
