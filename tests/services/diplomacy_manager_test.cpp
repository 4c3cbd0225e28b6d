// The diplomacy upkeep: its 30-day rhythm, diplomats' work and prices, drift between neighbours, rivalry
// when few factions are left, and the player's messages in four locales.
#include <gtest/gtest.h>

#include "i18n/test_locale.hpp"
#include "models/faction_treasury.hpp"
#include "services/diplomacy_manager.hpp"
#include "services/domestic_test_support.hpp"
#include "support/test_log.hpp"

using namespace th;

namespace {

// Indexed by faction id, so world() and holdCities() need ids from 1 to 6; slot 0 only lines the
// ids up with their index.
const char* const kNames[] = {"", "曹操", "刘备", "袁绍", "孙策", "刘表", "马腾"};

/// Factions 1..n, each owning city 10 × id, 10000 funds, no reserves, start count of one city; the
/// player plays faction 1. Cities of the listed pairs are linked by a road. No relations, no diplomats.
std::shared_ptr<GameState> world(int n, std::vector<std::pair<int, int>> roads) {
    // The maps are filled in a Fields value and moved into the GameState in one step at the end.
    GameState::Fields f;
    f.selectedFactionId = 1;
    for (int id = 1; id <= n; ++id) {
        // The faction's cityCount is fixed at 1 here. A later test relies on the manager counting
        // live factions from city ownership instead, so a faction stripped of its city still
        // carries this count.
        f.factions.insert_or_assign(id, Faction{.id = id, .name = kNames[id], .cityCount = 1, .funds = 10000});
        // City 10 × id leaves room for holdCities to add 10 × id + k. For k below 10 these stay
        // clear of every other faction's cities.
        f.cities.insert_or_assign(10 * id, City{.idx = 10 * id, .nameSimp = std::string(kNames[id]) + "城"});
        f.cityStates.insert_or_assign(10 * id, CityState{.cityIdx = 10 * id, .factionId = id});
    }
    // Each road is stored on both cities, so either side sees the other as a neighbour. For
    // example, {1, 2} gives city 10 a link to 20 and city 20 a link to 10.
    for (auto [a, b] : roads) {
        // operator[] would create a city that has no owner state, so both ids in a pair must lie
        // within 1..n.
        f.cities[10 * a].links.push_back(10 * b);
        f.cities[10 * b].links.push_back(10 * a);
    }
    return std::make_shared<GameState>(std::move(f));
}

/// The faction holds `n` cities in all: its own and n - 1 more without roads (0 leaves it none).
void holdCities(GameState& state, int id, int n) {
    // With n == 0 only the base city is released and the loop never runs. With n == 3, cities 10 ×
    // id + 1 and + 2 are added to the base city.
    if (n == 0) state.cityStates[10 * id].factionId = std::nullopt;
    for (int k = 1; k < n; ++k) {
        const int idx = 10 * id + k;
        // The added cities have no links, so they change a faction's size but never its
        // neighbours.
        state.cities.insert_or_assign(idx, City{.idx = idx, .nameSimp = std::string(kNames[id]) + std::to_string(k)});
        state.cityStates.insert_or_assign(idx, CityState{.cityIdx = idx, .factionId = id});
    }
}

void setRelation(GameState& state, int a, int b, int value) {
    // The record is stored under relationKey with the lower id first, so argument order does not
    // matter. insert_or_assign drops any earlier history or war flag on that pair.
    state.factionRelations.insert_or_assign(
        relationKey(a, b), FactionRelation{.factionAId = std::min(a, b), .factionBId = std::max(a, b), .relationValue = value});
}

/// Posts officer `officerId` (with that politics) from one faction to another.
std::string postDiplomat(GameState& state, int officerId, int politics, int from, int to) {
    // Politics is the only officer stat these tests vary. It sets both the price per point and the
    // upkeep at the cap.
    state.officers.insert_or_assign(officerId, Officer{.id = officerId, .name = "使者" + std::to_string(officerId),
                                                       .politics = politics});
    // The id is returned so that a test can read this posting's totalCost afterwards.
    const std::string id = DiplomatAssignment::generateId(from, to, officerId);
    state.diplomatAssignments.insert_or_assign(
        id, DiplomatAssignment{.id = id, .officerId = officerId, .fromFactionId = from, .toFactionId = to});
    return id;
}

std::size_t historySize(const GameState& state, int a, int b) {
    const auto r = state.getFactionRelation(a, b);
    // Both a missing relation and one without a history yield 0, so "never touched" and "never
    // recorded" compare the same.
    return r && r->history ? r->history->size() : 0;
}

std::string lastReason(const GameState& state, int a, int b) {
    const auto r = state.getFactionRelation(a, b);
    return r && r->history && !r->history->empty() ? r->history->back().reason : "<none>";
}

struct DiplomacyManagerTest : ::testing::Test {
    // Notices reach the bus through this loop, so they appear only after runUntilIdle.
    async::ManualLoop loop;
    test::RecordingBus events;
    // The fixture defaults to simplified Chinese, which matches most of the expected strings
    // below.
    test::ScopedLocale locale{AppLocale::zhCn};

