// The civil appointment on a real window over the fixture pack: the politics rating, who is offered and in
// which order, the notice of a filled post, the confirmation and the game state after it, an appointment
// refused because the officer left meanwhile, the widths, and pictures in four locales.
#include "widgets/city_dialogs_fixture.hpp"
#include "widgets/dialogs/civil_appointment_dialog.hpp"
#include "widgets/quick_message_overlay.hpp"

using namespace th;
using namespace th::test;

namespace {

// Fixture for the civil appointment dialog; clearing officers after the base setup means only the
// officers a test places can take part, which the empty-list test relies on. appointed collects
// every id the dialog passes to its callback, in call order.
class CivilAppointmentDialogTest : public CityDialogsTest {
protected:
    void SetUp() override {
        CityDialogsTest::SetUp();
        clearOfficers();
    }
    // Opens the dialog for one city on behalf of kCao, wiring the callback to record the chosen
    // id, then runs the harness clock 300 ms so the dialog is on screen before a test reads top();
    // the returned task lets tests check whether the dialog has finished.
    async::Task<void> open(int cityIdx) {
        auto task = CityCivilAppointmentDialog::show(page, city(cityIdx), cityState(cityIdx), kCao, state,
                                                     [this](const Officer& o) { appointed.push_back(o.id); });
        h.advance(300);
        return task;
    }
    // Reads the candidate ids back from the frames' object names in the order findChildren returns
    // them: the prefix civilCandidate_ is 15 characters long, so mid(15) leaves the id, e.g.
    // civilCandidate_3 gives 3.
    std::vector<int> listed() {
        std::vector<int> ids;
        for (auto* w : top()->findChildren<QFrame*>())
            if (w->objectName().startsWith("civilCandidate_")) ids.push_back(w->objectName().mid(15).toInt());
        return ids;
    }
    /// What the main map screen does with the chosen officer.
    void appointAsTheScreenDoes(int officerId, int cityIdx) {
        // The dialog only reports the choice through its callback; this state change is what makes
        // the post count as filled, as the last step of the confirmation test checks.
        state->updateOfficerState(state->officerStates.at(officerId).copyWith(
            {.taskStatus = OfficerTaskStatus::civilAffairs, .cityIdx = cityIdx}));
    }

    std::vector<int> appointed;
};

// Each band is tested at both of its bounds (100/90, 89/80, 79/70, 69/60, 59/0), so a boundary
// moved by one shows up; the zhCn and ja words differ only in the lowest band.
TEST(PoliticsRating, BandsWordsAndColours) {
    struct Case {
        int politics;
        const char* en;
        const char* zhCn;
        const char* ja;
        QRgb color;
    };
    const std::vector<Case> cases = {
        {100, "Excellent", "卓越", "卓越", 0xFFBB86FC},  {90, "Excellent", "卓越", "卓越", 0xFFBB86FC},
        {89, "Outstanding", "优秀", "優秀", 0xFF5C9CE6}, {80, "Outstanding", "优秀", "優秀", 0xFF5C9CE6},
        {79, "Good", "良好", "良好", 0xFF6EC48A},        {70, "Good", "良好", "良好", 0xFF6EC48A},
        {69, "Average", "普通", "普通", 0xFFE6A84F},     {60, "Average", "普通", "普通", 0xFFE6A84F},
        {59, "Poor", "一般", "凡庸", 0xFF9C8672},        {0, "Poor", "一般", "凡庸", 0xFF9C8672},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CityCivilAppointmentDialog::politicsLabel(c.politics, AppLocale::en), c.en) << c.politics;
        EXPECT_EQ(CityCivilAppointmentDialog::politicsLabel(c.politics, AppLocale::zhCn), c.zhCn) << c.politics;
        EXPECT_EQ(CityCivilAppointmentDialog::politicsLabel(c.politics, AppLocale::ja), c.ja) << c.politics;
        EXPECT_EQ(CityCivilAppointmentDialog::politicsColor(c.politics), QColor::fromRgba(c.color)) << c.politics;
    }
    // zhTw is not in the table; 85 lies in the 80–89 band and must give the traditional-script
    // word.
    EXPECT_EQ(CityCivilAppointmentDialog::politicsLabel(85, AppLocale::zhTw), "優秀");
}

