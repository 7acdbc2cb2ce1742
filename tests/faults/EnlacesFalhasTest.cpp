// Bad bytes on every link of a running line: frames too short, too long, split across segments,
// merged into one, with bytes above 127 or NULs, and garbage on the serial reader and the scales.
// Each frame that arrives is a registered box or a failure record; nothing ends the station, no
// buffer grows without end, and the next good box is registered.
#include <gtest/gtest.h>

#include <span>
#include <utility>

#include "Falhas.h"

namespace {

const QString e0001 = QString::fromUtf8("ERROR_0001: Não leitura de pré-etiqueta na balança");
const QString e0002 = QString::fromUtf8("ERROR_0002: Não leitura de peso na balança");
const QString e0004 = QString::fromUtf8("ERROR_0004: Código não gerado no encaixotamento (Caixa não existe)");
const QString e0008 = QString::fromUtf8("ERROR_0008: Peso abaixo do permitido");
const QString e0019 =
    QString::fromUtf8("ERROR_0019: Layout de etiqueta com diferença no tamanho de caracteres permitidos.");

/// One bad input: the writes (with a pause before each but the first) and the records it leaves,
/// as message | pre-label; an empty list expects none. `todosComo` instead accepts any non-empty
/// run of records with that message (a long stream read in pieces of any size).
struct Caso {
    const char* nome;
    QList<QByteArray> partes;
    QStringList registros;
    QString todosComo = {};
};

class EnlacesFalhasTest : public FalhasTest {
protected:
    /// Checks the records a case left after `desde`, then that the good box `pre` registers.
    void conferir(const Caso& c, qint64 desde) {
        if (!c.todosComo.isEmpty()) {
            ASSERT_TRUE(esperarCalma(desde, 0)) << m_host->saida().toStdString();
            const QStringList r = registrosApos(desde);
            for (const QString& linha : r) EXPECT_TRUE(linha.startsWith(c.todosComo + "|")) << linha.toStdString();
        } else {
            ASSERT_TRUE(esperarCalma(desde, int(c.registros.size()))) << m_host->saida().toStdString();
            EXPECT_EQ(registrosApos(desde), c.registros) << m_host->saida().toStdString();
        }
    }

    /// Each case on a TCP link: its pieces 700 ms apart, its records, then a good box that must
    /// register. `boa(n)` is the n-th good message and its pre-label.
    template <typename Enviar, typename Boa>
    void rodar(std::span<const Caso> casos, Enviar enviar, Boa boa) {
        int n = 100;
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.nome);
            const qint64 desde = ultimoRegistro();
            for (qsizetype i = 0; i < c.partes.size(); ++i) {
                if (i > 0) QThread::msleep(700);
                ASSERT_TRUE(enviar(c.partes[i]));
            }
            conferir(c, desde);
            const qint64 antes = ultimoRegistro();
            const auto [mensagem, pre] = boa(++n);
            ASSERT_TRUE(enviar(mensagem));
            EXPECT_TRUE(esperarRegistrada(antes, pre)) << m_host->saida().toStdString();
            EXPECT_TRUE(esperarCalma(antes, 1));
        }
    }

    void terminar() {
        // The reading thread never stopped on an error of its own.
        EXPECT_FALSE(m_host->saida().contains("estado: Parado")) << m_host->saida().toStdString();
        ASSERT_TRUE(m_host->interromper()) << m_host->saida().toStdString();
        semCaixaDuplicada();
    }
};

QByteArray torfresma(int pre, const QByteArray& peso = "18500g") {
    return "000101010" + QByteArray::number(1030000000 + pre) + "R1012%" + peso;
}

