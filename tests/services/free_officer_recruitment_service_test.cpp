// Hiring free officers: worked prices, the reasons that stop a hire, the best two per call, where the
// hires are placed, and which officers count as free.
#include <gtest/gtest.h>

#include "models/game_state.hpp"
#include "services/free_officer_recruitment_service.hpp"
#include "support/test_log.hpp"

using namespace th;

namespace {

// Builds a catalogue record from the four stats only; the tests feed it to score and price, and
// the name is just its id after a fixed prefix.
Officer officerWith(int id, int force, int command, int intelligence, int politics) {
    return Officer{.id = id, .name = "在野" + std::to_string(id), .force = force, .command = command,
                   .intelligence = intelligence, .politics = politics};
}

// Has no faction and leaves the employment status at its default, which these tests expect to
// count as free. Loyalty 60 and lastRecruitAttemptDay 12 are set so the hire test can check which
// fields a hire replaces and which it keeps.
OfficerState freeState(int id) { return OfficerState{.officerId = id, .loyalty = 60, .lastRecruitAttemptDay = 12}; }

/// Six cities; 曹操 (1, capital 许昌 = city 0) owns 0 and 1, 刘备 (2, capital 小沛 = 3) owns 3, 袁绍 (3, a
/// capital that names no city) owns 2, 孙策 (4, no capital) owns 4, 张鲁 (5, capital 许昌, which is 曹操's)
/// owns 5, 张角 (6) owns nothing. Free officers 101 to 104 score 88.1, 86.1, 66.6 and 40.3.
std::shared_ptr<GameState> hiringState() {
    // Fills the raw fields directly, so the service sees exactly these six cities, six factions
    // and five officers.
    GameState::Fields f;
    f.selectedFactionId = 1;
    int idx = 0;
    for (const char* name : {"许昌", "洛阳", "邺城", "小沛", "下邳", "汉中"}) {
        f.cities.insert_or_assign(idx, City{.idx = idx, .nameSimp = name});
        ++idx;
    }
    // Every faction gets officerCount 1, cityCount 1 and 5000 funds, whatever it really holds;
    // only the capital names differ.
    const auto faction = [&](int id, const char* name, const char* capital) {
        f.factions.insert_or_assign(id, Faction{.id = id, .name = name, .officerCount = 1, .cityCount = 1,
                                                .capital = capital, .funds = 5000});
    };
    faction(1, "曹操", "许昌");
    faction(2, "刘备", "小沛");
    faction(3, "袁绍", "旧都");
    faction(4, "孙策", "");
    faction(5, "张鲁", "许昌");
    faction(6, "张角", "巨鹿");
    // The index in this array is the city index: city 0 belongs to faction 1, city 2 to faction 3,
    // and so on.
    const int owners[] = {1, 1, 3, 2, 4, 5};
    for (int i = 0; i < 6; ++i)
        f.cityStates.insert_or_assign(i, CityState{.cityIdx = i, .factionId = owners[i], .officers = {}});
    // City 0's garrison starts as just officer 1, so the hire test can see that hires are not
    // added to it.
    f.cityStates[0].officers = {1};
    // Officer 1 has the same stats as 101 (score 88.1) but is employed, so he must never be
    // offered.
    f.officers.insert_or_assign(1, officerWith(1, 72, 97, 93, 94));
    f.officerStates.insert_or_assign(1, OfficerState{.officerId = 1, .factionId = 1,
                                                     .employmentStatus = OfficerEmploymentStatus::employed, .cityIdx = 0});
    // Map order differs from score order on purpose.
    f.officers.insert_or_assign(103, officerWith(103, 99, 85, 35, 22));
    f.officers.insert_or_assign(101, officerWith(101, 72, 97, 93, 94));
    f.officers.insert_or_assign(104, officerWith(104, 41, 40, 40, 40));
    f.officers.insert_or_assign(102, officerWith(102, 98, 95, 77, 64));
    // All four get the same free state; only their stats tell them apart.
    for (int id : {103, 101, 104, 102}) f.officerStates.insert_or_assign(id, freeState(id));
    return std::make_shared<GameState>(std::move(f));
}

/// Adds `n` employed officers to a faction.
void addEmployed(GameState& state, int factionId, int n) {
    for (int i = 0; i < n; ++i) {
        // Ids start at 1000 + factionId * 1000 (faction 1 gives 2000, 2001, ...), well clear of 1
        // and 101 to 104.
        const int id = 1000 + factionId * 1000 + i;
        state.officerStates.insert_or_assign(id, OfficerState{.officerId = id, .factionId = factionId,
                                                              .employmentStatus = OfficerEmploymentStatus::employed});
    }
}

TEST(FreeOfficerRecruitmentServiceTest, PricesMatchWorkedFigures) {
    struct Row {
        int force, command, intelligence, politics;
        double score;
        int price;
    };
    const Row rows[] = {
        {0, 0, 0, 0, 0.0, 200},         {5, 5, 5, 5, 5.0, 200},           {40, 40, 40, 40, 40.0, 200},
        {41, 40, 40, 40, 40.3, 201},    {50, 50, 50, 50, 50.0, 250},      {60, 60, 60, 60, 60.0, 300},
        {68, 70, 80, 86, 74.6, 373},    {98, 95, 77, 64, 86.1, 430},      {72, 97, 93, 94, 88.1, 440},
        {99, 85, 35, 22, 66.6, 333},    {100, 100, 100, 100, 100.0, 500},
    };
    // The rows fit score = 0.3 force + 0.3 command + 0.2 intelligence + 0.2 politics and price =
    // five times the score rounded down, never under 200. For 72/97/93/94: 21.6 + 29.1 + 18.6 +
    // 18.8 = 88.1, times five is 440.5, so the price is 440.
    for (const Row& r : rows) {
        const Officer o = officerWith(1, r.force, r.command, r.intelligence, r.politics);
        EXPECT_NEAR(FreeOfficerRecruitmentService::score(o), r.score, 1e-9);
        EXPECT_EQ(FreeOfficerRecruitmentService::price(o), r.price)
            << r.force << "/" << r.command << "/" << r.intelligence << "/" << r.politics;
    }
}

TEST(FreeOfficerRecruitmentServiceTest, ReasonsAreTestedInOrder) {
    auto state = hiringState();
    FreeOfficerRecruitmentService service(state);
    const Faction rich = state->factions.at(1);
    EXPECT_EQ(service.canRecruit(rich), std::nullopt);
    // 499 fails and 500 passes, so the funds rule needs at least 500, not enough for a given
    // officer.
    EXPECT_EQ(service.canRecruit(rich.copyWith({.funds = 499})), "资金不足（需要至少500）");
    EXPECT_EQ(service.canRecruit(rich.copyWith({.funds = 500})), std::nullopt);

    addEmployed(*state, 1, 99);  // 100 with 曹操 himself
    // The count comes from the employed officer states (1 + 99), not from the faction record,
    // which still says 1.
    EXPECT_EQ(service.getFactionOfficerCount(1), 100);
    // Funds of 0 would also fail, but the limit message wins, so the limit is checked before
    // funds.
    EXPECT_EQ(service.canRecruit(rich.copyWith({.funds = 0})), "武将数已达上限（100人）");

    for (int id : {101, 102, 103, 104}) state->officerStates.erase(id);
    // 刘备 has funds and few officers; with every free officer erased, only the last reason is left.
    EXPECT_EQ(service.canRecruit(state->factions.at(2)), "没有可招募的在野武将");

    test::clearLog();
    // The same reason is written to the log when the second argument is false and kept out of it
    // when it is true.
    EXPECT_TRUE(service.autoRecruit(state->factions.at(2), false).empty());
    EXPECT_TRUE(test::logContains("刘备 无法招募: 没有可招募的在野武将"));
    test::clearLog();
    EXPECT_TRUE(service.autoRecruit(state->factions.at(2), true).empty());
    EXPECT_TRUE(test::logLines().empty());
}

TEST(FreeOfficerRecruitmentServiceTest, HiresTheBestTwoIntoTheCapital) {
    auto state = hiringState();
    // Two generators with the same seed: `same` replays the draws the service makes, so the
    // expected loyalties can be worked out.
    RandomSource random(5);
    RandomSource same(5);
    FreeOfficerRecruitmentService service(state, &random);

    // 101 (88.1) and 102 (86.1) beat 103 (66.6) and 104 (40.3), although the map holds them in the
    // order 103, 101, 104, 102.
    const auto results = service.autoRecruit(state->factions.at(1), true);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].officerId, 101);
    EXPECT_EQ(results[0].cost, 440);
    EXPECT_NEAR(results[0].score, 88.1, 1e-9);
    EXPECT_EQ(results[0].officer, state->officers.at(101));
    EXPECT_EQ(results[1].officerId, 102);
    EXPECT_EQ(results[1].cost, 430);
    // Loyalty 70 + k, drawn in turn from the caller's generator.
    EXPECT_EQ(results[0].loyalty, 70 + same.nextInt(0, 20));
    EXPECT_EQ(results[1].loyalty, 70 + same.nextInt(0, 20));

    const Faction after = state->factions.at(1);
    EXPECT_EQ(after.funds, 5000 - 440 - 430);
    // One officer at the start plus the two hires.
    EXPECT_EQ(after.officerCount, 3);
    const OfficerState hired = state->officerStates.at(101);
    EXPECT_EQ(hired.factionId, 1);
    EXPECT_EQ(hired.employmentStatus, OfficerEmploymentStatus::employed);
    EXPECT_EQ(hired.taskStatus, OfficerTaskStatus::standby);
    EXPECT_EQ(hired.cityIdx, 0);
    EXPECT_EQ(hired.loyalty, results[0].loyalty);
    EXPECT_EQ(hired.lastRecruitAttemptDay, 12) << "other fields are kept";
    // The hire gets the capital's index in cityIdx, but the garrison list keeps only officer 1.
    EXPECT_EQ(state->cityStates.at(0).officers, std::vector<int>{1}) << "placed in the capital, not its garrison";
    EXPECT_EQ(state->officerStates.at(103).employmentStatus, OfficerEmploymentStatus::free);
}

