// Work on worker threads: what it hands back reaches the loop, and nothing of the loop's world (task
// states, completers, coroutine frames) is made, copied or destroyed anywhere but on the loop's thread.
// The races these tests catch show under the ThreadSanitizer build (-DTH_TSAN=ON).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "async/background.hpp"
#include "async/manual_loop.hpp"
#include "async/task.hpp"
#include "services/documents_folder.hpp"
#include "services/save_storage.hpp"

using namespace th::async;
using namespace std::chrono;
namespace fs = std::filesystem;

namespace {

/// Where a coroutine went on after its work, and what it got.
struct Landing {
    std::thread::id thread;
    std::string outcome;
};

Task<void> awaitValue(int v, Landing& landed) {
    try {
        auto work = inBackground<int>([v] { return v * 2; });
        landed.outcome = std::to_string(co_await work);
    } catch (const std::exception& e) {
        landed.outcome = e.what();
    }
    landed.thread = std::this_thread::get_id();
}

Task<void> awaitError(Landing& landed) {
    try {
        auto work = inBackground<int>([]() -> int { throw std::runtime_error("refused"); });
        co_await work;
        landed.outcome = "no error";
    } catch (const std::exception& e) {
        landed.outcome = e.what();
    }
    landed.thread = std::this_thread::get_id();
}

Task<void> awaitNothing(Landing& landed) {
    auto work = inBackground<void>([] {});
    co_await work;
    landed.outcome = "done";
    landed.thread = std::this_thread::get_id();
}

}  // namespace

TEST(BackgroundWorkTest, ValuesErrorsAndSavesOfManyJobsReachTheirAwaitersOnTheLoop) {
    ManualLoop loop;
    const fs::path dir = fs::temp_directory_path() / ("th_background_" + std::to_string(::getpid()));
    th::SaveStorage storage(std::make_shared<th::FixedDocumentsFolder>(dir));

    std::vector<Landing> values(12), errors(4), nothings(4);
    std::vector<Task<void>> tasks;
    for (int i = 0; i < static_cast<int>(values.size()); ++i) tasks.push_back(awaitValue(i, values[i]));
    for (auto& landed : errors) tasks.push_back(awaitError(landed));
    for (auto& landed : nothings) tasks.push_back(awaitNothing(landed));
    Task<void> saved = storage.write("save_1", th::Json{{"metadata", {{"day", 3}}}});
    loop.runUntilIdle();

    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i].outcome, std::to_string(2 * i));
        EXPECT_EQ(values[i].thread, std::this_thread::get_id());
    }
    for (const auto* group : {&errors, &nothings})
        for (const Landing& landed : *group) {
            EXPECT_EQ(landed.outcome, group == &errors ? "refused" : "done");
            EXPECT_EQ(landed.thread, std::this_thread::get_id());
        }
    ASSERT_TRUE(saved.isDone());
    EXPECT_NO_THROW(saved.result());
    EXPECT_TRUE(fs::exists(storage.fileFor("save_1")));
    fs::remove_all(dir);
}

// A loop that ends before the work it waits for: the coroutine waiting goes with the loop, on the loop's
// thread, whether its work still runs or has already handed its result in; what the worker finishes
// later touches nothing of it.
TEST(BackgroundWorkTest, AFrameWaitingForWorkGoesWithItsLoopOnTheLoopsThread) {
    /// A local of the waiting frame: says on which thread the frame was destroyed.
    struct DestroyedOn {
        std::promise<std::thread::id>* seen;
        ~DestroyedOn() { seen->set_value(std::this_thread::get_id()); }
    };
    const auto waiting = [](std::promise<std::thread::id>* seen, std::shared_future<void> go,
                            std::shared_ptr<std::promise<void>> ended) -> Task<int> {
        DestroyedOn guard{seen};
        auto work = inBackground<int>(
            [go, ended] {
                go.wait();
                ended->set_value();
                return 1;
            },
            AtExit::finish);
        co_return co_await work;
    };
    for (const bool workEndsFirst : {false, true}) {
        SCOPED_TRACE(workEndsFirst ? "result handed in, not yet taken" : "work still running");
        std::promise<std::thread::id> seen;
        std::promise<void> letGo;
        auto ended = std::make_shared<std::promise<void>>();
        auto workEnded = ended->get_future();
        auto destroyed = seen.get_future();
        {
            ManualLoop loop;
            loop.setWaitsForBackground(false);
            detach(waiting(&seen, letGo.get_future().share(), ended));
            loop.runUntilIdle();
            if (workEndsFirst) {
                letGo.set_value();
                workEnded.wait();
                ASSERT_TRUE(background::finishBeforeExit(minutes(1)));
            }
        }
        EXPECT_EQ(destroyed.wait_for(seconds(0)), std::future_status::ready) << "the frame outlived its loop";
        if (!workEndsFirst) letGo.set_value();
        // The worker has handed its result over (or found its loop gone) once the end no longer waits.
        ASSERT_TRUE(background::finishBeforeExit(minutes(1)));
        ASSERT_EQ(destroyed.wait_for(seconds(10)), std::future_status::ready);
        EXPECT_EQ(destroyed.get(), std::this_thread::get_id()) << "destroyed on the worker";
    }
}

// A coroutine still waiting on a timer when its loop ends goes with the loop, and so does what its way out
// starts (here, work on a worker): all of it is destroyed on the loop's thread before the loop is gone. A
// later loop, even one built at the same address, takes none of it in and resumes nothing of the old one.
TEST(BackgroundWorkTest, WorkStartedByAFrameLeftOnATimerGoesWithItsLoop) {
    struct Seen {
        bool outerGone = false;
        bool innerGone = false;
        bool innerResumed = false;
    };
    /// A local of a frame: marks it destroyed.
    struct Mark {
        bool* gone;
        ~Mark() { *gone = true; }
    };
    /// A local of the frame on the timer: on its way out it starts a coroutine that waits for work.
    struct StartsWorkOnItsWayOut {
        Seen* seen;
        ~StartsWorkOnItsWayOut() {
            detach([](Seen* seen) -> Task<void> {
                Mark mark{&seen->innerGone};
                auto work = inBackground<int>([] { return 1; }, AtExit::finish);
                co_await work;
                seen->innerResumed = true;
            }(seen));
        }
    };
    Seen seen;
    alignas(ManualLoop) unsigned char place[sizeof(ManualLoop)];
    auto* loop = new (place) ManualLoop;
    detach([](Seen* seen) -> Task<void> {
        Mark mark{&seen->outerGone};
        StartsWorkOnItsWayOut startsWork{seen};
        co_await delay(60'000);
    }(&seen));
    loop->runUntilIdle();
    loop->~ManualLoop();
    EXPECT_TRUE(seen.outerGone) << "the frame on the timer outlived its loop";
    EXPECT_TRUE(seen.innerGone) << "the frame its way out started outlived the loop";
    // The worker has ended and found its loop gone.
    ASSERT_TRUE(background::finishBeforeExit(minutes(1)));

    auto* again = new (place) ManualLoop;
    ASSERT_EQ(static_cast<void*>(again), static_cast<void*>(place));
    again->runUntilIdle();
    EXPECT_FALSE(seen.innerResumed) << "a new loop at the same address resumed the old loop's coroutine";
    again->~ManualLoop();
}
