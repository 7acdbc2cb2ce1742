#include "ZplText.h"

#include <algorithm>
#include <cmath>

#include <QFont>
#include <QFontMetricsF>
#include <QTransform>

namespace zpl {

namespace {

// Outlines are taken at one large size and scaled, so every cell size gets the same shapes.
constexpr int kReferencePixels = 1000;
// DejaVu's ascender over its em: letters with ascenders touch the top of the cell, descenders
// its bottom.
constexpr double kAscent = 0.76;
// The printer's scalable font is narrower than DejaVu Sans Condensed at the same height.
constexpr double kScalableNarrowing = 0.82;

struct BitmapFont {
    char name;
    int height;
    int width;
};
// The printer's bitmap fonts' cells at 8 dots/mm (cell width includes the gap).
constexpr BitmapFont kBitmapFonts[] = {{'A', 9, 5},   {'B', 11, 7},  {'C', 18, 10}, {'D', 18, 10},
                                       {'E', 28, 15}, {'F', 26, 13}, {'G', 60, 40}, {'H', 21, 13}};

const BitmapFont* bitmapFont(char name) {
    for (const BitmapFont& f : kBitmapFonts) {
        if (f.name == name) return &f;
    }
    return nullptr;
}

// Built on each use rather than kept: a QFont must not outlive the application's font cache.
QFont scalableFont() {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStretch(QFont::SemiCondensed);
    f.setWeight(QFont::Bold);
    f.setPixelSize(kReferencePixels);
    f.setKerning(false);
    return f;
}

QFont monospaceFont() {
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setWeight(QFont::Bold);
    f.setPixelSize(kReferencePixels);
    f.setKerning(false);
    return f;
}

QFont fontFor(const FontSpec& spec) {
    return bitmapFont(spec.name) ? monospaceFont() : scalableFont();
}

/// Horizontal and vertical scale from the reference outlines to the cell.
QTransform cellScale(const FontSpec& spec) {
    const double sy = double(spec.height) / kReferencePixels;
    double sx;
    if (bitmapFont(spec.name)) {
        const qreal advance = QFontMetricsF(monospaceFont()).horizontalAdvance(QLatin1Char('M'));
        sx = spec.width / std::max<qreal>(advance, 1);
    } else {
        sx = kScalableNarrowing * spec.width / kReferencePixels;
    }
    return QTransform::fromScale(sx, sy);
}

}  // namespace

FontSpec resolvedFont(char name, int height, int width) {
    FontSpec spec;
    spec.name = name;
    if (const BitmapFont* b = bitmapFont(name)) {
        const int magH = std::clamp((std::max(height, 1) + b->height / 2) / b->height, 1, 10);
        const int magW = width > 0 ? std::clamp((width + b->width / 2) / b->width, 1, 10) : magH;
        spec.height = magH * b->height;
        spec.width = magW * b->width;
    } else {
        spec.name = '0';
        spec.height = std::max(height, 1);
        spec.width = width > 0 ? width : spec.height;
    }
    return spec;
}

QPainterPath textPath(const QString& text, const FontSpec& font) {
    QPainterPath path;
    path.addText(QPointF(0, 0), fontFor(font), text);
    return cellScale(font).map(path);
}

qreal textWidth(const QString& text, const FontSpec& font) {
    const qreal reference = QFontMetricsF(fontFor(font)).horizontalAdvance(text);
    return cellScale(font).m11() * reference;
}

int baselineOffset(const FontSpec& font) {
    return int(std::lround(font.height * kAscent));
}

}  // namespace zpl
