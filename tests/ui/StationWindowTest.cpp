// The station window on the offscreen platform against a real plant database: its states, the
// coloured grid, the reading thread's lifecycle and the server-clock check.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "DbTest.h"
#include "Esperar.h"
#include "MessageRecorder.h"
#include "PlantBuilder.h"
#include "PseudoTerminal.h"
#include "station/U_ProducaoAutomatizada.h"
#include "ui_TF_ProducaoAutomatizada.h"

namespace {

// Reads the colour the start panel is painted with, which the tests use as the window's state:
// green (0, 128, 0) when ready, red (204, 0, 0) while running, grey (128, 128, 128) when it cannot
// start.
QColor corPainel(TF_ProducaoAutomatizada& j) {
    return j.componentes().pnInicio->palette().color(QPalette::Window);
}

// Seeds the plant once for the whole suite but opens a new window for each test. The rows seeded
// here are therefore shared: a test that adds or changes records must undo it, or the exact id
// lists and row counts expected by the tests after it no longer hold.
class StationWindowTest : public DbTest {
protected:
    static void SetUpTestSuite() {
        DbTest::SetUpTestSuite();
        PlantBuilder b(plant());
        b.empresa({});
        b.parametros({});
        b.linha({.id = 1, .descricao = "Linha 01 - Desossa"});
        b.linha({.id = 2, .descricao = "Linha 02 - Aplipack", .fornecedor = "Aplipack"});
        b.linha({.id = 3, .descricao = "Linha 03 - de outro usuário", .usuario = "OUTRO"});
        b.produto({});
        b.preEtiqueta({.id = 1000000001});
        b.preEtiqueta({.id = 1000000002});
        // Records of yesterday and today on both lines.
        plant().exec(
            "insert into korva_pcp.producao_automatica (id_producao_automatica, id_linha_producao, id_pre_etiqueta, "
            "data_criacao, mensagem_erro) values "
            "(1, 1, 1000000001, korva.sysdate() - interval '1 day', 'Gerado Lote Entrada'),"
            "(2, 1, 1000000001, korva.sysdate() - interval '3 minutes', 'Gerado Lote Entrada'),"
            "(3, 1, 1000000002, korva.sysdate() - interval '2 minutes', "
            "'ERROR_0005: Código com etiqueta de caixa gerada (Caixa já utilizada)'),"
            "(4, 2, null, korva.sysdate() - interval '1 minutes', "
            "'ERROR_0014: Linha de produção não está ativa ou não pertence a linha automática'),"
            "(5, 1, 0, korva.sysdate(), 'ERROR_0001: Não leitura de pré-etiqueta na balança')");
    }

    // The station's row and the ClientName variable have to be in place before the window is
    // created, since the window takes its station name from there. The recorder is emptied too, so
    // that a test sees only its own messages.
    void SetUp() override {
        // The workstation's reader and scale are pseudo-terminals of this test.
        plant().exec(
            QStringLiteral("delete from korva_pcp.parametro_balanca_item; delete from korva_pcp.parametro_balanca"));
        // The pseudo-terminals are members of the fixture, so each test has its own pair of paths
        // and the station row is written again with them.
        PlantBuilder(plant()).estacao({.portaLeitor = leitor.caminho(), .portaBalanca = balanca.caminho()});
        qputenv("ClientName", "ESTACAO01");
        MessageRecorder::instance().clear();
        janela = std::make_unique<TF_ProducaoAutomatizada>();
        janela->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(janela.get()));
    }

    // Takes things down in dependency order: the reading thread is stopped and waited for, then
    // the window goes, then deletions still queued are carried out, as no event loop runs here to
    // do it. The terminals are members and outlive all of this. The window is still null if SetUp
    // ended before creating it.
    void TearDown() override {
        if (janela) janela->PararEAguardar(10000);
        janela.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qunsetenv("ClientName");
        plant().deslocarRelogio(QString());
    }

    Ui::TF_ProducaoAutomatizada& ui() { return janela->componentes(); }

    // Selects by line id and not by position; id 0 is the TODAS entry. It relies on the combo box
    // listing the lines in the order of linhas(), and leaves the selection as it was when no id
    // matches. The grid follows only at the next refresh.
    void escolherLinha(double id) {
        for (int i = 0; i < janela->linhas().size(); ++i) {
            if (janela->linhas()[i].value("id_linha_producao").toDouble() == id)
                ui().DBLookupComboBox1->setCurrentIndex(i);
        }
    }

