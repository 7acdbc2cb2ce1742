#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QStringList>

namespace zpl {

#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// A fuzzer reaches the limits at once, and a page at the full limit costs 16 MB to clear: small
// limits keep each input to milliseconds while every path that meets a limit is still taken.
constexpr int kMaxLabelDots = 400;
constexpr int kMaxLabels = 4;
#else
/// Largest label side in dots: ^PW, ^LL and the default size are clamped to it.
constexpr int kMaxLabelDots = 4000;
/// Labels beyond this many in one text are not drawn (a problem says so).
constexpr int kMaxLabels = 50;
#endif

/// What a ZPL text turned into.
struct Rendering {
    /// One picture a label (^XA..^XZ), one dot a pixel, black on white (QImage::Format_Mono).
    QList<QImage> labels;
    /// Each command the renderer does not know, once, in order of appearance ("^XY", "~DG").
    QStringList unknownCommands;
    /// Fields that could not be drawn, e.g. barcode data its symbology refuses.
    QStringList problems;
};

/// Draws the labels of a ZPL text as a printer of `dotsPerMm` (8, 12, 24) would print them.
/// A label without ^PW/^LL takes `defaultLabelDots`, or 4 x 6 inches when that is empty.
/// Needs a QGuiApplication (the offscreen platform will do) for its fonts.
Rendering render(const QByteArray& zpl, int dotsPerMm, QSize defaultLabelDots = {});

}  // namespace zpl
