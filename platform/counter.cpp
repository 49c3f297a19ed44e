#include "platform/counter.h"

namespace orb {

TCounter::TCounter(int aMin, int aMax) {
  SetMinMax(aMin, aMax);
  Reset();
}

void TCounter::SetMinMax(int aMin, int aMax) {
  if (aMin <= aMax) {
    fMinValue = aMin;
    fMaxValue = aMax;
  } else {
    fMinValue = aMax;
    fMaxValue = aMin;
  }
}

void TCounter::Next() {
  // Compared before adding, so that a value at INT_MAX does not overflow.
  if (fValue >= fMaxValue)
    fValue = fCikled ? fMinValue : fMaxValue;
  else
    ++fValue;
}

void TCounter::Prev() {
  if (fValue <= fMinValue)
    fValue = fCikled ? fMaxValue : fMinValue;
  else
    --fValue;
}

void TCounter::SetValue(int v) {
  if (v < fMinValue)
    fValue = fMinValue;
  else if (v > fMaxValue)
    fValue = fMaxValue;
  else
    fValue = v;
}

}  // namespace orb
