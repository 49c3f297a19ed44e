// The windows hand the cores' UTF-8 texts to Qt and back.
#pragma once

#include <QString>
#include <string>

namespace orb {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline std::string S(const QString& s) { return s.toStdString(); }

}  // namespace orb
