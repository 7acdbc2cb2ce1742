// libFuzzer target for the serial packet splitter: start and stop strings, then the stream in
// chunks. What it holds stays bounded, and a stream that never overflows is cut the same whether
// it arrives whole or in pieces.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <fuzzer/FuzzedDataProvider.h>

#include <QStringList>

#include "peripherals/Perifericos.h"
#include "tests/fuzz/Invariante.h"

namespace {

QString latin1(const std::string& s) {
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

struct Divisor {
    TComDataPacket pacote;
    QStringList recebidos;

    Divisor(const QString& inicio, const QString& fim) {
        pacote.StartString = inicio;
        pacote.StopString = fim;
        QObject::connect(&pacote, &TComDataPacket::Packet, [this](const QString& p) { recebidos.append(p); });
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider fdp(data, size);
    const QString inicio = latin1(fdp.ConsumeRandomLengthString(4));
    const QString fim = latin1(fdp.ConsumeRandomLengthString(4));
    // Each chunk may arrive many times over, so that long streams are reached from short inputs:
    // 64 times a 64-character chunk is four times the splitter's bound.
    const int vezes = fdp.ConsumeBool() ? 1 : fdp.ConsumeIntegralInRange<int>(1, 64);

    QStringList pedacos;
    while (fdp.remaining_bytes() > 0) pedacos.append(latin1(fdp.ConsumeRandomLengthString(64)));

    Divisor emPedacos(inicio, fim);
    QString inteiro;
    for (int v = 0; v < vezes; ++v) {
        for (const QString& p : pedacos) {
            emPedacos.pacote.receber(p);
            inteiro += p;
            if (emPedacos.pacote.Retidos() > TComDataPacket::MaxBufferSize) fail("the held characters stay bounded");
        }
    }
    for (const QString& p : emPedacos.recebidos) {
        if (!fim.isEmpty() && p.contains(fim)) fail("a packet holds no stop string");
        if (!inicio.isEmpty() && fim.isEmpty() && p.contains(inicio)) fail("a packet holds no start string");
    }

    // Without any delimiter every chunk is a packet; otherwise the cut does not depend on how the
    // characters were split, as long as nothing was dropped for the bound.
    if ((inicio.isEmpty() && fim.isEmpty()) || inteiro.size() > TComDataPacket::MaxBufferSize) return 0;
    Divisor deUmaVez(inicio, fim);
    deUmaVez.pacote.receber(inteiro);
    if (deUmaVez.recebidos != emPedacos.recebidos) fail("chunks and the whole stream give the same packets");
    return 0;
}
