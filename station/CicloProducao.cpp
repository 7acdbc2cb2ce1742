// The production cycle of the reading thread: one pass per box.
#include <QCoreApplication>
#include <QElapsedTimer>

#include "QuadroCaixa.h"
#include "ThreadLeitura.h"
#include "database/U_BancoDados.h"
#include "platform/Formats.h"
#include "platform/PontoTeste.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/ui/Messages.h"

namespace {

using quadro::posicoes;

}  // namespace

QString TThreadLeitura::MensagensErro(int codigo) {
    static const std::map<int, const char*> textos{
        {1, "ERROR_0001: Não leitura de pré-etiqueta na balança"},
        {2, "ERROR_0002: Não leitura de peso na balança"},
        {3, "ERROR_0003: Peso fora do range ou diferente com o primário"},
        {4, "ERROR_0004: Código não gerado no encaixotamento (Caixa não existe)"},
        {5, "ERROR_0005: Código com etiqueta de caixa gerada (Caixa já utilizada)"},
        {6, "ERROR_0006: Código sem ordem de produção"},
        {7, "ERROR_0007: Peso médio não coincide com pesagem"},
        {8, "ERROR_0008: Peso abaixo do permitido"},
        {9, "ERROR_0009: Peso acima do permitido"},
        {10, "ERROR_0010: Não leitura de quantidade de peças"},
        {11, "ERROR_0011: Quantidade de peças abaixo do permitido"},
        {12, "ERROR_0012: Quantidade de peças acima do permitido"},
        {13, "ERROR_0013: Quantidade de OP acima do permitido"},
        {14, "ERROR_0014: Linha de produção não está ativa ou não pertence a linha automática"},
        {15, "ERROR_0015: Utilização de peso padrão fora do limite mínimo e máximo permitidos"},
        {16, "ERROR_0016: Item já concluído!"},
        {17,
         "ERROR_0017: Quantidade de peça informada ultrapassou a quantidade restante possível em relação a "
         "matéria prima que entrou na produção!"},
        {18, "ERROR_0018: Coleta de amostra não realizada!"},
        {19, "ERROR_0019: Layout de etiqueta com diferença no tamanho de caracteres permitidos."},
        {20, "ERROR_0020: Caixa selecionada para amostra."},
        {21, "ERROR_0021: Esta O.P já atingiu a quantidade de peso programada para este produto!"},
        {22, "ERROR_0022: Falta pesar o restante da O.P"},
        {9992, "ERROR_9992: Erro na impressão da etiqueta testeira"},
        {9993, "ERROR_9993: Erro ao montar estrutura de leitura: Quantidade de tag's divergente"},
        {9994, "ERROR_9994: Erro ao buscar nomes da tag's na tabela de parâmetros"},
        {9995, "ERROR_9995: Tag referente ao servidor divergente ou não parametrizada"},
        {9996, "ERROR_9996: Tag referente ao identificador de leitura divergente ou não parametrizada"},
        {9997, "ERROR_9997: Tag referente aos dados da balança divergente ou não parametrizada"},
        {9998, "ERROR_9998: Tag referente a confirmação de leitura divergente ou não parametrizada"},
        {9999, "ERROR_9999: Erro geral"},
    };
    const auto it = textos.find(codigo);
    return it == textos.end() ? QString() : QString::fromUtf8(it->second);
}

QString TThreadLeitura::CompletarZeros(const QString& texto, int tamanho) {
    return quadro::completarZeros(texto, tamanho);
}

void TThreadLeitura::aguardarNovidade(int milissegundos) {
    m_versaoSinal = m_estado->sinal.aguardar(m_versaoSinal, std::chrono::milliseconds(milissegundos));
}

void TThreadLeitura::naJanelaAguardando(const std::function<void()>& passo) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&passo] { ui::guarded(passo); }, Qt::BlockingQueuedConnection);
}

void TThreadLeitura::Sincronizar() {
    if (vEsteira == u"Asuan") {
        escreverProntoNaJanela(QStringLiteral("0"));
        return;
    }
    const QString texto = vEsteira == u"Aplipack" ? tr("Executando Processo...") : tr("Lendo Peso...");
    naJanela([texto](IJanelaEstacao& j) { j.AlterarProgresso(texto); });
}

