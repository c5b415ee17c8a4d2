/*
 * Rewrites code page 437 box characters byte by byte, so the text keeps its length. The settings
 * apply in a fixed order, each to the result of the one before.
 */
#include "screens/cells/box_chars.h"

namespace qv::ui::cells {

namespace {
// A double or mixed piece becomes the single one with the same arms: the double corner 201 turns
// into 218.
unsigned char toSingle(unsigned char ch) {
    switch (ch) {
    case 181: case 182: case 185: return 180;
    case 183: case 184: case 187: return 191;
    case 186: return 179;
    case 188: case 189: case 190: return 217;
    case 197: case 206: case 216: return 197;
    case 198: case 199: case 204: return 195;
    case 200: case 211: case 212: return 192;
    case 201: case 213: case 214: return 218;
    case 202: case 207: case 208: return 193;
    case 203: case 209: case 210: return 194;
    case 205: return 196;
    default: return ch;
    }
}
}  // namespace

unsigned char convertBoxChar(unsigned char ch, const BoxConversion& c) {
    if (c.convertBoxLines) ch = toSingle(ch);
    if (c.removeVertBox && (ch == 179 || ch == 186)) ch = ' ';
    // Code page 437 has its line-drawing characters from 179 to 218.
    if (c.removeAllVert && ch >= 179 && ch <= 218) ch = ' ';
    if (c.removeBoxCorners && ch >= 180 && ch <= 218 && ch != 196 && ch != 205) ch = ' ';
    return ch;
}

void convertBoxChars(std::string& text, const BoxConversion& c) {
    for (char& ch : text) ch = static_cast<char>(convertBoxChar(static_cast<unsigned char>(ch), c));
}

}  // namespace qv::ui::cells
