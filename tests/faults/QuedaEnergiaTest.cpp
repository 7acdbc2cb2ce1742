// A power cut at each point of a box's road: the host is killed there (SIGKILL, at a point named
// by KORVA_TESTE_ABORTAR_EM), started again, and the line sends the box once more, as a conveyor
// that wants every box answered does. Afterwards the box is registered once, whole, labelled with
// its own number and answered, and a label the station could not confirm is shown as failed.
#include <gtest/gtest.h>

#include "Falhas.h"

namespace {

class QuedaEnergiaTest : public FalhasTest {};

TEST_F(QuedaEnergiaTest, AHostKilledAnywhereOnABoxsRoadLeavesItWholeLabelledAndAnswered) {
    impressora({"--sem-imagens"});
    const quint16 porta = portaLivre();
    plant->exec(
        QStringLiteral("update korva_pcp.linha_producao set port_automatizacao = %1 where id_linha_producao = 3")
            .arg(porta));
    const QString naoConfirmada =
        QString::fromUtf8("ERROR_9992: Erro na impressão da etiqueta testeira: etiqueta não confirmada, a estação parou");
    struct Caso {
        const char* ponto;
        int etiquetas;  ///< labels printed for the box in all
        bool falha;     ///< shown as failed: its label was not confirmed when the station stopped
    };
    const Caso casos[] = {
        {"pre-etiqueta", 1, false},  // the pre-label read and held, nothing written
        {"lote-entrada", 1, false},  // the lot and the records written, not committed
        {"registrada", 1, true},     // committed, no label yet: printed at the next start
        {"etiqueta", 2, true},       // the printer took the label, not yet confirmed: printed again
        {"resposta", 1, false},      // labelled, not answered: answered when the line sends it again
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.ponto);
        const QString pre = QString::number(1030000000 + ++n);
        const QByteArray quadro = QStringLiteral("000101010%1R1012%18500g").arg(pre).toLatin1();
        const qsizetype rotulosAntes = rotulos().size();

        QProcessEnvironment env;
        env.insert("KORVA_PAUSA_ETIQUETA_MS", "0");
        env.insert("KORVA_TESTE_ABORTAR_EM", c.ponto);
        Programa* station = host(3, false, env);
        ASSERT_TRUE(station->esperarLinha("estado: ERP Disponível - Aguardando...")) << station->saida().toStdString();
        {
            ClienteBruto linha;
            ASSERT_TRUE(linha.conectar(porta));
            ASSERT_TRUE(linha.enviar(quadro));
            EXPECT_FALSE(station->terminar());
            ASSERT_TRUE(station->saida().contains(QStringLiteral("ponto de teste %1").arg(QLatin1String(c.ponto))))
                << station->saida().toStdString();
            EXPECT_EQ(linha.respostas(), QString());
        }

        env.remove("KORVA_TESTE_ABORTAR_EM");
        station = host(3, false, env);
        ASSERT_TRUE(station->esperarLinha("estado: ERP Disponível - Aguardando...")) << station->saida().toStdString();
        ClienteBruto linha;
        ASSERT_TRUE(linha.conectar(porta));
        ASSERT_TRUE(linha.enviar(quadro));
        QElapsedTimer espera;
        espera.start();
        while (linha.respostas(100).isEmpty() && espera.elapsed() < kLimiteMs) {
        }
        EXPECT_EQ(linha.respostas(500), QString::fromUtf8("200: Transação OK")) << station->saida().toStdString();
        ASSERT_TRUE(station->interromper()) << station->saida().toStdString();

        const QStringList esperados = c.falha ? QStringList{"Gerado Lote Entrada", naoConfirmada}
                                              : QStringList{"Gerado Lote Entrada"};
        EXPECT_EQ(plant->column(QStringLiteral("select mensagem_erro from korva_pcp.producao_automatica "
                                               "where id_pre_etiqueta = %1 order by id_producao_automatica")
                                    .arg(pre)),
                  esperados);
        const QString numero =
            plant
                ->scalar(QStringLiteral("select le.numero_caixa from korva_pcp.lote_entrada le "
                                        "join korva_pcp.producao_automatica pa using (id_lote_entrada) "
                                        "where pa.id_pre_etiqueta = %1 and pa.mensagem_erro = 'Gerado Lote Entrada'")
                            .arg(pre))
                .toString();
        ASSERT_FALSE(numero.isEmpty());
        const QStringList impressas = rotulos().mid(rotulosAntes);
        EXPECT_EQ(impressas.size(), c.etiquetas);
        for (const QString& zpl : impressas) EXPECT_TRUE(zpl.contains("^FD" + numero + "^FS")) << zpl.toStdString();
        EXPECT_EQ(plant
                      ->scalar(QStringLiteral("select (etiqueta_confirmada is not null)::text || '|' || "
                                              "(resposta_enviada is not null)::text || '|' || "
                                              "(pedido_etiqueta is null)::text from korva_pcp.caixa_registrada "
                                              "where id_pre_etiqueta = %1")
                                  .arg(pre))
                      .toString(),
                  QStringLiteral("true|true|true"));
    }
    semCaixaDuplicada();
    EXPECT_EQ(plant->column("select numero_caixa from korva_pcp.lote_entrada group by numero_caixa having count(*) > 1"),
              QStringList{});
}

}  // namespace
