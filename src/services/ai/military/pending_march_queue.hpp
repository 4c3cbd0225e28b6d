#pragma once

#include "services/ai/pending_march.hpp"

#include <cstddef>
#include <initializer_list>
#include <unordered_map>
#include <vector>

namespace th {

/// The computer opponent's march orders of every faction, oldest first, until the battle and march
/// controller drains them. Indexed by officer and by target city, because the military planner asks
/// "is this officer queued?" and "what is ordered into this city?" for nearly every officer it weighs.
/// Orders are only ever appended; drain() and clear() empty the whole queue at once.
class PendingMarchQueue {
public:
    PendingMarchQueue() = default;
    /// A queue holding these orders in this order (set-ups and tests).
    PendingMarchQueue(std::initializer_list<PendingMarch> orders) {
        for (const PendingMarch& o : orders) append(o);
    }

    /// Appends one order (the caller has decided whether a second order for the officer is wanted).
    void append(const PendingMarch& order);
    void push_back(const PendingMarch& order) { append(order); }

    bool empty() const { return m_orders.empty(); }
    std::size_t size() const { return m_orders.size(); }
    /// Every order in queue order.
    const std::vector<PendingMarch>& orders() const { return m_orders; }
    const PendingMarch& operator[](std::size_t i) const { return m_orders[i]; }

    /// Whether some order (of any faction, any mission) names the officer.
    bool hasOrderFor(int officerId) const { return m_byOfficer.contains(officerId); }
    /// How many orders name the officer.
    int countFor(int officerId) const;
    /// Whether some order (of any faction, any mission) targets the city.
    bool hasOrderTargeting(int cityIdx) const { return m_byTarget.contains(cityIdx); }
    /// Positions (into orders()) of the orders that target the city, in queue order.
    const std::vector<std::size_t>& positionsTargeting(int cityIdx) const;

    /// Hands every order over in queue order and leaves the queue empty: the controller's one way in.
    std::vector<PendingMarch> drain();
    /// Drops every order.
    void clear();

private:
    std::vector<PendingMarch> m_orders;
    std::unordered_map<int, int> m_byOfficer;  // officer id -> number of orders
    std::unordered_map<int, std::vector<std::size_t>> m_byTarget;
};

}  // namespace th
