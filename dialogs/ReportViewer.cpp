/*
 * Paints one page of a generated report into a scrolling viewport, at a zoom taken from the
 * viewport's size or from a fixed percentage. generate() must run before a page shows; page moves
 * then go through gotoPage(), which limits the number, to setPage(), which stores it and emits the
 * signals. The page's pixel size follows from the paper and the zoom, and both the scroll ranges
 * and the drawing use it, so a new zoom or window size has to pass through updateScrollBars().
 */
#include "ReportViewer.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QScrollBar>

#include "platform/report/TableReport.h"

ReportViewer::ReportViewer(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::ClickFocus);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
}

ReportViewer::~ReportViewer() = default;

void ReportViewer::setReport(report::TableReport* r) {
    m_report = r;
    m_page = 0;
    m_cache = QImage();
    updateScrollBars();
    viewport()->update();
}

void ReportViewer::generate() {
    if (!m_report) return;
    setStatus(tr("Gerando o relatório..."));
    m_report->generate();
    ++m_generations;
    m_cache = QImage();
    // Going back to 0 makes setPage(1) see a change; if page 1 was already shown it would
    // otherwise return early and send no signals.
    m_page = 0;
    setPage(1);
}

int ReportViewer::pageCount() const { return m_report && m_report->generated() ? m_report->pageCount() : 0; }

void ReportViewer::firstPage() { gotoPage(1); }
void ReportViewer::priorPage() { gotoPage(m_page - 1); }
void ReportViewer::nextPage() { gotoPage(m_page + 1); }
void ReportViewer::lastPage() { gotoPage(pageCount()); }

void ReportViewer::gotoPage(int page) {
    // std::clamp needs a lower bound that is not above the upper one, so an empty report has to
    // stop here.
    if (pageCount() == 0) return;
    setPage(std::clamp(page, 1, pageCount()));
}

void ReportViewer::setPage(int page) {
    if (page == m_page) return;
    m_page = page;
    viewport()->update();
    emit pageChanged(m_page);
    setStatus(tr("Página %1 de %2").arg(m_page).arg(pageCount()));
}

void ReportViewer::setStatus(const QString& status) {
    m_status = status;
    emit statusChanged(status);
}

void ReportViewer::setZoomToPageWidth() {
    m_zoomMode = ZoomMode::PageWidth;
    updateScrollBars();
}

void ReportViewer::setZoomToWholePage() {
    m_zoomMode = ZoomMode::WholePage;
    updateScrollBars();
}

void ReportViewer::setZoomPercentage(int percent) {
    m_zoomMode = ZoomMode::Percentage;
    m_percent = std::max(1, percent);
    updateScrollBars();
}

QSizeF ReportViewer::paperPixelsAt100() const {
    if (!m_report) return {};
    const QSizeF units = m_report->paperSize();
    return QSizeF(units.width() * logicalDpiX() / report::TableReport::Resolution,
                  units.height() * logicalDpiY() / report::TableReport::Resolution);
}

double ReportViewer::zoomFactor() const {
    const QSizeF paper = paperPixelsAt100();
    if (paper.isEmpty()) return m_percent / 100.0;
    // With a dead space of 30 and a viewport 854 wide, 794 pixels remain; paper 397 pixels wide
    // then gets zoom 2.0. The floor of 1 keeps the factor positive in a tiny window.
    const double width = std::max(1, viewport()->width() - 2 * m_deadSpace);
    const double height = std::max(1, viewport()->height() - 2 * m_deadSpace);
    switch (m_zoomMode) {
        case ZoomMode::PageWidth: return width / paper.width();
        case ZoomMode::WholePage: return std::min(width / paper.width(), height / paper.height());
        case ZoomMode::Percentage: break;
    }
    return m_percent / 100.0;
}

QSize ReportViewer::pagePixels() const {
    const QSizeF paper = paperPixelsAt100() * zoomFactor();
    return QSize(int(std::lround(paper.width())), int(std::lround(paper.height())));
}

void ReportViewer::updateScrollBars() {
    const QSize page = pagePixels();
    const QSize view = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, page.width() + 2 * m_deadSpace - view.width()));
    // A page 1000 high in a view 600 high scrolls from 0 to 460; at 460 the page ends at 570,
    // which leaves the 30 pixels of grey below it.
    verticalScrollBar()->setRange(0, std::max(0, page.height() + 2 * m_deadSpace - view.height()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setPageStep(view.height());
    viewport()->update();
}

void ReportViewer::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void ReportViewer::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Qt::gray);
    // pageCount() is 0 without a generated report, so m_report is not null below this line.
    if (m_page < 1 || m_page > pageCount()) return;

    const QSize page = pagePixels();
    int x = m_deadSpace - horizontalScrollBar()->value();
    if (page.width() + 2 * m_deadSpace < viewport()->width()) x = (viewport()->width() - page.width()) / 2;
    const int y = m_deadSpace - verticalScrollBar()->value();

    // Pages are drawn once per page and zoom.
    if (m_cachePage != m_page || m_cache.size() != page) {
        // The image is made at the horizontal DPI and then scaled to exactly the page size,
        // because a rounding difference would fail the size test above at each repaint.
        const double dpi = zoomFactor() * logicalDpiX();
        m_cache = m_report->pageImage(m_page - 1, dpi).scaled(page, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_cachePage = m_page;
    }
    painter.fillRect(QRect(QPoint(x + 3, y + 3), page), Qt::darkGray);
    painter.drawImage(QPoint(x, y), m_cache);
}
