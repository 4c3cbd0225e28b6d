#pragma once

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "app/game_dialogs.hpp"
#include "async/task.hpp"

namespace th {

/// The march confirmation: the officer, origin and destination, the road length, the estimated days
/// and the cities along the route; answers with the order the player chose. It changes nothing itself.
class MarchConfirmationDialog {
public:
    /// Shows the dialog on the navigator that holds `context`; a tap outside does not close it. The
    /// answer is the tapped button's action; none when it closed without one (or there is no navigator).
    static async::Task<std::optional<MarchConfirmAction>> show(QWidget* context, MarchConfirmationRequest request);

    /// The road length of the route in map pixels; 0 for a route of fewer than two cities or without a
    /// drawn road line of at least two points.
    static double totalDistance(const MarchConfirmationRequest& request);
    /// The days the map's march pace (300 pixels a game day) needs for the distance, at least 1, for a route of
    /// two or more cities; 0 for a route of one city.
    static int estimatedDays(const MarchConfirmationRequest& request, double distance);
    /// The distance × 0.1 with one decimal and the distance unit, or, without a distance, the number of
    /// route cities and the city count unit; in the current locale.
    static std::string pathLengthText(const MarchConfirmationRequest& request, double distance);
    /// The route's city names joined by " → "; a city missing from `cities` is named "Unknown".
    static std::string pathString(const MarchConfirmationRequest& request);
    /// The buttons after "Cancel", in order.
    static std::vector<MarchConfirmAction> actions(const MarchConfirmationRequest& request);
};

}  // namespace th
