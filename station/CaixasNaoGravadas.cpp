/*
 * Builds one UTF-8 record per call and appends it to a file named for the local day. The clock is
 * read once, so the record's time and the file's date agree even around midnight.
 */
#include "CaixasNaoGravadas.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "platform/Formats.h"

namespace caixas_nao_gravadas {

namespace {

// One field per column and one box per line, whatever the frame held.
QString campo(const QString& texto) {
    QString saida;
    saida.reserve(texto.size());
    for (const QChar c : texto) {
        // Doubling the backslash keeps escapes unambiguous: a tab becomes \x09, while a literal
        // \x09 in the text becomes \\x09.
        if (c == u'\\') {
            saida += QStringLiteral("\\\\");
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            saida += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        } else {
            saida += c;
        }
    }
    return saida;
}

}  // namespace

QString pasta() {
    const QString definida = qEnvironmentVariable("KORVA_PASTA_CAIXAS_NAO_GRAVADAS");
    // An empty variable counts as unset; a relative path is resolved against the current
    // directory.
    if (!definida.isEmpty()) return QDir(definida).absolutePath();
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/korva");
}

QString guardar(double linha, const QString& quadro, const QString& mensagem, const QString& causa) {
    const QDateTime agora = QDateTime::currentDateTime();
    const QString dir = pasta();
    // Also succeeds when the folder already exists.
    if (!QDir().mkpath(dir)) return {};
    const QString caminho =
        dir + QStringLiteral("/caixas-nao-gravadas-%1.txt").arg(agora.toString(QStringLiteral("yyyy-MM-dd")));
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) return {};
    const QString registro = QStringList{agora.toString(Qt::ISODateWithMs), DoubleParaTexto(linha), campo(quadro),
                                         campo(mensagem), campo(causa)}
                                 .join(u'\t') +
                             u'\n';
    const QByteArray bytes = registro.toUtf8();
    // The write may only fill the file's buffer, so the flush must succeed too before the path is
    // returned.
    if (arquivo.write(bytes) != bytes.size() || !arquivo.flush()) return {};
    return caminho;
}

}  // namespace caixas_nao_gravadas
