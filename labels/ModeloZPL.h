#pragma once

#include <utility>
#include <vector>

#include <QList>

#include <QString>

/// A ZPL label template being filled with the values of one result row. A value that lands in a
/// field's data (after ^FD or ^FV) is field data, never printer commands: when it holds ^ or ~,
/// the field is given ^FH and the value is written with hexadecimal escapes, which print the same
/// characters. A field that already has ^FH keeps its own indicator, and its values are escaped
/// with it. Elsewhere in the template (a command's parameters) a value loses any ^ and ~.
class ModeloZPL {
public:
    explicit ModeloZPL(const QString& modelo);

    /// The template's own text (not a value put in) holds the marker, in exact case.
    bool contem(const QString& marcador) const;
    /// Replaces every occurrence of the marker in the template's own text, ignoring case.
    void preencher(const QString& marcador, const QString& valor);
    /// The filled label.
    QString texto() const;

private:
    struct Trecho {
        QString texto;
        bool valor = false;  ///< put in by preencher(), not the template's
    };
    struct Segmento {
        std::vector<Trecho> trechos;
        QString comando;  ///< "^FD" or "^FV" as the template writes it; empty outside field data
        QChar indicador;  ///< of the field's own ^FH; null when it has none
    };

    std::vector<Segmento> m_segmentos;
};

/// One label of a template and one result row: each column's value replaces <<NAME>>, and its
/// hexadecimal UTF-16 text decoded replaces <<UNICODE NAME>>, NAME being the column's name in
/// upper case (the server gives unquoted names in lower case; the templates write upper case).
QString PreencherModeloZPL(const QString& modelo, const QList<std::pair<QString, QString>>& colunas);
