// Officer arrivals on the fixture pack: the schedule of mid-chapter officers, arrivals and their events,
// prison escapes, returns, changes of lord, and what a saved game brings back.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "pack/data_service.hpp"
#include "pack/memory_asset_bundle.hpp"
#include "services/domestic_test_support.hpp"
#include "services/officer_recruitment_manager.hpp"
#include "support/test_log.hpp"

using namespace th;

namespace {

// Faction ids (曹操, 刘备, 袁绍) and officer ids (关羽, 张飞, 荀彧) as the fixture pack numbers them; the
// tests use them as keys into factions, officers and officerStates.
constexpr int kCaoCao = 1;
constexpr int kLiuBei = 2;
constexpr int kYuanShao = 4;
constexpr int kGuanYu = 4;
constexpr int kZhangFei = 5;
constexpr int kXunYu = 9;

// Whole days from the chapter's start to date, so day 0 is the start date itself. For example,
// start 196-09-01 and date 196-09-11 give 10, the number handed to onDailyUpdate for that day.
int dayOf(GameDate start, GameDate date) { return static_cast<int>((date - start).count()); }

// Every test gets a fresh chapter-1 game built from the fixture pack, a manual loop that delivers
// async work only when run, and a bus that records the rule events sent.
struct OfficerRecruitmentManagerTest : ::testing::Test {
    async::ManualLoop loop;
    test::RecordingBus events;
    GameDate start = test::ymd(196, 9, 1);
    std::shared_ptr<GameState> state;

    void SetUp() override {
        DataService::clearCachesForTests();  // what an earlier test read may be of another pack
        // DataService is shared by all tests, so the bundle is set anew before each game is built.
        DataService::setAssetBundle(std::make_shared<FolderAssetBundle>(test::fixturePackRoot()));
        // Chapter 1 of the pack, with faction 1 (曹操) as the second argument.
        state = test::buildPackGame(loop, 1, kCaoCao);
        // Cleared after the build so logContains sees only messages the test itself caused.
        test::clearLog();
    }
    // Leaves DataService without caches or bundle, so no later test reads this pack by accident.
    void TearDown() override {
        DataService::clearCachesForTests();
        DataService::setAssetBundle(nullptr);
    }

    // The default seed 1 makes the drawn arrival dates repeat from run to run.
    std::unique_ptr<OfficerRecruitmentManager> makeManager(OfficerRecruitmentManager::RandomFactory random =
                                                               test::seededRandoms(1)) {
        auto m = std::make_unique<OfficerRecruitmentManager>(state, 1, start, std::move(random));
        // initialize only starts a task; the loop must run until idle before result(), which
        // rethrows a failed initialization, as the chapter-9 test relies on.
        auto task = m->initialize();
        loop.runUntilIdle();
        task.result();
        return m;
    }

    /// Runs the daily updates of days from..to, delivering the events of each day.
    void runDays(OfficerRecruitmentManager& m, int from, int to) {
        // Days are ticked in order from..to inclusive, and the loop runs only once at the end, so
        // the events of every day are delivered together; from > to ticks nothing.
        for (int d = from; d <= to; ++d) m.onDailyUpdate(d);
        loop.runUntilIdle();
    }

    /// Makes an officer a captive of `captor`, taken from `original` on `day`; strong enough that every
    /// attempt succeeds unless abilities are given.
    void makeCaptive(int officerId, int captor, int original, int day, std::optional<std::string> capturedFrom = {},
                     int ability = 95) {
        // Sets all four abilities to one value; at the default 95, escapeChance is 1.0, since the
        // table test gives 1.0 from 90 up.
        Officer& o = state->officers[officerId];
        o.force = o.command = o.intelligence = o.politics = ability;
        // Copied, edited and written back whole, so fields not set here keep their values.
        OfficerState s = state->officerStates.at(officerId);
        s.employmentStatus = OfficerEmploymentStatus::captured;
        s.factionId = captor;
        s.originalFactionId = original;
        s.capturedDay = day;
        s.capturedFromFactionName = std::move(capturedFrom);
        s.cityIdx = 0;
        state->officerStates[officerId] = s;
    }