    // Clearing the log keeps logContains checks limited to the lines written by the current test.
    void SetUp() override { test::clearLog(); }

    /// One run of the relation changes: thirty daily updates.
    static void runOnce(DiplomacyManager& m) {
        // upkeepInterval calls count as one upkeep. The first test shows relations move exactly on
        // the 30th call after construction.
        for (int i = 0; i < DiplomacyManager::upkeepInterval; ++i) m.onDailyUpdate();
    }
    std::vector<std::string> messageTexts() {
        // The queued deliveries are drained first; reading events.messages before this would miss
        // them.
        loop.runUntilIdle();
        std::vector<std::string> out;
        for (const auto& e : events.messages) out.push_back(e.message);
        return out;
    }
};

TEST_F(DiplomacyManagerTest, RelationsMoveOnEveryThirtiethUpdateCountedFromTheSetUp) {
    auto state = world(3, {{1, 2}});
    auto m = std::make_unique<DiplomacyManager>(state, test::seededRandoms(1));
    for (int i = 1; i <= 29; ++i) m->onDailyUpdate();
    // After 29 calls nothing is recorded; the 30th adds the first history entry and dayCount
    // reports 30.
    EXPECT_EQ(historySize(*state, 1, 2), 0u);
    m->onDailyUpdate();
    EXPECT_EQ(historySize(*state, 1, 2), 1u);
    EXPECT_EQ(m->dayCount(), 30);
    for (int i = 31; i <= 59; ++i) m->onDailyUpdate();
    EXPECT_EQ(historySize(*state, 1, 2), 1u);
    m->onDailyUpdate();
    EXPECT_EQ(historySize(*state, 1, 2), 2u);

    // After a load the count starts again, whatever the calendar says.
    for (int i = 0; i < 15; ++i) m->onDailyUpdate();
    // The 15 extra calls leave the old manager halfway through a period. The new manager counts
    // from zero, so 29 more calls still leave two entries and only its own 30th adds the third.
    m->dispose();
    m = std::make_unique<DiplomacyManager>(state, test::seededRandoms(2));
    for (int i = 1; i <= 29; ++i) m->onDailyUpdate();
    EXPECT_EQ(historySize(*state, 1, 2), 2u);
    m->onDailyUpdate();
    EXPECT_EQ(historySize(*state, 1, 2), 3u);
    // Factions 2 and 3 share no road and have no diplomats, so their pair gets no entry.
    EXPECT_EQ(historySize(*state, 2, 3), 0u) << "not neighbours, no diplomats";
}

TEST_F(DiplomacyManagerTest, WithTwoFactionsLeftTheRelationFallsAndDiplomatsAreIdle) {
    // Twelve seeds cover the random fall, which must stay between 15 and 25.
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        auto state = world(3, {});
        // Fallen: listed, not counted, although its record still carries the opening count of one city.
        state->cityStates[30].factionId = std::nullopt;
        setRelation(*state, 1, 2, 20);
        const std::string posting = postDiplomat(*state, 50, 100, 1, 2);
        DiplomacyManager m(state, test::seededRandoms(seed * 100));
        runOnce(m);
        const int value = state->getFactionRelationValue(1, 2);
        EXPECT_GE(value, 20 - 25);
        EXPECT_LE(value, 20 - 15);
        EXPECT_EQ(lastReason(*state, 1, 2), "天下仅余二势，决战在即");
        // Unchanged funds and a totalCost of 0 show the diplomat bought nothing and paid no upkeep
        // once two factions remain.
        EXPECT_EQ(state->factions.at(1).funds, 10000);
        EXPECT_EQ(state->diplomatAssignments.at(posting).totalCost, 0);
        // No relation exists with the fallen faction, and none is created.
        EXPECT_EQ(historySize(*state, 1, 3), 0u);
    }
}

