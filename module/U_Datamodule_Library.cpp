/*
 * Prepares the module's shared database session and loads its translated texts. The data module's
 * constructor configures the connection object and hooks two handlers: a fresh connection takes a
 * role and then runs the reset steps, while a reset alone restores formats and company. The
 * company is the last one set here or, until then, the connection's own parameter. Interface texts
 * come from translators installed in the application object, so these must be removed before they
 * are destroyed.
 */
#include "U_Datamodule_Library.h"

#include <cmath>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTextStream>

#include "platform/db/Query.h"

TDataModule_Library* DataModule_Library = nullptr;

namespace {

// An unset variable and one holding an empty text both read as empty, so either gives the default
// role.
QString roleName() {
    const QString role = qEnvironmentVariable("KORVA_DB_ROLE");
    return role.isEmpty() ? QStringLiteral("korva_user") : role;
}

}  // namespace

TLangDispatcher::TLangDispatcher(QObject* parent) : QObject(parent) {}

// The application object holds plain pointers to installed translators, so both are taken out
// before the members free them.
TLangDispatcher::~TLangDispatcher() {
    if (m_translator) QCoreApplication::removeTranslator(m_translator.get());
    if (m_qtTranslator) QCoreApplication::removeTranslator(m_qtTranslator.get());
}

QStringList TLangDispatcher::LangNames() {
    return {QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")};
}

// Both old translators go out before new ones come in. Going from 2 to 3 removes the two Spanish
// files, loads the module's English one and leaves m_qtTranslator empty, because Qt's own texts
// are already English.
void TLangDispatcher::SetActiveLanguage(int language) {
    if (language < 1 || language > NumOfLanguages) language = 1;
    for (auto* instalado : {&m_translator, &m_qtTranslator}) {
        if (*instalado) QCoreApplication::removeTranslator(instalado->get());
        instalado->reset();
    }
    m_active = language;
    // A file that does not load leaves the destination empty and the source texts showing, though
    // m_active already holds the new language.
    const auto instalar = [](const QString& arquivo, std::unique_ptr<QTranslator>& destino) {
        auto translator = std::make_unique<QTranslator>();
        if (!translator->load(arquivo)) return;
        QCoreApplication::installTranslator(translator.get());
        destino = std::move(translator);
    };
    static const char* const files[] = {nullptr, ":/i18n/producaoautomatizada_es.qm",
                                        ":/i18n/producaoautomatizada_en.qm"};
    if (const char* file = files[language - 1]) instalar(QString::fromLatin1(file), m_translator);
    // Qt writes its own buttons and dialogs in English; the system's Qt translations cover the rest.
    static const char* const qtFiles[] = {"qtbase_pt_BR", "qtbase_es", nullptr};
    if (const char* file = qtFiles[language - 1]) {
        instalar(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + u'/' + QString::fromLatin1(file), m_qtTranslator);
    }
}

// Lines before the first header have section 0 and are skipped, and a second header raises the
// count to 2, which ends the collecting. A repeated source text keeps its last translation.
bool TIniLocalizer::LoadFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    QTextStream in(&file);
    int section = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u';')) continue;
        if (line.startsWith(u'[')) {
            ++section;
            continue;
        }
        // The first equals sign splits the line: "A=B=C" maps "A" to "B=C". A line starting with
        // the sign has no source text and is dropped.
        const qsizetype eq = line.indexOf(u'=');
        if (section == 1 && eq > 0) m_texts.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return true;
}

// An unknown text gives a null string, which makes Qt go on to the next translator. The context is
// ignored, so equal source texts share one translation.
QString TIniLocalizer::translate(const char*, const char* sourceText, const char*, int) const {
    return m_texts.value(QString::fromUtf8(sourceText));
}

// The handlers are in place before the connection is registered, so whoever finds it by name and
// opens it gets the full preparation.
TDataModule_Library::TDataModule_Library(QObject* parent) : QObject(parent) {
    Database1.setParams(ParametrosProjetoDatabase1());
    Database1.setAfterConnect([this](db::Database& sender) { Database1AfterConnect(sender); });
    Database1.setAfterReset([this](db::Database& sender) { Database1AfterReset(sender); });
    db::registerDatabase(&Database1);
    DataModuleCreate();
}

TDataModule_Library::~TDataModule_Library() {
    if (m_localizerInstalled) QCoreApplication::removeTranslator(&cxLocalizer);
    db::unregisterDatabase(&Database1);
}

void TDataModule_Library::DataModuleCreate() {
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/traducaodevexpress.ini");
    if (!QFileInfo::exists(path)) return;
    if (cxLocalizer.LoadFromFile(path)) m_localizerInstalled = QCoreApplication::installTranslator(&cxLocalizer);
}

// The role is taken first, so the KORVA calls of the reset run under it. The false argument makes
// it last for the session, not just the transaction.
void TDataModule_Library::Database1AfterConnect(db::Database& sender) {
    db::Query q(QStringLiteral("Data_Base"));
    // PostgreSQL activates a role by membership: the login must be a member of it. No role
    // password exists on this server, so none is sent or stored.
    q.setSql(QStringLiteral("select set_config('role', :role, false)"));
    q.paramByName(QStringLiteral("role")).setText(roleName());
    q.execSql();
    Database1AfterReset(sender);
}

void TDataModule_Library::Database1AfterReset(db::Database& sender) {
    db::Query q(QStringLiteral("Data_Base"));
    q.setSql(QStringLiteral("select KORVA.SET_NLS_PARAMETERS()"));
    q.execSql();
    q.setSql(QStringLiteral("select KORVA.PKG_KORVA_SET_EMPRESA(:empresa)"));
    q.paramByName(QStringLiteral("empresa")).setReal(empresaSessao(sender));
    q.execSql();
    db::forgetRemembered();
}

double TDataModule_Library::empresaSessao(const db::Database& sender) const {
    // Copied once, since another thread may change the atomic between the NaN test and the return.
    const double definida = m_empresa;
    if (!std::isnan(definida)) return definida;
    bool ok = false;
    const double empresa = sender.param(QStringLiteral("DEFAULT COMPANY")).trimmed().toDouble(&ok);
    return ok ? empresa : 1;
}

// The value is stored before the statement runs, so a reset happening meanwhile already applies
// the new company.
void TDataModule_Library::SetEmpresa(double empresa) {
    m_empresa = empresa;
    db::Query q(QStringLiteral("Data_Base"));
    q.setSql(QStringLiteral("select KORVA.PKG_KORVA_SET_EMPRESA(:empresa)"));
    q.paramByName(QStringLiteral("empresa")).setReal(empresa);
    q.execSql();
    db::forgetRemembered();
}

QVariant TDataModule_Library::EmpresaAtual() {
    db::Query q(QStringLiteral("Data_Base"));
    q.setSql(QStringLiteral("select KORVA.PKG_KORVA_GET_EMPRESA() as EMPRESA from dual"));
    q.openRemembered();
    // A session without a company stays without one: never company 0.
    const db::Field empresa = q.fieldByName(QStringLiteral("EMPRESA"));
    if (empresa.isNull()) return QVariant();
    return QVariant(int(empresa.asInteger()));
}

QStringList ParametrosProjetoDatabase1() {
    return {
        QStringLiteral("SERVER NAME=") + qEnvironmentVariable("KORVA_DB_SERVER"),
        QStringLiteral("USER NAME=") + qEnvironmentVariable("KORVA_DB_USER"),
        QStringLiteral("OPEN MODE=READ/WRITE"),
        QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
        QStringLiteral("DEFAULT COMPANY=1"),
    };
}
