// A new player's whole tutorial on the running main map screen with the program's own dialogs: every
// step is passed by a tap in the window where the step points, from the welcome to the last step, which
// ends the tutorial as completed and lets the clock run again.
#include "screens/main_map_fixture.hpp"

#include <QPushButton>

#include "models/map_geometry.hpp"
#include "screens/main_map/tutorial_overlay.hpp"
#include "services/tutorial_service.hpp"
#include "widgets/dialogs/app_game_dialogs.hpp"

namespace th {
namespace {

class TutorialWalkTest : public test::MainMapFixture {
protected:
    void SetUp() override {
        showTutorial = true;
        MainMapFixture::SetUp();
        if (IsSkipped()) return;
        GameDialogs::install(std::make_shared<AppGameDialogs>());
    }

    TutorialService& tutorial() const { return serviceRegistry().get<TutorialService>(); }
    std::optional<TutorialStep> step() const { return tutorial().currentStep(); }
    TutorialOverlay* overlay() const { return page ? page->tutorialOverlay() : nullptr; }

    /// Lets the step's entry appear and its fade finish, and dialogs open.
    void settleStep() {
        settle();
        wait(TutorialOverlay::kFadeMs + 50);
    }

    /// A tap in the window at the centre of `w`, delivered to whatever lies there: it must be `w`
    /// itself (or its content), so nothing of the tutorial stands in the way.
    void tapThrough(QWidget* w, const char* what) {
        ASSERT_TRUE(w) << what;
        ASSERT_TRUE(w->isVisible()) << what;
        const QPoint at = w->mapTo(h.window.get(), w->rect().center());
        QWidget* hit = h.window->childAt(at);
        ASSERT_TRUE(hit == w || w->isAncestorOf(hit)) << what << " is covered by "
                                                      << (hit ? hit->objectName().toStdString() : "nothing");
        QTest::mouseClick(h.window->windowHandle(), Qt::LeftButton, {}, at);
        settleStep();
    }
    /// A tap where the tutorial's own layer takes it.
    void tapDim(QPoint at) {
        QTest::mouseClick(h.window->windowHandle(), Qt::LeftButton, {}, at);
        settleStep();
    }

