/*
 * Keeps id-tagged listeners; ids start at 1, so the 0 returned after disposal never names one.
 * notifyListeners walks a copy, so listeners may add or remove others during a pass.
 */
#include "utils/change_notifier.hpp"

#include <algorithm>

namespace th {

uint64_t ChangeNotifier::addListener(Listener fn) {
    if (m_disposed) return 0;
    uint64_t id = m_nextId++;
    m_listeners.push_back({id, std::move(fn)});
    return id;
}

void ChangeNotifier::removeListener(uint64_t id) {
    std::erase_if(m_listeners, [id](const Entry& e) { return e.id == id; });
}

void ChangeNotifier::notifyListeners() {
    if (m_disposed) return;
    auto snapshot = m_listeners;
    for (auto& e : snapshot) {
        // A copied entry runs only if its id is still listed, so one removed earlier in the same
        // pass is skipped; ones added during the pass wait for the next.
        if (std::any_of(m_listeners.begin(), m_listeners.end(), [&](const Entry& x) { return x.id == e.id; })) e.fn();
    }
}

void ChangeNotifier::disposeNotifier() {
    m_disposed = true;
    m_listeners.clear();
}

namespace {
FrameProbe*& probe() {
    static FrameProbe* p = nullptr;
    return p;
}
}  // namespace

FrameProbe* FrameProbe::installed() { return probe(); }
void FrameProbe::install(FrameProbe* p) { probe() = p; }

}  // namespace th
