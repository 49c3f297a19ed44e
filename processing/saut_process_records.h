// Records of SAUT point decoding: what a SAUT track point measured and
// decoded is, the calibration it was measured with, and their byte layouts in
// the ".saut" point files and the "SAUT" message to the measuring computer.
//
// TSAUTOutInf and TSAUTCalibrKoef are file layouts: every offset below is
// fixed. They are written and read field by field (little-endian, explicit
// padding of zeros), never as memory images.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/binary.h"
#include "platform/datetime.h"

namespace orb {

// The five SAUT carriers, in this order everywhere: 13, 19, 23, 27, 31 kHz.
inline constexpr int kSAUTCarriers = 5;
inline constexpr std::uint32_t kSAUTCarrierKHz[kSAUTCarriers] = {13, 19, 23, 27, 31};
// Index 0..4 of a carrier given in kHz, -1 for any other value.
int SAUTCarrierIndex(std::uint32_t KHz);

// Code words kept of a telegram.
inline constexpr int kSAUTMaxCodes = 8;

// Derived parameters of a point.
struct TSAUTPutData {
  std::int32_t Lbu = 0;   // block-section length, m
  std::int32_t Vogr = 0;  // speed limit, km/h
  float ic = 0;           // gradient
};

// A decoded telegram.
struct TSAUTCodeData {
  // 0 no telegram, 1 telegram decoded, 2 a two-page САУТ-ЦМ telegram (set by
  // DescribeSAUTPoint).
  std::uint32_t TypeSAUT = 0;
  // -1 no word framed at all, 0 words framed but none valid, else the number
  // of codes kept in Block (at most 8).
  std::int32_t NumCodes = -1;
  std::uint32_t Block[kSAUTMaxCodes]{};  // 24-bit telegram words
};

// One distinct code word and how often it came.
struct TCodeRec {
  std::uint32_t Code = 0;
  std::int32_t Num = 0;
};

// What a SAUT point measured and decoded.
struct TSAUTOutInf {
  std::uint32_t TypeSAUTPoint = 0;  // left 0 by the decoding
  bool F13 = false, F19 = false, F23 = false, F27 = false, F31 = false;  // loop present
  bool OneShl = true;                                                  // only one loop
  float DF13 = 0, DF19 = 0, DF23 = 0, DF27 = 0, DF31 = 0;              // measured carriers, kHz
  float Len1 = 0;   // (outer) loop length, m
  float Len2 = 0;   // inner loop length, m
  float Delta = 0;  // between the starts of the two loops, m
  float I1 = 0;     // current of the (outer) loop
  float I2 = 0;     // current of the inner loop
  TSAUTCodeData Code;
  std::uint32_t Vnesh = 0;  // carrier of the outer loop, kHz; 0 without a pair
  std::uint32_t Vnutr = 0;  // carrier of the inner loop, kHz
  float Km = 0;             // route distance at the start of the point, km
  std::uint32_t ImpDP = 0;  // path count at the start of the point
  TDateTime Time = 0;       // time of the processing
  float Speed = 0;          // m/s at the start of the point
  TSAUTPutData SAUTPutData;
  float Samples1 = 0;  // I1 times its carrier's factor (raw level)
  float Samples2 = 0;  // I2 times its carrier's factor

  // The flag and the measured carrier of carrier index k (0..4).
  bool F(int k) const;
  void SetF(int k, bool v);
  float DF(int k) const;
  void SetDF(int k, float v);
};

// Calibration of a point: carrier factors (raw units per ampere), metres per
// path count and the antenna height (mm).
struct TSAUTCalibrKoef {
  float K13 = 1, K19 = 1, K23 = 1, K27 = 1, K31 = 1;
  float KWay = 1;
  std::uint32_t Altitude = 0;

  float K(int k) const;
  void SetK(int k, float v);
};

// Sizes of the records in files and messages.
inline constexpr std::size_t kSAUTOutInfSize = 144;
inline constexpr std::size_t kSAUTCalibrKoefSize = 28;
inline constexpr std::size_t kSAUTCodeDataSize = 40;

// Field by field, 144 bytes at the offsets of the file layout:
// TypeSAUTPoint 0, F13..F31 4..8, OneShl 9, padding 10..11, DF13..DF31
// 12..28, Len1 32, Len2 36, Delta 40, I1 44, I2 48, Code 52 (TypeSAUT,
// NumCodes, Block[8]), Vnesh 92, Vnutr 96, Km 100, ImpDP 104, padding
// 108..111, Time 112, Speed 120, SAUTPutData 124 (Lbu, Vogr, ic), Samples1
// 136, Samples2 140. Booleans are written as 0/1 and read as "not 0".
void WriteSAUTOutInf(ByteWriter& W, const TSAUTOutInf& Inf);
TSAUTOutInf ReadSAUTOutInf(ByteReader& R);
// K13..K31, KWay as singles, Altitude as unsigned 32-bit: 28 bytes.
void WriteSAUTCalibrKoef(ByteWriter& W, const TSAUTCalibrKoef& Koef);
TSAUTCalibrKoef ReadSAUTCalibrKoef(ByteReader& R);

// The output of a processed point: six arrays owned by the caller (the
// envelopes of 13..31 kHz and the distance axis in metres from the start of
// the point), the number of values in each, the point and the text of the
// last failure. A null array pointer is not filled.
struct TSAUTOut {
  std::vector<float>* PSAUT13 = nullptr;
  std::vector<float>* PSAUT19 = nullptr;
  std::vector<float>* PSAUT23 = nullptr;
  std::vector<float>* PSAUT27 = nullptr;
  std::vector<float>* PSAUT31 = nullptr;
  std::vector<float>* PSAUTOrd = nullptr;
  std::int32_t Count = 0;
  TSAUTOutInf SAUTInf;
  std::string Err_Message;

  // The envelope array of carrier index k (0..4); the axis for 5.
  std::vector<float>* Array(int k) const;
};

}  // namespace orb
