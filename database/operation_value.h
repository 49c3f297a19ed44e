// The value a query answers in its first record's named column, read in one
// operation of the data module (a transaction of its own, or within the
// running operation: RunStatement).
#pragma once

#include <string>
#include <string_view>

#include "database/udtmdlorb.h"

namespace orb {

template <class T>
T OperationValue(TdtmdlORB& dm, const SqlCommand& cmd, std::string_view column, T (FbField::*as)() const) {
  T value{};
  dm.RunStatement([&] {
    dm.SendFastSQL(cmd);
    value = (dm.FastFieldByName(column).*as)();
    dm.ResetFastFields();
  });
  return value;
}

inline int OperationInt(TdtmdlORB& dm, const SqlCommand& cmd, std::string_view column) {
  return OperationValue(dm, cmd, column, &FbField::AsInteger);
}

}  // namespace orb
