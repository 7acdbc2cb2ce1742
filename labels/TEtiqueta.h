#pragma once

#include <functional>
#include <memory>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

namespace db {
class Query;
}

/// One slaughter-lot share of a box: the slaughter lot and the box's pieces from it.
struct TLoteAbate {
    QVariant idLoteAbate;
    QVariant quantidadePeca;
};

/// The label request: a plain record copied into the label job. A requester starts from an empty
/// request and sets what it needs. Window objects are referred to, never owned; the job touches
/// them only on the window thread.
struct TEtiqueta {
    QPointer<QObject> BarraProgressao;  ///< progress gauge ("maximum"/"value" properties)
    QPointer<QObject> BarraStatus;      ///< status bar ("showMessage" slot)
    db::Query* Q_Rastreabilidade = nullptr;
    db::Query* Q_Resumo = nullptr;
    db::Query* Q_BuscaPallet = nullptr;
    db::Query* Q_SaldoProducao = nullptr;
    int iteracaoEtiquetas = 0;
    bool geraLoteEntrada = false;
    bool geraProducaoAutomatica = false;
    bool validaTesteira = false;
    bool seta2ViaImpressa = false;
    QVariant idMotivoSegundaVia;
    bool validaPcPrdRastreabilidade = false;
    bool atualizaPrateleira = false;
    bool usaSpoolImpressora = false;
    bool imprimeTesteira = false;
    bool utilizaRendimento = false;
    bool OrdemProducaoGenerica = false;
    bool retornoValidacaoTesteira = false;
    int qtdEtiquetas = 0;
    bool validaQtdMinima = false;
    int qtdPcMinima = 0;
    bool validaQtdMaxima = false;
    int qtdPcMaxima = 0;
    bool validaPesoMinimoMaximo = false;
    double pesoMinimo = 0;
    double pesoMaximo = 0;
    bool ImprimePallet = false;
    double PreEtiquetaID = 0;
    double PreEtiquetaQtdePecas = 0;
    QString PreEtiquetasLeitura;
    QVariant idLoteEntradaGerado;
    QString origemProcessoLinha;
    QString operacaoProcessoTela;
    double sequencialProduto = 0;
    QString codigoProduto;
    QString unidadeMedidaProduto;
    QString tipoPrateleira;
    QString portaImpressora;
    int qtdPC = 0;
    bool validaTara = false;
    double tara = 0;
    double taraEmbalagem = 0;
    double taraCaixa = 0;
    bool validaPeso = false;
    double pesoLiquido = 0;
    double pesoBruto = 0;
    QDateTime dataProducao;
    QDateTime dataImpressa;
    bool validarDataValidade = false;
    QDateTime dataValidade;
    QVariant dataAbate;
    QVariant dataCongelamento;
    QVariant sexo;
    int producao = 0;
    int reimpressao = 0;
    int reprocessamento = 0;
    int reclassificacao = 0;
    double tipoMovimento = 0;
    QString especieMovimento;
    QString numeroCaixa;
    QString codigoSif;
    double numeroLote = 0;
    double idParametroLote = 0;
    QVariant idLocalProducao;
    QVariant tipoEmbalagem;
    QVariant idOrdemVenda;
    QVariant idTabelaPcp;
    QVariant idItemTabelaPcp;
    QVariant idLoteAnteriorRep;
    QString cracha;
    QVariant idCarcacaPesagem;
    QVariant idLoteEntrada;
    int banda = 0;
    double idLinhaProducao = 0;
    QVariant codigoEmpresa;
    bool validaIdiomaProduto = false;
    QVariant idIdioma;
    double idLayoutImpressao = 0;
    double idLayoutImpressaoSecundaria = 0;
    bool imprimeCodigoFabricaCodBar = false;
    QString codigoFabricaCodBar;
    QString sqlFixaImpressao;
    QVariant codigoCliente;
    QVariant codigoProdutoSimilar;
    QVariant sequencialProdutoSimilar;
    QVariant idPallet;
    QVariant idGancheira;
    qint16 atualizaLoteAbate = 0;
    QString nomeTerminal;
    std::shared_ptr<QList<TLoteAbate>> listaLoteAbate;  ///< handed over to the job, which consumes it
    double pesoPadraoReal = 0;
    bool utilizaProcessoProducao = false;
    double idProcesso = 0;
    QString agruparProcesso;
    QPointer<QObject> pnlConfirmaPesagem;  ///< shown for 800 ms after each good label
    /// Called on the job's thread when a message that waits for the operator is shown (`aguardando`
    /// true) and once it is closed (false), with the job's request as it stands; a line that waits
    /// for its label says so to whoever watches it.
    std::function<void(const TEtiqueta& etiqueta, const QString& mensagem, bool aguardando)> aoAguardarOperador;
    /// Called on the job's thread with the bytes of each ZPL label the printer took; inside the
    /// label's transaction when the label registers anything, so it must not wait for another
    /// thread that may use the database (the window thread).
    std::function<void(const TEtiqueta& etiqueta, const QByteArray& zpl)> aoImprimirEtiqueta;
    QPointer<QObject> TimerConfirmaPesagem;
    double qtdeVara = 0;
    double idRecipienteIndustrial = 0;
    double taraTotalVara = 0;
    double pesoRecipiente = 0;
    db::Query* Q_EtiquetaInterna = nullptr;
    QString rastreabilidade;
    db::Query* Q_ParametrosAdicionais = nullptr;
    bool etiquetaInterna = false;
    bool atualizarQuantidadeEtiquetasInternasImpressas = false;
    QString dataBaseName;
    bool setaImpressaoClassificacaoFinalRastreabilidade = false;
    QString codigoBarrasEtiquetaInterna;
    QVariant idRecepcaoOrigem;
    QVariant idRastreioOrigem;
};
