// Frames the station received and the cycle will never take: too many waited while the line stood
// (an operator's message), or the station stopped with them queued. None is dropped unseen: each
// is recorded as a failure and, on a Torfresma line, answered.
#include <QDebug>

#include "CaixasNaoGravadas.h"
#include "QuadroCaixa.h"
#include "ThreadLeitura.h"
#include "platform/Formats.h"
#include "platform/db/Query.h"

QString TThreadLeitura::causaFilaCheia() {
    return MensagensErro(9999) + QStringLiteral(": quadro não processado, fila de espera da linha cheia");
}

QString TThreadLeitura::causaLinhaParada() {
    return MensagensErro(9999) + QStringLiteral(": quadro não processado, a linha foi parada");
}

void TThreadLeitura::quadroNaoProcessado(const QString& recebido, const QString& causa) {
    // The frame as the cycle would have recorded it, with the pre-label it names.
    QString quadroCaixa = recebido.trimmed();
    if (vEsteira == u"Aplipack") {
        const quadro::Aplipack composto = quadro::comporAplipack(quadroCaixa);
        if (composto.erro == 0) quadroCaixa = composto.quadro;
    }
    double preEtiqueta = 0;
    const bool comPreEtiqueta = TextoParaDouble(quadro::posicoes(quadroCaixa, 10, 19), preEtiqueta) && preEtiqueta > 0;
    // Shown on the grid of the line the station runs.
    const double linha = m_dados.linha.value(QStringLiteral("id_linha_producao")).toDouble();
    try {
        db::Query q;
        q.setSql({QStringLiteral("insert into korva_pcp.producao_automatica (id_producao_automatica, id_linha_producao,"),
                  QStringLiteral("       id_pre_etiqueta, data_criacao, usuario_criacao, string_plc, mensagem_erro)"),
                  QStringLiteral("values (nextval('korva_pcp.sq_producao_automatica'), :id_linha_producao,"),
                  QStringLiteral("        :id_pre_etiqueta, korva.sysdate(), korva.usuario(), :string_plc, :mensagem_erro)")});
        q.paramByName(QStringLiteral("id_linha_producao")).setReal(linha);
        db::Param& pre = q.paramByName(QStringLiteral("id_pre_etiqueta"));
        pre.setReal(preEtiqueta);
        if (!comPreEtiqueta) pre.setNull();
        q.paramByName(QStringLiteral("string_plc")).setText(quadroCaixa.left(kTamanhoTextoRegistro));
        q.paramByName(QStringLiteral("mensagem_erro")).setText(causa);
        q.execSql();
    } catch (const std::exception& e) {
        // Without the server the frame is still kept where the office finds it.
        caixas_nao_gravadas::guardar(linha, quadroCaixa, causa, QString::fromUtf8(e.what()));
    }
    if (vEsteira == u"Torfresma" && ssServerAutomatizacao)
        ssServerAutomatizacao->EnviarPrimeiraConexao(QStringLiteral("400: ") + causa);
    const QString texto = tr("Quadro não processado (%1): %2").arg(causa, quadroCaixa);
    qWarning().noquote() << texto;
    if (m_objetoJanela) m_janela->Monitoragem(texto);
}

void TThreadLeitura::DescartarQuadrosPendentes() {
    // A message equal to the one before it would have been taken once.
    QString anterior = m_estado->vControleValor.ler();
    for (TFilaLeituras* fila : {&m_estado->vRetornossServerAutomatizacao, &m_estado->vRetornossClientAutomatizacao}) {
        for (const QString& mensagem : fila->limpar()) {
            if (mensagem.trimmed() == anterior) continue;
            anterior = mensagem.trimmed();
            quadroNaoProcessado(mensagem, causaLinhaParada());
        }
    }
    for (const QString& codigo : m_estado->vRetornoComPortLeitor.limpar()) quadroNaoProcessado(codigo, causaLinhaParada());
}