void TThreadLeitura::RetornoServer() {
    if (vEsteira != u"Aplipack") return;
    naJanela([](IJanelaEstacao& j) { j.AlterarProgresso(tr("Validando Retorno Server Aplipack...")); });
}

void TThreadLeitura::ExecutaBotaoAtualizar() {
    naJanela([](IJanelaEstacao& j) { j.AtualizarGradeAposCaixa(); });
}

void TThreadLeitura::limparBuffersPortas() {
    naJanelaAguardando([this] {
        // The reader's input may already hold the next box's code.
        if (ComPortLeitor && ComPortLeitor->Connected()) ComPortLeitor->ClearBuffer(false, true);
        if (ComPortBalanca && ComPortBalanca->Connected()) ComPortBalanca->ClearBuffer(true, true);
    });
}

bool TThreadLeitura::responderTorfresma(const QString& texto) {
    // The server socket lives on the window thread: the reply is written there, in order, and the
    // box is marked answered only once it went out.
    QPointer<TServerSocket> servidor = ssServerAutomatizacao.get();
    bool enviada = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [servidor, texto, &enviada] {
            if (servidor) enviada = servidor->EnviarPrimeiraConexao(texto);
        },
        Qt::BlockingQueuedConnection);
    return enviada;
}

QString TThreadLeitura::tomarMensagem(TFilaLeituras& fila) {
    for (;;) {
        // Compared and kept trimmed, so that a peer ending its frames with a line break is not
        // taken again and again.
        const QString mensagem = fila.tomar().trimmed();
        if (mensagem.isEmpty()) return {};
        // The same message again is the same box: taken once.
        if (mensagem != m_estado->vControleValor.ler()) return mensagem;
    }
}

QString TThreadLeitura::LeituraGenerica(const QString& vString) {
    if (!pesagemAtiva) return QString();
    Peso_Gravar = 0;
    try {
        if (parametroPeriferico.TempoEspera > 0) QThread::msleep(parametroPeriferico.TempoEspera);
        objBalanca->processarString(QVariant(vString));
        Peso_Gravar = double(objBalanca->Peso());
        return DoubleParaTexto(Peso_Gravar);
    } catch (const std::exception& e) {
        ui::showMessage({ui::MessageKind::Error, tr("Erro"),
                         tr("Erro na Rotina de Pesagem Genérica. Erro:") + QString::fromUtf8(e.what()), false, ui::Ok});
        return QString();
    }
}

