// "Asuan" line whose tag map names its tags outside Latin-1: the station's names, the tag client
// library and the simulated controller meet byte for byte in UTF-8.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>

#include "LinhaDemo.h"

namespace {

class AsuanNomesTest : public LinhaDemoTest {};

TEST_F(AsuanNomesTest, BoxesThroughTagsNamedOutsideLatin1) {
    impressora();
    const QString identificador = QStringLiteral("Balança_Ωmega");
    const QString pronto = QStringLiteral("Готово");
    const QString dados = QStringLiteral("Линия1");
    const QString mapa = etiquetas.filePath(QStringLiteral("linha.tags"));
    {
        QFile arquivo(mapa);
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
        arquivo.write((identificador + " 0\n" + pronto + " 1\n" + dados + " 10 32\n").toUtf8());
    }
    // The station's library reads the same map as the controller.
    qputenv("WTCLIENT_TAGS", mapa.toUtf8());
    const auto restaura = qScopeGuard([] { qunsetenv("WTCLIENT_TAGS"); });

    Programa clp(QStringLiteral(KORVA_CONTROLADOR_PATH),
                 {"--porta-tcp", "0", "--mapa", mapa, "--identificador", identificador, "--pronto", pronto, "--dados",
                  dados, "--linha", "500 0001010101040000001R1012%18500g", "--linha", "600000"});
    ASSERT_TRUE(clp.esperarLinha("ESCUTANDO")) << clp.saida().toStdString();
    const QString porta = QRegularExpression("ESCUTANDO 127\\.0\\.0\\.1:(\\d+)").match(clp.saida()).captured(1);
    plant->exec(QStringLiteral("update korva_pcp.parametro_balanca set plc_tag_server = '127.0.0.1:%1', "
                               "plc_tag_identificador = '%2', plc_tag_write_item1 = '%3', plc_tag_read_item1 = '%4'")
                    .arg(porta, identificador, pronto, dados));

    Programa* station = host(4);
    ASSERT_TRUE(clp.esperarLinha("LIDO")) << clp.saida().toStdString() << station->saida().toStdString();
    // The box is done once its label is at the printer and the printer's status after it has been
    // read, which the row in the grid follows; its record is written before the label.
    EXPECT_TRUE(esperarRotulos(1)) << station->saida().toStdString();
    EXPECT_TRUE(station->esperarLinha("| Gerado Lote Entrada")) << station->saida().toStdString();
    ASSERT_TRUE(station->interromper()) << station->saida().toStdString();
    EXPECT_EQ(registros(), QStringList{"Gerado Lote Entrada|1040000001|4"}) << station->saida().toStdString();
    EXPECT_EQ(
        plant->column("select string_plc from korva_pcp.producao_automatica order by id_producao_automatica limit 1"),
        QStringList{"0001010101040000001R1012%18500g"});
}

}  // namespace