TEST_F(EnlacesFalhasTest, Torfresma) {
    const quint16 porta = portaLivre();
    plant->exec(
        QStringLiteral("update korva_pcp.linha_producao set port_automatizacao = %1 where id_linha_producao = 3")
            .arg(porta));
    etiquetasEmArquivo();
    Programa* station = hostRapido(3);
    ASSERT_TRUE(station->esperarLinha("estado: ERP Disponível - Aguardando...")) << station->saida().toStdString();
    ClienteBruto peer;
    ASSERT_TRUE(peer.conectar(porta));
    const auto pre = [](int n) { return QString::number(1030000000 + n); };
    const Caso casos[] = {
        {"too short", {"000101010103"}, {e0004 + "|"}},
        {"much too long", {QByteArray(200000, '9')}, {}, e0019},
        // A pause between the pieces: each piece is a frame of its own.
        {"split inside the weight", {torfresma(2, "185"), "00g"}, {e0008 + "|" + pre(2), e0001 + "|"}},
        {"split before the last byte", {torfresma(3, "18500"), "g"}, {"Gerado Lote Entrada|" + pre(3), e0001 + "|"}},
        {"two frames in one segment", {torfresma(4) + torfresma(5)}, {e0019 + "|"}},
        {"bytes above 127", {torfresma(6) + "\xe9\xff"}, {e0002 + "|" + pre(6)}},
        {"a NUL after the frame", {torfresma(7) + QByteArray(2, '\0')}, {e0002 + "|" + pre(7)}},
        {"NULs in the product", {QByteArray(9, '\0') + torfresma(8).mid(9)}, {e0001 + "|"}},
    };
    rodar(casos, [&](const QByteArray& b) { return peer.enviar(b); },
          [&](int n) { return std::pair{torfresma(n), pre(n)}; });
    // Every record was answered, in order, on the same connection.
    const QString respostas = peer.respostas(500);
    EXPECT_EQ(respostas.count("200: "), plant->scalar("select count(*) from korva_pcp.lote_entrada").toInt());
    EXPECT_EQ(respostas.count("400: "), plant->scalar("select count(*) from korva_pcp.producao_automatica "
                                                      "where mensagem_erro <> 'Gerado Lote Entrada'")
                                            .toInt());
    terminar();
    // What was recorded of a frame is what arrived, as far as the column holds it.
    EXPECT_EQ(plant->column("select string_plc from korva_pcp.producao_automatica where id_pre_etiqueta = " + pre(6)),
              QStringList{QString::fromLatin1(torfresma(6) + "\xe9\xff")});
}

TEST_F(EnlacesFalhasTest, Aplipack) {
    ServidorBruto aplipack;
    plant->exec(
        QStringLiteral("update korva_pcp.linha_producao set port_automatizacao = %1 where id_linha_producao = 2")
            .arg(aplipack.porta()));
    // Error labels go to the spooler, which has no queue here; they are not what this looks at.
    plant->exec("update korva_pcp.linha_producao set imprime_etiqueta_erro = 0 where id_linha_producao = 2");
    etiquetasEmArquivo();
    Programa* station = hostRapido(2);
    ASSERT_TRUE(aplipack.esperarCliente()) << station->saida().toStdString();
    const auto msg = [](int n, const QByteArray& peso = "18.50") {
        return "AP" + QByteArray::number(2000000 + n) + ";101010012;" + peso;
    };
    const auto pre = [](int n) { return QString::number(2000000 + n); };
    const Caso casos[] = {
        // Failures found while the message is split are recorded without a pre-label.
        {"too short", {"AP2"}, {e0002 + "|"}},
        {"much too long", {QByteArray(200000, 'X')}, {}, e0002},
        {"split before the weight", {msg(2).left(14), msg(2).mid(14)}, {e0002 + "|", e0002 + "|"}},
        // A weight cut short would weigh the box wrong (18 kg for 18.50): no weight instead.
        {"split inside the weight", {msg(5).left(23), msg(5).mid(23)}, {e0002 + "|", e0001 + "|"}},
        {"bytes above 127", {msg(3, "1\xe9.50")}, {e0002 + "|"}},
        {"NULs in the product", {msg(4).left(10) + QByteArray(9, '\0') + msg(4).mid(19)}, {e0001 + "|"}},
    };
    rodar(casos, [&](const QByteArray& b) { return aplipack.enviar(b); },
          [&](int n) { return std::pair{msg(n), pre(n)}; });
    terminar();
}

/// The reader's packet as the demo's reader frames it (STX ... CR).
QByteArray leitura(const QByteArray& codigo) {
    return '\x02' + codigo + '\r';
}

QByteArray codigoSerial(int n) {
    return "000101010" + QByteArray::number(1010000000 + n) + "R1012%";
}