// The expected order 3, 1, 4 follows politics 95, 72, 60, highest first, whatever city each
// candidate stands in; every other placement below must be filtered out.
TEST_F(CivilAppointmentDialogTest, OffersTheFactionsStandbyOfficersByPolitics) {
    state->officers.at(1).politics = 72;
    state->officers.at(3).politics = 95;
    state->officers.at(4).politics = 60;
    place(1, kCao, kXuchang);
    place(3, kCao, kLuoyang);
    place(4, kCao, std::nullopt);  // stands in no city
    // Never offered:
    place(5, kLiu, kXuchang);                                                          // another faction
    place(6, kCao, kXuchang, OfficerTaskStatus::standby, OfficerEmploymentStatus::free);
    place(7, kCao, kXuchang, OfficerTaskStatus::standby, OfficerEmploymentStatus::captured);
    place(8, kCao, kXuchang, OfficerTaskStatus::standby, OfficerEmploymentStatus::pending);
    place(9, kCao, kXiaopei, OfficerTaskStatus::civilAffairs);
    place(2, kCao, std::nullopt, OfficerTaskStatus::diplomacy);
    arm(6, kCao, kXuchang);  // on expedition (and no longer free)
    place(99, kCao, kXuchang);  // no officer record

    auto task = open(kLuoyang);
    ASSERT_EQ(top()->objectName(), "civilList");
    EXPECT_EQ(listed(), (std::vector<int>{3, 1, 4}));
    // A candidate with no city gets no location label at all, not an empty one.
    auto* noCity = child<QWidget>("civilCandidate_4");
    ASSERT_NE(noCity, nullptr);
    EXPECT_EQ(noCity->findChild<QLabel*>("civilCandidateLocation"), nullptr);
    auto* first = child<QWidget>("civilCandidate_3");
    EXPECT_EQ(first->findChild<QLabel*>("civilCandidateLocation")->text(), QString::fromUtf8("在 洛阳"));
    EXPECT_EQ(first->findChild<QLabel*>("civilCandidateRating")->text(), QString::fromUtf8("卓越"));
    EXPECT_EQ(first->findChild<QLabel*>("civilCandidateAbilities")->text(),
              QString::fromUtf8("政治: 95 | 智力: %1").arg(state->officers.at(3).intelligence));
    // Switching the locale rebuilds the open list without reopening it, and settle lets that
    // happen; under en the city name is expected in traditional script, 洛陽.
    LocaleSettings::setLocale(AppLocale::en);
    h.settle();
    first = child<QWidget>("civilCandidate_3");
    EXPECT_EQ(first->findChild<QLabel*>("civilCandidateLocation")->text(), QString::fromUtf8("At 洛陽"));
    EXPECT_EQ(text("civilListTitle"), QString::fromUtf8("洛陽 - Civil Appointment"));
    // Closing without a choice finishes the task and never calls the callback.
    click("civilListClose");
    EXPECT_TRUE(task.isDone());
    EXPECT_TRUE(appointed.empty());
}

TEST_F(CivilAppointmentDialogTest, NoCandidateShowsTheEmptyText) {
    // With no officers placed, the list shows its empty panel, and a tap outside the card
    // dismisses it, which also finishes the task.
    auto task = open(kLuoyang);
    EXPECT_NE(child<QWidget>("civilListEmpty"), nullptr);
    EXPECT_EQ(text("civilListEmptyText"), QString::fromUtf8("暂无可用的待命武将"));
    EXPECT_TRUE(listed().empty());
    tapOutside();
    EXPECT_TRUE(task.isDone());
}

TEST_F(CivilAppointmentDialogTest, AFilledPostShowsANoticeNamingTheFirstCivilOfficer) {
    place(99, kCao, kLuoyang, OfficerTaskStatus::civilAffairs);  // no record: not named
    place(4, kLiu, kLuoyang, OfficerTaskStatus::civilAffairs);   // any faction's civil officer counts
    place(1, kCao, kLuoyang, OfficerTaskStatus::civilAffairs);   // placed last, but stored before 关羽
    place(3, kCao, kXuchang);
    auto task = open(kLuoyang);
    // A filled post replaces the whole list with the notice, even though officer 3 would be a
    // valid standby candidate.
    ASSERT_EQ(top()->objectName(), "civilNotice");
    EXPECT_EQ(text("civilNoticeTitle"), QString::fromUtf8("洛阳 - 内政已满"));
    // Only the start of the message is pinned: the city and the name of the first stored civil
    // officer.
    EXPECT_TRUE(text("civilNoticeMessage").startsWith(QString::fromUtf8("洛阳 已有内政官 曹操，")))
        << text("civilNoticeMessage").toStdString();
    EXPECT_TRUE(listed().empty());
    click("civilNoticeClose");
    EXPECT_TRUE(task.isDone());
    EXPECT_TRUE(appointed.empty());
}

TEST_F(CivilAppointmentDialogTest, ConfirmingAppointsCancellingDoesNothing) {
    place(1, kCao, kXuchang);
    place(3, kCao, kXuchang);

    // Three rounds on the same city: cancel, dismiss by tapping outside, and confirm.
    auto cancelled = open(kLuoyang);
    click("civilCandidate_1");
    EXPECT_TRUE(cancelled.isDone()) << "the list closed as the confirmation opened";
    ASSERT_EQ(top()->objectName(), "civilConfirm");
    // Depth 2 is the base page plus the confirmation, because the list has already closed.
    EXPECT_EQ(nav->depth(), 2);
    EXPECT_EQ(text("civilConfirmQuestion"), QString::fromUtf8("确定要任命 曹操 为 洛阳 的内政官吗？"));
    EXPECT_EQ(text("civilConfirmPoliticsLine"), QString::fromUtf8("• 政治能力：94"));
    click("civilConfirmCancel");
    EXPECT_EQ(nav->depth(), 1) << "the list does not come back";
    EXPECT_TRUE(appointed.empty());

    auto outside = open(kLuoyang);
    click("civilCandidate_1");
    // A tap outside the confirmation acts as a cancel: nothing is appointed and only the base page
    // remains.
    tapOutside();
    EXPECT_EQ(nav->depth(), 1);
    EXPECT_TRUE(appointed.empty());

    auto confirmed = open(kLuoyang);
    click("civilCandidate_3");
    click("civilConfirmConfirm");
    EXPECT_EQ(nav->depth(), 1);
    // Confirming only reports officer 3; the game state stays the same until the next line applies
    // it.
    ASSERT_EQ(appointed, std::vector<int>{3});
    appointAsTheScreenDoes(3, kLuoyang);
    EXPECT_EQ(state->getCivilOfficersInCity(kLuoyang), std::vector<int>{3});

    auto after = open(kLuoyang);
    EXPECT_EQ(top()->objectName(), "civilNotice") << "the post is filled now";
    tapOutside();
}

