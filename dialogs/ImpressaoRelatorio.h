#pragma once

#include <functional>

class QWidget;

namespace report {
class TableReport;
}

namespace dialogs {

/// Sends a report to a printer; true when it was printed.
using ReportPrinter = std::function<bool(report::TableReport& report, QWidget* parent)>;

/// Replaces the print path (tests record instead of printing); empty restores the real one.
void setReportPrinter(ReportPrinter printer);

/// The operator picks a printer in the print dialog and the report is printed on it; false when
/// the dialog is cancelled or printing fails. Window thread.
bool printReport(report::TableReport& report, QWidget* parent);

}  // namespace dialogs