TEST(FreeOfficerRecruitmentServiceTest, StopsAtTheFundsOrTheOfficerLimit) {
    struct Row {
        const char* why;
        int funds;
        int alreadyEmployed;
        std::size_t hired;
        int fundsAfter;
    };
    const Row rows[] = {
        {"700 funds: the best costs 500, then 200 is below 500", 700, 0, 1, 200},
        {"1000 funds: two at 500, never a third", 1000, 0, 2, 0},
        {"99 employed: the first hire reaches 100", 5000, 98, 1, 4500},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        auto state = hiringState();
        for (int id : {101, 102, 103}) {
            Officer& o = state->officers[id];
            // All four stats at 100 give a score of 100 and a price of 500, the same as the funds
            // threshold.
            o.force = o.command = o.intelligence = o.politics = 100;  // 500 each
        }
        state->factions[1].funds = r.funds;
        // 曹操 himself is also employed, so 98 added here makes 99 before any hire.
        addEmployed(*state, 1, r.alreadyEmployed);
        FreeOfficerRecruitmentService service(state);
        const auto results = service.autoRecruit(state->factions.at(1), true);
        EXPECT_EQ(results.size(), r.hired);
        EXPECT_EQ(state->factions.at(1).funds, r.fundsAfter);
        for (const auto& h : results) {
            EXPECT_EQ(h.cost, 500);
            EXPECT_GE(h.loyalty, 70);
            EXPECT_LE(h.loyalty, 90);
        }
    }
}

