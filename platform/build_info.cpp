#include "platform/build_info.h"

#include "platform/format.h"

namespace orb {

std::string BuildDateLine() {
  // __DATE__ is "Mmm dd yyyy", the day padded with a blank.
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::string date = __DATE__;
  int month = 0;
  for (int i = 0; i < 12; ++i)
    if (date.compare(0, 3, months[i]) == 0) month = i + 1;
  const int day = (date[4] == ' ' ? 0 : date[4] - '0') * 10 + (date[5] - '0');
  return Format("Сборка от %.2d.%.2d.%S", {day, month, date.substr(7, 4)});
}

}  // namespace orb
