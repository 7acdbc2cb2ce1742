/*
 * Runs a modal search described by parametrosPesquisa and returns the chosen values as text. Open
 * checks the query's columns, lays out the grid and blocks in exec(); showing the dialog queues
 * FormShow, which runs a first search through B_LocalizaClick. Searches rebuild the SQL from the
 * parameters, so these must stay filled while the dialog is up. They are reset afterwards: by
 * done() on a cancel, by Open on success or error. m_colunaSel and m_colunaAtivo hold model
 * indexes found by Open, with -1 for a column not in use.
 */
#include "C_PesquisaGlobal5Report.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include "platform/Exception.h"
#include "platform/ui/Messages.h"

namespace {

// Limit of data columns shown in the grid. SEL and the active flag are not counted, and a hidden
// column can still supply the result.
constexpr int kColunasDados = 9;

// Returns the first match whatever its letter case, or -1 when no name matches.
int indiceSemCaixa(const QStringList& nomes, const QString& nome) {
    for (int i = 0; i < nomes.size(); ++i)
        if (nomes[i].compare(nome, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QToolButton* botaoPlano(QWidget* pai, const QString& nome, const QString& dica, QStyle::StandardPixmap icone) {
    auto* b = new QToolButton(pai);
    b->setObjectName(nome);
    b->setToolTip(dica);
    b->setIcon(pai->style()->standardIcon(icone));
    b->setAutoRaise(true);
    return b;
}

}  // namespace

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget* parent)
    : TPesquisaBase(QStringLiteral("F_PesquisaGlobal5Report"),
                    QString::fromUtf8(QT_TRANSLATE_NOOP("TPesquisaBase", "&Localizar")), true, parent) {
    preencherOperadores(pesquisa::OperadoresIniciadoPrimeiro());
    B_Pesquisa->setObjectName(QStringLiteral("B_Localiza"));
    // textChanged has not fired yet, so the state for an empty box is set by hand.
    B_Pesquisa->setEnabled(false);
    m_enterPesquisaSempre = true;

    pnlAtivo = new QWidget(Panel1);
    pnlAtivo->setObjectName(QStringLiteral("pnlAtivo"));
    auto* ativo = new QHBoxLayout(pnlAtivo);
    ativo->setContentsMargins(0, 0, 0, 0);
    chkAtivos = new QCheckBox(pnlAtivo);
    chkAtivos->setObjectName(QStringLiteral("chkAtivos"));
    chkAtivos->setChecked(true);
    chkInativos = new QCheckBox(pnlAtivo);
    chkInativos->setObjectName(QStringLiteral("chkInativos"));
    ativo->addWidget(chkAtivos);
    ativo->addWidget(chkInativos);
    Panel1->layout()->addWidget(pnlAtivo);

    pnlMultiplasSelecao = new QWidget(clientArea());
    pnlMultiplasSelecao->setObjectName(QStringLiteral("pnlMultiplasSelecao"));
    auto* multipla = new QHBoxLayout(pnlMultiplasSelecao);
    b_SelecionarTodos =
        botaoPlano(pnlMultiplasSelecao, QStringLiteral("b_SelecionarTodos"), QString(), QStyle::SP_DialogApplyButton);
    b_DesmarcarTodos =
        botaoPlano(pnlMultiplasSelecao, QStringLiteral("b_DesmarcarTodos"), QString(), QStyle::SP_DialogResetButton);
    b_InverterSelecao =
        botaoPlano(pnlMultiplasSelecao, QStringLiteral("b_InverterSelecao"), QString(), QStyle::SP_BrowserReload);
    multipla->addWidget(b_SelecionarTodos);
    multipla->addWidget(b_DesmarcarTodos);
    multipla->addWidget(b_InverterSelecao);
    multipla->addStretch();
    clientArea()->layout()->addWidget(pnlMultiplasSelecao);
    for (QWidget* w : {static_cast<QWidget*>(chkAtivos), static_cast<QWidget*>(chkInativos),
                       static_cast<QWidget*>(b_SelecionarTodos), static_cast<QWidget*>(b_DesmarcarTodos),
                       static_cast<QWidget*>(b_InverterSelecao)})
        w->installEventFilter(this);

    // The grid's own double click is OK after ticking the row.
    disconnect(DBGrid1, &QAbstractItemView::doubleClicked, this, nullptr);
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { cxGrid1DBTableView1DblClick(); });
    connect(Word_Search, &QLineEdit::textChanged, this, [this] { Word_SearchChange(); });
    // clicked comes from the user, not from setChecked, so FormShow can reset both boxes without
    // starting extra searches.
    connect(chkAtivos, &QCheckBox::clicked, this, [this] { ui::guarded([this] { B_LocalizaClick(); }); });
    connect(chkInativos, &QCheckBox::clicked, this, [this] { ui::guarded([this] { B_LocalizaClick(); }); });
    connect(b_SelecionarTodos, &QToolButton::clicked, this, [this] { b_SelecionarTodosClick(); });
    connect(b_DesmarcarTodos, &QToolButton::clicked, this, [this] { b_DesmarcarTodosClick(); });
    connect(b_InverterSelecao, &QToolButton::clicked, this, [this] { b_InverterSelecaoClick(); });
    LimpaParametros();
    // A virtual call made while TPesquisaBase was under construction could not reach this
    // override, and its widgets exist only from here on, so the texts are set now.
    retraduzir();
}

void TF_PesquisaGlobal5Report::retraduzir() {
    TPesquisaBase::retraduzir();
    B_Pesquisa->setToolTip(tr("Localiza um registro"));
    chkAtivos->setText(tr("Ativos"));
    chkInativos->setText(tr("Inativos"));
    b_SelecionarTodos->setText(tr("Selecionar Todos"));
    b_DesmarcarTodos->setText(tr("Desmarcar Todos"));
    b_InverterSelecao->setText(tr("Inverter Seleção"));
}

void TF_PesquisaGlobal5Report::LimpaParametros() {
    // Assigning a fresh struct brings back the field defaults, such as ResultField 1, not just
    // empty values.
    parametrosPesquisa = TParametrosPesquisa{};
}

void TF_PesquisaGlobal5Report::Word_SearchChange() {
    B_Pesquisa->setEnabled(!Word_Search->text().isEmpty());
}

void TF_PesquisaGlobal5Report::MontaConsultaBase() {
    abrir(pesquisa::EnvolverComoT(parametrosPesquisa.Sql));
}

// Tells two outcomes apart: nullopt for a cancel or an error, and a list that may be empty for an
// accepted dialog, for example when several rows are listed and none is ticked.
std::optional<QStringList> TF_PesquisaGlobal5Report::Open() {
    std::optional<QStringList> lista;
    try {
        TParametrosPesquisa& p = parametrosPesquisa;
        const bool multipla = p.utilizaMultiplasSelecao;
        pnlMultiplasSelecao->setVisible(multipla);
        if (p.nomeCampoAtivo.isEmpty() && p.Sql.toUpper().contains(QStringLiteral("ATIVO")))
            p.nomeCampoAtivo = QStringLiteral("ATIVO");
        pnlAtivo->setVisible(!p.nomeCampoAtivo.isEmpty());
        // Both indexes refer to the previous query's columns, so they are cleared before the new
        // query opens and set again once its columns have been checked.
        modelo().definirColunaMarca(-1);
        modelo().definirColunaAtivo(-1);
        MontaConsultaBase();
        mostrarFiltro(true);

        const QStringList colunas = modelo().colunas();
        m_colunaAtivo = p.nomeCampoAtivo.isEmpty() ? -1 : indiceSemCaixa(colunas, p.nomeCampoAtivo);
        // This throw and the one for SEL land in the catch below, so the caller gets nullopt and
        // the dialog is not shown.
        if (!p.nomeCampoAtivo.isEmpty() && m_colunaAtivo < 0)
            throw KorvaException(QStringLiteral("A coluna de situação \"%1\" não pertence à consulta da pesquisa.")
                                     .arg(p.nomeCampoAtivo));
        m_colunaSel = multipla ? indiceSemCaixa(colunas, QStringLiteral("SEL")) : -1;
        // SEL must sit at index 0 because the result column is computed below on that assumption.
        if (multipla && m_colunaSel != 0)
            throw KorvaException(QStringLiteral("A primeira coluna da consulta da pesquisa deve ser SEL."));
        modelo().definirColunaMarca(m_colunaSel);
        modelo().definirColunaAtivo(m_colunaAtivo);

        QStringList lista1;
        int dados = 0;
        for (int c = 0; c < colunas.size(); ++c) {
            // dados advances only for columns that are neither the flag nor SEL, as the conditions
            // short-circuit. With SEL, ten data columns and the flag, SEL and the first nine data
            // columns show; the tenth makes dados 10 and is hidden, and so is the flag.
            const bool oculta = c == m_colunaAtivo || (c != m_colunaSel && ++dados > kColunasDados);
            DBGrid1->setColumnHidden(c, oculta);
            if (c != m_colunaAtivo && c != m_colunaSel) lista1.append(colunas[c]);
        }
        // Up to three data columns share the grid's width; from four on they are sized to their
        // contents and the user can drag them.
        if (lista1.size() > 3) {
            DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
            DBGrid1->resizeColumnsToContents();
        } else {
            DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        }
        prepararListas(lista1, p.DefaultField.toInt(), p.DefaultOperator.toInt());

        if (exec() == QDialog::Accepted) {
            // SEL at index 0 already shifts the caller's columns by one: ResultField 1 is index 1
            // with SEL and index 0 without it.
            const int coluna = multipla ? p.ResultField.toInt() : p.ResultField.toInt() - 1;
            QStringList valores;
            const int linhas = modelo().rowCount();
            if (!multipla) {
                const int linha = linhaAtual();
                if (linha >= 0) valores.append(ModeloPesquisa::texto(modelo().valor(linha, coluna)));
            } else if (linhas == 1) {
                valores.append(ModeloPesquisa::texto(modelo().valor(0, coluna)));
            } else {
                for (int r = 0; r < linhas; ++r)
                    if (ModeloPesquisa::texto(modelo().valor(r, m_colunaSel)) == u"1")
                        valores.append(ModeloPesquisa::texto(modelo().valor(r, coluna)));
            }
            lista = valores;
            // Comes after the last read of p, which refers to the same object and would show the
            // defaults from here on.
            LimpaParametros();
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << "Pesquisa:" << QString::fromUtf8(e.what());
        LimpaParametros();
    }
    // Reached after success, cancel and caught errors alike; the values have been copied to text
    // by then.
    Query.close();
    return lista;
}

void TF_PesquisaGlobal5Report::showEvent(QShowEvent* event) {
    TPesquisaBase::showEvent(event);
    // After the dialog's own loop has started: a search that finds one row closes the dialog.
    QTimer::singleShot(0, this, [this] { ui::guarded([this] { FormShow(); }); });
}

void TF_PesquisaGlobal5Report::FormShow() {
    Word_Search->setFocus();
    Word_Search->selectAll();
    // Each showing starts again from active rows only, whatever was ticked the last time.
    chkInativos->setChecked(false);
    chkAtivos->setChecked(true);
    // Called directly rather than through the button, so the first search runs even with an empty
    // box and a disabled button.
    B_LocalizaClick();
}

void TF_PesquisaGlobal5Report::B_LocalizaClick() {
    // isHidden() reflects the setVisible call made in Open, not whether the window is on screen.
    // Without the panel the boxes have no say.
    if (!pnlAtivo->isHidden() && !chkAtivos->isChecked() && !chkInativos->isChecked()) {
        ui::information(tr("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"));
        return;
    }
    // Starts from the caller's SQL each time, so conditions of earlier searches do not pile up.
    QStringList linhas = pesquisa::EnvolverComoT(parametrosPesquisa.Sql);
    aplicarFiltroDoPainel(linhas);
    // Adds a condition when exactly one box is ticked; with both ticked, rows of either state are
    // wanted. Ativos alone compares the column with '1', Inativos alone with '0'. The cast to text
    // lets a numeric or a character flag match, and the leading AND needs a condition before it in
    // the wrapped lines.
    if (!pnlAtivo->isHidden() && chkAtivos->isChecked() != chkInativos->isChecked()) {
        const QString coluna = pesquisa::Identificador(modelo().colunas().value(m_colunaAtivo));
        const QString valor = chkAtivos->isChecked() ? QStringLiteral("'1'") : QStringLiteral("'0'");
        linhas.append(QStringLiteral("AND %1::text = %2").arg(coluna, valor));
        trocarTexto(linhas);
    }
    reabrir();
    aceitarLinhaUnica();
}

// marca receives the present mark and returns the new one; any text other than "1" counts as
// unmarked. Does nothing without a SEL column or rows.
void TF_PesquisaGlobal5Report::marcarTodas(const std::function<bool(bool)>& marca) {
    if (m_colunaSel < 0 || modelo().rowCount() == 0) return;
    const QModelIndex atual = DBGrid1->currentIndex();
    for (int r = 0; r < modelo().rowCount(); ++r) {
        const bool marcada = ModeloPesquisa::texto(modelo().valor(r, m_colunaSel)) == u"1";
        modelo().definirValor(r, m_colunaSel, marca(marcada) ? QStringLiteral("1") : QStringLiteral("0"));
    }
    DBGrid1->setCurrentIndex(atual);
}

void TF_PesquisaGlobal5Report::b_SelecionarTodosClick() {
    marcarTodas([](bool) { return true; });
}

void TF_PesquisaGlobal5Report::b_DesmarcarTodosClick() {
    marcarTodas([](bool) { return false; });
}

void TF_PesquisaGlobal5Report::b_InverterSelecaoClick() {
    marcarTodas([](bool marcada) { return !marcada; });
}

void TF_PesquisaGlobal5Report::cxGrid1DBTableView1DblClick() {
    const int linha = linhaAtual();
    if (linha < 0) return;
    // Ticks and never unticks, so rows ticked earlier are returned together with this one.
    if (parametrosPesquisa.utilizaMultiplasSelecao && m_colunaSel >= 0)
        modelo().definirValor(linha, m_colunaSel, QStringLiteral("1"));
    accept();
}

void TF_PesquisaGlobal5Report::done(int resultado) {
    // On acceptance the parameters are kept, because Open still reads ResultField after exec()
    // returns; clearing them here would make it read the default column.
    if (resultado != QDialog::Accepted) LimpaParametros();
    TPesquisaBase::done(resultado);
}
