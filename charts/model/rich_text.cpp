/*
 * Measures and draws text with a small set of HTML-like tags. DrawHText parses the text once to
 * collect the width, height, descent and alignment of its lines, and for drawing parses it again
 * to place the runs with those figures. In both passes applyTag changes the canvas font directly,
 * so the passes must start from the same font and handle tags alike, or the measured lines won't
 * fit the drawn ones.
 */
#include "charts/model/rich_text.h"

#include <cctype>
#include <charconv>
#include <vector>

namespace qv::ui::charts {
namespace {

enum class Align { Left, Right, Center };

struct THTLine {
    int Width = 0;
    int Height = 0;
    // Holds the largest font descent in the line, that is the distance from its bottom up to the
    // baseline.
    int Baseline = 0;
    Align Alignment = Align::Left;
};

// The font as it was before a font tag, kept on a stack so that nested tags unwind in order. Bold,
// italic, underline and strikeout aren't part of it.
struct THTFont {
    std::string Face;
    int Size = 0;
    TColor Color = 0;
};

// Cuts off spaces as well as control characters such as tabs and line ends, since anything up to
// the space character counts.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

std::string lowered(std::string_view s) {
    std::string r(s);
    // The cast matters: tolower is undefined for negative values, which a plain char can hold for
    // bytes above 127.
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// Applies a tag to the canvas font; returns true for "br". Alignment tags set align.
bool applyTag(Canvas& c, const std::string& tag, std::vector<THTFont>& stack, Align& align, bool& alignTag) {
    alignTag = false;
    if (tag == "b") c.font.bold = true;
    else if (tag == "i") c.font.italic = true;
    else if (tag == "u") c.font.underline = true;
    else if (tag == "s") c.font.strikeOut = true;
    else if (tag == "/b") c.font.bold = false;
    else if (tag == "/i") c.font.italic = false;
    else if (tag == "/u") c.font.underline = false;
    else if (tag == "/s") c.font.strikeOut = false;
    else if (tag == "br") return true;
    else if (tag == "left" || tag == "center" || tag == "right") {
        align = tag == "left" ? Align::Left : tag == "right" ? Align::Right : Align::Center;
        alignTag = true;
    } else if (tag.rfind("/font", 0) == 0) {
        // A closing tag without an opening one changes nothing.
        if (!stack.empty()) {
            c.font.face = stack.back().Face;
            c.font.size = stack.back().Size;
            c.font.color = stack.back().Color;
            stack.pop_back();
        }
    } else if (tag.rfind("font", 0) == 0) {
        // Saved before the changes below. Attributes that are missing or unreadable keep the
        // current face, size or colour.
        stack.push_back({c.font.face, c.font.size, c.font.color});
        c.font.face = GetValueStr(tag, "face", c.font.face);
        const std::string size = GetValueStr(tag, "size", "");
        int n = 0;
        auto [p, ec] = std::from_chars(size.data(), size.data() + size.size(), n);
        // A size that is not a whole number keeps the current size.
        if (ec == std::errc() && p == size.data() + size.size() && n > 0) c.font.size = n;
        c.font.color = GetHTMLColor(GetValueStr(tag, "color", ""), c.font.color);
    }
    return false;
}

int lineStart(const Rect& r, const THTLine& l) {
    switch (l.Alignment) {
    case Align::Right: return r.right - l.Width;
    case Align::Center: return r.left + (r.right - r.left - l.Width) / 2;
    default: return r.left;
    }
}

}  // namespace

// Looks for the name followed directly by an equals sign. A quoted value may contain spaces, an
// unquoted one ends at the first space, and a missing end takes the rest of the tag. The search is
// case-sensitive, so callers pass a lowered tag.
std::string GetValueStr(std::string_view tag, std::string_view name, std::string_view defaultValue) {
    const std::string key = std::string(name) + "=";
    const auto at = tag.find(key);
    if (at == std::string_view::npos) return std::string(defaultValue);
    std::string_view rest = tag.substr(at + key.size());
    std::size_t end;
    if (!rest.empty() && rest.front() == '"') {
        rest.remove_prefix(1);
        end = rest.find('"');
    } else {
        end = rest.find(' ');
    }
    if (end != std::string_view::npos) rest = rest.substr(0, end);
    return std::string(trimmed(rest));
}

TColor GetHTMLColor(std::string_view text, TColor defaultColor) {
    // Accepts just a hash sign and six hex digits: #ff8000 gives 255, 128, 0. If one of the pairs
    // isn't fully hex, the default is returned.
    if (text.size() != 7 || text[0] != '#') return defaultColor;
    unsigned v[3];
    for (int i = 0; i < 3; ++i) {
        auto [p, ec] = std::from_chars(text.data() + 1 + 2 * i, text.data() + 3 + 2 * i, v[i], 16);
        if (ec != std::errc() || p != text.data() + 3 + 2 * i) return defaultColor;
    }
    return rgb(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]));
}

