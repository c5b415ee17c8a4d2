#pragma once
// Files that keep written bytes in memory for a while (sequential files gather their lines)
// register here while they hold any. Whatever hands a file to someone else (another open of
// a name, a started process, a chain, the end of the process) flushes them first, so that
// nobody sees a file shorter than its writer does.

namespace qv::platform {

class WriteBehind {
public:
    virtual void flushWrites() = 0;

protected:
    ~WriteBehind() = default;
};

// Registering twice, or withdrawing one that is not registered, does nothing.
void holdWrites(WriteBehind& file);
void releaseWrites(WriteBehind& file);
// Every registered file flushed; cheap when none holds anything.
void flushAllWrites();

}  // namespace qv::platform
