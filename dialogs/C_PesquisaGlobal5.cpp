/*
 * Opens the search with an order chosen by the caller, keeps the search button disabled while the
 * box is empty, and hides ROWID from the user. aposAbrir hides it in the grid; Open drops it from
 * the column list, which abrirPesquisa has filled just before.
 */
#include "C_PesquisaGlobal5.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

namespace {

bool ehRowid(const QString& nome) {
    return nome.toUpper() == u"ROWID";
}

}  // namespace

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* parent)
    : TF_PesquisaGlobal2(QStringLiteral("F_PesquisaGlobal5"),
                         QString::fromUtf8(QT_TRANSLATE_NOOP("TPesquisaBase", "&Localizar")),
                         pesquisa::OperadoresIniciadoPrimeiro(), parent) {
    m_enterPesquisaSempre = true;
    B_Pesquisa->setObjectName(QStringLiteral("B_Localiza"));
    B_Pesquisa->setEnabled(false);
    connect(Word_Search, &QLineEdit::textChanged, this, [this] { Word_SearchChange(); });
}

void TF_PesquisaGlobal5::Word_SearchChange() {
    B_Pesquisa->setEnabled(!Word_Search->text().isEmpty());
}

void TF_PesquisaGlobal5::showEvent(QShowEvent* event) {
    // Passes over TF_PesquisaGlobal2::showEvent, since focus follows m_filtroEmUso here and goes
    // to the grid without a panel.
    TPesquisaBase::showEvent(event);
    if (m_filtroEmUso) {
        Word_Search->setFocus();
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus();
    }
}

void TF_PesquisaGlobal5::aposAbrir() {
    const QStringList colunas = modelo().colunas();
    // Sets both states, so a column hidden for one query reappears when its position gets another
    // name.
    for (int c = 0; c < colunas.size(); ++c) DBGrid1->setColumnHidden(c, ehRowid(colunas[c]));
}

QVariant TF_PesquisaGlobal5::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style, const QString& OrderField) {
    abrirPesquisa(pesquisa::EnvolverOrdenado(SQL, OrderField), DefaultField, DefaultOperator, Style);
    if (m_filtroEmUso) {
        // Runs backwards because removeItem shifts the later entries down.
        for (int i = ComboBox1->count() - 1; i >= 0; --i)
            if (ehRowid(ComboBox1->itemText(i))) ComboBox1->removeItem(i);
    }
    return resultado(ResultField);
}

void TF_PesquisaGlobal5::B_LocalizaClick() {
    filtrar();
    aceitarLinhaUnica();
}
