#pragma once

#include <QImage>
#include <QPainterPath>

namespace zpl {

/// The label being drawn: grey pixels that are only ever black (0) or white (255). Shapes are
/// filled without antialiasing, as the print head burns whole dots.
class Page {
public:
    explicit Page(QSize size);

    /// Fills the shape black or white; a reversed field flips the dots under it instead.
    void fill(const QPainterPath& path, bool black, bool reverse);
    /// Prints the black pixels of a black-and-white picture with its top-left at `topLeft`.
    void stamp(const QImage& picture, QPoint topLeft, bool reverse);
    /// The page as a one-bit picture.
    QImage toMono() const;

private:
    QImage m_image;
};

}  // namespace zpl
