#pragma once
// Which filter the user had selected when a file dialog of the host closed with a choice.
// The host's file dialog gives only the name; a caller that names files by the filter (an
// extension added to a typed name) takes the filter right after the dialog.

namespace qv::platform {

// Set by a host whose dialog can tell (from 0, in the order of the request's filter).
void noteChosenFilter(int index);
// The filter of the last dialog, and forgets it: 0 when the host did not say.
int takeChosenFilter();

}  // namespace qv::platform