TEST_F(EnlacesFalhasTest, SerialReaderAndScale) {
    QTemporaryDir pasta;
    const QString leitor = pasta.filePath("leitor");
    const QString balanca = pasta.filePath("balanca");
    const auto socatLeitor = parPty(leitor);
    const auto socatBalanca = parPty(balanca);
    plant->exec(QStringLiteral("update korva_pcp.parametro_balanca set porta_leitor = '%1';"
                               "update korva_pcp.parametro_balanca_item set porta = '%2' where comunicacao = 'S'")
                    .arg(leitor, balanca));
    plant->exec(QStringLiteral("update korva_pcp.parametro_balanca set porta_impressora_1 = '%1'")
                    .arg(pasta.filePath("etiquetas.zpl")));
    qputenv("KORVA_PASTA_ETIQUETAS", QFile::encodeName(pasta.path()));
    plant->exec("update korva_pcp.linha_producao set imprime_etiqueta_erro = 0");
    Programa* station = hostRapido(1);
    ASSERT_TRUE(station->esperarLinha("estado: ERP Disponível - Aguardando...")) << station->saida().toStdString();
    PontaSerial portaLeitor(leitor + "-sim");
    PontaSerial portaBalanca(balanca + "-sim");
    ASSERT_TRUE(portaLeitor.aberta() && portaBalanca.aberta());
    const QByteArray pesoBom = "\x02S018500\r";
    // A box: its code, then the scale's frames through the weighing window.
    const auto caixa = [&](const QByteArray& codigo, const QByteArray& balancaEnvia) {
        portaLeitor.escrever(codigo);
        // Only inside the weighing window: a frame after it would be the next box's last weight.
        for (int i = 0; i < 3; ++i) {
            QThread::msleep(100);
            portaBalanca.escrever(balancaEnvia);
        }
    };
    const auto pre = [](int n) { return QString::number(1010000000 + n); };
    const QByteArray zeros = QByteArray(29, '0') + "g";
    const QByteArray lixo = QByteArray("\x00\xff\xfe\x80garbage\x00", 12);
    struct CasoSerial {
        Caso caso;
        QByteArray balanca;
    };
    const CasoSerial casos[] = {
        {{"short code", {leitura("0001010101")}, {e0019 + ": 0001010101|"}}, pesoBom},
        {{"garbage without framing", {lixo}, {}}, pesoBom},
        {{"garbage inside the frame", {leitura(lixo)}, {e0019 + ": " + QString::fromLatin1(lixo.mid(1, 10)) + "|"}},
         pesoBom},
        {{"a byte above 127 where the code is not read", {leitura(codigoSerial(2).chopped(1) + "\xe9")},
          {"Gerado Lote Entrada|" + pre(2)}},
         pesoBom},
        {{"a NUL in the product", {leitura(codigoSerial(3).left(4) + '\0' + codigoSerial(3).mid(5))},
          {e0001 + "|" + pre(3)}},
         pesoBom},
        {{"garbage on the scale", {leitura(codigoSerial(4))}, {e0002 + "|" + pre(4)}}, lixo},
        {{"the scale's frame split", {leitura(codigoSerial(5))}, {e0002 + "|" + pre(5)}}, "\x02S01"},
    };
    int boa = 100;
    for (const CasoSerial& cs : casos) {
        const Caso& c = cs.caso;
        SCOPED_TRACE(c.nome);
        const qint64 desde = ultimoRegistro();
        caixa(c.partes.first(), cs.balanca);
        if (c.registros.isEmpty() && c.todosComo.isEmpty()) {
            QThread::msleep(1500);
            EXPECT_EQ(registrosApos(desde), QStringList{});
        } else {
            conferir(c, desde);
        }
        const qint64 antes = ultimoRegistro();
        caixa(leitura(codigoSerial(++boa)), pesoBom);
        EXPECT_TRUE(esperarRegistrada(antes, pre(boa))) << station->saida().toStdString();
        EXPECT_TRUE(esperarCalma(antes, 1));
    }
    terminar();
    // A code of the wrong length is recorded with the zero frame.
    EXPECT_EQ(plant->column("select string_plc from korva_pcp.producao_automatica where mensagem_erro like "
                            "'ERROR_0019: % 0001010101'"),
              QStringList{QString::fromLatin1(zeros)});
}

}  // namespace
