#pragma once

#include <functional>

#include <memory>
#include <vector>

#include <QString>
#include <QVariant>

#include "SaidaImpressora.h"

struct TEtiqueta;

namespace db {
class Query;
}

/// Declared type of a label parameter; the codes appear in an operator message.
enum class TTipoDadosParametro : int {
    Texto = 1,
    Inteiro = 3,  ///< 32-bit integer
    Real = 6,
    Data = 9,  ///< the day only
    DataHora = 11,
};

/// One named label parameter bound to a layout's statement.
struct TParametrosEtiqueta {
    QString nome;  ///< bind variable name, compared without regard to case
    QVariant valor;
    TTipoDadosParametro tipoDados = TTipoDadosParametro::Texto;
};
using PParametrosEtiqueta = TParametrosEtiqueta*;

/// The label parameters in insertion order; owns its entries. Names need not be unique: lookups
/// answer the first match.
class TParametrosEtiquetaList {
public:
    TParametrosEtiquetaList();
    ~TParametrosEtiquetaList();
    TParametrosEtiquetaList(const TParametrosEtiquetaList&) = delete;
    TParametrosEtiquetaList& operator=(const TParametrosEtiquetaList&) = delete;

    /// Appends the entry and takes it over; answers its index.
    int Add(std::unique_ptr<TParametrosEtiqueta> entrada);
    int Add(const QString& nome, TTipoDadosParametro tipoDados, const QVariant& valor);

    int Count() const { return int(m_itens.size()); }
    /// The entry at a 0-based index.
    PParametrosEtiqueta Get(int indice) const;
    PParametrosEtiqueta Items(int indice) const { return Get(indice); }
    /// The first entry whose name equals `nome` once both are upper-cased by the locale's rules;
    /// nullptr when there is none.
    PParametrosEtiqueta GetParam(const QString& nome) const;
    PParametrosEtiqueta Params(const QString& nome) const { return GetParam(nome); }

    /// Runs the layout's statement (or `sqlFixa` when not empty) with the list's values and sends
    /// one filled template per result row to `porta`, stamping the layout as used after each. The
    /// values are the label's field data (ModeloZPL). A wait for the printer ends when `parar` says
    /// so. Answers true when every row was printed; throws KorvaException or db::Error otherwise,
    /// also when nothing would print: a resolution with no template, or a statement with no row.
    /// Label job thread; statements on "Data_Base".
    /// `aoImprimir` gets the bytes of each label the printer took.
    /// `lido` is the layout's row when the caller has read it already (its statement and its
    /// 203, 300 and 600 dpi templates); otherwise it is read here.
    struct LayoutLido {
        QString sql;
        QString modelos[3];
    };
    bool ImprimirLayoutZPL(const QString& porta, const QString& sqlFixa, const QString& resolucaoFixa, double idLayout,
                           const TPedidoParada& parar = {},
                           const std::function<void(const QByteArray&)>& aoImprimir = {},
                           const LayoutLido* lido = nullptr);

private:
    std::vector<std::unique_ptr<TParametrosEtiqueta>> m_itens;
};

/// Adds the label parameters that occur as bind variables in `sqlLayout`, in the label vocabulary's
/// order, with the request's values; then one text entry per row of the request's additional
/// parameters, when it carries them. Lookups run on "Data_Base".
void PreencherParametrosEtiqueta(TParametrosEtiquetaList& lista, const QString& sqlLayout, const TEtiqueta& etiqueta,
                                 bool etiquetaInterna, int quantidadeEtiquetasInternas);

/// The parameters of a record layout's label statement `comando`: the same vocabulary with the
/// record layouts' own types and values, for the names that occur in it. Lookups run on "Data_Base".
void PreencherParametrosRegistro(TParametrosEtiquetaList& lista, const QString& comando, const TEtiqueta& etiqueta);

/// Binds every variable of the query from the list, each one's type before any value. A variable
/// the list lacks has no value: throws db::Error, as the statement would fail; a value that does
/// not fit its type throws KorvaException.
void VincularParametros(db::Query& consulta, const TParametrosEtiquetaList& lista);
