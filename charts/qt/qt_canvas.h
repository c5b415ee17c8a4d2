#pragma once
// The chart canvas on a QImage through QPainter, without anti-aliasing (the charts smooth
// by supersampling); masks are grayscale images. Fonts: the bundled Liberation fonts.

#include "charts/model/canvas.h"

#include <QImage>
#include <memory>

namespace qv::ui::charts {

// Loads the bundled fonts once; true when "Liberation Sans" is available.
bool loadChartFonts();

class QtSurface final : public Surface {
public:
    QtSurface(int width, int height, bool mask);
    ~QtSurface() override;
    int width() const override { return image_.width(); }
    int height() const override { return image_.height(); }
    void resize(int width, int height) override;
    Canvas& canvas() override;
    std::uint32_t pixel(int x, int y) const override;
    void setPixel(int x, int y, std::uint32_t rgb) override;
    void copyFrom(const Surface& source) override;
    // The image with every pending drawing done.
    const QImage& image() const;

private:
    class PainterCanvas;
    QImage image_;
    bool mask_;
    std::unique_ptr<PainterCanvas> canvas_;
};

class QtChartBackend final : public ChartBackend {
public:
    std::unique_ptr<Surface> createSurface(int width, int height, bool mask) override;
    bool saveImage(const Surface& image, const std::string& fileName, std::string& error) override;
};

// The process's backend for charts on forms.
QtChartBackend& chartBackend();

}  // namespace qv::ui::charts
