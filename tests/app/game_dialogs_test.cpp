// The dialog service as screens reach it: the installed instance answers, the fake replays queued answers.
#include <gtest/gtest.h>

#include "app/game_dialogs.hpp"
#include "app/support/fake_game_dialogs.hpp"
#include "async/manual_loop.hpp"

using namespace th;

namespace {

TEST(GameDialogsTest, TheInstalledDialogsAnswerThroughTheService) {
    async::ManualLoop loop;
    // No dialog service is installed at the start, so `instance` is null until `install`.
    EXPECT_EQ(GameDialogs::instance(), nullptr);
    auto fake = std::make_shared<test::FakeGameDialogs>();
    GameDialogs::install(fake);
    fake->answer("windowCloseConfirm", WindowCloseAction::saveAndExit);
    fake->answer("exitConfirm", true);

    GameDialogs* dialogs = GameDialogs::instance();
    ASSERT_EQ(dialogs, fake.get());
    auto close = dialogs->showWindowCloseConfirm(nullptr);
    auto exit = dialogs->showExitConfirm(nullptr);
    auto again = dialogs->showExitConfirm(nullptr);
    loop.runUntilIdle();
    EXPECT_EQ(close.result(), WindowCloseAction::saveAndExit);
    EXPECT_EQ(exit.result(), true);
    // The third request finds its queued answer already used, so it completes with nullopt, and
    // the fake still counts it.
    EXPECT_EQ(again.result(), std::nullopt) << "nothing queued: closed without an answer";
    EXPECT_EQ(fake->count("exitConfirm"), 2);

    MarchConfirmationRequest request;
    request.canIntercept = true;
    fake->answer("marchConfirmation", MarchConfirmAction::intercept);
    auto march = dialogs->showMarchConfirmation(nullptr, request);
    loop.runUntilIdle();
    EXPECT_EQ(march.result(), MarchConfirmAction::intercept);
    ASSERT_TRUE(fake->lastMarchConfirmation);
    EXPECT_TRUE(fake->lastMarchConfirmation->canIntercept);
    // Uninstalling leaves the process-wide instance empty again for other tests.
    GameDialogs::install(nullptr);
}

}  // namespace
