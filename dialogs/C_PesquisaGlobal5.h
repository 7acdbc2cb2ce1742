#pragma once

#include "C_PesquisaGlobal2.h"

/// As TF_PesquisaGlobal2, with an initial order, the operators from "Iniciado" on, a search that
/// finds one row accepting it at once, and ROWID kept out of the lists and the grid.
class TF_PesquisaGlobal5 : public TF_PesquisaGlobal2 {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget* parent = nullptr);

    /// Modal; the value of column ResultField (1-based) of the chosen row, or null on Cancela.
    QVariant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                  const QString& OrderField);

    void B_LocalizaClick();
    void Word_SearchChange();

protected:
    void Pesquisar() override { B_LocalizaClick(); }
    void showEvent(QShowEvent* event) override;
    void aposAbrir() override;
};

inline TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;
