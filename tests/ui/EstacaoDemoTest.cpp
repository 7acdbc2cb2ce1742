// The station window on the demo plant, run as an operator runs it: line 01's reader and scale on
// pseudo-terminals (or its network scale on a loopback socket), labels printed to a file, the
// records checked in the database.
#include "EstacaoDemo.h"
#include "ui_TF_ProducaoAutomatizada.h"

namespace {

TEST_F(EstacaoDemoTest, RenewalLetsTheBoxInHandFinishAndItsSuccessorTakesTheNext) {
    qputenv("KORVA_RENOVACAO_THREAD_MS", "2000");
    BalancaContinua escala(balanca);
    iniciar();
    EXPECT_EQ(janela->TimerThread().interval(), 2000);
    // While no box is in hand the renewal replaces the thread at once.
    QPointer<TThreadLeitura> primeira = janela->threadAtual();
    ASSERT_TRUE(esperar([&] { return primeira.isNull() && janela->threadAtual(); }, 10000));

    TThreadLeitura* t = threadEstavel();
    ASSERT_NE(t, nullptr);
    QPointer<TThreadLeitura> segunda = t;
    escala.pesar(18500);
    ler(11);
    ASSERT_TRUE(esperarProgresso("Lendo Peso..."));
    // The renewal comes while the box is being weighed.
    janela->TimerThread().start(50);
    ASSERT_TRUE(esperarRegistros(1));
    ASSERT_TRUE(esperar([&] { return segunda.isNull() && janela->threadAtual() && janela->threadAtual()->isRunning(); },
                        10000));
    EXPECT_EQ(janela->componentes().btnInicio->text(), QStringLiteral("Parar"));
    // The successor takes the next box.
    ASSERT_TRUE(esperarProgresso("ERP Disponível - Aguardando..."));
    ler(12);
    ASSERT_TRUE(esperarRegistros(2));
    escala.desligar();
    EXPECT_EQ(registros(), (QStringList{"Gerado Lote Entrada|1010000011", "Gerado Lote Entrada|1010000012"}));
    EXPECT_EQ(plant().column("select peso::text from korva_pcp.lote_entrada order by id_lote_entrada"),
              (QStringList{"17.5300", "17.5300"}));
}

TEST_F(EstacaoDemoTest, ACodeReadWhileABoxIsWeighedIsTheNextBox) {
    BalancaContinua escala(balanca);
    iniciar();
    escala.pesar(18500);
    ler(21);
    ASSERT_TRUE(esperarProgresso("Lendo Peso..."));
    // The next box's code arrives during the first one's weighing window.
    ler(22);
    ASSERT_TRUE(esperarRegistros(2)) << registros().join('\n').toStdString();
    escala.desligar();
    EXPECT_EQ(registros(), (QStringList{"Gerado Lote Entrada|1010000021", "Gerado Lote Entrada|1010000022"}));
}

// A stop during a weighing is no failure: the box on the scale is left without a record and the
// monitor says so; a code read after it is recorded as not processed; the status ends on "Parado".
TEST_F(EstacaoDemoTest, CodesLeftWhenTheStationStopsAreToldAndNotWeighedLater) {
    BalancaContinua escala(balanca);
    iniciar();
    escala.pesar(18500);
    ler(31);
    ASSERT_TRUE(esperarProgresso("Lendo Peso..."));
    ler(32);
    ASSERT_TRUE(esperar([&] { return janela->estado()->vRetornoComPortLeitor.ler() == codigo(32); }));
    QTest::mouseClick(janela->componentes().btnInicio, Qt::LeftButton);  // stop
    ASSERT_TRUE(esperar([&] { return janela->threadAtual() == nullptr; }, 20000));
    const QString monitor = janela->componentes().mmMonitorar->toPlainText();
    EXPECT_TRUE(monitor.contains(QStringLiteral("Parada durante a pesagem: a caixa da pré-etiqueta 1010000031 foi "
                                                "abandonada, sem registro.")))
        << monitor.toStdString();
    EXPECT_TRUE(monitor.contains(QStringLiteral("Quadro não processado (%1): %2")
                                     .arg(TThreadLeitura::causaLinhaParada(), codigo(32))))
        << monitor.toStdString();
    esperar([] { return false; }, 1000);
    EXPECT_EQ(janela->componentes().edtprogresso->text(), QStringLiteral("Parado"));
    EXPECT_EQ(registros(), QStringList{TThreadLeitura::causaLinhaParada() + "|1010000032"});
    QTest::mouseClick(janela->componentes().btnInicio, Qt::LeftButton);  // start again
    ASSERT_TRUE(esperarProgresso("ERP Disponível - Aguardando..."));
    esperar([] { return false; }, 1500);
    escala.desligar();
    // The first box was never recorded (no weighing failure, no error label); the second was
    // never weighed.
    EXPECT_EQ(registros(), QStringList{TThreadLeitura::causaLinhaParada() + "|1010000032"});
}

class EstacaoBalancaRedeTest : public EstacaoDemoTest {
protected:
    void SetUp() override {
        EstacaoDemoTest::SetUp();
        // The workstation weighs with its network scale: frames of 8 characters after STX.
        plant().exec(QStringLiteral("update korva_pcp.parametro_balanca_item set padrao = 0 where "
                                    "id_parametro_balanca_item = 101;"
                                    "update korva_pcp.parametro_balanca_item set padrao = 1, ip_porta = %1, "
                                    "tamanho_buffer = 8 where id_parametro_balanca_item = 102")
                         .arg(rede.porta()));
    }
    BalancaRede rede;
};

TEST_F(EstacaoBalancaRedeTest, AFrameSplitOverTwoSegmentsWeighsItsOwnBox) {
    iniciar();
    ASSERT_TRUE(esperar([&] { return rede.conectada(); }));
    std::atomic<bool> fim{false};
    std::atomic<int> gramas{18500};
    std::atomic<bool> partido{false};
    std::thread escala([&] {
        while (!fim) {
            const QByteArray q = BalancaContinua::quadro(gramas);
            if (partido) {
                // Each frame reaches the station in two segments, the second 40 ms later.
                rede.enviar(q.left(4));
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
                rede.enviar(q.mid(4));
            } else {
                rede.enviar(q);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
    });
    ler(41);
    ASSERT_TRUE(esperarRegistros(1));
    ASSERT_TRUE(esperarProgresso("ERP Disponível - Aguardando..."));
    gramas = 20500;
    partido = true;
    ler(42);
    const bool registrada = esperarRegistros(2);
    fim = true;
    escala.join();
    ASSERT_TRUE(registrada);
    EXPECT_EQ(registros(), (QStringList{"Gerado Lote Entrada|1010000041", "Gerado Lote Entrada|1010000042"}));
    // Each box is weighed with its own weight, less the box's tare of 0.97 kg.
    EXPECT_EQ(plant().column("select peso::text from korva_pcp.lote_entrada order by id_lote_entrada"),
              (QStringList{"17.5300", "19.5300"}));
}

TEST_F(EstacaoBalancaRedeTest, ADroppedNetworkScaleIsToldToTheOperator) {
    iniciar();
    ASSERT_TRUE(esperar([&] { return rede.conectada(); }));
    EXPECT_TRUE(MessageRecorder::instance().texts().isEmpty());
    rede.fechar();
    const QString endereco = QStringLiteral("127.0.0.1:%1").arg(rede.porta());
    ASSERT_TRUE(esperar([&] { return !MessageRecorder::instance().texts().isEmpty(); }));
    const QStringList mensagens = MessageRecorder::instance().texts();
    ASSERT_EQ(mensagens.size(), 1) << mensagens.join('\n').toStdString();
    EXPECT_TRUE(mensagens[0].startsWith(QStringLiteral("Não foi possível abrir a porta de comunicação \"") + endereco))
        << mensagens[0].toStdString();
    EXPECT_TRUE(janela->componentes().mmMonitorar->toPlainText().contains(
        QStringLiteral("Balança de rede \"%1\"").arg(endereco)))
        << janela->componentes().mmMonitorar->toPlainText().toStdString();
}

TEST_F(EstacaoDemoTest, ARefusedNetworkScaleIsOnTheMonitorLog) {
    quint16 livre = 0;
    {
        BalancaRede reservada;
        livre = reservada.porta();
    }
    plant().exec(QStringLiteral("update korva_pcp.parametro_balanca_item set padrao = 0 where "
                                "id_parametro_balanca_item = 101;"
                                "update korva_pcp.parametro_balanca_item set padrao = 1, ip_porta = %1 where "
                                "id_parametro_balanca_item = 102")
                     .arg(livre));
    iniciar();
    const QString endereco = QStringLiteral("127.0.0.1:%1").arg(livre);
    EXPECT_TRUE(janela->componentes().mmMonitorar->toPlainText().contains(
        QStringLiteral("Balança de rede \"%1\"").arg(endereco)))
        << janela->componentes().mmMonitorar->toPlainText().toStdString();
    // The operator is told once, by the connection check.
    EXPECT_EQ(MessageRecorder::instance().texts(),
              QStringList{QStringLiteral("Porta de Comunicação parametrizada \"%1\" não existe ou está indisponível.")
                              .arg(endereco)});
}

/// Shows each message to the test's check while the message is up, as a modal box would: the
/// window thread goes on with its events meanwhile.
class MensagemAberta : public ui::MessageSink {
public:
    explicit MensagemAberta(std::function<void()> enquantoAberta) : m_enquantoAberta(std::move(enquantoAberta)) {
        ui::installMessageSink(this);
    }
    ~MensagemAberta() override { ui::installMessageSink(&MessageRecorder::instance()); }
    ui::Button showMessage(const ui::MessageRequest& request) override {
        const ui::Button resposta = MessageRecorder::instance().showMessage(request);
        m_enquantoAberta();
        return resposta;
    }

private:
    std::function<void()> m_enquantoAberta;
};

TEST_F(EstacaoDemoTest, ALabelMessageThatHoldsTheLineIsOnTheMonitorLogAndTheProgressBox) {
    // Every box label takes layout 1, whose statement is missing: the label job stops at its message.
    const QStringList antes = plant().column(
        "select coalesce(sql, '') from korva_ven.layout_exp where id_layout_exp = 1 union all "
        "select string_agg(codigo_material || '=' || id_layout_exp, ',') from korva_mat.material "
        "where id_layout_exp is not null");
    ASSERT_EQ(antes.size(), 2);
    plant().exec(
        "update korva_ven.layout_exp set sql = ' ' where id_layout_exp = 1;"
        "update korva_mat.material set id_layout_exp = 1 where id_layout_exp is not null");
    const auto restaurar = qScopeGuard([&] {
        plant().exec(
            QStringLiteral("update korva_ven.layout_exp set sql = $sql$%1$sql$ where id_layout_exp = 1").arg(antes[0]));
        for (const QString& par : antes[1].split(',')) {
            const QStringList c = par.split('=');
            plant().exec(QStringLiteral("update korva_mat.material set id_layout_exp = %1 where codigo_material = %2")
                             .arg(c[1], c[0]));
        }
    });

    QString progressoAberta;
    QString monitorAberta;
    MensagemAberta aberta([&] {
        esperar([&] { return janela->componentes().edtprogresso->text().startsWith("Aguardando o operador"); }, 5000);
        progressoAberta = janela->componentes().edtprogresso->text();
        monitorAberta = janela->componentes().mmMonitorar->toPlainText();
    });
    BalancaContinua escala(balanca);
    iniciar();
    escala.pesar(18500);
    ler(31);
    ASSERT_TRUE(esperar([] { return !MessageRecorder::instance().texts().isEmpty(); }, 20000));
    escala.desligar();
    EXPECT_TRUE(progressoAberta.startsWith("Aguardando o operador: mensagem da etiqueta da caixa "))
        << progressoAberta.toStdString();
    const QString linha = monitorAberta.split('\n').filter("Linha aguardando o operador").value(0);
    for (const QString& parte :
         {QStringLiteral("(pré-etiqueta 1010000031)"), QStringLiteral("produto 101010"), QStringLiteral("layout 1,"),
          QStringLiteral("impressora ") + pasta.filePath("etiquetas.zpl"),
          QStringLiteral("Comando SQL do Layout Etiqueta (1)")})
        EXPECT_TRUE(linha.contains(parte)) << parte.toStdString() << " in: " << monitorAberta.toStdString();
    // Once the operator has closed it the log says so, and the line goes on to its next box.
    ASSERT_TRUE(esperarProgresso("ERP Disponível - Aguardando..."));
    EXPECT_TRUE(janela->componentes().mmMonitorar->toPlainText().contains("fechada pelo operador"));
}

TEST_F(EstacaoDemoTest, SelectingABoxsRowShowsThePictureOfItsLabel) {
    QTemporaryDir dados;
    qputenv("XDG_DATA_HOME", dados.path().toLocal8Bit());
    const auto restaura = qScopeGuard([] { qunsetenv("XDG_DATA_HOME"); });
    BalancaContinua escala(balanca);
    iniciar();
    escala.pesar(18500);
    ler(41);
    ASSERT_TRUE(esperarRegistros(1));
    escala.desligar();
    auto* imagem = janela->findChild<QLabel*>(QStringLiteral("imgEtiqueta"));
    ASSERT_NE(imagem, nullptr);
    QTableView* grade = janela->componentes().cxGrid1;
    ASSERT_TRUE(esperar([&] { return grade->model()->rowCount() >= 1; }, 10000));
    ASSERT_TRUE(esperar(
        [&] {
            grade->setCurrentIndex(grade->model()->index(0, 0));
            return imagem->isVisible();
        },
        10000));
    // The picture is the label the printer took.
    const QVariantMap registro = janela->grade().registros().value(0);
    const QByteArray guardada =
        etiquetas_impressas::Ler(registro.value("data_criacao").toDate(), registro.value("numero_caixa").toString());
    QFile impressa(pasta.filePath("etiquetas.zpl"));
    ASSERT_TRUE(impressa.open(QIODevice::ReadOnly));
    EXPECT_EQ(guardada, impressa.readAll());
    EXPECT_FALSE(imagem->pixmap().isNull());
    EXPECT_EQ(imagem->pixmap().width(), imagem->width());
    EXPECT_TRUE(imagem->toolTip().contains(registro.value("numero_caixa").toString()));
}

// The label printer's state beside the line's status, as the label jobs find it: a printer out of
// paper and then back, and a plain TCP sink that never answers, found out once on the monitor log.
TEST_F(EstacaoDemoTest, ThePrinterStateIsShownBesideTheLineStatus) {
    struct Caso {
        QString estado;
        QString primeira;  ///< after the first box
        QString monitor;   ///< on the monitor log after the first box; empty for nothing
        QString depois;    ///< after the next box, the printer ready again
        int impressas;     ///< labels of the first box
        int registros;     ///< records of the first box
    };
    // Each box its own pre-label.
    int preEtiqueta = 55;
    for (const Caso& c : {
             Caso{"sem-resposta", "sem verificação de estado", "não responde ao pedido de estado (~HS)",
                  "sem verificação de estado", 1, 1},
             Caso{"sem-papel", "sem papel", "", "pronta", 0, 3},
         }) {
        SCOPED_TRACE(c.estado.toStdString());
        MonitorImpressoras::instancia().esquecer();
        ImpressoraVirtual impressora({"--estado", c.estado});
        ASSERT_EQ(impressora.erro(), QString());
        plant().exec(QStringLiteral("update korva_pcp.parametro_balanca set porta_impressora_1 = '%1'")
                         .arg(impressora.endereco()));
        iniciar();
        QLabel* estado = janela->componentes().lblImpressora;
        EXPECT_TRUE(estado->isVisible());
        const QString prefixo = "Impressora " + impressora.endereco() + ": ";
        EXPECT_EQ(estado->text(), prefixo + "estado ainda não consultado");
        BalancaContinua escala(balanca);
        escala.pesar(18500);
        const int antes = int(registros().size());
        ler(preEtiqueta += 6);
        EXPECT_TRUE(esperar([&] { return estado->text() == prefixo + c.primeira; }, 20000))
            << estado->text().toStdString();
        if (!c.monitor.isEmpty()) {
            EXPECT_TRUE(janela->componentes().mmMonitorar->toPlainText().contains(c.monitor))
                << janela->componentes().mmMonitorar->toPlainText().toStdString();
        }
        ASSERT_TRUE(esperarRegistros(antes + c.registros));
        EXPECT_TRUE(esperar([&] { return impressora.linhas("ETIQUETA ").size() == c.impressas; }, 20000));
        ASSERT_TRUE(esperarProgresso("ERP Disponível - Aguardando..."));
        ASSERT_TRUE(impressora.mudarEstado(QStringLiteral("pronta")));
        ler(preEtiqueta += 6);
        EXPECT_TRUE(esperar([&] { return estado->text() == prefixo + c.depois; }, 20000))
            << estado->text().toStdString();
        // The label of the box, once the printer took it; the window keeps serving meanwhile.
        EXPECT_TRUE(esperar([&] { return impressora.linhas("ETIQUETA ").size() == c.impressas + 1; }, 20000));
        ASSERT_TRUE(esperar(
            [&] { return janela->componentes().edtprogresso->text() == "ERP Disponível - Aguardando..."; }, 20000));
        escala.desligar();
        janela->PararEAguardar(20000);
        janela.reset();
    }
}

// The error label of a failed box (a ZPL template) and the label of a record layout are kept too:
// selecting their rows shows their pictures, or a text for a record layout that prints no ZPL.
TEST_F(EstacaoDemoTest, SelectingAnErrorRowOrARecordLayoutBoxShowsItsLabel) {
    QTemporaryDir dados;
    qputenv("XDG_DATA_HOME", dados.path().toLocal8Bit());
    const auto restaura = qScopeGuard([] {
        qunsetenv("XDG_DATA_HOME");
        plant().exec(
            "update korva_pcp.linha_producao set id_layout_pre_etq_erro = 5 where id_linha_producao = 1;"
            "update korva_ven.layout_exp_campo set conteudo = '^XA^CI27^PW812^LL1218' "
            "where id_layout_exp_campo = 1");
    });
    // The demo's error labels go through the spooler; here they take the port's ZPL template.
    plant().exec("update korva_pcp.linha_producao set id_layout_pre_etq_erro = 3 where id_linha_producao = 1");
    struct Caso {
        QString produto;
        int preEtiqueta;
        int gramas;
        QString mensagem;  ///< of the row
        QString dica;      ///< the picture's tooltip, before the row's number
        QString sql;       ///< run before the box
        bool zpl;
    };
    iniciar();
    auto* imagem = janela->findChild<QLabel*>(QStringLiteral("imgEtiqueta"));
    ASSERT_NE(imagem, nullptr);
    QTableView* grade = janela->componentes().cxGrid1;
    BalancaContinua escala(balanca);
    for (const Caso& c : {
             Caso{"000101010", 85, 5000, "ERROR_0008: Peso abaixo do permitido", "Etiqueta de erro do registro ", "",
                  true},
             Caso{"000101040", 90, 8500, "Gerado Lote Entrada", "Etiqueta da caixa ", "", true},
             // The Maminha's record layout starting with a text line instead of ^XA.
             Caso{"000101040", 96, 8500, "Gerado Lote Entrada", "Etiqueta da caixa ",
                  "update korva_ven.layout_exp_campo set conteudo = 'ETIQUETA EM TEXTO' where id_layout_exp_campo = 1",
                  false},
         }) {
        const int preEtiqueta = c.preEtiqueta;
        SCOPED_TRACE(c.mensagem.toStdString());
        if (!c.sql.isEmpty()) plant().exec(c.sql);
        const int antes = int(registros().size());
        escala.pesar(c.gramas);
        leitor.escrever("\x02" + QStringLiteral("%1%2R1012%").arg(c.produto).arg(1010000000 + preEtiqueta).toLatin1() +
                        "\r");
        ASSERT_TRUE(esperarRegistros(antes + 1));
        ASSERT_TRUE(esperarProgresso("ERP Disponível - Aguardando..."));
        escala.desligar();
        // The row, once its label is kept.
        int linha = -1;
        ASSERT_TRUE(esperar(
            [&] {
                const auto& rs = janela->grade().registros();
                for (int i = 0; i < rs.size(); ++i) {
                    if (rs[i].value("mensagem").toString() != c.mensagem ||
                        rs[i].value("id_pre_etiqueta").toString() != QString::number(1010000000 + preEtiqueta))
                        continue;
                    const QString nome =
                        c.mensagem.startsWith("ERROR_")
                            ? etiquetas_impressas::NomeEtiquetaErro(rs[i].value("id_producao_automatica").toString())
                            : rs[i].value("numero_caixa").toString();
                    if (etiquetas_impressas::Ler(rs[i].value("data_criacao").toDate(), nome).isEmpty()) return false;
                    linha = i;
                    return true;
                }
                janela->btnatualizarClick();
                return false;
            },
            20000));
        grade->setCurrentIndex(grade->model()->index(linha, 0));
        ASSERT_TRUE(esperar([&] { return imagem->isVisible(); }, 10000));
        EXPECT_EQ(imagem->pixmap().isNull(), !c.zpl);
        EXPECT_EQ(imagem->text().contains("não é ZPL"), !c.zpl) << imagem->text().toStdString();
        EXPECT_TRUE(imagem->toolTip().startsWith(c.dica)) << imagem->toolTip().toStdString();
        // Away and back, so that the next row's selection is a change.
        grade->clearSelection();
        grade->setCurrentIndex(QModelIndex());
    }
}

TEST_F(EstacaoDemoTest, AnUnpluggedReaderIsToldAndTheLineTakesItAgainWhenItIsBack) {
    qputenv("KORVA_RECONEXAO_MS", "300");
    // The reader's device is reached through a fixed path, as /dev/serial/by-id gives one.
    const QString caminho = pasta.filePath("leitor");
    ASSERT_TRUE(QFile::link(leitor.caminho(), caminho));
    plant().exec(QStringLiteral("update korva_pcp.parametro_balanca set porta_leitor = '%1'").arg(caminho));
    BalancaContinua escala(balanca);
    escala.pesar(18500);
    iniciar();
    ler(51);
    ASSERT_TRUE(esperarRegistros(1));
    ASSERT_TRUE(esperarProgresso("ERP Disponível - Aguardando..."));

    // Unplugged, its link goes with it. A link left behind would name a terminal number that the
    // system hands to the next pseudo-terminal opened on this machine, and the station would take
    // that one for the reader.
    ASSERT_TRUE(QFile::remove(caminho));
    leitor.desligar();
    const auto monitor = [&] { return janela->componentes().mmMonitorar->toPlainText(); };
    ASSERT_TRUE(esperar([&] { return monitor().contains(QStringLiteral("Ligação perdida: leitor ") + caminho); }))
        << monitor().toStdString();
    // While it is away the line keeps trying, without a message box for each try.
    esperar([] { return false; }, 1000);
    EXPECT_EQ(janela->componentes().btnInicio->text(), QStringLiteral("Parar"));

    PseudoTerminal outro;
    ASSERT_TRUE(QFile::link(outro.caminho(), caminho));
    ASSERT_TRUE(esperar([&] { return monitor().contains(QStringLiteral("Ligação restabelecida.")); }))
        << monitor().toStdString();
    ASSERT_TRUE(esperarProgresso("ERP Disponível - Aguardando..."));
    outro.escrever("\x02" + codigo(52).toLatin1() + "\r");
    ASSERT_TRUE(esperarRegistros(2)) << monitor().toStdString();
    escala.desligar();
    EXPECT_EQ(registros(), (QStringList{"Gerado Lote Entrada|1010000051", "Gerado Lote Entrada|1010000052"}));
    // Every try while the path was missing names the reader it waits for.
    for (const QString& l : monitor().split(u'\n')) {
        if (l.contains(QStringLiteral("Ligação perdida"))) EXPECT_TRUE(l.contains(caminho)) << l.toStdString();
    }
    EXPECT_TRUE(MessageRecorder::instance().texts().isEmpty()) << MessageRecorder::instance().texts().join('\n').toStdString();
}

// Bad bytes from the network scale: what is no frame weighs nothing, a box with only that is a
// box without weight, and the line weighs the next box right.
TEST_F(EstacaoBalancaRedeTest, BadBytesFromTheNetworkScaleWeighNothing) {
    iniciar();
    ASSERT_TRUE(esperar([&] { return rede.conectada(); }));
    struct Caso {
        const char* nome;
        QByteArray lixo;
    };
    const Caso casos[] = {
        {"NULs", QByteArray(64, '\0')},
        {"bytes above 127", QByteArray(64, '\xe9')},
        {"a frame without its end, 20 kB long", "\x02S0" + QByteArray(20000, '7')},
        {"a frame with letters for digits", "\x02S0ABCDE\r"},
    };
    int pre = 70;
    int esperados = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Only the bad bytes while this box is weighed.
        std::atomic<bool> fim{false};
        std::thread escala([&] {
            while (!fim) {
                rede.enviar(c.lixo);
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
            }
        });
        ler(++pre);
        const bool falhou = esperarRegistros(++esperados);
        fim = true;
        escala.join();
        ASSERT_TRUE(falhou);
        EXPECT_EQ(registros().back(), QStringLiteral("ERROR_0002: Não leitura de peso na balança|%1").arg(1010000000 + pre));
        ASSERT_TRUE(esperarProgresso("ERP Disponível - Aguardando..."));
        // A good box after it is weighed with its own weight.
        fim = false;
        std::thread boa([&] {
            while (!fim) {
                rede.enviar(BalancaContinua::quadro(18500));
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
            }
        });
        ler(++pre);
        const bool registrada = esperarRegistros(++esperados);
        fim = true;
        boa.join();
        ASSERT_TRUE(registrada);
        EXPECT_EQ(registros().back(), QStringLiteral("Gerado Lote Entrada|%1").arg(1010000000 + pre));
        ASSERT_TRUE(esperarProgresso("ERP Disponível - Aguardando..."));
    }
    EXPECT_EQ(plant().column("select distinct peso::text from korva_pcp.lote_entrada"), QStringList{"17.5300"});
    EXPECT_EQ(janela->componentes().btnInicio->text(), QStringLiteral("Parar"));
}

TEST_F(EstacaoBalancaRedeTest, ADroppedNetworkScaleIsConnectedAgainAndWeighsTheNextBox) {
    qputenv("KORVA_RECONEXAO_MS", "300");
    iniciar();
    ASSERT_TRUE(esperar([&] { return rede.conectada(); }));
    rede.fechar();
    const auto monitor = [&] { return janela->componentes().mmMonitorar->toPlainText(); };
    ASSERT_TRUE(esperar([&] { return monitor().contains(QStringLiteral("Ligação perdida: balança de rede")); }))
        << monitor().toStdString();
    ASSERT_TRUE(esperar([&] { return rede.conexoes() >= 2 && rede.conectada(); })) << monitor().toStdString();
    ASSERT_TRUE(esperar([&] { return monitor().contains(QStringLiteral("Ligação restabelecida.")); }))
        << monitor().toStdString();
    ASSERT_TRUE(esperarProgresso("ERP Disponível - Aguardando..."));
    std::atomic<bool> fim{false};
    std::thread escala([&] {
        while (!fim) {
            rede.enviar(BalancaContinua::quadro(18500));
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
    });
    ler(61);
    const bool registrada = esperarRegistros(1);
    fim = true;
    escala.join();
    ASSERT_TRUE(registrada) << monitor().toStdString();
    EXPECT_EQ(registros(), (QStringList{"Gerado Lote Entrada|1010000061"}));
}

}  // namespace
