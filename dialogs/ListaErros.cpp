/*
 * Holds a fixed table of error codes and turns it into a printable report with a preview.
 * Q_ListError supplies the untranslated rows, and abreListError translates them and fills
 * ppRListError with titles, columns and rows. The constructor sets the page up and fills the
 * report once; the button fills it again before showing the preview. The logo is fetched late, by
 * the hook that runs before printing.
 */
#include "ListaErros.h"

#include <QCoreApplication>

#include "U_Preview.h"
#include "database/U_BancoDados.h"
#include "platform/ui/Messages.h"

// Builds the rows on the first call and returns the same list afterwards, so the reference stays
// valid until the program ends. QT_TRANSLATE_NOOP marks a text for extraction but leaves it as
// written: DESCRICAO holds the Portuguese source, which is the key for the later lookup. Changing
// a description here therefore also means updating its entry in the translation files.
const std::vector<TErroLista>& Q_ListError() {
    // The examples: C a product code digit, S a pre-label digit, T the type, P a piece digit.
    static const std::vector<TErroLista> rows = [] {
        // Shared by the rows whose example is a complete reading: lido is the reading with its
        // labels, quadro the same data with % between code and weight. Rows about a missing part
        // spell out their own text: ERROR_0002 has weight 00000g, ERROR_0010 has 00 for the
        // pieces, and ERROR_0006 leaves the weight out of its second label.
        const QString lido = QStringLiteral("CB1_Balanza = CCCCCCCCCSSSSSSSSSSTPP Peso = 12345g");
        const QString quadro = QStringLiteral("CCCCCCCCCSSSSSSSSSSTPP%12345g");
        // From ERROR_0011 on the rows give just a code and a description; the labels they omit
        // stay empty and produce a blank example cell.
        return std::vector<TErroLista>{
            {QStringLiteral("ERROR_0001"),
             QString::fromUtf8(QT_TRANSLATE_NOOP("TListaErros", "Não leitura de pré-etiqueta na balança")),
             QStringLiteral("CB1_Balanza = 0000000000000000000000 Peso = 12345g"),
             QStringLiteral("0000000000000000000000%12345g")},
            {QStringLiteral("ERROR_0002"),
             QString::fromUtf8(QT_TRANSLATE_NOOP("TListaErros", "Não leitura de peso na balança")),
             QStringLiteral("CB1_Balanza = CCCCCCCCCSSSSSSSSSSTPP Peso = 00000g"),
             QStringLiteral("CCCCCCCCCSSSSSSSSSSTPP%00000g")},
            {QStringLiteral("ERROR_0003"),
             QString::fromUtf8(QT_TRANSLATE_NOOP("TListaErros", "Peso fora do range ou diferente com o primário")),
             lido, quadro},
            {QStringLiteral("ERROR_0004"),
             QString::fromUtf8(
                 QT_TRANSLATE_NOOP("TListaErros", "Código não gerado no encaixotamento (Caixa não existe)")),
             lido, quadro},
            {QStringLiteral("ERROR_0005"),
             QString::fromUtf8(
                 QT_TRANSLATE_NOOP("TListaErros", "Código com etiqueta de caixa gerada (Caixa já utilizada)")),
             lido, quadro},
            {QStringLiteral("ERROR_0006"),
             QString::fromUtf8(QT_TRANSLATE_NOOP("TListaErros", "Código sem ordem de produção")), lido,
             QStringLiteral("CCCCCCCCCSSSSSSSSSSTPP")},
            {QStringLiteral("ERROR_0007"),
             QString::fromUtf8(QT_TRANSLATE_NOOP("TListaErros", "Peso médio não coincide com pesagem")), lido, quadro},
            {QStringLiteral("ERROR_0008"),
             QString::fromUtf8(QT_TRANSLATE_NOOP("TListaErros", "Peso abaixo do permitido")), lido, quadro},
            {QStringLiteral("ERROR_0009"),
             QString::fromUtf8(QT_TRANSLATE_NOOP("TListaErros", "Peso acima do permitido")), lido, quadro},
            {QStringLiteral("ERROR_0010"),
             QString::fromUtf8(QT_TRANSLATE_NOOP("TListaErros", "ERROR_0010: Não leitura de quantidade de peças")),
             lido, QStringLiteral("CCCCCCCCCSSSSSSSSSST00%12345g")},
            {QStringLiteral("ERROR_0011"),
             QString::fromUtf8(QT_TRANSLATE_NOOP("TListaErros", "Quantidade de peças abaixo do permitido"))},
            {QStringLiteral("ERROR_0012"),
             QString::fromUtf8(QT_TRANSLATE_NOOP("TListaErros", "Quantidade de peças acima do permitido"))},
            {QStringLiteral("ERROR_0013"),
             QString::fromUtf8(QT_TRANSLATE_NOOP("TListaErros", "Quantidade de OP acima do permitido"))},
            {QStringLiteral("ERROR_0014"),
             QString::fromUtf8(QT_TRANSLATE_NOOP(
                 "TListaErros", "Linha de produção não está ativa ou não pertence a linha automática"))},
            {QStringLiteral("ERROR_0015"),
             QString::fromUtf8(QT_TRANSLATE_NOOP(
                 "TListaErros", "Utilização de peso padrão fora do limite mínimo e máximo permitidos"))},
            {QStringLiteral("ERROR_0016"), QString::fromUtf8(QT_TRANSLATE_NOOP("TListaErros", "Item já concluído!"))},
            {QStringLiteral("ERROR_0017"),
             QString::fromUtf8(QT_TRANSLATE_NOOP(
                 "TListaErros",
                 "Quantidade de peça informada ultrapassou a quantidade restante possível em relação a "
                 "matéria prima que entrou na produção!"))},
            {QStringLiteral("ERROR_0018"),
             QString::fromUtf8(QT_TRANSLATE_NOOP("TListaErros", "Coleta de amostra não realizada!"))},
            {QStringLiteral("ERROR_0019"),
             QString::fromUtf8(QT_TRANSLATE_NOOP(
                 "TListaErros", "Layout de etiqueta com diferença no tamanho de caracteres permitidos."))},
            {QStringLiteral("ERROR_0020"),
             QString::fromUtf8(QT_TRANSLATE_NOOP("TListaErros", "Caixa selecionada para Coleta de Amostra."))},
            {QStringLiteral("ERROR_0021"),
             QString::fromUtf8(QT_TRANSLATE_NOOP("TListaErros",
                                                 "O.P já atingiu a quantidade de peso programada para este produto."))},
            {QStringLiteral("ERROR_0022"),
             QString::fromUtf8(QT_TRANSLATE_NOOP("TListaErros", "Falta pesar o restante da O.P"))},
            {QStringLiteral("ERROR_9992"),
             QString::fromUtf8(QT_TRANSLATE_NOOP("TListaErros", "Erro na impressão da etiqueta testeira"))},
            {QStringLiteral("ERROR_9993"),
             QString::fromUtf8(QT_TRANSLATE_NOOP(
                 "TListaErros", "Erro ao montar estrutura de leitura: Quantidade de tag's divergente"))},
            {QStringLiteral("ERROR_9994"),
             QString::fromUtf8(
                 QT_TRANSLATE_NOOP("TListaErros", "Erro ao buscar nomes da tag's na tabela de parâmetros"))},
            {QStringLiteral("ERROR_9995"),
             QString::fromUtf8(
                 QT_TRANSLATE_NOOP("TListaErros", "Tag referente ao servidor divergente ou não parametrizada"))},
            {QStringLiteral("ERROR_9996"),
             QString::fromUtf8(QT_TRANSLATE_NOOP(
                 "TListaErros", "Tag referente ao identificador de leitura divergente ou não parametrizada"))},
            {QStringLiteral("ERROR_9997"),
             QString::fromUtf8(QT_TRANSLATE_NOOP(
                 "TListaErros", "Tag referente aos dados da balança divergente ou não parametrizada"))},
            {QStringLiteral("ERROR_9998"),
             QString::fromUtf8(QT_TRANSLATE_NOOP(
                 "TListaErros", "Tag referente a confirmação de leitura divergente ou não parametrizada"))},
            {QStringLiteral("ERROR_9999"), QString::fromUtf8(QT_TRANSLATE_NOOP("TListaErros", "Erro geral"))},
        };
    }();
    return rows;
}

