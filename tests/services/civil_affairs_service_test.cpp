// The monthly civil-affairs settlement: worked growth figures, salaries against the funds, natural
// recovery of the other cities, and the estimate shown before an appointment.
#include <gtest/gtest.h>

#include "models/game_state.hpp"
#include "services/civil_affairs_service.hpp"

using namespace th;

namespace {

// A city carrying only what the settlement reads: its index, name, production limit and troop
// limit.
City cityWith(int idx, int productionMax, double troopsMax) {
    return City{.idx = idx, .nameSimp = "城" + std::to_string(idx), .productionMax = productionMax, .troopsMax = troopsMax};
}

// An employed officer of the given faction on the civil-affairs task in the given city, the
// combination the settlement counts.
OfficerState civilOfficer(int id, int factionId, std::optional<int> cityIdx) {
    return OfficerState{.officerId = id,
                        .factionId = factionId,
                        .employmentStatus = OfficerEmploymentStatus::employed,
                        .taskStatus = OfficerTaskStatus::civilAffairs,
                        .cityIdx = cityIdx};
}

/// 曹操 (1) owns cities 0 to 4 and 刘备 (2) city 5. Cities 0 to 2 (P 500 of 2000, rise 10, disaster 20,
/// 1000 of 20000 troops) each have one civil officer of politics 100 (ids 1 to 3, in that order); city 3
/// (rise 49, disaster 99) and city 4 (rise 50, disaster 100) have none.
std::shared_ptr<GameState> settlementState(int funds) {
    GameState::Fields f;
    f.selectedFactionId = 1;
    for (int idx = 0; idx <= 5; ++idx) f.cities.insert_or_assign(idx, cityWith(idx, 2000, 20000.0));
    f.factions.insert_or_assign(1, Faction{.id = 1, .name = "曹操", .cityCount = 5, .funds = funds});
    f.factions.insert_or_assign(2, Faction{.id = 2, .name = "刘备", .cityCount = 1, .funds = 100});
    for (int idx = 0; idx <= 2; ++idx) {
        f.cityStates.insert_or_assign(idx, CityState{.cityIdx = idx, .factionId = 1, .troops = 1000, .productivity = 500,
                                                     .riseRate = 10, .disasterRate = 20});
    }
    // Cities 3 and 4 sit just below and exactly at the recovery caps of 50 and 100.
    f.cityStates.insert_or_assign(3, CityState{.cityIdx = 3, .factionId = 1, .riseRate = 49, .disasterRate = 99});
    f.cityStates.insert_or_assign(4, CityState{.cityIdx = 4, .factionId = 1, .riseRate = 50, .disasterRate = 100});
    // The other faction's city, used to check that only the processed faction's cities recover.
    f.cityStates.insert_or_assign(5, CityState{.cityIdx = 5, .factionId = 2, .riseRate = 10, .disasterRate = 20});
    for (int id = 1; id <= 3; ++id) {
        f.officers.insert_or_assign(id, Officer{.id = id, .name = "文官" + std::to_string(id), .politics = 100});
        f.officerStates.insert_or_assign(id, civilOfficer(id, 1, id - 1));
    }
    return std::make_shared<GameState>(std::move(f));
}

// The multiplier m follows 0.5 + rise rate ÷ 200, so rise 0 gives 0.5, 10 gives 0.55 and 90 gives
// 0.95, held at least 0.3. The fifth figure is twice the politics in every row, matching the 200
// salary paid at politics 100 below.
TEST(CivilAffairsServiceTest, EstimatesMatchWorkedFigures) {
    struct Row {
        int productivity, productionMax, riseRate, disasterRate, troops;
        double troopsMax;
        int politics;
        MonthlyGrowthEstimate expected;
    };
    const Row rows[] = {
        // m = 0.5: 1000/200 × 0.8 × 1 × 50 × 0.5 = 100; 0.5 × 80 = 40; 80 × 1.2 × 0.5 = 48; 0.8 × 100 × 10 × 0.5 = 400.
        {0, 1000, 0, 0, 0, 10000, 80, {100, 40, 48, 400, 160}},
        // m = 0.95: 5 × 0.5 × 50 × 0.95 = 118.75; 50 × 0.1 = 5; 120 × 0.5 × 0.95 = 57; 100 × 0.5 × 10 × 0.95 = 475.
        {500, 1000, 90, 100, 5000, 10000, 100, {119, 5, 57, 475, 200}},
        // Rise rate -99 gives m = 0.3 (0.005 clamped); no troop limit, no troops.
        {0, 2000, -99, 0, 0, 0, 50, {75, 50, 18, 0, 100}},
        // Every limit reached.
        {1000, 1000, 100, 200, 8000, 8000, 60, {0, 0, 0, 0, 120}},
        // No production limit: no productivity.
        {0, 0, 0, 0, 0, 5000, 70, {0, 35, 42, 175, 140}},
        // 2.5 rounds away from zero to 3.
        {0, 1000, 100, 0, 0, 1000, 1, {3, 0, 1, 1, 2}},
        // Productivity above its limit: the estimate goes negative, unclamped.
        {1200, 1000, 0, 0, 0, 1000, 50, {-12, 25, 30, 25, 100}},
        {300, 3000, 5, 40, 12000, 30000.0, 94, {333, 45, 47, 888, 188}},
        {250, 900, 2, 10, 5000, 9000.0, 64, {53, 31, 37, 131, 128}},
    };
    for (const Row& r : rows) {
        const City city = cityWith(0, r.productionMax, r.troopsMax);
        const CityState state{.cityIdx = 0, .troops = r.troops, .productivity = r.productivity, .riseRate = r.riseRate,
                              .disasterRate = r.disasterRate};
        // The rows carry no label, so the streamed inputs identify a failing row.
        EXPECT_EQ(CivilAffairsService::estimateMonthlyGrowth(city, state, r.politics), r.expected)
            << "P " << r.productivity << "/" << r.productionMax << ", R " << r.riseRate << ", D " << r.disasterRate
            << ", X " << r.troops << "/" << r.troopsMax << ", politics " << r.politics;
    }
}

// Each row runs one civil officer, id 7, whose estimate the rows above worked out. The new values
// are old plus estimate, except productivity, which is held to its limit: 1200 falls back to 1000.
TEST(CivilAffairsServiceTest, AppliedGrowthStaysWithinTheCityLimits) {
    struct Row {
        int productivity, productionMax, riseRate, disasterRate, troops;
        double troopsMax;
        int politics;
        int newProductivity, newRiseRate, newDisasterRate, newTroops;
    };
    const Row rows[] = {
        {0, 1000, 0, 0, 0, 10000, 80, 100, 40, 48, 400},
        {500, 1000, 90, 100, 5000, 10000, 100, 619, 95, 157, 5475},
        {0, 2000, -99, 0, 0, 0, 50, 75, -49, 18, 0},
        {0, 1000, 100, 0, 0, 1000, 1, 3, 100, 1, 1},
        {1200, 1000, 0, 0, 0, 1000, 50, 1000, 25, 30, 25},  // pulled back to the production limit
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.productivity);
        GameState::Fields f;
        f.cities.insert_or_assign(0, cityWith(0, r.productionMax, r.troopsMax));
        f.factions.insert_or_assign(1, Faction{.id = 1, .cityCount = 1, .funds = 10000});
        f.cityStates.insert_or_assign(0, CityState{.cityIdx = 0, .factionId = 1, .troops = r.troops,
                                                   .productivity = r.productivity, .riseRate = r.riseRate,
                                                   .disasterRate = r.disasterRate});
        f.officers.insert_or_assign(7, Officer{.id = 7, .name = "文官", .politics = r.politics});
        f.officerStates.insert_or_assign(7, civilOfficer(7, 1, 0));
        auto state = std::make_shared<GameState>(std::move(f));

        const CivilAffairsReport report = CivilAffairsService(state).processMonthlyGrowth(1);
        const CityState after = state->cityStates.at(0);
        EXPECT_EQ(after.productivity, r.newProductivity);
        EXPECT_EQ(after.riseRate, r.newRiseRate);
        EXPECT_EQ(after.disasterRate, r.newDisasterRate);
        EXPECT_EQ(after.troops, r.newTroops);
        ASSERT_EQ(report.results.size(), 1u);
        // Reported gains are new minus old, so the pulled-back row reports a productivity gain of
        // −200.
        EXPECT_EQ(report.results[0].productivityGain, r.newProductivity - r.productivity);
        EXPECT_EQ(report.results[0].troopsGain, r.newTroops - r.troops);
    }
}