QString TThreadLeitura::ObterRetorno() {
    if (vEsteira == u"Asuan") return ObterRetornoAsuan();
    if (vEsteira == u"Aplipack") {
        naJanela([](IJanelaEstacao& j) { j.Monitoragem(QStringLiteral("Aplipack")); });
        QString mensagem;
        for (;;) {
            if (deveParar()) return QString();
            mensagem = tomarMensagem(m_estado->vRetornossClientAutomatizacao);
            if (!mensagem.isEmpty()) break;
            aguardarNovidade(500);
        }
        const QString anterior = m_estado->vControleValor.ler();
        naJanela([mensagem, anterior](IJanelaEstacao& j) {
            j.Monitoragem(QStringLiteral("Valor: ") + mensagem);
            j.Monitoragem(QStringLiteral("vControleValor: ") + anterior);
        });
        m_estado->vControleValor.gravar(mensagem);
        RetornoServer();

        const quadro::Aplipack composto = quadro::comporAplipack(mensagem);
        if (composto.erro != 0) vERRO = MensagensErro(composto.erro);
        return composto.quadro;
    }

    if (vEsteira == u"Torfresma") {
        QString recebido;
        for (;;) {
            if (deveParar()) return QString();
            recebido = tomarMensagem(m_estado->vRetornossServerAutomatizacao);
            if (!recebido.isEmpty()) break;
            aguardarNovidade(500);
        }
        m_estado->vControleValor.gravar(recebido);
        RetornoServer();
        if (const int erro = quadro::erroTorfresma(recebido); erro != 0) vERRO = MensagensErro(erro);
        return recebido;
    }

    // The serial-reader line: the reader's code, then the scale within the weighing window.
    // Codes are taken one by one, so that one read while a box is in hand becomes the next box;
    // a stop or a renewal leaves them to the successor.
    QString retorno;
    QString leitura;
    for (;;) {
        if (deveParar()) return QString();
        leitura = m_estado->vRetornoComPortLeitor.tomar().trimmed();
        if (!leitura.isEmpty()) break;
        aguardarNovidade(500);
    }
    // Until the weight completes it, the code read is the box's only trace.
    m_leituraEmMaos = leitura;
    if (leitura.size() == 25) {
        retorno = leitura;
        const QString caixa = posicoes(retorno, 10, 19);
        // Kept for the box's record: a failure found here still names the pre-label it read.
        FNumeroCaixa = caixa;
        if (caixa.isEmpty() || caixa == u"0000000000") vERRO = MensagensErro(1);
        if (vERRO.isEmpty()) {
            db::Query pre;
            pre.setSql(
                {QStringLiteral("select pe.id_pre_etiqueta, pe.id_linha_producao, pe.amostra, pe.data_coleta_amostra"),
                 QStringLiteral("  from KORVA_PCP.PRE_ETIQUETA pe"),
                 QStringLiteral(" where pe.id_pre_etiqueta = :id_pre_etiqueta")});
            pre.paramByName(QStringLiteral("id_pre_etiqueta")).setReal(TextoParaNumero(caixa, 0));
            pre.open();
            if (pre.eof()) vERRO = MensagensErro(4);
            vLinhaProducao = pre.fieldByName(QStringLiteral("id_linha_producao")).asFloat();
        }
        if (vERRO.isEmpty()) {
            db::Query& linha = consulta(QStringLiteral("Q_LinhaProducao"));
            linha.close();
            linha.paramByName(QStringLiteral("id_linha_producao")).setReal(vLinhaProducao);
            linha.openRemembered();
            if (!linha.eof()) {
                vLimite = int(linha.fieldByName(QStringLiteral("timeout_pesagem")).asInteger());
                vImprimiEtiquetaErro = int(linha.fieldByName(QStringLiteral("imprime_etiqueta_erro")).asInteger());
            } else {
                vERRO = MensagensErro(14);
            }
        }
        if (vERRO.isEmpty()) {
            // A frame without a weight keeps the last one read: never the box before's.
            if (objBalanca) objBalanca->NovaPesagem();
            pesagemAtiva = true;
            Sincronizar();
            if (parametroPeriferico.balancaComunicacao == u"I") {
                // Only what the network scale sends from now on weighs this box.
                m_estado->vRetornossClientBalanca.tomar();
                objBalanca->LimparStringSerial();
            }
            QString peso;
            QElapsedTimer janela;
            janela.start();
            // The weighing window always runs to its end; the last weight read counts. Each pass
            // takes what the scale sent and waits for its next frame.
            do {
                lerBalanca(peso);
                if (Terminated()) break;
                const qint64 resta = vLimite - janela.elapsed();
                if (resta > 0) aguardarNovidade(int(qMin<qint64>(resta, 20)));
            } while (janela.elapsed() < vLimite);
            if (Terminated()) {
                // The operator stopped the line: the box on the scale is no failure of its own. It
                // is left without a record, and the operator is told to pass it again.
                pesagemAtiva = false;
                m_leituraEmMaos.clear();
                const QString texto =
                    tr("Parada durante a pesagem: a caixa da pré-etiqueta %1 foi abandonada, sem registro. Passe-a "
                       "novamente.")
                        .arg(caixa);
                naJanela([texto](IJanelaEstacao& j) { j.Monitoragem(texto); });
                return QString();
            }
            lerBalanca(peso);
            double valor = 0;
            if (peso.isEmpty() || !TextoParaDouble(peso, valor)) {
                vERRO = MensagensErro(2);
            } else {
                retorno += DoubleParaTexto(valor * 1000) + QStringLiteral("g");
            }
            pesagemAtiva = false;
        }
    } else {
        retorno = QStringLiteral("00000000000000000000000000000g");
        vERRO = MensagensErro(19) + QStringLiteral(": ") + leitura;
    }
    limparBuffersPortas();
    return retorno;
}

