/*
 * Composes the text of the search statements. The dialog's SQL is wrapped as a sub-select followed
 * by two marker lines, and TrocarFiltro and TrocarOrdem later find their place by those markers
 * and replace what stands there. Column names enter the text quoted, while the typed value leaves
 * LinhaFiltro separately, to be bound as :valor. OrdenarPorTitulo works without markers: it cuts a
 * whole statement at its where and order by words and puts it together again.
 */
#include "PesquisaSql.h"

#include "platform/Exception.h"

namespace pesquisa {

namespace {

// Gives the first line that contains the marker, even among other text, or -1.
int linhaCom(const QStringList& linhas, const QString& marca) {
    for (int i = 0; i < linhas.size(); ++i)
        if (linhas[i].contains(marca)) return i;
    return -1;
}

void exigirColuna(const QString& coluna, const QStringList& colunas) {
    if (!colunas.contains(coluna))
        throw KorvaException(QStringLiteral("A coluna \"%1\" não pertence à consulta da pesquisa.").arg(coluna));
}

}  // namespace

QStringList OperadoresContendoPrimeiro() {
    return {QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
            QStringLiteral("="),        QStringLiteral("<"),        QStringLiteral("<="),
            QStringLiteral(">"),        QStringLiteral(">="),       QStringLiteral("<>")};
}

QStringList OperadoresIniciadoPrimeiro() {
    return {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
            QStringLiteral("="),        QStringLiteral("<"),          QStringLiteral("<="),
            QStringLiteral(">"),        QStringLiteral(">="),         QStringLiteral("<>")};
}

// The wildcards go into the bound value, not the SQL: "Contendo" with AB gives LIKE :valor and
// %AB%. An operator outside the known names and signs throws, so no free text gets into the
// statement this way.
Comparacao Predicado(const QString& operador, const QString& valor) {
    if (operador == u"Contendo") return {QStringLiteral("LIKE :valor"), u'%' + valor + u'%'};
    if (operador == u"Iniciado") return {QStringLiteral("LIKE :valor"), valor + u'%'};
    if (operador == u"Finalizado") return {QStringLiteral("LIKE :valor"), u'%' + valor};
    static const QStringList comparacoes{QStringLiteral("="), QStringLiteral("<"),  QStringLiteral("<="),
                                         QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<>")};
    if (comparacoes.contains(operador)) return {operador + QStringLiteral(" :valor"), valor};
    throw KorvaException(QStringLiteral("Operador de pesquisa desconhecido: \"%1\".").arg(operador));
}

// Inner quotes are doubled, so a"b becomes "a""b". PostgreSQL takes a quoted name exactly as
// written, so its case must match the column's.
QString Identificador(const QString& nome) {
    QString q = nome;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// Only a to z change: "ação" becomes "AçãO".
QString MaiusculasAscii(const QString& texto) {
    QString r = texto;
    for (QChar& c : r)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 'a' + 'A');
    return r;
}

QString MinusculasAscii(const QString& texto) {
    QString r = texto;
    for (QChar& c : r)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() - 'A' + 'a');
    return r;
}

// The markers stand last and in this order, WHERE before ORDER BY, as TrocarFiltro demands.
QStringList Envolver(const QString& sql) {
    // PostgreSQL (before 16) wants a name for a sub-select in FROM.
    return {QStringLiteral("SELECT * FROM ("), sql, QStringLiteral(") P"), kMarcaWhere, kMarcaOrderBy};
}

QStringList EnvolverComoT(const QString& sql) {
    return {QStringLiteral("SELECT T.*  FROM ("), sql, QStringLiteral(") T "), kMarcaWhere, kMarcaOrderBy};
}

QStringList EnvolverOrdenado(const QString& sql, const QString& campoOrdem) {
    QStringList linhas = Envolver(sql);
    // The order goes after its marker, so a later TrocarOrdem removes it. A blank field adds no
    // line.
    if (!campoOrdem.trimmed().isEmpty())
        linhas.append(QStringLiteral("ORDER BY ") + Identificador(campoOrdem.trimmed()));
    return linhas;
}

QString LinhaFiltro(const QString& coluna, const QStringList& colunas, Caixa caixa, const QString& operador,
                    const QString& texto, QString& valor) {
    exigirColuna(coluna, colunas);
    // LIKE and the case functions work on text: a number or date column is compared as its text,
    // as the server of the plant's first database did by itself.
    const bool padrao = operador == u"Contendo" || operador == u"Iniciado" || operador == u"Finalizado";
    const QString nome = Identificador(coluna);
    QString expressao;
    QString procurado;
    switch (caixa) {
        case Caixa::Maiusculas:
            procurado = MaiusculasAscii(texto);
            expressao = QStringLiteral("Upper(%1::text)").arg(nome);
            break;
        case Caixa::Minusculas:
            procurado = MinusculasAscii(texto);
            expressao = QStringLiteral("Lower(%1::text)").arg(nome);
            break;
        case Caixa::Identico:
            procurado = texto;
            // Only the LIKE operators need text here; the signs compare the column in its own
            // type.
            expressao = padrao ? nome + QStringLiteral("::text") : nome;
            break;
    }
    // Trimmed before the wildcards are added: " ab " with Maiusculas and "Contendo" on NOME gives
    // WHERE Upper("NOME"::text) LIKE :valor, bound to %AB%.
    const Comparacao c = Predicado(operador, procurado.trimmed());
    valor = c.valor;
    return QStringLiteral("WHERE ") + expressao + u' ' + c.texto;
}

void TrocarFiltro(QStringList& linhas, const QString& linhaFiltro) {
    const int onde = linhaCom(linhas, kMarcaWhere);
    const int ordem = linhaCom(linhas, kMarcaOrderBy);
    // A missing ORDER BY marker is -1, which is also less than onde, so the second test covers it.
    if (onde < 0 || ordem < onde) throw KorvaException(QStringLiteral("Consulta de pesquisa sem as marcas do filtro."));
    // Drops the old filter with its marker but stops before the ORDER BY marker, so the chosen
    // order survives a new filter.
    linhas.erase(linhas.begin() + onde, linhas.begin() + ordem);
    linhas.insert(onde, kMarcaWhere);
    linhas.insert(onde + 1, linhaFiltro);
}

void TrocarOrdem(QStringList& linhas, const QString& coluna, const QStringList& colunas) {
    exigirColuna(coluna, colunas);
    const int ordem = linhaCom(linhas, kMarcaOrderBy);
    if (ordem < 0) throw KorvaException(QStringLiteral("Consulta de pesquisa sem as marcas do filtro."));
    // Everything from the marker to the end goes, so nothing but the order may follow it.
    linhas.erase(linhas.begin() + ordem, linhas.end());
    linhas.append(kMarcaOrderBy);
    linhas.append(QStringLiteral("ORDER BY ") + Identificador(coluna));
}

// Clicking the same title alternates the direction: the first call appends ASC with its comment,
// the next finds that exact text and writes DESC, the one after finds no ASC and writes it again.
// Another column starts at ASC.
QString OrdenarPorTitulo(const QString& texto, const QString& campo) {
    const QString minusculo = texto.toLower();
    const qsizetype where = minusculo.indexOf(QStringLiteral("where"));
    const qsizetype orderBy = minusculo.indexOf(QStringLiteral("order by"));
    const qsizetype fim = texto.endsWith(u'\n') ? texto.size() - 1 : texto.size();

    QString cabeca = texto;
    if (where >= 0)
        cabeca = texto.left(where);
    else if (orderBy >= 0)
        cabeca = texto.left(orderBy);
    QString filtro;
    if (where >= 0) {
        // Skips the five letters of "where" and the character after them; the 9 used for "order
        // by" does the same with eight.
        const qsizetype inicio = where + 6;
        const qsizetype ate = orderBy > where ? orderBy : fim;
        if (ate > inicio) filtro = texto.mid(inicio, ate - inicio);
    }
    QString ordem;
    if (orderBy >= 0 && fim > orderBy + 9) ordem = texto.mid(orderBy + 9, fim - orderBy - 9);

    const QString nome = Identificador(campo);
    QString novo = cabeca;
    if (!filtro.isEmpty()) novo += QStringLiteral(" where ") + filtro.trimmed();
    const QString ascendente = QStringLiteral(" ASC /* ORDER ASC */");
    const QString direcao = texto.contains(QStringLiteral(" order by ") + nome + ascendente)
                                ? QStringLiteral(" DESC /* ORDER DESC */")
                                : ascendente;
    // If the old order was just this quoted column, with no direction, none is added and the
    // result is unordered.
    if (ordem != nome) novo += QStringLiteral(" order by ") + nome + direcao;
    return novo;
}

}  // namespace pesquisa
