#include "U_GeraEtiquetaProducao.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QScopeGuard>

#include "LayoutRegistros.h"
#include "NumeroCaixa.h"
#include "SaidaImpressora.h"
#include "U_EtiquetaZPL.h"
#include "database/U_BancoDados.h"
#include "platform/Exception.h"
#include "platform/Formats.h"
#include "platform/Text.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/ui/Messages.h"

namespace {

/// Leaves the job at once: the remaining labels are not produced.
struct AbortarJob {};

QString identificador(double id) {
    return DoubleParaTexto(id);
}

/// A bound value as the operator reads it: numbers in the general format, dates as the plant writes them.
QString textoDoValor(const QVariant& v) {
    if (v.isNull()) return QString();
    switch (v.metaType().id()) {
        case QMetaType::Double:
            return DoubleParaTexto(v.toDouble());
        case QMetaType::QDate:
            return v.toDate().toString(formatSettings().shortDateFormat);
        case QMetaType::QDateTime: {
            const QDateTime d = v.toDateTime();
            const QString dia = d.date().toString(formatSettings().shortDateFormat);
            return d.time() == QTime(0, 0) ? dia : dia + u' ' + d.time().toString(formatSettings().longTimeFormat);
        }
        default:
            return v.toString();
    }
}

QString mensagemDoErro(const std::exception& e) {
    if (const auto* k = dynamic_cast<const KorvaException*>(&e)) return k->message();
    if (const auto* d = dynamic_cast<const db::Error*>(&e)) return d->message();
    return QString::fromUtf8(e.what());
}

/// A label that would print nothing is not printed.
QString semConteudo(const QString& id) {
    return QStringLiteral("O Layout Informado(") + id +
           QStringLiteral(
               ") não gerou conteúdo para a etiqueta: nenhum campo dos seus registros tem valor. Por "
               "favor, verifique!");
}

void reabrir(db::Query* q) {
    if (!q) return;
    q->close();
    q->open();
}

}  // namespace

std::mutex& SecaoCriticaEtiquetas() {
    static std::mutex secao;
    return secao;
}

void CancelarLoteNaoImpresso(const QString& banco, double idLoteEntrada, const QString& motivo) {
    // The package variables hold for this statement's transaction only, so no other statement on
    // the shared connection ever runs with them set.
    db::Query q(banco);
    q.setSql({QStringLiteral("with v as (select set_config('pkg_lote_entrada.v_cancelando_impressao', '1', true),"),
              QStringLiteral("                  set_config('pkg_lote_entrada.v_motivo_nao_impressao', :motivo, true))"),
              QStringLiteral("delete from korva_pcp.lote_entrada"),
              QStringLiteral(" where id_lote_entrada = :id_lote_entrada and exists (select 1 from v)")});
    q.paramByName(QStringLiteral("motivo")).setText(motivo);
    q.paramByName(QStringLiteral("id_lote_entrada")).setReal(idLoteEntrada);
    q.execSql();
}

std::unique_ptr<TGeraEtiquetaTesteira> TGeraEtiquetaTesteira::CriarEtq(const TEtiqueta& etiqueta, bool etqInterna) {
    std::unique_ptr<TGeraEtiquetaTesteira> job(new TGeraEtiquetaTesteira(etiqueta, etqInterna));
    job->m_solicitante = QThread::currentThread();
    job->start();
    return job;
}

TGeraEtiquetaTesteira::TGeraEtiquetaTesteira(const TEtiqueta& pedido, bool etqInterna) : etiqueta(pedido) {
    if (etqInterna) {
        etiqueta.etiquetaInterna = true;
        quantidadeEtiquetasInternas = etiqueta.qtdEtiquetas;
        etiqueta.qtdEtiquetas = 1;
    } else {
        etiqueta.Q_ParametrosAdicionais = nullptr;
        etiqueta.atualizarQuantidadeEtiquetasInternasImpressas = false;
        etiqueta.etiquetaInterna = false;
    }
    dataBaseNameThread =
        etiqueta.dataBaseName.trimmed().isEmpty() ? QStringLiteral("data_base") : etiqueta.dataBaseName.trimmed();
}

