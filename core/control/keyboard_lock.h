#pragma once
// The keyboard's Caps Lock toggle, as KBDUP sets it: through the host (which reaches the
// keyboard of an X11 desktop), the state remembered as well.

namespace qv::core {

class KeyboardLock {
public:
    virtual ~KeyboardLock() = default;
    virtual void setCapsLock(bool on) = 0;
};

KeyboardLock& keyboardLock();
void setKeyboardLock(KeyboardLock* lock);   // nullptr: the host's, remembered
// What the stand-in was last told.
bool standInCapsLock();

}  // namespace qv::core
