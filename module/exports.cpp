// The module's C entry points: nothing may cross them but their arguments.
#include <QtGlobal>

#include "ProducaoAutomatizada.h"
#include "platform/ui/Messages.h"
#include "dialogs/MensagensOperador.h"
#include "dialogs/U_Erro.h"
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
    ui::guarded([] { FecharEstacoes(); });
    ui::setExceptionHandler({});
    ui::guarded([] {
        delete F_Erro;
        F_Erro = nullptr;
    });
    ui::guarded([] { modulo::FinalizarModulo(); });
    ui::installMessageSink(nullptr);
}

}  // extern "C"
