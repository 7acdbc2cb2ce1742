/*
 * Checks the window and the printed report that list recorded accounting inconsistencies. Rows are
 * put straight into the table before each test, and the form is constructed afterwards because its
 * data is expected to be there from the start. The same rows are then followed through the grid,
 * the footer count, the report's cells, the PDF and the print button. Page images and PDFs are
 * saved as test artifacts.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QTableView>
#include <QToolButton>

#include "ModuloTest.h"
#include "ReportTestSupport.h"
#include "WidgetTestSupport.h"
#include "dialogs/ImpressaoRelatorio.h"
#include "dialogs/U_ProcessarContabilizacaoInconsistencia.h"
#include "platform/Text.h"

namespace {

// The sentence has 59 characters with its trailing space, so six copies make 354. That is longer
// than the 250 characters the grid shows, which lets the tests tell a shortened text from a full
// one.
const QString kDescricaoLonga =
    QStringLiteral("Conta contábil sem parametrização para o histórico padrão. ").repeated(6);

class InconsistenciaTest : public ModuloTest {
protected:
    // Starts each test with exactly three rows, inserted out of order so that the expected
    // sequence can't come from insertion order. By date and then kind they become DOC-3 (CTE),
    // DOC-1 (NFS) and DOC-2 (NFE). The 15-digit key is too large for a 32-bit integer, so a
    // narrowing anywhere on the way to the grid or report would show.
    void SetUp() override {
        plant().exec(QStringLiteral("delete from korva_fis.inconsistencia_contabilizacao"));
        plant().exec(QStringLiteral(
                         "insert into korva_fis.inconsistencia_contabilizacao "
                         "(codigo_empresa, data, chave, especie, documento, descricao_erro) values "
                         "(1, date '2024-03-02', 555, 'NFE', 'DOC-2', '%1'),"
                         "(1, date '2024-03-01', 123456789012345, 'NFS', 'DOC-1', 'Conta não parametrizada'),"
                         "(2, date '2024-03-01', 7, 'CTE', 'DOC-3', 'Histórico padrão ausente')")
                         .arg(kDescricaoLonga));
    }

    // Takes today from the server, because the form's period is compared with it and the test
    // machine's clock or time zone may differ.
    static QString hojeNoServidor() {
        return plant().scalar(QStringLiteral("select to_char(korva.sysdate(), 'DD/MM/YYYY')")).toString();
    }

    // Collects a row's display texts, so dates and numbers are compared as the operator sees them
    // rather than as raw values.
    static QStringList linha(const QTableView* grid, int row) {
        QStringList cells;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            cells << grid->model()->index(row, c).data().toString();
        return cells;
    }
};

TEST_F(InconsistenciaTest, GridShowsTheRecordedRowsInDateThenKindOrderWithTheirCount) {
    TF_ProcessarContabilizacaoInconsistencia form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Inconsistências Contábeis"));
    EXPECT_EQ(form.objectName(), QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    EXPECT_EQ(form.B_Imprime->text(), QStringLiteral("&Imprime"));
    EXPECT_EQ(form.B_Imprime->toolTip(), QStringLiteral("Imprimir o relatório"));
    // Shown before the geometry checks further down, since column positions and label widths are
    // only settled once the window has been laid out.
    ASSERT_TRUE(widgettest::showActive(form));

    const QTableView* grid = form.cxGrid1DBTableView1;
    QStringList titles;
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        titles << grid->model()->headerData(c, Qt::Horizontal).toString();
        EXPECT_EQ(grid->model()->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
                  Qt::AlignCenter);
    }
    EXPECT_EQ(titles, (QStringList{"Empresa", "Data", "Chave", "Espécie", "Documento", "Descrição"}));

    ASSERT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(linha(grid, 0),
              (QStringList{"2", "01/03/2024", "7", "CTE", "DOC-3", "Histórico padrão ausente"}));
    EXPECT_EQ(linha(grid, 1),
              (QStringList{"1", "01/03/2024", "123456789012345", "NFS", "DOC-1", "Conta não parametrizada"}));
    // The grid cuts the 354-character description to its first 250; the record checked next still
    // holds all of it, so the cut affects display only.
    EXPECT_EQ(linha(grid, 2), (QStringList{"1", "02/03/2024", "555", "NFE", "DOC-2", kDescricaoLonga.left(250)}));
    EXPECT_EQ(form.DS_Inconsistencia->registros().at(2).DESCRICAO_ERRO, kDescricaoLonga);

    // The count sits under Empresa, as wide as that column.
    const auto* total = form.findChild<QLabel*>(QStringLiteral("lblTotal"));
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->text(), QStringLiteral("Total:3"));
    EXPECT_EQ(form.totalRodape(), QStringLiteral("Total:3"));
    EXPECT_EQ(total->width(), grid->columnWidth(0));
    // The label and the column have different parents, so both left edges are converted to the
    // form's coordinates before they are compared. The column's position is relative to the grid's
    // viewport, not to the grid itself.
    EXPECT_EQ(total->mapTo(&form, QPoint(0, 0)).x(),
              grid->viewport()->mapTo(&form, QPoint(grid->columnViewportPosition(0), 0)).x());
    EXPECT_TRUE(form.grab().save(reporttest::artifactPath(QStringLiteral("inconsistencias-janela.png"))));
    form.close();
}

TEST_F(InconsistenciaTest, CompanyAndPeriodLinesComeFromTheSession) {
    TF_ProcessarContabilizacaoInconsistencia form;
    EXPECT_EQ(form.sEmpresaContabil, upperAscii(QStringLiteral("Frigorífico Teste Ltda")));
    const QString hoje = hojeNoServidor();
    // Both ends of the period are the server's current date, although the recorded rows are from
    // March 2024: the period doesn't come from the rows.
    EXPECT_EQ(form.sPeriodoContabil, hoje + QStringLiteral(" a ") + hoje);
    // Checks the shape independently of the server's answer. If both dates were empty, the
    // equality above would still hold with " a " on each side.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{2}/\\d{2}/\\d{4} a \\d{2}/\\d{2}/\\d{4}$"))
                    .match(form.sPeriodoContabil)
                    .hasMatch());
}

TEST_F(InconsistenciaTest, ReportCarriesHeaderLinesFullDescriptionsAndWritesItsPdf) {
    TF_ProcessarContabilizacaoInconsistencia form;
    const QString path = reporttest::artifactPath(QStringLiteral("inconsistencias.pdf"));
    ASSERT_TRUE(form.gravaRelatorioPdf(path));

    // Refers to the form's own report object, which gravaRelatorioPdf has just written out, so the
    // checks below describe the content of that PDF.
    const report::TableReport& r = form.Relatorio;
    EXPECT_TRUE(r.pageSize().isEquivalentTo(QPageSize(QPageSize::A4)));
    EXPECT_EQ(r.orientation(), QPageLayout::Portrait);
    // Millimetres in the order left, top, right, bottom: a quarter inch on three sides and three
    // quarters of an inch at the bottom.
    EXPECT_EQ(r.marginsMm(), QMarginsF(6.35, 6.35, 6.35, 19.05));
    EXPECT_EQ(r.header().title, QStringLiteral("Relação Inconsistências Contabilização"));
    EXPECT_EQ(r.header().titleAlignment, Qt::AlignRight);
    ASSERT_EQ(r.header().lines.size(), 2);
    EXPECT_EQ(r.header().lines[0].label, QStringLiteral("Empresa:"));
    EXPECT_EQ(r.header().lines[0].value, form.sEmpresaContabil);
    EXPECT_EQ(r.header().lines[1].label, QStringLiteral("Período:"));
    EXPECT_EQ(r.header().lines[1].value, form.sPeriodoContabil);
    QStringList titles;
    for (const report::Column& c : r.columns()) titles << c.title;
    EXPECT_EQ(titles, (QStringList{"Empresa", "Data", "Chave", "Espécie", "Documento", "Descrição"}));
    EXPECT_EQ(r.columns()[0].alignment, Qt::AlignRight);
    EXPECT_EQ(r.columns()[2].alignment, Qt::AlignRight);
    EXPECT_TRUE(r.columns()[5].wordWrap);
    EXPECT_EQ(r.footer().text, QStringLiteral("Korva - Sistemas Corporativos - RB"));
    EXPECT_EQ(r.footer().printedLabel, QStringLiteral("Emissão:"));
    // Page indexes start at 0 while the printed number starts at 1.
    EXPECT_EQ(r.pageText(0), QStringLiteral("Pag.: 1"));

    ASSERT_EQ(r.rows().size(), 3);
    QStringList primeira;
    // Index 1 is the DOC-1 row, second in date and kind order. cellText turns the stored values
    // into printed text, so the date format and the long key are checked as they appear on paper.
    for (const QVariant& v : r.rows()[1]) primeira << r.cellText(v);
    EXPECT_EQ(primeira,
              (QStringList{"1", "01/03/2024", "123456789012345", "NFS", "DOC-1", "Conta não parametrizada"}));
    // Unlike the grid, the report must carry the whole 354-character description, which is why its
    // column wraps.
    EXPECT_EQ(r.cellText(r.rows()[2][5]), kDescricaoLonga);

    EXPECT_EQ(r.pageCount(), 1);
    EXPECT_EQ(reporttest::pdfPageCount(path), 1);
    const QImage page = r.pageImage(0, 96);
    ASSERT_TRUE(page.save(reporttest::artifactPath(QStringLiteral("inconsistencias-page1.png"))));
    // Looks only at the top quarter of the page, where the heading belongs; the pixel threshold
    // catches a page that was saved but came out blank there.
    EXPECT_GT(reporttest::darkPixels(page, QRect(0, 0, page.width(), page.height() / 4)), 500);
}

// The 1231 generated rows join the 3 from SetUp, giving 1234, which the footer must show with a
// dot as thousands separator: "Total:1.234".
TEST_F(InconsistenciaTest, ManyRowsGiveAThousandsSeparatedCountAndSeveralPages) {
    plant().exec(QStringLiteral(
        "insert into korva_fis.inconsistencia_contabilizacao (codigo_empresa, data, chave, especie, documento, "
        "descricao_erro) select 1, date '2024-04-01', g, 'NFE', 'DOC-' || g, 'Inconsistência ' || g "
        "from generate_series(1, 1231) g"));
    TF_ProcessarContabilizacaoInconsistencia form;
    EXPECT_EQ(form.totalRodape(), QStringLiteral("Total:1.234"));

    const QString path = reporttest::artifactPath(QStringLiteral("inconsistencias-1234.pdf"));
    ASSERT_TRUE(form.gravaRelatorioPdf(path));
    EXPECT_GE(form.Relatorio.pageCount(), 10);
    // Compares the pages found in the written PDF with the report's own count, so pages lost while
    // writing would be noticed.
    EXPECT_EQ(reporttest::pdfPageCount(path), form.Relatorio.pageCount());
}

TEST_F(InconsistenciaTest, ImprimeSendsTheFilledReportToThePrinter) {
    TF_ProcessarContabilizacaoInconsistencia form;
    int impressos = 0;
    // Replaces the real printer, so a click can be tested without one. The callback must receive
    // the form's own report, and generating it there must give the three rows and the period line.
    dialogs::setReportPrinter([&](report::TableReport& r, QWidget* parent) {
        ++impressos;
        EXPECT_EQ(&r, &form.Relatorio);
        EXPECT_EQ(parent, &form);
        r.generate();
        EXPECT_EQ(r.rows().size(), 3);
        EXPECT_EQ(r.header().lines[1].value, form.sPeriodoContabil);
        return true;
    });
    form.B_Imprime->click();
    // The callback captures the form and the counter by reference, so it is removed before they go
    // out of scope.
    dialogs::setReportPrinter({});
    EXPECT_EQ(impressos, 1);
}

}  // namespace
