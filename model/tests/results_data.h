// Sample records of block results and measurements for the tests of results
// and streams: every field set away from its default.
#pragma once

#include <string>
#include <vector>

#include "model/rail_objects.h"

namespace orb::test {

// The ordinates are the distances plus 100, and the length is their difference: number 1 from 1 to
// 2.5 gives ordinates 101 and 102.5 and a length of 1.5. The key is 300 plus the number, so number
// 1 gets 301, the block result key that the measurement samples below carry.
inline TBlockResultsParams SampleBlockResults(std::int32_t number, float begin, float end, std::int32_t parentType = 0) {
  // The two raw-file sample positions lie above 4294967295, so a path that cuts them to 32 bits
  // changes them and the comparison fails.
  return {.BlockResKey = 300 + number, .SnKey = 17, .ParentKey = 40, .ParentType = parentType, .BlockNumber = number,
          .RawFileName = "2024.05.06 10-11-12.orb", .RawFileBlockBeginSample = 5000000000LL,
          .RawFileBlockEndSample = 5000001234LL, .DecodeFileName = "", .MagnFileName = "", .BeginDistance = begin, .BeginOrdinate = 100 + begin,
          .EndDistance = end, .EndOrdinate = 100 + end, .DistanceCorrection = 0.012f, .MeasureLength = end - begin,
          .IinALSN = 1.25f, .IoutALSN = 0, .IinALSEN = -1, .IoutALSEN = 2.5f, .KPT = 5, .BoundType = 1,
          .StartTime = "06.05.2024 10:11:12", .RoadName = "Октябрьская", .Division = 12, .FullMeasure = 1};
}

// The six pulse and pause times add up to the cycle: 220 + 120 + 380 + 120 + 220 + 570 = 1630, so
// keep the sum when changing one of them. The sample position also moves with the number, which
// keeps two records apart by more than their number.
inline TALSNResultsParams SampleALSN(std::int32_t number) {
  return {.ALSNCodeKey = 0, .BlockResKey = 301, .ALSNnumber = number, .ALSNSignal = "КЖ", .Imp1 = 220, .Int1 = 120,
          .Imp2 = 380, .Int2 = 120, .Imp3 = 220, .Int3 = 570, .Cikl = 1630, .ALSNSample = 5000000000LL + number,
          .ALSNDistance = 1.5f, .ALSNOrdinate = 101.5f, .ALSNCount = 12, .ALSNI = 1.25f, .ALSNIavg = 1.5f};
}

inline TALSENResultsParams SampleALSEN(std::int32_t number) {
  return {.ALSENCodeKey = 7, .BlockResKey = 301, .ALSENnumber = number, .ALSENCode = 0x2C, .MeasureFreq = 174.375f,
          .ALSENSample = 77, .ALSENDistance = 1.25f, .ALSENOrdinate = 101.25f, .ALSENCount = 3, .ALSENI = 0.5f,
          .ALSENIavg = 0.75f};
}

inline TJTCResultsParams SampleJTC(std::int32_t number) {
  return {.JTCResKey = 8, .BlockResKey = 301, .JTCResNumber = number, .GenSample = 123456, .GenDistance = 2.125f,
          .GenOrdinate = 102.125f, .Curr = 0.25f, .F0 = 480, .F0meas = 480.5f, .Fmod = 8, .Fmodmeas = 8.25f};
}

// 255 still fits one byte but 4096 does not: cut to eight bits it would become 0, so the pair
// shows whether the codes keep their full width.
inline TSautResultsParams SampleSaut(std::int32_t number) {
  return {.SautResKey = 9, .BlockResKey = 301, .SautResNumber = number, .SautSample = 99, .SautDistance = 2.5f,
          .SautOrdinate = 102.5f, .Fsl1 = 19, .Fsl2 = 27, .Fsl1meas = 19.125f, .Fsl2meas = 27.25f, .L1 = 12.5f,
          .L2 = 6.25f, .LI = 3.125f, .I1 = 0.126f, .I2 = 0.374f, .SautCode1 = 255, .SautCode2 = 4096};
}

inline TJointsParams SampleJoint(std::int32_t number) {
  return {.JointKey = 10, .BlockResKey = 301, .JointNumber = number, .JointSample = 555, .JointDistance = 1.75f,
          .JointOrdinate = 101.75f, .JointResistanceR = 42.5f, .JointResistanceL = 37.25f, .JointType = 1};
}

inline TKPTChangeParams SampleKPT(std::int32_t number) {
  return {.KPTKey = 11, .BlockResKey = 301, .KPTNumber = number, .KPTSample = 666, .KPTDistance = 1.875f,
          .KPTOrdinate = 101.875f, .OldValue = 5, .NewValue = 7};
}

inline TOrdinJumpParams SampleJump(std::int32_t number) {
  return {.JumpKey = 12, .BlockResKey = 301, .JumpNumber = number, .JumpSample = 777, .JumpDistance = 12.5f,
          .JumpOrdinate = 112.5f, .JumpValue = 0.03f};
}

inline TALSNFallParams SampleFall(std::int32_t number) {
  return {.ALSNFallKey = 13, .BlockResKey = 301, .ALSNFallNumber = number, .ALSNFallSample = 888,
          .ALSNFallDistance = 1.625f, .ALSNFallOrdinate = 101.625f, .ALSNFallValue = 0.5f};
}

// One measurement of every kind.
inline void AddOneOfEach(TBlockResults& r, std::int32_t number) {
  // The number goes into each record's own number field, while keys and distances stay the same
  // from call to call. The block result key in the records is 301 whatever r is.
  r.AddALSNResults(SampleALSN(number));
  r.AddALSENResults(SampleALSEN(number));
  r.AddJTCResults(SampleJTC(number));
  r.AddSautResults(SampleSaut(number));
  r.AddJoint(SampleJoint(number));
  r.AddKPTChange(SampleKPT(number));
  r.AddOrdinJump(SampleJump(number));
  r.AddALSNFall(SampleFall(number));
}

// Display list items ("Caption=Value") of a ParamStrings text.
inline std::vector<std::string> DisplayItems(const std::string& text) {
  std::vector<std::string> items;
  // Without this check an empty text would make substr(1) throw, and a single character would give
  // one empty item instead of none.
  if (text.size() < 2) return items;
  // Drops the outer quotes, so that only the "," between two items is left to split on:
  // "A=1","B=2" becomes A=1","B=2 and then the items A=1 and B=2.
  std::string body = text.substr(1, text.size() - 2);
  std::size_t pos = 0;
  for (;;) {
    std::size_t next = body.find("\",\"", pos);
    items.push_back(body.substr(pos, next == std::string::npos ? std::string::npos : next - pos));
    if (next == std::string::npos) break;
    // Skips the three characters of the separator.
    pos = next + 3;
  }
  return items;
}

// The value of the first display item with this caption; "<absent>" when none.
inline std::string DisplayValue(const std::string& text, const std::string& caption) {
  // The equals sign is part of the prefix compared, so a caption that merely begins a longer
  // caption does not match.
  for (const std::string& item : DisplayItems(text))
    if (item.rfind(caption + "=", 0) == 0) return item.substr(caption.size() + 1);
  // Keeps a missing caption apart from one with an empty value, which returns an empty string.
  return "<absent>";
}

}  // namespace orb::test
