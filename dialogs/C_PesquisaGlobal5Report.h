#pragma once

#include <optional>

#include <QStringList>
#include <QVariant>

#include "C_PesquisaGlobal2.h"

class QCheckBox;

/// What a caller fills before TF_PesquisaGlobal5Report::Open; reset after every use.
struct TParametrosPesquisa {
    QString Sql;
    QVariant ResultField = 1;      ///< 1-based among the caller's columns (SEL not counted)
    QVariant DefaultField = 2;     ///< 1-based entry of the column list
    QVariant DefaultOperator = 3;  ///< 1-based entry of the operator list ("Contendo")
    QString nomeCampoAtivo;        ///< the active-flag column (1 active, 0 inactive); empty for none
    pgStyle Style = pgWordSearch;  ///< not read: the filter panel is always shown
    bool utilizaMultiplasSelecao = false;
};

/// The report search dialog: a list of values back, with an Ativos/Inativos filter and, when the
/// caller's first column is SEL, several rows ticked at once.
class TF_PesquisaGlobal5Report : public TPesquisaBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(QWidget* parent = nullptr);

    TParametrosPesquisa parametrosPesquisa;

    QWidget* pnlAtivo = nullptr;
    QCheckBox* chkAtivos = nullptr;
    QCheckBox* chkInativos = nullptr;
    QWidget* pnlMultiplasSelecao = nullptr;
    QToolButton* b_SelecionarTodos = nullptr;
    QToolButton* b_DesmarcarTodos = nullptr;
    QToolButton* b_InverterSelecao = nullptr;

    /// Modal; the chosen values as text, or none on Cancela or an error.
    std::optional<QStringList> Open();
    void LimpaParametros();

    void B_LocalizaClick();
    void Word_SearchChange();
    void b_SelecionarTodosClick();
    void b_DesmarcarTodosClick();
    void b_InverterSelecaoClick();
    void cxGrid1DBTableView1DblClick();

protected:
    void Pesquisar() override { B_LocalizaClick(); }
    void retraduzir() override;
    void showEvent(QShowEvent* event) override;
    void done(int resultado) override;

private:
    void FormShow();
    void MontaConsultaBase();
    /// Sets SEL of every row from its current mark.
    void marcarTodas(const std::function<bool(bool)>& marca);

    int m_colunaAtivo = -1;
    int m_colunaSel = -1;
};

inline TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report = nullptr;
