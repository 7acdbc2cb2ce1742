#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QString>

namespace report {
class TableReport;
}

/// Shows one page of a generated report at a time on a grey surround, scrolled inside the page,
/// zoomed to the page width, the whole page or a percentage (100 % is the paper's real size).
class ReportViewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class ZoomMode { PageWidth, WholePage, Percentage };

    explicit ReportViewer(QWidget* parent = nullptr);
    ~ReportViewer() override;

    /// The report to show (not owned); nothing shows until generate().
    void setReport(report::TableReport* report);
    report::TableReport* report() const { return m_report; }
    /// Generates the report and shows its first page.
    void generate();
    int generations() const { return m_generations; }

    int pageCount() const;
    /// The page shown, from 1; 0 before generation.
    int absolutePageNo() const { return m_page; }
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    /// Pages outside the report go to its first or last page.
    void gotoPage(int page);

    ZoomMode zoomMode() const { return m_zoomMode; }
    void setZoomToPageWidth();
    void setZoomToWholePage();
    void setZoomPercentage(int percent);
    /// The zoom in effect, 1.0 being 100 %.
    double zoomFactor() const;

    QString status() const { return m_status; }
    /// Grey space around the page, in pixels.
    int deadSpace() const { return m_deadSpace; }

signals:
    void pageChanged(int page);
    void statusChanged(const QString& status);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QSizeF paperPixelsAt100() const;
    QSize pagePixels() const;
    void setPage(int page);
    void setStatus(const QString& status);
    void updateScrollBars();

    report::TableReport* m_report = nullptr;
    int m_page = 0;
    int m_generations = 0;
    ZoomMode m_zoomMode = ZoomMode::PageWidth;
    int m_percent = 100;
    int m_deadSpace = 30;
    QString m_status;
    QImage m_cache;
    int m_cachePage = 0;
};