TGeraEtiquetaTesteira::~TGeraEtiquetaTesteira() {
    requestInterruption();
    wait();
}

void TGeraEtiquetaTesteira::run() {
    std::unique_lock<std::mutex> trava(SecaoCriticaEtiquetas(), std::defer_lock);
    if (!etiqueta.usaSpoolImpressora) trava.lock();
    try {
        Execute();
    } catch (...) {
        // An abort or any other error ends the job without a message of its own.
    }
    FprocessoTerminado = true;
}

void TGeraEtiquetaTesteira::IniciarProcesso() {
    FprocessoTerminado = false;
    etiqueta.iteracaoEtiquetas = 0;
    if (etiqueta.qtdEtiquetas <= 0) etiqueta.qtdEtiquetas = 1;
    const int total = etiqueta.qtdEtiquetas;
    if (etiqueta.BarraStatus)
        atualizarJanela([this, total] {
            if (QObject* barra = etiqueta.BarraStatus) {
                QMetaObject::invokeMethod(barra, "clearMessage");
                QMetaObject::invokeMethod(barra, "showMessage",
                                          Q_ARG(QString, QStringLiteral("Etiquetas : 1 de %1").arg(total)));
            }
        });
    if (etiqueta.BarraProgressao)
        atualizarJanela([this, total] {
            if (QObject* gauge = etiqueta.BarraProgressao) {
                gauge->setProperty("maximum", total);
                gauge->setProperty("value", 0);
            }
        });
}