void TThreadLeitura::lerBalanca(QString& peso) {
    if (parametroPeriferico.balancaComunicacao != u"I") {
        const QString lido = m_estado->vRetornoComPortBalanca.ler().trimmed();
        if (!lido.isEmpty()) peso = LeituraGenerica(lido);
        return;
    }
    // Each byte the network scale sent reaches the frame cutter once; every complete frame
    // counts, the last one decides.
    objBalanca->setUltimaLeituraBalanca(QDateTime::currentDateTime());
    QString recebido = m_estado->vRetornossClientBalanca.tomar();
    for (;;) {
        const QString quadro = objBalanca->geraStringLeitura(recebido);
        recebido.clear();
        if (quadro.isEmpty()) break;
        peso = LeituraGenerica(quadro);
    }
}

void TThreadLeitura::LimparDadosLeitura() {
    // The reader's codes wait for their own pass: only the scale's last frame is stale here.
    m_estado->vRetornoComPortBalanca.limpar();
    vERRO.clear();
    FCodigoProduto.clear();
    FNumeroCaixa.clear();
    FTemperatura.clear();
    FTipoLinha.clear();
    FPecas.clear();
    FPeso.clear();
    FPesoUN.clear();
    FSequencialProduto.clear();
    FRetorno.clear();
    m_leituraEmMaos.clear();
    layout_padrao = true;
    m_diaProducao = QDate();
    m_agoraServidor = QDateTime();
    data_producao = QVariant();
    data_Validade = QVariant();
    data_abate = QVariant();
    numero_op.clear();
    vIdLoteEntrada = 0;
    vPesoPadraoReal = 0;
    vIdProcesso = 0;
    // The lot of a box comes from its own order item or there is none.
    parametro_lote = 0;
    operacao_lote.clear();
    numero_lote.clear();
}

void TThreadLeitura::Execute() {
    naJanela([](IJanelaEstacao& j) { j.Monitoragem(QStringLiteral("Inicio do Execute ")); });
    RetomarCaixasPendentes();
    Aguardando();
    while (!deveParar()) {
        LimparDadosLeitura();
        FRetorno = ObterRetorno();
        // A frame, or a failure found while obtaining one.
        if (FRetorno.isEmpty() && vERRO.isEmpty()) continue;
        if (!FRetorno.isEmpty()) m_tempos.iniciar();
        ProcessarCaixa();
        const qint64 tempoUs = m_tempos.concluir(vEsteira, vERRO.isEmpty());
        if (tempoUs >= 0) m_estado->temposCaixa.acrescentar(tempoUs);
    }
}

void TThreadLeitura::ProcessarCaixa() {
    m_caixa.reset();
    if (!FRetorno.isEmpty()) Sincronizar();
    double idFalha = 0;
    // Until its label and answer are done no other thread of this host takes the box for one left
    // behind.
    std::optional<TCaixaEmCurso> emCurso;
    try {
        // The box's checks and records commit together: it is registered whole or not at all,
        // and its pre-label stays with this station until then.
        db::Transaction transacao;
        if (!FRetorno.isEmpty()) {
            VerificarCaixa();
            if (vERRO.isEmpty() && !m_caixa) RegistrarCaixa();
        }
        if (m_caixa) emCurso.emplace(m_caixa->idRegistro);
        if (!vERRO.isEmpty()) idFalha = RegistrarFalha();
        transacao.commit();
    } catch (...) {
        // Nothing of the box was written: the record of the error must not name a lot that is
        // not there (a later pass of the box would find its pre-label used).
        if (!m_caixa || !m_caixa->reenvio) vIdLoteEntrada = 0;
        m_caixa.reset();
        throw;
    }
    if (m_caixa && !m_caixa->reenvio) ponto_teste::Passar("registrada");
    if (m_caixa) {
        ConcluirCaixaRegistrada();
        return;
    }
    ConcluirFalha(idFalha);
}

