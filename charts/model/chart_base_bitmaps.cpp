/*
 * Draws the chart into bitmaps of a chosen size and smooths shapes by averaging down a double-size
 * drawing. SetBitmapString starts an export: it has CopyToBitmap fill a new surface and passes the
 * result to the backend to save. Painting uses CopyToBitmap as well, for the image on screen.
 * Layout fields, FFontScale and FCStatus are shared with normal painting, so a drawing of another
 * size must put them back before it ends.
 */
#include "charts/model/chart_base.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace qv::ui::charts {

// Each target pixel is the mean of a 2 by 2 block, so the source must be at least twice the target
// in both directions.
void TSCMain::ShrinkBitmap1(const Surface& src, Surface& dest) {
    for (int y = 0; y < dest.height(); ++y)
        for (int x = 0; x < dest.width(); ++x) {
            const std::uint32_t a = src.pixel(2 * x, 2 * y), b = src.pixel(2 * x + 1, 2 * y);
            const std::uint32_t c = src.pixel(2 * x, 2 * y + 1), d = src.pixel(2 * x + 1, 2 * y + 1);
            std::uint32_t out = 0;
            for (int sh = 0; sh <= 16; sh += 8) {
                const std::uint32_t sum = ((a >> sh) & 0xFF) + ((b >> sh) & 0xFF) + ((c >> sh) & 0xFF) + ((d >> sh) & 0xFF);
                // The division drops the fraction: 255, 255, 255 and 0 give 765 / 4 = 191. The
                // byte above the three channels stays 0.
                out |= (sum / 4) << sh;
            }
            dest.setPixel(x, y, out);
        }
}

namespace {

struct Contributor {
    int index;
    float weight;
};

std::vector<std::vector<Contributor>> contributors(int destSize, int srcSize) {
    std::vector<std::vector<Contributor>> all(static_cast<std::size_t>(destSize));
    // Shrinking 6 pixels to 3 gives 2 / 5 = 0.4. Target 1 is then centred on source 2.5, where
    // pixels 2 and 3 weigh 0.32 each and pixels 1 and 4 weigh 0.16. Both sizes must be above 1, or
    // a division by zero follows.
    const float scale = static_cast<float>(destSize - 1) / static_cast<float>(srcSize - 1);
    for (int i = 0; i < destSize; ++i) {
        const float centre = static_cast<float>(i) / scale;
        const int lo = static_cast<int>(std::floor(centre - 1 / scale)) - 1;
        const int hi = static_cast<int>(std::ceil(centre + 1 / scale)) + 1;
        for (int j = lo; j <= hi; ++j) {
            const float dist = std::fabs(centre - static_cast<float>(j)) * scale;
            if (dist >= 1) continue;
            const float w = (1 - dist) * scale;
            if (w == 0) continue;
            int k = j;
            // Positions past an edge are mirrored inward: with 6 source pixels, -1 reads 1 and 6
            // reads 5. A pixel can thus be listed twice, and weighted adds both shares.
            if (k < 0) k = -k;
            if (k >= srcSize) k = 2 * srcSize - 1 - k;
            all[static_cast<std::size_t>(i)].push_back({std::clamp(k, 0, srcSize - 1), w});
        }
    }
    return all;
}

std::uint32_t weighted(const std::vector<Contributor>& cs, const std::function<std::uint32_t(int)>& at) {
    float ch[3] = {0, 0, 0};
    for (const auto& c : cs) {
        const std::uint32_t px = at(c.index);
        for (int k = 0; k < 3; ++k) ch[k] += static_cast<float>((px >> (8 * k)) & 0xFF) * c.weight;
    }
    std::uint32_t out = 0;
    // Weights need not total exactly 1. For the first pixel of a 6 to 3 shrink they total 1.04, so
    // a full 255 would reach 265 and spill into the next channel without the clamp.
    for (int k = 0; k < 3; ++k) out |= static_cast<std::uint32_t>(std::clamp(Round(ch[k]), 0, 255)) << (8 * k);
    return out;
}

}  // namespace

