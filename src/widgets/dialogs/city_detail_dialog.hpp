#pragma once

#include <QColor>
#include <QWidget>

#include <optional>
#include <vector>

#include "app/game_dialogs.hpp"
#include "async/task.hpp"
#include "models/city.hpp"
#include "models/city_state.hpp"
#include "models/faction.hpp"
#include "models/officer.hpp"
#include "models/officer_state.hpp"

namespace th {

class GameState;

/// The city detail dialog: the tapped city's name, type, owner, figures and garrison. A tap on a
/// garrison card opens the officer menu for an officer of the player's faction in an owned city and
/// the read-only officer details otherwise; the dialog itself changes nothing.
class CityDetailDialog {
public:
    /// One garrison entry.
    struct GarrisonOfficerInfo {
        Officer officer;
        OfficerState officerState;
    };

    /// Shows the dialog on the navigator that holds `context` (a tap outside closes it); completes when
    /// it has closed. Without a navigator it completes at once.
    static async::Task<void> show(QWidget* context, CityDetailRequest request);

    /// The officers listed in `cityState` who stand in that city with an army (and, in an owned city,
    /// serve its owner), highest command first; equal commands keep their stored order.
    static std::vector<GarrisonOfficerInfo> garrisonOfficers(const City& city, const CityState& cityState,
                                                             const GameState& gameState);
    /// The sum of the entries' troops.
    static int garrisonTroops(const std::vector<GarrisonOfficerInfo>& entries);
    /// Red below 100, orange from 100 to 149, green from 150.
    static QColor moraleColor(int morale);
    /// The fallback icon's fill: white for a battlefield, the owner's colour at 60 %, else 0xFFBCA58A.
    static QColor typeColor(int cityType, const std::optional<Faction>& owner);
};

}  // namespace th
