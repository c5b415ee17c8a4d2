#pragma once
// What a whole-source compile tells a progress display: each text it starts (the main
// source, an include, a library), each statement line compiled and each format line stored.
// A format line is also where a caller with a stop button lets its window messages through.

namespace qv::lang {

class CompileProgress {
public:
    virtual ~CompileProgress() = default;
    // A text of `lines` lines begins: the display runs from 0 to lines - 1.
    virtual void textStarted(int lines) = 0;
    // One statement line is compiled: the display steps once.
    virtual void statementDone() = 0;
    // A format line (counted from 0 in its text) is stored; true when the compile is to stop.
    virtual bool formatLineStored(int line) = 0;
};

}  // namespace qv::lang
