#pragma once

#include <QString>

#include <string>

namespace th {

/// What stands in for a missing picture: the first character of a name as a reader sees it (a whole
/// grapheme: a character outside the basic plane or with combining marks is never split). Empty for "".
QString firstCharacter(const QString& text);
inline QString firstCharacter(const std::string& text) { return firstCharacter(QString::fromStdString(text)); }

}  // namespace th
