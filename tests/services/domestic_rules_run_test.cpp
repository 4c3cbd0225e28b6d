// Two game years of a fixture chapter with the domestic rules alone, driven by the day clock the way the
// game controller drives them, saved and loaded in the middle. Expected end state: every officer made
// pending arrives on his promised day at his promised faction (across the load too), captives break out
// and return or go free, relations move only on every thirtieth day after each set-up, and funds stay
// non-negative.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <unistd.h>

#include "i18n/test_locale.hpp"
#include "pack/memory_asset_bundle.hpp"
#include "services/civil_affairs_service.hpp"
#include "services/diplomacy_manager.hpp"
#include "services/documents_folder.hpp"
#include "services/domestic_test_support.hpp"
#include "services/game_save_service.hpp"
#include "services/officer_recruitment_manager.hpp"
#include "support/test_log.hpp"

using namespace th;
namespace fs = std::filesystem;

namespace {

/// What a pending officer was promised: the faction and day of his arrival.
struct Promise {
    int factionId;
    GameDate date;
    bool operator==(const Promise&) const = default;
};

/// A scheduled arrival reduced to what must survive a save.
struct Arrival {
    int factionId;
    GameDate date;
    bool isReturn;
    bool operator==(const Arrival&) const = default;
};

struct DomesticRulesRunTest : ::testing::Test {
    async::ManualLoop loop;
    test::RecordingBus events;
    test::ScopedLocale locale{AppLocale::zhCn};
    fs::path dir = fs::temp_directory_path() / ("th_domestic_" + std::to_string(::getpid()) + "_" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    GameSaveService saves{std::make_shared<SaveStorage>(std::make_shared<FixedDocumentsFolder>(dir))};

    int chapter = 1;
    GameDate start{};
    std::shared_ptr<GameState> state;
    std::unique_ptr<GameTimeService> clock;
    std::unique_ptr<DiplomacyManager> diplomacy;
    std::unique_ptr<OfficerRecruitmentManager> arrivals;
    std::uint32_t seedBase = 1000;

    // Observations.
    std::map<int, Promise> promises;
    std::vector<std::pair<int, int>> arrived;  ///< (officer, faction) in order
    std::map<int, std::vector<std::size_t>> historyByPair;
    int relationRuns = 0;
    int offRhythmChanges = 0;
    bool fundsEverNegative = false;
    std::vector<EventSubscription> subscriptions;

    void SetUp() override {
        // The chapters are read from the fixture pack, not from what an earlier test left cached.
        DataService::clearCachesForTests();
        DataService::setAssetBundle(std::make_shared<FolderAssetBundle>(test::fixturePackRoot()));
        subscriptions.push_back(events.bus->on<OfficerAppearedEvent>().listen([this](const OfficerAppearedEvent& e) {
            // Delivered right after the tick that carried the arrival out, before the next one.
            arrived.emplace_back(e.officerId, e.factionId);
            const auto promise = promises.find(e.officerId);
            ASSERT_NE(promise, promises.end()) << "officer " << e.officerId << " arrived unannounced";
            EXPECT_EQ(promise->second.factionId, e.factionId) << "officer " << e.officerId;
            EXPECT_EQ(promise->second.date, clock->currentDate()) << "officer " << e.officerId;
            promises.erase(promise);
        }));
    }
    void TearDown() override {
        for (auto& s : subscriptions) s.cancel();
        if (clock) stopServices();
        DataService::clearCachesForTests();
        DataService::setAssetBundle(nullptr);
        fs::remove_all(dir);
    }

    /// Sets up the domestic services of the game and starts the clock, as the game's set-up does.
    void startServices(std::optional<GameDate> current = std::nullopt) {
        clock = std::make_unique<GameTimeService>(start);
        if (current) clock->setCurrentDate(*current);
        diplomacy = std::make_unique<DiplomacyManager>(state, test::seededRandoms(seedBase));
        arrivals = std::make_unique<OfficerRecruitmentManager>(state, chapter, start, test::seededRandoms(seedBase + 500));
        seedBase += 1000;
        auto init = arrivals->initialize();
        loop.runUntilIdle();
        init.result();
        notePromises();

        // The controller's second and third daily callbacks, then the monthly settlement of every
        // faction with cities (the computer opponent's part), then this test's observer.
        clock->addDailyCallback([this](int) { diplomacy->onDailyUpdate(); });
        clock->addDailyCallback([this](int day) { arrivals->onDailyUpdate(day); });
        clock->addDailyCallback([this](int) {
            if (std::chrono::year_month_day{clock->currentDate()}.day() != std::chrono::day{1}) return;
            CivilAffairsService civil(state);
            for (const auto& [id, f] : std::vector<std::pair<int, Faction>>(state->factions.begin(), state->factions.end()))
                if (f.cityCount > 0) civil.processMonthlyGrowth(id);
        });
        clock->addDailyCallback([this](int) { observeDay(); });
        clock->start();
    }

    void stopServices() {
        clock->dispose();
        diplomacy->dispose();
        arrivals->dispose();
        clock.reset();
        diplomacy.reset();
        arrivals.reset();
    }

    /// Runs whole game days on the clock.
    void runDays(int days) { loop.advance(clock->tickIntervalMs() * days); }
    int today() const { return clock->getCurrentDay(); }

    void notePromises() {
        for (const auto& [id, s] : state->officerStates) {
            if (s.employmentStatus != OfficerEmploymentStatus::pending) continue;
            ASSERT_TRUE(s.pendingFactionId && s.pendingDateIso) << "a pending officer without his arrival: " << id;
            promises[id] = Promise{*s.pendingFactionId, *parsePendingDate(*s.pendingDateIso)};
        }
    }

    void observeDay() {
        notePromises();
        const bool runDay = diplomacy->dayCount() % DiplomacyManager::upkeepInterval == 0;
        if (runDay) ++relationRuns;
        for (const auto& [key, relation] : state->factionRelations) {
            const std::size_t size = relation.history ? relation.history->size() : 0;
            auto& seen = historyByPair[key];
            if (!seen.empty() && seen.back() != size && !runDay) ++offRhythmChanges;
            seen.push_back(size);
        }
        for (const auto& [id, f] : state->factions)
            if (f.funds < 0) fundsEverNegative = true;
    }

    /// The schedule's arrivals of the officers who are pending now.
    std::map<int, Arrival> pendingArrivals() const {
        std::map<int, Arrival> out;
        for (const auto& e : arrivals->scheduledEvents()) {
            const auto s = state->officerStates.find(e.officerId);
            if (s == state->officerStates.end() || s->second.employmentStatus != OfficerEmploymentStatus::pending)
                continue;
            if (clock && e.date <= clock->currentDate()) continue;  // passed, never due again
            out[e.officerId] = Arrival{e.factionId, e.date, e.isReturn};
        }
        return out;
    }

    /// Saves, tears the services down, loads the save and sets the services up again; checks that every
    /// pending arrival came back unchanged.
    void saveAndLoad() {
        const std::map<int, Arrival> before = pendingArrivals();
        const GameDate savedDate = clock->currentDate();
        auto save = saves.saveGame(savedDate, *state);
        loop.runUntilIdle();
        const std::string id = save.result().id;
        const CityMap cities = state->cities;
        const OfficerMap officers = state->officers;
        stopServices();
        state.reset();

        auto load = saves.loadGame(cities, officers, id);
        loop.runUntilIdle();
        if (!load.result()) {
            for (const std::string& line : test::logLines())
                if (line.find("读取存档失败") != std::string::npos) ADD_FAILURE() << line;
        }
        ASSERT_TRUE(load.result());
        state = load.result()->state;
        EXPECT_EQ(load.result()->currentGameDate, savedDate);
        startServices(savedDate);
        EXPECT_EQ(pendingArrivals(), before);
    }

    /// Takes the officer off every city's garrison list, as the rules do when he leaves his post.
    void leaveGarrison(int officerId) {
        for (auto it = state->cityStates.begin(); it != state->cityStates.end(); ++it) {
            CityState city = it->second;
            std::erase(city.officers, officerId);
            it.value() = std::move(city);
        }
    }

    /// Makes an officer a captive taken from `original` (gone when not in the game) on `day`.
    void makeCaptive(int officerId, int captor, int original, int day, std::string capturedFrom) {
        leaveGarrison(officerId);
        state->officerStates[officerId] = OfficerState{
            .officerId = officerId,
            .factionId = captor,
            .employmentStatus = OfficerEmploymentStatus::captured,
            .originalFactionId = original,
            .capturedDay = day,
            .capturedFromFactionName = std::move(capturedFrom),
        };
    }
};

TEST_F(DomesticRulesRunTest, ChapterOneOverTwoYears) {
    chapter = 1;
    start = test::ymd(196, 9, 1);
    state = test::buildPackGame(loop, 1, 1);
    // 关羽 (刘备's) and 张飞 (of a fallen faction, no chain) held by 袁绍, 曹丕 (of a fallen faction, his
    // chain leads to 曹操) held by 曹操; first attempts on day 10.
    makeCaptive(4, 4, 2, -170, "刘备");
    makeCaptive(5, 4, 3, -170, "张角");
    state->officers[2] = Officer{.id = 2, .name = "曹丕", .force = 68, .command = 70, .intelligence = 80, .politics = 86};
    makeCaptive(2, 1, 3, -170, "张角");
    // 无名 works 洛阳; 曹操 himself is posted to 袁绍.
    leaveGarrison(10);
    state->officerStates[10] = state->officerStates.at(10).copyWith({.taskStatus = OfficerTaskStatus::civilAffairs, .cityIdx = 1});
    ASSERT_TRUE(state->assignDiplomat(1, 4, 1, 0));
    const int productivityAtStart = state->cityStates.at(1).productivity;

    startServices();
    ASSERT_TRUE(promises.contains(9)) << "荀彧 is scheduled";
    const Promise xunYu = promises.at(9);

    // Save at the end of the first day on which an escaped captive waits for his return.
    const auto anyReturnPending = [&] {
        for (int id : {2, 4})
            if (state->officerStates.at(id).employmentStatus == OfficerEmploymentStatus::pending) return true;
        return false;
    };
    while (!anyReturnPending() && today() < 365) runDays(1);
    ASSERT_TRUE(anyReturnPending()) << "no captive escaped in a year";
    const int savedOn = today();
    ASSERT_LT(savedOn, static_cast<int>((test::ymd(197, 1, 1) - start).count())) << "荀彧 must still be pending";
    EXPECT_TRUE(pendingArrivals().contains(9));
    saveAndLoad();

    runDays(730 - savedOn);
    EXPECT_EQ(today(), 730);
    loop.runUntilIdle();

    EXPECT_TRUE(promises.empty()) << promises.size() << " promised arrivals never came";
    // 荀彧 on his drawn day of 197 at 曹操; 关羽 back with 刘备; 曹丕 with 曹操 after a change of lord; 张飞 free.
    EXPECT_EQ(std::chrono::year_month_day{xunYu.date}.year(), std::chrono::year{197});
    EXPECT_EQ(state->officerStates.at(9).factionId, 1);
    EXPECT_EQ(state->officerStates.at(4).factionId, 2);
    EXPECT_EQ(state->officerStates.at(4).employmentStatus, OfficerEmploymentStatus::employed);
    EXPECT_EQ(state->officerStates.at(2).factionId, 1);
    EXPECT_EQ(state->officerStates.at(5).employmentStatus, OfficerEmploymentStatus::free);
    EXPECT_EQ(state->officerStates.at(5).loyalty, 50);
    std::vector<int> arrivedOfficers;
    for (auto [officer, faction] : arrived) arrivedOfficers.push_back(officer);
    std::sort(arrivedOfficers.begin(), arrivedOfficers.end());
    EXPECT_EQ(arrivedOfficers, (std::vector<int>{2, 4, 9}));

    // Relations: changes only on the upkeep's days, some on most of them; 刘备 and 袁绍 share no road.
    EXPECT_EQ(offRhythmChanges, 0);
    EXPECT_GE(relationRuns, 23);
    EXPECT_GE(historyByPair.at(relationKey(1, 4)).back(), 10u);
    EXPECT_EQ(historyByPair.at(relationKey(2, 4)).back(), 0u);
    EXPECT_GT(state->diplomatAssignments.begin()->second.totalCost, 0);

    EXPECT_FALSE(fundsEverNegative);
    EXPECT_GT(state->cityStates.at(1).productivity, productivityAtStart);
}

TEST_F(DomesticRulesRunTest, ChapterTwoBringsItsOfficerToTheFallbackFaction) {
    chapter = 2;
    start = test::ymd(208, 7, 1);
    state = test::buildPackGame(loop, 2, 1);
    startServices();
    ASSERT_TRUE(promises.contains(7));
    const Promise yanLiang = promises.at(7);
    EXPECT_EQ(yanLiang.factionId, 1) << "\"曹魏\" names no faction: the first one";

    runDays(100);
    saveAndLoad();
    runDays(630);
    loop.runUntilIdle();

    EXPECT_TRUE(promises.empty());
    EXPECT_EQ(state->officerStates.at(7).factionId, 1);
    ASSERT_EQ(events.recruited.size(), 1u);
    EXPECT_EQ(events.recruited[0].factionName, "曹魏");
    EXPECT_EQ(events.recruited[0].date, yanLiang.date);
    EXPECT_EQ(offRhythmChanges, 0);
}

}  // namespace
