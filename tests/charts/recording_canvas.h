/*
 * Stands in for real drawing by turning canvas calls into lines of text, in the order they arrive.
 * The backend hands out surfaces, each surface owns one canvas, and a test reads the canvas's list
 * after the chart has drawn. No pixels exist: surfaces keep only a size, so checks here rest on
 * coordinates, text and fill colours. Saving an image just notes its name and size, or fails on
 * request.
 */
#pragma once
// A canvas with fixed font metrics that records what is drawn, for geometry and draw-order
// tests; and a backend whose surfaces are recording canvases.

#include "charts/model/canvas.h"

#include <string>
#include <vector>

namespace qv::ui::charts::test {

class RecordingCanvas final : public Canvas {
public:
    // Grows for as long as the canvas lives; a test that wants only the latest drawing has to
    // clear it first.
    std::vector<std::string> calls;

    // 6 pixels a character (7 bold); 13 pixels high with a descent of 3 at 8 points.
    int textWidth(std::string_view t) override { return static_cast<int>(t.size()) * (font.bold ? 7 : 6); }
    // Whole-number division rounds down: at 10 points the height is 130 / 8 = 16 and the descent
    // 30 / 8 = 3.
    int fontHeight() override { return 13 * font.size / 8; }
    int fontDescent() override { return 3 * font.size / 8; }
    void line(Point a, Point b) override { add("line", {a, b}); }
    void polygon(std::span<const Point> p) override { add("polygon", {p.begin(), p.end()}); }
    void polyline(std::span<const Point> p) override { add("polyline", {p.begin(), p.end()}); }
    void ellipse(Rect r) override { add("ellipse", {{r.left, r.top}, {r.right, r.bottom}}); }
    void rectangle(Rect r) override { add("rectangle", {{r.left, r.top}, {r.right, r.bottom}}); }
    void fillRect(Rect r) override { add("fillRect", {{r.left, r.top}, {r.right, r.bottom}}); }
    // The two end points are left out, so arcs in the same rectangle record the same text.
    void arc(Rect r, Point, Point) override { add("arc", {{r.left, r.top}, {r.right, r.bottom}}); }
    // Only plain text records the font colour; angled and clipped text do not.
    void textOut(int x, int y, std::string_view t) override { calls.push_back("text " + std::to_string(x) + "," + std::to_string(y) + " " + std::string(t) + colour(font.color)); }
    void textOutAngle(int x, int y, int a, std::string_view t) override {
        calls.push_back("textAngle" + std::to_string(a) + " " + std::to_string(x) + "," + std::to_string(y) + " " + std::string(t));
    }
    void textRectEllipsis(Rect r, std::string_view t) override {
        calls.push_back("textRect " + std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::string(t));
    }
    // A null region means that clipping is lifted; the shape of a region is not recorded.
    void setClip(const ClipRegion* r) override { calls.push_back(r ? "clip" : "unclip"); }

    static std::string colour(TColor c) {
        char b[16];
        // Masked to 24 bits, so there are six digits at most and the buffer suffices. The digits
        // follow the stored value, with no channels swapped.
        std::snprintf(b, sizeof b, " #%06X", c & 0xFFFFFF);
        return b;
    }

private:
    void add(const char* what, std::vector<Point> pts) {
        std::string s = what;
        for (const auto& p : pts) s += " " + std::to_string(p.x) + "," + std::to_string(p.y);
        // Filled shapes end with the brush colour, as in "rectangle 0,0 10,5 #0000FF"; lines,
        // polylines and arcs have no fill and stop after their points.
        if (std::string(what) == "polygon" || std::string(what) == "ellipse" || std::string(what) == "rectangle" || std::string(what) == "fillRect")
            s += colour(brush.color);
        calls.push_back(s);
    }
};

class RecordingSurface final : public Surface {
public:
    RecordingSurface(int w, int h) : w_(w), h_(h) {}
    int width() const override { return w_; }
    int height() const override { return h_; }
    // Changes the reported size only; calls recorded earlier stay in the canvas.
    void resize(int w, int h) override {
        w_ = w;
        h_ = h;
    }
    Canvas& canvas() override { return canvas_; }
    // Reads as white whatever was drawn or set.
    std::uint32_t pixel(int, int) const override { return 0xFFFFFF; }
    void setPixel(int, int, std::uint32_t) override {}
    void copyFrom(const Surface&) override {}
    RecordingCanvas canvas_;

private:
    int w_, h_;
};

class RecordingBackend final : public ChartBackend {
public:
    // These pointers do not own the surfaces. Each is valid only while the receiver of
    // createSurface keeps its surface alive.
    std::vector<RecordingSurface*> made;
    bool failSaves = false;
    std::vector<std::string> saved;
    std::unique_ptr<Surface> createSurface(int w, int h, bool) override {
        auto s = std::make_unique<RecordingSurface>(w, h);
        made.push_back(s.get());
        return s;
    }
    bool saveImage(const Surface& s, const std::string& name, std::string& error) override {
        if (failSaves) {
            error = "disk full";
            return false;
        }
        // An entry reads like "a.png 240x160"; failed saves are not listed.
        saved.push_back(name + " " + std::to_string(s.width()) + "x" + std::to_string(s.height()));
        return true;
    }
};

}  // namespace qv::ui::charts::test
