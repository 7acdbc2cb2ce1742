/*
 * Drives the report preview window TF_Preview with simulated keys and clicks and checks the page,
 * zoom, focus and status text that result. The fixture gives the viewer a report of several pages,
 * shows the window, which renders it, and keeps the page count in `last` for the tests to compare
 * with. Many checks end on the focus, which should stay in or come back to the page field
 * NumEdit1. The last test does without the fixture and goes through Execute(), once with a
 * substitute modal runner and once with none.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include "MessageRecorder.h"
#include "ReportTestSupport.h"
#include "WidgetTestSupport.h"
#include "dialogs/ExibicaoModal.h"
#include "dialogs/ImpressaoRelatorio.h"
#include "dialogs/ReportViewer.h"
#include "dialogs/U_Preview.h"
#include "platform/report/TableReport.h"

namespace {

// The 290 rows have to fill at least five pages, because the tests visit pages up to 4 and also
// tell `last` and `last - 1` apart from the first ones. The title is used again as the message
// text expected in the last test.
report::TableReport severalPages() {
    report::TableReport r;
    r.header().title = QStringLiteral("Prévia");
    r.setColumns({report::Column{QStringLiteral("Linha"), 40, Qt::AlignLeft, false}});
    QList<report::TableReport::Row> rows;
    for (int i = 0; i < 290; ++i) rows.append({QStringLiteral("linha %1").arg(i + 1)});
    r.setRows(rows);
    return r;
}

// Each test gets its own report and window. The report is declared before the preview because
// members are destroyed in reverse order: the viewer keeps a pointer to the report, which must
// outlive the window.
class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        preview.resize(800, 600);
        // The report is set before the window is shown, since showing it is what renders the
        // pages. If an ASSERT fails in here, googletest skips the test body, so no test runs
        // without the focus in the page field or with too few pages.
        preview.ppViewer1->setReport(&relatorio);
        ASSERT_TRUE(widgettest::showActive(preview));
        ASSERT_EQ(preview.focusWidget(), preview.NumEdit1);
        ASSERT_GE(viewer().pageCount(), 5);
        last = viewer().pageCount();
    }
    void TearDown() override { preview.close(); }

    ReportViewer& viewer() { return *preview.ppViewer1; }
    QScrollBar& vertical() { return *viewer().verticalScrollBar(); }
    // Sends the key to the page field itself, whichever widget has the focus at the time.
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(preview.NumEdit1, k, m); }

    report::TableReport relatorio = severalPages();
    TF_Preview preview;
    int last = 0;
};

// generations() is the measure here: 1 after opening, still 1 after the focus has gone to the zoom
// list and back, and 2 once the window has been hidden and shown.
TEST_F(PreviewTest, OpeningRendersOnceAndRefocusingDoesNotRenderAgain) {
    EXPECT_TRUE(preview.Executed);
    EXPECT_EQ(viewer().generations(), 1);
    EXPECT_EQ(viewer().absolutePageNo(), 1);
    EXPECT_EQ(preview.NumEdit1->value(), 1);
    EXPECT_EQ(preview.L_Status->text(), QStringLiteral("Página 1 de %1").arg(last));
    EXPECT_EQ(preview.AdrockComboBox1->currentText(), QStringLiteral("Largura da Página"));
    EXPECT_TRUE(preview.grab().save(reporttest::artifactPath(QStringLiteral("preview-window.png"))));

    QTest::keyClick(preview.NumEdit1, Qt::Key_Tab);
    EXPECT_EQ(preview.focusWidget(), preview.AdrockComboBox1);
    // Qt delivers Shift+Tab as Key_Backtab, so this is the key that walks the focus backwards.
    QTest::keyClick(preview.AdrockComboBox1, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(preview.focusWidget(), preview.NumEdit1);
    EXPECT_EQ(viewer().generations(), 1);

    // Shown again, the window generates the report again.
    preview.hide();
    ASSERT_TRUE(widgettest::showActive(preview));
    EXPECT_EQ(viewer().generations(), 2);
}

TEST_F(PreviewTest, ZoomListShowsItsTextsWhole) {
    QComboBox& zoom = *preview.AdrockComboBox1;
    const QFontMetrics fm(zoom.font());
    int maisLargo = 0;
    // Measured in the box's own font, because the string with the most characters need not be the
    // widest in pixels.
    for (int i = 0; i < zoom.count(); ++i) maisLargo = qMax(maisLargo, fm.horizontalAdvance(zoom.itemText(i)));
    // The box holds its longest item ("Largura da Página") besides its arrow.
    EXPECT_GE(zoom.width(), zoom.sizeHint().width());
    EXPECT_GT(zoom.width(), maisLargo);
}

TEST_F(PreviewTest, TypedPageAndEnterGoThereKeepingTheFocus) {
    // Selects the old number first, so that the 3 replaces the 1 in the field instead of being
    // added to it.
    QTest::keyClick(preview.NumEdit1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(preview.NumEdit1, QStringLiteral("3"));
    key(Qt::Key_Return);
    EXPECT_EQ(viewer().absolutePageNo(), 3);
    EXPECT_EQ(preview.focusWidget(), preview.NumEdit1);
    EXPECT_EQ(preview.L_Status->text(), QStringLiteral("Página 3 de %1").arg(last));

    // Beyond the last page: the last page, and the field says so.
    preview.NumEdit1->setValue(99);
    // The main Enter key is Key_Return and the keypad one is Key_Enter; both must work, so each is
    // used once in this test.
    key(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(viewer().absolutePageNo(), last);
    EXPECT_EQ(preview.NumEdit1->value(), last);
}

TEST_F(PreviewTest, PageKeysFollowTheTable) {
    // Positions in the table are multiples of the scroll bar's own step. The page must have more
    // than ten steps of travel, or PageDown from the top would stop at the bottom instead of at 10
    // * step.
    const int step = vertical().singleStep();
    ASSERT_GT(vertical().maximum(), 10 * step) << "the page must be taller than the window";
    const int bottom = vertical().maximum();

    struct Case {
        const char* name;
        int page;
        int position;  // -1: the bottom
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int pageAfter;
        int positionAfter;  // -1: the bottom
    };
    // PageUp and PageDown move ten steps within a page, so 10 * step + 5 goes back to 5, and they
    // change page only from its edge: down from the bottom of page 2 gives the top of page 3, and
    // up from there gives the bottom of page 2. Ctrl+Home changes the page but leaves the scroll
    // position at `step`, while plain Home does the reverse.
    const Case cases[] = {
        {"Down", 2, 0, Qt::Key_Down, Qt::NoModifier, 2, step},
        {"Up", 2, 3 * step, Qt::Key_Up, Qt::NoModifier, 2, 2 * step},
        {"PageDown inside the page", 2, 0, Qt::Key_PageDown, Qt::NoModifier, 2, 10 * step},
        {"PageDown at the bottom of page 2", 2, -1, Qt::Key_PageDown, Qt::NoModifier, 3, 0},
        {"PageUp at the top of page 3", 3, 0, Qt::Key_PageUp, Qt::NoModifier, 2, -1},
        {"PageUp inside the page", 3, 10 * step + 5, Qt::Key_PageUp, Qt::NoModifier, 3, 5},
        {"Ctrl+Home", 4, step, Qt::Key_Home, Qt::ControlModifier, 1, step},
        {"Ctrl+Shift+Home is Home", 4, -1, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier, 4, 0},
        {"Home", 4, -1, Qt::Key_Home, Qt::NoModifier, 4, 0},
        {"Ctrl+End", 2, 0, Qt::Key_End, Qt::ControlModifier, last, 0},
        {"End", 2, 0, Qt::Key_End, Qt::NoModifier, 2, -1},
        {"other keys do nothing", 2, step, Qt::Key_F5, Qt::NoModifier, 2, step},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        viewer().gotoPage(c.page);
        // Set after gotoPage(), so that the starting position holds whatever the page change does
        // to the scroll bar.
        vertical().setValue(c.position < 0 ? bottom : c.position);
        key(c.key, c.modifiers);
        EXPECT_EQ(viewer().absolutePageNo(), c.pageAfter);
        EXPECT_EQ(preview.NumEdit1->value(), c.pageAfter);
        EXPECT_EQ(vertical().value(), c.positionAfter < 0 ? bottom : c.positionAfter);
        EXPECT_EQ(preview.focusWidget(), preview.NumEdit1);
    }
}

TEST_F(PreviewTest, LeftAndRightScrollSideways) {
    // At 150% the page is wider than the window. Without that the horizontal bar would have no
    // range, and Right could not move it.
    preview.AdrockComboBox1->setCurrentText(QStringLiteral("150%"));
    QScrollBar& horizontal = *viewer().horizontalScrollBar();
    ASSERT_GT(horizontal.maximum(), 2 * horizontal.singleStep());
    horizontal.setValue(0);
    key(Qt::Key_Right);
    EXPECT_EQ(horizontal.value(), horizontal.singleStep());
    key(Qt::Key_Left);
    EXPECT_EQ(horizontal.value(), 0);
}

TEST_F(PreviewTest, PageButtonsMoveThroughThePages) {
    struct Case {
        QToolButton* button;
        int pageAfter;
    };
    // The rows build on each other, as each click starts from the page the previous one left. With
    // five pages the sequence is 5, 4, 1, 1, 2; the second 1 shows that going back from the first
    // page stays there.
    const Case cases[] = {{preview.SpeedButton6, last}, {preview.SpeedButton4, last - 1}, {preview.SpeedButton3, 1},
                          {preview.SpeedButton4, 1}, {preview.SpeedButton5, 2}};
    for (const Case& c : cases) {
        c.button->click();
        EXPECT_EQ(viewer().absolutePageNo(), c.pageAfter) << c.button->toolTip().toStdString();
        EXPECT_EQ(preview.NumEdit1->value(), c.pageAfter);
    }
}

TEST_F(PreviewTest, ZoomListItemsSetTheViewerAndReturnTheFocus) {
    const QStringList expectedItems{"Largura da Página", "Página Inteira", "Tamanho Normal", "10%", "25%",
                                    "50%", "75%", "100%", "150%"};
    QStringList items;
    for (int i = 0; i < preview.AdrockComboBox1->count(); ++i) items << preview.AdrockComboBox1->itemText(i);
    EXPECT_EQ(items, expectedItems);

    struct Case {
        QString item;
        ReportViewer::ZoomMode mode;
        double factor;  // 0: depends on the window
    };
    using M = ReportViewer::ZoomMode;
    // The opening item, page width, comes last, so every row really changes the selection, and the
    // loop ends in the mode that the comparison below measures. "Tamanho Normal" and "100%" are
    // separate items with the same factor, 1.0.
    const Case cases[] = {{"Página Inteira", M::WholePage, 0}, {"Tamanho Normal", M::Percentage, 1.0},
                          {"10%", M::Percentage, 0.10},        {"25%", M::Percentage, 0.25},
                          {"50%", M::Percentage, 0.50},        {"75%", M::Percentage, 0.75},
                          {"100%", M::Percentage, 1.0},        {"150%", M::Percentage, 1.5},
                          {"Largura da Página", M::PageWidth, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item.toStdString());
        // Moves the focus away first; otherwise the check that it returns to the page field would
        // pass without anything having happened.
        preview.AdrockComboBox1->setFocus();
        preview.AdrockComboBox1->setCurrentText(c.item);
        EXPECT_EQ(viewer().zoomMode(), c.mode);
        if (c.factor > 0) {
            EXPECT_DOUBLE_EQ(viewer().zoomFactor(), c.factor);
        }
        EXPECT_EQ(preview.focusWidget(), preview.NumEdit1);
    }

    // Page width fills the viewer's width less the grey space; the whole page fits both ways.
    const int room = viewer().viewport()->width() - 2 * viewer().deadSpace();
    const double pageWidth = viewer().zoomFactor();
    preview.AdrockComboBox1->setCurrentText(QStringLiteral("Página Inteira"));
    EXPECT_LT(viewer().zoomFactor(), pageWidth);
    EXPECT_EQ(viewer().verticalScrollBar()->maximum(), 0);
    EXPECT_GT(room, 0);
}

TEST_F(PreviewTest, MenuShortcutsAndButtonsPrintMoveFocusAndClose) {
    int printed = 0;
    // Replaces real printing with a counter. Comparing addresses proves that the previewed report
    // itself is printed and not a copy. Ctrl+P and the button each call it once, hence 2.
    dialogs::setReportPrinter([&](report::TableReport& r, QWidget*) {
        EXPECT_EQ(&r, &relatorio);
        ++printed;
        return true;
    });
    QTest::keyClick(preview.NumEdit1, Qt::Key_P, Qt::ControlModifier);
    preview.B_Imprime->click();
    // The function refers to the local `printed`, so it has to be replaced before this test ends.
    dialogs::setReportPrinter({});
    EXPECT_EQ(printed, 2);

    QTest::keyClick(preview.NumEdit1, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(preview.focusWidget(), preview.AdrockComboBox1);
    QTest::keyClick(preview.AdrockComboBox1, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(preview.focusWidget(), preview.NumEdit1);

    QTest::keyClick(preview.NumEdit1, Qt::Key_Escape);
    EXPECT_FALSE(preview.isVisible());
}

TEST(PreviewExecute, ShowsModallyAndReturnsWhenClosed) {
    report::TableReport r = severalPages();
    int runs = 0;
    // Takes the place of the dialog's modal loop, which would otherwise wait for a user. The
    // checks sit inside it because Execute() has by then prepared the window, and the runner must
    // show and close it itself.
    dialogs::setModalRunner([&](QDialog& d) {
        ++runs;
        auto& p = dynamic_cast<TF_Preview&>(d);
        EXPECT_TRUE(p.windowState() & Qt::WindowMaximized);
        EXPECT_TRUE(widgettest::showActive(p));
        EXPECT_EQ(p.ppViewer1->report(), &r);
        EXPECT_EQ(p.ppViewer1->pageCount(), r.pageCount());
        EXPECT_GE(r.pageCount(), 5);
        p.B_Sair->click();
        EXPECT_FALSE(p.isVisible());
        return p.result();
    });
    TF_Preview preview;
    preview.Execute(r);
    dialogs::setModalRunner({});
    EXPECT_EQ(runs, 1);

    // Without real windows nothing waits for an operator: the sink hears of it instead.
    MessageRecorder::instance().clear();
    TF_Preview other;
    other.Execute(r);
    // An ASSERT, because front() on an empty list would be undefined behaviour.
    ASSERT_EQ(MessageRecorder::instance().messages().size(), 1u);
    EXPECT_EQ(MessageRecorder::instance().messages().front().caption, QStringLiteral("Visualização"));
    EXPECT_EQ(MessageRecorder::instance().messages().front().text, QStringLiteral("Prévia"));
}

}  // namespace