void TGeraEtiquetaTesteira::Execute() {
    IniciarProcesso();
    for (int i = 0; i < etiqueta.qtdEtiquetas; ++i) {
        if (isInterruptionRequested()) return;
        etiqueta.iteracaoEtiquetas += 1;
        // The first label keeps a number given by the requester; every further one gets a new one.
        if (etiqueta.numeroCaixa.toUpper() != u"ISENTO" &&
            (etiqueta.numeroCaixa.isEmpty() || etiqueta.iteracaoEtiquetas > 1)) {
            etiqueta.numeroCaixa = NumerarCaixa();
        }
        validouEtq = true;
        etiqueta.retornoValidacaoTesteira = true;
        try {
            if (etiqueta.validaTesteira || etiqueta.geraLoteEntrada || etiqueta.atualizaLoteAbate == 1 ||
                etiqueta.atualizaPrateleira || etiqueta.seta2ViaImpressa ||
                etiqueta.setaImpressaoClassificacaoFinalRastreabilidade) {
                // Validation, lot registration, shelves, slaughter-lot shares, second copies and
                // slaughter registrations are not done by this station: such a request prints nothing
                // rather than half of it.
                MostrarMensagem(QStringLiteral("Solicitação de etiqueta com opções que esta estação não executa "
                                               "(validação, lote, prateleira, lote de abate, segunda via ou "
                                               "registro de abate)."),
                                20);
                throw AbortarJob();
            }
            if (validouEtq && etiqueta.imprimeTesteira) {
                if (ImprimirEtiqueta(false)) ImprimirEtiqueta(true);
            }
        } catch (const AbortarJob&) {
            return;
        }
        etiqueta.retornoValidacaoTesteira = validouEtq;
        const int iteracao = etiqueta.iteracaoEtiquetas;
        const int total = etiqueta.qtdEtiquetas;
        if (etiqueta.BarraProgressao)
            atualizarJanela([this] {
                if (QObject* gauge = etiqueta.BarraProgressao)
                    gauge->setProperty("value", gauge->property("value").toInt() + 1);
            });
        if (etiqueta.BarraStatus)
            atualizarJanela([this, iteracao, total] {
                if (QObject* barra = etiqueta.BarraStatus) {
                    QMetaObject::invokeMethod(
                        barra, "showMessage",
                        Q_ARG(QString, QStringLiteral("Etiquetas Impressas: %1 de %2").arg(iteracao).arg(total)));
                }
            });
        if (etiqueta.Q_Rastreabilidade) atualizarJanela([this] { reabrir(etiqueta.Q_Rastreabilidade); });
        if (etiqueta.Q_Resumo) atualizarJanela([this] { reabrir(etiqueta.Q_Resumo); });
        if (etiqueta.Q_BuscaPallet) {
            bool falhou = false;
            atualizarJanela([this, &falhou] {
                etiqueta.Q_BuscaPallet->close();
                try {
                    etiqueta.Q_BuscaPallet->open();
                } catch (...) {
                    falhou = true;
                }
            });
            if (falhou) MostrarMensagem(QStringLiteral("Problemas com a impressão da Etiqueta Pallet!"), 20);
        }
        if (etiqueta.Q_SaldoProducao)
            atualizarJanela([this] {
                db::Query* saldo = etiqueta.Q_SaldoProducao;
                if (!saldo) return;
                const QString produto = saldo->isActive() && !saldo->eof()
                                            ? saldo->fieldByName(QStringLiteral("CODIGO_PRODUTO")).asString()
                                            : QString();
                reabrir(saldo);
                if (!produto.isEmpty()) {
                    for (saldo->first(); !saldo->eof(); saldo->next()) {
                        if (saldo->fieldByName(QStringLiteral("CODIGO_PRODUTO")).asString() == produto) break;
                    }
                }
                if (saldo->isEmpty()) saldo->close();
            });
        if (validouEtq && (etiquetaImpressa || !etiqueta.imprimeTesteira)) {
            if (etiqueta.pnlConfirmaPesagem)
                atualizarJanela([this] {
                    if (QObject* painel = etiqueta.pnlConfirmaPesagem) {
                        painel->setProperty("visible", true);
                        QMetaObject::invokeMethod(painel, "repaint");
                    }
                });
            QThread::msleep(800);
            if (etiqueta.pnlConfirmaPesagem)
                atualizarJanela([this] {
                    if (QObject* painel = etiqueta.pnlConfirmaPesagem) painel->setProperty("visible", false);
                });
        } else {
            etiqueta.retornoValidacaoTesteira = etiquetaImpressa;
        }
    }
}

// Each update runs only for a reference the requester gave: a request without window objects
// never waits for the window thread.
void TGeraEtiquetaTesteira::atualizarJanela(const std::function<void()>& passo) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&passo] {
            try {
                passo();
            } catch (...) {
                // Window updates never stop a label.
            }
        },
        Qt::BlockingQueuedConnection);
}

bool TGeraEtiquetaTesteira::paradaSolicitada() const {
    return isInterruptionRequested() || (m_solicitante && m_solicitante->isInterruptionRequested());
}

void TGeraEtiquetaTesteira::MostrarMensagem(const QString& texto, int tamanhoFonte) {
    mensagemSincronizada = texto;
    tamanhoFonteMsg = tamanhoFonte;
    disparaSomErro = true;
    if (etiqueta.aoAguardarOperador) etiqueta.aoAguardarOperador(etiqueta, texto, true);
    ExibeMensagemPadrao(mensagemSincronizada, tamanhoFonteMsg, disparaSomErro);
    if (etiqueta.aoAguardarOperador) etiqueta.aoAguardarOperador(etiqueta, texto, false);
}

QString TGeraEtiquetaTesteira::NumerarCaixa() {
    QString fabrica;
    if (CodigoFabricaLinha(dataBaseNameThread, etiqueta.idLinhaProducao, fabrica))
        etiqueta.codigoFabricaCodBar = fabrica;
    return NovoNumeroCaixa(dataBaseNameThread, etiqueta.idLinhaProducao, etiqueta.codigoFabricaCodBar);
}

