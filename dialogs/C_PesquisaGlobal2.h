#pragma once

#include <QVariant>

#include "PesquisaBase.h"

/// pgSingle: pick only, no filter panel; pgWordSearch: the filter panel is shown.
enum pgStyle { pgSingle = 0, pgWordSearch = 1 };

/// Search dialog on the caller's query wrapped between marker lines: filter by a column, an
/// operator and a case mode; a title click orders by that column.
class TF_PesquisaGlobal2 : public TPesquisaBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget* parent = nullptr);

    /// Modal; the value of column ResultField (1-based) of the chosen row, or null on Cancela.
    QVariant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style);

    void B_PesquisaClick() { filtrar(); }
    void DBGrid1TitleClick(int coluna);

protected:
    TF_PesquisaGlobal2(const QString& nomeObjeto, const QString& botaoPesquisa, const QStringList& operadores,
                       QWidget* parent);

    void Pesquisar() override { B_PesquisaClick(); }
    void TituloClicado(int coluna) override { DBGrid1TitleClick(coluna); }
    void showEvent(QShowEvent* event) override;
    /// Opens the wrapped query and prepares the panel; the dialog is then shown.
    void abrirPesquisa(const QStringList& linhas, int DefaultField, int DefaultOperator, pgStyle Style);
    QVariant resultado(int ResultField);

    bool m_filtroEmUso = false;
};

inline TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;
