/*
 * Lays a table of values out into pages and paints them, working throughout in units of 1/1200
 * inch. generate() measures the rows and fills the page list and the row heights; paintPage() then
 * reads both without measuring rows again, so a change of columns, rows, fonts or margins calls
 * for a new generate(). The header and footer bands are each one function that measures and, given
 * a painter, also draws, which keeps the space reserved equal to the space painted. print()
 * generates by itself, while pageImage() relies on an earlier generate().
 */
#include "TableReport.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>

namespace report {

namespace {

// 1200 / 25.4 is about 47.24 units per millimetre, so the 1.5 mm gap is about 70.9 units.
constexpr double kUnitsPerMm = TableReport::Resolution / 25.4;
constexpr double kGap = 1.5 * kUnitsPerMm;
constexpr double kCellPadH = 1.0 * kUnitsPerMm;
constexpr double kCellPadV = 0.5 * kUnitsPerMm;
constexpr double kRuleWidth = 0.25 * kUnitsPerMm;
// Large enough for any wrapped text; the layout measures with it before pages exist.
constexpr double kUnbounded = 1e7;

double mm(double v) { return v * kUnitsPerMm; }

QFont bold(QFont f) {
    f.setBold(true);
    return f;
}

double lineHeight(const QFont& f) { return QFontMetricsF(f).height(); }

// Empty text still counts as one line, so a blank row keeps its height. The width is held at 1 or
// more because a column narrower than its two paddings would give a negative one.
double textHeight(const QFont& f, double width, int flags, const QString& text) {
    const QFontMetricsF fm(f);
    if (text.isEmpty()) return fm.height();
    return std::max(fm.height(), fm.boundingRect(QRectF(0, 0, std::max(width, 1.0), kUnbounded), flags, text).height());
}

// A null painter means a measuring pass, in which nothing is drawn.
void rule(QPainter* p, double width, double y) {
    if (!p) return;
    p->save();
    p->setPen(QPen(Qt::black, kRuleWidth));
    p->drawLine(QPointF(0, y), QPointF(width, y));
    p->restore();
}

}  // namespace

// One font pixel equals one report unit: 9 pt gives 9 * 1200 / 72 = 150 and 14 pt gives 233. A
// pixel size does not depend on the device's dpi, so text measured before a device exists keeps
// its size under the painter's scale; a font set in points would not.
QFont reportFont(const QString& family, double pointSize, bool isBold) {
    QFont f(family);
    f.setStyleHint(QFont::SansSerif);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setPixelSize(std::max(1, int(std::lround(pointSize * TableReport::Resolution / 72.0))));
    f.setBold(isBold);
    return f;
}

TableReport::TableReport()
    : m_titleFont(reportFont(QStringLiteral("Arial"), 14, true)),
      m_textFont(reportFont(QStringLiteral("Arial"), 9)),
      m_footerFont(reportFont(QStringLiteral("Arial"), 8)) {}

QPageLayout TableReport::pageLayout() const {
    return QPageLayout(m_pageSize, m_orientation, m_margins, QPageLayout::Millimeter);
}

// The orientation is already applied: A4 portrait, 210 x 297 mm, gives about 9921 x 14031 units.
QSizeF TableReport::paperSize() const {
    const QSizeF size = pageLayout().fullRect(QPageLayout::Millimeter).size();
    return QSizeF(mm(size.width()), mm(size.height()));
}

double TableReport::contentWidth() const { return paperSize().width() - mm(m_margins.left() + m_margins.right()); }

double TableReport::contentHeight() const {
    return paperSize().height() - mm(m_margins.top() + m_margins.bottom());
}

QString TableReport::cellText(const QVariant& value) const {
    if (value.isNull()) return QString();
    switch (value.metaType().id()) {
        case QMetaType::QStringList: return value.toStringList().join(u'\n');
        case QMetaType::QDate: return value.toDate().toString(m_dateFormat);
        case QMetaType::QDateTime: return value.toDateTime().toString(m_dateFormat + QStringLiteral(" HH:mm:ss"));
        case QMetaType::Double:
        case QMetaType::Float: {
            // Below 1e15 a double holds whole numbers exactly, so 12.0 becomes "12". Larger
            // values, fractions, infinities and NaN go to the line below.
            const double d = value.toDouble();
            // Keys and codes arrive as reals: a whole number is printed without decimals.
            if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 1e15) return QString::number(d, 'f', 0);
            // The fewest digits that read back as the same double: 0.1 gives "0.1", without the
            // tail of its binary value.
            return QString::number(d, 'g', QLocale::FloatingPointShortest);
        }
        default: return value.toString();
    }
}

// The index counts from 0: with the pattern "%1/%2", index 2 of 5 pages gives "3/5". Markers are
// replaced one by one, so a pattern may leave out either.
QString TableReport::pageText(int page) const {
    QString text = m_footer.pageText;
    text.replace(QStringLiteral("%1"), QString::number(page + 1));
    text.replace(QStringLiteral("%2"), QString::number(pageCount()));
    return text;
}

