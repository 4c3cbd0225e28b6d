// Pictures of every diplomacy and notice dialog in the four languages, for review, with a check that
// no text is cut off inside its dialog.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include <filesystem>

#include "app/navigator.hpp"
#include "app/translation_provider.hpp"
#include "app/support/widget_app.hpp"
#include "events/service_registry.hpp"
#include "i18n/translations.hpp"
#include "services/ai/ai_test_world.hpp"
#include "widgets/dialogs/faction_menu_dialog.hpp"
#include "widgets/dialogs/game_end_dialogs.hpp"
#include "widgets/dialogs/recruitment_notice.hpp"
#include "widgets/dialogs/request_dialogs.hpp"
#include "widgets/dialogs/war_notification_dialog.hpp"

using namespace th;

namespace {

// Each test writes its pictures under the `diplomacy_dialogs` folder of the build's screenshot
// directory. The game has three named factions, with the player at war with 3 and hostile to 2,
// and three officers of faction 1.
class DiplomacyPicturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // `create_directories` does nothing if the folder already exists, so repeated runs reuse
        // it.
        std::filesystem::create_directories(std::filesystem::path(TH_SCREENSHOT_DIR) / "diplomacy_dialogs");
        page = new QWidget;
        page->setStyleSheet("background: #4a5a3a;");
        nav = h.openNavigator(page);
        test::AiWorld w;
        w.faction(1).faction(2).faction(3).city(0, 1).city(1, 2).city(2, 3).city(3, 1);
        w.fields.factions.at(1).name = "曹操";
        w.fields.factions.at(2).name = "袁绍";
        w.fields.factions.at(2).nameTrad = "袁紹";
        w.fields.factions.at(2).color = 0xFF3F51B5;
        w.fields.factions.at(3).name = "刘备";
        w.fields.factions.at(3).nameTrad = "劉備";
        w.fields.factions.at(3).color = 0xFF2E7D32;
        // Faction 1 is at war only with 3, which gives the joint-war entry its disabled reason in
        // the first test.
        w.relation(1, 2, -30).relation(1, 3, -80, true).relation(2, 3, -20);
        w.officer(10, 1, 0, 60, 70, 81, 93).officer(11, 1, 0, 80, 82, 55, 64).officer(12, 1, 3, 40, 50, 77, 85);
        w.fields.officers.at(10).name = "荀彧";
        w.fields.officers.at(10).nameTrad = "荀彧";
        w.fields.officers.at(11).name = "张辽";
        w.fields.officers.at(11).nameTrad = "張遼";
        w.player(1, true);  // the countdown badges show while the computer plays the player's faction
        state = w.build();
        serviceRegistry().registerSingleton<GameState>(state);
    }
    void TearDown() override { serviceRegistry().unregister<GameState>(); }

    QWidget* top() { return nav->topContent(); }
    // Each visible label with text must lie inside the dialog. A label that does not wrap must
    // also be wide enough for its text on one line, with 1 px of slack. Buttons with text must fit
    // their text with no slack.
    void expectNothingClipped() {
        for (auto* l : top()->findChildren<QLabel*>()) {
            if (l->text().isEmpty() || !l->isVisible()) continue;
            const QRect r(l->mapTo(top(), QPoint(0, 0)), l->size());
            EXPECT_TRUE(top()->rect().contains(r)) << l->objectName().toStdString();
            if (!l->wordWrap()) {
                EXPECT_GE(l->width() + 1, l->fontMetrics().horizontalAdvance(l->text()))
                    << l->objectName().toStdString() << " " << l->text().toStdString();
            }
        }
        for (auto* b : top()->findChildren<QPushButton*>())
            if (!b->text().isEmpty()) {
                EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text())) << b->objectName().toStdString();
            }
    }
    void picture(const std::string& name, const char* tag) {
        // The 400 ms lets layout and fonts settle before measuring and taking the picture.
        h.advance(400);
        SCOPED_TRACE(name);
        expectNothingClipped();
        // The file name ends in the locale tag, so each language gets its own picture.
        test::saveScreenshot(h.window.get(), "diplomacy_dialogs/" + name + "_" + tag);
    }
    void closeTop() {
        // The dialogs are detached rather than awaited, so they are closed by removing their route
        // directly.
        nav->removeRouteOf(top());
        h.advance(300);
    }
    void tap(const QString& name) {
        auto* w = top()->findChild<QWidget*>(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(10, 10));
        h.advance(300);
    }
    // No callbacks are set, because these pictures only open the menu and the dialogs it leads to.
    FactionMenuRequest menu(int target) {
        FactionMenuRequest r;
        r.currentDay = 100;
        r.gameState = state;
        r.playerFaction = state->factions.at(1);
        r.targetFaction = state->factions.at(target);
        return r;
    }

    test::WindowHarness h;
    std::shared_ptr<GameState> state;
    Navigator* nav = nullptr;
    QWidget* page = nullptr;
};

