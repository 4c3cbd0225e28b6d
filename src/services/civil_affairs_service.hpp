#pragma once

#include "models/city.hpp"
#include "models/city_state.hpp"

#include <memory>
#include <string>
#include <vector>

namespace th {

class GameState;

/// One civil officer's month: paid and worked, or unpaid for lack of funds.
struct OfficerCivilAffairsResult {
    int officerId = 0;
    std::string officerName;
    int cityIdx = 0;
    std::string cityName;  ///< simplified Chinese
    bool success = false;
    int salary = 0;  ///< 2 × politics, also when he failed
    int productivityGain = 0;
    int riseRateGain = 0;
    int disasterRateGain = 0;
    int troopsGain = 0;

    bool operator==(const OfficerCivilAffairsResult&) const = default;
};

/// A faction's month of civil affairs.
struct CivilAffairsReport {
    std::vector<OfficerCivilAffairsResult> results;  ///< in the order of the officer states
    int civilSalary = 0;                             ///< taken from the funds; 0 when nothing was taken

    /// Sums over the officers who worked.
    int totalProductivityGain() const;
    int totalRiseRateGain() const;
    int totalDisasterRateGain() const;
    int totalTroopsGain() const;
};

/// What one month of an officer's civil work would bring a city, before the city's limits.
struct MonthlyGrowthEstimate {
    int productivity = 0;
    int riseRate = 0;
    int disasterRate = 0;
    int troops = 0;
    int salary = 0;

    bool operator==(const MonthlyGrowthEstimate&) const = default;
};

/// The monthly civil-affairs settlement of one faction: salaries, growth of the cities its civil
/// officers work in, and natural recovery of its other cities. Keeps no state between calls.
class CivilAffairsService {
public:
    explicit CivilAffairsService(std::shared_ptr<GameState> gameState);

    /// Pays the faction's civil officers and applies their work and the natural recovery.
    CivilAffairsReport processMonthlyGrowth(int factionId);
    /// The gains an officer of this politics would bring the city in a month, and his salary.
    static MonthlyGrowthEstimate estimateMonthlyGrowth(const City& city, const CityState& cityState, int politics);

private:
    std::shared_ptr<GameState> m_gameState;
};

}  // namespace th
