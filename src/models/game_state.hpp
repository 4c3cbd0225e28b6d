#pragma once

#include "async/task.hpp"
#include "models/city.hpp"
#include "models/city_state.hpp"
#include "models/diplomat_assignment.hpp"
#include "models/faction.hpp"
#include "models/faction_relation.hpp"
#include "models/faction_relation_level.hpp"
#include "models/officer.hpp"
#include "models/officer_state.hpp"
#include "models/scenario.hpp"
#include "utils/json_read.hpp"

#include <tsl/ordered_map.h>
#include <tsl/ordered_set.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace th {

/// The maps of a game state: they iterate in insertion order, and assigning to an existing key keeps
/// its place (never erase and re-insert to replace a record: the "first match" rules read this order).
using CityMap = tsl::ordered_map<int, City>;
using FactionMap = tsl::ordered_map<int, Faction>;
using CityStateMap = tsl::ordered_map<int, CityState>;
using OfficerMap = tsl::ordered_map<int, Officer>;
using OfficerStateMap = tsl::ordered_map<int, OfficerState>;
using FactionRelationMap = tsl::ordered_map<int, FactionRelation>;
using DiplomatAssignmentMap = tsl::ordered_map<std::string, DiplomatAssignment>;
using FactionAIEnabledMap = tsl::ordered_map<int, bool>;

/// The key under which the relation of factions a and b is stored: min × 10000 + max.
constexpr int relationKey(int a, int b) { return std::min(a, b) * 10000 + std::max(a, b); }
/// Faction ids run from 0 to this: beyond it two pairs would share a relation key (and overflow it).
constexpr int kMaxFactionId = 9999;
constexpr bool isValidFactionId(int id) { return id >= 0 && id <= kMaxFactionId; }

/// Told when an adjustment moves a relation to another level (ids in the caller's order).
using RelationChangedCallback = std::function<void(int factionA, int factionB, int delta, const std::string& reason)>;
/// Told when war is declared or peace is made.
using WarStateChangedCallback =
    std::function<void(int factionA, int factionB, bool isAtWar, const std::string& reason)>;
/// Told, in a step of its own after the declaring one, that war was declared.
using WarDeclaredCallback = std::function<async::Task<void>(int factionA, int factionB, int day)>;

/// A city together with its state.
struct CityWithState {
    City city;
    CityState state;
};

/// Result of a capital move: whether it happened and how many waiting officers moved along.
struct CapitalRelocation {
    bool succeeded = false;
    int officersMoved = 0;

    bool operator==(const CapitalRelocation&) const = default;
};

/// The one mutable aggregate of a running game: the chapter's static data and everything that changes.
/// Operations never fail for a missing faction, city, officer, relation or posting; they do nothing and
/// return none, false or an empty result. Move-only: a copy would share nothing sensible with the game.
class GameState {
public:
    /// Peace keeps two factions from declaring war on each other for this many game days.
    static constexpr int peaceCooldownDays = 60;

    /// Every field by name; the maps passed in become the state's maps.
    struct Fields {
        Scenario scenario;
        int selectedFactionId = 0;
        CityMap cities;
        FactionMap factions;
        CityStateMap cityStates;
        OfficerMap officers;
        OfficerStateMap officerStates;
        FactionRelationMap factionRelations;
        DiplomatAssignmentMap diplomatAssignments;
        FactionAIEnabledMap factionAIEnabled;
    };

    /// The lists a new game is assembled from (the chapter data of the asset pack).
    struct RawData {
        std::vector<City> cities;
        std::vector<CityState> cityStates;
        std::vector<Faction> factions;
        std::vector<OfficerState> officerStates;
        std::vector<Officer> officers;
        Scenario scenario;
        int selectedFactionId = 0;
    };

    explicit GameState(Fields fields);
    GameState(GameState&&) noexcept = default;
    GameState& operator=(GameState&&) noexcept = default;
    GameState(const GameState&) = delete;
    GameState& operator=(const GameState&) = delete;
    ~GameState() = default;

    // ---- Construction and save form ----

    /// A new game: records keyed by their ids, unplaced officers put in their faction's capital,
    /// a neutral relation for every pair of factions and the computer playing every faction but the player's.
    static GameState fromRawData(const RawData& raw);
    /// Reads the saved form against the static data of the asset pack; throws JsonFormatError when the
    /// form is malformed.
    static GameState fromJson(const Json& json, CityMap cities, OfficerMap officers);
    /// The saved form: the scenario, the player's faction and the six changing maps in their order.
    Json toJson() const;

    // ---- Fields (the maps change in place through the operations below) ----

    Scenario scenario;
    int selectedFactionId = 0;
    CityMap cities;                 ///< static, not saved
    FactionMap factions;            ///< a destroyed faction is removed
    CityStateMap cityStates;
    OfficerMap officers;            ///< static, not saved
    OfficerStateMap officerStates;
    FactionRelationMap factionRelations;  ///< under relationKey of the pair
    DiplomatAssignmentMap diplomatAssignments;
    FactionAIEnabledMap factionAIEnabled;  ///< a missing entry counts as false

    // ---- Callbacks (one value each; installing replaces; an empty function means none) ----

    const RelationChangedCallback& onRelationChanged() const;
    const WarStateChangedCallback& onWarStateChanged() const;
    const WarDeclaredCallback& onWarDeclared() const;
    void setOnRelationChanged(RelationChangedCallback callback);
    void setOnWarStateChanged(WarStateChangedCallback callback);
    void setOnWarDeclared(WarDeclaredCallback callback);

