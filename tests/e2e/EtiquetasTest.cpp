// Every good box leaves with its label: the real host and module print through the label job to
// the virtual network printer; a printer that refuses leaves ERROR_9992 records and the line goes on.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "../labels/CupsPrivado.h"
#include "LinhaDemo.h"

namespace {

// Feeds boxes to a running station from simulator processes and checks the labels that come out.
// Each test compares up to three views of the same boxes: the simulator's replies, the records in
// the database and the label files left by the virtual printer. The printer and any change to the
// plant's data have to be in place before the station starts. torfresma() covers a whole run, from
// choosing the port to interrupting the station, while caixaTorfresma() sends one box to a station
// that the test starts and stops itself. estadoImpressora() talks to the printer that impressora()
// started, so it can only come after it.
class EtiquetasTest : public LinhaDemoTest {
protected:
    /// Runs the Torfresma line with the frames and returns the peer's replies.
    QStringList torfresma(const QStringList& quadros) {
        const quint16 porta = portaLivre();
        plant->exec(
            QStringLiteral("update korva_pcp.linha_producao set port_automatizacao = %1 where id_linha_producao = 3")
                .arg(porta));
        Programa* station = host(3);
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, so it does not
        // compile in a function that returns a list. After a failure here the run goes on and the
        // replies show the rest.
        EXPECT_TRUE(station->esperarLinha("estado: ERP Disponível - Aguardando...")) << station->saida().toStdString();
        QStringList args{"torfresma",     "--host", "127.0.0.1", "--porta-tcp", QString::number(porta),
                         "--resposta-ms", "4000"};
        // Each frame becomes one argument with its leading number, such as "100
        // 0001010101030000001R1012%18500g"; the space must stay inside the string.
        for (const QString& q : quadros)
            args << "--linha"
                 << "100 " + q;
        Programa sim(QStringLiteral(KORVA_SIMULADOR_PATH), args);
        EXPECT_TRUE(sim.terminar()) << sim.saida().toStdString();
        // The station still works on a box after its first reply: a label failure arrives as a
        // second one. The pause leaves time for that before the interruption.
        QThread::msleep(500);
        EXPECT_TRUE(station->interromper()) << station->saida().toStdString();
        QStringList respostas;
        // Replies stay in the order they were printed, and a missing one is kept as its "SEM
        // RESPOSTA" line. One box can give two replies, 200 for its registration and then 400 for
        // its label, so the list's size is not the number of boxes.
        for (const QString& l : sim.saida().split('\n')) {
            if (l.startsWith("RESPOSTA ") || l.startsWith("SEM RESPOSTA")) respostas << l.trimmed();
        }
        return respostas;
    }

    /// One box of the Torfresma line on the station already running, sent by a simulator of its
    /// own; the station's replies.
    QStringList caixaTorfresma(quint16 porta, int preEtiqueta) {
        // With preEtiqueta 1 the number is 1030000001 and the frame starts 0001010101030000001.
        // arg() replaces only the lowest-numbered marker, here %1, so the "%18" of "%18500g"
        // survives. A second arg() on this string would overwrite the weight.
        const QString quadro = QStringLiteral("000101010%1R1012%18500g").arg(1030000000 + preEtiqueta);
        Programa sim(QStringLiteral(KORVA_SIMULADOR_PATH),
                     {"torfresma", "--host", "127.0.0.1", "--porta-tcp", QString::number(porta), "--resposta-ms",
                      "20000", "--linha", "100 " + quadro});
        EXPECT_TRUE(sim.terminar()) << sim.saida().toStdString();
        QStringList respostas;
        for (const QString& l : sim.saida().split('\n')) {
            if (l.startsWith("RESPOSTA ") || l.startsWith("SEM RESPOSTA")) respostas << l.trimmed();
        }
        return respostas;
    }

