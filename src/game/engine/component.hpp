#pragma once

#include <memory>
#include <vector>

#include "async/task.hpp"
#include "utils/vec2.hpp"

class QPainter;

namespace th {

class MapGame;

/// A node of the map scene. Children are kept in priority order (ties in insertion order); a child
/// loads once, as soon as it is part of a game, and takes part in frames only after its load finished.
/// Removal is immediate and safe during a frame: frames walk a snapshot of the children.
class Component : public std::enable_shared_from_this<Component> {
public:
    Component();
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    int priority() const { return m_priority; }
    void setPriority(int priority);

    /// Adds a child (which must have no parent). The task finishes once the child has loaded, or fails
    /// with its load's error (the child is then dropped). A child removed before its load ends never mounts.
    async::Task<void> add(std::shared_ptr<Component> child);
    /// Takes this component out of its parent; a mounted component runs onRemove (its children too).
    void removeFromParent();

    Component* parent() const { return m_parent; }
    MapGame* game() const { return m_game; }
    /// Loaded and still in the scene: it is updated, drawn and hit-tested.
    bool isMounted() const { return m_loaded && !m_removed && (m_parent != nullptr || m_isRoot); }
    bool isLoaded() const { return m_loaded; }
    /// True once taken out of its parent.
    bool isRemoved() const { return m_removed; }
    /// The children in drawing order (loading ones included).
    const std::vector<std::shared_ptr<Component>>& children() const { return m_children; }

    /// One frame: this component's update, then its mounted children's, in drawing order.
    void updateTree(double dt);
    /// Draws this component and then its mounted children, in its own local frame.
    void renderTree(QPainter& painter);
    /// Offers a tap at a point of the parent's frame to the mounted descendants from the top of the
    /// drawing order down, then to this component; true once one of them took it.
    bool dispatchTap(Vec2 parentPoint);
    /// Runs the tap handler; true when the component took the tap.
    virtual bool onTapDown() { return false; }

    /// Makes this component the root of a game's scene (mounted at once, no load).
    void becomeRoot(MapGame* game);
    /// Forgets the game in the whole subtree (the game is going away).
    void detachGame();

protected:
    /// Asynchronous load, run once when the component first becomes part of a game.
    virtual async::Task<void> onLoad();
    virtual void onRemove() {}
    virtual void update(double dt);
    virtual void render(QPainter& painter);
    /// Moves the painter from the parent's frame into this component's frame.
    virtual void applyTransform(QPainter& painter) const;
    /// The point of the parent's frame in this component's frame.
    virtual Vec2 toLocal(Vec2 parentPoint) const { return parentPoint; }
    /// Whether a point of the local frame lies on the component (for taps).
    virtual bool containsLocalPoint(Vec2 localPoint) const;

private:
    void attach(MapGame* game);
    async::Task<void> load();
    void notifyRemoved();
    void sortChildrenIfNeeded();

    int m_priority = 0;
    Component* m_parent = nullptr;
    MapGame* m_game = nullptr;
    std::vector<std::shared_ptr<Component>> m_children;
    uint64_t m_nextOrder = 0;
    uint64_t m_order = 0;  // insertion order among siblings, for stable priority ties
    bool m_childrenDirty = false;
    bool m_loadStarted = false;
    bool m_loaded = false;
    bool m_removed = false;
    bool m_isRoot = false;
    async::Completer<void> m_loadDone;
};

/// How a positioned component's box sits on its position.
enum class Anchor { topLeft, center };

/// A component with a position and a box in its parent's frame; its local frame has the box's
/// top-left corner at (0, 0).
class PositionComponent : public Component {
public:
    Vec2 position() const { return m_position; }
    void setPosition(Vec2 p) { m_position = p; }
    Vec2 size() const { return m_size; }
    void setSize(Vec2 s) { m_size = s; }
    Anchor anchor() const { return m_anchor; }
    void setAnchor(Anchor a) { m_anchor = a; }
    /// The box's top-left corner in the parent's frame.
    Vec2 topLeft() const;

protected:
    void applyTransform(QPainter& painter) const override;
    Vec2 toLocal(Vec2 parentPoint) const override;
    bool containsLocalPoint(Vec2 localPoint) const override;

private:
    Vec2 m_position;
    Vec2 m_size;
    Anchor m_anchor = Anchor::topLeft;
};

}  // namespace th
