/*
 * Declares the events the rules post on the bus, each a GameEvent subclass whose TH_GAME_EVENT
 * line supplies the class name used in log lines. Subscribers pick events by dynamic_cast to the
 * listened class, so a listener on a base class also receives its subclasses. Events with an
 * onResponse callback ask the receiving screen for a yes-or-no answer, which it gives by calling
 * the callback. Payload fields are public and set by each constructor, and several identify a
 * faction by both id and name.
 */
#pragma once

#include <functional>
#include <set>
#include <string>

namespace th {

/// Kind of a player message.
enum class MessageType { info = 0, warning = 1, success = 2, error = 3 };

/// Base of every event on the bus; carries no data.
struct GameEvent {
    // The virtual destructor makes GameEvent polymorphic, which the dynamic_cast in
    // EventStream::listen needs.
    virtual ~GameEvent() = default;
    /// The event's class name, for log lines.
    virtual const char* eventName() const = 0;
};

// #Name turns the class name into a string literal, so the returned pointer stays valid for as
// long as the program runs.
#define TH_GAME_EVENT(Name) \
    const char* eventName() const override { return #Name; }

// Carries no data: a listener learns only that the event happened.
struct GamePausedEvent : GameEvent {
    TH_GAME_EVENT(GamePausedEvent)
};

struct GameResumedEvent : GameEvent {
    TH_GAME_EVENT(GameResumedEvent)
};

struct GameDateChangedEvent : GameEvent {
    TH_GAME_EVENT(GameDateChangedEvent)
};

struct AiDailyUpdateEvent : GameEvent {
    // std::set keeps the changed cities sorted and without duplicates, whatever order the poster
    // built them in.
    std::set<int> changedCities;
    bool hasPendingMarches = false;
    // The set is taken by value and moved in, so a caller passing a temporary causes no copy.
    AiDailyUpdateEvent(std::set<int> cities, bool pending) : changedCities(std::move(cities)), hasPendingMarches(pending) {}
    TH_GAME_EVENT(AiDailyUpdateEvent)
};

struct PlayerMessageEvent : GameEvent {
    std::string message;
    // The default is always overwritten, since the only constructor takes the type explicitly.
    MessageType type = MessageType::info;
    PlayerMessageEvent(std::string m, MessageType t) : message(std::move(m)), type(t) {}
    TH_GAME_EVENT(PlayerMessageEvent)
};

struct WarDeclaredEvent : GameEvent {
    int declaringFactionId;
    std::string declaringFactionName;
    int targetFactionId;
    std::string targetFactionName;
    WarDeclaredEvent(int a, std::string an, int b, std::string bn)
        : declaringFactionId(a), declaringFactionName(std::move(an)), targetFactionId(b), targetFactionName(std::move(bn)) {}
    TH_GAME_EVENT(WarDeclaredEvent)
};

struct PeaceDeclaredEvent : GameEvent {
    int factionAId;
    std::string factionAName;
    int factionBId;
    std::string factionBName;
    PeaceDeclaredEvent(int a, std::string an, int b, std::string bn)
        : factionAId(a), factionAName(std::move(an)), factionBId(b), factionBName(std::move(bn)) {}
    TH_GAME_EVENT(PeaceDeclaredEvent)
};

// Carries only the two ids; a listener that needs names must look them up itself.
struct RelationChangedEvent : GameEvent {
    int factionAId;
    int factionBId;
    RelationChangedEvent(int a, int b) : factionAId(a), factionBId(b) {}
    TH_GAME_EVENT(RelationChangedEvent)
};

struct WarNotificationEvent : GameEvent {
    std::string kind;  // "declaration" or "peace"
    std::string factionAName;
    std::string factionBName;
    WarNotificationEvent(std::string k, std::string a, std::string b)
        : kind(std::move(k)), factionAName(std::move(a)), factionBName(std::move(b)) {}
    TH_GAME_EVENT(WarNotificationEvent)
};

struct CityCapturedEvent : GameEvent {
    int cityIdx;
    std::string cityName;
    int oldOwnerId;  // -1 when the city had no owner
    int newOwnerId;
    std::string newOwnerName;
    CityCapturedEvent(int c, std::string cn, int oldOwner, int newOwner, std::string newName)
        : cityIdx(c), cityName(std::move(cn)), oldOwnerId(oldOwner), newOwnerId(newOwner), newOwnerName(std::move(newName)) {}
    TH_GAME_EVENT(CityCapturedEvent)
};

struct FactionDestroyedEvent : GameEvent {
    int factionId;
    std::string factionName;
    int conquerorId;  // -1 when there is none
    std::string conquerorName;
    int escapedCount;
    int capturedCount;
    FactionDestroyedEvent(int f, std::string fn, int c, std::string cn, int escaped, int captured)
        : factionId(f), factionName(std::move(fn)), conquerorId(c), conquerorName(std::move(cn)), escapedCount(escaped),
          capturedCount(captured) {}
    TH_GAME_EVENT(FactionDestroyedEvent)
};

struct OfficerCapturedEvent : GameEvent {
    int officerId;
    std::string officerName;
    int factionId;  // the faction the officer served
    // The faction now holding the officer; when posted after a field battle, its officer count has
    // already been raised by one.
    int captorFactionId;
    OfficerCapturedEvent(int o, std::string n, int f, int captor)
        : officerId(o), officerName(std::move(n)), factionId(f), captorFactionId(captor) {}
    TH_GAME_EVENT(OfficerCapturedEvent)
};

struct SiegeBattleTriggeredEvent : GameEvent {
    TH_GAME_EVENT(SiegeBattleTriggeredEvent)
};

struct CapitalRelocatedEvent : GameEvent {
    std::string factionName;
    std::string oldCapital;  // empty when the faction had none
    std::string newCapital;
    std::string reason;  // "capital_lost" or "strategic"
    CapitalRelocatedEvent(std::string f, std::string o, std::string n, std::string r)
        : factionName(std::move(f)), oldCapital(std::move(o)), newCapital(std::move(n)), reason(std::move(r)) {}
    TH_GAME_EVENT(CapitalRelocatedEvent)
};

struct OtherFactionOfficerRecruitedEvent : GameEvent {
    int officerId;
    std::string officerName;
    std::string factionName;
    bool isReturn;
    OtherFactionOfficerRecruitedEvent(int o, std::string n, std::string f, bool r)
        : officerId(o), officerName(std::move(n)), factionName(std::move(f)), isReturn(r) {}
    TH_GAME_EVENT(OtherFactionOfficerRecruitedEvent)
};

struct OfficerAppearedEvent : GameEvent {
    int officerId;
    int factionId;
    OfficerAppearedEvent(int o, int f) : officerId(o), factionId(f) {}
    TH_GAME_EVENT(OfficerAppearedEvent)
};

// Unlike the other request events, the addressed faction is optional by id: targetName is always
// passed, while targetFactionId may stay -1.
struct PeaceRequestEvent : GameEvent {
    int requesterFactionId;
    std::string requesterName;
    std::string targetName;
    std::function<void(bool)> onResponse;  // true accepts
    int targetFactionId = -1;  // the addressed faction; -1 when the poster did not say
    PeaceRequestEvent(int r, std::string rn, std::string tn, std::function<void(bool)> cb, int t = -1)
        : requesterFactionId(r), requesterName(std::move(rn)), targetName(std::move(tn)), onResponse(std::move(cb)),
          targetFactionId(t) {}
    /// The side of the peace that is not the player's faction: when the player's own faction proposes
    /// (the computer playing it), the addressed faction, else the proposer.
    int otherPartyId(int playerFactionId) const {
        // With player faction 3: requester 3 and target 7 gives 7; requester 5 gives 5 whatever
        // the target; requester 3 with target -1 gives 3, the player's own faction, because the
        // target was never set.
        return requesterFactionId == playerFactionId && targetFactionId >= 0 ? targetFactionId : requesterFactionId;
    }
    TH_GAME_EVENT(PeaceRequestEvent)
};

struct PeaceRejectedEvent : GameEvent {
    int requesterFactionId;
    std::string requesterName;
    int rejectingFactionId;
    std::string rejectingFactionName;
    PeaceRejectedEvent(int r, std::string rn, int j, std::string jn)
        : requesterFactionId(r), requesterName(std::move(rn)), rejectingFactionId(j), rejectingFactionName(std::move(jn)) {}
    TH_GAME_EVENT(PeaceRejectedEvent)
};

struct JointWarRequestEvent : GameEvent {
    std::string requesterName;
    std::string targetName;  // the faction asked to join
    std::string enemyName;   // the common enemy
    std::function<void(bool)> onResponse;  // true joins
    JointWarRequestEvent(std::string r, std::string t, std::string e, std::function<void(bool)> cb)
        : requesterName(std::move(r)), targetName(std::move(t)), enemyName(std::move(e)), onResponse(std::move(cb)) {}
    TH_GAME_EVENT(JointWarRequestEvent)
};

struct WarRequestEvent : GameEvent {
    int targetFactionId;
    std::string targetFactionName;
    std::function<void(bool)> onResponse;  // true declares war
    WarRequestEvent(int t, std::string tn, std::function<void(bool)> cb)
        : targetFactionId(t), targetFactionName(std::move(tn)), onResponse(std::move(cb)) {}
    TH_GAME_EVENT(WarRequestEvent)
};

/// Declared for subscribers; never posted.
struct FieldBattleTriggeredEvent : GameEvent {
    TH_GAME_EVENT(FieldBattleTriggeredEvent)
};

/// Declared for subscribers; never posted.
struct BattleEndedEvent : GameEvent {
    TH_GAME_EVENT(BattleEndedEvent)
};

}  // namespace th


// The two events that carry an Officer record.
#include "events/officer_events.hpp"
