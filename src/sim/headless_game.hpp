#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "async/manual_loop.hpp"
#include "async/task.hpp"
#include "events/game_event_bus.hpp"
#include "models/game_state_invariants.hpp"

namespace th {

class BattleMarchController;
class FactionAIManager;
class GameState;
class GameTimeService;
class HeadlessMarchMapWorld;

/// How a headless game is set up.
struct HeadlessGameOptions {
    int chapter = 1;
    /// The player's faction; the chapter's first faction when none.
    std::optional<int> playerFactionId;
    /// The computer plays every faction, the player's included.
    bool allAI = true;
    /// Clock speed; 4 is the top speed of the settings (a 375 ms tick).
    double speed = 4.0;
    /// Runs the invariant checker after every day.
    bool checkInvariants = true;
    /// Loop milliseconds between two frames of the map.
    int frameMs = 50;
    /// Fixes every generator of the game, so that the same seed plays the same campaign.
    std::optional<std::uint32_t> seed;
    /// How the player's faction is run when not every faction is: hosted, the computer plays it (its AI
    /// switch on) and answers its war, peace and joint-war requests as the screen's self-closing dialogs
    /// do; Yes and No leave it passive with a stand-in answering every request the same way.
    enum class Answer { Hosted, Yes, No };
    Answer answer = Answer::Hosted;
};

/// What one day of a headless game left behind.
struct HeadlessDayReport {
    int day = 0;
    /// Broken rules the invariant checker found after the day (empty when sound).
    std::vector<std::string> violations;
};

/// A whole game of a chapter without a screen, on the manual loop: the real services of a running game,
/// a map world without Qt whose armies walk in loop time, the computer's days relayed to the map and the
/// march orders as the map screen relays them (relayAiDailyUpdate), and stub answers for the requests the
/// screens would show.
/// The loop is the caller's; the game lives from start() to stop().
class HeadlessGame {
public:
    HeadlessGame(async::ManualLoop& loop, HeadlessGameOptions options);
    ~HeadlessGame();
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    /// Reads the chapter from the asset pack (the bundle set on DataService) and builds a new game as
    /// the faction selection does.
    static async::Task<std::shared_ptr<GameState>> buildChapterState(int chapter, std::optional<int> playerFactionId);

    /// Builds the game, sets up its services and binds the map; throws when any of it fails.
    void start();
    /// Runs the loop until the clock has passed one more day, then checks the invariants.
    HeadlessDayReport runDay();
    /// Runs `days` days; stops early when `onDay` returns false.
    void runDays(int days, const std::function<bool(const HeadlessDayReport&)>& onDay = {});
    /// Tears the game's services down and runs what the tear-down left queued.
    void stop();

    bool running() const { return m_running; }
    int currentDay() const;
    std::shared_ptr<GameState> state() const { return m_state; }
    std::shared_ptr<GameTimeService> clock() const;
    std::shared_ptr<FactionAIManager> aiManager() const;
    std::shared_ptr<BattleMarchController> controller() const { return m_controller; }
    std::shared_ptr<HeadlessMarchMapWorld> world() const { return m_world; }
    std::shared_ptr<GameEventBus> bus() const { return m_bus; }

    /// Counts of what the game did so far.
    struct Stats {
        int aiDays = 0;              ///< AiDailyUpdateEvent received
        int marchHandOvers = 0;      ///< times the queued orders went to the controller
        int requestsAnswered = 0;    ///< war, peace and joint-war requests answered for the player's faction
        int factionsDestroyed = 0;
        int wars = 0;                ///< wars begun, declared or by a relation reaching -100
        int peaces = 0;              ///< peaces made
        int sieges = 0;              ///< siege battles started
        int fieldBattles = 0;        ///< two armies met on the map
        int cityCaptures = 0;        ///< cities that changed hands
        int officerCaptures = 0;     ///< officers taken prisoner
        bool playerDefeated = false;
        bool victory = false;
    };
    const Stats& stats() const { return m_stats; }

private:
    void subscribe();
    /// The stand-in's answer to a request; `hosted` gives the computer's answer for the player.
    bool answer(const std::function<bool()>& hosted) const;
    /// Counts the pairs that went to war since the last call.
    void countWarStarts();

    async::ManualLoop& m_loop;
    HeadlessGameOptions m_options;
    std::shared_ptr<GameState> m_state;
    std::shared_ptr<GameEventBus> m_bus;
    std::shared_ptr<BattleMarchController> m_controller;
    std::shared_ptr<HeadlessMarchMapWorld> m_world;
    std::vector<EventSubscription> m_subscriptions;
    Stats m_stats;
    std::unordered_set<int> m_pairsAtWar;  ///< relation keys at war when last counted
    StrandedExpeditionWatch m_strandedWatch;
    bool m_running = false;
};

}  // namespace th
