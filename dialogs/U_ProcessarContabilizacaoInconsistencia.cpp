/*
 * Shows accounting inconsistencies in a grid and prints the same rows, on paper or into a PDF. The
 * constructor lays out the window and the report, then ends in FormCreate, which sets the company
 * and period texts and opens the model. The report gets its rows and header values only in its
 * before-print callback, so it follows what the model holds at that moment. The row count is a
 * separate label, rewritten on each model reset and moved by hand to stay under the grid's first
 * column.
 */
#include "U_ProcessarContabilizacaoInconsistencia.h"

#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

#include "ImpressaoRelatorio.h"
#include "database/U_BancoDados.h"
#include "module/ProducaoAutomatizada.h"
#include "module/U_Datamodule_Library.h"
#include "platform/Formats.h"
#include "platform/ui/Messages.h"
#include "ui_U_ProcessarContabilizacaoInconsistencia.h"

namespace {

// "Total:,0": the count with the plant's thousands separator.
QString total(int count) {
    QString digits = QString::number(count);
    // Works from the right, so a separator already inserted does not shift the positions still to
    // come: 1234567 becomes 1234,567 at 4 and then 1,234,567 at 1. Up to three digits the loop
    // does not run.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, formatSettings().thousandSeparator);
    return QStringLiteral("Total:") + digits;
}

double empresaAtual() {
    return DataModule_Library ? DataModule_Library->EmpresaAtual().toDouble() : 0;
}

}  // namespace

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* parent)
    : TF_Single_Form5(parent), m_ui(std::make_unique<Ui::F_ProcessarContabilizacaoInconsistencia>()) {
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    addToToolBar(m_ui->ToolButton1);
    B_Imprime = m_ui->B_Imprime;
    B_Imprime->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    addToToolBar(B_Imprime);
    connect(B_Imprime, &QToolButton::clicked, this, [this] { ui::guarded([this] { B_ImprimeClick(); }); });
    clientArea()->layout()->addWidget(m_ui->cxGrid1);

    DS_Inconsistencia = new InconsistenciaModel(this);
    cxGrid1DBTableView1 = m_ui->cxGrid1DBTableView1;
    cxGrid1DBTableView1->setModel(DS_Inconsistencia);
    QHeaderView* header = cxGrid1DBTableView1->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignCenter);
    const int widths[] = {70, 80, 120, 70, 130};
    for (int c = 0; c < int(std::size(widths)); ++c) cxGrid1DBTableView1->setColumnWidth(c, widths[c]);
    connect(header, &QHeaderView::sectionResized, this, [this] { posicionaRodape(); });
    connect(header, &QHeaderView::geometriesChanged, this, [this] { posicionaRodape(); });
    // Connected before FormCreate opens the model below, so that a reset during that first load
    // already reaches the label.
    connect(DS_Inconsistencia, &QAbstractItemModel::modelReset, this,
            [this] { m_ui->lblTotal->setText(totalRodape()); });

    Relatorio.setPageSize(QPageSize(QPageSize::A4));
    Relatorio.setOrientation(QPageLayout::Portrait);
    Relatorio.setMarginsMm(QMarginsF(6.35, 6.35, 6.35, 19.05));
    Relatorio.setDateFormat(formatSettings().shortDateFormat);
    Relatorio.header().title = tr("Relação Inconsistências Contabilização");
    Relatorio.header().titleAlignment = Qt::AlignRight;
    Relatorio.header().lines = {{tr("Empresa:"), QString()}, {tr("Período:"), QString()}};
    // The widths add up to 197.3, which is A4's 210 mm less the two side margins of 6.35 mm:
    // widening one column means narrowing another. Q_RelatorioAbre must supply its cells in this
    // same order.
    Relatorio.setColumns({
        report::Column{tr("Empresa"), 18, Qt::AlignRight, false},
        report::Column{tr("Data"), 21, Qt::AlignLeft, false},
        report::Column{tr("Chave"), 32, Qt::AlignRight, false},
        report::Column{tr("Espécie"), 15, Qt::AlignLeft, false},
        report::Column{tr("Documento"), 28, Qt::AlignLeft, false},
        report::Column{tr("Descrição"), 83.3, Qt::AlignLeft, true},
    });
    Relatorio.footer().text = QStringLiteral("Korva - Sistemas Corporativos - RB");
    Relatorio.footer().printedLabel = tr("Emissão:");
    Relatorio.footer().pageText = tr("Pag.: %1");
    Relatorio.setBeforePrint([this] {
        Q_RelatorioAbre();
        RelatorioBeforePrint();
    });

    // Comes last because it opens DS_Inconsistencia, which must exist and be connected by then.
    FormCreate();
}