    // Declared before the window, so that by C++ order of destruction both terminals outlast it
    // even if TearDown has not released it.
    PseudoTerminal leitor;
    PseudoTerminal balanca;
    std::unique_ptr<TF_ProducaoAutomatizada> janela;
};

TEST_F(StationWindowTest, ShowsTheLinesOfTheUserAndIsReady) {
    QStringList nomes;
    for (const auto& l : janela->linhas()) nomes.append(l.value("descricao").toString());
    EXPECT_EQ(nomes, (QStringList{"Linha 01 - Desossa", "Linha 02 - Aplipack", "TODAS"}));
    EXPECT_EQ(janela->windowTitle(), QStringLiteral("Produção Automática - Conexão Balança/Leitor Serial"));
    EXPECT_EQ(ui().edtestacao->text(), QStringLiteral("ESTACAO01"));
    EXPECT_EQ(ui().cxDateEdit1->date(), QDate::currentDate());
    EXPECT_EQ(ui().edtprogresso->text(), QStringLiteral("Aguardando iniciar o processo..."));
    EXPECT_EQ(ui().btnInicio->text(), QStringLiteral("Iniciar"));
    EXPECT_TRUE(ui().pnInicio->isEnabled());
    EXPECT_EQ(corPainel(*janela), QColor(0, 128, 0));
    EXPECT_FALSE(janela->TimerThread().isActive());
    // In milliseconds, 25 minutes: the period after which a running station replaces its reading
    // thread. The timer is set from the beginning but runs only while the station does.
    EXPECT_EQ(janela->TimerThread().interval(), 1500000);
    EXPECT_FALSE(ui().pnlLog->isVisible());
}

TEST_F(StationWindowTest, CaptionNamesTheAsuanLine) {
    // The caption follows the first line of the list when the window is shown.
    plant().exec(
        "update korva_pcp.linha_producao set fornecedor_esteira_automat = 'Asuan' where id_linha_producao = 1");
    // The window is already on screen, so FormShow is called directly to make it work out the
    // caption again from the changed row.
    janela->FormShow();
    EXPECT_EQ(janela->windowTitle(), QStringLiteral("Produção Automática - Asuan"));
    // Moves the shared row off Asuan, which both checks the way back to the serial caption and
    // keeps the change from reaching later tests.
    plant().exec(
        "update korva_pcp.linha_producao set fornecedor_esteira_automat = 'Serial' where id_linha_producao = 1");
    janela->FormShow();
    EXPECT_EQ(janela->windowTitle(), QStringLiteral("Produção Automática - Conexão Balança/Leitor Serial"));
}

TEST_F(StationWindowTest, EscDoesNothingAndClosingARunningStationIsExplained) {
    QTest::keyClick(janela.get(), Qt::Key_Escape);
    EXPECT_TRUE(janela->isVisible());
    janela->btnInicioClick();
    ASSERT_EQ(ui().btnInicio->text(), QStringLiteral("Parar"));
    QTest::keyClick(janela.get(), Qt::Key_Escape);
    janela->close();
    EXPECT_TRUE(janela->isVisible());
    // One message for three attempts: Esc on the stopped window, Esc on the running one and
    // close(). Only the last may speak, so the list must hold exactly one text.
    EXPECT_EQ(MessageRecorder::instance().texts(), QStringList{"Pare a estação antes de fechar."});
}

TEST_F(StationWindowTest, PreLabelsAreReadableAndRowsFollowTheWidth) {
    // Number 90 puts this record in the first row, above 5, 3 and 2, and its message is long
    // enough to wrap at a width of 700.
    plant().exec(
        "insert into korva_pcp.producao_automatica (id_producao_automatica, id_linha_producao, id_pre_etiqueta, "
        "data_criacao, mensagem_erro) values (90, 1, 1030000001, korva.sysdate(), "
        "'ERROR_0014: Linha de produção não está ativa ou não pertence a linha automática')");
    escolherLinha(1);
    janela->showNormal();
    janela->resize(700, 500);
    janela->btnatualizarClick();
    QTableView& grade = *ui().cxGrid1;
    // The new size reaches the grid through events, so the viewport's width is waited for before
    // anything is measured.
    ASSERT_TRUE(esperar([&] { return grade.viewport()->width() < 700; }));
    // The pre-label, the box number and the time are never cut short.
    for (const int c : {TModeloGradeProducao::Registro, TModeloGradeProducao::Serial, TModeloGradeProducao::Numero}) {
        // QTableView declares sizeHintForColumn protected while its base class has it public; the
        // cast makes the call possible and still runs the table's own override.
        EXPECT_GE(grade.columnWidth(c), static_cast<QAbstractItemView&>(grade).sizeHintForColumn(c)) << c;
        EXPECT_GT(grade.columnWidth(c), grade.fontMetrics().horizontalAdvance("1030000001")) << c;
    }
    // A long message wraps on a narrow grid and takes one line again on a wide one.
    const int estreita = grade.rowHeight(0);
    janela->resize(2400, 500);
    ASSERT_TRUE(esperar([&] { return grade.viewport()->width() > 2000; }));
    // The condition never holds, so this just lets 100 ms of events pass for the row heights to
    // follow the new width.
    esperar([] { return false; }, 100);
    EXPECT_LT(grade.rowHeight(0), estreita);
    // The last row is record 2 with its short message, so equal heights mean the long message is
    // back on one line.
    EXPECT_EQ(grade.rowHeight(0), grade.rowHeight(grade.model()->rowCount() - 1));
    plant().exec("delete from korva_pcp.producao_automatica where id_producao_automatica = 90");
}

