#pragma once
// The one word the interpreter loop tests after every command. Whatever the loop must stop
// for at a command boundary (quit, escape, a waiting trap or chain, a function's return, the
// message pump, tracing) raises it through the flags below; the loop reads the flags
// themselves only while the word is raised, and lowers it when none of them is set.

namespace qv::core {

// The run-time thread's, like the programs whose flags raise it.
inline bool attentionRaised = true;

inline void raiseAttention() noexcept { attentionRaised = true; }
inline bool attentionWaiting() noexcept { return attentionRaised; }
inline void lowerAttention() noexcept { attentionRaised = false; }

// A program's flag that the loop must see at the next command boundary: setting it raises
// the word. It reads and assigns like the bool it stands for.
class AttentionFlag {
public:
    explicit AttentionFlag(bool on = false) noexcept : on_(on) {
        if (on) raiseAttention();
    }
    AttentionFlag(const AttentionFlag& o) noexcept : AttentionFlag(o.on_) {}
    AttentionFlag& operator=(bool on) noexcept {
        on_ = on;
        if (on) raiseAttention();
        return *this;
    }
    AttentionFlag& operator=(const AttentionFlag& o) noexcept { return *this = o.on_; }
    operator bool() const noexcept { return on_; }

private:
    bool on_;
};

}  // namespace qv::core
