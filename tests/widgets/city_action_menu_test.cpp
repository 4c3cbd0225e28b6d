// The city action menu on a real window over the fixture pack: which commands it offers and why the capital
// may not move, the relocation confirmation and its answers, the callbacks after the menu has closed, the
// game state after a confirmed move, a move refused because the city fell meanwhile, and pictures.
#include "widgets/city_dialogs_fixture.hpp"
#include "widgets/dialogs/city_action_menu.hpp"
#include "widgets/quick_message_overlay.hpp"

using namespace th;
using namespace th::test;

namespace {

// Builds on CityDialogsTest. `calls` records each callback's name in order, so tests can see which
// command ran, or that none did.
class CityActionMenuTest : public CityDialogsTest {
protected:
    // The player is always faction kCao. Each of the four callbacks only appends its name to
    // `calls`.
    CityActionMenuRequest request(int cityIdx) {
        CityActionMenuRequest r;
        r.city = city(cityIdx);
        r.cityState = cityState(cityIdx);
        r.gameState = state;
        r.playerFaction = faction(kCao);
        r.onLocate = [this] { calls.push_back("locate"); };
        r.onRelocateCapital = [this] { calls.push_back("relocate"); };
        r.onCivilAppointment = [this] { calls.push_back("appoint"); };
        r.onDismissCivilOfficer = [this] { calls.push_back("dismiss"); };
        return r;
    }
    // The task ends when the menu closes. The harness is advanced 300 ms before returning, so the
    // tests look for the menu's children only after that.
    async::Task<void> open(int cityIdx) {
        auto task = CityActionMenuDialog::show(page, request(cityIdx));
        h.advance(300);
        return task;
    }
    // Reads the label's "fullText" property rather than its shown text. A missing label yields
    // "<no name>", so the comparison fails with a readable value.
    QString subtitle(const QString& entry) {
        auto* l = child<QLabel>(entry + "Subtitle");
        return l ? l->property("fullText").toString() : QStringLiteral("<no %1>").arg(entry);
    }
    // Calls the static check directly, with no dialog; "allowed" stands for a pass, otherwise the
    // reason text is returned.
    std::string check(int cityIdx) {
        const auto c = CityActionMenuDialog::canRelocateCapital(city(cityIdx), cityState(cityIdx), faction(kCao), *state);
        return c.allowed ? "allowed" : c.reason;
    }
    // Changes a copy of the city state and writes it back with insert_or_assign.
    void setProductivity(int cityIdx, int value) {
        CityState cs = cityState(cityIdx);
        cs.productivity = value;
        state->cityStates.insert_or_assign(cityIdx, cs);
    }

