// An integer counter between a minimum and a maximum that either wraps around
// or stops at the bound. It indexes the double buffers of the sound devices,
// counts blocks between flushes of the recording files and serves the joint
// detector of the processing.
#pragma once

namespace orb {

class TCounter {
 public:
  // The range as SetMinMax orders it, wrapping, the value at the minimum.
  TCounter(int aMin, int aMax);

  // The smaller bound becomes the minimum; the value is left as it is, even
  // when it now lies outside the range.
  void SetMinMax(int aMin, int aMax);

  // Value + 1; past the maximum: the minimum when wrapping, else the maximum.
  void Next();
  // Value - 1; below the minimum: the maximum when wrapping, else the minimum.
  void Prev();
  void Reset() { fValue = fMinValue; }
  void ResetToMax() { fValue = fMaxValue; }

  int Value() const { return fValue; }
  // Stores the value limited to MinValue..MaxValue.
  void SetValue(int v);
  bool Maximal() const { return fValue == fMaxValue; }
  int MinValue() const { return fMinValue; }
  int MaxValue() const { return fMaxValue; }
  bool Cikled() const { return fCikled; }
  void SetCikled(bool v) { fCikled = v; }

 private:
  int fValue = 0;
  int fMinValue = 0;
  int fMaxValue = 0;
  bool fCikled = true;
};

}  // namespace orb
