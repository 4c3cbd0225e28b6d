/*
 * Validates a GameState by running InvariantChecker's checks in a fixed order, each appending
 * readable lines to one output vector, so the result groups broken rules by kind and, within a
 * kind, by map order. The checker only reads the state. clearLeftGarrisonEntries is the one
 * function here that changes it: it drops garrison entries by the hasLeftGarrison rule, which a
 * load does before it checks. StrandedExpeditionWatch keeps state across calls. It remembers, per
 * officer, the first day he was found on expedition without an army or a queued march, and reports
 * him only from a later day's call onward.
 */
#include "models/game_state_invariants.hpp"

#include "models/game_state.hpp"
#include "utils/contains.hpp"

#include <algorithm>
#include <map>

namespace th {

namespace {

// Upper bound for faction funds; checkFactions reports any value outside 0..maxFunds.
constexpr int maxFunds = 999999999;

std::string str(int v) { return std::to_string(v); }

// Renders an absent optional as "none", so an officer of no faction reads "faction none" in a
// message.
std::string optionalText(const std::optional<int>& v) { return v ? str(*v) : std::string("none"); }

/// The officer a city's garrison list names no longer serves there (see clearLeftGarrisonEntries).
bool hasLeftGarrison(int cityIdx, const CityState& city, const OfficerState& o) {
    // An unowned city (no factionId) skips the faction test. Standby and expedition tasks count as
    // still serving here, unlike in checkGarrisonEntry, so this rule drops fewer entries than the
    // checker reports.
    return o.cityIdx != cityIdx || o.employmentStatus != OfficerEmploymentStatus::employed ||
           (city.factionId && o.factionId != city.factionId) || o.taskStatus == OfficerTaskStatus::civilAffairs ||
           o.taskStatus == OfficerTaskStatus::diplomacy;
}

/// Collects the violations of one state; each check appends readable lines.
class InvariantChecker {
public:
    explicit InvariantChecker(const GameState& state) : m_state(state) {}

    // Each check only appends to m_out, so the order of these calls fixes the order of the groups
    // in the result. The vector is moved out, and checkGameStateInvariants builds a fresh checker
    // for every call.
    std::vector<std::string> run() {
        checkKeys();
        checkFactions();
        checkCityStates();
        checkOfficerStates();
        checkRelations();
        checkDiplomats();
        return std::move(m_out);
    }

private:
    void add(std::string line) { m_out.push_back(std::move(line)); }

    bool factionExists(int id) const { return m_state.factions.contains(id); }
    bool cityExists(int idx) const { return m_state.cities.contains(idx); }

    // Each container must hold a record under its own id; a mismatch means a lookup by id finds a
    // different record than the one the key promises.
    void checkKeys() {
        for (const auto& [key, city] : m_state.cities)
            if (city.idx != key) add("city " + str(city.idx) + " is stored under key " + str(key));
        for (const auto& [key, faction] : m_state.factions)
            if (faction.id != key) add("faction " + str(faction.id) + " is stored under key " + str(key));
        for (const auto& [key, cityState] : m_state.cityStates)
            if (cityState.cityIdx != key)
                add("state of city " + str(cityState.cityIdx) + " is stored under key " + str(key));
        for (const auto& [key, officer] : m_state.officers)
            if (officer.id != key) add("officer " + str(officer.id) + " is stored under key " + str(key));
        for (const auto& [key, state] : m_state.officerStates)
            if (state.officerId != key)
                add("state of officer " + str(state.officerId) + " is stored under key " + str(key));
        for (const auto& [key, posting] : m_state.diplomatAssignments)
            if (posting.id != key) add("diplomat posting " + posting.id + " is stored under key " + key);
        // AI switches are keyed by faction id only, so the only test is that the faction still
        // exists.
        for (const auto& [id, enabled] : m_state.factionAIEnabled)
            if (!factionExists(id)) add("AI switch of faction " + str(id) + ", which does not exist");
    }

    void checkFactions() {
        for (const auto& [id, f] : m_state.factions) {
            const std::string who = "faction " + str(id) + " (" + f.name + ")";
            if (!isValidFactionId(id)) add(who + " has an id outside 0.." + str(kMaxFactionId));
            if (f.funds < 0 || f.funds > maxFunds)
                add(who + " has funds " + str(f.funds) + ", outside 0.." + str(maxFunds));
            if (f.reserveCavalry < 0) add(who + " has a negative cavalry reserve " + str(f.reserveCavalry));
            if (f.reserveArcher < 0) add(who + " has a negative archer reserve " + str(f.reserveArcher));
            if (f.reserveSpearman < 0) add(who + " has a negative spearman reserve " + str(f.reserveSpearman));
            // A faction without cities has no capital to keep; its chapter data may name any place.
            if (!f.capital.empty() && m_state.getCityCountForFaction(id) > 0 && !capitalCityExists(f.capital))
                add(who + " has the capital " + f.capital + ", which names no city");
        }
    }

