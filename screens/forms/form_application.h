#pragma once
// The Qt application behind the forms of a run without the main window (a batch run): made
// when the first form is, where a display or the offscreen platform allows it.

namespace qv::ui {

// True when forms can be made (an application exists, a display, or a platform is named).
bool formsAvailable();
// Makes the application when there is none; false when forms cannot be shown.
bool ensureFormApplication();
// Lets the forms' events run until no program is left (runningPrograms gives the count).
// Nobody uses these forms but an events file: without one (or once it cannot be read, or has
// run out) the programs have a few seconds to end by themselves; then the run stops with a
// message on standard error and the answer is false.
bool runFormsUntilDone(int (*runningPrograms)());
// The same watch for a run whose windows nobody sees (the offscreen platform): polled with
// the number of programs waiting on their forms, true once the run is to stop (the message
// is on standard error then).
class NobodyWatch {
public:
    // `scripted`: steps other than the events file's are still to come (an old-style keys
    // file); `onForms`: the programs wait on forms (else on a box or a key).
    bool leftAlone(int waitingPrograms, bool scripted = false, bool onForms = true);

private:
    long long aloneSince_ = -1;   // steady-clock milliseconds; -1 while someone is there
};
// Ends the application made here, after every form is gone.
void endFormApplication();

}  // namespace qv::ui
