/*
 * Prints a report through an installed function if there is one, otherwise on a printer picked in
 * a modal dialog.
 */
#include "ImpressaoRelatorio.h"

#include <QPrintDialog>
#include <QPrinter>

#include "ExibicaoModal.h"
#include "platform/report/TableReport.h"

namespace dialogs {

namespace {

ReportPrinter& installed() {
    static ReportPrinter p;
    return p;
}

bool printOnChosenPrinter(report::TableReport& report, QWidget* parent) {
    // Without a screen nobody could choose a printer.
    if (!showsRealWindows()) return false;
    QPrinter printer(QPrinter::HighResolution);
    // Set before the dialog is built on this printer, so the choice starts from the report's own
    // page. The dialog writes its settings back into printer, which print then uses.
    printer.setPageLayout(report.pageLayout());
    QPrintDialog dialog(&printer, parent);
    if (execModal(dialog) != QDialog::Accepted) return false;
    return report.print(printer);
}

}  // namespace

void setReportPrinter(ReportPrinter printer) { installed() = std::move(printer); }

bool printReport(report::TableReport& report, QWidget* parent) {
    if (installed()) return installed()(report, parent);
    return printOnChosenPrinter(report, parent);
}

}  // namespace dialogs
