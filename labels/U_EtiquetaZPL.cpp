/*
 * Prints ZPL labels by running a layout's SQL statement and filling a template with each result
 * row. PreencherParametrosEtiqueta and PreencherParametrosRegistro turn a label request into
 * named, typed values, taking from their fixed vocabulary just the names the statement uses. A
 * TParametrosEtiquetaList carries those values; ImprimirLayoutZPL binds them to the layout's
 * statement and prints, while VincularParametros binds them to a query the caller runs. Both go
 * through vincular, which refuses a value that does not fit its declared type. The list must be
 * filled first: a variable without an entry is an error, not a NULL.
 */
#include "U_EtiquetaZPL.h"

#include <limits>
#include <type_traits>

#include <QDateTime>
#include <QLocale>
#include <QSet>

#include "ModeloZPL.h"
#include "TEtiqueta.h"
#include "database/U_BancoDados.h"
#include "database/U_Estacao.h"
#include "module/U_Datamodule_Library.h"
#include "platform/Exception.h"
#include "platform/Formats.h"
#include "platform/Text.h"
#include "platform/db/BindParser.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

namespace {

// Connection name for the queries of ImprimirLayoutZPL and for its stamp of the layout's last use.
const QString kBanco = QStringLiteral("Data_Base");

// Parameter names pass through this one rule on both sides of a comparison, so :peso in a
// statement finds the entry PESO.
QString maiusculas(const QString& texto) {
    return QLocale::system().toUpper(texto);
}

QString identificador(double id) {
    return DoubleParaTexto(id);
}

// Turns an invalid date into a null variant, which vincular binds as NULL. Wrapped as it is, an
// invalid QDateTime would not count as null in Qt 6, and vincular would refuse it as a value that
// does not fit.
QVariant dataHora(const QDateTime& valor) {
    return valor.isValid() ? QVariant(valor) : QVariant();
}

/// The company of the label: the production line's when the request names a line.
QVariant empresaDaEtiqueta(const TEtiqueta& e) {
    if (e.idLinhaProducao != 0)
        return BuscaValorConfiguracao(QStringLiteral("KORVA_PCP.LINHA_PRODUCAO"), QStringLiteral("CODIGO_EMPRESA"),
                                      QStringLiteral("ID_LINHA_PRODUCAO"), e.idLinhaProducao);
    return e.codigoEmpresa;
}

/// Sets the bind variable's type, then its value; false when the value does not fit the type.
bool vincular(db::Param& p, const TParametrosEtiqueta& entrada) {
    const QVariant& v = entrada.valor;
    // Null is settled before any conversion. Each branch below declares the type with a neutral
    // value first and puts NULL over it, so that a NULL still has a type.
    const bool nulo = !v.isValid() || v.isNull();
    switch (entrada.tipoDados) {
        case TTipoDadosParametro::Texto: {
            if (nulo) {
                p.setText(QString());
                p.setNull();
                return true;
            }
            if (!v.canConvert<QString>()) return false;
            p.setText(v.toString());
            // An empty text was NULL on the plant's original server; its statements test for that.
            if (p.value().toString().isEmpty()) p.setNull();
            return true;
        }
        case TTipoDadosParametro::Inteiro: {
            p.setInteger(0);
            if (nulo) {
                p.setNull();
                return true;
            }
            bool ok = false;
            const qlonglong n = v.toLongLong(&ok);
            // Converted as 64 bits and then checked against 32, so 3000000000 is refused instead
            // of wrapping around to a negative number.
            if (!ok || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max()) return false;
            p.setInteger(n);
            return true;
        }
        case TTipoDadosParametro::Real: {
            p.setReal(0);
            if (nulo) {
                p.setNull();
                return true;
            }
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (!ok) return false;
            p.setReal(d);
            return true;
        }
        case TTipoDadosParametro::Data: {
            p.setDate(QDate());
            if (nulo) {
                p.setNull();
                return true;
            }
            // A QDate is taken as it stands; any other value goes through a date and time, of
            // which the day alone is kept.
            const QDate d = v.metaType().id() == QMetaType::QDate ? v.toDate() : v.toDateTime().date();
            if (!d.isValid()) return false;
            p.setDate(d);
            return true;
        }
        case TTipoDadosParametro::DataHora: {
            p.setDateTime(QDateTime());
            if (nulo) {
                p.setNull();
                return true;
            }
            const QDateTime d = v.toDateTime();
            if (!d.isValid()) return false;
            p.setDateTime(d);
            return true;
        }
    }
    return false;  // a type code the statement cannot declare
}

// Shows the type as its numeric code, for example 6 for Real or 9 for Data, which is why the codes
// of TTipoDadosParametro must stay stable.
QString mensagemTipo(const QString& nome, const TParametrosEtiqueta& entrada) {
    return QStringLiteral("Atenção Problemas no parâmetro ") + nome + QStringLiteral(" com valor ") +
           entrada.valor.toString() + QStringLiteral(" e tipo de dados ") + QString::number(int(entrada.tipoDados));
}

/// A result column's value as the template shows it: numbers in the module's general format.
QString textoCampo(const db::Field& campo) {
    // Only a non-null double is reformatted; a null column and every other type keep the text the
    // field itself gives.
    const QVariant v = campo.value();
    if (!v.isNull() && v.metaType().id() == QMetaType::Double) return DoubleParaTexto(v.toDouble());
    return campo.asString();
}

struct Modelo {
    const char* nome;  // in messages
};

}  // namespace