    /// Puts the virtual printer into the state through its control input.
    bool estadoImpressora(const QString& estado) {
        // The newlines on both sides make this match a whole line, so a "CONSULTA-ESTADO" line is
        // not taken for a confirmation.
        const QString confirmacao = "\nESTADO " + estado + "\n";
        // Counted before the command is written, because a state can be set more than once:
        // "pronta" comes back after every fault, and a plain search would be satisfied by the
        // earlier confirmation. count() includes overlapping matches, so two confirmations in a
        // row that share a newline are both counted.
        const qsizetype antes = m_impressora->saida().count(confirmacao);
        if (!m_impressora->escrever(("estado " + estado + "\n").toUtf8())) return false;
        QElapsedTimer espera;
        espera.start();
        // lerSaida() has to be called in the loop to take in new output. When the time runs out
        // the loop just ends, and the comparison after it turns that into false.
        while (m_impressora->saida().count(confirmacao) == antes && espera.elapsed() < kLimiteMs)
            m_impressora->lerSaida(50);
        return m_impressora->saida().count(confirmacao) > antes;
    }
};

// Runs the same two boxes at each printer resolution and looks for the label width that belongs to
// it, along with the product, weights and dates of the box.
TEST_F(EtiquetasTest, LabelsAtTheWorkstationsResolution) {
    struct Case {
        QString resolucao;
        QString largura;
    };
    for (const Case& c : {Case{"1", "^PW812"}, Case{"2", "^PW1200"}, Case{"3", "^PW2400"}}) {
        // GoogleTest calls SetUp() once per test, so each case calls it again. The pass then has
        // to start without the earlier boxes, or the check for exactly two lots below would fail.
        SetUp();
        impressora();
        plant->exec(QStringLiteral("update korva_pcp.parametro_balanca set resolucao_impressora_zebra = '%1'")
                        .arg(c.resolucao));
        // Two products in one run, so that a label carrying the other box's data would be noticed.
        const QStringList respostas = torfresma({"0001010101030000001R1012%18500g", "0001010201030000002R1012%21000g"});
        EXPECT_EQ(respostas, (QStringList{"RESPOSTA 200: Transação OK", "RESPOSTA 200: Transação OK"}));
        const QStringList labels = rotulos();
        ASSERT_EQ(labels.size(), 2) << c.resolucao.toStdString();
        const QStringList caixas =
            plant->column("select numero_caixa from korva_pcp.lote_entrada order by id_lote_entrada");
        ASSERT_EQ(caixas.size(), 2);
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(labels[i].startsWith("^XA")) << labels[i].toStdString();
            EXPECT_TRUE(labels[i].contains(c.largura)) << c.resolucao.toStdString();
            EXPECT_TRUE(labels[i].contains("^FD" + caixas[i] + "^FS")) << labels[i].toStdString();
            // Template fields are written as <<NAME>>, like the <<UM>> of the inactive layout
            // further down; a "<<" left in the output means a field was not filled in.
            EXPECT_FALSE(labels[i].contains("<<")) << labels[i].toStdString();
        }
        EXPECT_TRUE(labels[0].contains("Picanha bovina resfriada"));
        // The frame carries the gross weight in grams and the label shows the net weight, 0.970 kg
        // less for both boxes here: 18500g gives 17.530 and 21000g gives 20.030.
        EXPECT_TRUE(labels[0].contains("Peso liquido: 17.530 kg"));
        EXPECT_TRUE(labels[0].contains("Peso bruto: 18.500 kg"));
        EXPECT_TRUE(labels[1].contains(QString::fromUtf8("Contrafilé bovino resfriado")));
        EXPECT_TRUE(labels[1].contains("Peso liquido: 20.030 kg"));
        // The production and expiry dates of the box's lot.
        const QStringList datas = plant->column(
            "select to_char(data_producao, 'DD/MM/YYYY') || '|' || to_char(data_validade, 'DD/MM/YYYY') "
            "from korva_pcp.lote_entrada order by id_lote_entrada limit 1");
        // The query yields one "production|expiry" string for the first lot, which is the box of
        // labels[0]. first() is valid because two lots were asserted above.
        const QStringList partes = datas.first().split('|');
        EXPECT_TRUE(labels[0].contains("Producao: " + partes[0] + "  Validade: " + partes[1]))
            << labels[0].toStdString();
        // The labels of this pass must not be counted in the next, which again expects exactly
        // two. remove() deletes the directory and the assignment creates a new one with another
        // path, so a printer started later has to be given the new path.
        etiquetas.remove();
        etiquetas = QTemporaryDir();
    }
}

