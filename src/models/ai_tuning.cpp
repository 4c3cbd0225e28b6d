/*
 * Maps each difficulty and personality to a fixed tuning row and to its stored value name. The
 * rows are constexpr file-level constants, so the references that getConfig and forPersonality
 * return stay valid for the whole program and are shared by every caller.
 */
#include "models/ai_tuning.hpp"

namespace th {

namespace {

// With skipChance 0.3, an easy planner skips about three turns in ten. Hard never skips and has a
// production bonus of 0.2, so its production is scaled by 1.2.
constexpr AIDifficultyConfig kEasy{.productionBonus = 0.0, .skipChance = 0.3, .warScoreFactor = 1.5};
constexpr AIDifficultyConfig kNormal{.productionBonus = 0.0, .skipChance = 0.1, .warScoreFactor = 1.0};
constexpr AIDifficultyConfig kHard{.productionBonus = 0.2, .skipChance = 0.0, .warScoreFactor = 0.7};

constexpr AIPersonalityConfig kAggressive{.aggression = 90, .diplomacyBias = -0.5, .developmentFocus = 0.3};
constexpr AIPersonalityConfig kDefensive{.aggression = 30, .diplomacyBias = 0.5, .developmentFocus = 0.8};
constexpr AIPersonalityConfig kBalanced{.aggression = 60, .diplomacyBias = 0.0, .developmentFocus = 0.5};

}  // namespace

std::string_view valueName(AIDifficulty v) {
    switch (v) {
        case AIDifficulty::easy: return "easy";
        case AIDifficulty::normal: return "normal";
        case AIDifficulty::hard: return "hard";
    }
    // Reached only for a value outside the three listed ones.
    return "normal";
}

std::string_view valueName(AIPersonality v) {
    switch (v) {
        case AIPersonality::aggressive: return "aggressive";
        case AIPersonality::defensive: return "defensive";
        case AIPersonality::balanced: return "balanced";
    }
    return "balanced";
}

std::string debugText(AIDifficulty v) { return "AIDifficulty." + std::string(valueName(v)); }
std::string debugText(AIPersonality v) { return "AIPersonality." + std::string(valueName(v)); }

const AIDifficultyConfig& AIDifficultyConfig::getConfig(AIDifficulty difficulty) {
    switch (difficulty) {
        case AIDifficulty::hard: return kHard;
        case AIDifficulty::normal: return kNormal;
        case AIDifficulty::easy: break;
    }
    // Easy and any unlisted value both land here, so an out-of-range difficulty gets the easy row
    // while valueName reports it as "normal".
    return kEasy;
}

const AIPersonalityConfig& AIPersonalityConfig::forPersonality(AIPersonality personality) {
    switch (personality) {
        case AIPersonality::balanced: return kBalanced;
        case AIPersonality::defensive: return kDefensive;
        case AIPersonality::aggressive: break;
    }
    return kAggressive;
}

}  // namespace th