TParametrosEtiquetaList::TParametrosEtiquetaList() = default;

TParametrosEtiquetaList::~TParametrosEtiquetaList() = default;

// The index returned is the position just filled: the first entry gets 0, the second gets 1.
int TParametrosEtiquetaList::Add(std::unique_ptr<TParametrosEtiqueta> entrada) {
    m_itens.push_back(std::move(entrada));
    return Count() - 1;
}

int TParametrosEtiquetaList::Add(const QString& nome, TTipoDadosParametro tipoDados, const QVariant& valor) {
    auto entrada = std::make_unique<TParametrosEtiqueta>();
    entrada->nome = nome;
    entrada->tipoDados = tipoDados;
    entrada->valor = valor;
    return Add(std::move(entrada));
}

PParametrosEtiqueta TParametrosEtiquetaList::Get(int indice) const {
    // An index outside the list, negative ones included, answers nullptr. The pointer stays owned
    // by the list.
    return indice >= 0 && indice < Count() ? m_itens[size_t(indice)].get() : nullptr;
}

PParametrosEtiqueta TParametrosEtiquetaList::GetParam(const QString& nome) const {
    const QString procurado = maiusculas(nome);
    // Scans in insertion order, so with two entries of one name the earlier one wins. Entries
    // appended from the additional parameters therefore cannot override a vocabulary entry of the
    // same name.
    for (const auto& entrada : m_itens) {
        if (maiusculas(entrada->nome) == procurado) return entrada.get();
    }
    return nullptr;
}

