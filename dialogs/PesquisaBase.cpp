/*
 * Builds the common search dialog and the in-memory table its grid shows. Statement lines go into
 * Query, the result is copied whole into m_modelo, and the grid reads only that copy. The filter
 * panel rewrites the lines kept in m_linhas, binds the typed value and reopens the query. Buttons,
 * menu actions and the key filter lead to the same accept, reject and Pesquisar calls. A panel
 * filter needs marked lines in m_linhas and a result already loaded, since the chosen column is
 * checked against the loaded columns.
 */
#include "PesquisaBase.h"

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/Exception.h"
#include "platform/ui/Messages.h"

// ---- rows --------------------------------------------------------------------------------------

void ModeloPesquisa::carregar(const db::Query& consulta) {
    // Columns and rows change together, so the whole model is reset; views lose their current row
    // by this, and reabrir has to select one again.
    beginResetModel();
    m_colunas = consulta.fieldNames();
    m_linhas.clear();
    for (int r = 0; r < consulta.recordCount(); ++r) {
        QVariantList linha;
        linha.reserve(m_colunas.size());
        for (int c = 0; c < m_colunas.size(); ++c) linha.append(consulta.value(r, c));
        m_linhas.append(linha);
    }
    endResetModel();
}

void ModeloPesquisa::limpar() {
    beginResetModel();
    m_colunas.clear();
    m_linhas.clear();
    endResetModel();
}

QVariant ModeloPesquisa::valor(int linha, int coluna) const {
    // Outside the table the answer is an invalid QVariant, which texto turns into an empty string,
    // so callers need no range check of their own.
    if (linha < 0 || linha >= m_linhas.size() || coluna < 0 || coluna >= m_colunas.size()) return {};
    return m_linhas[linha][coluna];
}

void ModeloPesquisa::definirValor(int linha, int coluna, const QVariant& valor) {
    if (linha < 0 || linha >= m_linhas.size() || coluna < 0 || coluna >= m_colunas.size()) return;
    m_linhas[linha][coluna] = valor;
    // The whole row is announced, not just the cell: the changed value may be the flag that
    // decides the colour of every cell in the row.
    emit dataChanged(index(linha, 0), index(linha, int(m_colunas.size()) - 1));
}

// Also the form in which the check mark and the active flag are compared with "1", so a flag
// stored as the number 1, the double 1.0 or the text "1" counts the same.
QString ModeloPesquisa::texto(const QVariant& valor) {
    if (valor.isNull()) return {};
    switch (valor.typeId()) {
        case QMetaType::QDate:
            return valor.toDate().toString(QStringLiteral("dd/MM/yyyy"));
        case QMetaType::QDateTime: {
            const QDateTime t = valor.toDateTime();
            // Midnight is taken as "no time given": 05/03/2024 00:00:00 shows as 05/03/2024, while
            // one second later shows the full time.
            return t.time() == QTime(0, 0) ? t.toString(QStringLiteral("dd/MM/yyyy"))
                                           : t.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
        }
        case QMetaType::Double:
            // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3, not
            // 0.30000000000000004.
            return QString::number(valor.toDouble(), 'g', 15);
        default:
            return valor.toString();
    }
}

int ModeloPesquisa::rowCount(const QModelIndex& parent) const {
    // A table has no child rows, so a valid parent must give 0; Qt asks this of flat models.
    return parent.isValid() ? 0 : int(m_linhas.size());
}

int ModeloPesquisa::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_colunas.size());
}

QVariant ModeloPesquisa::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const QVariant v = valor(index.row(), index.column());
    if (index.column() == m_colunaMarca) {
        if (role == Qt::CheckStateRole) return texto(v) == u"1" ? Qt::Checked : Qt::Unchecked;
        // The check column gives no text, or its "0" or "1" would be drawn beside the box.
        return {};
    }
    if (role == Qt::DisplayRole) return texto(v);
    if (role == Qt::ForegroundRole && m_colunaAtivo >= 0 && texto(valor(index.row(), m_colunaAtivo)) != u"1")
        return QBrush(Qt::red);
    return {};
}

bool ModeloPesquisa::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != m_colunaMarca || role != Qt::CheckStateRole) return false;
    // Only a full tick gives "1"; unticked and partially ticked both give "0". The mark lives in
    // m_linhas and is gone at the next carregar.
    definirValor(index.row(), index.column(), value.toInt() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0"));
    return true;
}

