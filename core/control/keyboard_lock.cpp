#include "core/control/keyboard_lock.h"

#include "platform/host.h"

namespace qv::core {

namespace {

// The host sets the keyboard's toggle where it can reach the keyboard.
class RememberedLock final : public KeyboardLock {
public:
    void setCapsLock(bool on) override {
        on_ = on;
        (void)platform::host().setCapsLock(on);
    }
    bool on() const { return on_; }

private:
    bool on_ = false;
};

RememberedLock standIn;
KeyboardLock* installed = nullptr;

}  // namespace

KeyboardLock& keyboardLock() { return installed ? *installed : standIn; }
void setKeyboardLock(KeyboardLock* lock) { installed = lock; }
bool standInCapsLock() { return standIn.on(); }

}  // namespace qv::core
