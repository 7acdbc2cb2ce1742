// The module's C entry points: nothing may cross them but their arguments.
#include <cstdio>

#include <dlfcn.h>

#include <QtGlobal>

#include "ProducaoAutomatizada.h"
#include "dialogs/C_PesquisaGlobal.h"
#include "dialogs/C_PesquisaGlobal2.h"
#include "dialogs/C_PesquisaGlobal5.h"
#include "dialogs/C_PesquisaGlobal5Report.h"
#include "dialogs/MensagensOperador.h"
#include "dialogs/U_Erro.h"
#include "platform/Exception.h"
#include "platform/db/Database.h"
#include "platform/ui/Messages.h"
#include "station/ThreadLeitura.h"
#include "station/U_ProducaoAutomatizada.h"

namespace {

struct InicioCarga {
    InicioCarga() noexcept {
        ui::guarded([] {
            ui::installDefaultMessageSink();
            // The module-wide objects, in their order: the search dialogs, the error dialog, then
            // the data module.
            if (!F_PesquisaGlobal) F_PesquisaGlobal = new TF_PesquisaGlobal();
            if (!F_PesquisaGlobal2) F_PesquisaGlobal2 = new TF_PesquisaGlobal2();
            if (!F_PesquisaGlobal5) F_PesquisaGlobal5 = new TF_PesquisaGlobal5();
            if (!F_PesquisaGlobal5Report) F_PesquisaGlobal5Report = new TF_PesquisaGlobal5Report();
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

// The library is never unmapped: the Qt libraries it brought into the host (Network, Multimedia,
// SerialPort, ...) leave hooks in the host's application object (the error sound's loader ties a
// clean-up to its destruction), which would run in unmapped code when the host destroys it after
// unloading the module.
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

/// Opens search dialog `dialogo` (1 TF_PesquisaGlobal, 2 TF_PesquisaGlobal2, 3 TF_PesquisaGlobal5,
/// 4 TF_PesquisaGlobal5Report) on the UTF-8 statement and hands each chosen value, as UTF-8 text, to
/// `valor`. `opcoes`: 1 several rows may be ticked (dialog 4, the statement's first column is SEL);
/// 2 pick only, no filter panel (dialogs 2 and 3). Returns 1 when a row was chosen, 0 on Cancela,
/// -1 when the dialog could not be opened (its message has been shown).
Q_DECL_EXPORT int Ex_F_Pesquisa(int dialogo, const char* sql, int campoResultado, int opcoes,
                                void (*valor)(const char* texto, void* contexto), void* contexto) noexcept {
    int resultado = -1;
    ui::guarded([&] {
        const QString texto = QString::fromUtf8(sql ? sql : "");
        const int campo = campoResultado > 0 ? campoResultado : 1;
        const pgStyle estilo = (opcoes & 2) ? pgSingle : pgWordSearch;
        QStringList valores;
        bool escolhido = false;
        if (dialogo == 1 && F_PesquisaGlobal) {
            F_PesquisaGlobal->Query.setSql(texto);
            F_PesquisaGlobal->WordSearch = F_PesquisaGlobal->Query.hasParam(QStringLiteral("WordSearch"));
            F_PesquisaGlobal->ResultField = campo;
            const QVariant v = F_PesquisaGlobal->Open();
            escolhido = !v.isNull();
            if (escolhido) valores.append(ModeloPesquisa::texto(v));
        } else if (dialogo == 2 && F_PesquisaGlobal2) {
            const QVariant v = F_PesquisaGlobal2->Open(texto, campo, 1, 1, estilo);
            escolhido = !v.isNull();
            if (escolhido) valores.append(ModeloPesquisa::texto(v));
        } else if (dialogo == 3 && F_PesquisaGlobal5) {
            const QVariant v = F_PesquisaGlobal5->Open(texto, campo, 1, 3, estilo, QString());
            escolhido = !v.isNull();
            if (escolhido) valores.append(ModeloPesquisa::texto(v));
        } else if (dialogo == 4 && F_PesquisaGlobal5Report) {
            TParametrosPesquisa& p = F_PesquisaGlobal5Report->parametrosPesquisa;
            p.Sql = texto;
            p.ResultField = campo;
            p.DefaultField = 1;
            p.utilizaMultiplasSelecao = (opcoes & 1) != 0;
            const std::optional<QStringList> lista = F_PesquisaGlobal5Report->Open();
            escolhido = lista.has_value();
            if (escolhido) valores = *lista;
        } else {
            throw KorvaException(QStringLiteral("Pesquisa %1 não existe: use 1, 2, 3 ou 4.").arg(dialogo));
        }
        if (valor)
            for (const QString& v : valores) valor(v.toUtf8().constData(), contexto);
        resultado = escolhido ? 1 : 0;
    });
    return resultado;
}

Q_DECL_EXPORT void LibExit() noexcept {
    manterCarregado();
    bool terminaram = false;
    ui::guarded([&terminaram] { terminaram = EncerrarEstacoes(); });
    if (!terminaram) {
        // A reading thread still runs the module's code on its objects: none of them is freed.
        std::fprintf(stderr, "LibExit: %d reading thread(s) still running; the module's objects are kept\n",
                     TThreadLeitura::Vivas());
        return;
    }
    ui::setExceptionHandler({});
    ui::guarded([] {
        delete F_PesquisaGlobal;
        F_PesquisaGlobal = nullptr;
        delete F_PesquisaGlobal2;
        F_PesquisaGlobal2 = nullptr;
        delete F_PesquisaGlobal5;
        F_PesquisaGlobal5 = nullptr;
        delete F_PesquisaGlobal5Report;
        F_PesquisaGlobal5Report = nullptr;
        delete F_Erro;
        F_Erro = nullptr;
    });
    ui::guarded([] { modulo::FinalizarModulo(); });
    ui::installMessageSink(nullptr);
}

}  // extern "C"
