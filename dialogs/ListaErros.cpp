#include "ListaErros.h"

#include "U_Preview.h"
#include "database/U_BancoDados.h"
#include "platform/ui/Messages.h"

const std::vector<TErroLista>& Q_ListError() {
    // The examples: C a product code digit, S a pre-label digit, T the type, P a piece digit.
    static const std::vector<TErroLista> rows = [] {
        const QString lido = QStringLiteral("CB1_Balanza = CCCCCCCCCSSSSSSSSSSTPP Peso = 12345g");
        const QString quadro = QStringLiteral("CCCCCCCCCSSSSSSSSSSTPP%12345g");
        return std::vector<TErroLista>{
            {QStringLiteral("ERROR_0001"),
             QStringLiteral("Não leitura de pré-etiqueta na balança"),
             QStringLiteral("CB1_Balanza = 0000000000000000000000 Peso = 12345g"),
             QStringLiteral("0000000000000000000000%12345g")},
            {QStringLiteral("ERROR_0002"),
             QStringLiteral("Não leitura de peso na balança"),
             QStringLiteral("CB1_Balanza = CCCCCCCCCSSSSSSSSSSTPP Peso = 00000g"),
             QStringLiteral("CCCCCCCCCSSSSSSSSSSTPP%00000g")},
            {QStringLiteral("ERROR_0003"),
             QStringLiteral("Peso fora do range ou diferente com o primário"), lido, quadro},
            {QStringLiteral("ERROR_0004"),
             QStringLiteral("Código não gerado no encaixotamento (Caixa não existe)"), lido, quadro},
            {QStringLiteral("ERROR_0005"),
             QStringLiteral("Código com etiqueta de caixa gerada (Caixa já utilizada)"), lido, quadro},
            {QStringLiteral("ERROR_0006"),
             QStringLiteral("Código sem ordem de produção"), lido, QStringLiteral("CCCCCCCCCSSSSSSSSSSTPP")},
            {QStringLiteral("ERROR_0007"), QStringLiteral("Peso médio não coincide com pesagem"), lido, quadro},
            {QStringLiteral("ERROR_0008"), QStringLiteral("Peso abaixo do permitido"), lido, quadro},
            {QStringLiteral("ERROR_0009"), QStringLiteral("Peso acima do permitido"), lido, quadro},
            {QStringLiteral("ERROR_0010"),
             QStringLiteral("ERROR_0010: Não leitura de quantidade de peças"),
             lido, QStringLiteral("CCCCCCCCCSSSSSSSSSST00%12345g")},
            {QStringLiteral("ERROR_0011"), QStringLiteral("Quantidade de peças abaixo do permitido")},
            {QStringLiteral("ERROR_0012"), QStringLiteral("Quantidade de peças acima do permitido")},
            {QStringLiteral("ERROR_0013"), QStringLiteral("Quantidade de OP acima do permitido")},
            {QStringLiteral("ERROR_0014"),
             QStringLiteral("Linha de produção não está ativa ou não pertence a linha automática")},
            {QStringLiteral("ERROR_0015"),
             QStringLiteral("Utilização de peso padrão fora do limite mínimo e máximo permitidos")},
            {QStringLiteral("ERROR_0016"), QStringLiteral("Item já concluído!")},
            {QStringLiteral("ERROR_0017"),
             QStringLiteral("Quantidade de peça informada ultrapassou a quantidade restante possível em relação a "
                            "matéria prima que entrou na produção!")},
            {QStringLiteral("ERROR_0018"), QStringLiteral("Coleta de amostra não realizada!")},
            {QStringLiteral("ERROR_0019"),
             QStringLiteral("Layout de etiqueta com diferença no tamanho de caracteres permitidos.")},
            {QStringLiteral("ERROR_0020"), QStringLiteral("Caixa selecionada para Coleta de Amostra.")},
            {QStringLiteral("ERROR_0021"),
             QStringLiteral("O.P já atingiu a quantidade de peso programada para este produto.")},
            {QStringLiteral("ERROR_0022"), QStringLiteral("Falta pesar o restante da O.P")},
            {QStringLiteral("ERROR_9992"), QStringLiteral("Erro na impressão da etiqueta testeira")},
            {QStringLiteral("ERROR_9993"),
             QStringLiteral("Erro ao montar estrutura de leitura: Quantidade de tag's divergente")},
            {QStringLiteral("ERROR_9994"), QStringLiteral("Erro ao buscar nomes da tag's na tabela de parâmetros")},
            {QStringLiteral("ERROR_9995"),
             QStringLiteral("Tag referente ao servidor divergente ou não parametrizada")},
            {QStringLiteral("ERROR_9996"),
             QStringLiteral("Tag referente ao identificador de leitura divergente ou não parametrizada")},
            {QStringLiteral("ERROR_9997"),
             QStringLiteral("Tag referente aos dados da balança divergente ou não parametrizada")},
            {QStringLiteral("ERROR_9998"),
             QStringLiteral("Tag referente a confirmação de leitura divergente ou não parametrizada")},
            {QStringLiteral("ERROR_9999"), QStringLiteral("Erro geral")},
        };
    }();
    return rows;
}

TListaErros::TListaErros(QWidget* owner, std::function<QImage()> logotipo)
    : m_owner(owner), m_logotipo(logotipo ? std::move(logotipo) : std::function<QImage()>(LogotipoEmpresa)) {
    report::TableReport& r = ppRListError;
    r.setPageSize(QPageSize(QPageSize::Letter));
    r.setMarginsMm(QMarginsF(6.35, 6.35, 6.35, 6.35));
    r.header().title = QStringLiteral("Tabela de Erros do PLC / ERP");
    r.header().titleAlignment = Qt::AlignHCenter;
    r.setColumns({
        report::Column{QStringLiteral("Código DataMatrix"), 36, Qt::AlignLeft, true},
        report::Column{QStringLiteral("Descrição do Erro"), 78, Qt::AlignLeft, true},
        report::Column{QString(), 89, Qt::AlignLeft, true},
    });
    r.footer().text = QStringLiteral("Korva - Sistemas Corporativos");
    r.footer().pageText = QStringLiteral("Página %1 de %2");
    r.setBeforePrint([this] { ppRListErrorBeforePrint(); });
    abreListError();
}

void TListaErros::abreListError() {
    QList<report::TableReport::Row> rows;
    for (const TErroLista& e : Q_ListError()) {
        // LABEL1 above LABEL2 in the third column.
        QStringList exemplo;
        if (!e.LABEL1.isEmpty() || !e.LABEL2.isEmpty()) exemplo = QStringList{e.LABEL1, e.LABEL2};
        rows.append({e.CODIGO, e.DESCRICAO, exemplo});
    }
    ppRListError.setRows(rows);
}

void TListaErros::btnTabelaErrosClick() {
    ui::guarded([this] {
        abreListError();
        TF_Preview preview(m_owner);
        preview.Execute(ppRListError);
    });
}

void TListaErros::ppRListErrorBeforePrint() {
    if (m_logoTag != 0) return;
    m_logoTag = 1;
    try {
        ppRListError.header().logo = m_logotipo();
    } catch (...) {
        // The list is printed without the logo.
    }
}
