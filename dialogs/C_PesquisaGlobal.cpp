/*
 * Adds three search modes to the base search dialog and returns the chosen row to the caller. Open
 * runs the dialog; showing it calls FormShow, which binds the search text and opens the caller's
 * query, and each search binds and reopens again. A title click rewrites the query's own text, so
 * the ordering stays for later searches. The query is closed when Open ends, so the chosen values
 * are copied out first.
 */
#include "C_PesquisaGlobal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include "platform/ui/Messages.h"

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* parent)
    : TPesquisaBase(QStringLiteral("F_PesquisaGlobal"),
                    QString::fromUtf8(QT_TRANSLATE_NOOP("TPesquisaBase", "&Pesquisar")), false, parent) {
    auto* painel = static_cast<QHBoxLayout*>(Panel1->layout());
    Label1 = new QLabel(Panel1);
    // Position 0 puts the label before what the base class placed in the panel; the buttons are
    // appended after it.
    painel->insertWidget(0, Label1);
    RadioButton1 = new QRadioButton(Panel1);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(Panel1);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton3 = new QRadioButton(Panel1);
    RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
    for (QRadioButton* r : {RadioButton1, RadioButton2, RadioButton3}) {
        painel->addWidget(r);
        r->installEventFilter(this);
    }
    Label1->installEventFilter(this);
    m_enterNoPainel = true;
    m_atalhosNaJanela = false;
    // Comes last because it writes to the label and buttons created above. A virtual call made in
    // the base constructor would not reach this override.
    retraduzir();
}

void TF_PesquisaGlobal::retraduzir() {
    TPesquisaBase::retraduzir();
    Label1->setText(tr("Modo de Pesquisa:"));
    RadioButton1->setText(tr("Conteúdo"));
    RadioButton1->setToolTip(tr("Considera o conteúdo do campo para executar a pesquisa"));
    RadioButton2->setText(tr("Iniciado por"));
    RadioButton2->setToolTip(tr("Considera o início do campo para executar a pesquisa"));
    RadioButton3->setText(tr("Finalizado por"));
    RadioButton3->setToolTip(tr("Considera o final do campo para executar a pesquisa"));
}

void TF_PesquisaGlobal::showEvent(QShowEvent* event) {
    TPesquisaBase::showEvent(event);
    ui::guarded([this] { FormShow(); });
}

void TF_PesquisaGlobal::FormShow() {
    Pesquisar1->setEnabled(WordSearch);
    // Cleared before ligarWordSearch, so each showing starts with an empty search: in the first
    // mode that binds "%%", which in a LIKE matches any text that is not null.
    Word_Search->clear();
    Panel1->setVisible(WordSearch);
    B_Pesquisa->setVisible(WordSearch);
    if (WordSearch) {
        Word_Search->setFocus();
        ligarWordSearch();
    }
    reabrir();
}

void TF_PesquisaGlobal::ligarWordSearch() {
    const QString texto = pesquisa::MaiusculasAscii(Word_Search->text()).trimmed();
    // For the text ABC the three modes give "%ABC%", "ABC%" and "%ABC"; the first stands unless
    // one of the other buttons is checked.
    QString valor = u'%' + texto + u'%';
    if (RadioButton2->isChecked()) valor = texto + u'%';
    if (RadioButton3->isChecked()) valor = u'%' + texto;
    // A caller's statement without the variable lists its rows unfiltered.
    if (Query.hasParam(QStringLiteral("WordSearch"))) Query.paramByName(QStringLiteral("WordSearch")).setText(valor);
}

void TF_PesquisaGlobal::B_PesquisaClick() {
    ligarWordSearch();
    reabrir();
}

void TF_PesquisaGlobal::OrdenaGridPorTitulo(int coluna) {
    const QStringList colunas = modelo().colunas();
    if (coluna < 0 || coluna >= colunas.size()) return;
    CursorEspera espera;
    const QStringList antigas = Query.sql();
    // Works on the current text, including an ordering left by an earlier click, which is how a
    // second click can reverse it. The old text is kept so that a statement the server refuses can
    // be put back and reopened.
    trocarTexto({pesquisa::OrdenarPorTitulo(antigas.join(u'\n') + u'\n', colunas[coluna])});
    try {
        reabrir();
    } catch (...) {
        ui::error(tr("Erro no filtro!"));
        trocarTexto(antigas);
        reabrir();
    }
}

QVariant TF_PesquisaGlobal::Open() {
    QVariant resultado;
    if (exec() == QDialog::Accepted) {
        const int linha = linhaAtual();
        // OK without a current row returns null, just as cancelling does. In both cases Results
        // keeps the row of an earlier choice, since it is cleared only when a new one is read.
        if (linha >= 0) {
            // ResultField counts from 1 and the model from 0, so ResultField 1 reads column 0.
            resultado = modelo().valor(linha, ResultField - 1);
            Results.clear();
            for (int c = 0; c < modelo().columnCount(); ++c) Results.append(modelo().valor(linha, c));
        }
    }
    Query.close();
    return resultado;
}

QVariant TF_PesquisaGlobal::GetResults(int index) const {
    return index >= 1 && index <= Results.size() ? Results[index - 1] : QVariant();
}
