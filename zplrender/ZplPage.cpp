/*
 * Draws shapes and pictures onto one grey image. A plain shape is painted straight onto the page;
 * a reversed one is first painted on a scratch image and goes through stamp, which inverts page
 * pixels where the picture is dark. Since a reversed field depends on what is already there, the
 * order of calls shapes the result.
 */
#include "ZplPage.h"

#include <QPainter>

namespace zpl {

Page::Page(QSize size) : m_image(size, QImage::Format_Grayscale8) {
    m_image.fill(255);
}

void Page::fill(const QPainterPath& path, bool black, bool reverse) {
    if (!reverse) {
        QPainter p(&m_image);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillPath(path, black ? Qt::black : Qt::white);
        return;
    }
    // Drawn apart and flipped onto the page, so a reversed field shows whatever lies under it.
    const QRect r = path.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1) & m_image.rect();
    if (r.isEmpty()) return;
    QImage scratch(r.size(), QImage::Format_Grayscale8);
    scratch.fill(255);
    {
        QPainter p(&scratch);
        p.setRenderHint(QPainter::Antialiasing, false);
        // Maps the page position r.topLeft() to the scratch image's corner; stamp moves it back.
        p.translate(-r.topLeft());
        p.fillPath(path, Qt::black);
    }
    stamp(scratch, r.topLeft(), true);
}

void Page::stamp(const QImage& picture, QPoint topLeft, bool reverse) {
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    // Clipped to the page, so the loops below stay inside both images.
    const QRect target = QRect(topLeft, grey.size()) & m_image.rect();
    for (int y = target.top(); y <= target.bottom(); ++y) {
        const uchar* src = grey.constScanLine(y - topLeft.y());
        uchar* dst = m_image.scanLine(y);
        for (int x = target.left(); x <= target.right(); ++x) {
            if (src[x - topLeft.x()] >= 128) continue;
            dst[x] = reverse ? uchar(255 - dst[x]) : uchar(0);
        }
    }
}

QImage Page::toMono() const {
    return m_image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
}

}  // namespace zpl
