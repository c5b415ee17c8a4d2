#include "reports/devices/qt_conversions.h"

#include "platform/codepage/codepage.h"

#include <QPageSize>
#include <QSizeF>

#include <algorithm>

namespace qv::reports {

QString qtText(std::string_view cp1252) {
    // Outside 0x80..0x9F code page 1252 is Latin-1, which Qt converts directly.
    for (char c : cp1252)
        if (static_cast<unsigned char>(c) >= 0x80 && static_cast<unsigned char>(c) <= 0x9F)
            return QString::fromStdString(platform::cp1252ToUtf8(cp1252));
    return QString::fromLatin1(cp1252.data(), static_cast<qsizetype>(cp1252.size()));
}

QColor qtColor(TColor color) {
    if (color & core::clSystemColor) {
        // A printed page has no desktop theme: the system colours as a default theme shows them.
        switch (color) {
            case core::clWindow:
            case core::clHighlightText: return Qt::white;
            case core::clBtnFace: return QColor(0xF0, 0xF0, 0xF0);
            case core::clHighlight: return QColor(0x00, 0x78, 0xD7);
            default: return Qt::black;
        }
    }
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

QFont qtFont(const Font& font) {
    QFont f(QString::fromStdString(platform::cp1252ToUtf8(font.name)));
    f.setPixelSize(static_cast<int>(std::clamp(font.size, 1, 1000) * kCoordPerPoint));
    f.setBold(font.style & kFontBold);
    f.setItalic(font.style & kFontItalic);
    f.setUnderline(font.style & kFontUnderline);
    f.setStrikeOut(font.style & kFontStrikeOut);
    // Outlines at their design advances, so measuring and drawing at any scale agree.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

QPageLayout qtPageLayout(Coord width, Coord height) {
    const bool landscape = width > height;
    const QSizeF portrait(static_cast<double>(landscape ? height : width) / 1000,
                          static_cast<double>(landscape ? width : height) / 1000);
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
}

}  // namespace qv::reports