TEST_F(DiplomacyManagerTest, ADiplomatBuysPointsUpToTheCap) {
    // Five factions: cap 80. Politics 100 offers 4 to 6 points, but 78 leaves room for 2, at 600 each.
    auto state = world(5, {});
    setRelation(*state, 1, 2, 78);
    const std::string posting = postDiplomat(*state, 50, 100, 1, 2);
    DiplomacyManager m(state, test::seededRandoms(3));
    runOnce(m);

    // Only two points are bought, ending at the cap: 2 × 600 = 1200 is taken from the sender and
    // added to the posting's totalCost.
    EXPECT_EQ(state->getFactionRelationValue(1, 2), 80);
    EXPECT_EQ(lastReason(*state, 1, 2), "外交官维护");
    EXPECT_EQ(state->factions.at(1).funds, 10000 - 1200);
    EXPECT_EQ(state->diplomatAssignments.at(posting).totalCost, 1200);
    const std::string allied(label(FactionRelationLevel::allied));
    // The cost notice comes before the level-up notice; reaching 80 makes the pair allied.
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"💰 外交花费：使者50 在 刘备 的外交活动消耗 1200 金",
                                                        "与 刘备 的关系升级为「" + allied + "」！"}));
    // The cost notice is sent as info.
    EXPECT_EQ(events.messages.at(0).type, MessageType::info);
}

TEST_F(DiplomacyManagerTest, AtTheCapADiplomatOnlyCostsItsUpkeepAndRivalryStillBites) {
    // Three factions left: cap 30; politics 60 costs 500 to keep the relation there.
    auto state = world(3, {{1, 2}});
    setRelation(*state, 1, 2, 30);
    postDiplomat(*state, 50, 60, 2, 1);
    DiplomacyManager m(state, test::seededRandoms(4));
    runOnce(m);

    // At the cap, the sender (faction 2) pays only the 500 upkeep. The three-faction rivalry of 10
    // to 14 still lowers the value, and both causes share one history reason.
    EXPECT_EQ(state->factions.at(2).funds, 9500);
    const int value = state->getFactionRelationValue(1, 2);
    EXPECT_GE(value, 30 - 14);
    EXPECT_LE(value, 30 - 10);
    EXPECT_EQ(lastReason(*state, 1, 2), "外交官维护+争霸");
    EXPECT_TRUE(messageTexts().empty()) << "the sender is not the player's faction";
}

TEST_F(DiplomacyManagerTest, PartialFundsBuyWhatTheyCover) {
    struct Row {
        int funds;
        int value;
        int gained;
        int fundsAfter;
    };
    // Politics 60 between equals: 1000 a point. Five factions: cap 80.
    const Row rows[] = {
        {1500, 0, 1, 500},    // covers 1.5 points: one point, one point's price
        {2999, 0, 2, 999},    // offered 2 to 4; the funds cover 2 at most
        {999, 79, 0, 999},    // not even one point: nothing charged
        {499, 80, 0, 499},    // at the cap, short of the 500 upkeep
        {500, 80, 0, 0},      // at the cap, upkeep paid
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.funds) + " at " + std::to_string(r.value));
        // Each row builds a fresh world with the same seed, so rows do not share funds or history.
        auto state = world(5, {});
        state->factions[1].funds = r.funds;
        setRelation(*state, 1, 2, r.value);
        postDiplomat(*state, 50, 60, 1, 2);
        DiplomacyManager m(state, test::seededRandoms(5));
        runOnce(m);
        // A row's expected value is its start value plus the points its funds could cover.
        EXPECT_EQ(state->getFactionRelationValue(1, 2), r.value + r.gained);
        EXPECT_EQ(state->factions.at(1).funds, r.fundsAfter);
    }
}

