// Every order the player gives from the panels and dialogs of the main map, in every chapter, on its first day
// with the clock held and again between two ticks forty days on, is followed by a save and a load: the save
// loads, and the loaded game is the saved one but for garrison entries of officers who no longer serve there.
#include "screens/main_map_fixture.hpp"

#include <QPushButton>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <iostream>
#include <iterator>

#include "screens/main_map/side_panel.hpp"
#include "services/game_save_service.hpp"
#include "services/save_storage.hpp"
#include "support/test_log.hpp"
#include "utils/contains.hpp"
#include "widgets/dialogs/app_game_dialogs.hpp"

namespace th {
namespace {

/// A chapter of the real pack and the faction played in it (one with several cities and waiting officers).
struct ChapterCase {
    int chapter;
    const char* faction;
    const char* name;
};

void PrintTo(const ChapterCase& c, std::ostream* os) { *os << c.name; }

const ChapterCase kChapters[] = {
    {1, "曹操", "Chapter1"}, {2, "曹操", "Chapter2"}, {3, "曹操", "Chapter3"}, {4, "曹丕", "Chapter4"}};

const char* failureName(SaveLoadFailure f) {
    switch (f) {
        case SaveLoadFailure::none: return "none";
        case SaveLoadFailure::missing: return "missing";
        case SaveLoadFailure::chapterMissing: return "chapter missing";
        case SaveLoadFailure::form: return "form";
        case SaveLoadFailure::mismatch: return "mismatch";
        case SaveLoadFailure::damaged: return "damaged";
        case SaveLoadFailure::setUp: return "set-up";
    }
    return "?";
}

/// Whether the officer serves in the garrison whose list names him, judged from the saved records alone:
/// employed, of the owner's faction, located there, and waiting or stationed with an army and no march.
bool servesIn(const CityState& city, const OfficerState* o) {
    if (!o) return true;  // an entry without an officer is damage to refuse, never an entry to clear
    const bool stationed = o->taskStatus == OfficerTaskStatus::onExpedition && o->army && !o->targetCityIdx &&
                           (!o->marchPath || o->marchPath->empty());
    return o->employmentStatus == OfficerEmploymentStatus::employed && o->cityIdx == city.cityIdx &&
           (!city.factionId || o->factionId == city.factionId) &&
           (o->taskStatus == OfficerTaskStatus::standby || stationed);
}

/// "city:officer" for every garrison entry whose officer does not serve there.
std::string entriesNotServing(const GameState& state) {
    std::string out;
    for (const auto& [idx, city] : state.cityStates) {
        for (int id : city.officers) {
            const auto o = state.officerStates.find(id);
            if (!servesIn(city, o == state.officerStates.end() ? nullptr : &o->second))
                out += (out.empty() ? "" : ", ") + std::to_string(idx) + ":" + std::to_string(id);
        }
    }
    return out.empty() ? "none" : out;
}

/// The first differences between two stored games, as JSON patch operations.
std::string differences(const Json& from, const Json& to) {
    const Json patch = Json::diff(from, to);
    std::string out;
    for (std::size_t i = 0; i < patch.size() && i < 6; ++i) out += "\n  " + patch[i].dump().substr(0, 300);
    if (patch.size() > 6) out += "\n  ... " + std::to_string(patch.size() - 6) + " more";
    return out;
}

class SaveRoundTripTest : public test::MainMapFixture, public ::testing::WithParamInterface<ChapterCase> {
protected:
    static constexpr const char* kHold = "player_hold";
    static constexpr int kDaysOn = 40;
    /// Long enough for a dialog's fade (150 ms) or a route's (200 ms) to end.
    static constexpr int kSettleMs = 200;

    /// One order as the player gives it; false when it could not be given (the failure says why).
    struct Order {
        const char* name;
        bool (SaveRoundTripTest::*give)();
    };

    void SetUp() override {
        chapter = GetParam().chapter;
        factionName = GetParam().faction;
        test::MainMapFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        GameDialogs::install(std::make_shared<AppGameDialogs>());
        clock().addPauseReason(kHold);  // before any game time passes: the chapter's first day
        // The smallest window the game supports: the same screens, fewer pixels to paint.
        h.window->resize(800, 600);
        root->resize(h.window->size());
        open();
        ASSERT_TRUE(page && !page->isLoading());
    }

    // ---- The game ----

