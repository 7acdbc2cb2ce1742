// The module's C entry points: nothing may cross them but their arguments.
#include <cstdio>

#include <dlfcn.h>

#include <QtGlobal>

#include "ProducaoAutomatizada.h"
#include "dialogs/MensagensOperador.h"
#include "dialogs/U_Erro.h"
#include "platform/db/Database.h"
#include "platform/ui/Messages.h"
#include "station/ThreadLeitura.h"
#include "station/U_ProducaoAutomatizada.h"

namespace {

struct InicioCarga {
    InicioCarga() noexcept {
        ui::guarded([] {
            ui::installDefaultMessageSink();
            // The module-wide objects, in their order: the error dialog, then the data module.
            if (!F_Erro) F_Erro = new TF_Erro();
            modulo::IniciarModulo();
        });
    }
} g_inicioCarga;

// How long LibExit waits for the stations' reading threads (KORVA_ESPERA_ENCERRAMENTO_MS).
int esperaEncerramento() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("KORVA_ESPERA_ENCERRAMENTO_MS", &ok);
    return ok && ms >= 0 ? ms : 30000;
}

// Stops every station and waits for its threads. A thread held up in a statement is released by
// cancelling the statement (it then fails, and ends as on any database error).
bool EncerrarEstacoes() {
    if (FecharEstacoes(esperaEncerramento())) return true;
    db::Database* banco = db::findDatabase(QStringLiteral("Data_Base"));
    if (!banco || !banco->cancelarComando()) return false;
    return FecharEstacoes(5000);
}

void manterCarregado() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&manterCarregado), &info) == 0 || !info.dli_fname) return;
    // A second reference that is never released, marked never to be unmapped.
    dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace

extern "C" {

Q_DECL_EXPORT void DBSync(void* /*ignored*/, void* handle, void* /*ignored*/) noexcept {
    ui::guarded([handle] {
        // From here every error escaping a handler ends in the error dialog.
        if (!F_Erro) F_Erro = new TF_Erro();
        ui::setExceptionHandler([](const QString& mensagem) {
            if (F_Erro) F_Erro->Translate(mensagem);
        });
        modulo::SincronizarBanco(static_cast<pg_conn*>(handle));
    });
}

Q_DECL_EXPORT void Ex_F_ProducaoAutomatizada(void* /*ignored*/, bool modal) noexcept {
    ui::guarded([modal] { AbrirProducaoAutomatizada(modal); });
}

Q_DECL_EXPORT void LibExit() noexcept {
    bool terminaram = false;
    ui::guarded([&terminaram] { terminaram = EncerrarEstacoes(); });
    if (!terminaram) {
        // A reading thread still runs the module's code on its objects: none of them is freed
        // and the library stays mapped when the host unloads it.
        std::fprintf(stderr,
                     "LibExit: %d reading thread(s) still running; the module's objects are kept and the library "
                     "stays loaded\n",
                     TThreadLeitura::Vivas());
        manterCarregado();
        return;
    }
    ui::setExceptionHandler({});
    ui::guarded([] {
        delete F_Erro;
        F_Erro = nullptr;
    });
    ui::guarded([] { modulo::FinalizarModulo(); });
    ui::installMessageSink(nullptr);
}

}  // extern "C"
