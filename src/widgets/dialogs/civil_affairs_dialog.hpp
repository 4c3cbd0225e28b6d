#pragma once

#include <QColor>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "async/task.hpp"
#include "widgets/dialogs/dialog_kit.hpp"
#include "models/officer.hpp"

namespace th {

class GameState;

/// The keys by which the civil posting lists the cities.
enum class CitySortType { potential, productivity, riseRate, disasterRate, troops };

/// The cities of `factionId` that have no employed civil officer yet, in `gameState`'s city-state order,
/// sorted stably by `key` (potential is always largest first; the others follow `ascending`). A ratio
/// whose maximum is not above 0 counts as 0.
std::vector<int> civilPostingCities(const GameState& gameState, int factionId, CitySortType key, bool ascending);

/// The colour of a ratio of a value to its maximum: green from 0.8, amber from 0.5, red below (and NaN).
QColor civilRatioColor(double ratio);
/// The colour of a growth (riseRate) figure: five bands from green to red.
QColor civilRiseRateColor(int riseRate);

/// The dialog in which the player picks the city where a standby officer is to serve as civil officer.
/// It lists the faction's cities without a civil officer from the live game state, shows the officer's
/// monthly estimate for the chosen one, and on confirmation hands the city's index to `onConfirm`.
class CivilAffairsDialog : public dialog_kit::DialogCard {
public:
    CivilAffairsDialog(Officer officer, int factionId, std::shared_ptr<GameState> gameState,
                       std::function<void(int cityIdx)> onConfirm, QWidget* parent = nullptr);
    ~CivilAffairsDialog() override;

    /// Opens the dialog on the navigator that holds `context` (a tap outside cancels); completes when it
    /// closes, whether confirmed or not. Completes at once without a navigator.
    static async::Task<void> show(QWidget* context, const Officer& officer, int factionId,
                                  std::shared_ptr<GameState> gameState, std::function<void(int cityIdx)> onConfirm);

    CitySortType sortKey() const { return m_sortKey; }
    bool ascending() const { return m_ascending; }
    std::optional<int> selectedCity() const { return m_selected; }
    /// The listed city indices, in the order shown (read afresh from the game state).
    std::vector<int> listedCities() const;

    /// A tap on a sort chip: the same key flips the direction, another key becomes current, ascending.
    void tapSortChip(CitySortType key);
    /// A tap on a city tile.
    void selectCity(int cityIdx);
    /// Lists the cities again from the live game state.
    void refresh();

private:
    void build();
    void rebuildList();
    void rebuildEstimates();
    void confirm();
    /// Scrolls the list, as little as it can, to show the tile of the city a tap chose.
    void revealSelectedTile();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:

    Officer m_officer;
    int m_factionId = 0;
    std::shared_ptr<GameState> m_gameState;
    std::function<void(int)> m_onConfirm;
    std::optional<int> m_selected;
    CitySortType m_sortKey = CitySortType::potential;
    bool m_ascending = true;
    /// Set by a tile tap: the tile stays in view while the list's room settles, until the player scrolls.
    bool m_keepSelectedInView = false;
    struct Widgets;
    std::unique_ptr<Widgets> m_w;
};

}  // namespace th