    /// Replaces the running game by `next` at `date`, held from its first moment, on a new map screen.
    bool play(std::shared_ptr<GameState> next, std::optional<GameDate> date) {
        nav()->popUntilFirst();
        auto stop = stopGameServices();
        for (int i = 0; i < 20 && (page || !stop.isDone()); ++i) wait(50);
        if (!stop.isDone() || stop.hasError()) return need(false, "the old game did not stop");
        state = std::move(next);
        auto setup = startGameServices(state, date);
        settle();
        if (!setup.isDone() || setup.hasError()) return need(false, "the game could not be set up");
        clock().addPauseReason(kHold);
        open();
        return need(page && !page->isLoading(), "the map screen did not open");
    }
    /// A new game of the chapter, as faction selection starts it.
    bool newGame() { return play(test::buildRealPackGame(*h.loop, chapter, factionName), std::nullopt); }
    /// The game as it stood when stored, rebuilt from its stored form without any of a load's repairs or checks.
    bool replay(const Json& stored, GameDate date) {
        return play(std::make_shared<GameState>(GameState::fromJson(stored, state->cities, state->officers)), date);
    }

    /// Lets the clock run until `days` more game days have begun, answering nothing, then holds it again.
    void runDays(int days) {
        const int until = clock().getCurrentDay() + days;
        clock().setSpeed(GameTimeService::kMaxSpeed);
        for (int i = 0; i < 40 * days && clock().getCurrentDay() < until; ++i) {
            clock().clearAllPauseReasons();  // the computer's requests pause the game meanwhile
            wait(clock().tickIntervalMs());
        }
        clock().addPauseReason(kHold);
        wait(300);  // the computer's day ends a moment after the date turns
        closeDialogs();
    }

    // ---- The save and the load ----

    /// Saves the game as the settings' save does and loads it as a listed save: it loads, at the same date,
    /// equal to the saved game but for garrison entries cleared of officers who no longer serve there.
    void expectRoundTrip() {
        const GameDate date = clock().currentDate();
        const Json saved = state->toJson();
        const auto citiesThen = state->cityStates;
        const auto officersThen = state->officerStates;
        const std::string notServing = entriesNotServing(*state);
        test::clearLog();
        GameSaveService saves(std::make_shared<SaveStorage>());
        auto saving = saves.saveGame(date, *state);
        settle();
        ASSERT_TRUE(saving.isDone() && !saving.hasError()) << "the save was not written";
        const GameSaveMetadata meta = saving.result();
        auto loading = saves.loadListedSave(meta);
        settle();
        std::error_code ignored;
        std::filesystem::remove(SaveStorage().fileFor(meta.id), ignored);
        ASSERT_TRUE(loading.isDone());
        const SaveLoadOutcome outcome = loading.result();
        ASSERT_TRUE(outcome.game) << "the save was refused as " << failureName(outcome.failure) << ":" << loadLog()
                                  << "\n  entries of officers not serving there: " << notServing;
        EXPECT_EQ(outcome.game->currentGameDate, date);
        const GameState& loaded = *outcome.game->state;

        // Each list is the saved one with entries taken out, and only entries of officers who do not serve there.
        for (const auto& [idx, then] : citiesThen) {
            const auto now = loaded.cityStates.find(idx);
            if (now == loaded.cityStates.end()) {
                ADD_FAILURE() << "city " << idx << " lost its state";
                continue;
            }
            const auto& kept = now->second.officers;
            auto next = kept.begin();
            for (int id : then.officers) {
                if (next != kept.end() && *next == id) {
                    ++next;
                    continue;
                }
                const auto o = officersThen.find(id);
                EXPECT_FALSE(servesIn(then, o == officersThen.end() ? nullptr : &o->second))
                    << "city " << idx << " lost officer " << id << ", who serves there";
            }
            EXPECT_TRUE(next == kept.end()) << "city " << idx << " lists officers it did not list when saved";
        }
        Json before = saved;
        Json after = loaded.toJson();
        for (Json* j : {&before, &after})
            for (auto& [key, city] : (*j)["cityStates"].items()) city["officers"] = nullptr;
        EXPECT_TRUE(before == after) << "the loaded game differs from the saved one:" << differences(before, after);
    }

    static std::string loadLog() {
        std::string out;
        for (const std::string& line : test::logLines())
            if (line.find("存档") != std::string::npos || line.find("驻军") != std::string::npos) out += "\n  " + line;
        return out;
    }

