#pragma once

#include <atomic>
#include <limits>

#include <memory>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTranslator>
#include <QVariant>

#include "platform/db/Database.h"

/// The interface language of the module's texts: 1 Portuguese (the source texts), 2 Spanish, 3 English.
class TLangDispatcher : public QObject {
    Q_OBJECT
public:
    explicit TLangDispatcher(QObject* parent = nullptr);
    ~TLangDispatcher() override;

    static constexpr int NumOfLanguages = 3;
    static QStringList LangNames();

    int ActiveLanguage() const { return m_active; }
    /// Switches the language; an index outside 1..3 selects 1.
    void SetActiveLanguage(int language);

private:
    int m_active = 1;
    std::unique_ptr<QTranslator> m_translator;
    std::unique_ptr<QTranslator> m_qtTranslator;  // Qt's own texts (standard buttons, dialogs)
};

/// Translations of the widgets' built-in texts read from an INI file: "[Language]" sections of
/// "source text=translation" lines. The first section is the active one.
class TIniLocalizer : public QTranslator {
public:
    bool LoadFromFile(const QString& path);
    bool isEmpty() const override { return m_texts.isEmpty(); }
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;

private:
    QHash<QString, QString> m_texts;
};

/// The module's single data module: the shared connection Database1 ("Data_Base"), the language
/// dispatcher and the grid texts' localizer.
class TDataModule_Library : public QObject {
    Q_OBJECT
public:
    explicit TDataModule_Library(QObject* parent = nullptr);
    ~TDataModule_Library() override;

    db::Database Database1{QStringLiteral("Data_Base")};
    TLangDispatcher siLangDispatcher_Main;
    TIniLocalizer cxLocalizer;

    void DataModuleCreate();
    /// Prepares a connection the module opened itself: role, language settings, company.
    void Database1AfterConnect(db::Database& sender);
    /// The state an adopted connection had set up, when it was connected again: formats and company.
    void Database1AfterReset(db::Database& sender);
    void SetEmpresa(double empresa);
    /// A newly adopted connection works for its own default company until one is set.
    void EsquecerEmpresa() { m_empresa = std::numeric_limits<double>::quiet_NaN(); }
    /// The session's current company code as an integer; a null QVariant when the session has none.
    QVariant EmpresaAtual();

    bool localizerActive() const { return m_localizerInstalled; }

private:
    /// The company the connection works for: the connection's default until the station sets one.
    double empresaSessao(const db::Database& sender) const;

    bool m_localizerInstalled = false;
    /// Set by the window thread, read by whichever thread finds the connection lost; NaN: none.
    std::atomic<double> m_empresa{std::numeric_limits<double>::quiet_NaN()};
};

extern TDataModule_Library* DataModule_Library;

/// The installation's settings for a connection the module opens itself (environment variables
/// KORVA_DB_SERVER, KORVA_DB_USER, KORVA_DB_ROLE); never a password.
QStringList ParametrosProjetoDatabase1();
