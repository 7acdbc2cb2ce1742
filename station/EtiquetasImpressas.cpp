#include "EtiquetasImpressas.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace etiquetas_impressas {

namespace {

constexpr int kDiasGuardados = 7;

QString raiz() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/korva/etiquetas-impressas");
}

// A box number becomes a file name only when it cannot name anything else.
bool nomeSimples(const QString& numeroCaixa) {
    static const QRegularExpression simples(QStringLiteral("^[0-9A-Za-z_-]{1,64}$"));
    return simples.match(numeroCaixa).hasMatch();
}

void removerDiasAntigos(const QDate& hoje) {
    QDir pasta(raiz());
    for (const QString& nome : pasta.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDate dia = QDate::fromString(nome, QStringLiteral("yyyy-MM-dd"));
        if (dia.isValid() && dia.daysTo(hoje) >= kDiasGuardados) QDir(pasta.filePath(nome)).removeRecursively();
    }
}

}  // namespace

QString Pasta(const QDate& dia) {
    return raiz() + u'/' + dia.toString(QStringLiteral("yyyy-MM-dd"));
}

void Guardar(const QDate& dia, const QString& numeroCaixa, const QByteArray& zpl) {
    const QString caixa = numeroCaixa.trimmed();
    if (!dia.isValid() || !nomeSimples(caixa)) return;
    static std::mutex mutex;
    const std::lock_guard trava(mutex);
    const QString pasta = Pasta(dia);
    if (!QDir(pasta).exists()) {
        QDir().mkpath(pasta);
        removerDiasAntigos(dia);
    }
    // Written aside and renamed over, so a reader never sees half a label; not synced to disk: it
    // is a copy for viewing, and a sync per box costs the line milliseconds on a slow disk.
    const QString destino = pasta + u'/' + caixa + QStringLiteral(".zpl");
    QTemporaryFile arquivo(destino + QStringLiteral(".XXXXXX"));
    if (!arquivo.open() || arquivo.write(zpl) != zpl.size() || !arquivo.flush()) return;
    std::error_code erro;
    std::filesystem::rename(QFile::encodeName(arquivo.fileName()).toStdString(),
                            QFile::encodeName(destino).toStdString(), erro);
    if (!erro) arquivo.setAutoRemove(false);
}

QByteArray Ler(const QDate& dia, const QString& numeroCaixa) {
    const QString caixa = numeroCaixa.trimmed();
    if (!dia.isValid() || !nomeSimples(caixa)) return {};
    QFile arquivo(Pasta(dia) + u'/' + caixa + QStringLiteral(".zpl"));
    return arquivo.open(QIODevice::ReadOnly) ? arquivo.read(1 << 20) : QByteArray();
}

QString NomeEtiquetaErro(const QString& idProducaoAutomatica) {
    return QStringLiteral("erro-") + idProducaoAutomatica.trimmed();
}

bool EhZpl(const QByteArray& etiqueta) {
    return etiqueta.toUpper().contains("^XA");
}

}  // namespace etiquetas_impressas
