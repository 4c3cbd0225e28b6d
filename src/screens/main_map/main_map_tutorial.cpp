/*
 * Connects the map screen to the tutorial service. On start it hands the service three shared
 * target keys and subscribes a step listener that records the announced step and calls the hooks.
 * A detached task asks the service whether the tutorial should be shown and, if so, starts it one
 * zero timeout later. A shared flag, whose weak copies expire when this object is destroyed, lets
 * the listener and the task return once the object is gone.
 */
#include "screens/main_map/main_map_tutorial.hpp"

#include "async/event_loop.hpp"
#include "events/service_registry.hpp"
#include "screens/main_map/main_map_widgets.hpp"

namespace th {

MainMapTutorial::MainMapTutorial()
    : m_dateDisplayKey(std::make_shared<main_map::WidgetTargetKey>()),
      m_miniMapKey(std::make_shared<main_map::WidgetTargetKey>()),
      m_factionDetailKey(std::make_shared<main_map::WidgetTargetKey>()) {}

MainMapTutorial::~MainMapTutorial() {
    *m_alive = false;
    stop();
}

void MainMapTutorial::stop() {
    if (m_subscription) m_subscription->cancel();
    m_subscription.reset();
}

void MainMapTutorial::start(Hooks hooks) {
    auto tutorial = serviceRegistry().find<TutorialService>();
    if (!tutorial) return;
    m_hooks = std::move(hooks);
    tutorial->registerGlobalKeys({{TutorialStep::dateDisplay, m_dateDisplayKey},
                                  {TutorialStep::miniMap, m_miniMapKey},
                                  {TutorialStep::factionDetail, m_factionDetailKey}});
    std::weak_ptr<bool> alive = m_alive;
    m_subscription = tutorial->listenSteps([this, alive](std::optional<TutorialStep> step) {
        if (alive.expired()) return;
        m_announcedStep = step;
        if (m_hooks.onStep) m_hooks.onStep();
        // Opens the officer panel only while the screen is live; an empty live hook counts as not
        // live.
        if (step == TutorialStep::tapOfficerForCivil && m_hooks.live && m_hooks.live() && m_hooks.openOfficerPanel)
            m_hooks.openOfficerPanel();
    });
    async::detach([](std::weak_ptr<bool> alive, std::function<bool()> live,
                     std::shared_ptr<TutorialService> tutorial) -> async::Task<void> {
        auto ask = tutorial->shouldShowTutorial();
        const bool show = co_await ask;
        if (!show || alive.expired() || !live()) co_return;
        // Deferred by a zero timeout and checked again, since the screen may leave between the
        // answer and the start.
        async::setTimeout(0, [alive, live] {
            if (alive.expired() || !live()) return;
            if (auto service = serviceRegistry().find<TutorialService>()) async::detach(service->start());
        });
    }(alive, m_hooks.live, tutorial));
}

}  // namespace th
