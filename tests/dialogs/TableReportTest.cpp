/*
 * Tests how TableReport divides rows into pages, formats cells and page numbers, and draws to PDF
 * and image. sampleReport() builds an A4 report with header, three columns and footer, which the
 * tests adapt. The page layout is read only after generate() or writePdf() has run, as these
 * compute it. Written PDFs and pictures go to the artifact folder, and drawing is judged by
 * counting dark pixels in chosen areas.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QImage>
#include <QStringList>

#include "ReportTestSupport.h"
#include "platform/report/TableReport.h"

namespace {

using report::Column;
using report::TableReport;

// Resolution of the page pictures; a length in millimetres becomes pixels as mm / 25.4 * kDpi.
constexpr double kDpi = 96;

// Without `longText` each row gets its own short text, "linha 1" and so on; with it, all rows
// carry that same text in the third column, the only one that wraps.
TableReport sampleReport(int rows, const QString& longText = {}) {
    TableReport r;
    r.setPageSize(QPageSize(QPageSize::A4));
    // The order is left, top, right, bottom, so only the bottom margin is the larger one. The
    // picture test repeats these numbers.
    r.setMarginsMm(QMarginsF(6.35, 6.35, 6.35, 19.05));
    r.header().title = QStringLiteral("Relatório de teste");
    r.header().titleAlignment = Qt::AlignRight;
    r.header().lines = {{QStringLiteral("Empresa:"), QStringLiteral("FRIGORÍFICO TESTE")},
                        {QStringLiteral("Período:"), QStringLiteral("01/02/2024 a 01/02/2024")}};
    r.setColumns({Column{QStringLiteral("Código"), 25, Qt::AlignRight, false},
                  Column{QStringLiteral("Data"), 25, Qt::AlignLeft, false},
                  Column{QStringLiteral("Descrição"), 100, Qt::AlignLeft, true}});
    r.footer().text = QStringLiteral("Rodapé");
    r.footer().printedLabel = QStringLiteral("Emissão:");
    r.footer().pageText = QStringLiteral("Pag.: %1");
    QList<TableReport::Row> data;
    for (int i = 0; i < rows; ++i) {
        data.append({double(i + 1), QDate(2024, 2, 1),
                     longText.isEmpty() ? QStringLiteral("linha %1").arg(i + 1) : longText});
    }
    r.setRows(data);
    return r;
}

// Every row is on exactly one page, in order, and no page is empty.
void expectContiguous(const TableReport& r) {
    // `next` is the row the coming page must start with. Pages of 100, 100 and 50 rows must start
    // at 0, 100 and 200, and the sum must be 250. A gap or an overlap breaks the first check, rows
    // missing at the end break the last.
    int next = 0;
    for (const report::PageRows& p : r.pages()) {
        EXPECT_EQ(p.first, next);
        // A report without rows still has a page, and there a count of 0 is right.
        if (r.rows().isEmpty()) {
            EXPECT_EQ(p.count, 0);
        } else {
            EXPECT_GT(p.count, 0);
        }
        next += p.count;
    }
    EXPECT_EQ(next, r.rows().size());
}

TEST(TableReport, ManyRowsRunOverSeveralPagesOfTheWrittenPdf) {
    TableReport r = sampleReport(300);
    const QString path = reporttest::artifactPath(QStringLiteral("table-report-300-rows.pdf"));
    ASSERT_TRUE(r.writePdf(path));

    // At least three, because the last page may be only partly filled: pages 0 and 1 are then both
    // full and can be compared below.
    ASSERT_GE(r.pageCount(), 3);
    expectContiguous(r);
    EXPECT_EQ(reporttest::pdfPageCount(path), r.pageCount());
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    // Full pages hold the same number of one-line rows.
    EXPECT_EQ(r.pages().at(0).count, r.pages().at(1).count);
}

TEST(TableReport, WrappedCellsMakeRowsGrowAndPagesHoldFewerRows) {
    // 25 characters repeated 20 times make 500, far more than one line of the third column holds.
    const QString longText = QStringLiteral("descrição bastante longa ").repeated(20);
    TableReport shortRows = sampleReport(120);
    TableReport longRows = sampleReport(120, longText);
    shortRows.generate();
    longRows.generate();
    EXPECT_GT(longRows.pageCount(), shortRows.pageCount());
    // A page must hold fewer than a third as many long rows: if 40 short ones fit, at most 13 long
    // ones may.
    EXPECT_LT(longRows.pages().at(0).count * 3, shortRows.pages().at(0).count);
    expectContiguous(longRows);

    // Without word wrap the same text stays on one line: the row does not grow.
    TableReport unwrapped = sampleReport(120, longText);
    QList<Column> cols = unwrapped.columns();
    cols[2].wordWrap = false;
    unwrapped.setColumns(cols);
    unwrapped.generate();
    EXPECT_EQ(unwrapped.pages().at(0).count, shortRows.pages().at(0).count);
}

TEST(TableReport, RowTallerThanAPageGetsAPageOfItsOwn) {
    TableReport r = sampleReport(3);
    QList<TableReport::Row> rows = r.rows();
    // 400 lines in the middle row exceed a page. Row 0 then stands alone because row 1 does not
    // fit below it, and row 2 starts afresh after it, so page p holds just row p.
    rows[1][2] = QStringLiteral("linha\n").repeated(400);
    r.setRows(rows);
    r.generate();
    ASSERT_EQ(r.pageCount(), 3);
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(r.pages().at(p).first, p);
        EXPECT_EQ(r.pages().at(p).count, 1);
    }
}

TEST(TableReport, NoRowsStillGivesOnePageWithItsBands) {
    TableReport r = sampleReport(0);
    const QString path = reporttest::artifactPath(QStringLiteral("table-report-empty.pdf"));
    ASSERT_TRUE(r.writePdf(path));
    EXPECT_EQ(r.pageCount(), 1);
    EXPECT_EQ(reporttest::pdfPageCount(path), 1);
    const QImage page = r.pageImage(0, kDpi);
    // The top eighth of the page must have ink, which shows that the header is drawn without any
    // rows.
    EXPECT_GT(reporttest::darkPixels(page, QRect(0, 0, page.width(), page.height() / 8)), 0);
}

TEST(TableReport, CellsAndPageNumbersAreWrittenAsPrinted) {
    TableReport r;
    struct Case {
        QVariant value;
        QString text;
    };
    // An empty value prints as nothing, a whole double has neither decimals nor exponent even with
    // 15 digits, and a string list is joined by line breaks.
    const Case cases[] = {
        {QVariant(), QString()},
        {QStringLiteral("texto"), QStringLiteral("texto")},
        {QDate(2024, 3, 9), QStringLiteral("09/03/2024")},
        {QDateTime(QDate(2024, 3, 9), QTime(7, 5, 1)), QStringLiteral("09/03/2024 07:05:01")},
        {123456789012345.0, QStringLiteral("123456789012345")},
        {2.5, QStringLiteral("2.5")},
        {qint64(42), QStringLiteral("42")},
        {QStringList{QStringLiteral("em cima"), QStringLiteral("embaixo")}, QStringLiteral("em cima\nembaixo")},
    };
    for (const Case& c : cases) EXPECT_EQ(r.cellText(c.value), c.text) << c.text.toStdString();

    TableReport paged = sampleReport(300);
    paged.generate();
    const int n = paged.pageCount();
    // The footer text is changed after generate() and still takes effect, as pageText() reads it
    // when called. Its argument counts from 0, so 1 gives "Pag.: 2"; %2 stands for the page total.
    paged.footer().pageText = QStringLiteral("Pag.: %1");
    EXPECT_EQ(paged.pageText(1), QStringLiteral("Pag.: 2"));
    paged.footer().pageText = QStringLiteral("Página %1 de %2");
    EXPECT_EQ(paged.pageText(0), QStringLiteral("Página 1 de %1").arg(n));
}

TEST(TableReport, BeforePrintRunsOncePerGenerationAndFeedsTheHeader) {
    TableReport r = sampleReport(5);
    int runs = 0;
    // The callback changes the report it belongs to, and the header must show the new value.
    // writePdf() generates again by itself, so after generate() the count goes from 1 to 2.
    r.setBeforePrint([&] {
        ++runs;
        r.header().lines[0].value = QStringLiteral("execução %1").arg(runs);
    });
    r.generate();
    EXPECT_EQ(runs, 1);
    ASSERT_TRUE(r.writePdf(reporttest::artifactPath(QStringLiteral("table-report-before-print.pdf"))));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(r.header().lines[0].value, QStringLiteral("execução 2"));
    EXPECT_TRUE(r.printedAt().isValid());
}

TEST(TableReport, PagePictureShowsBandsInsideWhiteMargins) {
    TableReport r = sampleReport(300);
    QImage logo(200, 100, QImage::Format_RGB32);
    // One solid colour, so that a single pixel is enough to recognise the logo.
    logo.fill(Qt::darkBlue);
    r.header().logo = logo;
    r.generate();
    const QImage page = r.pageImage(0, kDpi);
    ASSERT_TRUE(page.save(reporttest::artifactPath(QStringLiteral("table-report-page1.png"))));

    // A4 at 96 dpi.
    EXPECT_NEAR(page.width(), 794, 1);
    // 210 by 297 mm gives 793.7 by 1122.5 pixels; the tolerance of 1 allows for rounding either
    // way.
    EXPECT_NEAR(page.height(), 1123, 1);
    // 6.35 mm is a quarter inch, 24 pixels; two fewer leave room for soft edges. The strips of 22
    // pixels must be blank, while the logo is sampled at 32, just inside the margin.
    const int margin = int(6.35 / 25.4 * kDpi) - 2;
    EXPECT_EQ(reporttest::darkPixels(page, QRect(0, 0, margin, page.height())), 0);
    EXPECT_EQ(reporttest::darkPixels(page, QRect(0, 0, page.width(), margin)), 0);
    // The logo's corner, the detail rows and the footer carry ink.
    EXPECT_EQ(qGray(page.pixel(margin + 10, margin + 10)), qGray(QColor(Qt::darkBlue).rgb()));
    EXPECT_GT(reporttest::darkPixels(page, QRect(0, page.height() / 3, page.width(), page.height() / 3)), 500);
    // 19.05 mm is about 72 pixels, and the footer is looked for in the 30 pixels just above that.
    const int bottomMargin = int(19.05 / 25.4 * kDpi);
    EXPECT_GT(reporttest::darkPixels(page, QRect(0, page.height() - bottomMargin - 30, page.width(), 30)), 50);
}

}  // namespace
