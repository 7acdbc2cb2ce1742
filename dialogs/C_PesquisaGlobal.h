#pragma once

#include <QVariant>
#include <QVariantList>

#include "PesquisaBase.h"

class QLabel;

/// The plain search dialog: the caller sets the query's text (with the bind variable WordSearch),
/// WordSearch and ResultField, then calls Open. The search box fills WordSearch in one of three
/// modes; a title click orders the caller's statement by that column, again for descending.
class TF_PesquisaGlobal : public TPesquisaBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget* parent = nullptr);

    int ResultField = 1;      ///< 1-based column of the returned value
    bool WordSearch = false;  ///< show the search panel
    QVariantList Results;     ///< every column of the row last chosen with OK

    QLabel* Label1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;  ///< "Conteúdo"
    QRadioButton* RadioButton2 = nullptr;  ///< "Iniciado por"
    QRadioButton* RadioButton3 = nullptr;  ///< "Finalizado por"

    /// Modal; the value of column ResultField of the chosen row, or null on Cancela.
    QVariant Open();
    /// Column `index` (1-based) of the row last chosen with OK; null outside the row.
    QVariant GetResults(int index) const;

    void B_PesquisaClick();
    void OrdenaGridPorTitulo(int coluna);

protected:
    void Pesquisar() override { B_PesquisaClick(); }
    void retraduzir() override;
    void TituloClicado(int coluna) override { OrdenaGridPorTitulo(coluna); }
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void ligarWordSearch();
};

inline TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;
