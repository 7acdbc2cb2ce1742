// libFuzzer target: the ZPL renderer on arbitrary bytes. It must never crash, hang or draw a
// label larger than its limit; every format it finishes is one picture.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QGuiApplication>

#include "zplrender/ZplRenderer.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    // The font database is filled once here, not blamed on the first input as a leak.
    zpl::render("^XA^FO0,0^A0N,20,20^FDWarm-up^FS^FO0,30^ADN,18,10^FDx^FS^XZ", 8);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray zpl = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    // The last byte picks the resolution, so all three are explored.
    static const int kResolutions[] = {8, 12, 24};
    const int dotsPerMm = size ? kResolutions[data[size - 1] % 3] : 8;
    // A small default label keeps the runs quick; ^PW and ^LL still reach the largest.
    const zpl::Rendering r = zpl::render(zpl, dotsPerMm, QSize(200, 150));
    if (r.labels.size() > zpl::kMaxLabels) std::abort();
    for (const QImage& label : r.labels) {
        if (label.width() > zpl::kMaxLabelDots || label.height() > zpl::kMaxLabelDots) std::abort();
    }
    return 0;
}
