#pragma once

// The small-map controller fixture with battles fought for real: the controller's own sieges, the faction AI
// manager's request queue, a map world that records (or fails) battle effects and march starts, a camera
// the test moves, a counting battle sound, and recorders for the events and end-of-game callbacks.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/battle_march_controller_fixture.hpp"
#include "events/service_registry.hpp"
#include "models/game_state_invariants.hpp"
#include "services/ai/faction_ai_manager.hpp"
#include "services/battle_sound.hpp"

namespace th::test {

/// The fake map world, also recording battle effects; effects or marker removals can be made to fail, and
/// a hook runs inside every march start (what happens "meanwhile" for the one who waits for the answer).
class EffectRecordingWorld : public FakeMarchMapWorld {
public:
    using FakeMarchMapWorld::FakeMarchMapWorld;

    struct Effect {
        BattleEffectType type;
        Vec2 position;
        double seconds;
    };

    void addBattleEffect(BattleEffectType type, Vec2 position, double seconds) override {
        if (failEffects) throw std::runtime_error("effect layer gone");
        effects.push_back({type, position, seconds});
    }
    void removeArmyComponent(int officerId) override {
        if (failRemovals) throw std::runtime_error("marker index broken");
        FakeMarchMapWorld::removeArmyComponent(officerId);
    }
    async::Task<MarchStartResult> startMarch(Officer officer, OfficerState officerState, int targetCityIdx,
                                             std::function<void()> onArrived, MarchOptions options) override {
        auto answer = FakeMarchMapWorld::startMarch(officer, officerState, targetCityIdx, std::move(onArrived), options);
        if (onStart) onStart(officer.id);
        return answer;
    }

