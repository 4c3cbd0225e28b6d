#pragma once

#include <string>

#include "async/event_loop.hpp"
#include "events/game_events.hpp"
#include "models/officer.hpp"
#include "utils/date_time.hpp"

namespace th {

/// An officer joined the player's faction by arrival or return.
struct OfficerRecruitedEvent : GameEvent {
    int officerId;
    std::string officerName;
    int factionId;
    std::string factionName;
    GameDate date;  // the game date of the arrival or return
    Officer officer;
    bool isReturn;
    OfficerRecruitedEvent(int o, std::string n, int f, std::string fn, GameDate d, Officer rec, bool r)
        : officerId(o), officerName(std::move(n)), factionId(f), factionName(std::move(fn)), date(d), officer(std::move(rec)),
          isReturn(r) {}
    TH_GAME_EVENT(OfficerRecruitedEvent)
};

/// The computer hired a free officer for the player's faction.
struct PlayerAutoRecruitedEvent : GameEvent {
    int officerId;
    std::string officerName;
    int factionId;
    std::string factionName;
    async::WallTime date;  // the wall-clock moment of the hire
    Officer officer;
    int cost;
    int loyalty;
    PlayerAutoRecruitedEvent(int o, std::string n, int f, std::string fn, async::WallTime d, Officer rec, int c, int l)
        : officerId(o), officerName(std::move(n)), factionId(f), factionName(std::move(fn)), date(d), officer(std::move(rec)),
          cost(c), loyalty(l) {}
    TH_GAME_EVENT(PlayerAutoRecruitedEvent)
};

}  // namespace th
