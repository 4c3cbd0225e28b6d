// The scene's component layer: loading once, priority order, safe removal during frames, taps.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <memory>
#include <string>
#include <vector>

#include "async/manual_loop.hpp"
#include "game/engine/map_game.hpp"
#include "game/support/gui_app.hpp"

using namespace th;

namespace {

/// Records what happens to it in a shared log; its load can be held open or made to fail.
class Probe : public PositionComponent {
public:
    // The log is held by reference, so the test's vector must outlive every probe; the 10 × 10
    // size gives each probe a tap box starting at its position.
    Probe(std::string name, std::vector<std::string>& log, int priority = 0) : m_name(std::move(name)), m_log(log) {
        setPriority(priority);
        setSize({10, 10});
    }
    // Completing it resumes an onLoad that is suspended on it; while it stays open, the add that
    // started the load stays pending.
    async::Completer<void> gate;  // completed by the test while `holdLoad`
    bool holdLoad = false;
    bool failLoad = false;
    bool takesTaps = true;
    std::function<void()> onUpdate;

    // Every tap offered is logged, whether or not it is taken; returning false lets the tap go on
    // to the component below.
    bool onTapDown() override {
        m_log.push_back("tap " + m_name);
        return takesTaps;
    }

protected:
    // The load is logged before it may suspend or throw, so "load" shows up even for a load that
    // never finishes or one that fails; the exception reaches the task returned by add.
    async::Task<void> onLoad() override {
        m_log.push_back("load " + m_name);
        if (holdLoad) co_await gate.task();
        if (failLoad) throw std::runtime_error("broken " + m_name);
    }
    void onRemove() override { m_log.push_back("remove " + m_name); }
    // The hook runs after the log entry, so a component removed by the hook still shows its own
    // "update".
    void update(double) override {
        m_log.push_back("update " + m_name);
        if (onUpdate) onUpdate();
    }
    void render(QPainter&) override { m_log.push_back("render " + m_name); }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

class ComponentTest : public ::testing::Test {
protected:
    void SetUp() override { test::ensureGuiApp(); }

    // The painter is declared after the image and so is destroyed first, before the image it
    // paints on.
    void renderOnce() {
        QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&img);
        game.render(p);
    }

