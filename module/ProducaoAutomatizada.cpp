/*
 * Sets up the module's shared data module, binds its database to a connection handed in by the
 * caller, and tears it down again. Binding reads session parameters left in a database table,
 * applies them to the database object and picks the interface language from them. The data module
 * is created on first need, so binding also works without a prior start call.
 */
#include "ProducaoAutomatizada.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QStringList>

#include "U_Datamodule_Library.h"
#include "platform/Formats.h"
#include "platform/db/Query.h"
#include "platform/ui/Messages.h"

Q_LOGGING_CATEGORY(lcModulo, "korva.module")

QDateTime DataHoraServidor() {
    db::Query q(QStringLiteral("Data_Base"));
    q.setSql(QStringLiteral("select KORVA.SYSDATE() as \"Data\" from DUAL"));
    q.open();
    return q.fieldByName(QStringLiteral("Data")).asDateTime();
}

QString ParametrosSessaoBDE() {
    db::Query q(QStringLiteral("data_base"));
    q.setSql(QStringLiteral("select * from KORVA.KORVA_SESSION where name like '*BDE*%' order by n_value"));
    q.open();
    QStringList lines;
    for (; !q.eof(); q.next()) {
        // A row named *BDE*LANGUAGE with c_value 2 becomes the line LANGUAGE=2.
        QString name = q.fieldByName(QStringLiteral("name")).asString();
        name.remove(QStringLiteral("*BDE*"));
        lines.append(name + u'=' + q.fieldByName(QStringLiteral("c_value")).asString());
    }
    // Reading consumes the rows: a second call returns an empty text unless new ones were written
    // in between.
    q.setSql(QStringLiteral("delete from KORVA.KORVA_SESSION where name like '*BDE*%'"));
    q.execSql();
    QString text;
    for (const QString& line : lines) text += line + u'\n';
    return text;
}

namespace modulo {

void IniciarModulo() {
    // The search and error dialogs are made by the library's load-time start-up, before this runs.
    if (!DataModule_Library) DataModule_Library = new TDataModule_Library(QCoreApplication::instance());
    formatSettings().shortDateFormat = QStringLiteral("dd/MM/yyyy");
}

void SincronizarBanco(pg_conn* handle) {
    if (!DataModule_Library) IniciarModulo();

    db::Database& database = DataModule_Library->Database1;
    database.close();
    database.adoptHandle(handle);
    const QString parametros = ParametrosSessaoBDE();

    // Detached rather than closed, because the same handle is adopted again once the parameters
    // are set.
    database.detachHandle();
    database.setParams(parametros.split(u'\n', Qt::SkipEmptyParts));
    database.adoptHandle(handle);
    DataModule_Library->EsquecerEmpresa();

    bool ok = false;
    int idioma = database.param(QStringLiteral("LANGUAGE")).trimmed().toInt(&ok);
    // A missing or non-numeric LANGUAGE falls back to language 1.
    if (!ok) idioma = 1;
    DataModule_Library->siLangDispatcher_Main.SetActiveLanguage(idioma);

    QStringList names;
    // Only the part before the first equals sign is logged, which keeps the parameter values out
    // of the log.
    for (const QString& line : database.params()) names.append(line.section(u'=', 0, 0));
    qCInfo(lcModulo).noquote() << "DBSync: parameters" << names.join(QStringLiteral(", ")) << "| language"
                               << DataModule_Library->siLangDispatcher_Main.ActiveLanguage();
}

void FinalizarModulo() {
    delete DataModule_Library;
    // With the pointer null again, a later start or bind creates a fresh data module.
    DataModule_Library = nullptr;
}

}  // namespace modulo