    std::vector<std::string> calls;
};

// The refusals come in the order: already capital, battlefield, lower scale, lower productivity.
// For productivity, 2399 against the capital's 2400 is refused, while an equal 2400 passes.
TEST_F(CityActionMenuTest, RelocationCheckAppliesItsTestsInOrder) {
    LocaleSettings::setLocale(AppLocale::en);
    // 许昌 is 曹操's capital: a large city (type 2) with productivity 2400.
    ASSERT_EQ(cityState(kXuchang).productivity, 2400);
    EXPECT_EQ(check(kXuchang), "This city is already the capital");
    EXPECT_EQ(check(kHulao), "Battlefields cannot be capital");
    EXPECT_EQ(check(kYe), "City scale is lower than current capital (Large)") << "the type in the player's language";
    setProductivity(kLuoyang, 2399);
    EXPECT_EQ(check(kLuoyang), "Productivity is lower than current capital (2400)");
    setProductivity(kLuoyang, 2400);
    EXPECT_EQ(check(kLuoyang), "allowed") << "equal type and productivity pass";

    // A capital of type 3 or 4 skips the type test; productivity decides.
    state->cities.at(kXuchang).cityType = 4;
    setProductivity(kXiaopei, 2400);
    EXPECT_EQ(check(kXiaopei), "allowed");
    setProductivity(kXiaopei, 100);
    EXPECT_EQ(check(kXiaopei), "Productivity is lower than current capital (2400)");

    // A capital that cannot be resolved lets every other city become the capital, a pass included.
    for (const std::string capital : {"", "巨鹿"}) {
        Faction f = faction(kCao);
        f.capital = capital;
        state->updateFaction(f);
        EXPECT_EQ(check(kHulao), "allowed") << "capital '" << capital << "'";
    }
    // Restores the capital name and its type 2, so the scale test applies again and its reason
    // shows in Japanese.
    LocaleSettings::setLocale(AppLocale::ja);
    Faction f = faction(kCao);
    f.capital = "许昌";
    state->updateFaction(f);
    state->cities.at(kXuchang).cityType = 2;
    EXPECT_EQ(check(kYe), "城規模が現在の首都（大都市）より低い");
}

// Both civil officers in Luoyang are named in the Dismiss subtitle, and no Appoint entry exists.
// Clicking Dismiss closes the menu and runs only its callback.
TEST_F(CityActionMenuTest, CivilEntryDependsOnNamedCivilOfficers) {
    place(1, kCao, kLuoyang, OfficerTaskStatus::civilAffairs);
    place(4, kLiu, kLuoyang, OfficerTaskStatus::civilAffairs);  // any faction's civil officer counts
    LocaleSettings::setLocale(AppLocale::en);
    auto two = open(kLuoyang);
    EXPECT_EQ(subtitle("cityMenuDismiss"), QString::fromUtf8("Dismiss: 曹操, 關羽"));
    EXPECT_EQ(child<QWidget>("cityMenuAppoint"), nullptr);
    click("cityMenuDismiss");
    EXPECT_TRUE(two.isDone());
    EXPECT_EQ(calls, std::vector<std::string>{"dismiss"});

    // The only civil officer has no record: the appointment is offered.
    place(1, kCao, kLuoyang);
    place(4, kLiu, kLuoyang);
    place(99, kCao, kLuoyang, OfficerTaskStatus::civilAffairs);
    ASSERT_FALSE(state->officers.contains(99));
    auto none = open(kLuoyang);
    EXPECT_EQ(child<QWidget>("cityMenuDismiss"), nullptr);
    click("cityMenuAppoint");
    EXPECT_TRUE(none.isDone());
    // `calls` keeps growing across both menus, so it now holds both commands.
    EXPECT_EQ(calls, (std::vector<std::string>{"dismiss", "appoint"}));
}

TEST_F(CityActionMenuTest, TheCurrentCapitalCannotMoveAndLocateClosesFirst) {
    // The current capital shows a badge, and its Relocate row is disabled with the reason as
    // subtitle.
    auto task = open(kXuchang);
    EXPECT_NE(child<QWidget>("cityActionMenuCapitalBadge"), nullptr);
    EXPECT_EQ(subtitle("cityMenuRelocate"), QString::fromUtf8("当前城池已是首都"));
    EXPECT_FALSE(child<QWidget>("cityMenuRelocate")->isEnabled());
    click("cityMenuRelocate");
    // Depth 2 is the page plus the menu; after the menu closes, depth is 1.
    EXPECT_EQ(nav->depth(), 2) << "a refused relocation opens nothing";
    EXPECT_TRUE(calls.empty());
    tapOutside();
    EXPECT_TRUE(task.isDone());
    EXPECT_TRUE(calls.empty()) << "a tap outside runs no command";

    bool closedBeforeTheCallback = false;
    auto req = request(kXuchang);
    // Records the navigator depth at the moment of the callback; 1 proves the menu closed before
    // onLocate ran.
    req.onLocate = [&] {
        calls.push_back("locate");
        closedBeforeTheCallback = nav->depth() == 1;
    };
    auto located = CityActionMenuDialog::show(page, req);
    h.advance(300);
    click("cityMenuLocate");
    EXPECT_TRUE(located.isDone());
    EXPECT_EQ(calls, std::vector<std::string>{"locate"});
    EXPECT_TRUE(closedBeforeTheCallback);
}

TEST_F(CityActionMenuTest, RelocationAsksAndOnlyYesMovesTheCapital) {
    // 2500 is above the capital's 2400, so relocating to Luoyang is allowed.
    setProductivity(kLuoyang, 2500);
    place(1, kCao, kXuchang);  // a standby officer of the old capital moves along
    auto task = open(kLuoyang);
    EXPECT_EQ(subtitle("cityMenuRelocate"), QString::fromUtf8("将首都迁移到该城池"));
    // Each of the three ways to decline leaves the confirmation and shows the menu again, without
    // running any callback.
    for (const char* no : {"relocateConfirmCancel", "relocateConfirmClose", "outside"}) {
        SCOPED_TRACE(no);
        click("cityMenuRelocate");
        ASSERT_EQ(top()->objectName(), "relocateConfirm");
        // The menu is still in the navigator, only hidden while the confirmation is up.
        auto* menu = nav->findChild<QWidget*>("cityActionMenu");
        ASSERT_NE(menu, nullptr);
        EXPECT_FALSE(menu->isVisible()) << "no frame of the menu stands around the confirmation";
        EXPECT_EQ(text("relocateConfirmFrom"), QString::fromUtf8("许昌"));
        EXPECT_EQ(text("relocateConfirmTo"), QString::fromUtf8("洛阳"));
        if (std::string(no) == "outside") tapOutside();
        else click(no);
        ASSERT_EQ(nav->depth(), 2);
        EXPECT_EQ(top()->objectName(), "cityActionMenu") << "the menu stays open";
        EXPECT_TRUE(top()->isVisible()) << "and shows again";
        EXPECT_TRUE(calls.empty());
    }
    // Counted before the move, to compare with the officersMoved that relocateCapital reports.
    int waiting = 0;  // the faction's standby officers in the old capital
    for (const auto& [id, s] : state->officerStates)
        waiting += s.factionId == kCao && s.employmentStatus == OfficerEmploymentStatus::employed &&
                   s.taskStatus == OfficerTaskStatus::standby && s.cityIdx == kXuchang;
    click("cityMenuRelocate");
    click("relocateConfirmConfirm");
    EXPECT_TRUE(task.isDone());
    EXPECT_EQ(nav->depth(), 1);
    ASSERT_EQ(calls, std::vector<std::string>{"relocate"});

    // What the main map screen does with the callback.
    const auto moved = state->relocateCapital(kCao, kLuoyang);
    EXPECT_TRUE(moved.succeeded);
    EXPECT_EQ(moved.officersMoved, waiting);
    EXPECT_EQ(faction(kCao).capital, "洛阳");
    EXPECT_EQ(state->officerStates.at(1).cityIdx, kLuoyang);
}

TEST_F(CityActionMenuTest, RelocationIsCheckedAgainWhenConfirmed) {
    setProductivity(kLuoyang, 2500);
    auto task = open(kLuoyang);
    click("cityMenuRelocate");
    // While the confirmation is open the city falls to 袁绍.
    CityState lost = cityState(kLuoyang);
    lost.factionId = kYuan;
    state->cityStates.insert_or_assign(kLuoyang, lost);
    click("relocateConfirmConfirm");
    EXPECT_TRUE(task.isDone());
    EXPECT_TRUE(calls.empty()) << "no capital move into a lost city";
    EXPECT_EQ(faction(kCao).capital, "许昌");
    ASSERT_TRUE(QuickMessageOverlay::isShowing());

    // Productivity dropped meanwhile: the menu stays and says why.
    state->cityStates.insert_or_assign(kLuoyang, cityState(kLuoyang).copyWith({.factionId = kCao}));
    auto again = open(kLuoyang);
    click("cityMenuRelocate");
    setProductivity(kLuoyang, 100);
    click("relocateConfirmConfirm");
    EXPECT_FALSE(again.isDone());
    EXPECT_EQ(subtitle("cityMenuRelocate"), QString::fromUtf8("生产力低于当前首都（2400）"));
    EXPECT_TRUE(calls.empty());
    // Closes the menu that stayed open.
    tapOutside();
}

TEST_F(CityActionMenuTest, ADisabledRowsReasonIsReadWhole) {
    // Kept alive for the whole test, so every menu is laid out with the locale's fonts.
    const auto fonts = h.localeFonts();  // the locale's fonts, as the program applies them
    setProductivity(kLuoyang, 1800);
    // Every locale at two window sizes. At 1800 the relocation is refused, so each reason mentions
    // the capital's 2400.
    for (const auto& [w, hgt] : std::vector<std::pair<int, int>>{{800, 600}, {1920, 1080}}) {
        resizeWindow(w, hgt);
        for (AppLocale l : kAllLocales) {
            SCOPED_TRACE(std::string(localeTag(l)) + " " + std::to_string(w));
            LocaleSettings::setLocale(l);
            auto task = open(kLuoyang);
            auto* reason = child<QLabel>("cityMenuRelocateSubtitle");
            ASSERT_NE(reason, nullptr);
            EXPECT_EQ(reason->text(), reason->property("fullText").toString()) << "nothing cut away";
            EXPECT_TRUE(reason->text().contains(QStringLiteral("2400")));
            // Every line of it lies inside the label and the label inside the menu.
            EXPECT_GE(reason->height(), reason->heightForWidth(reason->width()));
            const QRect r(reason->mapTo(top(), QPoint(0, 0)), reason->size());
            EXPECT_TRUE(top()->rect().contains(r));
            shoot("city_action_menu_reason_" + std::string(localeTag(l)) + "_" + std::to_string(w));
            tapOutside();
        }
    }
}

TEST_F(CityActionMenuTest, WidthFollowsTheScreen) {
    // The width is not proportional to the screen: a 200-wide screen still gets 270, and a
    // 1000-wide one only 340.
    for (const auto& [screen, expected] : std::vector<std::pair<int, int>>{{200, 270}, {350, 297}, {1000, 340}}) {
        resizeWindow(screen, 600);
        auto task = open(kLuoyang);
        EXPECT_EQ(top()->width(), expected) << screen;
        tapOutside();
    }
}

// Two civil officers so that the Dismiss entry appears in the pictures. Each locale takes three
// pictures: the capital, Luoyang refused, and Luoyang's confirmation at 2500.
TEST_F(CityActionMenuTest, Pictures) {
    const auto fonts = h.localeFonts();  // the locale's fonts, as the program applies them
    place(1, kCao, kLuoyang, OfficerTaskStatus::civilAffairs);
    place(4, kCao, kLuoyang, OfficerTaskStatus::civilAffairs);
    for (AppLocale l : kAllLocales) {
        LocaleSettings::setLocale(l);
        auto capital = open(kXuchang);
        shoot(std::string("city_action_menu_capital_") + localeTag(l));
        tapOutside();
        auto other = open(kLuoyang);
        shoot(std::string("city_action_menu_refused_") + localeTag(l));
        tapOutside();
        setProductivity(kLuoyang, 2500);
        auto allowed = open(kLuoyang);
        click("cityMenuRelocate");
        shoot(std::string("city_action_menu_relocate_") + localeTag(l));
        click("relocateConfirmCancel");
        tapOutside();
        // Brings Luoyang back to 1800, so the next locale's second picture shows a refusal again.
        setProductivity(kLuoyang, 1800);
    }
}

}  // namespace
