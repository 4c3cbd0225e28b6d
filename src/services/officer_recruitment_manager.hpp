#pragma once

#include "async/task.hpp"
#include "models/officer.hpp"
#include "pack/scenario_init_data.hpp"
#include "services/game_time_service.hpp"
#include "utils/json_read.hpp"
#include "utils/random.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace th {

class GameState;

/// One scheduled arrival of an officer at a faction (not a bus event).
struct OfficerRecruitmentEvent {
    int officerId = 0;
    std::string officerName;  ///< simplified Chinese
    int factionId = 0;
    std::string factionName;  ///< the name shown for the joining faction
    GameDate date{};          ///< the day on which he joins
    Officer officer;
    bool isReturn = false;        ///< a return or a change of lord rather than a first appearance
    bool isAutoRecruit = false;   ///< only the main map screen's record of an automatic hire sets it
    std::optional<int> cost;      ///< gold of an automatic hire
    std::optional<int> loyalty;   ///< loyalty of an automatic hire

    bool operator==(const OfficerRecruitmentEvent&) const = default;
};

/// Brings officers into a running game on their dates: mid-chapter appearances, returns after an
/// escape or a jailbreak, and changes of lord after a faction fell. One per game.
class OfficerRecruitmentManager {
public:
    /// Makes the generator of one draw or action; the program makes unseeded ones, tests seeded ones.
    using RandomFactory = std::function<RandomSource()>;

    OfficerRecruitmentManager(std::shared_ptr<GameState> gameState, int chapter, GameDate startDate,
                              RandomFactory randomFactory = {});

    /// Builds the schedule and the pending officer states from the chapter data and the game state
    /// (new or loaded); a failure is logged and raised.
    async::Task<void> initialize();
    /// Lets prisoners try to escape, then carries out the arrivals that are due by day `day`.
    void onDailyUpdate(int day);
    /// Makes the officer pending and schedules his return to the faction 1 to 30 days later.
    void scheduleEscapedOfficerReturn(const Officer& officer, int factionId, const std::string& factionName, int day,
                                      bool isJailbreak = false);
    /// Finds the officer a new lord along his historical chain of factions and schedules his arrival
    /// 30 to 60 days later; false (nothing changed) when no faction of the chain is left.
    bool scheduleHistoricalAffiliation(const Officer& officer, const std::string& fallenFactionName, int day);
    /// Empties the schedule and the list of mid-chapter officers.
    void dispose();

    /// Chance that a captive breaks out at one attempt, by his four abilities.
    static double escapeChance(const Officer& officer);

    /// The schedule, earliest first.
    const std::vector<OfficerRecruitmentEvent>& scheduledEvents() const { return m_scheduledEvents; }
    /// The chapter's officers who may join during the chapter, in file order.
    const std::vector<OfficerOwnership>& pendingOfficers() const { return m_pendingOfficers; }
    /// Number of events carried out so far.
    int processedCount() const { return m_processedCount; }
    /// The date of game day `day`.
    GameDate dateOfDay(int day) const;

private:
    void scheduleArrivals(const std::vector<Json>& masterRecords);
    void loadHistoricalChains(const std::vector<Json>& masterRecords);
    void createPendingOfficerStates();
    void restoreSavedReturns();
    void processRecruitmentEvent(const OfficerRecruitmentEvent& event);
    void checkPrisonerEscape(int day);
    void addEvent(OfficerRecruitmentEvent event);
    void sortSchedule();
    void logScheduledEvents() const;
    RandomSource newRandom() const;

    std::shared_ptr<GameState> m_gameState;
    int m_chapter;
    GameDate m_startDate;
    RandomFactory m_randomFactory;
    std::vector<OfficerOwnership> m_pendingOfficers;
    std::vector<OfficerRecruitmentEvent> m_scheduledEvents;
    int m_processedCount = 0;
    std::unordered_map<int, std::vector<std::string>> m_officerFactionHistory;
    std::optional<int> m_lastCheckedDay;
};

/// The ISO 8601 text a pending officer state keeps for an arrival date (local midnight).
std::string pendingDateText(GameDate date);
/// The date of a saved pending date text, or none when it does not parse.
std::optional<GameDate> parsePendingDate(const std::string& text);

}  // namespace th
