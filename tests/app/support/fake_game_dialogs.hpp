/*
 * Stands in for the game dialogs without opening any window, so screen tests can script answers
 * and inspect requests. Each call appends its name to `calls` and stores its last arguments; the
 * reply is the front of the queue that `answer` filled for that name, or none. A name listed in
 * `held` instead parks a closer in `openDialogs`, and the awaiting code stays suspended until
 * `resolve` or the destructor closes it. `held` and `answers` must be set before the screen opens
 * the dialog, because both are read at call time.
 */
#pragma once

#include <any>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/game_dialogs.hpp"

namespace th::test {

/// Game dialogs that open nothing: every call is recorded by name, and the answer is the next one the
/// test queued for that name (none when nothing was queued). Asynchronous answers complete at once.
class FakeGameDialogs : public GameDialogs {
public:
    /// Held dialogs a test left open close without an answer (and without their close callbacks, whose
    /// screen may be gone), so the code awaiting them finishes and frees its frame.
    ~FakeGameDialogs() override {
        // With no current event loop the destructor returns at once and leaves held dialogs
        // unanswered.
        if (!async::EventLoop::current()) return;
        // The list is moved out before closing, so a closer that opens or resolves dialogs works
        // on a fresh `openDialogs` rather than the vector being iterated.
        auto open = std::move(openDialogs);
        openDialogs.clear();
        // `Dismissed` fails every `any_cast<T>` in the closers, so value dialogs complete with an
        // empty optional and the war notification skips `onClose`.
        for (auto& d : open) d.second(Dismissed{});
    }

    // One entry per call, in call order; methods that go through `reply` record their name there.
    std::vector<std::string> calls;
    // FIFO queues per name. A value whose type differs from the `T` the method reads is still
    // consumed, and the call then behaves as if nothing was queued.
    std::map<std::string, std::deque<std::any>> answers;
    /// The last request of the structured dialogs, for assertions on what the screen passed.
    std::optional<MarchConfirmationRequest> lastMarchConfirmation;
    std::optional<SettingsDialogRequest> lastSettings;
    std::optional<FactionMenuRequest> lastFactionMenu;
    std::optional<CityDetailRequest> lastCityDetail;
    std::optional<CityActionMenuRequest> lastCityActionMenu;

    /// Names whose dialogs stay open until the test closes them with `resolve` (request, notice,
    /// march confirmation, recruitment, city detail and settings dialogs).
    std::set<std::string> held;
    /// The held dialogs still open, in opening order: the name and what closes it with an answer.
    std::vector<std::pair<std::string, std::function<void(std::any)>>> openDialogs;
    /// Names of the open held dialogs, in opening order.
    std::vector<std::string> openNames() const {
        std::vector<std::string> names;
        for (const auto& d : openDialogs) names.push_back(d.first);
        return names;
    }
    /// Closes the first open dialog of that name with `value` (an empty any: no answer); false when none is open.
    bool resolve(const std::string& name, std::any value = {}) {
        // The first match in opening order wins, so two open dialogs of one name close oldest
        // first.
        for (auto it = openDialogs.begin(); it != openDialogs.end(); ++it) {
            if (it->first != name) continue;
            auto close = std::move(it->second);
            // The entry is erased before `close` runs, so a closer that opens another dialog can
            // append safely. The loop returns right away, so the invalidated iterator is never
            // used.
            openDialogs.erase(it);
            close(std::move(value));
            return true;
        }
        return false;
    }
    /// The last arguments of the request and notice dialogs.
    std::optional<OfficerRecruitmentEvent> lastRecruitment;
    std::string lastWarRequestName;
    std::function<bool()> lastTimeoutAnswer;
    std::string lastPeacePrompt;
    std::string lastVictoryName;
    std::function<void()> lastVictoryConfirm;
    std::function<void()> lastGameOverReturn;
    std::optional<OfficerMenuCallbacks> lastOfficerMenu;
    /// The texts the retire confirmation was opened with.
    struct RetireConfirmArgs {
        std::string capitalName, cityName, officerName, routeText;
    };
    std::optional<RetireConfirmArgs> lastRetireConfirm;

    // Queues behind earlier answers for the same name; for example, `answer("exitConfirm", true)`
    // then `answer("exitConfirm", false)` gives true on the first call and false on the second.
    void answer(const std::string& name, std::any value) { answers[name].push_back(std::move(value)); }
    int count(const std::string& name) const {
        int n = 0;
        for (const auto& c : calls) n += c == name;
        return n;
    }