// Three salaries of 200 make 600, which 1000 covers, leaving 400. Each worked city's productivity
// grows from 500 to 706.
TEST(CivilAffairsServiceTest, FundsThatCoverEverySalaryPayThemAll) {
    auto state = settlementState(1000);
    const CivilAffairsReport report = CivilAffairsService(state).processMonthlyGrowth(1);

    ASSERT_EQ(report.results.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const OfficerCivilAffairsResult& r = report.results[i];
        EXPECT_EQ(r.officerId, i + 1);
        EXPECT_EQ(r.cityIdx, i);
        EXPECT_EQ(r.cityName, "城" + std::to_string(i));
        EXPECT_TRUE(r.success);
        EXPECT_EQ(r.salary, 200);
        // P 500/2000, R 10, D 20, X 1000/20000 at politics 100 (m = 0.55): 706, 55, 79, 2045.
        EXPECT_EQ(r.productivityGain, 206);
        EXPECT_EQ(r.riseRateGain, 45);
        EXPECT_EQ(r.disasterRateGain, 59);
        EXPECT_EQ(r.troopsGain, 1045);
        EXPECT_EQ(state->cityStates.at(i).productivity, 706);
    }
    EXPECT_EQ(report.civilSalary, 600);
    EXPECT_EQ(state->factions.at(1).funds, 400);
    EXPECT_EQ(report.totalProductivityGain(), 618);
    EXPECT_EQ(report.totalRiseRateGain(), 135);
    EXPECT_EQ(report.totalDisasterRateGain(), 177);
    EXPECT_EQ(report.totalTroopsGain(), 3135);

    // Natural recovery: rise rate to at most 50 by 3, disaster prevention to at most 100 by 2; another
    // faction's city is left alone.
    EXPECT_EQ(state->cityStates.at(3).riseRate, 50);
    EXPECT_EQ(state->cityStates.at(3).disasterRate, 100);
    EXPECT_EQ(state->cityStates.at(4).riseRate, 50);
    EXPECT_EQ(state->cityStates.at(4).disasterRate, 100);
    EXPECT_EQ(state->cityStates.at(5).riseRate, 10);
}

