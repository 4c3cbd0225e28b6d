#pragma once

#include <QString>

#include <string_view>

namespace th {

/// A UTF-8 text of the rules as a Qt string.
inline QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace th
