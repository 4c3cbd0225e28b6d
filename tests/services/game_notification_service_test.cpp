// The notification stack in virtual time: the four-entry limit, the unread count and its notifier,
// the five-second auto-read timers, removal, clearing and disposal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "async/manual_loop.hpp"
#include "services/game_notification_service.hpp"

using namespace th;

namespace {

// Each test gets its own virtual-time loop, so the five-second timers fire only when a test
// advances or moves the clock.
struct GameNotificationServiceTest : ::testing::Test {
    async::ManualLoop loop;
    GameNotificationService service;
    std::vector<int> published;  // every value the notifier told its listeners

    void SetUp() override {
        // Called on every notification, so `published` lists each unread count the notifier
        // announced, in order.
        service.unreadCountNotifier().addListener(
            [this] { published.push_back(service.unreadCountNotifier().value()); });
    }

    /// A war notification whose id is unique per declaring faction.
    static GameNotification war(int declarer) {
        std::string name = "F";  // appended: g++ 12 at -O3 warns falsely on "F" + std::to_string(declarer)
        name += std::to_string(declarer);
        // Fixed target 99, so only the declarer varies. The test on the fifth notification notes
        // that ids also carry the millisecond, so calling war(f) again without moving the clock
        // gives the same id.
        return GameNotification::declareWar({.declarerFactionId = declarer,
                                             .declarerFactionName = name,
                                             .targetFactionId = 99,
                                             .targetFactionName = "T"});
    }

    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        for (const auto& n : service.notifications()) out.push_back(n.id);
        return out;
    }
};

}  // namespace

TEST_F(GameNotificationServiceTest, NotificationIsReadFiveSecondsAfterItArrivedAndStaysListed) {
    const auto n = war(1);
    service.addNotification(n);
    EXPECT_EQ(service.unreadCount(), 1);
    EXPECT_TRUE(service.hasAutoReadTimer(n.id));

    // One millisecond short of five seconds: still unread.
    loop.advance(4999);
    ASSERT_EQ(service.unreadNotifications().size(), 1u);

    loop.advance(1);
    EXPECT_EQ(service.unreadCount(), 0);
    EXPECT_TRUE(service.unreadNotifications().empty());
    ASSERT_EQ(service.notifications().size(), 1u);
    EXPECT_TRUE(service.notifications().front().isRead);
    EXPECT_EQ(service.notifications().front().title, n.title) << "only the read flag changes";
    EXPECT_FALSE(service.hasAutoReadTimer(n.id));
    EXPECT_EQ(published, (std::vector<int>{1, 0}));
}

TEST_F(GameNotificationServiceTest, FifthNotificationPushesOutTheOldestAndItsTimer) {
    std::vector<std::string> added;  // ids carry the millisecond, so keep them as added
    // Arrivals at 0, 100, 200, 300 and 400 ms; the clock stands at 500 when the loop ends.
    for (int f = 1; f <= 5; ++f) {
        added.push_back(war(f).id);
        service.addNotification(war(f));
        loop.advance(100);
    }
    EXPECT_EQ(ids(), (std::vector<std::string>{added[4], added[3], added[2], added[1]}))
        << "newest first, at most four";
    EXPECT_EQ(service.unreadCount(), 4);
    EXPECT_FALSE(service.hasAutoReadTimer(added[0])) << "the dropped notification's timer is cancelled";
    EXPECT_EQ(published, (std::vector<int>{1, 2, 3, 4})) << "the fifth addition did not change the count";

    // Each remaining notification is read five seconds after its own arrival (at 5100, 5200, 5300, 5400).
    loop.advanceTo(5200);
    // Timers at 5100 and 5200 have fired; the ones at 5300 and 5400 have not.
    EXPECT_EQ(service.unreadCount(), 2);
    loop.advanceTo(5400);
    EXPECT_EQ(service.unreadCount(), 0);
}

TEST_F(GameNotificationServiceTest, DroppingAReadNotificationLeavesTheCountAlone) {
    for (int f = 1; f <= 4; ++f) service.addNotification(war(f));
    // Same millisecond as the additions, so this id matches the first notification added.
    service.markAsRead(war(1).id);
    service.addNotification(war(5));
    EXPECT_EQ(service.unreadCount(), 4) << "the pushed-out one was already read";
    EXPECT_EQ(service.unreadNotifications().size(), 4u);
}

