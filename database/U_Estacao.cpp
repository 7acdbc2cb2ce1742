/*
 * Picks the station's name from the session's ClientName variable, read anew at each call, or from
 * the computer's host name.
 */
#include "U_Estacao.h"

#include <QSysInfo>

#include "platform/Text.h"

namespace {

// The NetBIOS name's counterpart: the short host name, at most 15 characters.
QString nomeComputador() {
    // For example, "pc-expedicao-central.local" loses its domain and is then cut to
    // "pc-expedicao-ce".
    QString host = QSysInfo::machineHostName();
    const qsizetype dot = host.indexOf(u'.');
    if (dot > 0) host.truncate(dot);
    return host.left(15);
}

}  // namespace

QString NomeEstacao() {
    const QString v = qEnvironmentVariable("ClientName");
    const QString t = v.trimmed();
    const bool usarComputador = t.isEmpty() || t == u"Console" || t == u"MS Sans Serif" || t.size() < 4 ||
                                v.contains(u'?') || v.contains(QChar(0x00FF));
    return upperAscii(usarComputador ? nomeComputador() : v);
}