// The first and third boxes use the record layout and the second a template layout, so the two
// kinds alternate on the same port.
TEST_F(EtiquetasTest, RecordLayoutLabelsThroughThePort) {
    // The Maminha's material prints through the demo plant's record layout: its ZPL command lines
    // reach the port joined, in the printer's code page 1252.
    impressora();
    const QStringList respostas = torfresma(
        {"0001010401030000006R1012%08500g", "0001010101030000001R1012%18500g", "0001010401030000012R1012%09250g"});
    EXPECT_EQ(respostas,
              (QStringList{"RESPOSTA 200: Transação OK", "RESPOSTA 200: Transação OK", "RESPOSTA 200: Transação OK"}));
    // "distinct" reduces the records to their different messages; a single value proves that none
    // of the three boxes left an error record.
    EXPECT_EQ(plant->column("select distinct mensagem_erro from korva_pcp.producao_automatica"),
              QStringList{"Gerado Lote Entrada"});
    const QStringList lotes = plant->column(
        "select le.numero_caixa || '|' || replace(to_char(le.peso, 'FM990.000'), '.', ',') || '|' || "
        "to_char(le.data_producao, 'DD/MM/YYYY') || '|' || to_char(le.data_validade, 'DD/MM/YYYY') "
        "from korva_pcp.lote_entrada le order by le.id_lote_entrada");
    // Each row holds box number, net weight, production date and expiry date, in that order. The
    // weight is formatted with three decimals and a comma, so 7.53 becomes 7,530, whereas the
    // template labels print a point.
    ASSERT_EQ(lotes.size(), 3);
    QDir pasta(etiquetas.path());
    // Sorting by file name is what ties arquivos[i] to lotes[i]. The files are read as raw bytes
    // because the code page is part of what is checked.
    const QStringList arquivos = pasta.entryList({"etiqueta-*.zpl"}, QDir::Files, QDir::Name);
    ASSERT_EQ(arquivos.size(), 3);
    // Index 1 is the box with the template layout, checked after the loop.
    for (const int i : {0, 2}) {
        QFile f(pasta.filePath(arquivos[i]));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QStringList lote = lotes[i].split('|');
        // \xed is the í of code page 1252. The literal is split right after it because a hex
        // escape takes in every hex digit that follows, and the next letter, "f", is one. The
        // command lines are joined without breaks, with one \r\n at the very end.
        const QByteArray esperado =
            "^XA^CI27^PW812^LL1218^FO40,40^A0N,40,40^FDFrigor\xed"
            "fico Vale Verde Ltda^FS"
            "^FO40,140^A0N,60,60^FDMaminha bovina resfriada^FS^FO40,240^A0N,40,40^FDCodigo: 000101040^FS"
            "^FO40,320^A0N,50,50^FDPeso liquido: " +
            lote[1].toLatin1() + " kg^FS^FO40,400^A0N,40,40^FDProducao: " + lote[2].toLatin1() +
            "  Validade: " + lote[3].toLatin1() + "^FS^FO40,500^BY3^BCN,150,Y,N,N^FD" + lote[0].toLatin1() +
            "^FS^XZ\r\n";
        EXPECT_EQ(f.readAll(), esperado) << i;
    }
    // The template layout's label between them.
    EXPECT_TRUE(rotulos()[1].contains("Picanha bovina resfriada"));
}

