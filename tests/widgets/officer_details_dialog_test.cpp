// The officer details card: the troop and morale formats, what it shows for an officer with and without an
// army, how it closes, the pause reason of the map's route, its texts in each locale, and pictures of it.
#include "order_dialog_fixture.hpp"
#include "services/game_time_service.hpp"
#include "widgets/dialogs/officer_details_dialog.hpp"

using namespace th;

namespace {

TEST(OfficerDetailsFormat, TroopsBelowAThousandWholeAboveInTenthsOfThousandsWithHalvesUp) {
    // From 1000 up the count is divided by 1000 and printed with one decimal, so ties follow the
    // stored double value. 1250 gives 1.3K but 1150 gives 1.1K, and 9999 reaches 10.0K. Anything
    // below 1000 is printed whole.
    const std::vector<std::pair<int, const char*>> cases = {
        {0, "0"},        {999, "999"},     {1000, "1.0K"},  {1050, "1.1K"} /* 1.05 lies just above */,
        {1150, "1.1K"} /* 1.15 lies just below */,           {1250, "1.3K"},  {1450, "1.4K"},
        {2250, "2.3K"},  {6000, "6.0K"},   {9949, "9.9K"},  {9950, "9.9K"} /* 9.95 lies just below */, {9999, "10.0K"},
        {10000, "10.0K"}, {12345, "12.3K"}, {36000, "36.0K"},
    };
    for (const auto& [troops, text] : cases) EXPECT_EQ(formatTroops(troops), text) << troops;
}

TEST(OfficerDetailsFormat, MoraleColourByThreshold) {
    const QColor green = QColor::fromRgba(0xFF4CAF50), orange = QColor::fromRgba(0xFFFF9800),
                 red = QColor::fromRgba(0xFFF44336);
    // 150 and above is green, 100 to 149 orange, and below 100 red.
    const std::vector<std::pair<int, QColor>> cases = {{200, green}, {150, green}, {149, orange},
                                                       {100, orange}, {99, red},   {0, red}};
    for (const auto& [morale, colour] : cases) EXPECT_EQ(moraleColor(morale), colour) << morale;
}

// Gathers the dynamic properties a formation card carries: label, chip and count texts, the type
// colour, and whether it is the main force.
struct Formation {
    QString label, chip, count;
    QColor color;
    bool isMain = false;
};

class OfficerDetailsDialogTest : public test::OrderDialogTest {
protected:
    void SetUp() override {
        OrderDialogTest::SetUp();
        if (HasFatalFailure()) return;
        officer = game->officers.at(1);  // 曹操, with a note
        state = game->officerStates.at(1);
        // Troops sum to 1000+800+450+0+700+300 = 3250, shown as 3.3K. Morale 149 sits one below
        // the green threshold. Types left unset read as cavalry for the main force, archers for
        // the right wing and spearmen for both reserves.
        Army army;
        army.mainForce = 1000;
        army.vanguard = 800;
        army.leftWing = 450;
        army.rightWing = 0;
        army.leftReserve = 700;
        army.rightReserve = 300;
        army.vanguardType = "archer";
        army.leftWingType = "";  // an unknown type reads as spearmen
        army.morale = 149;
        state.army = army;
    }
    std::optional<Formation> formation(const char* key) {
        auto* card = child<QWidget>(QStringLiteral("formationCard_") + key);
        // A missing card gives nullopt, which the no-army test expects.
        if (!card) return std::nullopt;
        return Formation{card->property("labelText").toString(), card->property("chipText").toString(),
                         card->property("countText").toString(), card->property("typeColor").value<QColor>(),
                         card->property("isMain").toBool()};
    }
    QString text(const char* name) {
        auto* l = child<QLabel>(QString::fromLatin1(name));
        return l ? l->text() : QString();
    }
    Officer officer;
    OfficerState state;
};

TEST_F(OfficerDetailsDialogTest, ShowsAbilitiesNoteStrengthAndTheSixFormations) {
    auto open = OfficerDetailsDialog::show(page, officer, state);
    h.advance(300);
    ASSERT_EQ(nav->depth(), 2);
    EXPECT_EQ(text("officerDetailsName"), QString::fromUtf8("曹操"));
    EXPECT_EQ(text("officerDetailsAbilities"), QString::fromUtf8("统97 武72 智93 政94"));
    EXPECT_EQ(text("officerDetailsNote"), QString::fromUtf8("字孟德。"));
    EXPECT_EQ(text("officerDetailsTroopsValue"), QString::fromUtf8("3.3K")) << "3250 troops, the half rounds up";
    EXPECT_EQ(text("officerDetailsMoraleValue"), QStringLiteral("149"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("officerDetailsMoraleValue"))->property("valueColor").value<QColor>(),
              QColor::fromRgba(0xFFFF9800));

    const QColor brown = QColor::fromRgba(0xFF795548), green = QColor::fromRgba(0xFF4CAF50),
                 blue = QColor::fromRgba(0xFF2196F3);
    struct Case {
        const char* key;
        const char* label;
        const char* chip;
        const char* count;
        QColor color;
    };
    // The chip colour follows the type: cavalry brown, archers green, spearmen blue.
    const std::vector<Case> cases = {
        {"mainForce", "主将", "骑", "1000", brown},   {"vanguard", "前锋", "弓", "800", green},
        {"leftWing", "左翼", "枪", "450", blue},      {"rightWing", "右翼", "弓", "0", green},
        {"leftReserve", "左备", "枪", "700", blue},   {"rightReserve", "右备", "枪", "300", blue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const auto f = formation(c.key);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->label, QString::fromUtf8(c.label));
        EXPECT_EQ(f->chip, QString::fromUtf8(c.chip));
        EXPECT_EQ(f->count, QString::fromLatin1(c.count)) << "formation counts are plain numbers";
        EXPECT_EQ(f->color, c.color);
        EXPECT_EQ(f->isMain, std::string(c.key) == "mainForce");
    }
    // The reserves stand centred under the first row: between the wings' columns.
    auto* left = child<QWidget>(QStringLiteral("formationCard_leftReserve"));
    auto* right = child<QWidget>(QStringLiteral("formationCard_rightReserve"));
    auto* vanguard = child<QWidget>(QStringLiteral("formationCard_vanguard"));
    auto* leftWing = child<QWidget>(QStringLiteral("formationCard_leftWing"));
    // The left reserve shares the vanguard's column and the right reserve the left wing's, both on
    // a lower row.
    EXPECT_EQ(left->x(), vanguard->x());
    EXPECT_EQ(right->x(), leftWing->x());
    EXPECT_GT(left->y(), vanguard->y());

    // The close button finishes the task from show and pops the card.
    click(QStringLiteral("officerDetailsClose"));
    EXPECT_TRUE(open.isDone());
    EXPECT_EQ(nav->depth(), 1);
}

TEST_F(OfficerDetailsDialogTest, WithoutArmyZeroTroopsRedMoraleAndNoFormationNorNote) {
    // With no army, troops and morale both read 0, and morale 0 is red.
    state.army.reset();
    officer.note.reset();
    auto open = OfficerDetailsDialog::show(page, officer, state);
    h.advance(300);
    EXPECT_EQ(text("officerDetailsTroopsValue"), QStringLiteral("0"));
    EXPECT_EQ(text("officerDetailsMoraleValue"), QStringLiteral("0"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("officerDetailsMoraleValue"))->property("valueColor").value<QColor>(),
              QColor::fromRgba(0xFFF44336));
    EXPECT_EQ(child<QLabel>(QStringLiteral("officerDetailsFormationHeading")), nullptr);
    EXPECT_FALSE(formation("mainForce"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("officerDetailsNote")), nullptr);
    // Unlike the march confirmation, this card closes on a tap outside.
    tapOutside();
    EXPECT_TRUE(open.isDone()) << "a tap outside closes it";
}

TEST_F(OfficerDetailsDialogTest, TheMapRouteHoldsItsPauseReasonUntilClosedEitherWay) {
    auto clock = std::make_shared<GameTimeService>(GameDate{std::chrono::year{196} / 9 / 1});
    for (const bool byButton : {true, false}) {
        SCOPED_TRACE(byButton ? "close button" : "tap outside");
        // Opened with a clock, the card pauses it with one reason, "officer_detail" with count 1.
        // Closing it either way releases that reason, so the clock runs again before the next
        // pass.
        OfficerDetailsDialog::showOfficerDetails(page, officer, state, clock);
        h.advance(300);
        ASSERT_EQ(nav->depth(), 2);
        ASSERT_EQ(clock->pauseReasons().size(), 1u);
        EXPECT_EQ(clock->pauseReasons().front(), std::make_pair(std::string("officer_detail"), 1));
        if (byButton)
            click(QStringLiteral("officerDetailsClose"));
        else
            tapOutside();
        EXPECT_EQ(nav->depth(), 1);
        EXPECT_FALSE(clock->isPaused());
    }
    // The menu's and the city detail's routes hold nothing.
    auto open = OfficerDetailsDialog::show(page, officer, state);
    // Neither opener takes a clock, so the clock stays running. The two cards stack to depth 3.
    OfficerDetailsDialog::showForCityDetail(page, officer, state);
    h.advance(300);
    EXPECT_EQ(nav->depth(), 3);
    EXPECT_FALSE(clock->isPaused());
}

TEST_F(OfficerDetailsDialogTest, WidthFollowsEachOpenersRule) {
    struct Case {
        int screen;
        int menuWidth;
        int cityWidth;
    };
    for (const auto& c : std::vector<Case>{{1280, 380, 360}, {400, 340, 320}, {300, 290, 280}}) {
        SCOPED_TRACE(c.screen);
        // Constructing the dialog directly with a screen width yields its width without showing
        // it. The menu gives 380, 340 and 290, and the city detail 360, 320 and 280, for screens
        // of 1280, 400 and 300.
        EXPECT_EQ(OfficerDetailsDialog(officer, state, OfficerDetailsDialog::Variant::officerMenu, c.screen).width(),
                  c.menuWidth);
        EXPECT_EQ(OfficerDetailsDialog(officer, state, OfficerDetailsDialog::Variant::cityDetail, c.screen).width(),
                  c.cityWidth);
    }
}

TEST_F(OfficerDetailsDialogTest, TextsInEveryLocaleFitAndArePictured) {
    for (const auto& [locale, tag] : test::fourLocales()) {
        SCOPED_TRACE(tag);
        LocaleSettings::setLocale(locale);
        auto open = OfficerDetailsDialog::show(page, officer, state);
        expectNothingClipped();
        if (locale == AppLocale::ja) {
            EXPECT_TRUE(text("officerDetailsAbilities").contains(QString::fromUtf8(" 知93"))) << "ja reads 知, not 智";
        }
        if (locale == AppLocale::zhTw) {
            EXPECT_EQ(formation("mainForce")->label, QString::fromUtf8("主將"));
            EXPECT_EQ(formation("leftReserve")->label, QString::fromUtf8("左備"));
            EXPECT_EQ(formation("rightReserve")->label, QString::fromUtf8("右備"));
        }
        if (locale == AppLocale::en) {
            // English lists command, strength, intelligence and politics with no colon, unlike the
            // expedition dialog's line.
            EXPECT_EQ(text("officerDetailsAbilities"), QStringLiteral("CMD97 STR72 INT93 POL94"));
            EXPECT_EQ(text("officerDetailsNote"), QStringLiteral("Courtesy name Mengde."));
        }
        picture(std::string("officer_details_") + tag);
        tapOutside();
    }
    // The city detail's copy, and a low window where the body scrolls.
    LocaleSettings::setLocale(AppLocale::en);
    // The city detail's copy in English must also fit without clipping.
    OfficerDetailsDialog::showForCityDetail(page, officer, state);
    expectNothingClipped();
    picture("officer_details_city_copy_en");
    tapOutside();
    resizeWindow(800, 360);
    auto low = OfficerDetailsDialog::show(page, officer, state);
    h.advance(300);
    // In a window 360 high the card's height must stay within the window.
    EXPECT_LE(top()->height(), 360);
    picture("officer_details_low_window_en");
}

}  // namespace