// Works in stages: resolution, layout row, template, binding, printing. Every check of layout,
// template, parameters and types comes before the first label is sent, so those failures print
// nothing. A printer failure at a later row leaves the earlier labels printed and stamped, since
// each row is sent as it is read.
bool TParametrosEtiquetaList::ImprimirLayoutZPL(const QString& porta, const QString& sqlFixa,
                                                const QString& resolucaoFixa, double idLayout,
                                                const TPedidoParada& parar,
                                                const std::function<void(const QByteArray&)>& aoImprimir,
                                                const LayoutLido* lido) {
    QString resolucao = resolucaoFixa;
    if (resolucao.isEmpty()) {
        db::Query q(kBanco);
        q.setSql(QStringList{
            QStringLiteral("select RESOLUCAO_IMPRESSORA_ZEBRA"),
            QStringLiteral("  from korva_pcp.parametro_balanca"),
            QStringLiteral(" where codigo_empresa = :codigo_empresa"),
            QStringLiteral("   and estacao = :estacao"),
        });
        // No company in the session: NULL, which matches no workstation row.
        q.paramByName(QStringLiteral("codigo_empresa")).setValue(DataModule_Library->EmpresaAtual());
        q.paramByName(QStringLiteral("estacao")).setText(NomeEstacao());
        q.openRemembered();
        // A workstation without a row is treated as resolution "1", the 203 dpi template. A row
        // with an empty column is not: its empty text is refused further down.
        resolucao =
            q.eof() ? QStringLiteral("1") : q.fieldByName(QStringLiteral("RESOLUCAO_IMPRESSORA_ZEBRA")).asString();
    }

    const QString id = identificador(idLayout);
    // Declared outside the block because lido points to it for the rest of the method when the
    // caller passed no row.
    LayoutLido lidoAqui;
    if (!lido) {
        db::Query layout(kBanco);
        layout.setSql(QStringList{
            QStringLiteral("select SQL, LAYOUT_ETIQUETA, LAYOUT_ETIQUETA_300dpi, LAYOUT_ETIQUETA_600dpi"),
            QStringLiteral("  from KORVA_VEN.LAYOUT_EXP"),
            QStringLiteral(" where ID_LAYOUT_EXP = :ID_LAYOUT_EXP"),
            QStringLiteral("   and NOVO_LAYOUT = 1"),
        });
        layout.paramByName(QStringLiteral("ID_LAYOUT_EXP")).setReal(idLayout);
        layout.open();
        if (layout.eof())
            throw KorvaException(QStringLiteral("Layout Etiqueta (") + id +
                                 QStringLiteral(") não localizado. Por favor verifique."));
        lidoAqui.sql = layout.fieldByName(QStringLiteral("SQL")).asString();
        lidoAqui.modelos[0] = layout.fieldByName(QStringLiteral("LAYOUT_ETIQUETA")).asString();
        lidoAqui.modelos[1] = layout.fieldByName(QStringLiteral("LAYOUT_ETIQUETA_300dpi")).asString();
        lidoAqui.modelos[2] = layout.fieldByName(QStringLiteral("LAYOUT_ETIQUETA_600dpi")).asString();
        lido = &lidoAqui;
    }

    // The layout's own statement must not be empty even when sqlFixa is about to replace it.
    const QString sqlLayout = lido->sql;
    if (AparaControle(sqlLayout).isEmpty())
        throw KorvaException(QStringLiteral("O campo Comando SQL do Layout Etiqueta (") + id +
                             QStringLiteral(") está vazio. Por favor verifique."));

    static const Modelo modelos[] = {
        {"Código ZPL 203 dpi"},
        {"Código ZPL 300 dpi"},
        {"Código ZPL 600 dpi"},
    };
    // The comparison is exact: "2" selects the 300 dpi template, while "02" or an empty text gives
    // 0 and is refused below.
    const int codigo = resolucao == u"1" ? 1 : resolucao == u"2" ? 2 : resolucao == u"3" ? 3 : 0;
    // No template for the resolution would print empty labels: nothing reaches the printer.
    if (codigo == 0)
        throw KorvaException(QStringLiteral("O Layout Etiqueta (") + id +
                             QStringLiteral(") não tem modelo ZPL para a resolução de impressora \"") + resolucao +
                             QStringLiteral("\" desta estação (RESOLUCAO_IMPRESSORA_ZEBRA deve ser 1, 2 ou 3): "
                                            "nada foi impresso. Por favor verifique."));
    // The code counts from 1 and both arrays from 0, so code 3 reads index 2. The names here and
    // LayoutLido::modelos must keep the same order.
    const Modelo& m = modelos[codigo - 1];
    const QString modelo = lido->modelos[codigo - 1];
    if (AparaControle(modelo).isEmpty())
        throw KorvaException(QStringLiteral("O campo ") + QString::fromUtf8(m.nome) +
                             QStringLiteral(" do Layout Etiqueta (") + id +
                             QStringLiteral(") está vazio. Por favor verifique."));

    const QString comando = sqlFixa.isEmpty() ? sqlLayout : sqlFixa;
    db::Query dados(kBanco);
    dados.setSql(comando);
    // Looks for every variable before any is bound; the dereference of GetParam in the binding
    // loop relies on this check.
    for (const db::Param& p : dados.params()) {
        if (!GetParam(p.name()))
            throw KorvaException(QStringLiteral("Parâmetro (") + p.name() +
                                 QStringLiteral(") informado no SQL do Layout de Etiqueta (") + id +
                                 QStringLiteral(") não previsto na Rotina de Impressão"));
    }
    // The names are copied first, so the loop that changes the parameters does not walk the list
    // it is changing.
    QStringList variaveis;
    for (const db::Param& p : dados.params()) variaveis.append(p.name());
    for (const QString& nome : variaveis) {
        const TParametrosEtiqueta& entrada = *GetParam(nome);
        if (!vincular(dados.paramByName(nome), entrada)) throw KorvaException(mensagemTipo(nome, entrada));
    }

    dados.open();
    if (dados.eof())
        throw KorvaException(QStringLiteral("O Comando SQL do Layout Etiqueta (") + id +
                             QStringLiteral(") não retornou nenhuma linha: nada foi impresso. Por favor verifique."));
    const QStringList colunas = dados.fieldNames();
    // The order inside the loop matters: the callback and the stamp come after the send, so a
    // label the printer did not take is neither reported nor stamped. An exception from the send
    // ends the loop with the remaining rows unprinted.
    while (!dados.eof()) {
        QList<std::pair<QString, QString>> linha;
        for (const QString& coluna : colunas) linha.append({coluna, textoCampo(dados.fieldByName(coluna))});
        const QString texto = PreencherModeloZPL(modelo, linha);
        EnviarTextoImpressora(texto, porta, parar);
        if (aoImprimir) aoImprimir(texto.toUtf8() + "\r\n");
        SetarDataUtilizacaoLayout(kBanco, idLayout);
        dados.next();
    }
    return true;
}

