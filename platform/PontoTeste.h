#pragma once

/// Named points of a box's road where a test can end the process at once, as a power cut would:
/// KORVA_TESTE_ABORTAR_EM=<point> sends the process SIGKILL the first time it passes there.
/// Without the setting a point costs one comparison.
namespace ponto_teste {

void Passar(const char* ponto);

}  // namespace ponto_teste