TEST_F(EtiquetasTest, ErrorLabelsOfARecordLayoutThroughTheSpooler) {
    // The demo's Aplipack line sends its error labels through the print spooler: a CUPS scheduler
    // whose raw queue sends to the virtual printer gets the label file as it is.
    impressora();
    const QString porta =
        QRegularExpression("ESCUTANDO 127\\.0\\.0\\.1:(\\d+)").match(m_impressora->saida()).captured(1);
    // The queue needs the printer's port, so the scheduler can only be set up once impressora()
    // has run. An empty erro() is taken as a working scheduler.
    CupsPrivado cups("socket://127.0.0.1:" + porta);
    ASSERT_EQ(cups.erro(), QString());
    const quint16 servidor = portaLivre();
    plant->exec(
        QStringLiteral("update korva_pcp.linha_producao set port_automatizacao = %1 where id_linha_producao = 2")
            .arg(servidor));
    Programa sim(QStringLiteral(KORVA_SIMULADOR_PATH),
                 {"aplipack", "--porta-tcp", QString::number(servidor), "--linha", "1500 AP2000001;101010012;18.50",
                  "--linha", "800 AP2000002;101020012;05.00"});
    // On this line the simulator is the side that listens, so it has to be ready before the
    // station starts; with torfresma() the station is waited for first.
    ASSERT_TRUE(sim.esperarLinha("ESCUTANDO"));
    Programa* station = host(2);
    ASSERT_TRUE(sim.terminar()) << sim.saida().toStdString();
    // The queue has to be empty before the label directory is read, otherwise the error label may
    // still be on its way.
    ASSERT_TRUE(cups.filaEsvazia());
    QThread::msleep(1500);
    ASSERT_TRUE(station->interromper()) << station->saida().toStdString();

    const QStringList falha = plant->column(
        "select id_producao_automatica || '|' || to_char(data_criacao, 'DD/MM/YYYY HH24:MI:SS') "
        "from korva_pcp.producao_automatica where mensagem_erro like 'ERROR_0008%'");
    // The record's number and time are printed on the label, so the expected text can only be
    // built from the single failure in the table, the box weighing 05.00.
    ASSERT_EQ(falha.size(), 1);
    const QStringList campos = falha.first().split('|');
    QDir pasta(etiquetas.path());
    QList<QByteArray> conteudos;
    for (const QString& nome : pasta.entryList({"etiqueta-*.zpl"}, QDir::Files, QDir::Name)) {
        QFile f(pasta.filePath(nome));
        f.open(QIODevice::ReadOnly);
        conteudos << f.readAll();
    }
    // Fatal, because the failure message further down indexes both entries.
    ASSERT_EQ(conteudos.size(), 2) << station->saida().toStdString();
    // Unlike the joined label on the port, the \r\n after each command line is kept. The
    // simulator's AP2000002 appears as 2000002, without its letters.
    const QByteArray esperado =
        "^XA^CI27^PW812^LL609^FO40,40^A0N,50,50^FDCAIXA COM ERRO^FS\r\n"
        "^FO40,110^A0N,30,30^FB730,4,0,L^FDERROR_0008: Peso abaixo do permitido^FS\r\n"
        "^FO40,280^A0N,30,30^FDPre-etiqueta: 2000002^FS\r\n^FO40,330^A0N,30,30^FD" +
        campos[1].toLatin1() + "^FS\r\n^FO40,400^BY2^BCN,100,Y,N,N^FD" + campos[0].toLatin1() + "^FS\r\n^XZ\r\n";
    // contains() leaves the order of the two labels open.
    EXPECT_TRUE(conteudos.contains(esperado)) << conteudos[0].toStdString() << "\n" << conteudos[1].toStdString();
    // Operator messages appear in the station's output with "[mensagem]", so none was raised: an
    // underweight box is not a printing fault.
    EXPECT_FALSE(station->saida().contains("[mensagem]")) << station->saida().toStdString();
}

// Points material 1004 at a layout whose "ativo" is 0. The box that uses it comes first, so the
// second box shows that the line carries on.
TEST_F(EtiquetasTest, AMaterialWithAnInactiveLayoutGivesError9992AndTheLineGoesOn) {
    impressora();
    plant->exec(
        "insert into korva_ven.layout_exp (id_layout_exp, descricao, ativo, novo_layout, sql, layout_etiqueta) "
        "values (4, 'Etiqueta antiga (inativa)', 0, 1, 'select 1 as UM from dual', '^XA^FD<<UM>>^FS^XZ');"
        "update korva_mat.material set id_layout_exp = 4 where codigo_material = 1004");
    const QStringList respostas = torfresma({"0001010401030000006R1012%08500g", "0001010101030000001R1012%18500g"});
    const QString e9992 = QString::fromUtf8("ERROR_9992: Erro na impressão da etiqueta testeira");
    // Three replies for two boxes: the first is accepted when it is registered and then refused
    // when its label fails.
    EXPECT_EQ(respostas,
              (QStringList{"RESPOSTA 200: Transação OK", "RESPOSTA 400: " + e9992, "RESPOSTA 200: Transação OK"}));
    EXPECT_EQ(plant->column("select mensagem_erro || '|' || id_pre_etiqueta from korva_pcp.producao_automatica "
                            "order by id_producao_automatica"),
              (QStringList{"Gerado Lote Entrada|1030000006", e9992 + "|1030000006", e9992 + "|1030000006",
                           "Gerado Lote Entrada|1030000001"}));
    // The number in the message is 0, although the material points at layout 4.
    EXPECT_TRUE(m_host->saida().contains(QString::fromUtf8("Verifique a existência do Layout Informado(0)!")))
        << m_host->saida().toStdString();
    const QStringList labels = rotulos();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_TRUE(labels[0].contains("Picanha bovina resfriada"));
}

