#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>

#include "async/task.hpp"

namespace th {

/// The map screen's serial dialog queue: the computer's requests and the war notices are shown one at a
/// time, in the order they came. A failing job is logged and the next one runs; once the owner is no
/// longer live the jobs left wait unrun (the screen is leaving and answers nothing more).
class WarDialogQueue {
public:
    using Job = std::function<async::Task<void>()>;

    /// `live` tells whether the owner may still show dialogs.
    explicit WarDialogQueue(std::function<bool()> live);
    ~WarDialogQueue();
    WarDialogQueue(const WarDialogQueue&) = delete;
    WarDialogQueue& operator=(const WarDialogQueue&) = delete;

    /// Appends a job and starts draining unless a job is running.
    void enqueue(Job job);
    /// Jobs waiting (the running one excluded).
    std::size_t size() const { return m_jobs.size(); }
    bool isProcessing() const { return m_processing; }

private:
    async::Task<void> drain();

    std::function<bool()> m_live;
    std::deque<Job> m_jobs;
    bool m_processing = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace th
