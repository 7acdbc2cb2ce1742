// etiqueta: prints box labels through the label job against the plant database, from a request
// given as chave=valor arguments or in a small file. A plant user reprints a box's label as a second
// copy with it; the tests drive every option of the job through it.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QDate>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QStringList>
#include <QTextStream>

#include "database/U_Estacao.h"
#include "labels/U_GeraEtiquetaProducao.h"
#include "module/ProducaoAutomatizada.h"
#include "module/U_Datamodule_Library.h"
#include "platform/ThreadsAtExit.h"
#include "platform/db/Query.h"
#include "platform/ui/Messages.h"

namespace {

// Builds one label request from key=value pairs, completes it from the plant database, runs it as
// a job on its own thread and reports the outcome as an exit status. Pairs from files and from the
// command line are collected apart, merged, and read through Pedido into a TEtiqueta. Messages
// raised meanwhile are stored by a sink and examined once the thread has ended. Refusals go
// through falhar, which writes one line to stderr and leaves the process on the spot with one of
// the codes below.
enum Saida { kImpressa = 0, kUso = 1, kConexao = 2, kPedido = 3, kNaoImpressa = 4 };

// Only marked for translation here; the lookup happens when main prints it, once the
// QCoreApplication exists.
const char* const kTextoUso = QT_TRANSLATE_NOOP("etiqueta",
                                                R"(uso: etiqueta [--db CONEXAO] [--pedido ARQUIVO] [CHAVE=VALOR ...]

Imprime etiquetas de caixa pela rotina de etiquetas do sistema. O pedido vem de CHAVE=VALOR na linha
de comando e/ou de um arquivo com uma CHAVE=VALOR por linha (# inicia um comentário); a linha de
comando prevalece. A conexão é a do --db (URI ou string de conexão, sem senha) ou das variáveis PG*.

  layout=ID                layout de exportação da etiqueta (obrigatório)
  layout-secundario=ID     segundo layout, impresso depois do primeiro
  porta=PORTA              impressora (ENDERECO:PORTA, dispositivo ou arquivo); padrão: a da estação
  spool=1                  imprime pela fila de impressão em vez da porta
  caixa=NUMERO             número da caixa; vazio: numerada pela rotina
  quantidade=N             número de etiquetas (padrão 1)
  empresa=CODIGO  linha=ID  produto=CODIGO  ordem=ID  item=ID  numero-lote=N  idioma=ID
  peso=KG  peso-bruto=KG  tara=KG  pecas=N
  data-producao=DATA  data-validade=DATA  data-abate=DATA      (AAAA-MM-DD ou DD/MM/AAAA)
  segunda-via=MOTIVO       reimpressão da caixa já registrada (caixa=) com o motivo informado
  validar=1                valida o pedido antes de imprimir; com origem=D|T, operacao=RE|RP,
                           pecas-minimas=N, pecas-maximas=N, peso-minimo=KG, peso-maximo=KG,
                           validar-peso=1, validar-tara=1, validar-data=1, validar-idioma=1,
                           rastreabilidade-pecas=1, rendimento=1, generica=1, rastreio=ID
  lote-entrada=1           registra a caixa como lote de entrada; producao-automatica=1 também
                           grava o registro de produção automática
  reprocessar=LOTE         a caixa substitui o lote de entrada informado
  lote-abate=ID:PECAS,...  peças da caixa por lote de abate
  prateleira=P|A           coloca a caixa numa prateleira do produto (P) ou mista (A)
  cracha=CRACHA            marca os registros de abate da carcaça como impressos

Sai com 0 quando as etiquetas foram impressas (escreve caixa=N e, com lote-entrada, lote=ID); senão
escreve uma linha com o motivo e sai com 1 (uso), 2 (conexão), 3 (pedido recusado) ou 4 (etiqueta
não impressa).
)");

// Never returns, so callers go on without an else branch. Line breaks become blanks to keep the
// reason on one line, whatever the database or the job put in it. _Exit runs no destructors and no
// atexit handlers, so the connection is not closed by PQfinish on this path and the thread wait
// registered in main is skipped.
[[noreturn]] void falhar(Saida codigo, const QString& linha) {
    QString uma = linha;
    uma.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
    std::fprintf(stderr, "etiqueta: %s\n", uma.simplified().toUtf8().constData());
    std::fflush(stderr);
    std::_Exit(codigo);
}

/// The operator's messages of the job, kept to be told once it has ended.
class MensagensGuardadas : public ui::MessageSink {
public:
    // Answers at once with the default button, so the job never waits for an operator. The lock
    // lets messages come from another thread than the one that reads them.
    ui::Button showMessage(const ui::MessageRequest& pedido) override {
        std::lock_guard trava(m_mutex);
        m_textos.append(pedido.text);
        return pedido.defaultButton;
    }
    // Hands out a copy made under the lock, so the caller's list does not change if another
    // message arrives.
    QStringList textos() const {
        std::lock_guard trava(m_mutex);
        return m_textos;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_textos;
};

// The keys lerPar accepts. A new option must be added here as well as in main, or it is refused
// before Pedido ever sees it.
const QStringList kChaves{"layout",
                          "layout-secundario",
                          "porta",
                          "spool",
                          "caixa",
                          "quantidade",
                          "empresa",
                          "linha",
                          "produto",
                          "ordem",
                          "item",
                          "numero-lote",
                          "idioma",
                          "peso",
                          "peso-bruto",
                          "tara",
                          "pecas",
                          "data-producao",
                          "data-validade",
                          "data-abate",
                          "segunda-via",
                          "validar",
                          "origem",
                          "operacao",
                          "pecas-minimas",
                          "pecas-maximas",
                          "peso-minimo",
                          "peso-maximo",
                          "validar-peso",
                          "validar-tara",
                          "validar-data",
                          "validar-idioma",
                          "rastreabilidade-pecas",
                          "rendimento",
                          "generica",
                          "rastreio",
                          "lote-entrada",
                          "producao-automatica",
                          "reprocessar",
                          "lote-abate",
                          "prateleira",
                          "cracha"};

// Splits at the first equals sign, so a value may hold more of them: "porta=a=b" gives porta and
// "a=b". Blanks around both halves are dropped and the key is put in lower case, so "Peso = 12,5"
// sets peso. A repeated key keeps its last value within the same map. origem only serves to tell
// the user where the bad pair stood.
void lerPar(QMap<QString, QString>& pedido, const QString& par, const QString& origem) {
    const qsizetype igual = par.indexOf(u'=');
    // Covers both a missing sign (-1) and an empty key (0).
    if (igual <= 0)
        falhar(kUso, QCoreApplication::translate("etiqueta", "\"%1\" (%2) não é CHAVE=VALOR").arg(par, origem));
    const QString chave = par.left(igual).trimmed().toLower();
    if (!kChaves.contains(chave))
        falhar(kUso, QCoreApplication::translate("etiqueta", "chave desconhecida: %1 (%2)").arg(chave, origem));
    pedido[chave] = par.mid(igual + 1).trimmed();
}

// Typed, read-only access to the merged pairs. An empty value counts as absent, so "peso=" gives
// the same result as no peso at all. Absent keys yield the caller's default, but malformed text
// ends the process with the usage status, so a typing error is never taken for a default.
class Pedido {
public:
    explicit Pedido(QMap<QString, QString> valores) : m_valores(std::move(valores)) {}

    bool tem(const char* chave) const { return !m_valores.value(QLatin1String(chave)).isEmpty(); }
    QString texto(const char* chave) const { return m_valores.value(QLatin1String(chave)); }
    // Anything outside these four words, including an absent key, means off; upper case is
    // accepted, so "SIM" turns the option on.
    bool ligado(const char* chave) const {
        const QString v = texto(chave).toLower();
        return v == u"1" || v == u"s" || v == u"sim" || v == u"true";
    }
    // Accepts a decimal comma or point: "12,5" gives 12.5. Thousands separators do not work, since
    // "1.234,5" becomes "1.234.5" and is refused. The error quotes the text as it was typed.
    double numero(const char* chave, double padrao = 0) const {
        if (!tem(chave)) return padrao;
        QString v = texto(chave);
        v.replace(u',', u'.');
        bool ok = false;
        const double n = v.toDouble(&ok);
        if (!ok)
            falhar(kUso, QCoreApplication::translate("etiqueta", "%1 não é um número: %2")
                             .arg(QLatin1String(chave), texto(chave)));
        return n;
    }
    // Does not round: "2,5" and even "10.0" are refused.
    int inteiro(const char* chave, int padrao = 0) const {
        if (!tem(chave)) return padrao;
        bool ok = false;
        const int n = texto(chave).toInt(&ok);
        if (!ok)
            falhar(kUso, QCoreApplication::translate("etiqueta", "%1 não é um número inteiro: %2")
                             .arg(QLatin1String(chave), texto(chave)));
        return n;
    }
    // Tries the ISO form first, then day/month/year, so "2024-03-05" and "05/03/2024" are the same
    // day. An absent key gives an invalid date, which callers must test with isValid before using
    // it.
    QDate data(const char* chave) const {
        if (!tem(chave)) return {};
        QDate d = QDate::fromString(texto(chave), Qt::ISODate);
        if (!d.isValid()) d = QDate::fromString(texto(chave), QStringLiteral("dd/MM/yyyy"));
        if (!d.isValid())
            falhar(kUso, QCoreApplication::translate("etiqueta", "%1 não é uma data: %2")
                             .arg(QLatin1String(chave), texto(chave)));
        return d;
    }

private:
    QMap<QString, QString> m_valores;
};

/// The first row of a statement whose values are all bound, column names in lower case; empty
/// when there is none.
QVariantMap registro(const QStringList& sql, const QList<std::pair<QString, QVariant>>& valores) {
    db::Query q(QStringLiteral("Data_Base"));
    q.setSql(sql);
    // Names are given without the colon: "linha" fills :linha.
    for (const auto& [nome, valor] : valores) q.paramByName(nome).setValue(valor);
    q.open();
    return q.registro();
}

}  // namespace

// The order of the stages matters. The pairs are read before the connection is opened, so an
// unknown key is refused without a login. The connection is checked before the module takes it,
// the request is complete before the job starts, and the job is gone before the module is closed.
int main(int argc, char* argv[]) {
    // Threads ended with the application finish leaving before the process does.
    std::atexit(platform::waitForThreadsAtExit);
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);

    QString conexao;
    QMap<QString, QString> valores;
    // Kept apart from the file's pairs so that position does not matter: "peso=10 --pedido f"
    // gives 10 even when f, read later, says 12.
    QMap<QString, QString> daLinha;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"-h" || a == u"--help") {
            std::fputs(QCoreApplication::translate("etiqueta", kTextoUso).toUtf8().constData(), stdout);
            return kImpressa;
        }
        if (a == u"--db" || a == u"--pedido") {
            if (i + 1 >= args.size())
                falhar(kUso, QCoreApplication::translate("etiqueta", "%1 precisa de um valor").arg(a));
            // Consumes the next argument whatever it looks like, even when it starts with two
            // dashes.
            const QString valor = args[++i];
            if (a == u"--db") {
                conexao = valor;
                continue;
            }
            QFile arquivo(valor);
            if (!arquivo.open(QIODevice::ReadOnly | QIODevice::Text))
                falhar(kUso, QCoreApplication::translate("etiqueta", "não foi possível ler o pedido %1: %2")
                                 .arg(valor, arquivo.errorString()));
            QTextStream entrada(&arquivo);
            int numeroLinha = 0;
            while (!entrada.atEnd()) {
                const QString linha = entrada.readLine().trimmed();
                // Counted before blank lines and comments are skipped, so the number in an error
                // matches the line in the file.
                ++numeroLinha;
                // A # starts a comment only at the beginning of a line; inside a value it is kept.
                if (linha.isEmpty() || linha.startsWith(u'#')) continue;
                lerPar(valores, linha,
                       QCoreApplication::translate("etiqueta", "%1, linha %2").arg(valor).arg(numeroLinha));
            }
            continue;
        }
        if (a.startsWith(QStringLiteral("--")))
            falhar(kUso, QCoreApplication::translate("etiqueta", "opção desconhecida: %1").arg(a));
        lerPar(daLinha, a, QCoreApplication::translate("etiqueta", "linha de comando"));
    }
    // An empty value overrides as well: "peso=" on the command line hides the file's peso, which
    // then counts as absent.
    for (auto it = daLinha.cbegin(); it != daLinha.cend(); ++it) valores[it.key()] = it.value();
    const Pedido p(valores);
    if (!p.tem("layout"))
        falhar(kUso, QCoreApplication::translate("etiqueta", "informe o layout da etiqueta (layout=ID)"));

    // The connection: a password never comes on the command line.
    const QByteArray conninfo = conexao.toUtf8();
    // Only text that may be a connection string is parsed; a bare name such as "fabrica" goes to
    // libpq as the database name.
    if (conninfo.contains('=') || conninfo.startsWith("postgres")) {
        char* erro = nullptr;
        PQconninfoOption* opcoes = PQconninfoParse(conninfo.constData(), &erro);
        if (!opcoes) {
            // On failure libpq hands over an allocated message that the caller has to free. The
            // reason printed is a general one, so nothing of the given string is echoed.
            PQfreemem(erro);
            falhar(kUso, QCoreApplication::translate("etiqueta", "a conexão dada em --db é inválida"));
        }
        bool senha = false;
        // The array ends at a null keyword, and val is null for options the string does not set.
        // An empty password is not counted as one.
        for (PQconninfoOption* o = opcoes; o->keyword; ++o)
            if (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val) senha = true;
        PQconninfoFree(opcoes);
        if (senha)
            falhar(kUso,
                   QCoreApplication::translate(
                       "etiqueta", "senha na linha de comando é recusada: use PGPASSWORD ou o arquivo ~/.pgpass"));
    }
    // Parallel arrays, each closed by a null. The final 1 in the call lets libpq expand a
    // connection string passed as dbname; application_name comes after it and so wins over one
    // given in --db. Without --db the value is empty and libpq falls back to the PG* variables.
    const char* chaves[] = {"dbname", "application_name", nullptr};
    const char* valoresConexao[] = {conninfo.constData(), "korva-etiqueta", nullptr};
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdbParams(chaves, valoresConexao, 1), &PQfinish);
    // A failed attempt still returns an object that holds the error, and PQstatus reports a null
    // one as bad too. The error text can run over several lines, of which the first is kept.
    if (PQstatus(conn.get()) != CONNECTION_OK)
        falhar(kConexao, QCoreApplication::translate("etiqueta", "não foi possível conectar ao banco de dados: %1")
                             .arg(QString::fromUtf8(PQerrorMessage(conn.get())).section(u'\n', 0, 0)));
    // Labels are printed with an operator's rights only.
    const char* super = PQparameterStatus(conn.get(), "is_superuser");
    // Only an explicit "off" goes on; a server that does not report the parameter is handled like
    // a superuser login.
    if (!super || qstrcmp(super, "off") != 0)
        falhar(kConexao,
               QCoreApplication::translate(
                   "etiqueta", "o login \"%1\" é superusuário: use o login de um operador (membro de korva_user)")
                   .arg(QString::fromUtf8(PQuser(conn.get()))));

    // Installed before the module and the job start, so that their messages are caught. The sink
    // is passed by address and must outlive whatever may still raise a message.
    MensagensGuardadas mensagens;
    ui::installMessageSink(&mensagens);
    modulo::IniciarModulo();
    // The module works on the raw handle while conn keeps holding it. Do not reset conn earlier:
    // it is destroyed when main returns, after FinalizarModulo.
    DataModule_Library->Database1.adoptHandle(conn.get());

    TEtiqueta e;
    try {
        db::Query nls(QStringLiteral("Data_Base"));
        nls.setSql(QStringLiteral("select korva.set_nls_parameters()"));
        nls.execSql();

        const double linha = p.numero("linha");
        // The company comes from the request, else from the production line, else it is 1. A line
        // that is not found leaves a null value, which converts to 0 and so also ends at 1.
        double empresa = p.numero("empresa");
        if (empresa == 0 && linha != 0)
            empresa = registro({QStringLiteral("select codigo_empresa from korva_pcp.linha_producao "
                                               "where id_linha_producao = :linha")},
                               {{QStringLiteral("linha"), linha}})
                          .value(QStringLiteral("codigo_empresa"))
                          .toDouble();
        if (empresa == 0) empresa = 1;
        DataModule_Library->SetEmpresa(empresa);

        e.imprimeTesteira = true;
        e.idLayoutImpressao = p.numero("layout");
        e.idLayoutImpressaoSecundaria = p.numero("layout-secundario");
        e.usaSpoolImpressora = p.ligado("spool");
        e.qtdEtiquetas = p.inteiro("quantidade", 1);
        e.numeroCaixa = p.texto("caixa");
        e.idLinhaProducao = linha;
        e.codigoEmpresa = empresa;
        e.nomeTerminal = NomeEstacao();
        e.portaImpressora = p.texto("porta");
        // Without porta= the printer set for this station and company is used. A missing row and
        // an empty column both give an empty string and are refused. Spool printing skips the
        // lookup, so there an empty port is accepted.
        if (e.portaImpressora.isEmpty() && !e.usaSpoolImpressora) {
            e.portaImpressora =
                registro({QStringLiteral("select porta_impressora_1 from korva_pcp.parametro_balanca "
                                         "where upper(estacao) = upper(:estacao) "
                                         "and codigo_empresa = :empresa")},
                         {{QStringLiteral("estacao"), NomeEstacao()}, {QStringLiteral("empresa"), empresa}})
                    .value(QStringLiteral("porta_impressora_1"))
                    .toString();
            if (e.portaImpressora.isEmpty())
                falhar(kPedido, QCoreApplication::translate(
                                    "etiqueta", "a estação %1 não tem impressora parametrizada: informe porta=")
                                    .arg(NomeEstacao()));
        }

        // A reprint starts from the box as it was registered.
        QVariantMap caixa;
        if (p.tem("segunda-via")) {
            if (!p.tem("caixa"))
                falhar(kUso, QCoreApplication::translate("etiqueta", "segunda-via precisa da caixa (caixa=NUMERO)"));
            // Several records can carry the same box number; the one with the highest id is taken.
            // The left join keeps a box whose product has no match.
            caixa = registro(
                {QStringLiteral("select l.*, p.codigo_produto from korva_pcp.lote_entrada l"),
                 QStringLiteral("  left join korva_ven.produto p on p.sequencial_produto = l.sequencial_produto"),
                 QStringLiteral(" where l.numero_caixa = :caixa order by l.id_lote_entrada desc limit 1")},
                {{QStringLiteral("caixa"), p.texto("caixa")}});
            if (caixa.isEmpty())
                falhar(kPedido,
                       QCoreApplication::translate("etiqueta", "Caixa %1 não encontrada!").arg(p.texto("caixa")));
            e.seta2ViaImpressa = true;
            e.idMotivoSegundaVia = p.numero("segunda-via");
            e.idLoteEntrada = caixa.value(QStringLiteral("id_lote_entrada"));
            // Must stay after the assignment from quantidade above: a reprint yields one label
            // even with quantidade=3.
            e.qtdEtiquetas = 1;
        }
        // Without a reprint the map is empty and this gives a null value, which converts to 0 or
        // an empty string, or stays null where it is stored as it is.
        const auto daCaixa = [&caixa](const char* coluna) { return caixa.value(QLatin1String(coluna)); };

        QString produto = p.texto("produto");
        if (produto.isEmpty() && !caixa.isEmpty()) produto = daCaixa("codigo_produto").toString();
        // Stays 0 when no product is known, which makes the default expiry date the production day
        // itself.
        int diasValidade = 0;
        if (!produto.isEmpty()) {
            // Only the flag of the conversion matters. A code such as "12A" would make the cast in
            // the query fail, so it skips the query and gets the same answer as an unknown
            // product.
            bool numerico = false;
            produto.toLongLong(&numerico);
            const QVariantMap pr =
                numerico
                    ? registro(
                          {QStringLiteral("select sequencial_produto, codigo_produto, "
                                          "coalesce(dias_validade, 0) as dias, codigo_unidade_medida "
                                          "from korva_ven.produto where codigo_produto = cast(:codigo as numeric)")},
                          {{QStringLiteral("codigo"), produto}})
                    : QVariantMap();
            if (pr.isEmpty())
                falhar(kPedido, QCoreApplication::translate("etiqueta", "Produto %1 não cadastrado!").arg(produto));
            e.sequencialProduto = pr.value(QStringLiteral("sequencial_produto")).toDouble();
            e.codigoProduto = pr.value(QStringLiteral("codigo_produto")).toString();
            e.unidadeMedidaProduto = pr.value(QStringLiteral("codigo_unidade_medida")).toString();
            diasValidade = pr.value(QStringLiteral("dias")).toInt();
        }
        // Checks only an order given in the request; one taken over from a reprinted box is not
        // looked up.
        if (p.tem("ordem") && registro({QStringLiteral("select 1 as existe from korva_pcp.tabela_pcp "
                                                       "where id_tabela_pcp = :ordem")},
                                       {{QStringLiteral("ordem"), p.numero("ordem")}})
                                  .isEmpty())
            falhar(kPedido, QString::fromUtf8("Ordem de Produção não informada!") + u' ' +
                                QString::fromUtf8("É necessário Informar!"));
        if (p.tem("reprocessar") && registro({QStringLiteral("select 1 as existe from korva_pcp.lote_entrada "
                                                             "where id_lote_entrada = :lote")},
                                             {{QStringLiteral("lote"), p.numero("reprocessar")}})
                                        .isEmpty())
            falhar(kPedido, QCoreApplication::translate("etiqueta", "Lote de entrada %1 não encontrado!")
                                .arg(p.texto("reprocessar")));

        // The request wins, then the reprinted box, then 0. For a box registered with 20.5, no
        // peso gives 20.5 and peso=21 gives 21.
        const auto numeroOu = [&](const char* chave, const char* coluna) {
            return p.tem(chave) || caixa.isEmpty() ? p.numero(chave) : daCaixa(coluna).toDouble();
        };
        e.pesoLiquido = numeroOu("peso", "peso");
        // Needs pesoLiquido to be set already. With peso=12,5 and no gross weight both are 12.5; a
        // reprint follows the same rule, since the gross weight is not read from the box.
        e.pesoBruto = p.numero("peso-bruto", e.pesoLiquido);
        e.tara = numeroOu("tara", "tara_total");
        e.qtdPC = p.tem("pecas") || caixa.isEmpty() ? p.inteiro("pecas") : daCaixa("quantidade").toInt();
        e.numeroLote = p.numero("numero-lote");
        // These three stay null when neither the request nor a box supplies them, so "not given"
        // remains distinct from 0.
        e.idIdioma = p.tem("idioma") ? QVariant(p.numero("idioma")) : daCaixa("id_idioma");
        e.idTabelaPcp = p.tem("ordem") ? QVariant(p.numero("ordem")) : daCaixa("id_tabela_pcp");
        e.idItemTabelaPcp = p.tem("item") ? QVariant(p.numero("item")) : daCaixa("id_item_tabela_pcp");

        const QDate hoje = DataHoraServidor().date();
        QDate producao = p.data("data-producao");
        if (!producao.isValid()) producao = caixa.isEmpty() ? hoje : daCaixa("data_producao").toDate();
        QDate validade = p.data("data-validade");
        // A new label expires the product's days after production: 2024-03-01 plus 30 gives
        // 2024-03-31. A reprint keeps the registered date even when data-producao is changed,
        // unless data-validade is given too.
        if (!validade.isValid())
            validade = caixa.isEmpty() ? producao.addDays(diasValidade) : daCaixa("data_validade").toDate();
        e.dataProducao = QDateTime(producao, QTime(0, 0));
        e.dataImpressa = e.dataProducao;
        // A reprinted box without a registered expiry date leaves the field untouched.
        if (validade.isValid()) e.dataValidade = QDateTime(validade, QTime(0, 0));
        const QDate abate = p.data("data-abate");
        e.dataAbate = abate.isValid() ? QVariant(abate) : daCaixa("data_abate");

        e.validaTesteira = p.ligado("validar");
        e.origemProcessoLinha = p.texto("origem");
        e.operacaoProcessoTela = p.texto("operacao");
        // Giving the limit is what switches its check on, so pecas-minimas=0 enables it as well.
        e.validaQtdMinima = p.tem("pecas-minimas");
        e.qtdPcMinima = p.inteiro("pecas-minimas");
        e.validaQtdMaxima = p.tem("pecas-maximas");
        e.qtdPcMaxima = p.inteiro("pecas-maximas");
        // Either bound enables the weight check; the one not given is passed as 0.
        e.validaPesoMinimoMaximo = p.tem("peso-minimo") || p.tem("peso-maximo");
        e.pesoMinimo = p.numero("peso-minimo");
        e.pesoMaximo = p.numero("peso-maximo");
        e.validaPeso = p.ligado("validar-peso");
        e.validaTara = p.ligado("validar-tara");
        e.validarDataValidade = p.ligado("validar-data");
        e.validaIdiomaProduto = p.ligado("validar-idioma");
        e.validaPcPrdRastreabilidade = p.ligado("rastreabilidade-pecas");
        e.utilizaRendimento = p.ligado("rendimento");
        e.OrdemProducaoGenerica = p.ligado("generica");
        // Assigned only when given, so otherwise the value TEtiqueta starts with stands.
        if (p.tem("rastreio")) e.idRastreioOrigem = p.numero("rastreio");

        e.geraLoteEntrada = p.ligado("lote-entrada");
        e.geraProducaoAutomatica = p.ligado("producao-automatica");
        if (p.tem("reprocessar")) {
            e.reprocessamento = 1;
            e.idLoteAnteriorRep = p.numero("reprocessar");
        }
        if (p.tem("lote-abate")) {
            auto lista = std::make_shared<QList<TLoteAbate>>();
            // "15:3,16:2" gives two entries, 3 pieces of lot 15 and 2 of lot 16. Empty parts such
            // as a trailing comma are ignored, but "15" alone is refused because its piece count
            // is empty.
            for (const QString& parte : p.texto("lote-abate").split(u',', Qt::SkipEmptyParts)) {
                bool ok1 = false;
                bool ok2 = false;
                const double lote = parte.section(u':', 0, 0).trimmed().toDouble(&ok1);
                const double pecas = parte.section(u':', 1, 1).trimmed().toDouble(&ok2);
                if (!ok1 || !ok2)
                    falhar(kUso,
                           QCoreApplication::translate("etiqueta", "lote-abate espera ID:PECAS, não %1").arg(parte));
                lista->append({lote, pecas});
            }
            e.atualizaLoteAbate = 1;
            e.listaLoteAbate = lista;
        }
        if (p.tem("prateleira")) {
            e.atualizaPrateleira = true;
            e.tipoPrateleira = p.texto("prateleira").toUpper();
        }
        if (p.tem("cracha")) {
            e.setaImpressaoClassificacaoFinalRastreabilidade = true;
            e.cracha = p.texto("cracha");
        }
    } catch (const std::exception& erro) {
        // Exceptions thrown while the request is being filled, such as a failed query, count as a
        // refused request. Usage errors found in the block do not pass here, since falhar exits
        // without throwing.
        falhar(kPedido, QString::fromUtf8(erro.what()));
    }

    auto job = TGeraEtiquetaTesteira::CriarEtq(e, false);
    QEventLoop espera;
    // Connected before isFinished is tested, and queued, so the end of the thread cannot be
    // missed: if it finishes between the test and exec, the quit waits in this thread's event
    // queue. A direct call at that moment would be lost and exec would never return.
    QObject::connect(job.get(), &QThread::finished, &espera, &QEventLoop::quit, Qt::QueuedConnection);
    if (!job->isFinished()) espera.exec();
    // The finished signal is sent shortly before the thread is really over; the results below are
    // read only after this join.
    job->wait();

    const TEtiqueta& fim = job->etiquetaFinal();
    const QStringList textos = mensagens.textos();
    // A single stored message is enough to count as failure, and the first one is told, ahead of
    // the job's own error and the two flags.
    if (!textos.isEmpty()) falhar(kNaoImpressa, textos.first());
    if (!job->erroFinal().isEmpty()) falhar(kNaoImpressa, job->erroFinal());
    if (!fim.retornoValidacaoTesteira)
        falhar(kNaoImpressa, QCoreApplication::translate("etiqueta", "etiqueta não validada"));
    if (!job->etiquetaFoiImpressa())
        falhar(kNaoImpressa, QCoreApplication::translate("etiqueta", "etiqueta não impressa"));
    QTextStream saida(stdout);
    saida << "caixa=" << fim.numeroCaixa << '\n';
    // Written only when the job produced an entry lot, so a caller must not expect this line each
    // time.
    if (!fim.idLoteEntradaGerado.isNull()) saida << "lote=" << fim.idLoteEntradaGerado.toString() << '\n';
    saida.flush();
    // fim refers to data inside the job and must not be used past this point. The job is destroyed
    // while the module is still up.
    job.reset();
    modulo::FinalizarModulo();
    return kImpressa;
}
