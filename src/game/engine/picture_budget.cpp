/*
 * Tracks the bytes of kept pictures per owner. Entries are keyed by raw pointer and hold a weak
 * pointer to notice owners that have died. trim evicts owners in order of the frame in which each
 * last drew.
 */
#include "game/engine/picture_budget.hpp"

#include <algorithm>
#include <vector>

namespace th {

void PictureBudget::use(const std::shared_ptr<DroppablePictures>& owner, std::size_t bytes, std::uint64_t frame) {
    if (!owner) return;
    if (bytes == 0) {
        forget(owner.get());
        return;
    }
    // Reporting again replaces the previous figure rather than adding to it.
    Entry& e = m_entries[owner.get()];
    e.owner = owner;
    e.bytes = bytes;
    e.frame = frame;
}

void PictureBudget::forget(const DroppablePictures* owner) { m_entries.erase(owner); }

std::size_t PictureBudget::bytes() const {
    std::size_t total = 0;
    for (const auto& [key, e] : m_entries)
        if (!e.owner.expired()) total += e.bytes;
    return total;
}

void PictureBudget::trim(std::uint64_t frame) {
    std::size_t total = 0;
    std::vector<std::pair<std::uint64_t, const DroppablePictures*>> oldest;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->second.owner.expired()) {
            // Dead owners are cleared here and never counted toward the total.
            it = m_entries.erase(it);
            continue;
        }
        total += it->second.bytes;
        if (it->second.frame != frame) oldest.emplace_back(it->second.frame, it->first);
        ++it;
    }
    if (total <= m_maxBytes) return;
    // Oldest frame first. Example: with a limit of 10, A holding 6 bytes at frame 3, B 6 at frame
    // 5 and C 4 in the current frame, only A is dropped and 10 fits.
    std::sort(oldest.begin(), oldest.end());
    for (const auto& [usedFrame, key] : oldest) {
        // Current-frame entries are never candidates, so the total may stay above the limit.
        if (total <= m_maxBytes) break;
        auto it = m_entries.find(key);
        if (it == m_entries.end()) continue;
        const auto owner = it->second.owner.lock();
        total -= it->second.bytes;
        m_entries.erase(it);
        // The entry is erased first, so a forget call made from dropPictures finds nothing.
        if (owner) owner->dropPictures();
    }
}

}  // namespace th