TEST(FreeOfficerRecruitmentServiceTest, HiresLandInACityOfTheHiringFaction) {
    struct Row {
        int factionId;
        std::optional<int> city;
        const char* why;
    };
    const Row rows[] = {
        {1, 0, "its capital"},
        {2, 3, "its capital, not the first city of the map"},
        {3, 2, "a capital that names no city: its own first city"},
        {5, 5, "a capital named after another faction's city: its own city"},
        {4, std::nullopt, "no capital: no city"},
        {6, std::nullopt, "no city of its own"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        auto state = hiringState();
        FreeOfficerRecruitmentService service(state);
        const auto results = service.autoRecruit(state->factions.at(r.factionId), true);
        ASSERT_FALSE(results.empty());
        // cityIdx is optional: empty when the faction has no capital or no city of its own to
        // place the hire in.
        EXPECT_EQ(state->officerStates.at(results[0].officerId).cityIdx, r.city);
    }
}

TEST(FreeOfficerRecruitmentServiceTest, OnlyOfficersWithoutALordAreOffered) {
    auto state = hiringState();
    // A faction id excludes him even though he is marked free.
    state->officerStates[101] = freeState(101).copyWith({.factionId = 2});  // inconsistent: free with a faction
    state->officerStates[102] = freeState(102).copyWith({.employmentStatus = OfficerEmploymentStatus::pending});
    // His state stays, but with no catalogue record he is not offered.
    state->officers.erase(103);                                              // no record
    FreeOfficerRecruitmentService service(state);

    const auto offered = service.getAvailableFreeOfficers();
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].first, 104);
    const auto results = service.autoRecruit(state->factions.at(1), true);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].officerId, 104);
    // 41/40/40/40 scores 40.3; five times that is 201.5, rounded down to 201.
    EXPECT_EQ(results[0].cost, 201);
}

}  // namespace