    // ---- Taps ----

    static bool need(bool ok, const std::string& what) {
        if (!ok) ADD_FAILURE() << what;
        return ok;
    }
    QWidget* top() const { return nav()->topContent(); }
    std::string topName() const { return top() && top() != page.data() ? top()->objectName().toStdString() : ""; }
    /// Clicks the named widget of the dialog on top and lets the dialogs settle.
    bool tap(const QString& name) {
        QWidget* w = top() ? top()->findChild<QWidget*>(name) : nullptr;
        if (!need(w != nullptr, "no " + name.toStdString() + " in the dialog on top (" + topName() + ")")) return false;
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        wait(kSettleMs);
        return true;
    }
    /// The number of the first enabled widget of the dialog on top named `prefix` and a number other than `except`.
    std::optional<int> firstNumbered(const QString& prefix, std::optional<int> except = std::nullopt) const {
        const QRegularExpression re(QStringLiteral("^") + prefix + QStringLiteral("(\\d+)$"));
        for (QWidget* w : top()->findChildren<QWidget*>()) {
            const auto m = re.match(w->objectName());
            if (m.hasMatch() && w->isEnabled() && m.captured(1).toInt() != except) return m.captured(1).toInt();
        }
        return std::nullopt;
    }
    /// Taps the row of `value` in the list, opened afresh from its top-bar button so that its rows show the game
    /// as it is now; an open officer list stays, as its rows act on the live game.
    bool tapPanelRow(MainMapPage::SidePanel list, const char* property, int value) {
        const char* button = list == MainMapPage::SidePanel::factions ? "factionsButton"
                             : list == MainMapPage::SidePanel::cities ? "citiesButton"
                                                                       : "officersButton";
        const bool keep = list == MainMapPage::SidePanel::officers && page->activeSidePanel() == list;
        if (!keep && page->activeSidePanel() != MainMapPage::SidePanel::none) {
            page->closeSidePanel();
            wait(kSettleMs);
        }
        if (!keep) {
            QTest::mouseClick(page->findChild<QPushButton*>(button), Qt::LeftButton);
            wait(main_map::SidePanelHost::kSlideMs + 16);
        }
        QWidget* row = nullptr;
        for (QWidget* w : page->findChildren<QWidget*>())
            if (w->isVisibleTo(page) && w->property(property).isValid() && w->property(property).toInt() == value) row = w;
        if (!need(row != nullptr, std::string("no row for ") + property + " " + std::to_string(value))) return false;
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(8, 8));
        wait(kSettleMs);
        return true;
    }
    bool openOfficerMenu(int id, const char* expected = "officerMenu") {
        return tapPanelRow(MainMapPage::SidePanel::officers, "officerId", id) &&
               need(topName() == expected, "officer " + std::to_string(id) + " opened '" + topName() + "'");
    }
    bool openCityMenu(int idx) {
        return tapPanelRow(MainMapPage::SidePanel::cities, "cityIdx", idx) &&
               need(topName() == "cityActionMenu", "city " + std::to_string(idx) + " opened '" + topName() + "'");
    }
    bool openFactionMenu(int id) {
        return tapPanelRow(MainMapPage::SidePanel::factions, "factionId", id) &&
               need(topName() == "factionMenu", "faction " + std::to_string(id) + " opened '" + topName() + "'");
    }
    /// Closes every dialog above the map, the notices the orders brought up included.
    void closeDialogs() {
        for (int i = 0; i < 40 && nav()->depth() > 2; ++i) {
            nav()->pop();
            wait(kSettleMs);
        }
    }

    // ---- The game as it stands ----