// Reads the variable names out of the statement and walks the vocabulary against them. With a
// statement that uses only :PESO and :CLIENTE, the vocabulary adds two entries, PESO first because
// the calls below set the order, not the statement.
void PreencherParametrosEtiqueta(TParametrosEtiquetaList& lista, const QString& sqlLayout, const TEtiqueta& e,
                                 bool etiquetaInterna, int quantidadeEtiquetasInternas) {
    QSet<QString> variaveis;
    for (const QString& nome : db::parseBindVariables(sqlLayout).names) variaveis.insert(maiusculas(nome));

    using T = TTipoDadosParametro;
    // Adds one vocabulary name if the statement uses it. The name must be written in upper case
    // here, since the set holds upper-cased names and this one is compared as it is. A callable is
    // run only when its name occurs, which spares the database lookup otherwise.
    const auto adicionar = [&](const char* nome, T tipo, const auto& valor) {
        const QString n = QString::fromLatin1(nome);
        if (!variaveis.contains(n)) return;
        if constexpr (std::is_invocable_v<decltype(valor)>)
            lista.Add(n, tipo, valor());
        else
            lista.Add(n, tipo, QVariant(valor));
    };

    adicionar("ID_LOTE_ENTRADA", T::Real, e.idLoteEntrada);
    adicionar("NUMERO_CAIXA", T::Texto, e.numeroCaixa);
    adicionar("ID_IDIOMA", T::Real, e.idIdioma);
    adicionar("MAQUINA", T::Texto, [] {
        return BuscaValorConfiguracao(QStringLiteral("KORVA_PCP.PARAMETRO_BALANCA"),
                                      QStringLiteral("ID_PARAMETRO_BALANCA"), QStringLiteral("upper(ESTACAO)"),
                                      maiusculas(NomeEstacao()));
    });
    adicionar("DATA_IMPRESSA", T::DataHora, dataHora(e.dataImpressa));
    adicionar("DATA_PRODUCAO", T::DataHora, dataHora(e.dataProducao));
    adicionar("DATA", T::DataHora, dataHora(e.dataProducao));
    adicionar("PESO", T::Real, e.pesoLiquido);
    adicionar("NUMERO_LOTE", T::Real, e.numeroLote);
    adicionar("DATA_VALIDADE", T::DataHora, dataHora(e.dataValidade));
    adicionar("QUANTIDADE", T::Real, e.qtdPC);
    adicionar("CODIGO_PRODUTO", T::Texto, e.codigoProduto);
    adicionar("TARA_CAIXA", T::Real, e.taraCaixa);
    adicionar("TARA_EMBALAGEM", T::Real, e.taraEmbalagem);
    adicionar("PESO_BRUTO", T::Real, e.pesoBruto);
    adicionar("PESO_LIQUIDO", T::Real, e.pesoLiquido);
    adicionar("SEQUENCIAL_PRODUTO", T::Real, e.sequencialProduto);
    adicionar("CODIGO_EMPRESA", T::Real, [&] { return empresaDaEtiqueta(e); });
    // EMPRESA has two meanings: the company here, and the product code in the internal label block
    // below. Only one may be added, because GetParam would answer the first and hide the other.
    if (!etiquetaInterna) adicionar("EMPRESA", T::Real, [&] { return empresaDaEtiqueta(e); });
    adicionar("CLIENTE", T::Real, e.codigoCliente);
    adicionar("CODIGO_FABRICA", T::Texto, e.codigoFabricaCodBar);
    adicionar("PRODUTO_SIMILAR", T::Texto, e.codigoProdutoSimilar);
    adicionar("SEQUENCIAL_PRODUTO_SIMILAR", T::Real, e.sequencialProdutoSimilar);
    adicionar("ID_CARCACA_PESAGEM", T::Real, e.idCarcacaPesagem);
    adicionar("CRACHA", T::Texto, e.cracha);
    adicionar("DATA_ABATE", T::DataHora, e.dataAbate);
    adicionar("EMPRESA_CONECTADA", T::Real, [] { return DataModule_Library->EmpresaAtual(); });
    adicionar("ID_PALLET", T::Real, e.idPallet);
    adicionar("ID_GANCHEIRA", T::Real, e.idGancheira);
    adicionar("BANDA", T::Inteiro, e.banda);
    adicionar("RASTREABILIDADE", T::Texto, e.rastreabilidade);
    adicionar("ID_TABELA_PCP", T::Real, e.idTabelaPcp);
    adicionar("ID_ITEM_TABELA_PCP", T::Real, e.idItemTabelaPcp);
    if (etiquetaInterna) {
        adicionar("REPRESENTANTE", T::Inteiro, quantidadeEtiquetasInternas);
        adicionar("QUANTIDADE_ETIQUETAS", T::Inteiro, quantidadeEtiquetasInternas);
        adicionar("EMPRESA", T::Texto, e.codigoProduto);
        adicionar("CODIGO_BARRA", T::Texto, e.codigoBarrasEtiquetaInterna);
    }

    // These entries are added without looking at the statement's variables. The dataset is rewound
    // first, so each call reads all its rows, and it is left at its end. An empty value is later
    // bound as NULL by vincular.
    if (db::Query* adicionais = e.Q_ParametrosAdicionais) {
        adicionais->first();
        while (!adicionais->eof()) {
            lista.Add(adicionais->fieldByName(QStringLiteral("parametro")).asString(), T::Texto,
                      adicionais->fieldByName(QStringLiteral("valor")).asString());
            adicionais->next();
        }
    }
}