// With draw false, sets the right and bottom of r to the measured size; with draw true, leaves r
// alone and uses it for alignment. The font is as on entry afterwards.
void DrawHText(Canvas& canvas, std::string_view text, Rect& r, bool draw) {
    const FontSpec entryFont = canvas.font;
    std::vector<THTLine> lines;
    auto newLine = [&](Align a) {
        THTLine l;
        l.Alignment = a;
        // A line starts with the height of the current font, so an empty line still takes up
        // space.
        l.Height = canvas.fontHeight();
        l.Baseline = canvas.fontDescent();
        lines.push_back(l);
    };

    // Measuring pass.
    {
        std::vector<THTFont> stack;
        newLine(Align::Left);
        std::string run;
        auto flush = [&] {
            if (run.empty()) return;
            THTLine& l = lines.back();
            l.Width += canvas.textWidth(run);
            l.Height = std::max(l.Height, canvas.fontHeight());
            l.Baseline = std::max(l.Baseline, canvas.fontDescent());
            run.clear();
        };
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '<') {
                run += text[i];
                continue;
            }
            // The run so far must be measured before the tag is applied, because it belongs to the
            // old font.
            flush();
            std::size_t close = text.find('>', i + 1);
            const std::string tag = lowered(trimmed(text.substr(i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1)));
            // A tag that is never closed swallows the rest of the text, and the loop ends.
            i = close == std::string_view::npos ? text.size() : close;
            Align a = lines.back().Alignment;
            bool alignTag = false;
            // A new line inherits the alignment of the previous one. An alignment tag applies to
            // its whole line, so the last one in a line decides.
            if (applyTag(canvas, tag, stack, a, alignTag)) newLine(lines.back().Alignment);
            else if (alignTag) lines.back().Alignment = a;
        }
        flush();
    }
    // Tags left open would otherwise carry their font into the drawing pass.
    canvas.font = entryFont;

    if (!draw) {
        int w = 0, h = 0;
        for (const auto& l : lines) {
            w = std::max(w, l.Width);
            h += l.Height;
        }
        r.right = r.left + w;
        r.bottom = r.top + h;
        return;
    }

    const bool entryBaseline = canvas.baselineText;
    canvas.baselineText = true;
    std::vector<THTFont> stack;
    std::size_t li = 0;
    int x = lineStart(r, lines[0]);
    // y is the bottom of the current line. Text is placed at y minus the descent, so fonts of
    // different sizes share a baseline: height 16 and descent 4 from top 0 put it at 12.
    int y = r.top + lines[0].Height;
    std::string run;
    auto flush = [&] {
        if (run.empty()) return;
        canvas.textOut(x, y - lines[li].Baseline, run);
        x += canvas.textWidth(run);
        run.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '<') {
            run += text[i];
            continue;
        }
        flush();
        std::size_t close = text.find('>', i + 1);
        const std::string tag = lowered(trimmed(text.substr(i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1)));
        i = close == std::string_view::npos ? text.size() : close;
        // Required by applyTag but unused here, since the lines already hold their alignment.
        Align a{};
        bool alignTag = false;
        if (applyTag(canvas, tag, stack, a, alignTag) && li + 1 < lines.size()) {
            ++li;
            x = lineStart(r, lines[li]);
            y += lines[li].Height;
        }
    }
    flush();
    canvas.font = entryFont;
    canvas.baselineText = entryBaseline;
}

// The size is what counts in the result: callers read its width and height.
Rect MeasureHText(Canvas& canvas, std::string_view text) {
    Rect r;
    DrawHText(canvas, text, r, false);
    return r;
}

}  // namespace qv::ui::charts
