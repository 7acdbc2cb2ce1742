/*
 * Turns a label request into bytes and back. The stream is a marker followed by pairs of name and
 * value, and one macro list drives both directions, so a value added to the list is written and
 * read alike. Serializar leaves out values equal to a new request's, and Desserializar fills in
 * only the names it finds. A request should therefore be read into a newly made TEtiqueta: what
 * the stream lacks keeps whatever was there before.
 */
#include "PedidoEtiqueta.h"

#include <QDataStream>
#include <QHash>
#include <QIODevice>

// The request's values by name: a request kept by an older station still reads, its missing
// values left as an empty request has them.
#define KORVA_VALORES_PEDIDO(X)                                                                                   \
    X(iteracaoEtiquetas) X(geraLoteEntrada) X(geraProducaoAutomatica) X(validaTesteira) X(seta2ViaImpressa)      \
    X(idMotivoSegundaVia) X(validaPcPrdRastreabilidade) X(atualizaPrateleira) X(usaSpoolImpressora)               \
    X(imprimeTesteira) X(utilizaRendimento) X(OrdemProducaoGenerica) X(retornoValidacaoTesteira) X(qtdEtiquetas)  \
    X(validaQtdMinima) X(qtdPcMinima) X(validaQtdMaxima) X(qtdPcMaxima) X(validaPesoMinimoMaximo) X(pesoMinimo)   \
    X(pesoMaximo) X(ImprimePallet) X(PreEtiquetaID) X(PreEtiquetaQtdePecas) X(PreEtiquetasLeitura)               \
    X(idLoteEntradaGerado) X(origemProcessoLinha) X(operacaoProcessoTela) X(sequencialProduto) X(codigoProduto)  \
    X(unidadeMedidaProduto) X(tipoPrateleira) X(portaImpressora) X(qtdPC) X(validaTara) X(tara) X(taraEmbalagem) \
    X(taraCaixa) X(validaPeso) X(pesoLiquido) X(pesoBruto) X(dataProducao) X(dataImpressa)                        \
    X(validarDataValidade) X(dataValidade) X(dataAbate) X(dataCongelamento) X(sexo) X(producao) X(reimpressao)    \
    X(reprocessamento) X(reclassificacao) X(tipoMovimento) X(especieMovimento) X(numeroCaixa) X(codigoSif)        \
    X(numeroLote) X(idParametroLote) X(idLocalProducao) X(tipoEmbalagem) X(idOrdemVenda) X(idTabelaPcp)          \
    X(idItemTabelaPcp) X(idLoteAnteriorRep) X(cracha) X(idCarcacaPesagem) X(idLoteEntrada) X(banda)              \
    X(idLinhaProducao) X(codigoEmpresa) X(validaIdiomaProduto) X(idIdioma) X(idLayoutImpressao)                  \
    X(idLayoutImpressaoSecundaria) X(imprimeCodigoFabricaCodBar) X(codigoFabricaCodBar) X(sqlFixaImpressao)      \
    X(codigoCliente) X(codigoProdutoSimilar) X(sequencialProdutoSimilar) X(idPallet) X(idGancheira)              \
    X(atualizaLoteAbate) X(nomeTerminal) X(pesoPadraoReal) X(utilizaProcessoProducao) X(idProcesso)              \
    X(agruparProcesso) X(qtdeVara) X(idRecipienteIndustrial) X(taraTotalVara) X(pesoRecipiente) X(rastreabilidade) \
    X(etiquetaInterna) X(atualizarQuantidadeEtiquetasInternasImpressas) X(dataBaseName)                          \
    X(setaImpressaoClassificacaoFinalRastreabilidade) X(codigoBarrasEtiquetaInterna) X(idRecepcaoOrigem)         \
    X(idRastreioOrigem)

namespace pedido_etiqueta {

namespace {

// Version of the stream: a request is read back by the same or a later station.
constexpr QDataStream::Version kVersaoFluxo = QDataStream::Qt_6_0;
// Opens the stream, so that data in another form is refused before its pairs are read.
constexpr quint32 kMarca = 0x4b455432;  // "KET2"

template <typename T>
void ler(const QHash<QByteArray, QVariant>& valores, const char* nome, T& campo) {
    // The key only points at the name's characters, without a copy; that is enough for a lookup,
    // as nome outlives it.
    const auto it = valores.constFind(QByteArray::fromRawData(nome, qsizetype(qstrlen(nome))));
    // A stored value that can't be converted to T gives T's default, not an error.
    if (it != valores.constEnd()) campo = it->value<T>();
}

}  // namespace

QByteArray Serializar(const TEtiqueta& e) {
    // Only the values the requester set: a box's request is kept with every box.
    static const TEtiqueta padrao;
    QByteArray dados;
    QDataStream fluxo(&dados, QIODevice::WriteOnly);
    fluxo.setVersion(kVersaoFluxo);
    fluxo << kMarca;
// The key is the member's name as spelled in the list. Renaming a member makes requests already
// stored lose that value, and changing a default in TEtiqueta changes what an omitted value means.
#define KORVA_GRAVAR(c) \
    if (!(e.c == padrao.c)) fluxo << QByteArray(#c) << QVariant::fromValue(e.c);
    KORVA_VALORES_PEDIDO(KORVA_GRAVAR)
#undef KORVA_GRAVAR
    return dados;
}

bool Desserializar(const QByteArray& dados, TEtiqueta& e) {
    if (dados.isEmpty()) return false;
    QDataStream fluxo(dados);
    fluxo.setVersion(kVersaoFluxo);
    quint32 marca = 0;
    fluxo >> marca;
    // Fewer than four bytes fail on the status, other data on the marker.
    if (fluxo.status() != QDataStream::Ok || marca != kMarca) return false;
    QHash<QByteArray, QVariant> valores;
    // Nothing after the marker is valid too: it is a request whose values were all defaults.
    while (!fluxo.atEnd()) {
        QByteArray nome;
        QVariant valor;
        fluxo >> nome >> valor;
        // A pair cut short rejects the whole request. The values wait in the hash and e is written
        // only after the last pair, so a false answer never leaves it half filled.
        if (fluxo.status() != QDataStream::Ok) return false;
        // A name not in the list is kept here but never asked for, so it is ignored; of a repeated
        // name the last value counts.
        valores.insert(nome, valor);
    }
#define KORVA_LER(c) ler(valores, #c, e.c);
    KORVA_VALORES_PEDIDO(KORVA_LER)
#undef KORVA_LER
    return true;
}

}  // namespace pedido_etiqueta
