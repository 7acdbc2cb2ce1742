#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class F_Preview;
}
namespace report {
class TableReport;
}

class QAction;
class QComboBox;
class QKeyEvent;
class QLabel;
class QMenu;
class QSpinBox;
class QToolButton;
class ReportViewer;

/// On-screen preview of a report: pages, zoom, a page field with its keys, and printing.
class TF_Preview : public QDialog {
    Q_OBJECT
public:
    explicit TF_Preview(QWidget* parent = nullptr);
    ~TF_Preview() override;

    /// Shows the report (owned by the caller) modally; returns when the window closes.
    void Execute(report::TableReport& report);

    /// The report has been generated into the viewer since the window was last shown.
    bool Executed = false;

    QToolButton* B_Sair = nullptr;
    QToolButton* B_Imprime = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    QToolButton* SpeedButton5 = nullptr;
    QToolButton* SpeedButton6 = nullptr;
    QSpinBox* NumEdit1 = nullptr;
    QComboBox* AdrockComboBox1 = nullptr;
    ReportViewer* ppViewer1 = nullptr;
    QLabel* L_Status = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Imprime1 = nullptr;
    QAction* Irparapgina1 = nullptr;
    QAction* Zoom1 = nullptr;
    QAction* Sair1 = nullptr;

    void FormShow();
    void NumEdit1Enter();
    void NumEdit1Exit();
    /// Returns true when the key was used.
    bool NumEdit1KeyDown(QKeyEvent* event);
    void ppViewer1PageChange();
    void ppViewer1StatusChange();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void AdrockComboBox1Change();
    void B_ImprimeClick();
    void B_SairClick();
    void Imprime1Click();
    void Irparapgina1Click();
    void Zoom1Click();
    void Sair1Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::F_Preview> m_ui;
};
