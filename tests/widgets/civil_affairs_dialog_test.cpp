// The civil-affairs posting dialog on the fixture pack's game: which cities it lists, the five sort keys
// (stable, never a NaN), the colour bands, the estimate of the chosen city, confirm with the tutorial and
// against a game that moved on while it was open, its texts in each locale, and pictures.
#include "events/service_registry.hpp"
#include "order_dialog_fixture.hpp"
#include "services/civil_affairs_service.hpp"
#include "services/game_time_service.hpp"
#include "services/tutorial_service.hpp"
#include "widgets/dialogs/civil_affairs_dialog.hpp"
#include "widgets/quick_message_overlay.hpp"

#include <algorithm>
#include <functional>
#include <QScrollArea>
#include <QScrollBar>

using namespace th;

namespace {

using K = CitySortType;

// Sets up the fixture pack's game so faction 1 has four open cities with known figures. Adds
// helpers that read the tiles in screen order, test whether a widget is seen whole, and run a
// check in each window size and locale.
class CivilAffairsDialogTest : public test::OrderDialogTest {
protected:
    // Faction 1 holds 许昌 (0), 洛阳 (1), 邺城 (2) and 虎牢关 (5, maxima 0); 小沛 (3) too, but it has a civil
    // officer; 下邳 (4) has no owner. 许昌's only civil officer is a captive, so it is still open.
    void SetUp() override {
        OrderDialogTest::SetUp();
        // Stops before touching game when the base set-up already failed fatally.
        if (HasFatalFailure()) return;
        prepareGame();
        // Every dialog here posts officer 1, whose politics also feeds the estimate checked below.
        officer = game->officers.at(1);  // politics 94
    }
    void prepareGame() {
        set(0, 2400, 5, 40, 12000);  // potential 600, ratio 0.8, troops 0.4
        set(1, 1800, 3, 20, 8000);   // potential 1000, ratio 0.64, troops 0.29
        set(2, 1600, 90, 150, 11000);  // potential 600 (ties with 许昌), ratio 0.73, troops 0.5
        set(3, 700, 2, 10, 5000);
        set(5, 0, -60, 100, 0);
        // With both maxima 0, 虎牢关's ratios are 0 over 0, which the sort counts as ratio 0.
        game->cities.at(5).productionMax = 0;
        game->cities.at(5).troopsMax = 0;
        // Officer 10, employed on civil affairs in 小沛, is what keeps city 3 off the list though
        // faction 1 holds it.
        game->officerStates.at(10) = game->officerStates.at(10).copyWith(
            {.employmentStatus = OfficerEmploymentStatus::employed, .taskStatus = OfficerTaskStatus::civilAffairs,
             .cityIdx = 3});
        // Officer 4 also works on civil affairs in 许昌, but as a captive, which does not fill the
        // post.
        game->officerStates.at(4) = game->officerStates.at(4).copyWith(
            {.factionId = 1, .employmentStatus = OfficerEmploymentStatus::captured,
             .taskStatus = OfficerTaskStatus::civilAffairs, .cityIdx = 0});
    }
    void TearDown() override {
        // The tutorial test registers a TutorialService in the registry; unregistering it here
        // keeps it from reaching later tests.
        serviceRegistry().unregister<TutorialService>();
        OrderDialogTest::TearDown();
    }

