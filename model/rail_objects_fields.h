// The parameter lists of the railway-object kinds, each described once: per
// field its key in the list, the member of the kind's Params record that holds
// it, the value a missing or malformed item reads as, the decimals a number is
// written with (a text's capacity), and how older structures keep it. The
// kind's reader and writer walk the description in its order, which is the
// order of the items written; the database layer takes a kind's table columns
// from it too (the key in capitals, unless a field names its column or is no
// column of the table).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "model/rail_objects.h"

namespace orb {

// How a field is read, written and stored besides its kind.
enum TParamFieldFlags : unsigned {
  pfTrimmedRead = 1,     // read right-trimmed
  pfKeepBlanks = 2,      // a text written as stored, not right-trimmed
  pfNoColumn = 4,        // no column of the kind's database table
  pfKeepBefore = 8,      // before its Since version the member is left as it is (not set to Default)
  pfOnlyOld = 16,        // read from structures before version 3 only, left as it is after
  pfOldKeyWritten = 32,  // structures before version 3 are written with OldKey too
};

template <class P>
struct TParamField {
  using TMember = std::variant<std::int32_t P::*, std::int16_t P::*, std::int64_t P::*, float P::*, std::string P::*>;
  const char* Key;
  TMember Member;
  double Default = 0;
  int Digits = 0;
  unsigned Flags = 0;
  // The key in structures before version 3 (nullptr: Key).
  const char* OldKey = nullptr;
  // The structure version the field is read from; before it the member gets Default.
  std::int32_t Since = 0;
  // The field's database column when it is not Key in capitals.
  const char* Column = nullptr;
};

namespace fields {
// The value of one item: an integer is Default when the text is not one (a
// 16-bit one raises ERangeError outside -32768..32767), a number Default when
// the text is not a point-decimal one, a text cut to Capacity characters.
void Read(const TParamsReader& r, std::string_view Key, double Default, std::int32_t& v);
void Read(const TParamsReader& r, std::string_view Key, double Default, std::int16_t& v);
void Read(const TParamsReader& r, std::string_view Key, double Default, std::int64_t& v);
void Read(const TParamsReader& r, std::string_view Key, double Default, float& v);
void ReadText(const TParamsReader& r, std::string_view Key, std::size_t Capacity, bool Trimmed, std::string& v);
// The key a field is read or written with in a structure version.
const char* ReadKey(const char* Key, const char* OldKey, std::int32_t Version);
const char* WriteKey(const char* Key, const char* OldKey, unsigned Flags, std::int32_t Version);
// False when the field is not read in a structure version; Reset then says
// whether the member gets the field's Default.
bool IsRead(unsigned Flags, std::int32_t Since, std::int32_t Version, bool& Reset);
}  // namespace fields

// Fills the record from a parameter list of a structure version, field by
// field in the table's order (a range error leaves the fields before it set).
template <class P>
void ReadParamFields(const TParamTable<P>& Table, std::string_view ParamsList, std::int32_t Version, P& Record) {
  TParamsReader r(ParamsList);
  for (const TParamField<P>& f : Table) {
    bool reset = false;
    bool read = fields::IsRead(f.Flags, f.Since, Version, reset);
    if (!read && !reset) continue;
    const char* key = fields::ReadKey(f.Key, f.OldKey, Version);
    std::visit(
        [&](auto m) {
          auto& v = Record.*m;
          using T = std::remove_cvref_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::string>) {
            if (read)
              fields::ReadText(r, key, static_cast<std::size_t>(f.Digits), (f.Flags & pfTrimmedRead) != 0, v);
            else
              v.clear();
          } else if (read) {
            fields::Read(r, key, f.Default, v);
          } else {
            v = static_cast<T>(f.Default);
          }
        },
        f.Member);
  }
}

// The parameter list of the record in the table's order, always with the
// newest keys but where a field keeps its old key in old structures.
template <class P>
std::string WriteParamFields(const TParamTable<P>& Table, std::int32_t Version, const P& Record) {
  TParamsWriter w;
  for (const TParamField<P>& f : Table) {
    const char* key = fields::WriteKey(f.Key, f.OldKey, f.Flags, Version);
    std::visit(
        [&](auto m) {
          using T = std::remove_cvref_t<decltype(Record.*m)>;
          if constexpr (std::is_same_v<T, std::string>)
            w.AddText(key, Record.*m, static_cast<std::size_t>(f.Digits), (f.Flags & pfKeepBlanks) == 0);
          else if constexpr (std::is_same_v<T, float>)
            w.AddFloat(key, Record.*m, f.Digits);
          else
            w.AddInt(key, Record.*m);
        },
        f.Member);
  }
  return w.Text();
}

// A kind's record read from its parameter list in the tree's structure
// version, and written to it.
template <class P>
void ParamsListToRecord(const TRailObject& Obj, const TParamTable<P>& Table, P& Record) {
  ReadParamFields(Table, Obj.ParamsList(), Obj.RailStructVersion(), Record);
}
template <class P>
void RecordToParamsList(TRailObject& Obj, const TParamTable<P>& Table, const P& Record) {
  Obj.SetParamsList(WriteParamFields(Table, Obj.RailStructVersion(), Record));
}

template <class Base, class P, const TParamTable<P>& (*Fields)()>
void TTabledRecord<Base, P, Fields>::ParamsListToParams() {
  ParamsListToRecord(*this, Fields(), this->fParams);
}
template <class Base, class P, const TParamTable<P>& (*Fields)()>
void TTabledRecord<Base, P, Fields>::ParamsToParamsList() {
  RecordToParamsList(*this, Fields(), this->fParams);
}

// A kind takes its name and key from its record unless it has either already.
void TakeNameAndKey(TRailObject& Obj, const std::string& Name, std::int32_t Key);

}  // namespace orb
