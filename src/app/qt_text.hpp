#pragma once

#include <QString>

#include <string_view>

namespace th {

/// A UTF-8 text of the rules as a Qt string.
inline QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

/// A text for a button as written: a button takes a lone '&' as its shortcut marker and would hide it.
inline QString buttonText(std::string_view s) { return qs(s).replace(QLatin1Char('&'), QStringLiteral("&&")); }

}  // namespace th
