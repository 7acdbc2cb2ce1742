#pragma once

#include <functional>
#include <vector>

#include <QImage>
#include <QString>

#include "platform/report/TableReport.h"

class QWidget;

/// One row of the station's error list: the code, its meaning and two example reading strings
/// that cause it (LABEL1, LABEL2; empty when the list gives none).
struct TErroLista {
    QString CODIGO;
    QString DESCRICAO;
    QString LABEL1{};
    QString LABEL2{};
};

/// The station's constant error list, 30 rows in order.
const std::vector<TErroLista>& Q_ListError();

/// The station window's printable error list: the report ppRListError over Q_ListError, with the
/// company logo read the first time the report is produced in this window. Window thread.
class TListaErros {
public:
    /// owner: the station window that owns the preview; logotipo reads the company logo.
    explicit TListaErros(QWidget* owner, std::function<QImage()> logotipo = {});

    report::TableReport ppRListError;

    /// The error-list button's handler: shows the list in a preview window until the operator
    /// closes it. Never throws; errors go to the module's handler.
    void btnTabelaErrosClick();
    /// Runs as the report starts: loads the logo once.
    void ppRListErrorBeforePrint();

private:
    /// The report's rows from Q_ListError.
    void abreListError();

    QWidget* m_owner;
    std::function<QImage()> m_logotipo;
    int m_logoTag = 0;  ///< 1 once the logo was loaded
};
