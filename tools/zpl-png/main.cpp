// zpl-png: draws the labels of a ZPL file as PNG pictures, one a label.
//
//   zpl-png [--dpmm 8|12|24] [--size WxH] label.zpl [output-prefix]
//
// Writes <prefix>-1.png, <prefix>-2.png... (prefix: the input without .zpl) and lists the
// commands it did not know on standard error.

#include <cstdio>
#include <cstdlib>

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include "ZplRenderer.h"
#include "platform/ThreadsAtExit.h"

// Returns 2 for a bad command line, 1 when the input can't be read or a picture can't be written,
// and 0 otherwise, even if commands were unknown or parts of a label were not drawn.
int main(int argc, char** argv) {
    // Threads ended with the application finish leaving before the process does.
    std::atexit(platform::waitForThreadsAtExit);
    // Drawing needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Draws the labels of a ZPL file as PNG pictures."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("dpmm"), QStringLiteral("Printer resolution in dots/mm (8, 12, 24)."),
                      QStringLiteral("n"), QStringLiteral("8")});
    parser.addOption(
        {QStringLiteral("size"), QStringLiteral("Label size in dots when the ZPL gives none."), QStringLiteral("WxH")});
    parser.addPositionalArgument(QStringLiteral("zpl"), QStringLiteral("The ZPL file."));
    parser.addPositionalArgument(QStringLiteral("prefix"), QStringLiteral("Output name prefix."));
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    // showHelp ends the process, so args[0] exists from here on.
    if (args.isEmpty() || args.size() > 2) parser.showHelp(2);
    bool ok = false;
    const int dpmm = parser.value(QStringLiteral("dpmm")).toInt(&ok);
    if (!ok || dpmm < 1 || dpmm > 24) {
        std::fprintf(stderr, "zpl-png: --dpmm takes 1 to 24\n");
        return 2;
    }
    // Without --size it stays invalid, and the renderer then picks its own default.
    QSize size;
    if (parser.isSet(QStringLiteral("size"))) {
        const QStringList wh = parser.value(QStringLiteral("size")).split(QLatin1Char('x'));
        // toInt gives 0 for text that is no number, so "800x" or "ax600" leaves an empty size; so
        // does a value without an x, which keeps the invalid default. The check below refuses
        // these.
        if (wh.size() == 2) size = QSize(wh[0].toInt(), wh[1].toInt());
        if (size.isEmpty()) {
            std::fprintf(stderr, "zpl-png: --size takes WxH in dots\n");
            return 2;
        }
    }

    QFile in(args[0]);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "zpl-png: %s: %s\n", qPrintable(args[0]), qPrintable(in.errorString()));
        return 1;
    }
    const zpl::Rendering r = zpl::render(in.readAll(), dpmm, size);

    QString prefix = args.size() > 1 ? args[1] : args[0];
    // Just the derived prefix loses its ending: "box.ZPL" alone writes box-1.png, while an
    // explicit prefix "box.zpl" writes box.zpl-1.png.
    if (args.size() == 1 && prefix.endsWith(QLatin1String(".zpl"), Qt::CaseInsensitive)) prefix.chop(4);
    for (int i = 0; i < r.labels.size(); ++i) {
        const QString name = QStringLiteral("%1-%2.png").arg(prefix).arg(i + 1);
        // The first failed write stops the run; pictures written before it stay, and the unknown
        // commands are not listed.
        if (!r.labels[i].save(name, "PNG")) {
            std::fprintf(stderr, "zpl-png: cannot write %s\n", qPrintable(name));
            return 1;
        }
        // Written names go to standard output and complaints to standard error, so a script can
        // read the names alone.
        std::printf("%s\n", qPrintable(name));
    }
    for (const QString& c : r.unknownCommands) std::fprintf(stderr, "unknown command %s\n", qPrintable(c));
    for (const QString& p : r.problems) std::fprintf(stderr, "%s\n", qPrintable(p));
    return 0;
}