TEST_F(DiplomacyManagerTest, TheShortfallNoticeNamesTheFullCostInEachLocale) {
    struct Row {
        AppLocale locale;
        const char* text;
    };
    const Row rows[] = {
        {AppLocale::zhCn, "⚠️ 资金不足：与 刘备 的外交关系无法改善，需要 1000 金"},
        {AppLocale::zhTw, "⚠️ 資金不足：與 刘备 的外交關係無法改善，需要 1000 金"},
        {AppLocale::ja, "⚠️ 資金不足：刘备との外交関係を改善できません。1000金が必要"},
        {AppLocale::en, "⚠️ Insufficient funds: Cannot improve relations with 刘备, requires 1000 gold"},
    };
    for (const Row& r : rows) {
        test::ScopedLocale inLocale(r.locale);
        // Messages are cleared so that each row checks only the notices from its own run.
        events.messages.clear();
        auto state = world(5, {});
        // 999 is one short of the 1000 price of a single point, so nothing is bought. The notice
        // quotes the full 1000, not the shortfall.
        state->factions[1].funds = 999;
        setRelation(*state, 1, 2, 79);
        postDiplomat(*state, 50, 60, 1, 2);
        postDiplomat(*state, 51, 60, 3, 2);  // a computer faction's shortfall is not told
        state->factions[3].funds = 10;
        DiplomacyManager m(state, test::seededRandoms(6));
        runOnce(m);
        // Exactly one text is expected: the player's shortfall, sent as a warning. Faction 3's
        // shortfall produces nothing.
        EXPECT_EQ(messageTexts(), std::vector<std::string>{r.text});
        EXPECT_EQ(events.messages.at(0).type, MessageType::warning);
    }
}

TEST_F(DiplomacyManagerTest, TheCostNoticeInEachLocale) {
    struct Row {
        AppLocale locale;
        const char* text;
    };
    const Row rows[] = {
        {AppLocale::zhTw, "💰 外交花費：使者50 在 刘备 的外交活動消耗 500 金"},
        {AppLocale::ja, "💰 外交費用：使者50の刘备での外交活動に500金消費"},
        {AppLocale::en, "💰 Diplomacy cost: 使者50's activities in 刘备 cost 500 gold"},
    };
    for (const Row& r : rows) {
        test::ScopedLocale inLocale(r.locale);
        events.messages.clear();
        auto state = world(5, {});
        // At the cap of 80, the only charge is the 500 upkeep, and no level changes. The cost
        // notice is therefore the sole message.
        setRelation(*state, 1, 2, 80);
        postDiplomat(*state, 50, 60, 1, 2);
        DiplomacyManager m(state, test::seededRandoms(7));
        runOnce(m);
        EXPECT_EQ(messageTexts(), std::vector<std::string>{r.text});
    }
}

TEST_F(DiplomacyManagerTest, ASenderPaysItsDiplomatsInTurnFromWhatIsLeft) {
    auto state = world(5, {});
    state->factions[1].funds = 2500;
    for (int to : {2, 3, 4}) {
        // All three pairs start one point below the cap, so each posting wants exactly one point
        // at 1000.
        setRelation(*state, 1, to, 79);  // one point each, 1000 apiece
        postDiplomat(*state, 50 + to, 60, 1, to);
    }
    DiplomacyManager m(state, test::seededRandoms(8));
    runOnce(m);

    EXPECT_EQ(state->getFactionRelationValue(1, 2), 80);
    EXPECT_EQ(state->getFactionRelationValue(1, 3), 80);
    // 2500 pays the first two postings in turn and leaves 500, which is short for the third. The
    // third pair stays at 79 and only produces the shortfall notice.
    EXPECT_EQ(state->getFactionRelationValue(1, 4), 79);
    EXPECT_EQ(state->factions.at(1).funds, 500);
    const std::string allied(label(FactionRelationLevel::allied));
    // The notices follow the order the postings are paid, with each cost notice directly followed
    // by its level-up notice.
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"💰 外交花费：使者52 在 刘备 的外交活动消耗 1000 金",
                                                        "与 刘备 的关系升级为「" + allied + "」！",
                                                        "💰 外交花费：使者53 在 袁绍 的外交活动消耗 1000 金",
                                                        "与 袁绍 的关系升级为「" + allied + "」！",
                                                        "⚠️ 资金不足：与 孙策 的外交关系无法改善，需要 1000 金"}));
}

