#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class F_Global_Form5;
}

class QFrame;

/// Base window with a white tool band across the top; descendants put their tool buttons on
/// ToolBar1 and their controls in the area below it.
class TF_Global_Form5 : public QDialog {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget* parent = nullptr);
    ~TF_Global_Form5() override;

protected:
    QFrame* toolBar() const;
    /// Adds a control at the right end of the tool band's controls.
    void addToToolBar(QWidget* control);
    /// The area under the tool band; its layout is a vertical box without margins.
    QWidget* clientArea() const;

private:
    std::unique_ptr<Ui::F_Global_Form5> m_globalUi;
};