double TThreadLeitura::gravarProducaoAutomatica(const QString& mensagem, bool linhaNulaQuandoZero,
                                                bool semPreEtiqueta) {
    // The record's number is drawn inside its insert.
    db::Query& q = consulta(QStringLiteral("Q_InsereProducao_Automatica"));
    db::Param& linha = q.paramByName(QStringLiteral("id_linha_producao"));
    linha.setReal(vLinhaProducao);
    if (linhaNulaQuandoZero && vLinhaProducao == 0) linha.setNull();
    q.paramByName(QStringLiteral("string_plc")).setText(FRetorno.left(kTamanhoTextoRegistro));
    db::Param& ordem = q.paramByName(QStringLiteral("id_tabela_pcp"));
    ordem.setText(numero_op);
    if (numero_op.isEmpty()) ordem.setNull();
    q.paramByName(QStringLiteral("mensagem_erro")).setText(mensagem.left(kTamanhoTextoRegistro));
    db::Param& pre = q.paramByName(QStringLiteral("id_pre_etiqueta"));
    double numeroPre = 0;
    // A pre-label field that is no number is recorded without its pre-label.
    if (!semPreEtiqueta && TextoParaDouble(FNumeroCaixa, numeroPre)) {
        pre.setReal(numeroPre);
    } else {
        pre.setReal(0);
        pre.setNull();
    }
    db::Param& lote = q.paramByName(QStringLiteral("id_lote_entrada"));
    lote.setReal(vIdLoteEntrada);
    if (vIdLoteEntrada <= 0) lote.setNull();
    db::Param& data = q.paramByName(QStringLiteral("data_producao"));
    data.setDate(data_producao.toDate());
    if (data_producao.isNull()) data.setNull();
    q.execSql();
    return q.fieldByName(QStringLiteral("id_producao_automatica")).asFloat();
}

double TThreadLeitura::RegistrarFalha() {
    const bool semPreEtiqueta = FNumeroCaixa.isEmpty() || vERRO == MensagensErro(4);
    return gravarProducaoAutomatica(vERRO, true, semPreEtiqueta);
}

bool TThreadLeitura::ConcluirFalha(double idFalha) {
    if (vImprimiEtiquetaErro == 1) ImpressaoErro(1, DoubleParaTexto(idFalha), idioma_padrao);
    bool respondida = false;
    if (respondeLinha()) respondida = responderTorfresma(QStringLiteral("400: ") + vERRO);
    Aguardando();
    ExecutaBotaoAtualizar();
    return respondida;
}

