#pragma once

#include <vector>

#include <QByteArray>
#include <QImage>
#include <QString>

namespace zpltest {

/// The picture as 8-bit grey, the form zbar and the comparisons read.
QImage grey(const QImage& image);
/// Pixels that are dark in one picture and light in the other; every pixel when the sizes differ.
qint64 differingPixels(const QImage& a, const QImage& b);
qint64 darkPixels(const QImage& image, const QRect& area = {});
bool isDark(const QImage& image, int x, int y);
/// The smallest rectangle holding every dark pixel; null when there is none.
QRect inkBounds(const QImage& image);

struct Decoded {
    QString type;  ///< zbar's name: CODE-128, EAN-13, I2/5, QR-Code
    QByteArray data;
};
/// Every symbol zbar finds in the picture.
std::vector<Decoded> decode(const QImage& image);

/// A file of the test's own folder.
QByteArray readTestFile(const QString& relativePath);
QString testPath(const QString& relativePath);

}  // namespace zpltest
