#pragma once

#include <QList>
#include <QVariant>

// Key lists for IN conditions: rows of KORVA.CLAUSULA_IN under a numeric key, private to the
// connection, that a statement reads with a sub-select.

/// Empties one list.
void LimpaClausulaIn(int chave);
/// Adds one value: numbers to NUMERO, date-times to DATA, texts to CARACTER; any other kind of
/// value fails with "Tipo de dado inválido!" before anything is written.
void InsereClausulaIn(int chave, const QVariant& dados);
/// Replaces one list by the numbers given, in one statement.
void PreencheClausulaIn(int chave, const QList<double>& numeros);
