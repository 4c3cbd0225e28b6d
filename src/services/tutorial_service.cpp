/*
 * Runs the tutorial as a small state machine. start() makes it active at the welcome step and
 * holds the clock's pause reason; completeStep() and nextStep() move it along through
 * TutorialStepConfigs::getNextStep; finish() ends it, releases the pause reason and, only on
 * completion, writes the completed preference. postStep announces each step change, including the
 * null that marks the end, to the listeners gathered by listenSteps, always from a queued
 * microtask and never inline. dispose() closes that stream for good. Preference failures are
 * caught and logged, never passed to the caller.
 */
#include "services/tutorial_service.hpp"

#include <exception>
#include <stdexcept>
#include <string>

#include "async/event_loop.hpp"
#include "services/game_time_service.hpp"
#include "services/preferences_store.hpp"
#include "utils/app_logger.hpp"

namespace th {

namespace {

/// Writes the completion flag; a store that refuses the value counts as a failure.
void writeCompleted(bool value) {
    // The store is obtained again on each call. A null store and a false from setBool both become
    // runtime_error, which every caller in this file catches and logs.
    auto store = PreferencesStore::obtain();
    if (!store) throw std::runtime_error("no preferences store");
    if (!store->setBool(TutorialService::completedPreferenceKey, value))
        throw std::runtime_error(std::string("cannot store ") + TutorialService::completedPreferenceKey);
}

}  // namespace

// The trailing return covers a value outside the enumeration, such as one cast from an integer,
// because the switch has no default.
const char* tutorialStepName(TutorialStep step) {
    switch (step) {
        case TutorialStep::welcome: return "welcome";
        case TutorialStep::dateDisplay: return "dateDisplay";
        case TutorialStep::miniMap: return "miniMap";
        case TutorialStep::factionDetail: return "factionDetail";
        case TutorialStep::tapFactionList: return "tapFactionList";
        case TutorialStep::tapFactionItem: return "tapFactionItem";
        case TutorialStep::tapCityList: return "tapCityList";
        case TutorialStep::tapCityItem: return "tapCityItem";
        case TutorialStep::tapOfficerList: return "tapOfficerList";
        case TutorialStep::tapOfficerItem: return "tapOfficerItem";
        case TutorialStep::tapOfficerExpedition: return "tapOfficerExpedition";
        case TutorialStep::confirmExpedition: return "confirmExpedition";
        case TutorialStep::tapOwnCity: return "tapOwnCity";
        case TutorialStep::tapGarrisonOfficer: return "tapGarrisonOfficer";
        case TutorialStep::tapOfficerForCivil: return "tapOfficerForCivil";
        case TutorialStep::tapCivilAffairs: return "tapCivilAffairs";
        case TutorialStep::confirmCivil: return "confirmCivil";
        case TutorialStep::completed: return "completed";
    }
    return "unknown";
}

// Only clears the shared flag. The State stays in the service's list until the next postStep
// prunes it, and a delivery already queued checks the flag and skips this listener. A
// default-constructed handle has no state, so this does nothing.
void TutorialStepSubscription::cancel() {
    if (m_state) m_state->active = false;
}

// A default-constructed handle has no state and is never active.
bool TutorialStepSubscription::isActive() const { return m_state && m_state->active; }

TutorialService::TutorialService(std::shared_ptr<GameTimeService> timeService)
    : m_timeService(std::move(timeService)) {}

TutorialService::~TutorialService() { dispose(); }

async::Task<void> TutorialService::start() {
    // This guard keeps a repeated start from resetting progress or adding the pause reason a
    // second time.
    if (m_isActive) {
        logger().w("新手引导已在进行中，忽略重复启动");
        co_return;
    }
    m_isActive = true;
    m_currentStep = TutorialStep::welcome;
    if (m_timeService) m_timeService->addPauseReason(pauseReason);
    postStep(TutorialStep::welcome);
    co_return;
}

void TutorialService::completeStep(TutorialStep step) {
    if (!m_isActive) {
        logger().w(std::string("新手引导未激活，忽略步骤完成: ") + tutorialStepName(step));
        return;
    }
    // A report for a step that is no longer current is dropped, including a late or duplicate
    // report, so one report moves the tutorial by at most one step.
    if (m_currentStep != step) {
        logger().d(std::string("当前步骤 ") + (m_currentStep ? tutorialStepName(*m_currentStep) : "null") +
                   " 与预期步骤 " + tutorialStepName(step) + " 不匹配，忽略");
        return;
    }
    const auto next = TutorialStepConfigs::getNextStep(m_currentStep);
    // The tutorial finishes as completed when the configuration gives no next step, or when the
    // current step is already completed.
    if (!next || m_currentStep == TutorialStep::completed) {
        finish(true);
        return;
    }
    m_currentStep = next;
    postStep(next);
}

void TutorialService::nextStep() {
    if (!m_isActive || !m_currentStep) return;
    // A bubble tap does nothing on a step whose completionType is not tapNext. Otherwise it goes
    // through completeStep with the current step, which always matches.
    if (TutorialStepConfigs::getConfig(m_currentStep).completionType != CompletionType::tapNext) return;
    completeStep(*m_currentStep);
}

async::Task<void> TutorialService::skip() {
    // finish(false) releases the pause and ends the stream but does not write the preference, so
    // shouldShowTutorial still returns true afterwards.
    if (m_isActive) finish(false);
    co_return;
}

async::Task<void> TutorialService::reset() {
    try {
        // Only the stored flag is cleared; m_isActive and m_currentStep keep their values.
        writeCompleted(false);
    } catch (...) {
        logger().e("重置引导状态失败: " + describeError(std::current_exception()));
    }
    co_return;
}

async::Task<bool> TutorialService::shouldShowTutorial() {
    try {
        auto store = PreferencesStore::obtain();
        if (!store) throw std::runtime_error("no preferences store");
        // Only a stored value equal to true hides the tutorial; anything else shows it.
        co_return store->getBool(completedPreferenceKey) != true;
    } catch (...) {
        logger().e("检查引导状态失败: " + describeError(std::current_exception()));
    }
    // This is reached only after an error, so a preference that cannot be read hides the tutorial
    // instead of showing it.
    co_return false;
}

void TutorialService::finish(bool completed) {
    // State is cleared and the pause reason released before the null step is posted. The
    // preference write comes last, and a failure there is only logged.
    if (!m_isActive) return;
    m_isActive = false;
    m_currentStep.reset();
    if (m_timeService) m_timeService->removePauseReason(pauseReason);
    postStep(std::nullopt);
    if (!completed) return;
    try {
        writeCompleted(true);
    } catch (...) {
        logger().e("保存引导完成状态失败: " + describeError(std::current_exception()));
    }
}

TutorialStepSubscription TutorialService::listenSteps(std::function<void(std::optional<TutorialStep>)> onData,
                                                      std::function<void()> onDone) {
    auto state = std::make_shared<TutorialStepSubscription::State>();
    state->onData = std::move(onData);
    state->onDone = std::move(onDone);
    if (m_streamClosed) {
        // A closed stream ends a late listener at once, still asynchronously.
        state->active = false;
        if (state->onDone) async::queueMicrotask([state] { state->onDone(); });
        return TutorialStepSubscription(state);
    }
    // The new listener receives only steps posted after this call; it is not told the current
    // step.
    m_subscribers.push_back(state);
    return TutorialStepSubscription(state);
}

void TutorialService::postStep(std::optional<TutorialStep> step) {
    // Once the stream is closed there is nobody to tell; the state change itself still stands.
    if (m_streamClosed) return;
    // Cancelled listeners are pruned here. Apart from dispose, this is the only place the list
    // shrinks.
    std::erase_if(m_subscribers, [](const auto& s) { return !s->active; });
    if (m_subscribers.empty()) return;
    // Only those listening now receive it, after the current step has finished.
    async::queueMicrotask([receivers = m_subscribers, step] {
        // The lambda works on a copy of the list. A listener added after this post does not get
        // this step, and one cancelled before the microtask runs is skipped by its flag.
        for (const auto& r : receivers) {
            if (!r->active || !r->onData) continue;
            // A listener that throws is logged, and the remaining listeners still receive the
            // step.
            try {
                r->onData(step);
            } catch (...) {
                logger().e("新手引导步骤监听出错", std::current_exception());
            }
        }
    });
}

void TutorialService::registerGlobalKeys(const std::map<TutorialStep, std::shared_ptr<TutorialTargetKey>>& keys) {
    // Assigning by key replaces any earlier target for the same step; steps not in `keys` keep
    // their targets.
    for (const auto& [step, key] : keys) m_targetKeys[step] = key;
}

std::shared_ptr<TutorialTargetKey> TutorialService::getTargetKey(TutorialStep step) const {
    auto it = m_targetKeys.find(step);
    return it == m_targetKeys.end() ? nullptr : it->second;
}

void TutorialService::dispose() {
    // Returns at once when the stream is already closed, so calling dispose explicitly and then
    // from the destructor closes it only once.
    if (m_streamClosed) return;
    m_streamClosed = true;
    auto ending = std::move(m_subscribers);
    m_subscribers.clear();
    // Without a current event loop nothing can be queued, so the listeners are dropped without
    // onDone; the stream counts as closed all the same.
    if (ending.empty() || !async::EventLoop::current()) return;
    // Ends after any step still on its way, like every delivery of the stream.
    async::queueMicrotask([ending] {
        for (const auto& s : ending) {
            // Listeners cancelled before the microtask runs are skipped, so a cancelled handle
            // never gets onDone.
            if (!s->active) continue;
            s->active = false;
            if (s->onDone) s->onDone();
        }
    });
}

}  // namespace th