    // Linear scan over all cities; it is called once per faction that owns cities and names a
    // capital.
    bool capitalCityExists(const std::string& name) const {
        for (const auto& [idx, city] : m_state.cities)
            if (city.nameSimp == name) return true;
        return false;
    }

    void checkCityStates() {
        // Filled only with the first listing of an officer in each city, so a city appears at most
        // once per officer here.
        std::map<int, std::vector<int>> garrisonsOf;  // officer id -> cities listing him, in map order
        for (const auto& [idx, cityState] : m_state.cityStates) {
            const std::string where = "city " + str(idx);
            if (!cityExists(idx)) add("state of " + where + ", which has no city record");
            if (cityState.factionId && !factionExists(*cityState.factionId))
                add(where + " is owned by faction " + str(*cityState.factionId) + ", which does not exist");
            if (cityState.troops < 0) add(where + " has negative troops " + str(cityState.troops));

            std::vector<int> seen;
            for (int officerId : cityState.officers) {
                // A repeat is reported and skipped, so it neither yields extra garrison-entry
                // lines nor counts as a second city. Example: officer 7 listed twice in city 3 and
                // once in city 5 gives one "twice" line for city 3 and one "several cities: 3, 5"
                // line.
                if (std::find(seen.begin(), seen.end(), officerId) != seen.end()) {
                    add(where + " lists officer " + str(officerId) + " twice in its garrison");
                    continue;
                }
                seen.push_back(officerId);
                garrisonsOf[officerId].push_back(idx);
                checkGarrisonEntry(idx, cityState, officerId);
            }
        }
        for (const auto& [officerId, cities] : garrisonsOf) {
            // One listing is the normal case; only two or more distinct cities make a report.
            if (cities.size() < 2) continue;
            std::string list;
            for (int idx : cities) list += (list.empty() ? "" : ", ") + str(idx);
            add("officer " + str(officerId) + " is garrisoned in several cities: " + list);
        }
    }

    // One entry may add several lines, one per broken rule. Only a missing officer state stops
    // further checks, since the rest of the rules read that state.
    void checkGarrisonEntry(int idx, const CityState& cityState, int officerId) {
        const std::string entry = "city " + str(idx) + " garrison lists officer " + str(officerId);
        const auto found = m_state.officerStates.find(officerId);
        if (found == m_state.officerStates.end()) {
            add(entry + ", who has no officer state");
            return;
        }
        const OfficerState& o = found->second;
        // An officer located nowhere and one located in another city are told apart so the message
        // names where he is.
        if (!o.cityIdx)
            add(entry + ", who is located in no city");
        else if (*o.cityIdx != idx)
            add(entry + ", who is located in city " + str(*o.cityIdx));
        if (o.employmentStatus != OfficerEmploymentStatus::employed)
            add(entry + ", who is " + std::string(valueName(o.employmentStatus)));
        if (cityState.factionId && o.factionId != cityState.factionId)
            add(entry + " of faction " + optionalText(o.factionId) + " in a city of faction " +
                str(*cityState.factionId));
        switch (o.taskStatus) {
            case OfficerTaskStatus::standby: break;
            // On expedition is allowed in a garrison only in its garrisoned form: with an army, no
            // target and no remaining route. A present but empty route is accepted.
            case OfficerTaskStatus::onExpedition:
                if (!o.army) add(entry + ", who is on expedition without an army");
                if (o.targetCityIdx) add(entry + ", who is marching to city " + str(*o.targetCityIdx));
                if (o.marchPath && !o.marchPath->empty()) add(entry + ", who still has a march route");
                break;
            // Every other task, including civil affairs and diplomacy, is reported for a listed
            // officer.
            default: add(entry + ", whose task is " + std::string(valueName(o.taskStatus)));
        }
    }

    void checkOfficerStates() {
        for (const auto& [id, o] : m_state.officerStates) {
            const std::string who = "officer " + str(id);
            // Every reference an officer state holds (faction, location, target, each city on the
            // route) must name an existing record; each missing one gets its own line.
            if (!m_state.officers.contains(id)) add(who + " has a state but no officer record");
            if (o.factionId && !factionExists(*o.factionId))
                add(who + " belongs to faction " + str(*o.factionId) + ", which does not exist");
            if (o.cityIdx && !cityExists(*o.cityIdx))
                add(who + " is located in city " + str(*o.cityIdx) + ", which does not exist");
            if (o.targetCityIdx && !cityExists(*o.targetCityIdx))
                add(who + " marches to city " + str(*o.targetCityIdx) + ", which does not exist");
            if (o.marchPath) {
                for (int idx : *o.marchPath)
                    if (!cityExists(idx))
                        add(who + " has city " + str(idx) + ", which does not exist, on his march route");
            }
            if (o.army) checkArmy(who, *o.army);
            // A captive's factionId is read as his captor, so it must be present, and he may hold
            // no army, location, target or non-empty route.
            if (o.employmentStatus == OfficerEmploymentStatus::captured) {
                if (!o.factionId) add(who + " is captured but has no captor");
                if (o.army) add(who + " is captured but still leads an army");
                if (o.cityIdx) add(who + " is captured but still located in city " + str(*o.cityIdx));
                if (o.targetCityIdx || (o.marchPath && !o.marchPath->empty()))
                    add(who + " is captured but still marching");
            }
        }
    }

