// The computer opponent's tuning rows by difficulty and personality.
#include <gtest/gtest.h>

#include "models/ai_logger.hpp"
#include "models/ai_tuning.hpp"

using namespace th;

namespace {

// EXPECT_EQ on doubles compares exactly, so each row must hold these exact literal values.
TEST(AITuningTest, DifficultyRows) {
    struct Case {
        AIDifficulty difficulty;
        double productionBonus, skipChance, warScoreFactor;
    };
    const Case cases[] = {
        {AIDifficulty::easy, 0.0, 0.3, 1.5},
        {AIDifficulty::normal, 0.0, 0.1, 1.0},
        {AIDifficulty::hard, 0.2, 0.0, 0.7},
    };
    for (const auto& c : cases) {
        const auto& row = AIDifficultyConfig::getConfig(c.difficulty);
        EXPECT_EQ(row.productionBonus, c.productionBonus);
        EXPECT_EQ(row.skipChance, c.skipChance);
        EXPECT_EQ(row.warScoreFactor, c.warScoreFactor);
        // A second call returns the same address, so getConfig hands out a reference to a stored
        // row instead of building a new one.
        EXPECT_EQ(&row, &AIDifficultyConfig::getConfig(c.difficulty));  // shared constant rows
    }
}

// Aggression is an integer, while both biases are doubles. diplomacyBias is signed, negative for
// the aggressive row and positive for the defensive one.
TEST(AITuningTest, PersonalityRows) {
    struct Case {
        AIPersonality personality;
        int aggression;
        double diplomacyBias, developmentFocus;
    };
    const Case cases[] = {
        {AIPersonality::aggressive, 90, -0.5, 0.3},
        {AIPersonality::defensive, 30, 0.5, 0.8},
        {AIPersonality::balanced, 60, 0.0, 0.5},
    };
    for (const auto& c : cases) {
        const auto& row = AIPersonalityConfig::forPersonality(c.personality);
        EXPECT_EQ(row.aggression, c.aggression);
        EXPECT_EQ(row.diplomacyBias, c.diplomacyBias);
        EXPECT_EQ(row.developmentFocus, c.developmentFocus);
    }
}

// valueName gives the bare enumerator name, and debugText prefixes it with the type name and a
// dot. AILogger::instance returns one object on every call.
TEST(AITuningTest, NamesAndTheSilentLogger) {
    EXPECT_EQ(valueName(AIDifficulty::hard), "hard");
    EXPECT_EQ(valueName(AIPersonality::defensive), "defensive");
    EXPECT_EQ(debugText(AIDifficulty::easy), "AIDifficulty.easy");
    EXPECT_EQ(debugText(AIPersonality::balanced), "AIPersonality.balanced");
    EXPECT_EQ(&AILogger::instance(), &AILogger::instance());
}

}  // namespace
