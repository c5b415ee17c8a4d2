#pragma once
// Window handles for the engine: each form or window that takes messages registers its
// QObject here and gets a small number the engine can hold and pass back. Posted and sent
// messages arrive at the receiver as a WindowMessageEvent.

#include "platform/host.h"

#include <QEvent>
#include <QObject>
#include <QPointer>

#include <map>

namespace qv::platform {

class WindowMessageEvent final : public QEvent {
public:
    explicit WindowMessageEvent(const WindowMessage& message) : QEvent(eventType()), message_(message) {}
    static QEvent::Type eventType();

    const WindowMessage& message() const { return message_; }
    // What a sent message answers; the receiver sets it.
    std::int64_t result = 0;

private:
    WindowMessage message_;
};

class WindowRegistry {
public:
    // A new handle for the receiver; it is dropped when the receiver is destroyed.
    WindowHandle add(QObject* receiver);
    void remove(WindowHandle handle);
    // nullptr for an unknown handle or a receiver already gone.
    QObject* find(WindowHandle handle) const;
    // The receiver's handle, 0 when it has none.
    WindowHandle handleOf(const QObject* receiver) const;

private:
    std::map<WindowHandle, QPointer<QObject>> windows_;
    WindowHandle next_ = 1;
};

// The process's window handles.
WindowRegistry& windowRegistry();

}  // namespace qv::platform
