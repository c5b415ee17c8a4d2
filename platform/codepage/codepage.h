#pragma once
// Program text is Windows ANSI (code page 1252) bytes; the GUI and the terminal speak UTF-8.
// These are the only conversions between them. The five bytes CP1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same value, so any byte
// string survives a round trip through UTF-8 unchanged.

#include <optional>
#include <string>
#include <string_view>

namespace qv::platform {

// The character a CP1252 byte stands for.
char32_t cp1252ToUnicode(unsigned char byte);
// The CP1252 byte of a character; nullopt when code page 1252 has none.
std::optional<unsigned char> unicodeToCp1252(char32_t character);

std::string cp1252ToUtf8(std::string_view bytes);
// Characters outside CP1252 and every malformed UTF-8 sequence become '?'.
std::string utf8ToCp1252(std::string_view utf8);
// The same, but nullopt as soon as any character would be lost (for matching names on disk).
std::optional<std::string> utf8ToCp1252Exact(std::string_view utf8);

// Upper case as the Windows ANSI code page has it (a-z and the accented letters with a
// capital in CP1252; the German sharp s and y-diaeresis have none but 0xFF -> 0x9F).
unsigned char cp1252Upper(unsigned char byte);
std::string cp1252ToUpper(std::string_view bytes);
bool cp1252EqualNoCase(std::string_view a, std::string_view b);

// The OEM code page 437 of character-cell screens, byte for byte as the screen shows it:
// 0x01..0x1F and 0x7F are the glyphs (smileys, arrows, the house), 0xB0..0xDF the shades
// and box-drawing characters. 0x00 stays U+0000.
char32_t cp437ToUnicode(unsigned char byte);
std::optional<unsigned char> unicodeToCp437(char32_t character);
std::string cp437ToUtf8(std::string_view bytes);
std::string utf8ToCp437(std::string_view utf8);

// Appends the UTF-8 form of a character (an invalid one is written as U+FFFD).
void appendUtf8(std::string& out, char32_t character);
// Decodes one character at `pos` and moves past it; nullopt for a malformed sequence, after
// which `pos` has moved past the bytes that belong to it (at least one).
std::optional<char32_t> decodeUtf8(std::string_view utf8, std::size_t& pos);

}  // namespace qv::platform
