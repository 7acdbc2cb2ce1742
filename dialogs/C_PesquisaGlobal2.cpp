/*
 * Runs a modal search over a caller's SQL and returns one column of the row picked. Open wraps the
 * SQL into lines, abrirPesquisa opens them and sets up the filter panel, then resultado blocks in
 * exec() and reads the model before closing Query. A title click reorders the lines Query holds
 * and reopens it while the dialog stays up.
 */
#include "C_PesquisaGlobal2.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableView>

#include "platform/ui/Messages.h"

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* parent)
    : TF_PesquisaGlobal2(QStringLiteral("F_PesquisaGlobal2"),
                         QString::fromUtf8(QT_TRANSLATE_NOOP("TPesquisaBase", "&Pesquisar")),
                         pesquisa::OperadoresContendoPrimeiro(), parent) {
    m_enterNoPainel = true;
}

TF_PesquisaGlobal2::TF_PesquisaGlobal2(const QString& nomeObjeto, const QString& botaoPesquisa,
                                       const QStringList& operadores, QWidget* parent)
    : TPesquisaBase(nomeObjeto, botaoPesquisa, true, parent) {
    preencherOperadores(operadores);
}

void TF_PesquisaGlobal2::showEvent(QShowEvent* event) {
    TPesquisaBase::showEvent(event);
    if (Panel1->isVisible()) Word_Search->setFocus();
}

void TF_PesquisaGlobal2::abrirPesquisa(const QStringList& linhas, int DefaultField, int DefaultOperator,
                                       pgStyle Style) {
    abrir(linhas);
    m_filtroEmUso = Style == pgWordSearch;
    mostrarFiltro(m_filtroEmUso);
    // The column list comes from the model, so abrir has to run first.
    if (m_filtroEmUso) prepararListas(modelo().colunas(), DefaultField, DefaultOperator);
}

QVariant TF_PesquisaGlobal2::resultado(int ResultField) {
    QVariant valor;
    if (exec() == QDialog::Accepted) {
        const int linha = linhaAtual();
        // ResultField counts from 1 and the model from 0: 1 reads column 0. With no current row
        // valor stays null, as on a cancel.
        if (linha >= 0) valor = modelo().valor(linha, ResultField - 1);
    }
    Query.close();
    return valor;
}

QVariant TF_PesquisaGlobal2::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style) {
    abrirPesquisa(pesquisa::Envolver(SQL), DefaultField, DefaultOperator, Style);
    return resultado(ResultField);
}

void TF_PesquisaGlobal2::DBGrid1TitleClick(int coluna) {
    const QStringList colunas = modelo().colunas();
    if (coluna < 0 || coluna >= colunas.size()) return;
    QStringList linhas = Query.sql();
    pesquisa::TrocarOrdem(linhas, colunas[coluna], colunas);
    trocarTexto(linhas);
    reabrir();
}