// An empty logotipo falls back to LogotipoEmpresa, so m_logotipo can be called without a check. It
// is stored here and not called until the first print.
TListaErros::TListaErros(QWidget* owner, std::function<QImage()> logotipo)
    : m_owner(owner), m_logotipo(logotipo ? std::move(logotipo) : std::function<QImage()>(LogotipoEmpresa)) {
    report::TableReport& r = ppRListError;
    r.setPageSize(QPageSize(QPageSize::Letter));
    r.setMarginsMm(QMarginsF(6.35, 6.35, 6.35, 6.35));
    r.header().titleAlignment = Qt::AlignHCenter;
    r.footer().text = QStringLiteral("Korva - Sistemas Corporativos");
    // The hook captures this, so the report must not be printed after this object is gone or from
    // a copy that outlives it.
    r.setBeforePrint([this] { ppRListErrorBeforePrint(); });
    // Fills the report at once, so ppRListError has its rows even if it is used without a click on
    // the button.
    abreListError();
}

// The list is worded in the active language each time it is opened; the codes stay as recorded.
void TListaErros::abreListError() {
    report::TableReport& r = ppRListError;
    r.header().title = QCoreApplication::translate("TListaErros", "Tabela de Erros do PLC / ERP");
    // The widths add up to 36 + 78 + 89 = 203. Read as millimetres, that just fits a Letter page:
    // 215.9 less two margins of 6.35 leaves 203.2. Widening one column means narrowing another.
    r.setColumns({
        report::Column{QCoreApplication::translate("TListaErros", "Código DataMatrix"), 36, Qt::AlignLeft, true},
        report::Column{QCoreApplication::translate("TListaErros", "Descrição do Erro"), 78, Qt::AlignLeft, true},
        report::Column{QString(), 89, Qt::AlignLeft, true},
    });
    // %1 and %2 are left unfilled here, so a translation has to keep both markers.
    r.footer().pageText = QCoreApplication::translate("TListaErros", "Página %1 de %2");
    QList<report::TableReport::Row> rows;
    for (const TErroLista& e : Q_ListError()) {
        // LABEL1 above LABEL2 in the third column.
        QStringList exemplo;
        // Both labels go in as soon as one has text, so LABEL2 keeps the second line even below an
        // empty LABEL1. ERROR_0001 gets two lines; ERROR_0011, with neither label, gets an empty
        // list instead of two blank lines.
        if (!e.LABEL1.isEmpty() || !e.LABEL2.isEmpty()) exemplo = QStringList{e.LABEL1, e.LABEL2};
        // The context must be the "TListaErros" used in the marks above, or the lookup finds
        // nothing and the Portuguese text is shown. The UTF-8 temporary lives until the end of the
        // full expression, long enough for the pointer passed to translate.
        rows.append({e.CODIGO, QCoreApplication::translate("TListaErros", e.DESCRICAO.toUtf8().constData()), exemplo});
    }
    r.setRows(rows);
}

void TListaErros::btnTabelaErrosClick() {
    ui::guarded([this] {
        // Refilled on each click because the language may have changed since the report was last
        // filled; the preview would otherwise show the old wording.
        abreListError();
        TF_Preview preview(m_owner);
        preview.Execute(ppRListError);
    });
}

void TListaErros::ppRListErrorBeforePrint() {
    // The hook runs for each print, but the logo is fetched for the first one alone; later prints
    // reuse what the header holds.
    if (m_logoTag != 0) return;
    // Set before the attempt, so a fetch that fails is not repeated on later prints of this
    // object.
    m_logoTag = 1;
    try {
        ppRListError.header().logo = m_logotipo();
    } catch (...) {
        // The list is printed without the logo.
    }
}