// Differs from PreencherParametrosEtiqueta in more than types. DATA_VALIDADE is the day only,
// MAQUINA and PRODUTO_SIMILAR become text, and DATA and RASTREABILIDADE are not offered, so a
// record layout that uses :DATA ends in the error of VincularParametros.
void PreencherParametrosRegistro(TParametrosEtiquetaList& lista, const QString& comando, const TEtiqueta& e) {
    QSet<QString> variaveis;
    for (const QString& nome : db::parseBindVariables(comando).names) variaveis.insert(maiusculas(nome));

    using T = TTipoDadosParametro;
    const auto adicionar = [&](const char* nome, T tipo, const auto& valor) {
        const QString n = QString::fromLatin1(nome);
        if (!variaveis.contains(n)) return;
        if constexpr (std::is_invocable_v<decltype(valor)>)
            lista.Add(n, tipo, valor());
        else
            lista.Add(n, tipo, QVariant(valor));
    };
    // The line's company, or the request's when the line gives none.
    const auto empresa = [&] {
        const QVariant linha = e.idLinhaProducao != 0 ? empresaDaEtiqueta(e) : QVariant();
        return linha.isNull() ? e.codigoEmpresa : linha;
    };
    // Keeps null as null and writes doubles in the general number format, so that a numeric
    // identifier can be compared with a text column.
    const auto texto = [](const QVariant& v) {
        if (v.isNull()) return QVariant();
        return QVariant(v.metaType().id() == QMetaType::Double ? DoubleParaTexto(v.toDouble()) : v.toString());
    };

    adicionar("ID_LOTE_ENTRADA", T::Real, e.idLoteEntrada);
    adicionar("NUMERO_CAIXA", T::Texto, e.numeroCaixa);
    adicionar("ID_IDIOMA", T::Real, e.idIdioma);
    adicionar("MAQUINA", T::Texto, [&] {
        return texto(BuscaValorConfiguracao(QStringLiteral("KORVA_PCP.PARAMETRO_BALANCA"),
                                            QStringLiteral("ID_PARAMETRO_BALANCA"), QStringLiteral("upper(ESTACAO)"),
                                            maiusculas(NomeEstacao())));
    });
    adicionar("DATA_IMPRESSA", T::DataHora, dataHora(e.dataImpressa));
    adicionar("DATA_PRODUCAO", T::DataHora, dataHora(e.dataProducao));
    adicionar("PESO", T::Real, e.pesoLiquido);
    adicionar("NUMERO_LOTE", T::Real, e.numeroLote);
    adicionar("DATA_VALIDADE", T::Data, dataHora(e.dataValidade));
    adicionar("QUANTIDADE", T::Real, e.qtdPC);
    adicionar("CODIGO_PRODUTO", T::Texto, e.codigoProduto);
    adicionar("TARA_CAIXA", T::Real, e.taraCaixa);
    adicionar("TARA_EMBALAGEM", T::Real, e.taraEmbalagem);
    adicionar("PESO_BRUTO", T::Real, e.pesoBruto);
    adicionar("PESO_LIQUIDO", T::Real, e.pesoLiquido);
    adicionar("SEQUENCIAL_PRODUTO", T::Real, e.sequencialProduto);
    adicionar("CODIGO_EMPRESA", T::Real, empresa);
    adicionar("EMPRESA", T::Real, empresa);
    adicionar("CLIENTE", T::Real, e.codigoCliente);
    adicionar("CODIGO_FABRICA", T::Texto, e.codigoFabricaCodBar);
    adicionar("PRODUTO_SIMILAR", T::Texto, [&] { return texto(e.codigoProdutoSimilar); });
    adicionar("SEQUENCIAL_PRODUTO_SIMILAR", T::Real, e.sequencialProdutoSimilar);
    adicionar("ID_CARCACA_PESAGEM", T::Real, e.idCarcacaPesagem);
    adicionar("CRACHA", T::Texto, e.cracha);
    adicionar("DATA_ABATE", T::DataHora, e.dataAbate);
    adicionar("EMPRESA_CONECTADA", T::Real, [] { return DataModule_Library->EmpresaAtual(); });
    adicionar("ID_PALLET", T::Real, e.idPallet);
    adicionar("ID_GANCHEIRA", T::Real, e.idGancheira);
    adicionar("BANDA", T::Inteiro, e.banda);
}

void VincularParametros(db::Query& consulta, const TParametrosEtiquetaList& lista) {
    // A first pass over all names, so that a missing entry is reported before any variable has
    // been touched.
    for (const db::Param& p : consulta.params()) {
        if (!lista.GetParam(p.name()))
            throw db::Error(QStringLiteral("Nenhum valor para o parâmetro '%1'").arg(p.name()), {},
                            consulta.sql().join(u'\n'));
    }
    QStringList nomes;
    for (const db::Param& p : consulta.params()) nomes.append(p.name());
    // Every type first, then the values.
    for (const QString& nome : nomes) {
        // Binds a copy of the entry without its value, which leaves the variable typed and NULL.
        // The result is not tested here: a null fits each listed type, and an unlisted type code
        // is refused again in the second pass, where it raises the message.
        TParametrosEtiqueta tipo = *lista.GetParam(nome);
        tipo.valor = QVariant();
        vincular(consulta.paramByName(nome), tipo);
    }
    for (const QString& nome : nomes) {
        const TParametrosEtiqueta& entrada = *lista.GetParam(nome);
        if (!vincular(consulta.paramByName(nome), entrada)) throw KorvaException(mensagemTipo(nome, entrada));
    }
}
