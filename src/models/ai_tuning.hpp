#pragma once

#include <string>
#include <string_view>

namespace th {

/// How strong the computer opponent of a faction plays.
enum class AIDifficulty { easy, normal, hard };

/// How the computer opponent of a faction leans.
enum class AIPersonality { aggressive, defensive, balanced };

/// Value name, the stored JSON form ("hard").
std::string_view valueName(AIDifficulty v);
std::string_view valueName(AIPersonality v);
/// Log form ("AIDifficulty.hard").
std::string debugText(AIDifficulty v);
std::string debugText(AIPersonality v);

/// The tuning row of a difficulty. Only the columns the planners read are kept.
struct AIDifficultyConfig {
    double productionBonus;  ///< monthly production is scaled by 1 + this when above 0
    double skipChance;       ///< a planner skips its turn when a draw in [0, 1) is below this
    double warScoreFactor;   ///< scales the war desirability before the expansion term

    /// The constant row of a difficulty (shared, never changed).
    static const AIDifficultyConfig& getConfig(AIDifficulty difficulty);
};

/// The tuning row of a personality. Only the columns the planners read are kept.
struct AIPersonalityConfig {
    int aggression;           ///< adds aggression × 0.1 to the war desirability
    double diplomacyBias;     ///< read by its sign only
    double developmentFocus;  ///< multiplies a city's priority for civil officers

    /// The constant row of a personality (shared, never changed).
    static const AIPersonalityConfig& forPersonality(AIPersonality personality);
};

}  // namespace th
