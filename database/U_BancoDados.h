#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVariant>

// Stateless lookups on the shared connection "Data_Base"; each runs one statement.

/// The company's legal name with a-z upper-cased; "<Todas>" for a code of 0 or less; empty when unknown.
QString NomeEmpresa(double codigoEmpresa);

/// The current company's logo; a null image when there is none or anything fails. Never throws.
QImage LogotipoEmpresa();

/// The login name of the shared connection.
QString UsuarioBanco();

/// First column of the first row of `select coluna from tabela where chave = :1 [and (condicao)]`;
/// null when no row. Table, column, key column and condition are constants of the calling code.
QVariant BuscaValor(const QString& tabela, const QString& coluna, const QString& colunaChave,
                    const QString& condicao, const QVariant& valorChave);
/// As BuscaValor, for a setting that cannot change while a line runs (db::Query::openRemembered).
QVariant BuscaValorConfiguracao(const QString& tabela, const QString& coluna, const QString& colunaChave,
                                const QVariant& valorChave);

/// One column of KORVA.CONFIG_KORVA; null when the table is empty.
QVariant ValorConfiguracao(const QString& coluna);

/// The sequence's next value; any failure becomes "Sequence <name> não existe!".
double ProximoValorSequencia(const QString& nomeSequencia);

/// Marks an export layout as used now, on the named connection.
void SetarDataUtilizacaoLayout(const QString& nomeBanco, double idLayoutExp);

/// Decodes UTF-16LE bytes written as hexadecimal digits ("41004200" is "AB").
QString HexParaTexto(const QByteArray& hex);
