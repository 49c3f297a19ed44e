/*
 * Gives access to the per-carrier fields by index and converts the point and calibration records
 * to and from their fixed byte layout. The named fields hold the values; tables of member pointers
 * map indices 0 to 4, for 13 to 31 kHz, onto them. In the Write and Read pairs the order of the
 * calls is the layout, so a field moved or resized in one must change in the other and in the size
 * constants.
 */
#include "processing/saut_process_records.h"

#include "platform/exception.h"

namespace orb {

// The -1 for an unknown frequency must be tested by the caller: the indexed accessors below raise
// ERangeError on it.
int SAUTCarrierIndex(std::uint32_t KHz) {
  for (int k = 0; k < kSAUTCarriers; ++k) {
    if (kSAUTCarrierKHz[k] == KHz) return k;
  }
  return -1;
}

namespace {

// Runs before the index is cast to an unsigned type, where -1 would turn into a huge table offset.
void CheckCarrier(int k) {
  if (k < 0 || k >= kSAUTCarriers) throw ERangeError("номер несущей САУТ вне диапазона: " + std::to_string(k));
}

// A record's field of carrier k, from the record's fields in carrier order.
template <class Record, class Member>
decltype(auto) CarrierField(Record& r, int k, const Member (&fields)[kSAUTCarriers]) {
  CheckCarrier(k);
  // The expression is an lvalue, so decltype(auto) returns a reference into the record, and the
  // setters assign through it.
  return (r.*fields[static_cast<std::size_t>(k)]);
}

// Entries stand in carrier order in all three tables. CarrierField accepts only arrays of
// kSAUTCarriers entries, so a table with one missing does not compile.
constexpr bool TSAUTOutInf::* kFound[] = {&TSAUTOutInf::F13, &TSAUTOutInf::F19, &TSAUTOutInf::F23,
                                          &TSAUTOutInf::F27, &TSAUTOutInf::F31};
constexpr float TSAUTOutInf::* kFoundDF[] = {&TSAUTOutInf::DF13, &TSAUTOutInf::DF19, &TSAUTOutInf::DF23,
                                             &TSAUTOutInf::DF27, &TSAUTOutInf::DF31};
constexpr float TSAUTCalibrKoef::* kCalibr[] = {&TSAUTCalibrKoef::K13, &TSAUTCalibrKoef::K19, &TSAUTCalibrKoef::K23,
                                                &TSAUTCalibrKoef::K27, &TSAUTCalibrKoef::K31};

}  // namespace

bool TSAUTOutInf::F(int k) const { return CarrierField(*this, k, kFound); }

void TSAUTOutInf::SetF(int k, bool v) { CarrierField(*this, k, kFound) = v; }

float TSAUTOutInf::DF(int k) const { return CarrierField(*this, k, kFoundDF); }

void TSAUTOutInf::SetDF(int k, float v) { CarrierField(*this, k, kFoundDF) = v; }

float TSAUTCalibrKoef::K(int k) const { return CarrierField(*this, k, kCalibr); }

void TSAUTCalibrKoef::SetK(int k, float v) { CarrierField(*this, k, kCalibr) = v; }

// Accepts one index more than the carrier accessors: 5 is the distance axis. The stored pointer is
// returned without a null check.
std::vector<float>* TSAUTOut::Array(int k) const {
  switch (k) {
    case 0:
      return PSAUT13;
    case 1:
      return PSAUT19;
    case 2:
      return PSAUT23;
    case 3:
      return PSAUT27;
    case 4:
      return PSAUT31;
    case 5:
      return PSAUTOrd;
    default:
      throw ERangeError("номер массива САУТ вне диапазона: " + std::to_string(k));
  }
}

void WriteSAUTOutInf(ByteWriter& W, const TSAUTOutInf& Inf) {
  const std::size_t start = W.Position();
  W.Write<std::uint32_t>(Inf.TypeSAUTPoint);
  for (bool f : {Inf.F13, Inf.F19, Inf.F23, Inf.F27, Inf.F31, Inf.OneShl}) W.Write<std::uint8_t>(f ? 1 : 0);
  // Type word and six flags take 10 bytes; the two zeros bring the singles to offset 12.
  W.WriteZeros(2);
  for (float v : {Inf.DF13, Inf.DF19, Inf.DF23, Inf.DF27, Inf.DF31, Inf.Len1, Inf.Len2, Inf.Delta, Inf.I1, Inf.I2}) {
    W.Write<float>(v);
  }
  W.Write<std::uint32_t>(Inf.Code.TypeSAUT);
  W.Write<std::int32_t>(Inf.Code.NumCodes);
  for (std::uint32_t b : Inf.Code.Block) W.Write<std::uint32_t>(b);
  W.Write<std::uint32_t>(Inf.Vnesh);
  W.Write<std::uint32_t>(Inf.Vnutr);
  W.Write<float>(Inf.Km);
  W.Write<std::uint32_t>(Inf.ImpDP);
  // These four zeros put the 8-byte Time at offset 112, a multiple of 8.
  W.WriteZeros(4);
  W.Write<double>(Inf.Time);
  W.Write<float>(Inf.Speed);
  W.Write<std::int32_t>(Inf.SAUTPutData.Lbu);
  W.Write<std::int32_t>(Inf.SAUTPutData.Vogr);
  W.Write<float>(Inf.SAUTPutData.ic);
  W.Write<float>(Inf.Samples1);
  W.Write<float>(Inf.Samples2);
  // Measured from start, so the record may follow other data in the writer. The bytes are already
  // written when this raises.
  if (W.Position() - start != kSAUTOutInfSize) throw Exception("размер записи шлейфа САУТ не 144 байта");
}

TSAUTOutInf ReadSAUTOutInf(ByteReader& R) {
  R.Need(kSAUTOutInfSize);
  TSAUTOutInf Inf;
  Inf.TypeSAUTPoint = R.Read<std::uint32_t>();
  // Any nonzero byte reads as true, so a flag stored as 2 is written back as 1.
  for (bool* f : {&Inf.F13, &Inf.F19, &Inf.F23, &Inf.F27, &Inf.F31, &Inf.OneShl}) *f = R.Read<std::uint8_t>() != 0;
  R.Skip(2);
  for (float* v : {&Inf.DF13, &Inf.DF19, &Inf.DF23, &Inf.DF27, &Inf.DF31, &Inf.Len1, &Inf.Len2, &Inf.Delta, &Inf.I1,
                   &Inf.I2}) {
    *v = R.Read<float>();
  }
  Inf.Code.TypeSAUT = R.Read<std::uint32_t>();
  Inf.Code.NumCodes = R.Read<std::int32_t>();
  for (std::uint32_t& b : Inf.Code.Block) b = R.Read<std::uint32_t>();
  Inf.Vnesh = R.Read<std::uint32_t>();
  Inf.Vnutr = R.Read<std::uint32_t>();
  Inf.Km = R.Read<float>();
  Inf.ImpDP = R.Read<std::uint32_t>();
  R.Skip(4);
  Inf.Time = R.Read<double>();
  Inf.Speed = R.Read<float>();
  Inf.SAUTPutData.Lbu = R.Read<std::int32_t>();
  Inf.SAUTPutData.Vogr = R.Read<std::int32_t>();
  Inf.SAUTPutData.ic = R.Read<float>();
  Inf.Samples1 = R.Read<float>();
  Inf.Samples2 = R.Read<float>();
  return Inf;
}

// Six singles and the 4-byte altitude make the 28 bytes that ReadSAUTCalibrKoef asks for before
// its first field.
void WriteSAUTCalibrKoef(ByteWriter& W, const TSAUTCalibrKoef& Koef) {
  for (float v : {Koef.K13, Koef.K19, Koef.K23, Koef.K27, Koef.K31, Koef.KWay}) W.Write<float>(v);
  W.Write<std::uint32_t>(Koef.Altitude);
}

TSAUTCalibrKoef ReadSAUTCalibrKoef(ByteReader& R) {
  R.Need(kSAUTCalibrKoefSize);
  TSAUTCalibrKoef Koef;
  for (float* v : {&Koef.K13, &Koef.K19, &Koef.K23, &Koef.K27, &Koef.K31, &Koef.KWay}) *v = R.Read<float>();
  Koef.Altitude = R.Read<std::uint32_t>();
  return Koef;
}

}  // namespace orb
