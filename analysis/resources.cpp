#include "analysis/resources.h"

#include "platform/format.h"

namespace orb::analysis {

void ClearSignalArrays(TOscWorkBuffers& Buffers) { Buffers = TOscWorkBuffers{}; }

void ClearALSENDecodeParams(TAls_EN_DecodeParam& Params) { Params.fill(TAls_EN_ParamCode{}); }

float GetTractionValue(const TTractionValues& Values, std::int16_t Traction, std::uint8_t FreqKind) {
  switch (Traction) {
    case 0:
      return FreqKind == 2 ? Values.Auto50 : Values.Auto25;
    case 1:
      return Values.Var;
    case 2:
      return Values.Const;
    default:
      throw ETractionError(Format("Неверно задан тип тяги, значение=%1D! ", {Traction}));
  }
}

std::string SAUTPointTypeName(const TSAUT& Point) {
  std::string s;
  if (Point.Code.TypeSAUT == 1) {
    s = "САУТ-Ц";
  } else if (Point.Code.TypeSAUT == 2 || Point.Vnesh == 13) {
    s = "САУТ-ЦМ";
  } else {
    s = "САУТ-У";
  }
  switch (Point.PointType) {
    case 0: return s + " предвходная";
    case 1: return s + " входная";
    case 2: return s + " выходная";
    case 3: return s + " маршрутная";
    default: return s;
  }
}

}  // namespace orb::analysis