    /// The first visible widget of that name in the top route (or the screen).
    QWidget* find(const char* name) const {
        QWidget* scope = nav()->topContent();
        if (scope && scope != page) {
            // A dialog's content sits in its route frame with sibling layers (the officer menu's bubble).
            for (auto* w : scope->parentWidget()->findChildren<QWidget*>(name))
                if (w->isVisible()) return w;
        }
        for (auto* w : page->findChildren<QWidget*>(name))
            if (w->isVisible()) return w;
        return nullptr;
    }
    /// The first visible row of the officers' list whose officer waits at home (his menu offers the
    /// expedition and the civil post).
    QWidget* standbyOfficerRow() {
        for (auto* card : page->findChildren<QWidget*>("officerCard")) {
            if (!card->isVisible()) continue;
            const auto s = state->officerStates.find(card->property("officerId").toInt());
            if (s != state->officerStates.end() && s->second.taskStatus == OfficerTaskStatus::standby) {
                lastOfficerId = s->first;
                return card;
            }
        }
        return nullptr;
    }
    int lastOfficerId = 0;  ///< the officer of the row picked last: the open menu is his
    /// Closes the dialog on top the way the player would, with Escape.
    void closeTopDialog() {
        const int depth = nav()->depth();
        QTest::keyClick(nav(), Qt::Key_Escape);
        settleStep();
        ASSERT_EQ(nav()->depth(), depth - 1) << "closing " << nav()->topContent()->metaObject()->className()
                                             << " at step " << int(step().value_or(TutorialStep(-1)));
    }
};

TEST_F(TutorialWalkTest, WholeTutorialByTappingWhereItPoints) {
    open();
    for (int i = 0; i < 20 && (!overlay() || overlay()->entryState() != TutorialOverlay::EntryState::shown); ++i)
        wait(16);
    settleStep();
    ASSERT_EQ(step(), TutorialStep::welcome);
    const int base = nav()->depth();  // the map screen's own route, no dialog on it
    const QPoint middle = nav()->mapTo(h.window.get(), QPoint(nav()->width() / 2, nav()->height() / 3));

    tapDim(middle);
    ASSERT_EQ(step(), TutorialStep::dateDisplay);

    // The highlight: a tap on it moves on.
    ASSERT_TRUE(overlay()->dimLayer()->targetRect());
    const QPoint dateCentre = overlay()->dimLayer()->targetRect()->center().toPoint();
    tapDim(nav()->mapTo(h.window.get(), dateCentre));
    ASSERT_EQ(step(), TutorialStep::miniMap);

    ASSERT_TRUE(overlay()->bubble() && overlay()->bubble()->nextButton());
    tapThrough(overlay()->bubble()->nextButton(), "the bubble's Next");
    ASSERT_EQ(step(), TutorialStep::factionDetail);

    tapDim(middle);
    ASSERT_EQ(step(), TutorialStep::tapFactionList);

    tapThrough(find("factionsButton"), "the factions button");
    ASSERT_EQ(step(), TutorialStep::tapFactionItem);

    tapThrough(find("factionCard"), "a faction row");
    ASSERT_EQ(step(), TutorialStep::tapCityList);
    closeTopDialog();  // the faction menu
    if (HasFatalFailure()) return;

    tapThrough(find("citiesButton"), "the cities button");
    ASSERT_EQ(step(), TutorialStep::tapCityItem);

    tapThrough(find("cityCard"), "a city row");
    ASSERT_EQ(step(), TutorialStep::tapOfficerList);
    closeTopDialog();  // the city's action menu
    if (HasFatalFailure()) return;

    tapThrough(find("officersButton"), "the officers button");
    ASSERT_EQ(step(), TutorialStep::tapOfficerItem);

    // An officer at home can go on an expedition: his menu has the entry the next step points at.
    tapThrough(standbyOfficerRow(), "an officer row");
    ASSERT_EQ(step(), TutorialStep::tapOfficerExpedition);
    // The menu draws its own bubble; the overlay only dims lightly and lets every tap through.
    EXPECT_FALSE(overlay()->bubble());
    EXPECT_EQ(overlay()->dimLayer()->kind(), TutorialDimKind::light);

    tapThrough(find("officerMenuExpedition"), "the expedition entry");
    ASSERT_EQ(step(), TutorialStep::confirmExpedition);

    const int expeditionId = lastOfficerId;
    tapThrough(find("expeditionConfirm"), "the expedition's confirm");
    ASSERT_EQ(step(), TutorialStep::tapOwnCity);
    EXPECT_EQ(state->officerStates.at(expeditionId).taskStatus, OfficerTaskStatus::onExpedition);
    for (int i = 0; i < 4 && nav()->depth() > base; ++i) {
        closeTopDialog();
        if (HasFatalFailure()) return;
    }
    if (page->activeSidePanel() != MainMapPage::SidePanel::none) page->closeSidePanel();
    settleStep();

    // A city of the player with an officer in it, tapped on the map.
    std::optional<City> garrisoned;
    for (const auto& [id, s] : state->officerStates) {
        if (s.factionId != playerId() || !s.cityIdx) continue;
        const auto cs = state->cityStates.find(*s.cityIdx);
        if (cs == state->cityStates.end() || cs->second.factionId != playerId()) continue;
        garrisoned = state->cities.at(*s.cityIdx);
        break;
    }
    ASSERT_TRUE(garrisoned);
    auto game = page->mapGame();
    game->centerOnCity(*garrisoned);
    settle();
    const Vec2 v = (gridToWorld(garrisoned->x, garrisoned->y) - game->cameraPosition()) * game->zoom();
    const QPoint onCity = page->mapView()->mapTo(h.window.get(), QPoint(int(v.x), int(v.y)));
    ASSERT_EQ(h.window->childAt(onCity), page->mapView());
    QTest::mouseClick(h.window->windowHandle(), Qt::LeftButton, {}, onCity);
    settleStep();
    ASSERT_EQ(step(), TutorialStep::tapGarrisonOfficer);

    tapDim(middle);
    ASSERT_EQ(step(), TutorialStep::tapOfficerForCivil);
    // The screen closed the city's detail and opened the officers' list for the next step.
    EXPECT_EQ(nav()->depth(), base);
    EXPECT_EQ(page->activeSidePanel(), MainMapPage::SidePanel::officers);

    // The officer sent away is on his way: another one, still at home, takes the civil post.
    tapThrough(standbyOfficerRow(), "an officer row");
    ASSERT_EQ(step(), TutorialStep::tapCivilAffairs);

    tapThrough(find("officerMenuCivil"), "the civil post entry");
    ASSERT_EQ(step(), TutorialStep::confirmCivil);

    QWidget* tile = nullptr;
    for (auto* w : nav()->topContent()->findChildren<QWidget*>())
        if (w->objectName().startsWith("civilCityTile_") && w->isVisible()) {
            tile = w;
            break;
        }
    const int civilId = lastOfficerId;
    tapThrough(tile, "a city for the civil post");
    tapThrough(find("civilAffairsConfirm"), "the civil post's confirm");
    ASSERT_EQ(step(), TutorialStep::completed);
    EXPECT_EQ(state->officerStates.at(civilId).taskStatus, OfficerTaskStatus::civilAffairs);
    for (int i = 0; i < 4 && nav()->depth() > base; ++i) {
        closeTopDialog();
        if (HasFatalFailure()) return;
    }

    // The last step: Complete ends the tutorial as completed and the overlay fades away.
    ASSERT_TRUE(overlay()->bubble() && overlay()->bubble()->nextButton());
    EXPECT_FALSE(overlay()->bubble()->skipButton());
    tapThrough(overlay()->bubble()->nextButton(), "Complete");
    EXPECT_FALSE(tutorial().isActive());
    EXPECT_EQ(pauses("tutorial"), 0);
    EXPECT_EQ(prefs->getBool("tutorial_completed"), true);
    EXPECT_EQ(overlay()->entryState(), TutorialOverlay::EntryState::none);
}

}  // namespace
}  // namespace th
