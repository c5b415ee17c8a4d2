/*
 * Keeps a map from small numbers to QObjects, so a window can be named by a handle that outlives
 * it. Handles count up from 1 and are not given out again, so an old one finds nothing rather than
 * another window; 0 means none.
 */
#include "platform/qt/window_registry.h"

namespace qv::platform {

QEvent::Type WindowMessageEvent::eventType() {
    // Each registerEventType() call reserves a new number, so the static keeps one type for the
    // whole process.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

WindowHandle WindowRegistry::add(QObject* receiver) {
    if (!receiver) return 0;
    if (const auto existing = handleOf(receiver)) return existing;
    const WindowHandle handle = next_++;
    windows_[handle] = receiver;
    // The lambda holds the handle, not the object. After remove() the connection remains, but
    // erasing an absent handle does nothing.
    QObject::connect(receiver, &QObject::destroyed, [this, handle] { windows_.erase(handle); });
    return handle;
}

void WindowRegistry::remove(WindowHandle handle) { windows_.erase(handle); }

QObject* WindowRegistry::find(WindowHandle handle) const {
    const auto it = windows_.find(handle);
    return it == windows_.end() ? nullptr : it->second.data();
}

WindowHandle WindowRegistry::handleOf(const QObject* receiver) const {
    for (const auto& [handle, object] : windows_)
        if (object.data() == receiver) return handle;
    return 0;
}

WindowRegistry& windowRegistry() {
    static WindowRegistry registry;
    return registry;
}

}  // namespace qv::platform