    int player() const { return state->selectedFactionId; }
    const OfficerState& officer(int id) const { return state->officerStates.at(id); }
    std::optional<int> capitalIdx() const {
        for (const auto& [idx, city] : state->cities)
            if (city.nameSimp == state->selectedFaction()->capital) return idx;
        return std::nullopt;
    }
    bool owned(int idx) const {
        const auto cs = state->cityStates.find(idx);
        return cs != state->cityStates.end() && cs->second.factionId == player();
    }
    /// The city whose garrison lists the officer, if any.
    std::optional<int> listedIn(int id) const {
        for (const auto& [idx, cs] : state->cityStates)
            if (contains(cs.officers, id)) return idx;
        return std::nullopt;
    }
    /// The player's waiting officers in his own cities: first those a garrison lists, as an order that moves one
    /// may leave his entry behind, and among them those away from the capital, so that an order ending in the
    /// capital does not bring him back to the list that names him.
    std::vector<int> waitingOfficers(std::optional<int> notIn = std::nullopt) const {
        std::vector<std::pair<int, int>> ranked;  // (rank, id)
        const auto capital = capitalIdx();
        for (const auto& [id, s] : state->officerStates) {
            if (s.factionId != player() || s.employmentStatus != OfficerEmploymentStatus::employed ||
                s.taskStatus != OfficerTaskStatus::standby || !s.cityIdx || !owned(*s.cityIdx) || s.cityIdx == notIn)
                continue;
            ranked.emplace_back((listedIn(id) ? 0 : 2) + (s.cityIdx == capital ? 1 : 0), id);
        }
        std::stable_sort(ranked.begin(), ranked.end(), [](auto& a, auto& b) { return a.first < b.first; });
        std::vector<int> ids;
        for (const auto& [rank, id] : ranked) ids.push_back(id);
        return ids;
    }
    std::optional<int> cityWithoutCivilOfficer() const {
        for (const auto& [idx, cs] : state->cityStates)
            if (cs.factionId == player() && state->getCivilOfficersInCity(idx).empty()) return idx;
        return std::nullopt;
    }
    std::vector<int> otherFactions() const {
        std::vector<int> ids;
        for (const auto& [id, f] : state->factions)
            if (id != player() && !f.capital.empty() && state->getCityCountForFaction(id) > 0) ids.push_back(id);
        return ids;
    }
    std::optional<int> enemyOfPlayer() const {
        for (int id : otherFactions())
            if (state->isAtWar(player(), id)) return id;
        return std::nullopt;
    }
    void setRelation(int a, int b, int value) {
        state->adjustFactionRelation(a, b, 0, "test");
        FactionRelation r = *state->getFactionRelation(a, b);
        r.relationValue = value;
        state->factionRelations.insert_or_assign(relationKey(a, b), r);
    }
    /// Says what the test had to set up for an order the chapter does not offer as it stands.
    static void note(const std::string& text) {
        std::cout << "[   NOTE   ] " << text << std::endl;
        ::testing::Test::RecordProperty("setup", text);
    }

    // ---- Orders ----

