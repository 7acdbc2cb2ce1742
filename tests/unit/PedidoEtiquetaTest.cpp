// A box's label request kept in the database and read back prints the same label.
#include <gtest/gtest.h>

#include "labels/PedidoEtiqueta.h"

namespace {

// The fields cover the kinds of value a request carries: flags, numbers, dates, accented text and
// variants, each of which must come back with its type as well as its value.
TEST(PedidoEtiquetaTest, ARequestReadBackHasTheValuesItWasKeptWith) {
    TEtiqueta e;
    e.imprimeTesteira = true;
    e.qtdEtiquetas = 1;
    e.numeroCaixa = QStringLiteral("00001234007");
    e.pesoLiquido = 17.53;
    e.dataProducao = QDateTime(QDate(2026, 12, 18), QTime(6, 30));
    e.dataAbate = QDate(2026, 12, 16);
    e.sexo = QStringLiteral("M");
    e.idTabelaPcp = 300001.0;
    e.idLayoutImpressao = 7;
    e.atualizaLoteAbate = 1;
    e.nomeTerminal = QString::fromUtf8("ESTAÇÃO01");
    // Null and zero differ for the lot it registers.
    e.idRastreioOrigem = QVariant();
    e.idRecepcaoOrigem = 0.0;
    // Set so that the last check means something: the request goes in with a callback and must
    // come back without one.
    e.aoImprimirEtiqueta = [](const TEtiqueta&, const QByteArray&) {};

    TEtiqueta lido;
    // Asserted, because after a refusal the comparisons below would only see the defaults of lido.
    ASSERT_TRUE(pedido_etiqueta::Desserializar(pedido_etiqueta::Serializar(e), lido));
    EXPECT_TRUE(lido.imprimeTesteira);
    EXPECT_EQ(lido.qtdEtiquetas, 1);
    EXPECT_EQ(lido.numeroCaixa, e.numeroCaixa);
    EXPECT_EQ(lido.pesoLiquido, 17.53);
    EXPECT_EQ(lido.dataProducao, e.dataProducao);
    // Compared as a variant holding a QDate, so a date that came back as text or as a date with
    // time would not pass unnoticed.
    EXPECT_EQ(lido.dataAbate, QVariant(QDate(2026, 12, 16)));
    EXPECT_EQ(lido.sexo.toString(), QStringLiteral("M"));
    EXPECT_EQ(lido.idTabelaPcp.toDouble(), 300001.0);
    EXPECT_EQ(lido.idLayoutImpressao, 7);
    EXPECT_EQ(lido.atualizaLoteAbate, 1);
    EXPECT_EQ(lido.nomeTerminal, e.nomeTerminal);
    EXPECT_TRUE(lido.idRastreioOrigem.isNull());
    EXPECT_FALSE(lido.idRecepcaoOrigem.isNull());
    // Callbacks are the requester's.
    EXPECT_FALSE(lido.aoImprimirEtiqueta);
}

// The three inputs are no bytes at all, bytes that are no request, and a genuine request short of
// its last three bytes.
TEST(PedidoEtiquetaTest, AnUnreadableRequestIsRefusedAndChangesNothing) {
    TEtiqueta cortado;
    cortado.numeroCaixa = QStringLiteral("00001234007");
    for (const QByteArray& dados :
         {QByteArray(), QByteArray("nada disso"), pedido_etiqueta::Serializar(cortado).chopped(3)}) {
        TEtiqueta e;
        // A marker unlike the number in cortado. The cut request may be readable up to near its
        // end, so values may reach e only once the whole request has been read.
        e.numeroCaixa = QStringLiteral("igual");
        EXPECT_FALSE(pedido_etiqueta::Desserializar(dados, e)) << dados.toHex().toStdString();
        EXPECT_EQ(e.numeroCaixa, QStringLiteral("igual"));
    }
}

}  // namespace
