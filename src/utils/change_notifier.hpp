#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace th {

/// An observable value's listener list (screens listen to the clock and the unread count).
class ChangeNotifier {
public:
    using Listener = std::function<void()>;
    virtual ~ChangeNotifier() = default;

    /// Adds a listener; returns an id for removeListener.
    uint64_t addListener(Listener fn);
    void removeListener(uint64_t id);
    bool hasListeners() const { return !m_listeners.empty(); }

protected:
    /// Calls every listener present when the call starts; a listener's exception reaches the caller.
    void notifyListeners();
    /// Drops every listener; later notifications do nothing.
    void disposeNotifier();

private:
    struct Entry {
        uint64_t id;
        Listener fn;
    };
    std::vector<Entry> m_listeners;
    uint64_t m_nextId = 1;
    bool m_disposed = false;
};

/// What the display layer tells the rules about frame building: listeners must not run while a frame
/// is being built, so notifications wait for the frame's end. Without a probe, notify at once.
class FrameProbe {
public:
    virtual ~FrameProbe() = default;
    virtual bool isBuildingFrame() const = 0;
    virtual void addPostFrameCallback(std::function<void()> fn) = 0;

    static FrameProbe* installed();
    static void install(FrameProbe* probe);
};

}  // namespace th
