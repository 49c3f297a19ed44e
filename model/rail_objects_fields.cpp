/*
 * Holds the parts of table-driven record reading and writing that do not depend on the record
 * type: turning one item's text into a member by the member's type, and choosing a field's key and
 * treatment from the structure version.
 */
#include "model/rail_objects_fields.h"

#include <limits>

#include "platform/exception.h"
#include "platform/format.h"

namespace orb::fields {

void Read(const TParamsReader& r, std::string_view Key, double Default, std::int32_t& v) {
  v = StrToIntDef(r.Str(Key), static_cast<std::int32_t>(Default));
}

void Read(const TParamsReader& r, std::string_view Key, double Default, std::int16_t& v) {
  int value = 0;
  // Text that is no integer falls back to Default, but a number out of range throws before v is
  // assigned: "abc" gives Default, 40000 leaves v as it was.
  if (!TryStrToInt(r.Str(Key), value)) {
    v = static_cast<std::int16_t>(Default);
    return;
  }
  if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
    throw ERangeError("Range check error");
  v = static_cast<std::int16_t>(value);
}

void Read(const TParamsReader& r, std::string_view Key, double Default, std::int64_t& v) {
  v = r.Int64(Key, static_cast<std::int64_t>(Default));
}

void Read(const TParamsReader& r, std::string_view Key, double Default, float& v) {
  v = r.Float(Key, static_cast<float>(Default));
}

void ReadText(const TParamsReader& r, std::string_view Key, std::size_t Capacity, bool Trimmed, std::string& v) {
  v = Trimmed ? r.TrimmedText(Key, Capacity) : r.Text(Key, Capacity);
}

const char* ReadKey(const char* Key, const char* OldKey, std::int32_t Version) {
  return OldKey && Version < 3 ? OldKey : Key;
}

const char* WriteKey(const char* Key, const char* OldKey, unsigned Flags, std::int32_t Version) {
  // Unlike reading, writing needs pfOldKeyWritten as well, so a version 2 list read by its old key
  // may be written back with the new one.
  return OldKey && (Flags & pfOldKeyWritten) && Version < 3 ? OldKey : Key;
}

bool IsRead(unsigned Flags, std::int32_t Since, std::int32_t Version, bool& Reset) {
  Reset = false;
  // Since plays no part here, and Reset stays false, so from version 3 on the member keeps its
  // value.
  if (Flags & pfOnlyOld) return Version < 3;
  if (Version >= Since) return true;
  Reset = (Flags & pfKeepBefore) == 0;
  return false;
}

}  // namespace orb::fields

namespace orb {

void TakeNameAndKey(TRailObject& Obj, const std::string& Name, std::int32_t Key) {
  if (!Obj.ObjName().empty() || Obj.ObjKey() > 0) return;
  Obj.SetObjName(Name);
  Obj.SetObjKey(Key);
}

}  // namespace orb
