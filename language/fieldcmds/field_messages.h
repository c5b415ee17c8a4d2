/*
 * Holds the wording that the field commands show to the user, kept apart from the numbered
 * messages. The constants are string views over literals, so they stay valid for the whole run and
 * can be passed on without copying.
 */
#pragma once
// The field commands' own texts.

#include <string_view>

namespace qv::lang::fieldmsg {

inline constexpr std::string_view NoTempMemory = "No temporary memory remaining.";
inline constexpr std::string_view Unit6Caption = "qv7runtime unit6";
inline constexpr std::string_view ClockCaption = "unit6";
inline constexpr std::string_view CannotSetDate = "Unable to set system date.";
inline constexpr std::string_view CannotSetTime = "Unable to set system time.";
inline constexpr std::string_view UpdtaXbaseInsDel =
    "The Insert/Delete options in UPDTA don't work with CodeBase file array fields";
// This text and the JUST and TRIM ones below are handed to alphaTarget, which shows them when the
// operand type is 'C' and makes the command return before it touches the field.
inline constexpr std::string_view UpXbase =
    "The UP command cannot be used with CodeBase files.  Use the UP() function instead.";
inline constexpr std::string_view JustXbase =
    "The JUST command cannot be used with CodeBase files.  Use the JUST() function instead.";
inline constexpr std::string_view TrimXbase =
    "The TRIM command cannot be used with CodeBase files.  Use the TRIM() function instead.";

// Warnings of the bounds this run time keeps where the commands used to trust the program.
inline constexpr std::string_view XferCut =
    "XFER: the number of characters goes past the storage of a field; only the characters that fit were moved.";
inline constexpr std::string_view RedefOutsideBuffer =
    "REDEF: the field would lie outside the record buffer or the storage it is placed over; it was not changed.";
inline constexpr std::string_view AddOutsideBuffer =
    "ADD: the field would lie outside the record buffer; it was not added.";
// Ends in a colon and a space because the reason is meant to be appended to it.
inline constexpr std::string_view AddNotAdded = "ADD: the field could not be added: ";

}  // namespace qv::lang::fieldmsg