Qt::ItemFlags ModeloPesquisa::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == m_colunaMarca) f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant ModeloPesquisa::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_colunas.size()) return {};
    if (role == Qt::DisplayRole) return section == m_colunaMarca ? QString() : m_colunas[section];
    if (role == Qt::FontRole) {
        QFont negrito;
        negrito.setBold(true);
        return negrito;
    }
    return {};
}

// ---- the dialog --------------------------------------------------------------------------------

CursorEspera::CursorEspera() {
    // Qt stacks override cursors, so each set needs exactly one restore. The destructor does it
    // even when an exception leaves the scope, and the deleted copy operations keep the pair from
    // being undone twice.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}
CursorEspera::~CursorEspera() {
    QApplication::restoreOverrideCursor();
}

namespace {

// The button belongs to pai, which deletes it. The dialog passes an empty text, because retraduzir
// fills in the captions.
QToolButton* botao(QWidget* pai, const QString& nome, const QString& texto, QStyle::StandardPixmap icone) {
    auto* b = new QToolButton(pai);
    b->setObjectName(nome);
    b->setText(texto);
    b->setIcon(pai->style()->standardIcon(icone));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    return b;
}

bool enter(const QKeyEvent* e) {
    // Qt reports the main key as Key_Return and the keypad one as Key_Enter.
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

}  // namespace

TPesquisaBase::TPesquisaBase(const QString& nomeObjeto, const QString& botaoPesquisa, bool filtroColunas,
                             QWidget* parent)
    : TF_Global_Form5(parent) {
    setObjectName(nomeObjeto);
    // Must be stored before retraduzir runs at the end of the constructor, as the search caption
    // is made from it.
    m_botaoPesquisa = botaoPesquisa;
    setModal(true);
    resize(640, 420);

    B_OK = botao(this, QStringLiteral("B_OK"), QString(), QStyle::SP_DialogOkButton);
    B_Cancela = botao(this, QStringLiteral("B_Cancela"), QString(), QStyle::SP_DialogCancelButton);
    B_Pesquisa = botao(this, QStringLiteral("B_Pesquisa"), QString(), QStyle::SP_FileDialogContentsView);
    addToToolBar(B_OK);
    addToToolBar(B_Cancela);
    addToToolBar(B_Pesquisa);

    Panel1 = new QWidget(clientArea());
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* painel = new QHBoxLayout(Panel1);
    // Without filtroColunas both lists and the three radio buttons stay null, so
    // aplicarFiltroDoPainel, prepararListas and preencherOperadores may be used only by dialogs
    // built with it.
    if (filtroColunas) {
        ComboBox1 = new QComboBox(Panel1);
        ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
        ComboBox2 = new QComboBox(Panel1);
        ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
        painel->addWidget(ComboBox1, 2);
        painel->addWidget(ComboBox2, 1);
    }
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    painel->addWidget(Word_Search, 3);
    if (filtroColunas) {
        RadioMaiuscula = new QRadioButton(Panel1);
        RadioMaiuscula->setObjectName(QStringLiteral("RadioMaiuscula"));
        RadioMaiuscula->setChecked(true);
        RadioMinuscula = new QRadioButton(Panel1);
        RadioMinuscula->setObjectName(QStringLiteral("RadioMinuscula"));
        RadioIdentico = new QRadioButton(Panel1);
        RadioIdentico->setObjectName(QStringLiteral("RadioIdentico"));
        painel->addWidget(RadioMaiuscula);
        painel->addWidget(RadioMinuscula);
        painel->addWidget(RadioIdentico);
    }
    clientArea()->layout()->addWidget(Panel1);

    DBGrid1 = new QTableView(clientArea());
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(&m_modelo);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // This stops text editors only; a check box still toggles, because the delegate handles the
    // click and calls setData.
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setStyleSheet(QStringLiteral("QTableView::item:selected { color: white; background: rgb(10, 36, 106); }"));
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    clientArea()->layout()->addWidget(DBGrid1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = PopupMenu1->addAction(QString());
    Pesquisar1->setShortcut(Qt::Key_F3);
    PopupMenu1->addSeparator();
    OK1 = PopupMenu1->addAction(QString());
    OK1->setShortcut(Qt::Key_Return);
    Cancela1 = PopupMenu1->addAction(QString());
    Cancela1->setShortcut(Qt::Key_Escape);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(p)); });

    connect(B_OK, &QToolButton::clicked, this, [this] { accept(); });
    connect(B_Cancela, &QToolButton::clicked, this, [this] { reject(); });
    // A search can throw, and an exception must not leave a Qt event handler, so the slots here
    // that run one go through ui::guarded.
    connect(B_Pesquisa, &QToolButton::clicked, this, [this] { ui::guarded([this] { Pesquisar(); }); });
    connect(Pesquisar1, &QAction::triggered, this, [this] { ui::guarded([this] { Pesquisar(); }); });
    connect(OK1, &QAction::triggered, this, [this] { accept(); });
    connect(Cancela1, &QAction::triggered, this, [this] { reject(); });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { accept(); });
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int coluna) { ui::guarded([this, coluna] { TituloClicado(coluna); }); });

    // The keys are read before the controls see them: Enter has a meaning of its own in each place.
    teclas(this);
    // Qualified, since during construction a virtual call would not reach a descendant's version
    // anyway; descendants set their own texts once their controls exist.
    TPesquisaBase::retraduzir();
}

