#pragma once

#include <QString>

/// The module's run-time format settings: every date formatted or parsed without an explicit
/// pattern uses shortDateFormat (Qt's pattern letters).
struct FormatSettings {
    QString shortDateFormat = QStringLiteral("dd/MM/yyyy");
    QString longTimeFormat = QStringLiteral("HH:mm:ss");
};

FormatSettings& formatSettings();