// Measuring and painting must use the same flags, or a row's height would not fit its text.
// Without word wrap the text still breaks at newlines, so list cells make a row grow too.
int TableReport::cellFlags(const Column& column) const {
    int flags = int(column.alignment) | Qt::AlignTop;
    if (column.wordWrap) flags |= Qt::TextWordWrap;
    return flags;
}

// The tallest cell sets the height, plus 0.5 mm of padding above and below. A row shorter than the
// column list counts its absent cells as empty.
double TableReport::rowHeight(const Row& row) const {
    double height = lineHeight(m_textFont);
    for (int c = 0; c < m_columns.size(); ++c) {
        const QString text = c < row.size() ? cellText(row.at(c)) : QString();
        const double width = mm(m_columns.at(c).widthMm) - 2 * kCellPadH;
        height = std::max(height, textHeight(m_textFont, width, cellFlags(m_columns.at(c)), text));
    }
    return height + 2 * kCellPadV;
}

// Returns where the rows start, measured from the top of the content area. Each step that moves y
// must stay outside the painter checks, otherwise generate() would reserve a different height from
// the one paintPage() uses.
double TableReport::headerBand(QPainter* p) const {
    const double width = contentWidth();
    const QFont labelFont = bold(m_textFont);
    double y = 0;

    double logoWidth = 0;
    double top = lineHeight(m_titleFont);
    if (!m_header.logo.isNull()) {
        const double h = mm(m_header.logoHeightMm);
        // The width follows the picture's proportions up to 40% of the content width, which leaves
        // room for the title: 400 x 200 pixels at 16 mm high come out 32 mm wide.
        logoWidth = std::min(width * 0.4, h * m_header.logo.width() / std::max(1, m_header.logo.height()));
        top = std::max(top, h);
        if (p) p->drawImage(QRectF(0, 0, logoWidth, h), m_header.logo);
    }
    if (p && !m_header.title.isEmpty()) {
        p->setFont(m_titleFont);
        const double left = logoWidth > 0 ? logoWidth + kGap : 0;
        p->drawText(QRectF(left, 0, width - left, top), int(m_header.titleAlignment) | Qt::AlignVCenter,
                    m_header.title);
    }
    y = top + kGap;

    if (!m_header.lines.isEmpty()) {
        rule(p, width, y);
        y += kGap;
        // The widest label is found first, so that all values start at the same x.
        const QFontMetricsF fm(labelFont);
        double labelWidth = 0;
        for (const HeaderLine& line : m_header.lines)
            labelWidth = std::max(labelWidth, fm.horizontalAdvance(line.label));
        for (const HeaderLine& line : m_header.lines) {
            if (p) {
                p->setFont(labelFont);
                // Drawing at a point places the baseline there, hence the added ascent; the
                // value's rectangle starts from the top of the line.
                p->drawText(QPointF(0, y + fm.ascent()), line.label);
                p->setFont(m_textFont);
                p->drawText(QRectF(labelWidth + kGap, y, width - labelWidth - kGap, fm.height()),
                            Qt::AlignLeft | Qt::AlignTop, line.value);
            }
            y += fm.height();
        }
        y += kGap;
    }

    const bool titles =
        std::any_of(m_columns.begin(), m_columns.end(), [](const Column& c) { return !c.title.isEmpty(); });
    if (titles) {
        rule(p, width, y);
        y += kCellPadV;
        double rowH = lineHeight(labelFont);
        double x = 0;
        for (const Column& c : m_columns) {
            // Titles are drawn before the tallest one is known, so the cell has no real lower
            // limit; top alignment keeps them level.
            const QRectF cell(x + kCellPadH, y, mm(c.widthMm) - 2 * kCellPadH, kUnbounded);
            const int flags = int(c.alignment) | Qt::AlignTop | Qt::TextWordWrap;
            rowH = std::max(rowH, textHeight(labelFont, cell.width(), flags, c.title));
            if (p) {
                p->setFont(labelFont);
                p->drawText(cell, flags, c.title);
            }
            x += mm(c.widthMm);
        }
        y += rowH + kCellPadV;
        rule(p, width, y);
        y += kGap;
    }
    return y;
}

// The height depends on neither the page nor the texts, so generate() can ask for it with page 0
// before any page exists.
double TableReport::footerBand(QPainter* p, int page) const {
    const double width = contentWidth();
    const double h = lineHeight(m_footerFont);
    const double bandHeight = kGap + h;
    if (!p) return bandHeight;

    const double top = contentHeight() - bandHeight;
    rule(p, width, top);
    const QRectF line(0, top + kGap, width, h);
    p->setFont(m_footerFont);
    p->drawText(line, Qt::AlignLeft | Qt::AlignVCenter, m_footer.text);
    if (m_footer.showPrinted) {
        QString printed = m_printedAt.toString(m_dateFormat + QStringLiteral(" HH:mm:ss"));
        if (!m_footer.printedLabel.isEmpty()) printed = m_footer.printedLabel + u' ' + printed;
        p->drawText(line, Qt::AlignHCenter | Qt::AlignVCenter, printed);
    }
    if (!m_footer.pageText.isEmpty()) p->drawText(line, Qt::AlignRight | Qt::AlignVCenter, pageText(page));
    return bandHeight;
}