// Defined here, where the generated Ui class is complete: the unique_ptr cannot delete the type
// the header only declares.
TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia() = default;

void TF_ProcessarContabilizacaoInconsistencia::FormCreate() {
    // The inherited part ran in TF_Single_Form5's constructor.
    sEmpresaContabil = NomeEmpresa(empresaAtual());
    const QString formato = formatSettings().shortDateFormat;
    // Both ends are the current date from DataHoraServidor, so the text names a single day, not a
    // range taken from the records.
    sPeriodoContabil = DataHoraServidor().date().toString(formato) + QStringLiteral(" a ") +
                       DataHoraServidor().date().toString(formato);
    DS_Inconsistencia->open();
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow() {
    TF_Single_Form5::FormShow();
    posicionaRodape();
}

QString TF_ProcessarContabilizacaoInconsistencia::totalRodape() const {
    return total(DS_Inconsistencia->recordCount());
}

void TF_ProcessarContabilizacaoInconsistencia::posicionaRodape() {
    // Under the Empresa column, as wide as it.
    const QTableView* grid = cxGrid1DBTableView1;
    // The column position moves with horizontal scrolling and is relative to the viewport, so it
    // goes through cxGrid1 to reach the footer's coordinates. The grid and the footer must both
    // stay inside cxGrid1 for the two mappings to hold.
    const QPoint inGrid = grid->viewport()->mapTo(m_ui->cxGrid1, QPoint(grid->columnViewportPosition(0), 0));
    const int x = m_ui->cxGrid1Footer->mapFrom(m_ui->cxGrid1, inGrid).x();
    // Leaves 2 pixels free above and below: a footer 24 high gives a label 20 high.
    m_ui->lblTotal->setGeometry(x, 2, grid->columnWidth(InconsistenciaModel::Empresa),
                                m_ui->cxGrid1Footer->height() - 4);
}

void TF_ProcessarContabilizacaoInconsistencia::Q_RelatorioAbre() {
    QList<report::TableReport::Row> rows;
    for (int r = 0; r < DS_Inconsistencia->recordCount(); ++r) {
        const InconsistenciaModel::Registro& reg = DS_Inconsistencia->registros().at(r);
        // Six cells in the order of the report's columns; company and key take the model's display
        // text, the others the record's own fields.
        rows.append({DS_Inconsistencia->texto(r, InconsistenciaModel::Empresa), reg.DATA,
                     DS_Inconsistencia->texto(r, InconsistenciaModel::Chave), reg.ESPECIE, reg.DOCUMENTO,
                     reg.DESCRICAO_ERRO});
    }
    Relatorio.setRows(rows);
}

void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint() {
    // The indexes rely on the order of the header lines set in the constructor: company first,
    // period second.
    Relatorio.header().lines[0].value = sEmpresaContabil;  // pplbEmpresa
    Relatorio.header().lines[1].value = sPeriodoContabil;  // pplbPeriodo
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick() { dialogs::printReport(Relatorio, this); }

bool TF_ProcessarContabilizacaoInconsistencia::gravaRelatorioPdf(const QString& fileName) {
    return Relatorio.writePdf(fileName);
}
