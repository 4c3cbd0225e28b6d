// The tutorial step table: order, settings of each step and texts in the language current at each read.
#include <gtest/gtest.h>

#include <set>

#include "i18n/test_locale.hpp"
#include "models/tutorial_step.hpp"

using namespace th;

namespace {

// The walk follows getNextStep from welcome until it returns nullopt, which happens after
// completed; a false from insert would mean the chain revisits a step, and the count of 18
// includes completed.
TEST(TutorialStepTest, NextStepWalksAllEighteenOnce) {
    EXPECT_EQ(TutorialStepConfigs::getNextStep(TutorialStep::welcome), TutorialStep::dateDisplay);
    EXPECT_EQ(TutorialStepConfigs::getNextStep(TutorialStep::confirmCivil), TutorialStep::completed);
    EXPECT_FALSE(TutorialStepConfigs::getNextStep(TutorialStep::completed).has_value());
    EXPECT_FALSE(TutorialStepConfigs::getNextStep(std::nullopt).has_value());

    std::set<TutorialStep> seen;
    for (std::optional<TutorialStep> s = TutorialStep::welcome; s; s = TutorialStepConfigs::getNextStep(s)) {
        EXPECT_TRUE(seen.insert(*s).second);
    }
    EXPECT_EQ(seen.size(), 18u);
}

// begin() is welcome and rbegin() is completed, so configs() iterates in step order, and every
// entry must equal what getConfig returns for that step.
TEST(TutorialStepTest, StepSettings) {
    const auto configs = TutorialStepConfigs::configs();
    ASSERT_EQ(configs.size(), 18u);
    EXPECT_EQ(configs.begin()->first, TutorialStep::welcome);
    EXPECT_EQ(configs.rbegin()->first, TutorialStep::completed);
    for (const auto& [step, c] : configs) {
        EXPECT_EQ(c.arrowDirection == ArrowDirection::top, step == TutorialStep::dateDisplay);
        EXPECT_EQ(c.highlightShape == HighlightShape::roundedRect,
                  step == TutorialStep::dateDisplay || step == TutorialStep::miniMap);
        EXPECT_EQ(c.highlightPadding, (Insets{8, 8, 8, 8}));
        EXPECT_NE(c.bubblePosition, BubblePosition::left);
        EXPECT_EQ(c, TutorialStepConfigs::getConfig(step));
        // Strictly between factionDetail and completed, each step waits for an action, with
        // tapGarrisonOfficer as the one step that still advances on a tap.
        if (step > TutorialStep::factionDetail && step < TutorialStep::completed) {
            EXPECT_EQ(c.completionType == CompletionType::tapNext, step == TutorialStep::tapGarrisonOfficer);
        }
    }
    struct Case {
        TutorialStep step;
        CompletionType completion;
        BubblePosition bubble;
    };
    // These spot-check steps where the completion type or bubble side differs from its neighbours.
    const Case cases[] = {
        {TutorialStep::welcome, CompletionType::tapNext, BubblePosition::bottom},
        {TutorialStep::miniMap, CompletionType::tapNext, BubblePosition::right},
        {TutorialStep::tapFactionList, CompletionType::waitForAction, BubblePosition::right},
        {TutorialStep::confirmExpedition, CompletionType::waitForAction, BubblePosition::top},
        {TutorialStep::tapGarrisonOfficer, CompletionType::tapNext, BubblePosition::top},
        {TutorialStep::tapCivilAffairs, CompletionType::waitForAction, BubblePosition::right},
        {TutorialStep::completed, CompletionType::tapNext, BubblePosition::bottom},
    };
    for (const auto& c : cases) {
        const auto config = TutorialStepConfigs::getConfig(c.step);
        EXPECT_EQ(config.completionType, c.completion);
        EXPECT_EQ(config.bubblePosition, c.bubble);
    }
}

// A missing step falls back to the welcome config; the inequality for completed shows that
// getConfig does not answer welcome for every step.
TEST(TutorialStepTest, NoStepGivesWelcome) {
    EXPECT_EQ(TutorialStepConfigs::getConfig(std::nullopt), TutorialStepConfigs::getConfig(TutorialStep::welcome));
    EXPECT_NE(TutorialStepConfigs::getConfig(TutorialStep::completed),
              TutorialStepConfigs::getConfig(TutorialStep::welcome));
}

// Each iteration opens its own ScopedLocale, and the text is read inside it, so the text is
// resolved when getConfig is called, not when the table is built.
TEST(TutorialStepTest, TextsFollowTheCurrentLanguage) {
    struct Case {
        AppLocale locale;
        const char* welcome;
    };
    const Case cases[] = {
        {AppLocale::zhCn, "主公，今日便由我来指引您初掌天下大事。"},
        {AppLocale::zhTw, "主公，今日便由我來指引您初掌天下大事。"},
        {AppLocale::ja, "殿、本日より天下統一への道をご案内いたします。"},
        {AppLocale::en, "My lord, allow me to guide you through the affairs of state."},
    };
    for (const auto& c : cases) {
        test::ScopedLocale scope(c.locale);
        EXPECT_EQ(TutorialStepConfigs::getConfig(TutorialStep::welcome).text, c.welcome);
    }
}

TEST(TutorialStepTest, NoStepPromisesSavingByItself) {
    // The game saves only when the player asks, so no step may claim it saves by itself.
    const char* autoSaveClaims[] = {"游戏会自动保存", "遊戲會自動儲存", "ゲームは自動保存されます", "auto-saves"};
    // All four locales are checked, because each step's text is translated separately.
    for (AppLocale locale : {AppLocale::zhCn, AppLocale::en, AppLocale::ja, AppLocale::zhTw}) {
        test::ScopedLocale scope(locale);
        for (const auto& [step, c] : TutorialStepConfigs::configs()) {
            for (const char* claim : autoSaveClaims) EXPECT_EQ(c.text.find(claim), std::string::npos) << c.text;
        }
    }
    struct Case {
        AppLocale locale;
        const char* settingsWord;
    };
    const Case cases[] = {
        {AppLocale::zhCn, "设置"}, {AppLocale::zhTw, "設定"}, {AppLocale::ja, "設定"}, {AppLocale::en, "Settings"}};
    // The tapOfficerForCivil step must point the player to the settings screen in each locale,
    // using that locale's word for it.
    for (const auto& c : cases) {
        test::ScopedLocale scope(c.locale);
        EXPECT_NE(TutorialStepConfigs::getConfig(TutorialStep::tapOfficerForCivil).text.find(c.settingsWord),
                  std::string::npos);
    }
}

}  // namespace