    /// The city menu's civil appointment: a waiting officer to an own city he is not in.
    bool appointFromCityMenu() { return appointViaCityMenu().has_value(); }
    std::optional<int> appointViaCityMenu() {
        const auto city = cityWithoutCivilOfficer();
        if (!need(city.has_value(), "no own city without a civil officer")) return std::nullopt;
        const auto officers = waitingOfficers(*city);
        if (!need(!officers.empty(), "no waiting officer")) return std::nullopt;
        const int id = officers.front();
        if (!openCityMenu(*city) || !tap("cityMenuAppoint") || !tap(QStringLiteral("civilCandidate_%1").arg(id)) ||
            !tap("civilConfirmConfirm"))
            return std::nullopt;
        if (!need(officer(id).taskStatus == OfficerTaskStatus::civilAffairs && officer(id).cityIdx == *city,
                  "the appointment did not take effect"))
            return std::nullopt;
        closeDialogs();
        return id;
    }
    /// The officer menu's civil post: a waiting officer to the first own city offered other than his own.
    bool appointFromOfficerMenu() {
        const auto officers = waitingOfficers();
        if (!need(!officers.empty(), "no waiting officer")) return false;
        const int id = officers.front();
        const int home = *officer(id).cityIdx;
        if (!openOfficerMenu(id) || !tap("officerMenuCivil")) return false;
        const auto city = firstNumbered(QStringLiteral("civilCityTile_"), home);
        if (!need(city.has_value(), "no city offered for the civil post") ||
            !tap(QStringLiteral("civilCityTile_%1").arg(*city)) || !tap("civilAffairsConfirm"))
            return false;
        closeDialogs();
        return need(officer(id).taskStatus == OfficerTaskStatus::civilAffairs && officer(id).cityIdx == *city,
                    "the civil post did not take effect");
    }
    bool dismissFromCityMenu() {
        const auto id = appointViaCityMenu();
        if (!id || !openCityMenu(*officer(*id).cityIdx) || !tap("cityMenuDismiss")) return false;
        closeDialogs();
        return need(officer(*id).taskStatus == OfficerTaskStatus::standby, "the dismissal did not take effect");
    }
    bool dismissFromOfficerMenu() {
        const auto id = appointViaCityMenu();
        if (!id || !openOfficerMenu(*id) || !tap("officerMenuDismissCivil")) return false;
        closeDialogs();
        return need(officer(*id).taskStatus == OfficerTaskStatus::standby, "the dismissal did not take effect");
    }
    std::optional<int> postDiplomatFromOfficerMenu() {
        const auto officers = waitingOfficers();
        if (!need(!officers.empty(), "no waiting officer")) return std::nullopt;
        const int id = officers.front();
        if (!openOfficerMenu(id) || !tap("officerMenuDiplomacy")) return std::nullopt;
        const auto target = firstNumbered(QStringLiteral("diplomatCandidate_"));
        if (!need(target.has_value(), "no faction offered for a diplomat") ||
            !tap(QStringLiteral("diplomatCandidate_%1").arg(*target)) || !tap("diplomatConfirmConfirm"))
            return std::nullopt;
        closeDialogs();
        if (!need(officer(id).taskStatus == OfficerTaskStatus::diplomacy, "the posting did not take effect"))
            return std::nullopt;
        return id;
    }
    bool postDiplomat() { return postDiplomatFromOfficerMenu().has_value(); }
    bool recallFromOfficerMenu() {
        const auto id = postDiplomatFromOfficerMenu();
        if (!id || !openOfficerMenu(*id) || !tap("officerMenuRecall")) return false;
        closeDialogs();
        return need(officer(*id).taskStatus == OfficerTaskStatus::standby, "the recall did not take effect");
    }
    /// A faction the player is at peace with, to post a diplomat to.
    std::optional<int> factionAtPeace() const {
        for (int id : otherFactions())
            if (!state->isAtWar(player(), id) && !state->hasDiplomatTo(player(), id)) return id;
        return std::nullopt;
    }
    std::optional<std::pair<int, int>> sendDiplomatViaFactionMenu() {
        const auto target = factionAtPeace();
        const auto officers = waitingOfficers();
        if (!need(target && !officers.empty(), "no faction at peace or no waiting officer")) return std::nullopt;
        const int id = officers.front();
        if (!openFactionMenu(*target) || !tap("factionMenuSend") || !tap(QStringLiteral("diplomatChooserRow%1").arg(id)) ||
            !tap("diplomatConfirmAction"))
            return std::nullopt;
        closeDialogs();
        if (!need(officer(id).taskStatus == OfficerTaskStatus::diplomacy, "the posting did not take effect"))
            return std::nullopt;
        return std::pair{*target, id};
    }
    bool postDiplomatFromFactionMenu() { return sendDiplomatViaFactionMenu().has_value(); }
    bool recallFromFactionMenu() {
        const auto posted = sendDiplomatViaFactionMenu();
        if (!posted || !openFactionMenu(posted->first) || !tap("factionMenuRecall") || !tap("recallConfirmAction"))
            return false;
        closeDialogs();
        return need(officer(posted->second).taskStatus == OfficerTaskStatus::standby, "the recall did not take effect");
    }
    /// Arms a waiting officer (one away from the capital when there is one) from the officer menu.
    std::optional<int> armViaOfficerMenu() {
        const auto capital = capitalIdx();
        if (!need(capital.has_value(), "the player has no capital")) return std::nullopt;
        auto officers = waitingOfficers(*capital);
        if (officers.empty()) officers = waitingOfficers();
        if (!need(!officers.empty(), "no waiting officer")) return std::nullopt;
        const int id = officers.front();
        if (!openOfficerMenu(id) || !tap("officerMenuExpedition") || !tap("expeditionConfirm")) return std::nullopt;
        closeDialogs();
        if (!need(officer(id).taskStatus == OfficerTaskStatus::onExpedition && officer(id).army,
                  "the expedition did not take effect"))
            return std::nullopt;
        return id;
    }
    bool expedition() { return armViaOfficerMenu().has_value(); }
    bool march() {
        const auto id = armViaOfficerMenu();
        if (!id) return false;
        const int from = *officer(*id).cityIdx;
        const auto& paths = serviceRegistry().get<PathFindingService>();
        std::optional<int> target;
        for (int link : state->cities.at(from).links) {
            if (!paths.findPath(player(), from, link)) continue;
            const auto cs = state->cityStates.find(link);
            const bool friendly = cs == state->cityStates.end() || !cs->second.factionId || owned(link);
            if (!target || friendly) target = link;
            if (friendly) break;
        }
        if (!need(target.has_value(), "no road from the capital") || !openOfficerMenu(*id) || !tap("officerMenuMarch"))
            return false;
        if (!need(page->isMarchSelectionMode(), "no march target selection")) return false;
        page->showCityDetail(state->cities.at(*target));  // what a tap on the city does
        wait(kSettleMs);
        if (!need(topName() == "marchConfirm", "no march confirmation but '" + topName() + "'")) return false;
        auto* go = top()->findChild<QWidget*>("marchConfirmMarch");
        if (!go || !go->isVisible()) go = top()->findChild<QWidget*>("marchConfirmAttack");
        if (!need(go && go->isVisible(), "no march button")) return false;
        QTest::mouseClick(go, Qt::LeftButton, {}, go->rect().center());
        wait(kSettleMs);
        closeDialogs();
        return need(officer(*id).targetCityIdx == target, "the army is not on the road");
    }
    bool retireInPlace() {
        const auto id = armViaOfficerMenu();
        if (!id || !openOfficerMenu(*id) || !tap("officerMenuRetire")) return false;
        closeDialogs();
        return need(officer(*id).taskStatus == OfficerTaskStatus::standby && !officer(*id).army,
                    "the retirement did not take effect");
    }
    /// An army stationed in an own city away from the capital marches home to be disbanded.
    bool retireByMarch() {
        const auto id = armViaOfficerMenu();
        const auto capital = capitalIdx();
        if (!id || !capital) return false;
        const auto& paths = serviceRegistry().get<PathFindingService>();
        std::optional<int> from;
        for (const auto& [idx, cs] : state->cityStates)
            if (cs.factionId == player() && idx != *capital && paths.findPath(player(), idx, *capital)) {
                from = idx;
                break;
            }
        if (!need(from.has_value(), "no own city with a road to the capital")) return false;
        // Stationed there as an arrival leaves him: the march itself would take days.
        note("army of officer " + std::to_string(*id) + " stationed in city " + std::to_string(*from));
        Army army = *officer(*id).army;
        army.x = state->cities.at(*from).x;
        army.y = state->cities.at(*from).y;
        state->updateOfficerState(officer(*id).garrisonedIn(*from, army, OfficerState::PastRecords::keep));
        state->addOfficerToCity(*from, *id);
        if (!openOfficerMenu(*id) || !tap("officerMenuRetire") || !tap("retireConfirmConfirm")) return false;
        closeDialogs();
        return need(officer(*id).mission == MarchMission::retire, "the army is not on its way home");
    }
    bool moveCapital() {
        const auto capital = capitalIdx();
        if (!need(capital.has_value(), "the player has no capital")) return false;
        const City& cap = state->cities.at(*capital);
        const CityState capState = state->cityStates.at(*capital);
        std::optional<int> best;
        for (const auto& [idx, cs] : state->cityStates) {
            const City& c = state->cities.at(idx);
            if (cs.factionId != player() || idx == *capital || c.cityType > 2 || c.cityType < cap.cityType) continue;
            if (!best || cs.productivity > state->cityStates.at(*best).productivity) best = idx;
        }
        if (!need(best.has_value(), "no own city of the capital's size")) return false;
        if (state->cityStates.at(*best).productivity < capState.productivity) {
            note("city " + std::to_string(*best) + " given the capital's productivity");
            state->updateCityState(state->cityStates.at(*best).copyWith({.productivity = capState.productivity}));
        }
        if (!openCityMenu(*best) || !tap("cityMenuRelocate") || !tap("relocateConfirmConfirm")) return false;
        closeDialogs();
        return need(capitalIdx() == best, "the capital did not move");
    }
    /// Declares war from the faction menu; the enemy, or none when it could not.
    std::optional<int> declareWarViaFactionMenu() {
        std::optional<int> target;
        for (int id : otherFactions())
            if (!state->isAtWar(player(), id) && state->canDeclareWar(player(), id, clock().getCurrentDay())) {
                target = id;
                break;
            }
        if (!need(target.has_value(), "no faction war can be declared on")) return std::nullopt;
        const auto level = state->getFactionRelationLevel(player(), *target);
        if (level != FactionRelationLevel::unfriendly && level != FactionRelationLevel::hostile) {
            note("relation with faction " + std::to_string(*target) + " set hostile");
            setRelation(player(), *target, -30);
        }
        if (!openFactionMenu(*target) || !tap("factionMenuWar") || !tap("warConfirmAction")) return std::nullopt;
        closeDialogs();
        if (!need(state->isAtWar(player(), *target), "the war was not declared")) return std::nullopt;
        return target;
    }
    bool declareWar() { return declareWarViaFactionMenu().has_value(); }
    bool proposePeace() {
        auto enemy = enemyOfPlayer();
        if (!enemy) enemy = declareWarViaFactionMenu();
        if (!enemy || !openFactionMenu(*enemy) || !tap("factionMenuPeace") || !tap("peaceConfirmAction")) return false;
        closeDialogs();
        return true;  // the computer accepts or refuses; either way the order was given
    }
    bool jointWar() {
        auto enemy = enemyOfPlayer();
        if (!enemy) enemy = declareWarViaFactionMenu();
        if (!enemy) return false;
        std::optional<int> partner;
        for (int id : otherFactions())
            if (id != *enemy && !state->isAtWar(player(), id) && !state->isAtWar(id, *enemy) &&
                state->canDeclareWar(id, *enemy, clock().getCurrentDay())) {
                partner = id;
                break;
            }
        if (!need(partner.has_value(), "no faction to ask for a joint war")) return false;
        note("faction " + std::to_string(*partner) + " friendly to the player and hostile to " + std::to_string(*enemy));
        setRelation(player(), *partner, 50);
        setRelation(*partner, *enemy, -30);
        if (!openFactionMenu(*partner) || !tap("factionMenuJointWar") ||
            !tap(QStringLiteral("jointWarChooserRow%1").arg(*enemy)))
            return false;
        closeDialogs();
        return need(state->isAtWar(*partner, *enemy), "the joint war was not declared");
    }