    void set(int idx, int productivity, int riseRate, int disasterRate, int troops) {
        // Hands the city to faction 1 with these figures and keeps the rest of its state; the
        // maxima stay on the City itself.
        game->cityStates.at(idx) = game->cityStates.at(idx).copyWith({.factionId = 1, .troops = troops,
                                                                      .productivity = productivity,
                                                                      .riseRate = riseRate,
                                                                      .disasterRate = disasterRate});
    }
    /// The city indices of the tiles, top to bottom.
    std::vector<int> shownOrder() {
        std::vector<QWidget*> tiles;
        for (auto* w : top()->findChildren<QWidget*>())
            if (w->objectName().startsWith(QStringLiteral("civilCityTile_")) && w->property("cityIdx").isValid() &&
                w->isVisible())
                tiles.push_back(w);
        // Sorting by y makes the result read top to bottom, as the player sees the tiles.
        std::sort(tiles.begin(), tiles.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        std::vector<int> out;
        for (auto* t : tiles) out.push_back(t->property("cityIdx").toInt());
        return out;
    }
    QString chipText(const char* key) {
        return child<QPushButton>(QStringLiteral("civilSortChip_") + key)->text();
    }
    /// Whether the player sees all of `w`: it lies inside every widget that holds it up to the dialog, so
    /// no scroll viewport, footer or dialog edge cuts it.
    bool seenWhole(QWidget* w) {
        if (!w || !w->isVisible()) return false;
        // r is w's rectangle in the dialog's coordinates, so each ancestor can be compared with it
        // in the same frame.
        const QRect r(w->mapTo(top(), QPoint(0, 0)), w->size());
        // An ancestor that does not hold all of r, such as a viewport scrolled away, hides part of
        // w.
        for (QWidget* p = w->parentWidget(); p && p != top(); p = p->parentWidget())
            if (!QRect(p->mapTo(top(), QPoint(0, 0)), p->size()).contains(r)) return false;
        // The loop stops below the dialog, so the dialog's own rectangle is checked last.
        return top()->rect().contains(r);
    }
    /// Each part of the estimate panel that a tap opened is seen whole, and (where the list has room for a
    /// whole tile) the tapped tile with it.
    void expectEstimateInView(int cityIdx, bool tileToo = true) {
        // Callers pass false where the window is too low to show a whole tile beside the estimate.
        if (tileToo) {
            EXPECT_TRUE(seenWhole(child<QWidget>(QStringLiteral("civilCityTile_%1").arg(cityIdx)))) << "tile " << cityIdx;
        }
        for (const char* name : {"civilEstimateTitle", "civilEstimateProduction", "civilEstimateGrowth",
                                 "civilEstimateDisaster", "civilEstimateTroops", "civilEstimateCost"})
            EXPECT_TRUE(seenWhole(child<QWidget>(QString::fromLatin1(name)))) << name << " after a tap on " << cityIdx;
    }
    /// Opens the dialog for faction 1 in a window of each size in each locale, runs `check` on it and
    /// closes it.
    void inEachWindowAndLocale(std::initializer_list<QSize> sizes,
                               const std::function<void(QSize, const std::string&)>& check) {
        for (const QSize size : sizes) {
            resizeWindow(size.width(), size.height());
            for (const auto& [locale, tag] : test::fourLocales()) {
                SCOPED_TRACE(::testing::Message() << tag << " " << size.width());
                LocaleSettings::setLocale(locale);
                // The confirm callback does nothing here; the check looks only at layout and
                // texts, and the tap outside below ends the dialog.
                auto open = CivilAffairsDialog::show(page, officer, 1, game, [](int) {});
                h.advance(300);
                check(size, tag);
                tapOutside();
            }
        }
    }
    QString valueOf(const QString& chip) {
        auto* w = child<QWidget>(chip);
        // Figure chips keep their shown text in the valueText property. A missing chip gives an
        // empty string, which fails any comparison.
        return w ? w->property("valueText").toString() : QString();
    }
    Officer officer;
};

TEST_F(CivilAffairsDialogTest, ListsOwnCitiesWithoutAnEmployedCivilOfficerInEachSortOrder) {
    struct Case {
        K key;
        bool ascending;
        std::vector<int> order;
    };
    // Potential is the room left to the production maximum. 洛阳's 1800 of 2800 leaves 1000 and
    // leads, while 许昌 and 邺城 both leave 600. Productivity and troops sort by ratio to the maximum,
    // so by troops 许昌's 12000 (0.4) ranks below 邺城's 11000 (0.5).
    const std::vector<Case> cases = {
        {K::potential, true, {1, 0, 2, 5}},  // 许昌 and 邺城 tie and keep their stored order
        {K::potential, false, {1, 0, 2, 5}},  // the flag does not turn potential round
        {K::productivity, true, {5, 1, 2, 0}},  // 虎牢关's maximum 0 counts as ratio 0
        {K::productivity, false, {0, 2, 1, 5}},
        {K::riseRate, true, {5, 1, 0, 2}},
        {K::riseRate, false, {2, 0, 1, 5}},
        {K::disasterRate, true, {1, 0, 5, 2}},
        {K::disasterRate, false, {2, 5, 0, 1}},
        {K::troops, true, {5, 1, 0, 2}},
        {K::troops, false, {2, 0, 1, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.key) << (c.ascending ? " up" : " down"));
        EXPECT_EQ(civilPostingCities(*game, 1, c.key, c.ascending), c.order);
    }
    // A faction that holds no city gets an empty list, not a failure.
    EXPECT_EQ(civilPostingCities(*game, 2, K::potential, true), std::vector<int>{}) << "faction 2 lost 小沛";
}

TEST_F(CivilAffairsDialogTest, ColourBands) {
    const QColor green = QColor::fromRgba(0xFF6EC48A), light = QColor::fromRgba(0xFF8FCC6B),
                 amber = QColor::fromRgba(0xFFE6A84F), orange = QColor::fromRgba(0xFFE07840),
                 red = QColor::fromRgba(0xFFEF6B6B);
    // Rise rates: 80 and up green, 50 to 79 light, 0 to 49 amber, -1 to -50 orange, -51 and below
    // red.
    const std::vector<std::pair<int, QColor>> rise = {{100, green}, {80, green},  {79, light},   {50, light},
                                                      {49, amber},  {0, amber},   {-1, orange}, {-50, orange},
                                                      {-51, red},   {-99, red}};
    for (const auto& [value, colour] : rise) EXPECT_EQ(civilRiseRateColor(value), colour) << value;
    // Ratios: 0.8 and up green, 0.5 to below 0.8 amber, below 0.5 red, and NaN red as well.
    const std::vector<std::pair<double, QColor>> ratio = {
        {1.0, green}, {0.8, green}, {0.79, amber}, {0.5, amber}, {0.49, red}, {0.0, red}, {std::nan(""), red}};
    for (const auto& [value, colour] : ratio) EXPECT_EQ(civilRatioColor(value), colour) << value;
}

TEST_F(CivilAffairsDialogTest, SortChipsReorderTheTilesAndConfirmHandsTheChosenCityOver) {
    std::vector<int> confirmed;
    auto open = CivilAffairsDialog::show(page, officer, 1, game, [&](int idx) { confirmed.push_back(idx); });
    h.advance(300);
    ASSERT_EQ(nav->depth(), 2);
    // The dialog opens sorted by potential, the only chip with an arrow, and the estimate panel
    // stays hidden until a tile is chosen.
    EXPECT_EQ(shownOrder(), (std::vector<int>{1, 0, 2, 5}));
    EXPECT_TRUE(chipText("potential").endsWith(QString::fromUtf8("↑")));
    EXPECT_FALSE(chipText("productivity").contains(QString::fromUtf8("↑")));
    EXPECT_FALSE(child<QWidget>(QStringLiteral("civilAffairsEstimates"))->isVisible());

    // A second tap on the active chip flips its arrow to ↓ but, as in the sort cases, leaves the
    // potential order as it was.
    click(QStringLiteral("civilSortChip_potential"));
    EXPECT_TRUE(chipText("potential").endsWith(QString::fromUtf8("↓")));
    EXPECT_EQ(shownOrder(), (std::vector<int>{1, 0, 2, 5}));
    // A new key starts ascending and the previous chip loses its arrow; a second tap turns the
    // order round.
    click(QStringLiteral("civilSortChip_productivity"));
    EXPECT_EQ(shownOrder(), (std::vector<int>{5, 1, 2, 0}));
    EXPECT_TRUE(chipText("productivity").endsWith(QString::fromUtf8("↑")));
    EXPECT_FALSE(chipText("potential").contains(QString::fromUtf8("↓")));
    click(QStringLiteral("civilSortChip_productivity"));
    EXPECT_EQ(shownOrder(), (std::vector<int>{0, 2, 1, 5}));
    click(QStringLiteral("civilSortChip_riseRate"));
    EXPECT_EQ(shownOrder(), (std::vector<int>{5, 1, 0, 2}));

    // The tiles' figures and colours.
    EXPECT_EQ(valueOf(QStringLiteral("civilCityTile_1Production")), QStringLiteral("1800/2800"));
    EXPECT_EQ(valueOf(QStringLiteral("civilCityTile_1Growth")), QStringLiteral("3/100"));
    EXPECT_EQ(valueOf(QStringLiteral("civilCityTile_1Disaster")), QStringLiteral("20/200"));
    EXPECT_EQ(valueOf(QStringLiteral("civilCityTile_1Troops")), QStringLiteral("8000/28000"));
    // 虎牢关's maxima of 0 show as 0/0.
    EXPECT_EQ(valueOf(QStringLiteral("civilCityTile_5Troops")), QStringLiteral("0/0"));
    // 许昌's 2400 of 3000 is exactly 0.8, the lowest ratio that is still green.
    EXPECT_EQ(child<QWidget>(QStringLiteral("civilCityTile_0Production"))->property("valueColor").value<QColor>(),
              QColor::fromRgba(0xFF6EC48A));

    // Without a chosen tile, confirm neither calls back nor closes.
    click(QStringLiteral("civilAffairsConfirm"));
    EXPECT_TRUE(confirmed.empty()) << "confirm needs a chosen city";
    EXPECT_EQ(nav->depth(), 2);

    click(QStringLiteral("civilCityTile_1"));
    ASSERT_TRUE(child<QWidget>(QStringLiteral("civilAffairsEstimates"))->isVisible());
    // The expected figures come from the service itself, for 洛阳 and politics 94, so the check is
    // that the panel shows them with a plus sign, not the formula.
    const auto e = CivilAffairsService::estimateMonthlyGrowth(game->cities.at(1), game->cityStates.at(1), 94);
    EXPECT_EQ(valueOf(QStringLiteral("civilEstimateProduction")), QStringLiteral("+%1").arg(e.productivity));
    EXPECT_EQ(valueOf(QStringLiteral("civilEstimateGrowth")), QStringLiteral("+%1").arg(e.riseRate));
    EXPECT_EQ(valueOf(QStringLiteral("civilEstimateDisaster")), QStringLiteral("+%1").arg(e.disasterRate));
    EXPECT_EQ(valueOf(QStringLiteral("civilEstimateTroops")), QStringLiteral("+%1").arg(e.troops));
    EXPECT_EQ(child<QLabel>(QStringLiteral("civilEstimateCost"))->text(), QString::fromUtf8("每月消耗: 188 金"));

    // 虎牢关, with a production maximum of 0, is estimated to gain nothing.
    click(QStringLiteral("civilCityTile_5"));
    EXPECT_EQ(valueOf(QStringLiteral("civilEstimateProduction")), QStringLiteral("+0"));
    // Confirm hands over the last chosen city, 5, not the 1 tapped before it, and closes the
    // dialog.
    click(QStringLiteral("civilAffairsConfirm"));
    EXPECT_EQ(confirmed, std::vector<int>{5});
    EXPECT_TRUE(open.isDone());
    EXPECT_EQ(nav->depth(), 1);
}

TEST_F(CivilAffairsDialogTest, CancelTapOutsideAndAFactionWithoutOpenCitiesConfirmNothing) {
    // Cancel and a tap outside each end the dialog after a tile was chosen, and neither reaches
    // the callback.
    int calls = 0;
    auto cancelled = CivilAffairsDialog::show(page, officer, 1, game, [&](int) { ++calls; });
    h.advance(300);
    click(QStringLiteral("civilCityTile_0"));
    click(QStringLiteral("civilAffairsCancel"));
    EXPECT_TRUE(cancelled.isDone());
    auto outside = CivilAffairsDialog::show(page, officer, 1, game, [&](int) { ++calls; });
    h.advance(300);
    click(QStringLiteral("civilCityTile_0"));
    tapOutside();
    EXPECT_TRUE(outside.isDone());

    // Faction 4 owns nothing open: the empty text and a dimmed confirm.
    auto empty = CivilAffairsDialog::show(page, officer, 4, game, [&](int) { ++calls; });
    // With 邺城 given to faction 1 in prepareGame, faction 4 holds no city. Its confirm is dimmed to
    // 0.4 opacity, and a tap on it keeps the dialog open.
    h.advance(300);
    EXPECT_EQ(child<QLabel>(QStringLiteral("civilAffairsEmpty"))->text(), QString::fromUtf8("本势力没有城池"));
    EXPECT_DOUBLE_EQ(
        child<QPushButton>(QStringLiteral("civilAffairsConfirm"))->graphicsEffect()->property("opacity").toDouble(),
        0.4);
    click(QStringLiteral("civilAffairsConfirm"));
    EXPECT_EQ(nav->depth(), 2);
    EXPECT_EQ(calls, 0);
}

TEST_F(CivilAffairsDialogTest, ConfirmCompletesTheTutorialStepBeforeHandingOver) {
    auto clock = std::make_shared<GameTimeService>(GameDate{std::chrono::year{196} / 9 / 1});
    auto tutorial = std::make_shared<TutorialService>(clock);
    serviceRegistry().registerSingleton(tutorial);
    // The tutorial is started and stepped forward until it waits on confirmCivil, the step the
    // dialog's confirm completes.
    auto started = tutorial->start();
    h.settle();
    while (tutorial->isActive() && tutorial->currentStep() != TutorialStep::confirmCivil)
        tutorial->completeStep(*tutorial->currentStep());
    ASSERT_EQ(tutorial->currentStep(), TutorialStep::confirmCivil);

    int calls = 0;
    bool stepDoneFirst = false;
    // The callback notes whether the step had already moved on when it ran. This shows the step is
    // completed before the city is handed over.
    auto open = CivilAffairsDialog::show(page, officer, 1, game, [&](int) {
        ++calls;
        stepDoneFirst = tutorial->currentStep() != TutorialStep::confirmCivil;
    });
    h.advance(300);
    click(QStringLiteral("civilCityTile_2"));
    click(QStringLiteral("civilAffairsConfirm"));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(stepDoneFirst);

    // At another step confirm completes nothing.
    auto again = tutorial->start();
    h.settle();
    const auto step = tutorial->currentStep();
    auto second = CivilAffairsDialog::show(page, officer, 1, game, [](int) {});
    h.advance(300);
    click(QStringLiteral("civilCityTile_0"));
    click(QStringLiteral("civilAffairsConfirm"));
    EXPECT_EQ(tutorial->currentStep(), step);
    // Disposes of the tutorial before TearDown removes it from the registry.
    tutorial->dispose();
}

TEST_F(CivilAffairsDialogTest, AChosenCityThatFellOrGotACivilOfficerMeanwhileIsRefused) {
    struct Case {
        const char* name;
        std::function<void()> change;
        const char* message;
        std::vector<int> listAfter;
    };
    const std::vector<Case> cases = {
        {"fallen", [this] { game->cityStates.at(1) = game->cityStates.at(1).copyWith({.factionId = 4}); },
         "洛阳 已不属于本势力", {0, 2, 5}},
        {"filled",
         [this] {
             game->officerStates.at(10) = game->officerStates.at(10).copyWith({.cityIdx = 1});
         },
         "洛阳 已有内政官", {0, 2, 3, 5}},  // the officer left 小沛 for 洛阳
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh game, so the first case's change does not carry into the
        // second.
        game = test::buildFixturePackGame(*h.loop);
        prepareGame();
        int calls = 0;
        auto open = CivilAffairsDialog::show(page, officer, 1, game, [&](int) { ++calls; });
        h.advance(300);
        click(QStringLiteral("civilCityTile_1"));
        // The game changes after the tile is chosen and before confirm, as if play ran on while
        // the dialog was open.
        c.change();
        click(QStringLiteral("civilAffairsConfirm"));
        EXPECT_EQ(calls, 0);
        // Confirm checks the chosen city against the game as it is now, shows the refusal as a
        // toast and rebuilds the list, keeping the dialog open.
        EXPECT_FALSE(open.isDone()) << "the dialog stays for another choice";
        ASSERT_NE(QuickMessageOverlay::currentToast(), nullptr);
        EXPECT_EQ(QuickMessageOverlay::currentToast()->property("message").toString(), QString::fromUtf8(c.message));
        // In the second case 洛阳 drops out, and 小沛, its civil officer gone, comes back.
        EXPECT_EQ(shownOrder(), c.listAfter) << "the list follows the game";
        tapOutside();
        // Clears the toast so the next case reads only its own message.
        QuickMessageOverlay::clear();
    }
}

TEST_F(CivilAffairsDialogTest, ALongListInALowWindowKeepsTheCapAndScrolls) {
    // Twelve more open cities of the faction, copies of 洛阳 under new indices.
    for (int idx = 100; idx < 112; ++idx) {
        // Each copy takes 洛阳's figures and faction under a new index, with its officer list
        // emptied, making sixteen cities on the list.
        City c = game->cities.at(1);
        c.idx = idx;
        game->cities.insert_or_assign(idx, c);
        CityState cs = game->cityStates.at(1);
        cs.cityIdx = idx;
        cs.officers.clear();
        game->cityStates.insert_or_assign(idx, cs);
    }
    inEachWindowAndLocale({QSize(800, 600), QSize(1920, 1080)}, [&](QSize size, const std::string& tag) {
        auto* scroll = child<QScrollArea>(QStringLiteral("civilAffairsScroll"));
        ASSERT_NE(scroll, nullptr);
        // A tile near the end of the list, reached by scrolling, and one at its top.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        h.advance(300);
        click(QStringLiteral("civilCityTile_110"));
        // Five more advances let the estimate panel's layout, and any scrolling it causes, finish
        // before anything is measured.
        for (int i = 0; i < 5; ++i) h.advance(300);  // let the layout settle
        // The dialog is held to 85% of the window height: 510 in an 800 by 600 window and 918 in a
        // 1920 by 1080 one, so the sixteen tiles must scroll.
        EXPECT_LE(top()->height(), static_cast<int>(0.85 * size.height()));
        EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the list scrolls";
        expectEstimateInView(110);
        picture("civil_affairs_long_" + std::to_string(size.width()) + "_" + tag);
        scroll->verticalScrollBar()->setValue(0);
        h.advance(300);
        click(QStringLiteral("civilCityTile_1"));
        for (int i = 0; i < 5; ++i) h.advance(300);
        EXPECT_EQ(scroll->verticalScrollBar()->value(), 0) << "the list keeps its place";
        expectEstimateInView(1);
        EXPECT_TRUE(seenWhole(child<QWidget>(QStringLiteral("civilAffairsConfirm"))));
    });
}

TEST_F(CivilAffairsDialogTest, TextsInEveryLocaleFitAndArePictured) {
    inEachWindowAndLocale({QSize(800, 600), QSize(1280, 800), QSize(1920, 1080)}, [&](QSize, const std::string& tag) {
        // The last tile of the list, then the first: each tap shows its estimate whole, the tapped tile with
        // it, without the player scrolling.
        click(QStringLiteral("civilCityTile_5"));
        expectNothingClipped();
        expectEstimateInView(5);
        click(QStringLiteral("civilCityTile_1"));
        expectNothingClipped();
        expectEstimateInView(1);
        // The width stays 520 at every window size and in every locale tried.
        EXPECT_EQ(top()->width(), 520);
        if (LocaleSettings::currentLocale() == AppLocale::en) {
            // The English title keeps the officer's stored name, 曹操.
            EXPECT_EQ(child<QLabel>(QStringLiteral("civilAffairsTitle"))->text(),
                      QString::fromUtf8("Dispatch 曹操 for Civil Affairs"));
            EXPECT_EQ(child<QLabel>(QStringLiteral("civilEstimateCost"))->text(),
                      QStringLiteral("Monthly Cost: 188 gold"));
        }
        picture("civil_affairs_" + tag);
    });
    // In a window only 420 high the dialog still fits, and the estimate must be seen whole though
    // the tapped tile need not be.
    resizeWindow(800, 420);
    auto low = CivilAffairsDialog::show(page, officer, 1, game, [](int) {});
    h.advance(300);
    click(QStringLiteral("civilCityTile_0"));
    EXPECT_LE(top()->height(), 420);
    expectEstimateInView(0, false);
    picture("civil_affairs_low_window_en");
    tapOutside();
    // Faction 4, holding no city, gives the empty state for the last picture.
    auto empty = CivilAffairsDialog::show(page, officer, 4, game, [](int) {});
    h.advance(300);
    picture("civil_affairs_empty_en");
}

}  // namespace
