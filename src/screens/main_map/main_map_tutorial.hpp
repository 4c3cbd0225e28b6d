#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "models/tutorial_step.hpp"
#include "services/tutorial_service.hpp"

namespace th {

namespace main_map {
class WidgetTargetKey;
}

/// The map screen's wiring to the tutorial: the three elements it highlights (the date display, the
/// mini-map, the faction summary), the step it last announced, and its step subscription. The tutorial
/// is started after the next frame when it should be shown.
class MainMapTutorial {
public:
    struct Hooks {
        /// Whether the screen is still shown and not leaving.
        std::function<bool()> live;
        /// A new step was announced: the overlays that follow the tutorial rebuild.
        std::function<void()> onStep;
        /// The step that asks for an officer: the dialog on top closes and the officer panel opens.
        std::function<void()> openOfficerPanel;
    };

    MainMapTutorial();
    ~MainMapTutorial();
    MainMapTutorial(const MainMapTutorial&) = delete;
    MainMapTutorial& operator=(const MainMapTutorial&) = delete;

    const std::shared_ptr<main_map::WidgetTargetKey>& dateDisplayKey() const { return m_dateDisplayKey; }
    const std::shared_ptr<main_map::WidgetTargetKey>& miniMapKey() const { return m_miniMapKey; }
    const std::shared_ptr<main_map::WidgetTargetKey>& factionDetailKey() const { return m_factionDetailKey; }
    /// The last step the tutorial announced; none before the first and after the end.
    const std::optional<TutorialStep>& announcedStep() const { return m_announcedStep; }

    /// With a registered tutorial service: hands it the keys, listens to its steps and starts it when it
    /// should be shown. Without one, nothing.
    void start(Hooks hooks);
    /// Stops listening to the steps (the screen leaves).
    void stop();

private:
    std::shared_ptr<main_map::WidgetTargetKey> m_dateDisplayKey;
    std::shared_ptr<main_map::WidgetTargetKey> m_miniMapKey;
    std::shared_ptr<main_map::WidgetTargetKey> m_factionDetailKey;
    std::optional<TutorialStep> m_announcedStep;
    std::optional<TutorialStepSubscription> m_subscription;
    Hooks m_hooks;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace th