    /// A captive of the player's, as a lost field battle leaves him: off every garrison list, on standby, held.
    std::optional<int> captive(int loyalty) {
        for (const auto& [id, s] : state->officerStates)
            if (s.employmentStatus == OfficerEmploymentStatus::captured && s.factionId == player()) {
                state->updateOfficerState(s.copyWith({.loyalty = loyalty}));
                return id;
            }
        for (const auto& [id, s] : state->officerStates) {
            if (!s.factionId || *s.factionId == player() || s.employmentStatus != OfficerEmploymentStatus::employed ||
                !state->officers.contains(id))
                continue;
            note("officer " + std::to_string(id) + " of faction " + std::to_string(*s.factionId) + " made a captive");
            const int former = *s.factionId;
            const OfficerState before = s;
            state->removeOfficerFromAllCities(id);
            state->updateOfficerState(before.capturedBy({.captorFactionId = player(),
                                                         .formerFactionId = former,
                                                         .formerFactionName = std::nullopt,
                                                         .day = clock().getCurrentDay(),
                                                         .loyalty = loyalty}));
            Faction lost = state->factions.at(former);
            state->updateFaction(lost.copyWith({.officerCount = std::max(0, lost.officerCount - 1)}));
            Faction captor = *state->selectedFaction();
            state->updateFaction(captor.copyWith({.officerCount = captor.officerCount + 1}));
            return id;
        }
        need(false, "no officer to take captive");
        return std::nullopt;
    }
    bool captiveChoice(int loyalty, const char* choice, const char* confirm, OfficerEmploymentStatus after) {
        const auto id = captive(loyalty);
        if (!id || !openOfficerMenu(*id, "capturedOfficerMenu") || !tap(choice) || (confirm && !tap(confirm)))
            return false;
        closeDialogs();
        return need(officer(*id).employmentStatus == after, std::string(choice) + " did not take effect");
    }
    bool recruitCaptive() {
        return captiveChoice(0, "capturedOfficerRecruit", nullptr, OfficerEmploymentStatus::employed);
    }
    bool recruitmentRefused() {
        return captiveChoice(100, "capturedOfficerRecruit", nullptr, OfficerEmploymentStatus::captured);
    }
    bool releaseCaptive() {
        return captiveChoice(50, "capturedOfficerRelease", nullptr, OfficerEmploymentStatus::free);
    }
    bool executeCaptive() {
        return captiveChoice(50, "capturedOfficerExecute", "executeConfirmConfirm", OfficerEmploymentStatus::dead);
    }

