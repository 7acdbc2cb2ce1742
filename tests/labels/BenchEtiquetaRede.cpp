// Time to deliver one label to a raw TCP network printer (the virtual printer on loopback): a
// printer that ends its side of the connection when the label is over, and one that keeps it open
// for a while, as many printers do. Prints one line per case: labels, mean, lowest and highest ms.
//
//   bench_etiqueta_rede [LABELS]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include "ImpressoraVirtual.h"
#include "labels/SaidaImpressora.h"
#include "platform/Exception.h"
#include "platform/ThreadsAtExit.h"

int main(int argc, char** argv) {
    // Threads ended with the application finish leaving before the process does.
    std::atexit(platform::waitForThreadsAtExit);
    QCoreApplication app(argc, argv);
    const int etiquetas = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10;
    const QString zpl = QStringLiteral("^XA^CI28^PW812^LL1218\n^FO40,40^A0N,40,40^FDFrigorífico Vale Verde^FS\n") +
                        QStringLiteral("^FO40,180^A0N,60,60^FDPicanha bovina resfriada^FS\n").repeated(12) +
                        QStringLiteral("^FO40,600^BY3^BCN,150,Y,N,N^FD000123^FS\n^XZ");
    struct Caso {
        const char* nome;
        QStringList opcoes;
    };
    for (const Caso& c : {Caso{"printer ends the connection", {}},
                          Caso{"printer keeps the connection open 10 s",
                               {QStringLiteral("--manter-conexao"), QStringLiteral("10000")}}}) {
        ImpressoraVirtual impressora(c.opcoes);
        if (!impressora.erro().isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(impressora.erro()));
            return 1;
        }
        std::vector<double> tempos;
        for (int i = 0; i < etiquetas; ++i) {
            QElapsedTimer t;
            t.start();
            try {
                EnviarTextoImpressora(zpl, impressora.endereco());
            } catch (const KorvaException& e) {
                std::fprintf(stderr, "%s\n", qPrintable(e.message()));
                return 1;
            }
            tempos.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        if (impressora.etiquetas(etiquetas).size() != etiquetas) {
            std::fprintf(stderr, "the printer did not store every label\n");
            return 1;
        }
        const auto [menor, maior] = std::minmax_element(tempos.begin(), tempos.end());
        std::printf("%-40s %3d labels of %lld bytes: mean %8.2f ms per label (lowest %.2f, highest %.2f)\n", c.nome,
                    etiquetas, static_cast<long long>(zpl.toUtf8().size()),
                    std::accumulate(tempos.begin(), tempos.end(), 0.0) / double(tempos.size()), *menor, *maior);
        std::fflush(stdout);
    }
    return 0;
}