// A good, an underweight and another good box against a printer that refuses connections. The
// underweight one gets its single ERROR_0008 reply and no ERROR_9992.
TEST_F(EtiquetasTest, ARefusingPrinterGivesError9992AndTheLineGoesOn) {
    impressora({"--recusar"});
    const QStringList respostas = torfresma(
        {"0001010101030000001R1012%18500g", "0001010201030000002R1012%05000g", "0001010201030000003R1012%21000g"});
    const QString e9992 = QString::fromUtf8("ERROR_9992: Erro na impressão da etiqueta testeira");
    EXPECT_EQ(respostas, (QStringList{"RESPOSTA 200: Transação OK", "RESPOSTA 400: " + e9992,
                                      QString::fromUtf8("RESPOSTA 400: ERROR_0008: Peso abaixo do permitido"),
                                      "RESPOSTA 200: Transação OK", "RESPOSTA 400: " + e9992}));
    // Per good box: the lot, its "Gerado Lote Entrada" record, the label step's ERROR_9992 and the cycle's.
    EXPECT_EQ(
        plant->column("select mensagem_erro || '|' || id_pre_etiqueta || '|' || (id_lote_entrada is not null) "
                      "from korva_pcp.producao_automatica order by id_producao_automatica"),
        (QStringList{"Gerado Lote Entrada|1030000001|true", e9992 + "|1030000001|true", e9992 + "|1030000001|true",
                     QString::fromUtf8("ERROR_0008: Peso abaixo do permitido|1030000002|false"),
                     "Gerado Lote Entrada|1030000003|true", e9992 + "|1030000003|true", e9992 + "|1030000003|true"}));
    // Both good boxes keep their lots although nothing was printed: a label failure does not undo
    // the registration.
    EXPECT_EQ(plant->scalar("select count(*) from korva_pcp.lote_entrada").toInt(), 2);
    EXPECT_TRUE(rotulos().isEmpty());
    EXPECT_TRUE(m_host->saida().contains("Problemas ao abrir a porta 127.0.0.1:")) << m_host->saida().toStdString();
}

