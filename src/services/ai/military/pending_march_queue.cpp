/*
 * Keeps the orders in one vector with two indexes beside it: a count of orders per officer and,
 * per target city, the positions of its orders in the vector. append updates all three together,
 * and drain and clear empty all three together, so stored positions stay valid in between. The
 * position is taken before the push, so it equals the new order's index.
 */
#include "services/ai/military/pending_march_queue.hpp"

namespace th {

void PendingMarchQueue::append(const PendingMarch& order) {
    m_byOfficer[order.officerId] += 1;
    m_byTarget[order.targetCityIdx].push_back(m_orders.size());
    m_orders.push_back(order);
}

int PendingMarchQueue::countFor(int officerId) const {
    const auto it = m_byOfficer.find(officerId);
    return it == m_byOfficer.end() ? 0 : it->second;
}

const std::vector<std::size_t>& PendingMarchQueue::positionsTargeting(int cityIdx) const {
    static const std::vector<std::size_t> none;
    const auto it = m_byTarget.find(cityIdx);
    return it == m_byTarget.end() ? none : it->second;
}

std::vector<PendingMarch> PendingMarchQueue::drain() {
    std::vector<PendingMarch> out = std::move(m_orders);
    clear();
    return out;
}

void PendingMarchQueue::clear() {
    m_orders.clear();
    m_byOfficer.clear();
    m_byTarget.clear();
}

}  // namespace th
