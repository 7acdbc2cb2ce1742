/*
 * Measures rendered images for the tests: differing dots, dark dots, the bounds of the ink, and
 * the barcodes zbar reads. Everything but the single-dot probe first turns the image into 8-bit
 * grey, and below 128 counts as dark throughout, so a one-bit rendering and a loaded PNG compare
 * alike. The file helpers resolve paths against a folder fixed when the tests are built.
 */
#include "ZplTestSupport.h"

#include <zbar.h>
#include <QFile>

namespace zpltest {

// Gives one byte a pixel, so callers can index a scanline by x; a mono image packs eight pixels
// into a byte.
QImage grey(const QImage& image) {
    return image.convertToFormat(QImage::Format_Grayscale8);
}

bool isDark(const QImage& image, int x, int y) {
    return qGray(image.pixel(x, y)) < 128;
}

qint64 differingPixels(const QImage& a, const QImage& b) {
    // Larger width times larger height: 100x50 against 60x80 gives 100 * 80 = 8000, far beyond any
    // tolerance in use.
    if (a.size() != b.size()) return qint64(std::max(a.width(), b.width())) * std::max(a.height(), b.height());
    const QImage ga = grey(a);
    const QImage gb = grey(b);
    qint64 n = 0;
    for (int y = 0; y < ga.height(); ++y) {
        const uchar* la = ga.constScanLine(y);
        const uchar* lb = gb.constScanLine(y);
        for (int x = 0; x < ga.width(); ++x) n += (la[x] < 128) != (lb[x] < 128);
    }
    return n;
}

qint64 darkPixels(const QImage& image, const QRect& area) {
    const QImage g = grey(image);
    // A null area means the whole image. Any other is clipped, so one that overhangs the edge is
    // fine and one wholly outside counts 0.
    const QRect r = area.isNull() ? g.rect() : area & g.rect();
    qint64 n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const uchar* line = g.constScanLine(y);
        for (int x = r.left(); x <= r.right(); ++x) n += line[x] < 128;
    }
    return n;
}

QRect inkBounds(const QImage& image) {
    const QImage g = grey(image);
    QRect r;
    for (int y = 0; y < g.height(); ++y) {
        const uchar* line = g.constScanLine(y);
        int left = 0;
        while (left < g.width() && line[left] >= 128) ++left;
        // Must come before the scan from the right, which has no bound of its own and relies on
        // the row holding a dark pixel.
        if (left == g.width()) continue;
        int right = g.width() - 1;
        while (line[right] >= 128) --right;
        // Uniting with a null rectangle gives the other one, so the first inked row sets the
        // bounds.
        r |= QRect(QPoint(left, y), QPoint(right, y));
    }
    return r;
}

std::vector<Decoded> decode(const QImage& image) {
    const QImage g = grey(image);
    // zbar wants the rows packed, without Qt's scanline padding.
    QByteArray packed;
    packed.reserve(qsizetype(g.width()) * g.height());
    for (int y = 0; y < g.height(); ++y) {
        packed.append(reinterpret_cast<const char*>(g.constScanLine(y)), g.width());
    }
    zbar::ImageScanner scanner;
    // QR data as the bytes it holds, not zbar's guess at their character set.
    scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);
    // The zbar image only points at the bytes, so packed has to stay alive and unchanged until the
    // scan is over.
    zbar::Image zimage(unsigned(g.width()), unsigned(g.height()), "Y800", packed.constData(),
                       static_cast<unsigned long>(packed.size()));
    scanner.scan(zimage);
    std::vector<Decoded> found;
    for (auto s = zimage.symbol_begin(); s != zimage.symbol_end(); ++s) {
        found.push_back({QString::fromStdString(s->get_type_name()), QByteArray::fromStdString(s->get_data())});
    }
    zimage.set_data(nullptr, 0);
    return found;
}

QString testPath(const QString& relativePath) {
    return QStringLiteral(KORVA_ZPL_TEST_DIR "/") + relativePath;
}

QByteArray readTestFile(const QString& relativePath) {
    QFile f(testPath(relativePath));
    // A file that cannot be opened looks the same as an empty one, so callers have to check for
    // empty bytes.
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return f.readAll();
}

}  // namespace zpltest
