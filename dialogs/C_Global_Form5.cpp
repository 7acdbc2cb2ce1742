#include "C_Global_Form5.h"

#include <QHBoxLayout>

#include "ui_C_Global_Form5.h"

TF_Global_Form5::TF_Global_Form5(QWidget* parent)
    : QDialog(parent), m_globalUi(std::make_unique<Ui::F_Global_Form5>()) {
    m_globalUi->setupUi(this);
}

TF_Global_Form5::~TF_Global_Form5() = default;

QFrame* TF_Global_Form5::toolBar() const { return m_globalUi->ToolBar1; }

void TF_Global_Form5::addToToolBar(QWidget* control) {
    // The last item is the stretch that keeps the controls at the left.
    QHBoxLayout* layout = m_globalUi->ToolBar1Layout;
    layout->insertWidget(layout->count() - 1, control);
}

QWidget* TF_Global_Form5::clientArea() const { return m_globalUi->ClientArea; }
