#pragma once

#include <memory>

#include "C_Global_Form5.h"

namespace Ui {
class F_Single_Form5;
}

class QAction;
class QKeyEvent;
class QMenu;
class QToolButton;

/// Base of the single-purpose windows: the Sair button, Esc to close (the shortcut of the popup
/// menu item Sair1) and Enter that moves from field to field. The window sees every key before
/// its controls do.
class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget* parent = nullptr);
    ~TF_Single_Form5() override;

    QToolButton* B_Sair = nullptr;
    QAction* Sair1 = nullptr;
    QMenu* PopupMenu3 = nullptr;

    void B_SairClick();
    void Sair1Click();

protected:
    /// Lets pending window events run once; called by this class's constructor, so a descendant's
    /// own FormCreate starts after it.
    void FormCreate();
    virtual void FormShow();
    void FormDestroy();
    /// Enter: the next control in tab order, or the next column of a data grid; a multi-line text
    /// keeps it. Returns true when the key is swallowed.
    bool FormKeyPress(QKeyEvent* event);

    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::F_Single_Form5> m_singleUi;
};