TEST_F(DiplomacyManagerTest, NeighboursWithoutDiplomatsDriftApart) {
    struct Row {
        int value;
        int citiesA, citiesB, reservesA, reservesB;
        int minDrift, maxDrift;
    };
    // Each row's comment gives the strength weight w or the factor that the starting value
    // applies. Drift is checked across six seeds, so each row lists bounds rather than one number.
    const Row rows[] = {
        {0, 1, 1, 0, 0, 1, 2},                // w 0.6
        {0, 2, 1, 0, 0, 2, 3},                // w 1.2
        {0, 2, 1, 10000, 10000, 3, 5},        // w 1.6
        {0, 1, 1, 30000, 10000, 3, 5},        // w 1.8
        {0, 3, 1, 10000, 10000, 5, 7},        // w 2.2
        {0, 5, 1, 10000, 10000, 8, 10},       // w 3.4
        {60, 3, 1, 10000, 10000, 3, 4},       // × 0.5
        {30, 3, 1, 10000, 10000, 4, 5},       // × 0.7
        {-1, 3, 1, 10000, 10000, 6, 8},       // × 1.2
        {-31, 3, 1, 10000, 10000, 8, 11},     // × 1.5
        {-79, 5, 1, 10000, 10000, 12, 15},    // × 1.5
        {-80, 5, 1, 10000, 10000, 0, 0},      // too far apart to drift
    };
    for (const Row& r : rows) {
        for (std::uint32_t seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE("value " + std::to_string(r.value) + ", cities " + std::to_string(r.citiesA) + "/" +
                         std::to_string(r.citiesB) + ", seed " + std::to_string(seed));
            // Five factions mean no rivalry term, so the only change to the 1–2 pair is drift
            // between neighbours.
            auto state = world(5, {{1, 2}});
            holdCities(*state, 1, r.citiesA);
            holdCities(*state, 2, r.citiesB);
            // Reserves are set on different troop types for the two sides, and both count toward
            // strength.
            state->factions[1].reserveCavalry = r.reservesA;
            state->factions[2].reserveArcher = r.reservesB;
            setRelation(*state, 1, 2, r.value);
            DiplomacyManager m(state, test::seededRandoms(seed * 31));
            runOnce(m);
            // Drift is the start value minus the value after one upkeep, so a fall is positive.
            const int drift = r.value - state->getFactionRelationValue(1, 2);
            EXPECT_GE(drift, r.minDrift);
            EXPECT_LE(drift, r.maxDrift);
            // A history entry is recorded only when the value actually fell. The row at -80 must
            // leave none.
            EXPECT_EQ(lastReason(*state, 1, 2), drift > 0 ? "外交疏远" : "<none>");
            // Faction 3 has no road to faction 1, so that pair gets no entry.
            EXPECT_EQ(historySize(*state, 1, 3), 0u) << "not neighbours";
        }
    }
}

TEST_F(DiplomacyManagerTest, RivalryAmongFourAddsToWhatDiplomatsGain) {
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        auto state = world(4, {{1, 2}});
        postDiplomat(*state, 50, 60, 1, 2);
        postDiplomat(*state, 51, 60, 2, 1);
        DiplomacyManager m(state, test::seededRandoms(seed * 7));
        runOnce(m);
        // Each side bought 2 to 4 points at 1000; rivalry took 6 to 10.
        const int bought = (10000 - state->factions.at(1).funds + 10000 - state->factions.at(2).funds) / 1000;
        EXPECT_GE(bought, 4);
        EXPECT_LE(bought, 8);
        // The pair starts without a relation, at 0. For example, 6 points bought and a final value
        // of -2 give a rivalry fall of 8.
        const int rivalry = bought - state->getFactionRelationValue(1, 2);
        EXPECT_GE(rivalry, 6);
        EXPECT_LE(rivalry, 10);
        // Gains and rivalry may cancel out; then nothing is recorded.
        EXPECT_EQ(lastReason(*state, 1, 2), rivalry == bought ? "<none>" : "外交官维护+争霸");
        EXPECT_EQ(historySize(*state, 3, 4), 0u) << "no road between them";
    }
}

TEST_F(DiplomacyManagerTest, RivalryAmongThreeAndWarsAreSkipped) {
    auto state = world(3, {{1, 2}, {2, 3}});
    // Factions 2 and 3 are at war at -90.
    state->factionRelations[relationKey(2, 3)] = FactionRelation{.factionAId = 2, .factionBId = 3, .relationValue = -90,
                                                                 .isAtWar = true};
    DiplomacyManager m(state, test::seededRandoms(9));
    runOnce(m);
    // Drift of equals (1 or 2) and rivalry of 10 to 14.
    const int fall = -state->getFactionRelationValue(1, 2);
    EXPECT_GE(fall, 11);
    EXPECT_LE(fall, 16);
    EXPECT_EQ(lastReason(*state, 1, 2), "外交疏远+争霸");
    // A pair at war gets neither drift nor rivalry and no history entry.
    EXPECT_EQ(state->getFactionRelationValue(2, 3), -90);
    EXPECT_EQ(historySize(*state, 2, 3), 0u);
}

