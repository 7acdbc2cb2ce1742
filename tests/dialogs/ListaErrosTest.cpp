/*
 * Checks the fixed list of PLC/ERP error codes and the report window that prints it. The list
 * tests compare Q_ListError() with expected codes and texts. The report tests give TListaErros a
 * callback that supplies the logo and counts its calls, then generate, write or preview
 * ppRListError and check that the logo was asked for once. The final test passes no callback, so
 * the logo comes from the database row of the current company. The button test swaps the global
 * modal runner and must reset it before the locals it captured go away.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QStringList>
#include <QToolButton>

#include "DbTest.h"
#include "MessageRecorder.h"
#include "PlantBuilder.h"
#include "ReportTestSupport.h"
#include "WidgetTestSupport.h"
#include "dialogs/ExibicaoModal.h"
#include "dialogs/ListaErros.h"
#include "dialogs/ReportViewer.h"
#include "dialogs/U_Preview.h"
#include "platform/db/Query.h"

namespace {

QImage logoDeTeste() {
    QImage logo(120, 60, QImage::Format_RGB32);
    logo.fill(QColor(0, 64, 128));
    return logo;
}

// Both lists are compared whole, so a missing, repeated or misplaced code fails: 22 low codes plus
// 8 high ones make the thirty.
TEST(ListError, HoldsTheThirtyCodesInOrder) {
    QStringList codes;
    for (const TErroLista& e : Q_ListError()) codes << e.CODIGO;
    QStringList expected;
    // Padding to four digits turns n = 7 into ERROR_0007; the codes from 9992 on already have four
    // digits.
    for (int n = 1; n <= 22; ++n) expected << QStringLiteral("ERROR_%1").arg(n, 4, 10, QLatin1Char('0'));
    for (int n = 9992; n <= 9999; ++n) expected << QStringLiteral("ERROR_%1").arg(n);
    EXPECT_EQ(codes, expected);
}

TEST(ListError, RowsReadAsTheErrorTable) {
    const QString lido = QStringLiteral("CB1_Balanza = CCCCCCCCCSSSSSSSSSSTPP Peso = 12345g");
    const TErroLista cases[] = {
        {"ERROR_0001", "Não leitura de pré-etiqueta na balança",
         "CB1_Balanza = 0000000000000000000000 Peso = 12345g", "0000000000000000000000%12345g"},
        {"ERROR_0002", "Não leitura de peso na balança", "CB1_Balanza = CCCCCCCCCSSSSSSSSSSTPP Peso = 00000g",
         "CCCCCCCCCSSSSSSSSSSTPP%00000g"},
        {"ERROR_0005", "Código com etiqueta de caixa gerada (Caixa já utilizada)", lido,
         "CCCCCCCCCSSSSSSSSSSTPP%12345g"},
        {"ERROR_0006", "Código sem ordem de produção", lido, "CCCCCCCCCSSSSSSSSSSTPP"},
        {"ERROR_0010", "ERROR_0010: Não leitura de quantidade de peças", lido, "CCCCCCCCCSSSSSSSSSST00%12345g"},
        {"ERROR_0011", "Quantidade de peças abaixo do permitido", "", ""},
        {"ERROR_0017",
         "Quantidade de peça informada ultrapassou a quantidade restante possível em relação a matéria prima "
         "que entrou na produção!",
         "", ""},
        {"ERROR_0020", "Caixa selecionada para Coleta de Amostra.", "", ""},
        {"ERROR_0021", "O.P já atingiu a quantidade de peso programada para este produto.", "", ""},
        {"ERROR_9993", "Erro ao montar estrutura de leitura: Quantidade de tag's divergente", "", ""},
        {"ERROR_9999", "Erro geral", "", ""},
    };
    for (const TErroLista& c : cases) {
        SCOPED_TRACE(c.CODIGO.toStdString());
        // Rows are looked up by code, so this test does not depend on their position. Both calls
        // of Q_ListError() have to yield the same container for the iterators to form a valid
        // range.
        const auto it = std::find_if(Q_ListError().begin(), Q_ListError().end(),
                                     [&](const TErroLista& e) { return e.CODIGO == c.CODIGO; });
        // Stops the test before the end iterator would be dereferenced below.
        ASSERT_NE(it, Q_ListError().end());
        EXPECT_EQ(it->DESCRICAO, c.DESCRICAO);
        EXPECT_EQ(it->LABEL1, c.LABEL1);
        EXPECT_EQ(it->LABEL2, c.LABEL2);
    }
}

TEST(ListErrorReport, LaysOutTheListOnLetterPaperAndWritesItsPdf) {
    int leituras = 0;
    TListaErros lista(nullptr, [&] {
        ++leituras;
        return logoDeTeste();
    });
    report::TableReport& r = lista.ppRListError;
    EXPECT_TRUE(r.pageSize().isEquivalentTo(QPageSize(QPageSize::Letter)));
    EXPECT_EQ(r.header().title, QStringLiteral("Tabela de Erros do PLC / ERP"));
    ASSERT_EQ(r.columns().size(), 3);
    EXPECT_EQ(r.columns()[0].title, QStringLiteral("Código DataMatrix"));
    EXPECT_EQ(r.columns()[1].title, QStringLiteral("Descrição do Erro"));

    // Must hold before rows 0 and 29 are indexed.
    ASSERT_EQ(r.rows().size(), 30);
    EXPECT_EQ(r.cellText(r.rows()[0][0]), QStringLiteral("ERROR_0001"));
    // The third column joins LABEL1 and LABEL2 with a line break.
    EXPECT_EQ(r.cellText(r.rows()[0][2]),
              QStringLiteral("CB1_Balanza = 0000000000000000000000 Peso = 12345g\n0000000000000000000000%12345g"));
    // Row 29 is ERROR_9999, whose labels are both empty: the cell is then empty, without a lone
    // line break.
    EXPECT_EQ(r.cellText(r.rows()[29][2]), QString());

    const QString path = reporttest::artifactPath(QStringLiteral("lista-erros.pdf"));
    ASSERT_TRUE(r.writePdf(path));
    EXPECT_GE(r.pageCount(), 1);
    // Counts the pages in the written file itself and compares them with the count the report
    // keeps.
    EXPECT_EQ(reporttest::pdfPageCount(path), r.pageCount());
    EXPECT_EQ(r.pageText(0), QStringLiteral("Página 1 de %1").arg(r.pageCount()));
    EXPECT_EQ(r.footer().text, QStringLiteral("Korva - Sistemas Corporativos"));
    EXPECT_TRUE(r.footer().showPrinted);

    const QImage page = r.pageImage(0, 96);
    ASSERT_TRUE(page.save(reporttest::artifactPath(QStringLiteral("lista-erros-page1.png"))));
    // Looks only at the middle half of the page (on one 1000 pixels high, rows 250 to 749), so the
    // top and bottom quarters cannot supply the dark pixels.
    EXPECT_GT(reporttest::darkPixels(page, QRect(0, page.height() / 4, page.width(), page.height() / 2)), 500);
    // Writing the PDF and drawing a page image together cost one read of the logo.
    EXPECT_EQ(leituras, 1);
}

TEST(ListErrorReport, LogoIsReadOnceAndAFailureToReadItIsIgnored) {
    int leituras = 0;
    TListaErros lista(nullptr, [&] {
        ++leituras;
        return logoDeTeste();
    });
    for (int i = 0; i < 3; ++i) lista.ppRListError.generate();
    EXPECT_EQ(leituras, 1);
    EXPECT_EQ(lista.ppRListError.header().logo, logoDeTeste());

    int tentativas = 0;
    // The return type is spelled out because a body that only throws would be deduced as void,
    // which does not fit a reader of QImage.
    TListaErros semLogo(nullptr, [&]() -> QImage {
        ++tentativas;
        throw std::runtime_error("sem conexão");
    });
    EXPECT_NO_THROW(semLogo.ppRListError.generate());
    EXPECT_NO_THROW(semLogo.ppRListError.generate());
    // The failed attempt counts as the one read: the second generate() does not call the reader
    // again.
    EXPECT_EQ(tentativas, 1);
    EXPECT_TRUE(semLogo.ppRListError.header().logo.isNull());
}

TEST(ListErrorButton, OpensThePreviewWithTheSameThirtyRowsEachTime) {
    int leituras = 0;
    // Declared before the list so that the parent widget outlives it.
    QWidget estacao;
    TListaErros lista(&estacao, [&] {
        ++leituras;
        return logoDeTeste();
    });
    int previews = 0;
    // Takes the place of the modal loop: runs once per click, checks the preview while it exists,
    // leaves through B_Sair and hands the result back.
    dialogs::setModalRunner([&](QDialog& d) {
        ++previews;
        auto& preview = dynamic_cast<TF_Preview&>(d);
        EXPECT_EQ(preview.parentWidget(), &estacao);
        EXPECT_EQ(preview.ppViewer1->report(), &lista.ppRListError);
        EXPECT_TRUE(widgettest::showActive(preview));
        EXPECT_TRUE(preview.Executed);
        EXPECT_GE(preview.ppViewer1->pageCount(), 1);
        preview.B_Sair->click();
        return preview.result();
    });
    lista.btnTabelaErrosClick();
    lista.btnTabelaErrosClick();
    // The runner holds references to locals of this test, so it must not stay installed after the
    // end.
    dialogs::setModalRunner({});

    EXPECT_EQ(previews, 2);
    // Two clicks still give 30 rows, not 60: each run starts from a fresh list.
    EXPECT_EQ(lista.ppRListError.rows().size(), 30);
    EXPECT_EQ(leituras, 1);
}

class ListErrorLogoTest : public DbTest {};

TEST_F(ListErrorLogoTest, CompanyLogoComesFromTheDatabaseOncePerWindow) {
    PlantBuilder(plant()).empresa({});
    // The image is encoded as PNG in memory, then sent as hexadecimal text that the bytea cast
    // turns back into bytes.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(logoDeTeste().save(&buffer, "PNG"));

    // Company data is the administrator's: the fixture writes it.
    plant().exec(QStringLiteral("update korva_fis.empresa set logotipo = '\\x%1'::bytea where codigo_empresa = 1")
                     .arg(QString::fromLatin1(png.toHex())));
    // Makes company 1 current before the window is created, since its logo is the one expected.
    db::Query q;
    q.setSql(QStringLiteral("select korva.pkg_korva_set_empresa(1)"));
    q.execSql();

    TListaErros lista(nullptr);
    // Writing the PDF is what triggers the read of the logo; nothing was generated before.
    ASSERT_TRUE(lista.ppRListError.writePdf(reporttest::artifactPath(QStringLiteral("lista-erros-logo.pdf"))));
    EXPECT_EQ(lista.ppRListError.header().logo.size(), QSize(120, 60));

    // The window keeps what it read: a later change of the logo is not read again.
    plant().exec(QStringLiteral("update korva_fis.empresa set logotipo = null where codigo_empresa = 1"));
    lista.ppRListError.generate();
    EXPECT_EQ(lista.ppRListError.header().logo.size(), QSize(120, 60));

    // A new window reads it again.
    TListaErros outra(nullptr);
    outra.ppRListError.generate();
    // A null logotipo column ends as a null image, not as an error.
    EXPECT_TRUE(outra.ppRListError.header().logo.isNull());
}

}  // namespace