TEST_F(EtiquetasTest, SerialLineLabelsAndErrorLabels) {
    impressora();
    // The demo line's error labels go through the spooler; here they take the port's ZPL template.
    plant->exec("update korva_pcp.linha_producao set id_layout_pre_etq_erro = 3 where id_linha_producao = 1");
    // Declared before the simulators, so the directory with the ports is removed only after they
    // are gone.
    QTemporaryDir portas;
    portasSeriais(portas);
    const QString pl = portas.filePath("leitor");
    const QString pb = portas.filePath("balanca");
    Programa* station = host(1);
    ASSERT_TRUE(station->esperarLinha("estado: ERP Disponível - Aguardando...")) << station->saida().toStdString();
    // The scale and reader lists belong together. Taken as running times in milliseconds, the
    // weights hold over 0-2500, 2500-5000 and 5000-7500, and the codes come at 700, 3200 and 5700,
    // each 700 into its own weight. Changing one list means changing the other, or a code would be
    // paired with its neighbour's weight.
    Programa balanca(QStringLiteral(KORVA_SIMULADOR_PATH),
                     {"balanca", "--porta", pb + "-sim", "--intervalo-ms", "50", "--linha", "18.5 2500", "--linha",
                      "5.0 2500", "--linha", "21.0 2500"});
    Programa leitorSim(QStringLiteral(KORVA_SIMULADOR_PATH),
                       {"leitor", "--porta", pl + "-sim", "--linha", "700 0001010101010000001R1012%", "--linha",
                        "2500 0001010201010000002R1012%", "--linha", "2500 0001010201010000003R1012%"});
    ASSERT_TRUE(leitorSim.terminar()) << leitorSim.saida().toStdString();
    ASSERT_TRUE(balanca.terminar()) << balanca.saida().toStdString();
    QThread::msleep(2500);
    ASSERT_TRUE(station->interromper()) << station->saida().toStdString();

    const QStringList labels = rotulos();
    // Labels are addressed by box order below: good, failed, good. Only the two good boxes have a
    // lot, so labels[2] goes with caixas[1].
    ASSERT_EQ(labels.size(), 3) << station->saida().toStdString();
    const QStringList caixas =
        plant->column("select numero_caixa from korva_pcp.lote_entrada order by id_lote_entrada");
    ASSERT_EQ(caixas.size(), 2);
    EXPECT_TRUE(labels[0].contains("^FD" + caixas[0] + "^FS"));
    EXPECT_TRUE(labels[0].contains("Peso liquido: 17.530 kg"));
    // The failed box's error label carries its failure record's number and message.
    const QString falha = plant
                              ->column(
                                  "select id_producao_automatica from korva_pcp.producao_automatica "
                                  "where mensagem_erro like 'ERROR_0008%'")
                              .first();
    EXPECT_TRUE(labels[1].contains("CAIXA COM ERRO")) << labels[1].toStdString();
    EXPECT_TRUE(labels[1].contains("^FD" + falha + "^FS")) << labels[1].toStdString();
    EXPECT_TRUE(labels[1].contains("Peso abaixo do permitido"));
    EXPECT_TRUE(labels[2].contains("^FD" + caixas[1] + "^FS"));
    EXPECT_TRUE(labels[2].contains("Peso liquido: 20.030 kg"));
}