Officer zhangLiao() {
    Officer o;
    o.id = 11;
    o.name = "张辽";
    o.nameTrad = "張遼";
    o.force = 92;
    o.command = 88;
    o.intelligence = 70;
    o.politics = 56;
    return o;
}

TEST_F(DiplomacyPicturesTest, TheJointWarEntrySaysWhyItIsDisabledAtBothWindowSizes) {
    const auto fonts = h.localeFonts();  // the locale's fonts, as the program applies them
    struct Locale {
        AppLocale locale;
        const char* tag;
        const char* reason;
    };
    const std::vector<Locale> locales = {{AppLocale::zhCn, "zh-CN", "与该势力交战中，无法请求协战"},
                                         {AppLocale::zhTw, "zh-TW", "與該勢力交戰中，無法請求協戰"},
                                         {AppLocale::ja, "ja", "この勢力と交戦中のため協戦を要請できません"},
                                         {AppLocale::en, "en", "Not possible while at war with this faction"}};
    // The same check runs in a small window and in a large one.
    for (const auto& [w, hgt] : std::vector<std::pair<int, int>>{{800, 600}, {1920, 1080}}) {
        h.window->resize(w, hgt);
        nav->resize(w, hgt);
        h.settle();
        for (const auto& [locale, tag, expected] : locales) {
            SCOPED_TRACE(std::string(tag) + " " + std::to_string(w));
            LocaleSettings::setLocale(locale);
            // Faction 3 is at war with the player, so the entry is disabled and shows its reason.
            async::detach(faction_menu::show(page, menu(3)));  // at war with 3
            h.advance(400);
            auto* reason = top()->findChild<QLabel*>("factionMenuJointWarSubtitle");
            ASSERT_NE(reason, nullptr);
            EXPECT_EQ(reason->text().toStdString(), expected);
            // A label at least as tall as its height for its own width shows all of its wrapped
            // lines.
            EXPECT_GE(reason->height(), reason->heightForWidth(reason->width())) << "read whole";
            picture("faction_menu_joint_war_reason_" + std::to_string(w), tag);
            closeTop();
        }
    }
    // The locale is reset to simplified Chinese so that later tests do not inherit the last one.
    LocaleSettings::setLocale(AppLocale::zhCn);
}

