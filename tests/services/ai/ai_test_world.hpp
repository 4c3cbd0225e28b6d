#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "async/manual_loop.hpp"
#include "async/scope.hpp"
#include "events/game_event_bus.hpp"
#include "events/service_registry.hpp"
#include "models/ai_tuning.hpp"
#include "models/game_state.hpp"

namespace th::test {

/// A hand-made game for the planners: factions, cities with roads, officers, relations. Each city is
/// named after its index ("城3"); the first city of a faction is its capital.
class AiWorld {
public:
    GameState::Fields fields;

    AiWorld() { fields.scenario = Scenario{.chapter = 1, .title = "测试", .startDate = "190-01-01"}; }

    /// A faction with funds and reserves (all reserve troops are cavalry).
    AiWorld& faction(int id, int funds = 5000, int troops = 0, AIPersonality personality = AIPersonality::balanced,
                     AIDifficulty difficulty = AIDifficulty::hard) {
        fields.factions.insert_or_assign(id, Faction{.id = id,
                                                     .name = "势力" + std::to_string(id),
                                                     .cityCount = 1,
                                                     .aiPersonality = personality,
                                                     .aiDifficulty = difficulty,
                                                     .funds = funds,
                                                     .reserveCavalry = troops});
        return *this;
    }

    /// A city owned by `owner` (none: empty); the first city of a faction becomes its capital.
    AiWorld& city(int idx, std::optional<int> owner, int cityType = 1) {
        City c;
        c.idx = idx;
        c.nameSimp = "城" + std::to_string(idx);
        c.nameTrad = c.nameSimp;
        c.cityType = cityType;
        c.productionMax = 1000;
        c.troopsMax = 10000;
        fields.cities.insert_or_assign(idx, c);
        fields.cityStates.insert_or_assign(idx, CityState{.cityIdx = idx, .factionId = owner});
        if (owner) {
            auto f = fields.factions.find(*owner);
            if (f != fields.factions.end() && f->second.capital.empty()) f.value().capital = c.nameSimp;
        }
        return *this;
    }

    /// Roads between a and each of the others, both ways.
    AiWorld& road(int a, std::initializer_list<int> others) {
        for (int b : others) {
            fields.cities.at(a).links.push_back(b);
            fields.cities.at(b).links.push_back(a);
        }
        return *this;
    }

    /// A relation value (negative -100 without war unless `atWar`); war from `warStartDay`.
    AiWorld& relation(int a, int b, int value, bool atWar = false, std::optional<int> warStartDay = std::nullopt) {
        fields.factionRelations.insert_or_assign(relationKey(a, b), FactionRelation{.factionAId = std::min(a, b),
                                                                                      .factionBId = std::max(a, b),
                                                                                      .relationValue = value,
                                                                                      .isAtWar = atWar,
                                                                                      .warStartDay = warStartDay});
        return *this;
    }

    /// An officer record with abilities, and his state (employed standby in `cityIdx` unless told otherwise).
    AiWorld& officer(int id, std::optional<int> factionId, std::optional<int> cityIdx, int force, int command,
                     int intelligence, int politics, OfficerTaskStatus task = OfficerTaskStatus::standby,
                     OfficerEmploymentStatus employment = OfficerEmploymentStatus::employed) {
        Officer o;
        o.id = id;
        o.name = "武将" + std::to_string(id);
        o.force = force;
        o.command = command;
        o.intelligence = intelligence;
        o.politics = politics;
        fields.officers.insert_or_assign(id, o);
        OfficerState s;
        s.officerId = id;
        s.factionId = factionId;
        s.cityIdx = cityIdx;
        s.taskStatus = task;
        s.employmentStatus = employment;
        fields.officerStates.insert_or_assign(id, s);
        if (cityIdx && employment == OfficerEmploymentStatus::employed) {
            auto cs = fields.cityStates.find(*cityIdx);
            if (cs != fields.cityStates.end()) cs.value().officers.push_back(id);
        }
        return *this;
    }

    AiWorld& player(int factionId, bool computerPlays) {
        fields.selectedFactionId = factionId;
        fields.factionAIEnabled.insert_or_assign(factionId, computerPlays);
        return *this;
    }

    /// The computer plays every faction that is not the player's.
    std::shared_ptr<GameState> build() {
        for (const auto& [id, f] : fields.factions)
            if (id != fields.selectedFactionId && !fields.factionAIEnabled.contains(id))
                fields.factionAIEnabled.insert_or_assign(id, true);
        return std::make_shared<GameState>(GameState(std::move(fields)));
    }
};

/// The bus of a test game, registered for the planners, with the requests they post kept for answering.
template <class... Events>
struct RequestRecorder {
    std::shared_ptr<GameEventBus> bus = std::make_shared<GameEventBus>();
    std::tuple<std::vector<Events>...> received;
    std::vector<EventSubscription> subscriptions;

    RequestRecorder() {
        serviceRegistry().registerSingleton<GameEventBus>(bus);
        (subscriptions.push_back(
             bus->on<Events>().listen([this](const Events& e) { std::get<std::vector<Events>>(received).push_back(e); })),
         ...);
    }
    ~RequestRecorder() {
        for (auto& s : subscriptions) s.cancel();
        serviceRegistry().unregister<GameEventBus>();
    }
    template <class E>
    std::vector<E>& of() {
        return std::get<std::vector<E>>(received);
    }
};

/// The normal difficulty's row of the tuning table.
inline const AIDifficultyConfig& normalRow() { return AIDifficultyConfig::getConfig(AIDifficulty::normal); }
/// The balanced personality's row.
inline const AIPersonalityConfig& balancedRow() { return AIPersonalityConfig::forPersonality(AIPersonality::balanced); }

}  // namespace th::test