    void checkArmy(const std::string& who, const Army& army) {
        // The six formations of an army, checked in this order with their readable names.
        const std::pair<const char*, int> formations[] = {
            {"main force", army.mainForce}, {"vanguard", army.vanguard},        {"left wing", army.leftWing},
            {"right wing", army.rightWing}, {"left reserve", army.leftReserve}, {"right reserve", army.rightReserve},
        };
        for (const auto& [name, troops] : formations)
            if (troops < 0) add(who + " has negative troops " + str(troops) + " in his " + name);
    }

    void checkRelations() {
        for (const auto& [key, r] : m_state.factionRelations) {
            const std::string what = "relation " + str(key);
            // The else-if chain tests the key against relationKey only when both ids are distinct
            // and in range, the ids relation keys are defined for.
            if (r.factionAId == r.factionBId)
                add(what + " is between faction " + str(r.factionAId) + " and itself");
            else if (!isValidFactionId(r.factionAId) || !isValidFactionId(r.factionBId))
                add(what + " names a faction id outside 0.." + str(kMaxFactionId));
            else if (relationKey(r.factionAId, r.factionBId) != key)
                add(what + " between factions " + str(r.factionAId) + " and " + str(r.factionBId) +
                    " is under the wrong key");
            // Existence is checked apart from the chain above, so a relation under a wrong key
            // still reports missing factions.
            for (int id : {r.factionAId, r.factionBId})
                if (!factionExists(id)) add(what + " names faction " + str(id) + ", which does not exist");
        }
    }

    void checkDiplomats() {
        for (const auto& [key, d] : m_state.diplomatAssignments) {
            const std::string what = "diplomat posting " + key;
            // The officer is looked up among officer states, not officer records.
            if (!m_state.officerStates.contains(d.officerId))
                add(what + " names officer " + str(d.officerId) + ", who has no officer state");
            if (!factionExists(d.fromFactionId))
                add(what + " is sent by faction " + str(d.fromFactionId) + ", which does not exist");
            if (!factionExists(d.toFactionId))
                add(what + " is posted to faction " + str(d.toFactionId) + ", which does not exist");
        }
    }

    const GameState& m_state;
    std::vector<std::string> m_out;
};

}  // namespace

std::vector<std::string> checkGameStateInvariants(const GameState& state) { return InvariantChecker(state).run(); }

std::vector<std::pair<int, int>> clearLeftGarrisonEntries(GameState& state) {
    // Entries are collected first and removed afterwards, so the garrison lists being iterated are
    // not changed during the loop.
    std::vector<std::pair<int, int>> left;
    for (const auto& [idx, city] : state.cityStates) {
        for (int officerId : city.officers) {
            const auto officer = state.officerStates.find(officerId);
            // Officers without a state are kept. The contains test records an officer listed twice
            // in one city only once in the returned list.
            if (officer != state.officerStates.end() && hasLeftGarrison(idx, city, officer->second) &&
                !contains(left, std::pair(idx, officerId)))
                left.emplace_back(idx, officerId);
        }
    }
    // Removal goes through GameState, in the order the entries were collected.
    for (const auto& [idx, officerId] : left) state.removeOfficerFromCity(idx, officerId);
    return left;
}

// A null hasQueuedMarch counts as no queued march for anyone. Example: officer 4 first found
// stranded on day 10 is stored with 10 and not reported. At the day 11 call, since is 10, below
// 11, so he is reported "since day 10". Another call on day 10 would still not report him.
std::vector<std::string> StrandedExpeditionWatch::check(const GameState& state, int day,
                                                        const std::function<bool(int officerId)>& hasQueuedMarch) {
    std::vector<std::string> out;
    std::map<int, int> still;
    for (const auto& [id, o] : state.officerStates) {
        // Only employed officers on expedition with no army and no queued march are tracked;
        // everyone else is skipped and so drops out of the watch.
        if (o.employmentStatus != OfficerEmploymentStatus::employed || o.taskStatus != OfficerTaskStatus::onExpedition ||
            o.army || (hasQueuedMarch && hasQueuedMarch(id)))
            continue;
        const auto seen = m_strandedSince.find(id);
        const int since = seen == m_strandedSince.end() ? day : seen->second;
        still.emplace(id, since);
        if (since < day)
            out.push_back("officer " + std::to_string(id) + " has been on expedition without an army or a queued march since day " +
                          std::to_string(since));
    }
    // The map is replaced by this call's findings, so an officer who stops being stranded loses
    // his start day; if he is stranded again later, his count starts anew.
    m_strandedSince = std::move(still);
    return out;
}

}  // namespace th