TEST_F(GameNotificationServiceTest, MarkAndRemoveChangeTheCountOnceAndIgnoreUnknownIds) {
    service.addNotification(war(1));
    service.addNotification(war(2));
    service.addNotification(war(3));

    // Nothing has advanced the clock, so war(2).id here is the id of the second notification
    // added.
    service.markAsRead(war(2).id);
    service.markAsRead(war(2).id);
    EXPECT_EQ(service.unreadCount(), 2) << "a second mark lowers nothing";
    EXPECT_FALSE(service.hasAutoReadTimer(war(2).id));
    // The list is newest first (war 3, war 2, war 1), so index 1 is war 2.
    EXPECT_TRUE(service.notifications()[1].isRead) << "replaced in place";

    service.removeNotification(war(2).id);
    EXPECT_EQ(service.unreadCount(), 2) << "removing a read notification";
    service.removeNotification(war(3).id);
    EXPECT_EQ(service.unreadCount(), 1) << "removing an unread one";
    EXPECT_FALSE(service.hasAutoReadTimer(war(3).id));
    EXPECT_EQ(ids(), std::vector<std::string>{war(1).id});

    // Neither id was ever added, so the count stays and nothing is published.
    service.markAsRead("war_7_7_0");
    service.removeNotification("no-such-id");
    EXPECT_EQ(service.unreadCount(), 1);
    // Three additions, then one mark and one removal, each lowering the count by one.
    EXPECT_EQ(published, (std::vector<int>{1, 2, 3, 2, 1}));
}

TEST_F(GameNotificationServiceTest, ClearAllEmptiesTheStackAndNoTimerFiresAfterwards) {
    service.addNotification(war(1));
    service.addNotification(war(2));
    service.clearAll();
    EXPECT_TRUE(service.notifications().empty());
    EXPECT_EQ(service.unreadCount(), 0);
    // Drops the first two values so that only the new notification's changes are checked.
    published.clear();

    const auto third = war(3);
    service.addNotification(third);
    loop.advance(2000);
    // Reading it early cancels its timer: nothing changes at the five-second mark, and the loop
    // ends idle.
    service.markAsRead(third.id);
    loop.advance(10000);
    EXPECT_EQ(service.unreadCount(), 0);
    EXPECT_EQ(published, (std::vector<int>{1, 0}));
    EXPECT_TRUE(loop.idle()) << "no timer left behind";
}

TEST_F(GameNotificationServiceTest, DisposeDropsEverythingAndIgnoresLaterAdditions) {
    service.addNotification(war(1));
    service.dispose();
    EXPECT_TRUE(service.isDisposed());
    EXPECT_TRUE(service.notifications().empty());
    EXPECT_EQ(service.unreadCount(), 0);
    EXPECT_FALSE(service.unreadCountNotifier().hasListeners());

    // After disposal, additions are ignored, and a second dispose does nothing.
    service.addNotification(war(2));
    EXPECT_TRUE(service.notifications().empty());
    service.dispose();
    loop.advance(10000);
    EXPECT_TRUE(loop.idle());
    // Only the first addition's value was recorded; nothing from disposal onward reached the
    // fixture's listener.
    EXPECT_EQ(published, std::vector<int>{1});
}

TEST_F(GameNotificationServiceTest, DestroyedServiceLeavesNoLiveTimer) {
    {
        GameNotificationService shortLived;
        // Its timer is pending when the block ends, so the destructor must cancel it.
        shortLived.addNotification(war(1));
    }
    loop.advance(10000);  // a timer that outlived its service would run against freed memory
    EXPECT_TRUE(loop.idle());
}

TEST_F(GameNotificationServiceTest, EveryChangeOfTheListIsAnnouncedAlsoWhenTheCountStays) {
    int changes = 0;
    service.listVersionNotifier().addListener([&] { ++changes; });
    for (int f = 1; f <= 5; ++f) {
        service.addNotification(war(f));
        // One millisecond apart, so each notification gets its own id.
        loop.advance(1);
    }
    EXPECT_EQ(changes, 5) << "the fifth pushed out an unread one: same count, new list";
    const std::string newest = service.notifications().front().id;
    service.markAsRead(newest);
    // The first mark announces a change; the repeat finds it already read and announces nothing.
    service.markAsRead(newest);
    EXPECT_EQ(changes, 6) << "a repeated read changes nothing";
    service.removeNotification(newest);
    EXPECT_EQ(changes, 7) << "removing a read one keeps the count but changes the list";
    service.clearAll();
    EXPECT_EQ(changes, 8);
    service.dispose();
    // Ignored after disposal, so no further change is announced.
    service.addNotification(war(9));
    EXPECT_EQ(changes, 8);
}
