#pragma once

#include <QColor>

#include <memory>
#include <string>

#include "async/task.hpp"
#include "widgets/dialogs/dialog_kit.hpp"
#include "models/officer.hpp"
#include "models/officer_state.hpp"
#include "widgets/dialogs/troop_text.hpp"  // formatTroops

namespace th {

class GameTimeService;

/// The colour of a morale figure: green from 150, orange from 100, red below.
QColor moraleColor(int morale);

/// The read-only card of one officer: portrait, abilities, note, army strength and its six formations.
/// Everything shown is fixed when it opens; it never follows the game afterwards.
class OfficerDetailsDialog : public dialog_kit::DialogCard {
public:
    /// Which opener's look: the officer menu's (also from the map) or the city detail's own.
    enum class Variant { officerMenu, cityDetail };

    /// `screenWidth` decides the card's width (see the size rules of each variant).
    OfficerDetailsDialog(Officer officer, OfficerState state, Variant variant, int screenWidth,
                         QWidget* parent = nullptr);
    ~OfficerDetailsDialog() override;

    /// Opens the officer-menu card on the navigator that holds `context`; completes when it closes.
    /// Holds no pause reason. Completes at once without a navigator.
    static async::Task<void> show(QWidget* context, const Officer& officer, const OfficerState& state);
    /// The map's route: holds the pause reason "officer_detail" while the card is open and returns at once.
    static void showOfficerDetails(QWidget* context, const Officer& officer, const OfficerState& state,
                                   std::shared_ptr<GameTimeService> timeService);
    /// The city detail's copy: a slightly narrower card with larger formation chips; returns at once and
    /// holds no pause reason.
    static void showForCityDetail(QWidget* context, const Officer& officer, const OfficerState& state);

    /// The pause reason of `showOfficerDetails`.
    static constexpr const char* pauseReason = "officer_detail";

    int totalTroops() const { return m_totalTroops; }
    int morale() const { return m_morale; }

private:
    void build();

    Officer m_officer;
    OfficerState m_state;
    Variant m_variant;
    int m_totalTroops = 0;
    int m_morale = 0;
};

}  // namespace th