    // The first scheduled event for the officer, or nullopt when none is scheduled.
    std::optional<OfficerRecruitmentEvent> eventFor(const OfficerRecruitmentManager& m, int officerId) const {
        for (const auto& e : m.scheduledEvents())
            if (e.officerId == officerId) return e;
        return std::nullopt;
    }

    /// The state read back from its saved form, as a loaded game holds it.
    std::shared_ptr<GameState> saveAndLoad() const {
        // Round trip through text: toJson is dumped and parsed again, with the cities and officer
        // masters passed alongside, as a real load would.
        return std::make_shared<GameState>(
            GameState::fromJson(Json::parse(state->toJson().dump()), state->cities, state->officers));
    }
};

TEST_F(OfficerRecruitmentManagerTest, NewGameSchedulesTheMidChapterOfficerAndBringsHimInOnHisDay) {
    auto m = makeManager();

    // A new chapter-1 game schedules exactly one mid-chapter arrival, 荀彧's.
    ASSERT_EQ(m->scheduledEvents().size(), 1u);
    const OfficerRecruitmentEvent e = m->scheduledEvents()[0];
    EXPECT_EQ(e.officerId, kXunYu);
    EXPECT_EQ(e.officerName, "荀彧");
    EXPECT_EQ(e.factionId, kCaoCao);
    EXPECT_EQ(e.factionName, "曹操") << "an entry naming its faction by id alone shows that faction's name";
    EXPECT_FALSE(e.isReturn);
    EXPECT_EQ(std::chrono::year_month_day{e.date}.year(), std::chrono::year{197});

    // His master record has no abilities: 5 each.
    EXPECT_EQ(state->officers.at(kXunYu), e.officer);
    EXPECT_EQ(e.officer.force, 5);
    EXPECT_EQ(e.officer.intelligence, 5);
    // Initialization already writes the pending state, so a save made before the arrival holds it.
    const OfficerState pending = state->officerStates.at(kXunYu);
    EXPECT_EQ(pending.employmentStatus, OfficerEmploymentStatus::pending);
    EXPECT_EQ(pending.loyalty, 100);
    EXPECT_EQ(pending.pendingFactionId, kCaoCao);
    // The event date is kept as text through pendingDateText; this is what a loaded game reads it
    // back from.
    EXPECT_EQ(pending.pendingDateIso, pendingDateText(e.date));
    EXPECT_FALSE(pending.pendingIsReturn);
    // He belongs to no faction until the day comes.
    EXPECT_FALSE(pending.factionId);

    const int arrivalDay = dayOf(start, e.date);
    // Every day before the arrival leaves him pending and sends no rule event.
    runDays(*m, 1, arrivalDay - 1);
    EXPECT_EQ(state->officerStates.at(kXunYu).employmentStatus, OfficerEmploymentStatus::pending);
    EXPECT_TRUE(events.ruleEventNames().empty());

    runDays(*m, arrivalDay, arrivalDay);
    const OfficerState joined = state->officerStates.at(kXunYu);
    EXPECT_EQ(joined.employmentStatus, OfficerEmploymentStatus::employed);
    EXPECT_EQ(joined.factionId, kCaoCao);
    // Loyalty 100 while pending becomes 80 on arrival, and no city is assigned.
    EXPECT_EQ(joined.loyalty, 80);
    EXPECT_FALSE(joined.cityIdx);
    EXPECT_FALSE(joined.pendingFactionId);
    EXPECT_EQ(state->factions.at(kCaoCao).officerCount, 3);  // 曹操, 无名 and 荀彧
    // The recruited event comes before the appeared event; arrivals at 曹操's faction land in
    // recruited, those at 刘备's in otherRecruited.
    EXPECT_EQ(events.ruleEventNames(), (std::vector<std::string>{"OfficerRecruitedEvent", "OfficerAppearedEvent"}));
    ASSERT_EQ(events.recruited.size(), 1u);
    EXPECT_EQ(events.recruited[0].date, e.date);
    EXPECT_EQ(events.recruited[0].factionName, "曹操");
    EXPECT_FALSE(events.recruited[0].isReturn);
    EXPECT_EQ(events.appeared[0].factionId, kCaoCao);
    EXPECT_EQ(m->processedCount(), 1);

    // Carried out once: later days bring nothing more.
    runDays(*m, arrivalDay + 1, arrivalDay + 400);
    EXPECT_EQ(m->processedCount(), 1);
    EXPECT_EQ(events.recruited.size(), 1u);
}

TEST_F(OfficerRecruitmentManagerTest, AnUnmatchedFactionNameFallsBackToTheFirstFactionAndKeepsItsName) {
    state = test::buildPackGame(loop, 2, 1);
    start = test::ymd(208, 7, 1);
    // Built by hand rather than with makeManager, because chapter and start date differ from the
    // fixture's.
    auto m = std::make_unique<OfficerRecruitmentManager>(state, 2, start, test::seededRandoms(5));
    auto init = m->initialize();
    loop.runUntilIdle();
    init.result();

    // 颜良 is scheduled for "曹魏", which names no faction of chapter 2: the first faction (曹丕) takes him.
    const auto e = eventFor(*m, 7);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->factionId, 1);
    EXPECT_EQ(e->factionName, "曹魏");
    // His record has no "zhi": intelligence follows command.
    EXPECT_EQ(e->officer.command, 80);
    EXPECT_EQ(e->officer.intelligence, 80);

