/*
 * Keeps one copy of each distinct shared text for the whole run, resets the viewer's buffers and
 * decode slots to their default values, and picks a traction's value and the name of a SAUT
 * point's kind from their codes.
 */
#include "analysis/resources.h"

#include <mutex>
#include <unordered_set>

#include "platform/format.h"

namespace orb::analysis {

const std::string& TSharedText::Empty() {
  static const std::string empty;
  return empty;
}

TSharedText::TSharedText(const std::string& Text) {
  if (Text.empty()) return;
  // The texts of the run, never given back: a record may live as long as
  // the program (and be destroyed after any other static object).
  static std::mutex* const lock = new std::mutex;
  static std::unordered_set<std::string>* const texts = new std::unordered_set<std::string>;
  std::lock_guard l(*lock);
  // Elements of an unordered_set keep their address when the table grows, so the pointer stays
  // good after later inserts; a repeated text adds nothing and gets the address of the first copy.
  fText = &*texts->insert(Text).first;
}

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
  // TypeSAUT 1 is tested first, so such a point stays "САУТ-Ц" even when Vnesh is 13.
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