TEST_F(StationWindowTest, NotReadyWithoutStationNameAndF10DoesNothing) {
    ui().edtestacao->clear();
    // The button's state is worked out again explicitly after the name is cleared; without a
    // station name the panel is disabled and F10, otherwise the same as the button, must not
    // create a thread.
    janela->AtualizarBotaoInicio();
    EXPECT_FALSE(ui().pnInicio->isEnabled());
    EXPECT_EQ(corPainel(*janela), QColor(128, 128, 128));
    QTest::keyClick(janela.get(), Qt::Key_F10);
    EXPECT_EQ(ui().btnInicio->text(), QStringLiteral("Iniciar"));
    EXPECT_EQ(janela->threadAtual(), nullptr);
}

TEST_F(StationWindowTest, StartAndStopSwitchTheWindowAndTheThread) {
    QTest::mouseClick(ui().btnInicio, Qt::LeftButton);
    EXPECT_EQ(ui().btnInicio->text(), QStringLiteral("Parar"));
    EXPECT_EQ(corPainel(*janela), QColor(204, 0, 0));
    EXPECT_TRUE(janela->TimerThread().isActive());
    EXPECT_FALSE(ui().DBLookupComboBox1->isEnabled());
    EXPECT_FALSE(ui().cxDateEdit1->isEnabled());
    // A QPointer turns null when its object is deleted. That is how this test and those below
    // learn that a thread has ended and freed itself, without touching a dead pointer.
    QPointer<TThreadLeitura> thread = janela->threadAtual();
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(esperar([&] { return ui().edtprogresso->text() == u"ERP Disponível - Aguardando..."; }));
    EXPECT_EQ(ui().edtprogresso->palette().color(QPalette::Text), QColor(Qt::black));

    // Closing is refused while the line runs.
    janela->close();
    EXPECT_TRUE(janela->isVisible());

    // F10 acts as the button does, so on a running station it stops the line. The window switches
    // at once, while the thread's own end is waited for below.
    QTest::keyClick(janela.get(), Qt::Key_F10);
    EXPECT_EQ(ui().btnInicio->text(), QStringLiteral("Iniciar"));
    EXPECT_EQ(corPainel(*janela), QColor(0, 128, 0));
    EXPECT_FALSE(janela->TimerThread().isActive());
    EXPECT_TRUE(ui().DBLookupComboBox1->isEnabled());
    ASSERT_TRUE(esperar([&] { return thread.isNull(); })) << "the thread did not end and free itself";
    EXPECT_EQ(ui().edtprogresso->text(), QStringLiteral("Parado"));
    EXPECT_EQ(ui().edtprogresso->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_EQ(janela->threadAtual(), nullptr);
}

TEST_F(StationWindowTest, StartControlsAreInertWhileTheLineConnects) {
    // The Aplipack line's server cannot be reached: its start waits for the link, serving events.
    escolherLinha(2);
    bool tentou = false;
    // Fires while the click below is still inside its handler, which is waiting for the link. A
    // second click, F10 and close() all arrive in that wait, and none may stop the station, start
    // it twice or close the window.
    QTimer::singleShot(150, janela.get(), [&] {
        tentou = true;
        QTest::mouseClick(ui().btnInicio, Qt::LeftButton);
        QTest::keyClick(janela.get(), Qt::Key_F10);
        janela->close();
    });
    QTest::mouseClick(ui().btnInicio, Qt::LeftButton);
    // Checked straight after the click returns: true only if the start was really serving events
    // when the timer fired. Otherwise the test would pass without having tried anything.
    EXPECT_TRUE(tentou);
    EXPECT_TRUE(janela->isVisible());
    EXPECT_EQ(ui().btnInicio->text(), QStringLiteral("Parar"));
    QPointer<TThreadLeitura> thread = janela->threadAtual();
    ASSERT_TRUE(esperar([&] { return thread && thread->isRunning(); }));
    // Gives a thread wrongly started by the second click or by F10 time to show up before the
    // living ones are counted.
    esperar([] { return false; }, 300);
    EXPECT_EQ(TThreadLeitura::Vivas(), 1);
}

TEST_F(StationWindowTest, RenewalReplacesTheThread) {
    janela->btnInicioClick();
    QPointer<TThreadLeitura> primeira = janela->threadAtual();
    ASSERT_TRUE(esperar([&] { return primeira && primeira->isRunning(); }));
    // Shortens the 25 minutes to 50 ms so that the renewal happens within the test.
    janela->TimerThread().setInterval(50);
    janela->TimerThread().start();
    ASSERT_TRUE(esperar([&] { return janela->threadAtual() != primeira.data(); }));
    // Put back as soon as the first renewal is seen; at 50 ms the second thread would itself be
    // replaced while it is being checked.
    janela->TimerThread().setInterval(1500000);
    janela->TimerThread().start();
    QPointer<TThreadLeitura> segunda = janela->threadAtual();
    ASSERT_NE(segunda, nullptr);
    EXPECT_TRUE(esperar([&] { return primeira.isNull(); }));
    EXPECT_TRUE(esperar([&] { return segunda && segunda->isRunning(); }));
    // The old thread's end leaves the running window as it is.
    EXPECT_EQ(ui().btnInicio->text(), QStringLiteral("Parar"));
    // "Parado" is what a thread's end writes on a station that stops. Here the first thread ended
    // after its successor had taken over, so the text must not appear.
    EXPECT_NE(ui().edtprogresso->text(), QStringLiteral("Parado"));
    EXPECT_TRUE(janela->TimerThread().isActive());
}

TEST_F(StationWindowTest, AThreadThatEndsByErrorLeavesTheWindowStopped) {
    janela->btnInicioClick();
    QPointer<TThreadLeitura> thread = janela->threadAtual();
    ASSERT_TRUE(esperar([&] { return thread && thread->isRunning(); }));
    // Sets the error flag by hand in the shared state before ending the thread, so the window
    // treats the end as a failure. No button is pressed: the return to "Iniciar" and the stopped
    // timer come from the thread's end alone.
    janela->estado()->vErroThread = true;
    thread->Terminate();
    ASSERT_TRUE(esperar([&] { return thread.isNull(); }));
    EXPECT_EQ(ui().btnInicio->text(), QStringLiteral("Iniciar"));
    EXPECT_EQ(ui().edtprogresso->text(), QStringLiteral("Parado"));
    EXPECT_FALSE(janela->TimerThread().isActive());
}

TEST_F(StationWindowTest, RestartOptionReArmsTheWindowWithoutALiveThread) {
    ui().cbReiniciaThread->setChecked(true);
    janela->btnInicioClick();
    QPointer<TThreadLeitura> thread = janela->threadAtual();
    ASSERT_TRUE(esperar([&] { return thread && thread->isRunning(); }));
    // Both flags are needed for this path: with vErroThread alone, as in the test above, the
    // window ends up stopped. With the restart flag too, and the option ticked, it stays on
    // "Parar" with its timer running.
    janela->estado()->vErroThread = true;
    janela->estado()->vReiniciaThread = true;
    thread->Terminate();
    ASSERT_TRUE(esperar([&] { return thread.isNull(); }));
    EXPECT_EQ(ui().btnInicio->text(), QStringLiteral("Parar"));
    EXPECT_TRUE(janela->TimerThread().isActive());
    // A stop now finds no live thread and only resets the window.
    janela->btnInicioClick();
    EXPECT_EQ(ui().btnInicio->text(), QStringLiteral("Iniciar"));
    EXPECT_EQ(janela->threadAtual(), nullptr);
}

TEST_F(StationWindowTest, GridShowsTheChosenDayNewestFirstColouredByCode) {
    escolherLinha(1);
    janela->btnatualizarClick();
    const auto& grade = janela->grade();
    QStringList ids;
    for (const auto& r : grade.registros()) ids.append(r.value("id_producao_automatica").toString());
    EXPECT_EQ(ids, (QStringList{"5", "3", "2"}));  // line 1, today, newest first

    // Reads the background of the message column. The colour follows the error code at the start
    // of the message, and a message without a code gives an invalid value, which leaves the cell
    // in its normal colour.
    const auto cor = [&](int linha) {
        return grade.data(grade.index(linha, TModeloGradeProducao::Mensagem), Qt::BackgroundRole);
    };
    EXPECT_EQ(cor(0).value<QColor>(), QColor(255, 117, 117));  // ERROR_0001, its pre-label unknown
    EXPECT_EQ(cor(1).value<QColor>(), QColor(255, 255, 128));  // ERROR_0005
    EXPECT_FALSE(cor(2).isValid());                            // "Gerado Lote Entrada"
    // Compares two columns of the same record, since the colour belongs to the row and not to the
    // message cell alone.
    EXPECT_EQ(grade.data(grade.index(1, TModeloGradeProducao::Registro), Qt::BackgroundRole),
              grade.data(grade.index(1, TModeloGradeProducao::Mensagem), Qt::BackgroundRole));
    // Row 2 is record 2, the one with pre-label 1000000001; the product comes from that pre-label.
    EXPECT_EQ(grade.data(grade.index(2, TModeloGradeProducao::Produto), Qt::DisplayRole).toString(), "101010");

    escolherLinha(0);  // TODAS
    janela->btnatualizarClick();
    EXPECT_EQ(grade.rowCount(), 4);
    EXPECT_EQ(grade.data(grade.index(1, TModeloGradeProducao::Mensagem), Qt::BackgroundRole).value<QColor>(),
              QColor(255, 117, 117));  // ERROR_0014

    ui().cxDateEdit1->setDate(QDate::currentDate().addDays(-1));
    janela->btnatualizarClick();
    // Yesterday has record 1 only, still with all lines chosen, so the date alone makes the
    // difference.
    ASSERT_EQ(grade.rowCount(), 1);
    EXPECT_EQ(grade.registros().first().value("id_producao_automatica").toInt(), 1);
}

// While it lives, the station's connection runs its prepared statements on the one plan the server
// keeps for any values, as it does once a statement has run a few times.
class PlanoGenerico {
public:
    // The setting lasts for the whole database session, so the destructor takes it back or every
    // later statement on that connection would be planned this way. Copying is deleted because the
    // end of a copy would reset the mode while the original still lives.
    PlanoGenerico() { executar(QStringLiteral("set plan_cache_mode = force_generic_plan")); }
    ~PlanoGenerico() { executar(QStringLiteral("reset plan_cache_mode")); }
    PlanoGenerico(const PlanoGenerico&) = delete;
    PlanoGenerico& operator=(const PlanoGenerico&) = delete;

private:
    // SET is not among the statements PostgreSQL's PREPARE accepts, so the query is sent
    // unprepared.
    static void executar(const QString& sql) {
        db::Query q;
        q.setPrepared(false);
        q.setSql(sql);
        q.execSql();
    }
};

// After a box the grid reads only the latest records and merges them: it ends as a full reading
// would, a record committed late under an older number included, and the operator's selection
// stays on its record.
TEST_F(StationWindowTest, AfterABoxTheGridMergesTheLatestRecordsAndKeepsTheSelection) {
    // The first refresh after choosing a line loads the day; the call further down, on a grid
    // already loaded, is the one that merges.
    escolherLinha(1);
    janela->btnatualizarClick();
    QTableView& tabela = *ui().cxGrid1;
    tabela.selectRow(1);  // record 3
    const auto ids = [this] {
        QStringList lista;
        for (const auto& r : janela->grade().registros()) lista.append(r.value("id_producao_automatica").toString());
        return lista;
    };
    ASSERT_EQ(ids(), (QStringList{"5", "3", "2"}));
    // After a line's first boxes the server runs the refresh on its one stored plan, made for any
    // values: the refresh below runs on that plan from the start.
    const PlanoGenerico plano;
    // Covers what a merge can meet: new records (8, 11), one with a lower number than another new
    // one (7), another line's (9), another day's (10), and a record already in the grid whose
    // message changes (5).
    plant().exec(
        "insert into korva_pcp.producao_automatica (id_producao_automatica, id_linha_producao, id_pre_etiqueta, "
        "data_criacao, mensagem_erro) values "
        "(8, 1, 1000000002, korva.sysdate(), 'Gerado Lote Entrada'),"
        "(9, 2, 1000000002, korva.sysdate(), 'Gerado Lote Entrada'),"
        "(7, 1, 1000000001, korva.sysdate(), 'ERROR_0008: Peso abaixo do permitido'),"
        "(10, 1, 1000000002, korva.sysdate() - interval '1 day', 'Gerado Lote Entrada'),"
        "(11, 1, null, korva.sysdate(), 'ERROR_0001: Não leitura de pré-etiqueta na balança');"
        "update korva_pcp.producao_automatica set mensagem_erro = 'ERROR_9992: Erro na impressão da etiqueta testeira' "
        "where id_producao_automatica = 5");
    janela->btnatualizarClick();
    // Not another line's record (9), nor one of another day numbered after the grid's (10).
    EXPECT_EQ(ids(), (QStringList{"11", "8", "7", "5", "3", "2"}));
    // Row 3 is record 5, already shown before the refresh: the merge must also update known
    // records, not only add those with higher numbers.
    EXPECT_EQ(janela->grade().registros()[3].value("mensagem").toString().left(10), "ERROR_9992");
    ASSERT_EQ(tabela.selectionModel()->selectedRows().size(), 1);
    // Record 3 was in row 1, and 11, 8 and 7 came in above it, so its row is now 1 + 3 = 4. A
    // selection kept by row number would sit on record 8.
    EXPECT_EQ(tabela.selectionModel()->selectedRows().first().row(), 4);  // still record 3

    // The button reads the whole day again: the same grid.
    const QStringList parcial = ids();
    // Goes through the button itself, unlike the direct call above, and so takes the full reading
    // that the merged result is compared with.
    ui().btnatualizar->click();
    EXPECT_EQ(ids(), parcial);
    plant().exec("delete from korva_pcp.producao_automatica where id_producao_automatica in (7, 8, 9, 10, 11)");
    // Record 5 belongs to the seeded data, so its message is restored for the tests that check its
    // colour.
    plant().exec(
        "update korva_pcp.producao_automatica set mensagem_erro = 'ERROR_0001: Não leitura de pré-etiqueta na balança' "
        "where id_producao_automatica = 5");
}

// Boxes faster than the eye: the first refresh after a box is at once, those that follow within
// the interval are gathered into one (done by a later box's end or, on a quiet line, by a timer),
// and nothing is lost. A refresh that finds nothing new
// leaves every row as it was (no repaint, no measuring).
TEST_F(StationWindowTest, RefreshesAfterFastBoxesAreGatheredAndLoseNothing) {
    escolherLinha(1);
    janela->btnatualizarClick();
    const auto ids = [this] {
        QStringList lista;
        for (const auto& r : janela->grade().registros()) lista.append(r.value("id_producao_automatica").toString());
        return lista;
    };
    ASSERT_EQ(ids(), (QStringList{"5", "3", "2"}));
    // The spies are attached after the first load, so they count only what the refreshes change.
    QSignalSpy alteradas(&janela->grade(), &QAbstractItemModel::dataChanged);
    QSignalSpy inseridas(&janela->grade(), &QAbstractItemModel::rowsInserted);
    // Nothing was written since the load, so no signal may come. This call also uses up the
    // immediate refresh, so the ones that follow fall within the interval and are put off.
    janela->AtualizarGradeAposCaixa();
    EXPECT_EQ(alteradas.count(), 0);
    EXPECT_EQ(inseridas.count(), 0);

    const auto inserir = [this](int id) {
        plant().exec(QStringLiteral("insert into korva_pcp.producao_automatica (id_producao_automatica, "
                                    "id_linha_producao, id_pre_etiqueta, data_criacao, mensagem_erro) values "
                                    "(%1, 1, 1000000002, korva.sysdate(), 'Gerado Lote Entrada')")
                         .arg(id));
    };
    inserir(8);
    janela->AtualizarGradeAposCaixa();
    inserir(9);
    janela->AtualizarGradeAposCaixa();
    // Serves events while it waits, which the timer needs in order to fire on a line where no
    // further box ends.
    EXPECT_TRUE(esperar([&] { return ids().first() == "9"; }, 2000));
    EXPECT_EQ(ids(), (QStringList{"9", "8", "5", "3", "2"}));
    // One insertion for each of records 8 and 9. A refresh that reset the model would show the
    // same list but emit no rowsInserted.
    EXPECT_EQ(inseridas.count(), 2);

    // A refresh put off is done by the next box that ends after the interval, at once: its drawing
    // falls between boxes, not into one.
    inserir(10);
    janela->AtualizarGradeAposCaixa();
    // Must outlast the gathering interval, and must block: waiting with events served would let
    // the timer do the refresh and prove nothing about the next box.
    QThread::msleep(250);  // no events served: the waiting timer has not fired
    inserir(11);
    janela->AtualizarGradeAposCaixa();
    // Checked without waiting, since the call above has to do the overdue refresh itself, bringing
    // in record 10 along with 11.
    EXPECT_EQ(ids(), (QStringList{"11", "10", "9", "8", "5", "3", "2"}));
    plant().exec("delete from korva_pcp.producao_automatica where id_producao_automatica in (8, 9, 10, 11)");
}

// A busy line's day is read a page at a time: the newest page at once, older ones as the grid is
// scrolled down to them, every record once and in order; a grid back at its top lets go of what
// piled up below and reads it again when scrolled.
TEST_F(StationWindowTest, ALongDayIsReadAPageAtATimeAndLosesNothing) {
    plant().exec(
        "insert into korva_pcp.producao_automatica (id_producao_automatica, id_linha_producao, id_pre_etiqueta, "
        "data_criacao, mensagem_erro) "
        "select 1000 + n, 1, null, korva.sysdate(), 'ERROR_0002: sem peso' from generate_series(1, 450) n");
    escolherLinha(1);
    janela->btnatualizarClick();
    // The window gives out its model as const, but fetchMore changes it; the test calls it in
    // place of the view, which does so when scrolled to the end.
    auto& grade = const_cast<TModeloGradeProducao&>(janela->grade());
    const int pagina = TModeloGradeProducao::kPagina;
    ASSERT_EQ(grade.rowCount(), pagina);
    EXPECT_EQ(grade.registros().first().value("id_producao_automatica").toInt(), 1450);
    ASSERT_TRUE(grade.canFetchMore({}));
    while (grade.canFetchMore({})) grade.fetchMore({});
    QList<int> ids;
    for (const auto& r : grade.registros()) ids.append(r.value("id_producao_automatica").toInt());
    QList<int> esperados;
    // Counts down from 1450 to 1001; the three seeded records follow as the oldest. Comparing the
    // whole list catches a record lost or repeated where two pages meet as well as a wrong order.
    for (int n = 1450; n > 1000; --n) esperados.append(n);
    esperados << 5 << 3 << 2;
    EXPECT_EQ(ids, esperados);

    // Scrolled down, nothing is let go; at the top, the rows beyond a page are.
    ui().cxGrid1->scrollToBottom();
    // With the grid at its bottom, the refresh must keep all 453 rows, or the operator would lose
    // the place being read.
    janela->btnatualizarClick();
    EXPECT_EQ(grade.rowCount(), 453);
    ui().cxGrid1->scrollToTop();
    janela->btnatualizarClick();
    // Back to one page, and canFetchMore must be true again: the rows let go are still to be had
    // by scrolling.
    EXPECT_EQ(grade.rowCount(), pagina);
    EXPECT_TRUE(grade.canFetchMore({}));
    plant().exec("delete from korva_pcp.producao_automatica where id_producao_automatica > 1000");
}

TEST_F(StationWindowTest, MonitorLinesAreStamped) {
    QTest::mouseClick(ui().cbMonitorar, Qt::LeftButton);
    EXPECT_TRUE(ui().pnlLog->isVisible());
    janela->btnInicioClick();
    ASSERT_TRUE(esperar([&] { return ui().mmMonitorar->toPlainText().contains("Inicio do Execute"); }));
    // The wait above ends as soon as the text appears, so the line looked at is the last one
    // written. The pattern wants day, month, four-digit year and time, then the message with its
    // trailing space.
    const QString linha = ui().mmMonitorar->toPlainText().split('\n').last();
    EXPECT_TRUE(
        QRegularExpression("^\\d{2}/\\d{2}/\\d{4} \\d{2}:\\d{2}:\\d{2}: Inicio do Execute $").match(linha).hasMatch())
        << linha.toStdString();
    QTest::mouseClick(ui().cbMonitorar, Qt::LeftButton);
    EXPECT_FALSE(ui().pnlLog->isVisible());
}

TEST_F(StationWindowTest, ScreenshotOfTheRunningStation) {
    escolherLinha(0);
    QTest::mouseClick(ui().cbMonitorar, Qt::LeftButton);
    janela->btnInicioClick();
    ASSERT_TRUE(esperar([&] { return ui().edtprogresso->text() == u"ERP Disponível - Aguardando..."; }));
    janela->resize(1137, 568);
    const QString pasta = QStringLiteral(KORVA_ARTIFACTS_DIR);
    // Creates missing parent folders as well and succeeds when the folder is already there, so the
    // save below does not depend on an earlier run.
    QDir().mkpath(pasta);
    const QImage imagem = janela->grab().toImage();
    EXPECT_TRUE(imagem.save(pasta + "/estacao.png"));
    // The window was asked for a width of 1137; the looser limit only makes sure the image is of a
    // full-sized window.
    EXPECT_GT(imagem.width(), 1000);
}

// Keeps no window of its own: these tests open it through AbrirProducaoAutomatizada and find it in
// F_ProducaoAutomatizada. The server clock is shared by the suite, so TearDown undoes the shift
// even when a test fails halfway.
class StationOpenTest : public DbTest {
protected:
    static void SetUpTestSuite() {
        DbTest::SetUpTestSuite();
        PlantBuilder b(plant());
        b.empresa({});
        b.parametros({});
        b.linha({});
    }
    void SetUp() override { MessageRecorder::instance().clear(); }
    void TearDown() override { deslocarRelogio(QString()); }

    static void deslocarRelogio(const QString& intervalo) { plant().deslocarRelogio(intervalo); }
};

TEST_F(StationOpenTest, ModalOpenChecksTheServerClock) {
    struct Case {
        QString deslocamento;
        bool abre;
    };
    // Differences in both directions: two hours either way still opens, three hours and one minute
    // either way is refused.
    for (const Case& c : {Case{"2 hours", true}, Case{"-2 hours", true}, Case{"3 hours 1 minute", false},
                          Case{"-3 hours -1 minute", false}}) {
        MessageRecorder::instance().clear();
        deslocarRelogio(c.deslocamento);
        bool abriu = false;
        // Queued before the modal call, which returns only once the window closes: the callback
        // runs inside that call's event loop, notes that the window is visible and closes it.
        QTimer::singleShot(0, [&] {
            if (F_ProducaoAutomatizada && F_ProducaoAutomatizada->isVisible()) {
                abriu = true;
                F_ProducaoAutomatizada->close();
            }
        });
        AbrirProducaoAutomatizada(true);
        // When the clock is refused no modal loop runs and the callback is still waiting. It has
        // to run now, finding no window, because it holds a reference to this round's abriu.
        QCoreApplication::processEvents();
        EXPECT_EQ(abriu, c.abre) << c.deslocamento.toStdString();
        EXPECT_TRUE(F_ProducaoAutomatizada.isNull());  // freed before returning
        const QStringList mensagens = MessageRecorder::instance().texts();
        if (c.abre) {
            EXPECT_TRUE(mensagens.isEmpty()) << mensagens.join('|').toStdString();
        } else {
            EXPECT_EQ(mensagens, QStringList{"Data/hora do servidor é muito diferente do computador local."});
        }
    }
}

TEST_F(StationOpenTest, NonModalOpenNeverChecksTheClockAndNamesTheNewestWindow) {
    // Five hours is well past what the modal opening refuses, so the windows below can only appear
    // if the clock is not checked.
    deslocarRelogio("5 hours");
    AbrirProducaoAutomatizada(false);
    QPointer<TF_ProducaoAutomatizada> primeira = F_ProducaoAutomatizada;
    ASSERT_TRUE(primeira);
    AbrirProducaoAutomatizada(false);
    QPointer<TF_ProducaoAutomatizada> segunda = F_ProducaoAutomatizada;
    // The second opening makes another window and moves F_ProducaoAutomatizada to it, while the
    // first stays open and must be reached through the pointer saved before.
    EXPECT_NE(primeira.data(), segunda.data());
    EXPECT_TRUE(primeira->isVisible());
    EXPECT_TRUE(MessageRecorder::instance().texts().isEmpty());
    primeira->close();
    segunda->close();
    // Closing only queues the deletion of these windows, and no event loop is running here to
    // carry it out. Without this call both pointers would still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(primeira.isNull());
    EXPECT_TRUE(segunda.isNull());
}

class StationWithoutLinesTest : public DbTest {
protected:
    // The suite's single line is linked to no user, so nothing in the table matches whoever opens
    // the window.
    static void SetUpTestSuite() {
        DbTest::SetUpTestSuite();
        PlantBuilder b(plant());
        b.empresa({});
        b.parametros({});
        b.linha({.usuario = ""});
    }
};

TEST_F(StationWithoutLinesTest, AUserLinkedToNoLineSeesOnlyTodas) {
    TF_ProducaoAutomatizada janela;
    janela.show();
    // TODAS is added even when the query finds no line, so the list is never empty and the combo
    // box has an entry to select.
    ASSERT_EQ(janela.linhas().size(), 1);
    EXPECT_EQ(janela.linhas().first().value("descricao").toString(), QStringLiteral("TODAS"));
    EXPECT_EQ(janela.componentes().DBLookupComboBox1->currentText(), QStringLiteral("TODAS"));
}

}  // namespace