TEST_F(DiplomacyManagerTest, PricesMatchWorkedFigures) {
    // `none` is a faction with no reserves, so strength here comes from the city counts passed in.
    const Faction none{.id = 1};
    struct Row {
        int politics;
        int senderCities, targetCities;
        int perPoint;
    };
    const Row rows[] = {
        {60, 2, 2, 1000}, {100, 2, 2, 600}, {0, 2, 2, 1300}, {90, 2, 1, 700},
        // r = 0.5: 1 + 0.5 × 0.6 = 1.3
        {60, 1, 2, 1300},
        // r = 0: 1.3 + 0.2 = 1.5; politics 100 at 600 × 1.5
        {100, 0, 2, 900},
        // a target without cities or troops counts as strength 0.1
        {60, 0, 0, 1500}, {60, 1, 0, 1000},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(DiplomacyManager::calculateCostPerPoint(r.politics, none, r.senderCities, none, r.targetCities),
                  r.perPoint)
            << "politics " << r.politics << ", cities " << r.senderCities << " vs " << r.targetCities;
    }
    Faction reserves = none;
    reserves.reserveCavalry = 5000;  // strength 1.5 against 2: r = 0.75, factor 1.15
    EXPECT_EQ(DiplomacyManager::calculateCostPerPoint(60, reserves, 1, none, 2), 1150);

    // Each pair maps politics to the upkeep paid at the cap. 0 and 30 both give 600, and 100 gives
    // 367.
    const std::pair<int, int> upkeep[] = {{60, 500}, {90, 400}, {120, 300}, {100, 367}, {30, 600}, {0, 600}};
    for (auto [politics, cost] : upkeep) EXPECT_EQ(DiplomacyManager::calculateMaintenanceCost(politics), cost) << politics;

    // Per this table, two or three live factions cap relations at 30, four at 50, and seven at 80.
    // The five-faction tests above use a cap of 80.
    EXPECT_EQ(DiplomacyManager::relationCap(2), 30);
    EXPECT_EQ(DiplomacyManager::relationCap(3), 30);
    EXPECT_EQ(DiplomacyManager::relationCap(4), 50);
    EXPECT_EQ(DiplomacyManager::relationCap(7), 80);
}

TEST_F(DiplomacyManagerTest, LevelChangesReachThePlayerOnly) {
    auto state = world(3, {});
    setRelation(*state, 1, 2, 35);
    setRelation(*state, 2, 3, 35);
    // No random source is passed, since this test drives changes directly through
    // adjustFactionRelation.
    DiplomacyManager m(state);

    const std::string friendly(label(FactionRelationLevel::friendly));
    const std::string neutral(label(FactionRelationLevel::neutral));
    // Moving from 35 to 45 crosses into friendly, and the call with -10 brings the pair back to
    // neutral. Passing (2, 1) addresses the same pair as (1, 2).
    state->adjustFactionRelation(1, 2, 10, "test");
    state->adjustFactionRelation(2, 1, -10, "test");
    // A change between two computer factions goes to the log only, as logContains confirms below.
    state->adjustFactionRelation(2, 3, 10, "test");  // two computer factions: log lines only
    // 45 + 1 stays friendly, so no notice is sent.
    state->adjustFactionRelation(1, 2, 1, "test");   // no level change: nothing
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"与 刘备 的关系升级为「" + friendly + "」！",
                                                        "与 刘备 的关系降级为「" + neutral + "」！"}));
    // An upgrade is sent as success and a downgrade as warning.
    EXPECT_EQ(events.messages.at(0).type, MessageType::success);
    EXPECT_EQ(events.messages.at(1).type, MessageType::warning);
    EXPECT_TRUE(test::logContains("袁绍"));

    struct Row {
        AppLocale locale;
        const char* up;
        const char* down;
    };
    const Row rows[] = {
        {AppLocale::zhTw, "與 刘备 的關係升級為「", "與 刘备 的關係降級為「"},
        {AppLocale::ja, "刘备との関係が「", "刘备との関係が「"},
        {AppLocale::en, "Relations with 刘备 upgraded to '", "Relations with 刘备 downgraded to '"},
    };
    for (const Row& r : rows) {
        test::ScopedLocale inLocale(r.locale);
        events.messages.clear();
        // The pair is reset to 35 in every locale, so each row crosses the same two boundaries.
        setRelation(*state, 1, 2, 35);
        state->adjustFactionRelation(1, 2, 10, "test");
        state->adjustFactionRelation(1, 2, -10, "test");
        // The labels are read inside the scoped locale, so they match the language of the notice.
        const std::string up(label(FactionRelationLevel::friendly));
        const std::string down(label(FactionRelationLevel::neutral));
        const auto texts = messageTexts();
        ASSERT_EQ(texts.size(), 2u);
        // The Japanese notices share a prefix for both directions and differ only in their
        // endings.
        if (r.locale == AppLocale::ja) {
            EXPECT_EQ(texts[0], r.up + up + "」に向上！");
            EXPECT_EQ(texts[1], r.down + down + "」に悪化！");
        } else if (r.locale == AppLocale::en) {
            EXPECT_EQ(texts[0], r.up + up + "'!");
            EXPECT_EQ(texts[1], r.down + down + "'!");
        } else {
            EXPECT_EQ(texts[0], r.up + up + "」！");
            EXPECT_EQ(texts[1], r.down + down + "」！");
        }
    }
}

