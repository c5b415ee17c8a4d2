#pragma once
// Remembered form sizes: a form with RememberSize keeps its place and size in the user's
// registry store, under its program and form names, stamped with the design's
// RememberSizeDate so a redesigned form starts afresh.

#include <string>

namespace qv::ui {

class TQELForm;

// "Software\...\Form Loc Size Storage\<program>-<form>".
std::string formSizeKey(const TQELForm& form);
// Puts the stored place and size on the form; false (nothing changed) when RememberSize is
// off, nothing is stored, the stamp differs or a value cannot be read.
bool SetFormSize(TQELForm& form);
// Stores the form's place and size when RememberSize is on.
void StoreFormSize(const TQELForm& form);

}  // namespace qv::ui
