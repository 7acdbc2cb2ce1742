// "Asuan" lines: the controller's tags through the tag client library, set up when the thread is
// made, written by the window's steps and read by the cycle.
#include <QCoreApplication>
#include <QDebug>

#include "ConsultasEstacao.h"
#include "QuadroCaixa.h"
#include "ThreadLeitura.h"
#include "peripherals/BibliotecaTags.h"
#include "platform/Exception.h"
#include "platform/ui/Messages.h"

namespace {

// Between two looks at the identification tag while no box waits: each look is a round trip to
// the controller, and a box is there long before the next one.
constexpr int kPausaTagsMs = 50;

QByteArray textoTag(const QString& texto) {
    // UTF-8, as the tag map writes names; a name that does not fit is refused, never cut.
    return TBibliotecaTags::TextoNome(texto);
}

}  // namespace

void TThreadLeitura::ConstruirAsuan(const TConsultasEstacao& consultas) {
    QtdeTagLeitura = 31;
    const double linhaSelecionada = m_dados.linha.value(QStringLiteral("id_linha_producao")).toDouble();
    try {
        m_bibliotecaTags = &TBibliotecaTags::Carregar();
        db::Query plc;
        plc.setSql(consultas.consulta(QStringLiteral("Q_ParametrosPLC")).sql());
        plc.paramByName(QStringLiteral("codigo_empresa"))
            .setReal(m_dados.linha.value(QStringLiteral("codigo_empresa")).toDouble());
        plc.paramByName(QStringLiteral("estacao")).setText(m_dados.nomeEstacao);
        plc.open();
        TagServer = plc.fieldByName(QStringLiteral("PLC_TAG_SERVER")).asString().trimmed();
        TagIdent = plc.fieldByName(QStringLiteral("PLC_TAG_IDENTIFICADOR")).asString().trimmed();
        TagRead = plc.fieldByName(QStringLiteral("PLC_TAG_READ_ITEM1")).asString().trimmed();
        TagWrite = plc.fieldByName(QStringLiteral("PLC_TAG_WRITE_ITEM1")).asString().trimmed();
        if (plc.eof() || TagServer.isEmpty() || TagIdent.isEmpty() || TagRead.isEmpty() || TagWrite.isEmpty()) {
            throw KorvaException(
                QStringLiteral("Tags da linha não parametrizadas para a estação %1").arg(m_dados.nomeEstacao));
        }
    } catch (const std::exception& e) {
        falhaConstrucaoAsuan(9994, linhaSelecionada, QString::fromUtf8(e.what()));
    }
    ConectarServidorTags(TagServer);
    // Without a connection there is nothing to add the items to; the cycle's first read fails.
    if (myconnectionhandle == -1) return;
    // A write or identification tag that cannot be added stops the start with its error.
    AdicionarItemTag(TagWrite, 98);
    AdicionarItemTag(TagIdent, 99);
    try {
        for (int i = 0; i <= QtdeTagLeitura; ++i) AdicionarItemTag(TagRead + u'[' + QString::number(i) + u']', i);
    } catch (const std::exception& e) {
        falhaConstrucaoAsuan(9993, linhaSelecionada, QString::fromUtf8(e.what()));
    }
}

void TThreadLeitura::falhaConstrucaoAsuan(int codigo, double linha, const QString& causa) {
    vERRO = MensagensErro(codigo);
    m_estado->vErroThread = true;
    m_estado->vReiniciaThread = false;
    qWarning().noquote() << vERRO << "-" << causa;
    m_janela->Monitoragem(vERRO + QStringLiteral(" - ") + causa);
    const double anterior = vLinhaProducao;
    vLinhaProducao = linha;
    gravarProducaoAutomatica(vERRO, false, true);
    vLinhaProducao = anterior;
}

