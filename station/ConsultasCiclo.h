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
QStringList LayoutOrdem();
QStringList Layout();
QStringList DestinoOP();
QStringList LoteSeparacao();
QStringList PreEtiquetaQtdAmostra();
QStringList PreEtiqueta();
QStringList BuscaOPAtiva();
QStringList InsereLoteSeparacao();
QStringList AlteraPreEtiqueta();
}  // namespace ConsultasCiclo
