#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "async/task.hpp"
#include "models/tutorial_step.hpp"

namespace th {

class GameTimeService;

/// A handle to an on-screen element that the tutorial overlay highlights; the screen layer
/// subclasses it to reach its widget.
class TutorialTargetKey {
public:
    virtual ~TutorialTargetKey() = default;
};

/// A listener's hold on the tutorial's step stream; cancel() stops delivery to it.
class TutorialStepSubscription {
public:
    TutorialStepSubscription() = default;
    void cancel();
    /// True until cancelled or ended by the stream closing.
    bool isActive() const;

    /// Delivery state shared between the stream and the subscriber's handle.
    struct State {
        std::function<void(std::optional<TutorialStep>)> onData;
        std::function<void()> onDone;
        bool active = true;
    };

private:
    friend class TutorialService;
    explicit TutorialStepSubscription(std::shared_ptr<State> s) : m_state(std::move(s)) {}
    std::shared_ptr<State> m_state;
};

/// Runs the first-game tutorial: the current step, the clock's "tutorial" pause reason, the
/// stream of step changes the overlay follows, the "tutorial_completed" preference and the
/// registry of on-screen targets.
class TutorialService {
public:
    /// The preference that remembers a completed tutorial.
    static constexpr const char* completedPreferenceKey = "tutorial_completed";
    /// The clock's pause reason held while the tutorial runs.
    static constexpr const char* pauseReason = "tutorial";

    explicit TutorialService(std::shared_ptr<GameTimeService> timeService);
    ~TutorialService();
    TutorialService(const TutorialService&) = delete;
    TutorialService& operator=(const TutorialService&) = delete;

    /// Starts at the welcome step and pauses the clock; a second start while active only warns.
    async::Task<void> start();
    /// A screen reports that the player did what `step` asks; ignored unless it is the current step.
    void completeStep(TutorialStep step);
    /// The advisor bubble's "next": completes the current step only when it is completed from the bubble.
    void nextStep();
    /// Ends a running tutorial without remembering it as completed.
    async::Task<void> skip();
    /// Forgets a completed tutorial so it is offered again; does not touch a running one.
    async::Task<void> reset();
    /// True unless the tutorial was completed before; false when the preferences cannot be read.
    async::Task<bool> shouldShowTutorial();

    /// Receives every later change of step, and none when the tutorial ends, asynchronously.
    TutorialStepSubscription listenSteps(std::function<void(std::optional<TutorialStep>)> onData,
                                         std::function<void()> onDone = {});

    /// Adds step → target pairs (a step already present gets the new target).
    void registerGlobalKeys(const std::map<TutorialStep, std::shared_ptr<TutorialTargetKey>>& keys);
    std::shared_ptr<TutorialTargetKey> getTargetKey(TutorialStep step) const;

    /// Closes the step stream (its subscriptions end); the pause reason is left to the clock's own disposal.
    void dispose();

    bool isActive() const { return m_isActive; }
    std::optional<TutorialStep> currentStep() const { return m_currentStep; }
    bool isDisposed() const { return m_streamClosed; }

private:
    void finish(bool completed);
    void postStep(std::optional<TutorialStep> step);

    std::shared_ptr<GameTimeService> m_timeService;
    std::optional<TutorialStep> m_currentStep;
    bool m_isActive = false;
    bool m_streamClosed = false;
    std::vector<std::shared_ptr<TutorialStepSubscription::State>> m_subscribers;
    std::map<TutorialStep, std::shared_ptr<TutorialTargetKey>> m_targetKeys;
};

/// The step's name as written in log lines ("miniMap").
const char* tutorialStepName(TutorialStep step);

}  // namespace th
