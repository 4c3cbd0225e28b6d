#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "async/manual_loop.hpp"
#include "events/game_event_bus.hpp"
#include "events/officer_events.hpp"
#include "events/service_registry.hpp"
#include "models/game_state.hpp"
#include "pack/data_service.hpp"
#include "utils/random.hpp"

namespace th::test {

inline GameDate ymd(int y, unsigned m, unsigned d) {
    return std::chrono::sys_days{std::chrono::year{y} / std::chrono::month{m} / std::chrono::day{d}};
}

/// Generators for per-action randomness: each call gives a new one, seeded from a running counter,
/// so a run repeats exactly.
inline std::function<RandomSource()> seededRandoms(std::uint32_t firstSeed) {
    auto next = std::make_shared<std::uint32_t>(firstSeed);
    return [next] { return RandomSource((*next)++); };
}

/// A new game of the loaded asset pack, built the way the faction selection builds one.
inline std::shared_ptr<GameState> buildPackGame(async::ManualLoop& loop, int chapter, int factionId) {
    auto cities = DataService::loadCities();
    auto factions = DataService::loadFactions(chapter);
    auto cityStates = DataService::loadCityStates(chapter);
    auto officers = DataService::loadOfficers(chapter);
    auto officerStates = DataService::loadOfficerStates(chapter);
    auto chapters = DataService::loadScenarioChapters();
    loop.runUntilIdle();
    Scenario scenario;
    for (const auto& c : *chapters.result()) {
        if (c.chapter == chapter) scenario = Scenario{.chapter = c.chapter, .title = c.title, .startDate = c.startDate};
    }
    return std::make_shared<GameState>(GameState::fromRawData({
        .cities = *cities.result(),
        .cityStates = cityStates.result(),
        .factions = factions.result(),
        .officerStates = officerStates.result(),
        .officers = officers.result(),
        .scenario = scenario,
        .selectedFactionId = factionId,
    }));
}

/// The bus of a test game, registered for the rules that look it up, recording what they post.
struct RecordingBus {
    std::shared_ptr<GameEventBus> bus = std::make_shared<GameEventBus>();
    /// Event class names in delivery order.
    std::vector<std::string> names;
    std::vector<OfficerRecruitedEvent> recruited;
    std::vector<OtherFactionOfficerRecruitedEvent> otherRecruited;
    std::vector<OfficerAppearedEvent> appeared;
    std::vector<PlayerMessageEvent> messages;
    std::vector<WarNotificationEvent> warNotices;
    std::vector<EventSubscription> subscriptions;

    RecordingBus() {
        serviceRegistry().registerSingleton<GameEventBus>(bus);
        subscriptions.push_back(bus->on<GameEvent>().listen([this](const GameEvent& e) { names.push_back(e.eventName()); }));
        subscriptions.push_back(bus->on<OfficerRecruitedEvent>().listen([this](const auto& e) { recruited.push_back(e); }));
        subscriptions.push_back(
            bus->on<OtherFactionOfficerRecruitedEvent>().listen([this](const auto& e) { otherRecruited.push_back(e); }));
        subscriptions.push_back(bus->on<OfficerAppearedEvent>().listen([this](const auto& e) { appeared.push_back(e); }));
        subscriptions.push_back(bus->on<PlayerMessageEvent>().listen([this](const auto& e) { messages.push_back(e); }));
        subscriptions.push_back(bus->on<WarNotificationEvent>().listen([this](const auto& e) { warNotices.push_back(e); }));
    }
    ~RecordingBus() {
        for (auto& s : subscriptions) s.cancel();
        serviceRegistry().unregister<GameEventBus>();
    }
    RecordingBus(const RecordingBus&) = delete;
    RecordingBus& operator=(const RecordingBus&) = delete;

    /// Names of the game-date-free events only (the clock posts date changes too).
    std::vector<std::string> ruleEventNames() const {
        std::vector<std::string> out;
        for (const auto& n : names)
            if (n != "GameDateChangedEvent" && n != "GamePausedEvent" && n != "GameResumedEvent") out.push_back(n);
        return out;
    }
};

}  // namespace th::test