// Takes the printer through six faults and back to ready after each one, on a single station that
// is never restarted.
TEST_F(EtiquetasTest, APrinterFaultGivesError9992NamingThePrinterAndTheNextBoxPrintsOnceItIsBack) {
    impressora();
    const QString endereco =
        "127.0.0.1:" + QRegularExpression("ESCUTANDO 127\\.0\\.0\\.1:(\\d+)").match(m_impressora->saida()).captured(1);
    const quint16 porta = portaLivre();
    plant->exec(
        QStringLiteral("update korva_pcp.linha_producao set port_automatizacao = %1 where id_linha_producao = 3")
            .arg(porta));
    Programa* station = host(3);
    ASSERT_TRUE(station->esperarLinha("estado: ERP Disponível - Aguardando...")) << station->saida().toStdString();
    const QStringList ok{QString::fromUtf8("RESPOSTA 200: Transação OK")};
    const QString e9992 = QString::fromUtf8("ERROR_9992: Erro na impressão da etiqueta testeira");
    // Raised just before each box is sent, so it also gives the pre-label number. Box 1 is the
    // ready printer; each fault then uses two boxes, one that fails and one that prints, 13 in
    // all.
    int caixa = 0;
    // Ready first: from then on its silence is a fault too.
    ASSERT_EQ(caixaTorfresma(porta, ++caixa), ok) << station->saida().toStdString();
    // Grows along with the boxes and is compared with the whole table at the end, so a missing,
    // extra or misplaced record shows up.
    QStringList esperados{"Gerado Lote Entrada|1030000001"};
    struct Falha {
        QString estado;
        QString texto;
    };
    for (const Falha& f : {
             Falha{"sem-papel", "sem papel"},
             Falha{"sem-ribbon", "sem ribbon"},
             Falha{"cabeca-aberta", "cabeça de impressão aberta"},
             Falha{"pausada", "em pausa"},
             Falha{"buffer-cheio", "buffer de recepção cheio"},
             Falha{"sem-resposta", "não respondeu ao pedido de estado"},
         }) {
        SCOPED_TRACE(f.estado.toStdString());
        ASSERT_TRUE(estadoImpressora(f.estado)) << m_impressora->saida().toStdString();
        // The box was registered before its label, as for any label the printer refuses.
        EXPECT_EQ(caixaTorfresma(porta, ++caixa), ok + QStringList{"RESPOSTA 400: " + e9992});
        // For the first fault caixa is 2 here, which gives 1030000002.
        const QString falhou = QString::number(1030000000 + caixa);
        // A box whose label fails leaves three records: its registration and ERROR_9992 twice.
        esperados << "Gerado Lote Entrada|" + falhou << e9992 + "|" + falhou << e9992 + "|" + falhou;
        // The operator's message names the printer and what is wrong; the window shows it too.
        EXPECT_TRUE(station->esperarLinha("[mensagem] Mensagem: Impressora " + endereco + ": " + f.texto +
                                          ". A etiqueta não foi impressa."))
            << station->saida().toStdString();
        // The closing newline makes sure that nothing follows the fault's text in the window's
        // line.
        EXPECT_TRUE(station->esperarLinha("impressora: Impressora " + endereco + ": " + f.texto + "\n"))
            << station->saida().toStdString();
        // Back: the label lock was let go, and the next box prints.
        ASSERT_TRUE(estadoImpressora("pronta"));
        EXPECT_EQ(caixaTorfresma(porta, ++caixa), ok) << station->saida().toStdString();
        esperados << "Gerado Lote Entrada|" + QString::number(1030000000 + caixa);
    }
    ASSERT_TRUE(station->interromper()) << station->saida().toStdString();
    EXPECT_EQ(plant->column("select mensagem_erro || '|' || id_pre_etiqueta from korva_pcp.producao_automatica "
                            "order by id_producao_automatica"),
              esperados);
    // Only the boxes printed while the printer was ready have labels, each with its own number.
    const QStringList labels = rotulos();
    // Finds the printed boxes by their records: a box that printed has one, a box whose label
    // failed has three, so count(*) = 1 keeps just the former.
    const QStringList impressas = plant->column(
        "select le.numero_caixa from korva_pcp.lote_entrada le join korva_pcp.producao_automatica pa "
        "on pa.id_lote_entrada = le.id_lote_entrada where pa.id_pre_etiqueta in (select id_pre_etiqueta from "
        "korva_pcp.producao_automatica group by id_pre_etiqueta having count(*) = 1) order by le.id_lote_entrada");
    // One box before the faults and one after each of the six.
    ASSERT_EQ(labels.size(), 7);
    ASSERT_EQ(impressas.size(), 7);
    for (int i = 0; i < 7; ++i) EXPECT_TRUE(labels[i].contains("^FD" + impressas[i] + "^FS")) << i;
}

// Silence from the very start is not a fault, unlike in the test above, where the printer had
// already answered: both boxes print and get a single 200 reply.
TEST_F(EtiquetasTest, APrinterThatNeverAnswersStatusIsPrintedToWithoutIt) {
    impressora({"--estado", "sem-resposta"});
    const QStringList respostas = torfresma({"0001010101030000001R1012%18500g", "0001010201030000002R1012%21000g"});
    EXPECT_EQ(respostas, (QStringList{"RESPOSTA 200: Transação OK", "RESPOSTA 200: Transação OK"}));
    EXPECT_EQ(rotulos().size(), 2);
    // Waiting for the line first brings the printer's output up to date, so the count is not taken
    // too early. One query for two boxes means the station does not ask again before the second
    // label.
    ASSERT_TRUE(m_impressora->esperarLinha("CONSULTA-ESTADO "));
    EXPECT_EQ(m_impressora->saida().count("CONSULTA-ESTADO "), 1) << m_impressora->saida().toStdString();
    // The notice, too, is given once for the run and not once per label.
    ASSERT_TRUE(m_host->esperarLinha(QString::fromUtf8("não responde ao pedido de estado (~HS)")));
    EXPECT_EQ(m_host->saida().count(QString::fromUtf8("não responde ao pedido de estado (~HS)")), 1)
        << m_host->saida().toStdString();
    EXPECT_TRUE(m_host->saida().contains(QString::fromUtf8(": sem verificação de estado\n")))
        << m_host->saida().toStdString();
}

}  // namespace
