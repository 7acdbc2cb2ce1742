#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRect>
#include <QRegularExpression>
#include <QString>

namespace reporttest {

/// Pages of a PDF file, counted by their page objects ("/Type /Page", not "/Pages").
inline int pdfPageCount(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray data = file.readAll();
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    return int(QString::fromLatin1(data).count(page));
}

/// Where tests leave files worth a look (PDFs, page pictures): under the build folder.
inline QString artifactPath(const QString& name) {
    QDir().mkpath(QStringLiteral(KORVA_ARTIFACT_DIR));
    return QStringLiteral(KORVA_ARTIFACT_DIR) + u'/' + name;
}

/// Pixels darker than mid-grey inside the rectangle.
inline int darkPixels(const QImage& image, const QRect& area) {
    int dark = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128) ++dark;
    return dark;
}

}  // namespace reporttest