    // Ticked up to his arrival day: he joins faction 1, and the announced name is still the
    // unmatched one.
    runDays(*m, 1, dayOf(start, e->date));
    EXPECT_EQ(state->officerStates.at(7).factionId, 1);
    ASSERT_EQ(events.recruited.size(), 1u);
    EXPECT_EQ(events.recruited[0].factionName, "曹魏");
}

TEST_F(OfficerRecruitmentManagerTest, EntriesThatCannotBeScheduledAreSkippedOneByOne) {
    // An editable in-memory copy of the pack, so that scenarios.json can be changed for this test
    // only.
    auto bundle = test::MemoryAssetBundle::copyOfFolder(test::fixturePackRoot());
    Json scenarios = Json::parse(readWholeFile(test::fixturePackRoot() / DataService::dataFolder / "scenarios.json"));
    Json& officers = scenarios["scenarios"][0]["officers"];
    // Id 99 has no master record in officers.json.
    officers.push_back({{"name", "无籍"}, {"officer_id", 99}, {"status", "can_join_mid_chapter"},
                        {"appear_year", 197}, {"scheduled_faction_id", 2}});
    // An appear_year of 190 falls before the chapter's start in 196.
    officers.push_back({{"name", "曹丕"}, {"officer_id", 2}, {"status", "can_join_mid_chapter"},
                        {"appear_year", 190}, {"scheduled_faction_id", 1}});
    bundle->setDataFile("scenarios.json", scenarios.dump());
    // Caches are cleared first, so the edited scenarios.json is read rather than a cached copy.
    DataService::clearCachesForTests();
    DataService::setAssetBundle(bundle);

    auto m = makeManager();
    // pendingOfficers holds all three mid-chapter entries, while only 荀彧 gets an event; the other
    // two get no state at all.
    EXPECT_EQ(m->pendingOfficers().size(), 3u);
    ASSERT_EQ(m->scheduledEvents().size(), 1u) << "no master record, and a year before the chapter";
    EXPECT_EQ(m->scheduledEvents()[0].officerId, kXunYu);
    EXPECT_FALSE(state->officerStates.contains(99));
    EXPECT_FALSE(state->officerStates.contains(2));
    EXPECT_TRUE(test::logContains("武将基础数据缺失"));
}

