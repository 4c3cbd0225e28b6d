/*
 * Declares the page where the player picks a faction for a scenario. The page holds the scenario
 * and a confirmation callback, loads the factions as a coroutine task and starts a game through
 * `onFactionSelected`. Loading, error and starting states are fields, and the faction list stays
 * empty until it arrives. Card sizes come from the width through `tierLayout`, and
 * `rebuildContent` and `buildCardLayout` place the cards in a scroll area.
 */
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/frame_clock.hpp"
#include "async/task.hpp"
#include "models/faction.hpp"
#include "models/scenario.hpp"
#include "theme/style.hpp"

class QScrollArea;

namespace th {

/// The second screen of a new campaign: the chapter's factions as cards; a tap starts a new game with
/// that faction and hands over to the scenario introduction.
class FactionSelectionPage : public QWidget {
    Q_OBJECT
public:
    FactionSelectionPage(Scenario scenario, std::function<void()> onConfirmed, QWidget* parent = nullptr);
    ~FactionSelectionPage() override;

    // Card sizing for one width tier: `perRow` cards of `cardWidth` with `gap` between them, the
    // avatar size, and whether the capital line is shown. `tierLayout` is static and depends only
    // on the width passed in, so it can be computed without a page instance.
    struct TierLayout {
        LayoutTier tier;
        int contentWidth;
        int perRow;
        double cardWidth;
        int gap;
        int avatarSize;
        bool capitalLine;
    };
    static TierLayout tierLayout(double availableWidth);

    bool isLoading() const { return m_isLoading; }
    bool isStarting() const { return m_starting; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;

private:
    async::Task<void> loadFactions();
    async::Task<void> onFactionSelected(Faction faction);
    void rebuildContent();
    QWidget* buildCardLayout(const TierLayout& layout);

    Scenario m_scenario;
    std::function<void()> m_onConfirmed;
    std::optional<std::vector<Faction>> m_factions;
    bool m_isLoading = true;
    std::optional<std::string> m_errorMessage;
    bool m_starting = false;
    Animation m_fade;
    double m_fadeValue = 1.0;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_backButton = nullptr;
    int m_builtWidth = -1;
};

}  // namespace th
