// The march confirmation on a real window: road length and days, the route text, the buttons offered
// for each kind of order and the answer each gives, that a tap outside does not close it, and pictures.
#include <cmath>

#include "services/path_finding_service.hpp"
#include "widgets/city_dialogs_fixture.hpp"
#include "widgets/dialogs/march_confirmation_dialog.hpp"

using namespace th;
using namespace th::test;

namespace {

class MarchConfirmationDialogTest : public CityDialogsTest {
protected:
    void SetUp() override {
        CityDialogsTest::SetUp();
        auto roads = DataService::loadRoads();
        // loadRoads answers through the event loop. Running the loop until idle makes
        // roads.result() available before the path finding service is built from it.
        h.loop->runUntilIdle();
        std::vector<City> all;
        for (const auto& [idx, c] : state->cities) all.push_back(c);
        paths = std::make_shared<PathFindingService>(all, state, roads.result());
    }
    MarchConfirmationRequest request(int from, int to) {
        MarchConfirmationRequest r;
        r.officer = state->officers.at(1);
        r.fromCity = city(from);
        r.toCity = city(to);
        // When findPath finds no path the request gets an empty route instead of failing.
        r.route = paths->findPath(kCao, from, to).value_or(std::vector<int>{});
        r.pathFinding = paths;
        r.marchingFactionId = kCao;
        for (const auto& [idx, c] : state->cities) r.cities.push_back(c);
        r.targetFactionId = cityState(to).factionId;
        r.playerFactionId = kCao;
        return r;
    }
    /// The object names of the buttons, in layout order.
    std::vector<std::string> buttons() {
        std::vector<std::string> names;
        for (auto* b : top()->findChildren<QPushButton*>()) names.push_back(b->objectName().toStdString());
        return names;
    }