TEST_F(DiplomacyPicturesTest, EveryDialogInEveryLanguage) {
    const auto fonts = h.localeFonts();  // the locale's fonts, as the program applies them
    const auto& locales = test::fourLocales();
    for (const auto& [locale, tag] : locales) {
        SCOPED_TRACE(tag);
        LocaleSettings::setLocale(locale);
        // The window is set back to 1280×800 on every pass, because each pass ends in the tall
        // 420×820 shape.
        h.window->resize(1280, 800);
        nav->resize(1280, 800);

        async::detach(faction_menu::show(page, menu(2)));
        picture("faction_menu", tag);
        tap("factionMenuWar");
        picture("war_confirm", tag);
        closeTop();
        async::detach(faction_menu::show(page, menu(3)));
        picture("faction_menu_at_war", tag);
        tap("factionMenuPeace");
        picture("peace_confirm", tag);
        closeTop();
        // Peace followed by war on the same day leaves 1 at war with 3 after the peace picture.
        state->makePeace(1, 3, 100, "测试");
        state->declareWar(1, 3, 100, "测试");  // keeps 1 at war with 3 for the joint war below
        async::detach(faction_menu::show(page, menu(2)));
        tap("factionMenuJointWar");
        picture("joint_war_chooser", tag);
        closeTop();
        async::detach(faction_menu::show(page, menu(2)));
        tap("factionMenuSend");
        picture("diplomat_chooser", tag);
        tap("diplomatChooserRow10");
        picture("diplomat_confirm", tag);
        closeTop();
        // The posting is kept so that it can be cancelled after the recall picture, which lets the
        // next language's menu offer Send again.
        const auto posting = state->assignDiplomat(1, 2, 11, 100);
        async::detach(faction_menu::show(page, menu(2)));
        picture("faction_menu_with_diplomat", tag);
        tap("factionMenuRecall");
        picture("recall_confirm", tag);
        closeTop();
        // The cancel is skipped if the assignment failed and returned nothing.
        if (posting) state->cancelDiplomatAssignment(posting->id);

        const auto& tx = t().diplomacy;
        // The pronoun is taken in the current locale, so the peace request is worded in that
        // language.
        const std::string you = request_dialogs::playerPronoun();
        // The callback returns false.
        async::detach(request_dialogs::showWarRequest(page, "袁绍", [] { return false; }));
        picture("war_request", tag);
        closeTop();
        async::detach(request_dialogs::showPeaceRequest(
            page, "袁绍", you, [] { return false; },
            fillText(tx.peaceRequest.reportForm, {{"first", "袁绍"}, {"second", you}})));
        picture("peace_request", tag);
        closeTop();
        async::detach(request_dialogs::showJointWarRequest(
            page, fillText(tx.jointWar.asksYourAid, {{"requesting", "袁绍"}, {"enemy", "刘备"}}),
            fillText(tx.jointWar.youWillDeclareWar, {{"enemy", "刘备"}}), std::string(tx.jointWar.agreeButton)));
        picture("joint_war_request", tag);
        closeTop();
        async::detach(war_notification_dialog::show(page, "曹操", "袁绍", true, {}, "曹操"));
        picture("war_notice", tag);
        closeTop();
        async::detach(war_notification_dialog::show(page, "袁绍", "曹操", false, {}, "曹操"));
        picture("ceasefire_notice", tag);
        closeTop();

        OfficerRecruitmentEvent hire;
        hire.officer = zhangLiao();
        hire.factionName = "曹操";
        hire.isAutoRecruit = true;
        hire.cost = 300;
        hire.loyalty = 70;
        async::detach(recruitment_notice::show(page, hire));
        picture("recruitment_notice", tag);
        closeTop();
        game_end_dialogs::showVictory(page, {}, "曹操");
        picture("victory", tag);
        closeTop();
        game_end_dialogs::showGameOver(page, zhangLiao(), {}, "曹操");
        picture("game_over", tag);
        closeTop();

        // The tall arrangements.
        h.window->resize(420, 820);
        nav->resize(420, 820);
        game_end_dialogs::showVictory(page, {}, "曹操");
        picture("victory_tall", tag);
        closeTop();
        game_end_dialogs::showGameOver(page, zhangLiao(), {}, "曹操");
        picture("game_over_tall", tag);
        closeTop();
        async::detach(recruitment_notice::show(page, hire));
        picture("recruitment_notice_portrait", tag);
        closeTop();
        // Depth 1 confirms that every dialog opened in this language was closed.
        EXPECT_EQ(nav->depth(), 1);
    }
}

}  // namespace