void TGeraEtiquetaTesteira::CancelarLoteEntrada(const QString& motivo) {
    m_motivoCancelamento = motivo;
    const double lote = etiqueta.idLoteEntradaGerado.toDouble();
    if (etiqueta.atualizaPrateleira) {
        db::Query q(dataBaseNameThread);
        q.setSql(
            QStringLiteral("update korva_pcp.item_prateleira set id_lote_entrada = null "
                           "where id_lote_entrada = :id_lote_entrada"));
        q.paramByName(QStringLiteral("id_lote_entrada")).setReal(lote);
        q.execSql();
    }
    if (etiqueta.geraLoteEntrada) CancelarLoteNaoImpresso(dataBaseNameThread, lote, motivo);
    if (etiqueta.reprocessamento == 1) {
        db::Query q(dataBaseNameThread);
        q.setSql({QStringLiteral("with l as (update korva_pcp.lote_entrada set reprocessamento = 0, cancelado = 0"),
                  QStringLiteral("            where id_lote_entrada = :id_lote_entrada returning id_lote_entrada)"),
                  QStringLiteral("delete from korva_pcp.conta_corrente_lote"),
                  QStringLiteral(" where id_conta_corrente_lote = (select max(c.id_conta_corrente_lote)"),
                  QStringLiteral("                                   from korva_pcp.conta_corrente_lote c"),
                  QStringLiteral("                                  where c.id_lote_entrada = :id_lote_entrada"),
                  QStringLiteral(
                      "                                    and c.data_criacao >= date_trunc('day', korva.sysdate())"),
                  QStringLiteral("                                    and c.data_criacao < date_trunc('day', "
                                 "korva.sysdate()) + interval '1 day')")});
        q.paramByName(QStringLiteral("id_lote_entrada")).setReal(etiqueta.idLoteAnteriorRep.toDouble());
        q.execSql();
    }
}

bool TGeraEtiquetaTesteira::ImprimirEtiqueta(bool secundaria) {
    double id = etiqueta.idLayoutImpressao;
    if (secundaria) {
        if (std::trunc(etiqueta.idLayoutImpressaoSecundaria) <= 0) return true;
        id = etiqueta.idLayoutImpressaoSecundaria;
    }
    db::Query layout(dataBaseNameThread);
    layout.setSql({QStringLiteral("select ID_LAYOUT_EXP, DESCRICAO, PREFIXO, EXTENSAO, TIPO, ID_IDIOMA, SQL, ATIVO,"),
                   QStringLiteral("       coalesce(NOVO_LAYOUT, 0) as NOVO_LAYOUT"),
                   QStringLiteral("  from KORVA_VEN.LAYOUT_EXP where ID_LAYOUT_EXP = :ID_LAYOUT")});
    layout.paramByName(QStringLiteral("ID_LAYOUT")).setReal(id);
    layout.open();
    if (layout.eof()) {
        MostrarMensagem(QStringLiteral("Verifique a existência do Layout Informado(%1)!").arg(identificador(id)), 20);
        throw AbortarJob();
    }
    bool resultado = false;
    if (layout.fieldByName(QStringLiteral("NOVO_LAYOUT")).asInteger() == 1) {
        TParametrosEtiquetaList lista;
        PreencherParametrosEtiqueta(lista, layout.fieldByName(QStringLiteral("SQL")).asString(), etiqueta,
                                    etiqueta.etiquetaInterna, quantidadeEtiquetasInternas);
        try {
            resultado = lista.ImprimirLayoutZPL(
                etiqueta.portaImpressora, etiqueta.sqlFixaImpressao, QString(), id,
                [this] { return paradaSolicitada(); },
                [this](const QByteArray& zpl) {
                    if (etiqueta.aoImprimirEtiqueta) etiqueta.aoImprimirEtiqueta(etiqueta, zpl);
                });
        } catch (const std::exception& e) {
            MostrarMensagem(QString::fromUtf8(e.what()), 20);
            resultado = false;
        }
    } else {
        resultado = ImprimirLayoutRegistros(layout, id);
    }
    etiquetaImpressa = resultado;
    return resultado;
}

