/*
 * Maintains the rows of KORVA.CLAUSULA_IN that belong to one key, through a new query on
 * "Data_Base" in each function. InsereClausulaIn adds to what the key already holds, so a list
 * built value by value starts with LimpaClausulaIn; PreencheClausulaIn needs no such call. Values
 * go as text with a decimal point, whatever separator the program's formats use.
 */
#include "U_ClausulaIn.h"

#include <QDateTime>
#include <QStringList>

#include "platform/Exception.h"
#include "platform/Formats.h"
#include "platform/db/Query.h"

void LimpaClausulaIn(int chave) {
    db::Query q(QStringLiteral("Data_Base"));
    q.setSql(QStringLiteral("delete from KORVA.CLAUSULA_IN where CHAVE = :Chave"));
    q.paramByName(QStringLiteral("Chave")).setInteger(chave);
    q.execSql();
}

void InsereClausulaIn(int chave, const QVariant& dados) {
    QString coluna;
    QString texto;
    // A null value is sent to the default branch whatever its type, and so are types not listed,
    // such as 64-bit integers and booleans.
    switch (dados.isNull() ? QMetaType::UnknownType : dados.metaType().id()) {
        case QMetaType::Short:
        case QMetaType::Int:
        case QMetaType::Float:
        case QMetaType::Double:
        case QMetaType::UChar:
            coluna = QStringLiteral("NUMERO");
            texto = DoubleParaTexto(dados.toDouble());
            break;
        case QMetaType::QDateTime:
        case QMetaType::QDate:
            // A plain date gets midnight: 5 March 2024 goes as "2024-03-05 00:00:00".
            coluna = QStringLiteral("DATA");
            // ISO text: read alike whatever date style the session has.
            texto = dados.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            break;
        case QMetaType::QString:
            coluna = QStringLiteral("CARACTER");
            texto = dados.toString();
            break;
        default: throw KorvaException(QStringLiteral("Tipo de dado inválido!"));
    }
    db::Query q(QStringLiteral("Data_Base"));
    q.setSql({QStringLiteral("insert into KORVA.CLAUSULA_IN (CHAVE,"), coluna + u')',
              QStringLiteral("values (:CHAVE, :DADOS)")});
    q.paramByName(QStringLiteral("CHAVE")).setInteger(chave);
    // The value travels as text and the server converts it to the column's type; numbers go with
    // the server's decimal point.
    if (coluna == u"NUMERO") texto.replace(formatSettings().decimalSeparator, u'.');
    q.paramByName(QStringLiteral("DADOS")).setText(texto);
    q.execSql();
}

void PreencheClausulaIn(int chave, const QList<double>& numeros) {
    QStringList textos;
    textos.reserve(numeros.size());
    // The separator is replaced before the join, because the comma also parts the numbers: with a
    // decimal comma, 1.5 and 2 would go as "1,5,2" and be read as three numbers instead of
    // "1.5,2".
    for (double n : numeros) textos.append(DoubleParaTexto(n).replace(formatSettings().decimalSeparator, u'.'));
    db::Query q(QStringLiteral("Data_Base"));
    // The statement's parts see one snapshot: the old rows go, the new ones stay.
    q.setSql({QStringLiteral("with limpa as (delete from KORVA.CLAUSULA_IN where CHAVE = :CHAVE)"),
              QStringLiteral("insert into KORVA.CLAUSULA_IN (CHAVE, NUMERO)"),
              QStringLiteral("select :CHAVE, unnest(string_to_array(:NUMEROS, ',')::numeric[])")});
    q.paramByName(QStringLiteral("CHAVE")).setInteger(chave);
    // An empty list joins to an empty text, which yields no rows to insert; the delete still runs,
    // so the list ends empty.
    q.paramByName(QStringLiteral("NUMEROS")).setText(textos.join(u','));
    q.execSql();
}
