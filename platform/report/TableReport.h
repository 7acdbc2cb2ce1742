#pragma once

#include <functional>

#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QSizeF>
#include <QString>
#include <QVariant>

class QPagedPaintDevice;
class QPainter;

namespace report {

/// One column of the detail band; its title sits in the header band.
struct Column {
    QString title;
    double widthMm = 30;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool wordWrap = false;  ///< long text breaks into lines and the row grows with it
};

/// "Label: value" on one line of the header band.
struct HeaderLine {
    QString label;
    QString value;
};

struct Header {
    QString title;
    Qt::Alignment titleAlignment = Qt::AlignLeft;
    QImage logo;  ///< drawn at the top left when not null
    double logoHeightMm = 16;
    QList<HeaderLine> lines;  ///< between rules, under the title
};

struct Footer {
    QString text;           ///< left: free text
    bool showPrinted = true;
    QString printedLabel;   ///< put before the date and time of printing
    QString pageText = QStringLiteral("%1");  ///< %1 the page number, %2 the page count; empty: none
};

/// The rows one page holds.
struct PageRows {
    int first = 0;
    int count = 0;
};

/// A paginated table report: a header band (logo, title, label lines, column titles between
/// rules), a detail band of rows whose word-wrapped cells make them grow, and a footer band.
/// It lays out in its own units (Resolution per inch), so every device gets the same pages,
/// and paints onto any paged device (QPdfWriter, QPrinter) or into a picture. Rows are values
/// the caller hands over; a QStringList cell is drawn as lines one above the other.
class TableReport {
public:
    using Row = QList<QVariant>;
    static constexpr double Resolution = 1200;

    TableReport();

    void setPageSize(const QPageSize& size) { m_pageSize = size; }
    QPageSize pageSize() const { return m_pageSize; }
    void setOrientation(QPageLayout::Orientation o) { m_orientation = o; }
    QPageLayout::Orientation orientation() const { return m_orientation; }
    /// Left, top, right, bottom in millimetres.
    void setMarginsMm(const QMarginsF& margins) { m_margins = margins; }
    QMarginsF marginsMm() const { return m_margins; }
    QPageLayout pageLayout() const;

    Header& header() { return m_header; }
    const Header& header() const { return m_header; }
    Footer& footer() { return m_footer; }
    const Footer& footer() const { return m_footer; }

    void setColumns(const QList<Column>& columns) { m_columns = columns; }
    const QList<Column>& columns() const { return m_columns; }
    void setRows(const QList<Row>& rows) { m_rows = rows; }
    const QList<Row>& rows() const { return m_rows; }

    void setTitleFont(const QFont& f) { m_titleFont = f; }
    void setTextFont(const QFont& f) { m_textFont = f; }
    void setFooterFont(const QFont& f) { m_footerFont = f; }
    /// Pattern for date cells (Qt's letters); date-time cells add " HH:mm:ss".
    void setDateFormat(const QString& pattern) { m_dateFormat = pattern; }

    /// Runs at the start of every generation, before the layout (fills header values and the like).
    void setBeforePrint(std::function<void()> callback) { m_beforePrint = std::move(callback); }

    /// Runs the before-print step, stamps the printing time and lays the rows out into pages.
    void generate();
    bool generated() const { return m_generated; }
    /// Pages of the last generation; at least one, also without rows.
    int pageCount() const { return m_pages.size(); }
    const QList<PageRows>& pages() const { return m_pages; }
    QDateTime printedAt() const { return m_printedAt; }

    /// The cell as drawn: dates in the date pattern, whole numbers without decimals, lists as lines.
    QString cellText(const QVariant& value) const;
    /// The page number text of a page (0-based index).
    QString pageText(int page) const;

    /// Paints one page of the last generation with the top-left corner inside the margins at the
    /// painter's origin, in report units.
    void paintPage(QPainter& painter, int page) const;

    /// Generates and paints every page onto the device, in the report's page size and margins.
    bool print(QPagedPaintDevice& device);
    /// Generates and writes a PDF file.
    bool writePdf(const QString& fileName);
    /// One page of the last generation as a picture of the whole sheet at the given resolution.
    QImage pageImage(int page, double dpi) const;
    /// The whole sheet in report units.
    QSizeF paperSize() const;

private:
    double contentWidth() const;
    double contentHeight() const;
    double rowHeight(const Row& row) const;
    int cellFlags(const Column& column) const;
    // Each band's height; painted as well when a painter is given.
    double headerBand(QPainter* p) const;
    double footerBand(QPainter* p, int page) const;

    QPageSize m_pageSize{QPageSize::A4};
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
    QMarginsF m_margins{6.35, 6.35, 6.35, 6.35};
    Header m_header;
    Footer m_footer;
    QList<Column> m_columns;
    QList<Row> m_rows;
    QFont m_titleFont;
    QFont m_textFont;
    QFont m_footerFont;
    QString m_dateFormat = QStringLiteral("dd/MM/yyyy");
    std::function<void()> m_beforePrint;

    bool m_generated = false;
    QDateTime m_printedAt;
    QList<PageRows> m_pages;
    QList<double> m_rowHeights;
};

/// A font sized in report units: point sizes become pixel sizes at Resolution.
QFont reportFont(const QString& family, double pointSize, bool bold = false);

}  // namespace report
