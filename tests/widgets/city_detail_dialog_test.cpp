// The city detail dialog on a real window over the fixture pack's first chapter: the garrison it lists and
// how, its figures and badges, where a tap on a card leads, how it closes, and pictures in four locales.
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include "services/game_time_service.hpp"
#include "widgets/city_dialogs_fixture.hpp"
#include "widgets/dialogs/city_detail_dialog.hpp"
#include "widgets/dialogs/troop_text.hpp"

using namespace th;
using namespace th::test;

namespace {

// Adds three helpers to the city fixture: a request builder whose callbacks only record what
// reached them, a way to open the dialog and let it appear, and a reader of the garrison cards'
// order.
class CityDetailDialogTest : public CityDialogsTest {
protected:
    void SetUp() override {
        CityDialogsTest::SetUp();
        // Every officer state is put out of play and every city's list emptied, so a garrison
        // holds only the officers a test arms or places itself.
        clearOfficers();
    }
    // Builds a request from the game as it stands at the call. The callbacks append to marchOrders
    // and returns, or count refreshes, so a test sees which actions the dialog passed on.
    CityDetailRequest request(int cityIdx) {
        CityDetailRequest r;
        r.city = city(cityIdx);
        r.cityState = cityState(cityIdx);
        // An unowned city gets no owner, which drops the owner chip and the faction test of the
        // garrison.
        if (r.cityState.factionId) r.owner = faction(*r.cityState.factionId);
        r.gameState = state;
        r.onMarchOrder = [this](const Officer& o, const OfficerState&) { marchOrders.push_back(o.id); };
        r.onReturnToCapital = [this](const Officer& o, const OfficerState&) { returns.push_back(o.id); };
        r.onRefresh = [this] { ++refreshes; };
        return r;
    }
    // The task stays open while the dialog is shown. Advancing by 300 first lets the dialog reach
    // the navigator, so the caller can look up its widgets at once.
    async::Task<void> open(int cityIdx) {
        auto task = CityDetailDialog::show(page, request(cityIdx));
        h.advance(300);
        return task;
    }
    std::vector<int> cardOrder() {
        std::vector<int> ids;
        for (auto* w : top()->findChildren<QFrame*>()) {
            if (!w->objectName().startsWith("garrisonCard_")) continue;
            // mid(13) skips the 13 characters of "garrisonCard_", so "garrisonCard_4" yields 4.
            // Ids come in findChildren's order, which the tests compare as the cards' order.
            ids.push_back(w->objectName().mid(13).toInt());
        }
        return ids;
    }

    std::vector<int> marchOrders;
    std::vector<int> returns;
    int refreshes = 0;
};

// Below 1000 the count prints as is; from 1000 on it shows thousands with one decimal. The halves
// 1250 and 2250 round up to 1.3K and 2.3K, 1450 gives 1.4K, and 99950 becomes 100.0K without a
// larger unit.
TEST(TroopText, ThousandsWithOneDecimalAndExactTiesUp) {
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "0"},       {999, "999"},       {1000, "1.0K"},  {1250, "1.3K"},  {1450, "1.4K"},
        {6000, "6.0K"}, {12000, "12.0K"},   {12345, "12.3K"}, {99950, "100.0K"}, {2250, "2.3K"},
    };
    for (const auto& [n, text] : cases) EXPECT_EQ(formatTroops(n), text) << n;
}

// The garrison keeps officers who have an army, serve the owner, stand in the city and have a
// record, whatever the city's list says. Command 95 puts 4 first, and 3 stays before 5 at 80 each,
// so equal command keeps the listing order.
TEST_F(CityDetailDialogTest, GarrisonKeepsArmedOfficersOfTheOwnerHighestCommandFirst) {
    state->officers.at(3).command = 80;  // listed first
    state->officers.at(4).command = 95;
    state->officers.at(5).command = 80;
    for (int id : {3, 4, 5}) arm(id, kCao, kXuchang);
    place(6, kCao, kXuchang);  // no army
    arm(7, kYuan, kXuchang);   // another faction than the owner
    arm(8, kCao, kLuoyang);    // stands elsewhere
    CityState cs = cityState(kXuchang);
    // 8, 6 and 99 go into the list directly, so it is the filter, not the list, that has to drop
    // each of them.
    cs.officers.push_back(8);
    cs.officers.push_back(6);
    cs.officers.push_back(99);  // no record at all
    state->cityStates.insert_or_assign(kXuchang, cs);

    std::vector<int> ids;
    for (const auto& e : CityDetailDialog::garrisonOfficers(city(kXuchang), cs, *state)) ids.push_back(e.officer.id);
    EXPECT_EQ(ids, (std::vector<int>{4, 3, 5}));

    // An unowned city applies no faction test.
    arm(7, kYuan, kXiapi);
    // Listed as 7 then 1, the two come back in another order, sorted as above with both factions
    // kept.
    arm(1, kCao, kXiapi);
    ids.clear();
    for (const auto& e : CityDetailDialog::garrisonOfficers(city(kXiapi), cityState(kXiapi), *state))
        ids.push_back(e.officer.id);
    EXPECT_EQ(ids, (std::vector<int>{1, 7}));
}

