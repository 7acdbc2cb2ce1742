/*
 * Wires up the Sair button and its menu, and turns Enter into movement between fields. Key presses
 * arrive at eventFilter, which hands those of this window's focused control to FormKeyPress; that
 * moves a grid's current column through nextColumn or passes the focus on. Button, menu, show and
 * key handlers all run inside ui::guarded.
 */
#include "C_Form5.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>

#include "platform/ui/Messages.h"
#include "ui_C_Form5.h"

namespace {

bool isEnter(const QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
    // Ctrl+Enter and Alt+Enter are other characters or none at all, not Enter.
    return !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

// The next shown column in display order, back to the first after the last.
void nextColumn(QTableView* grid) {
    // The search goes by visual position, since the user may have moved columns, and is converted
    // back to a logical index at the end. With positions 0, 1 and 2 and position 1 hidden, 0 leads
    // to 2 and 2 back to 0.
    QAbstractItemModel* model = grid->model();
    if (!model || model->rowCount() == 0) return;
    const QHeaderView* header = grid->horizontalHeader();
    const QModelIndex current = grid->currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    // Without a current cell the search starts at -1, so the first shown column of row 0 is
    // chosen.
    const int from = current.isValid() ? header->visualIndex(current.column()) : -1;
    int target = -1;
    for (int v = from + 1; v < header->count() && target < 0; ++v)
        if (!header->isSectionHidden(header->logicalIndex(v))) target = v;
    for (int v = 0; v < header->count() && target < 0; ++v)
        if (!header->isSectionHidden(header->logicalIndex(v))) target = v;
    if (target >= 0) grid->setCurrentIndex(model->index(row, header->logicalIndex(target)));
}

}  // namespace

TF_Single_Form5::TF_Single_Form5(QWidget* parent)
    : TF_Global_Form5(parent), m_singleUi(std::make_unique<Ui::F_Single_Form5>()) {
    m_singleUi->setupUi(this);
    setObjectName(QStringLiteral("F_Single_Form5"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    B_Sair = m_singleUi->B_Sair;
    B_Sair->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    addToToolBar(B_Sair);
    Sair1 = m_singleUi->Sair1;
    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    PopupMenu3->addAction(Sair1);
    addAction(Sair1);  // the shortcut works anywhere in the window

    connect(B_Sair, &QToolButton::clicked, this, [this] { ui::guarded([this] { B_SairClick(); }); });
    connect(Sair1, &QAction::triggered, this, [this] { ui::guarded([this] { Sair1Click(); }); });
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu3->popup(mapToGlobal(pos)); });

    // Installed on the application, the filter meets an event before its target does, so controls
    // added later by a descendant need no filter of their own. Qt drops the filter when this
    // window is destroyed.
    qApp->installEventFilter(this);
    FormCreate();
}

TF_Single_Form5::~TF_Single_Form5() { FormDestroy(); }

void TF_Single_Form5::FormCreate() { QCoreApplication::processEvents(); }

void TF_Single_Form5::FormShow() {}

void TF_Single_Form5::FormDestroy() {}

void TF_Single_Form5::B_SairClick() { close(); }

// Goes through the button, so the shortcut and the menu item do nothing while B_Sair is disabled.
void TF_Single_Form5::Sair1Click() { B_Sair->click(); }

bool TF_Single_Form5::FormKeyPress(QKeyEvent* event) {
    if (!isEnter(event)) return false;
    QWidget* active = focusWidget();
    if (auto* grid = qobject_cast<QTableView*>(active)) {
        // The column moves here, yet the key still goes on to the grid.
        nextColumn(grid);
        return false;
    }
    if (qobject_cast<QPlainTextEdit*>(active) || qobject_cast<QTextEdit*>(active)) return false;
    focusNextChild();
    // Swallowing the key also keeps Enter from pressing the dialog's default button.
    return true;
}

// Qt also sends a show event when a minimized window is restored, so FormShow can run more than
// once and must bear repeating.
void TF_Single_Form5::showEvent(QShowEvent* event) {
    TF_Global_Form5::showEvent(event);
    ui::guarded([this] { FormShow(); });
}

bool TF_Single_Form5::eventFilter(QObject* watched, QEvent* event) {
    // Only the focused control's own delivery: a key it ignores travels on to its parents and
    // passes here again.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && watched == focusWidget() &&
        static_cast<QWidget*>(watched)->window() == this) {
        // Starts false, so if FormKeyPress fails inside ui::guarded the key still reaches its
        // control.
        bool swallow = false;
        ui::guarded([&] { swallow = FormKeyPress(static_cast<QKeyEvent*>(event)); });
        if (swallow) return true;
    }
    return TF_Global_Form5::eventFilter(watched, event);
}