// Between choosing officer 1 and confirming, each case changes the game so the appointment no
// longer holds; the confirmation must check the current state, appoint nobody, show a quick
// message and close.
TEST_F(CivilAppointmentDialogTest, ConfirmationActsOnTheGameAsItIsNow) {
    struct Case {
        const char* what;
        std::function<void()> meanwhile;
    };
    const std::vector<Case> cases = {
        {"the officer marched off", [this] { arm(1, kCao, kXuchang); }},
        {"the officer was captured",
         [this] {
             state->updateOfficerState(state->officerStates.at(1).copyWith(
                 {.factionId = kYuan, .employmentStatus = OfficerEmploymentStatus::captured}));
         }},
        {"the city fell",
         [this] {
             state->cityStates.insert_or_assign(kLuoyang, cityState(kLuoyang).copyWith({.factionId = kYuan}));
         }},
        {"another officer took the post", [this] { place(3, kCao, kLuoyang, OfficerTaskStatus::civilAffairs); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clearOfficers();
        QuickMessageOverlay::clear();
        // Gives Luoyang back to kCao each round, because the city-fell case hands it to kYuan and
        // the following cases need a city of the player's faction.
        state->cityStates.insert_or_assign(kLuoyang, cityState(kLuoyang).copyWith({.factionId = kCao}));
        place(1, kCao, kXuchang);
        auto task = open(kLuoyang);
        click("civilCandidate_1");
        c.meanwhile();
        click("civilConfirmConfirm");
        EXPECT_TRUE(appointed.empty());
        EXPECT_TRUE(QuickMessageOverlay::isShowing()) << "the player is told why";
        EXPECT_EQ(nav->depth(), 1);
    }
}

TEST_F(CivilAppointmentDialogTest, WidthsFollowTheScreen) {
    struct Case {
        int screen;
        int list;
        int notice;
        int confirmation;
    };
    // At a 300 px screen the expected widths are list 320, notice 300 and confirmation 280; at
    // 1000 px they are 440, 420 and 400.
    for (const auto& c : std::vector<Case>{{300, 320, 300, 280}, {1000, 440, 420, 400}}) {
        resizeWindow(c.screen, 700);
        place(1, kCao, kXuchang);
        auto list = open(kLuoyang);
        EXPECT_EQ(top()->width(), c.list) << c.screen;
        click("civilCandidate_1");
        EXPECT_EQ(top()->width(), c.confirmation) << c.screen;
        // The confirmation must be centred on the navigator, within one pixel.
        EXPECT_NEAR(top()->geometry().center().x(), nav->width() / 2, 1) << "centred at " << c.screen;
        click("civilConfirmCancel");
        place(4, kCao, kXuchang, OfficerTaskStatus::civilAffairs);
        auto notice = open(kXuchang);
        EXPECT_EQ(top()->width(), c.notice) << c.screen;
        tapOutside();
        place(4, kCao, kXuchang);
    }
}

TEST_F(CivilAppointmentDialogTest, Pictures) {
    const auto fonts = h.localeFonts();  // the locale's fonts, as the program applies them
    // Politics 64 and 72 put officers 4 and 6 in different bands, so the list pictures show
    // several rating words and colours.
    state->officers.at(4).politics = 64;
    state->officers.at(6).politics = 72;
    place(1, kCao, kXuchang);
    place(3, kCao, kLuoyang);
    place(4, kCao, std::nullopt);
    place(5, kCao, kXuchang);
    place(6, kCao, kXuchang);
    for (AppLocale l : kAllLocales) {
        LocaleSettings::setLocale(l);
        auto list = open(kLuoyang);
        shoot(std::string("civil_appointment_list_") + localeTag(l));
        click("civilCandidate_1");
        shoot(std::string("civil_appointment_confirm_") + localeTag(l));
        click("civilConfirmCancel");
        // Xiapi is filled only long enough to photograph the notice, then freed again so every
        // locale's list shows the same officers.
        place(7, kCao, kXiapi, OfficerTaskStatus::civilAffairs);
        auto notice = open(kXiapi);
        shoot(std::string("civil_appointment_notice_") + localeTag(l));
        tapOutside();
        place(7, kCao, kXiapi);
    }
}

}  // namespace