TEST_F(OfficerRecruitmentManagerTest, OfficersAreBuiltFromTheirMasterRecords) {
    struct Row {
        const char* record;
        int force, command, intelligence, politics;
    };
    // wu, tong, zhi and zheng become force, command, intelligence and politics. In the fourth row
    // intelligence takes command's 150, and all values are then clamped to 0..100: 130 and 150
    // become 100, and −4 becomes 0.
    const Row rows[] = {
        {R"({"id": 1, "wu": 72, "tong": 97, "zhi": 93, "zheng": 94})", 72, 97, 93, 94},
        {R"({"id": 1, "wu": 93, "tong": 80, "zheng": 30})", 93, 80, 80, 30},      // no "zhi": the command
        {R"({"id": 1, "wu": 93, "zheng": 30})", 93, 5, 5, 30},                    // neither: 5 and 5
        {R"({"id": 1, "wu": 130, "tong": 150, "zheng": -4})", 100, 100, 100, 0},  // clamped after reading
        {R"({"id": 1})", 5, 5, 5, 5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.record);
        const Officer o = DataService::createOfficerFromMasterData(Json::parse(r.record), 42, "关羽");
        EXPECT_EQ(o.id, 42);
        EXPECT_EQ(o.name, "关羽");
        EXPECT_EQ(o.force, r.force);
        EXPECT_EQ(o.command, r.command);
        EXPECT_EQ(o.intelligence, r.intelligence);
        EXPECT_EQ(o.politics, r.politics);
        // The portrait path is built from the name passed in, not from the record.
        EXPECT_EQ(o.avatarPath, "assets/officers/关羽.png");
    }
    const Officer named = DataService::createOfficerFromMasterData(
        Json::parse(R"({"name_trad": "關羽", "name_ja": "関羽", "note": "字云长", "note_en": "Yunchang"})"), 4, "无名氏");
    EXPECT_EQ(named.nameTrad, "關羽");
    EXPECT_EQ(named.nameJa, "関羽");
    EXPECT_EQ(named.note, "字云长");
    EXPECT_EQ(named.noteEn, "Yunchang");
    EXPECT_FALSE(named.noteJa);
    // For this name the portrait path falls back to default.png.
    EXPECT_EQ(named.avatarPath, "assets/officers/default.png");

    // A field of the wrong JSON type throws instead of taking the default value.
    EXPECT_THROW(DataService::createOfficerFromMasterData(Json::parse(R"({"wu": "high"})"), 1, "x"),
                 JsonFormatError);
    EXPECT_THROW(DataService::createOfficerFromMasterData(Json::parse(R"({"note": 3})"), 1, "x"),
                 JsonFormatError);
}

TEST_F(OfficerRecruitmentManagerTest, InitializeFailsForAMissingChapterOrABadMasterRecord) {
    // Chapter 9 is not in the pack, so the task fails with runtime_error and the failure is
    // logged.
    auto missing = std::make_unique<OfficerRecruitmentManager>(state, 9, start);
    auto task = missing->initialize();
    loop.runUntilIdle();
    EXPECT_THROW(task.result(), std::runtime_error);
    EXPECT_TRUE(test::logContains("武将登场管理器初始化失败: "));

    auto bundle = test::MemoryAssetBundle::copyOfFolder(test::fixturePackRoot());
    // A master record for 荀彧 with a string "wu": the JsonFormatError from building him comes out
    // of initialize unchanged.
    bundle->setDataFile("officers.json", R"({"officers": [{"id": 9, "name_simp": "荀彧", "wu": "high"}]})");
    DataService::clearCachesForTests();
    DataService::setAssetBundle(bundle);
    auto bad = std::make_unique<OfficerRecruitmentManager>(state, 1, start);
    auto second = bad->initialize();
    loop.runUntilIdle();
    EXPECT_THROW(second.result(), JsonFormatError);
}

TEST_F(OfficerRecruitmentManagerTest, EscapeChanceFollowsTheAbilityScore) {
    struct Row {
        int force, command, intelligence, politics;
        double chance;
    };
    // The rows fit a score taken from the lowest of the four abilities: 90 and up give 1.0, 80s
    // give 0.9, 70s 0.8, 60s 0.6, 50s 0.5, and anything lower 0.4. One ability a point short drops
    // a band, as 69 and 49 show. The doubles are compared exactly.
    const Row rows[] = {
        {90, 90, 90, 90, 1.0}, {80, 80, 80, 80, 0.9}, {70, 70, 70, 69, 0.6}, {70, 70, 70, 70, 0.8},
        {60, 60, 60, 60, 0.6}, {59, 60, 60, 60, 0.5}, {50, 50, 50, 50, 0.5}, {50, 49, 51, 50, 0.4},
        {0, 0, 0, 0, 0.4},
    };
    for (const Row& r : rows) {
        const Officer o{.force = r.force, .command = r.command, .intelligence = r.intelligence, .politics = r.politics};
        EXPECT_EQ(OfficerRecruitmentManager::escapeChance(o), r.chance)
            << r.force << "/" << r.command << "/" << r.intelligence << "/" << r.politics;
    }
}

