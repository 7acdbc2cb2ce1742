/*
 * Kills the process at the point named in the environment, which is read once, on the first pass
 * through a point.
 */
#include "PontoTeste.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ponto_teste {

void Passar(const char* ponto) {
    static const char* const alvo = std::getenv("KORVA_TESTE_ABORTAR_EM");
    if (!alvo || std::strcmp(alvo, ponto) != 0) return;
    std::fprintf(stderr, "ponto de teste %s: processo encerrado\n", ponto);
    std::fflush(nullptr);
    std::raise(SIGKILL);
}

}  // namespace ponto_teste