    static const std::vector<Order>& orders() {
        static const std::vector<Order> all = {
            {"civil appointment from the city menu", &SaveRoundTripTest::appointFromCityMenu},
            {"civil post from the officer menu", &SaveRoundTripTest::appointFromOfficerMenu},
            {"civil dismissal from the city menu", &SaveRoundTripTest::dismissFromCityMenu},
            {"civil dismissal from the officer menu", &SaveRoundTripTest::dismissFromOfficerMenu},
            {"diplomat posted from the officer menu", &SaveRoundTripTest::postDiplomat},
            {"diplomat recalled from the officer menu", &SaveRoundTripTest::recallFromOfficerMenu},
            {"diplomat sent from the faction menu", &SaveRoundTripTest::postDiplomatFromFactionMenu},
            {"diplomat recalled from the faction menu", &SaveRoundTripTest::recallFromFactionMenu},
            {"expedition from standby", &SaveRoundTripTest::expedition},
            {"march", &SaveRoundTripTest::march},
            {"retire in the capital", &SaveRoundTripTest::retireInPlace},
            {"retire to the capital by march", &SaveRoundTripTest::retireByMarch},
            {"capital moved", &SaveRoundTripTest::moveCapital},
            {"war declared", &SaveRoundTripTest::declareWar},
            {"peace proposed", &SaveRoundTripTest::proposePeace},
            {"joint war", &SaveRoundTripTest::jointWar},
            {"captive recruited", &SaveRoundTripTest::recruitCaptive},
            {"captive refuses recruitment", &SaveRoundTripTest::recruitmentRefused},
            {"captive released", &SaveRoundTripTest::releaseCaptive},
            {"captive executed", &SaveRoundTripTest::executeCaptive},
        };
        return all;
    }

