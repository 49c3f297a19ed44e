// Sample records of block results and measurements for the tests of results
// and streams: every field set away from its default.
#pragma once

#include <string>
#include <vector>

#include "model/rail_objects.h"

namespace orb::test {

inline TBlockResultsParams SampleBlockResults(std::int32_t number, float begin, float end, std::int32_t parentType = 0) {
  TBlockResultsParams p;
  p.BlockResKey = 300 + number;
  p.SnKey = 17;
  p.ParentKey = 40;
  p.ParentType = parentType;
  p.BlockNumber = number;
  p.RawFileName = "2024.05.06 10-11-12.orb";
  p.RawFileBlockBeginSample = 5000000000LL;
  p.RawFileBlockEndSample = 5000001234LL;
  p.BeginDistance = begin;
  p.BeginOrdinate = 100 + begin;
  p.EndDistance = end;
  p.EndOrdinate = 100 + end;
  p.DistanceCorrection = 0.012f;
  p.MeasureLength = end - begin;
  p.IinALSN = 1.25f;
  p.IoutALSN = 0;
  p.IinALSEN = -1;
  p.IoutALSEN = 2.5f;
  p.KPT = 5;
  p.BoundType = 1;
  p.StartTime = "06.05.2024 10:11:12";
  p.RoadName = "Октябрьская";
  p.Division = 12;
  p.FullMeasure = 1;
  return p;
}

inline TALSNResultsParams SampleALSN(std::int32_t number) {
  TALSNResultsParams p;
  p.ALSNCodeKey = 0;
  p.BlockResKey = 301;
  p.ALSNnumber = number;
  p.ALSNSignal = "КЖ";
  p.Imp1 = 220;
  p.Int1 = 120;
  p.Imp2 = 380;
  p.Int2 = 120;
  p.Imp3 = 220;
  p.Int3 = 570;
  p.Cikl = 1630;
  p.ALSNSample = 5000000000LL + number;
  p.ALSNDistance = 1.5f;
  p.ALSNOrdinate = 101.5f;
  p.ALSNCount = 12;
  p.ALSNI = 1.25f;
  p.ALSNIavg = 1.5f;
  return p;
}

inline TALSENResultsParams SampleALSEN(std::int32_t number) {
  TALSENResultsParams p;
  p.ALSENCodeKey = 7;
  p.BlockResKey = 301;
  p.ALSENnumber = number;
  p.ALSENCode = 0x2C;
  p.MeasureFreq = 174.375f;
  p.ALSENSample = 77;
  p.ALSENDistance = 1.25f;
  p.ALSENOrdinate = 101.25f;
  p.ALSENCount = 3;
  p.ALSENI = 0.5f;
  p.ALSENIavg = 0.75f;
  return p;
}

inline TJTCResultsParams SampleJTC(std::int32_t number) {
  TJTCResultsParams p;
  p.JTCResKey = 8;
  p.BlockResKey = 301;
  p.JTCResNumber = number;
  p.GenSample = 123456;
  p.GenDistance = 2.125f;
  p.GenOrdinate = 102.125f;
  p.Curr = 0.25f;
  p.F0 = 480;
  p.F0meas = 480.5f;
  p.Fmod = 8;
  p.Fmodmeas = 8.25f;
  return p;
}

inline TSautResultsParams SampleSaut(std::int32_t number) {
  TSautResultsParams p;
  p.SautResKey = 9;
  p.BlockResKey = 301;
  p.SautResNumber = number;
  p.SautSample = 99;
  p.SautDistance = 2.5f;
  p.SautOrdinate = 102.5f;
  p.Fsl1 = 19;
  p.Fsl2 = 27;
  p.Fsl1meas = 19.125f;
  p.Fsl2meas = 27.25f;
  p.L1 = 12.5f;
  p.L2 = 6.25f;
  p.LI = 3.125f;
  p.I1 = 0.126f;
  p.I2 = 0.374f;
  p.SautCode1 = 255;
  p.SautCode2 = 4096;
  return p;
}

inline TJointsParams SampleJoint(std::int32_t number) {
  TJointsParams p;
  p.JointKey = 10;
  p.BlockResKey = 301;
  p.JointNumber = number;
  p.JointSample = 555;
  p.JointDistance = 1.75f;
  p.JointOrdinate = 101.75f;
  p.JointResistanceR = 42.5f;
  p.JointResistanceL = 37.25f;
  p.JointType = 1;
  return p;
}

inline TKPTChangeParams SampleKPT(std::int32_t number) {
  TKPTChangeParams p;
  p.KPTKey = 11;
  p.BlockResKey = 301;
  p.KPTNumber = number;
  p.KPTSample = 666;
  p.KPTDistance = 1.875f;
  p.KPTOrdinate = 101.875f;
  p.OldValue = 5;
  p.NewValue = 7;
  return p;
}

inline TOrdinJumpParams SampleJump(std::int32_t number) {
  TOrdinJumpParams p;
  p.JumpKey = 12;
  p.BlockResKey = 301;
  p.JumpNumber = number;
  p.JumpSample = 777;
  p.JumpDistance = 12.5f;
  p.JumpOrdinate = 112.5f;
  p.JumpValue = 0.03f;
  return p;
}

inline TALSNFallParams SampleFall(std::int32_t number) {
  TALSNFallParams p;
  p.ALSNFallKey = 13;
  p.BlockResKey = 301;
  p.ALSNFallNumber = number;
  p.ALSNFallSample = 888;
  p.ALSNFallDistance = 1.625f;
  p.ALSNFallOrdinate = 101.625f;
  p.ALSNFallValue = 0.5f;
  return p;
}

// One measurement of every kind.
inline void AddOneOfEach(TBlockResults& r, std::int32_t number) {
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
  if (text.size() < 2) return items;
  std::string body = text.substr(1, text.size() - 2);
  std::size_t pos = 0;
  for (;;) {
    std::size_t next = body.find("\",\"", pos);
    items.push_back(body.substr(pos, next == std::string::npos ? std::string::npos : next - pos));
    if (next == std::string::npos) break;
    pos = next + 3;
  }
  return items;
}

// The value of the first display item with this caption; "<absent>" when none.
inline std::string DisplayValue(const std::string& text, const std::string& caption) {
  for (const std::string& item : DisplayItems(text))
    if (item.rfind(caption + "=", 0) == 0) return item.substr(caption.size() + 1);
  return "<absent>";
}

}  // namespace orb::test