void TSCMain::ShrinkBitmap2(const Surface& src, Surface& dest) {
    // The triangle filter scales by (size - 1): a one-pixel target has no scale, so it takes
    // the box filter.
    if (dest.width() < 2 || dest.height() < 2 || src.width() < 2 || src.height() < 2) {
        ShrinkBitmap1(src, dest);
        return;
    }
    const int dw = dest.width(), sh = src.height();
    // The filter runs across first, then down. This buffer keeps the source height but already has
    // the target width, hence the index y * dw + x.
    std::vector<std::uint32_t> mid(static_cast<std::size_t>(dw * sh));
    const auto cols = contributors(dw, src.width());
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < dw; ++x)
            mid[static_cast<std::size_t>(y * dw + x)] = weighted(cols[static_cast<std::size_t>(x)], [&](int j) { return src.pixel(j, y); });
    const auto rows = contributors(dest.height(), sh);
    for (int y = 0; y < dest.height(); ++y)
        for (int x = 0; x < dw; ++x)
            dest.setPixel(x, y, weighted(rows[static_cast<std::size_t>(y)], [&](int j) { return mid[static_cast<std::size_t>(j * dw + x)]; }));
}

// A width, height or border of zero or less means the control's own value.
void TSCMain::CopyToBitmap(Surface& bitmap, bool antiAlias, int width, int height, int border) {
    const int w = std::max(1, width > 0 ? width : FWidth);
    const int h = std::max(1, height > 0 ? height : FHeight);
    bitmap.resize(w, h);
    const Rect r{0, 0, w, h};
    const int b = border > 0 ? border : FBorderWidth;
    if (antiAlias) {
        auto big = FBackend.createSurface(2 * w, 2 * h, false);
        // CalcChart and RenderChart multiply border and font sizes by this, so b is passed
        // unscaled.
        FFontScale = 2;
        FCStatus = TCStatus::csCalcAll;
        CalcChart(big->canvas(), {0, 0, 2 * w, 2 * h}, b);
        RenderChart(big->canvas(), {0, 0, 2 * w, 2 * h}, false, b);
        FFontScale = 1;
        if (FAntiAlias == TAntiAlias::aaLo) ShrinkBitmap1(*big, bitmap);
        else ShrinkBitmap2(*big, bitmap);
    }
    // The first pass left a double-size layout and a finished status. Asking for everything again
    // gives the text, drawn over the shrunk shapes, its positions at final size.
    FCStatus = TCStatus::csCalcAll;
    CalcChart(bitmap.canvas(), r, b);
    if (!antiAlias) RenderChart(bitmap.canvas(), r, false, b);
    RenderChart(bitmap.canvas(), r, true, b);
    if (w != FWidth || h != FHeight || b != FBorderWidth) {
        // Mouse hit tests use the layout of the last calculation, so after a picture of another
        // size or border it is worked out again for the control.
        FCStatus = TCStatus::csCalcAll;
        FBitmap->resize(std::max(1, FWidth), std::max(1, FHeight));
        CalcChart(FBitmap->canvas(), {0, 0, FWidth, FHeight}, FBorderWidth);
    }
}

// The written text is ignored; the write itself triggers the export, so name and sizes must be set
// before it.
void TSCMain::SetBitmapString(std::string_view) {
    FExportError.clear();
    if (!BitmapImagename.empty()) {
        // The starting size does not matter, since CopyToBitmap resizes the surface.
        auto image = FBackend.createSurface(1, 1, false);
        CopyToBitmap(*image, true, BitmapImageW, BitmapImageH, BitmapImageB);
        std::string error;
        if (!FBackend.saveImage(*image, BitmapImagename, error)) {
            // The writer keeps going; the settings stay for another try.
            FExportError = error.empty() ? "The picture " + BitmapImagename + " could not be saved." : error;
            if (OnExportError) OnExportError(*this, FExportError);
            return;
        }
    }
    BitmapImagename.clear();
    BitmapImageW = BitmapImageH = BitmapImageB = 0;
}

}  // namespace qv::ui::charts
