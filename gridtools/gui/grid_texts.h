/*
 * Defines the captions, messages, file filters and error class names of the two grid windows as
 * inline constants, so that several source files can include them without duplicate definitions.
 */
#pragma once
// The grid tools' own texts.

namespace qv::ui::grid_text {

inline constexpr const char* kPourCaption = "Velmor Load CSV to Grid";
inline constexpr const char* kPourTitle = "Load CSV to Grid";
inline constexpr const char* kIntakeCaption = "Velmor Read XLS or XLSX";
inline constexpr const char* kIntakeTitle = "Read XLS or XLSX";
inline constexpr const char* kNotFound = "Unable to find file.";
inline constexpr const char* kPourFilter =
    "CSV comma/tab delimited file|*.csv|TXT comma/tab/delimited file|*.txt|TAB delimited file|*.tab";
inline constexpr const char* kIntakeFilter = "*.XLS Excel 95-97 |*.xls|*.XLSX Excel 2007-2010|*.xlsx";
// Must stay in upper case: the command line word is upper-cased before it is compared with this
// one.
inline constexpr const char* kConvertWord = "XLSXCONVERT";

// Error classes named in "<class> error raised, with message : <text>".
inline constexpr const char* kOpenError = "EFOpenError";
inline constexpr const char* kReadError = "EReadError";
inline constexpr const char* kExportError = "EFCreateError";

}  // namespace qv::ui::grid_text
