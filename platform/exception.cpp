#include "platform/exception.h"

namespace orb {

std::string IndexErrorText(const std::string& listName, long long index) {
  return "Неверный индекс (" + std::to_string(index) + ") для списка " + listName + "!";
}

}  // namespace orb
