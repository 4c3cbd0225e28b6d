/*
 * Settles one faction's month of civil affairs. Each employed civil officer with a city costs 2 ×
 * politics in salary, checked against the funds read at the start. While the running total stays
 * within those funds, his politics grows his city's productivity, rise rate, disaster prevention
 * and troops through rawGains and applyGrowth. The faction's cities with no civil officer get a
 * small natural recovery instead. estimateMonthlyGrowth runs the same formula with no limits and
 * no writes.
 */
#include "services/civil_affairs_service.hpp"

#include "models/faction_treasury.hpp"
#include "models/game_state.hpp"
#include "utils/num.hpp"

#include <algorithm>
#include <unordered_set>

namespace th {

namespace {

/// The four raw gains of one month's work, all from the values before it.
struct Gains {
    int productivity;
    int riseRate;
    int disasterRate;
    int troops;
};

// Gains scale with politics and shrink as each value nears its limit. Example: politics 80,
// productivity 200 of max 1000, rise rate 20, disaster rate 50 and troops 3000 of max 10000 give m
// = 0.6, u = 0.2 and t = 0.3, so productivity +96, rise rate +32, disaster rate +43 and troops
// +336.
Gains rawGains(const City& city, const CityState& s, int politics) {
    const double p = politics;
    const double P = s.productivity;
    const double M = city.productionMax;
    const double R = s.riseRate;
    const double D = s.disasterRate;
    const double X = s.troops;
    const double L = city.troopsMax;
    // Rise rate scales three of the four gains; the factor bottoms out at 0.3 for any rise rate
    // below -40.
    const double m = clampReal((R + 100) / 200, 0.3, 1.0);
    // A production max below 1 gives u = 1 and so no productivity gain; a troop max of 0 or less
    // likewise gives no troop gain.
    const double u = M < 1 ? 1.0 : P / M;
    const double t = L > 0 ? X / L : 1.0;
    return Gains{
        .productivity = roundToInt(M / 200 * (p / 100) * (1 - u) * 50 * m),
        .riseRate = roundToInt(0.5 * p * (1 - R / 100)),
        .disasterRate = roundToInt(p * 1.2 * (1 - D / 200) * m),
        .troops = roundToInt(p / 100 * (L / 100) * (1 - t) * 10 * m),
    };
}

/// Applies one officer's work to the city and returns what it actually added.
Gains applyGrowth(GameState& state, const City& city, const CityState& s, int politics) {
    const Gains raw = rawGains(city, s, politics);
    // Sums are taken in 64 bits so a large gain cannot overflow before clamping; e.g. productivity
    // 980 of max 1000 with a raw +96 is stored as 1000.
    const int productivity = clampInt(std::int64_t{s.productivity} + raw.productivity, 0, std::max(city.productionMax, 0));
    const int riseRate = clampInt(std::int64_t{s.riseRate} + raw.riseRate, -99, 100);
    const int disasterRate = clampInt(std::int64_t{s.disasterRate} + raw.disasterRate, 0, 200);
    const int troopLimit = std::max(truncToInt(city.troopsMax), 0);
    const int troops = clampInt(std::int64_t{s.troops} + raw.troops, 0, troopLimit);
    state.updateCityState(s.copyWith({
        .troops = troops,
        .productivity = productivity,
        .riseRate = riseRate,
        .disasterRate = disasterRate,
    }));
    // The gains returned are the clamped differences, so the example above reports +20, not +96.
    return Gains{productivity - s.productivity, riseRate - s.riseRate, disasterRate - s.disasterRate, troops - s.troops};
}

/// Cities of the faction without a civil officer recover a little rise rate and disaster prevention.
void applyNaturalRecovery(GameState& state, int factionId, const std::unordered_set<int>& workedCities) {
    // Changes are gathered first and written only after the loop, so cityStates is not updated
    // while it is being walked.
    std::vector<CityState> changed;
    for (const auto& [idx, s] : state.cityStates) {
        if (s.factionId != factionId || workedCities.contains(idx) || !state.cities.contains(idx)) continue;
        // Rise rate climbs by 3 up to 50 and disaster rate by 2 up to 100; e.g. 48 becomes 50, and
        // a value already at or above the cap stays as it is.
        const int riseRate = s.riseRate <= 49 ? std::min(s.riseRate + 3, 50) : s.riseRate;
        const int disasterRate = s.disasterRate <= 99 ? std::min(s.disasterRate + 2, 100) : s.disasterRate;
        if (riseRate != s.riseRate || disasterRate != s.disasterRate)
            changed.push_back(s.copyWith({.riseRate = riseRate, .disasterRate = disasterRate}));
    }
    for (const CityState& s : changed) state.updateCityState(s);
}

// Sums one field, picked by member pointer, over the results of officers who were paid and worked.
int sumOfSuccessful(const CivilAffairsReport& report, int OfficerCivilAffairsResult::*field) {
    int total = 0;
    for (const auto& r : report.results)
        if (r.success) total += r.*field;
    return total;
}

}  // namespace

int CivilAffairsReport::totalProductivityGain() const {
    return sumOfSuccessful(*this, &OfficerCivilAffairsResult::productivityGain);
}
int CivilAffairsReport::totalRiseRateGain() const { return sumOfSuccessful(*this, &OfficerCivilAffairsResult::riseRateGain); }
int CivilAffairsReport::totalDisasterRateGain() const {
    return sumOfSuccessful(*this, &OfficerCivilAffairsResult::disasterRateGain);
}
int CivilAffairsReport::totalTroopsGain() const { return sumOfSuccessful(*this, &OfficerCivilAffairsResult::troopsGain); }

CivilAffairsService::CivilAffairsService(std::shared_ptr<GameState> gameState) : m_gameState(std::move(gameState)) {}

CivilAffairsReport CivilAffairsService::processMonthlyGrowth(int factionId) {
    GameState& state = *m_gameState;
    CivilAffairsReport report;
    const auto factionIt = state.factions.find(factionId);
    // An unknown faction yields an empty report and changes nothing, not even natural recovery.
    if (factionIt == state.factions.end()) return report;
    // Read once: salaries are checked against the funds at the start of the settlement.
    const int funds = factionIt->second.funds;

    std::vector<OfficerState> civilOfficers;
    for (const auto& [id, s] : state.officerStates) {
        if (s.factionId == factionId && s.employmentStatus == OfficerEmploymentStatus::employed &&
            s.taskStatus == OfficerTaskStatus::civilAffairs && s.cityIdx)
            civilOfficers.push_back(s);
    }
    std::unordered_set<int> workedCities;
    // Every listed officer's city counts as worked, even if he is later skipped or unpaid, so such
    // a city gets no natural recovery.
    for (const auto& s : civilOfficers) workedCities.insert(*s.cityIdx);

    std::int64_t totalSalary = 0;
    for (const OfficerState& s : civilOfficers) {
        const auto officer = state.officers.find(s.officerId);
        if (officer == state.officers.end()) continue;
        const auto city = state.cities.find(*s.cityIdx);
        const auto cityState = state.getCityState(*s.cityIdx);
        // An officer whose record, city or city state is missing is skipped before his salary is
        // counted.
        if (city == state.cities.end() || !cityState) continue;

        const int salary = 2 * officer->second.politics;
        totalSalary += salary;
        OfficerCivilAffairsResult result{
            .officerId = s.officerId,
            .officerName = officer->second.name,
            .cityIdx = *s.cityIdx,
            .cityName = city->second.nameSimp,
            .success = false,
            .salary = salary,
        };
        // Once the running total passes the funds, this officer and every later one go unpaid.
        if (funds >= totalSalary) {
            // Example: funds 300 and officers of politics 80, 70 and 50 cost 160, 140 and 100; the
            // first two work and the third does not.
            const Gains g = applyGrowth(state, city->second, *cityState, officer->second.politics);
            result.success = true;
            result.productivityGain = g.productivity;
            result.riseRateGain = g.riseRate;
            result.disasterRateGain = g.disasterRate;
            result.troopsGain = g.troops;
        }
        report.results.push_back(std::move(result));
    }

    // Salaries are paid only when the funds cover all of them.
    if (totalSalary > 0 && funds >= totalSalary) {
        const int salary = static_cast<int>(totalSalary);
        state.updateFaction(updateFunds(state.factions.at(factionId), -salary));
        // In the example above the total of 400 exceeds 300, so nothing is taken even though two
        // officers worked. The total is at most the int funds here, so the cast keeps its value.
        report.civilSalary = salary;
    }
    applyNaturalRecovery(state, factionId, workedCities);
    return report;
}

// Returns the raw gains from rawGains, with none of applyGrowth's limits and no change to the
// state, so they may exceed what the city can actually gain.
MonthlyGrowthEstimate CivilAffairsService::estimateMonthlyGrowth(const City& city, const CityState& cityState,
                                                                 int politics) {
    const Gains g = rawGains(city, cityState, politics);
    return MonthlyGrowthEstimate{
        .productivity = g.productivity,
        .riseRate = g.riseRate,
        .disasterRate = g.disasterRate,
        .troops = g.troops,
        .salary = 2 * politics,
    };
}

}  // namespace th
