#pragma once
// The keyboard's Caps Lock toggle, as KBDUP sets it. The GUI layer installs the real one;
// until then the state is only remembered.

namespace qv::core {

class KeyboardLock {
public:
    virtual ~KeyboardLock() = default;
    virtual void setCapsLock(bool on) = 0;
};

KeyboardLock& keyboardLock();
void setKeyboardLock(KeyboardLock* lock);   // nullptr: the remembering stand-in
// What the stand-in was last told.
bool standInCapsLock();

}  // namespace qv::core