TEST_F(DiplomacyManagerTest, WarAndPeaceOfThePlayerBecomeNotices) {
    auto state = world(3, {});
    DiplomacyManager m(state);
    state->declareWar(2, 1, 5, "test");
    state->makePeace(1, 2, 40, "test");
    // A war between two computer factions produces no notice.
    state->declareWar(2, 3, 5, "test");
    loop.runUntilIdle();
    ASSERT_EQ(events.warNotices.size(), 2u);
    EXPECT_EQ(events.warNotices[0].kind, "declaration");
    // In a declaration, A is the declarer: declareWar(2, 1, …) names faction 2 as A. In the peace,
    // A is the first argument.
    EXPECT_EQ(events.warNotices[0].factionAName, "刘备");
    EXPECT_EQ(events.warNotices[0].factionBName, "曹操");
    EXPECT_EQ(events.warNotices[1].kind, "peace");
    EXPECT_EQ(events.warNotices[1].factionAName, "曹操");

    m.dispose();
    // After dispose the state reports no handler on either signal, and a later peace reaches no
    // one.
    EXPECT_FALSE(state->onRelationChanged());
    EXPECT_FALSE(state->onWarStateChanged());
    events.warNotices.clear();
    state->makePeace(2, 1, 80, "test");
    loop.runUntilIdle();
    EXPECT_TRUE(events.warNotices.empty());
}

// A relation that the upkeep drives to -100 starts a war on the upkeep's day, announced to the player like
// a declared one.
TEST_F(DiplomacyManagerTest, ARelationDrivenToMinusHundredStartsAWarOnThatDayWithItsNotice) {
    auto state = world(2, {{1, 2}});
    // With two factions left, each upkeep takes at least 15, so one run from -90 reaches -100.
    setRelation(*state, 1, 2, -90);  // two factions left: every run takes at least 15
    DiplomacyManager m(state, test::seededRandoms(4));
    // Days are passed explicitly here. The war's start day is the day of the 30th call, 330.
    for (int day = 301; day <= 330; ++day) m.onDailyUpdate(day);
    loop.runUntilIdle();
    const auto r = state->getFactionRelation(1, 2);
    ASSERT_TRUE(r->isAtWar);
    EXPECT_EQ(r->warStartDay, 330);
    ASSERT_EQ(events.warNotices.size(), 1u);
    EXPECT_EQ(events.warNotices[0].kind, "declaration");
}

TEST_F(DiplomacyManagerTest, CallbacksLeftBehindByADestroyedManagerDoNothing) {
    auto state = world(3, {});
    { DiplomacyManager m(state); }
    state->declareWar(1, 2, 5, "test");
    loop.runUntilIdle();
    EXPECT_TRUE(events.warNotices.empty());
    EXPECT_TRUE(events.messages.empty());
}

}  // namespace
