/*
 * Runs the preview window of a report: a viewer, a page number field, a zoom list, page buttons
 * and a menu. Execute() hands over the report and opens the window; FormShow() gives the focus to
 * NumEdit1, and the first focus it receives generates the report. Buttons, keys and the field move
 * the viewer, whose signals write the page and the status back to the controls. The event filter
 * on NumEdit1 ties this together, turning its focus changes and keys into viewer calls.
 */
#include "U_Preview.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>

#include "ExibicaoModal.h"
#include "ImpressaoRelatorio.h"
#include "ReportViewer.h"
#include "platform/report/TableReport.h"
#include "platform/ui/Messages.h"
#include "ui_U_Preview.h"

namespace {

// The returned lambda takes no arguments, so Qt drops those of signals such as pageChanged(int),
// and one wrapper fits the different connections below.
template <typename F>
auto guardedSlot(F f) {
    return [f] { ui::guarded(f); };
}

QAction* menuItem(QMenu* menu, QWidget* window, const char* name, const QString& text, const QKeySequence& key) {
    auto* action = new QAction(text, window);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(key);
    menu->addAction(action);
    window->addAction(action);  // the shortcut works anywhere in the window
    return action;
}

}  // namespace

TF_Preview::TF_Preview(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::F_Preview>()) {
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    B_Sair = m_ui->B_Sair;
    B_Imprime = m_ui->B_Imprime;
    SpeedButton3 = m_ui->SpeedButton3;
    SpeedButton4 = m_ui->SpeedButton4;
    SpeedButton5 = m_ui->SpeedButton5;
    SpeedButton6 = m_ui->SpeedButton6;
    NumEdit1 = m_ui->NumEdit1;
    AdrockComboBox1 = m_ui->AdrockComboBox1;
    ppViewer1 = m_ui->ppViewer1;
    L_Status = m_ui->L_Status;

    B_Sair->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    B_Imprime->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    SpeedButton3->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
    SpeedButton4->setIcon(style()->standardIcon(QStyle::SP_MediaSeekBackward));
    SpeedButton5->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
    SpeedButton6->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Imprime1 = menuItem(PopupMenu1, this, "Imprime1", tr("Imprime"), QKeySequence(Qt::CTRL | Qt::Key_P));
    PopupMenu1->addSeparator();
    Irparapgina1 =
        menuItem(PopupMenu1, this, "Irparapgina1", tr("Ir para página ..."), QKeySequence(Qt::CTRL | Qt::Key_G));
    Zoom1 = menuItem(PopupMenu1, this, "Zoom1", tr("Zoom"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    PopupMenu1->addSeparator();
    Sair1 = menuItem(PopupMenu1, this, "Sair1", tr("Sair"), QKeySequence(Qt::Key_Escape));
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(mapToGlobal(pos)); });

    connect(B_Sair, &QToolButton::clicked, this, guardedSlot([this] { B_SairClick(); }));
    connect(B_Imprime, &QToolButton::clicked, this, guardedSlot([this] { B_ImprimeClick(); }));
    connect(SpeedButton3, &QToolButton::clicked, this, guardedSlot([this] { SpeedButton3Click(); }));
    connect(SpeedButton4, &QToolButton::clicked, this, guardedSlot([this] { SpeedButton4Click(); }));
    connect(SpeedButton5, &QToolButton::clicked, this, guardedSlot([this] { SpeedButton5Click(); }));
    connect(SpeedButton6, &QToolButton::clicked, this, guardedSlot([this] { SpeedButton6Click(); }));
    connect(AdrockComboBox1, &QComboBox::currentIndexChanged, this,
            guardedSlot([this] { AdrockComboBox1Change(); }));
    connect(ppViewer1, &ReportViewer::pageChanged, this, guardedSlot([this] { ppViewer1PageChange(); }));
    connect(ppViewer1, &ReportViewer::statusChanged, this, guardedSlot([this] { ppViewer1StatusChange(); }));
    connect(Imprime1, &QAction::triggered, this, guardedSlot([this] { Imprime1Click(); }));
    connect(Irparapgina1, &QAction::triggered, this, guardedSlot([this] { Irparapgina1Click(); }));
    connect(Zoom1, &QAction::triggered, this, guardedSlot([this] { Zoom1Click(); }));
    connect(Sair1, &QAction::triggered, this, guardedSlot([this] { Sair1Click(); }));

    NumEdit1->installEventFilter(this);
}

TF_Preview::~TF_Preview() = default;

// The viewer keeps a pointer to the report, which therefore has to outlive the modal loop.
// setReport() also resets the page to 0, so no page is drawn until the field's focus starts the
// generation.
void TF_Preview::Execute(report::TableReport& report) {
    ppViewer1->setReport(&report);
    setWindowState(windowState() | Qt::WindowMaximized);
    dialogs::execModal(*this, {ui::MessageKind::Information, windowTitle(), report.header().title, false, ui::Ok});
}

void TF_Preview::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ui::guarded([this] { FormShow(); });
}

void TF_Preview::FormShow() {
    Executed = false;
    {
        // The viewer already starts at the page width: the choice is only shown.
        const QSignalBlocker blocker(AdrockComboBox1);
        // Without the blocker a change of index would run AdrockComboBox1Change(), which sets the
        // zoom and moves the focus.
        AdrockComboBox1->setCurrentIndex(0);
    }
    // The first control in tab order takes the focus as the window opens.
    NumEdit1->setFocus(Qt::TabFocusReason);
}

void TF_Preview::NumEdit1Enter() {
    if (Executed) return;
    ppViewer1->generate();
    // Set after generate(), so if that throws, the next focus tries again.
    Executed = true;
}