bool TGeraEtiquetaTesteira::ImprimirLayoutRegistros(const db::Query& layout, double idLayout) {
    const QString id = identificador(idLayout);
    const auto mostrar = [this](const QString& texto, int tamanho) { MostrarMensagem(texto, tamanho); };
    const auto parar = [this] { return paradaSolicitada(); };
    QString arquivo;
    // The label file goes, whatever way the label ends.
    const auto apagar = qScopeGuard([&arquivo] {
        if (!arquivo.isEmpty()) QFile::remove(arquivo);
    });
    Impressaodll = false;
    bool sucesso = false;
    QByteArray impresso;  // what goes to the printer, for the requester's copy
    try {
        arquivo = CriarArquivoEtiqueta(PastaArquivosEtiqueta(), etiqueta.numeroCaixa);
        // ATIVO null counts as inactive.
        if (layout.fieldByName(QStringLiteral("ATIVO")).asInteger() == 0) {
            const QString inativo = QStringLiteral("O Layout Informado(") + id +
                                    QStringLiteral(") encontra-se inativo! Por favor, verifique!");
            MostrarMensagem(inativo, 20);
            throw KorvaException(inativo);
        }

        const QString fixa = etiqueta.sqlFixaImpressao.trimmed();
        const QString comando = fixa.isEmpty() ? layout.fieldByName(QStringLiteral("SQL")).asString() : fixa;
        TParametrosEtiquetaList parametros;
        PreencherParametrosRegistro(parametros, comando, etiqueta);
        db::Query dados(dataBaseNameThread);
        dados.setSql(comando);
        VincularParametros(dados, parametros);
        dados.open();

        db::Query campos(dataBaseNameThread);
        campos.setSql({
            QStringLiteral(
                "select r.ordem as ordem_registro, l.ID_LAYOUT_EXP_CAMPO, l.ID_LAYOUT_EXP_REGISTRO, l.ORDEM,"),
            QStringLiteral("       l.TIPO, l.FORMATO, l.TAMANHO, l.CONTEUDO, l.NOME, l.ELIMINA_ESPACO_VAZIO, r.FIXO"),
            QStringLiteral("  from korva_ven.layout_exp_registro r"),
            QStringLiteral(
                "  join KORVA_VEN.LAYOUT_EXP_CAMPO l on l.id_layout_exp_registro = r.id_layout_exp_registro"),
            QStringLiteral(" where r.id_layout_exp = :id_layout_exp"),
            QStringLiteral(" order by r.ordem, l.ordem"),
        });
        campos.paramByName(QStringLiteral("id_layout_exp"))
            .setReal(layout.fieldByName(QStringLiteral("ID_LAYOUT_EXP")).asFloat());
        campos.open();
        TMontagemLayout montagem(dados);
        for (; !campos.eof(); campos.next()) {
            const auto f = [&campos](const char* nome) { return campos.fieldByName(QLatin1String(nome)); };
            montagem.MontarCampoLayout({.tipo = f("TIPO").asString(),
                                        .formato = f("FORMATO").value(),
                                        .tamanho = f("TAMANHO").value(),
                                        .conteudo = f("CONTEUDO").asString(),
                                        .eliminaEspacoVazio = f("ELIMINA_ESPACO_VAZIO").asInteger() == 1,
                                        .ordemRegistro = f("ordem_registro").asInteger(),
                                        .fixo = f("FIXO").asInteger() == 1});
        }
        Impressaodll = montagem.saidaDireta();

        db::Query selecao(dataBaseNameThread);
        selecao.setSql(montagem.comandoCompleto(comando));
        for (const db::Param& p : dados.params()) selecao.paramByName(p.name()) = p;
        for (const auto& [nome, valor] : montagem.valores()) {
            db::Param& p = selecao.paramByName(nome);
            p.setText(valor.toString());
            if (valor.isNull()) p.setNull();
        }
        selecao.open();

        if (selecao.eof()) {
            QString variaveis;
            for (const db::Param& p : dados.params())
                variaveis += p.name() + QStringLiteral(" = ") + textoDoValor(p.value()) + u'\r';
            const QString mensagem = QStringLiteral("Etiqueta não impressa, faça a pesagem novamente.Layout (") + id +
                                     QStringLiteral(") ! Parametros: ") + variaveis +
                                     QStringLiteral("Total parametros: ") + QString::number(dados.params().size());
            CancelarLoteEntrada(QStringLiteral("02-") + mensagem);
            MostrarMensagem(mensagem, 20);
        } else if (!Impressaodll) {
            const QStringList linhas = LinhasEtiqueta(selecao);
            if (std::all_of(linhas.begin(), linhas.end(), [](const QString& l) { return l.isEmpty(); }))
                throw KorvaException(semConteudo(id));
            QFile saida(arquivo);
            const QByteArray conteudo = CodificarLinhas(linhas);
            impresso = conteudo;
            if (!saida.open(QIODevice::WriteOnly | QIODevice::Truncate) || saida.write(conteudo) != conteudo.size())
                throw KorvaException(QStringLiteral("O arquivo de etiqueta \"%1\" não pôde ser gravado: %2")
                                         .arg(arquivo, saida.errorString()));
            // A file that does not close whole is a label not printed, with no message of its own.
            sucesso = saida.flush();
            saida.close();
            sucesso = sucesso && saida.error() == QFileDevice::NoError;
        } else {
            const QString texto = TextoDireto(selecao);
            if (AparaControle(texto).isEmpty()) throw KorvaException(semConteudo(id));
            try {
                EnviarTextoImpressora(texto, etiqueta.portaImpressora, parar);
                sucesso = true;
                impresso = texto.toUtf8() + "\r\n";
            } catch (const ImpressoraEmFalha& e) {
                // What the printer itself reports is for the operator to put right.
                MostrarMensagem(e.message(), 20);
            } catch (const std::exception&) {
                // Direct output that fails is a label not printed, with no message of its own.
            }
        }
    } catch (const std::exception& e) {
        const QString mensagem = QStringLiteral("Erro ao Imprimir Etiqueta. Verifique Lay-Out de Impressão !\r") +
                                 layout.fieldByName(QStringLiteral("ID_LAYOUT_EXP")).asString() +
                                 QStringLiteral(" - ") + layout.fieldByName(QStringLiteral("DESCRICAO")).asString() +
                                 QStringLiteral("!\r\r") + mensagemDoErro(e);
        MostrarMensagem(mensagem, 9);
        CancelarLoteEntrada(QStringLiteral("03-") + mensagem);
        sucesso = false;
    }

    if (idLayout != 0) SetarDataUtilizacaoLayout(dataBaseNameThread, idLayout);
    if (etiqueta.setaImpressaoClassificacaoFinalRastreabilidade && !etiqueta.cracha.trimmed().isEmpty())
        MarcarRegistroAbate();
    if (!Impressaodll && sucesso) {
        sucesso = etiqueta.usaSpoolImpressora
                      ? ImprimirArquivoSpool(arquivo, QString(), mostrar) == 0
                      : !ImprimirArquivoPorta(arquivo, etiqueta.portaImpressora, mostrar, parar);
        if (!sucesso) CancelarLoteEntrada(QStringLiteral("04-Falha na impressão"));
    }
    if (sucesso && etiqueta.aoImprimirEtiqueta) etiqueta.aoImprimirEtiqueta(etiqueta, impresso);
    Impressaodll = false;
    return sucesso;
}

void TGeraEtiquetaTesteira::MarcarRegistroAbate() {
    // Not done yet: the station's requests never ask for it, and Execute refuses a request that
    // does before any label.
}