// The dialogs are made at load time, before the host's language is known.
void TPesquisaBase::changeEvent(QEvent* event) {
    TF_Global_Form5::changeEvent(event);
    // This call is virtual, unlike the constructor's, so the texts of descendants follow the new
    // language too.
    if (event->type() == QEvent::LanguageChange) retraduzir();
}

void TPesquisaBase::retraduzir() {
    setWindowTitle(tr("Pesquisa "));
    B_OK->setText(tr("&OK"));
    B_Cancela->setText(tr("&Cancela"));
    // The caption is kept untranslated and looked up afresh each time; a text already translated
    // could not serve as the key for the next language.
    const QString pesquisa = QCoreApplication::translate("TPesquisaBase", m_botaoPesquisa.toUtf8().constData());
    B_Pesquisa->setText(pesquisa);
    Pesquisar1->setText(pesquisa);
    OK1->setText(tr("OK"));
    Cancela1->setText(tr("Cancela"));
    if (ComboBox2) {
        for (int i = 0; i < ComboBox2->count(); ++i)
            ComboBox2->setItemText(i, nomeOperador(ComboBox2->itemData(i).toString()));
    }
    if (RadioMaiuscula) {
        RadioMaiuscula->setText(tr("&Maiúsculas"));
        RadioMinuscula->setText(tr("Mi&núsculas"));
        RadioIdentico->setText(tr("&Idêntico"));
    }
}

// findChildren is recursive but sees only the controls that exist now. One created later has no
// filter of its own; its keys arrive here only if it ignores them and they pass up to a filtered
// parent.
void TPesquisaBase::teclas(QWidget* w) {
    w->installEventFilter(this);
    for (QWidget* filho : w->findChildren<QWidget*>()) filho->installEventFilter(this);
}

// Tests run from the most specific place to the widest: Enter that searches, then controls where
// the dialog's keys are off, then Enter, Esc and F3 for the window. Returning true swallows the
// key; otherwise the base class decides.
bool TPesquisaBase::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return TF_Global_Form5::eventFilter(watched, event);
    auto* tecla = static_cast<QKeyEvent*>(event);
    auto* w = qobject_cast<QWidget*>(watched);
    const bool noPainel = w && (w == Panel1 || Panel1->isAncestorOf(w));
    const bool naCaixa = w == Word_Search;
    const bool naGrade = w && (w == DBGrid1 || DBGrid1->isAncestorOf(w));
    if (enter(tecla) && (naCaixa || (m_enterNoPainel && noPainel && !qobject_cast<QComboBox*>(w)))) {
        if (!Panel1->isHidden() && (m_enterPesquisaSempre || B_Pesquisa->isEnabled())) {
            ui::guarded([this] { Pesquisar(); });
            // The search may have closed the dialog, as aceitarLinhaUnica does with a single row,
            // so focus moves only while it is still visible.
            if (isVisible()) DBGrid1->setFocus();
        }
        // Swallowed even when the search could not run, otherwise the same Enter would go on and
        // accept the dialog.
        return true;
    }
    if (!naGrade && !m_atalhosNaJanela) return TF_Global_Form5::eventFilter(watched, event);
    // The search box handles its other keys first. One it ignores, such as F3, passes to its
    // parent and comes through here again with that widget as watched.
    if (naCaixa) return TF_Global_Form5::eventFilter(watched, event);
    if (enter(tecla) && !qobject_cast<QComboBox*>(w)) {
        accept();
        return true;
    }
    if (tecla->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    if (tecla->key() == Qt::Key_F3 && Pesquisar1->isEnabled()) {
        ui::guarded([this] { Pesquisar(); });
        return true;
    }
    return TF_Global_Form5::eventFilter(watched, event);
}