    /// Gives every order on a game that `restart` brings back to the moment under test, each followed by the
    /// round trip.
    void giveEveryOrder(const std::function<bool()>& restart) {
        for (const Order& order : orders()) {
            SCOPED_TRACE(order.name);
            if (!restart()) continue;
            if (!(this->*order.give)()) continue;
            expectRoundTrip();
        }
    }
};

TEST_P(SaveRoundTripTest, EveryOrderOnTheChaptersFirstDayLoadsBack) {
    ASSERT_EQ(clock().getCurrentDay(), 0);
    {
        SCOPED_TRACE("no order");
        expectRoundTrip();
    }
    giveEveryOrder([this] { return newGame() && need(clock().getCurrentDay() == 0, "not the first day"); });
}

TEST_P(SaveRoundTripTest, EveryOrderBetweenTwoTicksDaysOnLoadsBack) {
    runDays(kDaysOn);
    ASSERT_GE(clock().getCurrentDay(), kDaysOn);
    const Json stored = state->toJson();
    const GameDate date = clock().currentDate();
    {
        SCOPED_TRACE("no order");
        expectRoundTrip();
    }
    giveEveryOrder([&] { return replay(stored, date); });
}

INSTANTIATE_TEST_SUITE_P(EveryChapter, SaveRoundTripTest, ::testing::ValuesIn(kChapters),
                         [](const ::testing::TestParamInfo<ChapterCase>& info) { return std::string(info.param.name); });

TEST(SaveRoundTripChapters, TheTableNamesEveryChapterOfThePack) {
    if (!test::realPackPresent()) GTEST_SKIP() << "the real pack is missing";
    async::ManualLoop loop;
    DataService::setAssetBundle(std::make_shared<FolderAssetBundle>(test::realBundleRoot()));
    auto reading = DataService::loadScenarioChapters();
    loop.runUntilIdle();
    ASSERT_TRUE(reading.isDone() && !reading.hasError());
    for (const ScenarioChapter& c : *reading.result()) {
        const auto listed = std::find_if(std::begin(kChapters), std::end(kChapters),
                                         [&](const ChapterCase& k) { return k.chapter == c.chapter; });
        EXPECT_NE(listed, std::end(kChapters)) << "chapter " << c.chapter << " is not played";
    }
    DataService::setAssetBundle(nullptr);
    DataService::clearCachesForTests();
}

}  // namespace
}  // namespace th