// With 500 in funds, the first two officers still work, matching a running salary total of 200
// then 400. The third, at 600, fails. No salary is taken at all, and the total gain is 2 × 206 =
// 412.
TEST(CivilAffairsServiceTest, FundsShortOfTheTotalPayNobody) {
    auto state = settlementState(500);
    const CivilAffairsReport report = CivilAffairsService(state).processMonthlyGrowth(1);

    ASSERT_EQ(report.results.size(), 3u);
    EXPECT_TRUE(report.results[0].success);
    EXPECT_TRUE(report.results[1].success);
    const OfficerCivilAffairsResult& third = report.results[2];
    EXPECT_FALSE(third.success);
    EXPECT_EQ(third.salary, 200);
    EXPECT_EQ(third.productivityGain, 0);
    EXPECT_EQ(report.civilSalary, 0);
    EXPECT_EQ(state->factions.at(1).funds, 500) << "those who worked are not paid either";
    EXPECT_EQ(report.totalProductivityGain(), 412);
    // The third city gets neither growth nor natural recovery.
    EXPECT_EQ(state->cityStates.at(2).productivity, 500);
    EXPECT_EQ(state->cityStates.at(2).riseRate, 10);
    EXPECT_EQ(state->cityStates.at(2).disasterRate, 20);
}

