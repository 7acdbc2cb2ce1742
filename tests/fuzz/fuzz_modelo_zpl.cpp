// libFuzzer target for ZPL template filling: a template and a row of column values. A template
// filled with nothing is given back as it is; a value never adds a command of its own.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <fuzzer/FuzzedDataProvider.h>

#include "labels/ModeloZPL.h"
#include "tests/fuzz/Invariante.h"

namespace {

QString texto(FuzzedDataProvider& fdp, size_t maximo) {
    return QString::fromUtf8(fdp.ConsumeRandomLengthString(maximo));
}

// Field data commands of the template (^FD, ^FV, any case): each may gain one ^FH.
qsizetype camposDeDados(const QString& modelo) {
    qsizetype n = 0;
    for (qsizetype i = modelo.indexOf(u'^'); i >= 0; i = modelo.indexOf(u'^', i + 1)) {
        const QString nome = modelo.mid(i + 1, 2).toUpper();
        if (nome == u"FD" || nome == u"FV") ++n;
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider fdp(data, size);
    const QString modelo = texto(fdp, 600);
    if (ModeloZPL(modelo).texto() != modelo) fail("a template filled with nothing is unchanged");

    QList<std::pair<QString, QString>> colunas;
    while (fdp.remaining_bytes() > 0 && colunas.size() < 16) {
        // Mostly markers the template holds, so that values land in fields and parameters.
        QString nome = texto(fdp, 12);
        if (fdp.ConsumeBool()) {
            const qsizetype inicio = modelo.indexOf(QLatin1String("<<"));
            const qsizetype fim = modelo.indexOf(QLatin1String(">>"), inicio + 2);
            if (inicio >= 0 && fim > inicio) nome = modelo.mid(inicio + 2, fim - inicio - 2).remove(QLatin1String("UNICODE "));
        }
        // Column names hold no command characters; a marker holding them would take the
        // template's own commands away with it.
        nome.remove(u'^').remove(u'~');
        colunas.append({nome, texto(fdp, 40)});
    }
    const QString etiqueta = PreencherModeloZPL(modelo, colunas);
    if (etiqueta.count(u'~') != modelo.count(u'~')) fail("values add no ~ command");
    const qsizetype acrescimos = etiqueta.count(u'^') - modelo.count(u'^');
    if (acrescimos < 0 || acrescimos > camposDeDados(modelo)) fail("values add no ^ command but a field's ^FH");
    return 0;
}
