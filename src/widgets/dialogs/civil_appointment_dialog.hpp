#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "async/task.hpp"
#include "i18n/app_locale.hpp"
#include "models/city.hpp"
#include "models/city_state.hpp"
#include "models/officer.hpp"

namespace th {

class GameState;

/// The civil appointment of one city: a notice when the city already has a civil officer, else the
/// faction's standby officers by politics; a tapped officer is confirmed and then handed to `onAppoint`.
/// It changes nothing in the game itself.
class CityCivilAppointmentDialog {
public:
    /// One row: the officer and the city he stands in (none when he stands in no known city).
    struct OfficerDisplayInfo {
        Officer officer;
        std::optional<City> currentCity;
    };

    /// Shows the notice or the list on the navigator that holds `context`; completes when it closes
    /// (a tap on a candidate closes it and opens the confirmation, which outlives the returned task).
    /// `onAppoint` runs at most once, after Confirm Appointment, and only while the officer is still a
    /// standby officer of the faction, the city still the faction's and its civil post still free.
    static async::Task<void> show(QWidget* context, const City& city, const CityState& cityState, int factionId,
                                  std::shared_ptr<GameState> gameState,
                                  std::function<void(const Officer&)> onAppoint);

    /// The city's civil officers that have a state and a record, in the game state's order.
    static std::vector<OfficerDisplayInfo> currentCivilOfficers(const City& city, const CityState& cityState,
                                                                const GameState& gameState);
    /// The faction's employed standby officers with a record, highest politics first (stable).
    static std::vector<OfficerDisplayInfo> availableOfficers(int factionId, const GameState& gameState);

    /// The politics band: 0 for 90 and above, 1 for 80..89, 2 for 70..79, 3 for 60..69, 4 below 60.
    static int politicsBand(int politics);
    /// The rating word of a politics value in a locale.
    static std::string politicsLabel(int politics, AppLocale locale);
    /// The rating colour of a politics value.
    static QColor politicsColor(int politics);
};

}  // namespace th
