#pragma once

#include <memory>

#include <QString>

#include "C_Form5.h"
#include "InconsistenciaModel.h"
#include "platform/report/TableReport.h"

namespace Ui {
class F_ProcessarContabilizacaoInconsistencia;
}

class QLabel;
class QTableView;
class QToolButton;

/// The accounting inconsistencies of a failed operation, in a grid with a row count and a
/// printable report; opened by the error dialog. Needs the data module (current company).
class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* parent = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    QToolButton* B_Imprime = nullptr;
    QTableView* cxGrid1DBTableView1 = nullptr;
    InconsistenciaModel* DS_Inconsistencia = nullptr;  ///< also holds Q_Inconsistencia
    report::TableReport Relatorio;

    QString sEmpresaContabil;  ///< the report's company line
    QString sPeriodoContabil;  ///< the report's period line

    void B_ImprimeClick();
    void RelatorioBeforePrint();
    /// The grid's footer under Empresa: "Total:" and the row count.
    QString totalRodape() const;
    /// The report as it prints, into a PDF file instead of a printer.
    bool gravaRelatorioPdf(const QString& fileName);

protected:
    void FormCreate();
    void FormShow() override;

private:
    void posicionaRodape();
    /// The report's rows from the grid's data, as the report's data pipeline reads them.
    void Q_RelatorioAbre();

    std::unique_ptr<Ui::F_ProcessarContabilizacaoInconsistencia> m_ui;
};