TEST_F(OfficerRecruitmentManagerTest, CaptivesTryOnTheHundredAndEightiethDayAndEveryThirtiethAfter) {
    struct Row {
        int day;
        bool attempt;
    };
    // Captured on day 100.
    const Row rows[] = {{250, false}, {279, false}, {280, true}, {281, false}, {300, false}, {310, true}, {400, true}};
    // Restored before each row, so every row starts from the same uncaptured state.
    const OfficerState before = state->officerStates.at(kGuanYu);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.day);
        state->officerStates[kGuanYu] = before;
        makeCaptive(kGuanYu, kCaoCao, kLiuBei, 100);
        auto m = makeManager();
        // One tick without running the loop; with ability 95 every attempt succeeds, so pending
        // alone shows that an attempt was made.
        m->onDailyUpdate(r.day);
        EXPECT_EQ(state->officerStates.at(kGuanYu).employmentStatus,
                  r.attempt ? OfficerEmploymentStatus::pending : OfficerEmploymentStatus::captured);
    }
}

TEST_F(OfficerRecruitmentManagerTest, AnEscapedCaptiveReturnsToHisFactionWithinThirtyDays) {
    auto m = makeManager();
    makeCaptive(kGuanYu, kCaoCao, kLiuBei, 100);
    // The captor's count before the escape, to check that the escape takes one off.
    const int captorCount = state->factions.at(kCaoCao).officerCount;

    // The 180th day after capture, the first attempt.
    m->onDailyUpdate(280);
    loop.runUntilIdle();
    EXPECT_TRUE(events.ruleEventNames().empty()) << "an escape itself is not announced";
    const OfficerState s = state->officerStates.at(kGuanYu);
    EXPECT_EQ(s.employmentStatus, OfficerEmploymentStatus::pending);
    EXPECT_FALSE(s.factionId);
    EXPECT_FALSE(s.cityIdx);
    EXPECT_FALSE(s.originalFactionId);
    EXPECT_FALSE(s.capturedDay);
    EXPECT_EQ(s.pendingFactionId, kLiuBei);
    EXPECT_TRUE(s.pendingIsReturn);
    // The escapee leaves his captor at once, but joins his faction only on the return day.
    EXPECT_EQ(state->factions.at(kCaoCao).officerCount, captorCount - 1);

    const auto e = eventFor(*m, kGuanYu);
    ASSERT_TRUE(e);
    const int returnDay = dayOf(start, e->date);
    // The return day is drawn within 1..30 days after the escape.
    EXPECT_GE(returnDay, 281);
    EXPECT_LE(returnDay, 310);
    EXPECT_EQ(s.pendingDateIso, pendingDateText(e->date));
    EXPECT_EQ(e->factionName, "刘备");
    EXPECT_TRUE(e->isReturn);

    // From the day after the escape up to the return day.
    runDays(*m, 281, returnDay);
    EXPECT_EQ(state->officerStates.at(kGuanYu).employmentStatus, OfficerEmploymentStatus::employed);
    EXPECT_EQ(state->officerStates.at(kGuanYu).factionId, kLiuBei);
    EXPECT_EQ(events.ruleEventNames(),
              (std::vector<std::string>{"OtherFactionOfficerRecruitedEvent", "OfficerAppearedEvent"}));
    EXPECT_TRUE(events.otherRecruited.at(0).isReturn);
    EXPECT_EQ(events.otherRecruited.at(0).factionName, "刘备");
}