TEST_F(CityDetailDialogTest, ShowsFiguresBadgesAndTheGarrisonSum) {
    // Six formations of 1000 give 6000 troops, shown as "6.0K" on a card. The two recorded
    // officers make the badge's 12000, "12.0K", and officer 99 adds neither a card nor a head.
    arm(1, kCao, kXuchang, 1000, 99);
    arm(99, kCao, kXuchang);  // an id without an officer record is left out
    arm(4, kCao, kXuchang, 1000, 150);
    auto task = open(kXuchang);
    ASSERT_EQ(nav->depth(), 2);
    const CityState cs = cityState(kXuchang);
    EXPECT_EQ(text("cityDetailFigureTroopsValue"), QString::number(cs.troops));
    EXPECT_EQ(text("cityDetailFigureProductivityValue"), QString::number(cs.productivity));
    EXPECT_EQ(text("cityDetailFigureGrowthValue"), QString::number(cs.riseRate));
    EXPECT_EQ(text("cityDetailFigureDisasterValue"), QString::number(cs.disasterRate));
    EXPECT_NE(child<QWidget>("cityDetailCapitalBadge"), nullptr);
    EXPECT_EQ(text("cityDetailGarrisonBadge"), QString::fromUtf8("2人 • 12.0K兵"));
    EXPECT_EQ(cardOrder(), (std::vector<int>{1, 4}));
    EXPECT_EQ(child<QWidget>("cityDetailGarrisonRow"), nullptr) << "up to three cards are full width";

    // The open dialog takes up the new locale's texts once the harness settles, without being
    // reopened.
    LocaleSettings::setLocale(AppLocale::en);
    h.settle();
    EXPECT_EQ(text("cityDetailGarrisonBadge"), QString::fromUtf8("2 officers • 12.0K troops"));
    EXPECT_EQ(text("cityDetailOwnerChip"), QString::fromUtf8("曹操")) << "the owner's name for the locale";
    EXPECT_EQ(text("cityDetailType"), QStringLiteral("Large")) << "the type label in the player's language";
    EXPECT_EQ(text("cityDetailCapitalText"), QStringLiteral("Capital"));
    auto* card = child<QWidget>("garrisonCard_1");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->findChild<QLabel*>("garrisonMorale")->text(), QStringLiteral("Morale 99"));
    EXPECT_EQ(card->findChild<QLabel*>("garrisonTroops")->text(), QStringLiteral("6.0K"));
    click("cityDetailClose");
    EXPECT_TRUE(task.isDone());
}

// Morale bands are 0 to 99, 100 to 149 and 150 up, each checked at both ends. The low band is
// redder than green, the high one greener than red.
TEST(CityDetailColours, MoraleAndFallbackIconBands) {
    EXPECT_EQ(CityDetailDialog::moraleColor(99), CityDetailDialog::moraleColor(0));
    EXPECT_EQ(CityDetailDialog::moraleColor(100), CityDetailDialog::moraleColor(149));
    EXPECT_EQ(CityDetailDialog::moraleColor(150), CityDetailDialog::moraleColor(200));
    EXPECT_NE(CityDetailDialog::moraleColor(99), CityDetailDialog::moraleColor(100));
    EXPECT_NE(CityDetailDialog::moraleColor(149), CityDetailDialog::moraleColor(150));
    EXPECT_GT(CityDetailDialog::moraleColor(99).red(), CityDetailDialog::moraleColor(99).green());
    EXPECT_GT(CityDetailDialog::moraleColor(150).green(), CityDetailDialog::moraleColor(150).red());

    // Type 3 is white whatever the owner. Other types take the owner's colour at about 60%
    // opacity, or a fixed colour when there is no owner.
    Faction owner;
    owner.color = 0xFF1976D2;
    EXPECT_EQ(CityDetailDialog::typeColor(3, owner), QColor(Qt::white));
    EXPECT_EQ(CityDetailDialog::typeColor(1, std::nullopt), QColor::fromRgba(0xFFBCA58A));
    const QColor tinted = CityDetailDialog::typeColor(1, owner);
    EXPECT_EQ(tinted.rgb(), QColor::fromRgba(0xFF1976D2).rgb());
    EXPECT_NEAR(tinted.alphaF(), 0.6, 0.01);
}