    // Declared before game, so the loop is built first and destroyed last.
    async::ManualLoop loop;
    MapGame game{QStringLiteral(".")};
    std::vector<std::string> log;
};

TEST_F(ComponentTest, AChildTakesPartInFramesOnlyAfterItsLoadFinished) {
    auto a = std::make_shared<Probe>("a", log);
    a->holdLoad = true;
    auto added = game.root().add(a);
    // With the load held open, this frame must not update a, so the log holds only its load.
    game.update(0.016);
    EXPECT_EQ(log, (std::vector<std::string>{"load a"}));
    EXPECT_FALSE(a->isMounted());

    a->gate.complete();
    // Completing the gate only queues the resumption; running the loop lets onLoad finish and the
    // add complete.
    loop.runUntilIdle();
    ASSERT_TRUE(added.isDone());
    EXPECT_FALSE(added.hasError());
    EXPECT_TRUE(a->isMounted());
    game.update(0.016);
    EXPECT_EQ(log.back(), "update a");
    // Mounting must not start a second load.
    EXPECT_EQ(std::count(log.begin(), log.end(), "load a"), 1);
}

TEST_F(ComponentTest, ChildrenAddedBeforeTheParentJoinsLoadWhenItJoins) {
    auto parent = std::make_shared<Probe>("parent", log);
    auto child = std::make_shared<Probe>("child", log);
    // The parent is not in a scene yet, so the child's load does not start; the empty log checks
    // this.
    auto childAdded = parent->add(child);
    loop.runUntilIdle();
    EXPECT_TRUE(log.empty());
    async::detach(game.root().add(parent));
    loop.runUntilIdle();
    EXPECT_TRUE(childAdded.isDone());
    EXPECT_TRUE(child->isMounted());
    game.update(0.016);
    // A parent loads before its children and is updated before them.
    EXPECT_EQ(log, (std::vector<std::string>{"load parent", "load child", "update parent", "update child"}));
}

// Frames run in ascending priority: low (-1000), then mid1 and mid2 (both 10, kept in insertion
// order), then high (2000). Rendering uses the same order.
TEST_F(ComponentTest, FramesFollowPriorityThenInsertionOrder) {
    async::detach(game.root().add(std::make_shared<Probe>("high", log, 2000)));
    async::detach(game.root().add(std::make_shared<Probe>("low", log, -1000)));
    async::detach(game.root().add(std::make_shared<Probe>("mid1", log, 10)));
    async::detach(game.root().add(std::make_shared<Probe>("mid2", log, 10)));
    loop.runUntilIdle();
    log.clear();
    game.update(0.016);
    renderOnce();
    EXPECT_EQ(log, (std::vector<std::string>{"update low", "update mid1", "update mid2", "update high", "render low",
                                             "render mid1", "render mid2", "render high"}));
}

TEST_F(ComponentTest, RemovalDuringAFrameIsSafeAndRunsOnRemoveOnce) {
    auto a = std::make_shared<Probe>("a", log);
    auto b = std::make_shared<Probe>("b", log);
    auto c = std::make_shared<Probe>("c", log);
    async::detach(game.root().add(a));
    async::detach(game.root().add(b));
    async::detach(game.root().add(c));
    loop.runUntilIdle();
    // a takes itself and c off the scene during its own update.
    a->onUpdate = [&] {
        a->removeFromParent();
        c->removeFromParent();
    };
    log.clear();
    game.update(0.016);
    // c is taken off before its turn, so it is never updated; b, which comes after a, is still
    // reached.
    EXPECT_EQ(log, (std::vector<std::string>{"update a", "remove a", "remove c", "update b"}));
    EXPECT_TRUE(a->isRemoved());
    EXPECT_FALSE(a->isMounted());
    // A second removal must not run onRemove again.
    a->removeFromParent();
    EXPECT_EQ(std::count(log.begin(), log.end(), "remove a"), 1);
    EXPECT_EQ(game.root().children().size(), 1u);
}

TEST_F(ComponentTest, AFailedLoadFailsTheAddAndDropsTheChild) {
    auto a = std::make_shared<Probe>("a", log);
    a->failLoad = true;
    auto added = game.root().add(a);
    loop.runUntilIdle();
    ASSERT_TRUE(added.isDone());
    // result() rethrows the runtime_error thrown by onLoad.
    EXPECT_THROW(added.result(), std::runtime_error);
    EXPECT_TRUE(game.root().children().empty());
    EXPECT_FALSE(a->isMounted());
}

TEST_F(ComponentTest, AChildRemovedWhileLoadingNeverMounts) {
    auto a = std::make_shared<Probe>("a", log);
    a->holdLoad = true;
    auto added = game.root().add(a);
    // Removed while its load is suspended, so completing the gate afterwards must not mount it.
    a->removeFromParent();
    a->gate.complete();
    loop.runUntilIdle();
    EXPECT_TRUE(added.isDone());
    EXPECT_FALSE(a->isMounted());
    game.update(0.016);
    EXPECT_EQ(log, (std::vector<std::string>{"load a"}));
}

TEST_F(ComponentTest, ATapGoesToTheTopmostComponentUnderThePointThatTakesIt) {
    game.setViewportSize({100, 100});
    game.setZoom(0.5);
    game.setCameraPosition({100, 100});
    auto under = std::make_shared<Probe>("under", log, 1);
    auto over = std::make_shared<Probe>("over", log, 5);
    auto passive = std::make_shared<Probe>("passive", log, 9);
    passive->takesTaps = false;
    // All three cover map 110..120; passive has the highest priority (9), so it is asked first.
    for (auto& p : {under, over, passive}) {
        p->setPosition({110, 110});
        async::detach(game.root().add(p));
    }
    loop.runUntilIdle();
    log.clear();
    // View (10, 10) at zoom 0.5 is map (120, 120): inside all three boxes (110..120).
    EXPECT_TRUE(game.tapAt({10, 10}));
    // passive is asked and declines, then over takes the tap; under is never asked.
    EXPECT_EQ(log, (std::vector<std::string>{"tap passive", "tap over"}));
    log.clear();
    // View (30, 30) is map 100 + 30 / 0.5 = 160, outside every box, so no probe is asked and no
    // tap is taken.
    EXPECT_FALSE(game.tapAt({30, 30}));
    EXPECT_TRUE(log.empty());
}

TEST_F(ComponentTest, AddRefusesAChildThatAlreadyBelongsToAScene) {
    auto a = std::make_shared<Probe>("a", log);
    async::detach(game.root().add(a));
    auto other = std::make_shared<Probe>("other", log);
    // a belongs to the root from the moment add is called, even while it is loading, so this add
    // throws at once.
    EXPECT_THROW(other->add(a), std::logic_error);
    // Lets a's pending add finish before the test ends.
    loop.runUntilIdle();
}

TEST_F(ComponentTest, OptionalFrameWorkIsBoundedPerFrameAndSpareWorkTakesWhatTheFrameLeft) {
    renderOnce();
    int granted = 0;
    while (granted <= MapGame::kFrameWorkUnits && game.tryConsumeFrameWork()) ++granted;
    EXPECT_EQ(granted, MapGame::kFrameWorkUnits);
    EXPECT_TRUE(game.frameWorkDeferred()) << "a refusal asks for another frame";

    // Spare work runs after the frame's drawing with the units left and, when none are left, waits
    // without asking for another frame.
    int spareRun = 0;
    // Queues twice the per-frame budget; the next render runs only kFrameWorkUnits of them.
    for (int i = 0; i < 2 * MapGame::kFrameWorkUnits; ++i) game.addSpareFrameWork([&] { ++spareRun; });
    renderOnce();
    EXPECT_EQ(spareRun, MapGame::kFrameWorkUnits);
    EXPECT_FALSE(game.frameWorkDeferred());
    renderOnce();
    EXPECT_EQ(spareRun, MapGame::kFrameWorkUnits) << "spare work not run is dropped, to be asked for again";
}

TEST_F(ComponentTest, TheZoomIsSteadyWhenAFrameKeepsThePreviousFramesZoom) {
    game.setZoom(0.8);
    // The first frame after a zoom change is not steady; a second frame at the same zoom is. A
    // change of just 0.01 counts as a change again.
    renderOnce();
    EXPECT_FALSE(game.isZoomSteady());
    renderOnce();
    EXPECT_TRUE(game.isZoomSteady());
    game.setZoom(0.81);
    renderOnce();
    EXPECT_FALSE(game.isZoomSteady());
}

}  // namespace