void TThreadLeitura::ConectarServidorTags(const QString& servidor) {
    int taxa = 0;
    float bandaMorta = 0;
    QString causa;
    try {
        const QByteArray nomeServidor = textoTag(servidor);
        if (!m_bibliotecaTags) throw KorvaException(QStringLiteral("Biblioteca de tags não carregada"));
        const TBibliotecaTags& b = *m_bibliotecaTags;
        // A blank server name would send the library to its default controller: never connect it.
        myconnectionhandle = nomeServidor.trimmed().isEmpty() ? -1 : b.ConnectOPC("", nomeServidor.constData(), 1);
        if (myconnectionhandle != -1) {
            mygrouphandle = b.AddOPCGroup(myconnectionhandle, "", &taxa, &bandaMorta);
            myitemlist.clear();
            const int quantidade = std::min(b.NumberOfOPCItems(myconnectionhandle), 100);
            for (int i = 0; i < quantidade; ++i) myitemlist << b.NomeItem(myconnectionhandle, i);
            return;
        }
        // The operator reads why the controller cannot be reached; the record keeps ERROR_9995.
        causa = nomeServidor.trimmed().isEmpty()
                    ? QCoreApplication::translate("BibliotecaTags", "nenhum servidor de tags parametrizado")
                    : b.Falha(servidor);
        qWarning().noquote() << "tag server" << servidor << ":" << b.UltimoErro(causa);
        if (m_dados.reconexao && !nomeServidor.trimmed().isEmpty()) {
            // Still down after it was lost: the window tries again later.
            m_tagsFora = tr("controlador de tags %1").arg(servidor);
            m_janela->Monitoragem(m_tagsFora + QStringLiteral(": ") + causa);
            myconnectionhandle = -1;
            return;
        }
        ui::showMessage(
            {ui::MessageKind::Warning, QCoreApplication::translate("Mensagens", ".:: Advertência ::."),
             QCoreApplication::translate("BibliotecaTags", "Não foi possível conectar ao servidor de tags \"%1\": %2.")
                     .arg(servidor, causa) +
                 u'\r' + MensagensErro(9995),
             false, ui::Ok});
        m_janela->ConfigurarExecucao(0);
    } catch (const std::exception& e) {
        causa = QString::fromUtf8(e.what());
    }
    myconnectionhandle = -1;
    falhaConstrucaoAsuan(9995, m_dados.linha.value(QStringLiteral("id_linha_producao")).toDouble(), causa);
}

void TThreadLeitura::AdicionarItemTag(const QString& nomeTag, int indice) {
    ++mynumselecteditems;
    const QByteArray nome = textoTag(nomeTag);
    if (!m_bibliotecaTags || myconnectionhandle == -1) {
        throw KorvaException(
            QStringLiteral("Tag \"%1\" não adicionada: sem conexão com o servidor de tags").arg(nomeTag));
    }
    const int item = m_bibliotecaTags->AddOPCItem(myconnectionhandle, mygrouphandle, nome.constData());
    if (item <= 0) {
        throw KorvaException(
            QStringLiteral("Tag \"%1\" não adicionada: %2").arg(nomeTag, m_bibliotecaTags->Falha(TagServer)));
    }
    std::lock_guard lock(m_tagsMutex);
    m_itensTag[indice].push_back(item);
}

std::vector<int> TThreadLeitura::itensTag(int indice) {
    std::lock_guard lock(m_tagsMutex);
    auto it = m_itensTag.find(indice);
    return it == m_itensTag.end() ? std::vector<int>() : it->second;
}

void TThreadLeitura::EscreverItemTag(const QString& nomeTag, int indice, const QString& valor) {
    // Once the connection is closed there is nothing left to write to.
    if (vEsteira != u"Asuan" || m_tagsDesligadas) return;
    const std::vector<int> itens = itensTag(indice);
    QString falha;
    if (!m_bibliotecaTags || itens.empty()) falha = QStringLiteral("tag não adicionada");
    for (const int item : itens) {
        WTValue v{};
        v.kind = WT_VALUE_TEXT;
        const QByteArray texto = valor.toLatin1().left(WT_VALUE_TEXT_SIZE - 1);
        std::copy(texto.begin(), texto.end(), v.text);
        if (m_bibliotecaTags->WriteOPCItem(myconnectionhandle, mygrouphandle, item, &v, 0) != WT_OK) {
            falha = m_bibliotecaTags->Falha(TagServer);
        }
    }
    if (falha.isEmpty()) {
        if (m_trafego)
            m_trafego->record(QStringLiteral("tags"), true, QByteArray::number(indice) + '=' + valor.toLatin1());
        return;
    }
    // A write that fails is the controller's trouble: told to the operator, never raised on the
    // window, so that stopping the line always completes.
    const QString texto = tr("Tag %1 (%2) não recebeu \"%3\": %4").arg(nomeTag, QString::number(indice), valor, falha);
    qWarning().noquote() << texto;
    if (m_objetoJanela) m_janela->Monitoragem(texto);
}

