/*
 * Checks the keyboard behaviour that TF_Single_Form5 gives to windows derived from it. Enter moves
 * the focus to the next field, except in a memo, where it stays a line break, and in a grid, where
 * it steps through the columns; Esc and the Sair button close the window. FormaTeste supplies one
 * widget of each kind in a fixed tab order, and the fixture shows a new one before each test,
 * since focus and shortcuts need an active window.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "WidgetTestSupport.h"
#include "dialogs/C_Form5.h"

namespace {

// A single-purpose window as descendants build one: text field, memo, grid, second text field.
class FormaTeste : public TF_Single_Form5 {
public:
    FormaTeste() {
        setWindowTitle(QStringLiteral("Teste"));
        // The layout comes from the base class, which must have set one on clientArea() by the
        // time this constructor runs.
        auto* layout = clientArea()->layout();
        edtPrimeiro = new QLineEdit(clientArea());
        edtPrimeiro->setObjectName(QStringLiteral("edtPrimeiro"));
        mmNota = new QPlainTextEdit(clientArea());
        grade = new QTableView(clientArea());
        // Parented to the grid because setModel() does not take ownership; the model is deleted
        // along with its view.
        modelo = new QStandardItemModel(3, 3, grade);
        grade->setModel(modelo);
        edtUltimo = new QLineEdit(clientArea());
        // The casts give all the list's elements one type, without which the range-for could not
        // deduce it.
        for (QWidget* w : {static_cast<QWidget*>(edtPrimeiro), static_cast<QWidget*>(mmNota),
                           static_cast<QWidget*>(grade), static_cast<QWidget*>(edtUltimo)})
            layout->addWidget(w);
        // Chained in pairs, these calls fix the order the Enter cases expect: first field, memo,
        // grid, last field, then round to the first.
        setTabOrder(edtPrimeiro, mmNota);
        setTabOrder(mmNota, grade);
        setTabOrder(grade, edtUltimo);
    }
    QLineEdit* edtPrimeiro;
    QPlainTextEdit* mmNota;
    QTableView* grade;
    QStandardItemModel* modelo;
    QLineEdit* edtUltimo;
};

class SingleForm5Test : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(widgettest::showActive(form)); }
    FormaTeste form;
};

TEST_F(SingleForm5Test, EnterMovesBetweenFieldsButNotOutOfMemoOrGrid) {
    struct Case {
        const char* name;
        std::function<QWidget*(FormaTeste&)> start;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::function<QWidget*(FormaTeste&)> focusAfter;
    };
    // The widgets are given as functions of the form, so a row can name its start and its target
    // without holding pointers.
    const Case cases[] = {
        {"text field: next field", [](FormaTeste& f) { return f.edtPrimeiro; }, Qt::Key_Return, Qt::NoModifier,
         [](FormaTeste& f) { return f.mmNota; }},
        {"keypad Enter too", [](FormaTeste& f) { return f.edtPrimeiro; }, Qt::Key_Enter, Qt::KeypadModifier,
         [](FormaTeste& f) { return f.mmNota; }},
        {"last field wraps to the first", [](FormaTeste& f) { return f.edtUltimo; }, Qt::Key_Return,
         Qt::NoModifier, [](FormaTeste& f) { return f.edtPrimeiro; }},
        {"Ctrl+Enter is no Enter", [](FormaTeste& f) { return f.edtPrimeiro; }, Qt::Key_Return,
         Qt::ControlModifier, [](FormaTeste& f) { return f.edtPrimeiro; }},
        {"other keys pass", [](FormaTeste& f) { return f.edtPrimeiro; }, Qt::Key_A, Qt::NoModifier,
         [](FormaTeste& f) { return f.edtPrimeiro; }},
        {"memo keeps Enter", [](FormaTeste& f) { return f.mmNota; }, Qt::Key_Return, Qt::NoModifier,
         [](FormaTeste& f) { return f.mmNota; }},
        {"grid keeps the focus", [](FormaTeste& f) { return f.grade; }, Qt::Key_Return, Qt::NoModifier,
         [](FormaTeste& f) { return f.grade; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Contents are reset for each case, because an earlier one may have typed into them. The
        // cursor goes to the end so that Enter in the memo gives "linha" plus a line break and not
        // a break before the word.
        form.edtPrimeiro->clear();
        form.mmNota->setPlainText(QStringLiteral("linha"));
        form.mmNota->moveCursor(QTextCursor::End);
        QWidget* start = c.start(form);
        start->setFocus();
        ASSERT_EQ(form.focusWidget(), start);
        QTest::keyClick(start, c.key, c.modifiers);
        EXPECT_EQ(form.focusWidget(), c.focusAfter(form));
        // Unchanged focus alone would also fit a memo that swallowed the key, so the line break
        // itself is checked.
        if (start == form.mmNota && c.key == Qt::Key_Return) {
            EXPECT_EQ(form.mmNota->toPlainText(), QStringLiteral("linha\n"));
        }
        if (c.key == Qt::Key_A) {
            EXPECT_EQ(form.edtPrimeiro->text(), QStringLiteral("a"));
        }
    }
}

TEST_F(SingleForm5Test, EnterInGridStepsThroughColumnsAndWrapsToTheFirst) {
    form.grade->setFocus();
    form.grade->setCurrentIndex(form.modelo->index(1, 0));
    // From column 0 of row 1, Enter goes to 1, then 2, then back to 0 and on to 1. The row stays
    // the same throughout: the end of a row does not lead into the next.
    const int expected[] = {1, 2, 0, 1};
    for (int column : expected) {
        QTest::keyClick(form.grade, Qt::Key_Return);
        EXPECT_EQ(form.grade->currentIndex().column(), column);
        EXPECT_EQ(form.grade->currentIndex().row(), 1);
    }
    // A hidden column is skipped.
    form.grade->setColumnHidden(2, true);
    // With column 2 hidden, column 1 is the last visible one, so Enter wraps straight to 0.
    form.grade->setCurrentIndex(form.modelo->index(1, 1));
    QTest::keyClick(form.grade, Qt::Key_Return);
    EXPECT_EQ(form.grade->currentIndex().column(), 0);
}

TEST_F(SingleForm5Test, EscClosesThroughTheSairMenuItem) {
    ASSERT_NE(form.PopupMenu3, nullptr);
    EXPECT_TRUE(form.PopupMenu3->actions().contains(form.Sair1));
    EXPECT_EQ(form.Sair1->shortcut(), QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(form.B_Sair->text(), QStringLiteral("&Sair"));
    EXPECT_EQ(form.B_Sair->toolTip(), QStringLiteral("Fechar a tela"));

    // Counting clicks shows that Esc closes the window by way of the button and does so exactly
    // once. The key is sent to a text field, so the shortcut must also work while a field has the
    // focus.
    QSignalSpy sair(form.B_Sair, &QToolButton::clicked);
    form.edtPrimeiro->setFocus();
    QTest::keyClick(form.edtPrimeiro, Qt::Key_Escape);
    EXPECT_EQ(sair.count(), 1);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(SingleForm5Test, SairButtonCloses) {
    form.B_Sair->click();
    EXPECT_FALSE(form.isVisible());
}

}  // namespace