    std::vector<Effect> effects;
    bool failEffects = false;
    bool failRemovals = false;
    std::function<void(int officerId)> onStart;
};

/// A map game whose visible rectangle the test sets.
class MovableViewGame : public FakeMarchMapGame {
public:
    MapRect cameraWorldViewRect() const override { return view; }
    MapRect view{0, 0, 1280, 800};
};

/// Counts the battle sounds played.
class CountingBattleSound : public BattleSound {
public:
    async::Task<void> playBattleSfx() override {
        ++plays;
        return async::ready();
    }
    int plays = 0;
};

class LiveControllerFixture : public ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        rewire();
    }
    void TearDown() override {
        serviceRegistry().unregister<BattleSound>();
        serviceRegistry().unregister<GameEventBus>();
    }

    /// Replaces the recording controller of the base fixture with the real one over an effect-recording map.
    void rewire() {
        effectWorld = std::make_shared<EffectRecordingWorld>(finder);
        effectWorld->gameState = state;
        world = effectWorld;
        view = std::make_shared<MovableViewGame>();
        view->world = effectWorld;
        game = view;
        aiManager = std::make_shared<FactionAIManager>(state, clock, nullptr);
        controller.reset();
        ctl = std::make_unique<BattleMarchController>(aiManager, std::make_shared<BattleSystem>(kSeed), bus, state,
                                                      std::make_shared<MarchService>(state), arrivals, clock,
                                                      RandomSource(kSeed));
        ctl->bindGame(game);
        ctl->onVictory = [this] { ++victories; };
        ctl->onPlayerFactionDestroyed = [this](const Faction& f, const std::optional<Officer>& by) {
            defeats.push_back({f.id, by ? by->id : -1});
        };
        sound = std::make_shared<CountingBattleSound>();
        serviceRegistry().registerSingleton<BattleSound>(sound);
        // The capital check finds the bus of the running game in the registry.
        serviceRegistry().registerSingleton<GameEventBus>(bus);
        victories = 0;
        defeats.clear();
        captured.clear();
        destroyed.clear();
        relocations.clear();
        siegeTriggers = 0;
        for (auto& subscription : eventSubscriptions) subscription.cancel();
        eventSubscriptions.clear();
        eventSubscriptions.push_back(
            bus->on<CityCapturedEvent>().listen([this](const CityCapturedEvent& e) { captured.push_back(e); }));
        eventSubscriptions.push_back(
            bus->on<FactionDestroyedEvent>().listen([this](const FactionDestroyedEvent& e) { destroyed.push_back(e); }));
        eventSubscriptions.push_back(bus->on<CapitalRelocatedEvent>().listen(
            [this](const CapitalRelocatedEvent& e) { relocations.push_back(e); }));
        eventSubscriptions.push_back(
            bus->on<SiegeBattleTriggeredEvent>().listen([this](const SiegeBattleTriggeredEvent&) { ++siegeTriggers; }));
    }

    /// Abilities of an officer (all four the same).
    void setAbility(int officerId, int value) {
        Officer& o = state->officers.at(officerId);
        o.force = o.command = o.intelligence = o.politics = value;
    }
    /// Gives the officer a full army of the given troops per formation (all six formations).
    void arm(int officerId, int perFormation) {
        Army a;
        a.mainForce = a.vanguard = a.leftWing = a.rightWing = a.leftReserve = a.rightReserve = perFormation;
        setState(officerState(officerId).copyWith({.army = a}));
    }
    /// Adds an officer record and state (not listed anywhere).
    void addOfficer(int id, std::optional<int> faction, std::optional<int> cityIdx, OfficerTaskStatus task) {
        Officer o;
        o.id = id;
        o.name = "武将" + std::to_string(id);
        state->officers.insert_or_assign(id, o);
        OfficerState s;
        s.officerId = id;
        s.factionId = faction;
        s.employmentStatus = OfficerEmploymentStatus::employed;
        s.taskStatus = task;
        s.cityIdx = cityIdx;
        state->officerStates.insert_or_assign(id, s);
    }
    void setGarrison(int cityIdx, std::vector<int> officers) {
        CityState cs = state->cityStates.at(cityIdx);
        cs.officers = std::move(officers);
        state->cityStates.insert_or_assign(cityIdx, cs);
    }
    void setCapital(int factionId, const std::string& capital) {
        Faction f = state->factions.at(factionId);
        f.capital = capital;
        state->factions.insert_or_assign(factionId, f);
    }

    /// Every rule of a sound game state holds.
    void expectSound(const std::string& step) {
        const std::vector<std::string> violations = checkGameStateInvariants(*state);
        std::string text;
        for (const auto& v : violations) text += "\n  " + v;
        EXPECT_TRUE(violations.empty()) << "after " << step << ":" << text;
    }
    /// Lets answers, timers (the 100 ms before a conqueror marches on) and bus deliveries run.
    void settleAll() {
        settle();
        loop.advance(200);
        settle();
    }
    /// Drives the officer's march leg by leg until nothing of it is left on the map, checking the state
    /// after every arrival.
    void driveMarch(int officerId, const std::string& what) {
        settleAll();
        for (int leg = 0; leg < 12 && world->hasLeg(officerId); ++leg) {
            world->arrive(officerId);
            settleAll();
            expectSound(what + ", leg " + std::to_string(leg + 1));
        }
        EXPECT_FALSE(world->hasLeg(officerId)) << what << " did not end";
    }
    /// Sends an officer from his city on an attack march and drives it to its end.
    void attack(int officerId, int target, const std::string& what) {
        ctl->executeMarch(target, MarchMission::attack, officer(officerId), officerState(officerId), [] {});
        expectSound(what + ", setting out");
        driveMarch(officerId, what);
    }
    bool isServing(int officerId, int factionId) const {
        const OfficerState s = officerState(officerId);
        return s.factionId == factionId && s.employmentStatus == OfficerEmploymentStatus::employed;
    }
    /// Captured by someone or gone from the faction (pending or free).
    bool isOutOfFaction(int officerId, int formerFaction) const {
        const OfficerState s = officerState(officerId);
        if (s.employmentStatus == OfficerEmploymentStatus::captured) return s.factionId != formerFaction;
        return s.employmentStatus == OfficerEmploymentStatus::pending ||
               s.employmentStatus == OfficerEmploymentStatus::free;
    }

    std::shared_ptr<EffectRecordingWorld> effectWorld;
    std::shared_ptr<MovableViewGame> view;
    std::shared_ptr<FactionAIManager> aiManager;
    std::unique_ptr<BattleMarchController> ctl;
    std::shared_ptr<CountingBattleSound> sound;
    int victories = 0;
    std::vector<std::pair<int, int>> defeats;  ///< (faction, conquering officer or -1)
    std::vector<CityCapturedEvent> captured;
    std::vector<FactionDestroyedEvent> destroyed;
    std::vector<CapitalRelocatedEvent> relocations;
    int siegeTriggers = 0;
    std::vector<EventSubscription> eventSubscriptions;
};

}  // namespace th::test
