// libFuzzer target for the scale routine: a configuration, then a mix of frames for the parser
// and chunks for the stream cutter, all taken from the input.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <fuzzer/FuzzedDataProvider.h>

#include <QString>
#include <QVariant>

#include "peripherals/U_RotinaBalanca.h"
#include "platform/Formats.h"
#include "tests/fuzz/Invariante.h"

namespace {

// Mostly the values a scale is configured with, sometimes any 16-bit value.
qint16 setting(FuzzedDataProvider& fdp, qint16 low, qint16 high) {
    if (fdp.ConsumeIntegralInRange<int>(0, 7) == 0) return fdp.ConsumeIntegral<qint16>();
    return fdp.ConsumeIntegralInRange<qint16>(low, high);
}

QString chunk(FuzzedDataProvider& fdp) {
    return QString::fromLatin1(QByteArray::fromStdString(fdp.ConsumeRandomLengthString(80)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider fdp(data, size);

    formatSettings().decimalSeparator = fdp.ConsumeBool() ? u',' : u'.';

    TBalanca balanca;
    balanca.setPosicaoInicioPeso(setting(fdp, -1, 30));
    balanca.setTamanhoPeso(setting(fdp, -1, 30));
    balanca.setCasasDecimaisPeso(setting(fdp, -2, 6));
    balanca.setUtilizaEstabilizacaoBalanca(setting(fdp, 0, 2));
    balanca.setQuantidadeVerificacoesPeso(setting(fdp, 0, 5));
    balanca.setPosicaoCaracterEstabilizacao(setting(fdp, -1, 30));
    balanca.setCaracterPesoEstavel(QString::fromLatin1(QByteArray::fromStdString(fdp.ConsumeRandomLengthString(2))));
    balanca.setUtilizaProtocoloPrt1(fdp.ConsumeBool());
    balanca.setProtocoloCapturaPeso(setting(fdp, 0, 2));
    balanca.setTamanhoBuffer(setting(fdp, -1, 40));
    balanca.setFormaEnvioPeso(setting(fdp, 0, 2));
    balanca.setPosicaoInicioIndicadorPesagem(setting(fdp, -1, 30));
    balanca.setCaracterInicioString(fdp.ConsumeBool() ? fdp.ConsumeIntegral<qint32>()
                                                      : fdp.ConsumeIntegralInRange<qint32>(0, 255));

    const qsizetype n = balanca.TamanhoBuffer() == 0 ? 25 : balanca.TamanhoBuffer();
    // The buffer is cut back to 200 after each cut; a frame longer than that is awaited whole.
    const qsizetype limite = std::max<qsizetype>(200, n - 1);

    while (fdp.remaining_bytes() > 0) {
        switch (fdp.ConsumeIntegralInRange<int>(0, 2)) {
            case 0:
                balanca.processarString(QVariant(chunk(fdp)));
                break;
            case 1: {
                const QString quadro = balanca.geraStringLeitura(chunk(fdp));
                if (!quadro.isEmpty() && quadro.size() != n) fail("a cut frame has the frame length");
                if (balanca.StringSerial().size() > limite) fail("the stream buffer stays bounded");
                // The station hands each cut frame to the parser.
                if (!quadro.isEmpty()) balanca.processarString(quadro);
                break;
            }
            default:
                balanca.processarString(QVariant(fdp.ConsumeFloatingPoint<double>()));
                break;
        }
        if (!std::isfinite(balanca.Peso())) fail("the weight is a finite number");
        if (!std::isfinite(balanca.vSeqPesagemAnterior)) fail("the sequence number is a finite number");
    }
    return 0;
}
