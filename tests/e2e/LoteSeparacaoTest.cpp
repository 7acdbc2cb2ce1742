// Separation lots end to end: the real host on the demo plant's Aplipack line 02, whose Contrafilé
// is sold to a destination of 40 kg lots with samples, whose Fígado goes into lots of 30 kg and whose
// Acém orders are weighed one after the other.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "LinhaDemo.h"

namespace {

class LoteSeparacaoLinhaTest : public LinhaDemoTest {
protected:
    void SetUp() override {
        LinhaDemoTest::SetUp();
        plant->exec(QStringLiteral("update korva_pcp.parametro_balanca set porta_impressora_1 = '%1'")
                        .arg(pasta.filePath("etiquetas.zpl")));
        qputenv("KORVA_PASTA_ETIQUETAS", QFile::encodeName(pasta.path()));
    }

    QTemporaryDir pasta;
};

TEST_F(LoteSeparacaoLinhaTest, AplipackLineOpensAndClosesLotsAndSetsSamplesAside) {
    const quint16 porta = portaLivre();
    plant->exec(
        QStringLiteral("update korva_pcp.linha_producao set port_automatizacao = %1 where id_linha_producao = 2")
            .arg(porta));
    QStringList args{"aplipack", "--porta-tcp", QString::number(porta)};
    // Contrafilé of 20 kg net (0.97 kg of packaging and wrapping), Acém of 25 kg, Fígado of about 12 kg,
    // each on a pre-label of its product; two seconds apart, so that no message overtakes a box.
    const QStringList mensagens{
        "1500 AP2000002;101020012;20.97",  // the lot's first box: a sample
        "2000 AP2000008;101020012;20.97",  // the lot reaches 40 kg and closes
        "2000 AP2000014;101020012;20.97",  // a sample still missing: stays, at the weight step
        "2000 AP2000020;101020012;20.97",  // the lot is complete: a new lot, its first box a sample
        "2000 AP2000002;101020012;20.97",  // the first sample again, not yet collected
        "2000 AP2000004;102010012;25.97",  // another Acém order of the day is 12.5 kg short
        "2000 AP2000005;103010012;12.35",  // Fígado: a lot of its own
    };
    for (const QString& m : mensagens) args << "--linha" << m;
    Programa sim(QStringLiteral(KORVA_SIMULADOR_PATH), args);
    ASSERT_TRUE(sim.esperarLinha("ESCUTANDO"));
    Programa* station = host(2);
    ASSERT_TRUE(sim.terminar()) << sim.saida().toStdString();
    QThread::msleep(1500);
    ASSERT_TRUE(station->interromper()) << station->saida().toStdString();

    // The day's lots of the box's products; the demo's Acém lot of the day is the first.
    const QString dia = plant->scalar("select min(data_lote)::text from korva_pcp.lote_separacao "
                                      "where sequencial_produto = 101").toString();
    ASSERT_FALSE(dia.isEmpty()) << station->saida().toStdString();
    const QString pendente =
        plant->scalar(QStringLiteral("select id_tabela_pcp from korva_pcp.tabela_pcp where id_tabela_pcp in "
                                     "(290000, 290001) and data_programacao = '%1'")
                          .arg(dia))
            .toString();
    const QString amostra = QString::fromUtf8("ERROR_0020: Caixa selecionada para amostra.");
    EXPECT_EQ(registros(),
              (QStringList{amostra + "|2000002|2", "Gerado Lote Entrada|2000008|2", amostra + "|2000014|2",
                           amostra + "|2000020|2", QString::fromUtf8("ERROR_0018: Coleta de amostra não realizada!") +
                                                       "|2000002|2",
                           QString::fromUtf8("ERROR_0022: Operação não permitida! A O.P ( %1 ), falta pesar 12,50 "
                                             "Kg, é necessário concluir a mesma!")
                                   .arg(pendente) +
                               "|2000004|2",
                           "Gerado Lote Entrada|2000005|2"}))
        << station->saida().toStdString();
    // The Fígado lot weighs what its one box weighs net.
    EXPECT_EQ(plant->column(QStringLiteral("select sequencia_lote || '|' || sequencial_produto || '|' || "
                                           "case when sequencial_produto = 104 then (peso_produzido = (select "
                                           "peso_liquido from korva_pcp.pre_etiqueta where id_pre_etiqueta = "
                                           "2000005))::text else peso_produzido::text end || '|' || situacao || "
                                           "'|' || total_amostras from korva_pcp.lote_separacao "
                                           "where data_lote = '%1' order by sequencia_lote")
                                .arg(dia)),
              (QStringList{"1|103|87.5000|A|2", "2|101|60.0000|F|2", "3|101|20.0000|A|2", "4|104|true|A|0"}));
    // The pre-labels: lot sequence | sequence in the lot | sample mark.
    EXPECT_EQ(plant->column("select l.sequencia_lote || '|' || p.sequencia_etiqueta || '|' || p.amostra "
                            "from korva_pcp.pre_etiqueta p join korva_pcp.lote_separacao l using (id_lote_separacao) "
                            "where p.id_pre_etiqueta between 2000001 and 2000020 order by p.id_pre_etiqueta"),
              (QStringList{"2|1|S", "4|1|N", "2|2|N", "2|3|S", "3|1|S"}));
    // The window's grid shows the refused samples with their text.
    EXPECT_TRUE(station->saida().contains(amostra)) << station->saida().toStdString();
}

}  // namespace
