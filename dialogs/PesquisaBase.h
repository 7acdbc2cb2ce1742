#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QVariantList>

#include "C_Global_Form5.h"
#include "PesquisaSql.h"
#include "platform/db/Query.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QRadioButton;
class QTableView;
class QToolButton;

/// The rows of a search query as the dialog holds them. A check column (SEL) is edited here
/// only: its marks never reach the server.
class ModeloPesquisa : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    /// Copies the query's columns and rows.
    void carregar(const db::Query& consulta);
    void limpar();

    QStringList colunas() const { return m_colunas; }
    QVariant valor(int linha, int coluna) const;
    void definirValor(int linha, int coluna, const QVariant& valor);

    /// The column shown as a check box ("1" ticked, "0" not); -1 for none.
    void definirColunaMarca(int coluna) { m_colunaMarca = coluna; }
    int colunaMarca() const { return m_colunaMarca; }
    /// While set, rows whose flag text is not "1" are drawn in red; -1 for none.
    void definirColunaAtivo(int coluna) { m_colunaAtivo = coluna; }

    static QString texto(const QVariant& valor);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QStringList m_colunas;
    QList<QVariantList> m_linhas;
    int m_colunaMarca = -1;
    int m_colunaAtivo = -1;
};

/// What the four search dialogs share: the white tool band with OK and Cancela and the search
/// button, the filter panel, the read-only grid over the dialog's query, the popup menus and the
/// keys (Enter in the search box searches and moves to the grid; elsewhere Enter is OK, Esc
/// Cancela, F3 the search).
class TPesquisaBase : public TF_Global_Form5 {
    Q_OBJECT
public:
    /// The dialog's query, on "Data_Base".
    db::Query Query{QStringLiteral("Data_Base")};

    QToolButton* B_OK = nullptr;
    QToolButton* B_Cancela = nullptr;
    QToolButton* B_Pesquisa = nullptr;  ///< "&Pesquisar" or "&Localizar"
    QWidget* Panel1 = nullptr;
    QComboBox* ComboBox1 = nullptr;  ///< column names
    QComboBox* ComboBox2 = nullptr;  ///< operators
    QLineEdit* Word_Search = nullptr;
    QRadioButton* RadioMaiuscula = nullptr;
    QRadioButton* RadioMinuscula = nullptr;
    QRadioButton* RadioIdentico = nullptr;
    QTableView* DBGrid1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Pesquisar1 = nullptr;
    QAction* OK1 = nullptr;
    QAction* Cancela1 = nullptr;

    ModeloPesquisa& modelo() { return m_modelo; }
    /// The grid's current row; the first when none is current; -1 without rows.
    int linhaAtual() const;

protected:
    /// `botaoPesquisa`: the search button's caption. `filtroColunas`: the column and operator
    /// lists with the case modes; without it the filter panel holds the search box alone.
    TPesquisaBase(const QString& nomeObjeto, const QString& botaoPesquisa, bool filtroColunas,
                  QWidget* parent = nullptr);

    /// Runs the search of the dialog (the search button, F3, Enter in the search box).
    virtual void Pesquisar() = 0;
    /// A title of the grid was clicked.
    virtual void TituloClicado(int /*coluna*/) {}
    /// Enter in the search box runs the search even while the search button is disabled.
    bool m_enterPesquisaSempre = false;
    /// Enter anywhere in the filter panel (not only the search box) runs the search.
    bool m_enterNoPainel = false;
    /// Enter, Esc and F3 work in every control of the window, not only in the grid.
    bool m_atalhosNaJanela = true;

    /// Opens the query with the statement lines and shows its rows; the hourglass while it runs.
    void abrir(const QStringList& linhas);
    /// Reopens the query as its text and bind values stand.
    void reabrir();
    /// Gives the query new lines, keeping the values of the bind variables they still name.
    void trocarTexto(const QStringList& linhas);
    /// After every open of the query, its rows shown.
    virtual void aposAbrir() {}
    /// The filter line of the panel's column, operator and case mode, placed between the markers,
    /// and the value bound.
    void aplicarFiltroDoPainel(QStringList& linhas);
    /// The filter from the query's lines and the panel, the query reopened.
    void filtrar();
    /// Fills the column list and selects the given 1-based entries of both lists.
    void prepararListas(const QStringList& colunas, int campoPadrao, int operadorPadrao);
    /// Fills the operator list: each operator shown by its name in the active language.
    void preencherOperadores(const QStringList& operadores);
    /// With exactly one row the dialog accepts it; otherwise it goes back to the first row.
    void aceitarLinhaUnica();
    /// Shows or hides the filter panel and the search controls.
    void mostrarFiltro(bool mostrar);

    bool eventFilter(QObject* watched, QEvent* event) override;
    /// Sets the texts the dialog shows in the active language; descendants add their own.
    virtual void retraduzir();
    void changeEvent(QEvent* event) override;

    QStringList m_linhas;  ///< the statement as the dialog last set it

private:
    void teclas(QWidget* w);
    static QString nomeOperador(const QString& operador);

    QString m_botaoPesquisa;  ///< the search button's caption as written, translated when shown

    ModeloPesquisa m_modelo;
};

/// The hourglass cursor for a scope.
class CursorEspera {
public:
    CursorEspera();
    ~CursorEspera();
    CursorEspera(const CursorEspera&) = delete;
    CursorEspera& operator=(const CursorEspera&) = delete;
};
