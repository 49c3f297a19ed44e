/*
 * Supplies the texts for system error numbers and for bad list indexes; the caller decides whether
 * to throw them.
 */
#include "platform/exception.h"
#include "platform/os_error.h"

#include <cerrno>
#include <cstring>

namespace orb {

std::string OsErrorText(int err) {
  switch (err) {
    case EROFS: return "файловая система доступна только для чтения";
    case EACCES:
    case EPERM: return "нет прав доступа";
    case ENOENT: return "нет такого файла или каталога";
    case ENOTDIR: return "часть пути не является каталогом";
    case EISDIR: return "это каталог, а не файл";
    case ENOSPC: return "на диске нет места";
    case EDQUOT: return "превышена квота диска";
    case ELOOP: return "слишком много символических ссылок (или ссылка там, где нужен файл)";
    case ENAMETOOLONG: return "слишком длинное имя";
    case EEXIST: return "файл уже существует";
    case EMFILE:
    case ENFILE: return "открыто слишком много файлов";
    case EIO: return "ошибка ввода-вывода";
    case EBUSY: return "устройство или ресурс занят";
    case ENXIO: return "нет такого устройства или адреса";
    // Numbers without a text of their own get the C library's wording, which need not be Russian.
    default: return std::strerror(err);
  }
}

// The index is shown as passed, so -1 for a list named X gives "Неверный индекс (-1) для списка
// X!".
std::string IndexErrorText(const std::string& listName, long long index) {
  return "Неверный индекс (" + std::to_string(index) + ") для списка " + listName + "!";
}

}  // namespace orb