void TF_Preview::NumEdit1Exit() {
    ppViewer1->gotoPage(NumEdit1->value());
    // A page outside the report shows its first or last page, and the field says which.
    if (ppViewer1->absolutePageNo() > 0) NumEdit1->setValue(ppViewer1->absolutePageNo());
}

// Returns true for a key it has used, which eventFilter() then keeps from the field; Up and Down
// therefore scroll the page and do not step the number. Digits and other keys fall to the default
// and reach the field.
bool TF_Preview::NumEdit1KeyDown(QKeyEvent* event) {
    QScrollBar* vertical = ppViewer1->verticalScrollBar();
    QScrollBar* horizontal = ppViewer1->horizontalScrollBar();
    const int vStep = vertical->singleStep();
    const int hStep = horizontal->singleStep();
    const int bottom = vertical->maximum();
    const bool ctrlOnly = (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: NumEdit1Exit(); return true;
        case Qt::Key_Down: vertical->setValue(vertical->value() + vStep); return true;
        case Qt::Key_Up: vertical->setValue(vertical->value() - vStep); return true;
        case Qt::Key_Right: horizontal->setValue(horizontal->value() + hStep); return true;
        case Qt::Key_Left: horizontal->setValue(horizontal->value() - hStep); return true;
        case Qt::Key_PageDown:
            // At the end of the scroll range the next page opens at its top. Otherwise the move is
            // ten steps of 20, or 200 pixels, cut at the maximum: with a range of 460 it goes to
            // 200, 400, 460 and then turns. A page that fits the view has maximum 0 and turns at
            // once.
            if (vertical->value() == bottom) {
                ppViewer1->nextPage();
                vertical->setValue(0);
            } else {
                vertical->setValue(vertical->value() + 10 * vStep);
            }
            return true;
        case Qt::Key_PageUp:
            // The mirror case: the prior page opens at its bottom, so reading backwards continues
            // where it left off.
            if (vertical->value() == 0) {
                ppViewer1->priorPage();
                vertical->setValue(vertical->maximum());
            } else {
                vertical->setValue(vertical->value() - 10 * vStep);
            }
            return true;
        case Qt::Key_Home:
            if (ctrlOnly) {
                ppViewer1->firstPage();
            } else {
                vertical->setValue(0);
            }
            return true;
        case Qt::Key_End:
            if (ctrlOnly) {
                ppViewer1->lastPage();
            } else {
                vertical->setValue(bottom);
            }
            return true;
        default: return false;
    }
}

bool TF_Preview::eventFilter(QObject* watched, QEvent* event) {
    if (watched == NumEdit1) {
        bool used = false;
        switch (event->type()) {
            case QEvent::FocusIn: ui::guarded([this] { NumEdit1Enter(); }); break;
            case QEvent::FocusOut: ui::guarded([this] { NumEdit1Exit(); }); break;
            case QEvent::KeyPress:
                ui::guarded([&] { used = NumEdit1KeyDown(static_cast<QKeyEvent*>(event)); });
                if (used) return true;
                break;
            case QEvent::ShortcutOverride: {
                // The window's menu keys come first, Ctrl+Z too (the field's undo would take it).
                const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
                // An ignored ShortcutOverride lets Qt treat the key as a shortcut, and returning
                // true keeps the field from claiming it first. actions() holds what menuItem()
                // added, so a new menu key is covered without a change here.
                for (const QAction* action : actions()) {
                    if (action->shortcut() == pressed) {
                        event->ignore();
                        return true;
                    }
                }
                break;
            }
            default: break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TF_Preview::ppViewer1PageChange() { NumEdit1->setValue(ppViewer1->absolutePageNo()); }

void TF_Preview::ppViewer1StatusChange() { L_Status->setText(ppViewer1->status()); }

void TF_Preview::SpeedButton3Click() { ppViewer1->firstPage(); }
void TF_Preview::SpeedButton4Click() { ppViewer1->priorPage(); }
void TF_Preview::SpeedButton5Click() { ppViewer1->nextPage(); }
void TF_Preview::SpeedButton6Click() { ppViewer1->lastPage(); }

// Compares the shown text, so the literals and the F_Preview context must match the form's items.
// For 75% the last character is cut and 75 is set; text that is no number gives 0, which the
// viewer raises to 1. An item matching no case leaves the zoom as it is.
void TF_Preview::AdrockComboBox1Change() {
    // The form names the first three items in the active language.
    const QString item = AdrockComboBox1->currentText();
    if (item == QCoreApplication::translate("F_Preview", "Largura da Página")) {
        ppViewer1->setZoomToPageWidth();
    } else if (item == QCoreApplication::translate("F_Preview", "Página Inteira")) {
        ppViewer1->setZoomToWholePage();
    } else if (item == QCoreApplication::translate("F_Preview", "Tamanho Normal")) {
        ppViewer1->setZoomPercentage(100);
    } else if (item.endsWith(u'%')) {
        ppViewer1->setZoomPercentage(item.chopped(1).toInt());
    }
    // Back in the field the scroll and page keys work again; Executed keeps this focus from
    // generating the report a second time.
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

void TF_Preview::B_ImprimeClick() {
    if (ppViewer1->report()) dialogs::printReport(*ppViewer1->report(), this);
}

void TF_Preview::B_SairClick() { close(); }

// click() takes the button's own path and does nothing while the button is disabled, so the menu
// and the button stay in step.
void TF_Preview::Imprime1Click() { B_Imprime->click(); }

void TF_Preview::Irparapgina1Click() { NumEdit1->setFocus(Qt::ShortcutFocusReason); }

// If the field had the focus it loses it here, which applies a number typed but not yet confirmed.
void TF_Preview::Zoom1Click() { AdrockComboBox1->setFocus(Qt::ShortcutFocusReason); }

void TF_Preview::Sair1Click() { B_Sair->click(); }