// City 0 is emptied and two politics-80 officers are posted there. The first works from zero and
// gains 100/40/48/400, the first estimate row, leaving 100/40/48/400 for the second to start from.
TEST(CivilAffairsServiceTest, TwoOfficersInOneCityWorkInTurn) {
    auto state = settlementState(10000);
    state->cityStates[0] = CityState{.cityIdx = 0, .factionId = 1};
    state->cities[0] = cityWith(0, 1000, 10000.0);
    state->officers[1].politics = 80;
    state->officers[2].politics = 80;
    // Officer 2 moves from city 1 to city 0, leaving city 1 without a civil officer, so it
    // recovers instead.
    state->officerStates[2] = civilOfficer(2, 1, 0);

    const CivilAffairsReport report = CivilAffairsService(state).processMonthlyGrowth(1);
    // The second starts from what the first left: m = 0.7 and a tenth of the production filled.
    ASSERT_GE(report.results.size(), 2u);
    EXPECT_EQ(report.results[0].productivityGain, 100);
    EXPECT_EQ(report.results[1].productivityGain, 126);
    EXPECT_EQ(report.results[1].riseRateGain, 24);
    EXPECT_EQ(report.results[1].disasterRateGain, 51);
    EXPECT_EQ(report.results[1].troopsGain, 538);
    const CityState city = state->cityStates.at(0);
    EXPECT_EQ(city.productivity, 226);
    EXPECT_EQ(city.riseRate, 64);
    EXPECT_EQ(city.disasterRate, 99);
    EXPECT_EQ(city.troops, 938);
    EXPECT_EQ(state->cityStates.at(1).riseRate, 13) << "city 1 has no civil officer now";
}

TEST(CivilAffairsServiceTest, WhoCountsAsACivilOfficer) {
    auto state = settlementState(10000);
    // Not counted: another task, not employed, another faction, or no city.
    state->officerStates[1] = state->officerStates.at(1).copyWith({.taskStatus = OfficerTaskStatus::standby});
    state->officerStates[2] = state->officerStates.at(2).copyWith({.employmentStatus = OfficerEmploymentStatus::captured});
    // Officer 3 now belongs to faction 2, so faction 1's settlement does not count it.
    state->officerStates[3] = civilOfficer(3, 2, 2);
    state->officers.insert_or_assign(4, Officer{.id = 4, .name = "无城", .politics = 90});
    state->officerStates.insert_or_assign(4, civilOfficer(4, 1, std::nullopt));
    // Counted but skipped: no officer record; a city without a record. Their cities still do not recover.
    state->officerStates.insert_or_assign(5, civilOfficer(5, 1, 3));
    state->officers.insert_or_assign(6, Officer{.id = 6, .name = "异城", .politics = 90});
    state->officerStates.insert_or_assign(6, civilOfficer(6, 1, 9));

    const CivilAffairsReport report = CivilAffairsService(state).processMonthlyGrowth(1);
    // Nobody does any work, so no salary is taken and the funds stay at 10000.
    EXPECT_TRUE(report.results.empty());
    EXPECT_EQ(report.civilSalary, 0);
    EXPECT_EQ(state->factions.at(1).funds, 10000);
    EXPECT_EQ(state->cityStates.at(0).riseRate, 13) << "recovers: its officer is on standby";
    EXPECT_EQ(state->cityStates.at(3).riseRate, 49) << "an officer was posted here";
}

TEST(CivilAffairsServiceTest, AMissingFactionChangesNothing) {
    auto state = settlementState(1000);
    // Faction 9 does not exist, so no results are produced and no salary is taken.
    const CivilAffairsReport report = CivilAffairsService(state).processMonthlyGrowth(9);
    EXPECT_TRUE(report.results.empty());
    EXPECT_EQ(report.civilSalary, 0);

    // Nor does a faction whose cities have no officer recover anything but its own cities.
    const CivilAffairsReport other = CivilAffairsService(state).processMonthlyGrowth(2);
    EXPECT_TRUE(other.results.empty());
    EXPECT_EQ(state->cityStates.at(5).riseRate, 13);
    EXPECT_EQ(state->cityStates.at(5).disasterRate, 22);
    EXPECT_EQ(state->cityStates.at(3).riseRate, 49);
    EXPECT_EQ(state->factions.at(2).funds, 100);
}

}  // namespace
