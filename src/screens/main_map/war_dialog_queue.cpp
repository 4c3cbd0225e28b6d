#include "screens/main_map/war_dialog_queue.hpp"

#include "utils/app_logger.hpp"

namespace th {

WarDialogQueue::WarDialogQueue(std::function<bool()> live) : m_live(std::move(live)) {}

WarDialogQueue::~WarDialogQueue() = default;

void WarDialogQueue::enqueue(Job job) {
    m_jobs.push_back(std::move(job));
    if (!m_processing) async::detach(drain());
}

async::Task<void> WarDialogQueue::drain() {
    if (m_processing || m_jobs.empty()) co_return;
    m_processing = true;
    // The queue may be destroyed with its screen while a job runs: `alive` is checked after each wait.
    std::weak_ptr<bool> alive = m_alive;
    while (m_live() && !m_jobs.empty()) {
        auto job = std::move(m_jobs.front());
        m_jobs.pop_front();
        try {
            auto running = job();
            co_await running;
        } catch (const std::exception& e) {
            logger().e("对话框队列任务失败", e);
        }
        if (alive.expired()) co_return;
    }
    m_processing = false;
}

}  // namespace th
