/*
 * Brings officers into a running game on their dates and keeps those dates alive across saves.
 * initialize loads the chapter's mid-chapter officers and the master records, builds dated arrival
 * events, reads historical faction chains, writes pending officer states into the shared GameState
 * and reschedules pending returns found in a loaded state; it must finish before the daily updates
 * begin. Each daily update first lets long-held captives try to escape, then carries out every
 * event dated after the last checked day up to the current day. An escape schedules either a
 * return to the captive's own faction or an arrival at the next surviving faction of his chain,
 * recording target and date in the officer's pending fields. The schedule is kept sorted by date,
 * and each action draws from a fresh random source.
 */
#include "services/officer_recruitment_manager.hpp"

#include "events/game_event_bus.hpp"
#include "events/game_events.hpp"
#include "events/officer_events.hpp"
#include "events/post_event.hpp"
#include "i18n/locale_text.hpp"
#include "events/service_registry.hpp"
#include "models/game_state.hpp"
#include "pack/data_service.hpp"
#include "utils/app_logger.hpp"
#include "utils/date_time.hpp"

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <stdexcept>
#include <unordered_set>

namespace th {

namespace {

/// Captivity before the first escape attempt, and the rhythm of the later ones.
constexpr int firstEscapeDay = 180;
// Attempts fall only where held days are exactly 180, 210, 240 and so on: a captive taken on day
// 40 tries on days 220, 250, 280.
constexpr int escapeAttemptEvery = 30;
/// Loyalty of a prison breaker with no lord to go to, and of an officer on his way to a new lord.
constexpr int escapedFreeLoyalty = 50;
constexpr int newLordLoyalty = 80;

// Month and day are not zero-padded; the text only feeds log lines.
std::string dateText(GameDate date) {
    const std::chrono::year_month_day ymd{date};
    return std::to_string(static_cast<int>(ymd.year())) + "-" + std::to_string(static_cast<unsigned>(ymd.month())) +
           "-" + std::to_string(static_cast<unsigned>(ymd.day()));
}

/// The scheduled return of an officer who already served: after an escape, a change of lord, or a save.
OfficerRecruitmentEvent returnEvent(const Officer& officer, int factionId, const std::string& factionName,
                                    GameDate date) {
    // Cost, loyalty and the automatic-hire flag stay at their defaults.
    return OfficerRecruitmentEvent{
        .officerId = officer.id,
        .officerName = officer.name,
        .factionId = factionId,
        .factionName = factionName,
        .date = date,
        .officer = officer,
        .isReturn = true,
    };
}


}  // namespace

// parsePendingDate reads this back by taking the local calendar date of the parsed time.
std::string pendingDateText(GameDate date) {
    return formatIsoLocal(localMidnight(std::chrono::year_month_day{date}));
}

// Callers treat none as no saved date: scheduleArrivals then draws a new one, restoreSavedReturns
// leaves the state unscheduled.
std::optional<GameDate> parsePendingDate(const std::string& text) {
    const auto parsed = parseIsoLocal(text);
    if (!parsed) return std::nullopt;
    const std::chrono::year_month_day ymd = localDate(*parsed);
    if (!ymd.ok()) return std::nullopt;
    return GameDate{ymd};
}

OfficerRecruitmentManager::OfficerRecruitmentManager(std::shared_ptr<GameState> gameState, int chapter,
                                                     GameDate startDate, RandomFactory randomFactory)
    : m_gameState(std::move(gameState)),
      m_chapter(chapter),
      m_startDate(startDate),
      m_randomFactory(std::move(randomFactory)) {}

// Day 0 is the start date itself; onDailyUpdate measures event days the same way.
GameDate OfficerRecruitmentManager::dateOfDay(int day) const { return m_startDate + std::chrono::days{day}; }

// A new generator per call; with no factory set, a default-constructed RandomSource.
RandomSource OfficerRecruitmentManager::newRandom() const { return m_randomFactory ? m_randomFactory() : RandomSource{}; }

// ---- Initialisation ----

async::Task<void> OfficerRecruitmentManager::initialize() {
    // Order matters: createPendingOfficerStates writes states for the events scheduleArrivals
    // made, and restoreSavedReturns then skips every id already scheduled, so an officer is never
    // scheduled twice.
    try {
        const auto data = co_await DataService::loadScenarioInitData();
        const ScenarioChapter* chapter = nullptr;
        for (const auto& c : data->scenarios) {
            if (c.chapter == m_chapter) {
                chapter = &c;
                break;
            }
        }
        // Thrown inside the try, so it is logged below and then raised to the caller.
        if (!chapter) throw std::runtime_error("scenarios.json has no chapter " + std::to_string(m_chapter));
        m_pendingOfficers.clear();
        for (const auto& entry : chapter->officers)
            if (entry.status == OfficerStatus::canJoinMidChapter) m_pendingOfficers.push_back(entry);

        const std::vector<Json> master = co_await DataService::getAllOfficersMaster();
        scheduleArrivals(master);
        loadHistoricalChains(master);
        createPendingOfficerStates();
        restoreSavedReturns();
        logger().i("武将登场管理器初始化完成: 第" + std::to_string(m_chapter) + "章, " +
                   std::to_string(m_scheduledEvents.size()) + " 个登场事件");
    } catch (...) {
        // The same exception is rethrown, so the caller sees the original error.
        logger().e("武将登场管理器初始化失败: " + describeError(std::current_exception()));
        throw;
    }
}

void OfficerRecruitmentManager::scheduleArrivals(const std::vector<Json>& masterRecords) {
    RandomSource random = newRandom();
    // Records without an id are left out; for duplicate ids emplace keeps the first record.
    std::unordered_map<int, const Json*> byId;
    for (const Json& record : masterRecords)
        if (const auto id = DataService::masterRecordId(record)) byId.emplace(*id, &record);

    GameState& state = *m_gameState;
    for (const OfficerOwnership& entry : m_pendingOfficers) {
        const auto stateIt = state.officerStates.find(entry.officerId);
        const OfficerState* existing = stateIt == state.officerStates.end() ? nullptr : &stateIt->second;
        // An officer already in play, captured or otherwise past pending, gets no arrival.
        if (existing && existing->employmentStatus != OfficerEmploymentStatus::pending) {
            logger().d("武将已在场，跳过登场安排: " + entry.name);
            continue;
        }
        // A pending return or change of lord is restored from his saved state, not as a first appearance.
        if (existing && existing->pendingIsReturn) {
            logger().d("武将正在归来途中，按存档恢复: " + entry.name);
            continue;
        }
        if (!entry.appearYear) {
            logger().w("武将缺少登场年份，跳过: " + entry.name);
            continue;
        }

        std::optional<GameDate> date;
        // A saved date takes precedence over a fresh draw, so a loaded game keeps the arrival day
        // it had.
        if (existing && existing->pendingDateIso) date = parsePendingDate(*existing->pendingDateIso);
        if (!date) {
            const int month = random.nextInt(1, 12);
            // Days stop at 28 so the date is valid in every month.
            const int day = random.nextInt(1, 28);
            date = GameDate{std::chrono::year{*entry.appearYear} / month / day};
        }
        // Only arrivals on or after the start date stay in the schedule.
        if (*date < m_startDate) {
            logger().d("武将登场日期早于剧本开始，跳过: " + entry.name + " " + dateText(*date));
            continue;
        }

        // An explicit faction id wins; a name is looked up among the game's factions, and if none
        // matches, the first faction in map order is taken.
        std::optional<int> factionId = entry.scheduledFactionId;
        if (!factionId && entry.scheduledFactionName) {
            for (const auto& [id, faction] : state.factions) {
                if (faction.name == *entry.scheduledFactionName) {
                    factionId = id;
                    break;
                }
            }
            if (!factionId && !state.factions.empty()) factionId = state.factions.begin()->first;
        }
        if (!factionId) {
            logger().w("武将没有预定势力，跳过: " + entry.name);
            continue;
        }
        // The notice shows the entry's faction name; an entry that names its faction by id alone
        // shows that faction's own name rather than an unknown one.
        std::string factionName(unknownFactionName(AppLocale::zhCn));
        if (entry.scheduledFactionName) {
            factionName = *entry.scheduledFactionName;
        } else if (const auto f = state.factions.find(*factionId); f != state.factions.end()) {
            factionName = f->second.name;
        }

        // The officer himself is built from his master record with the chapter's id and name; no
        // record means no event.
        const auto record = byId.find(entry.officerId);
        if (record == byId.end()) {
            logger().w("武将基础数据缺失，跳过: " + entry.name + " (ID " + std::to_string(entry.officerId) + ")");
            continue;
        }

        m_scheduledEvents.push_back(OfficerRecruitmentEvent{
            .officerId = entry.officerId,
            .officerName = entry.name,
            .factionId = *factionId,
            .factionName = factionName,
            .date = *date,
            .officer = DataService::createOfficerFromMasterData(*record->second, entry.officerId, entry.name),
            .isReturn = false,
        });
    }
    // Stable, so arrivals on one date keep the chapter's file order.
    sortSchedule();
    logScheduledEvents();
}

void OfficerRecruitmentManager::loadHistoricalChains(const std::vector<Json>& masterRecords) {
    try {
        for (const Json& record : masterRecords) {
            const auto id = DataService::masterRecordId(record);
            if (!id) continue;
            const auto faction = record.find("faction");
            if (faction == record.end() || !faction->is_string()) continue;
            const std::string text = faction->get<std::string>();
            // Only texts with an arrow, i.e. more than one faction, become chains.
            if (text.find("→") == std::string::npos) continue;
            m_officerFactionHistory[*id] = DataService::parseFactionTransitions(text);
        }
    } catch (...) {
        logger().e("加载武将历史归附路径失败: " + describeError(std::current_exception()));
    }
}

void OfficerRecruitmentManager::createPendingOfficerStates() {
    GameState& state = *m_gameState;
    for (const OfficerRecruitmentEvent& event : m_scheduledEvents) {
        // A loaded state, pending or not, is kept as it is.
        if (state.officerStates.contains(event.officerId)) {
            logger().w("武将状态已存在，保留原状态: " + event.officerName);
            continue;
        }
        state.officers.insert_or_assign(event.officerId, event.officer);
        OfficerState pending;
        pending.officerId = event.officerId;
        pending.employmentStatus = OfficerEmploymentStatus::pending;
        pending.taskStatus = OfficerTaskStatus::standby;
        // Temporary; processRecruitmentEvent replaces the state with loyalty 80 on arrival.
        pending.loyalty = 100;
        pending.mission = MarchMission::none;
        pending.pendingFactionId = event.factionId;
        pending.pendingDateIso = pendingDateText(event.date);
        state.officerStates.insert_or_assign(event.officerId, std::move(pending));
    }
}

void OfficerRecruitmentManager::restoreSavedReturns() {
    GameState& state = *m_gameState;
    std::unordered_set<int> scheduled;
    for (const auto& event : m_scheduledEvents) scheduled.insert(event.officerId);

    // Collected first: freeing an officer replaces his state while the map would be walked.
    std::vector<OfficerState> candidates;
    for (const auto& [id, s] : state.officerStates) {
        // These are pending returns and changes of lord from a saved game; states of freshly
        // scheduled arrivals are excluded.
        if (s.employmentStatus == OfficerEmploymentStatus::pending && s.pendingFactionId && s.pendingDateIso &&
            !scheduled.contains(id))
            candidates.push_back(s);
    }
    for (const OfficerState& s : candidates) {
        const auto faction = state.factions.find(*s.pendingFactionId);
        // The target faction is gone, so the officer is freed with his pending fields cleared and
        // nothing is scheduled.
        if (faction == state.factions.end()) {
            logger().w("武将待归属势力已不存在，转为在野: 武将ID " + std::to_string(s.officerId));
            state.updateOfficerState(s.copyWith({
                .employmentStatus = OfficerEmploymentStatus::free,
                .pendingFactionId = clear,
                .pendingDateIso = clear,
                .pendingIsReturn = false,
            }));
            continue;
        }
        const auto date = parsePendingDate(*s.pendingDateIso);
        const auto officer = state.officers.find(s.officerId);
        // An unreadable date or a missing officer record leaves the state pending and unscheduled.
        if (!date || officer == state.officers.end()) continue;
        m_scheduledEvents.push_back(OfficerRecruitmentEvent{
            .officerId = s.officerId,
            .officerName = officer->second.name,
            .factionId = faction->first,
            .factionName = faction->second.name,
            .date = *date,
            .officer = officer->second,
            .isReturn = true,
        });
        scheduled.insert(s.officerId);
        logger().i("恢复武将归属安排: " + officer->second.name + " -> " + faction->second.name + " " + dateText(*date));
    }
    sortSchedule();
}

// ---- Daily work ----

void OfficerRecruitmentManager::onDailyUpdate(int day) {
    // Escapes run first; the return they schedule is dated at least one day later, so it cannot
    // become due in this update.
    checkPrisonerEscape(day);

    // Everything dated after the previous check is due. No tick names day 0, so the first tick of a new
    // game (day 1) also brings in the arrivals of the chapter's first day. The first check after a
    // load covers its own day only: an arrival whose day passed before the save stays lost, as it was
    // in the game that was saved.
    const int checkedUpTo = m_lastCheckedDay.value_or(day == 1 ? -1 : day - 1);
    std::vector<OfficerRecruitmentEvent> due;
    for (const auto& event : m_scheduledEvents) {
        // Carried-out events stay in the schedule; only this window keeps them from running twice.
        // After day 5 was checked, day 8 takes events of days 6, 7 and 8.
        const auto eventDay = (event.date - m_startDate).count();
        if (eventDay <= day && eventDay > checkedUpTo) due.push_back(event);
    }
    // If a smaller day comes after day 10 was checked, the mark stays at 10 and nothing is due.
    m_lastCheckedDay = std::max(day, checkedUpTo);

    for (const auto& event : due) {
        processRecruitmentEvent(event);
        // Counts every due event, including those processRecruitmentEvent ignores.
        ++m_processedCount;
    }
}

void OfficerRecruitmentManager::processRecruitmentEvent(const OfficerRecruitmentEvent& event) {
    GameState& state = *m_gameState;
    const auto existing = state.officerStates.find(event.officerId);
    // An officer already employed, however he got there, is not hired again.
    if (existing != state.officerStates.end() &&
        existing->second.employmentStatus == OfficerEmploymentStatus::employed) {
        logger().w("武将已在任，忽略登场事件: " + event.officerName);
        return;
    }
    const auto factionIt = state.factions.find(event.factionId);
    // A faction without cities counts as fallen; the officer keeps his pending state, and the
    // event is never retried because the day window has passed it.
    if (factionIt == state.factions.end() || state.getCityCountForFaction(event.factionId) == 0) {
        logger().w("目标势力已灭亡，武将无法加入: " + event.officerName + " -> " + event.factionName);
        return;
    }

    state.officers.insert_or_assign(event.officerId, event.officer);
    OfficerState joined;
    joined.officerId = event.officerId;
    joined.factionId = event.factionId;
    joined.employmentStatus = OfficerEmploymentStatus::employed;
    joined.taskStatus = OfficerTaskStatus::standby;
    joined.loyalty = 80;
    joined.mission = MarchMission::none;
    state.updateOfficerState(joined);

    // Recounted from the state after the update instead of adding one, so the count matches the
    // employed officers.
    const int officerCount = static_cast<int>(state.getOfficerIdsForFaction(event.factionId).size());
    state.updateFaction(factionIt->second.copyWith({.officerCount = officerCount}));

    logger().i(std::string(event.isReturn ? "武将归来: " : "武将登场: ") + event.officerName + " 加入 " +
               event.factionName + " (" + dateText(event.date) + ")");

    // The player's own faction gets the full record with the officer; other factions get a shorter
    // notice. OfficerAppearedEvent goes out in both cases.
    if (event.factionId == state.selectedFactionId) {
        postIfBusRegistered(OfficerRecruitedEvent(event.officerId, event.officerName, event.factionId, event.factionName,
                                        event.date, event.officer, event.isReturn));
    } else {
        postIfBusRegistered(OtherFactionOfficerRecruitedEvent(event.officerId, event.officerName, event.factionName,
                                                    event.isReturn));
    }
    postIfBusRegistered(OfficerAppearedEvent(event.officerId, event.factionId));
}

void OfficerRecruitmentManager::checkPrisonerEscape(int day) {
    RandomSource random = newRandom();
    GameState& state = *m_gameState;

    // Ids first: an escape replaces officer states and factions while the map would be walked.
    std::vector<int> captives;
    // Captives without a capture day or an original faction never try to escape.
    for (const auto& [id, s] : state.officerStates)
        if (s.employmentStatus == OfficerEmploymentStatus::captured && s.capturedDay && s.originalFactionId)
            captives.push_back(id);

    for (const int id : captives) {
        // A copy, since the updates below replace the map entry.
        const OfficerState s = state.officerStates.at(id);
        const int held = day - *s.capturedDay;
        if (held < firstEscapeDay || held % escapeAttemptEvery != 0) continue;
        const auto officerIt = state.officers.find(id);
        if (officerIt == state.officers.end()) continue;
        const Officer officer = officerIt->second;

        // The attempt fails when the draw exceeds escapeChance.
        if (random.nextDouble() > escapeChance(officer)) continue;

        logger().i("俘虏越狱成功: " + officer.name + " (被俘 " + std::to_string(held) + " 天)");
        if (s.factionId) {
            const auto holder = state.factions.find(*s.factionId);
            if (holder != state.factions.end())
                state.updateFaction(holder->second.copyWith({.officerCount = std::clamp(holder->second.officerCount - 1, 0, 999)}));
        }

        // His own faction still exists: back to it, flagged as a jailbreak.
        const auto own = state.factions.find(*s.originalFactionId);
        if (own != state.factions.end()) {
            scheduleEscapedOfficerReturn(officer, own->first, own->second.name, day, true);
            continue;
        }
        // Otherwise the next faction of his chain other than the one he was taken from; if none is
        // found, he is freed.
        if (s.capturedFromFactionName && scheduleHistoricalAffiliation(officer, *s.capturedFromFactionName, day))
            continue;
        state.updateOfficerState(state.officerStates.at(id).setFree({.loyalty = escapedFreeLoyalty,
                                                                     .keepCapturedFromFactionName = false,
                                                                     .route = OfficerState::NoRoute::none}));
        logger().i("越狱武将无处可归，成为在野武将: " + officer.name);
    }
}

double OfficerRecruitmentManager::escapeChance(const Officer& officer) {
    // Force 90, command 80, intelligence 70 and politics 60 give 27 + 24 + 14 + 12 = 77, so 0.8.
    const double score =
        0.3 * officer.force + 0.3 * officer.command + 0.2 * officer.intelligence + 0.2 * officer.politics;
    if (score >= 90) return 1.0;
    if (score >= 80) return 0.9;
    if (score >= 70) return 0.8;
    if (score >= 60) return 0.6;
    if (score >= 50) return 0.5;
    return 0.4;
}

// ---- Scheduling ----

void OfficerRecruitmentManager::scheduleEscapedOfficerReturn(const Officer& officer, int factionId,
                                                             const std::string& factionName, int day,
                                                             bool isJailbreak) {
    RandomSource random = newRandom();
    // The added one keeps the date after `day`.
    const GameDate date = dateOfDay(day + random.nextInt(0, 29) + 1);
    addEvent(returnEvent(officer, factionId, factionName, date));

    GameState& state = *m_gameState;
    const auto existing = state.officerStates.find(officer.id);
    // An officer without a state still gets the event, but nothing carries it through a save.
    if (existing != state.officerStates.end()) {
        // The pending fields carry the return through a save.
        state.updateOfficerState(existing->second.pendingReturnTo({
            .factionId = factionId,
            .dateIso = pendingDateText(date),
            .loyalty = std::nullopt,
            .keepCapturedFromFactionName = true,
            .route = OfficerState::NoRoute::none,
        }));
    }
    // The flag only picks the verb of the log line.
    logger().i(officer.name + (isJailbreak ? " 越狱" : " 逃脱") + "，将于 " + dateText(date) + " 返回 " + factionName);
}

bool OfficerRecruitmentManager::scheduleHistoricalAffiliation(const Officer& officer,
                                                              const std::string& fallenFactionName, int day) {
    const auto chain = m_officerFactionHistory.find(officer.id);
    if (chain == m_officerFactionHistory.end() || chain->second.empty()) return false;

    GameState& state = *m_gameState;
    std::optional<Faction> lord;
    for (const std::string& name : chain->second) {
        // The faction he fell with is skipped; the first remaining name that resolves to an
        // existing faction, in chain order, becomes his lord.
        if (DataService::factionNamesMatch(name, fallenFactionName)) continue;
        lord = DataService::resolveFactionByName(name, state.factions);
        if (lord) break;
    }
    if (!lord) {
        logger().i(officer.name + " 的历史归附势力均已不存在，将成为在野武将");
        return false;
    }

    RandomSource random = newRandom();
    // At least 30 days away: on day 100 the arrival is dated day 130 or later.
    const GameDate date = dateOfDay(day + 30 + random.nextInt(0, 30));
    addEvent(returnEvent(officer, lord->id, lord->name, date));

    const auto existing = state.officerStates.find(officer.id);
    if (existing != state.officerStates.end()) {
        // A new lord: he comes with a fresh loyalty and nothing of his captivity.
        state.updateOfficerState(existing->second.pendingReturnTo({
            .factionId = lord->id,
            .dateIso = pendingDateText(date),
            .loyalty = newLordLoyalty,
            .keepCapturedFromFactionName = false,
            .route = OfficerState::NoRoute::emptyList,
        }));
    }
    logger().i(officer.name + " 将于 " + dateText(date) + " 投奔 " + lord->name);
    return true;
}

// Game state, faction chains, the processed count and the last checked day are untouched.
void OfficerRecruitmentManager::dispose() {
    m_pendingOfficers.clear();
    m_scheduledEvents.clear();
}

void OfficerRecruitmentManager::addEvent(OfficerRecruitmentEvent event) {
    m_scheduledEvents.push_back(std::move(event));
    // Sorted after each insert; a new event joins the end of its date's group.
    sortSchedule();
}

void OfficerRecruitmentManager::sortSchedule() {
    // Stable, so events of one date run in the order they were added.
    std::stable_sort(m_scheduledEvents.begin(), m_scheduledEvents.end(),
                     [](const auto& a, const auto& b) { return a.date < b.date; });
}

void OfficerRecruitmentManager::logScheduledEvents() const {
    // std::map keeps years ascending; each year's line lists events in schedule order.
    std::map<int, std::string> byYear;
    for (const auto& e : m_scheduledEvents) {
        const std::chrono::year_month_day ymd{e.date};
        std::string& line = byYear[static_cast<int>(ymd.year())];
        if (!line.empty()) line += ", ";
        line += e.officerName + "(" + std::to_string(static_cast<unsigned>(ymd.month())) + "/" +
                std::to_string(static_cast<unsigned>(ymd.day())) + ")";
    }
    logger().d("📅 武将登场日程: " + std::to_string(m_scheduledEvents.size()) + " 个事件");
    for (const auto& [year, line] : byYear) logger().d("  " + std::to_string(year) + "年: " + line);
}

}  // namespace th
