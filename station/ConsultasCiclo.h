#pragma once

#include <QStringList>

// Statements of the production cycle, kept by the station window and copied by each reading thread.
namespace ConsultasCiclo {
QStringList OrdemProducaoDefault();
QStringList PrioridadeOP();
QStringList OrdemProducao();
QStringList DetalhesProduto();
QStringList Tara();
QStringList ValidarEtiqueta();
QStringList InsereLoteEntrada();
/// A good box's entry lot (InsereLoteEntrada), production record, registered box and order item
/// state, written by one statement.
QStringList RegistroCaixa();
QStringList LayoutOrdem();
QStringList Layout();
/// The box's label layout in one statement: the order item's (LayoutOrdem, when :usar_ordem is
/// 'S') first, then the material's (Layout); column fonte tells which.
QStringList LayoutCaixa();
/// The candidate orders of `candidatas` (OrdemProducaoDefault's text) in their order, their
/// orders put in the key list `chave` by the same statement when :preencher is 'S'.
QStringList CandidatasNaListaDeChaves(const QStringList& candidatas, int chave);
QStringList DestinoOP();
QStringList LoteSeparacao();
QStringList PreEtiquetaQtdAmostra();
QStringList PreEtiqueta();
QStringList BuscaOPAtiva();
QStringList InsereLoteSeparacao();
QStringList AlteraPreEtiqueta();
}  // namespace ConsultasCiclo
