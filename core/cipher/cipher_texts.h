/*
 * Holds the message box texts and captions of the encipher routine as compile-time views over
 * literals. DoEncryptFile pairs each text with the caption constant of the same stem and copies
 * both into its request.
 */
#pragma once
// The encipher routine's own texts, exactly as the system shows them.

#include <string_view>

namespace qv::core::cipher_texts {

inline constexpr std::string_view kInputMissing = "Input file does not exist.";
inline constexpr std::string_view kInputMissingCaption = "Input file error";
inline constexpr std::string_view kNeedPhrase = "Please enter an encryption phrase";
inline constexpr std::string_view kNeedPhraseCaption = "";
// The three extensions match runtimeEncipherKinds(); a kind added there needs this text changed
// too.
inline constexpr std::string_view kWrongType = "You may only encrypt .DFM, .SRC & .LIB files.";
inline constexpr std::string_view kWrongTypeCaption = "File encryption type error";
// Shown with Yes, No and Cancel; only Yes lets the write go on.
inline constexpr std::string_view kOverwrite = "Output file exists.  Ovewrite?";
inline constexpr std::string_view kOverwriteCaption = "Confirm overwrite";
inline constexpr std::string_view kOpenInput = "Unable to open input file.";
inline constexpr std::string_view kOpenInputCaption = "Input open file error";
inline constexpr std::string_view kCreateOutput = "Unable to create output file.";
inline constexpr std::string_view kCreateOutputCaption = "Ouput file error";

}  // namespace qv::core::cipher_texts