    void showOfficerMenu(QWidget*, OfficerMenuCallbacks callbacks, const Faction&, std::shared_ptr<GameState>, const Officer&,
                         const OfficerState&, std::shared_ptr<GameTimeService>) override {
        calls.push_back("officerMenu");
        lastOfficerMenu = std::move(callbacks);
    }
    void showOfficerDetails(QWidget*, const Officer&, const OfficerState&,
                            std::shared_ptr<GameTimeService>) override {
        calls.push_back("officerDetails");
    }
    async::Task<void> showCityDetail(QWidget*, CityDetailRequest request) override {
        calls.push_back("cityDetail");
        lastCityDetail = std::move(request);
        // `holdVoid` records nothing itself, so the name is pushed here first.
        return holdVoid("cityDetail");
    }
    async::Task<std::optional<MarchConfirmAction>> showMarchConfirmation(QWidget*,
                                                                        MarchConfirmationRequest request) override {
        // The call name is recorded inside `reply`, not here.
        lastMarchConfirmation = std::move(request);
        return reply<MarchConfirmAction>("marchConfirmation");
    }
    async::Task<void> showCityActionMenu(QWidget*, CityActionMenuRequest request) override {
        calls.push_back("cityActionMenu");
        lastCityActionMenu = std::move(request);
        // Never held; the menu completes at once, and its callbacks are reached only through
        // `lastCityActionMenu`.
        return async::ready();
    }
    async::Task<void> showCityCivilAppointment(QWidget*, const City&, const CityState&, int,
                                               std::shared_ptr<GameState>,
                                               std::function<void(const Officer&)> onSelect) override {
        calls.push_back("cityCivilAppointment");
        // A queued answer is consumed even when `onSelect` is empty, and then nothing is selected.
        if (auto officer = take<Officer>("cityCivilAppointment"); officer && onSelect) onSelect(*officer);
        return async::ready();
    }
    void showVictory(QWidget*, std::function<void()> onConfirm, const std::string& name) override {
        calls.push_back("victory");
        lastVictoryName = name;
        lastVictoryConfirm = std::move(onConfirm);
    }
    void showGameOver(QWidget*, const Officer&, std::function<void()> onReturn, const std::string&) override {
        calls.push_back("gameOver");
        lastGameOverReturn = std::move(onReturn);
    }
    async::Task<std::optional<bool>> showExitConfirm(QWidget*) override { return reply<bool>("exitConfirm"); }
    async::Task<std::optional<WindowCloseAction>> showWindowCloseConfirm(QWidget*) override {
        return reply<WindowCloseAction>("windowCloseConfirm");
    }
    async::Task<void> showWarNotification(QWidget*, const std::string&, const std::string&, bool,
                                          std::function<void()> onClose, const std::string&) override {
        calls.push_back("warNotification");
        // When held, `onClose` runs only if the test closes the dialog. `resolve` with its default
        // empty any still counts as an answer, while the destructor's `Dismissed` does not.
        if (held.count("warNotification")) {
            async::Completer<void> c;
            openDialogs.emplace_back("warNotification", [c, onClose](std::any a) mutable {
                if (onClose && !std::any_cast<Dismissed>(&a)) onClose();
                c.complete();
            });
            return c.task();
        }
        // When not held, the close callback runs before the task is returned, so it has already
        // run when the caller awaits.
        if (onClose) onClose();
        return async::ready();
    }
    async::Task<std::optional<bool>> showWarRequest(QWidget*, const std::string& name,
                                                    std::function<bool()> timeoutAnswer) override {
        lastWarRequestName = name;
        lastTimeoutAnswer = std::move(timeoutAnswer);
        return reply<bool>("warRequest");
    }
    async::Task<std::optional<bool>> showPeaceRequest(QWidget*, const std::string&, const std::string&,
                                                      std::function<bool()> timeoutAnswer,
                                                      const LiveText& prompt) override {
        // The live prompt is read once, at the moment of the call, so later changes to its text
        // are not seen.
        lastPeacePrompt = prompt();
        lastTimeoutAnswer = std::move(timeoutAnswer);
        return reply<bool>("peaceRequest");
    }
    async::Task<void> showOfficerRecruitment(QWidget*, const OfficerRecruitmentEvent& event) override {
        calls.push_back("officerRecruitment");
        lastRecruitment = event;
        return holdVoid("officerRecruitment");
    }
    async::Task<void> showSettings(QWidget*, SettingsDialogRequest request) override {
        calls.push_back("settings");
        lastSettings = std::move(request);
        return holdVoid("settings");
    }
    async::Task<std::optional<GameSaveMetadata>> showSaveList(QWidget*, std::vector<GameSaveMetadata>) override {
        return reply<GameSaveMetadata>("saveList");
    }
    async::Task<std::optional<bool>> showLoadGameConfirm(QWidget*) override { return reply<bool>("loadGameConfirm"); }
    void showInfo(QWidget*, const std::string&, const std::string&) override { calls.push_back("info"); }
    QPointer<QWidget> showLoading(QWidget*, const std::string&) override {
        calls.push_back("loading");
        // A null pointer means no loading widget exists for the caller to close.
        return nullptr;
    }
    async::Task<std::optional<bool>> showRetireConfirm(QWidget*, const std::string& capitalName,
                                                       const std::string& cityName, const std::string& officerName,
                                                       const std::string& routeText) override {
        lastRetireConfirm = RetireConfirmArgs{capitalName, cityName, officerName, routeText};
        return reply<bool>("retireConfirm");
    }
    async::Task<void> showFactionMenu(QWidget*, FactionMenuRequest request) override {
        calls.push_back("factionMenu");
        lastFactionMenu = std::move(request);
        return async::ready();
    }

private:
    // Private, so no test can pass it to `resolve`; it marks only the closes done by the
    // destructor.
    struct Dismissed {};

    // Pops the front answer even when its type is not `T`, so a wrongly typed answer is lost
    // rather than left for a later call.
    template <class T>
    std::optional<T> take(const std::string& name) {
        auto it = answers.find(name);
        if (it == answers.end() || it->second.empty()) return std::nullopt;
        std::any a = std::move(it->second.front());
        it->second.pop_front();
        if (const T* v = std::any_cast<T>(&a)) return *v;
        return std::nullopt;
    }
    template <class T>
    async::Task<std::optional<T>> reply(const std::string& name) {
        calls.push_back(name);
        if (held.count(name)) {
            async::Completer<std::optional<T>> c;
            openDialogs.emplace_back(name, [c](std::any a) mutable {
                if (const T* v = std::any_cast<T>(&a))
                    c.complete(std::optional<T>(*v));
                else
                    c.complete(std::optional<T>());
            });
            return c.task();
        }
        return async::ready(take<T>(name));
    }
    async::Task<void> holdVoid(const std::string& name) {
        if (!held.count(name)) return async::ready();
        async::Completer<void> c;
        openDialogs.emplace_back(name, [c](std::any) mutable { c.complete(); });
        return c.task();
    }
};

}  // namespace th::test
