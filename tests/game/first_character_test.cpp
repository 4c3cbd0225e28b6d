// The character that stands in for a missing portrait or emblem.
#include <gtest/gtest.h>

#include "game/engine/first_character.hpp"

namespace th {
namespace {

TEST(FirstCharacterTest, TakesTheWholeFirstCharacterAsAReaderSeesIt) {
    struct Case {
        const char* name;
        QString text;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"empty", QString(), QString()},
        {"han name", QStringLiteral("曹操"), QStringLiteral("曹")},
        {"latin name", QStringLiteral("Liu Bei"), QStringLiteral("L")},
        // Split in the middle, these would paint as a broken glyph.
        {"outside the basic plane", QString::fromUcs4(U"\U00020BB7吉"), QString::fromUcs4(U"\U00020BB7")},
        {"combining mark", QString::fromUcs4(U"e\u0301tienne"), QString::fromUcs4(U"e\u0301")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(firstCharacter(c.text), c.expected);
        EXPECT_EQ(firstCharacter(c.text.toStdString()), c.expected) << "the UTF-8 form agrees";
    }
}

}  // namespace
}  // namespace th