TEST_F(OfficerRecruitmentManagerTest, AnEscapeeWhoseFactionFellFollowsHisChainOrGoesFree) {
    // Officer 2 (曹丕) is added as employed by 袁绍's faction, so that he can be made a captive here.
    state->officers[2] = Officer{.id = 2, .name = "曹丕"};
    state->officerStates[2] = OfficerState{.officerId = 2, .factionId = kYuanShao,
                                           .employmentStatus = OfficerEmploymentStatus::employed};
    auto m = makeManager();

    // 张飞 has no chain; 曹丕's chain ("曹操 → 曹丕") names only the fallen faction's alias group.
    makeCaptive(kZhangFei, kYuanShao, 3, 0, "刘备");
    makeCaptive(2, kYuanShao, 3, 0, "曹魏");
    // A failed recruitment shortly before the break-out is no cooldown for whoever hires him next.
    for (int id : {kZhangFei, 2}) state->officerStates[id].lastRecruitAttemptDay = 170;
    // Day 180 is the first attempt, and ability 95 makes it succeed.
    m->onDailyUpdate(180);
    for (int id : {kZhangFei, 2}) {
        SCOPED_TRACE(id);
        const OfficerState s = state->officerStates.at(id);
        // With no faction to go to, they become free at loyalty 50, every capture field is
        // cleared, and no event is scheduled.
        EXPECT_EQ(s.employmentStatus, OfficerEmploymentStatus::free);
        EXPECT_EQ(s.loyalty, 50);
        EXPECT_FALSE(s.factionId);
        EXPECT_FALSE(s.cityIdx);
        EXPECT_FALSE(s.originalFactionId);
        EXPECT_FALSE(s.capturedDay);
        EXPECT_FALSE(s.capturedFromFactionName);
        EXPECT_FALSE(s.lastRecruitAttemptDay);
        EXPECT_FALSE(eventFor(*m, id));
    }

    // Taken from another fallen faction, 曹丕 goes to 曹操, the first of his chain still in the game.
    makeCaptive(2, kYuanShao, 3, 0, "张角");
    m->onDailyUpdate(180);
    const OfficerState s = state->officerStates.at(2);
    EXPECT_EQ(s.employmentStatus, OfficerEmploymentStatus::pending);
    EXPECT_EQ(s.loyalty, 80);
    // Sent to his chain's lord with loyalty 80 and an empty march path.
    EXPECT_EQ(s.marchPath, std::vector<int>{});
    EXPECT_EQ(s.pendingFactionId, kCaoCao);
    EXPECT_FALSE(s.capturedFromFactionName);
    const auto e = eventFor(*m, 2);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->factionName, "曹操");
    // The arrival is drawn 30 to 60 days after the escape on day 180.
    EXPECT_GE(dayOf(start, e->date), 210);
    EXPECT_LE(dayOf(start, e->date), 240);

    // Returns false when the officer has no chain, and then neither schedules anything nor changes
    // his state.
    EXPECT_FALSE(m->scheduleHistoricalAffiliation(state->officers.at(kGuanYu), "刘备", 10))
        << "关羽 has no chain";
    EXPECT_FALSE(eventFor(*m, kGuanYu));
    EXPECT_EQ(state->officerStates.at(kGuanYu).employmentStatus, OfficerEmploymentStatus::employed);
}

TEST_F(OfficerRecruitmentManagerTest, AnArrivalAtAFactionWithoutCitiesIsLost) {
    auto m = makeManager();
    // Fallen since the chapter began: the record still carries its opening count of cities.
    for (auto it = state->cityStates.begin(); it != state->cityStates.end(); ++it)
        if (it->second.factionId == kLiuBei) it.value().factionId = std::nullopt;
    // The faction's cityCount stays above 0, so the arrival is lost because of the cleared city
    // owners, not because of the count.
    ASSERT_GT(state->factions.at(kLiuBei).cityCount, 0);
    // A return on day 10 to 刘备, whose cities now have no owner.
    m->scheduleEscapedOfficerReturn(state->officers.at(kGuanYu), kLiuBei, "刘备", 10);
    const int returnDay = dayOf(start, eventFor(*m, kGuanYu)->date);

    // Sixty days past the return day: he stays pending, nothing is announced, and the lost arrival
    // is logged.
    runDays(*m, 1, returnDay + 60);
    EXPECT_EQ(state->officerStates.at(kGuanYu).employmentStatus, OfficerEmploymentStatus::pending);
    EXPECT_TRUE(events.ruleEventNames().empty());
    EXPECT_TRUE(test::logContains("目标势力已灭亡"));
}