bool TThreadLeitura::lerItemTag(int indice, QString& valor, QString& falha) {
    const std::vector<int> itens = itensTag(indice);
    if (!m_bibliotecaTags || myconnectionhandle == -1 || itens.empty()) {
        falha = QStringLiteral("sem conexão com o servidor de tags");
        return false;
    }
    for (const int item : itens) {
        WTValue v{};
        WTFileTime carimbo = 0;
        int qualidade = 0;
        if (m_bibliotecaTags->ReadOPCItem(myconnectionhandle, mygrouphandle, item, &v, &carimbo, &qualidade) != WT_OK) {
            falha = m_bibliotecaTags->Falha(TagServer);
            return false;
        }
        myquality = qualidade;
        double data = 0;
        m_bibliotecaTags->ConvertFileTimeToVBDate(carimbo, &data);
        mytimestamp = data;
        valor = QString::fromLatin1(v.text);
    }
    // The identification tag is polled while the line waits: recorded when it changes, and at each
    // box (a raised tag is always followed by the reads of the box's data tags).
    if (m_trafego && (indice != 99 || valor != m_identificacaoGravada || valor == u"1")) {
        if (indice == 99) m_identificacaoGravada = valor;
        m_trafego->record(QStringLiteral("tags"), false, QByteArray::number(indice) + '=' + valor.toLatin1());
    }
    return true;
}

void TThreadLeitura::desconectarTags() {
    if (vEsteira != u"Asuan") return;
    m_tagsDesligadas = true;
    if (myconnectionhandle == -1 || !m_bibliotecaTags) return;
    std::map<int, std::vector<int>> itens;
    {
        std::lock_guard lock(m_tagsMutex);
        itens.swap(m_itensTag);
    }
    for (const auto& [indice, handles] : itens) {
        for (const int item : handles) m_bibliotecaTags->RemoveOPCItem(myconnectionhandle, mygrouphandle, item);
    }
    m_bibliotecaTags->RemoveOPCGroup(myconnectionhandle, mygrouphandle);
    m_bibliotecaTags->DisconnectOPC(myconnectionhandle);
    mynumselecteditems = 0;
    myconnectionhandle = -1;
}

void TThreadLeitura::escreverProntoNaJanela(const QString& valor) {
    ++m_escritasPendentes;
    // Runs even when the window has gone, so that the count always comes back down; the thread
    // object outlives its queued steps (it is freed after its end handler, queued behind them).
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, valor] {
            EscreverItemTag(TagWrite, 98, valor);
            --m_escritasPendentes;
        },
        Qt::QueuedConnection);
}

QString TThreadLeitura::ObterRetornoAsuan() {
    // The ready tag's last change is still queued: the controller has not seen it, and the
    // identification tag may still show the box just taken.
    if (m_escritasPendentes > 0) {
        esperarParada(5);
        return QString();
    }
    // A renewal takes no new box: the controller's box waits for the successor.
    if (deveParar()) return QString();
    // Made again while the controller is still away: nothing to read until the next try.
    if (!m_tagsFora.isEmpty()) {
        esperarParada(500);
        return QString();
    }
    QString identificacao = QStringLiteral("0");
    QString falha;
    if (!lerItemTag(99, identificacao, falha)) {
        // Stopping closes the connection under a read: that is no failure of the controller.
        if (Terminated() || m_tagsDesligadas) return QString();
        vERRO = MensagensErro(9996);
        m_ligacaoPerdida = tr("controlador de tags %1").arg(TagServer);
        throw KorvaException(vERRO + QStringLiteral(" - ") + falha);
    }
    if (identificacao != u"1") {
        esperarParada(kPausaTagsMs);
        return QString();
    }
    QString retorno;
    for (int i = 0; i <= QtdeTagLeitura; ++i) {
        QString valor;
        if (!lerItemTag(i, valor, falha)) {
            if (Terminated() || m_tagsDesligadas) return QString();
            vERRO = MensagensErro(9997);
            m_ligacaoPerdida = tr("controlador de tags %1").arg(TagServer);
            throw KorvaException(vERRO + QStringLiteral(" - ") + falha);
        }
        QString caractere;
        if (!quadro::caractereAsuan(valor, caractere)) {
            vERRO = MensagensErro(9997);
            throw KorvaException(vERRO + QStringLiteral(" - valor \"%1\" na tag %2").arg(valor).arg(i));
        }
        retorno += caractere;
    }
    return retorno;
}
