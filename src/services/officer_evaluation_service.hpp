#pragma once

#include "models/army.hpp"
#include "models/city.hpp"
#include "models/officer.hpp"

#include <cstdint>
#include <optional>

namespace th {

/// Troops of an army per type; only the three English type texts count.
struct TroopTally {
    std::int64_t cavalry = 0;
    std::int64_t archer = 0;
    std::int64_t spearman = 0;

    std::int64_t total() const { return cavalry + archer + spearman; }
    bool operator==(const TroopTally&) const = default;
};

/// What a defender brings to a siege besides his army. An attacker's values are ignored.
struct SiegeDefence {
    const City* city = nullptr;  ///< none: a garrison estimated without a city (factor 1.5)
    int cityTroops = 0;
    int disasterRate = 200;
};

/// The power formulas that battles compare: officer abilities, army and city turned into one real.
/// Stateless; every operation is pure.
class OfficerEvaluationService {
public:
    OfficerEvaluationService() = delete;

    /// Siege power of an officer with an army (or none) attacking or defending a city.
    static double calculateActualSiegePower(const Officer& officer, const Army* army, bool isAttacker,
                                            const SiegeDefence& defence = {});
    static double calculateActualSiegePower(const Officer& officer, const std::optional<Army>& army, bool isAttacker,
                                            const SiegeDefence& defence = {}) {
        return calculateActualSiegePower(officer, army ? &*army : nullptr, isAttacker, defence);
    }
    /// Field power of an officer leading an army.
    static double calculateActualFieldPower(const Officer& officer, const Army& army);
    /// Siege power the officer would have attacking with a standard full army.
    static double estimateSiegePower(const Officer& officer);
    /// Field power the officer would have with a standard full army of three types at full morale.
    static double estimateFieldPower(const Officer& officer);
    /// The city's defence factor: its type's factor times the disaster defence factor.
    static double getCityDefenseBonus(const City& city, int disasterRate);
    /// Chance 0.4..1.0 that the officer escapes capture; a lord always escapes.
    static double calculateEscapeRate(const Officer& officer, bool isLord = false);

    /// 1.2 for three troop types with troops, 1.1 for two, 1.0 otherwise.
    static double calculateTroopDiversityBonus(const Army& army);
    /// The army's troops per English type text; any other text is ignored.
    static TroopTally getTroopsByType(const Army& army);
    /// 0.95 at a disaster rate of 0 up to 1.05 at 200 (the rate is clamped to 0..200).
    static double calculateDisasterDefenseFactor(int disasterRate);
};

}  // namespace th