TEST_F(OfficerRecruitmentManagerTest, TwoArrivalsOfOneOfficerOnOneDayEmployHimOnce) {
    // The same seed for both returns: the same day.
    auto m = makeManager([] { return RandomSource(7); });
    m->scheduleEscapedOfficerReturn(state->officers.at(kGuanYu), kLiuBei, "刘备", 10);
    m->scheduleEscapedOfficerReturn(state->officers.at(kGuanYu), kYuanShao, "袁绍", 10);
    // 荀彧's arrival plus the two returns.
    ASSERT_EQ(m->scheduledEvents().size(), 3u);
    const int returnDay = dayOf(start, eventFor(*m, kGuanYu)->date);

    runDays(*m, 1, returnDay);
    // The first event carried out employs him; the second finds him employed, logs that, and sends
    // no second appeared event.
    EXPECT_EQ(state->officerStates.at(kGuanYu).factionId, kLiuBei);
    EXPECT_EQ(events.appeared.size(), 1u);
    EXPECT_TRUE(test::logContains("武将已在任"));
}

TEST_F(OfficerRecruitmentManagerTest, AnArrivalDatedOnTheFirstDayComesWithTheFirstTick) {
    // As saved before the clock first ticked: 荀彧 pending for the chapter's start date.
    state->officers[kXunYu] = Officer{.id = kXunYu, .name = "荀彧"};
    state->officerStates[kXunYu] = OfficerState{.officerId = kXunYu,
                                                .employmentStatus = OfficerEmploymentStatus::pending,
                                                .pendingFactionId = kCaoCao,
                                                .pendingDateIso = "0196-09-01T00:00:00.000"};
    auto m = makeManager();
    ASSERT_EQ(m->scheduledEvents().at(0).date, start);

    // Day 0 is never ticked, so an arrival dated on the start date is carried out on tick 1; ticks
    // 2 and 3 bring it no second time.
    runDays(*m, 1, 1);
    EXPECT_EQ(state->officerStates.at(kXunYu).employmentStatus, OfficerEmploymentStatus::employed);
    runDays(*m, 2, 3);
    EXPECT_EQ(m->processedCount(), 1);
    EXPECT_EQ(events.recruited.size(), 1u);
}

