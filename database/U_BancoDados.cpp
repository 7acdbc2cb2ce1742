/*
 * Each lookup builds its own db::Query, binds its values, opens it and reads the first row, so
 * nothing is kept from one call to the next. Both public BuscaValor functions go through
 * buscarValor and differ only in the condition and in how the query is opened. LogotipoEmpresa
 * turns a failure into a null image and ProximoValorSequencia into a KorvaException; the other
 * functions catch nothing, so errors reach the caller.
 */
#include "U_BancoDados.h"

#include "platform/Exception.h"
#include "platform/Text.h"
#include "platform/db/Query.h"

QString NomeEmpresa(double codigoEmpresa) {
    // Answered before a query is built, so this case needs no connection.
    if (codigoEmpresa <= 0) return QStringLiteral("<Todas>");
    db::Query q;
    q.setSql(QStringLiteral("select RAZAO_SOCIAL as NOME from KORVA_FIS.EMPRESA where CODIGO_EMPRESA = :empresa"));
    q.paramByName(QStringLiteral("empresa")).setReal(codigoEmpresa);
    q.open();
    if (q.eof()) return QString();
    return upperAscii(q.fieldByName(QStringLiteral("NOME")).asString());
}

QImage LogotipoEmpresa() {
    try {
        db::Query q;
        q.setSql(QStringLiteral(
            "select LOGOTIPO from KORVA_FIS.EMPRESA where CODIGO_EMPRESA = KORVA.PKG_KORVA_GET_EMPRESA()"));
        q.open();
        if (q.eof() || q.fieldByName(QStringLiteral("LOGOTIPO")).isNull()) return QImage();
        QImage image;
        // Bytes that Qt cannot decode as a picture end like a missing logo, so a caller has only
        // isNull to test.
        if (!image.loadFromData(q.fieldByName(QStringLiteral("LOGOTIPO")).asBytes())) return QImage();
        return image;
    } catch (...) {
        return QImage();
    }
}

QString UsuarioBanco() {
    db::Query q;
    q.setSql(QStringLiteral("select KORVA.USUARIO() as \"USER\" from DUAL"));
    q.open();
    return q.fieldByName(QStringLiteral("USER")).asString();
}

namespace {

// Only the key is bound; table, columns and condition become part of the SQL text and so must not
// come from typed input. The parentheses keep an "or" inside the condition from widening the key
// test: "A = 1 or B = 2" becomes "and (A = 1 or B = 2)".
QVariant buscarValor(const QString& tabela, const QString& coluna, const QString& colunaChave,
                     const QString& condicao, const QVariant& valorChave, bool configuracao) {
    db::Query q;
    QStringList lines{QStringLiteral("select %1 from %2 where %3 = :1").arg(coluna, tabela, colunaChave)};
    if (!condicao.isEmpty()) lines.append(QStringLiteral("and (%1)").arg(condicao));
    q.setSql(lines);
    // An empty text is NULL for the plant's statements (it was on the original server): it matches
    // no row instead of failing to convert to the key column's type.
    const QString key = valorChave.isNull() ? QString() : valorChave.toString();
    db::Param& p = q.paramByName(QStringLiteral("1"));
    p.setText(key);
    if (key.isEmpty()) p.setNull();
    if (configuracao) {
        q.openRemembered();
    } else {
        q.open();
    }
    if (q.eof()) return QVariant();
    // Read by position, because coluna may be an expression whose result name the caller does not
    // know.
    return q.fieldByName(q.fieldNames().first()).value();
}

}  // namespace

QVariant BuscaValor(const QString& tabela, const QString& coluna, const QString& colunaChave,
                    const QString& condicao, const QVariant& valorChave) {
    return buscarValor(tabela, coluna, colunaChave, condicao, valorChave, false);
}

QVariant BuscaValorConfiguracao(const QString& tabela, const QString& coluna, const QString& colunaChave,
                                const QVariant& valorChave) {
    return buscarValor(tabela, coluna, colunaChave, QString(), valorChave, true);
}

QVariant ValorConfiguracao(const QString& coluna) {
    db::Query q;
    q.setSql(QStringLiteral("select %1 from KORVA.CONFIG_KORVA").arg(coluna));
    q.open();
    if (q.eof()) return QVariant();
    // Read back by name, so coluna has to be a plain column name here, unlike in buscarValor.
    return q.fieldByName(coluna).value();
}

double ProximoValorSequencia(const QString& nomeSequencia) {
    const QString nome = nomeSequencia.trimmed();
    try {
        db::Query q;
        q.setSql(QStringLiteral("select nextval(:sequencia) as SEQUENCIAL from DUAL"));
        q.paramByName(QStringLiteral("sequencia")).setText(nome);
        q.open();
        // A double holds whole numbers exactly up to 2^53, about 9.0e15.
        return q.fieldByName(QStringLiteral("SEQUENCIAL")).asFloat();
    } catch (...) {
        throw KorvaException(QStringLiteral("Sequence %1 não existe!").arg(nome));
    }
}

// The function is selected for its effect, so the statement goes through execSql and its result is
// not read.
void SetarDataUtilizacaoLayout(const QString& nomeBanco, double idLayoutExp) {
    db::Query q(nomeBanco);
    q.setSql(QStringLiteral("select korva_ven.pkg_layout_exp_setar_data_utilizacao(:id_layout_exp)"));
    q.paramByName(QStringLiteral("id_layout_exp")).setReal(idLayoutExp);
    q.execSql();
}
