/*
 * Supplies bodies that request nothing, report false and return layout 0.
 */
#include "ThreadLeitura.h"
void TThreadLeitura::SolicitarEtiqueta(int, const QString&) {}
bool TThreadLeitura::ImpressaoErro(int, const QString&, double) { return false; }
double TThreadLeitura::BuscarLayoutEtiqueta() { return 0; }
