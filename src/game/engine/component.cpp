/*
 * Keeps the map's scene tree. Each component owns its children through shared pointers, loads once
 * when it first reaches a game, and takes part in frames only after that load. add and attach
 * start loads, and load reports its outcome to the task that add returned. removeFromParent and
 * notifyRemoved take a subtree out and run onRemove. Frame walks sort the children lazily through
 * a dirty flag; update and tap walks visit a copy of the child list and skip any child whose
 * parent is no longer this. PositionComponent adds a box whose top-left corner is the local
 * origin.
 */
#include "game/engine/component.hpp"
#include "game/engine/map_game.hpp"

#include <QPainter>

#include <algorithm>
#include <stdexcept>

namespace th {

Component::Component() = default;
Component::~Component() = default;

void Component::setPriority(int priority) {
    // An unchanged priority leaves the parent's order alone, so no resort is requested.
    if (priority == m_priority) return;
    m_priority = priority;
    if (m_parent) m_parent->m_childrenDirty = true;
}

async::Task<void> Component::add(std::shared_ptr<Component> child) {
    // A child may be added only once: one that already has a parent, was removed, or is a root is
    // refused, so a removed component is never reused.
    if (!child || child.get() == this) throw std::logic_error("Component::add: no child");
    if (child->m_parent || child->m_removed || child->m_isRoot)
        throw std::logic_error("Component::add: the child already belongs to a scene");
    child->m_parent = this;
    // Insertion order breaks priority ties; the counter only grows, so orders among siblings stay
    // unique.
    child->m_order = m_nextOrder++;
    m_children.push_back(child);
    m_childrenDirty = true;
    auto done = child->m_loadDone.task();
    // Without a game, the child's load waits until this subtree is attached to one.
    if (m_game) {
        child->attach(m_game);
        m_game->sceneChanged();
    }
    return done;
}

void Component::becomeRoot(MapGame* game) {
    // The root skips onLoad: it is marked loaded and its load task is completed at once.
    m_isRoot = true;
    m_loadStarted = true;
    m_loaded = true;
    m_loadDone.complete();
    attach(game);
}

void Component::attach(MapGame* game) {
    m_game = game;
    if (!m_loadStarted) {
        // m_loadStarted makes the load run only once, even when a subtree is attached again.
        m_loadStarted = true;
        async::detach(load());  // its outcome is reported through m_loadDone
    }
    for (auto& child : m_children) child->attach(game);
}

void Component::detachGame() {
    m_game = nullptr;
    for (auto& child : m_children) child->detachGame();
}

async::Task<void> Component::load() {
    auto self = shared_from_this();  // kept alive until the load has finished
    std::exception_ptr error;
    try {
        co_await onLoad();
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        // A failed load drops the child; m_loaded is still false, so no onRemove runs for it.
        if (m_parent) removeFromParent();
        m_loadDone.completeError(error);
        co_return;
    }
    // A component removed while loading still ends up loaded, but it is not mounted, and frames
    // skip it because it has no parent.
    m_loaded = true;
    m_loadDone.complete();
}

async::Task<void> Component::onLoad() { co_return; }

void Component::removeFromParent() {
    Component* parent = m_parent;
    if (!parent) return;
    auto& siblings = parent->m_children;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& c) { return c.get() == this; });
    // Hold ourselves while the parent lets go, so onRemove runs on a live object.
    std::shared_ptr<Component> keep;
    if (it != siblings.end()) {
        // The parent's pointer may be the last owner; copying it into keep delays destruction
        // until this method returns.
        keep = *it;
        siblings.erase(it);
    }
    m_parent = nullptr;
    m_removed = true;
    notifyRemoved();
    if (m_game) m_game->sceneChanged();
}

void Component::notifyRemoved() {
    // Only loaded components get onRemove, and the recursion stops at unloaded children. The
    // children keep their parent link and are not marked removed.
    if (!m_loaded) return;
    onRemove();
    for (auto& child : m_children) child->notifyRemoved();
}

void Component::sortChildrenIfNeeded() {
    if (!m_childrenDirty) return;
    m_childrenDirty = false;
    // Example: (priority, order) pairs (1,0), (0,1), (1,2) sort to (0,1), (1,0), (1,2). The lower
    // priority comes first, so it is drawn first and lies beneath.
    std::stable_sort(m_children.begin(), m_children.end(), [](const auto& a, const auto& b) {
        return a->m_priority != b->m_priority ? a->m_priority < b->m_priority : a->m_order < b->m_order;
    });
}

void Component::update(double) {}
void Component::render(QPainter&) {}
void Component::applyTransform(QPainter&) const {}
bool Component::containsLocalPoint(Vec2) const { return false; }

void Component::updateTree(double dt) {
    update(dt);
    if (m_children.empty()) return;
    sortChildrenIfNeeded();
    // A snapshot: an update may remove itself or others, or add new children.
    const auto snapshot = m_children;
    // A child removed during this frame no longer has this parent and is skipped; children added
    // during the frame wait for the next one.
    for (const auto& child : snapshot)
        if (child->m_parent == this && child->m_loaded) child->updateTree(dt);
}

void Component::renderTree(QPainter& painter) {
    // Save and restore keep this component's transform from reaching its siblings.
    painter.save();
    applyTransform(painter);
    render(painter);
    sortChildrenIfNeeded();
    for (const auto& child : m_children)
        if (child->m_loaded) child->renderTree(painter);
    painter.restore();
}

bool Component::dispatchTap(Vec2 parentPoint) {
    const Vec2 local = toLocal(parentPoint);
    sortChildrenIfNeeded();
    const auto snapshot = m_children;
    // Back to front: the child drawn last, which is on top, is asked first.
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        const auto& child = *it;
        if (child->m_parent == this && child->m_loaded && child->dispatchTap(local)) return true;
    }
    // Children receive the point in this component's frame; only when none of them takes it does
    // this component test itself.
    return containsLocalPoint(local) && onTapDown();
}

Vec2 PositionComponent::topLeft() const {
    // Example: position (100, 50), size (20, 10) and a centre anchor give (90, 45).
    return m_anchor == Anchor::center ? m_position - m_size * 0.5 : m_position;
}

void PositionComponent::applyTransform(QPainter& painter) const {
    const Vec2 t = topLeft();
    painter.translate(t.x, t.y);
}

Vec2 PositionComponent::toLocal(Vec2 parentPoint) const { return parentPoint - topLeft(); }

bool PositionComponent::containsLocalPoint(Vec2 p) const {
    // Edges count: a point exactly on the box's right or bottom side is inside.
    return p.x >= 0 && p.y >= 0 && p.x <= m_size.x && p.y <= m_size.y;
}

}  // namespace th