    std::shared_ptr<PathFindingService> paths;
};

TEST_F(MarchConfirmationDialogTest, LengthAndDaysFromTheRoadDistance) {
    struct Case {
        std::size_t routeCities;
        double distance;
        const char* zhCn;
        const char* en;
        int days;
    };
    // Days are the distance over 300, rounded up: 601/300 ≈ 2.003 gives 3, exactly 600 gives 2,
    // and 1234.5/300 ≈ 4.1 gives 5. The length text shows a tenth of the distance with one
    // decimal, so 1234.5 reads 123.5 km. With no distance the text counts the route's cities
    // instead, and days become 1 for three cities and 0 for one.
    const std::vector<Case> cases = {
        // The map's pace is 300 pixels a game day.
        {3, 601.0, "60.1 公里", "60.1 km", 3},
        {3, 600.0, "60.0 公里", "60.0 km", 2},
        {3, 401.0, "40.1 公里", "40.1 km", 2},
        {2, 150.0, "15.0 公里", "15.0 km", 1},
        {2, 1234.5, "123.5 公里", "123.5 km", 5},
        {3, 0.0, "3 个城池节点", "3 city nodes", 1},  // no drawn road line
        {1, 0.0, "1 个城池节点", "1 city nodes", 0},  // origin and target the same city
    };
    for (const auto& c : cases) {
        MarchConfirmationRequest r;
        // The route holds only copies of city 0; the cases vary only its length.
        r.route.assign(c.routeCities, 0);
        LocaleSettings::setLocale(AppLocale::zhCn);
        EXPECT_EQ(MarchConfirmationDialog::pathLengthText(r, c.distance), c.zhCn);
        LocaleSettings::setLocale(AppLocale::en);
        EXPECT_EQ(MarchConfirmationDialog::pathLengthText(r, c.distance), c.en);
        EXPECT_EQ(MarchConfirmationDialog::estimatedDays(r, c.distance), c.days) << c.distance;
    }
    MarchConfirmationRequest r;
    r.route = {0, 1, 2};
    LocaleSettings::setLocale(AppLocale::ja);
    // Japanese uses the same km unit as English, and traditional Chinese uses the same unit word
    // as simplified.
    EXPECT_EQ(MarchConfirmationDialog::pathLengthText(r, 401.0), "40.1 km");
    LocaleSettings::setLocale(AppLocale::zhTw);
    EXPECT_EQ(MarchConfirmationDialog::pathLengthText(r, 401.0), "40.1 公里");
    // A default request has an empty route and gets 0 days.
    EXPECT_EQ(MarchConfirmationDialog::estimatedDays(MarchConfirmationRequest{}, 0), 0) << "an empty route";
}

TEST_F(MarchConfirmationDialogTest, DistanceIsTheLengthOfTheDrawnRoadLine) {
    auto r = request(kXuchang, kHulao);
    ASSERT_EQ(r.route, (std::vector<int>{kXuchang, kLuoyang, kHulao}));
    const auto line = paths->getDetailedPath(kCao, kXuchang, kHulao);
    // At least two points are needed to form one segment.
    ASSERT_TRUE(line && line->size() >= 2);
    double expected = 0;
    // The expected distance sums the straight-line length of each segment between consecutive
    // points of the detailed path.
    for (std::size_t i = 1; i < line->size(); ++i)
        expected += std::hypot((*line)[i].x - (*line)[i - 1].x, (*line)[i].y - (*line)[i - 1].y);
    EXPECT_DOUBLE_EQ(MarchConfirmationDialog::totalDistance(r), expected);

    // Without a road line the route counts its cities.
    auto noLine = r;
    // Without a path finding service, or with a single-city route, the distance is 0. That leads
    // to the city-count text shown in the first test.
    noLine.pathFinding = nullptr;
    EXPECT_EQ(MarchConfirmationDialog::totalDistance(noLine), 0.0);
    auto single = request(kXuchang, kXuchang);
    single.route = {kXuchang};
    EXPECT_EQ(MarchConfirmationDialog::totalDistance(single), 0.0);

    auto task = MarchConfirmationDialog::show(page, r);
    h.advance(300);
    // The days label uses the same ceiling of distance over 300 as estimatedDays.
    const int days = static_cast<int>(std::ceil(expected / 300));
    EXPECT_EQ(text("marchConfirmDays"), QString::fromUtf8("预计时间: %1 天").arg(days));
    EXPECT_TRUE(text("marchConfirmLength").startsWith(QString::fromUtf8("路径长度: ")));
    EXPECT_TRUE(text("marchConfirmLength").endsWith(QString::fromUtf8(" 公里")));
    EXPECT_EQ(text("marchConfirmRoute"), QString::fromUtf8("许昌 → 洛阳 → 虎牢关"));
    click("marchConfirmCancel");
    // Cancel answers an explicit cancel action, not an empty result.
    EXPECT_EQ(task.result(), std::optional<MarchConfirmAction>(MarchConfirmAction::cancel));
}

TEST_F(MarchConfirmationDialogTest, RouteNamesUnknownCities) {
    auto r = request(kXuchang, kYe);
    // 42 is placed in the route as a city the request does not know. The placeholder follows the
    // locale, while in English the known cities appear in traditional characters.
    r.route = {kXuchang, 42, kYe};
    LocaleSettings::setLocale(AppLocale::en);
    EXPECT_EQ(MarchConfirmationDialog::pathString(r), "許昌 → Unknown → 鄴城");
    LocaleSettings::setLocale(AppLocale::zhCn);
    EXPECT_EQ(MarchConfirmationDialog::pathString(r), "许昌 → 未知 → 邺城");
}

TEST_F(MarchConfirmationDialogTest, ButtonsFollowTheModeAndTheTarget) {
    struct Case {
        const char* what;
        bool reroute;
        std::optional<int> target;
        bool canRetire;
        bool canIntercept;
        std::vector<std::string> buttons;
        bool green;
    };
    // A re-route offers cancel and one action decided by the target alone: march for an own
    // target, attack otherwise, whatever canRetire and canIntercept say. For a first order, retire
    // appears only for an own target with canRetire. Intercept appears only for an unowned target
    // with canIntercept, and then before attack. The destination label is green for an own target
    // and red otherwise.
    const std::vector<Case> cases = {
        {"own city, first order", false, kCao, false, true, {"marchConfirmCancel", "marchConfirmMarch"}, true},
        {"own capital", false, kCao, true, false,
         {"marchConfirmCancel", "marchConfirmRetire", "marchConfirmMarch"}, true},
        {"unowned", false, std::nullopt, true, false, {"marchConfirmCancel", "marchConfirmAttack"}, false},
        {"unowned, army coming", false, std::nullopt, false, true,
         {"marchConfirmCancel", "marchConfirmIntercept", "marchConfirmAttack"}, false},
        {"re-route to an enemy", true, kYuan, true, true, {"marchConfirmCancel", "marchConfirmAttack"}, false},
        {"re-route to own capital", true, kCao, true, true, {"marchConfirmCancel", "marchConfirmMarch"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = request(kXuchang, kLuoyang);
        r.isReroute = c.reroute;
        r.targetFactionId = c.target;
        r.canRetire = c.canRetire;
        r.canIntercept = c.canIntercept;
        auto task = MarchConfirmationDialog::show(page, r);
        h.advance(300);
        EXPECT_EQ(buttons(), c.buttons);
        const QString style = child<QLabel>("marchConfirmTo")->styleSheet();
        EXPECT_TRUE(style.contains(c.green ? "#6ec48a" : "#ef6b6b")) << style.toStdString();
        // A tap outside leaves the task pending; only a button ends it.
        tapOutside();
        EXPECT_FALSE(task.isDone()) << "a tap outside does not close it";
        // Clicking the last button must give a value and pop the dialog back to depth 1.
        click(QString::fromStdString(c.buttons.back()));
        ASSERT_TRUE(task.isDone());
        EXPECT_NE(task.result(), std::nullopt);
        EXPECT_EQ(nav->depth(), 1);
    }
}

TEST_F(MarchConfirmationDialogTest, EachButtonAnswersItsAction) {
    const std::vector<std::pair<const char*, MarchConfirmAction>> cases = {
        {"marchConfirmCancel", MarchConfirmAction::cancel},
        {"marchConfirmIntercept", MarchConfirmAction::intercept},
        {"marchConfirmAttack", MarchConfirmAction::attack},
    };
    for (const auto& [button, action] : cases) {
        // This request, with intercept allowed, offers cancel, intercept and attack.
        auto r = request(kXuchang, kXiaopei);
        r.canIntercept = true;
        auto task = MarchConfirmationDialog::show(page, r);
        h.advance(300);
        click(button);
        EXPECT_EQ(task.result(), std::optional<MarchConfirmAction>(action)) << button;
    }
    // Marching to an own city with retire allowed offers retire and march.
    auto own = request(kLuoyang, kXuchang);
    own.canRetire = true;
    for (const auto& [button, action] : std::vector<std::pair<const char*, MarchConfirmAction>>{
             {"marchConfirmRetire", MarchConfirmAction::retire}, {"marchConfirmMarch", MarchConfirmAction::march}}) {
        auto task = MarchConfirmationDialog::show(page, own);
        h.advance(300);
        click(button);
        EXPECT_EQ(task.result(), std::optional<MarchConfirmAction>(action)) << button;
    }
}

TEST_F(MarchConfirmationDialogTest, WidthFollowsTheScreenAndButtonsWrapWhenNarrow) {
    // The card is 320 wide on a 300 screen, 382 on 450 and 420 on 1000. English texts are set
    // before each dialog opens.
    for (const auto& [screen, expected] : std::vector<std::pair<int, int>>{{300, 320}, {450, 382}, {1000, 420}}) {
        resizeWindow(screen, 700);
        auto r = request(kXuchang, kXiaopei);
        r.canIntercept = true;
        LocaleSettings::setLocale(AppLocale::en);
        auto task = MarchConfirmationDialog::show(page, r);
        h.advance(300);
        EXPECT_EQ(top()->width(), expected) << screen;
        for (auto* b : top()->findChildren<QPushButton*>()) {
            // Each button's rectangle, mapped into the card's coordinates, must lie wholly inside
            // the card at every width.
            const QRect inCard(b->mapTo(top(), QPoint(0, 0)), b->size());
            EXPECT_TRUE(top()->rect().contains(inCard)) << b->objectName().toStdString() << " at " << screen;
        }
        click("marchConfirmCancel");
    }
}

TEST_F(MarchConfirmationDialogTest, Pictures) {
    const auto fonts = h.localeFonts();  // the locale's fonts, as the program applies them
    for (AppLocale l : kAllLocales) {
        LocaleSettings::setLocale(l);
        auto r = request(kXuchang, kHulao);
        r.canIntercept = true;
        auto task = MarchConfirmationDialog::show(page, r);
        // Each locale gets two pictures: the Xuchang to Hulao order with intercept allowed, and
        // the Luoyang to Xuchang order with retire allowed.
        shoot(std::string("march_confirmation_attack_") + localeTag(l));
        click("marchConfirmCancel");
        auto own = request(kLuoyang, kXuchang);
        own.canRetire = true;
        auto home = MarchConfirmationDialog::show(page, own);
        shoot(std::string("march_confirmation_own_") + localeTag(l));
        click("marchConfirmCancel");
    }
}

}  // namespace