void TableReport::generate() {
    // Must come first: the callback may change the header, and with it the height measured below.
    if (m_beforePrint) m_beforePrint();
    m_printedAt = QDateTime::currentDateTime();

    m_rowHeights.clear();
    m_pages.clear();
    const double available = contentHeight() - headerBand(nullptr) - footerBand(nullptr, 0);
    PageRows page;
    double used = 0;
    for (int r = 0; r < m_rows.size(); ++r) {
        const double h = rowHeight(m_rows.at(r));
        m_rowHeights.append(h);
        // A row taller than a whole page gets a page of its own and is cut at its bottom.
        if (page.count > 0 && used + h > available) {
            // With 1000 units available and rows of 400, 400 and 300, the third would reach 1100:
            // the page closes as {0, 2} and the next opens as {2, 0}, its count raised below.
            m_pages.append(page);
            page = PageRows{r, 0};
            used = 0;
        }
        ++page.count;
        used += h;
    }
    // The last page is still open here. Without rows it is {0, 0}, so the bands still get a page.
    m_pages.append(page);
    m_generated = true;
}

// Expects a painter already scaled to report units, and rows unchanged since generate(), since
// heights are looked up by row index. An index out of range paints nothing.
void TableReport::paintPage(QPainter& painter, int page) const {
    if (page < 0 || page >= m_pages.size()) return;
    painter.save();
    painter.setPen(Qt::black);
    const double top = headerBand(&painter);
    const double bottom = contentHeight() - footerBand(&painter, page);

    painter.save();
    // Keeps a row taller than the page from running over the footer.
    painter.setClipRect(QRectF(0, top, contentWidth(), bottom - top));
    painter.setFont(m_textFont);
    double y = top;
    const PageRows& rows = m_pages.at(page);
    for (int r = rows.first; r < rows.first + rows.count; ++r) {
        const Row& row = m_rows.at(r);
        double x = 0;
        for (int c = 0; c < m_columns.size(); ++c) {
            const Column& column = m_columns.at(c);
            const QRectF cell(x + kCellPadH, y + kCellPadV, mm(column.widthMm) - 2 * kCellPadH,
                              m_rowHeights.at(r) - 2 * kCellPadV);
            if (c < row.size()) painter.drawText(cell, cellFlags(column), cellText(row.at(c)));
            x += mm(column.widthMm);
        }
        y += m_rowHeights.at(r);
    }
    painter.restore();
    painter.restore();
}

bool TableReport::print(QPagedPaintDevice& device) {
    generate();
    // Set before the painter begins, so that the first page already has this layout.
    device.setPageLayout(pageLayout());
    QPainter painter;
    if (!painter.begin(&device)) return false;
    // A 600 dpi device gives 0.5. The device's own origin lies inside the margins, so no shift is
    // needed here as it is in pageImage().
    const double sx = device.logicalDpiX() / Resolution;
    const double sy = device.logicalDpiY() / Resolution;
    for (int page = 0; page < pageCount(); ++page) {
        // begin() has already opened the first page. Saving and restoring around each page keeps
        // the scale from multiplying: 0.5 would be 0.25 on the second.
        if (page > 0 && !device.newPage()) return false;
        painter.save();
        painter.scale(sx, sy);
        paintPage(painter, page);
        painter.restore();
    }
    return painter.end();
}

bool TableReport::writePdf(const QString& fileName) {
    QPdfWriter writer(fileName);
    // At the report's own resolution print() scales by 1.
    writer.setResolution(int(Resolution));
    writer.setCreator(QStringLiteral("Korva"));
    writer.setTitle(m_header.title);
    return print(writer);
}

// At 96 dpi the scale is 0.08 and an A4 portrait sheet gives 794 x 1123 pixels, rounded up. A page
// index out of range leaves the sheet white.
QImage TableReport::pageImage(int page, double dpi) const {
    const double scale = dpi / Resolution;
    const QSizeF paper = paperSize() * scale;
    QImage image(int(std::ceil(paper.width())), int(std::ceil(paper.height())), QImage::Format_RGB32);
    image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(scale, scale);
    // Applied after the scale, so the margins are in report units: 6.35 mm is 300 units, or 24
    // pixels at 96 dpi.
    painter.translate(mm(m_margins.left()), mm(m_margins.top()));
    paintPage(painter, page);
    return image;
}

}  // namespace report