int TPesquisaBase::linhaAtual() const {
    if (m_modelo.rowCount() == 0) return -1;
    const QModelIndex i = DBGrid1->currentIndex();
    return i.isValid() ? i.row() : 0;
}

void TPesquisaBase::abrir(const QStringList& linhas) {
    m_linhas = linhas;
    Query.close();
    Query.setSql(linhas);
    reabrir();
}

void TPesquisaBase::reabrir() {
    CursorEspera espera;
    // An open query is closed first, so that opening runs the statement again with the present
    // bind values.
    Query.close();
    try {
        Query.open();
    } catch (...) {
        // Rows of the previous search must not pass for the result of the failed one; with the
        // model empty, linhaAtual gives -1. The error still goes on to the caller.
        m_modelo.limpar();
        throw;
    }
    m_modelo.carregar(Query);
    if (m_modelo.rowCount() > 0) DBGrid1->setCurrentIndex(m_modelo.index(0, 0));
    // Comes last, so an override finds the rows loaded and the first one current. It is not
    // reached when the open fails.
    aposAbrir();
}

void TPesquisaBase::trocarTexto(const QStringList& linhas) {
    // Taken by value before the text changes, then given back by name; a variable the new lines no
    // longer name is dropped. The query is not opened here: the caller follows with reabrir.
    const std::vector<db::Param> parametros = Query.params();
    m_linhas = linhas;
    Query.setSql(linhas);
    for (const db::Param& p : parametros)
        if (Query.hasParam(p.name())) Query.paramByName(p.name()) = p;
}

// LinhaFiltro and TrocarFiltro throw before m_linhas or Query is touched, so a refused filter
// leaves the dialog's statement as it was.
void TPesquisaBase::aplicarFiltroDoPainel(QStringList& linhas) {
    const pesquisa::Caixa caixa = RadioMinuscula->isChecked()  ? pesquisa::Caixa::Minusculas
                                  : RadioIdentico->isChecked() ? pesquisa::Caixa::Identico
                                                               : pesquisa::Caixa::Maiusculas;
    QString valor;
    const QString linha = pesquisa::LinhaFiltro(ComboBox1->currentText(), m_modelo.colunas(), caixa,
                                                ComboBox2->currentData().toString(), Word_Search->text(), valor);
    pesquisa::TrocarFiltro(linhas, linha);
    // The filtered lines are kept, so the next filter replaces this one in its place instead of
    // adding a second WHERE.
    m_linhas = linhas;
    Query.close();
    Query.setSql(linhas);
    Query.paramByName(QStringLiteral("valor")).setText(valor);
}

void TPesquisaBase::filtrar() {
    QStringList linhas = m_linhas;
    aplicarFiltroDoPainel(linhas);
    reabrir();
}

void TPesquisaBase::prepararListas(const QStringList& colunas, int campoPadrao, int operadorPadrao) {
    ComboBox1->clear();
    ComboBox1->addItems(colunas);
    // Positions count from 1: 1 selects index 0, while 3 in a list of two gives 2 < 2, false, and
    // so -1, nothing selected. The operator list must be filled beforehand, or its default is also
    // -1.
    ComboBox1->setCurrentIndex(campoPadrao - 1 < ComboBox1->count() ? campoPadrao - 1 : -1);
    ComboBox2->setCurrentIndex(operadorPadrao - 1 < ComboBox2->count() ? operadorPadrao - 1 : -1);
}

void TPesquisaBase::preencherOperadores(const QStringList& operadores) {
    // Items are appended without clearing, so a second call would list the operators twice.
    for (const QString& operador : operadores) ComboBox2->addItem(nomeOperador(operador), operador);
}

QString TPesquisaBase::nomeOperador(const QString& operador) {
    if (operador == u"Contendo") return tr("Contendo");
    if (operador == u"Iniciado") return tr("Iniciado");
    if (operador == u"Finalizado") return tr("Finalizado");
    // Signs such as "<=" read the same in every language and are shown as they are.
    return operador;
}

// Without rows nothing happens: the dialog stays open for another search.
void TPesquisaBase::aceitarLinhaUnica() {
    if (m_modelo.rowCount() == 1) {
        accept();
        return;
    }
    if (m_modelo.rowCount() > 1) DBGrid1->setCurrentIndex(m_modelo.index(0, 0));
}

void TPesquisaBase::mostrarFiltro(bool mostrar) {
    Panel1->setVisible(mostrar);
    B_Pesquisa->setVisible(mostrar);
    // Disabling the action also stops F3 in eventFilter; Enter in the box is stopped there by the
    // hidden panel.
    Pesquisar1->setEnabled(mostrar);
}