    // ---- Store ----

    /// Stores the city state after dropping repeated officers, officers located elsewhere and officers
    /// of another faction than the owner from its list.
    void updateCityState(const CityState& state);
    void updateFaction(const Faction& faction);
    void updateOfficerState(const OfficerState& state);
    /// Puts the officer at the end of that city's list and out of every other city's list; nothing when
    /// either has no state or the city's owner is another faction. His cityIdx is not changed.
    void addOfficerToCity(int cityIdx, int officerId);
    /// Drops every occurrence of the officer from that city's list (stored even when he was not in it).
    void removeOfficerFromCity(int cityIdx, int officerId);
    /// Drops the officer from every city's list; lists without him are left as they are.
    void removeOfficerFromAllCities(int officerId);
    /// Puts the officer into the civil post of that city. A civil officer serves in no garrison, so he
    /// leaves every garrison list: a siege moves the officers its city's list names, wherever they are.
    void postCivilOfficer(const OfficerState& state, int cityIdx);
    void setFactionAIEnabled(int factionId, bool enabled);

    // ---- Queries (each walks its map anew) ----

    std::optional<CityState> getCityState(int cityIdx) const;
    /// The player's faction, or none when it is missing.
    std::optional<Faction> selectedFaction() const;
    /// True when the computer plays every faction whose starting city count is not 0.
    bool isAllAIMode() const;
    /// The indices of the cities that faction owns, in map order.
    tsl::ordered_set<int> getCityIndicesForFaction(int factionId) const;
    std::vector<CityState> getCitiesForFaction(int factionId) const;
    int getCityCountForFaction(int factionId) const;
    /// The faction's cities with their states; a state without a City record is skipped.
    std::vector<CityWithState> getCitiesWithStateForFaction(int factionId) const;
    /// Ids of every officer state of that faction, whatever its status.
    std::vector<int> getOfficerIdsForFaction(int factionId) const;
    std::vector<OfficerState> getOfficerStatesForFaction(int factionId) const;
    /// The faction's officer states on expedition, whatever their employment status.
    std::vector<OfficerState> getMarchingOfficersForFaction(int factionId) const;
    /// Employed officers of any faction located in the city on civil affairs.
    std::vector<int> getCivilOfficersInCity(int cityIdx) const;
    /// Employed officers of the faction located in the city but not in its officer list.
    std::vector<int> getNonGarrisonOfficersInCity(int cityIdx, int factionId) const;

    // ---- Relations and war ----

    /// The relation of a and b, or none (always none for a faction with itself).
    std::optional<FactionRelation> getFactionRelation(int a, int b) const;
    /// 100 for a faction with itself, 0 when the pair has no relation.
    int getFactionRelationValue(int a, int b) const;
    bool isAtWar(int a, int b) const;
    /// At war with some other faction that is still in the game.
    bool isAtWarWithAnyFaction(int factionId) const;
    /// atWar while at war, else the level of the value (allied with itself, neutral without a relation).
    FactionRelationLevel getFactionRelationLevel(int a, int b) const;
    /// Moves the relation by delta (creating it when missing); tells onRelationChanged when the level changes.
    void adjustFactionRelation(int a, int b, int delta, const std::string& reason);
    /// Value down by 100, at war from `day`; onWarDeclared runs after the current step. Callers test
    /// canDeclareWar first.
    void declareWar(int a, int b, int day, const std::string& reason);
    /// Ends the war: value at least -40, peace day set (starting the cooldown).
    void makePeace(int a, int b, int day, const std::string& reason);
    /// Days left before war may be declared again after the last peace.
    int getPeaceCooldownDaysLeft(int a, int b, int today) const;
    bool canDeclareWar(int a, int b, int today) const;

    // ---- Diplomats ----

    /// Posts a standby employed officer of `fromFactionId` to a faction whose capital exists; none when refused.
    std::optional<DiplomatAssignment> assignDiplomat(int fromFactionId, int toFactionId, int officerId,
                                                     int startDay);
    /// Ends the posting and brings the officer home on standby (not into the home city's officer list).
    void cancelDiplomatAssignment(const std::string& assignmentId);
    /// Adds `amount` to the posting's total cost.
    void updateDiplomatCost(const std::string& assignmentId, int amount);
    /// The first posting from one faction to the other, or none.
    std::optional<DiplomatAssignment> getDiplomatBetween(int fromFactionId, int toFactionId) const;
    bool hasDiplomatTo(int fromFactionId, int toFactionId) const;
    /// The first posting of that officer, or none.
    std::optional<DiplomatAssignment> getDiplomatAssignmentByOfficer(int officerId) const;

    // ---- Capital ----

    /// Makes the city the faction's capital (ownership is not tested) and moves the faction's standby
    /// officers of the old capital there.
    CapitalRelocation relocateCapital(int factionId, int cityIdx);

private:
    struct Callbacks {
        RelationChangedCallback onRelationChanged;
        WarStateChangedCallback onWarStateChanged;
        WarDeclaredCallback onWarDeclared;
    };

    /// The first City whose simplified-Chinese name is `nameSimp`.
    std::optional<int> findCityIdxByName(const std::string& nameSimp) const;
    Callbacks& callbacks();

    // Held weakly by the step that declareWar schedules, so a state destroyed before that step runs
    // calls nothing. Moves along with the state; null in a moved-from state (read as no callbacks).
    std::shared_ptr<Callbacks> m_callbacks;
};

}  // namespace th
