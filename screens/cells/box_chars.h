#pragma once
// How the box-character settings change the code page 437 text of a mounted screen.

#include <string>

namespace qv::ui::cells {

struct BoxConversion {
    bool convertBoxLines = false;   // double and mixed lines become single ones
    bool removeVertBox = false;     // the two vertical lines blank
    bool removeAllVert = false;     // every box character blank
    bool removeBoxCorners = false;  // everything but the two horizontal lines blank
};

unsigned char convertBoxChar(unsigned char ch, const BoxConversion& c);
void convertBoxChars(std::string& text, const BoxConversion& c);

}  // namespace qv::ui::cells
