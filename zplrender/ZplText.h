#pragma once

#include <QPainterPath>
#include <QString>

namespace zpl {

/// A printer font as a field asks for it: its name (0 the scalable font, A-H the bitmap fonts)
/// and the character cell in dots.
struct FontSpec {
    char name = 'A';
    int height = 9;
    int width = 5;
};

/// The cell the printer really uses: bitmap fonts only grow by whole multiples of their own cell,
/// the scalable font takes the width of its height when none is given (`width` 0).
FontSpec resolvedFont(char name, int height, int width);

/// The text's outline in the stand-in font scaled to the cell, baseline at y = 0 from x = 0.
/// Needs a QGuiApplication (the offscreen platform will do) for the font database.
QPainterPath textPath(const QString& text, const FontSpec& font);
qreal textWidth(const QString& text, const FontSpec& font);
/// Distance from the top of the character cell down to the baseline.
int baselineOffset(const FontSpec& font);

}  // namespace zpl
