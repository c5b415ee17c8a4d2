/*
 * Fixed wordings of the report messages, several of them cut in two so that the file name can go
 * in between.
 */
#pragma once
// The report commands' own texts, kept as the system has them.

namespace qv::reports::text {

inline constexpr const char* kReportRunning =
    "A report is currently running.  You cannot start another until this one is finished.";
inline constexpr const char* kNotFound = "Report not found: ";
inline constexpr const char* kBoxCaption = "rbldprt";
inline constexpr const char* kLoadPrefix = "The report file name: ";
inline constexpr const char* kStorePlainFailed = " could not be loaded. File manager in use. Application will now terminate.";
inline constexpr const char* kStoreEncipheredFailed =
    " could not be loaded.  File manager is in use. Application will not terminate.";
inline constexpr const char* kRcyPrefix = "The report file name ";
inline constexpr const char* kRcyFailed = " could not be loaded. RCY exception.";
inline constexpr const char* kRtmFailed = " could not be found/run. RTM exception. Application will now terminate.";
inline constexpr const char* kOutOfMemory = "Out of memory during report.";
inline constexpr const char* kArchiveFailed = "Unable to view RAF file";

}  // namespace qv::reports::text
