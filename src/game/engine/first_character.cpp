/*
 * Returns a string's first user-perceived character, using Qt grapheme boundaries.
 */
#include "game/engine/first_character.hpp"

#include <QTextBoundaryFinder>

namespace th {

QString firstCharacter(const QString& text) {
    if (text.isEmpty()) return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const auto next = finder.toNextBoundary();
    // Falls back to one code unit when no boundary is found.
    return text.left(next > 0 ? next : 1);
}

}  // namespace th