TEST_F(CityDetailDialogTest, EmptyGarrisonShowsTheNoticeAndAnEnemyCapitalItsBadge) {
    // Officer 6 is on 邺城's list but has no army, so the empty notice replaces the garrison title.
    place(6, kYuan, kYe);  // standing there without an army
    CityState ye = cityState(kYe);
    ye.officers = {6};
    state->cityStates.insert_or_assign(kYe, ye);
    auto task = open(kYe);
    EXPECT_NE(child<QWidget>("cityDetailNoGarrison"), nullptr);
    EXPECT_EQ(child<QWidget>("cityDetailGarrisonTitle"), nullptr);
    EXPECT_NE(child<QWidget>("cityDetailCapitalBadge"), nullptr) << "袁绍's capital";
    tapOutside();
    EXPECT_TRUE(task.isDone());
    EXPECT_EQ(nav->depth(), 1);

    // 下邳 has no owner and, after SetUp, nobody in it, so it shows neither a capital badge nor an
    // owner chip.
    auto unowned = open(kXiapi);
    EXPECT_EQ(child<QWidget>("cityDetailCapitalBadge"), nullptr);
    EXPECT_EQ(child<QWidget>("cityDetailOwnerChip"), nullptr);
    tapOutside();
}

TEST_F(CityDetailDialogTest, FourEntriesMakeAStripThatScrollsSideways) {
    // Four cards are one more than the full-width layout takes, so they go into a sideways strip
    // 100 high with cards 140 wide.
    for (int id : {1, 3, 4, 5}) arm(id, kCao, kXuchang);
    auto task = open(kXuchang);
    auto* strip = child<QScrollArea>("cityDetailGarrisonRow");
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->height(), 100);
    EXPECT_EQ(cardOrder().size(), 4u);
    EXPECT_EQ(child<QWidget>("garrisonCard_3")->width(), 140);
    auto* bar = strip->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "four cards of 140 do not fit";
    EXPECT_EQ(bar->value(), 0);
    const QPointF at(strip->width() / 2.0, 50);
    // A delta of (0, -120) is one notch down. The strip turns it into a move of 120 to the right,
    // or to its maximum if that is less.
    QWheelEvent down(at, strip->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(strip->viewport(), &down);
    EXPECT_EQ(bar->value(), std::min(120, bar->maximum())) << "a wheel turn down moves the row to the right";
    for (int i = 0; i < 20; ++i) {
        QWheelEvent more(at, strip->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(strip->viewport(), &more);
    }
    EXPECT_EQ(bar->value(), bar->maximum()) << "clamped at the end of the row";
    tapOutside();
}

TEST_F(CityDetailDialogTest, OwnOfficerOpensTheMenuWhoseMarchOrderClosesTheDialogFirst) {
    // Officer 1 serves the owner, so a tap on its card opens the officer menu through the
    // installed dialogs, which record how it was opened.
    arm(1, kCao, kXuchang);
    auto task = open(kXuchang);
    click("garrisonCard_1");
    ASSERT_EQ(dialogs->menus.size(), 1u);
    EXPECT_EQ(dialogs->menus[0].playerFaction.id, kCao) << "the city's owner is the menu's faction";
    EXPECT_EQ(dialogs->menus[0].officer.id, 1);
    auto callbacks = dialogs->menus[0].callbacks;
    EXPECT_FALSE(callbacks.onCloseSidePanel);
    EXPECT_FALSE(callbacks.onCenterOnPosition);
    EXPECT_FALSE(callbacks.onCenterOnOfficer);

    // The return to the capital and a refresh leave the dialog open; it shows the garrison as it is now.
    state->updateOfficerState(state->officerStates.at(1).copyWith({.cityIdx = kLuoyang}));
    callbacks.onReturnToCapital(state->officers.at(1), state->officerStates.at(1));
    callbacks.onRefresh();
    h.advance(300);
    EXPECT_EQ(returns, std::vector<int>{1});
    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(task.isDone());
    EXPECT_NE(child<QWidget>("cityDetailNoGarrison"), nullptr) << "曹操 has left 许昌";

    callbacks.onMarchOrder(state->officers.at(1), state->officerStates.at(1));
    h.advance(300);
    EXPECT_TRUE(task.isDone()) << "the march order closes the city detail";
    EXPECT_EQ(nav->depth(), 1);
    EXPECT_EQ(marchOrders, std::vector<int>{1});
}

TEST_F(CityDetailDialogTest, OtherOfficersAndOwnOfficersInUnownedCitiesOpenTheDetailsWithoutAPauseOfTheirOwn) {
    auto clock = std::make_shared<GameTimeService>(GameDate{std::chrono::year{196} / 9 / 1});
    struct Case {
        const char* name;
        int officer, faction, city;
    };
    // Both cases share one set-up, so officer 6 stays armed in 邺城 during the second; each case
    // looks only at its own city.
    for (const Case& c : {Case{"an enemy officer", 6, kYuan, kYe}, Case{"an own officer, unowned city", 1, kCao, kXiapi}}) {
        SCOPED_TRACE(c.name);
        arm(c.officer, c.faction, c.city);
        CityDetailRequest r = request(c.city);
        r.timeService = clock;
        auto detail = CityDetailDialog::show(page, r);
        h.advance(300);
        // An enemy officer, or an own one in a city without an owner, gets no menu. The tap opens
        // the dialog's own details, 360 wide, instead of the menu or the game dialogs' details.
        click(QStringLiteral("garrisonCard_%1").arg(c.officer));
        ASSERT_EQ(top()->objectName(), "officerDetailsDialog");
        EXPECT_EQ(text("officerDetailsName").toStdString(), state->officers.at(c.officer).name);
        EXPECT_EQ(top()->width(), 360) << "the city detail's copy of the details";
        EXPECT_TRUE(dialogs->menus.empty());
        EXPECT_TRUE(dialogs->detailsFor.empty()) << "not the map's route, which pauses the game";
        EXPECT_FALSE(clock->isPaused());
        tapOutside();
        EXPECT_FALSE(detail.isDone()) << "the city detail stays open underneath";
        tapOutside();
        EXPECT_EQ(nav->depth(), 1);
        EXPECT_FALSE(clock->isPaused());
    }
}

TEST_F(CityDetailDialogTest, WidthFollowsTheScreen) {
    // A 300 window gives the dialog all 300, 400 gives 340 and 1000 stops at 380, each time
    // centred within a pixel.
    for (const auto& [screen, expected] : std::vector<std::pair<int, int>>{{300, 300}, {400, 340}, {1000, 380}}) {
        resizeWindow(screen, 700);
        auto task = open(kXuchang);
        EXPECT_EQ(top()->width(), expected) << screen;
        EXPECT_NEAR(top()->geometry().center().x(), nav->width() / 2, 1) << "centred at " << screen;
        tapOutside();
    }
}

TEST_F(CityDetailDialogTest, Pictures) {
    const auto fonts = h.localeFonts();  // the locale's fonts, as the program applies them
    state->officers.at(4).command = 95;
    arm(1, kCao, kXuchang, 1000, 180);
    // Six formations of 2083 make 12498, "12.5K". With officer 1's 6000 the badge sums 18498,
    // "18.5K", and command 95 puts officer 4 first.
    arm(4, kCao, kXuchang, 2083, 120);
    arm(99, kCao, kXuchang);
    for (AppLocale l : kAllLocales) {
        LocaleSettings::setLocale(l);
        auto task = open(kXuchang);
        shoot(std::string("city_detail_") + localeTag(l));
        tapOutside();
    }
    // Two more officers of 1800 troops and morale 60 bring the garrison to four, so the strip
    // shows.
    for (int id : {3, 5}) arm(id, kCao, kXuchang, 300, 60);
    LocaleSettings::setLocale(AppLocale::en);
    auto strip = open(kXuchang);
    shoot("city_detail_strip_en");
    tapOutside();
    auto empty = open(kXiapi);
    shoot("city_detail_empty_en");
    tapOutside();
}

}  // namespace
