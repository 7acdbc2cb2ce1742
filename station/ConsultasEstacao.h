#pragma once

#include <map>
#include <memory>

#include <QString>
#include <QStringList>

#include "platform/db/Query.h"

/// The station window's queries, by the names the reading thread copies them under.
class TConsultasEstacao {
public:
    TConsultasEstacao();

    /// The queries that CriarConsultas copies, in its order.
    static const QStringList& NomesCopiados();

    db::Query& consulta(const QString& nome);
    const db::Query& consulta(const QString& nome) const;
    bool possui(const QString& nome) const { return m_consultas.count(nome) > 0; }

    db::Query& Q_Empresa() { return consulta(QStringLiteral("Q_Empresa")); }
    db::Query& Q_LinhaProducao() { return consulta(QStringLiteral("Q_LinhaProducao")); }
    db::Query& Q_Parametros() { return consulta(QStringLiteral("Q_Parametros")); }
    db::Query& Q_ParametrosProducao() { return consulta(QStringLiteral("Q_ParametrosProducao")); }
    db::Query& Q_Processo() { return consulta(QStringLiteral("Q_Processo")); }
    db::Query& MainTable() { return consulta(QStringLiteral("MainTable")); }
    /// MainTable's records numbered after one: the grid's refresh after a box.
    db::Query& MainTableRecentes() { return consulta(QStringLiteral("MainTableRecentes")); }
    db::Query& Q_ParametrosPLC() { return consulta(QStringLiteral("Q_ParametrosPLC")); }

private:
    std::map<QString, std::unique_ptr<db::Query>> m_consultas;
};