void TThreadLeitura::VerificarCaixa() {
    // A frame that failed while it was obtained is recorded as it stands.
    if (!vERRO.isEmpty()) return;
    const quadro::Campos campos = quadro::separarCampos(FRetorno, vEsteira == u"Asuan");
    // 1. Product.
    FCodigoProduto = campos.codigoProduto;
    if (!campos.produtoValido) {
        vERRO = MensagensErro(1);
        return;
    }
    // 2. Pre-label number.
    FNumeroCaixa = campos.numeroCaixa;
    if (!campos.caixaValida) {
        vERRO = MensagensErro(1);
        return;
    }
    const double numeroPre = TextoParaNumero(FNumeroCaixa, 0);
    // 3. Pre-label already used, and 4. pre-label exists: one statement, which keeps the pre-label
    // with this station until the box's records commit (a second station waits, then finds it used).
    db::Query pre;
    pre.setSql(QStringLiteral("select * from korva_pcp.pre_etiqueta_da_caixa(:id_pre_etiqueta)"));
    pre.paramByName(QStringLiteral("id_pre_etiqueta")).setReal(numeroPre);
    pre.open();
    ponto_teste::Passar("pre-etiqueta");
    // The box's moment on the server's clock comes with its first statement.
    m_agoraServidor = pre.fieldByName(QStringLiteral("agora_servidor")).asDateTime();
    if (pre.fieldByName(QStringLiteral("usada")).asBoolean()) {
        // A box registered and never answered (the station stopped before its label or its answer)
        // is the line sending it again: it gets its label and its answer, not a refusal.
        if (!pre.fieldByName(QStringLiteral("id_registro")).isNull() &&
            !pre.fieldByName(QStringLiteral("resposta_enviada")).asBoolean()) {
            TCaixaRegistrada caixa;
            caixa.idRegistro = pre.fieldByName(QStringLiteral("id_registro")).asFloat();
            caixa.numeroCaixa = pre.fieldByName(QStringLiteral("numero_caixa")).asString();
            caixa.etiquetaConfirmada = pre.fieldByName(QStringLiteral("etiqueta_confirmada")).asBoolean();
            caixa.pedido = pre.fieldByName(QStringLiteral("pedido_etiqueta")).asBytes();
            caixa.reenvio = true;
            m_caixa = caixa;
            vLinhaProducao = pre.fieldByName(QStringLiteral("id_linha_producao")).asFloat();
            vIdLoteEntrada = pre.fieldByName(QStringLiteral("lote_registro")).asFloat();
            data_producao = pre.fieldByName(QStringLiteral("data_registro")).isNull()
                                ? QVariant()
                                : QVariant(pre.fieldByName(QStringLiteral("data_registro")).asDate());
            numero_op = pre.fieldByName(QStringLiteral("ordem_registro")).isNull()
                            ? QString()
                            : DoubleParaTexto(pre.fieldByName(QStringLiteral("ordem_registro")).asFloat());
            return;
        }
        vERRO = MensagensErro(5);
        return;
    }
    // A pre-label of a line that does not exist is no pre-label.
    const bool existe = !pre.fieldByName(QStringLiteral("linha_existe")).isNull();
    if (!existe) vERRO = MensagensErro(4);
    vLinhaProducao = existe ? pre.fieldByName(QStringLiteral("id_linha_producao")).asFloat() : 0;
    vCodigoEmpresaCaixa = existe ? pre.fieldByName(QStringLiteral("codigo_empresa")).asFloat() : 0;
    // 5. Line.
    db::Query& linha = consulta(QStringLiteral("Q_LinhaProducao"));
    if (vERRO.isEmpty()) {
        linha.close();
        linha.paramByName(QStringLiteral("id_linha_producao")).setReal(vLinhaProducao);
        linha.openRemembered();
        if (!linha.eof()) {
            vImprimiEtiquetaErro = int(linha.fieldByName(QStringLiteral("imprime_etiqueta_erro")).asInteger());
        } else {
            vERRO = MensagensErro(14);
        }
    }
    // 6. Sample not yet collected, whatever the line check said.
    if (existe && pre.fieldByName(QStringLiteral("amostra")).asString() == u"S" &&
        pre.fieldByName(QStringLiteral("data_coleta_amostra")).isNull()) {
        vERRO = MensagensErro(18);
    }
    if (!vERRO.isEmpty()) return;
    // 7. Weight.
    FTemperatura = campos.temperatura;
    FTipoLinha = campos.tipoLinha;
    FPeso = campos.peso;
    Peso_Gravar = campos.pesoKg;
    if (!campos.pesoValido) {
        vERRO = MensagensErro(2);
        return;
    }
    // 8. Pieces.
    FPecas = campos.pecas;
    if (campos.erro == 10) {
        vERRO = MensagensErro(10);
        return;
    }
    // 9. Process and origin.
    Operacao = linha.fieldByName(QStringLiteral("tipo_processo")).asString();
    v_origem = Operacao;
    static const std::map<QString, QString> origens{{QStringLiteral("D"), QStringLiteral("P")},
                                                    {QStringLiteral("E"), QStringLiteral("E")},
                                                    {QStringLiteral("M"), QStringLiteral("M")},
                                                    {QStringLiteral("I"), QStringLiteral("I")},
                                                    {QStringLiteral("T"), QStringLiteral("T")}};
    if (const auto it = origens.find(v_origem); it != origens.end()) Origem = it->second;
    // 10. Storage location: the process's, else the line's, else the order item's (after step 12).
    const double almoxarifadoProcesso = m_dados.processo.value(QStringLiteral("codigo_almoxarifado")).toDouble();
    bool almoxarifadoDaOrdem = false;
    if (almoxarifadoProcesso > 0) {
        codigo_almoxarifado = almoxarifadoProcesso;
    } else if (!linha.fieldByName(QStringLiteral("codigo_almoxarifado_producao")).isNull()) {
        codigo_almoxarifado = linha.fieldByName(QStringLiteral("codigo_almoxarifado_producao")).asFloat();
    } else {
        almoxarifadoDaOrdem = true;
    }
    // 11.
    producao = reprocessa = reimpressao = false;
    if (utiliza_rendimento.isNull() || utiliza_rendimento.toString().isEmpty()) {
        const QVariant rendimento = ValorConfiguracao(QStringLiteral("utiliza_rendimento"));
        utiliza_rendimento = rendimento.isNull() ? QVariant(0) : rendimento;
    }
    // 12. Product and order.
    CarregarProduto(FCodigoProduto);
    if (almoxarifadoDaOrdem) {
        // No order was looked up (process "RE"): there is no order item to take it from.
        db::Query& ordem = consulta(QStringLiteral("Q_OrdemProducao"));
        codigo_almoxarifado = ordem.isActive() ? ordem.fieldByName(QStringLiteral("codigo_almoxarifado")).asFloat() : 0;
    }
    if (!vERRO.isEmpty()) return;
    // 13, 14. Pieces within the item's bounds.
    const double pecas = TextoParaNumero(FPecas, 0);
    if (pecas < peca_minima) {
        vERRO = MensagensErro(11);
        return;
    }
    if (pecas > peca_maxima) {
        vERRO = MensagensErro(12);
        return;
    }
    // 15. Net weight, and the standard weight by variation.
    Peso_Gravar = Peso_Gravar - p_tara;
    db::Query& detalhes = consulta(QStringLiteral("Q_DetalhesProduto"));
    const bool pesoPadrao = detalhes.fieldByName(QStringLiteral("permite_peso_padrao")).asInteger() == 1 &&
                            detalhes.fieldByName(QStringLiteral("tipo_peso_padrao")).asString() == u"V";
    if (!pesoPadrao) {
        if (Peso_Gravar < peso_minimo) {
            vERRO = MensagensErro(8);
            return;
        }
        if (Peso_Gravar > peso_maximo) {
            vERRO = MensagensErro(9);
            return;
        }
    } else {
        vPesoPadraoReal = Peso_Gravar;
        const double liquido = detalhes.fieldByName(QStringLiteral("peso_liquido")).asFloat();
        pesopadraoMinimo = liquido - detalhes.fieldByName(QStringLiteral("variacao_peso_padrao_minimo")).asFloat();
        pesopadraoMaximo = liquido + detalhes.fieldByName(QStringLiteral("variacao_peso_padrao_maximo")).asFloat();
        if (pesopadraoMinimo <= Peso_Gravar && Peso_Gravar <= pesopadraoMaximo) {
            Peso_Gravar = liquido;
        } else {
            vERRO = MensagensErro(15);
            return;
        }
    }
    // 16. Pieces against the raw material that entered the order.
    if (!FCodigoProduto.trimmed().isEmpty() && utilizaControlePC) {
        db::Query& validar = consulta(QStringLiteral("Q_ValidarEtiqueta"));
        validar.close();
        validar.paramByName(QStringLiteral("CODIGO_PRODUTO")).setText(FCodigoProduto.trimmed());
        validar.paramByName(QStringLiteral("ID_ITEM_TABELA_PCP"))
            .setReal(detalhes.fieldByName(QStringLiteral("id_item_tabela_pcp")).asFloat());
        validar.open();
        if (pecas > validar.fieldByName(QStringLiteral("QUANTIDADE_PC_RESTANTE")).asFloat()) {
            vERRO = MensagensErro(17);
            return;
        }
    }
    // 17. Separation lots and samples.
    AplicarLoteSeparacao();
}