// A loaded game's first tick carries out its own day's arrivals only: one whose day passed before the
// save (lost then, e.g. for a faction without cities) must not come in now.
TEST_F(OfficerRecruitmentManagerTest, TheFirstTickAfterALoadCatchesUpNoArrivalLostBeforeTheSave) {
    struct Row {
        int arrivalDay;
        int firstTick;
        bool joins;
    };
    // An arrival joins only when its day is the first tick's day, or day 0 when the first tick is
    // day 1; days 0, 10 and 20 before a first tick on day 21 stay pending.
    const Row rows[] = {{10, 21, false}, {0, 21, false}, {20, 21, false}, {21, 21, true}, {0, 1, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE("arrival on day " + std::to_string(r.arrivalDay) + ", first tick on day " +
                     std::to_string(r.firstTick));
        // SetUp and TearDown are called by hand per row, so each row starts from a fresh game and
        // clean DataService.
        SetUp();
        state->officers[kXunYu] = Officer{.id = kXunYu, .name = "荀彧"};
        state->officerStates[kXunYu] =
            OfficerState{.officerId = kXunYu,
                         .employmentStatus = OfficerEmploymentStatus::pending,
                         .pendingFactionId = kCaoCao,
                         .pendingDateIso = pendingDateText(start + std::chrono::days{r.arrivalDay})};
        auto m = makeManager();
        runDays(*m, r.firstTick, r.firstTick + 5);
        EXPECT_EQ(state->officerStates.at(kXunYu).employmentStatus,
                  r.joins ? OfficerEmploymentStatus::employed : OfficerEmploymentStatus::pending);
        EXPECT_EQ(m->processedCount(), r.joins ? 1 : 0);
        TearDown();
    }
}

TEST_F(OfficerRecruitmentManagerTest, APendingReturnSurvivesASave) {
    struct Row {
        int officerId;
        const char* why;
    };
    // 荀彧 is also a mid-chapter officer of 曹操: after the load he must still return to 刘备.
    const Row rows[] = {{kGuanYu, "an officer present from the start"}, {kXunYu, "a mid-chapter officer"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        SetUp();
        auto m = makeManager();
        // The officer is first made employed by 刘备 in city 3, then given a return to 刘备 on day 50.
        state->officerStates[r.officerId] = OfficerState{.officerId = r.officerId, .factionId = kLiuBei,
                                                         .employmentStatus = OfficerEmploymentStatus::employed,
                                                         .cityIdx = 3};
        m->scheduleEscapedOfficerReturn(state->officers.at(r.officerId), kLiuBei, "刘备", 50);
        const OfficerRecruitmentEvent saved = *eventFor(*m, r.officerId);

        state = saveAndLoad();
        // A different seed: a re-drawn date would likely differ, so the restored date must come
        // from the saved text.
        auto loaded = makeManager(test::seededRandoms(99));
        const auto restored = eventFor(*loaded, r.officerId);
        ASSERT_TRUE(restored);
        EXPECT_EQ(restored->date, saved.date);
        EXPECT_EQ(restored->factionId, kLiuBei);
        EXPECT_EQ(restored->factionName, "刘备");
        EXPECT_TRUE(restored->isReturn);

        // Ticked from the day after the scheduling day up to the saved return day.
        runDays(*loaded, 51, dayOf(start, saved.date));
        EXPECT_EQ(state->officerStates.at(r.officerId).employmentStatus, OfficerEmploymentStatus::employed);
        EXPECT_EQ(state->officerStates.at(r.officerId).factionId, kLiuBei);
    }
}

TEST_F(OfficerRecruitmentManagerTest, ALoadRestoresChangesOfLordAndFreesThoseWhoseLordFell) {
    // 关羽 was to join 袁绍, who has fallen since; 张飞's state has the older form without the return mark.
    state->officerStates[kGuanYu] = OfficerState{.officerId = kGuanYu,
                                                 .employmentStatus = OfficerEmploymentStatus::pending,
                                                 .pendingFactionId = kYuanShao,
                                                 .pendingDateIso = "0196-12-01T00:00:00.000",
                                                 .pendingIsReturn = true};
    state->officerStates[kZhangFei] = OfficerState{.officerId = kZhangFei,
                                                   .employmentStatus = OfficerEmploymentStatus::pending,
                                                   .loyalty = 80,
                                                   .pendingFactionId = kCaoCao,
                                                   .pendingDateIso = "0196-11-15T00:00:00.000"};
    // 袁绍's faction is removed before initialization, as if it had fallen before the save.
    state->factions.erase(kYuanShao);
    auto m = makeManager();

    // His lord is gone: he is freed, and every pending field is cleared.
    const OfficerState freed = state->officerStates.at(kGuanYu);
    EXPECT_EQ(freed.employmentStatus, OfficerEmploymentStatus::free);
    EXPECT_FALSE(freed.pendingFactionId);
    EXPECT_FALSE(freed.pendingDateIso);
    EXPECT_FALSE(freed.pendingIsReturn);
    EXPECT_FALSE(eventFor(*m, kGuanYu));

    // 张飞's state lacks pendingIsReturn, yet he is restored as a return, dated from his ISO text.
    const auto e = eventFor(*m, kZhangFei);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->date, test::ymd(196, 11, 15));
    EXPECT_EQ(e->factionName, "曹操");
    EXPECT_TRUE(e->isReturn);
    runDays(*m, 1, dayOf(start, e->date));
    EXPECT_EQ(state->officerStates.at(kZhangFei).factionId, kCaoCao);
    // The arrival at 曹操's faction lands in recruited and keeps the return mark.
    ASSERT_EQ(events.recruited.size(), 1u);
    EXPECT_TRUE(events.recruited[0].isReturn);
}

TEST_F(OfficerRecruitmentManagerTest, DisposeEmptiesTheSchedule) {
    auto m = makeManager();
    // After dispose both lists are empty, and 500 ticks carry out nothing: 荀彧 stays pending.
    m->dispose();
    EXPECT_TRUE(m->scheduledEvents().empty());
    EXPECT_TRUE(m->pendingOfficers().empty());
    runDays(*m, 1, 500);
    EXPECT_EQ(state->officerStates.at(kXunYu).employmentStatus, OfficerEmploymentStatus::pending);
}

}  // namespace
